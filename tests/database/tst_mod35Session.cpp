// Sessions, record locks, number series and captions, with a second copy of
// the program (sessionhelper) on the Access stand-in and on MariaDB.
#include "DbFixture.h"
#include "FaultVfs.h"
#include "SessionFixture.h"

#include "database/ShopSchema.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35General.h"
#include "database/mod35Series.h"
#include "database/mod35Session.h"

#include <QProcess>
#include <QSet>
#include <QTest>
#include <QUuid>
#include <memory>

class tst_mod35Session : public QObject {
  Q_OBJECT

  QString text_;
  QString dbName_;
  int format_ = 0;
  QString root_;
  QString data_;
  QString dropDb_;

  // Creates a fresh shop database of the back end and opens it.
  // Set when the backend's server is not there: the skip in openDatabase
  // only leaves the helper, so the test function returns on it.
  bool skipped_ = false;

  void openDatabase(const QString &backend) {
    skipped_ = false;
    shopschema::Schema shop;
    QString error;
    QVERIFY2(shopschema::load(QStringLiteral(MDR_SCHEMA_SOURCE "/shop.schema"), &shop, &error),
             qPrintable(error));
    const QString dir = mdrtest::scratchDir();
    root_ = QDir(dir).filePath(QStringLiteral("root"));
    data_ = QDir(dir).filePath(QStringLiteral("data"));
    QDir().mkpath(root_ + QStringLiteral("/Custom"));
    const QString tmpl = root_ + QStringLiteral("/Custom/dbtemplate.kvq");
    if (!QFileInfo::exists(tmpl)) {
      shopschema::Schema print;
      QVERIFY(
          shopschema::load(QStringLiteral(MDR_SCHEMA_SOURCE "/printfile.schema"), &print, &error));
      shopschema::createAccessDatabase(tmpl, print, QStringLiteral("print"));
    }
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (backend == QLatin1String("mysql")) {
      if (!dbtest::haveMySql()) {
        skipped_ = true;
        QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
      }
      ado::Connection admin;
      admin.Open(dbtest::mysqlText(), 3);
      dbName_ = QStringLiteral("mdrsess_") + unique;
      admin.Execute(QStringLiteral("CREATE DATABASE ") + dbName_);
      admin.Close();
      dropDb_ = dbName_;
      format_ = dfMySQL;
      text_ = dbtest::mysqlText(dbName_);
    } else {
      const QString path =
          QDir(dir).filePath(QStringLiteral("shop_") + unique + QStringLiteral(".kvq"));
      shopschema::createAccessDatabase(path, shop, QStringLiteral("shop"));
      format_ = dfAccess;
      dbName_.clear();
      text_ = dbtest::accessText(path);
    }
    sessiontest::openShop(format_, text_, dbName_);
    if (format_ == dfMySQL) {
      shopschema::createInto(gShopConnection, shop, QStringLiteral("shop"));
    }
    gDataFolder = data_;
    gInstalledRoot = root_;
  }

  // dataFolder: where the helper's print file goes (by default a folder of its own).
  std::unique_ptr<QProcess> startHelper(qint32 *id, const QString &dataFolder = QString()) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(MDR_SESSIONHELPER),
             {QString::number(format_), text_, dbName_,
              dataFolder.isEmpty() ? data_ + QStringLiteral("/other") : dataFolder, root_});
    const QByteArray line = readLine(*p);
    *id = line.startsWith("id ") ? line.mid(3).trimmed().toInt() : 0;
    return p;
  }

  static QByteArray readLine(QProcess &p) {
    while (!p.canReadLine()) {
      if (!p.waitForReadyRead(60000)) {
        return p.readAllStandardError();
      }
    }
    return p.readLine().trimmed();
  }

  static QByteArray ask(QProcess &p, const QByteArray &command) {
    p.write(command + "\n");
    return readLine(p);
  }

  // Ends the helper's session and checks that the program ended cleanly
  // (its global connections closed before QtSql went away).
  static void finish(QProcess &p) {
    QCOMPARE(ask(p, "end"), QByteArray("ended"));
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
  }

  static void kill(QProcess &p) {
    p.kill();
    p.waitForFinished();
  }

  void execute(const QString &sql) { gShopConnection.Execute(sql); }

