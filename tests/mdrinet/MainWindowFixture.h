/*
 * Gives window tests a controlled surrounding and small helpers for the shop's queue table.
 * Constructing an Environment swaps in process-wide handlers that record into its members, and
 * destroying it removes the handlers and resets the global flags. The queue helpers work on
 * gShopConnection, which nothing here opens, so a test has to open a shop first.
 */
#pragma once
// A main window over a fresh Access stand-in shop database, with the
// message boxes, the event log, the service manager, the end of the program
// and the hosted-service download captured.

#include "ShopFiles.h"
#include "app/AppGlobals.h"
#include "core/Clock.h"
#include "database/ConnectionText.h"
#include "database/ShopSchema.h"
#include "environment/DesktopHooks.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/clsNTService.h"
#include "environment/modMsgBox.h"
#include "mdrinet/HostedServiceSettings.h"
#include "mdrinet/frmMain.h"
#include "mdrtest.h"
#include "platform/eventlog/EventLog.h"
#include "platform/service/FakeServiceManager.h"
#include "shopenv/mod35Security.h"

#include <QDir>
#include <QStringList>
#include <QUuid>
#include <memory>

namespace mwtest {

inline QString newShopFile(const QString &extension = QStringLiteral("mdr")) {
  return shoptest::newShopFile(extension);
}

inline void prepareFolders() {
  shoptest::prepareProgramFolders();
}

// Everything the window reaches outside itself, captured for one test.
struct Environment {
  // Declared first, so it exists before the constructor body assigns hooks and is destroyed after
  // the members those hooks use.
  desktop::ScopedHooks hooks;
  std::shared_ptr<service::FakeServiceManager> services =
      std::make_shared<service::FakeServiceManager>();
  QStringList boxes; // message box texts
  QList<int> styles; // and their styles
  // Reply to Yes/No boxes, read when a box appears, so a test can change it between steps.
  int answer = modMsgBox::IDYES;
  QStringList events; // event-log lines "type|id|text"
  int endProgramCalls = 0;
  bool administrator = true;

  Environment() {
    prepareFolders();
    // The window's start logs in through the security database.
    if (!gSecurityConnection.IsOpen()) {
      gSecurityConnection.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") +
                                   shoptest::newSecurityFile(),
                               1);
    }
    // These handlers capture this, so the Environment must stay at one address while they are
    // installed.
    desktop::hooks().endProgram = [this] { ++endProgramCalls; };
    desktop::hooks().isUserAdministrator = [this] { return administrator; };
    desktop::hooks().isUserAccountControlEnabled = [] { return false; };
    modMsgBox::setPresenter([this](const QString &prompt, int style, const QString &) {
      boxes << prompt;
      styles << style;
      // The low three bits of the style select the buttons: 36 (Yes/No plus a question icon) masks
      // to 4, vbYesNo. Other button sets get IDOK.
      return (style & 7) == modMsgBox::vbYesNo ? answer : modMsgBox::IDOK;
    });
    eventlog::setSink([this](int type, int id, const QString &text) {
      events << QString::number(type) + QLatin1Char('|') + QString::number(id) + QLatin1Char('|') +
                    text;
    });
    service::setServiceManager(services);
    // Reports status 0 and no text without touching the network.
    hostedservice::setFetcher([](const QString &, int *status) {
      *status = 0;
      return QString();
    });
    gRunningAsService = false;
    gServiceInstalled = false;
    gDatabaseSwitching = false;
    // The settings object is global too; these values are not put back by the destructor.
    clsMDRRegistrySettings &s = gMDRRegistrySettings();
    for (int i = 0; i < 4; ++i) {
      s.setRecentFile(i, QString());
    }
    s.setWillAutoOpenDatabase(false);
    s.setWillStartMinimized(false);
    s.setMinimizeWindowTo(0);
  }
  ~Environment() {
    modMsgBox::setPresenter(nullptr);
    eventlog::setSink(nullptr);
    service::setServiceManager(nullptr);
    hostedservice::setFetcher(nullptr);
    gRunningAsService = false;
    gServiceInstalled = false;
    gDatabaseSwitching = false;
  }
};

inline void exec(const QString &sql) {
  gShopConnection.Execute(sql);
}

// Replaces the queue rows by the given ones: id, type, description, status,
// log level, log status.
struct QueueRow {
  int id, type;
  QString description;
  int status, logLevel, logStatus;
};
inline void setQueue(const QList<QueueRow> &rows) {
  // Clears the whole table first, so an empty list leaves an empty queue.
  exec(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
  int minute = 0;
  for (const QueueRow &r : rows) {
    exec(QStringLiteral(
             "INSERT INTO VavarazoRozezuvQueue "
             "(IUQID,IUQType,IUQDesc,IUQProcessKey,IUQLogLevel,IUQLogStatus,IUQStatus,IUQNextTime) "
             "VALUES (%1,%2,'%3',0,%4,%5,%6,%7)")
             .arg(r.id)
             .arg(r.type)
             .arg(r.description)
             .arg(r.logLevel)
             .arg(r.logStatus)
             .arg(r.status)
             .arg(46000.5 + (minute++) / 1440.0, 0, 'f', 6));
  }
}

inline int queueInt(const QString &column, int id) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT ") + column +
      QStringLiteral(" FROM VavarazoRozezuvQueue WHERE IUQID=") + QString::number(id));
  // A missing row and a null column both give -1.
  return rs.Eof() || rs.value(0).isNull() ? -1 : rt::CLng(rs.value(0));
}

inline int count(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? 0 : rt::CLng(rs.value(0));
}

} // namespace mwtest
