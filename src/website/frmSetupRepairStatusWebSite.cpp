/*
 * Builds the setup dialog of the repair-status web site process and carries its values between the
 * widgets, the model functions and the option store. The constructor makes the pages, opens a
 * session on the queue row and fills the widgets from Load through setSettings; settings() reads
 * them back for the FTP test and the save. While the user edits, signal handlers mark the form as
 * changed and keep the look-up addresses and button states in step. saveSettings checks, warns and
 * then writes the options and the row in one transaction.
 */
#include "website/frmSetupRepairStatusWebSite.h"

#include "app/AppGlobals.h"
#include "app/ProcessQueue.h"
#include "database/ShopGlobals.h"
#include "environment/cls35Folders.h"
#include "environment/clsMDRHelp.h"
#include "environment/mod35General.h"
#include "environment/modMsgBox.h"
#include "messaging/MessagingGlobals.h"
#include "platform/transfer/FtpControl.h"
#include "setupkit/ConnectionTests.h"
#include "setupkit/InputWidgets.h"
#include "setupkit/ProcessList.h"
#include "setupkit/ScheduleEditor.h"
#include "website/WebLogo.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

using namespace websitesetup;

namespace {

const QString kCaption = QStringLiteral("Setup Repair Status Web Site");
const QString kProcessName = QStringLiteral("Repair Status Web Site");
const QString kCrLf = QStringLiteral("\r\n");

// The preview area of the logo page, in pixels.
constexpr int kLogoAreaWidth = 420;
constexpr int kLogoAreaHeight = 150;

// Returns the widget with its own type, so a new expression can be wrapped in place. The object
// names are more than labels: saveSettings finds the control of a failed check by its name, so a
// name changed here has to change in the model's Check too.
template <typename W> W *named(W *w, const QString &objectName, const QString &tip = QString()) {
  w->setObjectName(objectName);
  if (!tip.isEmpty()) {
    w->setToolTip(tip);
  }
  return w;
}

QLabel *label(QWidget *parent, const QString &objectName, const QString &caption, QWidget *buddy) {
  auto *l = named(new QLabel(caption, parent), objectName);
  // The buddy is what makes the "&" letter of the caption move the focus to the box.
  l->setBuddy(buddy);
  return l;
}

// A caption that runs around its box ("E&very   Minutes").
QWidget *around(QWidget *parent, const QString &objectName, const QString &caption, QWidget *box) {
  auto *w = new QWidget(parent);
  auto *h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  // The first run of two blanks marks the place of the box: "E&very      Minutes" becomes
  // "E&very", the box, "Minutes". Single blanks do not split, and a caption without such a run
  // stands whole before the box.
  const int gap = int(caption.indexOf(QStringLiteral("  ")));
  auto *before = label(w, objectName, gap < 0 ? caption : caption.left(gap).trimmed(), box);
  h->addWidget(before);
  box->setParent(w);
  h->addWidget(box);
  if (gap >= 0) {
    h->addWidget(new QLabel(caption.mid(gap).trimmed(), w));
  }
  h->addStretch(1);
  return w;
}

// Read-only rather than disabled, so the text can still be selected and copied; the window colour
// shows that it cannot be edited.
void greyReadOnly(QLineEdit *e) {
  e->setReadOnly(true);
  QPalette p = e->palette();
  p.setColor(QPalette::Base, p.color(QPalette::Window));
  e->setPalette(p);
}

mdr::net::FtpControl &ftpControl() {
  // The control that setupkit offers is used when there is one. Otherwise a control of this file's
  // own is made at the first call and kept until the program ends.
  if (mdr::net::FtpControl *ftp = setupkit::FTPControl()) {
    return *ftp;
  }
  static mdr::net::FtpControl own;
  return own;
}

} // namespace

// Returned by reference, so a caller can put in a function that answers in place of the file
// dialog. It is shared by all instances and empty until set.
std::function<QString()> &frmSetupRepairStatusWebSite::logoFileChooser() {
  static std::function<QString()> chooser;
  return chooser;
}

frmSetupRepairStatusWebSite::frmSetupRepairStatusWebSite(QWidget *parent)
    : setupkit::ProcessDialogFrame(kCaption, QStringLiteral("tabSchedule"), parent) {
  setObjectName(QStringLiteral("frmSetupRepairStatusWebSite"));
  if (auto *title = findChild<QLabel *>(QStringLiteral("lblTitle"))) {
    title->setText(kProcessName);
  }
  schedule_ = new setupkit::ScheduleEditor(setupkit::ScheduleVariant::exports(), this);
  // The process runs every so many minutes only: its own trigger page
  // stands in for the editor's, whose error page it keeps.
  schedule_->triggerPage()->hide();
  // The error page belongs to the editor, so its changes reach this dialog's Form_Dirty only
  // through this hook.
  schedule_->formDirty = [this] { Form_Dirty(); };

  // The tabs have to be added in the order of the Page enum: checkBoxRule, focusTargetOf and the
  // page number of a failed check all take the tab's index for the page.
  tabs()->addTab(buildStatusPage(), QStringLiteral("Status"));
  tabs()->addTab(buildTriggerPage(), QStringLiteral("Tri&gger"));
  tabs()->addTab(buildDestinationPage(), QStringLiteral("Destination"));
  tabs()->addTab(buildOptionsPage(), QStringLiteral("&Options"));
  tabs()->addTab(buildLogoPage(), QStringLiteral(" &Logo"));
  tabs()->addTab(schedule_->errorPage(), QStringLiteral("&Error"));
  focusTarget = [this](int page) { return focusTargetOf(page); };

  // Opening: the row is being configured while the dialog shows it.
  auto session = std::make_unique<setupkit::ProcessDialogSession>(QStringLiteral("IW"), 0);
  session->open({mdrapp::ptWebSite, 0, 0, kProcessName});
  // Read before the session is moved away in the next statement; Load needs it to tell whether the
  // process was enabled.
  const int opening = session->statusAtOpening();
  setSession(std::move(session));
  setupkit::redrawQueue();

  // Filling the widgets sends the same signals as typing, and their handlers call Form_Dirty. Both
  // loading marks, the dialog's and the editor's own, therefore stay set until the last value is
  // in.
  setLoading(true);
  schedule_->setLoading(true);
  setSettings(
      Load(setupkit::OptionAccess::forQueueProcess(mdrapp::ptWebSite), opening, gLanguageCode));
  schedule_->setLoading(false);
  setLoading(false);
  tabs()->setCurrentIndex(pgStatus);
  // Called directly because the first tab added is already the current one, so setCurrentIndex
  // sends no signal.
  tabSwitch();
  // 640 by 520 is the least; each side grows on its own when the pages ask for more.
  resize(sizeHint().expandedTo(QSize(640, 520)));
}

