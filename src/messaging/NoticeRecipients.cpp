/*
 * Turns the recipient letters in a status row's settings into the address or number lists of one
 * notice channel. FindNoticeRecipients collects the settings and asks a Resolver once for each
 * letter that occurs in them. It then appends the answer to every list whose setting names that
 * letter. Technician results go to one list per field, customer results to one per field and
 * language. Look-ups draw on the order row, the status row and the shop read connection, and a
 * letter that finds nobody leaves the lists as they were.
 */
#include "messaging/NoticeRecipients.h"

#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "environment/mod35General.h"
#include "messaging/MessagingGlobals.h"

#include <QStringList>

namespace mdrnotices {

namespace {

// What one letter finds: the technician result and one customer result per
// language.
struct LetterResult {
  // Carries no language, unlike the customer results. The letters J to N can fill both sides, and
  // the caller picks the side by the setting that names the letter.
  QString tech;
  QString cust[kLanguageCount];
};

// The recipient letters of a setting: the upper-case letters "A" to "N".
bool names(const QString &setting, QChar letter) {
  return setting.contains(letter, Qt::CaseSensitive);
}

// The text may itself be a list: "a" and then "b;c" gives "a;b;c". Duplicates are kept.
void append(QString &list, const QString &text) {
  list = list.isEmpty() ? text : list + QLatin1Char(';') + text;
}

QString settingText(const ado::Recordset &status, const QString &column) {
  return rt::TextOf(status.value(column));
}

QString fromTables(const QStringList &tables) {
  return mdrmessaging::FromTables(tables);
}

// A missing flag counts as opted out, so a customer gets automatic notices only when the flag is
// there and false.
bool optedOut(const rt::Variant &flag) {
  return flag.isNull() || flag.isEmpty() || rt::CBool(flag);
}

class Resolver {
public:
  // Both rows are held by reference and must outlive the resolver.
  Resolver(qint32 roNo, const ado::Recordset &order, const ado::Recordset &status, int channel,
           const QString &action)
      : n_(QString::number(roNo)), order_(order), status_(status), channel_(channel),
        action_(action) {}

  LetterResult lookUp(QChar letter) {
    LetterResult r;
    const char c = char(letter.unicode());
    const bool email = channel_ == chEmail;
    const bool sms = channel_ == chSMS;
    switch (c) {
    case 'A':
    case 'B':
      if (channel_ != chFax) {
        // A and B differ only in the order column that supplies the technician's initials.
        const QString initials = rt::TextOf(order_.value(
            c == 'A' ? QStringLiteral("ROEstimatedBy") : QStringLiteral("ROTechnician")));
        r.tech = firstValue(QStringLiteral("SELECT ") + techColumn() + fromTables({"Technicians"}) +
                            QStringLiteral("WHERE TechInitials='") +
                            mod35General::QuoteSQLText(initials) + QLatin1Char('\''));
      }
      break;
    case 'C':
      if (channel_ != chFax) {
        // firstValue reads just the first row, so the descending sort selects the technician of
        // the step with the highest ROSort. If that technician has no address, no earlier step is
        // tried.
        r.tech = firstValue(
            QStringLiteral("SELECT ") + techColumn() + fromTables({"RODetails", "Technicians"}) +
            QStringLiteral("WHERE (RONo=") + n_ +
            QStringLiteral(") AND (ROStepTechnician=TechInitials) AND (SessionID=0) "
                           "ORDER BY ROSort DESC"));
      }
      break;
    case 'D':
    case 'F':
      customer(r, c == 'D');
      break;
    case 'E':
    case 'G':
      contacts(r, c == 'E');
      break;
    case 'H':
      if (email) {
        r.tech = firstValue(QStringLiteral("SELECT VendEmail") + fromTables({"Vendors"}) +
                            QStringLiteral("WHERE VendNo=") + vendor());
      }
      break;
    case 'I':
      if (email || sms) {
        const QString column =
            email ? QStringLiteral("VendContactEmail") : QStringLiteral("VendContactPhoneMobile");
        // Unlike H, this takes all matching contacts, in name order, and joins them into one list.
        ado::Recordset rs = gShopReadConnection.OpenReadOnly(
            QStringLiteral("SELECT ") + column + fromTables({"VendorContacts"}) +
            QStringLiteral("WHERE (VendNo=") + vendor() + QStringLiteral(") AND (") + column +
            QStringLiteral("<>'') AND (SessionID=0) ORDER BY "
                           "VendContactName,VendContactKey"));
        QStringList entries;
        for (; !rs.Eof(); rs.MoveNext()) {
          entries << clean(rs.value(0));
        }
        r.tech = entries.join(QLatin1Char(';'));
      }
      break;
    case 'J':
    case 'K':
    case 'L':
    case 'M': {
      // The letter selects the reference field: for L, 'L' - 'J' is 2, and added to '1' gives '3',
      // so ROReference3 is read. The cleaning reduces the free text to what the channel can use.
      const QString v = clean(order_.value(QStringLiteral("ROReference") + QChar(c - 'J' + '1')));
      r.tech = v;
      // A reference field has no language of its own, so its value goes to the English list. N
      // does the same below.
      r.cust[nlEnglish] = v;
      break;
    }
    case 'N':
      if (channel_ != chFax) {
        // The column name is put together from channel and action: for e-mail it is
        // StaTechCustomEmail followed by the action word. Fax reads only the customer column.
        r.tech =
            clean(status_.value(QStringLiteral("StaTechCustom") + ChannelWord(channel_) + action_));
      }
      r.cust[nlEnglish] =
          clean(status_.value(QStringLiteral("StaCustCustom") + ChannelWord(channel_) + action_));
      break;
    default:
      break;
    }
    return r;
  }

private:
  // Every address or number a look-up returns passes through here. Outside e-mail only the digits
  // stay, so 555-0100 becomes 5550100 and a text without digits becomes empty.
  QString clean(const rt::Variant &value) const {
    const QString text = rt::TextOf(value);
    return channel_ == chEmail ? mod35General::CleanEmailAddress(text)
                               : gStrings().StripAllExceptDigits(text);
  }

