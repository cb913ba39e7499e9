/*
 * Runs the modal window that lists the scheduled imports and edits one at a time, changing between
 * the two by showing and hiding tabs and button bands. What the user does in a control goes
 * through changed() into opts_, and showOptions() carries opts_ back into the controls; syncing_
 * keeps that second step from counting as input, and isLoading_ does the same while an import is
 * loaded. An edit begins in cmdNew_Click or cmdEdit_Click and ends in saveEdit or cmdCancel_Click,
 * which return to browseMode. session_ holds the lock of an edited import for the length of the
 * edit and is null for a new one.
 */
#include "importsetup/frmSetupScheduledImports.h"

#include "environment/MakerAddresses.h"
#include "environment/WindowPageKeys.h"
#include "environment/cls35Folders.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/mod35General.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "imports/mod35Import.h"
#include "setupkit/BrowseList.h"
#include "setupkit/ConnectionTests.h"
#include "setupkit/InputWidgets.h"
#include "setupkit/ProcessList.h"
#include "setupkit/ScheduleEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace importsetup;
using setupkit::addBandButton;

namespace importsetup {

// Editable, so a source name can be typed without any sample file. NoInsert keeps typed names out
// of the list, which offerCandidates fills from the model.
MatchCombo::MatchCombo(QWidget *parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
}

// The list is refilled before the base class opens it, so the popup already leaves out columns
// that other rows have taken meanwhile.
void MatchCombo::showPopup() {
  if (aboutToOffer) {
    aboutToOffer();
  }
  QComboBox::showPopup();
}

// Refilled on focus as well, because the arrow keys step through the entries without ever opening
// the popup.
void MatchCombo::focusInEvent(QFocusEvent *event) {
  if (aboutToOffer) {
    aboutToOffer();
  }
  QComboBox::focusInEvent(event);
}

} // namespace importsetup

namespace {

QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength, const QString &tip = {}) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  // Qt cuts text set by the program to this length too, so a limit must leave room for whatever
  // showOptions puts in: the 30 asterisks that stand for a stored password, or the "Not
  // Applicable" text.
  e->setMaxLength(maxLength);
  e->setToolTip(tip);
  return e;
}

QComboBox *list(QWidget *parent, const char *name, const QStringList &items) {
  auto *c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  // The first item added becomes the current one. The pages connect their signals after making
  // their lists, so this first choice does not reach opts_.
  c->addItems(items);
  return c;
}

// Sets a box's text only when it differs, so that the cursor stays.
void setText(QLineEdit *e, const QString &t) {
  if (e->text() != t) {
    e->setText(t);
  }
}

// A password box: masked while it applies, "Not Applicable" otherwise.
void showPassword(QLineEdit *e, const PasswordBox &box) {
  e->setEchoMode(box.applicable ? QLineEdit::Password : QLineEdit::Normal);
  // Called from showOptions while syncing_ is set, which keeps the "Not Applicable" text from
  // being stored as the password.
  setText(e, box.applicable ? box.text : NotApplicableText());
  e->setEnabled(box.applicable);
}

QString chooseSampleFile(QWidget *parent, const QString &title, const QString &filter, int index,
                         const QString &defaultExtension) {
  // The stored form "text|patterns|text|patterns" as the file dialog takes it.
  const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  // Takes the text of each pair and drops its patterns, as Qt reads the patterns from the brackets
  // inside the text. "Text (*.txt)|*.txt|All (*.*)|*.*" has four parts, i is 0 and 2, and the
  // filters are "Text (*.txt)" and "All (*.*)". A last text without its partner is left out.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    filters << parts[i];
  }
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  // index counts from 1, so 2 selects filters.at(1); a value outside the list leaves the dialog at
  // its own first filter.
  if (index >= 1 && index <= filters.size()) {
    dialog.selectNameFilter(filters.at(index - 1));
  }
  // Drops the first character, the dot: ".csv" becomes "csv", and an empty extension stays empty.
  // An extension passed without its dot would lose a letter.
  dialog.setDefaultSuffix(defaultExtension.mid(1));
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
             ? dialog.selectedFiles().first()
             : QString();
}

} // namespace

// Returns a reference to one chooser shared by all windows of this class, so a caller can assign
// another function and have Open Sample run without the file dialog. A replacement must return an
// empty string for a cancelled choice.
frmSetupScheduledImports::SampleChooser &frmSetupScheduledImports::sampleChooser() {
  static SampleChooser chooser = chooseSampleFile;
  return chooser;
}

frmSetupScheduledImports::frmSetupScheduledImports(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSetupScheduledImports"));
  setWindowTitle(QStringLiteral("Scheduled Imports"));
  setModal(true);
  // The controls have to exist before the rest of the constructor, as the refresh and browseMode
  // work on them directly.
  buildWindow();
  setupkit::connectBrowseRefresh(timBrowse_, this, [this] { RefreshBrowseGrid(); });
  // Installed on the application, so eventFilter is called for the objects of other windows as
  // well and has to pick out what concerns this one.
  qApp->installEventFilter(this);
  windowkeys::installKeyGuard();
  RefreshBrowseGrid();
  browseMode();
}

frmSetupScheduledImports::~frmSetupScheduledImports() {
  // Taken off before the members and child widgets that eventFilter reads are destroyed.
  qApp->removeEventFilter(this);
}

