// The export file writers on the embedded shop database: one table of
// single values per line writer (field class, options, value -> exact
// text), whole files (spacing, no header, parent and child columns, repeat
// quantity, skipped Nulls, encodings), separated-values files read back by
// Python's csv module and XML documents read by a real parser.
#include "../app/AppFixture.h"
#include "core/RegionalProvider.h"
#include "exports/ExportScripts.h"
#include "exports/ExportWriterFrame.h"
#include "exports/mod35ScheduledExports.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QXmlStreamReader>

using namespace mod35ScheduledExports;

namespace {

// Runs the export writers against table W of the shop database and compares the files they produce
// with exact expected text. Nearly every test takes the same path: fill() replaces the rows of W,
// prepare() resets the shared run state and opens the recordset, the test adjusts options on that
// state, and write() runs the writer for the file type and returns the file's text. The state is
// global and prepare() clears it, so options must be set after prepare() and before the writer
// runs. Log lines are read back from the database to check reported data errors.
const int kProcessId = 7;

// One written value: column, value, stored width and formats.
struct Cell {
  // Must be a field name of W, because fill() passes it straight to setValue().
  QString column;
  rt::Variant value;
};
using Row = QList<Cell>;

// The per-field settings as FieldOptionsOf() takes them. In raw the last digit counts decimals and
// the digits before it give the width: 30 is three characters, 2 is two decimals with no width,
// and 82 is eight places plus two decimals. A column missing from the settings map gets the
// defaults here, 0 and two empty texts.
struct FieldSetting {
  int raw = 0;
  QString f1, f2;
};

// Turns the text of a data row into a typed value, choosing the type by the first letters of the
// column name. N is whole, B is boolean, DT is a date, any other D is a double and the rest stays
// text. The word NULL gives Null for every column, so it cannot be tested as a plain text.
rt::Variant valueOf(const QString &column, const QString &text) {
  if (text == QLatin1String("NULL")) {
    return rt::Variant::null();
  }
  if (column.startsWith(QLatin1Char('N'))) {
    return rt::Variant(text.toInt());
  }
  if (column.startsWith(QLatin1Char('D')) && !column.startsWith(QLatin1String("DT"))) {
    return rt::Variant(text.toDouble());
  }
  if (column.startsWith(QLatin1Char('B'))) {
    return rt::Variant(text == QLatin1String("true"));
  }
  if (column.startsWith(QLatin1String("DT"))) {
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Dates are stored as days since 30 December 1899 with the time as a fraction. 2024-03-05
    // 14:30 becomes 45356 plus 14.5/24, about 45356.604, and 1900-01-01 becomes 2.
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return rt::Variant::fromDate(double(base.msecsTo(t)) / 86400000.0);
  }
  return rt::Variant(text);
}

QString scratchFile(const QString &name) {
  return QDir(mdrtest::scratchDir()).filePath(name);
}

// Returns the messages in key order, so last() is the newest entry. Tests call it right after a
// write to see what that write reported.
QStringList logLines() {
  QStringList lines;
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT LogMessage FROM VavarazoRozezuvLog ORDER BY LogKey"));
  for (; !rs.Eof(); rs.MoveNext()) {
    lines << rt::TextOf(rs.value(0));
  }
  return lines;
}

// The file's text: UTF-16LE after its byte order mark, otherwise
// Windows-1252 (bytes here are ASCII or Latin-1 letters).
QString fileText(const QString &path, bool *bom = nullptr) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  const QByteArray bytes = f.readAll();
  // The byte order mark alone decides how the bytes are decoded; a Unicode file written without
  // one would come back as single-byte text and fail its comparison.
  const bool unicode = bytes.startsWith("\xFF\xFE");
  if (bom) {
    *bom = unicode;
  }
  if (unicode) {
    // Skips the two bytes of the mark and passes a length in UTF-16 units, hence the division by
    // 2: a 10-byte file holds 4 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
  }
  // Latin-1 and Windows-1252 differ from 0x80 to 0x9F, so a euro sign (0x80) does not survive this
  // path. A test that writes one has to compare raw bytes, as encodings() does.
  return QString::fromLatin1(bytes);
}

} // namespace

