/*
 * Runs the dialog that lists the scheduled reports and edits one of them at a time. It builds the
 * pages, moves between a browse state and an edit state, and copies a ScheduledReportSettings into
 * the controls with setSettings and back out with settings. An edit begins in cmdNew_Click or
 * cmdEdit_Click, which fill the controls and call enterEditMode, and it ends in saveEdit or
 * cmdCancel_Click, which call browseMode. While the controls are being filled mLoading must be
 * set, because many of their signals lead to Form_Dirty. The refresh timer runs in the browse
 * state and is stopped during an edit, and session_ holds the lock on an existing report until the
 * edit ends.
 */
#include "reports/frmSetupScheduledReports.h"

#include "app/AppGlobals.h"
#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "environment/MakerAddresses.h"
#include "environment/cls35Folders.h"
#include "environment/mod35General.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "platform/printers/PrinterProvider.h"
#include "reports/ReportCatalogue.h"
#include "setupkit/BrowseList.h"
#include "setupkit/ConnectionTests.h"
#include "setupkit/CustomOptionsPanel.h"
#include "setupkit/InputWidgets.h"
#include "setupkit/ProcessDialogFrame.h"
#include "setupkit/ProcessDialogSession.h"
#include "setupkit/ProcessList.h"
#include "setupkit/ScheduleEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace reportsetup;

namespace {

// Indexed by the dp constants, since the loop that adds the sub-pages uses the same number for
// caption, frame and tab: kDestCaptions[3] belongs to dpDisk. A caption moved here without its
// constant would label another destination's page.
const char *const kDestCaptions[] = {"&Printer", "&E-mail", "Fa&x", "&Local Network Folder",
                                     "&FTP Folder"};

// The new list has nothing selected, so its index is -1 until setSettings chooses a row. The
// object name matters beyond styling: showCheckFailure finds the control of a failed check by it.
QComboBox *list(QWidget *parent, const char *name, const QStringList &items) {
  auto *c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->addItems(items);
  c->setCurrentIndex(-1);
  return c;
}

// The length limit holds for text set by code as well as for typed text, because QLineEdit cuts
// both to maxLength. The name given here is the one showCheckFailure searches for.
QLineEdit *box(QWidget *parent, const char *name, int maxLength, const QString &tip = QString()) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  e->setToolTip(tip);
  return e;
}

// In a QDialog a push button is an auto-default button unless told otherwise and would take the
// Enter key when it has the focus. Turning that off leaves Enter to the button chosen with
// setDefault, which rowChanged moves between Edit and Close.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &tip) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setToolTip(tip);
  b->setAutoDefault(false);
  return b;
}

// Refills a "Special" list and keeps the choice by its item data, not by its row. The data has to
// be read before clear() drops it. With no selection, or when the earlier entry is no longer
// offered, the first row is chosen: a list that stood on the per-customer entry goes back to
// "None" once perCustomer is false.
void fillSpecial(QComboBox *c, bool perCustomer) {
  const int before = c->currentIndex() < 0 ? 0 : c->currentData().toInt();
  c->clear();
  for (const auto &e : specialEntries(perCustomer)) {
    c->addItem(e.first, e.second);
  }
  const int i = c->findData(before);
  c->setCurrentIndex(i < 0 ? 0 : i);
}

// Nothing selected reads as 0, so a list at index -1 and a list on an entry whose data is 0 give
// settings() the same value.
int itemData(const QComboBox *c) {
  return c->currentIndex() < 0 ? 0 : c->currentData().toInt();
}

} // namespace

frmSetupScheduledReports::frmSetupScheduledReports(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSetupScheduledReports"));
  setWindowTitle(QStringLiteral("Scheduled Reports"));
  setModal(true);
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint));
  // The window sees its key presses before its controls: a drop-down list
  // would take Alt+PgUp / Alt+PgDn as its own keys.
  qApp->installEventFilter(this);
  windowkeys::installKeyGuard();
  auto *v = new QVBoxLayout(this);
  auto *fraTitle = new QFrame(this);
  fraTitle->setObjectName(QStringLiteral("fraTitle"));
  auto *th = new QHBoxLayout(fraTitle);
  auto *lblTitle = new QLabel(QStringLiteral("Scheduled Reports"), fraTitle);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont f = lblTitle->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  lblTitle->setFont(f);
  th->addWidget(lblTitle);
  th->addStretch(1);
  lblReportTitle_ = new QLabel(fraTitle);
  lblReportTitle_->setObjectName(QStringLiteral("lblReportTitle"));
  lblReportTitle_->setTextFormat(Qt::PlainText);
  th->addWidget(lblReportTitle_);
  v->addWidget(fraTitle);

  // Set before the first control exists and cleared after setSettings. Form_Dirty tests this flag
  // first and returns, so a signal sent during construction never reaches tabReports_ or cmdSave_
  // before they are created.
  mLoading = true;
  tabReports_ = new QTabWidget(this);
  // Every tab shows whole: the window grows for a tab shown later rather
  // than scroll its captions.
  tabReports_->setUsesScrollButtons(false);
  tabReports_->setObjectName(QStringLiteral("tabReports"));
  schedule_ = new setupkit::ScheduleEditor(setupkit::ScheduleVariant::reports(), this);
  // The three hooks tie the schedule editor to this window. They read the members when they are
  // called, not when they are set, which is why testBusy may name fraButtons_ although that frame
  // is created further down.
  schedule_->formDirty = [this] { Form_Dirty(); };
  schedule_->triggerPageSwitched = [this] { FillSpecialDestinationLists(); };
  schedule_->testBusy = [this](bool busy) {
    tabReports_->setEnabled(!busy);
    fraButtons_->setEnabled(!busy);
  };
  customOptions_ = new customoptions::CustomOptionsPanel(customoptions::Mode::Report, this);
  customOptions_->setObjectName(QStringLiteral("fraOptionsCustom"));
  connect(customOptions_, &customoptions::CustomOptionsPanel::changed, this,
          &frmSetupScheduledReports::Form_Dirty);
  // The order of these eight addTab calls is the numbering of the pg constants, 0 for pgBrowse to
  // 7 for pgError. All later code addresses the pages by those numbers, and so does the page of a
  // ReportCheckFailure, so a tab inserted here needs its constant in the same place.
  tabReports_->addTab(buildBrowsePage(), QStringLiteral("Scheduled Reports"));
  tabReports_->addTab(buildReportNamePage(), QStringLiteral("Report &Name"));
  tabReports_->addTab(schedule_->triggerPage(), QStringLiteral("Tri&gger"));
  tabReports_->addTab(buildDestinationPage(), QStringLiteral("&Destination"));
  tabReports_->addTab(buildStandardOptionsPage(), QStringLiteral("S&tandard Options"));
  tabReports_->addTab(customOptions_, QStringLiteral("C&ustom Options"));
  tabReports_->addTab(buildScriptsPage(), QStringLiteral("Custom Sc&ripts"));
  tabReports_->addTab(schedule_->errorPage(), QStringLiteral("&Error"));
  // The window opens in the browse state: page 0 stays visible and pages 1 to 7 are hidden until
  // an edit shows them.
  for (int i = 1; i < tabReports_->count(); ++i) {
    tabReports_->setTabVisible(i, false);
  }
  v->addWidget(tabReports_, 1);

  fraButtons_ = new QFrame(this);
  fraButtons_->setObjectName(QStringLiteral("fraButtons"));
  auto *bh = new QHBoxLayout(fraButtons_);
  bh->setContentsMargins(0, 0, 0, 0);
  auto *cmdNew = button(fraButtons_, "cmdNew", QStringLiteral("&New"),
                        QStringLiteral("Click here to add a new scheduled report"));
  cmdEdit_ = button(fraButtons_, "cmdEdit", QStringLiteral("&Edit..."),
                    QStringLiteral("Click here to edit the selected scheduled report"));
  cmdDelete_ = button(fraButtons_, "cmdDelete", QStringLiteral("&Delete"),
                      QStringLiteral("Click here to delete the selected scheduled report"));
  cmdDisable_ = button(fraButtons_, "cmdDisable", QStringLiteral("Disa&ble"),
                       QStringLiteral("Click here to disable the selected scheduled report"));
  auto *cmdCustom = button(fraButtons_, "cmdCustom", QStringLiteral("Custom"),
                           QStringLiteral("Click here for information on custom exports"));
  auto *cmdHelp = button(fraButtons_, "cmdHelp", QStringLiteral("&Help"),
                         QStringLiteral("Click here for help"));
  cmdClose_ = button(fraButtons_, "cmdClose", QStringLiteral("&Close"),
                     QStringLiteral("Click here to close this window"));
  for (QPushButton *b : {cmdNew, cmdEdit_, cmdDelete_, cmdDisable_, cmdCustom}) {
    bh->addWidget(b);
  }
  bh->addStretch(1);
  bh->addWidget(cmdHelp);
  bh->addWidget(cmdClose_);
  // Edit, Delete and Disable need a row, so they stay off until rowChanged has seen the status of
  // the current one.
  cmdEdit_->setEnabled(false);
  cmdDelete_->setEnabled(false);
  cmdDisable_->setEnabled(false);
  cmdClose_->setDefault(true);
  v->addWidget(fraButtons_);

  fraSave_ = new QFrame(this);
  fraSave_->setObjectName(QStringLiteral("fraSave"));
  auto *sh = new QHBoxLayout(fraSave_);
  sh->setContentsMargins(0, 0, 0, 0);
  cmdViewCustomScripts_ = button(fraSave_, "cmdViewCustomScripts", QStringLiteral("Scripts"),
                                 QStringLiteral("Click here to view custom scripts"));
  cmdSave_ = button(fraSave_, "cmdSave", QStringLiteral("&Save"),
                    QStringLiteral("Click here to save all changes"));
  cmdSave_->setEnabled(false);
  auto *cmdHelp2 =
      button(fraSave_, "cmdHelp", QStringLiteral("&Help"), QStringLiteral("Click here for help"));
  auto *cmdCancel =
      button(fraSave_, "cmdCancel", QStringLiteral("&Cancel"),
             QStringLiteral("Click here to cancel the edit without saving any changes"));
  sh->addWidget(cmdViewCustomScripts_);
  sh->addStretch(1);
  for (QPushButton *b : {cmdSave_, cmdHelp2, cmdCancel}) {
    sh->addWidget(b);
  }
  // Of the two button rows one shows at a time: this one during an edit, fraButtons_ while
  // browsing. enterEditMode and browseMode swap them.
  fraSave_->setVisible(false);
  v->addWidget(fraSave_);

  connect(cmdNew, &QPushButton::clicked, this, &frmSetupScheduledReports::cmdNew_Click);
  connect(cmdEdit_, &QPushButton::clicked, this, &frmSetupScheduledReports::cmdEdit_Click);
  connect(cmdDelete_, &QPushButton::clicked, this, &frmSetupScheduledReports::cmdDelete_Click);
  connect(cmdSave_, &QPushButton::clicked, this, &frmSetupScheduledReports::cmdSave_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSetupScheduledReports::cmdCancel_Click);
  connect(cmdDisable_, &QPushButton::clicked, this, &frmSetupScheduledReports::cmdDisable_Click);
  connect(cmdCustom, &QPushButton::clicked, this, &frmSetupScheduledReports::customClicked);
  connect(cmdHelp, &QPushButton::clicked, this, [] { mod35General::ShowHelp(); });
  connect(cmdHelp2, &QPushButton::clicked, this, [] { mod35General::ShowHelp(); });
  connect(cmdClose_, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdViewCustomScripts_, &QPushButton::clicked, this,
          &frmSetupScheduledReports::cmdViewCustomScripts_Click);

  // The order of these three calls counts. setDestinationPagesEnabled decides on the Printer
  // sub-page from the number of entries in the printer list, and setSettings then draws the tab
  // marks from which sub-pages are enabled.
  fillPrinterList();
  setDestinationPagesEnabled();
  setSettings(edit_);
  mLoading = false;
  // A refresh that fails (the connection lost, say) stops the timer with its
  // message instead of raising out of the event loop every two seconds.
  setupkit::connectBrowseRefresh(timBrowse_, this, [this] { RefreshBrowseGrid(); });
  // Fills the grid at once, so the list does not stay empty until the timer fires for the first
  // time.
  RefreshBrowseGrid();
  timBrowse_.start();
}

