// A copy of the service on a shop, for the tests with several copies at
// work on one shop: opens the shop as the service does, with the e-mail
// message queue (by SMTP to 127.0.0.1) and the scheduled imports (with the
// reference importers) registered as the program registers them, a fault of
// the database mended as the program mends it, and runs passes of the queue
// one after the other until STOP-FILE exists. Each run of a process is noted
// in OUT-FILE as "B id ms pid connection" when it begins (connection: the
// MariaDB connection's id, 0 on the embedded shop) and "E id ms pid ok" when
// its process returns. The copy's folders come from the environment (XDG_*).
//   mdr_copyhelper copy embedded|mariadb SHOP INSTALL-ROOT DATA-FOLDER OUT-FILE
//                  STOP-FILE SMTP-PORT
// The reader form reads the embedded shop's queue every half second, as a
// window showing it does, until STOP-FILE exists.
//   mdr_copyhelper reader SHOP STOP-FILE
#include "HelperShop.h"
#include "app/AppGlobals.h"
#include "app/ProcessQueue.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "app/ShopReconnect.h"
#include "app/frmMainDatabase.h"
#include "database/ConnectionText.h"
#include "database/ShopGlobals.h"
#include "imports/ImportKinds.h"
#include "imports/mod35ScheduledImports.h"
#include "messagequeues/mod35MessageQueues.h"
#include "referenceimports/ReferenceImporters.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace {

void note(const QString &outFile, const QString &line) {
  QFile f(outFile);
  if (f.open(QIODevice::Append | QIODevice::Text)) {
    f.write((line + QLatin1Char('\n')).toUtf8());
  }
}

QString stamp() {
  return QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char(' ') +
         QString::number(QCoreApplication::applicationPid());
}

int usage() {
  std::fprintf(stderr, "usage: mdr_copyhelper copy embedded|mariadb SHOP INSTALL-ROOT "
                       "DATA-FOLDER OUT-FILE STOP-FILE SMTP-PORT\n"
                       "       mdr_copyhelper reader SHOP STOP-FILE\n");
  return 2;
}

// A window that shows the queue: a read of its rows and of the message
// queue's size every half second, on a connection of its own.
int reader(const QString &shop, const QString &stopFile) {
  ado::Connection c;
  c.Open(ConnectionText::jetConnectionText(shop, gJetDatabasePassword), dfAccess);
  int reads = 0;
  while (!QFile::exists(stopFile)) {
    try {
      ado::Recordset rows = c.OpenReadOnly(QStringLiteral(
          "SELECT IUQID,IUQType,IUQDesc,IUQStatus,IUQNextTime,IUQLastTime,IUQLastDuration FROM "
          "VavarazoRozezuvQueue ORDER BY IUQID"));
      for (; !rows.Eof(); rows.MoveNext()) {
      }
      c.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM EmailQueue"));
      ++reads;
    } catch (const std::exception &e) {
      // A busy file is asked again at the next read.
      std::fprintf(stderr, "reader: %s\n", e.what());
    }
    QThread::msleep(500);
  }
  c.Close();
  std::printf("reads %d\n", reads);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == QLatin1String("reader")) {
    return reader(args[2], args[3]);
  }
  if (args.size() != 9 || args[1] != QLatin1String("copy")) {
    return usage();
  }
  const QString backend = args[2];
  gInstalledRoot = args[4];
  gDataFolder = args[5];
  const QString out = args[6];
  const QString stopFile = args[7];
  gRunningAsService = true; // no warm-up ticks
  mdrapp::HeadlessMainWindow window;
  mdrapp::DefaultShopServices services;
  mdrapp::frmMainDatabase database(window, services);
  const bool mariadb = backend == QLatin1String("mariadb");
  if (!helpershop::open(database, services, window, mariadb, args[3])) {
    return 1;
  }
  mdrapp::ShopHealth::instance().reconnect = [&database](QString *why) {
    return mdrapp::ReopenShopConnections(database, why);
  };
  gEmailMethod = 2;
  gEmailSMTPServers = QStringLiteral("127.0.0.1");
  gEmailSMTPPort = args[8].toInt();
  gEmailSSLType = 0;
  gEmailESMTPAuthentication = false;
  gEmailSMTPReplyEmail = QStringLiteral("queue@shop.example");
  gSMSMethod = gFaxMethod = 0;

  mdrapp::ProcessRunnerTable real;
  mod35MessageQueues::RegisterProcessRunners(real);
  mod35ScheduledImports::RegisterProcessRunner(real);
  referenceimports::RegisterImporters(importkinds::importers());
  // Each run noted around the program's own runner function.
  mdrapp::ProcessRunnerTable table;
  for (int type : {int(mdrapp::ptEmailQueue), int(mdrapp::ptImport)}) {
    const mdrapp::ProcessRunnerFunction fn = *real.find(type);
    table.registerRunner(type, [fn, out, mariadb](const mdrapp::ProcessRun &run) {
      QString connection = QStringLiteral("0");
      if (mariadb) {
        try {
          connection = rt::CStr(
              gShopConnection.OpenReadOnly(QStringLiteral("SELECT CONNECTION_ID()")).value(0));
        } catch (const std::exception &) {
        }
      }
      note(out, QStringLiteral("B %1 %2 %3").arg(run.id).arg(stamp(), connection));
      const bool ok = fn(run);
      note(out, QStringLiteral("E %1 %2 %3").arg(run.id).arg(stamp()).arg(ok ? 1 : 0));
      return ok;
    });
  }
  mdrapp::QueueRunner runner(window, services, table);
  note(out, QStringLiteral("O 0 ") + stamp());
  while (!QFile::exists(stopFile)) {
    runner.ResetLastRunMinute();
    runner.timProcess_Timer();
    QDeadlineTimer pause(1000);
    while (!pause.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
  }
  database.CloseDatabase();
  return 0;
}
