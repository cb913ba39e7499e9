// The product settings object: every property with its key, store and
// default, the default chains, the credential forms and their migration.
#include "EnvRoots.h"
#include "core/RegionalProvider.h"
#include "environment/clsEncryption.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRRegistry.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/clsXMLDocument.h"
#include "mdrtest.h"
#include "platform/registry/AutoStartFlag.h"
#include "platform/registry/clsAppSettings.h"
#include "platform/registry/clsRegistry.h"

#include <QFile>
#include <QtTest>
#include <map>

namespace {

using S = clsMDRRegistrySettings;
constexpr auto HKLM = clsRegistry::HKEY_LOCAL_MACHINE;
constexpr auto HKCU = clsRegistry::HKEY_CURRENT_USER;

// Reduces a property of whatever type to text in both directions, so that one table-driven test
// can handle numbers, switches and strings alike. The set function passes on the setter's result,
// which tells whether the value was saved. The credential flag marks properties whose text in the
// file is encrypted and cannot be compared directly.
struct Access {
  std::function<QString(S &)> get;
  std::function<bool(S &, const QString &)> set;
  bool credential = false;
};

// The name serves both as map key and as part of the calls: INT_P(EmailSMTPPort) yields the key
// "EmailSMTPPort" and calls EmailSMTPPort() and setEmailSMTPPort(). A property therefore needs a
// getter and a setter that follow this pattern. Text that is not a number is written as 0, because
// toInt() returns 0 for it.
#define INT_P(Name)                                                                                \
  {                                                                                                \
#Name, {                                                                                       \
      [](S &s) { return QString::number(s.Name()); },                                              \
          [](S &s, const QString &v) { return s.set##Name(v.toInt()); }                            \
    }                                                                                              \
  }
// Switches travel as "1" and "0", the same texts the settings file holds. Any text other than "1"
// is written as false.
#define BOOL_P(Name)                                                                               \
  {                                                                                                \
#Name, {                                                                                       \
      [](S &s) { return QString(s.Name() ? "1" : "0"); },                                          \
          [](S &s, const QString &v) { return s.set##Name(v == "1"); }                             \
    }                                                                                              \
  }
#define TEXT_P(Name)                                                                               \
  {                                                                                                \
#Name, {                                                                                       \
      [](S &s) { return s.Name(); }, [](S &s, const QString &v) { return s.set##Name(v); }         \
    }                                                                                              \
  }
// Like TEXT_P, but sets the credential flag, which sends everyProperty down its decrypting branch.
#define CRED_P(Name)                                                                               \
  {                                                                                                \
#Name, {                                                                                       \
      [](S &s) { return s.Name(); }, [](S &s, const QString &v) { return s.set##Name(v); }, true   \
    }                                                                                              \
  }

// The keys must match the property column of everyProperty_data exactly, since the test looks them
// up with at(), which throws on an unknown name. Properties that take an argument cannot use the
// macros; their entries are written out with one fixed argument, which also appears in the key.
const std::map<QString, Access> &accessors() {
  static const std::map<QString, Access> m = {
      INT_P(EmailMethod),
      TEXT_P(EmailSMTPServers),
      INT_P(EmailSMTPPort),
      INT_P(EmailSSLType),
      BOOL_P(EmailESMTPAuthentication),
      CRED_P(EmailESMTPUserName),
      CRED_P(EmailESMTPPassword),
      TEXT_P(EmailSMTPReplyEmail),
      TEXT_P(EmailMAPIProfile),
      TEXT_P(EmailMAPIReplyEmail),
      INT_P(FaxMethod),
      INT_P(FaxEmailMethod),
      TEXT_P(FaxSMTPServers),
      INT_P(FaxSMTPPort),
      INT_P(FaxSSLType),
      BOOL_P(FaxESMTPAuthentication),
      CRED_P(FaxESMTPUserName),
      CRED_P(FaxESMTPPassword),
      TEXT_P(FaxReplyEmail),
      TEXT_P(FaxMAPIProfile),
      INT_P(SMSMethod),
      INT_P(SMSEmailMethod),
      TEXT_P(SMSSMTPServers),
      INT_P(SMSSMTPPort),
      INT_P(SMSSSLType),
      BOOL_P(SMSESMTPAuthentication),
      CRED_P(SMSESMTPUserName),
      CRED_P(SMSESMTPPassword),
      TEXT_P(SMSReplyEmail),
      TEXT_P(SMSMAPIProfile),
      CRED_P(SMSUserName),
      CRED_P(SMSPassword),
      CRED_P(SMSNetworkID),
      CRED_P(SMSSenderID),
      BOOL_P(SMSAuto1Prefix),
      TEXT_P(VavarazoRozezuvPrinter),
      INT_P(ProxyType),
      TEXT_P(ProxyAddress),
      INT_P(ProxyPort),
      TEXT_P(RepairStatusWebSiteFTPServer),
      TEXT_P(RepairStatusWebSiteFTPFolder),
      CRED_P(RepairStatusWebSiteFTPUserName),
      CRED_P(RepairStatusWebSiteFTPPassword),
      BOOL_P(WillAutoConfigureRepairStatusWebSite),
      TEXT_P(Language),
      INT_P(MinimizeWindowTo),
      BOOL_P(WillStartMinimized),
      BOOL_P(WillDelayVavarazoRozezuvServiceStartup),
      BOOL_P(WillAutoOpenDatabase),
      INT_P(MicrosoftSQLConnectionType),
      INT_P(MySQLConnectionType),
      BOOL_P(WillAutoStartVavarazoRozezuv),
      {"RecentFile(3)",
       {[](S &s) { return s.RecentFile(3); },
        [](S &s, const QString &v) { return s.setRecentFile(3, v); }}},
      {"SkipMessageBox(12)",
       {[](S &s) { return QString(s.SkipMessageBox(12) ? "1" : "0"); },
        [](S &s, const QString &v) { return s.setSkipMessageBox(12, v == "1"); }}},
      {"SQLUserName(SRV\\SQLEXPRESS)",
       {[](S &s) { return s.SQLUserName("SRV\\SQLEXPRESS"); },
        [](S &s, const QString &v) { return s.setSQLUserName("SRV\\SQLEXPRESS", v); }, true}},
      {"SQLPassword(SRV\\SQLEXPRESS)",
       {[](S &s) { return s.SQLPassword("SRV\\SQLEXPRESS"); },
        [](S &s, const QString &v) { return s.setSQLPassword("SRV\\SQLEXPRESS", v); }, true}},
  };
  return m;
}

// Opens the file with a document of its own instead of asking the store, so it shows what has
// really reached the disk. The found flag tells a missing element from an empty one, as both
// return an empty text. A file that cannot be opened, such as one not yet written, counts as not
// found. The pointer must not be null.
QString fileValue(const QString &file, const QString &key, bool *found) {
  clsXMLDocument doc;
  doc.setFilename(file);
  *found = false;
  if (!doc.OpenXMLFile()) {
    return QString();
  }
  QString v = doc.ReadTextElementValueFromPath(key);
  *found = doc.WasLastReadElementValueFound();
  return v;
}

// Registry keys under which the migration tests plant values in the older form. The test expects
// them to be emptied once the values have been taken over.
const QString kMachine = clsMDRRegistry::olderMachineKey("~Machine");
const QString kSQL = clsMDRRegistry::olderMachineKey("~SQL");

} // namespace

