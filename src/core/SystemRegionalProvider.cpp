// The regional settings of a Linux desktop: the number, date and name items
// from Qt's system locale, the monetary items from the C library's locale, and
// on top the items a shop pinned in its regional settings file (one
// "item number = text" line each, for example "14=," to force a decimal comma
// whatever the desktop says). The file is
//   $MDR_REGIONAL_FILE, else $XDG_CONFIG_HOME/Mendora/Regional.ini
// (XDG_CONFIG_HOME defaults to ~/.config). A key "TwoDigitYearMax" there sets
// the last year of the two-digit-year window.
#include "core/RegionalProvider.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>

#include <climits>
#include <clocale>
#include <locale.h>

namespace rt {

std::function<QString()> &twoDigitYearMaxReader(); // Regional.cpp

namespace {
using namespace LocaleItem;

// Qt's date/time pattern letters to the Windows picture letters the runtime
// formats with: Qt's "h" is 24-hour unless an AM/PM marker is present,
// Windows has "H" for 24-hour and "tt" for the marker.
QString toWindowsPicture(const QString &qt) {
  const bool ampm = qt.contains(QLatin1Char('A')) || qt.contains(QLatin1Char('a'));
  QString out;
  bool quoted = false;
  for (int i = 0; i < qt.size(); ++i) {
    const QChar c = qt[i];
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      out += c;
      continue;
    }
    if (quoted) {
      out += c;
      continue;
    }
    if (c == QLatin1Char('h') && !ampm) {
      out += QLatin1Char('H');
    } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
      out += QLatin1String("tt");
      if (i + 1 < qt.size() && (qt[i + 1] == QLatin1Char('P') || qt[i + 1] == QLatin1Char('p'))) {
        ++i;
      }
    } else if (c == QLatin1Char('t')) {
      // time zone: not part of the Windows pictures
      while (i + 1 < qt.size() && qt[i + 1] == QLatin1Char('t')) {
        ++i;
      }
      if (out.endsWith(QLatin1Char(' '))) {
        out.chop(1);
      }
    } else {
      out += c;
    }
  }
  return out.trimmed();
}

// The first character between fields of a picture, outside quotes.
QString separatorOf(const QString &picture, const QString &fieldLetters, const QString &fallback) {
  bool seenField = false;
  bool quoted = false;
  for (const QChar c : picture) {
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      continue;
    }
    if (quoted) {
      continue;
    }
    if (fieldLetters.contains(c)) {
      seenField = true;
    } else if (seenField && !c.isLetter()) {
      return QString(c);
    }
  }
  return fallback;
}

int dateOrder(const QString &picture) {
  const int d = picture.indexOf(QLatin1Char('d'));
  const int m = picture.indexOf(QLatin1Char('M'));
  const int y = picture.indexOf(QLatin1Char('y'));
  if (y >= 0 && (y < m || m < 0) && (y < d || d < 0)) {
    return 2;
  }
  if (d >= 0 && m >= 0 && d < m) {
    return 1;
  }
  return 0;
}

int positiveCurrencyCode(bool precedes, bool space) {
  if (precedes) {
    return space ? 2 : 0;
  }
  return space ? 3 : 1;
}

