// The settings store: files, registry keys, older stores and the migrating
// readers, and several copies writing the shared file at once.
#include "EnvRoots.h"
#include "core/RegionalProvider.h"
#include "environment/SettingsFileCache.h"
#include "environment/clsMDRRegistry.h"
#include "environment/modRegionalRegistry.h"
#include "mdrtest.h"
#include "platform/registry/clsAppSettings.h"
#include "platform/registry/clsRegistry.h"

#include <QFile>
#include <QProcess>
#include <QtTest>
#include <thread>

namespace {

constexpr auto HKLM = clsRegistry::HKEY_LOCAL_MACHINE;
constexpr auto HKCU = clsRegistry::HKEY_CURRENT_USER;
// Used by the child process and by the parent's loops and final check. Both run the same
// executable, so the counts agree.
const int kWrites = 40;

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Key under HKLM where the migration tests plant a machine-wide value for the legacy readers to
// find.
QString machineKey() {
  return clsMDRRegistry::olderMachineKey("~Machine");
}
// Application name under which the tests plant values in the older per-user store.
QString app() {
  return clsMDRRegistry::olderApplicationName();
}

} // namespace

// Started as a second process by tst_SettingsStore::twoProcessesWriteAtOnce.
class SharedFileWriter : public QObject {
  Q_OBJECT
private slots:
  void write() {
    const QString file = qEnvironmentVariable("MDR_WRITER_FILE");
    // In an ordinary run the variable isn't set, and the helper skips itself instead of writing to
    // a file with no name.
    if (file.isEmpty()) {
      QSKIP("helper of tst_SettingsStore");
    }
    // The user file gets a name derived from the shared one, so this process and its parent meet
    // in the shared file alone.
    clsMDRRegistry store(file, file + ".user", false);
    const QString tag = qEnvironmentVariable("MDR_WRITER_TAG");
    for (int i = 0; i < kWrites; ++i) {
      // With the tag Child and i = 3 this writes 3 to RadavodAriradi\Child\V3. The tag keeps the
      // two processes' keys apart, so a missing key means a lost write, not an overwritten one.
      QVERIFY(store.SaveSharedXMLValue(QString("RadavodAriradi\\%1\\V%2").arg(tag).arg(i),
                                       rt::Variant(i)));
    }
  }
};
MDR_TEST(SharedFileWriter)

class tst_SettingsStore : public QObject {
  Q_OBJECT
  std::unique_ptr<envtest::Roots> roots_;
  // Paths of the current test's two settings files, set anew by init under that test's root
  // folder.
  QString shared_, user_;
  int n_ = 0;

  // Builds another store over the same two files, so a test can look at them as a newly started
  // copy would.
  clsMDRRegistry store() { return clsMDRRegistry(shared_, user_, false); }

private slots:
  void init() {
    roots_ = std::make_unique<envtest::Roots>();
    ++n_;
    shared_ = roots_->root() + "SharedRegistry.mdrregx";
    user_ = roots_->root() + "UserRegistry.mdrregx";
    // The flag is static and outlives a store. A check that fails in sqlCredentialReader returns
    // before the flag is set back, which would change the tests after it.
    clsMDRRegistry::setRunningAsService(false);
  }

  void creationRecordsTheUserName() {
    // Uses the constructor without the third argument, because it is the recording of the user
    // name on creation that is tested.
    clsMDRRegistry s(shared_, user_);
    QVERIFY(!s.GetUserXMLTextValue("User\\WindowsUserName", "").isEmpty());
    QVERIFY(s.WasLastXMLValueFound());
    // Recording the name touches the user file alone; the shared file isn't created until
    // something is saved to it.
    QVERIFY(!QFile::exists(shared_));
  }

  void defaultFilesLiveInTheSettingsFolders() {
    clsMDRRegistry s;
    QVERIFY(s.SharedXMLFilename().startsWith(roots_->shared()));
    QVERIFY(s.SharedXMLFilename().endsWith("/System/SharedRegistry.mdrregx"));
    QVERIFY(s.UserXMLFilename().startsWith(roots_->data()));
    QVERIFY(s.UserXMLFilename().endsWith("/System/UserRegistry.mdrregx"));
  }