private slots:
  void initTestCase() { faultvfs::install(); }

  void cleanup() {
    faultvfs::disarm();
    if (gSessionID != 0 && gShopConnection.IsOpen()) {
      try {
        mod35Session::EndSession(false);
      } catch (const ado::Error &) {
      }
    }
    gSessionID = 0;
    sessiontest::closeShop();
    if (!dropDb_.isEmpty()) {
      ado::Connection admin;
      admin.Open(dbtest::mysqlText(), 3);
      admin.Execute(QStringLiteral("DROP DATABASE ") + dropDb_);
      dropDb_.clear();
    }
    mod35Series::setSemaphoreWait(30000);
  }

  void texts() {
    QCOMPARE(mod35Session::PrintFileNamePart(57), QStringLiteral("00000000057"));
    QCOMPARE(mod35Session::PrintFileNamePart(-57), QStringLiteral("10000000057"));
    QCOMPARE(
        mod35Session::LivenessLockStatement(dfSQLServer, 57, 10, QString()),
        QStringLiteral(
            "DECLARE @Result int EXEC @Result = sp_getapplock 'U57', 'Update', 'Session', 0 SELECT "
            "@Result AS Result"));
    QCOMPARE(mod35Session::LivenessTestStatement(dfSQLServer, 57, QString()),
             QStringLiteral("SELECT resource_description FROM sys.dm_tran_locks WHERE "
                            "(resource_type='APPLICATION') "
                            "and (resource_description LIKE '%[[]U57]%')"));
    QCOMPARE(mod35Session::LivenessLockStatement(dfMySQL, 57, 0, QStringLiteral("shop")),
             QStringLiteral("SELECT GET_LOCK('shop.57',0)"));
    QCOMPARE(mod35Session::LivenessTestStatement(dfMySQL, 57, QStringLiteral("shop")),
             QStringLiteral("SELECT IS_FREE_LOCK('shop.57')"));
  }

  void backends_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("access") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }

  void livenessAndRecordLocks_data() { backends_data(); }
  void livenessAndRecordLocks() {
    QFETCH(QString, backend);
    openDatabase(backend);
    if (skipped_) {
      return;
    }
    mod35Session::StartSession(1);
    QVERIFY(gSessionID != 0);
    QVERIFY(gPrintFilePath.endsWith(QStringLiteral("/Print/Print") +
                                    mod35Session::PrintFileNamePart(gSessionID) +
                                    QStringLiteral(".kvq")));
    QVERIFY(QFileInfo::exists(gPrintFilePath));

    // This helper shares the data folder, as a copy of this user that dies does.
    qint32 other = 0;
    auto helper = startHelper(&other, data_);
    QVERIFY2(other != 0, "helper did not start its session");
    const QString deadPrintFile =
        QDir(data_).filePath(QStringLiteral("Print/Print") +
                             mod35Session::PrintFileNamePart(other) + QStringLiteral(".kvq"));
    QVERIFY(QFileInfo::exists(deadPrintFile));
    QVERIFY(mod35Session::IsSessionAlive(other));

    // Refused while the other holds it, granted after its release.
    QCOMPARE(ask(*helper, "lock IQ 0"), QByteArray("result 2"));
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IQ"), 0), qint32(rlrInUse));
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IE"), 7), qint32(rlrObtained));
    QCOMPARE(ask(*helper, "release IQ 0"), QByteArray("released"));
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IQ"), 0), qint32(rlrObtained));
    // A second request of this program for a lock it holds is refused and
    // the holder's row stays.
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IQ"), 0), qint32(rlrInUse));
    QCOMPARE(ask(*helper, "lock IQ 0"), QByteArray("result 0"));
    mod35Session::ReleaseRecordLock(QStringLiteral("IQ"), 0);

    // Granted after the holder's death.
    QCOMPARE(ask(*helper, "lock II 3"), QByteArray("result 2"));
    kill(*helper);
    // The server lets a dead client's locks go once it has seen the
    // connection close, which on a busy machine can take a moment.
    QTRY_VERIFY_WITH_TIMEOUT(!mod35Session::IsSessionAlive(other), 10000);
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("II"), 3), qint32(rlrObtained));

    // Dead sessions' rows go when a database is opened; a live one stays.
    qint32 live = 0;
    auto second = startHelper(&live);
    QVERIFY(live != 0);
    execute(QStringLiteral("UPDATE ") + mod35General::SQLBrackets(QStringLiteral("Session")) +
            QStringLiteral(" SET SessionStart=") +
            mod35General::SQLDateTime(rt::Variant::fromDate(1000.0)));
    QCOMPARE(mod35Session::RemoveDeadSessions(), 1);
    QVERIFY(!QFileInfo::exists(deadPrintFile));
    const auto rows = [] {
      return rt::CLng(gShopConnection
                          .OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM ") +
                                        mod35General::SQLBrackets(QStringLiteral("Session")))
                          .value(0));
    };
    QCOMPARE(rows(), 2);
    finish(*second);
    QCOMPARE(rows(), 1);

    const QString print = gPrintFilePath;
    mod35Session::EndSession(false);
    QVERIFY(!QFileInfo::exists(print));
    QVERIFY(
        !QFileInfo::exists(print + QStringLiteral(".locks"))); // nothing left in the print folder
    QCOMPARE(gSessionID, 0);
    QCOMPARE(rows(), 0);
  }

  // The embedded file busy (another copy writing it, a program reading it)
  // at any one moment of a request while a live copy holds the lock: the
  // request waits for the file and is refused; it neither takes the holder
  // for ended (and its lock away) nor fails. Once the holder has ended the
  // request gets the lock, busy file or not.
  void busyFileNeverEndsALiveHolder() {
    openDatabase(QStringLiteral("access"));
    mod35Session::StartSession(1);
    const QString path = text_.section(QStringLiteral("DATA SOURCE="), 1).section(QLatin1Char(';'), 0, 0);
    QVERIFY(QFileInfo::exists(path));
    qint32 other = 0;
    auto helper = startHelper(&other);
    QVERIFY2(other != 0, "helper did not start its session");
    QCOMPARE(ask(*helper, "lock IQ 0"), QByteArray("result 2"));
    const auto holders = [] {
      QList<qint32> ids;
      ado::Recordset rs = gShopConnection.OpenReadOnly(
          QStringLiteral("SELECT SessionID FROM RecordLocks WHERE LockModule='IQ'"));
      for (; !rs.Eof(); rs.MoveNext()) {
        ids << rt::CLng(rs.value(0));
      }
      return ids;
    };
    // A request reads the file a few times; the busy moment, one to three
    // reads long, is put at each.
    int attempts = 0;
    QStringList wrong;
    for (int length = 1; length <= 3; ++length)
    for (int n = 1; n <= 20; ++n) {
      faultvfs::armBusy(path, n, length);
      qint32 result = -1;
      QString error;
      try {
        result = mod35Session::SetRecordLock(QStringLiteral("IQ"), 0);
      } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
      }
      attempts = faultvfs::lockAttempts();
      faultvfs::disarm();
      if (!error.isEmpty()) {
        wrong << QStringLiteral("busy at read %1 (%2): %3").arg(n).arg(length).arg(error);
      } else if (result != rlrInUse) {
        wrong << QStringLiteral("busy at read %1 (%2): granted, the live holder's lock taken")
                     .arg(n)
                     .arg(length);
      }
      if (holders() != QList<qint32>{other}) {
        // Put back as it was, for the next moment.
        execute(QStringLiteral("DELETE FROM RecordLocks"));
        QCOMPARE(ask(*helper, "lock IQ 0"), QByteArray("result 2"));
      }
      if (!mod35Session::IsSessionAlive(other)) {
        wrong << QStringLiteral("after busy at read %1 (%2): the live holder counts as ended")
                     .arg(n)
                     .arg(length);
        length = 3;
        break;
      }
      if (n > attempts) {
        break; // every read of the request has been busy once
      }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    QVERIFY(attempts >= 3);
    // The holder still has its lock.
    QCOMPARE(ask(*helper, "lock IQ 0"), QByteArray("result 0"));
    kill(*helper);
    faultvfs::armBusy(path, 2);
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IQ"), 0), qint32(rlrObtained));
    faultvfs::disarm();
    QCOMPARE(holders(), QList<qint32>{gSessionID});
    mod35Session::ReleaseRecordLock(QStringLiteral("IQ"), 0);
  }

  // A row of this session that this program no longer holds (its release
  // failed) is removed by the next request; a held one still refuses.
  void ownLeftoverLockIsRemoved_data() { backends_data(); }
  void ownLeftoverLockIsRemoved() {
    QFETCH(QString, backend);
    openDatabase(backend);
    if (skipped_) {
      return;
    }
    mod35Session::StartSession(1);
    const auto rows = [] {
      return rt::CLng(gShopConnection
                          .OpenReadOnly(QStringLiteral(
                              "SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IQ'"))
                          .value(0));
    };
    execute(QStringLiteral("INSERT INTO RecordLocks (LockDateTime,LockModule,LockRecKey,SessionID) "
                           "VALUES (") +
            mod35General::SQLNow() + QStringLiteral(",'IQ',0,") + QString::number(gSessionID) +
            QLatin1Char(')'));
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IQ"), 0), qint32(rlrObtained));
    QCOMPARE(rows(), 1);
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IQ"), 0), qint32(rlrInUse));
    QCOMPARE(rows(), 1);
    mod35Session::ReleaseRecordLock(QStringLiteral("IQ"), 0);
    QCOMPARE(rows(), 0);
  }

  void numbersNeverRepeat_data() { backends_data(); }
  void numbersNeverRepeat() {
    QFETCH(QString, backend);
    openDatabase(backend);
    if (skipped_) {
      return;
    }
    // The helpers draw for location 0, the new shop's own location: its
    // counter stands near the end of block 100, and its next block is 102.
    execute(QStringLiteral("DELETE FROM NumberRanges"));
    execute(QStringLiteral("UPDATE Company SET NextCustNo=1009990 WHERE CoKey=0"));
    execute(QStringLiteral("INSERT INTO NumberRanges (RngGroup,RngCoKey) VALUES (100,0)"));
    execute(QStringLiteral("INSERT INTO NumberRanges (RngGroup,RngCoKey) VALUES (102,0)"));
    execute(QStringLiteral("INSERT INTO Customers (CustNo) VALUES (1009992)"));
    gLocationKey = 0;
    qint32 a = 0, b = 0;
    auto first = startHelper(&a);
    auto second = startHelper(&b);
    QVERIFY(a != 0 && b != 0);
    first->write("numbers 15\n");
    second->write("numbers 15\n");
    QList<qint32> got;
    for (QProcess *p : {first.get(), second.get()}) {
      for (QByteArray line = readLine(*p); line != "done"; line = readLine(*p)) {
        QVERIFY2(!line.isEmpty() && line.toInt() > 0, line.constData());
        got << line.toInt();
      }
    }
    const QSet<qint32> unique(got.begin(), got.end());
    QCOMPARE(unique.size(), 30);
    QVERIFY(!unique.contains(1009992));
    // The block after 100 that location 0 owns is 102.
    QVERIFY(unique.contains(1020000));
    QVERIFY(!unique.contains(1010000));
    finish(*first);
    finish(*second);
  }

  void numberWaitIsBoundedAndKeepsTheTransaction_data() { backends_data(); }
  void numberWaitIsBoundedAndKeepsTheTransaction() {
    QFETCH(QString, backend);
    openDatabase(backend);
    if (skipped_) {
      return;
    }
    // Location 0 of the new shop owns block 100.
    gLocationKey = 0;
    execute(QStringLiteral("UPDATE Company SET NextCustNo=1000000 WHERE CoKey=0"));
    execute(QStringLiteral("INSERT INTO LockCust (") +
            mod35General::SQLBrackets(QStringLiteral("Lock")) + QStringLiteral(") VALUES (0)"));
    if (format_ == dfMySQL) {
      execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout=1"));
    }
    ado::Connection holder;
    holder.Open(text_, format_);
    holder.setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), rt::Variant(0));
    ado::Recordset held = holder.OpenKeyset(QStringLiteral("SELECT ") +
                                                mod35General::SQLBrackets(QStringLiteral("Lock")) +
                                                QStringLiteral(" FROM LockCust"),
                                            ado::adLockPessimistic);
    held.setValue(0, rt::Variant(1));
    mod35Series::setSemaphoreWait(0);
    gShopConnection.BeginTrans();
    execute(QStringLiteral("INSERT INTO Customers (CustNo) VALUES (42)"));
    QCOMPARE(mod35Series::GetCustomerNo(), 0);
    QVERIFY(gShopConnection.InTransaction());
    QVERIFY(!gShopConnection
                 .OpenReadOnly(QStringLiteral("SELECT CustNo FROM Customers WHERE CustNo=42"))
                 .Eof());
    gShopConnection.CommitTrans();
    held.CancelUpdate();
    held.Close();
    holder.Close();
    mod35Series::setSemaphoreWait(30000);
    QCOMPARE(mod35Series::GetCustomerNo(), 1000000);
    QCOMPARE(mod35Series::GetCustomerNo(), 1000001);
  }

  void captions() {
    openDatabase(QStringLiteral("access"));
    execute(QStringLiteral(
        "INSERT INTO CustomCaptions (CCReference,CCCaption) VALUES ('Global: Labor','Work')"));
    execute(QStringLiteral(
        "INSERT INTO CustomCaptions (CCReference,CCCaption) VALUES ('Global: Loop','a {Loop} b')"));
    gNoCustomCaptions = false;
    QCOMPARE(mod35CustomCaptions::GetCaptionLabor(QStringLiteral("Labor")), QStringLiteral("Work"));
    QCOMPARE(mod35CustomCaptions::GetCaptionParts(QStringLiteral("Parts")),
             QStringLiteral("Parts"));
    // A caption holding its own marker is inserted once, not expanded forever.
    QCOMPARE(
        mod35CustomCaptions::ReplaceCaptionMarkers(
            QStringLiteral("x"), QStringLiteral("[{Loop|Global: Loop}] {Labor|Global: Labor}")),
        QStringLiteral("[a {Loop} b] Work"));
    shopservices::staticDataCaptionReferences = [] {
      return QStringList{QStringLiteral("Global: Labor"), QStringLiteral("Module: Customers")};
    };
    mod35CustomCaptions::UpdateCustomCaptionsFromStaticData();
    QCOMPARE(
        rt::CStr(
            gShopConnection
                .OpenReadOnly(QStringLiteral(
                    "SELECT CCKeyword FROM CustomCaptions WHERE CCReference='Module: Customers'"))
                .value(0)),
        QStringLiteral("Customers"));
    QVERIFY(!gNoCustomCaptions);
    shopservices::staticDataCaptionReferences = [] { return QStringList(); };
  }

  void fitting_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper") << "Components"
                           << "PARTS"
                           << "COMPONENTS";
    QTest::newRow("many spaces") << "spare parts and small items"
                                 << "PARTS"
                                 << "spare parts and small items";
    QTest::newRow("colon") << "Serial Number"
                           << "Serial No.:"
                           << "Serial Number:";
    QTest::newRow("point") << "Number"
                           << "NO."
                           << "Number";
    QTest::newRow("access key") << "Wo&rk &Order"
                                << "&Order"
                                << "W&ork Order";
    QTest::newRow("no access key") << "A&B   C"
                                   << "Ab c"
                                   << "AB C";
  }
  void fitting() {
    QFETCH(QString, caption);
    QFETCH(QString, defaultText);
    QFETCH(QString, expected);
    QCOMPARE(mod35CustomCaptions::FitCaption(caption, defaultText), expected);
  }
};

MDR_TEST(tst_mod35Session)
#include "tst_mod35Session.moc"
