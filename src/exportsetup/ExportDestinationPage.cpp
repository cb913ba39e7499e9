/*
 * Builds the Destination page and carries its settings between the boxes and a Destination. The
 * tab index is the destination kind, so the order in which the tabs are added matters. User edits
 * and tab changes pass through dirty(), and tabDestination_Click brings the tab marks, the enabled
 * boxes and the focus into line with the current tab. setDestination fills the page and
 * destination() reads it back untrimmed, leaving trimming and checks to the functions that take a
 * Destination. The hooks formDirty, destinationChanged and testBusy may be left unset.
 */
#include "exportsetup/ExportDestinationPage.h"

#include "exportsetup/ExportFileOptions.h"

#include "environment/cls35Folders.h"
#include "environment/clsMDRFileFolders.h"
#include "setupkit/ScheduleModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace exportsetup {

namespace {

// The object name is more than a label: control() finds a box by it, and the failures of
// CheckDestination name their box the same way.
QLineEdit *box(QWidget *parent, const char *name, int limit, const QString &tip) {
  auto *b = new QLineEdit(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setMaxLength(limit);
  b->setToolTip(tip);
  return b;
}

// The marks of the destination tabs: a ticked box for the current one.
QIcon tabMark(bool checked) {
  QPixmap p(12, 12);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(90, 90, 90), 1));
  painter.setBrush(Qt::white);
  // The half-pixel offsets put the one-pixel pen on pixel centres: the frame runs from 0.5 to 11.5
  // and fills the outermost pixels of the 12 by 12 pixmap without blurring.
  painter.drawRect(QRectF(0.5, 0.5, 11, 11));
  if (checked) {
    painter.setPen(QPen(QColor(0, 140, 0), 2));
    painter.drawLine(QPointF(2.5, 6), QPointF(5, 9));
    painter.drawLine(QPointF(5, 9), QPointF(9.5, 3));
  }
  return QIcon(p);
}

// Each call adds the next tab, so the order of the calls in the constructor fixes the indexes:
// folder 0, FTP 1, e-mail 2, then the two hidden ones. The page is created without a parent
// because addTab takes ownership of it.
QGroupBox *frame(QTabWidget *tabs, const char *name, const QString &caption) {
  auto *page = new QWidget;
  auto *f = new QGroupBox(page);
  f->setObjectName(QString::fromLatin1(name));
  auto *v = new QVBoxLayout(page);
  v->addWidget(f);
  v->addStretch(1);
  tabs->addTab(page, caption);
  return f;
}

} // namespace

