// Two copies of the program (each a process of its own with its own work
// folder) on one shop, the first killed with SIGKILL at a step of collecting
// its sources and started again before, after or while the second imports:
// for a local folder, an FTP folder, a POP3 mailbox with and without unique
// ids and zip archives, on the embedded and the MariaDB shop. Every record
// is imported exactly once, the sources are gone, and nothing is left in the
// shop's tables of the collection or in the work folders. Also two copies
// that share a computer name and a work-folder path (a cloned machine), and
// a copy whose database connection is cut in the middle of a check. The
// import keeps archive copies: one of each source is left there.
//
// The rows are many: CTest runs them as several tests side by side, each
// given the kinds and back ends of its rows in MDR_TEST_ROWS (see the
// folder's CMakeLists.txt); without it every row runs.
#include "ImportFixture.h"
#include "SourceFixtures.h"
#include "database/ShopSchema.h"
#include "environment/clsEncryptionLegacy.h"
#include "imports/ImportDataSources.h"
#include "imports/ImportSourceClaims.h"

#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <memory>
#include <sys/prctl.h>

using namespace importtest;

namespace {

constexpr int kSources = 3; // files, messages or archives
constexpr int kKilledAt = 2;

QStringList stepsOf(const QString &kind) {
  if (kind == QLatin1String("folder")) {
    return {"moving", "moved", "kept", "removed", "converted", "importing"};
  }
  if (kind == QLatin1String("ftp")) {
    return {"moving", "moved", "kept", "removed", "importing"};
  }
  if (kind.startsWith(QLatin1String("pop3"))) {
    return {"mail recorded", "mail archived", "mail queued", "mail taken", "importing"};
  }
  return {"kept", "removed", "unzipped", "unzip kept", "unzip queued", "importing"};
}

// Whether MDR_TEST_ROWS (words: kinds and back ends) lets the row run.
bool wanted(const QString &kind, const QString &backend) {
  const QStringList words =
      qEnvironmentVariable("MDR_TEST_ROWS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const auto has = [&](const QString &w) {
    return words.isEmpty() ||
           std::any_of(words.begin(), words.end(), [&](const QString &x) { return x == w; });
  };
  const bool anyKind = std::none_of(words.begin(), words.end(), [](const QString &x) {
    return x == "folder" || x == "ftp" || x == "pop3" || x == "pop3-no-uidl" || x == "zip";
  });
  const bool anyBackend = std::none_of(words.begin(), words.end(), [](const QString &x) {
    return x == "embedded" || x == "mariadb";
  });
  return (anyKind || has(kind)) && (anyBackend || has(backend));
}

// A copy of the program: its folders, and the helper's processes run as it.
struct Copy {
  QString home;
  QString workstation;
  QString work() const { return home + QStringLiteral("/cache/"); }
  QProcessEnvironment env() const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    e.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    e.insert(QStringLiteral("MDR_IMPORT_SETTLE_MS"), QStringLiteral("0"));
    if (!workstation.isEmpty()) {
      e.insert(QStringLiteral("MDR_HELPER_WORKSTATION"), workstation);
    }
    return e;
  }
};

// The helper's processes of one row; any still running when the row ends
// (or the test is aborted) are killed, and every one dies with this test.
class Processes {
public:
  ~Processes() {
    for (auto &p : all_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
      }
    }
  }
  QProcess *start(const Copy &copy, const QStringList &args, const QString &hold = QString()) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = copy.env();
    if (!hold.isEmpty()) {
      env.insert(QStringLiteral("MDR_HELPER_HOLD"), hold);
    }
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p->start(QStringLiteral(MDR_IMPORTHELPER), args);
    all_.push_back(std::move(p));
    return all_.back().get();
  }

  QProcess *last() const { return all_.empty() ? nullptr : all_.back().get(); }

private:
  std::vector<std::unique_ptr<QProcess>> all_;
};

