/*
 * Shows the log-in window and leaves the decisions to logic_: widgets report changes to it, and
 * sync then copies its state back into the widgets. While sync runs, syncing_ is true and the
 * change handlers ignore the signals it causes. Form_LoadMSSQL or Form_LoadMySQL must run before
 * the window is shown, since they fill the connection types and fix the size. Login lists the
 * databases or reports a message, with Cancel able to end the wait; Open then copies the selection
 * into the global connection variables and accepts the dialog.
 */
#include "dbservers/frmSQLOpen.h"

#include "database/OdbcConnectProbe.h"
#include "dbservers/SQLGlobals.h"
#include "environment/WindowPageKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A drop-down that says when its list is about to open.
class DropDown : public QComboBox {
public:
  using QComboBox::QComboBox;
  // Runs before the popup opens, so items it adds are in the list the user sees; QComboBox has no
  // signal for that moment. May be left unset.
  std::function<void()> aboutToShow;
  void showPopup() override {
    if (aboutToShow) {
      aboutToShow();
    }
    QComboBox::showPopup();
  }
};

struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

frmSQLOpen::frmSQLOpen(SQLOpenEnvironment &environment, QWidget *parent) : QDialog(parent), logic_(environment) {
  setObjectName(QStringLiteral("frmSQLOpen"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  build();
  windowkeys::installKeyGuard();
  // The answer goes back to the logic: true asks for another try, false gives up. Cancel is the
  // default button, so Enter in the box yields false. The arg call applies to the short literal
  // alone, so a percent sign followed by a digit in the context or description is left as it is.
  logic_.handleError = [this](const QString &context, int number, const QString &description, const QString &source) {
    const auto answer = QMessageBox::critical(
        this, windowTitle(),
        context + QStringLiteral("\n\nError %1: ").arg(number) + description + QStringLiteral("\n(") + source +
            QLatin1Char(')'),
        QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel);
    return answer == QMessageBox::Retry;
  };
}

// Creates the widgets first and connects the signals last, so events during construction, such as
// the first addTab changing the current tab, reach no handler. Layouts give the widgets made
// without a parent to their frame or page, which then owns them.
void frmSQLOpen::build() {
  auto *outer = new QVBoxLayout(this);
  tabDetails_ = new QTabWidget(this);
  tabDetails_->setObjectName(QStringLiteral("tabDetails"));
  outer->addWidget(tabDetails_);

  // First tab.
  auto *serverPage = new QWidget;
  auto *serverLayout = new QVBoxLayout(serverPage);
  fraServer_ = new QFrame(serverPage);
  fraServer_->setObjectName(QStringLiteral("fraServer"));
  auto *grid = new QGridLayout(fraServer_);
  lblConnType_ = new QLabel(QStringLiteral("Connection &Type:"));
  lblConnType_->setObjectName(QStringLiteral("lblConnType"));
  cmbConnType_ = new QComboBox;
  cmbConnType_->setObjectName(QStringLiteral("cmbConnType"));
  lblServerName_ = new QLabel(QStringLiteral("Server &Name:"));
  lblServerName_->setObjectName(QStringLiteral("lblServerName"));
  cmbServerName_ = new QComboBox;
  cmbServerName_->setObjectName(QStringLiteral("cmbServerName"));
  cmbServerName_->setEditable(true);
  cmbServerName_->setInsertPolicy(QComboBox::NoInsert);
  cmbServerName_->setToolTip(QStringLiteral("Enter or select the SQL server name"));
  cmdServerName_ = new QPushButton(QStringLiteral("..."));
  cmdServerName_->setObjectName(QStringLiteral("cmdServerName"));
  cmdServerName_->setToolTip(QStringLiteral("Click here to get a list of server names from the network"));
  lblDSN_ = new QLabel(QStringLiteral("DSN &Name:"));
  lblDSN_->setObjectName(QStringLiteral("lblDSN"));
  auto *dsn = new DropDown;
  cmbDSN_ = dsn;
  cmbDSN_->setObjectName(QStringLiteral("cmbDSN"));
  cmbDSN_->setEditable(true);
  cmbDSN_->setInsertPolicy(QComboBox::NoInsert);
  cmbDSN_->setToolTip(QStringLiteral("Enter the DSN connection name"));
  lblUserID_ = new QLabel(QStringLiteral("&User ID:"));
  lblUserID_->setObjectName(QStringLiteral("lblUserID"));
  txtUserID_ = new QLineEdit;
  txtUserID_->setObjectName(QStringLiteral("txtUserID"));
  txtUserID_->setEchoMode(QLineEdit::Password);
  txtUserID_->setMaxLength(frmSQLOpenLogic::credentialMaxLength());
  txtUserID_->setToolTip(QStringLiteral("Enter your user name for the SQL server"));
  lblPassword_ = new QLabel(QStringLiteral("&Password:"));
  lblPassword_->setObjectName(QStringLiteral("lblPassword"));
  txtPassword_ = new QLineEdit;
  txtPassword_->setObjectName(QStringLiteral("txtPassword"));
  txtPassword_->setEchoMode(QLineEdit::Password);
  txtPassword_->setMaxLength(frmSQLOpenLogic::credentialMaxLength());
  txtPassword_->setToolTip(QStringLiteral("Enter your password for the SQL server"));
  chkRemember_ = new QCheckBox(QStringLiteral("&Remember User ID and Password"));
  chkRemember_->setObjectName(QStringLiteral("chkRemember"));
  lblConnType_->setBuddy(cmbConnType_);
  lblServerName_->setBuddy(cmbServerName_);
  lblDSN_->setBuddy(cmbDSN_);
  lblUserID_->setBuddy(txtUserID_);
  lblPassword_->setBuddy(txtPassword_);
  grid->addWidget(lblConnType_, 0, 0);
  grid->addWidget(cmbConnType_, 0, 1, 1, 2);
  grid->addWidget(lblServerName_, 1, 0);
  grid->addWidget(cmbServerName_, 1, 1);
  grid->addWidget(cmdServerName_, 1, 2);
  // The data-source row takes the server row's place; only one is shown.
  grid->addWidget(lblDSN_, 1, 0);
  grid->addWidget(cmbDSN_, 1, 1, 1, 2);
  grid->addWidget(lblUserID_, 3, 0);
  grid->addWidget(txtUserID_, 3, 1, 1, 2);
  grid->addWidget(lblPassword_, 4, 0);
  grid->addWidget(txtPassword_, 4, 1, 1, 2);
  grid->addWidget(chkRemember_, 5, 1, 1, 2);
  // The window keeps one size for every connection type: a row that a type
  // hides keeps its room, so the size worked out once fits every row, and a
  // server name with its port shows whole.
  for (QComboBox *box : {cmbServerName_, cmbDSN_}) {
    // The width follows from 36 characters rather than from the items, so server names fetched
    // after the size is fixed do not change the size the box asks for.
    box->setMinimumContentsLength(36);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  for (QWidget *w : std::initializer_list<QWidget *>{lblServerName_, cmbServerName_, cmdServerName_,
                                                     lblDSN_, cmbDSN_, lblUserID_, txtUserID_,
                                                     lblPassword_, txtPassword_, chkRemember_}) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }
  fraServerButtons_ = new QFrame(serverPage);
  fraServerButtons_->setObjectName(QStringLiteral("fraServerButtons"));
  auto *serverButtons = new QHBoxLayout(fraServerButtons_);
  cmdLogin_ = new QPushButton(QStringLiteral("&Login"));
  cmdLogin_->setObjectName(QStringLiteral("cmdLogin"));
  cmdLogin_->setToolTip(QStringLiteral("Click here to login and close this window"));
  cmdHelpServer_ = new QPushButton(QStringLiteral("&Help"));
  cmdHelpServer_->setObjectName(QStringLiteral("cmdHelp"));
  cmdHelpServer_->setToolTip(QStringLiteral("Click here for help"));
  serverButtons->addStretch();
  serverButtons->addWidget(cmdLogin_);
  serverButtons->addWidget(cmdHelpServer_);
  serverLayout->addWidget(fraServer_);
  serverLayout->addWidget(fraServerButtons_);
  tabDetails_->addTab(serverPage, QStringLiteral("SQL &Server"));

  // Second tab.
  auto *databasePage = new QWidget;
  auto *databaseLayout = new QVBoxLayout(databasePage);
  fraDatabase_ = new QFrame(databasePage);
  fraDatabase_->setObjectName(QStringLiteral("fraDatabase"));
  auto *dbLayout = new QVBoxLayout(fraDatabase_);
  lblDatabaseName_ = new QLabel(QStringLiteral("Selec&t a Database:"));
  lblDatabaseName_->setObjectName(QStringLiteral("lblDatabaseName"));
  lstDatabaseName_ = new QListWidget;
  lstDatabaseName_->setObjectName(QStringLiteral("lstDatabaseName"));
  lblDatabaseName_->setBuddy(lstDatabaseName_);
  dbLayout->addWidget(lblDatabaseName_);
  dbLayout->addWidget(lstDatabaseName_);
  fraDatabaseButtons_ = new QFrame(databasePage);
  fraDatabaseButtons_->setObjectName(QStringLiteral("fraDatabaseButtons"));
  auto *dbButtons = new QHBoxLayout(fraDatabaseButtons_);
  cmdOpen_ = new QPushButton(QStringLiteral("&Open"));
  cmdOpen_->setObjectName(QStringLiteral("cmdOpen"));
  cmdOpen_->setToolTip(QStringLiteral("Click here to login and close this window"));
  cmdHelpDatabase_ = new QPushButton(QStringLiteral("&Help"));
  cmdHelpDatabase_->setObjectName(QStringLiteral("cmdHelp"));
  cmdHelpDatabase_->setToolTip(QStringLiteral("Click here for help"));
  dbButtons->addStretch();
  dbButtons->addWidget(cmdOpen_);
  dbButtons->addWidget(cmdHelpDatabase_);
  databaseLayout->addWidget(fraDatabase_);
  databaseLayout->addWidget(fraDatabaseButtons_);
  tabDetails_->addTab(databasePage, QStringLiteral("SQL &Database"));

  cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel_->setToolTip(QStringLiteral("Click here to cancel the login and close this window"));
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(cmdCancel_);
  outer->addLayout(bottom);

  // Wiring: every change goes to the logic, and the window shows its state.
  connect(cmbConnType_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!syncing_) {
      logic_.selectConnectionType(i);
      sync();
    }
  });
  connect(cmbServerName_, &QComboBox::currentTextChanged, this, [this](const QString &t) {
    if (!syncing_) {
      logic_.setServerText(t);
      sync();
    }
  });
  connect(cmbDSN_, &QComboBox::currentTextChanged, this, [this](const QString &t) {
    if (!syncing_) {
      const bool createEdit = logic_.setDSNText(t);
      sync();
      if (createEdit) {
        tabDetails_->setFocus();
      }
    }
  });
  // The logic gets to update its data source names first, then sync puts them into the box, and
  // only then does DropDown open the list.
  dsn->aboutToShow = [this] {
    logic_.dsnDropDownOpened();
    sync();
  };
  connect(txtUserID_, &QLineEdit::textChanged, this, [this](const QString &t) {
    if (!syncing_) {
      logic_.setUserText(t);
      sync();
    }
  });
  connect(txtPassword_, &QLineEdit::textChanged, this, [this](const QString &t) {
    if (!syncing_) {
      logic_.setPasswordText(t);
      sync();
    }
  });
  // Comes when the user leaves the box, not at every character as textChanged does. Plain Enter
  // arrives here as well, because eventFilter turns it into a move of the focus.
  connect(txtUserID_, &QLineEdit::editingFinished, this, [this] {
    logic_.userBoxLeft();
    sync();
  });
  connect(txtPassword_, &QLineEdit::editingFinished, this, [this] {
    logic_.passwordBoxLeft();
    sync();
  });
  connect(chkRemember_, &QCheckBox::toggled, this, [this](bool on) {
    if (!syncing_) {
      logic_.setRememberChecked(on);
      sync();
    }
  });
  // Chosen means selected: the list's focus makes a row current without
  // choosing it.
  connect(lstDatabaseName_, &QListWidget::itemSelectionChanged, this, [this] {
    if (!syncing_) {
      const QList<QListWidgetItem *> chosen = lstDatabaseName_->selectedItems();
      logic_.selectDatabase(chosen.isEmpty() ? -1 : lstDatabaseName_->row(chosen.first()));
      sync();
    }
  });
  connect(tabDetails_, &QTabWidget::currentChanged, this, [this](int tab) {
    if (syncing_) {
      return;
    }
    logic_.showTab(tab);
    sync();
    // The focus follows the tab the logic settled on, which need not be the one clicked. Before
    // the window is visible nothing is focused here, so afterPrepare's choice stands.
    if (isVisible()) {
      if (logic_.currentTab() == frmSQLOpenLogic::ServerTab) {
        cmbConnType_->setFocus();
      } else {
        lstDatabaseName_->setFocus();
      }
    }
  });
  connect(cmdLogin_, &QPushButton::clicked, this, &frmSQLOpen::onLogin);
  connect(cmdOpen_, &QPushButton::clicked, this, &frmSQLOpen::onOpen);
  connect(cmdServerName_, &QPushButton::clicked, this, &frmSQLOpen::onServerButton);
  // reject is virtual, so the button lands in frmSQLOpen::reject, which during a log-in only asks
  // for the wait to end.
  connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
  for (QPushButton *help : {cmdHelpServer_, cmdHelpDatabase_}) {
    connect(help, &QPushButton::clicked, this, [this] {
      // Looked up at the click, so showHelp may be set after construction; while it is empty the
      // button does nothing.
      if (showHelp) {
        showHelp();
      }
    });
  }
  for (QWidget *w : std::initializer_list<QWidget *>{cmbConnType_, cmbServerName_, cmbDSN_, txtUserID_, txtPassword_,
                                                     chkRemember_, lstDatabaseName_}) {
    w->installEventFilter(this);
  }
  // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
  // Login or Open by itself.
  cmdOpen_->setAutoDefault(false);
  cmdLogin_->setAutoDefault(false);
}

