/*
 * Implements the classic date functions on a double holding days since 30 December 1899, with the
 * time of day as an absolute fraction. decodeDate and encodeDate convert between that value and
 * calendar parts; toLinear and fromLinear convert to and from an evenly running day count, which
 * arithmetic needs before day zero. Texts are read by parseDateText and written by formatPicture,
 * both guided by the regional settings from item. The present moment comes from rt::clock, so a
 * replaced provider also changes the year assumed for incomplete dates.
 */
#include "core/Clock.h"
#include "core/RuntimeInternal.h"
#include "core/Variant.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace rt {

using namespace detail;

namespace {
const QDate kEpoch(1899, 12, 30);
const double kMinDate = -657435.0; // exclusive: before 1 January 100
const double kMaxDate = 2958466.0; // exclusive: after 31 December 9999 23:59:59

const char *const kEnglishMonths[] = {"january",   "february", "march",    "april",
                                      "may",       "june",     "july",     "august",
                                      "september", "october",  "november", "december"};
const char *const kEnglishDays[] = {"monday", "tuesday",  "wednesday", "thursday",
                                    "friday", "saturday", "sunday"};

int systemFirstDayOfWeek() { // as the classic 1 = Sunday .. 7 = Saturday
  bool ok = false;
  const int f = item(LocaleItem::IFIRSTDAYOFWEEK).toInt(&ok); // 0 Monday .. 6 Sunday
  // Moves from Monday = 0 to Sunday = 1 numbering: 0 becomes 2 (Monday) and 6 becomes 1 (Sunday).
  // A missing or unreadable setting gives Sunday.
  return ok && f >= 0 && f <= 6 ? (f + 1) % 7 + 1 : 1;
}

// Returns 1 to 7, which the modulo steps of its callers depend on: 0 asks for the regional
// setting, other values outside the range raise.
int resolveFirstDay(int firstDayOfWeek) {
  if (firstDayOfWeek == 0) {
    return systemFirstDayOfWeek();
  }
  if (firstDayOfWeek < 1 || firstDayOfWeek > 7) {
    raise(ErrInvalidProcedureCall);
  }
  return firstDayOfWeek;
}
} // namespace

