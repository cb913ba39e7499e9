// Customer contacts on both back ends: added, updated or skipped by mode,
// refused without an existing customer or a name, stored values kept for
// the fields a file does not supply, and the customer marked as changed.
#include "ImporterFixture.h"
#include "database/mod35General.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

// Runs one five-record contact import against a customer that already has one contact, once for
// each back end and import mode. The data function pairs every mode with the summary line and the
// contact rows it should leave. The test seeds the shop, imports, then checks the table, the
// customer's change marks and the process log. The shop is opened anew for each row and closed
// after it, so no row sees another's contacts.
class tst_CustomerContactsImporter : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) { return shop_.open(backend); }

private slots:
  void cleanup() { shop_.close(); }

  void importContacts_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("contacts");
    // The file sends 201 letters for the e-mail and 200 are expected back; both phones stay empty
    // because the file has no column for them.
    const QString front = QStringLiteral("Front Desk|Boss|||") + QString(200, QLatin1Char('e'));
    const QString managerOld = QStringLiteral("Manager's Office|Old|555||old@x");
    // The file's title column is present but blank, so "Old" is cleared, while the phone 555
    // survives because its field is not mapped at all.
    const QString managerNew = QStringLiteral("Manager's Office||555||m@x");
    for (const char *b : {"access", "mysql"}) {
      const QString backend = QString::fromLatin1(b);
      // Returns a pointer because QTestData cannot be copied; the caller dereferences it to stream
      // the row's values.
      auto row = [&](const char *name) {
        return &QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name)));
      };
      *row("mode 0") << backend << 0 << "1 Record Added, 1 Record Updated, 3 Records Skipped"
                     << QStringList({front, managerNew});
      *row("mode 2") << backend << 2 << "1 Record Added, 0 Records Updated, 4 Records Skipped"
                     << QStringList({front, managerOld});
      *row("mode 3") << backend << 3 << "0 Records Added, 1 Record Updated, 4 Records Skipped"
                     << QStringList({managerNew});
    }
  }
  void importContacts() {
    OPEN_BACKEND();
    QFETCH(int, mode);
    QFETCH(QString, summary);
    QFETCH(QStringList, contacts);
    exec(QStringLiteral(
        "INSERT INTO Customers (CustNo,CustName,CustCode) VALUES (123,'Acme','ACME')"));
    // The doubled quote stores a name with an apostrophe, which record 5 must match to update this
    // contact rather than add a second.
    exec(QStringLiteral("INSERT INTO CustomerContacts (CustNo,CustContactName,CustContactTitle,"
                        "CustContactPhoneBusiness,CustContactEmail) VALUES (123,'Manager''s "
                        "Office','Old','555','old@x')"));
    clearLog();
    // Fields: number, name, title, e-mail; the phones are not in the file.
    const ImportCall c =
        call(7, {1, 2, 3, 7},
             {QStringLiteral("0000123|Front Desk|Boss|") + QString(201, QLatin1Char('e')),
              QStringLiteral("9999999|Nobody||"), QStringLiteral("123|||"),
              QStringLiteral("NOSUCH|Somebody||"), QStringLiteral("acme|Manager's Office||m@x")},
             mode);
    mod35Import::ImportCustomerContacts(c);

    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral(
        "SELECT CustContactName,CustContactTitle,CustContactPhoneBusiness,CustContactPhoneMobile,"
        "CustContactEmail FROM CustomerContacts WHERE CustNo=123 ORDER BY CustContactName"));
    QStringList got;
    for (; !rs.Eof(); rs.MoveNext()) {
      QStringList f;
      for (int i = 0; i < 5; ++i) {
        f << rt::TextOf(rs.value(i));
      }
      got << f.join(QLatin1Char('|'));
    }
    QCOMPARE(got, contacts);
    // Counts the whole table, since the query above would miss a contact stored under another
    // customer number.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM CustomerContacts")),
             QString::number(contacts.size()));
    // Written contacts mark their customer.
    QCOMPARE(value(QStringLiteral("SELECT CustDateRecordUpdated FROM Customers WHERE CustNo=123"))
                 .isNull(),
             false);
    // Holds for all three modes, as each writes at least one contact.
    QVERIFY(rt::CLng(value(QStringLiteral(
                "SELECT CustExportRecordChanged FROM Customers WHERE CustNo=123"))) != 0);

    const QStringList log = logLines();
    QCOMPARE(log.last(), QStringLiteral("Completed importing Customer Contacts: ") + summary);
    // These refusals are expected whatever the mode; record 4 logs twice, first the fallback to
    // account 0000000, then the error.
    for (const QString &line :
         {QStringLiteral("Data Error: Record 2 of 5: Field Customer Number: Customer account does "
                         "not exist"),
          QStringLiteral("Data Error: Record 3 of 5: Field Contact Name: No value"),
          QStringLiteral("Warning: Record 4 of 5: Field Customer Number: Customer Number NOSUCH "
                         "not found (Defaulted to account 0000000)"),
          QStringLiteral("Data Error: Record 4 of 5: Field Customer Number: No value")}) {
      QVERIFY2(log.contains(line), qPrintable(line));
    }
    // Mode 3 skips the new contact in record 1 with no truncation warning logged.
    QCOMPARE(log.contains(QStringLiteral("Warning: Record 1 of 5: Field Email: Text too long "
                                         "(Text was truncated)")),
             mode != 3);
  }
};

MDR_TEST(tst_CustomerContactsImporter)
#include "tst_CustomerContactsImporter.moc"
