/*
 * Turns result codes, phone numbers, addresses and shop settings into the texts that message
 * senders need. The first part is mostly text work, steered by globals such as gFaxMethod and
 * gSMSAuto1Prefix. The Location functions read their column through locationValue, which finds the
 * owning location in NumberRanges and Company, and some add a fallback of their own.
 * RepairStatusLink builds on them: it takes the location's page address and either fills in its
 * markers, or checks in the database whether the order qualifies before adding the order to the
 * address.
 */
#include "messaging/mod35Comm.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "core/mod35Unicode.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "environment/mod35General.h"
#include "environment/modMsgBox.h"
#include "messaging/MessagingGlobals.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/Pop3Mail.h"

#include <QUrl>

namespace mod35Comm {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString unknownError(qint32 code) {
  return QStringLiteral("Unknown error. (") + QString::number(code) + QLatin1Char(')');
}

// The e-mail gateways of the internet fax services: the number goes before
// the "@" (FastFax: before and after it, then its suffix).
struct FaxGateway {
  int method;
  const char *domain;
};
// Searched by method number, so the order of the rows does not matter. Methods 2, 3 and 6 are
// missing because FaxEmailAddress builds their addresses itself.
constexpr FaxGateway kFaxGateways[] = {
    {4, "clickfax.com"},  {5, "efaxsend.com"},    {8, "fax.tc"},
    {9, "jconnect.com"},  {10, "myfax.com"},      {11, "rapidfax.com"},
    {12, "send2fax.com"}, {13, "venalisend.com"}, {14, "rcfax.com"},
};
constexpr const char *kFastFaxSuffix = ".fastfax.com";

// Compares code units with ASCII ranges, so accented letters and digits of other scripts do not
// count. IsValidEmailAddress rests on this set: a character added here becomes valid there too.
bool isEmailChar(QChar c) {
  const ushort u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '@' ||
         u == '-' || u == '.' || u == '_';
}

// Splitting an empty string gives one empty piece, so a missing part is caught here as well as a
// leading, trailing or doubled dot.
bool hasEmptyPiece(const QStringList &pieces) {
  for (const QString &p : pieces) {
    if (p.isEmpty()) {
      return true;
    }
  }
  return false;
}

void report(const QString &text, bool showMessage) {
  if (showMessage) {
    modMsgBox::MsgBox(text, modMsgBox::vbOKOnly);
  } else {
    mod35Scheduler::WriteProcessLog(text, 0, -1, 0, 0, QString());
  }
}

// The first row's column of the location that owns the number's block, or of
// the location with the highest key when the owner has no Company row. A
// block without a NumberRanges row fails with the no-current-record error.
QString locationValue(qint32 number, const QString &column) {
  // The integer division gives the block: number 1234567 belongs to block 12, as does everything
  // from 1200000 to 1299999.
  ado::Recordset ranges = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT RngCoKey FROM NumberRanges WHERE RngGroup=") +
      QString::number(number / 100000));
  const qint32 owner = rt::CLng(ranges.value(QStringLiteral("RngCoKey")));
  // The owner's row sorts as 'A' and every other row as 'B', with higher keys first within each
  // group. With owner 3 and locations 1, 3 and 5, row 3 comes first; without row 3, row 5 does.
  ado::Recordset company = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Company ") + gNoLockHint +
      QStringLiteral("ORDER BY ") +
      mod35General::SQLIf(QStringLiteral("CoKey=") + QString::number(owner), "'A'", "'B'") +
      QStringLiteral(",CoKey DESC"));
  return rt::TextOf(company.value(column));
}

// Site address of the repair-status web site by its destination settings.
QString webSiteAddress() {
  const auto option = [](const char *name, const QString &def) {
    return rt::TextOf(
        mod35Scheduler::GetQueueProcessOption(9, QString::fromLatin1(name), rt::Variant(def)));
  };
  // The setting is rounded to a whole number, halves to the even neighbour, before it is compared:
  // 1.5 counts as 2, and 0.5 as 0.
  const double type = rt::BankersRound(gMath().ToNumber(
      mod35Scheduler::GetQueueProcessOption(9, QStringLiteral("DestinationType"), rt::Variant(0))));
  if (type == 0) {
    return mdrmessaging::HostedSiteAddress();
  }
  if (type == 1) {
    return option("DestinationDiskFolder", QString());
  }
  if (type == 2) {
    // The pages are uploaded by FTP but read over HTTP, so a leading "ftp." in any case is cut
    // from the server name.
    QString server = option("DestinationFTPServer", gRSHTTPServer);
    if (server.left(4).toUpper() == QLatin1String("FTP.")) {
      server = server.mid(4);
    }
    return QStringLiteral("http://") + server + QLatin1Char('/') +
           option("DestinationFTPFolder", mdrmessaging::HostedAccountFolder());
  }
  return QString();
}

