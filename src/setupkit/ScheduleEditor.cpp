/*
 * Builds the trigger page and the error page of a schedule dialog and carries a ScheduleSettings
 * into their controls and back out. The constructor builds both pages, then loads default settings
 * through setSettings, which needs the controls to exist. User changes arrive through Qt signals,
 * which report to the dialog through dirty() and then run small rule methods that show, enable or
 * refill dependent controls. The loading_ flag keeps dirty() silent while setSettings fills the
 * controls. Without triggerKinds in the variant there is no tab widget, and the every-X-minutes
 * and POP3 controls are neither made nor read.
 */
#include "setupkit/ScheduleEditor.h"

#include "environment/modMsgBox.h"
#include "setupkit/ConnectionTests.h"
#include "setupkit/InputWidgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace setupkit {

namespace {

// Monday comes first, and the position is the index into ScheduleSettings::weeklyDays, so the
// order here decides which day a tick belongs to.
const QStringList kWeekdays = {QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                               QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                               QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                               QStringLiteral("Sunday")};
// Settings count these from 1 and the combo box from 0: a stored week of 5 selects index 4, Last.
// A new entry in the middle would change the meaning of stored numbers.
const QStringList kWeeks = {QStringLiteral("First"), QStringLiteral("Second"),
                            QStringLiteral("Third"), QStringLiteral("Fourth"),
                            QStringLiteral("Last")};
// Built from kWeekdays, so it has to stay below it: objects at namespace scope in one source file
// are initialised from top to bottom. Counted from 1 as the settings do, 1 to 7 are Monday to
// Sunday, 8 is Day, 9 Weekday and 10 Weekend Day.
const QStringList kDays = kWeekdays + QStringList{QStringLiteral("Day"), QStringLiteral("Weekday"),
                                                  QStringLiteral("Weekend Day")};
const QStringList kMonths = {
    QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
    QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
    QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
    QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};

// Draws on a transparent pixmap so that the tab's own background shows around the box; the tick is
// a three-point line laid over the same box, which keeps both states the same size.
QIcon boxIcon(bool ticked) {
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(1, 1, 11, 11);
  if (ticked) {
    p.setPen(QPen(QColor(0, 128, 0), 2));
    p.drawPolyline(QPolygonF({QPointF(3.5, 7), QPointF(6, 10), QPointF(11, 3.5)}));
  }
  return QIcon(pm);
}

QComboBox *list(QWidget *parent, const QStringList &entries) {
  auto *c = new QComboBox(parent);
  c->addItems(entries);
  return c;
}

// The id given to the group is the number the settings store and the rule methods compare with
// checkedId(), so it must match the meaning of the option and not merely its place on the page.
QRadioButton *radio(QWidget *parent, QButtonGroup *group, int id, const QString &caption) {
  auto *b = new QRadioButton(caption, parent);
  group->addButton(b, id);
  return b;
}

// A label whose text runs around a box ("E&very   Day(s)"): the words before
// and after the run of spaces, with the box between them; the access key
// of the caption leads to the box.
QWidget *around(QWidget *parent, const QString &caption, QWidget *box) {
  auto *w = new QWidget(parent);
  auto *h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  // Looks for two spaces in a row, so single spaces inside the words do not split the caption.
  // "E&very                 Day(s)" gives "E&very" before the box and "Day(s)" after it. With no
  // such run the whole caption stands before the box and no second label is made.
  const int gap = caption.indexOf(QStringLiteral("  "));
  const QString before = gap < 0 ? caption : caption.left(gap).trimmed();
  const QString after = gap < 0 ? QString() : caption.mid(gap).trimmed();
  auto *l1 = new QLabel(before, w);
  l1->setBuddy(box);
  h->addWidget(l1);
  // The box was created as a child of the group frame; from here it belongs to the wrapper, so it
  // moves and is deleted with it. control() still finds it, because findChild searches through all
  // levels.
  box->setParent(w);
  h->addWidget(box);
  if (!after.isEmpty()) {
    auto *l2 = new QLabel(after, w);
    l2->setBuddy(box);
    h->addWidget(l2);
  }
  h->addStretch(1);
  return w;
}

// The buddy is what makes the letter after the & in the caption move the focus to the control; a
// plain QLabel would only show the underline.
QLabel *label(QWidget *parent, const QString &caption, QWidget *buddy) {
  auto *l = new QLabel(caption, parent);
  l->setBuddy(buddy);
  return l;
}

} // namespace

QIcon checkedTabIcon() {
  // Drawn on the first call and kept, not at program start: a QPixmap needs a running
  // QGuiApplication, which namespace-scope initialisation would come before.
  static const QIcon icon = boxIcon(true);
  return icon;
}

QIcon uncheckedTabIcon() {
  static const QIcon icon = boxIcon(false);
  return icon;
}

namespace {

// A round lamp: lit from the upper left, with a darker rim.
QIcon lampIcon(const QColor &colour) {
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient light(QPointF(5, 5), 7, QPointF(4.5, 4.5));
  light.setColorAt(0, colour.lighter(170));
  light.setColorAt(1, colour);
  p.setPen(QPen(colour.darker(160), 1));
  p.setBrush(light);
  p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
  return QIcon(pm);
}

} // namespace

QIcon greenMarkIcon() {
  static const QIcon icon = lampIcon(QColor(0, 170, 0));
  return icon;
}

QIcon redMarkIcon() {
  static const QIcon icon = lampIcon(QColor(210, 0, 0));
  return icon;
}

// Both pages are children of the widget passed as parent, while the button groups belong to this
// object. The order matters: setSettings writes to controls of both pages, so it comes last.
ScheduleEditor::ScheduleEditor(const ScheduleVariant &variant, QWidget *parent)
    : QObject(parent), variant_(variant) {
  triggerPage_ = new QWidget(parent);
  triggerPage_->setObjectName(QStringLiteral("pageTrigger"));
  buildTriggerPage(triggerPage_);
  buildErrorPage();
  setSettings(ScheduleSettings{});
}

ScheduleEditor::~ScheduleEditor() = default;

// The object name is also the key by which control() finds the widget, so renaming one here
// changes what a caller has to ask for. An empty tip leaves the widget without a tooltip.
void ScheduleEditor::name(QWidget *w, const char *objectName, const QString &tipText) {
  w->setObjectName(QString::fromLatin1(objectName));
  if (!tipText.isEmpty()) {
    w->setToolTip(tipText);
  }
}

