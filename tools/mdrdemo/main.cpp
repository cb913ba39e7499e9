// The demo's helper. "mdrdemo setup FOLDER" creates, once, the embedded demo
// shop database with a few processes and low-stock items for the purchase
// orders, and the print-file template of the installation folder, points the
// program's settings at the database, makes the processes due, and shows the
// queue with the next run of each process.
// "mdrdemo log DATABASE" prints the process log as it grows, until stopped.
// With "--mysql mysql://USER@HOST:PORT/MDR_NAME" (the password in
// MDR_DEMO_MYSQL_PASSWORD) both work on a database of a MySQL/MariaDB server
// instead: setup creates it with the shop schema when the server lacks it;
// the program is pointed at it with "MDRINet --open-shop".
#include "app/ScheduleComputation.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/ConnectionText.h"
#include "database/DatabaseGlobals.h"
#include "database/JetCatalog.h"
#include "database/ShopGlobals.h"
#include "database/ShopSchema.h"
#include "database/mod35General.h"
#include "dbservers/clsMySQLServer.h"
#include "documentimports/DocumentTotals.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRRegistrySettings.h"
#include "exports/ExportCatalogue.h"
#include "shopenv/ShopGeoTables.h"
#include "shopenv/ShopTemplates.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <cmath>
#include <cstdio>

namespace {

shopschema::Schema loadSchema(const QString &name) {
  return shopschema::loadFromSchemaFolder(name);
}

ado::Connection openDatabase(const QString &path) {
  ado::Connection db;
  QString error;
  db.Open(ConnectionText::jetConnectionText(path, gJetDatabasePassword, &error), 1);
  return db;
}

// The MySQL connection text of a server address, on a database of it.
QString mysqlText(const QUrl &server, const QString &database) {
  using ConnectionText::odbcItem;
  // The driver the program itself would take.
  const QString driver = gMySQLServer().LatestMySQLODBCDriverName();
  return QStringLiteral("DRIVER=") + ConnectionText::odbcValue(driver) + QLatin1Char(';') +
         odbcItem(QStringLiteral("DATABASE"), database) + QLatin1Char(';') +
         odbcItem(QStringLiteral("SERVER"), server.host()) + QLatin1Char(';') +
         odbcItem(QStringLiteral("PORT"), QString::number(server.port(3306))) + QLatin1Char(';') +
         odbcItem(QStringLiteral("USER"), server.userName()) + QLatin1Char(';') +
         odbcItem(QStringLiteral("Password"), qEnvironmentVariable("MDR_DEMO_MYSQL_PASSWORD")) +
         QStringLiteral(";OPTION=3");
}

QString databaseOf(const QUrl &server) {
  return server.path().mid(1);
}

// The demo's shop database on a server: created with the shop schema and
// its seed rows when the server does not hold it yet (*fresh tells).
ado::Connection openServerDatabase(const QUrl &server, bool *fresh) {
  const QString name = databaseOf(server);
  {
    ado::Connection admin;
    admin.Open(mysqlText(server, QStringLiteral("information_schema")), dfMySQL);
    *fresh =
        admin
            .OpenReadOnly(QStringLiteral("SELECT SCHEMA_NAME FROM SCHEMATA WHERE SCHEMA_NAME='") +
                          mod35General::QuoteSQLText(name, dfMySQL) + QLatin1Char('\''))
            .Eof();
    if (*fresh) {
      admin.Execute(QStringLiteral("CREATE DATABASE `") + name +
                    QStringLiteral("` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"));
    }
    admin.Close();
  }
  ado::Connection db;
  db.Open(mysqlText(server, name), dfMySQL);
  if (*fresh) {
    shopschema::createInto(db, loadSchema("shop.schema"), "shop");
  }
  return db;
}

// A text as a literal of the demo database's dialect.
QString lit(const QString &text) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text) + QLatin1Char('\'');
}

// Yes as the demo database's dialect stores it (-1 on Jet, 1 on MySQL).
QString yes() {
  return QString::number(mod35General::SQLBooleanNumber(true));
}

// A few vendors that take automatic orders and inventory items below their
// minimum, so that the purchase-order process has work on its first run:
// one order per vendor with a line for each of its items.
void addLowStockItems(ado::Connection &db) {
  db.Execute("UPDATE Company SET CoID='MAIN',NextPONo=10000001 WHERE CoKey=0");
  db.Execute("INSERT INTO Vendors (VendNo,VendName,VendCity,VendShipVia,VendDefaultMake) "
             "VALUES (2000001,'Northwind Parts','Springfield','Courier','')");
  db.Execute("INSERT INTO Vendors (VendNo,VendName,VendCity,VendShipVia,VendDefaultMake) "
             "VALUES (2000002,'Harbor Supply','Shelbyville','Pick-up','')");
  db.Execute("INSERT INTO VendInternet (VendNo,VendNoAutoPO,VendAutoPOLocations) "
             "VALUES (2000001,0,0)");
  db.Execute("INSERT INTO VendInternet (VendNo,VendNoAutoPO,VendAutoPOLocations) "
             "VALUES (2000002,0,0)");
  const char *const items[] = {
      "'BELT-100','Drive belt',1,4,0,6.5,2000001", "'FUSE-5A','Fuse 5 A',0,10,25,0.3,2000001",
      "'LAMP-12','Pilot lamp',2,2,0,1.2,2000002", "'KNOB-7','Control knob',8,3,0,2.1,2000001"};
  for (const char *item : items) {
    db.Execute(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvItemDesc,InvQuantity,"
                              "InvMinRequired,InvMinOrder,InvAvgBuyPrice,InvVendNo1) VALUES (") +
               QLatin1String(item) + QStringLiteral(")"));
  }
  // Its log shows every order and line it creates.
  db.Execute("UPDATE VavarazoRozezuvQueue SET IUQLogLevel=2 WHERE IUQType=5");
}

