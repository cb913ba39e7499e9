/*
 * Reads and writes single settings in two settings files and in the registry, and moves values
 * from older stores into the files. File reads go through readFileText and file writes through
 * writeFile, which holds the file's lock for the whole change. Typed readers fetch text, let
 * gSettings convert it and then apply limits to numbers. The migrating readers look in the file
 * first and turn to the older stores only when the key is not there. Service mode and the lock
 * wait are shared by all objects of the class, while the found flag and the last write error
 * belong to one object.
 */
#include "environment/clsMDRRegistry.h"

#include "environment/SettingsFileCache.h"
#include "environment/SettingsFolders.h"
#include "environment/clsSettings.h"
#include "environment/clsXML.h"
#include "environment/clsXMLDocument.h"
#include "platform/registry/clsAppSettings.h"
#include "platform/registry/clsRegistry.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcStore, "mdr.settings")

bool gServiceMode = false;

// Without a backslash lastIndexOf gives -1, so mid starts at 0 and the whole key is the leaf.
// "Email\SMTPPort" gives "SMTPPort".
QString leafName(const QString &key) {
  return key.mid(key.lastIndexOf(QLatin1Char('\\')) + 1);
}

// The trailing backslash is kept: "Email\SMTPPort" gives "Email\". A key without a backslash has
// an empty parent. leafName and parentPath together give back the full key.
QString parentPath(const QString &key) {
  int at = key.lastIndexOf(QLatin1Char('\\'));
  return at < 0 ? QString() : key.left(at + 1);
}

// Two zeros mean no limits. As soon as one bound is nonzero both apply, so a caller has to pass
// both: with 0 and 100, a value of 250 becomes 100 and -5 becomes 0.
double limited(double v, double minimum, double maximum) {
  if (minimum != 0 || maximum != 0) {
    v = std::max(v, minimum);
    v = std::min(v, maximum);
  }
  return v;
}

// Milliseconds a write waits for the lock, 10 seconds unless setLockWaitMs changes it. It applies
// to both settings files.
int gLockWaitMs = 10000;

// Why a settings file cannot be written, naming the file or folder; empty
// when nothing on disk stands in the way.
QString whyNotWritable(const QString &file) {
  // Checks go from the folder to the file, and the first obstacle found is the one reported. A
  // file that does not exist yet is no obstacle, as long as its folder exists and can be written.
  const QFileInfo info(file);
  const QFileInfo folder(info.absolutePath());
  if (!folder.exists()) {
    return QStringLiteral("the folder %1 does not exist").arg(folder.absoluteFilePath());
  }
  if (!folder.isWritable()) {
    return QStringLiteral("the folder %1 cannot be written (permission denied)")
        .arg(folder.absoluteFilePath());
  }
  if (info.exists() && !info.isWritable()) {
    return QStringLiteral("the file %1 is read-only").arg(file);
  }
  return QString();
}

} // namespace

clsMDRRegistry::clsMDRRegistry()
    : clsMDRRegistry(mdrsettings::sharedSystemFolder() + QStringLiteral("SharedRegistry.mdrregx"),
                     mdrsettings::userSystemFolder() + QStringLiteral("UserRegistry.mdrregx")) {}

clsMDRRegistry::clsMDRRegistry(const QString &sharedFile, const QString &userFile,
                               bool recordUserName)
    : sharedFile_(sharedFile), userFile_(userFile) {
  // Creating the object therefore already writes to the user file. The result is not checked here;
  // a failure shows only in the log and in lastWriteError_.
  if (recordUserName) {
    SaveUserXMLValue(QStringLiteral("User\\WindowsUserName"),
                     rt::Variant(mdrsettings::currentUserName()));
  }
}

// The flag is global to the process, so it also changes how objects that already exist look up
// older SQL credentials.
void clsMDRRegistry::setRunningAsService(bool on) {
  gServiceMode = on;
}
void clsMDRRegistry::setLockWaitMs(int ms) {
  gLockWaitMs = ms;
}
bool clsMDRRegistry::runningAsService() {
  return gServiceMode;
}

QString clsMDRRegistry::olderMachineKey(const QString &section) {
  return QStringLiteral("Software\\Mendora Software\\Mendora - Vavarazo Rozezuv\\") + section;
}

QString clsMDRRegistry::olderApplicationName() {
  return QStringLiteral("Mendora - Vavarazo Rozezuv");
}

// The parent is appended as it is, including the trailing backslash that parentPath leaves on it.
QString clsMDRRegistry::productKey(const QString &parent) {
  return QStringLiteral("Software\\Mendora Software\\Mendora\\") + parent;
}

