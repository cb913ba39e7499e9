#include "DemoShop.h"
#include "OtherProgram.h"
#include "app/AppGlobals.h"
#include "app/QueueRunner.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "mdrinet/QueueGridModel.h"
#include "purchasing/frmSetupScheduledPurchaseOrders.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

// The purchase-order setup dialog opened from the Setup menu on the demo
// shop with a second business location: the shared location is switched
// off and saved, and the next purchase-order run orders only the other
// location's low-stock item. The queue row's Setup item opens the dialog
// again with the saved choice.
class tst_ScheduledPurchaseOrdersSetup : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;
  QStringList boxes_;

  static QString scalar(const QString &sql) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
    return rs.Eof() || rs.value(0).isNull() ? QString() : rt::TextOf(rs.value(0));
  }
  static QString poRow(const QString &column) {
    return scalar(QStringLiteral("SELECT ") + column +
                  QStringLiteral(" FROM VavarazoRozezuvQueue WHERE IUQType=5"));
  }
  static int locks() {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IP'")).toInt();
  }
  static QStringList entries(QListWidget *list) {
    QStringList t;
    for (int i = 0; i < list->count(); ++i) {
      t << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked
                                        ? QStringLiteral(" [x]")
                                        : QStringLiteral(" [ ]"));
    }
    return t;
  }

