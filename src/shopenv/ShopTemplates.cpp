#include "shopenv/ShopTemplates.h"

#include "database/AdoError.h"
#include "database/ShopSchema.h"
#include "database/clsSQL.h"
#include "platform/ado/RowLockFile.h"
#include "platform/files/DurableFiles.h"
#include "shopenv/mod35Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <functional>

namespace shoptemplates {

QString schemaFile(const QString &name) {
  return QDir(shopschema::schemaFolder()).filePath(name);
}

QString dataFolder() {
  return qEnvironmentVariable("MDR_DATA_DIR");
}

static shopschema::Schema loadSchema(const QString &name) {
  return shopschema::loadFromSchemaFolder(name);
}

// One content file: tab-separated rows in the column order given; "#" lines
// are comments.
static void fillTable(ado::Connection &c, const QString &file, const QString &table, const QStringList &columns,
                      const QList<bool> &numeric) {
  // The installation carries the files made from these; a program that
  // has to make one again is told where its content files are.
  if (dataFolder().isEmpty())
    throw ado::Error(ado::ErrFileNotFound,
                     QStringLiteral("Cannot read the content file %1: no content folder is set "
                                    "(MDR_DATA_DIR)").arg(file));
  const QString path = QDir(dataFolder()).filePath(file);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    throw ado::Error(ado::ErrFileNotFound, QStringLiteral("Cannot read the content file '%1': %2")
                                               .arg(QDir::toNativeSeparators(path), f.errorString()));
  clsSQL sql;
  sql.setDatabaseFormat(1);
  QTextStream in(&f);
  in.setEncoding(QStringConverter::Utf8);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    const QStringList cells = line.split(QLatin1Char('\t'));
    QStringList values;
    const bool translation = table == QLatin1String("Translation");
    for (int i = 0; i < columns.size(); ++i) {
      QString cell = i < cells.size() ? cells.at(i) : QString();
      // The file holds each phrase as the program passes it; the table holds
      // it under its look-up key, which shortens a phrase over 255 characters.
      if (translation && i == 0)
        cell = mod35Language::TranslationKey(cell);
      if (numeric.value(i))
        values << QString::number(cell.toLongLong());
      else if (cell.isEmpty() && i > 0 && translation)
        values << QStringLiteral("NULL");
      else
        values << QLatin1Char('\'') + sql.FormatText(cell) + QLatin1Char('\'');
    }
    c.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
  }
}

static ado::Connection openNew(const QString &path) {
  ado::Connection c;
  c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
  return c;
}

// A file that other copies of the program may open the moment it exists
// is made under a passing name beside it and renamed into place when it is
// whole: nobody ever opens it half made. Two copies that make it at once
// each make their own; the first rename wins and the other is dropped.
static void makeWhole(const QString &path, const std::function<void(const QString &)> &make) {
  if (QFileInfo::exists(path)) {
    throw ado::Error(ado::ErrNotSupported,
                     QStringLiteral("The file '%1' exists already.").arg(path));
  }
  const QString passing =
      path + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
  const QString passingLocks = adoplat::RowLockFile::sidePath(passing);
  QFile::remove(passing);
  QFile::remove(passingLocks);
  try {
    make(passing);
  } catch (...) {
    QFile::remove(passing);
    QFile::remove(passingLocks);
    throw;
  }
  QString error;
  bool exists = false;
  if (!durable::renameIntoNew(passing, path, &error, &exists)) {
    QFile::remove(passing);
    QFile::remove(passingLocks);
    if (exists) {
      return; // another copy made it first, as whole as this one
    }
    throw ado::Error(ado::ErrDiskOrNetwork,
                     QStringLiteral("The file '%1' cannot be put in place: %2").arg(path, error));
  }
  // The file goes with its (empty) row-lock side file, so that a copy that
  // opens it creates nothing beside it.
  const QString locks = adoplat::RowLockFile::sidePath(path);
  if (!QFileInfo::exists(passingLocks) || QFileInfo::exists(locks) ||
      !durable::renameInto(passingLocks, locks)) {
    QFile::remove(passingLocks);
  }
}

void createSecurityDatabase(const QString &path) {
  makeWhole(path, [](const QString &file) {
    shopschema::createAccessDatabase(file, loadSchema(QStringLiteral("security.schema")),
                                     QStringLiteral("security"));
  });
}

static void fillStaticData(const QString &path) {
  shopschema::createAccessDatabase(path, loadSchema(QStringLiteral("staticdata.schema")),
                                   QStringLiteral("staticdata"));
  ado::Connection c = openNew(path);
  c.BeginTrans();
  try {
    fillTable(c, QStringLiteral("colors.txt"), QStringLiteral("Colors"),
              {QStringLiteral("ColorID"), QStringLiteral("ColorRGB"), QStringLiteral("ColorName")}, {true, true, false});
    fillTable(c, QStringLiteral("countries.txt"), QStringLiteral("Countries"), {QStringLiteral("Country")}, {false});
    fillTable(c, QStringLiteral("provinces.txt"), QStringLiteral("Provinces"),
              {QStringLiteral("Country"), QStringLiteral("ProvCode"), QStringLiteral("ProvCodeDisplay"),
               QStringLiteral("ProvName"), QStringLiteral("GeoGroup")},
              {});
    fillTable(c, QStringLiteral("cities.txt"), QStringLiteral("Cities"),
              {QStringLiteral("PostalCode"), QStringLiteral("Country"), QStringLiteral("City"),
               QStringLiteral("ProvCode"), QStringLiteral("GeoGroup")},
              {});
    fillTable(c, QStringLiteral("translations.txt"), QStringLiteral("Translation"),
              {QStringLiteral("Phrase"), QStringLiteral("PhraseF"), QStringLiteral("PhraseS")}, {});
    c.CommitTrans();
  } catch (...) {
    c.RollbackTrans();
    c.Close();
    QFile::remove(path);
    throw;
  }
  c.Close();
}

void createStaticDataDatabase(const QString &path) {
  makeWhole(path, fillStaticData);
}

static void fillReportCatalogue(const QString &path) {
  shopschema::createAccessDatabase(path, loadSchema(QStringLiteral("reports.schema")),
                                   QStringLiteral("reports"));
  ado::Connection c = openNew(path);
  c.BeginTrans();
  try {
    fillTable(c, QStringLiteral("reports.txt"), QStringLiteral("ReportDefinitions"),
              {QStringLiteral("RptID"), QStringLiteral("RptName"), QStringLiteral("RptCaption"),
               QStringLiteral("RptDescription"), QStringLiteral("RptFilename"),
               QStringLiteral("RptCore")},
              {true, false, false, false, false, true});
    c.CommitTrans();
  } catch (...) {
    c.RollbackTrans();
    c.Close();
    QFile::remove(path);
    throw;
  }
  c.Close();
}

void createReportCatalogue(const QString &path) {
  makeWhole(path, fillReportCatalogue);
}

} // namespace shoptemplates
