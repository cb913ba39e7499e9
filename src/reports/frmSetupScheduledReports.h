#pragma once
// The scheduled report setup dialog: the browse list of the scheduled
// reports with their queue states, Disable and Delete, and the edit mode's
// report pages (report name, trigger, destinations, standard options, custom
// options, scripts, error) over the settings model. Edit opens a report as
// it is stored, under its "IR" lock, its queue row configuring meanwhile;
// New starts with the choice of a report definition; Save and Cancel go
// back to the list.
#include "environment/WindowPageKeys.h"
#include "reports/ScheduledReportSettings.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace setupkit {
class NumberEdit;
class ProcessDialogSession;
class ScheduleEditor;
} // namespace setupkit
namespace customoptions {
class CustomOptionsPanel;
}

class frmSetupScheduledReports : public QDialog {
  Q_OBJECT
public:
  explicit frmSetupScheduledReports(QWidget *parent = nullptr);
  ~frmSetupScheduledReports() override;

  // The browse list from the shop database; keeps the selected report.
  void RefreshBrowseGrid();
  void cmdDisable_Click();
  int selectedRptKey() const { return mSelectedRptKey; }
  QTimer &timBrowse() { return timBrowse_; }

  // The report pages: filled without marking the dialog changed, and read.
  void setSettings(const reportsetup::ScheduledReportSettings &s);
  reportsetup::ScheduledReportSettings settings() const;
  // The special words of the applied custom options changed: the three
  // "Special" lists are refilled.
  void FillSpecialDestinationLists();
  void RefreshDestinationPage(int subPage);
  void FillFileExistsActions();
  // The file name box was left.
  void validateReportFileName();
  // Shows a failed check on its page (red control, style 48 box, focus).
  void showCheckFailure(const reportsetup::ReportCheckFailure &f);

  // The report list of the Report Name page from the catalogue; false, with
  // the reason shown, when the catalogue cannot be read (the list is kept).
  bool FillReportList();
  // The report choice: the definition of the current entry of the list is
  // read and fills the report name, copies and scripts, the custom options
  // are built and the report pages shown. A definition that cannot be read
  // is reported and leaves the dialog as it was, its entry too.
  void lstReportList_Click();
  // Reads one definition and fills the controls from it; the reason when it
  // cannot be read (nothing is changed then).
  QString LoadReportDefinition(int id);
  void cmdViewCustomScripts_Click();
  // Test FTP with the FTP boxes as they are.
  void cmdTestFTP_Click();
  // The folder choice and the check of the folder box when it is left.
  void cmdDiskFolder_Click();
  void validateDiskFolder();

  void Form_Dirty();
  bool isDirty() const { return mDirty; }

  // The browse row of the report (by its key) becomes the current one.
  bool selectReport(int rptKey);
  // Edit of the current row, New, Delete (after asking), Save and Cancel.
  void cmdEdit_Click();
  void cmdNew_Click();
  void cmdDelete_Click();
  void cmdSave_Click();
  void cmdCancel_Click();
  bool isEditing() const { return editing_; }
  // Esc, Close and the close box: an open edit is asked about first.
  void reject() override;

protected:
  void closeEvent(QCloseEvent *event) override;
  // Alt+PgUp / Alt+PgDn between the pages, seen before the controls.
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Save's checks and writes; cmdSave_Click says a failure of the
  // database on the way.
  void saveEdit();
  void enterEditMode();
  void browseMode();
  bool confirm(const QString &question);
  QWidget *buildBrowsePage();
  QWidget *buildReportNamePage();
  QWidget *buildDestinationPage();
  QWidget *buildStandardOptionsPage();
  QWidget *buildScriptsPage();
  void rowChanged();
  void whenClicked(int subPage);
  void fileNameChanged();
  void compressionClicked();
  void ftpFieldsChanged();
  void fillPrinterList();
  void setDestinationPagesEnabled();
  void customClicked();

  bool mDirty = false;
  bool mLoading = false;
  bool editing_ = false;
  std::unique_ptr<setupkit::ProcessDialogSession> session_;
  int mSelectedRptKey = 0;
  reportsetup::ScheduledReportSettings edit_;
  QTimer timBrowse_;

  QLabel *lblReportTitle_ = nullptr;
  QTabWidget *tabReports_ = nullptr, *tabDestination_ = nullptr, *tabScripts_ = nullptr;
  windowkeys::PageKeys pageKeys_;
  QTableWidget *dbgBrowse_ = nullptr;
  QList<int> rowIuqid_, rowStatus_, rowKey_;
  QStringList rowDesc_;
  QFrame *fraButtons_ = nullptr, *fraSave_ = nullptr;
  QPushButton *cmdEdit_ = nullptr, *cmdDelete_ = nullptr, *cmdDisable_ = nullptr,
              *cmdClose_ = nullptr, *cmdSave_ = nullptr;
  QListWidget *lstReportList_ = nullptr;
  int listedRow_ = -1; // the entry of the current choice
  QLabel *lblReportListDesc_ = nullptr;
  QWidget *fraReportList_ = nullptr;
  QPushButton *cmdViewCustomScripts_ = nullptr;
  QLineEdit *txtReportName_ = nullptr, *txtReportDesc_ = nullptr;
  QCheckBox *chkReportEnabled_ = nullptr;
  setupkit::ScheduleEditor *schedule_ = nullptr;
  customoptions::CustomOptionsPanel *customOptions_ = nullptr;
  // Destinations.
  QComboBox *cmbWhen_[3] = {}, *cmbSpecial_[3] = {};
  QComboBox *cmbPrinter_ = nullptr;
  setupkit::NumberEdit *numPrinterCopies_ = nullptr;
  QLineEdit *txtEmailTo_ = nullptr, *txtEmailCC_ = nullptr, *txtEmailBCC_ = nullptr,
            *txtEmailSubject_ = nullptr, *txtFaxTo_ = nullptr, *txtDiskFolder_ = nullptr,
            *txtFTPServer_ = nullptr, *txtFTPUserID_ = nullptr, *txtFTPPassword_ = nullptr,
            *txtFTPFolder_ = nullptr;
  QPlainTextEdit *txtEmailMessage_ = nullptr, *txtFaxMessage_ = nullptr;
  QCheckBox *chkSaveDisk_ = nullptr, *chkSaveFTP_ = nullptr;
  QPushButton *cmdDiskFolder_ = nullptr, *cmdTestFTP_ = nullptr;
  QString ftpPasswordTag_;
  // Standard options.
  QLineEdit *txtReportFileName_ = nullptr, *txtZipPassword_ = nullptr;
  setupkit::NumberEdit *numNextFileNumber_ = nullptr;
  QComboBox *cmbFileCompression_ = nullptr, *cmbFileExistsAction_ = nullptr;
  QString zipPasswordTag_;
  QPlainTextEdit *script_[5] = {};
};
