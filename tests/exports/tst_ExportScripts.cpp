// The text rules of export definitions: file-name wildcards, the
// miscellaneous settings, query parameters with custom-option conditions,
// the WHERE placement in data and pre/post queries, script lines, field
// options and the catalogue's script variants.
#include "core/RegionalProvider.h"
#include "database/DatabaseGlobals.h"
#include "exports/ExportCatalogue.h"
#include "exports/ExportScripts.h"

#include "mdrtest.h"

#include <QTest>

using namespace exportscripts;
using mod35ScheduledExports::ExportRunState;

namespace {

// Puts CRLF between the lines and none after the last. The scripts need this pair: scriptMisc()
// shows that a bare line feed does not end a line.
QString crlf(QStringList lines) {
  return lines.join(QStringLiteral("\r\n"));
}

// Each case begins with a cleared state, so nothing a previous script has set is carried into it.
ExportRunState fresh() {
  ExportRunState s;
  s.clear();
  return s;
}

// The state's query-parameter results as one line.
QString summary(const ExportRunState &s) {
  QStringList parts;
  // The slots are numbered from 1 to 20, and index 0 is not looked at. Only filled slots are
  // written, so an empty summary means that the script set nothing.
  for (int n = 1; n <= 20; ++n) {
    if (!s.ExportQueryConditions[n].isEmpty()) {
      parts << QStringLiteral("W%1=%2").arg(n).arg(s.ExportQueryConditions[n]);
    }
    if (!s.ExportQueryValues[n].isEmpty()) {
      parts << QStringLiteral("V%1=%2").arg(n).arg(s.ExportQueryValues[n]);
    }
  }
  if (!s.ExportOrderBy.isEmpty()) {
    parts << QStringLiteral("O=") + s.ExportOrderBy;
  }
  if (s.gExportUnicode) {
    parts << QStringLiteral("unicode");
  }
  if (s.gExportNoHeader) {
    parts << QStringLiteral("noheader");
  }
  if (s.gExportChildRepeat) {
    parts << QStringLiteral("childrepeat");
  }
  // One spacing other than 0 brings out all three, so a skipped setting shows as 0, as in
  // "spacing=2/0/3".
  if (s.gExportTopSpacing || s.gExportRowSpacing || s.gExportGroupSpacing) {
    parts << QStringLiteral("spacing=%1/%2/%3")
                 .arg(s.gExportTopSpacing)
                 .arg(s.gExportRowSpacing)
                 .arg(s.gExportGroupSpacing);
  }
  return parts.join(QLatin1Char(';'));
}

using Options = QMap<QString, QString>;

} // namespace

