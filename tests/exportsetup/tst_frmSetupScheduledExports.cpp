#include "DemoShop.h"
#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "exportsetup/frmSetupScheduledExports.h"
#include "setupkit/InputWidgets.h"
#include "setupkit/ScheduleEditor.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

// The dialog opened from the Setup menu on the demo shop: the demo's
// "Nightly Parts Export" rescheduled and saved; its next run follows.
class tst_frmSetupScheduledExports : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;
  QStringList boxes_;

  static rt::Variant queue(const QString &column) {
    return gShopConnection
        .OpenReadOnly(
            QStringLiteral("SELECT ") + column +
            QStringLiteral(" FROM VavarazoRozezuvQueue WHERE IUQDesc='Nightly Parts Export'"))
        .value(0);
  }

private slots:
  void initTestCase() {
    modMsgBox::setPresenter([this](const QString &prompt, int style, const QString &) {
      boxes_ << prompt;
      return modMsgBox::defaultButtonForStyle(style);
    });
    QString why;
    QVERIFY2(demoshop::setUp(&why), qPrintable(why));
    window_ = demoshop::start();
    QVERIFY(window_);
  }
  void cleanupTestCase() {
    demoshop::stop(window_);
    modMsgBox::setPresenter({});
  }

  void reschedulesTheDemoExport() {
    // A last run that is not yet behind the clock (it may be, between two
    // workstations): the next run is that run plus the new interval.
    const double lastRun = gShopConnection.ServerNow() + 10.0 / 1440;
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLastTime=") +
                            mod35General::SQLDateTime(rt::Variant::fromDate(lastRun)) +
                            QStringLiteral(",IUQStatus=5 WHERE IUQDesc='Nightly Parts Export'"));
    const int expKey = rt::CLng(queue(QStringLiteral("IUQProcessKey")));
    bool driven = false;
    QTimer::singleShot(0, [&] {
      auto *dialog = qobject_cast<frmSetupScheduledExports *>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      dialog->selectExport(expKey);
      dialog->cmdEdit_Click();
      QVERIFY(dialog->isEditing());
      auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabExports"));
      QCOMPARE(tabs->currentIndex(), int(frmSetupScheduledExports::pgName));
      QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->isEnabled());
      QCOMPARE(rt::CLng(queue(QStringLiteral("IUQStatus"))), 3);
      tabs->setCurrentIndex(frmSetupScheduledExports::pgTrigger);
      auto *minutes = qobject_cast<setupkit::NumberEdit *>(
          dialog->scheduleEditor()->control(QStringLiteral("numEveryXMinutes")));
      minutes->setValue(7);
      QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->isEnabled());
      dialog->cmdSave_Click();
      QVERIFY(!dialog->isEditing());
      dialog->close();
      driven = true;
    });
    window_->mnuSetup_Click();
    window_->mnuSetupScheduledExports_Click();
    QVERIFY(driven);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "TriggerEveryXMinutesInterval", 0)),
             QString("7"));
    QCOMPARE(rt::CLng(queue(QStringLiteral("IUQStatus"))), 5);
    const double next = rt::CDate(queue(QStringLiteral("IUQNextTime")));
    QCOMPARE(qRound64(next * 1440), qRound64(std::floor(lastRun * 1440 + 1e-6)) + 7);
    QCOMPARE(
        gShopConnection
            .OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IE'"))
            .value(0)
            .intValue(),
        0);
  }
};

MDR_TEST(tst_frmSetupScheduledExports)
#include "tst_frmSetupScheduledExports.moc"