// The tips name what the dialog schedules: "the export is to be processed",
// "the purchase orders are to be processed".
QString ScheduleEditor::tip(const QString &text) const {
  const bool plural = variant_.subject == QLatin1String("purchase orders");
  QString t = text;
  // Three placeholders, because the verb and the plural depend on the subject. For "export", {the}
  // becomes "the export is", {them} "exports" and {it} "the export". For "purchase orders", which
  // is already plural, {them} adds no further s. {the} brings its own verb, so a text must not
  // write "is" or "are" after it, whereas after {them} it must.
  t.replace(QStringLiteral("{the}"), QStringLiteral("the ") + variant_.subject +
                                         (plural ? QStringLiteral(" are") : QStringLiteral(" is")));
  t.replace(QStringLiteral("{them}"),
            plural ? variant_.subject : variant_.subject + QStringLiteral("s"));
  t.replace(QStringLiteral("{it}"), QStringLiteral("the ") + variant_.subject);
  return t;
}

void ScheduleEditor::buildTriggerPage(QWidget *page) {
  auto *v = new QVBoxLayout(page);
  // With one kind of trigger the day and time page stands alone and tabTrigger_ is not created.
  // The methods that use it test it first and then treat the kind as 0; the controls of the other
  // two pages are guarded by the same variant flag in setSettings and settings().
  if (!variant_.triggerKinds) {
    v->addWidget(buildDayAndTime());
    return;
  }
  tabTrigger_ = new QTabWidget(page);
  tabTrigger_->setUsesScrollButtons(false);
  tabTrigger_->setObjectName(QStringLiteral("tabTrigger"));
  // The order of the tabs is the triggerKind of the settings: 0 day and time, 1 every X minutes, 2
  // POP3. pageSwitch writes the tab texts anew from this list, so a caption changed only on the
  // tab would be lost at the next switch.
  tabCaptions_ = {QStringLiteral("D&ay and Time"), variant_.everyXMinutesCaption,
                  QStringLiteral("&POP3 E-mail")};
  tabTrigger_->addTab(buildDayAndTime(), tabCaptions_[0]);
  tabTrigger_->addTab(buildEveryXMinutes(), tabCaptions_[1]);
  tabTrigger_->addTab(buildPop3(), tabCaptions_[2]);
  v->addWidget(tabTrigger_);
  // Connected after the tabs are added, since adding the first tab to an empty QTabWidget already
  // emits currentChanged; pageSwitch would then reach for frames of pages not yet built.
  connect(tabTrigger_, &QTabWidget::currentChanged, this, [this] {
    dirty();
    pageSwitch();
    if (triggerPageSwitched) {
      triggerPageSwitched();
    }
    // The focus moves only when the page is on the screen and the tabs can be used; otherwise a
    // switch made by the program could pull the focus from another page of the dialog.
    if (triggerPage_->isVisible() && tabTrigger_->isEnabled()) {
      if (QWidget *w = focusTarget()) {
        w->setFocus();
      }
    }
  });
}

