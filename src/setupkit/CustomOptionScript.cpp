/*
 * Turns the text of a script into a list of steps in one forward pass. ReadCustomOptionsScript
 * splits the text with ScriptLines, remembers the name of the open block as it walks the lines,
 * and asks BlockKindOfName what that name stands for and AcceptsKey whether a property line
 * belongs to it. Nothing is kept between calls, so the same text and mode give the same steps.
 * optionKindOf leads from the blocks of the language to the inputs that hold values.
 */
#include "setupkit/CustomOptionScript.h"

#include "core/Variant.h"

#include <QStringList>

namespace customoptions {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

struct NumberedBlock {
  const char *prefix;
  BlockKind block;
  bool reportOnly;
};

// The prefix is compared with the whole name less its last digit, so the order of the rows does
// not matter: "DBGROUP1" is looked up as "DBGROUP" and cannot match "GROUP".
const NumberedBlock kNumbered[] = {
    {"ACCOUNT", BlockKind::Account, false},   {"DBGROUP", BlockKind::DBGroup, false},
    {"GROUP", BlockKind::Group, false},       {"SORT", BlockKind::Sort, true},
    {"TEXT", BlockKind::Text, false},         {"MEMO", BlockKind::Memo, false},
    {"CURRENCY", BlockKind::Currency, false}, {"NUMBER", BlockKind::Number, false},
    {"DATE", BlockKind::Date, false},         {"CHECK", BlockKind::Check, false},
};

bool isOneOf(const QString &key, std::initializer_list<const char *> keys) {
  for (const char *k : keys) {
    if (key == QLatin1String(k)) {
      return true;
    }
  }
  return false;
}

} // namespace

bool optionKindOf(BlockKind block, OptionKind *kind) {
  struct Pair {
    BlockKind block;
    OptionKind kind;
  };
  static const Pair kPairs[] = {
      {BlockKind::Account, OptionKind::Account},   {BlockKind::DBGroup, OptionKind::DBGroup},
      {BlockKind::Group, OptionKind::Group},       {BlockKind::Sort, OptionKind::Sort},
      {BlockKind::Text, OptionKind::Text},         {BlockKind::Memo, OptionKind::Memo},
      {BlockKind::Currency, OptionKind::Currency}, {BlockKind::Number, OptionKind::Number},
      {BlockKind::Date, OptionKind::Date},         {BlockKind::DateRange, OptionKind::Date},
      {BlockKind::Check, OptionKind::Check},
  };
  for (const Pair &p : kPairs) {
    if (p.block == block) {
      if (kind) {
        *kind = p.kind;
      }
      return true;
    }
  }
  // The caller's kind is left as it was, so it must not be read after a false result.
  return false;
}

BlockKind BlockKindOfName(const QString &name, Mode mode, int *index) {
  if (index) {
    *index = 0;
  }
  if (name == QLatin1String("REPORT")) {
    return mode == Mode::Report ? BlockKind::Report : BlockKind::None;
  }
  if (name == QLatin1String("DATERANGE")) {
    return BlockKind::DateRange;
  }
  if (name == QLatin1String("COLUMN1")) {
    return BlockKind::Column1;
  }
  if (name == QLatin1String("COLUMN2")) {
    return BlockKind::Column2;
  }
  if (name == QLatin1String("HALFSPACE")) {
    return BlockKind::HalfSpace;
  }
  if (name.isEmpty()) {
    return BlockKind::None;
  }
  // The last character alone is the number: "TEXT12" is split into "TEXT1" and 2, which matches no
  // prefix, and "TEXT0" fails the range test.
  const QChar digit = name.back();
  if (digit < u'1' || digit > u'9') {
    return BlockKind::None;
  }
  const QString prefix = name.chopped(1);
  for (const NumberedBlock &b : kNumbered) {
    if (prefix == QLatin1String(b.prefix)) {
      if (b.reportOnly && mode != Mode::Report) {
        return BlockKind::None;
      }
      if (index) {
        *index = digit.unicode() - u'0';
      }
      return b.block;
    }
  }
  return BlockKind::None;
}

