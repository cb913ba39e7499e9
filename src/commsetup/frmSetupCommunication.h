#pragma once
// The modal dialog "Setup Communication Options": the e-mail, fax, SMS,
// printer and proxy settings with their sending tests, and the (hidden)
// camera, scanner and attachment pages. It edits settings only, so it takes
// no record lock; Save writes the settings file and the running program's
// globals together. The rules of its pages, its values and its tests are
// plain code beside it (CommunicationRules, CommunicationValues,
// SendingTests, AttachmentFolders); the window shows and applies them.

#include "commsetup/CommunicationValues.h"
#include "commsetup/SendingTests.h"
#include "environment/WindowPageKeys.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QFocusEvent;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

class frmSetupCommunication : public QDialog {
  Q_OBJECT
public:
  explicit frmSetupCommunication(QWidget *parent = nullptr);
  ~frmSetupCommunication() override;

  // The Setup menu's command: refuses a user without access to the module,
  // else fills a fresh window and shows it modally.
  static void ShowModal(QWidget *parent);
  static QString ModuleName() { return QStringLiteral("Setup Communication Options"); }

  // --- Window state.
  bool IsFormDirty() const { return isFormDirty_; }
  bool IsFormLoading() const { return isFormLoading_; }
  bool HasWriteAccess() const { return hasWriteAccess_; }
  QString LocationEmail() const { return locationEmail_; }
  QStringList StartingReplyEmails() const { return startingReplyEmails_; }

  // --- What the other parts of the dialog call.
  void Form_Load();
  void Form_Dirty();
  void tabMethod_Click(int previousTab = 0);
  // Save; false when it stopped with the window open.
  bool cmdSave_Click();
  void cmdSMTPTest_Click(int index);
  void cmdMAPITest_Click(int index);
  void cmdSMSTest_Click();
  void cmdPhotoPathTempClear_Click() { clearTemporary(true); }
  void cmdScanPathTempClear_Click() { clearTemporary(false); }
  void cmdReassignPaths_Click();
  void cmdFaxInternet_Click();
  void cmdSMSInternet_Click();
  void cmdConfigureSFTP_Click();
  // The proxy address check; false when the address is refused.
  bool txtProxyAddress_Validate();

  // The values the pages show now, as Save reads them (before its rules).
  commsetup::CommunicationValues ShownValues() const;

  // --- Controls, by their names (tests and the screenshots reach them).
  QTabWidget *tabMethod = nullptr;
  QFrame *fraTitle = nullptr, *fraButtons = nullptr;
  QLabel *lblTitle = nullptr;
  QPushButton *cmdSave = nullptr, *cmdHelp = nullptr, *cmdCancel = nullptr;

  QFrame *fraEmailMain = nullptr, *fraFaxMain = nullptr, *fraFaxPrinter = nullptr,
         *fraSMSMain = nullptr, *fraPrinter = nullptr, *fraProxy = nullptr, *fraSFTP = nullptr,
         *fraCamera = nullptr, *fraAttachments = nullptr;
  QFrame *fraSMTP[3] = {}, *fraMAPI[3] = {};
  QComboBox *cmbSMTPServer[3] = {}, *cmbSSLType[3] = {}, *cmbMAPIName[3] = {};
  QLineEdit *txtSMTPServer[3] = {}, *txtESMTPUser[3] = {}, *txtESMTPPassword[3] = {},
            *txtSMTPReplyEmail[3] = {};
  QSpinBox *numSMTPPort[3] = {};
  QCheckBox *chkESMTPAuth[3] = {};
  QPushButton *cmdSMTPTest[3] = {}, *cmdMAPITest[3] = {};
  QLabel *lblMAPIReplyEmail = nullptr;
  QLineEdit *txtMAPIReplyEmail = nullptr;

