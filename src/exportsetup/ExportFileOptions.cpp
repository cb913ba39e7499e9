/*
 * Holds the rules behind the file settings of a scheduled export, with no widgets involved.
 * LoadFileOptions turns stored keys into a FileOptions value, the check and rule functions adjust
 * or refuse it, and FileOptionWrites turns it back into keys. A password travels as a pair: the
 * box text, and a tag with the stored form that counts only while the text is the placeholder. The
 * checks belong before the writes, because the writes refuse nothing. Lists are handed out as text
 * and code, and KeptRow carries a choice over by its code when a list is refilled.
 */
#include "exportsetup/ExportFileOptions.h"

#include "core/Variant.h"
#include "core/clsMath.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/mod35General.h"
#include "setupkit/ScheduleModel.h"

#include <cmath>

namespace exportsetup {

// Serves both as the text shown in a box and as the marker that nothing applies; the comparisons
// are exact, so changing the wording changes both roles.
const QString kNotApplicable = QStringLiteral("Not Applicable");

namespace {

// Widest first: CounterDigits stops at the first hit and CleanExportFileName removes what comes
// later, so both depend on this order.
const char *const kCounters[] = {"{######}", "{#####}", "{####}", "{###}", "{##}"};

// Rounds to the nearest whole number. The limit of 2e9 keeps the result inside an int; anything
// beyond it, or not finite, becomes 0 and not the default of the key.
int wholeOf(const rt::Variant &v) {
  const double n = gMath().ToNumber(v);
  return std::isfinite(n) && std::fabs(n) < 2e9 ? int(std::llround(n)) : 0;
}

// The stored-password rule of the password boxes.
QString storedPasswordFor(const QString &text, const QString &tag) {
  // The marker is tested before encryption, otherwise its words would be stored as a password.
  if (text == kNotApplicable) {
    return QString();
  }
  // An untouched placeholder hands back the stored form as it was, so saving again does not
  // encrypt it a second time.
  if (text == setupkit::passwordPlaceholder()) {
    return tag;
  }
  // Spaces around a new password are dropped, and one made of spaces alone is stored as empty.
  const QString plain = text.trimmed();
  return plain.isEmpty() ? QString() : gEncryptionLegacy().EncryptPassword(plain);
}

} // namespace

// Rows and codes are independent: row 3, for instance, holds code 9. Select and store by the item
// data, not by the row.
QList<ListEntry> FileTypeEntries() {
  return {{QStringLiteral("Comma-Separated Values (.csv)"), ftCommaCsv},
          {QStringLiteral("Comma-Separated Values (.txt)"), ftCommaTxt},
          {QStringLiteral("Field-Delimited (.txt)"), ftFieldDelimited},
          {QStringLiteral("Fixed-Width (.txt)"), ftFixedWidth},
          {QStringLiteral("Microsoft Excel (.xls)"), ftExcelXls},
          {QStringLiteral("Microsoft Excel (.xlsb)"), ftExcelXlsb},
          {QStringLiteral("Microsoft Excel (.xlsx)"), ftExcelXlsx},
          {QStringLiteral("Semicolon-Separated Values (.ssv)"), ftSemicolon},
          {QStringLiteral("Tab-Separated Values (.tab)"), ftTabTab},
          {QStringLiteral("Tab-Separated Values (.tsv)"), ftTabTsv},
          {QStringLiteral("Tab-Separated Values (.txt)"), ftTabTxt},
          {QStringLiteral("XML (.xml)"), ftXML}};
}

// Types without a case here, such as ftCommaTxt, ftTabTxt and ftFixedWidth, share "txt" with any
// unknown code.
QString DefaultExtension(int fileType) {
  switch (fileType) {
  case ftCommaCsv:
    return QStringLiteral("csv");
  case ftExcelXls:
    return QStringLiteral("xls");
  case ftExcelXlsb:
    return QStringLiteral("xlsb");
  case ftExcelXlsx:
    return QStringLiteral("xlsx");
  case ftXML:
    return QStringLiteral("xml");
  case ftTabTab:
    return QStringLiteral("tab");
  case ftSemicolon:
    return QStringLiteral("ssv");
  case ftTabTsv:
    return QStringLiteral("tsv");
  default:
    return QStringLiteral("txt");
  }
}

bool TakesFilePassword(int fileType) {
  return fileType == ftExcelXls || fileType == ftExcelXlsb || fileType == ftExcelXlsx;
}

// The result may be a fallback, so a caller that needs a true match must compare the code at the
// returned row.
int KeptRow(const QList<ListEntry> &entries, int rememberedCode) {
  for (int i = 0; i < entries.size(); ++i) {
    if (entries.at(i).data == rememberedCode) {
      return i;
    }
  }
  return entries.isEmpty() ? -1 : 0;
}

// E-mail offers a single disabled entry with code 0, which neither of the folder and FTP entries
// uses. For the web and SQL destinations the list is empty and the enabled state is left alone.
FileExistsList FileExistsActionsFor(int destination) {
  switch (destination) {
  case dkFolder:
  case dkFTP:
    return {{{QStringLiteral("Abort Export"), 1}, {QStringLiteral("Overwrite File"), 2}}, true};
  case dkEmail:
    return {{{kNotApplicable, 0}}, false};
  default:
    return {{}, std::nullopt};
  }
}

// Coming back from e-mail, the marker text is blanked so that it cannot pass for a real file name;
// other text survives the change of destination.
std::optional<TriggerBox> TriggerBoxFor(int destination, const QString &text) {
  if (destination == dkEmail) {
    return TriggerBox{kNotApplicable, false};
  }
  if (destination == dkFolder || destination == dkFTP) {
    return TriggerBox{text == kNotApplicable ? QString() : text, true};
  }
  return std::nullopt;
}

bool ShowsDecimalSeparator(int fileType) {
  switch (fileType) {
  case ftFieldDelimited:
  case ftTabTxt:
  case ftXML:
  case ftFixedWidth:
  case 10:
  case ftTabTab:
  case ftSemicolon:
  case ftTabTsv:
    return true;
  default:
    return false;
  }
}

// Works in both directions, so an item can be converted again each time the file type changes.
// Text holding neither phrase comes back unchanged.
QString PaddingItem(int fileType, const QString &item) {
  QString t = item;
  if (fileType == ftFixedWidth) {
    return t.replace(QStringLiteral("No Padding"), QStringLiteral("Pad Spaces"));
  }
  return t.replace(QStringLiteral("Pad Spaces"), QStringLiteral("No Padding"));
}

// The braces are part of the match, so "{###}" is not found inside "{####}". The length less the
// two braces is the digit count: "{####}" has 6 characters and gives 4.
int CounterDigits(const QString &fileName) {
  for (const char *c : kCounters) {
    if (fileName.contains(QLatin1String(c))) {
      return int(qstrlen(c)) - 2;
    }
  }
  return 0;
}

NumberBox NumberBoxFor(const QString &fileName, int number) {
  NumberBox b;
  const int digits = CounterDigits(fileName);
  // Without a wildcard the remaining fields keep the defaults of NumberBox: disabled, 6 digits,
  // maximum 999999.
  if (digits == 0) {
    b.value = number;
    return b;
  }
  int modulus = 1;
  for (int i = 0; i < digits; ++i) {
    modulus *= 10;
  }
  b.enabled = true;
  b.digits = digits;
  b.maximum = modulus - 1;
  // For three digits the modulus is 1000, so 1234 becomes 234. Adding the modulus before the
  // second remainder lifts a negative number into range: -1 becomes 999.
  b.value = ((number % modulus) + modulus) % modulus;
  return b;
}

// Invalid characters go first, so the wildcard tests below look at the name as it will be
// returned.
QString CleanExportFileName(const QString &fileName) {
  QString t = mod35General::StripInvalidFilenameChars(fileName, false);
  // The widest running number wins; narrower ones would be replaced by
  // nothing the engine knows.
  for (int i = 0; i < 4; ++i) {
    // In a name with "{####}" and "{##}" the second is removed. Repeats of the widest one stay,
    // and the loop ends at index 3 because the last entry has nothing narrower after it.
    if (t.contains(QLatin1String(kCounters[i]))) {
      for (int j = i + 1; j < 5; ++j) {
        t.remove(QLatin1String(kCounters[j]));
      }
      break;
    }
  }
  if (t.contains(QLatin1String("{yyyymmdd}"))) {
    t.remove(QStringLiteral("{yymmdd}"));
  }
  if (t.contains(QLatin1String("{hhmmss}"))) {
    t.remove(QStringLiteral("{hhmm}"));
  }
  return t;
}

QString CleanFileNamePart(const QString &text) {
  return mod35General::StripInvalidFilenameChars(text, false);
}

QStringList FileNameWildcards() {
  return {QStringLiteral("{yyyymmdd}"), QStringLiteral("{yymmdd}"), QStringLiteral("{hhmmss}"),
          QStringLiteral("{hhmm}"),     QStringLiteral("{######}"), QStringLiteral("{#####}"),
          QStringLiteral("{####}"),     QStringLiteral("{###}"),    QStringLiteral("{##}")};
}

// Clears the marker only when it is there, so a password already typed, or a placeholder with its
// tag, survives a switch between two Excel types.
void ApplyFilePasswordRule(FileOptions &o) {
  if (TakesFilePassword(o.fileType)) {
    if (o.filePasswordText == kNotApplicable) {
      o.filePasswordText.clear();
    }
  } else {
    o.filePasswordText = kNotApplicable;
    o.filePasswordTag.clear();
  }
}

// Compression 1 is the zip file. For anything else the tag is cleared along with the text, so no
// stored password lingers behind the marker.
void ApplyZipPasswordRule(FileOptions &o) {
  if (o.compression == 1) {
    if (o.zipPasswordText == kNotApplicable) {
      o.zipPasswordText.clear();
    }
  } else {
    o.zipPasswordText = kNotApplicable;
    o.zipPasswordTag.clear();
  }
}

// Each field is read from the store, so the member defaults of FileOptions do not fill in for
// missing keys: a missing extension loads as empty, not as "csv".
FileOptions LoadFileOptions(const setupkit::OptionAccess &store) {
  auto text = [&](const char *key) {
    return rt::TextOf(store.get(QLatin1String(key), rt::Variant(QString())));
  };
  auto whole = [&](const char *key, int def) {
    return wholeOf(store.get(QLatin1String(key), rt::Variant(def)));
  };
  FileOptions o;
  o.fileType = whole("ExportFileType", 0);
  o.fileName = text("ExportFileName");
  o.nextFileNumber = whole("ExportNextFileNumber", 1);
  o.extension = text("ExportFileExtension");
  o.existsAction = whole("ExportFileExistsAction", 1);
  o.triggerName = text("ExportTriggerFileName");
  o.triggerExtension = text("ExportTriggerFileExtension");
  // Any stored value other than 1 is read as no compression.
  o.compression = whole("ExportFileCompression", 0) == 1 ? 1 : 0;
  // The box gets the placeholder while the tag keeps the stored form; storedPasswordFor relies on
  // this pairing to write an unchanged password back.
  auto password = [](const QString &stored, QString *shown, QString *tag) {
    *tag = stored;
    *shown = stored.isEmpty() ? QString() : setupkit::passwordPlaceholder();
  };
  password(text("ExportFilePassword"), &o.filePasswordText, &o.filePasswordTag);
  password(text("ExportZipPassword"), &o.zipPasswordText, &o.zipPasswordTag);
  // A stored password behind a type that takes none is shown as not
  // applicable (and saved empty), as the type's own choice would do.
  if (!TakesFilePassword(o.fileType)) {
    o.filePasswordText = kNotApplicable;
    o.filePasswordTag.clear();
  }
  if (o.compression != 1) {
    o.zipPasswordText = kNotApplicable;
    o.zipPasswordTag.clear();
  }
  return o;
}

// Stops at the first failure, so boxes after the failing one are not yet trimmed. The trimmed
// values stay in the caller's options even when the save is refused. Web and SQL destinations pass
// untouched.
std::optional<SaveFailure> CheckFileOptions(FileOptions &o, int destination) {
  if (destination != dkFolder && destination != dkFTP && destination != dkEmail) {
    return std::nullopt;
  }
  o.fileName = o.fileName.trimmed();
  if (o.fileName.isEmpty()) {
    return SaveFailure{4, QStringLiteral("txtFileNameExport"),
                       QStringLiteral("Please enter an Export File Name.\r\nIt is a required field "
                                      "if the destination is a local network folder, FTP folder, "
                                      "or via e-mail.")};
  }
  o.extension = o.extension.trimmed();
  if (o.extension.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
    return SaveFailure{4, QStringLiteral("txtFileExtensionExport"),
                       QStringLiteral("Please enter a different Export File Extension.\r\nZip is "
                                      "a reserved file extension.")};
  }
  o.triggerExtension = o.triggerExtension.trimmed();
  if (o.triggerExtension.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
    return SaveFailure{4, QStringLiteral("txtFileExtensionTrigger"),
                       QStringLiteral("Please enter a different Trigger File Extension.\r\nZip is "
                                      "a reserved file extension.")};
  }
  // Trimmed for the comparison only; the name in the options keeps its spaces until
  // FileOptionWrites trims it.
  const QString triggerName = o.triggerName.trimmed();
  // The run names the trigger file after the export file for
  // "{SameAsExportFile}"; a trigger named like the export file itself would
  // take its place.
  const bool sameName = triggerName.isEmpty() ||
                        triggerName.contains(QLatin1String("{SameAsExportFile}")) ||
                        triggerName.compare(o.fileName, Qt::CaseInsensitive) == 0;
  // With the export file "orders" and "csv", an empty trigger name and the extension "CSV" are
  // refused, while the trigger name "done" passes. An empty or not applicable trigger extension
  // skips the test.
  if (!o.triggerExtension.isEmpty() && o.triggerExtension != kNotApplicable && sameName &&
      o.triggerExtension.compare(o.extension, Qt::CaseInsensitive) == 0) {
    return SaveFailure{
        4, QStringLiteral("txtFileExtensionTrigger"),
        QStringLiteral("Please enter a different Trigger File Extension.\r\nThe trigger file "
                       "exension may not be the same as the export file extension unless the "
                       "trigger file name is different.")};
  }
  return std::nullopt;
}

// Looks at the box texts, not at the tags, and reports the file password before the zip password.
std::optional<SaveFailure> CheckFilePasswords(const FileOptions &o, int destination) {
  if (destination != dkFolder && destination != dkFTP && destination != dkEmail) {
    return std::nullopt;
  }
  const QString why = QStringLiteral("\r\n") + setupkit::unstorablePasswordReason();
  auto storable = setupkit::passwordStorable;
  if (!storable(o.filePasswordText)) {
    return SaveFailure{4, QStringLiteral("txtFilePasswordExport"),
                       QStringLiteral("Please enter a different Export File Password.") + why};
  }
  if (!storable(o.zipPasswordText)) {
    return SaveFailure{4, QStringLiteral("txtZipPassword"),
                       QStringLiteral("Please enter a different Zip File Password.") + why};
  }
  return std::nullopt;
}

// New passwords are encrypted here, so until this call the options hold them as typed. The marker
// becomes an empty value in the trigger and password keys.
QList<setupkit::OptionWrite> FileOptionWrites(const FileOptions &o) {
  auto na = [](const QString &t) { return t == kNotApplicable ? QString() : t.trimmed(); };
  return {
      {QStringLiteral("ExportFileType"), rt::Variant(o.fileType)},
      {QStringLiteral("ExportFileName"), rt::Variant(o.fileName.trimmed())},
      {QStringLiteral("ExportNextFileNumber"), rt::Variant(o.nextFileNumber)},
      {QStringLiteral("ExportFileExtension"), rt::Variant(o.extension.trimmed())},
      {QStringLiteral("ExportFilePassword"),
       rt::Variant(storedPasswordFor(o.filePasswordText, o.filePasswordTag))},
      {QStringLiteral("ExportFileExistsAction"), rt::Variant(o.existsAction)},
      {QStringLiteral("ExportTriggerFileName"), rt::Variant(na(o.triggerName))},
      {QStringLiteral("ExportTriggerFileExtension"), rt::Variant(na(o.triggerExtension))},
      {QStringLiteral("ExportFileCompression"), rt::Variant(o.compression)},
      {QStringLiteral("ExportZipPassword"),
       rt::Variant(storedPasswordFor(o.zipPasswordText, o.zipPasswordTag))},
  };
}

} // namespace exportsetup
