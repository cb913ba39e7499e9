// Three copies of the service at work on one shop, each its own process
// with its own folders (and its own host name where the machine lets a test
// give it one), beside a program that reads the embedded shop every half
// second as a window showing the queue does: thousands of numbered queued
// e-mails to the SMTP test peer and two import files of customers. One copy
// is killed for good (SIGKILL) in the middle of the import; on MariaDB the
// connection of the copy sending the e-mails is killed in the middle of its
// run (KILL CONNECTION) and comes back. At the end every message has reached
// the peer once (the one in flight at the cut may have gone twice, under one
// Message-ID), every record of the files is in the shop once, no process is
// left running, no two runs overlapped, and the log holds no critical line
// that the faults do not explain. Registered by the folder's CMakeLists.txt,
// a test a back end.
#include "AppFixture.h"
#include "ImportCrashDriver.h"
#include "ProgressDeadline.h"
#include "database/ConnectionText.h"
#include "database/mod35General.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <csignal>

namespace {

// On MariaDB the e-mail queue reads every waiting message's row for each
// message it sends, some ten messages a second with 3,000 waiting on a busy
// machine: fewer there keep the test within a couple of minutes.
constexpr int kMessagesEmbedded = 3000;
constexpr int kMessagesMariaDB = 1200;
constexpr int kRecordsPerFile = 1500;
constexpr int kFiles = 2;

struct Note {
  QByteArray what;
  int id = 0;
  qint64 ms = 0;
  qint64 pid = 0;
  QByteArray extra; // B: the connection id; E: 1 when the run succeeded
};

QList<Note> notesOf(const QString &path) {
  QList<Note> notes;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    return notes;
  }
  for (const QByteArray &line : f.readAll().split('\n')) {
    const QList<QByteArray> p = line.split(' ');
    if (p.size() >= 4) {
      notes.append({p[0], p[1].toInt(), p[2].toLongLong(), p[3].toLongLong(), p.value(4)});
    }
  }
  return notes;
}

// The headers of a stored mail message.
QMap<QByteArray, QByteArray> headersOf(const QString &path) {
  QMap<QByteArray, QByteArray> headers;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    return headers;
  }
  QByteArray last;
  while (!f.atEnd()) {
    QByteArray line = f.readLine();
    if (line.endsWith('\n')) {
      line.chop(1);
    }
    if (line.endsWith('\r')) {
      line.chop(1);
    }
    if (line.isEmpty()) {
      break;
    }
    if ((line.startsWith(' ') || line.startsWith('\t')) && !last.isEmpty()) {
      headers[last] += ' ' + line.trimmed();
      continue;
    }
    const int colon = line.indexOf(':');
    if (colon > 0) {
      last = line.left(colon).trimmed().toLower();
      headers[last] = line.mid(colon + 1).trimmed();
    }
  }
  return headers;
}

// Whether this machine lets a process of the test have a host name of its
// own (a UTS namespace: root, or a user namespace the kernel allows).
bool ownHostNames() {
  static const bool can = [] {
    QProcess p;
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("--uts"), QStringLiteral("hostname"), QStringLiteral("mdrprobe")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }();
  return can;
}

