// Children that a test leaves behind, for no-process-left-behind: a child
// of the test and one that made a session of its own, then the end that
// MDR_LEFT_BEHIND_END asks for: "abort" (a function running into Qt Test's
// time limit), "hang" (until the caller kills the test with SIGKILL, as
// CTest does at its own limit) or a normal end that leaves both running.
// Their process ids go to the file MDR_LEFT_BEHIND_PIDS, one a line.
#include "mdrtest.h"

#include <QFile>
#include <QProcess>
#include <QtTest>
#include <unistd.h>

class tst_LeftBehind : public QObject {
  Q_OBJECT

private slots:
  void childrenLeftRunning() {
    auto *child = new QProcess(this);
    child->start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(child->waitForStarted());
    auto *alone = new QProcess(this);
    alone->setChildProcessModifier([] { ::setsid(); });
    alone->start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(alone->waitForStarted());
    QFile pids(qEnvironmentVariable("MDR_LEFT_BEHIND_PIDS"));
    QVERIFY(pids.open(QIODevice::WriteOnly));
    pids.write(QByteArray::number(child->processId()) + '\n' +
               QByteArray::number(alone->processId()) + '\n');
    pids.close();
    const QString end = qEnvironmentVariable("MDR_LEFT_BEHIND_END");
    if (end == QLatin1String("abort") || end == QLatin1String("hang")) {
      QTest::qWait(600000);
    }
    // A normal end: the children are left as they are (the test's end by
    // a signal would not end them either).
    child->setParent(nullptr);
    alone->setParent(nullptr);
  }
};

MDR_TEST(tst_LeftBehind)
#include "tst_LeftBehind.moc"
