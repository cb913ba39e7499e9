/*
 * Runs the state behind a two-tab dialog, from preset values through the log-in to the result
 * given to the opener. Preparing fills the data-source list, selects a connection type and presets
 * a server or data source from the recent captions; later changes of type or text recompute
 * whether Login is enabled. A log-in that finds databases lists them and unlocks the second tab,
 * where one is selected before open() builds the result. Settings, remembered credentials and
 * server access go through the environment object, whose default methods run the real queries.
 * Remembered credentials appear as asterisks while their values stay in separate kept fields.
 */
#include "dbservers/frmSQLOpenLogic.h"

#include "database/Ado.h"
#include "dbservers/MySQLText.h"
#include "dbservers/SQLGlobals.h"
#include "dbservers/SQLServerConnection.h"
#include "dbservers/clsMySQLServer.h"
#include "dbservers/mod35SQLServers.h"
#include "environment/DesktopHooks.h"
#include "platform/odbc/clsDSN.h"

#include <algorithm>

namespace {

// login() cuts these four characters off each name with mid(4) and open() puts them back, so the
// length here, that cut and the LIKE patterns must agree.
const QString kPrefix = QStringLiteral("MDR_");
// A box holding exactly this text stands for the kept value. It is as long as the cut in
// setUserText and setPasswordText allows; a longer one would be shortened and no longer compare
// equal.
const QString kAsterisks = QString(frmSQLOpenLogic::kKeptLength, QLatin1Char('*'));

void sortNoCase(QStringList &list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

} // namespace

// --- The environment's defaults: the real lists and a real log-in.

QString SQLOpenEnvironment::dataSourceList(int mode) {
  return mode == 2 ? mod35SQLServers::GetSQLServerDSNList() : mod35SQLServers::GetMySQLDSNList();
}

QString SQLOpenEnvironment::serverList() { return mod35SQLServers::GetSQLServerList(); }

// The program's one way to the data-source set-up: the administrator program,
// or where the data sources are kept when there is none.
void SQLOpenEnvironment::openDataSourceAdministrator() { desktop::hooks().openOdbcAdministrator(); }

QStringList SQLOpenEnvironment::listShopDatabases(int mode, int type, const QString &server, const QString &dsn,
                                                  const QString &user, const QString &password) {
  ado::Connection connection;
  QString query;
  if (mode == 2) {
    sqlserver::openConnection(connection, sqlserver::loginConnectionText(type, server, dsn, user, password));
    gSQLServerVersion = sqlserver::majorVersion(connection);
    // In LIKE a bare underscore matches any one character; the brackets make it literal, so
    // MDR_North is listed and MDRXNorth is not.
    query = QStringLiteral("SELECT Name ") + QStringLiteral("FROM sysdatabases ") +
            QStringLiteral("WHERE Name LIKE 'MDR[_]%'");
  } else {
    QString text;
    if (type == 2) {
      // The user and password arguments are not used here, in line with the credential rows being
      // hidden for a MySQL data source.
      text = mysqltext::dataSourceText(dsn, QStringLiteral("information_schema"), 3);
    } else {
      const QString driver = gMySQLServer().LatestMySQLODBCDriverName();
      if (driver.isEmpty()) {
        // Raised as an ado::Error so that login() reports it like any other failed connection.
        ado::raise(ado::ErrObjectClosed, QStringLiteral("No MySQL ODBC driver is installed."));
      }
      text = mysqltext::sqlAuthenticationText(driver, QStringLiteral("information_schema"), server, user, password);
    }
    connection.Open(text, 3);
    query = QStringLiteral("SELECT Schema_Name AS Name ") + QStringLiteral("FROM Schemata ") +
            QStringLiteral("WHERE Schema_Name LIKE 'MDR\\_%'");
  }
  QStringList names;
  ado::Recordset rs = connection.OpenReadOnly(query);
  for (; !rs.Eof(); rs.MoveNext()) {
    names << rt::CStr(rs.value(QStringLiteral("Name")));
  }
  rs.Close();
  connection.Close();
  return names;
}

int SQLOpenMemoryEnvironment::connectionTypeSetting(int mode) { return mode == 2 ? msSqlType : mySqlType; }

void SQLOpenMemoryEnvironment::setConnectionTypeSetting(int mode, int type) {
  (mode == 2 ? msSqlType : mySqlType) = type;
}

// An unknown name yields a default pair, so the result is empty, which fillFromRemembered treats
// as nothing remembered.
QString SQLOpenMemoryEnvironment::rememberedUserName(const QString &name) { return remembered.value(name).first; }
QString SQLOpenMemoryEnvironment::rememberedPassword(const QString &name) { return remembered.value(name).second; }

void SQLOpenMemoryEnvironment::setRemembered(const QString &name, const QString &user, const QString &password) {
  remembered.insert(name, qMakePair(user, password));
}

// --- Preparing.

QString frmSQLOpenLogic::caption() const {
  return QStringLiteral("Open Mendora SQL Database") +
         (mode_ == 2 ? QStringLiteral(" (Microsoft SQL Server)") : QStringLiteral(" (MySQL)"));
}

void frmSQLOpenLogic::fillDSNList() {
  dsnItems_.clear();
  const QString list = env_.dataSourceList(mode_);
  if (!list.isEmpty()) {
    dsnItems_ = list.split(QLatin1Char('|'));
    sortNoCase(dsnItems_);
  }
  // Added after the sort so that it stays last, and also when there are no data sources at all.
  dsnItems_ << createEditItem();
}

void frmSQLOpenLogic::prepare(int mode) {
  mode_ = mode == 3 ? 3 : 2;
  fillDSNList();
  types_ = {{QStringLiteral("Windows Authentication"), 0},
            {QStringLiteral("SQL Authentication"), 1},
            {QStringLiteral("ODBC DSN Data Source"), 2}};
  // Until a type was chosen the list starts on its first item, from which
  // the arrow keys reach every other; MySQL's default (the data source, the
  // last item) would leave Down with nowhere to go.
  const int saved = env_.connectionTypeSaved(mode_) ? env_.connectionTypeSetting(mode_) : -1;
  if (mode_ == 3) {
    types_.removeFirst();
  }
  // Without Windows Authentication the MySQL list has type 1 at index 0 and type 2 at index 1. A
  // saved type that is not in it, such as 0, therefore leaves the data source selected, while an
  // unsaved one (-1) ends on index 0.
  int index = mode_ == 3 && saved >= 0 ? 1 : -1;
  for (int i = 0; i < types_.size(); ++i) {
    if (types_[i].type == saved) {
      index = i;
    }
  }
  // A saved type outside the list falls back to the first item.
  selectConnectionType(index < 0 ? 0 : index);

  const QString marker = mode_ == 2 ? QStringLiteral("SQL") : QStringLiteral("MYS");
  for (const QString &caption : env_.recentDatabaseCaptions()) {
    const int lastBackslash = caption.lastIndexOf(QLatin1Char('\\'));
    if (caption.mid(3, 3) == marker && lastBackslash >= 0) {
      // The name runs from position 11 up to the last backslash: with that backslash at 20, nine
      // characters are taken. Only the first caption with the right marker counts, and the type
      // selected above decides which box receives the name.
      const QString namePart = lastBackslash > 11 ? caption.mid(11, lastBackslash - 11) : QString();
      if (connectionType() == 2) {
        setDSNText(namePart);
      } else {
        setServerText(namePart);
      }
      break;
    }
  }
  databaseTabEnabled_ = false;
  tab_ = ServerTab;
}

// --- Rules.

int frmSQLOpenLogic::connectionType() const {
  return typeIndex_ >= 0 && typeIndex_ < types_.size() ? types_[typeIndex_].type : 0;
}

void frmSQLOpenLogic::selectConnectionType(int index) {
  if (index < 0 || index >= types_.size()) {
    return;
  }
  typeIndex_ = index;
  applyConnectionType();
}

void frmSQLOpenLogic::applyConnectionType() {
  const int type = connectionType();
  serverRow_ = type != 2;
  dsnRow_ = type == 2;
  credentialRows_ = type == 1 || (type == 2 && mode_ == 2);
  applyLoginRule();
}

// The password is never required. Under SQL Authentication a server and a user are needed; a data
// source needs only its name, even where the credential rows show.
void frmSQLOpenLogic::applyLoginRule() {
  switch (connectionType()) {
  case 0:
    loginEnabled_ = !server_.trimmed().isEmpty();
    break;
  case 1:
    loginEnabled_ = !server_.trimmed().isEmpty() && !user_.trimmed().isEmpty();
    break;
  default:
    loginEnabled_ = !dsn_.trimmed().isEmpty();
    break;
  }
}

void frmSQLOpenLogic::applyCredentialRule() {
  if ((user_ + password_).trimmed().isEmpty()) {
    // Emptying both boxes also clears the tick, and typing again enables the box without bringing
    // the tick back.
    rememberChecked_ = false;
    rememberEnabled_ = false;
  } else {
    rememberEnabled_ = true;
  }
  applyLoginRule();
}

void frmSQLOpenLogic::setUserText(const QString &text) {
  user_ = text.left(kKeptLength);
  applyCredentialRule();
}

void frmSQLOpenLogic::setPasswordText(const QString &text) {
  password_ = text.left(kKeptLength);
  applyCredentialRule();
}

QString frmSQLOpenLogic::effectiveUser() const { return user_ == kAsterisks ? keptUser_ : user_; }
QString frmSQLOpenLogic::effectivePassword() const { return password_ == kAsterisks ? keptPassword_ : password_; }

// An empty name clears both boxes and both kept values. The tick is set last because setUserText
// and setPasswordText decide whether it is enabled; a remembered password without a user leaves it
// alone.
void frmSQLOpenLogic::fillFromRemembered(const QString &name) {
  QString user, password;
  if (!name.isEmpty()) {
    user = env_.rememberedUserName(name);
    password = env_.rememberedPassword(name);
  }
  keptUser_ = user;
  setUserText(user.isEmpty() ? QString() : kAsterisks);
  keptPassword_ = password;
  setPasswordText(password.isEmpty() ? QString() : kAsterisks);
  if (!user.isEmpty() && rememberEnabled_) {
    rememberChecked_ = true;
  }
  applyLoginRule();
}

void frmSQLOpenLogic::setServerText(const QString &text) {
  server_ = mode_ == 2 ? text.left(50) : text;
  // Every change of the server text replaces the contents of the user and password boxes, with
  // empty text if nothing is remembered for the trimmed name.
  fillFromRemembered(server_.trimmed());
}

bool frmSQLOpenLogic::setDSNText(const QString &text) {
  dsn_ = text;
  const bool createEdit = text == createEditItem();
  // Only SQL Server mode looks up a data source, matching login(), which stores credentials under
  // a data-source name in that mode alone.
  fillFromRemembered(mode_ == 2 && !createEdit ? dsn_.trimmed() : QString());
  if (createEdit) {
    env_.openDataSourceAdministrator();
    // The emptied list makes dsnDropDownOpened read the data sources again, so changes made in the
    // administrator show up. Clearing the text keeps the create-and-edit item from counting as a
    // data source, so Login stays disabled.
    dsnItems_.clear();
    dsn_.clear();
  }
  applyLoginRule();
  return createEdit;
}

void frmSQLOpenLogic::dsnDropDownOpened() {
  if (dsnItems_.isEmpty()) {
    fillDSNList();
  }
}

QString frmSQLOpenLogic::fetchServerList() {
  const QString keep = server_;
  QString found;
  try {
    found = env_.serverList();
  } catch (...) {
    found.clear();
  }
  // A failed search and an empty one end alike, and the earlier server items stay in place.
  if (found.isEmpty()) {
    return QStringLiteral("No SQL Servers were found.");
  }
  serverItems_ = found.split(QLatin1Char('|'));
  sortNoCase(serverItems_);
  server_ = keep;
  return QString();
}

// --- Log-in.

frmSQLOpenLogic::LoginOutcome frmSQLOpenLogic::login() {
  LoginOutcome outcome;
  const QString server = server_.trimmed();
  const QString dsn = dsn_.trimmed();
  const QString user = user_ == kAsterisks ? keptUser_ : user_.trimmed();
  const QString password = password_ == kAsterisks ? keptPassword_ : password_.trimmed();
  const bool remember = rememberChecked_;
  const int type = connectionType();

  QStringList found;
  for (;;) {
    try {
      found = env_.listShopDatabases(mode_, type, server, dsn, user, password);
      break;
    } catch (const ado::Error &e) {
      // This and the other error returns come before any member is changed, so an earlier database
      // list survives a failed log-in.
      if (e.number() == ado::ErrCancelled) {
        outcome.cancelled = true;
        return outcome;
      }
      if (e.number() == ado::ErrServerNotFound) {
        outcome.message = QStringLiteral("The specified SQL server could not be found.") + QLatin1Char('\n') +
                          QStringLiteral("Please ensure that the specified SQL server exists and are available.");
        outcome.errorNumber = e.number();
        outcome.errorText = e.description();
        return outcome;
      }
      outcome.errorNumber = e.number();
      outcome.errorText = e.description();
      // Without an installed handler, or when it returns false, the log-in ends with the error in
      // the outcome; true repeats the attempt with the same values.
      if (handleError && handleError(QStringLiteral("Unable to connect to the SQL database"), e.number(),
                                     e.description(), QStringLiteral("frmSQLOpen.cmdLogin"))) {
        continue;
      }
      return outcome;
    }
  }

  databases_.clear();
  for (const QString &n : found) {
    databases_ << n.mid(4);
  }
  sortNoCase(databases_);
  // No database is preselected, which keeps Open disabled until selectDatabase gets a valid index.
  databaseIndex_ = -1;
  if (databases_.isEmpty()) {
    outcome.message = QStringLiteral("No MDR databases were found on server \\\\") + server + QLatin1Char('.');
    return outcome;
  }

  QString key;
  if (type == 0 || type == 1) {
    key = server;
  } else if (mode_ == 2) {
    key = dsn;
  }
  // The key stays empty for a MySQL data source, so nothing is stored or erased there. Otherwise a
  // log-in with the tick off, or without a user, overwrites what was remembered under that name
  // with empty text.
  if (!key.isEmpty()) {
    if (!user.isEmpty() && remember) {
      env_.setRemembered(key, user, password);
    } else {
      env_.setRemembered(key, QString(), QString());
    }
  }
  databaseTabEnabled_ = true;
  tab_ = DatabaseTab;
  outcome.listed = true;
  return outcome;
}

// --- The second tab.

void frmSQLOpenLogic::selectDatabase(int index) {
  databaseIndex_ = index >= 0 && index < databases_.size() ? index : -1;
}

void frmSQLOpenLogic::showTab(int tab) {
  if (tab == DatabaseTab && !databaseTabEnabled_) {
    return;
  }
  tab_ = tab;
  if (tab_ == ServerTab) {
    // Back on the first tab a new log-in is needed before opening.
    databaseTabEnabled_ = false;
  }
}

void frmSQLOpenLogic::pageKey(bool forward, bool tabsHaveFocus) {
  // A call made while the tabs have the focus causes the next call to be swallowed: the first
  // switches the tab, the second only clears the flag, the third switches again.
  if (skipNextPageKey_) {
    skipNextPageKey_ = false;
    return;
  }
  if (tabsHaveFocus) {
    skipNextPageKey_ = true;
  }
  Q_UNUSED(forward); // two tabs: either direction reaches the other one
  const int other = tab_ == ServerTab ? DatabaseTab : ServerTab;
  if (other == DatabaseTab && !databaseTabEnabled_) {
    return;
  }
  showTab(other);
}

SQLOpenSelection frmSQLOpenLogic::open() {
  SQLOpenSelection s;
  s.connectionType = connectionType();
  // The type is saved here and not at log-in, so leaving the dialog without Open keeps the earlier
  // setting.
  env_.setConnectionTypeSetting(mode_, s.connectionType);
  s.serverName = s.connectionType == 2 ? dsn_ : server_;
  // Without a selection this would be the bare prefix; openEnabled() tells the caller when a
  // database is selected.
  s.databaseName = kPrefix + (databaseIndex_ >= 0 ? databases_[databaseIndex_] : QString());
  s.userName = effectiveUser();
  s.password = effectivePassword();
  return s;
}