QWidget *ScheduleEditor::buildDayAndTime() {
  auto *page = new QWidget;
  auto *h = new QHBoxLayout(page);
  fraDayAndTime_ = new QGroupBox(page);
  name(fraDayAndTime_, "fraDayAndTime");
  auto *g = new QGridLayout(fraDayAndTime_);
  optDayAndTime_ = new QButtonGroup(this);
  auto *lblDay = new QLabel(QStringLiteral("Day:"), fraDayAndTime_);
  lblDay->setObjectName(QStringLiteral("lblDayAndTimeDay"));
  g->addWidget(lblDay, 0, 0);
  const char *periodTips[] = {"daily", "weekly", "monthly", "yearly"};
  const QString periodCaptions[] = {QStringLiteral("Dai&ly"), QStringLiteral("&Weekly"),
                                    QStringLiteral("&Monthly"), QStringLiteral("&Yearly")};
  // The ids 0 to 3 are the periodDay of the settings, and periodRule picks the frame by the same
  // number, so captions, tips and frames have to keep one order. The buttons fill grid rows 1 to
  // 4, between the "Day:" label in row 0 and the time in row 5.
  for (int i = 0; i < 4; ++i) {
    QRadioButton *b = radio(fraDayAndTime_, optDayAndTime_, i, periodCaptions[i]);
    b->setObjectName(QStringLiteral("optDayAndTime_%1").arg(i));
    b->setToolTip(QStringLiteral("Select this option to schedule a %1 date and time")
                      .arg(QLatin1String(periodTips[i])));
    g->addWidget(b, 1 + i, 0, 1, 2);
  }
  timDayAndTime_ = new TimeOfDayEdit(fraDayAndTime_);
  name(timDayAndTime_, "timDayAndTime",
       tip(QStringLiteral(
           "Enter the scheduled time of day when {the} to be processed (24-hour clock)")));
  g->addWidget(label(fraDayAndTime_, QStringLiteral("T&ime:"), timDayAndTime_), 5, 0);
  g->addWidget(timDayAndTime_, 5, 1);
  // A taller page leaves its room below the rows, not between them: the
  // "Day:" label stays above its options.
  g->setRowStretch(6, 1);
  h->addWidget(fraDayAndTime_);

  // The four period frames share one place beside the day and time.
  auto *place = new QWidget(page);
  // A plain vertical layout serves as the shared place: a hidden widget takes no room in it, so
  // the one frame that periodRule leaves visible moves to the top.
  auto *stack = new QVBoxLayout(place);
  stack->setContentsMargins(0, 0, 0, 0);

  fraDaily_ = new QGroupBox(place);
  name(fraDaily_, "fraDaily");
  numDailyInterval_ = new NumberEdit(fraDaily_, 1, 999);
  name(numDailyInterval_, "numDailyInterval",
       tip(QStringLiteral(
           "Enter the scheduled interval in number of days for when {the} to be processed")));
  (new QVBoxLayout(fraDaily_))
      ->addWidget(
          around(fraDaily_, QStringLiteral("E&very                 Day(s)"), numDailyInterval_));

  fraWeekly_ = new QGroupBox(place);
  name(fraWeekly_, "fraWeekly");
  auto *wl = new QVBoxLayout(fraWeekly_);
  numWeeklyInterval_ = new NumberEdit(fraWeekly_, 1, 999);
  name(numWeeklyInterval_, "numWeeklyInterval",
       tip(QStringLiteral(
           "Enter the scheduled interval in number of weeks for when {the} to be processed")));
  lstWeeklyDays_ = new QListWidget(fraWeekly_);
  name(lstWeeklyDays_, "lstWeeklyDays",
       variant_.subject == QLatin1String("purchase orders")
           ? QStringLiteral("Select one or more days of the wek on which the purhcase orders are "
                            "to be processed")
           : tip(QStringLiteral(
                 "Select one or more days of the wek on which {the} to be processed")));
  // Constructing an item with the list as its parent appends it and hands it to the list. The
  // check state has to be set once for the box to appear at all; the user-checkable flag alone
  // shows none. Rows are added in kWeekdays order, so row i is weeklyDays[i].
  for (const QString &d : kWeekdays) {
    auto *item = new QListWidgetItem(d, lstWeeklyDays_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }
  auto *wrow = new QHBoxLayout;
  wrow->addWidget(label(fraWeekly_, QStringLiteral("E&very"), numWeeklyInterval_));
  wrow->addWidget(numWeeklyInterval_);
  wrow->addWidget(label(fraWeekly_, QStringLiteral("Week(s) &on"), lstWeeklyDays_));
  wrow->addStretch(1);
  wl->addLayout(wrow);
  wl->addWidget(lstWeeklyDays_);

  fraMonthly_ = new QGroupBox(place);
  name(fraMonthly_, "fraMonthly");
  auto *ml = new QGridLayout(fraMonthly_);
  // This group and optYearlyType_ are separate from the period's group, so choosing a monthly type
  // leaves the period and the yearly type as they were.
  optMonthlyType_ = new QButtonGroup(this);
  QRadioButton *m0 = radio(fraMonthly_, optMonthlyType_, 0, QStringLiteral("Day"));
  m0->setObjectName(QStringLiteral("optMonthlyType_0"));
  m0->setToolTip(tip(QStringLiteral(
      "Select this option to schedule {it} to be processed on a set fixed day each month")));
  QRadioButton *m1 = radio(fraMonthly_, optMonthlyType_, 1, QStringLiteral("Th&e"));
  m1->setObjectName(QStringLiteral("optMonthlyType_1"));
  m1->setToolTip(tip(QStringLiteral(
      "Select this option to schedule {it} to be processed on a set calculated day each month")));
  const QString dayTip =
      tip(QStringLiteral("Enter the scheduled day of the month on which {the} to be processed"));
  const QString monthsTip = tip(QStringLiteral(
      "Enter the scheduled interval in number of months for when {the} to be processed"));
  const QString weekTip = tip(QStringLiteral(
      "Select which week to use when determining the scheduled day on which to process {it}"));
  const QString whichDayTip = tip(QStringLiteral(
      "Select which day to use when determining the scheduled day on which to process {it}"));
  const QString monthTip =
      tip(QStringLiteral("Select the month during which {the} to be processed"));
  // Accepts up to 31 whatever the month, since a monthly schedule names no single month. Only the
  // yearly day is adjusted to a month, in monthRule.
  numMonthlySetDay_ = new NumberEdit(fraMonthly_, 1, 31);
  name(numMonthlySetDay_, "numMonthlySetDay", dayTip);
  // The lower limit of this interval is looked up through rangeOf by the control's name, unlike
  // the other intervals here, which start at a fixed 1. The upper limit is 999 as for them.
  numMonthlySetInterval_ =
      new NumberEdit(fraMonthly_, rangeOf(QStringLiteral("numMonthlySetInterval")).minimum, 999);
  name(numMonthlySetInterval_, "numMonthlySetInterval", monthsTip);
  cmbMonthlyDetermineWeek_ = list(fraMonthly_, kWeeks);
  name(cmbMonthlyDetermineWeek_, "cmbMonthlyDetermineWeek", weekTip);
  cmbMonthlyDetermineDay_ = list(fraMonthly_, kDays);
  name(cmbMonthlyDetermineDay_, "cmbMonthlyDetermineDay", whichDayTip);
  numMonthlyDetermineInterval_ = new NumberEdit(fraMonthly_, 1, 999);
  name(numMonthlyDetermineInterval_, "numMonthlyDetermineInterval", monthsTip);
  ml->addWidget(m0, 0, 0);
  ml->addWidget(numMonthlySetDay_, 0, 1);
  ml->addWidget(around(fraMonthly_, QStringLiteral("&of Every                  Month(s)"),
                       numMonthlySetInterval_),
                0, 2, 1, 2);
  ml->addWidget(m1, 1, 0);
  ml->addWidget(cmbMonthlyDetermineWeek_, 1, 1);
  ml->addWidget(cmbMonthlyDetermineDay_, 1, 2);
  // Each row's interval box its own letter: Alt+O for the first, Alt+F here.
  ml->addWidget(around(fraMonthly_, QStringLiteral("o&f Every                  Month(s)"),
                       numMonthlyDetermineInterval_),
                1, 3);

  fraYearly_ = new QGroupBox(place);
  name(fraYearly_, "fraYearly");
  auto *yl = new QGridLayout(fraYearly_);
  optYearlyType_ = new QButtonGroup(this);
  QRadioButton *y0 = radio(fraYearly_, optYearlyType_, 0, QStringLiteral("E&very"));
  y0->setObjectName(QStringLiteral("optYearlyType_0"));
  y0->setToolTip(tip(QStringLiteral(
      "Select this option to schedule {it} to be processed on a set fixed day each year")));
  QRadioButton *y1 = radio(fraYearly_, optYearlyType_, 1, QStringLiteral("Th&e"));
  y1->setObjectName(QStringLiteral("optYearlyType_1"));
  y1->setToolTip(tip(QStringLiteral(
      "Select this option to schedule {it} to be processed on a set calculated day each year")));
  cmbYearlySetMonth_ = list(fraYearly_, kMonths);
  name(cmbYearlySetMonth_, "cmbYearlySetMonth", monthTip);
  numYearlySetDay_ = new NumberEdit(fraYearly_, 1, 31);
  name(numYearlySetDay_, "numYearlySetDay", dayTip);
  cmbYearlyDetermineWeek_ = list(fraYearly_, kWeeks);
  name(cmbYearlyDetermineWeek_, "cmbYearlyDetermineWeek", weekTip);
  cmbYearlyDetermineDay_ = list(fraYearly_, kDays);
  name(cmbYearlyDetermineDay_, "cmbYearlyDetermineDay", whichDayTip);
  cmbYearlyDetermineMonth_ = list(fraYearly_, kMonths);
  name(cmbYearlyDetermineMonth_, "cmbYearlyDetermineMonth", monthTip);
  yl->addWidget(y0, 0, 0);
  yl->addWidget(cmbYearlySetMonth_, 0, 1);
  yl->addWidget(numYearlySetDay_, 0, 2);
  yl->addWidget(y1, 1, 0);
  yl->addWidget(cmbYearlyDetermineWeek_, 1, 1);
  yl->addWidget(cmbYearlyDetermineDay_, 1, 2);
  yl->addWidget(label(fraYearly_, QStringLiteral("&of"), cmbYearlyDetermineMonth_), 1, 3);
  yl->addWidget(cmbYearlyDetermineMonth_, 1, 4);

  for (QGroupBox *f : {fraDaily_, fraWeekly_, fraMonthly_, fraYearly_}) {
    stack->addWidget(f);
  }
  // The stretch takes the spare height below the visible frame, so a short one such as the daily
  // frame is not pulled to the height of the page.
  stack->addStretch(1);
  h->addWidget(place, 1);

  // idClicked comes from a user's click and not from setChecked, so these connections do not run
  // while settings are loaded; setSettings calls the three rules itself for that reason.
  connect(optDayAndTime_, &QButtonGroup::idClicked, this, [this] {
    dirty();
    periodRule();
  });
  connect(optMonthlyType_, &QButtonGroup::idClicked, this, [this] {
    dirty();
    monthlyRule();
  });
  connect(optYearlyType_, &QButtonGroup::idClicked, this, [this] {
    dirty();
    yearlyRule();
  });
  // This month alone runs monthRule, because it is the one paired with a day number; the month of
  // the calculated yearly day goes with a week and a weekday and needs no adjustment.
  connect(cmbYearlySetMonth_, qOverload<int>(&QComboBox::activated), this, [this] {
    dirty();
    monthRule();
  });
  for (QComboBox *c : {cmbMonthlyDetermineWeek_, cmbMonthlyDetermineDay_, cmbYearlyDetermineWeek_,
                       cmbYearlyDetermineDay_, cmbYearlyDetermineMonth_}) {
    connect(c, qOverload<int>(&QComboBox::activated), this, [this] { dirty(); });
  }
  // itemChanged also fires when the program sets a check state, as setSettings does for each of
  // the seven rows; the loading_ flag is what keeps those from marking the form as changed.
  connect(lstWeeklyDays_, &QListWidget::itemChanged, this, [this] { dirty(); });
  // valueChanged fires for changes by the program too. So when monthRule changes the yearly day
  // after a choice of month, dirty() runs a second time for one action, and the dialog's formDirty
  // has to bear repeated calls.
  for (NumberEdit *n : {numDailyInterval_, numWeeklyInterval_, numMonthlySetDay_,
                        numMonthlySetInterval_, numMonthlyDetermineInterval_, numYearlySetDay_}) {
    connect(n, &QSpinBox::valueChanged, this, [this] { dirty(); });
  }
  connect(timDayAndTime_, &QTimeEdit::timeChanged, this, [this] { dirty(); });
  return page;
}

QWidget *ScheduleEditor::buildEveryXMinutes() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  fraEveryXMinutes_ = new QGroupBox(page);
  name(fraEveryXMinutes_, "fraEveryXMinutes");
  auto *g = new QGridLayout(fraEveryXMinutes_);
  numEveryXMinutes_ = new NumberEdit(fraEveryXMinutes_, 1, 999);
  name(numEveryXMinutes_, "numEveryXMinutes",
       tip(QStringLiteral(
           "Enter the scheduled interval in minutes for when {the} to be processed")));
  // Nothing on this page compares the start time with the end time, and settings() returns both as
  // they stand; the checks of a schedule belong to CheckSchedule at the save.
  timEveryXMinutesStartTime_ = new TimeOfDayEdit(fraEveryXMinutes_);
  name(timEveryXMinutesStartTime_, "timEveryXMinutesStartTime",
       tip(QStringLiteral("Enter the daily start time after which {them} are to be processed")));
  timEveryXMinutesEndTime_ = new TimeOfDayEdit(fraEveryXMinutes_);
  name(timEveryXMinutesEndTime_, "timEveryXMinutesEndTime",
       tip(QStringLiteral("Enter the daily end time before which {them} are to be processed")));
  g->addWidget(around(fraEveryXMinutes_, QStringLiteral("E&very                  Minutes"),
                      numEveryXMinutes_),
               0, 0, 1, 2);
  g->addWidget(
      label(fraEveryXMinutes_, QStringLiteral("Da&ily Start Time:"), timEveryXMinutesStartTime_), 1,
      0);
  g->addWidget(timEveryXMinutesStartTime_, 1, 1);
  g->addWidget(
      label(fraEveryXMinutes_, QStringLiteral("Daily &End Time:"), timEveryXMinutesEndTime_), 2, 0);
  g->addWidget(timEveryXMinutesEndTime_, 2, 1);
  v->addWidget(fraEveryXMinutes_);
  v->addStretch(1);
  connect(numEveryXMinutes_, &QSpinBox::valueChanged, this, [this] { dirty(); });
  connect(timEveryXMinutesStartTime_, &QTimeEdit::timeChanged, this, [this] { dirty(); });
  connect(timEveryXMinutesEndTime_, &QTimeEdit::timeChanged, this, [this] { dirty(); });
  return page;
}

