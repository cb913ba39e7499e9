/*
 * Carries the twelve abbreviated month names and a thirteenth as plain strings that stay empty
 * until set. clsRegionalDates fills the record from the locale items on first request and then
 * returns the same shared object, so a setter called on it changes the names for later readers as
 * well.
 */
#pragma once
// The regional abbreviations of the month names; Month13 is empty for the Gregorian calendar.
#include <QString>

class clsMonthAbbreviations {
public:
  QString Jan() const { return jan_; }
  void setJan(const QString &v) { jan_ = v; }
  QString Feb() const { return feb_; }
  void setFeb(const QString &v) { feb_ = v; }
  QString Mar() const { return mar_; }
  void setMar(const QString &v) { mar_ = v; }
  QString Apr() const { return apr_; }
  void setApr(const QString &v) { apr_ = v; }
  QString May() const { return may_; }
  void setMay(const QString &v) { may_ = v; }
  QString Jun() const { return jun_; }
  void setJun(const QString &v) { jun_ = v; }
  QString Jul() const { return jul_; }
  void setJul(const QString &v) { jul_ = v; }
  QString Aug() const { return aug_; }
  void setAug(const QString &v) { aug_ = v; }
  QString Sep() const { return sep_; }
  void setSep(const QString &v) { sep_ = v; }
  QString Oct() const { return oct_; }
  void setOct(const QString &v) { oct_ = v; }
  QString Nov() const { return nov_; }
  void setNov(const QString &v) { nov_ = v; }
  QString Dec() const { return dec_; }
  void setDec(const QString &v) { dec_ = v; }
  QString Month13() const { return month13_; }
  void setMonth13(const QString &v) { month13_ = v; }

private:
  // The thirteenth has its own locale item, while the first twelve come from consecutive ones;
  // callers asking by number reach it as month 13.
  QString jan_, feb_, mar_, apr_, may_, jun_, jul_, aug_, sep_, oct_, nov_, dec_, month13_;
};
