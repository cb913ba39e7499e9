/*
 * Holds what the user sets for a scheduled import and keeps dependent fields in step when a page,
 * file type or compression is chosen. setKind comes first, because load checks the stored mode
 * against the modes it sets and fills the matching rows it builds. load then goes through the same
 * select and set methods as the user's own choices, so flags such as firstRowEnabled are settled
 * before the values that depend on them are read. On saving, check names the first field that
 * stops the save, and writes turns the state into options.
 */
#include "importsetup/ImportOptions.h"

#include "core/Variant.h"
#include "core/clsMath.h"
#include "environment/clsEncryptionLegacy.h"
#include "setupkit/ScheduleModel.h"

namespace importsetup {

using setupkit::OptionWrite;

QString NotApplicableText() {
  return QStringLiteral("Not Applicable");
}

// The stored value is kept in tag while the box shows only a placeholder. applicable is left as it
// is; the file type or the compression decides it.
void PasswordBox::load(const QString &stored) {
  tag = stored;
  text = stored.isEmpty() ? QString() : setupkit::passwordPlaceholder();
}

QString PasswordBox::forSave() const {
  if (!applicable) {
    return QString();
  }
  // An untouched placeholder means the password was not changed, so the stored value goes back as
  // it was; encrypting it again would spoil it. Any other text is trimmed and encrypted, and a
  // cleared box saves an empty value.
  if (text == setupkit::passwordPlaceholder()) {
    return tag;
  }
  const QString plain = text.trimmed();
  return plain.isEmpty() ? QString() : gEncryptionLegacy().EncryptPassword(plain);
}

ImportOptions::ImportOptions() {
  // Going through the setters, and not only setting the two codes, also fills the extension and
  // the enabled and applicable flags that belong to them.
  selectFileType(0);
  setCompression(0);
}

void ImportOptions::setKind(int importType, const ImportFieldCatalogue &catalogue) {
  // Building the rows anew drops every match made so far, so this is for a change of kind and not
  // for a refresh.
  matching.build(catalogue);
  modes = ModeChoiceFor(importType);
  importMode = modes.selected;
  updateRecordChanged = ImportKindOf(importType).recordChangedFlags;
  // Whether the flag may be changed depends on the kind alone; load can later switch the flag
  // itself off without locking it.
  updateRecordChangedEnabled = updateRecordChanged;
}

void ImportOptions::enableDataSourcePages(int triggerKind) {
  // The third page is open only for trigger kind 2, the e-mail check. If the trigger changes while
  // a page that is now closed is selected, the selection falls back to the local folder.
  pageEnabled = {true, true, triggerKind == 2, false, false};
  if (!pageEnabled[std::size_t(dataSourcePage)]) {
    selectDataSourcePage(dsLocalFolder);
  }
}

void ImportOptions::selectDataSourcePage(int page) {
  // The page is used as an index into pageEnabled, so a stored number out of range is brought back
  // to 0 to 4.
  dataSourcePage = std::clamp(page, 0, 4);
  if (dataSourcePage == dsPop3Email) {
    // The trigger file fields do not apply to e-mail. Going back to a folder page enables them
    // again but does not bring back the cleared texts.
    triggerFileName.clear();
    triggerFileExtension.clear();
    triggerFieldsApplicable = false;
  } else if (dataSourcePage <= dsFtpFolder) {
    triggerFieldsApplicable = true;
  }
}

void ImportOptions::setPop3Source(int index) {
  pop3Source = index == 1 ? 1 : 0;
}

// Decides for both check and writes whether the file name, type, compression and archive settings
// count. For e-mail they do so only with source 0, the attachment.
bool ImportOptions::fileOptionsInUse() const {
  return dataSourcePage == dsLocalFolder || dataSourcePage == dsFtpFolder ||
         (dataSourcePage == dsPop3Email && pop3Source == 0);
}

void ImportOptions::selectFileType(int type) {
  fileType = type;
  const QString ext = DefaultExtension(type);
  // This replaces whatever extension was there, even if the type is the same as before, so callers
  // set a special extension after this call.
  if (!ext.isEmpty()) {
    fileExtension = ext;
  }
  const bool table = HasPasswordAndTable(type);
  if (!table) {
    filePassword = {};
    fileTable.clear();
  }
  // Has to follow the reset above, which puts the whole box, this flag included, back to its
  // defaults.
  filePassword.applicable = table;
  firstRowEnabled = TakesFirstRow(type);
  // Choosing a type without a first row forgets the setting; going back to one that has it leaves
  // firstRow off.
  if (!firstRowEnabled) {
    firstRow = false;
  }
}

void ImportOptions::setCompression(int index) {
  // Any other number is ignored and keeps the present compression, which also covers an odd stored
  // value in load.
  if (index != 0 && index != 1) {
    return;
  }
  compression = index;
  if (index == 0) {
    zipPassword = {};
  }
  zipPassword.applicable = index == 1;
}

void ImportOptions::setFirstRow(bool on) {
  firstRow = on && firstRowEnabled;
}

bool ImportOptions::openSample(const QString &path, QString *error) {
  const QList<int> offered = OfferedFileTypes();
  // The sample is read before any field changes, so a file that cannot be read leaves the setup as
  // it was.
  const std::optional<SampleFile> s = ReadSampleFile(path, fileType, offered, error);
  if (!s) {
    return false;
  }
  // Skipped for an unchanged type, because selectFileType would needlessly reset the dependent
  // fields.
  if (s->fileType && *s->fileType != fileType) {
    selectFileType(*s->fileType);
  }
  if (fileName.trimmed().isEmpty()) {
    fileName = s->baseName;
  }
  // Comes after selectFileType, which sets the default extension: for "orders.CSV" the box ends up
  // with "CSV" as the file has it, not "csv".
  fileExtension = s->extension;
  sampleFieldList = s->fieldList;
  // Without a header row the first line holds data, not names, so there is nothing to match the
  // fields to.
  if (!sampleFieldList.isEmpty() && firstRow) {
    matching.matchSample(sampleFieldList);
  }
  return true;
}

namespace {

int number(const setupkit::OptionAccess &store, const char *key, const rt::Variant &def) {
  return int(gMath().ToNumber(store.get(QString::fromLatin1(key), def)));
}
QString textOf(const setupkit::OptionAccess &store, const char *key) {
  return rt::TextOf(store.get(QString::fromLatin1(key), rt::Variant(QString())));
}
bool truth(const setupkit::OptionAccess &store, const char *key, bool def) {
  return gMath().ToBoolean(store.get(QString::fromLatin1(key), rt::Variant(def)));
}

} // namespace

void ImportOptions::load(const setupkit::OptionAccess &store, int triggerKind) {
  enableDataSourcePages(triggerKind);
  // Also settles triggerFieldsApplicable, on which the reading of the trigger file fields further
  // down depends.
  selectDataSourcePage(number(store, "DataSourceType", 0));
  diskFolder = textOf(store, "DataSourceDiskFolder");
  ftpServer = textOf(store, "DataSourceFTPServer");
  ftpUserId = textOf(store, "DataSourceFTPUserID");
  ftpPassword.load(textOf(store, "DataSourceFTPPassword"));
  ftpFolder = textOf(store, "DataSourceFTPFolder");
  setPop3Source(number(store, "DataSourcePOP3Source", 0));
  const QString separator = textOf(store, "DataSourcePOP3FieldSeparator");
  // Only "=" and ":" are possible; anything else, a missing option included, becomes ":".
  pop3FieldSeparator = separator == QLatin1String("=") ? separator : QStringLiteral(":");

  const int mode = number(store, "ImportMode", importMode);
  // A stored mode that the kind does not offer is passed over, and the kind's default from setKind
  // stays.
  if (modes.modes.contains(mode)) {
    importMode = mode;
  }
  updateRecordChanged = truth(store, "UpdateRecordChanged", updateRecordChanged);
  sampleFieldList = rt::TextOf(
      rt::Variant(store.getMemo(QStringLiteral("SampleImportFields"), rt::Variant(QString()))));
  const int type = number(store, "ImportFileType", 0);
  // A stored type the list does not offer leaves the shown type.
  selectFileType(OfferedFileTypes().contains(type) ? type : fileType);
  fileName = textOf(store, "ImportFileName");
  // Read after selectFileType, which would overwrite it with the default extension. A missing
  // option therefore leaves the box empty.
  fileExtension = textOf(store, "ImportFileExtension");
  const QString filePass = textOf(store, "ImportFilePassword");
  // The box may be filled even if the type takes no password; forSave still gives an empty value
  // then, as it looks at applicable first.
  if (!filePass.isEmpty()) {
    filePassword.load(filePass);
  }
  fileTable = filePassword.applicable ? textOf(store, "ImportFileTable") : QString();
  firstRow = truth(store, "ImportFileFirstRow", firstRow) && firstRowEnabled;
  if (triggerFieldsApplicable) {
    triggerFileName = textOf(store, "ImportTriggerFileName");
    triggerFileExtension = textOf(store, "ImportTriggerFileExtension");
  }
  // Must come before the zip password, because setCompression decides whether that box applies and
  // empties it for index 0.
  setCompression(number(store, "ImportFileCompression", 0));
  const QString zipPass = textOf(store, "ImportZipPassword");
  if (!zipPass.isEmpty() && zipPassword.applicable) {
    zipPassword.load(zipPass);
  }
  archiveFolder = textOf(store, "ArchiveFolder");
  matching.load(store);
}

// Stops at the first failure and gives the page and control to go to. The fields are trimmed in
// place as they are tested, so the object can change even when the check fails.
std::optional<SaveFailure> ImportOptions::check() {
  auto fail = [](int page, const char *control, const QString &first, const QString &second) {
    return SaveFailure{page, QString::fromLatin1(control), first + QStringLiteral("\r\n") + second};
  };
  const QString ftpNeeded = QStringLiteral("It is a required field if the data source is an FTP "
                                           "folder.");
  if (dataSourcePage == dsLocalFolder) {
    diskFolder = diskFolder.trimmed();
    if (diskFolder.isEmpty()) {
      return fail(3, "txtDiskFolder", QStringLiteral("Please enter a Source Folder."),
                  QStringLiteral("It is a required field if the data source is a local network "
                                 "folder."));
    }
  }
  if (dataSourcePage == dsFtpFolder) {
    ftpServer = ftpServer.trimmed();
    if (ftpServer.isEmpty()) {
      return fail(3, "txtFTPServer", QStringLiteral("Please enter an FTP Server."), ftpNeeded);
    }
    ftpUserId = ftpUserId.trimmed();
    if (ftpUserId.isEmpty()) {
      return fail(3, "txtFTPUserID", QStringLiteral("Please enter an FTP User ID."), ftpNeeded);
    }
    // The placeholder is left untrimmed, since forSave recognises an unchanged password by
    // comparing with exactly that text.
    if (ftpPassword.text != setupkit::passwordPlaceholder()) {
      ftpPassword.text = ftpPassword.text.trimmed();
    }
    if (ftpPassword.text.isEmpty()) {
      return fail(3, "txtFTPPassword", QStringLiteral("Please enter an FTP Password."), ftpNeeded);
    }
  }
  // Nothing below concerns an import that takes its data from somewhere other than a file.
  if (!fileOptionsInUse()) {
    return std::nullopt;
  }
  const QString reserved = QStringLiteral("Zip is a reserved file extension.");
  fileName = fileName.trimmed();
  if (fileName.isEmpty()) {
    return fail(4, "txtFileNameImport", QStringLiteral("Please enter an Import File Name."),
                QStringLiteral("It is a required field if the data source is a local network "
                               "folder, FTP folder, or POP3 e-mail attachment."));
  }
  fileExtension = fileExtension.trimmed();
  if (fileExtension.toLower() == QLatin1String("zip")) {
    return fail(4, "txtFileExtensionImport",
                QStringLiteral("Please enter a different Import File Extension."), reserved);
  }
  triggerFileExtension = triggerFileExtension.trimmed();
  if (triggerFileExtension.toLower() == QLatin1String("zip")) {
    return fail(4, "txtFileExtensionTrigger",
                QStringLiteral("Please enter a different Trigger File Extension."), reserved);
  }
  const QString triggerName = triggerFileName.trimmed();
  // An empty trigger name counts like "{SameAsImportFile}", so equal extensions would make the
  // trigger file and the import file the same file. Import extension "csv" with trigger extension
  // "CSV" and no trigger name fails; with the trigger name "ready" it passes.
  if (!triggerFileExtension.isEmpty() &&
      (triggerName.isEmpty() || triggerName == QLatin1String("{SameAsImportFile}")) &&
      triggerFileExtension.compare(fileExtension, Qt::CaseInsensitive) == 0) {
    return fail(4, "txtFileExtensionTrigger",
                QStringLiteral("Please enter a different Trigger File Extension."),
                QStringLiteral("The trigger file exension may not be the same as the Import file "
                               "extension unless the trigger file name is different."));
  }
  return std::nullopt;
}

QList<OptionWrite> ImportOptions::writes() const {
  QList<OptionWrite> w;
  auto opt = [&w](const char *key, const rt::Variant &v) {
    w.append({QString::fromLatin1(key), v, false});
  };
  opt("DataSourceType", dataSourcePage);
  // Only the selected page's options are put in the list. Settings of the other pages are left out
  // altogether, not written as empty.
  switch (dataSourcePage) {
  case dsPop3Email:
    opt("DataSourcePOP3Source", pop3Source);
    opt("DataSourcePOP3FieldSeparator", pop3FieldSeparator);
    break;
  case dsFtpFolder:
    opt("DataSourceFTPServer", ftpServer.trimmed());
    opt("DataSourceFTPUserID", ftpUserId.trimmed());
    opt("DataSourceFTPPassword", ftpPassword.forSave());
    opt("DataSourceFTPFolder", ftpFolder.trimmed());
    break;
  case dsLocalFolder:
    opt("DataSourceDiskFolder", diskFolder.trimmed());
    break;
  default:
    break;
  }
  opt("ImportMode", importMode);
  opt("UpdateRecordChanged", rt::Variant(updateRecordChanged));
  if (fileOptionsInUse()) {
    // The true marks this as the value that load reads back with getMemo; the options added
    // through opt carry false.
    w.append({QStringLiteral("SampleImportFields"), sampleFieldList, true});
    opt("ImportFileType", fileType);
    opt("ImportFileName", fileName.trimmed());
    opt("ImportFileExtension", fileExtension.trimmed());
    opt("ImportFilePassword", filePassword.forSave());
    opt("ImportFileTable", filePassword.applicable ? fileTable.trimmed() : QString());
    opt("ImportFileFirstRow", rt::Variant(firstRow));
    // Fields that do not apply are written as empty and not skipped, unlike the settings of other
    // pages.
    opt("ImportTriggerFileName", triggerFieldsApplicable ? triggerFileName.trimmed() : QString());
    opt("ImportTriggerFileExtension",
        triggerFieldsApplicable ? triggerFileExtension.trimmed() : QString());
    opt("ImportFileCompression", compression);
    opt("ImportZipPassword", zipPassword.forSave());
    opt("ArchiveFolder", archiveFolder.trimmed());
  }
  // Stands outside the condition above, so the field matches are written for every data source.
  w.append(matching.writes(widthColumnShown()));
  return w;
}

} // namespace importsetup
