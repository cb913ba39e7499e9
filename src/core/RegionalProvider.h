#pragma once
// The one source of the user's regional settings. The runtime's conversions
// and formats and the regional-settings classes read every item through the
// current provider, so that tests can run under fixed en-US, de-DE and fr-FR
// tables. Item numbers are the platform's classic locale item numbers.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

namespace rt {

namespace LocaleItem {
// clang-format off
enum : int {
  SLIST = 12, IMEASURE = 13, SDECIMAL = 14, STHOUSAND = 15, SGROUPING = 16, IDIGITS = 17,
  ILZERO = 18, SNATIVEDIGITS = 19, SCURRENCY = 20, SINTLSYMBOL = 21, SMONDECIMALSEP = 22,
  SMONTHOUSANDSEP = 23, SMONGROUPING = 24, ICURRDIGITS = 25, ICURRENCY = 27, INEGCURR = 28,
  SDATE = 29, STIME = 30, SSHORTDATE = 31, SLONGDATE = 32, IDATE = 33, ILDATE = 34,
  ITIME = 35, ICENTURY = 36, ITLZERO = 37, IDAYLZERO = 38, IMONLZERO = 39, S1159 = 40,
  S2359 = 41, SDAYNAME1 = 42, SABBREVDAYNAME1 = 49, SMONTHNAME1 = 56, SABBREVMONTHNAME1 = 68,
  SPOSITIVESIGN = 80, SNEGATIVESIGN = 81, IPOSSIGNPOSN = 82, INEGSIGNPOSN = 83,
  IPOSSYMPRECEDES = 84, IPOSSEPBYSPACE = 85, INEGSYMPRECEDES = 86, INEGSEPBYSPACE = 87,
  STIMEFORMAT = 4099, ITIMEMARKPOSN = 4101, ICALENDARTYPE = 4105, IFIRSTDAYOFWEEK = 4108,
  IFIRSTWEEKOFYEAR = 4109, SMONTHNAME13 = 4110, SABBREVMONTHNAME13 = 4111, INEGNUMBER = 4112,
};
// clang-format on
} // namespace LocaleItem

class RegionalProvider {
public:
  virtual ~RegionalProvider() = default;
  // The text of a locale item, empty when there is none.
  virtual QString GetSetting(int item) const = 0;
  // The user's two-digit-year window setting as stored (the last year of the
  // window, for example "2029"); empty when not set.
  virtual QString TwoDigitYearMax() const { return QString(); }
};

// A provider over a plain table of items; the fixed en-US, de-DE and fr-FR
// tables are of this kind, and tests change single items of a copy.
class TableRegionalProvider : public RegionalProvider {
public:
  explicit TableRegionalProvider(QHash<int, QString> items = {}, QString twoDigitYearMax = {})
      : items_(std::move(items)), twoDigitYearMax_(std::move(twoDigitYearMax)) {}
  QString GetSetting(int item) const override { return items_.value(item); }
  QString TwoDigitYearMax() const override { return twoDigitYearMax_; }
  void set(int item, const QString &text) { items_[item] = text; }
  void setTwoDigitYearMax(const QString &text) { twoDigitYearMax_ = text; }
  const QHash<int, QString> &items() const { return items_; }

private:
  QHash<int, QString> items_;
  QString twoDigitYearMax_;
};

// The provider in force; the system provider until one is set.
const RegionalProvider &regional();
void setRegionalProvider(std::shared_ptr<const RegionalProvider> provider);

// The provider built from the system's locale (Qt's system locale and the C
// library's monetary settings), with items a shop pinned in its regional
// settings file taking precedence (see SystemRegionalProvider.cpp).
std::shared_ptr<const RegionalProvider> makeSystemRegionalProvider();

// Fixed tables for "en-US", "de-DE" and "fr-FR"; null for any other name.
std::shared_ptr<const RegionalProvider> makeFixedRegionalProvider(const QString &name);
// A changeable copy of one of the fixed tables; null for any other name.
std::shared_ptr<TableRegionalProvider> makeFixedRegionalTable(const QString &name);

// Counts provider changes, so that caches of regional items (the regional
// settings classes) can tell that the provider they read was replaced.
unsigned regionalGeneration();

// Where the system provider reads the two-digit-year window from once the
// settings layer is up (the registry stand-in); empty reader means none.
void setTwoDigitYearMaxReader(std::function<QString()> reader);

// Sets a provider for the lifetime of the object and restores the previous one.
class ScopedRegionalProvider {
public:
  explicit ScopedRegionalProvider(std::shared_ptr<const RegionalProvider> provider);
  explicit ScopedRegionalProvider(const QString &fixedName);
  ~ScopedRegionalProvider();
  ScopedRegionalProvider(const ScopedRegionalProvider &) = delete;
  ScopedRegionalProvider &operator=(const ScopedRegionalProvider &) = delete;

private:
  std::shared_ptr<const RegionalProvider> previous_;
};

} // namespace rt
