/*
 * Turns the stored texts of an export definition into file names, switches, finished queries and
 * per-field formats. ParseScriptMisc and ReadQueryParameters write what they find into the run
 * state, and AssembleDataQuery later reads the values, conditions, decrypted data and sort order
 * from there, so both have to run before it. The state must have been through clear() first,
 * because the numbered values and conditions are appended to entries that have to exist. The other
 * functions keep no state and work on their arguments alone. Option lookup, decryption,
 * placeholder expansion and yielding come in as callbacks; all but the option reader may be empty.
 */
#include "exports/ExportScripts.h"

#include "core/clsMath.h"

#include <QDate>
#include <cmath>

namespace exportscripts {

using mod35ScheduledExports::ExportRunState;

namespace {

clsMath &math() {
  static clsMath instance;
  return instance;
}

// A numeric option or setting as a 32-bit whole number, halves to even;
// beyond the range raises the runtime's overflow error.
int wholeNumber(const QString &text) {
  return rt::CLng(rt::Variant(math().ToNumber(rt::Variant(text))));
}

const QLatin1String kCrLf("\r\n");

// A number of the miscellaneous settings: never fails, text that is no
// number reads as 0 and a number beyond the 32-bit range as its limit.
int miscNumber(const QString &value) {
  // Halves go to the even neighbour, as every whole-number option does.
  return int(std::nearbyint(
      std::clamp(math().ToNumber(rt::Variant(value)), double(INT32_MIN), double(INT32_MAX))));
}

// Calling an empty std::function throws, and the header's default for yield is an empty one.
void yieldTo(const std::function<void()> &yield) {
  if (yield) {
    yield();
  }
}

// "True" or "False" in any case, or a number; anything else raises.
bool booleanSetting(const QString &value) {
  const QString upper = value.toUpper();
  if (upper == QLatin1String("TRUE")) {
    return true;
  }
  if (upper == QLatin1String("FALSE")) {
    return false;
  }
  // Any number but 0 means true, so "-1" is true and "0" is false. A word such as "yes" raises,
  // and ReadQueryParameters then leaves the switch as it was.
  const rt::Variant v(value);
  if (!rt::IsNumeric(v)) {
    rt::raise(rt::ErrTypeMismatch);
  }
  return rt::CDbl(v) != 0;
}

// The number n of a key that is exactly the prefix followed by 1 to 20.
int numberedKey(const QString &key, QLatin1String prefix) {
  if (!key.startsWith(prefix)) {
    return 0;
  }
  // Comparing with the plain decimal text refuses leading zeros and numbers out of range: "VALUE7"
  // gives 7, while "VALUE07" and "VALUE21" give 0. As 0 is never a valid number, callers can use
  // the result directly as a condition.
  const QString rest = key.mid(prefix.size());
  for (int n = 1; n <= 20; ++n) {
    if (rest == QString::number(n)) {
      return n;
    }
  }
  return 0;
}

// The header kinds that test a custom option, with the option's property.
struct HeaderKind {
  const char *name;
  const char *property;
  bool memo;
};
const HeaderKind kHeaderKinds[] = {
    {"ACCOUNT", "CustomOptionAccount", false},   {"DBGROUP", "CustomOptionDBGroup", false},
    {"TEXT", "CustomOptionText", false},         {"MEMO", "CustomOptionMemo", true},
    {"CURRENCY", "CustomOptionCurrency", false}, {"NUMBER", "CustomOptionNumber", false},
    {"GROUP", "CustomOptionGroup", false},       {"DATE", "CustomOptionDate", false},
    {"CHECK", "CustomOptionCheck", false},
};

// Finds the kind of a header whose name is a prefix plus exactly one digit from 1 to 9: "TEXT3"
// matches, "TEXT0" and "TEXT10" do not. The name must already be in capitals. The result points
// into the static table, or is null for an unknown name.
const HeaderKind *headerKind(const QString &name) {
  for (const HeaderKind &k : kHeaderKinds) {
    const QLatin1String prefix(k.name);
    if (name.size() == prefix.size() + 1 && name.startsWith(prefix) && name.back() >= u'1' &&
        name.back() <= u'9') {
      return &k;
    }
  }
  return nullptr;
}

QString replaceAll(QString text, const QString &from, const QString &to) {
  return text.replace(from, to);
}

} // namespace

QStringList ScriptLines(const QString &script) {
  // Splitting an empty text would give one empty line instead of none.
  if (script.isEmpty()) {
    return {};
  }
  return script.split(kCrLf);
}

QString TrimSpaces(const QString &text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin) == u' ') {
    ++begin;
  }
  while (end > begin && text.at(end - 1) == u' ') {
    --end;
  }
  return text.mid(begin, end - begin);
}

