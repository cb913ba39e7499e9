/*
 * Walks the records of an import file and turns their cells into checked values, logging a warning
 * or data error where a value does not fit. ImportRecordWalk, or BeginImportRecord for an importer
 * that reads the file itself, fills the global record context; the readers then go from field
 * number to column through gImportFieldMap and from column to cell through cellOf. The field
 * catalogue supplies the numbers an importer looks up by name and the names the log lines show.
 * Context and catalogue are shared state, so a catalogue has to be loaded before field numbers are
 * looked up, and a record has to be current before a reader is called.
 */
#include "imports/mod35Import.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/ProcessStop.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/ImportProgress.h"

#include <QElapsedTimer>
#include <cmath>

namespace mod35Import {

QStringList gImportRecordFields;
ImportFieldMap gImportFieldMap;
// BeginImportRecord only adds 1 here and never resets the number or sets the count. An importer
// that does without ImportRecordWalk therefore has to set both before its first record, or the
// "Record n of m" lines are wrong.
qint32 gImportRecordNumber = 0;
qint32 gImportRecordCount = 0;
QString gImportLastSQL;
QString gImportDataSourceLabel;
bool gImportRemoveTrailingCarriageReturn = false;

namespace {

// The one catalogue object, built on first use. ImportFields() hands out a reference to it, so a
// reference kept across SetImportFields shows the new contents.
ImportFieldCatalogue &catalogue() {
  static ImportFieldCatalogue c;
  return c;
}

// Markers that stand for characters inside a cell. ReadImportText turns {QUOTE} back in every
// supplied cell, but {TAB} and {CRLF} only in texts without a length limit.
const QString kQuote = QStringLiteral("{QUOTE}");
const QString kTab = QStringLiteral("{TAB}");
const QString kCRLF = QStringLiteral("{CRLF}");
const QString kCR = QStringLiteral("\r");
const QString kNewLine = QStringLiteral("\r\n");
// How often the per-record progress looks at the clock of its line.
constexpr qint64 kProgressLookMs = 100;

QString recordPrefix() {
  return QStringLiteral("Record %1 of %2").arg(gImportRecordNumber).arg(gImportRecordCount);
}

// The cell of a supplied field; a column beyond the record reads as empty.
QString cellOf(int column) {
  return column >= 1 && column <= gImportRecordFields.size()
             ? gImportRecordFields[qsizetype(column - 1)]
             : QString();
}

// Accepts plain A to Z only, so callers upper-case the text first; an accented capital does not
// count as a letter here.
bool isCapitalLetter(const QString &text) {
  return !text.isEmpty() && text[0] >= QLatin1Char('A') && text[0] <= QLatin1Char('Z');
}

// The number that stands in a cell, read in the regional format: every
// "$", the regional currency sign and the regional thousands separators are
// dropped first; a separator that is also the decimal separator stays.
double cellNumber(QString cell) {
  const rt::RegionalProvider &r = rt::regional();
  const QString decimal = r.GetSetting(rt::LocaleItem::SDECIMAL);
  cell.remove(QLatin1Char('$'));
  for (int item : {int(rt::LocaleItem::SCURRENCY), int(rt::LocaleItem::STHOUSAND),
                   int(rt::LocaleItem::SMONTHOUSANDSEP)}) {
    const QString s = r.GetSetting(item);
    // Where the thousands separator is also the decimal separator, dropping it would turn "12.50"
    // into 1250. With "." for thousands and "," for decimals, "$1.234,50" becomes "1234,50" before
    // the conversion.
    if (!s.isEmpty() && s != decimal && !decimal.contains(s)) {
      cell.remove(s);
    }
  }
  return gMath().ToNumber(rt::Variant(cell));
}

// The seven steps of the customer and vendor number readers.
qint32 readAccountNumber(int FieldNumber, const QString &what, const QString &table,
                         const QString &numberColumn, const QString &codeColumn) {
  // Stays 0 when the file does not supply the field, which passes the range check below and gives
  // account 0 without a warning.
  double number = 0;
  const int column = gImportFieldMap.column(FieldNumber);
  if (column != 0) {
    QString text = rt::UCase(rt::Trim(cellOf(column)));
    if (text.size() > 7) {
      ImportWarning(FieldNumber, QStringLiteral(": ") + what + text +
                                     QStringLiteral(" too long (Defaulted to last 7 characters)"));
    }
    // The end of the text is kept, not its start: "0012345678" becomes "2345678". The second Trim
    // removes a blank that the cut may have left in front.
    text = rt::Trim(text.right(7));
    if (isCapitalLetter(text)) {
      // A leading letter marks a quick code, which is looked up in the shop. No blank is added
      // between gNoLockHint and WHERE, so the hint has to bring its own or be empty.
      gImportLastSQL = QStringLiteral("SELECT ") + numberColumn + QStringLiteral(" FROM ") + table +
                       QStringLiteral(" ") + gNoLockHint + QStringLiteral("WHERE ") + codeColumn +
                       QStringLiteral("='") + mod35General::QuoteSQLText(text) +
                       QStringLiteral("'");
      std::optional<double> found;
      try {
        ado::Recordset rs = gShopReadConnection.OpenReadOnly(gImportLastSQL);
        if (!rs.Eof()) {
          // Only the first row is read, so if several accounts share a code, the one the database
          // returns first is taken.
          found = gMath().ToNumber(rs.value(0));
        }
      } catch (const std::exception &) {
        // A failed look-up counts as not found.
      }
      if (!found) {
        ImportWarning(FieldNumber, QStringLiteral(": ") + what + text +
                                       QStringLiteral(" not found (Defaulted to account 0000000)"));
        return 0;
      }
      number = *found;
    } else {
      // Halves go to the even neighbour here: "12.5" gives 12 and "13.5" gives 14.
      number = rt::BankersRound(gMath().ToNumber(rt::Variant(text)));
    }
  }
  // The range is tested on the double, before the conversion to qint32, because converting a value
  // that does not fit is undefined. It also covers a number that came from the look-up.
  if (number >= 0 && number <= 9999999) {
    return qint32(number);
  }
  ImportWarning(FieldNumber, QStringLiteral(": ") + what +
                                 rt::Format(rt::Variant(number), QStringLiteral("0000000")) +
                                 QStringLiteral(" outside of valid range (Defaulted to account "
                                                "0000000)"));
  return 0;
}

// A text ends at its first NUL character, as the shop's programs read it: a
// cell that holds one is cut there, once, with a warning for each field that
// is read from it.
void cutCellsAtNul() {
  for (qsizetype c = 0; c < gImportRecordFields.size(); ++c) {
    const qsizetype nul = gImportRecordFields[c].indexOf(QChar(u'\0'));
    if (nul < 0) {
      continue;
    }
    gImportRecordFields[c].truncate(nul);
    // Several fields may be mapped to the same column, so the search goes on after the first match
    // and warns for each of them.
    for (int f = 1; f <= gImportFieldMap.count(); ++f) {
      if (gImportFieldMap.column(f) == int(c + 1)) {
        ImportWarning(f, QStringLiteral(": Text holds a NUL character (Text was cut at the NUL)"));
      }
    }
  }
}

} // namespace

void BeginImportRecord(const QStringList &fields, const ImportFieldMap &fieldMap) {
  gImportRecordFields = fields;
  gImportFieldMap = fieldMap;
  ++gImportRecordNumber;
  // Has to come last: the warnings it writes need the new record's number and map as well as its
  // cells.
  cutCellsAtNul();
}

// Opens the file first, so that a failure is raised before the count is spent on it, then counts
// the lines, steps over the header and skips the records stored by an earlier run. Afterwards
// gImportRecordNumber is the number of records skipped, and the first next() makes the following
// one current.
ImportRecordWalk::ImportRecordWalk(const ImportCall &call) : map_(call.fieldMap) {
  gImportRecordNumber = 0;
  gImportRecordCount = 0;
  if (!reader_.open(call.intermediateFile)) {
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: cannot open \"") +
                                   call.intermediateFile + QStringLiteral("\""));
  }
  gImportRecordCount = qint32(importfile::CountLines(
      call.intermediateFile, [] { processHost().processEventsWhileBusy(); }));
  // The header is taken off before the resume mark is applied, so the mark counts data records
  // only. A file of 101 lines with a header gives a count of 100.
  if (gImportRecordCount != 0 && call.firstRow) {
    reader_.nextLine();
    --gImportRecordCount;
  }
  // A source taken up again after a stop: the records its mark covers are
  // in the shop already.
  const qint32 resumeAfter = importprogress::ResumeAfter();
  if (resumeAfter > 0) {
    mod35Scheduler::WriteProcessLog(
        QStringLiteral("Resuming the import of \"") + importprogress::SourceDisplayName() +
            QStringLiteral("\" after record %1 of %2").arg(resumeAfter).arg(gImportRecordCount),
        1, -1, 0, 0, QString());
    // With a mark of 40 and a count of 100, 40 lines are passed over and the first next() delivers
    // record 41 of 100. The atEnd test ends the loop when the file holds fewer records than the
    // mark.
    while (gImportRecordNumber < resumeAfter && !reader_.atEnd()) {
      reader_.nextLine();
      ++gImportRecordNumber;
      if (gImportRecordNumber % 1000 == 0) {
        processHost().processEventsWhileBusy();
      }
    }
  }
}

