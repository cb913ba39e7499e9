#pragma once
// The Custom Options Script: the line language in which a report or export
// definition declares the option inputs of its setup dialog. Reading a script
// is a pure step: it turns the text into the heads that open blocks and the
// property lines that the blocks' kinds accept, each with its script line
// number, and skips everything else (comments, lines without "=", unknown
// block names and keys) as the language says. What the steps do to the
// panel is CustomOptionLayout's and CustomOptionsPanel's business.
#include <QList>
#include <QString>

namespace customoptions {

// Report definitions know the blocks "REPORT" and "SORT1" to "SORT9" and the
// key "SPECIAL"; export definitions do not (there such lines are skipped like
// any name outside the language).
enum class Mode { Report, Export };

// The kinds of input; their order is the order in which the panel hides,
// loads and saves them.
enum class OptionKind : int {
  Account = 0,
  DBGroup,
  Group,
  Sort,
  Text,
  Memo,
  Currency,
  Number,
  Date,
  Check,
};
inline constexpr int kOptionKindCount = 10;
// Each kind has the options 1 to 9.
inline constexpr int kMaxOptionIndex = 9;

// What a block name names.
enum class BlockKind {
  None, // a name of no kind: its head makes nothing, its lines are skipped
  Report,
  Account,
  DBGroup,
  Group,
  Sort,
  Text,
  Memo,
  Currency,
  Number,
  Date,
  Check,
  DateRange,
  Column1,
  Column2,
  HalfSpace,
};

// The option kind of a block kind that places an input (DateRange gives
// Date); false for the others.
bool optionKindOf(BlockKind block, OptionKind *kind);

// One step of a script: a head that opens a block, or a property line that
// the block's kind accepts.
struct ScriptStep {
  enum Type { Head, Property };
  Type type = Head;
  int line = 0; // the script line, counted from 1, blank lines and comments included
  BlockKind block = BlockKind::None;
  int index = 0;     // the option number 1 to 9; 0 for the blocks without one
  QString blockName; // trimmed, upper-cased
  QString key;       // trimmed, upper-cased (property lines)
  QString value;     // as written after the first "=" (property lines)

  bool operator==(const ScriptStep &) const = default;
};

// The block kind and option number that a block name (trimmed, upper-cased)
// names in the mode.
BlockKind BlockKindOfName(const QString &name, Mode mode, int *index = nullptr);

// Whether a block of the kind takes the key (upper-cased) in the mode.
bool AcceptsKey(BlockKind block, const QString &key, Mode mode);

// Reads the whole script: every head that opens a block and every property
// line that its block accepts, in script order. A head that repeats the name
// of the block opened just before it opens nothing and is not a step (it
// never re-applies the previous property line); the same name after another
// head opens the block again.
QList<ScriptStep> ReadCustomOptionsScript(const QString &script, Mode mode);

// The lines of a script as the language takes them: separated by CR LF, each
// without the spaces at its ends; a script without CR LF is one line, as it
// stands. Element i is line i + 1.
QStringList ScriptLines(const QString &script);

} // namespace customoptions
