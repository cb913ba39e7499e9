#pragma once
// The program's own older, keyless scrambler. Its four forms (numbers, dates,
// reflected text, scrambled passwords) are stored in option tables and
// published web files, so they must stay exactly as they are.

#include "core/Variant.h"

#include <QString>
#include <cstdint>
#include <functional>

class clsEncryptionLegacy {
public:
  // The marks and bound shared by every writer and reader of the forms.
  static constexpr QChar kSignLetter = u'W';             // before the digits of a negative number
  static constexpr QChar kSeparatorLetter = u'X';        // inside the scrambled password body
  static constexpr std::uint32_t kFillerBound = 1048576; // 32^4
  // The highest character code a scrambled password holds: the form keeps
  // each code in two base-32 digits, and what earlier versions stored is
  // ASCII or Latin-1.
  static constexpr ushort kPasswordCodeLimit = 255;

  // random(bound) gives a whole number below bound; the default is the
  // system's generator, tests pass a seeded one.
  using RandomSource = std::function<std::uint32_t(std::uint32_t bound)>;
  clsEncryptionLegacy();
  explicit clsEncryptionLegacy(RandomSource random);

  double DecryptNumber(const QString &text) const;
  QString DecryptPassword(const QString &text) const;
  QString DecryptText(const QString &text, int n) const { return EncryptText(text, n); }
  QString EncryptDate(const rt::Variant &value);
  // Whether EncryptDate writes the month first (the regional settings read
  // "01/02/2001" as the second of January) or the day first.
  bool DatesMonthFirst();
  QString EncryptNumber(double number) const;
  QString EncryptPassword(const QString &plain) const;
  // Whether DecryptPassword gives plain back from EncryptPassword(plain):
  // every character within kPasswordCodeLimit. A setup refuses a password
  // that is not, rather than store another one in its place.
  static bool CanScramblePassword(const QString &plain);
  QString EncryptText(const QString &text, int n) const;

private:
  RandomSource random_;
  int monthOfFirstFeb_ = 0; // month the regional settings give "01/02/2001"
};

clsEncryptionLegacy &gEncryptionLegacy();
