/*
 * Gives a Jet test its own SQLite database and turns query results into plain text that can be
 * compared. Constructing a Database opens the connection, has prepareConnection() set it up for
 * Jet and then installs the clock; the tables come only with createSchema(), so tests of bare
 * expressions can skip them. jet() sends a statement through the translation, while raw() hands it
 * to SQLite as written. rowsOf() uses a result up, whereas columnsOf() leaves its position alone.
 * Queries made on db() must be gone before the Database is.
 */
#pragma once
// A fresh SQLite database prepared for Jet SQL, with the shop tables the Jet
// statement table needs (declared in Jet DDL, so the type mapping is
// exercised too) and a fixed clock: NOW() is 2024-03-05 14:07:09.

#include "core/Clock.h"
#include "platform/jet/Jet.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <memory>

namespace jettest {

// Built once and then shared by the databases of the whole run. Each entry is one Jet statement,
// run in this order by createSchema().
inline const QStringList &schema() {
  static const QStringList ddl = {
      "CREATE TABLE GlobalOptions (OptProperty TEXT(50), OptValue TEXT(255))",
      "CREATE TABLE ScheduledReports (RptKey COUNTER, RptName TEXT(50), RptDesc TEXT(100), "
      "RptExternalKey LONG)",
      "CREATE TABLE ScheduledExports (ExpKey COUNTER, ExpDesc TEXT(100))",
      "CREATE TABLE VavarazoRozezuvLog (LogKey COUNTER, LogIUQID LONG, LogDateTime DATETIME, "
      "LogErrType LONG, "
      "LogErrNo LONG, LogMessage MEMO, LogDetails MEMO)",
      "CREATE TABLE Inventory (InvKey COUNTER, InvPartNo TEXT(30), InvLocation LONG, "
      "InvReplacement TEXT(30), "
      "InvItemDesc TEXT(100), InvQuantity DOUBLE, InvMinRequired DOUBLE, InvStatus LONG, "
      "InvExportRecordChanged YESNO, InvDateRecordUpdated DATETIME, InvVendNo1 LONG, InvBin "
      "TEXT(10), "
      "InvAvgBuyPrice CURRENCY)",
      "CREATE TABLE Attachments (AttKey COUNTER, AttTable TEXT(1), AttRecKey LONG, AttFilename "
      "TEXT(255), "
      "AttType LONG, AttData LONGBINARY)",
      "CREATE TABLE Cities (PostalCode TEXT(10), Country TEXT(30), City TEXT(50), ProvCode "
      "TEXT(5), GeoGroup TEXT(5))",
      "CREATE TABLE Provinces (Country TEXT(30), ProvCode TEXT(5), ProvCodeDisplay TEXT(5), "
      "ProvName TEXT(50), "
      "GeoGroup TEXT(5))",
      "CREATE TABLE [Translation] (Phrase TEXT(255), PhraseF TEXT(255))",
      "CREATE TABLE Customers (CustNo LONG, CustCode TEXT(20), CustName TEXT(50))",
      "CREATE TABLE VavarazoRozezuvQueue (IUQID COUNTER, IUQType LONG, IUQDesc TEXT(50), "
      "IUQProcessKey LONG, "
      "IUQLogLevel LONG, IUQStatus LONG, IUQNextTime DATETIME, IUQLastTime DATETIME, "
      "IUQLastDuration TEXT(20))",
      "CREATE TABLE RepairOrders (RONo LONG, RODate DATETIME, ROBillingNo LONG, ROStatus LONG, "
      "ROCustNo LONG, "
      "ROGrandTotal CURRENCY, ROAmountPaid CURRENCY, RODateEstimateApproved DATETIME, "
      "RODateRepairCompleted DATETIME, RODatePaid DATETIME, ROReference1 TEXT(30))",
      "CREATE TABLE LedgerPayments (LdgRecDate DATETIME, LdgTrnDate DATETIME, LdgFormType TEXT(1), "
      "LdgFormNo LONG, "
      "LdgBillingNo LONG, LdgPayment CURRENCY, LdgPayMethod LONG, LdgReference TEXT(30))",
      "CREATE TABLE RODetails (ROSort COUNTER, SessionID LONG, RONo LONG, ROPartNo TEXT(30), "
      "ROLocation LONG, "
      "ROLineType LONG, ROItemDesc TEXT(100), ROQuantity DOUBLE, ROSellPrice CURRENCY, ROStepDesc "
      "TEXT(50), "
      "ROStepTechnician TEXT(10), ROStepDate DATETIME, ROStepHours DOUBLE)",
      "CREATE TABLE Statuses (StaNumber LONG, StaLetter TEXT(2), StaPublishedCaption TEXT(30), "
      "StaCustomCaption TEXT(30), StaEquivalent LONG, StaEnabled YESNO, StaOrder LONG)",
      "CREATE TABLE CustInternet (CustNo LONG, CustNoAutoWebSiteRepairStatus YESNO)",
      "CREATE TABLE ExportDefinitions (ExpID LONG, ExpName TEXT(30), ExpCaption TEXT(50), ExpCore "
      "YESNO)",
      "CREATE TABLE PurchaseOrders (PONo LONG, POExportRecordChanged YESNO, PODateRecordUpdated "
      "DATETIME)",
      "CREATE TABLE Company (CoKey LONG, CoID TEXT(10), CoName TEXT(50), CoCity TEXT(30))",
      "CREATE TABLE Taxes (TaxProvince TEXT(5), TaxRegNo1 TEXT(20), SessionID LONG)",
      "CREATE TABLE PODetails (POPartNo TEXT(30), POLocation LONG, POQtyOrdered DOUBLE, "
      "POQtyReceived DOUBLE, "
      "SessionID LONG)",
      "CREATE TABLE VendInternet (VendNo LONG, VendNoAutoPO YESNO)",
      "CREATE TABLE CustomCaptions (CCReference TEXT(100), CCCaption TEXT(100), CCCaptionF "
      "TEXT(100), "
      "CCCaptionS TEXT(100))",
      "CREATE TABLE RecordLocks (LockKey COUNTER, LockDateTime DATETIME, LockModule TEXT(2), "
      "LockRecKey LONG, "
      "SessionID LONG)",
      "CREATE TABLE Notices (NotKey LONG, NotSerialNo TEXT(30), NotSerialNoEnd TEXT(30), NotMake "
      "TEXT(30))",
      "CREATE TABLE MakesModels (Make TEXT(30))",
      "CREATE TABLE [Session] (SessionID COUNTER, SessionUser TEXT(30), SessionWorkstation "
      "TEXT(30))",
      "CREATE TABLE Users (UserID LONG, UserName TEXT(30), FullName TEXT(50), [Password] TEXT(15))",
      "CREATE TABLE EmailQueue (QueKey LONG, QueStatus LONG, SessionID LONG)",
      "CREATE TABLE Packages (PackKey LONG, PackCode TEXT(10))",
      "CREATE TABLE PackDetails (PackKey LONG, PackPartNo TEXT(30), PackLineType LONG, "
      "PackItemDesc TEXT(100), "
      "PackQuantity DOUBLE, PackSellPrice CURRENCY, PackSort LONG)",
      "CREATE TABLE LedgerInventory (LdgLocation LONG, LdgPartNo TEXT(30), LdgBin TEXT(10), "
      "LdgUser TEXT(30), "
      "LdgQuantity DOUBLE, LdgBuyPrice CURRENCY, LdgSellPrice CURRENCY, LdgFormType TEXT(1), "
      "LdgFormNo LONG, "
      "LdgRecDate DATETIME, LdgTrnDate DATETIME)",
      "CREATE TABLE T (A LONG, B TEXT(10))",
      "CREATE TABLE Invoices (InvNo LONG)",
      "CREATE TABLE Shipping (ShipVia TEXT(30), ShipTracking LONG)",
      "CREATE TABLE [Log] ([Log] MEMO)",
      "CREATE TABLE Cust (CustKey LONG, CustName TEXT(50))",
  };
  return ddl;
}

// One database per test row; closed and removed when the object ends.
class Database {
public:
  Database() {
    // Qt keeps connections by name for the whole process, and adding a name again replaces the
    // earlier connection. Counting up gives jettest1, jettest2 and so on.
    static int counter = 0;
    name_ = QStringLiteral("jettest%1").arg(++counter);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    // An in-memory database belongs to its own connection, so no row of one test can be seen by
    // another and no file is left behind.
    db_.setDatabaseName(QStringLiteral(":memory:"));
    if (!db_.open()) {
      // A constructor cannot return a failure, and no test could run without the connection, so
      // the whole program stops here.
      qFatal("cannot open SQLite");
    }
    QString error;
    if (!jet::prepareConnection(db_, &error)) {
      qFatal("prepareConnection: %s", qPrintable(error));
    }
    // As a day number this is 45356.5882986111: 2024-03-05 is day 45356, and 14:07:09 is 50829 of
    // the day's 86400 seconds. The expected rows contain this number.
    clock_ = std::make_shared<rt::FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // The clock is set through a free function and not on the connection, so a test may install
    // another one after the constructor has run; the destructor takes either away.
    rt::setClockProvider(clock_);
  }
  ~Database() {
    rt::setClockProvider(nullptr);
    db_.close();
    // removeDatabase() expects that no handle to the connection is left, so the member is emptied
    // first. For the same reason tests declare their queries after the Database, which destroys
    // them before it.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
  }
  QSqlDatabase &db() { return db_; }

