// The .xls workbook writer read back by independent readers: python3-xlrd
// for the cells, their formats, bold rows and column widths, and
// python3-msoffcrypto-tool to decrypt a workbook with a password to open
// (and to refuse a wrong password). Texts long enough to run over several
// records, many rows in many row blocks, characters beyond Latin-1, the
// format's limits, and nothing left behind by a writer that gives up.
#include "mdrtest.h"
#include "platform/excel/Biff8Workbook.h"
#include "platform/excel/Rc4CryptoApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using mdr::excel::Biff8Workbook;

namespace {

QString letters(int col) {
  QString s;
  for (int c = col + 1; c > 0; c = (c - 1) / 26) {
    s.prepend(QChar(u'A' + (c - 1) % 26));
  }
  return s;
}

QString ref(int row, int col) {
  return letters(col) + QString::number(row + 1);
}

// The workbook as the reader script prints it; "refused" when the reader
// turned the password down.
QJsonObject readBack(const QString &path, const QString &password = QString(),
                     int *exitCode = nullptr, const QString &reader = QStringLiteral("xls")) {
  QProcess p;
  QStringList args{QStringLiteral(MDR_SOURCE_DIR "/tests/common/read_workbook.py"), reader, path};
  if (!password.isNull()) {
    args << password;
  }
  p.start(QStringLiteral("/usr/bin/python3"), args);
  p.waitForFinished(300000);
  if (exitCode) {
    *exitCode = p.exitCode();
  }
  const QByteArray err = p.readAllStandardError();
  if (!err.isEmpty()) {
    qWarning().noquote() << err;
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A text of n characters that shows where it would have been cut.
QString longText(int n, QChar c) {
  QString t;
  t.reserve(n);
  for (int i = 0; i < n; ++i) {
    t.append(i % 100 == 99 ? QChar(u'0' + (i / 100) % 10) : c);
  }
  return t;
}

} // namespace

class tst_Biff8Workbook : public QObject {
  Q_OBJECT
  QTemporaryDir tmp;

  static QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
  }

private slots:
  // Every kind of cell over 1,200 rows (38 row blocks) with 3,000 texts,
  // some repeated, some beyond Latin-1, some far longer than a record.
  void cellsReadBack_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << QString();
    QTest::newRow("password to open") << QStringLiteral("Pässwörd 7");
    // The key comes from the password's UTF-16 form, as Excel takes it.
    QTest::newRow("cyrillic password") << QString::fromUtf8("пароль");
    QTest::newRow("chinese password") << QString::fromUtf8("密码");
  }
  void cellsReadBack() {
    QFETCH(QString, password);
    QTemporaryDir spool;
    const QString path = tmp.filePath(QStringLiteral("cells%1.xls").arg(password.size()));
    Biff8Workbook book;
    QVERIFY(book.open(path, spool.path(), password));
    QMap<QString, QJsonObject> expected;
    auto expect = [&](int r, int c, const char *t, const QJsonValue &v, bool bold,
                      const char *format) {
      expected[ref(r, c)] = QJsonObject{{"t", t}, {"v", v}, {"bold", bold}, {"format", format}};
    };
    const QStringList captions{"Number", "Text", "Flag", "Date", "Long"};
    for (int c = 0; c < captions.size(); ++c) {
      QVERIFY(book.text(0, c, captions[c], Biff8Workbook::Bold));
      expect(0, c, "s", captions[c], true, "General");
    }
    for (int r = 1; r <= 1200; ++r) {
      const double n = r % 7 == 0 ? -r / 8.0 : r * 1000003.0;
      QVERIFY(book.number(r, 0, n));
      expect(r, 0, "n", n, false, "General");
      const QString t = r % 3 == 0   ? QStringLiteral("repeated")
                        : r % 5 == 0 ? QStringLiteral("Grüße ✓ %1").arg(r)
                                     : QStringLiteral("00%1").arg(r);
      QVERIFY(book.text(r, 1, t, Biff8Workbook::Text));
      expect(r, 1, "s", t, false, "@");
      // Cells of a row in any order.
      QVERIFY(book.boolean(r, 2, r % 2 == 0));
      expect(r, 2, "b", r % 2 == 0, false, "General");
      QVERIFY(book.number(r, 3, 45000 + r + (r % 2 ? 0.25 : 0),
                          r % 2 ? Biff8Workbook::DateTime : Biff8Workbook::Date));
      expect(r, 3, "d", 45000 + r + (r % 2 ? 0.25 : 0), false, r % 2 ? "m/d/yy h:mm" : "m/d/yy");
      if (r % 100 == 1) {
        const QString l = longText(r == 1101 ? Biff8Workbook::kMaxTextLength : 9000 + r,
                                   r % 200 == 1 ? QChar(u'€') : QChar(u'x'));
        QVERIFY(book.text(r, 4, l));
        expect(r, 4, "s", l, false, "General");
      }
    }
    // A bold empty caption is a formatted blank; a plain empty text no cell.
    QVERIFY(book.text(1201, 5, QString(), Biff8Workbook::Bold));
    expect(1201, 5, "blank", "", true, "General");
    QVERIFY(book.text(1201, 6, QString()));
    // The last row and column the format has.
    QVERIFY(book.number(Biff8Workbook::kMaxRows - 1, Biff8Workbook::kMaxColumns - 1, 1));
    expect(Biff8Workbook::kMaxRows - 1, Biff8Workbook::kMaxColumns - 1, "n", 1, false, "General");
    book.setColumnWidth(1, 3000);
    book.setColumnWidth(4, 28443);
    QVERIFY2(book.close(), qPrintable(book.errorString()));
    QVERIFY(filesIn(spool.path()).isEmpty());

    const QJsonObject got = readBack(path, password.isEmpty() ? QString() : password);
    QCOMPARE(got.value("sheets").toInt(), 1);
    QCOMPARE(got.value("name").toString(), QStringLiteral("Sheet1"));
    const QJsonObject cells = got.value("cells").toObject();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
      QVERIFY2(cells.value(it.key()).toObject() == it.value(),
               qPrintable(it.key() + QStringLiteral(": ") +
                          QJsonDocument(cells.value(it.key()).toObject()).toJson()));
    }
    QCOMPARE(cells.size(), expected.size());
    QCOMPARE(got.value("widths").toObject(), (QJsonObject{{"B", 3000}, {"E", 28443}}));
  }

  void wrongPasswordRefused() {
    QTemporaryDir spool;
    const QString path = tmp.filePath(QStringLiteral("locked.xls"));
    Biff8Workbook book;
    QVERIFY(book.open(path, spool.path(), QStringLiteral("right")));
    QVERIFY(book.text(0, 0, QStringLiteral("secret figures")));
    QVERIFY(book.close());
    // Nothing of the content can be read from the file as it is.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains("secret figures"));
    int code = 0;
    const QJsonObject got = readBack(path, QStringLiteral("wrong"), &code);
    QCOMPARE(code, 3);
    QCOMPARE(got.value("refused").toString(), QStringLiteral("InvalidKeyError"));
    QCOMPARE(readBack(path, QStringLiteral("right")).value("cells").toObject().value("A1"),
             QJsonValue(QJsonObject{
                 {"t", "s"}, {"v", "secret figures"}, {"bold", false}, {"format", "General"}}));
  }

  // LibreOffice opens the encrypted workbook with its password and refuses
  // a wrong one. It takes RC4 with CryptoAPI under the header's version 4.2
  // (the same workbook under 2.2, as valid for the cipher, it refuses).
  void libreOfficeOpensItWithThePassword() {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
      QSKIP("LibreOffice is not installed (libreoffice-calc-nogui)");
    }
    const QString password = QStringLiteral("Pässwörd 7");
    QTemporaryDir spool;
    const QString path = tmp.filePath(QStringLiteral("office.xls"));
    Biff8Workbook book;
    QVERIFY(book.open(path, spool.path(), password));
    QVERIFY(book.text(0, 0, QStringLiteral("secret figures")));
    QVERIFY(book.number(1, 1, 42.5));
    QVERIFY(book.close());
    const QJsonObject got = readBack(path, password, nullptr, QStringLiteral("calc"));
    QCOMPARE(got.value("cells").toObject(),
             (QJsonObject{{"A1", "secret figures"}, {"B2", "42.5"}}));
    int code = 0;
    readBack(path, QStringLiteral("Passwörd 7"), &code, QStringLiteral("calc"));
    QCOMPARE(code, 3);
    // RC4 with CryptoAPI, version 4.2.
    QCOMPARE(mdr::excel::Rc4CryptoApi(password).filePassData().left(6),
             QByteArray("\x01\x00\x04\x00\x02\x00", 6));
  }

  void limits_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("message");
    QTest::newRow("row 65,537") << 65536 << 0 << 1
                                << "The export has more rows than a .xls worksheet can hold "
                                   "(65,536)";
    QTest::newRow("column 257") << 0 << 256 << 1
                                << "The export has more columns than a .xls worksheet can hold "
                                   "(256)";
    QTest::newRow("32,768 characters")
        << 4 << 2 << 32768
        << "A text of 32,768 characters in row 5, column 3 is longer than a .xls cell can hold "
           "(32,767)";
  }
  void limits() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, length);
    QTemporaryDir spool;
    const QString path = tmp.filePath(QStringLiteral("limit.xls"));
    {
      Biff8Workbook book;
      QVERIFY(book.open(path, spool.path()));
      QVERIFY(book.text(0, 0, QStringLiteral("before")));
      QVERIFY(!book.text(row, col, QString(length, u'y')));
      QTEST(book.errorString(), "message");
      // A workbook that refused a cell is never written.
      QVERIFY(!book.close());
    }
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(filesIn(spool.path()).isEmpty());
    QVERIFY(filesIn(tmp.path()).filter(QStringLiteral("limit")).isEmpty());
  }

  void rowsInOrder() {
    QTemporaryDir spool;
    Biff8Workbook book;
    QVERIFY(book.open(tmp.filePath(QStringLiteral("order.xls")), spool.path()));
    QVERIFY(book.number(100, 0, 1));
    // Within the block of 32 rows being filled earlier rows still go in.
    QVERIFY(book.number(97, 0, 1));
    QVERIFY(!book.number(3, 0, 1));
  }
};

MDR_TEST(tst_Biff8Workbook)
#include "tst_Biff8Workbook.moc"