  void typedFileValues() {
    rt::ScopedRegionalProvider en("en-US");
    auto s = store();
    QVERIFY(s.SaveSharedXMLValue("RadavodAriradi\\Email\\SMTPPort", rt::Variant(25)));
    QVERIFY(s.SaveSharedXMLValue("RadavodAriradi\\Flag", rt::Variant(true)));
    QVERIFY(s.SaveSharedXMLValue("RadavodAriradi\\Day",
                                 rt::Variant::fromDate(rt::DateSerial(2024, 3, 14))));
    // A date value holding just a time is written as six digits: 9:05:00 becomes 090500, while the
    // day above becomes 20240314. The byte checks at the end hold both forms.
    QVERIFY(
        s.SaveSharedXMLValue("RadavodAriradi\\At", rt::Variant::fromDate(rt::TimeSerial(9, 5, 0))));
    QVERIFY(s.SaveSharedXMLValue("RadavodAriradi\\Neg", rt::Variant("-3")));
    QVERIFY(s.SaveSharedXMLValue("RadavodAriradi\\Word", rt::Variant("seven")));
    QCOMPARE(s.GetSharedXMLIntegerValue("RadavodAriradi\\Email\\SMTPPort", 0), 25.0);
    // The last two arguments are the lower and upper limit: 25 is brought down to 10 here, and -3
    // is brought up to 1 in the next check.
    QCOMPARE(s.GetSharedXMLIntegerValue("RadavodAriradi\\Email\\SMTPPort", 0, 1, 10), 10.0);
    QCOMPARE(s.GetSharedXMLIntegerValue("RadavodAriradi\\Neg", 0, 1, 10), 1.0);
    // The default is held to the limits too, so a missing key with default 0 and lower limit 1
    // gives 1.
    QCOMPARE(s.GetSharedXMLIntegerValue("RadavodAriradi\\Missing", 0, 1, 10), 1.0);
    // With the limits the wrong way round, 5 and 0, the upper one decides and 25 becomes 0.
    QCOMPARE(s.GetSharedXMLIntegerValue("RadavodAriradi\\Email\\SMTPPort", 0, 5, 0), 0.0);
    // Text that is no number gives the default. With both limits 0 that default comes back as 4
    // and is not pressed down to 0.
    QCOMPARE(s.GetSharedXMLIntegerValue("RadavodAriradi\\Word", 4, 0, 0), 4.0);
    QCOMPARE(s.GetSharedXMLBooleanValue("RadavodAriradi\\Flag", false), true);
    QCOMPARE(s.GetSharedXMLDateValue("RadavodAriradi\\Day", 0), rt::DateSerial(2024, 3, 14));
    QCOMPARE(s.GetSharedXMLTimeValue("RadavodAriradi\\At", 0), rt::TimeSerial(9, 5, 0));
    QCOMPARE(s.GetSharedXMLTextValue("RadavodAriradi\\Missing", "d"), QString("d"));
    // Must directly follow the read of the missing key, as the flag tells about the last read and
    // the reads before it succeeded.
    QVERIFY(!s.WasLastXMLValueFound());
    QVERIFY(fileBytes(shared_).contains("<At>090500</At>"));
    QVERIFY(fileBytes(shared_).contains("<Day>20240314</Day>"));
  }

  void removedFileKeepsItsSettingsAtTheNextSave() {
    auto s = store();
    QVERIFY(s.SaveUserXMLValue("RadavodAriradi\\Recent\\File0", rt::Variant("MDR|/srv/shop.mdr")));
    QVERIFY(s.SaveUserXMLValue("RadavodAriradi\\Startup\\AutoStart", rt::Variant("1")));
    QVERIFY(QFile::remove(user_));
    // Another setting is saved while the file is gone: the file comes back
    // whole, not with that one key only.
    QVERIFY(s.SaveUserXMLValue("RadavodAriradi\\Window\\MinimizeTo", rt::Variant("1")));
    // Reads through another store object. File0 and AutoStart were saved before the file was
    // deleted, so the last save can only have written them back from what the program still
    // remembered.
    auto fresh = store();
    QCOMPARE(fresh.GetUserXMLTextValue("RadavodAriradi\\Recent\\File0", ""),
             QString("MDR|/srv/shop.mdr"));
    QCOMPARE(fresh.GetUserXMLTextValue("RadavodAriradi\\Startup\\AutoStart", ""), QString("1"));
    QCOMPARE(fresh.GetUserXMLTextValue("RadavodAriradi\\Window\\MinimizeTo", ""), QString("1"));
  }

