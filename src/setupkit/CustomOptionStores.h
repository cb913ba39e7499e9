#pragma once
// Where the custom options panel reads and writes its values: a small
// interface over the option and memo tables of one scheduled process, so
// that the report and the export dialogs host the same panel.
#include "core/Variant.h"

#include <QString>

namespace customoptions {

class CustomOptionStore {
public:
  virtual ~CustomOptionStore() = default;
  // The stored text, or `def` unchanged when there is no row.
  virtual rt::Variant option(const QString &property, const rt::Variant &def) = 0;
  virtual rt::Variant memo(const QString &property, const rt::Variant &def) = 0;
  // Adds or replaces the row; a truth value is stored as "1"/"0", a text as
  // it stands.
  virtual void saveOption(const QString &property, const rt::Variant &value) = 0;
  virtual void saveMemo(const QString &property, const QString &text) = 0;
};

// ReportOptions and ReportMemos of one RptKey.
class ReportCustomOptionStore : public CustomOptionStore {
public:
  explicit ReportCustomOptionStore(int rptKey) : key_(rptKey) {}
  rt::Variant option(const QString &property, const rt::Variant &def) override;
  rt::Variant memo(const QString &property, const rt::Variant &def) override;
  void saveOption(const QString &property, const rt::Variant &value) override;
  void saveMemo(const QString &property, const QString &text) override;

private:
  int key_;
};

// ExportOptions and ExportMemos of one ExpKey.
class ExportCustomOptionStore : public CustomOptionStore {
public:
  explicit ExportCustomOptionStore(int expKey) : key_(expKey) {}
  rt::Variant option(const QString &property, const rt::Variant &def) override;
  rt::Variant memo(const QString &property, const rt::Variant &def) override;
  void saveOption(const QString &property, const rt::Variant &value) override;
  void saveMemo(const QString &property, const QString &text) override;

private:
  int key_;
};

} // namespace customoptions