// The messages of the test that reached the peer: the Message-IDs each
// number arrived with.
QHash<int, QList<QByteArray>> mailsOf(const QString &token) {
  QHash<int, QList<QByteArray>> mails;
  const QDir inbox(mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR") + QStringLiteral("/new"));
  for (const QString &name : inbox.entryList(QDir::Files)) {
    const QMap<QByteArray, QByteArray> h = headersOf(inbox.filePath(name));
    const QByteArray subject = h.value("subject");
    if (subject.startsWith(token.toLatin1() + ' ')) {
      mails[subject.mid(token.size() + 1).toInt()] << h.value("message-id");
    }
  }
  return mails;
}

// The test's messages taken off the peer again at its end: thousands of
// them would slow every later test that reads the peer's inbox.
void removeMailsOf(const QString &token) {
  QDir inbox(mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR") + QStringLiteral("/new"));
  for (const QString &name : inbox.entryList(QDir::Files)) {
    if (headersOf(inbox.filePath(name)).value("subject").startsWith(token.toLatin1() + ' ')) {
      inbox.remove(name);
    }
  }
}

struct Run {
  qint64 begin = 0, end = 0, pid = 0;
  int id = 0;
};

// The runs the copies noted, a run still open at the end ending at `openEnd`.
QList<Run> runsOf(const QList<Note> &notes, qint64 openEnd) {
  QList<Run> runs;
  for (const Note &n : notes) {
    if (n.what == "B") {
      runs.append({n.ms, 0, n.pid, n.id});
    } else if (n.what == "E") {
      for (int i = runs.size() - 1; i >= 0; --i) {
        if (runs[i].pid == n.pid && runs[i].id == n.id && runs[i].end == 0) {
          runs[i].end = n.ms;
          break;
        }
      }
    }
  }
  for (Run &r : runs) {
    if (r.end == 0) {
      r.end = openEnd;
    }
  }
  std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.begin < b.begin; });
  return runs;
}

QString overlapText(const Run &later, const Run &before) {
  return QStringLiteral("run of %1 in copy %2 began at %3, before the run of %4 in copy %5 ended "
                        "at %6")
      .arg(later.id)
      .arg(later.pid)
      .arg(later.begin)
      .arg(before.id)
      .arg(before.pid)
      .arg(before.end);
}

QString quoted(const QString &text, int format) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text, format) + QLatin1Char('\'');
}

// Queues messages numbered first to last ("TOKEN n" as the subject).
void queueMessages(ado::Connection &c, int format, const QString &token, int first, int last) {
  const QString head = QStringLiteral(
      "INSERT INTO EmailQueue (QueStatus,QueRONo,QueLanguage,SessionID,QueEmailSubject,"
      "QueEmailTo,QueEmailCC,QueEmailBCC,QueEmailBody,QueEmailForms,QueEmailAttachments) "
      "VALUES ");
  QStringList values;
  for (int n = first; n <= last; ++n) {
    values << QStringLiteral("(1,0,'',0,%1,%2,'','',%3,'','')")
                  .arg(quoted(token + QStringLiteral(" %1").arg(n), format),
                       quoted(QStringLiteral("customer%1@takeover.example").arg(n), format),
                       quoted(QStringLiteral("Message %1 of the take-over test.").arg(n), format));
  }
  if (format == dfMySQL) {
    for (int i = 0; i < values.size(); i += 100) {
      c.Execute(head + values.mid(i, 100).join(QLatin1Char(',')));
    }
    return;
  }
  c.BeginTrans();
  try {
    for (const QString &v : values) {
      c.Execute(head + v);
    }
    c.CommitTrans();
  } catch (...) {
    // Busy: nothing of these is queued, and the next try begins afresh.
    try {
      c.RollbackTrans();
    } catch (...) {
    }
    throw;
  }
}

// The copies of one test and the reader of the embedded shop: each copy a
// process of its own with its own folders below `work`.
struct Copies {
  QString out, stop;
  QList<QProcess *> processes;

  ~Copies() {
    QFile(stop).open(QIODevice::WriteOnly);
    for (QProcess *p : processes) {
      if (p->state() != QProcess::NotRunning && !p->waitForFinished(30000)) {
        p->kill();
        p->waitForFinished();
      }
      delete p;
    }
  }

