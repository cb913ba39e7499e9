#include "DemoShop.h"
#include "app/AppGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "mdrinet/QueueGridModel.h"
#include "reports/frmSetupScheduledReports.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

// The scheduled report setup dialog opened from the Setup menu on the demo
// shop: the demo's report is listed, Disable disables it, and the queue
// runner then leaves it alone.
class tst_ScheduledReportsSetup : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;
  QStringList boxes_;

  static QString scalar(const QString &sql) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
    return rs.Eof() ? QString() : rt::TextOf(rs.value(0));
  }

private slots:
  void initTestCase() {
    demoshop::collectBoxes(&boxes_);
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
  }
  void cleanupTestCase() { demoshop::close(window_); }

  // The queue row's pop-up menu offers the dialog for a scheduled report's
  // row, as the Setup menu does.
  void popupSetupOfAReportRowOpensTheDialog() {
    const int iuqid = scalar(QStringLiteral("SELECT IUQID FROM VavarazoRozezuvQueue WHERE "
                                            "IUQType=6 AND IUQProcessKey=1"))
                          .toInt();
    QVERIFY(iuqid > 0);
    window_->DrawProcessQueue();
    window_->dbgQueue_RightClick(window_->queueModel()->rowOfProcess(iuqid), false);
    auto *setup = window_->findChild<QAction *>(QStringLiteral("mnuPopupSetup"));
    QVERIFY(setup && setup->isVisible() && setup->isEnabled());
    QCOMPARE(setup->text(), QStringLiteral("Setup Scheduled Reports..."));
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
      if (auto *d = qobject_cast<frmSetupScheduledReports *>(QApplication::activeModalWidget())) {
        seen = true;
        d->reject();
      }
    });
    setup->trigger();
    QVERIFY(seen);
  }

  void disablesTheDemoReportAndTheRunnerSkipsIt() {
    const QString iuqid = scalar(QStringLiteral(
        "SELECT IUQID FROM VavarazoRozezuvQueue WHERE IUQType=6 AND IUQProcessKey=1"));
    QVERIFY(!iuqid.isEmpty());
    // Due now, at rest.
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5, "
                                           "IUQNextTime=") +
                            mod35General::SQLDateTime(QDateTime::currentDateTime().addSecs(-3600)) +
                            QStringLiteral(" WHERE IUQID=") + iuqid);
    const QString lastBefore =
        scalar(QStringLiteral("SELECT IUQLastTime FROM VavarazoRozezuvQueue WHERE IUQID=") + iuqid);

    window_->mnuSetup_Click();
    auto *item = window_->findChild<QAction *>(QStringLiteral("mnuSetupScheduledReports"));
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    bool seen = false;
    QStringList rows;
    QTimer::singleShot(0, this, [&] {
      auto *d = qobject_cast<frmSetupScheduledReports *>(QApplication::activeModalWidget());
      if (!d) {
        return;
      }
      seen = true;
      auto *grid = d->findChild<QTableWidget *>(QStringLiteral("dbgBrowse"));
      for (int r = 0; r < grid->rowCount(); ++r) {
        rows << grid->item(r, 0)->text() + QLatin1Char('/') + grid->item(r, 1)->text();
      }
      auto *disable = d->findChild<QPushButton *>(QStringLiteral("cmdDisable"));
      auto *edit = d->findChild<QPushButton *>(QStringLiteral("cmdEdit"));
      if (disable->isEnabled()) {
        disable->click();
      }
      rows << grid->item(0, 1)->text() + QStringLiteral(" disable:") +
                  QString::number(disable->isEnabled()) + QStringLiteral(" edit:") +
                  QString::number(edit->isEnabled());
      edit->click(); // the edit mode has no entry yet
      d->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    });
    item->trigger();
    QVERIFY(seen);
    QCOMPARE(rows, QStringList({QStringLiteral("Daily Repair Summary/Waiting"),
                                QStringLiteral("Disabled disable:0 edit:1")}));
    QCOMPARE(boxes_.last(),
             QStringLiteral("This feature will be coming shortly to version 3.4 users..."));
    QCOMPARE(
        scalar(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=") + iuqid),
        QStringLiteral("2"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE "
                                   "LogMessage='Disabling Process: Daily Repair Summary'")),
             QStringLiteral("1"));

    window_->queueRunner().ResetLastRunMinute();
    window_->queueRunner().timProcess_Timer();
    QCOMPARE(
        scalar(QStringLiteral("SELECT IUQLastTime FROM VavarazoRozezuvQueue WHERE IUQID=") + iuqid),
        lastBefore);
    QCOMPARE(
        scalar(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=") + iuqid),
        QStringLiteral("2"));
  }
};

MDR_TEST(tst_ScheduledReportsSetup)
#include "tst_ScheduledReportsSetup.moc"
