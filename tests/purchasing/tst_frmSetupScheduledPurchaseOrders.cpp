// The purchase-order setup window on the embedded shop: the enable box
// and the pages it opens, the refused save without a location, and a
// save with the box clear, which checks nothing.
#include "../app/AppFixture.h"
#include "core/RegionalProvider.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "environment/modMsgBox.h"
#include "purchasing/frmSetupScheduledPurchaseOrders.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

class tst_frmSetupScheduledPurchaseOrders : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  apptest::BackendShop shop_;
  QStringList boxes_;
  const int id_ = 4; // the template's row of process type 5

  int status() const { return apptest::queueInt(QStringLiteral("IUQStatus"), id_); }
  static QString scalar(const QString &sql) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
    return rs.Eof() || rs.value(0).isNull() ? QString() : rt::TextOf(rs.value(0));
  }
  void setStatus(int status) {
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1 WHERE "
                                           "IUQID=%2")
                                .arg(status)
                                .arg(id_));
  }

private slots:
  void initTestCase() {
    regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US");
    modMsgBox::setPresenter([this](const QString &prompt, int style, const QString &) {
      boxes_ << prompt;
      return modMsgBox::defaultButtonForStyle(style);
    });
  }
  void init() {
    QVERIFY(shop_.open(QStringLiteral("access")));
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IP"), 0), 2);
    boxes_.clear();
  }
  void cleanup() {
    gMultiLocation = false;
    shop_.close();
  }
  void cleanupTestCase() {
    modMsgBox::setPresenter({});
    regional_.reset();
  }

  // A disabled process: only the Status page can be chosen until the box
  // is ticked; saved, it is paused with a next run time and the lock goes.
  void enablingOpensThePages() {
    setStatus(2);
    auto d = std::make_unique<frmSetupScheduledPurchaseOrders>();
    QCOMPARE(status(), 3);
    d->show();
    auto *chk = d->findChild<QCheckBox *>(QStringLiteral("chkScheduleEnabled"));
    QVERIFY(!chk->isChecked());
    for (int i = 1; i <= 3; ++i) {
      QVERIFY(!d->tabs()->isTabEnabled(i));
    }
    QCOMPARE(d->cmdCancel()->text(), QStringLiteral("&Close"));
    chk->click();
    for (int i = 1; i <= 3; ++i) {
      QVERIFY(d->tabs()->isTabEnabled(i));
      QVERIFY(!d->tabs()->widget(i)->isEnabled()); // not the current page
    }
    QCOMPARE(d->cmdCancel()->text(), QStringLiteral("&Cancel"));
    d->cmdSave()->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(status(), 4);
    QVERIFY(!apptest::queueValue(QStringLiteral("IUQNextTime"), id_).isNull());
    d.reset();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IP'")),
             QStringLiteral("0"));
    QVERIFY(boxes_.isEmpty());
  }

  // A tab clicked or Ctrl+Tab: the window
  // on the screen shows the new page at once, as the dialog paints it (no
  // old page left there until the window is resized).
  void aTabSwitchReachesTheScreen() {
    setStatus(5);
    auto d = std::make_unique<frmSetupScheduledPurchaseOrders>();
    d->show();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    auto onScreen = [&] {
      return d->screen()->grabWindow(d->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto drawn = [&] { return d->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QTRY_COMPARE(onScreen(), drawn());
    auto click = [](QTabWidget *tabs, int page) {
      QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
      QCOMPARE(tabs->currentIndex(), page);
    };
    for (int page : {2, 1, 3}) {
      const QImage before = onScreen();
      click(d->tabs(), page);
      QTRY_COMPARE(onScreen(), drawn());
      QVERIFY(onScreen() != before);
    }
    click(d->tabs(), 0);
    QTRY_COMPARE(onScreen(), drawn());
    const QImage before = onScreen();
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(d->tabs()->currentIndex(), 1);
    QTRY_COMPARE(onScreen(), drawn());
    QVERIFY(onScreen() != before);
    d->cancel();
  }

  // With several locations at least one must be chosen while the process is
  // enabled; with the box clear the save checks nothing.
  void locationRequiredOnlyWhileEnabled() {
    setStatus(5);
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Company (CoKey,CoID,CoCity) VALUES (1,'EAST','Eastville')"));
    gMultiLocation = true;
    auto d = std::make_unique<frmSetupScheduledPurchaseOrders>();
    d->show();
    auto *list = d->findChild<QListWidget *>(QStringLiteral("lstLocations"));
    QCOMPARE(list->count(), 2);
    for (int i = 0; i < list->count(); ++i) {
      list->item(i)->setCheckState(Qt::Unchecked);
    }
    d->cmdSave()->click();
    QCOMPARE(boxes_, QStringList{QStringLiteral("Please select one or more locations.\r\n"
                                                "This is a required field.")});
    QVERIFY(d->isVisible());
    QCOMPARE(d->tabs()->currentIndex(), 2);
    QCOMPARE(status(), 3);
    QVERIFY(d->cmdSave()->isVisible());

    d->tabs()->setCurrentIndex(0);
    d->findChild<QCheckBox *>(QStringLiteral("chkScheduleEnabled"))->click();
    d->cmdSave()->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(status(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT OptValue FROM GlobalOptions WHERE "
                                   "OptProperty='SchedPOLocation00000001'")),
             QStringLiteral("0"));
    QCOMPARE(boxes_.size(), 1);
  }
};

MDR_TEST(tst_frmSetupScheduledPurchaseOrders)
#include "tst_frmSetupScheduledPurchaseOrders.moc"
