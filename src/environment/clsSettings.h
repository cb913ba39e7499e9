#pragma once
// The text forms in which typed values are stored outside the database (the
// settings files and registry values) and their readers and validators:
// Booleans as "1"/"0", dates as yyyymmdd, date-times as yyyymmddhhnnss, times
// as hhnnss, numbers in the user's regional form.

#include "core/Variant.h"

#include <QString>

class clsSettings {
public:
  clsSettings();

  QString FalseText() const { return falseText_; }
  QString TrueText() const { return trueText_; }

  QString FormatValue(const rt::Variant &value) const;
  bool GetBooleanValue(const QString &text, bool dflt) const;
  double GetDateTimeValue(const QString &text, double dflt) const;
  double GetDateValue(const QString &text, double dflt) const;
  double GetDecimalValue(const QString &text, double dflt) const;
  double GetIntegerValue(const QString &text, double dflt) const;
  QString GetTextValue(const QString &text, const QString &dflt) const;
  double GetTimeValue(const QString &text, double dflt) const;
  bool IsBooleanValue(const QString &text) const;
  bool IsDateTimeValue(const QString &text) const;
  bool IsDateValue(const QString &text) const;
  bool IsDecimalValue(const QString &text) const;
  bool IsIntegerValue(const QString &text) const;
  bool IsTextValue(const QString &text) const;
  bool IsTimeValue(const QString &text) const;

private:
  QString falseText_;
  QString trueText_;
};

clsSettings &gSettings();