// --- settings files

QString clsMDRRegistry::readFileText(const QString &file, const QString &key, const QString &dflt,
                                     bool *found) const {
  *found = false;
  // At most three attempts. A successful load ends the loop whether or not the key is in the file,
  // because a missing key is a normal answer and only a failed load is worth repeating.
  for (int attempt = 0; attempt < 3; ++attempt) {
    QString text;
    QString loadError;
    if (settingsfiles::readText(file, key, &text, found, &loadError)) {
      return *found ? text : dflt;
    }
    // A file that is not there will not appear by waiting, so the default is returned at once and
    // nothing is logged.
    if (!QFileInfo::exists(file)) {
      return dflt;
    }
    // Another program may be rewriting the file in place: wait for our own
    // writers' lock to clear, then look again before falling back to defaults.
    if (attempt == 0) {
      settingsfiles::FileLock lock(file);
      // Waits up to two seconds. The result is not used: whether or not the lock was obtained, the
      // next attempt reads the file again.
      lock.tryLock(2000);
    } else {
      QThread::msleep(50);
    }
    if (attempt == 2) {
      // Logged only on the last attempt, so a short clash with another writer that clears in time
      // leaves no warning.
      qCWarning(lcStore) << "settings file" << file << "cannot be read:" << loadError;
    }
  }
  return dflt;
}

