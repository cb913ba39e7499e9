#pragma once
// What the import benchmarks share: the per-user folders below the bench's
// own folder (and no settle time for the source file), and an embedded shop database opened as the
// scheduled import run expects it.

#include "app/AppGlobals.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"

#include <QDir>
#include <QString>

namespace bench {

// The per-user folders (settings, data, cache, documents, desktop) and the
// shared one are made below folder: a benchmark never touches the
// machine's own, and a run's work folder lies below its per-user data folder.
inline void useUserFoldersBelow(const QString &folder) {
  for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                           "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR", "MDR_SHARED_DIR"}) {
    const QString dir = QDir(folder).filePath(QString::fromLatin1(name));
    QDir().mkpath(dir);
    qputenv(name, dir.toLocal8Bit());
  }
  // The file is complete before the run starts: the wait that lets a file
  // still being written settle is no work of the import's, and would be
  // counted against it.
  if (qEnvironmentVariableIsEmpty("MDR_IMPORT_SETTLE_MS")) {
    qputenv("MDR_IMPORT_SETTLE_MS", "0");
  }
}

// Opens the embedded shop file at path as the shop database of a running
// process (process 1, log level 1).
inline void openEmbeddedShop(const QString &path) {
  gShopConnection.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
  gShopReadConnection = gShopConnection;
  gDatabaseFormat = dfAccess;
  gNoLockHint.clear();
  gCurrentProcessID = 1;
  gCurrentProcessLogLevel = 1;
}

} // namespace bench
