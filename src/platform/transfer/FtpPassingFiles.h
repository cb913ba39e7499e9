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
#include <QStringList>
#include <functional>

namespace mdr::net {

class FtpPassingFiles {
public:
  using Load = std::function<QString()>;
  using Store = std::function<void(const QString &)>;
  // The record is read once, at its first use, and kept in step from then
  // on: a record that a fault keeps from being stored (see Deferral) is not
  // read back from a database that does not answer.
  FtpPassingFiles(Load load, Store store) : m_load(std::move(load)), m_store(std::move(store)) {}

  // What is done with a record that cannot be stored. By default its failure
  // is raised and nothing is sent. Once a process has delivered, what
  // follows must not hang on the record: keep(text) takes the whole record
  // to store later, in place of any text kept before, and answers whether
  // it did (false: the failure is raised after all); drop() forgets a kept
  // text once the stored record holds what it should.
  struct Deferral {
    std::function<bool(const QString &)> keep;
    std::function<void()> drop;
  };
  void setDeferral(Deferral deferral) { m_deferral = std::move(deferral); }
  // Reads the record now, while the database answers (before a process's
  // first delivery), so that the uploads after it do not need to.
  void load() { known(); }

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
  // its session, by name. Those deleted, and those the server refuses as
  // they are gone already, are struck off; those it refuses to delete while
  // they are there (leftOnServer), those a lost connection left undecided,
  // and other servers' and users', stay. Answers how many were deleted.
  // Only a failure of the record is raised.
  int removeLeftovers(FtpControl &ftp);
  // The paths of the passing files the last removeLeftovers found on the
  // server and could not delete.
  QStringList leftOnServer() const { return m_left; }
  // The log's line for one of them.
  static QString leftText(const QString &path) {
    return QStringLiteral("WARNING: The server refuses to delete the passing file %1 that an "
                          "earlier run left; it stays written down for the next run")
        .arg(path);
  }

private:
  static QString destinationOf(const FtpControl &ftp);
  const QString &known();
  void update(const std::function<void(QStringList &)> &change);

  Load m_load;
  Store m_store;
  Deferral m_deferral;
  bool m_loaded = false;
  QString m_stored; // what the database holds
  QString m_wanted; // what it should hold
  bool m_kept = false;
  QStringList m_left;
};

} // namespace mdr::net
