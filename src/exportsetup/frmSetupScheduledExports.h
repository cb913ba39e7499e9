#pragma once
// The setup dialog of the scheduled exports: the list of exports with their
// queue status, and one export opened for configuring on the pages of the
// dialog. The work is ExportSetupModel's; this window shows it.
#include "exportsetup/ExportDefinitions.h"
#include "exportsetup/ExportSetupModel.h"
#include "setupkit/ProcessDialogFrame.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QCheckBox;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace customoptions {
class CustomOptionsPanel;
}
namespace setupkit {
class ScheduleEditor;
}
namespace exportsetup {
class ExportDestinationPage;
class ExportFieldOptionsPage;
class ExportFileOptionsPage;
} // namespace exportsetup

class frmSetupScheduledExports : public QDialog {
  Q_OBJECT
public:
  explicit frmSetupScheduledExports(QWidget *parent = nullptr);
  ~frmSetupScheduledExports() override;

  // Pages of tabExports.
  enum Page {
    pgList = 0,
    pgName = 1,
    pgTrigger = 2,
    pgDestination = 3,
    pgOptions = 4,
    pgFields = 5,
    pgCustom = 6,
    pgScripts = 7,
    pgError = 8
  };

  void RefreshBrowseGrid();
  void cmdNew_Click();
  // A definition of the catalogue chosen for the new export (by its row).
  void lstExportList_Click(int row);
  void cmdViewCustomScripts_Click();
  void cmdEdit_Click();
  void cmdDisable_Click();
  void cmdDelete_Click();
  void cmdSave_Click();
  void cmdCancel_Click();
  void cmdCustom_Click();
  void Form_Dirty();
  bool isEditing() const { return session_ != nullptr || isNewExport_; }
  // Selects the list row of the export (by ExpKey).
  void selectExport(int expKey);
  setupkit::ScheduleEditor *scheduleEditor() const { return schedule_; }
  exportsetup::ExportDestinationPage *destinationPage() const { return destination_; }
  exportsetup::ExportFileOptionsPage *fileOptionsPage() const { return fileOptions_; }
  exportsetup::ExportFieldOptionsPage *fieldOptionsPage() const { return fields_; }

protected:
  void closeEvent(QCloseEvent *event) override;
  void reject() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Save's checks and writes; cmdSave_Click says a failure of the
  // database on the way.
  void saveEdit();
  void buildWindow();
  void rowChange();
  void browseMode();
  void pageSwitch();
  QWidget *focusTarget(int page) const;
  const exportsetup::BrowseRow *currentRow() const;
  bool askDiscard();
  // Reads one definition into the name box, the scripts and, for a new
  // export, its presets; false (with a message) when it cannot be read.
  bool LoadExportDefinition(int expID);
  void setScripts(const exportcatalogue::Scripts &scripts);
  exportcatalogue::Scripts scripts() const;
  // The field rows from the data export query; the Enabled box follows.
  void BuildFieldOptionsGrid();
  void applyCustomOptions();
  void setPagesLoading(bool loading);
  QWidget *checkControl(int page, const QString &name) const;
  void buildScriptsPage();

  QLabel *lblTitle_ = nullptr, *lblExportTitle_ = nullptr;
  QTabWidget *tabExports_ = nullptr;
  QTableView *dbgBrowse_ = nullptr;
  QStandardItemModel *model_ = nullptr;
  QLineEdit *txtExportName_ = nullptr, *txtExportDesc_ = nullptr;
  QCheckBox *chkExportEnabled_ = nullptr;
  QWidget *fraExportName_ = nullptr, *fraExportList_ = nullptr;
  QListWidget *lstExportList_ = nullptr;
  QLabel *lblExportListDesc_ = nullptr;
  exportsetup::ExportDestinationPage *destination_ = nullptr;
  exportsetup::ExportFileOptionsPage *fileOptions_ = nullptr;
  exportsetup::ExportFieldOptionsPage *fields_ = nullptr;
  QTabWidget *tabScripts_ = nullptr;
  QList<QPlainTextEdit *> scriptBoxes_;
  // The scripts as the catalogue or the stored memos hold them (Save writes
  // these, never the boxes' text).
  exportcatalogue::Scripts scripts_;
  QPushButton *cmdViewCustomScripts_ = nullptr;
  QList<exportsetup::CatalogueEntry> definitions_;
  bool isNewExport_ = false;
  int previousPage_ = 0;
  QFrame *fraButtons_ = nullptr, *fraSave_ = nullptr;
  QPushButton *cmdNew_ = nullptr, *cmdEdit_ = nullptr, *cmdDisable_ = nullptr,
              *cmdDelete_ = nullptr, *cmdClose_ = nullptr, *cmdSave_ = nullptr,
              *cmdCancel_ = nullptr;
  setupkit::ScheduleEditor *schedule_ = nullptr;
  customoptions::CustomOptionsPanel *custom_ = nullptr;
  QTimer timBrowse_;
  QList<exportsetup::BrowseRow> rows_;
  int selectedExpKey_ = 0;
  bool isDirty_ = false;
  bool isLoading_ = false;
  setupkit::PageKeys keys_;
  std::unique_ptr<setupkit::ProcessDialogSession> session_;
  exportsetup::ExportEdit edit_;
};