namespace detail {

// Splits a date value into parts, rounded to the whole second. Year to Second and formatPicture
// read dates through it, so they agree on the rounding.
DateParts decodeDate(double date) {
  DateParts p;
  if (!std::isfinite(date) || !dateInRange(date)) {
    raise(ErrOverflow); // no calendar day: years 100 to 9999 only
  }
  double whole = std::trunc(date);
  const double t = std::fabs(date - whole);
  long long secs = std::llround(t * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    // The fraction rounded up to 24 hours, so the day moves on and the time is 00:00:00. Adding 1
    // holds before day zero too: day -1 is 29 December 1899 and day 0 is the 30th.
    whole += 1;
  }
  const QDate d = kEpoch.addDays(static_cast<qint64>(whole));
  p.year = d.year();
  p.month = d.month();
  p.day = d.day();
  p.hour = int(secs / 3600);
  p.minute = int(secs / 60 % 60);
  p.second = int(secs % 60);
  p.dayOfWeek = d.dayOfWeek() % 7 + 1;
  return p;
}

// Needs valid calendar parts and a fraction from 0 up to 1. Before day zero the fraction is
// subtracted, since it adds to the magnitude: 29 December 1899 06:00 is -1 - 0.25 = -1.25.
double encodeDate(int year, int month, int day, double timeFraction) {
  const qint64 n = kEpoch.daysTo(QDate(year, month, day));
  return n >= 0 ? double(n) + timeFraction : double(n) - timeFraction;
}

// Gives a count in which later moments are larger, so that spans can be added and subtracted:
// -1.25 becomes -0.75, a quarter day after -1.
double toLinear(double date) {
  const double whole = std::trunc(date);
  return whole + std::fabs(date - whole);
}

double fromLinear(double days) {
  const double day = std::floor(days);
  const double t = days - day;
  return day >= 0 ? day + t : day - t;
}

std::int64_t wholeDays(double date) {
  return static_cast<std::int64_t>(std::floor(toLinear(date)));
}

double timeFraction(double date) {
  return std::fabs(date - std::trunc(date));
}

bool dateInRange(double date) {
  return date > kMinDate && date < kMaxDate;
}

int lastTwoDigitYear() {
  double n = 0;
  try {
    n = std::round(Val(regional().TwoDigitYearMax()));
  } catch (const RuntimeError &) {
    n = 0;
  }
  if (n < 99 || n > 9999) {
    return 2029;
  }
  return int(n);
}

// Places a two-digit year in the 100 years ending at lastTwoDigitYear. With 2029 the window starts
// at 1930: 30 gives 1930, while 29 first gives 1929, lies before the window and becomes 2029.
int windowYear(int twoDigitYear) {
  const int last = lastTwoDigitYear();
  const int first = last - 99;
  int y = first / 100 * 100 + twoDigitYear;
  if (y < first) {
    y += 100;
  }
  return y;
}

QString monthName(int month, bool abbreviate) {
  if (month < 1 || month > 12) {
    return QString();
  }
  return item((abbreviate ? LocaleItem::SABBREVMONTHNAME1 : LocaleItem::SMONTHNAME1) + month - 1);
}

QString dayName(int mondayBasedIndex, bool abbreviate) {
  if (mondayBasedIndex < 0 || mondayBasedIndex > 6) {
    return QString();
  }
  return item((abbreviate ? LocaleItem::SABBREVDAYNAME1 : LocaleItem::SDAYNAME1) +
              mondayBasedIndex);
}

// Takes a run of equal letters as one field whose length picks the form: d is 5, dd is 05, ddd the
// short day name, dddd the full one. Case matters: M is the month, m the minute.
QString formatPicture(double date, const QString &picture) {
  const DateParts p = decodeDate(date);
  const int mondayIdx = (p.dayOfWeek + 5) % 7;
  QString out;
  const int n = picture.size();
  for (int i = 0; i < n;) {
    const QChar c = picture[i];
    // Letters in quoted text are not read as fields. Two quotes inside it give one, and a missing
    // closing quote takes the rest of the picture.
    if (c == QLatin1Char('\'')) {
      int j = i + 1;
      while (j < n) {
        if (picture[j] == QLatin1Char('\'')) {
          if (j + 1 < n && picture[j + 1] == QLatin1Char('\'')) {
            out += QLatin1Char('\'');
            j += 2;
            continue;
          }
          break;
        }
        out += picture[j++];
      }
      i = j + 1;
      continue;
    }
    int run = 1;
    while (i + run < n && picture[i + run] == c) {
      ++run;
    }
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    switch (c.unicode()) {
    case 'd':
      out += run == 1   ? QString::number(p.day)
             : run == 2 ? two(p.day)
                        : dayName(mondayIdx, run == 3);
      break;
    case 'M':
      out += run == 1   ? QString::number(p.month)
             : run == 2 ? two(p.month)
                        : monthName(p.month, run == 3);
      break;
    case 'y':
      out += run == 1   ? QString::number(p.year % 100)
             : run == 2 ? two(p.year % 100)
                        : QString::number(p.year).rightJustified(4, QLatin1Char('0'));
      break;
    case 'g':
      break; // era: not shown for the Gregorian calendar
    case 'h': {
      const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
      out += run == 1 ? QString::number(h12) : two(h12);
      break;
    }
    case 'H':
      out += run == 1 ? QString::number(p.hour) : two(p.hour);
      break;
    case 'm':
      out += run == 1 ? QString::number(p.minute) : two(p.minute);
      break;
    case 's':
      out += run == 1 ? QString::number(p.second) : two(p.second);
      break;
    case 't': {
      const QString mark = item(p.hour < 12 ? LocaleItem::S1159 : LocaleItem::S2359);
      out += run == 1 ? mark.left(1) : mark;
      break;
    }
    default:
      out += QString(run, c);
      break;
    }
    i += run;
  }
  return out.trimmed();
}

QString generalDateText(double date) {
  const DateParts p = decodeDate(date);
  const bool dayZero = p.year == 1899 && p.month == 12 && p.day == 30;
  const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0;
  const QString shortDate = item(LocaleItem::SSHORTDATE).isEmpty() ? QStringLiteral("M/d/yyyy")
                                                                   : item(LocaleItem::SSHORTDATE);
  const QString longTime = item(LocaleItem::STIMEFORMAT).isEmpty() ? QStringLiteral("h:mm:ss tt")
                                                                   : item(LocaleItem::STIMEFORMAT);
  // Day zero stands for a value without a date, so 0.5 shows only its time. This test precedes the
  // midnight test, so the value 0 shows as a time rather than as 30 December 1899.
  if (dayZero) {
    return formatPicture(date, longTime);
  }
  if (midnight) {
    return formatPicture(date, shortDate);
  }
  return formatPicture(date, shortDate) + QLatin1Char(' ') + formatPicture(date, longTime);
}

// --- Reading date texts -----------------------------------------------------------

namespace {
struct Token {
  enum Kind { Number, Word, Sep } kind;
  QString text;
  int value = 0;
  bool used = false;
};

QString bare(const QString &w) {
  QString s = w.toLower();
  while (s.endsWith(QLatin1Char('.'))) {
    s.chop(1);
  }
  return s;
}

// Returns 1 to 12, or 0 for no month. Full and three-letter English names count besides the
// regional ones; sept needs its own test because the cut to three letters gives sep.
int monthOfWord(const QString &word) {
  const QString w = bare(word);
  for (int m = 1; m <= 12; ++m) {
    if (w == bare(monthName(m, false)) || w == bare(monthName(m, true)) ||
        w == QLatin1String(kEnglishMonths[m - 1]) ||
        w == QString::fromLatin1(kEnglishMonths[m - 1]).left(3)) {
      return m;
    }
  }
  if (w == QLatin1String("sept")) {
    return 9;
  }
  return 0;
}

bool isDayWord(const QString &word) {
  const QString w = bare(word);
  for (int d = 0; d < 7; ++d) {
    if (w == bare(dayName(d, false)) || w == bare(dayName(d, true)) ||
        w == QLatin1String(kEnglishDays[d]) || w == QString::fromLatin1(kEnglishDays[d]).left(3)) {
      return true;
    }
  }
  return false;
}

int ampmOfWord(const QString &word) { // 1 AM, 2 PM, 0 neither
  const QString w = bare(word);
  const QString am = bare(item(LocaleItem::S1159)), pm = bare(item(LocaleItem::S2359));
  if ((!am.isEmpty() && w == am) || w == QLatin1String("am") || w == QLatin1String("a")) {
    return 1;
  }
  if ((!pm.isEmpty() && w == pm) || w == QLatin1String("pm") || w == QLatin1String("p")) {
    return 2;
  }
  return 0;
}

bool validDate(int y, int m, int d) {
  return y >= 100 && y <= 9999 && m >= 1 && m <= 12 && QDate::isValid(y, m, d);
}

// Goes by the digits typed, not the value: 05 is placed in the window, while 005 stays 5 and
// validDate then refuses it, as it does -1.
int fullYear(const Token &t) {
  if (t.text.size() <= 2) {
    return windowYear(t.value);
  }
  return t.text.size() <= 4 ? t.value : -1;
}

// No day or month is above 31 or normally written with three digits, so such a number is taken as
// a year; 24 stays open and is settled by its position.
bool clearlyYear(const Token &t) {
  return t.text.size() >= 3 || t.value > 31;
}

int currentYear() {
  return rt::clock().now().date().year();
}
} // namespace

// Tries the fixed year-month-day form first, then cuts the text into tokens, takes out the time
// and reads what is left as a date. On false, out is left unwritten; an unknown word fails the
// whole text.
bool parseDateText(const QString &text, double *out) {
  const QString s = text.trimmed();
  if (s.isEmpty() || s.size() > 200) {
    return false;
  }
  static const QRegularExpression iso(
      QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T "
                     "](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?$"));
  const auto im = iso.match(s);
  if (im.hasMatch()) {
    const int y = im.captured(1).toInt(), m = im.captured(2).toInt(), d = im.captured(3).toInt();
    const int h = im.captured(4).toInt(), n = im.captured(5).toInt(), sec = im.captured(6).toInt();
    const double frac =
        im.captured(7).isEmpty() ? 0.0 : QString(QStringLiteral("0.") + im.captured(7)).toDouble();
    if (!validDate(y, m, d) || h > 23 || n > 59 || sec > 59) {
      return false;
    }
    *out = encodeDate(y, m, d, (h * 3600 + n * 60 + sec + frac) / 86400.0);
    return true;
  }