// Makes the following line the current record, replacing the whole record context. At the end of
// the file the reader is closed and the context keeps the last record, so a late log line would
// still name that one.
bool ImportRecordWalk::next() {
  // Between two records, where a crash leaves the records stored so far
  // and the mark that counts them: on the program's stop the import leaves
  // here, and the next run takes the file up after the last record stored.
  processstop::throwIfRequested();
  if (reader_.atEnd()) {
    reader_.close();
    return false;
  }
  // The fields are read into the record context in place, reusing its
  // storage from record to record.
  reader_.nextRecord(gImportRecordFields);
  // Decided before the cells are cut at a NUL, so a line whose only cell begins with a NUL is not
  // blank, although its cell then reads as empty.
  blank_ = gImportRecordFields.size() == 1 && gImportRecordFields[0].isEmpty();
  // Copied anew for each record, so a change an importer makes to the global map lasts for the
  // current record only.
  gImportFieldMap = map_;
  ++gImportRecordNumber;
  cutCellsAtNul();
  return true;
}

QString ImportCountsText(qint32 added, qint32 updated, qint32 skipped) {
  auto count = [](qint32 n, const char *what) {
    return QString::number(n) +
           (n == 1 ? QStringLiteral(" Record ") : QStringLiteral(" Records ")) +
           QLatin1String(what);
  };
  return count(added, "Added") + QStringLiteral(", ") + count(updated, "Updated") +
         QStringLiteral(", ") + count(skipped, "Skipped");
}

