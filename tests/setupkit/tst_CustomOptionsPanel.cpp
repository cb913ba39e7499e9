// The custom options panel offscreen: a script that uses every kind, the
// account look-up as the user works with it, a failing line's report, the
// location rule, and the values saved and shown again through both stores.
#include "CustomOptionFixture.h"
#include "core/RegionalProvider.h"
#include "environment/modMsgBox.h"
#include "setupkit/CustomOptionKinds.h"
#include "setupkit/CustomOptionWidgets.h"
#include "setupkit/CustomOptionsPanel.h"
#include "setupkit/InputWidgets.h"
#include "shopenv/ShopConnections.h"

#include "mdrtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace customoptions;

namespace {

// The nth entry becomes script line n, counting from 1, which is how the error lines expected in
// failures_data() are counted.
QString crlf(const QStringList &lines) {
  return lines.join(QStringLiteral("\r\n"));
}

// The order of the blocks fixes the positions that everyKind() checks. Rows in a column start at
// 285 and lie 330 apart: account 285, make 615, status 945, sort 1275, title 1605, note 1935. The
// memo takes 690, so the date range, back in column 1, lands at 2625. Adding, removing or moving a
// block shifts every row below it in its column and can change the tab order.
const QStringList kEveryKind = {
    "' every kind the language has",
    ":REPORT",
    "PAPER= letter ",
    ":ACCOUNT1",
    "CAPTION=Customer:",
    "RECORDSET=GRSCUSTOMERS",
    "TOOLTIP1=Number or code",
    "TOOLTIP2=Pick a customer",
    "SPECIAL=customer",
    ":DBGROUP1",
    "CAPTION=Make:",
    "RECORDSET= grsmakes ",
    "LISTFIELD=Make",
    "TOOLTIP=The make",
    ":GROUP1",
    "CAPTION=Status:",
    "LIST=Open",
    "LIST=Labour Rate",
    "LIST=Closed",
    "VALUE=1",
    ":SORT1",
    "CAPTION=Sort by:",
    "LIST=Name",
    "LIST=Number",
    "VALUE=1",
    ":TEXT1",
    "CAPTION= Title:",
    "VALUE=Weekly",
    ":MEMO1",
    "CAPTION=Note:",
    "VALUE=First line",
    ":COLUMN2",
    ":CURRENCY1",
    "CAPTION=Over:",
    "MINVALUE=0",
    "VALUE=12.5",
    ":NUMBER1",
    "CAPTION=Days:",
    "MAXVALUE=10",
    "VALUE=25",
    ":DATE3",
    "CAPTION=As of:",
    "VALUE=12/31/2024",
    ":CHECK1",
    "CAPTION=Closed only",
    "VALUE=0",
    ":CHECK2",
    "CAPTION=Open only",
    "VALUE=True",
    ":COLUMN1",
    ":DATERANGE",
};

// T must be the class of the control or one of its bases. qobject_cast gives null for any other
// type, and the tests use the result without a check.
template <class T> T *input(CustomOptionsPanel &panel, OptionKind kind, int n) {
  return qobject_cast<T *>(panel.control(kind, n, Control::Input));
}

QLabel *label(CustomOptionsPanel &panel, OptionKind kind, int n) {
  return qobject_cast<QLabel *>(panel.control(kind, n, Control::Label));
}

// Expected positions are written in units of a fifteenth of a pixel, and the integer division
// drops the rest: at(180, 345) is (12, 23), and 4985 becomes 332.
QPoint at(int left, int top) {
  return QPoint(left / 15, top / 15);
}

// Reads one saved value past the store, straight from its table. The name of the property column
// comes from the first three letters of the key column, so RptKey leads to RptProperty and ExpKey
// to ExpProperty. The key 41 has to match the one roundTrip() gives to its store.
QString storedText(const QString &table, const QString &keyColumn, const QString &column,
                   const QString &property) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT %1 FROM %2 WHERE %3=41 AND %4='%5'")
          .arg(column, table, keyColumn, keyColumn.left(3) + QStringLiteral("Property"), property));
  return rs.Eof() ? QStringLiteral("<none>") : rt::TextOf(rs.value(0));
}

