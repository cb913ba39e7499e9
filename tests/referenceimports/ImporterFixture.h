#pragma once
// A shop of either back end for the importer tests, with the running
// process set so that the importers' lines reach the process log, and
// helpers to write an intermediate import file and read the log.
#include "../app/AppFixture.h"
#include "app/AppGlobals.h"
#include "imports/ImportIntermediateFile.h"
#include "imports/mod35Import.h"

#include <QFile>
#include <QTest>
#include <QUuid>

namespace importertest {

constexpr int kProcessId = 50;

struct Shop : apptest::BackendShop {
  bool open(const QString &backend) {
    if (!apptest::BackendShop::open(backend)) {
      return false;
    }
    gCurrentProcessID = kProcessId;
    gCurrentProcessLogLevel = 2;
    return true;
  }
  void close() {
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    apptest::BackendShop::close();
  }
};

inline void exec(const QString &sql) {
  gShopConnection.Execute(sql);
}

inline rt::Variant value(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? rt::Variant::null() : rs.value(0);
}

inline QString text(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? QStringLiteral("<none>") : rt::TextOf(rs.value(0));
}

inline QStringList column(const QString &sql) {
  QStringList out;
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  for (; !rs.Eof(); rs.MoveNext()) {
    out << rt::TextOf(rs.value(0));
  }
  return out;
}

// The rows of a query, each its columns joined by "|"; numbers written
// plainly (100, 12.346) whatever the back end's column type.
inline QStringList rows(const QString &sql) {
  QStringList out;
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  for (; !rs.Eof(); rs.MoveNext()) {
    QStringList cells;
    for (int i = 0; i < rs.FieldCount(); ++i) {
      const rt::Variant v = rs.value(i);
      cells << (v.isNumber() ? QString::number(rt::CDbl(v), 'g', 15) : rt::TextOf(v));
    }
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}

// The import's call for the kind: its catalogue loaded, the fields (by
// number) in the file's columns in the order given, the lines written as
// the intermediate file (fields separated by "|", or by separator for
// values that hold a "|").
inline ImportCall call(int importType, const QList<int> &fields, const QStringList &lines,
                       int mode = 0, bool updateRecordChanged = true,
                       QChar separator = QLatin1Char('|')) {
  mod35Import::LoadImportFields(importType);
  ImportCall c;
  c.fieldMap = ImportFieldMap(mod35Import::ImportFields().count());
  for (int i = 0; i < fields.size(); ++i) {
    c.fieldMap.setColumn(fields[i], i + 1);
  }
  c.importMode = mode;
  c.updateRecordChanged = updateRecordChanged;
  c.intermediateFile = QDir(mdrtest::scratchDir())
                           .filePath(QStringLiteral("import_%1.tab")
                                         .arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
  importfile::Writer w;
  w.open(c.intermediateFile);
  for (const QString &line : lines) {
    w.writeLine(line.split(separator));
  }
  w.close();
  return c;
}

// The process log's lines in order (long ones whole).
inline QStringList logLines() {
  QStringList lines;
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT LogMessage,LogDetails FROM VavarazoRozezuvLog ORDER BY LogKey"));
  for (; !rs.Eof(); rs.MoveNext()) {
    const QString message = rt::TextOf(rs.value(0));
    const QString details = rt::TextOf(rs.value(1));
    lines << (message.size() >= 100 && details.startsWith(message)
                  ? details.section(QStringLiteral("\r\n"), 0, 0)
                  : message);
  }
  return lines;
}

inline void clearLog() {
  exec(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
}

} // namespace importertest

#define IMPORTER_BACKENDS()                                                                        \
  QTest::addColumn<QString>("backend");                                                            \
  QTest::newRow("access") << QStringLiteral("access");                                             \
  QTest::newRow("mysql") << QStringLiteral("mysql")