const ImportFieldCatalogue &ImportFields() {
  return catalogue();
}

void SetImportFields(const ImportFieldCatalogue &c) {
  // Field numbers are positions in the catalogue, so numbers looked up before this call may not
  // fit the new one and have to be looked up again.
  catalogue() = c;
}

int ImportFieldNumber(const QString &name) {
  const ImportFieldCatalogue &c = catalogue();
  // The built-in names are searched completely before the shop's captions. If a shop's word equals
  // another field's built-in name, the built-in name wins, so a change of wording cannot redirect
  // an importer's look-up.
  for (int f = 1; f <= c.count(); ++f) {
    const ImportFieldEntry e = c.entry(f);
    if (e.name == name) {
      return f;
    }
  }
  // The shop's own word in place of the built-in one.
  for (int f = 1; f <= c.count(); ++f) {
    if (ImportFieldName(f) == name) {
      return f;
    }
  }
  return 0;
}

int ImportFieldColumn(const QString &name) {
  return gImportFieldMap.column(ImportFieldNumber(name));
}

QString ImportFieldName(int fieldNumber) {
  // value() gives an empty text for a number outside the catalogue, so field number 0 yields an
  // empty name and not an access beyond the list.
  QString caption = catalogue().captions.value(qsizetype(fieldNumber - 1));
  return caption.remove(QLatin1Char('*'));
}

