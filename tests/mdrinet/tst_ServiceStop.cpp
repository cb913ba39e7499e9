// The service told to stop (SIGTERM, as the service manager stops it; SIGHUP,
// as a terminal that closes or a session that logs out ends what it started)
// in the middle of a long process: the program ends within a few seconds, at the
// next safe point of the running process, without starting the process that
// was next in its pass; the stopped process is back to wait, still due; and
// a copy started again finishes the work with nothing lost and nothing done
// twice. Two long processes: the e-mail queue with thousands of messages to
// the SMTP test peer, and a large import.
#include "ImportCrashDriver.h"
#include "ProgressDeadline.h"
#include "ShopFiles.h"
#include "mdrtest.h"

#include <QElapsedTimer>
#include <QSet>
#include <QUuid>
#include <QtTest>

#include <csignal>

namespace {

// Longer than a copy needs to leave its process and end, shorter than the
// processes the tests stop would run on.
constexpr qint64 kStopMs = 10000;
// How long a copy may get no further with its work before the test fails.
constexpr int kStallSeconds = 180;

QString newWork(const QString &name) {
  const QString dir = QDir(mdrtest::scratchDir())
                          .filePath(name + QUuid::createUuid().toString(QUuid::Id128).left(8));
  QDir().mkpath(dir);
  return dir;
}

QString newShop() {
  const QString path = QDir(mdrtest::scratchDir())
                           .filePath(QStringLiteral("stop_%1.kvq")
                                         .arg(QUuid::createUuid().toString(QUuid::Id128).left(10)));
  shopschema::createAccessDatabase(path, shoptest::schema(QStringLiteral("shop.schema")),
                                   QStringLiteral("shop"));
  return path;
}

QString dueAt(double minutesAgo) {
  return mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - minutesAgo / 1440), 1);
}

// A process after the long one in the pass: due, but later.
void addLaterProcess(ado::Connection &db) {
  const int id =
      importcrash::number(db, QStringLiteral("SELECT MAX(IUQID) FROM VavarazoRozezuvQueue")) + 1;
  db.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,"
                            "IUQProcessKey,IUQStatus,IUQLogLevel,IUQNextTime) VALUES "
                            "(%1,9,'Later Process',0,5,1,%2)")
                 .arg(id)
                 .arg(dueAt(0.5)));
}

// A shop whose queue holds the import of `kind` alone (and the later
// process, where asked), with its source of `records` records waiting in a
// drop folder of a new work folder named after `work`; the drop folder, or
// empty when the source could not be written.
QString importWaiting(const importcrash::Shop &shop, const importcrash::Kind &kind, int records,
                      const QString &work, bool laterProcess = false) {
  const QString drop =
      QDir(newWork(work)).absoluteFilePath(QStringLiteral("drop")) + QLatin1Char('/');
  QDir().mkpath(drop);
  ado::Connection db = importcrash::openShop(shop);
  db.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
  kind.prepare(db, records);
  importcrash::addImport(db, 1, kind, drop);
  if (laterProcess) {
    addLaterProcess(db);
  }
  db.Close();
  return importcrash::writeSource(kind, records, drop) ? drop : QString();
}

int logCount(ado::Connection &db, const QString &like) {
  return importcrash::number(
      db, QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogMessage LIKE '") + like +
              QLatin1Char('\''));
}

class Copy {
public:
  // service false: the desktop program, with its window (on the offscreen
  // display) and a run-time folder of its own, so that no other copy of
  // the suite counts as already running.
  explicit Copy(const QString &program, bool service = true) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (service) {
      env.insert(QStringLiteral("MDR_RUNNING_AS_SERVICE"), QStringLiteral("1"));
    } else {
      env.remove(QStringLiteral("MDR_RUNNING_AS_SERVICE"));
      const QString runtime = newWork(QStringLiteral("runtime"));
      QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
      env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p_.setProcessEnvironment(env);
    p_.setProcessChannelMode(QProcess::MergedChannels);
    // Started as from a terminal: SIGHUP as it comes, whatever the suite's.
    p_.setChildProcessModifier([] { ::signal(SIGHUP, SIG_DFL); });
    p_.start(program, QStringList());
  }
  ~Copy() {
    if (p_.state() != QProcess::NotRunning) {
      p_.kill();
      p_.waitForFinished(10000);
    }
  }
  bool started() { return p_.waitForStarted(10000); }
  bool running() const { return p_.state() == QProcess::Running; }
  void poll() {
    p_.waitForReadyRead(20);
    output_ += QString::fromLocal8Bit(p_.readAll());
    output_ = output_.right(20000);
  }
  // The signal (SIGTERM unless told); how long the copy took to end (-1: it
  // did not end in time).
  qint64 stop(qint64 limitMs, int signal = SIGTERM) {
    QElapsedTimer took;
    took.start();
    ::kill(pid_t(p_.processId()), signal);
    if (!p_.waitForFinished(int(limitMs))) {
      return -1;
    }
    output_ += QString::fromLocal8Bit(p_.readAll());
    return took.elapsed();
  }
  bool endedNormally() const {
    return p_.exitStatus() == QProcess::NormalExit && p_.exitCode() == 0;
  }
  QString output() const { return output_; }

private:
  QProcess p_;
  QString output_;
};

