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

} // namespace reportengine