void frmSetupScheduledImports::buildWindow() {
  auto *v = new QVBoxLayout(this);
  lblTitle_ = setupkit::newTitleLabel(QStringLiteral("Scheduled Imports"), this);
  lblImportTitle_ = new QLabel(QStringLiteral("Import Description"), this);
  lblImportTitle_->setObjectName(QStringLiteral("lblImportTitle"));
  // The description as it is typed: a label without a buddy shows an '&'
  // as itself.
  lblImportTitle_->setTextFormat(Qt::PlainText);
  v->addWidget(lblTitle_);
  v->addWidget(lblImportTitle_);

  tabImports_ = new QTabWidget(this);
  // Every tab shows whole: the window grows for a tab shown later rather
  // than scroll its captions.
  tabImports_->setUsesScrollButtons(false);
  tabImports_->setObjectName(QStringLiteral("tabImports"));
  v->addWidget(tabImports_, 1);

  dbgBrowse_ = setupkit::newBrowseGrid(tabImports_, &model_);
  // Fires for mouse, keyboard and program alike, so the title and the buttons follow the current
  // row however it was reached.
  connect(dbgBrowse_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { rowChange(); });
  connect(dbgBrowse_, &QTableView::doubleClicked, this, [this] {
    // A double click obeys the same rule as the Edit button, whose state rowChange sets from the
    // status of the row.
    if (cmdEdit_->isEnabled()) {
      cmdEdit_Click();
    }
  });
  // The order of the addTab calls from here on fixes the page indexes that pgList to pgError are
  // used for. Inserting or moving a page means changing those constants with it.
  tabImports_->addTab(dbgBrowse_, QStringLiteral("Scheduled &Imports"));
  tabImports_->addTab(buildNamePage(), QStringLiteral("Import &Name"));

  schedule_ = new setupkit::ScheduleEditor(setupkit::ScheduleVariant::imports(), this);
  schedule_->formDirty = [this] { Form_Dirty(); };
  // While a connection test runs, the pages and the save band are locked, so the settings under
  // test can be neither changed nor saved.
  schedule_->testBusy = [this](bool busy) {
    tabImports_->setEnabled(!busy);
    fraSave_->setEnabled(!busy);
  };
  // The data sources follow the trigger: the POP3 page only with the POP3
  // trigger.
  schedule_->triggerPageSwitched = [this] {
    if (!syncing_) {
      // Goes through the model instead of the tabs, because losing the POP3 trigger can also move
      // the chosen source back to the folder page; showOptions then shows both results.
      opts_.enableDataSourcePages(schedule_->settings().triggerKind);
      showOptions();
    }
  };
  tabImports_->addTab(schedule_->triggerPage(), QStringLiteral("Tri&gger"));
  tabImports_->addTab(buildDataSourcePage(), QStringLiteral("Data Source"));
  tabImports_->addTab(buildOptionsPage(), QStringLiteral("Standard Options"));
  tabImports_->addTab(buildFieldsPage(), QStringLiteral("Field Matching"));
  // This page holds no controls, and its tab is disabled again wherever the edit pages are made
  // visible.
  auto *custom = new QGroupBox;
  custom->setObjectName(QStringLiteral("fraOptionsCustom"));
  tabImports_->addTab(custom, QStringLiteral("C&ustom Options"));
  tabImports_->addTab(schedule_->errorPage(), QStringLiteral("&Error"));
  // Connected once all pages are in, since adding the first tab already changes the current page,
  // and pageSwitch would then run on a half-built window.
  connect(tabImports_, &QTabWidget::currentChanged, this, [this] { pageSwitch(); });

  // The list's buttons and the save band share the bottom of the window; browseMode and editMode
  // show one and hide the other.
  fraButtons_ = new QFrame(this);
  fraButtons_->setObjectName(QStringLiteral("fraButtons"));
  auto *bh = new QHBoxLayout(fraButtons_);
  bh->setContentsMargins(0, 0, 0, 0);
  cmdNew_ = addBandButton(fraButtons_, bh, "cmdNew", QStringLiteral("&New"),
                          QStringLiteral("Click here to add a new scheduled import"));
  cmdEdit_ = addBandButton(fraButtons_, bh, "cmdEdit", QStringLiteral("&Edit..."),
                           QStringLiteral("Click here to edit the selected scheduled import"));
  cmdDelete_ = addBandButton(fraButtons_, bh, "cmdDelete", QStringLiteral("&Delete"),
                             QStringLiteral("Click here to delete the selected scheduled import"));
  cmdDisable_ =
      addBandButton(fraButtons_, bh, "cmdDisable", QStringLiteral("Disa&ble"),
                    QStringLiteral("Click here to disable the selected scheduled import"));
  QPushButton *customButton =
      addBandButton(fraButtons_, bh, "cmdCustom", QStringLiteral("Custom"),
                    QStringLiteral("Click here for information on custom imports"));
  bh->addStretch(1);
  QPushButton *help = addBandButton(fraButtons_, bh, "cmdHelp", QStringLiteral("&Help"),
                                    QStringLiteral("Click here for help"));
  cmdClose_ = addBandButton(fraButtons_, bh, "cmdClose", QStringLiteral("&Close"),
                            QStringLiteral("Click here to close this window"));
  v->addWidget(fraButtons_);

  fraSave_ = new QFrame(this);
  fraSave_->setObjectName(QStringLiteral("fraSave"));
  auto *sh = new QHBoxLayout(fraSave_);
  sh->setContentsMargins(0, 0, 0, 0);
  sh->addStretch(1);
  cmdSave_ = addBandButton(fraSave_, sh, "cmdSave", QStringLiteral("&Save"),
                           QStringLiteral("Click here to save all changes"));
  cmdCancel_ =
      addBandButton(fraSave_, sh, "cmdCancel", QStringLiteral("&Cancel"),
                    QStringLiteral("Click here to cancel the edit without saving any changes"));
  QPushButton *help2 = addBandButton(fraSave_, sh, "cmdHelp", QStringLiteral("&Help"),
                                     QStringLiteral("Click here for help"));
  v->addWidget(fraSave_);

  connect(cmdNew_, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
  connect(cmdEdit_, &QPushButton::clicked, this, [this] { cmdEdit_Click(); });
  connect(cmdDisable_, &QPushButton::clicked, this, [this] { cmdDisable_Click(); });
  connect(cmdDelete_, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(customButton, &QPushButton::clicked, this, [this] { cmdCustom_Click(); });
  connect(help, &QPushButton::clicked, this, [] { mod35General::ShowHelp(); });
  connect(help2, &QPushButton::clicked, this, [] { mod35General::ShowHelp(); });
  // Goes through close() so that closeEvent gets to ask about unsaved changes and stop the timer.
  connect(cmdClose_, &QPushButton::clicked, this, [this] { close(); });
  connect(cmdSave_, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  resize(760, 560);
}

QWidget *frmSetupScheduledImports::buildNamePage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  fraImportList_ = new QGroupBox(page);
  fraImportList_->setObjectName(QStringLiteral("fraImportList"));
  auto *lv = new QVBoxLayout(fraImportList_);
  auto *lblImportList =
      new QLabel(QStringLiteral("Se&lect an Import to Schedule:"), fraImportList_);
  lblImportList->setObjectName(QStringLiteral("lblImportList"));
  lv->addWidget(lblImportList);
  lstImportList_ = new QListWidget(fraImportList_);
  lstImportList_->setObjectName(QStringLiteral("lstImportList"));
  lblImportList->setBuddy(lstImportList_);
  lstImportList_->setToolTip(QStringLiteral("Select an import to schedule"));
  lv->addWidget(lstImportList_);
  // The kind chosen is applied however it became the selected one: a click,
  // the arrow keys, a typed letter or the program.
  connect(lstImportList_, &QListWidget::itemSelectionChanged, this, [this] {
    // Clearing the selection in cmdNew_Click fires this signal too; isLoading_ keeps that from
    // being taken as a choice.
    if (!isLoading_) {
      lstImportList_Click();
    }
  });
  v->addWidget(fraImportList_, 1);

  fraImportName_ = new QGroupBox(page);
  fraImportName_->setObjectName(QStringLiteral("fraImportName"));
  auto *form = new QFormLayout(fraImportName_);
  txtImportName_ = lineEdit(fraImportName_, "txtImportName", 100);
  // Read-only and not disabled, so the name can still be selected and copied; the window colour as
  // background marks it as not for typing.
  txtImportName_->setReadOnly(true);
  QPalette grey = txtImportName_->palette();
  grey.setColor(QPalette::Base, palette().color(QPalette::Window));
  txtImportName_->setPalette(grey);
  txtImportDesc_ = lineEdit(fraImportName_, "txtImportDesc", 80,
                            QStringLiteral("Enter a description for this scheduled import"));
  chkImportEnabled_ = new QCheckBox(fraImportName_);
  chkImportEnabled_->setObjectName(QStringLiteral("chkImportEnabled"));
  chkImportEnabled_->setToolTip(QStringLiteral("Check this box to enable this scheduled import"));
  form->addRow(QStringLiteral("Import N&ame:"), txtImportName_);
  form->addRow(QStringLiteral("Descr&iption:"), txtImportDesc_);
  form->addRow(QStringLiteral("&Enabled:"), chkImportEnabled_);
  v->addWidget(fraImportName_);
  v->addStretch(0);
  // setText from the program fires this as well. Form_Dirty then sorts out what counts as a
  // change, while the title label follows the text in either case.
  connect(txtImportDesc_, &QLineEdit::textChanged, this, [this](const QString &t) {
    Form_Dirty();
    lblImportTitle_->setText(t);
  });
  // Uses clicked, which setChecked does not fire, so filling in the box from a loaded import does
  // not mark the form as changed.
  connect(chkImportEnabled_, &QCheckBox::clicked, this, [this] { Form_Dirty(); });
  return page;
}

// The way from a page control into opts_. While syncing_ is set the signal comes from showOptions
// or offerCandidates, and storing it would put a half-shown state back into the model. Pass reshow
// when apply alters more than the one value, such as a file type that brings its own extension;
// plain text boxes leave it out.
void frmSetupScheduledImports::changed(const std::function<void()> &apply, bool reshow) {
  if (syncing_) {
    return;
  }
  apply();
  Form_Dirty();
  if (reshow) {
    showOptions();
  }
}

QWidget *frmSetupScheduledImports::buildDataSourcePage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  tabDataSource_ = new QTabWidget(page);
  tabDataSource_->setUsesScrollButtons(false);
  tabDataSource_->setObjectName(QStringLiteral("tabDataSource"));
  v->addWidget(tabDataSource_);

  auto *fraDisk = new QGroupBox;
  fraDisk->setObjectName(QStringLiteral("fraDisk"));
  auto *dh = new QHBoxLayout;
  txtDiskFolder_ = lineEdit(fraDisk, "txtDiskFolder", 240,
                            QStringLiteral("Enter the folder in which to look for import files"));
  dh->addWidget(txtDiskFolder_, 1);
  auto *cmdDiskFolder = new QPushButton(QStringLiteral("..."), fraDisk);
  cmdDiskFolder->setObjectName(QStringLiteral("cmdDiskFolder"));
  dh->addWidget(cmdDiskFolder);
  auto *df = new QFormLayout(fraDisk);
  auto *lblDiskFolder = new QLabel(QStringLiteral("Source F&older:"), fraDisk);
  lblDiskFolder->setObjectName(QStringLiteral("lblDiskFolder"));
  lblDiskFolder->setBuddy(txtDiskFolder_);
  df->addRow(lblDiskFolder, dh);
  // The tab index is used directly as opts_.dataSourcePage, so the pages must be added in the
  // order of the DataSourcePage values, the hidden ones included.
  tabDataSource_->addTab(fraDisk, QStringLiteral("&Local Network Folder"));

  auto *fraFTP = new QGroupBox;
  fraFTP->setObjectName(QStringLiteral("fraFTP"));
  auto *ff = new QFormLayout(fraFTP);
  txtFTPServer_ = lineEdit(fraFTP, "txtFTPServer", 50);
  txtFTPUserID_ = lineEdit(fraFTP, "txtFTPUserID", 50);
  txtFTPPassword_ = lineEdit(fraFTP, "txtFTPPassword", 50);
  txtFTPPassword_->setEchoMode(QLineEdit::Password);
  txtFTPFolder_ = lineEdit(fraFTP, "txtFTPFolder", 50);
  cmdTestFTP_ = new QPushButton(QStringLiteral("&Test FTP"), fraFTP);
  cmdTestFTP_->setObjectName(QStringLiteral("cmdTestFTP"));
  cmdTestFTP_->setEnabled(false);
  ff->addRow(QStringLiteral("FTP Ser&ver:"), txtFTPServer_);
  ff->addRow(QStringLiteral("FTP User &ID:"), txtFTPUserID_);
  ff->addRow(QStringLiteral("FTP &Password:"), txtFTPPassword_);
  ff->addRow(QStringLiteral("FTP F&older:"), txtFTPFolder_);
  ff->addRow(QString(), cmdTestFTP_);
  tabDataSource_->addTab(fraFTP, QStringLiteral("&FTP Folder"));

  auto *fraPOP3Email = new QGroupBox;
  fraPOP3Email->setObjectName(QStringLiteral("fraPOP3Email"));
  auto *pf = new QFormLayout(fraPOP3Email);
  // The index itself is the stored choice, 0 for the attached file and 1 for the message body, so
  // these two entries must keep their order.
  cmbPOP3Source_ = list(fraPOP3Email, "cmbPOP3Source",
                        {QStringLiteral("Attached File"), QStringLiteral("E-mail Message Body")});
  // The separator is kept as its character and not as an index; a further entry would also need
  // its case in showOptions, which tells only "=" from the rest.
  cmbPOP3FieldSeparator_ =
      list(fraPOP3Email, "cmbPOP3FieldSeparator", {QStringLiteral(":"), QStringLiteral("=")});
  pf->addRow(QStringLiteral("POP3 E-mail Data Source:"), cmbPOP3Source_);
  pf->addRow(QStringLiteral("Field Separator in E-mail Message Body:"), cmbPOP3FieldSeparator_);
  tabDataSource_->addTab(fraPOP3Email, QStringLiteral("&POP3 E-mail"));
  // The web service and SQL Server sources have no settings in this
  // version: their pages stay hidden.
  auto *fraWebService = new QGroupBox;
  fraWebService->setObjectName(QStringLiteral("fraWebService"));
  tabDataSource_->addTab(fraWebService, QStringLiteral("&Web Service"));
  auto *fraSQLServer = new QGroupBox;
  fraSQLServer->setObjectName(QStringLiteral("fraSQLServer"));
  tabDataSource_->addTab(fraSQLServer, QStringLiteral("S&QL Server"));
  tabDataSource_->setTabVisible(dsWebService, false);
  tabDataSource_->setTabVisible(dsSqlServer, false);

  connect(tabDataSource_, &QTabWidget::currentChanged, this, [this](int i) {
    changed([&] { opts_.selectDataSourcePage(i); }, true);
    // Stands outside changed(), which does nothing while syncing_ is set, so the page in front is
    // also the enabled one when showOptions switches it.
    for (int p = 0; p < tabDataSource_->count(); ++p) {
      tabDataSource_->widget(p)->setEnabled(p == i);
    }
  });
  connect(txtDiskFolder_, &QLineEdit::textChanged, this,
          [this](const QString &t) { changed([&] { opts_.diskFolder = t; }); });
  // A folder left is taken in its full form (a mapped drive as its share).
  auto folderForm = [](QLineEdit *e) {
    const QString t = e->text().trimmed();
    // An empty box stays empty and is not sent through GetUNCPath, and a box of blanks is emptied.
    // The setText below fires textChanged, which is how the full form gets into opts_.
    const QString full = t.isEmpty() ? t : mod35General::GetUNCPath(t);
    if (full != e->text()) {
      e->setText(full);
    }
  };
  connect(txtDiskFolder_, &QLineEdit::editingFinished, this,
          [=, this] { folderForm(txtDiskFolder_); });
  connect(cmdDiskFolder, &QPushButton::clicked, this, [this] {
    const QString f = g35Folders().BrowseToSelectFolder(
        QString(), QStringLiteral("Select the Import Folder"), false);
    // A cancelled choice comes back empty and leaves the folder as it was.
    if (!f.isEmpty()) {
      txtDiskFolder_->setText(mod35General::GetUNCPath(f));
    }
  });
  auto ftpRule = [this] {
    // The asterisks that stand for a stored password count as text here, so the connection of an
    // edited import can be tested without typing the password again. showOptions applies the same
    // three conditions to opts_; change both together.
    cmdTestFTP_->setEnabled(!txtFTPServer_->text().trimmed().isEmpty() &&
                            !txtFTPUserID_->text().trimmed().isEmpty() &&
                            !txtFTPPassword_->text().trimmed().isEmpty());
  };
  connect(txtFTPServer_, &QLineEdit::textChanged, this, [=, this](const QString &t) {
    changed([&] { opts_.ftpServer = t; });
    ftpRule();
  });
  connect(txtFTPUserID_, &QLineEdit::textChanged, this, [=, this](const QString &t) {
    changed([&] { opts_.ftpUserId = t; });
    ftpRule();
  });
  connect(txtFTPPassword_, &QLineEdit::textChanged, this, [=, this](const QString &t) {
    // Only the text is replaced. The tag keeps the stored value, so the save can still use it
    // while the text is the unchanged placeholder.
    changed([&] { opts_.ftpPassword.text = t; });
    ftpRule();
  });
  connect(txtFTPFolder_, &QLineEdit::textChanged, this,
          [this](const QString &t) { changed([&] { opts_.ftpFolder = t; }); });
  connect(cmdTestFTP_, &QPushButton::clicked, this, [this] { testFtp(); });
  connect(cmbPOP3Source_, &QComboBox::currentIndexChanged, this,
          [this](int i) { changed([&] { opts_.setPop3Source(i); }, true); });
  connect(cmbPOP3FieldSeparator_, &QComboBox::currentIndexChanged, this, [this] {
    changed([&] { opts_.pop3FieldSeparator = cmbPOP3FieldSeparator_->currentText(); });
  });
  return page;
}

QWidget *frmSetupScheduledImports::buildOptionsPage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *fraStandardOptions = new QGroupBox(page);
  fraStandardOptions->setObjectName(QStringLiteral("fraStandardOptions"));
  auto *sf = new QFormLayout(fraStandardOptions);
  cmbImportMode_ = list(fraStandardOptions, "cmbImportMode", {});
  chkUpdateRecordChanged_ = new QCheckBox(fraStandardOptions);
  chkUpdateRecordChanged_->setObjectName(QStringLiteral("chkUpdateRecordChanged"));
  chkUpdateRecordChanged_->setToolTip(
      QStringLiteral("Check this box if the record change flags should be set for each imported "
                     "record"));
  sf->addRow(QStringLiteral("Import Mo&de:"), cmbImportMode_);
  sf->addRow(QStringLiteral("Update Record Changed Flags:"), chkUpdateRecordChanged_);
  v->addWidget(fraStandardOptions);

  fraOptionsFile_ = new QGroupBox(page);
  fraOptionsFile_->setObjectName(QStringLiteral("fraOptionsFile"));
  auto *grid = new QGridLayout(fraOptionsFile_);
  cmbFileType_ = list(fraOptionsFile_, "cmbFileType", {});
  cmbFileType_->setToolTip(QStringLiteral("Select the desired import file type"));
  // The list holds the offered types only, so an index is not a type code. The code travels as
  // item data: the signal below reads it with currentData, and showOptions looks it up with
  // findData.
  for (int t : OfferedFileTypes()) {
    cmbFileType_->addItem(FileTypeCaption(t), t);
  }
  txtFileNameImport_ = lineEdit(fraOptionsFile_, "txtFileNameImport", 50);
  txtFileExtensionImport_ = lineEdit(fraOptionsFile_, "txtFileExtensionImport", 50);
  txtFilePasswordImport_ = lineEdit(fraOptionsFile_, "txtFilePasswordImport", 50);
  txtFileTableImport_ = lineEdit(fraOptionsFile_, "txtFileTableImport", 50);
  chkFirstRow_ = new QCheckBox(fraOptionsFile_);
  chkFirstRow_->setObjectName(QStringLiteral("chkFirstRow"));
  cmbFileNameTrigger_ =
      list(fraOptionsFile_, "cmbFileNameTrigger", {QStringLiteral("{SameAsImportFile}")});
  cmbFileNameTrigger_->setEditable(true);
  cmbFileNameTrigger_->setInsertPolicy(QComboBox::NoInsert);
  cmbFileNameTrigger_->lineEdit()->setMaxLength(40);
  // Turning the list editable put its only entry into the edit line. It is emptied here so that a
  // new import starts without a trigger file name, and before the signal is connected.
  cmbFileNameTrigger_->setEditText(QString());
  txtFileExtensionTrigger_ = lineEdit(fraOptionsFile_, "txtFileExtensionTrigger", 50);
  cmbFileCompression_ = list(fraOptionsFile_, "cmbFileCompression",
                             {QStringLiteral("None"), QStringLiteral("Zip File")});
  txtZipPassword_ = lineEdit(fraOptionsFile_, "txtZipPassword", 50);
  txtArchiveFolder_ = lineEdit(fraOptionsFile_, "txtArchiveFolder", 240);
  auto *cmdArchiveFolder = new QPushButton(QStringLiteral("..."), fraOptionsFile_);
  cmdArchiveFolder->setObjectName(QStringLiteral("cmdArchiveFolder"));
  auto *cmdOpenSample = new QPushButton(QStringLiteral("Open Sam&ple..."), fraOptionsFile_);
  cmdOpenSample->setObjectName(QStringLiteral("cmdOpenSample"));
  cmdOpenSample->setToolTip(QStringLiteral("Click here to open a sample import file"));
  // The helper reads r by reference, so each ++r below moves the following calls one grid line
  // down. The r++ at the Open Sample button places it at the end of the first line and only then
  // moves on.
  int r = 0;
  // Each caption is its control's buddy: its mnemonic moves the focus there
  // (and a caption without a buddy would show its '&').
  auto row = [&](const QString &caption, QWidget *w, int col) {
    auto *label = new QLabel(caption, fraOptionsFile_);
    label->setBuddy(w);
    grid->addWidget(label, r, col);
    grid->addWidget(w, r, col + 1);
  };
  row(QStringLiteral("Import File Type:"), cmbFileType_, 0);
  grid->addWidget(cmdOpenSample, r++, 3);
  row(QStringLiteral("Import File Na&me:"), txtFileNameImport_, 0);
  row(QStringLiteral("Import File Extension:"), txtFileExtensionImport_, 2);
  ++r;
  row(QStringLiteral("Import File Pass&word:"), txtFilePasswordImport_, 0);
  row(QStringLiteral("Import File Table:"), txtFileTableImport_, 2);
  ++r;
  row(QStringLiteral("First Row Contains Field Names:"), chkFirstRow_, 0);
  ++r;
  row(QStringLiteral("Trigger File Name:"), cmbFileNameTrigger_, 0);
  row(QStringLiteral("Trigger F&ile Extension:"), txtFileExtensionTrigger_, 2);
  ++r;
  row(QStringLiteral("File Compression:"), cmbFileCompression_, 0);
  row(QStringLiteral("&Zip File Password:"), txtZipPassword_, 2);
  ++r;
  row(QStringLiteral("Archive Folder:"), txtArchiveFolder_, 0);
  grid->addWidget(cmdArchiveFolder, r, 2);
  v->addWidget(fraOptionsFile_);
  v->addStretch(1);

  connect(cmbImportMode_, &QComboBox::currentIndexChanged, this,
          [this] { changed([&] { opts_.importMode = cmbImportMode_->currentData().toInt(); }); });
  connect(chkUpdateRecordChanged_, &QCheckBox::toggled, this,
          [this](bool on) { changed([&] { opts_.updateRecordChanged = on; }); });
  connect(cmbFileType_, &QComboBox::currentIndexChanged, this, [this] {
    // Shows the pages again, because the type also decides the extension, whether the password and
    // table apply, the first-row box and the width column.
    changed([&] { opts_.selectFileType(cmbFileType_->currentData().toInt()); }, true);
  });
  connect(txtFileNameImport_, &QLineEdit::textChanged, this,
          [this](const QString &t) { changed([&] { opts_.fileName = t; }); });
  connect(txtFileExtensionImport_, &QLineEdit::textChanged, this,
          [this](const QString &t) { changed([&] { opts_.fileExtension = t; }); });
  connect(txtFilePasswordImport_, &QLineEdit::textChanged, this,
          [this](const QString &t) { changed([&] { opts_.filePassword.text = t; }); });
  connect(txtFileTableImport_, &QLineEdit::textChanged, this,
          [this](const QString &t) { changed([&] { opts_.fileTable = t; }); });
  connect(chkFirstRow_, &QCheckBox::toggled, this,
          [this](bool on) { changed([&] { opts_.setFirstRow(on); }, true); });
  // Fires for typed text and for a chosen entry alike, so one connection covers both.
  connect(cmbFileNameTrigger_, &QComboBox::editTextChanged, this,
          [this](const QString &t) { changed([&] { opts_.triggerFileName = t; }); });
  connect(txtFileExtensionTrigger_, &QLineEdit::textChanged, this,
          [this](const QString &t) { changed([&] { opts_.triggerFileExtension = t; }); });
  connect(cmbFileCompression_, &QComboBox::currentIndexChanged, this,
          [this](int i) { changed([&] { opts_.setCompression(i); }, true); });
  connect(txtZipPassword_, &QLineEdit::textChanged, this,
          [this](const QString &t) { changed([&] { opts_.zipPassword.text = t; }); });
  connect(txtArchiveFolder_, &QLineEdit::textChanged, this,
          [this](const QString &t) { changed([&] { opts_.archiveFolder = t; }); });
  // Names and extensions lose the characters a file name cannot hold (the
  // wildcards stay); folders are taken in their full form.
  auto cleanName = [](QLineEdit *e) {
    const QString t = e->text();
    // These two texts are not file names: one is the entry that refers to the import file, the
    // other stands in a box that does not apply. They are left untouched.
    if (t == QLatin1String("{SameAsImportFile}") || t == NotApplicableText()) {
      return;
    }
    const QString clean = mod35General::StripInvalidFilenameChars(t, true);
    if (clean != t) {
      e->setText(clean);
    }
  };
  // Connected to the line edit inside the combo box, as editingFinished is a signal of QLineEdit;
  // the cleaned text reaches opts_ through editTextChanged.
  connect(cmbFileNameTrigger_->lineEdit(), &QLineEdit::editingFinished, this,
          [=, this] { cleanName(cmbFileNameTrigger_->lineEdit()); });
  connect(txtFileExtensionImport_, &QLineEdit::editingFinished, this,
          [=, this] { cleanName(txtFileExtensionImport_); });
  connect(txtFileExtensionTrigger_, &QLineEdit::editingFinished, this,
          [=, this] { cleanName(txtFileExtensionTrigger_); });
  connect(txtArchiveFolder_, &QLineEdit::editingFinished, this, [this] {
    const QString t = txtArchiveFolder_->text().trimmed();
    const QString full = t.isEmpty() ? t : mod35General::GetUNCPath(t);
    // Set only when it differs, so leaving an unchanged folder box does not mark the import as
    // changed.
    if (full != txtArchiveFolder_->text()) {
      txtArchiveFolder_->setText(full);
    }
  });
  connect(cmdArchiveFolder, &QPushButton::clicked, this, [this] {
    const QString f = g35Folders().BrowseToSelectFolder(
        QString(), QStringLiteral("Select the Archive Folder"), false);
    if (!f.isEmpty()) {
      txtArchiveFolder_->setText(mod35General::GetUNCPath(f));
    }
  });
  connect(cmdOpenSample, &QPushButton::clicked, this, [this] { cmdOpenSample_Click(); });
  return page;
}

