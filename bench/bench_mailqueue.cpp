// The e-mail message queue sending 1,000 queued messages to a local SMTP
// server, against one curl process per message (curl --mail-rcpt) sending
// the same messages to the same server.
//   mdr_bench mailqueue FOLDER SMTP-PORT [LABEL]
#include "BenchCommon.h"

#include "app/AppGlobals.h"
#include "app/frmMainDatabase.h"
#include "database/ShopSchema.h"
#include "database/mod35General.h"
#include "messagequeues/mod35MessageQueues.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Both sides read this one count, the queue fill, the curl loop and the two rates alike, so the
// figures compare equal work.
const int kMessages = bench::size(1000, 20);

const char *const kBody = "Your repair order 10000123 is ready for pick-up.\r\n"
                          "Opening hours: Monday to Friday, 9 to 5.\r\n";

void queueMessages() {
  gShopConnection.BeginTrans();
  for (int i = 0; i < kMessages; ++i) {
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO EmailQueue (QueStatus,QueRONo,QueLanguage,SessionID,"
                       "QueEmailSubject,QueEmailTo,QueEmailBody) VALUES (1,0,'',0,'Ready %1',"
                       "'customer%1@customer.example','")
            .arg(i) +
        mod35General::QuoteSQLText(QLatin1String(kBody)) + QStringLiteral("')"));
  }
  gShopConnection.CommitTrans();
}

} // namespace

int benchMailQueue(const QString &folder, int port, const QString &label) {
  gInstalledRoot = QDir(folder).filePath(QStringLiteral("root"));
  gDataFolder = QDir(folder).filePath(QStringLiteral("data"));
  QDir().mkpath(gDataFolder);
  QDir().mkpath(gInstalledRoot + QStringLiteral("/Custom"));
  shopschema::Schema schema;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return 1;
  }
  shopschema::createAccessDatabase(gInstalledRoot + QStringLiteral("/Custom/dbtemplate.kvq"),
                                   schema, QStringLiteral("print"));
  const QString path = QDir(folder).filePath(QStringLiteral("bench_mailqueue.kvq"));
  // Rows left by an earlier run would otherwise be sent and timed too.
  QFile::remove(path);
  shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  gRunningAsService = true;
  mdrapp::HeadlessMainWindow window;
  mdrapp::DefaultShopServices services;
  mdrapp::frmMainDatabase database(window, services);
  database.OpenRecentDatabase(path, dfAccess);
  // The outcome of the opening is read from this global; the reasons for a failure are collected
  // in the window.
  if (gDatabaseFormat != dfAccess) {
    std::fprintf(stderr, "not opened: %s\n",
                 qPrintable((window.problems + window.errors).join(QLatin1Char(' '))));
    return 1;
  }
  // Set after the opening, which loads the shop's own globals and could replace values assigned
  // earlier.
  gEmailMethod = 2;
  gEmailSMTPServers = QStringLiteral("127.0.0.1");
  gEmailSMTPPort = port;
  gEmailSMTPReplyEmail = QStringLiteral("queue@shop.example");
  // The queue's own row at the standard log level, as a shop runs it.
  gCurrentProcessID = 1;
  gCurrentProcessLogLevel = 1;

  // The same message as one file for curl.
  const QString mail = QDir(folder).filePath(QStringLiteral("message.eml"));
  {
    // The enclosing block closes the file, and so flushes it, before curl reads it.
    QFile f(mail);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("From: Shop <queue@shop.example>\r\nTo: customer@customer.example\r\n"
                       "Subject: Ready\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: text/plain; charset=ISO-8859-1\r\n\r\n") +
            kBody);
  }
  const QString url = QStringLiteral("smtp://127.0.0.1:%1").arg(port);
  int curlFailures = 0;
  // Sends strictly one after another, so each message bears the cost of a new process and a new
  // SMTP session.
  auto curlAll = [&] {
    for (int i = 0; i < kMessages; ++i) {
      QProcess p;
      p.start(QStringLiteral("curl"),
              {QStringLiteral("-s"), url, QStringLiteral("--mail-from"),
               QStringLiteral("queue@shop.example"), QStringLiteral("--mail-rcpt"),
               QStringLiteral("customer%1@customer.example").arg(i),
               QStringLiteral("--upload-file"), mail});
      p.waitForFinished(60000);
      curlFailures += p.exitCode() != 0;
    }
  };
  bool queueOk = true;
  auto queueAll = [&] { queueOk = mod35MessageQueues::ProcessEmailQueue() && queueOk; };

  // Filling the queue stays outside the timed part.
  queueMessages();
  const double oursMs = bench::timeMs(queueAll);
  const double curlMs = bench::timeMs(curlAll);
  // Sent messages are expected to leave the table, so any remaining row counts as unsent. The
  // count must come before the database is closed.
  ado::Recordset left =
      gShopConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM EmailQueue"));
  const int notSent = rt::CLng(left.value(0));
  database.CloseDatabase();
  // A run that skipped messages would look faster than it is, so no figure is given for it.
  if (!queueOk || notSent != 0 || curlFailures != 0) {
    std::fprintf(stderr, "mailqueue: queue run %s, %d left in the queue, %d curl failures\n",
                 queueOk ? "ended" : "failed", notSent, curlFailures);
    return 1;
  }
  // Milliseconds become messages per second: 1,000 messages in 4,000 ms give 250. A ratio above 1
  // means the queue was faster than curl.
  const double ours = kMessages / (oursMs / 1000.0);
  const double reference = kMessages / (curlMs / 1000.0);
  bench::result(QStringLiteral("e-mail queue (%1): %2 messages by SMTP; vs curl per message")
                    .arg(label, bench::number(kMessages)),
                ours, reference, ours / reference, QStringLiteral("messages/s"));
  return 0;
}
