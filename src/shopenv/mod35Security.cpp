/*
 * Reads and saves the shop's options, tells what rights a user has on a module, and prepares the
 * shared security database at program start. Option reads prefer the read connection, while saves
 * use gShopConnection. With gDatabaseFormat at 0, GetSecurity reads through gSecurityConnection,
 * so StartSecurity must have opened it first. The start runs in stages under a lock: find or copy
 * the file, open it, upgrade its fields, then compare it with the template and rebuild it when
 * parts are missing. GetUserSetting, GetSecurity, the saves and StartSecurity pass failures to
 * shopenv::handleError, and try again when it answers true.
 */
#include "shopenv/mod35Security.h"

#include "database/ConnectionText.h"
#include "database/DatabaseGlobals.h"
#include "database/JetCatalog.h"
#include "database/mod35Fields.h"
#include "database/mod35General.h"
#include "environment/StartLock.h"
#include "environment/clsFileFolders.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRRegistry.h"
#include "environment/modMsgBox.h"
#include "platform/ado/RowLockFile.h"
#include "platform/files/DurableFiles.h"
#include "platform/files/StateFiles.h"
#include "platform/jet/Jet.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/ShopTemplates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sqlite3.h>

ado::Connection gSecurityConnection;
int gMaxEditWindows = 0;
bool gSecurityBypass = false;
int gSecurityUserID = 0;
// Another name for the same variable: setting either one changes both.
int &gCurrentUserID = gSecurityUserID;
// The user's number in the shop database. GetSecurity uses it when a shop is open and
// gSecurityUserID when none is, so the two must not be mixed.
int gShopUserID = 0;

