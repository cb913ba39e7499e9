#include "DemoShop.h"
#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"

#include <QAction>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QtTest>
#include <cmath>

// The program started on the demo shop, as the setup dialogs' window tests
// use it: the demo's processes are in the queue and the Setup menu offers
// only the dialogs that are registered.
class tst_DemoShop : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;

private slots:
  void initTestCase() {
    modMsgBox::setPresenter([](const QString &prompt, int style, const QString &) {
      qWarning("box: %s", qPrintable(prompt));
      return modMsgBox::defaultButtonForStyle(style);
    });
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
  }
  void cleanupTestCase() { demoshop::close(window_); }

  void opensTheDemo() {
    QVERIFY(gShopConnection.IsOpen());
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral(
        "SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQDesc='Nightly Parts Export'"));
    QCOMPARE(rt::CLng(rs.value(0)), 1);
    // An item is offered exactly when its dialog is registered (the demo's
    // queues are at rest).
    window_->mnuSetup_Click();
    auto *item = window_->findChild<QAction *>(QStringLiteral("mnuSetupMessageQueuing"));
    QVERIFY(item);
    QCOMPARE(item->isEnabled(), frmMain::setupDialogs().count(frmMain::sdMessageQueuing) == 1);
  }

  // After a run, each process of the demo is due again a minute later, as
  // the README says; the purchase orders, which have only a calendar
  // schedule, at the next midnight. SMS and fax are not set up (they
  // disable themselves).
  void everyProcessRunsEveryMinute() {
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral(
        "SELECT IUQType,IUQProcessKey,IUQDesc FROM VavarazoRozezuvQueue WHERE IUQType<>0"));
    const double now = mdrapp::serverNow();
    const double ranAt = std::floor(now * 1440) / 1440;
    int everyMinute = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
      const int type = rt::CLng(rs.value(0));
      const QString name = rt::TextOf(rs.value(2));
      if (type == 2 || type == 3) {
        continue;
      }
      const int key = type >= 6 && type <= 8 ? rt::CLng(rs.value(1)) : 0;
      const std::optional<double> next = mod35Scheduler::GetNextRunTime(type, key, ranAt, now);
      QVERIFY2(next, qPrintable(name));
      const qint64 minutes = std::llround((*next - ranAt) * 1440);
      if (type == 5) {
        QVERIFY2(minutes >= 0 && minutes <= 1440, qPrintable(name));
        QCOMPARE(std::llround(*next * 1440) % 1440, 0);
      } else {
        QVERIFY2(minutes == 1, qPrintable(name + QStringLiteral(": %1 minutes").arg(minutes)));
        ++everyMinute;
      }
    }
    // The e-mail queue, the web site, the report, three exports, six imports.
    QCOMPARE(everyMinute, 12);
  }

  // The window opens tall enough for every row of the demo's queue where
  // the screen has the room, else as tall as the screen allows.
  void opensTallEnoughForTheQueue() {
    QTableView *grid = window_->dbgQueue();
    QVERIFY(grid->model()->rowCount() >= 14);
    const int rows = grid->verticalHeader()->length();
    const int cap = window_->screen()->availableGeometry().height() * 9 / 10;
    if (window_->height() < cap) {
      QVERIFY2(grid->viewport()->height() >= rows,
               qPrintable(QStringLiteral("%1 of %2 pixels of rows shown")
                              .arg(grid->viewport()->height())
                              .arg(rows)));
    } else {
      QCOMPARE(window_->height(), cap);
    }
    QVERIFY(window_->height() > 349);
  }
};

MDR_TEST(tst_DemoShop)
#include "tst_DemoShop.moc"
