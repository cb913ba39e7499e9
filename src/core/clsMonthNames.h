/*
 * Carries the twelve full month names and a thirteenth as plain strings that stay empty until set.
 * clsRegionalDates creates and fills one record on first request, then shares that object with its
 * callers. Changing a name through a setter therefore changes the cached copy, not the user's
 * regional settings.
 */
#pragma once
// The regional month names; Month13 is empty for the Gregorian calendar.
#include <QString>

class clsMonthNames {
public:
  QString January() const { return january_; }
  void setJanuary(const QString &v) { january_ = v; }
  QString February() const { return february_; }
  void setFebruary(const QString &v) { february_ = v; }
  QString March() const { return march_; }
  void setMarch(const QString &v) { march_ = v; }
  QString April() const { return april_; }
  void setApril(const QString &v) { april_ = v; }
  QString May() const { return may_; }
  void setMay(const QString &v) { may_ = v; }
  QString June() const { return june_; }
  void setJune(const QString &v) { june_ = v; }
  QString July() const { return july_; }
  void setJuly(const QString &v) { july_ = v; }
  QString August() const { return august_; }
  void setAugust(const QString &v) { august_ = v; }
  QString September() const { return september_; }
  void setSeptember(const QString &v) { september_ = v; }
  QString October() const { return october_; }
  void setOctober(const QString &v) { october_ = v; }
  QString November() const { return november_; }
  void setNovember(const QString &v) { november_ = v; }
  QString December() const { return december_; }
  void setDecember(const QString &v) { december_ = v; }
  QString Month13() const { return month13_; }
  void setMonth13(const QString &v) { month13_ = v; }

private:
  // Nothing here checks the texts: a locale item without a value leaves its name empty, and
  // LocalizedMonthName passes that empty text on to its caller.
  QString january_, february_, march_, april_, may_, june_, july_, august_, september_, october_,
      november_, december_, month13_;
};
