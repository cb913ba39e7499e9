// The MAPI sender over the local mail submission: the client checks, the
// profiles of the registry, the recipients it cannot resolve, the attachment
// positions, the shared session and the two logs.
#include "app/ProcessHost.h"
#include "mdrtest.h"
#include "messaging/clsEmailOutgoingEnvelopeMAPI.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/MimeMessage.h"
#include "platform/registry/clsRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Facts = clsEmailOutgoingEnvelopeMAPI::MailClientFacts;

// Drives the MAPI sender with a shell script in place of the mail submission program, so each
// message sent becomes a file in a temporary outbox that the tests count and parse. The set-up
// installs that script and writes three profiles to the registry, and the tests depend on both.
// Each test builds its own sender and judges it by its return value, its logs and the outbox. The
// MAPI session and message controls are shared through processHost(), so they are also inspected
// after a call, and a session ID of 0 stands for signed off.
class tst_clsEmailOutgoingEnvelopeMAPI : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Held because the submission program is a static setting that outlives this object;
  // cleanupTestCase() puts it back.
  QString previousProgram_;
  const QString profiles_ = QStringLiteral(
      "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles");

  // Sorting by name also sorts by time, since the script names each file after the clock in
  // nanoseconds. lastMail() relies on that.
  QStringList outbox() const {
    return QDir(dir_.filePath(QStringLiteral("outbox"))).entryList(QDir::Files, QDir::Name);
  }
  // Call it only after a successful send: last() needs a list that is not empty.
  mdr::mail::ParsedMail lastMail() const {
    const QStringList files = outbox();
    QFile f(dir_.filePath(QStringLiteral("outbox/")) + files.last());
    f.open(QIODevice::ReadOnly);
    mdr::mail::ParsedMail p;
    mdr::mail::parseMail(f.readAll(), p);
    return p;
  }

