/*
 * Drives a small four-page dialog built on ProcessDialogFrame against a real test database.
 * Opening the dialog puts the queue row of type 5 into status 3; saving, cancelling or the
 * program's end must move it on, and the tests read the row and the RecordLocks table after each
 * step. Before each test, init opens the database, sets the row to 5 and takes the IP lock, which
 * the dialog's session later releases. Message boxes go to a presenter that notes the prompt and
 * returns a preset answer, so no test waits for a user.
 */
#include "../app/AppFixture.h"
#include "core/RegionalProvider.h"
#include "database/mod35Session.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"
#include "setupkit/ProcessDialogFrame.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace setupkit;

namespace {

// A dialog on the frame with one box per page; its save writes nothing but
// the row's status.
class SampleDialog : public ProcessDialogFrame {
public:
  explicit SampleDialog(int type)
      : ProcessDialogFrame(QStringLiteral("Sample"), QStringLiteral("tabSample")) {
    for (const char *page : {"Status", "Tri&gger", "&Options", "&Error"}) {
      auto *w = new QWidget;
      auto *box = new QCheckBox(QString::fromLatin1(page), w);
      (new QVBoxLayout(w))->addWidget(box);
      tabs()->addTab(w, QString::fromLatin1(page));
      // clicked fires for a user's click and for click(), but not for setChecked(), so filling a
      // box from code does not mark the dialog as changed.
      connect(box, &QCheckBox::clicked, this, [this] { Form_Dirty(); });
      boxes << box;
    }
    auto s = std::make_unique<ProcessDialogSession>(QStringLiteral("IP"), 0);
    s->open({type, 0, 0, QStringLiteral("Sample Process")});
    setSession(std::move(s));
    // value() yields a null pointer for a page number outside the list, where operator[] would
    // assert or read past the end.
    focusTarget = [this](int page) { return boxes.value(page); };
  }
  // Returning false keeps the dialog open with the row still in status 3; only the true path hands
  // the state of the first box to the session, which then writes the final status.
  bool saveSettings() override {
    if (refuse) {
      return false;
    }
    session()->save(boxes[0]->isChecked());
    return true;
  }
  QList<QCheckBox *> boxes;
  bool refuse = false;
};

} // namespace

class tst_ProcessDialogFrame : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  apptest::BackendShop shop_;
  QStringList asked_;
  int answer_ = modMsgBox::IDYES;
  int id_ = 0;

  // Reads the row afresh from the database on each call, so a test sees what was really written
  // and not what the dialog remembers.
  static int status(int id) { return apptest::queueInt(QStringLiteral("IUQStatus"), id); }
  static int locks() {
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IP'"));
    return rt::CLng(rs.value(0));
  }

