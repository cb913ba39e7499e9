// Inventory on both back ends: a new item copied from the same part at
// another location with its attachments, the price and ledger rules of an
// update, the modes, and the stock status of every item after the run.
#include "ImporterFixture.h"
#include "database/ShopGlobals.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

namespace {

// The item's ledger rows, oldest first, as "quantity@price/form type".
QStringList ledger(const QString &partNo) {
  QStringList rows;
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT LdgQuantity,LdgBuyPrice,LdgFormType,LdgLocation FROM "
                     "LedgerInventory WHERE LdgPartNo='%1' ORDER BY LdgKey")
          .arg(partNo));
  // A part without postings skips the loop and gives an empty list, which the tests use to prove
  // that nothing was posted.
  for (; !rs.Eof(); rs.MoveNext()) {
    rows << QStringLiteral("%1@%2/%3 at %4")
                .arg(rt::CDbl(rs.value(0)))
                .arg(rt::CDbl(rs.value(1)))
                .arg(rt::TextOf(rs.value(2)), rt::TextOf(rs.value(3)));
  }
  return rows;
}

// Joins the requested columns of one stock row with bars. The columns go into the SELECT as they
// stand, so their order there is the order in the expected text. A bar inside a value, as in
// InvModels, cannot be told from a separator.
QString item(const QString &columns, const QString &partNo, int location) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT %1 FROM Inventory WHERE InvPartNo='%2' AND InvLocation=%3")
          .arg(columns, partNo)
          .arg(location));
  // A missing row gets its own marker, because an existing row with one empty column would also
  // give an empty string.
  if (rs.Eof()) {
    return QStringLiteral("<none>");
  }
  QStringList out;
  for (int i = 0; i < rs.FieldCount(); ++i) {
    out << rt::TextOf(rs.value(i));
  }
  return out.join(QLatin1Char('|'));
}

} // namespace

// Each data row opens its own shop and sets up its own records, so no case depends on another. The
// two location globals live outside the shop and have to be reset separately.
class tst_InventoryImporter : public QObject {
  Q_OBJECT
  Shop shop_;
  // Resets the location globals after a successful open, so a test that needs several locations
  // must set them after this call, as newItemFromSource does.
  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    gMultiLocation = false;
    gInventoryLocationKey = 0;
    return true;
  }

