#pragma once
// One property/value table of the shop database (the per-key option and memo
// tables and the shop-wide ones), read and written the one way all of them
// share: one row per key and property, values held as text.
#include "core/Variant.h"
#include <QString>

namespace optionstore {

struct Table {
  const char *table;       // ExportOptions
  const char *keyColumn;   // ExpKey; nullptr for the shop-wide tables
  const char *propColumn;  // ExpProperty
  const char *valueColumn; // ExpValue or ExpMemo
  const char *getSource;   // error-source texts
  const char *saveSource;
};

// The stored text (Null reads as ""), or `def` unchanged when there is no
// row. When the database fails and the user declines to retry, an empty value.
rt::Variant get(const Table &t, int key, const QString &property, const rt::Variant &def);
// The same read for an unattended run: a database error is raised to the
// caller (ado::Error) instead of going to the central error routine, whose
// question would stop the run.
rt::Variant read(const Table &t, int key, const QString &property, const rt::Variant &def);
// Updates the row of the key and property or adds it.
void save(const Table &t, int key, const QString &property, const rt::Variant &value);
// The same save for an unattended run: a database error is raised (ado::Error).
void write(const Table &t, int key, const QString &property, const rt::Variant &value);

// The text a save stores for a value: a truth value as "1" or "0", Null as
// "", anything else as the regional settings write it. A text is stored as
// it stands, so a text that reads "True" stays "True".
QString storedText(const rt::Variant &value);

// Whether the property holds a credential, whose value must never reach a
// log line or an error text.
bool isCredentialProperty(const QString &property);

} // namespace optionstore
