/*
 * Drives the skippable notice through its real window: a zero timer is queued first, then the
 * blocking call opens the box, and the timer's code runs inside the box's own event loop to press
 * keys and buttons. The hooks read and write a hash in the test object, so the stored answer can
 * be checked after each call and decides whether the next call shows a box. Each test creates its
 * ScopedHooks before useStore() replaces the hooks.
 */
#include "environment/DesktopHooks.h"
#include "environment/frmMsgBoxSkip.h"
#include "environment/mod35GeneralUi.h"
#include "mdrtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class tst_frmMsgBoxSkip : public QObject {
  Q_OBJECT

  QHash<QString, bool> stored;

  void useStore() {
    // An id not stored yet reads as false, so the first call for an id shows its box.
    desktop::hooks().skipMessageBox = [this](const QString &id) { return stored.value(id); };
    desktop::hooks().setSkipMessageBox = [this](const QString &id, bool v) {
      stored.insert(id, v);
    };
  }

  static frmMsgBoxSkip *shownForm() {
    // Null when no modal window is open or when it is of another class; callers check before use.
    return qobject_cast<frmMsgBoxSkip *>(QApplication::activeModalWidget());
  }

private slots:
  void init() { stored.clear(); }

  void tickedAnswerIsStoredAndNotShownAgain() {
    desktop::ScopedHooks scoped;
    useStore();
    int shown = 0;
    auto driveUntickedOk = [&] {
      frmMsgBoxSkip *f = shownForm();
      QVERIFY(f);
      ++shown;
      // The empty second caption leaves the second button hidden.
      QVERIFY(!f->cmdButton2->isVisible());
      // One button sits in the middle of the window.
      QCOMPARE(f->cmdButton1->x() + f->cmdButton1->width() / 2, f->width() / 2);
      QTest::keyClick(f->cmdButton1, Qt::Key_Space);
    };
    QTimer::singleShot(0, this, driveUntickedOk);
    QCOMPARE(mod35General::ShowSkippableMessage(QStringLiteral("Reply address changed."),
                                                QStringLiteral("ChangedReplyEmail"), 1,
                                                QStringLiteral("&OK"), QString()),
             1);
    QCOMPARE(shown, 1);
    QVERIFY(!stored.value(QStringLiteral("ChangedReplyEmail")));

    QTimer::singleShot(0, this, [&] {
      frmMsgBoxSkip *f = shownForm();
      QVERIFY(f);
      ++shown;
      QTest::keyClick(f->chkSkip, Qt::Key_Space);
      QVERIFY(f->chkSkip->isChecked());
      QTest::keyClick(f->cmdButton1, Qt::Key_Space);
    });
    QCOMPARE(mod35General::ShowSkippableMessage(QStringLiteral("Reply address changed."),
                                                QStringLiteral("ChangedReplyEmail"), 1,
                                                QStringLiteral("&OK"), QString()),
             1);
    QCOMPARE(shown, 2);
    QVERIFY(stored.value(QStringLiteral("ChangedReplyEmail")));

    // From now on the answer comes at once; a box would be seen by the timer.
    QTimer::singleShot(0, this, [&] {
      if (shownForm()) {
        ++shown;
        shownForm()->cmdButton1->click();
      }
    });
    QCOMPARE(mod35General::ShowSkippableMessage(QStringLiteral("Reply address changed."),
                                                QStringLiteral("ChangedReplyEmail"), 1,
                                                QStringLiteral("&OK"), QString()),
             1);
    // When the call returns without an event loop, the timer is still pending. It has to fire
    // here, while the locals it refers to still exist, or the count below would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(shown, 2);
  }

  void tickingLeavesOnlyTheDefaultButton_data() {
    QTest::addColumn<int>("defaultAnswer");
    QTest::newRow("default 2") << 2;
    QTest::newRow("default 1") << 1;
  }
  void tickingLeavesOnlyTheDefaultButton() {
    QFETCH(int, defaultAnswer);
    desktop::ScopedHooks scoped;
    useStore();
    QTimer::singleShot(0, this, [&] {
      frmMsgBoxSkip *f = shownForm();
      QVERIFY(f);
      QTest::keyClick(f->chkSkip, Qt::Key_Space);
      // With default 2 a tick disables button 1 and leaves button 2, so a ticked box can only be
      // left with the default answer.
      QCOMPARE(f->cmdButton1->isEnabled(), defaultAnswer == 1);
      QCOMPARE(f->cmdButton2->isEnabled(), defaultAnswer == 2);
      QTest::keyClick(f->chkSkip, Qt::Key_Space); // unticked: both again
      QVERIFY(f->cmdButton1->isEnabled() && f->cmdButton2->isEnabled());
      QTest::keyClick(f->chkSkip, Qt::Key_Space);
      // close() returns false when the window refuses the close event.
      QVERIFY(!f->close()); // the close box does not close the notice
      // Escape is refused too, so only the click below ends the blocking call.
      QTest::keyClick(f, Qt::Key_Escape);
      QVERIFY(f->isVisible());
      (defaultAnswer == 2 ? f->cmdButton2 : f->cmdButton1)->click();
    });
    QCOMPARE(mod35General::ShowSkippableMessage(QStringLiteral("Go on?"), QStringLiteral("Two"),
                                                defaultAnswer, QStringLiteral("&Yes"),
                                                QStringLiteral("&No")),
             defaultAnswer);
    QVERIFY(stored.value(QStringLiteral("Two")));
  }
};

MDR_TEST(tst_frmMsgBoxSkip)
#include "tst_frmMsgBoxSkip.moc"