ExportDestinationPage::ExportDestinationPage(QWidget *parent) : QWidget(parent) {
  auto *v = new QVBoxLayout(this);
  tabDestination_ = new QTabWidget(this);
  tabDestination_->setUsesScrollButtons(false);
  tabDestination_->setObjectName(QStringLiteral("tabDestination"));
  v->addWidget(tabDestination_);

  QGroupBox *fraDisk = frame(tabDestination_, "fraDisk", QStringLiteral("&Local Network Folder"));
  auto *disk = new QFormLayout(fraDisk);
  txtDiskFolder_ =
      box(fraDisk, "txtDiskFolder", 240,
          QStringLiteral("Enter the folder path to which the exported data file will be saved"));
  cmdDiskFolder_ = new QPushButton(QStringLiteral("..."), fraDisk);
  cmdDiskFolder_->setObjectName(QStringLiteral("cmdDiskFolder"));
  cmdDiskFolder_->setToolTip(QStringLiteral(
      "Click here to browse for the folder to which the exported data file will be saved"));
  // In a dialog, a push button is an auto-default button unless told otherwise, and Enter could
  // then press it while the user is in a box.
  cmdDiskFolder_->setAutoDefault(false);
  auto *folderRow = new QHBoxLayout;
  folderRow->addWidget(txtDiskFolder_, 1);
  folderRow->addWidget(cmdDiskFolder_);
  auto *folderLabel = new QLabel(QStringLiteral("Destination F&older:"), fraDisk);
  folderLabel->setBuddy(txtDiskFolder_);
  disk->addRow(folderLabel, folderRow);

  QGroupBox *fraFTP = frame(tabDestination_, "fraFTP", QStringLiteral("&FTP Folder"));
  auto *ftp = new QFormLayout(fraFTP);
  txtFTPServer_ = box(fraFTP, "txtFTPServer", 50,
                      QStringLiteral("Enter the domain name or IP address of the FTP server "
                                     "(ftp.example.com)"));
  txtFTPUserID_ = box(fraFTP, "txtFTPUserID", 50,
                      QStringLiteral("Enter the user ID required to connect to the FTP server"));
  txtFTPPassword_ = box(fraFTP, "txtFTPPassword", 50,
                        QStringLiteral("Enter the password required to connect to the FTP server"));
  txtFTPPassword_->setEchoMode(QLineEdit::Password);
  txtFTPFolder_ = box(fraFTP, "txtFTPFolder", 50,
                      QStringLiteral("Enter the folder on the FTP server to which export file is "
                                     "to be uploaded"));
  cmdTestFTP_ = new QPushButton(QStringLiteral("Test"), fraFTP);
  cmdTestFTP_->setObjectName(QStringLiteral("cmdTestFTP"));
  cmdTestFTP_->setToolTip(QStringLiteral("Click here to test the entered FTP configuration"));
  cmdTestFTP_->setAutoDefault(false);
  ftp->addRow(QStringLiteral("FTP Ser&ver:"), txtFTPServer_);
  ftp->addRow(QStringLiteral("FTP User &ID:"), txtFTPUserID_);
  ftp->addRow(QStringLiteral("FTP &Password:"), txtFTPPassword_);
  ftp->addRow(QStringLiteral("FTP F&older:"), txtFTPFolder_);
  ftp->addRow(QString(), cmdTestFTP_);

  QGroupBox *fraEmail = frame(tabDestination_, "fraEmail", QStringLiteral("&E-mail"));
  auto *mail = new QFormLayout(fraEmail);
  cmbEmailToSpecial_ = new QComboBox(fraEmail);
  cmbEmailToSpecial_->setObjectName(QStringLiteral("cmbEmailToSpecial"));
  cmbEmailToSpecial_->setToolTip(
      QStringLiteral("Select a a special e-mail destination for this export"));
  cmbEmailToSpecial_->addItems(EmailToSpecialEntries());
  // The list shows the stored position without letting the user change it. destination() still
  // reads that position back, and focusTarget passes over the list while it is disabled.
  cmbEmailToSpecial_->setEnabled(false);
  const QString several = QStringLiteral("Enter one or more e-mail addresses separated by "
                                         "semi-colons to which ");
  txtEmailTo_ =
      box(fraEmail, "txtEmailTo", 250, several + QStringLiteral("the export will be sent"));
  txtEmailCC_ = box(fraEmail, "txtEmailCC", 250,
                    several + QStringLiteral("a carbon copy of the export will be sent"));
  txtEmailBCC_ = box(fraEmail, "txtEmailBCC", 250,
                     several + QStringLiteral("a blind carbon copy of the export will be sent"));
  txtEmailSubject_ =
      box(fraEmail, "txtEmailSubject", 78, QStringLiteral("Enter a subject line for the e-mail"));
  txtEmailBody_ = new QPlainTextEdit(fraEmail);
  txtEmailBody_->setObjectName(QStringLiteral("txtEmailBody"));
  txtEmailBody_->setToolTip(QStringLiteral("Enter a message to be sent along with the export"));
  // Tab moves on to the next control here instead of putting a tab character into the message.
  txtEmailBody_->setTabChangesFocus(true);
  mail->addRow(QStringLiteral("S&pecial E-mail to:"), cmbEmailToSpecial_);
  mail->addRow(QStringLiteral("Static E-mail t&o:"), txtEmailTo_);
  mail->addRow(QStringLiteral("St&atic CC to:"), txtEmailCC_);
  mail->addRow(QStringLiteral("Static &BCC to:"), txtEmailBCC_);
  mail->addRow(QStringLiteral("Sub&ject Line:"), txtEmailSubject_);
  mail->addRow(QStringLiteral("&Message Body:"), txtEmailBody_);

  // Built, but not offered: they carry no settings.
  QGroupBox *fraWeb = frame(tabDestination_, "fraWebService", QStringLiteral("&Web Service"));
  auto *web = new QFormLayout(fraWeb);
  web->addRow(QStringLiteral("We&b URL:"), box(fraWeb, "txtWebURL", 250, QString()));
  QGroupBox *fraSQL = frame(tabDestination_, "fraSQLServer", QStringLiteral("S&QL Server"));
  auto *sql = new QFormLayout(fraSQL);
  auto *type = new QComboBox(fraSQL);
  type->setObjectName(QStringLiteral("cmbSQLServerType"));
  sql->addRow(QStringLiteral("SQL Ser&ver Type:"), type);
  // Hidden tabs keep their index and still count, so the loop in tabDestination_Click runs over
  // them as well.
  tabDestination_->setTabVisible(dkWeb, false);
  tabDestination_->setTabVisible(dkSQL, false);

  chkSkipEmptyExport_ = new QCheckBox(
      QStringLiteral("Do not deliver empty export files when there is no data to export"), this);
  chkSkipEmptyExport_->setObjectName(QStringLiteral("chkSkipEmptyExport"));
  chkSkipEmptyExport_->setToolTip(QStringLiteral(
      "Check this box to not deliver empty export files when there is no data to export"));
  v->addWidget(chkSkipEmptyExport_);
  v->addStretch(1);

  // Connected only now because adding the first tab already emits currentChanged, at a time when
  // the boxes that the handler uses do not exist. The call at the end of the constructor makes up
  // for that first signal.
  connect(tabDestination_, &QTabWidget::currentChanged, this, [this] { tabDestination_Click(); });
  connect(txtDiskFolder_, &QLineEdit::textChanged, this, [this] { dirty(); });
  // The folder is normalised when the box is left; it never refuses.
  connect(txtDiskFolder_, &QLineEdit::editingFinished, this, [this] {
    const QString n = NormaliseFolder(txtDiskFolder_->text());
    // Leaving the box with an already normal path changes nothing. A rewrite goes through
    // textChanged and so marks the form as changed.
    if (n != txtDiskFolder_->text()) {
      txtDiskFolder_->setText(n);
    }
  });
  connect(cmdDiskFolder_, &QPushButton::clicked, this, [this] { cmdDiskFolder_Click(); });
  // These three are the boxes that ftpTestEnabled looks at, so each edit also updates the Test
  // button. The FTP folder is connected below with the boxes that only mark the form.
  for (QLineEdit *b : {txtFTPServer_, txtFTPUserID_, txtFTPPassword_}) {
    connect(b, &QLineEdit::textChanged, this, [this] {
      dirty();
      EnableTestFTPButton();
    });
  }
  connect(cmdTestFTP_, &QPushButton::clicked, this, [this] { cmdTestFTP_Click(); });
  for (QLineEdit *b : {txtFTPFolder_, txtEmailTo_, txtEmailCC_, txtEmailBCC_, txtEmailSubject_}) {
    connect(b, &QLineEdit::textChanged, this, [this] { dirty(); });
  }
  connect(txtEmailBody_, &QPlainTextEdit::textChanged, this, [this] { dirty(); });
  // clicked comes from the user only, so the setChecked in setDestination does not report a
  // change. The text boxes use textChanged, which setText emits as well.
  connect(chkSkipEmptyExport_, &QCheckBox::clicked, this, [this] { dirty(); });
  tabDestination_Click();
}