QWidget *frmSetupScheduledImports::buildFieldsPage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *head = new QHBoxLayout;
  auto *lblImportField = new QLabel(QStringLiteral("Import Data Source Field Names"), page);
  lblImportField->setObjectName(QStringLiteral("lblImportField"));
  lblImportWidth_ = new QLabel(QStringLiteral("Width"), page);
  lblImportWidth_->setObjectName(QStringLiteral("lblImportWidth"));
  auto *lblMDRField = new QLabel(QStringLiteral("Mendora Database Field Names"), page);
  lblMDRField->setObjectName(QStringLiteral("lblMDRField"));
  head->addWidget(lblImportField, 4);
  head->addWidget(lblImportWidth_, 1);
  head->addWidget(lblMDRField, 5);
  v->addLayout(head);
  picFieldMatching_ = new QScrollArea(page);
  picFieldMatching_->setObjectName(QStringLiteral("picFieldMatching"));
  picFieldMatching_->setWidgetResizable(true);
  // The pad stays for the life of the window and is the parent of all row widgets. The rows
  // themselves come from SizeFieldMatchingGrid, since their number depends on the kind of import.
  picFieldPad_ = new QWidget;
  picFieldPad_->setObjectName(QStringLiteral("picFieldPad"));
  gridLayout_ = new QGridLayout(picFieldPad_);
  gridLayout_->setVerticalSpacing(2);
  gridLayout_->setColumnStretch(0, 4);
  gridLayout_->setColumnStretch(3, 5);
  picFieldMatching_->setWidget(picFieldPad_);
  v->addWidget(picFieldMatching_, 1);
  txtFieldDefinition_ = new QPlainTextEdit(page);
  txtFieldDefinition_->setObjectName(QStringLiteral("txtFieldDefinition"));
  txtFieldDefinition_->setReadOnly(true);
  // 1275 / 15 makes 85 pixels; the rest of the height goes to the rows, whose scroll area has the
  // stretch.
  txtFieldDefinition_->setMaximumHeight(1275 / 15);
  QPalette grey = txtFieldDefinition_->palette();
  grey.setColor(QPalette::Base, palette().color(QPalette::Window));
  txtFieldDefinition_->setPalette(grey);
  v->addWidget(txtFieldDefinition_);
  return page;
}

