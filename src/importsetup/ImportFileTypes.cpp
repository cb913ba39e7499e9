/*
 * Describes the import file types by their numeric codes and works out from a sample file which
 * type it is and what its columns are called. The functions keep no state; the codes are what ties
 * them together, so a type added to the offered list also needs its cases in the caption,
 * extension, first-row, filter and detection functions. SampleFileFilter builds the dialog text
 * from one filterEntry per type and merges those with equal text. ReadSampleFile reads one line,
 * lets the extension and that line suggest a type, and then splits the line by the type that
 * results.
 */
#include "importsetup/ImportFileTypes.h"

#include "environment/AnsiText.h"
#include "environment/mod35General.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <map>

namespace importsetup {

QList<int> OfferedFileTypes() {
  return {0, 1, 12, 13, 6};
}

QString FileTypeCaption(int fileType) {
  switch (fileType) {
  case 0:
    return QStringLiteral("Comma-Delimited (.csv)");
  case 1:
    return QStringLiteral("Comma-Delimited (.txt)");
  case 12:
    return QStringLiteral("Tab-Delimited (.tab)");
  case 13:
    return QStringLiteral("Tab-Delimited (.tsv)");
  case 6:
    return QStringLiteral("Tab-Delimited (.txt)");
  default:
    return QString();
  }
}

// The extension alone does not identify a type: types 1, 2, 6 and 9 share "txt", which is why
// typeOfExtension also looks at the first line and the current type.
QString DefaultExtension(int fileType) {
  switch (fileType) {
  case 0:
    return QStringLiteral("csv");
  case 1:
  case 2:
  case 6:
  case 9:
    return QStringLiteral("txt");
  case 3:
    return QStringLiteral("xls");
  case 4:
    return QStringLiteral("xlsb");
  case 5:
    return QStringLiteral("xlsx");
  case 7:
    return QStringLiteral("xml");
  case 10:
    return QStringLiteral("json");
  case 11:
    return QStringLiteral("mdb");
  case 12:
    return QStringLiteral("tab");
  case 13:
    return QStringLiteral("tsv");
  default:
    return QString();
  }
}

bool HasPasswordAndTable(int fileType) {
  return fileType == 3 || fileType == 4 || fileType == 5 || fileType == 11;
}

// ImportOptions::selectFileType switches the first-row choice off for every type that ends in the
// default branch, among them fixed width (9), XML (7), JSON (10) and Access (11).
bool TakesFirstRow(int fileType) {
  switch (fileType) {
  case 0:
  case 1:
  case 3:
  case 4:
  case 5:
  case 6:
  case 12:
  case 13:
    return true;
  default:
    return false;
  }
}

namespace {

// The extensions have no leading dot, because entryText puts "*." in front of them;
// defaultExtension carries its dot.
struct FilterEntry {
  QString description;
  QStringList extensions;
  QString defaultExtension;
};

// Types of one family must give the same description and extensions, since SampleFileFilter merges
// entries by their text. The three Excel types differ only in their default extension.
std::optional<FilterEntry> filterEntry(int type) {
  const QStringList excel = {QStringLiteral("xls"), QStringLiteral("xlsb"), QStringLiteral("xlsx")};
  const QString excelText = QStringLiteral("Microsoft Excel Files");
  switch (type) {
  case 0:
  case 1:
    return FilterEntry{QStringLiteral("Comma-Delimited Text Files"),
                       {QStringLiteral("csv"), QStringLiteral("txt")},
                       QStringLiteral(".csv")};
  case 2:
  case 9:
    return FilterEntry{
        QStringLiteral("Text Files"), {QStringLiteral("txt")}, QStringLiteral(".txt")};
  case 3:
    return FilterEntry{excelText, excel, QStringLiteral(".xls")};
  case 4:
    return FilterEntry{excelText, excel, QStringLiteral(".xlsb")};
  case 5:
    return FilterEntry{excelText, excel, QStringLiteral(".xlsx")};
  case 6:
  case 12:
  case 13:
    return FilterEntry{QStringLiteral("Tab-Delimited Text Files"),
                       {QStringLiteral("tab"), QStringLiteral("tsv"), QStringLiteral("txt")},
                       QStringLiteral(".tsv")};
  case 7:
    return FilterEntry{
        QStringLiteral("XML files"), {QStringLiteral("xml")}, QStringLiteral(".xml")};
  case 10:
    return FilterEntry{
        QStringLiteral("JSON Files"), {QStringLiteral("json")}, QStringLiteral(".json")};
  case 11:
    return FilterEntry{
        QStringLiteral("Microsoft Access Files"), {QStringLiteral("mdb")}, QStringLiteral(".mdb")};
  default:
    return std::nullopt;
  }
}

// For type 0 this gives "Comma-Delimited Text Files (*.csv;*.txt)|*.csv;*.txt|". The closing bar
// lets entries be strung together with "All Files" after them.
QString entryText(const FilterEntry &e) {
  QStringList patterns;
  for (const QString &x : e.extensions) {
    patterns << QStringLiteral("*.") + x;
  }
  const QString p = patterns.join(QLatin1Char(';'));
  return e.description + QStringLiteral(" (") + p + QStringLiteral(")|") + p + QLatin1Char('|');
}

} // namespace

SampleFilter SampleFileFilter(const QList<int> &types, int currentType) {
  // Sorted by their text, each kind once; the current type's entry is the
  // one the dialog starts with.
  std::map<QString, bool> entries;
  SampleFilter f;
  for (int t : types) {
    if (const auto e = filterEntry(t)) {
      // The first type of a family adds the entry as false, and a later one finds the same flag,
      // so a true that is already set stays. The types 0, 1, 12, 13 and 6 give two entries; with
      // 13 as the current type the index is 2 and the default extension ".tsv".
      bool &current = entries[entryText(*e)];
      if (t == currentType) {
        current = true;
        f.defaultExtension = e->defaultExtension;
      }
    }
  }
  // The map is walked in text order, so the position is known only after all types are in. If no
  // entry holds the current type, the index stays 1 and the default extension empty.
  int n = 0;
  for (const auto &[text, current] : entries) {
    f.filter += text;
    ++n;
    if (current) {
      f.index = n;
    }
  }
  f.filter += QStringLiteral("All Files (*.*)|*.*");
  return f;
}

namespace {

// The first line of the file, trimmed; "" for an empty file.
std::optional<QString> firstLine(const QString &path, QString *error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) {
      *error = file.errorString();
    }
    return std::nullopt;
  }
  QByteArray line = file.readLine();
  // An empty result of readLine can mean an empty file or a failed read; only the error state
  // tells them apart, and an empty file is accepted.
  if (file.error() != QFileDevice::NoError) {
    if (error) {
      *error = file.errorString();
    }
    return std::nullopt;
  }
  while (line.endsWith('\n') || line.endsWith('\r')) {
    line.chop(1);
  }
  return ansitext::decode(line).trimmed();
}

