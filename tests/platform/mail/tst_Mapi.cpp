/*
 * Drives the mail session and message controls against a fake submission program that leaves its
 * arguments and input as numbered files in a temporary folder. A test signs on, hands the
 * session's number to a message object, composes, fills in recipients by index and sends; the
 * files or the raised error number then show what happened. The submission program is one setting
 * shared by all sessions, so a test that changes it has to put it back.
 */
#include "mdrtest.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/MimeMessage.h"

#include <QtTest>

using namespace mdr::mail;

class tst_Mapi : public QObject {
  Q_OBJECT
  QTemporaryDir out;

  // A file that cannot be opened reads as empty, so a message that was not written shows up as a
  // failed comparison.
  static QByteArray readFile(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private slots:
  void initTestCase() {
    MAPISession::setSubmissionProgram(QStringLiteral(MDR_FIXTURES "/fake-sendmail"));
    qputenv("FAKE_SENDMAIL_DIR", out.path().toLocal8Bit());
  }
  // Runs before each test. More than one test expects its message as 1.eml, so files left by an
  // earlier one would be mistaken for new output.
  void init() {
    qunsetenv("FAKE_SENDMAIL_EXIT");
    QDir d(out.path());
    for (const QString &f : d.entryList(QDir::Files)) {
      d.remove(f);
    }
  }

  void sendsThroughTheSubmissionProgram() {
    QTemporaryDir tmp;
    QFile att(tmp.filePath("RO 7.pdf"));
    att.open(QIODevice::WriteOnly);
    att.write("%PDF-1.4 test");
    att.close();

    MAPISession session;
    QCOMPARE(session.SessionID(), 0);
    session.UserName = QStringLiteral("Default");
    session.SignOn();
    QVERIFY(session.SessionID() != 0);
    MAPIMessages msg;
    msg.SessionID = session.SessionID();
    msg.Compose();
    const QStringList recips = {"a@example.com", "Bea <b@example.com>", "SMTP:c@example.com"};
    for (int i = 0; i < recips.size(); ++i) {
      // Setting the index to the current count starts a new recipient: 0, 1 and 2 in turn give the
      // count of 3 checked below.
      msg.setRecipIndex(i);
      msg.setRecipDisplayName(recips[i]);
      // The types run 1, 2, 3, which the checks below show to be To, Cc and Bcc.
      msg.setRecipType(i + 1);
    }
    QCOMPARE(msg.RecipCount(), 3);
    msg.MsgSubject = QStringLiteral("Invoice");
    msg.MsgNoteText = QStringLiteral("Thank you.");
    msg.MsgNoteText = QLatin1Char(' ') + msg.MsgNoteText;
    // As with recipients, an index equal to the count, here 0, starts a new attachment.
    msg.setAttachmentIndex(msg.AttachmentCount());
    msg.setAttachmentPosition(msg.AttachmentIndex());
    msg.setAttachmentPathName(att.fileName());
    msg.Send(false);

    // With -t sendmail takes the recipients from the headers, which is why the message handed over
    // still has its Bcc line. With -i a line holding a single dot does not end the input.
    QCOMPARE(readFile(out.filePath("1.args")), QByteArray("-t\n-i\n"));
    const QByteArray raw = readFile(out.filePath("1.eml"));
    QVERIFY(raw.startsWith("Bcc: c@example.com\r\n"));
    ParsedMail p;
    QVERIFY(parseMail(raw, p));
    QCOMPARE(p.subject, QStringLiteral("Invoice"));
    QCOMPARE(p.to.first().address, QStringLiteral("a@example.com"));
    QCOMPARE(p.cc.first().address, QStringLiteral("b@example.com"));
    QCOMPARE(p.cc.first().name, QStringLiteral("Bea"));
    QCOMPARE(p.bodyText.trimmed(), QStringLiteral("Thank you."));
    QCOMPARE(p.attachments.size(), 1);
    QCOMPARE(p.attachments.first().data, QByteArray("%PDF-1.4 test"));
  }

  void unresolvableRecipientRaises32014() {
    MAPISession session;
    session.SignOn();
    MAPIMessages msg;
    msg.SessionID = session.SessionID();
    msg.Compose();
    msg.setRecipIndex(0);
    msg.setRecipDisplayName(QStringLiteral("not an address"));
    msg.setRecipIndex(1);
    msg.setRecipDisplayName(QStringLiteral("ok@example.com"));
    // ResolveName works on the current recipient, so the index goes back to the bad one.
    msg.setRecipIndex(0);
    try {
      msg.ResolveName();
      QFAIL("must raise");
    } catch (const MapiError &e) {
      QCOMPARE(e.number(), 32014);
    }
    try {
      msg.Send(false);
      QFAIL("must raise");
    } catch (const MapiError &e) {
      QCOMPARE(e.number(), 32014);
      // After the failed Send the index stands at the recipient at fault, so the caller can delete
      // it and go on.
      QCOMPARE(msg.RecipIndex(), 0);
    }
    // What the queue does next: remove the bad one and send again.
    msg.Delete(1);
    QCOMPARE(msg.RecipCount(), 1);
    msg.Send(false);
    QVERIFY(QFile::exists(out.filePath("1.eml")));
  }

  void failingProgramAndMissingProgram() {
    qputenv("FAKE_SENDMAIL_EXIT", "75");
    MAPISession session;
    session.SignOn();
    MAPIMessages msg;
    msg.SessionID = session.SessionID();
    msg.Compose();
    msg.setRecipDisplayName(QStringLiteral("ok@example.com"));
    try {
      msg.Send(false);
      QFAIL("must raise");
    } catch (const MapiError &e) {
      QCOMPARE(e.number(), 32002);
      QVERIFY(e.description().contains(QStringLiteral("refused")));
    }

    // From here sign-on must fail, until the fake program is set again at the end of the test.
    MAPISession::setSubmissionProgram(out.filePath("no-such-program"));
    QVERIFY(!MAPISession::isAvailable());
    MAPISession none;
    try {
      none.SignOn();
      QFAIL("must raise");
    } catch (const MapiError &e) {
      QCOMPARE(e.number(), 32003);
      QVERIFY(e.description().contains(QStringLiteral("not available")));
    }
    // A failed sign-on leaves the number at 0, the same as before any sign-on.
    QCOMPARE(none.SessionID(), 0);
    MAPISession::setSubmissionProgram(QStringLiteral(MDR_FIXTURES "/fake-sendmail"));
  }

  void clickYesAndOutlookStandIns() {
    QVERIFY(clickyes::sendSuspendResume(true));
    QVERIFY(clickyes::sendSuspendResume(false));
    QVERIFY(outlook::currentVersionValue().isEmpty());
  }
};

MDR_TEST(tst_Mapi)
#include "tst_Mapi.moc"
