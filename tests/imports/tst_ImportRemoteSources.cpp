// Scheduled imports whose sources come from the POP3 peer's mailbox and the
// FTP peer's folder, and archives (built here) that any source brings: what
// is imported, what stays on the server, and what is refused.
#include "ImportFixture.h"
#include "SmallDisk.h"
#include "SourceFixtures.h"
#include "app/ProcessStop.h"
#include "environment/clsEncryptionLegacy.h"
#include "imports/ImportIntermediateFile.h"
#include "platform/service/StopSignal.h"

#include <QScopeGuard>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zip.h>

using namespace importtest;
namespace imp = mod35ScheduledImports;

namespace {

QByteArray readZip(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray message(const QString &from, const QString &subject, const QByteArray &body,
                   const Files &attachments = {}) {
  QByteArray m = "From: " + from.toUtf8() +
                 "\r\nTo: shop@example.com\r\nSubject: " + subject.toUtf8() +
                 "\r\nMIME-Version: 1.0\r\n";
  if (attachments.isEmpty()) {
    return m + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
  }
  m += "Content-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n--b0\r\n"
       "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
       body + "\r\n";
  for (const auto &[name, data] : attachments) {
    m += "--b0\r\nContent-Type: application/octet-stream; name=\"" + name.toUtf8() +
         "\"\r\nContent-Disposition: attachment; filename=\"" + name.toUtf8() +
         "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + data.toBase64() + "\r\n";
  }
  return m + "--b0--\r\n";
}

QStringList sorted(QStringList l) {
  l.sort();
  return l;
}

// An FTP server that serves the listed files and, for one of them, sends
// part of the data and then drops both connections, as a server that dies
// in the middle of a transfer does.
class DroppingFtpServer {
public:
  QMap<QString, QByteArray> files;
  QString dropOn;
  QStringList deleted;

  DroppingFtpServer() {
    control_ = listenSocket(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~DroppingFtpServer() {
    stop_ = true;
    ::shutdown(control_, SHUT_RDWR);
    ::close(control_);
    thread_.join();
  }
  int port() const { return port_; }

private:
  static int listenSocket(int &port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(s, 4);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
  }
  static void say(int c, const QByteArray &line) {
    const QByteArray l = line + "\r\n";
    ::send(c, l.constData(), size_t(l.size()), MSG_NOSIGNAL);
  }
  static QByteArray readLine(int c) {
    QByteArray line;
    char ch;
    while (::recv(c, &ch, 1, 0) == 1) {
      if (ch == '\n') {
        return line.trimmed();
      }
      line += ch;
    }
    return QByteArray();
  }
  void serve() {
    while (!stop_) {
      const int c = ::accept(control_, nullptr, nullptr);
      if (c < 0) {
        return;
      }
      session(c);
      ::close(c);
    }
  }
  void session(int c) {
    say(c, "220 ready");
    int data = -1;
    for (;;) {
      const QByteArray line = readLine(c);
      if (line.isEmpty()) {
        return;
      }
      const QString text = QString::fromUtf8(line);
      const QByteArray cmd = text.section(QLatin1Char(' '), 0, 0).toUpper().toLatin1();
      const QString arg = text.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), -1);
      if (cmd == "USER") {
        say(c, "331 password");
      } else if (cmd == "PASS") {
        say(c, "230 in");
      } else if (cmd == "PWD") {
        say(c, "257 \"/\"");
      } else if (cmd == "CWD" || cmd == "TYPE") {
        say(c, "250 ok");
      } else if (cmd == "EPSV") {
        int p = 0;
        data = listenSocket(p);
        say(c, "229 Entering Extended Passive Mode (|||" + QByteArray::number(p) + "|)");
      } else if (cmd == "LIST" || cmd == "RETR") {
        say(c, "150 here");
        const int d = ::accept(data, nullptr, nullptr);
        ::close(data);
        QByteArray out;
        if (cmd == "LIST") {
          for (auto it = files.begin(); it != files.end(); ++it) {
            out += "-rw-r--r-- 1 u g " + QByteArray::number(it.value().size()) + " Jan 01 00:00 " +
                   it.key().toUtf8() + "\r\n";
          }
        } else {
          out = files.value(arg);
        }
        if (cmd == "RETR" && arg == dropOn) {
          ::send(d, out.constData(), size_t(out.size() / 2), MSG_NOSIGNAL);
          ::close(d);
          return; // the control connection goes too
        }
        ::send(d, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
        ::close(d);
        say(c, "226 done");
      } else if (cmd == "SIZE") {
        say(c, files.contains(arg) ? "213 " + QByteArray::number(files.value(arg).size())
                                   : QByteArray("550 no"));
      } else if (cmd == "DELE") {
        deleted << arg;
        files.remove(arg);
        say(c, "250 deleted");
      } else if (cmd == "QUIT") {
        say(c, "221 bye");
        return;
      } else {
        say(c, "500 not understood");
      }
    }
  }
  int control_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

} // namespace

class tst_ImportRemoteSources : public QObject {
  Q_OBJECT

  Shop shop_;
  QStringList imported_; // "name: rows" of every imported source, in order
  QString maildir_, ftpRoot_, ftpFolder_;
  // "name: bytes" of what the shop keeps of each source while it is imported.
  QStringList kept_;

  void registerImporter() {
    importkinds::Importer importer;
    importer.loadFields = [] {
      ImportFieldCatalogue c;
      c.captions = {QStringLiteral("Customer No*"), QStringLiteral("Name")};
      c.aliases = {QStringLiteral("Customer No"), QStringLiteral("Name")};
      c.helpTexts = {QString(), QString()};
      return c;
    };
    importer.import = [this](const ImportCall &call) {
      importfile::Reader reader;
      QVERIFY(reader.open(call.intermediateFile));
      QStringList rows;
      while (!reader.atEnd()) {
        rows << reader.nextRecord().join(QLatin1Char('|'));
      }
      QString label = imp::DataSourceLabel();
      label = label.mid(label.indexOf(QLatin1Char('"')));
      const QString name = label.section(QLatin1Char('"'), 1, 1);
      imported_ << name + QStringLiteral(": ") + rows.join(QLatin1Char(';'));
      // A message body has no name of its own.
      ado::Recordset keptRows = gShopConnection.OpenReadOnly(
          QStringLiteral("SELECT IWKey,IWWorkFile,IWKind FROM ImportWorkFiles ORDER BY IWKey"));
      for (; !keptRows.Eof(); keptRows.MoveNext()) {
        const QString file = rt::TextOf(keptRows.value(1)).mid(18);
        if (file != name && !(name.isEmpty() && rt::CLng(keptRows.value(2)) == 1)) {
          continue;
        }
        QByteArray bytes;
        ado::Recordset parts = gShopConnection.OpenReadOnly(
            QStringLiteral("SELECT IWData FROM ImportWorkFileParts WHERE IWKey=%1 ORDER BY IWPart")
                .arg(rt::CLng(keptRows.value(0))));
        for (; !parts.Eof(); parts.MoveNext()) {
          bytes += QByteArray::fromBase64(rt::TextOf(parts.value(0)).toLatin1());
        }
        kept_ << file + QStringLiteral(": ") + QString::fromUtf8(bytes);
      }
    };
    importkinds::importers().registerImporter(8, importer);
  }

  void options(const QMap<QString, QString> &values) {
    for (auto it = values.begin(); it != values.end(); ++it) {
      option(1, it.key(), it.value());
    }
  }

  void mailImport(const QMap<QString, QString> &extra = {}) {
    options({{"TriggerType", "2"},
             {"DataSourceType", "2"},
             {"TriggerPOP3Server", "127.0.0.1"},
             {"TriggerPOP3Port", mdrtest::peerEnv("MDR_PEER_POP3_PORT")},
             {"TriggerPOP3UserID", mdrtest::peerEnv("MDR_PEER_POP3_USER2")},
             {"TriggerPOP3Password",
              gEncryptionLegacy().EncryptPassword(mdrtest::peerEnv("MDR_PEER_POP3_PASSWORD2"))},
             {"ImportProcessID", "8"},
             {"ImportFileName", "orders*"},
             {"ImportFileExtension", "csv"}});
    options(extra);
  }

  void drop(const QByteArray &raw) {
    static int n = 0;
    const QString name =
        QStringLiteral("%1.M%2.imp").arg(QDateTime::currentSecsSinceEpoch()).arg(++n);
    writeFile(maildir_ + QStringLiteral("/tmp/") + name, raw);
    QVERIFY(QFile::rename(maildir_ + QStringLiteral("/tmp/") + name,
                          maildir_ + QStringLiteral("/new/") + name));
  }
  // The message "big" stays in the mailbox for the checks of its attempts
  // and is set aside, with its line, at the last.
  void checkBigMessageAttempt(int run, const QStringList &log) {
    if (run < imp::kMaximumAttempts) {
      QCOMPARE(mailboxSize(), 1);
      QVERIFY(log.filter(QStringLiteral("could not be handled")).isEmpty());
    } else {
      const QStringList aside = log.filter(
          QStringLiteral("Critical Error: The e-mail message \"big\" from \"a@b.c\" could "
                         "not be handled 3 times; the message was moved to \"") +
          imp::ErrorFolder());
      QVERIFY2(aside.size() == 1, qPrintable(log.join('\n')));
    }
  }

  // A mailbox import whose archive folder is on a disk (mounted as `disk`)
  // too small for the attachment of bigMessage(); the folder, or nothing
  // when no such disk can be made (disk.why() says why).
  QString mailImportWithSmallArchive(mdrtest::SmallDisk &disk) {
    const QString archive = newFolder(QStringLiteral("arc"));
    if (!disk.mount(archive, QStringLiteral("64k"))) {
      return QString();
    }
    mailImport({{"ArchiveFolder", archive}});
    return archive;
  }
  static QByteArray bigMessage() {
    return message("a@b.c", "big", "text",
                   {{"orders1.csv", QByteArray("1,Ann\r\n").repeated(20000)}});
  }

  int mailboxSize() {
    return int(filesIn(maildir_ + QStringLiteral("/new")).size() +
               filesIn(maildir_ + QStringLiteral("/cur")).size());
  }
  void clearMailbox() {
    for (const char *sub : {"new", "cur", "tmp"}) {
      QDir d(maildir_ + QLatin1Char('/') + QLatin1String(sub));
      for (const QString &f : d.entryList(QDir::Files)) {
        d.remove(f);
      }
    }
  }

  void ftpImport(const QString &server, const QMap<QString, QString> &extra = {}) {
    options({{"TriggerType", "1"},
             {"DataSourceType", "1"},
             {"DataSourceFTPServer", server},
             {"DataSourceFTPUserID", mdrtest::peerEnv("MDR_PEER_FTP_USER")},
             {"DataSourceFTPPassword",
              gEncryptionLegacy().EncryptPassword(mdrtest::peerEnv("MDR_PEER_FTP_PASSWORD"))},
             {"DataSourceFTPFolder", ftpFolder_},
             {"ImportProcessID", "8"},
             {"ImportFileName", "orders*"},
             {"ImportFileExtension", "csv"}});
    options(extra);
  }
  QString ftpServer() const {
    return QStringLiteral("127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_FTP_PORT");
  }
  QString ftpDir() const { return ftpRoot_ + QLatin1Char('/') + ftpFolder_ + QLatin1Char('/'); }
  // An FTP import of a folder of its own on the peer (pyftpdlib, or
  // ProFTPD, whose sessions run as a user that must be let in); the folder
  // on the peer's disk, empty when the peer is not running.
  QString usePeer(const QString &peer, const QMap<QString, QString> &extra = {}) {
    if (peer == QLatin1String("pyftpdlib")) {
      if (ftpRoot_.isEmpty()) {
        return QString();
      }
      ftpImport(ftpServer(), extra);
      return ftpDir();
    }
    const QString root = mdrtest::peerEnv("MDR_PEER_PROFTPD_ROOT");
    if (root.isEmpty()) {
      return QString();
    }
    const QString dir = root + QLatin1Char('/') + ftpFolder_ + QLatin1Char('/');
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::Permissions(0x7777));
    ftpImport(QStringLiteral("127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_PROFTPD_PORT"), extra);
    options({{"DataSourceFTPUserID", mdrtest::peerEnv("MDR_PEER_PROFTPD_USER")},
             {"DataSourceFTPPassword",
              gEncryptionLegacy().EncryptPassword(mdrtest::peerEnv("MDR_PEER_PROFTPD_PASSWORD"))}});
    return dir;
  }

  // A folder import of the archives put into the folder.
  QString zipFolderImport(const QMap<QString, QString> &extra = {}) {
    const QString folder = newFolder();
    options({{"DataSourceDiskFolder", folder},
             {"ImportProcessID", "8"},
             {"ImportFileName", "*"},
             {"ImportFileExtension", "zip"},
             {"ImportFileCompression", "1"}});
    options(extra);
    return folder;
  }

  void verifyLog(const QString &line) {
    QVERIFY2(logLines().contains(line), qPrintable(logLines().join(QLatin1Char('\n'))));
  }

private slots:
  void initTestCase() {
    maildir_ = mdrtest::peerEnv("MDR_PEER_POP3_MAILDIR2");
    ftpRoot_ = mdrtest::peerEnv("MDR_PEER_FTP_ROOT");
  }
  void init() {
    QVERIFY(shop_.open());
    resetRun();
    importkinds::importers().clear();
    registerImporter();
    imported_.clear();
    kept_.clear();
    imp::SetUnzipLimitForTests(qint64(2) << 30);
    if (!maildir_.isEmpty()) {
      clearMailbox();
    }
    ftpFolder_ = QStringLiteral("imp") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (!ftpRoot_.isEmpty()) {
      QDir().mkpath(ftpDir());
    }
  }
  void cleanup() {
    importkinds::importers().clear();
    shop_.close();
  }

  // --- Unzipping ----------------------------------------------------------------

  void unzipsMatchingEntriesInPlace() {
    const QString folder =
        zipFolderImport({{"ImportFileName", "orders*"}, {"ImportFileExtension", "csv"}});
    makeZip(folder + QStringLiteral("batch.zip"),
            {{"orders1.csv", "1,Ann\r\n"}, {"readme.txt", "x"}, {"sub/orders2.csv", "2,Bob\r\n"}});
    // The archive's own name is tested by the folder walk (compression 1).
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(imported_, (QStringList{"orders1.csv: 1|Ann", "orders2.csv: 2|Bob"}));
    verifyLog(QStringLiteral("Processing file 3 of 3"));
    QVERIFY(imp::PendingDataSources().isEmpty());
    QVERIFY(filesIn(folder).isEmpty());
  }

  // A nested archive is unpacked in turn; a password opens an encrypted one.
  void nestedAndPasswordArchives() {
    const QString folder = zipFolderImport(
        {{"ImportFileExtension", "*"},
         {"ImportZipPassword", gEncryptionLegacy().EncryptPassword(QStringLiteral("s3cret"))}});
    const QString inner = newFolder() + QStringLiteral("inner.zip");
    makeZip(inner, {{"deep.csv", "3,Cy\r\n"}}, QStringLiteral("s3cret"));
    makeZip(folder + QStringLiteral("outer.zip"),
            {{"inner.zip", readZip(inner)}, {"top.csv", "4,Di\r\n"}}, QStringLiteral("s3cret"));
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(sorted(imported_), (QStringList{"deep.csv: 3|Cy", "top.csv: 4|Di"}));
  }

  // Archives that fail their test are kept in the error folder, and
  // unsafe or oversize entries are refused; the other sources go on.
  void refusedArchives_data() {
    QTest::addColumn<QByteArray>("archive"); // empty: built below by name
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");
    QTest::newRow("not a zip") << QByteArray("PK not really") << "invalid"
                               << "is not a valid zip file";
    QTest::newRow("wrong password") << QByteArray() << "password"
                                    << "cannot be unzipped: The password is missing or wrong.";
    QTest::newRow("parent entry") << QByteArray() << "parent"
                                  << "";
    QTest::newRow("oversize entry") << QByteArray() << "oversize"
                                    << "cannot be unzipped: An entry expands past the size "
                                       "allowed for it.";
  }
  void refusedArchives() {
    QFETCH(QByteArray, archive);
    QFETCH(QString, kind);
    QFETCH(QString, line);
    const QString folder = zipFolderImport({{"ImportFileExtension", "csv"}});
    const QString bad = folder + QStringLiteral("bad.zip");
    if (kind == QLatin1String("invalid")) {
      writeFile(bad, archive);
    } else if (kind == QLatin1String("password")) {
      option(1, QStringLiteral("ImportZipPassword"),
             gEncryptionLegacy().EncryptPassword(QStringLiteral("wrong")));
      makeZip(bad, {{"a.csv", "1,A\r\n"}}, QStringLiteral("right"));
    } else if (kind == QLatin1String("parent")) {
      makeZip(bad, {{"../x.csv", "5,Up\r\n"}, {"..", "6,Dots\r\n"}});
    } else {
      imp::SetUnzipLimitForTests(1000);
      makeZip(bad, {{"big.csv", QByteArray(5000, '7')}});
    }
    makeZip(folder + QStringLiteral("good.zip"), {{"fine.csv", "8,Ok\r\n"}});
    const bool ok = imp::ProcessScheduledImport(1);
    const QStringList log = logLines();
    QVERIFY2(line.isEmpty() || std::any_of(log.begin(), log.end(),
                                           [&](const QString &l) { return l.contains(line); }),
             qPrintable(log.join(QLatin1Char('\n'))));
    // Nothing is ever written outside the work folder.
    QVERIFY(!QFileInfo::exists(QFileInfo(imp::DataSourceListFile()).path() +
                               QStringLiteral("/../x.csv")));
    if (kind == QLatin1String("parent")) {
      // The entry is unpacked under its own plain name, never above.
      QVERIFY(ok);
      QVERIFY(imported_.contains(QStringLiteral("x.csv: 5|Up")));
      QVERIFY(imported_.contains(QStringLiteral("fine.csv: 8|Ok")));
    } else {
      QVERIFY(ok);
      QCOMPARE(imported_, QStringList{"fine.csv: 8|Ok"});
      QVERIFY(QFileInfo::exists(imp::ErrorFolder() + QStringLiteral("bad.zip")));
    }
  }

  // An entry whose name is too long for a file of the work folder is
  // unzipped under the shortened name that the log gives it, in the first
  // run, like the entry of the archive beside it.
  void longEntryNames() {
    const QString folder =
        zipFolderImport({{"ImportFileName", "orders*"}, {"ImportFileExtension", "csv"}});
    const QString longName = QStringLiteral("orders") + QString(260, QLatin1Char('x')) + ".csv";
    makeZip(folder + QStringLiteral("a.zip"), {{"deep/" + longName, "1,Ann\r\n"}});
    makeZip(folder + QStringLiteral("b.zip"), {{"orders2.csv", "2,Bob\r\n"}});
    QVERIFY2(imp::ProcessScheduledImport(1), qPrintable(logLines().join('\n')));
    QCOMPARE(imported_.size(), 2);
    QVERIFY(imported_.contains(QStringLiteral("orders2.csv: 2|Bob")));
    const QStringList named =
        logLines().filter(QStringLiteral("The name \"") + longName +
                          QStringLiteral("\" is too long for the work folder; its copy there is "
                                         "named \""));
    QCOMPARE(named.size(), 1);
    const QString shortName = named[0].section(QLatin1Char('"'), 3, 3);
    QVERIFY2(shortName.endsWith(QLatin1String("~.csv")), qPrintable(shortName));
    QVERIFY(imported_.contains(shortName + QStringLiteral(": 1|Ann")));
    QVERIFY(imp::PendingDataSources().isEmpty());
    QVERIFY(filesIn(imp::ErrorFolder()).isEmpty());
  }

  // An archive that cannot be unzipped in this run (its entry does not fit
  // on the work folder's disk) waits for the next run; the archive beside
  // it is unzipped and imported all the same, and the run counts as failed.
  void archiveThatCannotBeUnzippedNowHoldsBackNoOther() {
    const QString folder =
        zipFolderImport({{"ImportFileName", "orders*"}, {"ImportFileExtension", "csv"}});
    const QString work = QFileInfo(imp::DataSourceListFile()).path();
    imp::ForgetDataSourcesForTests();
    mdrtest::SmallDisk disk;
    if (!disk.mount(work, QStringLiteral("1m"))) {
      QSKIP(qPrintable(disk.why()));
    }
    makeZip(folder + QStringLiteral("big.zip"), {{"orders1.csv", QByteArray(4 << 20, '1')}});
    makeZip(folder + QStringLiteral("small.zip"), {{"orders2.csv", "2,Bob\r\n"}});
    QVERIFY(!imp::ProcessScheduledImport(1));
    QCOMPARE(imported_, QStringList{"orders2.csv: 2|Bob"});
    verifyLog(QStringLiteral("Critical Zip Error: An extracted file could not be written. "
                             "(\"orders1.csv\" in \"") +
              QFileInfo(imp::PendingDataSources().value(0).path).fileName() +
              QStringLiteral("\")"));
    const QList<importsources::DataSourceEntry> pending = imp::PendingDataSources();
    QCOMPARE(pending.size(), 1);
    QVERIFY(pending[0].path.endsWith(QLatin1String("big.zip")));
    QCOMPARE(pending[0].attempts, 1);
    // No part of the entry is left to be taken for the whole of it.
    QCOMPARE(QDir(work).entryList({QStringLiteral("*orders1*")}, QDir::Files), QStringList());
  }

  // --- POP3 mailbox -------------------------------------------------------------

  void senderAndSubjectRules_data() {
    QTest::addColumn<QString>("senders");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("match");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("trigger");
    QTest::newRow("anyone") << ""
                            << ""
                            << "0"
                            << "x@y.com"
                            << "Hi" << true;
    QTest::newRow("domain any case") << "shop.com; boss@other.com"
                                     << ""
                                     << "0"
                                     << "Ann@SHOP.com"
                                     << "Hi" << true;
    QTest::newRow("subdomain") << "shop.com"
                               << ""
                               << "0"
                               << "a@mail.shop.com"
                               << "Hi" << false;
    QTest::newRow("listed address") << "shop.com; boss@other.com"
                                    << ""
                                    << "0"
                                    << "BOSS@other.com"
                                    << "Hi" << true;
    QTest::newRow("other address") << "boss@other.com"
                                   << ""
                                   << "0"
                                   << "clerk@other.com"
                                   << "Hi" << false;
    QTest::newRow("contains") << ""
                              << "orders"
                              << "0"
                              << "a@b.c"
                              << "New ORDERS today" << true;
    QTest::newRow("equals") << ""
                            << "orders"
                            << "1"
                            << "a@b.c"
                            << "Orders" << true;
    QTest::newRow("not equal") << ""
                               << "orders"
                               << "1"
                               << "a@b.c"
                               << "Orders today" << false;
  }
  void senderAndSubjectRules() {
    if (maildir_.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    QFETCH(QString, senders);
    QFETCH(QString, subject);
    QFETCH(QString, match);
    QFETCH(QString, from);
    QFETCH(QString, sent);
    QFETCH(bool, trigger);
    mailImport({{"TriggerPOP3EmailSubject", subject}, {"TriggerPOP3EmailSubjectMatch", match}});
    mod35Scheduler::SaveImportMemo(1, QStringLiteral("TriggerPOP3ValidEmailDomains"), senders);
    drop(message(from, sent, "hello", {{"orders.csv", "1,Ann\r\n"}}));
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(imported_, trigger ? QStringList{"orders.csv: 1|Ann"} : QStringList());
    // A message that does not trigger stays for the next check (no auto-delete).
    QCOMPARE(mailboxSize(), trigger ? 0 : 1);
  }

  void attachmentsAndBodies() {
    if (maildir_.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    mailImport({{"ImportFileCompression", "0"}});
    const QString zip = newFolder() + QStringLiteral("orders.zip");
    makeZip(zip, {{"orders3.csv", "3,Cy\r\n"}});
    drop(message("a@b.c", "one", "text",
                 {{"orders1.csv", "1,Ann\r\n"},
                  {"other.csv", "9,No\r\n"},
                  {"orders.txt", "9,No\r\n"},
                  {"orders2.csv", "2,Bob\r\n"}}));
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(imported_, (QStringList{"orders1.csv: 1|Ann", "orders2.csv: 2|Bob"}));
    verifyLog(QStringLiteral("Data Error: Attachment \"orders.txt\" file extension is not valid"));
    QCOMPARE(mailboxSize(), 0);

    // A zip attachment, with compression on.
    imported_.clear();
    option(1, QStringLiteral("ImportFileCompression"), QStringLiteral("1"));
    drop(message("a@b.c", "two", "text", {{"ORDERS.ZIP", readZip(zip)}}));
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(imported_, QStringList{"orders3.csv: 3|Cy"});

    // Message bodies as the sources.
    imported_.clear();
    option(1, QStringLiteral("DataSourcePOP3Source"), QStringLiteral("1"));
    drop(message("a@b.c", "three", "Customer No: 12\r\nName: Eve"));
    drop(message("a@b.c", "four", "   "));
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(imported_.size(), 1);
    verifyLog(QStringLiteral("Data Error: No data in e-mail message body"));
    QCOMPARE(mailboxSize(), 0);
  }

  // A message whose sources cannot be stored stays in the mailbox.
  void messageDeletedOnlyAfterItWasStored() {
    if (maildir_.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    const QString archive = newFolder() + QStringLiteral("archive");
    writeFile(archive, "a file where the archive folder should be");
    mailImport({{"ArchiveFolder", archive}});
    drop(message("a@b.c", "one", "text", {{"orders1.csv", "1,Ann\r\n"}}));
    QVERIFY(!imp::ProcessScheduledImport(1));
    QCOMPARE(mailboxSize(), 1);
    QVERIFY(imp::PendingDataSources().isEmpty());
    // Once it can be stored, it is imported and deleted.
    QFile::remove(archive);
    QDir().mkpath(archive);
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(imported_, QStringList{"orders1.csv: 1|Ann"});
    QCOMPARE(mailboxSize(), 0);
  }

  // Attachment names too long for a work file (stamp and name) are
  // shortened, keeping their start and extension and whole characters;
  // none of them holds up the messages behind it.
  void longAttachmentNames() {
    if (maildir_.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    const QString archive = newFolder(QStringLiteral("arc"));
    mailImport({{"ArchiveFolder", archive}});
    // 250 bytes each: ASCII, and two-, three- and four-byte characters with
    // a combining accent among them.
    const QString ascii = QStringLiteral("orders") + QString(240, QLatin1Char('x')) + ".csv";
    QString wide = QStringLiteral("orders");
    while (wide.toUtf8().size() < 236) {
      wide += QStringLiteral("e\u0301\u00fc\u20ac\U0001D11E");
    }
    wide = wide.left(wide.size() - 4) + QStringLiteral(".csv");
    QVERIFY(ascii.toUtf8().size() == 250 && wide.toUtf8().size() >= 238);
    drop(message("a@b.c", "one", "text", {{ascii, "1,Ann\r\n"}}));
    drop(message("a@b.c", "two", "text", {{wide, "2,Bo\r\n"}}));
    drop(message("a@b.c", "three", "text", {{"orders3.csv", "3,Cy\r\n"}}));
    QVERIFY2(imp::ProcessScheduledImport(1), qPrintable(logLines().join('\n')));
    QCOMPARE(mailboxSize(), 0);
    QCOMPARE(imported_.size(), 3);
    const QString originals[] = {ascii, wide};
    for (const QString &original : originals) {
      const QStringList got = imported_.filter(
          QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(original.left(10))));
      QCOMPARE(got.size(), 1);
      const QString name = got[0].section(QStringLiteral(": "), 0, 0);
      QVERIFY2(name.endsWith(QLatin1String("~.csv")), qPrintable(name));
      QVERIFY2(original.startsWith(name.chopped(5)), qPrintable(name));
      QVERIFY2(name.toUtf8().size() + 18 + 5 <= 255, qPrintable(name));
      QVERIFY2(name.toUtf8().size() + 18 + 5 > 240, qPrintable(name)); // as much as fits
      QVERIFY(name.chopped(5).back() != QChar(0xD834) && name.chopped(5).back() != u'e');
    }
    QVERIFY(imported_.contains(QStringLiteral("orders3.csv: 3|Cy")));
    const QStringList archived = filesIn(archive);
    QCOMPARE(archived.size(), 3);
    for (const QString &name : archived) {
      QVERIFY2(name.toUtf8().size() <= 255 && name.endsWith(QLatin1String(".csv")),
               qPrintable(name));
    }
  }

  // A message whose attachment can never be stored (larger than the room
  // of its archive disk) stops none of the others, stays in the mailbox
  // for the checks of its attempts, and is then set aside whole with a
  // clear line, as a source file that keeps failing is.
  void messageThatKeepsFailingIsSetAside() {
    if (maildir_.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    mdrtest::SmallDisk disk;
    const QString archive = mailImportWithSmallArchive(disk);
    if (archive.isEmpty()) {
      QSKIP(qPrintable(disk.why()));
    }
    drop(bigMessage());
    drop(message("a@b.c", "small", "text", {{"orders2.csv", "2,Bo\r\n"}}));
    const QString kept = QStringLiteral("the e-mail message \"big\" from \"a@b.c\" stays in the "
                                        "mailbox for the next check");
    for (int run = 1; run <= imp::kMaximumAttempts; ++run) {
      clearLog();
      QVERIFY(!imp::ProcessScheduledImport(1));
      const QStringList log = logLines();
      QVERIFY2(log.filter(kept).size() == 1, qPrintable(log.join('\n')));
      checkBigMessageAttempt(run, log);
      if (QTest::currentTestFailed()) {
        return;
      }
      if (run == 1) {
        QCOMPARE(imported_, QStringList{"orders2.csv: 2|Bo"});
        // Nothing of the failed message is kept: no part of its copy.
        QCOMPARE(filesIn(archive).filter(QStringLiteral("orders1")), QStringList());
      }
    }
    QCOMPARE(mailboxSize(), 0);
    const QStringList errors = filesIn(imp::ErrorFolder());
    QCOMPARE(errors.size(), 1);
    QFile eml(imp::ErrorFolder() + errors[0]);
    QVERIFY(eml.open(QIODevice::ReadOnly));
    QVERIFY(eml.readAll().contains("Subject: big"));
    QCOMPARE(imported_, QStringList{"orders2.csv: 2|Bo"});
    QVERIFY(imp::PendingDataSources().isEmpty());
  }

  // The attempts of a message that failed are forgotten once it has left
  // the mailbox, also by a check that finds the mailbox empty: met again,
  // the message has all its attempts before it is set aside.
  void attemptsForgottenByACheckOfAnEmptyMailbox() {
    if (maildir_.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    mdrtest::SmallDisk disk;
    if (mailImportWithSmallArchive(disk).isEmpty()) {
      QSKIP(qPrintable(disk.why()));
    }
    drop(bigMessage());
    QVERIFY(!imp::ProcessScheduledImport(1));
    QCOMPARE(mailboxSize(), 1);
    clearMailbox();
    QVERIFY(imp::ProcessScheduledImport(1));
    drop(bigMessage());
    for (int run = 1; run <= imp::kMaximumAttempts; ++run) {
      clearLog();
      QVERIFY(!imp::ProcessScheduledImport(1));
      checkBigMessageAttempt(run, logLines());
      if (QTest::currentTestFailed()) {
        return;
      }
    }
    QCOMPARE(mailboxSize(), 0);
  }

  // A server whose unique ids do not tell every message apart (one id for
  // two messages; none for two, with ids for numbers the mailbox lacks, so
  // that the list is as long as the mailbox): those messages are told apart
  // by their bytes, and every message is imported once and deleted.
  void uniqueIdsThatDoNotTellMessagesApart_data() {
    QTest::addColumn<QList<QByteArray>>("uids");
    QTest::newRow("one id twice") << QList<QByteArray>{"same", "same", "other"};
    QTest::newRow("numbers missing") << QList<QByteArray>{"", "", "three", "four", "five"};
    QTest::newRow("one id twice, the other ids unique")
        << QList<QByteArray>{"first", "same", "same"};
  }
  void uniqueIdsThatDoNotTellMessagesApart() {
    QFETCH(QList<QByteArray>, uids);
    ScriptedPop3 server({customerMessage(1), customerMessage(2), customerMessage(3)}, uids);
    mailImport({{"TriggerPOP3Port", QString::number(server.port())},
                {"TriggerPOP3UserID", "shop"},
                {"TriggerPOP3Password", gEncryptionLegacy().EncryptPassword("shop")}});
    QVERIFY2(imp::ProcessScheduledImport(1), qPrintable(logLines().join('\n')));
    // A later check finds what the first left.
    QVERIFY2(imp::ProcessScheduledImport(1), qPrintable(logLines().join('\n')));
    QCOMPARE(sorted(imported_), (QStringList{"orders1.csv: 1|customer 1",
                                             "orders2.csv: 2|customer 2",
                                             "orders3.csv: 3|customer 3"}));
    QCOMPARE(server.messages().size(), 0);
    QVERIFY(logLines().filter(QStringLiteral("being taken by another copy")).isEmpty());
  }

  // A message that the work folder's disk has no room for holds up none of
  // the messages around it: they are imported and deleted from the server
  // (the session ends with QUIT), while the big one stays in the mailbox
  // for the checks of its attempts, each saying which message, which folder
  // and the disk's own words, and is then set aside whole.
  void messageTooBigForTheWorkFolder() {
    if (maildir_.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    const QString work = QFileInfo(imp::DataSourceListFile()).path() + QLatin1Char('/');
    QVERIFY(!imp::ErrorFolder().startsWith(work));
    imp::ForgetDataSourcesForTests();
    mdrtest::SmallDisk disk;
    if (!disk.mount(work, QStringLiteral("1m"))) {
      QSKIP(qPrintable(disk.why()));
    }
    mailImport();
    const QByteArray big =
        message("a@b.c", "big", QByteArray("a line of the report\r\n").repeated(100000),
                {{"orders2.csv", "2,Bo\r\n"}});
    drop(message("a@b.c", "one", "text", {{"orders1.csv", "1,Ann\r\n"}}));
    drop(big);
    drop(message("a@b.c", "three", "text", {{"orders3.csv", "3,Cy\r\n"}}));
    const QString said = QStringLiteral("Critical Error: The message of %1 bytes could not be "
                                        "written to the work folder ")
                             .arg(big.size()) +
                         QLatin1Char('"') + work +
                         QStringLiteral("\": No space left on device; the e-mail message \"big\" "
                                        "from \"a@b.c\" stays in the mailbox for the next check");
    for (int run = 1; run <= imp::kMaximumAttempts; ++run) {
      clearLog();
      imported_.clear();
      QVERIFY(!imp::ProcessScheduledImport(1));
      const QStringList log = logLines();
      QVERIFY2(log.filter(said).size() == 1, qPrintable(log.join('\n')));
      QVERIFY(log.filter(QStringLiteral("Critical POP3 Error")).isEmpty());
      QCOMPARE(imported_.size(), run == 1 ? 2 : 0);
      if (run == 1) {
        QCOMPARE(sorted(imported_), (QStringList{"orders1.csv: 1|Ann", "orders3.csv: 3|Cy"}));
      }
      QVERIFY(imp::PendingDataSources().isEmpty());
      checkBigMessageAttempt(run, log);
      if (QTest::currentTestFailed()) {
        return;
      }
    }
    QCOMPARE(mailboxSize(), 0);
    const QStringList errors = filesIn(imp::ErrorFolder());
    QCOMPARE(errors.size(), 1);
    QFile eml(imp::ErrorFolder() + errors[0]);
    QVERIFY(eml.open(QIODevice::ReadOnly));
    QVERIFY(eml.readAll() == big);
    QCOMPARE(QDir(work).entryList({QStringLiteral("*.eml")}, QDir::Files), QStringList());
  }

  // The program's stop during a check ends it after the message at hand:
  // the session still ends with QUIT, so the server deletes the messages
  // taken, which wait in the work list, and the rest stay in the mailbox;
  // the next run imports every message once.
  void stopDuringTheCheck() {
    if (maildir_.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    mailImport();
    QStringList all;
    for (int i = 1; i <= 5; ++i) {
      const QString name = QStringLiteral("orders%1.csv").arg(i);
      drop(
          message("a@b.c", QString::number(i), "text", {{name, QByteArray::number(i) + ",N\r\n"}}));
      all << name + QStringLiteral(": %1|N").arg(i);
    }
    service::onStopRequest([] {});
    const auto reset = qScopeGuard([] {
      imp::SetStepObserver({});
      service::onStopRequest([] {});
      processstop::clearStoppedEarly();
    });
    int taken = 0;
    imp::SetStepObserver([&](const QString &step, const QString &) {
      if (step == QLatin1String("mail taken") && ++taken == 2) {
        ::raise(SIGTERM);
      }
    });
    processstop::clearStoppedEarly();
    QVERIFY(!imp::ProcessScheduledImport(1));
    QVERIFY(processstop::stoppedEarly());
    QCOMPARE(taken, 2);
    QVERIFY(imported_.isEmpty());
    QCOMPARE(imp::PendingDataSources().size(), 2);
    QCOMPARE(mailboxSize(), 3);
    QVERIFY(logLines().filter(QStringLiteral("Critical")).isEmpty());

    imp::SetStepObserver({});
    service::onStopRequest([] {});
    processstop::clearStoppedEarly();
    QVERIFY2(imp::ProcessScheduledImport(1), qPrintable(logLines().join('\n')));
    QCOMPARE(sorted(imported_), all);
    QCOMPARE(mailboxSize(), 0);
    QVERIFY(imp::PendingDataSources().isEmpty());
  }

  // A message that is no mail message at all cannot become readable by
  // waiting: it is set aside whole at once as a data error, holds up none of
  // the messages behind it, and goes or stays in the mailbox as an invalid
  // e-mail does; one that stays is not set aside again, and later messages
  // are read as ever (also with the error action "Pause", as the run does
  // not fail).
  void unreadableMessageSetAside_data() {
    QTest::addColumn<bool>("autoDelete");
    QTest::newRow("stays") << false;
    QTest::newRow("deleted") << true;
  }
  void unreadableMessageSetAside() {
    if (maildir_.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    QFETCH(bool, autoDelete);
    mailImport({{"TriggerPOP3AutoDelete", autoDelete ? "True" : "False"}});
    drop("no header line at all\r\n");
    drop(message("a@b.c", "one", "text", {{"orders1.csv", "1,Ann\r\n"}}));
    QVERIFY2(imp::ProcessScheduledImport(1), qPrintable(logLines().join('\n')));
    QCOMPARE(imported_, QStringList{"orders1.csv: 1|Ann"});
    const QStringList errors = filesIn(imp::ErrorFolder());
    QCOMPARE(errors.size(), 1);
    QFile eml(imp::ErrorFolder() + errors[0]);
    QVERIFY(eml.open(QIODevice::ReadOnly));
    QCOMPARE(eml.readAll(), QByteArray("no header line at all\r\n"));
    verifyLog(QStringLiteral("Data Error: The e-mail message 1 is no mail message and cannot be "
                             "read; it was set aside as \"") +
              imp::ErrorFolder() + errors[0] + QLatin1Char('"'));
    QVERIFY(logLines().filter(QStringLiteral("Critical")).isEmpty());
    QCOMPARE(mailboxSize(), autoDelete ? 0 : 1);

    clearLog();
    imported_.clear();
    drop(message("a@b.c", "two", "text", {{"orders2.csv", "2,Bo\r\n"}}));
    QVERIFY2(imp::ProcessScheduledImport(1), qPrintable(logLines().join('\n')));
    QCOMPARE(imported_, QStringList{"orders2.csv: 2|Bo"});
    QCOMPARE(filesIn(imp::ErrorFolder()).size(), 1);
    QCOMPARE(mailboxSize(), autoDelete ? 0 : 1);
    QVERIFY(logLines().filter(QStringLiteral("Data Error")).isEmpty());
    if (!autoDelete) {
      verifyLog(QStringLiteral("The e-mail message 1 of the mailbox is no mail message and was "
                               "set aside before"));
    }
  }

  void wrongMailboxPassword() {
    if (maildir_.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    mailImport({{"TriggerPOP3Password", gEncryptionLegacy().EncryptPassword("wrong")}});
    drop(message("a@b.c", "one", "text", {{"orders1.csv", "1,Ann\r\n"}}));
    QVERIFY(!imp::ProcessScheduledImport(1));
    const QStringList log = logLines();
    QVERIFY(std::any_of(log.begin(), log.end(), [](const QString &l) {
      return l.startsWith(QLatin1String("Critical POP3 Error: "));
    }));
    QCOMPARE(mailboxSize(), 1);
  }

  // --- FTP folder ---------------------------------------------------------------

  void listingDownloadAndDelete() {
    if (ftpRoot_.isEmpty()) {
      QSKIP("FTP test peer not running (MDR_PEER_FTP_* not set; start scripts/peers-start)");
    }
    const QString archive = newFolder(QStringLiteral("arc"));
    ftpImport(ftpServer(), {{"ArchiveFolder", archive}});
    writeFile(ftpDir() + QStringLiteral("orders1.csv"), "1,Ann\r\n");
    writeFile(ftpDir() + QStringLiteral("other.txt"), "9,No\r\n");
    QDir().mkpath(ftpDir() + QStringLiteral("orders.csv")); // a folder: skipped
    writeFile(ftpDir() + QStringLiteral("orders2.csv"), "2,Bob\r\n");
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(sorted(imported_), (QStringList{"orders1.csv: 1|Ann", "orders2.csv: 2|Bob"}));
    QCOMPARE(filesIn(ftpDir()), QStringList{"other.txt"});
    QCOMPARE(filesIn(archive).size(), 2);
    verifyLog(QStringLiteral("Disconnecting from FTP server"));
  }

  // What an FTP folder or a mailbox gave is gone from there once it is
  // collected: until it is imported, the shop keeps it for the other copies
  // of the program, whole, and drops it once it is imported.
  void collectedFilesKeptInTheShop_data() {
    QTest::addColumn<QString>("source");
    QTest::newRow("FTP folder") << QStringLiteral("ftp");
    QTest::newRow("POP3 attachments") << QStringLiteral("attachments");
    QTest::newRow("POP3 message body") << QStringLiteral("body");
  }
  void collectedFilesKeptInTheShop() {
    QFETCH(QString, source);
    QStringList expected{QStringLiteral("orders1.csv: 1,Ann\r\n"),
                         QStringLiteral("orders2.csv: 2,Bob\r\n")};
    if (source == QLatin1String("ftp")) {
      if (ftpRoot_.isEmpty()) {
        QSKIP("FTP test peer not running (MDR_PEER_FTP_* not set; start scripts/peers-start)");
      }
      ftpImport(ftpServer());
      writeFile(ftpDir() + QStringLiteral("orders1.csv"), "1,Ann\r\n");
      writeFile(ftpDir() + QStringLiteral("orders2.csv"), "2,Bob\r\n");
    } else {
      if (maildir_.isEmpty()) {
        QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
      }
      if (source == QLatin1String("body")) {
        mailImport({{"DataSourcePOP3Source", "1"}});
        drop(message("a@b.c", "one", "Customer No: 12\r\nName: Eve"));
        expected = QStringList{QStringLiteral("message.txt: Customer No: 12\r\nName: Eve")};
      } else {
        mailImport({{"ImportFileCompression", "0"}});
        drop(message("a@b.c", "one", "text",
                     {{"orders1.csv", "1,Ann\r\n"}, {"orders2.csv", "2,Bob\r\n"}}));
      }
    }
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(imported_.size(), expected.size());
    QCOMPARE(sorted(kept_), expected);
    QCOMPARE(rt::CLng(gShopConnection
                          .OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM ImportWorkFiles"))
                          .value(0)),
             0);
    QCOMPARE(rt::CLng(gShopConnection
                          .OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM ImportWorkFileParts"))
                          .value(0)),
             0);
  }

  // A file still growing on the server stays there until it has stopped
  // changing; a later run imports all of it.
  void growingFileStaysOnTheServer() {
    if (ftpRoot_.isEmpty()) {
      QSKIP("FTP test peer not running (MDR_PEER_FTP_* not set; start scripts/peers-start)");
    }
    ftpImport(ftpServer());
    const SettleTime settle(500);
    GrowingFile writer(ftpDir() + QStringLiteral("orders.csv"), GrowingFile::LineByLine, 1600,
                       3000);
    QVERIFY(writer.started());
    QVERIFY(imp::ProcessScheduledImport(1));
    QVERIFY(imported_.isEmpty());
    QCOMPARE(filesIn(ftpDir()), QStringList{"orders.csv"});
    verifyLog(QStringLiteral("The file \"orders.csv\" is still being written and stays in "
                             "\"ftp://") +
              ftpServer() + QLatin1Char('/') + ftpFolder_ + QStringLiteral("/\" for a later run"));
    QVERIFY(writer.finish());
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(imported_.size(), 1);
    const QStringList rows = imported_.first().section(QStringLiteral(": "), 1).split(';');
    QCOMPARE(rows.size(), 3000);
    QCOMPARE(rows.last(), QStringLiteral("3000|Name 3000"));
    QVERIFY(filesIn(ftpDir()).isEmpty());
  }

  // Archive copies of one name made within one second keep each other.
  void archiveCopiesDoNotReplaceEachOther() {
    if (ftpRoot_.isEmpty()) {
      QSKIP("FTP test peer not running (MDR_PEER_FTP_* not set; start scripts/peers-start)");
    }
    const QString archive = newFolder(QStringLiteral("arc"));
    ftpImport(ftpServer(), {{"ArchiveFolder", archive},
                            {"ImportFileName", "*"},
                            {"ImportTriggerFileExtension", "trg"}});
    writeFile(ftpDir() + QStringLiteral("a.trg"), "1,A\r\n");
    QVERIFY(imp::ProcessScheduledImport(1));
    writeFile(ftpDir() + QStringLiteral("a.trg"), "2,B\r\n");
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(filesIn(archive).size(), 2);
  }

  void wrongFtpPassword() {
    if (ftpRoot_.isEmpty()) {
      QSKIP("FTP test peer not running (MDR_PEER_FTP_* not set; start scripts/peers-start)");
    }
    ftpImport(ftpServer(),
              {{"DataSourceFTPPassword", gEncryptionLegacy().EncryptPassword("wrong")}});
    writeFile(ftpDir() + QStringLiteral("orders1.csv"), "1,Ann\r\n");
    QVERIFY(!imp::ProcessScheduledImport(1));
    verifyLog(QStringLiteral("Aborting FTP processes"));
    QVERIFY(QFileInfo::exists(ftpDir() + QStringLiteral("orders1.csv")));
    QVERIFY(imp::PendingDataSources().isEmpty());
  }
  // A server that drops the connection in the middle of a transfer: what
  // was stored before stays queued, the broken file stays on the server,
  // and no part of it is left in the work folder.
  void serverDropsMidTransfer() {
    DroppingFtpServer server;
    server.files.insert(QStringLiteral("orders1.csv"), "1,Ann\r\n");
    server.files.insert(QStringLiteral("orders2.csv"), QByteArray(4000, 'x'));
    server.dropOn = QStringLiteral("orders2.csv");
    ftpImport(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    QVERIFY(!imp::ProcessScheduledImport(1));
    const QStringList log = logLines();
    QVERIFY2(std::any_of(log.begin(), log.end(),
                         [](const QString &l) { return l.startsWith("Critical FTP Error: "); }),
             qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(server.deleted, QStringList{"orders1.csv"});
    QVERIFY(server.files.contains(QStringLiteral("orders2.csv")));
    const QList<importsources::DataSourceEntry> pending = imp::PendingDataSources();
    QCOMPARE(pending.size(), 1);
    QVERIFY(pending.first().path.endsWith(QLatin1String("orders1.csv")));
    QVERIFY(QFileInfo::exists(pending.first().path));
    const QStringList work = filesIn(QFileInfo(imp::DataSourceListFile()).path());
    QVERIFY2(std::none_of(work.begin(), work.end(),
                          [](const QString &f) { return f.contains(QLatin1String("orders2")); }),
             qPrintable(work.join(QLatin1Char(' '))));
  }
  // The sender writes a new version of the file while a run collects it,
  // at the step: the new version stays on the server and the next run
  // imports it, the old one is imported once (or never, when it was
  // replaced before it was received). On pyftpdlib and on ProFTPD.
  void ftpFileReplacedWhileCollected_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("step");
    for (const char *peer : {"pyftpdlib", "ProFTPD"}) {
      for (const char *step : {"moving", "moved", "kept"}) {
        QTest::addRow("%s, %s", peer, step)
            << QString::fromLatin1(peer) << QString::fromLatin1(step);
      }
    }
  }
  void ftpFileReplacedWhileCollected() {
    QFETCH(QString, peer);
    QFETCH(QString, step);
    const QString dir = usePeer(peer);
    if (dir.isEmpty()) {
      QSKIP(
          qPrintable(peer + QStringLiteral(" test peer not running (start scripts/peers-start)")));
    }
    const SettleTime settle(0);
    writeFile(dir + QStringLiteral("orders1.csv"), "1,Ann\r\n");
    bool replaced = false;
    imp::SetStepObserver([&](const QString &at, const QString &) {
      if (at == step && !replaced) {
        replaced = true;
        writeFile(dir + QStringLiteral("orders1.csv"), "2,Bob the newer\r\n");
      }
    });
    const auto observerGoes = qScopeGuard([] { imp::SetStepObserver(nullptr); });
    QVERIFY(imp::ProcessScheduledImport(1));
    QVERIFY(replaced);
    QVERIFY(imp::ProcessScheduledImport(1));
    QStringList expected{QStringLiteral("orders1.csv: 2|Bob the newer")};
    if (step != QLatin1String("moving")) {
      expected.prepend(QStringLiteral("orders1.csv: 1|Ann"));
    }
    QCOMPARE(imported_, expected);
    QCOMPARE(filesIn(dir), QStringList());
    QCOMPARE(rt::CLng(gShopConnection
                          .OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM ImportSourceClaims"))
                          .value(0)),
             0);
  }

  // Names as the server lists them: one in Latin-1 from an older server,
  // one that ends in a blank. Each is received and deleted by its own name.
  void ftpNamesAsListed_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("Latin-1") << "ProFTPD" << QByteArray("M\xe4rz.csv") << "csv";
    for (const char *peer : {"pyftpdlib", "ProFTPD"}) {
      QTest::addRow("blank at the end, %s", peer)
          << QString::fromLatin1(peer) << QByteArray("orders9.csv ") << "csv*";
    }
  }
  void ftpNamesAsListed() {
    QFETCH(QString, peer);
    QFETCH(QByteArray, name);
    QFETCH(QString, extension);
    const QString dir =
        usePeer(peer, {{"ImportFileName", "*"}, {"ImportFileExtension", extension}});
    if (dir.isEmpty()) {
      QSKIP(
          qPrintable(peer + QStringLiteral(" test peer not running (start scripts/peers-start)")));
    }
    const SettleTime settle(0);
    // The name's own bytes on the server's disk.
    const QByteArray path = QFile::encodeName(dir) + name;
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "9,Ann\r\n", 7), ssize_t(7));
    ::close(fd);
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(imported_.size(), 1);
    QVERIFY2(imported_.first().endsWith(QLatin1String(": 9|Ann")), qPrintable(imported_.first()));
    QVERIFY(::access(path.constData(), F_OK) != 0);
  }

  // Listed names that are not plain file names are passed over.
  void unsafeListedNames() {
    DroppingFtpServer server;
    server.files.insert(QStringLiteral("../orders9.csv"), "9,Up\r\n");
    server.files.insert(QStringLiteral("orders1.csv"), "1,Ann\r\n");
    ftpImport(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    QVERIFY(imp::ProcessScheduledImport(1));
    verifyLog(QStringLiteral(
        "Data Error: The listed name \"../orders9.csv\" is not a plain file name and is passed "
        "over"));
    QCOMPARE(imported_, QStringList{"orders1.csv: 1|Ann"});
    QCOMPARE(server.deleted, QStringList{"orders1.csv"});
  }
};

MDR_TEST(tst_ImportRemoteSources)
#include "tst_ImportRemoteSources.moc"
