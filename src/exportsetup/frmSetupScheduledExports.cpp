/*
 * Runs the scheduled exports window, which is either a list of exports or a set of tabs editing
 * one of them. Edit opens the selected export under a session and loads the pages from its stored
 * settings; New starts from blank pages and fills them from the chosen catalogue definition.
 * Changes reach Form_Dirty, which frees the Save button, unless the pages are being loaded. Save
 * collects the pages, checks them and writes them in one transaction; Save and Cancel both end in
 * browseMode followed by a refresh of the list. The refresh timer runs while the list is showing
 * and is stopped during an edit.
 */
#include "exportsetup/frmSetupScheduledExports.h"

#include "database/DatabaseGlobals.h"
#include "environment/MakerAddresses.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "exportsetup/ExportDestinationPage.h"
#include "exportsetup/ExportFieldOptionsPage.h"
#include "exportsetup/ExportFileOptionsPage.h"
#include "setupkit/BrowseList.h"
#include "setupkit/CustomOptionsPanel.h"
#include "setupkit/ProcessList.h"
#include "setupkit/ScheduleEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace exportsetup;
using setupkit::addBandButton;

// The widgets are built before the filter goes on the application, because eventFilter uses them.
// The list is filled before browseMode shows it and starts the timer.
frmSetupScheduledExports::frmSetupScheduledExports(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSetupScheduledExports"));
  setWindowTitle(QStringLiteral("Scheduled Exports"));
  setModal(true);
  buildWindow();
  setupkit::connectBrowseRefresh(timBrowse_, this, [this] { RefreshBrowseGrid(); });
  qApp->installEventFilter(this);
  windowkeys::installKeyGuard();
  RefreshBrowseGrid();
  browseMode();
}

frmSetupScheduledExports::~frmSetupScheduledExports() {
  // Taken off before the members are destroyed, so that no event of the application reaches
  // eventFilter while they go.
  qApp->removeEventFilter(this);
}