// Call before showing the window: the logic loads its MSSQL state, then afterPrepare builds the
// type list and the size from it. The wait cursor stays until both are done.
void frmSQLOpen::Form_LoadMSSQL() {
  WaitCursor wait;
  logic_.Form_LoadMSSQL();
  afterPrepare();
}

void frmSQLOpen::Form_LoadMySQL() {
  WaitCursor wait;
  logic_.Form_LoadMySQL();
  afterPrepare();
}

void frmSQLOpen::afterPrepare() {
  setWindowTitle(logic_.caption());
  cmbServerName_->lineEdit()->setMaxLength(logic_.serverMaxLength());
  // clear and addItem change the current index; adding to an empty box selects row 0. With
  // syncing_ set the logic does not take that for a choice, and the sync below selects the row it
  // really holds.
  syncing_ = true;
  cmbConnType_->clear();
  for (const auto &item : logic_.connectionTypes()) {
    cmbConnType_->addItem(item.text, item.type);
  }
  syncing_ = false;
  sync();
  adjustSize();
  setFixedSize(sizeHint());
  // The window opens on the connection type, as the server tab is shown
  // with; the tab bar, first in the focus chain, would take the arrow keys.
  cmbConnType_->setFocus();
}

// Rebuilds the list only when it differs, since clear also empties the edit box. Say the user
// typed SRV and the items go from A to A, B: clear removes SRV, addItems selects A, and
// setEditText brings SRV back.
void frmSQLOpen::syncItems(QComboBox *box, const QStringList &items) {
  QStringList current;
  for (int i = 0; i < box->count(); ++i) {
    current << box->itemText(i);
  }
  if (current != items) {
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(text);
  }
}

