#include "core/RegionalProvider.h"
#include "mdrtest.h"
#include "setupkit/InputWidgets.h"
#include "setupkit/ScheduleEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace setupkit;

// The schedule editor driven by the keyboard, as a user does it.
class tst_ScheduleEditor : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  std::unique_ptr<QDialog> dialog_;
  ScheduleEditor *editor_ = nullptr;
  int dirty_ = 0;

  template <class T> T *c(const char *name) {
    auto *w = qobject_cast<T *>(editor_->control(QString::fromLatin1(name)));
    if (!w) {
      qFatal("no control %s", name);
    }
    return w;
  }
  void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    w->setFocus();
    QTest::keyClick(w, k, m);
  }

private slots:
  void initTestCase() { regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US"); }
  void init() {
    dialog_ = std::make_unique<QDialog>();
    editor_ = new ScheduleEditor(ScheduleVariant::exports(), dialog_.get());
    auto *tabs = new QTabWidget(dialog_.get());
    tabs->addTab(editor_->triggerPage(), QStringLiteral("Tri&gger"));
    tabs->addTab(editor_->errorPage(), QStringLiteral("&Error"));
    (new QVBoxLayout(dialog_.get()))->addWidget(tabs);
    dirty_ = 0;
    editor_->formDirty = [this] { ++dirty_; };
    dialog_->show();
    dialog_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
  }
  void cleanup() { dialog_.reset(); }
  void cleanupTestCase() { regional_.reset(); }

  // A number typed past what the box takes: the extra key is refused and
  // the box says beside itself which numbers it takes.
  void aNumberTypedTooLongIsRefusedVisibly() {
    auto *box = new NumberEdit(dialog_.get(), 1, 999);
    box->show();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("1234"));
    QCOMPARE(box->value(), 123);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Enter a number from 1 to 999."));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    // A number inside the range shows nothing.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("42"));
    QCOMPARE(box->value(), 42);
    QVERIFY(!QToolTip::isVisible());
  }

  void calendarByKeyboard() {
    auto *tabTrigger = c<QTabWidget>("tabTrigger");
    // A new process starts on "Every x Minutes".
    QCOMPARE(tabTrigger->currentIndex(), 1);
    QVERIFY(c<QGroupBox>("fraEveryXMinutes")->isEnabled());
    QVERIFY(!c<QGroupBox>("fraDayAndTime")->isEnabled());

    key(tabTrigger->tabBar(), Qt::Key_Left);
    QCOMPARE(tabTrigger->currentIndex(), 0);
    QVERIFY(dirty_ > 0);
    QVERIFY(c<QGroupBox>("fraDayAndTime")->isEnabled());
    QVERIFY(!c<QGroupBox>("fraEveryXMinutes")->isEnabled());
    QVERIFY(!c<QGroupBox>("fraPOP3Account")->isEnabled());
    // The marks: two spaces before every caption, however often switched.
    key(tabTrigger->tabBar(), Qt::Key_Right);
    key(tabTrigger->tabBar(), Qt::Key_Left);
    QCOMPARE(tabTrigger->tabText(0), QStringLiteral("  D&ay and Time"));
    QCOMPARE(tabTrigger->tabText(2), QStringLiteral("  &POP3 E-mail"));

    // Daily to weekly with the arrow key: only the weekly frame shows.
    auto *daily = c<QRadioButton>("optDayAndTime_0");
    QVERIFY(daily->isChecked());
    key(daily, Qt::Key_Down);
    QVERIFY(c<QRadioButton>("optDayAndTime_1")->isChecked());
    QVERIFY(c<QGroupBox>("fraWeekly")->isVisible());
    QVERIFY(!c<QGroupBox>("fraDaily")->isVisible());

    // Monday off with the space bar, the time typed.
    auto *days = c<QListWidget>("lstWeeklyDays");
    days->setFocus();
    days->setCurrentRow(0);
    QTest::keyClick(days, Qt::Key_Space);
    auto *time = c<TimeOfDayEdit>("timDayAndTime");
    time->setFocus();
    time->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(time, QStringLiteral("2105"));

    const ScheduleSettings s = editor_->settings();
    QCOMPARE(s.triggerKind, 0);
    QCOMPARE(s.periodDay, 1);
    QCOMPARE(s.weeklyDays[0], false);
    QCOMPARE(s.weeklyDays[1], true);
    QCOMPARE(schedulemodel::timeText(s.periodTime), QStringLiteral("21:05"));

    // Yearly, day 31, then February by keyboard: the day becomes 29.
    key(c<QRadioButton>("optDayAndTime_1"), Qt::Key_Down);
    key(c<QRadioButton>("optDayAndTime_2"), Qt::Key_Down);
    QVERIFY(c<QGroupBox>("fraYearly")->isVisible());
    auto *day = c<NumberEdit>("numYearlySetDay");
    day->setFocus();
    day->selectAll();
    QTest::keyClicks(day, QStringLiteral("31"));
    key(c<QComboBox>("cmbYearlySetMonth"), Qt::Key_Down);
    QCOMPARE(c<QComboBox>("cmbYearlySetMonth")->currentIndex(), 1);
    QCOMPARE(day->value(), 29);
    // "The" enables the calculated day and disables the fixed one.
    auto *calculated = c<QRadioButton>("optYearlyType_1");
    calculated->setFocus();
    QTest::keyClick(calculated, Qt::Key_Space);
    QVERIFY(!c<QComboBox>("cmbYearlySetMonth")->isEnabled());
    QVERIFY(c<QComboBox>("cmbYearlyDetermineMonth")->isEnabled());
  }

  void pop3ByKeyboard() {
    auto *tabTrigger = c<QTabWidget>("tabTrigger");
    key(tabTrigger->tabBar(), Qt::Key_Right);
    QCOMPARE(tabTrigger->currentIndex(), 2);
    QVERIFY(c<QGroupBox>("fraPOP3Rules")->isEnabled());
    auto *test = c<QPushButton>("cmdTestPOP3");
    QVERIFY(!test->isEnabled());
    QTest::keyClicks(c<QLineEdit>("txtPOP3Server"), QStringLiteral("pop.example.com"));
    QTest::keyClicks(c<QLineEdit>("txtPOP3UserID"), QStringLiteral("shop"));
    QTest::keyClicks(c<QLineEdit>("txtPOP3Password"), QStringLiteral("   "));
    QVERIFY(!test->isEnabled());
    QTest::keyClicks(c<QLineEdit>("txtPOP3Password"), QStringLiteral("pw"));
    QVERIFY(test->isEnabled());

    // SSL sets 995, None back to 110, replacing a typed port.
    auto *port = c<NumberEdit>("numPOP3Port");
    auto *ssl = c<QComboBox>("cmbPOP3SSLType");
    key(ssl, Qt::Key_Down);
    QCOMPARE(port->value(), 995);
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("1995"));
    QCOMPARE(port->value(), 1995);
    key(ssl, Qt::Key_Up);
    QCOMPARE(port->value(), 110);
    QVERIFY(!c<QComboBox>("cmbPOP3SpecialConditions")->isEnabled());
    QCOMPARE(editor_->focusTarget(), c<QLineEdit>("txtPOP3Server"));
  }

  // Digits typed after a click into the time box replace the hours or
  // minutes clicked, wherever in them the click put the caret.
  void typingAfterAClick_data() {
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("time");
    QTest::newRow("behind the hours") << 2 << "14"
                                      << "14:00";
    QTest::newRow("before the hours") << 0 << "9"
                                      << "09:00";
    QTest::newRow("behind the minutes") << 5 << "45"
                                        << "06:45";
  }
  void typingAfterAClick() {
    QFETCH(int, caret);
    QFETCH(QString, typed);
    QFETCH(QString, time);
    c<QTabWidget>("tabTrigger")->setCurrentIndex(0);
    auto *box = c<TimeOfDayEdit>("timDayAndTime");
    box->setMinutes(6 * 60);
    auto *text = box->findChild<QLineEdit *>();
    QVERIFY(text);
    QVERIFY(box->isVisible() && box->isEnabled());
    // A point of the box where a click puts the caret at that position.
    QPoint at(-1, text->height() / 2);
    for (int x = 0; x < text->width() && at.x() < 0; ++x) {
      if (text->cursorPositionAt(QPoint(x, at.y())) == caret) {
        at.setX(x);
      }
    }
    QVERIFY(at.x() >= 0);
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, typed);
    QCOMPARE(schedulemodel::timeText(box->minutes()), time);
  }

  // On a page taller than its rows (the purchase orders' trigger page) the
  // "Day:" label stays just above the period options.
  void dayLabelStaysWithItsOptions() {
    QDialog dialog;
    ScheduleEditor editor(ScheduleVariant::purchaseOrders(), &dialog);
    (new QVBoxLayout(&dialog))->addWidget(editor.triggerPage());
    dialog.resize(430, 520);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *day = editor.triggerPage()->findChild<QLabel *>(QStringLiteral("lblDayAndTimeDay"));
    auto *daily = qobject_cast<QRadioButton *>(editor.control(QStringLiteral("optDayAndTime_0")));
    QVERIFY(day && daily);
    const int gap = daily->geometry().top() - day->geometry().bottom();
    QVERIFY2(gap >= 0 && gap < day->height(), qPrintable(QString::number(gap)));
  }

  // The report dialog's editor offers the special conditions list: a choice
  // is a change and is read back; the export's (above) keeps it disabled.
  void reportsOfferTheSpecialConditions() {
    QDialog dialog;
    ScheduleEditor editor(ScheduleVariant::reports(), &dialog);
    int dirty = 0;
    editor.formDirty = [&dirty] { ++dirty; };
    auto *tabs = new QTabWidget(&dialog);
    tabs->addTab(editor.triggerPage(), QStringLiteral("Tri&gger"));
    (new QVBoxLayout(&dialog))->addWidget(tabs);
    ScheduleSettings s;
    s.triggerKind = 2;
    s.pop3.specialRules = 1;
    editor.setLoading(true);
    editor.setSettings(s);
    editor.setLoading(false);
    auto *list =
        qobject_cast<QComboBox *>(editor.control(QStringLiteral("cmbPOP3SpecialConditions")));
    QVERIFY(list);
    // Its own state (the rules frame follows the POP3 fields).
    QVERIFY(list->isEnabledTo(list->parentWidget()));
    QCOMPARE(list->currentIndex(), 1);
    list->setCurrentIndex(2);
    emit list->activated(2);
    QCOMPARE(dirty, 1);
    QCOMPARE(editor.settings().pop3.specialRules, 2);
  }

  // Filling the pages is not a change; a stored port survives the type.
  void loadingIsNoChange() {
    ScheduleSettings s;
    s.triggerKind = 2;
    s.pop3.sslType = 1;
    s.pop3.port = 1995;
    s.errorAction = 1;
    s.periodDay = 2;
    editor_->setLoading(true);
    editor_->setSettings(s);
    editor_->setLoading(false);
    QCOMPARE(dirty_, 0);
    QCOMPARE(c<QTabWidget>("tabTrigger")->currentIndex(), 2);
    QVERIFY(!c<QGroupBox>("fraDayAndTime")->isEnabled());
    QCOMPARE(c<NumberEdit>("numPOP3Port")->value(), 1995);
    QVERIFY(!c<NumberEdit>("numErrorRetryMinutes")->isEnabled());
    QCOMPARE(editor_->settings().errorRetryMinutes, 5);
    // The monthly period's frame is the one shown on the calendar page.
    QVERIFY(!c<QGroupBox>("fraMonthly")->isHidden());
    QVERIFY(c<QGroupBox>("fraDaily")->isHidden());
  }
};

MDR_TEST(tst_ScheduleEditor)
#include "tst_ScheduleEditor.moc"