// Each test works on its own pair of settings files, one shared and one per user. The tests tell
// apart three places where a value can sit: the file, read by fileValue; the settings object,
// which remembers some answers; and the older registry entries, from which values are taken over.
class tst_ProductSettings : public QObject {
  Q_OBJECT
  std::unique_ptr<envtest::Roots> roots_;
  std::unique_ptr<clsMDRRegistry> store_;
  std::unique_ptr<clsEncryption> enc_;
  std::unique_ptr<clsEncryptionLegacy> legacy_;
  std::unique_ptr<rt::ScopedRegionalProvider> region_;
  QString shared_, user_;

  // Returns a new settings object over the same store. Answers remembered by an earlier object are
  // not in it, so a value read through it shows what a later start of the program would see.
  std::unique_ptr<S> fresh() { return std::make_unique<S>(*store_, *enc_, *legacy_); }

private slots:
  void init() {
    // Must come first, because the paths of both settings files are built from its root.
    roots_ = std::make_unique<envtest::Roots>();
    region_ = std::make_unique<rt::ScopedRegionalProvider>("en-US");
    shared_ = roots_->root() + "SharedRegistry.mdrregx";
    user_ = roots_->root() + "UserRegistry.mdrregx";
    store_ = std::make_unique<clsMDRRegistry>(shared_, user_, false);
    enc_ = std::make_unique<clsEncryption>("Test:Phrase-4tests");
    legacy_ = std::make_unique<clsEncryptionLegacy>();
    // These two hooks and the service flag are static, so they would outlive the test that set
    // them. A leftover profile name would, for example, change the default of EmailMethod from 0
    // to 1.
    S::setDefaultMAPIProfileNameProvider(nullptr);
    S::setPrinterResolver(nullptr);
    clsMDRRegistry::setRunningAsService(false);
  }
  // The store and both encryption objects stay until the next init replaces them.
  void cleanup() {
    region_.reset();
    roots_.reset();
  }

