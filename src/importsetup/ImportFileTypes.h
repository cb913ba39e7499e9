#pragma once
// The import file types of the setup (ImportFileType codes) and what each
// brings with it: the entries the file-type list offers, the default
// extension, whether the file password and table apply, whether the first
// row may hold the field names; and the sample file of Open Sample, from
// which the file type, the import file's name and extension and the
// sample's field list are taken.
#include <QList>
#include <QString>
#include <optional>

namespace importsetup {

// The five entries of the file-type list, in its order: comma-delimited
// .csv (0) and .txt (1), tab-delimited .tab (12), .tsv (13) and .txt (6).
QList<int> OfferedFileTypes();
// "Comma-Delimited (.csv)" and so on; empty for a type the list lacks.
QString FileTypeCaption(int fileType);
// "csv", "txt", ... ; empty for a type without one (the box then stays).
QString DefaultExtension(int fileType);
// The Excel and Access types have a password and a table.
bool HasPasswordAndTable(int fileType);
// The types whose first row may hold the field names.
bool TakesFirstRow(int fileType);
// The fixed-width type, whose grid shows the widths.
constexpr int kFixedWidthFileType = 9;

// The open dialog's filter for the offered types: one entry per file kind in
// ascending order, then "All Files (*.*)|*.*"; the index (from 1) of the
// current type's entry and its default extension (".csv").
struct SampleFilter {
  QString filter;
  int index = 1;
  QString defaultExtension;
};
SampleFilter SampleFileFilter(const QList<int> &types, int currentType);

// What a sample file gives the setup.
struct SampleFile {
  // The file type its extension (and for .txt its first line) names, when
  // the list offers it.
  std::optional<int> fileType;
  QString baseName;  // the file's name without its extension
  QString extension; // as written
  // The first line as tab-separated field names (quotes of a comma file
  // dropped); empty for an empty file or a type that is not read.
  QString fieldList;
};
// Reads the sample's first line (ANSI text). A file that cannot be read
// gives nothing and the reason in *error, so that the setup can say why
// and change nothing.
std::optional<SampleFile> ReadSampleFile(const QString &path, int currentType,
                                         const QList<int> &offered, QString *error);

} // namespace importsetup
