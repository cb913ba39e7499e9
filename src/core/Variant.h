#pragma once
// The classic value runtime: the variant value that the whole program passes
// around, with the conversion and comparison rules of the language the shop
// data and settings were always handled by. QVariant's rules differ (numbers
// and texts compare otherwise, no banker's rounding, no regional reading), so
// the program has its own type.
//
// Errors that the runtime raises to its caller (overflow, type mismatch,
// division by zero, invalid use of Null) are thrown as rt::RuntimeError.

#include "core/Decimal.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace rt {

// The classic VarType codes; the database layer and the writers test them.
enum class VarType : int {
  Empty = 0,
  Null = 1,
  Integer = 2, // 16-bit
  Long = 3,    // 32-bit
  Single = 4,
  Double = 5,
  Currency = 6, // 64-bit scaled by 10,000
  Date = 7,     // days since 30 December 1899, time as the fraction
  String = 8,
  Error = 10,
  Boolean = 11,
  Decimal = 14, // 96-bit scaled
  Byte = 17,
  LongLong = 20,
};

// Classic error numbers.
enum ErrorNumber : int {
  ErrInvalidProcedureCall = 5,
  ErrOverflow = 6,
  ErrDivisionByZero = 11,
  ErrTypeMismatch = 13,
  ErrInvalidUseOfNull = 94,
};

class RuntimeError : public std::runtime_error {
public:
  RuntimeError(int number, const QString &description);
  int number() const { return number_; }
  QString description() const { return description_; }

private:
  int number_;
  QString description_;
};

[[noreturn]] void raise(int number);

// Currency: a 64-bit integer scaled by 10,000 (four decimal places).
struct Currency {
  std::int64_t scaled = 0;
  static Currency fromScaled(std::int64_t s) { return Currency{s}; }
  bool operator==(const Currency &) const = default;
};

class Variant {
public:
  Variant() = default; // Empty
  Variant(bool b);
  Variant(std::uint8_t b);
  Variant(std::int16_t i);
  Variant(int l); // Long
  Variant(std::int64_t ll);
  Variant(long long ll);   // qint64 and the database layer's whole numbers: LongLong
  Variant(unsigned int u); // LongLong: a Long cannot hold it
  Variant(float s);
  Variant(double d);
  Variant(Currency c);
  Variant(const Decimal &d);
  Variant(const QString &s);
  Variant(const char *s);

  static Variant null();
  static Variant empty() { return Variant(); }
  static Variant fromDate(double days);
  static Variant error(int number);

  VarType type() const { return type_; }
  bool isEmpty() const { return type_ == VarType::Empty; }
  bool isNull() const { return type_ == VarType::Null; }
  bool isString() const { return type_ == VarType::String; }
  bool isDate() const { return type_ == VarType::Date; }
  bool isBoolean() const { return type_ == VarType::Boolean; }
  // A number kind (Byte, Integer, Long, LongLong, Single, Double, Currency,
  // Decimal); Boolean and Date are not numbers here.
  bool isNumber() const;

  // Raw access without conversion; valid only for the matching kind.
  bool boolValue() const { return i_ != 0; }
  std::int64_t intValue() const { return i_; }
  double doubleValue() const { return d_; }
  Currency currencyValue() const { return Currency{i_}; }
  const Decimal &decimalValue() const { return dec_; }
  const QString &stringValue() const { return s_; }

  // Same kind and same value (texts by character codes). Not the classic '='.
  bool operator==(const Variant &other) const;

private:
  VarType type_ = VarType::Empty;
  std::int64_t i_ = 0;
  double d_ = 0.0;
  Decimal dec_;
  QString s_;
};

// --- Conversions (classic names). Text conversions use the regional settings
// of the current provider (core/RegionalProvider.h).
QString CStr(const Variant &v); // Null raises 94
double CDbl(const Variant &v);  // non-numeric text raises 13
float CSng(const Variant &v);
std::int32_t CLng(const Variant &v); // banker's rounding, overflow raises 6
std::int16_t CInt(const Variant &v);
std::uint8_t CByte(const Variant &v);
bool CBool(const Variant &v);
double CDate(const Variant &v); // date value; unreadable text raises 13
Currency CCur(const Variant &v);
Decimal CDec(const Variant &v);

// Texts as the classic "&" operator joins them: Null and Empty give "".
QString TextOf(const Variant &v);

bool IsNumeric(const Variant &v);
bool IsDate(const Variant &v);
inline bool IsNull(const Variant &v) {
  return v.isNull();
}
inline bool IsEmpty(const Variant &v) {
  return v.isEmpty();
}

