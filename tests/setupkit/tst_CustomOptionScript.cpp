// Reading the Custom Options Script: how lines are split and trimmed, which
// heads open blocks, which property lines reach their block, and the
// line numbers the steps carry.
#include "setupkit/CustomOptionScript.h"

#include "mdrtest.h"

#include <QTest>

using namespace customoptions;

namespace {

// No break follows the last entry, so the nth entry is script line n, counting from 1, and the
// expected line numbers can be read off the list. A list of one entry makes a script without any
// break.
QString crlf(const QStringList &lines) {
  return lines.join(QStringLiteral("\r\n"));
}

// The steps as one line: "3:TEXT1" for a head on line 3, "4:TEXT1.CAPTION=[ a]"
// for a property line (the value between brackets).
QString summary(const QList<ScriptStep> &steps) {
  // An empty step list gives an empty text, so a row that expects "" says the script produces no
  // step at all. The brackets round a value make a kept or lost space show up in the comparison.
  QStringList parts;
  for (const ScriptStep &s : steps) {
    QString part = QString::number(s.line) + QLatin1Char(':') + s.blockName;
    if (s.type == ScriptStep::Property) {
      part += QLatin1Char('.') + s.key + QStringLiteral("=[") + s.value + QLatin1Char(']');
    }
    parts << part;
  }
  return parts.join(QLatin1Char(' '));
}

} // namespace

// Each name_data() slot fills a table and Qt Test runs the slot of that name once per row, so a
// new case normally needs only a new row. modeKeys() has no table and runs once.
class tst_CustomOptionScript : public QObject {
  Q_OBJECT
private slots:
  void lines_data();
  void lines();
  void steps_data();
  void steps();
  void blockNames_data();
  void blockNames();
  void modeKeys();
};

void tst_CustomOptionScript::lines_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<QStringList>("lines");
  QTest::newRow("empty") << QString() << QStringList();
  // Trimming comes with splitting: a script without a CR LF pair is handed back as it stands. This
  // is why the steps row with spaces before a lone head expects nothing, as its first character is
  // not the colon.
  QTest::newRow("one line is not trimmed")
      << QStringLiteral("  :TEXT1 ") << QStringList{QStringLiteral("  :TEXT1 ")};
  QTest::newRow("lines are trimmed of spaces")
      << QStringLiteral("  :TEXT1 \r\n  CAPTION= Name  ")
      << QStringList{QStringLiteral(":TEXT1"), QStringLiteral("CAPTION= Name")};
  // Only spaces are trimmed. A tab stays part of the line and so part of the key, which is why a
  // tab before CAPTION later matches no property.
  QTest::newRow("tabs stay") << QStringLiteral("\tKEY=1\r\n:TEXT1\t")
                             << QStringList{QStringLiteral("\tKEY=1"), QStringLiteral(":TEXT1\t")};
  QTest::newRow("LF alone is no break")
      << QStringLiteral(":TEXT1\nCAPTION=A") << QStringList{QStringLiteral(":TEXT1\nCAPTION=A")};
  QTest::newRow("blank lines count")
      << QStringLiteral("'c\r\n\r\n   \r\n:TEXT1")
      << QStringList{QStringLiteral("'c"), QString(), QString(), QStringLiteral(":TEXT1")};
  QTest::newRow("a closing pair adds no line")
      << QStringLiteral(":TEXT1\r\n") << QStringList{QStringLiteral(":TEXT1")};
}

void tst_CustomOptionScript::lines() {
  QFETCH(QString, script);
  QFETCH(QStringList, lines);
  QCOMPARE(ScriptLines(script), lines);
}

