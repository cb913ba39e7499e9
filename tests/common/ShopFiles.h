#pragma once
// Embedded-format shop files for the tests that open a shop database: the
// schema templates, a fresh shop file in the scratch folder, and the
// installation and data folders a session needs. Header only: included by
// the test folders that link the database layer and define
// MDR_SCHEMA_SOURCE.

#include "database/ShopGlobals.h"
#include "database/ShopSchema.h"
#include "mdrtest.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace shoptest {

// A schema of schema/ by file name ("shop.schema", "printfile.schema").
inline shopschema::Schema schema(const QString &fileName) {
  shopschema::Schema s;
  QString error;
  if (!shopschema::load(QStringLiteral(MDR_SCHEMA_SOURCE "/") + fileName, &s, &error)) {
    qFatal("%s: %s", qPrintable(fileName), qPrintable(error));
  }
  return s;
}

// A new, empty shop database file of the embedded format.
inline QString newShopFile(const QString &extension = QStringLiteral("kvq")) {
  const QString path =
      QDir(mdrtest::scratchDir())
          .filePath(
              QStringLiteral("shop_%1.").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)) +
              extension);
  shopschema::createAccessDatabase(path, schema(QStringLiteral("shop.schema")),
                                   QStringLiteral("shop"));
  return path;
}

// The installation root "root" below the scratch folder with the print-file
// template (the shop's tables without rows, as the installation's database
// template), and the data folder the print files go to; sets gInstalledRoot
// and gDataFolder to them.
inline void prepareProgramFolders() {
  const QString dir = mdrtest::scratchDir();
  const QString root = QDir(dir).filePath(QStringLiteral("root"));
  const QString tmpl = root + QStringLiteral("/Custom/dbtemplate.kvq");
  if (!QFileInfo::exists(tmpl)) {
    QDir().mkpath(root + QStringLiteral("/Custom"));
    shopschema::createAccessDatabase(tmpl, schema(QStringLiteral("shop.schema")),
                                     QStringLiteral("print"));
  }
  gInstalledRoot = root;
  gDataFolder = QDir(dir).filePath(QStringLiteral("data"));
  QDir().mkpath(gDataFolder);
}

// A new security database file (the Administrator row included).
inline QString newSecurityFile() {
  const QString path = QDir(mdrtest::scratchDir())
                           .filePath(QStringLiteral("security_%1.kvq")
                                         .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
  shopschema::createAccessDatabase(path, schema(QStringLiteral("security.schema")),
                                   QStringLiteral("security"));
  return path;
}

} // namespace shoptest
