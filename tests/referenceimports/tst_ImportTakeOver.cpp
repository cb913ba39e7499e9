// Copies of the program on two workstations, each its own process with its
// own computer name and its own folders (work folder among them), on one
// shop: the copy that has collected the files of a scheduled import is
// killed (SIGKILL) in the middle of importing them, for good. The other copy
// then runs the import: it takes the collected files over from the shop,
// finishes the cut-off file after the last record the ended copy stored and
// imports the others, every record once; the progress mark and the kept
// files no longer name the ended copy, and the log says that the file was
// taken over and where its import resumes, and the customers' second pass
// settles the customers the ended copy stored too. The ended copy, started
// again later, leaves the files it no longer holds. On the embedded shop and
// on MariaDB.
#include "ImportCrashDriver.h"
#include "ShopFiles.h"
#include "mdrtest.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>
#include <QtTest>

namespace {

constexpr int kStopAt = 300;
const QString kImported = QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustNo>100000");

QString peerText(const QString &database) {
  return QStringLiteral("DRIVER=") + mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER") +
         QStringLiteral(";DATABASE=") + database + QStringLiteral(";SERVER=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_HOST") + QStringLiteral(";PORT=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_PORT") + QStringLiteral(";USER=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_USER") + QStringLiteral(";Password=") +
         mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD") + QStringLiteral(";OPTION=3");
}

// One workstation: its computer name and its own folders.
struct Workstation {
  QString name;
  QString root;
  QProcessEnvironment env() const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                            "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR", "MDR_SHARED_DIR"}) {
      const QString dir = root + QLatin1Char('/') + QLatin1String(var);
      QDir().mkpath(dir);
      e.insert(QLatin1String(var), dir);
    }
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return e;
  }
  QString workFolder() const { return root + QStringLiteral("/XDG_CACHE_HOME/Mendora/"); }
  QString dataFolder() const { return root + QStringLiteral("/data"); }
};

// The sources: three files of new customers, two of them large enough that
// the copy is stopped in whichever it imports first.
struct Source {
  QString file;
  int first = 0;
  int count = 0;
};

} // namespace

class tst_ImportTakeOver : public QObject {
  Q_OBJECT

  QString backend_;
  QString shop_; // the file, or the MariaDB database (with its prefix)

  ado::Connection connect() {
    ado::Connection c;
    if (backend_ == QLatin1String("mariadb")) {
      c.Open(peerText(shop_), 3);
    } else {
      c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + shop_, 1);
    }
    return c;
  }

  int number(const QString &sql) {
    ado::Connection c = connect();
    return importcrash::number(c, sql);
  }

  QStringList lines(const QString &like) {
    ado::Connection c = connect();
    QStringList found;
    for (ado::Recordset rs = c.OpenReadOnly(
             QStringLiteral("SELECT LogMessage FROM VavarazoRozezuvLog WHERE LogMessage LIKE '") +
             like + QStringLiteral("' ORDER BY LogKey"));
         !rs.Eof(); rs.MoveNext()) {
      found << rt::TextOf(rs.value(0));
    }
    return found;
  }

  QStringList copyArgs(const Workstation &w, int passes, int stopAt = 0) {
    QDir().mkpath(w.dataFolder());
    QStringList a{backend_,         shop_, gInstalledRoot, w.dataFolder(), w.name,
                  QString::number(passes)};
    if (stopAt > 0) {
      a << QString::number(stopAt);
    }
    return a;
  }

  // Runs the copy to its end; its output on failure.
  QString runCopy(const Workstation &w, int passes) {
    QProcess copy;
    copy.setProcessEnvironment(w.env());
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QStringLiteral(MDR_IMPORTCOPY), copyArgs(w, passes));
    if (!copy.waitForStarted(30000)) {
      return QStringLiteral("did not start");
    }
    if (!copy.waitForFinished(600000)) {
      copy.kill();
      copy.waitForFinished();
      return QStringLiteral("did not finish: ") + QString::fromLocal8Bit(copy.readAll());
    }
    if (copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0) {
      return QStringLiteral("ended with %1: ").arg(copy.exitCode()) +
             QString::fromLocal8Bit(copy.readAll());
    }
    return QString();
  }