// The rows of the kind: made again only when the kind changes.
void frmSetupScheduledImports::SizeFieldMatchingGrid() {
  // Only direct children are collected: the inner widgets of a box go with it, and a list that
  // held them too would lead to a second delete. The delete is immediate, so this method must not
  // run from a signal of one of these boxes.
  for (QWidget *w : picFieldPad_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
    delete w;
  }
  // The lists hold pointers to the widgets just deleted and must be emptied before anything reads
  // them.
  cmbImportField_.clear();
  numImportWidth_.clear();
  txtMDRField_.clear();
  // Rows count from 1 in the matching model and in the object names, but from 0 in the grid and in
  // the three lists, hence the n - 1 below and in the other methods.
  for (int n = 1; n <= opts_.matching.count(); ++n) {
    auto *combo = new MatchCombo(picFieldPad_);
    combo->setObjectName(QStringLiteral("cmbImportField_%1").arg(n));
    combo->setToolTip(QStringLiteral("Enter or select the import file name that matches with the "
                                     "corresponding Mendora field name"));
    // n is captured by value, so each box keeps its own row number after the loop has moved on.
    combo->aboutToOffer = [this, n] { offerCandidates(n); };
    auto *width = new setupkit::NumberEdit(picFieldPad_, 1, 999);
    width->setObjectName(QStringLiteral("numImportWidth_%1").arg(n));
    width->setToolTip(QStringLiteral("Enter the width of the field in characters"));
    auto *arrow = new QLabel(QStringLiteral("\u2192"), picFieldPad_);
    auto *caption = new QLineEdit(opts_.matching.row(n).caption, picFieldPad_);
    caption->setObjectName(QStringLiteral("txtMDRField_%1").arg(n));
    caption->setEnabled(false);
    gridLayout_->addWidget(combo, n - 1, 0);
    gridLayout_->addWidget(width, n - 1, 1);
    gridLayout_->addWidget(arrow, n - 1, 2);
    gridLayout_->addWidget(caption, n - 1, 3);
    // The boxes start out empty; showOptions puts in the stored sources and widths afterwards,
    // under syncing_, so that is not taken for input.
    connect(combo, &QComboBox::editTextChanged, this,
            [this, n](const QString &t) { changed([&] { opts_.matching.setSource(n, t); }); });
    connect(width, &QSpinBox::valueChanged, this,
            [this, n](int w) { changed([&] { opts_.matching.setWidth(n, w); }); });
    cmbImportField_ << combo;
    numImportWidth_ << width;
    txtMDRField_ << caption;
  }
  gridLayout_->setRowStretch(opts_.matching.count(), 1);
}

