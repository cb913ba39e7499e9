// The one-field lists through the importer frame on both back ends: the
// modes, blank rows, apostrophes, over-long keys and the counts.
#include "ImporterFixture.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

// Each row seeds one list table with a single entry, imports the same header and five records into
// it, then compares the stored list and the log. The input does not change between rows, so a
// differing result comes from the type, the mode or the database.
class tst_OneFieldListImporters : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) { return shop_.open(backend); }

private slots:
  // Qt Test calls this after each data row, also when a check has failed, so the next row opens
  // its shop afresh.
  void cleanup() { shop_.close(); }

  void importList_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("stored");
    // The lower-case "dealers choice" shows that the stored entry took the file's spelling. The
    // order holds only for a sort that ignores case, since by byte value "W" comes before "d".
    const QStringList all = {QStringLiteral("ABCDEFGHIJKLMNOPQRST"),
                             QStringLiteral("dealers choice"), QStringLiteral("Walk-in")};
    // The two new entries are there but the stored spelling stays, because the matching record was
    // skipped. Type 4 behaves this way even in mode 0.
    const QStringList unchanged = {QStringLiteral("ABCDEFGHIJKLMNOPQRST"),
                                   QStringLiteral("Dealers Choice"), QStringLiteral("Walk-in")};
    const QStringList untouched = {QStringLiteral("Dealers Choice")};
    // Mode 3 respells the entry it finds and adds neither of the new ones.
    const QStringList renamed = {QStringLiteral("dealers choice")};
    for (const char *b : {"access", "mysql"}) {
      const QString backend = QString::fromLatin1(b);
      // A deduced return type would drop the reference that newRow returns and try to copy the
      // row, so the lambda hands back its address and the callers dereference it.
      auto row = [&](const char *name) {
        return &QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name)));
      };
      *row("approval, mode 0") << backend << 5 << 0
                               << "2 Records Added, 1 Record Updated, 2 Records Skipped" << all;
      *row("conditions, mode 1") << backend << 6 << 1
                                 << "2 Records Added, 0 Records Updated, 3 Records Skipped"
                                 << unchanged;
      *row("conditions, mode 3 adds nothing") << backend << 6 << 3
                                              << "0 Records Added, 1 Record Updated, 4 Records "
                                                 "Skipped"
                                              << renamed;
      *row("advertising, mode 0") << backend << 4 << 0
                                  << "2 Records Added, 0 Records Updated, 3 Records Skipped"
                                  << unchanged;
      *row("advertising, mode 3") << backend << 4 << 3
                                  << "0 Records Added, 0 Records Updated, 5 Records Skipped"
                                  << untouched;
    }
  }
  void importList() {
    OPEN_BACKEND();
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(QString, summary);
    QFETCH(QStringList, stored);
    const QString table = type == 4   ? QStringLiteral("Advertising")
                          : type == 5 ? QStringLiteral("ApprovalMethods")
                                      : QStringLiteral("Conditions");
    // CONDITION is a reserved word in MySQL and the column is called Condition_ there. The name
    // depends on the open database, so it has to be picked after OPEN_BACKEND.
    const QString key = type == 4   ? QStringLiteral("Advertising")
                        : type == 5 ? QStringLiteral("ApprovalMethod")
                                    : (gDatabaseFormat == dfMySQL ? QStringLiteral("Condition_")
                                                                  : QStringLiteral("Condition"));
    // Stored without an apostrophe and with capitals, so record 2, "dealer's choice", meets it
    // only once the apostrophe is dropped and case is ignored.
    exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('Dealers Choice')").arg(table, key));
    // Must follow the seeding and precede the import, because the first log line is compared
    // below.
    clearLog();
    // After the header come a new entry, a match, a blank row, a text of 25 characters that is cut
    // to 20, and two bare apostrophes. In mode 0 the approval methods add records 1 and 4, update
    // 2 and skip 3 and 5.
    const ImportCall c = call(type, {1},
                              {QStringLiteral("Method"), QStringLiteral("Walk-in"),
                               QStringLiteral("dealer's choice"), QString(),
                               QStringLiteral("ABCDEFGHIJKLMNOPQRST UVWX"), QStringLiteral("''")},
                              mode);
    ImportCall withHeader = c;
    // Takes "Method" as the header, so the log counts five records and not six.
    withHeader.firstRow = true;
    // Through the table the run dispatches by.
    importkinds::ImporterTable importers;
    // The table starts empty, so the importers have to be registered before find can return one.
    referenceimports::RegisterImporters(importers);
    const importkinds::Importer *importer = importers.find(type);
    // Leaves the function on failure, so the call below is not made through a null pointer.
    QVERIFY(importer);
    importer->import(withHeader);

    QCOMPARE(column(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(key, table)), stored);
    const QStringList log = logLines();
    const QString kind = type == 4   ? QStringLiteral("Advertising Methods")
                         : type == 5 ? QStringLiteral("Approval/Refusal Methods")
                                     : QStringLiteral("Conditions");
    const QString caption = type == 4   ? QStringLiteral("Advertising Method")
                            : type == 5 ? QStringLiteral("Approval/Refusal Method")
                                        : QStringLiteral("Condition");
    QCOMPARE(log.first(), QStringLiteral("Beginning ") + kind + QStringLiteral(" import"));
    QCOMPARE(log.last(),
             QStringLiteral("Completed importing ") + kind + QStringLiteral(": ") + summary);
    QVERIFY(log.contains(QStringLiteral("Data Error: Record 3 of 5: Blank row")));
    // Two apostrophes are not a blank row: the cell has text, but cleaning leaves nothing of it,
    // so the error names the field.
    QVERIFY(log.contains(QStringLiteral("Data Error: Record 5 of 5: Field ") + caption +
                         QStringLiteral(": No value")));
    QVERIFY(log.contains(QStringLiteral("Warning: Record 4 of 5: Field ") + caption +
                         QStringLiteral(": Text too long (Text was truncated)")));
    // Only the advertising rows are checked for a line per record. Record 2 is skipped in both
    // modes, record 1 only in mode 3, where nothing may be added.
    if (type == 4) {
      QVERIFY(log.contains((mode == 3 ? QStringLiteral("Skipping") : QStringLiteral("Adding")) +
                           QStringLiteral(" record 1 of 5: Walk-in")));
      QVERIFY(log.contains(QStringLiteral("Skipping record 2 of 5: dealers choice")));
    }
  }
};

MDR_TEST(tst_OneFieldListImporters)
#include "tst_OneFieldListImporters.moc"
