/*
 * Works the modal queue setup dialog of the main window and compares what it leaves in the shop:
 * queue rows, stored options, log lines and record locks. Opening the dialog blocks until it
 * closes, so each test first arms a zero-delay timer whose lambda finds the dialog as the active
 * modal widget, uses its controls and notes what it saw; the test compares the notes afterwards.
 * Message boxes go to a handler that collects their texts and answers them. The tests share one
 * window and shop and depend on their order: the second expects the statuses 5, 4 and 2 that the
 * first leaves.
 */
#include "DemoShop.h"
#include "app/AppGlobals.h"
#include "app/QueueRunner.h"
#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "mdrinet/QueueGridModel.h"
#include "messagequeues/frmSetupOutgoingMessageQueue.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QScreen>
#include <QTabBar>
#include <QtTest>
#include <cmath>

// The message queue setup opened from the Setup menu on the demo shop: the
// SMS and fax queues have disabled themselves (no channel set up); once the
// SMS channel is set up its queue is enabled again from the dialog, the
// e-mail queue gets a new interval, and the runner's next pass of the
// e-mail queue schedules by it.
class tst_MessageQueueSetupDemo : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;
  // Texts of the message boxes in the order they appeared. The later tests clear it first, so that
  // their comparisons cover their own boxes.
  QStringList boxes_;
  bool answerYes_ = false; // the answer to a Yes/No box; else its default
  // The program-wide methods for e-mail, SMS and fax, in that order, as they were before the shop
  // was opened. The tests overwrite these globals.
  int savedMethods_[3] = {};

  // The first column of the first row as text. With no row it gives an empty string, which the
  // integer helpers below turn into 0.
  static QString scalar(const QString &sql) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
    return rs.Eof() ? QString() : rt::TextOf(rs.value(0));
  }
  // Types 1, 2 and 3 are the e-mail, SMS and fax queues. Of the statuses compared here, 2 is
  // disabled, 3 is being configured in the dialog, 4 is paused and 5 is waiting for its next time.
  static int status(int type) {
    return scalar(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQType=") +
                  QString::number(type))
        .toInt();
  }
  // Compares the whole message, so "Disabling Process: Fax Message Queue" does not count a line
  // that goes on with a reason in brackets.
  static int lines(const QString &message) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogMessage='") +
                  mod35General::QuoteSQLText(message) + QLatin1Char('\''))
        .toInt();
  }
  // Calls the timer's handler directly instead of waiting for it. The last-run minute is reset
  // before each call so that several passes can follow one another within the same minute.
  void runnerPasses(int passes) {
    for (int i = 0; i < passes; ++i) {
      window_->queueRunner().ResetLastRunMinute();
      window_->queueRunner().timProcess_Timer();
    }
  }
  // Finds a control of a numbered set, for example "chkQueueEnabled_1". The index starts at 0
  // while queue types start at 1, so index 1 belongs to the SMS queue, type 2.
  template <typename T> static T *child(QWidget *d, const char *name, int index) {
    return d->findChild<T *>(QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index));
  }

