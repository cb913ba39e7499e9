#pragma once
// Where the hosted repair-status service lives: fetched at every start from
// the download server, so that it can move without a program update; the
// installation's defaults when nothing usable arrives.
//
// The fetch never holds up the start or the queue: the defaults are in place
// at once and the fetch runs on a thread of its own, with short time-outs;
// what it brings replaces them when it arrives. Without a configured address
// nothing is fetched.
#include "app/AppGlobals.h"

#include <QString>
#include <functional>

namespace hostedservice {

// One GET of the settings text: (address) -> body, with *status the HTTP
// status (0 when nothing answered). Runs on the fetch thread. Replaced by tests.
using Fetcher = std::function<QString(const QString &address, int *status)>;
void setFetcher(Fetcher fetcher);

// The configured address of the settings text (the shared setting
// RadavodAriradi\HostedServiceSettingsAddress); empty when none is set.
QString SettingsAddress();

// The trimmed settings text from the address, or "" when nothing usable
// arrived (up to four tries while the answer is empty; only a 200 answer
// counts). Never fails; blocks for as long as the tries take.
QString DownloadHostedServiceSettings(const QString &address);
// The four values from a fetched text, or the defaults for an empty one.
void ApplyHostedServiceSettings(const QString &text);
// The defaults now and, when an address is configured, the fetch in the
// background.
void LoadHostedServiceSettings();
// Waits up to ms for a fetch in progress and applies what it brought. True
// when none is pending any more.
bool WaitForHostedServiceSettings(int ms);

} // namespace hostedservice