// Waits for the helper to say it stopped at its step: the connection id it
// gave (empty on the embedded shop), or nothing when it ended first. The
// deadline follows the helper's progress: any output sets it anew.
std::optional<QByteArray> stopped(QProcess *p, bool &ended) {
  QByteArray said;
  ended = false;
  for (;;) {
    const qsizetype at = said.indexOf("STOPPED");
    if (at >= 0 && said.indexOf('\n', at) > at) {
      return said.mid(at + 8, said.indexOf('\n', at) - at - 8).trimmed();
    }
    if (p->state() == QProcess::NotRunning) {
      ended = true;
      return std::nullopt;
    }
    if (!p->waitForReadyRead(60000) && p->state() != QProcess::NotRunning) {
      qWarning("no word from the helper: %s", p->readAllStandardError().constData());
      return std::nullopt;
    }
    said += p->readAllStandardOutput();
  }
}

bool runToTheEnd(Processes &processes, const Copy &copy, const QStringList &args) {
  QProcess *p = processes.start(copy, args);
  // A run of a few sources: a minute is plenty even on a loaded machine.
  if (!p->waitForFinished(120000)) {
    qWarning("the run did not end");
    return false;
  }
  const QByteArray err = p->readAllStandardError();
  if (p->exitStatus() != QProcess::NormalExit) {
    qWarning("the run crashed: %s", err.constData());
    return false;
  }
  return true;
}

// Every file in a copy's work folder but its own state files.
QStringList leftIn(const Copy &copy) {
  QStringList left;
  for (const QString &name : QDir(copy.work()).entryList(QDir::Files | QDir::Hidden)) {
    if (name != QLatin1String("ImportDataSources.json") && name != QLatin1String("ImportCopy.id") &&
        name != QLatin1String("ImportMailAttempts.json") &&
        name != QLatin1String("ImportArchiveCopies.json")) {
      left << name;
    }
  }
  if (!importsources::Load(copy.work() + QStringLiteral("ImportDataSources.json")).isEmpty()) {
    left << QStringLiteral("(entries in the data-source list)");
  }
  return left;
}

// The shop of a row, opened here too (for its options and the checks).
struct RowShop : apptest::BackendShop {
  QString helperArg;

  bool open(const QString &backend) {
    if (!BackendShop::open(backend == QLatin1String("mariadb") ? QStringLiteral("mysql")
                                                               : QStringLiteral("access"))) {
      return false;
    }
    helperArg = peerDatabase.isEmpty() ? gDatabasePath : QStringLiteral("mariadb:") + peerDatabase;
    gCurrentProcessID = kProcessId;
    return true;
  }
  ~RowShop() { close(); }
  int count(const QString &table) {
    ado::Recordset rs =
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return rt::CLng(rs.value(0));
  }
  // The name of the item claimed (the first, when there are more).
  QString claimedName() {
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT ISCName FROM ImportSourceClaims ORDER BY ISCName"));
    return rs.Eof() ? QString() : rt::TextOf(rs.value(0));
  }
  // What the shop still holds of the collection, table by table.
  QString leftOver() {
    QStringList left;
    for (const char *table : {"ImportSourceClaims", "ImportWorkFiles", "ImportWorkFileParts",
                              "ImportProgress", "ImportPending"}) {
      const int n = count(QLatin1String(table));
      if (n != 0) {
        left << QStringLiteral("%1 in %2").arg(n).arg(QLatin1String(table));
      }
    }
    return left.join(QStringLiteral(", "));
  }
};

// The sources of a row and where they come from; what is left of them.
struct Sources {
  QString kind;
  QString folder;  // the local folder, or the FTP folder on the peer's disk
  QString ftpPath; // the folder's name on the FTP server
  std::unique_ptr<Pop3Source> mailbox;
  QStringList expected;
  // The archive folder, and the names each source has there (once each).
  QString archive = newFolder(QStringLiteral("archive"));
  QStringList archived;

