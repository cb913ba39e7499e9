#pragma once
// Scratch files that leave nothing behind: a file of a folder that has no
// name, so that a crash of the program leaves no file to clear.
#include <QByteArray>

namespace scratchfiles {

// A nameless file in `folder`, open for reading and writing (O_TMPFILE), or
// one removed at once where the file system has no nameless files (made
// from `stem` followed by ".XXXXXX"); -1 when the folder takes neither. The
// caller closes it.
int openNameless(const QByteArray &folder, const char *stem);

} // namespace scratchfiles
