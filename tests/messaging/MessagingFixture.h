#pragma once
// A shop database for the messaging tests: a fresh embedded (Access stand-in)
// file or a new database on the MariaDB peer, from the shop template, made the
// open shop database; small writers for the rows the tests need.

#include "../app/AppFixture.h"
#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"

#include <QDate>
#include <QTest>

namespace msgtest {

// "access" or "mysql": the two back ends every database test runs on.
inline void addBackends() {
  QTest::addColumn<QString>("backend");
}

class ShopDb {
public:
  // Opens a new shop database of the back end; false (and a skip reason)
  // when the MariaDB peer is not running.
  bool open(const QString &backend, QString *skipReason) {
    close();
    if (backend == QLatin1String("mysql")) {
      if (!apptest::haveMySql()) {
        *skipReason = QStringLiteral("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
        return false;
      }
      peerName_ = apptest::newPeerShop();
      gShopConnection.Open(apptest::peerText(peerName_), dfMySQL);
      gDatabaseFormat = dfMySQL;
    } else {
      const QString path = shoptest::newShopFile();
      gShopConnection.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path +
                               QStringLiteral(";Jet OLEDB:Database Password=;"),
                           dfAccess);
      gDatabaseFormat = dfAccess;
    }
    gShopReadConnection = gShopConnection;
    gNoLockHint.clear();
    gSessionID = 7;
    gLocationKey = 1;
    // The log lines of the tests are filed under process 901, a waiting
    // e-mail queue at the verbose level.
    exec("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQLogLevel,IUQStatus) "
         "VALUES (901,1,'Notice test',2,5)");
    gCurrentProcessID = 901;
    gCurrentProcessLogLevel = 2;
    return true;
  }

  void close() {
    if (gShopConnection.IsOpen()) {
      gShopConnection.Close();
    }
    gShopConnection = ado::Connection();
    gShopReadConnection = ado::Connection();
    gDatabaseFormat = 0;
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    if (!peerName_.isEmpty()) {
      apptest::dropPeerShop(peerName_);
      peerName_.clear();
    }
  }

  ~ShopDb() { close(); }

  static void exec(const QString &sql) { gShopConnection.Execute(sql); }
  static void exec(const char *sql) { gShopConnection.Execute(QString::fromUtf8(sql)); }

  static ado::Recordset rows(const QString &sql) { return gShopConnection.OpenReadOnly(sql); }

  static int count(const QString &sql) { return rows(sql).RecordCount(); }

  // The date literal of a day a number of days before today.
  static QString daysAgo(int days) {
    const QDate d = QDate::currentDate().addDays(-days);
    return mod35General::SQLDateTime(rt::Variant::fromDate(QDate(1899, 12, 30).daysTo(d)));
  }

  // A text literal for the open dialect.
  static QString text(const QString &value) {
    return QLatin1Char('\'') + mod35General::QuoteSQLText(value) + QLatin1Char('\'');
  }

  // The log lines of the run, each as "type|message".
  static QStringList logLines() {
    QStringList out;
    ado::Recordset rs = rows(
        QStringLiteral("SELECT LogErrType,LogMessage FROM VavarazoRozezuvLog ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      out << rt::TextOf(rs.value(0)) + QLatin1Char('|') + rt::TextOf(rs.value(1));
    }
    return out;
  }

private:
  QString peerName_;
};

#define MSG_OPEN_DB(db, backend)                                                                   \
  do {                                                                                             \
    QString skip_;                                                                                 \
    if (!(db).open((backend), &skip_))                                                             \
      QSKIP(qPrintable(skip_));                                                                    \
  } while (0)

// A host that keeps the window's event loop out of the tests.
class QuietHost : public ProcessHost {
public:
  void processEvents() override {}
};

} // namespace msgtest
