/*
 * Runs formula texts through the report engine's formula language and compares results and errors
 * with tables of expected ones. Each text is parsed by Formula::parse and evaluated against
 * RecordContext, which supplies the fields, the one named formula and the group number. Errors can
 * surface in two ways, from the parsed formula's error() or as a FormulaError thrown by evaluate,
 * and errorOf folds both into one string. Displayed numbers and dates depend on the region, so the
 * test class sets en-US and single tests put another region over it for their own scope.
 */
#include "core/RegionalProvider.h"
#include "mdrtest.h"
#include "platform/reportengine/Formula.h"

#include <QtTest>

using reportengine::Formula;
using reportengine::FormulaError;
using reportengine::Value;

namespace {

// A record of a repair order as a formula sees it.
class RecordContext : public reportengine::FormulaContext {
public:
  // Joins table and column in lower case, so names match however the formula spells them.
  Value field(const QString &table, const QString &column) override {
    const QString key = (table + QLatin1Char('.') + column).toLower();
    if (key == QLatin1String("repairorders.rono")) {
      return Value::number(123, true);
    }
    if (key == QLatin1String("repairorders.rostatus")) {
      // A default Value is of the Null kind; the IsNull rows and the rows on Null in sums and
      // conditions rest on it.
      return Value();
    }
    if (key == QLatin1String("repairorders.rototal")) {
      return Value::number(1234.56);
    }
    if (key == QLatin1String("customers.custname")) {
      return Value::text(QStringLiteral("O'Brien"));
    }
    // An unknown column of a known table ends here too, with a message that names only the table.
    throw FormulaError(QStringLiteral("The report has no table %1.").arg(table));
  }
  Value formula(const QString &name) override {
    if (name.compare(QLatin1String("CoName"), Qt::CaseInsensitive) == 0) {
      // The referenced formula is evaluated with this same context, so it sees the same record as
      // the one that refers to it.
      return Formula::parse(QStringLiteral("'Shop'")).evaluate(*this);
    }
    throw FormulaError(QStringLiteral("The report has no formula {@%1}.").arg(name));
  }
  int groupNumber() override { return 3; }
};

// Returns the parse error if there is one, otherwise the evaluation error, otherwise an empty
// string. "{Nope.Col} = 1" shows why both are needed: parse gets no context, so the missing table
// can only come out in evaluate.
QString errorOf(const QString &text) {
  const Formula f = Formula::parse(text);
  if (!f.ok()) {
    return f.error();
  }
  RecordContext context;
  try {
    f.evaluate(context);
  } catch (const FormulaError &e) {
    return e.message();
  }
  return QString();
}

} // namespace

class tst_ReportFormula : public QObject {
  Q_OBJECT
  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};

