// The classic Format function: number masks, date masks and the named formats.
#include "core/RuntimeInternal.h"
#include "core/Variant.h"

#include <QDate>
#include <cmath>
#include <cstring>

namespace rt {

using namespace detail;

namespace {

// Falls back when the regional item is empty, so that a separator or date picture cannot vanish
// from the output. Thousands separators are read with item() directly, so an empty one stays
// empty.
QString regionalOr(int id, const char *fallback) {
  const QString s = item(id);
  return s.isEmpty() ? QString::fromLatin1(fallback) : s;
}

// Splits a mask at semicolons that are neither quoted nor escaped. Quotes and backslashes stay in
// the pieces, since the later steps interpret them again. The last piece is added even when empty,
// so the list has at least one entry, and 0;;0 yields three with an empty middle one.
QStringList splitSections(const QString &mask) {
  QStringList out;
  QString cur;
  bool quoted = false;
  for (int i = 0; i < mask.size(); ++i) {
    const QChar c = mask[i];
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
    } else if (!quoted && c == QLatin1Char('\\') && i + 1 < mask.size()) {
      // The backslash is copied along with its character, so an escaped semicolon does not split
      // and an escaped quote does not open a quotation.
      cur += c;
      cur += mask[++i];
      continue;
    } else if (!quoted && c == QLatin1Char(';')) {
      out << cur;
      cur.clear();
      continue;
    }
    cur += c;
  }
  out << cur;
  return out;
}

// What a section holds outside quotes and escapes.
bool sectionHas(const QString &section, const QString &chars, bool caseInsensitive) {
  bool quoted = false;
  for (int i = 0; i < section.size(); ++i) {
    const QChar c = section[i];
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      continue;
    }
    if (quoted) {
      continue;
    }
    if (c == QLatin1Char('\\')) {
      ++i;
      continue;
    }
    // Only the mask's character is lowered here, so chars must be given in lower case when
    // caseInsensitive is set.
    if (chars.contains(caseInsensitive ? c.toLower() : c)) {
      return true;
    }
  }
  return false;
}

// A whole number's digits, its sign in front, into out (24 characters):
// their count.
int wholeDigits(std::int64_t v, char *out) {
  char digits[24];
  int n = 0;
  // Unsigned subtraction gives the right magnitude for the smallest int64 too, where -v would
  // overflow.
  std::uint64_t u = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
  do {
    // Digits fill the buffer from its end backwards. No terminating zero is written, so callers
    // must go by the count.
    digits[23 - n++] = char('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) {
    digits[23 - n++] = '-';
  }
  std::memcpy(out, digits + 24 - n, n);
  return n;
}

// A mask of digit places, points and commas only, with a digit place.
bool plainNumberMask(const QString &mask) {
  // Quotes, letters, percent signs and semicolons all fail the scan, so a mask that passes is a
  // single section without literals.
  bool digit = false;
  for (const QChar c : mask) {
    if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      digit = true;
    } else if (c != QLatin1Char('.') && c != QLatin1Char(',')) {
      return false;
    }
  }
  return digit;
}

bool isNumberSection(const QString &s) {
  return sectionHas(s, QStringLiteral("0#"), false);
}
bool isDateSection(const QString &s) {
  return sectionHas(s, QStringLiteral("dmyhnsqwc/:"), true) ||
         sectionHas(s, QStringLiteral("t"), true);
}

// --- Numbers ---------------------------------------------------------------------------

struct NumTok {
  enum Kind { Zero, Hash, Point, Comma, Percent, Exp, Lit } kind;
  QString text; // literal text, or the exponent letter and sign
};

// Resolves quotes and escapes once, so later passes see plain tokens. The first point is the
// decimal point and a second one becomes a literal; once an exponent has begun, points and commas
// are literals as well.
QList<NumTok> tokenizeNumber(const QString &section) {
  QList<NumTok> t;
  bool point = false, exp = false;
  for (int i = 0; i < section.size(); ++i) {
    const QChar c = section[i];
    if (c == QLatin1Char('"')) {
      // An unclosed quote runs to the end of the section.
      int j = section.indexOf(QLatin1Char('"'), i + 1);
      if (j < 0) {
        j = section.size();
      }
      t << NumTok{NumTok::Lit, section.mid(i + 1, j - i - 1)};
      i = j;
    } else if (c == QLatin1Char('\\')) {
      if (i + 1 < section.size()) {
        t << NumTok{NumTok::Lit, QString(section[++i])};
      }
    } else if (c == QLatin1Char('0')) {
      t << NumTok{NumTok::Zero, {}};
    } else if (c == QLatin1Char('#')) {
      t << NumTok{NumTok::Hash, {}};
    } else if (c == QLatin1Char('.') && !point && !exp) {
      point = true;
      t << NumTok{NumTok::Point, {}};
    } else if (c == QLatin1Char(',') && !exp) {
      t << NumTok{NumTok::Comma, {}};
    } else if (c == QLatin1Char('%')) {
      t << NumTok{NumTok::Percent, {}};
    } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !exp && i + 1 < section.size() &&
               (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
      // E starts an exponent only with a sign right behind it; otherwise it is a literal. The
      // token keeps both characters because the letter's case and the sign shape the output.
      exp = true;
      t << NumTok{NumTok::Exp, QString(c) + section[i + 1]};
      ++i;
    } else if (c == QLatin1Char('*') && i + 1 < section.size()) {
      ++i; // fill character: not supported, dropped
    } else {
      t << NumTok{NumTok::Lit, QString(c)};
    }
  }
  return t;
}