// Defined here and not in the class, because session_ is a unique_ptr and deleting what it owns
// needs the complete type, which the ProcessDialogSession include brings in.
frmSetupScheduledReports::~frmSetupScheduledReports() = default;

QWidget *frmSetupScheduledReports::buildBrowsePage() {
  dbgBrowse_ = new QTableWidget(0, 4);
  dbgBrowse_->setObjectName(QStringLiteral("dbgBrowse"));
  dbgBrowse_->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Status"),
                                         QStringLiteral("Next Time"), QStringLiteral("Last Time")});
  dbgBrowse_->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgBrowse_->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgBrowse_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgBrowse_->verticalHeader()->setVisible(false);
  dbgBrowse_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  dbgBrowse_->horizontalHeader()->setStretchLastSection(true);
  // 4000, 900 and 1900 twips.
  dbgBrowse_->setColumnWidth(0, 267);
  dbgBrowse_->setColumnWidth(1, 80);
  // At 96 dpi a pixel is 15 twips, so 1900 twips come to 127 pixels, as the 4000 of the first
  // column come to 267. The last column has no width of its own because it stretches over the rest
  // of the grid.
  dbgBrowse_->setColumnWidth(2, 127);
  setupkit::fitTimeColumns(dbgBrowse_);
  connect(dbgBrowse_, &QTableWidget::currentCellChanged, this,
          &frmSetupScheduledReports::rowChanged);
  // A double click edits only where the Edit button would. Its enabled state, kept by rowChanged,
  // is the one rule for whether a row can be edited.
  connect(dbgBrowse_, &QTableWidget::cellDoubleClicked, this, [this] {
    if (cmdEdit_->isEnabled()) {
      cmdEdit_Click();
    }
  });
  return dbgBrowse_;
}

QWidget *frmSetupScheduledReports::buildReportNamePage() {
  auto *page = new QWidget;
  auto *form = new QFormLayout(page);
  auto *fraReportList = new QFrame(page);
  fraReportList->setObjectName(QStringLiteral("fraReportList"));
  fraReportList_ = fraReportList;
  auto *listColumn = new QVBoxLayout(fraReportList);
  listColumn->setContentsMargins(0, 0, 0, 0);
  lstReportList_ = new QListWidget(fraReportList);
  lstReportList_->setObjectName(QStringLiteral("lstReportList"));
  auto *lblExportList = new QLabel(QStringLiteral("Se&lect a Report to Schedule:"), fraReportList);
  lblExportList->setObjectName(QStringLiteral("lblExportList"));
  lblExportList->setBuddy(lstReportList_);
  lblReportListDesc_ = new QLabel(QStringLiteral("Description"), fraReportList);
  lblReportListDesc_->setObjectName(QStringLiteral("lblReportListDesc"));
  lblReportListDesc_->setWordWrap(true);
  lblReportListDesc_->setTextFormat(Qt::PlainText);
  listColumn->addWidget(lblExportList);
  listColumn->addWidget(lstReportList_, 1);
  listColumn->addWidget(lblReportListDesc_);
  form->addRow(fraReportList);
  // A report is chosen when its entry is selected (a click, the arrow keys):
  // the focus coming to the list marks its first entry current without
  // selecting it, and chooses nothing.
  connect(lstReportList_, &QListWidget::itemSelectionChanged, this,
          &frmSetupScheduledReports::lstReportList_Click);
  txtReportName_ = box(page, "txtReportName", 100);
  // The name comes from the report definition and settings() does not read this box, so it is
  // shown but not typed. LoadReportDefinition and setSettings fill it.
  txtReportName_->setReadOnly(true);
  // No tab stop; the mnemonic of its caption still gives it the focus.
  txtReportName_->setFocusPolicy(Qt::ClickFocus);
  QPalette grey = txtReportName_->palette();
  grey.setColor(QPalette::Base, QColor(224, 224, 224));
  txtReportName_->setPalette(grey);
  form->addRow(QStringLiteral("Report N&ame:"), txtReportName_);
  txtReportDesc_ = box(page, "txtReportDesc", 80);
  form->addRow(QStringLiteral("Descr&iption:"), txtReportDesc_);
  chkReportEnabled_ = new QCheckBox(QStringLiteral("E&nabled"), page);
  chkReportEnabled_->setObjectName(QStringLiteral("chkReportEnabled"));
  form->addRow(QString(), chkReportEnabled_);
  // textChanged, unlike textEdited, also fires when code sets the text, so the title above the
  // pages follows a description filled in by lstReportList_Click as well as a typed one. While a
  // report is being loaded mLoading keeps the same signal from marking it changed.
  connect(txtReportDesc_, &QLineEdit::textChanged, this, [this](const QString &t) {
    Form_Dirty();
    QString title = t;
    lblReportTitle_->setText(title.trimmed());
  });
  connect(chkReportEnabled_, &QCheckBox::toggled, this, &frmSetupScheduledReports::Form_Dirty);
  return page;
}

