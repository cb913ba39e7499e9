#pragma once
// The one report of unexpected errors outside the scheduled processes. A
// caller passes what it was doing, the error and where it happened; a True
// answer asks it to retry the statement that failed.

#include <QString>
#include <exception>
#include <functional>

namespace mod35Error {

bool HandleError(const QString &message, int errorNumber, const QString &errorDescription,
                 const QString &source);

// The number and description of a caught error: a runtime error's (the
// database's too) own; any other gets 5 and its text.
void DescribeException(const std::exception &e, int *errorNumber, QString *errorDescription);

// Runs the work of an event handler (a slot, a timer tick, a menu command).
// An error inside it goes to HandleError with the handler's name as the
// source, instead of into the event loop, which would end the program; a
// retry answer runs the work again.
void GuardEventHandler(const QString &source, const std::function<void()> &work,
                       const QString &message = QStringLiteral("Unable to complete the command"));

// The retry memory (for tests and for a fresh start).
void ResetRetryMemory();
int RetryCount();

// The general report's box text and the error report's body.
QString GeneralReportText(const QString &message, int errorNumber, const QString &description,
                          const QString &explanation);
QString ErrorReportBody(const QString &message, int errorNumber, const QString &description,
                        const QString &source);

} // namespace mod35Error
