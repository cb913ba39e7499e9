#pragma once
// An embedded shop database for the import tests, opened as the program
// opens it, with the import run's state reset and helpers for options,
// source folders and the process log.
#include "../app/AppFixture.h"
#include "app/ShopHealth.h"
#include "app/mod35Scheduler.h"
#include "environment/clsMDRFileFolders.h"
#include "imports/mod35ScheduledImports.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUuid>

namespace importtest {

constexpr int kProcessId = 50; // a queue row of type 7

class Shop {
public:
  bool open(const QString &path = QString()) {
    w_ = std::make_unique<apptest::CountingWindow>();
    s_ = std::make_unique<apptest::TestServices>();
    db_ = std::make_unique<mdrapp::frmMainDatabase>(*w_, *s_);
    shoptest::prepareProgramFolders();
    path_ = path.isEmpty() ? apptest::newShopFile() : path;
    db_->OpenRecentDatabase(path_, dfAccess);
    if (gDatabaseFormat == dfNone) {
      qWarning("%s", qPrintable((w_->problems + w_->errors).join(QLatin1Char('\n'))));
      return false;
    }
    gCurrentProcessID = kProcessId;
    gCurrentProcessLogLevel = 2;
    gProgressStarted = false;
    return true;
  }
  void close() {
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    if (db_) {
      db_->CloseDatabase();
      db_.reset();
    }
  }
  QString path() const { return path_; }
  apptest::CountingWindow &window() { return *w_; }
  apptest::TestServices &services() { return *s_; }

private:
  std::unique_ptr<apptest::CountingWindow> w_;
  std::unique_ptr<apptest::TestServices> s_;
  std::unique_ptr<mdrapp::frmMainDatabase> db_;
  QString path_;
};

inline void option(int key, const QString &name, const QString &value) {
  mod35Scheduler::SaveImportOption(key, name, rt::Variant(value));
}

// Forgets the data-source list, in memory and in its file.
inline void resetRun() {
  const QString work = QFileInfo(mod35ScheduledImports::DataSourceListFile()).path();
  for (const QString &f : QDir(work).entryList({QStringLiteral("ImportMail*.json")}, QDir::Files)) {
    QFile::remove(work + QLatin1Char('/') + f);
  }
  QFile::remove(mod35ScheduledImports::DataSourceListFile());
  mod35ScheduledImports::ForgetDataSourcesForTests();
  QDir(mod35ScheduledImports::ErrorFolder()).removeRecursively();
}

// A new, empty folder below the scratch folder.
inline QString newFolder(const QString &name = QStringLiteral("src")) {
  const QString dir = QDir(mdrtest::scratchDir())
                          .filePath(name + QUuid::createUuid().toString(QUuid::Id128).left(8)) +
                      QLatin1Char('/');
  QDir().mkpath(dir);
  return dir;
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Sets import key 1 of the type to read name.csv (its first line the
// header), written with content into a folder of its own, in the import
// mode, with more of the key's options given by name.
inline void prepareFolderImport(int importType, const QString &name, const QByteArray &content,
                                int mode, const QList<std::pair<QString, QString>> &more = {}) {
  const QString folder = newFolder();
  option(1, QStringLiteral("DataSourceDiskFolder"), folder);
  option(1, QStringLiteral("ImportProcessID"), QString::number(importType));
  option(1, QStringLiteral("ImportFileName"), name);
  option(1, QStringLiteral("ImportFileExtension"), QStringLiteral("csv"));
  option(1, QStringLiteral("ImportFileFirstRow"), QStringLiteral("1"));
  option(1, QStringLiteral("ImportMode"), QString::number(mode));
  for (const auto &[key, value] : more) {
    option(1, key, value);
  }
  writeFile(folder + name + QStringLiteral(".csv"), content);
}

// prepareFolderImport, then the run of key 1.
inline bool importFromFolder(int importType, const QString &name, const QByteArray &content,
                             int mode, const QList<std::pair<QString, QString>> &more = {}) {
  prepareFolderImport(importType, name, content, mode, more);
  return mod35ScheduledImports::ProcessScheduledImport(1);
}

// The scheduled import of the key run again as the service runs it once a
// fault of the shop database is over (the fault's end said first), until no
// source is left in the data-source list; false when one is still there
// after `runs` runs.
inline bool runImportUntilDone(int key = 1, int runs = 4) {
  for (int run = 0; run < runs; ++run) {
    mdrapp::ShopHealth::instance().tryRecover();
    mod35ScheduledImports::ProcessScheduledImport(key);
    mod35ScheduledImports::ForgetDataSourcesForTests();
    if (mod35ScheduledImports::PendingDataSources().isEmpty()) {
      return true;
    }
  }
  return false;
}

inline QStringList filesIn(const QString &folder) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  return names;
}

// Every line of the process log in order, as written (long lines whole).
inline QStringList logLines() {
  QStringList lines;
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT LogMessage,LogDetails FROM VavarazoRozezuvLog ORDER BY LogKey"));
  for (; !rs.Eof(); rs.MoveNext()) {
    const QString message = rt::TextOf(rs.value(0));
    const QString details = rt::TextOf(rs.value(1));
    lines << (message.size() >= 100 && details.startsWith(message)
                  ? details.section(QStringLiteral("\r\n"), 0, 0)
                  : message);
  }
  return lines;
}

inline int logCount(int errType) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogErrType=%1").arg(errType));
  return rt::CLng(rs.value(0));
}

// A column of the current data row, inside an expression.
template <typename T> T fetched(const char *column) {
  return *static_cast<T *>(QTest::qData(column, qMetaTypeId<T>()));
}

// Another program writing "n,Name n" lines into a file, as a slow copy or
// an upload does: it writes the first lines, says so, and writes the rest
// when told to finish. HeldOpen keeps the file open all along and waits
// without writing; LineByLine opens it for every line and goes on
// appending one line every few milliseconds until told to finish.
class GrowingFile {
public:
  enum Mode { HeldOpen, LineByLine };

