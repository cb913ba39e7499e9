/*
 * Holds the fixed facts of each option kind in one table and converts option values between the
 * panel's form and the stored form. Row planning and key building both read the table through the
 * same look-up by kind. Values read from the store are forced into range, whereas a script's list
 * position can raise an error. No state is kept here between calls.
 */
#include "setupkit/CustomOptionKinds.h"

#include "core/clsMath.h"

#include <algorithm>
#include <cmath>

namespace customoptions {

namespace {

// In the order of OptionKind.
const KindInfo kKinds[kOptionKindCount] = {
    {OptionKind::Account, "lblAccount", "txtAccount", "cmbAccount", "Account:", 795, 315, 330, 3,
     "CustomOptionAccount", false},
    {OptionKind::DBGroup, "lblDBGroup", "cmbDBGroup", nullptr, "DBGroup:", 4635, 315, 330, 2,
     "CustomOptionDBGroup", false},
    {OptionKind::Group, "lblGroup", "cmbGroup", nullptr, "Group:", 4635, 315, 330, 2,
     "CustomOptionGroup", false},
    {OptionKind::Sort, "lblSort", "cmbSort", nullptr, "Sort:", 4635, 315, 330, 2, nullptr, false},
    {OptionKind::Text, "lblText", "txtText", nullptr, "Text:", 4635, 315, 330, 2,
     "CustomOptionText", false},
    {OptionKind::Memo, "lblMemo", "txtMemo", nullptr, "Memo:", 6615, 675, 690, 2,
     "CustomOptionMemo", true},
    {OptionKind::Currency, "lblCurrency", "numCurrency", nullptr, "Currency:", 1335, 315, 330, 2,
     "CustomOptionCurrency", false},
    {OptionKind::Number, "lblNumber", "numNumber", nullptr, "Number:", 1335, 315, 330, 2,
     "CustomOptionNumber", false},
    {OptionKind::Date, "lblDate", "datDate", nullptr, "Date:", 1335, 315, 330, 2,
     "CustomOptionDate", false},
    {OptionKind::Check, nullptr, "chkCheck", nullptr, "Check", 4635, 315, 300, 1,
     "CustomOptionCheck", false},
};

} // namespace

// The kind's number is the index into kKinds, so a new kind must stand at the same place in the
// table as in the enum.
const KindInfo &kindInfo(OptionKind kind) {
  return kKinds[int(kind)];
}

QString storedKey(OptionKind kind, int index) {
  const KindInfo &info = kindInfo(kind);
  // Without this test a kind with no prefix would yield the bare number as its key, the same for
  // any such kind.
  if (!info.storedKey) {
    return QString();
  }
  return QLatin1String(info.storedKey) + QString::number(index);
}

rt::Variant savedText(const QString &text) {
  return rt::Variant(text);
}

rt::Variant savedCheck(bool checked) {
  return rt::Variant(checked);
}

rt::Variant savedNumber(double value) {
  return rt::Variant(value);
}

rt::Variant savedDate(std::optional<double> day) {
  // The test is for presence, not value, so a day of 0 is still stored as a date.
  return day ? rt::Variant::fromDate(*day) : rt::Variant(QString());
}

rt::Variant savedListPosition(int position) {
  return rt::Variant(position < 0 ? -1 : position);
}

bool loadedCheck(const rt::Variant &stored) {
  return gMath().ToBoolean(stored);
}

double loadedNumber(const rt::Variant &stored, double minimum, double maximum) {
  // The upper bound is applied last, so it wins if the minimum is above the maximum.
  return std::min(std::max(gMath().ToNumber(stored), minimum), maximum);
}

std::optional<double> loadedDate(const rt::Variant &stored) {
  if (stored.isNull() || stored.isEmpty() || !rt::IsDate(stored)) {
    return std::nullopt;
  }
  return rt::CDate(stored);
}

int loadedListPosition(const rt::Variant &stored, int itemCount) {
  // The cap comes before the rounding: with 3 items a stored 7 becomes 2, and with no items the
  // cap itself is -1, so the result is -1.
  const double wanted = std::min(gMath().ToNumber(stored), double(itemCount - 1));
  const double position = rt::BankersRound(wanted);
  return position < 0 ? -1 : int(position);
}

bool scriptCheck(const QString &value) {
  return gMath().ToBoolean(rt::Variant(rt::Trim(value)));
}

std::optional<int> scriptListPosition(const QString &value, int itemCount) {
  const double wanted = gMath().ToNumber(rt::Variant(value));
  // The unrounded number is compared. With 3 items, 1.5 gives 2, 2.6 passes here but rounds to 3
  // and raises the error, and 7 skips this branch and chooses item 0. With no items, -1 still
  // returns -1, while 0 or more changes nothing.
  if (wanted < itemCount) {
    const double position = rt::BankersRound(wanted);
    if (position < -1 || position >= itemCount) {
      throw rt::RuntimeError(380, QStringLiteral("Invalid property value"));
    }
    return int(position);
  }
  if (itemCount > 0) {
    return 0;
  }
  return std::nullopt;
}

QString accountNumberText(double number) {
  // 1234 becomes 0001234; a number of eight digits keeps them all.
  return rt::Format(rt::Variant(number), QStringLiteral("0000000"));
}

} // namespace customoptions
