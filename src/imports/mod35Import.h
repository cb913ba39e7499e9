#pragma once
// The record reading of every importer and the field catalogue of every
// import kind.
//
// How an importer reads one record's fields:
//
//   1. The run has loaded the kind's catalogue (LoadImportFields) before it
//      calls the importer; look up the numbers of the fields once, by name:
//        const int fName = mod35Import::ImportFieldNumber("Customer Name");
//      (the name is the caption without "*", with the built-in words: see
//      ImportFieldCatalogue::names).
//   2. Walk the intermediate file with ImportRecordWalk (below): it counts
//      the records (gImportRecordCount: the lines, less the header line)
//      and, for each line, sets the record context (gImportRecordFields,
//      gImportFieldMap, gImportRecordNumber from 1) as BeginImportRecord
//      does for an importer that reads the file itself.
//   3. For each record, read every value through a reader by field number:
//        QString name = mod35Import::ReadImportText(fName, 70, QString());
//        double rate = mod35Import::ReadImportNumber(fRate, 0, 100, 3, 0);
//      A reader never raises and never refuses a record: it applies the
//      default of a field the file does not supply, limits and converts the
//      value, and writes one "Warning: Record n of m: Field X: ..." line for
//      every value it had to change. Whether a record is refused is the
//      importer's choice: ImportDataError(": Field " + ImportFieldName(f) +
//      ": No value") writes the refusal line. A key number that must not be
//      clamped onto another account is read with ReadImportKeyNumber, which
//      refuses the record itself.
//   4. Before each statement on the shop database, store it in
//      gImportLastSQL (the run names it when an error ends the import).
//   5. Last, once per line: ShowImportProgress("Importing Record"). The
//      completion line takes its counts from ImportCountsText.
//
// Everything here runs on the program's one thread; the record context and
// the catalogue are the run's (and the import setup's) shared state.

#include "imports/ImportIntermediateFile.h"
#include "imports/ImportKinds.h"

#include "core/Variant.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mod35Import {

// --- Record context, filled by the importer for each line.
// The current line split at code 11; column c (from 1) is element c-1.
extern QStringList gImportRecordFields;
// The field map of the running import (copied in for every line).
extern ImportFieldMap gImportFieldMap;
// The current record (from 1) and the number of records of the file.
extern qint32 gImportRecordNumber;
extern qint32 gImportRecordCount;
// The statement the running import last sent to the shop database.
extern QString gImportLastSQL;
// The data-source label the run sets before each source ("" for a single
// source, else "Data Source i of n: " and what the source is).
extern QString gImportDataSourceLabel;
// Whether a single-line text field loses one carriage return at its end
// (shop option "ImportRemoveTrailingCarriageReturn", off unless set; read
// by LoadImportFields).
extern bool gImportRemoveTrailingCarriageReturn;

// Adds 1 to gImportRecordNumber and sets the record's fields and the map.
void BeginImportRecord(const QStringList &fields, const ImportFieldMap &fieldMap);

// The walk over an importer's file that steps 2 and 3 above describe:
//   mod35Import::ImportRecordWalk walk(call);   // counts the records
//   while (walk.next()) {                       // sets the record context
//     if (walk.blank()) { ImportDataError(": Blank row"); ...; continue; }
//     ...
//   }
class ImportRecordWalk {
public:
  // Counts the file's records (letting window events run meanwhile) and
  // opens it for the walk. Raises rt::RuntimeError 75 when the file cannot
  // be opened.
  explicit ImportRecordWalk(const ImportCall &call);
  // The next record: false at the end of the file.
  bool next();
  // Whether the current line is empty.
  bool blank() const { return blank_; }

private:
  importfile::Reader reader_;
  ImportFieldMap map_;
  bool blank_ = false;
};

// The counts of an importer's completion line: "2 Records Added, 1 Record
// Updated, 0 Records Skipped".
QString ImportCountsText(qint32 added, qint32 updated, qint32 skipped);