// While loading_ is set, changes are not reported. setDestination does not set it itself, so
// filling the page without it reports a change as soon as a text differs or the kind is applied.
void ExportDestinationPage::dirty() {
  if (!loading_ && formDirty) {
    formDirty();
  }
}

int ExportDestinationPage::kind() const {
  return tabDestination_->currentIndex();
}

void ExportDestinationPage::setKind(int kind) {
  if (!DestinationKindOffered(kind)) {
    kind = dkFolder; // the web service and SQL Server tabs are not offered
  }
  // QTabWidget emits no currentChanged when the index stays the same, so the handler is called
  // directly. In the other branch the signal calls it, and it runs once either way.
  if (tabDestination_->currentIndex() == kind) {
    tabDestination_Click();
  } else {
    tabDestination_->setCurrentIndex(kind);
  }
}

void ExportDestinationPage::tabDestination_Click() {
  dirty();
  const int current = tabDestination_->currentIndex();
  // Only the current kind's boxes can be reached from the keyboard; the
  // current tab carries the checked mark, the other enabled tabs the empty
  // one.
  for (int i = 0; i < tabDestination_->count(); ++i) {
    tabDestination_->widget(i)->setEnabled(i == current);
    // The trim takes off the two spaces added on the previous run; without it the caption would
    // grow by two at each tab change.
    const QString caption = tabDestination_->tabText(i).trimmed();
    if (tabDestination_->isTabEnabled(i)) {
      tabDestination_->setTabText(i, QStringLiteral("  ") + caption);
      tabDestination_->setTabIcon(i, tabMark(i == current));
    } else {
      tabDestination_->setTabText(i, caption);
      tabDestination_->setTabIcon(i, QIcon());
    }
  }
  // Also called when setKind applies the kind that is already current, so a listener must accept
  // repeated calls for the same kind.
  if (destinationChanged) {
    destinationChanged();
  }
  // The focus stays where it is while the page is not visible, as during construction or when it
  // is filled before being shown.
  if (isVisible() && tabDestination_->isEnabled()) {
    if (QWidget *w = focusTarget()) {
      w->setFocus();
    }
  }
}

