// A program killed with SIGKILL in the middle of a scheduled import, then
// started again: every record of the folder is imported, none twice, and
// nothing is left in the source folder or the data-source list.
#include "ImportFixture.h"
#include "LoopbackServer.h"
#include "SourceFixtures.h"
#include "environment/clsEncryptionLegacy.h"
#include "imports/ImportDataSources.h"
#include "platform/mail/Pop3Mail.h"

#include <QProcess>
#include <memory>
#include <optional>

using namespace importtest;

namespace {

// Starts the helper and kills it (SIGKILL) once it has reached the step.
bool killAt(const QStringList &args) {
  QProcess first;
  first.start(QStringLiteral(MDR_IMPORTHELPER), args);
  if (!first.waitForStarted()) {
    return false;
  }
  QByteArray said;
  while (!said.contains("STOPPED")) {
    if (!first.waitForReadyRead(60000)) {
      qWarning("%s", first.readAllStandardError().constData());
      return false;
    }
    said += first.readAllStandardOutput();
  }
  first.kill();
  return first.waitForFinished();
}

int runToTheEnd(const QStringList &args,
                const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(MDR_IMPORTHELPER), args);
  if (!p.waitForFinished(120000)) {
    return -1;
  }
  return p.exitCode();
}

// A shop whose import 1 reads the customers of four files a.csv to d.csv
// from a folder of their own, closed for the helper; its arguments (empty
// when the shop could not be opened).
struct FourFiles {
  QString shop;
  QString folder = newFolder();
  QString out = newFolder(QStringLiteral("out")) + QStringLiteral("imported.txt");
  QStringList args;

  FourFiles() {
    Shop s;
    if (!s.open()) {
      return;
    }
    resetRun();
    option(1, QStringLiteral("DataSourceDiskFolder"), folder);
    option(1, QStringLiteral("ImportProcessID"), QStringLiteral("8"));
    option(1, QStringLiteral("ImportFileName"), QStringLiteral("*"));
    option(1, QStringLiteral("ImportFileExtension"), QStringLiteral("csv"));
    shop = s.path();
    s.close();
    for (const char *name : {"a", "b", "c", "d"}) {
      writeFile(folder + QLatin1String(name) + QStringLiteral(".csv"),
                QByteArray(name) + ",customer " + name + "\r\n");
    }
    args = QStringList{shop, gInstalledRoot, gDataFolder, out, QStringLiteral("1")};
  }
  // What the helper writes of them, imported once each.
  static QStringList records() {
    return {"a|customer a", "b|customer b", "c|customer c", "d|customer d"};
  }
};

// A shop whose import 1 takes the customers of a mailbox's messages; the
// helper's arguments (empty when the shop could not be opened).
QStringList mailImport(const QString &port, const QString &user, const QString &password,
                       const QString &out) {
  Shop shop;
  if (!shop.open()) {
    return {};
  }
  resetRun();
  const QList<std::pair<const char *, QString>> options{
      {"TriggerType", "2"},
      {"DataSourceType", "2"},
      {"TriggerPOP3Server", "127.0.0.1"},
      {"TriggerPOP3Port", port},
      {"TriggerPOP3UserID", user},
      {"TriggerPOP3Password", gEncryptionLegacy().EncryptPassword(password)},
      {"ImportProcessID", "8"},
      {"ImportFileName", "orders*"},
      {"ImportFileExtension", "csv"}};
  for (const auto &[name, value] : options) {
    option(1, QLatin1String(name), value);
  }
  const QString path = shop.path();
  shop.close();
  return {path, gInstalledRoot, gDataFolder, out, QStringLiteral("1")};
}

// Whether this copy's work folder is free of copies of the sources.
bool noCopiesLeft() {
  const QString work = QFileInfo(mod35ScheduledImports::DataSourceListFile()).path();
  const QStringList left =
      QDir(work).entryList({QStringLiteral("*.csv*"), QStringLiteral("*.tab")}, QDir::Files);
  if (!left.isEmpty()) {
    qWarning("left in the work folder: %s", qPrintable(left.join(QLatin1Char(' '))));
  }
  return left.isEmpty();
}

} // namespace