FileName ExpandFileNameWildcards(const QString &stored, int runningNumber, double serverDate,
                                 double serverTime) {
  // Day 0 is 30 December 1899, so a serverDate of 2 gives 1 January 1900.
  const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(serverDate)));
  // Rounding to the nearest second makes up for fractions a double cannot hold exactly; 0.5 gives
  // 43200, which is 12:00:00.
  qint64 seconds = qint64(std::llround((serverTime - std::floor(serverTime)) * 86400.0));
  // A time in the last half second of the day rounds up to 86400, which QTime would wrap to
  // 00:00:00 while the date stays the same. The cap keeps it at 23:59:59.
  seconds = std::min<qint64>(seconds, 86399);
  const QTime time = QTime(0, 0).addSecs(int(seconds));
  FileName result;
  QString name = stored;
  name.replace(QLatin1String("{yyyymmdd}"), date.toString(QStringLiteral("yyyyMMdd")));
  name.replace(QLatin1String("{yymmdd}"), date.toString(QStringLiteral("yyMMdd")));
  name.replace(QLatin1String("{hhmmss}"), time.toString(QStringLiteral("HHmmss")));
  name.replace(QLatin1String("{hhmm}"), time.toString(QStringLiteral("HHmm")));
  // The longest wildcard present wins and the loop ends there; a shorter one of another length
  // stays in the name as text. "Out{###}" with number 7 becomes "Out007" with modulus 1000.
  for (int digits = 6; digits >= 2; --digits) {
    const QString wildcard =
        QLatin1Char('{') + QString(digits, QLatin1Char('#')) + QLatin1Char('}');
    if (name.contains(wildcard)) {
      // Widened before abs, since the lowest int has no positive counterpart. The sign is added
      // after the padding, so -7 in "{###}" gives "-007". A number with more digits than the
      // wildcard is not cut.
      QString number = QString::number(std::abs(qint64(runningNumber)));
      number = number.rightJustified(digits, QLatin1Char('0'));
      if (runningNumber < 0) {
        number.prepend(QLatin1Char('-'));
      }
      name.replace(wildcard, number);
      result.modulus = int(std::pow(10, digits));
      break;
    }
  }
  result.baseName = name;
  return result;
}

int NextFileNumber(int number, int modulus) {
  if (modulus == 0) {
    return number;
  }
  // Wraps to 0 after the highest number the wildcard can show: 999 with modulus 1000 gives 0. The
  // sum is made in 64 bits so that the largest int does not overflow.
  return int((qint64(number) + 1) % modulus);
}

bool FieldEOLText(int code, QString *text) {
  switch (code) {
  case 0:
    *text = QStringLiteral("\r\n");
    return true;
  case 1:
    *text = QStringLiteral("\r");
    return true;
  case 2:
    *text = QStringLiteral("\n");
    return true;
  case 3:
    *text = QStringLiteral(" ");
    return true;
  // The caller's text is left untouched for an unknown code.
  default:
    return false;
  }
}

