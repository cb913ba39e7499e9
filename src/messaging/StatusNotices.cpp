// The notices a repair order's new status queues: per channel (e-mail, SMS,
// fax) one row for the technicians and one per customer language.
#include "app/mod35Scheduler.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "messaging/MessageQueueRows.h"
#include "messaging/MessagingGlobals.h"
#include "messaging/NoticeRecipients.h"
#include "messaging/mod35PrintFormsNotices.h"

#include <stdexcept>

namespace mod35PrintForms {

namespace {

using mdrnotices::kLanguageCount;

// The columns of the field row, named as the merge fields. The bill-to
// fields come from the order itself or from its bill-to customer.
QString fieldColumns(bool billToSelf) {
  // Each alias is the name a notice template uses for the field, so renaming one leaves the
  // templates that use it without a value. One column may feed two names: CoProvince fills both
  // LocationProvince and LocationState.
  QStringList c = {"CoAddress1 AS LocationAddress1",
                   "CoAddress2 AS LocationAddress2",
                   "CoCity AS LocationCity",
                   "CoContactName AS LocationContactName",
                   "CoCountry AS LocationCountry",
                   "CoEmail AS LocationEmail",
                   "CoFax AS LocationFax",
                   "CoPhoneBusiness AS LocationPhoneBusiness",
                   "CoPhoneTollFree AS LocationPhoneTollFree",
                   "CoPostalCode AS LocationPostalCode",
                   "CoProvince AS LocationProvince",
                   "CoProvince AS LocationState",
                   "CoWebSite AS LocationWebSite",
                   "CoPostalCode AS LocationZipCode"};
  // The prefix picks the source of the bill-to fields, for example "ROCity AS ROBillCity" when the
  // order bills its own customer and "CustCity AS ROBillCity" otherwise. The "Cust" columns exist
  // only when fieldSource joins Customers, so both functions must get the same billToSelf.
  const QString b = billToSelf ? QStringLiteral("RO") : QStringLiteral("Cust");
  for (const char *x : {"Address1", "Address2", "City", "ContactName", "Country"}) {
    c << b + QLatin1String(x) + QStringLiteral(" AS ROBill") + QLatin1String(x);
  }
  // The name is chosen on its own because ROCustName and CustName do not differ by the prefix
  // alone.
  c << (billToSelf ? QStringLiteral("ROCustName") : QStringLiteral("CustName")) +
           QStringLiteral(" AS ROBillCustomerName");
  c << QStringLiteral("ROBillingNo AS ROBillCustomerNo");
  for (const char *x :
       {"Email", "Fax", "PhoneBusiness", "PhoneHome", "PhoneMobile", "PostalCode", "Province"}) {
    c << b + QLatin1String(x) + QStringLiteral(" AS ROBill") + QLatin1String(x);
  }
  c << b + QStringLiteral("Province AS ROBillState")
    << b + QStringLiteral("PostalCode AS ROBillZipCode");
  c << QStringLiteral("ROCategory") << QStringLiteral("RODesc AS RODescription")
    << QStringLiteral("ROMake") << QStringLiteral("ROGrandTotal") << QStringLiteral("ROModel")
    << QStringLiteral("RONo") << QStringLiteral("ROReference1") << QStringLiteral("ROReference2")
    << QStringLiteral("ROReference3") << QStringLiteral("ROReference4")
    << QStringLiteral("ROSerialNo") << QStringLiteral("ROPurchasedFrom AS ROFromLocation");
  for (const char *x : {"Address1", "Address2", "City", "ContactName", "Country"}) {
    c << QStringLiteral("RO") + QLatin1String(x) + QStringLiteral(" AS ROShip") + QLatin1String(x);
  }
  c << QStringLiteral("ROCustName AS ROShipCustomerName")
    << QStringLiteral("ROCustNo AS ROShipCustomerNo");
  for (const char *x :
       {"Email", "Fax", "PhoneBusiness", "PhoneHome", "PhoneMobile", "PostalCode", "Province"}) {
    c << QStringLiteral("RO") + QLatin1String(x) + QStringLiteral(" AS ROShip") + QLatin1String(x);
  }
  c << QStringLiteral("ROProvince AS ROShipState") << QStringLiteral("ROShipVia")
    << QStringLiteral("ROPostalCode AS ROShipZipCode");
  c << QStringLiteral("StaPublishedCaption AS ROStatusExternal")
    << QStringLiteral("StaCustomCaption AS ROStatusInternal")
    << QStringLiteral("ROTracking AS ROTrackingCode");
  for (const char *x : {"Address1", "Address2", "City", "ContactName", "Country", "Email", "Fax"}) {
    c << QStringLiteral("Vend") + QLatin1String(x) + QStringLiteral(" AS ROVendor") +
             QLatin1String(x);
  }
  // The vendor's own number: empty, like its other fields, for an order
  // without a subcontract vendor row.
  c << QStringLiteral("VendName AS ROVendorName") << QStringLiteral("VendNo AS ROVendorNo");
  for (const char *x : {"PhoneBusiness", "PhoneTollFree", "PostalCode", "Province"}) {
    c << QStringLiteral("Vend") + QLatin1String(x) + QStringLiteral(" AS ROVendor") +
             QLatin1String(x);
  }
  c << QStringLiteral("VendProvince AS ROVendorState")
    << QStringLiteral("VendPostalCode AS ROVendorZipCode");
  return c.join(QStringLiteral(", "));
}

// The field row's FROM and WHERE: an order without a subcontract vendor (or
// whose vendor row is gone) keeps its row, with empty vendor fields.
QString fieldSource(const QString &n, bool billToSelf) {
  // For another bill-to customer the joins nest as ((RepairOrders, Statuses), Customers), then the
  // left join to Vendors. Company has no join condition; the CoKey test in the WHERE picks the
  // current location's row, which is then paired with the order.
  const QString h = gNoLockHint;
  QString joined = QStringLiteral("(RepairOrders") + h + QStringLiteral(" INNER JOIN Statuses") +
                   h + QStringLiteral(" ON RepairOrders.ROStatus=Statuses.StaNumber)");
  if (!billToSelf) {
    joined = QLatin1Char('(') + joined + QStringLiteral(" INNER JOIN Customers") + h +
             QStringLiteral(" ON RepairOrders.ROBillingNo=Customers.CustNo)");
  }
  return QStringLiteral(" FROM Company") + h + QLatin1Char(',') + joined +
         QStringLiteral(" LEFT JOIN Vendors") + h +
         QStringLiteral(" ON RepairOrders.ROSubcontractVendNo=Vendors.VendNo "
                        "WHERE (RONo=") +
         n + QStringLiteral(") AND (CoKey=") + QString::number(gLocationKey) + QLatin1Char(')');
}

// Indexed by NoticeLanguage and appended to the customer column names after the action word; the
// English columns carry no suffix.
const QString kLanguageSuffix[kLanguageCount] = {QString(), QStringLiteral("F"),
                                                 QStringLiteral("S")};

// One audience's (or language's) notice on one channel.
struct Notice {
  QString subject, text;
  bool suppressed = false; // its texts were emptied by the status's rules

