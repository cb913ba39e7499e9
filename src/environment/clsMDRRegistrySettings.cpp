/*
 * Gives each program setting a getter and a setter with its key, type and default. Shared settings
 * are read through the store's migrating readers, so a read can move an older value into the file,
 * and they are written at once or collected in a batch. Credentials are encrypted before saving;
 * older forms are decoded when read and saved again in the current form. Fax and SMS settings take
 * many of their defaults from the e-mail settings, which in turn can fall back to the registry's
 * mail account. Autostart also keeps a desktop entry in step with its setting.
 */
#include "environment/clsMDRRegistrySettings.h"

#include <optional>

#include "environment/SettingsFolders.h"
#include "environment/clsEncryption.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRRegistry.h"
#include "environment/clsSettings.h"
#include "environment/clsTerminalServer.h"
#include "environment/clsXML.h"
#include "platform/files/DurableFiles.h"
#include "platform/knownfolders/KnownFolders.h"
#include "platform/registry/clsRegistry.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <limits>

namespace {

// The same category name as in the settings store, so one logging rule controls the messages of
// both.
Q_LOGGING_CATEGORY(lcSettings, "mdr.settings")

const QString kWindowsDefaultPrinter = QStringLiteral("Windows Default Printer");

// Held in a function's static variable so that it exists whenever it is first used, even during
// program start. It is empty until a provider is set, so callers test it before calling.
// printerResolver works the same way.
std::function<QString()> &mapiProfileProvider() {
  static std::function<QString()> f;
  return f;
}

std::function<QString(const QString &)> &printerResolver() {
  static std::function<QString(const QString &)> f;
  return f;
}

// Quoting of an Exec value in a desktop entry.
QString desktopExecQuoted(const QString &path) {
  QString q = path;
  // Backslashes must be doubled first. Done later, this step would also double the backslashes
  // that the other replacements add: a quote would end up with two in front of it instead of one.
  q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  q.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  q.replace(QLatin1Char('`'), QStringLiteral("\\`"));
  q.replace(QLatin1Char('$'), QStringLiteral("\\$"));
  // A percent sign starts a field code in an Exec line, so a literal one is written twice.
  q.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

void clsMDRRegistrySettings::setDefaultMAPIProfileNameProvider(std::function<QString()> p) {
  mapiProfileProvider() = std::move(p);
}

void clsMDRRegistrySettings::setPrinterResolver(std::function<QString(const QString &)> r) {
  printerResolver() = std::move(r);
}

clsMDRRegistrySettings::clsMDRRegistrySettings()
    : clsMDRRegistrySettings(gMDRRegistry(), gEncryption(), gEncryptionLegacy()) {}

clsMDRRegistrySettings::clsMDRRegistrySettings(clsMDRRegistry &store, clsEncryption &encryption,
                                               clsEncryptionLegacy &legacy)
    : store_(store), encryption_(encryption), legacy_(legacy) {}

// --- reading and writing helpers

QString clsMDRRegistrySettings::key(const QString &relative) const {
  // No separator is added between the two parts. With an empty context the relative key is used as
  // it stands.
  return context_ + relative;
}

// Values waiting in an open batch are not looked at, so until the commit a read still gives what
// is stored.
QString clsMDRRegistrySettings::readShared(const QString &relative) {
  return store_.GetLegacySharedTextValue(key(relative));
}

int clsMDRRegistrySettings::readInt(const QString &relative, int dflt) {
  const double v = gSettings().GetIntegerValue(readShared(relative), dflt);
  // A stored number beyond 32 bits counts as unreadable.
  if (!(v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max())) {
    // The range test is negated so that a value that is not a number, which fails every
    // comparison, ends here too. Converting such a value, or one like 3000000000, to int would be
    // undefined.
    return dflt;
  }
  return int(v);
}

bool clsMDRRegistrySettings::readBool(const QString &relative, bool dflt) {
  return gSettings().GetBooleanValue(readShared(relative), dflt);
}

QString clsMDRRegistrySettings::readText(const QString &relative, const QString &dflt) {
  return gSettings().GetTextValue(readShared(relative), dflt);
}

// All shared setters end here. While a batch is open, true means only that the value was queued;
// whether it was saved is known from commitSharedBatch.
bool clsMDRRegistrySettings::saveSharedValue(const QString &relative, const rt::Variant &value) {
  if (batching_) {
    batch_ << qMakePair(key(relative), value);
    return true;
  }
  return store_.SaveSharedXMLValue(key(relative), value);
}

bool clsMDRRegistrySettings::saveShared(const QString &relative, int value) {
  return saveSharedValue(relative, rt::Variant(value));
}

bool clsMDRRegistrySettings::saveSharedBool(const QString &relative, bool value) {
  return saveSharedValue(relative, rt::Variant(value));
}

bool clsMDRRegistrySettings::saveSharedText(const QString &relative, const QString &value) {
  return saveSharedValue(relative, rt::Variant(value));
}

// Starts from a clean state: values left in an earlier batch that was not committed are dropped.
void clsMDRRegistrySettings::beginSharedBatch() {
  batching_ = true;
  batchFailed_ = false;
  batch_.clear();
}

// Saves the queued values in one replace of the file. If a credential could not be encrypted
// meanwhile, nothing is written, so a user name is not stored without its password.
bool clsMDRRegistrySettings::commitSharedBatch() {
  const bool failed = batchFailed_;
  // The list is copied because abandonSharedBatch empties it. Closing the batch before saving
  // means that later setters write directly again, even when this save fails.
  const QList<QPair<QString, rt::Variant>> values = batch_;
  abandonSharedBatch();
  return !failed && store_.SaveSharedXMLValues(values);
}

QString clsMDRRegistrySettings::SharedFileName() const {
  return store_.SharedXMLFilename();
}

QString clsMDRRegistrySettings::LastWriteError() const {
  return store_.LastWriteError();
}

void clsMDRRegistrySettings::abandonSharedBatch() {
  batching_ = false;
  batchFailed_ = false;
  batch_.clear();
}

// Stores only the encrypted text. Plain text that encrypts to nothing is a failure, while an empty
// plain text is no error and whatever Encrypt gives for it is stored.
bool clsMDRRegistrySettings::saveCredential(const QString &relative, const QString &plain) {
  const QString stored = encryption_.Encrypt(plain);
  if (!plain.isEmpty() && stored.isEmpty()) {
    // Never fall back to writing the secret in the clear.
    qCWarning(lcSettings) << "credential" << relative << "not saved: no encryption key";
    // Marks the batch as failed only if one is open. The mark outlasts this call, so a caller that
    // ignores the false result still sees the commit fail.
    batchFailed_ = batchFailed_ || batching_;
    return false;
  }
  return saveSharedText(relative, stored);
}

namespace {
// A stored credential in the current form: its plain text, or empty when it
// was made with another pass phrase (a copied settings file, a changed
// installation) — decoding that as an old scramble would overwrite the real
// value with garbage. No result means the text is an older form.
std::optional<QString> decryptCurrentForm(const clsEncryption &encryption, const QString &stored,
                                          const QString &what) {
  // Three outcomes: the plain text, an empty string that tells the caller to stop, or no result,
  // which lets the caller try the older forms.
  const QString plain = encryption.Decrypt(stored);
  if (!plain.isEmpty()) {
    return plain;
  }
  if (clsEncryption::IsCurrentForm(stored)) {
    qCWarning(lcSettings) << "credential" << what
                          << "does not decrypt with this installation's key; left unchanged";
    return QString();
  }
  return std::nullopt;
}
} // namespace

// Decodes an older form according to legacy and saves the result through setter, so the next read
// finds the current form.
QString clsMDRRegistrySettings::readCredential(const QString &relative, Legacy legacy,
                                               const std::function<QString()> &userName,
                                               const std::function<bool(const QString &)> &setter) {
  const QString stored = readShared(relative);
  if (stored.isEmpty()) {
    return QString();
  }
  if (const auto current = decryptCurrentForm(encryption_, stored, relative)) {
    return *current;
  }
  QString decoded;
  switch (legacy) {
  case Legacy::ReflectedFixed:
    // The decoding also goes through EncryptText, here with a fixed parameter because no other
    // setting is involved.
    decoded = legacy_.EncryptText(stored, kLegacyUserNameParameter);
    break;
  case Legacy::ReflectedLength:
    // The parameter is the length of the user name, 8 for a name of eight characters. userName is
    // a function so that it is read only in this case; that read may itself decode and save an
    // older user name.
    decoded = legacy_.EncryptText(stored, int(userName().size()));
    break;
  case Legacy::Scrambled:
    decoded = legacy_.DecryptPassword(stored);
    break;
  }
  if (decoded.isEmpty()) {
    return QString();
  }
  // The setter's result does not matter here: if the save fails, the older text remains and is
  // decoded again next time. While a batch is open, the value is queued with it.
  setter(decoded);
  return decoded;
}

// --- e-mail

int clsMDRRegistrySettings::EmailMethod() {
  // Works on the raw text instead of readInt, since an empty value must lead to the guess below
  // and not to a fixed default.
  const QString stored = readShared(QStringLiteral("Email\\EmailMethod"));
  if (!stored.isEmpty()) {
    const double v = gSettings().GetIntegerValue(stored, 0);
    // A number outside 32 bits gives 0 and does not fall through to the guess.
    return (v >= std::numeric_limits<std::int32_t>::min() &&
            v <= std::numeric_limits<std::int32_t>::max())
               ? int(v)
               : 0;
  }
  // Nothing is stored, so the method follows from what is configured: known SMTP servers give 2,
  // otherwise a MAPI profile gives 1. The order matters when both exist. The guess is not saved,
  // so it changes along with those settings.
  if (!EmailSMTPServers().isEmpty()) {
    return 2;
  }
  if (!EmailMAPIProfile().isEmpty()) {
    return 1;
  }
  return 0;
}
bool clsMDRRegistrySettings::setEmailMethod(int v) {
  return saveShared(QStringLiteral("Email\\EmailMethod"), v);
}

// Falls back to the server of the registry's default mail account. That value is only returned,
// not saved, so it follows later changes to the account.
QString clsMDRRegistrySettings::EmailSMTPServers() {
  const QString stored = readShared(QStringLiteral("Email\\SMTPServers"));
  if (stored.isEmpty()) {
    const QString account = DefaultMailAccountKey();
    if (!account.isEmpty()) {
      return gRegistry().GetValue(clsRegistry::HKEY_CURRENT_USER, account,
                                  QStringLiteral("SMTP Server"), QString());
    }
  }
  return stored;
}
bool clsMDRRegistrySettings::setEmailSMTPServers(QString v) {
  return saveSharedText(QStringLiteral("Email\\SMTPServers"), v);
}

// Getter and setter are made from one key, so they cannot drift apart. MDR_BOOL follows the same
// pattern.
#define MDR_INT(Name, Key, Dflt)                                                                   \
  int clsMDRRegistrySettings::Name() {                                                             \
    return readInt(QStringLiteral(Key), Dflt);                                                     \
  }                                                                                                \
  bool clsMDRRegistrySettings::set##Name(int v) {                                                  \
    return saveShared(QStringLiteral(Key), v);                                                     \
  }
#define MDR_BOOL(Name, Key, Dflt)                                                                  \
  bool clsMDRRegistrySettings::Name() {                                                            \
    return readBool(QStringLiteral(Key), Dflt);                                                    \
  }                                                                                                \
  bool clsMDRRegistrySettings::set##Name(bool v) {                                                 \
    return saveSharedBool(QStringLiteral(Key), v);                                                 \
  }