// The peer's messages that carry the token, by subject; read once a file.
class Mailbox {
public:
  explicit Mailbox(QString token)
      : token_(std::move(token)),
        folder_(mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR") + QStringLiteral("/new")) {}
  void read() {
    for (const QString &name : QDir(folder_).entryList(QDir::Files)) {
      if (seen_.contains(name)) {
        continue;
      }
      QFile f(QDir(folder_).filePath(name));
      if (!f.open(QIODevice::ReadOnly)) {
        continue;
      }
      const QByteArray bytes = f.readAll();
      seen_.insert(name);
      const qsizetype at = bytes.indexOf("Subject: " + token_.toLatin1() + ' ');
      if (at < 0) {
        continue;
      }
      const qsizetype end = bytes.indexOf('\n', at);
      const QString subject = QString::fromLatin1(bytes.mid(at + 9, end < 0 ? -1 : end - at - 9));
      ++count_[subject.trimmed()];
    }
  }
  int messages() const {
    int n = 0;
    for (int c : count_) {
      n += c;
    }
    return n;
  }
  const QHash<QString, int> &bySubject() const { return count_; }

private:
  QString token_;
  QString folder_;
  QSet<QString> seen_;
  QHash<QString, int> count_;
};

// The signals that ask for the stop, one row each.
void addStopSignalRows() {
  QTest::addColumn<int>("signal");
  QTest::newRow("SIGTERM") << int(SIGTERM);
  QTest::newRow("SIGHUP") << int(SIGHUP);
}

} // namespace

class tst_ServiceStop : public QObject {
  Q_OBJECT

  const QString program_ = QStringLiteral(MDR_PROGRAM);

  void pointAt(const QString &shop) {
    clsMDRRegistrySettings &settings = gMDRRegistrySettings();
    settings.setWillDelayVavarazoRozezuvServiceStartup(false);
    settings.setRecentFile(0, QStringLiteral("MDR|") + shop);
  }

private slots:
  void initTestCase() {
    qputenv("MDR_INSTALL_DIR",
            QDir(mdrtest::scratchDir()).filePath(QStringLiteral("root")).toUtf8());
    shoptest::prepareProgramFolders();
  }

