/*
 * Turns the stored options of a schedule into a ScheduleSettings and back into a list of option
 * writes, with the checks and value rules in between. Loading goes through Reader, which rounds
 * and clamps whole numbers and falls back to a default where a time or flag can't be converted.
 * Nothing here writes to the store: triggerWrites and errorWrites only return the keys and values
 * for the caller to apply. A ScheduleVariant decides which trigger kinds and options take part,
 * and loading, checking and writing must be given the same one to agree. A stored password travels
 * as its encrypted tag beside a placeholder text.
 */
#include "setupkit/ScheduleModel.h"

#include "core/clsMath.h"
#include "environment/clsEncryptionLegacy.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace setupkit {

ScheduleVariant ScheduleVariant::exports() {
  return {};
}

ScheduleVariant ScheduleVariant::imports() {
  ScheduleVariant v;
  v.everyXMinutesCaption = QStringLiteral("&Watch for File");
  v.subject = QStringLiteral("import");
  return v;
}

// The only variant that turns on pop3SpecialRules, so only its writes can include
// TriggerPOP3SpecialRules.
ScheduleVariant ScheduleVariant::reports() {
  ScheduleVariant v;
  v.subject = QStringLiteral("report");
  v.pop3SpecialRules = true;
  return v;
}

// With triggerKinds off, load, check and triggerWrites all treat the schedule as kind 0, the
// calendar, whatever triggerKind holds, and no TriggerType is written.
ScheduleVariant ScheduleVariant::purchaseOrders() {
  ScheduleVariant v;
  v.triggerKinds = false;
  v.subject = QStringLiteral("purchase orders");
  return v;
}

// Stands in the password box for a stored password. An exact match with this text is how the
// password methods know the user left the box alone, so they must all compare with this function
// and not with a literal of their own.
QString passwordPlaceholder() {
  return QString(30, QLatin1Char('*'));
}

// The placeholder passes because passwordForSave then reuses the stored tag and encrypts nothing.
// Other text is tested trimmed, since the trimmed form is what gets encrypted.
bool passwordStorable(const QString &boxText) {
  return boxText == QLatin1String("Not Applicable") || boxText == passwordPlaceholder() ||
         clsEncryptionLegacy::CanScramblePassword(boxText.trimmed());
}

QString unstorablePasswordReason() {
  return QStringLiteral(
      "The password holds a character that cannot be stored: only the letters, digits and "
      "signs of the Western European (Latin-1) character set can be used.");
}

// Text of spaces counts as empty. The placeholder counts as a password, so a loaded account can be
// tested without typing it again.
bool Pop3TriggerSettings::testEnabled() const {
  return !server.trimmed().isEmpty() && !userId.trimmed().isEmpty() &&
         !passwordText.trimmed().isEmpty();
}

// Decrypts the stored tag only while the box still shows the placeholder; otherwise the typed text
// is used, trimmed as it would be for saving.
QString Pop3TriggerSettings::passwordForTest() const {
  if (passwordText == passwordPlaceholder()) {
    return gEncryptionLegacy().DecryptPassword(passwordTag);
  }
  return passwordText.trimmed();
}

// Returns the encrypted form to store. An untouched box gives back the loaded tag unchanged, and
// an emptied box gives an empty string, which load later shows as no password.
QString Pop3TriggerSettings::passwordForSave() const {
  if (passwordText == passwordPlaceholder()) {
    return passwordTag;
  }
  const QString plain = passwordText.trimmed();
  return plain.isEmpty() ? QString() : gEncryptionLegacy().EncryptPassword(plain);
}

// 995 is the standard port for POP3 over TLS and 110 the plain one; any type other than 1 gives
// 110. load doesn't call this, so a stored custom port survives loading.
int Pop3TriggerSettings::portForSslType(int sslType) {
  return sslType == 1 ? 995 : 110;
}

// Limits by control name, used by Reader::number to clamp stored values. A name not in the table
// gets 0 to 999, so a new number control that needs a minimum of 1 must be added here.
NumberRange rangeOf(const QString &control) {
  static const QHash<QString, NumberRange> ranges = {
      {QStringLiteral("numDailyInterval"), {1, 999}},
      {QStringLiteral("numWeeklyInterval"), {1, 999}},
      {QStringLiteral("numMonthlySetDay"), {1, 31}},
      {QStringLiteral("numMonthlySetInterval"), {1, 999}},
      {QStringLiteral("numMonthlyDetermineInterval"), {1, 999}},
      {QStringLiteral("numYearlySetDay"), {1, 31}},
      {QStringLiteral("numEveryXMinutes"), {1, 999}},
      {QStringLiteral("numPOP3Port"), {0, 65535}},
      {QStringLiteral("numPOP3Minutes"), {1, 999}},
      {QStringLiteral("numErrorRetryMinutes"), {1, 999}},
  };
  return ranges.value(control, NumberRange{0, 999});
}