  // Writes the sources and sets import 1 up to collect them; false when
  // the peer it needs is not running.
  bool make(const QString &which) {
    kind = which;
    QList<std::pair<const char *, QString>> options{{"ImportProcessID", "8"},
                                                    {"ImportFileName", "orders*"},
                                                    {"ImportFileExtension", "csv"},
                                                    {"ArchiveFolder", archive}};
    QList<QByteArray> messages;
    for (int n = 1; n <= kSources * (kind == QLatin1String("zip") ? 2 : 1); ++n) {
      expected << QStringLiteral("%1|customer %1").arg(n);
      messages << customerMessage(n);
    }
    expected.sort();
    for (int n = 1; n <= kSources; ++n) {
      archived << (kind == QLatin1String("zip") ? QStringLiteral("batch%1.zip")
                                                : QStringLiteral("orders%1.csv"))
                      .arg(n);
    }
    const auto order = [](int n) {
      return QByteArray::number(n) + ",customer " + QByteArray::number(n) + "\r\n";
    };
    if (kind == QLatin1String("folder") || kind == QLatin1String("zip")) {
      folder = newFolder();
      options << std::pair{"DataSourceDiskFolder", folder};
      for (int n = 1; n <= kSources; ++n) {
        if (kind == QLatin1String("zip")) {
          makeZip(folder + QStringLiteral("batch%1.zip").arg(n),
                  {{QStringLiteral("orders%1.csv").arg(2 * n - 1), order(2 * n - 1)},
                   {QStringLiteral("orders%1.csv").arg(2 * n), order(2 * n)}});
        } else {
          writeFile(folder + QStringLiteral("orders%1.csv").arg(n), order(n));
        }
      }
      if (kind == QLatin1String("zip")) {
        options << std::pair{"ImportFileCompression", "1"};
      }
    } else if (kind == QLatin1String("ftp")) {
      if (mdrtest::peerEnv("MDR_PEER_FTP_PORT").isEmpty()) {
        return false;
      }
      ftpPath = QStringLiteral("copies") + QUuid::createUuid().toString(QUuid::Id128).left(8);
      folder =
          mdrtest::peerEnv("MDR_PEER_FTP_ROOT") + QLatin1Char('/') + ftpPath + QLatin1Char('/');
      QDir().mkpath(folder);
      for (int n = 1; n <= kSources; ++n) {
        writeFile(folder + QStringLiteral("orders%1.csv").arg(n), order(n));
      }
      options << std::pair{"DataSourceType", "1"}
              << std::pair{"DataSourceFTPServer",
                           QStringLiteral("127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_FTP_PORT")}
              << std::pair{"DataSourceFTPUserID", mdrtest::peerEnv("MDR_PEER_FTP_USER")}
              << std::pair{"DataSourceFTPPassword", gEncryptionLegacy().EncryptPassword(
                                                        mdrtest::peerEnv("MDR_PEER_FTP_PASSWORD"))}
              << std::pair{"DataSourceFTPFolder", ftpPath};
    } else {
      const bool uidl = kind == QLatin1String("pop3");
      mailbox = std::make_unique<Pop3Source>(uidl, uidl ? messages.mid(0, kSources) : messages);
      if (!mailbox->ready) {
        return false;
      }
      options << std::pair{"TriggerType", "2"} << std::pair{"DataSourceType", "2"}
              << std::pair{"TriggerPOP3Server", "127.0.0.1"}
              << std::pair{"TriggerPOP3Port", mailbox->port}
              << std::pair{"TriggerPOP3UserID", mailbox->user}
              << std::pair{"TriggerPOP3Password",
                           gEncryptionLegacy().EncryptPassword(mailbox->password)};
    }
    for (const auto &[name, value] : options) {
      option(1, QLatin1String(name), value);
    }
    return true;
  }

  // The names in the archive folder, each without its stamp and the
  // number a name already there adds.
  QStringList inArchive() const {
    static const QRegularExpression added(QStringLiteral(" \\(\\d+\\)(?=\\.[^.]*$)"));
    QStringList names;
    for (const QString &name : QDir(archive).entryList(QDir::Files)) {
      names << name.mid(15).remove(added);
    }
    names.sort();
    return names;
  }

  int left() const {
    if (mailbox) {
      return mailbox->left();
    }
    return int(QDir(folder).entryList(QDir::Files).size());
  }
};