  void registryValues() {
    rt::ScopedRegionalProvider en("en-US");
    auto s = store();
    QVERIFY(s.SaveLOCALMACHINEValue("Installation\\InstallFolder", rt::Variant("/opt/x")));
    // Reads the registry directly to show where the store puts the value: its own software key
    // goes in front, and the last step of the path becomes the value name.
    QCOMPARE(gRegistry().GetValue(HKLM, "Software\\Mendora Software\\Mendora\\Installation",
                                  "InstallFolder"),
             QString("/opt/x"));
    QCOMPARE(s.GetLOCALMACHINETextValue("Installation\\InstallFolder", ""), QString("/opt/x"));
    s.SaveCURRENTUSERValue("RadavodAriradi\\Startup\\Count", rt::Variant("abc"));
    // Unreadable registry text gives the type's zero, not the caller's default.
    QCOMPARE(s.GetCURRENTUSERIntegerValue("RadavodAriradi\\Startup\\Count", 9), 0.0);
    // A value that doesn't exist does give the caller's default, unlike the unreadable one above.
    QCOMPARE(s.GetCURRENTUSERIntegerValue("RadavodAriradi\\Startup\\None", 9), 9.0);
    s.SaveCURRENTUSERValue("RadavodAriradi\\Startup\\Count", rt::Variant(25));
    QCOMPARE(s.GetCURRENTUSERIntegerValue("RadavodAriradi\\Startup\\Count", 0, 1, 10), 10.0);
  }

  void sharedMigrationFromTheMachineStore() {
    gRegistry().SaveValue(HKLM, machineKey(), "EmailMethod", 1, "MAPI");
    auto s = store();
    // One read does the whole move: the shared file lacks the key, so the older store is searched
    // by the last step of the path, EmailMethod, the value goes into the file, and the old copy is
    // blanked.
    QCOMPARE(s.GetLegacySharedTextValue("RadavodAriradi\\Email\\EmailMethod"), QString("MAPI"));
    // The default "gone" would come back if the value had been deleted. The empty result shows
    // that it is still there but blank.
    QCOMPARE(gRegistry().GetValue(HKLM, machineKey(), "EmailMethod", "gone"), QString());
    QCOMPARE(s.GetSharedXMLTextValue("RadavodAriradi\\Email\\EmailMethod", ""), QString("MAPI"));
    // The value now comes from the file, since the older copy is already blank.
    QCOMPARE(s.GetLegacyContextTextValue("RadavodAriradi\\Email\\EmailMethod"), QString("MAPI"));
  }

  void sharedMigrationFromThePerUserStore() {
    clsAppSettings::SaveSetting(app(), "~Machine", "ProxyPort", "8080");
    auto s = store();
    // Nothing is planted in the machine store here, so the reader goes on to the per-user one and
    // moves the value from there.
    QCOMPARE(s.GetLegacySharedTextValue("RadavodAriradi\\Proxy\\ProxyPort"), QString("8080"));
    QCOMPARE(clsAppSettings::GetSetting(app(), "~Machine", "ProxyPort", "x"), QString());
    QCOMPARE(s.GetSharedXMLTextValue("RadavodAriradi\\Proxy\\ProxyPort", ""), QString("8080"));
  }

  void userMigrationSkipsTheMachineStore() {
    gRegistry().SaveValue(HKLM, machineKey(), "AutoStart", 1, "1");
    auto s = store();
    // A user setting must not take over a value meant for the whole machine. This miss must also
    // leave no empty element in the user file, because that would count as a setting and stop the
    // move checked next.
    QCOMPARE(s.GetLegacyUserTextValue("RadavodAriradi\\Startup\\AutoStart"), QString());
    clsAppSettings::SaveSetting(app(), "~Machine", "AutoStart", "1");
    QCOMPARE(s.GetLegacyUserTextValue("RadavodAriradi\\Startup\\AutoStart"), QString("1"));
    QCOMPARE(s.GetUserXMLTextValue("RadavodAriradi\\Startup\\AutoStart", ""), QString("1"));
    // The machine value is neither used nor blanked by the user reader.
    QCOMPARE(gRegistry().GetValue(HKLM, machineKey(), "AutoStart"), QString("1"));
  }

  void emptyElementStopsTheMigration() {
    gRegistry().SaveValue(HKLM, machineKey(), "SMTPPort", 1, "26");
    auto s = store();
    // An empty element is a setting someone has cleared. If it counted as missing, the older 26
    // would come back.
    QVERIFY(s.SaveSharedXMLValue("RadavodAriradi\\Email\\SMTPPort", rt::Variant("")));
    QCOMPARE(s.GetLegacySharedTextValue("RadavodAriradi\\Email\\SMTPPort"), QString());
    QCOMPARE(gRegistry().GetValue(HKLM, machineKey(), "SMTPPort"), QString("26"));
  }