// Every value the panel shows, one per line, for comparing a panel before
// saving with one that loaded the saved values.
QString shown(CustomOptionsPanel &panel) {
  // The sort list is left out on purpose of the comparison: roundTrip() checks that no row is
  // saved for it, so a loaded panel would only show the script's own choice.
  QStringList lines;
  lines << input<QLineEdit>(panel, OptionKind::Account, 1)->text()
        << qobject_cast<QComboBox *>(panel.control(OptionKind::Account, 1, Control::List))
               ->currentText()
        << input<CustomOptionRowsCombo>(panel, OptionKind::DBGroup, 1)->text()
        << QString::number(input<QComboBox>(panel, OptionKind::Group, 1)->currentIndex())
        << input<QLineEdit>(panel, OptionKind::Text, 1)->text()
        << input<QPlainTextEdit>(panel, OptionKind::Memo, 1)->toPlainText()
        << QString::number(input<QDoubleSpinBox>(panel, OptionKind::Currency, 1)->value())
        << QString::number(input<QSpinBox>(panel, OptionKind::Number, 1)->value());
  // Dates 1 and 2 are the two ends of DATERANGE and date 3 is the block DATE3. An empty date gives
  // an empty line, so the lines of two panels still match up one to one.
  for (int n : {1, 2, 3}) {
    lines << input<setupkit::NullableDateEdit>(panel, OptionKind::Date, n)
                 ->nullableDate()
                 .toString(Qt::ISODate);
  }
  for (int n : {1, 2}) {
    lines << QString::number(input<QCheckBox>(panel, OptionKind::Check, n)->isChecked());
  }
  return lines.join(QLatin1Char('\n'));
}

} // namespace

// The tests share one shop, which each of them opens and closes itself, and two lists that record
// the message boxes. init() empties the lists before each test function and each data row, so the
// counts belong to the current run alone.
class tst_CustomOptionsPanel : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void everyKind();
  void accountTyping();
  void failures_data();
  void failures();
  void locations();
  void secondScript();
  void roundTrip_data();
  void roundTrip();

private:
  customoptiontest::Shop shop_;
  QStringList boxes_;
  QList<int> styles_;
};

void tst_CustomOptionsPanel::initTestCase() {
  // Dates and numbers in the scripts and in the saved rows are written the US way, such as
  // 12/31/2024 and 3/1/2025. Fixing the region keeps the results the same whatever the machine is
  // set to.
  rt::setRegionalProvider(rt::makeFixedRegionalProvider(QStringLiteral("en-US")));
  // Message boxes are recorded and answered with OK instead of being shown, so a failing script
  // cannot halt the run waiting for a click. The two lists grow together: entry n of styles_
  // belongs to entry n of boxes_.
  modMsgBox::setPresenter([this](const QString &prompt, int style, const QString &) {
    boxes_ << prompt;
    styles_ << style;
    return int(modMsgBox::IDOK);
  });
}

void tst_CustomOptionsPanel::cleanupTestCase() {
  // The presenter captured this object, so it must be taken out before the object goes away.
  modMsgBox::setPresenter(nullptr);
  rt::setRegionalProvider(nullptr);
}

void tst_CustomOptionsPanel::init() {
  boxes_.clear();
  styles_.clear();
  // The location flags are globals that locations() changes, so they are set again before each
  // test. Otherwise the result of a test would depend on which ones ran before it.
  gMultiLocation = true;
  gLimitToBusinessLocation = false;
  gIsUSALocation = true;
}