void ParseScriptMisc(const QString &script, ExportRunState &s,
                     const std::function<QString(const QString &)> &decrypt) {
  // The defaults go in before the script is read, so that its lines can override them. When a key
  // occurs twice, the later line wins.
  s.gExportXMLFileHeader = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
  s.gExportXMLRootName = QStringLiteral("DataRoot");
  s.gExportXMLParentName = QStringLiteral("Parent");
  s.gExportXMLChildName = QStringLiteral("Child");
  for (const QString &line : ScriptLines(script)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
      continue;
    }
    // Cut at the first equals sign, so a value may hold more of them, as an XML header does.
    // Neither side is trimmed and the keys are compared with their case.
    const QString key = line.left(eq);
    const QString value = line.mid(eq + 1);
    if (key == QLatin1String("EncryptedData1")) {
      s.EncryptedData1 = decrypt ? decrypt(value) : value;
    } else if (key == QLatin1String("EncryptedData2")) {
      s.EncryptedData2 = decrypt ? decrypt(value) : value;
    } else if (key == QLatin1String("FilterUnionQueriesIndividually")) {
      // For this switch and the three below, the presence of the key turns it on; the value is not
      // looked at.
      s.FilterUnionQueriesIndividually = true;
    } else if (key == QLatin1String("RepeatParentColumns")) {
      s.gExportRepeatParentColumns = true;
    } else if (key == QLatin1String("SkipNullFields")) {
      s.gExportSkipNullFields = true;
    } else if (key == QLatin1String("XLSFormatGeneral")) {
      s.gExportXLSFormatGeneral = true;
    } else if (key == QLatin1String("FirstChildColumn")) {
      s.gExportFirstChildColumn = miscNumber(value);
    } else if (key == QLatin1String("LastChildColumn")) {
      s.gExportLastChildColumn = miscNumber(value);
    } else if (key == QLatin1String("GroupColumns")) {
      s.gExportGroupColumns = miscNumber(value);
    } else if (key == QLatin1String("FooterQuery")) {
      s.gExportFooterQuery = value;
    } else if (key == QLatin1String("HeaderQuery")) {
      s.gExportHeaderQuery = value;
    } else if (key == QLatin1String("XLSTemplateFile")) {
      s.gExportXLSTemplateFile = value;
    } else if (key == QLatin1String("XMLChildName")) {
      s.gExportXMLChildName = value;
    } else if (key == QLatin1String("XMLFileHeader")) {
      s.gExportXMLFileHeader = value;
    } else if (key == QLatin1String("XMLParentName")) {
      s.gExportXMLParentName = value;
    } else if (key == QLatin1String("XMLRootName")) {
      s.gExportXMLRootName = value;
    }
  }
}

bool HeaderTest(const QString &name, const QString &condition, const OptionReader &option) {
  const QString keyword = TrimSpaces(condition).toUpper();
  // A header without a condition asks the same as NOTHING, except for the kinds EXPORT and GROUP,
  // which do not use this flag.
  const bool nothing = keyword == QLatin1String("NOTHING") || keyword.isEmpty();
  const bool something = keyword == QLatin1String("SOMETHING");
  if (name == QLatin1String("EXPORT")) {
    // ":EXPORT" alone holds always; with any condition text it fails.
    return condition.isEmpty();
  }
  const HeaderKind *kind = headerKind(name);
  if (!kind) {
    return false;
  }
  // The digit of the header selects the option: "TEXT3" reads "CustomOptionText3".
  const QString property = QLatin1String(kind->property) + name.back();
  const rt::Variant stored = option(property, kind->memo);
  const QString kindName = QLatin1String(kind->name);
  if (kindName == QLatin1String("ACCOUNT") || kindName == QLatin1String("DBGROUP") ||
      kindName == QLatin1String("TEXT") || kindName == QLatin1String("MEMO")) {
    const QString value = rt::TextOf(stored);
    if (nothing) {
      return value.isEmpty();
    }
    if (something) {
      return !value.isEmpty();
    }
    // Compared with the condition as typed, not with the trimmed capitals of the keyword, so case
    // and spaces count.
    return value == condition;
  }
  if (kindName == QLatin1String("CURRENCY") || kindName == QLatin1String("NUMBER")) {
    // A stored number beyond 32 bits raises here, and ReadQueryParameters then lets the section
    // through.
    const int value = rt::CLng(rt::Variant(math().ToNumber(stored)));
    if (nothing) {
      return value == 0;
    }
    if (something) {
      return value != 0;
    }
    return double(value) == math().ToNumber(rt::Variant(condition));
  }
  if (kindName == QLatin1String("GROUP")) {
    const int value = rt::CLng(rt::Variant(math().ToNumber(stored)));
    if (keyword == QLatin1String("NOTZERO")) {
      // NOTZERO asks for a value above zero, so a negative one fails.
      return value > 0;
    }
    return double(value) == math().ToNumber(rt::Variant(condition));
  }
  if (kindName == QLatin1String("DATE")) {
    const rt::Variant text(rt::TextOf(stored));
    // Text that is no date counts as day 0, the same as no date at all.
    const double value = rt::IsDate(text) ? rt::CDate(text) : 0.0;
    if (nothing) {
      return value == 0;
    }
    if (something) {
      return value != 0;
    }
    const rt::Variant wanted(condition);
    // A condition that is no date matches nothing, not even an option without a date.
    return rt::IsDate(wanted) && rt::CDate(wanted) == value;
  }
  // CHECK
  const bool value = stored.isEmpty() ? false : rt::CBool(stored);
  if (keyword == QLatin1String("UNCHECKED") || nothing) {
    return !value;
  }
  if (keyword == QLatin1String("CHECKED") || something) {
    return value;
  }
  return false;
}