frmSetupRepairStatusWebSite::~frmSetupRepairStatusWebSite() = default;

QWidget *frmSetupRepairStatusWebSite::buildStatusPage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *fra = named(new QGroupBox(page), QStringLiteral("fraSchedule"));
  auto *h = new QHBoxLayout(fra);
  chkScheduleEnabled_ =
      named(new QCheckBox(fra), QStringLiteral("chkScheduleEnabled"),
            QStringLiteral("Check this box to enable processing of a repair status web site"));
  h->addWidget(label(fra, QStringLiteral("lblScheduleEnabled"), QStringLiteral("&Enabled:"),
                     chkScheduleEnabled_));
  h->addWidget(chkScheduleEnabled_);
  h->addStretch(1);
  v->addWidget(fra);
  v->addStretch(1);
  // clicked answers to the user only, not to setChecked, which is why setSettings calls
  // checkBoxRule itself.
  connect(chkScheduleEnabled_, &QCheckBox::clicked, this, [this] {
    Form_Dirty();
    checkBoxRule();
  });
  return page;
}

QWidget *frmSetupRepairStatusWebSite::buildTriggerPage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *fra = named(new QGroupBox(page), QStringLiteral("fraTrigger"));
  auto *g = new QGridLayout(fra);
  // The box's range has no counterpart in Check, which does not look at the interval again.
  numEveryXMinutes_ =
      named(new setupkit::NumberEdit(fra, 1, 999), QStringLiteral("numEveryXMinutes"),
            QStringLiteral("Enter the scheduled interval in minutes for when the "
                           "repair status web site is to be processed"));
  timEveryXMinutesStartTime_ =
      named(new setupkit::TimeOfDayEdit(fra), QStringLiteral("timEveryXMinutesStartTime"),
            QStringLiteral("Enter the daily start time after which a repair status web site is "
                           "to be processed"));
  timEveryXMinutesEndTime_ =
      named(new setupkit::TimeOfDayEdit(fra), QStringLiteral("timEveryXMinutesEndTime"),
            QStringLiteral("Enter the daily end time before which a repair status web site is "
                           "to be processed"));
  g->addWidget(around(fra, QStringLiteral("lblEveryXMinutes"),
                      QStringLiteral("E&very                 Minutes"), numEveryXMinutes_),
               0, 0, 1, 2);
  g->addWidget(label(fra, QStringLiteral("lblEveryXMinutesStartTime"),
                     QStringLiteral("Da&ily Start Time:"), timEveryXMinutesStartTime_),
               1, 0);
  g->addWidget(timEveryXMinutesStartTime_, 1, 1, Qt::AlignLeft);
  g->addWidget(label(fra, QStringLiteral("lblEveryXMinutesEndTime"),
                     QStringLiteral("Daily &End Time:"), timEveryXMinutesEndTime_),
               2, 0);
  g->addWidget(timEveryXMinutesEndTime_, 2, 1, Qt::AlignLeft);
  g->setColumnStretch(1, 1);
  v->addWidget(fra);
  v->addStretch(1);
  connect(numEveryXMinutes_, &QSpinBox::valueChanged, this, [this] { Form_Dirty(); });
  connect(timEveryXMinutesStartTime_, &QTimeEdit::timeChanged, this, [this] { Form_Dirty(); });
  connect(timEveryXMinutesEndTime_, &QTimeEdit::timeChanged, this, [this] { Form_Dirty(); });
  return page;
}

