/*
 * Gives each field of a catalogue a column of the import file, counted from 1, with 0 for a field
 * that found none. MatchFieldNames works from the header line in four passes, from the surest
 * match to the loosest, and each later pass looks only at fields that are still at 0 and columns
 * that are still free. MatchFieldOrdinals needs no header and takes the column numbers straight
 * from the stored choices. Both look up those choices under the same option name, built from the
 * caption, and both share their progress only through the map they fill.
 */
#include "imports/ImportFieldMatching.h"

#include "core/Variant.h"
#include "core/clsMath.h"

namespace importmatching {

namespace {

// The caption decides the name: "Customer Name*" is looked up as "FieldMatchNameCustomerName".
// Rewording a caption therefore cuts the field off from the choice stored for it.
QString optionName(const QString &caption) {
  return QStringLiteral("FieldMatchName") + FieldMatchKey(caption);
}

// The text is taken by value, here and in underscores, because remove and replace change a string
// in place; the caller's header cell or alias stays as it is.
QString noSpaces(QString s) {
  return s.remove(QLatin1Char(' '));
}
QString underscores(QString s) {
  return s.replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Three spellings of the same words count as equal. For the alias "CUST NO", the cell "CUSTNO"
// fits once spaces are removed and "CUST_NO" fits once spaces become underscores. Letter case
// counts, so callers pass both texts in upper case.
bool fitsExactly(const QString &cell, const QString &alias) {
  return cell == alias || noSpaces(cell) == noSpaces(alias) ||
         underscores(cell) == underscores(alias);
}

// The same three spellings, but the alias may be any part of the cell: "PRIMARY CONTACT" contains
// "CONT". It does not work the other way round; the cell "CUST" does not match the alias "CUST
// NO".
bool contains(const QString &cell, const QString &alias) {
  return cell.contains(alias) || noSpaces(cell).contains(noSpaces(alias)) ||
         underscores(cell).contains(underscores(alias));
}

QStringList aliasesOf(const ImportFieldCatalogue &c, int field) {
  // Fields count from 1 and the list from 0. A field beyond the end of the list gets an empty text
  // in place of an access out of range, and splitting that gives one empty alias, so the result
  // has at least one item.
  const QString list = field - 1 < c.aliases.size() ? c.aliases[field - 1] : QString();
  return list.split(QLatin1Char('|'));
}

} // namespace

// Letter case and other signs stay, so "Form Numbers (1)*" becomes "FormNumbers(1)". Stored
// options are found by this key; a change to the rule would leave the existing ones unread.
QString FieldMatchKey(const QString &caption) {
  QString key = caption;
  key.remove(QLatin1Char(' '));
  key.remove(QLatin1Char('*'));
  return key;
}

// The order of the passes keeps a loose match from taking a column that fits another field better.
// With the aliases "Customer Name|Cust Name|Name" and a header that has "Contact Name" but no
// customer name, a search by containment alone would give that column to the customer name,
// because it contains "NAME". Here the contact name has already taken it in pass 2, and pass 4
// finds it no longer free.
ImportFieldMap MatchFieldNames(const ImportFieldCatalogue &catalogue, const QStringList &header,
                               const StoredChoice &stored, const std::function<void()> &yield) {
  const int n = catalogue.count();
  ImportFieldMap map(n);
  QStringList cells;
  for (const QString &h : header) {
    // Header cells are raised to upper case once, and stored names and aliases as they are used,
    // because the comparisons below all distinguish letter case.
    cells << rt::UCase(h);
  }
  auto pause = [&] {
    // The callback is optional and empty by default; calling an empty std::function would throw
    // std::bad_function_call.
    if (yield) {
      yield();
    }
  };
  // Pass 1: the stored names; two fields may name the same column.
  for (int f = 1; f <= n; ++f) {
    // The stored name must equal a whole cell; the tolerance for spaces and underscores applies
    // only to aliases. A name that is no longer in the header gives -1 here, and the field goes on
    // to the alias passes as if nothing were stored.
    const QString name = rt::UCase(stored(optionName(catalogue.captions[f - 1])));
    const qsizetype at = cells.indexOf(name);
    if (at >= 0) {
      // The index counts from 0 and columns from 1, so a match in the first cell is stored as 1
      // and cannot be mistaken for 0, "no column". There is no isTaken test in this pass, unlike
      // in freeCell, since the user's own choice may use a column twice.
      map.setColumn(f, int(at) + 1);
    }
    pause();
  }
  // The first free cell that fits the alias; 0 when none.
  auto freeCell = [&](const QString &alias, bool exact) {
    // Cells are tried from left to right, and a fitting cell that is already taken does not end
    // the search. This is how fields with the same alias share out repeated columns: with two
    // columns named "Detail Field", the first field listing that alias gets the left one and the
    // next field the right one.
    for (qsizetype c = 0; c < cells.size(); ++c) {
      const bool fits = exact ? fitsExactly(cells[c], alias) : contains(cells[c], alias);
      // Called for every cell and not just every field, as one field can go through the whole
      // header once for each of its aliases.
      pause();
      if (fits && !map.isTaken(int(c) + 1)) {
        return int(c) + 1;
      }
    }
    return 0;
  };
  // Pass 2: the first alias of every field.
  for (int f = 1; f <= n; ++f) {
    if (map.column(f) == 0) {
      // When nothing fits, freeCell gives 0 and the field stays unmatched for the passes below.
      // First aliases go before all others, so a field's main name wins over a secondary alias of
      // a field that comes earlier in the catalogue.
      map.setColumn(f, freeCell(rt::UCase(aliasesOf(catalogue, f).value(0)), true));
    }
    pause();
  }
  // Pass 3: the other aliases, in list order.
  for (int f = 1; f <= n; ++f) {
    if (map.column(f) != 0) {
      continue;
    }
    const QStringList aliases = aliasesOf(catalogue, f);
    // Starts at 1 because pass 2 has already tried alias 0. The loop ends with the first alias
    // that finds a column, so the order in the alias list is the order of preference.
    for (qsizetype a = 1; a < aliases.size() && map.column(f) == 0; ++a) {
      map.setColumn(f, freeCell(rt::UCase(aliases[a]), true));
    }
    pause();
  }
  // Pass 4: any alias that a cell contains.
  for (int f = 1; f <= n; ++f) {
    if (map.column(f) != 0) {
      continue;
    }
    const QStringList aliases = aliasesOf(catalogue, f);
    // Starts at 0 again: the first alias has so far been tried only for an exact fit, not as a
    // part of a cell.
    for (qsizetype a = 0; a < aliases.size() && map.column(f) == 0; ++a) {
      // An empty alias is contained in every cell and would take any column.
      if (!aliases[a].isEmpty()) {
        map.setColumn(f, freeCell(rt::UCase(aliases[a]), false));
      }
    }
    pause();
  }
  return map;
}

// Unlike the stored names in pass 1 above, two fields cannot share a column here. Fields are
// handled in catalogue order, so when fields 2 and 5 both choose "Field 3", field 2 gets column 3
// and field 5 stays at 0.
ImportFieldMap MatchFieldOrdinals(const ImportFieldCatalogue &catalogue,
                                  const StoredChoice &stored) {
  const int n = catalogue.count();
  ImportFieldMap map(n);
  for (int f = 1; f <= n; ++f) {
    const QString choice = stored(optionName(catalogue.captions[f - 1]));
    // A choice of another form, such as a column name stored for matching by header, is passed
    // over and leaves the field without a column.
    if (!choice.startsWith(QLatin1String("Field "))) {
      continue;
    }
    // The prefix "Field " is 6 characters long, so mid(6) leaves the number: "Field 12" gives "12"
    // and column 12.
    const int column = rt::CLng(rt::Variant(gMath().ToNumber(rt::Variant(choice.mid(6)))));
    // Columns count from 1, so 0 and negative numbers name none and are dropped.
    if (column > 0 && !map.isTaken(column)) {
      map.setColumn(f, column);
    }
  }
  return map;
}

} // namespace importmatching