// The copies of a row with the checks that end it.
struct Row {
  RowShop shop;
  Sources sources;
  Processes processes;
  Copy a, b;
  QString out = newFolder(QStringLiteral("out")) + QStringLiteral("imported.txt");

  QStringList args() const {
    return {shop.helperArg, gInstalledRoot, gDataFolder, out, QStringLiteral("1")};
  }
  bool run(const Copy &copy) { return runToTheEnd(processes, copy, args()); }
  // Kills copy A at the step; the connection id it gave.
  std::optional<QByteArray> killAt(const Copy &copy, const QString &step, int nth,
                                   const QString &hold = QString()) {
    QProcess *p = processes.start(copy, args() + QStringList{step, QString::number(nth)}, hold);
    bool ended = false;
    const std::optional<QByteArray> connection = stopped(p, ended);
    if (connection && hold.isEmpty()) {
      p->kill();
      p->waitForFinished(10000);
    }
    return connection;
  }
  // Copy A, then B, twice, and the checks.
  void runInTurnAndVerify() {
    for (int round = 0; round < 2; ++round) {
      QVERIFY(run(a));
      QVERIFY(run(b));
    }
    verify();
  }
  void verify() {
    QCOMPARE(recordsIn(out), sources.expected);
    QCOMPARE(sources.left(), 0);
    QCOMPARE(sources.inArchive(), sources.archived);
    QCOMPARE(shop.leftOver(), QString());
    QCOMPARE(leftIn(a), QStringList());
    QCOMPARE(leftIn(b), QStringList());
  }
};

Copy newCopy(const QString &name) {
  Copy c;
  c.home = newFolder(name);
  return c;
}

} // namespace

class tst_ImportCopies : public QObject {
  Q_OBJECT

  // Rows of the back ends and kinds of source with the steps of each (all
  // its steps of collecting when none are named).
  // With `alsoTriggerGone`, the steps at which the file is claimed come
  // again with column triggerGone set.
  static void sourceFileRows(const QStringList &kinds, const QStringList &steps,
                             bool alsoTriggerGone = false) {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("triggerGone");
    for (const QString backend : {"embedded", "mariadb"}) {
      for (const QString &kind : kinds) {
        if (!wanted(kind, backend)) {
          continue;
        }
        for (const QString &step : steps.isEmpty() ? stepsOf(kind) : steps) {
          const QString tag = backend + QLatin1Char(' ') + kind + QLatin1Char(' ') + step;
          QTest::newRow(qPrintable(tag)) << backend << kind << step << false;
          if (alsoTriggerGone &&
              (step == QLatin1String("moving") || step == QLatin1String("moved") ||
               step == QLatin1String("kept"))) {
            QTest::newRow(qPrintable(tag + QStringLiteral(", trigger gone")))
                << backend << kind << step << true;
          }
        }
      }
    }
  }

  // The row of a test of sourceFileRows, set up; false when it does not
  // run (skipped, or failed with the reason).
  bool setUpFileRow(Row &row) {
    if (!QTest::currentDataTag()) {
      QTest::qSkip("no rows (MDR_TEST_ROWS)", __FILE__, __LINE__);
      return false;
    }
    QFETCH(QString, backend);
    QFETCH(QString, kind);
    return setUp(row, backend, kind);
  }

  bool setUp(Row &row, const QString &backend, const QString &kind) {
    if (backend == QLatin1String("mariadb") && !apptest::haveMySql()) {
      QTest::qSkip("MariaDB peer not running (MDR_PEER_MYSQL_* not set)", __FILE__, __LINE__);
      return false;
    }
    if (!row.shop.open(backend)) {
      QTest::qFail("the shop did not open", __FILE__, __LINE__);
      return false;
    }
    if (!row.sources.make(kind)) {
      QTest::qSkip("test peer not running (start scripts/peers-start)", __FILE__, __LINE__);
      return false;
    }
    row.a = newCopy(QStringLiteral("copyA"));
    row.b = newCopy(QStringLiteral("copyB"));
    return true;
  }

private slots:
  void initTestCase() { shoptest::prepareProgramFolders(); }

