#pragma once
// The field matching of a scheduled import as its setup edits it: one row
// per field of the kind's catalogue with the source column that supplies
// it, the width for fixed-width files and the field's help text. The rows
// are rebuilt (sources empty) only when the kind changes; laying them out
// again for another file type or first-row choice keeps what the user
// matched. Open Sample's matching and each row's drop-down candidates are
// worked out here, the options FieldMatchName/FieldMatchWidth read and
// written here.
#include "imports/ImportKinds.h"
#include "setupkit/OptionAccess.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace importsetup {

struct MatchRow {
  QString caption; // as the catalogue has it, "*" for a required field
  QString key;     // FieldMatchKey: the caption without spaces and "*"
  QString help;
  QString source; // the sample column's name as typed or chosen
  int width = 1;  // 1 to 999
};

class FieldMatchingModel {
public:
  // One row per catalogue field, every source empty, every width 1.
  void build(const ImportFieldCatalogue &catalogue);
  int count() const { return int(rows_.size()); }
  // Row n counted from 1.
  const MatchRow &row(int n) const { return rows_.at(n - 1); }
  void setSource(int n, const QString &source);
  void setWidth(int n, int width);
  QStringList sources() const;

  // Open Sample's matching of the sample's columns (the field list, fields
  // separated by tabs) to the rows: each field's first alias, then its other
  // aliases, then an alias that a column name contains (each compared as it
  // is, without spaces and with spaces as "_", ignoring case); a column goes
  // to one field only, the lower field first. Every row's source becomes
  // the name of its column, or empty.
  void matchSample(const QString &sampleFieldList);

  // The entries of row n's drop-down: its own source first (when not
  // empty), then every candidate no other row has taken, in column order.
  // Candidates are the sample's column names when there is a sample with a
  // header row, else "Field 1" to "Field M" (zero-padded to M's digits),
  // M the sample's column count, else the number of rows.
  QStringList candidates(int n, const QString &sampleFieldList, bool firstRow) const;

  // Edit: every row's source from FieldMatchName + key (empty when missing)
  // and its width from FieldMatchWidth + key (1 when missing).
  void load(const setupkit::OptionAccess &store);
  // Save: FieldMatchName + key for every row (also when empty) and, for the
  // fixed-width file type only, FieldMatchWidth + key.
  QList<setupkit::OptionWrite> writes(bool fixedWidth) const;

private:
  QList<MatchRow> rows_;
  QStringList aliases_;
};

} // namespace importsetup