// The "Daily Repair Summary" report: the open repair orders, written as a
// PDF into the demo folder's "reports" folder at every run, once a minute.
// Its templates and the report definition catalogue (which the report
// setup's New lists) are the installation folder's; an installation folder
// made bare (the tests' scratch ones) gets them from the source tree.
void addReportProcess(ado::Connection &db, const QString &folder, const QString &install) {
  if (!install.isEmpty()) {
    const QDir source(QStringLiteral(MDR_SOURCE_DIR "/data/Print"));
    QDir().mkpath(QDir(install).filePath("Print"));
    for (const QString &name : source.entryList({"Report*.rpt"}, QDir::Files)) {
      const QString target = QDir(install).filePath("Print/" + name);
      if (!QFileInfo::exists(target)) {
        QFile::copy(source.filePath(name), target);
      }
    }
    const QString catalogue = QDir(install).filePath("Print/reports.kvq");
    if (!QFileInfo::exists(catalogue)) {
      shoptemplates::createReportCatalogue(catalogue);
    }
  }
  if (!db.OpenReadOnly("SELECT RptKey FROM ScheduledReports WHERE RptKey=1").Eof()) {
    return;
  }
  db.Execute("INSERT INTO ScheduledReports (RptKey,RptName,RptDesc,RptExternalKey) "
             "VALUES (1,'Open Repair Orders by Status','Daily Repair Summary',1)");
  const QString reports = QDir(folder).absoluteFilePath("reports");
  const QString options[][2] = {{"TriggerType", "1"},
                                {"TriggerEveryXMinutesInterval", "1"},
                                {"ReportFileNameRPT", "ReportOpenRepairOrders"},
                                {"ReportFileName", "Daily Repair Summary {yyyymmdd}-{hhmm}"},
                                {"DestinationDisk", "1"},
                                {"DestinationDiskFolder", reports},
                                {"ReportFileExistsAction", "2"}};
  for (const auto &o : options) {
    db.Execute(QStringLiteral("INSERT INTO ReportOptions (RptKey,RptProperty,RptValue) VALUES "
                              "(1,'%1',%2)")
                   .arg(o[0], lit(o[1])));
  }
  const QString statusRows[] = {QStringLiteral("10,'B',2,%1,2,'Being repaired','Being repaired'"),
                                QStringLiteral("11,'W',5,%1,3,'Waiting for parts','Waiting for parts'"),
                                QStringLiteral("12,'I',18,%1,9,'Invoiced','Invoiced'")};
  for (const QString &row : statusRows) {
    db.Execute(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,"
                              "StaOrder,StaCustomCaption,StaPublishedCaption) VALUES (") +
               row.arg(yes()) + QLatin1Char(')'));
  }
  // Each order's charge; its totals are worked out with the others'.
  const char *const orders[] = {"10000201,10,'Ada Brook','Espresso machine',120.5",
                                "10000202,11,'Ben Carter','Stand mixer',86.25",
                                "10000203,10,'Cleo Dunn','Sewing machine',45",
                                "10000204,12,'Dev Ellis','Toaster',19.99"};
  for (const char *order : orders) {
    db.Execute(QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROCustName,RODesc,"
                              "ROLabor) VALUES (") +
               QLatin1String(order) + QStringLiteral(")"));
  }
}

// With a local SMTP sink (scripts/demo starts one and names its port), the
// e-mail queue sends by SMTP to it, and a few messages wait in the queue at
// every start of the demo.
void queueDemoMail(ado::Connection &db, const QString &folder) {
  const int port = qEnvironmentVariableIntValue("MDR_DEMO_SMTP_PORT");
  if (port <= 0) {
    return;
  }
  auto &settings = gMDRRegistrySettings();
  settings.setEmailMethod(2);
  settings.setEmailSMTPServers("127.0.0.1");
  settings.setEmailSMTPPort(port);
  settings.setEmailSSLType(0);
  settings.setEmailESMTPAuthentication(false);
  settings.setEmailSMTPReplyEmail("service@demo-shop.example");
  const QString list = QDir(folder).absoluteFilePath("price-list.txt");
  QFile f(list);
  if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
    f.write("Bench labour      95.00 per hour\nDrive belt         6.50\nPilot lamp         1.20\n");
  }
  auto text = [](const QString &v) {
    return QLatin1Char('\'') + mod35General::QuoteSQLText(v) + QLatin1Char('\'');
  };
  struct Mail {
    const char *status, *to, *subject, *body;
    bool withList;
  };
  const Mail mails[] = {
      {"2", "pat.jones@customer.example", "Your repair is ready for pick-up",
       "Your receiver is repaired and ready for pick-up.", false},
      {"1", "sam.lee@customer.example;service@demo-shop.example", "Estimate for your repair",
       "The estimate for your turntable is 84.50. Reply to approve it.", false},
      {"1", "orders@parts.example", "Price list", "Our current bench prices are attached.", true}};
  for (const Mail &m : mails) {
    db.Execute(QStringLiteral("INSERT INTO EmailQueue (QueStatus,QueRONo,QueLanguage,SessionID,"
                              "QueEmailSubject,QueEmailTo,QueEmailBody,QueEmailAttachments) "
                              "VALUES (") +
               QLatin1String(m.status) + QStringLiteral(",0,'',0,") + text(m.subject) +
               QLatin1Char(',') + text(m.to) + QLatin1Char(',') + text(m.body) + QLatin1Char(',') +
               text(m.withList ? list : QString()) + QLatin1Char(')'));
  }
  // Its log shows each message being sent.
  db.Execute("UPDATE VavarazoRozezuvQueue SET IUQLogLevel=2 WHERE IUQType=1");
}

