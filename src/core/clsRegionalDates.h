/*
 * Declares one object that answers questions about regional date settings. Single settings sit in
 * slots, while the four localized name tables are separate objects held by shared pointers. Names
 * can be fetched one at a time by index or as a whole table.
 */
#pragma once
// The regional date settings, the two-digit-year window and the localized
// day and month names.
#include "core/clsDayAbbreviations.h"
#include "core/clsDayNames.h"
#include "core/clsLocale.h"
#include "core/clsMonthAbbreviations.h"
#include "core/clsMonthNames.h"

#include <memory>

class clsRegionalDates {
public:
  std::int32_t CalendarType();
  bool DoesShortDateDayHaveLeadingZero();
  bool DoesShortDateMonthHaveLeadingZero();
  std::int32_t First2DigitYearInCentury();
  // This is a day index on the same scale as LocalizedDayAbbreviation, so 6 stands for Sunday and
  // not for a count.
  std::int32_t FirstDayOfWeek(); // 0 Monday .. 6 Sunday
  std::int32_t FirstWeekOfYear();
  std::int32_t Last2DigitYearInCentury();
  QString LocalizedDayAbbreviation(std::int32_t index); // 0 Monday .. 6 Sunday
  // The caller receives shared ownership, so a table stays alive for as long as a caller holds it.
  std::shared_ptr<clsDayAbbreviations> LocalizedDayAbbreviations();
  QString LocalizedDayName(std::int32_t index);
  std::shared_ptr<clsDayNames> LocalizedDayNames();
  QString LocalizedMonthAbbreviation(std::int32_t month); // 1..12, 13
  std::shared_ptr<clsMonthAbbreviations> LocalizedMonthAbbreviations();
  QString LocalizedMonthName(std::int32_t month);
  std::shared_ptr<clsMonthNames> LocalizedMonthNames();
  QString LongDateFormatMask();
  std::int32_t LongDateFormatOrder(); // 0 MDY, 1 DMY, 2 YMD
  QString ShortDateFormatMask();
  std::int32_t ShortDateFormatOrder(); // 0 MDY, 1 DMY, 2 YMD
  QString ShortDateSeparatorSymbol();
  // The result is a code and not a width: a four-digit year gives 1.
  std::int32_t ShortDateYearDigits(); // the century code: 0 two digits, 1 four

private:
  regional_detail::Slot<std::int32_t> calendarType_;
  regional_detail::Slot<bool> dayLeadingZero_;
  regional_detail::Slot<bool> monthLeadingZero_;
  regional_detail::Slot<std::int32_t> firstYear_;
  regional_detail::Slot<std::int32_t> firstDayOfWeek_;
  regional_detail::Slot<std::int32_t> firstWeekOfYear_;
  regional_detail::Slot<std::int32_t> lastYear_;
  // These pointers start out null, so a table has to be created before it is used.
  std::shared_ptr<clsDayAbbreviations> dayAbbreviations_;
  std::shared_ptr<clsDayNames> dayNames_;
  std::shared_ptr<clsMonthAbbreviations> monthAbbreviations_;
  std::shared_ptr<clsMonthNames> monthNames_;
  regional_detail::Slot<QString> longDateMask_;
  regional_detail::Slot<std::int32_t> longDateOrder_;
  regional_detail::Slot<QString> shortDateMask_;
  regional_detail::Slot<std::int32_t> shortDateOrder_;
  regional_detail::Slot<QString> dateSeparator_;
  regional_detail::Slot<std::int32_t> yearDigits_;
};

clsRegionalDates &gRegionalDates();
