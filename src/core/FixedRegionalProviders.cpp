// Fixed regional tables with the values Windows gives for its en-US, de-DE and
// fr-FR user locales, so that tests see the same items a shop's PC has.
#include "core/RegionalProvider.h"

#include <QStringList>

namespace rt {

namespace {
using namespace LocaleItem;

// Files names under consecutive item ids, so name i lands at first + i. This relies on the ids of
// one group following each other without a gap; otherwise it would overwrite another item's entry
// in silence. The order of a list is therefore part of the data, and a list that is one name short
// leaves its last id unset.
void putNames(QHash<int, QString> &t, int first, const QStringList &names) {
  for (int i = 0; i < names.size(); ++i) {
    t[first + i] = names[i];
  }
}

// The three tables fill the same set of ids. An item added to one belongs in the others too, or a
// test would find it in one locale and miss it in the next.
QHash<int, QString> enUS() {
  // Numeric settings are kept as text, and readers convert them: formatCurrency calls toInt on
  // ICURRENCY and INEGCURR. The 0 in both puts the symbol directly in front and encloses a
  // negative amount in brackets, so with this table 1234.5 reads $1,234.50 and -1234.5 reads
  // ($1,234.50).
  QHash<int, QString> t{{SLIST, ","},
                        {IMEASURE, "1"},
                        {SDECIMAL, "."},
                        {STHOUSAND, ","},
                        {SGROUPING, "3;0"},
                        {IDIGITS, "2"},
                        {ILZERO, "1"},
                        {SNATIVEDIGITS, "0123456789"},
                        {SCURRENCY, "$"},
                        {SINTLSYMBOL, "USD"},
                        {SMONDECIMALSEP, "."},
                        {SMONTHOUSANDSEP, ","},
                        {SMONGROUPING, "3;0"},
                        {ICURRDIGITS, "2"},
                        {ICURRENCY, "0"},
                        {INEGCURR, "0"},
                        {SDATE, "/"},
                        {STIME, ":"},
                        {SSHORTDATE, "M/d/yyyy"},
                        {SLONGDATE, "dddd, MMMM d, yyyy"},
                        {IDATE, "0"},
                        {ILDATE, "0"},
                        {ITIME, "0"},
                        {ICENTURY, "1"},
                        {ITLZERO, "0"},
                        {IDAYLZERO, "0"},
                        {IMONLZERO, "0"},
                        {S1159, "AM"},
                        {S2359, "PM"},
                        {SPOSITIVESIGN, ""},
                        {SNEGATIVESIGN, "-"},
                        {IPOSSIGNPOSN, "3"},
                        {INEGSIGNPOSN, "0"},
                        {IPOSSYMPRECEDES, "1"},
                        {IPOSSEPBYSPACE, "0"},
                        {INEGSYMPRECEDES, "1"},
                        {INEGSEPBYSPACE, "0"},
                        {STIMEFORMAT, "h:mm:ss tt"},
                        {ITIMEMARKPOSN, "0"},
                        {ICALENDARTYPE, "1"},
                        {IFIRSTDAYOFWEEK, "6"},
                        {IFIRSTWEEKOFYEAR, "0"},
                        {SMONTHNAME13, ""},
                        {SABBREVMONTHNAME13, ""},
                        {INEGNUMBER, "1"}};
  // Day names start with Monday, the order in which Windows numbers them and the one behind the
  // Monday-based index in formatDateSection. This holds in all three tables, even though the en-US
  // week itself starts on Sunday.
  putNames(t, SDAYNAME1,
           {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"});
  putNames(t, SABBREVDAYNAME1, {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"});
  // Twelve names from January on. A thirteenth month has ids of its own, which the table above
  // sets directly.
  putNames(t, SMONTHNAME1,
           {"January", "February", "March", "April", "May", "June", "July", "August", "September",
            "October", "November", "December"});
  putNames(t, SABBREVMONTHNAME1,
           {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
  return t;
}

QHash<int, QString> deDE() {
  // Comma and point swap their en-US roles, for plain numbers and amounts alike, and lists use a
  // semicolon because a comma would read as a decimal sign. ICURRENCY 3 and INEGCURR 8 put a space
  // and the symbol after the number, so formatCurrency gives 1.234,50 € and -1.234,50 €.
  QHash<int, QString> t{{SLIST, ";"},
                        {IMEASURE, "0"},
                        {SDECIMAL, ","},
                        {STHOUSAND, "."},
                        {SGROUPING, "3;0"},
                        {IDIGITS, "2"},
                        {ILZERO, "1"},
                        {SNATIVEDIGITS, "0123456789"},
                        {SCURRENCY, QString::fromUtf8("€")},
                        {SINTLSYMBOL, "EUR"},
                        {SMONDECIMALSEP, ","},
                        {SMONTHOUSANDSEP, "."},
                        {SMONGROUPING, "3;0"},
                        {ICURRDIGITS, "2"},
                        {ICURRENCY, "3"},
                        {INEGCURR, "8"},
                        {SDATE, "."},
                        {STIME, ":"},
                        {SSHORTDATE, "dd.MM.yyyy"},
                        {SLONGDATE, "dddd, d. MMMM yyyy"},
                        {IDATE, "1"},
                        {ILDATE, "1"},
                        {ITIME, "1"},
                        {ICENTURY, "1"},
                        {ITLZERO, "1"},
                        {IDAYLZERO, "1"},
                        {IMONLZERO, "1"},
                        {S1159, ""},
                        {S2359, ""},
                        {SPOSITIVESIGN, ""},
                        {SNEGATIVESIGN, "-"},
                        {IPOSSIGNPOSN, "3"},
                        {INEGSIGNPOSN, "1"},
                        {IPOSSYMPRECEDES, "0"},
                        {IPOSSEPBYSPACE, "1"},
                        {INEGSYMPRECEDES, "0"},
                        {INEGSEPBYSPACE, "1"},
                        {STIMEFORMAT, "HH:mm:ss"},
                        {ITIMEMARKPOSN, "0"},
                        {ICALENDARTYPE, "1"},
                        {IFIRSTDAYOFWEEK, "0"},
                        {IFIRSTWEEKOFYEAR, "2"},
                        {SMONTHNAME13, ""},
                        {SABBREVMONTHNAME13, ""},
                        {INEGNUMBER, "1"}};
  putNames(t, SDAYNAME1,
           {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"});
  putNames(t, SABBREVDAYNAME1, {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"});
  // fromUtf8 takes the literal's bytes as UTF-8, so the source has to stay in that encoding for
  // the umlaut to come out right.
  putNames(t, SMONTHNAME1,
           {"Januar", "Februar", QString::fromUtf8("März"), "April", "Mai", "Juni", "Juli",
            "August", "September", "Oktober", "November", "Dezember"});
  // These short names carry no full stop, unlike most of the French ones, and Mai is the same in
  // both lists.
  putNames(t, SABBREVMONTHNAME1,
           {"Jan", "Feb", QString::fromUtf8("Mär"), "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt",
            "Nov", "Dez"});
  return t;
}

QHash<int, QString> frFR() {
  // This narrow no-break space is not the ordinary space, so output compared with a typed space
  // does not match. Amounts contain both: 1234.5 has U+202F between 1 and 234, and formatCurrency
  // puts a plain space in front of the symbol.
  const QString nnbsp = QString(QChar(0x202F)); // Windows' grouping for fr-FR
  // Apart from the grouping character, numbers and amounts follow the German pattern. SDATE
  // repeats the separator used inside SSHORTDATE, and the two must be changed together:
  // formatDateSection takes SDATE for a slash in a mask but the whole short date picture for
  // ddddd.
  QHash<int, QString> t{{SLIST, ";"},
                        {IMEASURE, "0"},
                        {SDECIMAL, ","},
                        {STHOUSAND, nnbsp},
                        {SGROUPING, "3;0"},
                        {IDIGITS, "2"},
                        {ILZERO, "1"},
                        {SNATIVEDIGITS, "0123456789"},
                        {SCURRENCY, QString::fromUtf8("€")},
                        {SINTLSYMBOL, "EUR"},
                        {SMONDECIMALSEP, ","},
                        {SMONTHOUSANDSEP, nnbsp},
                        {SMONGROUPING, "3;0"},
                        {ICURRDIGITS, "2"},
                        {ICURRENCY, "3"},
                        {INEGCURR, "8"},
                        {SDATE, "/"},
                        {STIME, ":"},
                        {SSHORTDATE, "dd/MM/yyyy"},
                        {SLONGDATE, "dddd d MMMM yyyy"},
                        {IDATE, "1"},
                        {ILDATE, "1"},
                        {ITIME, "1"},
                        {ICENTURY, "1"},
                        {ITLZERO, "1"},
                        {IDAYLZERO, "1"},
                        {IMONLZERO, "1"},
                        {S1159, ""},
                        {S2359, ""},
                        {SPOSITIVESIGN, ""},
                        {SNEGATIVESIGN, "-"},
                        {IPOSSIGNPOSN, "3"},
                        {INEGSIGNPOSN, "1"},
                        {IPOSSYMPRECEDES, "0"},
                        {IPOSSEPBYSPACE, "1"},
                        {INEGSYMPRECEDES, "0"},
                        {INEGSEPBYSPACE, "1"},
                        {STIMEFORMAT, "HH:mm:ss"},
                        {ITIMEMARKPOSN, "0"},
                        {ICALENDARTYPE, "1"},
                        {IFIRSTDAYOFWEEK, "0"},
                        {IFIRSTWEEKOFYEAR, "2"},
                        {SMONTHNAME13, ""},
                        {SABBREVMONTHNAME13, ""},
                        {INEGNUMBER, "1"}};
  // Lower case is the French spelling, so tests must not expect the capitals of the other two
  // tables.
  putNames(t, SDAYNAME1, {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"});
  putNames(t, SABBREVDAYNAME1, {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."});
  putNames(t, SMONTHNAME1,
           {"janvier", QString::fromUtf8("février"), "mars", "avril", "mai", "juin", "juillet",
            QString::fromUtf8("août"), "septembre", "octobre", "novembre",
            QString::fromUtf8("décembre")});
  // The full stop is part of a shortened name, while mars, mai, juin and août stand in full
  // without one. A mask that adds its own point after mmm gets two for the shortened ones.
  putNames(t, SABBREVMONTHNAME1,
           {"janv.", QString::fromUtf8("févr."), "mars", "avr.", "mai", "juin", "juil.",
            QString::fromUtf8("août"), "sept.", "oct.", "nov.", QString::fromUtf8("déc.")});
  return t;
}
} // namespace

// Matches the whole name without regard to case: de-de works, but de or de-AT gives a null pointer
// that the caller has to check. Each call builds a new table and provider, so two callers share no
// state through this function.
std::shared_ptr<TableRegionalProvider> makeFixedRegionalTable(const QString &name) {
  if (name.compare(QLatin1String("en-US"), Qt::CaseInsensitive) == 0) {
    return std::make_shared<TableRegionalProvider>(enUS());
  }
  if (name.compare(QLatin1String("de-DE"), Qt::CaseInsensitive) == 0) {
    return std::make_shared<TableRegionalProvider>(deDE());
  }
  if (name.compare(QLatin1String("fr-FR"), Qt::CaseInsensitive) == 0) {
    return std::make_shared<TableRegionalProvider>(frFR());
  }
  return nullptr;
}

// Hands out the same provider as read-only through its base type. An unknown name stays null in
// the conversion.
std::shared_ptr<const RegionalProvider> makeFixedRegionalProvider(const QString &name) {
  return makeFixedRegionalTable(name);
}

} // namespace rt
