#pragma once
// The kinds of scheduled import (ImportType 0 to 27), their captions, and the
// table through which each kind's importer and field catalogue are found.
// The importers live in their own folders and register themselves at start;
// a kind that nobody has registered has no importer, and the import run
// refuses its sources instead of dropping them.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace importkinds {

// The caption under which the setup offers the kind; empty for 26 and for
// numbers outside 0 to 27.
QString ImportTypeCaption(int importType);
// Whether the kind's importer takes UpdateRecordChanged.
bool ImportTypeTakesUpdateRecordChanged(int importType);

} // namespace importkinds

// One field of a kind's catalogue.
struct ImportFieldEntry {
  QString name;    // the caption without "*", with the built-in words
  QString caption; // as the user sees it; "*" at its end marks a required field
  QString aliases; // header names separated by "|", the preferred one first
  QString help;    // the paragraph the import setup shows
};

// The field catalogue of one kind: one element per field, in the kind's
// field order. A caption that ends with "*" marks a field that must have a
// value; an alias list holds aliases separated by "|". The names are the
// importers' handles of the fields: a caption that carries a word of the
// shop (its word for labour) has the built-in word in its name ("Tax 1 on
// Labour"); a catalogue without names answers to its captions without "*".
struct ImportFieldCatalogue {
  QStringList captions;
  QStringList aliases;
  QStringList helpTexts;
  QStringList names;
  int count() const { return int(captions.size()); }
  // Field n (from 1); an empty entry outside 1 to count().
  ImportFieldEntry entry(int field) const {
    if (field < 1 || field > count()) {
      return {};
    }
    const auto at = qsizetype(field - 1);
    QString display = captions[at];
    display.remove(QLatin1Char('*'));
    return {at < names.size() ? names[at] : display, captions[at], aliases.value(at),
            helpTexts.value(at)};
  }
};

// Column of the intermediate file (counted from 1) for each field (1 to N);
// 0 means that the field is not supplied.
class ImportFieldMap {
public:
  explicit ImportFieldMap(int fields = 0) : columns_(std::size_t(fields) + 1, 0) {}
  int count() const { return int(columns_.size()) - 1; }
  int column(int field) const {
    return field >= 1 && field <= count() ? columns_[std::size_t(field)] : 0;
  }
  void setColumn(int field, int column) { columns_.at(std::size_t(field)) = column; }
  bool isTaken(int column) const {
    for (std::size_t i = 1; i < columns_.size(); ++i) {
      if (columns_[i] == column) {
        return true;
      }
    }
    return false;
  }
  bool operator==(const ImportFieldMap &) const = default;

private:
  std::vector<int> columns_;
};

// What an importer is given for one source.
struct ImportCall {
  QString intermediateFile; // path of the intermediate import file
  bool firstRow = false;    // its first line is a header line
  ImportFieldMap fieldMap;
  int importMode = 0;              // ImportMode
  bool updateRecordChanged = true; // only for the kinds that take it
};

namespace importkinds {

// One kind's importer and the loader of its field catalogue. The importer
// reads the intermediate file itself, writes its own log lines and raises
// its failures (rt::RuntimeError, ado::Error) to the run.
struct Importer {
  std::function<ImportFieldCatalogue()> loadFields;
  std::function<void(const ImportCall &)> import;
};

class ImporterTable {
public:
  void registerImporter(int importType, Importer importer) {
    importers_[importType] = std::move(importer);
  }
  void unregisterImporter(int importType) { importers_.erase(importType); }
  const Importer *find(int importType) const {
    auto it = importers_.find(importType);
    return it == importers_.end() ? nullptr : &it->second;
  }
  void clear() { importers_.clear(); }

private:
  std::map<int, Importer> importers_;
};

// The program's one table.
ImporterTable &importers();

} // namespace importkinds