bool allZeroDigits(const QString &s) {
  for (const QChar c : s) {
    if (c.isDigit() && c != QLatin1Char('0')) {
      return false;
    }
  }
  return true;
}

// Works in three steps: it counts the places in the tokens, has the scaled magnitude rounded to
// that many decimals, then walks the tokens again and puts the digits in their places. The sign of
// value is ignored. The caller adds a minus and uses allZero to leave it off when every digit
// shown is zero.
QString formatNumberSection(double value, const QString &section, const QString &dec,
                            const QString &grp, bool *allZero) {
  const QList<NumTok> toks = tokenizeNumber(section);
  int pointAt = -1, expAt = -1;
  for (int i = 0; i < toks.size(); ++i) {
    if (toks[i].kind == NumTok::Point && pointAt < 0) {
      pointAt = i;
    }
    if (toks[i].kind == NumTok::Exp && expAt < 0) {
      expAt = i;
    }
  }
  // For 0.00E+00 the point is token 1 and the exponent token 4, so the whole part is token 0 and
  // the decimals are tokens 2 and 3.
  const int intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : toks.size());
  const int fracEnd = expAt >= 0 ? expAt : toks.size();
  auto isDigit = [](const NumTok &t) { return t.kind == NumTok::Zero || t.kind == NumTok::Hash; };

  int intPlaces = 0, minInt = 0, fracPlaces = 0, minFrac = 0, percent = 0, scaleCommas = 0;
  bool grouping = false;
  bool seenZero = false;
  for (int i = 0; i < intEnd; ++i) {
    if (isDigit(toks[i])) {
      ++intPlaces;
      if (toks[i].kind == NumTok::Zero) {
        // From the first 0 on, each place demands a digit, # included: #,##0 asks for one digit
        // and 0## for three.
        seenZero = true;
      }
      if (seenZero) {
        ++minInt;
      }
    }
  }
  for (int i = 0; i < intEnd; ++i) {
    if (toks[i].kind != NumTok::Comma) {
      continue;
    }
    bool before = false, after = false;
    for (int j = 0; j < i; ++j) {
      before = before || isDigit(toks[j]);
    }
    for (int j = i + 1; j < intEnd; ++j) {
      after = after || isDigit(toks[j]);
    }
    // A comma between digit places switches grouping on, and one after the last place divides by
    // 1000: under 0, the value 5000 shows as 5, and under 0,, it takes 5000000 to show 5. Commas
    // before the first place do nothing.
    if (before && after) {
      grouping = true;
    } else if (before) {
      ++scaleCommas;
    }
  }
  for (int i = intEnd + 1; i < fracEnd && pointAt >= 0; ++i) {
    if (isDigit(toks[i])) {
      ++fracPlaces;
      if (toks[i].kind == NumTok::Zero) {
        // Keeps the position of the last 0, since digits are required up to there: 0.0# needs one
        // decimal and 0.#0 needs two.
        minFrac = fracPlaces;
      }
    }
  }
  int expPlaces = 0, expMin = 0;
  for (int i = expAt + 1; expAt >= 0 && i < toks.size(); ++i) {
    if (isDigit(toks[i])) {
      ++expPlaces;
      if (toks[i].kind == NumTok::Zero) {
        ++expMin;
      }
    }
  }
  for (const NumTok &t : toks) {
    if (t.kind == NumTok::Percent) {
      ++percent;
    }
  }

  double x = std::fabs(value);
  // Scaling comes before rounding, so 0.256 under 0% becomes 25.6 and then 26.
  for (int i = 0; i < percent; ++i) {
    x *= 100.0;
  }
  for (int i = 0; i < scaleCommas; ++i) {
    x /= 1000.0;
  }

  QByteArray ip, fp;
  int exponent = 0;
  if (expAt >= 0) {
    // The mantissa gets as many whole digits as the mask demands, at least one. d.exp10 is the
    // power of ten of the first digit: for 1234.5 under 0.00E+00 it is 3, so exponent becomes 3,
    // exp10 is set to 0 and the digits read 1.23.
    const int mantInt = std::max(1, minInt);
    Digits d = doubleDigits(x);
    if (!d.digits.isEmpty()) {
      exponent = d.exp10 - (mantInt - 1);
      d.exp10 = mantInt - 1;
      fixedDigits(d, fracPlaces, &ip, &fp);
      if (ip.size() > mantInt) { // 9.99 rounded up to 10.0
        // The carry added a whole digit, so the exponent goes up and the digits are rounded again
        // one place lower: 9.999 under 0.00E+00 first gives 10.00, then 1.00 with exponent 1.
        ++exponent;
        d.exp10 -= 1;
        fixedDigits(d, fracPlaces, &ip, &fp);
      }
    } else {
      fixedDigits(d, fracPlaces, &ip, &fp);
    }
  } else {
    fixedDigits(doubleDigits(x), fracPlaces, &ip, &fp);
  }
  // Padding and trimming work on rounded digits: 7 under 000 becomes 007, and 1.5 under 0.0# is
  // first 1.50 and then loses the optional zero.
  while (ip.size() < minInt) {
    ip.prepend('0');
  }
  while (fp.size() > minFrac && fp.endsWith('0')) {
    fp.chop(1);
  }
  *allZero = allZeroDigits(QString::fromLatin1(ip + fp));

  QString out;
  const QString intText = QString::fromLatin1(ip);
  // Separators are counted over the digits and not over the mask, so 1234567 under #,##0 gets both
  // of them: 1,234,567.
  auto emitDigit = [&](int j) {
    out += intText[j];
    const int remaining = intText.size() - 1 - j;
    if (grouping && remaining > 0 && remaining % 3 == 0) {
      out += grp;
    }
  };
  int k = 0; // integer placeholder counter
  int f = 0; // fraction placeholder counter
  int e = 0; // exponent placeholder counter
  QString expDigits = QString::number(std::abs(exponent));
  while (expDigits.size() < expMin) {
    expDigits.prepend(QLatin1Char('0'));
  }
  for (int i = 0; i < toks.size(); ++i) {
    const NumTok &t = toks[i];
    if (i < intEnd) {
      if (isDigit(t)) {
        // slot is the digit that belongs to this place, counted from the right. The first place
        // also takes the digits the mask has no room for: 12345 under 0-00 has slot 2 there and
        // writes 123, then the other places write 4 and 5, giving 123-45. A negative slot means
        // the number is shorter than the mask, and nothing is written.
        const int slot = intText.size() - (intPlaces - k);
        if (k == 0) {
          for (int j = 0; j <= slot; ++j) {
            emitDigit(j);
          }
        } else if (slot >= 0) {
          emitDigit(slot);
        }
        ++k;
      } else if (t.kind == NumTok::Lit) {
        out += t.text;
      } else if (t.kind == NumTok::Percent) {
        out += QLatin1Char('%');
      }
      continue;
    }
    // A mask such as .00 has no place for whole digits, so they go out just before the point: 12.5
    // gives 12.50. A section of literals has no token at intEnd and therefore shows no digits.
    if (i == intEnd && intPlaces == 0) {
      for (int j = 0; j < intText.size(); ++j) {
        emitDigit(j);
      }
    }
    switch (t.kind) {
    case NumTok::Point:
      // Written even when no decimals follow, so 1 under 0.## ends in a point.
      out += dec;
      break;
    case NumTok::Zero:
    case NumTok::Hash:
      if (i < fracEnd) {
        if (f < fp.size()) {
          out += QLatin1Char(fp[f]);
        }
        ++f;
      } else {
        // exponent digits: all of them at the first placeholder
        if (e == 0) {
          out += expDigits;
        }
        ++e;
      }
      break;
    case NumTok::Exp:
      out += t.text[0];
      // E- shows a sign for negative exponents alone, while E+ also shows one for zero and
      // positive exponents.
      if (exponent < 0) {
        out += QLatin1Char('-');
      } else if (t.text[1] == QLatin1Char('+')) {
        out += QLatin1Char('+');
      }
      if (expPlaces == 0) {
        out += expDigits;
      }
      break;
    case NumTok::Percent:
      out += QLatin1Char('%');
      break;
    case NumTok::Lit:
      out += t.text;
      break;
    case NumTok::Comma:
      break;
    }
  }
  if (intEnd == toks.size() && intPlaces == 0) {
    // a mask of literals only shows them
  }
  return out;
}

