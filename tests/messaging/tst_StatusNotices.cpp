// The queued rows of a status change, for each audience and language, on the
// embedded database and on MariaDB; and the runs that must not queue.
#include "NoticeShop.h"
#include "app/AppGlobals.h"
#include "messaging/MessageQueueRows.h"
#include "messaging/mod35PrintFormsNotices.h"

#include <QTest>

using msgtest::ShopDb;

namespace {

// The notice settings of status 5 for one action word.
QMap<QString, QString> settings(const QString &a) {
  // A key is the setting, the action word and a language letter: with "Import",
  // StaCustSubjectImportF is the French subject. English has no letter. The part of the
  // technicians' text in double square brackets drops out as a whole when its field has no value.
  return {
      {QStringLiteral("StaTechSubject") + a, QStringLiteral("RO {{RONo}} ready")},
      {QStringLiteral("StaTechEmailNotice") + a,
       QStringLiteral("Tech: {{ROMake}}[[ vendor {{ROVendorName}}]]")},
      {QStringLiteral("StaTechEmailTo") + a, QStringLiteral("AB")},
      {QStringLiteral("StaTechEmailForms") + a, QStringLiteral("A")},
      {QStringLiteral("StaCustSubject") + a, QStringLiteral("Your repair {{RONo}}")},
      {QStringLiteral("StaCustSubject") + a + QLatin1Char('F'),
       QStringLiteral("Votre réparation {{RONo}}")},
      {QStringLiteral("StaCustEmailNotice") + a,
       QStringLiteral("Dear {{ROBillCustomerName}}, {{ROBillAddress1}}")},
      {QStringLiteral("StaCustEmailNotice") + a + QLatin1Char('F'),
       QStringLiteral("Bonjour {{ROShipCustomerName}}, {{LocationCity}}")},
      // A Spanish text without its subject is not sent.
      {QStringLiteral("StaCustEmailNotice") + a + QLatin1Char('S'), QStringLiteral("Hola")},
      {QStringLiteral("StaCustEmailTo") + a, QStringLiteral("DF")},
      {QStringLiteral("StaCustEmailForms") + a, QStringLiteral("AF")},
      {QStringLiteral("StaTechSMSNotice") + a, QStringLiteral("SMS {{RONo}}")},
      {QStringLiteral("StaTechSMSTo") + a, QStringLiteral("B")},
      {QStringLiteral("StaCustSMSNotice") + a, QStringLiteral("Ready {{RONo}}")},
      {QStringLiteral("StaCustSMSNotice") + a + QLatin1Char('F'), QStringLiteral("Prêt {{RONo}}")},
      {QStringLiteral("StaCustSMSTo") + a, QStringLiteral("DF")},
      {QStringLiteral("StaCustFaxNotice") + a + QLatin1Char('F'), QStringLiteral("Fax {{RONo}}")},
      {QStringLiteral("StaCustFaxTo") + a, QStringLiteral("D")},
      {QStringLiteral("StaCustFaxForms") + a, QStringLiteral("B")},
  };
}

// Every queued row, e-mail first, then SMS, then fax, each in key order.
QStringList queuedRows() {
  QStringList out;
  // Turns one queue table into lines of the form tag|field|field. An empty field leaves two bars
  // side by side, as the language does in the English rows.
  const auto each = [&out](const char *sql, const char *tag) {
    ado::Recordset rs = ShopDb::rows(QString::fromUtf8(sql));
    for (; !rs.Eof(); rs.MoveNext()) {
      QStringList f = {QLatin1String(tag)};
      for (int i = 0; i < rs.FieldCount(); ++i) {
        f << rt::TextOf(rs.value(i));
      }
      out << f.join(QLatin1Char('|'));
    }
  };
  // The order of the columns is the order of the fields in the expected strings below, so the two
  // must change together. Sorting by QueKey makes the comparison cover the order of queueing too.
  each("SELECT "
       "QueRONo,QueStatus,SessionID,QueLanguage,QueEmailSubject,QueEmailBody,"
       "QueEmailTo,"
       "QueEmailCC,QueEmailBCC,QueEmailForms FROM EmailQueue ORDER BY QueKey",
       "E");
  each("SELECT QueRONo,QueStatus,SessionID,QueLanguage,QueSMSBody,QueSMSPhone "
       "FROM SMSQueue "
       "ORDER BY QueKey",
       "S");
  each("SELECT "
       "QueRONo,QueStatus,SessionID,QueLanguage,QueFaxBody,QueFaxPhone,"
       "QueFaxForms FROM "
       "FaxQueue ORDER BY QueKey",
       "F");
  return out;
}

// The three numbers after the tag are the order, the queue status and the session. The queue keeps
// the order number as 1234, while the merged text shows it with eight digits. Cc and Bcc are
// empty, hence the three bars before the form letter.
const QString kTechEmail = QStringLiteral("E|1234|1|7||RO 00001234 ready|Tech: Acme vendor "
                                          "Vendco|al@shop.ca;bo@shop.ca|||A");
// Goes to the bill-to customer, named by the F of the setting "DF". The language field is empty
// for English.
const QString kEnglishEmail =
    QStringLiteral("E|1234|1|7||Your repair 00001234|Dear Billco, 2 Bill St|bill@x.ca|||AF");
// Goes to the customer named by the D of "DF". The form letters AF are the same as in the English
// row, because that setting has no language.
const QString kFrenchEmail = QStringLiteral("E|1234|1|7|F|Votre réparation 00001234|Bonjour Ann, "
                                            "Halifax|ann@x.ca|||AF");
const QString kTechSMS = QStringLiteral("S|1234|1|7||SMS 00001234|5550102");
// The SMS setting is "DF" as well, but the D customer has opted out of SMS. So the French SMS text
// yields no row, and the expected lists hold no French SMS.
const QString kEnglishSMS = QStringLiteral("S|1234|1|7||Ready 00001234|5550120");
// The number is the order's own fax number, which comes before the customer's. There is no English
// fax, since the setting names D alone.
const QString kFrenchFax = QStringLiteral("F|1234|1|7|F|Fax 00001234|5550199|B");

} // namespace

