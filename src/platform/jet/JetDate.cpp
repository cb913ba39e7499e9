/*
 * Turns dates and times into day numbers and back, reads date literals, and keeps one clock
 * reading per SQL statement. A literal is split into a date and a time part, which are checked
 * apart and then joined by toDayNumber. The two scope classes share a thread-local depth and
 * reading: the outermost scope sets them up and clears them, and statementNowDayNumber fills the
 * reading at its first use.
 */
#include "platform/jet/JetDate.h"

#include "core/Clock.h"

#include <QStringList>
#include <cmath>

namespace jet {

namespace {
const QDate kEpoch(1899, 12, 30);
}

double toDayNumber(const QDate &date, const QTime &time) {
  const qint64 days = kEpoch.daysTo(date);
  const double frac = QTime(0, 0).msecsTo(time) / 86400000.0;
  // Before the epoch the fraction is subtracted, so that it still counts forward from midnight: 29
  // December 1899 06:00 has days -1 and frac 0.25, which gives -1.25.
  return days >= 0 ? double(days) + frac : double(days) - frac;
}

double toDayNumber(const QDateTime &dt) {
  return toDayNumber(dt.date(), dt.time());
}

QDateTime fromDayNumber(double days) {
  double whole = std::trunc(days);
  double frac = std::fabs(days - whole);
  qint64 ms = qint64(std::llround(frac * 86400000.0));
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += days < 0 ? -1 : 1;
  }
  const QDate date = kEpoch.addDays(qint64(whole));
  return QDateTime(date, QTime(0, 0).addMSecs(int(ms)));
}

namespace {

bool readTime(const QString &text, QTime *time) {
  QString t = text.trimmed();
  int addHours = 0;
  bool twelve = false;
  if (t.endsWith(QLatin1String("AM"), Qt::CaseInsensitive) ||
      t.endsWith(QLatin1String("PM"), Qt::CaseInsensitive)) {
    twelve = true;
    addHours = t.endsWith(QLatin1String("PM"), Qt::CaseInsensitive) ? 12 : 0;
    t = t.left(t.size() - 2).trimmed();
  }
  const QStringList parts = t.split(QLatin1Char(':'));
  if (parts.size() < 2 || parts.size() > 3) {
    return false;
  }
  int v[3] = {0, 0, 0};
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    v[i] = parts[i].toInt(&ok);
    if (!ok || parts[i].isEmpty()) {
      return false;
    }
  }
  if (twelve) {
    if (v[0] < 1 || v[0] > 12) {
      return false;
    }
    // The remainder turns hour 12 into 0 before the offset is added: 12 AM gives 0, 12 PM gives 12
    // and 3 PM gives 15.
    v[0] = v[0] % 12 + addHours;
  }
  const QTime result(v[0], v[1], v[2]);
  if (!result.isValid()) {
    return false;
  }
  *time = result;
  return true;
}

bool readDate(const QString &text, QDate *date) {
  int y = 0, m = 0, d = 0;
  bool ok1 = false, ok2 = false, ok3 = false;
  if (text.contains(QLatin1Char('/'))) {
    const QStringList p = text.split(QLatin1Char('/'));
    // The year must have four characters, so "3/4/24" is refused and no century has to be chosen.
    if (p.size() != 3 || p[2].size() != 4) {
      return false;
    }
    m = p[0].toInt(&ok1);
    d = p[1].toInt(&ok2);
    y = p[2].toInt(&ok3);
  } else {
    const QStringList p = text.split(QLatin1Char('-'));
    if (p.size() != 3 || p[0].size() != 4) {
      return false;
    }
    y = p[0].toInt(&ok1);
    m = p[1].toInt(&ok2);
    d = p[2].toInt(&ok3);
  }
  if (!ok1 || !ok2 || !ok3) {
    return false;
  }
  const QDate result(y, m, d);
  if (!result.isValid() || y < 100) {
    return false;
  }
  *date = result;
  return true;
}

} // namespace

bool parseDateLiteral(const QString &text, double *days) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    return false;
  }
  QDate date = kEpoch;
  QTime time(0, 0);
  const int blank = t.indexOf(QLatin1Char(' '));
  const QString first = blank < 0 ? t : t.left(blank);
  const QString rest = blank < 0 ? QString() : t.mid(blank + 1);
  // A time alone is read from the whole text, not from the first word, or "3:30 PM" would lose its
  // PM. The date stays at the epoch, so the result is just the fraction, here about 0.6458.
  if (first.contains(QLatin1Char(':'))) {
    if (!readTime(t, &time)) {
      return false;
    }
  } else {
    if (!readDate(first, &date)) {
      return false;
    }
    if (!rest.trimmed().isEmpty() && !readTime(rest, &time)) {
      return false;
    }
  }
  *days = toDayNumber(date, time);
  return true;
}

QString dayNumberLiteral(double days) {
  // 17 significant digits read back to the same double; whole days come out
  // as whole numbers, which SQLite stores as it stores 45356.
  return QString::number(days, 'g', 17);
}

double nowDayNumber() {
  const rt::LocalReading r = rt::clock().localNow();
  // The integer division drops the milliseconds: 45296789 becomes 45296000.
  return toDayNumber(r.date, QTime::fromMSecsSinceStartOfDay(r.msecsOfDay / 1000 * 1000));
}

double todayDayNumber() {
  return double(kEpoch.daysTo(rt::clock().localNow().date));
}

namespace {
// One program thread runs SQL at a time; the fetch threads run none.
thread_local int tStatementDepth = 0;
thread_local bool tStatementRead = false;
thread_local double tStatementNow = 0;
} // namespace

// outer_ is set before the depth goes up, so it is true for the outermost scope alone. A nested
// scope leaves the reading as it is and shares it.
StatementTime::StatementTime() : outer_(tStatementDepth == 0) {
  ++tStatementDepth;
  if (outer_) {
    tStatementRead = false;
  }
}

StatementTime::~StatementTime() {
  --tStatementDepth;
  if (outer_) {
    tStatementRead = false;
  }
}

// Inside another scope the StatementClock is neither loaded nor saved, and the enclosing scope's
// reading applies.
ResumedStatementTime::ResumedStatementTime(StatementClock &clock)
    : clock_(clock), outer_(tStatementDepth == 0) {
  ++tStatementDepth;
  if (outer_) {
    tStatementRead = clock_.read;
    tStatementNow = clock_.now;
  }
}

// The reading goes back into the clock for the next step, so the StatementClock must outlive this
// scope.
ResumedStatementTime::~ResumedStatementTime() {
  --tStatementDepth;
  if (outer_) {
    clock_.read = tStatementRead;
    clock_.now = tStatementNow;
    tStatementRead = false;
  }
}

double statementNowDayNumber() {
  if (tStatementDepth == 0) {
    return nowDayNumber();
  }
  if (!tStatementRead) {
    tStatementNow = nowDayNumber();
    tStatementRead = true;
  }
  return tStatementNow;
}

double statementTodayDayNumber() {
  // The day of the statement's time, so NOW() and DATE() agree at midnight.
  return tStatementDepth == 0 ? todayDayNumber() : std::floor(statementNowDayNumber());
}

} // namespace jet
