#include "mdrinet/HostedServiceSettings.h"

#include "environment/MakerAddresses.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/mod35General.h"
#include "platform/transfer/HttpClient.h"

QString gRSHTTPServer;
QString gRSFTPServer;
QString gRSUserName;
QString gRSRoot;

namespace hostedservice {

namespace {

// Installation settings: the maker's hosts are not built into the program.
using makeraddresses::InstallationSetting;

QString fetchOverHttp(const QString &address, int *status) {
  mdr::net::HttpClient client;
  client.setConnectTimeoutMs(15000);
  client.setReadTimeoutMs(30000);
  // Certificate checks stay on: the answer decides where the shop's pages go.
  const QString body = client.quickGetStr(address);
  *status = client.lastStatus();
  return body;
}

Fetcher &fetcherSlot() {
  static Fetcher f = fetchOverHttp;
  return f;
}

} // namespace

void setFetcher(Fetcher fetcher) {
  fetcherSlot() = fetcher ? std::move(fetcher) : Fetcher(fetchOverHttp);
}

QString DownloadHostedServiceSettings() {
  const QString address =
      InstallationSetting(QStringLiteral("HostedServiceSettingsAddress"),
                          QStringLiteral("https://download.mendora.example/internet.txt"));
  if (address.isEmpty()) {
    return QString();
  }
  QString text;
  int status = 0;
  try {
    for (int attempt = 0; attempt < 4; ++attempt) {
      text = fetcherSlot()(address, &status).trimmed();
      if (!text.isEmpty()) {
        break;
      }
    }
  } catch (...) {
    return QString();
  }
  return status == 200 ? text : QString();
}

void LoadHostedServiceSettings() {
  const QString text = DownloadHostedServiceSettings();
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

} // namespace hostedservice