void ReadQueryParameters(const QString &script, ExportRunState &s, const OptionReader &option,
                         const std::function<QString(const QString &)> &expand,
                         const std::function<void()> &yield) {
  // Settings count only while open is true, so those ahead of the first header are passed over.
  // lastResult keeps the outcome of the last header that could be tested, for headers with an
  // unknown name.
  bool open = false;
  bool lastResult = false;
  for (const QString &raw : ScriptLines(script)) {
    const QString line = TrimSpaces(raw);
    if (line.startsWith(QLatin1Char('\''))) {
      yieldTo(yield);
      continue;
    }
    if (line.startsWith(QLatin1Char(':'))) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      const QString name = TrimSpaces(eq < 0 ? line.mid(1) : line.mid(1, eq - 1)).toUpper();
      const QString condition = eq < 0 ? QString() : line.mid(eq + 1);
      if (name.isEmpty()) {
        // A bare ":" closes the section but leaves lastResult alone, so an unknown header after it
        // can open again.
        open = false;
      } else if (name == QLatin1String("EXPORT") || headerKind(name)) {
        try {
          // When the test throws, lastResult keeps its earlier value although the section opens. A
          // following header with an unknown name therefore goes by the last test that succeeded.
          lastResult = HeaderTest(name, condition, option);
          open = lastResult;
        } catch (const std::exception &) {
          // A header that cannot be tested lets its settings through.
          open = true;
        }
      } else {
        // An unknown name is not tested; it takes up the last result again, for instance after a
        // bare ":".
        open = lastResult;
      }
      yieldTo(yield);
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || !open) {
      yieldTo(yield);
      continue;
    }
    const QString key = TrimSpaces(line.left(eq)).toUpper();
    // The line was trimmed as a whole, but spaces right after the equals sign stay part of the
    // value.
    const QString value = line.mid(eq + 1);
    try {
      if (key == QLatin1String("CHILDREPEATQUANTITY")) {
        s.gExportChildRepeat = booleanSetting(value);
      } else if (key == QLatin1String("GROUPSPACING")) {
        s.gExportGroupSpacing = wholeNumber(value);
      } else if (key == QLatin1String("NOHEADER")) {
        s.gExportNoHeader = booleanSetting(value);
      } else if (key == QLatin1String("ORDERBY")) {
        s.ExportOrderBy = value;
      } else if (key == QLatin1String("ROWSPACING")) {
        s.gExportRowSpacing = wholeNumber(value);
      } else if (key == QLatin1String("TOPSPACING")) {
        s.gExportTopSpacing = wholeNumber(value);
      } else if (key == QLatin1String("UNICODE")) {
        const QString upper = value.toUpper();
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("YES")) {
          s.gExportUnicode = true;
        }
      } else if (const int n = numberedKey(key, QLatin1String("VALUE"))) {
        // Lines with the same number are joined in script order with nothing between them, here
        // and for the conditions. "WHERE1=A=1" followed by "WHERE1= AND B=2" gives "A=1 AND B=2";
        // the space after the second equals sign is what separates them.
        s.ExportQueryValues[n] += expand ? expand(value) : value;
      } else if (const int n = numberedKey(key, QLatin1String("WHERE"))) {
        s.ExportQueryConditions[n] += expand ? expand(value) : value;
      }
    } catch (const std::exception &) {
      // A setting that cannot be read is passed over.
    }
    yieldTo(yield);
  }
}

