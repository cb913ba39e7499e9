/*
 * Fills the four gRS globals in two steps: from the installation's defaults at once, then from a
 * text that a worker thread fetches. The worker leaves its text in gResult under a mutex and does
 * not touch the gRS values; applyPending takes it from there, called by the thread's finished
 * signal or by WaitForHostedServiceSettings, whichever comes first. A new fetch starts only when
 * the thread in gThread is not running. At the program's end the running request is aborted and
 * the thread waited for.
 */
#include "mdrinet/HostedServiceSettings.h"

#include "environment/MakerAddresses.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/mod35General.h"
#include "platform/transfer/HttpClient.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <optional>

namespace hostedservice {

namespace {

// The fetch must not keep a start waiting for long: a server that takes the
// connection and never answers costs at most this per try.
constexpr int kConnectTimeoutMs = 5000;
constexpr int kAnswerTimeoutMs = 10000;

// Installation settings: the maker's hosts are not built into the program.
using makeraddresses::InstallationSetting;

// Guards the pointer to a client on the fetching thread's stack. stopFetch holds it across abort,
// so fetchOverHttp cannot clear the pointer and return while the abort is under way.
QMutex gClientMutex;
mdr::net::HttpClient *gRunningClient = nullptr;

QString fetchOverHttp(const QString &address, int *status) {
  mdr::net::HttpClient client;
  client.setConnectTimeoutMs(kConnectTimeoutMs);
  client.setReadTimeoutMs(kAnswerTimeoutMs);
  {
    QMutexLocker guard(&gClientMutex);
    gRunningClient = &client;
  }
  // Certificate checks stay on: the answer decides where the shop's pages go.
  const QString body = client.quickGetStr(address);
  *status = client.lastStatus();
  QMutexLocker guard(&gClientMutex);
  gRunningClient = nullptr;
  return body;
}

Fetcher &fetcherSlot() {
  static Fetcher f = fetchOverHttp;
  return f;
}

// The one fetch of this start and what it brought, handed to the program's
// thread.
QMutex gResultMutex;
// Unset means that nothing waits to be applied; a set but empty text is a fetch that brought
// nothing and leads to the defaults.
std::optional<QString> gResult;
// Turns null by itself once deleteLater has destroyed the thread, so later calls see no fetch.
QPointer<QThread> gThread;

void applyPending() {
  std::optional<QString> text;
  {
    QMutexLocker guard(&gResultMutex);
    // Swapping empties the slot, so a second call applies nothing.
    text.swap(gResult);
  }
  if (text) {
    ApplyHostedServiceSettings(*text);
  }
}

// At the program's end a fetch still under way is cut short.
void stopFetch() {
  {
    QMutexLocker guard(&gClientMutex);
    if (gRunningClient) {
      gRunningClient->abort();
    }
  }
  if (gThread) {
    gThread->wait(3000);
  }
}

} // namespace

// An empty function brings the HTTP fetch back. A fetch already started keeps the copy it
// captured.
void setFetcher(Fetcher fetcher) {
  fetcherSlot() = fetcher ? std::move(fetcher) : Fetcher(fetchOverHttp);
}

QString SettingsAddress() {
  return InstallationSetting(QStringLiteral("HostedServiceSettingsAddress"), QString()).trimmed();
}

namespace {
QString download(const QString &address, const Fetcher &fetch) {
  if (address.isEmpty()) {
    return QString();
  }
  QString text;
  int status = 0;
  try {
    // A non-empty answer ends the tries whatever its status: a 404 with an error page stops at the
    // first try and then gives an empty text below.
    for (int attempt = 0; attempt < 4; ++attempt) {
      text = fetch(address, &status).trimmed();
      if (!text.isEmpty()) {
        break;
      }
    }
  } catch (...) {
    return QString();
  }
  return status == 200 ? text : QString();
}
} // namespace

QString DownloadHostedServiceSettings(const QString &address) {
  return download(address, fetcherSlot());
}

void ApplyHostedServiceSettings(const QString &text) {
  if (text.isEmpty()) {
    gRSHTTPServer = InstallationSetting(QStringLiteral("RSHTTPServerDefault"),
                                        QStringLiteral("status.quorvale.example"));
    gRSFTPServer = InstallationSetting(QStringLiteral("RSFTPServerDefault"),
                                       QStringLiteral("ftp.mendora.example"));
    gRSUserName =
        InstallationSetting(QStringLiteral("RSUserNameDefault"), QStringLiteral("quorvale"));
    gRSRoot.clear();
    return;
  }
  const clsEncryptionLegacy &legacy = gEncryptionLegacy();
  gRSHTTPServer =
      legacy.DecryptPassword(mod35General::GetKeyListValue(text, QStringLiteral("RSHTTPServer")));
  gRSFTPServer =
      legacy.DecryptPassword(mod35General::GetKeyListValue(text, QStringLiteral("RSFTPServer")));
  gRSUserName =
      legacy.DecryptPassword(mod35General::GetKeyListValue(text, QStringLiteral("RSUserName")));
  gRSRoot = legacy.DecryptPassword(mod35General::GetKeyListValue(text, QStringLiteral("RSRoot")));
}

void LoadHostedServiceSettings() {
  ApplyHostedServiceSettings(QString());
  const QString address = SettingsAddress();
  if (address.isEmpty() || (gThread && gThread->isRunning())) {
    return;
  }
  QThread *thread = QThread::create([address, fetch = fetcherSlot()] {
    const QString text = download(address, fetch);
    QMutexLocker guard(&gResultMutex);
    gResult = text;
  });
  gThread = thread;
  QCoreApplication *app = QCoreApplication::instance();
  if (app) {
    // With app as the context object the handler runs in app's thread, not in the worker.
    QObject::connect(thread, &QThread::finished, app, [thread] {
      applyPending();
      thread->deleteLater();
    });
    // The static initialiser runs once, so repeated loads do not connect stopFetch again.
    static const QMetaObject::Connection atEnd =
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { stopFetch(); });
    Q_UNUSED(atEnd);
  }
  thread->start(QThread::LowPriority);
}

bool WaitForHostedServiceSettings(int ms) {
  if (gThread && !gThread->wait(ms)) {
    return false;
  }
  // Applied directly, so the caller needs no event loop; the finished handler then finds nothing
  // left.
  applyPending();
  return true;
}

} // namespace hostedservice
