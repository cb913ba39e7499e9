#pragma once
// The schedule of a process as its setup dialog edits it: the trigger kind
// with its calendar, every-X-minutes and POP3 pages, and the action after a
// failed run. Free of windows and tables: it is filled from a process's
// stored Trigger* and Error* options, checked, and turned back into the
// ordered option writes of a save. The schedule editor widget only shows it.
#include "setupkit/OptionAccess.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace setupkit {

// What differs between the dialogs that carry the editor.
struct ScheduleVariant {
  // Exports, imports and reports choose a trigger kind (tabTrigger) and
  // store TriggerType; purchase orders have the calendar only.
  bool triggerKinds = true;
  // The caption of tabTrigger's page 1 ("&Watch for File" for imports).
  QString everyXMinutesCaption = QStringLiteral("Every x &Minutes");
  // The tool tips name what is processed: "export", "report", "import" or
  // "purchase orders".
  QString subject = QStringLiteral("export");
  // The POP3 trigger's special conditions list is offered and its choice
  // stored (TriggerPOP3SpecialRules): reports only.
  bool pop3SpecialRules = false;

  static ScheduleVariant exports();
  static ScheduleVariant imports();
  static ScheduleVariant reports();
  static ScheduleVariant purchaseOrders();
};

// The 30 asterisks that stand in the password box for a stored password.
QString passwordPlaceholder();
// Whether a password box's text can be saved: the placeholder and the "Not
// Applicable" text keep what is stored; a typed password must hold only
// characters the stored form reads back, else a run would find no password
// and write its file unprotected.
bool passwordStorable(const QString &boxText);
// The second line of the message that refuses such a password.
QString unstorablePasswordReason();

struct Pop3TriggerSettings {
  QString server;
  QString userId;
  // The password box: its text and the stored, still encrypted value it
  // stands for while the text is the placeholder.
  QString passwordText;
  QString passwordTag;
  int sslType = 0; // 0 None, 1 SSL
  int port = 110;
  int minutes = 5;
  int startTime = 0;  // minutes of the day
  int endTime = 1439; // 23:59
  QString validDomains;
  QString subject;
  int subjectMatch = 0;
  int specialRules = 0; // written where the variant offers the list
  bool autoDelete = false;

  // Whether Test POP3 can run: server, user ID and password hold more than
  // blanks (the placeholder counts as a password).
  bool testEnabled() const;
  // The password the test logs in with: the stored one decrypted while the
  // box shows the placeholder, else the typed text trimmed.
  QString passwordForTest() const;
  // The value a save stores: the stored value unchanged behind the
  // placeholder, else the typed text trimmed and encrypted.
  QString passwordForSave() const;
  // The port a change of the secure connection type puts into the port box.
  static int portForSslType(int sslType);
};

struct ScheduleSettings {
  int triggerKind = 1;  // TriggerKind: 0 calendar, 1 every X minutes, 2 POP3
  int periodDay = 0;    // TriggerPeriodDayCode
  int periodTime = 360; // minutes of the day: 06:00
  int dailyInterval = 1;
  int weeklyInterval = 1;
  std::array<bool, 7> weeklyDays{true, true, true, true, true, false, false}; // Monday first
  int monthlyType = 0;
  int monthlySetDay = 1;
  int monthlySetInterval = 1;
  int monthlyDetermineWeek = 1; // 1-4 first to fourth, 5 last
  int monthlyDetermineDay = 8;  // TriggerDetermineDayCode
  int monthlyDetermineInterval = 1;
  int yearlyType = 0;
  int yearlySetMonth = 1;
  int yearlySetDay = 1;
  int yearlyDetermineWeek = 1;
  int yearlyDetermineDay = 8;
  int yearlyDetermineMonth = 1;
  int everyXMinutes = 60;
  int everyXStartTime = 0;
  int everyXEndTime = 1439;
  Pop3TriggerSettings pop3;
  int errorAction = 0; // ErrorActionCode: 0 retry, 1 pause
  int errorRetryMinutes = 5;
  QString errorEmailTo;
};

// A check of a save that failed: the control to colour and focus, the
// message (style 48), and the page of the dialog it is on.
struct ScheduleCheckFailure {
  QString control;
  QString message;
};

// Ranges of the boxes (an interval of 0 months would never advance the
// next run, so every interval starts at 1).
struct NumberRange {
  int minimum;
  int maximum;
};
NumberRange rangeOf(const QString &control);

// The day of a fixed yearly date once its month is chosen: at most 29 in
// February (every year) and 30 in April, June, September and November.
int yearlyDayForMonth(int day, int month);

namespace schedulemodel {

// Reads every key of the schedule and error pages with its default, whatever
// the trigger kind, so that all pages show what is stored. Values outside
// their controls are brought inside them.
ScheduleSettings load(const OptionAccess &store, const ScheduleVariant &variant,
                      bool withErrorPage = true);

// The checks of a save, made only for an enabled process, in their order:
// the weekly days, the every-X-minutes window, then the POP3 fields.
std::optional<ScheduleCheckFailure> check(const ScheduleSettings &s,
                                          const ScheduleVariant &variant);
// Trims the POP3 texts as the checks leave them in their boxes.
void trimPop3(ScheduleSettings &s);

// The schedule's writes in their order: TriggerType, then only the keys of
// the current kind, period and sub-type; the others keep their rows.
QList<OptionWrite> triggerWrites(const ScheduleSettings &s, const ScheduleVariant &variant);
// The error page's writes, which a save makes later.
QList<OptionWrite> errorWrites(const ScheduleSettings &s);

// A time of day as the stores keep it ("Hh:Mm" with the regional separator).
QString timeText(int minutes);

} // namespace schedulemodel

} // namespace setupkit