// The default expression is evaluated on every read, even when a value is stored. If it calls
// another getter, that one runs first, with the migration and registry reads it may cause.
#define MDR_TEXT(Name, Key, DfltExpr)                                                              \
  QString clsMDRRegistrySettings::Name() {                                                         \
    const QString dflt = DfltExpr;                                                                 \
    return readText(QStringLiteral(Key), dflt);                                                    \
  }                                                                                                \
  bool clsMDRRegistrySettings::set##Name(QString v) {                                              \
    return saveSharedText(QStringLiteral(Key), v);                                                 \
  }
// The user name expression sits in a lambda and runs only if the older form needs it. The getter
// passes its own setter along, so a decoded value is saved under the same key.
#define MDR_CRED(Name, Key, Kind, UserNameExpr)                                                    \
  QString clsMDRRegistrySettings::Name() {                                                         \
    return readCredential(                                                                         \
        QStringLiteral(Key), Legacy::Kind, [this] { return UserNameExpr; },                        \
        [this](const QString &v) { return set##Name(v); });                                        \
  }                                                                                                \
  bool clsMDRRegistrySettings::set##Name(QString v) {                                              \
    return saveCredential(QStringLiteral(Key), v);                                                 \
  }

// The table of shared settings. Defaults that name another getter form chains: EmailMAPIReplyEmail
// falls back to EmailSMTPReplyEmail, which falls back to RegistryReplyEmail. Fax and SMS take
// servers, reply address and MAPI profile from e-mail this way, but their ports start at 25 and do
// not follow the e-mail port. Each ReflectedLength entry must name the user name it belongs to, or
// its older text is decoded with the wrong length; SMSPassword, SMSNetworkID and SMSSenderID all
// use SMSUserName.
MDR_INT(EmailSMTPPort, "Email\\SMTPPort", 25)
MDR_INT(EmailSSLType, "Email\\EmailSSLType", 0)
MDR_BOOL(EmailESMTPAuthentication, "Email\\ESMTPAuthentication", false)
MDR_CRED(EmailESMTPUserName, "Email\\ESMTPUser", ReflectedFixed, QString())
MDR_CRED(EmailESMTPPassword, "Email\\ESMTPPassword", ReflectedLength, EmailESMTPUserName())
MDR_TEXT(EmailSMTPReplyEmail, "Email\\ReplyEmail", RegistryReplyEmail())
MDR_TEXT(EmailMAPIProfile, "Email\\EmailMAPIProfile",
         mapiProfileProvider() ? mapiProfileProvider()() : QString())
MDR_TEXT(EmailMAPIReplyEmail, "Email\\MAPIReplyEmail", EmailSMTPReplyEmail())

MDR_INT(FaxMethod, "Fax\\FaxMethod", 0)
MDR_INT(FaxEmailMethod, "Fax\\FaxEmailMethod", 0)
MDR_TEXT(FaxSMTPServers, "Fax\\FaxSMTPServers", EmailSMTPServers())
MDR_INT(FaxSMTPPort, "Fax\\FaxSMTPPort", 25)
MDR_INT(FaxSSLType, "Fax\\FaxSSLType", 0)
MDR_BOOL(FaxESMTPAuthentication, "Fax\\FaxESMTPAuthentication", false)
MDR_CRED(FaxESMTPUserName, "Fax\\FaxESMTPUser", ReflectedFixed, QString())
MDR_CRED(FaxESMTPPassword, "Fax\\FaxESMTPPassword", ReflectedLength, FaxESMTPUserName())
MDR_TEXT(FaxReplyEmail, "Fax\\FaxReplyEmail", EmailSMTPReplyEmail())
MDR_TEXT(FaxMAPIProfile, "Fax\\FaxMAPIProfile", EmailMAPIProfile())

MDR_INT(SMSMethod, "SMS\\SMSMethod", 0)
MDR_INT(SMSEmailMethod, "SMS\\SMSEmailMethod", 0)
MDR_TEXT(SMSSMTPServers, "SMS\\SMSSMTPServers", EmailSMTPServers())
MDR_INT(SMSSMTPPort, "SMS\\SMSSMTPPort", 25)
MDR_INT(SMSSSLType, "SMS\\SMSSSLType", 0)
MDR_BOOL(SMSESMTPAuthentication, "SMS\\SMSESMTPAuthentication", false)
MDR_CRED(SMSESMTPUserName, "SMS\\SMSESMTPUser", ReflectedFixed, QString())
MDR_CRED(SMSESMTPPassword, "SMS\\SMSESMTPPassword", ReflectedLength, SMSESMTPUserName())
MDR_TEXT(SMSReplyEmail, "SMS\\SMSReplyEmail", EmailSMTPReplyEmail())
MDR_TEXT(SMSMAPIProfile, "SMS\\SMSMAPIProfile", EmailMAPIProfile())
MDR_CRED(SMSUserName, "SMS\\SMSUser", ReflectedFixed, QString())
MDR_CRED(SMSPassword, "SMS\\SMSUPassword", ReflectedLength, SMSUserName())
MDR_CRED(SMSNetworkID, "SMS\\SMSNetworkID", ReflectedLength, SMSUserName())
MDR_CRED(SMSSenderID, "SMS\\SMSSenderID", ReflectedLength, SMSUserName())
MDR_BOOL(SMSAuto1Prefix, "SMS\\SMSAuto1Prefix", false)

MDR_INT(ProxyType, "Proxy\\ProxyType", 0)
MDR_TEXT(ProxyAddress, "Proxy\\ProxyAddress", QString())
MDR_INT(ProxyPort, "Proxy\\ProxyPort", 1080)
MDR_TEXT(RepairStatusWebSiteFTPServer, "RepairStatusWebSite\\FTPRSServer", QString())
MDR_TEXT(RepairStatusWebSiteFTPFolder, "RepairStatusWebSite\\FTPRSFolder", QString())
MDR_CRED(RepairStatusWebSiteFTPUserName, "RepairStatusWebSite\\FTPRSUserID", Scrambled, QString())
MDR_CRED(RepairStatusWebSiteFTPPassword, "RepairStatusWebSite\\FTPRSPassword", Scrambled, QString())
MDR_BOOL(WillAutoConfigureRepairStatusWebSite, "RepairStatusWebSite\\FTPRSAutoConfig", true)

MDR_INT(MinimizeWindowTo, "Window\\MinimizeTo", 0)
MDR_BOOL(WillStartMinimized, "Window\\StartupMinimize", false)
MDR_BOOL(WillDelayVavarazoRozezuvServiceStartup, "Startup\\DelayServiceStartup", false)
MDR_BOOL(WillAutoOpenDatabase, "Database\\AutoOpenDatabase", true)
MDR_INT(MicrosoftSQLConnectionType, "Database\\SQLConnectionType", 0)
MDR_INT(MySQLConnectionType, "Database\\MySQLConnectionType", 2)
bool clsMDRRegistrySettings::IsMicrosoftSQLConnectionTypeSaved() {
  // MicrosoftSQLConnectionType gives 0 both for a stored 0 and for no value at all. This looks at
  // the raw text to tell the two apart, as the next method does for MySQL, where the default is 2.
  return !readShared(QStringLiteral("Database\\SQLConnectionType")).isEmpty();
}
bool clsMDRRegistrySettings::IsMySQLConnectionTypeSaved() {
  return !readShared(QStringLiteral("Database\\MySQLConnectionType")).isEmpty();
}
MDR_TEXT(MySQLODBCDriverName, "Database\\MySQLODBCDriver", QString())

#undef MDR_INT
#undef MDR_BOOL
#undef MDR_TEXT
#undef MDR_CRED

// --- printer, language, lists

QString clsMDRRegistrySettings::VavarazoRozezuvPrinter() {
  QString name = readText(QStringLiteral("Print\\PrinterIU"), kWindowsDefaultPrinter);
  // The name is adjusted to the current terminal session before the comparison and the resolver,
  // so both work on the name valid in this session.
  name = gTerminalServer().ChangePrinterNameToCurrentTerminalSession(name);
  // The default printer is a placeholder and not a real printer name, so it is returned without
  // asking the resolver.
  if (name == kWindowsDefaultPrinter) {
    return name;
  }
  return printerResolver() ? printerResolver()(name) : name;
}
bool clsMDRRegistrySettings::setVavarazoRozezuvPrinter(QString v) {
  return saveSharedText(QStringLiteral("Print\\PrinterIU"), v);
}

QString clsMDRRegistrySettings::Language() {
  const QString stored = readText(QStringLiteral("Language\\Language"), QString());
  // Only "F" and "S" are passed on; any other stored text reads as empty. The setter does not
  // check, so this is where unknown values are stopped.
  return (stored == QLatin1String("F") || stored == QLatin1String("S")) ? stored : QString();
}
bool clsMDRRegistrySettings::setLanguage(QString v) {
  return saveSharedText(QStringLiteral("Language\\Language"), v);
}

QString clsMDRRegistrySettings::RecentFile(int index) {
  // The index becomes part of the key, so 3 reads RecentIFile3. It is not checked against a range
  // here.
  return readText(QStringLiteral("Database\\Recent\\RecentIFile") + QString::number(index),
                  QString());
}
bool clsMDRRegistrySettings::setRecentFile(int index, const QString &v) {
  return saveSharedText(QStringLiteral("Database\\Recent\\RecentIFile") + QString::number(index),
                        v);
}

// --- per-server database credentials

QString clsMDRRegistrySettings::SQLCredentialElementName(const QString &server,
                                                         const QString &suffix) {
  // The suffix is added before the check because the whole name must be a valid XML element name.
  // Reading, writing and reading back all build the name here. GetLegacySQLTextValue cleans it
  // once more, so the result must come through that unchanged, or reads and writes would use
  // different keys.
  const QString cleaned = gXML().CleanElementName(server) + suffix;
  return clsXML::IsValidElementName(cleaned) ? cleaned : clsXML::EncodeElementName(cleaned);
}

// Returns one half of a server's credential. The older form keeps user name and password in one
// text joined by a comma, so reading either half migrates both.
QString clsMDRRegistrySettings::sqlCredential(const QString &server, bool wantUserName) {
  const QString prefix = key(QStringLiteral("Database\\SQL\\"));
  const QString element = SQLCredentialElementName(
      server, wantUserName ? QStringLiteral("_UserName") : QStringLiteral("_Password"));
  bool older = false;
  // Passing older keeps the older text in place until the migrated values have been checked.
  const QString stored = store_.GetLegacySQLTextValue(prefix, element, server, &older);
  if (stored.isEmpty()) {
    return QString();
  }
  if (const auto current = decryptCurrentForm(encryption_, stored, server)) {
    return *current;
  }
  // Each half was scrambled separately, so the text is split before decoding, at the first comma.
  // Without a comma it is not a pair: the result is empty and the older text stays.
  const int comma = int(stored.indexOf(QLatin1Char(',')));
  if (comma < 0) {
    return QString();
  }
  const QString user = legacy_.DecryptPassword(stored.left(comma));
  const QString password = legacy_.DecryptPassword(stored.mid(comma + 1));
  bool kept = true;
  if (!user.isEmpty()) {
    // The setter stands before kept in the expression so that it runs in any case. With the
    // operands swapped, a failed user name would also skip saving the password.
    kept = setSQLUserName(server, user) && kept;
  }
  if (!password.isEmpty()) {
    kept = setSQLPassword(server, password) && kept;
  }
  if (older) {
    // Blank the older pair only when the file gives back what was decoded.
    auto readsBack = [&](const QString &suffix, const QString &expected) {
      if (expected.isEmpty()) {
        // An empty half was not written, so there is nothing to compare.
        return true;
      }
      const QString k = prefix + SQLCredentialElementName(server, suffix);
      // Reads the shared file directly and not through a migrating reader, which could answer from
      // an older store. The check is needed besides kept, because inside a batch the setters
      // return true for values that are only queued.
      return encryption_.Decrypt(store_.GetSharedXMLTextValue(k, QString())) == expected;
    };
    // At least one half must have been decoded. If both came out empty, the older text could not
    // be read and must not be blanked.
    if (kept && (!user.isEmpty() || !password.isEmpty()) &&
        readsBack(QStringLiteral("_UserName"), user) &&
        readsBack(QStringLiteral("_Password"), password)) {
      store_.BlankLegacySQLValue(server);
    } else {
      qCWarning(lcSettings) << "older database credential of" << server
                            << "kept: the settings file did not take the migrated value";
    }
  }
  return wantUserName ? user : password;
}

QString clsMDRRegistrySettings::SQLUserName(const QString &server) {
  return sqlCredential(server, true);
}
QString clsMDRRegistrySettings::SQLPassword(const QString &server) {
  return sqlCredential(server, false);
}
// saveCredential puts the context in front of this key, which gives the same key that
// sqlCredential reads.
bool clsMDRRegistrySettings::setSQLUserName(const QString &server, const QString &v) {
  return saveCredential(QStringLiteral("Database\\SQL\\") +
                            SQLCredentialElementName(server, QStringLiteral("_UserName")),
                        v);
}
bool clsMDRRegistrySettings::setSQLPassword(const QString &server, const QString &v) {
  return saveCredential(QStringLiteral("Database\\SQL\\") +
                            SQLCredentialElementName(server, QStringLiteral("_Password")),
                        v);
}

// --- user settings file

bool clsMDRRegistrySettings::WillAutoStartVavarazoRozezuv() {
  return gSettings().GetBooleanValue(
      store_.GetLegacyUserTextValue(key(QStringLiteral("Startup\\AutoStart"))), false);
}

// The setting is saved first, and the desktop entry is left alone if that fails. If only the entry
// fails, the result is also false, but the setting stays saved.
bool clsMDRRegistrySettings::setWillAutoStartVavarazoRozezuv(bool v) {
  if (!store_.SaveUserXMLValue(key(QStringLiteral("Startup\\AutoStart")), rt::Variant(v))) {
    return false;
  }
  return updateAutoStartEntry(v);
}

QString clsMDRRegistrySettings::AutoStartEntryText(const QString &autoStartProgram) {
  // The Exec line is the only variable part. NoDisplay keeps the entry out of application menus.
  return QStringLiteral("[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=MDRINetAutoStart\n"
                        "Exec=") +
         desktopExecQuoted(autoStartProgram) +
         QStringLiteral("\n"
                        "NoDisplay=true\n"
                        "X-GNOME-Autostart-enabled=true\n");
}

// The autostart folder in the user's configuration folder is where desktops look for programs to
// start at login. Writing and removing both use this path, so changing it would leave existing
// entries behind.
QString clsMDRRegistrySettings::autoStartEntryFile() {
  const QString config =
      QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  return config + QStringLiteral("/autostart/MDRINetAutoStart.desktop");
}

bool clsMDRRegistrySettings::updateAutoStartEntry(bool on) {
  const QString file = autoStartEntryFile();
  if (!on) {
    // A missing entry already is the wanted state and counts as success; only a file that cannot
    // be removed is a failure.
    if (QFile::exists(file) && !QFile::remove(file)) {
      qCWarning(lcSettings) << "autostart entry" << file << "could not be removed";
      return false;
    }
    return true;
  }
  // QSaveFile does not create folders, and a new user may have no autostart folder yet. If this
  // fails, the open below fails and reports it.
  QDir().mkpath(QFileInfo(file).absolutePath());
  const QString program = knownfolders::programFileFolder() + QStringLiteral("MDRINetAutoStart");
  // QSaveFile collects the text in a temporary file, so an existing entry stays complete until the
  // commit.
  QSaveFile f(file);
  if (!f.open(QIODevice::WriteOnly)) {
    qCWarning(lcSettings) << "autostart entry" << file << "could not be written";
    return false;
  }
  const QString entry = AutoStartEntryText(program);
  f.write(entry.toUtf8());
  if (!durable::commitWhole(f)) {
    qCWarning(lcSettings) << "autostart entry" << file << "could not be written";
    return false;
  }
  return true;
}

bool clsMDRRegistrySettings::SkipMessageBox(const QString &id) {
  return gSettings().GetBooleanValue(
      store_.GetLegacyUserTextValue(key(QStringLiteral("Messages\\SkipMsg") + id)), false);
}

// Kept in the user file, so hiding a message affects one user only. The id is appended to the key,
// so changing a message's id makes it appear again.
bool clsMDRRegistrySettings::setSkipMessageBox(const QString &id, bool v) {
  return store_.SaveUserXMLValue(key(QStringLiteral("Messages\\SkipMsg") + id), rt::Variant(v));
}

// The key is used without the context because the store's constructor writes the same fixed key.
bool clsMDRRegistrySettings::SaveWindowsUserName() {
  return store_.SaveUserXMLValue(QStringLiteral("User\\WindowsUserName"),
                                 rt::Variant(mdrsettings::currentUserName()));
}

// --- read-only values

QString clsMDRRegistrySettings::DefaultMailAccountKey() {
  if (!mailKeyRead_) {
    // Set before the search so that finding no account is remembered too and the registry is not
    // searched again.
    mailKeyRead_ = true;
    const QStringList roots = {QStringLiteral("Software\\Microsoft\\Internet Account Manager"),
                               QStringLiteral("Software\\Microsoft\\Office\\Outlook\\OMI Account "
                                              "Manager")};
    for (const QString &root : roots) {
      const QString account = gRegistry().GetValue(
          clsRegistry::HKEY_CURRENT_USER, root, QStringLiteral("Default Mail Account"), QString());
      if (!account.isEmpty()) {
        mailKey_ = root + QStringLiteral("\\Accounts\\") + account;
        // The first root that names a default account wins; the second is read only if the first
        // has none.
        break;
      }
    }
  }
  return mailKey_;
}

QString clsMDRRegistrySettings::RegistryReplyEmail() {
  const QString account = DefaultMailAccountKey();
  if (account.isEmpty()) {
    return QString();
  }
  // The account's own address serves as the default for the reply address, so it is returned when
  // no separate reply address is set.
  const QString address = gRegistry().GetValue(clsRegistry::HKEY_CURRENT_USER, account,
                                               QStringLiteral("SMTP Email Address"), QString());
  return gRegistry().GetValue(clsRegistry::HKEY_CURRENT_USER, account,
                              QStringLiteral("SMTP Reply To Email Address"), address);
}

double clsMDRRegistrySettings::ProgramInstallationDateTime() {
  if (!installDateRead_) {
    installDateRead_ = true;
    // Date and time are stored as two values and added: 44000 and 0.5 give 44000.5. A missing part
    // counts as 0. The key has no context, as there is one installation for all contexts.
    installDate_ = store_.GetLOCALMACHINEDateValue(QStringLiteral("Installation\\InstallDate"), 0) +
                   store_.GetLOCALMACHINETimeValue(QStringLiteral("Installation\\InstallTime"), 0);
  }
  return installDate_;
}

QString clsMDRRegistrySettings::ProgramInstallationFolder() {
  // A flag is used instead of testing for empty text, because an empty folder is also a valid
  // answer to keep. A change in the registry is not seen by an object that has already read the
  // value.
  if (!installFolderRead_) {
    installFolderRead_ = true;
    installFolder_ =
        store_.GetLOCALMACHINETextValue(QStringLiteral("Installation\\InstallFolder"), QString());
  }
  return installFolder_;
}

QString clsMDRRegistrySettings::ProgramInstallerVersion() {
  if (!installVersionRead_) {
    installVersionRead_ = true;
    installVersion_ =
        store_.GetLOCALMACHINETextValue(QStringLiteral("Installation\\InstallVersion"), QString());
  }
  return installVersion_;
}

// The first call also creates the shared settings store, which records the user name in the user
// file.
clsMDRRegistrySettings &gMDRRegistrySettings() {
  static clsMDRRegistrySettings instance;
  return instance;
}
