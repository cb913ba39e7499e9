#pragma once
// The maker's addresses (web pages, support e-mail). They belong to the
// installation, not to the program: each is a value of the shared settings
// file ("RadavodAriradi\" + name) that the installation sets, and reads as a
// placeholder on the reserved ".example" domain until it does.

#include <QString>

namespace makeraddresses {

// The value of an installation setting, or the placeholder when unset.
QString InstallationSetting(const QString &name, const QString &placeholder);

QString HomePage();
QString KnowledgeBase();
QString DownloadsPage();
// The help page on the rights a SQL Server view needs.
QString SQLServerViewRightsPage();
// Where error reports and support messages go.
QString SupportEmail();

} // namespace makeraddresses