namespace mod35Security {

namespace {

QString q(const QString &text) {
  return mod35General::QuoteSQLText(text, -1);
}

ado::Connection &readConnection() {
  return gShopReadConnection.IsOpen() ? gShopReadConnection : gShopConnection;
}

// Exceptions other than ado::Error carry no number of their own, so they are reported under the
// general one.
int errorNumber(const std::exception &e) {
  if (auto *a = dynamic_cast<const ado::Error *>(&e))
    return a->number();
  return ado::ErrGeneral;
}
QString errorText(const std::exception &e) {
  if (auto *a = dynamic_cast<const ado::Error *>(&e))
    return a->description();
  return QString::fromUtf8(e.what());
}

// The default stands in for a missing row only. A row that exists gives its value as stored, even
// when that is null, so callers must be ready for it.
rt::Variant readFirst(const QString &sql, const rt::Variant &defaultValue) {
  ado::Recordset rs = readConnection().OpenReadOnly(sql);
  rt::Variant v = rs.Eof() ? defaultValue : rs.value(0);
  rs.Close();
  return v;
}

// Failures never reach the caller. With useErrorValue set, a caller can tell them from a missing
// option: the missing row gives defaultValue, a failed read gives errorValue. Without it both give
// defaultValue.
rt::Variant getGlobal(const QString &sql, const rt::Variant &defaultValue, bool useErrorValue,
                      const rt::Variant &errorValue) {
  try {
    // Thrown inside the try on purpose, so that having no shop open takes the same way out as a
    // failed query.
    if (gDatabaseFormat == 0 || !readConnection().IsOpen())
      throw ado::Error(ado::ErrObjectClosed, QStringLiteral("No shop database is open"));
    return readFirst(sql, defaultValue);
  } catch (const std::exception &) {
    return useErrorValue ? errorValue : defaultValue;
  }
}

// Boolean values as the number 1 or 0, whatever the regional spelling.
rt::Variant normalised(const rt::Variant &value) {
  // Null and empty values pass through before the text comparison, so they cannot be mistaken for
  // a Boolean.
  if (value.isNull() || value.isEmpty())
    return value;
  // The comparison is by text, so a string that reads like the text of true is stored as 1 too,
  // not just a real Boolean.
  const QString text = rt::TextOf(value);
  if (text == rt::TextOf(rt::Variant(true)))
    return rt::Variant(1);
  if (text == rt::TextOf(rt::Variant(false)))
    return rt::Variant(0);
  return value;
}

// Updates the option's row or adds it when there is none, and starts over from the query each time
// the error handler asks for another try. If the handler declines, the value stays unsaved and the
// caller is not told. Memos skip normalised(), because a long text that happens to read like a
// Boolean must stay as written.
void save(const QString &table, const QString &column, const QString &name,
          const rt::Variant &rawValue, bool memo) {
  const rt::Variant value = memo ? rawValue : normalised(rawValue);
  // All three arguments go in with one arg() call, so a percent sign and digit inside an option
  // name are not taken for another placeholder.
  const QString sql = QStringLiteral("SELECT %1,OptProperty FROM %2 WHERE OptProperty='%3'")
                          .arg(column, table, q(name));
  for (;;) {
    // Tells the error report how far the attempt came: 2 is the query, 5 adding the row, 9 the
    // update. It starts again at 2 with each try.
    int step = 2;
    try {
      ado::Recordset rs = gShopConnection.OpenKeyset(sql, ado::adLockOptimistic);
      step = 4;
      if (rs.Eof()) {
        step = 5;
        rs.AddNew();
        rs.setValue(QStringLiteral("OptProperty"), rt::Variant(name));
      }
      step = 8;
      rs.setValue(column, rt::Variant(rt::TextOf(value)));
      step = 9;
      rs.Update();
      step = 10;
      rs.Close();
      return;
    } catch (const std::exception &e) {
      // The value may be a credential or a long text: the report names the
      // option only.
      QString description;
      QString source;
      if (memo) {
        description =
            errorText(e) + QStringLiteral(" - SaveGlobalMemo (") + name + QStringLiteral(") -");
        source = QStringLiteral("modSecurity.SaveGlobalMemo ()");
      } else {
        description = (errorText(e) + QStringLiteral(" - SaveGlobalSetting") +
                       QString::number(step) + QStringLiteral("(") + name + QStringLiteral(") -"))
                          .trimmed();
        source =
            QStringLiteral("modSecurity.SaveGlobalSetting (Convert boolean to numeric to resolve "
                           "international spellings of true and false)");
      }
      if (!shopenv::handleError(QString(), errorNumber(e), description, source))
        return;
    }
  }
}

// Finds a column whatever its case, provided the caller passes the wanted name in upper case. The
// result is -1 when it is absent, so test for that before using it as an index.
int firstColumn(const QList<jetcat::Column> &columns, const QString &upperName) {
  for (int i = 0; i < columns.size(); ++i)
    if (columns.at(i).name.toUpper() == upperName)
      return i;
  return -1;
}

// The installation folder is read-only at run time: the security database
// every copy and the service share lives in the machine-wide state folder.
QString securityFile() {
  return gMDRFileFolders().SharedSystem() + QStringLiteral("security.kvq");
}

// Where older versions kept it, beside the program.
QString olderSecurityFile() {
  return gMDRFileFolders().InstalledRoot() + QStringLiteral("security.kvq");
}

QString templateFile() {
  return gMDRFileFolders().InstalledRoot() + QStringLiteral("Template/dbsecurity.kvq");
}

// The process number keeps copies of the program from writing to each other's passing files. For
// process 1234 and kind "part" the name is the target's path followed by ".part-1234".
QString passingName(const QString &path, const QString &kind) {
  return path + QLatin1Char('.') + kind + QLatin1Char('-') +
         QString::number(QCoreApplication::applicationPid());
}

// The row lock file beside a database goes with it; otherwise a later file of the same name would
// meet locks that belong to its predecessor.
void removeWithLocks(const QString &path) {
  QFile::remove(path);
  QFile::remove(adoplat::RowLockFile::sidePath(path));
}

// The copy is made under a passing name and renamed into place whole: the
// security database is never seen half copied, and one that is there is
// never replaced.
void copyWhole(const QString &source, const QString &target) {
  const QString passing = passingName(target, QStringLiteral("part"));
  // A leftover from an interrupted start would make QFile::copy fail, since it does not overwrite.
  removeWithLocks(passing);
  if (!QFile::copy(source, passing)) {
    throw ado::Error(ado::ErrFileNotFound,
                     QStringLiteral("Cannot copy the security database template"));
  }
  QFile::setPermissions(passing, statefiles::kShared);
  QString error;
  bool exists = false;
  if (!durable::renameIntoNew(passing, target, &error, &exists)) {
    removeWithLocks(passing);
    // A target that appeared in the meantime counts as success: the passing copy is dropped and
    // the existing file is used. Other rename failures are raised.
    if (!exists) {
      throw ado::Error(ado::ErrDiskOrNetwork, error);
    }
  }
}

// Doubles any quotation mark inside the name and wraps the whole in quotation marks, so that table
// and column names with blanks or reserved words work in the SQLite statements.
QString sqlName(const QString &name) {
  QString n = name;
  return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The template's tables and columns that the file lacks, as "Table" or
// "Table.Column".
QStringList missingParts(ado::Connection &file, ado::Connection &templ) {
  QStringList missing;
  for (const jetcat::TableEntry &t : jetcat::tables(templ)) {
    if (t.type != QLatin1String("TABLE")) {
      continue;
    }
    if (!jetcat::tableExists(file, t.name)) {
      missing << t.name;
      // A missing table is listed once by its own name, without its columns. Tables or columns
      // that only the file has are not reported.
      continue;
    }
    const auto have = jetcat::columns(file, t.name);
    for (const jetcat::Column &c : jetcat::columns(templ, t.name)) {
      if (firstColumn(have, c.name.toUpper()) < 0) {
        missing << t.name + QLatin1Char('.') + c.name;
      }
    }
  }
  return missing;
}

void run(sqlite3 *db, const QString &sql) {
  char *message = nullptr;
  // The message belongs to SQLite, so it is copied into text before it is freed. When none was
  // given, the connection's last error takes its place.
  if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
    const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    throw ado::Error(ado::ErrGeneral, text);
  }
}

// One table's rows to carry over from the incomplete file: the columns both
// have. A table whose key columns are missing cannot say which rows it held:
// the template's rows stay then.
struct CarriedTable {
  QString name;
  QStringList columns;
};

QList<CarriedTable> carriedTables(ado::Connection &file, ado::Connection &templ) {
  QList<CarriedTable> out;
  for (const jetcat::TableEntry &t : jetcat::tables(templ)) {
    if (t.type != QLatin1String("TABLE") || !jetcat::tableExists(file, t.name)) {
      continue;
    }
    const auto have = jetcat::columns(file, t.name);
    // Stays true only while the file has every column of the template's primary key. If that key
    // is UserID and ModuleName and the file lacks ModuleName, the table is not carried over.
    bool keyed = true;
    for (const jetcat::Index &ix : jetcat::indexes(templ, t.name)) {
      if (ix.primaryKey) {
        for (const jetcat::IndexColumn &c : ix.columns) {
          keyed = keyed && firstColumn(have, c.name.toUpper()) >= 0;
        }
      }
    }
    CarriedTable carried{t.name, {}};
    for (const jetcat::Column &c : jetcat::columns(templ, t.name)) {
      const int at = firstColumn(have, c.name.toUpper());
      if (at >= 0) {
        carried.columns << c.name;
      }
    }
    if (keyed && !carried.columns.isEmpty()) {
      ado::Recordset rs = file.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM ") +
                                            mod35General::SQLBrackets(t.name));
      // An empty table is left out, because the rebuild deletes the template's rows from each
      // carried table and would leave this one with none.
      if (rt::CLng(rs.value(0)) > 0) {
        out << carried;
      }
    }
  }
  return out;
}

// A security database that lacks a table or a column of the template (made
// by an older or interrupted start) would fail every start after it: it is
// made again from the template with the rows it holds, and the incomplete
// file is kept beside it.
void rebuildFromTemplate(const QString &target, const QString &templ) {
  if (gSecurityConnection.IsOpen()) {
    gSecurityConnection.Close();
  }
  QList<CarriedTable> carried;
  {
    ado::Connection file;
    ado::Connection source;
    file.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + target, 1);
    source.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + templ, 1);
    carried = carriedTables(file, source);
    file.Close();
    source.Close();
  }
  const QString fresh = passingName(target, QStringLiteral("rebuilt"));
  removeWithLocks(fresh);
  if (!QFile::copy(templ, fresh)) {
    throw ado::Error(ado::ErrFileNotFound,
                     QStringLiteral("Cannot copy the security database template"));
  }
  QFile::setPermissions(fresh, statefiles::kShared);
  sqlite3 *db = nullptr;
  try {
    if (sqlite3_open_v2(QFile::encodeName(fresh).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK ||
        !jet::registerFunctions(db)) {
      throw ado::Error(ado::ErrUnrecognizedFormat, QString::fromUtf8(sqlite3_errmsg(db)));
    }
    QString old = target;
    // The path stands in a quoted literal here, so apostrophes in a folder name are doubled. The
    // incomplete file is then reachable under the schema name incomplete, next to main.
    run(db, QStringLiteral("ATTACH DATABASE '") +
                old.replace(QLatin1Char('\''), QStringLiteral("''")) +
                QStringLiteral("' AS incomplete"));
    run(db, QStringLiteral("BEGIN"));
    for (const CarriedTable &t : carried) {
      QStringList names;
      for (const QString &c : t.columns) {
        names << sqlName(c);
      }
      const QString list = names.join(QLatin1Char(','));
      // The template's own rows go first, since they could have the same keys as the rows about to
      // be copied in.
      run(db, QStringLiteral("DELETE FROM main.") + sqlName(t.name));
      // Columns are named on both sides because the two files may differ in number and order of
      // columns. A column that the old file lacks takes the default of the template's table.
      run(db, QStringLiteral("INSERT INTO main.") + sqlName(t.name) + QLatin1Char('(') + list +
                  QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM incomplete.") +
                  sqlName(t.name));
    }
    run(db, QStringLiteral("COMMIT"));
    run(db, QStringLiteral("DETACH DATABASE incomplete"));
    sqlite3_close(db);
    db = nullptr;
  } catch (...) {
    // SQLite can hand back a handle even when opening fails, so it is closed here too; closing a
    // null handle does nothing.
    sqlite3_close(db);
    removeWithLocks(fresh);
    throw;
  }
  const QString aside = target + QStringLiteral(".incomplete-") +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
  QString error;
  // The incomplete file has to move aside before the new one can take its name. The second rename
  // is tried only when the first succeeded.
  if (!durable::renameInto(target, aside, &error) || !durable::renameInto(fresh, target, &error)) {
    removeWithLocks(fresh);
    throw ado::Error(ado::ErrDiskOrNetwork, error);
  }
  // The database has left its passing name by now, but a lock file made under that name would stay
  // behind.
  QFile::remove(adoplat::RowLockFile::sidePath(fresh));
}

