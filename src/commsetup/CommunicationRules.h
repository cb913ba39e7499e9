#pragma once
// The rules of the communication setup's pages as pure functions: the code
// lists, what a channel's gateway choice shows and enables, what the fax and
// SMS method choices show, the port of a secure connection type, when the
// test buttons may be used, the proxy address check, the stored values put
// back into range, and the texts of the SMS test. The window applies them.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace commsetup {

// --- Code lists.

struct CodeItem {
  QString text;
  int code;
};
// The e-mail gateway list of the e-mail page ("None" ...), and of the fax and
// SMS pages ("Same as E-mail settings" ...); the position is the code.
QStringList EmailMethodItems();
QStringList ChannelEmailMethodItems();
// "None" first, then the services in the order the list shows them.
const QList<CodeItem> &FaxMethodItems();
const QList<CodeItem> &SMSMethodItems();
QStringList ProxyTypeItems();
// The secure connection types of a gateway (position 2 SMTP, 3 Gmail,
// 4 Windows Live Hotmail).
QList<CodeItem> SSLTypeItems(int gatewayPosition);

// The public SMTP hosts of the two mail providers the gateway lists offer.
QString GmailSMTPHost();
QString GmailAlternateSMTPHost();
QString HotmailSMTPHost();

// The web site of a fax service (empty for "None" and codes without one)
// and the SMS gateway's sign-up page (empty for "None"); installation
// settings may name others.
QString FaxServiceWebSite(int faxMethodCode);
QString SMSServiceWebSite(int smsMethodCode);

// --- Gateway frames of a channel.

struct GatewayLayout {
  bool showSMTP = false;
  bool showMAPI = false;
  // The server: the text box, or the provider's list in its place.
  bool showServerText = true;
  bool showServerList = false;
  QStringList serverListItems;
  QString serverListSelection; // copied into the server text box
  bool serverListEnabled = false;
  // The rebuilt secure connection list, its selected code and the port that
  // selecting it sets.
  bool rebuildSSL = false;
  QList<CodeItem> sslItems;
  int sslCode = 0;
  bool sslEnabled = false;
  int port = 25;
  bool portEnabled = false;
  // Checked (and locked) by the provider presets; otherwise kept.
  std::optional<bool> authChecked;
  bool authEnabled = false;
};
// The frames after choosing the gateway at position (0 none or "Same as
// E-mail settings", 1 MAPI, 2 SMTP, 3 Gmail, 4 Windows Live Hotmail), from
// the selected secure connection code (none selected: no value) and the
// provider list's current text. Other positions change nothing (no value).
std::optional<GatewayLayout> GatewayRule(int position, std::optional<int> currentSSLCode,
                                         const QString &currentServerListText, bool hasWriteAccess);

// The port a secure connection type sets; no value for an unknown code.
std::optional<int> PortForSSLType(int sslCode);

// The user name and password boxes follow the authentication box.
bool AccountFieldsEnabled(bool authenticationChecked, bool hasWriteAccess);

// --- Fax and SMS methods.

struct FaxMethodLayout {
  bool internetEnabled = false;
  bool showGatewayList = false;
  bool gatewayListEnabled = false;
  std::optional<int> forcedGateway; // the MAPI services lock the list at "MAPI"
  bool runGatewayRule = false;      // false: both gateway frames hidden
};
FaxMethodLayout FaxMethodRule(int faxMethodCode);

struct SMSMethodLayout {
  bool known = true; // false: a code without a layout, nothing changes
  bool internetEnabled = false;
  bool showGatewayList = false;
  bool showAccount = false; // account fields, prefix box, test number and button
  bool runGatewayRule = false;
};
SMSMethodLayout SMSMethodRule(int smsMethodCode);

// --- Buttons.

bool SMTPTestEnabled(const QString &servers, const QString &replyEmail);
bool SMSTestEnabled(const QString &user, const QString &password, const QString &networkID,
                    const QString &testPhone);

// --- Proxy.

struct ProxyCheck {
  QString address; // what the box holds after the check
  bool accepted = true;
};
ProxyCheck CheckProxyAddress(const QString &typed);
constexpr int kDefaultProxyPort = 1080;

// --- Loading stored values.

// A stored number put into a box's range.
int ClampToRange(int value, int minimum, int maximum);
// A stored list position: one beyond the list shows the first entry, so a
// bad value never keeps the window from opening.
int ListPosition(int stored, int count);
// The position of the entry with the code (the first entry when none has it).
int PositionOfCode(const QList<CodeItem> &items, int code);
// The printers in the order the list shows them (case-insensitive).
QStringList SortedPrinterNames(QStringList names);

// --- Save.

// Whether any of the four reply addresses differs, trimmed, from what the
// window showed when it was filled.
bool ReplyAddressesChanged(const QStringList &starting, const QStringList &current);
QString ChangedReplyEmailNotice();
// The temporary and permanent folder of a pair may not be one folder.
bool FolderPairConflicts(const QString &temporary, const QString &permanent);

// --- SMS test.

// The digits of the test number, "1" in front of exactly ten digits when
// the prefix box is ticked.
QString PrepareTestNumber(const QString &typed, bool auto1Prefix);
// The channel whose gateway frames the gateway e-mail uses, and whether it
// goes by MAPI (SMTP otherwise).
int SMSGatewayChannel(int smsEmailMethodPosition);
bool SMSTransportIsMAPI(int smsEmailMethodPosition, int emailMethodPosition);
QString SMSTestText(int smsMethodCode);
// The gateway e-mail of the test: its header lines (the network ID as typed,
// the other values trimmed, no "from:" line for a blank sender ID), then the
// message lines of the text.
QString SMSGatewayEmailBody(const QString &networkID, const QString &senderID, const QString &user,
                            const QString &password, const QString &number, const QString &text);

} // namespace commsetup