// Writes all the given key and text pairs under one lock. On failure it returns false, puts a
// reason fit for the user in lastWriteError_ and logs the keys. A later success does not clear
// lastWriteError_, so that text means something only after a false result.
bool clsMDRRegistry::writeFile(const QString &file, const QList<QPair<QString, QString>> &texts) {
  // The log names the values by their keys, never by what they hold.
  QStringList names;
  for (const auto &t : texts) {
    names << t.first;
  }
  const QString key = names.join(QStringLiteral(", "));
  settingsfiles::FileLock lock(file);
  // The lock can fail because another program holds it or because the disk forbids it.
  // whyNotWritable tells the two apart: an empty answer leaves the other program as the
  // explanation.
  if (!lock.tryLock(gLockWaitMs)) {
    const QString why = whyNotWritable(file);
    lastWriteError_ = why.isEmpty() ? QStringLiteral("the file is locked by another program") : why;
    if (why.isEmpty()) {
      qCWarning(lcStore) << "settings file" << file << "is locked by another program; value of"
                         << key << "not saved";
    } else {
      qCWarning(lcStore).noquote() << "settings file" << file << "cannot be locked:" << why
                                   << "; value of" << key << "not saved";
    }
    return false;
  }
  QString loadError;
  switch (settingsfiles::writeTexts(file, texts, &loadError)) {
  case settingsfiles::WriteResult::Saved:
    return true;
  case settingsfiles::WriteResult::CannotLoad: {
    const QString why = whyNotWritable(file);
    // A reason found on disk, such as a missing folder, is preferred to the loader's own message,
    // which serves when the disk shows no obstacle.
    lastWriteError_ = why.isEmpty() ? loadError : why;
    qCWarning(lcStore).noquote() << "settings file" << file << "cannot be opened or created:"
                                 << (why.isEmpty() ? loadError : why) << "; value of" << key
                                 << "not saved";
  }
    return false;
  case settingsfiles::WriteResult::NotSaved:
    break;
  }
  // Reached only for NotSaved: the file was loaded, but the changed version did not take its
  // place.
  const QString why = whyNotWritable(file);
  lastWriteError_ = why.isEmpty() ? QStringLiteral("the file could not be replaced") : why;
  qCWarning(lcStore).noquote() << "value of" << key << "could not be saved to" << file
                               << (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
  return false;
}

bool clsMDRRegistry::SaveSharedXMLValue(const QString &key, const rt::Variant &value) {
  return writeFile(sharedFile_, {qMakePair(key, gSettings().FormatValue(value))});
}

// Every value is formatted before the single writeFile call, so the file is locked and replaced
// once for the whole list. Calling SaveSharedXMLValue in a loop would let other programs see some
// values without the rest.
bool clsMDRRegistry::SaveSharedXMLValues(const QList<QPair<QString, rt::Variant>> &values) {
  QList<QPair<QString, QString>> texts;
  for (const auto &v : values) {
    texts << qMakePair(v.first, gSettings().FormatValue(v.second));
  }
  return writeFile(sharedFile_, texts);
}

bool clsMDRRegistry::SaveUserXMLValue(const QString &key, const rt::Variant &value) {
  return writeFile(userFile_, {qMakePair(key, gSettings().FormatValue(value))});
}

// Common path of the typed file readers. Booleans travel as 1 and 0 in the double, and the callers
// turn them back with a comparison to 0. Unlike the text readers, it leaves lastFound_ untouched,
// so WasLastXMLValueFound still speaks of an earlier text or migrating read.
double clsMDRRegistry::readFileTyped(const QString &file, const QString &key, Kind kind,
                                     double dflt, double minimum, double maximum) {
  bool found = false;
  // The text default is empty on purpose: found, not the text, decides whether the typed default
  // stands.
  const QString text = readFileText(file, key, QString(), &found);
  double r = dflt;
  if (found) {
    const clsSettings &s = gSettings();
    switch (kind) {
    case Kind::Boolean:
      // The caller's default is handed on to the conversion here and in the other cases, for text
      // that is present but cannot be converted.
      r = s.GetBooleanValue(text, dflt != 0) ? 1 : 0;
      break;
    case Kind::Date:
      r = s.GetDateValue(text, dflt);
      break;
    case Kind::Decimal:
      r = s.GetDecimalValue(text, dflt);
      break;
    case Kind::Integer:
      r = s.GetIntegerValue(text, dflt);
      break;
    case Kind::Time:
      r = s.GetTimeValue(text, dflt);
      break;
    }
  }
  // The limits also apply to the default: a default of 0 with limits 1 and 10 comes back as 1.
  // Dates, times and booleans are not limited.
  if (kind == Kind::Decimal || kind == Kind::Integer) {
    r = limited(r, minimum, maximum);
  }
  return r;
}

QString clsMDRRegistry::GetSharedXMLTextValue(const QString &key, const QString &dflt) {
  bool found = false;
  QString t = readFileText(sharedFile_, key, dflt, &found);
  // Recorded so that WasLastXMLValueFound can tell a stored value from a default with the same
  // text.
  lastFound_ = found;
  return t;
}

QString clsMDRRegistry::GetUserXMLTextValue(const QString &key, const QString &dflt) {
  bool found = false;
  QString t = readFileText(userFile_, key, dflt, &found);
  lastFound_ = found;
  return t;
}

bool clsMDRRegistry::GetSharedXMLBooleanValue(const QString &key, bool dflt) {
  return readFileTyped(sharedFile_, key, Kind::Boolean, dflt ? 1 : 0, 0, 0) != 0;
}
double clsMDRRegistry::GetSharedXMLDateValue(const QString &key, double dflt) {
  return readFileTyped(sharedFile_, key, Kind::Date, dflt, 0, 0);
}
double clsMDRRegistry::GetSharedXMLDecimalValue(const QString &key, double dflt, double mn,
                                                double mx) {
  return readFileTyped(sharedFile_, key, Kind::Decimal, dflt, mn, mx);
}
double clsMDRRegistry::GetSharedXMLIntegerValue(const QString &key, double dflt, double mn,
                                                double mx) {
  return readFileTyped(sharedFile_, key, Kind::Integer, dflt, mn, mx);
}
double clsMDRRegistry::GetSharedXMLTimeValue(const QString &key, double dflt) {
  return readFileTyped(sharedFile_, key, Kind::Time, dflt, 0, 0);
}
bool clsMDRRegistry::GetUserXMLBooleanValue(const QString &key, bool dflt) {
  return readFileTyped(userFile_, key, Kind::Boolean, dflt ? 1 : 0, 0, 0) != 0;
}
double clsMDRRegistry::GetUserXMLDateValue(const QString &key, double dflt) {
  return readFileTyped(userFile_, key, Kind::Date, dflt, 0, 0);
}
double clsMDRRegistry::GetUserXMLDecimalValue(const QString &key, double dflt, double mn,
                                              double mx) {
  return readFileTyped(userFile_, key, Kind::Decimal, dflt, mn, mx);
}
double clsMDRRegistry::GetUserXMLIntegerValue(const QString &key, double dflt, double mn,
                                              double mx) {
  return readFileTyped(userFile_, key, Kind::Integer, dflt, mn, mx);
}
double clsMDRRegistry::GetUserXMLTimeValue(const QString &key, double dflt) {
  return readFileTyped(userFile_, key, Kind::Time, dflt, 0, 0);
}

// --- product registry keys

QString clsMDRRegistry::readRegistryText(std::uint32_t hive, const QString &key,
                                         const QString &dflt) const {
  // The key is split into registry key and value name: for "Installation\InstallDate" the value
  // InstallDate is read from the Installation key below the product's key.
  return gRegistry().GetValue(hive, productKey(parentPath(key)), leafName(key), dflt);
}

// Registry counterpart of readFileTyped. There is no found flag here, so an empty value counts as
// missing and gives the default.
double clsMDRRegistry::readRegistryTyped(std::uint32_t hive, const QString &key, Kind kind,
                                         double dflt, double minimum, double maximum) {
  const QString text = readRegistryText(hive, key, QString());
  double r = dflt;
  if (!text.isEmpty()) {
    // Unlike the files, unreadable registry text gives the type's zero.
    const clsSettings &s = gSettings();
    switch (kind) {
    case Kind::Boolean:
      r = s.GetBooleanValue(text, false) ? 1 : 0;
      break;
    case Kind::Date:
      r = s.GetDateValue(text, 0);
      break;
    case Kind::Decimal:
      r = s.GetDecimalValue(text, 0);
      break;
    case Kind::Integer:
      r = s.GetIntegerValue(text, 0);
      break;
    case Kind::Time:
      r = s.GetTimeValue(text, 0);
      break;
    }
  }
  // Limits come after conversion, so unreadable text that became 0 is raised to the minimum: with
  // limits 1 and 10 the result is 1.
  if (kind == Kind::Decimal || kind == Kind::Integer) {
    r = limited(r, minimum, maximum);
  }
  return r;
}

// Values are stored as text whatever their type, since readRegistryTyped converts back from text.
bool clsMDRRegistry::saveRegistry(std::uint32_t hive, const QString &key,
                                  const rt::Variant &value) {
  return gRegistry().SaveValue(hive, productKey(parentPath(key)), leafName(key),
                               clsRegistry::REG_SZ, gSettings().FormatValue(value));
}

bool clsMDRRegistry::SaveCURRENTUSERValue(const QString &key, const rt::Variant &value) {
  return saveRegistry(clsRegistry::HKEY_CURRENT_USER, key, value);
}
bool clsMDRRegistry::SaveLOCALMACHINEValue(const QString &key, const rt::Variant &value) {
  return saveRegistry(clsRegistry::HKEY_LOCAL_MACHINE, key, value);
}

// Defines the six readers of one hive, so that both hives behave alike. A change to a reader
// belongs here and takes effect for both. The header declares the generated methods by hand, so
// names and parameters must match it.
#define MDR_REGISTRY_READERS(Name, Hive)                                                           \
  bool clsMDRRegistry::Get##Name##BooleanValue(const QString &key, bool dflt) {                    \
    return readRegistryTyped(Hive, key, Kind::Boolean, dflt ? 1 : 0, 0, 0) != 0;                   \
  }                                                                                                \
  double clsMDRRegistry::Get##Name##DateValue(const QString &key, double dflt) {                   \
    return readRegistryTyped(Hive, key, Kind::Date, dflt, 0, 0);                                   \
  }                                                                                                \
  double clsMDRRegistry::Get##Name##DecimalValue(const QString &key, double dflt, double mn,       \
                                                 double mx) {                                      \
    return readRegistryTyped(Hive, key, Kind::Decimal, dflt, mn, mx);                              \
  }                                                                                                \
  double clsMDRRegistry::Get##Name##IntegerValue(const QString &key, double dflt, double mn,       \
                                                 double mx) {                                      \
    return readRegistryTyped(Hive, key, Kind::Integer, dflt, mn, mx);                              \
  }                                                                                                \
  QString clsMDRRegistry::Get##Name##TextValue(const QString &key, const QString &dflt) {          \
    return readRegistryText(Hive, key, dflt);                                                      \
  }                                                                                                \
  double clsMDRRegistry::Get##Name##TimeValue(const QString &key, double dflt) {                   \
    return readRegistryTyped(Hive, key, Kind::Time, dflt, 0, 0);                                   \
  }

