#pragma once
// The import kinds as the setup offers them: the kind list in its order
// (alphabetical by caption), and per kind the import modes it offers, the
// mode a new import starts with and whether the record-changed flags are
// set (and may be switched off).
#include <QList>
#include <QString>

namespace importsetup {

struct ImportKind {
  int code = -1; // ImportType
  QString caption;
  QList<int> modes; // ImportMode codes, ascending
  int defaultMode = 0;
  bool recordChangedFlags = false;
};

// The 27 kinds in list order; code 26 is not a kind.
const QList<ImportKind> &ImportKindList();
// The kind of a code; an empty kind (code -1, no modes) for any other number.
ImportKind ImportKindOf(int code);
// The caption of an ImportMode code.
QString ImportModeCaption(int mode);

// The mode list of a kind as the setup fills it, and the entry it selects:
// a stored mode the kind offers, else the kind's default (else the first).
struct ModeChoice {
  QList<int> modes;
  int selected = -1; // the code
  bool listEnabled = false;
};
ModeChoice ModeChoiceFor(int importType, int storedMode = -1);

} // namespace importsetup
