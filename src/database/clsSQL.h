#pragma once
// The dialect object: the SQL fragments of one database format, set from
// outside (unlike the free builders of mod35General, which follow
// gDatabaseFormat). The program's own Jet files and a managed MySQL server
// use an object with their fixed format; gSQL follows the shop database.

#include "core/Variant.h"

#include <QString>

class clsSQL {
public:
  clsSQL() = default;

  // Write 2 or 3 to store it; any other value stores 1 (Access).
  void setDatabaseFormat(int format);
  int databaseFormat() const { return format_; }

  // --- Properties.
  QString ConcatSymbol() const;
  QString CurrentDate() const;
  QString CurrentDateTime() const;
  QString CurrentUTCDateTime() const;
  int FalseValue() const { return 0; }
  QString ModulusSymbol() const;
  QString NoLock() const;
  int TrueValue() const;
  QString WildcardCharacterSymbol() const { return QStringLiteral("_"); }
  QString WildcardSymbol() const { return QStringLiteral("%"); }

  // --- Members.
  QString AccentInsensitiveMatch(const QString &expression, const QString &text) const;
  QString AddDaysToDate(const QString &date, const QString &days) const;
  QString Brackets(const QString &name) const;
  QString Choose(const QString &index, const QString &list) const;
  QString DatePart(const QString &expression) const;
  QString DELETEFROMTableName(const QString &table) const;
  // decimals below 0: the computer's currency decimal places.
  QString FormatCurrency(rt::Currency amount, int decimals) const;
  // An empty value gives NULL in every format.
  QString FormatDate(const rt::Variant &value) const;
  QString FormatDateTime(const rt::Variant &value) const;
  QString FormatDecimal(double value, int decimals) const;
  QString FormatLIKEText(const QString &text) const;
  // format below 1: the object's own format. Escapes for a single-quoted
  // string without adding the apostrophes.
  QString FormatText(const rt::Variant &value, int format = -1) const;
  QString FormatWildcards(const QString &pattern) const;
  QString IfThen(const QString &condition, const QString &truePart, const QString &falsePart) const;
  QString IntegerDivision(const QString &dividend, const QString &divisor) const;
  QString IntegerPart(const QString &expression) const;
  QString IsADate(const QString &expression) const;
  QString IsANumber(const QString &expression) const;
  QString IsInString(const QString &text, const QString &find) const;
  QString MidString(const QString &text, const QString &start,
                    const QString &length = QString()) const;
  QString NumberSign(const QString &expression) const;
  QString Round(const QString &expression, const QString &decimals) const;
  QString Switch(const QString &list) const;
  QString ToAscii(const QString &expression) const;
  int ToBoolean(bool flag) const;
  QString ToCharacter(const QString &code) const;
  QString ToNumber(const QString &expression) const;
  QString ToText(const QString &expression) const;
  QString ToUnicodeCharacter(const QString &code) const;
  QString ToUpperCase(const QString &expression) const;
  QString TrimString(const QString &expression) const;

private:
  int format_ = 1;
};

// The shared instance, created on first use; Access until the opener sets
// the shop database's format.
clsSQL &gSQL();
