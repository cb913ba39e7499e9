#include "environment/clsMDRHelp.h"

#include "environment/DesktopHooks.h"
#include "environment/MakerAddresses.h"
#include "environment/clsShell.h"
#include "environment/modMsgBox.h"

#include <QFileInfo>
#include <QUrl>
#include <cmath>

clsMicrosoftInternetExplorer &clsMicrosoftInternetExplorer::instance() {
  static clsMicrosoftInternetExplorer i;
  return i;
}

QString clsMicrosoftInternetExplorer::ProxyServerFromEnvironment() {
  for (const char *name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
    const QString value = qEnvironmentVariable(name).trimmed();
    if (value.isEmpty()) {
      continue;
    }
    QUrl url = QUrl::fromUserInput(
        value.contains(QLatin1String("://")) ? value : QStringLiteral("http://") + value);
    if (url.host().isEmpty()) {
      continue;
    }
    int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return url.host() + QLatin1Char(':') + QString::number(port);
  }
  return QString();
}

QString clsMicrosoftInternetExplorer::ProxyAddressOf(const QString &proxyServer) {
  int colon = proxyServer.indexOf(QLatin1Char(':'));
  return colon < 0 ? proxyServer.trimmed() : proxyServer.left(colon);
}

int clsMicrosoftInternetExplorer::ProxyPortOf(const QString &proxyServer) {
  int colon = proxyServer.indexOf(QLatin1Char(':'));
  if (colon < 0) {
    return 0;
  }
  // The leading number of the rest, as the classic number reading takes it.
  const QString rest = proxyServer.mid(colon + 1).trimmed();
  int end = 0;
  while (end < rest.size() && (rest[end].isDigit() || rest[end] == QLatin1Char('.'))) {
    ++end;
  }
  bool ok = false;
  double n = rest.left(end).toDouble(&ok);
  return ok ? int(std::nearbyint(n)) : 0;
}

bool clsMicrosoftInternetExplorer::AreProxySettingsEnabled() const {
  return !ProxyServerFromEnvironment().isEmpty();
}

QString clsMicrosoftInternetExplorer::ProxyAddress() const {
  return AreProxySettingsEnabled() ? ProxyAddressOf(ProxyServerFromEnvironment()) : QString();
}

int clsMicrosoftInternetExplorer::ProxyPort() const {
  return AreProxySettingsEnabled() ? ProxyPortOf(ProxyServerFromEnvironment()) : 0;
}

QString clsMDRWebSites::KnowledgeBaseAddress() {
  return makeraddresses::KnowledgeBase();
}
QString clsMDRWebSites::HomePageAddress() {
  return makeraddresses::HomePage();
}
QString clsMDRWebSites::DownloadsPageAddress() {
  return makeraddresses::DownloadsPage();
}

clsMDRWebSites &clsMDRWebSites::instance() {
  static clsMDRWebSites w;
  return w;
}

void clsMDRWebSites::ViewWebSite(const QString &address) {
  const QString a = address.trimmed();
  if (a.isEmpty()) {
    return;
  }
  // A web address goes to the desktop's handler of its scheme; a page file
  // to the program registered for web pages.
  const bool url = a.contains(QLatin1String("://"));
  clsShell::instance().OpenDocumentInVisibleShell(a, url ? QString() : QStringLiteral("htm"),
                                                  QString());
}

void clsMDRWebSites::ViewWebSiteAfterThirdPartyWarning(const QString &address) {
  const QString a = address.trimmed();
  if (!a.isEmpty() && ContinueToThirdPartyWebSite()) {
    ViewWebSite(a);
  }
}

clsMDRHelp &clsMDRHelp::instance() {
  static clsMDRHelp h;
  return h;
}

QString clsMDRHelp::HelpFilePath() {
  // The user's guide, an HTML file the desktop opens.
  return desktop::hooks().installedRoot() + QStringLiteral("Help/mdr.html");
}

void clsMDRHelp::OpenHelpFile(int) {
  // The guide is a web page. It goes to the program registered for web
  // pages; the desktop's own opener cannot be asked whether it found one,
  // so without such a program the user is told why nothing shows.
  const QString path = HelpFilePath();
  clsShell &shell = clsShell::instance();
  const QString extension = QStringLiteral("html");
  if (!QFileInfo::exists(path)) {
    shell.OpenDocumentInVisibleShell(path, QString(), QString()); // says the file is missing
  } else if (!shell.IsRegisteredCommandLineForFileExtension(extension, QString())) {
    modMsgBox::MsgBox(clsShell::OpenFailureMessage(QString(), clsShell::ShellErrorText(31), path),
                      modMsgBox::vbCritical);
  } else {
    shell.OpenDocumentInVisibleShell(path, extension, QString());
  }
}