  // Copy A killed at the step; A started again before, after or while copy
  // B (its own work folder) imports; then each checks once more.
  void killedAtEveryStep_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("restart");
    for (const QString backend : {"embedded", "mariadb"}) {
      for (const QString kind : {"folder", "ftp", "pop3", "pop3-no-uidl", "zip"}) {
        if (!wanted(kind, backend)) {
          continue;
        }
        for (const QString &step : stepsOf(kind)) {
          for (const QString restart : {"before", "after", "while"}) {
            QTest::newRow(qPrintable(backend + QLatin1Char(' ') + kind + QLatin1Char(' ') + step +
                                     QLatin1Char(' ') + restart))
                << backend << kind << step << restart;
          }
        }
      }
    }
  }
  void killedAtEveryStep() {
    if (!QTest::currentDataTag()) {
      QSKIP("no rows (MDR_TEST_ROWS)");
    }
    QFETCH(QString, backend);
    QFETCH(QString, kind);
    QFETCH(QString, step);
    QFETCH(QString, restart);
    Row row;
    if (!setUp(row, backend, kind)) {
      return;
    }
    QVERIFY(row.killAt(row.a, step, kKilledAt));
    if (restart == QLatin1String("before")) {
      QVERIFY(row.run(row.a));
      QVERIFY(row.run(row.b));
    } else if (restart == QLatin1String("after")) {
      QVERIFY(row.run(row.b));
      QVERIFY(row.run(row.a));
    } else {
      // B held in its first import while A runs.
      const QString hold = newFolder(QStringLiteral("hold")) + QStringLiteral("hold");
      writeFile(hold, "");
      QProcess *b = row.processes.start(
          row.b, row.args() + QStringList{QStringLiteral("importing"), QStringLiteral("1")}, hold);
      bool ended = false;
      stopped(b, ended);
      QVERIFY(row.run(row.a));
      QFile::remove(hold);
      QVERIFY(b->waitForFinished(120000));
    }
    // A last check by each: what a copy cut off left on a server is
    // cleared up at the next check that finds it.
    QVERIFY(row.run(row.a));
    QVERIFY(row.run(row.b));
    row.verify();
  }

  // Each file announced by a trigger file named like it ("orders2.ok" for
  // "orders2.csv"): copy A killed at a step of collecting the second, then
  // the copies in turn. No file is left without its trigger, and every
  // trigger goes. With triggerGone, the trigger of the file A was
  // collecting is gone after the kill, as an earlier version deleted it
  // first: the file's claim stands as its trigger.
  void triggerNamedLikeItsFile_data() { sourceFileRows({"folder", "ftp"}, {}, true); }
  void triggerNamedLikeItsFile() {
    QFETCH(QString, step);
    QFETCH(bool, triggerGone);
    Row row;
    if (!setUpFileRow(row)) {
      return;
    }
    option(1, QStringLiteral("ImportTriggerFileName"), QStringLiteral("{SameAsImportFile}"));
    option(1, QStringLiteral("ImportTriggerFileExtension"), QStringLiteral("ok"));
    for (int n = 1; n <= kSources; ++n) {
      writeFile(row.sources.folder + QStringLiteral("orders%1.ok").arg(n), "");
    }
    QVERIFY(row.killAt(row.a, step, kKilledAt));
    if (triggerGone) {
      const QString name = row.shop.claimedName();
      QVERIFY(!name.isEmpty());
      QVERIFY(QFile::remove(row.sources.folder + name.section(QLatin1Char('.'), 0, 0) +
                            QStringLiteral(".ok")));
    }
    row.runInTurnAndVerify();
  }

  // Copy A killed at a step of collecting the second file; then the sender
  // writes a new version of that file with the same name, size and time of
  // change. Once the old version is kept in the shop, the new one is
  // another file: imported too, never removed unimported. Before, it takes
  // the old one's place.
  void sameSizeReplacementAfterAKill_data() {
    sourceFileRows({"folder", "ftp"}, {"moving", "moved", "kept", "removed"});
  }
  void sameSizeReplacementAfterAKill() {
    QFETCH(QString, step);
    Row row;
    if (!setUpFileRow(row)) {
      return;
    }
    QHash<QString, QDateTime> times;
    for (const QString &name : QDir(row.sources.folder).entryList(QDir::Files)) {
      times.insert(name, QFileInfo(row.sources.folder + name).lastModified());
    }
    QVERIFY(row.killAt(row.a, step, kKilledAt));
    const QString name = row.shop.claimedName();
    QVERIFY2(times.contains(name), qPrintable(name));
    const QString n = name.mid(6).section(QLatin1Char('.'), 0, 0);
    // "N,customer X" is as long as "N,customer N".
    const QString path = row.sources.folder + name;
    writeFile(path, n.toLatin1() + ",customer X\r\n");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(times.value(name), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(QFileInfo(path).lastModified(), times.value(name));
    if (step == QLatin1String("moving") || step == QLatin1String("moved")) {
      row.sources.expected.removeOne(n + QStringLiteral("|customer ") + n);
    } else {
      // The version kept was archived before the kill; the new one is
      // archived as a file of its own.
      row.sources.archived << name;
      row.sources.archived.sort();
    }
    row.sources.expected << n + QStringLiteral("|customer X");
    row.sources.expected.sort();
    row.runInTurnAndVerify();
  }

  // A shop whose table of claims an earlier version made, before a claim
  // held the digest of the bytes kept: the copies give it the column, and a
  // copy killed once it has kept a file loses nothing.
  void olderTableOfClaims_data() { sourceFileRows({"folder"}, {"kept"}); }
  void olderTableOfClaims() {
    QFETCH(QString, step);
    Row row;
    if (!setUpFileRow(row)) {
      return;
    }
    gShopConnection.Execute(QStringLiteral("DROP TABLE ImportSourceClaims"));
    QString older = importclaims::TableDefinition();
    older.remove(QStringLiteral("ISCDigest Text(64) DEFAULT ''\n"));
    shopschema::Schema schema;
    QString error;
    QVERIFY2(shopschema::parse(older, &schema, &error), qPrintable(error));
    for (const QString &sql : shopschema::createStatements(schema, gShopConnection.Format())) {
      gShopConnection.Execute(sql);
    }
    QVERIFY(row.killAt(row.a, step, kKilledAt));
    QVERIFY(row.run(row.a));
    QVERIFY(row.run(row.b));
    row.verify();
    // The column is there.
    QCOMPARE(row.shop.count(QStringLiteral("ImportSourceClaims WHERE ISCDigest<>''")), 0);
  }

  // Two machines cloned with one computer name and the same work-folder
  // path: A killed in the middle of its imports, then B (with a copy of A's
  // work folder as the clone had it, or with a fresh one), then A again.
  // Or B started, with a copy of the work folder, while A is still
  // running: each copy is told apart by its session and leaves the other's
  // files to it, and says so.
  void clonedMachines_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("clonedFolder");
    QTest::addColumn<bool>("bothRunning");
    for (const QString backend : {"embedded", "mariadb"}) {
      if (wanted(QStringLiteral("folder"), backend)) {
        QTest::newRow(qPrintable(backend + QStringLiteral(" cloned work folder")))
            << backend << true << false;
        QTest::newRow(qPrintable(backend + QStringLiteral(" fresh work folder")))
            << backend << false << false;
        QTest::newRow(qPrintable(backend + QStringLiteral(" cloned work folder, both running")))
            << backend << true << true;
      }
    }
  }
  void clonedMachines() {
    if (!QTest::currentDataTag()) {
      QSKIP("no rows of a folder (MDR_TEST_ROWS)");
    }
    QFETCH(QString, backend);
    QFETCH(bool, clonedFolder);
    QFETCH(bool, bothRunning);
    Row row;
    if (!setUp(row, backend, QStringLiteral("folder"))) {
      return;
    }
    // One home (and so one work-folder path) for both; each machine's own
    // folder is put in place while it runs.
    row.a.workstation = row.b.workstation = QStringLiteral("cloned-pc");
    row.b.home = row.a.home;
    const QString live = row.a.home + QStringLiteral("/cache");
    const QString aside = row.a.home + QStringLiteral("/cache-a");
    const QString other = row.a.home + QStringLiteral("/cache-b");
    const auto swap = [&](const QString &from, const QString &to) {
      QVERIFY(QDir().rename(live, from));
      if (QFileInfo::exists(to)) {
        QVERIFY(QDir().rename(to, live));
      } else {
        QVERIFY(QDir().mkpath(live));
      }
    };
    const QString hold = newFolder(QStringLiteral("hold")) + QStringLiteral("hold");
    QProcess *held = nullptr;
    if (bothRunning) {
      writeFile(hold, "");
      QVERIFY(row.killAt(row.a, QStringLiteral("importing"), 1, hold));
      held = row.processes.last();
    } else {
      QVERIFY(row.killAt(row.a, QStringLiteral("importing"), kKilledAt));
    }
    if (clonedFolder) {
      QDir().mkpath(other);
      for (const QString &name : QDir(live).entryList(QDir::Files | QDir::Hidden)) {
        QVERIFY(QFile::copy(live + QLatin1Char('/') + name, other + QLatin1Char('/') + name));
      }
    }
    swap(aside, other);
    QVERIFY(row.run(row.b));
    swap(other, aside);
    if (bothRunning) {
      QCOMPARE(row.shop.count(QStringLiteral("VavarazoRozezuvLog WHERE LogMessage LIKE "
                                             "'%Another running copy of the program%'")),
               1);
      QFile::remove(hold);
      QVERIFY(held->waitForFinished(120000));
    }
    QVERIFY(row.run(row.a));
    QVERIFY(row.run(row.a));
    QCOMPARE(recordsIn(row.out), row.sources.expected);
    QCOMPARE(row.sources.left(), 0);
    QCOMPARE(row.sources.inArchive(), row.sources.archived);
    QCOMPARE(row.shop.leftOver(), QString());
    QCOMPARE(leftIn(row.a), QStringList());
    swap(aside, other);
    QCOMPARE(leftIn(row.b), QStringList());
  }

  // A copy whose connection to the MariaDB shop is cut (KILL CONNECTION)
  // while it holds at a step of a check; it goes on, then the copies check
  // in turn: every record once.
  void connectionCutMidCheck_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step");
    const QList<std::pair<QString, QString>> rows{{"folder", "moved"},
                                                  {"folder", "kept"},
                                                  {"ftp", "moved"},
                                                  {"pop3", "mail recorded"},
                                                  {"pop3-no-uidl", "mail recorded"},
                                                  {"zip", "unzipped"}};
    for (const auto &[kind, step] : rows) {
      if (wanted(kind, QStringLiteral("mariadb"))) {
        QTest::newRow(qPrintable(kind + QLatin1Char(' ') + step)) << kind << step;
      }
    }
  }
  void connectionCutMidCheck() {
    if (!QTest::currentDataTag()) {
      QSKIP("no rows of this kind on MariaDB (MDR_TEST_ROWS)");
    }
    QFETCH(QString, kind);
    QFETCH(QString, step);
    Row row;
    if (!setUp(row, QStringLiteral("mariadb"), kind)) {
      return;
    }
    const QString hold = newFolder(QStringLiteral("hold")) + QStringLiteral("hold");
    writeFile(hold, "");
    const std::optional<QByteArray> connection = row.killAt(row.a, step, kKilledAt, hold);
    QVERIFY(connection && !connection->isEmpty());
    gShopConnection.Execute(QStringLiteral("KILL CONNECTION ") + QString::fromLatin1(*connection));
    // A goes on without its connection.
    QFile::remove(hold);
    QVERIFY(row.processes.last()->waitForFinished(120000));
    QVERIFY(row.run(row.a));
    QVERIFY(row.run(row.b));
    QVERIFY(row.run(row.a));
    row.verify();
  }
};

MDR_TEST(tst_ImportCopies)
#include "tst_ImportCopies.moc"