// The parts still missing after the start's own upgrades; rebuilt once from
// the template, and refused with the file and the parts when that does not
// make it whole.
void ensureWhole(const QString &target, const QString &connectionText) {
  const QString templ = templateFile();
  try {
    EnsureSecurityTemplate(templ);
  } catch (const std::exception &) {
    // An installation that has no template and cannot be given one (a
    // read-only folder) has nothing to compare with: the file stays as the
    // start's own upgrades left it.
    return;
  }
  // Tried again after a failed repair, which leaves the file closed.
  if (!gSecurityConnection.IsOpen())
    gSecurityConnection.Open(connectionText, 1);
  // Filled twice: first to decide whether a rebuild is needed, then again after it to check the
  // result. The text in parts keeps the first list for the error message.
  QStringList missing;
  {
    ado::Connection source;
    source.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + templ, 1);
    missing = missingParts(gSecurityConnection, source);
    source.Close();
  }
  if (missing.isEmpty()) {
    return;
  }
  const QString parts = missing.join(QStringLiteral(", "));
  try {
    rebuildFromTemplate(target, templ);
    // rebuildFromTemplate closed the shared connection, and the second comparison as well as the
    // rest of the program need it open.
    gSecurityConnection.Open(connectionText, 1);
    ado::Connection source;
    source.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + templ, 1);
    missing = missingParts(gSecurityConnection, source);
    source.Close();
  } catch (const std::exception &e) {
    throw ado::Error(ado::ErrUnrecognizedFormat,
                     QStringLiteral("The security database '%1' lacks %2 and cannot be made again "
                                    "from the template: %3")
                         .arg(QDir::toNativeSeparators(target), parts, errorText(e)));
  }
  if (!missing.isEmpty()) {
    throw ado::Error(
        ado::ErrUnrecognizedFormat,
        QStringLiteral("The security database '%1' lacks %2")
            .arg(QDir::toNativeSeparators(target), missing.join(QStringLiteral(", "))));
  }
}

} // namespace

