/*
 * Exercises a registry emulation that keeps each supported root key in an XML hive file, mostly by
 * writing through one clsRegistry object and reading back through it. Before each test or data
 * row, init empties the temporary directory and points two environment variables into it, so the
 * hives start out missing. Some tests write the hive file by hand instead, to see how the reader
 * copes with damaged or very large content. A default that differs from the stored text is passed
 * to most reads, so that a failed read can be told from a stored value.
 */
#include "mdrtest.h"
#include "platform/registry/RegistryHive.h"
#include "platform/registry/RegistryPaths.h"
#include "platform/registry/clsAppSettings.h"
#include "platform/registry/clsRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class tst_Registry : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // One object serves nearly all tests, while init deletes the files beneath it. The tests
  // therefore rely on it not answering from content read before the files changed.
  clsRegistry reg_;
  static constexpr auto HKCU = clsRegistry::HKEY_CURRENT_USER;
  static constexpr auto HKLM = clsRegistry::HKEY_LOCAL_MACHINE;

private slots:
  void init() {
    // Each test gets fresh hives outside the user's home.
    QDir(dir_.path()).removeRecursively();
    // removeRecursively deletes the temporary directory itself as well as its content, so it has
    // to be made again.
    QDir().mkpath(dir_.path());
    // The hive paths follow these variables, so both must be set before a test touches the
    // registry; otherwise it would work on the user's real hives.
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("MDR_INSTALL_CONFIG_DIR", (dir_.path() + "/install").toUtf8());
  }

  void hivesLiveWhereTheEnvironmentSays() {
    QCOMPARE(mdrregistry::hiveFile(HKCU),
             dir_.path() + "/config/Mendora/registry/HKEY_CURRENT_USER.xml");
    QCOMPARE(mdrregistry::hiveFile(HKLM), dir_.path() + "/install/registry/HKEY_LOCAL_MACHINE.xml");
    // A root without a hive file gives an empty path.
    QVERIFY(mdrregistry::hiveFile(0x80000003u).isEmpty());
  }

  void rendering_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    // Builds the four bytes of a DWORD, lowest first: 1234 is 0x4D2 and becomes D2 04 00 00.
    auto dw = [](quint32 n) {
      QByteArray b;
      for (int i = 0; i < 4; ++i) {
        b.append(char((n >> (8 * i)) & 0xFF));
      }
      return b;
    };
    // Numbers are padded with zeros to at least three digits, and longer ones are left whole. They
    // are read as unsigned, so all bits set gives 4294967295 and not -1.
    QTest::newRow("dword 5") << 4 << dw(5) << "005";
    QTest::newRow("dword 0") << 4 << dw(0) << "000";
    QTest::newRow("dword 1234") << 4 << dw(1234) << "1234";
    QTest::newRow("dword all bits") << 4 << dw(0xFFFFFFFFu) << "4294967295";
    // The length is given because the data ends in a zero byte, which would otherwise be taken for
    // the end of the C string.
    QTest::newRow("binary") << 3 << QByteArray("\x0A\xFF\x00", 3) << "0AFF00";
    // String data is UTF-16 with the low byte first, so these four bytes are the two characters
    // "ab". With no terminator there is nothing to cut off, and the last character must survive.
    QTest::newRow("string without NUL keeps all") << 1 << QByteArray("a\0b\0", 4) << "ab";
    // The eight bytes are a, NUL, b, NUL. Only the final NUL is dropped, and the one that
    // separates the strings stays.
    QTest::newRow("multi-string keeps inner NULs")
        << 7 << QByteArray("a\0\0\0b\0\0\0", 8) << QString("a") + QChar(0) + "b";
    QTest::newRow("expandable not expanded") << 2 << QByteArray("%\0H\0%\0\0\0", 8) << "%H%";
    // A value that exists without data reads as empty text, not as the default "dflt".
    QTest::newRow("no data") << 1 << QByteArray() << "";
  }
  void rendering() {
    QFETCH(int, type);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    // SaveRawValue stores the type and bytes as given, which lets a row use data that SaveValue
    // would not produce, such as a string without its terminator.
    QVERIFY(reg_.SaveRawValue(HKCU, "Software\\T", "V", type, data));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\T", "V", "dflt"), expected);
  }

  void stringsAndNumbersRoundTrip() {
    // The path is saved with a trailing backslash and read without one; both must name the same
    // key.
    QVERIFY(reg_.SaveValue(HKCU, "Software\\A\\B\\", "S", 1, "abc"));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\A\\B", "S", "d"), QString("abc"));
    QVERIFY(reg_.SaveValue(HKCU, "Software\\A\\B", "E", 1, ""));
    // A stored empty string is a value in its own right, so the default "d" must not replace it.
    QCOMPARE(reg_.GetValue(HKCU, "Software\\A\\B", "E", "d"), QString());
    // Text that the hive file cannot hold as it stands comes back unchanged.
    const QString odd = QString("line1\r\nline2\t") + QChar(1) + QString::fromUtf8(" ü€");
    // An XML reader turns CR LF into a single LF, and XML 1.0 has no way to hold U+0001, so this
    // text survives only if the hive stores it in an escaped form.
    QVERIFY(reg_.SaveValue(HKCU, "Software\\A\\B", "Odd", 1, odd));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\A\\B", "Odd"), odd);
    reg_.SaveValue(HKCU, "Software\\A\\B", "N", 4, "12");
    QCOMPARE(reg_.GetValue(HKCU, "Software\\A\\B", "N"), QString("012"));
    // A negative number wraps to 32 bits: -1 is stored as 0xFFFFFFFF and reads back as 4294967295.
    reg_.SaveValue(HKCU, "Software\\A\\B", "Neg", 4, -1);
    QCOMPARE(reg_.GetValue(HKCU, "Software\\A\\B", "Neg"), QString("4294967295"));
    // Text that is not a number is stored as 0 and does not leave the value missing, hence "000"
    // where a missing value would give an empty string.
    reg_.SaveValue(HKCU, "Software\\A\\B", "Bad", 4, "x");
    QCOMPARE(reg_.GetValue(HKCU, "Software\\A\\B", "Bad"), QString("000"));
    // Type 2 stores nothing but creates the key.
    reg_.SaveValue(HKCU, "Software\\A\\C", "X", 2, "x");
    QVERIFY(reg_.DoesKeyExist(HKCU, "Software\\A\\C"));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\A\\C", "X", "none"), QString("none"));
  }

  void namesCompareWithoutCase() {
    reg_.SaveValue(HKCU, "Software\\Mixed\\Key", "Value", 1, "one");
    QCOMPARE(reg_.GetValue(HKCU, "SOFTWARE\\mixed\\KEY", "VALUE"), QString("one"));
    // The second save must find the existing key and value despite the different case. The key
    // keeps the spelling it was created with, and the empty answer at index 1 shows that no twin
    // was added.
    reg_.SaveValue(HKCU, "software\\MIXED\\key", "value", 1, "two");
    QCOMPARE(reg_.GetValue(HKCU, "Software\\Mixed\\Key", "Value"), QString("two"));
    QCOMPARE(reg_.GetNextSubkey(HKCU, "Software", 0), QString("Mixed"));
    QVERIFY(reg_.GetNextSubkey(HKCU, "Software", 1).isEmpty());
  }

  void missingThingsGiveTheDefault() {
    reg_.SaveValue(HKCU, "Software\\K", "V", 1, "v");
    QCOMPARE(reg_.GetValue(HKCU, "Software\\K", "Other", "d"), QString("d"));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\Nope", "V", "d"), QString("d"));
    // A root that has no hive behaves like a missing key: the read gives the default.
    QCOMPARE(reg_.GetValue(0x80000005u, "Software\\K", "V", "d"), QString("d"));
    QVERIFY(!reg_.DoesKeyExist(HKCU, "Software\\Nope"));
    QVERIFY(reg_.DoesKeyExist32(HKCU, "Software\\K"));
    QVERIFY(reg_.DoesKeyExist64(HKCU, "software\\k\\"));
    QCOMPARE(reg_.GetValue64(HKCU, "Software\\K", "V"), QString("v"));
    // Data beyond the read buffer counts as a failed read.
    reg_.SaveValue(HKCU, "Software\\K", "Long", 1, QString(3000, 'x'));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\K", "Long", "d"), QString("d"));
  }

  void enumeration() {
    reg_.SaveValue(HKLM, "SOFTWARE\\ODBC\\Drivers", "SQL Server", 1, "Installed");
    reg_.SaveValue(HKLM, "SOFTWARE\\ODBC\\Drivers", "Count", 4, 7);
    reg_.SaveValue(HKLM, "SOFTWARE\\ODBC\\Zeta", "x", 1, "");
    reg_.SaveValue(HKLM, "SOFTWARE\\ODBC\\alpha", "x", 1, "");
    // Values are listed in the order they were written, so "SQL Server" comes before "Count".
    auto v0 = reg_.GetNextValueName(HKLM, "SOFTWARE\\ODBC\\Drivers", 0);
    auto v1 = reg_.GetNextValueName(HKLM, "SOFTWARE\\ODBC\\Drivers", 1);
    auto v2 = reg_.GetNextValueName(HKLM, "SOFTWARE\\ODBC\\Drivers", 2);
    QCOMPARE(v0->Name(), QString("SQL Server"));
    QCOMPARE(v0->DataType(), 1);
    QCOMPARE(v0->Value(), QString("Installed"));
    QCOMPARE(v1->Name(), QString("Count"));
    QCOMPARE(v1->DataType(), 4);
    QCOMPARE(v1->Value(), QString("007"));
    // The end of the values, like a missing key, is reported by an object with an empty name. The
    // pointer can be used in both cases.
    QVERIFY(v2->Name().isEmpty());
    QVERIFY(reg_.GetNextValueName(HKLM, "SOFTWARE\\Missing", 0)->Name().isEmpty());
    QStringList subkeys;
    // Subkeys are fetched by index until an empty name marks the end, so the loop needs no count
    // in advance.
    for (int i = 0;; ++i) {
      QString s = reg_.GetNextSubkey(HKLM, "SOFTWARE\\ODBC", i);
      if (s.isEmpty()) {
        break;
      }
      subkeys << s;
    }
    // Subkeys are sorted without regard to case, whatever order they were made in. A plain
    // comparison would put "alpha" last, since capitals sort before small letters.
    QCOMPARE(subkeys, QStringList({"alpha", "Drivers", "Zeta"}));
    v0->Clear();
    QCOMPARE(v0->DataType(), 0);
    QVERIFY(v0->Name().isEmpty());
  }

  void deletion() {
    reg_.SaveValue(HKCU, "Software\\D\\Sub", "V", 1, "v");
    reg_.SaveValue(HKCU, "Software\\D", "W", 1, "w");
    reg_.DeleteValue(HKCU, "Software\\D", "w");
    QCOMPARE(reg_.GetValue(HKCU, "Software\\D", "W", "gone"), QString("gone"));
    reg_.DeleteSubkey(HKCU, "Software\\D"); // still has a subkey: stays
    QVERIFY(reg_.DoesKeyExist(HKCU, "Software\\D"));
    // Keys have to be removed from the bottom up: once Sub is gone, the same call that left D in
    // place above succeeds.
    reg_.DeleteSubkey(HKCU, "Software\\D\\Sub");
    QVERIFY(!reg_.DoesKeyExist(HKCU, "Software\\D\\Sub"));
    reg_.DeleteSubkey(HKCU, "Software\\D");
    QVERIFY(!reg_.DoesKeyExist(HKCU, "Software\\D"));
  }

  void hklmWriteTestIsMadeOnce() {
    clsRegistry fresh;
    QVERIFY(fresh.IsAccessToHKEYLOCALMACHINE());
    // The access test works by really writing the number 1, which reads back as "001".
    QCOMPARE(fresh.GetValue(HKLM, "SOFTWARE\\KVQ", "Test"), QString("001"));
    // Removing the value makes a second write visible: if the next call wrote again, "Test" would
    // be back.
    fresh.DeleteValue(HKLM, "SOFTWARE\\KVQ", "Test");
    QVERIFY(fresh.IsAccessToHKEYLOCALMACHINE()); // remembered, not written again
    QCOMPARE(fresh.GetValue(HKLM, "SOFTWARE\\KVQ", "Test", "none"), QString("none"));
  }

  void unreadableHiveIsLeftAlone() {
    reg_.SaveValue(HKCU, "Software\\K", "V", 1, "v");
    const QString file = mdrregistry::hiveFile(HKCU);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The text stops inside a start tag, so the file can't be parsed, although the same object
    // saved a good hive to it just before.
    f.write("<registry><key name=\"Software\"");
    f.close();
    QCOMPARE(reg_.GetValue(HKCU, "Software\\K", "V", "d"), QString("d"));
    // The save must fail, because writing a new hive would replace whatever could still be rescued
    // from the damaged file.
    QVERIFY(!reg_.SaveValue(HKCU, "Software\\K", "V", 1, "new"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<registry><key name=\"Software\""));
  }

  // Names XML cannot hold are kept reversibly: each reads back as itself,
  // apart from its neighbours, and the hive stays readable.
  void oddNamesRoundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("lone high surrogate") << QString("a") + QChar(0xD800) + "b";
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00));
    QTest::newRow("NUL") << QString("a") + QChar(0) + "b";
    QTest::newRow("control character") << QString("a") + QChar(1);
    QTest::newRow("U+FFFE") << QString("a") + QChar(0xFFFE);
    QTest::newRow("U+FFFF") << QString("a") + QChar(0xFFFF);
    QTest::newRow("line feed") << QString("a\nb");
    QTest::newRow("tab") << QString("a\tb");
    QTest::newRow("carriage return") << QString("a\rb");
    QTest::newRow("surrogate pair stays plain") << QString("a") + QChar(0xD83D) + QChar(0xDE00);
  }
  void oddNamesRoundTrip() {
    QFETCH(QString, name);
    // The plain "a" is stored beside the odd name to catch a clash. If "a" followed by U+FFFF lost
    // its last character, the next save would overwrite this value.
    QVERIFY(reg_.SaveValue(HKCU, "Software\\K", "a", 1, "plain a"));
    QVERIFY(reg_.SaveValue(HKCU, "Software\\K", name, 1, "odd value"));
    QVERIFY(reg_.SaveValue(HKCU, "Software\\" + name, "V", 1, "odd key"));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\K", name, "d"), QString("odd value"));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\K", "a", "d"), QString("plain a"));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\" + name, "V", "d"), QString("odd key"));
    // The walk gives a name up to its first NUL, as the platform's did.
    const QString listed = name.left(name.indexOf(QChar(0)));
    // The two names come back in sorted order, so the expected text depends on the row: names
    // starting with "a" come before "K", while the lone low surrogate comes after it.
    QCOMPARE(reg_.GetNextSubkey(HKCU, "Software", 0) + reg_.GetNextSubkey(HKCU, "Software", 1),
             QString::compare(name, "K", Qt::CaseInsensitive) < 0 ? listed + "K" : "K" + listed);
    // Later writes still work on the file.
    QVERIFY(reg_.SaveValue(HKCU, "Software\\K", "b", 1, "later"));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\K", "b", "d"), QString("later"));
  }

  // Hives that are not this program's: every read gives its default, every
  // write is refused, the file stays as it is and the damage is logged.
  void damagedHives_data() {
    QTest::addColumn<QByteArray>("content");
    // The keys are never closed. The depth is meant to strain a reader that calls itself for each
    // level, which could run out of stack before it met the end of the file.
    QByteArray deep = "<registry>";
    for (int i = 0; i < 40000; ++i) {
      deep += "<key name=\"k\">";
    }
    QTest::newRow("40000 levels deep") << deep;
    QTest::newRow("cut short") << QByteArray("<registry><key name=\"Software\"");
    QTest::newRow("not a hive") << QByteArray("<other/>");
    QTest::newRow("binary") << QByteArray("\x00\x01\x02", 3);
  }
  void damagedHives() {
    QFETCH(QByteArray, content);
    const QString file = mdrregistry::hiveFile(HKCU);
    // No save has run yet in this row, so the directory of the hive does not exist and has to be
    // made by hand.
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // Each ignoreMessage accounts for one message and fails the test if it does not arrive. It is
    // therefore set twice, once for the read and once for the write.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("registry file .* is damaged"));
    QCOMPARE(reg_.GetValue(HKCU, "Software\\K", "V", "d"), QString("d"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("registry file .* is damaged"));
    QVERIFY(!reg_.SaveValue(HKCU, "Software\\K", "V", 1, "new"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
  }

  void keyDepthIsBounded() {
    QStringList levels;
    for (int i = 0; i < mdrregistry::kMaxKeyDepth; ++i) {
      levels << "k";
    }
    // A path of exactly kMaxKeyDepth names is still accepted; one name more is refused below.
    QVERIFY(reg_.SaveValue(HKCU, levels.join('\\'), "V", 1, "deep"));
    QCOMPARE(reg_.GetValue(HKCU, levels.join('\\'), "V", "d"), QString("deep"));
    // One tab a level: the deepest hive stays small.
    QVERIFY(QFileInfo(mdrregistry::hiveFile(HKCU)).size() < 400000);
    levels << "k";
    QVERIFY(!reg_.SaveValue(HKCU, levels.join('\\'), "V", 1, "too deep"));
    QCOMPARE(reg_.GetValue(HKCU, levels.join('\\'), "V", "d"), QString("d"));
    // Dropping one name returns to the permitted depth. The old value is still there, so the
    // refused save did no harm to the hive.
    QCOMPARE(reg_.GetValue(HKCU, levels.mid(1).join('\\'), "V", "d"), QString("deep"));
  }

  // A hive of many values and keys loads whole; a name given twice keeps
  // its last value, without case, in its first place.
  void largeHiveLoads() {
    QByteArray xml = "<registry><key name=\"K\">";
    for (int i = 0; i < 40000; ++i) {
      xml += "<value name=\"v" + QByteArray::number(i) + "\" type=\"1\">" + QByteArray::number(i) +
             "</value>";
    }
    // This repeats v17 in another case. It must replace the text and spelling of the first entry
    // without moving it, so index 17 gives "V17" and the value reads "again".
    xml += "<value name=\"V17\" type=\"1\">again</value>";
    for (int i = 0; i < 40000; ++i) {
      xml += "<key name=\"s" + QByteArray::number(i) + "\"/>";
    }
    xml += "</key></registry>";
    const QString file = mdrregistry::hiveFile(HKCU);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();
    QCOMPARE(reg_.GetValue(HKCU, "K", "v39999", "d"), QString("39999"));
    QCOMPARE(reg_.GetValue(HKCU, "K", "v17", "d"), QString("again"));
    QCOMPARE(reg_.GetNextValueName(HKCU, "K", 17)->Name(), QString("V17"));
    // The 40001 value elements make 40000 distinct names, so the last index is 39999 and 40000 is
    // already past the end.
    QCOMPARE(reg_.GetNextValueName(HKCU, "K", 40000)->Name(), QString());
    QVERIFY(reg_.DoesKeyExist(HKCU, "K\\S39999"));
    QVERIFY(!reg_.DoesKeyExist(HKCU, "K\\s40000"));
  }

  void olderPerUserStore() {
    QVERIFY(clsAppSettings::SaveSetting("App", "~Machine", "EmailMethod", "MAPI"));
    QCOMPARE(clsAppSettings::GetSetting("App", "~machine", "emailmethod"), QString("MAPI"));
    clsAppSettings::SaveSetting("App", "~Machine", "EmailMethod", "");
    // Saving an empty string does not delete the setting: it reads back empty in spite of the
    // default "d". Only DeleteSetting brings the default back.
    QCOMPARE(clsAppSettings::GetSetting("App", "~Machine", "EmailMethod", "d"), QString());
    clsAppSettings::DeleteSetting("App", "~Machine", "EmailMethod");
    QCOMPARE(clsAppSettings::GetSetting("App", "~Machine", "EmailMethod", "d"), QString("d"));
  }
};

// The Q_OBJECT class is defined in a source file, so its moc output is included at the end, where
// the class is already complete.
MDR_TEST(tst_Registry)
#include "tst_Registry.moc"