class tst_StatusNotices : public QObject {
  Q_OBJECT
  ShopDb db_;
  msgtest::QuietHost host_;

  // Shared by the data functions. It stands outside the private slots, so Qt Test does not run it
  // as a test. addBackends() comes first because Qt Test needs a column before a row can be added.
  static void backends() {
    msgtest::addBackends();
    QTest::newRow("embedded") << QStringLiteral("access");
    QTest::newRow("mariadb") << QStringLiteral("mysql");
  }

  void openShop(const QString &backend) {
    msgtest::noticeShop();
    // A global that outlives the single test, so it is set again for every row and no row depends
    // on what ran before.
    gEmailMethod = 2;
  }

private slots:
  void initTestCase() { setProcessHost(&host_); }
  void cleanupTestCase() { setProcessHost(nullptr); }
  void cleanup() { db_.close(); }

  // An import queues one row per channel, audience and language: the
  // technicians first, then English, French and Spanish; a French customer
  // and an English bill-to customer each get their own language.
  void importQueuesEachAudience_data() { backends(); }
  void importQueuesEachAudience() {
    QFETCH(QString, backend);
    MSG_OPEN_DB(db_, backend);
    openShop(backend);
    msgtest::noticeStatus(5, 40, settings(QStringLiteral("Import")));
    // The action constant must match the word the settings were stored under. The last argument is
    // the number of the previous status; 0 stands here for none.
    mod35PrintForms::QueueStatusNotices(1234, mod35PrintForms::scaImport, 0);
    QCOMPARE(queuedRows(), QStringList({kTechEmail, kEnglishEmail, kFrenchEmail, kTechSMS,
                                        kEnglishSMS, kFrenchFax}));
    // The Spanish text without a subject is passed over silently: it leaves neither a row nor a
    // log line.
    QCOMPARE(ShopDb::logLines(), QStringList());
  }

