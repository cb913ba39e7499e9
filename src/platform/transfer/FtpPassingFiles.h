#pragma once
// The passing files of one process's FTP uploads, written down before each
// send and struck off once the file has its own name or is gone. Most FTP
// servers leave dot files out of their listings, and not every one takes a
// client's "-a", so the hidden passing files that a cut-off run (killed, or
// its connection lost) left behind are found by these names and deleted by
// name, never by listing the folder. The caller keeps the record where the
// process keeps its settings, in the shop database, which every copy of the
// program reaches: the copy that runs the process next tidies up after one
// that was killed.
//
// The record is text, one line a file: the server ("host:port"), the user
// and the file's absolute path on that server, separated by tabs.
#include "platform/transfer/FtpControl.h"

#include <QString>
#include <functional>

namespace mdr::net {

class FtpPassingFiles {
public:
  using Load = std::function<QString()>;
  using Store = std::function<void(const QString &)>;
  FtpPassingFiles(Load load, Store store) : m_load(std::move(load)), m_store(std::move(store)) {}

  // The name of the record among the process's settings: a name every run
  // and every copy of the program reads alike.
  static QString recordName() { return QStringLiteral("FTPPassingFiles"); }
  // The log's line for passing files that an earlier run left and this one
  // removed.
  static QString removedText(int count) {
    return QStringLiteral("Removed %1 passing files left by an earlier run").arg(count);
  }

  // Writes a passing name of the control's current folder down before
  // anything is sent under it, and answers its entry. A store that fails
  // raises its error to the caller, which then sends nothing.
  QString add(const FtpControl &ftp, const QString &remoteName);
  // Strikes entries off. Never raises: an entry left over costs no more
  // than one refused delete at the next run.
  void remove(const QStringList &entries);
  // Deletes every recorded passing file of the control's server and user in
  // its session, by name. Those deleted, and those the server refuses (gone
  // already), are struck off; those a lost connection left undecided, and
  // other servers' and users', stay. Answers how many were deleted. Only a
  // failure of the record is raised.
  int removeLeftovers(FtpControl &ftp);

private:
  static QString destinationOf(const FtpControl &ftp);
  void update(const std::function<void(QStringList &)> &change);

  Load m_load;
  Store m_store;
};

} // namespace mdr::net