// The tests hand plain texts to the rule functions and compare what comes back or what is left in
// an ExportRunState. No shop is opened: stored options are supplied through a callback.
class tst_ExportScripts : public QObject {
  Q_OBJECT

private slots:
  void fileNameWildcards_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("base");
    // Ten to the power of the number of # marks that were used, or 0 when the name holds no
    // number. NextFileNumber() takes it to know where to wrap.
    QTest::addColumn<int>("modulus");
    QTest::newRow("date and number")
        << "Orders_{yyyymmdd}_{####}" << 7 << "Orders_20210331_0007" << 10000;
    QTest::newRow("short date and times")
        << "{yymmdd}-{hhmmss}-{hhmm}" << 1 << "210331-140509-1405" << 0;
    // Only the widest group of # marks is filled: with 5 the four marks give 0005, and the
    // narrower group stays as text.
    QTest::newRow("widest only") << "A{####}B{##}" << 5 << "A0005B{##}" << 10000;
    // The same width may occur more than once, and each place gets the number.
    QTest::newRow("twice") << "{###}_{###}" << 12 << "012_012" << 1000;
    // The width is a minimum: 12345 in three places is padded no further and not cut either, while
    // the modulus stays at 1000.
    QTest::newRow("more digits kept") << "{###}" << 12345 << "12345" << 1000;
    QTest::newRow("six") << "{######}" << 999999 << "999999" << 1000000;
    // The date and time wildcards are recognised in lower case only.
    QTest::newRow("upper case stays") << "{YYYYMMDD}{HHMM}" << 1 << "{YYYYMMDD}{HHMM}" << 0;
    QTest::newRow("none") << "plain" << 3 << "plain" << 0;
  }
  void fileNameWildcards() {
    QFETCH(QString, stored);
    QFETCH(int, number);
    // Dates are counted in days from 30 December 1899, and the time is the fraction of a day:
    // 14:05:09 is 50709 of 86400 seconds.
    const double date = QDate(1899, 12, 30).daysTo(QDate(2021, 3, 31));
    const double time = (14 * 3600 + 5 * 60 + 9) / 86400.0;
    const FileName name = ExpandFileNameWildcards(stored, number, date, time);
    QTEST(name.baseName, "base");
    QTEST(name.modulus, "modulus");
  }

  void nextFileNumber_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("modulus");
    QTest::addColumn<int>("next");
    QTest::newRow("advance") << 7 << 10000 << 8;
    QTest::newRow("wraps") << 9999 << 10000 << 0;
    // One is added before the remainder is taken: 12346 modulo 1000 leaves 346.
    QTest::newRow("wide number") << 12345 << 1000 << 346;
    QTest::newRow("two digits") << 99 << 100 << 0;
    // Without a number in the name the modulus is 0. The counter then stays as it is, and nothing
    // is divided by 0.
    QTest::newRow("no wildcard") << 41 << 0 << 41;
  }
  void nextFileNumber() {
    QFETCH(int, number);
    QFETCH(int, modulus);
    QTEST(NextFileNumber(number, modulus), "next");
  }

  void scriptMisc() {
    ExportRunState s = fresh();
    // An empty script leaves the defaults in place, and no decoding function is needed for it.
    ParseScriptMisc(QString(), s, {});
    QCOMPARE(s.gExportXMLRootName, QStringLiteral("DataRoot"));
    QCOMPARE(s.gExportXMLFileHeader, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
    QVERIFY(!s.gExportSkipNullFields && s.gExportGroupColumns == 0);

    s = fresh();
    // Each line tries one reading rule, checked in the same order below. The function passed in
    // works on the EncryptedData1 value, so "secret" arrives as "SECRET".
    ParseScriptMisc(crlf({"HeaderQuery=SELECT * FROM T WHERE A=B", "SkipNullFields=False",
                          "GroupColumns=2x", "FirstChildColumn=abc", "XMLRootName=One",
                          "XMLRootName=Two", "RepeatParentColumns =True", "xmlparentname=P",
                          "XMLFileHeader=", "EncryptedData1=secret"}),
                    s, [](const QString &v) { return v.toUpper(); });
    // A line is split at its first equals sign only, so the condition inside the query survives.
    QCOMPARE(s.gExportHeaderQuery, QStringLiteral("SELECT * FROM T WHERE A=B"));
    // The flag is on although the value says False; the word after the sign is not read as a
    // Boolean.
    QVERIFY(s.gExportSkipNullFields);
    // Leading digits count and the rest is ignored, so "2x" gives 2; "abc" has none and gives 0.
    QCOMPARE(s.gExportGroupColumns, 2);
    QCOMPARE(s.gExportFirstChildColumn, 0);
    // When a setting is repeated, the later line wins.
    QCOMPARE(s.gExportXMLRootName, QStringLiteral("Two"));
    // The key was written with a space before the equals sign, so it is not recognised. The
    // lower-case xmlparentname fails likewise, and its default stays.
    QVERIFY(!s.gExportRepeatParentColumns);
    QCOMPARE(s.gExportXMLParentName, QStringLiteral("Parent"));
    // A key that is present with nothing after it replaces the default by an empty text; leaving
    // the line out would keep the default.
    QCOMPARE(s.gExportXMLFileHeader, QString());
    QCOMPARE(s.EncryptedData1, QStringLiteral("SECRET"));

    // Line feeds alone do not end a line.
    s = fresh();
    // To the parser this is one line, so the root name takes in the line feed and all that
    // follows.
    ParseScriptMisc(QStringLiteral("XMLRootName=R\nXMLChildName=C"), s, {});
    QCOMPARE(s.gExportXMLRootName, QStringLiteral("R\nXMLChildName=C"));
    QCOMPARE(s.gExportXMLChildName, QStringLiteral("Child"));
  }

  void queryParameters_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<Options>("options");
    QTest::addColumn<QString>("result");
    const Options none;
    // Settings count only while a header has opened a section; before the first header they are
    // passed over.
    QTest::newRow("no header sets nothing") << crlf({"WHERE1=A=1"}) << none << "";
    QTest::newRow("export opens") << crlf({":EXPORT", "WHERE1=A=1", "ORDERBY=ORDER BY A"}) << none
                                  << "W1=A=1;O=ORDER BY A";
    // :EXPORT applies without a condition; giving it one makes the section stay closed.
    QTest::newRow("export with condition closes")
        << crlf({":EXPORT=x", "WHERE1=A=1"}) << none << "";
    QTest::newRow("checked ticked") << crlf({":CHECK1=CHECKED", "WHERE1=ROStatus=5"})
                                    << Options{{"CustomOptionCheck1", "1"}} << "W1=ROStatus=5";
    QTest::newRow("checked clear") << crlf({":CHECK1=CHECKED", "WHERE1=ROStatus=5"})
                                   << Options{{"CustomOptionCheck1", "0"}} << "";
    // No option is stored, and a missing tick counts as unticked.
    QTest::newRow("unchecked") << crlf({":CHECK1=UNCHECKED", "WHERE1=X"}) << none << "W1=X";
    // Only CHECKED and UNCHECKED are conditions for a tick box; any other word never matches,
    // ticked or not.
    QTest::newRow("check yes never")
        << crlf({":CHECK1=YES", "WHERE1=X"}) << Options{{"CustomOptionCheck1", "1"}} << "";
    // The value is compared with regard to case, though the header name is not, as the lower-case
    // header in the next row shows.
    QTest::newRow("text case counts")
        << crlf({":TEXT1=abc", "WHERE1=X"}) << Options{{"CustomOptionText1", "ABC"}} << "";
    QTest::newRow("text equal") << crlf({":text1=ABC", "WHERE1=X"})
                                << Options{{"CustomOptionText1", "ABC"}} << "W1=X";
    QTest::newRow("nothing keyword trimmed")
        << crlf({":TEXT2= nothing ", "WHERE1=X"}) << none << "W1=X";
    QTest::newRow("memo something")
        << crlf({":MEMO3=SOMETHING", "VALUE2=M"}) << Options{{"CustomOptionMemo3", "x"}} << "V2=M";
    // Amounts are rounded to whole numbers before the test: 0.4 becomes 0 and counts as nothing,
    // and 2.5 in the next row becomes 2 and equals 2.
    QTest::newRow("currency rounds to nothing")
        << crlf({":CURRENCY1=NOTHING", "WHERE1=X"}) << Options{{"CustomOptionCurrency1", "0.4"}}
        << "W1=X";
    QTest::newRow("currency halves to even") << crlf({":CURRENCY1=2", "WHERE1=X"})
                                             << Options{{"CustomOptionCurrency1", "2.5"}} << "W1=X";
    // A negative group does not satisfy NOTZERO.
    QTest::newRow("group notzero")
        << crlf({":GROUP1=NOTZERO", "WHERE1=X"}) << Options{{"CustomOptionGroup1", "-1"}} << "";
    // Text that cannot be read as a date is treated like a missing one.
    QTest::newRow("date not a date") << crlf({":DATE1=NOTHING", "WHERE1=X"})
                                     << Options{{"CustomOptionDate1", "someday"}} << "W1=X";
    QTest::newRow("date equal") << crlf({":DATE1=3/31/2021", "WHERE1=X"})
                                << Options{{"CustomOptionDate1", "3/31/2021"}} << "W1=X";
    // Conditions for the same slot are appended with nothing between them, so a script must bring
    // its own AND.
    QTest::newRow("two where joined")
        << crlf({":EXPORT", "WHERE1=A", ":EXPORT", "WHERE1=B"}) << none << "W1=AB";
    // Slots end at 20 and a leading zero is no slot number, while the case of the key does not
    // matter.
    QTest::newRow("keys outside the range")
        << crlf({":EXPORT", "VALUE21=x", "VALUE01=y", "value1=z"}) << none << "V1=z";
    QTest::newRow("empty header closes") << crlf({":EXPORT", ":", "WHERE1=X"}) << none << "";
    // A header that is not known changes nothing: the section stays open here, and in the row
    // after next it stays closed.
    QTest::newRow("unknown header follows the last")
        << crlf({":EXPORT", ":OTHER", "WHERE1=X"}) << none << "W1=X";
    QTest::newRow("unknown first header closes") << crlf({":OTHER", "WHERE1=X"}) << none << "";
    // Once switched on, Unicode is not switched off by a later line.
    QTest::newRow("unicode stays")
        << crlf({":EXPORT", "UNICODE=YES", "UNICODE=NO"}) << none << "unicode";
    QTest::newRow("unicode with a space") << crlf({":EXPORT", "UNICODE= YES"}) << none << "";
    QTest::newRow("noheader yes is no boolean") << crlf({":EXPORT", "NOHEADER=YES"}) << none << "";
    QTest::newRow("noheader true") << crlf({":EXPORT", "NOHEADER=true", "CHILDREPEATQUANTITY=1"})
                                   << none << "noheader;childrepeat";
    // 99999999999 does not fit an integer, so the line is skipped and the row spacing stays 0; the
    // line after it is still read.
    QTest::newRow("spacing, overflow skipped")
        << crlf({":EXPORT", "TOPSPACING=2", "ROWSPACING=99999999999", "GROUPSPACING=3"}) << none
        << "spacing=2/0/3";
    // The order is replaced, unlike the conditions above, which are joined.
    QTest::newRow("later orderby wins")
        << crlf({":EXPORT", "ORDERBY=ORDER BY A", "ORDERBY=ORDER BY B"}) << none << "O=ORDER BY B";
    // An apostrophe at the start makes the line a comment, and spaces around a line are trimmed.
    QTest::newRow("comments ignored")
        << crlf({":EXPORT", "'WHERE1=A", "  WHERE2=B  "}) << none << "W2=B";
  }
  void queryParameters() {
    rt::ScopedRegionalProvider region(QStringLiteral("en-US"));
    QFETCH(QString, script);
    // The alias is needed here: the comma in the map's full type would split the arguments of the
    // macro.
    QFETCH(Options, options);
    ExportRunState s = fresh();
    ReadQueryParameters(script, s,
                        [&](const QString &property, bool) {
                          // A property absent from the map gives an empty variant, which is how
                          // the rows without options test missing values.
                          return options.contains(property) ? rt::Variant(options.value(property))
                                                            : rt::Variant();
                        },
                        {});
    QTEST(summary(s), "result");
  }

  void whereTokens_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("c1");
    QTest::addColumn<QString>("c2");
    QTest::addColumn<QString>("expected");
    // {WHERE} itself leaves no text. The first condition that is filled brings the word WHERE and
    // each further one an AND, so the statement stays valid whichever of them are empty.
    QTest::newRow("where placeholder") << "DELETE FROM T{WHERE}{WHERE1}{WHERE2}"
                                       << "A=1"
                                       << "B=2"
                                       << "DELETE FROM T WHERE (A=1) AND (B=2)";
    QTest::newRow("only condition 2") << "DELETE FROM T{WHERE}{WHERE1}{WHERE2}"
                                      << ""
                                      << "B=2"
                                      << "DELETE FROM T WHERE (B=2)";
    QTest::newRow("none") << "DELETE FROM T{WHERE}{WHERE1}{WHERE2}"
                          << ""
                          << ""
                          << "DELETE FROM T";
    // The text has its own WHERE directly before the tokens, so no second one is added. An AND
    // follows the last condition to join it to 1=1, and the double space comes from the text
    // itself.
    QTest::newRow("own where") << "UPDATE T SET F=0 WHERE {WHERE1}{WHERE2} 1=1"
                               << "A=1"
                               << "B=2"
                               << "UPDATE T SET F=0 WHERE (A=1) AND (B=2) AND  1=1";
    QTest::newRow("own where empty") << "UPDATE T SET F=0 WHERE {WHERE1}{WHERE2} 1=1"
                                     << ""
                                     << ""
                                     << "UPDATE T SET F=0 WHERE  1=1";
    // Something already follows the WHERE, so the condition is joined on with AND.
    QTest::newRow("after own clause") << "UPDATE T SET F=0 WHERE G=1{WHERE1}"
                                      << "A=1"
                                      << ""
                                      << "UPDATE T SET F=0 WHERE G=1 AND (A=1)";
    // Tokens are matched in capitals and up to 20 only; values are not replaced by this function.
    QTest::newRow("lower case and 21 stay") << "X{where1}{WHERE21}{VALUE1}"
                                            << "A=1"
                                            << ""
                                            << "X{where1}{WHERE21}{VALUE1}";
    QTest::newRow("twice") << "X{WHERE}{WHERE1} Y{WHERE1}"
                           << "A=1"
                           << ""
                           << "X WHERE (A=1) Y WHERE (A=1)";
  }
  void whereTokens() {
    QFETCH(QString, text);
    QFETCH(QString, c1);
    QFETCH(QString, c2);
    // One more than the 20 slots, so a condition's number can serve directly as its index.
    QStringList conditions(21);
    conditions[1] = c1;
    conditions[2] = c2;
    QTEST(ReplaceWhereTokens(text, conditions), "expected");
  }

  void assembleDataQuery_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("byUnion");
    QTest::addColumn<QString>("expected");
    const QString worked = QStringLiteral("SELECT ROCustNo, ROStatus FROM RepairOrders "
                                          "{WHEREEMPTY} {WHERE} {WHERE1} {WHERE2} {ORDERBY}");
    // {WHEREEMPTY} goes together with the space after it, while the other tokens leave the spaces
    // around them. That makes three spaces before WHERE and two before ORDER BY.
    QTest::newRow("worked example, ticked")
        << worked << true << false
        << "SELECT ROCustNo, ROStatus FROM RepairOrders   WHERE (ROStatus=5)  ORDER BY ROCustNo";
    QTest::newRow("worked example, clear")
        << worked << false << false
        << "SELECT ROCustNo, ROStatus FROM RepairOrders    ORDER BY ROCustNo";
    // An unset value becomes an empty SQL text, so the list stays valid. {VALUE10} is a slot of
    // its own and not {VALUE1} followed by a 0.
    QTest::newRow("values") << "SELECT {VALUE1},{VALUE3},{VALUE10}" << true << false
                            << "SELECT 7,'','x'";
    // The token is removed only along with a following space; at the very end there is none, so it
    // remains.
    QTest::newRow("whereempty at the end stays")
        << "SELECT A FROM T {WHEREEMPTY}" << false << false << "SELECT A FROM T {WHEREEMPTY}";
    // Each part gets its own WHERE, and parts without tokens stay as they are. The line end before
    // UNION becomes one space, hence the two spaces there.
    QTest::newRow("each union part")
        << "SELECT A FROM T{WHERE}{WHERE1}\r\n UNION SELECT A FROM U{WHERE}{WHERE1} union "
           "SELECT 1 UNION ALL SELECT 2"
        << true << true
        << "SELECT A FROM T WHERE (ROStatus=5)  UNION SELECT A FROM U WHERE (ROStatus=5) union "
           "SELECT 1 UNION ALL SELECT 2";
    QTest::newRow("whole query once")
        << "SELECT A FROM T{WHERE}{WHERE1} UNION SELECT A FROM U{WHERE}{WHERE1}" << true << false
        << "SELECT A FROM T WHERE (ROStatus=5) UNION SELECT A FROM U WHERE (ROStatus=5)";
  }
  void assembleDataQuery() {
    QFETCH(QString, query);
    QFETCH(bool, checked);
    QFETCH(bool, byUnion);
    ExportRunState s = fresh();
    // Fills the state as a run would: the tick decides on condition 1 alone, while the order and
    // the two values are set in either case.
    ReadQueryParameters(crlf({":CHECK1=CHECKED", "WHERE1=ROStatus=5", ":EXPORT",
                              "ORDERBY=ORDER BY ROCustNo", "VALUE1=7", "VALUE10='x'"}),
                        s, [&](const QString &, bool) { return rt::Variant(checked ? "1" : "0"); },
                        {});
    s.FilterUnionQueriesIndividually = byUnion;
    QTEST(AssembleDataQuery(query, s, {}), "expected");
  }

  void scriptLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("pre");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("view");
    QTest::newRow("command") << "  execute=DELETE FROM T" << true << int(LineKind::Command)
                             << "DELETE FROM T"
                             << "";
    // The apostrophe is looked at first, so a command behind it is not carried out.
    QTest::newRow("comment pre") << "'EXECUTE=X" << true << int(LineKind::Skip) << ""
                                 << "";
    QTest::newRow("comment post") << "'EXECUTE=X" << false << int(LineKind::Skip) << ""
                                  << "";
    // Without EXECUTE= a line before the export is a view definition, split at its first equals
    // sign, even if it looks like a statement: the name is "UPDATE T SET F" and the text "1".
    QTest::newRow("view") << "UPDATE T SET F=1" << true << int(LineKind::View) << "1"
                          << "UPDATE T SET F";
    // The name is trimmed but the text keeps its leading space, and the tokens stay in it
    // unreplaced.
    QTest::newRow("view keeps tokens") << "q = SELECT * FROM T{WHERE1}" << true
                                       << int(LineKind::View) << " SELECT * FROM T{WHERE1}"
                                       << "q";
    // Views are defined only before the export; afterwards the same kind of line is skipped.
    QTest::newRow("no view after") << "q=SELECT 1" << false << int(LineKind::Skip) << ""
                                   << "";
    QTest::newRow("empty") << "" << true << int(LineKind::Skip) << ""
                           << "";
  }
  void scriptLines() {
    QFETCH(QString, line);
    QFETCH(bool, pre);
    const ScriptLine l = ReadScriptLine(line, pre);
    // Compared as an integer, because the data column is declared as int.
    QTEST(int(l.kind), "kind");
    QTEST(l.text, "text");
    QTEST(l.viewName, "view");
  }

  void fieldOptions_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("f1");
    QTest::addColumn<QString>("f2");
    QTest::addColumn<QString>("expected"); // width|number|true|false|pattern|mask|pad
    // The last digit is the number of decimals and the digits before it are the whole places; the
    // width is their sum, here 20 and 0.
    QTest::newRow("200") << 200 << ""
                         << ""
                         << "20|0|Y|N|||' '";
    // Eight places, two decimals and one more for the separator give 11; the next row has no
    // separator and gives 10.
    QTest::newRow("82 with separator") << 82 << ""
                                       << "."
                                       << "11|0.00|Y|N|.|.|' '";
    QTest::newRow("82") << 82 << ""
                        << ""
                        << "10|0.00|Y|N|||' '";
    // The text is split at the slash into the words for true and false, and it also passes through
    // the date pattern and mask.
    QTest::newRow("yes/no") << 0 << "YES/NO"
                            << ""
                            << "0|0|YES|NO|yes/no|000/00|' '";
    // Only the first slash splits, so a date yields MM and DD/YY as the two words. In the time
    // part MM turns into Nn, which keeps minutes apart from the month. The mask keeps slashes,
    // points and spaces and puts 0 for everything else, the colon included.
    QTest::newRow("date and 12-hour time")
        << 0 << "MM/DD/YY"
        << "[ ]HH:MM:SS AM/PM"
        << "0|0|MM|DD/YY|mm/dd/yy Hh:Nn:Ss AM/PM|00/00/00 00000000 00/00|' '";
    QTest::newRow("dotted date") << 0 << "DD.MM.YYYY"
                                 << "[ ]HH:MM"
                                 << "0|0|Y|N|dd.mm.yyyy Hh:Nn|00.00.0000 00000|' '";
    QTest::newRow("compact") << 0 << "YYYYMMDD"
                             << "[ ]HHMMSS"
                             << "0|0|Y|N|yyyymmdd HhNnSs|00000000 000000|' '";
    QTest::newRow("time only") << 0 << ""
                               << "HH:MM"
                               << "0|0|Y|N|Hh:Nn|00000|' '";
    // The phrase sets the pad character to 0, yet it still lands in the pattern and the mask like
    // any other text.
    QTest::newRow("pad zeros") << 50 << ""
                               << "Pad Zeros"
                               << "5|0|Y|N|Pad Zeros|000 00000|'0'";
  }
  void fieldOptions() {
    QFETCH(int, raw);
    QFETCH(QString, f1);
    QFETCH(QString, f2);
    const FieldOptions o = FieldOptionsOf(raw, f1, f2);
    // The texts go in through one call, so a percent sign in one of them is not taken for a place
    // to fill.
    const QString got =
        QStringLiteral("%1|%2|%3|%4|%5|%6|'%7'")
            .arg(o.width)
            .arg(o.numberFormat, o.trueText, o.falseText, o.dateFormat, o.dateMask, o.padCharacter);
    QTEST(got, "expected");
  }

  void selectData() {
    const QString q = QStringLiteral("SELECT A, B FROM T ORDER BY A");
    // With 2 the query becomes a named derived table, and its ORDER BY is cut off; with 1 it keeps
    // the order and gets no name.
    QCOMPARE(QStringLiteral("SELECT COUNT(*) FROM {SELECTDATA}")
                 .replace(QLatin1String("{SELECTDATA}"), SelectDataReplacement(q, 2)),
             QStringLiteral("SELECT COUNT(*) FROM (SELECT A, B FROM T) AS _GROUP_"));
    QCOMPARE(SelectDataReplacement(q, 1), QStringLiteral("(SELECT A, B FROM T ORDER BY A)"));
    // Only ORDER BY in capitals is found, so this one stays inside the brackets.
    QCOMPARE(SelectDataReplacement(QStringLiteral("SELECT A FROM T order by A"), 2),
             QStringLiteral("(SELECT A FROM T order by A) AS _GROUP_"));
    // A run of five underscores divides the name: with true everything from the first run on is
    // dropped, with false the run shrinks to one underscore.
    QCOMPARE(CleanFieldName(QStringLiteral("Part_____No_____x"), true), QStringLiteral("Part"));
    QCOMPARE(CleanFieldName(QStringLiteral("Part_____No"), false), QStringLiteral("Part_No"));
  }

  void catalogueScripts() {
    exportcatalogue::Definition d;
    // The MySQL data script is blank and the SQL Server one exists for the pre-export queries
    // only, so the calls below show both the fallback and the choice of a variant.
    d.columns = {{"ExpRepeatParent", "True"},   {"ExpGroups", "2"},
                 {"ExpData", "  SELECT 1  "},   {"ExpDataMySQL", " "},
                 {"ExpPreQueriesMSSQL", " X "}, {"ExpFooter", " SELECT F "}};
    exportcatalogue::Scripts s = exportcatalogue::ScriptsOf(d, dfAccess);
    // For Access the data script is handed over with its spaces untouched.
    QCOMPARE(s.data, QStringLiteral("  SELECT 1  "));
    // The lines come in a fixed order and not in that of the columns, and the footer query is
    // trimmed.
    QCOMPARE(s.misc, QStringLiteral("FooterQuery=SELECT F\r\nGroupColumns=2\r\n"
                                    "RepeatParentColumns=True"));
    s = exportcatalogue::ScriptsOf(d, dfMySQL);
    // The blank MySQL variant falls back to the general script, which is trimmed in this case.
    QCOMPARE(s.data, QStringLiteral("SELECT 1"));
    s = exportcatalogue::ScriptsOf(d, dfSQLServer);
    QCOMPARE(s.preExport, QStringLiteral("X"));
    // Without a database format the footer query is left out, and the plain settings remain.
    QCOMPARE(exportcatalogue::ScriptsOf(d, dfNone).misc,
             QStringLiteral("GroupColumns=2\r\nRepeatParentColumns=True"));

    QList<exportcatalogue::Definition> all;
    QString error;
    // A setting that stands before any bracketed key belongs to no definition, so the text is
    // refused.
    QVERIFY(!exportcatalogue::ReadCatalogueText(QStringLiteral("ExpName=x"), &all, &error));
    // The indented lines continue the empty ExpData and are joined with CRLF after their indent is
    // removed. The key 5 has no settings but still counts as a definition, which makes two.
    QVERIFY(exportcatalogue::ReadCatalogueText(
        QStringLiteral("# c\n[4]\nExpName=A\nExpData=\n  SELECT 1\n  FROM T\n\n[5]\n"), &all,
        &error));
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].value(QStringLiteral("ExpData")), QStringLiteral("SELECT 1\r\nFROM T"));
  }
};

MDR_TEST(tst_ExportScripts)
#include "tst_ExportScripts.moc"
