// A full disk under the embedded shop file while new customers are imported
// through the scheduled import run: SQLite failing with SQLITE_FULL at each
// write of the run in turn (the disk staying full from that write on, and
// that write alone failing), and a real small file system filled during the
// import and freed. After the fault the run is started again until the file
// is done with: every record is stored exactly once and its mark is gone.
//
// The sweep is some hundred and eighty import runs for each way of
// failing; its rows come in parts that CTest runs side by side
// (CMakeLists.txt, which names each function of the class: a new one needs
// a test there too), each on a copy of one prepared shop file, in a scratch
// folder in memory: the runs sync the files around the shop (the source
// list, the work copy, the print file), and on a busy machine's disk each
// sync waits for the disk.
#include "../imports/ImportFaults.h"
#include "SmallDisk.h"
#include "app/ShopHealth.h"
#include "database/AdoInternal.h"
#include "imports/ImportProgress.h"
#include "referenceimports/ReferenceImporters.h"

#include <QTemporaryDir>
#include <QUuid>
#include <sqlite3.h>

using namespace importtest;

namespace {

// The sweep's parts; CMakeLists.txt runs each of them as a test of its own.
constexpr int kSweepParts = 4;

// Each record logs a warning inside its transaction (terms below 0), and a
// blank row is logged between two records: those lines share the shop
// connection with the records.
QByteArray customersFile(int records, int noteLength) {
  QByteArray bytes = "Customer Name,Terms,Private Notes\r\n";
  for (int i = 1; i <= records; ++i) {
    if (i == 3) {
      bytes += ",,\r\n";
    }
    bytes +=
        "Full " + QByteArray::number(i) + ",-5," + QByteArray(noteLength, 'a' + i % 26) + "\r\n";
  }
  return bytes;
}

int number(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? 0 : rt::CLng(rs.value(0));
}

// A new shop file at path, a copy of one made once for the process: the
// shop's tables are built once however many rows run.
bool copyOfPreparedShop(const QString &path) {
  static const QString prepared = apptest::newShopFile();
  return QFile::copy(prepared, path);
}

QString newShopPath() {
  return QDir(mdrtest::scratchDir())
      .filePath(QStringLiteral("shop_%1.kvq").arg(QUuid::createUuid().toString(QUuid::Id128)));
}

} // namespace

class tst_ImportFullDisk : public QObject {
  Q_OBJECT
  Shop shop_;
  // The source files are whole before the run starts: no settle time.
  importtest::SettleTime settle_{0};

  bool open(const QString &path) {
    if (!shop_.open(path)) {
      return false;
    }
    importprogress::ForgetTableForTests();
    gShopConnection.Execute(QStringLiteral("UPDATE Company SET NextCustNo=1000 WHERE CoKey=0"));
    resetRun();
    importkinds::importers().clear();
    referenceimports::RegisterImporters(importkinds::importers());
    return true;
  }

  static void startImport(int records, int noteLength = 1) {
    prepareFolderImport(8, QStringLiteral("customers"), customersFile(records, noteLength), 1);
  }

  // "name:count" of every customer the file names that is not there once
  // (empty when each is).
  static QString stored(int records) {
    QStringList out;
    for (int i = 1; i <= records; ++i) {
      const int n =
          number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustName='Full %1'").arg(i));
      if (n != 1) {
        out << QStringLiteral("Full %1:%2").arg(i).arg(n);
      }
    }
    return out.join(QLatin1Char(' '));
  }

  static void forgetImport() {
    gShopConnection.Execute(QStringLiteral(
        "DELETE FROM CustInternet WHERE CustNo IN (SELECT CustNo FROM Customers WHERE CustName "
        "LIKE 'Full %')"));
    gShopConnection.Execute(QStringLiteral("DELETE FROM Customers WHERE CustName LIKE 'Full %'"));
    gShopConnection.Execute(QStringLiteral("DELETE FROM ImportProgress"));
    gShopConnection.Execute(QStringLiteral("UPDATE Company SET NextCustNo=1000 WHERE CoKey=0"));
    clearLog();
    resetRun();
  }

private slots:
  void initTestCase() { importtest::beginFaultTests(); }
  void cleanupTestCase() { importtest::endFaultTests(); }
  void cleanup() {
    endFullDisk();
    mdrapp::ShopHealth::instance().reset();
    importkinds::importers().clear();
    shop_.close();
  }

  // Every write of the run in turn: the records of the group, their marks,
  // the lines logged inside them and the commit. Pages leave SQLite's small
  // cache inside the records' statements, so that writes fall there too.
  void fullDiskAtEveryWrite_data() { importtest::fullDiskRows(kSweepParts); }
  void fullDiskAtEveryWrite() {
    QFETCH(bool, onward);
    QFETCH(int, part);
    QFETCH(int, parts);
    const QString path = newShopPath();
    QVERIFY(copyOfPreparedShop(path));
    QVERIFY(open(path));
    constexpr int kRecords = 3;
    // Pages leave the small cache inside the records' statements.
    sqlite3_exec(gShopConnection.impl()->handle, "PRAGMA cache_size=2", nullptr, nullptr, nullptr);
    importtest::sweepFullDisk(
        shop_.path(), onward, [] { startImport(kRecords); }, [] { return stored(kRecords); },
        [] { forgetImport(); }, part, parts);
  }

  // The shop file on a small tmpfs that the import fills, freed once the
  // run has failed; the room left before the import decides where it stops.
  void realFullDisk_data() {
    QTest::addColumn<int>("roomKb");
    QTest::newRow("64 KB left") << 64;
    QTest::newRow("512 KB left") << 512;
  }
  void realFullDisk() {
    QFETCH(int, roomKb);
    QTemporaryDir mountPoint(QDir(mdrtest::scratchDir()).filePath(QStringLiteral("tmpfsXXXXXX")));
    QVERIFY(mountPoint.isValid());
    mdrtest::SmallDisk disk;
    if (!disk.mount(mountPoint.path(), QStringLiteral("8m"))) {
      QSKIP(qPrintable(disk.why()));
    }
    const auto closeFirst = qScopeGuard([&] { shop_.close(); });
    const QString file = mountPoint.filePath(QStringLiteral("shop.kvq"));
    QVERIFY(copyOfPreparedShop(file));
    QVERIFY(open(file));
    // A small cache, as for an import whose groups outgrow SQLite's: pages
    // are written inside the records' statements.
    sqlite3_exec(gShopConnection.impl()->handle, "PRAGMA cache_size=2", nullptr, nullptr, nullptr);
    constexpr int kRecords = 1500;
    startImport(kRecords, 200);

    // Everything but the room is taken.
    QVERIFY(disk.fill(qint64(roomKb) * 1024));

    QVERIFY(!mod35ScheduledImports::ProcessScheduledImport(1));
    QVERIFY(number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustName LIKE 'Full %'")) <
            kRecords);
    QVERIFY(mdrapp::ShopHealth::instance().faulted());
    QCOMPARE(mdrapp::ShopHealth::instance().fault(), ado::Fault::DiskFull);
    QVERIFY(disk.free());
    mod35ScheduledImports::ForgetDataSourcesForTests();
    QVERIFY(runImportUntilDone());
    QCOMPARE(stored(kRecords), QString());
  }
};

MDR_TEST(tst_ImportFullDisk)
#include "tst_ImportFullDisk.moc"