QWidget *ScheduleEditor::buildPop3() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *top = new QHBoxLayout;

  fraPOP3Account_ = new QGroupBox(page);
  name(fraPOP3Account_, "fraPOP3Account");
  auto *a = new QGridLayout(fraPOP3Account_);
  txtPOP3Server_ = new QLineEdit(fraPOP3Account_);
  name(txtPOP3Server_, "txtPOP3Server",
       QStringLiteral("Enter the domain name or IP address of the POP3 server (mail.example.com)"));
  // QLineEdit applies the limit to text set by the program as well. A stored value longer than 50
  // characters is cut when it is loaded, and settings() then returns the shortened text.
  txtPOP3Server_->setMaxLength(50);
  txtPOP3UserID_ = new QLineEdit(fraPOP3Account_);
  name(txtPOP3UserID_, "txtPOP3UserID",
       QStringLiteral("Enter the user ID required to connect to the POP3 server"));
  txtPOP3UserID_->setMaxLength(50);
  txtPOP3Password_ = new QLineEdit(fraPOP3Account_);
  name(txtPOP3Password_, "txtPOP3Password",
       QStringLiteral("Enter the password required to connect to the POP3 server"));
  txtPOP3Password_->setMaxLength(50);
  txtPOP3Password_->setEchoMode(QLineEdit::Password);
  // The index is the sslType of the settings, 0 for None and 1 for SSL, and sslRule passes the
  // same number to portForSslType. An entry added here also needs sslRule to let its index
  // through.
  cmbPOP3SSLType_ = list(fraPOP3Account_, {QStringLiteral("None"), QStringLiteral("SSL")});
  name(cmbPOP3SSLType_, "cmbPOP3SSLType",
       QStringLiteral(
           "Select the secure connection type if your server requires secure connections"));
  numPOP3Port_ = new NumberEdit(fraPOP3Account_, 0, 65535);
  name(numPOP3Port_, "numPOP3Port", QStringLiteral("Enter the POP3 port number"));
  cmdTestPOP3_ = new QPushButton(fraPOP3Account_);
  cmdTestPOP3_->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton));
  name(cmdTestPOP3_, "cmdTestPOP3",
       QStringLiteral("Click here to test the entered POP3 configuration"));
  // A push button in a QDialog is auto-default, so Enter could press it while it has the focus or
  // comes first in line; turned off, the test starts only when the button itself is operated.
  cmdTestPOP3_->setAutoDefault(false);
  a->addWidget(label(fraPOP3Account_, QStringLiteral("POP3 Ser&ver:"), txtPOP3Server_), 0, 0);
  a->addWidget(txtPOP3Server_, 0, 1);
  a->addWidget(label(fraPOP3Account_, QStringLiteral("POP3 User &ID:"), txtPOP3UserID_), 1, 0);
  a->addWidget(txtPOP3UserID_, 1, 1);
  a->addWidget(label(fraPOP3Account_, QStringLiteral("POP3 Pass&word:"), txtPOP3Password_), 2, 0);
  a->addWidget(txtPOP3Password_, 2, 1);
  a->addWidget(label(fraPOP3Account_, QStringLiteral("Secure Connection T&ype:"), cmbPOP3SSLType_),
               3, 0);
  a->addWidget(cmbPOP3SSLType_, 3, 1);
  a->addWidget(label(fraPOP3Account_, QStringLiteral("POP&3 Port:"), numPOP3Port_), 4, 0);
  a->addWidget(numPOP3Port_, 4, 1);
  a->addWidget(cmdTestPOP3_, 4, 2);
  top->addWidget(fraPOP3Account_, 1);

  fraPOP3Timer_ = new QGroupBox(page);
  name(fraPOP3Timer_, "fraPOP3Timer");
  auto *t = new QGridLayout(fraPOP3Timer_);
  numPOP3Minutes_ = new NumberEdit(fraPOP3Timer_, 1, 999);
  name(numPOP3Minutes_, "numPOP3Minutes",
       QStringLiteral("Enter the scheduled interval in minutes for when the POP3 account is to be "
                      "checked for a trigger e-mail"));
  timPOP3StartTime_ = new TimeOfDayEdit(fraPOP3Timer_);
  name(
      timPOP3StartTime_, "timPOP3StartTime",
      QStringLiteral("Enter the daily start time after which the POP3 account is to be checked for "
                     "a trigger e-mail"));
  timPOP3EndTime_ = new TimeOfDayEdit(fraPOP3Timer_);
  name(timPOP3EndTime_, "timPOP3EndTime",
       QStringLiteral("Enter the daily end time before which the POP3 account is to be checked for "
                      "a trigger e-mail"));
  t->addWidget(around(fraPOP3Timer_,
                      QStringLiteral("Chec&k POP3 Account Every                 Minutes"),
                      numPOP3Minutes_),
               0, 0, 1, 2);
  t->addWidget(label(fraPOP3Timer_, QStringLiteral("Dai&ly Start Time:"), timPOP3StartTime_), 1, 0);
  t->addWidget(timPOP3StartTime_, 1, 1);
  t->addWidget(label(fraPOP3Timer_, QStringLiteral("Daily &End Time:"), timPOP3EndTime_), 2, 0);
  t->addWidget(timPOP3EndTime_, 2, 1);
  top->addWidget(fraPOP3Timer_);
  v->addLayout(top);

  fraPOP3Rules_ = new QGroupBox(page);
  name(fraPOP3Rules_, "fraPOP3Rules");
  auto *r = new QGridLayout(fraPOP3Rules_);
  txtPOP3ValidDomains_ = new QLineEdit(fraPOP3Rules_);
  name(txtPOP3ValidDomains_, "txtPOP3ValidDomains",
       QStringLiteral("Enter a list of e-mail domains or e-mail addresses separated by semi-colons "
                      "that are considered valid for a trigger e-mail"));
  txtPOP3Subject_ = new QLineEdit(fraPOP3Rules_);
  name(txtPOP3Subject_, "txtPOP3Subject",
       QStringLiteral("Enter a subject line that is considered valid for a trigger e-mail"));
  txtPOP3Subject_->setMaxLength(120);
  // The index is stored as subjectMatch: 0 looks for the phrase within the subject, 1 wants the
  // whole subject to be equal. Swapping the entries would reverse the meaning of saved schedules.
  cmbPOP3SubjectMatch_ = list(
      fraPOP3Rules_, {QStringLiteral("Subject Line Must Contain the Above Phrase"),
                      QStringLiteral("Entire Subject Line Must Exactly Match the Above Phrase")});
  name(cmbPOP3SubjectMatch_, "cmbPOP3SubjectMatch",
       QStringLiteral("Select which rule to use when determining if a subject line is valid for a "
                      "trigger e-mail"));
  cmbPOP3SpecialConditions_ =
      list(fraPOP3Rules_,
           {QStringLiteral("None"), QStringLiteral("Require Customer Reference in E-mail Body"),
            QStringLiteral("Require Vendor Reference in E-mail Body")});
  name(cmbPOP3SpecialConditions_, "cmbPOP3SpecialConditions",
       QStringLiteral(
           "Select if there are any special conditions that must apply to trigger e-mails"));
  // Disabled, the box still takes the stored specialRules in setSettings and returns it in
  // settings(), so a value the user cannot change here is not reset by a save.
  cmbPOP3SpecialConditions_->setEnabled(variant_.pop3SpecialRules);
  chkPOP3AutoDelete_ = new QCheckBox(
      QStringLiteral("Automatically delete e-mails that do not match the above criteria"),
      fraPOP3Rules_);
  name(chkPOP3AutoDelete_, "chkPOP3AutoDelete",
       QStringLiteral("Check this box to automatically delete e-mails that do not match the above "
                      "criteria"));
  r->addWidget(label(fraPOP3Rules_, QStringLiteral("Valid Domain Names or E-mail Addresses:"),
                     txtPOP3ValidDomains_),
               0, 0);
  r->addWidget(txtPOP3ValidDomains_, 0, 1);
  r->addWidget(label(fraPOP3Rules_, QStringLiteral("Valid Email Su&bject Line:"), txtPOP3Subject_),
               1, 0);
  r->addWidget(txtPOP3Subject_, 1, 1);
  r->addWidget(label(fraPOP3Rules_, QStringLiteral("Subject Line Matching:"), cmbPOP3SubjectMatch_),
               2, 0);
  r->addWidget(cmbPOP3SubjectMatch_, 2, 1);
  r->addWidget(
      label(fraPOP3Rules_, QStringLiteral("Special Conditions:"), cmbPOP3SpecialConditions_), 3, 0);
  r->addWidget(cmbPOP3SpecialConditions_, 3, 1);
  r->addWidget(chkPOP3AutoDelete_, 4, 0, 1, 2);
  v->addWidget(fraPOP3Rules_);
  v->addStretch(1);

  // These three fields decide whether the test can be run, so each change in them checks the
  // button again. The fields for domains and subject below have no part in the test and only mark
  // the form.
  for (QLineEdit *e : {txtPOP3Server_, txtPOP3UserID_, txtPOP3Password_}) {
    connect(e, &QLineEdit::textChanged, this, [this] {
      dirty();
      pop3FieldsRule();
    });
  }
  for (QLineEdit *e : {txtPOP3ValidDomains_, txtPOP3Subject_}) {
    connect(e, &QLineEdit::textChanged, this, [this] { dirty(); });
  }
  // activated is sent for a choice by the user, even when the same entry is chosen again. Choosing
  // SSL a second time therefore replaces a port typed by hand, while loading settings leaves the
  // stored port alone.
  connect(cmbPOP3SSLType_, qOverload<int>(&QComboBox::activated), this, [this] {
    dirty();
    sslRule();
  });
  connect(cmbPOP3SubjectMatch_, qOverload<int>(&QComboBox::activated), this, [this] { dirty(); });
  connect(cmbPOP3SpecialConditions_, qOverload<int>(&QComboBox::activated), this,
          [this] { dirty(); });
  // clicked, unlike toggled, is not sent by setChecked, so loading a schedule does not reach this
  // connection.
  connect(chkPOP3AutoDelete_, &QCheckBox::clicked, this, [this] { dirty(); });
  for (NumberEdit *n : {numPOP3Port_, numPOP3Minutes_}) {
    connect(n, &QSpinBox::valueChanged, this, [this] { dirty(); });
  }
  for (TimeOfDayEdit *e : {timPOP3StartTime_, timPOP3EndTime_}) {
    connect(e, &QTimeEdit::timeChanged, this, [this] { dirty(); });
  }
  connect(cmdTestPOP3_, &QPushButton::clicked, this, [this] { testPop3(); });
  return page;
}