bool ImportFieldSupplied(int fieldNumber) {
  return gImportFieldMap.column(fieldNumber) != 0;
}

void ImportWarning(int fieldNumber, const QString &reason) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("Warning: ") + recordPrefix() +
                                      QStringLiteral(": Field ") + ImportFieldName(fieldNumber) +
                                      reason,
                                  2, -1, 0, 0, QString());
}

void ImportDataError(const QString &reason) {
  // Only writes the line. Control goes back to the caller, which has to drop the record itself;
  // ReadImportKeyNumber signals this with an empty result.
  mod35Scheduler::WriteProcessLog(QStringLiteral("Data Error: ") + recordPrefix() + reason, 2, -1,
                                  0, 0, QString());
}

void ImportNotice(const QString &text) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("Warning: ") + text, 2, -1, 0, 0, QString());
}

bool ReadImportBoolean(int FieldNumber, bool DefaultValue) {
  const int column = gImportFieldMap.column(FieldNumber);
  if (column == 0) {
    // The default is only for a field without a column. A supplied cell that is empty does not get
    // it and goes through the tests below.
    return DefaultValue;
  }
  const QString text = rt::UCase(rt::Trim(cellOf(column)));
  static const QStringList yes = {QStringLiteral("YES"),  QStringLiteral("Y"),
                                  QStringLiteral("TRUE"), QStringLiteral("T"),
                                  QStringLiteral("1"),    QStringLiteral("-1")};
  static const QStringList no = {QStringLiteral("NO"), QStringLiteral("N"), QStringLiteral("FALSE"),
                                 QStringLiteral("F"), QStringLiteral("0")};
  if (yes.contains(text)) {
    return true;
  }
  if (no.contains(text)) {
    return false;
  }
  // Numbers other than the listed ones count by value: "2" is true, while "00" comes to zero and
  // ends in the warning.
  if (gMath().ToNumber(rt::Variant(text)) != 0) {
    return true;
  }
  ImportWarning(FieldNumber, QStringLiteral(": Not a boolean value (Defaulted to False)"));
  return false;
}

qint32 ReadImportCustomerNumber(int FieldNumber) {
  return readAccountNumber(FieldNumber, QStringLiteral("Customer Number "),
                           QStringLiteral("Customers"), QStringLiteral("CustNo"),
                           QStringLiteral("CustCode"));
}

qint32 ReadImportVendorNumber(int FieldNumber) {
  return readAccountNumber(FieldNumber, QStringLiteral("Vendor Number "), QStringLiteral("Vendors"),
                           QStringLiteral("VendNo"), QStringLiteral("VendCode"));
}

rt::Variant ReadImportDate(int FieldNumber, const rt::Variant &DefaultValue) {
  const int column = gImportFieldMap.column(FieldNumber);
  if (column == 0) {
    return DefaultValue;
  }
  const QString cell = cellOf(column);
  try {
    if (rt::IsDate(rt::Variant(cell))) {
      // Fix cuts off the fraction that holds the time of day: 45000.75 becomes 45000.
      return rt::Variant::fromDate(rt::Fix(rt::CDate(rt::Variant(cell))));
    }
  } catch (const rt::RuntimeError &) {
    // Not a date after all: the default, with the warning below.
  }
  // An empty cell takes the default silently. The cell is not trimmed, so one holding only blanks
  // is reported when it fails as a date.
  if (!cell.isEmpty()) {
    ImportWarning(FieldNumber, QStringLiteral(": Invalid date"));
  }
  return DefaultValue;
}