// Region-independent leading-number reading ("7 days" -> 7, "&HFF" -> 255).
double Val(const QString &text);

// Whole-number parts: Int toward minus infinity, Fix toward zero.
double Int(double x);
double Fix(double x);

// Banker's rounding to places (the classic Round function), not the
// program's away-from-zero rounding of clsMath.
double BankersRound(double x, int places = 0);

// --- Comparison: the classic rules (numbers, booleans and dates by value, two
// texts by character codes or without case, Empty as 0 or "", a number below a
// text). Returns -1, 0 or 1; *isNull is set when either side is Null (the
// classic comparison then yields Null) and 0 is returned.
int Compare(const Variant &a, const Variant &b, bool textCompare = false, bool *isNull = nullptr);

// StrComp of two texts: -1, 0, 1.
int StrComp(const QString &a, const QString &b, bool textCompare = false);

// --- Format with the classic masks: numbers ("0", "#", ",", ".", "%", "E+",
// literal characters, quoted texts, "\" escapes, up to four sections
// positive;negative;zero;null), dates ("yyyy", "yy", "mm", "mmm", "mmmm", "dd",
// "ddd", "dddd", "hh", "nn", "ss", "AM/PM", "/" and ":" as the regional
// separators) and the named formats ("General Number", "Currency", "Fixed",
// "Standard", "Percent", "Scientific", "Yes/No", "True/False", "On/Off",
// "General Date", "Long Date", "Medium Date", "Short Date", "Long Time",
// "Medium Time", "Short Time").
QString Format(const Variant &v, const QString &mask = QString());
// The text Format(v, "0") gives a whole number (Byte, Integer, Long,
// LongLong), a Currency or a whole Double or Single below 10^15, as ASCII
// into out (room for 24 characters) without a QString: its length; 0 for
// any other value, whose text Format works out.
int WholeNumberDigits(const Variant &v, char *out);

// The Like operator (binary comparison unless textCompare): "?", "*", "#",
// "[abc]", "[a-z]", "[!abc]".
bool Like(const QString &text, const QString &pattern, bool textCompare = false);

// --- Text helpers with the classic semantics where they differ from Qt's.
QString Chr(int ansiCode);    // Windows-1252
int Asc(const QString &text); // Windows-1252 code of the first character; "" raises 5
QString ChrW(int code);
int AscW(const QString &text);
QString Hex(std::int64_t value); // negative Long as 8 digits two's complement
QString Oct(std::int64_t value);
QString Mid(const QString &s, int start, int length = -1); // 1-based
QString Left(const QString &s, int length);
QString Right(const QString &s, int length);
int InStr(int start, const QString &s, const QString &find, bool textCompare = false);
inline int InStr(const QString &s, const QString &find) {
  return InStr(1, s, find);
}
QString Trim(const QString &s); // spaces only, like the classic Trim
QString LTrim(const QString &s);
QString RTrim(const QString &s);
QString UCase(const QString &s);
QString LCase(const QString &s);

// --- Dates (the runtime's date value: days since 30 December 1899).
double DateSerial(int year, int month, int day);     // month/day overflow carried
double TimeSerial(int hour, int minute, int second); // carried
int Year(double date);
int Month(double date);
int Day(double date);
int Hour(double date);
int Minute(double date);
int Second(double date);
// 1 = Sunday ... 7 = Saturday for firstDayOfWeek 1 (vbSunday).
int Weekday(double date, int firstDayOfWeek = 1);
// Intervals "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s".
double DateAdd(const QString &interval, double number, double date);
std::int64_t DateDiff(const QString &interval, double date1, double date2, int firstDayOfWeek = 1);
int DatePart(const QString &interval, double date, int firstDayOfWeek = 1, int firstWeekOfYear = 1);
QString MonthName(int month, bool abbreviate = false);
QString WeekdayName(int weekday, bool abbreviate = false, int firstDayOfWeek = 1);
double DateValue(const QString &text); // date part of CDate
double TimeValue(const QString &text); // time part of CDate

// Current local time, through the clock provider (core/Clock.h).
double Now();
double Today();
double TimeOfDay();
double Timer(); // seconds since midnight with fractions

// QDateTime at the edges (local time, milliseconds kept).
QDateTime ToQDateTime(double date);
double FromQDateTime(const QDateTime &dt);

// --- The pseudo-random generator of the classic runtime.
float Rnd(float number = 1.0f);
void Randomize(double seed);
void Randomize(); // from the clock

} // namespace rt
