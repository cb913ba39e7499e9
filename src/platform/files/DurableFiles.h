#pragma once
// Files put in place by a rename. A rename alone is atomic against a crash
// of the program, not against a power loss: the new name can reach the disk
// before the data does, and the final name then holds an empty or partial
// file. So the file's data is flushed before the rename and the folder's
// entry after it; a final name then holds the old file or the whole new one.
//
// Remote peers (FTP, SFTP) keep their own files; these are for local paths.
#include <QString>

class QSaveFile;

namespace durable {

// Flushes the file's data to disk. False (with the reason) when the file
// cannot be opened or flushed.
bool syncFile(const QString &path, QString *error = nullptr);
// Flushes the folder's entries (a rename or a new file in it) to disk.
bool syncFolder(const QString &folder, QString *error = nullptr);

// Flushes `from`, renames it to `to` (a file of that name is replaced) and
// flushes the folder of `to` (and of `from` when that is another). False
// with the reason when the rename fails; `from` is then left as it is.
bool renameInto(const QString &from, const QString &to, QString *error = nullptr);

// The same, but an existing `to` is never replaced: false (and `from` left
// as it is) when `to` exists; *exists tells that case from the others.
bool renameIntoNew(const QString &from, const QString &to, QString *error = nullptr,
                   bool *exists = nullptr);

// Commits the file only when every byte written to it reached the disk's
// file: QSaveFile's commit does not see a write that its buffer failed to
// make (a full disk) and would put an empty or cut file in place of the
// whole old one. False (the old file kept) when a write or the commit
// failed.
bool commitWhole(QSaveFile &file);

} // namespace durable