  // Marks the notice as suppressed only if there was something to clear. A status that sets forms
  // but neither text nor subject therefore stays unsuppressed and can still queue its forms, while
  // a text dropped for its missing subject takes the forms down with it. The mark is never taken
  // back, so a second call on the emptied notice keeps it.
  void empty() {
    suppressed = suppressed || !text.isEmpty() || !subject.isEmpty();
    subject.clear();
    text.clear();
  }
};

// Handles one status change of one repair order. Data flows from the order and status rows through
// runChannel, which decides what each audience gets, to write, which merges the texts and adds the
// row. The object also carries the last SQL text, so that it can still be logged after an
// exception has left go().
class Run {
public:
  Run(qint32 roNo, int action, qint32 previousStatus)
      : roNo_(roNo), n_(QString::number(roNo)), action_(action),
        word_(StatusChangeActionWord(action)), previous_(previousStatus) {}

  void go() {
    // The action word is part of nearly every status column name read below, so an action without
    // a word is refused before the first query.
    if (word_.isEmpty()) {
      throw rt::RuntimeError(5, QStringLiteral("Invalid procedure call or argument"));
    }
    // The customers must exist; the subcontract vendor need not.
    ado::Recordset order =
        read(QStringLiteral("SELECT ROStatus,StaEquivalent,ROEstimatedBy,ROTechnician,ROCustNo,"
                            "ROBillingNo,ROSubcontractVendNo,ROReference1,ROReference2,"
                            "ROReference3,"
                            "ROReference4,ROEmail,ROPhoneMobile,ROFax") +
             mdrmessaging::FromTables({QStringLiteral("RepairOrders"), QStringLiteral("Statuses"),
                                       QStringLiteral("Customers AS CustShip"),
                                       QStringLiteral("Customers AS CustBill")}) +
             QStringLiteral("WHERE (RONo=") + n_ +
             QStringLiteral(") AND (ROStatus=StaNumber) AND (ROCustNo=CustShip.CustNo) AND "
                            "(ROBillingNo=CustBill.CustNo)"));
    // The new status is taken from the order row and not from the caller, who passes only the
    // previous one; the order must already carry its new status when this runs.
    const qint32 statusNo = rt::CLng(order.value(QStringLiteral("ROStatus")));
    // Every column of the status row.
    ado::Recordset status = read(QStringLiteral("SELECT * FROM Statuses ") + gNoLockHint +
                                 QStringLiteral("WHERE StaNumber=") + QString::number(statusNo));
    // An exception in one channel leaves the loop, so the channels after it are not run.
    for (int channel = mdrnotices::chEmail; channel <= mdrnotices::chFax; ++channel) {
      runChannel(channel, order, status);
    }
  }

