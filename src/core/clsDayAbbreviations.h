/*
 * Carries the seven abbreviated day names as plain strings that stay empty until set;
 * clsRegionalDates fills one such record and caches it behind a shared pointer, so a setter called
 * later changes what its other holders read.
 */
#pragma once
// The regional abbreviations of the day names, Monday first.
#include <QString>

class clsDayAbbreviations {
public:
  QString Mon() const { return mon_; }
  void setMon(const QString &v) { mon_ = v; }
  QString Tue() const { return tue_; }
  void setTue(const QString &v) { tue_ = v; }
  QString Wed() const { return wed_; }
  void setWed(const QString &v) { wed_ = v; }
  QString Thu() const { return thu_; }
  void setThu(const QString &v) { thu_ = v; }
  QString Fri() const { return fri_; }
  void setFri(const QString &v) { fri_ = v; }
  QString Sat() const { return sat_; }
  void setSat(const QString &v) { sat_ = v; }
  QString Sun() const { return sun_; }
  void setSun(const QString &v) { sun_ = v; }

private:
  QString mon_, tue_, wed_, thu_, fri_, sat_, sun_;
};