void tst_CustomOptionsPanel::everyKind() {
  QVERIFY(shop_.open(QStringLiteral("access")));
  CustomOptionsPanel panel(Mode::Report);
  // The spy is connected before the script runs, so the count of 0 further down shows that filling
  // the inputs from a script does not pass for a change by the user.
  QSignalSpy changed(&panel, &CustomOptionsPanel::changed);
  const ApplyResult result = panel.applyScript(crlf(kEveryKind));
  QVERIFY2(result.ok, qPrintable(result.message()));
  QVERIFY(panel.customOptionsApplied());
  QVERIFY(boxes_.isEmpty());
  QCOMPARE(changed.count(), 0);
  // The script says "PAPER= letter " with spaces and in lower case, and the paper is still
  // recognised.
  QCOMPARE(panel.paperCode(), 1);

  // Column 1.
  QCOMPARE(label(panel, OptionKind::Account, 1)->text(), QStringLiteral("Customer:"));
  // A label stands 60 units lower than its input, 345 against 285, in both columns. The same
  // offset shows at the label between the two dates, 2685 against 2625.
  QCOMPARE(label(panel, OptionKind::Account, 1)->pos(), at(180, 345));
  auto *box = input<QLineEdit>(panel, OptionKind::Account, 1);
  QCOMPARE(box->pos(), at(1320, 285));
  QCOMPARE(box->toolTip(), QStringLiteral("Number or code"));
  auto *accounts =
      qobject_cast<CustomOptionRowsCombo *>(panel.control(OptionKind::Account, 1, Control::List));
  QCOMPARE(accounts->pos(), at(2115, 285));
  QCOMPARE(accounts->toolTip(), QStringLiteral("Pick a customer"));
  QCOMPARE(accounts->count(), 0); // look-up mode: only counted
  QCOMPARE(accounts->dropDownRows(), 3);
  QVERIFY(!accounts->dropDownScrolls());
  auto *makes = input<CustomOptionRowsCombo>(panel, OptionKind::DBGroup, 1);
  QCOMPARE(makes->pos(), at(1320, 615));
  // The two makes are loaded as soon as the RECORDSET line is applied, unlike the customers above,
  // and the spaces round "grsmakes" do no harm. No row is chosen, so the text stays empty.
  QCOMPARE(makes->count(), 2);
  QCOMPARE(makes->dropDownRows(), 2);
  QCOMPARE(makes->text(), QString());
  QCOMPARE(makes->toolTip(), QStringLiteral("The make"));
  auto *group = input<QComboBox>(panel, OptionKind::Group, 1);
  QCOMPARE(group->pos(), at(1320, 945));
  // VALUE counts list items from 0, so VALUE=1 picks the second one. The LIST lines must come
  // before it, as an item that is not there yet cannot be chosen.
  QCOMPARE(group->currentIndex(), 1);
  // The script spells this item "Labour Rate". With gIsUSALocation set by init(), the list shows
  // the US spelling.
  QCOMPARE(group->currentText(), QStringLiteral("Labor Rate"));
  QCOMPARE(input<QComboBox>(panel, OptionKind::Sort, 1)->currentIndex(), 1);
  QCOMPARE(label(panel, OptionKind::Text, 1)->text(), QStringLiteral(" Title:"));
  QCOMPARE(input<QLineEdit>(panel, OptionKind::Text, 1)->text(), QStringLiteral("Weekly"));
  QCOMPARE(input<QLineEdit>(panel, OptionKind::Text, 1)->pos(), at(1320, 1605));
  QCOMPARE(input<QPlainTextEdit>(panel, OptionKind::Memo, 1)->pos(), at(1320, 1935));
  // Column 2: inputs beside their labels.
  QCOMPARE(label(panel, OptionKind::Currency, 1)->pos(), at(4985, 345));
  QCOMPARE(input<QDoubleSpinBox>(panel, OptionKind::Currency, 1)->pos(), at(6125, 285));
  QCOMPARE(input<QDoubleSpinBox>(panel, OptionKind::Currency, 1)->value(), 12.5);
  // VALUE=25 meets the MAXVALUE=10 of the line before it and is brought down to 10 without an
  // error.
  QCOMPARE(input<QSpinBox>(panel, OptionKind::Number, 1)->value(), 10);
  auto *asOf = input<setupkit::NullableDateEdit>(panel, OptionKind::Date, 3);
  QCOMPARE(asOf->pos(), at(6125, 945));
  QCOMPARE(asOf->nullableDate(), QDate(2024, 12, 31));
  QCOMPARE(panel.elementCount(OptionKind::Date), 3);
  // A VALUE of 0 leaves a check box unchecked; True checks it.
  auto *closed = input<QCheckBox>(panel, OptionKind::Check, 1);
  QCOMPARE(closed->text(), QStringLiteral("Closed only"));
  // A check box has no label beside it, so it starts at the label's left edge, 4985, but at the
  // height of an input.
  QCOMPARE(closed->pos(), at(4985, 1275));
  QVERIFY(!closed->isChecked());
  QVERIFY(input<QCheckBox>(panel, OptionKind::Check, 2)->isChecked());
  // The date range after COLUMN1 continues column 1 below the memo.
  QCOMPARE(label(panel, OptionKind::Date, 1)->text(), QStringLiteral("Date Range:"));
  QCOMPARE(panel.control(OptionKind::Date, 1)->pos(), at(1320, 2625));
  QCOMPARE(label(panel, OptionKind::Date, 2)->text(), QStringLiteral("  to  "));
  QCOMPARE(label(panel, OptionKind::Date, 2)->pos(), at(2655, 2685));
  // The second date starts where the label "  to  " ends. That width depends on the font, so the
  // position is worked out from the label and not written as a number.
  QCOMPARE(panel.control(OptionKind::Date, 2)->x(),
           label(panel, OptionKind::Date, 2)->x() + label(panel, OptionKind::Date, 2)->width());
  QVERIFY(input<setupkit::NullableDateEdit>(panel, OptionKind::Date, 2)->isEmpty());

  // This panel is never shown, so isVisible() would be false for every control. isVisibleTo() asks
  // whether the control would appear once the panel does.
  for (OptionKind kind : {OptionKind::Account, OptionKind::DBGroup, OptionKind::Group,
                          OptionKind::Sort, OptionKind::Text, OptionKind::Memo,
                          OptionKind::Currency, OptionKind::Number, OptionKind::Check}) {
    QVERIFY(panel.isPlaced(kind, 1));
    QVERIFY(panel.control(kind, 1)->isVisibleTo(&panel));
  }
  QVERIFY(!panel.isPlaced(OptionKind::Text, 2));
  QCOMPARE(panel.firstOption(), box);
  const QList<QWidget *> order = panel.tabOrder();
  // The account counts twice, for its box and its list. With make, status, sort, title, note,
  // amount, days, three dates and two check boxes that makes 14. The order follows the script and
  // not the index, so date 2 comes last.
  QCOMPARE(order.size(), 14);
  QCOMPARE(order.at(0), box);
  QCOMPARE(order.at(1), accounts);
  QCOMPARE(order.at(2), makes);
  QCOMPARE(order.last(), panel.control(OptionKind::Date, 2));
  // The words are upper-cased and have a semicolon on both sides, which lets a search for
  // ";CUSTOMER;" match whole words only. Without any words the text is a single ";", as
  // secondScript() checks.
  QCOMPARE(panel.specialWords(), QStringLiteral(";CUSTOMER;"));
  QVERIFY(panel.offersPerCustomerDestinations());

  // A user's change marks the dialog changed.
  input<QLineEdit>(panel, OptionKind::Text, 1)->setText(QStringLiteral("Monthly"));
  // setText() emits textChanged but not textEdited, so this count shows that a change made by code
  // is noticed as well, once the script has been applied.
  QCOMPARE(changed.count(), 1);
  shop_.close();
}

