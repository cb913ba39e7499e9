// How the frame keeps each record whole while committing on the embedded
// database in groups: a refused record and a failing one are undone alone,
// the records before a failure stay, and another connection sees the
// records of a long run before the run ends.
#include "ImporterFixture.h"
#include "database/Ado.h"
#include "referenceimports/ReferenceImportFrame.h"

#include <QThread>

using namespace importertest;
using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;

// The record callbacks insert rows by their own counter instead of reading the record, so the
// table shows exactly which calls were kept and which were undone.
class tst_ImportRecordGroups : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) { return shop_.open(backend); }

  // The number of rows decides how often the frame calls back, and appears in its messages as the
  // 5 in "Record 2 of 5".
  static ImportCall lines(int count) {
    QStringList rows;
    for (int i = 1; i <= count; ++i) {
      rows << QStringLiteral("a%1").arg(i);
    }
    return call(4, {1}, rows);
  }
  static void insert(int n) {
    exec(QStringLiteral("INSERT INTO Advertising (Advertising) VALUES ('a%1')").arg(n));
  }
  // Sorted as text, which matches the numeric order only up to a9.
  static QStringList stored() {
    return column(QStringLiteral("SELECT Advertising FROM Advertising ORDER BY Advertising"));
  }

private slots:
  void cleanup() { shop_.close(); }

  void undoesRecordsAlone_data() { IMPORTER_BACKENDS(); }
  void undoesRecordsAlone() {
    OPEN_BACKEND();
    exec(QStringLiteral("DELETE FROM Advertising"));
    clearLog();
    ReferenceImportFrame frame(QStringLiteral("Advertising"), lines(5));
    frame.begin();
    int n = 0;
    bool failed = false;
    try {
      frame.run([&] {
        insert(++n);
        // The row a2 is already inserted when the record is refused, so the frame has to take it
        // back without touching a1.
        if (n == 2) {
          return frame.refuse(QStringLiteral(": refused"));
        }
        // The missing table makes the statement throw after a4 is inserted. The exception ends the
        // run, so record 5 is never reached.
        if (n == 4) {
          exec(QStringLiteral("INSERT INTO NoSuchTable (x) VALUES (1)"));
        }
        return Outcome::Added;
      });
    } catch (const std::exception &) {
      failed = true;
    }
    QVERIFY(failed);
    // A transaction left open by the exception would swallow the work of the next run.
    QVERIFY(!gShopConnection.InTransaction());
    // a2 went with its refusal and a4 with the failure; a1 and a3 stay.
    QCOMPARE(stored(), (QStringList{"a1", "a3"}));
    QCOMPARE(frame.counts().added, 2);
    QCOMPARE(frame.counts().skipped, 1);
    QVERIFY(logLines().contains(QStringLiteral("Data Error: Record 2 of 5: refused")));
    // The connection is usable for the next run.
    ReferenceImportFrame next(QStringLiteral("Advertising"), lines(5));
    next.begin();
    // The first call makes n 5 and inserts a5; the other four calls get 6 to 9 and are skipped.
    n = 4;
    next.run([&] {
      if (++n <= 5) {
        insert(n);
        return Outcome::Added;
      }
      return Outcome::Skipped;
    });
    QCOMPARE(stored(), (QStringList{"a1", "a3", "a5"}));
  }

  void othersSeeALongRun() {
    QVERIFY(open(QStringLiteral("access")));
    exec(QStringLiteral("DELETE FROM Advertising"));
    ado::Connection other;
    other.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") +
                   gShopConnection.DatabasePath(),
               1);
    ReferenceImportFrame frame(QStringLiteral("Advertising"), lines(4));
    frame.begin();
    int n = 0;
    // Starts at -1 so that a read that never happened can't pass for an empty table.
    int seen = -1;
    frame.run([&] {
      insert(++n);
      if (n == 2) {
        QThread::msleep(150); // longer than a group lasts
      }
      if (n == 3) {
        // Read while record 3 is inserted but not finished. The pause in record 2 outlasted the
        // group, so a1 and a2 are committed by now.
        ado::Recordset rs = other.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM Advertising"));
        seen = rt::CLng(rs.value(0));
      }
      return Outcome::Added;
    });
    // 0 would mean that the run holds everything until its end, 3 that an unfinished record is
    // visible to others.
    QCOMPARE(seen, 2);
    QCOMPARE(stored(), (QStringList{"a1", "a2", "a3", "a4"}));
    QCOMPARE(frame.counts().added, 4);
    other.Close();
  }
};

MDR_TEST(tst_ImportRecordGroups)
#include "tst_ImportRecordGroups.moc"