  QString techColumn() const {
    return channel_ == chEmail ? QStringLiteral("TechEmail") : QStringLiteral("TechPhoneMobile");
  }

  QString vendor() const {
    // The conversion to a number is what lets the value go into the SQL without quotes.
    return QString::number(rt::CLng(order_.value(QStringLiteral("ROSubcontractVendNo"))));
  }

  // Only the first row counts, so a query that can match several rows must sort the wanted one to
  // the top. No row gives an empty text.
  QString firstValue(const QString &sql) const {
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(sql);
    return rs.Eof() ? QString() : clean(rs.value(0));
  }

  // The channel's column of a customer or contact row and its opt-out flag.
  QString customerColumn() const {
    switch (channel_) {
    case chEmail:
      return QStringLiteral("CustEmail");
    case chSMS:
      return QStringLiteral("CustPhoneMobile");
    default:
      return QStringLiteral("CustFax");
    }
  }
  QString orderColumn() const {
    switch (channel_) {
    case chEmail:
      return QStringLiteral("ROEmail");
    case chSMS:
      return QStringLiteral("ROPhoneMobile");
    default:
      return QStringLiteral("ROFax");
    }
  }
  QString contactColumn() const {
    switch (channel_) {
    case chEmail:
      return QStringLiteral("CustContactEmail");
    case chSMS:
      return QStringLiteral("CustContactPhoneMobile");
    default:
      return QStringLiteral("CustContactFax");
    }
  }
  // For SMS this gives CustNoAutoSMS for the order's own customer and CustNoAutoSMSBillTo for the
  // bill-to customer, so the two roles have separate flags.
  QString optOutColumn(bool ownCustomer) const {
    return QStringLiteral("CustNoAuto") + ChannelWord(channel_) +
           (ownCustomer ? QString() : QStringLiteral("BillTo"));
  }
  // Starts the WHERE clause, so callers add further conditions with AND. The query must name
  // RepairOrders, Customers and CustInternet in its FROM part.
  QString customerJoin(bool ownCustomer) const {
    return QStringLiteral("WHERE (RONo=") + n_ + QStringLiteral(") AND (") +
           (ownCustomer ? QStringLiteral("ROCustNo") : QStringLiteral("ROBillingNo")) +
           QStringLiteral("=Customers.CustNo) AND (Customers.CustNo=CustInternet.CustNo)");
  }

  // D (the order's customer: the order's own value first) and F (the bill-to
  // customer). A customer without a CustInternet row is not found.
  void customer(LetterResult &r, bool ownCustomer) {
    // The order's own address column is selected only for D, and the code below reads it only in
    // that case.
    const QString columns =
        ownCustomer ? orderColumn() + QLatin1Char(',') + customerColumn() +
                          QStringLiteral(",CustLanguage,") + optOutColumn(true)
                    : customerColumn() + QStringLiteral(",CustLanguage,") + optOutColumn(false);
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(
        QStringLiteral("SELECT ") + columns +
        fromTables({"RepairOrders", "Customers", "CustInternet"}) + customerJoin(ownCustomer));
    // The opt-out is tested before any address is read, so it also blocks an address entered on
    // the order itself.
    if (rs.Eof() || optedOut(rs.value(optOutColumn(ownCustomer)))) {
      return;
    }
    const int language = LanguageOfCode(rt::TextOf(rs.value(QStringLiteral("CustLanguage"))));
    // An unknown language code drops the customer; going on would index the result array with -1.
    if (language < 0) {
      return;
    }
    QString value;
    if (ownCustomer) {
      value = clean(rs.value(orderColumn()));
    }
    // The test follows the cleaning, so a phone field on the order holding only words falls back
    // to the customer's number.
    if (value.isEmpty()) {
      value = clean(rs.value(customerColumn()));
    }
    r.cust[language] = value;
  }