  void start(const QDir &work, int count, const QString &backend, const QString &shop) {
    out = work.filePath(QStringLiteral("runs.txt"));
    stop = work.filePath(QStringLiteral("stop"));
    QFile::remove(out);
    QFile::remove(stop);
    for (int i = 0; i < count; ++i) {
      const QString home = work.filePath(QStringLiteral("copy%1").arg(i + 1));
      for (const char *sub : {"data", "config", "cache", "run", "print", "shared"}) {
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub));
      }
      QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner);
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
      env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
      env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
      env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
      env.insert(QStringLiteral("MDR_SHARED_DIR"), home + QStringLiteral("/shared"));
      env.insert(QStringLiteral("MDR_IMPORT_SETTLE_MS"), QStringLiteral("200"));
      env.remove(QStringLiteral("MDR_DATABASE_RETRY_PAUSE_MS"));
      const QStringList args{
          QStringLiteral("copy"),          backend, shop, gInstalledRoot,
          home + QStringLiteral("/print"), out,     stop, mdrtest::peerEnv("MDR_PEER_SMTP_PORT")};
      auto *p = new QProcess;
      p->setProcessEnvironment(env);
      p->setProcessChannelMode(QProcess::ForwardedChannels);
      if (ownHostNames()) {
        // unshare and the shell each make way for the next program: the
        // process is the copy itself.
        p->start(QStringLiteral("unshare"),
                 QStringList{QStringLiteral("--uts"), QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("hostname mdrcopy%1 && exec \"$0\" \"$@\"").arg(i + 1),
                             QStringLiteral(MDR_COPYHELPER)} +
                     args);
      } else {
        p->start(QStringLiteral(MDR_COPYHELPER), args);
      }
      QVERIFY(p->waitForStarted());
      processes << p;
    }
    if (backend == QLatin1String("embedded")) {
      auto *r = new QProcess;
      r->setProcessChannelMode(QProcess::ForwardedChannels);
      r->start(QStringLiteral(MDR_COPYHELPER), {QStringLiteral("reader"), shop, stop});
      QVERIFY(r->waitForStarted());
      processes << r;
    }
  }

  QProcess *byPid(qint64 pid) const {
    for (QProcess *p : processes) {
      if (p->processId() == pid) {
        return p;
      }
    }
    return nullptr;
  }

  // Asks every copy to end and checks that each one that was not killed did
  // so by itself.
  void finish() {
    QFile(stop).open(QIODevice::WriteOnly);
    for (QProcess *p : processes) {
      if (p->state() == QProcess::NotRunning) {
        continue;
      }
      QVERIFY(p->waitForFinished(60000));
      QCOMPARE(p->exitStatus(), QProcess::NormalExit);
      QCOMPARE(p->exitCode(), 0);
    }
  }
};

void everyMinute(ado::Connection &c) {
  c.Execute(QStringLiteral("DELETE FROM GlobalOptions WHERE OptProperty LIKE 'SchedEmail%'"));
  c.Execute(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                           "('SchedEmailTriggerType','1')"));
  c.Execute(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                           "('SchedEmailTriggerEveryXMinutesInterval','1')"));
}

} // namespace

