// The custom options panel's layout worked out from scripts: where each
// control stands, its tab position, the next row of each column and the
// first input.
#include "setupkit/CustomOptionKinds.h"
#include "setupkit/CustomOptionLayout.h"

#include "mdrtest.h"

#include <QTest>

using namespace customoptions;

namespace {

// Builds the control's name from its kind's prefix and its index, such as txtText and 1 to
// txtText1. Whatever is neither a label nor a list takes the input name, which also covers check
// boxes.
QString nameOf(const ControlRef &ref) {
  const KindInfo &info = kindInfo(ref.kind);
  const char *name = ref.control == Control::Label  ? info.labelName
                     : ref.control == Control::List ? info.listName
                                                    : info.inputName;
  return QLatin1String(name) + QString::number(ref.index);
}

// "txtText1 1320,285 #1" per shown control, in placement order; a fixed
// caption follows in brackets.
QString summary(const LayoutPlan &plan) {
  QStringList parts;
  for (const Placement &p : plan.shown()) {
    // The tab number is part of the text, so a control that stands in the right place but in the
    // wrong tab order also fails the comparison.
    QString part =
        QStringLiteral("%1 %2,%3 #%4").arg(nameOf(p.ref)).arg(p.left).arg(p.top).arg(p.tab);
    if (!p.caption.isEmpty()) {
      part += QStringLiteral(" [") + p.caption + QLatin1Char(']');
    }
    parts << part;
  }
  return parts.join(QStringLiteral("; "));
}

QString crlf(const QStringList &lines) {
  return lines.join(QStringLiteral("\r\n"));
}

} // namespace

// The plan is worked out from script text alone, so no window is needed: each test reads a script,
// lays it out and inspects the result.
class tst_CustomOptionLayout : public QObject {
  Q_OBJECT
private slots:
  void rows_data();
  void rows();
  void dateRangeTips();
  void createdElements();
};

