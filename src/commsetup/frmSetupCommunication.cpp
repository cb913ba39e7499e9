/*
 * Runs the modal window in which the e-mail, fax, SMS, printer and proxy settings are shown,
 * changed, tested and saved. The constructor builds the controls and connects them, Form_Load
 * fills them from the snapshot in loaded_, and ShowModal does both before it runs the window.
 * Three sending channels share one set of SMTP and MAPI frames, held in arrays whose index is both
 * the channel and its page. Selections pass through rule methods that show, hide, enable or refill
 * controls, while Form_Dirty records the first change made after loading. Tests and Save read the
 * controls back through channelShown and ShownValues, and closing goes through done().
 */
#include "commsetup/frmSetupCommunication.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "commsetup/AttachmentFolders.h"
#include "commsetup/CommunicationRules.h"
#include "commsetup/SendingTests.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "environment/cls35Folders.h"
#include "environment/cls35Printers.h"
#include "environment/clsMDRHelp.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/mod35Error.h"
#include "environment/mod35General.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "messaging/clsEmailOutgoingEnvelopeMAPI.h"
#include "platform/mail/MapiControls.h"
#include "setupkit/InputWidgets.h"
#include "shopenv/mod35Security.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <initializer_list>

using namespace commsetup;

namespace {

// loadStep writes the description of a failed loading step here, in addition to the message box
// the user sees.
Q_LOGGING_CATEGORY(lcCommSetup, "mdr.commsetup")

const QString kCrLf = QStringLiteral("\r\n");

// Hands the same pointer back in its own type, so a widget can be created, named and assigned in
// one expression.
template <typename W> W *named(W *w, const QString &name) {
  w->setObjectName(name);
  return w;
}

// Builds the object name of a control that exists once per channel: indexed("fraSMTP", 1) gives
// "fraSMTP(1)".
QString indexed(const char *name, int i) {
  return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
}

// The length limit also cuts text set by the program: a stored value longer than maxLength is
// shortened when it is loaded, and would be saved that way. The box has no parent yet; the layout
// it is put into gives it one.
QLineEdit *textBox(const QString &name, int maxLength, const QString &tip) {
  auto *t = named(new QLineEdit, name);
  t->setMaxLength(maxLength);
  t->setToolTip(tip);
  return t;
}

// The list starts empty, with current index -1, which is why gatewayRule, portRule and
// channelShown test the index before they use the item's code.
QComboBox *dropDown(const QString &name, const QString &tip) {
  auto *c = named(new QComboBox, name);
  c->setToolTip(tip);
  return c;
}

// The starting value is set before connectHandlers runs, so it triggers no handler.
QSpinBox *numberBox(const QString &name, int value, const QString &tip) {
  // A port typed past 65535 is refused visibly, not cut to its first digits.
  QSpinBox *n = named(new setupkit::NumberEdit(nullptr, 0, 65535), name);
  n->setValue(value);
  n->setToolTip(tip);
  return n;
}

// An empty text gives a button with only its picture, as used for the web site and clear buttons.
QPushButton *pictureButton(const QString &name, QStyle::StandardPixmap picture, const QString &text,
                           const QString &tip) {
  auto *b = named(new QPushButton(text), name);
  b->setIcon(QApplication::style()->standardIcon(picture));
  b->setToolTip(tip);
  return b;
}

// One "label: field" row of a frame's grid.
void row(QGridLayout *g, int r, const QString &caption, QWidget *field, int span = 1,
         QLabel **label = nullptr, const QString &labelName = QString()) {
  // The caption always goes to column 0 and the field starts in column 1; span says how many
  // columns the field covers. In the SMTP frame a span of 3 reaches over columns 1 to 3, so a
  // full-width box lines up with the row that also holds the port.
  auto *l = new QLabel(caption);
  if (!labelName.isEmpty()) {
    l->setObjectName(labelName);
  }
  // The buddy is what makes the caption's & letter move the focus to the field; without it Alt and
  // the letter would do nothing.
  l->setBuddy(field);
  g->addWidget(l, r, 0);
  g->addWidget(field, r, 1, 1, span);
  // Callers ask for the label when the row can disappear, because the caption must then be hidden
  // together with its field.
  if (label) {
    *label = l;
  }
}

QFrame *frame(const QString &name) {
  auto *f = named(new QFrame, name);
  f->setFrameShape(QFrame::StyledPanel);
  return f;
}

// A page with one frame of fields at its top; what follows goes below it.
struct FramedPage {
  // The build methods unpack these members by position, as in auto [page, layout, g], so their
  // order must not change without changing each of them.
  QWidget *page;
  QVBoxLayout *layout;
  QGridLayout *grid;
};

// Creates the page and its frame together and stores the frame through f, because tabMethod_Click
// later needs it as a member. The frame belongs to the page, and the page belongs to the tab
// control once build() has added it.
FramedPage framedPage(QFrame **f, const QString &name) {
  FramedPage p;
  p.page = new QWidget;
  p.layout = new QVBoxLayout(p.page);
  *f = frame(name);
  p.grid = new QGridLayout(*f);
  p.grid->setColumnStretch(1, 1);
  p.layout->addWidget(*f);
  return p;
}

// Whether the control itself is enabled, whatever its frame is.
bool ownEnabled(const QWidget *w) {
  return !w->testAttribute(Qt::WA_Disabled);
}

// The wait pointer for as long as it lives.
struct WaitPointer {
  // Override cursors form a stack, so instances may nest as long as each push gets its pop. Code
  // that shows a message box in between, such as loadStep, must pop and push again in equal number
  // to keep the count right.
  WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitPointer() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// build() has to run before connectHandlers(), which uses the control pointers that build() sets.
// No stored value is read here; that is left to Form_Load.
frmSetupCommunication::frmSetupCommunication(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSetupCommunication"));
  setWindowTitle(QStringLiteral("Setup Communication Options"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  build();
  connectHandlers();
  windowkeys::installKeyGuard();
  // The window sees its key presses before its controls: a drop-down list
  // would take Alt+PgUp / Alt+PgDn as its own keys and change its value.
  qApp->installEventFilter(this);
}

// Events of the whole application arrive through this filter, so it is taken off before the window
// and its controls come apart.
frmSetupCommunication::~frmSetupCommunication() {
  qApp->removeEventFilter(this);
}

// Loads the values before exec(), so the window appears already filled. The dialog lives on the
// stack: exec() returns when done() lets it close, and the controls go with it. Access level 2
// allows changes; Form_Load treats a lower level as read-only.
void frmSetupCommunication::ShowModal(QWidget *parent) {
  // Level 0: no row for the user; the window would show the accounts and
  // servers (level 1 sees them read-only).
  if (mod35Security::GetSecurity(ModuleName()) == 0) {
    modMsgBox::MsgBox(QStringLiteral("You do not have access to ") + ModuleName() +
                          QLatin1Char('.'),
                      modMsgBox::vbExclamation);
    return;
  }
  frmSetupCommunication dialog(parent);
  dialog.Form_Load();
  dialog.exec();
}

// --- Building the window.

void frmSetupCommunication::build() {
  auto *outer = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  fraTitle = named(new QFrame, QStringLiteral("fraTitle"));
  auto *titleLayout = new QHBoxLayout(fraTitle);
  lblTitle = named(new QLabel(QStringLiteral("Communication Options")), QStringLiteral("lblTitle"));
  QFont titleFont(QStringLiteral("Arial"), 18);
  titleFont.setBold(true);
  lblTitle->setFont(titleFont);
  titleLayout->addWidget(lblTitle);
  fraButtons = named(new QFrame, QStringLiteral("fraButtons"));
  auto *buttons = new QHBoxLayout(fraButtons);
  cmdSave =
      pictureButton(QStringLiteral("cmdSave"), QStyle::SP_DialogSaveButton, QStringLiteral("&Save"),
                    QStringLiteral("Click here to save all changes and close this window"));
  // Stays disabled until Form_Dirty records a change, so a read-only window never enables it.
  cmdSave->setEnabled(false);
  cmdHelp = pictureButton(QStringLiteral("cmdHelp"), QStyle::SP_DialogHelpButton,
                          QStringLiteral("&Help"), QStringLiteral("Click here for help"));
  cmdCancel =
      pictureButton(QStringLiteral("cmdCancel"), QStyle::SP_DialogCloseButton,
                    QStringLiteral("&Close"), QStringLiteral("Click here to close this window"));
  for (QPushButton *b : {cmdSave, cmdHelp, cmdCancel}) {
    // Push buttons in a QDialog are auto-default, which would let Enter in a field press one of
    // them. Enter is meant to move to the next field here.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  top->addWidget(fraTitle);
  top->addStretch();
  top->addWidget(fraButtons);
  outer->addLayout(top);

  tabMethod = named(new QTabWidget, QStringLiteral("tabMethod"));
  tabMethod->setUsesScrollButtons(false); // every tab whole: the window grows instead
  // The positions are used as plain numbers elsewhere. Pages 0 to 2 must match the channel
  // numbers, because Save switches to the page of a channel by its index; eventFilter knows the
  // proxy page as 4, Save knows the camera page as 6, and Form_Load hides 5 to 7. Moving a page
  // means changing all of these, and the captions below.
  pages_[0] = buildEmailPage();
  pages_[1] = buildFaxPage();
  pages_[2] = buildSMSPage();
  pages_[3] = buildPrinterPage();
  pages_[4] = buildProxyPage();
  pages_[5] = buildSFTPPage();
  pages_[6] = buildCameraPage();
  pages_[7] = buildAttachmentsPage();
  // "Fax" takes its F (the X is the proxy page's), the SMS page its M (the
  // S is Save's).
  const char *const captions[] = {"&E-mail", "&Fax",  "SMS Text &Messaging",     "&Printer",
                                  "Pro&xy",  "S&FTP", "&Digital Camera/Scanner", "A&ttachments"};
  for (int i = 0; i < 8; ++i) {
    tabMethod->addTab(pages_[i], QString::fromLatin1(captions[i]));
  }
  outer->addWidget(tabMethod);
  setMinimumWidth(760);
}

// Builds the SMTP and MAPI frames of channel c below the page's main frame and stores each control
// at index c of its array. connectHandlers and the rules can then treat the three channels alike,
// passing only c.
void frmSetupCommunication::buildChannelFrames(int c, QWidget *page) {
  // The cast is unchecked: the page must come from framedPage, which gives it a QVBoxLayout.
  auto *layout = static_cast<QVBoxLayout *>(page->layout());

  fraSMTP[c] = frame(indexed("fraSMTP", c));
  auto *g = new QGridLayout(fraSMTP[c]);
  txtSMTPServer[c] =
      textBox(indexed("txtSMTPServer", c), 100,
              QStringLiteral("Enter the domain names of SMTP servers separated by semicolons "
                             "(e.g. mail.example.com)"));
  cmbSMTPServer[c] = dropDown(indexed("cmbSMTPServer", c), QStringLiteral("Select an SMTP server"));
  // The text box and the list share one cell, and gatewayRule shows whichever suits the selected
  // method. The text box holds the value in both cases, since serverCopyRule copies the list's
  // choice into it.
  cmbSMTPServer[c]->setVisible(false);
  auto *server = new QWidget;
  auto *serverLayout = new QHBoxLayout(server);
  serverLayout->setContentsMargins(0, 0, 0, 0);
  serverLayout->addWidget(txtSMTPServer[c]);
  serverLayout->addWidget(cmbSMTPServer[c]);
  // The caption's mnemonic reaches the server box that shows.
  server->setFocusProxy(txtSMTPServer[c]);
  row(g, 0, QStringLiteral("SMTP Mail Ser&ver(s):"), server, 3);
  txtSMTPReplyEmail[c] = textBox(indexed("txtSMTPReplyEmail", c), 50,
                                 QStringLiteral("Enter your reply email address"));
  row(g, 1, QStringLiteral("&Reply Email Address:"), txtSMTPReplyEmail[c], 3);
  cmbSSLType[c] = dropDown(indexed("cmbSSLType", c),
                           QStringLiteral("Select the secure connection type if your server "
                                          "requires secure connections"));
  // The code travels as item data because an item's position need not equal its code. Readers must
  // use currentData(), not currentIndex().
  for (const CodeItem &i : SSLTypeItems(2)) {
    cmbSSLType[c]->addItem(i.text, i.code);
  }
  row(g, 2, QStringLiteral("Secure Connection T&ype:"), cmbSSLType[c]);
  numSMTPPort[c] =
      numberBox(indexed("numSMTPPort", c), 25, QStringLiteral("Enter the SMTP port number"));
  auto *portLabel = new QLabel(QStringLiteral("SMTP &Port:"));
  portLabel->setBuddy(numSMTPPort[c]);
  g->addWidget(portLabel, 2, 2);
  g->addWidget(numSMTPPort[c], 2, 3);
  chkESMTPAuth[c] = named(new QCheckBox, indexed("chkESMTPAuth", c));
  chkESMTPAuth[c]->setToolTip(QStringLiteral(
      "Check this box if your SMTP mail server requires secure mail authentication"));
  row(g, 3, QStringLiteral("Secure Mail &Authentication:"), chkESMTPAuth[c], 3);
  txtESMTPUser[c] = textBox(indexed("txtESMTPUser", c), 50,
                            QStringLiteral("Enter your user account name on the SMTP server"));
  row(g, 4, QStringLiteral("Account &User Name:"), txtESMTPUser[c], 3);
  txtESMTPPassword[c] =
      textBox(indexed("txtESMTPPassword", c), 50,
              QStringLiteral("Enter your user account password on the SMTP server"));
  txtESMTPPassword[c]->setEchoMode(QLineEdit::Password);
  row(g, 5, QStringLiteral("Account Pass&word:"), txtESMTPPassword[c], 3);
  cmdSMTPTest[c] =
      pictureButton(indexed("cmdSMTPTest", c), QStyle::SP_DialogApplyButton, QStringLiteral("Test"),
                    QStringLiteral("Click here to test the entered SMTP mail settings"));
  // smtpTestButtonRule enables it as the server and reply address boxes change.
  cmdSMTPTest[c]->setEnabled(false);
  g->addWidget(cmdSMTPTest[c], 6, 3, Qt::AlignRight);
  g->setColumnStretch(1, 1);
  layout->addWidget(fraSMTP[c]);

  fraMAPI[c] = frame(indexed("fraMAPI", c));
  auto *m = new QGridLayout(fraMAPI[c]);
  cmbMAPIName[c] =
      dropDown(indexed("cmbMAPIName", c),
               QStringLiteral("Select the MAPI profile name to be used for sending e-mail"));
  // Typing is allowed so that a profile missing from the list can still be named; NoInsert keeps a
  // typed name from being added to the list.
  cmbMAPIName[c]->setEditable(true);
  cmbMAPIName[c]->setInsertPolicy(QComboBox::NoInsert);
  row(m, 0, QStringLiteral("MAPI Profile &Name:"), cmbMAPIName[c]);
  // Only the e-mail page has a reply box for MAPI, so txtMAPIReplyEmail is a single pointer and
  // not an array. It does not exist before this page is built.
  if (c == chEmail) {
    txtMAPIReplyEmail = textBox(QStringLiteral("txtMAPIReplyEmail"), 50,
                                QStringLiteral("Enter your reply email address"));
    row(m, 1, QStringLiteral("&Reply Email Address:"), txtMAPIReplyEmail, 1, &lblMAPIReplyEmail,
        QStringLiteral("lblMAPIReplyEmail"));
  }
  cmdMAPITest[c] =
      pictureButton(indexed("cmdMAPITest", c), QStyle::SP_DialogApplyButton, QStringLiteral("Test"),
                    QStringLiteral("Click here to test the entered MAPI mail settings"));
  m->addWidget(cmdMAPITest[c], 2, 1, Qt::AlignRight);
  m->setColumnStretch(1, 1);
  layout->addWidget(fraMAPI[c]);
  // Both frames stay hidden until gatewayRule decides which of them belongs to the selected
  // method.
  fraSMTP[c]->setVisible(false);
  fraMAPI[c]->setVisible(false);
}

// The position in this list is itself the stored value: ShownValues saves currentIndex() as
// emailMethod. Reordering the items would change the meaning of settings already saved.
QWidget *frmSetupCommunication::buildEmailPage() {
  auto [page, layout, g] = framedPage(&fraEmailMain, QStringLiteral("fraEmailMain"));
  cmbEmailMethod = dropDown(QStringLiteral("cmbEmailMethod"),
                            QStringLiteral("Select the method of sending e-mails"));
  cmbEmailMethod->addItems(EmailMethodItems());
  row(g, 0, QStringLiteral("E-mail &Gateway:"), cmbEmailMethod);
  buildChannelFrames(chEmail, page);
  layout->addStretch();
  return page;
}

QWidget *frmSetupCommunication::buildFaxPage() {
  auto [page, layout, g] = framedPage(&fraFaxMain, QStringLiteral("fraFaxMain"));
  cmbFaxMethod = dropDown(QStringLiteral("cmbFaxMethod"), QString());
  // Only "None" is added here, with code 0. Form_Load appends the rest of FaxMethodItems() from
  // position 1, so both lists have the same order and PositionOfCode() can be used directly as a
  // list position.
  cmbFaxMethod->addItem(QStringLiteral("None"), 0);
  row(g, 0, QStringLiteral("Fax Meth&od:"), cmbFaxMethod);
  cmdFaxInternet = pictureButton(
      QStringLiteral("cmdFaxInternet"), QStyle::SP_DriveNetIcon, QString(),
      QStringLiteral("Click here to browse the Internet web site for the selected fax service"));
  g->addWidget(cmdFaxInternet, 0, 2);
  cmbFaxEmailMethod =
      dropDown(QStringLiteral("cmbFaxEmailMethod"),
               QStringLiteral("Select the e-mailing method for sending faxes via e-mail"));
  // Saved by position, like the e-mail page's list, so the order of the items matters.
  cmbFaxEmailMethod->addItems(ChannelEmailMethodItems());
  row(g, 1, QStringLiteral("E-mail &Gateway:"), cmbFaxEmailMethod, 1, &lblFaxEmailMethod,
      QStringLiteral("lblFaxEmailMethod"));
  buildChannelFrames(chFax, page);
  fraFaxPrinter = frame(QStringLiteral("fraFaxPrinter"));
  auto *p = new QGridLayout(fraFaxPrinter);
  cmbFaxPrinter = dropDown(QStringLiteral("cmbFaxPrinter"),
                           QStringLiteral("Select the fax printer driver to use for faxing"));
  row(p, 0, QStringLiteral("Fax Printer:"), cmbFaxPrinter);
  layout->addWidget(fraFaxPrinter);
  fraFaxPrinter->setVisible(false);
  layout->addStretch();
  return page;
}

QWidget *frmSetupCommunication::buildSMSPage() {
  auto [page, layout, g] = framedPage(&fraSMSMain, QStringLiteral("fraSMSMain"));
  cmbSMSMethod = dropDown(QStringLiteral("cmbSMSMethod"),
                          QStringLiteral("Select the method of sending SMS text messages"));
  // As on the fax page, Form_Load adds the remaining methods from position 1, which keeps this
  // list in step with SMSMethodItems().
  cmbSMSMethod->addItem(QStringLiteral("None"), 0);
  row(g, 0, QStringLiteral("SMS Meth&od:"), cmbSMSMethod);
  cmdSMSInternet =
      pictureButton(QStringLiteral("cmdSMSInternet"), QStyle::SP_DriveNetIcon, QString(),
                    QStringLiteral("Click here to browse the Internet web site for the "
                                   "selected SMS text messaging service"));
  g->addWidget(cmdSMSInternet, 0, 2);
  cmbSMSEmailMethod = dropDown(
      QStringLiteral("cmbSMSEmailMethod"),
      QStringLiteral("Select the e-mailing method for sending SMS text messages via e-mail"));
  cmbSMSEmailMethod->addItems(ChannelEmailMethodItems());
  row(g, 1, QStringLiteral("E-mail &Gateway:"), cmbSMSEmailMethod, 1, &lblSMSEmailMethod,
      QStringLiteral("lblSMSEmailMethod"));
  txtSMSUser = textBox(QStringLiteral("txtSMSUser"), 50,
                       QStringLiteral("Enter your user name for the SMS Internet service account"));
  // From here to the test phone row the labels are kept as members, because smsMethodRule hides
  // each caption together with its box when the method has no account.
  row(g, 2, QStringLiteral("SMS User Name:"), txtSMSUser, 1, &lblSMSUser,
      QStringLiteral("lblSMSUser"));
  txtSMSPassword =
      textBox(QStringLiteral("txtSMSPassword"), 50,
              QStringLiteral("Enter your password for the SMS Internet service account"));
  txtSMSPassword->setEchoMode(QLineEdit::Password);
  row(g, 3, QStringLiteral("SMS Password:"), txtSMSPassword, 1, &lblSMSPassword,
      QStringLiteral("lblSMSPassword"));
  txtSMSNetworkID =
      textBox(QStringLiteral("txtSMSNetworkID"), 50,
              QStringLiteral("Enter your network ID for the SMS Internet service account"));
  row(g, 4, QStringLiteral("SMS Network &ID:"), txtSMSNetworkID, 1, &lblSMSNetworkID,
      QStringLiteral("lblSMSNetworkID"));
  txtSMSSenderID =
      textBox(QStringLiteral("txtSMSSenderID"), 16,
              QStringLiteral("Enter your sender ID for the SMS Internet service account"));
  row(g, 5, QStringLiteral("SMS Sender ID:"), txtSMSSenderID, 1, &lblSMSSenderID,
      QStringLiteral("lblSMSSenderID"));
  chkSMSAuto1Prefix = named(
      new QCheckBox(QStringLiteral("Automatically add a &1 in front of 10-digit phone numbers when "
                                   "sending SMS text messages")),
      QStringLiteral("chkSMSAuto1Prefix"));
  chkSMSAuto1Prefix->setToolTip(QStringLiteral("Check this box to automatically add a 1 in front "
                                               "of 10-digit phone numbers when sending SMS text "
                                               "messages"));
  g->addWidget(chkSMSAuto1Prefix, 6, 1, 1, 2);
  txtTestPhone = textBox(QStringLiteral("txtTestPhone"), 23,
                         QStringLiteral("Enter the phone number to which to send the test SMS text "
                                        "message"));
  row(g, 7, QStringLiteral("Test Phone Number:"), txtTestPhone, 1, &lblTestPhone,
      QStringLiteral("lblTestPhone"));
  cmdSMSTest = pictureButton(QStringLiteral("cmdSMSTest"), QStyle::SP_DialogApplyButton,
                             QStringLiteral("Test"),
                             QStringLiteral("Click here to test the entered SMS settings"));
  // Needs the account texts and a phone number before it can be pressed; smsTestButtonRule checks
  // them at each change.
  cmdSMSTest->setEnabled(false);
  g->addWidget(cmdSMSTest, 7, 2);
  buildChannelFrames(chSMS, page);
  layout->addStretch();
  return page;
}

QWidget *frmSetupCommunication::buildPrinterPage() {
  auto [page, layout, g] = framedPage(&fraPrinter, QStringLiteral("fraPrinter"));
  cmbPrinter = dropDown(QStringLiteral("cmbPrinter"), QStringLiteral("Select the default printer"));
  // Only the empty list is made here; loadPrinters fills it when the window loads.
  row(g, 0, QStringLiteral("&Printer:"), cmbPrinter);
  layout->addStretch();
  return page;
}

QWidget *frmSetupCommunication::buildProxyPage() {
  auto [page, layout, g] = framedPage(&fraProxy, QStringLiteral("fraProxy"));
  cmbProxyType = dropDown(QStringLiteral("cmbProxyType"),
                          QStringLiteral("Select the type of proxy server you are using"));
  // The position is the stored proxyType, and position 0 has a rule of its own: proxyTypeRule
  // clears the address and resets the port.
  cmbProxyType->addItems(ProxyTypeItems());
  row(g, 0, QStringLiteral("Proxy &Type:"), cmbProxyType);
  txtProxyAddress = textBox(QStringLiteral("txtProxyAddress"), 50,
                            QStringLiteral("Enter the IP address of your proxy server"));
  row(g, 1, QStringLiteral("Proxy &Address:"), txtProxyAddress);
  numProxyPort = numberBox(QStringLiteral("numProxyPort"), kDefaultProxyPort,
                           QStringLiteral("Enter the port number for your proxy server"));
  row(g, 2, QStringLiteral("Proxy Port:"), numProxyPort);
  layout->addStretch();
  return page;
}

QWidget *frmSetupCommunication::buildSFTPPage() {
  auto *page = new QWidget;
  // Built without framedPage because the server list is to fill the page: there is no stretch
  // below the frame.
  auto *layout = new QVBoxLayout(page);
  fraSFTP = frame(QStringLiteral("fraSFTP"));
  auto *v = new QVBoxLayout(fraSFTP);
  v->addWidget(new QLabel(QStringLiteral("Configured FTP Servers:")));
  lstSFTPServers = named(new QListWidget, QStringLiteral("lstSFTPServers"));
  v->addWidget(lstSFTPServers);
  cmdConfigureSFTP = named(new QPushButton(QStringLiteral("Configure SFTP Servers")),
                           QStringLiteral("cmdConfigureSFTP"));
  v->addWidget(cmdConfigureSFTP);
  layout->addWidget(fraSFTP);
  return page;
}

QWidget *frmSetupCommunication::buildCameraPage() {
  auto [page, layout, g] = framedPage(&fraCamera, QStringLiteral("fraCamera"));
  // Describes one folder row by pointers to the window's own members, so that a single loop can
  // create the controls and assign them. A null clear pointer marks a permanent folder, which gets
  // no button for deleting its contents.
  struct Path {
    QLineEdit **box;
    QPushButton **browse;
    QPushButton **clear;
    const char *name, *label, *tip, *browseName, *browseTip, *clearName, *clearTip;
  };
  const Path paths[] = {
      {&txtPhotoPathTemp, &cmdPhotoPathTempBrowse, &cmdPhotoPathTempClear, "txtPhotoPathTemp",
       "Path for Temporary Photos:",
       "Enter the path where photographs are temporarily saved by the diigital camera",
       "cmdPhotoPathTempBrowse",
       "Click here to browse for the path where photographs are temporarily saved by the diigital "
       "camera",
       "cmdPhotoPathTempClear", "Click here to clear all photographs from the temporary folder"},
      {&txtPhotoPathPerm, &cmdPhotoPathPermBrowse, nullptr, "txtPhotoPathPerm",
       "Path for Permanent Photos:", "Enter the path where photographs are to be permanently saved",
       "cmdPhotoPathPermBrowse",
       "Click here to browse for the path where photographs are to be permanently saved", nullptr,
       nullptr},
      {&txtScanPathTemp, &cmdScanPathTempBrowse, &cmdScanPathTempClear, "txtScanPathTemp",
       "Path for Temporary Scans:",
       "Enter the path where scans are temporarily saved by the scanner", "cmdScanPathTempBrowse",
       "Click here to browse for the path where scans are temporarily saved by the scanner",
       "cmdScanPathTempClear", "Click here to clear all scans from the temporary folder"},
      {&txtScanPathPerm, &cmdScanPathPermBrowse, nullptr, "txtScanPathPerm",
       "Path for Permanent Scans:", "Enter the path where scans are to be permanently saved",
       "cmdScanPathPermBrowse",
       "Click here to browse for the path where scans are to be permanently saved", nullptr,
       nullptr}};
  int r = 0;
  for (const Path &p : paths) {
    *p.box = textBox(QString::fromLatin1(p.name), 240, QString::fromLatin1(p.tip));
    row(g, r, QString::fromLatin1(p.label), *p.box);
    *p.browse = named(new QPushButton(QStringLiteral("...")), QString::fromLatin1(p.browseName));
    (*p.browse)->setToolTip(QString::fromLatin1(p.browseTip));
    g->addWidget(*p.browse, r, 2);
    if (p.clear) {
      *p.clear = pictureButton(QString::fromLatin1(p.clearName), QStyle::SP_TrashIcon, QString(),
                               QString::fromLatin1(p.clearTip));
      g->addWidget(*p.clear, r, 3);
    }
    // After the four rows r is 4, which puts the check box directly below them.
    ++r;
  }
  chkOrganizeAttachmentsInSubfolders =
      named(new QCheckBox, QStringLiteral("chkOrganizeAttachmentsInSubfolders"));
  chkOrganizeAttachmentsInSubfolders->setToolTip(QStringLiteral(
      "Check this box to automatically organize photo and scan attachments in subfolders"));
  row(g, r, QStringLiteral("Organize photos and scans in subfolders:"),
      chkOrganizeAttachmentsInSubfolders);
  layout->addStretch();
  return page;
}

QWidget *frmSetupCommunication::buildAttachmentsPage() {
  auto [page, layout, g] = framedPage(&fraAttachments, QStringLiteral("fraAttachments"));
  g->addWidget(new QLabel(QStringLiteral("Reassign Attachment Links to a New Path:")), 0, 0, 1, 3);
  // Both path lists accept typed text, and NoInsert keeps a typed path from becoming a list entry.
  auto editable = [](const QString &name, const QString &tip) {
    QComboBox *c = dropDown(name, tip);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
  };
  cmbOldPath =
      editable(QStringLiteral("cmbOldPath"),
               QStringLiteral("Enter or select the old path where attachments were stored"));
  row(g, 1, QStringLiteral("&Old Attachments Path:"), cmbOldPath);
  cmbNewPath =
      editable(QStringLiteral("cmbNewPath"),
               QStringLiteral("Enter or select the new path where attachments are now stored"));
  row(g, 2, QStringLiteral("&New Attachments Path:"), cmbNewPath);
  cmdNewPathBrowse =
      named(new QPushButton(QStringLiteral("...")), QStringLiteral("cmdNewPathBrowse"));
  cmdNewPathBrowse->setToolTip(
      QStringLiteral("Click here to browse for the new path where attachments are now stored"));
  g->addWidget(cmdNewPathBrowse, 2, 2);
  cmdReassignPaths = named(new QPushButton(QStringLiteral("&Reassign Attachment Paths")),
                           QStringLiteral("cmdReassignPaths"));
  cmdReassignPaths->setToolTip(
      QStringLiteral("Click here to reassign attachment links to the new path"));
  // reassignButtonRule enables it once both paths hold text and the user may write.
  cmdReassignPaths->setEnabled(false);
  g->addWidget(cmdReassignPaths, 3, 1, Qt::AlignRight);
  layout->addStretch();
  return page;
}

void frmSetupCommunication::connectHandlers() {
  using Box = QComboBox;
  // Used for signals that carry a value as well; Qt drops the arguments a handler does not take.
  auto changed = [this] { Form_Dirty(); };
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdHelp, &QPushButton::clicked, this, [] { mod35General::ShowHelp(); });
  connect(tabMethod, &QTabWidget::currentChanged, this, [this](int) { tabMethod_Click(); });
  // eventFilter must see a mouse press on a tab before the page changes, in order to check the
  // proxy address first.
  tabMethod->tabBar()->installEventFilter(this);

  // The order must follow the channel numbers, since the loop uses c for this array and for the
  // per-channel arrays alike. gatewayRule holds the same list and must stay in step.
  QComboBox *const gatewayLists[3] = {cmbEmailMethod, cmbFaxEmailMethod, cmbSMSEmailMethod};
  for (int c = 0; c < 3; ++c) {
    // These signals also fire when the program changes a value, but not when it sets the value
    // already there. Code that needs a rule to run in either case calls it directly as well, as
    // Form_Load does.
    connect(gatewayLists[c], &Box::currentIndexChanged, this, [this, c] { gatewayRule(c); });
    connect(cmbSSLType[c], &Box::currentIndexChanged, this, [this, c] { portRule(c); });
    connect(chkESMTPAuth[c], &QCheckBox::toggled, this, [this, c] { authenticationRule(c); });
    connect(cmbSMTPServer[c], &Box::currentIndexChanged, this, [this, c] { serverCopyRule(c); });
    // Both texts decide whether the SMTP test can be pressed, so they refresh the button besides
    // marking the change.
    for (QLineEdit *t : {txtSMTPServer[c], txtSMTPReplyEmail[c]}) {
      connect(t, &QLineEdit::textChanged, this, [this, c] {
        Form_Dirty();
        smtpTestButtonRule(c);
      });
    }
    connect(txtESMTPUser[c], &QLineEdit::textChanged, this, changed);
    connect(txtESMTPPassword[c], &QLineEdit::textChanged, this, changed);
    connect(cmbMAPIName[c], &Box::currentIndexChanged, this, changed);
    connect(numSMTPPort[c], &QSpinBox::valueChanged, this, changed);
    connect(cmdSMTPTest[c], &QPushButton::clicked, this, [this, c] { cmdSMTPTest_Click(c); });
    connect(cmdMAPITest[c], &QPushButton::clicked, this, [this, c] { cmdMAPITest_Click(c); });
  }
  connect(txtMAPIReplyEmail, &QLineEdit::textChanged, this, changed);
  connect(cmbFaxMethod, &Box::currentIndexChanged, this, [this] { faxMethodRule(); });
  connect(cmbSMSMethod, &Box::currentIndexChanged, this, [this] { smsMethodRule(); });
  connect(cmdFaxInternet, &QPushButton::clicked, this, [this] { cmdFaxInternet_Click(); });
  connect(cmdSMSInternet, &QPushButton::clicked, this, [this] { cmdSMSInternet_Click(); });
  // The sender ID is connected separately below because the test button does not depend on it.
  for (QLineEdit *t : {txtSMSUser, txtSMSPassword, txtSMSNetworkID}) {
    connect(t, &QLineEdit::textChanged, this, [this] {
      Form_Dirty();
      smsTestButtonRule();
    });
  }
  connect(txtSMSSenderID, &QLineEdit::textChanged, this, changed);
  // The test number is not among the saved values, so typing it does not mark the window as
  // changed.
  connect(txtTestPhone, &QLineEdit::textChanged, this, [this] { smsTestButtonRule(); });
  connect(chkSMSAuto1Prefix, &QCheckBox::toggled, this, changed);
  connect(cmdSMSTest, &QPushButton::clicked, this, [this] { cmdSMSTest_Click(); });
  connect(cmbFaxPrinter, &Box::currentIndexChanged, this, changed);
  connect(cmbPrinter, &Box::currentIndexChanged, this, changed);
  connect(cmbProxyType, &Box::currentIndexChanged, this, [this] { proxyTypeRule(); });
  connect(txtProxyAddress, &QLineEdit::textChanged, this, changed);
  connect(numProxyPort, &QSpinBox::valueChanged, this, changed);
  // The focus events of this box drive the proxy check. They arrive in eventFilter twice, once
  // through the application's filter and once through this one; willCheckProxyAddress_ keeps the
  // check from running twice.
  txtProxyAddress->installEventFilter(this);
  connect(cmdConfigureSFTP, &QPushButton::clicked, this, [this] { cmdConfigureSFTP_Click(); });

  const std::pair<QLineEdit *, QPushButton *> paths[] = {{txtPhotoPathTemp, cmdPhotoPathTempBrowse},
                                                         {txtPhotoPathPerm, cmdPhotoPathPermBrowse},
                                                         {txtScanPathTemp, cmdScanPathTempBrowse},
                                                         {txtScanPathPerm, cmdScanPathPermBrowse}};
  // Matched with the boxes above by position, so both arrays must keep the same order.
  const char *const titles[] = {"Select the Temporary Photograph Path",
                                "Select the Permanent Photograph Path",
                                "Select the Temporary Scan Path", "Select the Permanent Scan Path"};
  for (int i = 0; i < 4; ++i) {
    QLineEdit *box = paths[i].first;
    const QString title = QString::fromLatin1(titles[i]);
    connect(box, &QLineEdit::textChanged, this, changed);
    // The path is rewritten when editing ends and not at each key, which would change the text
    // under the user's hands. The box is captured by value because the loop variable is gone when
    // the handler runs.
    connect(box, &QLineEdit::editingFinished, this, [this, box] { normalisePath(box); });
    connect(paths[i].second, &QPushButton::clicked, this, [this, box, title] {
      browseInto(box, title);
      Form_Dirty();
    });
  }
  connect(cmdPhotoPathTempClear, &QPushButton::clicked, this,
          [this] { cmdPhotoPathTempClear_Click(); });
  connect(cmdScanPathTempClear, &QPushButton::clicked, this,
          [this] { cmdScanPathTempClear_Click(); });
  connect(chkOrganizeAttachmentsInSubfolders, &QCheckBox::toggled, this, changed);
  // editTextChanged covers both typing and picking an entry, so one connection per list is enough.
  connect(cmbOldPath, &Box::editTextChanged, this, [this] { reassignButtonRule(); });
  connect(cmbNewPath, &Box::editTextChanged, this, [this] { reassignButtonRule(); });
  connect(cmbNewPath->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { normalisePath(cmbNewPath->lineEdit()); });
  connect(cmdNewPathBrowse, &QPushButton::clicked, this,
          [this] { browseInto(cmbNewPath->lineEdit(), QStringLiteral("New Attachments Path")); });
  connect(cmdReassignPaths, &QPushButton::clicked, this, [this] { cmdReassignPaths_Click(); });

  // Enter moves on like Tab in every field: the window sees each key first.
  auto *enterAsTab = new mod35General::EnterKeyAsTabFilter(this);
  // The search reaches every nested control that exists now, so this has to stay at the end. A
  // widget created later would not get the Enter handling.
  for (QWidget *w : findChildren<QWidget *>()) {
    w->installEventFilter(enterAsTab);
  }
}

// --- Loading.

void frmSetupCommunication::loadStep(const QString &step, const std::function<void()> &work) {
  // Keeps a failing step from stopping the load: the error is logged and shown under the step's
  // name, and the caller goes on to the next step. Controls the failed step had not reached keep
  // their earlier state. Only std::exception is caught.
  try {
    work();
  } catch (const std::exception &e) {
    int number = 0;
    QString description;
    mod35Error::DescribeException(e, &number, &description);
    qCWarning(lcCommSetup).noquote() << "loading the window:" << step << "failed:" << description;
    // The wait pointer is lifted for the message and put back afterwards, so the WaitPointer in
    // Form_Load still finds exactly one cursor of its own to remove.
    QApplication::restoreOverrideCursor();
    modMsgBox::MsgBox(QString::number(number) + QStringLiteral(": ") + description + kCrLf + kCrLf +
                          step,
                      modMsgBox::vbCritical);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
}

// The order matters: access level first, since it decides what gets enabled; then the list
// contents, since later steps select positions in them; then the location address, which
// loadChannel uses where no reply address is stored.
void frmSetupCommunication::Form_Load() {
  WaitPointer wait;
  hasWriteAccess_ = mod35Security::GetSecurity(ModuleName()) == 2;
  // While this is set Form_Dirty does nothing, so filling the controls does not count as a change
  // by the user.
  isFormLoading_ = true;
  const bool W = hasWriteAccess_;
  // The snapshot is kept after loading because passwordOf takes the real password from it in a
  // read-only window.
  loaded_ = ValuesFromGlobals();
  const CommunicationValues &v = loaded_;

  loadStep(QStringLiteral("Populate combos"), [this] {
    QStringList profiles;
    // The profile names come as one string separated by tabs; empty parts are skipped so that no
    // blank entry gets into the lists.
    for (const QString &p : clsEmailOutgoingEnvelopeMAPI().MAPIProfileNameList().split(
             QLatin1Char('\t'), Qt::SkipEmptyParts)) {
      profiles << p;
    }
    profiles.sort(Qt::CaseInsensitive);
    for (QComboBox *c : cmbMAPIName) {
      c->addItems(profiles);
    }
    // Starts at 1 because item 0, "None", was added when the page was built.
    for (qsizetype i = 1; i < FaxMethodItems().size(); ++i) {
      cmbFaxMethod->addItem(FaxMethodItems()[i].text, FaxMethodItems()[i].code);
    }
    cls35Printers &printers = cls35Printers::instance();
    if (printers.DoAnyFaxPrintersExist()) {
      cmbFaxPrinter->addItems(SortedPrinterNames(printers.FaxPrinterNamesArray()));
      cmbFaxPrinter->setCurrentIndex(-1);
    }
    for (qsizetype i = 1; i < SMSMethodItems().size(); ++i) {
      cmbSMSMethod->addItem(SMSMethodItems()[i].text, SMSMethodItems()[i].code);
    }
  });
  loadStep(QStringLiteral("Determine business location email address"),
           [this] { readLocationEmail(); });
  loadStep(QStringLiteral("Determine email address from registry"),
           [] { gRegistryReplyEmail = gMDRRegistrySettings().RegistryReplyEmail(); });
  loadStep(QStringLiteral("Populate email tab"), [this, &v, W] {
    cmbEmailMethod->setCurrentIndex(ListPosition(v.emailMethod, cmbEmailMethod->count()));
    cmbEmailMethod->setEnabled(W);
    // Called directly because setCurrentIndex emits nothing if the stored method is the position
    // already selected; the frames would then stay hidden. It must also come before loadChannel:
    // it may refill the list of connection types and overwrite the port, and loadChannel then puts
    // the stored values in.
    gatewayRule(chEmail);
    loadChannel(chEmail, v.email);
    // Without a stored address the box shows the location's. It is then an ordinary value of the
    // box and is saved with the others.
    txtMAPIReplyEmail->setText(v.emailMapiReplyEmail.isEmpty() ? locationEmail_
                                                               : v.emailMapiReplyEmail);
    txtMAPIReplyEmail->setEnabled(W);
  });
  loadStep(QStringLiteral("Populate fax tab"), [this, &v, W] {
    cmbFaxMethod->setCurrentIndex(PositionOfCode(FaxMethodItems(), v.faxMethod));
    cmbFaxMethod->setEnabled(W);
    // Run directly for the same reason as gatewayRule: a stored method at position 0 causes no
    // signal. The position and enabled state of the gateway list are set again after it from the
    // stored values.
    faxMethodRule();
    cmbFaxEmailMethod->setCurrentIndex(ListPosition(v.faxEmailMethod, cmbFaxEmailMethod->count()));
    cmbFaxEmailMethod->setEnabled(W && FaxMethodRule(v.faxMethod).gatewayListEnabled);
    gatewayRule(chFax);
    loadChannel(chFax, v.fax);
  });
  loadStep(QStringLiteral("Populate SMS messaging tab"), [this, &v, W] {
    tabMethod->setTabVisible(2, true);
    tabMethod->setTabEnabled(2, true);
    cmbSMSMethod->setCurrentIndex(PositionOfCode(SMSMethodItems(), v.smsMethod));
    cmbSMSMethod->setEnabled(W);
    // Decides which account rows are visible, and must run even if the stored method was already
    // selected.
    smsMethodRule();
    cmbSMSEmailMethod->setCurrentIndex(ListPosition(v.smsEmailMethod, cmbSMSEmailMethod->count()));
    cmbSMSEmailMethod->setEnabled(W);
    gatewayRule(chSMS);
    txtSMSUser->setText(v.smsUserName);
    // Goes through setPassword and not setText, so a read-only window gets the placeholder instead
    // of the stored secret.
    setPassword(txtSMSPassword, v.smsPassword);
    txtSMSNetworkID->setText(v.smsNetworkID);
    txtSMSSenderID->setText(v.smsSenderID);
    for (QLineEdit *t : {txtSMSUser, txtSMSPassword, txtSMSNetworkID, txtSMSSenderID}) {
      t->setEnabled(W);
    }
    chkSMSAuto1Prefix->setChecked(v.smsAuto1Prefix);
    chkSMSAuto1Prefix->setEnabled(W);
    loadChannel(chSMS, v.sms);
    txtSMTPServer[chSMS]->setEnabled(W);
    // A provider preset keeps its port locked.
    numSMTPPort[chSMS]->setEnabled(W && ownEnabled(numSMTPPort[chSMS]));
  });
  loadStep(QStringLiteral("Populate printer tab"), [this, &v] { loadPrinters(v.printer); });
  loadStep(QStringLiteral("Populate proxy tab"), [this, &v] {
    cmbProxyType->setCurrentIndex(ListPosition(v.proxyType, cmbProxyType->count()));
    txtProxyAddress->setText(v.proxyAddress);
    // A stored port outside the box's range is brought to its nearest limit; 70000, for example,
    // is shown as 65535.
    numProxyPort->setValue(
        ClampToRange(v.proxyPort, numProxyPort->minimum(), numProxyPort->maximum()));
  });
  // Hides the SFTP, camera and attachments pages. Their controls are still built and connected, so
  // code that refers to them finds valid pointers.
  for (int page = 5; page <= 7; ++page) {
    tabMethod->setTabVisible(page, false);
  }
  cmdPhotoPathTempClear->setEnabled(W);
  cmdScanPathTempClear->setEnabled(W);
  // Taken after the empty boxes were given the location's address, so that filling them in is not
  // seen as a changed address on Save. The order must match the list built in cmdSave_Click.
  startingReplyEmails_ = {txtSMTPReplyEmail[0]->text(), txtSMTPReplyEmail[1]->text(),
                          txtSMTPReplyEmail[2]->text(), txtMAPIReplyEmail->text()};
  tabMethod->setCurrentIndex(0);
  // Called directly because page 0 is usually selected already, in which case setCurrentIndex
  // emits nothing and the frames of the other pages would stay enabled.
  tabMethod_Click();
  isFormLoading_ = false;
}

// Finds the address offered where no reply address is stored. Without a database, or in a
// read-only window, it stays empty, and the reply boxes then show just what was stored.
void frmSetupCommunication::readLocationEmail() {
  locationEmail_.clear();
  if (gDatabaseFormat == 0 || !hasWriteAccess_) {
    return;
  }
  // The sort ranks the row of the current location 'A' and the others 'B', then puts higher keys
  // first, and only the first row is read. With gLocationKey 3 and rows 1, 3 and 5 the order is 3,
  // 5, 1; if row 3 did not exist, row 5 would supply the address.
  const QString sql = QStringLiteral("SELECT CoEmail FROM Company ") + gNoLockHint +
                      QStringLiteral("ORDER BY ") +
                      mod35General::SQLIf(QStringLiteral("CoKey=") + QString::number(gLocationKey),
                                          QStringLiteral("'A'"), QStringLiteral("'B'")) +
                      QStringLiteral(",CoKey DESC");
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(sql);
  // A shop without a location row has no location address.
  if (!rs.Eof()) {
    locationEmail_ = rt::TextOf(rs.value(0));
  }
}

// Fills the frames of one channel. It expects gatewayRule(c) to have run, because it selects
// within the list of connection types that rule may have rebuilt and keeps locks the rule has set.
void frmSetupCommunication::loadChannel(int c, const ChannelValues &v) {
  const bool W = hasWriteAccess_;
  txtSMTPServer[c]->setText(v.smtpServers);
  txtSMTPReplyEmail[c]->setText(v.replyEmail.isEmpty() ? locationEmail_ : v.replyEmail);
  txtSMTPReplyEmail[c]->setEnabled(W);
  // The first entry remains selected when the list has no item with the stored code, for example
  // because the selected method offers fewer types.
  cmbSSLType[c]->setCurrentIndex(0);
  for (int i = 0; i < cmbSSLType[c]->count(); ++i) {
    if (cmbSSLType[c]->itemData(i).toInt() == v.sslType) {
      cmbSSLType[c]->setCurrentIndex(i);
      break;
    }
  }
  chkESMTPAuth[c]->setChecked(v.authentication);
  // A check box that gatewayRule has locked stays locked; write access alone does not open it.
  chkESMTPAuth[c]->setEnabled(W && ownEnabled(chkESMTPAuth[c]));
  // Called directly because toggled is not emitted when the stored state equals the present one,
  // and the account boxes would keep the wrong enabled state.
  authenticationRule(c);
  txtESMTPUser[c]->setText(v.userName);
  setPassword(txtESMTPPassword[c], v.password);
  // Must follow the selection of the connection type: that selection runs portRule, which writes
  // the type's usual port into the box. Set any earlier, a stored port of the user's own would be
  // lost.
  numSMTPPort[c]->setValue(
      ClampToRange(v.port, numSMTPPort[c]->minimum(), numSMTPPort[c]->maximum()));
  // The first profile is the fallback if the stored name is not listed. The comparison respects
  // case, so "Office" does not find "office". With no profiles at all the box is left alone.
  if (cmbMAPIName[c]->count() > 0) {
    cmbMAPIName[c]->setCurrentIndex(0);
    const int exact =
        cmbMAPIName[c]->findText(v.mapiProfile, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (exact >= 0) {
      cmbMAPIName[c]->setCurrentIndex(exact);
    }
  }
  cmbMAPIName[c]->setEnabled(W);
}

// The entry for the Windows default printer goes in front of the sorted names, which makes
// position 0 the fallback when the stored printer is no longer installed. The choice is stored as
// text, so the name must match exactly, including case.
void frmSetupCommunication::loadPrinters(const QString &stored) {
  cls35Printers &printers = cls35Printers::instance();
  const QStringList names = printers.DoAnyPrintersExist()
                                ? SortedPrinterNames(printers.PrinterNamesArray())
                                : QStringList();
  cmbPrinter->addItem(cls35Printers::WindowsDefaultPrinterText());
  cmbPrinter->addItems(names);
  const int exact = cmbPrinter->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
  cmbPrinter->setCurrentIndex(exact >= 0 ? exact : 0);
}

void frmSetupCommunication::setPassword(QLineEdit *box, const QString &secret) {
  // A read-only window never holds a stored password: it could be read out
  // of the box. The tests use the stored one behind the placeholder.
  if (hasWriteAccess_ || secret.isEmpty()) {
    // An empty password is shown as empty even in a read-only window, so the user can see that
    // none is stored.
    box->setText(secret);
  } else {
    box->setText(StoredPasswordPlaceholder());
  }
}

// The counterpart of setPassword: in a read-only window the placeholder is turned back into the
// stored password, so a test signs on with the real one. With write access the text is taken
// literally, even if someone typed the same characters as the placeholder.
QString frmSetupCommunication::passwordOf(const QLineEdit *box, const QString &stored) const {
  if (!hasWriteAccess_ && box->text() == StoredPasswordPlaceholder()) {
    return stored;
  }
  return box->text();
}

// --- Window state and page switching.

void frmSetupCommunication::Form_Dirty() {
  // Only the first change after loading gets past this line; later ones find the flag set. A
  // read-only window never becomes changed, so it closes without a question.
  if (isFormLoading_ || isFormDirty_ || !hasWriteAccess_) {
    return;
  }
  isFormDirty_ = true;
  cmdCancel->setText(QStringLiteral("&Cancel"));
  cmdCancel->setToolTip(
      QStringLiteral("Click here to close this window without saving any changes"));
  cmdSave->setEnabled(true);
}

// Enables the frames of the current page and disables those of the others. Reading values is not
// affected, because channelShown and ShownValues take contents regardless of the enabled state.
void frmSetupCommunication::tabMethod_Click(int) {
  const int current = tabMethod->currentIndex();
  QList<QFrame *> frames[8] = {{fraEmailMain, fraSMTP[0], fraMAPI[0]},
                               {fraFaxMain, fraSMTP[1], fraMAPI[1]},
                               {fraSMSMain, fraSMTP[2], fraMAPI[2]},
                               {fraPrinter},
                               {fraProxy},
                               {fraSFTP},
                               {fraCamera},
                               {fraAttachments}};
  for (int page = 0; page < 8; ++page) {
    for (QFrame *f : frames[page]) {
      f->setEnabled(page == current);
    }
  }
  // During loading the window is not visible yet and the focus is left alone; a read-only window
  // has its focus put on the close button by changeEvent.
  if (!isVisible() || !hasWriteAccess_) {
    return;
  }
  // The cast gives both branches of the choice one type. The array follows the page order set in
  // build().
  QWidget *const first[8] = {cmbEmailMethod->isEnabled() ? static_cast<QWidget *>(cmbEmailMethod)
                                                         : tabMethod,
                             cmbFaxMethod,
                             cmbSMSMethod,
                             cmbPrinter,
                             cmbProxyType,
                             cmdConfigureSFTP,
                             txtPhotoPathTemp,
                             cmbOldPath};
  // currentIndex() is -1 when there is no current page, which must not be used as an array index.
  if (current >= 0 && current < 8) {
    first[current]->setFocus();
  }
}

// Puts the focus on the close button each time a read-only window becomes active, since its fields
// cannot be edited.
void frmSetupCommunication::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !hasWriteAccess_) {
    cmdCancel->setFocus();
  }
}

bool frmSetupCommunication::eventFilter(QObject *watched, QEvent *event) {
  // Page keys are handled before the control that has the focus gets them, and true stops them
  // there. The cast below requires windowKeyTarget to return a widget for key events only.
  if (QWidget *w = windowkeys::windowKeyTarget(this, watched, event)) {
    if (windowkeys::pageKeyPress(pageKeys_, tabMethod, w, static_cast<QKeyEvent *>(event),
                                 /*settle=*/true)) {
      return true;
    }
  }
  if (watched == txtProxyAddress) {
    if (event->type() == QEvent::FocusIn && !isFormLoading_) {
      // Entering the box arms one check. txtProxyAddress_Validate disarms it, so the address is
      // checked once per visit.
      willCheckProxyAddress_ = true;
    } else if (event->type() == QEvent::FocusOut && !checkingProxy_ && willCheckProxyAddress_ &&
               movesToAnotherField(static_cast<QFocusEvent *>(event))) {
      if (!txtProxyAddress_Validate()) {
        // The focus stays in the box until the address is one, with the
        // whole text selected for typing over (leaving the box dropped the
        // selection the check made).
        QTimer::singleShot(0, txtProxyAddress, [box = txtProxyAddress] {
          // Runs from the event loop after the focus change has finished; setting the focus during
          // it would be undone by the move in progress. Coming back arms the check again, so the
          // next attempt to leave is checked too. The box is the timer's context, so nothing runs
          // if it has been destroyed.
          box->setFocus();
          box->selectAll();
        });
      }
    }
  } else if (watched == tabMethod->tabBar() && event->type() == QEvent::MouseButtonPress) {
    // Page 4 is the proxy page. The press is caught before the tab changes, while the address is
    // still visible. The check disarms itself, so the focus change that may follow does not ask a
    // second time.
    if (isFormDirty_ && tabMethod->currentIndex() == 4 && willCheckProxyAddress_) {
      txtProxyAddress_Validate(); // the page still changes
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Asks only when there is something to lose. "No" is the default button, so pressing Enter without
// reading keeps the changes.
bool frmSetupCommunication::confirmClose() {
  if (!isFormDirty_) {
    return true;
  }
  return modMsgBox::MsgBox(QStringLiteral("Do you want to discard all changes?"),
                           modMsgBox::vbYesNo | modMsgBox::vbQuestion |
                               modMsgBox::vbDefaultButton2) == modMsgBox::IDYES;
}

// The test for Cancel works because Qt has already made the new widget the focus widget when it
// delivers the focus-out event to the old one.
bool frmSetupCommunication::movesToAnotherField(const QFocusEvent *event) const {
  // The box is checked only when the user moves on to another field of the
  // window: not while the window closes (its question, or the window going
  // away, takes the focus), not when another window or a pop-up takes it,
  // and not for Cancel, which throws the address away.
  return !closing_ && event->reason() != Qt::ActiveWindowFocusReason &&
         event->reason() != Qt::PopupFocusReason && QApplication::focusWidget() != cmdCancel;
}

// The common exit: accept(), reject() and the close button in the title bar all end here. closing_
// is set before the question because the message box takes the focus, which would otherwise start
// the proxy check. A refusal must clear it again, or later checks would be skipped.
void frmSetupCommunication::done(int result) {
  closing_ = true;
  if (!confirmClose()) {
    closing_ = false;
    return; // the window stays open, unchanged
  }
  mdr::mail::MAPISession &session = processHost().mapiSession();
  // A MAPI session that is still open is signed off here, so it does not outlast the window.
  if (session.SessionID() != 0) {
    session.SignOff();
  }
  QDialog::done(result);
  closing_ = false;
}

// --- The rules of the pages.

void frmSetupCommunication::showGatewayFrames(int c, bool smtp, bool mapi) {
  // Both arguments are false for a fax or SMS method that does not run the gateway rule, which
  // leaves just the page's main frame.
  fraSMTP[c]->setVisible(smtp);
  fraMAPI[c]->setVisible(mapi);
}

// Applies the layout that GatewayRule works out from the selected method, the connection type, the
// server shown and the access level. The order of the steps is deliberate: lists are refilled
// without signals, and the rule that depends on each is then run once.
void frmSetupCommunication::gatewayRule(int c) {
  Form_Dirty();
  QComboBox *const lists[3] = {cmbEmailMethod, cmbFaxEmailMethod, cmbSMSEmailMethod};
  // Stays empty when no connection type is selected, so the rule can tell that from a type whose
  // code is 0.
  std::optional<int> ssl;
  if (cmbSSLType[c]->currentIndex() >= 0) {
    ssl = cmbSSLType[c]->currentData().toInt();
  }
  const std::optional<GatewayLayout> g =
      GatewayRule(lists[c]->currentIndex(), ssl, cmbSMTPServer[c]->currentText(), hasWriteAccess_);
  // No layout means the selection calls for no change, and the frames stay as they are.
  if (!g) {
    return;
  }
  showGatewayFrames(c, g->showSMTP, g->showMAPI);
  if (!g->showSMTP) {
    return; // nothing inside the frames changes
  }
  txtSMTPServer[c]->setVisible(g->showServerText);
  cmbSMTPServer[c]->setVisible(g->showServerList);
  QWidget *shownServer = g->showServerText ? static_cast<QWidget *>(txtSMTPServer[c])
                                           : static_cast<QWidget *>(cmbSMTPServer[c]);
  // The caption's buddy is the small widget around both server controls; pointing its focus at the
  // visible one keeps Alt+V working. A hidden proxy could not take the focus.
  txtSMTPServer[c]->parentWidget()->setFocusProxy(shownServer);
  if (g->showServerList) {
    {
      // Without the blocker, clear() and addItems() would each report a changed selection and
      // serverCopyRule would copy passing values, including an empty one, into the server box. It
      // is called once below, after the final selection.
      const QSignalBlocker block(cmbSMTPServer[c]);
      cmbSMTPServer[c]->clear();
      cmbSMTPServer[c]->addItems(g->serverListItems);
      // A selection missing from the list gives -1, so nothing is selected and serverCopyRule then
      // empties the server box.
      cmbSMTPServer[c]->setCurrentIndex(int(g->serverListItems.indexOf(g->serverListSelection)));
    }
    cmbSMTPServer[c]->setEnabled(g->serverListEnabled);
    serverCopyRule(c);
  }
  if (g->rebuildSSL) {
    {
      // Blocked for the same reason: each passing selection would otherwise run portRule and
      // change the port. It runs once after the right type is selected.
      const QSignalBlocker block(cmbSSLType[c]);
      cmbSSLType[c]->clear();
      for (const CodeItem &i : g->sslItems) {
        cmbSSLType[c]->addItem(i.text, i.code);
      }
      cmbSSLType[c]->setCurrentIndex(PositionOfCode(g->sslItems, g->sslCode));
    }
    cmbSSLType[c]->setEnabled(g->sslEnabled);
    // Overwrites the port with the type's usual one. That is intended when the user changes the
    // method; during loading, loadChannel sets the stored port afterwards.
    portRule(c);
  }
  // No value means the method does not prescribe the setting and the user's choice stands. A
  // change made here runs authenticationRule through the toggled signal, which updates the account
  // boxes.
  if (g->authChecked) {
    chkESMTPAuth[c]->setChecked(*g->authChecked);
  }
  chkESMTPAuth[c]->setEnabled(g->authEnabled);
  numSMTPPort[c]->setEnabled(g->portEnabled);
}

void frmSetupCommunication::portRule(int c) {
  Form_Dirty();
  if (cmbSSLType[c]->currentIndex() < 0) {
    return;
  }
  // A type without a port of its own leaves the number as it is, so a port the user typed
  // survives.
  if (const std::optional<int> port = PortForSSLType(cmbSSLType[c]->currentData().toInt())) {
    numSMTPPort[c]->setValue(*port);
  }
}

// The account name and password can be edited only when authentication is checked and the user may
// write. Unchecking it disables the boxes but does not clear them.
void frmSetupCommunication::authenticationRule(int c) {
  Form_Dirty();
  const bool on = AccountFieldsEnabled(chkESMTPAuth[c]->isChecked(), hasWriteAccess_);
  txtESMTPUser[c]->setEnabled(on);
  txtESMTPPassword[c]->setEnabled(on);
}

// Keeps the text box as the one place from which the server is read, even while the list is shown.
// Setting it also emits textChanged, which marks the change and refreshes the test button.
void frmSetupCommunication::serverCopyRule(int c) {
  txtSMTPServer[c]->setText(cmbSMTPServer[c]->currentText());
}

// Works from the method's code, not its position. It decides whether the e-mail gateway list shows
// and whether the channel frames are needed at all.
void frmSetupCommunication::faxMethodRule() {
  Form_Dirty();
  const FaxMethodLayout f = FaxMethodRule(cmbFaxMethod->currentData().toInt());
  cmdFaxInternet->setEnabled(f.internetEnabled);
  lblFaxEmailMethod->setVisible(f.showGatewayList);
  cmbFaxEmailMethod->setVisible(f.showGatewayList);
  fraFaxPrinter->setVisible(false);
  if (!f.runGatewayRule) {
    showGatewayFrames(chFax, false, false);
    return;
  }
  if (f.forcedGateway) {
    // Some methods dictate their gateway: the list is locked and moved to that entry. If that
    // changes the position, the signal runs gatewayRule; the call at the end covers the case where
    // the entry was already selected.
    cmbFaxEmailMethod->setEnabled(false);
    cmbFaxEmailMethod->setCurrentIndex(*f.forcedGateway);
  } else {
    cmbFaxEmailMethod->setEnabled(f.gatewayListEnabled && hasWriteAccess_);
  }
  gatewayRule(chFax);
}

void frmSetupCommunication::smsMethodRule() {
  Form_Dirty();
  const SMSMethodLayout s = SMSMethodRule(cmbSMSMethod->currentData().toInt());
  // A code without a known layout leaves the page as it was, without hiding anything.
  if (!s.known) {
    return;
  }
  cmdSMSInternet->setEnabled(s.internetEnabled);
  lblSMSEmailMethod->setVisible(s.showGatewayList);
  cmbSMSEmailMethod->setVisible(s.showGatewayList);
  // Labels and boxes are switched together so that no caption is left without its field. The
  // gateway list is not in this group; it has its own condition above.
  for (QWidget *w : std::initializer_list<QWidget *>{
           lblSMSUser, txtSMSUser, lblSMSPassword, txtSMSPassword, lblSMSNetworkID, txtSMSNetworkID,
           lblSMSSenderID, txtSMSSenderID, chkSMSAuto1Prefix, lblTestPhone, txtTestPhone,
           cmdSMSTest}) {
    w->setVisible(s.showAccount);
  }
  if (!s.runGatewayRule) {
    showGatewayFrames(chSMS, false, false);
    return;
  }
  gatewayRule(chSMS);
}

void frmSetupCommunication::proxyTypeRule() {
  Form_Dirty();
  // Clearing the address here means that no old address is saved along with this type. For other
  // types the address and port are left alone.
  if (cmbProxyType->currentIndex() == 0) {
    txtProxyAddress->clear();
    numProxyPort->setValue(kDefaultProxyPort);
  }
}

// Write access plays no part: a user who may only look can still test, and channelShown supplies
// the stored password for it.
void frmSetupCommunication::smtpTestButtonRule(int c) {
  cmdSMTPTest[c]->setEnabled(
      SMTPTestEnabled(txtSMTPServer[c]->text(), txtSMTPReplyEmail[c]->text()));
}

void frmSetupCommunication::smsTestButtonRule() {
  cmdSMSTest->setEnabled(SMSTestEnabled(txtSMSUser->text(), txtSMSPassword->text(),
                                        txtSMSNetworkID->text(), txtTestPhone->text()));
}

// Unlike the test buttons, this one requires write access, because it changes stored links. Blanks
// alone do not count as a path.
void frmSetupCommunication::reassignButtonRule() {
  cmdReassignPaths->setEnabled(hasWriteAccess_ && !cmbOldPath->currentText().trimmed().isEmpty() &&
                               !cmbNewPath->currentText().trimmed().isEmpty());
}

bool frmSetupCommunication::txtProxyAddress_Validate() {
  // Disarmed before anything else, so that a focus event caused by the message box cannot start
  // another check.
  willCheckProxyAddress_ = false;
  const ProxyCheck check = CheckProxyAddress(txtProxyAddress->text());
  // The address may come back in corrected form. It is written only if it differs, because setText
  // moves the cursor and may mark the window as changed.
  if (check.address != txtProxyAddress->text()) {
    txtProxyAddress->setText(check.address);
  }
  if (check.accepted) {
    return true;
  }
  // Tells eventFilter that the focus is leaving because of the message, not because the user moved
  // on. The red background lasts only as long as the message does.
  checkingProxy_ = true;
  const QPalette normal = txtProxyAddress->palette();
  QPalette red = normal;
  red.setColor(QPalette::Base, Qt::red);
  txtProxyAddress->setPalette(red);
  modMsgBox::MsgBox(QStringLiteral("The proxy address does not appear to be a valid IP Address."),
                    modMsgBox::vbOKOnly);
  txtProxyAddress->setPalette(normal);
  txtProxyAddress->selectAll();
  checkingProxy_ = false;
  return false;
}

// --- Values shown.

ChannelValues frmSetupCommunication::channelShown(int c) const {
  // Needed only for the password: the other values come from the controls, while a read-only
  // window holds just the placeholder for that one.
  const ChannelValues &stored = c == chEmail ? loaded_.email
                                : c == chFax ? loaded_.fax
                                             : loaded_.sms;
  ChannelValues v;
  v.smtpServers = txtSMTPServer[c]->text();
  v.replyEmail = txtSMTPReplyEmail[c]->text();
  // Nothing selected counts as type 0, which the notice in cmdSave_Click treats as not secure.
  v.sslType = cmbSSLType[c]->currentIndex() >= 0 ? cmbSSLType[c]->currentData().toInt() : 0;
  v.authentication = chkESMTPAuth[c]->isChecked();
  v.userName = txtESMTPUser[c]->text();
  v.password = passwordOf(txtESMTPPassword[c], stored.password);
  v.port = numSMTPPort[c]->value();
  v.mapiProfile = cmbMAPIName[c]->currentText();
  return v;
}

// Collects the contents of the controls as they stand, without checking them. The fax and SMS
// methods are read by code, the gateway lists and the proxy type by position; mixing the two up
// would store a different method.
CommunicationValues frmSetupCommunication::ShownValues() const {
  CommunicationValues v;
  v.emailMethod = cmbEmailMethod->currentIndex();
  v.email = channelShown(chEmail);
  v.emailMapiReplyEmail = txtMAPIReplyEmail->text();
  v.faxMethod = cmbFaxMethod->currentData().toInt();
  v.faxEmailMethod = cmbFaxEmailMethod->currentIndex();
  v.fax = channelShown(chFax);
  v.smsMethod = cmbSMSMethod->currentData().toInt();
  v.smsEmailMethod = cmbSMSEmailMethod->currentIndex();
  v.sms = channelShown(chSMS);
  v.smsUserName = txtSMSUser->text();
  v.smsPassword = passwordOf(txtSMSPassword, loaded_.smsPassword);
  v.smsNetworkID = txtSMSNetworkID->text();
  v.smsSenderID = txtSMSSenderID->text();
  v.smsAuto1Prefix = chkSMSAuto1Prefix->isChecked();
  v.printer = cmbPrinter->currentText();
  v.proxyType = cmbProxyType->currentIndex();
  v.proxyAddress = txtProxyAddress->text();
  v.proxyPort = numProxyPort->value();
  return v;
}

// --- Save.

bool frmSetupCommunication::cmdSave_Click() {
  // These checks come before anything is written, and the first pair that conflicts ends the save
  // with the window still open. They are skipped when there is no database.
  if (gDatabaseFormat != 0) {
    const struct {
      QLineEdit *temporary, *permanent;
      const char *message;
    } pairs[] = {{txtPhotoPathTemp, txtPhotoPathPerm,
                  "The paths for temporary and permanent photos may not be the same."},
                 {txtScanPathTemp, txtScanPathPerm,
                  "The paths for temporary and permanent scanned documents may not be the same."}};
    for (const auto &p : pairs) {
      if (FolderPairConflicts(p.temporary->text(), p.permanent->text())) {
        tabMethod->setCurrentIndex(6);
        modMsgBox::MsgBox(QString::fromLatin1(p.message), modMsgBox::vbExclamation);
        return false;
      }
    }
  }
  const CommunicationValues values = ValuesToSave(ShownValues());
  // A channel that sends by SMTP without a server would fail every message.
  if (const std::optional<ChannelIndex> c = ChannelWithoutSMTPServer(values)) {
    // The channel's number is also its page number. Switching first matters: tabMethod_Click
    // enables the frames of the new page, and only then can the server box take the focus.
    tabMethod->setCurrentIndex(*c);
    modMsgBox::MsgBox(MissingSMTPServerMessage(*c), modMsgBox::vbExclamation);
    if (txtSMTPServer[*c]->isVisible() && txtSMTPServer[*c]->isEnabled()) {
      txtSMTPServer[*c]->setFocus();
    }
    return false;
  }
  // The settings file takes every value or none, and the running program
  // changes only with it: never new e-mail settings beside old fax ones. A
  // file that cannot be written is the user's to put right (Retry) or to
  // leave for now (Cancel): the window keeps what was typed.
  for (;;) {
    QString why;
    // Leaves the loop only on success; a failure repeats the attempt for as long as the user
    // chooses Retry. On Cancel the window is still marked as changed, so closing it will ask about
    // the changes.
    if (SaveCommunicationSettings(gMDRRegistrySettings(), values, &why)) {
      break;
    }
    if (modMsgBox::MsgBox(QStringLiteral("The communication options were NOT saved.") + kCrLf +
                              kCrLf + why,
                          modMsgBox::vbRetryCancel | modMsgBox::vbExclamation) !=
        modMsgBox::IDRETRY) {
      cmdCancel->setFocus();
      return false;
    }
  }
  // Compared only after a successful save, so the notice never speaks of an address that was not
  // stored. The positions must match startingReplyEmails_.
  const QStringList current = {txtSMTPReplyEmail[0]->text(), txtSMTPReplyEmail[1]->text(),
                               txtSMTPReplyEmail[2]->text(), txtMAPIReplyEmail->text()};
  if (ReplyAddressesChanged(startingReplyEmails_, current)) {
    mod35General::ShowSkippableMessage(ChangedReplyEmailNotice(),
                                       QStringLiteral("ChangedReplyEmail"), 1,
                                       QStringLiteral("&OK"), QString());
  }
  // The gateway e-mail carries the gateway password in its text.
  if (values.smsMethod == 1 && !SMSTransportIsMAPI(values.smsEmailMethod, values.emailMethod) &&
      (values.smsEmailMethod == 0 ? values.email.sslType : values.sms.sslType) == 0) {
    // This is advice given after the save and does not undo it. With smsEmailMethod 0 the e-mail
    // page's connection is the one examined, otherwise the SMS page's. So with smsEmailMethod 0
    // and email.sslType 0 the notice appears even if the SMS page has a secure type selected.
    mod35General::ShowSkippableMessage(
        QStringLiteral("SMS text messages sent via e-mail carry your SMS account's password in the "
                       "e-mail. The SMTP connection used for them is not secure.") +
            kCrLf + kCrLf +
            QStringLiteral("Select a secure connection type (SSL or TLS) for it if your server "
                           "supports one."),
        QStringLiteral("SMSGatewayEmailNotSecure"), 1, QStringLiteral("&OK"), QString());
  }
  // Must be cleared before accept(), which leads through done() to confirmClose(); otherwise the
  // user would be asked whether to discard what was just saved.
  isFormDirty_ = false;
  accept();
  return true;
}

// --- Tests.

void frmSetupCommunication::setBusy(bool busy) {
  // Calls come in pairs: true pushes one wait cursor and false removes it. The pages and buttons
  // are disabled in between, so a second test or a Save cannot be started from them while one is
  // running.
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
  tabMethod->setEnabled(!busy);
  fraButtons->setEnabled(!busy);
}

void frmSetupCommunication::report(const TestReport &r) {
  // A passed test reports once the window is usable again; a failed one
  // while it still waits.
  if (r.passed) {
    // Expects setBusy(true) to have been called once before. Here setBusy(false) removes that
    // cursor, and the message appears over a usable window.
    setBusy(false);
    modMsgBox::MsgBox(r.text, r.style);
  } else {
    // The cursor count goes from 1 to 0 for the message, back to 1, and to 0 again in
    // setBusy(false). Leaving out either line would remove a cursor too many or leave the wait
    // pointer on.
    QApplication::restoreOverrideCursor();
    modMsgBox::MsgBox(r.text, r.style);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setBusy(false);
  }
}

// Tests what is in the frame at this moment, saved or not. The call blocks until the test has an
// outcome.
void frmSetupCommunication::cmdSMTPTest_Click(int c) {
  setBusy(true);
  report(RunSMTPTest(channelShown(c)));
}

// The recipient is handed over as three candidates, and the location's address and the mail
// account's address come from what Form_Load read. Channel c supplies only the profile name, since
// the MAPI reply box exists once.
void frmSetupCommunication::cmdMAPITest_Click(int c) {
  setBusy(true);
  report(RunMAPITest(
      cmbMAPIName[c]->currentText(),
      MAPITestRecipient(c, txtMAPIReplyEmail->text(), locationEmail_, gRegistryReplyEmail)));
}

void frmSetupCommunication::cmdSMSTest_Click() {
  setBusy(true);
  SMSTestInput in;
  in.testPhone = txtTestPhone->text();
  in.auto1Prefix = chkSMSAuto1Prefix->isChecked();
  in.smsMethod = cmbSMSMethod->currentData().toInt();
  in.networkID = txtSMSNetworkID->text();
  in.userName = txtSMSUser->text();
  // As with the channel passwords, a read-only window sends the stored password and not the
  // placeholder.
  in.password = passwordOf(txtSMSPassword, loaded_.smsPassword);
  in.senderID = txtSMSSenderID->text();
  in.smsEmailMethod = cmbSMSEmailMethod->currentIndex();
  in.emailMethod = cmbEmailMethod->currentIndex();
  // The SMS gateway may use the frames of another channel, so the channel is worked out from the
  // selected gateway method and not assumed to be the SMS page's own.
  in.gateway = channelShown(SMSGatewayChannel(in.smsEmailMethod));
  report(RunSMSTest(in));
}

// --- Service web sites and the SFTP page.

void frmSetupCommunication::cmdFaxInternet_Click() {
  // The site is looked up by the method's code when the button is pressed, so it follows the
  // current selection. faxMethodRule enables the button only for methods that allow it.
  clsMDRWebSites::instance().ViewWebSiteAfterThirdPartyWarning(
      FaxServiceWebSite(cmbFaxMethod->currentData().toInt()));
}

// Works like the fax button, with smsMethodRule deciding whether it can be pressed.
void frmSetupCommunication::cmdSMSInternet_Click() {
  clsMDRWebSites::instance().ViewWebSiteAfterThirdPartyWarning(
      SMSServiceWebSite(cmbSMSMethod->currentData().toInt()));
}

void frmSetupCommunication::cmdConfigureSFTP_Click() {
  modMsgBox::MsgBox(QStringLiteral("This feature will be coming shortly to version 3.4 users..."),
                    modMsgBox::vbInformation);
}

// --- Camera, scanner and attachment pages.

void frmSetupCommunication::normalisePath(QLineEdit *box) {
  // Blank text becomes empty and is not passed to GetUNCPath. The box is written only if the
  // result differs: a path already in its normal form causes no textChanged and does not mark the
  // window as changed.
  const QString t = box->text().trimmed();
  const QString normal = t.isEmpty() ? t : mod35General::GetUNCPath(t);
  if (normal != box->text()) {
    box->setText(normal);
  }
}

// An empty result means no folder was chosen, and the target keeps its text. A chosen folder is
// put in the same form that normalisePath produces.
void frmSetupCommunication::browseInto(QLineEdit *target, const QString &title) {
  const QString chosen = g35Folders().BrowseToSelectFolder(QString(), title, false);
  if (!chosen.isEmpty()) {
    target->setText(mod35General::GetUNCPath(chosen));
  }
}

// Deletes the JPG or PDF files of the temporary folder after a question whose default answer is
// No. Write access is tested again here and does not rest on the button being disabled.
void frmSetupCommunication::clearTemporary(bool photos) {
  if (!hasWriteAccess_) {
    return;
  }
  const QString question =
      photos
          ? QStringLiteral("Are you sure you want to delete all JPG photographs in the specified "
                           "temporary photograph folder and its immediate subfolders?")
          : QStringLiteral("Are you sure you want to delete all scanned PDF documents in the "
                           "specified temporary scan folder and its immediate subfolders?");
  if (modMsgBox::MsgBox(question, modMsgBox::vbYesNo | modMsgBox::vbQuestion |
                                      modMsgBox::vbDefaultButton2) != modMsgBox::IDYES) {
    return;
  }
  // Takes the folder from the box as it stands, so an unsaved path counts. An empty one stops
  // here, before any deletion is tried.
  const QString folder = (photos ? txtPhotoPathTemp : txtScanPathTemp)->text().trimmed();
  if (folder.isEmpty()) {
    modMsgBox::MsgBox(QStringLiteral("No temporary folder is entered: nothing was deleted."),
                      modMsgBox::vbExclamation);
    return;
  }
  ClearResult r;
  {
    // The inner block ends the wait pointer before the result is shown. It also ends if the
    // deletion throws.
    WaitPointer wait;
    r = ClearTemporaryFolder(folder, photos ? QStringLiteral("jpg") : QStringLiteral("pdf"));
  }
  const QString finished =
      photos ? QStringLiteral("Finished deleting photographs from the temporary photograph folder "
                              "and its immediate subfolder.")
             : QStringLiteral("Finished deleting scanned documents from the temporary scan folder "
                              "and its immediate subfolders.");
  // The style follows the number of files that could not be deleted: one failure is enough for the
  // warning sign.
  modMsgBox::MsgBox(ClearCompletionText(finished, r),
                    r.failed == 0 ? modMsgBox::vbOKOnly : modMsgBox::vbExclamation);
}

void frmSetupCommunication::cmdReassignPaths_Click() {
  if (!hasWriteAccess_) {
    return;
  }
  // Both paths are reduced to their base form first, so the question shows the user exactly the
  // texts that the replacement will work with.
  const QString oldPath = AttachmentBasePath(cmbOldPath->currentText());
  const QString newPath = AttachmentBasePath(cmbNewPath->currentText());
  if (oldPath.isEmpty()) {
    // A lone separator names no folder: it would rewrite every link.
    modMsgBox::MsgBox(QStringLiteral("The old attachments path names no folder."),
                      modMsgBox::vbExclamation);
    return;
  }
  if (modMsgBox::MsgBox(QStringLiteral("Are you sure you want to reassign all attachment links") +
                            kCrLf + kCrLf + QStringLiteral("from path ") + oldPath + kCrLf + kCrLf +
                            QStringLiteral("to path ") + newPath + QStringLiteral(" ?"),
                        modMsgBox::vbYesNo | modMsgBox::vbQuestion) != modMsgBox::IDYES) {
    return;
  }
  ReassignResult r;
  {
    // Scoped so that the wait pointer is gone before either message appears.
    WaitPointer wait;
    r = ReassignAttachmentLinks(oldPath, newPath);
  }
  // The count is reported only when the whole reassignment went through; otherwise the reason
  // given in r.error is shown.
  if (r.done) {
    modMsgBox::MsgBox(ReassignedText(r.count), modMsgBox::vbInformation);
  } else {
    modMsgBox::MsgBox(QStringLiteral("The attachment paths were NOT reassigned.") + kCrLf + kCrLf +
                          r.error,
                      modMsgBox::vbExclamation);
  }
}