  GrowingFile(const QString &path, Mode mode, int first, int total) : mode_(mode) {
    stop_ = QDir(mdrtest::scratchDir()).filePath(QUuid::createUuid().toString(QUuid::Id128));
    const char *heldOpen = "exec 3>>\"$1\"; i=1\n"
                           "while [ $i -le $2 ]; do echo \"$i,Name $i\" >&3; i=$((i+1)); done\n"
                           "echo ready; read go\n"
                           "while [ $i -le $3 ]; do echo \"$i,Name $i\" >&3; i=$((i+1)); done\n";
    const char *lineByLine = "i=1\n"
                             "while [ $i -le $3 ]; do\n"
                             "  echo \"$i,Name $i\" >>\"$1\"\n"
                             "  if [ $i -eq $2 ]; then echo ready; fi\n"
                             "  if [ $i -ge $2 ] && [ ! -e \"$4\" ]; then sleep 0.005; fi\n"
                             "  i=$((i+1))\n"
                             "done\n";
    process_.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QString::fromLatin1(mode == HeldOpen ? heldOpen : lineByLine),
         QStringLiteral("writer"), path, QString::number(first), QString::number(total), stop_});
  }
  ~GrowingFile() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
    QFile::remove(stop_);
  }
  // Whether the first lines are written.
  bool started() {
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(30000)) {
        return false;
      }
    }
    return process_.readLine().trimmed() == "ready";
  }
  // Writes the rest and closes the file; true when it has.
  bool finish() {
    if (mode_ == HeldOpen) {
      process_.write("go\n");
      process_.closeWriteChannel();
    } else {
      QFile stop(stop_);
      stop.open(QIODevice::WriteOnly);
    }
    return process_.waitForFinished(60000) && process_.exitCode() == 0;
  }

private:
  Mode mode_;
  QString stop_;
  QProcess process_;
};

// Sets the time a source file must stay unchanged before it is collected,
// for the life of the object.
class SettleTime {
public:
  explicit SettleTime(int ms) : old_(qgetenv("MDR_IMPORT_SETTLE_MS")) {
    qputenv("MDR_IMPORT_SETTLE_MS", QByteArray::number(ms));
  }
  ~SettleTime() { qputenv("MDR_IMPORT_SETTLE_MS", old_); }

private:
  QByteArray old_;
};

inline void clearLog() {
  gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
}

} // namespace importtest
