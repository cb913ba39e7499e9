/*
 * Holds the rules behind the communication settings: the fixed choice lists, the layout that
 * follows from each choice, and the checks and texts for test messages. Two kinds of number run
 * through it and must not be mixed: positions in the e-mail method lists, and codes kept beside
 * the text of the fax, SMS and SSL entries. The fax and SMS rules set runGatewayRule where the
 * e-mail gateway matters, and GatewayRule works out servers, encryption and port from a position.
 * The results are returned as values, so applying them is left to the caller.
 */
#include "commsetup/CommunicationRules.h"

#include "core/clsStrings.h"
#include "environment/MakerAddresses.h"
#include "environment/clsPing.h"
#include "messaging/cls35SMSOutgoingEnvelopeHTTP.h"
#include "messaging/mod35Comm.h"

#include <algorithm>

namespace commsetup {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

// The order is part of the contract, because GatewayRule switches on the position: 1 is MAPI, 2
// SMTP, 3 Gmail and 4 Hotmail. Inserting or moving an entry means changing that switch and
// SSLTypeItems too.
QStringList EmailMethodItems() {
  return {QStringLiteral("None"), QStringLiteral("MAPI"), QStringLiteral("SMTP"),
          QStringLiteral("Gmail"), QStringLiteral("Windows Live Hotmail")};
}

// Only the text at position 0 differs, so the other positions mean the same in both lists.
QStringList ChannelEmailMethodItems() {
  QStringList items = EmailMethodItems();
  items[0] = QStringLiteral("Same as E-mail settings");
  return items;
}

// The codes do not follow the list order: Interfax is at position 3 with code 8. Convert with
// PositionOfCode and do not use a code as an index.
const QList<CodeItem> &FaxMethodItems() {
  static const QList<CodeItem> items = {
      {QStringLiteral("None"), 0},
      {QStringLiteral("Data Fabrication ClickFax Internet Fax Service (via e-mail)"), 4},
      {QStringLiteral("EasyLink RapidFax Internet Fax Service (via e-mail)"), 11},
      {QStringLiteral("Interfax Internet Fax Service (via e-mail)"), 8},
      {QStringLiteral("j2 eFax Internet Fax Service (via e-mail)"), 5},
      {QStringLiteral("j2 jConnect Internet Fax Service (via e-mail)"), 9},
      {QStringLiteral("Microsoft Fax (via MAPI e-mail)"), 2},
      {QStringLiteral("Opentext Right Fax (via MAPI e-mail)"), 3},
      {QStringLiteral("Protus MyFax Internet Fax Service (via e-mail)"), 10},
      {QStringLiteral("Quadrant Software FastFax (via e-mail)"), 6},
      {QStringLiteral("RingCentral Internet Fax Service (via e-mail)"), 14},
      {QStringLiteral("Send2Fax Internet Fax Service (via e-mail)"), 12},
      {QStringLiteral("Venali Internet Fax Service (via e-mail)"), 13}};
  return items;
}

const QList<CodeItem> &SMSMethodItems() {
  static const QList<CodeItem> items = {
      {QStringLiteral("None"), 0},
      {QStringLiteral("Clickatell Mobile Messaging Internet SMS Service (via e-mail)"), 1},
      {QStringLiteral("Clickatell Mobile Messaging Internet SMS Service (via HTTP)"), 2}};
  return items;
}

QStringList ProxyTypeItems() {
  return {QStringLiteral("No Firewall"), QStringLiteral("SOCKS 4 Compliant Firewall"),
          QStringLiteral("SOCKS 5 Compliant Firewall")};
}

// The first entry matters as well as the set, since selectSSL falls back to it. The list must not
// be empty for any position.
QList<CodeItem> SSLTypeItems(int gatewayPosition) {
  const CodeItem none{QStringLiteral("None"), 0}, ssl{QStringLiteral("SSL"), 1},
      tls{QStringLiteral("TLS"), 2};
  switch (gatewayPosition) {
  case 3:
    return {ssl, tls};
  case 4:
    return {tls};
  default:
    return {none, ssl, tls};
  }
}

QString GmailSMTPHost() {
  return QStringLiteral("smtp.gmail.com");
}
QString GmailAlternateSMTPHost() {
  return QStringLiteral("smtp.googlemail.com");
}
QString HotmailSMTPHost() {
  return QStringLiteral("smtp.live.com");
}

// The built-in address is only the default handed to the installation setting, whose name ends in
// the code, as in FaxServiceWebSite8. Code 0 and unknown codes give an empty text.
QString FaxServiceWebSite(int code) {
  static const QList<QPair<int, const char *>> sites = {
      {4, "https://www.clickfax.com/"},
      {11, "https://www.rapidfax.com/"},
      {8, "https://www.interfax.net/"},
      {5, "https://www.efax.com/"},
      {9, "https://www.j2.com/"},
      {2, "https://support.microsoft.com/windows/fax-and-scan"},
      {3, "https://www.opentext.com/products/rightfax"},
      {10, "https://www.myfax.com/"},
      {6, "https://www.quadrantsoftware.com/"},
      {14, "https://www.ringcentral.com/fax.html"},
      {12, "https://www.send2fax.com/"},
      {13, "https://www.venali.com/"}};
  for (const auto &s : sites) {
    if (s.first == code) {
      return makeraddresses::InstallationSetting(QStringLiteral("FaxServiceWebSite") +
                                                     QString::number(code),
                                                 QString::fromLatin1(s.second));
    }
  }
  return QString();
}

// Both Clickatell codes share one sign-up address; other codes give an empty text.
QString SMSServiceWebSite(int code) {
  if (code != 1 && code != 2) {
    return QString();
  }
  return makeraddresses::InstallationSetting(QStringLiteral("SMSGatewaySignUpAddress"),
                                             gSMSGatewayWebSite);
}

std::optional<int> PortForSSLType(int sslCode) {
  switch (sslCode) {
  case 0:
    return 25;
  case 1:
    return 465;
  case 2:
    return 587;
  default:
    return std::nullopt;
  }
}

namespace {

// Selects the entry with the kept code, else the first entry, and sets the
// port of what is selected (a code without a port keeps the port).
void selectSSL(GatewayLayout &g, int position, int kept, int currentPort) {
  g.rebuildSSL = true;
  g.sslItems = SSLTypeItems(position);
  // The fallback is set first and replaced only on a match. At position 4, a kept code of 1 is not
  // offered, so TLS stays selected.
  g.sslCode = g.sslItems.first().code;
  for (const CodeItem &i : g.sslItems) {
    if (i.code == kept) {
      g.sslCode = kept;
      break;
    }
  }
  // Each code SSLTypeItems offers today has a port, so the current port matters only if an entry
  // without one is added.
  g.port = PortForSSLType(g.sslCode).value_or(currentPort);
}

} // namespace

// Each case starts from a default layout and sets only what differs. Position 0 returns that
// default, while a position outside 0 to 4 returns no value, so the caller can tell "None" from an
// unknown choice.
std::optional<GatewayLayout> GatewayRule(int position, std::optional<int> currentSSLCode,
                                         const QString &currentServerListText,
                                         bool hasWriteAccess) {
  GatewayLayout g;
  switch (position) {
  case 0:
    return g;
  case 1:
    g.showMAPI = true;
    return g;
  case 2:
    g.showSMTP = true;
    // With no code selected yet this takes 0, which gives port 25.
    selectSSL(g, 2, currentSSLCode.value_or(0), 25);
    g.sslEnabled = g.authEnabled = g.portEnabled = hasWriteAccess;
    return g;
  case 3: {
    g.showSMTP = true;
    g.showServerText = false;
    g.showServerList = true;
    g.serverListItems = {GmailSMTPHost(), GmailAlternateSMTPHost()};
    // Only the exact alternate host survives; text left over from another method falls back to the
    // main host.
    g.serverListSelection = currentServerListText == GmailAlternateSMTPHost()
                                ? GmailAlternateSMTPHost()
                                : GmailSMTPHost();
    g.serverListEnabled = hasWriteAccess;
    int kept = currentSSLCode.value_or(1);
    // Position 3 does not offer "None", so coming from SMTP with code 0 selects SSL and port 465.
    // A kept code of 2 stays TLS with port 587.
    if (kept == 0) {
      kept = 1;
    }
    selectSSL(g, 3, kept, 25);
    // Only the server list and the SSL list follow the write access here; authEnabled and
    // portEnabled keep the layout's defaults.
    g.sslEnabled = hasWriteAccess;
    g.authChecked = true;
    return g;
  }
  case 4:
    g.showSMTP = true;
    g.showServerText = false;
    g.showServerList = true;
    g.serverListItems = {HotmailSMTPHost()};
    g.serverListSelection = HotmailSMTPHost();
    // TLS is the one entry at this position, so the port is 587 whatever was selected before.
    selectSSL(g, 4, 2, 25);
    g.authChecked = true;
    return g;
  default:
    return std::nullopt;
  }
}

bool AccountFieldsEnabled(bool authenticationChecked, bool hasWriteAccess) {
  return authenticationChecked && hasWriteAccess;
}

// A code that is not in the list is treated like the services that go by e-mail, unlike
// SMSMethodRule, which marks it as not known.
FaxMethodLayout FaxMethodRule(int code) {
  FaxMethodLayout f;
  if (code == 0) {
    return f;
  }
  f.internetEnabled = true;
  f.showGatewayList = true;
  f.runGatewayRule = true;
  // These two are the MAPI fax methods, so the gateway is fixed to position 1, MAPI, and
  // gatewayListEnabled keeps its default.
  if (code == 2 || code == 3) {
    f.forcedGateway = 1;
  } else {
    f.gatewayListEnabled = true;
  }
  return f;
}

SMSMethodLayout SMSMethodRule(int code) {
  SMSMethodLayout s;
  switch (code) {
  case 0:
    return s;
  case 1:
  case 2:
    s.internetEnabled = true;
    // Code 2 sends over HTTP and has no e-mail gateway to choose, but it needs the account fields
    // just as code 1 does.
    s.showGatewayList = code == 1;
    s.showAccount = true;
    s.runGatewayRule = true;
    return s;
  default:
    s.known = false;
    return s;
  }
}

bool SMTPTestEnabled(const QString &servers, const QString &replyEmail) {
  return !servers.trimmed().isEmpty() && !replyEmail.trimmed().isEmpty();
}

// The phone is judged by its digits, so a number field holding only punctuation or letters keeps
// the test off.
bool SMSTestEnabled(const QString &user, const QString &password, const QString &networkID,
                    const QString &testPhone) {
  return !user.trimmed().isEmpty() && !password.trimmed().isEmpty() &&
         !networkID.trimmed().isEmpty() && !gStrings().StripAllExceptDigits(testPhone).isEmpty();
}

// The check runs on the filtered address, not on the typed text, so callers must go on with the
// returned address. An empty result is accepted and means no proxy address.
ProxyCheck CheckProxyAddress(const QString &typed) {
  ProxyCheck c;
  c.address = clsPing::StripAllExceptIPv4AddressChars(typed);
  c.accepted = c.address.isEmpty() || clsPing::IsValidIPv4Address(c.address);
  return c;
}

// The maximum is applied last and wins if the limits are crossed: value 5 with minimum 10 and
// maximum 3 gives 3.
int ClampToRange(int value, int minimum, int maximum) {
  return std::min(std::max(value, minimum), maximum);
}

// With 5 entries, -1 and 5 both give 0. An empty list gives 0 too, so check for that before using
// it as an index.
int ListPosition(int stored, int count) {
  return stored >= 0 && stored < count ? stored : 0;
}

// An unknown code gives 0, which is "None" in the fax and SMS lists but SSL in the list for
// gateway position 3.
int PositionOfCode(const QList<CodeItem> &items, int code) {
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (items[i].code == code) {
      return int(i);
    }
  }
  return 0;
}