QString formatNumber(double v, bool isNullValue, const QString &mask, const QString &dec,
                     const QString &grp) {
  // The section is picked by the value before rounding: second for negative, third for zero,
  // fourth for Null, else the first. A missing or empty second or third section falls back to the
  // first, while Null without a fourth gives an empty text.
  const QStringList sections = splitSections(mask);
  QString section;
  bool addSign = false;
  if (isNullValue) {
    if (sections.size() < 4) {
      return QString();
    }
    section = sections[3];
    v = 0;
  } else if (v < 0) {
    if (sections.size() >= 2 && !sections[1].isEmpty()) {
      // This section brings its own mark, so -5 under 0;(0) gives (5) without a minus.
      section = sections[1];
    } else {
      section = sections[0];
      addSign = true;
    }
  } else if (v == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
    section = sections[2];
  } else {
    section = sections[0];
  }
  bool zero = false;
  QString text = formatNumberSection(v, section, dec, grp, &zero);
  // A value that rounds to zero loses its minus: -0.001 under 0.00 gives 0.00.
  if (addSign && !zero) {
    text.prepend(QLatin1Char('-'));
  }
  return text;
}

// --- Dates ---------------------------------------------------------------------------------

QString formatDateSection(double date, const QString &section) {
  const DateParts p = decodeDate(date);
  const QString lower = section.toLower();
  // 12-hour clock when the section has an AM/PM marker outside quotes.
  bool twelve = false;
  {
    bool quoted = false;
    for (int i = 0; i < section.size(); ++i) {
      if (section[i] == QLatin1Char('"')) {
        quoted = !quoted;
      } else if (!quoted && section[i] == QLatin1Char('\\')) {
        ++i;
      } else if (!quoted && (lower.mid(i, 5) == QLatin1String("am/pm") ||
                             lower.mid(i, 3) == QLatin1String("a/p") ||
                             lower.mid(i, 4) == QLatin1String("ampm"))) {
        twelve = true;
      }
    }
  }
  struct Tok {
    QChar kind; // letter of the field, or 0 for literal
    int run;
    QString text;
  };
  QList<Tok> toks;
  for (int i = 0; i < section.size();) {
    const QChar c = section[i];
    const QChar lc = c.toLower();
    if (c == QLatin1Char('"')) {
      int j = section.indexOf(QLatin1Char('"'), i + 1);
      if (j < 0) {
        j = section.size();
      }
      toks << Tok{QChar(), 0, section.mid(i + 1, j - i - 1)};
      i = j + 1;
      continue;
    }
    if (c == QLatin1Char('\\')) {
      if (i + 1 < section.size()) {
        toks << Tok{QChar(), 0, QString(section[i + 1])};
      }
      i += 2;
      continue;
    }
    // Markers are tested before the field letters; otherwise the m in am/pm would be read as a
    // month. Their kind is a capital A, which cannot clash with the lower-case field kinds.
    if (lower.mid(i, 5) == QLatin1String("am/pm")) {
      toks << Tok{QLatin1Char('A'), 5, section.mid(i, 5)};
      i += 5;
      continue;
    }
    if (lower.mid(i, 4) == QLatin1String("ampm")) {
      toks << Tok{QLatin1Char('A'), 4, section.mid(i, 4)};
      i += 4;
      continue;
    }
    if (lower.mid(i, 3) == QLatin1String("a/p")) {
      toks << Tok{QLatin1Char('A'), 3, section.mid(i, 3)};
      i += 3;
      continue;
    }
    // t is a field only as a block of five, the regional time; fewer are literal text. run is then
    // held at 5, which leaves a sixth t for the next turn.
    if (QStringLiteral("dmyhnsqwc").contains(lc) || lower.mid(i, 5) == QLatin1String("ttttt")) {
      int run = 1;
      while (i + run < section.size() && section[i + run].toLower() == lc) {
        ++run;
      }
      if (lc == QLatin1Char('t')) {
        run = 5;
      }
      toks << Tok{lc, run, {}};
      i += run;
      continue;
    }
    if (c == QLatin1Char('/')) {
      // A slash or colon stands for the regional separator, so d/m shows a point under de-DE. A
      // quoted or escaped one stays as typed.
      toks << Tok{QChar(), 0, regionalOr(LocaleItem::SDATE, "/")};
    } else if (c == QLatin1Char(':')) {
      toks << Tok{QChar(), 0, regionalOr(LocaleItem::STIME, ":")};
    } else {
      toks << Tok{QChar(), 0, QString(c)};
    }
    ++i;
  }
  // "m" after an hour or before a second is the minute.
  for (int i = 0; i < toks.size(); ++i) {
    // Neighbours are sought past literals, so the colon in hh:mm does not matter: the m follows h
    // and becomes n. In dd/mm/yyyy it stays the month, and three or more m are a month name
    // anywhere.
    if (toks[i].kind != QLatin1Char('m') || toks[i].run > 2) {
      continue;
    }
    QChar prev, next;
    for (int j = i - 1; j >= 0; --j) {
      if (!toks[j].kind.isNull()) {
        prev = toks[j].kind;
        break;
      }
    }
    for (int j = i + 1; j < toks.size(); ++j) {
      if (!toks[j].kind.isNull()) {
        next = toks[j].kind;
        break;
      }
    }
    if (prev == QLatin1Char('h') || next == QLatin1Char('s')) {
      toks[i].kind = QLatin1Char('n');
    }
  }
  auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
  QString out;
  // Turns a day number with Sunday as 1 into an index with Monday as 0: Monday 2 becomes 0 and
  // Sunday 1 becomes 6.
  const int mondayIdx = (p.dayOfWeek + 5) % 7;
  for (const Tok &t : toks) {
    if (t.kind.isNull()) {
      out += t.text;
      continue;
    }
    switch (t.kind.unicode()) {
    case 'c':
      out += generalDateText(date);
      break;
    case 'd':
      if (t.run == 1) {
        out += QString::number(p.day);
      } else if (t.run == 2) {
        out += two(p.day);
      } else if (t.run == 3) {
        out += dayName(mondayIdx, true);
      } else if (t.run == 4) {
        out += dayName(mondayIdx, false);
      } else if (t.run == 5) {
        out += formatPicture(date, regionalOr(LocaleItem::SSHORTDATE, "M/d/yyyy"));
      } else {
        out += formatPicture(date, regionalOr(LocaleItem::SLONGDATE, "dddd, MMMM d, yyyy"));
      }
      break;
    case 'w':
      out += QString::number(t.run == 1 ? Weekday(date, 1)
                                        : DatePart(QStringLiteral("ww"), date, 1, 1));
      break;
    case 'm':
      if (t.run == 1) {
        out += QString::number(p.month);
      } else if (t.run == 2) {
        out += two(p.month);
      } else {
        out += monthName(p.month, t.run == 3);
      }
      break;
    case 'n':
      out += t.run == 1 ? QString::number(p.minute) : two(p.minute);
      break;
    case 'q':
      out += QString::number((p.month - 1) / 3 + 1);
      break;
    case 'y':
      if (t.run == 1) {
        // A single y is the day of the year, so 1 February gives 32.
        out += QString::number(QDate(p.year, p.month, p.day).dayOfYear());
      } else if (t.run == 2) {
        out += two(p.year % 100);
      } else {
        out += QString::number(p.year).rightJustified(4, QLatin1Char('0'));
      }
      break;
    case 'h': {
      int h = p.hour;
      if (twelve) {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        h = h % 12 == 0 ? 12 : h % 12;
      }
      out += t.run == 1 ? QString::number(h) : two(h);
      break;
    }
    case 's':
      out += t.run == 1 ? QString::number(p.second) : two(p.second);
      break;
    case 't':
      out += formatPicture(date, regionalOr(LocaleItem::STIMEFORMAT, "h:mm:ss tt"));
      break;
    case 'A': {
      const bool am = p.hour < 12;
      // AMPM takes the regional marker. The other two forms cut their text out of the mask and so
      // keep its case: am/pm writes am where AM/PM writes AM.
      if (t.run == 4) {
        out += item(am ? LocaleItem::S1159 : LocaleItem::S2359);
      } else if (t.run == 5) {
        out += am ? t.text.left(2) : t.text.mid(3, 2);
      } else {
        out += am ? t.text.left(1) : t.text.mid(2, 1);
      }
      break;
    }
    default:
      break;
    }
  }
  return out;
}

