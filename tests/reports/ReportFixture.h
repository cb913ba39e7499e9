#pragma once
// A shop for the scheduled report tests: the shipped report templates, a
// few repair orders and statuses, and report 41 delivering to a disk folder.
#include "../printing/PrintFixture.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "app/ShopReconnect.h"
#include "app/frmMainDatabase.h"
#include "app/mod35Scheduler.h"
#include "database/DatabaseGlobals.h"
#include "reports/mod35ScheduledReports.h"
#include "shopenv/ShopTemplates.h"

namespace reporttest {

constexpr int kKey = 41;

inline void run(const QString &sql) {
  gShopConnection.Execute(sql);
}

inline void option(const QString &name, const QString &value) {
  mod35Scheduler::SaveReportOption(kKey, name, value);
}

inline void memo(const QString &name, const QString &text) {
  mod35Scheduler::SaveReportMemo(kKey, name, text);
}

inline QString scalar(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? QString() : rt::TextOf(rs.value(0));
}

inline bool open(printtest::Shop &shop, QString &outFolder, int format) {
  if (format == dfMySQL && !apptest::haveMySql()) {
    return false;
  }
  shop.open(format);
  const QDir source(QStringLiteral(MDR_DATA_SOURCE "/Print"));
  QDir().mkpath(gInstalledRoot + QStringLiteral("/Print"));
  for (const QString &name : source.entryList({QStringLiteral("Report*.rpt")}, QDir::Files)) {
    const QString target = gInstalledRoot + QStringLiteral("/Print/") + name;
    QFile::remove(target);
    QFile::copy(source.filePath(name), target);
  }
  outFolder = QDir(shop.folder).filePath(QStringLiteral("out"));
  run(QStringLiteral("DELETE FROM RepairOrders"));
  run(QStringLiteral("DELETE FROM Statuses"));
  run(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,StaOrder,"
                     "StaCustomCaption) VALUES (21,'B',2,") +
      mod35General::SQLTrue() + QStringLiteral(",1,'Bench work')"));
  run(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,StaOrder,"
                     "StaCustomCaption) VALUES (22,'I',18,") +
      mod35General::SQLTrue() + QStringLiteral(",2,'Invoiced')"));
  const char *const orders[] = {"30000001,21,501,'Ada Brook','Espresso machine',120.5",
                                "30000002,21,502,'Ben Carter','Stand mixer',86.25",
                                "30000003,22,501,'Ada Brook','Toaster',19.99"};
  for (const char *o : orders) {
    run(QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROCustNo,ROCustName,RODesc,"
                       "ROGrandTotal) VALUES (") +
        QLatin1String(o) + QStringLiteral(")"));
  }
  run(QStringLiteral("INSERT INTO ScheduledReports (RptKey,RptName,RptDesc,RptExternalKey) "
                     "VALUES (41,'Open Repair Orders by Status','Morning summary',1)"));
  option(QStringLiteral("TriggerType"), QStringLiteral("1"));
  option(QStringLiteral("ReportFileNameRPT"), QStringLiteral("ReportOpenRepairOrders"));
  option(QStringLiteral("ReportFileName"), QStringLiteral("Open-{###}"));
  option(QStringLiteral("ReportNextFileNumber"), QStringLiteral("7"));
  option(QStringLiteral("DestinationDisk"), QStringLiteral("1"));
  option(QStringLiteral("DestinationDiskFolder"), outFolder);
  option(QStringLiteral("ReportFileExistsAction"), QStringLiteral("2"));
  run(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
  return true;
}