void tst_CustomOptionsPanel::accountTyping() {
  QVERIFY(shop_.open(QStringLiteral("access")));
  CustomOptionsPanel panel(Mode::Export);
  // A second input gives the focus somewhere to go. The account box completes or empties its text
  // only when the focus leaves it.
  QLineEdit other(&panel);
  other.move(0, 250);
  QVERIFY(panel.applyScript(crlf({":ACCOUNT2", "RECORDSET=GRSCUSTOMERS"})).ok);
  panel.show();
  // Focus events reach the inputs only in an active window, so without this wait the checks after
  // setFocus() could fail at random.
  QVERIFY(QTest::qWaitForWindowActive(&panel));
  auto *box = input<QLineEdit>(panel, OptionKind::Account, 2);
  auto *list =
      qobject_cast<CustomOptionRowsCombo *>(panel.control(OptionKind::Account, 2, Control::List));

  box->setFocus();
  // The look-up follows the typing: the name appears while the box still reads 42. The number is
  // filled up to seven digits, 0000042, only on leaving the box.
  QTest::keyClicks(box, QStringLiteral("42"));
  QCOMPARE(list->currentText(), QStringLiteral("Smith Hardware"));
  other.setFocus();
  QCOMPARE(box->text(), QStringLiteral("0000042"));

  // Letters are upper-cased, other keys dropped; the code is looked up.
  box->setFocus();
  box->clear();
  QCOMPARE(list->currentText(), QString());
  // The hyphen, the full stop, the apostrophe and the space are dropped, which leaves SMITH. This
  // is a customer's code, and on leaving the box it is replaced by that customer's number.
  QTest::keyClicks(box, QStringLiteral("s-m.i' th"));
  QCOMPARE(box->text(), QStringLiteral("SMITH"));
  QCOMPARE(list->currentText(), QStringLiteral("Smith Hardware"));
  other.setFocus();
  QCOMPARE(box->text(), QStringLiteral("0000042"));

  // A number of no account: the list's text goes, leaving the box empties it.
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, QStringLiteral("99999"));
  QCOMPARE(list->currentText(), QString());
  other.setFocus();
  QCOMPARE(box->text(), QString());

  // Opening the list reads every customer once; with an empty box the
  // account numbered 0 is taken.
  list->showPopup();
  list->hidePopup();
  // Until now the list was only counted. Opening it has loaded the three rows, which the searches
  // by name below rely on.
  QCOMPARE(list->count(), 3);
  QCOMPARE(box->text(), QStringLiteral("0000000"));
  QCOMPARE(list->currentText(), QStringLiteral("Walk-in"));
  const int inactive = list->findText(QStringLiteral("Ada Brook"));
  // The inactive customer is marked by the background of its row. For an active one the model must
  // give no colour at all, an invalid value, so that the list draws it in the usual way.
  QCOMPARE(list->model()->index(inactive, 0).data(Qt::BackgroundRole).value<QColor>(),
           QColor(255, 192, 192));
  QVERIFY(!list->model()
               ->index(list->findText(QStringLiteral("Walk-in")), 0)
               .data(Qt::BackgroundRole)
               .isValid());
  // Picking a row writes its number into the box.
  list->setCurrentIndex(list->findText(QStringLiteral("Smith Hardware")));
  // Box and list follow each other in both directions: typing a number sets the list's text, and
  // choosing a row sets the box, already in its seven-digit form.
  QCOMPARE(box->text(), QStringLiteral("0000042"));
  QCOMPARE(list->currentText(), QStringLiteral("Smith Hardware"));
  shop_.close();
}