// Built for every variant, with or without trigger tabs. parent() returns a QObject, so the cast
// is needed to make the page a child of the same widget as the trigger page.
void ScheduleEditor::buildErrorPage() {
  errorPage_ = new QWidget(qobject_cast<QWidget *>(parent()));
  errorPage_->setObjectName(QStringLiteral("pageError"));
  auto *v = new QVBoxLayout(errorPage_);
  fraError_ = new QGroupBox(errorPage_);
  name(fraError_, "fraError");
  auto *g = new QGridLayout(fraError_);
  // The index is stored as errorAction; 0, the retry, is the one for which errorActionRule enables
  // the minutes.
  cmbErrorAction_ =
      list(fraError_, {QStringLiteral("Retry Process"), QStringLiteral("Pause Process")});
  name(cmbErrorAction_, "cmbErrorAction",
       QStringLiteral("Select the action to take when an error occurs"));
  numErrorRetryMinutes_ = new NumberEdit(fraError_, 1, 999);
  name(numErrorRetryMinutes_, "numErrorRetryMinutes",
       QStringLiteral(
           "Enter the number of minutes after which to retry the process if an error occurs"));
  txtErrorEmailTo_ = new QLineEdit(fraError_);
  txtErrorEmailTo_->setMaxLength(250);
  name(txtErrorEmailTo_, "txtErrorEmailTo",
       QStringLiteral("Enter one or more e-mail addresses separated by semi-colons to which error "
                      "reports for this process will be sent"));
  g->addWidget(label(fraError_, QStringLiteral("&Action on Error:"), cmbErrorAction_), 0, 0);
  g->addWidget(cmbErrorAction_, 0, 1);
  g->addWidget(around(fraError_,
                      QStringLiteral("Retry &Process in:                        Minutes"),
                      numErrorRetryMinutes_),
               1, 0, 1, 2);
  g->addWidget(label(fraError_, QStringLiteral("E-&mail Error Report to:"), txtErrorEmailTo_), 2,
               0);
  g->addWidget(txtErrorEmailTo_, 2, 1);
  v->addWidget(fraError_);
  v->addStretch(1);
  connect(cmbErrorAction_, qOverload<int>(&QComboBox::activated), this, [this] {
    dirty();
    errorActionRule();
  });
  connect(numErrorRetryMinutes_, &QSpinBox::valueChanged, this, [this] { dirty(); });
  connect(txtErrorEmailTo_, &QLineEdit::textChanged, this, [this] { dirty(); });
}

