// The installed program with nothing but its installation: "cmake --install"
// into a staging prefix, then the installed MDRINet runs as the service in a
// private mount namespace where empty folders lie over the source tree and
// every build tree, so that no file can come from where it was built. On
// the demo's shop, made as an older shop file (its invoice lines without
// their key column, the log and queue without their indexes), it upgrades
// the file and runs the demo's processes from the installation's templates,
// catalogues and schema. The build to install from is MDR_INSTALL_FROM when
// set, else this test's own build. Needs root and unshare(1); skipped
// otherwise.
#include "ProgressDeadline.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "environment/clsMDRRegistrySettings.h"
#include "mdrtest.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <unistd.h>

namespace {

ado::Connection openShop(const QString &path) {
  ado::Connection c;
  c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
  return c;
}

bool hasColumn(ado::Connection &c, const QString &table, const QString &column) {
  ado::Recordset rs =
      c.OpenReadOnly(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
  const bool found = rs.FieldIndex(column) >= 0;
  rs.Close();
  return found;
}

// The process log from the row after *last on, through one connection kept
// open while the program runs (as the demo's log follower reads it).
void readLog(ado::Connection &c, qint64 *last, QStringList *out) {
  for (ado::Recordset rs = c.OpenReadOnly(
           QStringLiteral("SELECT LogKey,LogMessage FROM VavarazoRozezuvLog WHERE LogKey>%1 "
                          "ORDER BY LogKey")
               .arg(*last));
       !rs.Eof(); rs.MoveNext()) {
    *last = rt::CLng(rs.value(0));
    *out << rt::TextOf(rs.value(1));
  }
}

QStringList filesIn(const QString &folder, const QString &pattern) {
  return QDir(folder).entryList({pattern}, QDir::Files);
}

} // namespace

class tst_InstalledAlone : public QObject {
  Q_OBJECT

  QString from_, prefix_, share_, demo_;

  // The shell line that hides the trees the program was built from, checks
  // that they are gone, then runs the rest of the arguments.
  QStringList hidden(const QStringList &command) const {
    QStringList trees{QDir::cleanPath(QStringLiteral(MDR_SOURCE_DIR)),
                      QDir::cleanPath(QStringLiteral(MDR_BUILD_DIR)), QDir::cleanPath(from_)};
    trees.removeDuplicates();
    // A build folder inside the source tree goes with it.
    for (int i = trees.size() - 1; i >= 0; --i) {
      for (const QString &other : trees) {
        if (trees.at(i).startsWith(other + QLatin1Char('/'))) {
          trees.removeAt(i);
          break;
        }
      }
    }
    QString script = QStringLiteral("set -e\n");
    for (int i = 0; i < trees.size(); ++i) {
      script += QStringLiteral("mount -t tmpfs -o size=64k mdrhidden \"$%1\"\n").arg(i + 1);
      script += QStringLiteral("test -z \"$(ls -A \"$%1\")\"\n").arg(i + 1);
    }
    script += QStringLiteral("shift %1\nexec \"$@\"\n").arg(trees.size());
    return QStringList{QStringLiteral("-m"), QStringLiteral("--propagation"),
                       QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                       script, QStringLiteral("sh")} +
           trees + command;
  }

  // The program's environment: the test's roots, nothing that points into
  // a tree or elsewhere than the installation.
  static QProcessEnvironment programEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"MDR_INSTALL_DIR", "MDR_INSTALL_CONFIG_DIR", "MDR_SCHEMA_DIR",
                          "MDR_DATA_DIR", "MDR_DEMO_SMTP_PORT"}) {
      env.remove(QString::fromLatin1(v));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
  }