  // Tokens: digit runs, letter runs (with a trailing period), single others.
  QList<Token> tokens;
  for (int i = 0; i < s.size();) {
    const QChar c = s[i];
    if (c.isDigit()) {
      int j = i;
      while (j < s.size() && s[j].isDigit()) {
        ++j;
      }
      Token t{Token::Number, s.mid(i, j - i)};
      if (t.text.size() > 9) {
        return false;
      }
      t.value = t.text.toInt();
      tokens << t;
      i = j;
    } else if (c.isLetter()) {
      int j = i;
      while (j < s.size() && s[j].isLetter()) {
        ++j;
      }
      if (j < s.size() && s[j] == QLatin1Char('.')) {
        ++j;
      }
      tokens << Token{Token::Word, s.mid(i, j - i)};
      i = j;
    } else {
      tokens << Token{Token::Sep, QString(c)};
      ++i;
    }
  }

  const QString timeSep = item(LocaleItem::STIME);
  const QString dateSep = item(LocaleItem::SDATE);
  // A regional time separator equal to the date separator is ignored here; if both are a period,
  // 5.1.2024 would otherwise be taken as a time.
  auto isTimeSep = [&](const Token &t) {
    return t.kind == Token::Sep &&
           (t.text == QLatin1String(":") || (t.text == timeSep && timeSep != dateSep));
  };

