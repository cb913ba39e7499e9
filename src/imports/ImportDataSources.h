#pragma once
// The data-source list of the scheduled imports: the sources collected by
// any import and not yet imported, each with the key of the import that
// collected it. It is kept in a file beside the work files and written after
// every change, so that a program that stops (restart, crash, service stop)
// finds its collected sources again at the next run.

#include <QList>
#include <QString>

namespace importsources {

enum class SourceKind { File, Body, Sql };

struct DataSourceEntry {
  // The import that collected the source, whose runs alone import it; 0
  // when the stored list does not say.
  int importKey = 0;
  SourceKind kind = SourceKind::File;
  // The file in the work folder (file and message-body entries).
  QString path;
  // How many imports of the entry have been started since its import last
  // got further (see progress).
  int attempts = 0;
  // The last record of the file stored in the shop when the attempts were
  // last counted from 0 (its import's progress mark).
  qint32 progress = 0;
  // While the file is being moved in from its source: the source file, with
  // its size and modification time (milliseconds since the epoch) as found.
  QString origin;
  qint64 originSize = -1;
  qint64 originModified = 0;
  // Stored by earlier versions, which removed the source of a file they
  // could not keep in the shop database: a source found gone was removed
  // by this copy, not collected by another one. (A file is now always kept
  // before its source goes.)
  bool removingOrigin = false;
  // The intermediate file of the import in progress.
  QString intermediate;
  // The file has been kept in the shop database for the other copies of the
  // program (see ImportWorkFiles.h); a copy that finds it no longer kept
  // under its own name knows that another copy took it over.
  bool kept = false;
  // The same source; whether it is kept yet does not tell them apart.
  bool operator==(const DataSourceEntry &o) const {
    return importKey == o.importKey && kind == o.kind && path == o.path && attempts == o.attempts &&
           progress == o.progress && origin == o.origin && originSize == o.originSize &&
           originModified == o.originModified && removingOrigin == o.removingOrigin &&
           intermediate == o.intermediate;
  }
};

// The list stored at `file`; empty when there is none. A file that cannot
// be read as a list raises rt::RuntimeError.
QList<DataSourceEntry> Load(const QString &file);
// Replaces the stored list at once (never half written); raises
// rt::RuntimeError when it cannot.
void Save(const QString &file, const QList<DataSourceEntry> &entries);

} // namespace importsources
