#pragma once
// Package codes on new documents: the stored lines of a package copied into
// the detail lines of a repair order or a sales invoice, in the package's
// order, and every part line of the document that has no location yet given
// the inventory location it will be taken from.
//
// Used by the importers of new repair orders and new sales invoices right
// after they created the document. Nothing is logged; a database error
// reaches the caller with the failing statement as the import's last SQL.

#include <QString>

namespace mod35Import {

// SessionID 0 adds saved lines; a session's own SessionID adds the lines to
// that session's working copy of the order. The number of lines added.
int AddPackageRODetails(qint32 RONo, const QString &PackageCode, qint32 SessionID = 0);
void AddPackageInvoiceDetails(qint32 InvNo, const QString &PackageCode);

} // namespace mod35Import