class tst_SeveralCopies : public QObject {
  Q_OBJECT

private slots:
  void threeCopiesShareTheWork_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << QStringLiteral("embedded");
    QTest::newRow("MariaDB") << QStringLiteral("mariadb");
  }
  void threeCopiesShareTheWork() {
    QFETCH(QString, backend);
    const bool mariadb = backend == QLatin1String("mariadb");
    if (mariadb && !apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    const QString maildir = mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR");
    if (mdrtest::peerEnv("MDR_PEER_SMTP_PORT").isEmpty() || maildir.isEmpty()) {
      QSKIP("SMTP test peer not running (MDR_PEER_SMTP_* not set)");
    }
    const int format = mariadb ? dfMySQL : dfAccess;
    const int kMessages = mariadb ? kMessagesMariaDB : kMessagesEmbedded;
    shoptest::prepareProgramFolders();
    const QString shop = mariadb ? apptest::newPeerShop() : apptest::newShopFile();
    const auto dropShop = qScopeGuard([&] {
      if (mariadb) {
        apptest::dropPeerShop(shop);
      }
    });
    auto connect = [&] {
      ado::Connection c;
      if (mariadb) {
        c.Open(apptest::peerText(shop), dfMySQL);
      } else {
        c.Open(ConnectionText::jetConnectionText(shop, gJetDatabasePassword), dfAccess);
      }
      return c;
    };
    const QDir work(QDir(mdrtest::scratchDir()).filePath(QStringLiteral("copies-") + backend));
    QDir().mkpath(work.path());
    const QString drop = work.filePath(QStringLiteral("drop")) + QLatin1Char('/');
    QDir().mkpath(drop);
    const QString token =
        QStringLiteral("SC") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    const auto removeMails = qScopeGuard([&] { removeMailsOf(token); });

    // The shop: the import of the customers first, then the e-mail queue.
    const importcrash::Kind customers = importcrash::kindNamed(QStringLiteral("Customers"));
    int importId = 0;
    const int emailId = 1;
    {
      ado::Connection c = connect();
      c.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
      c.Execute(QStringLiteral("DELETE FROM EmailQueue"));
      c.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,IUQDesc,"
                               "IUQProcessKey,IUQLogLevel,IUQNextTime) VALUES (%1,1,5,"
                               "'E-mail Message Queue',0,1,")
                    .arg(emailId) +
                mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1), format) +
                QStringLiteral(")"));
      everyMinute(c);
      customers.prepare(c, kFiles * kRecordsPerFile);
      importcrash::addImport(c, format, customers, drop);
      importId =
          importcrash::number(c, QStringLiteral("SELECT MAX(IUQID) FROM VavarazoRozezuvQueue"));
      c.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 2), format) +
                QStringLiteral(" WHERE IUQID=") + QString::number(importId));
      queueMessages(c, format, token, 1, kMessages);
      QCOMPARE(importcrash::number(c, QStringLiteral("SELECT COUNT(*) FROM EmailQueue")),
               kMessages);
      c.Close();
    }
    // The files come whole into the folder.
    for (int file = 0; file < kFiles; ++file) {
      QByteArray bytes = customers.header + "\r\n";
      for (int i = 1; i <= kRecordsPerFile; ++i) {
        bytes += customers.record(file * kRecordsPerFile + i) + "\r\n";
      }
      const QString part = drop + QStringLiteral("crash%1.part").arg(file + 1);
      QFile f(part);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QCOMPARE(f.write(bytes), qint64(bytes.size()));
      f.close();
      QVERIFY(QFile::rename(part, drop + QStringLiteral("crash%1.csv").arg(file + 1)));
    }

    // The copies, and the reader of the embedded file.
    Copies copies;
    copies.start(work, 3, backend, shop);
    if (QTest::currentTestFailed()) {
      return;
    }
    const QString &out = copies.out;

    ado::Connection watch = connect();
    auto count = [&](const QString &sql) { return importcrash::numberOr(watch, sql); };
    const QString imported = QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustNo>=%1 AND "
                                            "CustNo<=%2")
                                 .arg(customers.key(1), customers.key(kFiles * kRecordsPerFile));
    qint64 killedPid = 0, killedAt = 0;
    qint64 cutPid = 0, cutAt = 0;
    QElapsedTimer clock;
    clock.start();
    // As long as the copies get on with the work: a run begun or ended, a
    // record stored, a message sent.
    mdrtest::ProgressDeadline progress(180);
    int storedSeen = 0, queuedSeen = 0; // as last answered (a busy shop answers -1)
    bool done = false;
    while (!done && !progress.stalled()) {
      QTest::qWait(250);
      const QList<Note> notes = notesOf(out);
      const int storedNow = count(imported);
      const int queuedNow = count(QStringLiteral("SELECT COUNT(*) FROM EmailQueue"));
      storedSeen = storedNow >= 0 ? storedNow : storedSeen;
      queuedSeen = queuedNow >= 0 ? queuedNow : queuedSeen;
      progress.moved(QVariantList{notes.size(), storedSeen, queuedSeen});
      // The copy running the import dies once it has stored some records.
      if (killedPid == 0) {
        qint64 importing = 0;
        for (const Note &n : notes) {
          if (n.id == importId && n.what == "B") {
            importing = n.pid;
          } else if (n.id == importId && n.what == "E" && n.pid == importing) {
            importing = 0;
          }
        }
        const int stored = importing != 0 ? count(imported) : -1;
        if (stored > 0 && stored < kFiles * kRecordsPerFile) {
          QProcess *victim = copies.byPid(importing);
          QVERIFY(victim);
          ::kill(pid_t(importing), SIGKILL);
          victim->waitForFinished(10000);
          killedPid = importing;
          killedAt = QDateTime::currentMSecsSinceEpoch();
          qInfo("killed copy %lld in the import after %d records", killedPid, stored);
        }
      }
      // On MariaDB the connection of the copy sending the e-mails is cut
      // once a few hundred have gone.
      if (mariadb && killedPid != 0 && cutPid == 0) {
        const Note *running = nullptr;
        for (const Note &n : notes) {
          if (n.what == "B" && n.id == emailId && n.pid != killedPid) {
            running = &n;
          }
        }
        const int left = count(QStringLiteral("SELECT COUNT(*) FROM EmailQueue"));
        if (running && left >= 0 && left < kMessages - 200) {
          watch.Execute(QStringLiteral("KILL CONNECTION ") + QString::fromLatin1(running->extra));
          cutPid = running->pid;
          cutAt = QDateTime::currentMSecsSinceEpoch();
          qInfo("cut the connection %s of copy %lld with %d messages left",
                running->extra.constData(), cutPid, left);
        }
      }
      if (killedPid == 0 || (mariadb && cutPid == 0)) {
        continue;
      }
      // Done: the work is done and has ended well in a live copy after the
      // faults, and no run is left open.
      bool importEnded = false, emailEnded = false;
      int open = 0;
      for (const Note &n : notes) {
        if (n.pid == killedPid) {
          continue;
        }
        if (n.what == "B") {
          ++open;
        } else if (n.what == "E") {
          --open;
          if (n.extra == "1" && n.ms > killedAt && n.id == importId) {
            importEnded = true;
          }
          if (n.extra == "1" && n.ms > qMax(killedAt, cutAt) && n.id == emailId) {
            emailEnded = true;
          }
        }
      }
      done = open == 0 && importEnded && emailEnded &&
             count(QStringLiteral("SELECT COUNT(*) FROM EmailQueue")) == 0 &&
             count(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQStatus>=6 "
                                  "AND IUQStatus<=9")) == 0 &&
             QDir(drop).entryList(QDir::Files).isEmpty();
    }
    qInfo("%s: %lld ms", qPrintable(backend), clock.elapsed());
    QVERIFY2(killedPid != 0, "the import never ran long enough to be cut off");
    QVERIFY2(!mariadb || cutPid != 0, "the e-mail queue never ran long enough to be cut off");
    QVERIFY2(done,
             qPrintable(QStringLiteral("the copies did not finish the work: ") + progress.why()));
    copies.finish();
    if (QTest::currentTestFailed()) {
      return;
    }

    // Every message reached the peer; a message twice only at the cut, and
    // then under one Message-ID.
    const QHash<int, QList<QByteArray>> mails = mailsOf(token);
    int twice = 0;
    for (int n = 1; n <= kMessages; ++n) {
      const QList<QByteArray> ids = mails.value(n);
      QVERIFY2(!ids.isEmpty(), qPrintable(QStringLiteral("message %1 never arrived").arg(n)));
      QVERIFY2(ids.size() <= 2,
               qPrintable(QStringLiteral("message %1 arrived %2 times").arg(n).arg(ids.size())));
      if (ids.size() == 2) {
        ++twice;
        QVERIFY(!ids[0].isEmpty());
        QCOMPARE(ids[1], ids[0]);
      }
    }
    QVERIFY2(twice <= (mariadb ? 1 : 0), qPrintable(QString::number(twice)));

    ado::Connection c = connect();
    // Every record of both files, once.
    QHash<QString, int> found;
    for (ado::Recordset rs = c.OpenReadOnly(customers.keysSql); !rs.Eof(); rs.MoveNext()) {
      ++found[rt::TextOf(rs.value(0))];
    }
    int missing = 0, duplicates = 0;
    for (int i = 1; i <= kFiles * kRecordsPerFile; ++i) {
      const int n = found.value(customers.key(i));
      missing += n == 0 ? 1 : 0;
      duplicates += n > 1 ? n - 1 : 0;
    }
    QCOMPARE(duplicates, 0);
    // The records after the cut too: the copy that runs the import next
    // takes over the files the killed copy had collected.
    QCOMPARE(missing, 0);
    // No process left running, and every one at rest again.
    QCOMPARE(importcrash::number(c, QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue "
                                                   "WHERE IUQStatus<>5")),
             0);

    // The log: the runs left by the copy that ended (and by the one cut off)
    // were reset once each; no critical line but those of the lost
    // connection; never a busy database as an error.
    QStringList critical;
    int importResets = 0, emailResets = 0, takenOver = 0, cutOffCritical = 0;
    ado::Recordset log = c.OpenReadOnly(
        QStringLiteral("SELECT LogMessage,LogErrType,LogDetails FROM VavarazoRozezuvLog ORDER BY "
                       "LogKey"));
    for (; !log.Eof(); log.MoveNext()) {
      const QString message = rt::TextOf(log.value(0));
      const QString details = log.value(2).isNull() ? QString() : rt::TextOf(log.value(2));
      if (message.startsWith(
              QLatin1String("Resetting Process Left Running by a Copy That Ended: "))) {
        importResets += message.endsWith(customers.name + QStringLiteral(" Import")) ? 1 : 0;
        emailResets += message.endsWith(QLatin1String("E-mail Message Queue")) ? 1 : 0;
      }
      takenOver += message.startsWith(QLatin1String("WARNING: The run was cut off by a database "
                                                    "fault and another copy"))
                       ? 1
                       : 0;
      cutOffCritical +=
          message.startsWith(QLatin1String("CRITICAL ERROR: The run was cut off")) ? 1 : 0;
      QVERIFY2(!(message + details).contains(QLatin1String("database is locked")),
               qPrintable(message));
      if (rt::CLng(log.value(1)) == 3) {
        critical << message;
      }
    }
    QCOMPARE(importResets, 1);
    QCOMPARE(emailResets, mariadb ? 1 : 0);
    // The copy cut off ends nothing of the run another copy took over: no
    // critical line, no error action of its own on the row.
    QCOMPARE(cutOffCritical, 0);
    QCOMPARE(takenOver, mariadb ? 1 : 0);
    for (const QString &line : critical) {
      const QString upper = line.toUpper();
      const bool lostConnection =
          mariadb && (upper.contains(QLatin1String("LOST CONNECTION")) ||
                      upper.contains(QLatin1String("GONE AWAY")) ||
                      upper.contains(QLatin1String("CONNECTION WAS KILLED")) ||
                      upper.contains(QLatin1String("CONNECTION NOT OPEN")) ||
                      upper.contains(QLatin1String("WAS LOST")));
      QVERIFY2(lostConnection, qPrintable(line));
      QVERIFY2(!line.startsWith(QLatin1String("Critical Error in Queue")), qPrintable(line));
    }
    c.Close();
    watch.Close();

    // No two runs at once: each run ended before the next began, the run of
    // the killed copy at its death, the run cut off from its connection
    // within moments of the cut.
    const QList<Note> notes = notesOf(out);
    for (const Run &r : runsOf(notes, 0)) {
      if (r.end == 0) {
        QCOMPARE(r.pid, killedPid); // the run the kill cut off
      }
    }
    const QList<Run> runs = runsOf(notes, killedAt);
    for (const Run &r : runs) {
      qInfo("run of %d in copy %lld: %lld ms from %lld ms", r.id, r.pid, r.end - r.begin,
            r.begin - runs.first().begin);
    }
    for (int i = 1; i < runs.size(); ++i) {
      const Run &before = runs[i - 1];
      const qint64 slack = before.pid == cutPid && before.end > cutAt ? 2000 : 0;
      QVERIFY2(runs[i].begin + slack >= before.end, qPrintable(overlapText(runs[i], before)));
    }
  }

  // Run by hand (MDR_TEST_LONG_MINUTES=10): two live copies on an embedded
  // shop for that many minutes beside the reader, while this test queues
  // twenty messages a second as the shop's own programs would, the e-mail
  // queue due every minute. Nothing fails, so nothing may run twice: every
  // message reaches the peer exactly once, no run overlaps another, no row
  // is ever reset, and the log holds no critical line.
  void twoCopiesForLong() {
    const int minutes = qEnvironmentVariableIntValue("MDR_TEST_LONG_MINUTES");
    if (minutes <= 0) {
      QSKIP("a long run by hand: MDR_TEST_LONG_MINUTES=10");
    }
    if (mdrtest::peerEnv("MDR_PEER_SMTP_PORT").isEmpty()) {
      QSKIP("SMTP test peer not running (MDR_PEER_SMTP_* not set)");
    }
    shoptest::prepareProgramFolders();
    const QString shop = apptest::newShopFile();
    auto connect = [&] {
      ado::Connection c;
      c.Open(ConnectionText::jetConnectionText(shop, gJetDatabasePassword), dfAccess);
      return c;
    };
    const QDir work(QDir(mdrtest::scratchDir()).filePath(QStringLiteral("long")));
    QDir().mkpath(work.path());
    const QString token =
        QStringLiteral("LR") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    const auto removeMails = qScopeGuard([&] { removeMailsOf(token); });
    ado::Connection c = connect();
    c.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
    c.Execute(QStringLiteral("DELETE FROM EmailQueue"));
    everyMinute(c);
    c.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,IUQDesc,"
                             "IUQProcessKey,IUQLogLevel,IUQNextTime) VALUES (1,1,5,"
                             "'E-mail Message Queue',0,1,") +
              mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1)) +
              QStringLiteral(")"));
    Copies copies;
    copies.start(work, 2, QStringLiteral("embedded"), shop);
    if (QTest::currentTestFailed()) {
      return;
    }
    int queued = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(minutes) * 60000) {
      try {
        queueMessages(c, dfAccess, token, queued + 1, queued + 2);
        queued += 2;
      } catch (const std::exception &e) {
        qInfo("queueing: %s", e.what()); // busy for longer than the wait: the next try
      }
      QTest::qWait(100);
    }
    qInfo("%d messages queued in %d minutes", queued, minutes);
    // The queue drains for as long as messages go.
    const auto left = [&] {
      return importcrash::number(c, QStringLiteral("SELECT COUNT(*) FROM EmailQueue"));
    };
    QString why;
    QVERIFY2(mdrtest::waitWhileProgressing([&] { return left() == 0; }, [&] { return left(); }, 180,
                                           &why, 1000),
             qPrintable(why));
    QCOMPARE(importcrash::number(c, QStringLiteral("SELECT COUNT(*) FROM EmailQueue")), 0);
    copies.finish();
    if (QTest::currentTestFailed()) {
      return;
    }
    const QHash<int, QList<QByteArray>> mails = mailsOf(token);
    int missing = 0, twice = 0;
    for (int n = 1; n <= queued; ++n) {
      missing += mails.value(n).isEmpty() ? 1 : 0;
      twice += mails.value(n).size() > 1 ? 1 : 0;
    }
    QCOMPARE(missing, 0);
    QCOMPARE(twice, 0);
    const QList<Run> runs = runsOf(notesOf(copies.out), 0);
    QHash<qint64, int> runsByCopy;
    for (int i = 0; i < runs.size(); ++i) {
      ++runsByCopy[runs[i].pid];
      QVERIFY(runs[i].end != 0);
      if (i > 0) {
        QVERIFY2(runs[i].begin >= runs[i - 1].end, qPrintable(overlapText(runs[i], runs[i - 1])));
      }
    }
    QStringList bad;
    ado::Recordset log = c.OpenReadOnly(
        QStringLiteral("SELECT LogMessage,LogErrType FROM VavarazoRozezuvLog ORDER BY LogKey"));
    for (; !log.Eof(); log.MoveNext()) {
      const QString message = rt::TextOf(log.value(0));
      if (rt::CLng(log.value(1)) == 3 || message.startsWith(QLatin1String("Resetting Process")) ||
          message.contains(QLatin1String("database is locked"))) {
        bad << message;
      }
    }
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    qInfo("%lld runs, by copy: %s", qint64(runs.size()), qPrintable([&] {
            QStringList parts;
            for (auto it = runsByCopy.cbegin(); it != runsByCopy.cend(); ++it) {
              parts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
            }
            return parts.join(QStringLiteral(", "));
          }()));
    c.Close();
  }
};

MDR_TEST(tst_SeveralCopies)
#include "tst_SeveralCopies.moc"