// Works on its own copy of the list. The stable sort keeps names that differ only in letter case
// in their given order.
QStringList SortedPrinterNames(QStringList names) {
  std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return names;
}

// Only the current side is trimmed, so the starting addresses must already be trimmed. A starting
// list that is too short reads as empty text at the end, so a new blank field is no change.
bool ReplyAddressesChanged(const QStringList &starting, const QStringList &current) {
  for (qsizetype i = 0; i < current.size(); ++i) {
    if (current[i].trimmed() != starting.value(i)) {
      return true;
    }
  }
  return false;
}

QString ChangedReplyEmailNotice() {
  return QStringLiteral("You have just changed one or more of your reply e-mail addresses.") +
         kCrLf + kCrLf +
         QStringLiteral("You may also want to change your reply e-mail addresses under Setup "
                        "Communication Options in the Vavarazo Rozezuv and under Setup Business "
                        "Locations in the main Mendora program.");
}

// Two blank folders do not conflict; otherwise the trimmed texts must be identical.
bool FolderPairConflicts(const QString &temporary, const QString &permanent) {
  const QString t = temporary.trimmed();
  return !t.isEmpty() && t == permanent.trimmed();
}

// With the prefix on, (555) 123-4567 becomes 15551234567. A number of 11 digits is left as it is,
// so the 1 is not added twice.
QString PrepareTestNumber(const QString &typed, bool auto1Prefix) {
  const QString digits = gStrings().StripAllExceptDigits(typed);
  return auto1Prefix && digits.size() == 10 ? QLatin1Char('1') + digits : digits;
}