// Row n's list: its own choice and the sample columns no other row took;
// its field's help text below the grid, the row in view.
void frmSetupScheduledImports::offerCandidates(int n) {
  // A box enters cmbImportField_ only at the end of its turn in SizeFieldMatchingGrid, so a call
  // that comes earlier finds no entry and does nothing.
  if (n < 1 || n > cmbImportField_.size()) {
    return;
  }
  MatchCombo *combo = cmbImportField_.at(n - 1);
  txtFieldDefinition_->setPlainText(opts_.matching.row(n).help);
  picFieldMatching_->ensureWidgetVisible(combo);
  // The old value is put back at the end instead of false, so a call from within showOptions does
  // not lift the guard too early.
  const bool wasSyncing = syncing_;
  syncing_ = true;
  // clear() empties the edit line as well, so the text is kept aside and set again. A typed name
  // that is not among the sample's columns survives this way, and syncing_ keeps the short-lived
  // empty text out of the matching.
  const QString text = combo->currentText();
  combo->clear();
  combo->addItems(opts_.matching.candidates(n, opts_.sampleFieldList, opts_.firstRow));
  combo->setEditText(text);
  syncing_ = wasSyncing;
}

// Puts the pages' state into their controls (nothing marked changed).
void frmSetupScheduledImports::showOptions() {
  // Saved and restored because this method can be entered while a caller has already set the
  // guard.
  const bool wasSyncing = syncing_;
  syncing_ = true;
  const ImportOptions &o = opts_;
  for (int p = 0; p < 5; ++p) {
    // Disabling the page in front makes Qt move to another one. The model's page is therefore set
    // after this loop, and syncing_ keeps Qt's own choice out of opts_.
    tabDataSource_->setTabEnabled(p, o.pageEnabled[std::size_t(p)]);
  }
  tabDataSource_->setCurrentIndex(o.dataSourcePage);
  for (int p = 0; p < tabDataSource_->count(); ++p) {
    tabDataSource_->widget(p)->setEnabled(p == o.dataSourcePage);
    // The chosen source carries the ticked mark.
    if (tabDataSource_->isTabEnabled(p)) {
      tabDataSource_->setTabIcon(p, p == o.dataSourcePage ? setupkit::checkedTabIcon()
                                                          : setupkit::uncheckedTabIcon());
    } else {
      tabDataSource_->setTabIcon(p, QIcon());
    }
  }
  setText(txtDiskFolder_, o.diskFolder);
  setText(txtFTPServer_, o.ftpServer);
  setText(txtFTPUserID_, o.ftpUserId);
  setText(txtFTPPassword_, o.ftpPassword.text);
  setText(txtFTPFolder_, o.ftpFolder);
  cmdTestFTP_->setEnabled(!o.ftpServer.trimmed().isEmpty() && !o.ftpUserId.trimmed().isEmpty() &&
                          !o.ftpPassword.text.trimmed().isEmpty());
  cmbPOP3Source_->setCurrentIndex(o.pop3Source);
  cmbPOP3FieldSeparator_->setCurrentIndex(o.pop3FieldSeparator == QLatin1String("=") ? 1 : 0);
  cmbPOP3FieldSeparator_->setEnabled(o.pop3FieldSeparatorEnabled());

  // Emptying the list fires a change to no entry, whose data reads as 0. Without syncing_ that
  // would overwrite opts_.importMode before it is looked up below.
  cmbImportMode_->clear();
  for (int m : o.modes.modes) {
    cmbImportMode_->addItem(ImportModeCaption(m), m);
  }
  // findData gives -1 for a mode the list does not hold, and max turns that into the first entry.
  cmbImportMode_->setCurrentIndex(std::max(0, cmbImportMode_->findData(o.importMode)));
  cmbImportMode_->setEnabled(o.modes.listEnabled);
  chkUpdateRecordChanged_->setChecked(o.updateRecordChanged);
  chkUpdateRecordChanged_->setEnabled(o.updateRecordChangedEnabled);

  // Hidden when the data comes from the body of an e-mail, as there is then no import file to
  // describe.
  fraOptionsFile_->setVisible(o.fileOptionsInUse());
  cmbFileType_->setCurrentIndex(std::max(0, cmbFileType_->findData(o.fileType)));
  setText(txtFileNameImport_, o.fileName);
  setText(txtFileExtensionImport_, o.fileExtension);
  showPassword(txtFilePasswordImport_, o.filePassword);
  // The password's applicable flag also rules the table box: the two apply, or do not, together.
  setText(txtFileTableImport_, o.filePassword.applicable ? o.fileTable : NotApplicableText());
  txtFileTableImport_->setEnabled(o.filePassword.applicable);
  chkFirstRow_->setChecked(o.firstRow);
  chkFirstRow_->setEnabled(o.firstRowEnabled);
  const QString triggerName = o.triggerFieldsApplicable ? o.triggerFileName : NotApplicableText();
  if (cmbFileNameTrigger_->currentText() != triggerName) {
    cmbFileNameTrigger_->setEditText(triggerName);
  }
  cmbFileNameTrigger_->setEnabled(o.triggerFieldsApplicable);
  setText(txtFileExtensionTrigger_,
          o.triggerFieldsApplicable ? o.triggerFileExtension : NotApplicableText());
  txtFileExtensionTrigger_->setEnabled(o.triggerFieldsApplicable);
  cmbFileCompression_->setCurrentIndex(o.compression);
  showPassword(txtZipPassword_, o.zipPassword);
  setText(txtArchiveFolder_, o.archiveFolder);

  // A differing number of rows is the only sign of a new kind seen here. Two kinds with equally
  // many fields would pass unnoticed, so the methods that set a kind call SizeFieldMatchingGrid
  // themselves.
  if (cmbImportField_.size() != o.matching.count()) {
    SizeFieldMatchingGrid();
  }
  const bool widths = o.widthColumnShown();
  for (int n = 1; n <= o.matching.count(); ++n) {
    if (cmbImportField_[n - 1]->currentText() != o.matching.row(n).source) {
      cmbImportField_[n - 1]->setEditText(o.matching.row(n).source);
    }
    // The width is set even while its column is hidden, so the boxes are already right when the
    // fixed-width type is chosen.
    numImportWidth_[n - 1]->setValue(o.matching.row(n).width);
    numImportWidth_[n - 1]->setVisible(widths);
    txtMDRField_[n - 1]->setText(o.matching.row(n).caption);
  }
  lblImportWidth_->setVisible(widths);
  syncing_ = wasSyncing;
}