// setEditText puts the caret at the end. Writing only a differing text lets the user type in the
// middle of a name, although sync runs after every character.
void frmSQLOpen::syncText(QComboBox *box, const QString &text) {
  if (box->currentText() != text) {
    box->setEditText(text);
  }
}

void frmSQLOpen::sync() {
  syncing_ = true;
  cmbConnType_->setCurrentIndex(logic_.selectedTypeIndex());
  // Items come before texts, because rebuilding a list touches the edit text; syncText then has
  // the last word.
  syncItems(cmbServerName_, logic_.serverItems());
  syncItems(cmbDSN_, logic_.dsnItems());
  syncText(cmbServerName_, logic_.serverText());
  syncText(cmbDSN_, logic_.dsnText());
  if (txtUserID_->text() != logic_.userText()) {
    txtUserID_->setText(logic_.userText());
  }
  if (txtPassword_->text() != logic_.passwordText()) {
    txtPassword_->setText(logic_.passwordText());
  }
  chkRemember_->setEnabled(logic_.rememberEnabled());
  chkRemember_->setChecked(logic_.rememberChecked());
  const bool server = logic_.serverRowVisible(), credentials = logic_.credentialRowsVisible(),
             dsn = logic_.dsnRowVisible();
  lblServerName_->setVisible(server);
  cmbServerName_->setVisible(server);
  cmdServerName_->setVisible(server);
  cmdServerName_->setEnabled(logic_.serverButtonEnabled());
  for (QWidget *w : std::initializer_list<QWidget *>{lblUserID_, txtUserID_, lblPassword_, txtPassword_, chkRemember_}) {
    w->setVisible(credentials);
  }
  lblDSN_->setVisible(dsn);
  cmbDSN_->setVisible(dsn);
  cmdLogin_->setEnabled(logic_.loginEnabled());

  QStringList listed;
  for (int i = 0; i < lstDatabaseName_->count(); ++i) {
    listed << lstDatabaseName_->item(i)->text();
  }
  if (listed != logic_.databases()) {
    lstDatabaseName_->clear();
    lstDatabaseName_->addItems(logic_.databases());
  }
  if (logic_.selectedDatabase() >= 0) {
    lstDatabaseName_->setCurrentRow(logic_.selectedDatabase());
  } else {
    // Clears the selection but not the current row; the selection handler goes by selected items,
    // so this row does not count as chosen.
    lstDatabaseName_->clearSelection();
  }
  cmdOpen_->setEnabled(logic_.openEnabled());
  // Disabling the tab that is current makes Qt move to another one, so the current tab is set from
  // the logic after this.
  tabDetails_->setTabEnabled(frmSQLOpenLogic::DatabaseTab, logic_.databaseTabEnabled());
  tabDetails_->setCurrentIndex(logic_.currentTab());
  fraServer_->setVisible(logic_.currentTab() == frmSQLOpenLogic::ServerTab);
  fraServerButtons_->setVisible(logic_.currentTab() == frmSQLOpenLogic::ServerTab);
  fraDatabase_->setVisible(logic_.currentTab() == frmSQLOpenLogic::DatabaseTab);
  fraDatabaseButtons_->setVisible(logic_.currentTab() == frmSQLOpenLogic::DatabaseTab);
  syncing_ = false;
}

