/*
 * Checks how folder lookups turn environment variables into paths. A table-driven test points one
 * variable at a time into a temporary folder, and the tests after it check the defaults and the
 * installation folder. Expected folders end in a slash although the variables are set without one.
 * The environment belongs to the whole process, so a variable must be removed before a later check
 * relies on its default.
 */
#include "mdrtest.h"
#include "platform/knownfolders/KnownFolders.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_KnownFolders : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

private slots:
  void environmentPointsEveryRootElsewhere_data() {
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<int>("csidl");
    QTest::newRow("data") << QByteArray("XDG_DATA_HOME") << int(knownfolders::LocalAppData);
    QTest::newRow("config") << QByteArray("XDG_CONFIG_HOME") << int(knownfolders::AppData);
    QTest::newRow("documents") << QByteArray("XDG_DOCUMENTS_DIR") << int(knownfolders::Personal);
    QTest::newRow("desktop") << QByteArray("XDG_DESKTOP_DIR") << int(knownfolders::Desktop);
    QTest::newRow("shared") << QByteArray("MDR_SHARED_DIR") << int(knownfolders::CommonAppData);
  }
  void environmentPointsEveryRootElsewhere() {
    QFETCH(QByteArray, variable);
    QFETCH(int, csidl);
    // The target need not exist: nothing creates it, and the lookup still has to return it.
    const QString target = dir.path() + "/" + QString::fromLatin1(variable);
    qputenv(variable.constData(), target.toLocal8Bit());
    QCOMPARE(knownfolders::path(csidl), target + "/");
    // A relative value is not a valid XDG folder: the default applies.
    qputenv(variable.constData(), "relative/path");
    // Only an absolute path is asked for, since the default differs from row to row.
    QVERIFY(knownfolders::path(csidl).startsWith('/'));
    qunsetenv(variable.constData());
  }

  void defaults() {
    // HOME moves first, because the defaults below are built from it.
    qputenv("HOME", (dir.path() + "/home").toLocal8Bit());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("MDR_SHARED_DIR");
    QCOMPARE(knownfolders::path(knownfolders::LocalAppData), dir.path() + "/home/.local/share/");
    QCOMPARE(knownfolders::userTemp(), dir.path() + "/home/.cache/");
    QCOMPARE(knownfolders::path(knownfolders::CommonAppData), QString("/var/lib/"));
    QCOMPARE(knownfolders::path(knownfolders::Profile), dir.path() + "/home/");
    // A folder with no counterpart gives an empty string, not a lone slash.
    QCOMPARE(knownfolders::path(knownfolders::CommonDocuments), QString());
  }

  void installationFolder() {
    qputenv("MDR_INSTALL_DIR", (dir.path() + "/opt/mdr").toLocal8Bit());
    QCOMPARE(knownfolders::installationFolder(), dir.path() + "/opt/mdr/");
    qunsetenv("MDR_INSTALL_DIR");
    // Without the variable the lookup falls back to the program's own folder.
    QCOMPARE(knownfolders::installationFolder(), knownfolders::programFileFolder());
    QVERIFY(knownfolders::programFileFolder().endsWith('/'));
  }
};

MDR_TEST(tst_KnownFolders)
#include "tst_KnownFolders.moc"
