#include "exports/mod35ScheduledExports.h"

namespace mod35ScheduledExports {

// Custom options are not expanded yet: every text comes back unchanged, so
// definitions without custom-option placeholders run as written.
QString ExpandExportPlaceholders(int, const QString &text) {
  return text;
}

} // namespace mod35ScheduledExports
