// A POP3-triggered export against the real peers: the export is zipped and
// delivered to an FTP folder and by e-mail, and read back and unzipped; the
// trigger e-mail leaves the mailbox only once its run has succeeded, and a
// run follows for each further trigger e-mail.
#include "../app/AppFixture.h"
#include "../imports/SourceFixtures.h"
#include "ExportFixture.h"
#include "PostfixPeer.h"
#include "app/ProcessHost.h"
#include "environment/clsEncryptionLegacy.h"
#include "exports/mod35ScheduledExports.h"
#include "platform/mail/MimeMessage.h"
#include "platform/zip/ZipArchive.h"

#include <QScopeGuard>
#include <QTest>
#include <functional>

using namespace mod35ScheduledExports;
using namespace exporttest;

// Each test follows one path: setUpExport stores the options, drop or a scripted server supplies
// the trigger e-mail, and ProcessScheduledExport runs in this process. The outcome is then read
// from the log table, the mailbox, the destination and the stored file number. The peers' folders
// are read and written directly on disk, so they must be reachable as local paths. The slots share
// the mailbox and the program's global mail and process settings, which is why init and cleanup
// reset them.
class tst_ExportTriggered : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;
  // All but ftpFolder_ come from the environment in initTestCase; ftpFolder_ is a new random name
  // that toFtpFolder picks for itself.
  QString maildir_, ftpRoot_, ftpFolder_, smtpMaildir_;

  // Sorted by name so that tests can compare with a fixed list. A folder that does not exist gives
  // an empty list.
  static QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
  }

  // The Message-ID is built from the unique file name, so two e-mails with the same sender and
  // subject can still be told apart.
  void drop(const QString &from, const QString &subject) {
    dropRaw([&](const QString &name) {
      return "From: " + from.toUtf8() + "\r\nTo: shop@example.com\r\nSubject: " + subject.toUtf8() +
             "\r\nMessage-ID: <" + name.toUtf8() + "@example.com>\r\n\r\nplease\r\n";
    });
  }
  // A message of the bytes that raw makes of its file name.
  void dropRaw(const std::function<QByteArray(const QString &)> &raw) {
    // The counter lives across calls, so two messages dropped within the same second still get
    // different names, such as one ending in .M1.exp and the next in .M2.exp.
    static int n = 0;
    const QString name =
        QStringLiteral("%1.M%2.exp").arg(QDateTime::currentSecsSinceEpoch()).arg(++n);
    // Written to tmp first and then renamed into new, the Maildir way of delivering: the POP3
    // server can never list a half-written message.
    writeFile(maildir_ + QStringLiteral("/tmp/") + name, raw(name));
    QVERIFY(QFile::rename(maildir_ + QStringLiteral("/tmp/") + name,
                          maildir_ + QStringLiteral("/new/") + name));
  }
  // The subjects of the messages in the mailbox.
  QStringList mailbox() {
    QStringList subjects;
    // A mail server may move a message from new to cur once it has seen it, so both folders count
    // as the mailbox.
    for (const char *sub : {"new", "cur"}) {
      const QString dir = maildir_ + QLatin1Char('/') + QLatin1String(sub);
      for (const QString &f : filesIn(dir)) {
        mdr::mail::ParsedMail m;
        // The parse result is not looked at: a file that is no mail message still adds an entry,
        // with an empty subject, which unreadableMessageIsNoTrigger relies on.
        mdr::mail::parseMail(readAll(dir + QLatin1Char('/') + f), m);
        subjects << m.subject;
      }
    }
    // Sorting makes the result independent of folder and file name, so "Please RUN EXPORT" comes
    // before "Run export now" whatever the order of dropping.
    subjects.sort();
    return subjects;
  }
  // Works on the files rather than over POP3, and so also clears what a failed test left behind.
  void clearMailbox() {
    for (const char *sub : {"new", "cur", "tmp"}) {
      QDir d(maildir_ + QLatin1Char('/') + QLatin1String(sub));
      for (const QString &f : d.entryList(QDir::Files)) {
        d.remove(f);
      }
    }
  }
  // Maps each file name in the zip to its bytes. If unzipping fails the map is empty, so the
  // caller's comparison fails instead of passing unnoticed.
  static QMap<QString, QByteArray> unzipped(const QByteArray &zipBytes) {
    // ZipArchive works on files, so the bytes go through a folder of their own; the random name
    // keeps the contents of one call out of the next.
    const QString folder =
        QDir(mdrtest::scratchDir()).filePath(QUuid::createUuid().toString(QUuid::Id128).left(10));
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/in.zip"), zipBytes);
    mdr::zip::ZipArchive zip;
    zip.setZipFilename(folder + QStringLiteral("/in.zip"));
    zip.setUnzipToFolder(folder + QStringLiteral("/x"));
    QMap<QString, QByteArray> out;
    if (zip.unzip() == 0) {
      for (const QString &f : filesIn(folder + QStringLiteral("/x"))) {
        out[f] = readAll(folder + QStringLiteral("/x/") + f);
      }
    }
    return out;
  }
  // The zip attachments of the messages the SMTP peer received, by message.
  QList<mdr::mail::ParsedMail> sentMail() {
    QList<mdr::mail::ParsedMail> all;
    const QString dir = smtpMaildir_ + QStringLiteral("/new");
    for (const QString &f : filesIn(dir)) {
      mdr::mail::ParsedMail m;
      mdr::mail::parseMail(readAll(dir + QLatin1Char('/') + f), m);
      // Other mail in the peer's folder is skipped. Mail with this subject from earlier tests is
      // not, so callers take the count before a run and compare with it.
      if (m.subject == QLatin1String("Customers for you")) {
        all << m;
      }
    }
    return all;
  }

  // The destination is 0 for a disk folder, 1 for FTP and 2 for e-mail; the options of the
  // destination itself are left to the caller. Callers may overwrite any option afterwards, such
  // as the POP3 port.
  void setUpExport(int destination, const QString &backend = QStringLiteral("access")) {
    QVERIFY(shop_.open(backend));
    // The same id as the queue row that mailServerAskingToWaitPausesNothing inserts, so a change
    // of status by the run would show in that row.
    gCurrentProcessID = 7;
    gCurrentProcessLogLevel = 2;
    exec(QStringLiteral("INSERT INTO ScheduledExports (ExpKey,ExpName,ExpDesc) VALUES (%1,"
                        "'Customers','Customer list')")
             .arg(kKey));
    // The single row behind the expected file content: a quoted header line, then 1,"Smith", each
    // ended by CR LF.
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (1,'Smith')"));
    memo(QStringLiteral("ScriptDataExportQuery"),
         QStringLiteral("SELECT CustNo,CustName FROM Customers WHERE CustNo>0"));
    // The marks in braces take the running number padded to three digits: with 4 as the next
    // number the file is Cust_004, and after a successful run the option holds 5.
    option(QStringLiteral("ExportFileName"), QStringLiteral("Cust_{###}"));
    option(QStringLiteral("ExportNextFileNumber"), QStringLiteral("4"));
    option(QStringLiteral("ExportFileExtension"), QStringLiteral("csv"));
    // With compression on, the destination receives Cust_004.zip, and Cust_004.csv is the one file
    // inside it.
    option(QStringLiteral("ExportFileCompression"), QStringLiteral("1"));
    option(QStringLiteral("DestinationType"), QString::number(destination));
    option(QStringLiteral("TriggerType"), QStringLiteral("2"));
    option(QStringLiteral("TriggerPOP3Server"), QStringLiteral("127.0.0.1"));
    option(QStringLiteral("TriggerPOP3Port"), mdrtest::peerEnv("MDR_PEER_POP3_PORT"));
    option(QStringLiteral("TriggerPOP3UserID"), mdrtest::peerEnv("MDR_PEER_POP3_USER2"));
    // The option holds the password in encrypted form, so the plain value from the environment has
    // to be encrypted before it is stored.
    option(QStringLiteral("TriggerPOP3Password"),
           gEncryptionLegacy().EncryptPassword(mdrtest::peerEnv("MDR_PEER_POP3_PASSWORD2")));
    memo(QStringLiteral("TriggerPOP3ValidEmailDomains"),
         QStringLiteral("Example.com; boss@other.org"));
    // The text may stand anywhere in the subject and in any case, so "Please RUN EXPORT" triggers
    // a run as well.
    option(QStringLiteral("TriggerPOP3EmailSubject"), QStringLiteral("run export"));
  }

  // The queue runner's repetition of a triggered export.
  static bool runAsQueue(int *runs) {
    bool ok = false;
    *runs = 0;
    // One run handles one trigger e-mail and sets gExportRunAgain if another is waiting. A failed
    // run ends the loop at once but is still counted.
    do {
      ok = ProcessScheduledExport(kKey, -1, 0, QString());
      ++*runs;
    } while (ok && mod35ScheduledExports::gExportRunAgain);
    return ok;
  }

  // The SMTP peer as the e-mail destination.
  void sendBySmtp() {
    useSmtpPeer();
    // The blank entry between the semicolons is deliberate: it must not stop the delivery, and
    // byEmail expects the log line to show the list unchanged.
    option(QStringLiteral("DestinationEmailTo"), QStringLiteral("a@example.com; ;b@example.com"));
    option(QStringLiteral("DestinationEmailCC"), QStringLiteral("c@example.com"));
    option(QStringLiteral("DestinationEmailSubject"), QStringLiteral("Customers for you"));
    memo(QStringLiteral("DestinationEmailBody"), QStringLiteral("Attached."));
  }

