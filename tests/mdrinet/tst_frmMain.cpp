#include "mdrtest.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopSchema.h"
#include "environment/DesktopHooks.h"
#include "mdrinet/QueueCommands.h"
#include "mdrinet/frmMain.h"
#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QTableView>
#include <QtTest>

using namespace mdrinet;

class tst_frmMain : public QObject {
  Q_OBJECT
  QString dir_;
  QString db_;
  ShopSession s_;
  QStringList log_;

  void addRow(int id, int type, int status, int level = 1, int logStatus = 0) {
    s_.connection.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,IUQLogLevel,"
                                         "IUQLogStatus,IUQStatus,IUQLastDuration) VALUES (%1,%2,'P%1',0,%3,%4,%5,'')")
                              .arg(id).arg(type).arg(level).arg(logStatus).arg(status));
  }

private slots:
  void init() {
    dir_ = mdrtest::scratchDir();
    db_ = dir_ + QStringLiteral("/shop.mdr");
    shopschema::Schema schema;
    QString error;
    QVERIFY(shopschema::load(QStringLiteral(MDR_SCHEMA_SOURCE "/shop.schema"), &schema, &error));
    shopschema::createAccessDatabase(db_, schema, QStringLiteral("shop"));
    s_.openAccess(db_);
    log_.clear();
    s_.processLog = [this](int id, int, const QString &t) { log_ << QStringLiteral("%1:%2").arg(id).arg(t); };
    gRunningAsService = false;
  }
  void cleanup() { s_.close(); }

  void gridColours_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("logStatus");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("statusColour");
    QTest::addColumn<QColor>("descColour");
    const QColor red(255, 128, 128), yellow(255, 255, 128), green(128, 255, 128);
    QTest::newRow("waiting") << 5 << 0 << "Waiting" << green << QColor();
    QTest::newRow("running then paused") << 8 << 0 << "Running..." << yellow << QColor();
    QTest::newRow("running then disabled") << 6 << 0 << "Running..." << red << QColor();
    QTest::newRow("disabled, log error") << 2 << 1 << "Disabled" << red << red;
    QTest::newRow("creating") << 1 << 0 << "Creating" << QColor() << QColor();
    QTest::newRow("run once") << 11 << 1 << "Run Once" << green << red;
  }
  void gridColours() {
    QFETCH(int, status);
    QFETCH(int, logStatus);
    addRow(7, 8, status, 1, logStatus);
    addRow(8, 0, 5); // type 0 is never listed
    QueueModel m;
    m.refresh(s_);
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.data(m.index(0, QueueModel::colId), Qt::DisplayRole).toString(), QStringLiteral("007"));
    QCOMPARE(m.data(m.index(0, QueueModel::colType), Qt::DisplayRole).toString(), QStringLiteral("Scheduled Export"));
    QFETCH(QString, text);
    QFETCH(QColor, statusColour);
    QFETCH(QColor, descColour);
    QCOMPARE(m.data(m.index(0, QueueModel::colStatus), Qt::DisplayRole).toString(), text);
    QCOMPARE(m.data(m.index(0, QueueModel::colStatus), Qt::BackgroundRole).value<QColor>(), statusColour);
    QCOMPARE(m.data(m.index(0, QueueModel::colDescription), Qt::BackgroundRole).value<QColor>(), descColour);
  }

  void gridOrderAndSelectionKept() {
    addRow(1, 1, 2);
    addRow(7, 6, 5);
    addRow(3, 8, 9);
    frmMain w(s_);
    w.DrawProcessQueue();
    QCOMPARE(w.model()->row(0).id, 3); // status descending
    w.selectProcess(7);
    s_.connection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=11 WHERE IUQID=7"));
    w.DrawProcessQueue();
    QCOMPARE(w.SelectedProcessID(), 7);
    QCOMPARE(w.grid()->currentIndex().row(), 0);
  }

  void menuStates_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("runNow");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("resume");
    QTest::newRow("paused") << 4 << true << false << true;
    QTest::newRow("waiting") << 5 << true << true << false;
    QTest::newRow("running then paused") << 8 << false << false << true;
    QTest::newRow("running") << 9 << false << true << false;
    QTest::newRow("disabled") << 2 << false << false << false;
  }
  void menuStates() {
    QFETCH(int, status);
    QFETCH(bool, runNow);
    QFETCH(bool, pause);
    QFETCH(bool, resume);
    addRow(7, 8, status, 2);
    frmMain w(s_);
    w.DrawProcessQueue();
    w.selectProcess(7);
    w.mnuQue_Click();
    QCOMPARE(w.action(QStringLiteral("mnuQueRunNow"))->isEnabled(), runNow);
    QCOMPARE(w.action(QStringLiteral("mnuQuePauseProcess"))->isEnabled(), pause);
    QCOMPARE(w.action(QStringLiteral("mnuQueResumeProcess"))->isEnabled(), resume);
    QCOMPARE(w.action(QStringLiteral("mnuQuePauseAll"))->isEnabled(), status == 5 || status == 9);
    QCOMPARE(w.action(QStringLiteral("mnuQueResumeAll"))->isEnabled(), status == 4 || status == 8);
    QCOMPARE(w.action(QStringLiteral("mnuQueRunNow"))->text(), QStringLiteral("Run Process 007 Once &Now"));
    w.preparePopup();
    QCOMPARE(w.action(QStringLiteral("mnuPopupRunNow"))->isEnabled(), runNow);
    QCOMPARE(w.action(QStringLiteral("mnuPopupPause"))->isEnabled(), pause);
    QCOMPARE(w.action(QStringLiteral("mnuPopupResume"))->isEnabled(), resume);
    QVERIFY(w.action(QStringLiteral("mnuPopupSetup"))->isVisible());
    QCOMPARE(w.action(QStringLiteral("mnuPopupSetup"))->text(), QStringLiteral("Setup Scheduled Exports..."));
    QVERIFY(!w.action(QStringLiteral("mnuPopupSetup"))->isEnabled()); // its dialog is not there yet
    QVERIFY(w.action(QStringLiteral("mnuPopupLogMode2"))->isChecked());
    QVERIFY(!w.action(QStringLiteral("mnuPopupLogMode1"))->isChecked());
  }

  void noDatabaseDisablesQueue() {
    frmMain w(s_);
    s_.close();
    w.mnuQue_Click();
    for (auto n : {"mnuQueRunNow", "mnuQuePauseProcess", "mnuQuePauseAll", "mnuQueResumeProcess", "mnuQueResumeAll"})
      QVERIFY(!w.action(n)->isEnabled());
  }

  void queueCommandsChangeRow() {
    addRow(7, 8, 5);
    addRow(8, 6, 9);
    frmMain w(s_);
    w.DrawProcessQueue();
    w.selectProcess(7);
    w.mnuQue_Click();
    w.action(QStringLiteral("mnuQuePauseProcess"))->trigger();
    QCOMPARE(queue::Status(s_, 7), 4);
    QCOMPARE(log_, QStringList{QStringLiteral("7:Pausing Process: P7")});
    // Already paused: nothing changes, nothing is logged.
    w.action(QStringLiteral("mnuQuePauseProcess"))->trigger();
    QCOMPARE(log_.size(), 1);
    w.action(QStringLiteral("mnuQueRunNow"))->trigger();
    QCOMPARE(queue::Status(s_, 7), 10);
    s_.connection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=4 WHERE IUQID=7"));
    w.action(QStringLiteral("mnuQueResumeProcess"))->trigger();
    QCOMPARE(queue::Status(s_, 7), 5);
    w.action(QStringLiteral("mnuQuePauseAll"))->trigger();
    QCOMPARE(queue::Status(s_, 7), 4);
    QCOMPARE(queue::Status(s_, 8), 8);
    w.action(QStringLiteral("mnuQueResumeAll"))->trigger();
    QCOMPARE(queue::Status(s_, 7), 5);
    QCOMPARE(queue::Status(s_, 8), 9);
    const int row = w.model()->rowOfProcess(7);
    QCOMPARE(w.model()->row(row).statusText, QStringLiteral("Waiting"));
  }

  void runOnceGoesBackAMinute() {
    addRow(7, 8, 4);
    queue::RunOnceNow(s_, 7, QDateTime(QDate(2026, 3, 2), QTime(14, 32, 40)));
    ado::Recordset rs = s_.readConnection.OpenReadOnly(QStringLiteral("SELECT IUQStatus,IUQNextTime FROM VavarazoRozezuvQueue WHERE IUQID=7"));
    QCOMPARE(rt::CLng(rs.value(0)), 10);
    QCOMPARE(rt::ToQDateTime(rt::CDate(rs.value(1))).time(), QTime(14, 31));
  }

  void recentList() {
    frmMain w(s_);
    QVERIFY(w.recentCaptions().isEmpty());
    QVERIFY(!w.action(QStringLiteral("mnuFileBar4"))->isVisible());
    w.AddRecentFile(dir_ + "/a.mdr");
    w.AddRecentFile(dir_ + "/b.mdr");
    w.AddRecentFile(dir_ + "/a.mdr");
    QCOMPARE(w.recentCaptions(), (QStringList{"&1 MDR - a.mdr", "&2 MDR - b.mdr"}));
    for (int i = 0; i < 5; ++i) w.AddRecentFile(dir_ + QStringLiteral("/f%1.mdr").arg(i));
    QCOMPARE(w.recentCaptions().size(), 4);
    QCOMPARE(w.recentCaptions().first(), QStringLiteral("&1 MDR - f4.mdr"));
  }

  void trayMenu() {
    frmMain w(s_);
    QStringList names;
    for (QAction *a : w.trayMenu()->actions())
      if (!a->isSeparator()) names << a->objectName();
    QCOMPARE(names, (QStringList{"mnuTrayRestore", "mnuTrayExit"}));
  }

  void exitEndsSessionBeforeClosing() {
    bool openAtEnd = false;
    int calls = 0;
    s_.endSession = [&] { ++calls; openAtEnd = s_.connection.IsOpen(); };
    frmMain w(s_);
    w.Exit();
    QCOMPARE(calls, 1);
    QVERIFY(openAtEnd);
    QVERIFY(!s_.isOpen());
    s_.endSession = {};
  }

  void serviceModeStopsOnSigterm() {
    // The program as the service: no window, the queue printed on its timer,
    // SIGTERM ends it cleanly.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = dir_ + "/svc";
    for (auto v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MDR_SHARED_DIR", "MDR_INSTALL_DIR"})
      env.insert(v, root + "/" + v);
    s_.close();
    QProcess seed;
    seed.setProcessEnvironment(env);
    seed.start(MDRDEMO_SEED, {root + "/demo.mdr"});
    QVERIFY(seed.waitForFinished(60000));
    QCOMPARE(seed.exitCode(), 0);
    env.insert("MDR_RUNNING_AS_SERVICE", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(MDRINET_EXE, {});
    QVERIFY(p.waitForStarted());
    QByteArray out;
    while (!out.contains("queue 005")) {
      QVERIFY2(p.waitForReadyRead(30000), p.readAllStandardError().constData());
      out += p.readAllStandardOutput();
    }
    p.terminate();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
  }

  void serviceWithoutDatabaseEnds() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = dir_ + "/empty";
    for (auto v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MDR_SHARED_DIR", "MDR_INSTALL_DIR"})
      env.insert(v, root + "/" + v);
    env.insert("MDR_RUNNING_AS_SERVICE", "1");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(MDRINET_EXE, {});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
  }
};

MDR_TEST(tst_frmMain)
#include "tst_frmMain.moc"
