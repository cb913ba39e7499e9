/*
 * Pairs the fields of an import kind with the columns of its source file and turns the pairs into
 * stored options and back. build decides how many rows there are and has to run before the rest,
 * because matchSample, load and the setters only change rows that exist. rows_ and aliases_ run in
 * parallel: the same index means the same field in both. matchSample replaces the sources from a
 * sample's header line, while candidates reads the current sources to keep a column from being
 * offered to two rows.
 */
#include "importsetup/FieldMatching.h"

#include "core/Variant.h"
#include "core/clsMath.h"
#include "imports/ImportFieldMatching.h"

#include <algorithm>

namespace importsetup {

namespace {

QString noSpaces(QString s) {
  return s.remove(QLatin1Char(' '));
}
QString underscores(QString s) {
  return s.replace(QLatin1Char(' '), QLatin1Char('_'));
}
// Both sides must already be upper case, as matchSample passes them. Header "ORDERNO" fits alias
// "ORDER NO" through the form without spaces, and "ORDER_NO" fits it through the underscore form.
bool fitsExactly(const QString &header, const QString &alias) {
  return header == alias || noSpaces(header) == noSpaces(alias) ||
         underscores(header) == underscores(alias);
}
// The alias must not be empty, because contains is true for an empty text and the first free
// column would be taken.
bool holds(const QString &header, const QString &alias) {
  return header.contains(alias) || noSpaces(header).contains(noSpaces(alias)) ||
         underscores(header).contains(underscores(alias));
}

} // namespace

void FieldMatchingModel::build(const ImportFieldCatalogue &catalogue) {
  rows_.clear();
  aliases_.clear();
  for (int i = 0; i < catalogue.count(); ++i) {
    MatchRow r;
    r.caption = catalogue.captions.at(i);
    r.key = importmatching::FieldMatchKey(r.caption);
    r.help = catalogue.helpTexts.value(i);
    rows_ << r;
    aliases_ << catalogue.aliases.value(i);
  }
}

// A row number outside 1 to count() is ignored, so a call before build changes nothing.
void FieldMatchingModel::setSource(int n, const QString &source) {
  if (n >= 1 && n <= count()) {
    rows_[n - 1].source = source;
  }
}

void FieldMatchingModel::setWidth(int n, int width) {
  if (n >= 1 && n <= count()) {
    // A width of 0 becomes 1 and one of 1500 becomes 999.
    rows_[n - 1].width = std::clamp(width, 1, 999);
  }
}

QStringList FieldMatchingModel::sources() const {
  QStringList s;
  for (const MatchRow &r : rows_) {
    s << r.source;
  }
  return s;
}

void FieldMatchingModel::matchSample(const QString &sampleFieldList) {
  const QStringList names = sampleFieldList.split(QLatin1Char('\t'));
  QStringList headers;
  for (const QString &h : names) {
    headers << rt::UCase(h);
  }
  const int n = count();
  // Columns count from 1 here so that 0 can mean "no column"; the names and headers lists count
  // from 0, hence the + 1 and - 1 below.
  QList<int> map(n, 0); // column from 1, 0 none
  auto taken = [&](int column) { return map.contains(column); };
  // Gives the leftmost free column that fits, or 0. What counts as free is read from map at each
  // call, so every match made so far narrows the next search.
  auto freeHeader = [&](const QString &alias, bool exact) {
    for (int c = 0; c < headers.size(); ++c) {
      if (!taken(c + 1) && (exact ? fitsExactly(headers[c], alias) : holds(headers[c], alias))) {
        return c + 1;
      }
    }
    return 0;
  };
  auto aliasesOf = [&](int f) { return rt::UCase(aliases_.value(f)).split(QLatin1Char('|')); };
  // First alias.
  for (int f = 0; f < n; ++f) {
    // Each pass covers all fields before the next begins, so a first alias beats another field's
    // later alias. With the aliases "NAME|CODE" for field 1, "CODE" for field 2 and a single
    // column "Code", field 1 finds nothing here, field 2 takes the column, and field 1 then finds
    // it taken.
    const QString first = aliasesOf(f).value(0);
    if (!first.isEmpty()) {
      map[f] = freeHeader(first, true);
    }
  }
  // The other aliases, in their order.
  for (int f = 0; f < n; ++f) {
    const QStringList a = aliasesOf(f);
    for (int i = 1; i < a.size() && map[f] == 0; ++i) {
      if (!a[i].isEmpty()) {
        map[f] = freeHeader(a[i], true);
      }
    }
  }
  // Any alias a column name contains; an empty alias would be in every name.
  for (int f = 0; f < n; ++f) {
    const QStringList a = aliasesOf(f);
    for (int i = 0; i < a.size() && map[f] == 0; ++i) {
      if (!a[i].isEmpty()) {
        map[f] = freeHeader(a[i], false);
      }
    }
  }
  for (int f = 0; f < n; ++f) {
    // The name comes from names and not from headers, so the source keeps the sample's own
    // spelling. A field without a column loses the source it had before.
    rows_[f].source = map[f] > 0 ? names.value(map[f] - 1) : QString();
  }
}

QStringList FieldMatchingModel::candidates(int n, const QString &sampleFieldList,
                                           bool firstRow) const {
  const QString own = n >= 1 && n <= count() ? rows_.at(n - 1).source : QString();
  QStringList names;
  if (!sampleFieldList.isEmpty() && firstRow) {
    for (const QString &s : sampleFieldList.split(QLatin1Char('\t'))) {
      if (!s.trimmed().isEmpty()) {
        names << s.trimmed();
      }
    }
  } else {
    const int m =
        sampleFieldList.isEmpty() ? count() : int(sampleFieldList.split(QLatin1Char('\t')).size());
    // The zeros keep the numbers equally long: 12 columns give "Field 01" to "Field 12", 9 columns
    // give "Field 1" to "Field 9".
    const int digits = int(QString::number(m).size());
    for (int i = 1; i <= m; ++i) {
      names << QStringLiteral("Field ") + QStringLiteral("%1").arg(i, digits, 10, QLatin1Char('0'));
    }
  }
  QStringList list;
  if (!own.isEmpty()) {
    list << own;
  }
  for (const QString &c : names) {
    if (c == own) {
      continue;
    }
    bool used = false;
    for (int r = 1; r <= count() && !used; ++r) {
      // Row n is left out of the test, since its own source must not hide a candidate from itself.
      // Case and outer spaces are ignored, so a source typed as "city " in another row also hides
      // "City".
      used = r != n && rows_.at(r - 1).source.trimmed().compare(c, Qt::CaseInsensitive) == 0;
    }
    // The contains test lists a column name that the sample repeats only once.
    if (!used && !list.contains(c)) {
      list << c;
    }
  }
  return list;
}

void FieldMatchingModel::load(const setupkit::OptionAccess &store) {
  for (MatchRow &r : rows_) {
    r.source =
        rt::TextOf(store.get(QStringLiteral("FieldMatchName") + r.key, rt::Variant(QString())));
    // The stored width goes through the same limits as setWidth, so a stored 0 is shown, and saved
    // again, as 1.
    const double w =
        gMath().ToNumber(store.get(QStringLiteral("FieldMatchWidth") + r.key, rt::Variant(1)));
    r.width = std::clamp(int(w), 1, 999);
  }
}

QList<setupkit::OptionWrite> FieldMatchingModel::writes(bool fixedWidth) const {
  QList<setupkit::OptionWrite> w;
  for (const MatchRow &r : rows_) {
    w.append({QStringLiteral("FieldMatchName") + r.key, rt::Variant(r.source), false});
    if (fixedWidth) {
      w.append({QStringLiteral("FieldMatchWidth") + r.key, rt::Variant(r.width), false});
    }
  }
  return w;
}

} // namespace importsetup