  // Runs Jet statements; an error fails the test.
  bool jet(const QString &sql) {
    QSqlQuery q(db_);
    QString error;
    // The query is local and its rows are dropped. A failure is printed with both the Jet text and
    // its translation, and reaches the test only as the returned false, so callers check it with
    // QVERIFY.
    if (!jet::execute(db_, q, sql, &error)) {
      qWarning("%s\n  -> %s\n  -> %s", qPrintable(sql), qPrintable(jet::toSqlite(sql)),
               qPrintable(error));
      return false;
    }
    return true;
  }
  // Runs SQLite statements as they are (fixture rows).
  bool raw(const QString &sql) {
    // Fixture rows go round the translator, so dates are written as day numbers and Yes/No as -1
    // and 0. Column defaults and collations still apply.
    QSqlQuery q(db_);
    if (!q.exec(sql)) {
      qWarning("%s\n  -> %s", qPrintable(sql), qPrintable(q.lastError().text()));
      return false;
    }
    return true;
  }
  bool createSchema() {
    // Stops at the first statement that fails, leaving the tables made before it.
    for (const QString &ddl : schema()) {
      if (!jet(ddl)) {
        return false;
      }
    }
    return true;
  }

private:
  QString name_;
  QSqlDatabase db_;
  std::shared_ptr<rt::FixedClock> clock_;
};

inline QString valueText(const QVariant &v) {
  // Null is tested first because its toString() is empty, which would make it look like an empty
  // text.
  if (v.isNull()) {
    return QStringLiteral("NULL");
  }
  if (v.typeId() == QMetaType::Double) {
    // Fifteen significant digits hide the noise at the end of a double and drop the fraction of a
    // whole one: 45356.588298611111 gives 45356.5882986111, and 45356.0 gives 45356.
    return QString::number(v.toDouble(), 'g', 15);
  }
  return v.toString();
}

// The rows of an executed query, each as its values joined by "|".
inline QStringList rowsOf(QSqlQuery &q) {
  QStringList rows;
  // Leaves the query after its last row, so a result can be read this way once. No rows give an
  // empty list, while one row with a single empty text gives a list holding "".
  while (q.next()) {
    QStringList values;
    for (int i = 0; i < q.record().count(); ++i) {
      values << valueText(q.value(i));
    }
    rows << values.join(QLatin1Char('|'));
  }
  return rows;
}

// Takes the names from the record and does not move the query, so it works before or after
// rowsOf() and also on a result without rows.
inline QStringList columnsOf(QSqlQuery &q) {
  QStringList names;
  for (int i = 0; i < q.record().count(); ++i) {
    names << q.record().fieldName(i);
  }
  return names;
}

} // namespace jettest
