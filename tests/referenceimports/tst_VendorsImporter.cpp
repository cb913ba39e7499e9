// The vendors import on both back ends: numbering, quick codes, the usage
// and make rules, the word fields, the web-access row with its password,
// and the modes.
#include "ImporterFixture.h"
#include "environment/clsEncryptionLegacy.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

namespace {

QString vendor(int no, const QString &columns) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT ") + columns +
                                                   QStringLiteral(" FROM Vendors WHERE VendNo=") +
                                                   QString::number(no));
  if (rs.Eof()) {
    return QStringLiteral("<none>");
  }
  QStringList f;
  for (int i = 0; i < rs.FieldCount(); ++i) {
    const rt::Variant v = rs.value(i);
    // Yes/No columns read as 1 or 0 on both back ends.
    f << (v.isBoolean()  ? QString::number(rt::CBool(v) ? 1 : 0)
          : v.isNumber() ? QString::number(rt::CDbl(v) == -1 ? 1 : rt::CDbl(v))
                         : rt::TextOf(v));
  }
  return f.join(QLatin1Char('|'));
}

// Gives the web-access row as five 0 or 1 flags and the password in plain text. Any nonzero flag
// becomes 1, whichever value the back end uses for Yes. The password is decrypted before
// comparing, so the tests state what it means and not how it is stored.
QString internet(int no) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT VendNoAutoEmailRpt,VendNoAutoFaxRpt,VendNoAutoExports,VendNoAutoPO,"
                     "VendAutoPOLocations,VendPassword FROM VendInternet WHERE VendNo=") +
      QString::number(no));
  if (rs.Eof()) {
    return QStringLiteral("<none>");
  }
  QStringList f;
  for (int i = 0; i < 5; ++i) {
    f << QString::number(rt::CDbl(rs.value(i)) != 0 ? 1 : 0);
  }
  f << gEncryptionLegacy().DecryptPassword(rt::TextOf(rs.value(5)));
  return f.join(QLatin1Char('|'));
}

// Prints the missing line with the whole log before failing, as QVERIFY by itself would show just
// the expression.
bool has(const QStringList &log, const QString &line) {
  if (!log.contains(line)) {
    qWarning("missing: %s\nin: %s", qPrintable(line), qPrintable(log.join(QLatin1Char('\n'))));
    return false;
  }
  return true;
}

} // namespace

// Seeds vendors, orders and parts whose history contradicts what the file claims, imports over
// them, and reads the result back through vendor(), internet() and the log. open() has to run
// before an import because it sets the next vendor number, the location country and the stored
// password that the expected values rest on. The country is a global, so open() keeps the old
// value in country_ and cleanup() puts it back.
class tst_VendorsImporter : public QObject {
  Q_OBJECT
  Shop shop_;
  QString country_;
  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    country_ = gLocationCountry;
    // Vendor 10 has no country in the file or the shop, and is expected to end up with this one.
    gLocationCountry = QStringLiteral("Canada");
    // New vendors are numbered from here: the first gets 500, the next 501.
    exec(QStringLiteral("UPDATE Company SET NextVendNo=500 WHERE CoKey=0"));
    exec(QStringLiteral(
        "INSERT INTO Vendors (VendNo,VendName,VendCode,VendDefaultMake) VALUES (10,'Ten','OLD10',"
        "'Kept')"));
    // Stored encrypted, as internet() decrypts whatever it reads.
    exec(QStringLiteral("INSERT INTO VendInternet (VendNo,VendPassword) VALUES (10,'%1')")
             .arg(gEncryptionLegacy().EncryptPassword(QStringLiteral("keepme"))));
    // Holds the quick code that two records try to use. The file never names this vendor and it
    // has no web-access row, so it also proves that the import adds the missing one.
    exec(QStringLiteral("INSERT INTO Vendors (VendNo,VendName,VendCode) VALUES (11,'Eleven',"
                        "'TAKEN')"));
    // Vendor 12 has two makes on its orders and does repairs; vendor 13
    // shows only Acme, on an order and on a part.
    exec(QStringLiteral("INSERT INTO Vendors (VendNo,VendName) VALUES (12,'Twelve')"));
    exec(QStringLiteral("INSERT INTO PurchaseOrders (PONo,POVendNo) VALUES (1,12)"));
    exec(QStringLiteral("INSERT INTO PODetails (PONo,POMake) VALUES (1,'Acme')"));
    exec(QStringLiteral("INSERT INTO PODetails (PONo,POMake) VALUES (1,'Zenith')"));
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROSubcontractVendNo) VALUES (5,12)"));
    exec(QStringLiteral("INSERT INTO PurchaseOrders (PONo,POVendNo) VALUES (2,13)"));
    exec(QStringLiteral("INSERT INTO PODetails (PONo,POMake) VALUES (2,'Acme')"));
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvVendNo2,InvMake) VALUES "
                        "('P1',13,'Acme')"));
    clearLog();
    return true;
  }