// The one way to the dialog's formDirty callback. It stays silent while setSettings runs, when
// spin boxes, time boxes, line edits and list items signal changes that are not the user's, and
// also when the dialog has set no callback.
void ScheduleEditor::dirty() {
  if (!loading_ && formDirty) {
    formDirty();
  }
}

// With no period chosen checkedId() is -1, no comparison holds and all four frames are hidden.
void ScheduleEditor::periodRule() {
  const int id = optDayAndTime_->checkedId();
  fraDaily_->setVisible(id == 0);
  fraWeekly_->setVisible(id == 1);
  fraMonthly_->setVisible(id == 2);
  fraYearly_->setVisible(id == 3);
}

// The fields of the type not chosen are disabled but keep their values, and settings() reads them
// too, so switching to the other type and back loses nothing that was typed.
void ScheduleEditor::monthlyRule() {
  const bool set = optMonthlyType_->checkedId() == 0;
  const bool determine = optMonthlyType_->checkedId() == 1;
  numMonthlySetDay_->setEnabled(set);
  numMonthlySetInterval_->setEnabled(set);
  cmbMonthlyDetermineWeek_->setEnabled(determine);
  cmbMonthlyDetermineDay_->setEnabled(determine);
  numMonthlyDetermineInterval_->setEnabled(determine);
}

void ScheduleEditor::yearlyRule() {
  const bool set = optYearlyType_->checkedId() == 0;
  const bool determine = optYearlyType_->checkedId() == 1;
  cmbYearlySetMonth_->setEnabled(set);
  numYearlySetDay_->setEnabled(set);
  cmbYearlyDetermineWeek_->setEnabled(determine);
  cmbYearlyDetermineDay_->setEnabled(determine);
  cmbYearlyDetermineMonth_->setEnabled(determine);
}