// With the local SMTP sink, the "Daily Repair Summary" also goes by e-mail
// to the shop's manager, zipped with a password ("demo"), besides its PDF
// in the reports folder.
void addReportMailDelivery(ado::Connection &db) {
  if (qEnvironmentVariableIntValue("MDR_DEMO_SMTP_PORT") <= 0) {
    return;
  }
  const QString options[][2] = {
      {"DestinationEmailWhen", "2"},
      {"DestinationEmailTo", "manager@demo-shop.example"},
      {"ReportFileCompression", "1"},
      {"ReportZipPassword", gEncryptionLegacy().EncryptPassword(QStringLiteral("demo"))}};
  for (const auto &o : options) {
    db.Execute(
        QStringLiteral("DELETE FROM ReportOptions WHERE RptKey=1 AND RptProperty='%1'").arg(o[0]));
    db.Execute(QStringLiteral("INSERT INTO ReportOptions (RptKey,RptProperty,RptValue) VALUES "
                              "(1,'%1',%2)")
                   .arg(o[0], lit(o[1])));
  }
}

// A scheduled import from a folder of the demo, every minute, of the files
// whose names start with `pattern` and end in ".csv"; nothing is added twice.
// An empty mode keeps the import's default.
void addFolderImport(ado::Connection &db, const QString &name, const QString &description,
                     int importType, const QString &drop, const QString &pattern,
                     const QString &mode) {
  auto text = [](const QString &v) { return lit(v); };
  ado::Recordset existing = db.OpenReadOnly(
      QStringLiteral("SELECT ImpKey FROM ScheduledImports WHERE ImpName=") + text(name));
  if (!existing.Eof()) {
    // A demo shop made before the interval was written ran it hourly.
    const QString key = QString::number(rt::CLng(existing.value(0)));
    db.Execute("DELETE FROM ImportOptions WHERE ImpKey=" + key +
               " AND ImpProperty='TriggerEveryXMinutesInterval'");
    db.Execute("INSERT INTO ImportOptions (ImpKey,ImpProperty,ImpValue) VALUES (" + key +
               ",'TriggerEveryXMinutesInterval','1')");
    return;
  }
  db.Execute(QStringLiteral("INSERT INTO ScheduledImports (ImpName,ImpDesc,ImpImportProcessID) "
                            "VALUES (%1,%2,%3)")
                 .arg(text(name), text(description))
                 .arg(importType));
  const int key = rt::CLng(db.OpenReadOnly("SELECT MAX(ImpKey) FROM ScheduledImports").value(0));
  QList<QPair<QString, QString>> options = {{"TriggerType", "1"},
                                            {"TriggerEveryXMinutesInterval", "1"},
                                            {"DataSourceType", "0"},
                                            {"DataSourceDiskFolder", drop},
                                            {"ImportFileName", pattern + "*"},
                                            {"ImportFileExtension", "csv"},
                                            {"ImportFileFirstRow", "1"},
                                            {"ImportProcessID", QString::number(importType)}};
  if (!mode.isEmpty()) {
    options.append({"ImportMode", mode});
  }
  for (const auto &o : options) {
    db.Execute(QStringLiteral("INSERT INTO ImportOptions (ImpKey,ImpProperty,ImpValue) "
                              "VALUES (%1,'%2',%3)")
                   .arg(key)
                   .arg(o.first, text(o.second)));
  }
  const int id =
      rt::CLng(db.OpenReadOnly("SELECT MAX(IUQID) FROM VavarazoRozezuvQueue").value(0)) + 1;
  db.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue "
                            "(IUQID,IUQType,IUQDesc,IUQProcessKey,IUQStatus,IUQLogLevel) "
                            "VALUES (%1,7,%2,%3,5,2)")
                 .arg(id)
                 .arg(text(description))
                 .arg(key));
}

// Leaves a small comma file in a folder of the demo unless one is there.
QString dropFile(const QString &folder, const QString &sub, const QString &file,
                 const QByteArray &text) {
  const QString drop = QDir(folder).absoluteFilePath(sub) + "/";
  QDir().mkpath(drop);
  QFile csv(drop + file);
  if (!csv.exists() && csv.open(QIODevice::WriteOnly)) {
    csv.write(text);
  }
  return drop;
}

// Customers from the folder "import" of the demo folder, where each setup
// leaves a small comma file: the run collects it, converts it and hands it
// to the importer of its kind.
void addCustomerImport(ado::Connection &db, const QString &folder) {
  const QString drop = dropFile(folder, "import", "customers.csv",
                                "Customer No,Name,City\r\n1001,\"Smith, Ann\",Springfield\r\n"
                                "1002,Bob Lee,Shelbyville\r\n");
  addFolderImport(db, "ImportCustomers", "Customer Import", 8, drop, "customers", QString());
}

// New sales invoices from the same folder: each setup leaves invoices.csv
// there, whose records become invoices of the walk-in customer with their
// lines, ledger rows and stock movements.
void addSalesInvoiceImport(ado::Connection &db, const QString &folder) {
  const QString drop = dropFile(folder, "import", "invoices.csv",
                                "Customer Name,Detail 1,Detail 2,Private Notes\r\n"
                                "Walk-in customer,KNOB-7,FUSE-5A,Paid in cash\r\n"
                                "Counter sale,BELT-100,,\r\n");
  db.Execute("UPDATE Inventory SET InvSellPrice0=4.5 WHERE InvPartNo='KNOB-7' AND InvSellPrice0=0");
  db.Execute(
      "UPDATE Inventory SET InvSellPrice0=0.75 WHERE InvPartNo='FUSE-5A' AND InvSellPrice0=0");
  db.Execute(
      "UPDATE Inventory SET InvSellPrice0=12 WHERE InvPartNo='BELT-100' AND InvSellPrice0=0");
  db.Execute("UPDATE Company SET NextInvNo=20000001 WHERE CoKey=0 AND NextInvNo=0");
  addFolderImport(db, "ImportSalesInvoices", "Sales Invoice Import", 27, drop, "invoices", "1");
}

