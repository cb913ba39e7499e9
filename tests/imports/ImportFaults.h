#pragma once
// A full disk under the embedded shop file during a scheduled import, made
// by the SQLite fault shim (FaultVfs.h, installed before the shop is
// opened): the writes are counted from the run's call of the importer.
#include "FaultVfs.h"
#include "ImportFixture.h"
#include "database/AdoInternal.h"

#include <climits>
#include <sqlite3.h>

namespace importtest {

// A test of the faults: the shim installed before any shop is opened, and
// the run as the service makes it, asking nobody. endFaultTests undoes it.
inline void beginFaultTests() {
  faultvfs::install();
  gRunningAsService = true;
}
inline void endFaultTests() {
  gRunningAsService = false;
}

// The rows of a sweep: the disk full from the chosen write on, or that
// write alone failing; with more than one part, each of them in that many
// parts (columns part and parts), which a test runner can run side by side.
inline void fullDiskRows(int parts = 1) {
  QTest::addColumn<bool>("onward");
  QTest::addColumn<int>("part");
  QTest::addColumn<int>("parts");
  for (const bool onward : {true, false}) {
    const char *what = onward ? "full from that write on" : "that write alone";
    for (int part = 1; part <= parts; ++part) {
      if (parts == 1) {
        QTest::newRow(what) << onward << 1 << 1;
      } else {
        QTest::addRow("%s, part %d of %d", what, part, parts) << onward << part << parts;
      }
    }
  }
}

// From the run's next call of the importer: the n-th write to the file and,
// with `onward`, every later one fail with SQLITE_FULL.
inline void fullDiskAtImporter(const QString &file, int n, bool onward = true) {
  mod35ScheduledImports::SetStepObserver([=](const QString &step, const QString &) {
    if (step == QLatin1String("importing")) {
      faultvfs::armAt(file, n, SQLITE_FULL, onward);
    }
  });
}

inline void endFullDisk() {
  mod35ScheduledImports::SetStepObserver(nullptr);
  faultvfs::disarm();
}

// The import that `start` sets up (the source and its options), once
// without a fault to count the writes from the importer's call to the end
// of the run, then with the disk full at each of them in turn, the run made
// again after each until the source is done with. `wrong` says what is
// wrong with what the import stored ("" when nothing); the database is put
// back with `forget` before each try. Part p of n tries the writes p, p + n,
// p + 2n and on, so that the n parts together try every write. A failure is
// the test's.
inline void sweepFullDisk(const QString &file, bool onward, const std::function<void()> &start,
                          const std::function<QString()> &wrong,
                          const std::function<void()> &forget, int part = 1, int parts = 1) {
  // The syncs of some hundred runs left out: a sync is no write.
  sqlite3_exec(gShopConnection.impl()->handle, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  start();
  fullDiskAtImporter(file, INT_MAX);
  QVERIFY(mod35ScheduledImports::ProcessScheduledImport(1));
  const int writes = faultvfs::writes();
  endFullDisk();
  QCOMPARE(wrong(), QString());
  QVERIFY(writes > 10);
  for (int n = part; n <= writes; n += parts) {
    forget();
    start();
    fullDiskAtImporter(file, n, onward);
    mod35ScheduledImports::ProcessScheduledImport(1);
    endFullDisk();
    mod35ScheduledImports::ForgetDataSourcesForTests();
    const QString at = QStringLiteral("at write %1 of %2: ").arg(n).arg(writes);
    QVERIFY2(runImportUntilDone(), qPrintable(at + QStringLiteral("the source is still there")));
    QCOMPARE(at + wrong(), at);
  }
}

} // namespace importtest
