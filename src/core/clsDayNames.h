/*
 * Carries the seven full day names as plain strings that stay empty until set. clsRegionalDates
 * fills one record from consecutive locale items and hands out the same cached object on later
 * calls, so treat a received record as read-only: its setters would alter the cache.
 */
#pragma once
// The regional day names, Monday first.
#include <QString>

class clsDayNames {
public:
  QString Monday() const { return monday_; }
  void setMonday(const QString &v) { monday_ = v; }
  QString Tuesday() const { return tuesday_; }
  void setTuesday(const QString &v) { tuesday_ = v; }
  QString Wednesday() const { return wednesday_; }
  void setWednesday(const QString &v) { wednesday_ = v; }
  QString Thursday() const { return thursday_; }
  void setThursday(const QString &v) { thursday_ = v; }
  QString Friday() const { return friday_; }
  void setFriday(const QString &v) { friday_ = v; }
  QString Saturday() const { return saturday_; }
  void setSaturday(const QString &v) { saturday_ = v; }
  QString Sunday() const { return sunday_; }
  void setSunday(const QString &v) { sunday_ = v; }

private:
  QString monday_, tuesday_, wednesday_, thursday_, friday_, saturday_, sunday_;
};
