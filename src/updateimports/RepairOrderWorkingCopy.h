#pragma once
// The working copy of a repair order's detail lines, shared by the importers
// that change repair orders. The copy lives in RODetails itself: saved lines
// carry SessionID 0, this program's copy carries gSessionID, so another
// workstation's copy of the same order never mixes with ours.

#include <QtGlobal>

namespace updateimports {

// Copies every saved line of the order into this session's working copy,
// in ROSort order, with every column of the table but its key and the
// session (so a saved record never loses a column the shop fills). Rows of
// our own session that an interrupted record left for the order are
// deleted first, so they are never saved along with the new copy.
void MakeRepairOrderWorkingCopy(qint32 orderNo);

// The working copy becomes the order's saved lines.
void SaveRepairOrderWorkingCopy(qint32 orderNo);

// Drops the working copy; the saved lines are not touched.
void DeleteRepairOrderWorkingCopy(qint32 orderNo);

} // namespace updateimports
