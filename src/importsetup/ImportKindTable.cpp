/*
 * Supplies the fixed table of import kinds and answers which import modes a kind allows and which
 * one to select. ImportKindOf searches that table, and ModeChoiceFor builds on it to check a
 * stored mode against the kind.
 */
#include "importsetup/ImportKindTable.h"

#include "imports/ImportKinds.h"

namespace importsetup {

const QList<ImportKind> &ImportKindList() {
  // Built once, at the first call, and then shared, so the returned reference stays valid while
  // the program runs.
  static const QList<ImportKind> kinds = [] {
    struct Row {
      int code;
      QList<int> modes;
      int defaultMode;
    };
    // In the list's order; the captions and the record-changed flags are the
    // import run's own.
    const Row rows[] = {{4, {0, 3}, 0},  {5, {0, 3}, 0},  {6, {0, 3}, 0},     {7, {0, 3}, 0},
                        {8, {0, 3}, 0},  {9, {0, 3}, 0},  {10, {0, 1, 3}, 0}, {11, {1}, 1},
                        {3, {1}, 1},     {12, {0, 3}, 0}, {0, {1, 2}, 1},     {27, {1}, 1},
                        {13, {0, 3}, 0}, {24, {3}, 3},    {25, {0}, 0},       {1, {3}, 3},
                        {14, {0, 3}, 0}, {15, {0, 3}, 0}, {16, {0, 3}, 0},    {17, {0, 3}, 0},
                        {2, {3}, 3},     {18, {0, 3}, 0}, {19, {0, 3}, 0},    {20, {0, 3}, 0},
                        {21, {0, 3}, 0}, {22, {0, 3}, 0}, {23, {0, 3}, 0}};
    QList<ImportKind> list;
    for (const Row &r : rows) {
      list.append({r.code, importkinds::ImportTypeCaption(r.code), r.modes, r.defaultMode,
                   importkinds::ImportTypeTakesUpdateRecordChanged(r.code)});
    }
    return list;
  }();
  return kinds;
}

ImportKind ImportKindOf(int code) {
  for (const ImportKind &k : ImportKindList()) {
    if (k.code == code) {
      return k;
    }
  }
  return {};
}

QString ImportModeCaption(int mode) {
  switch (mode) {
  case 0:
    return QStringLiteral("Import New Records and Update Existing Records");
  case 1:
    return QStringLiteral("Import New Records Only");
  case 2:
    return QStringLiteral("Import New Records With No Duplicates");
  case 3:
    return QStringLiteral("Update Existing Records Only");
  default:
    return QString();
  }
}

ModeChoice ModeChoiceFor(int importType, int storedMode) {
  const ImportKind kind = ImportKindOf(importType);
  ModeChoice c;
  c.modes = kind.modes;
  // A single mode leaves nothing to choose, so the list is disabled for kind 24, which has only
  // mode 3.
  c.listEnabled = c.modes.size() >= 2;
  // Kind 0 offers modes 1 and 2: a stored 2 is kept, while a stored 0 or the default argument -1
  // gives 1. An unknown kind has no modes and leaves selected at -1.
  if (c.modes.contains(storedMode)) {
    c.selected = storedMode;
  } else if (c.modes.contains(kind.defaultMode)) {
    c.selected = kind.defaultMode;
  } else if (!c.modes.isEmpty()) {
    c.selected = c.modes.first();
  }
  return c;
}

} // namespace importsetup
