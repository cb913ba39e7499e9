// The web file line writer and its encodings, the small text rules of the
// run, and the published format's primitives against a reference vector.
#include "core/Variant.h"
#include "mdrtest.h"
#include "website/WebLineWriter.h"
#include "website/WebPublishFormat.h"
#include "website/mod35ProcessWebSiteRepairStatus.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

using namespace mod35ProcessWebSiteRepairStatus;

// Checks, as Qt test slots, the text a published site is made of, from single lines of a web file
// up to sealed entries and the cache of derived keys. The line writer works on one current file
// that the calls share without a handle, so a test opens it, writes, closes it and then reads the
// bytes back from the scratch folder. The key tests follow one path: an identifier text and a salt
// give a master, the master gives a tag and a key, and these seal and open records. Fixed vectors
// tie the first steps to the standards, and later tests use those same functions to compute what
// they expect.
class tst_WebLineWriter : public QObject {
  Q_OBJECT

  static QByteArray fileBytes(WebFileKind kind, const QStringList &lines) {
    // The name is the same on each call, so a second call in one test relies on the open to start
    // the file afresh; fileEncodings would otherwise find the Unicode bytes in front of the ANSI
    // ones.
    const QString path = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("line.txt"));
    OpenCurrentWebFile(path, kind);
    for (const QString &l : lines) {
      WriteWebLine(l);
    }
    // The close comes before the read, because lines reach the file in pieces and the last piece
    // may still be held back.
    CloseCurrentWebFile();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

private slots:
  void lineText_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("written");
    QTest::newRow("ascii") << QStringLiteral("r=new Array();") << QStringLiteral("r=new Array();");
    // The number in a reference is the UTF-16 code unit in decimal: U+00E9 is 233, and U+20AC in
    // the next row is 8364.
    QTest::newRow("e acute") << QStringLiteral("caf\u00e9") << QStringLiteral("caf&#233;");
    QTest::newRow("euro") << QStringLiteral("\u20ac5") << QStringLiteral("&#8364;5");
    QTest::newRow("top of range") << QString(QChar(32767)) << QStringLiteral("&#32767;");
    // 32767 is the last code written as a reference; from 32768 on the character passes through
    // unchanged.
    QTest::newRow("above range") << QString(QChar(32768)) << QString(QChar(32768));
    // Both halves of the pair, 0xD83D and 0xDE00, lie above 32767, so neither turns into a
    // reference.
    QTest::newRow("surrogates") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600");
    QTest::newRow("empty") << QString() << QString();
  }
  void lineText() {
    QFETCH(QString, line);
    QFETCH(QString, written);
    QCOMPARE(WebLineText(line), written);
  }

  void fileEncodings() {
    // UTF-16 LE with its byte-order mark; CR LF after every line.
    const QByteArray unicode =
        fileBytes(WebFileKind::Unicode, {QStringLiteral("\u00e9a"), QString()});
    // The 24 bytes are 2 for the mark, 14 for the seven units of "&#233;a", 4 for its CR LF and 4
    // for the CR LF of the empty line. The length is passed because the text holds zero bytes, at
    // the first of which a plain C string would end. The literal is cut before the digits because
    // "\02" would be read as one octal escape.
    QCOMPARE(unicode, QByteArray("\xFF\xFE&\0#\0"
                                 "2\0"
                                 "3\0"
                                 "3\0;\0a\0\r\0\n\0\r\0\n\0",
                                 24));
    // ANSI: no mark; a character the code page lacks becomes "?".
    const QByteArray ansi = fileBytes(WebFileKind::Ansi, {QStringLiteral("\u00e9") + QChar(40000)});
    // The two characters take different ways: 233 is within the reference range and is plain ASCII
    // before the code page matters, while 40000 is above it and reaches the code page as it is.
    QCOMPARE(ansi, QByteArray("&#233;?\r\n"));
  }

  // The entry lines' path gives the bytes the text path gives, also past
  // the pieces in which the lines reach the file.
  void asciiLinesAsTextLines_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("unicode") << int(WebFileKind::Unicode);
    QTest::newRow("ansi") << int(WebFileKind::Ansi);
  }
  void asciiLinesAsTextLines() {
    QFETCH(int, kind);
    QStringList lines{QString(), QStringLiteral("a"), QStringLiteral("abcd"),
                      QStringLiteral("r[0]=\"09af\";d[0]=\"+/Az=\";")};
    for (int i = 0; i < 3000; ++i) {
      lines << QString(97 + i % 5, QChar(u'0' + i % 10));
    }
    // The text path serves as the reference here; its own bytes are pinned by fileEncodings. All
    // the lines are ASCII, so toLatin1 below loses nothing.
    const QByteArray text = fileBytes(WebFileKind(kind), lines);
    const QString path = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("ascii.txt"));
    OpenCurrentWebFile(path, WebFileKind(kind));
    for (const QString &l : lines) {
      WriteWebAsciiLine(l.toLatin1());
    }
    CloseCurrentWebFile();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), text);
  }

  void writingWithoutFileFails() {
    // Drops whatever file an earlier test may have left current, so that the exception does not
    // depend on the order of the tests.
    AbandonCurrentWebFile();
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, WriteWebLine(QStringLiteral("x")));
  }

  void cleanWebText() {
    QCOMPARE(CleanWebText(QStringLiteral("a \"b\" c")), QStringLiteral("a 'b' c"));
    QCOMPARE(CleanWebText(QStringLiteral("plain")), QStringLiteral("plain"));
  }

  void intervalText_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    // The text follows the word "every", so a single unit has no number: "hour", not "1 hour".
    // Minutes that divide by 60 are given in hours, others in minutes, which is why 90 stays "90
    // minutes".
    QTest::newRow("60") << 60 << QStringLiteral("hour");
    QTest::newRow("120") << 120 << QStringLiteral("2 hours");
    QTest::newRow("90") << 90 << QStringLiteral("90 minutes");
    QTest::newRow("1") << 1 << QStringLiteral("minute");
    // Zero divides by 60 as well and so takes the hours form, with the plural.
    QTest::newRow("0") << 0 << QStringLiteral("0 hours");
  }
  void intervalText() {
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(UpdateIntervalText(minutes), text);
  }

  void namesAndLinks() {
    // The folder goes, spaces become underscores and round brackets are dropped; square brackets
    // stay, as the next check shows.
    QCOMPARE(LogoFileName(QStringLiteral("/srv/pics/My Logo (new).gif")),
             QStringLiteral("My_Logo_new.gif"));
    QCOMPARE(LogoFileName(QStringLiteral("/srv/pics/[a].gif")), QStringLiteral("[a].gif"));
    // A scheme of its own is kept rather than doubled.
    QCOMPARE(WebSiteLink(QStringLiteral("www.shop.example")),
             QStringLiteral("http://www.shop.example"));
    QCOMPARE(WebSiteLink(QStringLiteral("https://shop.example")),
             QStringLiteral("https://shop.example"));
    // The root alone has no drive part, though a folder below it gives "/". A network path gives
    // host and share together, and a relative path gives nothing.
    QCOMPARE(DrivePart(QStringLiteral("/")), QString());
    QCOMPARE(DrivePart(QStringLiteral("/srv/www/")), QStringLiteral("/"));
    QCOMPARE(DrivePart(QStringLiteral("//host/share/site/")), QStringLiteral("//host/share"));
    QCOMPARE(DrivePart(QStringLiteral("relative/")), QString());
  }

  void referenceFileNumber_data() {
    QTest::addColumn<QString>("cleaned");
    QTest::addColumn<int>("file");
    // The file follows the cleaned key, the form the look-up page sends.
    QTest::newRow("ab-12/c") << QStringLiteral("AB12C") << 7;
    // The expected numbers agree with the last decimal digit of the last character's code: "C" is
    // 67 and gives 7, "A" is 65 and "7" is 55, and both give 5. Different endings can thus share a
    // file.
    QTest::newRow("ends in A") << QStringLiteral("XA") << 5;
    QTest::newRow("ends in 7") << QStringLiteral("R37") << 5;
    // An empty key has no last character to go by; -1 stands for no file.
    QTest::newRow("nothing left") << QString() << -1;
  }
  void referenceFileNumber() {
    QFETCH(QString, cleaned);
    QFETCH(int, file);
    QCOMPARE(ReferenceFileNumber(cleaned), file);
  }

  void keyDerivationIsStandardPbkdf2() {
    // RFC 7914, section 11: PBKDF2-HMAC-SHA-256 of "passwd" with "salt", one
    // iteration; the page scripts check themselves against the same value.
    QCOMPARE(webpublish::DeriveMaster(QStringLiteral("passwd"), QByteArray("salt"), 1).toHex(),
             QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
  }

  void tagAndKeyAreStandardHmac() {
    // HMAC-SHA-256 of "mdr-tag" and "mdr-key" under the bytes 0..31, as any
    // standard implementation (the page scripts' too) computes them.
    QByteArray master;
    for (int i = 0; i < 32; ++i) {
      master += char(i);
    }
    const webpublish::DerivedKey k = webpublish::KeysOfMaster(master);
    // The tag keeps 16 of the 32 bytes HMAC-SHA-256 yields, as 32 hex digits of text, whereas the
    // key below is held as all 32 raw bytes.
    QCOMPARE(k.tag, QStringLiteral("a4d1104305b4e164384cc18e08402abd"));
    QCOMPARE(k.key.toHex(),
             QByteArray("96f89cac09b46a8c18d98a884e90f95591ff116f629e3429a5165bec759ebd4e"));
  }

  void sealAndOpen() {
    // The two texts differ in their last character alone and share salt and iteration count, so
    // any difference between the keys comes from the text.
    const webpublish::DerivedKey right = webpublish::KeysOfMaster(
        webpublish::DeriveMaster(QStringLiteral("O=1234&S=AB12"), QByteArray(16, 'x'), 10));
    const webpublish::DerivedKey wrong = webpublish::KeysOfMaster(
        webpublish::DeriveMaster(QStringLiteral("O=1234&S=AB13"), QByteArray(16, 'x'), 10));
    QVERIFY(right.tag != wrong.tag);
    QCOMPARE(right.tag.size(), 32);
    const QString record = QStringLiteral("16I-AB12-SN\n0Z0\nA |CAF\u00c9");
    const webpublish::SealedEntry a = webpublish::Seal(right, record);
    const webpublish::SealedEntry b = webpublish::Seal(right, record);
    // Sealing one record twice under one key must give a new iv and with it another ciphertext;
    // equal ones would show that two entries hold the same record.
    QVERIFY(a.iv != b.iv);
    QVERIFY(a.ciphertext != b.ciphertext);
    bool ok = false;
    QCOMPARE(webpublish::Open(right, a, &ok), record);
    QVERIFY(ok);
    // The wrong key is given the right tag, so the refusal has to come from the key itself and not
    // from a comparison of tags.
    webpublish::DerivedKey forged = wrong;
    forged.tag = right.tag;
    QCOMPARE(webpublish::Open(forged, a, &ok), QString());
    QVERIFY(!ok);
    webpublish::SealedEntry tampered = a;
    // Swapping one letter for another keeps the text valid base64, so Open has to notice the
    // changed content rather than a decoding error. The choice between A and B makes sure the
    // character really changes.
    tampered.ciphertext[2] =
        tampered.ciphertext[2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QCOMPARE(webpublish::Open(right, tampered, &ok), QString());
    QVERIFY(!ok);
    QCOMPARE(webpublish::EntryLine(3, a),
             QStringLiteral("r[3]=\"") + a.tag + QStringLiteral("\";n[3]=\"") + a.iv +
                 QStringLiteral("\";d[3]=\"") + a.ciphertext + QStringLiteral("\";"));
  }

  void identifierText() {
    QCOMPARE(webpublish::IdentifierText(
                 {{u'O', QStringLiteral("1234")}, {u'S', QStringLiteral("AB12C")}}),
             QStringLiteral("O=1234&S=AB12C"));
    // One empty value empties the whole text, so a look-up with a missing part yields no
    // identifier at all instead of a shorter one.
    QCOMPARE(webpublish::IdentifierText({{u'O', QStringLiteral("1234")}, {u'S', QString()}}),
             QString());
    // The run's byte form: the same text as UTF-8.
    const QString password = QStringLiteral("p\u00e4ss w\u20ac");
    // The old content shows that the text is replaced and not appended to.
    QByteArray text = "left over";
    QVERIFY(webpublish::IdentifierUtf8({{'C', "17"}, {'P', password.toUtf8()}}, &text));
    QCOMPARE(text,
             webpublish::IdentifierText({{u'C', QStringLiteral("17")}, {u'P', password}}).toUtf8());
    QVERIFY(webpublish::IdentifierUtf8({{'R', "AB12C"}}, &text));
    QCOMPARE(text, QByteArray("R=AB12C"));
    // On an empty value the function returns false and also clears the text, which still holds
    // "R=AB12C" from the call before.
    QVERIFY(!webpublish::IdentifierUtf8({{'O', "1234"}, {'S', ""}}, &text));
    QCOMPARE(text, QByteArray());
  }

  // A data script's entries as the run writes them: EntryLine's lines,
  // sorted by tag, entries of one tag in the order sealed, each opened by
  // its key to its record.
  void entryListLines() {
    const QByteArray salt(16, 's');
    QList<webpublish::DerivedKey> keys;
    for (const char *text : {"R=A1", "R=A2", "R=A3"}) {
      keys << webpublish::KeysOfMaster(
          webpublish::DeriveMaster(QString::fromLatin1(text), salt, 1));
    }
    // Converts a key to the form the list takes: the tag goes from 32 hex digits to 16 raw bytes,
    // while the key is raw in both forms.
    const auto bytesOf = [](const webpublish::DerivedKey &k) {
      webpublish::KeyBytes b;
      const QByteArray tag = QByteArray::fromHex(k.tag.toLatin1());
      std::copy(tag.begin(), tag.end(), b.tag.begin());
      std::copy(k.key.begin(), k.key.end(), b.key.begin());
      return b;
    };
    // Pairs of an index into keys and a record. Key 2 comes three times with others between, to
    // test the order within one tag; an empty record and one of 310 characters cover the ends of
    // the length range.
    const QList<QPair<int, QString>> sealed{{2, QStringLiteral("first of 2")},
                                            {0, QStringLiteral("only of 0")},
                                            {2, QStringLiteral("second of 2, caf\u00e9")},
                                            {1, QString()},
                                            {2, QStringLiteral("third of 2") + QString(300, u'x')}};
    webpublish::EntryList list;
    for (const auto &[key, record] : sealed) {
      list.seal(bytesOf(keys[key]), record.toUtf8());
    }
    QCOMPARE(list.size(), sealed.size());
    QStringList lines;
    // The line arrives as a view, so it is copied into a string for use after the callback has
    // returned.
    list.forEachLine([&](QByteArrayView line) { lines << QString::fromLatin1(line); });
    QCOMPARE(lines.size(), sealed.size());
    // The back-references demand one index in all three assignments of a line. The tag is 32 hex
    // digits, the iv 24 (12 bytes), and the ciphertext base64.
    static const QRegularExpression entry(
        QStringLiteral("^r\\[(\\d+)\\]=\"([0-9a-f]{32})\";n\\[\\1\\]=\"([0-9a-f]{24})\";d\\[\\1\\]="
                       "\"([A-Za-z0-9+/=]+)\";$"));
    QString previousTag;
    QHash<QString, QStringList> opened; // by tag, in line order
    for (int i = 0; i < lines.size(); ++i) {
      const auto m = entry.match(lines[i]);
      QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
      // The index counts lines after sorting, so it is not the order of sealing.
      QCOMPARE(m.captured(1).toInt(), i);
      const webpublish::SealedEntry e{m.captured(2), m.captured(3), m.captured(4)};
      QCOMPARE(webpublish::EntryLine(i, e), lines[i]);
      // Equal neighbours are allowed because one tag may have several entries. Comparing the text
      // is enough, as lower-case hex sorts like the bytes it stands for.
      QVERIFY(previousTag <= e.tag);
      previousTag = e.tag;
      const auto key = std::find_if(keys.begin(), keys.end(), [&](const webpublish::DerivedKey &k) {
        return k.tag == e.tag;
      });
      QVERIFY(key != keys.end());
      bool ok = false;
      opened[e.tag] << webpublish::Open(*key, e, &ok);
      QVERIFY(ok);
    }
    QCOMPARE(opened.value(keys[2].tag),
             QStringList({sealed[0].second, sealed[2].second, sealed[4].second}));
    QCOMPARE(opened.value(keys[0].tag), QStringList{sealed[1].second});
    // A list with one empty string, not an empty list: the empty record must have an entry and
    // open successfully, while a missing tag would give a list of size zero.
    QCOMPARE(opened.value(keys[1].tag), QStringList{QString()});
  }

  void cacheSkipsKnownDerivations() {
    const QString cache = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("keys.cache"));
    const QString salt = webpublish::NewSiteSalt();
    QString tag;
    {
      webpublish::KeyDeriver k(salt, cache);
      tag = k.derive(QStringLiteral("R=A1"), 100).tag;
      k.derive(QStringLiteral("R=A2"), 100);
      QCOMPARE(k.derivedCount(), 2);
      k.saveCache();
    }
    // Masks out the two rights that must be absent; the file holds masters, from which tags and
    // keys follow without the password.
    QCOMPARE(QFile::permissions(cache) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    {
      webpublish::KeyDeriver k(salt, cache);
      QCOMPARE(k.derive(QStringLiteral("R=A1"), 100).tag, tag);
      // The count covers derivations really computed, so 0 means that the master came from the
      // file.
      QCOMPARE(k.derivedCount(), 0);
      k.saveCache(); // keeps only what this run used
    }
    webpublish::KeyDeriver k(salt, cache);
    k.derive(QStringLiteral("R=A2"), 100);
    // A2 was not asked for in the second run, so that run's save dropped it and it has to be
    // computed again.
    QCOMPARE(k.derivedCount(), 1);
  }

  // The cache file's lines, which runs of every version read: the SHA-256
  // of salt, iterations, a zero byte and the text, then M, in hex.
  void cacheFileLines() {
    const QString cache = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("lines.cache"));
    QFile::remove(cache);
    const QString salt = webpublish::NewSiteSalt();
    // The salt is passed around as hex text, but the hash and the derivation take its raw bytes.
    const QByteArray saltBytes = QByteArray::fromHex(salt.toLatin1());
    const QStringList texts{QStringLiteral("R=A1"), QStringLiteral("C=7&P=p\u00e4ss")};
    {
      webpublish::KeyDeriver k(salt, cache);
      for (const QString &t : texts) {
        k.derive(t, 100);
      }
      k.derive(texts[0], 100); // once in the file
      k.saveCache();
    }
    QFile f(cache);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Rebuilds a line's identifier independently of KeyDeriver. The zero byte keeps count and text
    // apart: without it, 10 iterations of "0x" and 100 of "x" would hash the same bytes.
    const auto idOf = [&](const QString &t) {
      return QCryptographicHash::hash(saltBytes + "100" + '\0' + t.toUtf8(),
                                      QCryptographicHash::Sha256)
          .toHex();
    };
    QStringList expected;
    for (const QString &t : texts) {
      expected << QString::fromLatin1(idOf(t) + ' ' +
                                      webpublish::DeriveMaster(t, saltBytes, 100).toHex());
    }
    QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    // The file ends with a line feed, so the split leaves an empty last piece, which is checked
    // and removed before the comparison.
    QCOMPARE(lines.takeLast(), QString());
    // Both lists are sorted because the order of lines in the file is not part of what is tested.
    lines.sort();
    expected.sort();
    QCOMPARE(lines, expected);
    // Such a file serves, also with a line of another form; a line whose M
    // is damaged is derived again rather than used.
    f.close();
    QString damaged = expected.filter(QString::fromLatin1(idOf(texts[0]))).value(0);
    QVERIFY(!damaged.isEmpty());
    QStringList kept = expected;
    kept.removeOne(damaged);
    // A line is 64 hex digits, a space and 64 more, so position 100 lies inside M, which starts at
    // 65. The identifier still matches, but "g" is no hex digit.
    damaged[100] = QLatin1Char('g');
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kept.join(QLatin1Char('\n')).toLatin1() + "\nnot an entry\n" + damaged.toLatin1() +
            '\n');
    f.close();
    webpublish::KeyDeriver k(salt, cache);
    for (const QString &t : texts) {
      QCOMPARE(k.derive(t, 100).tag,
               webpublish::KeysOfMaster(webpublish::DeriveMaster(t, saltBytes, 100)).tag);
    }
    // Only the text with the damaged line was derived anew; the other came from its intact line,
    // despite the foreign line between them.
    QCOMPARE(k.derivedCount(), 1);
  }
};

MDR_TEST(tst_WebLineWriter)
#include "tst_WebLineWriter.moc"
