#pragma once
// The setup dialog of the scheduled imports: the list of imports with their
// queue status, and one import (a new one of a chosen kind, or one opened
// for configuring under its lock) on the pages of the dialog. The work is
// ImportSetupModel's and ImportOptions'; this window shows it.
#include "importsetup/ImportOptions.h"
#include "importsetup/ImportSetupModel.h"
#include "setupkit/ProcessDialogFrame.h"

#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace setupkit {
class NumberEdit;
class ScheduleEditor;
} // namespace setupkit

namespace importsetup {
// A source column box of the matching grid: its entries are rebuilt each
// time it gets the focus or drops down.
class MatchCombo : public QComboBox {
  Q_OBJECT
public:
  explicit MatchCombo(QWidget *parent = nullptr);
  std::function<void()> aboutToOffer;
  void showPopup() override;

protected:
  void focusInEvent(QFocusEvent *event) override;
};
} // namespace importsetup

class frmSetupScheduledImports : public QDialog {
  Q_OBJECT
public:
  explicit frmSetupScheduledImports(QWidget *parent = nullptr);
  ~frmSetupScheduledImports() override;

  // Pages of tabImports.
  enum Page {
    pgList = 0,
    pgName = 1,
    pgTrigger = 2,
    pgDataSource = 3,
    pgOptions = 4,
    pgFields = 5,
    pgCustom = 6,
    pgError = 7
  };

  void RefreshBrowseGrid();
  void cmdNew_Click();
  // The kind list's click with the entry of the kind chosen.
  void lstImportList_Click();
  void chooseKind(int importType);
  void cmdEdit_Click();
  void cmdDisable_Click();
  void cmdDelete_Click();
  void cmdSave_Click();
  void cmdCancel_Click();
  void cmdCustom_Click();
  void cmdOpenSample_Click();
  void Form_Dirty();
  bool isEditing() const { return editing_; }
  // Selects the list row of the import (by ImpKey).
  void selectImport(int impKey);
  setupkit::ScheduleEditor *scheduleEditor() const { return schedule_; }
  const importsetup::ImportOptions &options() const { return opts_; }
  const importsetup::ImportEdit &editedImport() const { return edit_; }

  // The open dialog of Open Sample (title, filter in the "text|patterns|"
  // form, filter index, default extension): the chosen file or "". Tests
  // set it.
  using SampleChooser =
      std::function<QString(QWidget *parent, const QString &title, const QString &filter, int index,
                            const QString &defaultExtension)>;
  static SampleChooser &sampleChooser();

protected:
  void closeEvent(QCloseEvent *event) override;
  void reject() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Save's checks and writes; cmdSave_Click says a failure of the
  // database on the way.
  void saveEdit();
  void buildWindow();
  QWidget *buildNamePage();
  QWidget *buildDataSourcePage();
  QWidget *buildOptionsPage();
  QWidget *buildFieldsPage();
  void SizeFieldMatchingGrid();
  void showOptions();
  void offerCandidates(int row);
  void rowChange();
  void browseMode();
  void editMode(bool allPages);
  void pageSwitch();
  QWidget *focusTarget(int page) const;
  const importsetup::BrowseRow *currentRow() const;
  bool confirm(const QString &question);
  void showFailure(int page, const QString &control, const QString &message);
  void testFtp();
  void changed(const std::function<void()> &apply, bool reshow = false);

  QLabel *lblTitle_ = nullptr, *lblImportTitle_ = nullptr;
  QTabWidget *tabImports_ = nullptr, *tabDataSource_ = nullptr;
  QTableView *dbgBrowse_ = nullptr;
  QStandardItemModel *model_ = nullptr;
  QGroupBox *fraImportList_ = nullptr, *fraImportName_ = nullptr, *fraOptionsFile_ = nullptr;
  QListWidget *lstImportList_ = nullptr;
  QLineEdit *txtImportName_ = nullptr, *txtImportDesc_ = nullptr;
  QCheckBox *chkImportEnabled_ = nullptr;
  QLineEdit *txtDiskFolder_ = nullptr, *txtFTPServer_ = nullptr, *txtFTPUserID_ = nullptr,
            *txtFTPPassword_ = nullptr, *txtFTPFolder_ = nullptr;
  QPushButton *cmdTestFTP_ = nullptr;
  QComboBox *cmbPOP3Source_ = nullptr, *cmbPOP3FieldSeparator_ = nullptr;
  QComboBox *cmbImportMode_ = nullptr, *cmbFileType_ = nullptr, *cmbFileNameTrigger_ = nullptr,
            *cmbFileCompression_ = nullptr;
  QCheckBox *chkUpdateRecordChanged_ = nullptr, *chkFirstRow_ = nullptr;
  QLineEdit *txtFileNameImport_ = nullptr, *txtFileExtensionImport_ = nullptr,
            *txtFilePasswordImport_ = nullptr, *txtFileTableImport_ = nullptr,
            *txtFileExtensionTrigger_ = nullptr, *txtZipPassword_ = nullptr,
            *txtArchiveFolder_ = nullptr;
  QScrollArea *picFieldMatching_ = nullptr;
  QWidget *picFieldPad_ = nullptr;
  QGridLayout *gridLayout_ = nullptr;
  QLabel *lblImportWidth_ = nullptr;
  QPlainTextEdit *txtFieldDefinition_ = nullptr;
  QList<importsetup::MatchCombo *> cmbImportField_;
  QList<setupkit::NumberEdit *> numImportWidth_;
  QList<QLineEdit *> txtMDRField_;
  QFrame *fraButtons_ = nullptr, *fraSave_ = nullptr;
  QPushButton *cmdNew_ = nullptr, *cmdEdit_ = nullptr, *cmdDisable_ = nullptr,
              *cmdDelete_ = nullptr, *cmdClose_ = nullptr, *cmdSave_ = nullptr,
              *cmdCancel_ = nullptr;
  setupkit::ScheduleEditor *schedule_ = nullptr;
  QTimer timBrowse_;
  QList<importsetup::BrowseRow> rows_;
  int selectedImpKey_ = 0;
  bool editing_ = false;
  bool isDirty_ = false;
  bool isLoading_ = false;
  bool syncing_ = false;
  setupkit::PageKeys keys_;
  std::unique_ptr<setupkit::ProcessDialogSession> session_;
  importsetup::ImportEdit edit_;
  importsetup::ImportOptions opts_;
};
