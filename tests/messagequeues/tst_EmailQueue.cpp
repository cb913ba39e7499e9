// The e-mail message queue against the SMTP test peer: forms as PDF files
// and attachments read back from the peer's mailbox, the priority order with
// the queue asked again before each message, the notes and log lines, and
// the failures that never lose a message nor call it sent.
#include "../common/PostfixPeer.h"
#include "../common/SmtpPeerLog.h"
#include "QueueFixture.h"
#include "app/ProcessStop.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "database/AdoInternal.h"
#include "environment/clsMDRFileFolders.h"
#include "messagequeues/EmailQueueChannel.h"
#include "messagequeues/MessageQueueFrame.h"
#include "platform/mail/MapiControls.h"
#include "platform/service/StopSignal.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <functional>
#include <memory>
#include <sqlite3.h>

using namespace queuetest;
using printtest::kOrder;

class tst_EmailQueue : public QObject {
  Q_OBJECT

  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  printtest::Shop shop_;
  HookHost host_;

  QString workFolder() const {
    return gMDRFileFolders().TempRoot() + QStringLiteral("MessageQueue/");
  }
  QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = QDir(shop_.folder).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // The subjects of the messages in the order the run prepared them.
  static QStringList preparedSubjects() {
    QStringList out;
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogMessage,LogDetails FROM VavarazoRozezuvLog ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      if (rt::TextOf(rs.value(0)).startsWith(QLatin1String("Preparing message "))) {
        const QString details = rt::TextOf(rs.value(1));
        const int at = details.indexOf(QLatin1String("Subject: "));
        out << details.mid(at + 9).section(QLatin1Char('\r'), 0, 0);
      }
    }
    return out;
  }
  static bool logHas(const QString &start, int type = -1) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogMessage,LogErrType FROM VavarazoRozezuvLog ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      if (rt::TextOf(rs.value(0)).startsWith(start) &&
          (type < 0 || rt::CLng(rs.value(1)) == type)) {
        return true;
      }
    }
    return false;
  }

  // The details of the first line that starts with `start`.
  static QString logDetails(const QString &start) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogMessage,LogDetails FROM VavarazoRozezuvLog ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      if (rt::TextOf(rs.value(0)).startsWith(start)) {
        return rt::TextOf(rs.value(1));
      }
    }
    return QString();
  }

  // The e-mail queue's process enabled, logging in full and due two
  // minutes ago.
  static void makeEmailQueueDue() {
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5,IUQLogLevel=2,IUQNextTime=") +
        mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 2.0 / 1440)) +
        QStringLiteral(" WHERE IUQType=1"));
  }
  // A message to a customer with this subject, and the queue due; its key.
  static qint32 addDueMessage(const QString &subject) {
    Row r;
    r.to = QStringLiteral("customer@customer.example");
    r.subject = subject;
    const qint32 key = addRow(r);
    makeEmailQueueDue();
    return key;
  }

  // A relay on `relay` to the SMTP peer for the program's sessions (kept in
  // *clients, which the caller deletes): what the program sends goes on,
  // and each answer of the server goes back when `passAnswer`, given all
  // that the program has sent, says so.
  static void relayToPeer(QTcpServer &relay, QList<QTcpSocket *> &clients,
                          std::function<bool(const QByteArray &sent)> passAnswer) {
    const quint16 peerPort = quint16(mdrtest::peerEnv("MDR_PEER_SMTP_PORT").toInt());
    connect(&relay, &QTcpServer::newConnection, [&relay, &clients, peerPort, passAnswer] {
      QTcpSocket *client = relay.nextPendingConnection();
      auto *server = new QTcpSocket(client);
      auto sent = std::make_shared<QByteArray>();
      server->connectToHost(QHostAddress::LocalHost, peerPort);
      connect(client, &QTcpSocket::readyRead, server, [client, server, sent] {
        const QByteArray bytes = client->readAll();
        *sent += bytes;
        server->write(bytes);
      });
      connect(server, &QTcpSocket::readyRead, client, [client, server, sent, passAnswer] {
        const QByteArray bytes = server->readAll();
        if (passAnswer(*sent)) {
          client->write(bytes);
        }
      });
      clients << client;
    });
  }