// Both columns start at 285. An input row takes 330 and a check box row 300, and a label stands 60
// below the top of its input. Column 1 has labels at 180 and inputs at 1320; column 2 has them at
// 4985 and 6125.
void tst_CustomOptionLayout::rows_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<bool>("multiLocation");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("nextTop1");
  QTest::addColumn<int>("nextTop2");
  QTest::addColumn<int>("nextTab");
  QTest::addColumn<QString>("first");

  // Labels use up tab positions as well, so two rows take 0 to 3 and the next is 4. The rows start
  // at 285 and 615, which leaves 945 for the next one.
  QTest::newRow("two texts") << crlf({":TEXT1", ":TEXT2"}) << true
                             << "lblText1 180,345 #0; txtText1 1320,285 #1; "
                                "lblText2 180,675 #2; txtText2 1320,615 #3"
                             << 945 << 285 << 4 << "txtText1";
  QTest::newRow("text 3 alone takes the first row")
      << QStringLiteral(":TEXT3") << true << "lblText3 180,345 #0; txtText3 1320,285 #1" << 615
      << 285 << 2 << "txtText3";
  // The second :TEXT1 takes a new row at 945 and new tab positions 4 and 5, while its old row at
  // 285 stays empty. It remains the first input although it now stands below txtText2.
  QTest::newRow("a block opened again moves down")
      << crlf({":TEXT1", ":TEXT2", ":TEXT1"}) << true
      << "lblText2 180,675 #2; txtText2 1320,615 #3; lblText1 180,1005 #4; txtText1 1320,945 #5"
      << 1275 << 285 << 6 << "txtText1";
  // The block is still the current one, so the second head changes neither the row nor the tab
  // position. Only another block in between makes it move.
  QTest::newRow("a repeated head starts no row")
      << crlf({":TEXT1", "CAPTION=a", ":TEXT1"}) << true
      << "lblText1 180,345 #0; txtText1 1320,285 #1" << 615 << 285 << 2 << "txtText1";
  // A memo row is 690 high, so the text after it starts at 285 + 690 = 975.
  QTest::newRow("memo row") << crlf({":MEMO1", ":TEXT1"}) << true
                            << "lblMemo1 180,345 #0; txtMemo1 1320,285 #1; "
                               "lblText1 180,1035 #2; txtText1 1320,975 #3"
                            << 1305 << 285 << 4 << "txtMemo1";
  QTest::newRow("check rows") << crlf({":CHECK1", ":CHECK2"}) << true
                              << "chkCheck1 180,285 #0; chkCheck2 180,585 #1" << 885 << 285 << 2
                              << "chkCheck1";
  QTest::newRow("check then date") << crlf({":CHECK1", ":DATE1"}) << true
                                   << "chkCheck1 180,285 #0; lblDate1 180,645 #1; "
                                      "datDate1 1320,585 #2"
                                   << 915 << 285 << 3 << "chkCheck1";
  // The half space adds 165, half of an input row: 615 + 165 = 780.
  QTest::newRow("half space") << crlf({":TEXT1", ":HALFSPACE", ":TEXT2"}) << true
                              << "lblText1 180,345 #0; txtText1 1320,285 #1; "
                                 "lblText2 180,840 #2; txtText2 1320,780 #3"
                              << 1110 << 285 << 4 << "txtText1";
  // Each column remembers its own next row, so going back to column 1 starts at 285 again. The tab
  // positions run on across the columns in script order.
  QTest::newRow("columns keep their own rows")
      << crlf({":COLUMN2", ":CHECK1", ":CHECK2", ":COLUMN1", ":CHECK3"}) << true
      << "chkCheck1 4985,285 #0; chkCheck2 4985,585 #1; chkCheck3 180,285 #2" << 585 << 885 << 3
      << "chkCheck1";
  // Column 2's inputs stand beside their labels, 1140 right of the column.
  QTest::newRow("column 2 number")
      << crlf({":COLUMN2", ":NUMBER1"}) << true << "lblNumber1 4985,345 #0; numNumber1 6125,285 #1"
      << 285 << 615 << 2 << "numNumber1";
  QTest::newRow("column 2 beside column 1")
      << crlf({":TEXT1", ":COLUMN2", ":DATE1"}) << true
      << "lblText1 180,345 #0; txtText1 1320,285 #1; lblDate1 4985,345 #2; datDate1 6125,285 #3"
      << 615 << 615 << 4 << "txtText1";
  // The list stands 795 to the right of its box and takes a third tab position within the same
  // row.
  QTest::newRow("account") << QStringLiteral(":ACCOUNT1") << true
                           << "lblAccount1 180,345 #0; txtAccount1 1320,285 #1; "
                              "cmbAccount1 2115,285 #2"
                           << 615 << 285 << 3 << "txtAccount1";
  QTest::newRow("column 2 account list follows its box")
      << crlf({":COLUMN2", ":ACCOUNT2"}) << true
      << "lblAccount2 4985,345 #0; txtAccount2 6125,285 #1; cmbAccount2 6920,285 #2" << 285 << 615
      << 3 << "txtAccount2";
  // Both dates share one row. The second label starts 1335 right of the first input, and the
  // second input follows after the width of that label: 2655 + 375 = 3030.
  QTest::newRow("date range") << QStringLiteral(":DATERANGE") << true
                              << "lblDate1 180,345 #0 [Date Range:]; datDate1 1320,285 #1; "
                                 "lblDate2 2655,345 #2 [  to  ]; datDate2 3030,285 #3"
                              << 615 << 285 << 4 << "datDate1";
  QTest::newRow("column 2 date range")
      << crlf({":COLUMN2", ":DATERANGE"}) << true
      << "lblDate1 4985,345 #0 [Date Range:]; datDate1 6125,285 #1; "
         "lblDate2 7460,345 #2 [  to  ]; datDate2 7835,285 #3"
      << 285 << 615 << 4 << "datDate1";
  // :DATE1 takes the first date out of the range and moves it to the next row, where it loses its
  // fixed caption. The second date stays where the range put it.
  QTest::newRow("date range then date 1")
      << crlf({":DATERANGE", ":DATE1"}) << true
      << "lblDate2 2655,345 #2 [  to  ]; datDate2 3030,285 #3; lblDate1 180,675 #4; "
         "datDate1 1320,615 #5"
      << 945 << 285 << 6 << "datDate1";
  QTest::newRow("text then group") << crlf({":TEXT1", ":GROUP1"}) << true
                                   << "lblText1 180,345 #0; txtText1 1320,285 #1; "
                                      "lblGroup1 180,675 #2; cmbGroup1 1320,615 #3"
                                   << 945 << 285 << 4 << "txtText1";
  // On a shop with one business location the list gives its row back.
  QTest::newRow("withdrawn location list")
      << crlf({":DBGROUP1", "RECORDSET=GRSLOCATIONS", "MULTILOCATION=True", ":TEXT1"}) << false
      << "lblText1 180,345 #2; txtText1 1320,285 #3" << 615 << 285 << 4 << "txtText1";
  QTest::newRow("location list on a shop of several locations")
      << crlf({":DBGROUP1", "MULTILOCATION=True", ":TEXT1"}) << true
      << "lblDBGroup1 180,345 #0; cmbDBGroup1 1320,285 #1; lblText1 180,675 #2; "
         "txtText1 1320,615 #3"
      << 945 << 285 << 4 << "cmbDBGroup1";
  // Thirteen rows of 330 end at 285 + 4290 = 4575 and use 26 tab positions. The list of controls
  // is left empty to skip that comparison; rows() checks the last row's top instead.
  QTest::newRow("the thirteenth row starts below the frame")
      << crlf({":TEXT1", ":TEXT2", ":TEXT3", ":TEXT4", ":TEXT5", ":TEXT6", ":TEXT7", ":TEXT8",
               ":TEXT9", ":NUMBER1", ":NUMBER2", ":NUMBER3", ":DATE1"})
      << true << "" << 4575 << 285 << 26 << "txtText1";
  QTest::newRow("layout heads and unknown heads place nothing")
      << crlf({":REPORT", ":NOTE", ":COLUMN1"}) << true << "" << 285 << 285 << 0 << "";
}