private slots:
  void initTestCase() {
    if (::geteuid() != 0) {
      QSKIP("The installed-alone test needs root: it hides the source and build trees with "
            "mounts in a private mount namespace");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()) {
      QSKIP("The installed-alone test needs unshare(1) (util-linux)");
    }
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=64k mdrhidden \"$1\""),
                 QStringLiteral("sh"), mdrtest::scratchDir()});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
      QSKIP("No private mount namespace here (unshare -m and mount refused): the "
            "installed-alone test is skipped");
    }
    from_ = qEnvironmentVariable("MDR_INSTALL_FROM", QStringLiteral(MDR_BUILD_DIR));
    prefix_ = mdrtest::scratchDir() + QStringLiteral("/stage");
    share_ = prefix_ + QStringLiteral("/share/mendora/");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("cmake"),
                  {QStringLiteral("--install"), from_, QStringLiteral("--prefix"), prefix_});
    QVERIFY(install.waitForFinished(300000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());

    // The demo's shop, made by the demo tool from an older shop template:
    // its invoice lines lack their key column, the log and the queue their
    // indexes. The tool leaves the installation alone (no MDR_INSTALL_DIR).
    const QString older = mdrtest::scratchDir() + QStringLiteral("/older-schema");
    QDir().mkpath(older);
    QFile current(QStringLiteral(MDR_SOURCE_DIR "/schema/shop.schema"));
    QVERIFY(current.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines = QString::fromUtf8(current.readAll()).split(QLatin1Char('\n'));
    bool inInvoiceLines = false;
    int droppedKey = 0;
    QStringList droppedIndexes;
    for (int i = 0; i < lines.size(); ++i) {
      const QString &l = lines.at(i);
      if (l.startsWith(QLatin1String("TABLE "))) {
        inInvoiceLines = l == QLatin1String("TABLE InvoiceDetails");
      }
      if (l.startsWith(QLatin1String("INDEX "))) {
        droppedIndexes << l.section(QLatin1Char(' '), 1, 1);
        lines.removeAt(i--);
      } else if (inInvoiceLines &&
                 (l == QLatin1String("KEY InvSort") || l == QLatin1String("InvSort AutoNumber"))) {
        lines.removeAt(i--);
        ++droppedKey;
      }
    }
    QCOMPARE(droppedKey, 2);
    QVERIFY(droppedIndexes.contains(QStringLiteral("LogDateTime")));
    QVERIFY(droppedIndexes.contains(QStringLiteral("IUQStatusNextTime")));
    QFile old(older + QStringLiteral("/shop.schema"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(lines.join(QLatin1Char('\n')).toUtf8());
    old.close();
    demo_ = mdrtest::scratchDir() + QStringLiteral("/demo");
    QProcess tool;
    QProcessEnvironment env = programEnvironment();
    env.insert(QStringLiteral("MDR_SCHEMA_DIR"), older);
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(MDR_DEMO_TOOL), {QStringLiteral("setup"), demo_});
    QVERIFY(tool.waitForFinished(120000));
    QVERIFY2(tool.exitCode() == 0, tool.readAll().constData());
    ado::Connection c = openShop(demo_ + QStringLiteral("/demo.mdr"));
    QVERIFY(!hasColumn(c, QStringLiteral("InvoiceDetails"), QStringLiteral("InvSort")));
    c.Close();
    // The service does not wait before its first run.
    QVERIFY(gMDRRegistrySettings().setWillDelayVavarazoRozezuvServiceStartup(false));
  }

  void runsTheDemoOnAnOlderShopFromItsInstallationAlone() {
    const QString shop = demo_ + QStringLiteral("/demo.mdr");
    QProcess program;
    program.setProcessEnvironment([] {
      QProcessEnvironment env = programEnvironment();
      env.insert(QStringLiteral("MDR_RUNNING_AS_SERVICE"), QStringLiteral("1"));
      return env;
    }());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral("unshare"), hidden({prefix_ + QStringLiteral("/bin/MDRINet")}));
    QVERIFY(program.waitForStarted(10000));

    // Every process of the demo queue has done its work: its files are
    // there and the imports took the files the demo left (the shop is read
    // only once the program has ended, so that no reader stands in its way).
    auto done = [&] {
      for (const char *taken : {"import/customers.csv", "import/invoices.csv",
                                "import-orders/orders.csv", "import-details/details.csv",
                                "import-updates/updates.csv", "import-shipping/ship.csv"}) {
        if (QFileInfo::exists(demo_ + QLatin1Char('/') + QLatin1String(taken))) {
          return false;
        }
      }
      return !filesIn(demo_ + QStringLiteral("/website"), QStringLiteral("mdrmulti.htm")).isEmpty() &&
             !filesIn(demo_ + QStringLiteral("/reports"), QStringLiteral("*.pdf")).isEmpty() &&
             !filesIn(demo_ + QStringLiteral("/exports"), QStringLiteral("Inventory_*.csv"))
                  .isEmpty();
    };
    // As long as the program works through its queue: the shop file and
    // the demo's folders change with each process it runs. A process not
    // yet due leaves them still for a while, so the stall allowed is long.
    auto progress = [&]() -> QVariant {
      const QFileInfo file(shop);
      QVariantList state{file.size(), file.lastModified()};
      for (const char *folder : {"website", "reports", "exports", "import"}) {
        state << filesIn(demo_ + QLatin1Char('/') + QLatin1String(folder), QStringLiteral("*"));
      }
      return state;
    };
    QString stalled;
    mdrtest::waitWhileProgressing([&] { return program.state() != QProcess::Running || done(); },
                                  progress, 300, &stalled, 1000);
    const bool ended = program.state() != QProcess::Running;
    program.terminate();
    QVERIFY(program.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(program.readAll());
    QVERIFY2(!ended, qPrintable(output));
    const QStringList awaited{
        QStringLiteral("Completed importing New Sales Invoices: 2 Records Added%"),
        QStringLiteral("Completed importing New Repair Orders: 2 Records Added%"),
        QStringLiteral("Completed importing Repair Order Details: 2 Records Added%"),
        QStringLiteral("Completed importing Shipping Updates:%"),
        QStringLiteral("Process Completed Successfully: Repair Status Web Site")};
    QStringList log;
    ado::Connection reader = openShop(shop);
    qint64 last = 0;
    readLog(reader, &last, &log);
    reader.Close();
    auto logged = [&](const QString &like) {
      QStringList parts = like.split(QLatin1Char('%'));
      for (QString &p : parts) {
        p = QRegularExpression::escape(p);
      }
      const QRegularExpression re(
          QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))));
      return std::any_of(log.cbegin(), log.cend(),
                         [&](const QString &l) { return re.match(l).hasMatch(); });
    };
    const QString all = log.join(QLatin1Char('\n')) + QStringLiteral("\n--- output:\n") + output;
    for (const QString &line : awaited) {
      QVERIFY2(logged(line), qPrintable(line + QStringLiteral(" missing from\n") + all));
    }
    QVERIFY2(done(), qPrintable(stalled + QLatin1Char('\n') + all));
    // The demo's e-mail deliveries have no mail server here; nothing else fails.
    for (const QString &line : log) {
      QVERIFY2(!line.contains(QLatin1String("Critical Error")) ||
                   line.contains(QLatin1String("No e-mail method is set up")),
               qPrintable(all));
    }
    QVERIFY2(!logged(QStringLiteral("%no such column%")), qPrintable(all));

    // The older file got its key column and its indexes from the installed
    // template; the invoice lines the import wrote are numbered.
    ado::Connection c = openShop(shop);
    QVERIFY(hasColumn(c, QStringLiteral("InvoiceDetails"), QStringLiteral("InvSort")));
    QCOMPARE(rt::CLng(c.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE "
                                                    "type='index' AND name IN "
                                                    "('VavarazoRozezuvLog.LogDateTime',"
                                                    "'Customers.CustBillingNo')"))
                          .value(0)),
             2);
    QVERIFY(rt::CLng(c.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM InvoiceDetails WHERE "
                                                   "InvSort>0 AND InvNo>=20000001"))
                         .value(0)) >= 3);
    c.Close();
    // The web site's style sheet and pictures came from the installation.
    QVERIFY(QFileInfo::exists(demo_ + QStringLiteral("/website/mdrstyles.css")));
  }

  // The user's guide that Help opens lies in the installation, also with
  // the trees hidden.
  void helpIsInTheInstallation() {
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("unshare"),
                hidden({QStringLiteral("test"), QStringLiteral("-s"),
                        share_ + QStringLiteral("Help/mdr.html")}));
    QVERIFY(check.waitForFinished(30000));
    QVERIFY2(check.exitCode() == 0, check.readAll().constData());
  }
};

MDR_TEST(tst_InstalledAlone)
#include "tst_InstalledAlone.moc"
