#pragma once
// Helpers shared by the runtime's source files; not for use outside src/core.

#include "core/RegionalProvider.h"
#include "core/Variant.h"

#include <QByteArray>
#include <QString>

namespace rt::detail {

inline QString item(int id) {
  return regional().GetSetting(id);
}

// The significant decimal digits of a double: value = d1.d2d3... x 10^exp10.
// digits is empty for zero; trailing zeros are dropped.
struct Digits {
  QByteArray digits;
  int exp10 = 0;
  bool negative = false;
};
Digits doubleDigits(double v, int significant = 15);

// Digits rounded half away from zero to `places` decimals (places may be
// negative): the integer digits (no leading zeros, "" for zero) and exactly
// max(places, 0) fraction digits.
void fixedDigits(const Digits &d, int places, QByteArray *intPart, QByteArray *fracPart);

// The plain text of a number as the classic conversion writes it: up to
// `significant` digits, exponent form "1E+20" outside 1E-5 ... 1E+15, the
// given decimal symbol.
QString generalNumberText(double v, int significant, const QString &decimalSymbol);

// The regional text-to-number reading; false when the text is not number-like.
bool parseRegionalNumber(const QString &text, double *out);
// The same, keeping the digits exact for the decimal type when there is no
// exponent and no hex/octal form.
bool parseRegionalDecimal(const QString &text, Decimal *out);

// Date value <-> calendar fields. The classic value keeps the time of day as a
// positive fraction also before 1899 (-1.25 is 29 Dec 1899 06:00).
struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int dayOfWeek = 7; // 1 Sunday .. 7 Saturday
};
DateParts decodeDate(double date);
double encodeDate(int year, int month, int day, double timeFraction); // fields valid
double toLinear(double date);        // days as a straight axis (for arithmetic)
double fromLinear(double days);      // and back to the classic form
std::int64_t wholeDays(double date); // the calendar day number of a date value
double timeFraction(double date);    // the time of day 0 <= t < 1

bool dateInRange(double date);
int windowYear(int twoDigitYear); // 0..99 into the regional window
int lastTwoDigitYear();           // the window's last year (default 2029)

bool parseDateText(const QString &text, double *out);

// Windows date/time picture ("dd.MM.yyyy", "h:mm:ss tt") of a date value.
QString formatPicture(double date, const QString &picture);
QString generalDateText(double date);

QString monthName(int month, bool abbreviate);
QString dayName(int mondayBasedIndex, bool abbreviate); // 0 Monday .. 6 Sunday

} // namespace rt::detail