void tst_CustomOptionLayout::rows() {
  QFETCH(QString, script);
  QFETCH(bool, multiLocation);
  QFETCH(QString, shown);
  QFETCH(int, nextTop1);
  QFETCH(int, nextTop2);
  QFETCH(int, nextTab);
  QFETCH(QString, first);
  LayoutContext context;
  context.multiLocation = multiLocation;
  // The width of the label between the two dates comes from outside the plan. A fixed 375 keeps
  // the expected positions the same whatever font is in use.
  context.toLabelWidth = 375;
  const LayoutPlan plan = PlanLayout(ReadCustomOptionsScript(script, Mode::Report), context);
  // An empty text means "not compared", not "nothing shown". Rows without it rely on the next
  // tops, the tab position and the first input.
  if (!shown.isEmpty()) {
    QCOMPARE(summary(plan), shown);
  }
  QCOMPARE(plan.nextTop[0], nextTop1);
  QCOMPARE(plan.nextTop[1], nextTop2);
  QCOMPARE(plan.nextTab, nextTab);
  // A script that places no input has no first input, so the result is tested before it is
  // dereferenced.
  QCOMPARE(plan.firstInput() ? nameOf(*plan.firstInput()) : QString(), first);
  if (QByteArray(QTest::currentDataTag()).startsWith("the thirteenth")) {
    const auto last = plan.find(OptionKind::Date, 1, Control::Input);
    QVERIFY(last);
    // The top of the thirteenth row: 285 + 12 * 330 = 4245.
    QCOMPARE(last->top, 4245);
  }
}

void tst_CustomOptionLayout::dateRangeTips() {
  // The script is read in export mode, and the tips speak of the data export accordingly. The two
  // dates need different tips, because each one may be left blank on its own side of the range.
  const LayoutPlan plan =
      PlanLayout(ReadCustomOptionsScript(QStringLiteral(":DATERANGE"), Mode::Export));
  QCOMPARE(plan.find(OptionKind::Date, 1, Control::Input)->toolTip,
           QStringLiteral("Enter or select the starting date for records to include in the data "
                          "export or leave blank for all records before the ending date"));
  QCOMPARE(plan.find(OptionKind::Date, 2, Control::Input)->toolTip,
           QStringLiteral("Enter or select the ending date for records to include in the data "
                          "export or leave blank for all records after the starting date"));
}

void tst_CustomOptionLayout::createdElements() {
  const LayoutPlan plan = PlanLayout(
      ReadCustomOptionsScript(crlf({":TEXT3", ":DATERANGE", ":CHECK5", ":COLUMN2"}), Mode::Export));
  // This is the highest index used and not a count: :TEXT3 alone gives 3. The date range uses
  // dates 1 and 2 without naming either, and a kind that does not occur stays at 0.
  QCOMPARE(plan.highest[int(OptionKind::Text)], 3);
  QCOMPARE(plan.highest[int(OptionKind::Date)], 2);
  QCOMPARE(plan.highest[int(OptionKind::Check)], 5);
  QCOMPARE(plan.highest[int(OptionKind::Memo)], 0);
}

MDR_TEST(tst_CustomOptionLayout)
#include "tst_CustomOptionLayout.moc"