  void malformedFileFallsBackAndStaysUntouched() {
    QFile f(shared_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><Root><A>");
    f.close();
    gRegistry().SaveValue(HKLM, machineKey(), "A", 1, "older");
    auto s = store();
    QCOMPARE(s.GetSharedXMLTextValue("A", "d"), QString("d"));
    // The older store is still searched when the file can't be parsed, so the setting stays
    // usable.
    QCOMPARE(s.GetLegacySharedTextValue("RadavodAriradi\\X\\A"), QString("older"));
    // Not blanked, because the file couldn't take the value; blanking it now would destroy the
    // only copy.
    QCOMPARE(gRegistry().GetValue(HKLM, machineKey(), "A"), QString("older"));
    // Saving would have to replace the broken text, so it is refused, and the comparison below
    // finds the same bytes.
    QVERIFY(!s.SaveSharedXMLValue("RadavodAriradi\\X\\B", rt::Variant("v")));
    QCOMPARE(fileBytes(shared_), QByteArray("<?xml version=\"1.0\"?><Root><A>"));
  }

  void failedSavesAreReported() {
    auto s = store();
    QVERIFY(s.SaveSharedXMLValue("RadavodAriradi\\A", rt::Variant("1")));
    // Read-only file.
    QFile::setPermissions(shared_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QVERIFY(!s.SaveSharedXMLValue("RadavodAriradi\\A", rt::Variant("2")));
    // The refused 2 must not linger in memory: the store goes on reporting what the file holds.
    QCOMPARE(s.GetSharedXMLTextValue("RadavodAriradi\\A", ""), QString("1"));
    // An older value is not blanked when the file does not take it.
    gRegistry().SaveValue(HKLM, machineKey(), "B", 1, "older");
    QCOMPARE(s.GetLegacySharedTextValue("RadavodAriradi\\B"), QString("older"));
    QCOMPARE(gRegistry().GetValue(HKLM, machineKey(), "B"), QString("older"));
    // Makes the file writable again, so that the next failure can come from the lock alone.
    QFile::setPermissions(shared_, QFile::ReadOwner | QFile::WriteOwner);
    // Locked by another copy for longer than a write waits.
    clsMDRRegistry::setLockWaitMs(100);
    {
      settingsfiles::FileLock other(shared_);
      // Zero means not waiting. The lock is held until the block ends, longer than the 100 ms the
      // save below may wait.
      QVERIFY(other.tryLock(0));
      QVERIFY(!s.SaveSharedXMLValue("RadavodAriradi\\A", rt::Variant("3")));
    }
    clsMDRRegistry::setLockWaitMs(10000);
    // The same save now succeeds, which shows that the lock was the reason for the refusal.
    QVERIFY(s.SaveSharedXMLValue("RadavodAriradi\\A", rt::Variant("3")));
    // A key that no element name can hold.
    QVERIFY(!s.SaveSharedXMLValue("RadavodAriradi\\Database\\SQL\\_(local)_UserName",
                                  rt::Variant("u")));
  }

  void sqlCredentialReader() {
    auto s = store();
    const QString sqlKey = clsMDRRegistry::olderMachineKey("~SQL");
    // The older store names its value by the server as typed, SRV\ONE, while the file's element
    // name can't hold a backslash and uses SRV_ONE_UserName. That is why the reader takes both
    // names.
    gRegistry().SaveValue(HKLM, sqlKey, "SRV\\ONE", 1, "pair-one");
    bool older = false;
    QCOMPARE(s.GetLegacySQLTextValue("RadavodAriradi\\Database\\SQL\\", "SRV_ONE_UserName",
                                     "SRV\\ONE", &older),
             QString("pair-one"));
    // Tells the caller that the text came from the older store and that blanking it is the
    // caller's task.
    QVERIFY(older);
    // Left in place until the caller has saved what it decoded.
    QCOMPARE(gRegistry().GetValue(HKLM, sqlKey, "SRV\\ONE"), QString("pair-one"));
    s.BlankLegacySQLValue("SRV\\ONE");
    QCOMPARE(gRegistry().GetValue(HKLM, sqlKey, "SRV\\ONE", "x"), QString());
    // The service copy does not look at the per-user store.
    clsAppSettings::SaveSetting(app(), "~SQL", "SRV2", "pair-two");
    // A static switch that affects the existing store too, so the same call gives nothing here and
    // the planted pair once it is switched back.
    clsMDRRegistry::setRunningAsService(true);
    QCOMPARE(s.GetLegacySQLTextValue("RadavodAriradi\\Database\\SQL\\", "SRV2_UserName", "SRV2"),
             QString());
    clsMDRRegistry::setRunningAsService(false);
    QCOMPARE(s.GetLegacySQLTextValue("RadavodAriradi\\Database\\SQL\\", "SRV2_UserName", "SRV2"),
             QString("pair-two"));
    // This time the older value is already blank after the read; the call passed no pointer for
    // the older flag, unlike the first one.
    QCOMPARE(clsAppSettings::GetSetting(app(), "~SQL", "SRV2", "x"), QString());
  }

  void readerWaitsForAWriterInProgress() {
    auto s = store();
    QVERIFY(s.SaveSharedXMLValue("RadavodAriradi\\A", rt::Variant("1")));
    // The complete file, kept so that the writer thread can put it back.
    const QByteArray good = fileBytes(shared_);
    // Another copy holds the lock while the file is half written.
    auto holder = std::make_unique<settingsfiles::FileLock>(shared_);
    QVERIFY(holder->tryLock(0));
    {
      QFile f(shared_);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // Half of the bytes can't be well-formed XML. A reader that didn't wait for the lock would
      // fail to parse them and return "default".
      f.write(good.left(good.size() / 2));
    }
    std::thread writer([&] {
      // Gives the read below time to start while the lock is still held.
      QThread::msleep(200);
      QFile f(shared_);
      if (f.open(QIODevice::WriteOnly)) {
        f.write(good);
      }
      // Closing before unlocking is essential: it pushes the buffered bytes out, so whoever gets
      // the lock next sees the whole file.
      f.close();
      holder->unlock();
    });
    const QString value = s.GetSharedXMLTextValue("RadavodAriradi\\A", "default");
    // Joined before the comparison, because a failing QCOMPARE returns from the test, and
    // destroying a thread that is still joinable ends the process.
    writer.join();
    QCOMPARE(value, QString("1"));
  }

  void twoDigitYearWindowComesFromTheRegistry() {
    modRegionalRegistry::InstallTwoDigitYearMaxReader();
    auto provider = rt::makeSystemRegionalProvider();
    QCOMPARE(provider->TwoDigitYearMax(), QString());
    gRegistry().SaveValue(HKCU, "Control Panel\\Regional\\Calendars\\TwoDigitYearMax", "1", 1,
                          "2049");
    // The same provider object sees the new value, so it asks the registry on each call and
    // doesn't keep the first, empty answer.
    QCOMPARE(provider->TwoDigitYearMax(), QString("2049"));
    // The reader is global. Removing it keeps the registry out of the dates that later tests work
    // with.
    rt::setTwoDigitYearMaxReader(nullptr);
  }

  void twoProcessesWriteAtOnce() {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MDR_WRITER_FILE", shared_);
    env.insert("MDR_WRITER_TAG", "Child");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same test program again and names the one class to run. The variables set above
    // keep the helper from skipping itself.
    child.start(QCoreApplication::applicationFilePath(), {"SharedFileWriter"});
    QVERIFY(child.waitForStarted());
    auto s = store();
    // Both processes now save to one file. A save must take in the other's latest keys under the
    // lock before writing, or it would put back an older file without them.
    for (int i = 0; i < kWrites; ++i) {
      QVERIFY(s.SaveSharedXMLValue(QString("RadavodAriradi\\Parent\\V%1").arg(i), rt::Variant(i)));
    }
    QVERIFY(child.waitForFinished(120000));
    // The child's own checks count as well: one refused save there gives a nonzero exit code.
    QCOMPARE(child.exitCode(), 0);
    for (const char *tag : {"Parent", "Child"}) {
      for (int i = 0; i < kWrites; ++i) {
        // Reads all 80 values, 40 from each process. A key that a competing save dropped shows up
        // as "lost".
        QCOMPARE(
            s.GetSharedXMLTextValue(QString("RadavodAriradi\\%1\\V%2").arg(tag).arg(i), "lost"),
            QString::number(i));
      }
    }
  }
};

MDR_TEST(tst_SettingsStore)
#include "tst_SettingsStore.moc"