// Customers 501 and 502 take e-mailed reports (503 does not), with three
// invoices: two of 501's, one of 502's.
inline void addStatementCustomers() {
  run(QStringLiteral("DELETE FROM Customers"));
  run(QStringLiteral("DELETE FROM CustInternet"));
  const char *const customers[] = {"501,'Ada Brook','ada@example.com',''",
                                   "502,'Ben Carter','ben@example.com',''",
                                   "503,'Cleo Dunn','cleo@example.com',''"};
  for (const char *c : customers) {
    run(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustEmail,CustFax) VALUES (") +
        QLatin1String(c) + QStringLiteral(")"));
  }
  run(QStringLiteral("INSERT INTO CustInternet (CustNo,CustNoAutoEmailRpt) VALUES (501,0)"));
  run(QStringLiteral("INSERT INTO CustInternet (CustNo,CustNoAutoEmailRpt) VALUES (502,0)"));
  run(QStringLiteral("INSERT INTO CustInternet (CustNo,CustNoAutoEmailRpt) VALUES (503,") +
      mod35General::SQLTrue() + QStringLiteral(")"));
  const char *const invoices[] = {"70001,501,'Ada Brook',100,40", "70002,502,'Ben Carter',55.5,0",
                                  "70003,501,'Ada Brook',10,0"};
  for (const char *i : invoices) {
    run(QStringLiteral("INSERT INTO Invoices (InvNo,InvCustNo,InvCustName,InvGrandTotal,"
                       "InvAmountPaid) VALUES (") +
        QLatin1String(i) + QStringLiteral(")"));
  }
}

// A report definition catalogue under <folder>/Print/reports.kvq with three
// definitions (the program folder is pointed at it):
//  11 "Statement": no caption, a file name with spaces around it, the logo,
//     3 copies, an account option declaring the per-customer word, filter
//     parameters of both variants;
//  12 "Aged Invoices": no file name, logo and multilingual, 1 copy, filter
//     parameters only;
//  13 "bare list": nothing but its file name.
inline void reportCatalogue(const QString &folder) {
  const QString path = QDir(folder).filePath(QStringLiteral("Print/reports.kvq"));
  QDir().mkpath(QFileInfo(path).path());
  QFile::remove(path);
  shoptemplates::createReportCatalogue(path);
  ado::Connection c;
  c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path +
             QStringLiteral(";"),
         dfAccess);
  c.Execute(QStringLiteral("DELETE FROM ReportDefinitions"));
  const char *const rows[] = {
      "11,'Statement','','Customer statements','  RptStatement  ',True,False,3,"
      "':ACCOUNT1\r\nSPECIAL=CUSTOMER','','{?Cust}',' {?CustMS} '",
      "12,'AgedInvoices','Aged Invoices','Open invoices by age','',True,True,1,'','','{?Age}',''",
      "13,'BareList','bare list','','RptBare',False,False,0,'','','',''"};
  for (const char *r : rows) {
    c.Execute(QStringLiteral("INSERT INTO ReportDefinitions (RptID,RptName,RptCaption,"
                             "RptDescription,RptFilename,RptLogo,RptMultilingual,RptCopies,"
                             "RptOptions,RptOptionsMSSQL,RptParameters,RptParametersMSSQL) "
                             "VALUES (") +
              QString::fromLatin1(r) + QStringLiteral(")"));
  }
  c.Close();
  gProgramFolder = QDir(folder).absolutePath() + QLatin1Char('/');
}

// Report 41 run by the queue runner of a fault test, as the service runs
// it: due as the queue's one row (`id`, named "Morning report", its lines
// up to `logLevel`), and a fault of the shop mended at a short pause by
// opening the connections anew.
struct QueuedReport {
  apptest::CountingWindow window;
  apptest::TestServices services;
  mdrapp::frmMainDatabase opener{window, services};
  mdrapp::ProcessRunnerTable table;
  std::unique_ptr<mdrapp::QueueRunner> runner;

  QueuedReport(int id, int logLevel) {
    run(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
    run(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,IUQDesc,"
                       "IUQProcessKey,IUQLogLevel,IUQNextTime) VALUES (%1,6,5,'Morning report',"
                       "%2,%3,")
            .arg(id)
            .arg(kKey)
            .arg(logLevel) +
        mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0 / 1440)) +
        QStringLiteral(")"));
    qputenv("MDR_DATABASE_RETRY_PAUSE_MS", "100");
    mdrapp::ShopHealth::instance().reconnect = [this](QString *why) {
      return mdrapp::ReopenShopConnections(opener, why);
    };
    mod35ScheduledReports::RegisterProcessRunner(table);
    gRunningAsService = true;
    runner = std::make_unique<mdrapp::QueueRunner>(window, services, table);
  }
  // The row due again now (its retry, say).
  static void dueNow() {
    run(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
        mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0 / 1440)));
  }
};

} // namespace reporttest