  // Time: h:m[:s[.fff]] and an optional AM/PM word; or "h AM".
  bool hasTime = false;
  int hour = 0, minute = 0, second = 0;
  double secFrac = 0;
  // The first sequence of number, separator and number is the time; its tokens are marked used so
  // that the date step skips them.
  for (int i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens[i].kind == Token::Number && isTimeSep(tokens[i + 1]) &&
        tokens[i + 2].kind == Token::Number) {
      hour = tokens[i].value;
      minute = tokens[i + 2].value;
      tokens[i].used = tokens[i + 1].used = tokens[i + 2].used = true;
      int k = i + 3;
      if (k + 1 < tokens.size() && isTimeSep(tokens[k]) && tokens[k + 1].kind == Token::Number) {
        second = tokens[k + 1].value;
        tokens[k].used = tokens[k + 1].used = true;
        k += 2;
        const QString dec = item(LocaleItem::SDECIMAL);
        if (k + 1 < tokens.size() && tokens[k].kind == Token::Sep &&
            (tokens[k].text == QLatin1String(".") || tokens[k].text == dec) &&
            tokens[k + 1].kind == Token::Number) {
          secFrac = QString(QStringLiteral("0.") + tokens[k + 1].text).toDouble();
          tokens[k].used = tokens[k + 1].used = true;
        }
      }
      hasTime = true;
      break;
    }
  }
  int ampm = 0;
  for (int i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == Token::Word && !tokens[i].used) {
      const int a = ampmOfWord(tokens[i].text);
      if (a) {
        ampm = a;
        tokens[i].used = true;
        if (!hasTime) {
          // "10 PM": the number just before the marker is the hour
          int j = i - 1;
          while (j >= 0 && tokens[j].kind == Token::Sep && tokens[j].text == QLatin1String(" ")) {
            --j;
          }
          if (j < 0 || tokens[j].kind != Token::Number || tokens[j].used) {
            return false;
          }
          hour = tokens[j].value;
          tokens[j].used = true;
          hasTime = true;
        }
        break;
      }
    }
  }
  // 12 AM becomes 0, 12 PM stays 12, and 1 to 11 PM gain 12. Hour 0 and hours 13 to 23 are kept
  // whatever the marker, so 15:00 PM is 15:00; 24 and above fail.
  if (ampm) {
    if (hour < 1 || hour > 12) {
      if (!(hour == 0 || (hour > 12 && hour < 24))) {
        return false;
      }
    } else if (ampm == 1 && hour == 12) {
      hour = 0;
    } else if (ampm == 2 && hour < 12) {
      hour += 12;
    }
  }
  if (hasTime && (hour > 23 || minute > 59 || second > 59)) {
    return false;
  }

  // Date: the remaining numbers and at most one month word.
  QList<Token> nums;
  int monthWord = 0;
  int monthWordPos = -1; // index among the date items
  int itemsSeen = 0;
  for (const Token &t : tokens) {
    if (t.used) {
      continue;
    }
    if (t.kind == Token::Number) {
      nums << t;
      ++itemsSeen;
    } else if (t.kind == Token::Word) {
      const int m = monthOfWord(t.text);
      if (m) {
        if (monthWord) {
          return false;
        }
        monthWord = m;
        monthWordPos = itemsSeen++;
      } else if (!isDayWord(t.text)) {
        // Weekday names pass and are dropped without a comparison with the date; any other word
        // fails the text.
        return false;
      }
    } else {
      const QString &c = t.text;
      if (!(c == QLatin1String(" ") || c == QLatin1String("/") || c == QLatin1String("-") ||
            c == QLatin1String(".") || c == QLatin1String(",") || c == dateSep ||
            c == QLatin1String("\t"))) {
        return false;
      }
    }
  }

  double time = hasTime ? (hour * 3600 + minute * 60 + second + secFrac) / 86400.0 : 0.0;
  // With no date left, a time alone gives a fraction of day zero. A lone weekday name leaves
  // neither and fails.
  if (nums.isEmpty() && !monthWord) {
    if (!hasTime) {
      return false;
    }
    *out = time;
    return true;
  }
  int y = -1, m = -1, d = -1;
  if (monthWord) {
    m = monthWord;
    // One number beside a month is a year or a day: May 2024 means 1 May 2024, May 5 falls in the
    // current year.
    if (nums.size() == 1) {
      if (clearlyYear(nums[0])) {
        y = fullYear(nums[0]);
        d = 1;
      } else {
        d = nums[0].value;
        y = currentYear();
      }
    } else if (nums.size() == 2) {
      // The second number is the year unless only the first is clearly one: 5 May 24 against 2024
      // May 5.
      if (clearlyYear(nums[0]) && !clearlyYear(nums[1])) {
        y = fullYear(nums[0]);
        d = nums[1].value;
      } else {
        d = nums[0].value;
        y = fullYear(nums[1]);
      }
      (void)monthWordPos;
    } else {
      return false;
    }
    if (!validDate(y, m, d)) {
      return false;
    }
  } else if (nums.size() == 2) {
    const Token &a = nums[0], &b = nums[1];
    if (clearlyYear(b) && !clearlyYear(a)) {
      y = fullYear(b);
      m = a.value;
      d = 1;
    } else if (clearlyYear(a) && !clearlyYear(b)) {
      y = fullYear(a);
      m = b.value;
      d = 1;
    } else {
      y = currentYear();
      const bool dayFirst = item(LocaleItem::IDATE) == QLatin1String("1");
      m = dayFirst ? b.value : a.value;
      d = dayFirst ? a.value : b.value;
      // 13/5 in month-first order has no month 13, so the two are swapped to 13 May. The check
      // below still refuses 2/29 when the current year is not a leap year.
      if (!validDate(y, m, d)) {
        std::swap(m, d);
      }
    }
    if (!validDate(y, m, d)) {
      return false;
    }
  } else if (nums.size() == 3) {
    const Token &a = nums[0], &b = nums[1], &c = nums[2];
    struct Order {
      const Token *y, *m, *d;
    };
    const Order mdy{&c, &a, &b}, dmy{&c, &b, &a}, ymd{&a, &b, &c}, ydm{&a, &c, &b};
    QList<Order> orders;
    // The orders are tried in turn and the first valid date wins. With month first, 1/2/24 is 2
    // January, while 13/5/24 falls through to day first and becomes 13 May.
    if (clearlyYear(a)) {
      orders = {ymd, ydm};
    } else {
      const QString order = item(LocaleItem::IDATE);
      if (order == QLatin1String("1")) {
        orders = {dmy, mdy, ymd};
      } else if (order == QLatin1String("2")) {
        orders = {ymd, mdy, dmy};
      } else {
        orders = {mdy, dmy, ymd};
      }
    }
    bool found = false;
    for (const Order &o : orders) {
      const int yy = fullYear(*o.y);
      if (validDate(yy, o.m->value, o.d->value)) {
        y = yy;
        m = o.m->value;
        d = o.d->value;
        found = true;
        break;
      }
    }
    if (!found) {
      return false;
    }
  } else {
    return false;
  }
  *out = encodeDate(y, m, d, time);
  return true;
}

} // namespace detail