// The pointer leads into rows_ and holds only until the next RefreshBrowseGrid, so copy the row
// before anything that can refresh the list. Null when no row is current or the grid's index lies
// beyond rows_.
const BrowseRow *frmSetupScheduledImports::currentRow() const {
  const QModelIndex i = dbgBrowse_->currentIndex();
  return i.isValid() && i.row() < rows_.size() ? &rows_.at(i.row()) : nullptr;
}

void frmSetupScheduledImports::RefreshBrowseGrid() {
  // Taken first, because filling the grid can change the current row, and rowChange then
  // overwrites selectedImpKey_.
  const int keep = selectedImpKey_;
  rows_ = ReadBrowseRows();
  const int current = setupkit::fillBrowseGrid(
      dbgBrowse_, model_, setupkit::browseLines(rows_, [](const BrowseRow &r) { return r.impKey; }),
      keep, palette().color(QPalette::WindowText));
  // With no rows there is nothing for rowChange to work from, so the buttons are switched off
  // here. The title stays during an edit, when it belongs to the import being edited.
  if (rows_.isEmpty()) {
    if (!editing_) {
      lblImportTitle_->clear();
    }
    cmdEdit_->setEnabled(false);
    cmdDisable_->setEnabled(false);
    cmdDelete_->setEnabled(false);
  } else {
    rowChange();
  }
  // When no row became current, the old key is kept, so the same import is selected again once it
  // is back in the list.
  selectedImpKey_ = current >= 0 ? rows_.at(current).impKey : keep;
}

void frmSetupScheduledImports::selectImport(int impKey) {
  // Setting the key before the refresh is enough to select the import, as the refresh looks for
  // this key.
  selectedImpKey_ = impKey;
  RefreshBrowseGrid();
}

void frmSetupScheduledImports::rowChange() {
  const BrowseRow *r = currentRow();
  if (!r) {
    return;
  }
  // During an edit the title shows the description as it is being typed, and a refresh of the
  // hidden list must not replace it.
  if (!editing_) {
    lblImportTitle_->setText(r->description);
  }
  selectedImpKey_ = r->impKey;
  setupkit::showRowCommands(r->status, cmdEdit_, cmdDisable_, cmdDelete_, cmdClose_);
}

void frmSetupScheduledImports::browseMode() {
  editing_ = false;
  // The list page is shown before the others are hidden, so there is always a visible page for Qt
  // to move to. editMode does the same the other way round and hides the list only after showing
  // the name page.
  tabImports_->setTabVisible(pgList, true);
  for (int i = pgName; i <= pgError; ++i) {
    tabImports_->setTabVisible(i, false);
  }
  fraSave_->setVisible(false);
  fraButtons_->setVisible(true);
  isDirty_ = false;
  tabImports_->setCurrentIndex(pgList);
  // Called directly because setCurrentIndex fires no signal when the list was already in front, as
  // it is when the window is first built.
  pageSwitch();
  timBrowse_.start();
}

// New shows the name page alone until a kind is chosen; Edit all pages.
void frmSetupScheduledImports::editMode(bool allPages) {
  editing_ = true;
  tabImports_->setTabVisible(pgName, true);
  for (int i = pgTrigger; i <= pgError; ++i) {
    tabImports_->setTabVisible(i, allPages);
  }
  tabImports_->setTabEnabled(pgCustom, false);
  tabImports_->setTabVisible(pgList, false);
  // Stays disabled until Form_Dirty sees a first change, so an edit that altered nothing cannot be
  // saved.
  cmdSave_->setEnabled(false);
  fraButtons_->setVisible(false);
  fraSave_->setVisible(true);
  isDirty_ = false;
  tabImports_->setCurrentIndex(pgName);
  // Needed for the case that the name page was already current and the line above fired nothing.
  pageSwitch();
}

void frmSetupScheduledImports::Form_Dirty() {
  // Signals raised by loading, by showOptions or outside an edit are no changes by the user;
  // counting them would bring up the question about discarding changes for nothing.
  if (isLoading_ || syncing_ || !editing_ || tabImports_->currentIndex() == pgList) {
    return;
  }
  isDirty_ = true;
  // A new import has no kind (and so no pages to save) yet.
  cmdSave_->setEnabled(tabImports_->isTabVisible(pgTrigger));
}

void frmSetupScheduledImports::cmdNew_Click() {
  timBrowse_.stop();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  isLoading_ = true;
  // The kinds are put in on the first New and kept for the life of the window.
  if (lstImportList_->count() == 0) {
    for (const ImportKind &k : ImportKindList()) {
      auto *item = new QListWidgetItem(k.caption, lstImportList_);
      item->setData(Qt::UserRole, k.code);
    }
  }
  lstImportList_->clearSelection();
  lstImportList_->setCurrentRow(-1);
  session_.reset();
  edit_ = ImportEdit();
  edit_.isNew = true;
  // Replaced before the schedule is set further down, since the schedule editor's
  // triggerPageSwitched works on opts_.
  opts_ = ImportOptions();
  opts_.enableDataSourcePages(1);
  txtImportName_->clear();
  txtImportDesc_->clear();
  chkImportEnabled_->setChecked(true);
  fraImportList_->setVisible(true);
  schedule_->setLoading(true);
  schedule_->setSettings(setupkit::ScheduleSettings());
  schedule_->setLoading(false);
  showOptions();
  editMode(false);
  isLoading_ = false;
  QApplication::restoreOverrideCursor();
}

// Works on the list that cmdNew_Click fills; a kind that is not in it changes nothing.
void frmSetupScheduledImports::chooseKind(int importType) {
  for (int i = 0; i < lstImportList_->count(); ++i) {
    QListWidgetItem *item = lstImportList_->item(i);
    if (item->data(Qt::UserRole).toInt() == importType) {
      if (item->isSelected()) {
        lstImportList_Click(); // chosen again: applied afresh
      } else {
        lstImportList_->setCurrentRow(i); // applied as the selection changes
      }
      return;
    }
  }
}