QWidget *frmSetupRepairStatusWebSite::buildLookupFrame(int n) {
  // n is both the index into the member arrays and the ending of the object names, as in
  // "txtSingleRecordLookup_2". The frame has no parent until the caller adds it to a page's
  // layout.
  auto *fra = named(new QGroupBox, QStringLiteral("fraRepairStatusLookup_%1").arg(n));
  auto *g = new QGridLayout(fra);
  // Each row carries the addresses of two member slots, so one loop can make both rows and store
  // the new widgets where the other methods look for them.
  const struct {
    QLineEdit **field;
    QPushButton **button;
    const char *name;
    const char *caption;
    const char *tip;
  } rows[] = {{txtSingleRecordLookup_ + n, cmdSingleRecordLookup_ + n, "SingleRecordLookup",
               "Single-Record Lookup:",
               "Click here to view the single-record repair status lookup web page"},
              {txtMultipleRecordLookup_ + n, cmdMultipleRecordLookup_ + n, "MultipleRecordLookup",
               "Multiple-Record Lookup:",
               "Click here to view the multiple-record repair status lookup web page"}};
  int r = 0;
  for (const auto &row : rows) {
    const QString name = QString::fromLatin1(row.name);
    auto *field = named(new QLineEdit(fra), QStringLiteral("txt%1_%2").arg(name).arg(n));
    greyReadOnly(field);
    auto *button = named(new QPushButton(fra), QStringLiteral("cmd%1_%2").arg(name).arg(n),
                         QString::fromLatin1(row.tip));
    button->setIcon(QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon));
    // Qt makes push buttons in a dialog auto-default, and then Enter in a field could open the web
    // page.
    button->setAutoDefault(false);
    // The field starts empty and sends no textChanged until it gets an address, so the button has
    // to start disabled by hand.
    button->setEnabled(false);
    g->addWidget(label(fra, QStringLiteral("lbl%1_%2").arg(name).arg(n),
                       QString::fromLatin1(row.caption), field),
                 r, 0);
    g->addWidget(field, r, 1);
    g->addWidget(button, r, 2);
    *row.field = field;
    *row.button = button;
    const bool single = r == 0;
    // The widgets are captured as copies of their pointers; a reference to row would outlive the
    // table, which ends with this method.
    connect(field, &QLineEdit::textChanged, this, [this, button, single](const QString &text) {
      button->setEnabled(!text.isEmpty());
      if (single) {
        // The note on the FTP tab follows whichever address changed last.
        lblFTPDisclaimer_->setVisible(!text.isEmpty());
      }
    });
    // The text is read at the click, so the button opens the address shown at that moment.
    connect(button, &QPushButton::clicked, this,
            [field] { clsMDRWebSites::instance().ViewWebSite(field->text()); });
    ++r;
  }
  fraRepairStatusLookup_[n] = fra;
  return fra;
}