// New repair orders from the folder "import-orders" of the demo folder,
// where each setup leaves a small comma file: two orders, one for a new
// walk-in customer and one for the demo's customer 1000001 (Pat Doe),
// numbered from the shop's repair-order series, each with a part line;
// the second one waits for parts, so its belt is taken out of stock.
void addRepairOrderImport(ado::Connection &db, const QString &folder) {
  const QString drop =
      dropFile(folder, "import-orders", "orders.csv",
               "Customer Number,Customer Name,Make,Model,Serial Number,Province,Status,"
               "Problem to be Repaired,Detail Field 1\r\n"
               ",Walk-in Kim,Brevo,Duo 2,BR-5521,on,,No power,FUSE-5A\r\n"
               "1000001,,Kenmix,KM-300,KX990,,W,Belt slips,BELT-100\r\n");
  db.Execute("UPDATE Company SET NextRONo=10000301 WHERE (CoKey=0) AND (NextRONo<10000301)");
  addFolderImport(db, "ImportNewRepairOrders", "New Repair Orders Import", 0, drop, "orders", "1");
}

// Shipping updates from the folder "import-shipping" of the demo folder:
// each setup leaves ship.csv, which gives the demo's two repair orders a
// carrier, a tracking code and a note to print (added once, however often
// the file comes).
void addShippingUpdatesImport(ado::Connection &db, const QString &folder) {
  const QString drop = dropFile(folder, "import-shipping", "ship.csv",
                                "Module,Form Number 1,Ship Via,Tracking Code,Notes to Print\r\n"
                                "R,10000101 10000102,Courier,1Z-4411-DEMO,Shipped to customer\r\n");
  addFolderImport(db, "ImportShippingUpdates", "Shipping Updates Import", 2, drop, "ship", "3");
}

// Detail lines for the demo's order 10000103 (Lee Roe) from the folder
// "import-details", where each setup leaves a small comma file: a part
// found by the order's serial number and a labor line by its number. The
// order calculates itself from its lines.
void addRepairOrderDetailsImport(ado::Connection &db, const QString &folder) {
  const QString drop = dropFile(folder, "import-details", "details.csv",
                                "Link Field,Link Value,Code,Type,Description,Qty,Price\r\n"
                                "SerialNo,AB998877,KNOB-7,Parts,,1,4.50\r\n"
                                "RONo,10000103,BENCH,Labor,Bench test,0.5,50\r\n");
  db.Execute("UPDATE RepairOrders SET ROAutoCalc=" + yes() + " WHERE RONo=10000103");
  if (db.OpenReadOnly("SELECT RONo FROM RODetails WHERE RONo=10000103").Eof()) {
    db.Execute("INSERT INTO RODetails (SessionID,RONo,ROPartNo,ROLocation,ROLineType,ROItemDesc,"
               "ROQuantity,ROSellPrice) VALUES (0,10000103,'REPAIR',-1,2,'Repair',1,35)");
  }
  addFolderImport(db, "ImportRepairOrderDetails", "Repair Order Details Import", 25, drop,
                  "details", QString());
}

// Updates of the demo's order 10000201 (Ada Brook) from the folder
// "import-updates", where each setup leaves a small comma file: the order
// moves to "Waiting for parts" with a new storage bin and a private note,
// and is worked out again from its stored labor charge.
void addRepairOrderUpdatesImport(ado::Connection &db, const QString &folder) {
  const QString drop = dropFile(folder, "import-updates", "updates.csv",
                                "Repair Order Number,Status,Storage Bin,Private Notes\r\n"
                                "10000201,W,Shelf 4,Waiting for the pump\r\n");
  db.Execute("UPDATE RepairOrders SET ROLabor=ROGrandTotal WHERE (RONo=10000201) AND (ROLabor=0)");
  addFolderImport(db, "ImportRepairOrderUpdates", "Repair Order Updates Import", 1, drop, "updates",
                  QString());
}

// An export of the demo queue from a definition of the export catalogue,
// with its own options; every minute. Nothing is added twice.
void addCatalogueExport(ado::Connection &db, int key, const QString &definition,
                        const QString &name, const QString &description, int externalKey,
                        const QList<QPair<QString, QString>> &ownOptions) {
  if (!db.OpenReadOnly(
             QStringLiteral("SELECT ExpKey FROM ScheduledExports WHERE ExpKey=%1").arg(key))
           .Eof()) {
    return;
  }
  QFile f(QStringLiteral(MDR_SOURCE_DIR "/data/exports.txt"));
  QList<exportcatalogue::Definition> all;
  QString error;
  if (!f.open(QIODevice::ReadOnly) ||
      !exportcatalogue::ReadCatalogueText(QString::fromUtf8(f.readAll()), &all, &error)) {
    std::fprintf(stderr, "mdrdemo: no export catalogue text (%s)\n", qPrintable(error));
    return;
  }
  exportcatalogue::Definition chosen;
  for (const auto &d : all) {
    if (d.value("ExpName") == definition) {
      chosen = d;
    }
  }
  auto quoted = [](const QString &t) { return lit(t); };
  db.Execute(QStringLiteral("INSERT INTO ScheduledExports (ExpKey,ExpName,ExpDesc,ExpExternalKey) "
                            "VALUES (%1,")
                 .arg(key) +
             quoted(name) + "," + quoted(description) + "," + QString::number(externalKey) + ")");
  QList<QPair<QString, QString>> options = {{"TriggerType", "1"},
                                            {"TriggerEveryXMinutesInterval", "1"}};
  options += ownOptions;
  for (const auto &[option, value] : options) {
    db.Execute(QStringLiteral("INSERT INTO ExportOptions (ExpKey,ExpProperty,ExpValue) VALUES (%1,")
                   .arg(key) +
               quoted(option) + "," + quoted(value) + ")");
  }
  const exportcatalogue::Scripts scripts = exportcatalogue::ScriptsOf(chosen, gDatabaseFormat);
  const QList<QPair<QString, QString>> memos = {{"ScriptPreExportQueries", scripts.preExport},
                                                {"ScriptDataExportQuery", scripts.data},
                                                {"ScriptPostExportQueries", scripts.postExport},
                                                {"ScriptCustomOptions", scripts.customOptions},
                                                {"ScriptQueryParameters", scripts.parameters},
                                                {"ScriptMisc", scripts.misc}};
  for (const auto &[memo, value] : memos) {
    db.Execute(QStringLiteral("INSERT INTO ExportMemos (ExpKey,ExpProperty,ExpMemo) VALUES (%1,")
                   .arg(key) +
               quoted(memo) + "," + quoted(value.trimmed()) + ")");
  }
  db.Execute("UPDATE VavarazoRozezuvQueue SET IUQLogLevel=2 WHERE IUQType=8");
}