QWidget *frmSetupScheduledReports::buildDestinationPage() {
  tabDestination_ = new QTabWidget;
  tabDestination_->setUsesScrollButtons(false);
  tabDestination_->setObjectName(QStringLiteral("tabDestination"));
  // The row position of these lists is the value that settings() takes for printerWhen, emailWhen
  // and faxWhen, and row 0 is what ReportDestinations::on reads as off. New wording is harmless,
  // but another order would change the meaning of stored reports.
  const QStringList when[3] = {
      {QStringLiteral("Never"),
       QStringLiteral("When there are no e-mail address or fax numbers to send to"),
       QStringLiteral("Always")},
      {QStringLiteral("Never"), QStringLiteral("When there are no fax numbers to send to"),
       QStringLiteral("Always")},
      {QStringLiteral("Never"), QStringLiteral("When there are no e-mail addresses to send to"),
       QStringLiteral("Always")}};
  const char *whenNames[] = {"cmbPrinterWhen", "cmbEmailWhen", "cmbFaxWhen"};
  const char *specialNames[] = {"cmbPrintToSpecial", "cmbEmailToSpecial", "cmbFaxToSpecial"};
  const char *frames[] = {"fraPrinter", "fraEmail", "fraFax", "fraDisk", "fraFTP"};
  QFormLayout *forms[5];
  // One frame for each dp constant, in their order. The frame's form layout is kept in forms[]
  // under the same index for the rows added below.
  for (int i = 0; i < 5; ++i) {
    auto *fra = new QFrame;
    fra->setObjectName(QLatin1String(frames[i]));
    forms[i] = new QFormLayout(fra);
    tabDestination_->addTab(fra, QLatin1String(kDestCaptions[i]));
  }
  // Printer, e-mail and fax are sub-pages 0 to 2, so i serves as the sub-page number, the index
  // into cmbWhen_ and cmbSpecial_ and the argument of whenClicked. The lists react to activated,
  // which is sent for a user's choice and not for setCurrentIndex, so loading a report has to call
  // whenClicked itself.
  for (int i = 0; i < 3; ++i) {
    cmbWhen_[i] = list(tabDestination_->widget(i), whenNames[i], when[i]);
    cmbSpecial_[i] = list(tabDestination_->widget(i), specialNames[i], {QStringLiteral("None")});
    connect(cmbWhen_[i], &QComboBox::activated, this, [this, i] { whenClicked(i); });
    connect(cmbSpecial_[i], &QComboBox::activated, this, &frmSetupScheduledReports::Form_Dirty);
  }
  QWidget *p = tabDestination_->widget(dpPrinter);
  cmbPrinter_ = list(p, "cmbPrinter", {QStringLiteral("Windows Default Printer")});
  cmbPrinter_->setToolTip(QStringLiteral("Select the default printer"));
  numPrinterCopies_ = new setupkit::NumberEdit(p, 1, 999);
  numPrinterCopies_->setObjectName(QStringLiteral("numPrinterCopies"));
  numPrinterCopies_->setToolTip(QStringLiteral("Enter or select the number of copies to print"));
  forms[0]->addRow(QStringLiteral("Print:"), cmbWhen_[0]);
  forms[0]->addRow(QStringLiteral("Printer:"), cmbPrinter_);
  forms[0]->addRow(QStringLiteral("Copies:"), numPrinterCopies_);
  forms[0]->addRow(QStringLiteral("Special Print:"), cmbSpecial_[0]);

  QWidget *e = tabDestination_->widget(dpEmail);
  txtEmailTo_ = box(e, "txtEmailTo", 250,
                    QStringLiteral("Enter one or more e-mail addresses separated by semi-colons "
                                   "to which the export will be sent"));
  txtEmailCC_ = box(e, "txtEmailCC", 250);
  txtEmailBCC_ = box(e, "txtEmailBCC", 250);
  txtEmailSubject_ =
      box(e, "txtEmailSubject", 78, QStringLiteral("Enter a subject line for the e-mail"));
  txtEmailMessage_ = new QPlainTextEdit(e);
  txtEmailMessage_->setObjectName(QStringLiteral("txtEmailMessage"));
  txtEmailMessage_->setToolTip(QStringLiteral("Enter a message to be sent along with the report"));
  forms[1]->addRow(QStringLiteral("Send E-mails:"), cmbWhen_[1]);
  forms[1]->addRow(QStringLiteral("Special E-mail to:"), cmbSpecial_[1]);
  forms[1]->addRow(QStringLiteral("Static E-mail t&o:"), txtEmailTo_);
  forms[1]->addRow(QStringLiteral("St&atic CC to:"), txtEmailCC_);
  forms[1]->addRow(QStringLiteral("Static &BCC to:"), txtEmailBCC_);
  forms[1]->addRow(QStringLiteral("Sub&ject Line:"), txtEmailSubject_);
  forms[1]->addRow(QStringLiteral("&Message Body:"), txtEmailMessage_);

  QWidget *x = tabDestination_->widget(dpFax);
  txtFaxTo_ = box(x, "txtFaxTo", 250,
                  QStringLiteral("Enter one or more fax numbers separated by semi-colons to which "
                                 "the export will be sent"));
  txtFaxMessage_ = new QPlainTextEdit(x);
  txtFaxMessage_->setObjectName(QStringLiteral("txtFaxMessage"));
  forms[2]->addRow(QStringLiteral("Send Faxes:"), cmbWhen_[2]);
  forms[2]->addRow(QStringLiteral("Special Fax to:"), cmbSpecial_[2]);
  forms[2]->addRow(QStringLiteral("Static Fax t&o:"), txtFaxTo_);
  forms[2]->addRow(QStringLiteral("&Message Body:"), txtFaxMessage_);

  QWidget *d = tabDestination_->widget(dpDisk);
  chkSaveDisk_ = new QCheckBox(QStringLiteral("Save Report PDF to Local Network Folder"), d);
  chkSaveDisk_->setObjectName(QStringLiteral("chkSaveDisk"));
  txtDiskFolder_ =
      box(d, "txtDiskFolder", 240,
          QStringLiteral("Enter the folder path to which the exported data file will be saved"));
  cmdDiskFolder_ = button(d, "cmdDiskFolder", QStringLiteral("..."),
                          QStringLiteral("Click here to browse for the folder to which the "
                                         "exported data file will be saved"));
  auto *folderRow = new QHBoxLayout;
  folderRow->addWidget(txtDiskFolder_, 1);
  folderRow->addWidget(cmdDiskFolder_);
  forms[3]->addRow(chkSaveDisk_);
  // A row of a box and its button: the label leads to the box.
  auto *lblDiskFolder = new QLabel(QStringLiteral("Destination F&older:"), d);
  lblDiskFolder->setObjectName(QStringLiteral("lblDiskFolder"));
  lblDiskFolder->setBuddy(txtDiskFolder_);
  forms[3]->addRow(lblDiskFolder, folderRow);

  QWidget *t = tabDestination_->widget(dpFTP);
  chkSaveFTP_ = new QCheckBox(QStringLiteral("Save Report PDF to FTP Folder"), t);
  chkSaveFTP_->setObjectName(QStringLiteral("chkSaveFTP"));
  txtFTPServer_ = box(t, "txtFTPServer", 50,
                      QStringLiteral("Enter the domain name or IP address of the FTP server "
                                     "(for example ftp.example.com)"));
  txtFTPUserID_ = box(t, "txtFTPUserID", 50,
                      QStringLiteral("Enter the user ID required to connect to the FTP server"));
  txtFTPPassword_ = box(t, "txtFTPPassword", 50,
                        QStringLiteral("Enter the password required to connect to the FTP server"));
  txtFTPPassword_->setEchoMode(QLineEdit::Password);
  txtFTPFolder_ = box(t, "txtFTPFolder", 50,
                      QStringLiteral("Enter the folder on the FTP server to which export file is "
                                     "to be uploaded"));
  cmdTestFTP_ = button(t, "cmdTestFTP", QStringLiteral("Test"),
                       QStringLiteral("Click here to test the entered FTP configuration"));
  forms[4]->addRow(chkSaveFTP_);
  forms[4]->addRow(QStringLiteral("FTP Ser&ver:"), txtFTPServer_);
  forms[4]->addRow(QStringLiteral("FTP User &ID:"), txtFTPUserID_);
  forms[4]->addRow(QStringLiteral("FTP &Password:"), txtFTPPassword_);
  forms[4]->addRow(QStringLiteral("FTP F&older:"), txtFTPFolder_);
  forms[4]->addRow(QString(), cmdTestFTP_);

  // clicked is sent for the user's click and not for setChecked, so this handler does not run
  // while a report is loaded. setSettings sets the enabled state of the folder box and its button
  // by hand for that reason.
  connect(chkSaveDisk_, &QCheckBox::clicked, this, [this] {
    Form_Dirty();
    RefreshDestinationPage(dpDisk);
    txtDiskFolder_->setEnabled(chkSaveDisk_->isChecked());
    cmdDiskFolder_->setEnabled(chkSaveDisk_->isChecked());
  });
  connect(chkSaveFTP_, &QCheckBox::clicked, this, [this] {
    Form_Dirty();
    RefreshDestinationPage(dpFTP);
    const bool on = chkSaveFTP_->isChecked();
    for (QLineEdit *b : {txtFTPServer_, txtFTPUserID_, txtFTPPassword_, txtFTPFolder_}) {
      b->setEnabled(on);
    }
    // With the destination on, ftpFieldsChanged decides from the three boxes whether Test can run.
    // With it off the button is disabled whatever the boxes hold, since ftpFieldsChanged does not
    // look at the check box.
    if (on) {
      ftpFieldsChanged();
    } else {
      cmdTestFTP_->setEnabled(false);
    }
  });
  // Server, user ID and password are the inputs of ftpTestEnabled, so each edit of them has to
  // reconsider the Test button. The FTP folder plays no part in that and goes to Form_Dirty
  // directly with the other boxes below.
  for (QLineEdit *b : {txtFTPServer_, txtFTPUserID_, txtFTPPassword_}) {
    connect(b, &QLineEdit::textEdited, this, &frmSetupScheduledReports::ftpFieldsChanged);
  }
  connect(txtDiskFolder_, &QLineEdit::editingFinished, this,
          &frmSetupScheduledReports::validateDiskFolder);
  connect(cmdDiskFolder_, &QPushButton::clicked, this,
          &frmSetupScheduledReports::cmdDiskFolder_Click);
  connect(cmdTestFTP_, &QPushButton::clicked, this, &frmSetupScheduledReports::cmdTestFTP_Click);
  for (QLineEdit *b : {txtEmailTo_, txtEmailCC_, txtEmailBCC_, txtEmailSubject_, txtFaxTo_,
                       txtDiskFolder_, txtFTPFolder_}) {
    connect(b, &QLineEdit::textEdited, this, &frmSetupScheduledReports::Form_Dirty);
  }
  // QPlainTextEdit has no signal for user edits alone. textChanged also fires for setPlainText, so
  // code that fills these two boxes must hold mLoading or the report counts as changed. The same
  // goes for valueChanged of the number boxes.
  for (QPlainTextEdit *b : {txtEmailMessage_, txtFaxMessage_}) {
    connect(b, &QPlainTextEdit::textChanged, this, &frmSetupScheduledReports::Form_Dirty);
  }
  connect(cmbPrinter_, &QComboBox::activated, this, &frmSetupScheduledReports::Form_Dirty);
  connect(numPrinterCopies_, &QSpinBox::valueChanged, this, &frmSetupScheduledReports::Form_Dirty);
  // Looking at another destination changes nothing of the report.
  connect(tabDestination_, &QTabWidget::currentChanged, this, [this](int current) {
    // Disables the frames of the sub-pages not showing. A control keeps its own enabled setting
    // inside a disabled frame, so what whenClicked set for it takes effect again when its sub-page
    // becomes current.
    for (int i = 0; i < 5; ++i) {
      tabDestination_->widget(i)->setEnabled(i == current);
    }
  });
  return tabDestination_;
}

