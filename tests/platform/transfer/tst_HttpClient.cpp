/*
 * Runs HttpClient against local HTTP and HTTPS servers whose ports come from the environment. The
 * client does not throw on a failed request: it returns an empty body, and the test then asks the
 * same object for the HTTP status and the curl code of that last request. A status of 0 means that
 * no HTTP answer arrived.
 */
#include "mdrtest.h"
#include "platform/transfer/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using mdr::net::HttpClient;

class tst_HttpClient : public QObject {
  Q_OBJECT
  QString http, https;

private slots:
  void initTestCase() {
    const QString p = mdrtest::peerEnv("MDR_PEER_HTTP_PORT");
    const QString s = mdrtest::peerEnv("MDR_PEER_HTTPS_PORT");
    if (p.isEmpty() || s.isEmpty()) {
      QSKIP("HTTP test peer not running (MDR_PEER_HTTP_* not set; start scripts/peers-start)");
    }
    http = "http://127.0.0.1:" + p;
    https = "https://127.0.0.1:" + s;
  }

  void statusAndBody_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("ok") << "/status/200" << 200 << "status 200";
    QTest::newRow("server error") << "/status/503" << 503 << "status 503";
    QTest::newRow("not found") << "/missing.txt" << 404 << "not found";
  }
  void statusAndBody() {
    QFETCH(QString, path);
    HttpClient c;
    // The request has to run before lastStatus() is read. An error status such as 503 still
    // delivers its body.
    QTEST(c.quickGetStr(http + path), "body");
    QTEST(c.lastStatus(), "status");
  }

  void postSendsTheFormAndTheServerSeesIt() {
    HttpClient c;
    const QByteArray answer = c.postForm(http + "/sendmsg", {{"text", "a&b c"}, {"to", "+1 555"}});
    QCOMPARE(c.lastStatus(), 200);
    const QJsonObject o = QJsonDocument::fromJson(answer).object();
    QCOMPARE(o.value("method").toString(), QString("POST"));
    // The server reports the raw body it received: & becomes %26, a space %20 and + %2B, so only
    // the separators between fields stay bare.
    QCOMPARE(o.value("body").toString(), QString("text=a%26b%20c&to=%2B1%20555"));
  }

  void certificatesAreVerifiedUnlessTheHostIsExempt() {
    HttpClient strict;
    QVERIFY(strict.quickGetStr(https + "/status/200").isEmpty());
    // The TLS handshake fails before any HTTP is spoken, so there is no status, only the curl
    // code.
    QCOMPARE(strict.lastStatus(), 0);
    QCOMPARE(strict.lastCurlCode(), int(CURLE_PEER_FAILED_VERIFICATION));

    HttpClient trusted;
    trusted.setTls({mdrtest::peerEnv("MDR_PEER_TLS_CA"), QString()});
    QCOMPARE(trusted.quickGetStr(https + "/status/200"), QString("status 200"));

    HttpClient otherExempt;
    // Exempting one host must not loosen the check for another.
    otherExempt.setTls({QString(), QStringLiteral("example.invalid")});
    QVERIFY(otherExempt.quickGetStr(https + "/status/200").isEmpty());

    HttpClient exempt;
    exempt.setTls({QString(), QStringLiteral("127.0.0.1")});
    QCOMPARE(exempt.quickGetStr(https + "/status/200"), QString("status 200"));
  }

  void refusedConnectionHasNoStatus() {
    HttpClient c;
    c.quickGetStr("http://127.0.0.1:" + mdrtest::peerEnv("MDR_PEER_CLOSED_PORT") + "/");
    QCOMPARE(c.lastStatus(), 0);
    QCOMPARE(c.lastCurlCode(), int(CURLE_COULDNT_CONNECT));
    QVERIFY(!c.lastStatusText().isEmpty());
  }

  void requestsGoThroughTheProxy() {
    // The recording peer answers proxy requests too; the target port itself is closed.
    HttpClient c;
    c.setProxy("127.0.0.1:" + mdrtest::peerEnv("MDR_PEER_HTTP_PORT"));
    const QString target = "http://127.0.0.1:" + mdrtest::peerEnv("MDR_PEER_CLOSED_PORT") + "/status/201";
    QCOMPARE(c.quickGetStr(target), QString("status 201"));
    QCOMPARE(c.lastStatus(), 201);
    QFile log(mdrtest::peerEnv("MDR_PEER_HTTP_LOG"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // A client sends a proxy the full address, but a server only the path, so the complete target
    // in the log shows which way the request went.
    QVERIFY(log.readAll().contains(target.toUtf8()));
  }

  void readTimeoutEndsTheRequest() {
    HttpClient c;
    // The server holds its answer back for longer than these 300 ms.
    c.setReadTimeoutMs(300);
    c.quickGetStr(http + "/sleep/3");
    QCOMPARE(c.lastCurlCode(), int(CURLE_OPERATION_TIMEDOUT));
  }
};

MDR_TEST(tst_HttpClient)
#include "tst_HttpClient.moc"
