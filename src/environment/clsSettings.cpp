/*
 * Converts typed values to the text kept in settings and reads such text back. FormatValue writes;
 * the Get methods read and hand back the caller's default when the text does not fit, and the Is
 * methods run the matching tests without giving a value. Dates and times are tried as fixed-width
 * digit stamps first and only then by the general conversions of gDates and gTime. The object's
 * only state is the pair of Boolean words set at construction.
 */
#include "environment/clsSettings.h"

#include "core/clsDates.h"
#include "core/clsMath.h"
#include "core/clsTime.h"

#include <QDate>
#include <cmath>

namespace {

// Accepts only the characters 0 to 9, and empty text fails, so the toInt calls on slices of a
// stamp cannot meet anything else.
bool isOnlyDigits(const QString &t) {
  for (QChar c : t) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return false;
    }
  }
  return !t.isEmpty();
}

bool isNumberLike(const QString &t) {
  return rt::IsNumeric(rt::Variant(t));
}

// A runtime error in the conversion becomes 0 here and does not reach the caller of a Get method.
double toNumber(const QString &t) {
  try {
    return rt::CDbl(rt::Variant(t));
  } catch (const rt::RuntimeError &) {
    return 0.0;
  }
}

bool isDateLike(const QString &t) {
  return rt::IsDate(rt::Variant(t));
}

double generalDate(const QString &t) {
  try {
    return rt::CDate(rt::Variant(t));
  } catch (const rt::RuntimeError &) {
    return 0.0;
  }
}

// A stamp of exactly n digits whose groups form a real date (and time).
bool readStamp(const QString &t, int digits, double *out) {
  // The exact length tells the forms apart: 6 digits are a time, 8 a date, 14 both. The output is
  // written only on success, so a failed attempt leaves the caller's value alone for the next one.
  if (t.size() != digits || !isOnlyDigits(t)) {
    return false;
  }
  if (digits == 6) {
    int h = t.mid(0, 2).toInt(), n = t.mid(2, 2).toInt(), s = t.mid(4, 2).toInt();
    if (h > 23 || n > 59 || s > 59) {
      return false;
    }
    *out = rt::TimeSerial(h, n, s);
    return true;
  }
  int y = t.mid(0, 4).toInt(), m = t.mid(4, 2).toInt(), d = t.mid(6, 2).toInt();
  // Calendar rules apply, so 20240229 passes and 20230229 fails; years below 100 are refused.
  if (y < 100 || !QDate::isValid(y, m, d)) {
    return false;
  }
  double v = rt::DateSerial(y, m, d);
  // For 20240229143005 the first eight digits give the date and the rest 14:30:05, which is added
  // so that one double carries both.
  if (digits == 14) {
    int h = t.mid(8, 2).toInt(), n = t.mid(10, 2).toInt(), s = t.mid(12, 2).toInt();
    if (h > 23 || n > 59 || s > 59) {
      return false;
    }
    v += rt::TimeSerial(h, n, s);
  }
  *out = v;
  return true;
}

// The general tests of the date and time helpers, for texts.
bool isValidDateTime(const QString &t) {
  return gTime().IsValidDateTime(rt::Variant(t));
}
double convertToDateTime(const QString &t) {
  return gTime().ConvertToDateTime(rt::Variant(t));
}
double convertToDate(const QString &t) {
  return gDates().ConvertToDate(rt::Variant(t));
}
bool isValidDate(const QString &t) {
  return gDates().IsValidDate(rt::Variant(t));
}
bool isValidTime(const QString &t) {
  return gTime().IsValidTime(rt::Variant(t));
}
double convertToTime(const QString &t) {
  return gTime().ConvertToTime(rt::Variant(t));
}

} // namespace

// Kept in upper case because the readers compare them with upper-cased input; a word in mixed case
// would not match.
clsSettings::clsSettings() {
  falseText_ = rt::CStr(rt::Variant(false)).toUpper();
  trueText_ = rt::CStr(rt::Variant(true)).toUpper();
}