MDR_REGISTRY_READERS(CURRENTUSER, clsRegistry::HKEY_CURRENT_USER)
MDR_REGISTRY_READERS(LOCALMACHINE, clsRegistry::HKEY_LOCAL_MACHINE)
#undef MDR_REGISTRY_READERS

// --- migrating readers

QString clsMDRRegistry::migrate(const QString &file, const QString &key, bool readMachineStore) {
  bool found = false;
  const QString inFile = readFileText(file, key, QString(), &found);
  lastFound_ = found;
  // A key that is present but empty also ends the search. Otherwise a setting the user has cleared
  // would be filled again from an older store.
  if (found) {
    return inFile;
  }
  const QString leaf = leafName(key);
  const QString machineKey = olderMachineKey(QStringLiteral("~Machine"));
  QString text;
  bool fromMachine = false;
  if (readMachineStore) {
    text = gRegistry().GetValue(clsRegistry::HKEY_LOCAL_MACHINE, machineKey, leaf, QString());
    // Remembers which store supplied the text, because only that one is blanked further down.
    fromMachine = !text.isEmpty();
  }
  // The per-user store comes second, so the machine-wide value wins when both hold one.
  if (text.isEmpty()) {
    text = clsAppSettings::GetSetting(olderApplicationName(), QStringLiteral("~Machine"), leaf,
                                      QString());
  }
  if (text.isEmpty()) {
    return QString();
  }
  // Blank the older value only once the file is known to hold it.
  bool kept = writeFile(file, {qMakePair(key, text)});
  if (kept) {
    bool back = false;
    // Reads the value back from the file and compares it. Both tests are needed: the text must
    // match, and the key must really have been found.
    kept = readFileText(file, key, QString(), &back) == text && back;
  }
  if (kept) {
    if (fromMachine) {
      gRegistry().SaveValue(clsRegistry::HKEY_LOCAL_MACHINE, machineKey, leaf, clsRegistry::REG_SZ,
                            QString());
    } else {
      clsAppSettings::SaveSetting(olderApplicationName(), QStringLiteral("~Machine"), leaf,
                                  QString());
    }
  }
  // The text is returned even if the file did not take it. The older value is then still in place,
  // and the next read tries the move again. lastFound_ stays false, as the key was not in the file
  // when the read began.
  return text;
}

