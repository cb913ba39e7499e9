/*
 * Supplies the user's date settings, the two-digit year window and the localized day and month
 * names. Single items are read through gLocale into slots on first use. Names are loaded a whole
 * set at a time into a shared record, and the lookups by number pick from that record. The year
 * window is the exception to the usual path, as it comes straight from the regional provider.
 */
#include "core/clsRegionalDates.h"
#include "core/Variant.h"

#include <cmath>

using namespace rt::LocaleItem;

std::int32_t clsRegionalDates::CalendarType() {
  return calendarType_.get([] { return gLocale().GetWhole(ICALENDARTYPE); });
}
bool clsRegionalDates::DoesShortDateDayHaveLeadingZero() {
  return dayLeadingZero_.get([] { return gLocale().GetFlag(IDAYLZERO); });
}
bool clsRegionalDates::DoesShortDateMonthHaveLeadingZero() {
  return monthLeadingZero_.get([] { return gLocale().GetFlag(IMONLZERO); });
}
// Derived from the last year so that the window spans 100 years: 2029 gives 1930.
std::int32_t clsRegionalDates::First2DigitYearInCentury() {
  return firstYear_.get([this] { return Last2DigitYearInCentury() - 99; });
}
std::int32_t clsRegionalDates::FirstDayOfWeek() {
  return firstDayOfWeek_.get([] { return gLocale().GetWhole(IFIRSTDAYOFWEEK); });
}
std::int32_t clsRegionalDates::FirstWeekOfYear() {
  return firstWeekOfYear_.get([] { return gLocale().GetWhole(IFIRSTWEEKOFYEAR); });
}

std::int32_t clsRegionalDates::Last2DigitYearInCentury() {
  return lastYear_.get([] {
    // The stored window setting's leading number, rounded; none means 2029.
    const double n = std::round(rt::Val(rt::regional().TwoDigitYearMax()));
    // The check has to precede the cast, since converting a double outside the range to an integer
    // is undefined. Written as a negation, it also rejects NaN.
    if (!(n >= -2147483648.0 && n <= 2147483647.0)) {
      rt::raise(rt::ErrOverflow);
    }
    return n == 0 ? 2029 : std::int32_t(n);
  });
}

// Counts from 0 for Monday to 6 for Sunday; other numbers give empty text instead of an error. The
// first call loads all seven abbreviations, whatever the index.
QString clsRegionalDates::LocalizedDayAbbreviation(std::int32_t index) {
  const auto r = LocalizedDayAbbreviations();
  switch (index) {
  case 0:
    return r->Mon();
  case 1:
    return r->Tue();
  case 2:
    return r->Wed();
  case 3:
    return r->Thu();
  case 4:
    return r->Fri();
  case 5:
    return r->Sat();
  case 6:
    return r->Sun();
  default:
    return QString();
  }
}

// Loads the set once and returns the same object afterwards. The seven items are numbered
// consecutively from Monday, so the offsets must stay in step with the setters.
std::shared_ptr<clsDayAbbreviations> clsRegionalDates::LocalizedDayAbbreviations() {
  if (!dayAbbreviations_) {
    auto r = std::make_shared<clsDayAbbreviations>();
    const clsLocale &l = gLocale();
    r->setMon(l.GetSetting(SABBREVDAYNAME1));
    r->setTue(l.GetSetting(SABBREVDAYNAME1 + 1));
    r->setWed(l.GetSetting(SABBREVDAYNAME1 + 2));
    r->setThu(l.GetSetting(SABBREVDAYNAME1 + 3));
    r->setFri(l.GetSetting(SABBREVDAYNAME1 + 4));
    r->setSat(l.GetSetting(SABBREVDAYNAME1 + 5));
    r->setSun(l.GetSetting(SABBREVDAYNAME1 + 6));
    // Stored after the last read, so an error on the way leaves no half-filled record in the
    // cache.
    dayAbbreviations_ = r;
  }
  return dayAbbreviations_;
}

// Uses the same numbering as LocalizedDayAbbreviation, Monday being 0, so one index serves both
// forms of a day's name.
QString clsRegionalDates::LocalizedDayName(std::int32_t index) {
  const auto r = LocalizedDayNames();
  switch (index) {
  case 0:
    return r->Monday();
  case 1:
    return r->Tuesday();
  case 2:
    return r->Wednesday();
  case 3:
    return r->Thursday();
  case 4:
    return r->Friday();
  case 5:
    return r->Saturday();
  case 6:
    return r->Sunday();
  default:
    return QString();
  }
}

// Kept apart from the abbreviations: asking for one set doesn't load the other. Callers get the
// cached object itself, not a copy.
std::shared_ptr<clsDayNames> clsRegionalDates::LocalizedDayNames() {
  if (!dayNames_) {
    auto r = std::make_shared<clsDayNames>();
    const clsLocale &l = gLocale();
    r->setMonday(l.GetSetting(SDAYNAME1));
    r->setTuesday(l.GetSetting(SDAYNAME1 + 1));
    r->setWednesday(l.GetSetting(SDAYNAME1 + 2));
    r->setThursday(l.GetSetting(SDAYNAME1 + 3));
    r->setFriday(l.GetSetting(SDAYNAME1 + 4));
    r->setSaturday(l.GetSetting(SDAYNAME1 + 5));
    r->setSunday(l.GetSetting(SDAYNAME1 + 6));
    dayNames_ = r;
  }
  return dayNames_;
}