  QString lastSql() const { return lastSql_; }

private:
  ado::Recordset read(const QString &sql) {
    // Stored before the query is opened, so that a failing statement is the one that gets logged.
    lastSql_ = sql;
    return gShopReadConnection.OpenReadOnly(sql);
  }

  static QString text(const ado::Recordset &rs, const QString &column) {
    return rt::TextOf(rs.value(column));
  }

  static bool flag(const ado::Recordset &rs, const QString &column) {
    const rt::Variant v = rs.value(column);
    // A null or empty column counts as not set and is sorted out before the conversion to a
    // boolean.
    return !v.isNull() && !v.isEmpty() && rt::CBool(v);
  }

  // Whether the order did not move forward (Edit and ImportUpdate only).
  bool notForward(const ado::Recordset &status) {
    // For other actions the answer is false, so the forward-only flags of the status have no
    // effect on them.
    if (action_ != scaEdit && action_ != scaImportUpdate) {
      return false;
    }
    // Three channels ask the same question; the previous status's position is read on the first
    // call that needs it and kept for the others.
    if (!previousOrder_) {
      ado::Recordset prev = read(QStringLiteral("SELECT StaOrder FROM Statuses ") + gNoLockHint +
                                 QStringLiteral("WHERE StaNumber=") + QString::number(previous_));
      previousOrder_ = rt::CLng(prev.value(0));
    }
    // An equal position is not forward either: from 40 to 40 or to 30 gives true, from 40 to 50
    // false.
    return rt::CLng(status.value(QStringLiteral("StaOrder"))) <= *previousOrder_;
  }