void tst_CustomOptionScript::steps_data() {
  QTest::addColumn<QString>("script");
  // The mode travels as a plain number, and steps() turns 0 into Mode::Report and any other value
  // into Mode::Export.
  QTest::addColumn<int>("mode"); // 0 report, 1 export
  QTest::addColumn<QString>("steps");

  QTest::newRow("head and properties")
      << crlf({":TEXT1", "CAPTION=Name", "VALUE=x", "TOOLTIP=tip"}) << 0
      << "1:TEXT1 2:TEXT1.CAPTION=[Name] 3:TEXT1.VALUE=[x] 4:TEXT1.TOOLTIP=[tip]";
  QTest::newRow("single head line without a break") << QStringLiteral(":check2") << 0 << "1:CHECK2";
  QTest::newRow("single head line with spaces before the colon")
      << QStringLiteral("  :CHECK2") << 0 << "";
  // Block name and key are stripped of outer spaces and upper-cased. The value is not: what
  // follows the equals sign keeps its leading space, while spaces at the end of the line are
  // already gone.
  QTest::newRow("head in any case, spaces after the colon")
      << crlf({":  tExT3  ", "  caption  = Name"}) << 0 << "1:TEXT3 2:TEXT3.CAPTION=[ Name]";
  // Only the first equals sign parts key from value, so "VALUE=a=b = c" gives the key VALUE and
  // the value "a=b = c".
  QTest::newRow("value keeps further equals signs")
      << crlf({":TEXT1", "VALUE=a=b = c"}) << 0 << "1:TEXT1 2:TEXT1.VALUE=[a=b = c]";
  QTest::newRow("line beginning with = has an empty key")
      << crlf({":TEXT1", "=x"}) << 0 << "1:TEXT1";
  QTest::newRow("tab before a key matches nothing")
      << crlf({":TEXT1", "\tCAPTION=x"}) << 0 << "1:TEXT1";
  QTest::newRow("comments and blank lines count for the line number")
      << crlf({"' options", "", ":TEXT1", "   ", "'CAPTION=no", "CAPTION=yes"}) << 0
      << "3:TEXT1 6:TEXT1.CAPTION=[yes]";
  QTest::newRow("properties above the first head are skipped")
      << crlf({"CAPTION=x", "VALUE=1", ":TEXT1"}) << 0 << "3:TEXT1";
  QTest::newRow("a head of a colon alone names no block")
      << crlf({":TEXT1", ":", "CAPTION=x"}) << 0 << "1:TEXT1";
  QTest::newRow("keys of other kinds are skipped")
      << crlf({":TEXT1", "LIST=a", "MINVALUE=3", "TOOLTIP1=x", "CAPTION=c"}) << 0
      << "1:TEXT1 5:TEXT1.CAPTION=[c]";
  QTest::newRow("layout heads take no keys")
      << crlf({":DATERANGE", "CAPTION=x", ":COLUMN2", "CAPTION=y", ":HALFSPACE", "VALUE=1"}) << 0
      << "1:DATERANGE 3:COLUMN2 5:HALFSPACE";
  // An index is one digit from 1 to 9 directly after the name, with nothing behind it. The
  // captions after such heads are dropped too, because no block is open for them.
  QTest::newRow("names of no kind")
      << crlf({":TEXT0", "CAPTION=a", ":TEXT10", ":TEXT 1", ":TEXT", ":TEXT1 'note", "CAPTION=b"})
      << 0 << "";
  // A repeated head opens nothing and never re-applies the line before it.
  QTest::newRow("repeated head") << crlf({":GROUP1", "LIST=A", ":GROUP1", "LIST=B"}) << 0
                                 << "1:GROUP1 2:GROUP1.LIST=[A] 4:GROUP1.LIST=[B]";
  QTest::newRow("same name after another head opens again")
      << crlf({":TEXT1", ":TEXT2", ":TEXT1"}) << 0 << "1:TEXT1 2:TEXT2 3:TEXT1";
  // A head is compared only with the head just before it, and an unknown one counts as that. NOTE
  // gives no step itself but lets the second HALFSPACE through.
  QTest::newRow("an unknown head between two alike opens again")
      << crlf({":HALFSPACE", ":NOTE", ":HALFSPACE"}) << 0 << "1:HALFSPACE 3:HALFSPACE";
  QTest::newRow("two halfspaces in a row add once")
      << crlf({":HALFSPACE", ":HALFSPACE"}) << 0 << "1:HALFSPACE";
  QTest::newRow("check keys") << crlf({":CHECK1", "VALUE=0", "CAPTION=Closed only"}) << 1
                              << "1:CHECK1 2:CHECK1.VALUE=[0] 3:CHECK1.CAPTION=[Closed only]";
  QTest::newRow("report block in report mode")
      << crlf({":REPORT", "PAPER= letter ", "ORIENTATION=LANDSCAPE", "CAPTION=x"}) << 0
      << "1:REPORT 2:REPORT.PAPER=[ letter] 3:REPORT.ORIENTATION=[LANDSCAPE]";
  // In export mode the REPORT head itself gives no step, so its lines have no block to go to. The
  // sort lists behave the same way.
  QTest::newRow("report block in export mode") << crlf({":REPORT", "PAPER=A4"}) << 1 << "";
  QTest::newRow("sort lists in report mode") << crlf({":SORT2", "LIST=By name", "VALUE=0"}) << 0
                                             << "1:SORT2 2:SORT2.LIST=[By name] 3:SORT2.VALUE=[0]";
  QTest::newRow("sort lists in export mode") << crlf({":SORT2", "LIST=By name"}) << 1 << "";
  QTest::newRow("special in report mode")
      << crlf({":ACCOUNT1", "SPECIAL=customer", ":DBGROUP2", "SPECIAL=x", "MULTILOCATION=1"}) << 0
      << "1:ACCOUNT1 2:ACCOUNT1.SPECIAL=[customer] 3:DBGROUP2 4:DBGROUP2.SPECIAL=[x] "
         "5:DBGROUP2.MULTILOCATION=[1]";
  QTest::newRow("special in export mode")
      << crlf({":ACCOUNT1", "SPECIAL=customer", "TOOLTIP=x", "TOOLTIP2=list"}) << 1
      << "1:ACCOUNT1 4:ACCOUNT1.TOOLTIP2=[list]";
  QTest::newRow("database list keys")
      << crlf({":DBGROUP1", "RECORDSET= grsmakes ", "LISTFIELD=Make", "VALUE=x"}) << 1
      << "1:DBGROUP1 2:DBGROUP1.RECORDSET=[ grsmakes] 3:DBGROUP1.LISTFIELD=[Make]";
  QTest::newRow("number keys") << crlf({":NUMBER4", "MINVALUE=1", "MAXVALUE=10", "VALUE=5"}) << 1
                               << "1:NUMBER4 2:NUMBER4.MINVALUE=[1] 3:NUMBER4.MAXVALUE=[10] "
                                  "4:NUMBER4.VALUE=[5]";
  QTest::newRow("memo strip flag changes nothing")
      << crlf({":MEMO1", "STRIPCRLF=True", "VALUE=x"}) << 1 << "1:MEMO1 3:MEMO1.VALUE=[x]";
}

