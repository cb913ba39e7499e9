#pragma once
// The attachment folders and links of the communication setup: emptying a
// temporary photo or scan folder of its files of one kind, and moving the
// stored links of the shop's attachments from an old folder to a new one.

#include <QString>

namespace commsetup {

struct ClearResult {
  int deleted = 0;
  int failed = 0; // files of the kind that could not be deleted
};
// Deletes the files with the extension (in any letter case) in the folder
// and in its immediate subfolders, and each such subfolder that is empty
// afterwards; read-only files and folders are not forced. Nothing below the
// immediate subfolders, and never the folder itself. A blank or missing
// folder deletes nothing.
ClearResult ClearTemporaryFolder(const QString &folder, const QString &extension);
// The completion text, with the files that stayed when some did.
QString ClearCompletionText(const QString &finished, const ClearResult &r);

// The old or new attachment path as the reassignment uses it: trimmed, one
// trailing separator removed.
QString AttachmentBasePath(const QString &typed);

// The condition on Attachments that selects the links of kinds 0, 1 and 4
// whose file lies below the old folder: the file name must begin with the
// old path and a separator, compared as plain text (no character of the path
// acts as a wildcard).
QString AttachmentLinkCondition(const QString &oldPath);

struct ReassignResult {
  bool done = false;
  int count = 0; // links rewritten
  QString error; // why nothing was rewritten
};
// Rewrites the links below the old folder to the same place below the new
// one, in one transaction on the shop connection; an empty old path names no
// folder and rewrites nothing.
ReassignResult ReassignAttachmentLinks(const QString &oldPath, const QString &newPath);
QString ReassignedText(int count);

} // namespace commsetup
