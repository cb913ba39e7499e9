/*
 * Each address function passes its own setting name and fallback text to one shared lookup, which
 * asks the registry object on every call; nothing is kept here.
 */
#include "environment/MakerAddresses.h"

#include "environment/clsMDRRegistry.h"

namespace makeraddresses {

// Callers pass the bare name: "SupportEmailAddress" is looked up as
// "RadavodAriradi\SupportEmailAddress". The trim runs last, on whatever the registry returned, so
// a result of blanks alone reaches the caller as an empty string.
QString InstallationSetting(const QString &name, const QString &placeholder) {
  return gMDRRegistry()
      .GetSharedXMLTextValue(QStringLiteral("RadavodAriradi\\") + name, placeholder)
      .trimmed();
}

QString HomePage() {
  return InstallationSetting(QStringLiteral("MakerHomePageAddress"),
                             QStringLiteral("https://www.mendora.example/"));
}

QString KnowledgeBase() {
  return InstallationSetting(QStringLiteral("MakerKnowledgeBaseAddress"),
                             QStringLiteral("https://www.mendora.example/support/knowledge-base/"));
}

QString DownloadsPage() {
  return InstallationSetting(QStringLiteral("MakerDownloadsPageAddress"),
                             QStringLiteral("https://www.mendora.example/downloads/"));
}

QString SQLServerViewRightsPage() {
  return InstallationSetting(
      QStringLiteral("MakerSQLServerViewRightsAddress"),
      QStringLiteral("https://www.mendora.example/support/sql-server-view-rights/"));
}

QString SupportEmail() {
  return InstallationSetting(QStringLiteral("SupportEmailAddress"),
                             QStringLiteral("support@mendora.example"));
}

} // namespace makeraddresses
