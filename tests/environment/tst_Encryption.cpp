// The current credential form, the older scrambler's forms and the pass
// phrase file.
#include "EnvRoots.h"
#include "core/RegionalProvider.h"
#include "environment/clsEncryption.h"
#include "environment/clsEncryptionLegacy.h"
#include "mdrtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Shared by the tests that need a fixed key, so what one object stores, another built from the
// same phrase can read.
const QString kPhrase = QStringLiteral("Test:Phrase-4tests");

// The scrambler takes its random draws from a callable, and this one replaces them with a seeded
// generator, so a failing run can be repeated exactly. The generator is held by a shared pointer
// captured by value: it must outlive this function, and copies of the callable must go on drawing
// from one sequence.
clsEncryptionLegacy seeded(quint32 seed) {
  auto rng = std::make_shared<QRandomGenerator>(seed);
  return clsEncryptionLegacy([rng](std::uint32_t bound) { return rng->bounded(bound); });
}

// Gives 1 to maxLen code units, never an empty text, since empty input has rules of its own in
// these classes. The bound of the generator is exclusive, hence maxCode + 1: with 127 the codes
// run from 0 to 127, NUL included.
QString randomText(QRandomGenerator &rng, int maxLen, uint maxCode) {
  const int len = 1 + int(rng.bounded(quint32(maxLen)));
  QString t;
  for (int i = 0; i < len; ++i) {
    t += QChar(ushort(rng.bounded(maxCode + 1)));
  }
  return t;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH.
class tst_Encryption : public QObject {
  Q_OBJECT

private slots:
  void currentFormRoundTrips() {
    clsEncryption enc(kPhrase);
    QVERIFY(enc.isReady());
    // Empty stays empty both ways, and text that is not a stored form decrypts to empty instead of
    // raising an error. A caller therefore can't tell "nothing stored" from "unreadable" by the
    // result alone.
    QCOMPARE(enc.Encrypt(""), QString());
    QCOMPARE(enc.Decrypt(""), QString());
    QCOMPARE(enc.Decrypt("abc"), QString());
    QRandomGenerator rng(20261215);
    for (int i = 0; i < 200; ++i) {
      // Any UTF-16 text, surrogates and NULs included.
      const QString plain = randomText(rng, 40, 0xFFFF);
      const QString stored = enc.Encrypt(plain);
      QVERIFY(clsEncryption::IsCurrentForm(stored));
      QCOMPARE(enc.Decrypt(stored), plain);
    }
    const QString s = enc.Encrypt(QString::fromUtf8("pässwörd€"));
    // The stored text is base64 of whole 16-byte blocks, and IsCurrentForm has to agree with that
    // shape.
    QCOMPARE(QByteArray::fromBase64(s.toLatin1()).size() % 16, 0);
    // A second object with the same phrase reads the text, so whatever decryption needs is in the
    // phrase or in the stored text, not in the object that encrypted it.
    QCOMPARE(clsEncryption(kPhrase).Decrypt(s), QString::fromUtf8("pässwörd€"));
  }

  void otherKeyOrDamagedTextGivesEmpty() {
    clsEncryption enc(kPhrase);
    const QString stored = enc.Encrypt("secret");
    QCOMPARE(clsEncryption("another phrase!!1").Decrypt(stored), QString());
    QString damaged = stored;
    // Swaps one character for another valid base64 letter, and the condition makes sure it really
    // changes even if it was an A already. The text keeps its length, so the damage shows in the
    // content and not in the shape.
    damaged[2] = damaged[2] == 'A' ? 'B' : 'A';
    // Damage may give empty or some other text; the check asks only that the original does not
    // come back.
    QVERIFY(enc.Decrypt(damaged) != "secret");
    QVERIFY(!clsEncryption::IsCurrentForm("abc"));
    // This is what the older number form gives for 1000 (see numberForm_data), so an old value
    // must not be taken for a current one.
    QVERIFY(!clsEncryption::IsCurrentForm("V8"));
    QVERIFY(!clsEncryption::IsCurrentForm(stored + "="));
    // Taking off four characters leaves well-formed base64, but 1 to 3 bytes fewer, so the length
    // is no longer a multiple of 16.
    QVERIFY(!clsEncryption::IsCurrentForm(stored.left(stored.size() - 4)));
  }

  // Process passwords may be stored in either form. New ones carry a marker in front, and text
  // without it is read as the older scrambled form, which needs no pass phrase: here it comes from
  // a scrambler that shares nothing with the other object.
  void processPasswordsTakeBothForms() {
    clsEncryption enc(kPhrase);
    auto legacy = seeded(1);
    const QString keyed = enc.EncryptProcessPassword("ftp-pass");
    QVERIFY(keyed.startsWith(clsEncryption::ProcessPasswordMarker()));
    QCOMPARE(enc.DecryptProcessPassword(keyed), QString("ftp-pass"));
    QCOMPARE(enc.DecryptProcessPassword(legacy.EncryptPassword("old-pass")), QString("old-pass"));
    // No marker is put in front of an empty password, so "no password" is still stored as empty
    // text.
    QCOMPARE(enc.EncryptProcessPassword(""), QString());
    QCOMPARE(enc.DecryptProcessPassword(""), QString());
  }

  // The roots must exist before the path is asked for, since the path is built from them. In the
  // permission check the User bits are masked out because Qt reports the current user's own access
  // beside the owner's, and that depends on who runs the test.
  void passPhraseFileIsPrivate() {
    envtest::Roots roots;
    const QString file = clsEncryption::passPhraseFile();
    // In the machine-wide state folder, never in the (read-only) installation.
    QVERIFY(file.startsWith(roots.shared()));
    // Asking for the path creates nothing; the first loadPassPhrase makes the file.
    QVERIFY(!QFile::exists(file));
    const QString phrase = clsEncryption::loadPassPhrase();
    QCOMPARE(phrase.size(), 18);
    // The service and the desktop copies share it through the group.
    QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QCOMPARE(clsEncryption::loadPassPhrase(), phrase); // made once, then kept
    // A file that others could read is restricted to its owner and group.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // Tightening the permissions must not make a new phrase, or everything stored under the old
    // one would become unreadable.
    QCOMPARE(clsEncryption::loadPassPhrase(), phrase);
    QVERIFY(!(QFile::permissions(file) & QFile::ReadOther));
    // Two objects on the same installation understand each other.
    QCOMPARE(clsEncryption().Decrypt(clsEncryption().Encrypt("x")), QString("x"));
  }

  // An installation that still has its phrase in the old place, below the install root, must go on
  // using it; a fresh phrase would lose the stored credentials. Loading it also creates the file
  // in the new place.
  void olderPassPhraseIsTakenOver() {
    envtest::Roots roots;
    const QString older = clsEncryption::olderPassPhraseFile();
    QVERIFY(older.startsWith(roots.install()));
    QDir().mkpath(QFileInfo(older).absolutePath());
    QFile f(older);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The line end is not part of the phrase: the loaded text is compared without it.
    f.write("Abc1!defghijklmno?\n");
    // Closed before loading, because QFile buffers what is written and the loader would otherwise
    // find an empty file.
    f.close();
    QCOMPARE(clsEncryption::loadPassPhrase(), QString("Abc1!defghijklmno?"));
    QVERIFY(QFile::exists(clsEncryption::passPhraseFile()));
  }

  // Numbers are cut toward zero and written in base 32 with the digits 0-9 and A-V. 1000 is 31 *
  // 32 + 8, so V then 8. The largest, 2^31 - 1, has 31 bits: a 1 and six digits of 31. A negative
  // number has the sign letter in front.
  void numberForm_data() {
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("0.9") << 0.9 << "0";
    // Cutting comes before the sign, so no sign letter is left on a zero.
    QTest::newRow("-0.9") << -0.9 << "0";
    QTest::newRow("31") << 31.0 << "V";
    QTest::newRow("32") << 32.0 << "10";
    QTest::newRow("-32") << -32.0 << QString(clsEncryptionLegacy::kSignLetter) + "10";
    QTest::newRow("1000") << 1000.0 << "V8";
    QTest::newRow("12252010") << 12252010.0 << "BLSRA";
    QTest::newRow("largest") << 2147483647.0 << "1VVVVVV";
  }
  void numberForm() {
    QFETCH(double, number);
    QFETCH(QString, text);
    clsEncryptionLegacy legacy;
    QCOMPARE(legacy.EncryptNumber(number), text);
    QCOMPARE(legacy.DecryptNumber(text), std::trunc(number));
  }

  void numberFormLimits() {
    clsEncryptionLegacy legacy;
    // One above the largest 32-bit signed number raises an error instead of wrapping round.
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, legacy.EncryptNumber(2147483648.0));
    QRandomGenerator rng(7);
    for (int i = 0; i < 500; ++i) {
      // Covers the 32-bit range with a fraction that has to be dropped toward zero: -5 + 0.5 is
      // -4.5 and must come back as -4, not -5.
      const double n = double(qint32(rng.generate())) + 0.5;
      QCOMPARE(legacy.DecryptNumber(legacy.EncryptNumber(n)), std::trunc(n));
    }
  }

  void reflectedText() {
    clsEncryptionLegacy legacy;
    // Letters and digits are mirrored within their own group and other characters stay: a becomes
    // z, 1 becomes 8, Z becomes A. With shift 0, applying it twice gives the text back.
    QCOMPARE(legacy.EncryptText("a1Z-b", 0), QString("z8A-y"));
    QCOMPARE(legacy.EncryptText("z8A-y", 0), QString("a1Z-b"));
    // The shift is added after mirroring and wraps within the group: a mirrors to place 25, plus 3
    // is 28, less 26 is 2, so c. The digit 1 mirrors to 8, plus 3 is 11, so 1 again.
    QCOMPARE(legacy.EncryptText("a1Z-b", 3), QString("c1D-b"));
    QRandomGenerator rng(11);
    for (int i = 0; i < 300; ++i) {
      const QString t = randomText(rng, 30, 0x2FF);
      // Shifts up to 999 go far beyond the 26 letters and 10 digits, so they have to wrap many
      // times.
      const int n = int(rng.bounded(1000u));
      QCOMPARE(legacy.DecryptText(legacy.EncryptText(t, n), n), t);
    }
  }

  // A date is stored as the digits of its regional short date read as one number, so the region
  // decides the result. Christmas 2010 is 12252010 in US order and 25122010 in German order. A
  // date must be read under the region that wrote it. Each block ends its provider before the next
  // one is set.
  void dateForm() {
    const double christmas = rt::DateSerial(2010, 12, 25);
    {
      rt::ScopedRegionalProvider en("en-US");
      clsEncryptionLegacy legacy;
      QCOMPARE(legacy.EncryptDate(rt::Variant()), QString("0"));
      QCOMPARE(legacy.EncryptDate(rt::Variant::null()), QString("0"));
      QCOMPARE(legacy.EncryptDate(rt::Variant("")), QString("0"));
      QCOMPARE(legacy.EncryptDate(rt::Variant::fromDate(christmas)), QString("BLSRA"));
      // A year of fewer digits keeps its leading zeros: "03040100".
      QCOMPARE(legacy.EncryptDate(rt::Variant::fromDate(rt::DateSerial(100, 3, 4))),
               legacy.EncryptNumber(3040100));
    }
    {
      rt::ScopedRegionalProvider de("de-DE");
      clsEncryptionLegacy legacy;
      QCOMPARE(legacy.EncryptDate(rt::Variant::fromDate(christmas)), QString("NUL6Q"));
      QCOMPARE(legacy.EncryptDate(rt::Variant::fromDate(rt::DateSerial(100, 3, 4))),
               legacy.EncryptNumber(4030100));
    }
  }

  void scrambledPasswordProperties() {
    // Fixed seeds: every draw of filler and rotation is reproducible.
    for (quint32 seed : {1u, 42u, 20261215u}) {
      auto legacy = seeded(seed);
      // The texts come from a generator of their own, so drawing them does not move the
      // scrambler's sequence.
      QRandomGenerator rng(seed * 31 + 7);
      for (int i = 0; i < 300; ++i) {
        // Every tenth text may be up to 509 characters long, the others up to 20. Odd rounds use
        // the full Latin-1 range, even rounds codes up to 127.
        const QString plain = randomText(rng, i % 10 == 0 ? 509 : 20, i % 2 ? 255 : 127);
        const QString scrambled = legacy.EncryptPassword(plain);
        QCOMPARE(scrambled.size(), 2 * plain.size() + 7);
        QCOMPARE(legacy.DecryptPassword(scrambled), plain);
        // Drops one character at a random place. Whole texts have the odd length 2n + 7, so the
        // shortened one is even, and it must give empty rather than a wrong password.
        const int cut = int(rng.bounded(quint32(scrambled.size())));
        QCOMPARE(legacy.DecryptPassword(scrambled.left(cut) + scrambled.mid(cut + 1)), QString());
      }
    }
  }

  // Latin-1 comes back as it was stored; a character the form cannot hold
  // (beyond Latin-1) is told apart before storing, and what it would store
  // never reads back as the password that was meant.
  void scrambledPasswordCharacters_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("storable");
    QTest::newRow("ascii") << QString("Kx9-Dorfer") << true;
    QTest::newRow("latin-1") << QString::fromUtf8("Müller-2026") << true;
    QTest::newRow("latin-1 edges") << QString::fromUtf8("ÿ ß é\u00a0") << true;
    QTest::newRow("cyrillic") << QString::fromUtf8("пароль") << false;
    QTest::newRow("chinese") << QString::fromUtf8("密码") << false;
    QTest::newRow("euro sign") << QString::fromUtf8("pass€") << false;
    QTest::newRow("latin extended") << QString::fromUtf8("Łódź") << false;
    QTest::newRow("emoji") << QString::fromUtf8("pw🔑") << false;
  }
  void scrambledPasswordCharacters() {
    QFETCH(QString, plain);
    QFETCH(bool, storable);
    QCOMPARE(clsEncryptionLegacy::CanScramblePassword(plain), storable);
    auto legacy = seeded(11);
    // Filler and rotation are drawn anew on each call, so one pass could succeed by luck.
    for (int i = 0; i < 20; ++i) {
      const QString back = legacy.DecryptPassword(legacy.EncryptPassword(plain));
      if (storable) {
        QCOMPARE(back, plain);
      } else {
        QVERIFY(back != plain);
      }
    }
  }

  void scrambledPasswordEdges() {
    auto legacy = seeded(5);
    QCOMPARE(legacy.EncryptPassword(""), QString());
    QCOMPARE(legacy.DecryptPassword(""), QString());
    const QString one = legacy.EncryptPassword("x");
    // 2 * 1 + 7 characters, the shortest text a non-empty password gives.
    QCOMPARE(one.size(), 9);
    QCOMPARE(legacy.DecryptPassword(one), QString("x"));
    QCOMPARE(legacy.DecryptPassword(legacy.EncryptPassword(QString("a") + QChar(200))),
             QString("a") + QChar(200));
    QCOMPARE(legacy.DecryptPassword("zz"), QString());
    // Nine characters, the right length for a password of one, so the content has to be refused
    // and not the length.
    QCOMPARE(legacy.DecryptPassword("A??BCDEFG"), QString());
    // The same text scrambles differently from call to call.
    QVERIFY(legacy.EncryptPassword("same") != legacy.EncryptPassword("same") ||
            legacy.EncryptPassword("same") != legacy.EncryptPassword("same"));
  }
};

MDR_TEST(tst_Encryption)
#include "tst_Encryption.moc"