// The hint stands directly between the table name and WHERE, so it must be empty or end in a
// blank. With an empty hint and the name UserEditHistoryLogging the result is SELECT OptValue FROM
// GlobalOptions WHERE OptProperty='UserEditHistoryLogging'.
QString GlobalSettingSQL(const QString &name) {
  return QStringLiteral("SELECT OptValue FROM GlobalOptions ") + gNoLockHint +
         QStringLiteral("WHERE OptProperty='") + q(name) + QStringLiteral("'");
}

QString GlobalMemoSQL(const QString &name) {
  return QStringLiteral("SELECT OptMemo FROM GlobalMemos ") + gNoLockHint +
         QStringLiteral("WHERE OptProperty='") + q(name) + QStringLiteral("'");
}

QString UserSettingSQL(const QString &name, const QString &user) {
  return QStringLiteral("SELECT OptValue FROM UserOptions ") + gNoLockHint +
         QStringLiteral("WHERE (UserName='") + q(user) + QStringLiteral("') AND (OptProperty='") +
         q(name) + QStringLiteral("')");
}

rt::Variant GetGlobalSetting(const QString &name, const rt::Variant &defaultValue,
                             bool useErrorValue, const rt::Variant &errorValue) {
  return getGlobal(GlobalSettingSQL(name), defaultValue, useErrorValue, errorValue);
}