QWidget *frmSetupScheduledReports::buildStandardOptionsPage() {
  auto *page = new QFrame;
  page->setObjectName(QStringLiteral("fraStandardOptions"));
  auto *form = new QFormLayout(page);
  txtReportFileName_ =
      box(page, "txtReportFileName", 50,
          QStringLiteral("Enter the desired export file name (without extension)"));
  auto *cmdWildcards = button(page, "cmdFilenameWildcards", QStringLiteral("{ }"),
                              QStringLiteral("Click here to add a special naming convention"));
  auto *menu = new QMenu(cmdWildcards);
  menu->setObjectName(QStringLiteral("mnuFilenameWildcards"));
  // Each entry inserts its pattern at the cursor, replacing any selected text. The lambda may keep
  // the bare pointer w because it points to a string literal, which lives as long as the program.
  // fileNameChanged then adapts the number box, as a newly added {####} makes the number count.
  for (const char *w : {"{yyyymmdd}", "{yymmdd}", "{hhmmss}", "{hhmm}", "{######}", "{#####}",
                        "{####}", "{###}", "{##}"}) {
    menu->addAction(QLatin1String(w), this, [this, w] {
      txtReportFileName_->insert(QLatin1String(w));
      txtReportFileName_->setFocus();
      fileNameChanged();
    });
  }
  connect(cmdWildcards, &QPushButton::clicked, this, [cmdWildcards, menu] {
    menu->popup(cmdWildcards->mapToGlobal(QPoint(0, cmdWildcards->height())));
  });
  auto *nameRow = new QHBoxLayout;
  nameRow->addWidget(txtReportFileName_, 1);
  nameRow->addWidget(cmdWildcards);
  auto *lblReportFileName = new QLabel(QStringLiteral("Report File Na&me:"), page);
  lblReportFileName->setObjectName(QStringLiteral("lblReportFileName"));
  lblReportFileName->setBuddy(txtReportFileName_);
  form->addRow(lblReportFileName, nameRow);
  numNextFileNumber_ = new setupkit::NumberEdit(page, 0, 999999);
  numNextFileNumber_->setObjectName(QStringLiteral("numNextFileNumber"));
  numNextFileNumber_->setToolTip(QStringLiteral("Enter or select the next sequential file number"));
  form->addRow(QStringLiteral("Next Se&quential File Number:"), numNextFileNumber_);
  // The row position is the stored compression value: 0 for "None", 1 for "Zip File" and -1 when
  // nothing is selected. An entry added in front would shift the stored values.
  cmbFileCompression_ =
      list(page, "cmbFileCompression", {QStringLiteral("None"), QStringLiteral("Zip File")});
  form->addRow(QStringLiteral("C&ompression:"), cmbFileCompression_);
  txtZipPassword_ = box(page, "txtZipPassword", 50);
  form->addRow(QStringLiteral("&Zip File Password:"), txtZipPassword_);
  // Starts empty because its entries depend on which destinations are on. FillFileExistsActions
  // fills it.
  cmbFileExistsAction_ = list(page, "cmbFileExistsAction", {});
  form->addRow(QStringLiteral("&Action if File Exists:"), cmbFileExistsAction_);
  connect(txtReportFileName_, &QLineEdit::textEdited, this,
          &frmSetupScheduledReports::fileNameChanged);
  connect(txtReportFileName_, &QLineEdit::editingFinished, this,
          &frmSetupScheduledReports::validateReportFileName);
  connect(numNextFileNumber_, &QSpinBox::valueChanged, this, &frmSetupScheduledReports::Form_Dirty);
  connect(cmbFileCompression_, &QComboBox::activated, this,
          &frmSetupScheduledReports::compressionClicked);
  connect(txtZipPassword_, &QLineEdit::textEdited, this, &frmSetupScheduledReports::Form_Dirty);
  connect(cmbFileExistsAction_, &QComboBox::activated, this, &frmSetupScheduledReports::Form_Dirty);
  return page;
}

QWidget *frmSetupScheduledReports::buildScriptsPage() {
  tabScripts_ = new QTabWidget;
  tabScripts_->setUsesScrollButtons(false);
  tabScripts_->setObjectName(QStringLiteral("tabScripts"));
  // The order of these names is the numbering used for script_ throughout: 0 pre-print, 1
  // post-print, 2 custom options, 3 filter parameters, 4 miscellaneous. The texts in setSettings,
  // the indexes in LoadReportDefinition and the shown flags of a ScriptsPage follow it.
  const char *names[] = {"txtScriptPrePrintQueries", "txtScriptPostPrintQueries",
                         "txtScriptCustomOptions", "txtScriptFilterParameters", "txtScriptMisc"};
  const char *captions[] = {"&Pre-Print Queries", "&Post-Print &Queries", "Custom &Options",
                            "Filt&er Parameters", "&Miscellaneous"};
  for (int i = 0; i < 5; ++i) {
    script_[i] = new QPlainTextEdit;
    script_[i]->setObjectName(QLatin1String(names[i]));
    script_[i]->setReadOnly(true);
    QPalette grey = script_[i]->palette();
    grey.setColor(QPalette::Base, QColor(224, 224, 224));
    script_[i]->setPalette(grey);
    tabScripts_->addTab(script_[i], QLatin1String(captions[i]));
  }
  // Only the box of the current sub-page takes part in the Tab order.
  connect(tabScripts_, &QTabWidget::currentChanged, this, [this](int current) {
    for (int i = 0; i < 5; ++i) {
      script_[i]->setEnabled(i == current);
    }
    // Moves the focus only when the script pages are on the screen. The current sub-page also
    // changes while cmdEdit_Click prepares a report, and the focus should not go to a box that is
    // not showing.
    if (current >= 0 && tabScripts_->isEnabled() && tabScripts_->isVisible()) {
      script_[current]->setFocus();
    }
  });
  // The handler above was connected after the tabs were added, so it has not run for the first
  // one. This loop sets the starting state it would have made, with box 0 enabled and the other
  // four disabled.
  for (int i = 1; i < 5; ++i) {
    script_[i]->setEnabled(false);
  }
  return tabScripts_;
}

// Marks the edit as changed and decides whether Save can be used. The Trigger page is visible once
// a report definition has been chosen, so a new report with just a description typed becomes
// dirty, and Cancel asks, but Save stays off. Changes made while loading or on the browse page do
// not count.
void frmSetupScheduledReports::Form_Dirty() {
  if (mLoading || tabReports_->currentIndex() == pgBrowse) {
    return;
  }
  mDirty = true;
  cmdSave_->setEnabled(tabReports_->isTabVisible(pgTrigger));
}

// "No" is the default button, so pressing Enter without reading does not delete a report or
// discard changes. Any answer other than Yes gives false.
bool frmSetupScheduledReports::confirm(const QString &question) {
  return modMsgBox::MsgBox(question, modMsgBox::vbYesNo | modMsgBox::vbQuestion |
                                         modMsgBox::vbDefaultButton2) == modMsgBox::IDYES;
}

// False when the report is not in the list as last drawn. rowChanged is called directly because
// currentCellChanged is not sent when the cell is already the current one; otherwise it merely
// runs twice with the same result.
bool frmSetupScheduledReports::selectReport(int rptKey) {
  const int row = int(rowKey_.indexOf(rptKey));
  if (row < 0) {
    return false;
  }
  dbgBrowse_->setCurrentCell(row, 0);
  rowChanged();
  return true;
}

// The common last step of New and Edit, called after the controls are filled. The timer has to
// stop because a refresh calls rowChanged, which would replace the title and mSelectedRptKey in
// the middle of the edit. The Report Name page is shown and made current before the browse page is
// hidden, so the tab widget does not pick another page itself. Save and mDirty are reset here, so
// the edit starts unchanged.
void frmSetupScheduledReports::enterEditMode() {
  editing_ = true;
  timBrowse_.stop();
  fraButtons_->setVisible(false);
  fraSave_->setVisible(true);
  cmdSave_->setEnabled(false);
  tabReports_->setTabVisible(pgReportName, true);
  tabReports_->setCurrentIndex(pgReportName);
  tabReports_->setTabVisible(pgBrowse, false);
  mDirty = false;
  if (isVisible()) {
    txtReportDesc_->setFocus();
  }
}

// Leaves the edit state and is the reverse of enterEditMode. The browse page is made visible and
// current before the others are hidden, so that hiding them does not move the selection through
// the edit pages. RefreshBrowseGrid then reads the list anew and goes back to the row of
// mSelectedRptKey. The caller must have dealt with session_ first.
void frmSetupScheduledReports::browseMode() {
  tabReports_->setTabVisible(pgBrowse, true);
  tabReports_->setCurrentIndex(pgBrowse);
  for (int i = 1; i < tabReports_->count(); ++i) {
    tabReports_->setTabVisible(i, false);
  }
  fraSave_->setVisible(false);
  fraButtons_->setVisible(true);
  mDirty = false;
  editing_ = false;
  RefreshBrowseGrid();
  timBrowse_.start();
  setupkit::redrawQueue();
}

