#pragma once
// Date/Time values of the Access stand-in: REAL day numbers counted from
// 30 December 1899, the time of day as the fraction (for days before that
// date the fraction still counts forward from midnight, as Jet stores it).
// Literals, NOW()/DATE() and the recordset layer all convert through here, so
// that equal instants give equal numbers.

#include <QDateTime>
#include <QString>

namespace jet {

// Day number of a local date-time (milliseconds kept; callers that want whole
// seconds truncate first).
double toDayNumber(const QDateTime &dt);
double toDayNumber(const QDate &date, const QTime &time = QTime(0, 0));
// The local date-time of a day number, rounded to the millisecond.
QDateTime fromDayNumber(double days);

// Reads the text of a #...# literal: "mm/dd/yyyy", "mm/dd/yyyy hh:nn[:ss]"
// (optionally with AM/PM), "yyyy-mm-dd[ hh:nn:ss]" or a time alone. The month
// always comes first. False for anything else, "##" included.
bool parseDateLiteral(const QString &text, double *days);

// A day number as an SQLite REAL literal that reads back to the same double.
QString dayNumberLiteral(double days);

// Now and today through the program's clock, whole seconds.
double nowDayNumber();
double todayDayNumber();

// NOW() and DATE() inside SQL: Jet gives every call in one statement the
// statement's time. While a StatementTime lives, the functions read the clock
// once, at their first call, and give that reading to every later call (DATE()
// its day). A statement run outside such a scope reads the clock per call.
class StatementTime {
public:
  StatementTime();
  ~StatementTime();
  StatementTime(const StatementTime &) = delete;
  StatementTime &operator=(const StatementTime &) = delete;

private:
  bool outer_;
};
// The time of a statement that is stepped a row at a time between other
// work (a recordset read as it moves): each step taken inside a
// ResumedStatementTime of the same StatementClock gives NOW() and DATE()
// the reading of its first call, as one statement's scope does.
struct StatementClock {
  bool read = false;
  double now = 0;
};
class ResumedStatementTime {
public:
  explicit ResumedStatementTime(StatementClock &clock);
  ~ResumedStatementTime();
  ResumedStatementTime(const ResumedStatementTime &) = delete;
  ResumedStatementTime &operator=(const ResumedStatementTime &) = delete;

private:
  StatementClock &clock_;
  bool outer_;
};
// The value of NOW() and DATE() for the statement being run.
double statementNowDayNumber();
double statementTodayDayNumber();

} // namespace jet