private slots:
  void initTestCase() {
    // The low three bits of a style hold its set of buttons. A Yes/No box with a question icon has
    // style 4 + 32 = 36, and 36 & 7 gives 4 again, so the icon does not disturb the comparison.
    demoshop::collectBoxes(&boxes_, [this](int style) {
      return (style & 7) == modMsgBox::vbYesNo && answerYes_
                 ? int(modMsgBox::IDYES)
                 : modMsgBox::defaultButtonForStyle(style);
    });
    savedMethods_[0] = gEmailMethod;
    savedMethods_[1] = gSMSMethod;
    savedMethods_[2] = gFaxMethod;
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
  }
  void cleanupTestCase() {
    demoshop::close(window_);
    gEmailMethod = savedMethods_[0];
    gSMSMethod = savedMethods_[1];
    gFaxMethod = savedMethods_[2];
  }

  void enablesTheSmsQueueAndChangesTheEmailInterval() {
    // The e-mail channel is set up, SMS and fax are not; only the queues
    // run, and the e-mail queue has nothing to send.
    gEmailMethod = 2;
    gSMSMethod = 0;
    gFaxMethod = 0;
    gShopConnection.Execute(QStringLiteral("DELETE FROM EmailQueue"));
    // Pausing the other processes keeps the passes below from running their work, which would add
    // time and log lines.
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=4 WHERE IUQType>3"));
    runnerPasses(6);
    QCOMPARE(status(1), 5);
    QCOMPARE(status(2), 2);
    QCOMPARE(status(3), 2);
    // Six passes were made but one line was logged: a queue that has disabled itself is not
    // disabled again by later passes.
    QCOMPARE(lines(QStringLiteral("Disabling Process: SMS Message Queue (SMS not configured)")), 1);

    // The SMS channel is set up now; its row offers the dialog too.
    gSMSMethod = 2;
    // The process list is redrawn first, because the right-click below needs the row where the
    // model now shows process 2.
    window_->DrawProcessQueue();
    window_->dbgQueue_RightClick(window_->queueModel()->rowOfProcess(2), false);
    auto *popup = window_->findChild<QAction *>(QStringLiteral("mnuPopupSetup"));
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->text(), QStringLiteral("Setup Outgoing Message Queues..."));
    QVERIFY(popup->isEnabled());

    window_->mnuSetup_Click();
    auto *item = window_->findChild<QAction *>(QStringLiteral("mnuSetupMessageQueuing"));
    QVERIFY(item && item->isEnabled());
    QStringList seen;
    // The timer has to be armed before trigger(), which does not return while the dialog is open.
    // If no dialog comes up, the lambda returns early, the notes stay empty and the comparison
    // fails.
    QTimer::singleShot(0, this, [&] {
      auto *d = qobject_cast<frmSetupOutgoingMessageQueue *>(QApplication::activeModalWidget());
      if (!d) {
        return;
      }
      auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("tabQueue"));
      seen << d->windowTitle() << tabs->tabText(tabs->currentIndex());
      for (int i = 0; i < 3; ++i) {
        // Two of the three pages are not showing, so plain visibility would be false for their
        // labels whatever their state; isHidden() tells whether a label was itself hidden.
        // isEnabledTo() likewise looks no further up than the page. The last number is the row's
        // status while the dialog is open, which is 3 for each of the queues.
        seen << QStringLiteral("%1 checked:%2 enabled:%3 configure:%4 rows:%5")
                    .arg(i)
                    .arg(child<QCheckBox>(d, "chkQueueEnabled", i)->isChecked())
                    .arg(child<QCheckBox>(d, "chkQueueEnabled", i)->isEnabledTo(tabs->widget(i)))
                    .arg(!child<QLabel>(d, "lblConfigure", i)->isHidden())
                    .arg(status(i + 1));
      }
      // The notes above are taken before these edits, so they show the dialog as it opened.
      child<QSpinBox>(d, "numEveryXMinutes", 0)->setValue(7);
      tabs->setCurrentIndex(1);
      child<QCheckBox>(d, "chkQueueEnabled", 1)->click();
      seen << d->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->text();
      d->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
    });
    item->trigger();
    // The SMS page may be enabled but is still unchecked, as its channel is set up and its queue
    // is disabled. The fax page has no channel, so its box is greyed and its label about
    // configuring shows.
    QCOMPARE(seen, QStringList({QStringLiteral("Outgoing Message Queue"),
                                QStringLiteral("  &E-mail Queue"),
                                QStringLiteral("0 checked:1 enabled:1 configure:0 rows:3"),
                                QStringLiteral("1 checked:0 enabled:1 configure:0 rows:3"),
                                QStringLiteral("2 checked:0 enabled:0 configure:1 rows:3"),
                                QStringLiteral("&Cancel")}));
    QCOMPARE(boxes_, QStringList());

    // The rows as saved: the e-mail queue waits with its new interval, the
    // SMS queue is enabled again (paused until resumed), the fax queue
    // stays disabled.
    QCOMPARE(status(1), 5);
    QCOMPARE(status(2), 4);
    QCOMPARE(status(3), 2);
    QCOMPARE(rt::TextOf(mod35Scheduler::GetQueueProcessOption(
                 1, QStringLiteral("TriggerEveryXMinutesInterval"), rt::Variant())),
             QStringLiteral("7"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetQueueProcessOption(
                 2, QStringLiteral("TriggerEveryXMinutesEndTime"), rt::Variant())),
             QStringLiteral("23:59"));
    // Just the queue whose check box changed is logged; saving the e-mail and fax pages adds no
    // such line.
    QCOMPARE(lines(QStringLiteral("Enabling Process: SMS Message Queue")), 1);
    QCOMPARE(lines(QStringLiteral("Disabling Process: Fax Message Queue")), 0);
    QCOMPARE(lines(QStringLiteral("Enabling Process: E-mail Message Queue")), 0);

    // The next pass of the e-mail queue schedules seven minutes on; the
    // paused SMS queue is not run.
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                            mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0)) +
                            QStringLiteral(" WHERE IUQType<=2"));
    // Both queues were just made due a day ago. If the SMS queue's last time stays the same, it
    // was the paused status that held it back and not its schedule.
    const QString smsLast =
        scalar(QStringLiteral("SELECT IUQLastTime FROM VavarazoRozezuvQueue WHERE IUQType=2"));
    runnerPasses(1);
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT IUQLastTime,IUQNextTime FROM VavarazoRozezuvQueue WHERE IUQType=1"));
    const double last = rt::CDate(rs.value(0)), next = rt::CDate(rs.value(1));
    // Dates count in days, so 1.0 / 24 is one hour: the e-mail queue must have run in this pass,
    // not at some earlier time.
    QVERIFY(last > rt::Now() - 1.0 / 24);
    // A day has 1440 minutes. Seven minutes are about 0.00486 days, and the product is rounded
    // because such a fraction is not exact in a double.
    QCOMPARE(std::llround((next - last) * 1440), 7LL);
    QCOMPARE(status(1), 5);
    QCOMPARE(status(2), 4);
    QCOMPARE(scalar(QStringLiteral("SELECT IUQLastTime FROM VavarazoRozezuvQueue WHERE IUQType=2")),
             smsLast);

    // The lock went with the dialog; held while it is open, it goes again
    // with Close, which asks nothing after no change and leaves the rows
    // as they were.
    const QString locks =
        QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IO' AND LockRecKey=0");
    QCOMPARE(scalar(locks), QStringLiteral("0"));
    window_->mnuSetup_Click();
    bool again = false;
    QTimer::singleShot(0, this, [&] {
      auto *d = qobject_cast<frmSetupOutgoingMessageQueue *>(QApplication::activeModalWidget());
      if (!d) {
        return;
      }
      // The lock is counted from inside the dialog's own loop; after trigger() returns it is
      // already gone.
      again = scalar(locks) == QLatin1String("1");
      d->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    });
    item->trigger();
    QVERIFY(again);
    QCOMPARE(scalar(locks), QStringLiteral("0"));
    QCOMPARE(boxes_, QStringList());
    QCOMPARE(status(1), 5);
    QCOMPARE(status(2), 4);
    QCOMPARE(status(3), 2);
  }

  // In the window: Force on the SMS page with its question and counts, a
  // save refused by the e-mail page's time window, then Cancel, which asks
  // and puts the rows back without saving anything.
  void forceRefusedSaveAndCancel() {
    gShopConnection.Execute(QStringLiteral("DELETE FROM SMSQueue"));
    // One message at status 0 and one at 1 make the buttons read Force 1 and Clear 1. After the
    // force they read Force 0 and Clear 2.
    for (const char *st : {"0", "1"}) {
      gShopConnection.Execute(
          QStringLiteral("INSERT INTO SMSQueue (QueStatus,QueRONo,QueLanguage,SessionID,"
                         "QueSMSPhone,QueSMSBody) VALUES (") +
          QLatin1String(st) + QStringLiteral(",0,'',0,'555 010 4040','Ready for pick-up.')"));
    }
    boxes_.clear();
    // Yes is the answer both to the question before the force and to the one about discarding the
    // changes.
    answerYes_ = true;
    QStringList seen;
    bool stayedOpen = false;
    QTimer::singleShot(0, this, [&] {
      auto *d = qobject_cast<frmSetupOutgoingMessageQueue *>(QApplication::activeModalWidget());
      if (!d) {
        return;
      }
      auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("tabQueue"));
      auto buttons = [&] {
        QPushButton *force = child<QPushButton>(d, "cmdForceQueue", 1);
        QPushButton *clear = child<QPushButton>(d, "cmdClearQueue", 1);
        seen << force->text() + QLatin1Char('/') + QString::number(force->isEnabled()) +
                    QLatin1Char(' ') + clear->text();
      };
      tabs->setCurrentIndex(1);
      buttons();
      child<QPushButton>(d, "cmdForceQueue", 1)->click();
      buttons();
      // Moves away from the e-mail page, so that the later check for page 0 proves that the
      // refused save brought the user back to the faulty field.
      tabs->setCurrentIndex(2);
      // Midnight is the earliest time of a day, so it cannot be later than any start time and the
      // save must be refused.
      child<QTimeEdit>(d, "timEveryXMinutesEndTime", 0)->setTime(QTime(0, 0));
      d->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
      // Read before Cancel closes the dialog, since afterwards it would say nothing about the
      // refused save.
      stayedOpen = d->isVisible() && tabs->currentIndex() == 0;
      d->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    });
    window_->mnuSetup_Click();
    window_->findChild<QAction *>(QStringLiteral("mnuSetupMessageQueuing"))->trigger();
    answerYes_ = false;
    QCOMPARE(seen, QStringList({QStringLiteral("Force 1 Message from Queue/1 Clear 1 Message from "
                                               "Queue"),
                                QStringLiteral("Force 0 Messages from Queue/0 Clear 2 Messages "
                                               "from Queue")}));
    QVERIFY(stayedOpen);
    QCOMPARE(boxes_,
             QStringList({QStringLiteral("Are you sure that you want to force all messages in "
                                         "the SMS Queue?"),
                          QStringLiteral("Start the SMS queue process to send the messags."),
                          QStringLiteral("The end time must be later than the start time."),
                          QStringLiteral("Do you want to discard all changes?")}));
    // Cancel restores the queue settings but does not take back the force: no message is at status
    // 0 again.
    QCOMPARE(scalar(QStringLiteral("SELECT MIN(QueStatus) FROM SMSQueue")), QStringLiteral("1"));
    QCOMPARE(status(1), 5);
    QCOMPARE(status(2), 4);
    QCOMPARE(status(3), 2);
    QCOMPARE(rt::TextOf(mod35Scheduler::GetQueueProcessOption(
                 1, QStringLiteral("TriggerEveryXMinutesEndTime"), rt::Variant())),
             QStringLiteral("23:59"));
  }

  // A database error during Save: the database's words in a message, the
  // dialog stays open with the rows still configuring and nothing written;
  // Cancel then puts the rows back.
  void aDatabaseErrorDuringSaveKeepsTheDialog() {
    boxes_.clear();
    // Statuses and interval are noted before the dialog opens, because opening it sets the rows to
    // 3.
    const int before[3] = {status(1), status(2), status(3)};
    const QString interval = rt::TextOf(mod35Scheduler::GetQueueProcessOption(
        1, QStringLiteral("TriggerEveryXMinutesInterval"), rt::Variant(QStringLiteral("-"))));
    QSqlQuery q(gShopConnection.database());
    // The trigger lets a change to status 3 through and aborts one to any other status. Opening
    // the dialog (5 to 3) therefore works, while the save (3 to 5) fails with the given text.
    QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuseQueue BEFORE UPDATE ON "
                                   "VavarazoRozezuvQueue WHEN NEW.IUQType<=3 AND NEW.IUQStatus<>3 "
                                   "BEGIN SELECT RAISE(ABORT,'disk I/O error'); END")),
             qPrintable(q.lastError().text()));
    QStringList seen;
    window_->mnuSetup_Click();
    QTimer::singleShot(0, this, [&] {
      auto *d = qobject_cast<frmSetupOutgoingMessageQueue *>(QApplication::activeModalWidget());
      if (!d) {
        return;
      }
      child<QSpinBox>(d, "numEveryXMinutes", 0)->setValue(11);
      d->cmdSave()->click();
      // Noted while the trigger is still in place: the dialog is visible, the e-mail row is still
      // at 3 and the Save button is still shown.
      seen << QString::number(d->isVisible()) << QString::number(status(1))
           << QString::number(d->cmdSave()->isVisible());
      // The trigger has to go before Cancel is clicked, because putting the old statuses back is
      // an update it would refuse as well.
      QSqlQuery(gShopConnection.database()).exec(QStringLiteral("DROP TRIGGER refuseQueue"));
      answerYes_ = true; // discard the changes
      d->cmdCancel()->click();
      answerYes_ = false;
    });
    window_->mnuSetupMessageQueuing_Click();
    QCOMPARE(seen, QStringList({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1")}));
    QCOMPARE(boxes_.size(), 2);
    QVERIFY2(boxes_[0].startsWith(QStringLiteral("The message queue settings were not saved")) &&
                 boxes_[0].contains(QStringLiteral("disk I/O error")),
             qPrintable(boxes_[0]));
    QCOMPARE(boxes_[1], QStringLiteral("Do you want to discard all changes?"));
    for (int t = 1; t <= 3; ++t) {
      QCOMPARE(status(t), before[t - 1]);
    }
    // The "-" stands for an option that is not stored, so a value written by the failed save would
    // show even where there was none before.
    QCOMPARE(rt::TextOf(mod35Scheduler::GetQueueProcessOption(
                 1, QStringLiteral("TriggerEveryXMinutesInterval"), rt::Variant(QStringLiteral("-")))),
             interval);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IO'")),
             QStringLiteral("0"));
  }


  // A tab clicked or Ctrl+Tab: the window on the screen shows the new page
  // at once, as the dialog paints it (no old page left there until the
  // window is resized).
  void aTabSwitchReachesTheScreen() {
    boxes_.clear();
    QStringList failures;
    window_->mnuSetup_Click();
    QTimer::singleShot(0, this, [&] {
      auto *d = qobject_cast<frmSetupOutgoingMessageQueue *>(QApplication::activeModalWidget());
      if (!d) {
        return;
      }
      // This takes the pixels the screen holds for the window, while the next helper has the
      // dialog paint itself afresh. Both are converted to one format, so that a difference means
      // different content.
      auto onScreen = [&] {
        return d->screen()->grabWindow(d->winId()).toImage().convertToFormat(QImage::Format_RGB32);
      };
      auto drawn = [&] { return d->grab().toImage().convertToFormat(QImage::Format_RGB32); };
      // Polls for up to two seconds, as the screen may follow a little later. Failures are
      // collected instead of checked here: a QVERIFY would leave just the lambda, and the dialog
      // would stay open and block the test.
      auto settled = [&](const QString &what) {
        if (!QTest::qWaitFor([&] { return onScreen() == drawn(); }, 2000)) {
          failures << what;
        }
      };
      settled(QStringLiteral("opened"));
      // The clicks end on page 0, so the Ctrl+Tab that follows has to lead to page 1.
      for (int page : {3, 1, 0}) {
        QTest::mouseClick(d->tabs()->tabBar(), Qt::LeftButton, {},
                          d->tabs()->tabBar()->tabRect(page).center());
        settled(QStringLiteral("clicked %1").arg(page));
      }
      // The key goes to the widget with the focus, as a real key press would, and to the dialog
      // itself when nothing has it.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Tab,
                      Qt::ControlModifier);
      if (d->tabs()->currentIndex() != 1) {
        failures << QStringLiteral("Ctrl+Tab went to %1").arg(d->tabs()->currentIndex());
      }
      settled(QStringLiteral("Ctrl+Tab"));
      d->cmdCancel()->click();
    });
    window_->mnuSetupMessageQueuing_Click();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QCOMPARE(boxes_, QStringList());
  }

};

MDR_TEST(tst_MessageQueueSetupDemo)
#include "tst_MessageQueueSetupDemo.moc"