// The report list is read first: if that fails, FillReportList has shown the message and the
// window stays in the browse state, untouched. A new report has no edit session, so session_ is
// empty and saveEdit passes a null pointer to save.
void frmSetupScheduledReports::cmdNew_Click() {
  if (!FillReportList()) {
    return;
  }
  session_.reset();
  mLoading = true;
  customOptions_->clear();
  // Default settings have newReport set and no keys, and setSettings stores them in edit_.
  // closeEvent uses that flag to choose its question and LoadReportDefinition to decide whether to
  // show the definition's description.
  setSettings(ScheduledReportSettings());
  txtReportName_->clear();
  txtReportDesc_->clear();
  lblReportTitle_->clear();
  lblReportListDesc_->setText(QStringLiteral("Description"));
  fraReportList_->setVisible(true);
  // The report pages come with the report choice.
  for (int i = pgTrigger; i < tabReports_->count(); ++i) {
    tabReports_->setTabVisible(i, false);
  }
  enterEditMode();
  mLoading = false;
  // Comes after enterEditMode, which gives the focus to the description box. For a new report the
  // first step is choosing from the list, so the focus moves there.
  if (isVisible()) {
    lstReportList_->setFocus();
  }
}

// Opens the selected report for editing. openReport fills session_ and s, and nothing in the
// window changes unless it returns Opened. After that the controls are filled with mLoading held,
// then the pages are shown, and enterEditMode comes last so that it clears whatever the filling
// left in mDirty and the Save button.
void frmSetupScheduledReports::cmdEdit_Click() {
  const int row = dbgBrowse_->currentRow();
  if (row < 0 || row >= rowKey_.size() || !cmdEdit_->isEnabled()) {
    return;
  }
  ScheduledReportSettings s;
  switch (openReport(rowKey_.at(row), rowIuqid_.at(row), &session_, &s)) {
  case EditResult::Locked:
    modMsgBox::MsgBox(lockedMessage(), modMsgBox::vbExclamation);
    return;
  case EditResult::NotAtRest:
  case EditResult::Gone:
    // It started running or went since the list was drawn: the list shows
    // that.
    RefreshBrowseGrid();
    return;
  case EditResult::Opened:
    break;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  mLoading = true;
  // The definition gives the name shown; the stored settings the rest.
  QString error;
  // A definition that can't be read does not stop the edit. The name box then shows the reportName
  // that openReport left in s, and the stored settings can still be changed.
  if (const auto d = ReadReportDefinition(s.rptExternalKey, &error)) {
    s.reportName = displayName(*d);
  }
  customOptions_->clear();
  setSettings(s);
  fraReportList_->setVisible(false);
  lblReportTitle_->setText(s.description);
  const ScriptsPage page = scriptsPage(s.scripts);
  tabReports_->setTabEnabled(pgScripts, page.enabled);
  for (int i = 0; i < 5; ++i) {
    tabScripts_->setTabVisible(i, page.shown[i]);
  }
  // A current below 0 means there is no sub-page to choose, and the tab stays where it was.
  if (page.current >= 0) {
    tabScripts_->setCurrentIndex(page.current);
  }
  bool customPage = false;
  // The stored option values are loaded only after the script has been applied successfully. With
  // an empty script or a failed one the Custom Options tab is visible but disabled.
  if (!s.scripts.customOptions.isEmpty() &&
      customOptions_->applyScript(s.scripts.customOptions).ok) {
    customOptions_->loadValues(setupkit::OptionAccess::forReport(s.rptKey));
    customPage = true;
  }
  tabReports_->setTabEnabled(pgCustomOptions, customPage);
  // Has to follow the custom options, because whether the per-customer entry is offered depends on
  // them. setSettings kept that entry for any stored special value other than 0; if the options do
  // not offer it, the list falls back to "None" here.
  FillSpecialDestinationLists();
  for (int p : {pgTrigger, pgDestination, pgStandardOptions, pgCustomOptions, pgError}) {
    tabReports_->setTabVisible(p, true);
  }
  // The scripts stay out of sight until the Scripts button is pressed. cmdViewCustomScripts_Click
  // shows the page, and the button is enabled just when there is a script page to show.
  tabReports_->setTabVisible(pgScripts, false);
  cmdViewCustomScripts_->setEnabled(page.enabled);
  enterEditMode();
  mLoading = false;
  setupkit::redrawQueue();
  QApplication::restoreOverrideCursor();
}

void frmSetupScheduledReports::cmdDelete_Click() {
  const int row = dbgBrowse_->currentRow();
  if (row < 0 || row >= rowKey_.size() || !cmdDelete_->isEnabled()) {
    return;
  }
  // Both keys are copied before the question is asked, and the timer is stopped, so the answer
  // applies to the row the user selected even if the question stays open for a long time.
  const int key = rowKey_.at(row), iuqid = rowIuqid_.at(row);
  timBrowse_.stop();
  // The && keeps deleteReport from running without a Yes, and the message appears only when the
  // user agreed and the deletion failed. In each case the list is read again and the timer
  // restarted.
  if (confirm(QStringLiteral("Are you sure you want to delete the selected scheduled Report?")) &&
      !deleteReport(key, iuqid)) {
    modMsgBox::MsgBox(QStringLiteral("The selected scheduled report could not be deleted: it is "
                                     "running or being configured, or the database refused the "
                                     "change. Nothing was deleted."),
                      modMsgBox::vbExclamation);
  }
  RefreshBrowseGrid();
  setupkit::redrawQueue();
  timBrowse_.start();
}

namespace {
// Shared by the two ways a save can fail: the wrapper in cmdSave_Click and a SaveResult that is
// not ok.
const char kNotSaved[] = "The scheduled report was not saved; nothing was changed.";
} // namespace

// saveEdit hides the Save row before it writes. If the wrapper reports that the save did not run
// through, the row is shown again, or the user would be left on the edit pages with neither Save
// nor Cancel.
void frmSetupScheduledReports::cmdSave_Click() {
  if (!setupkit::SaveOrSayWhyNot(QString::fromLatin1(kNotSaved), [this] { saveEdit(); })) {
    fraSave_->setVisible(true);
  }
}

// Collects the controls, checks them, writes and returns to the list. A failed check or a failed
// write returns early with editing_ and session_ as they were, so the user can correct the entry
// and save again or cancel.
void frmSetupScheduledReports::saveEdit() {
  if (!editing_) {
    return;
  }
  customOptions_->validateEnteredAccounts();
  ScheduledReportSettings s = settings();
  // check changes s as well as testing it, since it trims texts. The copy is therefore written
  // back to the boxes below before a failure is shown, and the same trimmed copy goes to save.
  const std::optional<ReportCheckFailure> failure = check(s);
  {
    // The boxes the checks trimmed keep their trimmed text.
    const bool wasLoading = mLoading;
    // Some of these boxes send textChanged when set by code, and putting back a trimmed text is no
    // edit by the user. The flag's earlier value is restored afterwards instead of being cleared.
    mLoading = true;
    const std::pair<QLineEdit *, QString> trimmed[] = {
        {txtReportDesc_, s.description},
        {txtEmailTo_, s.destinations.emailTo},
        {txtFaxTo_, s.destinations.faxTo},
        {txtDiskFolder_, s.destinations.diskFolder},
        {txtFTPServer_, s.destinations.ftpServer},
        {txtFTPUserID_, s.destinations.ftpUserId},
        {txtFTPPassword_, s.destinations.ftpPasswordText},
        {txtReportFileName_, s.file.fileName}};
    for (const auto &[box, text] : trimmed) {
      // Setting a line edit's text moves its cursor to the end and clears its undo history, so a
      // box whose text is already right is left alone.
      if (box->text() != text) {
        box->setText(text);
      }
    }
    mLoading = wasLoading;
  }
  if (failure) {
    showCheckFailure(*failure);
    return;
  }
  // The buttons are out of reach while the save runs, so neither a second Save nor a Cancel can be
  // clicked during it. Each failing path has to show the row again; on success browseMode hides it
  // anyway.
  fraSave_->setVisible(false);
  const SaveResult r = save(s, session_.get(), [this](const setupkit::OptionAccess &store) {
    customOptions_->saveValues(store);
  });
  if (!r.ok) {
    fraSave_->setVisible(true);
    setupkit::SayNotSaved(QString::fromLatin1(kNotSaved), r.error);
    return;
  }
  session_.reset(); // releases the "IR" lock
  // The saved copy becomes the current edit, and its key becomes the selection, so
  // RefreshBrowseGrid, called from browseMode, lands on the saved report even when it is new in
  // the list.
  edit_ = s;
  mSelectedRptKey = r.rptKey;
  browseMode();
}

// Asks only when something changed. A new report has no session and there is nothing to put back;
// for an existing one cancel() must run before the session is destroyed. closeEvent uses this
// method too, after clearing mDirty to avoid a second question.
void frmSetupScheduledReports::cmdCancel_Click() {
  if (mDirty && !confirm(QStringLiteral("Do you want to discard all changes?"))) {
    return;
  }
  if (session_) {
    session_->cancel();
    session_.reset(); // releases the "IR" lock
  }
  browseMode();
}

// Receives the events of the whole application, because the constructor installs it on qApp;
// windowKeyTarget picks out the key presses meant for this window. The cast to QKeyEvent relies on
// it returning a widget for key events alone. tabReports_ is tested because the filter is
// installed before the tabs are created.
bool frmSetupScheduledReports::eventFilter(QObject *watched, QEvent *event) {
  QWidget *w = windowkeys::windowKeyTarget(this, watched, event);
  if (w && tabReports_ &&
      windowkeys::pageKeyPress(pageKeys_, tabReports_, w, static_cast<QKeyEvent *>(event),
                               /*settle=*/true)) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Closing during an edit asks with wording that fits a new or an existing report, and a No keeps
// the window open. Otherwise the edit is cancelled first, so the session is given back before the
// window goes.
void frmSetupScheduledReports::closeEvent(QCloseEvent *event) {
  if (editing_) {
    if (mDirty &&
        !confirm(edit_.newReport
                     ? QStringLiteral("Do you want to discard the new Report?")
                     : QStringLiteral("Do you want to discard all changes to this Report?"))) {
      event->ignore();
      return;
    }
    // The user has just agreed to discard, so the flag is cleared to keep cmdCancel_Click from
    // asking the same thing again.
    mDirty = false;
    cmdCancel_Click();
  }
  // Must come after cmdCancel_Click, because that goes through browseMode, which starts the timer
  // again.
  timBrowse_.stop();
  event->accept();
}

void frmSetupScheduledReports::reject() {
  // Escape does what the Cancel button of the page showing does: on an edit
  // page it cancels the edit (asking first when something changed), on the
  // list (whose Close comes here too) it closes the window.
  if (editing_) {
    cmdCancel_Click();
    return;
  }
  // close() goes through closeEvent, which stops the refresh timer before the window closes.
  // Calling QDialog::reject here would hide the window without that step.
  close();
}

void frmSetupScheduledReports::customClicked() {
  const QString nl = QStringLiteral("\r\n");
  QStringList lines{
      QStringLiteral(
          "Existing reports can be customized for you and new reports can be developed for you."),
      QStringLiteral("Your custom reports will be integrated into this Reports module, and the "
                     "report menu in other modules."),
      QString(),
      QStringLiteral("Some of the common reasons for creating custom reports include: "),
      QString(),
      QStringLiteral("   o Adding Fields, Bar Codes, or Graphics to a report"),
      QStringLiteral("   o Adding Additional Report Option Parameters"),
      QStringLiteral("   o Adding Company Letterhead to a report"),
      QStringLiteral("   o Adding a report in Another Language"),
      QStringLiteral("   o Reports for Business-Specific Requirements"),
      QString(),
      QStringLiteral("To receive a quote on a custom report change or a new custom report,"),
      QStringLiteral("e-mail your requirements to ") + makeraddresses::SupportEmail() +
          QLatin1Char('.'),
      QString(),
      QStringLiteral("See the 'Custom Reports' section in the user guide for more information.")};
  modMsgBox::MsgBox(lines.join(nl), modMsgBox::vbInformation);
}

// Rebuilds the grid and the four row lists, which run parallel to its rows: entry i of rowKey_,
// rowIuqid_, rowStatus_ and rowDesc_ belongs to grid row i. The query is opened before anything is
// cleared, so if opening it raises, the old list stays whole.
void frmSetupScheduledReports::RefreshBrowseGrid() {
  const int keep = mSelectedRptKey;
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(browseQuery());
  rowIuqid_.clear();
  rowStatus_.clear();
  rowKey_.clear();
  rowDesc_.clear();
  // Removing and adding rows changes the current cell. Without the block rowChanged would run
  // against half-filled lists and overwrite mSelectedRptKey. The block lasts until the method
  // returns, which is why rowChanged is called by hand at the end.
  const QSignalBlocker block(dbgBrowse_);
  dbgBrowse_->setRowCount(0);
  int current = 0;
  for (int row = 0; !rs.Eof(); rs.MoveNext(), ++row) {
    const rt::Variant status = rs.value(QStringLiteral("IUQStatus"));
    rowKey_ << rt::CLng(rs.value(QStringLiteral("RptKey")));
    rowIuqid_ << rt::CLng(rs.value(QStringLiteral("IUQID")));
    // A null status is taken as 1, so rowStatus_ always holds a number for browseButtons and
    // statusColour.
    rowStatus_ << (status.isNull() ? 1 : rt::CLng(status));
    rowDesc_ << rt::TextOf(rs.value(QStringLiteral("Description")));
    // Finds the row that was selected before. Row 0 is already the default, so only later rows are
    // tested and the first match wins. With 42 selected and the keys 17, 42, 58 the result is row
    // 1; if 42 has gone, it is row 0.
    if (rowKey_.last() == keep && current == 0 && row > 0) {
      current = row;
    }
    dbgBrowse_->insertRow(row);
    const QString cells[] = {rowDesc_.last(), rt::TextOf(rs.value(QStringLiteral("Status"))),
                             rt::TextOf(rs.value(QStringLiteral("Next Time"))),
                             rt::TextOf(rs.value(QStringLiteral("Last Time")))};
    for (int c = 0; c < 4; ++c) {
      auto *item = new QTableWidgetItem(cells[c]);
      if (c == 1) {
        const QColor bg = statusColour(rowStatus_.last());
        if (bg.isValid()) {
          item->setBackground(bg);
          item->setForeground(palette().color(QPalette::WindowText));
        }
      }
      dbgBrowse_->setItem(row, c, item);
    }
  }
  // With no rows there is nothing for rowChanged to read, so the title and the three row buttons
  // are reset here.
  if (rowKey_.isEmpty()) {
    lblReportTitle_->clear();
    cmdEdit_->setEnabled(false);
    cmdDisable_->setEnabled(false);
    cmdDelete_->setEnabled(false);
    return;
  }
  dbgBrowse_->setCurrentCell(current, 0);
  rowChanged();
}

// Brings the title and the buttons in line with the current row and remembers its key, which is
// how the selection survives the next refresh. The bounds check covers a grid without a current
// row, where currentRow() is -1. Buttons are left alone when browseButtons says so.
void frmSetupScheduledReports::rowChanged() {
  const int row = dbgBrowse_->currentRow();
  if (row < 0 || row >= rowKey_.size()) {
    return;
  }
  lblReportTitle_->setText(rowDesc_.at(row));
  mSelectedRptKey = rowKey_.at(row);
  const BrowseButtons b = browseButtons(rowStatus_.at(row));
  if (!b.change) {
    return;
  }
  cmdEdit_->setEnabled(b.edit);
  cmdDisable_->setEnabled(b.disable);
  cmdDelete_->setEnabled(b.remove);
  // Enter goes to Edit for a row that suggests it and to Close otherwise. Both calls are needed so
  // that exactly one of the two is the default.
  cmdEdit_->setDefault(b.editDefault);
  cmdClose_->setDefault(!b.editDefault);
}

void frmSetupScheduledReports::cmdDisable_Click() {
  const int row = dbgBrowse_->currentRow();
  if (row < 0 || row >= rowKey_.size()) {
    return;
  }
  // This tests the status as the list last showed it, which may be out of date. disableReport
  // checks again in its update, so its result is not needed here: the refresh shows the status the
  // row really has.
  const int status = rowStatus_.at(row);
  if (status != setupkit::psPaused && status != setupkit::psWaiting) {
    return;
  }
  disableReport(rowIuqid_.at(row), rowDesc_.at(row));
  RefreshBrowseGrid();
  setupkit::redrawQueue();
}

// Redraws the caption and mark of one sub-page, or of all five with a negative subPage. The state
// comes from the controls through settings(), so a control must be changed before this is called.
// markedCaption trims before it adds its two spaces, so repeated calls do not pile them up: "
// Fa&x" stays "  Fa&x".
void frmSetupScheduledReports::RefreshDestinationPage(int subPage) {
  const ReportDestinations d = settings().destinations;
  for (int i = 0; i < 5; ++i) {
    if (subPage >= 0 && i != subPage) {
      continue;
    }
    const bool enabled = tabDestination_->isTabEnabled(i);
    tabDestination_->setTabText(i, markedCaption(tabDestination_->tabText(i), enabled));
    if (enabled) {
      tabDestination_->setTabIcon(i, d.subPageOn(i) ? setupkit::greenMarkIcon()
                                                    : setupkit::redMarkIcon());
    } else {
      tabDestination_->setTabIcon(i, QIcon());
    }
  }
  // Runs even when one sub-page was redrawn, because turning any destination on or off can change
  // the file actions and whether the Standard Options page is needed at all.
  FillFileExistsActions();
}

// Applies the "When" choice of sub-page 0, 1 or 2 to its other inputs. It is called for a user's
// choice and also from setSettings and FillSpecialDestinationLists; during loading mLoading makes
// the Form_Dirty call do nothing.
void frmSetupScheduledReports::whenClicked(int subPage) {
  Form_Dirty();
  RefreshDestinationPage(subPage);
  const bool on = ReportDestinations::on(cmbWhen_[subPage]->currentIndex());
  // A list holding just "None" offers no choice, so it stays disabled even when the destination is
  // on. fillSpecial must therefore run before this method.
  cmbSpecial_[subPage]->setEnabled(on && cmbSpecial_[subPage]->count() > 1);
  QList<QWidget *> inputs;
  if (subPage == dpPrinter) {
    inputs = {cmbPrinter_, numPrinterCopies_};
  } else if (subPage == dpEmail) {
    inputs = {txtEmailTo_, txtEmailCC_, txtEmailBCC_, txtEmailSubject_, txtEmailMessage_};
  } else {
    inputs = {txtFaxTo_, txtFaxMessage_};
  }
  for (QWidget *w : inputs) {
    w->setEnabled(on);
  }
}

// Offers or withdraws the per-customer entry in the three lists, depending on the custom options
// as they stand. whenClicked follows each refill because the number of entries decides whether the
// list is enabled. Disabled sub-pages are passed over and keep their lists.
void frmSetupScheduledReports::FillSpecialDestinationLists() {
  const bool perCustomer =
      customOptions_->customOptionsApplied() && customOptions_->offersPerCustomerDestinations();
  for (int i = 0; i < 3; ++i) {
    if (!tabDestination_->isTabEnabled(i)) {
      continue;
    }
    fillSpecial(cmbSpecial_[i], perCustomer);
    whenClicked(i);
  }
}

// Builds a ReportDestinations with just the three texts that ftpTestEnabled looks at. Whether the
// FTP destination is on is not considered here, so a caller that may have it off sets the button
// again afterwards, as setSettings does.
void frmSetupScheduledReports::ftpFieldsChanged() {
  Form_Dirty();
  ReportDestinations d;
  d.ftpServer = txtFTPServer_->text();
  d.ftpUserId = txtFTPUserID_->text();
  d.ftpPasswordText = txtFTPPassword_->text();
  cmdTestFTP_->setEnabled(d.ftpTestEnabled());
}

void frmSetupScheduledReports::FillFileExistsActions() {
  // The current item data is handed in so that the new list can be filled with the present choice
  // in mind. When no destination makes a file the result is empty: the page is disabled and the
  // list is not touched, so its choice is still there if a file destination is turned on again.
  const auto l = fileExistsList(settings().destinations, itemData(cmbFileExistsAction_));
  tabReports_->setTabEnabled(pgStandardOptions, bool(l));
  if (!l) {
    return;
  }
  cmbFileExistsAction_->clear();
  for (const auto &e : l->entries) {
    cmbFileExistsAction_->addItem(e.first, e.second);
  }
  cmbFileExistsAction_->setCurrentIndex(l->selected);
  cmbFileExistsAction_->setEnabled(l->enabled);
}

// Fits the number box to the counter pattern in the name. Signals are blocked because changing the
// range or the value would report an edit of the number; the change of the name has already been
// reported by Form_Dirty.
void frmSetupScheduledReports::fileNameChanged() {
  Form_Dirty();
  const CounterBox b = counterBox(txtReportFileName_->text(), numNextFileNumber_->value());
  const QSignalBlocker block(numNextFileNumber_);
  // A kept number above the pattern's largest value stays as it is.
  numNextFileNumber_->setMaximum(std::max(b.maximum, b.value));
  // Follows setMaximum on purpose, since a spin box cuts a value to its range. If counterBox gives
  // a maximum of 9999 and a value of 12345, the range is first widened to 12345 and the number
  // survives.
  numNextFileNumber_->setValue(b.value);
  numNextFileNumber_->setEnabled(b.enabled);
  numNextFileNumber_->setDigits(b.digits);
}

// Runs when the name box is left. setText does not send textEdited, so after a correction
// fileNameChanged is called directly; otherwise the number box would still follow a pattern that
// has just been removed.
void frmSetupScheduledReports::validateReportFileName() {
  const QString clean = cleanFileName(txtReportFileName_->text());
  if (clean != txtReportFileName_->text()) {
    txtReportFileName_->setText(clean);
    fileNameChanged();
  }
}

void frmSetupScheduledReports::compressionClicked() {
  Form_Dirty();
  // The state before the choice is collected from the box itself, with the echo mode standing for
  // masked, and zipPasswordBox returns the complete state after it. Text, echo mode and tag belong
  // together and are all replaced in one go.
  const ZipPasswordBox before{txtZipPassword_->text(),
                              txtZipPassword_->echoMode() == QLineEdit::Password,
                              txtZipPassword_->isEnabled(), zipPasswordTag_};
  const ZipPasswordBox z = zipPasswordBox(cmbFileCompression_->currentIndex(), before);
  txtZipPassword_->setText(z.text);
  txtZipPassword_->setEchoMode(z.masked ? QLineEdit::Password : QLineEdit::Normal);
  txtZipPassword_->setEnabled(z.enabled);
  zipPasswordTag_ = z.tag;
}

// Fills every page from s. The order matters in several places: lists before their selection, the
// range of the number box before its value, and the destinations before the file actions that
// depend on them. The handlers called along the way read the controls while they are partly
// filled, and the last RefreshDestinationPage(-1) puts right what they drew.
void frmSetupScheduledReports::setSettings(const ScheduledReportSettings &s) {
  const bool wasLoading = mLoading;
  mLoading = true;
  // Comes first because the handlers below call settings(), which starts from edit_. The
  // constructor passes edit_ itself as s, so nothing further down may alter edit_ while s is still
  // being read.
  edit_ = s;
  txtReportName_->setText(s.reportName);
  txtReportDesc_->setText(s.description);
  chkReportEnabled_->setChecked(s.enabled);
  schedule_->setLoading(true);
  schedule_->setSettings(s.schedule);
  schedule_->setLoading(false);
  const ReportDestinations &d = s.destinations;
  const int when[] = {d.printerWhen, d.emailWhen, d.faxWhen};
  const int special[] = {d.printerSpecial, d.emailSpecial, d.faxSpecial};
  for (int i = 0; i < 3; ++i) {
    cmbWhen_[i]->setCurrentIndex(when[i]);
    // Any special value other than 0 makes the per-customer entry available, so that the stored
    // choice can be found and is not lost before the custom options are known.
    // FillSpecialDestinationLists later removes the entry if it is not offered.
    fillSpecial(cmbSpecial_[i], special[i] != 0);
    cmbSpecial_[i]->setCurrentIndex(std::max(0, cmbSpecial_[i]->findData(special[i])));
  }
  int p = cmbPrinter_->findText(d.printer);
  // A stored printer that is no longer in the list shows as the first entry, "Windows Default
  // Printer", and settings() then returns that name.
  cmbPrinter_->setCurrentIndex(p < 0 ? 0 : p);
  numPrinterCopies_->setValue(d.printerCopies);
  txtEmailTo_->setText(d.emailTo);
  txtEmailCC_->setText(d.emailCC);
  txtEmailBCC_->setText(d.emailBCC);
  txtEmailSubject_->setText(d.emailSubject);
  txtEmailMessage_->setPlainText(d.emailBody);
  txtFaxTo_->setText(d.faxTo);
  txtFaxMessage_->setPlainText(d.faxBody);
  chkSaveDisk_->setChecked(d.disk);
  txtDiskFolder_->setText(d.diskFolder);
  chkSaveFTP_->setChecked(d.ftp);
  txtFTPServer_->setText(d.ftpServer);
  txtFTPUserID_->setText(d.ftpUserId);
  txtFTPPassword_->setText(d.ftpPasswordText);
  ftpPasswordTag_ = d.ftpPasswordTag;
  txtFTPFolder_->setText(d.ftpFolder);
  for (int i = 0; i < 3; ++i) {
    whenClicked(i);
  }
  txtDiskFolder_->setEnabled(d.disk);
  cmdDiskFolder_->setEnabled(d.disk);
  for (QLineEdit *b : {txtFTPServer_, txtFTPUserID_, txtFTPPassword_, txtFTPFolder_}) {
    b->setEnabled(d.ftp);
  }
  ftpFieldsChanged();
  // ftpFieldsChanged has just set this button from the three texts alone. This line adds the
  // condition that the FTP destination is on.
  cmdTestFTP_->setEnabled(d.ftp && d.ftpTestEnabled());
  const ReportFileOptions &f = s.file;
  txtReportFileName_->setText(f.fileName);
  // An earlier report may have left a smaller range behind. Without the full range the stored
  // number would be cut before fileNameChanged can judge it: after a range up to 99, a stored 1500
  // would arrive as 99.
  numNextFileNumber_->setMaximum(999999);
  numNextFileNumber_->setValue(f.nextFileNumber);
  fileNameChanged();
  cmbFileCompression_->setCurrentIndex(f.compression);
  txtZipPassword_->setText(f.zipPasswordText);
  // Set together with the text before compressionClicked runs, because that call passes both to
  // zipPasswordBox and takes the final state of the box from its answer.
  zipPasswordTag_ = f.zipPasswordTag;
  compressionClicked();
  RefreshDestinationPage(-1);
  // The refresh above may just have refilled the list, so the stored action is chosen last. If the
  // present destinations do not offer it, the first entry is used.
  cmbFileExistsAction_->setCurrentIndex(
      std::max(0, cmbFileExistsAction_->findData(f.existsAction)));
  const QString texts[] = {s.scripts.prePrint, s.scripts.postPrint, s.scripts.customOptions,
                           s.scripts.filterParameters, s.scripts.misc};
  for (int i = 0; i < 5; ++i) {
    script_[i]->setPlainText(texts[i]);
  }
  // Put back, not cleared: cmdNew_Click, cmdEdit_Click and the constructor hold the flag over a
  // longer stretch and still fill controls after this returns.
  mLoading = wasLoading;
}

// Starts from edit_ so that values without an input of their own, such as the keys, the status at
// the start of the edit and the chosen definition, are carried through to save. The other fields
// are then overwritten from the controls, untrimmed; trimming is left to check.
ScheduledReportSettings frmSetupScheduledReports::settings() const {
  ScheduledReportSettings s = edit_;
  s.description = txtReportDesc_->text();
  s.enabled = chkReportEnabled_->isChecked();
  s.schedule = schedule_->settings();
  ReportDestinations &d = s.destinations;
  d.printerWhen = cmbWhen_[0]->currentIndex();
  d.emailWhen = cmbWhen_[1]->currentIndex();
  d.faxWhen = cmbWhen_[2]->currentIndex();
  d.printerSpecial = itemData(cmbSpecial_[0]);
  d.emailSpecial = itemData(cmbSpecial_[1]);
  d.faxSpecial = itemData(cmbSpecial_[2]);
  d.printer = cmbPrinter_->currentText();
  d.printerCopies = numPrinterCopies_->value();
  d.emailTo = txtEmailTo_->text();
  d.emailCC = txtEmailCC_->text();
  d.emailBCC = txtEmailBCC_->text();
  d.emailSubject = txtEmailSubject_->text();
  d.emailBody = txtEmailMessage_->toPlainText();
  d.faxTo = txtFaxTo_->text();
  d.faxBody = txtFaxMessage_->toPlainText();
  d.disk = chkSaveDisk_->isChecked();
  d.diskFolder = txtDiskFolder_->text();
  d.ftp = chkSaveFTP_->isChecked();
  d.ftpServer = txtFTPServer_->text();
  d.ftpUserId = txtFTPUserID_->text();
  d.ftpPasswordText = txtFTPPassword_->text();
  d.ftpPasswordTag = ftpPasswordTag_;
  d.ftpFolder = txtFTPFolder_->text();
  ReportFileOptions &f = s.file;
  f.fileName = txtReportFileName_->text();
  f.nextFileNumber = numNextFileNumber_->value();
  f.existsAction = itemData(cmbFileExistsAction_);
  f.compression = cmbFileCompression_->currentIndex();
  f.zipPasswordText = txtZipPassword_->text();
  f.zipPasswordTag = zipPasswordTag_;
  // The script boxes are read-only: the scripts are kept as they came, with
  // their CR LF line ends, which the boxes would turn into LF.
  s.scripts = edit_.scripts;
  return s;
}

// Leads the user to the control a failed check names. The page is made visible before it is
// selected, and for the destinations the sub-page follows. The control is found by object name
// here or through the schedule editor; if neither knows it, the message still appears.
void frmSetupScheduledReports::showCheckFailure(const ReportCheckFailure &f) {
  tabReports_->setTabVisible(f.page, true);
  tabReports_->setCurrentIndex(f.page);
  if (f.subPage >= 0) {
    tabDestination_->setCurrentIndex(f.subPage);
  }
  QWidget *control = findChild<QWidget *>(f.control);
  if (!control) {
    control = schedule_->control(f.control);
  }
  if (!control) {
    modMsgBox::MsgBox(f.message, modMsgBox::vbExclamation);
    return;
  }
  const QPalette before = control->palette();
  QPalette red = before;
  red.setColor(QPalette::Base, QColor(255, 0, 0));
  // The red background marks the control while the message is open. Because MsgBox returns after
  // the answer, the saved palette can be put back right behind it, and the focus goes to the
  // control last.
  control->setPalette(red);
  modMsgBox::MsgBox(f.message, modMsgBox::vbExclamation);
  control->setPalette(before);
  control->setFocus();
}

// Signals are blocked during the refill, and the first entry is chosen until setSettings selects
// the report's own printer.
void frmSetupScheduledReports::fillPrinterList() {
  const QSignalBlocker block(cmbPrinter_);
  cmbPrinter_->clear();
  cmbPrinter_->addItems(reportPrinterList(printers::printerProvider().printers()));
  cmbPrinter_->setCurrentIndex(0);
}

// The printer list begins with "Windows Default Printer", so a count above 1 means that at least
// one installed printer was found. E-mail and fax need their method to be other than 0, while the
// folder and FTP destinations are offered without a condition.
void frmSetupScheduledReports::setDestinationPagesEnabled() {
  tabDestination_->setTabEnabled(dpPrinter, cmbPrinter_->count() > 1);
  tabDestination_->setTabEnabled(dpEmail, gEmailMethod != 0);
  tabDestination_->setTabEnabled(dpFax, gFaxMethod != 0);
  tabDestination_->setTabEnabled(dpDisk, true);
  tabDestination_->setTabEnabled(dpFTP, true);
}

bool frmSetupScheduledReports::FillReportList() {
  QString error;
  const QList<ReportListEntry> entries = ReadReportList(&error);
  if (!error.isEmpty()) {
    modMsgBox::MsgBox(error, modMsgBox::vbExclamation);
    return false;
  }
  // Clearing and filling the list must not look like a choice of report, which would load a
  // definition. listedRow_ is reset along with it, since it refers to rows of the old list.
  const QSignalBlocker block(lstReportList_);
  lstReportList_->clear();
  for (const ReportListEntry &e : entries) {
    auto *item = new QListWidgetItem(e.text, lstReportList_);
    item->setData(Qt::UserRole, e.id);
  }
  lstReportList_->setCurrentRow(-1);
  listedRow_ = -1;
  return true;
}

// Takes over a report definition into the current edit and returns an empty string, or the error
// text with nothing changed. applyDefinition works on a copy of the whole form; only the
// definition's fields, the copies and the scripts are taken back from it, so the user's other
// entries are left as they are.
QString frmSetupScheduledReports::LoadReportDefinition(int id) {
  QString error;
  const std::optional<ReportDefinition> d = ReadReportDefinition(id, &error);
  if (!d) {
    return error;
  }
  ScheduledReportSettings s = settings();
  applyDefinition(s, *d, gDatabaseFormat);
  edit_.rptExternalKey = s.rptExternalKey;
  edit_.rptName = s.rptName;
  edit_.reportFileNameRPT = s.reportFileNameRPT;
  edit_.reportName = s.reportName;
  txtReportName_->setText(s.reportName);
  if (edit_.newReport) {
    lblReportListDesc_->setText(d->description);
  }
  if (s.destinations.printerCopies != numPrinterCopies_->value()) {
    numPrinterCopies_->setValue(s.destinations.printerCopies);
  }
  // The scripts are kept in edit_ because settings() takes them from there and not from the
  // read-only boxes, which serve for display.
  edit_.scripts = s.scripts;
  script_[2]->setPlainText(s.scripts.customOptions);
  script_[3]->setPlainText(s.scripts.filterParameters);
  script_[4]->setPlainText(s.scripts.misc);
  const ScriptsPage page = scriptsPage(s.scripts);
  tabReports_->setTabEnabled(pgScripts, page.enabled);
  if (page.enabled) {
    for (int i = 0; i < 4; ++i) {
      tabScripts_->setTabVisible(i, page.shown[i]);
    }
    tabScripts_->setCurrentIndex(page.current);
  }
  tabScripts_->setTabVisible(4, page.shown[4]);
  return QString();
}

// Reacts to a selected entry: loads its definition, fills in the description, prepares the custom
// options and shows the remaining pages. On an error the window goes back to the entry chosen
// before.
void frmSetupScheduledReports::lstReportList_Click() {
  QListWidgetItem *item = lstReportList_->currentItem();
  if (!item || !item->isSelected()) {
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString error = LoadReportDefinition(item->data(Qt::UserRole).toInt());
  if (!error.isEmpty()) {
    // The wait cursor is taken off before the message, which would otherwise be shown under it.
    QApplication::restoreOverrideCursor();
    // The earlier choice stays, and so does its entry.
    {
      // Selecting the earlier row again would send itemSelectionChanged and load that definition a
      // second time. listedRow_ is -1 when nothing was chosen before, which leaves the list
      // without a current entry.
      const QSignalBlocker block(lstReportList_);
      lstReportList_->setCurrentRow(listedRow_);
    }
    modMsgBox::MsgBox(error, modMsgBox::vbExclamation);
    return;
  }
  listedRow_ = lstReportList_->currentRow();
  txtReportDesc_->setText(item->text());
  const QString script = edit_.scripts.customOptions;
  if (!script.isEmpty()) {
    tabReports_->setTabEnabled(pgCustomOptions, true);
    if (!customOptions_->applyScript(script).ok) {
      tabReports_->setTabEnabled(pgCustomOptions, false);
    }
  } else {
    tabReports_->setTabEnabled(pgCustomOptions, false);
  }
  for (int page : {pgTrigger, pgDestination, pgStandardOptions, pgCustomOptions, pgError}) {
    tabReports_->setTabVisible(page, true);
  }
  tabReports_->setTabVisible(pgBrowse, false);
  cmdViewCustomScripts_->setEnabled(tabReports_->isTabEnabled(pgScripts) &&
                                    !tabReports_->isTabVisible(pgScripts));
  // Needed although setting the description may already have called it. On the first choice for a
  // new report the Trigger page was still hidden at that moment, so Save stayed disabled; now that
  // the page is visible this call enables it.
  Form_Dirty();
  QApplication::restoreOverrideCursor();
}

// Shows the script page on request. The button is disabled since the page then stays visible for
// the rest of the edit; browseMode hides it again.
void frmSetupScheduledReports::cmdViewCustomScripts_Click() {
  tabReports_->setTabVisible(pgScripts, true);
  tabReports_->setCurrentIndex(pgScripts);
  cmdViewCustomScripts_->setEnabled(false);
}

// Tests what the boxes hold now, saved or not. The input is built before the test starts, and the
// callback keeps the pages disabled while it runs so that the entries can't change under it.
void frmSetupScheduledReports::cmdTestFTP_Click() {
  const setupkit::FtpTestInput in =
      ftpTestInput(settings().destinations, ftpTestFolder(gDataFolder));
  setupkit::ShowFtpTest(in, [this](bool busy) {
    tabReports_->setEnabled(!busy);
    fraButtons_->setEnabled(!busy);
  });
}

void frmSetupScheduledReports::cmdDiskFolder_Click() {
  const QString chosen = g35Folders().BrowseToSelectFolder(
      QString(), QStringLiteral("Select the Report Folder"), false);
  // An empty result means no folder was chosen, and the box keeps its text. setText does not send
  // textEdited, so the change has to be reported through Form_Dirty here.
  if (!chosen.isEmpty()) {
    txtDiskFolder_->setText(mod35General::GetUNCPath(chosen));
    Form_Dirty();
  }
}

// Runs when the folder box is left and replaces the text with its trimmed form as GetUNCPath
// returns it. An empty text is not handed to GetUNCPath. The replacement is not reported as an
// edit, since typing in the box has already done that.
void frmSetupScheduledReports::validateDiskFolder() {
  const QString t = trimmedSpaces(txtDiskFolder_->text());
  const QString folder = t.isEmpty() ? t : mod35General::GetUNCPath(t);
  if (folder != txtDiskFolder_->text()) {
    txtDiskFolder_->setText(folder);
  }
}
