#pragma once
// Help, the maker's web pages and the browser facts. The help file and web
// pages open with the desktop's registered programs. There is no Internet
// Explorer here: it answers as not installed, and the proxy the user set is
// the one of the environment (https_proxy, then http_proxy).

#include <QString>

class clsMicrosoftInternetExplorer {
public:
  static clsMicrosoftInternetExplorer &instance(); // gMicrosoftInternetExplorer

  QString ApplicationObjectName() const { return QStringLiteral("InternetExplorer.Application"); }
  bool IsInstalled() const { return false; }
  int InstalledVersion() const { return 0; }
  QString InstalledVersionNumber() const { return QString(); }
  QString InstalledVersionDescription() const { return QStringLiteral("Not installed"); }

  bool AreProxySettingsEnabled() const;
  QString ProxyAddress() const;
  int ProxyPort() const;

  // The proxy the environment names, in the "host:port" form the settings
  // have always held; empty when none is set. Credentials in the address are
  // left out.
  static QString ProxyServerFromEnvironment();
  // A "host:port" value read as address and port: the address up to the
  // first ":", the port after it (halves to even); without a colon the whole
  // value is the address and the port 0.
  static QString ProxyAddressOf(const QString &proxyServer);
  static int ProxyPortOf(const QString &proxyServer);
};

class clsMDRWebSites {
public:
  static clsMDRWebSites &instance(); // gMDRWebSites

  // The maker's pages are installation settings (see MakerAddresses).
  static QString KnowledgeBaseAddress();
  static QString HomePageAddress();
  static QString DownloadsPageAddress();

  void ViewMDRWebSiteKnowledgeBase() { ViewWebSite(KnowledgeBaseAddress()); }
  void ViewMDRWebSiteHomePage() { ViewWebSite(HomePageAddress()); }
  void ViewMDRWebSiteDownloadsPage() { ViewWebSite(DownloadsPageAddress()); }
  void ViewWebSite(const QString &address);
  void ViewWebSiteAfterThirdPartyWarning(const QString &address);
  bool ContinueToThirdPartyWebSite() const { return true; }
};

class clsMDRHelp {
public:
  static clsMDRHelp &instance(); // gMDRHelp

  void OpenMDRWebSite() { clsMDRWebSites::instance().ViewMDRWebSiteHomePage(); }
  // There is no context-help viewer here; every context opens the help file.
  void OpenHelpFile(int helpContext);
  void OpenKnowledgeBase() { clsMDRWebSites::instance().ViewMDRWebSiteKnowledgeBase(); }

  static QString HelpFilePath();
};