// --- Public date functions -------------------------------------------------------

double CDate(const Variant &v) {
  switch (v.type()) {
  case VarType::Null:
    raise(ErrInvalidUseOfNull);
  case VarType::Date:
    return v.doubleValue();
  case VarType::String: {
    double d = 0;
    // The text is tried as a date before it is tried as a number: 1.5 is read as a day and a
    // month, while 45000 has no date reading and is converted as a number.
    if (parseDateText(v.stringValue(), &d)) {
      return d;
    }
    if (!IsNumeric(v)) {
      raise(ErrTypeMismatch);
    }
    d = CDbl(v);
    if (!dateInRange(d)) {
      raise(ErrOverflow);
    }
    return d;
  }
  default: {
    const double d = CDbl(v);
    if (!dateInRange(d)) {
      raise(ErrOverflow);
    }
    return d;
  }
  }
}

// Narrower than CDate: a numeric text such as 45000 and a plain number convert there but are not
// dates here.
bool IsDate(const Variant &v) {
  if (v.isDate()) {
    return true;
  }
  if (v.isString()) {
    double d = 0;
    return parseDateText(v.stringValue(), &d);
  }
  return false;
}

// Month and day may run past their limits and carry over: month 13 of 2024 is January 2025, and
// day 0 of March 2024 is 29 February. The month is settled before the days are added.
double DateSerial(int year, int month, int day) {
  if (year >= 0 && year <= 99) {
    year = windowYear(year);
  }
  const long long total = (long long)year * 12 + (month - 1);
  const long long y = total >= 0 ? total / 12 : -((-total + 11) / 12);
  const int m = int(total - y * 12) + 1;
  if (y < 100 || y > 9999) {
    raise(ErrInvalidProcedureCall);
  }
  const qint64 n = kEpoch.daysTo(QDate(int(y), m, 1)) + qint64(day) - 1;
  if (!dateInRange(double(n))) {
    raise(ErrInvalidProcedureCall);
  }
  return double(n);
}