private slots:
  void initTestCase() {
    demoshop::collectBoxes(&boxes_);
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
  }
  void cleanupTestCase() {
    demoshop::close(window_);
    gMultiLocation = false;
  }

  void locationChoiceSavedAndHonouredByTheRun() {
    // A second location with a low-stock item of a vendor that takes
    // automatic orders; the opener counts the locations when the database
    // opens.
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Company (CoKey,CoID,CoCity) VALUES (1,'EAST','Eastville')"));
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvQuantity,"
                       "InvMinRequired,InvMinOrder,InvAvgBuyPrice,InvVendNo1) VALUES "
                       "('PUMP-3',1,'Drain pump',0,2,0,15,2000002)"));
    gMultiLocation = true;
    // Only the purchase orders may run.
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=4 WHERE IUQType<>5"));
    QCOMPARE(poRow(QStringLiteral("IUQStatus")), QStringLiteral("5"));

    window_->mnuSetup_Click();
    auto *item = window_->findChild<QAction *>(QStringLiteral("mnuSetupScheduledPurchaseOrders"));
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    bool seen = false;
    QStringList shown;
    QTimer::singleShot(0, this, [&] {
      auto *d = qobject_cast<frmSetupScheduledPurchaseOrders *>(QApplication::activeModalWidget());
      if (!d) {
        return;
      }
      seen = true;
      shown << poRow(QStringLiteral("IUQStatus")) << QString::number(locks());
      auto *list = d->findChild<QListWidget *>(QStringLiteral("lstLocations"));
      shown << entries(list) << QString::number(d->tabs()->isTabEnabled(2));
      // Only the current page takes input.
      shown << QString::number(list->isEnabled());
      d->tabs()->setCurrentIndex(2);
      shown << QString::number(list->isEnabled());
      list->item(0)->setCheckState(Qt::Unchecked);
      shown << d->cmdCancel()->text() << QString::number(d->cmdSave()->isEnabled());
      d->cmdSave()->click();
    });
    item->trigger();
    QVERIFY(seen);
    QCOMPARE(shown, QStringList({"3", "1", "Shared - All Locations [x]", "EAST - Eastville [x]",
                                 "1", "0", "1", "&Cancel", "1"}));
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join(QLatin1Char('\n'))));
    // Waiting before, waiting after, with a next run time; the lock is gone.
    QCOMPARE(poRow(QStringLiteral("IUQStatus")), QStringLiteral("5"));
    QVERIFY(!poRow(QStringLiteral("IUQNextTime")).isEmpty());
    QCOMPARE(locks(), 0);
    QCOMPARE(scalar(QStringLiteral(
                 "SELECT OptValue FROM GlobalOptions WHERE OptProperty='SchedPOLocation00000000'")),
             QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral(
                 "SELECT OptValue FROM GlobalOptions WHERE OptProperty='SchedPOLocation00000001'")),
             QStringLiteral("1"));

    // Due now: the runner runs it, and only the second location's item is
    // put on an order.
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                            mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0 / 24)) +
                            QStringLiteral(" WHERE IUQType=5"));
    // A desktop copy runs nothing before its sixth tick.
    mdrapp::QueueRunner &runner = window_->queueRunner();
    while (runner.TickCount() < 5) {
      runner.timProcess_Timer();
    }
    runner.ResetLastRunMinute();
    runner.timProcess_Timer();
    QVERIFY(!poRow(QStringLiteral("IUQLastTime")).isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PODetails WHERE POPartNo='PUMP-3' AND "
                                   "POLocation=1")),
             QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PODetails WHERE POLocation=0")),
             QStringLiteral("0"));

    // The row's Setup item opens the dialog with the saved choice; closed
    // unchanged, it asks nothing and gives the row back.
    window_->DrawProcessQueue();
    const int id = poRow(QStringLiteral("IUQID")).toInt();
    window_->dbgQueue_RightClick(window_->queueModel()->rowOfProcess(id), false);
    auto *popup = window_->findChild<QAction *>(QStringLiteral("mnuPopupSetup"));
    QVERIFY(popup && popup->isVisible() && popup->isEnabled());
    QCOMPARE(popup->text(), QStringLiteral("Setup Scheduled Purchase Orders..."));
    seen = false;
    shown.clear();
    QTimer::singleShot(0, this, [&] {
      auto *d = qobject_cast<frmSetupScheduledPurchaseOrders *>(QApplication::activeModalWidget());
      if (!d) {
        return;
      }
      seen = true;
      shown << entries(d->findChild<QListWidget *>(QStringLiteral("lstLocations")));
      shown << d->cmdCancel()->text();
      d->cmdCancel()->click();
    });
    popup->trigger();
    QVERIFY(seen);
    QCOMPARE(shown, QStringList({"Shared - All Locations [ ]", "EAST - Eastville [x]", "&Close"}));
    QVERIFY(boxes_.isEmpty());
    QCOMPARE(poRow(QStringLiteral("IUQStatus")), QStringLiteral("5"));
    QCOMPARE(locks(), 0);
  }

  // Save while another program holds the shop file past the wait: the
  // dialog says that nothing was saved and why and stays open; the Save
  // after the file is let go stores the choice.
  void aSaveThatOutlastsTheWaitSaysSo() {
    boxes_.clear();
    const auto location0 = [] {
      return scalar(QStringLiteral(
          "SELECT OptValue FROM GlobalOptions WHERE OptProperty='SchedPOLocation00000000'"));
    };
    const QString before = location0();
    const int writeWait = gShopConnection.CommandTimeout();
    const int readWait = gShopReadConnection.CommandTimeout();
    const auto restore = qScopeGuard([&] {
      gShopConnection.setCommandTimeout(writeWait);
      gShopReadConnection.setCommandTimeout(readWait);
    });
    window_->mnuSetup_Click();
    bool seen = false;
    QStringList said;
    bool openAfterRefusal = false;
    QTimer::singleShot(0, this, [&] {
      auto *d = qobject_cast<frmSetupScheduledPurchaseOrders *>(QApplication::activeModalWidget());
      if (!d) {
        return;
      }
      seen = true;
      d->tabs()->setCurrentIndex(2);
      QListWidget *list = d->findChild<QListWidget *>(QStringLiteral("lstLocations"));
      list->item(0)->setCheckState(list->item(0)->checkState() == Qt::Checked ? Qt::Unchecked
                                                                              : Qt::Checked);
      // The statements wait a second for the file, not the minute they
      // are given.
      gShopConnection.setCommandTimeout(1);
      gShopReadConnection.setCommandTimeout(1);
      {
        mdrtest::OtherProgram other(gDatabasePath, 600000);
        d->cmdSave()->click();
      }
      said = boxes_;
      openAfterRefusal = d->isVisible() && d->cmdSave()->isVisible();
      boxes_.clear();
      d->cmdSave()->click();
    });
    window_->findChild<QAction *>(QStringLiteral("mnuSetupScheduledPurchaseOrders"))->trigger();
    QVERIFY(seen);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().startsWith(QStringLiteral("The purchase order settings were not saved; "
                                                    "nothing was changed.\r\n\r\nAnother "
                                                    "program holds the database file '") +
                                     gDatabasePath),
             qPrintable(said.first()));
    QVERIFY(openAfterRefusal);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join(QLatin1Char('\n'))));
    QCOMPARE(location0(), before == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(poRow(QStringLiteral("IUQStatus")), QStringLiteral("5"));
    QCOMPARE(locks(), 0);
  }
};

MDR_TEST(tst_ScheduledPurchaseOrdersSetup)
#include "tst_ScheduledPurchaseOrdersSetup.moc"