// Qt Test calls each private slot as a test and runs a slot once per row of its matching _data
// slot. The helpers above the slots share path_ and the global run state, so the tests depend on
// running one after another.
class tst_ExportWriters : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;
  // Keeps en-US formats in force from initTestCase() on; the expected dates and decimals rely on
  // it. regionalDecimal() lays a second provider over it for the length of one test.
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  // The file of the latest prepare() call, which write() and the tests read back.
  QString path_;

  // Rows into the table W, then the state for a writer over the columns.
  void fill(const QList<Row> &rows) {
    // Every call starts from an empty table, so fill({}) is the way to test an export without
    // records.
    gShopConnection.Execute(QStringLiteral("DELETE FROM W"));
    ado::Recordset rs = gShopConnection.OpenKeyset(QStringLiteral("SELECT * FROM W"));
    int key = 0;
    for (const Row &row : rows) {
      rs.AddNew();
      // Numbers the records 1, 2, 3 in list order. The query in prepare() sorts by K, so the
      // expected lines can be written in the same order as the rows. Columns a row does not
      // mention stay Null, which several tests use to get a Null.
      rs.setValue(QStringLiteral("K"), rt::Variant(++key));
      for (const Cell &c : row) {
        rs.setValue(c.column, c.value);
      }
      rs.Update();
    }
  }

  // Builds a complete run state for one writer and returns it, so that a caller can chain further
  // options onto the call. The select items in columns may carry aliases or expressions; settings
  // are looked up by the whole item, so the key for an aliased column is "T AS Total_____2" and
  // not "T". The table needs a column K for the sort.
  ExportRunState &prepare(const QStringList &columns, const QMap<QString, FieldSetting> &settings,
                          int fileType, ado::Connection &from = gShopConnection,
                          const QString &table = QStringLiteral("W"), bool forwardOnly = false) {
    ExportRunState &s = gExportRun();
    // Drops whatever the previous test left behind, including its recordset, group and child
    // columns and header options.
    s.clear();
    s.gExportFileType = fileType;
    const QString sql = QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
                        QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY K");
    s.gExportRecordset = forwardOnly ? from.OpenForwardOnly(sql) : from.OpenReadOnly(sql);
    const int n = s.gExportRecordset.FieldCount();
    // The field lists are indexed from 1, so they hold n + 1 entries and entry 0 stays unused. The
    // same goes for the widths and the text lists below.
    s.gExportFieldIncluded = QList<bool>(n + 1, true);
    s.gExportFieldWidth = QList<int>(n + 1, 0);
    for (QStringList *list :
         {&s.gExportFieldTrueText, &s.gExportFieldFalseText, &s.gExportFieldDateFormat,
          &s.gExportFieldDateMask, &s.gExportFieldNumberFormat, &s.gExportFieldFormat2,
          &s.gExportFieldPadCharacter}) {
      *list = QStringList(n + 1);
    }
    for (int i = 1; i <= n; ++i) {
      // Field i belongs to select item i - 1, so each item must yield exactly one field; a "*" in
      // columns would break the pairing and run past the list.
      const FieldSetting f = settings.value(columns.at(i - 1));
      // Uses the export scripts' own decoding of the options, so the tests cover that step
      // together with the writers.
      const exportscripts::FieldOptions o = exportscripts::FieldOptionsOf(f.raw, f.f1, f.f2);
      s.gExportFieldWidth[i] = o.width;
      s.gExportFieldNumberFormat[i] = o.numberFormat;
      s.gExportFieldTrueText[i] = o.trueText;
      s.gExportFieldFalseText[i] = o.falseText;
      s.gExportFieldDateFormat[i] = o.dateFormat;
      s.gExportFieldDateMask[i] = o.dateMask;
      s.gExportFieldFormat2[i] = o.format2;
      s.gExportFieldPadCharacter[i] = o.padCharacter;
    }
    s.gExportFieldEOL = QStringLiteral("\r");
    s.gExportXMLFileHeader = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    s.gExportXMLRootName = QStringLiteral("DataRoot");
    s.gExportXMLParentName = QStringLiteral("Parent");
    s.gExportXMLChildName = QStringLiteral("Child");
    // A new name for each call keeps a test from reading the file of an earlier export when its
    // own writer produced nothing.
    path_ = scratchFile(
        QStringLiteral("export_%1.out").arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
    s.gExportTempFile = path_;
    return s;
  }

  // Runs the writer for the current file type. An unknown type or a writer that returns false
  // gives a marker text, which then shows up in the failed comparison; an exception passes through
  // to the caller, as nullsThatCannotBeWritten() needs.
  QString write() {
    const ExportWriter *writer = FindExportWriter(gExportRun().gExportFileType);
    if (!writer || !(*writer)()) {
      return QStringLiteral("<not written>");
    }
    return fileText(path_);
  }

  // Removes one final line end and splits at CR LF only. A file that ends in a blank line
  // therefore still ends in an empty entry, and a lone CR or LF inside a value stays within its
  // line.
  static QStringList lines(QString text) {
    if (text.endsWith(QLatin1String("\r\n"))) {
      text.chop(2);
    }
    return text.split(QStringLiteral("\r\n"));
  }

  // Writes the rows' columns with Python's csv module reading the file
  // back: its rows as JSON.
  // The tab file carries no quoting: it is read with none.
  QJsonArray pythonRows(const QString &path, const QString &delimiter) {
    // Without Python the result is an empty array, the same as after a failed run, so a caller
    // that wants to skip has to look for python3 itself.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
      return {};
    }
    QProcess p;
    // The script sees the path as argv[1] and the delimiter as argv[2]. It opens the file with
    // newline='' so that Python does not convert line breaks inside quoted values before the csv
    // module sees them.
    p.start(python,
            {QStringLiteral("-c"),
             QStringLiteral("import csv,json,sys\n"
                            "q = csv.QUOTE_NONE if sys.argv[2] == '\\t' else csv.QUOTE_MINIMAL\n"
                            "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                            "  print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], "
                            "quoting=q))))"),
             path, delimiter});
    p.waitForFinished(30000);
    // Output that is not JSON, such as nothing at all after an error or a timeout, turns into an
    // empty array, and the caller's check of the row count then fails.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
  }

