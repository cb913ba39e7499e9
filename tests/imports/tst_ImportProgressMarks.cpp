// The progress mark of a work file: a run that failed in the middle is
// taken up after the last record stored, a changed file starts again from
// record 1, only attempts that stored nothing count towards setting a file
// aside (and the line names the record), the mark goes once the file is
// done with, a copy whose file another copy took over stores no more of it,
// and a shop made before the mark table gets it.
#include "ImportFixture.h"
#include "database/ShopGlobals.h"
#include "imports/ImportProgress.h"
#include "imports/mod35Import.h"

using namespace importtest;
namespace imp = mod35ScheduledImports;

class tst_ImportProgressMarks : public QObject {
  Q_OBJECT

  Shop shop_;
  QStringList seen_;            // the first cells of the records the importer was given
  std::function<int()> failAt_; // the record that fails at this attempt (0: none)
  int takenAt_ = 0;             // the record before which another copy takes the file over

  // An importer that stores each record in its own transaction with the
  // mark, as the program's importers do, and fails at a chosen record.
  void registerImporter() {
    importkinds::Importer importer;
    importer.loadFields = [] {
      ImportFieldCatalogue c;
      c.captions = {QStringLiteral("Condition*")};
      c.aliases = {QStringLiteral("Condition")};
      c.helpTexts = {QString()};
      return c;
    };
    importer.import = [this](const ImportCall &call) {
      const int failAt = failAt_ ? failAt_() : 0;
      mod35Import::ImportRecordWalk walk(call);
      while (walk.next()) {
        if (mod35Import::gImportRecordNumber == failAt) {
          throw rt::RuntimeError(3021, QStringLiteral("No current record."));
        }
        const QString value = mod35Import::gImportRecordFields.value(0);
        if (mod35Import::gImportRecordNumber == takenAt_) {
          gShopConnection.Execute(
              QStringLiteral("UPDATE ImportProgress SET IPWorkstation='ELSEWHERE'"));
        }
        seen_ << value;
        gShopConnection.BeginWriteTrans();
        try {
          gShopConnection.Execute(QStringLiteral("INSERT INTO Conditions (Condition) VALUES ('") +
                                  value + QStringLiteral("')"));
          importprogress::WriteMark(mod35Import::gImportRecordNumber);
          gShopConnection.CommitTrans();
        } catch (...) {
          gShopConnection.RollbackTrans();
          throw;
        }
      }
      mod35Scheduler::WriteProcessLog(QStringLiteral("Completed importing Conditions: ") +
                                          mod35Import::ImportCountsText(qint32(seen_.size()), 0, 0),
                                      1, -1, 0, 0, QString());
    };
    importkinds::importers().registerImporter(6, importer);
  }

  QString startImport(int records) {
    const QString folder = newFolder();
    option(1, QStringLiteral("DataSourceDiskFolder"), folder);
    option(1, QStringLiteral("ImportProcessID"), QStringLiteral("6"));
    option(1, QStringLiteral("ImportFileName"), QStringLiteral("*"));
    option(1, QStringLiteral("ImportFileExtension"), QStringLiteral("csv"));
    option(1, QStringLiteral("ImportFileFirstRow"), QStringLiteral("1"));
    QByteArray bytes = "Condition\r\n";
    for (int i = 1; i <= records; ++i) {
      bytes += "C" + QByteArray::number(i) + "\r\n";
    }
    writeFile(folder + QStringLiteral("in.csv"), bytes);
    return folder;
  }

  int rows(const QString &sql) { return rt::CLng(gShopConnection.OpenReadOnly(sql).value(0)); }

  QString lineStarting(const QString &start) {
    for (const QString &l : logLines()) {
      if (l.startsWith(start)) {
        return l;
      }
    }
    return QString();
  }

private slots:
  void init() {
    QVERIFY(shop_.open());
    importprogress::ForgetTableForTests();
    resetRun();
    importkinds::importers().clear();
    seen_.clear();
    failAt_ = nullptr;
    takenAt_ = 0;
    registerImporter();
  }
  void cleanup() {
    importkinds::importers().clear();
    shop_.close();
  }

  void resumesAfterTheLastStoredRecord() {
    startImport(5);
    failAt_ = [] { return 3; };
    QVERIFY(!imp::ProcessScheduledImport(1));
    QCOMPARE(seen_, (QStringList{"C1", "C2"}));
    QCOMPARE(rows(QStringLiteral("SELECT IPRecordNumber FROM ImportProgress")), 2);

    failAt_ = nullptr;
    seen_.clear();
    clearLog();
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(seen_, (QStringList{"C3", "C4", "C5"}));
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Conditions WHERE Condition LIKE 'C%'")), 5);
    QCOMPARE(lineStarting(QStringLiteral("Resuming")),
             QStringLiteral("Resuming the import of \"in.csv\" after record 2 of 5"));
    QCOMPARE(lineStarting(QStringLiteral("Completed")),
             QStringLiteral("Completed importing Conditions: 3 Records Added, 0 Records Updated, "
                            "0 Records Skipped"));
    // Done with: the mark is gone.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM ImportProgress")), 0);
    QVERIFY(imp::PendingDataSources().isEmpty());
  }