rt::Variant GetGlobalMemo(const QString &name, const rt::Variant &defaultValue, bool useErrorValue,
                          const rt::Variant &errorValue) {
  return getGlobal(GlobalMemoSQL(name), defaultValue, useErrorValue, errorValue);
}

// An empty userName means the current user. A missing row gives the default, but a failed read
// that is not tried again gives an empty Variant and not the default, unlike GetGlobalSetting. A
// stored value comes back as text, so callers convert it themselves.
rt::Variant GetUserSetting(const QString &name, const rt::Variant &defaultValue,
                           const QString &userName) {
  const QString user = userName.isEmpty() ? gCurrentUserName : userName;
  for (;;) {
    try {
      ado::Recordset rs = readConnection().OpenReadOnly(UserSettingSQL(name, user));
      if (rs.Eof())
        return defaultValue;
      return rt::Variant(rt::TextOf(rs.value(0)));
    } catch (const std::exception &e) {
      if (!shopenv::handleError(QString(), errorNumber(e), errorText(e),
                                QStringLiteral("modSecurity.GetUserSetting ()")))
        return rt::Variant();
    }
  }
}

void SaveGlobalSetting(const QString &name, const rt::Variant &value) {
  save(QStringLiteral("GlobalOptions"), QStringLiteral("OptValue"), name, value, false);
}

