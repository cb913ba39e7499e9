#pragma once
// The one error the report engine raises to its callers: opening a template,
// connecting its tables, evaluating its formulas, printing and exporting all
// fail with it, carrying a description a person can act on.
#include <QString>
#include <stdexcept>

namespace reportengine {

class ReportError : public std::runtime_error {
public:
  explicit ReportError(const QString &description)
      : std::runtime_error(description.toStdString()), description_(description) {}
  QString description() const { return description_; }

private:
  QString description_;
};

// The report was stopped before it was finished because the program is
// asked to end (the service's stop, SIGTERM or SIGINT): nothing it would
// have written is left behind as if complete.
class ReportStopped : public ReportError {
public:
  ReportStopped()
      : ReportError(QStringLiteral(
            "The report was stopped before it was finished: the program is ending.")) {}
};

// Throws ReportStopped once the program is asked to end; the report engine
// asks at every record, page and formula.
void stopWhenAsked();

} // namespace reportengine
