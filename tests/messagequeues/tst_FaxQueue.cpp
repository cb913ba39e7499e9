// The fax message queue: the fax e-mail with one recipient per number and
// the form PDF read back from the SMTP peer, a message that cannot be sent
// kept in the queue, and a server that cannot be reached.
#include "QueueFixture.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "environment/clsMDRFileFolders.h"
#include "messagequeues/EmailQueueChannel.h"
#include "messagequeues/MessageQueueFrame.h"

#include <QTest>

using namespace queuetest;
using printtest::kOrder;

namespace {

qint32 addFax(const QString &phone, const QString &body, const QString &forms,
              const QString &attachments = QString()) {
  gShopConnection.Execute(
      QStringLiteral("INSERT INTO FaxQueue (QueStatus,QueRONo,QueLanguage,SessionID,QueFaxPhone,"
                     "QueFaxBody,QueFaxForms,QueFaxAttachments) VALUES (1,") +
      QString::number(kOrder) + QStringLiteral(",'',") + QString::number(gSessionID) +
      QLatin1Char(',') + literal(phone) + QLatin1Char(',') + literal(body) + QLatin1Char(',') +
      literal(forms) + QLatin1Char(',') + literal(attachments) + QLatin1Char(')'));
  ado::Recordset rs =
      gShopConnection.OpenReadOnly(QStringLiteral("SELECT MAX(QueKey) FROM FaxQueue"));
  return rt::CLng(rs.value(0));
}

int faxStatus(qint32 key) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT QueStatus FROM FaxQueue WHERE QueKey=") + QString::number(key));
  return rs.Eof() ? -1 : rt::CLng(rs.value(0));
}

QString logText() {
  QStringList out;
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT LogMessage FROM VavarazoRozezuvLog ORDER BY LogKey"));
  for (; !rs.Eof(); rs.MoveNext()) {
    out << rt::TextOf(rs.value(0));
  }
  return out.join(QLatin1Char('\n'));
}

// The fax e-mails (they have no subject) whose body holds the token.
QList<mdr::mail::ParsedMail> faxMails(const QString &token) {
  QList<mdr::mail::ParsedMail> out;
  QDir d(mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR") + QStringLiteral("/new"));
  for (const QString &f : d.entryList(QDir::Files)) {
    QFile file(d.filePath(f));
    mdr::mail::ParsedMail p;
    if (file.open(QIODevice::ReadOnly) && mdr::mail::parseMail(file.readAll(), p) &&
        p.bodyText.contains(token)) {
      out << p;
    }
  }
  return out;
}

QString workFolder() {
  return gMDRFileFolders().TempRoot() + QStringLiteral("MessageQueue/");
}

} // namespace

class tst_FaxQueue : public QObject {
  Q_OBJECT

  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  printtest::Shop shop_;
  HookHost host_;

  void open() {
    gShopConnection.Execute(QStringLiteral("DELETE FROM FaxQueue"));
    gFaxMethod = 5;
    gFaxEmailMethod = 0;
    mod35Security::SaveGlobalSetting(QStringLiteral("StatusFaxLog"), rt::Variant(true));
  }

private slots:
  void init() { setProcessHost(&host_); }
  void cleanup() {
    setProcessHost(nullptr);
    shop_.close();
  }

