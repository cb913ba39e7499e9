// The Jet-to-SQLite translator and Jet's functions: any text is translated
// (an error or a statement), and a statement runs on a fresh database with
// the functions registered. Neither may crash, hang or throw.
#include "FuzzInput.h"
#include "platform/jet/Jet.h"

#include <sqlite3.h>

namespace {

int stopLongRuns(void *steps) {
  return ++*static_cast<int *>(steps) > 2000; // a cross join of a few rows is plenty
}

void run(sqlite3 *db, const QString &sql) {
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &st, nullptr) == SQLITE_OK) {
    for (int rows = 0; rows < 100 && sqlite3_step(st) == SQLITE_ROW; ++rows) {
    }
  }
  sqlite3_finalize(st);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString jet = fuzzinput::text(data, size);
  const jet::Translation tr = jet::translate(jet);
  if (tr.kind != jet::Translation::Statement) {
    return 0;
  }
  sqlite3 *db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK || !jet::registerFunctions(db)) {
    sqlite3_close(db);
    return 0;
  }
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
  int steps = 0;
  sqlite3_progress_handler(db, 1000, stopLongRuns, &steps);
  run(db, jet::toSqlite(QStringLiteral("CREATE TABLE T (A LONG, B TEXT(10), C DATETIME)")));
  run(db, QStringLiteral("INSERT INTO T VALUES (1,'a',45000.5),(NULL,NULL,NULL),(-7,'',0)"));
  run(db, tr.sql);
  sqlite3_close(db);
  return 0;
}