double ReadImportNumber(int FieldNumber, double MinimumValue, double MaximumValue, qint32 Decimals,
                        double DefaultValue) {
  const int column = gImportFieldMap.column(FieldNumber);
  double value = column == 0 ? DefaultValue : cellNumber(cellOf(column));
  // Rounding comes before the bounds, so 100.0004 with 3 decimals and a maximum of 100 becomes 100
  // and passes without a warning. The default takes the same path and is clamped too if it lies
  // outside the bounds.
  value = gMath().Round(value, Decimals);
  if (value < MinimumValue) {
    ImportWarning(FieldNumber,
                  QStringLiteral(": Number outside of valid range (Defaulted to minimum value)"));
    return MinimumValue;
  }
  if (value > MaximumValue) {
    ImportWarning(FieldNumber,
                  QStringLiteral(": Number outside of valid range (Defaulted to maximum value)"));
    return MaximumValue;
  }
  return value;
}

std::optional<qint32> ReadImportKeyNumber(int FieldNumber, qint32 MinimumValue, qint32 MaximumValue,
                                          qint32 DefaultValue) {
  const int column = gImportFieldMap.column(FieldNumber);
  const double value =
      column == 0 ? double(DefaultValue) : gMath().Round(cellNumber(cellOf(column)), 0);
  // The default is checked like a cell, so a default outside the bounds refuses every record of a
  // file that lacks the field. Testing the double first also keeps the conversion below within
  // qint32.
  if (value < MinimumValue || value > MaximumValue) {
    ImportDataError(QStringLiteral(": Field ") + ImportFieldName(FieldNumber) +
                    QStringLiteral(": Number outside of valid range"));
    return std::nullopt;
  }
  return qint32(value);
}

QString ReadImportQuickCode(int FieldNumber, const QString &DefaultValue) {
  const int column = gImportFieldMap.column(FieldNumber);
  if (column == 0) {
    return DefaultValue;
  }
  QString text = rt::UCase(rt::Trim(cellOf(column)));
  if (text.size() > 7) {
    ImportWarning(FieldNumber,
                  QStringLiteral(": Quick Code too long (Defaulted to first 7 characters)"));
  }
  // Cuts from the front, unlike the account readers, which keep the end. The second Trim matters
  // when the cut falls after a blank: "ABCDEF GH" is cut to "ABCDEF " and stored as "ABCDEF".
  text = rt::Trim(text.left(7));
  if (!text.isEmpty() && !isCapitalLetter(text)) {
    ImportWarning(FieldNumber, QStringLiteral(": Invalid Quick Code (Defaulted to no Quick Code)"));
    return QString();
  }
  return text;
}

QString ReadImportText(int FieldNumber, qint32 MaximumLength, const QString &DefaultValue) {
  const int column = gImportFieldMap.column(FieldNumber);
  QString text = DefaultValue;
  if (column != 0) {
    text = cellOf(column);
    // Every marker begins with a brace: most cells have none to turn back.
    if (text.contains(QLatin1Char('{'))) {
      // Decoded before the length is measured, so the marker counts as one character: "12{QUOTE}
      // belt" has 14 characters in the file and 8 against the limit.
      text.replace(kQuote, QStringLiteral("\""));
    }
    text = rt::Trim(text);
  }
  // Done before the length check, so the carriage return does not use up a place: "ABCDEFG"
  // followed by one fits a limit of 7. Just one is removed, and multi-line texts are left alone.
  if (gImportRemoveTrailingCarriageReturn && MaximumLength != 0 && text.endsWith(kCR)) {
    text.chop(1);
  }
  if (MaximumLength != 0) {
    if (text.size() <= MaximumLength) {
      return text;
    }
    ImportWarning(FieldNumber, QStringLiteral(": Text too long (Text was truncated)"));
    return rt::Trim(text.left(MaximumLength));
  }
  QString lines;
  if (text.contains(QLatin1Char('\r'))) {
    lines.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      lines += text[i];
      // A carriage return without a line feed gets one, also at the very end of the text; an
      // existing pair stays as it is. "a\rb" becomes "a\r\nb".
      if (text[i] == QLatin1Char('\r') &&
          (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n'))) {
        lines += QLatin1Char('\n');
      }
    }
  } else {
    lines = text;
  }
  if (lines.contains(QLatin1Char('{'))) {
    lines.replace(kTab, QStringLiteral("\t"));
    lines.replace(kCRLF, kNewLine);
  }
  return rt::Trim(lines);
}

