// The source converters: comma files read as RFC 4180 in every encoding a
// shop's files come in, tab files, message bodies, and the malformed files
// that must give a clear data error instead of a wrong import.
#include "imports/ImportConversion.h"
#include "imports/ImportIntermediateFile.h"
#include "mdrtest.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace importconversion;

namespace {

// Each call writes to a new name (src1.csv, src2.csv, ...), so the rows never share a source, nor
// the output that the tests put beside it as path + ".tab". The file is closed when `f` goes out
// of scope, so its bytes are on disk before a converter opens it.
QString writeSource(const QByteArray &bytes) {
  static int n = 0;
  const QString path = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("src%1.csv").arg(++n));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// The intermediate file's lines, with code 11 shown as "|".
QStringList linesOf(const QString &path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  const QByteArray all = f.readAll();
  // An empty file means no lines at all, not a missing line end.
  if (all.isEmpty()) {
    return {};
  }
  QString text = QString::fromUtf8(all);
  // A last line without CR LF comes back as a marker text: the comparison then fails readably, and
  // chop(2) below can't cut off two characters of data.
  if (!text.endsWith(QLatin1String("\r\n"))) {
    return {QStringLiteral("<no CR LF at the end>")};
  }
  // Without this the split would add an empty line at the end. Blank lines inside stay: "a,b", "",
  // "c,d" gives three entries.
  text.chop(2);
  text.replace(QChar(11), QLatin1Char('|'));
  return text.split(QStringLiteral("\r\n"));
}

// Gives the byte order mark, then two bytes for each UTF-16 unit: "Ł" (U+0141) becomes 41 01
// little-endian and 01 41 big-endian.
QByteArray utf16(const QString &text, bool little) {
  QByteArray out = little ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
  for (const QChar c : text) {
    const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
    // The length 1 is needed: `lo` and `hi` are single chars with no terminator, and `hi` is 0 for
    // ASCII.
    out +=
        little ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
  }
  return out;
}

} // namespace

