#pragma once
// The schedule editor of the setup dialogs: the Trigger page (the calendar,
// every-X-minutes and POP3 e-mail pages of tabTrigger, or the calendar alone
// for the purchase orders) and the Error page, with the controls named as
// the dialogs know them. It shows and collects a ScheduleSettings; the
// rules of the pages (frames by period and sub-type, the month's day limit,
// the port by connection type, Test POP3's enabling, the tab marks) run as
// the user changes the controls. Every change calls formDirty, except while
// a dialog fills the pages.
#include "platform/transfer/CurlPump.h"
#include "setupkit/ScheduleModel.h"

#include <QIcon>

#include <QObject>
#include <QPointer>
#include <functional>

class QButtonGroup;
class QComboBox;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

namespace setupkit {

class NumberEdit;
class TimeOfDayEdit;

class ScheduleEditor : public QObject {
  Q_OBJECT
public:
  ScheduleEditor(const ScheduleVariant &variant, QWidget *parent);
  ~ScheduleEditor() override;

  // The page for the dialog's Trigger tab and the frame for its Error tab.
  QWidget *triggerPage() const { return triggerPage_; }
  QWidget *errorPage() const { return errorPage_; }
  const ScheduleVariant &variant() const { return variant_; }

  // Fills every page (the dialog's loading: nothing is marked changed).
  void setSettings(const ScheduleSettings &s);
  ScheduleSettings settings() const;

  // While set, changes are not the user's and the page switch neither
  // freezes drawing nor lets events run.
  void setLoading(bool loading) { loading_ = loading; }
  bool isLoading() const { return loading_; }

  // A control of the pages by its name ("numEveryXMinutes", "optDayAndTime_1").
  QWidget *control(const QString &name) const;
  // The first control of the current trigger page: the chosen period's
  // option button, numEveryXMinutes, or txtPOP3Server.
  QWidget *focusTarget() const;
  // Enables the frames of the current trigger page only and marks the tabs.
  void pageSwitch();

  // Called on every change of the user.
  std::function<void()> formDirty;
  // The dialog's own work after a switch of the trigger page (its lists that
  // follow the trigger kind).
  std::function<void()> triggerPageSwitched;
  // Around Test POP3: the dialog disables its pages and shows the wait
  // cursor (true), and undoes that (false).
  std::function<void(bool busy)> testBusy;
  // The TLS settings the POP3 test verifies the server with.
  mdr::net::TlsSettings pop3Tls;

  // Runs Test POP3 with the boxes as they are and shows the outcome.
  void testPop3();

private:
  void buildTriggerPage(QWidget *page);
  QWidget *buildDayAndTime();
  QWidget *buildEveryXMinutes();
  QWidget *buildPop3();
  void buildErrorPage();
  void dirty();
  void periodRule();
  void monthlyRule();
  void yearlyRule();
  void monthRule();
  void errorActionRule();
  void sslRule();
  void pop3FieldsRule();
  void name(QWidget *w, const char *objectName, const QString &tip = QString());
  QString tip(const QString &text) const;

  ScheduleVariant variant_;
  bool loading_ = false;
  QWidget *triggerPage_ = nullptr;
  QWidget *errorPage_ = nullptr;
  QTabWidget *tabTrigger_ = nullptr;
  QStringList tabCaptions_;

  QGroupBox *fraDayAndTime_ = nullptr, *fraDaily_ = nullptr, *fraWeekly_ = nullptr,
            *fraMonthly_ = nullptr, *fraYearly_ = nullptr, *fraEveryXMinutes_ = nullptr,
            *fraPOP3Account_ = nullptr, *fraPOP3Timer_ = nullptr, *fraPOP3Rules_ = nullptr,
            *fraError_ = nullptr;
  QButtonGroup *optDayAndTime_ = nullptr, *optMonthlyType_ = nullptr, *optYearlyType_ = nullptr;
  TimeOfDayEdit *timDayAndTime_ = nullptr, *timEveryXMinutesStartTime_ = nullptr,
                *timEveryXMinutesEndTime_ = nullptr, *timPOP3StartTime_ = nullptr,
                *timPOP3EndTime_ = nullptr;
  NumberEdit *numDailyInterval_ = nullptr, *numWeeklyInterval_ = nullptr,
             *numMonthlySetDay_ = nullptr, *numMonthlySetInterval_ = nullptr,
             *numMonthlyDetermineInterval_ = nullptr, *numYearlySetDay_ = nullptr,
             *numEveryXMinutes_ = nullptr, *numPOP3Port_ = nullptr, *numPOP3Minutes_ = nullptr,
             *numErrorRetryMinutes_ = nullptr;
  QListWidget *lstWeeklyDays_ = nullptr;
  QComboBox *cmbMonthlyDetermineWeek_ = nullptr, *cmbMonthlyDetermineDay_ = nullptr,
            *cmbYearlySetMonth_ = nullptr, *cmbYearlyDetermineWeek_ = nullptr,
            *cmbYearlyDetermineDay_ = nullptr, *cmbYearlyDetermineMonth_ = nullptr,
            *cmbPOP3SSLType_ = nullptr, *cmbPOP3SubjectMatch_ = nullptr,
            *cmbPOP3SpecialConditions_ = nullptr, *cmbErrorAction_ = nullptr;
  QLineEdit *txtPOP3Server_ = nullptr, *txtPOP3UserID_ = nullptr, *txtPOP3Password_ = nullptr,
            *txtPOP3ValidDomains_ = nullptr, *txtPOP3Subject_ = nullptr,
            *txtErrorEmailTo_ = nullptr;
  QCheckBox *chkPOP3AutoDelete_ = nullptr;
  QPushButton *cmdTestPOP3_ = nullptr;
  QString passwordTag_;
};

// The small pictures of a trigger tab: a ticked box on the chosen kind, an
// empty one on the others.
QIcon checkedTabIcon();
QIcon uncheckedTabIcon();
// The marks of a destination tab: a green lamp while the destination is on,
// a red one while it is off.
QIcon greenMarkIcon();
QIcon redMarkIcon();

} // namespace setupkit