void tst_CustomOptionsPanel::failures_data() {
  QTest::addColumn<QString>("script");
  // A number of 0 means that the error number is not compared. It is used where only the line and
  // the form of the message matter.
  QTest::addColumn<int>("number");
  QTest::addColumn<int>("line");
  QTest::addColumn<QString>("stays"); // the input still placed from before the failure
  // Three items have the positions 0 to 2. Cutting 2.6 down to 2 would pick the last item, so this
  // row also makes sure that the fraction is not simply dropped.
  QTest::newRow("list position past the last item")
      << crlf({":TEXT1", ":GROUP1", "LIST=A", "LIST=B", "LIST=C", "VALUE=2.6", ":TEXT2"}) << 380
      << 6 << "txtText1";
  // The RECORDSET line is the seventh line of the script, although only the fourth that is neither
  // blank nor a comment. The report has to name the line a user would find by counting in the
  // editor.
  QTest::newRow("a query the database refuses, after comments and blank lines")
      << crlf({":TEXT1", "' a list of our own", ":DBGROUP2", "", "'", "CAPTION=x",
               "RECORDSET=SELECT Nope FROM Nowhere", ":TEXT2"})
      << 0 << 7 << "txtText1";
  QTest::newRow("an account count without FROM")
      << crlf({":CHECK1", ":ACCOUNT1", "RECORDSET=SELECT 1 AS Customers"}) << 0 << 3 << "chkCheck1";
  QTest::newRow("an empty account query")
      << crlf({":CHECK1", ":ACCOUNT1", "RECORDSET="}) << 0 << 3 << "chkCheck1";
}

void tst_CustomOptionsPanel::failures() {
  QFETCH(QString, script);
  QFETCH(int, number);
  QFETCH(int, line);
  QFETCH(QString, stays);
  QVERIFY(shop_.open(QStringLiteral("access")));
  CustomOptionsPanel panel(Mode::Export);
  const ApplyResult result = panel.applyScript(script);
  QVERIFY(!result.ok);
  QCOMPARE(result.errorLine, line);
  if (number) {
    QCOMPARE(result.errorNumber, number);
  }
  // One failure brings exactly one message box, and its text is the same as result.message(), so a
  // caller need not show the error again.
  QCOMPARE(boxes_.size(), 1);
  QCOMPARE(styles_.at(0), 48);
  QVERIFY2(boxes_.at(0).startsWith(QStringLiteral("Custom Options Script error %1 at script line "
                                                  "%2:\r\n")
                                       .arg(result.errorNumber)
                                       .arg(line)),
           qPrintable(boxes_.at(0)));
  QCOMPARE(boxes_.at(0), result.message());
  QVERIFY(!result.errorDescription.isEmpty());
  // The panel counts as not applied although the controls placed before the failing line remain
  // visible. A caller must go by this flag or by the result and not by what the panel shows.
  QVERIFY(!panel.customOptionsApplied());
  QVERIFY(panel.findChild<QWidget *>(stays)->isVisibleTo(&panel));
  // Lines after the failing one are not read.
  QVERIFY(!panel.isPlaced(OptionKind::Text, 2));
  shop_.close();
}