// The export of the queue row "Nightly Parts Export": the catalogue's
// inventory definition, written every minute into the demo folder's
// exports/ (one file a minute, an older file of the same minute replaced).
void addPartsExport(ado::Connection &db, const QString &folder) {
  addCatalogueExport(db, 1, QStringLiteral("InventoryExport"), QStringLiteral("Inventory"),
                     QStringLiteral("Nightly Parts Export"), 2,
                     {{"DestinationType", "0"},
                      {"DestinationDiskFolder", QDir(folder).absoluteFilePath("exports")},
                      {"ExportFileType", "0"},
                      {"ExportFileName", "Inventory_{yyyymmdd}_{hhmm}"},
                      {"ExportFileExtension", "csv"},
                      {"ExportFileExistsAction", "2"}});
}

// The export of the queue row "Customer Workbook": the customers as an
// Excel workbook, zipped and e-mailed every minute to the office (the
// demo's local mail sink).
void addCustomerWorkbookExport(ado::Connection &db) {
  if (db.OpenReadOnly("SELECT IUQID FROM VavarazoRozezuvQueue WHERE IUQType=8 AND "
                      "IUQProcessKey=2")
          .Eof()) {
    const int id =
        rt::CLng(db.OpenReadOnly("SELECT MAX(IUQID) FROM VavarazoRozezuvQueue").value(0)) + 1;
    db.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue "
                              "(IUQID,IUQType,IUQDesc,IUQProcessKey,IUQStatus,IUQLogLevel) "
                              "VALUES (%1,8,'Customer Workbook',2,5,1)")
                   .arg(id));
  }
  addCatalogueExport(db, 2, QStringLiteral("CustomersExport"), QStringLiteral("Customers"),
                     QStringLiteral("Customer Workbook"), 1,
                     {{"DestinationType", "2"},
                      {"DestinationEmailTo", "office@demo-shop.example"},
                      {"DestinationEmailSubject", "Customer workbook"},
                      {"ExportFileType", "5"},
                      {"ExportFileName", "Customers_{yyyymmdd}_{hhmm}"},
                      {"ExportFileExtension", "xlsx"},
                      {"ExportFileCompression", "1"}});
}

// The export of the queue row "Parts Workbook": the inventory as an Excel
// 97-2003 workbook protected by the password to open "parts-demo", written
// every minute into the demo folder's exports/.
void addProtectedWorkbookExport(ado::Connection &db, const QString &folder) {
  if (db.OpenReadOnly("SELECT IUQID FROM VavarazoRozezuvQueue WHERE IUQType=8 AND "
                      "IUQProcessKey=3")
          .Eof()) {
    const int id =
        rt::CLng(db.OpenReadOnly("SELECT MAX(IUQID) FROM VavarazoRozezuvQueue").value(0)) + 1;
    db.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue "
                              "(IUQID,IUQType,IUQDesc,IUQProcessKey,IUQStatus,IUQLogLevel) "
                              "VALUES (%1,8,'Parts Workbook',3,5,1)")
                   .arg(id));
  }
  addCatalogueExport(
      db, 3, QStringLiteral("InventoryExport"), QStringLiteral("Parts Workbook"),
      QStringLiteral("Parts Workbook"), 2,
      {{"DestinationType", "0"},
       {"DestinationDiskFolder", QDir(folder).absoluteFilePath("exports")},
       {"ExportFileType", "3"},
       {"ExportFileName", "Parts_{yyyymmdd}_{hhmm}"},
       {"ExportFileExtension", "xls"},
       {"ExportFileExistsAction", "2"},
       {"ExportFilePassword", gEncryptionLegacy().EncryptPassword(QStringLiteral("parts-demo"))}});
}

