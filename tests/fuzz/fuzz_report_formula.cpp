// The report formula language: any text parses (or gives its error) and
// evaluates (or throws FormulaError) without crashing or running away.
#include "FuzzInput.h"
#include "platform/reportengine/Formula.h"

using namespace reportengine;

namespace {

class Context : public FormulaContext {
public:
  Value field(const QString &table, const QString &column) override {
    if (column.startsWith(QLatin1Char('N'), Qt::CaseInsensitive)) {
      return Value::number(1234.5);
    }
    if (column.startsWith(QLatin1Char('D'), Qt::CaseInsensitive)) {
      return Value::dateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    }
    if (column.startsWith(QLatin1Char('X'), Qt::CaseInsensitive)) {
      return Value();
    }
    return Value::text(table + QLatin1Char('.') + column);
  }
  Value formula(const QString &name) override {
    // One level of formula references; deeper ones are errors.
    if (depth_ > 0) {
      throw FormulaError(QStringLiteral("too deep"));
    }
    ++depth_;
    struct Leave {
      int &d;
      ~Leave() { --d; }
    } leave{depth_};
    return evaluateFormula(name, *this);
  }

private:
  int depth_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const Formula f = Formula::parse(fuzzinput::text(data, size));
  Context context;
  try {
    const Value v = f.evaluate(context);
    (void)v.display();
    (void)v.display(int(size % 40) - 2, size % 2 == 0);
  } catch (const FormulaError &) {
  }
  return 0;
}