  // Two numbers give one e-mail to the service's address of each, with the
  // form as a PDF file; the row goes, the PDF file too, and the form is noted.
  void twoNumbersAndAForm() {
    QUEUE_OPEN(shop_, dfAccess);
    open();
    const QString t = token();
    const QString phone = QStringLiteral("(555) 123-4567; ; 555 765 4321");
    const qint32 key = addFax(phone, QStringLiteral("Your estimate ") + t, QStringLiteral("A"));
    QVERIFY(mod35MessageQueues::ProcessFaxQueue());
    QCOMPARE(faxStatus(key), -1);
    const auto mails = faxMails(t);
    QCOMPARE(mails.size(), 1);
    const auto &mail = mails.first();
    QVERIFY(mail.raw.contains("5551234567@efaxsend.com"));
    QVERIFY(mail.raw.contains("5557654321@efaxsend.com"));
    QCOMPARE(mail.fromAddr, QStringLiteral("queue@shop.example"));
    QCOMPARE(mail.attachments.size(), 1);
    QCOMPARE(mail.attachments.first().filename, QStringLiteral("RepairOrder10000123.pdf"));
    QVERIFY(mail.attachments.first().data.startsWith("%PDF"));
    QVERIFY(QDir(workFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
    QVERIFY(
        notesOf(kOrder).endsWith(QStringLiteral(" - Repair Order sent by fax-mail to: ") + phone));
    QVERIFY(logText().contains(QStringLiteral("Sending message 1 of 1 from fax message queue")));
    // The e-mail queue's trace lines are not the fax queue's.
    QVERIFY(!logText().contains(QStringLiteral("sAttachment=")));
  }

  // A message that cannot be sent (its form cannot be written) stays queued
  // and is not noted; the next one is sent.
  void failedFaxIsKept() {
    QUEUE_OPEN(shop_, dfAccess);
    open();
    const QString t = token();
    const qint32 bad =
        addFax(QStringLiteral("5551234567"), t + QStringLiteral(" bad"), QStringLiteral("A"));
    const qint32 good = addFax(QStringLiteral("5551234567"), t + QStringLiteral(" good"), {});
    const QString blocker = messagequeue::EmailQueueChannel::PdfFileName(
        workFolder(), QStringLiteral("Repair Order"), kOrder);
    QDir().mkpath(blocker);
    QVERIFY(mod35MessageQueues::ProcessFaxQueue());
    QDir().rmdir(blocker);
    QCOMPARE(faxStatus(bad), 1); // back in the queue as it was
    QCOMPARE(faxStatus(good), -1);
    QCOMPARE(faxMails(t + QStringLiteral(" bad")).size(), 0);
    QCOMPARE(faxMails(t + QStringLiteral(" good")).size(), 1);
    QVERIFY(!notesOf(kOrder).contains(QStringLiteral("Repair Order sent by fax-mail")));
    QVERIFY(logText().contains(QStringLiteral("Critical Error: ")));
  }

  // A server that cannot be reached, or a fax service without an address
  // form, ends the run and keeps every row.
  void channelDownKeepsRows_data() {
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<int>("faxMethod");
    QTest::addColumn<QString>("critical");
    QTest::newRow("server down") << true << 5 << QStringLiteral("Critical SMTP Error: ");
    QTest::newRow("no address form")
        << false << 7 << QStringLiteral("Critical Error: Fax is not set up (fax method 7)");
  }
  void channelDownKeepsRows() {
    QFETCH(bool, closedPort);
    QFETCH(int, faxMethod);
    QFETCH(QString, critical);
    QUEUE_OPEN(shop_, dfAccess);
    open();
    gFaxMethod = faxMethod;
    if (closedPort) {
      gEmailSMTPPort = mdrtest::peerEnv("MDR_PEER_CLOSED_PORT").toInt();
    }
    const QString t = token();
    const qint32 first = addFax(QStringLiteral("5551234567"), t, {});
    const qint32 second = addFax(QStringLiteral("5557654321"), t, {});
    QVERIFY(!mod35MessageQueues::ProcessFaxQueue());
    QVERIFY(logText().contains(critical));
    QCOMPARE(faxStatus(first), 1);
    QCOMPARE(faxStatus(second), 1);
    QVERIFY(notesOf(kOrder).isEmpty());
    QCOMPARE(faxMails(t).size(), 0);

    gEmailSMTPPort = mdrtest::peerEnv("MDR_PEER_SMTP_PORT").toInt();
    gFaxMethod = 5;
    QVERIFY(mod35MessageQueues::ProcessFaxQueue());
    QCOMPARE(faxMails(t).size(), 2);
    QCOMPARE(notesOf(kOrder).count(QLatin1String(" - Fax message sent to: ")), 2);
  }
};

MDR_TEST(tst_FaxQueue)
#include "tst_FaxQueue.moc"
