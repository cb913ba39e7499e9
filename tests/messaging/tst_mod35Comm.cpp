// The senders' shared texts and formats: result texts, fax addresses, SMS
// text and numbers, the address check, and the MAPI recipient clean-up.
#include "MessagingFixture.h"
#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "messaging/mod35Comm.h"
#include "platform/mail/MapiControls.h"

#include <QTest>

namespace {
// Checks the messaging helpers of mod35Comm, mostly through tables that pair an input with the
// exact text expected. A quiet process host is installed for the whole run. The fax method and the
// SMS prefix are globals that the helpers read, so the tests set them just before the call and
// reset them afterwards. The recipient clean-up differs from the rest: it edits the message
// control shared through processHost() and is judged by its return value, the recipients left and
// the log lines.
const QString CRLF = QStringLiteral("\r\n");
}

class tst_mod35Comm : public QObject {
  Q_OBJECT
  msgtest::QuietHost host_;

private slots:
  // The host is a member of this object, so it stays alive until cleanupTestCase() has withdrawn
  // the pointer.
  void initTestCase() { setProcessHost(&host_); }
  void cleanupTestCase() { setProcessHost(nullptr); }

  // Codes without a text of their own fall back to "Unknown error." with the number in brackets.
  // The rows aim at gaps between known codes, such as 13 and 23 for SMTP, and at negative codes,
  // which must not be taken as a position in a list.
  void resultTexts_data() {
    QTest::addColumn<bool>("pop3");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("pop3 1") << true << 1 << QStringLiteral("Error connecting to host");
    QTest::newRow("pop3 16") << true << 16 << QStringLiteral("Not connected");
    QTest::newRow("pop3 1055") << true << 1055 << QStringLiteral("Invalid response from server");
    QTest::newRow("pop3 10") << true << 10 << QStringLiteral("Unknown error. (10)");
    QTest::newRow("pop3 negative") << true << -3 << QStringLiteral("Unknown error. (-3)");
    QTest::newRow("smtp 9") << false << 9
                            << QStringLiteral(
                                   "There was an error connecting to the SMTP mail server.");
    QTest::newRow("smtp 24") << false << 24 << QStringLiteral("ESMTP Authentication failed.");
    QTest::newRow("smtp 27") << false << 27 << QStringLiteral("Socket timeout error.");
    QTest::newRow("smtp 13") << false << 13 << QStringLiteral("Unknown error. (13)");
    QTest::newRow("smtp 23") << false << 23 << QStringLiteral("Unknown error. (23)");
    QTest::newRow("smtp negative") << false << -1 << QStringLiteral("Unknown error. (-1)");
  }
  void resultTexts() {
    QFETCH(bool, pop3);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(pop3 ? mod35Comm::POP3ErrorText(code) : mod35Comm::SMTPErrorText(code), text);
  }

