#pragma once
// The health of the shop connections, in one place. Every failure of a
// statement on gShopConnection, gShopReadConnection or gSemaphoreConnection
// reaches it from the database layer, classified (lost connection, file gone
// or replaced, read-only, disk full, other); the queue runner asks it on each
// tick whether the database can be used, and while a fault lasts lets it try
// to mend it at a growing pause (reopening the connections where that is the
// cure, then writing the fault's lines to the process log, which is the test
// that the database takes changes again).
//
// A fault is said once when it begins and once when it ends, with the file or
// server and the database's own words: in the journal when running as the
// service, in the trace log otherwise, and in the process log as soon as it
// can be written. The failures in between are counted, not said one by one;
// a read-only file or a full disk is said again at most every ten minutes.

#include "database/AdoFaults.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace mdrapp {

class ShopHealth {
public:
  // The program's one owner; made (and the database layer's observer
  // installed) on first use.
  static ShopHealth &instance();

  // A failure of a statement on a shop connection. Other failures change
  // nothing; the others begin a fault or are counted as its repeats.
  void noteFailure(ado::Fault fault, const QString &words);
  // The cheap look at the embedded file on every tick: removed, renamed or
  // replaced under the open connection, or its write permission taken away
  // or given back (the connection is then opened anew to match it).
  void checkFile();

  bool faulted() const { return fault_ != ado::Fault::None; }
  ado::Fault fault() const { return fault_; }
  // While a run's wait for the held file was given up and the file has not
  // answered since, every further wait for it gives up at once: the run's
  // remaining statements and the tries to end it fail at once instead of
  // each waiting (and asking) again.
  bool heldFileWaitsGiveUp() const { return fault_ == ado::Fault::Held; }
  // The database's words of the fault's first failure.
  QString words() const { return words_; }
  // Whether the runner must come to tryRecover (a fault, or a connection
  // that must be opened anew to follow the file's permissions).
  bool needsAttention() const { return faulted() || reopenWanted_; }
  // The pause after the last try has passed.
  bool attemptDue() const;
  // One try: the connections opened anew through `reconnect` where that is the
  // cure, then the fault's lines written to the process log. True when the
  // database takes changes again (the end of the fault has been said).
  bool tryRecover();
  // The status bar's text while a fault lasts (empty otherwise).
  QString statusText() const;
  // Faults noted since the start (every failure that is not Other).
  int faultFailures() const { return faultFailures_; }
  // The pause before the first try (5 s; MDR_DATABASE_RETRY_PAUSE_MS sets
  // it), doubled after each failed try up to twelve times it (60 s).
  static qint64 firstPauseMs();

  // Forgets any fault (a database opened or closed by the user).
  void reset();

  // What the running process has delivered cannot be called back (a report
  // printed, sent or put into its folder, an export delivered). So a process
  // asks before its first delivery whether the shop takes a write, and stops
  // there as cut off when it does not (the runner retries it once the fault
  // is over); once one delivery has gone, the rest go too, without waiting
  // on the shop (what they would write into it is kept for later, see
  // writeWhenBack), and the runner finishes a run that has delivered all it
  // had to as completed once the shop answers, whatever the fault did to the
  // rest of it, so that no retry delivers it again. True when the process
  // may deliver.
  bool mayDeliver();
  void noteDelivered() { delivered_ = true; }
  bool delivered() const { return delivered_; }
  // A delivery of the run failed (its words say which, and why): a run cut
  // off by a fault after it had delivered ends as failed, not as completed,
  // with these words, as the line of the failure itself may not have been
  // written. The first one is kept.
  void noteDeliveryFailed(const QString &what) {
    if (deliveryFailed_.isEmpty()) {
      deliveryFailed_ = what;
    }
  }
  QString deliveryFailed() const { return deliveryFailed_; }
  // A new run begins.
  void clearDelivered() {
    delivered_ = false;
    deliveryFailed_.clear();
  }

  // A write into the shop that a delivering process could not make while it
  // failed (the record of an upload's passing files, say), made once the
  // shop takes changes again, before the run it belongs to is finished. The
  // last one given for a key replaces those before it; dropWhenBack forgets
  // it (the shop holds what it should after all).
  void writeWhenBack(const QString &key, std::function<void()> write);
  void dropWhenBack(const QString &key);
  // How a record a delivering process keeps in the shop (an FTP upload's
  // passing files) waits for it: keep(text) has `store` write the text once
  // the shop answers again (writeWhenBack under `key`), and answers false
  // before the run's first delivery, when the store's failure must stop the
  // run; drop() forgets a text kept.
  struct Keeping {
    std::function<bool(const QString &)> keep;
    std::function<void()> drop;
  };
  Keeping keepingAfterDelivery(const QString &key, std::function<void(const QString &)> store);
  // Makes the kept writes; those that fail again stay for the next try.
  // True when none is left.
  bool writeKept();

  // How the shop connections are opened anew (the program sets the
  // opener's ReopenShopConnections); without one a fault that needs it
  // cannot end.
  std::function<bool(QString *why)> reconnect;

  // The run a fault cut off, until the queue runner has ended it as a
  // failed run (error action, reschedule, back to rest, "IQ" released).
  struct InterruptedRun {
    int id = 0;
    int type = 0;
    QString description;
    int processKey = 0;
    int logLevel = 0;
    QString words; // the fault's words
    // It had delivered: it ends as completed, its run lasting from start
    // (the server clock) for durationMs, unless one of its deliveries failed
    // (deliveryFailed, its words).
    bool delivered = false;
    QString deliveryFailed;
    double start = 0;
    qint64 durationMs = 0;
  };
  std::optional<InterruptedRun> interrupted;
  // Set while the runner tries to mend a fault (the log writer's yields
  // must not start a second try).
  bool recovering = false;

  // Where the begin and end lines go besides the process log: the journal in
  // service mode, the trace log otherwise (tests capture them).
  std::function<void(int eventType, const QString &text)> announce;

private:
  ShopHealth();
  void begin(ado::Fault fault, const QString &words);
  void end();
  // A failure more of the fault in hand: counted, and a read-only file or a
  // full disk said again when ten minutes have passed since it was last said.
  void repeated();
  QString target() const;
  QString beginText(bool withNextTry) const;
  void schedule(bool failedTry);
  void writeFaultLines();
  // The embedded file's write lock can be had (the held file was let go).
  static bool fileTakesWrites();

  ado::Fault fault_ = ado::Fault::None;
  QString words_;
  QString began_;       // the local time the fault began, as text
  QElapsedTimer since_; // since it began
  QElapsedTimer lastSaid_;
  qint64 nextTryMs_ = 0; // on since_
  qint64 pauseMs_ = 0;
  int repeats_ = 0;
  int tries_ = 0;
  int faultFailures_ = 0;
  bool reopenWanted_ = false;
  bool linesWritten_ = false;
  bool delivered_ = false;
  QString deliveryFailed_;
  QList<QPair<QString, std::function<void()>>> kept_;
};

} // namespace mdrapp
