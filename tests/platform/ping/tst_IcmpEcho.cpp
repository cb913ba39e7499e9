#include "mdrtest.h"
#include "platform/ping/IcmpEcho.h"

#include <QtTest>

class tst_IcmpEcho : public QObject {
  Q_OBJECT
private slots:
  // Whichever way this machine allows (datagram socket or the ping program).
  void loopbackAnswers() {
    const auto r = icmpecho::echo(0x7F000001, 2000);
    QVERIFY2(r.replied, qPrintable(QString::number(r.error)));
    QCOMPARE(r.error, 0);
  }
  // The fallback on its own, as a machine without ICMP sockets uses it.
  void programFallbackAnswers() {
    const auto r = icmpecho::echoWithProgram(0x7F000001, 2000);
    QVERIFY2(r.replied, qPrintable(QString::number(r.error)));
    QVERIFY(r.viaProgram);
  }
};

MDR_TEST(tst_IcmpEcho)
#include "tst_IcmpEcho.moc"