private slots:
  void evaluates_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    // The kinds go into the table as int, a type that QFETCH handles without any registration.
    const int text = int(Value::Kind::Text);
    const int number = int(Value::Kind::Number);
    const int truth = int(Value::Kind::Boolean);
    const int null = int(Value::Kind::Null);
    QTest::newRow("doubled apostrophe") << "'O''Brien'" << text << "O'Brien";
    QTest::newRow("apostrophe by CHR") << "'It'+CHR(39)+'s'" << text << "It's";
    QTest::newRow("apostrophe in double quotes") << "\"It's\"" << text << "It's";
    QTest::newRow("doubled double quote") << "\"Say \"\"hi\"\"\"" << text << "Say \"hi\"";
    // A lone CHR(13) must stay a carriage return and not be widened to CR LF.
    QTest::newRow("line break as the program writes it")
        << "'Line 1'+CHR(13)+'Line 2'" << text << "Line 1\rLine 2";
    QTest::newRow("CR LF") << "'a'+CHR(13)+CHR(10)+'b'" << text << "a\r\nb";
    QTest::newRow("empty text") << "''" << text << "";
    // In Latin-1 code 128 is a control character; here it must be the euro sign, U+20AC.
    QTest::newRow("Windows-1252 character") << "CHR(128)" << text << QString(QChar(0x20AC));
    QTest::newRow("number") << "2" << number << "2";
    QTest::newRow("precedence") << "1 + 2 * 3" << number << "7";
    QTest::newRow("brackets") << "(1 + 2) * 3" << number << "9";
    // A fraction is shown with two decimals, so 3.5 reads 3.50, while whole results show none.
    QTest::newRow("real division") << "7 / 2" << number << "3.50";
    // The sign binds tighter than the plus: (-3) + 1 is -2, whereas -(3 + 1) would be -4.
    QTest::newRow("negative") << "-3 + 1" << number << "-2";
    QTest::newRow("True") << "True" << truth << "True";
    QTest::newRow("false in any case") << "FALSE" << truth << "False";
    QTest::newRow("not") << "not True" << truth << "False";
    QTest::newRow("and") << "True and False" << truth << "False";
    QTest::newRow("or") << "False or True" << truth << "True";
    // "not" binds looser than "=", so this is not (1 = 2). Read as (not 1) = 2 it would fail,
    // because "not" takes truth values only.
    QTest::newRow("not before a comparison") << "not 1 = 2" << truth << "True";
    QTest::newRow("field equals") << "{RepairOrders.RONo}=123" << truth << "True";
    QTest::newRow("field differs") << "{RepairOrders.RONo} <> 123" << truth << "False";
    QTest::newRow("range") << "{RepairOrders.RONo} >= 100 and {RepairOrders.RONo} < 200" << truth
                           << "True";
    QTest::newRow("bracketed selection as combined")
        << "({RepairOrders.RONo}=123) AND ({Customers.CustName}='O''Brien')" << truth << "True";
    QTest::newRow("text order") << "'abc' < 'abd'" << truth << "True";
    QTest::newRow("IIf") << "IIf({RepairOrders.RONo} > 100, 'big', 'small')" << text << "big";
    QTest::newRow("if then else") << "if {RepairOrders.RONo} > 200 then 'a' else 'b'" << text
                                  << "b";
    QTest::newRow("IsNull of an empty field")
        << "IsNull({RepairOrders.ROStatus})" << truth << "True";
    QTest::newRow("IsNull of a filled field") << "isnull({Customers.CustName})" << truth << "False";
    // The result is Null itself and not the text 'x', as it would be if Null counted as empty
    // text.
    QTest::newRow("Null passes through +") << "{RepairOrders.ROStatus} + 'x'" << null << "";
    // The status is Null and the number is 123, so neither side holds. The result must be a real
    // False, not Null.
    QTest::newRow("Null in a condition is False")
        << "{RepairOrders.ROStatus} = 'Open' or {RepairOrders.RONo} = 1" << truth << "False";
    QTest::newRow("Trim") << "Trim('  a b  ')" << text << "a b";
    QTest::newRow("ToText of a number") << "ToText({RepairOrders.ROTotal})" << text << "1,234.56";
    // 1234.56 cut to one decimal is rounded, giving 1,234.6.
    QTest::newRow("ToText with decimals")
        << "ToText({RepairOrders.ROTotal}, 1)" << text << "1,234.6";
    // The thousands separator comes before the decimal one in the arguments.
    QTest::newRow("ToText with separators")
        << "ToText({RepairOrders.ROTotal}, 2, '.', ',')" << text << "1.234,56";
    QTest::newRow("ToText of a whole number") << "ToText({RepairOrders.RONo}, 0)" << text << "123";
    QTest::newRow("ToText of a truth value") << "ToText(1 = 1)" << text << "True";
    QTest::newRow("formula reference") << "{@CoName} + ' Ltd'" << text << "Shop Ltd";
    QTest::newRow("GroupNumber") << "GroupNumber" << number << "3";
    QTest::newRow("GroupNumber with brackets") << "GroupNumber()" << number << "3";
    // "&" turns the number into text first, whereas "+" between text and a number is an error, as
    // the malformed rows show.
    QTest::newRow("& joins any values") << "'No. ' & {RepairOrders.RONo}" << text << "No. 123";
    QTest::newRow("UpperCase") << "UpperCase({Customers.CustName})" << text << "O'BRIEN";
    // A formula with nothing to evaluate is valid and gives Null; it is not a syntax error.
    QTest::newRow("comment only") << "// nothing here" << null << "";
    QTest::newRow("blank") << "  \r\n" << null << "";
  }

  void evaluates() {
    QFETCH(QString, formula);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    const Formula f = Formula::parse(formula);
    // Stops at a parse error and prints its message, which says more than a failed comparison
    // later on.
    QVERIFY2(f.ok(), qPrintable(f.error()));
    RecordContext context;
    const Value v = f.evaluate(context);
    // The kind is compared as well because Null and empty text both display as "".
    QCOMPARE(int(v.kind()), kind);
    QCOMPARE(v.display(), shown);
  }

  void numbersAndDatesFollowTheRegionalSettings_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("shown");
    QTest::newRow("en-US number") << "en-US"
                                  << "ToText(1234567.891)"
                                  << "1,234,567.89";
    QTest::newRow("de-DE number") << "de-DE"
                                  << "ToText(1234567.891)"
                                  << "1.234.567,89";
    // French groups digits with U+202F, a narrow no-break space, which looks like a plain blank in
    // a failure message.
    QTest::newRow("fr-FR number") << "fr-FR"
                                  << "ToText(-1234.5, 1)" << QStringLiteral("-1\u202F234,5");
    // Separators given in the call win over the region: German alone would write 1.234,50, and the
    // empty first separator switches grouping off.
    QTest::newRow("separators given") << "de-DE"
                                      << "ToText(1234.5, 2, '', '.')"
                                      << "1234.50";
    // No ToText here: the plain display of a number follows the region too.
    QTest::newRow("de-DE plain decimal") << "de-DE"
                                         << "7 / 2"
                                         << "3,50";
  }

  void numbersAndDatesFollowTheRegionalSettings() {
    QFETCH(QString, region);
    QFETCH(QString, formula);
    QFETCH(QString, shown);
    // Has to outlive the whole statement below, since the region is consulted as late as
    // display().
    rt::ScopedRegionalProvider scoped(region);
    RecordContext context;
    QCOMPARE(Formula::parse(formula).evaluate(context).display(), shown);
  }

  void datesShowTheRegionalShortDate() {
    const Value d = Value::dateTime(QDateTime(QDate(2026, 3, 4), QTime(0, 0)), true);
    QCOMPARE(d.display(), QStringLiteral("3/4/2026"));
    rt::ScopedRegionalProvider scoped(QStringLiteral("de-DE"));
    // The same value now reads differently, so the region is looked up at each display() and not
    // stored when the value is made.
    QCOMPARE(d.display(), QStringLiteral("04.03.2026"));
  }

  void malformedFormulasGiveClearErrors_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("open text") << "'unterminated"
                               << "no closing quote";
    // The second apostrophe closes 'O' and the third opens a new text that never ends. That is the
    // error expected, rather than a complaint about the word Brien.
    QTest::newRow("apostrophe not doubled") << "'O'Brien'"
                                            << "no closing quote";
    QTest::newRow("missing operand") << "1 +"
                                     << "ends where a value is expected";
    QTest::newRow("missing bracket") << "(1 + 2"
                                     << "')' is missing";
    QTest::newRow("open field") << "{RepairOrders.RONo"
                                << "no closing brace";
    QTest::newRow("field without table") << "{RONo}"
                                         << "{Table.Column}";
    QTest::newRow("formula without name") << "{@}"
                                          << "no name";
    QTest::newRow("two values") << "1 2"
                                << "Unexpected";
    QTest::newRow("stray character") << "1 $ 2"
                                     << "not part of the formula language";
    QTest::newRow("operator without value") << "and True"
                                            << "value is missing";
    QTest::newRow("text plus number") << "'a' + 1"
                                      << "cannot join";
    QTest::newRow("division by zero") << "1 / 0"
                                      << "Division by zero";
    QTest::newRow("unknown function") << "Bogus(1)"
                                      << "not a function";
    QTest::newRow("character code too big") << "CHR(300)"
                                            << "character code";
    QTest::newRow("IIf with two arguments") << "IIf(True, 1)"
                                            << "takes 3 argument";
    // This message and the one for the unknown formula are thrown by RecordContext, so the two
    // rows check that a context's error comes through evaluate.
    QTest::newRow("unknown table") << "{Nope.Col} = 1"
                                   << "no table Nope";
    QTest::newRow("number compared with text") << "1 = 'a'"
                                               << "cannot compare";
    QTest::newRow("not of a number") << "not 5"
                                     << "truth values";
    QTest::newRow("unknown formula") << "{@Missing}"
                                     << "no formula {@Missing}";
  }

  void malformedFormulasGiveClearErrors() {
    QFETCH(QString, formula);
    QFETCH(QString, fragment);
    const QString error = errorOf(formula);
    // A formula that evaluates makes errorOf return an empty string, which contains none of the
    // fragments, so a missing error fails the row.
    QVERIFY2(error.contains(fragment), qPrintable(error));
  }

  // Formulas that once crashed or ran for minutes: each gives an error or a
  // bounded result.
  void hostileFormulas_data() {
    // A row fills either the fragment or the value. "Mid huge start" leaves both empty, because it
    // must evaluate to empty text.
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("fragment"); // of the error; empty when it must evaluate
    QTest::addColumn<QString>("value");    // its display when it evaluates
    // Repeats a piece with an optional separator between: "1" three times with " + " gives "1 + 1
    // + 1".
    const auto repeated = [](const QString &piece, int times, const QString &separator = {}) {
      QStringList pieces;
      for (int i = 0; i < times; ++i) {
        pieces << piece;
      }
      return pieces.join(separator);
    };
    // Written out as 301 digits. It fits a double but no integer type, so a function that needs a
    // count or a number of places has to limit it before converting.
    const QString huge = QString("1") + QString(300, '0'); // 1e300
    // Depth has to be limited, because a parser or evaluator that recurses once per level would
    // run out of stack. The row with 100 parentheses holds the other side: ordinary nesting must
    // still work.
    QTest::newRow("10000 nested parentheses")
        << QString(10000, '(') + "1" + QString(10000, ')') << "nests deeper"
        << "";
    // The depth error has to come before the one about the missing brackets.
    QTest::newRow("10000 unclosed parentheses") << QString(10000, '(') << "nests deeper"
                                                << "";
    QTest::newRow("5000 nested IIf")
        << repeated("IIf(True, ", 5000) + "1" + repeated(", 0)", 5000) << "nests deeper"
        << "";
    QTest::newRow("5000 nested if") << repeated("if True then ", 5000) + "1"
                                    << "nests deeper"
                                    << "";
    // Prefix operators nest as well, each taking the rest as its operand, so they fall under the
    // same limit without any brackets.
    QTest::newRow("20000 not") << repeated("not ", 20000) + "True"
                               << "nests deeper"
                               << "";
    QTest::newRow("20000 signs") << repeated("-", 20000) + "1"
                                 << "nests deeper"
                                 << "";
    QTest::newRow("100 nested parentheses") << QString(100, '(') + "1" + QString(100, ')') << ""
                                            << "1";
    // A chain of equal operators is long but not deep, so the nesting limit must not strike here.
    // Plain display shows 10000 without the thousands separator that ToText would add.
    QTest::newRow("10000-term sum") << repeated("1", 10000, " + ") << ""
                                    << "10000";
    // Each piece adds 6 and takes 5 away, so 3000 pieces come to 3000.
    QTest::newRow("mixed chain") << repeated("2 * 3 - 5", 3000, " + ") << ""
                                 << "3000";
    QTest::newRow("long or chain") << repeated("False", 10000, " or ") + " or True"
                                   << ""
                                   << "True";
    // Each later term would divide by zero, so a result of False proves that evaluation stops at
    // the first False.
    QTest::newRow("long and chain stops at False")
        << "False and " + repeated("(1/0 = 1)", 10000, " and ") << ""
        << "False";
    QTest::newRow("long text join")
        << repeated("'ab'", 10000, " & ") << "" << QString(repeated("ab", 10000));
    // Each Replace makes the text eight times longer: 2, 16, 128 and so on, up to about 137
    // billion characters after twelve. The limit has to apply while the text grows, not to the
    // formula's length.
    QTest::newRow("twelve growing Replace")
        << repeated("Replace(", 12) + "'aa'" + repeated(", 'a', 'aaaaaaaa')", 12)
        << "would grow beyond"
        << "";
    // Eight Replaces of factor 6 would turn 1000 characters into about 1.7 billion.
    QTest::newRow("doubling join")
        << "Replace(Replace(Replace(Replace(Replace(Replace(Replace(Replace('" +
               QString(1000, 'x') +
               "', 'x', 'xxxxxx'), 'x', 'xxxxxx'), 'x', 'xxxxxx'), 'x', 'xxxxxx'), 'x', 'xxxxxx'), "
               "'x', 'xxxxxx'), 'x', 'xxxxxx'), 'x', 'xxxxxx')"
        << "would grow beyond"
        << "";
    // The number of decimals is capped at 15 here instead of being refused.
    QTest::newRow("ToText huge decimals") << "ToText(2/3, " + huge + ")"
                                          << ""
                                          << "0.666666666666667";
    QTest::newRow("Left huge") << "Left('abc', " + huge + ")"
                               << ""
                               << "abc";
    // A count that is too large is cut to the text's length, but a negative one is an error.
    QTest::newRow("Left huge negative") << "Left('abc', -" + huge + ")"
                                        << "length of 0 or more"
                                        << "";
    // 1 followed by 20 zeros is just past the range of a 64-bit integer.
    QTest::newRow("Right huge") << "Right('abc', 1" + QString(20, '0') + ")"
                                << ""
                                << "abc";
    QTest::newRow("Mid huge start") << "Mid('abc', " + huge + ")"
                                    << ""
                                    << "";
    // Positions start at 1, so starting at 2 leaves "bc".
    QTest::newRow("Mid huge count") << "Mid('abc', 2, " + huge + ")"
                                    << ""
                                    << "bc";
    QTest::newRow("Round huge places") << "ToText(Round(2.5, " + huge + "), 1)"
                                       << ""
                                       << "2.5";
    // Rounding to a multiple of 1e300 leaves nothing of 2.5, and the result must show as 0 without
    // a sign.
    QTest::newRow("Round huge negative places") << "Round(2.5, -" + huge + ")"
                                                << ""
                                                << "0";
    // Scaling 1e300 by another 1e300 would overflow a double to infinity; the number has to come
    // back unchanged.
    QTest::newRow("Round huge number") << "ToText(Round(" + huge + ", 300), 0) = ToText(" + huge + ", 0)"
                                       << ""
                                       << "True";
  }
  void hostileFormulas() {
    QFETCH(QString, formula);
    QFETCH(QString, fragment);
    QFETCH(QString, value);
    // ok() is not checked, so an error found while parsing has to be thrown by evaluate to reach
    // the catch below.
    const Formula f = Formula::parse(formula);
    RecordContext context;
    try {
      const Value v = f.evaluate(context);
      // Results can run to thousands of characters, so the failure message shows only the first
      // 100.
      QVERIFY2(fragment.isEmpty(), qPrintable("evaluated to " + v.display().left(100)));
      QCOMPARE(v.display(), value);
    } catch (const FormulaError &e) {
      // The isEmpty test is needed because contains() is true for an empty fragment, which would
      // let an unexpected error pass.
      QVERIFY2(!fragment.isEmpty() && e.message().contains(fragment), qPrintable(e.message()));
    }
  }

  void errorsNameThePosition() {
    const Formula f = Formula::parse(QStringLiteral("'a' + + "));
    QVERIFY(!f.ok());
    QVERIFY2(f.error().contains(QLatin1String("ends where a value")), qPrintable(f.error()));
    // Positions count from 1 and include blanks: the dollar sign is the sixth character of "1 +
    // $".
    QVERIFY2(errorOf(QStringLiteral("1 +  $")).contains(QLatin1String("position 6")),
             qPrintable(errorOf(QStringLiteral("1 +  $"))));
  }
};

MDR_TEST(tst_ReportFormula)
#include "tst_ReportFormula.moc"