// A few open repairs and two customers with web passwords, so that the
// repair-status web site has something to publish; the process publishes
// into the demo folder's "website" folder.
void addRepairStatusSite(ado::Connection &db) {
  db.Execute("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,"
             "StaCustomCaption,StaPublishedCaption) VALUES (1,'A',1," +
             yes() + ",'Received','Received')");
  db.Execute("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,"
             "StaCustomCaption,StaPublishedCaption) VALUES (2,'E',4," +
             yes() + ",'Estimate ready for approval','Estimate ready for approval')");
  db.Execute("INSERT INTO Shipping (ShipVia,ShipTracking) VALUES ('UPS Ground',9)");
  const struct {
    int no;
    const char *name;
    const char *password;
  } customers[] = {{1000001, "Pat Doe", "demo123"}, {1000002, "Lee Roe", "demo456"}};
  for (const auto &c : customers) {
    db.Execute(QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (%1,'%2')")
                   .arg(c.no)
                   .arg(QLatin1String(c.name)));
    db.Execute(QStringLiteral("INSERT INTO CustInternet (CustNo,CustPassword,"
                              "CustNoAutoWebSiteRepairStatus) VALUES (%1,%2,0)")
                   .arg(c.no)
                   .arg(lit(gEncryptionLegacy().EncryptPassword(QLatin1String(c.password)))));
  }
  const char *const orders[] = {
      "10000101,1000001,1000001,1,'PO-4411','SN12345','Pat "
      "Doe','Acme','TV-55','Television',85,60,0,%1",
      "10000102,1000001,1000001,2,'PO-4420','KX-778','Pat "
      "Doe','Zenith','R-2','Radio',120,45,0,%2",
      "10000103,1000002,1000002,1,'ROE-1','AB998877','Lee Roe','Acme','DVD-1','DVD player',0,35,0,"
      "%3"};
  for (const char *o : orders) {
    db.Execute(QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustNo,ROBillingNo,ROStatus,"
                              "ROReference1,ROSerialNo,ROCustName,ROMake,ROModel,RODesc,ROParts,"
                              "ROLabor,ROAmountPaid,RODate) VALUES (") +
               QString::fromLatin1(o)
                   .replace(QStringLiteral("%1"), mod35General::SQLDate(QDate(2024, 2, 1)))
                   .replace(QStringLiteral("%2"), mod35General::SQLDate(QDate(2024, 2, 3)))
                   .replace(QStringLiteral("%3"), mod35General::SQLDate(QDate(2024, 2, 4))) +
               QStringLiteral(")"));
  }
  db.Execute("UPDATE RepairOrders SET ROTracking='1Z999AA10123456784',"
             "ROShipVia='UPS Ground' WHERE RONo=10000102");
  db.Execute("UPDATE VavarazoRozezuvQueue SET IUQLogLevel=2 WHERE IUQType=9");
}

// The web templates the web-site run publishes beside its own files (style
// sheets, pictures, the shared scripts' stand-bys), from the source tree.
// The export definition catalogue of the installation, which the export
// setup dialog lists for New and reads the scripts of an export from.
void installExportCatalogue(const QString &install) {
  if (install.isEmpty()) {
    return;
  }
  const QString path = QDir(install).filePath("Export/exports.kvq");
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile::remove(path);
  exportcatalogue::CreateExportCatalogue(path, QStringLiteral(MDR_SOURCE_DIR "/data/exports.txt"));
}

void copyWebTemplates(const QString &install) {
  if (install.isEmpty()) {
    return;
  }
  const QString folder = QStringLiteral("Templates/Web/Repair Status Lookup");
  // The build's installation folder: the templates with the script library
  // the build bundles.
  const QDir source(QStringLiteral(MDR_BUILD_DIR "/share/mendora/") + folder);
  const QDir target(QDir(install).filePath(folder));
  QDir().mkpath(target.path());
  for (const QString &name : source.entryList(QDir::Files)) {
    QFile::remove(target.filePath(name));
    QFile::copy(source.filePath(name), target.filePath(name));
  }
}

// The options of the single-instance processes, kept in the shop's global
// options (rewritten on every setup, so that a moved demo folder still
// works): the web site's folder destination inside the demo folder, and
// every minute for the web site and the e-mail queue (their default is an
// hour), as for the demo's other processes.
void setQueueProcessOptions(ado::Connection &db, const QString &folder) {
  const QString site = QDir(folder).absoluteFilePath("website") + "/";
  const QString rows[][2] = {{"SchedWSRepairStatusDestinationType", "1"},
                             {"SchedWSRepairStatusDestinationDiskFolder", site},
                             {"SchedWSRepairStatusTriggerEveryXMinutesInterval", "1"},
                             {"SchedEmailTriggerEveryXMinutesInterval", "1"}};
  for (const auto &r : rows) {
    db.Execute("DELETE FROM GlobalOptions WHERE OptProperty='" + r[0] + "'");
    db.Execute("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES ('" + r[0] + "','" +
               mod35General::QuoteSQLText(r[1]) + "')");
  }
}

// The report and the web site read the same orders: each status has the
// shop's name and the published one, each of the demo's orders its unit and
// its totals as the document calculations work them out from its charges.
// Also mends a demo shop made before, whose orders were never worked out.
void makeDemoShopConsistent(ado::Connection &db) {
  db.Execute("UPDATE Statuses SET StaCustomCaption=StaPublishedCaption WHERE "
             "(StaCustomCaption='' OR StaCustomCaption IS NULL) AND StaPublishedCaption<>''");
  db.Execute("UPDATE Statuses SET StaPublishedCaption=StaCustomCaption WHERE "
             "(StaPublishedCaption='' OR StaPublishedCaption IS NULL) AND StaCustomCaption<>''");
  const char *const units[][2] = {
      {"10000101", "Television"}, {"10000102", "Radio"}, {"10000103", "DVD player"}};
  for (const auto &u : units) {
    db.Execute(QStringLiteral("UPDATE RepairOrders SET RODesc='%2' WHERE RONo=%1 AND "
                              "(RODesc='' OR RODesc IS NULL)")
                   .arg(QLatin1String(u[0]), QLatin1String(u[1])));
  }
  db.Execute("UPDATE RepairOrders SET ROLabor=ROGrandTotal WHERE RONo BETWEEN 10000201 AND "
             "10000204 AND ROLabor=0 AND ROParts=0");
  static const char *const charges[] = {"ROParts", "ROLabor", "ROShipping", "ROHandling",
                                        "ROTravel"};
  ado::Recordset rs = db.OpenReadOnly(
      "SELECT RONo,ROParts,ROLabor,ROShipping,ROHandling,ROTravel FROM RepairOrders WHERE "
      "ROGrandTotal=0 AND ROTax1=0 AND ROTax2=0 AND ROTax3=0 AND "
      "(RONo BETWEEN 10000101 AND 10000103 OR RONo BETWEEN 10000201 AND 10000204)");
  QStringList updates;
  for (; !rs.Eof(); rs.MoveNext()) {
    documentcalc::DocumentInputs in;
    in.kind = documentcalc::DocumentKind::RepairOrder;
    in.chargesFromLines = false;
    for (int k = 0; k < documentcalc::kCategories; ++k) {
      in.storedCharges[k] = rt::CCur(rs.value(QString::fromLatin1(charges[k])));
    }
    bool outOfRange = false;
    const documentcalc::DocumentTotals t =
        documentcalc::Calculate(in, documentcalc::MoneyRules{}, &outOfRange);
    updates << QStringLiteral("UPDATE RepairOrders SET ROGrandTotal=%1 WHERE RONo=%2")
                   .arg(QString::number(double(t.GrandTotal.scaled) / 10000.0, 'f', 4))
                   .arg(rt::CLng(rs.value("RONo")));
  }
  rs.Close();
  for (const QString &u : updates) {
    db.Execute(u);
  }
}