int negativeCurrencyCode(bool precedes, bool space, int signPosn) {
  static const int table[2][2][5] = {
      // not preceding: no space, space
      {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
      // preceding: no space, space
      {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
  };
  if (signPosn < 0 || signPosn > 4) {
    signPosn = 1;
  }
  return table[precedes ? 1 : 0][space ? 1 : 0][signPosn];
}

QString groupingText(const char *g) {
  if (!g || !*g) {
    return QStringLiteral("0;0");
  }
  QStringList parts;
  for (const char *p = g; *p && *p != CHAR_MAX; ++p) {
    parts << QString::number(int(*p));
  }
  if (parts.isEmpty()) {
    return QStringLiteral("0;0");
  }
  parts << QStringLiteral("0");
  return parts.join(QLatin1Char(';'));
}

QHash<int, QString> readMonetary() {
  QHash<int, QString> t;
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (!loc) {
    loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  }
  if (!loc) {
    return t;
  }
  locale_t old = uselocale(loc);
  const lconv *lc = localeconv();
  auto text = [](const char *s) { return QString::fromLocal8Bit(s ? s : ""); };
  const QString symbol = text(lc->currency_symbol);
  if (!symbol.isEmpty()) {
    t[SCURRENCY] = symbol;
    t[SINTLSYMBOL] = text(lc->int_curr_symbol).trimmed();
    t[SMONDECIMALSEP] = text(lc->mon_decimal_point);
    t[SMONTHOUSANDSEP] = text(lc->mon_thousands_sep);
    t[SMONGROUPING] = groupingText(lc->mon_grouping);
    if (lc->frac_digits != CHAR_MAX) {
      t[ICURRDIGITS] = QString::number(int(lc->frac_digits));
    }
    const bool pPre = lc->p_cs_precedes == CHAR_MAX ? true : lc->p_cs_precedes != 0;
    const bool pSpace = lc->p_sep_by_space != CHAR_MAX && lc->p_sep_by_space != 0;
    const bool nPre = lc->n_cs_precedes == CHAR_MAX ? pPre : lc->n_cs_precedes != 0;
    const bool nSpace = lc->n_sep_by_space != CHAR_MAX && lc->n_sep_by_space != 0;
    const int nPosn = lc->n_sign_posn == CHAR_MAX ? 1 : int(lc->n_sign_posn);
    const int pPosn = lc->p_sign_posn == CHAR_MAX ? 3 : int(lc->p_sign_posn);
    t[ICURRENCY] = QString::number(positiveCurrencyCode(pPre, pSpace));
    t[INEGCURR] = QString::number(negativeCurrencyCode(nPre, nSpace, nPosn));
    t[IPOSSYMPRECEDES] = pPre ? QStringLiteral("1") : QStringLiteral("0");
    t[IPOSSEPBYSPACE] = pSpace ? QStringLiteral("1") : QStringLiteral("0");
    t[INEGSYMPRECEDES] = nPre ? QStringLiteral("1") : QStringLiteral("0");
    t[INEGSEPBYSPACE] = nSpace ? QStringLiteral("1") : QStringLiteral("0");
    t[IPOSSIGNPOSN] = QString::number(pPosn);
    t[INEGSIGNPOSN] = QString::number(nPosn);
  }
  uselocale(old);
  freelocale(loc);
  return t;
}

// Where Qt's locale puts the symbol and the sign of an amount, as the code of
// the classic currency formats (the C library's items replace it when the
// system has that locale installed).
int currencyPattern(const QLocale &l, double amount, const QStringList &patterns, int fallback) {
  const QString symbol = l.currencySymbol(QLocale::CurrencySymbol);
  QString text = l.toCurrencyString(amount, symbol, 2);
  if (symbol.isEmpty()) {
    return fallback;
  }
  text.replace(l.toString(1.5, 'f', 2), QStringLiteral("N"));
  text.replace(symbol, QStringLiteral("S"));
  text.replace(QChar(0x00A0), QLatin1Char(' '));
  text.replace(QChar(0x202F), QLatin1Char(' '));
  text.replace(QChar(0x2212), QLatin1Char('-'));
  text.replace(l.negativeSign(), QStringLiteral("-"));
  const int code = patterns.indexOf(text);
  return code >= 0 ? code : fallback;
}

QHash<int, QString> readQtLocale() {
  const QLocale l = QLocale::system();
  QHash<int, QString> t;
  t[SDECIMAL] = l.decimalPoint();
  t[STHOUSAND] = l.groupSeparator();
  t[SGROUPING] = l.groupSeparator().isEmpty() ? QStringLiteral("0;0") : QStringLiteral("3;0");
  t[SLIST] = l.decimalPoint() == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(",");
  t[IMEASURE] =
      l.measurementSystem() == QLocale::MetricSystem ? QStringLiteral("0") : QStringLiteral("1");
  t[IDIGITS] = QStringLiteral("2");
  t[ILZERO] = QStringLiteral("1");
  QString digits;
  for (int i = 0; i < 10; ++i) {
    digits += l.toString(i);
  }
  t[SNATIVEDIGITS] = digits.size() == 10 ? digits : QStringLiteral("0123456789");
  t[SPOSITIVESIGN] = QString();
  t[SNEGATIVESIGN] = l.negativeSign();
  t[INEGNUMBER] = QStringLiteral("1");
  // Monetary defaults from Qt; the C library's items replace them below.
  t[SCURRENCY] = l.currencySymbol(QLocale::CurrencySymbol);
  t[SINTLSYMBOL] = l.currencySymbol(QLocale::CurrencyIsoCode);
  t[SMONDECIMALSEP] = t[SDECIMAL];
  t[SMONTHOUSANDSEP] = t[STHOUSAND];
  t[SMONGROUPING] = t[SGROUPING];
  t[ICURRDIGITS] = QStringLiteral("2");
  t[ICURRENCY] = QString::number(currencyPattern(l, 1.5, {"SN", "NS", "S N", "N S"}, 0));
  t[INEGCURR] = QString::number(
      currencyPattern(l, -1.5,
                      {"(SN)", "-SN", "S-N", "SN-", "(NS)", "-NS", "N-S", "NS-", "-N S", "-S N",
                       "N S-", "S N-", "S -N", "N- S", "(S N)", "(N S)"},
                      1));

  // Qt's short dates mostly carry two-digit years; a date written that way
  // reads back through the two-digit-year window and 1920 would come back as
  // 2020. The short date therefore always shows the full year, as Windows'
  // own defaults do.
  QString shortDate = toWindowsPicture(l.dateFormat(QLocale::ShortFormat));
  if (!shortDate.contains(QLatin1String("yyy"))) {
    shortDate.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  }
  const QString longDate = toWindowsPicture(l.dateFormat(QLocale::LongFormat));
  const QString longTime = toWindowsPicture(l.timeFormat(QLocale::LongFormat));
  t[SSHORTDATE] = shortDate;
  t[SLONGDATE] = longDate;
  t[STIMEFORMAT] = longTime;
  t[SDATE] = separatorOf(shortDate, QStringLiteral("dMy"), QStringLiteral("/"));
  t[STIME] = separatorOf(longTime, QStringLiteral("hHms"), QStringLiteral(":"));
  t[IDATE] = QString::number(dateOrder(shortDate));
  t[ILDATE] = QString::number(dateOrder(longDate));
  const bool twelve = longTime.contains(QLatin1String("tt"));
  t[ITIME] = twelve ? QStringLiteral("0") : QStringLiteral("1");
  t[ITIMEMARKPOSN] =
      twelve && longTime.indexOf(QLatin1String("tt")) < longTime.indexOf(QLatin1Char('h'))
          ? QStringLiteral("1")
          : QStringLiteral("0");
  t[ICENTURY] =
      shortDate.contains(QLatin1String("yyyy")) ? QStringLiteral("1") : QStringLiteral("0");
  t[ITLZERO] = (longTime.contains(QLatin1String("hh")) || longTime.contains(QLatin1String("HH")))
                   ? QStringLiteral("1")
                   : QStringLiteral("0");
  t[IDAYLZERO] =
      shortDate.contains(QLatin1String("dd")) ? QStringLiteral("1") : QStringLiteral("0");
  t[IMONLZERO] =
      shortDate.contains(QLatin1String("MM")) ? QStringLiteral("1") : QStringLiteral("0");
  t[S1159] = l.amText();
  t[S2359] = l.pmText();
  for (int i = 0; i < 7; ++i) {
    t[SDAYNAME1 + i] = l.dayName(i + 1, QLocale::LongFormat);
    t[SABBREVDAYNAME1 + i] = l.dayName(i + 1, QLocale::ShortFormat);
  }
  for (int i = 0; i < 12; ++i) {
    t[SMONTHNAME1 + i] = l.monthName(i + 1, QLocale::LongFormat);
    t[SABBREVMONTHNAME1 + i] = l.monthName(i + 1, QLocale::ShortFormat);
  }
  t[SMONTHNAME13] = QString();
  t[SABBREVMONTHNAME13] = QString();
  t[ICALENDARTYPE] = QStringLiteral("1");
  const int firstDay = int(l.firstDayOfWeek()); // 1 Monday .. 7 Sunday
  t[IFIRSTDAYOFWEEK] = QString::number(firstDay - 1);
  t[IFIRSTWEEKOFYEAR] = firstDay == 1 ? QStringLiteral("2") : QStringLiteral("0");
  return t;
}

QString pinnedFilePath() {
  const QString env = qEnvironmentVariable("MDR_REGIONAL_FILE");
  if (!env.isEmpty()) {
    return env;
  }
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty()) {
    config = QDir::homePath() + QStringLiteral("/.config");
  }
  return config + QStringLiteral("/Mendora/Regional.ini");
}

// "key = value" lines; [sections], blank lines and lines starting with "#"
// are skipped. A value in double quotes keeps its spaces (a space as the
// grouping symbol).
void readPinned(const QString &path, QHash<int, QString> &items, QString &twoDigitYearMax) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    return;
  }
  QTextStream in(&f);
  in.setEncoding(QStringConverter::Utf8);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('[')) ||
        trimmed.startsWith(QLatin1Char('#'))) {
      continue;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) {
      continue;
    }
    const QString key = line.left(eq).trimmed();
    QString value = line.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
        value.endsWith(QLatin1Char('"'))) {
      value = value.mid(1, value.size() - 2);
    }
    if (key.compare(QLatin1String("TwoDigitYearMax"), Qt::CaseInsensitive) == 0) {
      twoDigitYearMax = value;
      continue;
    }
    bool ok = false;
    const int item = key.toInt(&ok);
    if (ok) {
      items[item] = value;
    }
  }
}

class SystemRegionalProvider : public RegionalProvider {
public:
  SystemRegionalProvider() {
    if (QLocale::system().language() == QLocale::C) {
      // An unconfigured system (the C or POSIX locale): the settings of a
      // Windows machine set up for the United States, the classic default.
      items_ = makeFixedRegionalTable(QStringLiteral("en-US"))->items();
    } else {
      items_ = readQtLocale();
      const QHash<int, QString> monetary = readMonetary();
      for (auto it = monetary.begin(); it != monetary.end(); ++it) {
        items_[it.key()] = it.value();
      }
    }
    readPinned(pinnedFilePath(), items_, pinnedYearMax_);
  }
  QString GetSetting(int item) const override { return items_.value(item); }
  QString TwoDigitYearMax() const override {
    if (!pinnedYearMax_.isEmpty()) {
      return pinnedYearMax_;
    }
    const auto &reader = twoDigitYearMaxReader();
    return reader ? reader() : QString();
  }

private:
  QHash<int, QString> items_;
  QString pinnedYearMax_;
};
} // namespace

std::shared_ptr<const RegionalProvider> makeSystemRegionalProvider() {
  return std::make_shared<SystemRegionalProvider>();
}

} // namespace rt