void frmSetupScheduledImports::lstImportList_Click() {
  QListWidgetItem *item = lstImportList_->currentItem();
  // The signal also comes when a selection is cleared, and the current item may then be none or
  // not selected.
  if (!item || !item->isSelected()) {
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int code = item->data(Qt::UserRole).toInt();
  ImportFieldCatalogue catalogue;
  try {
    // Loading and fetching belong together: ImportFields takes no kind and returns the fields
    // loaded last. The copy is made before edit_ or opts_ change, so a failure here leaves both as
    // they were.
    mod35Import::LoadImportFields(code);
    catalogue = mod35Import::ImportFields();
  } catch (const std::exception &e) {
    // The wait cursor is taken back by hand on this way out too, or it would stay over the message
    // and the rest of the program.
    QApplication::restoreOverrideCursor();
    modMsgBox::MsgBox(QStringLiteral("The fields of this import could not be read.\r\n") +
                          QString::fromUtf8(e.what()),
                      modMsgBox::vbExclamation);
    return;
  }
  edit_.importType = code;
  edit_.impName = item->text();
  // Choosing a kind replaces a description typed before, here and in the box below.
  edit_.description = item->text();
  opts_.setKind(code, catalogue);
  // Called outright because showOptions rebuilds the rows only when their number differs.
  SizeFieldMatchingGrid();
  showOptions();
  syncing_ = true;
  txtImportName_->setText(item->text());
  txtImportDesc_->setText(item->text());
  lblImportTitle_->setText(item->text());
  syncing_ = false;
  for (int i = pgTrigger; i <= pgError; ++i) {
    tabImports_->setTabVisible(i, true);
  }
  tabImports_->setTabEnabled(pgCustom, false);
  tabImports_->setTabVisible(pgList, false);
  // Comes after the pages are made visible, as Form_Dirty enables Save only when the trigger page
  // can be seen.
  Form_Dirty();
  QApplication::restoreOverrideCursor();
}

void frmSetupScheduledImports::cmdEdit_Click() {
  const BrowseRow *r = currentRow();
  if (!r) {
    return;
  }
  // A copy, because r points into rows_, which a refresh replaces.
  const BrowseRow row = *r;
  switch (OpenImport(row, &session_, &edit_)) {
  case EditResult::Locked:
    modMsgBox::MsgBox(LockedMessage(), modMsgBox::vbExclamation);
    return;
  case EditResult::NotAtRest:
    // It started running since the list was drawn: the list shows that.
    RefreshBrowseGrid();
    return;
  case EditResult::Opened:
    break;
  }
  ImportFieldCatalogue catalogue;
  try {
    mod35Import::LoadImportFields(edit_.importType);
    catalogue = mod35Import::ImportFields();
  } catch (const std::exception &e) {
    // The import is already locked and marked as configuring at this point. The session has to be
    // cancelled before the message appears, or others would be kept out of the import for as long
    // as it stands open.
    session_->cancel();
    session_.reset();
    modMsgBox::MsgBox(QStringLiteral("The fields of this import could not be read.\r\n") +
                          QString::fromUtf8(e.what()),
                      modMsgBox::vbExclamation);
    RefreshBrowseGrid();
    return;
  }
  timBrowse_.stop();
  // Brings the list up to date with the status that opening has just set. It runs before the title
  // and the boxes are filled, since rowChange also writes the title.
  RefreshBrowseGrid();
  setupkit::redrawQueue();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  isLoading_ = true;
  editing_ = true;
  opts_ = ImportOptions();
  // setKind empties the sources and chooses the default mode, so it has to come before load, which
  // puts the stored values in their place.
  opts_.setKind(edit_.importType, catalogue);
  opts_.load(setupkit::OptionAccess::forImport(edit_.impKey), edit_.schedule.triggerKind);
  fraImportList_->setVisible(false);
  syncing_ = true;
  txtImportName_->setText(edit_.impName);
  txtImportDesc_->setText(edit_.description);
  lblImportTitle_->setText(edit_.description);
  chkImportEnabled_->setChecked(edit_.enabled);
  syncing_ = false;
  schedule_->setLoading(true);
  schedule_->setSettings(edit_.schedule);
  schedule_->setLoading(false);
  // The rows may still be those of the import edited before, with the same number of fields but
  // other ones.
  SizeFieldMatchingGrid();
  showOptions();
  // Comes last of the loading steps: it clears isDirty_ and disables Save, so the edit starts
  // unchanged.
  editMode(true);
  isLoading_ = false;
  QApplication::restoreOverrideCursor();
}

void frmSetupScheduledImports::cmdDisable_Click() {
  if (const BrowseRow *r = currentRow()) {
    // The list's status only decides whether to try. DisableImport goes by the database, and the
    // refresh shows the outcome.
    if (r->status == 4 || r->status == 5) {
      DisableImport(*r);
      RefreshBrowseGrid();
      setupkit::redrawQueue();
    }
  }
  timBrowse_.start();
}

bool frmSetupScheduledImports::confirm(const QString &question) {
  // No is the default button, so a stray Enter neither deletes an import nor throws away changes.
  return modMsgBox::MsgBox(question, modMsgBox::vbYesNo | modMsgBox::vbQuestion |
                                         modMsgBox::vbDefaultButton2) == modMsgBox::IDYES;
}

void frmSetupScheduledImports::cmdDelete_Click() {
  // Nothing is asked about while no import is selected.
  const BrowseRow *r = currentRow();
  if (!r) {
    return;
  }
  // Copied because the question below runs its own event loop, in which the browse timer can
  // refresh rows_ and leave r pointing at nothing.
  const BrowseRow row = *r;
  if (!confirm(QStringLiteral("Are you sure you want to delete the selected scheduled Import?"))) {
    return;
  }
  if (!DeleteImport(row)) {
    modMsgBox::MsgBox(QStringLiteral("The selected scheduled import could not be deleted: it is "
                                     "running or being configured, or the database refused the "
                                     "change. Nothing was deleted."),
                      modMsgBox::vbExclamation);
  }
  // Refreshed after a refusal as well, since that can mean the status has changed since the list
  // was drawn.
  RefreshBrowseGrid();
  setupkit::redrawQueue();
  timBrowse_.start();
}

void frmSetupScheduledImports::showFailure(int page, const QString &control,
                                           const QString &message) {
  // The page is brought to the front first: pageSwitch enables only the current page, and a
  // disabled control could not take the focus.
  tabImports_->setCurrentIndex(page);
  // The schedule editor is asked first by name; names it does not know are looked up among the
  // children of this window.
  QWidget *w = schedule_->control(control);
  if (!w) {
    w = findChild<QWidget *>(control);
  }
  // A failed control of the data source sits on an inner page, which has to be in front as well
  // for the user to see it.
  if (w && page == pgDataSource) {
    tabDataSource_->setCurrentIndex(opts_.dataSourcePage);
  }
  setupkit::showFailedControl(w, message);
}

namespace {
const char kNotSaved[] = "The scheduled import was not saved; nothing was changed.";
} // namespace

void frmSetupScheduledImports::cmdSave_Click() {
  // saveEdit hides the save band before writing and shows it again only for a failure it handles
  // itself. When it is left early by an exception, the band has to be brought back here, or the
  // user would have no Save or Cancel.
  if (!setupkit::SaveOrSayWhyNot(QString::fromLatin1(kNotSaved), [this] { saveEdit(); })) {
    fraSave_->setVisible(true);
  }
}

void frmSetupScheduledImports::saveEdit() {
  // These three are read from the controls only now, whereas the options pages have kept opts_ up
  // to date all along.
  edit_.description = txtImportDesc_->text();
  edit_.enabled = chkImportEnabled_->isChecked();
  edit_.schedule = schedule_->settings();
  std::optional<SaveFailure> failure = CheckImport(edit_);
  syncing_ = true;
  // Shows the text as CheckImport trimmed it, under syncing_ so that this does not count as a new
  // change.
  txtImportDesc_->setText(edit_.description);
  syncing_ = false;
  // A disabled import skips the checks of its options, so it can be saved half set up and finished
  // later.
  if (!failure && edit_.enabled) {
    failure = opts_.check();
    showOptions(); // the trimmed texts
  }
  if (failure) {
    showFailure(failure->page, failure->control, failure->message);
    return;
  }
  fraSave_->setVisible(false);
  QString error;
  const bool ok = SaveImport(
      edit_, session_.get(),
      [this](const setupkit::OptionAccess &store) { setupkit::apply(store, opts_.writes()); },
      &error);
  // The edit goes on after a failed save: the pages, opts_ and session_ stay, and the user can try
  // again or cancel.
  if (!ok) {
    fraSave_->setVisible(true);
    setupkit::SayNotSaved(QString::fromLatin1(kNotSaved), error);
    return;
  }
  session_.reset(); // releases the "II" lock
  // SaveImport has put the key of a new import into edit_, so the refresh below selects the row
  // just added. browseMode comes first because the title follows the row only outside an edit.
  selectedImpKey_ = edit_.impKey;
  browseMode();
  RefreshBrowseGrid();
  setupkit::redrawQueue();
}

void frmSetupScheduledImports::cmdCancel_Click() {
  if (isDirty_ && !confirm(QStringLiteral("Do you want to discard all changes?"))) {
    return;
  }
  // Only an edited import has a session to cancel; a new one has written nothing yet.
  if (session_) {
    session_->cancel();
    session_.reset();
  }
  edit_.isNew = false;
  browseMode();
  RefreshBrowseGrid();
  setupkit::redrawQueue();
}

void frmSetupScheduledImports::cmdOpenSample_Click() {
  const SampleFilter filter = SampleFileFilter(OfferedFileTypes(), opts_.fileType);
  const QString chosen = sampleChooser()(this, QStringLiteral("Open Sample Import File"),
                                         filter.filter, filter.index, filter.defaultExtension);
  if (chosen.isEmpty()) {
    return;
  }
  QString error;
  // The sample is tried on a copy, so whatever openSample sets before it gives up is lost with the
  // copy, and opts_ changes only by the assignment after success.
  ImportOptions tried = opts_;
  if (!tried.openSample(mod35General::GetUNCPath(chosen), &error)) {
    // Nothing of the import changes: the user learns why.
    modMsgBox::MsgBox(QStringLiteral("Unable to open the selected file") +
                          QStringLiteral("\r\n\r\n") + chosen + QStringLiteral("\r\n") + error,
                      modMsgBox::vbExclamation);
    return;
  }
  opts_ = tried;
  showOptions();
  Form_Dirty();
}

void frmSetupScheduledImports::testFtp() {
  setupkit::FtpTestInput in;
  in.server = opts_.ftpServer.trimmed();
  in.userId = opts_.ftpUserId.trimmed();
  // An untouched placeholder means the stored password, which is decrypted from the tag; anything
  // else is what the user typed. The asterisks themselves must not be sent as a password.
  in.password = opts_.ftpPassword.text == setupkit::passwordPlaceholder()
                    ? gEncryptionLegacy().DecryptPassword(opts_.ftpPassword.tag)
                    : opts_.ftpPassword.text.trimmed();
  in.folder = opts_.ftpFolder.trimmed();
  in.tls = schedule_->pop3Tls;
  // The folder is deleted with its contents when this method returns, so the test must be finished
  // with it by then.
  QTemporaryDir local;
  in.localFolder = local.path();
  // The pages and the save band are locked while the test runs, as for the schedule editor's own
  // tests.
  setupkit::ShowFtpTest(in, [this](bool busy) {
    tabImports_->setEnabled(!busy);
    fraSave_->setEnabled(!busy);
  });
}

void frmSetupScheduledImports::cmdCustom_Click() {
  const QStringList lines = {
      QStringLiteral("Custom data Imports can be developed for you."),
      QStringLiteral("Your custom data Imports will be integrated into this Data Imports module."),
      QString(),
      QStringLiteral("Some of the common reasons for creating custom data Imports include: "),
      QString(),
      QStringLiteral("   o Adding Additional Import Option Parameters"),
      QStringLiteral("   o Changing Imported Field Names or Formats"),
      QStringLiteral("   o Combining Multiple Tables in a single data Import"),
      QStringLiteral("   o Data Imports for Business-Specific Requirements"),
      QString(),
      QStringLiteral(
          "To receive a quote on a custom data Import change or a new custom data Import,"),
      QStringLiteral("e-mail your requirements to ") + makeraddresses::SupportEmail() +
          QLatin1Char('.'),
      QString(),
      QStringLiteral(
          "See the 'Custom Data Imports' section in the user guide for more information.")};
  modMsgBox::MsgBox(lines.join(QStringLiteral("\r\n")), modMsgBox::vbInformation);
}

void frmSetupScheduledImports::pageSwitch() {
  const int page = tabImports_->currentIndex();
  // Only the page in front is enabled, and that before the focus is set, since a control on a
  // disabled page would refuse it.
  for (int i = 0; i < tabImports_->count(); ++i) {
    tabImports_->widget(i)->setEnabled(i == page);
  }
  // The constructor gets here through browseMode before the window is shown, when there is no
  // focus to move.
  if (isVisible()) {
    if (QWidget *w = focusTarget(page)) {
      w->setFocus();
    }
  }
}

QWidget *frmSetupScheduledImports::focusTarget(int page) const {
  switch (page) {
  case pgName:
    return txtImportDesc_;
  case pgTrigger:
    return schedule_->focusTarget();
  case pgDataSource:
    // The control has to lie on the inner page that is in front; the default stands for the POP3
    // page, as the two pages after it are hidden.
    switch (opts_.dataSourcePage) {
    case dsLocalFolder:
      return txtDiskFolder_;
    case dsFtpFolder:
      return txtFTPServer_;
    default:
      return cmbPOP3Source_;
    }
  case pgOptions:
    // Takes the first control that can accept input: the mode list, the record-changed box, then
    // the file type. With the file options hidden too, the result is null and the focus stays
    // where it is.
    if (cmbImportMode_->isEnabled()) {
      return cmbImportMode_;
    }
    if (chkUpdateRecordChanged_->isEnabled()) {
      return chkUpdateRecordChanged_;
    }
    return fraOptionsFile_->isVisible() ? cmbFileType_ : nullptr;
  case pgFields:
    return cmbImportField_.isEmpty() ? nullptr : cmbImportField_.first();
  case pgError:
    return schedule_->control(QStringLiteral("cmbErrorAction"));
  default:
    return nullptr;
  }
}

void frmSetupScheduledImports::closeEvent(QCloseEvent *event) {
  // A window closed during an edit must end that edit as Cancel does, or the session would go on
  // holding the import.
  if (editing_) {
    if (isDirty_ &&
        !confirm(edit_.isNew ? QStringLiteral("Do you want to discard the new Import?")
                             : QStringLiteral("Do you want to discard all changes to this "
                                              "Import?"))) {
      event->ignore();
      return;
    }
    // The question has been answered, so the mark is cleared to keep cmdCancel_Click from asking
    // again.
    isDirty_ = false;
    cmdCancel_Click();
  }
  timBrowse_.stop();
  // QDialog's own closeEvent is left out on purpose: it calls reject(), which here leads back to
  // close().
  event->accept();
}

void frmSetupScheduledImports::reject() {
  // Escape does what the Cancel button of the page showing does: on an edit
  // page it cancels the edit (asking first when something changed), on the
  // list it closes the window.
  if (editing_) {
    cmdCancel_Click();
    return;
  }
  // Uses close() because QDialog::reject() would hide the window without closeEvent, and the
  // browse timer would run on.
  close();
}

bool frmSetupScheduledImports::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusIn) {
    // A width box shows its field's help as the source boxes do.
    for (int n = 1; n <= numImportWidth_.size(); ++n) {
      QObject *box = numImportWidth_.at(n - 1);
      // The focus may go to the line edit inside the number box, so the parent is compared too.
      // The row test matters between setKind and SizeFieldMatchingGrid, when the boxes can still
      // outnumber the rows of the new kind.
      if ((watched == box || watched->parent() == box) && n <= opts_.matching.count()) {
        txtFieldDefinition_->setPlainText(opts_.matching.row(n).help);
        picFieldMatching_->ensureWidgetVisible(numImportWidth_.at(n - 1));
      }
    }
    // The event is only watched and always passed on; swallowing it would disturb the focus
    // handling of the box.
    return false;
  }
  QWidget *w = setupkit::dialogKeyTarget(this, watched, event);
  if (!w) {
    return false;
  }
  // The cast relies on dialogKeyTarget giving a widget for key events only; other events have left
  // with the null above.
  auto *key = static_cast<QKeyEvent *>(event);
  // The keys that change pages are tried before Enter, and a key used here goes no further.
  if (setupkit::pageKeyPress(keys_, tabImports_, w, key)) {
    return true;
  }
  // Enter moves on to the next control except where it has a meaning of its own: on buttons, in
  // the list of imports, in the list of kinds and in boxes of several lines.
  if (setupkit::isPlainEnter(key) && !qobject_cast<QPushButton *>(w) && w != dbgBrowse_ &&
      w != lstImportList_ && !qobject_cast<QPlainTextEdit *>(w)) {
    // An answer of 0 means the Enter was used up as a Tab, and returning true then keeps it from
    // the box or a default button.
    return mod35General::EnterKeyAsTab(13) == 0;
  }
  return false;
}
