// The e-mail message model: the address rule, the recipient merge, the
// bodies of the three formats, the attachment list and the filtered lists
// with their notices.
#include "environment/clsLog.h"
#include "mdrtest.h"
#include "messaging/clsEmail.h"
#include "messaging/clsEmailMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_clsEmailMessage : public QObject {
  Q_OBJECT

  static QString addresses(const clsEmailMessage::RecipientList &list) {
    // Each entry reads type:address, with 0 for To, 1 for CC and 2 for BCC, so that one comparison
    // covers types, addresses and order.
    QStringList out;
    for (const auto &r : list) {
      out << QString::number(r->RecipientType()) + QLatin1Char(':') + r->EmailAddress();
    }
    return out.join(QLatin1Char(' '));
  }

private slots:
  void addressRule_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "ann@shop.example" << true;
    QTest::newRow("no at") << "ann.shop.example" << false;
    QTest::newRow("two at") << "ann@b@shop.example" << false;
    QTest::newRow("starts with at") << "@shop.example" << false;
    QTest::newRow("domain without dot") << "ann@localhost" << false;
    QTest::newRow("empty domain piece") << "ann@shop..example" << false;
    QTest::newRow("domain dot at start") << "ann@.shop.example" << false;
    QTest::newRow("domain dot at end") << "ann@shop.example." << false;
    QTest::newRow("local double dot") << "ann..lee@shop.example" << false;
    // The rule is narrower than the mail standard: a plus sign is legal in an address but refused
    // here.
    QTest::newRow("plus") << "ann+tag@shop.example" << false;
    // The address is taken as it stands, without trimming; a caller with typed text has to strip
    // it first.
    QTest::newRow("space at end") << "ann@shop.example " << false;
    QTest::newRow("mailto prefix") << "mailto:ann@shop.example" << false;
    // Underscores, dashes and digits pass anywhere, even at the start of a piece and as the last
    // piece of the domain.
    QTest::newRow("underscore dash digits") << "-a_n-@_x-.123" << true;
    QTest::newRow("accented letter") << "andré@shop.example" << false;
  }
  void addressRule() {
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(gEmail().IsEmailAddressValid(address), valid);
  }

  void stripKeepsAddressCharacters() {
    const QString text = QStringLiteral("   mailto:ann lee@shop.example ");
    // The prefix "mailto:" goes as a whole; dropping just the colon would leave "mailtoann". The
    // space inside the name is removed too, which joins "ann lee" to "annlee".
    QCOMPARE(gEmail().StripAllExceptEmailAddressChars(text), QStringLiteral("annlee@shop.example"));
    // The check does not strip by itself, so the same text is still invalid.
    QVERIFY(!gEmail().IsEmailAddressValid(text));
  }

  void recipientsMerge() {
    clsEmailMessage m;
    // Comma and semicolon both separate, and the empty entry between two semicolons adds nobody.
    // The name goes to each address of the call.
    m.AddCCRecipients(QStringLiteral("b@x.example, a@x.example;;c@x.example"),
                      QStringLiteral("Team"));
    QCOMPARE(m.Recipients().size(), 3);
    // First as CC, then as To: one To recipient; To then BCC stays To.
    m.AddToRecipients(QStringLiteral("a@x.example;a@x.example;d@x.example"), QStringLiteral("Ann"));
    m.AddBCCRecipients(QStringLiteral("d@x.example;A@x.example"));
    QCOMPARE(
        addresses(m.Recipients()),
        QStringLiteral("1:b@x.example 0:a@x.example 1:c@x.example 0:d@x.example 2:A@x.example"));
    // An existing name stays; an empty one is filled.
    QCOMPARE(m.Recipients().at(1)->RecipientName(), QStringLiteral("Team"));
    QCOMPARE(m.Recipients().at(3)->RecipientName(), QStringLiteral("Ann"));
    QCOMPARE(addresses(m.ToRecipients()), QStringLiteral("0:a@x.example 0:d@x.example"));
    QCOMPARE(addresses(m.BCCRecipients()), QStringLiteral("2:A@x.example"));
    // The lists the getters make are the caller's own.
    auto to = m.ToRecipients();
    to.clear();
    QCOMPARE(m.ToRecipients().size(), 2);
  }

  void sendersAndBodies() {
    clsEmailMessage m;
    // Sender and reply-to stand in for each other while one is not set: the name does so here from
    // sender to reply-to, the address below from reply-to to sender.
    m.setFromName(QStringLiteral("Shop"));
    QCOMPARE(m.ReplyToName(), QStringLiteral("Shop"));
    m.setReplyToEmailAddress(QStringLiteral("reply@shop.example"));
    QCOMPARE(m.FromEmailAddress(), QStringLiteral("reply@shop.example"));
    // Once both addresses are set, each keeps its own value.
    m.setFromEmailAddress(QStringLiteral("from@shop.example"));
    QCOMPARE(m.ReplyToEmailAddress(), QStringLiteral("reply@shop.example"));
    // Clearing must forget the reply-to name as well, or "Shop" would still be returned after the
    // new sender name.
    m.Clear();
    m.setFromName(QStringLiteral("Other"));
    QCOMPARE(m.ReplyToName(), QStringLiteral("Other"));

    QCOMPARE(m.SubjectLineDescription(), QStringLiteral("[No subject]"));
    // The subject is stored without the spaces around it.
    m.setSubjectLine(QStringLiteral("  Ready  "));
    QCOMPARE(m.SubjectLine(), QStringLiteral("Ready"));

    // A format above the known range becomes HTML, and one below it, as with -1 further down,
    // becomes plain text.
    m.setMessageBodyFormat(7);
    QCOMPARE(m.MessageBodyFormat(), int(mbfHTML));
    // The format is HTML but there is no HTML body yet, so MessageBody() falls back to the plain
    // text.
    m.setMessageBodyText(QStringLiteral("plain"));
    QCOMPARE(m.MessageBody(), QStringLiteral("plain"));
    // Writes the body of the current format. The plain text set before stays untouched, so a
    // message can hold both.
    m.setMessageBody(QStringLiteral("<p>html</p>"));
    QCOMPARE(m.MessageBodyHTML(), QStringLiteral("<p>html</p>"));
    QCOMPARE(m.MessageBodyText(), QStringLiteral("plain"));
    m.setMessageBodyFormat(-1);
    QCOMPARE(m.MessageBodyFormat(), int(mbfPlainText));
  }

  void validListsDropAndLogOnce() {
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("present.txt"));
    QFile f(present);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));

    clsEmailMessage m;
    m.LogWriter().setFolder(dir.path() + QLatin1Char('/'));
    m.setSubjectLine(QStringLiteral("Invoice"));
    // The empty entry is dropped, but the file named twice stays twice: three attachments, of
    // which the missing one is invalid, leaving two.
    m.AddAttachmentFilenames(present + QStringLiteral(";;") + missing + QStringLiteral(";") +
                             present);
    QCOMPARE(m.Attachments().size(), 3);
    QCOMPARE(m.ValidAttachments().size(), 2);
    // Asked a second time on purpose: the list is not built again, so the log below holds the
    // removal once.
    QCOMPARE(m.ValidAttachments().size(), 2);
    m.AddToRecipients(QStringLiteral("good@shop.example;bad address"));
    QCOMPARE(m.ValidRecipients().size(), 1);
    QVERIFY(m.DoValidRecipientsExist());

    const QString log = m.LogWriter().LogText();
    QCOMPARE(log.count(QStringLiteral("Attachment '") + missing +
                       QStringLiteral("' was removed from email 'Invoice' because the file could "
                                      "not be found.")),
             1);
    QCOMPARE(
        log.count(QStringLiteral("Email address 'bad address' was removed from email 'Invoice' "
                                 "because the email address was not correctly formatted.")),
        1);
    // Built once: a recipient added later is not in the list until it is cleared.
    m.AddToRecipients(QStringLiteral("later@shop.example"));
    // Still 1, though the new address is valid and would make it 2 if the list were built again.
    QCOMPARE(m.ValidRecipients().size(), 1);
    // Drops the good address along with the bad one, so the 1 that follows is the later address
    // alone.
    m.ClearRecipients();
    m.AddToRecipients(QStringLiteral("later@shop.example"));
    QCOMPARE(m.ValidRecipients().size(), 1);
    // With validation off there are no valid recipients to report, even for a well-formed address.
    m.setWillValidateRecipients(false);
    m.ClearRecipients();
    m.AddToRecipients(QStringLiteral("later@shop.example"));
    QVERIFY(!m.DoValidRecipientsExist());

    // Deletes the files from the disk but leaves the list of three as it was. It has to cope with
    // an entry whose file is missing and with one file listed twice.
    m.DeleteAttachmentFiles();
    QVERIFY(!QFile::exists(present));
    QCOMPARE(m.Attachments().size(), 3);
  }
};

MDR_TEST(tst_clsEmailMessage)
#include "tst_clsEmailMessage.moc"