void SaveGlobalMemo(const QString &name, const rt::Variant &value) {
  save(QStringLiteral("GlobalMemos"), QStringLiteral("OptMemo"), name, value, true);
}

// The result counts the rights held: 0 for none, 1 for one of them, 2 for both. Read access true
// and write access false give 1. A user without a row for the module gets 0, and so does a failed
// read that is not tried again.
int GetSecurity(const QString &moduleName) {
  if (gSecurityBypass)
    return 2;
  // Format 0 means that no shop is open, so the rights come from the security database under
  // gSecurityUserID. That statement is always quoted for dialect 1 and carries no lock hint, while
  // the shop's version uses the shop's own hint and gShopUserID.
  const bool onSecurity = gDatabaseFormat == 0;
  const QString step = moduleName + (onSecurity ? QStringLiteral(": security.kvq")
                                                : QStringLiteral(": MDR database"));
  const QString sql =
      onSecurity
          ? QStringLiteral("SELECT ReadAccess,WriteAccess FROM UserSecurity WHERE (UserID=") +
                QString::number(gSecurityUserID) + QStringLiteral(") AND (ModuleName='") +
                mod35General::QuoteSQLText(moduleName, 1) + QStringLiteral("')")
          : QStringLiteral("SELECT ReadAccess,WriteAccess FROM UserSecurity ") + gNoLockHint +
                QStringLiteral("WHERE (UserID=") + QString::number(gShopUserID) +
                QStringLiteral(") AND (ModuleName='") + q(moduleName) + QStringLiteral("')");
  for (;;) {
    try {
      ado::Connection &c = onSecurity ? gSecurityConnection : gShopReadConnection;
      ado::Recordset rs = c.OpenReadOnly(sql);
      if (rs.Eof())
        return 0;
      return (rt::CBool(rs.value(0)) ? 1 : 0) + (rt::CBool(rs.value(1)) ? 1 : 0);
    } catch (const std::exception &e) {
      if (!shopenv::handleError(QString(), errorNumber(e), errorText(e),
                                QStringLiteral("modSecurity.GetSecurity (") + step +
                                    QStringLiteral(")")))
        return 0;
    }
  }
}

QString SecurityDatabasePassword() {
  // The stand-in template carries no password of its own, so the default is
  // the empty text; an installation that protects its file sets the value.
  return gMDRRegistry().GetSharedXMLTextValue(
      QStringLiteral("RadavodAriradi\\SecurityDatabasePassword"), QString());
}

// Makes sure that a file exists at this path and leaves an existing one untouched. Failures are
// thrown: ensureWhole takes them to mean there is nothing to compare with, while StartSecurity
// reports them.
void EnsureSecurityTemplate(const QString &templatePath) {
  if (QFileInfo::exists(templatePath))
    return;
  QDir().mkpath(QFileInfo(templatePath).absolutePath());
  StartLock lock;
  // Tested again under the lock, because another copy of the program may have made the file during
  // the wait.
  if (!QFileInfo::exists(templatePath))
    shoptemplates::createSecurityDatabase(templatePath);
}

