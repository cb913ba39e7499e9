#pragma once
// The text rules of an export definition: the file-name wildcards, the line
// scripts (miscellaneous settings, query parameters, pre- and post-export
// lines), the placement of conditions and values into the queries and the
// per-field options. Pure work on texts; the run supplies the option values.

#include "core/Variant.h"
#include "exports/ExportRunState.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace exportscripts {

// Lines of a script: cut at each CR LF pair (a lone CR or LF stays inside
// its line); an empty script has no lines.
QStringList ScriptLines(const QString &script);
// Spaces (only spaces) removed from both ends.
QString TrimSpaces(const QString &text);

// --- File name.
struct FileName {
  QString baseName;
  int modulus = 0; // 10^digits of the running-number wildcard replaced; 0 none
};
// serverDate: a whole day number; serverTime: the time of day as a fraction.
FileName ExpandFileNameWildcards(const QString &stored, int runningNumber, double serverDate,
                                 double serverTime);
// The next stored running number after a successful run.
int NextFileNumber(int number, int modulus);
// The replacement text of ExportFieldEOL; false for a code outside 0 to 3.
bool FieldEOLText(int code, QString *text);

// --- Miscellaneous settings: sets the XML defaults and the keys found.
// decrypt unscrambles the encrypted data values.
void ParseScriptMisc(const QString &script, mod35ScheduledExports::ExportRunState &state,
                     const std::function<QString(const QString &)> &decrypt);

// --- Query parameters. option(property, memo) reads one custom option of
// the export: Empty when it has no row (memos: "" when missing). expand
// passes a VALUEn or WHEREn text through the custom-option placeholders.
// yield runs after each line.
using OptionReader = std::function<rt::Variant(const QString &property, bool memo)>;
void ReadQueryParameters(const QString &script, mod35ScheduledExports::ExportRunState &state,
                         const OptionReader &option,
                         const std::function<QString(const QString &)> &expand,
                         const std::function<void()> &yield = {});
// The outcome of one header's test; throws when the option cannot be read
// as the header's kind.
bool HeaderTest(const QString &name, const QString &condition, const OptionReader &option);

// --- Query assembly.
// conditions: 21 entries, 1 to 20 used.
QString ReplaceWhereTokens(const QString &text, const QStringList &conditions,
                           const std::function<void()> &yield = {});
// The finished data query; expand replaces the custom-option placeholders.
QString AssembleDataQuery(const QString &query, const mod35ScheduledExports::ExportRunState &state,
                          const std::function<QString(const QString &)> &expand,
                          const std::function<void()> &yield = {});

// --- Pre- and post-export lines.
enum class LineKind { Skip, Command, View };
struct ScriptLine {
  LineKind kind = LineKind::Skip;
  QString text;     // the command, or the view's select text
  QString viewName; // views only
  QString trimmed;  // the line without its spaces
};
ScriptLine ReadScriptLine(const QString &line, bool preExport);

// --- Field options and group queries.
struct FieldOptions {
  int width = 0;
  QString numberFormat = QStringLiteral("0");
  QString trueText, falseText, dateFormat, dateMask, format2, padCharacter;
};
FieldOptions FieldOptionsOf(int rawWidth, const QString &format1, const QString &format2);
// What "{SELECTDATA}" stands for in the header and footer queries.
QString SelectDataReplacement(const QString &dataQuery, int databaseFormat);

// The caption of a column: with cutAtMarker the text before the first
// "_____", otherwise every "_____" as one "_".
QString CleanFieldName(const QString &name, bool cutAtMarker);

} // namespace exportscripts