// Position 0 means the e-mail settings are shared, which selects channel 0; each other position
// uses channel 2.
int SMSGatewayChannel(int smsEmailMethodPosition) {
  return smsEmailMethodPosition == 0 ? 0 : 2;
}

// Position 1 is MAPI in both method lists. At position 0 the SMS side has no method of its own, so
// the general e-mail method decides.
bool SMSTransportIsMAPI(int smsEmailMethodPosition, int emailMethodPosition) {
  return smsEmailMethodPosition == 1 || (smsEmailMethodPosition == 0 && emailMethodPosition == 1);
}

QString SMSTestText(int smsMethodCode) {
  return smsMethodCode == mod35Comm::smsByHttp
             ? QStringLiteral("This is a test SMS sent by Mendora via Clickatell HTTP. You may "
                              "delete this message.")
             : QStringLiteral("This is a test SMS sent by Mendora via Clickatell SMTP. You may "
                              "delete this message.");
}

// Builds one "name:value" line per setting and puts the message text last. The "from" line is left
// out when the sender is blank. The network ID and the number go in as given, so stray spaces
// around them would reach the mail.
QString SMSGatewayEmailBody(const QString &networkID, const QString &senderID, const QString &user,
                            const QString &password, const QString &number, const QString &text) {
  QString body = QStringLiteral("api_id:") + networkID + kCrLf;
  if (!senderID.trimmed().isEmpty()) {
    body += QStringLiteral("from:") + senderID.trimmed() + kCrLf;
  }
  body += QStringLiteral("user:") + user.trimmed() + kCrLf + QStringLiteral("password:") +
          password.trimmed() + kCrLf + QStringLiteral("mo:1") + kCrLf + QStringLiteral("to:") +
          number + kCrLf;
  return body + mod35Comm::FormatSMSText(text, mod35Comm::smsByEmail);
}

} // namespace commsetup
