// Moving a folder is the one folder operation that raises its failure to the
// caller; kept apart so that the rest does not pull in the runtime's errors.
#include "core/Variant.h"
#include "environment/clsFileFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The classic file-system error numbers the callers know.
enum : int { ErrFileAlreadyExists = 58, ErrPermissionDenied = 70, ErrPathNotFound = 76 };
} // namespace

void clsFileFolders::MoveFolder(const QString &fromFolder, const QString &toFolder) {
  const QString from = RemoveEndBackslash(fromFolder);
  const QString to = RemoveEndBackslash(toFolder);
  if (!QFileInfo(from).isDir()) {
    throw rt::RuntimeError(ErrPathNotFound, QStringLiteral("Path not found"));
  }
  if (QFileInfo::exists(to)) {
    throw rt::RuntimeError(ErrFileAlreadyExists, QStringLiteral("File already exists"));
  }
  if (!QDir().rename(from, to)) {
    throw rt::RuntimeError(ErrPermissionDenied, QStringLiteral("Permission denied"));
  }
}

void clsFileFolders::RenameFolder(const QString &fromFolder, const QString &toFolder) {
  MoveFolder(fromFolder, toFolder);
}