// The combo box counts from 0 and yearlyDayForMonth from 1: with February chosen, index 1, and 31
// in the day box, the call is yearlyDayForMonth(31, 2), and its result replaces the day. The old
// day is not remembered when the user goes back to a longer month.
void ScheduleEditor::monthRule() {
  numYearlySetDay_->setValue(
      yearlyDayForMonth(numYearlySetDay_->value(), cmbYearlySetMonth_->currentIndex() + 1));
}

void ScheduleEditor::errorActionRule() {
  numErrorRetryMinutes_->setEnabled(cmbErrorAction_->currentIndex() == 0);
}

void ScheduleEditor::sslRule() {
  const int i = cmbPOP3SSLType_->currentIndex();
  // currentIndex() is -1 when nothing is selected; the port then stays as it is.
  if (i == 0 || i == 1) {
    numPOP3Port_->setValue(Pop3TriggerSettings::portForSslType(i));
  }
}

// Fills a temporary settings object with just the three fields and asks testEnabled(), so the
// condition for a test lives in Pop3TriggerSettings and not in the editor.
void ScheduleEditor::pop3FieldsRule() {
  Pop3TriggerSettings p;
  p.server = txtPOP3Server_->text();
  p.userId = txtPOP3UserID_->text();
  p.passwordText = txtPOP3Password_->text();
  cmdTestPOP3_->setEnabled(p.testEnabled());
}

void ScheduleEditor::pageSwitch() {
  if (!tabTrigger_) {
    return;
  }
  // No freeze of the window around the switch: a window whose updates are
  // switched off and on again keeps the old page on the screen.
  const int page = tabTrigger_->currentIndex();
  // Disabling a frame does not overwrite what the rules set on its controls: Qt keeps a control's
  // own disabled state apart from its parent's. When the day and time tab returns, the fields
  // switched off by monthlyRule or yearlyRule are still off.
  for (QGroupBox *f : {fraDayAndTime_, fraDaily_, fraWeekly_, fraMonthly_, fraYearly_}) {
    f->setEnabled(page == 0);
  }
  fraEveryXMinutes_->setEnabled(page == 1);
  for (QGroupBox *f : {fraPOP3Account_, fraPOP3Timer_, fraPOP3Rules_}) {
    f->setEnabled(page == 2);
  }
  // The texts are built from tabCaptions_ and not from the current tab text, so the two leading
  // spaces do not pile up with each switch. A tab that can be used gets the spaces and a ticked or
  // empty box; a disabled one gets the bare caption and no icon.
  for (int i = 0; i < tabTrigger_->count(); ++i) {
    const QString caption = tabCaptions_.value(i).trimmed();
    if (tabTrigger_->isTabEnabled(i)) {
      tabTrigger_->setTabIcon(i, i == page ? checkedTabIcon() : uncheckedTabIcon());
      tabTrigger_->setTabText(i, QStringLiteral("  ") + caption);
    } else {
      tabTrigger_->setTabIcon(i, QIcon());
      tabTrigger_->setTabText(i, caption);
    }
  }
}

QWidget *ScheduleEditor::focusTarget() const {
  const int page = tabTrigger_ ? tabTrigger_->currentIndex() : 0;
  if (page == 1) {
    return numEveryXMinutes_;
  }
  if (page == 2) {
    return txtPOP3Server_;
  }
  // Gives the checked period button, from yearly down to weekly; the daily button is the fallback,
  // so a group with nothing checked still yields a target.
  for (int i = 3; i >= 1; --i) {
    if (optDayAndTime_->checkedId() == i) {
      return optDayAndTime_->button(i);
    }
  }
  return optDayAndTime_->button(0);
}

QWidget *ScheduleEditor::control(const QString &objectName) const {
  // The trigger page is searched before the error page, so a name used on both would give the
  // trigger page's widget; object names have to stay unique across the two. A name found on
  // neither gives nullptr, which the caller must expect.
  for (QWidget *root : {triggerPage_, errorPage_}) {
    if (root->objectName() == objectName) {
      return root;
    }
    if (QWidget *w = root->findChild<QWidget *>(objectName)) {
      return w;
    }
  }
  return nullptr;
}

void ScheduleEditor::setSettings(const ScheduleSettings &s) {
  // The earlier value is put back at the end instead of a plain false, so a call made while a load
  // is already going on does not end the silence too soon.
  const bool wasLoading = loading_;
  loading_ = true;
  if (tabTrigger_) {
    // Blocks the tab widget's own signal, so the switch neither calls triggerPageSwitched nor
    // moves the focus; the page still changes, because the tab bar inside is not blocked.
    // pageSwitch is called by hand below for the frames and icons the handler would have set.
    const QSignalBlocker block(tabTrigger_);
    tabTrigger_->setCurrentIndex(s.triggerKind);
  }
  pageSwitch();
  // periodDay must be 0 to 3, and monthlyType and yearlyType further down 0 or 1: button() returns
  // a null pointer for an id that is not in the group.
  optDayAndTime_->button(s.periodDay)->setChecked(true);
  periodRule();
  timDayAndTime_->setMinutes(s.periodTime);
  numDailyInterval_->setValue(s.dailyInterval);
  numWeeklyInterval_->setValue(s.weeklyInterval);
  for (int i = 0; i < 7; ++i) {
    lstWeeklyDays_->item(i)->setCheckState(s.weeklyDays[i] ? Qt::Checked : Qt::Unchecked);
  }
  lstWeeklyDays_->setCurrentRow(-1);
  optMonthlyType_->button(s.monthlyType)->setChecked(true);
  monthlyRule();
  numMonthlySetDay_->setValue(s.monthlySetDay);
  numMonthlySetInterval_->setValue(s.monthlySetInterval);
  // Weeks, days and months are stored from 1 and shown from 0. A stored 0 becomes index -1, which
  // leaves the box without a selection, and settings() turns that into 0 again.
  cmbMonthlyDetermineWeek_->setCurrentIndex(s.monthlyDetermineWeek - 1);
  cmbMonthlyDetermineDay_->setCurrentIndex(s.monthlyDetermineDay - 1);
  numMonthlyDetermineInterval_->setValue(s.monthlyDetermineInterval);
  optYearlyType_->button(s.yearlyType)->setChecked(true);
  yearlyRule();
  cmbYearlySetMonth_->setCurrentIndex(s.yearlySetMonth - 1);
  numYearlySetDay_->setValue(s.yearlySetDay);
  cmbYearlyDetermineWeek_->setCurrentIndex(s.yearlyDetermineWeek - 1);
  cmbYearlyDetermineDay_->setCurrentIndex(s.yearlyDetermineDay - 1);
  cmbYearlyDetermineMonth_->setCurrentIndex(s.yearlyDetermineMonth - 1);
  if (variant_.triggerKinds) {
    numEveryXMinutes_->setValue(s.everyXMinutes);
    timEveryXMinutesStartTime_->setMinutes(s.everyXStartTime);
    timEveryXMinutesEndTime_->setMinutes(s.everyXEndTime);
    const Pop3TriggerSettings &p = s.pop3;
    txtPOP3Server_->setText(p.server);
    txtPOP3UserID_->setText(p.userId);
    txtPOP3Password_->setText(p.passwordText);
    // No control shows the tag; it waits in passwordTag_ and settings() hands it back beside the
    // password text, whether or not that text was edited meanwhile.
    passwordTag_ = p.passwordTag;
    pop3FieldsRule();
    // The connection type first, then the port: a stored port stays.
    cmbPOP3SSLType_->setCurrentIndex(p.sslType);
    numPOP3Port_->setValue(p.port);
    numPOP3Minutes_->setValue(p.minutes);
    timPOP3StartTime_->setMinutes(p.startTime);
    timPOP3EndTime_->setMinutes(p.endTime);
    txtPOP3ValidDomains_->setText(p.validDomains);
    txtPOP3Subject_->setText(p.subject);
    cmbPOP3SubjectMatch_->setCurrentIndex(p.subjectMatch);
    cmbPOP3SpecialConditions_->setCurrentIndex(p.specialRules);
    chkPOP3AutoDelete_->setChecked(p.autoDelete);
  }
  cmbErrorAction_->setCurrentIndex(s.errorAction);
  // setCurrentIndex does not send activated, so the rule has to be called here for the minutes box
  // to match the loaded action.
  errorActionRule();
  numErrorRetryMinutes_->setValue(s.errorRetryMinutes);
  txtErrorEmailTo_->setText(s.errorEmailTo);
  loading_ = wasLoading;
}