  // One row per property: its key, the file it belongs to, the default expected with nothing
  // stored, a value to write and the text expected in the file. The written value always differs
  // from the default; otherwise reading it back could not show that it was stored. The defaults
  // hold only while no mail account, profile name or printer resolver is present.
  void everyProperty_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("storeName");
    QTest::addColumn<QString>("dflt");
    QTest::addColumn<QString>("value");  // written, then read back
    QTest::addColumn<QString>("stored"); // the file's text (credentials: encrypted)
    auto row = [](const char *p, const char *k, const char *st, const char *d, const char *v,
                  const char *stored) {
      QTest::newRow(p) << QString(p) << QString(k) << QString(st) << QString(d) << QString(v)
                       << QString(stored);
    };
    // For credentials this column is never compared. The test decrypts the text in the file and
    // compares the result with the value column instead.
    const char *enc = "<encrypted>";
    row("EmailMethod", "RadavodAriradi\\Email\\EmailMethod", "shared", "0", "2", "2");
    row("EmailSMTPServers", "RadavodAriradi\\Email\\SMTPServers", "shared", "", "a;b", "a;b");
    row("EmailSMTPPort", "RadavodAriradi\\Email\\SMTPPort", "shared", "25", "587", "587");
    row("EmailSSLType", "RadavodAriradi\\Email\\EmailSSLType", "shared", "0", "2", "2");
    row("EmailESMTPAuthentication", "RadavodAriradi\\Email\\ESMTPAuthentication", "shared", "0",
        "1", "1");
    row("EmailESMTPUserName", "RadavodAriradi\\Email\\ESMTPUser", "shared", "", "alice", enc);
    row("EmailESMTPPassword", "RadavodAriradi\\Email\\ESMTPPassword", "shared", "", "p&ss<>", enc);
    row("EmailSMTPReplyEmail", "RadavodAriradi\\Email\\ReplyEmail", "shared", "", "r@x.org",
        "r@x.org");
    row("EmailMAPIProfile", "RadavodAriradi\\Email\\EmailMAPIProfile", "shared", "", "Outbox",
        "Outbox");
    row("EmailMAPIReplyEmail", "RadavodAriradi\\Email\\MAPIReplyEmail", "shared", "", "m@x.org",
        "m@x.org");
    row("FaxMethod", "RadavodAriradi\\Fax\\FaxMethod", "shared", "0", "3", "3");
    row("FaxEmailMethod", "RadavodAriradi\\Fax\\FaxEmailMethod", "shared", "0", "2", "2");
    row("FaxSMTPServers", "RadavodAriradi\\Fax\\FaxSMTPServers", "shared", "", "f", "f");
    row("FaxSMTPPort", "RadavodAriradi\\Fax\\FaxSMTPPort", "shared", "25", "26", "26");
    row("FaxSSLType", "RadavodAriradi\\Fax\\FaxSSLType", "shared", "0", "1", "1");
    row("FaxESMTPAuthentication", "RadavodAriradi\\Fax\\FaxESMTPAuthentication", "shared", "0", "1",
        "1");
    row("FaxESMTPUserName", "RadavodAriradi\\Fax\\FaxESMTPUser", "shared", "", "fu", enc);
    row("FaxESMTPPassword", "RadavodAriradi\\Fax\\FaxESMTPPassword", "shared", "", "fp", enc);
    row("FaxReplyEmail", "RadavodAriradi\\Fax\\FaxReplyEmail", "shared", "", "f@x", "f@x");
    row("FaxMAPIProfile", "RadavodAriradi\\Fax\\FaxMAPIProfile", "shared", "", "FP", "FP");
    row("SMSMethod", "RadavodAriradi\\SMS\\SMSMethod", "shared", "0", "2", "2");
    row("SMSEmailMethod", "RadavodAriradi\\SMS\\SMSEmailMethod", "shared", "0", "1", "1");
    row("SMSSMTPServers", "RadavodAriradi\\SMS\\SMSSMTPServers", "shared", "", "s", "s");
    row("SMSSMTPPort", "RadavodAriradi\\SMS\\SMSSMTPPort", "shared", "25", "465", "465");
    row("SMSSSLType", "RadavodAriradi\\SMS\\SMSSSLType", "shared", "0", "2", "2");
    row("SMSESMTPAuthentication", "RadavodAriradi\\SMS\\SMSESMTPAuthentication", "shared", "0", "1",
        "1");
    row("SMSESMTPUserName", "RadavodAriradi\\SMS\\SMSESMTPUser", "shared", "", "su", enc);
    row("SMSESMTPPassword", "RadavodAriradi\\SMS\\SMSESMTPPassword", "shared", "", "sp", enc);
    row("SMSReplyEmail", "RadavodAriradi\\SMS\\SMSReplyEmail", "shared", "", "s@x", "s@x");
    row("SMSMAPIProfile", "RadavodAriradi\\SMS\\SMSMAPIProfile", "shared", "", "SP", "SP");
    row("SMSUserName", "RadavodAriradi\\SMS\\SMSUser", "shared", "", "gw", enc);
    // The key does not always follow the property name: here it is SMSUPassword. Adjusting the
    // spelling to the property would leave values in existing files unread.
    row("SMSPassword", "RadavodAriradi\\SMS\\SMSUPassword", "shared", "", "gwp", enc);
    row("SMSNetworkID", "RadavodAriradi\\SMS\\SMSNetworkID", "shared", "", "net", enc);
    row("SMSSenderID", "RadavodAriradi\\SMS\\SMSSenderID", "shared", "", "snd", enc);
    row("SMSAuto1Prefix", "RadavodAriradi\\SMS\\SMSAuto1Prefix", "shared", "0", "1", "1");
    row("VavarazoRozezuvPrinter", "RadavodAriradi\\Print\\PrinterIU", "shared",
        "Windows Default Printer", "Laser", "Laser");
    row("ProxyType", "RadavodAriradi\\Proxy\\ProxyType", "shared", "0", "2", "2");
    row("ProxyAddress", "RadavodAriradi\\Proxy\\ProxyAddress", "shared", "", "10.0.0.1",
        "10.0.0.1");
    row("ProxyPort", "RadavodAriradi\\Proxy\\ProxyPort", "shared", "1080", "3128", "3128");
    row("RepairStatusWebSiteFTPServer", "RadavodAriradi\\RepairStatusWebSite\\FTPRSServer",
        "shared", "", "ftp.x", "ftp.x");
    row("RepairStatusWebSiteFTPFolder", "RadavodAriradi\\RepairStatusWebSite\\FTPRSFolder",
        "shared", "", "/www", "/www");
    row("RepairStatusWebSiteFTPUserName", "RadavodAriradi\\RepairStatusWebSite\\FTPRSUserID",
        "shared", "", "web", enc);
    row("RepairStatusWebSiteFTPPassword", "RadavodAriradi\\RepairStatusWebSite\\FTPRSPassword",
        "shared", "", "webp", enc);
    row("WillAutoConfigureRepairStatusWebSite",
        "RadavodAriradi\\RepairStatusWebSite\\FTPRSAutoConfig", "shared", "1", "0", "0");
    row("Language", "RadavodAriradi\\Language\\Language", "shared", "", "F", "F");
    row("MinimizeWindowTo", "RadavodAriradi\\Window\\MinimizeTo", "shared", "0", "1", "1");
    row("WillStartMinimized", "RadavodAriradi\\Window\\StartupMinimize", "shared", "0", "1", "1");
    row("WillDelayVavarazoRozezuvServiceStartup", "RadavodAriradi\\Startup\\DelayServiceStartup",
        "shared", "0", "1", "1");
    row("WillAutoOpenDatabase", "RadavodAriradi\\Database\\AutoOpenDatabase", "shared", "1", "0",
        "0");
    row("MicrosoftSQLConnectionType", "RadavodAriradi\\Database\\SQLConnectionType", "shared", "0",
        "1", "1");
    row("MySQLConnectionType", "RadavodAriradi\\Database\\MySQLConnectionType", "shared", "2", "0",
        "0");
    row("RecentFile(3)", "RadavodAriradi\\Database\\Recent\\RecentIFile3", "shared", "",
        "/data/shop.kvq", "/data/shop.kvq");
    // A backslash separates the levels of a key path, so the one inside a server name must not
    // stay: SRV\SQLEXPRESS becomes SRV_SQLEXPRESS in the key.
    row("SQLUserName(SRV\\SQLEXPRESS)", "RadavodAriradi\\Database\\SQL\\SRV_SQLEXPRESS_UserName",
        "shared", "", "sa", enc);
    row("SQLPassword(SRV\\SQLEXPRESS)", "RadavodAriradi\\Database\\SQL\\SRV_SQLEXPRESS_Password",
        "shared", "", "pw", enc);
    // This row and the next belong to the user's file; the others go to the shared one. The test
    // checks both directions, so a property saved to the wrong file fails.
    row("WillAutoStartVavarazoRozezuv", "RadavodAriradi\\Startup\\AutoStart", "user", "0", "1",
        "1");
    row("SkipMessageBox(12)", "RadavodAriradi\\Messages\\SkipMsg12", "user", "0", "1", "1");
  }
  void everyProperty() {
    QFETCH(QString, property);
    QFETCH(QString, key);
    QFETCH(QString, storeName);
    QFETCH(QString, dflt);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    const Access &a = accessors().at(property);
    auto s = fresh();
    // Has to be read before the first set, while the files hold nothing for this key.
    QCOMPARE(a.get(*s), dflt);
    QVERIFY(a.set(*s, value));
    const QString file = storeName == "shared" ? shared_ : user_;
    const QString other = storeName == "shared" ? user_ : shared_;
    bool found = false;
    const QString text = fileValue(file, key, &found);
    QVERIFY2(found, qPrintable(key));
    // A credential must neither appear in the file as plain text nor be changed by the round trip,
    // so both are checked: the text differs from the value and decrypts back to it.
    if (a.credential) {
      QVERIFY(text != value);
      QCOMPARE(enc_->Decrypt(text), value);
    } else {
      QCOMPARE(text, stored);
    }
    // The value must not land in the other file as well. If that file does not exist, fileValue
    // reports not found too, which is equally right here.
    fileValue(other, key, &found);
    QVERIFY(!found);
    // Read through a new object, because the one that wrote the value might answer from memory.
    QCOMPARE(a.get(*fresh()), value);
    // Setting the default stores it as well.
    QVERIFY(a.set(*s, dflt));
    // Only the flag is checked. Many defaults are empty, and then the text alone could not tell a
    // stored default from a missing element.
    fileValue(file, key, &found);
    QVERIFY(found);
  }

  // While no method is stored, EmailMethod is worked out from what is available: a profile name
  // alone gives 1, and an SMTP server gives 2 even though the profile is still there. A stored
  // value ends this, including a stored 0, so the absence of the element decides and not its
  // value.
  void emailMethodIsDerivedOnlyWhenUnset() {
    S::setDefaultMAPIProfileNameProvider([] { return QString("Default Profile"); });
    auto s = fresh();
    QCOMPARE(s->EmailMethod(), 1);
    QVERIFY(s->setEmailSMTPServers("smtp.x"));
    QCOMPARE(s->EmailMethod(), 2);
    QVERIFY(s->setEmailMethod(0));
    QCOMPARE(s->EmailMethod(), 0);
    // With nothing stored of their own, all three profile properties fall back to the provider's
    // name, and the fax and SMS servers fall back to the email servers set above.
    QCOMPARE(s->EmailMAPIProfile(), QString("Default Profile"));
    QCOMPARE(s->FaxMAPIProfile(), QString("Default Profile"));
    QCOMPARE(s->SMSMAPIProfile(), QString("Default Profile"));
    QCOMPARE(s->FaxSMTPServers(), QString("smtp.x"));
    QCOMPARE(s->SMSSMTPServers(), QString("smtp.x"));
  }

  // The two rows differ in one registry value, the reply-to address. If it is present it wins; if
  // not, the account's own address is used.
  void defaultMailAccountChains_data() {
    QTest::addColumn<bool>("withReplyTo");
    QTest::newRow("reply-to address") << true;
    QTest::newRow("account address only") << false;
  }
  void defaultMailAccountChains() {
    QFETCH(bool, withReplyTo);
    const QString root = "Software\\Microsoft\\Internet Account Manager";
    // This value names the subkey under Accounts that holds the details, here 00000001. All
    // registry values are planted before the settings object is created, since it keeps the
    // address it reads first.
    gRegistry().SaveValue(HKCU, root, "Default Mail Account", 1, "00000001");
    const QString acct = root + "\\Accounts\\00000001";
    gRegistry().SaveValue(HKCU, acct, "SMTP Email Address", 1, "shop@x.org");
    if (withReplyTo) {
      gRegistry().SaveValue(HKCU, acct, "SMTP Reply To Email Address", 1, "reply@x.org");
    }
    gRegistry().SaveValue(HKCU, acct, "SMTP Server", 1, "mail.x.org");
    const QString expected = withReplyTo ? "reply@x.org" : "shop@x.org";
    auto s = fresh();
    QCOMPARE(s->RegistryReplyEmail(), expected);
    // The addresses form a chain: with nothing stored, EmailSMTPReplyEmail takes the registry's
    // address, and the MAPI, fax and SMS addresses lead to the same one. The server found in the
    // account also makes EmailMethod 2, although no method or server is stored.
    QCOMPARE(s->EmailSMTPReplyEmail(), expected);
    QCOMPARE(s->EmailMAPIReplyEmail(), expected);
    QCOMPARE(s->FaxReplyEmail(), expected);
    QCOMPARE(s->SMSReplyEmail(), expected);
    QCOMPARE(s->EmailSMTPServers(), QString("mail.x.org"));
    QCOMPARE(s->FaxSMTPServers(), QString("mail.x.org"));
    QCOMPARE(s->EmailMethod(), 2);
    // A stored reply address ends the chain there.
    QVERIFY(s->setEmailSMTPReplyEmail("own@x.org"));
    // The MAPI and fax addresses now give the stored address and no longer the account's, so they
    // look at the email setting before the registry.
    QCOMPARE(s->EmailMAPIReplyEmail(), QString("own@x.org"));
    QCOMPARE(s->FaxReplyEmail(), QString("own@x.org"));
  }

  void theSecondMailRootAndNoAccount() {
    auto none = fresh();
    // This read is needed for its effect: it makes the object remember that there is no account
    // before one is added below.
    QCOMPARE(none->RegistryReplyEmail(), QString());
    // The Outlook root is consulted when the first one names no default account. Its account
    // number, 7, is again the name of the subkey.
    const QString root = "Software\\Microsoft\\Office\\Outlook\\OMI Account Manager";
    gRegistry().SaveValue(HKCU, root, "Default Mail Account", 1, "7");
    gRegistry().SaveValue(HKCU, root + "\\Accounts\\7", "SMTP Email Address", 1, "o@x");
    QCOMPARE(none->RegistryReplyEmail(), QString()); // the empty answer was cached
    QCOMPARE(fresh()->RegistryReplyEmail(), QString("o@x"));
  }

  // Covers two older places and two older forms. The mail credentials lie in the registry,
  // scrambled with a numeric parameter; the FTP password lies among the application settings in
  // the form of EncryptPassword, which takes no parameter.
  void legacyCredentialsMigrate() {
    clsEncryptionLegacy &legacy = *legacy_;
    const int p = S::kLegacyUserNameParameter;
    gRegistry().SaveValue(HKLM, kMachine, "ESMTPUser", 1, legacy.EncryptText("alice9", p));
    // The parameter for the password is the length of the user name: "alice9" has 6 characters.
    // With another user name this number would have to change too, or the password would not
    // decode.
    gRegistry().SaveValue(HKLM, kMachine, "ESMTPPassword", 1, legacy.EncryptText("Secret7", 6));
    clsAppSettings::SaveSetting(clsMDRRegistry::olderApplicationName(), "~Machine", "FTPRSPassword",
                                legacy.EncryptPassword("ftp-pw"));
    auto s = fresh();
    // The password is decoded with the length of the (migrated) user name.
    QCOMPARE(s->EmailESMTPPassword(), QString("Secret7"));
    QCOMPARE(s->RepairStatusWebSiteFTPPassword(), QString("ftp-pw"));
    bool found = false;
    // Only passwords have been read so far, yet the user name must be in the file as well:
    // decoding the mail password needs it and so migrates it first.
    for (auto [key, plain] :
         {std::pair{"RadavodAriradi\\Email\\ESMTPUser", "alice9"},
          std::pair{"RadavodAriradi\\Email\\ESMTPPassword", "Secret7"},
          std::pair{"RadavodAriradi\\RepairStatusWebSite\\FTPRSPassword", "ftp-pw"}}) {
      const QString text = fileValue(shared_, key, &found);
      QVERIFY(found);
      QCOMPARE(enc_->Decrypt(text), QString(plain));
    }
    // The older value is emptied once the new one is saved. The default "x" shows this, as it
    // would come back if the value were absent; an empty text means the value is still there but
    // blank.
    QCOMPARE(gRegistry().GetValue(HKLM, kMachine, "ESMTPUser", "x"), QString());
    QCOMPARE(gRegistry().GetValue(HKLM, kMachine, "ESMTPPassword", "x"), QString());
    QCOMPARE(clsAppSettings::GetSetting(clsMDRRegistry::olderApplicationName(), "~Machine",
                                        "FTPRSPassword", "x"),
             QString());
    // The older entry is blank by now, so the name can only come from the settings file.
    QCOMPARE(fresh()->EmailESMTPUserName(), QString("alice9"));
  }

  // A text in the current form that fails to decrypt must not be taken for an old scramble,
  // decoded into nonsense and written back. The property reads as empty, a warning is logged and
  // the file keeps the text, so the installation that knows the phrase can still use it.
  void foreignCurrentFormIsLeftAlone() {
    // Encrypted under another installation's phrase: not an old scramble.
    const QString foreign = clsEncryption("another phrase!!1").Encrypt("theirs");
    QVERIFY(store_->SaveSharedXMLValue("RadavodAriradi\\Email\\ESMTPUser", rt::Variant(foreign)));
    QVERIFY(store_->SaveSharedXMLValue("RadavodAriradi\\Database\\SQL\\A_Password",
                                       rt::Variant(foreign)));
    auto s = fresh();
    // Has to be announced before the read that causes the warning. QtTest also fails the test if
    // an announced message never arrives, so this checks that the warning is given.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not decrypt"));
    QCOMPARE(s->EmailESMTPUserName(), QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not decrypt"));
    QCOMPARE(s->SQLPassword("A"), QString());
    bool found = false;
    QCOMPARE(fileValue(shared_, "RadavodAriradi\\Email\\ESMTPUser", &found), foreign);
    QCOMPARE(fileValue(shared_, "RadavodAriradi\\Database\\SQL\\A_Password", &found), foreign);
  }

  // Shows how a server name becomes part of an XML element name. Characters not allowed there turn
  // into their hexadecimal code between underscores: "(" is _x0028_, ")" is _x0029_ and a comma is
  // _x002C_. The space after the comma gets no code of its own. A change to this mapping would
  // make stored logins unfindable.
  void legacySQLPairMigrates_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("userKey");
    QTest::newRow("instance") << "SRV\\SQLEXPRESS"
                              << "RadavodAriradi\\Database\\SQL\\SRV_SQLEXPRESS_UserName";
    QTest::newRow("not an XML name")
        << "(local)"
        << "RadavodAriradi\\Database\\SQL\\__x0028_local_x0029__UserName";
    QTest::newRow("port after a comma")
        << "db.shop, 1433"
        << "RadavodAriradi\\Database\\SQL\\db.shop_x002C_1433_UserName";
  }
  void legacySQLPairMigrates() {
    QFETCH(QString, server);
    QFETCH(QString, userKey);
    // The older form keeps both credentials in one value, each encrypted separately and joined by
    // a comma. The password has a comma of its own, which must come back intact after the pair is
    // split.
    const QString pair =
        legacy_->EncryptPassword("sa") + "," + legacy_->EncryptPassword("pw,with comma");
    gRegistry().SaveValue(HKLM, kSQL, server, 1, pair);
    auto s = fresh();
    // Reading either half takes over both: only the password is asked for, yet the user name is
    // found in the file afterwards and the older pair is blank.
    QCOMPARE(s->SQLPassword(server), QString("pw,with comma"));
    QCOMPARE(gRegistry().GetValue(HKLM, kSQL, server, "x"), QString());
    bool found = false;
    QCOMPARE(enc_->Decrypt(fileValue(shared_, userKey, &found)), QString("sa"));
    QVERIFY(found);
    QCOMPARE(fresh()->SQLUserName(server), QString("sa"));
    QCOMPARE(fresh()->SQLPassword(server), QString("pw,with comma"));
    // After the migration a new password must win over the migrated one, also for an object
    // created later.
    QVERIFY(s->setSQLPassword(server, "new"));
    QCOMPARE(fresh()->SQLPassword(server), QString("new"));
  }

  void legacySQLWithoutCommaAndUnsavedMigration() {
    // Without a comma the value is no valid pair, so there is no user name to return.
    gRegistry().SaveValue(HKLM, kSQL, "S1", 1, legacy_->EncryptPassword("lonely"));
    QCOMPARE(fresh()->SQLUserName("S1"), QString());
    // The older pair stays when the file cannot take the migrated values.
    gRegistry().SaveValue(HKLM, kSQL, "S2", 1,
                          legacy_->EncryptPassword("u") + "," + legacy_->EncryptPassword("p"));
    // Writes an unrelated value just to make the shared file exist, so that it can be made
    // read-only. On Unix the protection works for an ordinary user only, as root may write
    // regardless.
    QVERIFY(store_->SaveSharedXMLValue("RadavodAriradi\\X", rt::Variant("x")));
    QFile::setPermissions(shared_, QFile::ReadOwner);
    // Each call accounts for one warning, whatever its text, and the test fails if fewer than
    // three arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    // A failed save must not cost the user the login: the value is still decoded and returned, and
    // the older pair is left in the registry so that a later start can try again.
    QCOMPARE(fresh()->SQLUserName("S2"), QString("u"));
    QVERIFY(!gRegistry().GetValue(HKLM, kSQL, "S2").isEmpty());
    QFile::setPermissions(shared_, QFile::ReadOwner | QFile::WriteOwner);
  }

  // The first save creates the file with 26, which is then made read-only. The setter must return
  // false for 27, and the getter must go on returning 26, so that what the program sees agrees
  // with the file.
  void failedSaveIsReported() {
    auto s = fresh();
    QVERIFY(s->setEmailSMTPPort(26));
    QFile::setPermissions(shared_, QFile::ReadOwner);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be saved"));
    QVERIFY(!s->setEmailSMTPPort(27));
    QCOMPARE(s->EmailSMTPPort(), 26);
    QFile::setPermissions(shared_, QFile::ReadOwner | QFile::WriteOwner);
  }

  // The switch has two effects that must stay in step: the flag in the user's file and a desktop
  // entry in the autostart folder. Turning it on writes both; turning it off stores a false flag
  // and deletes the entry. Doing so again without an entry still counts as success.
  void autoStartEntryFollowsTheFlag() {
    auto s = fresh();
    const QString entry = S::autoStartEntryFile();
    QVERIFY2(entry.startsWith(roots_->config() + "autostart/"), qPrintable(entry));
    QVERIFY(s->setWillAutoStartVavarazoRozezuv(true));
    QFile f(entry);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.contains("\nType=Application\n"));
    // The program path must be quoted, so that a folder name with a blank in it stays one
    // argument.
    QVERIFY(text.contains(QRegularExpression("\nExec=\"[^\"]*/MDRINetAutoStart\"\n")));
    QVERIFY(s->WillAutoStartVavarazoRozezuv());
    QVERIFY(mdrregistry::readAutoStartFlag(user_)); // what the auto-start program reads
    QVERIFY(s->setWillAutoStartVavarazoRozezuv(false));
    QVERIFY(!mdrregistry::readAutoStartFlag(user_));
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!s->WillAutoStartVavarazoRozezuv());
    QVERIFY(s->setWillAutoStartVavarazoRozezuv(false)); // no entry: nothing to remove
  }

  void autoStartProgramFindsTheFlag() {
    // Both programs agree on where the user settings file lies.
    QCOMPARE(mdrregistry::defaultUserSettingsFile(), clsMDRRegistry().UserXMLFilename());
    const QString missing = roots_->root() + "none.mdrregx";
    QVERIFY(!mdrregistry::readAutoStartFlag(missing));
    // An older installation's registry value answers while the file has no flag.
    gRegistry().SaveValue(HKCU, "Software\\Mendora Software\\Mendora\\RadavodAriradi\\Startup",
                          "AutoStart", 1, "1");
    // The file does not exist, so the answer comes from the registry value. Once the file holds a
    // flag, it wins: the stored false below beats the "1" still in the registry.
    QVERIFY(mdrregistry::readAutoStartFlag(missing));
    QVERIFY(store_->SaveUserXMLValue("RadavodAriradi\\Startup\\AutoStart", rt::Variant(false)));
    QVERIFY(!mdrregistry::readAutoStartFlag(user_));
  }

  // A user settings file in UTF-16 with a byte-order mark: both programs read
  // the flag from it, before and after the store saves the file again.
  void autoStartFlagInAUtf16File() {
    const QString text =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Root>\r\n\t<RadavodAriradi>"
        "<Startup><AutoStart>1</AutoStart></Startup></RadavodAriradi>\r\n</Root>";
    // The mark FF FE announces little-endian order, so the loop writes the low byte of each
    // character first: "<" (U+003C) becomes 3C 00.
    QByteArray bytes("\xff\xfe", 2);
    for (QChar c : text) {
      bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    }
    QFile f(user_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing writes out the buffered bytes; the reader below opens the file on its own and would
    // otherwise find it incomplete.
    f.close();
    QVERIFY(mdrregistry::readAutoStartFlag(user_));
    // Saves an unrelated value only to make the store rewrite the whole file. The flag must
    // survive that and stay readable for both programs.
    QVERIFY(store_->SaveUserXMLValue("RadavodAriradi\\Messages\\SkipMsg1", rt::Variant(true)));
    QVERIFY(mdrregistry::readAutoStartFlag(user_));
    QCOMPARE(store_->GetUserXMLTextValue("RadavodAriradi\\Startup\\AutoStart", "d"), QString("1"));
  }

  void smallRules() {
    auto s = fresh();
    // The setter accepts the lower-case letter, but reading it gives an empty text; upper-case "S"
    // comes back as it is. The value is thus judged when it is read.
    QVERIFY(s->setLanguage("f"));
    QCOMPARE(s->Language(), QString());
    QVERIFY(s->setLanguage("S"));
    QCOMPARE(s->Language(), QString("S"));
    QVERIFY(s->setWillStartMinimized(true));
    QVERIFY(s->setMinimizeWindowTo(1));
    // Turning off the minimized start must leave the separate choice of where to minimize as it
    // was.
    QVERIFY(s->setWillStartMinimized(false));
    QCOMPARE(s->MinimizeWindowTo(), 1);
    // The index goes into the key unchanged and starts at 0, so 0 and 1 must end up in two
    // different elements.
    QVERIFY(s->setRecentFile(0, "a"));
    QVERIFY(s->setRecentFile(1, "b"));
    bool found = false;
    QCOMPARE(fileValue(shared_, "RadavodAriradi\\Database\\Recent\\RecentIFile0", &found),
             QString("a"));
    QCOMPARE(fileValue(shared_, "RadavodAriradi\\Database\\Recent\\RecentIFile1", &found),
             QString("b"));
    // Goes through the store because the setter takes an int and could not carry this number. The
    // getter falls back to its default instead of returning a cut-off value.
    QVERIFY(
        store_->SaveSharedXMLValue("RadavodAriradi\\Proxy\\ProxyPort", rt::Variant("99999999999")));
    QCOMPARE(s->ProxyPort(), 1080); // beyond 32 bits: unreadable
    QVERIFY(s->SaveWindowsUserName());
    QVERIFY(!fileValue(user_, "User\\WindowsUserName", &found).isEmpty());
    // An empty password is stored as an empty text and not as an encrypted one, and it reads back
    // as empty without a warning.
    QVERIFY(s->setEmailESMTPPassword(""));
    QCOMPARE(fileValue(shared_, "RadavodAriradi\\Email\\ESMTPPassword", &found), QString());
    QCOMPARE(s->EmailESMTPPassword(), QString());
  }

  // With no resolver set, the name is returned as it is stored or by default. With one, the stored
  // name passes through it on reading, so a printer that is gone gives the resolver's answer while
  // the setting itself is kept.
  void printerName() {
    auto s = fresh();
    QCOMPARE(s->VavarazoRozezuvPrinter(), QString("Windows Default Printer"));
    S::setPrinterResolver(
        [](const QString &name) { return name == "Installed" ? name : QString("DefaultDevice"); });
    QVERIFY(s->setVavarazoRozezuvPrinter("Gone"));
    QCOMPARE(s->VavarazoRozezuvPrinter(), QString("DefaultDevice"));
    QVERIFY(s->setVavarazoRozezuvPrinter("Installed"));
    QCOMPARE(s->VavarazoRozezuvPrinter(), QString("Installed"));
    // This text stands for the default printer and is exempt from the resolver, which would have
    // turned it into "DefaultDevice".
    QVERIFY(s->setVavarazoRozezuvPrinter("Windows Default Printer"));
    QCOMPARE(s->VavarazoRozezuvPrinter(), QString("Windows Default Printer"));
  }

  void installationValuesAreCached() {
    const QString key = "Software\\Mendora Software\\Mendora\\Installation";
    gRegistry().SaveValue(HKLM, key, "InstallDate", 1, "20240314");
    gRegistry().SaveValue(HKLM, key, "InstallTime", 1, "120000");
    gRegistry().SaveValue(HKLM, key, "InstallFolder", 1, "/opt/mendora");
    gRegistry().SaveValue(HKLM, key, "InstallVersion", 1, "26.12.101");
    auto s = fresh();
    // Date and time are combined into a day number with a fraction: 20240314 gives the day and
    // 120000, noon, adds 0.5.
    const double expected = rt::DateSerial(2024, 3, 14) + 0.5;
    QCOMPARE(s->ProgramInstallationDateTime(), expected);
    QCOMPARE(s->ProgramInstallationFolder(), QString("/opt/mendora"));
    QCOMPARE(s->ProgramInstallerVersion(), QString("26.12.101"));
    // Changes the registry after the first read. The object that has already answered must keep
    // its answers, while a new one sees the new version.
    gRegistry().SaveValue(HKLM, key, "InstallDate", 1, "20250101");
    gRegistry().SaveValue(HKLM, key, "InstallVersion", 1, "27.1.101");
    QCOMPARE(s->ProgramInstallationDateTime(), expected);
    QCOMPARE(s->ProgramInstallerVersion(), QString("26.12.101"));
    QCOMPARE(fresh()->ProgramInstallerVersion(), QString("27.1.101"));
    // Created before the values are deleted, yet it reports 0.0. The registry is therefore read on
    // the first call and not in the constructor, and a missing date and time give zero.
    auto empty = fresh();
    gRegistry().DeleteValue(HKLM, key, "InstallDate");
    gRegistry().DeleteValue(HKLM, key, "InstallTime");
    QCOMPARE(empty->ProgramInstallationDateTime(), 0.0);
  }
};

MDR_TEST(tst_ProductSettings)
#include "tst_ProductSettings.moc"