private slots:
  // Qt Test runs this after every data row, also after a failed check, so the location settings of
  // newItemFromSource cannot leak into the next case.
  void cleanup() {
    gMultiLocation = false;
    gInventoryLocationKey = 0;
    shop_.close();
  }

  void newItemFromSource_data() { IMPORTER_BACKENDS(); }
  // Imports part AB1 for location 7 while the user is at location 5. AB1 already exists at 5 and
  // at the shared location 0 with different values, so the copied values reveal which row served
  // as the source.
  void newItemFromSource() {
    OPEN_BACKEND();
    gMultiLocation = true;
    gInventoryLocationKey = 5;
    exec(QStringLiteral("INSERT INTO Company (CoKey,CoID) VALUES (5,'EAST')"));
    exec(QStringLiteral("INSERT INTO Company (CoKey,CoID) VALUES (7,'WEST')"));
    // The shared row differs in description, cost (3 against 2) and models, so a copy taken from
    // it would fail the first comparison.
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvAvgBuyPrice,"
                        "InvModels) VALUES ('AB1',0,'Shared desc',3,'Z')"));
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvVendNo1,"
                        "InvAvgBuyPrice,InvSellPrice0,InvSellPrice1,InvModels) VALUES "
                        "('AB1',5,'East desc',12,2,4,8,'M2|m1')"));
    // Attachments are linked by the item's key and not by part number, so the generated key has to
    // be read back before they can be inserted.
    const QString eastKey = text(
        QStringLiteral("SELECT InvKey FROM Inventory WHERE InvPartNo='AB1' AND InvLocation=5"));
    // Inserted as b then a; the check below sorts by file name and so does not depend on the order
    // of copying.
    for (const char *file : {"b.pdf", "a.jpg"}) {
      exec(
          QStringLiteral("INSERT INTO Attachments (AttTable,AttRecKey,AttFilename,AttType,AttData) "
                         "VALUES ('I',%1,'%2',1,'data')")
              .arg(eastKey, QLatin1String(file)));
    }
    // Carries the same record key but belongs to table C. A copy that matched on the key alone
    // would pick it up as well.
    exec(QStringLiteral("INSERT INTO Attachments (AttTable,AttRecKey,AttFilename) VALUES "
                        "('C',%1,'customer.pdf')")
             .arg(eastKey));
    clearLog();
    // Fields: part, location, description, vendor 2 and its part, models,
    // quantity.
    const ImportCall c =
        call(10, {1, 2, 4, 8, 9, 17, 33},
             {QStringLiteral("*%AB1|WEST||||m3|5"), QStringLiteral("ZZ|NOWHERE|New one|12|||0"),
              QStringLiteral("*%*||Nothing||||1")});
    // The characters * and % are dropped from part numbers: "*%AB1" is stored as AB1, while "*%*"
    // leaves nothing, so the third record is skipped for lack of a part number. The model m3 is
    // merged with the copied "M2|m1" and sorted ignoring case, giving "m1|M2|m3".
    mod35Import::ImportInventory(c);

    // Copied from the user's location, not the shared row: description,
    // vendor (its empty part number becomes the item's), cost, price A only.
    QCOMPARE(item(QStringLiteral("InvItemDesc,InvVendNo1,InvVendorPartNo1,InvAvgBuyPrice,"
                                 "InvSellPrice0,InvSellPrice1,InvModels,InvMinOrder,"
                                 "InvPickQuantity,InvStatus"),
                  QStringLiteral("AB1"), 7),
             QStringLiteral("East desc|12|AB1|2|4|0|m1|M2|m3|1|1|1"));
    // The copies must point to the new row's own key, not to that of the item they were taken
    // from.
    const QString westKey = text(
        QStringLiteral("SELECT InvKey FROM Inventory WHERE InvPartNo='AB1' AND InvLocation=7"));
    QCOMPARE(column(QStringLiteral("SELECT AttFilename FROM Attachments WHERE AttTable='I' AND "
                                   "AttRecKey=%1 ORDER BY AttFilename")
                        .arg(westKey)),
             QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.pdf")}));
    // Three attachments were set up and two are copied, which makes five. A sixth would mean that
    // the one of table C was copied too.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM Attachments")), QStringLiteral("5"));
    // The opening stock is posted at the copied average price: 5 pieces at 2, with no form type,
    // at location 7.
    QCOMPARE(ledger(QStringLiteral("AB1")), QStringList({QStringLiteral("5@2/ at 7")}));

    // An unknown location ID gives the shared location; vendor 2 takes the
    // part number; no stock, no ledger row.
    QCOMPARE(item(QStringLiteral("InvItemDesc,InvVendNo2,InvVendorPartNo2,InvStatus"),
                  QStringLiteral("ZZ"), 0),
             QStringLiteral("New one|12|ZZ|0"));
    QVERIFY(ledger(QStringLiteral("ZZ")).isEmpty());

    const QStringList log = logLines();
    QVERIFY2(log.contains(QStringLiteral("Data Error: Record 3 of 3: Field Part Number: No value")),
             qPrintable(log.join(QLatin1Char('\n'))));
    // The summary has to be the last line of the log. Records 1 and 2 are added and record 3 is
    // skipped.
    QCOMPARE(log.last(), QStringLiteral("Completed importing Inventory: 2 Records Added, 0 "
                                        "Records Updated, 1 Record Skipped"));
  }

  // Every case starts from 5 pieces of P1 with an average of 2 and a selling price A of 9. With an
  // average of 10 and a markup of 50 the price becomes 10 * 1.5 = 15 and the supplied 99 is
  // ignored. With 2.03 and 12.5 the result 2.28375 is rounded to 2.28. A supplied average also
  // becomes the last price when the file has no last price.
  void updateItem_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("prices");
    QTest::addColumn<QStringList>("rows");
    for (const char *b : {"access", "mysql"}) {
      const QString backend = QString::fromLatin1(b);
      // Hands back the address because a deduced lambda return type would drop the reference that
      // newRow returns; the callers dereference it and stream their values into the row.
      auto row = [&](const char *name) {
        return &QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name)));
      };
      // Columns: last, average, markup, selling price A, quantity.
      *row("markup wins, stock revalued")
          << backend << QList<int>{1, 21, 22, 23} << "P1|10|50|99"
          << "10|10|50|15|5" << QStringList({"-5@2/I at 0", "5@10/ at 0"});
      *row("last price given") << backend << QList<int>{1, 20, 21, 33} << "P1|7|2|8"
                               << "7|2|0|9|8" << QStringList({"3@2/ at 0"});
      *row("markup 0 keeps the price") << backend << QList<int>{1, 22, 23} << "P1|0|12"
                                       << "0|2|0|12|5" << QStringList();
      *row("stock to zero") << backend << QList<int>{1, 33} << "P1|0"
                            << "0|2|0|9|0" << QStringList({"-5@2/ at 0"});
      *row("rounded price") << backend << QList<int>{1, 21, 22} << "P1|2.03|12.5"
                            << "2.03|2.03|12.5|2.28|5"
                            << QStringList({"-5@2/I at 0", "5@2.03/ at 0"});
    }
  }
  void updateItem() {
    OPEN_BACKEND();
    QFETCH(QList<int>, fields);
    QFETCH(QString, line);
    QFETCH(QString, prices);
    QFETCH(QStringList, rows);
    // The minimum order of 3 and pick quantity of 2 differ from the 1 that a new item gets, so a
    // default written over them during an update would show.
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvQuantity,"
                        "InvAvgBuyPrice,InvSellPrice0,InvMinOrder,InvPickQuantity) VALUES "
                        "('P1',0,'Kept',5,2,9,3,2)"));
    mod35Import::ImportInventory(call(10, fields, {line}));
    QCOMPARE(item(QStringLiteral("InvLastBuyPrice,InvAvgBuyPrice,InvMarkupRate0,InvSellPrice0,"
                                 "InvQuantity"),
                  QStringLiteral("P1"), 0),
             prices);
    // The file has none of these columns, so the stored values must survive the update.
    QCOMPARE(
        item(QStringLiteral("InvItemDesc,InvMinOrder,InvPickQuantity"), QStringLiteral("P1"), 0),
        QStringLiteral("Kept|3|2"));
    // With an unchanged average the difference alone is posted: going from 5 to 8 gives 3 at 2. A
    // changed average takes the 5 out at the old price and puts them back at the new one. A change
    // of markup or selling price alone posts nothing.
    QCOMPARE(ledger(QStringLiteral("P1")), rows);
  }

  // Records that every mode refuses still leave each item with the status
  // its stock and open orders give.
  void modesAndStatus_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("mode");
    for (const char *b : {"access", "mysql"}) {
      QTest::newRow(qPrintable(QLatin1String(b) + QStringLiteral(" mode 3")))
          << QString::fromLatin1(b) << 3;
      QTest::newRow(qPrintable(QLatin1String(b) + QStringLiteral(" mode 1")))
          << QString::fromLatin1(b) << 1;
    }
  }
  // The single record is refused in both modes, so any change of status comes from the pass over
  // the whole stock and not from an imported item.
  void modesAndStatus() {
    OPEN_BACKEND();
    QFETCH(int, mode);
    struct Item {
      const char *part;
      double quantity, minimum;
    };
    // Below the minimum gives 4, at a minimum above zero 3, other stock 1, no stock 0 and an open
    // order 2. SN has -1 against a minimum of 0 and so counts as below it.
    const Item items[] = {{"S4", 2, 5},  {"S3", 5, 5}, {"S1", 5, 0}, {"S0", 0, 0},
                          {"SN", -1, 0}, {"PO", 0, 0}, {"RX", 4, 0}, {"SX", 4, 0}};
    for (const Item &i : items) {
      // The starting status 9 is none of the codes expected below, so an item that was passed over
      // cannot look right by chance.
      exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvQuantity,"
                          "InvMinRequired,InvStatus) VALUES ('%1',0,%2,%3,9)")
               .arg(QLatin1String(i.part))
               .arg(i.quantity)
               .arg(i.minimum));
    }
    // Open (3 ordered, 1 received); fully received; in a working session.
    exec(QStringLiteral("INSERT INTO PODetails (POPartNo,POLocation,POQtyOrdered,POQtyReceived,"
                        "SessionID) VALUES ('PO',0,3,1,0)"));
    // Ordered and received are both 3, so nothing is open and RX keeps the 1 that its stock of 4
    // gives.
    exec(QStringLiteral("INSERT INTO PODetails (POPartNo,POLocation,POQtyOrdered,POQtyReceived,"
                        "SessionID) VALUES ('RX',0,3,3,0)"));
    // Two pieces are still due, but the row carries session 4 instead of 0 and therefore does not
    // count as an open order.
    exec(QStringLiteral("INSERT INTO PODetails (POPartNo,POLocation,POQtyOrdered,POQtyReceived,"
                        "SessionID) VALUES ('SX',0,3,1,4)"));
    clearLog();
    // Mode 3 may not add the new part; mode 1 may not update S1.
    mod35Import::ImportInventory(
        call(10, {1, 33}, {mode == 3 ? QStringLiteral("NEW|4") : QStringLiteral("S1|9")}, mode));
    // In mode 3 this shows that NEW was not added; in mode 1 the next check shows that S1 still
    // has 5 and not 9.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM Inventory")), QStringLiteral("8"));
    QCOMPARE(item(QStringLiteral("InvQuantity"), QStringLiteral("S1"), 0), QStringLiteral("5"));
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM LedgerInventory")), QStringLiteral("0"));
    // PO, RX, S0, S1, S3, S4, SN, SX.
    QCOMPARE(column(QStringLiteral("SELECT InvStatus FROM Inventory ORDER BY InvPartNo")),
             QStringList({"2", "1", "0", "1", "3", "4", "4", "1"}));
    QCOMPARE(logLines().last(), QStringLiteral("Completed importing Inventory: 0 Records Added, 0 "
                                               "Records Updated, 1 Record Skipped"));
  }
};

MDR_TEST(tst_InventoryImporter)
#include "tst_InventoryImporter.moc"
