#pragma once
// The export file options of a scheduled export as the Standard Options page
// edits them, free of windows: the file type list and the lists that follow
// the destination (what to do when the file exists, the trigger file), the
// per-field format lists that follow the file type, the file name's
// wildcards and the running-number box, the passwords that apply, the checks
// of a save, the keys it writes and their loading.
#include "exportsetup/ExportSaveFailure.h"
#include "setupkit/OptionAccess.h"

#include <QList>
#include <QString>
#include <optional>

namespace exportsetup {

extern const QString kNotApplicable;

// ExportFileTypeCode, the item data of the file type list.
enum : int {
  ftCommaCsv = 0,
  ftCommaTxt = 1,
  ftFieldDelimited = 2,
  ftExcelXls = 3,
  ftExcelXlsb = 4,
  ftExcelXlsx = 5,
  ftTabTxt = 6,
  ftXML = 7,
  ftFixedWidth = 9,
  ftTabTab = 12,
  ftSemicolon = 13,
  // Tab-separated values under the extension "tsv": a code of its own, so
  // that the entry writes tabs (and not the semicolons of 13) and is chosen
  // again when the export is reopened.
  ftTabTsv = 14,
};

// ExportDestinationCode, the sub-page of the destination page.
enum : int { dkFolder = 0, dkFTP = 1, dkEmail = 2, dkWeb = 3, dkSQL = 4 };

struct ListEntry {
  QString text;
  int data = 0;
};

// The file type list in its order (captions "Name (.ext)").
QList<ListEntry> FileTypeEntries();
// The extension a file type starts with.
QString DefaultExtension(int fileType);
// The Excel types take a file password.
bool TakesFilePassword(int fileType);

// A list refilled by the keeping rule: the row of the first entry whose item
// data is the remembered code, else the first row; -1 for an empty list.
int KeptRow(const QList<ListEntry> &entries, int rememberedCode);

// What to do when the file exists, by destination: the entries and whether
// the list is enabled (empty: the enabled state stays as it is).
struct FileExistsList {
  QList<ListEntry> entries;
  std::optional<bool> enabled;
};
FileExistsList FileExistsActionsFor(int destination);

// The trigger file name or extension box after a destination change: its
// text and whether it is enabled (nothing for the hidden destinations).
struct TriggerBox {
  QString text;
  bool enabled = true;
};
std::optional<TriggerBox> TriggerBoxFor(int destination, const QString &text);

// The per-field format lists by file type: the decimal separator list of
// currency and decimal fields is offered only for the text types that can
// choose it; the padding list's first item is "Pad Spaces" for fixed width
// and "No Padding" otherwise.
bool ShowsDecimalSeparator(int fileType);
QString PaddingItem(int fileType, const QString &item);

// --- The file name.
// The digits of the widest running-number wildcard the name holds (6 to 2),
// 0 with none. The match is exact and case-sensitive.
int CounterDigits(const QString &fileName);
struct NumberBox {
  bool enabled = false;
  int digits = 6;
  int maximum = 999999;
  int value = 1;
};
// The next-file-number box for a name: with a wildcard of N digits it
// takes the number modulo 10^N; without one it is disabled and keeps it.
NumberBox NumberBoxFor(const QString &fileName, int number);
// The name box left: characters a file name may not hold removed, only the
// widest running-number wildcard kept, {yymmdd} beside {yyyymmdd} and
// {hhmm} beside {hhmmss} removed.
QString CleanExportFileName(const QString &fileName);
// An extension or trigger name box left: the characters removed.
QString CleanFileNamePart(const QString &text);
// The items of the wildcard menu.
QStringList FileNameWildcards();

// --- The page's settings.
struct FileOptions {
  int fileType = ftCommaCsv;
  QString fileName;
  int nextFileNumber = 1;
  QString extension = QStringLiteral("csv");
  // A password box's text and, behind 30 asterisks, the stored value.
  QString filePasswordText = kNotApplicable, filePasswordTag;
  int existsAction = 1; // FileExistsActionCode
  QString triggerName, triggerExtension;
  int compression = 0; // FileCompressionCode: 0 none, 1 zip file
  QString zipPasswordText = kNotApplicable, zipPasswordTag;
};

// The stored keys (defaults for the missing ones); the password boxes by
// the stored-password rule, "Not Applicable" where the type or compression
// takes none.
FileOptions LoadFileOptions(const setupkit::OptionAccess &store);
// The password box after a file type or compression choice.
void ApplyFilePasswordRule(FileOptions &o);
void ApplyZipPasswordRule(FileOptions &o);

// The checks of a save for a folder, FTP or e-mail destination, in their
// order (the boxes are trimmed as the checks leave them).
std::optional<SaveFailure> CheckFileOptions(FileOptions &o, int destination);
// The password boxes' check, made on every save that stores them (enabled
// or not; a folder, FTP or e-mail destination): a new password the stored
// form cannot hold is refused rather than stored as another one.
std::optional<SaveFailure> CheckFilePasswords(const FileOptions &o, int destination);
// The ten keys in their order.
QList<setupkit::OptionWrite> FileOptionWrites(const FileOptions &o);

} // namespace exportsetup