void frmSQLOpen::onLogin() {
  frmSQLOpenLogic::LoginOutcome outcome;
  {
    // While the server is waited for, Cancel (or Esc, or the close box)
    // ends the wait at once; the rest of the window waits with it.
    struct Waiting {
      frmSQLOpen *w;
      explicit Waiting(frmSQLOpen *window) : w(window) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        w->waiting_ = true;
        w->cancelRequested_ = false;
        // The wait handles user events, so the tabs are disabled to prevent edits or a second
        // Login during it. cmdCancel_ lies outside the tab widget and stays usable.
        w->tabDetails_->setEnabled(false);
      }
      ~Waiting() {
        w->tabDetails_->setEnabled(true);
        w->waiting_ = false;
        QApplication::restoreOverrideCursor();
      }
    } waiting(this);
    // Declared after waiting and so destroyed before it: the server wait ends before the tabs come
    // back. The callback handles pending events, a click on Cancel among them, and returns false
    // to end the wait.
    const ado::ScopedServerWait wait([this] {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      return !cancelRequested_;
    });
    outcome = logic_.login();
  }
  if (outcome.cancelled) {
    // Everything as it was before Login, what was typed included.
    sync();
    // Disabling the tabs took the focus away, so it is put back by hand: in the DSN box for type
    // 2, in the server box otherwise.
    if (logic_.connectionType() == 2) {
      cmbDSN_->setFocus();
    } else {
      cmbServerName_->setFocus();
    }
    return;
  }
  sync();
  // A message takes precedence over the list. The list needs setFocus here because the tab change
  // made by sync is ignored by the currentChanged handler.
  if (!outcome.message.isEmpty()) {
    QMessageBox::warning(this, windowTitle(), outcome.message);
  } else if (outcome.listed) {
    lstDatabaseName_->setFocus();
  }
}