private slots:
  void cleanup() {
    gLocationCountry = country_;
    shop_.close();
  }

  void vendors_data() { IMPORTER_BACKENDS(); }
  void vendors() {
    OPEN_BACKEND();
    // number, name, quick code, province, postal code, language, accept
    // repairs, accept purchases, one make, default make, backorder days,
    // autosend e-mail, purchase order locations
    mod35Import::ImportVendors(call(
        21, {1, 2, 4, 10, 11, 23, 25, 26, 27, 28, 29, 34, 39},
        {QStringLiteral("10|Ten B|TAKEN|on|k1a 0b1|fr ench|Yes|Yes|No|Kept|3|No|Individual"),
         QStringLiteral("0|New One|FRESH|Ontario||German|Yes|Yes|No||0|Yes|Both"),
         QStringLiteral("0|Dupe|TAKEN|||||||||Yes|"), QStringLiteral("0|Second New||||||||||Yes|"),
         QStringLiteral("12|Twelve|||||No|No|Yes|Zenith2|250|Yes|combine"),
         QStringLiteral("13|Thirteen|||||No|No|Yes|Other|5|Yes|"),
         QStringLiteral("12345678|Big|||||||||||"), QStringLiteral("77||||||||||||")}));

    // The stored code OLD10 is gone: an existing vendor asking for a code in use loses its own and
    // is still updated. The other values show the clean-up, with on and k1a 0b1 put in capitals
    // and fr ench read as F.
    QCOMPARE(vendor(10, QStringLiteral("VendName,VendCode,VendProvince,VendPostalCode,"
                                       "VendCountry,VendLanguage")),
             QStringLiteral("Ten B||ON|K1A 0B1|Canada|F"));
    // The password not supplied stays the same password.
    QCOMPARE(internet(10), QStringLiteral("1|0|0|0|1|keepme"));
    // German is not taken over as a language, so the field stays blank, and the province written
    // out in full is kept as it is.
    QCOMPARE(vendor(500, QStringLiteral("VendName,VendCode,VendProvince,VendLanguage")),
             QStringLiteral("New One|FRESH|Ontario|"));
    // The first flag means no automatic e-mail, the reverse of the file's Yes, so Yes gives 0 here
    // and No gave 1 for vendor 10.
    QCOMPARE(internet(500), QStringLiteral("0|0|0|0|0|"));
    // The rejected record 3 uses up no number, so the next new vendor gets 501 and nothing is
    // stored under 502.
    QCOMPARE(vendor(501, QStringLiteral("VendName")), QStringLiteral("Second New"));
    QCOMPARE(vendor(502, QStringLiteral("VendName")), QStringLiteral("<none>"));
    // The file says No to repairs and purchases, but the existing orders keep both at Yes. Yes to
    // one make is refused because two makes were ordered, and 250 backorder days are cut to 200.
    QCOMPARE(vendor(12, QStringLiteral("VendSubcontracts,VendPurchases,VendSingleMake,"
                                       "VendDefaultMake,VendBackorderDays")),
             QStringLiteral("1|1|0|Zenith2|200"));
    QCOMPARE(internet(12), QStringLiteral("0|0|0|0|0|"));
    // Vendor 13 is not in Vendors yet: it is added under its own number.
    QCOMPARE(vendor(13, QStringLiteral("VendSubcontracts,VendPurchases,VendSingleMake,"
                                       "VendDefaultMake")),
             QStringLiteral("0|1|1|Acme"));
    // A number that is too large is refused, not lowered to 9999999 and stored there.
    QCOMPARE(vendor(9999999, QStringLiteral("VendName")), QStringLiteral("<none>"));
    // Every vendor has a web-access row, also one the file did not name.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM Vendors LEFT JOIN VendInternet ON "
                                 "Vendors.VendNo=VendInternet.VendNo WHERE VendInternet.VendNo "
                                 "IS NULL")),
             QStringLiteral("0"));

    const QStringList log = logLines();
    QVERIFY(has(log, QStringLiteral("Warning: Record 1 of 8: Field Quick Code: Not a unique value "
                                    "(Defaulted to no Quick Code)")));
    // For a new vendor a code in use is an error that skips the record, while for the existing
    // vendor 10 it was just a warning.
    QVERIFY(has(log, QStringLiteral("Data Error: Record 3 of 8: Field Quick Code: Not a unique "
                                    "value")));
    QVERIFY(has(log, QStringLiteral("Data Error: Record 7 of 8: Field Vendor Number: Number "
                                    "outside of valid range")));
    QVERIFY(has(log, QStringLiteral("Data Error: Record 8 of 8: Field Vendor Name: No value")));
    // Added are 500, 501 and 13; updated are 10 and 12; records 3, 7 and 8 are skipped.
    QVERIFY(has(log, QStringLiteral("Completed importing Vendors: 3 Records Added, 2 Records "
                                    "Updated, 3 Records Skipped")));
  }

  // Adding only skips a known vendor, updating only never adds one; a
  // supplied password replaces the stored one.
  void modesAndPassword_data() { IMPORTER_BACKENDS(); }
  void modesAndPassword() {
    OPEN_BACKEND();
    mod35Import::ImportVendors(
        call(21, {1, 2, 37}, {QStringLiteral("10|Changed|x"), QStringLiteral("1234|Added|pw")}, 1));
    // In mode 1 the known vendor keeps its name, while 1234 is added under the number from the
    // file.
    QCOMPARE(vendor(10, QStringLiteral("VendName")), QStringLiteral("Ten"));
    QCOMPARE(internet(1234), QStringLiteral("0|0|0|0|0|pw"));
    mod35Import::ImportVendors(
        call(21, {1, 2, 37},
             {QStringLiteral("10|Ten|newpass"), QStringLiteral("1235|Not added|pw")}, 3));
    QCOMPARE(internet(10), QStringLiteral("0|0|0|0|0|newpass"));
    QCOMPARE(vendor(1235, QStringLiteral("VendName")), QStringLiteral("<none>"));
    // The log still holds the first run's lines, as it was last cleared in open(). The counts tell
    // the runs apart: the first added one vendor, this one adds none and updates one.
    QVERIFY(has(logLines(), QStringLiteral("Completed importing Vendors: 0 Records Added, 1 "
                                           "Record Updated, 1 Record Skipped")));
  }
};

MDR_TEST(tst_VendorsImporter)
#include "tst_VendorsImporter.moc"