QString clsMDRRegistry::GetLegacySharedTextValue(const QString &key) {
  return migrate(sharedFile_, key, true);
}

QString clsMDRRegistry::GetLegacyContextTextValue(const QString &key) {
  return migrate(sharedFile_, key, true);
}

// User settings skip the machine-wide store, whose values are not tied to one user.
QString clsMDRRegistry::GetLegacyUserTextValue(const QString &key) {
  return migrate(userFile_, key, false);
}

// Looks in the shared file first, then in the older stores under the server's value name. Unlike
// migrate, it never writes the text to the file; that is left to the caller, because the older
// text has to be decoded first.
QString clsMDRRegistry::GetLegacySQLTextValue(const QString &keyPrefix, const QString &elementName,
                                              const QString &olderValueName, bool *olderFound) {
  if (olderFound) {
    *olderFound = false;
  }
  const QString key = keyPrefix + gXML().CleanElementName(elementName);
  bool found = false;
  const QString inFile = readFileText(sharedFile_, key, QString(), &found);
  lastFound_ = found;
  if (found) {
    return inFile;
  }
  const QString sqlKey = olderMachineKey(QStringLiteral("~SQL"));
  QString text =
      gRegistry().GetValue(clsRegistry::HKEY_LOCAL_MACHINE, sqlKey, olderValueName, QString());
  // A service skips the per-user store here, and BlankLegacySQLValue skips it by the same test.
  if (text.isEmpty() && !gServiceMode) {
    text = clsAppSettings::GetSetting(olderApplicationName(), QStringLiteral("~SQL"),
                                      olderValueName, QString());
  }
  if (!text.isEmpty()) {
    if (olderFound) {
      *olderFound = true;
    } else {
      // Without olderFound the older value is blanked right away, so the caller must keep the
      // returned text. Passing olderFound leaves it in place until the caller calls
      // BlankLegacySQLValue.
      BlankLegacySQLValue(olderValueName);
    }
  }
  return text;
}

// Clears the value in both older stores, because the lookup falls through from one to the other
// and a copy left behind would be found next time. Each store is written only if it holds text,
// which avoids creating empty values and needless writes.
void clsMDRRegistry::BlankLegacySQLValue(const QString &olderValueName) {
  const QString sqlKey = olderMachineKey(QStringLiteral("~SQL"));
  if (!gRegistry()
           .GetValue(clsRegistry::HKEY_LOCAL_MACHINE, sqlKey, olderValueName, QString())
           .isEmpty()) {
    gRegistry().SaveValue(clsRegistry::HKEY_LOCAL_MACHINE, sqlKey, olderValueName,
                          clsRegistry::REG_SZ, QString());
  }
  if (!gServiceMode && !clsAppSettings::GetSetting(olderApplicationName(), QStringLiteral("~SQL"),
                                                   olderValueName, QString())
                            .isEmpty()) {
    clsAppSettings::SaveSetting(olderApplicationName(), QStringLiteral("~SQL"), olderValueName,
                                QString());
  }
}

// Created on the first call, which also records the user name in the user file.
clsMDRRegistry &gMDRRegistry() {
  static clsMDRRegistry instance;
  return instance;
}
