// Copies of the program started at the same moment on a fresh state folder
// (the service and desktop copies at boot): every copy starts, and the
// security database, the installation's made-on-demand files and the static
// data copies come out whole, round after round.
#include "ShopFiles.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/JetCatalog.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRRegistrySettings.h"
#include "mdrtest.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

constexpr int kCopies = 3;
constexpr int kRounds = 5;

QString openText(const QString &path) {
  return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path;
}

int count(const QString &file, const QString &sql) {
  ado::Connection c;
  c.Open(openText(file), 1);
  const int n = rt::CLng(c.OpenReadOnly(sql).value(0));
  c.Close();
  return n;
}

// Passing files that a start left behind.
QStringList leftovers(const QString &folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    if (f.contains(QLatin1String(".part-")) || f.contains(QLatin1String(".rebuilt-")) ||
        f.contains(QLatin1String(".incomplete-"))) {
      out << f;
    }
  }
  return out;
}

} // namespace

class tst_StartRace : public QObject {
  Q_OBJECT

private slots:
  void copiesStartingTogetherAllStart() {
    // The copies open the shop database named in the shared settings file;
    // everything else in the state folder they make themselves.
    clsMDRRegistrySettings &s = gMDRRegistrySettings();
    QVERIFY(s.setWillAutoOpenDatabase(true));
    QVERIFY(s.setWillDelayVavarazoRozezuvServiceStartup(false));
    const QString settings =
        gMDRFileFolders().SharedSystem() + QStringLiteral("SharedRegistry.mdrregx");
    const QString printTemplate = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("print.kvq"));
    shopschema::createAccessDatabase(printTemplate, shoptest::schema(QStringLiteral("shop.schema")),
                                     QStringLiteral("print"));

    for (int round = 0; round < kRounds; ++round) {
      const QString shop = shoptest::newShopFile(QStringLiteral("mdr"));
      QVERIFY(s.setRecentFile(0, QStringLiteral("MDR|") + shop));
      const QString dir = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("race%1").arg(round));
      const QString shared = dir + QStringLiteral("/shared");
      const QString state = shared + QStringLiteral("/Mendora/System/");
      // An installation without its security template and static data: the
      // copies make them too.
      const QString root = dir + QStringLiteral("/root");
      QVERIFY(QDir().mkpath(state));
      QVERIFY(QDir().mkpath(root + QStringLiteral("/Custom")));
      QVERIFY(QFile::copy(settings, state + QStringLiteral("SharedRegistry.mdrregx")));
      QVERIFY(QFile::copy(printTemplate, root + QStringLiteral("/Custom/dbtemplate.kvq")));

      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("MDR_RUNNING_AS_SERVICE"), QStringLiteral("1"));
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
      env.insert(QStringLiteral("MDR_SHARED_DIR"), shared);
      env.insert(QStringLiteral("MDR_INSTALL_DIR"), root);
      env.insert(QStringLiteral("XDG_CACHE_HOME"), dir + QStringLiteral("/cache"));
      std::vector<std::unique_ptr<QProcess>> copies;
      for (int i = 0; i < kCopies; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        copies.push_back(std::move(p));
      }
      for (auto &p : copies) {
        p->start(QStringLiteral(MDR_PROGRAM), QStringList());
      }
      for (auto &p : copies) {
        QVERIFY(p->waitForStarted(10000));
      }
      // Each copy that started holds its session row in the shop database.
      QElapsedTimer t;
      t.start();
      int rows = 0;
      auto allRunning = [&] {
        for (auto &p : copies) {
          if (p->state() != QProcess::Running) {
            return false;
          }
        }
        return true;
      };
      while (t.elapsed() < 120000 && allRunning()) {
        rows = count(shop, QStringLiteral("SELECT COUNT(*) FROM Session"));
        if (rows == kCopies) {
          break;
        }
        QTest::qWait(200);
      }
      QByteArray output;
      for (auto &p : copies) {
        if (p->state() != QProcess::Running) {
          output += p->readAll();
        }
      }
      QVERIFY2(rows == kCopies, qPrintable(QStringLiteral("round %1: %2 of %3 copies started\n")
                                               .arg(round)
                                               .arg(rows)
                                               .arg(kCopies) +
                                           QString::fromLocal8Bit(output)));
      for (auto &p : copies) {
        p->terminate();
      }
      for (auto &p : copies) {
        QVERIFY(p->waitForFinished(60000));
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                 p->readAll().constData());
      }

      // The security database is whole: every field the log-in reads, the
      // rights table and its one Administrator.
      const QString security = state + QStringLiteral("security.kvq");
      {
        ado::Connection c;
        c.Open(openText(security), 1);
        QStringList fields;
        for (const jetcat::Column &col : jetcat::columns(c, QStringLiteral("Users"))) {
          fields << col.name;
        }
        fields.sort();
        QCOMPARE(fields, (QStringList{QStringLiteral("Password"), QStringLiteral("UserGroup"),
                                      QStringLiteral("UserID"), QStringLiteral("UserName")}));
        QVERIFY(jetcat::tableExists(c, QStringLiteral("UserSecurity")));
        c.Close();
      }
      QCOMPARE(count(security, QStringLiteral("SELECT COUNT(*) FROM Users WHERE "
                                              "UserName='Administrator'")),
               1);
      QVERIFY(count(root + QStringLiteral("/Resources/Data/StaticData.mdrmdb"),
                    QStringLiteral("SELECT COUNT(*) FROM Countries")) > 0);
      QVERIFY(QFileInfo(root + QStringLiteral("/Template/dbsecurity.kvq")).isFile());
      QCOMPARE(leftovers(dir), QStringList());
      // Each copy removed its static data copy when it ended.
      QCOMPARE(QDir(dir + QStringLiteral("/cache/Mendora/System"))
                   .entryList({QStringLiteral("StaticData_Process*")}, QDir::Files),
               QStringList());
    }
  }
};

MDR_TEST(tst_StartRace)
#include "tst_StartRace.moc"
