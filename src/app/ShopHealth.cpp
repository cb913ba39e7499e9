#include "app/ShopHealth.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "database/AdoFaults.h"
#include "environment/FolderHealth.h"
#include "environment/mod35General.h"
#include "platform/eventlog/EventLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <utility>

namespace mdrapp {

namespace {

constexpr qint64 kReminderMs = 10 * 60 * 1000;

bool isShopConnection(const void *connection) {
  return connection != nullptr && (connection == gShopConnection.impl().get() ||
                                   connection == gShopReadConnection.impl().get() ||
                                   connection == gSemaphoreConnection.impl().get());
}

bool fileHasWriteBits(const QString &path) {
  const auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  return (QFileInfo(path).permissions() & anyWrite) != 0;
}

QString kindText(ado::Fault fault) {
  return ado::faultName(fault);
}

} // namespace

ShopHealth &ShopHealth::instance() {
  static ShopHealth health;
  return health;
}

ShopHealth::ShopHealth() {
  announce = [](int eventType, const QString &text) {
    if (gRunningAsService) {
      processHost().logEvent(eventType, 110, text);
    } else {
      mod35General::WriteTextLog(text);
    }
  };
  ado::setFailureObserver([](const void *connection, int format, const ado::Error &error) {
    if (format == 0 || !isShopConnection(connection)) {
      return;
    }
    ShopHealth::instance().noteFailure(ado::faultOf(format, error), error.description());
  });
}

qint64 ShopHealth::firstPauseMs() {
  bool ok = false;
  const qint64 ms = qEnvironmentVariable("MDR_DATABASE_RETRY_PAUSE_MS").toLongLong(&ok);
  return ok && ms > 0 ? ms : 5000;
}

QString ShopHealth::target() const {
  if (gDatabaseFormat == dfAccess) {
    return gDatabasePath;
  }
  QString name = gSQLDatabaseName;
  if (name.startsWith(QLatin1String("MDR_"))) {
    name = name.mid(4);
  }
  return gSQLServerName + QStringLiteral(" - ") + name;
}

void ShopHealth::noteFailure(ado::Fault fault, const QString &words) {
  if (fault == ado::Fault::Other || fault == ado::Fault::None) {
    return;
  }
  if (fault == ado::Fault::Held && fault_ != ado::Fault::Held) {
    // A wait for the held file given up outside a run is the command's own
    // end (its caller says it). Under a run it is a fault: the run cannot
    // write its end while the file is held, and it ends as cut off once the
    // file answers. Under another fault it changes nothing.
    if (fault_ != ado::Fault::None || gCurrentProcessID == 0) {
      return;
    }
  }
  ++faultFailures_;
  if (fault_ == ado::Fault::None) {
    begin(fault, words);
    return;
  }
  if (fault != fault_) {
    // Another fault took its place (a file put back read-only, say): the
    // first one is over, the new one begins.
    end();
    begin(fault, words);
    return;
  }
  repeated();
}

void ShopHealth::repeated() {
  ++repeats_;
  if ((fault_ == ado::Fault::ReadOnly || fault_ == ado::Fault::DiskFull) &&
      lastSaid_.elapsed() >= kReminderMs) {
    lastSaid_.start();
    announce(eventlog::Warning,
             QStringLiteral("Database fault (%1) goes on since %2 on the shop database %3: %4 "
                            "(%5 failures so far).")
                 .arg(kindText(fault_), began_, target(), words_, QString::number(repeats_ + 1)));
  }
}

void ShopHealth::begin(ado::Fault fault, const QString &words) {
  fault_ = fault;
  words_ = words;
  began_ =
      QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  since_.start();
  lastSaid_.start();
  repeats_ = 0;
  tries_ = 0;
  linesWritten_ = false;
  pauseMs_ = firstPauseMs();
  nextTryMs_ = pauseMs_;
  announce(fault == ado::Fault::ReadOnly || fault == ado::Fault::DiskFull ||
                   fault == ado::Fault::Held
               ? eventlog::Warning
               : eventlog::Error,
           beginText(true));
}

QString ShopHealth::beginText(bool withNextTry) const {
  QString what;
  switch (fault_) {
  case ado::Fault::LostConnection:
    what = QStringLiteral("the connection to the shop database %1 was lost");
    break;
  case ado::Fault::FileGone:
    what = QStringLiteral("the shop database file %1 was removed or replaced");
    break;
  case ado::Fault::ReadOnly:
    what = QStringLiteral("the shop database %1 cannot be written");
    break;
  case ado::Fault::Held:
    what = QStringLiteral("another program holds the shop database file %1");
    break;
  default:
    what = QStringLiteral("the disk of the shop database %1 is full");
    break;
  }
  QString text = QStringLiteral("Database fault (%1) at %2: ").arg(kindText(fault_), began_) +
                 what.arg(target()) + QStringLiteral(": ") + words_ + QLatin1Char('.');
  if (withNextTry) {
    text += QStringLiteral(" No process starts until it is mended; the next try in %1 seconds.")
                .arg(double(pauseMs_) / 1000.0);
  }
  return text;
}

void ShopHealth::end() {
  const QString text =
      QStringLiteral("Database fault (%1) ended: the shop database %2 works again after %3 "
                     "(it began at %4; %5 failures, %6 tries).")
          .arg(kindText(fault_), target(), folderhealth::durationText(since_.elapsed()), began_,
               QString::number(repeats_ + 1), QString::number(tries_));
  announce(eventlog::Information, text);
  fault_ = ado::Fault::None;
  words_.clear();
  reopenWanted_ = false;
  linesWritten_ = false;
  // A failure of this line begins a fault of its own.
  if (gShopConnection.IsOpen() && !ado::isReadOnly(gShopConnection)) {
    mod35Scheduler::WriteProcessLog(QStringLiteral("Database Fault Ended: ") + text, 0, 0,
                                    mod35Scheduler::LogInformation);
  }
}

bool ShopHealth::attemptDue() const {
  if (!faulted()) {
    return true;
  }
  return since_.elapsed() >= nextTryMs_;
}

void ShopHealth::schedule(bool failedTry) {
  if (failedTry) {
    pauseMs_ = qMin(pauseMs_ * 2, firstPauseMs() * 12);
  }
  nextTryMs_ = since_.elapsed() + pauseMs_;
}

void ShopHealth::checkFile() {
  if (gDatabaseFormat != dfAccess || !gShopConnection.IsOpen()) {
    return;
  }
  if (ado::fileHasMoved(gShopConnection)) {
    noteFailure(ado::Fault::FileGone,
                QFileInfo::exists(gDatabasePath)
                    ? QStringLiteral("another file took the place of the open one")
                    : QStringLiteral("the file is no longer there"));
    return;
  }
  const bool writable = fileHasWriteBits(gDatabasePath);
  if (!ado::isReadOnly(gShopConnection) && !writable) {
    // The open connection could still write; it is opened again read-only,
    // as for a file that was read-only when it was opened.
    reopenWanted_ = true;
    noteFailure(ado::Fault::ReadOnly, QStringLiteral("the file was made read-only"));
  } else if (ado::isReadOnly(gShopConnection) && writable) {
    reopenWanted_ = true;
  }
}

void ShopHealth::writeFaultLines() {
  if (linesWritten_) {
    return;
  }
  mod35Scheduler::WriteProcessLog(QStringLiteral("Database Fault: ") + beginText(false), 0, 0,
                                  mod35Scheduler::LogWarning);
}

bool ShopHealth::tryRecover() {
  checkFile();
  const bool wasFaulted = faulted();
  if (wasFaulted) {
    ++tries_;
  }
  const bool reopenNeeded = reopenWanted_ || !gShopConnection.IsOpen() ||
                            fault_ == ado::Fault::LostConnection || fault_ == ado::Fault::FileGone;
  const int before = faultFailures_;
  if (reopenNeeded) {
    QString why;
    if (!reconnect || !reconnect(&why)) {
      if (!faulted()) {
        begin(gDatabaseFormat == dfAccess && !QFileInfo::exists(gDatabasePath)
                  ? ado::Fault::FileGone
                  : ado::Fault::LostConnection,
              why);
      } else {
        repeated();
      }
      schedule(true);
      return false;
    }
    reopenWanted_ = false;
    checkFile();
  }
  if (!faulted()) {
    return true; // a reopen nobody had to hear of
  }
  if (fault_ == ado::Fault::Held && !fileTakesWrites()) {
    // Still held: the lines would be given up too.
    schedule(true);
    return false;
  }
  if (ado::isReadOnly(gShopConnection)) {
    // Still read-only: nothing to write with, nothing to end.
    if (fault_ != ado::Fault::ReadOnly) {
      end();
      begin(ado::Fault::ReadOnly, QStringLiteral("the file is read-only"));
    } else {
      repeated();
    }
    schedule(true);
    return false;
  }
  // The process log takes the fault's first line: the database takes
  // changes again.
  writeFaultLines();
  if (faultFailures_ != before || !gShopConnection.IsOpen()) {
    schedule(true);
    return false;
  }
  linesWritten_ = true;
  end();
  return true;
}

bool ShopHealth::fileTakesWrites() {
  if (!gShopConnection.IsOpen() || gShopConnection.InTransaction()) {
    return gShopConnection.IsOpen();
  }
  // The write lock taken and let go at once; while the fault lasts no wait
  // comes with it (see heldFileWaitsGiveUp).
  try {
    gShopConnection.BeginWriteTrans();
    gShopConnection.RollbackTrans();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

bool ShopHealth::mayDeliver() {
  if (delivered_) {
    return true;
  }
  if (!faulted()) {
    checkFile();
  }
  if (!faulted() && gDatabaseFormat != dfNone && gShopConnection.IsOpen()) {
    // The file's look above sees an embedded file taken away or made
    // read-only by its permissions; one that refuses writes for another
    // reason (made immutable, say) and a server that went away or takes no
    // writes are seen only by asking: a write that changes nothing, of the
    // running row, through the connection the runner ends the run on. A
    // read would pass where the run's next write fails.
    try {
      if (gCurrentProcessID != 0 && !gShopConnection.InTransaction()) {
        gShopConnection.Execute(
            QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus WHERE IUQID=") +
            QString::number(gCurrentProcessID));
      } else {
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT 1 AS Answer"));
      }
    } catch (const std::exception &) {
      // A fault is noted by the failure itself; any other failure of this
      // question is no reason to hold the delivery.
    }
  }
  return !faulted();
}

void ShopHealth::writeWhenBack(const QString &key, std::function<void()> write) {
  dropWhenBack(key);
  kept_.append({key, std::move(write)});
}

void ShopHealth::dropWhenBack(const QString &key) {
  for (qsizetype i = kept_.size() - 1; i >= 0; --i) {
    if (kept_[i].first == key) {
      kept_.removeAt(i);
    }
  }
}

ShopHealth::Keeping ShopHealth::keepingAfterDelivery(const QString &key,
                                                     std::function<void(const QString &)> store) {
  Keeping k;
  k.keep = [this, key, store](const QString &text) {
    if (!delivered_) {
      return false;
    }
    writeWhenBack(key, [store, text] { store(text); });
    return true;
  };
  k.drop = [this, key] { dropWhenBack(key); };
  return k;
}

bool ShopHealth::writeKept() {
  QList<QPair<QString, std::function<void()>>> left;
  const QList<QPair<QString, std::function<void()>>> writes = std::exchange(kept_, {});
  for (const auto &w : writes) {
    if (faulted()) {
      left.append(w);
      continue;
    }
    try {
      w.second();
    } catch (const std::exception &) {
      // Kept for the next try while the shop fails again; a write the shop
      // refuses for a reason of its own would never go.
      if (faulted()) {
        left.append(w);
      }
    }
  }
  // One kept while these ran is newer than the same key's left here.
  for (const auto &w : left) {
    bool newer = false;
    for (const auto &k : kept_) {
      newer = newer || k.first == w.first;
    }
    if (!newer) {
      kept_.append(w);
    }
  }
  return kept_.isEmpty();
}

QString ShopHealth::statusText() const {
  if (!faulted()) {
    return QString();
  }
  const qint64 left = qMax<qint64>(0, nextTryMs_ - since_.elapsed());
  return QStringLiteral("Database fault (%1) since %2: %3 - next try in %4 s")
      .arg(kindText(fault_), began_.mid(11), words_, QString::number((left + 999) / 1000));
}

void ShopHealth::reset() {
  interrupted.reset();
  delivered_ = false;
  deliveryFailed_.clear();
  kept_.clear();
  fault_ = ado::Fault::None;
  words_.clear();
  reopenWanted_ = false;
  linesWritten_ = false;
  repeats_ = 0;
  tries_ = 0;
}

} // namespace mdrapp