void frmSQLOpen::onOpen() {
  if (!logic_.openEnabled()) {
    return;
  }
  // The globals are filled before accept, so a caller returning from exec finds the new connection
  // in them; reject does not write them.
  selection_ = logic_.open();
  gSQLConnectionType = selection_.connectionType;
  gSQLServerName = selection_.serverName;
  gSQLDatabaseName = selection_.databaseName;
  gSQLUserName = selection_.userName;
  gSQLPassword = selection_.password;
  accept();
}

void frmSQLOpen::onServerButton() {
  QString message;
  {
    WaitCursor wait;
    message = logic_.fetchServerList();
  }
  sync();
  if (!message.isEmpty()) {
    QMessageBox::warning(this, windowTitle(), message);
  }
}

// Cancel, Esc and the close box all end up here, as QDialog's close event calls reject. While
// waiting_ is set only the flag changes, onLogin's callback sees it, and the window stays open.
void frmSQLOpen::reject() {
  if (waiting_) {
    cancelRequested_ = true; // the log-in's wait ends; the window stays
    return;
  }
  QDialog::reject();
}

bool frmSQLOpen::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    // Plain Enter moves to the next field like Tab, and the true result keeps the key from the
    // dialog's default button.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
      focusNextChild();
      return true;
    }
    // Lists and boxes use the page keys themselves, so Alt+PageUp and Alt+PageDown go straight to
    // keyPressEvent before the focused widget sees them.
    if (key->modifiers() == Qt::AltModifier && (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
      keyPressEvent(key);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmSQLOpen::keyPressEvent(QKeyEvent *event) {
  // Tests for Alt alone; with Shift or Ctrl added the key goes to QDialog, which also turns Esc
  // into reject.
  if (event->modifiers() == Qt::AltModifier &&
      (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
    logic_.pageKey(event->key() == Qt::Key_PageUp, tabDetails_->hasFocus() || tabDetails_->tabBar()->hasFocus());
    sync();
    return;
  }
  QDialog::keyPressEvent(event);
}