// --- Texts --------------------------------------------------------------------------------

QString formatText(const QString &text, const QString &mask) {
  const QString section = splitSections(mask).value(0);
  bool upper = false, lower = false, leftToRight = false;
  int slotCount = 0;
  for (const QChar c : section) {
    if (c == QLatin1Char('>')) {
      upper = true;
    } else if (c == QLatin1Char('<')) {
      lower = true;
    } else if (c == QLatin1Char('!')) {
      leftToRight = true;
    } else if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
      ++slotCount;
    }
  }
  // When both > and < occur, upper case wins.
  QString s = upper ? text.toUpper() : (lower ? text.toLower() : text);
  // Without placeholders the text itself is the result, and literals in the mask do not appear.
  if (slotCount == 0) {
    return s;
  }
  // Fill the placeholders right to left (or left to right after "!"); a
  // missing character shows as a space for "@" and as nothing for "&".
  QList<QString> fill(slotCount);
  // Characters beyond the placeholders are not cut off: they join the last slot after "!" and the
  // first slot otherwise.
  const int extra = std::max<int>(0, int(s.size()) - slotCount);
  if (leftToRight) {
    for (int i = 0; i < slotCount; ++i) {
      fill[i] = i < s.size() ? QString(s[i]) : QString();
    }
    if (extra) {
      fill[slotCount - 1] += s.mid(slotCount);
    }
  } else {
    for (int i = 0; i < slotCount; ++i) {
      // Lines up the ends: for one letter under @@@, from runs -2, -1, 0, so the letter lands in
      // the third slot behind two spaces.
      const int from = int(s.size()) - (slotCount - i);
      fill[i] = from >= 0 ? QString(s[from]) : QString();
    }
    if (extra) {
      // The first slot has a character of its own besides the extra ones: abcd under @@ has extra
      // 2, so the slots hold abc and d.
      fill[0] = s.left(extra + 1);
    }
  }
  QString out;
  int k = 0;
  bool quoted = false;
  for (int i = 0; i < section.size(); ++i) {
    const QChar c = section[i];
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      continue;
    }
    if (quoted) {
      out += c;
      continue;
    }
    if (c == QLatin1Char('\\') && i + 1 < section.size()) {
      out += section[++i];
    } else if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
      const QString &f = fill[k++];
      out += f.isEmpty() && c == QLatin1Char('@') ? QStringLiteral(" ") : f;
    } else if (c != QLatin1Char('>') && c != QLatin1Char('<') && c != QLatin1Char('!')) {
      out += c;
    }
  }
  return out;
}