bool AcceptsKey(BlockKind block, const QString &key, Mode mode) {
  const bool report = mode == Mode::Report;
  switch (block) {
  case BlockKind::Report:
    return report && isOneOf(key, {"ORIENTATION", "PAPER"});
  case BlockKind::Account:
    return isOneOf(key, {"CAPTION", "RECORDSET", "TOOLTIP1", "TOOLTIP2"}) ||
           (report && key == QLatin1String("SPECIAL"));
  case BlockKind::DBGroup:
    return isOneOf(key, {"CAPTION", "RECORDSET", "LISTFIELD", "TOOLTIP", "MULTILOCATION"}) ||
           (report && key == QLatin1String("SPECIAL"));
  case BlockKind::Group:
  case BlockKind::Sort:
    return isOneOf(key, {"CAPTION", "LIST", "VALUE", "TOOLTIP"});
  case BlockKind::Text:
  case BlockKind::Memo:
  case BlockKind::Date:
  case BlockKind::Check:
    // A memo's "STRIPCRLF" is known to the language but changes nothing:
    // the memo is kept and used with its line breaks.
    return isOneOf(key, {"CAPTION", "VALUE", "TOOLTIP"});
  case BlockKind::Currency:
  case BlockKind::Number:
    return isOneOf(key, {"CAPTION", "MINVALUE", "MAXVALUE", "VALUE", "TOOLTIP"});
  default:
    // DATERANGE, COLUMN1, COLUMN2, HALFSPACE and names of no kind take none.
    return false;
  }
}

QStringList ScriptLines(const QString &script) {
  QStringList lines;
  QString rest = script;
  while (!rest.isEmpty()) {
    const qsizetype pair = rest.indexOf(kCrLf);
    if (pair < 0) {
      lines << rest;
      break;
    }
    lines << rt::Trim(rest.left(pair));
    // The rest is trimmed after each cut, so the last line, which is added as it stands, has lost
    // its end spaces too. A script that ends in CR LF gives no empty last line.
    rest = rt::Trim(rest.mid(pair + 2));
  }
  return lines;
}

QList<ScriptStep> ReadCustomOptionsScript(const QString &script, Mode mode) {
  QList<ScriptStep> steps;
  QString blockName;
  QString lastOpened;
  const QStringList lines = ScriptLines(script);
  for (int i = 0; i < lines.size(); ++i) {
    const QString &line = lines.at(i);
    if (line.startsWith(u'\'')) {
      continue;
    }
    ScriptStep step;
    step.line = i + 1;
    if (line.startsWith(u':')) {
      blockName = rt::Trim(line.mid(1)).toUpper();
      // The comparison is with the last head of any name, unknown ones included: TEXT1, FOO, TEXT1
      // opens TEXT1 twice, while TEXT1, TEXT1 opens it once.
      if (blockName == lastOpened) {
        continue;
      }
      lastOpened = blockName;
      step.type = ScriptStep::Head;
      // A head of no kind still replaces blockName, so the lines below it are dropped instead of
      // landing in the block before it.
      step.block = BlockKindOfName(blockName, mode, &step.index);
      step.blockName = blockName;
      if (step.block != BlockKind::None) {
        steps << step;
      }
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
      continue;
    }
    step.type = ScriptStep::Property;
    step.block = BlockKindOfName(blockName, mode, &step.index);
    step.blockName = blockName;
    step.key = rt::Trim(line.left(eq)).toUpper();
    // Later equals signs and leading spaces belong to the value: "VALUE= a=b" gives " a=b".
    step.value = line.mid(eq + 1);
    if (AcceptsKey(step.block, step.key, mode)) {
      steps << step;
    }
  }
  return steps;
}

} // namespace customoptions