// --- The catalogue loaded last, by the run or by the import setup.
const ImportFieldCatalogue &ImportFields();
// Puts a catalogue in place as a load does (a run's importer that brings
// its own catalogue).
void SetImportFields(const ImportFieldCatalogue &catalogue);

// Fills the catalogue for an import kind (0 to 25 and 27): captions, alias
// lists, help texts and names, with the shop's words, money range, decimal
// places and statuses of this moment. Any other kind leaves the catalogue
// as it was. Raises (rt::RuntimeError, ado::Error) when the shop option
// "DecimalPlaces" cannot give a decimal count or the statuses cannot be
// read; the catalogue is then unchanged.
void LoadImportFields(int importType);

// The number (from 1) of the loaded catalogue's field with this name (its
// caption without "*"; the shop's own word or the built-in one both do),
// 0 when the catalogue has none.
int ImportFieldNumber(const QString &name);
// The column (from 1) of the current record that supplies the named field,
// 0 when the file does not supply it.
int ImportFieldColumn(const QString &name);
// The display name of field n: its caption with every "*" removed.
QString ImportFieldName(int fieldNumber);
// Whether the file supplies field n.
bool ImportFieldSupplied(int fieldNumber);

// --- Readers. Each takes the catalogue field number first, reads the
// current record only and writes at most one warning line.
bool ReadImportBoolean(int FieldNumber, bool DefaultValue);
// An account given as a number or as a quick code (looked up); 0 to 9999999.
qint32 ReadImportCustomerNumber(int FieldNumber);
qint32 ReadImportVendorNumber(int FieldNumber);
// A date without its time, or DefaultValue unchanged.
rt::Variant ReadImportDate(int FieldNumber, const rt::Variant &DefaultValue);
// Rounded (halves away from zero), then held within the bounds. The cell is
// read in the regional number format: the currency sign and the regional
// thousands separator are dropped, a regional decimal comma stays one.
double ReadImportNumber(int FieldNumber, double MinimumValue, double MaximumValue, qint32 Decimals,
                        double DefaultValue);
// A whole key number (an account number, ...) that must lie within the
// bounds: outside them the record is refused with "Data Error: Record n of
// m: Field X: Number outside of valid range" and the result is empty.
std::optional<qint32> ReadImportKeyNumber(int FieldNumber, qint32 MinimumValue, qint32 MaximumValue,
                                          qint32 DefaultValue);
// A quick code to be stored: at most 7 characters, first a letter A-Z.
QString ReadImportQuickCode(int FieldNumber, const QString &DefaultValue);
// MaximumLength 0: an unlimited, multi-line text ("{TAB}", "{CRLF}" decoded).
QString ReadImportText(int FieldNumber, qint32 MaximumLength, const QString &DefaultValue);

// --- Log lines of the importers.
// "Warning: Record n of m: Field " + name of field n + reason.
void ImportWarning(int fieldNumber, const QString &reason);
// "Data Error: Record n of m" + reason (reason begins with ": ").
void ImportDataError(const QString &reason);
// "Warning: " + text, a line about the run rather than one record (the
// geographic data's notices).
void ImportNotice(const QString &text);
// The per-record progress: the data-source label and the text, with the
// record number and count.
void ShowImportProgress(const QString &ProgressText);

// --- Words the importers share. Numbers go into SQL text through
// mod35General::SQLDecimal, which writes "." whatever the region.
// The payment method code (0 to 12) that a word of an import file names:
// spaces removed and upper-cased first; the empty text is cash (0), a word
// that names no method is other (12).
int PaymentMethodCode(const QString &word);
// The language code of a language word (spaces removed, upper-cased):
// "F" French, "S" Spanish, the empty text English and any other word.
QString ImportLanguageCode(const QString &word);
// A notes text with an imported note added: unchanged when the note is
// empty or already part of it (exactly), else the note on a line of its own
// after it (the note alone when the notes are empty).
QString AppendImportNote(const QString &notes, const QString &note);

} // namespace mod35Import
