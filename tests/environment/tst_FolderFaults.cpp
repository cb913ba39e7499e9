// The program's own folders failing under it: a log or settings folder on a
// real full file system (a small tmpfs), on one remounted read-only, and a
// folder made immutable. The fault is said once, with the folder, in the
// journal of the service, and once when a write there works again.
#include "EnvRoots.h"
#include "environment/DesktopHooks.h"
#include "environment/FolderHealth.h"
#include "environment/clsLog.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRRegistry.h"
#include "SmallDisk.h"
#include "mdrtest.h"
#include "platform/eventlog/EventLog.h"

#include <QtTest>
#include <unistd.h>

namespace {

using mdrtest::runsCommand;

} // namespace

class tst_FolderFaults : public QObject {
  Q_OBJECT
  std::unique_ptr<envtest::Roots> roots_;
  QStringList events_;
  QString folder_;
  mdrtest::SmallDisk disk_;
  bool immutable_ = false;

  int saying(const QString &part) const {
    int n = 0;
    for (const QString &e : events_) {
      n += e.contains(part) ? 1 : 0;
    }
    return n;
  }

private slots:
  void initTestCase() {
    roots_ = std::make_unique<envtest::Roots>();
    gRunningAsService = true; // the lines go to the journal
    eventlog::setSink([this](int type, int id, const QString &text) {
      events_ << QStringLiteral("%1|%2|%3").arg(type).arg(id).arg(text);
    });
  }
  void cleanupTestCase() {
    eventlog::setSink(nullptr);
    gRunningAsService = false;
  }
  void init() {
    events_.clear();
    folderhealth::reset();
  }
  // Whatever happened, the folder is left writable and unmounted.
  void cleanup() {
    if (immutable_) {
      runsCommand(QStringLiteral("chattr"), {QStringLiteral("-i"), folder_});
      immutable_ = false;
    }
    disk_.unmount();
    folderhealth::reset();
  }

  void saidOnceAndOnceWhenItWorksAgain_data() {
    QTest::addColumn<QString>("writer"); // "trace log", "settings file"
    QTest::addColumn<QString>("fault");  // "full", "read-only", "immutable"
    QTest::addColumn<QString>("kind");   // the fault's name in the lines
    QTest::newRow("trace log, disk full") << "trace log"
                                          << "full"
                                          << "disk full";
    QTest::newRow("trace log, read-only file system") << "trace log"
                                                      << "read-only"
                                                      << "read-only";
    QTest::newRow("settings file, disk full") << "settings file"
                                              << "full"
                                              << "disk full";
    QTest::newRow("settings file, folder made immutable") << "settings file"
                                                          << "immutable"
                                                          << "read-only";
  }
  void saidOnceAndOnceWhenItWorksAgain() {
    QFETCH(QString, writer);
    QFETCH(QString, fault);
    QFETCH(QString, kind);
    if (::geteuid() != 0) {
      QSKIP("needs root: the test mounts a file system or sets a file attribute");
    }
    folder_ = roots_->shared() + QStringLiteral("Mendora/") +
              QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) +
              QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder_));
    if (fault != QLatin1String("immutable")) {
      if (!disk_.mount(folder_, QStringLiteral("64k"))) {
        QSKIP(qPrintable(disk_.why()));
      }
    }
    clsLog log;
    log.setFolder(folder_);
    log.setFilename(QStringLiteral("MDRINet"));
    clsMDRRegistry settings(folder_ + QStringLiteral("SharedRegistry.mdrregx"),
                            folder_ + QStringLiteral("UserRegistry.mdrregx"), false);
    int n = 0;
    const auto write = [&] {
      ++n;
      if (writer == QLatin1String("trace log")) {
        // Longer than a page: a full tmpfs still takes short lines into
        // the room left in the file's last page.
        log.WriteText(QString(5000, QLatin1Char('.')) + QStringLiteral("line %1").arg(n));
        return log.LogText().contains(QStringLiteral("line %1\r\n").arg(n));
      }
      return settings.SaveSharedXMLValue(QStringLiteral("RadavodAriradi\\Check"), rt::Variant(n));
    };
    QVERIFY(write()); // the folder works, and the file is there

    if (fault == QLatin1String("full")) {
      QVERIFY(disk_.fill());
    } else if (fault == QLatin1String("read-only")) {
      QVERIFY(disk_.remount(true));
    } else {
      if (!runsCommand(QStringLiteral("chattr"), {QStringLiteral("+i"), folder_})) {
        QSKIP("chattr +i is not permitted on this file system");
      }
      immutable_ = true;
    }
    for (int i = 0; i < 4; ++i) {
      QVERIFY(!write());
    }
    if (writer == QLatin1String("settings file")) {
      // The file keeps what it held: a failed save never puts an empty or
      // cut file in its place.
      QFile kept(folder_ + QStringLiteral("SharedRegistry.mdrregx"));
      QVERIFY(kept.open(QIODevice::ReadOnly));
      QVERIFY2(kept.readAll().contains("<Check>1</Check>"), "the settings file lost its values");
    }
    // Said once, as a warning of the journal, with the folder.
    QCOMPARE(events_.size(), 1);
    QVERIFY2(events_[0].startsWith(QStringLiteral("%1|").arg(int(eventlog::Warning))),
             qPrintable(events_[0]));
    QVERIFY2(saying(QStringLiteral("Folder fault (") + kind + QStringLiteral(") at ")) == 1,
             qPrintable(events_.join('\n')));
    QVERIFY2(saying(QStringLiteral("folder ") + folder_) == 1, qPrintable(events_.join('\n')));

    if (fault == QLatin1String("full")) {
      QVERIFY(disk_.free());
    } else if (fault == QLatin1String("read-only")) {
      QVERIFY(disk_.remount(false));
    } else {
      QVERIFY(runsCommand(QStringLiteral("chattr"), {QStringLiteral("-i"), folder_}));
      immutable_ = false;
    }
    QVERIFY(write());
    QVERIFY(write());
    QCOMPARE(events_.size(), 2);
    QVERIFY2(events_[1].contains(QStringLiteral("Folder fault (") + kind +
                                 QStringLiteral(") ended: the program's folder ") + folder_ +
                                 QStringLiteral(" takes writes again")),
             qPrintable(events_.join('\n')));
    QVERIFY(!folderhealth::faulted());
  }

  // The queue runner's look after a failed process finds a full folder of
  // its own without a write of its own there having failed; its tick finds
  // the folder mended.
  void ownFoldersAreLookedAt() {
    if (::geteuid() != 0) {
      QSKIP("needs root: the test mounts a file system");
    }
    folder_ = gMDRFileFolders().TempExport();
    QVERIFY(QDir().mkpath(folder_));
    if (!disk_.mount(folder_, QStringLiteral("64k"))) {
      QSKIP(qPrintable(disk_.why()));
    }
    QVERIFY(disk_.fill());
    folderhealth::checkOwnFolders();
    folderhealth::checkOwnFolders();
    QCOMPARE(saying(QStringLiteral("Folder fault (disk full) at ")), 1);
    QCOMPARE(folderhealth::faultedFolders(), QStringList{folder_});
    folderhealth::recheck();
    QCOMPARE(events_.size(), 1);
    QVERIFY(disk_.free());
    folderhealth::recheck();
    QCOMPARE(
        saying(QStringLiteral("Folder fault (disk full) ended: the program's folder ") + folder_),
        1);
  }
};

MDR_TEST(tst_FolderFaults)
#include "tst_FolderFaults.moc"