  // Thousands of queued e-mails: the stop ends the run between two
  // messages; the restarted copy sends the rest; every message reaches the
  // peer once.
  void emailQueueStoppedMidRun_data() { addStopSignalRows(); }
  void emailQueueStoppedMidRun() {
    QFETCH(int, signal);
    const QString port = mdrtest::peerEnv("MDR_PEER_SMTP_PORT");
    if (port.isEmpty()) {
      QSKIP("SMTP peer not running (MDR_PEER_SMTP_* not set)");
    }
    constexpr int kMessages = 2000;
    const QString token = QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString shop = newShop();
    {
      ado::Connection db = importcrash::openShop(importcrash::Shop{1, shop});
      db.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
      db.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,"
                                "IUQProcessKey,IUQStatus,IUQLogLevel,IUQNextTime) VALUES "
                                "(1,1,'E-mail Message Queue',0,5,1,%1)")
                     .arg(dueAt(2)));
      addLaterProcess(db);
      db.BeginWriteTrans();
      for (int i = 1; i <= kMessages; ++i) {
        db.Execute(QStringLiteral("INSERT INTO EmailQueue (QueStatus,QueRONo,QueLanguage,"
                                  "SessionID,QueEmailSubject,QueEmailTo,QueEmailCC,QueEmailBCC,"
                                  "QueEmailBody,QueEmailForms,QueEmailAttachments) VALUES "
                                  "(1,0,'',0,'%1 %2','customer@customer.example','','',"
                                  "'Your repair is ready.','','')")
                       .arg(token)
                       .arg(i));
      }
      db.CommitTrans();
      db.Close();
    }
    pointAt(shop);
    clsMDRRegistrySettings &settings = gMDRRegistrySettings();
    settings.setEmailMethod(2);
    settings.setEmailSMTPServers(QStringLiteral("127.0.0.1"));
    settings.setEmailSMTPPort(port.toInt());
    settings.setEmailSSLType(0);
    settings.setEmailESMTPAuthentication(false);
    settings.setEmailSMTPReplyEmail(QStringLiteral("shop@shop.example"));

    Mailbox mail(token);
    int beforeStop = 0;
    {
      Copy copy(program_);
      QVERIFY(copy.started());
      mdrtest::ProgressDeadline progress(kStallSeconds);
      while (copy.running() && progress.moved(mail.messages())) {
        copy.poll();
        mail.read();
        if (mail.messages() >= 100) {
          break;
        }
      }
      QVERIFY2(copy.running(), qPrintable(copy.output()));
      const qint64 took = copy.stop(60000, signal);
      QVERIFY2(took >= 0 && took < kStopMs,
               qPrintable(QStringLiteral("ended after %1 ms\n").arg(took) + copy.output()));
      QVERIFY2(copy.endedNormally(), qPrintable(copy.output()));
      mail.read();
      beforeStop = mail.messages();
      qInfo("%d of %d messages sent before the stop, which took %lld ms", beforeStop, kMessages,
            took);
    }
    {
      ado::Connection db = importcrash::openShop(importcrash::Shop{1, shop});
      // The rest waits in the queue, none marked as being sent.
      const int left = importcrash::number(db, QStringLiteral("SELECT COUNT(*) FROM EmailQueue"));
      QVERIFY2(left > 0, "the first copy sent every message");
      QCOMPARE(importcrash::number(
                   db, QStringLiteral("SELECT COUNT(*) FROM EmailQueue WHERE QueStatus<>1")),
               0);
      QCOMPARE(left + beforeStop, kMessages);
      QCOMPARE(logCount(db, QStringLiteral("Starting Process: Later Process")), 0);
      QCOMPARE(logCount(db, QStringLiteral("Process Stopped as the Program Ends, to Run Again "
                                           "at the Next Start: E-mail Message Queue")),
               1);
      QCOMPARE(logCount(db, QStringLiteral("% e-mail messages processed; the rest wait in the "
                                           "e-mail message queue as the program ends")),
               1);
      // Back to wait and still due: the next start runs it first.
      QCOMPARE(importcrash::number(db, QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue "
                                                      "WHERE IUQID=1")),
               5);
      QCOMPARE(importcrash::number(db, QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue "
                                                      "WHERE IUQID=1 AND IUQLastTime IS NULL")),
               1);
      db.Close();
    }
    {
      Copy copy(program_);
      QVERIFY(copy.started());
      mdrtest::ProgressDeadline progress(kStallSeconds);
      while (copy.running() && progress.moved(mail.messages()) && mail.messages() < kMessages) {
        copy.poll();
        mail.read();
      }
      QVERIFY2(copy.stop(60000) >= 0, qPrintable(copy.output()));
    }
    mail.read();
    QCOMPARE(mail.bySubject().size(), kMessages);
    QCOMPARE(mail.messages(), kMessages);
    ado::Connection db = importcrash::openShop(importcrash::Shop{1, shop});
    QCOMPARE(importcrash::number(db, QStringLiteral("SELECT COUNT(*) FROM EmailQueue")), 0);
    db.Close();
  }

  // The desktop program told to stop (SIGTERM, as the desktop's session
  // ends it; SIGHUP, as the terminal it was started from closes) in the
  // middle of a large import stops as the service does: the import leaves
  // its work between two records, the stop line is written and the row is
  // back to wait, nothing left running.
  void desktopCopyStoppedMidImport_data() { addStopSignalRows(); }
  void desktopCopyStoppedMidImport() {
    QFETCH(int, signal);
    const importcrash::Kind kind = importcrash::kindNamed(QStringLiteral("Customers"));
    constexpr int kRecords = 3000;
    const QString shopPath = newShop();
    const importcrash::Shop shop{1, shopPath};
    QVERIFY(!importWaiting(shop, kind, kRecords, QStringLiteral("desk")).isEmpty());
    pointAt(shopPath);
    gMDRRegistrySettings().setWillAutoOpenDatabase(true);
    ado::Connection watch = importcrash::openShop(shop);
    auto count = [&] { return importcrash::numberOr(watch, kind.countSql); };
    const int before = count();
    {
      Copy copy(program_, false);
      QVERIFY(copy.started());
      mdrtest::ProgressDeadline progress(kStallSeconds);
      int stored = before;
      while (copy.running() && progress.moved(stored = qMax(stored, count())) &&
             stored < before + 20) {
        copy.poll();
      }
      QVERIFY2(copy.running(), qPrintable(copy.output()));
      const qint64 took = copy.stop(60000, signal);
      QVERIFY2(took >= 0 && took < kStopMs,
               qPrintable(QStringLiteral("ended after %1 ms\n").arg(took) + copy.output()));
      QVERIFY2(copy.endedNormally(), qPrintable(copy.output()));
    }
    const int imported = count() - before;
    watch.Close();
    qInfo("%d of %d records imported before the stop", imported, kRecords);
    QVERIFY2(imported < kRecords, "the copy imported every record");
    ado::Connection db = importcrash::openShop(shop);
    QCOMPARE(logCount(db, QStringLiteral("Process Stopped as the Program Ends, to Run Again "
                                         "at the Next Start: %")),
             1);
    QCOMPARE(logCount(db, QStringLiteral("Critical%")), 0);
    QCOMPARE(importcrash::number(db, QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue "
                                                    "WHERE IUQStatus>=6 AND IUQStatus<=9")),
             0);
    QCOMPARE(importcrash::number(db, QStringLiteral("SELECT COUNT(*) FROM Session")), 0);
    db.Close();
  }

  // A large import: the stop ends it between two records; the restarted
  // copy takes the file up after the last record stored; every record
  // reaches the shop once and the source is not set aside.
  void importStoppedMidRun() {
    const importcrash::Kind kind = importcrash::kindNamed(QStringLiteral("New Repair Orders"));
    constexpr int kRecords = 2000;
    const QString shopPath = newShop();
    const importcrash::Shop shop{1, shopPath};
    const QString drop = importWaiting(shop, kind, kRecords, QStringLiteral("stop"), true);
    QVERIFY(!drop.isEmpty());
    pointAt(shopPath);
    ado::Connection watch = importcrash::openShop(shop);
    auto count = [&] { return importcrash::numberOr(watch, kind.countSql); };
    int beforeStop = 0;
    {
      Copy copy(program_);
      QVERIFY(copy.started());
      mdrtest::ProgressDeadline progress(kStallSeconds);
      int stored = 0;
      while (copy.running() && progress.moved(stored = qMax(stored, count())) && stored < 20) {
        copy.poll();
      }
      QVERIFY2(copy.running(), qPrintable(copy.output()));
      const qint64 took = copy.stop(60000);
      QVERIFY2(took >= 0 && took < kStopMs,
               qPrintable(QStringLiteral("ended after %1 ms\n").arg(took) + copy.output()));
      QVERIFY2(copy.endedNormally(), qPrintable(copy.output()));
      beforeStop = count();
      qInfo("%d of %d records imported before the stop, which took %lld ms", beforeStop, kRecords,
            took);
    }
    {
      ado::Connection db = importcrash::openShop(shop);
      QVERIFY2(beforeStop < kRecords, "the first copy imported every record");
      QCOMPARE(logCount(db, QStringLiteral("Starting Process: Later Process")), 0);
      QCOMPARE(logCount(db, QStringLiteral("Process Stopped as the Program Ends, to Run Again "
                                           "at the Next Start: New Repair Orders Import")),
               1);
      QCOMPARE(logCount(db, QStringLiteral("Critical%")), 0);
      QCOMPARE(importcrash::number(db, QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue "
                                                      "WHERE IUQType=7")),
               5);
      db.Close();
    }
    {
      Copy copy(program_);
      QVERIFY(copy.started());
      mdrtest::ProgressDeadline progress(kStallSeconds);
      int stored = 0;
      while (copy.running() && progress.moved(stored = qMax(stored, count())) &&
             !(stored >= kRecords && importcrash::sourceDone(drop))) {
        copy.poll();
      }
      QVERIFY2(copy.stop(60000) >= 0, qPrintable(copy.output()));
    }
    watch.Close();
    ado::Connection db = importcrash::openShop(shop);
    QHash<QString, int> found;
    ado::Recordset rs = db.OpenReadOnly(kind.keysSql);
    for (; !rs.Eof(); rs.MoveNext()) {
      ++found[rt::TextOf(rs.value(0))];
    }
    int missing = 0;
    int twice = 0;
    for (int i = 1; i <= kRecords; ++i) {
      const int n = found.value(kind.key(i));
      missing += n == 0 ? 1 : 0;
      twice += n > 1 ? n - 1 : 0;
    }
    QCOMPARE(missing, 0);
    QCOMPARE(twice, 0);
    QCOMPARE(logCount(db, QStringLiteral("Resuming the import of \"crash.csv\" after record%")), 1);
    QCOMPARE(importcrash::number(db, QStringLiteral("SELECT COUNT(*) FROM ImportProgress")), 0);
    db.Close();
    QVERIFY(QDir(gMDRFileFolders().UserLocalDataRoot() + QStringLiteral("Import Errors/"))
                .entryList(QDir::Files)
                .isEmpty());
  }
};

MDR_TEST(tst_ServiceStop)
#include "tst_ServiceStop.moc"
