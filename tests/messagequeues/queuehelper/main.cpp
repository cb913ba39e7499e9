// The queue runner with the message queue processes registered as the
// program registers them: opens the shop file, sends by SMTP to 127.0.0.1 on
// the given port, runs one pass of the queue and exits.
//   mdr_queuehelper SHOP-FILE INSTALL-ROOT DATA-FOLDER SMTP-PORT
#include "app/AppGlobals.h"
#include "app/QueueRunner.h"
#include "app/frmMainDatabase.h"
#include "messagequeues/mod35MessageQueues.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    std::fprintf(stderr, "usage: mdr_queuehelper SHOP-FILE INSTALL-ROOT DATA-FOLDER SMTP-PORT\n");
    return 2;
  }
  gInstalledRoot = args[2];
  gDataFolder = args[3];
  gRunningAsService = true; // no warm-up ticks
  mdrapp::HeadlessMainWindow window;
  mdrapp::DefaultShopServices services;
  mdrapp::frmMainDatabase database(window, services);
  database.OpenRecentDatabase(args[1], dfAccess);
  if (gDatabaseFormat != dfAccess) {
    std::fprintf(stderr, "not opened: %s\n",
                 qPrintable((window.problems + window.errors).join(QLatin1Char(' '))));
    return 1;
  }
  gEmailMethod = 2;
  gEmailSMTPServers = QStringLiteral("127.0.0.1");
  gEmailSMTPPort = args[4].toInt();
  gEmailSSLType = 0;
  gEmailESMTPAuthentication = false;
  gEmailSMTPReplyEmail = QStringLiteral("queue@shop.example");
  mdrapp::ProcessRunnerTable table;
  mod35MessageQueues::RegisterProcessRunners(table);
  mdrapp::QueueRunner runner(window, services, table);
  runner.ResetLastRunMinute();
  runner.timProcess_Timer();
  database.CloseDatabase();
  return 0;
}