void tst_CustomOptionsPanel::locations() {
  QVERIFY(shop_.open(QStringLiteral("access")));
  // MULTILOCATION stands after RECORDSET because the rule chooses a row of the filled list. The
  // last part of this test shows the failure when the list is still empty.
  const QString script = crlf(
      {":DBGROUP1", "CAPTION=Location:", "RECORDSET=GRSLOCATIONS", "MULTILOCATION=True", ":TEXT1"});
  // One business location: the list and its label go, the next row moves up.
  gMultiLocation = false;
  {
    CustomOptionsPanel panel(Mode::Report);
    QVERIFY(panel.applyScript(script).ok);
    QVERIFY(!panel.isPlaced(OptionKind::DBGroup, 1));
    QVERIFY(!panel.control(OptionKind::DBGroup, 1)->isVisibleTo(&panel));
    QVERIFY(!label(panel, OptionKind::DBGroup, 1)->isVisibleTo(&panel));
    // 285 is the first row of a column, so the hidden list leaves no gap. In the second case below
    // the list keeps its row and the text box stands at 615.
    QCOMPARE(panel.control(OptionKind::Text, 1)->pos(), at(1320, 285));
    QCOMPARE(panel.firstOption(), panel.control(OptionKind::Text, 1));
  }
  // Several locations, the user limited to one: the list shows it, fixed.
  gMultiLocation = true;
  gLimitToBusinessLocation = true;
  gLocationKey = 2;
  {
    CustomOptionsPanel panel(Mode::Report);
    QVERIFY(panel.applyScript(script).ok);
    auto *list = input<CustomOptionRowsCombo>(panel, OptionKind::DBGroup, 1);
    // WEST is the location with the key 2, set in gLocationKey. The user sees which location
    // applies but cannot change it, as both the list and its label are disabled.
    QCOMPARE(list->text(), QStringLiteral("WEST"));
    QVERIFY(!list->isEnabled());
    QVERIFY(!label(panel, OptionKind::DBGroup, 1)->isEnabled());
    QCOMPARE(panel.control(OptionKind::Text, 1)->pos(), at(1320, 615));
    // A disabled list cannot take the focus, so the first option is the text box, though the list
    // is placed above it.
    QCOMPARE(panel.firstOption(), panel.control(OptionKind::Text, 1));
    // The same rule on a list that no RECORDSET line has filled fails.
    const ApplyResult failed = panel.applyScript(crlf({":DBGROUP3", "MULTILOCATION=1"}));
    QVERIFY(!failed.ok);
    QCOMPARE(failed.errorLine, 2);
  }
  shop_.close();
}