  // Works in a fixed order: load the texts, empty those the status's rules forbid, stop if nothing
  // is left, and only then look up recipients and merge fields. The rules must come before the
  // check for remaining content, since they decide what remains.
  void runChannel(int channel, const ado::Recordset &order, const ado::Recordset &status) {
    const bool email = channel == mdrnotices::chEmail;
    const bool fax = channel == mdrnotices::chFax;
    const QString ch = mdrnotices::ChannelWord(channel);

    Notice tech;
    Notice cust[kLanguageCount];
    QString techForms, custForms;
    // Fax has no technician notice; tech stays empty there, and no technician column is read for
    // it.
    if (!fax) {
      tech.text = text(status, QStringLiteral("StaTech") + ch + QStringLiteral("Notice") + word_);
    }
    for (int l = 0; l < kLanguageCount; ++l) {
      cust[l].text = text(status, QStringLiteral("StaCust") + ch + QStringLiteral("Notice") +
                                      word_ + kLanguageSuffix[l]);
    }
    if (email) {
      tech.subject = text(status, QStringLiteral("StaTechSubject") + word_);
      techForms = text(status, QStringLiteral("StaTechEmailForms") + word_);
      custForms = text(status, QStringLiteral("StaCustEmailForms") + word_);
      for (int l = 0; l < kLanguageCount; ++l) {
        cust[l].subject =
            text(status, QStringLiteral("StaCustSubject") + word_ + kLanguageSuffix[l]);
      }
      // A notice without a subject is not sent.
      if (tech.subject.isEmpty()) {
        tech.empty();
      }
      for (Notice &c : cust) {
        if (c.subject.isEmpty()) {
          c.empty();
        }
      }
    } else if (fax) {
      custForms = text(status, QStringLiteral("StaCustFaxForms") + word_);
    }

    // Runs after the subject rule, but the two may hit the same notice in either order, because
    // empty() keeps an earlier suppression.
    if (notForward(status)) {
      if (!fax &&
          flag(status, QStringLiteral("StaTech") + ch + QStringLiteral("NoticeForwardOnly"))) {
        tech.empty();
      }
      // One flag governs the customer notices of the channel in all three languages.
      if (flag(status, QStringLiteral("StaCust") + ch + QStringLiteral("NoticeForwardOnly"))) {
        for (Notice &c : cust) {
          c.empty();
        }
      }
    }

    // Spares the recipient and field queries when the channel has nothing to send. Forms count
    // even if the text beside them was suppressed, so passing this check does not mean a row is
    // written; write() decides that per audience.
    bool something = !tech.text.isEmpty() || !techForms.isEmpty() || !custForms.isEmpty();
    for (const Notice &c : cust) {
      something = something || !c.text.isEmpty();
    }
    if (!something) {
      return;
    }

    const mdrnotices::NoticeRecipientLists lists =
        mdrnotices::FindNoticeRecipients(roNo_, order, status, channel, word_);

    // Returns a row only if the order's customer is also its bill-to customer. In that case the
    // bill-to fields come from the order's own columns and Customers is not joined.
    ado::Recordset self =
        read(QStringLiteral("SELECT RONo FROM RepairOrders ") + gNoLockHint +
             QStringLiteral("WHERE (RONO=") + n_ + QStringLiteral(") AND (ROCustNo=ROBillingNo)"));
    const bool billToSelf = !self.Eof();
    ado::Recordset fields =
        read(QStringLiteral("SELECT ") + fieldColumns(billToSelf) + fieldSource(n_, billToSelf));

    // The cast relies on the writer's channel numbers matching NoticeChannel: 0 e-mail, 1 SMS, 2
    // fax.
    mdrqueue::QueueRowWriter writer(static_cast<mdrqueue::QueueRowWriter::Channel>(channel));
    if (!fax) {
      // An e-mail may go out with CC or BCC recipients alone; the other channels use only the To
      // list.
      const bool reached = !lists.techTo.isEmpty() ||
                           (email && (!lists.techCC.isEmpty() || !lists.techBCC.isEmpty()));
      if (reached) {
        write(writer, channel, fields, tech, techForms, QString(), lists.techTo, lists.techCC,
              lists.techBCC);
      }
    }
    // Each language with recipients gets its own row with its own text, but all of them share the
    // same customer forms.
    for (int l = 0; l < kLanguageCount; ++l) {
      const bool reached = !lists.custTo[l].isEmpty() ||
                           (email && (!lists.custCC[l].isEmpty() || !lists.custBCC[l].isEmpty()));
      if (reached) {
        write(writer, channel, fields, cust[l], custForms, mdrnotices::LanguageCode(l),
              lists.custTo[l], lists.custCC[l], lists.custBCC[l]);
      }
    }
    writer.close();
  }