  void changedFileStartsAgainFromRecordOne() {
    startImport(4);
    failAt_ = [] { return 3; };
    QVERIFY(!imp::ProcessScheduledImport(1));
    const QString work = imp::PendingDataSources().value(0).path;
    QVERIFY(QFileInfo::exists(work));
    writeFile(work, "Condition\r\nD1\r\nD2\r\nD3\r\n");
    failAt_ = nullptr;
    seen_.clear();
    clearLog();
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(seen_, (QStringList{"D1", "D2", "D3"}));
    QCOMPARE(lineStarting(QStringLiteral("The file")),
             QStringLiteral("The file \"in.csv\" changed after 2 of its records were imported; its "
                            "import starts again from record 1"));
    QVERIFY(lineStarting(QStringLiteral("Resuming")).isEmpty());
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM ImportProgress")), 0);
  }

  // Attempts that get further do not count; three that stop at the same
  // record set the file aside, and the line names it.
  void onlyAttemptsWithoutProgressCount() {
    startImport(10);
    int next = 2;
    failAt_ = [&next] { return next++; }; // records 2, 3, 4, 5, 6: each run one further
    for (int run = 0; run < 5; ++run) {
      QVERIFY(!imp::ProcessScheduledImport(1));
      QCOMPARE(imp::PendingDataSources().size(), 1);
    }
    QCOMPARE(imp::PendingDataSources().value(0).attempts, 1);
    failAt_ = [] { return 7; };
    QVERIFY(!imp::ProcessScheduledImport(1));
    QVERIFY(!imp::ProcessScheduledImport(1));
    QCOMPARE(imp::PendingDataSources().size(), 1);
    QVERIFY(!imp::ProcessScheduledImport(1));
    QVERIFY(imp::PendingDataSources().isEmpty());
    const QString line = lineStarting(QStringLiteral("Critical Error: The import of \"in.csv\""));
    QVERIFY2(line.startsWith(QStringLiteral(
                 "Critical Error: The import of \"in.csv\" failed 3 times at record 7; 6 records "
                 "were imported; the file was moved to")),
             qPrintable(line));
    QVERIFY(QFileInfo::exists(imp::ErrorFolder() + QStringLiteral("in.csv")));
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM ImportProgress")), 0);
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Conditions WHERE Condition LIKE 'C%'")), 6);
  }

  // Another copy of the program took the file over in the middle of the
  // import (this copy was taken for ended): the mark names that copy now,
  // so this copy's next record is undone and its import stops.
  void fileTakenOverStoresNoMoreRecords() {
    startImport(5);
    takenAt_ = 3;
    QVERIFY(!imp::ProcessScheduledImport(1));
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Conditions WHERE Condition LIKE 'C%'")), 2);
    QCOMPARE(rows(QStringLiteral("SELECT IPRecordNumber FROM ImportProgress WHERE "
                                 "IPWorkstation='ELSEWHERE'")),
             2);
    const QString line = lineStarting(QStringLiteral("Critical Error: The import of"));
    QCOMPARE(line, QStringLiteral("Critical Error: The import of \"in.csv\" was taken over by "
                                  "another copy of the program, which imports the rest of it"));
  }

  // A shop file made before the mark table was in the template.
  void olderShopGetsTheTable() {
    gShopConnection.Execute(QStringLiteral("DROP TABLE ImportProgress"));
    importprogress::ForgetTableForTests();
    startImport(3);
    failAt_ = [] { return 2; };
    QVERIFY(!imp::ProcessScheduledImport(1));
    QCOMPARE(rows(QStringLiteral("SELECT IPRecordNumber FROM ImportProgress")), 1);
    failAt_ = nullptr;
    seen_.clear();
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(seen_, (QStringList{"C2", "C3"}));
  }

  // A shop made with the mark table but before the table of pending items.
  void olderShopGetsThePendingTable() {
    gShopConnection.Execute(QStringLiteral("DROP TABLE ImportPending"));
    importprogress::ForgetTableForTests();
    startImport(3);
    failAt_ = [] { return 2; };
    QVERIFY(!imp::ProcessScheduledImport(1));
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM ImportPending")), 0);
    QCOMPARE(rows(QStringLiteral("SELECT IPRecordNumber FROM ImportProgress")), 1);
  }

  // The shop template's blocks and the ones a shop without the tables gets
  // are the same definitions.
  void templateHoldsTheTable() {
    shopschema::Schema own;
    QString error;
    QVERIFY2(shopschema::parse(importprogress::TableDefinition(), &own, &error), qPrintable(error));
    const shopschema::Schema shop = shoptest::schema(QStringLiteral("shop.schema"));
    QStringList names;
    for (const shopschema::TableDef &table : own.tables) {
      names << table.name;
      const shopschema::TableDef *t = shop.table(table.name);
      QVERIFY2(t, qPrintable(table.name));
      QCOMPARE(shopschema::createStatements(shopschema::Schema{{table}}, 3),
               shopschema::createStatements(shopschema::Schema{{*t}}, 3));
    }
    QCOMPARE(names, (QStringList{"ImportProgress", "ImportPending", "ImportWorkFiles",
                                 "ImportWorkFileParts", "ImportSourceClaims"}));
  }
};

MDR_TEST(tst_ImportProgressMarks)
#include "tst_ImportProgressMarks.moc"
