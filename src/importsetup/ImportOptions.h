#pragma once
// The Data Source, Standard Options and Field Matching pages of one
// scheduled import, free of windows: where the data comes from, the import
// mode, the import file and how it is read, the sample's field list and the
// field matching, with the rules that tie them together as the user
// changes them (which data-source pages the trigger allows, whether the
// file options are in use, what the file type and compression make
// applicable), Open Sample, and the load, check and write steps of Edit
// and Save. A re-layout of the matching (another file type, first-row
// choice, data-source page or trigger) keeps every source column; only a
// change of the import kind starts the rows afresh.
#include "importsetup/FieldMatching.h"
#include "importsetup/ImportFileTypes.h"
#include "importsetup/ImportKindTable.h"
#include "importsetup/ImportSetupModel.h"

#include <array>

namespace importsetup {

// "Not Applicable": shown in a box that does not apply; never stored.
QString NotApplicableText();

// A password box: its text, and the stored (still scrambled) value it
// stands for while the text is the 30-asterisk placeholder.
struct PasswordBox {
  QString text;
  QString tag;
  bool applicable = true;
  // Edit: the placeholder for a stored value, else empty.
  void load(const QString &stored);
  // What a save stores: empty when not applicable, the stored value
  // unchanged behind the placeholder, else the trimmed text scrambled.
  QString forSave() const;
};

// DataSourceType, the pages of tabDataSource.
enum DataSourcePage : int {
  dsLocalFolder = 0,
  dsFtpFolder = 1,
  dsPop3Email = 2,
  dsWebService = 3,
  dsSqlServer = 4
};

class ImportOptions {
public:
  // Data Source page.
  int dataSourcePage = dsLocalFolder;
  std::array<bool, 5> pageEnabled{true, true, false, false, false};
  QString diskFolder, ftpServer, ftpUserId, ftpFolder;
  PasswordBox ftpPassword;
  int pop3Source = 0; // 0 attached file, 1 message body
  QString pop3FieldSeparator = QStringLiteral(":");

  // Standard Options page.
  ModeChoice modes;
  int importMode = 0;
  bool updateRecordChanged = false;
  bool updateRecordChangedEnabled = false;
  int fileType = 0;
  QString fileName, fileExtension, fileTable;
  PasswordBox filePassword, zipPassword;
  bool firstRow = true;
  bool firstRowEnabled = true;
  QString triggerFileName, triggerFileExtension;
  bool triggerFieldsApplicable = true;
  int compression = 0; // 0 none, 1 zip
  QString archiveFolder;
  QString sampleFieldList;

  // Field Matching page.
  FieldMatchingModel matching;

  // The defaults of a new import (no kind yet).
  ImportOptions();

  // A kind chosen (or the stored kind of an edited import): its catalogue
  // rows (sources empty), its modes and default mode, the record-changed
  // preset.
  void setKind(int importType, const ImportFieldCatalogue &catalogue);

  // The data-source pages the trigger kind allows: the folder and FTP pages
  // always, the POP3 page only with the POP3 trigger (else the folder page
  // is chosen when the POP3 page was).
  void enableDataSourcePages(int triggerKind);
  void selectDataSourcePage(int page);
  void setPop3Source(int index);
  // Whether the import file options are in use: the folder and FTP pages,
  // and the POP3 page with attached files.
  bool fileOptionsInUse() const;
  bool pop3FieldSeparatorEnabled() const { return pop3Source == 1; }

  // Another file type: its default extension, the password and table
  // applicable or not, the first-row box; the matching stays.
  void selectFileType(int type);
  void setCompression(int index);
  void setFirstRow(bool on);
  bool widthColumnShown() const { return fileType == kFixedWidthFileType; }

  // Open Sample with the chosen file: the file type it names (when
  // offered), the import file name (when empty) and extension, the
  // sample's field list and, with a header row, the matching of its
  // columns. A file that cannot be read changes nothing: false with the
  // reason in *error.
  bool openSample(const QString &path, QString *error);

  // Edit: every key of the pages with its default, whatever the source.
  void load(const setupkit::OptionAccess &store, int triggerKind);
  // Save's checks of an enabled import, in their order (texts trimmed as
  // they are checked).
  std::optional<SaveFailure> check();
  // Save's writes in their order.
  QList<setupkit::OptionWrite> writes() const;
};

} // namespace importsetup