// Qt Test runs each slot once for every row its "_data" slot adds. QFETCH finds a column by name
// and type, so a change to either has to be made in both slots.
class tst_ImportConversion : public QObject {
  Q_OBJECT
private slots:
  // Rows that must convert without a data error. Inside a value, a tab becomes the text {TAB} and
  // a line break {CRLF}, because the real characters would disturb the one-record-per-line output.
  void commaFiles_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("plain") << QByteArray("a,b,c\r\n1,2,3\r\n") << QStringList{"a|b|c", "1|2|3"};
    QTest::newRow("quoted comma") << QByteArray("a,\"b,c\",d\r\n") << QStringList{"a|b,c|d"};
    // Of the three quotes before the comma, the first two are one quote of data and the third
    // closes the value.
    QTest::newRow("doubled quote")
        << QByteArray("\"say \"\"hi\"\"\",x\r\n") << QStringList{"say \"hi\"|x"};
    QTest::newRow("quoted tab") << QByteArray("\"a\tb\",c\n") << QStringList{"a{TAB}b|c"};
    QTest::newRow("unquoted tab") << QByteArray("a\tb,c\n") << QStringList{"a{TAB}b|c"};
    QTest::newRow("quoted CR LF") << QByteArray("\"one\r\ntwo\",x\r\nnext,y\r\n")
                                  << QStringList{"one{CRLF}two|x", "next|y"};
    QTest::newRow("quoted LF") << QByteArray("\"one\ntwo\",x\n") << QStringList{"one{CRLF}two|x"};
    QTest::newRow("LF and CR line ends")
        << QByteArray("a,b\nc,d\re,f") << QStringList{"a|b", "c|d", "e|f"};
    // Two commas make three empty fields, shown as "||"; a comma at the end of a line also opens a
    // last, empty field.
    QTest::newRow("empty fields") << QByteArray(",,\r\n\"\",x,\r\n") << QStringList{"||", "|x|"};
    QTest::newRow("text after closing quote")
        << QByteArray("\"ab\"cd,e\n") << QStringList{"abcd|e"};
    // A quote opens a quoted value only as the first character of a field; here it is data.
    QTest::newRow("quote inside a bare value")
        << QByteArray("5\" tube,x\n") << QStringList{"5\" tube|x"};
    // Code 11 separates fields in the intermediate file, so one in the data becomes a space, or
    // the record would gain a field. The literal is in two parts because "\x0bb" would be read as
    // one hex escape.
    QTest::newRow("field separator in the data") << QByteArray("a\x0b"
                                                               "b,c\n")
                                                 << QStringList{"a b|c"};
    // A blank line is a record of its own and, unlike a short row, is not reported as ragged.
    QTest::newRow("blank line kept")
        << QByteArray("a,b\r\n\r\nc,d\r\n") << QStringList{"a|b", "", "c|d"};
    // One value of 180,000 source bytes. The pattern is 9 bytes long, so pieces of a power-of-two
    // size would end at shifting places in it: within the two-byte é, the doubled quote or the CR
    // LF.
    QTest::newRow("long quoted value over many pieces")
        << "a,\"" + QByteArray("x\xC3\xA9\"\"y,\r\n").repeated(20000) + "\",b\r\n"
        << QStringList{"a|" + QStringLiteral("x\u00e9\"y,{CRLF}").repeated(20000) + "|b"};
    QTest::newRow("UTF-8 with BOM")
        << QByteArray("\xEF\xBB\xBFname\r\nJos\xC3\xA9\r\n") << QStringList{"name", "José"};
    QTest::newRow("UTF-8 without BOM") << QByteArray("M\xC3\xBCller,\xE2\x82\xAC"
                                                     "5\n")
                                       << QStringList{"Müller|€5"};
    // FC can't occur in UTF-8, so the file is read as Windows-1252, where 80 is the euro sign.
    QTest::newRow("Windows-1252") << QByteArray("M\xFCller,\x80"
                                                "5\n")
                                  << QStringList{"Müller|€5"};
    QTest::newRow("UTF-16 little-endian")
        << utf16(QStringLiteral("Łódź,\"a,b\"\r\n"), true) << QStringList{"Łódź|a,b"};
    QTest::newRow("UTF-16 big-endian")
        << utf16(QStringLiteral("Ωmega,1\r\n"), false) << QStringList{"Ωmega|1"};
  }
  void commaFiles() {
    QFETCH(QByteArray, source);
    QFETCH(QStringList, lines);
    const QString in = writeSource(source);
    const QString out = in + QStringLiteral(".tab");
    QStringList errors;
    Callbacks cb;
    cb.dataError = [&](const QString &e) { errors << e; };
    // The third argument is the name that data errors show, not the path read.
    const Result r = ConvertCommaFile(in, out, QStringLiteral("x.csv"), cb);
    QVERIFY(r.ok);
    QCOMPARE(linesOf(out), lines);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
  }

  // How a file's bytes decide its encoding, and the line of the first byte
  // sequence that is not UTF-8 in a file read as UTF-8.
  void encodingChecks_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("firstInvalidLine");
    // The line is 0 when no invalid byte is found, and also when the file is taken as
    // Windows-1252, where the question does not arise.
    const int utf8 = int(SourceEncoding::Utf8), ansi = int(SourceEncoding::Windows1252);
    QTest::newRow("ASCII") << QByteArray("a,b\r\n") << utf8 << 0;
    QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9\r\n\xF0\x9F\x98\x80\n") << utf8 << 0;
    QTest::newRow("Windows-1252") << QByteArray("Caf\xE9\r\nM\xFCller\r\n") << ansi << 0;
    // One valid sequence against one invalid byte: a tie stays UTF-8. In "more invalid than valid"
    // below it is one against two, and the file counts as Windows-1252.
    QTest::newRow("UTF-8, one invalid byte on line 3")
        << QByteArray("Caf\xC3\xA9\r\nok\r\nSh\xE9lby\r\n") << utf8 << 3;
    QTest::newRow("lone CR and LF line ends")
        << QByteArray("\xC3\xA9\r\xC3\xA9\n\n\xFF") << utf8 << 4;
    QTest::newRow("more invalid than valid") << QByteArray("\xC3\xA9,\xE9,\xFC\r\n") << ansi << 0;
    QTest::newRow("overlong form and surrogate")
        << QByteArray("\xC3\xA9").repeated(6) + "\n\xC0\xAF\n\xED\xA0\x80" << utf8 << 2;
    QTest::newRow("sequence cut off at the end") << QByteArray("\xC3\xA9\n\xE2\x82") << utf8 << 2;
    // The mark settles the encoding: the file has an invalid byte and no valid multi-byte
    // sequence, yet is not taken as Windows-1252.
    QTest::newRow("BOM with an invalid byte")
        << QByteArray("\xEF\xBB\xBFx\r\n\x80") << int(SourceEncoding::Utf8Bom) << 2;
    QTest::newRow("UTF-16 BOM") << QByteArray("\xFF\xFEx\x00") << int(SourceEncoding::Utf16LE) << 0;
  }
  void encodingChecks() {
    QFETCH(QByteArray, source);
    QFETCH(int, encoding);
    QFETCH(int, firstInvalidLine);
    const EncodingCheck check = CheckEncoding(writeSource(source));
    QCOMPARE(int(check.encoding), encoding);
    QCOMPARE(int(check.firstInvalidLine), firstInvalidLine);
  }

  void malformedCommaFiles_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error"); // the start of the data error (either kind)
    QTest::addColumn<int>("records");
    // The error names the line where the quote opens, not the end of the file where it is noticed.
    // Only "a,b" was complete, hence one record.
    QTest::newRow("unbalanced quote")
        << QByteArray("a,b\r\nc,\"d\r\ne,f\r\n") << false
        << "Data Error: The double quote that opens a value on line 2 of \"x.csv\" is never "
           "closed"
        << 1;
    // A ragged row is reported but doesn't stop the conversion: all three records are written.
    QTest::newRow("ragged row") << QByteArray("a,b,c\r\n1,2\r\n4,5,6\r\n") << true
                                << "Data Error: Line 2 of \"x.csv\" has 2 fields where the "
                                   "first line has 3"
                                << 3;
    QTest::newRow("empty file") << QByteArray() << true << QString() << 0;
  }
  void malformedCommaFiles() {
    QFETCH(QByteArray, source);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(int, records);
    const QString in = writeSource(source);
    QStringList errors;
    Callbacks cb;
    cb.dataError = [&](const QString &e) { errors << e; };
    const Result r = ConvertCommaFile(in, in + QStringLiteral(".tab"), QStringLiteral("x.csv"), cb);
    QCOMPARE(r.ok, ok);
    QCOMPARE(int(r.records), records);
    // A conversion that fails gives its message in the result; one that goes on reports through
    // the callback.
    const QString reported = ok ? errors.join(QLatin1Char('\n')) : r.dataError;
    // An empty expectation needs its own test, since every text starts with an empty one.
    QVERIFY2(error.isEmpty() ? reported.isEmpty() : reported.startsWith(error),
             qPrintable(reported));
    if (source.isEmpty()) {
      QCOMPARE(QFileInfo(in + QStringLiteral(".tab")).size(), 0);
    }
  }

  // Quotes have no meaning in a tab file and stay in the value. A ragged row is written as it is
  // and counted as one error, with the result still ok.
  void tabFiles_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("dataErrors");
    QTest::newRow("tabs and quotes kept")
        << QByteArray("a\t\"b\"\tc\r\n1\t2\t3\r\n") << QStringList{"a|\"b\"|c", "1|2|3"} << 0;
    QTest::newRow("ragged") << QByteArray("a\tb\n1\n") << QStringList{"a|b", "1"} << 1;
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9\tx") << QStringList{"café|x"} << 0;
  }
  void tabFiles() {
    QFETCH(QByteArray, source);
    QFETCH(QStringList, lines);
    QFETCH(int, dataErrors);
    const QString in = writeSource(source);
    int errors = 0;
    Callbacks cb;
    cb.dataError = [&](const QString &) { ++errors; };
    QVERIFY(ConvertTabFile(in, in + QStringLiteral(".tab"), QStringLiteral("x.txt"), cb).ok);
    QCOMPARE(linesOf(in + QStringLiteral(".tab")), lines);
    QCOMPARE(errors, dataErrors);
  }

  // The result is always two lines, the names and the values, each joined by code 11. A line
  // without the separator continues the value above after a CR; the blank line before "Phone"
  // therefore leaves a CR at the end of "first\rsecond\r".
  void messageBodies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("continued value") << "Name: John\r\nNotes: first\r\nsecond\r\n\r\nPhone: 555"
                                     << QStringList{"Name\x0bNotes\x0bPhone", "John\x0b"
                                                                              "first\rsecond\r\x0b"
                                                                              "555"};
    QTest::newRow("trailing blank lines dropped")
        << "Name: John\r\nNotes: first\r\nsecond\r\n\r\nPhone: 555\r\n\r\n\r\n"
        << QStringList{"Name\x0bNotes\x0bPhone", "John\x0b"
                                                 "first\rsecond\r\x0b"
                                                 "555"};
    QTest::newRow("only the first separator splits")
        << "Time: 10:30" << QStringList{"Time", "10:30"};
    // The tab is removed, not turned into a space, and the spaces around the separator are
    // trimmed.
    QTest::newRow("tabs leave the names") << "Cust\tNo : 7" << QStringList{"CustNo", "7"};
    // Text before any name has no field to go to and is dropped, but both lines are still
    // returned.
    QTest::newRow("no separator") << "hello\r\nworld" << QStringList{"", ""};
  }
  void messageBodies() {
    QFETCH(QString, body);
    QFETCH(QStringList, lines);
    QCOMPARE(BodyToIntermediateLines(body, QStringLiteral(":")), lines);
  }

  // What the importers read is what was written: a U+FEFF that begins a
  // field is data (the file's own mark at its start is not).
  void intermediateFieldsReadAsWritten_data() {
    QTest::addColumn<QList<QStringList>>("records");
    const QString bom(QChar(0xFEFF));
    // The hardest place: the reader skips a mark that begins the file, yet must return this one as
    // data.
    QTest::newRow("first field of the file") << QList<QStringList>{{bom + "7", "Ann"}, {"8", "Bo"}};
    QTest::newRow("first field of a later record")
        << QList<QStringList>{{"7", "Ann"}, {bom + "8", "Bo"}};
    QTest::newRow("a later field") << QList<QStringList>{{"7", bom + "Ann", bom}};
    QTest::newRow("two marks") << QList<QStringList>{{bom + bom + "x"}, {bom + bom}};
  }
  void intermediateFieldsReadAsWritten() {
    QFETCH(QList<QStringList>, records);
    // The empty source only reserves an unused name for the intermediate file.
    const QString path = writeSource(QByteArray()) + QStringLiteral(".tab");
    importfile::Writer w;
    w.open(path);
    for (const QStringList &r : records) {
      w.writeLine(r);
    }
    w.close();
    importfile::Reader reader;
    QVERIFY(reader.open(path));
    QList<QStringList> read;
    while (!reader.atEnd()) {
      read << reader.nextRecord();
    }
    QCOMPARE(read, records);
  }
  // The counterpart of the test above: a file made by hand, without the Writer, whose leading mark
  // must not reach the first field.
  void intermediateFileMarkSkipped() {
    const QString path = writeSource(QByteArray("\xEF\xBB\xBF"
                                                "a\x0b"
                                                "b\r\n"));
    importfile::Reader reader;
    QVERIFY(reader.open(path));
    QCOMPARE(reader.nextRecord(), (QStringList{"a", "b"}));
    // The closing CR LF ends the record and doesn't start an empty one.
    QVERIFY(reader.atEnd());
  }

  // A body kept as its own file converts to the same two lines.
  void messageBodyFile() {
    // The body has no line end after its last value; linesOf checks that the output has one.
    const QString in = writeSource(QByteArray("Name: Ann\r\nCity: Ry\xC3\xA5"));
    QVERIFY(ConvertBodyFile(in, in + QStringLiteral(".tab"), QStringLiteral(":")).ok);
    QCOMPARE(linesOf(in + QStringLiteral(".tab")), (QStringList{"Name|City", "Ann|Ryå"}));
  }
};

MDR_TEST(tst_ImportConversion)
#include "tst_ImportConversion.moc"