// --- Named formats --------------------------------------------------------------------

QString formatCurrency(double v) {
  // The clamp bounds the length of the mask built below, whatever the regional setting holds; text
  // that is not a number counts as 0.
  const int places = std::clamp(item(LocaleItem::ICURRDIGITS).toInt(), 0, 9);
  const QString dec = regionalOr(LocaleItem::SMONDECIMALSEP, ".");
  const QString grp = item(LocaleItem::SMONTHOUSANDSEP);
  const bool grouped = item(LocaleItem::SMONGROUPING) != QLatin1String("0;0");
  QString mask = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
  if (places > 0) {
    mask += QLatin1Char('.') + QString(places, QLatin1Char('0'));
  }
  bool zero = false;
  const QString num = formatNumberSection(v, mask, dec, grp, &zero);
  const QString sym = item(LocaleItem::SCURRENCY);
  // num carries no sign. An amount that rounds to zero takes the positive form, so under en-US
  // -0.001 gives $0.00 and not ($0.00).
  if (v >= 0 || zero) {
    switch (item(LocaleItem::ICURRENCY).toInt()) {
    case 1:
      return num + sym;
    case 2:
      return sym + QLatin1Char(' ') + num;
    case 3:
      return num + QLatin1Char(' ') + sym;
    default:
      return sym + num;
    }
  }
  const QString sp = QStringLiteral(" ");
  // The setting fixes where sign, symbol and space go: 0 gives ($1.10) and 8 gives -1.10 $. A
  // number outside the list is treated like 1.
  switch (item(LocaleItem::INEGCURR).toInt()) {
  case 0:
    return QLatin1Char('(') + sym + num + QLatin1Char(')');
  case 1:
    return QLatin1Char('-') + sym + num;
  case 2:
    return sym + QLatin1Char('-') + num;
  case 3:
    return sym + num + QLatin1Char('-');
  case 4:
    return QLatin1Char('(') + num + sym + QLatin1Char(')');
  case 5:
    return QLatin1Char('-') + num + sym;
  case 6:
    return num + QLatin1Char('-') + sym;
  case 7:
    return num + sym + QLatin1Char('-');
  case 8:
    return QLatin1Char('-') + num + sp + sym;
  case 9:
    return QLatin1Char('-') + sym + sp + num;
  case 10:
    return num + sp + sym + QLatin1Char('-');
  case 11:
    return sym + sp + num + QLatin1Char('-');
  case 12:
    return sym + sp + QLatin1Char('-') + num;
  case 13:
    return num + QLatin1Char('-') + sp + sym;
  case 14:
    return QLatin1Char('(') + sym + sp + num + QLatin1Char(')');
  case 15:
    return QLatin1Char('(') + num + sp + sym + QLatin1Char(')');
  default:
    return QLatin1Char('-') + sym + num;
  }
}