private slots:
  void initTestCase() {
    qputenv("MDR_INSTALL_DIR",
            QDir(mdrtest::scratchDir()).filePath(QStringLiteral("root")).toUtf8());
    shoptest::prepareProgramFolders();
  }

  void endedCopysFilesAreTakenOver_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << QStringLiteral("embedded");
    QTest::newRow("MariaDB") << QStringLiteral("mariadb");
  }
  void endedCopysFilesAreTakenOver() {
    QFETCH(QString, backend);
    backend_ = backend;
    const bool mariadb = backend == QLatin1String("mariadb");
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(10);
    if (mariadb) {
      if (mdrtest::peerEnv("MDR_PEER_MYSQL_HOST").isEmpty()) {
        QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
      }
      shop_ = QStringLiteral("MDR_take") + id;
      ado::Connection admin;
      admin.Open(peerText(mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE")), 3);
      admin.Execute(QStringLiteral("CREATE DATABASE ") + shop_ +
                    QStringLiteral(" CHARACTER SET utf8mb4"));
      ado::Connection db;
      db.Open(peerText(shop_), 3);
      shopschema::createInto(db, shoptest::schema(QStringLiteral("shop.schema")),
                             QStringLiteral("shop"));
    } else {
      shop_ = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("take_%1.kvq").arg(id));
      shopschema::createAccessDatabase(shop_, shoptest::schema(QStringLiteral("shop.schema")),
                                       QStringLiteral("shop"));
    }
    const auto dropShop = qScopeGuard([&] {
      if (mariadb) {
        ado::Connection admin;
        admin.Open(peerText(mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE")), 3);
        admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS ") + shop_);
      }
    });

    // The import of new customers from a folder both workstations reach.
    const importcrash::Kind kind = importcrash::kindNamed(QStringLiteral("Customers"));
    const QString drop = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("drop_") + id) +
                         QLatin1Char('/');
    QDir().mkpath(drop);
    const QList<Source> sources = {{QStringLiteral("crash1.csv"), 1, 800},
                                   {QStringLiteral("crash2.csv"), 801, 2},
                                   {QStringLiteral("crash3.csv"), 803, 500}};
    const int total = 1302;
    {
      ado::Connection db = connect();
      kind.prepare(db, total);
      importcrash::addImport(db, mariadb ? 3 : 1, kind, drop);
    }
    for (const Source &s : sources) {
      QByteArray bytes = kind.header + "\r\n";
      for (int i = s.first; i < s.first + s.count; ++i) {
        bytes += kind.record(i) + "\r\n";
      }
      QFile f(drop + s.file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QCOMPARE(f.write(bytes), bytes.size());
    }

    const QString scratch = QDir(mdrtest::scratchDir()).filePath(id);
    const Workstation a{QStringLiteral("WORKSTATION-A"), scratch + QStringLiteral("/a")};
    const Workstation b{QStringLiteral("WORKSTATION-B"), scratch + QStringLiteral("/b")};

    // The first workstation collects the files and is cut off in the
    // middle of importing one of them.
    QProcess first;
    first.setProcessEnvironment(a.env());
    first.start(QStringLiteral(MDR_IMPORTCOPY), copyArgs(a, 1, kStopAt));
    QVERIFY(first.waitForStarted(30000));
    const auto endFirst = qScopeGuard([&] {
      if (first.state() != QProcess::NotRunning) {
        first.kill();
        first.waitForFinished();
      }
    });
    QByteArray said;
    while (!said.contains("STOPPED")) {
      QVERIFY2(first.state() == QProcess::Running,
               qPrintable(QString::fromLocal8Bit(said + first.readAllStandardError())));
      first.waitForReadyRead(1000);
      said += first.readAllStandardOutput();
    }
    first.kill(); // SIGKILL: the workstation is gone for good
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(filesIn(drop).isEmpty());
    const int before = number(kImported);
    QVERIFY2(before >= kStopAt && before < total, qPrintable(QString::number(before)));
    QVERIFY(number(QStringLiteral("SELECT COUNT(*) FROM ImportProgress WHERE "
                                  "IPWorkstation='WORKSTATION-A'")) == 1);

    // The second workstation runs the import.
    const QString failure = runCopy(b, 2);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QHash<QString, int> found;
    {
      ado::Connection c = connect();
      for (ado::Recordset rs = c.OpenReadOnly(kind.keysSql); !rs.Eof(); rs.MoveNext()) {
        ++found[rt::TextOf(rs.value(0))];
      }
    }
    int missing = 0;
    int twice = 0;
    for (int i = 1; i <= total; ++i) {
      const int n = found.value(kind.key(i));
      missing += n == 0 ? 1 : 0;
      twice += n > 1 ? n - 1 : 0;
    }
    const QString counts = QStringLiteral("%1 missing, %2 twice, %3 before the take-over")
                               .arg(missing)
                               .arg(twice)
                               .arg(before);
    QVERIFY2(missing == 0 && twice == 0, qPrintable(counts));
    QCOMPARE(number(kImported), total);
    QCOMPARE(number(kind.unfinishedSql), 0);

    // Nothing names the ended copy any more, and nothing is left over.
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM ImportProgress")), 0);
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM ImportWorkFiles")), 0);
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM ImportWorkFileParts")), 0);
    // The files were taken over (the two the first copy had not done with,
    // or all three), and the cut-off one resumes after its last record.
    const QStringList taken =
        lines(QStringLiteral("Taking over the collected file %WORKSTATION-A%"));
    QVERIFY2(taken.size() >= 2, qPrintable(taken.join(QLatin1Char('\n'))));
    const QStringList resumed = lines(QStringLiteral("Resuming the import of %"));
    QCOMPARE(resumed.size(), 1);
    const QRegularExpressionMatch resume =
        QRegularExpression(QStringLiteral("^Resuming the import of \"crash[13].csv\" after record "
                                          "(\\d+) of (800|500)$"))
            .match(resumed[0]);
    QVERIFY2(resume.hasMatch(), qPrintable(resumed[0]));
    // After the records the first copy stored of it (it may have done the
    // small file before).
    const int after = resume.captured(1).toInt();
    QVERIFY2(after == before || after == before - 2, qPrintable(resumed[0] + QLatin1Char(' ') + counts));
    QVERIFY(filesIn(drop).isEmpty());
    QVERIFY(filesIn(b.workFolder(), QStringLiteral("*crash*")).isEmpty());

    // The first workstation comes back and runs the import again: the files
    // are no longer its own.
    {
      ado::Connection c = connect();
      c.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0 / 1440),
                                          mariadb ? 3 : 1) +
                QStringLiteral(" WHERE IUQType=7"));
    }
    const QString again = runCopy(a, 1);
    QVERIFY2(again.isEmpty(), qPrintable(again));
    QCOMPARE(number(kImported), total);
    QVERIFY(filesIn(a.workFolder(), QStringLiteral("*crash*")).isEmpty());
    const QStringList left = lines(QStringLiteral("%was taken over by another copy%"));
    QVERIFY2(left.size() >= 2, qPrintable(left.join(QLatin1Char('\n'))));
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM ImportWorkFiles")), 0);
  }

private:
  static QStringList filesIn(const QString &folder, const QString &pattern = QStringLiteral("*")) {
    return QDir(folder).entryList({pattern}, QDir::Files);
  }
};

MDR_TEST(tst_ImportTakeOver)
#include "tst_ImportTakeOver.moc"