void tst_CustomOptionScript::steps() {
  QFETCH(QString, script);
  QFETCH(int, mode);
  QFETCH(QString, steps);
  QCOMPARE(summary(ReadCustomOptionsScript(script, mode == 0 ? Mode::Report : Mode::Export)),
           steps);
}

void tst_CustomOptionScript::blockNames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("block");
  QTest::addColumn<int>("index");
  QTest::newRow("ACCOUNT9") << "ACCOUNT9" << int(BlockKind::Account) << 9;
  // DBGROUP ends in GROUP, so this row and the next make sure the two kinds are told apart.
  QTest::newRow("DBGROUP1") << "DBGROUP1" << int(BlockKind::DBGroup) << 1;
  QTest::newRow("GROUP5") << "GROUP5" << int(BlockKind::Group) << 5;
  QTest::newRow("CURRENCY2") << "CURRENCY2" << int(BlockKind::Currency) << 2;
  QTest::newRow("DATE2") << "DATE2" << int(BlockKind::Date) << 2;
  QTest::newRow("DATERANGE") << "DATERANGE" << int(BlockKind::DateRange) << 0;
  QTest::newRow("COLUMN1") << "COLUMN1" << int(BlockKind::Column1) << 0;
  // A name of no kind must report index 0 as well as BlockKind::None, just as kinds without an
  // index do. COLUMN3 fails although COLUMN1 is known, and XTEXT1 because a kind must start the
  // name.
  QTest::newRow("COLUMN3") << "COLUMN3" << int(BlockKind::None) << 0;
  QTest::newRow("DATE0") << "DATE0" << int(BlockKind::None) << 0;
  QTest::newRow("XTEXT1") << "XTEXT1" << int(BlockKind::None) << 0;
}

void tst_CustomOptionScript::blockNames() {
  QFETCH(QString, name);
  QFETCH(int, block);
  QFETCH(int, index);
  // Starting from -1, a value no row expects, shows that the index is written even when the name
  // is of no kind.
  int n = -1;
  QCOMPARE(int(BlockKindOfName(name, Mode::Report, &n)), block);
  QCOMPARE(n, index);
}

void tst_CustomOptionScript::modeKeys() {
  QVERIFY(AcceptsKey(BlockKind::DBGroup, QStringLiteral("SPECIAL"), Mode::Report));
  QVERIFY(!AcceptsKey(BlockKind::DBGroup, QStringLiteral("SPECIAL"), Mode::Export));
  QVERIFY(AcceptsKey(BlockKind::Account, QStringLiteral("TOOLTIP1"), Mode::Export));
  QVERIFY(!AcceptsKey(BlockKind::Account, QStringLiteral("TOOLTIP"), Mode::Report));
  QVERIFY(!AcceptsKey(BlockKind::Report, QStringLiteral("PAPER"), Mode::Export));
}

// The generated moc file has to be included after the class, because a class with Q_OBJECT is
// declared in this source file and not in a header.
MDR_TEST(tst_CustomOptionScript)
#include "tst_CustomOptionScript.moc"