  // Only the digits of the number survive: "(555) 123-4567 8" becomes 55512345678, which each
  // method then wraps in its own form. Methods 0, 7 and 15 yield an empty address.
  void faxAddress_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("address");
    const QString n = QStringLiteral("(555) 123-4567 8");
    QTest::newRow("microsoft fax") << 2 << n << QStringLiteral("[FAX:55512345678]");
    QTest::newRow("right fax") << 3 << n << QStringLiteral("[RFAX:@/FN=55512345678]");
    QTest::newRow("fastfax, number twice")
        << 6 << n << QStringLiteral("55512345678@55512345678.fastfax.com");
    QTest::newRow("efax") << 5 << n << QStringLiteral("55512345678@efaxsend.com");
    QTest::newRow("ringcentral") << 14 << n << QStringLiteral("55512345678@rcfax.com");
    QTest::newRow("method 7") << 7 << n << QString();
    QTest::newRow("none") << 0 << n << QString();
    QTest::newRow("unknown") << 15 << n << QString();
    // An empty number is not refused; the wrapper comes back with nothing in it.
    QTest::newRow("empty number") << 2 << QString() << QStringLiteral("[FAX:]");
  }
  void faxAddress() {
    QFETCH(int, method);
    QFETCH(QString, number);
    QFETCH(QString, address);
    // FaxEmailAddress() takes only the number and reads the method from this global.
    gFaxMethod = method;
    QCOMPARE(mod35Comm::FaxEmailAddress(number), address);
    gFaxMethod = 0;
  }

  void smsText_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // With method 1 a long line is cut into pieces of 40. Every piece but the last is marked
    // "data:" and the last "text:", so 45 letters give 40 and 5. Each piece starts with a line
    // break, the first one too.
    const QString a45 = QString(45, QLatin1Char('a'));
    QTest::newRow("45 letters") << 1 << a45
                                << CRLF + QStringLiteral("data:") + a45.left(40) + CRLF +
                                       QStringLiteral("text:aaaaa");
    // The 40th character is a blank: the piece takes the blanks that follow
    // and the first letter after them.
    const QString blank40 = QString(39, QLatin1Char('b')) + QStringLiteral("  cd");
    // A piece can therefore exceed 40 characters: 39 letters, two blanks and the "c" make 42, and
    // only "d" is left for the last piece.
    QTest::newRow("blank at the boundary")
        << 1 << blank40
        << CRLF + QStringLiteral("data:") + QString(39, QLatin1Char('b')) + QStringLiteral("  c") +
               CRLF + QStringLiteral("text:d");
    // Each line of the text is closed by its own "text:" piece, unlike the "data:" pieces inside
    // one long line.
    QTest::newRow("two lines, empty line left out")
        << 1 << QStringLiteral("Hello") + CRLF + CRLF + QStringLiteral("World")
        << CRLF + QStringLiteral("text:Hello") + CRLF + QStringLiteral("text:World");
    // The limit of 160 characters gives four full pieces of 40, and the fourth is still marked
    // "text:" because it is the last.
    const QString a200 = QString(200, QLatin1Char('x'));
    QTest::newRow("200 letters cut to 160")
        << 1 << a200
        << CRLF + QStringLiteral("data:") + QString(40, QLatin1Char('x')) + CRLF +
               QStringLiteral("data:") + QString(40, QLatin1Char('x')) + CRLF +
               QStringLiteral("data:") + QString(40, QLatin1Char('x')) + CRLF +
               QStringLiteral("text:") + QString(40, QLatin1Char('x'));
    QTest::newRow("trimmed") << 1 << QStringLiteral("  hi  ") << CRLF + QStringLiteral("text:hi");
    QTest::newRow("latin letters are plain")
        << 1 << QStringLiteral("Ça été") << CRLF + QStringLiteral("text:Ça été");
    // One character outside the plain set turns the whole text into hex, four digits each: the
    // omega becomes 03A9 and even the "1" becomes 0031.
    QTest::newRow("unicode, one line")
        << 1 << QStringLiteral("Ω1")
        << CRLF + QStringLiteral("unicode:1") + CRLF + QStringLiteral("data:03A90031");
    // Seventy characters make 280 hex digits, which fill seven lines of 40 digits, or ten
    // characters a line. The other 20 of the 90 characters are cut off.
    QString hex;
    for (int i = 0; i < 70; ++i) {
      hex += QStringLiteral("03A9");
    }
    QString sevenLines = CRLF + QStringLiteral("unicode:1");
    for (int i = 0; i < 7; ++i) {
      sevenLines += CRLF + QStringLiteral("data:") + hex.mid(i * 40, 40);
    }
    QTest::newRow("unicode cut to 70 characters") << 1 << QString(90, QChar(0x3A9)) << sevenLines;
    // Method 2 does not trim, in contrast to method 1, which turns the same input into "hi".
    QTest::newRow("http plain unchanged")
        << 2 << QStringLiteral("  hi  ") << QStringLiteral("  hi  ");
    // Method 2 neither cuts nor splits: the 70 characters in hex plus 20 more make up all 90, and
    // the marker for Unicode follows at the end.
    QTest::newRow("http unicode whole")
        << 2 << QString(90, QChar(0x3A9))
        << hex + QStringLiteral("03A9").repeated(20) + QStringLiteral("&unicode=1");
    QTest::newRow("empty by e-mail") << 1 << QString() << QString();
    QTest::newRow("empty by http") << 2 << QString() << QString();
    QTest::newRow("other method") << 3 << QStringLiteral("hi") << QString();
  }
  void smsText() {
    QFETCH(int, method);
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(mod35Comm::FormatSMSText(text, method), result);
  }

  // Punctuation is dropped first and the digits are counted afterwards. With the prefix on, ten
  // digits get a leading 1, while eleven stay as they are, so a number that already has its 1 does
  // not get a second.
  void smsNumber_data() {
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("result");
    QTest::newRow("ten digits, prefix on")
        << true << QStringLiteral("555-123-4567") << QStringLiteral("15551234567");
    QTest::newRow("eleven digits stay")
        << true << QStringLiteral("1-555-123-4567") << QStringLiteral("15551234567");
    QTest::newRow("prefix off") << false << QStringLiteral("555-123-4567")
                                << QStringLiteral("5551234567");
  }
  void smsNumber() {
    QFETCH(bool, prefix);
    QFETCH(QString, number);
    QFETCH(QString, result);
    gSMSAuto1Prefix = prefix;
    const rt::Variant v = mod35Comm::FormatSMSPhoneNumber(number);
    // Reset before the checks, because a failing check leaves the method at once and would skip
    // it.
    gSMSAuto1Prefix = false;
    // The result has to be text inside the variant, not a number, although it consists of digits.
    QVERIFY(v.isString());
    QCOMPARE(v.stringValue(), result);
  }

  // The check is narrower than the mail standards: a plus sign is legal there but refused here. It
  // does not tidy its input either, so a blank at either end or a "mailto:" prefix makes the
  // address invalid.
  void emailValidity_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QStringLiteral("ann.lee@shop.example") << true;
    QTest::newRow("underscore and hyphen") << QStringLiteral("a_b-c@mail.shop-x.ca") << true;
    QTest::newRow("no period after at") << QStringLiteral("ann@localhost") << false;
    QTest::newRow("two periods") << QStringLiteral("ann..lee@shop.example") << false;
    QTest::newRow("leading period") << QStringLiteral(".ann@shop.example") << false;
    QTest::newRow("trailing period of domain") << QStringLiteral("ann@shop.example.") << false;
    QTest::newRow("period before at") << QStringLiteral("ann.@shop.example") << false;
    QTest::newRow("two at signs") << QStringLiteral("ann@lee@shop.example") << false;
    QTest::newRow("no at sign") << QStringLiteral("shop.example") << false;
    QTest::newRow("empty local part") << QStringLiteral("@shop.example") << false;
    QTest::newRow("leading blank") << QStringLiteral(" ann@shop.example") << false;
    QTest::newRow("trailing blank") << QStringLiteral("ann@shop.example ") << false;
    QTest::newRow("mailto prefix") << QStringLiteral("mailto:ann@shop.example") << false;
    QTest::newRow("plus sign") << QStringLiteral("ann+x@shop.example") << false;
    QTest::newRow("accented letter") << QStringLiteral("anné@shop.example") << false;
  }
  void emailValidity() {
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(mod35Comm::IsValidEmailAddress(address), valid);
  }

  void stripEmailChars_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("mailto and blanks") << QStringLiteral("   mailto: ann lee@shop.example ")
                                       << QStringLiteral("annlee@shop.example");
    QTest::newRow("accents and signs dropped")
        << QStringLiteral("é+a(b)@c.d") << QStringLiteral("ab@c.d");
  }
  void stripEmailChars() {
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(mod35Comm::StripAllExceptEmailChars(text), result);
  }

  // The clean-up reports into the process log when no box is to be shown.
  void mapiRecipients() {
    // Opened before the first clean-up, as the log lines are read back through ShopDb at the end.
    msgtest::ShopDb db;
    MSG_OPEN_DB(db, QStringLiteral("access"));
    // The clean-up takes no message as an argument; it works on this shared one, so what is
    // composed here is what it sees.
    mdr::mail::MAPIMessages &m = processHost().mapiMessage();
    // Starts a new message, then sets the index to one past the last recipient each time, which
    // adds a recipient to take the name.
    const auto compose = [&m](const QStringList &names) {
      m.Compose();
      for (int i = 0; i < names.size(); ++i) {
        m.setRecipIndex(i);
        m.setRecipDisplayName(names[i]);
      }
    };
    compose({QStringLiteral("a@x.ca"), QStringLiteral("bad address"), QStringLiteral("c@y.ca")});
    // The result is true only when something was removed and somebody is left: three recipients
    // become two here. The next call finds nothing to remove and returns false, with both still in
    // place.
    QVERIFY(mod35Comm::RemoveInvalidMAPIRecipients(false));
    QCOMPARE(m.RecipCount(), 2);
    QVERIFY(!mod35Comm::RemoveInvalidMAPIRecipients(false));
    QCOMPARE(m.RecipCount(), 2);

    compose({QStringLiteral("nobody")});
    // The only recipient is removed, so the result is false although the clean-up did its work.
    QVERIFY(!mod35Comm::RemoveInvalidMAPIRecipients(false));
    QCOMPARE(m.RecipCount(), 0);
    // A message that never had recipients gives false as well.
    m.Compose();
    QVERIFY(!mod35Comm::RemoveInvalidMAPIRecipients(false));

    // The order of the lines follows the calls above. The summary line lists the recipients still
    // on the message, joined by "; ": two after the first clean-up and none at the end.
    QCOMPARE(msgtest::ShopDb::logLines(),
             QStringList({QStringLiteral("0|Invalid MAPI recipient 'bad address' was removed."),
                          QStringLiteral("0|One or more of the following MAPI recipients are "
                                         "invalid: 'a@x.ca; c@y.ca"),
                          QStringLiteral("0|Invalid MAPI recipient 'nobody' was removed."),
                          QStringLiteral("0|One or more of the following MAPI recipients are "
                                         "invalid: '")}));
  }
};

MDR_TEST(tst_mod35Comm)
#include "tst_mod35Comm.moc"
