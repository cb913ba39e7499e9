#pragma once
// The traces this program leaves when it changes a document the shop's users
// work on: the view and edit history, and the change notes and change rows of
// a repair order.

#include <QString>

namespace mod35General {

void AddEditHistory(const QString &formType, qint32 formNumber, const QString &action, const QString &detail);
// changeType: "S" status letters, "N" status numbers, "B" storage bin, "R",
// "E", "D" technicians. A status number that is no whole number, or a status
// that Statuses does not hold, raises ado::Error and writes nothing.
void AddRepairOrderChange(qint32 repairOrderNumber, const QString &changeType, const QString &oldValue,
                          const QString &newValue);

// The text of the change line after the date, time and user.
QString RepairOrderChangeText(const QString &changeType, QString &oldValue, QString &newValue);

} // namespace mod35General