QWidget *frmSetupRepairStatusWebSite::buildDestinationPage() {
  tabDestination_ = named(new QTabWidget, QStringLiteral("tabDestination"));
  // Without scroll buttons the tab bar asks for room for all its captions.
  tabDestination_->setUsesScrollButtons(false); // every tab whole: the window grows instead
  destinationCaptions_ = {QStringLiteral("&Quorvale Hosting"),
                          QStringLiteral("&Local Network Folder"), QStringLiteral("&FTP Folder")};
  // Made before the look-up frames, because the handler of their first address field shows and
  // hides this note. It gets its parent when the FTP page's layout takes it.
  lblFTPDisclaimer_ = named(
      new QLabel(QStringLiteral("NOTE: The links below are based on the assumption that the FTP "
                                "root folder is the same as the root folder of the corresponding "
                                "web site ")),
      QStringLiteral("lblFTPDisclaimer"));
  lblFTPDisclaimer_->setWordWrap(true);

  // 0: the hosted service, its account's addresses and a connection test.
  {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(buildLookupFrame(0));
    cmdTestSFTP_ = named(new QPushButton(QStringLiteral("&Test Connection"), page),
                         QStringLiteral("cmdTestSFTP"),
                         QStringLiteral("Click here to test the connection to the hosted repair "
                                        "status service"));
    cmdTestSFTP_->setAutoDefault(false);
    // Decided once, while the page is built. The user name is not looked at here;
    // RunHostedServiceTest refuses when it is missing.
    cmdTestSFTP_->setEnabled(!gRSFTPServer.trimmed().isEmpty());
    v->addWidget(cmdTestSFTP_, 0, Qt::AlignLeft);
    v->addStretch(1);
    connect(cmdTestSFTP_, &QPushButton::clicked, this, [this] { cmdTestSFTP_Click(); });
    tabDestination_->addTab(page, destinationCaptions_[0]);
  }
  // 1: a folder.
  {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    fraDisk_ = named(new QGroupBox(page), QStringLiteral("fraDisk"));
    auto *h = new QHBoxLayout(fraDisk_);
    txtDiskFolder_ =
        named(new QLineEdit(fraDisk_), QStringLiteral("txtDiskFolder"),
              QStringLiteral("Enter the folder path to which web site files are to be saved"));
    cmdDiskFolder_ =
        named(new QPushButton(QStringLiteral("..."), fraDisk_), QStringLiteral("cmdDiskFolder"),
              QStringLiteral("Click here to browse for the folder to which the "
                             "exported data file will be saved"));
    cmdDiskFolder_->setAutoDefault(false);
    h->addWidget(label(fraDisk_, QStringLiteral("lblDiskFolder"),
                       QStringLiteral("Destination F&older:"), txtDiskFolder_));
    h->addWidget(txtDiskFolder_, 1);
    h->addWidget(cmdDiskFolder_);
    v->addWidget(fraDisk_);
    v->addWidget(buildLookupFrame(1));
    v->addStretch(1);
    // The focus events of this field are what tells eventFilter when the user has finished with
    // the folder.
    txtDiskFolder_->installEventFilter(this);
    // Also runs when the program sets the text, as folderCheck and the browse button do, so the
    // addresses follow the final form of the path.
    connect(txtDiskFolder_, &QLineEdit::textChanged, this, [this] {
      Form_Dirty();
      ShowLookupURLs();
    });
    connect(cmdDiskFolder_, &QPushButton::clicked, this, [this] { cmdDiskFolder_Click(); });
    tabDestination_->addTab(page, destinationCaptions_[1]);
  }
  // 2: the shop's FTP server.
  {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    fraFTP_ = named(new QGroupBox(page), QStringLiteral("fraFTP"));
    auto *g = new QGridLayout(fraFTP_);
    txtFTPServer_ = named(new QLineEdit(fraFTP_), QStringLiteral("txtFTPServer"),
                          QStringLiteral("Enter the domain name or IP address of the FTP server "
                                         "(ftp.yourcompany.com)"));
    txtFTPUserID_ =
        named(new QLineEdit(fraFTP_), QStringLiteral("txtFTPUserID"),
              QStringLiteral("Enter the user ID required to connect to the FTP server"));
    txtFTPPassword_ =
        named(new QLineEdit(fraFTP_), QStringLiteral("txtFTPPassword"),
              QStringLiteral("Enter the password required to connect to the FTP server"));
    txtFTPPassword_->setEchoMode(QLineEdit::Password);
    txtFTPFolder_ = named(new QLineEdit(fraFTP_), QStringLiteral("txtFTPFolder"),
                          QStringLiteral("Enter the folder on the FTP server to which web site "
                                         "files are to be uploaded"));
    cmdTestFTP_ =
        named(new QPushButton(QStringLiteral("&Test FTP"), fraFTP_), QStringLiteral("cmdTestFTP"),
              QStringLiteral("Click here to test the entered FTP configuration"));
    cmdTestFTP_->setAutoDefault(false);
    // Stays off until ftpFieldRule finds all three required fields filled.
    cmdTestFTP_->setEnabled(false);
    const struct {
      QLineEdit *field;
      const char *name;
      const char *caption;
    } rows[] = {{txtFTPServer_, "lblFTPServer", "FTP Ser&ver:"},
                {txtFTPUserID_, "lblFTPUserID", "FTP User &ID:"},
                {txtFTPPassword_, "lblFTPPassword", "FTP &Password:"},
                {txtFTPFolder_, "lblFTPFolder", "FTP F&older:"}};
    int r = 0;
    for (const auto &row : rows) {
      g->addWidget(label(fraFTP_, QString::fromLatin1(row.name), QString::fromLatin1(row.caption),
                         row.field),
                   r, 0);
      g->addWidget(row.field, r, 1);
      ++r;
    }
    g->addWidget(cmdTestFTP_, 0, 2);
    v->addWidget(fraFTP_);
    v->addWidget(lblFTPDisclaimer_);
    v->addWidget(buildLookupFrame(2));
    v->addStretch(1);
    for (QLineEdit *e : {txtFTPServer_, txtFTPUserID_, txtFTPPassword_}) {
      connect(e, &QLineEdit::textChanged, this, [this, e] {
        Form_Dirty();
        ftpFieldRule();
        // The server is part of the look-up addresses; the user ID and the password only decide
        // whether the test can run.
        if (e == txtFTPServer_) {
          ShowLookupURLs();
        }
      });
    }
    // The folder may stay empty for a test, so ftpFieldRule is not needed here.
    connect(txtFTPFolder_, &QLineEdit::textChanged, this, [this] {
      Form_Dirty();
      ShowLookupURLs();
    });
    connect(cmdTestFTP_, &QPushButton::clicked, this, [this] { cmdTestFTP_Click(); });
    tabDestination_->addTab(page, destinationCaptions_[2]);
  }
  // Lets eventFilter see a press on another tab before the tab bar acts on it.
  tabDestination_->tabBar()->installEventFilter(this);
  // Connected only now that all three pages exist: the first addTab already changes the current
  // index, and destinationSwitch would then reach for frames and fields not yet made.
  connect(tabDestination_, &QTabWidget::currentChanged, this, [this] { destinationSwitch(); });
  return tabDestination_;
}

QWidget *frmSetupRepairStatusWebSite::buildOptionsPage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *fra = named(new QGroupBox(page), QStringLiteral("fraOptions"));
  auto *g = new QGridLayout(fra);
  txtMessage_ = named(new QPlainTextEdit(fra), QStringLiteral("txtMessage"),
                      QStringLiteral("Enter an instruction message to be displayed on the repair "
                                     "status web site"));
  // The Tab key leaves the box instead of putting a tab character into the message.
  txtMessage_->setTabChangesFocus(true);
  cmdOriginal_ = named(new QPushButton(QStringLiteral("&Insert Original Message"), fra),
                       QStringLiteral("cmdOriginal"),
                       QStringLiteral("Click here to insert the original web site message above"));
  cmdOriginal_->setAutoDefault(false);
  // The same 0 to 365 that Load clamps to. Widening one without the other would still cut the
  // value.
  numDays_ = named(new setupkit::NumberEdit(fra, 0, 365), QStringLiteral("numDays"),
                   QStringLiteral("Enter or select the number of additional days to include "
                                  "closed repair orders on the repair status web site"));
  g->addWidget(label(fra, QStringLiteral("lblMessage"),
                     QStringLiteral("Custom &message to display on the web site:"), txtMessage_),
               0, 0, 1, 3);
  g->addWidget(txtMessage_, 1, 0, 1, 3);
  g->addWidget(cmdOriginal_, 2, 0, 1, 3, Qt::AlignRight);
  g->addWidget(label(fra, QStringLiteral("lblDays"),
                     QStringLiteral("Additional days to upload closed repair orders:"), numDays_),
               3, 0);
  g->addWidget(numDays_, 3, 1);
  g->setColumnStretch(2, 1);
  v->addWidget(fra);
  connect(txtMessage_, &QPlainTextEdit::textChanged, this, [this] { Form_Dirty(); });
  connect(cmdOriginal_, &QPushButton::clicked, this, [this] { cmdOriginal_Click(); });
  connect(numDays_, &QSpinBox::valueChanged, this, [this] { Form_Dirty(); });
  return page;
}

