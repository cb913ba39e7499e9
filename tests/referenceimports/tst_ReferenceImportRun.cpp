// A scheduled import of customers from a local folder through the import
// kinds' table, as the program runs it: the comma file is converted, its
// header matched to the catalogue and the customers importer does the rest.
#include "../imports/ImportFixture.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importtest;

class tst_ReferenceImportRun : public QObject {
  Q_OBJECT
  Shop shop_;

private slots:
  void init() {
    QVERIFY(shop_.open());
    resetRun();
    importkinds::importers().clear();
    referenceimports::RegisterImporters(importkinds::importers());
  }
  void cleanup() {
    importkinds::importers().clear();
    shop_.close();
  }

  void customersFromAFolder() {
    const QString folder = newFolder();
    for (const auto &[name, value] : {std::pair{"DataSourceDiskFolder", folder},
                                      {"ImportProcessID", QStringLiteral("8")},
                                      {"ImportFileName", QStringLiteral("customers*")},
                                      {"ImportFileExtension", QStringLiteral("csv")},
                                      {"ImportFileFirstRow", QStringLiteral("1")}}) {
      option(1, QString::fromLatin1(name), value);
    }
    writeFile(folder + QStringLiteral("customers.csv"),
              "Customer No,Name,City\r\n1001,\"Smith, Ann\",Springfield\r\n1002,Bob "
              "Lee,Shelbyville\r\n");
    QVERIFY(mod35ScheduledImports::ProcessScheduledImport(1));
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT CustNo,CustName,CustCity FROM Customers WHERE CustNo>1000 ORDER BY "
                       "CustNo"));
    QStringList got;
    for (; !rs.Eof(); rs.MoveNext()) {
      got << rt::TextOf(rs.value(0)) + QLatin1Char('|') + rt::TextOf(rs.value(1)) +
                 QLatin1Char('|') + rt::TextOf(rs.value(2));
    }
    QCOMPARE(got, (QStringList{"1001|Smith, Ann|Springfield", "1002|Bob Lee|Shelbyville"}));
    const QStringList log = logLines();
    QVERIFY(log.contains(QStringLiteral(
        "Completed importing Customers: 2 Records Added, 0 Records Updated, 0 Records Skipped")));
    QCOMPARE(logCount(3), 0);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("customers.csv")));
  }
};

MDR_TEST(tst_ReferenceImportRun)
#include "tst_ReferenceImportRun.moc"
