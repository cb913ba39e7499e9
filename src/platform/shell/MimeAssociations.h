#pragma once
// Which program the desktop has registered to open a kind of file: the file
// name extension gives the MIME type (shared MIME database), the mimeapps.list
// files of the XDG folders give the default desktop entry, and that entry's
// Exec line is the registered command. Everything follows the XDG_* variables,
// so tests point them at a scratch folder.

#include <QString>
#include <QStringList>

namespace shell {

struct DesktopEntry {
  QString id;      // "evince.desktop"
  QString path;    // the .desktop file read
  QString name;    // Name=
  QString exec;    // Exec=, field codes kept
  QString version; // X-AppVersion= when the entry states it
  bool isValid() const { return !exec.isEmpty(); }
};

// "pdf" or ".pdf" -> "application/pdf"; empty when the extension is unknown.
QString mimeTypeForExtension(const QString &extension);

// The default desktop entry for a MIME type; invalid when none is registered.
DesktopEntry defaultEntryForMimeType(const QString &mimeType);

// The program and its arguments for opening documents with an Exec line: the
// line is split by the desktop-entry quoting rules, %f %F %u %U (and the
// classic %1) become the document as one argument each, the document is
// appended when the line names no place for it, other field codes are
// dropped. Empty when the line holds no program.
QStringList commandForDocument(const QString &exec, const QString &document);

// An Exec line split into its words (desktop-entry quoting: double quotes,
// backslash escapes inside them).
QStringList splitExec(const QString &exec);

} // namespace shell