// Gives nothing for an unknown extension. The result may be a type the setup does not offer; the
// caller sorts that out.
std::optional<int> typeOfExtension(const QString &ext, const QString &line, int current) {
  const QString e = ext.toLower();
  if (e == QLatin1String("csv")) {
    return 0;
  }
  if (e == QLatin1String("json")) {
    return 10;
  }
  if (e == QLatin1String("mdb")) {
    return 11;
  }
  if (e == QLatin1String("tab")) {
    return 12;
  }
  if (e == QLatin1String("tsv")) {
    return 13;
  }
  if (e == QLatin1String("xls")) {
    return 3;
  }
  if (e == QLatin1String("xlsb")) {
    return 4;
  }
  if (e == QLatin1String("xlsx")) {
    return 5;
  }
  if (e == QLatin1String("xml")) {
    return 7;
  }
  if (e == QLatin1String("txt")) {
    // The tab is looked for first, so a line such as "Name", a tab and "City, State" counts as
    // tab-delimited in spite of its comma.
    if (line.contains(QLatin1Char('\t'))) {
      return 6;
    }
    if (line.contains(QLatin1Char(','))) {
      return 1;
    }
    // A line with neither sign, such as a single column name, says nothing about the type, so a
    // current type that uses .txt is kept. With .csv (0) as the current type the result is 1.
    return current == 1 || current == 2 || current == 6 || current == 9 ? current : 1;
  }
  return std::nullopt;
}

} // namespace

std::optional<SampleFile> ReadSampleFile(const QString &path, int currentType,
                                         const QList<int> &offered, QString *error) {
  const std::optional<QString> line = firstLine(path, error);
  if (!line) {
    return std::nullopt;
  }
  const QFileInfo info(path);
  SampleFile s;
  // Only the last dot splits the name: "orders.north.csv" gives the base name "orders.north" and
  // the extension "csv".
  s.baseName = info.completeBaseName();
  s.extension = info.suffix();
  const std::optional<int> detected = typeOfExtension(s.extension, *line, currentType);
  if (detected && offered.contains(*detected)) {
    s.fileType = detected;
  }
  // Without a detected and offered type, the current type decides how the line is split.
  const int type = s.fileType.value_or(currentType);
  if (type == 0 || type == 1) {
    // The quotes are removed only after the conversion, which still receives the line with its
    // quotes in place. Tab-delimited lines keep theirs.
    s.fieldList = mod35General::CSVLineToTabs(*line).remove(QLatin1Char('"'));
  } else if (type == 6 || type == 12 || type == 13) {
    s.fieldList = *line;
  }
  return s;
}

} // namespace importsetup