int setup(const QString &folder, const QUrl &server) {
  QDir().mkpath(folder);
  const bool onServer = server.isValid();
  const QString path = QDir(folder).absoluteFilePath("demo.mdr");
  bool fresh = !onServer && !QFileInfo::exists(path);
  if (fresh) {
    shopschema::createAccessDatabase(path, loadSchema("shop.schema"), "shop");
    std::printf("Created the demo shop database %s\n", qPrintable(path));
  }
  // The session's print file is copied from the installation's template:
  // the shop's tables without their rows.
  const QString install = qEnvironmentVariable("MDR_INSTALL_DIR");
  if (!install.isEmpty()) {
    const QString tmpl = QDir(install).filePath("Custom/dbtemplate.kvq");
    if (QFileInfo::exists(tmpl)) {
      // An older demo made the template with the print file's own table only.
      bool complete = false;
      {
        ado::Connection t = openDatabase(tmpl);
        complete = jetcat::tableExists(t, "RepairOrders");
        t.Close();
      }
      if (!complete) {
        QFile::remove(tmpl);
      }
    }
    if (!QFileInfo::exists(tmpl)) {
      QDir().mkpath(QFileInfo(tmpl).absolutePath());
      // The print file is an empty copy of the shop's tables: the forms
      // read their rows from it.
      shopschema::createAccessDatabase(tmpl, loadSchema("shop.schema"), "print");
    }
  }
  // Every statement below is written in the demo database's dialect.
  gDatabaseFormat = onServer ? dfMySQL : dfAccess;
  ado::Connection db = onServer ? openServerDatabase(server, &fresh) : openDatabase(path);
  if (onServer && fresh) {
    std::printf("Created the demo shop database %s on %s:%d\n", qPrintable(databaseOf(server)),
                qPrintable(server.host()), server.port(3306));
  }
  if (onServer) {
    // A server shop's address look-ups read its own Countries and Provinces
    // tables: the demo shop gets the installation's rows (also one made
    // before they were filled).
    const int added = shopgeo::FillEmptyGeoTables(db);
    if (added > 0) {
      std::printf("Filled the shop's Countries and Provinces tables (%d rows)\n", added);
    }
  }
  if (fresh) {
    db.Execute("UPDATE Company SET CoName='Demo Repair Shop' WHERE CoKey=0");
    const char *const names[][2] = {{"1", "E-mail Message Queue"},
                                    {"2", "SMS Message Queue"},
                                    {"3", "Fax Message Queue"},
                                    {"5", "Scheduled Purchase Orders"},
                                    {"9", "Repair Status Web Site"}};
    for (const auto &n : names) {
      db.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQDesc='%1' WHERE IUQType=%2")
                     .arg(n[1], n[0]));
    }
    db.Execute("INSERT INTO VavarazoRozezuvQueue "
               "(IUQID,IUQType,IUQDesc,IUQProcessKey,IUQStatus,IUQLogLevel) "
               "VALUES (6,6,'Daily Repair Summary',1,5,1)");
    db.Execute("INSERT INTO VavarazoRozezuvQueue "
               "(IUQID,IUQType,IUQDesc,IUQProcessKey,IUQStatus,IUQLogLevel) "
               "VALUES (7,8,'Nightly Parts Export',1,5,1)");
    addLowStockItems(db);
    addRepairStatusSite(db);
  }
  addReportProcess(db, folder, install);
  makeDemoShopConsistent(db);
  addReportMailDelivery(db);
  setQueueProcessOptions(db, folder);
  copyWebTemplates(install);
  installExportCatalogue(install);
  addCustomerImport(db, folder);
  addSalesInvoiceImport(db, folder);
  addRepairOrderImport(db, folder);
  addRepairOrderDetailsImport(db, folder);
  addRepairOrderUpdatesImport(db, folder);
  addShippingUpdatesImport(db, folder);
  addPartsExport(db, folder);
  addCustomerWorkbookExport(db);
  addProtectedWorkbookExport(db, folder);
  queueDemoMail(db, folder);
  // Every shown process waits and is due at once.
  const double now = rt::Now();
  db.Execute("UPDATE VavarazoRozezuvQueue SET IUQStatus=5,IUQNextTime=" +
             mod35General::SQLDateTime(rt::Variant::fromDate(now - 1.0 / 1440)) +
             " WHERE IUQType<>0");
  auto &settings = gMDRRegistrySettings();
  if (!onServer) {
    // A server database is stored by the program's own --open-shop.
    settings.setRecentFile(0, "MDR|" + path);
  }
  settings.setWillAutoOpenDatabase(true);

  ado::Recordset rs = db.OpenReadOnly(
      "SELECT IUQID,IUQType,IUQDesc,IUQStatus,IUQProcessKey FROM VavarazoRozezuvQueue "
      "WHERE IUQType<>0 ORDER BY IUQID");
  std::printf("%-5s %-5s %-8s %-19s %s\n", "ID", "Type", "Status", "Next after a run now",
              "Description");
  for (; !rs.Eof(); rs.MoveNext()) {
    const int type = rt::CLng(rs.value("IUQType"));
    const QString key = QString::number(rt::CLng(rs.value("IUQProcessKey")));
    // The schedule as the program reads it: the options the demo wrote,
    // the defaults for the rest.
    auto option = [&](const QString &name, const QString &def) {
      QString sql;
      if (type >= 6 && type <= 8) {
        static const char *const tables[][2] = {
            {"Rpt", "ReportOptions"}, {"Imp", "ImportOptions"}, {"Exp", "ExportOptions"}};
        const QString p = QString::fromLatin1(tables[type - 6][0]);
        sql = "SELECT " + p + "Value FROM " + QLatin1String(tables[type - 6][1]) + " WHERE " + p +
              "Key=" + key + " AND " + p + "Property=" + lit(name);
      } else {
        sql = "SELECT OptValue FROM GlobalOptions WHERE OptProperty=" +
              lit(mod35Scheduler::QueueProcessPropertyName(type, name));
      }
      ado::Recordset o = db.OpenReadOnly(sql);
      return o.Eof() || o.value(0).isNull() ? def : rt::TextOf(o.value(0));
    };
    const double ranAt = std::floor(now * 1440) / 1440;
    const auto next = mod35Scheduler::ComputeNextRunTime(type, option, now, ranAt);
    std::printf(
        "%-5s %-5d %-8d %-19s %s\n", qPrintable(rt::Format(rs.value("IUQID"), "000")), type,
        rt::CLng(rs.value("IUQStatus")),
        qPrintable(next ? rt::Format(rt::Variant::fromDate(*next), "yyyy-mm-dd hh:nn") : "-"),
        qPrintable(rt::TextOf(rs.value("IUQDesc"))));
  }
  std::fflush(stdout);
  return 0;
}

