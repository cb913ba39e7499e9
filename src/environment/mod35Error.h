#pragma once
// The one report of unexpected errors outside the scheduled processes. A
// caller passes what it was doing, the error and where it happened; a True
// answer asks it to retry the statement that failed.

#include <QString>

namespace mod35Error {

bool HandleError(const QString &message, int errorNumber, const QString &errorDescription,
                 const QString &source);

// The retry memory (for tests and for a fresh start).
void ResetRetryMemory();
int RetryCount();

// The general report's box text and the error report's body.
QString GeneralReportText(const QString &message, int errorNumber, const QString &description,
                          const QString &explanation);
QString ErrorReportBody(const QString &message, int errorNumber, const QString &description,
                        const QString &source);

} // namespace mod35Error
