// The recipient matrix: letters by audience, channel and language, on the
// embedded database and on MariaDB.
#include "NoticeShop.h"
#include "messaging/NoticeRecipients.h"

#include <QTest>

using msgtest::ShopDb;
using namespace mdrnotices;

namespace {

// "T to/cc/bcc | E ... | F ... | S ...", the lists of one channel.
QString dump(const NoticeRecipientLists &l) {
  // The technicians have one list per field, while the customers have one per language. Empty
  // lists keep their slashes, so a group without recipients still shows as "T //".
  QStringList parts = {QStringLiteral("T ") + l.techTo + QLatin1Char('/') + l.techCC +
                       QLatin1Char('/') + l.techBCC};
  // Indexed by the language number, so the order here must match custTo, custCC and custBCC. It
  // needs an entry for every index below kLanguageCount.
  const char *names[] = {"E ", "F ", "S "};
  for (int i = 0; i < kLanguageCount; ++i) {
    parts << QLatin1String(names[i]) + l.custTo[i] + QLatin1Char('/') + l.custCC[i] +
                 QLatin1Char('/') + l.custBCC[i];
  }
  return parts.join(QStringLiteral(" | "));
}

} // namespace

class tst_NoticeRecipients : public QObject {
  Q_OBJECT
  ShopDb db_;
  msgtest::QuietHost host_;

private slots:
  void initTestCase() { setProcessHost(&host_); }
  // host_ was handed over by address, so it is withdrawn before the test object and its members
  // are destroyed.
  void cleanupTestCase() { setProcessHost(nullptr); }
  // Runs after every data row, which is why matrix() opens the database again each time.
  void cleanup() { db_.close(); }

  void matrix_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("channel");
    // Settings as "column=letters;column=letters" without the channel and
    // action parts: TechTo, CustTo, TechCC, TechBCC, CustCC, CustBCC.
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("expected");
    const QString none = QStringLiteral("T // | E // | F // | S //");
    for (const QString backend : {QStringLiteral("access"), QStringLiteral("mysql")}) {
      // Streams the backend as the first column, so the rows below start with the channel. The
      // backend in the name, as in "access vendor and its contacts", keeps the names unique.
      const auto row = [&](const char *name) -> QTestData & {
        return QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name)))
               << backend;
      };
      // The letters CBA give al, bo, cy: the addresses do not follow the order in which the
      // letters were typed.
      row("technicians by initials and latest committed step")
          << int(chEmail) << QStringLiteral("TechTo=CBA")
          << QStringLiteral("T al@shop.ca;bo@shop.ca;cy@shop.ca// | E // | F // | S //");
      row("lower case names nobody, a double letter once")
          << int(chEmail) << QStringLiteral("TechTo=d;CustTo=DD")
          << QStringLiteral("T // | E // | F ann@x.ca// | S //");
      row("contacts in CC only, by name, empty ones not selected")
          << int(chEmail) << QStringLiteral("CustCC=E")
          << QStringLiteral("T // | E // | F /amy@x.ca;zed@x.ca/ | S //");
      // F and G fill the English group where D and E fill the French one: the language belongs to
      // the customer reached, not to the order.
      row("bill-to customer and its contacts in English")
          << int(chEmail) << QStringLiteral("CustTo=FG")
          << QStringLiteral("T // | E bill@x.ca;carl@x.ca// | F // | S //");
      row("vendor and its contacts")
          << int(chEmail) << QStringLiteral("TechTo=HI")
          << QStringLiteral("T vend@v.ca;vic@v.ca// | E // | F // | S //");
      row("letters of the other audience add nobody")
          << int(chEmail) << QStringLiteral("TechTo=D;CustTo=A") << none;
      row("reference reaches both audiences")
          << int(chEmail) << QStringLiteral("TechTo=J;CustBCC=J")
          << QStringLiteral("T ref@x.ca// | E //ref@x.ca | F // | S //");
      // matrix() stores the custom address columns for every row, but they count only where a
      // setting holds N. Of the customer's three entries, "bad" is the one left out.
      row("custom addresses, invalid ones dropped")
          << int(chEmail) << QStringLiteral("TechCC=N;CustTo=N")
          << QStringLiteral("T /boss@shop.ca/ | E copy@shop.ca;list@shop.ca// "
                            "| F // | S //");
      row("technicians on SMS, no vendor")
          << int(chSMS) << QStringLiteral("TechTo=ABCHI")
          << QStringLiteral("T 5550101;5550102;5550103;5550140// | E // | F // | S //");
      row("customer opted out of SMS") << int(chSMS) << QStringLiteral("CustTo=DE") << none;
      row("SMS numbers are digits") << int(chSMS) << QStringLiteral("CustTo=FJK")
                                    << QStringLiteral("T // | E 5550120;5550111// | F // | S //");
      row("fax: the order's number first") << int(chFax) << QStringLiteral("CustTo=D")
                                           << QStringLiteral("T // | E // | F 5550199// | S //");
      row("fax has no technicians") << int(chFax) << QStringLiteral("CustTo=ABCHI") << none;
    }
  }
  void matrix() {
    QFETCH(QString, backend);
    QFETCH(int, channel);
    QFETCH(QString, settings);
    QFETCH(QString, expected);
    // The calls that fill and read the shop take no database argument, so the database has to be
    // open before them.
    MSG_OPEN_DB(db_, backend);
    msgtest::noticeShop();
    const QString ch = ChannelWord(channel);
    QMap<QString, QString> columns = {
        {QStringLiteral("StaTechCustomEmailImport"), QStringLiteral("boss@shop.ca")},
        {QStringLiteral("StaCustCustomEmailImport"),
         QStringLiteral("copy@shop.ca;bad;list@shop.ca")}};
    // "TechTo=D;CustTo=A" becomes two columns, each holding the letters after its equals sign.
    for (const QString &s : settings.split(QLatin1Char(';'))) {
      const QString key = s.section(QLatin1Char('='), 0, 0);
      const QString letters = s.section(QLatin1Char('='), 1);
      QString column;
      if (key == QLatin1String("TechTo") || key == QLatin1String("CustTo")) {
        // TechTo on the SMS channel becomes StaTechSMSTo, and with the action word
        // StaTechSMSToImport.
        column = QStringLiteral("Sta") + key.left(4) + ch + QStringLiteral("To");
      } else {
        // The CC and BCC columns carry "Email" whatever the channel: CustBCC becomes
        // StaCustEmailBCCImport.
        column = QStringLiteral("Sta") + key.left(4) + QStringLiteral("Email") + key.mid(4);
      }
      columns.insert(column + QStringLiteral("Import"), letters);
    }
    msgtest::noticeStatus(5, 40, columns);
    // The look-up gets just these fields of the order. A new source of recipients that reads
    // another field needs it added here.
    ado::Recordset order = ShopDb::rows(
        QStringLiteral("SELECT ROEstimatedBy,ROTechnician,ROSubcontractVendNo,ROReference1,"
                       "ROReference2,ROReference3,ROReference4 FROM RepairOrders WHERE "
                       "RONo=1234"));
    ado::Recordset status =
        ShopDb::rows(QStringLiteral("SELECT * FROM Statuses WHERE StaNumber=5"));
    // The action word must be the suffix used for the columns above, or the look-up would read
    // settings that this row did not write.
    QCOMPARE(dump(FindNoticeRecipients(1234, order, status, channel, QStringLiteral("Import"))),
             expected);
  }
};

MDR_TEST(tst_NoticeRecipients)
#include "tst_NoticeRecipients.moc"