QWidget *frmSetupRepairStatusWebSite::buildLogoPage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *fra = named(new QGroupBox(page), QStringLiteral("fraLogo"));
  auto *fv = new QVBoxLayout(fra);
  auto *h = new QHBoxLayout;
  txtLogo_ = named(new QLineEdit(fra), QStringLiteral("txtLogo"),
                   QStringLiteral("Enter the path and filename of the desired logo file"));
  greyReadOnly(txtLogo_);
  cmdLogoSelect_ =
      named(new QPushButton(QStringLiteral("..."), fra), QStringLiteral("cmdLogoSelect"),
            QStringLiteral("Click here to browse for a logo file to be included on "
                           "the repair status web site"));
  cmdLogoSelect_->setAutoDefault(false);
  cmdLogoClear_ = named(new QToolButton(fra), QStringLiteral("cmdLogoClear"),
                        QStringLiteral("Click here to clear the configured logo file"));
  cmdLogoClear_->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogDiscardButton));
  cmdLogoClear_->setEnabled(false);
  h->addWidget(label(fra, QStringLiteral("lblLogo"), QStringLiteral("Logo:"), txtLogo_));
  h->addWidget(txtLogo_, 1);
  h->addWidget(cmdLogoSelect_);
  h->addWidget(cmdLogoClear_);
  fv->addLayout(h);
  logoArea_ = named(new QWidget(fra), QStringLiteral("areaLogo"));
  logoArea_->setFixedSize(kLogoAreaWidth, kLogoAreaHeight);
  // Not placed in a layout, because ShowLogoDimensions sets its geometry inside the fixed area by
  // hand.
  imgLogo_ = named(new QLabel(logoArea_), QStringLiteral("imgLogo"));
  // The label stretches the picture to its own size, so the proportions hold only because the
  // geometry comes from LogoPreviewBox.
  imgLogo_->setScaledContents(true);
  imgLogo_->hide();
  fv->addWidget(logoArea_, 0, Qt::AlignHCenter);
  lblLogoDimensions_ = named(new QLabel(fra), QStringLiteral("lblLogoDimensions"));
  lblLogoDimensions_->hide();
  fv->addWidget(lblLogoDimensions_, 0, Qt::AlignHCenter);
  v->addWidget(fra);
  v->addStretch(1);
  // Only the clear button follows the text here. Form_Dirty is not called, so the methods that
  // change the logo call it themselves.
  connect(txtLogo_, &QLineEdit::textChanged, this,
          [this](const QString &text) { cmdLogoClear_->setEnabled(!text.isEmpty()); });
  connect(cmdLogoSelect_, &QPushButton::clicked, this, [this] { cmdLogoSelect_Click(); });
  connect(cmdLogoClear_, &QToolButton::clicked, this, [this] { cmdLogoClear_Click(); });
  return page;
}

// --- Filling and reading the pages.

void frmSetupRepairStatusWebSite::setSettings(const WebSiteSettings &s) {
  chkScheduleEnabled_->setChecked(s.enabled);
  checkBoxRule();
  numEveryXMinutes_->setValue(s.everyXMinutes);
  timEveryXMinutesStartTime_->setMinutes(s.startTime);
  timEveryXMinutesEndTime_->setMinutes(s.endTime);
  // setCurrentIndex sends no signal when the index stays the same, as for type 0 on a new dialog.
  // The switch is then run directly, or the frames, icons and addresses would not be set up.
  if (tabDestination_->currentIndex() == s.destinationType) {
    destinationSwitch();
  } else {
    tabDestination_->setCurrentIndex(s.destinationType);
  }
  // The texts come after the destination, so each textChanged recalculates the addresses of the
  // right tab. For type 2 the server gives a first address and the folder completes it.
  txtDiskFolder_->setText(s.diskFolder);
  txtFTPServer_->setText(s.ftpServer);
  txtFTPUserID_->setText(s.ftpUserID);
  // Kept outside the box, which shows only the placeholder; settings() pairs the two again.
  storedFTPPassword_ = s.ftpPasswordTag;
  txtFTPPassword_->setText(s.ftpPasswordText);
  // Needed when the loaded texts equal those already in the boxes, since setText then sends no
  // signal.
  ftpFieldRule();
  txtFTPFolder_->setText(s.ftpFolder);
  numDays_->setValue(s.additionalDays);
  txtMessage_->setPlainText(s.message);
  // Shows a long message from its first line.
  txtMessage_->moveCursor(QTextCursor::Start);
  cmdOriginal_->setEnabled(true);
  txtLogo_->setText(s.logoPath);
  // The path stays in its box even when the file cannot be found, for instance on a network folder
  // that is away, so a save does not lose it.
  if (!s.logoPath.isEmpty() && QFileInfo(s.logoPath).isFile()) {
    // A stored logo that is no longer fit shows nothing, and says nothing.
    loadLogo(s.logoPath);
  }
  setupkit::ScheduleSettings error;
  error.errorAction = s.errorAction;
  error.errorRetryMinutes = s.errorRetryMinutes;
  error.errorEmailTo = s.errorEmailTo;
  // Only the error fields carry stored values. The editor's trigger page is hidden, and the
  // interval and times live in this dialog's own boxes.
  schedule_->setSettings(error);
}

