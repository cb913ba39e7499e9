/*
 * Keeps program-wide settings and longer memo texts as named properties in two database tables.
 * Each function only picks the table description and passes the call on to optionstore, with 0 as
 * the second argument throughout.
 */
#include "app/GlobalSettingStore.h"

#include "app/OptionStore.h"

namespace globalstore {

namespace {
// The fields are filled by position, so their order must follow optionstore::Table. The two
// descriptions differ in table name, value column and the closing pair of names.
const optionstore::Table kOptions{"GlobalOptions",
                                  nullptr,
                                  "OptProperty",
                                  "OptValue",
                                  "mod35Security.GetGlobalSetting",
                                  "mod35Security.SaveGlobalSetting"};
const optionstore::Table kMemos{"GlobalMemos",
                                nullptr,
                                "OptProperty",
                                "OptMemo",
                                "mod35Security.GetGlobalMemo",
                                "mod35Security.SaveGlobalMemo"};
} // namespace

rt::Variant GetGlobalSetting(const QString &property, const rt::Variant &def) {
  return optionstore::get(kOptions, 0, property, def);
}

QString GetGlobalMemo(const QString &property, const rt::Variant &def) {
  // The default goes through storedText as well, so callers get a QString whether or not the
  // property was found.
  return optionstore::storedText(optionstore::get(kMemos, 0, property, def));
}

void SaveGlobalSetting(const QString &property, const rt::Variant &value) {
  optionstore::save(kOptions, 0, property, value);
}

void SaveGlobalMemo(const QString &property, const QString &text) {
  optionstore::save(kMemos, 0, property, text);
}

// Uses optionstore::write where SaveGlobalSetting uses save; the two are separate entry points and
// not interchangeable.
void WriteGlobalSetting(const QString &property, const rt::Variant &value) {
  optionstore::write(kOptions, 0, property, value);
}

void WriteGlobalMemo(const QString &property, const QString &text) {
  optionstore::write(kMemos, 0, property, text);
}

QString ReadGlobalMemo(const QString &property, const rt::Variant &def) {
  return optionstore::storedText(optionstore::read(kMemos, 0, property, def));
}

} // namespace globalstore