// Puts each condition in brackets in place of its token and picks the joining word from the
// query's form. With "{WHERE}" in the text, the first condition that is not empty gets WHERE and
// later ones AND: "FROM T{WHERE}{WHERE1}{WHERE2}" with only condition 2 set to B=2 gives "FROM T
// WHERE (B=2)". Without the marker each condition is added with AND in front.
QString ReplaceWhereTokens(const QString &input, const QStringList &conditions,
                           const std::function<void()> &yield) {
  QString text = input;
  bool whereNeeded = text.contains(QLatin1String("{WHERE}"));
  if (whereNeeded) {
    text.remove(QStringLiteral("{WHERE}"));
  }
  // Here the query's own WHERE stands right before a token, so AND goes behind each condition:
  // "WHERE {WHERE1}X=1" becomes "WHERE (A=1) AND X=1". The query has to go on with a condition of
  // its own after the tokens.
  const bool ownWhere = !whereNeeded && text.contains(QLatin1String("WHERE {WHERE"));
  for (int n = 1; n <= 20; ++n) {
    const QString token = QStringLiteral("{WHERE") + QString::number(n) + QLatin1Char('}');
    if (text.contains(token)) {
      const QString condition = n < conditions.size() ? conditions.at(n) : QString();
      if (condition.isEmpty()) {
        text.remove(token);
      } else {
        const QString prefix = whereNeeded ? QStringLiteral(" WHERE ")
                               : ownWhere  ? QString()
                                           : QStringLiteral(" AND ");
        const QString suffix = ownWhere ? QStringLiteral(" AND ") : QString();
        text.replace(token, prefix + QLatin1Char('(') + condition + QLatin1Char(')') + suffix);
        // Cleared only once a condition was placed, so empty ones before it do not use up the
        // WHERE.
        whereNeeded = false;
      }
    }
    yieldTo(yield);
  }
  return text;
}

QString AssembleDataQuery(const QString &input, const ExportRunState &s,
                          const std::function<QString(const QString &)> &expand,
                          const std::function<void()> &yield) {
  QString query = input;
  for (int n = 1; n <= 20; ++n) {
    const QString token = QStringLiteral("{VALUE") + QString::number(n) + QLatin1Char('}');
    if (query.contains(token)) {
      const QString value = s.ExportQueryValues.value(n);
      // An empty value becomes an empty SQL text literal, so that a comparison with the token
      // still has a right-hand side.
      query.replace(token, value.isEmpty() ? QStringLiteral("''") : value);
    }
  }
  // The order matters: placeholders are expanded before the decrypted data goes in, so the
  // decrypted text itself is never run through expand.
  auto treat = [&](QString text) {
    if (expand) {
      text = expand(text);
    }
    // Has to go before the conditions are placed, because "WHERE {WHEREEMPTY} " would pass for a
    // WHERE directly before a token. "WHERE {WHEREEMPTY} X=1{WHERE1}" becomes "WHERE X=1 AND
    // (A=1)".
    text.remove(QStringLiteral("{WHEREEMPTY} "));
    text = ReplaceWhereTokens(text, s.ExportQueryConditions, yield);
    text.replace(QLatin1String("{ENCRYPTEDDATA1}"), s.EncryptedData1);
    yieldTo(yield);
    text.replace(QLatin1String("{ENCRYPTEDDATA2}"), s.EncryptedData2);
    yieldTo(yield);
    return text;
  };
  if (s.FilterUnionQueriesIndividually) {
    // Line breaks become spaces so that a UNION on a line of its own is found too. Each part then
    // gets its own WHERE; with UNION ALL, the ALL stays at the head of its part and the join
    // restores it.
    query.replace(kCrLf, QLatin1String(" "));
    QStringList parts = query.split(QStringLiteral(" UNION "));
    for (QString &part : parts) {
      part = treat(part);
      yieldTo(yield);
    }
    query = parts.join(QStringLiteral(" UNION "));
  } else {
    query = treat(query);
  }
  // Filled in once for the whole query and after the expansion, so placeholders inside the sort
  // order stay as written.
  query.replace(QLatin1String("{ORDERBY}"), s.ExportOrderBy);
  return query;
}