private slots:
  void initTestCase() {
    regional_ = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US"));
    QVERIFY(shop_.open(QStringLiteral("access")));
    // The tests read the log after each write, so the process number and log level are set before
    // the first one runs and go back to 0 in cleanupTestCase().
    gCurrentProcessID = kProcessId;
    gCurrentProcessLogLevel = 2;
    // The first letters of the names matter: valueOf() picks the value type from them. MEMOLINENO
    // and C do not fit its scheme and are filled with typed values by their tests.
    gShopConnection.Execute(
        QStringLiteral("CREATE TABLE W (K LONG, G TEXT(50), T TEXT(100), T2 TEXT(100), N LONG, "
                       "N2 LONG, D DOUBLE, B YESNO, DT DATETIME, M MEMO, MEMOLINENO LONG, C CURRENCY)"));
  }

  void cleanupTestCase() {
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    shop_.close();
  }

  // One value of each class and option, per writer: the data line written.
  void values_data() {
    // The seven columns must match the order of the values in each row and the QFETCH names in
    // values(). Each row becomes one record with one field.
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("f1");
    QTest::addColumn<QString>("f2");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    const QString none;
    // Comma file.
    QTest::newRow("comma text") << 0 << "T" << 0 << none << none << "abc"
                                << "\"abc\"";
    QTest::newRow("comma text quote doubled") << 0 << "T" << 0 << none << none << "say \"hi\""
                                              << "\"say \"\"hi\"\"\"";
    // 30 means a width of 3, so "abcdef" is cut to "abc"; the quotes do not count towards the
    // width.
    QTest::newRow("comma text cut") << 0 << "T" << 30 << none << none << "abcdef"
                                    << "\"abc\"";
    // The placeholder becomes the number of the record being written, which is 1 in a table with
    // one row.
    QTest::newRow("comma text record number") << 0 << "T" << 0 << none << none << "No {RECORDCOUNT}"
                                              << "\"No 1\"";
    QTest::newRow("comma null text") << 0 << "T" << 0 << none << none << "NULL"
                                     << "\"\"";
    QTest::newRow("comma whole") << 0 << "N" << 0 << none << none << "-42"
                                 << "-42";
    QTest::newRow("comma whole padded") << 0 << "N" << 50 << none << "Pad Zeros"
                                        << "42"
                                        << "00042";
    // The sign takes one of the five places and stays in front of the zeros: "-", then 0042.
    QTest::newRow("comma whole padded keeps sign") << 0 << "N" << 50 << none << "Pad Zeros"
                                                   << "-42"
                                                   << "-0042";
    // A number is never cut, because missing digits would change its value: six digits in a width
    // of 3 are written whole and the log gets a data error. values() looks for "too wide" in the
    // row name to expect that entry, so the words must stay in it.
    QTest::newRow("comma whole too wide written in full") << 0 << "N" << 30 << none << "Pad Zeros"
                                                          << "123456"
                                                          << "123456";
    // With zero padding a Null fills its width with zeros, here four of them, instead of leaving
    // the field empty.
    QTest::newRow("comma null padded") << 0 << "N" << 40 << none << "Pad Zeros"
                                       << "NULL"
                                       << "0000";
    QTest::newRow("comma decimal") << 0 << "D" << 2 << none << none << "12.5"
                                   << "12.50";
    // The text before the slash stands for true and the one after it for false. The comma file
    // quotes the result like any text.
    QTest::newRow("comma boolean") << 0 << "B" << 0 << "Yes/No" << none << "true"
                                   << "\"Yes\"";
    // The two formats are joined as they stand, so the blank between date and time comes from the
    // start of the second one.
    QTest::newRow("comma date") << 0 << "DT" << 0 << "mm/dd/yyyy"
                                << " HH:MM"
                                << "2024-03-05 14:30:00"
                                << "03/05/2024 14:30";
    // Without a format the date follows the en-US settings, and a time of midnight is left out.
    QTest::newRow("comma date general") << 0 << "DT" << 0 << none << none << "2024-03-05 00:00:00"
                                        << "3/5/2024";
    // Semicolon file: decimal comma.
    QTest::newRow("semicolon decimal") << 13 << "D" << 2 << none << none << "12.5"
                                       << "12,50";
    QTest::newRow("semicolon text") << 13 << "T" << 0 << none << none << "a;b"
                                    << "\"a;b\"";
    // Tab file: bare texts, tabs become spaces, decimal separator text.
    QTest::newRow("tab text") << 6 << "T" << 0 << none << none << "a\tb"
                              << "a b";
    QTest::newRow("tab text quote bare") << 6 << "T" << 0 << none << none << "12\" pipe"
                                         << "12\" pipe";
    // With no texts given, false is written as the single letter N, without quotes.
    QTest::newRow("tab boolean") << 6 << "B" << 0 << none << none << "false"
                                 << "N";
    // 82 gives eight places before the separator and two after it, 11 characters in all: seven
    // blanks and "7.50".
    QTest::newRow("tab decimal") << 12 << "D" << 82 << none << "."
                                 << "7.5"
                                 << "       7.50";
    // Without a separator text the decimals follow the whole part directly: 7.5 becomes 750, set
    // to the right in 5 + 2 = 7 places.
    QTest::newRow("tab decimal no separator") << 12 << "D" << 52 << none << none << "7.5"
                                              << "    750";
    // Field-delimited file.
    QTest::newRow("fields text") << 2 << "T" << 0 << none << none << "a=b"
                                 << "T=a=b";
    QTest::newRow("fields padded") << 2 << "N" << 60 << none << "Pad Zeros"
                                   << "42"
                                   << "N=000042";
    QTest::newRow("fields decimal") << 2 << "D" << 82 << none << "."
                                    << "1234.5"
                                    << "D=    1234.50";
    // A Null date still writes its name and the equals sign; only the skip option leaves the line
    // out.
    QTest::newRow("fields null date") << 2 << "DT" << 0 << "mm/dd/yyyy" << none << "NULL"
                                      << "DT=";
    // Fixed width.
    QTest::newRow("fixed text") << 9 << "T" << 50 << none << none << "abc"
                                << "abc  ";
    QTest::newRow("fixed text cut") << 9 << "T" << 50 << none << none << "abcdefg"
                                    << "abcde";
    // Whole numbers are set to the right and texts to the left, so "-42" gets two blanks in front
    // at a width of 5.
    QTest::newRow("fixed whole") << 9 << "N" << 50 << none << none << "-42"
                                 << "  -42";
    QTest::newRow("fixed whole padded") << 9 << "N" << 50 << none << "Pad Zeros"
                                        << "-42"
                                        << "-0042";
    QTest::newRow("fixed whole too wide") << 9 << "N" << 20 << none << none << "-123"
                                          << "-123";
    // Midnight on 1 January 1900 stands for an empty date in the fixed-width file and comes out as
    // zeros in the shape of the format. The next row shows that the same day with a time counts as
    // a real date.
    QTest::newRow("fixed empty date")
        << 9 << "DT" << 0 << "mm/dd/yyyy" << none << "1900-01-01 00:00:00"
        << "00/00/0000";
    QTest::newRow("fixed date with time")
        << 9 << "DT" << 0 << "mm/dd/yyyy" << none << "1900-01-01 08:00:00"
        << "01/01/1900";
    QTest::newRow("fixed boolean") << 9 << "B" << 0 << "TRUE/FALSE" << none << "false"
                                   << "FALSE";
    // A Null text has to fill its three places with blanks, or every later field of the line would
    // shift.
    QTest::newRow("fixed null text") << 9 << "T" << 30 << none << none << "NULL"
                                     << "   ";
  }
  void values() {
    QFETCH(int, fileType);
    QFETCH(QString, column);
    QFETCH(int, raw);
    QFETCH(QString, f1);
    QFETCH(QString, f2);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    fill({{{column, valueOf(column, value)}}});
    ExportRunState &s = prepare({column}, {{column, {raw, f1, f2}}}, fileType);
    // The semicolon writer ignores this option and writes its header anyway, which is why the
    // check below takes the last line and not the first.
    s.gExportNoHeader = true;
    const QStringList out = lines(write());
    QCOMPARE(out.last(), expected);
    QCOMPARE(s.gExportRecordCount, 1);
    const bool tooWide = QByteArray(QTest::currentDataTag()).contains("too wide");
    // Checks both directions: a value that is too wide must end the log with a data error, and any
    // other value must not.
    QCOMPARE(logLines().last().startsWith(QLatin1String("Data Error: ")), tooWide);
    if (tooWide) {
      // The line names the field and the record.
      QVERIFY2(logLines().last().contains(QLatin1String("of field \"N\" in record 1 ")),
               qPrintable(logLines().last()));
    }
  }

  // A decimal comma system still writes a point in comma files.
  void regionalDecimal() {
    rt::ScopedRegionalProvider german(QStringLiteral("de-DE"));
    fill({{{QStringLiteral("D"), rt::Variant(7.5)}}});
    // The first type must keep the point although the system separator is a comma; the second
    // writes a comma under either setting. The German provider ends with the function, so later
    // tests see en-US again.
    for (auto [type, expected] : {std::pair{0, "7.50"}, std::pair{13, "7,50"}}) {
      prepare({QStringLiteral("D")}, {{QStringLiteral("D"), {2, {}, {}}}}, type).gExportNoHeader =
          true;
      QCOMPARE(lines(write()).last(), QString::fromLatin1(expected));
    }
  }

  // A value too wide for its field is named with its record in the log.
  void tooWideNamesItsRecord() {
    // At a width of 3, 12 fits and becomes "012" while 123456 does not. Putting the bad value
    // second shows that the log counts records and does not just report 1.
    fill({{{QStringLiteral("N"), rt::Variant(12)}}, {{QStringLiteral("N"), rt::Variant(123456)}}});
    prepare({QStringLiteral("N")}, {{QStringLiteral("N"), {30, {}, QStringLiteral("Pad Zeros")}}},
            9);
    QCOMPARE(lines(write()), (QStringList{"012", "123456"}));
    QVERIFY2(logLines().last().contains(QLatin1String("of field \"N\" in record 2 ")),
             qPrintable(logLines().last()));
  }

  // The field class of each data type a driver may report.
  void fieldClasses_data() {
    using writerframe::FieldClass;
    QTest::addColumn<int>("adoType");
    QTest::addColumn<int>("fieldClass");
    QTest::newRow("adBoolean") << 11 << int(FieldClass::Boolean);
    QTest::newRow("adInteger") << 3 << int(FieldClass::Whole);
    QTest::newRow("adCurrency") << 6 << int(FieldClass::Decimal);
    // The two exact number types differ on purpose: 131 is formatted as a decimal, while 14 goes
    // to Other and is written as it reads.
    QTest::newRow("adNumeric") << 131 << int(FieldClass::Decimal);
    QTest::newRow("adDecimal keeps its digits") << 14 << int(FieldClass::Other);
    QTest::newRow("adDBTimeStamp") << 135 << int(FieldClass::Date);
    QTest::newRow("adVarWChar") << 202 << int(FieldClass::Text);
    QTest::newRow("adLongVarChar") << 201 << int(FieldClass::Text);
    QTest::newRow("adChar") << 129 << int(FieldClass::Other);
    QTest::newRow("adWChar") << 130 << int(FieldClass::Other);
    QTest::newRow("adGUID") << 72 << int(FieldClass::Other);
  }
  void fieldClasses() {
    QFETCH(int, adoType);
    QFETCH(int, fieldClass);
    QCOMPARE(int(writerframe::ClassOf(adoType)), fieldClass);
  }

  // CHAR and NCHAR columns of a server database: written as they read,
  // Null as nothing, quoted only where the record needs it, no placeholder
  // or line-break replacement.
  void serverFixedLengthTexts() {
    if (!apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    ado::Connection server;
    server.Open(apptest::peerText(mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE")), 3);
    // The server may be shared with other runs, so the table gets a random name.
    const QString table =
        QStringLiteral("MDR_ex%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    server.Execute(QStringLiteral("CREATE TABLE %1 (K INT, C CHAR(20), W NCHAR(20))").arg(table));
    // The doubled backslash reaches the server as \n, which it stores as a line feed.
    server.Execute(
        QStringLiteral("INSERT INTO %1 VALUES (1,'a,b','No {RECORDCOUNT}'),(2,NULL,'say \"hi\"'),"
                       "(3,'x\\ny','plain')")
            .arg(table));
    prepare({QStringLiteral("C"), QStringLiteral("W")}, {}, 0, server, table);
    // Checks that the driver really reports a fixed-length type. If it reported a variable-length
    // text, the columns would fall into the Text class and the expectations below would not apply.
    const int charType = gExportRun().gExportRecordset.Field(0).type;
    QVERIFY2(charType == ado::adChar || charType == ado::adWChar,
             qPrintable(QString::number(charType)));
    gExportRun().gExportNoHeader = true;
    const QString written = write();
    // The recordset is closed and the table dropped before the comparison, because a failing
    // QCOMPARE leaves the function at once and would leave the table on the server.
    gExportRun().gExportRecordset.Close();
    server.Execute(QStringLiteral("DROP TABLE ") + table);
    // Record 1 is quoted for its comma and keeps the placeholder text, record 2 starts with
    // nothing for the Null, and record 3 is quoted for its line feed. Text columns would be quoted
    // throughout and have the placeholder replaced.
    QCOMPARE(lines(written),
             (QStringList{"\"a,b\",No {RECORDCOUNT}", ",\"say \"\"hi\"\"\"", "\"x\ny\",plain"}));
  }

  void nullsThatCannotBeWritten_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("column");
    for (int type : {0, 2, 6, 9, 13}) {
      QTest::addRow("decimal %d", type) << type << "D";
    }
  }
  void nullsThatCannotBeWritten() {
    QFETCH(int, fileType);
    QFETCH(QString, column);
    // Only K is filled, so the decimal column D is Null.
    fill({{{QStringLiteral("K"), rt::Variant(1)}}});
    prepare({column}, {}, fileType);
    // A Null decimal has no written form in these types, so the writer raises an error instead of
    // writing a guess such as 0.
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, write());
    // Left out when Nulls are skipped.
    prepare({QStringLiteral("K"), column}, {}, fileType).gExportSkipNullFields = true;
    // The second export includes K, so the record still has a field to write once the Null is left
    // out. The check only looks for the marker that write() returns on failure.
    gExportRun().gExportNoHeader = true;
    QVERIFY(!write().contains(QLatin1String("<not")));
  }

  // Whole files: spacing, captions, no header, skipped Nulls, Unicode.
  void layout_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("noHeader");
    QTest::addColumn<bool>("skipNulls");
    QTest::addColumn<QStringList>("expected");
    // The first empty entry is the top spacing and the later ones follow each record. In the
    // caption the five underscores of the alias shrink to one, giving Total_2.
    QTest::newRow("comma") << 0 << false << false
                           << QStringList{"", "\"Total_2\",\"N\"", "\"a\",1", "", "\"\",2", ""};
    QTest::newRow("comma no header")
        << 0 << true << false << QStringList{"", "\"a\",1", "", "\"\",2", ""};
    // A skipped Null takes its delimiter with it, so the second record is just "2" and its columns
    // no longer line up with the first.
    QTest::newRow("comma skip nulls")
        << 0 << true << true << QStringList{"", "\"a\",1", "", "2", ""};
    QTest::newRow("semicolon ignores no header")
        << 13 << true << false << QStringList{"", "\"Total_2\";\"N\"", "\"a\";1", "", "\"\";2", ""};
    QTest::newRow("tab") << 6 << false << false
                         << QStringList{"", "Total_2\tN", "a\t1", "", "\t2", ""};
    // Here the name ends at the five underscores, so Total_____2 is written as Total, unlike the
    // captions of the comma and tab files.
    QTest::newRow("fields") << 2 << false << true
                            << QStringList{"", "Total=a", "N=1", "", "N=2", ""};
    // No caption line appears even though the header is not switched off. The Null text keeps its
    // three places, which puts the 2 in the fourth.
    QTest::newRow("fixed") << 9 << false << false << QStringList{"", "a  1", "", "   2", ""};
  }
  void layout() {
    QFETCH(int, fileType);
    QFETCH(bool, noHeader);
    QFETCH(bool, skipNulls);
    QFETCH(QStringList, expected);
    // The second row leaves T out, which makes it the Null that the skip rows of the data are
    // about.
    fill({{{QStringLiteral("T"), rt::Variant("a")}, {QStringLiteral("N"), rt::Variant(1)}},
          {{QStringLiteral("N"), rt::Variant(2)}}});
    ExportRunState &s =
        prepare({QStringLiteral("K"), QStringLiteral("T AS Total_____2"), QStringLiteral("N")},
                {{QStringLiteral("T AS Total_____2"), {30, {}, {}}}}, fileType);
    s.gExportGroupColumns = 1; // K is never written
    s.gExportTopSpacing = 1;
    s.gExportRowSpacing = 1;
    s.gExportNoHeader = noHeader;
    s.gExportSkipNullFields = skipNulls;
    QCOMPARE(lines(write()), expected);
  }

  void encodings() {
    // The ä and the euro sign exist in Windows-1252, as 0xE4 and 0x80; the last two characters do
    // not, so they become two question marks and the log counts 2.
    fill({{{QStringLiteral("T"), rt::Variant(QStringLiteral("Käse \u20AC \u0416\u4E2D"))}}});
    ExportRunState &s = prepare({QStringLiteral("T")}, {}, 0);
    s.gExportNoHeader = true;
    QFile::remove(path_);
    (*FindExportWriter(0))();
    // Reads the raw bytes because fileText() would turn 0x80 into a control character instead of
    // the euro sign.
    QFile f(path_);
    f.open(QIODevice::ReadOnly);
    QCOMPARE(f.readAll(), QByteArray("\"K\xE4se \x80 ??\"\r\n"));
    QVERIFY2(logLines().last().startsWith(QLatin1String("2 characters that the ANSI code page "
                                                        "cannot hold written as \"?\"")),
             qPrintable(logLines().last()));
    prepare({QStringLiteral("T")}, {}, 0).gExportUnicode = true;
    gExportRun().gExportNoHeader = true;
    bool bom = false;
    (*FindExportWriter(0))();
    QCOMPARE(fileText(path_, &bom), QStringLiteral("\"Käse \u20AC \u0416\u4E2D\"\r\n"));
    QVERIFY(bom);
  }

  // A forward-only read gives the separated-values writers the values the
  // field's rules leave alone in the database's own form, which they write
  // without a text of their own: every file is byte for byte the file a
  // static read of the same rows writes, and so are those of the writers
  // that read every value as text.
  void forwardOnlyWritesTheSame_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("unicode");
    QTest::addColumn<bool>("skipNulls");
    QTest::addColumn<bool>("formats");
    // Six types with three switches give 48 rows, and each one exports the same five records
    // twice.
    for (const int type : {0, 13, 6, 2, 9, 7}) {
      for (const bool unicode : {false, true}) {
        for (const bool skipNulls : {false, true}) {
          for (const bool formats : {false, true}) {
            QTest::addRow("type %d%s%s%s", type, unicode ? ", unicode" : "",
                          skipNulls ? ", skip nulls" : "", formats ? ", formats" : "")
                << type << unicode << skipNulls << formats;
          }
        }
      }
    }
  }
  void forwardOnlyWritesTheSame() {
    QFETCH(int, fileType);
    QFETCH(bool, unicode);
    QFETCH(bool, skipNulls);
    QFETCH(bool, formats);
    // Every record gets a value for D and C, since a Null decimal makes most of these writers
    // raise an error when Nulls are not skipped.
    auto row = [](const QString &t, const QString &t2, const rt::Variant &n, double d,
                  double c) {
      return Row{{QStringLiteral("G"), rt::Variant("g")}, {QStringLiteral("T"), rt::Variant(t)},
                 {QStringLiteral("T2"), rt::Variant(t2)}, {QStringLiteral("N"), n},
                 {QStringLiteral("D"), rt::Variant(d)},   {QStringLiteral("C"), rt::Variant(c)},
                 {QStringLiteral("B"), rt::Variant(d > 1)}};
    };
    // The values sit at the edges of the formats: the largest and smallest 32-bit whole numbers,
    // characters inside and outside the code page, a negative zero, and amounts of half a unit in
    // the fourth decimal. The smallest number is written as a subtraction because 2147483648 alone
    // does not fit an int.
    QList<Row> rows{
        row("plain", QStringLiteral("K\u00E4se \u00C4\u00D6\u00DC \u00F1 \u00FF \u00A0"),
            rt::Variant(42), 3, 2.5),
        row("say \"hi\" {RECORDCOUNT}", QStringLiteral("\u20AC \u0416 \u4E2D \U0001F600 \u0081"),
            rt::Variant(2147483647), 0.5, -2.5),
        row("", "tab\there", rt::Variant(int(-2147483647 - 1)), 1e16, 123456789.9999),
        row("line\r\nbreak", "a,b;c", rt::Variant::null(), -7.5, 0.00005),
        row("x", "y", rt::Variant(-1), -0.0, -0.00005)};
    // Only the first record fills these three columns, so the others test them as Null.
    rows[0] << Cell{QStringLiteral("N2"), rt::Variant(-7)}
            << Cell{QStringLiteral("M"), rt::Variant("memo")}
            << Cell{QStringLiteral("DT"), valueOf(QStringLiteral("DT"), "2024-03-05 14:30:00")};
    fill(rows);
    // Values stored otherwise than the program stores them: a text that is
    // not UTF-8, one with a byte order mark, a control character; texts and
    // reals in whole-number columns, a text in a double column, a whole
    // number too large for the quick digits.
    QSqlQuery odd(gShopConnection.database());
    for (const char *sql :
         {"UPDATE W SET T = CAST(x'C3' AS TEXT), T2 = CAST(x'EFBBBF41' AS TEXT), "
          "G = CAST(x'C280' AS TEXT), N = 'abc', N2 = 2.5 WHERE K = 4",
          "UPDATE W SET N2 = 5000000000000000, M = 12, D = '1.5' WHERE K = 5"}) {
      QVERIFY2(odd.exec(QString::fromLatin1(sql)), qPrintable(odd.lastError().text()));
    }
    // The last item is an expression, a field that has no declared column type behind it.
    const QStringList columns{"K", "G", "T", "T2", "N", "N2", "D", "C", "B", "DT", "M", "K * 2 AS E"};
    QMap<QString, FieldSetting> settings;
    // Without formats the map stays empty and every field uses the defaults; with them, cutting,
    // zero padding, decimals, boolean texts and a date format are all in play.
    if (formats) {
      settings = {{"T", {30, {}, {}}},
                  {"N", {50, {}, QStringLiteral("Pad Zeros")}},
                  {"D", {2, {}, {}}},
                  {"C", {0, {}, QStringLiteral(".")}},
                  {"B", {0, QStringLiteral("Yes/No"), {}}},
                  {"DT", {0, QStringLiteral("mm/dd/yyyy"), {}}}};
    }
    QList<QByteArray> written;
    QStringList logged;
    // The static read comes first, so entry 0 of both lists is the reference for the forward-only
    // read in entry 1.
    for (const bool forwardOnly : {false, true}) {
      ExportRunState &s =
          prepare(columns, settings, fileType, gShopConnection, QStringLiteral("W"), forwardOnly);
      s.gExportUnicode = unicode;
      s.gExportSkipNullFields = skipNulls;
      QVERIFY((*FindExportWriter(fileType))());
      QFile f(path_);
      QVERIFY(f.open(QIODevice::ReadOnly));
      written << f.readAll();
      QCOMPARE(s.gExportRecordCount, int(rows.size()));
      // Each prepare() makes a new file name, so the path is replaced before the two log lines can
      // be compared.
      logged << logLines().last().replace(path_, QStringLiteral("FILE"));
      s.gExportRecordset.Close();
    }
    // Two empty or nearly empty files would also be equal, so this makes sure that there is real
    // content to compare.
    QVERIFY(written.at(0).size() > 100);
    QCOMPARE(written.at(1), written.at(0));
    QCOMPARE(logged.at(1), logged.at(0));
  }

  // A text cut to its width in the middle of a character outside the code
  // page: one "?" for the half that is left, and what follows it is kept.
  void cutCharacterKeepsWhatFollows_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("expected");
    // The emoji takes two UTF-16 units, so a width of 3 keeps "ab" and only its first half. That
    // half must become one question mark without swallowing the tab or the field behind it.
    QTest::newRow("tab") << 6 << "ab?\t5";
    QTest::newRow("fixed") << 9 << "ab?    5";
  }
  void cutCharacterKeepsWhatFollows() {
    QFETCH(int, fileType);
    QFETCH(QString, expected);
    fill({{{QStringLiteral("T"), rt::Variant(QStringLiteral("ab\U0001F600"))},
           {QStringLiteral("N"), rt::Variant(5)}}});
    prepare({QStringLiteral("T"), QStringLiteral("N")},
            {{QStringLiteral("T"), {30, {}, {}}}, {QStringLiteral("N"), {50, {}, {}}}}, fileType)
        .gExportNoHeader = true;
    QCOMPARE(lines(write()).last(), expected);
  }

  // Parent columns G, child columns T and N (from the second to the third
  // written field), records 1 and 2 of one parent, 3 of another.
  void parentChild_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QStringList>("expected");
    // Record 2 has the same parent as record 1, so its parent columns G and T2 are written as
    // empty texts while the child columns are written as usual.
    QTest::newRow("comma") << 0 << false
                           << QStringList{"\"p1\",\"a\",1,\"x\"", "\"\",\"b\",2,\"\"",
                                          "\"p2\",\"c\",3,\"y\""};
    // With the repeat option the first child column N is a quantity: it is not written itself, and
    // its record is written that many times. Quantities of 1, 2 and 3 give six lines.
    QTest::newRow("comma repeat quantity")
        << 0 << true << QStringList{"\"p1\",\"a\",\"x\"", "\"\",\"b\",\"\"", "\"\",\"b\",\"\"",
                                    "\"p2\",\"c\",\"y\"", "\"\",\"c\",\"\"", "\"\",\"c\",\"\""};
    QTest::newRow("fields") << 2 << false << QStringList{"G=p1", "T=a",  "N=1", "T2=x", "T=b",
                                                         "N=2",  "G=p2", "T=c", "N=3",  "T2=y"};
    QTest::newRow("fields repeat quantity")
        << 2 << true
        << QStringList{"G=p1", "T=a", "T2=x", "T=b", "T=b", "G=p2", "T=c", "T=c", "T=c", "T2=y"};
    // The fixed-width file puts a tab in place of each parent value it leaves out, hence one at
    // either end of the second line.
    QTest::newRow("fixed") << 9 << false << QStringList{"p1a  1x", "\tb  2\t", "p2c  3y"};
  }
  void parentChild() {
    QFETCH(int, fileType);
    QFETCH(bool, repeat);
    QFETCH(QStringList, expected);
    auto row = [](const char *g, const char *t, int n, const char *t2) {
      return Row{{QStringLiteral("G"), rt::Variant(g)},
                 {QStringLiteral("T"), rt::Variant(t)},
                 {QStringLiteral("N"), rt::Variant(n)},
                 {QStringLiteral("T2"), rt::Variant(t2)}};
    };
    fill({row("p1", "a", 1, "x"), row("p1", "b", 2, "x"), row("p2", "c", 3, "y")});
    const QStringList columns{"G", "N", "T", "T2"};
    // The quantity has to be the first child column, so N moves ahead of T for the repeat rows.
    // Settings go by name and are not affected by the order.
    ExportRunState &s = prepare(repeat ? columns : QStringList{"G", "T", "N", "T2"},
                                {{"T", {20, {}, {}}}, {"N", {20, {}, {}}}}, fileType);
    // These positions count from 1, so 2 to 3 covers the two middle columns, and G and T2 on
    // either side belong to the parent.
    s.gExportFirstChildColumn = 2;
    s.gExportLastChildColumn = 3;
    s.gExportChildRepeat = repeat;
    s.gExportNoHeader = true;
    QCOMPARE(lines(write()), expected);
    // With the parent columns repeated every record is written in full.
    s.gExportRecordset.MoveFirst();
    s.gExportRepeatParentColumns = true;
    // Only the fixed-width file marks left-out parent values with tabs, so this check tells
    // something for that type alone.
    QVERIFY(!lines(write()).join(QLatin1Char('|')).contains(QLatin1String("\t")));
  }

  void memoLines() {
    // 45 characters at a memo width of 20 make three lines of 20, 20 and 5, the last one filled up
    // with blanks.
    const QString text = QStringLiteral("0123456789abcdefghijABCDEFGHIJklmnopqrstUVWXY");
    fill({{{QStringLiteral("T"), rt::Variant("Smith")},
           {QStringLiteral("MEMOLINENO"), rt::Variant(0)},
           {QStringLiteral("M"), rt::Variant(text)}}});
    // The line number column is stored as 0 but written as 001, 002 and 003, counting the pieces
    // of the memo. The other columns repeat on each line.
    ExportRunState &s =
        prepare({QStringLiteral("T"), QStringLiteral("MEMOLINENO"), QStringLiteral("M AS Memo")},
                {{QStringLiteral("T"), {80, {}, {}}},
                 {QStringLiteral("MEMOLINENO"), {30, {}, QStringLiteral("Pad Zeros")}},
                 {QStringLiteral("M AS Memo"), {200, {}, {}}}},
                9);
    QCOMPARE(lines(write()),
             (QStringList{"Smith   0010123456789abcdefghij", "Smith   002ABCDEFGHIJklmnopqrst",
                          "Smith   003UVWXY               "}));
  }

  // Values that a careless writer would break the file with: Python's csv
  // module reads back exactly what was stored. The tab file writes its
  // values bare, so a line break inside one is not for it.
  void separatedFilesParseBack_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("delimiter");
    QTest::newRow("comma") << 0 << ",";
    QTest::newRow("semicolon") << 13 << ";";
    QTest::newRow("tab") << 6 << "\t";
    QTest::newRow("tab, tsv") << 14 << "\t";
  }
  void separatedFilesParseBack() {
    QFETCH(int, fileType);
    QFETCH(QString, delimiter);
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
      QSKIP("python3 not found");
    }
    // The lone quote and the empty text are the hard cases for quoting, and the tab shows which
    // files replace it with a blank.
    QStringList texts{"plain", "a,b", "a;b", "say \"hi\"", "\"", "", "x\ty"};
    const bool tab = delimiter == QLatin1String("\t");
    if (!tab) {
      texts << "line\nbreak"
            << "cr\rlf";
    }
    QList<Row> rows;
    for (const QString &t : texts) {
      // The fixed 5 in the second column shows that a value did not run into the field after it.
      rows << Row{{QStringLiteral("T"), rt::Variant(t)}, {QStringLiteral("N"), rt::Variant(5)}};
    }
    fill(rows);
    prepare({QStringLiteral("T"), QStringLiteral("N")}, {}, fileType);
    write();
    const QJsonArray back = pythonRows(path_, delimiter);
    // One row more than the texts, for the header. This also catches a failed Python run, which
    // gives no rows.
    QCOMPARE(back.size(), texts.size() + 1);
    QCOMPARE(back.at(0).toArray().at(0).toString(), QStringLiteral("T"));
    for (int i = 0; i < texts.size(); ++i) {
      QString stored = texts.at(i);
      if (tab) {
        // The tab writer replaces tabs in values with blanks, so that is what has to come back.
        stored.replace(QLatin1Char('\t'), QLatin1Char(' '));
      }
      const QJsonArray fields = back.at(i + 1).toArray();
      QCOMPARE(fields.size(), 2);
      QCOMPARE(fields.at(0).toString(), stored);
      QCOMPARE(fields.at(1).toString(), QStringLiteral("5"));
    }
  }

  // The XML document: names made valid, values escaped, nesting by parent
  // and child columns, read back by a parser.
  void xmlDocument() {
    auto row = [](const char *g, const char *t, int n) {
      return Row{{QStringLiteral("G"), rt::Variant(g)},
                 {QStringLiteral("T"), rt::Variant(t)},
                 {QStringLiteral("N"), rt::Variant(n)}};
    };
    // The literal is split after \x01 because the c of "char" would otherwise be read as part of
    // the hexadecimal number.
    fill({row("p1", "a<b & 'c' \"{RECORDCOUNT}\"", 1),
          row("p1",
              "bad\x01"
              "char",
              2),
          row("p2", "&lt;", 3)});
    // Each alias breaks a rule for XML names. The blank in Unit Price is dropped, 1st_____x is cut
    // at the five underscores and gets a leading underscore, and the slash in a/b becomes an
    // underscore.
    ExportRunState &s = prepare({QStringLiteral("G AS [Unit Price]"),
                                 QStringLiteral("T AS [1st_____x]"), QStringLiteral("N AS [a/b]")},
                                {}, 7);
    s.gExportFirstChildColumn = 2;
    s.gExportLastChildColumn = 3;
    // In this name the blank becomes an underscore, Line_Item, whereas a blank in a field name is
    // dropped.
    s.gExportXMLChildName = QStringLiteral("Line Item");
    bool bom = false;
    write();
    const QString doc = fileText(path_, &bom);
    // The XML file comes out as UTF-16 with its mark although this test never sets gExportUnicode.
    QVERIFY(bom);
    QVERIFY2(doc.contains(QLatin1String("a&lt;b &amp; &apos;c&apos; &quot;1&quot;")),
             qPrintable(doc));
    // The stored text already looks like an escape, so its ampersand must be escaped again for a
    // parser to return the original.
    QVERIFY(doc.contains(QLatin1String("<_1st>&amp;lt;</_1st>")));
    QVERIFY(logLines().join('\n').contains(QLatin1String("Data Error: 1 character that XML "
                                                         "cannot hold left out")));
    QXmlStreamReader xml(doc);
    QStringList seen;
    while (!xml.atEnd()) {
      if (xml.readNext() == QXmlStreamReader::StartElement) {
        seen << xml.name().toString();
        if (xml.name() == QLatin1String("_1st") || xml.name() == QLatin1String("UnitPrice")) {
          // readElementText() moves on to the end tag and fails on nested elements, so it is used
          // only for fields that hold plain text.
          seen.last() += QLatin1Char('=') + xml.readElementText();
        }
      }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // The two records of p1 share one Parent with two Line_Item elements, and p2 opens a new one.
    // The control character is gone from "badchar".
    QCOMPARE(seen, (QStringList{"DataRoot", "Parent", "UnitPrice=p1", "Line_Item",
                                "_1st=a<b & 'c' \"1\"", "a_b", "Line_Item", "_1st=badchar", "a_b",
                                "Parent", "UnitPrice=p2", "Line_Item", "_1st=&lt;", "a_b"}));
  }

  void xmlEmptyAndGrouped() {
    fill({});
    // An empty file header still takes up its line, and without records the root element is opened
    // and closed with nothing inside.
    prepare({QStringLiteral("T")}, {}, 7).gExportXMLFileHeader.clear();
    QCOMPARE(lines(write()), (QStringList{"", "<DataRoot>", "</DataRoot>"}));

    auto row = [](const char *g, const char *t) {
      return Row{{QStringLiteral("G"), rt::Variant(g)}, {QStringLiteral("T"), rt::Variant(t)}};
    };
    fill({row("g1", "a"), row("g1", "b"), row("g2", "c")});
    ExportRunState &s = prepare({QStringLiteral("G"), QStringLiteral("T")}, {}, 7);
    // The first column only decides the groups: a change of G closes one Group element and opens
    // the next, and G itself is not written among the fields.
    s.gExportGroupColumns = 1;
    // Each group takes one row of this query, so the order by G has to match the order in which
    // the groups appear.
    s.gExportHeaderQuery = QStringLiteral("SELECT DISTINCT G AS Name FROM W ORDER BY G");
    // K<3 yields two rows, one for each group. The placeholder reads 3 in both footers, even in
    // the one that follows only two records.
    s.gExportFooterQuery =
        QStringLiteral("SELECT '{RECORDCOUNT}' AS Seen FROM W WHERE K<3 ORDER BY K");
    QCOMPARE(lines(write()), (QStringList{"<?xml version=\"1.0\" encoding=\"UTF-16\"?>",
                                          "<DataRoot>",
                                          "  <Group>",
                                          "    <Name>g1</Name>",
                                          "    <Parent>",
                                          "      <T>a</T>",
                                          "    </Parent>",
                                          "    <Parent>",
                                          "      <T>b</T>",
                                          "    </Parent>",
                                          "    <Seen>3</Seen>",
                                          "  </Group>",
                                          "  <Group>",
                                          "    <Name>g2</Name>",
                                          "    <Parent>",
                                          "      <T>c</T>",
                                          "    </Parent>",
                                          "    <Seen>3</Seen>",
                                          "  </Group>",
                                          "</DataRoot>"}));
    // The test never sets this value itself; it is expected to be 1 once the grouped export has
    // run.
    QCOMPARE(s.gExportGroupSpacing, 1);
  }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code has to be included here,
// after the class is complete.
MDR_TEST(tst_ExportWriters)
#include "tst_ExportWriters.moc"