private slots:
  void initTestCase() {
    // A submission program that keeps each message in an outbox folder.
    QDir().mkpath(dir_.filePath(QStringLiteral("outbox")));
    const QString script = dir_.filePath(QStringLiteral("submit"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The message arrives on standard input and cat copies it to a new file. The nanosecond name
    // keeps quick successive sends from overwriting each other.
    f.write("#!/bin/sh\ncat > \"" + dir_.filePath(QStringLiteral("outbox")).toUtf8() +
            "/$(date +%s%N).eml\"\n");
    // Closing flushes the script and ends the write access before anything tries to run it.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Has to be read before the next line replaces it.
    previousProgram_ = mdr::mail::MAPISession::submissionProgram();
    mdr::mail::MAPISession::setSubmissionProgram(script);
    // A profile is a subkey, so the value stored here matters only in that it brings the subkey
    // into being.
    for (const char *name : {"Shop Desk", "Zed Accounts", "bench"}) {
      gRegistry().SaveValue(clsRegistry::HKEY_CURRENT_USER,
                            profiles_ + QLatin1Char('\\') + QLatin1String(name),
                            QStringLiteral("x"), clsRegistry::REG_SZ, QStringLiteral("1"));
    }
  }
  void cleanupTestCase() {
    mdr::mail::MAPISession::setSubmissionProgram(previousProgram_);
    gRegistry().DeleteSubkey(clsRegistry::HKEY_CURRENT_USER, profiles_);
    clsEmailOutgoingEnvelopeMAPI::setMailClientFactsProvider(nullptr);
  }
  // Qt runs this after every test function and data row, even a failed one, so the client facts of
  // one row cannot reach the next.
  void cleanup() { clsEmailOutgoingEnvelopeMAPI::setMailClientFactsProvider(nullptr); }

  void profiles() {
    clsEmailOutgoingEnvelopeMAPI s;
    // The names come back in one tab-separated string. Its order is not the one that picks the
    // default: "bench" is last here, yet it is the default below.
    QCOMPARE(s.MAPIProfileNameList(), QStringLiteral("Shop Desk\tZed Accounts\tbench"));
    // Without a "DefaultProfile" value: the first subkey in registry order.
    QCOMPARE(s.DefaultMAPIProfileName(), QStringLiteral("bench"));
    // The lookup ignores case but wants the whole name, so "Shop" does not match "Shop Desk" and
    // an empty name matches nothing.
    QVERIFY(s.DoesMAPIProfileNameExist(QStringLiteral("shop desk")));
    QVERIFY(!s.DoesMAPIProfileNameExist(QStringLiteral("Shop")));
    QVERIFY(!s.DoesMAPIProfileNameExist(QString()));
  }

  // Each row breaks exactly one condition and leaves the others good, so its message can come from
  // that check alone. The rows do not fix which check wins when several fail.
  void refusesBeforeTouchingTheClient_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("is64");
    QTest::addColumn<bool>("withRecipient");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("log");
    QTest::newRow("no recipients") << true << false << false << "Zed Accounts"
                                   << "Message 'Hello' was not sent because there are no valid "
                                      "recipients.";
    QTest::newRow("no client") << false << false << true << "Zed Accounts"
                               << "In order to send messages via MAPI you must install Microsoft "
                                  "Outlook.";
    // The sentence is built from the description in the facts: "Outlook 2016 (64-bit)" appears
    // after "Microsoft ".
    QTest::newRow("64-bit client")
        << true << true << true << "Zed Accounts"
        << "You have Microsoft Outlook 2016 (64-bit) installed.\r\nIn order to send messages via "
           "MAPI you must install the 32-bit version of Outlook.";
    QTest::newRow("no profile") << true << false << true << ""
                                << "Please specify a MAPI profile name.";
    QTest::newRow("unknown profile")
        << true << false << true << "Elsewhere"
        << "MAPI profile 'Elsewhere' does not exist.\r\nPlease specify a valid MAPI profile name.";
  }
  void refusesBeforeTouchingTheClient() {
    QFETCH(bool, installed);
    QFETCH(bool, is64);
    QFETCH(bool, withRecipient);
    QFETCH(QString, profile);
    QFETCH(QString, log);
    // Captures by value, so the provider owns copies of the row's values and does not refer to
    // locals of this method.
    clsEmailOutgoingEnvelopeMAPI::setMailClientFactsProvider([=] {
      Facts f;
      f.installed = installed;
      f.is64Bit = is64;
      f.descriptionWithBitness = QStringLiteral("Outlook 2016 (64-bit)");
      return f;
    });
    // The outbox fills up over the whole run, so a refusal is proved by an unchanged count and not
    // by an empty folder.
    const int before = outbox().size();
    clsEmailOutgoingEnvelopeMAPI s;
    s.setMAPIProfileName(profile);
    s.EmailMessage().setSubjectLine(QStringLiteral("Hello"));
    if (withRecipient) {
      s.EmailMessage().AddToRecipients(QStringLiteral("ann@shop.example"));
    }
    QVERIFY(!s.SendEmailMessage());
    QVERIFY(s.WasSendError());
    QCOMPARE(s.Log(), log);
    QCOMPARE(processHost().mapiSession().SessionID(), 0);
    QCOMPARE(outbox().size(), before);
  }

  // Takes one sender through three sends: one that needs corrections, one that reuses the session
  // and one that changes the profile. The inner block ends the sender's life early so that the
  // sign-off can be checked after it.
  void sendsThroughTheSubmission() {
    QTemporaryDir files;
    const QString a = files.filePath(QStringLiteral("a.txt"));
    const QString b = files.filePath(QStringLiteral("b.txt"));
    for (const QString &p : {a, b}) {
      QFile f(p);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("data");
    }
    const QString missing = files.filePath(QStringLiteral("missing.txt"));
    {
      clsEmailOutgoingEnvelopeMAPI s;
      s.setWillDefaultMAPIProfileName(true);
      s.setMAPIProfileName(QStringLiteral("Elsewhere"));
      clsEmailMessage &m = s.EmailMessage();
      m.LogWriter().setFolder(files.path() + QLatin1Char('/'));
      m.setSubjectLine(QStringLiteral("Estimate"));
      m.setMessageBodyText(QStringLiteral("See attached."));
      m.AddToRecipients(QStringLiteral("ann@shop.example"), QStringLiteral("Ann Lee"));
      m.AddCCRecipients(QStringLiteral("not-an-address"));
      m.AddBCCRecipients(QStringLiteral("desk@shop.example"));
      // The missing file stands between two good ones, so its removal has to leave the attachment
      // behind it intact.
      m.AddAttachmentFilenames(a + QLatin1Char(';') + missing + QLatin1Char(';') + b);
      QVERIFY(s.SendEmailMessage());
      QVERIFY(!s.WasSendError());
      // Corrections are logged in the order profile, recipient, attachment, and none of them
      // counts as a send error.
      QCOMPARE(s.Log(), QStringLiteral("MAPI profile 'Elsewhere' does not exist.\r\nThe default "
                                       "profile 'bench' will be used instead.\r\n"
                                       "Invalid recipient removed: not-an-address\r\n"
                                       "Invalid attachment removed: ") +
                            missing);
      QVERIFY(s.VerboseLog().contains(QStringLiteral("To email address / name: ann@shop.example / "
                                                     "Ann Lee\r\nResume Express ClickYes\r\n"
                                                     "Resolve Ann Lee <ann@shop.example>")));
      QVERIFY(s.VerboseLog().endsWith(QStringLiteral("Send completed")));
      const auto mail = lastMail();
      QCOMPARE(mail.subject, QStringLiteral("Estimate"));
      QCOMPARE(mail.bodyText.trimmed(), QStringLiteral("See attached."));
      QCOMPARE(mail.attachments.size(), 2);
      // Only Ann is a To recipient; the blind copy to the desk must not show up here.
      QCOMPARE(mail.to.size(), 1);
      QCOMPARE(processHost().mapiMessage().AttachmentCount(), 2);

      // The second send with the same profile keeps the session.
      const qint32 session = processHost().mapiSession().SessionID();
      // Without this check the comparison after the second send could pass with 0 on both sides.
      QVERIFY(session != 0);
      QVERIFY(s.SendEmailMessage());
      QCOMPARE(processHost().mapiSession().SessionID(), session);
      // This profile exists, so the send works with the fallback switched off, and the changed
      // name forces a new session.
      s.setMAPIProfileName(QStringLiteral("Zed Accounts"));
      s.setWillDefaultMAPIProfileName(false);
      QVERIFY(s.SendEmailMessage());
      QVERIFY(processHost().mapiSession().SessionID() != session);
    }
    // The sender signs the shared session off when it goes.
    QCOMPARE(processHost().mapiSession().SessionID(), 0);
  }

  // The single string is split at the semicolon into two recipients. Both are removed and logged
  // one by one, which leaves the message without recipients and the send refused. As no subject
  // was set, the log shows "[No subject]" in its place.
  void noneResolvedFailsBeforeSend() {
    const int before = outbox().size();
    clsEmailOutgoingEnvelopeMAPI s;
    s.setMAPIProfileName(QStringLiteral("Zed Accounts"));
    s.EmailMessage().AddToRecipients(QStringLiteral("nobody;nothing"));
    QVERIFY(!s.SendEmailMessage());
    QCOMPARE(s.Log(), QStringLiteral("Invalid recipient removed: nobody\r\nInvalid recipient "
                                     "removed: nothing\r\nMessage '[No subject]' was not sent "
                                     "because there are no valid recipients."));
    QCOMPARE(outbox().size(), before);
  }
};

MDR_TEST(tst_clsEmailOutgoingEnvelopeMAPI)
#include "tst_clsEmailOutgoingEnvelopeMAPI.moc"
