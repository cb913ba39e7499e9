/*
 * Carries the settings of the three queues between the stored options and the pages of a dialog,
 * with one session per queue guarding its row. A page number from 0 to 2 ties everything together:
 * it indexes the queue table, the pages and the sessions. open must run before load, because load
 * works out the enabled box from the status that open remembered. The caller then runs check
 * itself and goes on to save or cancel; the destructor abandons the sessions in either case.
 * Counting, Force and Clear are static, work directly on the queue tables and take no part in that
 * sequence.
 */
#include "messagequeues/MessageQueueSetup.h"

#include "app/AppGlobals.h"
#include "app/ScheduleComputation.h"
#include "core/Variant.h"
#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "setupkit/OptionAccess.h"
#include "setupkit/ProcessList.h"
#include "setupkit/ScheduleModel.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace messagequeuesetup {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Minutes of the day of a stored time text; the default for a text that is
// not a time.
int storedTime(const setupkit::OptionAccess &store, const QString &key, const QString &def) {
  // Only the fraction of the date value counts, so a stored date with a time gives the time alone.
  // Noon is 0.5, which becomes 720. The remainder matters for a time within half a minute of
  // midnight, which rounds to 1440 and has to wrap to 0 to stay a minute of the day.
  auto minutesOf = [](const rt::Variant &v) {
    const double d = rt::CDate(v);
    return int(std::llround((d - std::floor(d)) * 1440.0)) % 1440;
  };
  try {
    return minutesOf(store.get(key, rt::Variant(def)));
  } catch (const std::exception &) {
    return minutesOf(rt::Variant(def));
  }
}

QString countCaption(const QString &verb, int count) {
  return verb + QLatin1Char(' ') + QString::number(count) + QStringLiteral(" Message") +
         (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" from Queue");
}

// Turns a database exception into an outcome, so that Force and Clear never let a std::exception
// through. ok is set only after Execute has returned; on failure rows stays 0 and error holds the
// text.
CommandOutcome run(const QString &sql) {
  CommandOutcome out;
  try {
    out.rows = gShopConnection.Execute(sql);
    out.ok = true;
  } catch (const std::exception &e) {
    out.error = QString::fromUtf8(e.what());
  }
  return out;
}

} // namespace

const QueueInfo &queueInfo(int page) {
  // The order here is the page order, and the switch in methodSetUp follows it too; change both
  // together.
  static const std::array<QueueInfo, kQueueCount> queues = {{
      {1, QStringLiteral("EmailQueue"), QStringLiteral("E-mail"),
       QStringLiteral("E-mail Message Queue"),
       QStringLiteral("You must configure E-mail under Setup Communication Options before "
                      "enabling this queue")},
      {2, QStringLiteral("SMSQueue"), QStringLiteral("SMS"), QStringLiteral("SMS Message Queue"),
       QStringLiteral("You must configure SMS Text Messaging under Setup Communication Options "
                      "before enabling this queue")},
      {3, QStringLiteral("FaxQueue"), QStringLiteral("Fax"), QStringLiteral("Fax Message Queue"),
       QStringLiteral("You must configure Fax under Setup Communication Options before enabling "
                      "this queue")},
  }};
  // A page outside the range gets the nearest queue, so 5 gives the fax queue, whereas methodSetUp
  // answers false for it.
  return queues[std::clamp(page, 0, kQueueCount - 1)];
}

bool methodSetUp(int page) {
  switch (page) {
  case 0:
    return gEmailMethod != 0;
  case 1:
    return gSMSMethod != 0;
  case 2:
    return gFaxMethod != 0;
  default:
    return false;
  }
}

QString forceCaption(int held) {
  return countCaption(QStringLiteral("Force"), held);
}

QString clearCaption(int other) {
  return countCaption(QStringLiteral("Clear"), other);
}

// Success has a text here, because forced messages still need a run of the queue; clearMessage
// returns an empty string instead.
QString forceMessage(int page, const CommandOutcome &outcome) {
  const QString &word = queueInfo(page).word;
  if (outcome.ok) {
    return QStringLiteral("Start the ") + word +
           QStringLiteral(" queue process to send the messags.");
  }
  return QStringLiteral("The messages in the ") + word +
         QStringLiteral(" Queue could not be forced.") + kCrLf + kCrLf + outcome.error;
}

QString clearMessage(int page, const CommandOutcome &outcome) {
  if (outcome.ok) {
    return QString();
  }
  return QStringLiteral("The messages in the ") + queueInfo(page).word +
         QStringLiteral(" Queue could not be deleted. No message was deleted.") + kCrLf + kCrLf +
         outcome.error;
}

MessageQueueSetup::MessageQueueSetup(const QString &lockCode) {
  // One session holds the dialog's lock; the rows each have their own.
  for (int i = 0; i < kQueueCount; ++i) {
    sessions_[i] =
        std::make_unique<setupkit::ProcessDialogSession>(i == 0 ? lockCode : QString(), 0);
  }
}

MessageQueueSetup::~MessageQueueSetup() {
  abandon();
}

void MessageQueueSetup::open() {
  for (int i = 0; i < kQueueCount; ++i) {
    const QueueInfo &q = queueInfo(i);
    setupkit::ProcessDialogSession::Row row;
    row.processType = q.processType;
    row.description = q.description;
    QueuePage &p = pages[i];
    // If this raises for a later page, the earlier rows stay marked until cancel or abandon is
    // called, at the latest by the destructor.
    p.editable = sessions_[i]->open(row, true);
    p.statusAtOpening = p.editable ? sessions_[i]->statusAtOpening() : 0;
  }
}