  // One row. An audience whose texts the status's rules emptied gets none,
  // and neither does one with nothing at all to send; a text that cannot be
  // merged is logged and its row left out, so that no customer receives a
  // template with its markers.
  void write(mdrqueue::QueueRowWriter &writer, int channel, const ado::Recordset &fields,
             const Notice &notice, const QString &forms, const QString &language, const QString &to,
             const QString &cc, const QString &bcc) {
    const bool sms = channel == mdrnotices::chSMS;
    // An SMS row has no place for forms, so it needs a text. E-mail and fax can go with forms
    // alone: a fax with an empty text and a non-empty forms value is queued with an empty body.
    if (notice.suppressed || (notice.text.isEmpty() && (sms || forms.isEmpty()))) {
      return;
    }
    QString error;
    const std::optional<QString> body = merge(notice.text, fields, 0, &error);
    std::optional<QString> subject;
    // The subject is merged only after the body has succeeded, so the error text belongs to the
    // first merge that failed. On SMS and fax the subject stays unset, which is why the check
    // below asks for the channel again.
    if (body && channel == mdrnotices::chEmail) {
      subject = merge(notice.subject, fields, 80, &error);
    }
    if (!body || (channel == mdrnotices::chEmail && !subject)) {
      // Only this row is given up: the function returns normally, and the other audiences and
      // channels go on.
      mod35Scheduler::WriteProcessLog(
          QStringLiteral("DATA ERROR: ") + mdrnotices::ChannelWord(channel) +
              QStringLiteral(" notice of repair order ") + mdrmessaging::ZeroPadded(roNo_, 8) +
              QStringLiteral(" not queued: ") + error,
          1, -1, mod35Scheduler::LogDataError, 0, error);
      return;
    }
    // The subject may be dereferenced in the e-mail case because the check above has returned if
    // it is unset. SMS drops CC, BCC and forms; fax, the default case, drops CC and BCC.
    switch (channel) {
    case mdrnotices::chEmail:
      writer.add(roNo_, mdrqueue::EmailRow{language, *subject, *body, to, cc, bcc, forms});
      break;
    case mdrnotices::chSMS:
      writer.add(roNo_, mdrqueue::SMSRow{language, *body, to});
      break;
    default:
      writer.add(roNo_, mdrqueue::FaxRow{language, *body, to, forms});
      break;
    }
  }

  std::optional<QString> merge(const QString &tmpl, const ado::Recordset &fields, int maxLength,
                               QString *error) {
    // An empty template is a success with an empty result, unlike nullopt, which means a failed
    // merge. Without this distinction a notice made of forms alone could be logged as an error.
    if (tmpl.isEmpty()) {
      return QString();
    }
    return MergeNoticeText(tmpl, fields, roNo_, maxLength, error);
  }

  qint32 roNo_;
  QString n_;
  int action_;
  QString word_;
  qint32 previous_;
  // Unset until notForward() first needs it; optional, because any number could be a real
  // position.
  std::optional<qint32> previousOrder_;
  QString lastSql_;
};

} // namespace

// Entry point for a status change. Database, runtime and standard exceptions from the run end here
// as a log line, so the caller gets no sign that notices are missing.
void QueueStatusNotices(qint32 roNo, int action, qint32 previousStatus) {
  // Declared outside the try block so that lastSql() can still be read after a failure.
  Run run(roNo, action, previousStatus);
  int number = 0;
  QString description;
  try {
    run.go();
    return;
  } catch (const ado::Error &e) {
    number = e.number();
    description = e.description();
  } catch (const rt::RuntimeError &e) {
    number = e.number();
    description = e.description();
  } catch (const std::exception &e) {
    // The two handlers above come first because they can supply an error number; any other
    // standard exception is logged with number 0.
    description = QString::fromUtf8(e.what());
  }
  mod35Scheduler::WriteProcessLog(QStringLiteral("Critical Error: ") + description, 0, -1,
                                  mod35Scheduler::LogCriticalError, number, run.lastSql());
}

} // namespace mod35PrintForms