// Reads the fields of every period and type, not only the chosen ones, so disabled or hidden
// values survive a load and a save.
ScheduleSettings ScheduleEditor::settings() const {
  ScheduleSettings s;
  s.triggerKind = tabTrigger_ ? tabTrigger_->currentIndex() : 0;
  // checkedId() is -1 when no button is checked; max turns that into 0, the first option, which
  // setSettings can load again.
  s.periodDay = std::max(0, optDayAndTime_->checkedId());
  s.periodTime = timDayAndTime_->minutes();
  s.dailyInterval = numDailyInterval_->value();
  s.weeklyInterval = numWeeklyInterval_->value();
  for (int i = 0; i < 7; ++i) {
    s.weeklyDays[i] = lstWeeklyDays_->item(i)->checkState() == Qt::Checked;
  }
  s.monthlyType = std::max(0, optMonthlyType_->checkedId());
  s.monthlySetDay = numMonthlySetDay_->value();
  s.monthlySetInterval = numMonthlySetInterval_->value();
  s.monthlyDetermineWeek = cmbMonthlyDetermineWeek_->currentIndex() + 1;
  s.monthlyDetermineDay = cmbMonthlyDetermineDay_->currentIndex() + 1;
  s.monthlyDetermineInterval = numMonthlyDetermineInterval_->value();
  s.yearlyType = std::max(0, optYearlyType_->checkedId());
  s.yearlySetMonth = cmbYearlySetMonth_->currentIndex() + 1;
  s.yearlySetDay = numYearlySetDay_->value();
  s.yearlyDetermineWeek = cmbYearlyDetermineWeek_->currentIndex() + 1;
  s.yearlyDetermineDay = cmbYearlyDetermineDay_->currentIndex() + 1;
  s.yearlyDetermineMonth = cmbYearlyDetermineMonth_->currentIndex() + 1;
  // Without the trigger tabs these controls do not exist, and the minutes and POP3 parts come back
  // with the defaults of a new ScheduleSettings, not with the values setSettings was given.
  if (variant_.triggerKinds) {
    s.everyXMinutes = numEveryXMinutes_->value();
    s.everyXStartTime = timEveryXMinutesStartTime_->minutes();
    s.everyXEndTime = timEveryXMinutesEndTime_->minutes();
    Pop3TriggerSettings &p = s.pop3;
    p.server = txtPOP3Server_->text();
    p.userId = txtPOP3UserID_->text();
    p.passwordText = txtPOP3Password_->text();
    p.passwordTag = passwordTag_;
    p.sslType = cmbPOP3SSLType_->currentIndex();
    p.port = numPOP3Port_->value();
    p.minutes = numPOP3Minutes_->value();
    p.startTime = timPOP3StartTime_->minutes();
    p.endTime = timPOP3EndTime_->minutes();
    p.validDomains = txtPOP3ValidDomains_->text();
    p.subject = txtPOP3Subject_->text();
    p.subjectMatch = cmbPOP3SubjectMatch_->currentIndex();
    p.specialRules = cmbPOP3SpecialConditions_->currentIndex();
    p.autoDelete = chkPOP3AutoDelete_->isChecked();
  }
  s.errorAction = cmbErrorAction_->currentIndex();
  s.errorRetryMinutes = numErrorRetryMinutes_->value();
  s.errorEmailTo = txtErrorEmailTo_->text();
  return s;
}

void ScheduleEditor::testPop3() {
  // Takes the values from the screen, so the test covers changes not yet saved. The password goes
  // through passwordForTest() instead of being copied from the text box.
  const Pop3TriggerSettings p = settings().pop3;
  Pop3TestInput in;
  in.server = p.server;
  in.userId = p.userId;
  in.password = p.passwordForTest();
  in.sslType = p.sslType;
  in.port = p.port;
  in.tls = pop3Tls;
  // Override cursors are stacked, so this call needs its one restoreOverrideCursor below; an early
  // return between the two would leave the wait cursor on the whole application.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (testBusy) {
    testBusy(true);
  }
  const TestOutcome out = RunPop3Test(in);
  QApplication::restoreOverrideCursor();
  // testBusy(false) runs once on either path, but at different times: after a passed test before
  // the message is shown, after a failed one only when the message call has returned. The callback
  // is optional, hence the test before each call.
  if (out.passed && testBusy) {
    testBusy(false);
  }
  modMsgBox::MsgBox(out.message, out.style);
  if (!out.passed && testBusy) {
    testBusy(false);
  }
}

} // namespace setupkit