ado::Connection openServerLog(const QUrl &server) {
  ado::Connection db;
  db.Open(mysqlText(server, databaseOf(server)), dfMySQL);
  return db;
}

int followLog(const QString &path, const QUrl &server) {
  gDatabaseFormat = server.isValid() ? dfMySQL : dfAccess;
  ado::Connection db;
  db = server.isValid() ? openServerLog(server) : openDatabase(path);
  // Only what is written from now on: the lines of earlier runs of the demo
  // stay in the log but are not printed again.
  qint64 last = 0;
  {
    ado::Recordset top = db.OpenReadOnly("SELECT MAX(LogKey) AS Top FROM VavarazoRozezuvLog");
    if (!top.Eof() && !top.value("Top").isNull()) {
      last = rt::CLng(top.value("Top"));
    }
  }
  std::printf("Following the process log of %s\n",
              qPrintable(server.isValid() ? databaseOf(server) : path));
  std::fflush(stdout);
  // A shop that cannot be read for a while (its file away, read-only, the
  // server gone) is said once and followed again when it can be read.
  QString fault;
  for (;;) {
    try {
      if (!db.IsOpen()) {
        db = server.isValid() ? openServerLog(server) : openDatabase(path);
      }
      ado::Recordset rs =
          db.OpenReadOnly("SELECT LogKey,LogIUQID,LogDateTime,LogMessage FROM VavarazoRozezuvLog "
                          "WHERE LogKey>" +
                          QString::number(last) + " ORDER BY LogKey");
      if (!fault.isEmpty()) {
        std::printf("(the process log can be read again)\n");
        fault.clear();
      }
      for (; !rs.Eof(); rs.MoveNext()) {
        last = rt::CLng(rs.value("LogKey"));
        std::printf("%s  %s  %s\n",
                    qPrintable(rt::Format(rs.value("LogDateTime"), "yyyy-mm-dd hh:nn:ss")),
                    qPrintable(rt::Format(rs.value("LogIUQID"), "000")),
                    qPrintable(rt::TextOf(rs.value("LogMessage"))));
      }
      rs.Close();
    } catch (const std::exception &e) {
      if (fault.isEmpty()) {
        fault = QString::fromLocal8Bit(e.what());
        std::printf("(the process log cannot be read now: %s)\n", qPrintable(fault));
      }
      db = ado::Connection();
    }
    std::fflush(stdout);
    QThread::msleep(1000);
  }
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  QUrl server;
  const int option = int(args.indexOf(QStringLiteral("--mysql")));
  if (option > 0 && option + 1 < args.size()) {
    server = QUrl(args[option + 1], QUrl::StrictMode);
    args.remove(option, 2);
    if (!server.isValid() || server.scheme() != QLatin1String("mysql") ||
        databaseOf(server).isEmpty()) {
      std::fprintf(stderr, "mdrdemo: not a server address: mysql://USER@HOST:PORT/MDR_NAME\n");
      return 2;
    }
  }
  if (args.size() != 3 || (args[1] != "setup" && args[1] != "log")) {
    std::fprintf(stderr, "usage: mdrdemo setup DEMO-FOLDER | mdrdemo log DATABASE-FILE "
                         "[--mysql mysql://USER@HOST:PORT/MDR_NAME]\n");
    return 2;
  }
  try {
    return args[1] == "setup" ? setup(args[2], server)
                              : followLog(QFileInfo(args[2]).absoluteFilePath(), server);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "mdrdemo: %s\n", e.what());
    return 1;
  }
}