QString clsSettings::FormatValue(const rt::Variant &value) const {
  try {
    switch (value.type()) {
    case rt::VarType::Null:
    case rt::VarType::Empty:
      return QString();
    case rt::VarType::Boolean:
      return value.boolValue() ? QStringLiteral("1") : QStringLiteral("0");
    case rt::VarType::Date: {
      // The parts present choose the stamp. A date-time without a time part is therefore stored as
      // eight digits, which is why GetDateTimeValue accepts that length too.
      const bool datePart = gDates().DoesDatePartExist(value.doubleValue());
      const bool timePart = gTime().DoesTimePartExist(value.doubleValue());
      if (datePart && timePart) {
        return gTime().FormatDateTimeStamp(value);
      }
      if (datePart) {
        return gDates().FormatDateStamp(value);
      }
      if (timePart) {
        return gTime().FormatTimeStamp(value);
      }
      return QString();
    }
    default:
      return rt::CStr(value);
    }
  } catch (const rt::RuntimeError &) {
    // A value that cannot be converted is stored as empty text, just like Null and Empty.
    return QString();
  }
}

bool clsSettings::GetBooleanValue(const QString &text, bool dflt) const {
  const QString t = text.toUpper();
  if (t == QLatin1String("F") || t == QLatin1String("FALSE") || t == QLatin1String("N") ||
      t == QLatin1String("NO") || t == falseText_) {
    return false;
  }
  if (t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("Y") ||
      t == QLatin1String("YES") || t == trueText_) {
    return true;
  }
  // Reached only when no word matched: 0 is false and any other number, such as 1 or -1, is true.
  if (isNumberLike(text)) {
    return toNumber(text) != 0;
  }
  return dflt;
}

double clsSettings::GetDateTimeValue(const QString &text, double dflt) const {
  double v = 0;
  // The stamps come before the general test, so 20240229 is read by its digit groups whatever the
  // general conversion would make of it.
  if (readStamp(text, 8, &v) || readStamp(text, 14, &v)) {
    return v;
  }
  if (isValidDateTime(text)) {
    return convertToDateTime(text);
  }
  return dflt;
}

double clsSettings::GetDateValue(const QString &text, double dflt) const {
  double v = 0;
  // Only the 8-digit stamp is tried here; a 14-digit text goes on to the general date test.
  if (readStamp(text, 8, &v)) {
    return v;
  }
  return isValidDate(text) ? convertToDate(text) : dflt;
}

double clsSettings::GetTimeValue(const QString &text, double dflt) const {
  double v = 0;
  if (readStamp(text, 6, &v)) {
    return v;
  }
  if (isValidTime(text)) {
    return convertToTime(text);
  }
  return dflt;
}

double clsSettings::GetDecimalValue(const QString &text, double dflt) const {
  return isNumberLike(text) ? toNumber(text) : dflt;
}

// Rounds down, not towards zero: 2.7 gives 2 and -2.5 gives -3. The default is floored as well.
double clsSettings::GetIntegerValue(const QString &text, double dflt) const {
  return std::floor(GetDecimalValue(text, dflt));
}

QString clsSettings::GetTextValue(const QString &text, const QString &dflt) const {
  return text.isEmpty() ? dflt : text;
}

// Accepts the same words and numbers as GetBooleanValue; a word added to one has to be added to
// the other, or valid text would silently read as the default.
bool clsSettings::IsBooleanValue(const QString &text) const {
  static const QStringList words = {"F", "FALSE", "N", "NO", "T", "TRUE", "Y", "YES"};
  const QString t = text.toUpper();
  return words.contains(t) || t == falseText_ || t == trueText_ || isNumberLike(text);
}

bool clsSettings::IsDateTimeValue(const QString &text) const {
  double v = 0;
  return readStamp(text, 8, &v) || readStamp(text, 14, &v) || isValidDateTime(text);
}

bool clsSettings::IsDateValue(const QString &text) const {
  double v = 0;
  return readStamp(text, 8, &v) || isValidDate(text);
}

bool clsSettings::IsDecimalValue(const QString &text) const {
  return isNumberLike(text);
}

// A number with a fraction passes, since GetIntegerValue floors it.
bool clsSettings::IsIntegerValue(const QString &text) const {
  return isNumberLike(text);
}

// Text made only of blanks counts as a value; GetTextValue draws the same line.
bool clsSettings::IsTextValue(const QString &text) const {
  return !text.isEmpty();
}

bool clsSettings::IsTimeValue(const QString &text) const {
  double v = 0;
  return readStamp(text, 6, &v) || isValidTime(text);
}

clsSettings &gSettings() {
  static clsSettings instance;
  return instance;
}