double TimeSerial(int hour, int minute, int second) {
  const double total = double(hour) * 3600.0 + double(minute) * 60.0 + double(second);
  const double r = fromLinear(total / 86400.0);
  if (!dateInRange(r)) {
    raise(ErrOverflow);
  }
  return r;
}

int Year(double date) {
  return decodeDate(date).year;
}
int Month(double date) {
  return decodeDate(date).month;
}
int Day(double date) {
  return decodeDate(date).day;
}
int Hour(double date) {
  return decodeDate(date).hour;
}
int Minute(double date) {
  return decodeDate(date).minute;
}
int Second(double date) {
  return decodeDate(date).second;
}

int Weekday(double date, int firstDayOfWeek) {
  const int first = resolveFirstDay(firstDayOfWeek);
  const int vb = decodeDate(date).dayOfWeek;
  // Counts from the chosen first day: with Monday (2), Sunday gives (1 - 2 + 7) % 7 + 1 = 7.
  return (vb - first + 7) % 7 + 1;
}

static double addMonths(double date, long long months) {
  const DateParts p = decodeDate(date);
  const long long total = (long long)p.year * 12 + (p.month - 1) + months;
  const long long y = total >= 0 ? total / 12 : -((-total + 11) / 12);
  const int m = int(total - y * 12) + 1;
  if (y < 100 || y > 9999) {
    raise(ErrInvalidProcedureCall);
  }
  // Clamps to the month's last day, so 31 January 2024 plus one month is 29 February and does not
  // spill into March.
  const int d = std::min(p.day, QDate(int(y), m, 1).daysInMonth());
  return encodeDate(int(y), m, d, timeFraction(date));
}

static long long secondsOf(double date) {
  return std::llround(toLinear(date) * 86400.0);
}

double DateAdd(const QString &interval, double number, double date) {
  const QString iv = interval.toLower();
  decodeDate(date); // raises for a value outside the date range
  // Fractions of the count are dropped toward zero, so 1.9 adds 1. The limit of 1e9 keeps the
  // products below well within long long, and NaN and infinity are refused.
  const double n = std::trunc(number);
  if (!std::isfinite(n) || std::fabs(n) > 1e9) {
    raise(ErrInvalidProcedureCall);
  }
  const long long k = (long long)n;
  double r = 0;
  if (iv == QLatin1String("yyyy")) {
    r = addMonths(date, k * 12);
  } else if (iv == QLatin1String("q")) {
    r = addMonths(date, k * 3);
  } else if (iv == QLatin1String("m")) {
    r = addMonths(date, k);
  } else if (iv == QLatin1String("y") || iv == QLatin1String("d") || iv == QLatin1String("w") ||
             iv == QLatin1String("ww")) {
    const long long days = iv == QLatin1String("ww") ? k * 7 : k;
    // Adding to the raw value would be wrong across day zero: -1.25 plus 2 days is 0.75 raw, but
    // -0.75 + 2 = 1.25 keeps 06:00.
    r = fromLinear(toLinear(date) + double(days));
  } else if (iv == QLatin1String("h") || iv == QLatin1String("n") || iv == QLatin1String("s")) {
    const long long unit = iv == QLatin1String("h") ? 3600 : (iv == QLatin1String("n") ? 60 : 1);
    r = fromLinear(double(secondsOf(date) + k * unit) / 86400.0);
  } else {
    raise(ErrInvalidProcedureCall);
  }
  if (!dateInRange(r)) {
    raise(ErrInvalidProcedureCall);
  }
  return r;
}