  // E and G: the contacts of the order's or the bill-to customer.
  void contacts(LetterResult &r, bool ownCustomer) {
    const QString optOut = optOutColumn(ownCustomer);
    // The loop below reads the language as column 0 and the contact's address as column 1, so the
    // order of the selected columns matters.
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(
        QStringLiteral("SELECT CustLanguage,") + contactColumn() + QLatin1Char(',') + optOut +
        fromTables({"RepairOrders", "Customers", "CustInternet", "CustomerContacts"}) +
        customerJoin(ownCustomer) +
        QStringLiteral(" AND (Customers.CustNo=CustomerContacts.CustNo) AND (") + contactColumn() +
        QStringLiteral("<>'') AND (SessionID=0) ORDER BY "
                       "CustomerContacts.CustContactName,CustContactKey"));
    QStringList entries[kLanguageCount];
    bool found[kLanguageCount] = {false, false, false};
    for (; !rs.Eof(); rs.MoveNext()) {
      // The flag is the customer's, not the contact's: opting out silences the contacts too.
      if (optedOut(rs.value(optOut))) {
        continue;
      }
      const int language = LanguageOfCode(rt::TextOf(rs.value(0)));
      if (language < 0) {
        continue;
      }
      entries[language] << clean(rs.value(1));
      found[language] = true;
    }
    for (int l = 0; l < kLanguageCount; ++l) {
      // Languages without a contact keep their empty text, which the caller skips.
      if (found[l]) {
        r.cust[l] = entries[l].join(QLatin1Char(';'));
      }
    }
  }

  QString n_;
  const ado::Recordset &order_;
  const ado::Recordset &status_;
  int channel_;
  QString action_;
};

} // namespace

// The word becomes part of column names such as StaCustSMSTo and CustNoAutoFax, so its spelling
// must match the database.
QString ChannelWord(int channel) {
  switch (channel) {
  case chEmail:
    return QStringLiteral("Email");
  case chSMS:
    return QStringLiteral("SMS");
  case chFax:
    return QStringLiteral("Fax");
  default:
    return QString();
  }
}

// English has the empty code, and so does any number that is not a known language.
QString LanguageCode(int language) {
  switch (language) {
  case nlFrench:
    return QStringLiteral("F");
  case nlSpanish:
    return QStringLiteral("S");
  default:
    return QString();
  }
}

// The reverse of LanguageCode, except that an unknown code gives -1. Callers must test for that
// before using the result as an index.
int LanguageOfCode(const QString &code) {
  if (code.isEmpty()) {
    return nlEnglish;
  }
  if (code == QLatin1String("F")) {
    return nlFrench;
  }
  if (code == QLatin1String("S")) {
    return nlSpanish;
  }
  return -1;
}

NoticeRecipientLists FindNoticeRecipients(qint32 roNo, const ado::Recordset &order,
                                          const ado::Recordset &status, int channel,
                                          const QString &action) {
  const bool email = channel == chEmail;
  const QString ch = ChannelWord(channel);
  // The fax channel has no technician settings: its technician letters find
  // nobody anyway.
  const QString techTo =
      channel == chFax
          ? QString()
          : settingText(status, QStringLiteral("StaTech") + ch + QStringLiteral("To") + action);
  const QString custTo =
      settingText(status, QStringLiteral("StaCust") + ch + QStringLiteral("To") + action);
  QString techCC, techBCC, custCC, custBCC;
  // Only e-mail has copy settings. For the other channels these four stay empty, so no letter
  // matches them and the copy lists stay empty.
  if (email) {
    techCC = settingText(status, QStringLiteral("StaTechEmailCC") + action);
    techBCC = settingText(status, QStringLiteral("StaTechEmailBCC") + action);
    custCC = settingText(status, QStringLiteral("StaCustEmailCC") + action);
    custBCC = settingText(status, QStringLiteral("StaCustEmailBCC") + action);
  }
  // Used only to see whether a letter occurs at all. A letter named in both To and CC is thus
  // looked up once, and an unused one costs no query.
  const QString selection = techTo + custTo + techCC + techBCC + custCC + custBCC;

  NoticeRecipientLists lists;
  Resolver resolver(roNo, order, status, channel, action);
  // The lists follow the alphabet, not the order in the setting: a technician setting of "HA" puts
  // the result of A before that of H.
  for (char c = 'A'; c <= 'N'; ++c) {
    const QChar letter = QLatin1Char(c);
    if (!names(selection, letter)) {
      continue;
    }
    const LetterResult r = resolver.lookUp(letter);
    // Skipping empty results keeps stray semicolons out of the lists.
    if (!r.tech.isEmpty()) {
      if (names(techTo, letter)) {
        append(lists.techTo, r.tech);
      }
      if (names(techCC, letter)) {
        append(lists.techCC, r.tech);
      }
      if (names(techBCC, letter)) {
        append(lists.techBCC, r.tech);
      }
    }
    // One letter can add to several lists, since To, CC and BCC are tested separately for each
    // language that has a result.
    for (int l = 0; l < kLanguageCount; ++l) {
      if (r.cust[l].isEmpty()) {
        continue;
      }
      if (names(custTo, letter)) {
        append(lists.custTo[l], r.cust[l]);
      }
      if (names(custCC, letter)) {
        append(lists.custCC[l], r.cust[l]);
      }
      if (names(custBCC, letter)) {
        append(lists.custBCC[l], r.cust[l]);
      }
    }
  }
  return lists;
}

} // namespace mdrnotices
