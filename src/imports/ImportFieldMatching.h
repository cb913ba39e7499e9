#pragma once
// Matching the fields of an import kind's catalogue to the columns of an
// intermediate file: by the names of its header line (the stored choices
// first, then each field's first alias, its other aliases and aliases that a
// header cell contains) or by the column numbers chosen in the setup.

#include "imports/ImportKinds.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace importmatching {

// The stored choice of a field: option "FieldMatchName" + match key, by
// option name; "" when none is stored.
using StoredChoice = std::function<QString(const QString &optionName)>;

// The caption with every space and every "*" removed.
QString FieldMatchKey(const QString &caption);

// `header`: the first line of the file split at code 11 (any letter case).
ImportFieldMap MatchFieldNames(const ImportFieldCatalogue &catalogue, const QStringList &header,
                               const StoredChoice &stored, const std::function<void()> &yield = {});
// Choices of the form "Field n" (exact letter case); the first field that
// names a column keeps it.
ImportFieldMap MatchFieldOrdinals(const ImportFieldCatalogue &catalogue,
                                  const StoredChoice &stored);

} // namespace importmatching