// Lowers a day to the last one its month can have: day 31 gives 29 for month 2, 30 for month 4 and
// stays 31 for month 5. February always allows 29 because no year is known here. The day is never
// raised.
int yearlyDayForMonth(int day, int month) {
  if (month == 2) {
    return std::min(day, 29);
  }
  if (month == 4 || month == 6 || month == 9 || month == 11) {
    return std::min(day, 30);
  }
  return day;
}

namespace schedulemodel {

namespace {

// Reads typed values from the option store. It keeps a reference, so the store must outlive the
// reader.
class Reader {
public:
  explicit Reader(const OptionAccess &store) : store_(store) {}

  // A value out of range moves to the nearest limit and does not become the default: with limits 0
  // to 2, a stored 7 gives 2. Halves round away from zero, so 2.5 gives 3. Clamping is done on the
  // long long, before the narrowing to int.
  int whole(const QString &key, int def, int lo, int hi) const {
    const double n = clsMath().ToNumber(store_.get(key, rt::Variant(def)));
    const long long r = std::llround(n);
    return int(std::clamp<long long>(r, lo, hi));
  }
  // Takes the limits from the control that shows the option, so a loaded number fits its box. A
  // key missing from controlOf_ falls back to the general 0 to 999.
  int number(const QString &key, int def) const {
    const NumberRange r = rangeOf(controlOf_.value(key));
    return whole(key, def, r.minimum, r.maximum);
  }
  // Only the conversion is guarded: a value that can't be read as a boolean gives the default.
  bool flag(const QString &key, bool def) const {
    const rt::Variant v = store_.get(key, rt::Variant(def));
    try {
      return rt::CBool(v);
    } catch (...) {
      return def;
    }
  }
  // Minutes of the day; a text that is not a time shows the default.
  int time(const QString &key, const QString &def) const {
    const rt::Variant v = store_.get(key, rt::Variant(def));
    try {
      const double d = rt::CDate(v);
      const double frac = d - std::floor(d);
      // The date part is dropped and the fraction of the day scaled to minutes: 06:30 is 0.2708 of
      // a day, which gives 390. Rounding absorbs the inexact fraction, and the remainder turns a
      // time such as 23:59:40, which rounds to 1440, into 0, keeping the result within 0 to 1439.
      return int(std::llround(frac * 1440.0)) % 1440;
    } catch (...) {
      const double d = rt::CDate(rt::Variant(def));
      return int(std::llround((d - std::floor(d)) * 1440.0)) % 1440;
    }
  }
  QString text(const QString &key) const {
    return rt::TextOf(store_.get(key, rt::Variant(QString())));
  }
  // Memo options go through getMemo; triggerWrites sets the memo flag for the same option, and the
  // two must stay in step.
  QString memo(const QString &key) const { return store_.getMemo(key, rt::Variant(QString())); }

private:
  const OptionAccess &store_;
  // Links each numeric option to its control, so that rangeOf stays the one place for the limits.
  // Every key passed to number should have an entry here.
  const QHash<QString, QString> controlOf_ = {
      {QStringLiteral("TriggerDailyInterval"), QStringLiteral("numDailyInterval")},
      {QStringLiteral("TriggerWeeklyInterval"), QStringLiteral("numWeeklyInterval")},
      {QStringLiteral("TriggerMonthlySetDay"), QStringLiteral("numMonthlySetDay")},
      {QStringLiteral("TriggerMonthlySetInterval"), QStringLiteral("numMonthlySetInterval")},
      {QStringLiteral("TriggerMonthlyDetermineInterval"),
       QStringLiteral("numMonthlyDetermineInterval")},
      {QStringLiteral("TriggerYearlySetDay"), QStringLiteral("numYearlySetDay")},
      {QStringLiteral("TriggerEveryXMinutesInterval"), QStringLiteral("numEveryXMinutes")},
      {QStringLiteral("TriggerPOP3Port"), QStringLiteral("numPOP3Port")},
      {QStringLiteral("TriggerPOP3Minutes"), QStringLiteral("numPOP3Minutes")},
      {QStringLiteral("ErrorRetryMinutes"), QStringLiteral("numErrorRetryMinutes")},
  };
};

// Shared by load and triggerWrites so both use the same names; n runs from 1 to 7, while
// weeklyDays is indexed from 0.
QString weekdayKey(int n) {
  return QStringLiteral("TriggerWeeklyDay") + QString::number(n);
}

} // namespace

// The reverse of Reader::time: 390 minutes become 390 / 1440.0 of a day and then "06:30". The
// divisor must be floating point, as integer division would give 0 for every time of the day.
QString timeText(int minutes) {
  return rt::Format(rt::Variant::fromDate(minutes / 1440.0), QStringLiteral("Hh:Mm"));
}

// Reads the options of all periods and kinds the variant has, not just the chosen one, so the
// other pages show their stored values too. What the variant or withErrorPage leaves out keeps the
// defaults of ScheduleSettings.
ScheduleSettings load(const OptionAccess &store, const ScheduleVariant &variant,
                      bool withErrorPage) {
  const Reader r(store);
  ScheduleSettings s;
  if (variant.triggerKinds) {
    s.triggerKind = r.whole(QStringLiteral("TriggerType"), 1, 0, 2);
  } else {
    s.triggerKind = 0;
  }
  s.periodDay = r.whole(QStringLiteral("TriggerPeriodDay"), 0, 0, 3);
  // A process that stores no time runs at the run's default (midnight): the
  // box shows that, not the 06:00 a new process starts with.
  s.periodTime = r.time(QStringLiteral("TriggerPeriodTime"), QStringLiteral("00:00"));
  s.dailyInterval = r.number(QStringLiteral("TriggerDailyInterval"), 1);
  s.weeklyInterval = r.number(QStringLiteral("TriggerWeeklyInterval"), 1);
  for (int n = 1; n <= 7; ++n) {
    // With nothing stored, days 1 to 5 are on and 6 and 7 off.
    s.weeklyDays[n - 1] = r.flag(weekdayKey(n), n <= 5);
  }
  s.monthlyType = r.whole(QStringLiteral("TriggerMonthlyType"), 0, 0, 1);
  s.monthlySetDay = r.number(QStringLiteral("TriggerMonthlySetDay"), 1);
  s.monthlySetInterval = r.number(QStringLiteral("TriggerMonthlySetInterval"), 1);
  s.monthlyDetermineWeek = r.whole(QStringLiteral("TriggerMonthlyDetermineWeek"), 1, 1, 5);
  s.monthlyDetermineDay = r.whole(QStringLiteral("TriggerMonthlyDetermineDay"), 8, 1, 10);
  s.monthlyDetermineInterval = r.number(QStringLiteral("TriggerMonthlyDetermineInterval"), 1);
  s.yearlyType = r.whole(QStringLiteral("TriggerYearlyType"), 0, 0, 1);
  s.yearlySetMonth = r.whole(QStringLiteral("TriggerYearlySetMonth"), 1, 1, 12);
  // A stored day is shown as stored: the month rule applies to choices only.
  s.yearlySetDay = r.number(QStringLiteral("TriggerYearlySetDay"), 1);
  s.yearlyDetermineWeek = r.whole(QStringLiteral("TriggerYearlyDetermineWeek"), 1, 1, 5);
  s.yearlyDetermineDay = r.whole(QStringLiteral("TriggerYearlyDetermineDay"), 8, 1, 10);
  s.yearlyDetermineMonth = r.whole(QStringLiteral("TriggerYearlyDetermineMonth"), 1, 1, 12);
  if (variant.triggerKinds) {
    s.everyXMinutes = r.number(QStringLiteral("TriggerEveryXMinutesInterval"), 60);
    s.everyXStartTime =
        r.time(QStringLiteral("TriggerEveryXMinutesStartTime"), QStringLiteral("00:00"));
    s.everyXEndTime =
        r.time(QStringLiteral("TriggerEveryXMinutesEndTime"), QStringLiteral("23:59"));

    Pop3TriggerSettings &p = s.pop3;
    p.server = r.text(QStringLiteral("TriggerPOP3Server"));
    p.userId = r.text(QStringLiteral("TriggerPOP3UserID"));
    const QString stored = r.text(QStringLiteral("TriggerPOP3Password"));
    // The tag is kept next to the placeholder so that saving an untouched password writes back the
    // same value.
    p.passwordTag = stored;
    p.passwordText = stored.isEmpty() ? QString() : passwordPlaceholder();
    p.sslType = r.whole(QStringLiteral("TriggerPOP3SSLType"), 0, 0, 1);
    p.port = r.number(QStringLiteral("TriggerPOP3Port"), 110);
    p.minutes = r.number(QStringLiteral("TriggerPOP3Minutes"), 5);
    p.startTime = r.time(QStringLiteral("TriggerPOP3StartTime"), QStringLiteral("00:00"));
    p.endTime = r.time(QStringLiteral("TriggerPOP3EndTime"), QStringLiteral("23:59"));
    p.validDomains = r.memo(QStringLiteral("TriggerPOP3ValidEmailDomains"));
    p.subject = r.text(QStringLiteral("TriggerPOP3EmailSubject"));
    p.subjectMatch = r.whole(QStringLiteral("TriggerPOP3EmailSubjectMatch"), 0, 0, 1);
    p.specialRules = r.whole(QStringLiteral("TriggerPOP3SpecialRules"), 0, 0, 2);
    p.autoDelete = r.flag(QStringLiteral("TriggerPOP3AutoDelete"), false);
  }
  if (withErrorPage) {
    s.errorAction = r.whole(QStringLiteral("ErrorAction"), 0, 0, 1);
    s.errorRetryMinutes = r.number(QStringLiteral("ErrorRetryMinutes"), 5);
    s.errorEmailTo = r.text(QStringLiteral("ErrorEmailTo"));
  }
  return s;
}

// Changes the settings in place, so the boxes can show the same trimmed text that triggerWrites
// would store.
void trimPop3(ScheduleSettings &s) {
  s.pop3.server = s.pop3.server.trimmed();
  s.pop3.userId = s.pop3.userId.trimmed();
  if (s.pop3.passwordText != passwordPlaceholder()) {
    s.pop3.passwordText = s.pop3.passwordText.trimmed();
  }
}

// Reports the first failure only, as the control to go to and the message to show; no value means
// the settings passed. Only the chosen kind is checked, so an incomplete page of another kind
// doesn't block saving.
std::optional<ScheduleCheckFailure> check(const ScheduleSettings &s,
                                          const ScheduleVariant &variant) {
  const int kind = variant.triggerKinds ? s.triggerKind : 0;
  const QString endAfterStart = QStringLiteral("The end time must be later than the start time.");
  if (kind == 0 && s.periodDay == 1 &&
      std::none_of(s.weeklyDays.begin(), s.weeklyDays.end(), [](bool b) { return b; })) {
    return ScheduleCheckFailure{QStringLiteral("lstWeeklyDays"),
                                QStringLiteral("Please select one or more days of the week.\r\n"
                                               "This is a required field.")};
  }
  if (kind == 0 && s.periodDay == 2 && s.monthlyType == 0 && s.monthlySetInterval < 1) {
    // Every 0 months would never move the next run on.
    return ScheduleCheckFailure{QStringLiteral("numMonthlySetInterval"),
                                QStringLiteral("Please enter an interval of 1 to 999 months.")};
  }
  // Both are minutes of the same day, so a window can't run past midnight: 22:00 to 06:00 compares
  // 360 with 1320 and is refused. Equal times are refused as well.
  if (kind == 1 && s.everyXEndTime <= s.everyXStartTime) {
    return ScheduleCheckFailure{QStringLiteral("timEveryXMinutesEndTime"), endAfterStart};
  }
  if (kind == 2) {
    const QString required =
        QStringLiteral("\r\nIt is a required field if you are using a POP3 e-mail trigger.");
    if (s.pop3.server.trimmed().isEmpty()) {
      return ScheduleCheckFailure{QStringLiteral("txtPOP3Server"),
                                  QStringLiteral("Please enter a POP3 Server.") + required};
    }
    if (s.pop3.userId.trimmed().isEmpty()) {
      return ScheduleCheckFailure{QStringLiteral("txtPOP3UserID"),
                                  QStringLiteral("Please enter a POP3 User ID.") + required};
    }
    if (s.pop3.passwordText.trimmed().isEmpty()) {
      return ScheduleCheckFailure{QStringLiteral("txtPOP3Password"),
                                  QStringLiteral("Please enter a POP3 Password.") + required};
    }
    if (s.pop3.endTime <= s.pop3.startTime) {
      return ScheduleCheckFailure{QStringLiteral("timPOP3EndTime"), endAfterStart};
    }
  }
  return std::nullopt;
}

// Lists only the options of the chosen kind, and within the calendar only those of the chosen
// period and sub-type. A switch from weekly to daily therefore puts no weekly keys in the list.
QList<OptionWrite> triggerWrites(const ScheduleSettings &s, const ScheduleVariant &variant) {
  QList<OptionWrite> w;
  auto put = [&w](const char *key, const rt::Variant &v, bool memo = false) {
    w.append({QString::fromLatin1(key), v, memo});
  };
  const int kind = variant.triggerKinds ? s.triggerKind : 0;
  if (variant.triggerKinds) {
    put("TriggerType", kind);
  }
  if (kind == 1) {
    put("TriggerEveryXMinutesInterval", s.everyXMinutes);
    put("TriggerEveryXMinutesStartTime", timeText(s.everyXStartTime));
    put("TriggerEveryXMinutesEndTime", timeText(s.everyXEndTime));
  } else if (kind == 2) {
    const Pop3TriggerSettings &p = s.pop3;
    put("TriggerPOP3Server", p.server.trimmed());
    put("TriggerPOP3UserID", p.userId.trimmed());
    put("TriggerPOP3Password", p.passwordForSave());
    put("TriggerPOP3SSLType", p.sslType);
    put("TriggerPOP3Port", p.port);
    put("TriggerPOP3Minutes", p.minutes);
    put("TriggerPOP3StartTime", timeText(p.startTime));
    put("TriggerPOP3EndTime", timeText(p.endTime));
    put("TriggerPOP3ValidEmailDomains", p.validDomains.trimmed(), true);
    put("TriggerPOP3EmailSubject", p.subject.trimmed());
    put("TriggerPOP3EmailSubjectMatch", p.subjectMatch);
    if (variant.pop3SpecialRules) {
      put("TriggerPOP3SpecialRules", p.specialRules);
    }
    put("TriggerPOP3AutoDelete", p.autoDelete);
  } else if (kind == 0) {
    put("TriggerPeriodTime", timeText(s.periodTime));
    put("TriggerPeriodDay", s.periodDay);
    switch (s.periodDay) {
    case 0:
      put("TriggerDailyInterval", s.dailyInterval);
      break;
    case 1:
      put("TriggerWeeklyInterval", s.weeklyInterval);
      for (int n = 1; n <= 7; ++n) {
        // All seven days are written, the unticked ones as false, because load would take a
        // missing day 1 to 5 as ticked.
        w.append({weekdayKey(n), rt::Variant(s.weeklyDays[n - 1]), false});
      }
      break;
    case 2:
      put("TriggerMonthlyType", s.monthlyType);
      if (s.monthlyType == 0) {
        put("TriggerMonthlySetDay", s.monthlySetDay);
        put("TriggerMonthlySetInterval", s.monthlySetInterval);
      } else {
        put("TriggerMonthlyDetermineWeek", s.monthlyDetermineWeek);
        put("TriggerMonthlyDetermineDay", s.monthlyDetermineDay);
        put("TriggerMonthlyDetermineInterval", s.monthlyDetermineInterval);
      }
      break;
    case 3:
      put("TriggerYearlyType", s.yearlyType);
      if (s.yearlyType == 0) {
        put("TriggerYearlySetMonth", s.yearlySetMonth);
        put("TriggerYearlySetDay", s.yearlySetDay);
      } else {
        put("TriggerYearlyDetermineWeek", s.yearlyDetermineWeek);
        put("TriggerYearlyDetermineDay", s.yearlyDetermineDay);
        put("TriggerYearlyDetermineMonth", s.yearlyDetermineMonth);
      }
      break;
    default:
      break;
    }
  }
  return w;
}

// All three are written whichever action is chosen, unlike the trigger options, so the retry
// minutes and address are kept when the action changes.
QList<OptionWrite> errorWrites(const ScheduleSettings &s) {
  return {{QStringLiteral("ErrorAction"), rt::Variant(s.errorAction), false},
          {QStringLiteral("ErrorRetryMinutes"), rt::Variant(s.errorRetryMinutes), false},
          {QStringLiteral("ErrorEmailTo"), rt::Variant(s.errorEmailTo.trimmed()), false}};
}

} // namespace schedulemodel

} // namespace setupkit
