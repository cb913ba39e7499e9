// A scheduled import whose source is the attachment of one large e-mail
// message in a POP3 mailbox (a plain POP3 server of a few lines in this
// process), through the whole run: the check downloading the message, the
// attachment saved into the work folder, converted and read by an importer
// that counts its records. The memory peak of the run for a message of
// 140 MB against that for a message of a quarter of the size: a mailbox read
// one message at a time, each streamed to a file and its attachment decoded
// from there, needs no more memory for the larger one.
//   mdr_bench_mailimport FOLDER [MB]
#include "BenchCommon.h"
#include "BenchImport.h"
#include "LoopbackServer.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "environment/clsEncryptionLegacy.h"
#include "imports/ImportIntermediateFile.h"
#include "imports/ImportKinds.h"
#include "imports/mod35ScheduledImports.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>

namespace {

// Serves the one message it is given, under the unique id given with it,
// as message 1 of every session; the deletions of a session change nothing.
class OneMessagePop3 {
public:
  int port() const { return server_.port(); }
  void setMessage(const QString &file, const QByteArray &uid) {
    QMutexLocker lock(&mutex_);
    file_ = file;
    uid_ = uid;
  }

private:
  static void say(int c, const QByteArray &text) { LoopbackServer::say(c, text); }
  static QByteArray readLine(int c) { return LoopbackServer::readLine(c); }
  void session(int c) {
    QString file;
    QByteArray uid;
    {
      QMutexLocker lock(&mutex_);
      file = file_;
      uid = uid_;
    }
    const qint64 size = QFileInfo(file).size();
    say(c, "+OK ready\r\n");
    for (;;) {
      const QByteArray line = readLine(c);
      if (line.isEmpty()) {
        return;
      }
      const QByteArray cmd = line.split(' ').value(0).toUpper();
      if (cmd == "CAPA") {
        say(c, "+OK\r\nUSER\r\n.\r\n");
      } else if (cmd == "USER" || cmd == "PASS" || cmd == "NOOP" || cmd == "DELE" ||
                 cmd == "RSET") {
        say(c, "+OK\r\n");
      } else if (cmd == "LIST") {
        say(c, "+OK\r\n1 " + QByteArray::number(size) + "\r\n.\r\n");
      } else if (cmd == "UIDL") {
        say(c, "+OK\r\n1 " + uid + "\r\n.\r\n");
      } else if (cmd == "RETR") {
        say(c, "+OK\r\n");
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        while (!f.atEnd()) {
          say(c, f.read(1 << 20));
        }
        say(c, ".\r\n");
      } else if (cmd == "QUIT") {
        say(c, "+OK bye\r\n");
        return;
      } else {
        say(c, "-ERR not understood\r\n");
      }
    }
  }

  QMutex mutex_;
  QString file_;
  QByteArray uid_;
  LoopbackServer server_{[this](int c) { session(c); }};
};

// A message of about `mb` megabytes: one comma file of customers as its
// base64 attachment, written in lines of 76 characters.
bool writeMessage(const QString &path, int mb) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    return false;
  }
  f.write("From: orders@example.com\r\nTo: shop@example.com\r\nSubject: customers\r\n"
          "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
          "--b0\r\nContent-Type: text/plain\r\n\r\nThe customers.\r\n--b0\r\n"
          "Content-Type: text/csv; name=\"customers.csv\"\r\n"
          "Content-Disposition: attachment; filename=\"customers.csv\"\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\n");
  // Three quarters of the message are the file's bytes.
  const qint64 fileBytes = qint64(mb) * 1024 * 1024 * 3 / 4;
  QByteArray pending;
  qint64 written = 0;
  int n = 0;
  while (written < fileBytes) {
    ++n;
    const QByteArray row = QByteArray::number(n) + ",Customer " + QByteArray::number(n) +
                           ",12 Main Street,Springfield\r\n";
    pending += row;
    written += row.size();
    if (pending.size() >= 57 * 1000) {
      const qsizetype whole = pending.size() / 57 * 57;
      const QByteArray encoded = pending.left(whole).toBase64();
      for (qsizetype i = 0; i < encoded.size(); i += 76) {
        f.write(encoded.mid(i, 76) + "\r\n");
      }
      pending.remove(0, whole);
    }
  }
  const QByteArray encoded = pending.toBase64();
  for (qsizetype i = 0; i < encoded.size(); i += 76) {
    f.write(encoded.mid(i, 76) + "\r\n");
  }
  f.write("--b0--\r\n");
  return f.error() == QFileDevice::NoError;
}