private slots:
  void initTestCase() {
    maildir_ = mdrtest::peerEnv("MDR_PEER_POP3_MAILDIR2");
    ftpRoot_ = mdrtest::peerEnv("MDR_PEER_FTP_ROOT");
    smtpMaildir_ = mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR");
    // A skip in initTestCase skips the whole class, so all three peers are needed even for a test
    // that uses only one of them.
    if (maildir_.isEmpty() || ftpRoot_.isEmpty() || smtpMaildir_.isEmpty()) {
      QSKIP("POP3, FTP and SMTP test peers not running (start scripts/peers-start)");
    }
  }
  // Runs before each data row too. The tests compare the mailbox as a whole, so a leftover message
  // would make them fail.
  void init() { clearMailbox(); }
  void cleanup() {
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    gEmailMethod = 0;
    shop_.close();
  }

  void toFtpFolder() {
    setUpExport(1);
    // A new folder for each run lets the test compare the full list of files in it.
    ftpFolder_ = QStringLiteral("exp") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(ftpRoot_ + QLatin1Char('/') + ftpFolder_ + QStringLiteral("/daily"));
    option(QStringLiteral("DestinationFTPServer"),
           QStringLiteral("127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_FTP_PORT"));
    option(QStringLiteral("DestinationFTPUserID"), mdrtest::peerEnv("MDR_PEER_FTP_USER"));
    // The wrong password makes the first run fail at the upload, after the trigger e-mail has been
    // found and the file made.
    option(QStringLiteral("DestinationFTPPassword"), gEncryptionLegacy().EncryptPassword("wrong"));
    // The folder is given with a backslash, yet the files are expected in the daily subfolder, so
    // the export has to turn it into an FTP path.
    option(QStringLiteral("DestinationFTPFolder"), ftpFolder_ + QStringLiteral("\\daily"));
    // The trigger file takes the base name of the export file and its own extension, which gives
    // Cust_004.ready beside Cust_004.zip.
    option(QStringLiteral("ExportTriggerFileName"), QStringLiteral("{SameAsExportFile}"));
    option(QStringLiteral("ExportTriggerFileExtension"), QStringLiteral("ready"));
    // Both subjects match but only the second sender is valid, so the first message must never
    // start a run. The second also has a display name around its address.
    drop(QStringLiteral("someone@elsewhere.net"), QStringLiteral("Run export now"));
    drop(QStringLiteral("Clerk <clerk@EXAMPLE.com>"), QStringLiteral("Please RUN EXPORT"));

    // The upload fails: the trigger e-mail stays for the next check.
    QVERIFY(!ProcessScheduledExport(kKey, -1, 0, QString()));
    QStringList log = logLines();
    QVERIFY2(!log.filter(QRegularExpression("^Critical FTP Error: ")).isEmpty(),
             qPrintable(log.join('\n')));
    QVERIFY(log.contains(
        QStringLiteral("Data Error: From e-mail address \"someone@elsewhere.net\" is not valid")));
    QCOMPARE(mailbox(), (QStringList{"Please RUN EXPORT", "Run export now"}));
    // The number moves on only with a successful run, so the retry below delivers Cust_004 and
    // leaves no gap.
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(
                 kKey, QStringLiteral("ExportNextFileNumber"), rt::Variant())),
             QStringLiteral("4"));
    // A failed upload leaves no file behind, unlike a run without an e-mail method, where
    // noEmailMethod finds the zip still there.
    QVERIFY(tempFiles().isEmpty());

    option(QStringLiteral("DestinationFTPPassword"),
           gEncryptionLegacy().EncryptPassword(mdrtest::peerEnv("MDR_PEER_FTP_PASSWORD")));
    QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
    // The message still in the mailbox comes from a refused sender, so it does not count as a
    // further trigger.
    QVERIFY(!mod35ScheduledExports::gExportRunAgain);
    QCOMPARE(mailbox(), QStringList{"Run export now"});
    const QString remote = ftpRoot_ + QLatin1Char('/') + ftpFolder_ + QStringLiteral("/daily");
    QCOMPARE(filesIn(remote), (QStringList{"Cust_004.ready", "Cust_004.zip"}));
    QCOMPARE(unzipped(readAll(remote + QStringLiteral("/Cust_004.zip"))),
             (QMap<QString, QByteArray>{
                 {"Cust_004.csv", "\"CustNo\",\"CustName\"\r\n1,\"Smith\"\r\n"}}));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(
                 kKey, QStringLiteral("ExportNextFileNumber"), rt::Variant())),
             QStringLiteral("5"));

    // With no trigger e-mail left nothing is exported.
    exec(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
    // Finding no trigger e-mail is a success, not an error. The log was emptied first so that the
    // line checked next can only come from this run.
    QVERIFY(ProcessScheduledExport(kKey, -1, 0, QString()));
    QVERIFY(logLines().contains(QStringLiteral("No POP3 trigger e-mails found")));
    QCOMPARE(filesIn(remote).size(), 2);
  }

  void byEmail() {
    setUpExport(2);
    sendBySmtp();
    const int before = sentMail().size();
    drop(QStringLiteral("boss@other.org"), QStringLiteral("run export"));
    drop(QStringLiteral("x@example.com"), QStringLiteral("RUN EXPORT please"));

    int runs = 0;
    QVERIFY2(runAsQueue(&runs), qPrintable(logLines().join('\n')));
    // Two valid trigger e-mails make two runs: the first asks for another, the second finds
    // nothing more and ends the loop.
    QCOMPARE(runs, 2);
    QVERIFY(mailbox().isEmpty());
    // Taking the tail assumes that file names of later deliveries sort behind those of earlier
    // ones.
    const QList<mdr::mail::ParsedMail> sent = sentMail().mid(before);
    // One message for each run, although each goes to three recipients.
    QCOMPARE(sent.size(), 2);
    QStringList names;
    for (const mdr::mail::ParsedMail &m : sent) {
      QCOMPARE(m.attachments.size(), 1);
      names << m.attachments[0].filename;
      const QMap<QString, QByteArray> files = unzipped(m.attachments[0].data);
      QCOMPARE(files.size(), 1);
      QCOMPARE(files.first(), QByteArray("\"CustNo\",\"CustName\"\r\n1,\"Smith\"\r\n"));
    }
    names.sort();
    QCOMPARE(names, (QStringList{"Cust_004.zip", "Cust_005.zip"}));
    QVERIFY(logLines().contains(QStringLiteral(
        "Sending export file Cust_004.zip via e-mail To: a@example.com; ;b@example.com; CC: "
        "c@example.com")));
  }

  // A message that is no mail message at all, ahead of the trigger e-mail,
  // is passed over as an invalid one: the trigger behind it is found and
  // consumed, and the unreadable one goes only when invalid e-mails do.
  void unreadableMessageIsNoTrigger_data() {
    QTest::addColumn<bool>("autoDelete");
    QTest::newRow("kept") << false;
    QTest::newRow("deleted") << true;
  }
  void unreadableMessageIsNoTrigger() {
    QFETCH(bool, autoDelete);
    setUpExport(2);
    sendBySmtp();
    option(QStringLiteral("TriggerPOP3AutoDelete"),
           autoDelete ? QStringLiteral("True") : QStringLiteral("False"));
    // Dropped before the trigger e-mail so that the server lists it as message 1, the number the
    // log line below names.
    dropRaw([](const QString &) { return QByteArray("no header line at all\r\n"); });
    drop(QStringLiteral("x@example.com"), QStringLiteral("run export"));
    const int before = sentMail().size();
    QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
    QVERIFY(logLines().contains(
        QStringLiteral("Data Error: E-mail message 1 is no mail message and cannot be read")));
    QCOMPARE(sentMail().size(), before + 1);
    // A list with one empty subject stands for the unreadable message still in the mailbox; the
    // trigger e-mail is gone in both rows.
    QCOMPARE(mailbox(), autoDelete ? QStringList() : QStringList{QString()});
  }

  // Against a real mail server, with "Pause Process" and an error report
  // set up: a greylisting, a rate limit or a full mailbox is a warning
  // headed by the server's reply, no critical error: nothing pauses, no
  // error report goes; the run is no success and is tried again after the
  // export's retry minutes, as a line says, and the trigger e-mail and the
  // running number stay. Once the greylisting lifts the export goes, once.
  void mailServerAskingToWaitPausesNothing_data() {
    // A "%1" in the address is filled with a random tag by the test, and also marks the rows in
    // which the refusal ends and a second run is expected to deliver.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reply");
    QTest::newRow("greylisting that lifts") << "access"
                                            << "office+lift1.%1@peer.test"
                                            << "450 4.7.1 ";
    QTest::newRow("greylisting that lifts, mysql") << "mysql"
                                                   << "office+lift1.%1@peer.test"
                                                   << "450 4.7.1 ";
    QTest::newRow("mailbox full") << "access"
                                  << "full@peer.test"
                                  << "452 4.2.2 ";
  }
  void mailServerAskingToWaitPausesNothing() {
    QFETCH(QString, backend);
    QFETCH(QString, to);
    QFETCH(QString, reply);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    if (backend == QLatin1String("mysql") && !apptest::haveMySql()) {
      QSKIP("MariaDB test peer not running");
    }
    setUpExport(2, backend);
    sendBySmtp();
    // The tag makes the address, the subject and the report address unique, so neither mail nor
    // server state from an earlier run can affect the result.
    const QString t = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const bool lifts = to.contains(QLatin1String("%1"));
    if (lifts) {
      to = to.arg(t);
    }
    gEmailSMTPPort = postfixpeer::port();
    // These replace what sendBySmtp stored, so they have to come after it. With CC empty there is
    // one recipient and so one reply to check.
    option(QStringLiteral("DestinationEmailTo"), to);
    option(QStringLiteral("DestinationEmailCC"), QString());
    option(QStringLiteral("DestinationEmailSubject"), QStringLiteral("Customers ") + t);
    exec(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,"
                        "IUQStatus) VALUES (7,8,'Customer list',%1,9)")
             .arg(kKey));
    option(QStringLiteral("ErrorAction"), QStringLiteral("1"));
    option(QStringLiteral("ErrorRetryMinutes"), QStringLiteral("9"));
    const QString report = QStringLiteral("errors-") + t + QStringLiteral("@example.com");
    option(QStringLiteral("ErrorEmailTo"), report);
    // Error reports use these settings and not those of the export's own e-mail. They point at the
    // ordinary SMTP peer so that a report would really arrive and be found. The guard puts them
    // back even when a check fails and the test returns early.
    const EmailCommunicationSettings settings = gCommunicationSettings;
    const auto restore = qScopeGuard([&] { gCommunicationSettings = settings; });
    gCommunicationSettings.EmailMethod = 2;
    gCommunicationSettings.EmailSMTPServers = QStringLiteral("127.0.0.1");
    gCommunicationSettings.EmailSMTPPort = mdrtest::peerEnv("MDR_PEER_SMTP_PORT").toInt();
    gCommunicationSettings.EmailSMTPReplyEmail = QStringLiteral("shop@example.com");
    // Differs from the 9 minutes of the export, so the check for 9 after the run proves that the
    // export's own value was taken over.
    processHost().setRetryMinutes(5);
    drop(QStringLiteral("x@example.com"), QStringLiteral("run export"));
    const auto status = [] {
      return text(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=7"));
    };
    // Looks for the report address in the raw bytes of each message; the address carries the tag,
    // so older reports do not match.
    const auto errorReportSent = [&] {
      const QString dir = smtpMaildir_ + QStringLiteral("/new");
      for (const QString &f : filesIn(dir)) {
        if (readAll(dir + QLatin1Char('/') + f).contains(report.toUtf8())) {
          return true;
        }
      }
      return false;
    };

    QVERIFY(!ProcessScheduledExport(kKey, -1, 0, QString()));
    const QStringList log = logLines();
    // Still the status the row was inserted with: the run has not paused the process.
    QCOMPARE(status(), QStringLiteral("9"));
    QVERIFY2(log.filter(QStringLiteral("Critical")).isEmpty(), qPrintable(log.join('\n')));
    QVERIFY(log.filter(QStringLiteral("Pausing Failed Process")).isEmpty());
    // The reply is escaped because its dots would otherwise match any character.
    const QStringList warnings =
        log.filter(QRegularExpression(QStringLiteral("^Warning: The mail server asked to try "
                                                     "again later: ") +
                                      QRegularExpression::escape(reply)));
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(text(QStringLiteral("SELECT LogErrType FROM VavarazoRozezuvLog WHERE LogMessage "
                                 "LIKE 'Warning: The mail server%'")),
             QStringLiteral("1"));
    QVERIFY2(log.contains(QStringLiteral("The export file was not sent; the run is tried again in "
                                         "9 minutes")),
             qPrintable(log.join('\n')));
    QCOMPARE(processHost().RetryMinutes(), 9);
    QCOMPARE(mailbox(), QStringList{"run export"});
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(
                 kKey, QStringLiteral("ExportNextFileNumber"), rt::Variant())),
             QStringLiteral("4"));
    QVERIFY(!errorReportSent());
    // The full mailbox stays full, so there is no second run to check in that row.
    if (!lifts) {
      return;
    }
    // The same trigger e-mail serves the second run, and the number still stands at 4, so the
    // attachment is Cust_004.zip.
    QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
    QVERIFY(mailbox().isEmpty());
    const QList<mdr::mail::ParsedMail> got =
        postfixpeer::received(QStringLiteral("office"), QStringLiteral("Customers ") + t);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].attachments.size(), 1);
    QCOMPARE(got[0].attachments[0].filename, QStringLiteral("Cust_004.zip"));
    // Two messages are asked for and still only one comes, so the refused first attempt was not
    // delivered as well.
    QCOMPARE(
        postfixpeer::received(QStringLiteral("office"), QStringLiteral("Customers ") + t, 2, 1000)
            .size(),
        1);
    QCOMPARE(status(), QStringLiteral("9"));
    QVERIFY(!errorReportSent());
  }

  // A message too large for the server (552 5.3.4), also with a log-in set
  // up that the server does not offer, is the export's own failure, named
  // with the server's reply: never a log-in fault.
  void messageTooLargeIsNoLoginFault() {
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    setUpExport(2);
    sendBySmtp();
    // Another port of the peer, with a size limit that the body of 200,000 characters set below
    // exceeds.
    gEmailSMTPPort = postfixpeer::port("MDR_PEER_POSTFIX_SMALL_PORT");
    gEmailESMTPAuthentication = true;
    gEmailESMTPUserName = QStringLiteral("shop");
    gEmailESMTPPassword = QStringLiteral("secret");
    option(QStringLiteral("DestinationEmailTo"), QStringLiteral("office@peer.test"));
    option(QStringLiteral("DestinationEmailCC"), QString());
    memo(QStringLiteral("DestinationEmailBody"), QString(200 * 1000, QLatin1Char('x')));
    drop(QStringLiteral("x@example.com"), QStringLiteral("run export"));
    QVERIFY(!ProcessScheduledExport(kKey, -1, 0, QString()));
    const QString line = QStringLiteral("Critical SMTP Error: An error has occurred due to a "
                                        "problem with the message body or attachments.");
    QVERIFY2(logLines().contains(line), qPrintable(logLines().join('\n')));
    QVERIFY(logDetails(line).contains(QLatin1String("552 5.3.4")));
    QVERIFY(logLines().filter(QStringLiteral("ESMTP Authentication")).isEmpty());
    QCOMPARE(mailbox(), QStringList{"run export"});
    // cleanup does not reset this, and the tests that follow expect to send without a log-in.
    gEmailESMTPAuthentication = false;
  }

  // A server whose unique ids do not tell every message apart (one id for
  // several messages; numbers left out of the list, with ids for numbers
  // the mailbox lacks): the trigger e-mail is known by its Message-ID, and
  // each run deletes the trigger e-mail it ran for and no other message.
  void uniqueIdsThatDoNotTellMessagesApart_data() {
    QTest::addColumn<QList<QByteArray>>("messages"); // "T" a trigger e-mail, "-" none
    QTest::addColumn<QList<QByteArray>>("uids");
    QTest::newRow("one id twice") << QList<QByteArray>{"-", "T"}
                                  << QList<QByteArray>{"same", "same"};
    QTest::newRow("one id for all, two trigger e-mails")
        << QList<QByteArray>{"-", "T", "-", "T"}
        << QList<QByteArray>{"same", "same", "same", "same"};
    QTest::newRow("one id twice, the other ids unique")
        << QList<QByteArray>{"-", "-", "T", "T"}
        << QList<QByteArray>{"first", "same", "same", "last"};
    // An empty id is a number left out of the list: only message 3 has one, and the fifth id
    // belongs to no message, as the mailbox holds four.
    QTest::newRow("numbers missing")
        << QList<QByteArray>{"-", "T", "T", "-"}
        << QList<QByteArray>{"", "", "three", "", "five"};
  }
  void uniqueIdsThatDoNotTellMessagesApart() {
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QList<QByteArray>, uids);
    // A disk folder as destination lets the test count the exports as files, without a mail or FTP
    // server.
    setUpExport(0);
    const QString folder = QDir(mdrtest::scratchDir()).filePath(
        QStringLiteral("to") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    QVERIFY(QDir().mkpath(folder));
    option(QStringLiteral("DestinationDiskFolder"), folder);
    QList<QByteArray> box, others;
    for (int i = 1; i <= messages.size(); ++i) {
      // Every subject contains "run export", so only the sender's domain separates a trigger
      // e-mail from the others.
      const bool trigger = messages[i - 1] == "T";
      box << "From: " + QByteArray(trigger ? "x@example.com" : "x@elsewhere.net") +
                 "\r\nSubject: run export " + QByteArray::number(i) + "\r\nMessage-ID: <m" +
                 QByteArray::number(i) + "@example.com>\r\n\r\nplease\r\n";
      // Collects what must be left at the end: for "-", "T", "-", "T" these are messages 1 and 3,
      // unchanged and in their order.
      if (!trigger) {
        others << box.last();
      }
    }
    importtest::ScriptedPop3 server(box, uids);
    // Overrides the port of the real POP3 peer that setUpExport stored.
    option(QStringLiteral("TriggerPOP3Port"), QString::number(server.port()));
    int runs = 0;
    QVERIFY2(runAsQueue(&runs), qPrintable(logLines().join('\n')));
    QVERIFY2(logLines().filter(QStringLiteral("Critical")).isEmpty(),
             qPrintable(logLines().join('\n')));
    QCOMPARE(server.messages(), others);
    // One file for each trigger e-mail: two triggers give two files, so none was run twice or
    // passed over.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), int(messages.count("T")));
  }

  // Without an e-mail method nothing is sent, the trigger e-mail stays, and
  // so do the file and the running number.
  void noEmailMethod() {
    setUpExport(2);
    gEmailMethod = 0;
    drop(QStringLiteral("x@example.com"), QStringLiteral("run export"));
    QVERIFY(!ProcessScheduledExport(kKey, -1, 0, QString()));
    QCOMPARE(mailbox(), QStringList{"run export"});
    QVERIFY(tempFiles().contains(QStringLiteral("Cust_004.zip")));
    QVERIFY(!logLines()
                 .filter(QRegularExpression("^Critical Error: No e-mail method is set up"))
                 .isEmpty());
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(
                 kKey, QStringLiteral("ExportNextFileNumber"), rt::Variant())),
             QStringLiteral("4"));
    // The run keeps the zip, so the test removes it itself; toFtpFolder expects the folder for
    // temporary files to be empty.
    QFile::remove(gMDRFileFolders().TempExport() + QStringLiteral("Cust_004.zip"));
  }
};

// The moc file has to be included below because the Q_OBJECT class is defined in this source file
// and not in a header.
MDR_TEST(tst_ExportTriggered)
#include "tst_ExportTriggered.moc"