ScriptLine ReadScriptLine(const QString &line, bool preExport) {
  ScriptLine r;
  r.trimmed = TrimSpaces(line);
  if (preExport && r.trimmed.startsWith(QLatin1Char('\''))) {
    return r;
  }
  // Tested before the search for an equals sign, since a pre-export command would otherwise be
  // taken for a view named EXECUTE. The word may be in any case.
  if (r.trimmed.left(8).toUpper() == QLatin1String("EXECUTE=")) {
    r.kind = LineKind::Command;
    r.text = r.trimmed.mid(8);
    return r;
  }
  const qsizetype eq = r.trimmed.indexOf(QLatin1Char('='));
  // Only pre-export scripts define views. The cut is at the first equals sign, so "V1 = SELECT N
  // FROM T WHERE A=1" gives view V1 and keeps the later one in its text.
  if (preExport && eq >= 0) {
    r.kind = LineKind::View;
    r.viewName = TrimSpaces(r.trimmed.left(eq));
    r.text = r.trimmed.mid(eq + 1);
  }
  return r;
}

// Works out the options for every kind of field at once, because the field's type is not known
// here. The first format text is read both as a true/false pair and as a date pattern; the writer
// picks the result that suits the type.
FieldOptions FieldOptionsOf(int raw, const QString &f1, const QString &f2) {
  FieldOptions o;
  const qsizetype slash = f1.indexOf(QLatin1Char('/'));
  if (slash >= 0) {
    o.trueText = f1.left(slash);
    o.falseText = f1.mid(slash + 1);
  } else {
    o.trueText = QStringLiteral("Y");
    o.falseText = QStringLiteral("N");
  }
  QString time = f2;
  time.remove(QLatin1Char('['));
  time.remove(QLatin1Char(']'));
  time.replace(QLatin1String("HH"), QLatin1String("Hh"));
  // In Visual Basic formats N means minutes and M months, so the time's MM is changed while the
  // lower-cased date part keeps its mm. "DD.MM.YYYY" with " [HH:MM]" gives "dd.mm.yyyy Hh:Nn".
  time.replace(QLatin1String("MM"), QLatin1String("Nn"));
  time.replace(QLatin1String("SS"), QLatin1String("Ss"));
  o.dateFormat = TrimSpaces(f1.toLower() + time);
  o.dateMask = o.dateFormat;
  // The mask keeps the length of the date format: "dd.mm.yyyy" gives "00.00.0000".
  for (QChar &c : o.dateMask) {
    if (c != u'/' && c != u'.' && c != u'-' && c != u' ') {
      c = u'0';
    }
  }
  o.padCharacter =
      f2.contains(QLatin1String("Pad Zeros")) ? QStringLiteral("0") : QStringLiteral(" ");
  o.format2 = f2;
  // Negative widths (never stored by the setup) are read as no width.
  const int w = std::max(raw, 0);
  // The last digit of the raw width is the number of decimals, the rest the digits before them. 80
  // gives width 8 and "0"; 82 with "," as second format gives "0.00" and width 8 + 2 + 1 = 11, the
  // separator included.
  if (w % 10 == 0) {
    o.numberFormat = QStringLiteral("0");
    o.width = w / 10;
  } else {
    const int d = w % 10;
    o.numberFormat = QStringLiteral("0.") + QString(d, QLatin1Char('0'));
    o.width = w / 10 + d + int(f2.size());
  }
  return o;
}

QString SelectDataReplacement(const QString &dataQuery, int databaseFormat) {
  if (databaseFormat == 2) {
    // For this format the sort order is cut off and the bracketed query gets an alias: "SELECT N
    // FROM T ORDER BY N" becomes "(SELECT N FROM T) AS _GROUP_". Other formats get the whole query
    // in brackets.
    const qsizetype at = dataQuery.indexOf(QLatin1String(" ORDER BY "));
    return QLatin1Char('(') + (at < 0 ? dataQuery : dataQuery.left(at)) +
           QStringLiteral(") AS _GROUP_");
  }
  return QLatin1Char('(') + dataQuery + QLatin1Char(')');
}

// "Total_____2" gives "Total" when cut and "Total_2" otherwise. A name that starts with the marker
// is cut to an empty text.
QString CleanFieldName(const QString &name, bool cutAtMarker) {
  const QLatin1String marker("_____");
  if (cutAtMarker) {
    const qsizetype at = name.indexOf(marker);
    return at < 0 ? name : name.left(at);
  }
  return replaceAll(name, marker, QStringLiteral("_"));
}

} // namespace exportscripts
