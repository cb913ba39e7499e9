#pragma once
// The zip package an Open XML workbook lives in, over libzip: a new one
// written from parts, or an existing one (a copy of a template) whose parts
// are read, replaced and removed. Nothing reaches the path before close(),
// which throws on failure; a package not closed is discarded.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

typedef struct zip zip_t;
typedef struct zip_source zip_source_t;

namespace mod35ScheduledExports {

class ExcelPackage {
public:
  enum Mode { Create, Modify, Read };
  ExcelPackage(const QString &path, Mode mode);
  ~ExcelPackage();
  ExcelPackage(const ExcelPackage &) = delete;
  ExcelPackage &operator=(const ExcelPackage &) = delete;

  QStringList names() const;
  bool contains(const QString &name) const;
  // A part's bytes; a missing or unreadable part throws.
  QByteArray read(const QString &name) const;
  // Adds or replaces a part from bytes (kept until close) or from a file
  // (read at close), compressed at the level (1 fastest to 9 smallest, -1
  // the library's default).
  void put(const QString &name, const QByteArray &bytes);
  void putFile(const QString &name, const QString &file, int level = -1);
  void remove(const QString &name);
  void close();

private:
  [[noreturn]] void fail(const QString &what) const;
  void add(const QString &name, zip_source_t *source, int level = -1);

  QString path_;
  zip_t *zip_ = nullptr;
  QList<QByteArray> kept_;
  qint64 partBytes_ = 0; // of the parts put, before they are packed
};

// The target of a part relationship file names (a relative or absolute
// part name) as a part name without the leading slash: "worksheets/sheet1.xml"
// from "xl/workbook.xml" gives "xl/worksheets/sheet1.xml".
QString ResolvePartName(const QString &fromPart, const QString &target);
// The relationship part of a part: "xl/_rels/workbook.xml.rels".
QString RelationshipsPartOf(const QString &part);

} // namespace mod35ScheduledExports