private slots:
  void initTestCase() {
    regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US");
    // The lambda uses this object's asked_ and answer_, so cleanupTestCase replaces it with an
    // empty presenter before the object goes away.
    modMsgBox::setPresenter([this](const QString &prompt, int, const QString &) {
      asked_ << prompt;
      return answer_;
    });
  }
  void init() {
    QVERIFY(shop_.open(QStringLiteral("access")));
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT IUQID FROM VavarazoRozezuvQueue WHERE IUQType=5"));
    id_ = rt::CLng(rs.value(0));
    // 5 is a status that opening remembers as it is, so a later 5 proves that the row was given
    // back, while 3 means that the dialog still has it.
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5 WHERE IUQID=") +
        QString::number(id_));
    // The main window takes the lock before it opens the dialog.
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IP"), 0), 2);
    asked_.clear();
    answer_ = modMsgBox::IDYES;
  }
  void cleanup() { shop_.close(); }
  void cleanupTestCase() {
    modMsgBox::setPresenter({});
    regional_.reset();
  }

  void pageKeys_data() {
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("usable");
    QTest::addColumn<int>("to");
    // The usable column has one character per tab, 1 for enabled. Going forward from tab 3 of
    // "1111" passes the end and lands on 0.
    QTest::newRow("PgUp from the last wraps to the first") << true << 3 << "1111" << 0;
    QTest::newRow("PgDn from the first wraps to the last") << false << 0 << "1111" << 3;
    QTest::newRow("disabled tabs are passed over") << true << 0 << "1001" << 3;
    // With no other tab to go to, the search comes round to where it began and returns the current
    // index 0, not -1.
    QTest::newRow("only the current tab usable") << true << 0 << "1000" << 0;
  }
  void pageKeys() {
    QFETCH(bool, forward);
    QFETCH(int, current);
    QFETCH(QString, usable);
    QFETCH(int, to);
    QList<bool> u;
    for (QChar ch : usable) {
      u << (ch == '1');
    }
    PageKeys keys;
    QCOMPARE(keys.press(forward, false, current, u), to);
    // On the tab control itself, the press after one that moved only
    // clears the mark.
    PageKeys onTabs;
    // The same object takes all three presses because the mark lives in it: the first moves and
    // sets it, the second returns -1 and clears it, the third moves again.
    QCOMPARE(onTabs.press(forward, true, current, u), to);
    QCOMPARE(onTabs.press(forward, true, to, u), -1);
    QCOMPARE(onTabs.press(forward, true, current, u), to);
  }

  void closeAndCancel() {
    auto d = std::make_unique<SampleDialog>(5);
    QCOMPARE(status(id_), 3);
    d->show();
    QCOMPARE(d->cmdCancel()->text(), QStringLiteral("&Close"));
    QVERIFY(!d->cmdSave()->isEnabled());
    // While loading is set, Form_Dirty has no effect, so filling the controls leaves the caption
    // at Close and the dialog unchanged.
    d->setLoading(true);
    d->Form_Dirty();
    d->setLoading(false);
    QVERIFY(!d->isDirty());
    d->boxes[0]->click();
    QCOMPARE(d->cmdCancel()->text(), QStringLiteral("&Cancel"));
    QVERIFY(d->cmdSave()->isEnabled());
    // The close box, answered No: open and changed.
    answer_ = modMsgBox::IDNO;
    d->close();
    QVERIFY(d->isVisible());
    QCOMPARE(asked_, QStringList{QStringLiteral("Do you want to discard all changes?")});
    QCOMPARE(status(id_), 3);
    // Yes: the status at opening is back; the lock goes with the dialog.
    answer_ = modMsgBox::IDYES;
    d->close();
    QVERIFY(!d->isVisible());
    QCOMPARE(status(id_), 5);
    // Closing gives back the status but not the lock. The lock row stays until the dialog object,
    // and the session it owns, is destroyed by the reset below.
    QCOMPARE(locks(), 1);
    d.reset();
    QCOMPARE(locks(), 0);
  }

  void saveOrStayOpen() {
    auto d = std::make_unique<SampleDialog>(5);
    d->show();
    d->boxes[0]->click(); // enabled
    d->refuse = true;
    d->cmdSave()->click();
    QVERIFY(d->isVisible());
    QVERIFY(d->fraButtons()->isVisible());
    QCOMPARE(status(id_), 3);
    d->refuse = false;
    d->cmdSave()->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(status(id_), 5);
    // The box had been changed, yet no discard question came up: a successful save closes without
    // asking.
    QVERIFY(asked_.isEmpty());
    d.reset();
    QCOMPARE(locks(), 0);
  }

  void altPageKeysAndEnabledPages() {
    auto d = std::make_unique<SampleDialog>(5);
    d->show();
    d->activateWindow();
    // Keyboard focus belongs to the active window, so without this wait focusWidget() below could
    // be null or belong to something else.
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    d->boxes[0]->setFocus();
    QTest::keyClick(d->boxes[0], Qt::Key_PageDown, Qt::AltModifier);
    QCOMPARE(d->tabs()->currentIndex(), 3);
    QVERIFY(d->tabs()->widget(3)->isEnabled());
    QVERIFY(!d->tabs()->widget(0)->isEnabled());
    QCOMPARE(QApplication::focusWidget(), d->boxes[3]);
    QTest::keyClick(d->boxes[3], Qt::Key_PageUp, Qt::AltModifier);
    QCOMPARE(d->tabs()->currentIndex(), 0);
    d->tabs()->setTabEnabled(1, false);
    // With tab 1 disabled, PgUp from 0 goes past it to 2.
    QTest::keyClick(d->boxes[0], Qt::Key_PageUp, Qt::AltModifier);
    QCOMPARE(d->tabs()->currentIndex(), 2);
    d->cancel();
  }

  // A tab clicked: the window on the screen shows the new page at once, as
  // the dialog itself paints it (no old page left until a resize).
  void aTabSwitchReachesTheScreen() {
    auto d = std::make_unique<SampleDialog>(5);
    d->resize(420, 300);
    d->show();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    auto onScreen = [&] {
      // Both pictures are converted to one pixel format, since images of different formats would
      // not compare reliably.
      return d->screen()->grabWindow(d->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto drawn = [&] { return d->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QTRY_COMPARE(onScreen(), drawn());
    const QImage first = onScreen();
    // Page 0 is left out because the first picture shows it; each page visited here must look
    // different from that one.
    for (int page : {2, 1, 3}) {
      QTest::mouseClick(d->tabs()->tabBar(), Qt::LeftButton, {},
                        d->tabs()->tabBar()->tabRect(page).center());
      QCOMPARE(d->tabs()->currentIndex(), page);
      QTRY_COMPARE(onScreen(), drawn());
      QVERIFY(onScreen() != first);
    }
    d->cancel();
  }

  // The program ends while the dialog is showing: the row goes back to its
  // status at opening, the lock is released and the dialog closes.
  void programEndWhileShowing() {
    auto d = std::make_unique<SampleDialog>(5);
    d->boxes[1]->click();
    // The zero timer cannot fire before exec() starts its event loop, so the end of the program
    // arrives while the dialog is showing. If abandonAll() did not close the dialog, exec() would
    // not return.
    QTimer::singleShot(0, [] { ProcessDialogSession::abandonAll(); });
    d->exec();
    QCOMPARE(status(id_), 5);
    // The dialog object still exists here, so it is abandonAll() that released the lock and not
    // the destructor, as it is after a normal close.
    QCOMPARE(locks(), 0);
    QVERIFY(asked_.isEmpty());
  }
};

MDR_TEST(tst_ProcessDialogFrame)
#include "tst_ProcessDialogFrame.moc"
