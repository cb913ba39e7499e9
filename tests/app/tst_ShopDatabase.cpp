// Opening and closing the shop database and the queue repair, headless.
#include "AppFixture.h"
#include "app/ProcessQueue.h"
#include "database/clsSQL.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"

#include <QTest>

using namespace mdrapp;

class tst_ShopDatabase : public QObject {
  Q_OBJECT

  QString peerDb_;

  void openOn(const QString &backend, frmMainDatabase &db, QString *path) {
    if (backend == QLatin1String("mysql")) {
      peerDb_ = apptest::newPeerShop();
      apptest::usePeer(peerDb_);
      db.OpenRecentDatabase(QString(), dfMySQL);
    } else {
      *path = apptest::newShopFile();
      db.OpenRecentDatabase(*path, dfAccess);
    }
  }

private slots:
  void init() { gRunningAsService = false; }
  void cleanup() {
    if (gDatabaseFormat != dfNone) {
      HeadlessMainWindow w;
      DefaultShopServices s;
      frmMainDatabase(w, s).CloseDatabase();
    }
    if (!peerDb_.isEmpty()) {
      apptest::dropPeerShop(peerDb_);
      peerDb_.clear();
    }
  }

  void openAndClose_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("access") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }
  void openAndClose() {
    QFETCH(QString, backend);
    if (backend == QLatin1String("mysql") && !apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    apptest::CountingWindow w;
    apptest::TestServices s;
    s.setMySQLDriverName(mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER"));
    frmMainDatabase db(w, s);
    QString path;
    openOn(backend, db, &path);
    QVERIFY2(w.errors.isEmpty(), qPrintable(w.errors.join(QLatin1Char('\n'))));
    const int format = backend == QLatin1String("mysql") ? dfMySQL : dfAccess;
    QCOMPARE(gDatabaseFormat, format);
    QCOMPARE(gSQL().databaseFormat(), format);
    QCOMPARE(gDatabasePath, path);
    QVERIFY(gShopConnection.IsOpen());
    // One connection under all three names.
    QCOMPARE(gShopReadConnection.impl(), gShopConnection.impl());
    QCOMPARE(gSemaphoreConnection.impl(), gShopConnection.impl());
    QCOMPARE(gNoLockHint, QString());
    QVERIFY(s.SessionID() != 0);
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT SessionType FROM Session WHERE SessionID=") +
        QString::number(s.SessionID()));
    QVERIFY(!rs.Eof());
    QCOMPARE(rt::CLng(rs.value(0)), 1);
    // The template's location has no country: counted as the USA.
    QCOMPARE(gLabourWord, QStringLiteral("Labor"));
    QVERIFY(gIsUSALocation);
    QVERIFY(!gMultiLocation);
    QCOMPARE(db.AutoDeletePeriod(), 4);
    QVERIFY(w.queueVisible);
    QVERIFY(
        w.databaseLabel.startsWith(QString::fromLatin1(format == dfAccess ? "MDR - " : "SQL - ")));
    QCOMPARE(w.statusTexts.last(), QStringLiteral("Idle..."));
    // The template rows were completed and disabled.
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), int(psDisabled));
    const int session = s.SessionID();

    db.CloseDatabase();
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QCOMPARE(gSQL().databaseFormat(),
             int(dfAccess)); // the dialect object is Access while none is open
    QVERIFY(!gShopConnection.IsOpen());
    QVERIFY(!gShopReadConnection.IsOpen());
    QVERIFY(gDatabasePath.isEmpty());
    QVERIFY(gSQLDatabaseName.isEmpty());
    QVERIFY(!gDatabaseSwitching);
    QCOMPARE(gLabourWord, QStringLiteral("Labour"));
    QVERIFY(!gIsUSALocation);
    QCOMPARE(s.SessionID(), 0);
    QCOMPARE(w.databaseLabel, QStringLiteral("None"));
    QVERIFY(!w.queueVisible);
    QCOMPARE(w.statusTexts.last(), QStringLiteral("Stopped"));
    QCOMPARE(w.caption, QStringLiteral("Mendora - Vavarazo Rozezuv"));
    // The session row went with the close.
    ado::Connection check;
    check.Open(format == dfAccess
                   ? QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path
                   : apptest::peerText(peerDb_),
               format);
    QVERIFY(check
                .OpenReadOnly(QStringLiteral("SELECT SessionID FROM Session WHERE SessionID=") +
                              QString::number(session))
                .Eof());
  }

  void missingAccessFileChangesNothing() {
    apptest::CountingWindow w;
    apptest::TestServices s;
    frmMainDatabase db(w, s);
    const QString path = mdrtest::scratchDir() + QStringLiteral("/none.kvq");
    db.OpenRecentDatabase(path, dfAccess);
    QCOMPARE(w.problems, QStringList{QStringLiteral("Could not locate ") + path});
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QVERIFY(w.recent.isEmpty());
  }

  void refusedVersionCloses() {
    const QString path = apptest::newShopFile();
    {
      ado::Connection c;
      c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
      c.Execute(QStringLiteral("UPDATE Version SET Minor=6"));
    }
    apptest::CountingWindow w;
    apptest::TestServices s;
    frmMainDatabase db(w, s);
    QStringList boxes;
    modMsgBox::setPresenter([&](const QString &prompt, int, const QString &) {
      boxes << prompt;
      return 1;
    });
    db.OpenRecentDatabase(path, dfAccess);
    modMsgBox::setPresenter(nullptr);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(QStringLiteral("2.7")), qPrintable(boxes.first()));
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QVERIFY(!gShopConnection.IsOpen());
    QCOMPARE(w.databaseLabel, QStringLiteral("None"));
    QVERIFY(!w.queueVisible);
  }

  void mysqlWithoutDriverFails() {
    apptest::CountingWindow w;
    apptest::TestServices s; // no driver name
    frmMainDatabase db(w, s);
    gSQLConnectionType = 1;
    gSQLServerName = QStringLiteral("127.0.0.1");
    gSQLDatabaseName = QStringLiteral("MDR_none");
    db.OpenRecentDatabase(QString(), dfMySQL);
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QCOMPARE(w.errors.size(), 1);
    QVERIFY(w.errors.first().startsWith(
        QStringLiteral("Unable to connect to the SQL database|OpenDatabase2(")));
    QVERIFY(gSQLDatabaseName.isEmpty());
  }

  void repairResetsLeftOverRows_data() {
    QTest::addColumn<bool>("iqFree");
    QTest::newRow("IQ free") << true;
    QTest::newRow("IQ held elsewhere") << false;
  }
  void repairResetsLeftOverRows() {
    QFETCH(bool, iqFree);
    const QString path = apptest::newShopFile();
    {
      ado::Connection c;
      c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
      c.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
      const int rows[][3] = {{1, 5, 11}, {2, 6, 9}, {3, 7, 6}, {4, 8, 10},
                             {5, 9, 8},  {6, 1, 3}, {7, 4, 2}, {8, 5, 0}};
      for (const auto &r : rows) {
        c.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue "
                                 "(IUQID,IUQType,IUQStatus,IUQDesc) VALUES (%1,%2,%3,'x')")
                      .arg(r[0])
                      .arg(r[1])
                      .arg(r[2]));
      }
    }
    apptest::CountingWindow w;
    apptest::TestServices s;
    if (!iqFree) {
      s.lockHook = [](const QString &code, int) {
        return code == QLatin1String("IQ") ? int(rlInUse) : -1;
      };
    }
    frmMainDatabase db(w, s);
    db.OpenRecentDatabase(path, dfAccess);
    QVERIFY2(w.errors.isEmpty(), qPrintable(w.errors.join(QLatin1Char('\n'))));
    if (iqFree) {
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 5);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 2), 5);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 3), 2);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 4), 4);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 5), 4);
    } else {
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 11);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 2), 9);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 3), 6);
    }
    // A crashed dialog's Configuring row, the outdated type, a template row.
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 6), 2);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQType"), 7), 3);
    QCOMPARE(rt::CStr(apptest::queueValue(QStringLiteral("IUQDesc"), 7)),
             QStringLiteral("Fax Message Queue"));
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 8), 2);
  }

  void statusModel_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("resting");
    QTest::addColumn<QString>("text");
    QTest::newRow("waiting") << 5 << 5 << "Waiting";
    QTest::newRow("running") << 9 << 5 << "Running";
    QTest::newRow("running then paused") << 8 << 4 << "Running...";
    QTest::newRow("run once from paused") << 10 << 4 << "Run Once";
    QTest::newRow("run once from waiting") << 11 << 5 << "Run Once";
  }
  void statusModel() {
    QFETCH(int, status);
    QFETCH(int, resting);
    QFETCH(QString, text);
    QCOMPARE(ProcessQueue::restingStatus(status), resting);
    QCOMPARE(ProcessQueue::statusText(status), text);
  }

  void guardedTransitions() {
    apptest::CountingWindow w;
    apptest::TestServices s;
    frmMainDatabase db(w, s);
    db.OpenRecentDatabase(apptest::newShopFile(), dfAccess);
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=9 WHERE IUQID=1"));
    // Paused while running, resumed, paused again: the end of the run lands on the last choice.
    QCOMPARE(ProcessQueue::PauseProcess(1), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 8);
    QCOMPARE(ProcessQueue::EndRun(1), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 4);
    QCOMPARE(ProcessQueue::RunProcessOnceNow(1), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 10);
    QCOMPARE(ProcessQueue::MarkRunning(1), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 8);
    // A disabled row is not run once.
    QCOMPARE(ProcessQueue::RunProcessOnceNow(2), 0);
  }
};

MDR_TEST(tst_ShopDatabase)
#include "tst_ShopDatabase.moc"
