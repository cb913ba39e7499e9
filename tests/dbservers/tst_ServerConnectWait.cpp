// Connecting to a MySQL server that does not answer: on 127.0.0.1, a port
// that accepts the connection and never greets, and a bound port that does
// not listen. The attempt ends with the server-not-found error within the
// connection's time-out, and the calling thread's events run meanwhile.
#include "MariaDbPeer.h"
#include "database/Ado.h"
#include "database/AdoError.h"
#include "dbservers/MySQLText.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A TCP port on 127.0.0.1 that is bound but not listening: connections to
// it are refused at once. Held as long as the object lives.
struct RefusingPort {
  int fd = -1;
  quint16 port = 0;
  RefusingPort() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0) {
      port = ntohs(a.sin_port);
    }
  }
  ~RefusingPort() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

} // namespace

class tst_ServerConnectWait : public QObject {
  Q_OBJECT

  mariadbpeer::Peer peer_;

private slots:
  void initTestCase() {
    peer_ = mariadbpeer::peer();
    if (peer_.driver.isEmpty()) {
      QSKIP("No MySQL ODBC driver named (MDR_PEER_MYSQL_ODBC_DRIVER unset)");
    }
  }

  void serverThatDoesNotAnswer_data() {
    QTest::addColumn<QString>("server"); // silent, refusing
    QTest::addColumn<QString>("extra");  // more of the connection text
    QTest::addColumn<int>("timeout");
    QTest::newRow("silent server") << "silent"
                                   << "" << 2;
    // The text's own connect time-out is kept; the wait still ends after the
    // connection's time-out.
    QTest::newRow("silent server, driver told to wait long") << "silent"
                                                             << ";CONN_TIMEOUT=600" << 2;
    QTest::newRow("refused at once") << "refusing"
                                     << "" << 2;
  }
  void serverThatDoesNotAnswer() {
    QFETCH(QString, server);
    QFETCH(QString, extra);
    QFETCH(int, timeout);
    QTcpServer silent; // the kernel completes the handshake; nothing is ever sent
    RefusingPort refusing;
    quint16 port = 0;
    if (server == QLatin1String("silent")) {
      QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
      silent.pauseAccepting();
      port = silent.serverPort();
    } else {
      QVERIFY(refusing.port != 0);
      port = refusing.port;
    }
    const QString text =
        mysqltext::sqlAuthenticationText(peer_.driver, QStringLiteral("MDR_Shop"),
                                         QStringLiteral("127.0.0.1:%1").arg(port),
                                         QStringLiteral("someone"), QStringLiteral("secret")) +
        extra;

    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    QElapsedTimer elapsed;
    elapsed.start();
    ado::Connection c;
    c.setConnectionTimeout(timeout);
    int number = 0;
    try {
      c.Open(text, 3);
    } catch (const ado::Error &e) {
      number = e.number();
    }
    QVERIFY(!c.IsOpen());
    // Not reached, as for a server that is not there: no time-out error,
    // which the error routine would retry on its own.
    QCOMPARE(number, int(ado::ErrServerNotFound));
    QVERIFY2(elapsed.elapsed() < 60000, qPrintable(QString::number(elapsed.elapsed())));
    if (server == QLatin1String("silent")) {
      QVERIFY2(ticks > 0, "the timer did not run during the wait");
    }
  }

  void connectionTimeoutSetting() {
    ado::Connection c;
    QCOMPARE(c.ConnectionTimeout(), 15);
    c.setConnectionTimeout(-3);
    QCOMPARE(c.ConnectionTimeout(), 0);
  }

  // The server that answers is reached as before.
  void answeringServerOpens() {
    if (!peer_.valid()) {
      QSKIP("MariaDB test peer not running (MDR_PEER_MYSQL_* unset)");
    }
    ado::Connection c;
    c.setConnectionTimeout(5);
    c.Open(mysqltext::sqlAuthenticationText(peer_.driver, peer_.database, peer_.server(),
                                            peer_.user, peer_.password),
           3);
    QVERIFY(c.IsOpen());
    ado::Recordset rs = c.OpenReadOnly(QStringLiteral("SELECT 1"));
    QCOMPARE(rt::CLng(rs.value(0)), 1);
  }
};

MDR_TEST(tst_ServerConnectWait)
#include "tst_ServerConnectWait.moc"
