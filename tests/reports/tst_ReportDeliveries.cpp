// A scheduled report started by a POP3 trigger e-mail and delivered by
// e-mail, by fax and to an FTP folder, against the real POP3, SMTP and FTP
// peers: what arrives is read back (and unzipped); a failing server leaves
// the trigger in the mailbox; the trigger is taken only after success.
#include "../messagequeues/QueueFixture.h"
#include "PostfixPeer.h"
#include "ReportFixture.h"
#include "ShopFaultRun.h"
#include "SmallDisk.h"
#include "app/AppGlobals.h"
#include "environment/clsEncryptionLegacy.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/Pop3Mail.h"
#include "platform/mail/SmtpMail.h"
#include "platform/zip/ZipArchive.h"
#include "reports/mod35ScheduledReports.h"

#include <QtTest>

using namespace reporttest;

namespace {

QString peer(const char *name) {
  return mdrtest::peerEnv(name);
}

} // namespace

class tst_ReportDeliveries : public QObject {
  Q_OBJECT

  printtest::Shop shop_;
  QString outFolder_;
  QString maildir_;
  QString token_;
  QString ftpFolder_;
  queuetest::HookHost host_;
  EmailCommunicationSettings communication_;

  // Names the server has not seen before: it knows a message by its file name.
  QString mailboxFile(int n) const {
    return QStringLiteral("%1.M%2.%3").arg(QDateTime::currentSecsSinceEpoch()).arg(n).arg(token_);
  }

  void drop(int n, const QString &from, const QString &subject) {
    mdr::mail::OutgoingMail m;
    m.from = {QString(), from};
    m.to = {{QString(), QStringLiteral("reports@shop.example")}};
    m.subject = subject;
    m.body = QStringLiteral("Please send it.");
    QFile f(maildir_ + QStringLiteral("/tmp/") + mailboxFile(n));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(mdr::mail::composeMail(m));
    f.close();
    QVERIFY(QFile::rename(f.fileName(), maildir_ + QStringLiteral("/new/") + mailboxFile(n)));
  }

  // The subjects of the messages still in the mailbox, in order.
  QStringList mailbox() const {
    QStringList subjects;
    for (const char *sub : {"new", "cur"}) {
      QDir d(maildir_ + QLatin1Char('/') + QLatin1String(sub));
      for (const QString &f : d.entryList(QDir::Files, QDir::Name)) {
        QFile file(d.filePath(f));
        mdr::mail::ParsedMail p;
        if (file.open(QIODevice::ReadOnly) && mdr::mail::parseMail(file.readAll(), p)) {
          subjects << p.subject;
        }
      }
    }
    subjects.sort();
    return subjects;
  }

  // Another client of the mailbox takes the message.
  void takeFromMailbox(const QString &subject) {
    mdr::mail::Pop3Mail pop;
    pop.setMailServer(peer("MDR_PEER_HOST"));
    pop.setPort(peer("MDR_PEER_POP3_PORT").toInt());
    pop.setAccount(peer("MDR_PEER_POP3_USER3"));
    pop.setPassword(peer("MDR_PEER_POP3_PASSWORD3"));
    QCOMPARE(pop.connect(), 0);
    QCOMPARE(pop.download(1), 0);
    for (int n = 1; n <= pop.messages().size(); ++n) {
      if (pop.message(n).Subject() == subject) {
        QCOMPARE(pop.deleteSingleMessage(n), 0);
      }
    }
    pop.disconnect();
  }

  QString ftpDir() const { return peer("MDR_PEER_FTP_ROOT") + QLatin1Char('/') + ftpFolder_; }