private slots:
  void init() { setProcessHost(&host_); }
  void cleanup() {
    host_.hook = nullptr;
    setProcessHost(nullptr);
    shop_.close();
  }

  void sendsFormsAndAttachments_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("embedded") << int(dfAccess);
    QTest::newRow("mysql") << int(dfMySQL);
  }
  void sendsFormsAndAttachments() {
    QFETCH(int, format);
    QUEUE_OPEN(shop_, format);
    mod35Security::SaveGlobalSetting(QStringLiteral("StatusEmailLog"), rt::Variant(true));
    const QString t = token();
    const QString parts = writeFile(QStringLiteral("parts-10000123.txt"), "belt\r\nfuse\r\n");
    const QString missing = QDir(shop_.folder).filePath(QStringLiteral("gone-10000123.txt"));
    Row r;
    r.roNo = kOrder;
    r.to = QStringLiteral("Margaret <margaret@customer.example>; not an address");
    r.cc = QStringLiteral("insurer@claims.example");
    r.bcc = QStringLiteral("archive@shop.example");
    r.subject = QStringLiteral("Your repair ") + t;
    r.body = QStringLiteral("Your repair order is attached.");
    r.forms = QStringLiteral("AbH");
    r.attachments = parts + QStringLiteral("\t") + missing;
    const qint32 key = addRow(r);

    QVERIFY(mod35MessageQueues::ProcessEmailQueue());

    const auto mails = received(t);
    QCOMPARE(mails.size(), 1);
    const auto &mail = mails.first();
    QCOMPARE(mail.bodyText.trimmed(), r.body);
    QCOMPARE(mail.fromAddr, QStringLiteral("queue@shop.example"));
    QStringList names;
    for (const auto &a : mail.attachments) {
      names << a.filename;
      if (a.filename.endsWith(QLatin1String(".pdf"))) {
        QVERIFY(a.data.startsWith("%PDF"));
      }
    }
    QCOMPARE(names, QStringList({QStringLiteral("RepairOrder10000123.pdf"),
                                 QStringLiteral("RepairInvoicePackingSlip10000123.pdf"),
                                 QStringLiteral("parts-10000123.txt")}));
    // Every cleaned address got the message, the blind copy included.
    const QByteArray raw = mail.raw;
    for (const char *a :
         {"margaret@customer.example", "insurer@claims.example", "archive@shop.example"}) {
      QVERIFY2(raw.contains(a), a);
    }
    QVERIFY(!raw.contains("\r\nBcc:"));

    QCOMPARE(rowState(key).first, -1);
    QVERIFY(QDir(workFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
    const QStringList notes = notesOf(kOrder).split(QStringLiteral("\r\n"));
    QCOMPARE(notes.size(), 2);
    QVERIFY(notes[0].endsWith(QStringLiteral(" - Repair Order sent by e-mail to: ") + r.to +
                              QStringLiteral(" CC: ") + r.cc + QStringLiteral(" BCC: ") + r.bcc));
    QVERIFY(notes[1].contains(QLatin1String(" - Repair Invoice Packing Slip sent by e-mail to: ")));
    QVERIFY(logHas(QStringLiteral("Printing Repair Order to \"") + workFolder()));
    QVERIFY(logHas(QStringLiteral("Warning: Attachment \"") + missing, mod35Scheduler::LogWarning));
    QVERIFY(logHas(QStringLiteral("Sending message 1 of 1 from e-mail message queue")));
    QVERIFY(logHas(QStringLiteral("1 e-mail message processed")));
  }

  void priorityOrderAndRequery_data() { sendsFormsAndAttachments_data(); }
  void priorityOrderAndRequery() {
    QFETCH(int, format);
    QUEUE_OPEN(shop_, format);
    const QString t = token();
    auto add = [&](const char *name, int status, qint32 session = -2) {
      Row r;
      r.status = status;
      r.to = QStringLiteral("customer@customer.example");
      r.subject = t + QLatin1Char(' ') + QLatin1String(name);
      r.sessionId = session;
      return addRow(r);
    };
    add("normal", 1);
    add("urgent1", 2);
    add("urgent2", 2);
    add("held-by-ended-session", 0, 99999);
    const qint32 live = add("held-by-live-session", 0);
    add("interrupted", 3);
    // Written by another program while the run sends the first message.
    bool written = false;
    host_.hook = [&] {
      if (!written && !received(t).isEmpty()) {
        written = true;
        add("late-normal", 1);
        add("late-urgent", 2);
      }
    };
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    host_.hook = nullptr;

    QStringList expected;
    for (const char *n :
         {"urgent1", "urgent2", "held-by-ended-session", "interrupted", "late-urgent", "normal"}) {
      expected << t + QLatin1Char(' ') + QLatin1String(n);
    }
    QCOMPARE(preparedSubjects(), expected);
    QVERIFY(logHas(QStringLiteral("Preparing message 5 of 6 from e-mail message queue (High "
                                  "priority message jumped queue)")));
    QVERIFY(logHas(QStringLiteral("6 e-mail messages processed")));
    QCOMPARE(rowState(live).first, 0);
    ado::Recordset left = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT QueEmailSubject FROM EmailQueue WHERE QueStatus=1"));
    QCOMPARE(rt::TextOf(left.value(0)), t + QStringLiteral(" late-normal"));
    QCOMPARE(received(t).size(), 6);
  }

  // The program's stop during a run: the run ends between two messages,
  // says so, and notes that it stopped early; every message so far has gone
  // once, the rest wait in the queue, none marked as being sent, and the
  // next run sends them, each once.
  void stopBetweenMessages() {
    QUEUE_OPEN(shop_, dfAccess);
    const QString t = token();
    for (int i = 1; i <= 12; ++i) {
      Row r;
      r.to = QStringLiteral("customer@customer.example");
      r.subject = t + QStringLiteral(" %1").arg(i);
      addRow(r);
    }
    service::onStopRequest([] {});
    const auto reset = qScopeGuard([] {
      service::onStopRequest([] {});
      processstop::clearStoppedEarly();
    });
    host_.hook = [&] {
      if (!service::stopRequested() && received(t).size() >= 5) {
        ::raise(SIGTERM);
      }
    };
    processstop::clearStoppedEarly();
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    host_.hook = nullptr;
    QVERIFY(processstop::stoppedEarly());
    const int sent = int(received(t).size());
    QCOMPARE(sent, 5);
    QVERIFY2(logHas(QStringLiteral("5 e-mail messages processed; the rest wait in the e-mail "
                                   "message queue as the program ends")),
             qPrintable(shop_.log().join(QLatin1Char('\n'))));
    QCOMPARE(rt::CLng(gShopConnection
                          .OpenReadOnly(
                              QStringLiteral("SELECT COUNT(*) FROM EmailQueue WHERE QueStatus=1"))
                          .value(0)),
             7);
    service::onStopRequest([] {});
    processstop::clearStoppedEarly();
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    QVERIFY(!processstop::stoppedEarly());
    QSet<QString> subjects;
    for (const auto &m : received(t)) {
      QVERIFY2(!subjects.contains(m.subject), qPrintable(m.subject));
      subjects.insert(m.subject);
    }
    QCOMPARE(subjects.size(), 12);
  }

  // Another program takes the embedded file's write lock as the run takes
  // a sent message off the queue, and holds it past the connection's wait
  // for a busy file: the run tries again until the lock is let go, and the
  // message has gone once, also after the next run. The program's stop
  // ends the tries: the message stays as one whose send was cut off.
  void busyShopAfterTheSend_data() {
    QTest::addColumn<bool>("stop");
    QTest::newRow("lock let go") << false;
    QTest::newRow("stop while held") << true;
  }
  void busyShopAfterTheSend() {
    QFETCH(bool, stop);
    QUEUE_OPEN(shop_, dfAccess);
    const QString t = token();
    const qint32 key = addDueMessage(t);
    gShopConnection.setCommandTimeout(1);
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open_v2(qPrintable(gDatabasePath), &other, SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close_v2(other); });
    struct Lock {
      sqlite3 *db;
      bool held = false;
      bool taken = false;
    } lock{other};
    // The other program takes the lock just before the run's delete of the
    // sent row runs.
    sqlite3_trace_v2(
        gShopConnection.impl()->handle, SQLITE_TRACE_STMT,
        [](unsigned, void *context, void *, void *sql) {
          auto *l = static_cast<Lock *>(context);
          if (!l->taken && QByteArray(static_cast<const char *>(sql))
                               .startsWith("DELETE FROM EmailQueue WHERE")) {
            l->taken = l->held =
                sqlite3_exec(l->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
          }
          return 0;
        },
        &lock);
    const auto release = [&] {
      if (lock.held) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        lock.held = false;
      }
    };
    const auto untrace = qScopeGuard([&] {
      sqlite3_trace_v2(gShopConnection.impl()->handle, 0, nullptr, nullptr);
      release();
    });
    service::onStopRequest([] {});
    const auto reset = qScopeGuard([] {
      service::onStopRequest([] {});
      processstop::clearStoppedEarly();
    });
    // Let go (or the stop asked for) once the run has waited past the busy
    // time-out twice.
    QElapsedTimer held;
    host_.hook = [&] {
      if (!lock.held) {
        return;
      }
      if (!held.isValid()) {
        held.start();
      } else if (held.elapsed() >= 2500) {
        if (stop) {
          if (!service::stopRequested()) {
            ::raise(SIGTERM);
          }
        } else {
          release();
        }
      }
    };
    processstop::clearStoppedEarly();
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    host_.hook = nullptr;
    QVERIFY(lock.taken);
    QCOMPARE(processstop::stoppedEarly(), stop);
    QCOMPARE(received(t).size(), 1);
    release();
    QCOMPARE(rowState(key).first, stop ? 3 : -1);

    service::onStopRequest([] {});
    processstop::clearStoppedEarly();
    makeEmailQueueDue();
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    QCOMPARE(rowState(key).first, -1);
    QCOMPARE(received(t).size(), stop ? 2 : 1);
  }

  void emptyQueueAndNoRecipient() {
    QUEUE_OPEN(shop_, dfAccess);
    processHost().setStatusText(QStringLiteral("Idle"));
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    QCOMPARE(shop_.log(), QStringList({QStringLiteral("No messages in e-mail message queue")}));
    QCOMPARE(processHost().statusText(), QStringLiteral("Idle"));

    mod35Security::SaveGlobalSetting(QStringLiteral("StatusEmailLog"), rt::Variant(true));
    Row r;
    r.roNo = kOrder;
    r.to = QStringLiteral("nobody at all");
    r.forms = QStringLiteral("A");
    const qint32 key = addRow(r);
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    QCOMPARE(rowState(key).first, -1);
    QVERIFY(logHas(QStringLiteral("No e-mail message was sent because there was not a properly "
                                  "formatted e-mail address."),
                   mod35Scheduler::LogDataError));
    QVERIFY(notesOf(kOrder).isEmpty());
    QVERIFY(!logHas(QStringLiteral("Printing ")));
  }

  // A message that fails goes back to the queue, is never noted as sent and
  // does not hold up the next one; after the last attempt it is set aside.
  void failedMessageIsKeptAndSetAside_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("blockPdf");
    QTest::addColumn<QString>("critical");
    QTest::newRow("refused recipient")
        << "refused@customer.example" << false << "Critical SMTP Error: ";
    QTest::newRow("message rejected")
        << "rejected@customer.example" << false << "Critical SMTP Error: ";
    QTest::newRow("form cannot be written")
        << "customer@customer.example" << true << "Critical Error: ";
  }
  void failedMessageIsKeptAndSetAside() {
    QFETCH(QString, to);
    QFETCH(bool, blockPdf);
    QFETCH(QString, critical);
    QUEUE_OPEN(shop_, dfAccess);
    mod35Security::SaveGlobalSetting(QStringLiteral("StatusEmailLog"), rt::Variant(true));
    const QString t = token();
    Row bad;
    bad.status = 2;
    bad.roNo = kOrder;
    bad.to = to;
    bad.subject = t + QStringLiteral(" bad");
    bad.forms = QStringLiteral("A");
    const qint32 badKey = addRow(bad);
    Row good;
    good.to = QStringLiteral("customer@customer.example");
    good.subject = t + QStringLiteral(" good");
    const qint32 goodKey = addRow(good);
    if (blockPdf) {
      // A folder where the form's PDF file has to go.
      QDir().mkpath(messagequeue::EmailQueueChannel::PdfFileName(
          workFolder(), QStringLiteral("Repair Order"), kOrder));
    }

    for (int run = 1; run <= messagequeue::kMaxSendAttempts; ++run) {
      QVERIFY(mod35MessageQueues::ProcessEmailQueue());
      QVERIFY(logHas(critical, mod35Scheduler::LogCriticalError));
      if (run < messagequeue::kMaxSendAttempts) {
        QCOMPARE(rowState(badKey).first, 2);
      }
    }
    QCOMPARE(rowState(goodKey).first, -1);
    QCOMPARE(received(t + QStringLiteral(" good")).size(), 1);
    QCOMPARE(received(t + QStringLiteral(" bad")).size(), 0);
    // Set aside: held with its own mark, kept out of later runs.
    QCOMPARE(rowState(badKey), std::make_pair(0, int(messagequeue::kSetAsideSessionID)));
    QVERIFY(logHas(QStringLiteral("Data Error: Message 1 of 1 set aside after 3 failed attempts"),
                   mod35Scheduler::LogDataError));
    QVERIFY(notesOf(kOrder).isEmpty());
    gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    QCOMPARE(shop_.log(), QStringList({QStringLiteral("No messages in e-mail message queue")}));
    QCOMPARE(rowState(badKey).first, 0);
    if (blockPdf) {
      QDir().rmdir(messagequeue::EmailQueueChannel::PdfFileName(
          workFolder(), QStringLiteral("Repair Order"), kOrder));
    }
  }

  // A server that cannot be reached ends the run and costs no attempt.
  void serverDownKeepsEveryMessage() {
    QUEUE_OPEN(shop_, dfAccess);
    mod35Security::SaveGlobalSetting(QStringLiteral("StatusEmailLog"), rt::Variant(true));
    const QString t = token();
    Row r;
    r.roNo = kOrder;
    r.to = QStringLiteral("customer@customer.example");
    r.subject = t;
    const qint32 first = addRow(r);
    const qint32 second = addRow(r);
    gEmailSMTPPort = mdrtest::peerEnv("MDR_PEER_CLOSED_PORT").toInt();
    for (int run = 0; run < messagequeue::kMaxSendAttempts + 1; ++run) {
      QVERIFY(!mod35MessageQueues::ProcessEmailQueue());
    }
    QVERIFY(logHas(QStringLiteral("Critical SMTP Error: "), mod35Scheduler::LogCriticalError));
    QVERIFY(logHas(QStringLiteral("Message 1 of 2 returned to the e-mail message queue")));
    QVERIFY(!logHas(QStringLiteral("Preparing message 2 of 2")));
    QCOMPARE(rowState(first).first, 1);
    QCOMPARE(rowState(second).first, 1);
    QVERIFY(notesOf(kOrder).isEmpty());

    gEmailSMTPPort = mdrtest::peerEnv("MDR_PEER_SMTP_PORT").toInt();
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    QCOMPARE(received(t).size(), 2);
    QCOMPARE(notesOf(kOrder).count(QLatin1String("E-mail message sent to: ")), 2);
  }

  // A run's messages go over one session with the server. A server that
  // ends the session after a message, by closing the connection or by a 421
  // to the next command, costs the next message nothing: it goes over a new
  // connection, and every message arrives once.
  void oneSessionForTheRun_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("connections");
    QTest::newRow("one session") << "customer" << 1;
    QTest::newRow("server closes after a message") << "closing" << 2;
    QTest::newRow("server says goodbye at the next message") << "goodbye" << 2;
  }
  void oneSessionForTheRun() {
    QFETCH(QString, second);
    QFETCH(int, connections);
    QUEUE_OPEN(shop_, dfAccess);
    const QString t = token();
    const int count = 4;
    QList<qint32> keys;
    for (int i = 0; i < count; ++i) {
      Row r;
      r.to = (i == 1 ? second : QStringLiteral("customer")) + QLatin1Char('-') + t +
             QLatin1Char('-') + QString::number(i) + QStringLiteral("@customer.example");
      r.subject = t;
      keys << addRow(r);
    }
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    for (qint32 k : keys) {
      QCOMPARE(rowState(k).first, -1);
    }
    QVERIFY(!logHas(QStringLiteral("Warning: ")));
    QVERIFY(!logHas(QStringLiteral("Critical SMTP Error: ")));
    QCOMPARE(received(t).size(), count);
    // The peer's own account: each message once, over as many connections.
    const QList<int> used = smtppeer::connectionsOf(t);
    QCOMPARE(used.size(), count);
    QCOMPARE(QSet<int>(used.begin(), used.end()).size(), connections);
  }

  // Against a real mail server: greylisting, and a submission port that
  // wants STARTTLS while the setup chose no secure connection (530 at MAIL),
  // set no message aside however many runs meet them. Greylisting lets the
  // run go on to the next message, a warning whose headline is the server's
  // reply; the refused session ends it with a critical line whose details
  // name the reply.
  void greylistingAndRefusedSessionSetNothingAside_data() {
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("reply");
    QTest::newRow("greylisting") << QByteArray("MDR_PEER_POSTFIX_PORT") << "greylisted@peer.test"
                                 << false << "450 4.7.1 ";
    QTest::newRow("submission port without TLS") << QByteArray("MDR_PEER_POSTFIX_SUBMISSION_PORT")
                                                 << "manager@peer.test" << true << "530 5.7.0 ";
  }
  void greylistingAndRefusedSessionSetNothingAside() {
    QFETCH(QByteArray, port);
    QFETCH(QString, to);
    QFETCH(bool, login);
    QFETCH(QString, reply);
    QUEUE_OPEN(shop_, dfAccess);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    gEmailSMTPPort = postfixpeer::port(port.constData());
    gEmailESMTPAuthentication = login;
    gEmailESMTPUserName = mdrtest::peerEnv("MDR_PEER_POSTFIX_USER");
    gEmailESMTPPassword = mdrtest::peerEnv("MDR_PEER_POSTFIX_PASSWORD");
    const QString t = token();
    Row r;
    r.to = to;
    r.subject = t;
    const qint32 first = addRow(r);
    const qint32 second = addRow(r);
    for (int run = 0; run < messagequeue::kMaxSendAttempts + 1; ++run) {
      QCOMPARE(mod35MessageQueues::ProcessEmailQueue(), !login);
    }
    QCOMPARE(rowState(first).first, 1);
    QCOMPARE(rowState(second).first, 1);
    QVERIFY(!logHas(QStringLiteral("Data Error: ")));
    QVERIFY(!logHas(QStringLiteral("Warning: Message 1 of 2 returned to the e-mail message queue "
                                   "after failed attempt")));
    // Greylisting holds up only its own message; a refused session ends the run.
    QCOMPARE(logHas(QStringLiteral("Preparing message 2 of 2")), !login);
    if (!login) {
      QVERIFY(!logHas(QStringLiteral("Critical")));
      QVERIFY(logHas(
          QStringLiteral("Warning: The server asked to try message 2 of 2 again later: ") + reply,
          mod35Scheduler::LogWarning));
      QVERIFY(logHas(QStringLiteral("2 e-mail messages processed; 2 wait in the e-mail message "
                                    "queue to be tried again")));
      return;
    }
    const QString details = logDetails(QStringLiteral("Critical SMTP Error: "));
    QVERIFY2(details.contains(reply) && !details.contains(QLatin1String("Bye")),
             qPrintable(details));
  }

  // With "Pause Process" and an error report set up, a greylisting that
  // lifts after two tries pauses nothing and reports nothing: its message
  // waits (a warning naming the server's reply, and the run's end line
  // counts it), the others go, and it goes once the greylisting has lifted.
  void greylistingThatLiftsPausesNothing() {
    QUEUE_OPEN(shop_, dfAccess);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    gEmailSMTPPort = postfixpeer::port();
    const QString t = token();
    const QString report = QStringLiteral("report-") + t + QStringLiteral("@example.com");
    mod35Scheduler::SaveQueueProcessOption(1, QStringLiteral("ErrorAction"), rt::Variant(1));
    mod35Scheduler::SaveQueueProcessOption(1, QStringLiteral("ErrorEmailTo"), rt::Variant(report));
    const EmailCommunicationSettings settings = gCommunicationSettings;
    const int processId = gCurrentProcessID;
    const auto restore = qScopeGuard([&] {
      gCommunicationSettings = settings;
      gCurrentProcessID = processId;
    });
    gCommunicationSettings.EmailMethod = 2;
    gCommunicationSettings.EmailSMTPServers = QStringLiteral("127.0.0.1");
    gCommunicationSettings.EmailSMTPPort = mdrtest::peerEnv("MDR_PEER_SMTP_PORT").toInt();
    gCommunicationSettings.EmailSMTPReplyEmail = QStringLiteral("shop@shop.example");
    {
      ado::Recordset rs = gShopConnection.OpenReadOnly(
          QStringLiteral("SELECT IUQID FROM VavarazoRozezuvQueue WHERE IUQType=1"));
      QVERIFY(!rs.Eof());
      gCurrentProcessID = rt::CLng(rs.value(0));
    }
    const QString running = QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=9 WHERE "
                                           "IUQType=1");
    Row grey;
    grey.to = QStringLiteral("customer+lift2.") + t.toLower() + QStringLiteral("@peer.test");
    grey.subject = t + QStringLiteral(" grey");
    const qint32 greyKey = addRow(grey);
    Row plain;
    plain.to = QStringLiteral("manager@peer.test");
    plain.subject = t + QStringLiteral(" plain");
    const qint32 plainKey = addRow(plain);
    for (int run = 1; run <= 3; ++run) {
      // Marked running, as the runner marks it: a pause would take it to 8.
      gShopConnection.Execute(running);
      QVERIFY(mod35MessageQueues::ProcessEmailQueue());
      ado::Recordset rs = gShopConnection.OpenReadOnly(
          QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQType=1"));
      QCOMPARE(rt::CLng(rs.value(0)), 9);
      QCOMPARE(rowState(greyKey).first, run < 3 ? 1 : -1);
      QCOMPARE(rowState(plainKey).first, -1);
    }
    QVERIFY(!logHas(QStringLiteral("Critical")));
    QVERIFY(!logHas(QStringLiteral("Pausing Failed Process")));
    QVERIFY(logHas(QStringLiteral("Warning: The server asked to try message 1 of 2 again later: "
                                  "450 4.7.1 "),
                   mod35Scheduler::LogWarning));
    QVERIFY(logHas(QStringLiteral("2 e-mail messages processed; 1 waits in the e-mail message "
                                  "queue to be tried again")));
    QVERIFY(logHas(QStringLiteral("1 e-mail message processed; 1 waits in the e-mail message "
                                  "queue to be tried again")));
    QCOMPARE(postfixpeer::received(QStringLiteral("customer"), t + QStringLiteral(" grey")).size(),
             1);
    QCOMPARE(postfixpeer::received(QStringLiteral("manager"), t + QStringLiteral(" plain")).size(),
             1);
    // No error report reached the report's mail server.
    QDir d(mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR") + QStringLiteral("/new"));
    for (const QString &f : d.entryList(QDir::Files)) {
      QFile file(d.filePath(f));
      QVERIFY(file.open(QIODevice::ReadOnly));
      QVERIFY2(!file.readAll().contains(report.toUtf8()), "an error report was sent");
    }
  }

  // A rate limit's 450 at MAIL FROM and a server's 451 are no failures: the
  // messages they meet wait, each line headed by the server's reply, with
  // no critical line and none of the component's texts for a sender or a
  // recipient it refused.
  void temporaryRefusalsAreWarnings_data() {
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("reply");
    QTest::newRow("rate limit") << QByteArray("MDR_PEER_POSTFIX_RATE_PORT") << "queue@shop.example"
                                << "450 4.7.1 Error: too much mail from ";
    QTest::newRow("451") << QByteArray("MDR_PEER_POSTFIX_PORT") << "busy@shop.example"
                         << "451 4.3.0 ";
  }
  void temporaryRefusalsAreWarnings() {
    QFETCH(QByteArray, port);
    QFETCH(QString, sender);
    QFETCH(QString, reply);
    QUEUE_OPEN(shop_, dfAccess);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    gEmailSMTPPort = postfixpeer::port(port.constData());
    gEmailSMTPReplyEmail = sender;
    const QString t = token();
    QList<qint32> keys;
    for (int i = 0; i < 3; ++i) {
      Row r;
      r.to = QStringLiteral("office@peer.test");
      r.subject = t;
      keys << addRow(r);
    }
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    int waiting = 0;
    for (qint32 k : keys) {
      waiting += rowState(k).first == 1 ? 1 : 0;
    }
    QVERIFY(waiting >= 2);
    QVERIFY(!logHas(QStringLiteral("Critical")));
    QStringList warnings;
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogMessage,LogErrType FROM VavarazoRozezuvLog ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      const QString line = rt::TextOf(rs.value(0));
      QVERIFY2(!line.contains(QLatin1String("formatted")) &&
                   !line.contains(QLatin1String("unknown recipients")),
               qPrintable(line));
      if (line.startsWith(QLatin1String("Warning: The server asked to try message "))) {
        QCOMPARE(rt::CLng(rs.value(1)), int(mod35Scheduler::LogWarning));
        QVERIFY2(line.section(QStringLiteral(" again later: "), 1).startsWith(reply),
                 qPrintable(line));
        warnings << line;
      }
    }
    QCOMPARE(warnings.size(), waiting);
    QVERIFY(logHas(QStringLiteral("3 e-mail messages processed; ") + QString::number(waiting) +
                   QStringLiteral(" wait in the e-mail message queue to be tried again")));
  }

  // A server with a size limit refuses a message too large for it at MAIL
  // FROM (552 5.3.4), also with a log-in set up that the server does not
  // offer: that message counts a failed attempt of its own and is set aside
  // after the last one; the messages behind it go.
  void sizeLimitCountsForItsMessageAlone_data() {
    QTest::addColumn<bool>("login");
    QTest::newRow("no log-in") << false;
    QTest::newRow("log-in set up, none offered") << true;
  }
  void sizeLimitCountsForItsMessageAlone() {
    QFETCH(bool, login);
    QUEUE_OPEN(shop_, dfAccess);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    gEmailSMTPPort = postfixpeer::port("MDR_PEER_POSTFIX_SMALL_PORT");
    gEmailESMTPAuthentication = login;
    gEmailESMTPUserName = QStringLiteral("shop");
    gEmailESMTPPassword = QStringLiteral("secret");
    const QString t = token();
    Row large;
    large.to = QStringLiteral("office@peer.test");
    large.subject = t + QStringLiteral(" large");
    large.attachments = writeFile(QStringLiteral("large.bin"), QByteArray(200 * 1000, 'x'));
    const qint32 largeKey = addRow(large);
    QList<qint32> small;
    for (int run = 1; run <= messagequeue::kMaxSendAttempts; ++run) {
      Row r;
      r.to = QStringLiteral("office@peer.test");
      r.subject = t + QStringLiteral(" small ") + QString::number(run);
      small << addRow(r);
      QVERIFY(mod35MessageQueues::ProcessEmailQueue());
      QCOMPARE(rowState(small.last()).first, -1);
      QCOMPARE(postfixpeer::received(QStringLiteral("office"), r.subject).size(), 1);
    }
    QCOMPARE(rowState(largeKey), std::make_pair(0, int(messagequeue::kSetAsideSessionID)));
    QVERIFY(logHas(QStringLiteral("Critical SMTP Error: An error has occurred due to a problem "
                                  "with the message body or attachments."),
                   mod35Scheduler::LogCriticalError));
    QVERIFY(
        logDetails(QStringLiteral("Critical SMTP Error: ")).contains(QLatin1String("552 5.3.4")));
    QVERIFY(logHas(QStringLiteral("Data Error: Message 1 of 2 set aside after 3 failed attempts"),
                   mod35Scheduler::LogDataError));
    QVERIFY(!logHas(QStringLiteral("Critical SMTP Error: The selected ESMTP Authentication")));
    QCOMPARE(postfixpeer::received(QStringLiteral("office"), large.subject, 1, 500).size(), 0);
  }

  // A recipient the server asks to try again later (a full mailbox, that
  // lasts; a greylisting, that lifts) does not hold the message from the
  // others: they get it in the first run, once. The waiting one is tried in
  // the next runs alone, each try an attempt: it gets the same message when
  // the server takes it, or the message is set aside with its name after
  // the last attempt, and a forced retry is for it alone too.
  void waitingRecipientDoesNotHoldTheOthers_data() {
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<bool>("lifts");
    QTest::addColumn<int>("format");
    QTest::newRow("mailbox full") << "full@peer.test" << false << int(dfAccess);
    QTest::newRow("mailbox full, mysql") << "full@peer.test" << false << int(dfMySQL);
    QTest::newRow("greylisting that lifts") << "office+lift1.%1@peer.test" << true << int(dfAccess);
    QTest::newRow("greylisting that lifts, mysql")
        << "office+lift1.%1@peer.test" << true << int(dfMySQL);
  }
  void waitingRecipientDoesNotHoldTheOthers() {
    QFETCH(QString, waiting);
    QFETCH(bool, lifts);
    QFETCH(int, format);
    QUEUE_OPEN(shop_, format);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    gEmailSMTPPort = postfixpeer::port();
    const QString t = token();
    if (waiting.contains(QLatin1String("%1"))) {
      waiting = waiting.arg(t.toLower());
    }
    mod35Security::SaveGlobalSetting(QStringLiteral("StatusEmailLog"), rt::Variant(true));
    Row r;
    r.roNo = kOrder;
    r.to = QStringLiteral("customer@peer.test;") + waiting;
    r.cc = QStringLiteral("manager@peer.test");
    r.subject = t;
    const qint32 key = addRow(r);
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    QCOMPARE(rowState(key).first, 1);
    // Noted on its repair order as it first went, and never again.
    const QString note = QStringLiteral(" - E-mail message sent to: customer@peer.test;");
    QCOMPARE(notesOf(kOrder).count(note), 1);
    const QList<mdr::mail::ParsedMail> first = postfixpeer::received(QStringLiteral("customer"), t);
    QCOMPARE(first.size(), 1);
    QCOMPARE(postfixpeer::received(QStringLiteral("manager"), t).size(), 1);
    // The headline names the recipient as far as its 120 characters go; the
    // details name it with the server's reply.
    const QString line = QStringLiteral("Warning: Message 1 of 1 waits for recipients asked to try "
                                        "again later (attempt 1 of 3): ") +
                         waiting;
    QVERIFY(logHas(line.left(120), mod35Scheduler::LogWarning));
    QVERIFY(logDetails(line.left(120)).contains(waiting + QStringLiteral(": 45")));
    QVERIFY(logHas(QStringLiteral("1 e-mail message processed; 1 waits in the e-mail message "
                                  "queue to be tried again")));
    QVERIFY(!logHas(QStringLiteral("Critical")));

    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    if (lifts) {
      QCOMPARE(rowState(key).first, -1);
      const QList<mdr::mail::ParsedMail> late = postfixpeer::received(QStringLiteral("office"), t);
      QCOMPARE(late.size(), 1);
      QCOMPARE(late.first().messageId, first.first().messageId);
      ado::Recordset rs = gShopConnection.OpenReadOnly(
          QStringLiteral("SELECT OptProperty FROM GlobalMemos WHERE OptProperty LIKE "
                         "'%WaitingRecipients%'"));
      QVERIFY(rs.Eof());
    } else {
      QVERIFY(mod35MessageQueues::ProcessEmailQueue());
      QCOMPARE(rowState(key), std::make_pair(0, int(messagequeue::kSetAsideSessionID)));
      QVERIFY(logHas(QStringLiteral("Data Error: Message 1 of 1 set aside after 3 attempts; it "
                                    "did not reach: ") +
                         waiting,
                     mod35Scheduler::LogDataError));
      // Forced back, as the setup dialog forces the held messages: for the
      // waiting recipient alone.
      gShopConnection.Execute(QStringLiteral("UPDATE EmailQueue SET QueStatus=1,SessionID=") +
                              QString::number(gSessionID) + QStringLiteral(" WHERE QueKey=") +
                              QString::number(key));
      QVERIFY(mod35MessageQueues::ProcessEmailQueue());
      QCOMPARE(rowState(key).first, 1);
    }
    QVERIFY(!logHas(QStringLiteral("Critical")));
    QCOMPARE(postfixpeer::received(QStringLiteral("customer"), t, 2, 1000).size(), 1);
    QCOMPARE(postfixpeer::received(QStringLiteral("manager"), t, 2, 1000).size(), 1);
    QCOMPARE(notesOf(kOrder).count(note), 1);
  }

  // A message whose only recipient's mailbox is full (a 4xx that lasts)
  // costs its attempts: it is set aside after the last with that
  // recipient's name, as a data error, never a critical one.
  void fullMailboxCountsItsAttempts() {
    QUEUE_OPEN(shop_, dfAccess);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    gEmailSMTPPort = postfixpeer::port();
    mod35Security::SaveGlobalSetting(QStringLiteral("StatusEmailLog"), rt::Variant(true));
    Row r;
    r.roNo = kOrder;
    r.to = QStringLiteral("full@peer.test");
    r.subject = token();
    const qint32 key = addRow(r);
    for (int run = 1; run <= messagequeue::kMaxSendAttempts; ++run) {
      QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    }
    QCOMPARE(rowState(key), std::make_pair(0, int(messagequeue::kSetAsideSessionID)));
    QVERIFY(logHas(QStringLiteral("Warning: Message 1 of 1 waits for recipients asked to try "
                                  "again later (attempt 2 of 3): full@peer.test"),
                   mod35Scheduler::LogWarning));
    QVERIFY(logHas(QStringLiteral("Data Error: Message 1 of 1 set aside after 3 attempts; it did "
                                  "not reach: full@peer.test"),
                   mod35Scheduler::LogDataError));
    QVERIFY(!logHas(QStringLiteral("Critical")));
    // Sent to no one: not noted as sent.
    QVERIFY(notesOf(kOrder).isEmpty());
  }

  // The status bar counts messages: a message's bytes are shown as its
  // share alone, never as "N of M" messages.
  void statusBarCountsMessages() {
    QUEUE_OPEN(shop_, dfAccess);
    const QString t = token();
    const QString parts = writeFile(QStringLiteral("parts.bin"), QByteArray(300 * 1000, 'p'));
    for (int i = 0; i < 3; ++i) {
      Row r;
      r.to = QStringLiteral("customer@customer.example");
      r.subject = t;
      r.attachments = parts;
      addRow(r);
    }
    QStringList shown;
    host_.hook = [&] {
      const QString text = processHost().statusText();
      if (shown.isEmpty() || shown.last() != text) {
        shown << text;
      }
    };
    gProgressStarted = false;
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    host_.hook = nullptr;
    QCOMPARE(received(t).size(), 3);
    int progress = 0;
    for (const QString &text : shown) {
      if (!text.startsWith(QLatin1String("Processing E-mail Message"))) {
        continue;
      }
      ++progress;
      const QRegularExpressionMatch counts =
          QRegularExpression(QStringLiteral(" (\\d+) of (\\d+)\\.\\.\\.")).match(text);
      QVERIFY2(!counts.hasMatch() || counts.captured(2) == QLatin1String("3"), qPrintable(text));
    }
    QVERIFY(progress > 0);
  }

  // One refused recipient: the others get the message, which leaves the
  // queue as sent; the log names the refused one.
  void refusedRecipientDoesNotStopTheOthers() {
    QUEUE_OPEN(shop_, dfAccess);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    gEmailSMTPPort = postfixpeer::port();
    const QString t = token();
    Row r;
    r.to = QStringLiteral("customer@peer.test;nobody@peer.test");
    r.cc = QStringLiteral("manager@peer.test");
    r.subject = t;
    const qint32 key = addRow(r);
    QVERIFY(mod35MessageQueues::ProcessEmailQueue());
    QCOMPARE(rowState(key).first, -1);
    QCOMPARE(postfixpeer::received(QStringLiteral("customer"), t).size(), 1);
    QCOMPARE(postfixpeer::received(QStringLiteral("manager"), t).size(), 1);
    QVERIFY(logHas(QStringLiteral("Warning: The SMTP server refused the recipient "
                                  "nobody@peer.test; the message was sent to the other "
                                  "recipients"),
                   mod35Scheduler::LogWarning));
    QVERIFY(logDetails(QStringLiteral("Warning: The SMTP server refused"))
                .contains(QLatin1String("nobody@peer.test: 550 5.1.1")));
  }

  // E-mail method 1: the message goes to the local mail submission.
  void sendsThroughLocalSubmission() {
    QUEUE_OPEN(shop_, dfAccess);
    const QString outbox = QDir(shop_.folder).filePath(QStringLiteral("outbox"));
    QDir().mkpath(outbox);
    const QString script = writeFile(QStringLiteral("submit"),
                                     "#!/bin/sh\ncat > \"" + outbox.toUtf8() + "/$$.eml\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString previous = mdr::mail::MAPISession::submissionProgram();
    mdr::mail::MAPISession::setSubmissionProgram(script);
    gEmailMethod = 1;
    const QString parts = writeFile(QStringLiteral("parts.txt"), "belt\r\n");
    Row r;
    r.to = QStringLiteral("customer@customer.example");
    r.bcc = QStringLiteral("archive@shop.example");
    r.subject = token();
    r.body = QStringLiteral("Parts list attached.");
    r.attachments = parts;
    const qint32 key = addRow(r);
    const bool ok = mod35MessageQueues::ProcessEmailQueue();
    mdr::mail::MAPISession::setSubmissionProgram(previous);
    processHost().mapiSession().SignOff();
    QVERIFY(ok);
    QCOMPARE(rowState(key).first, -1);
    const QStringList files = QDir(outbox).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile f(QDir(outbox).filePath(files.first()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    mdr::mail::ParsedMail mail;
    QVERIFY(mdr::mail::parseMail(f.readAll(), mail));
    QCOMPARE(mail.subject, r.subject);
    QCOMPARE(mail.bodyText.trimmed(), r.body);
    QCOMPARE(mail.attachments.size(), 1);
    QVERIFY(mail.raw.contains("Bcc: archive@shop.example"));
    // The local submission carries the row's stable Message-ID too.
    QVERIFY(mail.messageId.startsWith(QLatin1String("EmailQueue.")));
    QVERIFY(logHas(QStringLiteral("Connecting to MAPI account")));
  }

  // The program killed while a message is marked as being sent: the next
  // run sends it, once.
  void killedDuringSendSendsOnceAfterRestart() {
    QUEUE_OPEN(shop_, dfAccess);
    const QString t = token();
    const qint32 key = addDueMessage(t);
    // A mail server that takes the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });

    const QStringList common{gDatabasePath, gInstalledRoot, gDataFolder};
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(MDR_QUEUEHELPER),
                common + QStringList{QString::number(silent.serverPort())});
    QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty() && rowState(key).first == 3, 60000);
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(rowState(key).first, 3);
    QCOMPARE(received(t).size(), 0);

    makeEmailQueueDue();
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(MDR_QUEUEHELPER),
                 common + QStringList{mdrtest::peerEnv("MDR_PEER_SMTP_PORT")});
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(rowState(key).first, -1);
    QCOMPARE(received(t).size(), 1);
    QVERIFY(logHas(QStringLiteral("1 e-mail message processed")));
    QVERIFY(logHas(QStringLiteral("Process Completed Successfully")));
    qDeleteAll(held);
  }

  // The program killed after the server took a message but before it heard
  // so: the next run sends the message again (at least once), under the same
  // Message-ID, so that servers and mail programs that fold duplicates by it
  // do. Another row goes out under its own.
  void resentMessageKeepsItsMessageId() {
    QUEUE_OPEN(shop_, dfAccess);
    const QString t = token();
    const qint32 key = addDueMessage(t);
    // A relay to the peer that passes the message on and holds back the
    // server's answer to it.
    const quint16 peerPort = quint16(mdrtest::peerEnv("MDR_PEER_SMTP_PORT").toInt());
    QTcpServer relay;
    QVERIFY(relay.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> clients;
    relayToPeer(relay, clients, [](const QByteArray &sent) { return !sent.contains("\r\n.\r\n"); });

    const QStringList common{gDatabasePath, gInstalledRoot, gDataFolder};
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(MDR_QUEUEHELPER),
                common + QStringList{QString::number(relay.serverPort())});
    QTRY_VERIFY_WITH_TIMEOUT(received(t).size() == 1 && rowState(key).first == 3, 60000);
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(rowState(key).first, 3);

    Row other;
    other.to = QStringLiteral("customer@customer.example");
    other.subject = token();
    addRow(other);
    makeEmailQueueDue();
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(MDR_QUEUEHELPER), common + QStringList{QString::number(peerPort)});
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(rowState(key).first, -1);
    const QList<mdr::mail::ParsedMail> copies = received(t);
    QCOMPARE(copies.size(), 2);
    QVERIFY(!copies[0].messageId.isEmpty());
    QCOMPARE(copies[1].messageId, copies[0].messageId);
    const QList<mdr::mail::ParsedMail> others = received(other.subject);
    QCOMPARE(others.size(), 1);
    QVERIFY(!others[0].messageId.isEmpty());
    QVERIFY(others[0].messageId != copies[0].messageId);
    // The identity is the shop database's: made once, kept.
    QVERIFY(copies[0].messageId.contains(messagequeue::ShopMessageIdentity()));
    qDeleteAll(clients);
  }

  // The program killed after the server took a message, while the shop
  // database holds back the transaction that takes it off the queue and
  // marks the next one as being sent: neither is stored, so the message
  // that went is sent again under its Message-ID and the next one waits
  // unmarked; the next run sends both, the second once.
  void killedBeforeTheSentMessageIsTakenOff() {
    QUEUE_OPEN(shop_, dfAccess);
    const QString first = token();
    const qint32 firstKey = addDueMessage(first);
    const QString second = token();
    const qint32 secondKey = addDueMessage(second);
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open_v2(qPrintable(gDatabasePath), &other, SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close_v2(other); });
    // A relay to the peer that takes the shop file's write lock before it
    // passes on the server's answer to the first message.
    const quint16 peerPort = quint16(mdrtest::peerEnv("MDR_PEER_SMTP_PORT").toInt());
    bool locked = false;
    QTcpServer relay;
    QVERIFY(relay.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> clients;
    relayToPeer(relay, clients, [&](const QByteArray &sent) {
      if (!locked && sent.contains("\r\n.\r\n")) {
        locked = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
      }
      return true;
    });

    const QStringList common{gDatabasePath, gInstalledRoot, gDataFolder};
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QStringLiteral(MDR_QUEUEHELPER),
              common + QStringList{QString::number(relay.serverPort())});
    QTRY_VERIFY_WITH_TIMEOUT(locked && received(first).size() == 1, 60000);
    // Well inside the run's tries of the held file.
    QTest::qWait(1500);
    ::kill(pid_t(run.processId()), SIGKILL);
    QVERIFY(run.waitForFinished(10000));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    QCOMPARE(rowState(firstKey).first, 3);
    QCOMPARE(rowState(secondKey).first, 1);
    QCOMPARE(received(second).size(), 0);

    makeEmailQueueDue();
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QStringLiteral(MDR_QUEUEHELPER), common + QStringList{QString::number(peerPort)});
    QVERIFY(again.waitForFinished(120000));
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(rowState(firstKey).first, -1);
    QCOMPARE(rowState(secondKey).first, -1);
    const QList<mdr::mail::ParsedMail> copies = received(first);
    QCOMPARE(copies.size(), 2);
    QCOMPARE(copies[1].messageId, copies[0].messageId);
    QCOMPARE(received(second).size(), 1);
    QVERIFY(logHas(QStringLiteral("2 e-mail messages processed")));
    qDeleteAll(clients);
  }
};

MDR_TEST(tst_EmailQueue)
#include "tst_EmailQueue.moc"
