// Vendor contacts on the embedded database: added, updated or skipped by
// mode, refused without an existing vendor or a name, stored values kept
// for fields the file leaves out, and the vendor stamped when one of its
// contacts is written.
#include "ImporterFixture.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

// Runs one seven-record file against the same two vendors and one stored contact, changing just
// the mode and the changed flag from row to row. importContacts_data() holds the contacts and
// summary each mode must leave; importContacts() seeds the shop, imports, then checks contacts,
// vendor stamps and log. A contact is matched by vendor and name together, so the same name under
// vendors 123 and 77 gives two contacts. The vendors have to be stored first, because a contact
// without one is refused.
class tst_VendorContactsImporter : public QObject {
  Q_OBJECT
  Shop shop_;

private slots:
  void cleanup() { shop_.close(); }

  void importContacts_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("summary");
    // Records 6 and 1 as stored when adding is allowed; mode 3 skips both, so neither appears
    // there.
    const QString other = QStringLiteral("77|Sales's desk|Rep||r@x");
    const QString front = QStringLiteral("123|Front Desk|Boss||f@x");
    // Record 5 updates the stored contact: its blank title replaces Old, while phone 555 stays
    // because that field is not in the file.
    QTest::newRow("mode 0, not marked")
        << 0 << false << QStringList{other, front, "123|Sales's desk||555|m@x"}
        << "2 Records Added, 1 Record Updated, 4 Records Skipped";
    // The known contact is skipped here, which makes five skipped records instead of four and
    // leaves Old and old@x in place.
    QTest::newRow("mode 1") << 1 << true
                            << QStringList{other, front, "123|Sales's desk|Old|555|old@x"}
                            << "2 Records Added, 0 Records Updated, 5 Records Skipped";
    QTest::newRow("mode 3") << 3 << true << QStringList{"123|Sales's desk||555|m@x"}
                            << "0 Records Added, 1 Record Updated, 6 Records Skipped";
  }
  void importContacts() {
    QFETCH(int, mode);
    QFETCH(bool, changed);
    QFETCH(QStringList, stored);
    QFETCH(QString, summary);
    QVERIFY(shop_.open(QStringLiteral("access")));
    exec(QStringLiteral("INSERT INTO Vendors (VendNo,VendName,VendCode) VALUES (123,'Parts "
                        "Co','PARTS')"));
    exec(
        QStringLiteral("INSERT INTO Vendors (VendNo,VendName,VendCode) VALUES (77,'Other','OTH')"));
    exec(QStringLiteral("INSERT INTO VendorContacts (VendNo,VendContactName,VendContactTitle,"
                        "VendContactPhoneBusiness,VendContactEmail) VALUES (123,'Sales''s desk',"
                        "'Old','555','old@x')"));
    // The file names vendor 123 in two ways: 0000123 with leading zeros, and its quick code in
    // lower case, parts. NOSUCH matches no code and 0000000 counts as no number, so both report a
    // missing value, whereas 9999999 is a proper number without a vendor.
    clearLog();
    // Fields: number, name, title, e-mail; the phones are not in the file.
    mod35Import::ImportVendorContacts(
        call(20, {1, 2, 3, 7},
             {"0000123|Front Desk|Boss|f@x", "9999999|Nobody||", "123|||", "NOSUCH|Somebody||",
              "parts|Sales's desk||m@x", "77|Sales's desk|Rep|r@x", "0000000|Zero||"},
             mode, changed));
    QCOMPARE(rows(QStringLiteral("SELECT VendNo,VendContactName,VendContactTitle,"
                                 "VendContactPhoneBusiness,VendContactEmail FROM VendorContacts "
                                 "ORDER BY VendNo,VendContactName")),
             stored);
    const QString vendor = QStringLiteral(" FROM Vendors WHERE VendNo=123");
    // Vendor 123 is stamped in every mode: by the new contact in mode 1, by the updated one in
    // mode 3, by both in mode 0.
    QVERIFY(!value(QStringLiteral("SELECT VendDateRecordUpdated") + vendor).isNull());
    // The export mark follows the flag handed to the import, unlike the date, which is set either
    // way.
    QCOMPARE(rt::CLng(value(QStringLiteral("SELECT VendExportRecordChanged") + vendor)) != 0,
             changed);
    // A vendor none of whose contacts was written is left as it was.
    QCOMPARE(
        value(QStringLiteral("SELECT VendDateRecordUpdated FROM Vendors WHERE VendNo=77")).isNull(),
        mode == 3);
    const QStringList log = logLines();
    QCOMPARE(log.last(), QStringLiteral("Completed importing Vendor Contacts: ") + summary);
    // These four records are refused before the mode matters, so the same errors are expected in
    // all three rows.
    for (const QString &line :
         {QStringLiteral("Data Error: Record 2 of 7: Field Vendor Number: Vendor account does not "
                         "exist"),
          QStringLiteral("Data Error: Record 3 of 7: Field Contact Name: No value"),
          QStringLiteral("Data Error: Record 4 of 7: Field Vendor Number: No value"),
          QStringLiteral("Data Error: Record 7 of 7: Field Vendor Number: No value")}) {
      QVERIFY2(log.contains(line), qPrintable(line));
    }
  }
};

MDR_TEST(tst_VendorContactsImporter)
#include "tst_VendorContactsImporter.moc"