// Division rounding down, for b above 0: -1 second belongs to day -1, where plain division would
// give 0.
static long long floorDiv(long long a, long long b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Apart from w, which takes full spans of seven days, the units count boundaries crossed: yyyy
// from 31 December to the next day gives 1, and so does h from 1:59 to 2:01.
std::int64_t DateDiff(const QString &interval, double date1, double date2, int firstDayOfWeek) {
  const QString iv = interval.toLower();
  const DateParts a = decodeDate(date1), b = decodeDate(date2);
  if (iv == QLatin1String("yyyy")) {
    return b.year - a.year;
  }
  if (iv == QLatin1String("q")) {
    return (b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3);
  }
  if (iv == QLatin1String("m")) {
    return (b.year * 12 + b.month) - (a.year * 12 + a.month);
  }
  const long long s1 = secondsOf(date1), s2 = secondsOf(date2);
  const long long d1 = floorDiv(s1, 86400), d2 = floorDiv(s2, 86400);
  if (iv == QLatin1String("y") || iv == QLatin1String("d")) {
    return d2 - d1;
  }
  if (iv == QLatin1String("w")) {
    return (d2 - d1) / 7;
  }
  if (iv == QLatin1String("ww")) {
    const int first = resolveFirstDay(firstDayOfWeek);
    auto weekStart = [&](long long day) {
      const int vb = int(((day + 6) % 7 + 7) % 7) + 1; // day 0 was a Saturday (7)
      // Steps back to the first day of the week holding this day: day 0 has vb 7 and with Sunday
      // first goes back 6 days. Two week starts lie a multiple of 7 apart, so the division is
      // exact.
      return day - ((vb - first + 7) % 7);
    };
    return (weekStart(d2) - weekStart(d1)) / 7;
  }
  if (iv == QLatin1String("h")) {
    return floorDiv(s2, 3600) - floorDiv(s1, 3600);
  }
  if (iv == QLatin1String("n")) {
    return floorDiv(s2, 60) - floorDiv(s1, 60);
  }
  if (iv == QLatin1String("s")) {
    return s2 - s1;
  }
  raise(ErrInvalidProcedureCall);
}

static int weekOfYear(double date, int first, int rule) {
  const DateParts p = decodeDate(date);
  const long long day = wholeDays(date);
  // Finds the day number where week 1 begins: the week holding 1 January for rule 1, the first
  // with at least four days in the year for rule 2, the first full week for rule 3.
  auto week1Start = [&](int year) {
    const long long jan1 = kEpoch.daysTo(QDate(year, 1, 1));
    const int vb = int(((jan1 + 6) % 7 + 7) % 7) + 1;
    const int wd = (vb - first + 7) % 7 + 1; // 1 = first day of the week
    long long start = jan1 - (wd - 1);
    // The week of 1 January has 8 - wd days in the new year. With Monday first, 1 January 2021 is
    // a Friday, wd is 5, three days are too few, and week 1 starts on 4 January.
    if (rule == 2 && wd > 4) {
      start = jan1 + (8 - wd);
    } else if (rule == 3 && wd != 1) {
      start = jan1 + (8 - wd);
    }
    return start;
  };
  // The last days of December can belong to week 1 of the next year.
  if (rule != 1 && p.year < 9999 && day >= week1Start(p.year + 1)) {
    return 1;
  }
  // Days before week 1 count on from the previous year: by rule 2 with Monday first, 1 January
  // 2021 is in week 53 of 2020.
  for (int year = p.year; year >= p.year - 1; --year) {
    const long long start = week1Start(year);
    if (day >= start) {
      return int((day - start) / 7) + 1;
    }
  }
  return 1;
}

int DatePart(const QString &interval, double date, int firstDayOfWeek, int firstWeekOfYear) {
  const QString iv = interval.toLower();
  const DateParts p = decodeDate(date);
  if (iv == QLatin1String("yyyy")) {
    return p.year;
  }
  if (iv == QLatin1String("q")) {
    return (p.month - 1) / 3 + 1;
  }
  if (iv == QLatin1String("m")) {
    return p.month;
  }
  if (iv == QLatin1String("y")) {
    return QDate(p.year, p.month, p.day).dayOfYear();
  }
  if (iv == QLatin1String("d")) {
    return p.day;
  }
  if (iv == QLatin1String("w")) {
    return Weekday(date, firstDayOfWeek);
  }
  if (iv == QLatin1String("ww")) {
    int rule = firstWeekOfYear;
    if (rule == 0) {
      // The setting counts from 0, the rules from 1; an unreadable setting gives 0 and so rule 1.
      rule = item(LocaleItem::IFIRSTWEEKOFYEAR).toInt() + 1;
    }
    if (rule < 1 || rule > 3) {
      raise(ErrInvalidProcedureCall);
    }
    return weekOfYear(date, resolveFirstDay(firstDayOfWeek), rule);
  }
  if (iv == QLatin1String("h")) {
    return p.hour;
  }
  if (iv == QLatin1String("n")) {
    return p.minute;
  }
  if (iv == QLatin1String("s")) {
    return p.second;
  }
  raise(ErrInvalidProcedureCall);
}

QString MonthName(int month, bool abbreviate) {
  if (month < 1 || month > 12) {
    raise(ErrInvalidProcedureCall);
  }
  return monthName(month, abbreviate);
}

QString WeekdayName(int weekday, bool abbreviate, int firstDayOfWeek) {
  if (weekday < 1 || weekday > 7) {
    raise(ErrInvalidProcedureCall);
  }
  const int first = resolveFirstDay(firstDayOfWeek);
  // Undoes the numbering of Weekday: with Monday first (2), weekday 1 gives vb 2, and (2 + 5) % 7
  // = 0 is Monday for dayName.
  const int vb = (weekday - 1 + first - 1) % 7 + 1; // 1 Sunday
  return dayName((vb + 5) % 7, abbreviate);
}

double DateValue(const QString &text) {
  const double d = CDate(Variant(text));
  const DateParts p = decodeDate(d);
  if (p.year == 1899 && p.month == 12 && p.day == 30) {
    return 0.0;
  }
  return encodeDate(p.year, p.month, p.day, 0.0);
}

double TimeValue(const QString &text) {
  const double d = CDate(Variant(text));
  const DateParts p = decodeDate(d);
  return (p.hour * 3600 + p.minute * 60 + p.second) / 86400.0;
}

// Returns an invalid QDateTime for a value out of range instead of raising, and keeps
// milliseconds, which decodeDate rounds away.
QDateTime ToQDateTime(double date) {
  if (!std::isfinite(date) || !dateInRange(date)) {
    return QDateTime();
  }
  double whole = std::trunc(date);
  long long ms = std::llround(timeFraction(date) * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += 1;
  }
  return QDateTime(kEpoch.addDays(qint64(whole)), QTime(0, 0).addMSecs(int(ms)));
}

double FromQDateTime(const QDateTime &dt) {
  const QDate d = dt.date();
  const QTime t = dt.time();
  return encodeDate(d.year(), d.month(), d.day(), t.msecsSinceStartOfDay() / 86400000.0);
}

double Now() {
  // One reading serves both parts, so date and time cannot come from different sides of midnight.
  // Milliseconds are dropped, not rounded.
  const QDateTime now = rt::clock().now();
  const QTime t = now.time();
  const QDate d = now.date();
  return encodeDate(d.year(), d.month(), d.day(),
                    (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0);
}

double Today() {
  const QDate d = rt::clock().now().date();
  return encodeDate(d.year(), d.month(), d.day(), 0.0);
}

double TimeOfDay() {
  const QTime t = rt::clock().now().time();
  return (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0;
}

// The count starts again at 0 at midnight, so a difference of two readings taken across it comes
// out negative. Milliseconds are kept, unlike in TimeOfDay.
double Timer() {
  return rt::clock().now().time().msecsSinceStartOfDay() / 1000.0;
}

} // namespace rt