WebSiteSettings frmSetupRepairStatusWebSite::settings() const {
  // Texts are taken as typed and the boxes stay untouched; trimming is left to Check and Writes.
  WebSiteSettings s;
  s.enabled = chkScheduleEnabled_->isChecked();
  s.everyXMinutes = numEveryXMinutes_->value();
  s.startTime = timEveryXMinutesStartTime_->minutes();
  s.endTime = timEveryXMinutesEndTime_->minutes();
  // The order of the destination tabs is the destination code: 0 hosted, 1 folder, 2 FTP. Moving a
  // tab would change the meaning of stored settings.
  s.destinationType = tabDestination_->currentIndex();
  s.diskFolder = txtDiskFolder_->text();
  s.ftpServer = txtFTPServer_->text();
  s.ftpUserID = txtFTPUserID_->text();
  s.ftpPasswordText = txtFTPPassword_->text();
  // Passed on even after a new password was typed; the text alone decides which of the two is
  // used.
  s.ftpPasswordTag = storedFTPPassword_;
  s.ftpFolder = txtFTPFolder_->text();
  s.additionalDays = numDays_->value();
  s.message = txtMessage_->toPlainText();
  s.logoPath = txtLogo_->text();
  const setupkit::ScheduleSettings error = schedule_->settings();
  s.errorAction = error.errorAction;
  s.errorRetryMinutes = error.errorRetryMinutes;
  s.errorEmailTo = error.errorEmailTo;
  return s;
}

// --- Rules.

void frmSetupRepairStatusWebSite::checkBoxRule() {
  const bool on = chkScheduleEnabled_->isChecked();
  // Starts at the trigger page: the status page has to stay usable, or a disabled process could
  // not be enabled again.
  for (int i = pgTrigger; i <= pgError; ++i) {
    tabs()->setTabEnabled(i, on);
  }
}

void frmSetupRepairStatusWebSite::ftpFieldRule() {
  // The same condition as WebSiteSettings::ftpTestEnabled, read straight from the boxes; a change
  // to one belongs in the other.
  cmdTestFTP_->setEnabled(!txtFTPServer_->text().trimmed().isEmpty() &&
                          !txtFTPUserID_->text().trimmed().isEmpty() &&
                          !txtFTPPassword_->text().trimmed().isEmpty());
}

void frmSetupRepairStatusWebSite::destinationSwitch() {
  // The tab showing is the destination: looking at another is a change.
  Form_Dirty();
  const int current = tabDestination_->currentIndex();
  fraDisk_->setEnabled(current == 1);
  fraFTP_->setEnabled(current == 2);
  for (int n = 0; n < tabDestination_->count(); ++n) {
    // Only the chosen destination's frame and its look-up buttons can be used.
    fraRepairStatusLookup_[n]->setEnabled(n == current);
    tabDestination_->setTabIcon(n, n == current ? setupkit::checkedTabIcon()
                                                : setupkit::uncheckedTabIcon());
    // Built from the stored caption each time, so the two blanks beside the icon do not add up
    // from one switch to the next.
    tabDestination_->setTabText(n, QStringLiteral("  ") + destinationCaptions_[n].trimmed());
  }
  // Addresses are worked out for the current tab only, so a tab gets its own when it is switched
  // to.
  ShowLookupURLs();
  // While the constructor fills the pages the dialog is not visible yet, and the focus is left
  // alone.
  if (isVisible() && tabDestination_->isEnabled()) {
    if (current == 1) {
      txtDiskFolder_->setFocus();
    } else if (current == 2) {
      txtFTPServer_->setFocus();
    }
  }
}

void frmSetupRepairStatusWebSite::folderCheck() {
  // Cleared first, so the path is converted once for each visit to the field, whichever event
  // comes first.
  diskFolderEntered_ = false;
  const QString folder = txtDiskFolder_->text().trimmed();
  // A text of blanks becomes empty and is not passed to GetUNCPath.
  txtDiskFolder_->setText(folder.isEmpty() ? folder : mod35General::GetUNCPath(folder));
}

QWidget *frmSetupRepairStatusWebSite::focusTargetOf(int page) const {
  switch (page) {
  case pgStatus:
    return chkScheduleEnabled_;
  case pgTrigger:
    return numEveryXMinutes_;
  case pgDestination:
    // The hosted tab has no field to type in, so it names no focus target.
    return tabDestination_->currentIndex() == 1   ? static_cast<QWidget *>(txtDiskFolder_)
           : tabDestination_->currentIndex() == 2 ? txtFTPServer_
                                                  : nullptr;
  case pgOptions:
    return numDays_;
  case pgLogo:
    return cmdLogoSelect_;
  case pgError:
    // This box belongs to the schedule editor and is asked for by its name.
    return schedule_->control(QStringLiteral("cmbErrorAction"));
  default:
    return nullptr;
  }
}

bool frmSetupRepairStatusWebSite::eventFilter(QObject *watched, QEvent *event) {
  // The frame watches the whole application from its constructor on, before
  // these pages exist.
  if (!tabDestination_ || !txtDiskFolder_) {
    return setupkit::ProcessDialogFrame::eventFilter(watched, event);
  }
  // FocusIn opens a visit to the field and FocusOut ends it by bringing the path into its final
  // form.
  if (watched == txtDiskFolder_) {
    if (event->type() == QEvent::FocusIn) {
      diskFolderEntered_ = true;
    } else if (event->type() == QEvent::FocusOut && diskFolderEntered_) {
      folderCheck();
    }
  } else if (watched == tabDestination_->tabBar() && event->type() == QEvent::MouseButtonPress &&
             tabDestination_->currentIndex() == 1 && diskFolderEntered_) {
    // Runs before the tab bar handles the press, so the folder is final when the destination
    // changes. The flag is then clear, and the focus-out that may follow does nothing more.
    folderCheck();
  }
  // The events are only observed here; the frame still gets each of them and decides whether it
  // goes on.
  return setupkit::ProcessDialogFrame::eventFilter(watched, event);
}