// A value as a number for the number masks; false when it has none.
bool numberOf(const Variant &v, double *out) {
  if (v.isString()) {
    // Text is tried as a number first and as a date second; dateOf tries them the other way round,
    // so each mask type gets its own reading where both are possible.
    if (IsNumeric(v)) {
      *out = CDbl(v);
      return true;
    }
    double d = 0;
    if (parseDateText(v.stringValue(), &d)) {
      *out = d;
      return true;
    }
    return false;
  }
  if (v.isNull() || v.type() == VarType::Error) {
    return false;
  }
  *out = CDbl(v);
  return true;
}

// A value as a date for the date masks; false when it has none.
bool dateOf(const Variant &v, double *out) {
  if (v.isString()) {
    double d = 0;
    if (parseDateText(v.stringValue(), &d)) {
      *out = d;
      return true;
    }
    if (IsNumeric(v)) {
      d = CDbl(v);
      // Numeric text outside the date range just returns false, and Format then shows the text as
      // it is. A value that is not text raises overflow below instead.
      if (dateInRange(d)) {
        *out = d;
        return true;
      }
    }
    return false;
  }
  if (v.isNull() || v.type() == VarType::Error) {
    return false;
  }
  const double d = CDbl(v);
  if (!dateInRange(d)) {
    raise(ErrOverflow);
  }
  *out = d;
  return true;
}

} // namespace

