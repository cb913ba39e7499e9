#pragma once
// Where the hosted repair-status service lives: fetched at every start from
// the download server, so that it can move without a program update; the
// installation's defaults when nothing usable arrives.
#include <QString>
#include <functional>

extern QString gRSHTTPServer;
extern QString gRSFTPServer;
extern QString gRSUserName;
extern QString gRSRoot;

namespace hostedservice {

// One GET of the settings text: (address) -> body, with *status the HTTP
// status (0 when nothing answered). Replaced by tests.
using Fetcher = std::function<QString(const QString &address, int *status)>;
void setFetcher(Fetcher fetcher);

// The trimmed settings text, or "" when nothing usable arrived (up to four
// tries while the answer is empty; only a 200 answer counts). Never fails.
QString DownloadHostedServiceSettings();
// Fills the four values from the text, or with the defaults.
void LoadHostedServiceSettings();

} // namespace hostedservice
