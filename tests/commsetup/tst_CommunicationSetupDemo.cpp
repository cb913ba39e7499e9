// The whole program on the demo database, offscreen: the communication setup
// opened from the Setup menu sets up the SMS gateway (the HTTP peer stands in
// for it) and tests it, and the demo's SMS queue, waiting again, sends a
// queued message through it.
#include "CommSetupFixture.h"
#include "DemoShop.h"
#include "app/QueueRunner.h"
#include "commsetup/frmSetupCommunication.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "messaging/cls35SMSOutgoingEnvelopeHTTP.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

class tst_CommunicationSetupDemo : public QObject {
  Q_OBJECT
private slots:
  void smsGatewaySetUpAndUsedByTheQueue() {
    if (commtest::peer("MDR_PEER_HTTP_PORT").isEmpty()) {
      QSKIP("HTTP test peer not running");
    }
    QString why;
    QVERIFY2(demoshop::setUp(&why), qPrintable(why));
    commtest::Boxes boxes;
    std::unique_ptr<frmMain> window = demoshop::start();
    QVERIFY(window);
    const QString saved = gSMSGatewaySendAddress;
    const QString path = commtest::servedFile(QStringLiteral("sendmsg"), "ID: 5e1f");
    gSMSGatewaySendAddress =
        QStringLiteral("http://127.0.0.1:") + commtest::peer("MDR_PEER_HTTP_PORT") + path;

    // The dialog is modal: it is filled in and saved from the event loop.
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
      auto *d = qobject_cast<frmSetupCommunication *>(QApplication::activeModalWidget());
      if (!d) {
        return;
      }
      dialogSeen = true;
      d->tabMethod->setCurrentIndex(2);
      d->cmbSMSMethod->setCurrentIndex(2); // the gateway over HTTP
      d->txtSMSUser->setText(QStringLiteral("demo-shop"));
      d->txtSMSPassword->setText(QStringLiteral("gw pass&1"));
      d->txtSMSNetworkID->setText(QStringLiteral("3301"));
      d->txtTestPhone->setText(QStringLiteral("(555) 010-2030"));
      d->cmdSMSTest->click();
      d->cmdSave->click();
    });
    window->mnuSetup_Click();
    QAction *item = window->findChild<QAction *>(QStringLiteral("mnuSetupCommunicationOptions"));
    QVERIFY(item && item->isEnabled());
    item->trigger();
    QVERIFY(dialogSeen);
    QVERIFY2(boxes.texts.value(0).startsWith(
                 QStringLiteral("The test SMS text message was successfully sent via HTTP.")),
             qPrintable(boxes.all()));
    QCOMPARE(gSMSMethod, 2);
    QCOMPARE(gSMSUserName, QStringLiteral("demo-shop"));
    QCOMPARE(gMDRRegistrySettings().SMSPassword(), QStringLiteral("gw pass&1"));

    // The queue's row waits again (its own dialog is not part of this test),
    // every other process rests, and one message waits in the SMS queue.
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=4 WHERE "
                                           "IUQType<>2"));
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5,IUQNextTime=") +
        mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0)) +
        QStringLiteral(" WHERE IUQType=2"));
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO SMSQueue (QueStatus,QueRONo,QueLanguage,SessionID,QueSMSPhone,"
                       "QueSMSBody) VALUES (1,10000201,'',") +
        QString::number(gSessionID) +
        QStringLiteral(",'555 010 4040','Your espresso machine is ready for pick-up.')"));
    mdrapp::QueueRunner &runner = window->queueRunner();
    for (int tick = 0; tick < 6; ++tick) {
      runner.ResetLastRunMinute();
      runner.timProcess_Timer();
    }
    ado::Recordset left =
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM SMSQueue"));
    QCOMPARE(rt::CLng(left.value(0)), 0);

    QStringList texts, numbers;
    for (const QJsonObject &r : commtest::requests(path)) {
      const QUrlQuery q(QUrl(r.value(QStringLiteral("path")).toString()).query());
      texts << q.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
      numbers << q.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded);
      QCOMPARE(q.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded),
               QStringLiteral("gw pass&1"));
    }
    QCOMPARE(texts.size(), 2); // the dialog's test, then the queue's message
    QVERIFY(texts[0].startsWith(QStringLiteral("This is a test SMS sent by Mendora")));
    QCOMPARE(texts[1], QStringLiteral("Your espresso machine is ready for pick-up."));
    QCOMPARE(numbers, QStringList({QStringLiteral("5550102030"), QStringLiteral("5550104040")}));

    gSMSGatewaySendAddress = saved;
    demoshop::stop(window);
  }
};

MDR_TEST(tst_CommunicationSetupDemo)
#include "tst_CommunicationSetupDemo.moc"