int WholeNumberDigits(const Variant &v, char *out) {
  // A return of 0 means the value is not covered and the caller must format it another way. Zero
  // itself counts as one digit, so the two cannot be confused.
  switch (v.type()) {
  case VarType::Byte:
  case VarType::Integer:
  case VarType::Long:
  case VarType::LongLong:
    if (v.intValue() > -1000000000000000LL && v.intValue() < 1000000000000000LL) {
      return wholeDigits(v.intValue(), out);
    }
    return 0;
  case VarType::Currency: {
    // Below 10^11 the four decimals and the whole part fit in a double's
    // 15 significant digits: the same half-away rounding on the exact
    // scaled value.
    const std::int64_t c = v.currencyValue().scaled;
    if (c > -100000000000000LL && c < 100000000000000LL) {
      // The amount is in ten-thousandths, so adding 5000 before the division rounds half away from
      // zero: 2.5 is 25000 and gives 3, while 2.4999 gives 2.
      const std::int64_t whole = ((c < 0 ? -c : c) + 5000) / 10000;
      return wholeDigits(c < 0 && whole != 0 ? -whole : whole, out);
    }
    [[fallthrough]];
  }
  case VarType::Double:
  case VarType::Single: {
    const double x = CDbl(v);
    // Fractions are left to the caller, since the cast would cut them off instead of rounding. NaN
    // fails these comparisons and is left out too.
    if (x > -1e15 && x < 1e15 && x == std::trunc(x)) {
      return wholeDigits(static_cast<std::int64_t>(x), out); // -0 is "0"
    }
    return 0;
  }
  default:
    return 0;
  }
}