class tst_ImportKill : public QObject {
  Q_OBJECT
private slots:
  void killedAndStartedAgain_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("nth");
    QTest::newRow("entry stored, file not copied") << "moving" << 2;
    QTest::newRow("file copied, source still there") << "moved" << 3;
    QTest::newRow("converted") << "converted" << 1;
    QTest::newRow("before the importer") << "importing" << 2;
  }
  void killedAndStartedAgain() {
    QFETCH(QString, step);
    QFETCH(int, nth);
    const FourFiles f;
    QVERIFY(!f.args.isEmpty());

    QVERIFY(killAt(f.args + QStringList{step, QString::number(nth)}));
    QCOMPARE(runToTheEnd(f.args), 0);
    QCOMPARE(recordsIn(f.out), FourFiles::records());
    QVERIFY(filesIn(f.folder).isEmpty());
    mod35ScheduledImports::ForgetDataSourcesForTests();
    QVERIFY(mod35ScheduledImports::PendingDataSources().isEmpty());
    QVERIFY(noCopiesLeft());
  }

  // A copy killed in the middle of collecting with an archive folder set,
  // then started again: the archive holds one copy of each source, as a run
  // that was not cut off leaves it. From a folder (the archive copy made,
  // the file not yet copied in; copied in; kept) and from a mailbox (an
  // attachment's archive copy made, the message not yet kept; kept).
  void archiveCopiesAfterAKill_data() {
    QTest::addColumn<bool>("mail");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("nth");
    QTest::newRow("folder, entry stored, file not copied") << false << "moving" << 2;
    QTest::newRow("folder, file copied, source still there") << false << "moved" << 3;
    QTest::newRow("folder, file kept") << false << "kept" << 2;
    QTest::newRow("mailbox, attachment archived") << true << "mail archived" << 2;
    QTest::newRow("mailbox, sources kept") << true << "mail queued" << 2;
  }
  void archiveCopiesAfterAKill() {
    QFETCH(bool, mail);
    QFETCH(QString, step);
    QFETCH(int, nth);
    const QString archive = newFolder(QStringLiteral("archive"));
    std::optional<FourFiles> files;
    std::unique_ptr<ScriptedPop3> server;
    QStringList args, records, copies;
    QString out;
    if (mail) {
      QList<QByteArray> messages;
      for (int n = 1; n <= 4; ++n) {
        messages << customerMessage(n);
        records << QStringLiteral("%1|customer %1").arg(n);
        copies << QStringLiteral("%1,customer %1").arg(n);
      }
      server = std::make_unique<ScriptedPop3>(messages);
      out = newFolder(QStringLiteral("out")) + QStringLiteral("imported.txt");
      args = mailImport(QString::number(server->port()), QStringLiteral("shop"),
                        QStringLiteral("shop"), out);
    } else {
      files.emplace();
      args = files->args;
      out = files->out;
      records = FourFiles::records();
      for (const char *name : {"a", "b", "c", "d"}) {
        copies << QLatin1String(name) + QStringLiteral(",customer ") + QLatin1String(name);
      }
    }
    QVERIFY(!args.isEmpty());
    {
      Shop shop;
      QVERIFY(shop.open(args.first()));
      option(1, QStringLiteral("ArchiveFolder"), archive);
      shop.close();
    }

    QVERIFY(killAt(args + QStringList{step, QString::number(nth)}));
    QCOMPARE(runToTheEnd(args), 0);
    QCOMPARE(recordsIn(out), records);
    QStringList archived;
    for (const QString &name : filesIn(archive)) {
      QFile f(archive + name);
      QVERIFY(f.open(QIODevice::ReadOnly));
      archived << QString::fromUtf8(f.readAll()).trimmed();
    }
    archived.sort();
    QCOMPARE(archived, copies);
  }

  // A copy killed once it has copied the third file into its work folder,
  // before it has kept that copy in the shop or removed the source. Another
  // copy of the program (its own work folder) then takes over the two files
  // the first had moved in, collects the other two from the folder and
  // imports all four. The first copy, started again, leaves its copy of the
  // third file, whose source has gone to the other copy: every record once.
  void killedAfterTheCopyAnotherCopyImports() {
    const FourFiles f;
    QVERIFY(!f.args.isEmpty());

    QVERIFY(killAt(f.args + QStringList{QStringLiteral("moved"), QStringLiteral("3")}));
    QCOMPARE(filesIn(f.folder).size(), 2);
    QProcessEnvironment other = QProcessEnvironment::systemEnvironment();
    other.insert(QStringLiteral("XDG_CACHE_HOME"), newFolder(QStringLiteral("cache")));
    QCOMPARE(runToTheEnd(f.args, other), 0);
    QVERIFY(filesIn(f.folder).isEmpty());
    QCOMPARE(runToTheEnd(f.args), 0);
    QCOMPARE(recordsIn(f.out), FourFiles::records());
    QVERIFY(noCopiesLeft());
    Shop shop;
    QVERIFY(shop.open(f.shop));
    QCOMPARE(logLines()
                 .filter(QStringLiteral(" was collected from its source by another copy of "
                                        "the program while this copy was stopped moving "
                                        "it in; this copy leaves its copy of it"))
                 .size(),
             1);
    shop.close();
  }

  // A program killed in the middle of a POP3 check, after it has taken some
  // messages (their deletions not yet final: the server deletes them at the
  // end of the session), then started again: every customer of the mailbox
  // is imported once, the mailbox is emptied, and once the server has
  // deleted the messages nothing of them is remembered. On the real POP3
  // peer, which gives unique ids, and on a server that gives none.
  void mailKilledAndStartedAgain_data() {
    QTest::addColumn<bool>("uidl");
    QTest::addColumn<QString>("step");
    QTest::newRow("unique ids, take recorded, sources not queued") << true << "mail recorded";
    QTest::newRow("unique ids, sources queued") << true << "mail queued";
    QTest::newRow("unique ids, message taken") << true << "mail taken";
    QTest::newRow("no unique ids, sources queued") << false << "mail queued";
    QTest::newRow("no unique ids, message taken") << false << "mail taken";
  }
  void mailKilledAndStartedAgain() {
    QFETCH(bool, uidl);
    QFETCH(QString, step);
    constexpr int kMessages = 12;
    constexpr int kKilledAt = 5;
    QList<QByteArray> messages;
    QStringList expected;
    for (int n = 1; n <= kMessages; ++n) {
      messages << customerMessage(n);
      expected << QStringLiteral("%1|customer %1").arg(n);
    }
    expected.sort();
    if (uidl && Pop3Source::maildir().isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    const Pop3Source mailbox(uidl, messages);
    QVERIFY(mailbox.ready);
    const QString &port = mailbox.port, &user = mailbox.user, &password = mailbox.password;
    const auto left = [&] { return mailbox.left(); };

    const QString out = newFolder(QStringLiteral("out")) + QStringLiteral("imported.txt");
    const QStringList base = mailImport(port, user, password, out);
    QVERIFY(!base.isEmpty());
    const QString path = base.first();

    QVERIFY(killAt(base + QStringList{step, QString::number(kKilledAt)}));
    QCOMPARE(left(), kMessages); // the server deleted none of them
    QCOMPARE(runToTheEnd(base), 0);
    QCOMPARE(recordsIn(out), expected);
    QCOMPARE(left(), 0);

    // A check of the empty mailbox: nothing more, nothing remembered.
    QCOMPARE(runToTheEnd(base), 0);
    QCOMPARE(recordsIn(out), expected);
    const QString work = QFileInfo(mod35ScheduledImports::DataSourceListFile()).path();
    {
      Shop again;
      QVERIFY(again.open(path));
      ado::Recordset rs =
          gShopConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM ImportSourceClaims"));
      QCOMPARE(rt::CLng(rs.value(0)), 0);
      again.close();
    }
    QVERIFY(QDir(work)
                .entryList({QStringLiteral("*.csv*"), QStringLiteral("*.eml")}, QDir::Files)
                .isEmpty());
  }

  // The work folder of an earlier version, which recorded the messages that
  // a check cut off had taken in ImportMailTaken.json (by the server's
  // unique id, or by the digest of the bytes and how many of them), and a
  // take left pending with the files it queued: such a message is only
  // deleted, never imported again, a pending take whose files are listed
  // counts as taken, and the record goes.
  void mailTakenRecordOfAnEarlierVersion_data() {
    QTest::addColumn<bool>("uidl");
    QTest::addColumn<bool>("pending");
    QTest::newRow("unique ids, taken") << true << false;
    QTest::newRow("unique ids, pending") << true << true;
    QTest::newRow("no unique ids, taken") << false << false;
    QTest::newRow("no unique ids, pending") << false << true;
  }
  void mailTakenRecordOfAnEarlierVersion() {
    QFETCH(bool, uidl);
    QFETCH(bool, pending);
    if (uidl && Pop3Source::maildir().isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
    const Pop3Source mailbox(uidl, {customerMessage(1), customerMessage(2)});
    QVERIFY(mailbox.ready);
    // The id the earlier version knew the first message by.
    QByteArray id;
    {
      mdr::mail::Pop3Mail pop;
      pop.setMailServer(QStringLiteral("127.0.0.1"));
      pop.setPort(mailbox.port.toInt());
      pop.setAccount(mailbox.user);
      pop.setPassword(mailbox.password);
      QCOMPARE(pop.connect(), 0);
      if (uidl) {
        QMap<int, QString> uids;
        QCOMPARE(pop.listUniqueIds(uids), 0);
        QCOMPARE(uids.size(), 2);
        id = "uidl " + uids.value(1).toUtf8();
      } else {
        QByteArray sha256;
        QCOMPARE(pop.downloadMessageToFile(1, newFolder() + QStringLiteral("m.eml"), &sha256), 0);
        id = "sha256 " + sha256.toHex();
      }
      pop.disconnect();
    }
    const QString out = newFolder(QStringLiteral("out")) + QStringLiteral("imported.txt");
    const QStringList base = mailImport(mailbox.port, mailbox.user, mailbox.password, out);
    QVERIFY(!base.isEmpty());
    const QString work = QFileInfo(mod35ScheduledImports::DataSourceListFile()).path();
    QStringList expected{QStringLiteral("2|customer 2")};
    QByteArray taken;
    if (pending) {
      // The message's attachment queued, its take not yet counted.
      importsources::DataSourceEntry e;
      e.importKey = 1;
      e.path = work + QStringLiteral("/000000000000000001orders1.csv");
      writeFile(e.path, "1,customer 1\r\n");
      importsources::Save(mod35ScheduledImports::DataSourceListFile(), {e});
      taken = "{\"pending\": {\"id\": \"" + id + "\", \"paths\": [\"" + e.path.toUtf8() + "\"]}}";
      expected.prepend(QStringLiteral("1|customer 1"));
    } else {
      taken = "{\"taken\": {\"" + id + "\": 1}}";
    }
    const QString record = work + QStringLiteral("/ImportMailTaken.json");
    writeFile(record, "{\"1\": {\"" + mailbox.user.toUtf8() + "@127.0.0.1:" +
                          mailbox.port.toUtf8() + "\": " + taken + "}}");
    QCOMPARE(runToTheEnd(base), 0);
    QCOMPARE(recordsIn(out), expected);
    QCOMPARE(mailbox.left(), 0);
    QVERIFY(!QFileInfo::exists(record));
  }
};

MDR_TEST(tst_ImportKill)
#include "tst_ImportKill.moc"