// --- Look-up addresses.

void frmSetupRepairStatusWebSite::ShowLookupURLs() {
  const int n = tabDestination_->currentIndex();
  const LookupAddresses a = LookupURLs(n, txtDiskFolder_->text(), txtFTPServer_->text(),
                                       txtFTPFolder_->text(), gRSHTTPServer, gHostedAccountNumber);
  // n indexes arrays of three, so it is tested as well as fill; -1 means that no tab is current.
  if (!a.fill || n < 0 || n > 2) {
    return;
  }
  // The addresses are read from their beginning.
  for (QLineEdit *field : {txtSingleRecordLookup_[n], txtMultipleRecordLookup_[n]}) {
    // A changed text reaches the handler from buildLookupFrame, which enables the button and, for
    // the single-record field, shows the FTP note.
    field->setText(field == txtSingleRecordLookup_[n] ? a.single : a.multiple);
    field->setCursorPosition(0);
  }
}

// --- Folder, message and logo.

void frmSetupRepairStatusWebSite::cmdDiskFolder_Click() {
  const QString folder = g35Folders().BrowseToSelectFolder(
      QString(), QStringLiteral("Select the Export Folder"), false);
  // An empty result means that no folder was chosen, and the box keeps its text.
  if (!folder.isEmpty()) {
    txtDiskFolder_->setText(mod35General::GetUNCPath(folder));
  }
}

void frmSetupRepairStatusWebSite::cmdOriginal_Click() {
  // An empty box is filled without asking. Otherwise any answer but Yes keeps the text; the
  // question matters because setPlainText also clears the undo history.
  if (!txtMessage_->toPlainText().isEmpty() &&
      modMsgBox::MsgBox(QStringLiteral("Are you sure you want to replace the existing message "
                                       "with the original message?"),
                        modMsgBox::vbYesNo | modMsgBox::vbQuestion) != modMsgBox::IDYES) {
    return;
  }
  txtMessage_->setPlainText(OriginalMessage(gLanguageCode));
}

void frmSetupRepairStatusWebSite::cmdLogoSelect_Click() {
  QString name;
  // A function put in with logoFileChooser goes first. On the offscreen platform nobody could
  // answer a file dialog, so the name stays empty there and counts as cancelled.
  if (logoFileChooser()) {
    name = logoFileChooser()();
  } else if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    name = QFileDialog::getOpenFileName(this, QStringLiteral("Select Business Logo"), QString(),
                                        QStringLiteral("JPEG Images (*.jpg);;Pictures (*.jpg "
                                                       "*.jpeg *.png *.gif *.bmp)"));
  }
  if (name.isEmpty()) {
    return; // cancelled: nothing changes
  }
  // Converted before the check, so the path that is checked is the one that is kept.
  name = mod35General::GetUNCPath(name);
  // A file the web site could not show, or too large a picture, is refused
  // here, before anything changes: the run would not publish it either.
  const mod35ProcessWebSiteRepairStatus::LogoCheck check =
      mod35ProcessWebSiteRepairStatus::CheckLogoFile(name);
  if (!check.ok) {
    modMsgBox::MsgBox(QStringLiteral("Unable to open the logo file") + kCrLf + kCrLf +
                          check.problem,
                      modMsgBox::vbExclamation);
    return;
  }
  // Called by hand because the logo box's textChanged does not report a change.
  Form_Dirty();
  txtLogo_->setText(name);
  loadLogo(name);
}

void frmSetupRepairStatusWebSite::cmdLogoClear_Click() {
  Form_Dirty();
  txtLogo_->clear();
  imgLogo_->hide();
  imgLogo_->clear();
  // A default QSize is invalid, which makes ShowLogoDimensions return without showing anything.
  logoPixels_ = QSize();
  lblLogoDimensions_->hide();
}

bool frmSetupRepairStatusWebSite::loadLogo(const QString &path) {
  // setSettings comes here with a stored path that nothing has checked in this dialog. The check
  // stands before QPixmap, so a refused file is not decoded.
  if (!mod35ProcessWebSiteRepairStatus::CheckLogoFile(path).ok) {
    return false;
  }
  const QPixmap picture(path);
  // Qt gives a null pixmap when it cannot read the picture.
  if (picture.isNull()) {
    return false;
  }
  imgLogo_->setPixmap(picture);
  logoPixels_ = picture.size();
  ShowLogoDimensions();
  return true;
}

