// The Jet stand-in against plain QSqlQuery: the same statements on the same
// file, once through the program's connection (Jet text, translation, the
// program's value type) and once as their SQLite text through QtSql.
#include "BenchCommon.h"

#include "database/Ado.h"
#include "platform/jet/Jet.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Must stay at 64 or more, since the select and update texts address keys 1 to 64; the smoke size
// of 300 still covers them.
const int kKeys = bench::size(10000, 300);
// interleaved() passes this through bench::rounds() again, which changes nothing: 15 stays 15, and
// a smoke run's 1 stays 1.
const int kRounds = bench::rounds(15);

QString selectByKey(int key) {
  return QStringLiteral("SELECT ItemKey,ItemCode,ItemQty,ItemDate FROM BenchItems WHERE ItemKey=%1")
      .arg(key);
}
QString updateByKey(int key) {
  return QStringLiteral("UPDATE BenchItems SET ItemQty=ItemQty+1 WHERE ItemKey=%1").arg(key);
}
// The one arg() fills both places of %1, so key 5 gives (5,'C5',1,...). Keys must not repeat, as
// ItemKey is the primary key.
QString insertOf(int key) {
  return QStringLiteral("INSERT INTO BenchItems (ItemKey,ItemCode,ItemQty,ItemDate) VALUES "
                        "(%1,'C%1',1,#03/05/2024 10:00:00#)")
      .arg(key);
}

} // namespace