void tst_CustomOptionsPanel::secondScript() {
  QVERIFY(shop_.open(QStringLiteral("access")));
  CustomOptionsPanel panel(Mode::Report);
  // This script leaves something behind for the next one to meet: an upper bound, a special word
  // and a text.
  QVERIFY(panel
              .applyScript(crlf({":NUMBER1", "MAXVALUE=10", ":ACCOUNT1", "SPECIAL=CUSTOMER",
                                 ":TEXT2", "VALUE=typed"}))
              .ok);
  QVERIFY(panel.offersPerCustomerDestinations());
  // The second script names NUMBER1 without a MAXVALUE, so its VALUE=50 is still held to the 10
  // from the first script. TEXT2 has no VALUE and must not show the earlier text.
  QVERIFY(panel.applyScript(crlf({":CHECK1", ":NUMBER1", "VALUE=50", ":TEXT2"})).ok);
  // Everything of the first script is hidden; rows start again at the top.
  QVERIFY(!panel.isPlaced(OptionKind::Account, 1));
  QVERIFY(!panel.control(OptionKind::Account, 1)->isVisibleTo(&panel));
  // The check box comes first in this script and takes the top row at 285. Had the rows gone on
  // from the first script, it would stand lower.
  QCOMPARE(panel.control(OptionKind::Check, 1)->pos(), at(180, 285));
  QCOMPARE(panel.specialWords(), QStringLiteral(";"));
  QVERIFY(!panel.offersPerCustomerDestinations());
  // A bound that an earlier script set stays; the reused text box is empty.
  QCOMPARE(input<QSpinBox>(panel, OptionKind::Number, 1)->value(), 10);
  QCOMPARE(input<QLineEdit>(panel, OptionKind::Text, 2)->text(), QString());
  // A head repeated at once adds no item of the line before it.
  QVERIFY(panel.applyScript(crlf({":GROUP1", "LIST=A", ":GROUP1", "LIST=B"})).ok);
  // Two items are A and B. If the repeated head applied the line before it once more, A would be
  // there twice and the count would be 3.
  QCOMPARE(input<QComboBox>(panel, OptionKind::Group, 1)->count(), 2);
  // Without a VALUE line no item is chosen, so the index is -1 and not 0.
  QCOMPARE(input<QComboBox>(panel, OptionKind::Group, 1)->currentIndex(), -1);
  panel.clear();
  QVERIFY(!panel.isPlaced(OptionKind::Check, 1));
  // With nothing placed there is no first option, so a caller that wants to set the focus must
  // expect null.
  QCOMPARE(panel.firstOption(), nullptr);
  shop_.close();
}

void tst_CustomOptionsPanel::roundTrip_data() {
  // The rows pair both kinds of database with both stores, since report and export keep their
  // values in tables and columns of different names.
  QTest::addColumn<QString>("backend");
  QTest::addColumn<bool>("report");
  QTest::newRow("report, embedded") << "access" << true;
  QTest::newRow("export, embedded") << "access" << false;
  QTest::newRow("report, mysql") << "mysql" << true;
  QTest::newRow("export, mysql") << "mysql" << false;
}

