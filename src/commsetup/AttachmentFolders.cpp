/*
 * Does two separate jobs for the attachment settings: clearing temporary folders on disk and
 * rewriting stored file paths in the database. Clearing goes through the immediate subfolders
 * first and the top folder last, adding up deleted and failed files in one result. Reassigning
 * builds a single UPDATE from a prefix condition and a replacement expression, and both depend on
 * the old path having no trailing separator. Errors there come back as text in the result and are
 * not thrown to the caller.
 */
#include "commsetup/AttachmentFolders.h"

#include "database/AdoError.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"

#include <QDir>
#include <QFileInfo>

namespace commsetup {

namespace {

// Read-only by its permissions (as the desktop sees it), whoever runs this.
bool isReadOnly(const QFileInfo &f) {
  // A single write bit, for the owner, the group or others, is enough to count as writable.
  return !(f.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

// The files of the kind in one folder; the rest are left.
void deleteFilesOfKind(const QDir &dir, const QString &extension, ClearResult &r) {
  // The suffix is the part after the last dot, so the extension must be passed without one: "jpg"
  // matches "scan.old.JPG", while ".jpg" would match nothing.
  for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (f.suffix().compare(extension, Qt::CaseInsensitive) != 0) {
      continue;
    }
    // A read-only file is not forced, as on the desktop.
    if (!isReadOnly(f) && QFile::remove(f.absoluteFilePath())) {
      ++r.deleted;
    } else {
      ++r.failed;
    }
  }
}

} // namespace

ClearResult ClearTemporaryFolder(const QString &folder, const QString &extension) {
  ClearResult r;
  const QString path = folder.trimmed();
  // Blank text must not reach QDir below, which would take it for the current folder.
  if (path.isEmpty() || !QFileInfo(path).isDir()) {
    return r;
  }
  const QDir top(path);
  // The list is complete before the loop starts, so removing subfolders on the way does not
  // disturb it.
  for (const QFileInfo &sub :
       top.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
    if (sub.isSymLink()) {
      continue; // a link leads out of the folder: nothing there is ours to delete
    }
    const QDir d(sub.absoluteFilePath());
    deleteFilesOfKind(d, extension, r);
    // Hidden and system entries count as content, so a subfolder still holding one stays. A
    // subfolder that cannot be removed is not added to the failed count, which covers files only.
    if (!isReadOnly(sub) &&
        d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
            .isEmpty()) {
      top.rmdir(sub.fileName());
    }
  }
  deleteFilesOfKind(top, extension, r);
  return r;
}

QString ClearCompletionText(const QString &finished, const ClearResult &r) {
  if (r.failed == 0) {
    return finished;
  }
  return finished + QStringLiteral("\r\n\r\n") +
         (r.failed == 1 ? QStringLiteral("1 file could not be deleted (it is read-only or in use).")
                        : QString::number(r.failed) +
                              QStringLiteral(" files could not be deleted (they are read-only "
                                             "or in use)."));
}

// Removes one separator at most. A lone "/" becomes empty, which ReassignAttachmentLinks refuses
// as an old path.
QString AttachmentBasePath(const QString &typed) {
  QString p = typed.trimmed();
  if (p.endsWith(QLatin1Char('\\')) || p.endsWith(QLatin1Char('/'))) {
    p.chop(1);
  }
  return p;
}

QString AttachmentLinkCondition(const QString &oldPath) {
  // The prefix is compared as text of its own length: LIKE would read "_"
  // and "%" (and "[" on some servers) in a folder name as wildcards and
  // rewrite the links of other folders.
  const QString prefix = mod35General::SQLMid(QStringLiteral("AttFilename"), QStringLiteral("1"),
                                              QString::number(oldPath.size() + 1));
  auto literal = [](const QString &text) {
    return QLatin1Char('\'') + mod35General::QuoteSQLText(text) + QLatin1Char('\'');
  };
  // The OR needs its own outer parentheses: AND binds tighter, and without them the type test
  // would apply to the second separator only.
  return QStringLiteral("((") + prefix + QLatin1Char('=') + literal(oldPath + QLatin1Char('\\')) +
         QStringLiteral(") OR (") + prefix + QLatin1Char('=') +
         literal(oldPath + QLatin1Char('/')) +
         QStringLiteral(")) AND ((AttType=0) OR (AttType=1) OR (AttType=4))");
}

ReassignResult ReassignAttachmentLinks(const QString &oldPath, const QString &newPath) {
  ReassignResult r;
  // With an empty path the condition would select each link that begins with a separator and move
  // it below the new path.
  if (oldPath.isEmpty()) {
    r.error = QStringLiteral("The old attachments path names no folder.");
    return r;
  }
  if (gDatabaseFormat == 0 || !gShopConnection.IsOpen()) {
    r.error = QStringLiteral("No shop database is open.");
    return r;
  }
  // Starts right after the old path, so the separator is kept: with C:\Old and D:\New,
  // C:\Old\a.jpg becomes D:\New\a.jpg. The new path must therefore come without a trailing
  // separator, as AttachmentBasePath returns it.
  const QString rest =
      mod35General::SQLMid(QStringLiteral("AttFilename"), QString::number(oldPath.size() + 1));
  const QString newText =
      QLatin1Char('\'') + mod35General::QuoteSQLText(newPath) + QLatin1Char('\'');
  const QString value = gDatabaseFormat == 3 ? QStringLiteral("CONCAT(") + newText +
                                                   QLatin1Char(',') + rest + QLatin1Char(')')
                                             : newText + mod35General::SQLConcatSymbol() + rest;
  try {
    // Stands outside the inner try, so a transaction that could not begin goes straight to the
    // outer handler with no rollback.
    gShopConnection.BeginWriteTrans();
    try {
      r.count =
          gShopConnection.Execute(QStringLiteral("UPDATE Attachments SET AttFilename=") + value +
                                  QStringLiteral(" WHERE ") + AttachmentLinkCondition(oldPath));
      gShopConnection.CommitTrans();
    } catch (...) {
      // The failure may already have ended the transaction, so the rollback runs only while one is
      // open. The rethrow lets the outer handler record the error.
      if (gShopConnection.InTransaction()) {
        gShopConnection.RollbackTrans();
      }
      throw;
    }
    r.done = true;
  } catch (const std::exception &e) {
    // The count may already be set when the commit is what failed, and no link was rewritten then.
    r.count = 0;
    r.error = QString::fromLocal8Bit(e.what());
  }
  return r;
}

QString ReassignedText(int count) {
  return count == 1 ? QStringLiteral("1 attachment path was reassigned.")
                    : QString::number(count) + QStringLiteral(" attachment paths were reassigned.");
}

} // namespace commsetup
