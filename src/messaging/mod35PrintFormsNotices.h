#pragma once
// The status-change notices: the merge of a notice template with a repair
// order's data, and the queuing of the e-mail, SMS and fax notices that a
// repair order's new status asks for. (The form printing of a status change
// lives with the forms; these only queue messages and print nothing.)

#include "database/Ado.h"

#include <QString>
#include <optional>

namespace mod35PrintForms {

// StatusChangeAction
enum StatusChangeAction : int { scaAdd = 0, scaImport = 1, scaEdit = 2, scaImportUpdate = 3 };

// The word of an action in the status's column names ("Add", "Import",
// "Edit", "ImportUpdate"); empty outside 0 to 3.
QString StatusChangeActionWord(int action);

// The merge fields of a notice template, in the order they are merged.
const QStringList &NoticeFieldTable();

// The template with every field marker replaced by the value of the field
// row (one row, read only), the sections whose data is missing removed, the
// brackets removed and, for maxLength > 0, cut to that length and trimmed.
// Empty when the merge failed (a column missing from the field row, the
// location's reply address or the courier look-up failing); *error then
// holds why. A failed merge never hands back a half-merged template.
std::optional<QString> MergeNoticeText(const QString &tmpl, const ado::Recordset &fields,
                                       qint32 roNo, qint32 maxLength, QString *error = nullptr);

// Queues the notices of the repair order's status for the action (e-mail,
// SMS, fax; technicians and customers by language). previousStatus is read
// for Edit and ImportUpdate only. Never raises: a failure ends the run with
// a critical line in the process log; rows already stored stay.
void QueueStatusNotices(qint32 roNo, int action, qint32 previousStatus);

} // namespace mod35PrintForms