void tst_CustomOptionsPanel::roundTrip() {
  QFETCH(bool, report);
  OPEN_SHOP(shop_);
  const Mode mode = report ? Mode::Report : Mode::Export;
  setupkit::OptionAccess store;
  QString options, memos, keyColumn, valueColumn, memoColumn;
  if (report) {
    store = setupkit::OptionAccess::forReport(41);
    options = QStringLiteral("ReportOptions");
    memos = QStringLiteral("ReportMemos");
    keyColumn = QStringLiteral("RptKey");
    valueColumn = QStringLiteral("RptValue");
    memoColumn = QStringLiteral("RptMemo");
  } else {
    store = setupkit::OptionAccess::forExport(41);
    options = QStringLiteral("ExportOptions");
    memos = QStringLiteral("ExportMemos");
    keyColumn = QStringLiteral("ExpKey");
    valueColumn = QStringLiteral("ExpValue");
    memoColumn = QStringLiteral("ExpMemo");
  }
  // A row of an option that the script does not place.
  store.save(QStringLiteral("CustomOptionText5"), rt::Variant(QStringLiteral("kept")));
  const QString script = crlf(kEveryKind);

  CustomOptionsPanel first(mode);
  QVERIFY(first.applyScript(script).ok);
  // Each of these values differs from what the script sets, so a value that was not saved or not
  // loaded cannot pass unnoticed as the script's own.
  input<QLineEdit>(first, OptionKind::Account, 1)->setText(QStringLiteral("0000042"));
  input<CustomOptionRowsCombo>(first, OptionKind::DBGroup, 1)->setText(QStringLiteral("Makita"));
  input<QComboBox>(first, OptionKind::Group, 1)->setCurrentIndex(2);
  // A text that reads like a truth value is stored as typed.
  input<QLineEdit>(first, OptionKind::Text, 1)->setText(QStringLiteral("True"));
  input<QPlainTextEdit>(first, OptionKind::Memo, 1)
      ->setPlainText(QStringLiteral("First line\nSecond"));
  input<QDoubleSpinBox>(first, OptionKind::Currency, 1)->setValue(1234.5);
  input<QSpinBox>(first, OptionKind::Number, 1)->setValue(7);
  input<setupkit::NullableDateEdit>(first, OptionKind::Date, 1)->setNullableDate(QDate(2025, 3, 1));
  input<QCheckBox>(first, OptionKind::Check, 1)->setChecked(true);
  input<QCheckBox>(first, OptionKind::Check, 2)->setChecked(false);
  first.saveValues(store);

  auto value = [&](const char *property) {
    return storedText(options, keyColumn, valueColumn, QLatin1String(property));
  };
  QCOMPARE(value("CustomOptionAccount1"), QStringLiteral("0000042"));
  QCOMPARE(value("CustomOptionDBGroup1"), QStringLiteral("Makita"));
  QCOMPARE(value("CustomOptionGroup1"), QStringLiteral("2"));
  QCOMPARE(value("CustomOptionText1"), QStringLiteral("True"));
  // The amount is saved as a plain number, without a currency sign or a thousands separator.
  QCOMPARE(value("CustomOptionCurrency1"), QStringLiteral("1234.5"));
  QCOMPARE(value("CustomOptionNumber1"), QStringLiteral("7"));
  QCOMPARE(value("CustomOptionDate1"), QStringLiteral("3/1/2025"));
  QCOMPARE(value("CustomOptionDate2"), QString());
  QCOMPARE(value("CustomOptionDate3"), QStringLiteral("12/31/2024"));
  // Check boxes are saved as 1 and 0, whereas the word True in the text box above stays a word.
  QCOMPARE(value("CustomOptionCheck1"), QStringLiteral("1"));
  QCOMPARE(value("CustomOptionCheck2"), QStringLiteral("0"));
  // Saving writes only the options that the script places, so the row of an option from elsewhere
  // survives.
  QCOMPARE(value("CustomOptionText5"), QStringLiteral("kept"));
  QCOMPARE(value("CustomOptionSort1"), QStringLiteral("<none>"));
  // A memo goes into a table of its own and leaves no row among the options. Its line break, set
  // as a bare LF, is saved as CR LF and has to come back as LF for the two panels to compare
  // equal.
  QCOMPARE(value("CustomOptionMemo1"), QStringLiteral("<none>"));
  QCOMPARE(storedText(memos, keyColumn, memoColumn, QStringLiteral("CustomOptionMemo1")),
           QStringLiteral("First line\r\nSecond"));
  // The report keeps the "SPECIAL" words; the export has none.
  QCOMPARE(value("CustomSpecialAccount"), report ? QStringLiteral("CUSTOMER") : "<none>");
  // In report mode a kind without special words still gets its row, an empty one. The words are
  // saved without the semicolons that specialWords() puts round them.
  QCOMPARE(value("CustomSpecialDBGroup"), report ? QString() : "<none>");

  CustomOptionsPanel second(mode);
  // The script must be applied before the values are loaded: it places the inputs and gives them
  // their defaults, and the saved values then replace these.
  QVERIFY(second.applyScript(script).ok);
  second.loadValues(store);
  QCOMPARE(shown(second), shown(first));
  // Only the account number is saved, so the name in the list has to be looked up again on
  // loading.
  QCOMPARE(qobject_cast<QComboBox *>(second.control(OptionKind::Account, 1, Control::List))
               ->currentText(),
           QStringLiteral("Smith Hardware"));

  // Stored values outside what the inputs take come back inside it; a
  // stored date that is none leaves the script's date.
  store.save(QStringLiteral("CustomOptionGroup1"), rt::Variant(QStringLiteral("7")));
  // The inputs have the last word over saved values. Status has three items, so a stored 7 becomes
  // the last position, 2, and not the script's 1, while 500 days are held to the MAXVALUE of 10.
  store.save(QStringLiteral("CustomOptionNumber1"), rt::Variant(QStringLiteral("500")));
  store.save(QStringLiteral("CustomOptionDate3"), rt::Variant(QString()));
  // A new panel is needed here, so that the date found at the end can only come from the script
  // and not from an earlier load.
  CustomOptionsPanel third(mode);
  QVERIFY(third.applyScript(script).ok);
  third.loadValues(store);
  QCOMPARE(input<QComboBox>(third, OptionKind::Group, 1)->currentIndex(), 2);
  QCOMPARE(input<QSpinBox>(third, OptionKind::Number, 1)->value(), 10);
  QCOMPARE(input<setupkit::NullableDateEdit>(third, OptionKind::Date, 3)->nullableDate(),
           QDate(2024, 12, 31));
  shop_.close();
}

MDR_TEST(tst_CustomOptionsPanel)
#include "tst_CustomOptionsPanel.moc"