void ShowImportProgress(const QString &ProgressText) {
  // The progress line changes at most once a second, and the time it is
  // worked out from is the database server's (a round trip to a server):
  // it is looked at every few records' worth of time, and in between only
  // the program's events run. A new caption, the first record and the last
  // always go to the line.
  static QElapsedTimer sinceShown;
  // Compares without joining the two parts for each record. The size test is what makes the start
  // and end tests exact: without it a longer caption with the same start and end would match.
  const bool sameCaption =
      gProgressCaption.size() == gImportDataSourceLabel.size() + ProgressText.size() &&
      gProgressCaption.startsWith(gImportDataSourceLabel) &&
      gProgressCaption.endsWith(ProgressText);
  if (gProgressStarted && sameCaption && gImportRecordNumber < gImportRecordCount &&
      sinceShown.isValid() && sinceShown.elapsed() < kProgressLookMs) {
    processHost().processEventsWhileBusy();
    return;
  }
  // Restarted only when the line is really looked at, so the skipped calls in between do not keep
  // pushing the next look away.
  sinceShown.start();
  gProgressCaption = gImportDataSourceLabel + ProgressText;
  mod35Scheduler::ShowProcessProgress(gImportRecordNumber, gImportRecordCount, false);
}

QString ImportLanguageCode(const QString &word) {
  // Compares as is: unlike PaymentMethodCode, it neither upper-cases nor removes blanks, so
  // "french" would give the empty code. The caller has to prepare the word.
  if (word == QLatin1String("F") || word == QLatin1String("FRENCH")) {
    return QStringLiteral("F");
  }
  if (word == QLatin1String("S") || word == QLatin1String("SPANISH")) {
    return QStringLiteral("S");
  }
  return QString();
}

QString AppendImportNote(const QString &notes, const QString &note) {
  // Keeps a repeated import from adding the same note twice. The test is for a case-sensitive part
  // of the text, so the note "Call" is also taken as present in "Call back Monday".
  if (note.isEmpty() || notes.contains(note)) {
    return notes;
  }
  return notes.isEmpty() ? note : notes + QStringLiteral("\r\n") + note;
}

int PaymentMethodCode(const QString &word) {
  QString w = rt::UCase(word);
  // Only blanks are removed, so the table's keys must be upper case without blanks: "Debit Card"
  // becomes "DEBITCARD" and gives 2, and "Debit-Card" falls to 12. A word of blanks ends up empty
  // and matches the first entry.
  w.remove(QLatin1Char(' '));
  static const QHash<QString, int> codes = {
      {QString(), 0},
      {QStringLiteral("CASH"), 0},
      {QStringLiteral("CHECK"), 1},
      {QStringLiteral("CHEQUE"), 1},
      {QStringLiteral("DEBIT"), 2},
      {QStringLiteral("DEBITCARD"), 2},
      {QStringLiteral("AMEX"), 3},
      {QStringLiteral("AMERICANEXPRESS"), 3},
      {QStringLiteral("DINER"), 4},
      {QStringLiteral("DINERS"), 4},
      {QStringLiteral("DINERSCLUB"), 4},
      // The help of the payment fields offers 'Diners Card'.
      {QStringLiteral("DINERSCARD"), 4},
      {QStringLiteral("DISCOVER"), 5},
      {QStringLiteral("DISCOVERCARD"), 5},
      {QStringLiteral("JCB"), 6},
      {QStringLiteral("MC"), 7},
      {QStringLiteral("MASTERCARD"), 7},
      {QStringLiteral("VISA"), 8},
      {QStringLiteral("PAYPAL"), 9},
      {QStringLiteral("CREDIT"), 10},
      {QStringLiteral("CREDITNOTE"), 10},
      {QStringLiteral("CREDITMEMO"), 10},
      {QStringLiteral("ACCOUNT"), 11},
      {QStringLiteral("ACCT"), 11},
  };
  return codes.value(w, 12);
}

} // namespace mod35Import
