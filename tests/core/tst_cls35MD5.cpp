#include "core/cls35MD5.h"
#include "mdrtest.h"

#include <QtTest>

namespace {
// The first n letters of a repeated alphabet.
QString letters(int n) {
  QString s;
  for (int i = 0; i < n; ++i) {
    s += QChar(u'a' + i % 26);
  }
  return s;
}

// The same text with every "a" and "b" replaced by characters above 255 whose
// low bytes are those of "a" and "b" (U+0161, U+2062).
QString wide(int n) {
  QString s = letters(n);
  s.replace(QChar(u'a'), QChar(0x0161)).replace(QChar(u'b'), QChar(0x2062));
  return s;
}
} // namespace

class tst_cls35MD5 : public QObject {
  Q_OBJECT
private slots:
  void digest_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    // RFC 1321 test suite.
    QTest::newRow("empty") << QString() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("message digest") << "message digest" << "f96b697d7cb7938d525a2f31aaf161d0";
    QTest::newRow("80 digits") << QString("1234567890").repeated(8) << "57edf4a22be3c955ac49da2e2107b67a";
    // One byte per character, not UTF-8.
    QTest::newRow("e-acute is byte E9") << QString("é") << "3406877694691ddd1dfb0aca54681407";
    QTest::newRow("euro is byte AC") << QString("€") << "20a7f30fb9f8e145422b66b3d4f4da70";
    QTest::newRow("L-stroke is A") << QString("Ł") << "7fc56270e7a70fa81a5935b72eacbe29";
    // Padding edges: 55 bytes fit one block, 56 and 64 need a second.
    const struct { int n; const char *digest; } edges[] = {
        {55, "0d7ae056b2f015cd7dc67494efd658f1"}, {56, "31fcfb5165169eb55898e7e4cf34d19a"},
        {63, "1b30c0670c15e7da3c2ba7bce77ebe99"}, {64, "a2eaf6295c32adc403865fd96a2f182b"},
        {65, "eba2cce0ca8df47e62414a736b3105a2"}};
    for (const auto &e : edges) {
      QTest::addRow("%d letters", e.n) << letters(e.n) << e.digest;
      QTest::addRow("%d wide characters", e.n) << wide(e.n) << e.digest;
    }
  }
  void digest() {
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(cls35MD5().MD5(text), digest);
  }
};

MDR_TEST(tst_cls35MD5)
#include "tst_cls35MD5.moc"