void MessageQueueSetup::load() {
  for (int i = 0; i < kQueueCount; ++i) {
    QueuePage &p = pages[i];
    const setupkit::OptionAccess store =
        setupkit::OptionAccess::forQueueProcess(queueInfo(i).processType);
    p.methodSetUp = messagequeuesetup::methodSetUp(i);
    p.enabled = p.methodSetUp && p.statusAtOpening != setupkit::psDisabled;
    // The box shows what the run will do: a queue with no stored interval
    // runs at the schedule's default.
    const double n = gMath().ToNumber(
        store.get(QStringLiteral("TriggerEveryXMinutesInterval"),
                  rt::Variant(mod35Scheduler::kDefaultEveryXMinutesInterval)));
    // Stored values outside the range are pulled to its ends: 0 becomes 1 and 5000 becomes 999.
    p.interval = int(std::clamp<long long>(std::llround(n), 1, 999));
    p.startTime =
        storedTime(store, QStringLiteral("TriggerEveryXMinutesStartTime"), QStringLiteral("00:00"));
    p.endTime =
        storedTime(store, QStringLiteral("TriggerEveryXMinutesEndTime"), QStringLiteral("23:59"));
  }
  // The error page shows the e-mail queue's settings, whether or not its
  // page can be edited.
  const setupkit::ScheduleSettings s = setupkit::schedulemodel::load(
      setupkit::OptionAccess::forQueueProcess(1), setupkit::ScheduleVariant::purchaseOrders());
  error.action = s.errorAction;
  error.retryMinutes = s.errorRetryMinutes;
  error.emailTo = s.errorEmailTo;
}

std::optional<int> MessageQueueSetup::check() const {
  for (int i = 0; i < kQueueCount; ++i) {
    const QueuePage &p = pages[i];
    // A window cannot cross midnight: 22:00 to 06:00 is 1320 to 360 and is refused, as are equal
    // times. Pages that are switched off or not editable are passed over.
    if (p.editable && p.enabled && p.endTime <= p.startTime) {
      return i;
    }
  }
  return std::nullopt;
}

QString MessageQueueSetup::checkMessage() {
  return QStringLiteral("The end time must be later than the start time.");
}

// Does not call check, so the caller has to do that first.
bool MessageQueueSetup::save(QString *errorText) {
  setupkit::ScheduleSettings errorValues;
  errorValues.errorAction = error.action;
  errorValues.errorRetryMinutes = error.retryMinutes;
  errorValues.errorEmailTo = error.emailTo;
  const bool ok = setupkit::InWriteTransaction(
      [&] {
        saveRows(errorValues);
        return true;
      },
      errorText);
  if (!ok) {
    for (int i = 0; i < kQueueCount; ++i) {
      if (pages[i].editable) {
        // The sessions saved before the failure had their database work undone, so they must be
        // told to go back to configuring.
        sessions_[i]->resumeAfterUndoneSave();
      }
    }
  }
  return ok;
}

// Must run inside the transaction of save: an exception on a later page leaves the loop with the
// earlier pages already written.
void MessageQueueSetup::saveRows(const setupkit::ScheduleSettings &errorValues) {
  for (int i = 0; i < kQueueCount; ++i) {
    const QueuePage &p = pages[i];
    if (!p.editable) {
      continue;
    }
    const setupkit::OptionAccess store =
        setupkit::OptionAccess::forQueueProcessSave(queueInfo(i).processType);
    QList<setupkit::OptionWrite> writes = {
        {QStringLiteral("TriggerEveryXMinutesInterval"), rt::Variant(p.interval)},
        {QStringLiteral("TriggerEveryXMinutesStartTime"),
         rt::Variant(setupkit::schedulemodel::timeText(p.startTime))},
        {QStringLiteral("TriggerEveryXMinutesEndTime"),
         rt::Variant(setupkit::schedulemodel::timeText(p.endTime))},
    };
    // The shared error settings go to each editable queue and replace whatever that queue had
    // stored, although load read them from the e-mail queue alone. A page that is not editable
    // keeps its own.
    writes += setupkit::schedulemodel::errorWrites(errorValues);
    setupkit::apply(store, writes);
    // The next run time comes from the options just written.
    sessions_[i]->save(p.enabled && p.methodSetUp);
  }
}

void MessageQueueSetup::cancel() {
  for (auto &s : sessions_) {
    s->cancel();
  }
}

void MessageQueueSetup::abandon() {
  for (auto &s : sessions_) {
    s->abandon();
  }
}

std::optional<QueueCounts> MessageQueueSetup::countMessages(int page) {
  const QString table = queueInfo(page).table;
  // The condition is pasted into the statement as it stands, so pass fixed text only.
  auto count = [&table](const QString &where) {
    ado::Recordset rs =
        gShopReadConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) AS Total FROM ") + table +
                                         gNoLockHint + QStringLiteral(" WHERE ") + where);
    return rs.Eof() ? 0 : rt::CLng(rs.value(0));
  };
  try {
    QueueCounts c;
    // The two counts are separate queries, so a message whose status changes between them can be
    // counted twice or missed. A row with a null status is in neither.
    c.held = count(QStringLiteral("QueStatus=0"));
    c.other = count(QStringLiteral("QueStatus<>0"));
    return c;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

// Takes the rows held at the moment it runs, which may differ from the number in the caption. Only
// the status changes; the other columns stay as they are.
CommandOutcome MessageQueueSetup::force(int page) {
  return run(QStringLiteral("UPDATE ") + queueInfo(page).table +
             QStringLiteral(" SET QueStatus=2 WHERE QueStatus=0"));
}

// Held rows survive this, but rows that were just forced have status 2 and are deleted with the
// rest.
CommandOutcome MessageQueueSetup::clear(int page) {
  return run(QStringLiteral("DELETE FROM ") + queueInfo(page).table +
             QStringLiteral(" WHERE QueStatus<>0"));
}

} // namespace messagequeuesetup
