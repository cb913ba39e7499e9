#include "platform/jet/JetConvert.h"

#include "platform/jet/JetDate.h"

#include <cmath>

namespace jet {

QString numberText(double d) {
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
    return QString::number(qint64(d));
  }
  QString s = QString::number(d, 'g', 15);
  s.replace(QLatin1String("e+"), QLatin1String("E+"));
  s.replace(QLatin1String("e-"), QLatin1String("E-"));
  return s;
}

bool readNumber(const QString &text, double *out) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    return false;
  }
  bool ok = false;
  const double d = t.toDouble(&ok);
  if (ok) {
    *out = d;
  }
  return ok;
}

double leadingNumber(const QString &text) {
  // Blanks, tabs and line feeds are skipped anywhere, as Val does.
  QString s;
  for (QChar c : text) {
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') {
      s += c;
    }
  }
  if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) ||
      s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
    const int base = s[1].toUpper() == u'H' ? 16 : 8;
    qint64 v = 0;
    for (int i = 2; i < s.size(); ++i) {
      const int digit = s[i].isDigit() ? s[i].digitValue()
                        : (base == 16 && s[i].toUpper() >= u'A' && s[i].toUpper() <= u'F')
                            ? s[i].toUpper().unicode() - 'A' + 10
                            : -1;
      if (digit < 0 || digit >= base) {
        break;
      }
      v = v * base + digit;
    }
    return double(v);
  }
  int i = 0;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
    ++i;
  }
  while (i < s.size() && s[i].isDigit()) {
    ++i;
  }
  if (i < s.size() && s[i] == u'.') {
    ++i;
    while (i < s.size() && s[i].isDigit()) {
      ++i;
    }
  }
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
    int j = i + 1;
    if (j < s.size() && (s[j] == u'-' || s[j] == u'+')) {
      ++j;
    }
    if (j < s.size() && s[j].isDigit()) {
      while (j < s.size() && s[j].isDigit()) {
        ++j;
      }
      i = j;
    }
  }
  QString number = s.left(i);
  number.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
  bool ok = false;
  const double d = number.toDouble(&ok);
  return ok ? d : 0.0;
}

bool readBoolean(const QString &text, bool isText, bool *out) {
  if (isText) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
      *out = true;
      return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
      *out = false;
      return true;
    }
  }
  double d = 0;
  if (!readNumber(text, &d)) {
    return false;
  }
  *out = d != 0;
  return true;
}

bool readDate(const QString &text, double *days) { return parseDateLiteral(text, days); }

} // namespace jet