int benchMailImport(const QString &folder, int mb) {
  bench::useUserFoldersBelow(folder);
  shopschema::Schema schema;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return 1;
  }
  const QString path = QDir(folder).filePath(QStringLiteral("bench_mailimport.kvq"));
  QFile::remove(path);
  shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  bench::openEmbeddedShop(path);

  qint64 records = 0;
  importkinds::Importer importer;
  importer.loadFields = [] {
    ImportFieldCatalogue c;
    c.captions = {QStringLiteral("Customer No*"), QStringLiteral("Name"),
                  QStringLiteral("Address"), QStringLiteral("City")};
    c.aliases = c.captions;
    c.helpTexts = {QString(), QString(), QString(), QString()};
    return c;
  };
  importer.import = [&records](const ImportCall &call) {
    importfile::Reader reader;
    reader.open(call.intermediateFile);
    while (!reader.atEnd()) {
      reader.nextRecord();
      ++records;
    }
  };
  importkinds::importers().registerImporter(8, importer);

  OneMessagePop3 server;
  auto option = [](const char *name, const QString &value) {
    mod35Scheduler::SaveImportOption(1, QLatin1String(name), rt::Variant(value));
  };
  option("TriggerType", QStringLiteral("2"));
  option("DataSourceType", QStringLiteral("2"));
  option("TriggerPOP3Server", QStringLiteral("127.0.0.1"));
  option("TriggerPOP3Port", QString::number(server.port()));
  option("TriggerPOP3UserID", QStringLiteral("shop"));
  option("TriggerPOP3Password", gEncryptionLegacy().EncryptPassword(QStringLiteral("shop")));
  option("ImportProcessID", QStringLiteral("8"));
  option("ImportFileName", QStringLiteral("customers"));
  option("ImportFileExtension", QStringLiteral("csv"));

  // A small message first, so that what the first run of a program sets
  // up once counts for neither; then the quarter, then the whole size.
  const QList<int> sizes{1, qMax(1, mb / 4), mb};
  double peak[3] = {0, 0, 0};
  double held[3] = {0, 0, 0};
  bool measured = true;
  for (int i = 0; i < 3; ++i) {
    const QString message = QDir(folder).filePath(QStringLiteral("message%1.eml").arg(i));
    if (!writeMessage(message, sizes[i])) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(message));
      return 1;
    }
    server.setMessage(message, "message" + QByteArray::number(i));
    records = 0;
    measured = bench::resetPeak() && measured;
    held[i] = bench::residentMb();
    const bool ok = mod35ScheduledImports::ProcessScheduledImport(1);
    peak[i] = bench::peakMb();
    QFile::remove(message);
    if (!ok || records == 0) {
      std::fprintf(stderr, "the import of the %d MB message failed (%lld records)\n", sizes[i],
                   static_cast<long long>(records));
      return 1;
    }
  }
  if (!measured) {
    bench::result(QStringLiteral("mail import: memory peak (not measured: no clear_refs)"), 0, 0,
                  0, QStringLiteral("MB"));
    return 0;
  }
  bench::result(QStringLiteral("mail import: memory peak of one %1 MB message; vs %2 MB (the "
                               "run's own %3 and %4 MB above the %5 MB held before it)")
                    .arg(sizes[2])
                    .arg(sizes[1])
                    .arg(peak[2] - held[2], 0, 'f', 1)
                    .arg(peak[1] - held[1], 0, 'f', 1)
                    .arg(held[2], 0, 'f', 1),
                peak[2], peak[1], peak[2] / peak[1], QStringLiteral("MB"));
  gShopConnection.Close();
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (app.arguments().size() < 2) {
    std::fprintf(stderr, "usage: mdr_bench_mailimport FOLDER [MB]\n");
    return 2;
  }
  const QString folder = app.arguments().at(1);
  QDir().mkpath(folder);
  return benchMailImport(folder, app.arguments().value(2, QString::number(bench::size(140, 4))).toInt());
}