  // An update that does not move the order forward leaves out the notices
  // whose forward-only flag is set; one that moves it forward sends them.
  void forwardOnly_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("previousOrder");
    QTest::addColumn<QStringList>("expected");
    for (const QString backend : {QStringLiteral("access"), QStringLiteral("mysql")}) {
      // The previous status has order 40 and so has the new one, so this is no move forward and
      // both customer e-mails are left out. The other notices carry no flag and are still queued.
      QTest::newRow(qPrintable(backend + QStringLiteral(" same order")))
          << backend << 40 << QStringList({kTechEmail, kTechSMS, kEnglishSMS, kFrenchFax});
      // From order 30 to 40 is a move forward, so all six rows are expected.
      QTest::newRow(qPrintable(backend + QStringLiteral(" moved forward")))
          << backend << 30
          << QStringList(
                 {kTechEmail, kEnglishEmail, kFrenchEmail, kTechSMS, kEnglishSMS, kFrenchFax});
    }
  }
  void forwardOnly() {
    QFETCH(QString, backend);
    QFETCH(int, previousOrder);
    QFETCH(QStringList, expected);
    MSG_OPEN_DB(db_, backend);
    openShop(backend);
    QMap<QString, QString> s = settings(QStringLiteral("ImportUpdate"));
    // The flag's column has neither action word nor language letter, so one flag holds back the
    // English and the French e-mail alike.
    s.insert(QStringLiteral("StaCustEmailNoticeForwardOnly"), QStringLiteral("<true>"));
    msgtest::noticeStatus(5, 40, s);
    // Status 4 is the previous status passed to the run below. Its order is the only input that
    // differs between the two cases.
    msgtest::noticeStatus(4, previousOrder, {});
    mod35PrintForms::QueueStatusNotices(1234, mod35PrintForms::scaImportUpdate, 4);
    QCOMPARE(queuedRows(), expected);
  }

  // The mended cases: an order without a subcontract vendor, a customer
  // without a CustInternet row, and a text that cannot be merged.
  void mendedFaults_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("dataErrors");
    // The bracketed part of the text vanishes together with its leading space and the word
    // "vendor", which leaves "Tech: Acme".
    const QString techNoVendor =
        QStringLiteral("E|1234|1|7||RO 00001234 ready|Tech: Acme|al@shop.ca;bo@shop.ca|||A");
    for (const QString backend : {QStringLiteral("access"), QStringLiteral("mysql")}) {
      const auto row = [&](const char *name) -> QTestData & {
        return QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name)))
               << backend;
      };
      row("no subcontract vendor")
          << QStringLiteral("UPDATE RepairOrders SET ROSubcontractVendNo=0")
          << QStringList(
                 {techNoVendor, kEnglishEmail, kFrenchEmail, kTechSMS, kEnglishSMS, kFrenchFax})
          << 0;
      // The order still names a vendor here, but the row is gone. The outcome is the same as with
      // vendor number 0.
      row("vendor row gone") << QStringLiteral("DELETE FROM Vendors")
                             << QStringList({techNoVendor, kEnglishEmail, kFrenchEmail, kTechSMS,
                                             kEnglishSMS, kFrenchFax})
                             << 0;
      // Customer 10 is the French one. Without the internet row both the French e-mail and the
      // French fax are missing, and this counts as no error.
      row("customer without internet row")
          << QStringLiteral("DELETE FROM CustInternet WHERE CustNo=10")
          << QStringList({kTechEmail, kEnglishEmail, kTechSMS, kEnglishSMS}) << 0;
      // Only the French e-mail fails. The other five rows are queued, so one bad text does not
      // hold back the rest of the run.
      row("French text that cannot be merged")
          << QStringLiteral("UPDATE Statuses SET StaCustEmailNoticeImportF='Oui: "
                            "{{LinkApproveEstimate}}'")
          << QStringList({kTechEmail, kEnglishEmail, kTechSMS, kEnglishSMS, kFrenchFax}) << 1;
      // Every text needs the field data, so each of the six rows of a normal run turns into one
      // data error and nothing is queued.
      row("no location row for the field data")
          << QStringLiteral("DELETE FROM Company") << QStringList() << 6;
    }
  }
  void mendedFaults() {
    QFETCH(QString, backend);
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    QFETCH(int, dataErrors);
    MSG_OPEN_DB(db_, backend);
    openShop(backend);
    msgtest::noticeStatus(5, 40, settings(QStringLiteral("Import")));
    // The change comes after the status has been stored, because one of the cases updates that
    // very row.
    ShopDb::exec(change);
    // Just the case with the approval link loses its number ranges; the others run with the shop
    // as it was filled.
    if (change.contains(QLatin1String("LinkApproveEstimate"))) {
      // The order's block has no location: the reply address cannot be found.
      ShopDb::exec("DELETE FROM NumberRanges");
    }
    mod35PrintForms::QueueStatusNotices(1234, mod35PrintForms::scaImport, 0);
    QCOMPARE(queuedRows(), expected);
    // Each text that cannot be merged is a data error of its own.
    const QStringList lines = ShopDb::logLines();
    // The count has to be checked apart from the loop, which passes without looking at anything
    // when the log is empty.
    QCOMPARE(lines.size(), dataErrors);
    for (const QString &l : lines) {
      QVERIFY2(l.startsWith(QStringLiteral("2|DATA ERROR: ")) &&
                   l.contains(QStringLiteral("notice of repair order 00001234 not queued")),
               qPrintable(l));
    }
  }

  // Runs that end with a critical line and queue nothing.
  void failuresEndTheRun_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("roNo");
    QTest::addColumn<int>("action");
    for (const QString backend : {QStringLiteral("access"), QStringLiteral("mysql")}) {
      // The order number does not exist, so there is nothing to notify about.
      QTest::newRow(qPrintable(backend + QStringLiteral(" no such order")))
          << backend << 999 << int(mod35PrintForms::scaImport);
      // The order exists, but the run is told that the previous status was 77, which was not
      // stored.
      QTest::newRow(qPrintable(backend + QStringLiteral(" previous status missing")))
          << backend << 1234 << int(mod35PrintForms::scaEdit);
    }
  }
  void failuresEndTheRun() {
    QFETCH(QString, backend);
    QFETCH(int, roNo);
    QFETCH(int, action);
    MSG_OPEN_DB(db_, backend);
    openShop(backend);
    // The action word comes from the code under test, so the same lines serve both import and
    // edit.
    QMap<QString, QString> s = settings(mod35PrintForms::StatusChangeActionWord(action));
    // Forward-only is what brings the previous status into play: the order of status 77 is needed
    // to tell whether the change moves forward.
    s.insert(QStringLiteral("StaTechEmailNoticeForwardOnly"), QStringLiteral("<true>"));
    msgtest::noticeStatus(5, 40, s);
    mod35PrintForms::QueueStatusNotices(roNo, action, 77);
    QCOMPARE(queuedRows(), QStringList());
    const QStringList lines = ShopDb::logLines();
    // One line for the whole run, unlike the data errors above, which are logged once for each
    // text.
    QCOMPARE(lines.size(), 1);
    // Critical lines start with level 3, data errors with level 2.
    QVERIFY2(lines[0].startsWith(QStringLiteral("3|Critical Error: ")), qPrintable(lines[0]));
  }

  // Nothing to send: no row and no look-up, even with recipients named.
  void nothingToSend_data() { backends(); }
  void nothingToSend() {
    QFETCH(QString, backend);
    MSG_OPEN_DB(db_, backend);
    openShop(backend);
    // Recipients are set for e-mail and SMS but no text is, so there is nothing that could be sent
    // to them.
    msgtest::noticeStatus(5, 40,
                          {{QStringLiteral("StaCustEmailToImport"), QStringLiteral("D")},
                           {QStringLiteral("StaCustSMSToImport"), QStringLiteral("D")}});
    // A look-up would fail on the missing contacts table.
    ShopDb::exec("DROP TABLE CustomerContacts");
    mod35PrintForms::QueueStatusNotices(1234, mod35PrintForms::scaImport, 0);
    QCOMPARE(queuedRows(), QStringList());
    QCOMPARE(ShopDb::logLines(), QStringList());
  }

  // The form letters of the rows name the repair forms in their order.
  void formLetters_data() {
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<int>("formType");
    // The position in this table is the letter: A is 0 and E is 4, but F is 6, since type 5 has no
    // letter. A new form type has to keep the existing positions, because the queue rows store the
    // letters.
    const int types[] = {0, 1, 2, 3, 4, 6, 7, 8};
    for (int i = 0; i < 8; ++i) {
      QTest::newRow(qPrintable(QString(QChar('A' + i)))) << QChar('A' + i) << types[i];
    }
    // The first letter after H gives -1, the answer for a letter without a form.
    QTest::newRow("I") << QChar('I') << -1;
    // Letters are matched in upper case only.
    QTest::newRow("lower a") << QChar('a') << -1;
  }
  void formLetters() {
    QFETCH(QChar, letter);
    QFETCH(int, formType);
    QCOMPARE(mdrqueue::RepairFormTypeOfLetter(letter), formType);
  }
};

MDR_TEST(tst_StatusNotices)
#include "tst_StatusNotices.moc"
