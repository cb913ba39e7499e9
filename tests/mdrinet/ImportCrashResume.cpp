// The service killed with SIGKILL again and again in the middle of a large
// import and started again each time, as a crash or a power loss would cut
// it off: every record of the source reaches the shop exactly once, the
// source is never set aside, each restart says where it takes the file up,
// the last completion line counts only its own run's records, no progress
// mark is left behind, and the customers' second pass settles the
// customers of every cut-off run. Registered by the folder's CMakeLists.txt,
// one test a kind (they take a minute or two each: every start waits for
// the runner's first pass).
#include "ImportCrashDriver.h"
#include "ShopFiles.h"
#include "mdrtest.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <memory>

namespace {

constexpr int kKills = 10;

// The embedded shop on a memory file system where there is one: a kill
// ends the process, not the machine, so what the program wrote is kept
// either way, and the import of the rest runs faster there.
QString shopFolder() {
  static std::unique_ptr<QTemporaryDir> shm;
  if (!shm && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
    shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/mdrcrash-XXXXXX"));
  }
  return shm && shm->isValid() ? shm->path() : mdrtest::scratchDir();
}

QString newWork(const QString &name) {
  const QString dir = QDir(mdrtest::scratchDir())
                          .filePath(name + QUuid::createUuid().toString(QUuid::Id128).left(8));
  QDir().mkpath(dir);
  return dir;
}

void verifyDrive(const importcrash::Result &r) {
  const QString summary =
      QStringLiteral("kills %1, starts %2, duplicates %3, missing %4, set aside %5: %6\n%7")
          .arg(r.kills)
          .arg(r.starts)
          .arg(r.duplicates)
          .arg(r.missing)
          .arg(r.setAside)
          .arg(r.failure, r.failure.isEmpty() ? QString() : r.output.right(4000));
  qInfo("kills %d, starts %d, %lld ms to the last kill, %lld ms in all", r.kills, r.starts,
        r.killPhaseMs, r.totalMs);
  QVERIFY2(r.failure.isEmpty(), qPrintable(summary));
  QVERIFY2(r.kills >= kKills, qPrintable(summary));
  QCOMPARE(r.duplicates, 0);
  QCOMPARE(r.missing, 0);
  QCOMPARE(r.setAside, 0);
  // Each copy after a cut took the file up after its last stored record.
  QVERIFY2(r.resumedLines >= r.kills, qPrintable(summary));
  QCOMPARE(r.marksLeft, 0);
  // What the import does after the last record covers the records of the
  // runs that were cut off too.
  QCOMPARE(r.unfinished, 0);
  // The last run counts the records after its resume point only.
  const QRegularExpressionMatch resume =
      QRegularExpression(QStringLiteral("^Resuming the import of \"crash.csv\" after record "
                                        "(\\d+) of (\\d+)$"))
          .match(r.lastResume);
  QVERIFY2(resume.hasMatch(), qPrintable(r.lastResume));
  QCOMPARE(resume.captured(2).toInt(), r.records);
  const int rest = r.records - resume.captured(1).toInt();
  QVERIFY2(r.lastCompletion.contains(QStringLiteral(": %1 Record").arg(rest)),
           qPrintable(r.lastCompletion + QStringLiteral(" after ") + r.lastResume));
}

} // namespace

class tst_ImportCrashResume : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    qputenv("MDR_INSTALL_DIR",
            QDir(mdrtest::scratchDir()).filePath(QStringLiteral("root")).toUtf8());
    shoptest::prepareProgramFolders();
  }

  void killedDuringImport_data() {
    QTest::addColumn<QString>("kind");
    for (const importcrash::Kind &k : importcrash::kinds()) {
      QTest::newRow(qPrintable(k.name)) << k.name;
    }
  }
  void killedDuringImport() {
    QFETCH(QString, kind);
    importcrash::Shop shop;
    shop.path = QDir(shopFolder())
                    .filePath(QStringLiteral("shop_%1.kvq")
                                  .arg(QUuid::createUuid().toString(QUuid::Id128).left(10)));
    shopschema::createAccessDatabase(shop.path, shoptest::schema(QStringLiteral("shop.schema")),
                                     QStringLiteral("shop"));
    const importcrash::Kind k = importcrash::kindNamed(kind);
    const importcrash::Result r = importcrash::drive(
        k, shop, QStringLiteral(MDR_PROGRAM), newWork(QStringLiteral("crash")), k.records, kKills);
    verifyDrive(r);
  }

  // The same on a shop on the MariaDB server (its transactions are the
  // server's own).
  void killedDuringImportOnMariaDB() {
    if (mdrtest::peerEnv("MDR_PEER_MYSQL_HOST").isEmpty()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    const QString host = mdrtest::peerEnv("MDR_PEER_MYSQL_HOST");
    const QString port = mdrtest::peerEnv("MDR_PEER_MYSQL_PORT");
    auto text = [&](const QString &database) {
      return QStringLiteral("DRIVER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER") +
             QStringLiteral(";DATABASE=") + database + QStringLiteral(";SERVER=") + host +
             QStringLiteral(";PORT=") + port + QStringLiteral(";USER=") +
             mdrtest::peerEnv("MDR_PEER_MYSQL_USER") + QStringLiteral(";Password=") +
             mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD") + QStringLiteral(";OPTION=3");
    };
    const QString name =
        QStringLiteral("crash") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    {
      ado::Connection admin;
      admin.Open(text(mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE")), 3);
      admin.Execute(QStringLiteral("CREATE DATABASE MDR_") + name +
                    QStringLiteral(" CHARACTER SET utf8mb4"));
      admin.Close();
      ado::Connection db;
      db.Open(text(QStringLiteral("MDR_") + name), 3);
      shopschema::createInto(db, shoptest::schema(QStringLiteral("shop.schema")),
                             QStringLiteral("shop"));
      db.Close();
    }
    importcrash::Shop shop;
    shop.format = 3;
    shop.connectionText = text(QStringLiteral("MDR_") + name);
    shop.server = host + QLatin1Char(':') + port;
    shop.database = name;
    shop.user = mdrtest::peerEnv("MDR_PEER_MYSQL_USER");
    shop.password = mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD");
    const importcrash::Result r = importcrash::drive(
        importcrash::kindNamed(QStringLiteral("New Repair Orders")), shop,
        QStringLiteral(MDR_PROGRAM), newWork(QStringLiteral("crashmy")), 2000, kKills);
    verifyDrive(r);
  }
};

MDR_TEST(tst_ImportCrashResume)
#include "ImportCrashResume.moc"