// A value put into the shop's own address pattern: percent-encoded, so that
// a blank, "?", "#", "&" or "/" in it keeps the link whole and unchanged.
QString encodedForLink(const QString &value) {
  // The encoded form is pure ASCII, so the Latin-1 conversion loses nothing. "A/B 1" becomes
  // "A%2FB%201".
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString POP3ErrorText(qint32 code) {
  // Codes without a case of their own keep their number in the text: 10 gives "Unknown error.
  // (10)".
  switch (code) {
  case 1:
    return QStringLiteral("Error connecting to host");
  case 2:
    return QStringLiteral("Bad user name");
  case 3:
    return QStringLiteral("A pending operation is in progress");
  case 4:
    return QStringLiteral("Bad user name or password");
  case 5:
    return QStringLiteral("Error parsing message");
  case 6:
    return QStringLiteral("Already connected to a mail server");
  case 7:
    return QStringLiteral("The operation was cancelled");
  case 8:
    return QStringLiteral("Connection lost");
  case 9:
    return QStringLiteral("Exception");
  case 11:
    return QStringLiteral("Could not resolve host");
  case 12:
    return QStringLiteral("Time out while trying to resolve host");
  case 13:
    return QStringLiteral("Time out while trying to connect to host");
  case 16:
    return QStringLiteral("Not connected");
  case 21:
    return QStringLiteral("Message deleted");
  case 32:
    return QStringLiteral("A socket error has occurred.");
  case 64:
    return QStringLiteral("Unexpected error.");
  case 128:
    return QStringLiteral("Could not create thread");
  case 256:
    return QStringLiteral("File I/O error");
  case 401:
    return QStringLiteral("Error creating message object");
  case 512:
    return QStringLiteral("Out of memory");
  case 1024:
    return QStringLiteral("No authorization mode");
  case 1055:
    return QStringLiteral("Invalid response from server");
  default:
    return unknownError(code);
  }
}

QString POP3FailureText(qint32 code, const QString &detail) {
  QString text = POP3ErrorText(code);
  if (!detail.isEmpty() && code != mdr::mail::Pop3Mail::LoginFailed) {
    text += QStringLiteral(" (") + detail + QLatin1Char(')');
  }
  return text;
}

QString SMTPErrorText(qint32 code) {
  // These numbers are separate from the POP3 ones: 16 is a socket error here but "Not connected"
  // there. Zero has no text either and would read "Unknown error. (0)", so call this for failures
  // only.
  switch (code) {
  case 1:
    return QStringLiteral("An exception has occurred.");
  case 2:
    return QStringLiteral("An error has resulted because there was no message specified");
  case 3:
    return QStringLiteral("The process has run out of memory.");
  case 4:
    return QStringLiteral(
        "An error has occurred due to a problem with the message body or attachments.");
  case 5:
    return QStringLiteral("There was a problem initiating the conversation with the mail server. "
                          "Ensure the SMTP server name is correct.");
  case 6:
    return QStringLiteral(
        "There was an error terminating the conversation with the SMTP mail server.");
  case 7:
    return QStringLiteral(
        "The from address was not formatted correctly or was rejected by the SMTP mail server. "
        "Some SMTP mail servers will only accept mail from particular addresses or domains. SMTP "
        "mail servers may also reject a from address if the server can not successfully do a "
        "reverse lookup on the from address.");
  case 8:
    return QStringLiteral("An error was reported in response to a recipient address. The SMTP "
                          "server may refuse to handle mail for unknown recipients.");
  case 9:
    return QStringLiteral("There was an error connecting to the SMTP mail server.");
  case 10:
    return QStringLiteral("There was an error opening a file. If you have specified file "
                          "attachments, ensure that they exist and that you have access to them.");
  case 11:
    return QStringLiteral("There was an error reading a file. If you have specified file "
                          "attachments, ensure that they exist and that you have access to them.");
  case 12:
    return QStringLiteral(
        "There was an error writing to a file. Ensure that you have sufficient disk space.");
  case 15:
    return QStringLiteral("No mail server specified.");
  case 16:
    return QStringLiteral("There was a problem with the connection and a socket error occurred.");
  case 17:
    return QStringLiteral("Could not resolve SMTP server name.");
  case 18:
    return QStringLiteral("Connected but server sent back bad response.");
  case 19:
    return QStringLiteral("Could not create thread.");
  case 20:
    return QStringLiteral("Cancelled as a result of calling the Cancel() method.");
  case 21:
    return QStringLiteral("The operation timed-out while the host was being resolved.");
  case 22:
    return QStringLiteral("The operation timed-out while connecting.");
  case 24:
    return QStringLiteral("ESMTP Authentication failed.");
  case 25:
    return QStringLiteral("The selected ESMTP Authentication mode is not supported by the server.");
  case 26:
    return QStringLiteral("ESMTP Authentication protocol error.");
  case 27:
    return QStringLiteral("Socket timeout error.");
  default:
    return unknownError(code);
  }
}

QString FaxEmailAddress(const QString &faxNumber) {
  const QString n = gStrings().StripAllExceptDigits(faxNumber);
  // Methods 2 and 3 use a bracketed form instead of a mailbox at a domain, so the result need not
  // pass IsValidEmailAddress.
  switch (gFaxMethod) {
  case 2:
    return QStringLiteral("[FAX:") + n + QLatin1Char(']');
  case 3:
    return QStringLiteral("[RFAX:@/FN=") + n + QLatin1Char(']');
  case 6:
    return n + QLatin1Char('@') + n + QLatin1String(kFastFaxSuffix);
  default:
    for (const FaxGateway &g : kFaxGateways) {
      if (g.method == gFaxMethod) {
        return n + QLatin1Char('@') + QLatin1String(g.domain);
      }
    }
    return QString();
  }
}

QString FormatSMSText(const QString &text, qint32 method) {
  // The test covers the whole text, so the message goes out either entirely as hex or entirely as
  // plain text, never mixed.
  const bool unicode = mod35Unicode::IsUnicodeText(rt::Variant(text));
  if (method == smsByHttp) {
    // The hex form brings a second request parameter with it. A caller must not percent-encode the
    // whole result, or the "&" would no longer separate the two.
    return unicode
               ? mod35Unicode::TextToUnicodeHex(rt::Variant(text)) + QStringLiteral("&unicode=1")
               : text;
  }
  if (method != smsByEmail) {
    return QString();
  }
  QString out;
  if (unicode) {
    out = kCrLf + QStringLiteral("unicode:1");
    // At 40 digits a line, the cut at 280 leaves at most seven data lines.
    const QString hex = mod35Unicode::TextToUnicodeHex(rt::Variant(text)).left(280);
    for (int i = 0; i < hex.size(); i += 40) {
      out += kCrLf + QStringLiteral("data:") + hex.mid(i, 40);
    }
    return out;
  }
  // The first trim keeps outer blanks from using up the 160 characters; the second removes a blank
  // that the cut may have left at the end.
  const QString body = rt::Trim(rt::Trim(text).left(160));
  // The text's own line breaks are kept as separate groups of pieces. An empty line yields no
  // output, since the inner loop does not run for it.
  for (QString line : body.split(kCrLf)) {
    while (!line.isEmpty()) {
      QString piece = line.left(40);
      QString rest = line.mid(40);
      // A piece boundary never touches a blank: the gateway would drop it.
      while (!rest.isEmpty() &&
             (piece.endsWith(QLatin1Char(' ')) || rest.startsWith(QLatin1Char(' ')))) {
        // Moves one character at a time until both sides of the boundary are non-blank, so a piece
        // can grow beyond 40. In a line of 45 characters whose only blank is the 40th, the piece
        // takes 41 and leaves 4. If only blanks follow, the piece takes them all.
        piece += rest.at(0);
        rest.remove(0, 1);
      }
      // "text:" marks the last piece of a line and "data:" the ones before it. A line of 100
      // characters without blanks gives two data pieces of 40 and a text piece of 20. Each piece
      // starts with its own line break, so the result can be appended directly to the preceding
      // gateway lines.
      out += kCrLf + (rest.isEmpty() ? QStringLiteral("text:") : QStringLiteral("data:")) + piece;
      line = rest;
    }
  }
  return out;
}

rt::Variant FormatSMSPhoneNumber(const QString &phoneNumber) {
  QString digits = gStrings().StripAllExceptDigits(phoneNumber);
  // Only exactly ten digits get the prefix: "(555) 010-2345" becomes 15550102345, while a number
  // that already has eleven digits stays as it is.
  if (gSMSAuto1Prefix && digits.size() == 10) {
    digits.prepend(QLatin1Char('1'));
  }
  return rt::Variant(digits);
}

QString StripAllExceptEmailChars(const QString &text) {
  // Trimmed before the prefix test, because a leading blank would hide "mailto:"; the filter below
  // would then drop only the colon and leave "mailto" stuck to the address.
  QString t = rt::Trim(text);
  if (t.left(7).toUpper() == QLatin1String("MAILTO:")) {
    t = rt::Trim(t.mid(7));
  }
  QString out;
  for (const QChar c : t) {
    if (isEmailChar(c)) {
      out += c;
    }
  }
  return out;
}

bool IsValidEmailAddress(const QString &address) {
  // With exactly one "@" ensured, the split below is unambiguous and indexOf cannot return -1.
  if (address.count(QLatin1Char('@')) != 1) {
    return false;
  }
  const int at = address.indexOf(QLatin1Char('@'));
  if (hasEmptyPiece(address.left(at).split(QLatin1Char('.')))) {
    return false;
  }
  const QStringList domain = address.mid(at + 1).split(QLatin1Char('.'));
  // The domain needs at least one dot, so a bare host name is refused.
  if (domain.size() < 2 || hasEmptyPiece(domain)) {
    return false;
  }
  // The address must survive the clean-up unchanged. This rejects blanks, display names in angle
  // brackets and a "mailto:" prefix, which callers have to remove beforehand.
  return StripAllExceptEmailChars(address) == address;
}

bool RemoveInvalidMAPIRecipients(bool showMessage) {
  mdr::mail::MAPIMessages &message = processHost().mapiMessage();
  QString list;
  for (int i = 0; i < message.RecipCount(); ++i) {
    // Selects the recipient that the following property and Delete calls work on.
    message.setRecipIndex(i);
    const QString name = message.RecipDisplayName();
    if (!IsValidEmailAddress(name)) {
      message.Delete(1);
      report(QStringLiteral("Invalid MAPI recipient '") + name + QStringLiteral("' was removed."),
             showMessage);
      // Leaves the loop at once, since the deletion changes the count and the positions the loop
      // relies on. Only one recipient goes per call; on true the caller can try again, and a
      // further bad one is found then.
      return message.RecipCount() > 0;
    }
    list += QStringLiteral("; ") + name;
  }
  // Every name passed the check here, so the culprit is unknown and the whole list is reported.
  // Returning false stops a caller that retries after each removal. The cut of two characters
  // drops the leading "; ".
  report(QStringLiteral("One or more of the following MAPI recipients are invalid: '") +
             list.mid(2),
         showMessage);
  return false;
}

// The location's own address wins, then the caller's default, then the general reply address. The
// look-up runs even when a default is given, so its database errors can reach the caller in either
// case.
QString LocationReplyEmailAddress(qint32 number, const QString &defaultAddress) {
  const QString value = locationValue(number, QStringLiteral("CoEmailReplyAddress"));
  if (!value.isEmpty()) {
    return value;
  }
  return defaultAddress.isEmpty() ? gEmailSMTPReplyEmail : defaultAddress;
}

QString LocationName(qint32 number) {
  const QString value = locationValue(number, QStringLiteral("CoName"));
  // The business name the opener read for this installation's location.
  return value.isEmpty() ? gBusinessName : value;
}

QString LocationSMSSenderID(qint32 number) {
  const QString value = locationValue(number, QStringLiteral("CoSMSSenderID"));
  return value.isEmpty() ? gSMSSenderID : value;
}

QString LocationRepairStatusURL(qint32 number) {
  // Number 0 is answered without touching the database, so no missing block can raise an error.
  if (number == 0) {
    return QString();
  }
  return locationValue(number, QStringLiteral("CoRepairStatusURLSingle"));
}

QString LookupPageName(qint32 roNo) {
  // The remainder takes the sign of the number in C++, hence qAbs: both 1234567 and -1234567 give
  // "mdr7search.htm".
  return QStringLiteral("mdr") + QString::number(qAbs(roNo % 10)) + QStringLiteral("search.htm");
}

// There are two kinds of link. A location address that does not end in the generic page is a
// pattern whose markers are filled in, with no further check. Otherwise the link points to a
// numbered lookup page, and the order must pass the opt-out and publication checks; if it fails
// one, the plain location address comes back, which may be empty.
QString RepairStatusLink(qint32 roNo, const QString &reference1, const QString &serialNo) {
  const QString generic = QStringLiteral("mdrsearch.htm");
  const QString tmpl = LocationRepairStatusURL(roNo);
  const QString orderNo = mdrmessaging::ZeroPadded(roNo, 8);

  // 13 is the length of the generic page name. The same number cuts that name off further down, so
  // the two must change together.
  if (!tmpl.isEmpty() && tmpl.right(13).toLower() != generic) {
    QString link = tmpl;
    link.replace(QStringLiteral("{{RepairOrderNo}}"), orderNo, Qt::CaseInsensitive);
    // Encoding also turns braces into percent codes, so a reference that itself contains
    // "{{SerialNo}}" is not replaced by the next line.
    link.replace(QStringLiteral("{{Reference1}}"), encodedForLink(reference1), Qt::CaseInsensitive);
    link.replace(QStringLiteral("{{SerialNo}}"), encodedForLink(serialNo), Qt::CaseInsensitive);
    return link;
  }

  const QString reference = mod35General::CleanWebText(reference1, true);
  const QString serial = mod35General::CleanWebText(serialNo, true);
  // The numbered page needs a reference or a serial number besides the order number; without both,
  // only the general address is left.
  if (reference.isEmpty() && serial.isEmpty()) {
    return tmpl;
  }
  const QString n = QString::number(roNo);
  // A customer without a CustInternet row has not asked for the web site:
  // treated as opted out, as the notices treat such customers.
  ado::Recordset optOut = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT CustNoAutoWebSiteRepairStatus FROM RepairOrders") + gNoLockHint +
      QStringLiteral(",CustInternet ") + gNoLockHint + QStringLiteral("WHERE (RONo=") + n +
      QStringLiteral(") AND (ROCustNo=CustNo)"));
  if (optOut.Eof()) {
    return tmpl;
  }
  // An empty flag counts as opted out. It is tested first, so CBool never gets a null.
  const rt::Variant flag = optOut.value(0);
  if (flag.isNull() || rt::CBool(flag)) {
    return tmpl;
  }
  const auto recent = [](const char *column) {
    return QStringLiteral("(") + mod35General::SQLDaysSince(QString::fromLatin1(column)) +
           QStringLiteral("<90)");
  };
  // One of three things is enough: a status equivalent below 28 other than 20 and 24, a total that
  // differs from the amount paid, or an approval, completion or payment less than 90 days ago. A
  // settled order with equivalent 28 therefore qualifies only through a recent date.
  ado::Recordset published = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT RONo FROM RepairOrders") + gNoLockHint + QStringLiteral(",Statuses ") +
      gNoLockHint + QStringLiteral("WHERE (RONo=") + n +
      QStringLiteral(") AND (ROStatus=StaNumber) AND (((StaEquivalent<>20) AND "
                     "(StaEquivalent<>24) AND (StaEquivalent<28)) OR (ROGrandTotal<>ROAmountPaid) "
                     "OR ") +
      recent("RODateEstimateApproved") + QStringLiteral(" OR ") + recent("RODateRepairCompleted") +
      QStringLiteral(" OR ") + recent("RODatePaid") + QLatin1Char(')'));
  if (published.Eof()) {
    return tmpl;
  }
  // With a location address, only its page name is exchanged and the folder before it is kept.
  // Without one, the base comes from the web site settings.
  QString link = tmpl.isEmpty() ? webSiteAddress() + QLatin1Char('/') + LookupPageName(roNo)
                                : tmpl.left(tmpl.size() - 13) + LookupPageName(roNo);
  link += QLatin1Char('?') + orderNo;
  if (!reference.isEmpty()) {
    link += QStringLiteral("??") + reference;
  } else {
    link += QLatin1Char('?') + serial + QLatin1Char('?');
  }
  return link;
}

} // namespace mod35Comm