QString Format(const Variant &v, const QString &mask) {
  // The cases below run from special to general: plain digit masks, named formats, text masks,
  // number sections, date sections. Names have to be recognised before sections are examined, or
  // the d in "fixed" would count as a date field.
  if (mask.isEmpty()) {
    return v.isNull() ? QString() : CStr(v);
  }
  auto textOf = [&]() { return v.isNull() ? QString() : CStr(v); };
  if (!v.isString() && plainNumberMask(mask)) {
    // Digit places, a point and grouping only ("0", "0.00", "#,##0"): no
    // named format, no text or date section, so the number straight away;
    // a whole number under "0" is its digits (below 10^15, where a double's
    // 15 significant digits hold it exactly).
    if (v.type() == VarType::Error) {
      return textOf();
    }
    if (!v.isNull() && mask.size() == 1 && mask.at(0) == QLatin1Char('0')) {
      char digits[24];
      if (const int n = WholeNumberDigits(v, digits)) {
        return QString::fromLatin1(digits, n);
      }
      switch (v.type()) {
      case VarType::Currency:
      case VarType::Double:
      case VarType::Single: {
        const double x = CDbl(v);
        // What formatNumber does for "0": the digits rounded half away
        // from zero to a whole number, at least one, the sign unless all
        // are zeros.
        QByteArray whole, fraction;
        fixedDigits(doubleDigits(std::fabs(x)), 0, &whole, &fraction);
        if (whole.isEmpty()) {
          whole = QByteArrayLiteral("0");
        }
        const bool zero = whole.count('0') == whole.size();
        return x < 0 && !zero ? QLatin1Char('-') + QString::fromLatin1(whole)
                              : QString::fromLatin1(whole);
      }
      default:
        break;
      }
    }
    const QString dec = regionalOr(LocaleItem::SDECIMAL, ".");
    const QString grp = item(LocaleItem::STHOUSAND);
    // A plain mask has one section, so Null comes back as an empty text.
    return v.isNull() ? formatNumber(0, true, mask, dec, grp)
                      : formatNumber(CDbl(v), false, mask, dec, grp);
  }
  const QString named = mask.toLower();
  const QString dec = regionalOr(LocaleItem::SDECIMAL, ".");
  const QString grp = item(LocaleItem::STHOUSAND);
  static const QStringList dateNames = {
      QStringLiteral("general date"), QStringLiteral("long date"), QStringLiteral("medium date"),
      QStringLiteral("short date"),   QStringLiteral("long time"), QStringLiteral("medium time"),
      QStringLiteral("short time")};
  if (dateNames.contains(named)) {
    double d = 0;
    // A value without a date reading, such as a word, comes back as its own text. The named number
    // formats do the same.
    if (!dateOf(v, &d)) {
      return textOf();
    }
    if (named == QLatin1String("general date")) {
      return generalDateText(d);
    }
    if (named == QLatin1String("long date")) {
      return formatPicture(d, regionalOr(LocaleItem::SLONGDATE, "dddd, MMMM d, yyyy"));
    }
    if (named == QLatin1String("medium date")) {
      return formatDateSection(d, QStringLiteral("dd-mmm-yy"));
    }
    if (named == QLatin1String("short date")) {
      return formatPicture(d, regionalOr(LocaleItem::SSHORTDATE, "M/d/yyyy"));
    }
    if (named == QLatin1String("long time")) {
      return formatPicture(d, regionalOr(LocaleItem::STIMEFORMAT, "h:mm:ss tt"));
    }
    if (named == QLatin1String("medium time")) {
      // hh:nn names the minute directly, so it needs no look at its neighbours, and AMPM switches
      // hh to twelve hours.
      return formatDateSection(d, QStringLiteral("hh:nn AMPM"));
    }
    return formatDateSection(d, QStringLiteral("hh:nn"));
  }
  static const QStringList numberNames = {
      QStringLiteral("general number"), QStringLiteral("currency"),   QStringLiteral("fixed"),
      QStringLiteral("standard"),       QStringLiteral("percent"),    QStringLiteral("scientific"),
      QStringLiteral("yes/no"),         QStringLiteral("true/false"), QStringLiteral("on/off")};
  if (numberNames.contains(named)) {
    double x = 0;
    if (!numberOf(v, &x)) {
      return textOf();
    }
    if (named == QLatin1String("general number")) {
      return generalNumberText(x, 15, dec);
    }
    if (named == QLatin1String("currency")) {
      return formatCurrency(x);
    }
    if (named == QLatin1String("fixed")) {
      return formatNumber(x, false, QStringLiteral("0.00"), dec, grp);
    }
    if (named == QLatin1String("standard")) {
      return formatNumber(x, false, QStringLiteral("#,##0.00"), dec, grp);
    }
    if (named == QLatin1String("percent")) {
      return formatNumber(x, false, QStringLiteral("0.00%"), dec, grp);
    }
    if (named == QLatin1String("scientific")) {
      return formatNumber(x, false, QStringLiteral("0.00E+00"), dec, grp);
    }
    if (named == QLatin1String("yes/no")) {
      // Any number other than zero counts as yes, not just -1.
      return x != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    if (named == QLatin1String("true/false")) {
      return x != 0 ? QStringLiteral("True") : QStringLiteral("False");
    }
    return x != 0 ? QStringLiteral("On") : QStringLiteral("Off");
  }

  const QStringList sections = splitSections(mask);
  const QString first = sections.value(0);
  // Text takes the text path when the mask has a text symbol in any section, or when it reads as
  // neither number nor date. So the text 12 under 0.00 goes on and is formatted as a number.
  if (v.isString() &&
      (sectionHas(mask, QStringLiteral("@&<>!"), false) || (!IsNumeric(v) && !IsDate(v)))) {
    return formatText(v.stringValue(), mask);
  }
  // The first section decides for the whole mask. Digit places win over date letters, and a mask
  // with neither is a number mask unless the value is a date.
  if (isNumberSection(first) || (!isDateSection(first) && !v.isDate())) {
    if (v.isNull()) {
      return formatNumber(0, true, mask, dec, grp);
    }
    double x = 0;
    if (!numberOf(v, &x)) {
      return textOf();
    }
    return formatNumber(x, false, mask, dec, grp);
  }
  if (v.isNull()) {
    return QString();
  }
  double d = 0;
  if (!dateOf(v, &d)) {
    return textOf();
  }
  // Date masks use their first section alone; whatever follows a dividing semicolon has no effect.
  return formatDateSection(d, first);
}

} // namespace rt
