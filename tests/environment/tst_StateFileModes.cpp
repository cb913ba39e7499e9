// The state files get their modes whatever the umask: a copy started as root
// with umask 022 gives the shared state nothing for other accounts.
#include "environment/SettingsFileCache.h"
#include "environment/clsEncryption.h"
#include "mdrtest.h"
#include "platform/registry/RegistryHive.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <sys/stat.h>

namespace {

unsigned modeOf(const QString &path) {
  struct stat st = {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    return 0;
  }
  return st.st_mode & 07777;
}

} // namespace

class tst_StateFileModes : public QObject {
  Q_OBJECT

  mode_t savedUmask_ = 0;
  QString folder_;

private slots:
  void init() {
    savedUmask_ = ::umask(022);
    folder_ = QDir(mdrtest::scratchDir())
                  .filePath(QStringLiteral("modes-%1").arg(QTest::currentTestFunction()));
    QDir(folder_).removeRecursively();
    QVERIFY(QDir().mkpath(folder_));
  }
  void cleanup() { ::umask(savedUmask_); }

  // A new settings file, its lock file, and a settings file rewritten after
  // something else left it readable by others.
  void settingsFiles() {
    const QString file = folder_ + QStringLiteral("/SharedRegistry.mdrregx");
    {
      settingsfiles::FileLock lock(file);
      QVERIFY(lock.tryLock(1000));
      QCOMPARE(
          settingsfiles::writeText(file, QStringLiteral("RadavodAriradi\\A"), QStringLiteral("1")),
          settingsfiles::WriteResult::Saved);
    }
    QCOMPARE(modeOf(file), 0660u);
    QCOMPARE(modeOf(file + QStringLiteral(".lock")), 0660u);
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QCOMPARE(
        settingsfiles::writeText(file, QStringLiteral("RadavodAriradi\\A"), QStringLiteral("2")),
        settingsfiles::WriteResult::Saved);
    QCOMPARE(modeOf(file), 0660u);
  }

  void registryHive() {
    const QString file = folder_ + QStringLiteral("/HKEY_CURRENT_USER.xml");
    mdrregistry::RegistryHive hive(file);
    QVERIFY(hive.modify([](mdrregistry::RegKey &) { return true; }));
    QCOMPARE(modeOf(file), 0660u);
  }

  // The credential pass phrase of a new state folder.
  void passPhrase() {
    const QByteArray saved = qgetenv("MDR_SHARED_DIR");
    qputenv("MDR_SHARED_DIR", folder_.toLocal8Bit());
    QString error;
    const QString phrase = clsEncryption::loadPassPhrase(&error);
    const QString file = clsEncryption::passPhraseFile();
    qputenv("MDR_SHARED_DIR", saved);
    QVERIFY2(!phrase.isEmpty(), qPrintable(error));
    QVERIFY2(file.startsWith(folder_), qPrintable(file));
    QCOMPARE(modeOf(file), 0640u);
  }
};

MDR_TEST(tst_StateFileModes)
#include "tst_StateFileModes.moc"
