#pragma once
// Version numbers in their four forms: the decimal version (a single such as
// 3.41, major 3 and minor 41), the period-separated text ("3.41.12"), the three
// parts, and the integer version major * 10^10 + minor * 10^5 + build that
// compares as the parts do while each part stays within 0 to 99,999.

#include <QString>
#include <cstdint>

class clsVersionNumbers {
public:
  std::int64_t ConvertDecimalVersionToIntegerVersion(float decimalVersion) const;
  QString ConvertDecimalVersionToPeriodSeparatedVersion(float decimalVersion) const;
  float ConvertIntegerVersionToDecimalVersion(std::int64_t integerVersion) const;
  QString ConvertIntegerVersionToPeriodSeparatedVersion(std::int64_t integerVersion) const;
  float ConvertPeriodSeparatedVersionToDecimalVersion(const QString &text) const;
  std::int64_t ConvertPeriodSeparatedVersionToIntegerVersion(const QString &text) const;
  float ConvertVersionPartsToDecimalVersion(std::int32_t major, std::int32_t minor) const;
  std::int64_t ConvertVersionPartsToIntegerVersion(std::int32_t major, std::int32_t minor,
                                                   std::int32_t build) const;
  QString ConvertVersionPartsToPeriodSeparatedVersion(std::int32_t major, std::int32_t minor,
                                                      std::int32_t build) const;
  QString ParsePeriodSeparatedVersion(const QString &text) const;
};

clsVersionNumbers &gVersionNumbers();