// Each stage number goes up only after its step has finished, so a retry resumes at the step that
// failed and does not repeat earlier ones. No exception leaves the loop: when the error handler
// declines a retry, the user gets repair instructions and the function returns normally.
void StartSecurity() {
  const QString root = gMDRFileFolders().InstalledRoot();
  const QString target = securityFile();
  QString step;
  // Kept outside the loop because the last stage needs it to reopen the file, possibly on a retry
  // that skips the opening stage.
  QString connectionText;
  int stage = 1;
  // Copies that start together make and upgrade the file one at a time.
  std::optional<StartLock> lock;
  for (;;) {
    try {
      // Tested on every pass, so that a retry after a failed wait takes the lock anew before it
      // touches the file.
      if (!lock || !lock->isHeld()) {
        step = QStringLiteral("Wait for other copies of the program to finish starting");
        lock.reset();
        lock.emplace();
        if (!lock->isHeld())
          throw ado::Error(ado::ErrCouldNotUpdateLocked,
                           QStringLiteral("Another copy of the program holds the start lock %1")
                               .arg(QDir::toNativeSeparators(StartLock::lockFile())));
      }
      if (stage <= 1) {
        step = QStringLiteral("Determine maximum edit windows allowed");
        gMaxEditWindows = 8;
        stage = 2;
      }
      if (stage <= 2) {
        step = QStringLiteral("Create security database if it does not exist");
        const QString store = gFileFolders().ApplicationVirtualStore();
        const bool inStore =
            !store.isEmpty() &&
            QFileInfo::exists(QDir(store).filePath(QStringLiteral("security.kvq")));
        // An existing file is never replaced, and a copy in the virtual store also prevents a new
        // one from being made.
        if (!QFileInfo::exists(target) && !inStore) {
          // An older installation's users and rights are taken over.
          const QString older = olderSecurityFile();
          const QString templ = QFileInfo::exists(older) ? older : templateFile();
          // Has an effect only when the template was chosen, since an older file is already known
          // to exist.
          EnsureSecurityTemplate(templ);
          QDir().mkpath(QFileInfo(target).absolutePath());
          copyWhole(templ, target);
        }
        stage = 3;
      }
      if (stage <= 3) {
        step = QStringLiteral("Open security database");
        QString refused;
        const QString text =
            ConnectionText::jetConnectionText(target, SecurityDatabasePassword(), &refused);
        if (text.isEmpty())
          throw ado::Error(ado::ErrLoginFailed,
                           QStringLiteral("The security database password cannot be used"));
        // A retry of this stage may find the connection still open from before.
        if (gSecurityConnection.IsOpen())
          gSecurityConnection.Close();
        connectionText = text + QStringLiteral(";Jet OLEDB:Database Locking Mode=1");
        gSecurityConnection.Open(connectionText, 1);
        stage = 4;
      }
      ado::Connection &c = gSecurityConnection;
      if (stage <= 4) {
        step = QStringLiteral("Delete Users!UserLocation field if it exists and lengthen "
                              "Users![Password] field to 15");
        const QString users = QStringLiteral("Users");
        auto cols = jetcat::columns(c, users);
        const int loc = firstColumn(cols, QStringLiteral("USERLOCATION"));
        if (loc >= 0)
          jetcat::dropColumn(c, users, cols.at(loc).name);
        // Read again because dropping a column shifts the ones behind it: with UserLocation at 3
        // and Password at 5, Password is now at 4.
        cols = jetcat::columns(c, users);
        const int pw = firstColumn(cols, QStringLiteral("PASSWORD"));
        // The field is lengthened by way of a second column: create it with 15 characters, copy
        // the values, drop the old one and give the new one its name. The values must be copied
        // before the drop. A field that already has 15 or more is left alone, so later starts skip
        // this.
        if (pw >= 0 && cols.at(pw).definedSize < 15) {
          adox::Table t{c, users};
          mod35Fields::CreateTextField(t, QStringLiteral("PasswordNew"), 15, QString());
          c.Execute(QStringLiteral("UPDATE Users SET PasswordNew=Password"));
          jetcat::dropColumn(c, users, QStringLiteral("Password"));
          jetcat::renameColumn(c, users, QStringLiteral("PasswordNew"), QStringLiteral("Password"));
        }
        stage = 5;
      }
      if (stage <= 5) {
        step = QStringLiteral("Lengthen UserSecurity!ModuleName field to 100");
        const QString table = QStringLiteral("UserSecurity");
        const auto cols = jetcat::columns(c, table);
        const int mn = firstColumn(cols, QStringLiteral("MODULENAME"));
        if (mn >= 0 && cols.at(mn).definedSize < 100) {
          // The key index covers ModuleName, so it has to go before the column can be dropped. It
          // is made again over UserID and ModuleName once the longer column has taken the old
          // name.
          for (const jetcat::Index &ix : jetcat::indexes(c, table))
            if (ix.name == QLatin1String("PrimaryKey"))
              jetcat::dropIndex(c, table, ix.name);
          adox::Table t{c, table};
          mod35Fields::CreateTextField(t, QStringLiteral("ModuleNameNew"), 100, QString());
          c.Execute(QStringLiteral("UPDATE UserSecurity SET ModuleNameNew=ModuleName"));
          jetcat::dropColumn(c, table, QStringLiteral("ModuleName"));
          jetcat::renameColumn(c, table, QStringLiteral("ModuleNameNew"),
                               QStringLiteral("ModuleName"));
          mod35Fields::CreateIndex(t, QStringLiteral("PrimaryKey"), QStringLiteral("UserID"),
                                   QStringLiteral("ModuleName"), QString(), true);
        }
        stage = 6;
      }
      if (stage <= 6) {
        step = QStringLiteral("Delete the Settings table");
        for (const jetcat::TableEntry &t : jetcat::tables(c))
          if (t.name == QLatin1String("Settings") && t.type == QLatin1String("TABLE")) {
            jetcat::dropTable(c, t.name);
            break;
          }
        stage = 7;
      }
      if (stage <= 7) {
        step = QStringLiteral("Add Users fields");
        // Groups are filled in only when the column is new, so groups assigned later survive the
        // next start. Every user begins with an empty group, then Administrator is placed in
        // Administrators.
        if (firstColumn(jetcat::columns(c, QStringLiteral("Users")), QStringLiteral("USERGROUP")) <
            0) {
          adox::Table t{c, QStringLiteral("Users")};
          mod35Fields::CreateTextField(t, QStringLiteral("UserGroup"), 20, QString());
          c.Execute(QStringLiteral("UPDATE Users SET UserGroup=''"));
          c.Execute(QStringLiteral(
              "UPDATE Users SET UserGroup='Administrators' WHERE UserName='Administrator'"));
        }
        stage = 8;
      }
      if (stage <= 8) {
        step = QStringLiteral("Check the security database for every table and field");
        // Comes last so that only gaps the upgrades above did not fill can lead to a rebuild.
        ensureWhole(target, connectionText);
        stage = 9;
      }
      return;
    } catch (const std::exception &e) {
      if (shopenv::handleError(QString(), errorNumber(e), errorText(e),
                               QStringLiteral("modSecurity.StartSecurity (") + step +
                                   QStringLiteral(")")))
        continue;
      // Released before the message box, so that other copies of the program can start while this
      // one waits for the user.
      lock.reset();
      QString text = QStringLiteral(
          "You may have corruption in your MDR security database.\r\n"
          "If the problem just reported persists then do the following steps to fix the "
          "problem:\r\n\r\n1. Have all users exit the MDR program.\r\n2. Delete the "
          "following file(s):");
      if (QFileInfo::exists(target))
        text += QStringLiteral("\r\n     ") + QDir::toNativeSeparators(target);
      const QString store = gFileFolders().ApplicationVirtualStore();
      // The second path is listed only when the virtual store is a different folder from the
      // installation's and really holds a file.
      if (!store.isEmpty() && QDir(store) != QDir(root)) {
        const QString copy = QDir(store).filePath(QStringLiteral("security.kvq"));
        if (QFileInfo::exists(copy))
          text += QStringLiteral("\r\n     ") + QDir::toNativeSeparators(copy);
      }
      modMsgBox::MsgBox(text, modMsgBox::vbExclamation);
      return;
    }
  }
}

} // namespace mod35Security
