// The log trim before each run against the same delete written with the
// cut-off as a literal time, on logs of 1,000, 10,000 and 100,000 entries
// of which a tenth are old enough to go. Each delete runs in a transaction
// that is rolled back, so every round meets the same log.
#include "BenchCommon.h"

#include "app/AppGlobals.h"
#include "app/QueueRunner.h"
#include "database/Ado.h"
#include "database/ShopSchema.h"
#include "platform/jet/Jet.h"
#include "platform/jet/JetDate.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

int benchLogTrim(const QString &folder) {
  shopschema::Schema schema;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return 1;
  }
  gDatabaseFormat = dfAccess;
  for (int n : bench::sizes({1000, 10000, 100000}, {300})) {
    const QString path = QDir(folder).filePath(QStringLiteral("bench_trim_%1.kvq").arg(n));
    QFile::remove(path);
    shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
    ado::Connection ours;
    ours.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
    const double now = jet::nowDayNumber();
    ours.BeginTrans();
    for (int i = 0; i < n; ++i) {
      // Spread over 33 days: the entries older than 30 days (a tenth) go.
      ours.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvLog (LogIUQID,LogDateTime,LogErrType,"
                                  "LogErrNo,LogMessage) VALUES (1,%1,0,0,'Starting Process: A')")
                       .arg(QString::number(now - 33.0 * (i + 0.5) / n, 'g', 17)));
    }
    ours.CommitTrans();

    QSqlDatabase plain =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trim"));
    plain.setDatabaseName(path);
    plain.open();
    jet::prepareConnection(plain);
    QSqlQuery q(plain);
    const QString trim = mdrapp::QueueRunner::LogTrimStatement(720);
    const int rounds = n >= 100000 ? 7 : 15;
    int deleted = 0, deletedReference = 0;
    const bench::Pair p = bench::interleaved(
        rounds,
        [&] {
          ours.BeginTrans();
          deleted = ours.Execute(trim);
          ours.RollbackTrans();
        },
        [&] {
          const double cutOff = jet::nowDayNumber() - 30.0;
          q.exec(QStringLiteral("BEGIN"));
          q.exec(QStringLiteral("DELETE FROM VavarazoRozezuvLog WHERE LogDateTime<=") +
                 jet::dayNumberLiteral(cutOff));
          deletedReference = q.numRowsAffected();
          q.exec(QStringLiteral("ROLLBACK"));
        });
    if (deleted != deletedReference) {
      std::fprintf(stderr, "the trim deleted %d entries, the literal delete %d\n", deleted,
                   deletedReference);
      return 1;
    }
    bench::result(QStringLiteral("log trim, %1 entries; vs literal-time delete").arg(n), p,
                  QStringLiteral("ms"));
    q.finish();
    plain.close();
    plain = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("trim"));
    ours.Close();
    QFile::remove(path);
  }
  return 0;
}