// Months count from 1, unlike the days, which count from 0. 13 is accepted and may give empty
// text; numbers outside 1 to 13 give empty text as well.
QString clsRegionalDates::LocalizedMonthAbbreviation(std::int32_t month) {
  const auto r = LocalizedMonthAbbreviations();
  switch (month) {
  case 1:
    return r->Jan();
  case 2:
    return r->Feb();
  case 3:
    return r->Mar();
  case 4:
    return r->Apr();
  case 5:
    return r->May();
  case 6:
    return r->Jun();
  case 7:
    return r->Jul();
  case 8:
    return r->Aug();
  case 9:
    return r->Sep();
  case 10:
    return r->Oct();
  case 11:
    return r->Nov();
  case 12:
    return r->Dec();
  case 13:
    return r->Month13();
  default:
    return QString();
  }
}

// Fills the record on first use and shares it from then on.
std::shared_ptr<clsMonthAbbreviations> clsRegionalDates::LocalizedMonthAbbreviations() {
  if (!monthAbbreviations_) {
    auto r = std::make_shared<clsMonthAbbreviations>();
    const clsLocale &l = gLocale();
    const int m = SABBREVMONTHNAME1;
    r->setJan(l.GetSetting(m));
    r->setFeb(l.GetSetting(m + 1));
    r->setMar(l.GetSetting(m + 2));
    r->setApr(l.GetSetting(m + 3));
    r->setMay(l.GetSetting(m + 4));
    r->setJun(l.GetSetting(m + 5));
    r->setJul(l.GetSetting(m + 6));
    r->setAug(l.GetSetting(m + 7));
    r->setSep(l.GetSetting(m + 8));
    r->setOct(l.GetSetting(m + 9));
    r->setNov(l.GetSetting(m + 10));
    r->setDec(l.GetSetting(m + 11));
    // The thirteenth month is read by its own constant, not as m + 12, because its item doesn't
    // continue the run of the first twelve.
    r->setMonth13(l.GetSetting(SABBREVMONTHNAME13));
    monthAbbreviations_ = r;
  }
  return monthAbbreviations_;
}

// Takes the same month numbers as LocalizedMonthAbbreviation, so 1 is January and 0 gives empty
// text.
QString clsRegionalDates::LocalizedMonthName(std::int32_t month) {
  const auto r = LocalizedMonthNames();
  switch (month) {
  case 1:
    return r->January();
  case 2:
    return r->February();
  case 3:
    return r->March();
  case 4:
    return r->April();
  case 5:
    return r->May();
  case 6:
    return r->June();
  case 7:
    return r->July();
  case 8:
    return r->August();
  case 9:
    return r->September();
  case 10:
    return r->October();
  case 11:
    return r->November();
  case 12:
    return r->December();
  case 13:
    return r->Month13();
  default:
    return QString();
  }
}

// Reads thirteen items on the first call, with offset 0 for January up to 11 for December, and the
// thirteenth month from its separate item. A null monthNames_ is what marks the set as not yet
// loaded.
std::shared_ptr<clsMonthNames> clsRegionalDates::LocalizedMonthNames() {
  if (!monthNames_) {
    auto r = std::make_shared<clsMonthNames>();
    const clsLocale &l = gLocale();
    const int m = SMONTHNAME1;
    r->setJanuary(l.GetSetting(m));
    r->setFebruary(l.GetSetting(m + 1));
    r->setMarch(l.GetSetting(m + 2));
    r->setApril(l.GetSetting(m + 3));
    r->setMay(l.GetSetting(m + 4));
    r->setJune(l.GetSetting(m + 5));
    r->setJuly(l.GetSetting(m + 6));
    r->setAugust(l.GetSetting(m + 7));
    r->setSeptember(l.GetSetting(m + 8));
    r->setOctober(l.GetSetting(m + 9));
    r->setNovember(l.GetSetting(m + 10));
    r->setDecember(l.GetSetting(m + 11));
    r->setMonth13(l.GetSetting(SMONTHNAME13));
    monthNames_ = r;
  }
  return monthNames_;
}

// The user's mask is passed on as the locale item holds it, without translation into another mask
// language.
QString clsRegionalDates::LongDateFormatMask() {
  return longDateMask_.get([] { return gLocale().GetSetting(SLONGDATE); });
}
// An item without text gives 0 here, which can't be told apart from a stored 0; the same holds for
// the other whole-number settings.
std::int32_t clsRegionalDates::LongDateFormatOrder() {
  return longDateOrder_.get([] { return gLocale().GetWhole(ILDATE); });
}
QString clsRegionalDates::ShortDateFormatMask() {
  return shortDateMask_.get([] { return gLocale().GetSetting(SSHORTDATE); });
}
std::int32_t clsRegionalDates::ShortDateFormatOrder() {
  return shortDateOrder_.get([] { return gLocale().GetWhole(IDATE); });
}
QString clsRegionalDates::ShortDateSeparatorSymbol() {
  return dateSeparator_.get([] { return gLocale().GetSetting(SDATE); });
}
std::int32_t clsRegionalDates::ShortDateYearDigits() {
  return yearDigits_.get([] { return gLocale().GetWhole(ICENTURY); });
}

// When the provider is replaced, the next call resets the slots and drops the cached name records.
// A caller still holding an earlier record keeps it alive with the old names, so fetch the names
// again after such a change.
clsRegionalDates &gRegionalDates() {
  return regional_detail::shared<clsRegionalDates>();
}