// Null for a tab that is not offered; the caller tests for it before setting the focus.
QWidget *ExportDestinationPage::focusTarget() const {
  switch (kind()) {
  case dkFolder:
    return txtDiskFolder_;
  case dkFTP:
    return txtFTPServer_;
  case dkEmail:
    return cmbEmailToSpecial_->isEnabled() ? static_cast<QWidget *>(cmbEmailToSpecial_)
                                           : txtEmailTo_;
  default:
    return nullptr;
  }
}

// Judges the texts now in the boxes by the same rule that Destination applies, so the button and
// the rule cannot drift apart.
void ExportDestinationPage::EnableTestFTPButton() {
  cmdTestFTP_->setEnabled(destination().ftpTestEnabled());
}

void ExportDestinationPage::setDestination(const Destination &d) {
  chkSkipEmptyExport_->setChecked(d.skipEmpty);
  txtDiskFolder_->setText(d.diskFolder);
  txtFTPServer_->setText(d.ftpServer);
  txtFTPUserID_->setText(d.ftpUserId);
  // The stored password never enters the box. It waits in this member until destination() puts it
  // back beside the box text.
  ftpPasswordTag_ = d.ftpPasswordTag;
  txtFTPPassword_->setText(d.ftpPasswordText);
  txtFTPFolder_->setText(d.ftpFolder);
  cmbEmailToSpecial_->setCurrentIndex(d.emailToSpecial);
  cmbEmailToSpecial_->setEnabled(false);
  txtEmailTo_->setText(d.emailTo);
  txtEmailCC_->setText(d.emailCC);
  txtEmailBCC_->setText(d.emailBCC);
  txtEmailSubject_->setText(d.emailSubject);
  txtEmailBody_->setPlainText(d.emailBody);
  // The body as stored, with its own line breaks, for the comparison in destination().
  emailBodyLoaded_ = d.emailBody;
  // Needed although the boxes are connected: setText with an unchanged text emits no signal, and
  // the button would keep its earlier state.
  EnableTestFTPButton();
  // Comes last so that a destinationChanged listener that reads destination() finds the new values
  // in the boxes.
  setKind(d.kind);
}

Destination ExportDestinationPage::destination() const {
  Destination d;
  d.kind = kind();
  d.skipEmpty = chkSkipEmptyExport_->isChecked();
  d.diskFolder = txtDiskFolder_->text();
  d.ftpServer = txtFTPServer_->text();
  d.ftpUserId = txtFTPUserID_->text();
  d.ftpPasswordText = txtFTPPassword_->text();
  d.ftpPasswordTag = ftpPasswordTag_;
  d.ftpFolder = txtFTPFolder_->text();
  d.emailToSpecial = cmbEmailToSpecial_->currentIndex();
  d.emailTo = txtEmailTo_->text();
  d.emailCC = txtEmailCC_->text();
  d.emailBCC = txtEmailBCC_->text();
  d.emailSubject = txtEmailSubject_->text();
  // The text box gives its line breaks as LF: an unchanged body goes back
  // as it was stored, a changed one with the CR LF breaks messages use.
  const QString shown = txtEmailBody_->toPlainText();
  // A stored "Hi\r\nBob" shows as "Hi\nBob", compares equal and goes back untouched. Edited to
  // "Hi\nBob!" it differs and is returned as "Hi\r\nBob!".
  if (shown == QString(emailBodyLoaded_).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))) {
    d.emailBody = emailBodyLoaded_;
  } else {
    d.emailBody = QString(shown).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  }
  return d;
}

// Leads from the control name in a SaveFailure to the widget; null when the page has no child of
// that name.
QWidget *ExportDestinationPage::control(const QString &name) const {
  return findChild<QWidget *>(name);
}

void ExportDestinationPage::cmdDiskFolder_Click() {
  const QString path = g35Folders().BrowseToSelectFolder(
      QString(), QStringLiteral("Select the Export Folder"), false);
  // An empty path leaves the box as it is. A chosen folder takes the same normal form as a typed
  // one and marks the form through textChanged.
  if (!path.isEmpty()) {
    txtDiskFolder_->setText(NormaliseFolder(path));
  }
}

void ExportDestinationPage::cmdTestFTP_Click() {
  // The test file is written to the work folder's Web folder.
  const QString local = gMDRFileFolders().UserSystem() + QStringLiteral("Web");
  // Creates the folder with its parents when it is missing, and does no harm when it is already
  // there.
  QDir().mkpath(local);
  // Tests what the boxes hold now, saved or not, with the placeholder resolved to the stored
  // password. The callback captures this page, so the page has to outlive the calls that report
  // busy; they are passed on through testBusy.
  setupkit::ShowFtpTest(FtpTestInputOf(destination(), local), [this](bool busy) {
    if (testBusy) {
      testBusy(busy);
    }
  });
}

} // namespace exportsetup