  QString counter() const {
    return scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptKey=41 AND "
                                 "RptProperty='ReportNextFileNumber'"));
  }

  QString logText() const { return shop_.log().join(QLatin1Char('\n')); }

  // The PDF text of an archive (or of the PDF itself), read back.
  QString reportText(const QString &file, const QString &password) {
    if (!file.endsWith(QLatin1String(".zip"))) {
      return printtest::pdfText(file);
    }
    const QString into = QDir(shop_.folder).filePath(QUuid::createUuid().toString(QUuid::Id128));
    mdr::zip::ZipArchive zip;
    zip.setZipFilename(file);
    QList<mdr::zip::ZipEntry> entries;
    if (zip.listZipContents(entries) != 0 || entries.size() != 1 ||
        entries[0].encrypted != !password.isEmpty()) {
      return QString();
    }
    if (!password.isEmpty()) {
      zip.setEncryptionPassword(QStringLiteral("wrong"));
      zip.setUnzipToFolder(into);
      if (zip.unzip() == 0) {
        return QString();
      }
    }
    zip.setEncryptionPassword(password);
    zip.setUnzipToFolder(into);
    if (zip.unzip() != 0) {
      return QString();
    }
    return printtest::pdfText(QDir(into).filePath(entries[0].filename));
  }

  QString saved(const mdr::mail::MailAttachment &a) {
    const QString path = QDir(shop_.folder).filePath(a.filename);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(a.data);
    return path;
  }

  void setUpTrigger() {
    option(QStringLiteral("TriggerType"), QStringLiteral("2"));
    option(QStringLiteral("TriggerPOP3Server"), peer("MDR_PEER_HOST"));
    option(QStringLiteral("TriggerPOP3Port"), peer("MDR_PEER_POP3_PORT"));
    option(QStringLiteral("TriggerPOP3UserID"), peer("MDR_PEER_POP3_USER3"));
    option(QStringLiteral("TriggerPOP3Password"),
           gEncryptionLegacy().EncryptPassword(peer("MDR_PEER_POP3_PASSWORD3")));
    memo(QStringLiteral("TriggerPOP3ValidEmailDomains"),
         QStringLiteral("vendor.example; boss@other.example"));
    option(QStringLiteral("TriggerPOP3EmailSubject"), QStringLiteral("send report"));
    option(QStringLiteral("TriggerPOP3AutoDelete"), QStringLiteral("1"));
  }

  void setUpEmail(const QString &to) {
    option(QStringLiteral("DestinationEmailWhen"), QStringLiteral("2"));
    option(QStringLiteral("DestinationEmailTo"), to);
    memo(QStringLiteral("DestinationEmailSubject"), QStringLiteral("Report ") + token_);
  }

  void setUpFtp(const QString &server) {
    option(QStringLiteral("DestinationDisk"), QStringLiteral("0"));
    option(QStringLiteral("DestinationFTP"), QStringLiteral("1"));
    option(QStringLiteral("DestinationFTPServer"), server);
    option(QStringLiteral("DestinationFTPUserID"), peer("MDR_PEER_FTP_USER"));
    option(QStringLiteral("DestinationFTPPassword"),
           gEncryptionLegacy().EncryptPassword(peer("MDR_PEER_FTP_PASSWORD")));
    option(QStringLiteral("DestinationFTPFolder"), ftpFolder_ + QStringLiteral("\\daily"));
  }

  QString ftpServer() const {
    return peer("MDR_PEER_HOST") + QLatin1Char(':') + peer("MDR_PEER_FTP_PORT");
  }

  // The real FTP server, whose listings hide dot files, as the destination:
  // its folder for this test, open to the server's own user.
  QString setUpProftpd() {
    setUpFtp(peer("MDR_PEER_HOST") + QLatin1Char(':') + peer("MDR_PEER_PROFTPD_PORT"));
    option(QStringLiteral("DestinationFTPUserID"), peer("MDR_PEER_PROFTPD_USER"));
    option(QStringLiteral("DestinationFTPPassword"),
           gEncryptionLegacy().EncryptPassword(peer("MDR_PEER_PROFTPD_PASSWORD")));
    const QString top = peer("MDR_PEER_PROFTPD_ROOT") + QLatin1Char('/') + ftpFolder_;
    const QString daily = top + QStringLiteral("/daily");
    QDir().mkpath(daily);
    for (const QString &d : {top, daily}) {
      QFile::setPermissions(d, QFileDevice::Permissions(0x7777));
    }
    return daily;
  }

  // The report's queue row, running as the runner marks it, with "Pause
  // Process", retry minutes and an error report to the SMTP peer: a critical
  // line would pause the row and send the report. Answers the report's
  // address.
  QString pauseOnError() {
    run(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
    run(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,"
                       "IUQStatus) VALUES (1,6,'Morning summary',41,9)"));
    gCurrentProcessID = 1;
    option(QStringLiteral("ErrorAction"), QStringLiteral("1"));
    option(QStringLiteral("ErrorRetryMinutes"), QStringLiteral("7"));
    const QString report = QStringLiteral("errors-") + token_ + QStringLiteral("@example.com");
    option(QStringLiteral("ErrorEmailTo"), report);
    gCommunicationSettings.EmailMethod = 2;
    gCommunicationSettings.EmailSMTPServers = peer("MDR_PEER_HOST");
    gCommunicationSettings.EmailSMTPPort = peer("MDR_PEER_SMTP_PORT").toInt();
    gCommunicationSettings.EmailSMTPReplyEmail = QStringLiteral("reports@shop.example");
    processHost().setRetryMinutes(5);
    return report;
  }

  // Whether an error report went to `address`.
  static bool errorReportSent(const QString &address) {
    const QDir d(peer("MDR_PEER_SMTP_MAILDIR") + QStringLiteral("/new"));
    for (const QString &f : d.entryList(QDir::Files)) {
      QFile file(d.filePath(f));
      if (file.open(QIODevice::ReadOnly) && file.readAll().contains(address.toUtf8())) {
        return true;
      }
    }
    return false;
  }

  int queueStatus() const {
    return scalar(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=1"))
        .toInt();
  }

  // The Postfix peer and a shop of `format` (the embedded one is open
  // already): why a test cannot run, or empty.
  QString postfixAndShop(int format) {
    if (!postfixpeer::missing().isEmpty()) {
      return postfixpeer::missing();
    }
    if (format != dfAccess) {
      shop_.close();
      if (!open(shop_, outFolder_, format)) {
        return QStringLiteral("MariaDB test peer not running");
      }
    }
    return QString();
  }

private slots:
  void initTestCase() {
    maildir_ = peer("MDR_PEER_POP3_MAILDIR3");
    if (maildir_.isEmpty() || peer("MDR_PEER_SMTP_PORT").isEmpty() ||
        peer("MDR_PEER_FTP_PORT").isEmpty()) {
      QSKIP("POP3, SMTP or FTP test peer not running (start scripts/peers-start)");
    }
  }

  void init() {
    QVERIFY(open(shop_, outFolder_, dfAccess));
    communication_ = gCommunicationSettings;
    for (const char *sub : {"new", "cur", "tmp"}) {
      QDir d(maildir_ + QLatin1Char('/') + QLatin1String(sub));
      for (const QString &f : d.entryList(QDir::Files)) {
        d.remove(f);
      }
    }
    token_ = queuetest::token();
    ftpFolder_ = QStringLiteral("rpt") + token_;
    QDir().mkpath(ftpDir() + QStringLiteral("/daily"));
    gEmailMethod = 2;
    gEmailSMTPServers = peer("MDR_PEER_HOST");
    gEmailSMTPPort = peer("MDR_PEER_SMTP_PORT").toInt();
    gEmailSSLType = 0;
    gEmailESMTPAuthentication = false;
    gEmailSMTPReplyEmail = QStringLiteral("reports@shop.example");
    gFaxEmailMethod = 0;
    gFaxMethod = 6;
    gReportRunAgain = false;
    gProgressCaption.clear();
    option(QStringLiteral("DestinationDisk"), QStringLiteral("0"));
  }

  void cleanup() {
    setProcessHost(nullptr);
    mdrtest::forgetShopFault();
    gRunningAsService = false;
    gCurrentProcessID = 0;
    gCommunicationSettings = communication_;
    shop_.close();
  }

  // A report to e-mail, folder and FTP whose shop database fails around its
  // deliveries, run by the queue runner. Struck before the first delivery,
  // the run stops there and its retry delivers; struck after one, the rest
  // go too (what the upload writes into the shop waits until it answers)
  // and the run is finished as completed once the database is back. Each
  // destination gets the report once. An FTP server that is down meanwhile
  // fails the run with a line that names the upload.
  void shopFaultAroundTheDeliveries_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("after"); // "nothing", "e-mail" or "folder"
    QTest::addColumn<bool>("ftpDown");
    QTest::newRow("immutable before the first delivery")
        << int(dfAccess) << "immutable" << "nothing" << false;
    QTest::newRow("immutable after the e-mail")
        << int(dfAccess) << "immutable" << "e-mail" << false;
    QTest::newRow("immutable after the folder")
        << int(dfAccess) << "immutable" << "folder" << false;
    QTest::newRow("moved after the e-mail") << int(dfAccess) << "moved" << "e-mail" << false;
    QTest::newRow("moved after the folder, FTP server down")
        << int(dfAccess) << "moved" << "folder" << true;
    QTest::newRow("mariadb killed after the folder")
        << int(dfMySQL) << "killed" << "folder" << false;
    QTest::newRow("mariadb killed after the e-mail")
        << int(dfMySQL) << "killed" << "e-mail" << false;
  }
  void shopFaultAroundTheDeliveries() {
    QFETCH(int, format);
    QFETCH(QString, fault);
    QFETCH(QString, after);
    QFETCH(bool, ftpDown);
    if (format != dfAccess) {
      shop_.close();
      if (!open(shop_, outFolder_, format)) {
        QSKIP("no MariaDB peer");
      }
      option(QStringLiteral("DestinationDisk"), QStringLiteral("0"));
    }
    setUpEmail(QStringLiteral("office@shop.example"));
    setUpFtp(ftpDown ? peer("MDR_PEER_HOST") + QLatin1Char(':') + peer("MDR_PEER_CLOSED_PORT")
                     : ftpServer());
    option(QStringLiteral("DestinationDisk"), QStringLiteral("1"));
    // Lines up to level 1: the run writes nothing into the shop between its
    // options and its first delivery.
    reporttest::QueuedReport queued(12, 1);
    mdrapp::QueueRunner &runner = *queued.runner;
    mdrapp::ShopHealth &health = mdrapp::ShopHealth::instance();
    mdrtest::ShopFault shopFault(fault, format == dfMySQL
                                            ? apptest::peerText(shop_.peerDatabase)
                                            : QString());
    const QString inFolder = QDir(outFolder_).filePath(QStringLiteral("Open-007.pdf"));
    const QString daily = ftpDir() + QStringLiteral("/daily");
    // Its name is set once the run has read its options.
    gReportFileName.clear();
    host_.hook = [&] {
      const bool now = after == QLatin1String("nothing")  ? !gReportFileName.isEmpty()
                       : after == QLatin1String("e-mail") ? health.delivered()
                                                          : QFileInfo::exists(inFolder);
      if (now) {
        shopFault.strike();
      }
    };
    setProcessHost(&host_);
    mdrtest::tick(runner);
    host_.hook = nullptr;
    QVERIFY(shopFault.struck());
    QVERIFY(health.interrupted.has_value());
    const bool before = after == QLatin1String("nothing");
    QCOMPARE(queuetest::received(token_).size(), before ? 0 : 1);
    QCOMPARE(QFileInfo::exists(inFolder), !before);
    QCOMPARE(QFileInfo::exists(daily + QStringLiteral("/Open-007.pdf")), !before && !ftpDown);

    QVERIFY(shopFault.mend());
    QVERIFY(mdrtest::tickUntilRecovered(runner));
    const auto lines = [&](const QString &start) { return shop_.log().filter(start).size(); };
    QCOMPARE(lines(QStringLiteral("CRITICAL ERROR: The run was cut off by a database fault")),
             before ? 1 : 0);
    if (ftpDown) {
      const QStringList failed =
          shop_.log().filter(QStringLiteral("CRITICAL ERROR: The run had delivered when a "
                                            "database fault began, but its upload to the FTP "
                                            "server \"") +
                             peer("MDR_PEER_HOST"));
      QCOMPARE(failed.size(), 1);
      QCOMPARE(lines(QStringLiteral("Process Completed Successfully: Morning report")), 0);
      QCOMPARE(lines(QStringLiteral("Rescheduling Failed Process: Morning report")), 1);
      // The number the delivered report took stays taken: the retry writes
      // a report of its own rather than over the one in the folder.
      QCOMPARE(counter(), QStringLiteral("8"));
      return;
    }
    if (before) {
      // The retry, due once the error action's minutes have passed.
      reporttest::QueuedReport::dueNow();
      mdrtest::tick(runner);
    }
    // Whatever is due now has run: nothing more is delivered.
    mdrtest::tick(runner);
    QCOMPARE(queuetest::received(token_).size(), 1);
    QCOMPARE(QDir(outFolder_).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Open-007.pdf")});
    QCOMPARE(QDir(daily).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Open-007.pdf")});
    QVERIFY(printtest::pdfText(daily + QStringLiteral("/Open-007.pdf"))
                .contains(QLatin1String("Open orders: 2")));
    QCOMPARE(lines(QStringLiteral("Process Completed Successfully: Morning report")), 1);
    QCOMPARE(counter(), QStringLiteral("8"));
    // The upload's record of passing files, kept while the shop failed,
    // holds none.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ReportMemos WHERE RptKey=41 AND "
                                   "RptProperty='FTPPassingFiles' AND RptMemo<>''")),
             QStringLiteral("0"));
  }

  // Three messages: one from an unknown sender (deleted), the trigger, and
  // another trigger that waits for the next run.
  void triggeredReportIsDelivered_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("compression");
    QTest::newRow("zip with password") << "s3cret pass" << 1;
    QTest::newRow("zip without password") << "" << 1;
    QTest::newRow("pdf") << "" << 0;
  }
  void triggeredReportIsDelivered() {
    QFETCH(QString, password);
    QFETCH(int, compression);
    setUpTrigger();
    drop(1, QStringLiteral("someone@elsewhere.example"), QStringLiteral("Send report"));
    drop(2, QStringLiteral("Orders@Vendor.Example"), QStringLiteral("Please SEND REPORT now"));
    drop(3, QStringLiteral("boss@other.example"), QStringLiteral("send report again"));
    setUpEmail(QStringLiteral("office@shop.example; ;"));
    option(QStringLiteral("ReportFileCompression"), QString::number(compression));
    option(QStringLiteral("ReportZipPassword"), gEncryptionLegacy().EncryptPassword(password));
    option(QStringLiteral("DestinationFaxWhen"), QStringLiteral("2"));
    option(QStringLiteral("DestinationFaxTo"), QStringLiteral("(555) 0101"));
    memo(QStringLiteral("DestinationFaxBody"), QStringLiteral("Fax ") + token_);
    setUpFtp(ftpServer());

    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QVERIFY(gReportRunAgain);
    QCOMPARE(mailbox(), QStringList{QStringLiteral("send report again")});
    QCOMPARE(counter(), QStringLiteral("8"));
    const QString file =
        compression ? QStringLiteral("Open-007.zip") : QStringLiteral("Open-007.pdf");

    const QList<mdr::mail::ParsedMail> mails = queuetest::received(token_);
    QCOMPARE(mails.size(), 2);
    const mdr::mail::ParsedMail &email = mails[0].subject.isEmpty() ? mails[1] : mails[0];
    const mdr::mail::ParsedMail &fax = mails[0].subject.isEmpty() ? mails[0] : mails[1];
    QCOMPARE(email.to.size(), 1);
    QCOMPARE(email.to[0].address, QStringLiteral("office@shop.example"));
    QCOMPARE(email.attachments.size(), 1);
    QCOMPARE(email.attachments[0].filename, file);
    QVERIFY(reportText(saved(email.attachments[0]), password)
                .contains(QLatin1String("Open Repair Orders by Status")));
    // The fax service is sent the document itself, never the archive.
    QVERIFY(fax.subject.isEmpty());
    QCOMPARE(fax.to.size(), 1);
    QCOMPARE(fax.to[0].address, QStringLiteral("5550101@5550101.fastfax.com"));
    QCOMPARE(fax.attachments.size(), 1);
    QCOMPARE(fax.attachments[0].filename, QStringLiteral("Open-007.pdf"));

    const QString uploaded = ftpDir() + QStringLiteral("/daily/") + file;
    QVERIFY2(QFileInfo::exists(uploaded), qPrintable(logText()));
    QCOMPARE(QDir(ftpDir() + QStringLiteral("/daily")).entryList(QDir::Files | QDir::Hidden).size(),
             1);
    QVERIFY(reportText(uploaded, password).contains(QLatin1String("30000002")));
    QVERIFY(!QFileInfo::exists(gReportFilePath));

    // The queue runner's next run takes the trigger that waited.
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QVERIFY(!gReportRunAgain);
    QVERIFY(mailbox().isEmpty());
  }

  // A server that refuses or is not there fails the run with one critical
  // line; the report was not delivered, so its trigger stays.
  void failedRunKeepsTheTrigger_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("ftpDown");
    QTest::addColumn<QString>("line");
    QTest::newRow("recipient refused") << "refused@shop.example" << false
                                       << "Critical SMTP Error: An error was reported in response "
                                          "to a recipient address.";
    QTest::newRow("message rejected")
        << "rejected@shop.example" << false << "Critical SMTP Error: ";
    QTest::newRow("ftp server down") << "office@shop.example" << true << "Critical FTP Error: ";
    // A zip password that was set but does not read back (damaged, or
    // stored with a character its form cannot hold): nothing goes out
    // unprotected.
    QTest::newRow("zip password unreadable")
        << "office@shop.example" << false
        << "Critical Error: The password of the zip file cannot be read back from the report's "
           "settings";
  }
  void failedRunKeepsTheTrigger() {
    QFETCH(QString, to);
    QFETCH(bool, ftpDown);
    QFETCH(QString, line);
    setUpTrigger();
    drop(1, QStringLiteral("orders@vendor.example"), QStringLiteral("send report"));
    setUpEmail(to);
    if (QByteArray(QTest::currentDataTag()).startsWith("zip password")) {
      const QString stored = gEncryptionLegacy().EncryptPassword(QStringLiteral("Kx9-Dorfer"));
      option(QStringLiteral("ReportFileCompression"), QStringLiteral("1"));
      option(QStringLiteral("ReportZipPassword"), stored.left(5) + stored.mid(6));
    }
    setUpFtp(ftpDown ? peer("MDR_PEER_HOST") + QLatin1Char(':') + peer("MDR_PEER_CLOSED_PORT")
                     : ftpServer());
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    const QStringList critical = shop_.log(3);
    QCOMPARE(critical.size(), 1);
    QVERIFY2(critical[0].startsWith(line), qPrintable(critical[0]));
    QCOMPARE(mailbox(), QStringList{QStringLiteral("send report")});
    QCOMPARE(counter(), QStringLiteral("7"));
    QVERIFY(QDir(ftpDir() + QStringLiteral("/daily")).isEmpty());
    QVERIFY(!QFileInfo::exists(gReportFilePath));
  }

  // Against a real mail server, with "Pause Process" and an error report
  // set up: a server that asks to try again later (a greylisting, a rate
  // limit, a 451, a full mailbox) is a warning headed by its reply, not a
  // critical error: nothing pauses, no error report goes, and the run, no
  // success, is tried again after the report's retry minutes, as a line
  // says. Nothing else was delivered; once the greylisting lifts the report
  // goes, once.
  void mailServerAskingToWaitPausesNothing_data() {
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("format");
    QTest::newRow("greylisting that lifts")
        << QByteArray("MDR_PEER_POSTFIX_PORT") << "reports@shop.example"
        << "customer+lift1.%1@peer.test"
        << "450 4.7.1 " << int(dfAccess);
    QTest::newRow("greylisting that lifts, mysql")
        << QByteArray("MDR_PEER_POSTFIX_PORT") << "reports@shop.example"
        << "customer+lift1.%1@peer.test"
        << "450 4.7.1 " << int(dfMySQL);
    QTest::newRow("rate limit") << QByteArray("MDR_PEER_POSTFIX_RATE_PORT")
                                << "reports@shop.example"
                                << "customer@peer.test"
                                << "450 4.7.1 Error: too much mail from " << int(dfAccess);
    QTest::newRow("451") << QByteArray("MDR_PEER_POSTFIX_PORT") << "busy@shop.example"
                         << "customer@peer.test"
                         << "451 4.3.0 " << int(dfAccess);
    QTest::newRow("mailbox full") << QByteArray("MDR_PEER_POSTFIX_PORT") << "reports@shop.example"
                                  << "full@peer.test"
                                  << "452 4.2.2 " << int(dfAccess);
  }
  void mailServerAskingToWaitPausesNothing() {
    QFETCH(QByteArray, port);
    QFETCH(QString, sender);
    QFETCH(QString, to);
    QFETCH(QString, reply);
    QFETCH(int, format);
    if (const QString why = postfixAndShop(format); !why.isEmpty()) {
      QSKIP(qPrintable(why));
    }
    const bool lifts = to.contains(QLatin1String("%1"));
    if (lifts) {
      to = to.arg(token_.toLower());
    }
    const QString report = pauseOnError();
    gEmailSMTPPort = postfixpeer::port(port.constData());
    gEmailSMTPReplyEmail = sender;
    setUpEmail(to);
    option(QStringLiteral("DestinationDisk"), QStringLiteral("1"));
    if (port.contains("RATE")) {
      // A rate limit refuses the second message of its minute: this one is
      // the first (or an earlier test's was).
      mdr::mail::SmtpMail first;
      first.setMailServer(peer("MDR_PEER_HOST"));
      first.setPort(gEmailSMTPPort);
      first.setFromAddr(sender);
      first.addRecipient(QString(), QStringLiteral("office@peer.test"), mdr::mail::SmtpMail::To);
      first.setSubject(QStringLiteral("first of the minute"));
      first.send();
    }
    QVERIFY2(!mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QCOMPARE(queueStatus(), 9);
    QVERIFY2(shop_.log(3).isEmpty(), qPrintable(logText()));
    QVERIFY(shop_.log().filter(QStringLiteral("Pausing Failed Process")).isEmpty());
    const QStringList warnings = shop_.log(1).filter(
        QRegularExpression(QStringLiteral("^Warning: The mail server asked to try again later: ")));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].section(QStringLiteral(" again later: "), 1).startsWith(reply),
             qPrintable(warnings[0]));
    for (const QString &line : shop_.log()) {
      QVERIFY2(!line.contains(QLatin1String("formatted")) &&
                   !line.contains(QLatin1String("unknown recipients")) &&
                   !line.contains(QLatin1String("bad response")),
               qPrintable(line));
    }
    QVERIFY2(shop_.log().contains(
                 QStringLiteral("The report was not sent; the run is tried again in 7 minutes")),
             qPrintable(logText()));
    QCOMPARE(processHost().RetryMinutes(), 7);
    // Nothing delivered, nothing counted: the run is tried again as a whole.
    QVERIFY(!QFileInfo::exists(QDir(outFolder_).filePath(QStringLiteral("Open-007.pdf"))));
    QCOMPARE(counter(), QStringLiteral("7"));
    QVERIFY(!QFileInfo::exists(gReportFilePath));
    QVERIFY(!errorReportSent(report));
    if (!lifts) {
      return;
    }
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    const QList<mdr::mail::ParsedMail> got =
        postfixpeer::received(QStringLiteral("customer"), token_);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].attachments.size(), 1);
    QCOMPARE(got[0].attachments[0].filename, QStringLiteral("Open-007.pdf"));
    QVERIFY(QFileInfo::exists(QDir(outFolder_).filePath(QStringLiteral("Open-007.pdf"))));
    QCOMPARE(counter(), QStringLiteral("8"));
    QCOMPARE(postfixpeer::received(QStringLiteral("customer"), token_, 2, 1000).size(), 1);
    QCOMPARE(queueStatus(), 9);
    QVERIFY(!errorReportSent(report));
  }

  // One message a customer against the real mail server, whose second
  // customer is greylisted at first: the run is cut off there and tried
  // again; its retry sends the second customer's message under the same
  // running number and not the first one's again. The run after it is a
  // new one, which sends both.
  void retrySendsNoCustomerTwice_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("embedded") << int(dfAccess);
    QTest::newRow("mysql") << int(dfMySQL);
  }
  void retrySendsNoCustomerTwice() {
    QFETCH(int, format);
    if (const QString why = postfixAndShop(format); !why.isEmpty()) {
      QSKIP(qPrintable(why));
    }
    const QString report = pauseOnError();
    gEmailSMTPPort = postfixpeer::port();
    addStatementCustomers();
    run(QStringLiteral("UPDATE Customers SET CustEmail='office@peer.test' WHERE CustNo=501"));
    run(QStringLiteral("UPDATE Customers SET CustEmail='customer+lift1.%1@peer.test' WHERE "
                       "CustNo=502")
            .arg(token_.toLower()));
    option(QStringLiteral("ReportFileNameRPT"), QStringLiteral("ReportCustomerStatement"));
    setUpEmail(QString());
    option(QStringLiteral("DestinationEmailToSpecial"), QStringLiteral("5"));

    QVERIFY2(!mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QVERIFY2(shop_.log().contains(
                 QStringLiteral("The report was not sent; the run is tried again in 7 minutes")),
             qPrintable(logText()));
    QCOMPARE(postfixpeer::received(QStringLiteral("office"), token_).size(), 1);
    QCOMPARE(counter(), QStringLiteral("7"));

    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    const QList<mdr::mail::ParsedMail> second =
        postfixpeer::received(QStringLiteral("customer"), token_);
    QCOMPARE(second.size(), 1);
    QCOMPARE(second[0].attachments.size(), 1);
    QCOMPARE(second[0].attachments[0].filename, QStringLiteral("Open-007-502.pdf"));
    QVERIFY(
        reportText(saved(second[0].attachments[0]), QString()).contains(QLatin1String("70002")));
    const QList<mdr::mail::ParsedMail> first =
        postfixpeer::received(QStringLiteral("office"), token_, 2, 1000);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].attachments[0].filename, QStringLiteral("Open-007-501.pdf"));
    QCOMPARE(shop_.log().filter(QStringLiteral("went in an earlier try of this run")).size(), 1);
    QCOMPARE(counter(), QStringLiteral("8"));
    QVERIFY(!errorReportSent(report));

    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QCOMPARE(postfixpeer::received(QStringLiteral("office"), token_, 2).size(), 2);
    QCOMPARE(postfixpeer::received(QStringLiteral("customer"), token_, 2).size(), 2);
    QCOMPARE(counter(), QStringLiteral("9"));
  }

  // A report to the printer, e-mail, fax, folder and FTP whose upload fails
  // (the FTP server is down): its retry makes the upload alone, under the
  // same number; the printout, the e-mail and the fax do not go again, and
  // the folder, whose report is not to be written over, is not tried again.
  void retryMakesOnlyTheMissingDelivery() {
    option(QStringLiteral("DestinationPrinterWhen"), QStringLiteral("2"));
    option(QStringLiteral("DestinationPrinter"), QStringLiteral("Counter Laser"));
    setUpEmail(QStringLiteral("office@shop.example"));
    option(QStringLiteral("DestinationFaxWhen"), QStringLiteral("2"));
    option(QStringLiteral("DestinationFaxTo"), QStringLiteral("(555) 0101"));
    memo(QStringLiteral("DestinationFaxBody"), QStringLiteral("Fax ") + token_);
    setUpFtp(peer("MDR_PEER_HOST") + QLatin1Char(':') + peer("MDR_PEER_CLOSED_PORT"));
    option(QStringLiteral("DestinationDisk"), QStringLiteral("1"));
    option(QStringLiteral("ReportFileExistsAction"),
           QString::number(mod35ScheduledReports::feaAbort));
    const QString daily = ftpDir() + QStringLiteral("/daily");
    QVERIFY2(!mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QCOMPARE(queuetest::received(token_).size(), 2);
    QCOMPARE(shop_.printed->jobs().size(), 1);
    QVERIFY(QFileInfo::exists(QDir(outFolder_).filePath(QStringLiteral("Open-007.pdf"))));
    QVERIFY(QDir(daily).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(counter(), QStringLiteral("7"));

    option(QStringLiteral("DestinationFTPServer"), ftpServer());
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QCOMPARE(queuetest::received(token_).size(), 2);
    QCOMPARE(shop_.printed->jobs().size(), 1);
    QCOMPARE(shop_.log().filter(QStringLiteral("went in an earlier try of this run")).size(), 4);
    QCOMPARE(QDir(outFolder_).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Open-007.pdf")});
    QCOMPARE(QDir(daily).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Open-007.pdf")});
    QCOMPARE(counter(), QStringLiteral("8"));
  }

  // A run the runner finishes as completed after a shop fault that came
  // after its e-mail keeps the record of its deliveries (written once the
  // shop answers): the report's next run, under the same file name (one
  // without a running number), is a new run all the same and delivers
  // everything again.
  void nextRunAfterAFaultDeliversAgain() {
    option(QStringLiteral("ReportFileName"), QStringLiteral("Open"));
    setUpEmail(QStringLiteral("office@shop.example"));
    option(QStringLiteral("DestinationDisk"), QStringLiteral("1"));
    reporttest::QueuedReport queued(12, 1);
    mdrapp::QueueRunner &runner = *queued.runner;
    mdrapp::ShopHealth &health = mdrapp::ShopHealth::instance();
    mdrtest::ShopFault shopFault(QStringLiteral("immutable"), QString());
    host_.hook = [&] {
      if (health.delivered()) {
        shopFault.strike();
      }
    };
    setProcessHost(&host_);
    mdrtest::tick(runner);
    host_.hook = nullptr;
    QVERIFY(shopFault.struck());
    QVERIFY(shopFault.mend());
    QVERIFY(mdrtest::tickUntilRecovered(runner));
    QCOMPARE(queuetest::received(token_).size(), 1);
    QCOMPARE(shop_.log().filter(QStringLiteral("Process Completed Successfully")).size(), 1);
    QVERIFY(!scalar(QStringLiteral("SELECT RptMemo FROM ReportMemos WHERE RptKey=41 AND "
                                   "RptProperty='DeliveredPasses'"))
                 .isEmpty());

    reporttest::QueuedReport::dueNow();
    mdrtest::tick(runner);
    QCOMPARE(shop_.log().filter(QStringLiteral("Process Completed Successfully")).size(), 2);
    QCOMPARE(queuetest::received(token_).size(), 2);
    QVERIFY2(shop_.log().filter(QStringLiteral("went in an earlier try of this run")).isEmpty(),
             qPrintable(logText()));
    QCOMPARE(scalar(QStringLiteral("SELECT RptMemo FROM ReportMemos WHERE RptKey=41 AND "
                                   "RptProperty='DeliveredPasses'")),
             QString());
  }

  // A recipient the server refuses, or whose mailbox is full (a temporary
  // refusal that lasts), does not hold the report from the others: they get
  // it once, the run succeeds, and a warning names the one it missed.
  void recipientThatCannotTakeItDoesNotHoldTheOthers_data() {
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("line");
    QTest::newRow("mailbox full") << "full@peer.test"
                                  << "Warning: The mailbox of full@peer.test is full; the "
                                     "message was sent to the other recipients";
    QTest::newRow("unknown recipient") << "nobody@peer.test"
                                       << "Warning: The SMTP server refused the recipient "
                                          "nobody@peer.test; the message was sent to the other "
                                          "recipients";
  }
  void recipientThatCannotTakeItDoesNotHoldTheOthers() {
    QFETCH(QString, other);
    QFETCH(QString, line);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    pauseOnError();
    gEmailSMTPPort = postfixpeer::port();
    setUpEmail(QStringLiteral("customer@peer.test;") + other);
    option(QStringLiteral("DestinationEmailCC"), QStringLiteral("manager@peer.test"));
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QCOMPARE(shop_.log(1).filter(line).size(), 1);
    QVERIFY2(scalar(QStringLiteral("SELECT LogDetails FROM VavarazoRozezuvLog WHERE LogErrType=1"))
                 .contains(other + QStringLiteral(": ")),
             qPrintable(logText()));
    QVERIFY(shop_.log(3).isEmpty());
    QCOMPARE(postfixpeer::received(QStringLiteral("customer"), token_).size(), 1);
    QCOMPARE(postfixpeer::received(QStringLiteral("manager"), token_).size(), 1);
    QCOMPARE(postfixpeer::received(QStringLiteral("customer"), token_, 2, 1000).size(), 1);
    QCOMPARE(counter(), QStringLiteral("8"));
    QCOMPARE(queueStatus(), 9);
  }

  // A message too large for the server (552 5.3.4 at MAIL FROM), also with
  // a log-in set up that the server does not offer, is the report's own
  // failure: its critical line says so with the server's reply, never a
  // log-in fault. A fax of the report meets the same.
  void messageTooLargeIsNoLoginFault_data() {
    QTest::addColumn<bool>("fax");
    QTest::newRow("e-mail") << false;
    QTest::newRow("fax") << true;
  }
  void messageTooLargeIsNoLoginFault() {
    QFETCH(bool, fax);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    gEmailSMTPPort = postfixpeer::port("MDR_PEER_POSTFIX_SMALL_PORT");
    gEmailESMTPAuthentication = true;
    gEmailESMTPUserName = QStringLiteral("shop");
    gEmailESMTPPassword = QStringLiteral("secret");
    const QString body = QString(200 * 1000, QLatin1Char('x'));
    if (fax) {
      option(QStringLiteral("DestinationFaxWhen"), QStringLiteral("2"));
      option(QStringLiteral("DestinationFaxTo"), QStringLiteral("(555) 0101"));
      memo(QStringLiteral("DestinationFaxBody"), body);
    } else {
      setUpEmail(QStringLiteral("office@peer.test"));
      memo(QStringLiteral("DestinationEmailBody"), body);
    }
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    QCOMPARE(shop_.log(3), QStringList{QStringLiteral(
                               "Critical SMTP Error: An error has occurred due to a problem with "
                               "the message body or attachments.")});
    QVERIFY(logText().indexOf(QLatin1String("ESMTP Authentication")) < 0);
    QVERIFY2(scalar(QStringLiteral("SELECT LogDetails FROM VavarazoRozezuvLog WHERE LogErrType=3"))
                 .contains(QLatin1String("552 5.3.4")),
             qPrintable(logText()));
    QCOMPARE(counter(), QStringLiteral("7"));
  }

  // A mailbox that cannot be reached is named with the reason: the port
  // that refused, the certificate that is not trusted.
  void mailboxOutcomes_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("mailbox");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty mailbox") << "2"
                                   << "up" << true << "No POP3 trigger e-mails found";
    QTest::newRow("unknown trigger kind")
        << "3"
        << "up" << true << "WARNING: Invalid trigger type 3; the report was not produced";
    QTest::newRow("mailbox down")
        << "2"
        << "closed port" << false
        << "Critical POP3 Error: Error connecting to host (Failed to connect to 127.0.0.1 port " +
               peer("MDR_PEER_CLOSED_PORT") + " after % ms: Couldn't connect to server)";
    QTest::newRow("certificate not trusted")
        << "2"
        << "untrusted certificate" << false
        << "Critical POP3 Error: Error connecting to host (%SSL certificate problem: "
           "self-signed certificate%)";
  }
  void mailboxOutcomes() {
    QFETCH(QString, trigger);
    QFETCH(QString, mailbox);
    QFETCH(bool, result);
    QFETCH(QString, line);
    setUpTrigger();
    option(QStringLiteral("TriggerType"), trigger);
    if (mailbox == QLatin1String("closed port")) {
      option(QStringLiteral("TriggerPOP3Port"), peer("MDR_PEER_CLOSED_PORT"));
    } else if (mailbox == QLatin1String("untrusted certificate")) {
      // The peer's own certificate, which the system's CA bundle does not hold.
      option(QStringLiteral("TriggerPOP3Port"), peer("MDR_PEER_POP3S_PORT"));
      option(QStringLiteral("TriggerPOP3SSLType"), QStringLiteral("1"));
    }
    option(QStringLiteral("DestinationDisk"), QStringLiteral("1"));
    QCOMPARE(mod35ScheduledReports::ProcessScheduledReport(kKey), result);
    // The whole line: the log keeps a long one's text in its details.
    const QString whole = scalar(
        QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogMessage LIKE '%1' OR "
                       "LogDetails LIKE '%1%'")
            .arg(QString(line).replace(QLatin1Char('\''), QStringLiteral("''"))));
    QVERIFY2(whole == QLatin1String("1"), qPrintable(logText()));
    QVERIFY(!shop_.log().contains(QStringLiteral("Determining configured Report options")));
    QVERIFY(!QFileInfo::exists(QDir(outFolder_).filePath(QStringLiteral("Open-007.pdf"))));
  }

  // The trigger is gone by the time the report is done (taken by someone
  // else): the delete fails with a critical line and the next trigger does
  // not start the report again at once.
  void triggerThatCannotBeDeletedStopsTheRepeats() {
    setUpTrigger();
    drop(1, QStringLiteral("orders@vendor.example"), QStringLiteral("send report 1"));
    drop(2, QStringLiteral("orders@vendor.example"), QStringLiteral("send report 2"));
    option(QStringLiteral("DestinationDisk"), QStringLiteral("1"));
    bool removed = false;
    host_.hook = [&] {
      if (!removed && gProgressCaption == QLatin1String("Delivering Reported Data...")) {
        removed = true;
        takeFromMailbox(QStringLiteral("send report 1"));
      }
    };
    setProcessHost(&host_);
    QVERIFY2(!mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QVERIFY(removed);
    QVERIFY(!gReportRunAgain);
    const QStringList critical = shop_.log(3);
    QCOMPARE(critical.size(), 1);
    QVERIFY2(critical[0].startsWith(QLatin1String("Critical POP3 Error: The trigger e-mail is no "
                                                  "longer in the mailbox")),
             qPrintable(critical[0]));
    // The report itself was delivered.
    QVERIFY(QFileInfo::exists(QDir(outFolder_).filePath(QStringLiteral("Open-007.pdf"))));
    QCOMPARE(mailbox(), QStringList{QStringLiteral("send report 2")});
  }

  // A fax method without an e-mail form refuses the numbers (a data error)
  // instead of sending to nobody; the other deliveries go on.
  void faxWithoutEmailFormIsRefused() {
    gFaxMethod = 1;
    option(QStringLiteral("DestinationFaxWhen"), QStringLiteral("2"));
    option(QStringLiteral("DestinationFaxTo"), QStringLiteral("555 0101"));
    memo(QStringLiteral("DestinationFaxBody"), QStringLiteral("Fax ") + token_);
    option(QStringLiteral("DestinationDisk"), QStringLiteral("1"));
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    const QStringList dataErrors = shop_.log(2);
    QCOMPARE(dataErrors.size(), 1);
    QVERIFY2(dataErrors[0].contains(QLatin1String("\"555 0101\": fax method 1")),
             qPrintable(dataErrors[0]));
    QVERIFY(queuetest::received(token_).isEmpty());
    QVERIFY(QFileInfo::exists(QDir(outFolder_).filePath(QStringLiteral("Open-007.pdf"))));
  }

  // Compression does not wait for an e-mail: the folder gets the archive.
  void folderOnlyRunDeliversTheArchive() {
    option(QStringLiteral("DestinationDisk"), QStringLiteral("1"));
    option(QStringLiteral("ReportFileCompression"), QStringLiteral("1"));
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QCOMPARE(QDir(outFolder_).entryList(QDir::Files), QStringList{QStringLiteral("Open-007.zip")});
    QVERIFY(reportText(QDir(outFolder_).filePath(QStringLiteral("Open-007.zip")), QString())
                .contains(QLatin1String("Open orders: 2")));
    QVERIFY(shop_.log().filter(QStringLiteral("File compressed from ")).size() == 1);
  }

  // One message per customer, each with that customer's own report and a
  // copy to the fixed BCC address.
  void eachCustomerGetsTheirOwnReport() {
    addStatementCustomers();
    option(QStringLiteral("ReportFileNameRPT"), QStringLiteral("ReportCustomerStatement"));
    setUpEmail(QString());
    option(QStringLiteral("DestinationEmailToSpecial"), QStringLiteral("5"));
    option(QStringLiteral("DestinationEmailBCC"), QStringLiteral("archive@shop.example"));
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QMap<QString, QString> texts;
    for (const mdr::mail::ParsedMail &m : queuetest::received(token_)) {
      QCOMPARE(m.to.size(), 1);
      QCOMPARE(m.attachments.size(), 1);
      QVERIFY(m.raw.contains("X-RcptTo: " + m.to[0].address.toUtf8() + ", archive@shop.example"));
      texts[m.to[0].address] = reportText(saved(m.attachments[0]), QString());
    }
    QCOMPARE(texts.keys(),
             (QStringList{QStringLiteral("ada@example.com"), QStringLiteral("ben@example.com")}));
    QVERIFY(texts[QStringLiteral("ada@example.com")].contains(QLatin1String("70003")));
    QVERIFY(!texts[QStringLiteral("ada@example.com")].contains(QLatin1String("70002")));
    QVERIFY(texts[QStringLiteral("ben@example.com")].contains(QLatin1String("70002")));
    QVERIFY(!texts[QStringLiteral("ben@example.com")].contains(QLatin1String("70001")));
  }

  // E-mail by the local mail submission while the fax has SMTP settings of
  // its own.
  void localSubmissionAndOwnFaxServer() {
    const QString outbox = QDir(shop_.folder).filePath(QStringLiteral("outbox"));
    QDir().mkpath(outbox);
    const QString script = QDir(shop_.folder).filePath(QStringLiteral("submit"));
    QFile sh(script);
    QVERIFY(sh.open(QIODevice::WriteOnly));
    sh.write("#!/bin/sh\ncat > \"" + outbox.toUtf8() + "/$$.eml\"\n");
    sh.close();
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString previous = mdr::mail::MAPISession::submissionProgram();
    mdr::mail::MAPISession::setSubmissionProgram(script);
    gEmailMethod = 1;
    gEmailSMTPServers = QStringLiteral("unused.invalid");
    gFaxEmailMethod = 2;
    gFaxSMTPServers = peer("MDR_PEER_HOST");
    gFaxSMTPPort = peer("MDR_PEER_SMTP_PORT").toInt();
    gFaxSSLType = 0;
    gFaxESMTPAuthentication = false;
    gFaxReplyEmail = QStringLiteral("fax@shop.example");
    setUpEmail(QStringLiteral("office@shop.example"));
    memo(QStringLiteral("DestinationEmailBody"), QStringLiteral("Attached."));
    option(QStringLiteral("DestinationFaxWhen"), QStringLiteral("2"));
    option(QStringLiteral("DestinationFaxTo"), QStringLiteral("555-0102"));
    memo(QStringLiteral("DestinationFaxBody"), QStringLiteral("Fax ") + token_);
    const bool ok = mod35ScheduledReports::ProcessScheduledReport(kKey);
    mdr::mail::MAPISession::setSubmissionProgram(previous);
    processHost().mapiSession().SignOff();
    QVERIFY2(ok, qPrintable(logText()));
    const QStringList files = QDir(outbox).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile f(QDir(outbox).filePath(files.first()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    mdr::mail::ParsedMail mail;
    QVERIFY(mdr::mail::parseMail(f.readAll(), mail));
    QCOMPARE(mail.subject, QStringLiteral("Report ") + token_);
    QCOMPARE(mail.attachments.size(), 1);
    QVERIFY(reportText(saved(mail.attachments[0]), QString()).contains(QLatin1String("30000001")));
    const QList<mdr::mail::ParsedMail> faxes = queuetest::received(token_);
    QCOMPARE(faxes.size(), 1);
    QCOMPARE(faxes[0].fromAddr, QStringLiteral("fax@shop.example"));
    QCOMPARE(faxes[0].to[0].address, QStringLiteral("5550102@5550102.fastfax.com"));
  }

  // The server's disk fills during the upload, which the server then breaks
  // off: every try's passing file is removed again (in a new session, as
  // the broken transfer ends the old one) and none is left written down;
  // with room again the report arrives, and only it.
  void fullServerDiskLeavesNoPassingFile() {
    if (peer("MDR_PEER_PROFTPD_PORT").isEmpty()) {
      QSKIP(qPrintable(QStringLiteral("no ProFTPD peer: ") + peer("MDR_PEER_PROFTPD_NONE")));
    }
    const QString daily = setUpProftpd();
    mdrtest::SmallDisk disk;
    if (!disk.mount(daily, QStringLiteral("1m"))) {
      QSKIP(qPrintable(disk.why()));
    }
    QVERIFY(disk.fill(4096));
    QVERIFY(!mod35ScheduledReports::ProcessScheduledReport(kKey));
    const QStringList critical = shop_.log(3);
    QCOMPARE(critical.size(), 1);
    QVERIFY2(critical[0].startsWith(QLatin1String("Critical FTP Error: Send file .Open-007.pdf")),
             qPrintable(critical[0]));
    const auto files = [&] { return QDir(daily).entryList(QDir::Files | QDir::Hidden); };
    QCOMPARE(files(), QStringList{QStringLiteral(".filler")});
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ReportMemos WHERE RptKey=41 AND "
                                   "RptProperty='FTPPassingFiles' AND RptMemo<>''")),
             QStringLiteral("0"));
    QVERIFY(disk.free());
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QCOMPARE(files(), QStringList{QStringLiteral("Open-007.pdf")});
  }

  // The report set to overwrite, into a folder of the real FTP server that
  // refuses every delete: the new report takes the old one's place by the
  // rename, and no passing file stays.
  void refusedDeleteStillReplacesTheReport() {
    if (peer("MDR_PEER_PROFTPD_PORT").isEmpty()) {
      QSKIP(qPrintable(QStringLiteral("no ProFTPD peer: ") + peer("MDR_PEER_PROFTPD_NONE")));
    }
    ftpFolder_ = QStringLiteral("nodelete/") + ftpFolder_;
    const QString daily = setUpProftpd();
    option(QStringLiteral("ReportFileExistsAction"), QStringLiteral("2"));
    QFile old(daily + QStringLiteral("/Open-007.pdf"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old report");
    old.close();
    QVERIFY2(mod35ScheduledReports::ProcessScheduledReport(kKey), qPrintable(logText()));
    QCOMPARE(QDir(daily).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Open-007.pdf")});
    QVERIFY(printtest::pdfText(old.fileName()).contains(QLatin1String("Open orders: 2")));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ReportMemos WHERE RptKey=41 AND "
                                   "RptProperty='FTPPassingFiles' AND RptMemo<>''")),
             QStringLiteral("0"));
  }

  void ftpFileExistsActions_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("line");
    QTest::newRow("not applicable") << 0 << false << true << "";
    QTest::newRow("abort")
        << 1 << false << false
        << "Aborting Report: The report file \"Open-007.pdf\" already exists in ";
    QTest::newRow("overwrite") << 2 << false << true << "";
    QTest::newRow("folder of that name")
        << 2 << true << false
        << "Critical Error: The report filename \"Open-007.pdf\" is already in use as a folder";
  }
  void ftpFileExistsActions() {
    QFETCH(int, action);
    QFETCH(bool, folder);
    QFETCH(bool, succeeds);
    QFETCH(QString, line);
    setUpFtp(ftpServer());
    option(QStringLiteral("ReportFileExistsAction"), QString::number(action));
    const QString remote = ftpDir() + QStringLiteral("/daily/Open-007.pdf");
    if (folder) {
      QVERIFY(QDir().mkpath(remote));
    } else {
      QFile old(remote);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old report");
      old.close();
    }
    QCOMPARE(mod35ScheduledReports::ProcessScheduledReport(kKey), succeeds);
    QCOMPARE(printtest::pdfText(remote).contains(QLatin1String("Open orders: 2")), succeeds);
    QCOMPARE(QDir(ftpDir() + QStringLiteral("/daily")).entryList(QDir::Files | QDir::Hidden).size(),
             folder ? 0 : 1);
    if (!succeeds) {
      QVERIFY2(!shop_.log().filter(line).isEmpty(), qPrintable(logText()));
      QVERIFY(shop_.log().contains(QStringLiteral("Aborting FTP processes")));
      QCOMPARE(shop_.log(3).size(), folder ? 1 : 0);
      QCOMPARE(counter(), QStringLiteral("7"));
    }
  }
};

MDR_TEST(tst_ReportDeliveries)
#include "tst_ReportDeliveries.moc"