  QComboBox *cmbEmailMethod = nullptr;
  QComboBox *cmbFaxMethod = nullptr, *cmbFaxEmailMethod = nullptr, *cmbFaxPrinter = nullptr;
  QLabel *lblFaxEmailMethod = nullptr;
  QPushButton *cmdFaxInternet = nullptr;
  QComboBox *cmbSMSMethod = nullptr, *cmbSMSEmailMethod = nullptr;
  QLabel *lblSMSEmailMethod = nullptr, *lblSMSUser = nullptr, *lblSMSPassword = nullptr,
         *lblSMSNetworkID = nullptr, *lblSMSSenderID = nullptr, *lblTestPhone = nullptr;
  QLineEdit *txtSMSUser = nullptr, *txtSMSPassword = nullptr, *txtSMSNetworkID = nullptr,
            *txtSMSSenderID = nullptr, *txtTestPhone = nullptr;
  QCheckBox *chkSMSAuto1Prefix = nullptr;
  QPushButton *cmdSMSInternet = nullptr, *cmdSMSTest = nullptr;

  QComboBox *cmbPrinter = nullptr;
  QComboBox *cmbProxyType = nullptr;
  QLineEdit *txtProxyAddress = nullptr;
  QSpinBox *numProxyPort = nullptr;

  QListWidget *lstSFTPServers = nullptr;
  QPushButton *cmdConfigureSFTP = nullptr;
  QLineEdit *txtPhotoPathTemp = nullptr, *txtPhotoPathPerm = nullptr, *txtScanPathTemp = nullptr,
            *txtScanPathPerm = nullptr;
  QPushButton *cmdPhotoPathTempBrowse = nullptr, *cmdPhotoPathPermBrowse = nullptr,
              *cmdScanPathTempBrowse = nullptr, *cmdScanPathPermBrowse = nullptr,
              *cmdPhotoPathTempClear = nullptr, *cmdScanPathTempClear = nullptr;
  QCheckBox *chkOrganizeAttachmentsInSubfolders = nullptr;
  QComboBox *cmbOldPath = nullptr, *cmbNewPath = nullptr;
  QPushButton *cmdNewPathBrowse = nullptr, *cmdReassignPaths = nullptr;

  // The text a read-only window shows in a password box that holds a stored
  // password (the password itself is never put into the window then).
  static QString StoredPasswordPlaceholder() { return QString(30, QLatin1Char('*')); }

public slots:
  void done(int result) override;

protected:
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void build();
  QWidget *buildEmailPage();
  QWidget *buildFaxPage();
  QWidget *buildSMSPage();
  QWidget *buildPrinterPage();
  QWidget *buildProxyPage();
  QWidget *buildSFTPPage();
  QWidget *buildCameraPage();
  QWidget *buildAttachmentsPage();
  void buildChannelFrames(int c, QWidget *page);
  void connectHandlers();

  // Loading, step by step; a step that fails reports itself and the window
  // goes on with the next one (a bad stored value never closes it).
  void loadStep(const QString &step, const std::function<void()> &work);
  void loadChannel(int c, const commsetup::ChannelValues &v);
  void loadPrinters(const QString &stored);
  void readLocationEmail();
  void setPassword(QLineEdit *box, const QString &secret);
  QString passwordOf(const QLineEdit *box, const QString &stored) const;

  // The rules of the pages.
  void gatewayRule(int c);
  void faxMethodRule();
  void smsMethodRule();
  void portRule(int c);
  void authenticationRule(int c);
  void serverCopyRule(int c);
  void proxyTypeRule();
  void smtpTestButtonRule(int c);
  void smsTestButtonRule();
  void reassignButtonRule();
  void showGatewayFrames(int c, bool smtp, bool mapi);

  commsetup::ChannelValues channelShown(int c) const;
  void setBusy(bool busy);
  void report(const commsetup::TestReport &r);
  void clearTemporary(bool photos);
  void browseInto(QLineEdit *target, const QString &title);
  void normalisePath(QLineEdit *box);
  bool confirmClose();
  bool movesToAnotherField(const QFocusEvent *event) const;

  bool isFormDirty_ = false;
  bool isFormLoading_ = false;
  bool hasWriteAccess_ = false;
  bool willCheckProxyAddress_ = false;
  bool checkingProxy_ = false;
  bool closing_ = false; // the window is being closed (checks no field)
  QStringList startingReplyEmails_;
  QString locationEmail_;
  // The stored values the window was filled from: a read-only window keeps
  // the passwords here instead of in its boxes.
  commsetup::CommunicationValues loaded_;
  QWidget *pages_[8] = {};
  // Alt+PgUp / Alt+PgDn between the pages, whatever control has the focus.
  windowkeys::PageKeys pageKeys_;
};