// Builds a fresh file of kKeys rows, then opens it through two connections at once, the program's
// and a plain QtSql one, and times four workloads on both: select, update, insert and a full read.
// Both sides work on the same table, so each timed function has to end its transaction or cursor
// before the other side takes its turn.
int benchJet(const QString &folder) {
  const QString path = QDir(folder).filePath(QStringLiteral("bench_jet.kvq"));
  // A file left from an earlier run would still hold the table and its keys, and the creation
  // below would collide with them.
  QFile::remove(path);
  {
    // The block ends the lives of q and make before removeDatabase(), which Qt requires: a
    // connection still referenced there draws a warning and its queries stop working.
    QSqlDatabase make =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
    make.setDatabaseName(path);
    make.open();
    jet::prepareConnection(make);
    QSqlQuery q(make);
    jet::execute(
        make, q,
        QStringLiteral("CREATE TABLE BenchItems (ItemKey LONG CONSTRAINT PrimaryKey "
                       "PRIMARY KEY, ItemCode TEXT(20), ItemQty DOUBLE, ItemDate DATETIME)"));
    // One transaction for the whole fill; otherwise SQLite would commit each insert by itself.
    q.exec(QStringLiteral("BEGIN"));
    for (int k = 1; k <= kKeys; ++k) {
      jet::execute(make, q, insertOf(k));
    }
    q.exec(QStringLiteral("COMMIT"));
    make.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("make"));

  ado::Connection ours;
  ours.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
  QSqlDatabase plain =
      QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
  plain.setDatabaseName(path);
  plain.open();
  jet::prepareConnection(plain); // the text columns' collation; the SQL is SQLite's own
  QSqlQuery q(plain);

  // Statements repeat over 64 keys, so their translations are cached as in a
  // running program. Both sides get their texts ready-made: the program its
  // Jet texts, the reference their SQLite forms.
  const int batch = bench::size(2000, 100);
  QStringList jetSelect, sqlSelect, jetUpdate, sqlUpdate;
  for (int i = 0; i < 64; ++i) {
    jetSelect << selectByKey(1 + i);
    // Translated here, outside the timed functions, so the reference carries no translation cost.
    sqlSelect << jet::toSqlite(jetSelect.last());
    jetUpdate << updateByKey(1 + i);
    sqlUpdate << jet::toSqlite(jetUpdate.last());
  }
  // Both sides add what they read to this sum, so the values are really fetched and converted.
  double sink = 0;
  bench::result(QStringLiteral("jet: select by key (x%1)").arg(batch),
                bench::interleaved(
                    kRounds,
                    [&] {
                      for (int i = 0; i < batch; ++i) {
                        ado::Recordset rs = ours.OpenReadOnly(jetSelect[i % 64]);
                        sink += rt::CDbl(rs.value(2)) + rt::CStr(rs.value(1)).size();
                      }
                    },
                    [&] {
                      for (int i = 0; i < batch; ++i) {
                        q.exec(sqlSelect[i % 64]);
                        // A QSqlQuery stands before its first row after exec(), so value() needs
                        // this step.
                        q.next();
                        sink += q.value(2).toDouble() + q.value(1).toString().size();
                      }
                      q.finish(); // lets go of the file's read lock
                    }),
                QStringLiteral("ms"));
  bench::result(QStringLiteral("jet: update by key (x%1, one transaction)").arg(batch),
                bench::interleaved(
                    kRounds,
                    [&] {
                      ours.BeginTrans();
                      for (int i = 0; i < batch; ++i) {
                        ours.Execute(jetUpdate[i % 64]);
                      }
                      // The commit is part of the measured time on both sides, and it frees the
                      // file for the other connection's writes.
                      ours.CommitTrans();
                    },
                    [&] {
                      q.exec(QStringLiteral("BEGIN"));
                      for (int i = 0; i < batch; ++i) {
                        q.exec(sqlUpdate[i % 64]);
                      }
                      q.exec(QStringLiteral("COMMIT"));
                    }),
                QStringLiteral("ms"));
  // Inserts: every text is new, so the program translates each one; the
  // reference gets its SQLite texts ready-made.
  int nextKey = kKeys + 1;
  QStringList sqlInsert;
  // interleaved() calls each side once to warm up and then once per round, hence kRounds + 1
  // batches: 16 * 2000 = 32,000 texts normally, 2 * 100 = 200 in a smoke run.
  for (int i = 0; i < (kRounds + 1) * batch; ++i) {
    // Reference keys start at 1,000,000, far above the program's, which run from 10,001 to 42,000
    // at full size, so the two sides never insert the same key.
    sqlInsert << jet::toSqlite(insertOf(1000000 + i));
  }
  // Runs on across the rounds, like nextKey: starting again at 0 would repeat keys already
  // inserted.
  int nextReference = 0;
  bench::result(QStringLiteral("jet: insert (x%1, one transaction)").arg(batch),
                bench::interleaved(
                    kRounds,
                    [&] {
                      ours.BeginTrans();
                      for (int i = 0; i < batch; ++i) {
                        ours.Execute(insertOf(nextKey++));
                      }
                      ours.CommitTrans();
                    },
                    [&] {
                      q.exec(QStringLiteral("BEGIN"));
                      for (int i = 0; i < batch; ++i) {
                        q.exec(sqlInsert[nextReference++]);
                      }
                      q.exec(QStringLiteral("COMMIT"));
                    }),
                QStringLiteral("ms"));
  // The bound leaves out the rows the insert measurement added, so the read covers the kKeys rows
  // its label names: 10,000 of the 74,000 then in the table.
  const QString all =
      QStringLiteral("SELECT ItemKey,ItemCode,ItemQty,ItemDate FROM BenchItems WHERE ItemKey<=%1")
          .arg(kKeys);
  const QString allSql = jet::toSqlite(all);
  bench::result(
      QStringLiteral("jet: %1-row read").arg(bench::number(kKeys)),
      bench::interleaved(
          kRounds,
          [&] {
            ado::Recordset rs = ours.OpenReadOnly(all);
            for (; !rs.Eof(); rs.MoveNext()) {
              sink += rt::CDbl(rs.value(2)) + rt::CStr(rs.value(1)).size() + rt::CDbl(rs.value(3));
            }
          },
          [&] {
            q.exec(allSql);
            while (q.next()) {
              sink += q.value(2).toDouble() + q.value(1).toString().size() + q.value(3).toDouble();
            }
          }),
      QStringLiteral("ms"));
  q.finish();
  plain.close();
  ours.Close();
  // Goes to stderr, which keeps stdout to the result lines.
  std::fprintf(stderr, "(checksum %g)\n", sink);
  return 0;
}