// The order of the addTab calls fixes the page numbers: list 0, name 1, trigger 2, destination 3,
// file options 4, fields 5, custom options 6, scripts 7, error 8. The loops from pgName to pgError
// and the page number in a SaveFailure rely on it: CheckExport's page 1 is the name page. A tab
// added in between shifts every page after it.
void frmSetupScheduledExports::buildWindow() {
  auto *v = new QVBoxLayout(this);
  lblTitle_ = setupkit::newTitleLabel(QStringLiteral("Scheduled Exports"), this);
  lblExportTitle_ = new QLabel(QStringLiteral("Export Description"), this);
  lblExportTitle_->setObjectName(QStringLiteral("lblExportTitle"));
  // The description as it is typed: a label without a buddy shows an '&'
  // as itself.
  lblExportTitle_->setTextFormat(Qt::PlainText);
  v->addWidget(lblTitle_);
  v->addWidget(lblExportTitle_);

  tabExports_ = new QTabWidget(this);
  // Every tab shows whole: the window grows for a tab shown later rather
  // than scroll its captions. Set closer together, the eight tabs of an edit
  // (and the six of its scripts) still fit a screen of 800 x 600.
  tabExports_->setUsesScrollButtons(false);
  setupkit::narrowTabs(tabExports_);
  tabExports_->setObjectName(QStringLiteral("tabExports"));
  v->addWidget(tabExports_, 1);

  // Page 0: the list.
  dbgBrowse_ = setupkit::newBrowseGrid(tabExports_, &model_);
  // A view gets a new selection model whenever it is given another model, so this connection holds
  // only as long as the grid keeps model_.
  connect(dbgBrowse_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { rowChange(); });
  connect(dbgBrowse_, &QTableView::doubleClicked, this, [this] {
    // A double click obeys the Edit button, so a row whose status does not allow editing is not
    // opened this way either.
    if (cmdEdit_->isEnabled()) {
      cmdEdit_Click();
    }
  });
  tabExports_->addTab(dbgBrowse_, QStringLiteral("Scheduled E&xports"));

  // Page 1: name, description, enabled.
  auto *name = new QWidget;
  auto *fraExportName = new QGroupBox(name);
  fraExportName_ = fraExportName;
  fraExportName->setObjectName(QStringLiteral("fraExportName"));
  auto *form = new QFormLayout(fraExportName);
  txtExportName_ = new QLineEdit(fraExportName);
  txtExportName_->setObjectName(QStringLiteral("txtExportName"));
  txtExportName_->setReadOnly(true);
  QPalette grey = txtExportName_->palette();
  grey.setColor(QPalette::Base, palette().color(QPalette::Window));
  txtExportName_->setPalette(grey);
  txtExportDesc_ = new QLineEdit(fraExportName);
  txtExportDesc_->setObjectName(QStringLiteral("txtExportDesc"));
  // The limit also cuts text set by the program: a catalogue text of 90 characters becomes a
  // description of 80.
  txtExportDesc_->setMaxLength(80);
  txtExportDesc_->setToolTip(QStringLiteral("Enter a description for this scheduled export"));
  chkExportEnabled_ = new QCheckBox(fraExportName);
  chkExportEnabled_->setObjectName(QStringLiteral("chkExportEnabled"));
  chkExportEnabled_->setToolTip(QStringLiteral("Check this box to enable this scheduled export"));
  form->addRow(QStringLiteral("Export N&ame:"), txtExportName_);
  form->addRow(QStringLiteral("Descr&iption:"), txtExportDesc_);
  form->addRow(QStringLiteral("&Enabled:"), chkExportEnabled_);
  auto *nameLayout = new QVBoxLayout(name);
  nameLayout->addWidget(fraExportName);
  // The catalogue that New offers.
  auto *fraExportList = new QGroupBox(name);
  fraExportList->setObjectName(QStringLiteral("fraExportList"));
  fraExportList_ = fraExportList;
  auto *listLayout = new QGridLayout(fraExportList);
  auto *lblExportList = new QLabel(QStringLiteral("Se&lect an Export to Schedule:"), fraExportList);
  lblExportList->setObjectName(QStringLiteral("lblExportList"));
  lstExportList_ = new QListWidget(fraExportList);
  lstExportList_->setObjectName(QStringLiteral("lstExportList"));
  lstExportList_->setToolTip(QStringLiteral("Select an export to schedule"));
  lblExportList->setBuddy(lstExportList_);
  lblExportListDesc_ = new QLabel(fraExportList);
  lblExportListDesc_->setObjectName(QStringLiteral("lblExportListDesc"));
  lblExportListDesc_->setWordWrap(true);
  lblExportListDesc_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  listLayout->addWidget(lblExportList, 0, 0);
  listLayout->addWidget(lstExportList_, 1, 0);
  listLayout->addWidget(lblExportListDesc_, 1, 1);
  listLayout->setColumnStretch(0, 1);
  listLayout->setColumnStretch(1, 1);
  // The catalogue keeps its own height; the room below it stays empty.
  nameLayout->addWidget(fraExportList);
  fraExportList->hide();
  nameLayout->addStretch(1);
  connect(lstExportList_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing and refilling the catalogue moves the current row too; neither that nor row -1
    // counts as a choice.
    if (!isLoading_ && row >= 0) {
      lstExportList_Click(row);
    }
  });
  // textChanged also fires when the program sets the text. During loading Form_Dirty ignores that,
  // while the title above the tabs still follows.
  connect(txtExportDesc_, &QLineEdit::textChanged, this, [this](const QString &t) {
    Form_Dirty();
    lblExportTitle_->setText(t);
  });
  // clicked comes only from the user, unlike toggled, so setChecked in the loading code and in
  // BuildFieldOptionsGrid does not mark the edit as changed.
  connect(chkExportEnabled_, &QCheckBox::clicked, this, [this] { Form_Dirty(); });
  tabExports_->addTab(name, QStringLiteral("Export &Name"));

  // Page 2 and 8: the schedule editor.
  schedule_ = new setupkit::ScheduleEditor(setupkit::ScheduleVariant::exports(), this);
  schedule_->formDirty = [this] { Form_Dirty(); };
  schedule_->testBusy = [this](bool busy) { tabExports_->setEnabled(!busy); };
  tabExports_->addTab(schedule_->triggerPage(), QStringLiteral("Tri&gger"));
  schedule_->triggerPageSwitched = [this] {
    // The schedule editor exists before the two pages used here. fileOptions_ is made after
    // destination_, so testing it covers both.
    if (fileOptions_) {
      fileOptions_->FillFileTypeList(destination_->kind());
    }
  };
  destination_ = new ExportDestinationPage;
  destination_->formDirty = [this] { Form_Dirty(); };
  destination_->testBusy = [this](bool busy) { tabExports_->setEnabled(!busy); };
  tabExports_->addTab(destination_, QStringLiteral("&Destination"));
  fileOptions_ = new ExportFileOptionsPage;
  fileOptions_->formDirty = [this] { Form_Dirty(); };
  tabExports_->addTab(fileOptions_, QStringLiteral("Standard &Options"));
  fields_ = new ExportFieldOptionsPage;
  fields_->formDirty = [this] { Form_Dirty(); };
  tabExports_->addTab(fields_, QStringLiteral("&Field Options"));
  // A change runs down a chain: the destination decides the file types offered, and the file type
  // decides the field formats offered. The callbacks are set once all the pages they touch exist.
  destination_->destinationChanged = [this] {
    fileOptions_->FillFileTypeList(destination_->kind());
  };
  fileOptions_->fileTypeChanged = [this] {
    fields_->FillFieldFormatLists(fileOptions_->fileType());
  };
  auto *customPage = new QWidget;
  custom_ = new customoptions::CustomOptionsPanel(customoptions::Mode::Export, customPage);
  (new QVBoxLayout(customPage))->addWidget(custom_);
  connect(custom_, &customoptions::CustomOptionsPanel::changed, this, [this] { Form_Dirty(); });
  tabExports_->addTab(customPage, QStringLiteral("C&ustom Options"));
  buildScriptsPage();
  tabExports_->addTab(schedule_->errorPage(), QStringLiteral("&Error"));
  // Connected after the last addTab: adding the first tab already changes the current index, and
  // pageSwitch would then run on a half-built window.
  connect(tabExports_, &QTabWidget::currentChanged, this, [this] { pageSwitch(); });

  fraButtons_ = new QFrame(this);
  fraButtons_->setObjectName(QStringLiteral("fraButtons"));
  auto *bh = new QHBoxLayout(fraButtons_);
  bh->setContentsMargins(0, 0, 0, 0);
  cmdNew_ = addBandButton(fraButtons_, bh, "cmdNew", QStringLiteral("&New"),
                          QStringLiteral("Click here to add a new scheduled export"));
  cmdEdit_ = addBandButton(fraButtons_, bh, "cmdEdit", QStringLiteral("&Edit..."),
                           QStringLiteral("Click here to edit the selected scheduled export"));
  cmdDisable_ =
      addBandButton(fraButtons_, bh, "cmdDisable", QStringLiteral("Disa&ble"),
                    QStringLiteral("Click here to disable the selected scheduled export"));
  cmdDelete_ = addBandButton(fraButtons_, bh, "cmdDelete", QStringLiteral("&Delete"),
                             QStringLiteral("Click here to delete the selected scheduled export"));
  QPushButton *custom =
      addBandButton(fraButtons_, bh, "cmdCustom", QStringLiteral("Custom"),
                    QStringLiteral("Click here for information on custom exports"));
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
  cmdViewCustomScripts_ =
      addBandButton(fraSave_, sh, "cmdViewCustomScripts", QStringLiteral("Scripts"),
                    QStringLiteral("Click here to view custom scripts"));
  cmdSave_ = addBandButton(fraSave_, sh, "cmdSave", QStringLiteral("&Save"),
                           QStringLiteral("Click here to save all changes"));
  QPushButton *help2 = addBandButton(fraSave_, sh, "cmdHelp", QStringLiteral("&Help"),
                                     QStringLiteral("Click here for help"));
  cmdCancel_ =
      addBandButton(fraSave_, sh, "cmdCancel", QStringLiteral("&Cancel"),
                    QStringLiteral("Click here to cancel the edit without saving any changes"));
  v->addWidget(fraSave_);

  connect(cmdNew_, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
  connect(cmdViewCustomScripts_, &QPushButton::clicked, this,
          [this] { cmdViewCustomScripts_Click(); });
  connect(cmdEdit_, &QPushButton::clicked, this, [this] { cmdEdit_Click(); });
  connect(cmdDisable_, &QPushButton::clicked, this, [this] { cmdDisable_Click(); });
  connect(cmdDelete_, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(custom, &QPushButton::clicked, this, [this] { cmdCustom_Click(); });
  connect(help, &QPushButton::clicked, this, [] { mod35General::ShowHelp(); });
  connect(help2, &QPushButton::clicked, this, [] { mod35General::ShowHelp(); });
  connect(cmdClose_, &QPushButton::clicked, this, [this] { close(); });
  connect(cmdSave_, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  resize(760, 520);
}

// The pointer leads into rows_, which every refresh replaces. Callers that refresh or show a
// message must copy the row first or be done with it. Null means that no row is current.
const BrowseRow *frmSetupScheduledExports::currentRow() const {
  const QModelIndex i = dbgBrowse_->currentIndex();
  return i.isValid() && i.row() < rows_.size() ? &rows_.at(i.row()) : nullptr;
}

void frmSetupScheduledExports::RefreshBrowseGrid() {
  // Remembered first, because filling the grid can move the current row, and rowChange then
  // overwrites selectedExpKey_.
  const int keep = selectedExpKey_;
  rows_ = ReadBrowseRows();
  const int current = setupkit::fillBrowseGrid(
      dbgBrowse_, model_, setupkit::browseLines(rows_, [](const BrowseRow &r) { return r.expKey; }),
      keep, palette().color(QPalette::WindowText));
  // With no rows rowChange returns early, so the title and the buttons have to be reset here.
  if (rows_.isEmpty()) {
    lblExportTitle_->clear();
    cmdEdit_->setEnabled(false);
    cmdDisable_->setEnabled(false);
    cmdDelete_->setEnabled(false);
  } else {
    // Called even if the same line stays current, since its description or status may have changed
    // in the database without the grid reporting a move.
    rowChange();
  }
  // If the remembered export is not in the list, its key is kept rather than lost. With key 12
  // remembered and found at row 3, row 3 is current and 12 stays selected.
  selectedExpKey_ = current >= 0 ? rows_.at(current).expKey : keep;
}

void frmSetupScheduledExports::selectExport(int expKey) {
  selectedExpKey_ = expKey;
  RefreshBrowseGrid();
}

void frmSetupScheduledExports::rowChange() {
  const BrowseRow *r = currentRow();
  if (!r) {
    return;
  }
  // During an edit the title shows the description being typed, which a move in the list must not
  // replace.
  if (!isEditing()) {
    lblExportTitle_->setText(r->description);
  }
  selectedExpKey_ = r->expKey;
  setupkit::showRowCommands(r->status, cmdEdit_, cmdDisable_, cmdDelete_, cmdClose_);
}

// The list tab is made visible before the others are hidden, because hiding the current tab makes
// the tab widget move to another visible one.
void frmSetupScheduledExports::browseMode() {
  tabExports_->setTabVisible(pgList, true);
  for (int i = pgName; i <= pgError; ++i) {
    tabExports_->setTabVisible(i, false);
  }
  fraSave_->setVisible(false);
  fraButtons_->setVisible(true);
  fraExportList_->hide();
  isDirty_ = false;
  tabExports_->setCurrentIndex(pgList);
  // Called directly because setCurrentIndex gives no signal when the list is already the current
  // page, as it is when the window opens.
  pageSwitch();
  timBrowse_.start();
}

void frmSetupScheduledExports::Form_Dirty() {
  // Filling the boxes sets off the same signals as typing. Without this test each load would offer
  // Save and make Cancel ask about changes nobody made.
  if (isLoading_ || !isEditing()) {
    return;
  }
  if (!isDirty_) {
    isDirty_ = true;
    cmdSave_->setEnabled(true);
  }
}

// The pages keep loading flags of their own, so all of them are switched together with the
// window's. The custom options panel has no such call here; its change signal is stopped by
// isLoading_ in Form_Dirty.
void frmSetupScheduledExports::setPagesLoading(bool loading) {
  isLoading_ = loading;
  schedule_->setLoading(loading);
  destination_->setLoading(loading);
  fileOptions_->setLoading(loading);
  fields_->setLoading(loading);
}

// Opens the selected export and loads the pages in order of dependence: destination before file
// options, scripts before the field grid, and file type before the field formats. The loading flag
// stays set until the last page switch is over, so the edit begins unchanged with Save disabled.
void frmSetupScheduledExports::cmdEdit_Click() {
  const BrowseRow *r = currentRow();
  if (!r) {
    return;
  }
  const BrowseRow row = *r;
  switch (OpenExport(row, &session_, &edit_)) {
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
  // The timer stays off until browseMode; the one refresh that follows lets the list show the
  // export's new status.
  timBrowse_.stop();
  RefreshBrowseGrid();
  setupkit::redrawQueue();
  isNewExport_ = false;
  setPagesLoading(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fraButtons_->setVisible(false);
  const setupkit::OptionAccess store = setupkit::OptionAccess::forExport(edit_.expKey);
  txtExportName_->setText(edit_.expName);
  txtExportDesc_->setText(edit_.description);
  lblExportTitle_->setText(edit_.description);
  // Set before the field grid is built, because BuildFieldOptionsGrid may clear and lock this box
  // when the query does not run.
  chkExportEnabled_->setChecked(edit_.enabled);
  chkExportEnabled_->setEnabled(true);
  fraExportList_->hide();
  schedule_->setSettings(edit_.schedule);
  const Destination destination = LoadDestination(store);
  destination_->setDestination(destination);
  // The destination's kind goes along because the lists of file types and of actions for an
  // existing file are filled for it before the stored choices are set.
  fileOptions_->setOptions(LoadFileOptions(store), destination.kind);
  tabScripts_->setCurrentIndex(1);
  // The scripts come from the definition as the catalogue holds it now; an
  // export whose definition has gone keeps the scripts it stored (the boxes
  // never hold another definition's).
  if (!LoadExportDefinition(edit_.expID)) {
    setScripts(StoredScripts(store));
  }
  // Reads the data query from scripts_, so it has to follow both ways of setting the scripts
  // above.
  BuildFieldOptionsGrid();
  fields_->FillFieldFormatLists(fileOptions_->fileType());
  // The stored field options come last, when the grid has its fields and the format lists match
  // the file type.
  fields_->load(store);
  applyCustomOptions();
  // applyCustomOptions has just set this state: stored values are read only when the script gave
  // the panel its options.
  if (tabExports_->isTabEnabled(pgCustom)) {
    custom_->loadValues(store);
  }
  // These tabs are shown before the list tab is hidden, so that the tab widget has a page to move
  // to. The scripts tab waits for the Scripts button.
  for (int i : {pgName, pgTrigger, pgDestination, pgOptions, pgFields, pgCustom, pgError}) {
    tabExports_->setTabVisible(i, true);
  }
  tabExports_->setTabVisible(pgScripts, false);
  tabExports_->setTabVisible(pgList, false);
  cmdSave_->setEnabled(false);
  fraSave_->setVisible(true);
  isDirty_ = false;
  tabExports_->setCurrentIndex(pgName);
  pageSwitch();
  setPagesLoading(false);
  QApplication::restoreOverrideCursor();
  cmdViewCustomScripts_->setEnabled(true);
}

// Reads the catalogue before touching the window, so a failure leaves the list as it was. Then the
// pages are blanked and only the name page is shown, because the others depend on the definition
// chosen there. No session is opened: a new export has no row to lock yet.
void frmSetupScheduledExports::cmdNew_Click() {
  QList<CatalogueEntry> entries;
  QString error;
  if (!ListDefinitions(&entries, &error)) {
    modMsgBox::MsgBox(QStringLiteral("The export definitions could not be listed.") +
                          QStringLiteral("\r\n\r\n") + error,
                      modMsgBox::vbExclamation);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  timBrowse_.stop();
  fraButtons_->setVisible(false);
  setPagesLoading(true);
  // definitions_ and the list box are filled in the same order, and lstExportList_Click finds the
  // definition by row number.
  definitions_ = entries;
  lstExportList_->clear();
  for (const CatalogueEntry &e : entries) {
    lstExportList_->addItem(e.text);
  }
  lstExportList_->setCurrentRow(-1);
  // A blank edit has key 0, by which CheckExport recognises an export that has no row of its own
  // yet.
  edit_ = ExportEdit{};
  isNewExport_ = true;
  txtExportName_->clear();
  txtExportDesc_->clear();
  lblExportTitle_->clear();
  chkExportEnabled_->setChecked(true);
  chkExportEnabled_->setEnabled(true);
  lblExportListDesc_->clear();
  fraExportList_->show();
  schedule_->setSettings(setupkit::ScheduleSettings{});
  destination_->setDestination(Destination{});
  fileOptions_->setOptions(FileOptions{}, 0);
  fields_->setEOL(1);
  // Nothing of the export opened before stays in the boxes that Save
  // stores: a new export gets its scripts from the definition chosen.
  setScripts({});
  tabScripts_->setCurrentIndex(1);
  custom_->clear();
  tabExports_->setTabEnabled(pgCustom, false);
  tabExports_->setTabVisible(pgName, true);
  for (int i = pgTrigger; i <= pgError; ++i) {
    tabExports_->setTabVisible(i, false);
  }
  tabExports_->setTabVisible(pgList, false);
  cmdSave_->setEnabled(false);
  fraSave_->setVisible(true);
  cmdViewCustomScripts_->setEnabled(false);
  isDirty_ = false;
  tabExports_->setCurrentIndex(pgName);
  pageSwitch();
  setPagesLoading(false);
  QApplication::restoreOverrideCursor();
}

// Runs for each choice in the catalogue, so a second choice replaces the suggested description
// along with the definition. The remaining pages appear only after the definition has been read.
void frmSetupScheduledExports::lstExportList_Click(int row) {
  if (row < 0 || row >= definitions_.size()) {
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  edit_.expID = definitions_.at(row).expID;
  txtExportDesc_->setText(definitions_.at(row).text);
  if (!LoadExportDefinition(edit_.expID)) {
    QApplication::restoreOverrideCursor();
    return;
  }
  BuildFieldOptionsGrid();
  fields_->FillFieldFormatLists(fileOptions_->fileType());
  applyCustomOptions();
  for (int i : {pgTrigger, pgDestination, pgOptions, pgFields, pgCustom, pgError}) {
    tabExports_->setTabVisible(i, true);
  }
  // Called explicitly because two definitions can have the same text, and then the description box
  // reports no change.
  Form_Dirty();
  lstExportList_->setFocus();
  QApplication::restoreOverrideCursor();
}

// Returns false with a message before anything is changed when the catalogue cannot be read. An
// existing export takes only its name and scripts from the definition; a new one also takes the
// description, destination and file options as starting values.
bool frmSetupScheduledExports::LoadExportDefinition(int expID) {
  DefinitionLoad d;
  QString error;
  if (!LoadDefinition(expID, gDatabaseFormat, &d, &error)) {
    modMsgBox::MsgBox(
        QStringLiteral("The export definition could not be read from the catalogue.") +
            QStringLiteral("\r\n\r\n") + error +
            (isNewExport_ ? QString()
                          : QStringLiteral("\r\n\r\nThe export keeps the scripts it stored.")),
        modMsgBox::vbExclamation);
    return false;
  }
  edit_.expName = d.expName;
  txtExportName_->setText(d.nameText);
  if (isNewExport_) {
    lblExportListDesc_->setText(d.description);
    if (!d.ftpServer.isEmpty()) {
      // Starts from what the page holds, so only the fields the definition supplies are replaced.
      Destination dest = destination_->destination();
      dest.kind = 1;
      dest.ftpServer = d.ftpServer;
      dest.ftpUserId = d.ftpUserId;
      dest.ftpPasswordTag = d.ftpPassword;
      // The box shows a placeholder, while the password itself travels in the tag. An empty
      // password leaves the box empty, so the user can see that there is none.
      dest.ftpPasswordText = d.ftpPassword.isEmpty() ? QString() : setupkit::passwordPlaceholder();
      dest.ftpFolder = d.ftpFolder;
      destination_->setDestination(dest);
    }
    fileOptions_->chooseFileType(d.fileType, true);
    fileOptions_->setFileName(d.fileName);
    // Must follow chooseFileType, which has just filled in the extension belonging to the file
    // type.
    if (d.noExtension) {
      fileOptions_->setExtension(QString());
    }
    if (d.zip) {
      fileOptions_->setCompression(1);
    }
  }
  if (gDatabaseFormat == dfAccess || gDatabaseFormat == dfSQLServer || gDatabaseFormat == dfMySQL) {
    setScripts(d.scripts);
  }
  return true;
}

void frmSetupScheduledExports::setScripts(const exportcatalogue::Scripts &sc) {
  // The boxes only show the scripts: a text box turns their CR LF line
  // breaks into LF, and the run reads a script's lines by CR LF.
  scripts_ = sc;
  // The order must match the boxes made in buildScriptsPage, because text and box are paired by
  // index; index 1 is the data query in both.
  const QStringList texts = {sc.preExport,     sc.data,       sc.postExport,
                             sc.customOptions, sc.parameters, sc.misc};
  for (int i = 0; i < scriptBoxes_.size(); ++i) {
    scriptBoxes_.at(i)->setPlainText(texts.at(i));
    // The data export query's page is always there.
    if (i != 1) {
      tabScripts_->setTabVisible(i, !texts.at(i).isEmpty());
    }
  }
}

exportcatalogue::Scripts frmSetupScheduledExports::scripts() const {
  return scripts_;
}

// Success unlocks the Enabled box but does not tick it. If one definition's query fails and the
// next one's runs, the box can be used again yet stays cleared until the user ticks it.
void frmSetupScheduledExports::BuildFieldOptionsGrid() {
  QString error;
  if (fields_->BuildFieldOptionsGrid(scripts_.data, &error)) {
    chkExportEnabled_->setEnabled(true);
    return;
  }
  // An export whose query does not run can only be saved disabled; the
  // page stays, with the reason and the line-break choice.
  chkExportEnabled_->setChecked(false);
  chkExportEnabled_->setEnabled(false);
  modMsgBox::MsgBox(QStringLiteral("The fields of the data export query could not be read:") +
                        QStringLiteral("\r\n") + error + QStringLiteral("\r\n\r\n") +
                        QStringLiteral("The export can only be saved disabled."),
                    modMsgBox::vbExclamation);
}

// The tab's enabled state doubles as the record of whether the script was accepted: saveEdit
// writes the panel's values only when it is set.
void frmSetupScheduledExports::applyCustomOptions() {
  const QString script = scripts_.customOptions;
  bool ok = false;
  if (!script.trimmed().isEmpty()) {
    ok = custom_->applyScript(script).ok;
  } else {
    custom_->clear();
  }
  tabExports_->setTabEnabled(pgCustom, ok);
}

void frmSetupScheduledExports::cmdViewCustomScripts_Click() {
  tabExports_->setTabVisible(pgScripts, true);
  tabExports_->setCurrentIndex(pgScripts);
  // The tab stays open for the rest of the edit, so the button has nothing left to do; the next
  // cmdEdit_Click hides the tab and enables the button again.
  cmdViewCustomScripts_->setEnabled(false);
}

void frmSetupScheduledExports::buildScriptsPage() {
  auto *page = new QWidget;
  tabScripts_ = new QTabWidget(page);
  tabScripts_->setUsesScrollButtons(false);
  setupkit::narrowTabs(tabScripts_);
  tabScripts_->setObjectName(QStringLiteral("tabScripts"));
  const QList<QPair<const char *, QString>> boxes = {
      {"txtScriptPreExportQueries", QStringLiteral("&Pre-Export Queries")},
      {"txtScriptDataExportQuery", QStringLiteral("D&ata Export Query")},
      {"txtScriptPostExportQueries", QStringLiteral("Post-&Export Queries")},
      {"txtScriptCustomOptions", QStringLiteral("Custom &Options")},
      {"txtScriptQueryParameters", QStringLiteral("&Query Parameters")},
      {"txtScriptMisc", QStringLiteral("&Miscellaneous")}};
  for (const auto &[name, caption] : boxes) {
    auto *b = new QPlainTextEdit;
    b->setObjectName(QLatin1String(name));
    b->setReadOnly(true);
    QPalette grey = b->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    b->setPalette(grey);
    b->setLineWrapMode(QPlainTextEdit::NoWrap);
    scriptBoxes_ << b;
    tabScripts_->addTab(b, caption);
  }
  connect(tabScripts_, &QTabWidget::currentChanged, this, [this](int current) {
    for (int i = 0; i < scriptBoxes_.size(); ++i) {
      scriptBoxes_.at(i)->setEnabled(i == current);
    }
    // isEnabled is also false while pageSwitch has the surrounding page disabled, so selecting a
    // script tab during loading does not pull the focus away from the page being shown.
    if (tabScripts_->isEnabled() && current >= 0 && isVisible()) {
      scriptBoxes_.at(current)->setFocus();
    }
  });
  (new QVBoxLayout(page))->addWidget(tabScripts_);
  tabExports_->addTab(page, QStringLiteral("Custom Sc&ripts"));
}

void frmSetupScheduledExports::cmdDisable_Click() {
  if (const BrowseRow *r = currentRow()) {
    // The result is not needed: whether the export was disabled or had started meanwhile, the
    // refresh shows its present status.
    DisableExport(*r);
    RefreshBrowseGrid();
    setupkit::redrawQueue();
  }
  timBrowse_.start();
}

void frmSetupScheduledExports::cmdDelete_Click() {
  // Nothing is asked about while no export is selected.
  const BrowseRow *r = currentRow();
  if (!r) {
    return;
  }
  // The message box runs its own event loop, in which a refresh can replace rows_. The copy keeps
  // the row the question was asked about.
  const BrowseRow row = *r;
  if (modMsgBox::MsgBox(
          QStringLiteral("Are you sure you want to delete the selected scheduled export?"),
          modMsgBox::vbYesNo | modMsgBox::vbQuestion | modMsgBox::vbDefaultButton2) !=
      modMsgBox::IDYES) {
    return;
  }
  if (!DeleteExport(row)) {
    modMsgBox::MsgBox(QStringLiteral("The selected scheduled export could not be deleted: it is "
                                     "running or being configured, or the database refused the "
                                     "change. Nothing was deleted."),
                      modMsgBox::vbExclamation);
  }
  RefreshBrowseGrid();
  setupkit::redrawQueue();
  timBrowse_.start();
}

// Turns the page and control name of a failed check into the widget to mark. On the name page the
// name is not looked at, because CheckExport's failures there both concern the description.
QWidget *frmSetupScheduledExports::checkControl(int page, const QString &name) const {
  switch (page) {
  case pgName:
    return txtExportDesc_;
  case pgTrigger:
    return schedule_->control(name);
  case pgDestination:
    return destination_->control(name);
  case pgOptions:
    return fileOptions_->control(name);
  default:
    return nullptr;
  }
}

namespace {
const char kNotSaved[] = "The scheduled export was not saved; nothing was changed.";
} // namespace

void frmSetupScheduledExports::cmdSave_Click() {
  // saveEdit hides the Save and Cancel band before it writes. If the save is broken off there, the
  // band has to come back, or the edit would have no buttons left.
  if (!setupkit::SaveOrSayWhyNot(QString::fromLatin1(kNotSaved), [this] { saveEdit(); })) {
    fraSave_->setVisible(true);
  }
}

// Collects the pages, checks them and writes them, stopping at the first failure with the edit
// still open. The destination's kind and the file passwords are checked even for a disabled
// export; the rest of the destination and the file options only for an enabled one, so unfinished
// work can be stored disabled.
void frmSetupScheduledExports::saveEdit() {
  // Boxes still being edited clean up their text here, before it is read below.
  fileOptions_->finishEditing();
  fields_->finishEditing();
  edit_.description = txtExportDesc_->text();
  edit_.enabled = chkExportEnabled_->isChecked();
  edit_.schedule = schedule_->settings();
  Destination destination = destination_->destination();
  FileOptions file = fileOptions_->options();
  auto failure = CheckExport(edit_);
  // Puts the trimmed description back, so that the box shows what was checked, also when the check
  // failed.
  txtExportDesc_->setText(edit_.description);
  if (!failure) {
    failure = CheckDestinationKind(destination);
  }
  if (!failure) {
    failure = CheckFilePasswords(file, destination.kind);
  }
  if (!failure && edit_.enabled) {
    failure = CheckDestination(destination);
    if (!failure) {
      failure = CheckFileOptions(file, destination.kind);
      fileOptions_->showChecked(file);
    }
  }
  if (failure) {
    QWidget *control = checkControl(failure->page, failure->control);
    // The page comes first: switching enables its controls and sets the page's usual focus, which
    // the failed control then takes over.
    tabExports_->setCurrentIndex(failure->page);
    setupkit::showFailedControl(control, failure->message);
    return;
  }
  fraSave_->setVisible(false);
  const bool customShown = tabExports_->isTabEnabled(pgCustom);
  const int fileType = fileOptions_->fileType();
  const QList<setupkit::OptionWrite> fieldWrites = fields_->writes(fileType);
  const exportcatalogue::Scripts sc = scripts();
  // The pages' keys between the schedule's and the error page's, in the
  // order the settings are indexed.
  auto pageWrites = [&](const setupkit::OptionAccess &store) {
    setupkit::apply(store, DestinationWrites(destination));
    setupkit::apply(store, FileOptionWrites(file));
    setupkit::apply(store, fieldWrites);
    setupkit::apply(store, ScriptWrites(sc));
    if (customShown) {
      custom_->saveValues(store);
    }
  };
  QString error;
  bool ok = false;
  if (isNewExport_) {
    ok = SaveNewExport(edit_, pageWrites, nullptr, &error);
    if (ok) {
      isNewExport_ = false;
      // The refresh at the end looks for this key and so makes the new export the current row.
      selectedExpKey_ = edit_.expKey;
    }
  } else {
    // An existing export always has the session that cmdEdit_Click opened. After a failed save it
    // is kept for the next attempt; only success lets it go below.
    ok = SaveExport(edit_, *session_, pageWrites, &error);
  }
  if (!ok) {
    fraSave_->setVisible(true);
    setupkit::SayNotSaved(QString::fromLatin1(kNotSaved), error);
    return;
  }
  session_.reset(); // releases the "IE" lock
  browseMode();
  RefreshBrowseGrid();
  setupkit::redrawQueue();
}

bool frmSetupScheduledExports::askDiscard() {
  // An unchanged edit is dropped without a question. No is the default button, so a careless Enter
  // keeps the changes.
  return !isDirty_ || modMsgBox::MsgBox(QStringLiteral("Do you want to discard all changes?"),
                                        modMsgBox::vbYesNo | modMsgBox::vbQuestion |
                                            modMsgBox::vbDefaultButton2) == modMsgBox::IDYES;
}

void frmSetupScheduledExports::cmdCancel_Click() {
  if (!askDiscard()) {
    return;
  }
  // Only an existing export has a session; for a new one nothing has been written, and leaving the
  // edit mode is enough.
  if (session_) {
    session_->cancel();
    session_.reset();
  }
  isNewExport_ = false;
  browseMode();
  RefreshBrowseGrid();
  setupkit::redrawQueue();
}

void frmSetupScheduledExports::cmdCustom_Click() {
  const QStringList lines = {
      QStringLiteral("Custom data exports can be developed for you."),
      QStringLiteral("Your custom data exports will be integrated into this Data Exports module."),
      QString(),
      QStringLiteral("Some of the common reasons for creating custom data exports include: "),
      QStringLiteral("   o Adding Additional Export Option Parameters"),
      QStringLiteral("   o Changing exported Field Names or Formats"),
      QStringLiteral("   o Combining Multiple Tables in a single data export"),
      QStringLiteral("   o Data exports for Business-Specific Requirements"),
      QString(),
      QStringLiteral(
          "To receive a quote on a custom data export change or a new custom data export,"),
      QStringLiteral("e-mail your requirements to ") + makeraddresses::SupportEmail() +
          QLatin1Char('.'),
      QString(),
      QStringLiteral(
          "See the 'Custom Data Exports' section in the user guide for more information.")};
  modMsgBox::MsgBox(lines.join(QStringLiteral("\r\n")), modMsgBox::vbInformation);
}

// Also called directly by the mode changes, so the page may be the same as before; then neither
// leave check runs. The page left is cleaned first, then the new page is enabled, and only then is
// the focus set, since a disabled control cannot take it.
void frmSetupScheduledExports::pageSwitch() {
  const int page = tabExports_->currentIndex();
  // The boxes that clean their text on leaving do so before the page goes.
  if (previousPage_ == pgOptions && page != pgOptions) {
    fileOptions_->finishEditing();
  } else if (previousPage_ == pgFields && page != pgFields) {
    fields_->finishEditing();
  }
  previousPage_ = page;
  if (page == pgFields) {
    fields_->EnableFieldCheckButtons();
  }
  for (int i = 0; i < tabExports_->count(); ++i) {
    // This disables the page, not its tab. isTabEnabled keeps reporting the tab's own state, on
    // which loading and saving the custom options depend.
    tabExports_->widget(i)->setEnabled(i == page);
  }
  // Before the window is shown, as during the constructor's call, the focus is left alone.
  if (isVisible()) {
    if (QWidget *w = focusTarget(page)) {
      w->setFocus();
    }
  }
}

// Null means that the focus stays where it is, as on the list page.
QWidget *frmSetupScheduledExports::focusTarget(int page) const {
  switch (page) {
  case pgName:
    return txtExportDesc_;
  case pgTrigger:
    return schedule_->focusTarget();
  case pgDestination:
    return destination_->focusTarget();
  case pgOptions:
    return fileOptions_->focusTarget();
  case pgFields:
    return fields_->focusTarget();
  case pgCustom:
    return custom_->firstOption();
  case pgScripts:
    return tabScripts_->currentIndex() >= 0 ? scriptBoxes_.at(tabScripts_->currentIndex())
                                            : nullptr;
  case pgError:
    return schedule_->control(QStringLiteral("cmbErrorAction"));
  default:
    return nullptr;
  }
}

// During an edit, closing counts as Cancel. A refusal keeps the window open with the edit
// untouched.
void frmSetupScheduledExports::closeEvent(QCloseEvent *event) {
  if (isEditing()) {
    if (isDirty_ &&
        modMsgBox::MsgBox(QStringLiteral("Do you want to discard all changes to this export?"),
                          modMsgBox::vbYesNo | modMsgBox::vbQuestion |
                              modMsgBox::vbDefaultButton2) != modMsgBox::IDYES) {
      event->ignore();
      return;
    }
    // The question has been answered; clearing the mark stops cmdCancel_Click from asking a second
    // time.
    isDirty_ = false;
    cmdCancel_Click();
  }
  // Stopped after the cancel, because cancelling goes through browseMode, which starts the timer
  // again.
  timBrowse_.stop();
  // Accepted here without QDialog's own closeEvent, which calls reject() and would lead back to
  // close().
  event->accept();
}

void frmSetupScheduledExports::reject() {
  // Escape does what the Cancel button of the page showing does: on an edit
  // page it cancels the edit (asking first when something changed), on the
  // list it closes the window.
  if (isEditing()) {
    cmdCancel_Click();
    return;
  }
  close();
}

// Sees the events of the whole application; dialogKeyTarget returns null for those that are not
// keys for this window, and they pass on untouched. The page keys get the first chance, then Enter
// acts as Tab, except on buttons and in the list, where it keeps its own meaning.
bool frmSetupScheduledExports::eventFilter(QObject *watched, QEvent *event) {
  QWidget *w = setupkit::dialogKeyTarget(this, watched, event);
  if (!w) {
    return false;
  }
  auto *key = static_cast<QKeyEvent *>(event);
  if (setupkit::pageKeyPress(keys_, tabExports_, w, key)) {
    return true;
  }
  if (setupkit::isPlainEnter(key) && !qobject_cast<QPushButton *>(w) && w != dbgBrowse_) {
    // A result of 0 means that the key has been used up, so the control must not receive it as
    // well.
    return mod35General::EnterKeyAsTab(13) == 0;
  }
  return false;
}
