#pragma once
// The setup dialog of the repair-status web site (process type 9): whether
// it runs, every how many minutes and between which times, where the web
// files go (the hosted service, a folder or the shop's FTP server, each tab
// with the public look-up addresses), the instructions and the additional
// days, the logo with its preview, and the error action. The caller holds
// the record lock "IW"; the dialog marks the queue row as being configured
// while it is open, writes the options and the row's status on saving,
// puts the status back on cancelling and releases the lock when it closes.
// The settings and their rules are websitesetup's; this window shows them.
#include "setupkit/ProcessDialogFrame.h"
#include "website/WebSiteSetupModel.h"

#include <QSize>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace setupkit {
class NumberEdit;
class ScheduleEditor;
class TimeOfDayEdit;
} // namespace setupkit

class frmSetupRepairStatusWebSite : public setupkit::ProcessDialogFrame {
  Q_OBJECT
public:
  explicit frmSetupRepairStatusWebSite(QWidget *parent = nullptr);
  ~frmSetupRepairStatusWebSite() override;

  // The pages as they stand.
  websitesetup::WebSiteSettings settings() const;

  void ShowLookupURLs();
  void ShowLogoDimensions();
  void cmdLogoSelect_Click();
  void cmdLogoClear_Click();
  void cmdOriginal_Click();
  void cmdTestFTP_Click();
  void cmdTestSFTP_Click();
  void cmdDiskFolder_Click();

  // The file dialog of the logo choice; tests put their own answer here.
  static std::function<QString()> &logoFileChooser();

protected:
  bool saveSettings() override;
  QString notSavedText() const override;
  void afterClose() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *buildStatusPage();
  QWidget *buildTriggerPage();
  QWidget *buildDestinationPage();
  QWidget *buildOptionsPage();
  QWidget *buildLogoPage();
  QWidget *buildLookupFrame(int n);
  void setSettings(const websitesetup::WebSiteSettings &s);
  void checkBoxRule();
  void ftpFieldRule();
  void destinationSwitch();
  void folderCheck();
  bool loadLogo(const QString &path);
  void testBusy(bool busy);
  // Once for each look-up address: the warning when it is plain HTTP on
  // another machine.
  void warnOfPlainHttpLookup(const websitesetup::WebSiteSettings &s);
  QWidget *focusTargetOf(int page) const;

  setupkit::ScheduleEditor *schedule_ = nullptr;
  QString storedFTPPassword_;
  bool diskFolderEntered_ = false;
  QSize logoPixels_;
  QString warnedLookupAddress_;

  QCheckBox *chkScheduleEnabled_ = nullptr;
  setupkit::NumberEdit *numEveryXMinutes_ = nullptr, *numDays_ = nullptr;
  setupkit::TimeOfDayEdit *timEveryXMinutesStartTime_ = nullptr,
                          *timEveryXMinutesEndTime_ = nullptr;
  QTabWidget *tabDestination_ = nullptr;
  QStringList destinationCaptions_;
  QGroupBox *fraDisk_ = nullptr, *fraFTP_ = nullptr, *fraRepairStatusLookup_[3] = {};
  QLineEdit *txtDiskFolder_ = nullptr, *txtFTPServer_ = nullptr, *txtFTPUserID_ = nullptr,
            *txtFTPPassword_ = nullptr, *txtFTPFolder_ = nullptr, *txtLogo_ = nullptr;
  QLineEdit *txtSingleRecordLookup_[3] = {}, *txtMultipleRecordLookup_[3] = {};
  QPushButton *cmdSingleRecordLookup_[3] = {}, *cmdMultipleRecordLookup_[3] = {};
  QPushButton *cmdDiskFolder_ = nullptr, *cmdTestFTP_ = nullptr, *cmdTestSFTP_ = nullptr,
              *cmdOriginal_ = nullptr, *cmdLogoSelect_ = nullptr;
  QToolButton *cmdLogoClear_ = nullptr;
  QLabel *lblFTPDisclaimer_ = nullptr, *imgLogo_ = nullptr, *lblLogoDimensions_ = nullptr;
  QWidget *logoArea_ = nullptr;
  QPlainTextEdit *txtMessage_ = nullptr;
};