void frmSetupRepairStatusWebSite::ShowLogoDimensions() {
  if (!logoPixels_.isValid()) {
    return;
  }
  // Sizes are handled in twips, 15 to a pixel, which amounts to 96 pixels to an inch. A picture of
  // 288 by 96 pixels is 4320 by 1440 twips, or 3.00 inches x 1.00 inch.
  const int w0 = logoPixels_.width() * kTwipsPerPixel;
  const int h0 = logoPixels_.height() * kTwipsPerPixel;
  // The area is 6300 by 2250 twips. A picture of 840 by 150 pixels, 12600 by 2250 twips, gets a
  // box of 6300 by 1125 at 0, 562; divided by 15 and cut to whole pixels that is 420 by 75 at 0,
  // 37.
  const QRect box =
      LogoPreviewBox(w0, h0, kLogoAreaWidth * kTwipsPerPixel, kLogoAreaHeight * kTwipsPerPixel);
  imgLogo_->setGeometry(box.x() / kTwipsPerPixel, box.y() / kTwipsPerPixel,
                        box.width() / kTwipsPerPixel, box.height() / kTwipsPerPixel);
  imgLogo_->show();
  // Gives the size of the picture itself, not of the scaled preview.
  lblLogoDimensions_->setText(LogoDimensionsText(w0, h0));
  lblLogoDimensions_->show();
}

// --- Connection tests.

void frmSetupRepairStatusWebSite::testBusy(bool busy) {
  // Qt keeps override cursors on a stack, so every call with true needs exactly one with false
  // after it.
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
  // The FTP test processes events while it runs. With the pages and buttons still enabled, the
  // user could start a second test or press Save or Cancel in the middle of it.
  tabs()->setEnabled(!busy);
  fraButtons()->setEnabled(!busy);
}

void frmSetupRepairStatusWebSite::cmdTestFTP_Click() {
  testBusy(true);
  // The local test file's folder in the data folder; made when missing, so
  // that a new installation can test at once.
  const QString local = QDir(gDataFolder).filePath(QStringLiteral("Web"));
  QDir().mkpath(local);
  // Tests the fields as they stand in the boxes, saved or not. The callback keeps the window
  // painted during the transfer.
  const setupkit::TestOutcome outcome = setupkit::RunFtpTest(
      ftpControl(), FtpTestInput(settings(), local), [] { QCoreApplication::processEvents(); });
  // Ends the busy state before the message box opens, so the box does not show the wait cursor.
  testBusy(false);
  modMsgBox::MsgBox(outcome.message, outcome.style);
  warnOfPlainHttpLookup(settings());
}

void frmSetupRepairStatusWebSite::warnOfPlainHttpLookup(const WebSiteSettings &s) {
  const LookupAddresses a = LookupURLs(s.destinationType, s.diskFolder, s.ftpServer, s.ftpFolder,
                                       gRSHTTPServer, gHostedAccountNumber);
  // One address is enough, because both are built on the same base.
  const QString warning = PlainHttpLookupWarning(a.single);
  // The address last warned about is remembered, so a test followed by a save warns once. Another
  // HTTP address is warned about again.
  if (warning.isEmpty() || a.single == warnedLookupAddress_) {
    return;
  }
  warnedLookupAddress_ = a.single;
  modMsgBox::MsgBox(warning, modMsgBox::vbExclamation);
}

void frmSetupRepairStatusWebSite::cmdTestSFTP_Click() {
  testBusy(true);
  // Uses the account set up on this computer, so nothing typed in the dialog is passed. An
  // SftpError comes back as an outcome, and the busy state is ended after a failed connection too.
  const setupkit::TestOutcome outcome = RunHostedServiceTest();
  testBusy(false);
  modMsgBox::MsgBox(outcome.message, outcome.style);
}

// --- Save and close.

QString frmSetupRepairStatusWebSite::notSavedText() const {
  // "Nothing was changed" holds because the options and the row are written in one transaction.
  return QStringLiteral("The web site settings were not saved; nothing was changed.");
}

bool frmSetupRepairStatusWebSite::saveSettings() {
  WebSiteSettings s = settings();
  // Check also trims the fields of s, so from here on s can differ from what the boxes show.
  const std::optional<CheckFailure> failure = Check(s);
  // The checked fields keep the form the checks left them in.
  if (s.enabled) {
    // Done before the failure is looked at, so the user sees the trimmed text beside the message
    // as well.
    if (s.destinationType == 1) {
      txtDiskFolder_->setText(s.diskFolder);
    } else if (s.destinationType == 2) {
      txtFTPServer_->setText(s.ftpServer);
      txtFTPUserID_->setText(s.ftpUserID);
      if (s.ftpPasswordText != txtFTPPassword_->text()) {
        txtFTPPassword_->setText(s.ftpPasswordText);
      }
    }
  }
  if (failure) {
    // Works only while the name given by Check equals the object name set in the page builders.
    QWidget *control = findChild<QWidget *>(failure->control);
    showCheckFailure(failure->page, control, failure->message);
    return false;
  }
  // A plain HTTP address is still saved: the warning only says what it means.
  warnOfPlainHttpLookup(s);
  QString error;
  const bool saved = writeHidingButtons([&] {
    // The options and the row's status are saved together or not at all; otherwise new settings
    // could stand beside an old status.
    return setupkit::InWriteTransaction(
        [&] {
          setupkit::apply(setupkit::OptionAccess::forQueueProcessSave(mdrapp::ptWebSite),
                          Writes(s));
          // Whether the process is enabled is not among the options from Writes. It is kept in the
          // row's status, which is where Load gets it from.
          session()->save(s.enabled);
          return true;
        },
        &error);
  });
  if (!saved) {
    // The row is still being configured: Save again or Cancel.
    session()->resumeAfterUndoneSave();
    // error was filled by the transaction and gives the reason beside the fixed text.
    setupkit::SayNotSaved(notSavedText(), error);
    return false;
  }
  return true;
}

void frmSetupRepairStatusWebSite::afterClose() {
  // However the dialog closed, the lock the Setup menu took goes now.
  if (session()) {
    session()->releaseLock();
  }
}
