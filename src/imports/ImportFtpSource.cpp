// The FTP folder of a scheduled import. Each file is claimed in the shop
// before it is received (ImportSourceClaims.h), kept whole in the shop in one
// transaction with its claim's next step, and only then deleted on the
// server; a copy cut off in between leaves it either untouched on the server
// or kept (and then deleted by whichever copy lists it next).
#include "app/ProcessStop.h"
#include "core/Variant.h"
#include "imports/ImportRunContext.h"
#include "imports/ImportSourceClaims.h"
#include "platform/files/DurableFiles.h"
#include "platform/transfer/FtpControl.h"
#include "platform/transfer/FtpTransfers.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <optional>

using importsources::DataSourceEntry;
using importsources::SourceKind;

namespace mod35ScheduledImports {

namespace {

DataSourceEntry fileEntry(int key, SourceKind kind, const QString &path) {
  DataSourceEntry e;
  e.importKey = key;
  e.kind = kind;
  e.path = path;
  return e;
}

// --- FTP folder ---------------------------------------------------------------

mdr::net::FtpControl &ftpControl() {
  if (detail::st().ftp) {
    return *detail::st().ftp;
  }
  static mdr::net::FtpControl own;
  return own;
}

bool retriedError(int number) {
  return number == int(0x80010108u) || number == int(0x8004200Au);
}

// Receives the remote file completely under a passing name before it gets
// its own: a transfer broken off leaves no file that looks whole.
void receiveWhole(mdr::net::FtpControl &ftp, const QString &remoteName, const QString &localPath) {
  const QString part = localPath + QStringLiteral(".part");
  try {
    ftp.receiveFile(remoteName, 0, part);
  } catch (...) {
    QFile::remove(part);
    throw;
  }
  // On disk before it takes its name: the remote file may be deleted next.
  if (!durable::renameInto(part, localPath)) {
    QFile::remove(part);
    detail::fileError(QStringLiteral("cannot create"), localPath);
  }
}

class FtpFolder : public detail::SourceFolder {
public:
  FtpFolder(int key, mdr::net::FtpControl &ftp, const QString &display)
      : key_(key), ftp_(ftp), display_(display) {}
  QString display() const override { return display_; }
  QList<Item> list() override {
    again_.reset();
    last_ = listing();
    QSet<QString> listed;
    for (const Item &item : std::as_const(last_)) {
      listed << claimOf(item);
    }
    claimed_ = detail::releaseGoneClaims(key_, display_, listed);
    return last_;
  }
  bool claimedBefore(const Item &item) const override { return claimed_.contains(claimOf(item)); }
  // The folder is listed again once for all the files of a pass: the walk
  // asks only after the settle time since the pass's listing.
  std::optional<Item> current(const QString &name) override {
    if (!again_) {
      again_ = listing();
    }
    for (const Item &item : std::as_const(*again_)) {
      if (item.name == name) {
        return item;
      }
    }
    return std::nullopt;
  }
  void deleteTrigger(const QString &name) override { ftp_.deleteFile(name); }
  // The size and time the server gives for the file alone (SIZE, MDTM);
  // what it does not give there, as it lists the file now.
  std::optional<Stamp> stampNow(const QString &name) override {
    const std::optional<mdr::net::FtpFileStamp> now = ftp_.fileStamp(name);
    if (now && now->size >= 0) {
      return Stamp{now->size, QString::number(now->modified)};
    }
    for (const Item &item : listing()) {
      if (item.name == name) {
        return Stamp{item.size,
                     now && now->modified >= 0 ? QString::number(now->modified) : item.changed};
      }
    }
    return std::nullopt;
  }
  // Received, kept whole in the shop, and only then deleted on the server,
  // each step claimed first (see ImportSourceClaims.h): a copy cut off
  // leaves the file on the server either untouched (collected again) or
  // kept (deleted by whichever copy lists it next, never received again).
  // The file is looked at before and after it is received and again right
  // before it is deleted: a version the sender wrote in between is another
  // file, left on the server for a later run.
  bool collect(const QString &name, const QString &workPath, const QString &line) override {
    using detail::q;
    detail::ModuleState &s = detail::st();
    const Item found = listed(name);
    const QString claim = claimOf(found);
    switch (detail::claimToCollect(
        key_, claim, display_, name,
        QStringLiteral("The file ") + q(name) +
            QStringLiteral(" was kept in the shop database by a copy of the program that was cut "
                           "off before it deleted the file on the server; it is deleted now"),
        [&] { ftp_.deleteFile(name); },
        [&](const QString &digest) { return isKeptVersion(name, workPath, digest); })) {
    case detail::ClaimToCollect::Refused:
      return false;
    case detail::ClaimToCollect::AlreadyKept:
      return true;
    case detail::ClaimToCollect::Taken:
      break;
    }
    const auto release = [&] { importclaims::ReleaseQuietly(key_, claim); };
    const auto changed = [&] {
      detail::log(QStringLiteral("The file ") + q(name) +
                  QStringLiteral(" changed while it was moved and stays in ") + q(display_) +
                  QStringLiteral(" for a later run"));
    };
    detail::log(line);
    detail::observe("moving", name);
    std::optional<Stamp> before;
    try {
      before = stampNow(name);
      if (before && before->size == found.size) {
        DownloadFTPFile(name, workPath);
      }
    } catch (...) {
      release();
      throw;
    }
    if (!before || before->size != found.size) {
      release();
      changed();
      return false;
    }
    std::optional<Stamp> after;
    try {
      after = stampNow(name);
    } catch (...) {
      QFile::remove(workPath);
      release();
      throw;
    }
    if (after != before || QFileInfo(workPath).size() != before->size) {
      QFile::remove(workPath);
      release();
      changed();
      return false;
    }
    detail::observe("moved", name);
    if (!s.mArchiveFolder.isEmpty()) {
      const QString target = detail::newArchivePath(name);
      detail::log(QStringLiteral("Archiving file ") + q(name) + QStringLiteral(" to ") + q(target));
      detail::archiveCopyStarts(key_, claim, target);
      if (!QFile::copy(workPath, target)) {
        detail::archiveCopiesSettled(key_, claim);
        QFile::remove(workPath);
        release();
        detail::fileError(QStringLiteral("cannot copy to"), target);
      }
    }
    QList<DataSourceEntry> one{fileEntry(key_, SourceKind::File, workPath)};
    try {
      const QString digest = detail::digestOf(workPath);
      detail::keepInShop(one, [&] {
        importclaims::Advance(key_, claim, detail::copyId(), importclaims::Kept, digest);
      });
      detail::archiveCopiesSettled(key_, claim);
    } catch (...) {
      // Collected again later, with a copy of its own.
      detail::dropArchiveCopies(key_, claim);
      QFile::remove(workPath);
      release();
      throw;
    }
    AppendDataSource(one.first());
    detail::observe("kept", name);
    if (stampNow(name) == before) {
      detail::log(QStringLiteral("Deleting file ") + q(name) + QStringLiteral(" from ") +
                  q(display_));
      ftp_.deleteFile(name);
    } else {
      // The version kept is gone from the server: the claim goes with it.
      detail::log(QStringLiteral("The file ") + q(name) +
                      QStringLiteral(" was written again on the server while it was collected; "
                                     "the new version stays in ") +
                      q(display_) + QStringLiteral(" for a later run"),
                  1);
    }
    detail::observe("removed", name);
    importclaims::Release(key_, claim);
    return true;
  }
  bool remote() const override { return true; }

private:
  QList<Item> listing() {
    QList<Item> items;
    for (const mdr::net::FtpEntry &e : ftp_.listFolderContents(QString(), 0)) {
      items << Item{e.name, e.kind == 0, e.size, e.modified};
    }
    return items;
  }

  // Whether the file on the server is still the version whose bytes were
  // kept (their digest): received once more beside the work file and
  // compared. A file gone is no other version.
  bool isKeptVersion(const QString &name, const QString &workPath, const QString &digest) {
    const QString check = workPath + QStringLiteral(".check");
    try {
      DownloadFTPFile(name, check);
    } catch (const mdr::net::FtpError &e) {
      QFile::remove(check);
      if (mdr::net::FtpControl::isMissingFile(e.number())) {
        return true;
      }
      throw;
    }
    const bool same = detail::digestOf(check) == digest;
    QFile::remove(check);
    return same;
  }

  QString claimOf(const Item &item) const {
    return importclaims::SourceKey(QStringLiteral("ftp"),
                                   {display_, item.name, QString::number(item.size), item.changed});
  }

  // The item of that name as listed last.
  Item listed(const QString &name) const {
    for (const QList<Item> *items : {again_ ? &*again_ : nullptr, &last_}) {
      for (const Item &item : items ? *items : QList<Item>()) {
        if (item.name == name) {
          return item;
        }
      }
    }
    return Item{name, true, -1, QString()};
  }

  int key_;
  mdr::net::FtpControl &ftp_;
  QString display_;
  QList<Item> last_;
  std::optional<QList<Item>> again_;
  QSet<QString> claimed_;
};

void abortFTP(mdr::net::FtpControl &ftp) {
  detail::log(QStringLiteral("Aborting FTP processes"));
  // A control that does not come to rest is given up after a while.
  mdr::net::AbortFtpWork(ftp, 30000, [] { detail::yieldNow(); });
  if (ftp.currentState() != mdr::net::FtpControl::NotConnected) {
    detail::log(QStringLiteral("Disconnecting from FTP server"));
    try {
      ftp.disconnectFromServer();
    } catch (const std::exception &) {
    }
  }
}

} // namespace

void DownloadFTPFile(const QString &RemoteName, const QString &LocalPath) {
  mdr::net::FtpControl &ftp = ftpControl();
  int failures = 0;
  for (;;) {
    try {
      receiveWhole(ftp, RemoteName, LocalPath);
      return;
    } catch (const mdr::net::FtpError &e) {
      if (!retriedError(e.number()) || ++failures > 5) {
        break;
      }
      QThread::msleep(500);
    }
  }
  receiveWhole(ftp, RemoteName, LocalPath);
}

namespace detail {

bool CollectFTPDataSources(int key) {
  const QString server = textOption(key, "DataSourceFTPServer");
  const QString user = textOption(key, "DataSourceFTPUserID");
  const QString password = passwordOption(key, "DataSourceFTPPassword");
  QString folder = textOption(key, "DataSourceFTPFolder");
  folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  const QString display = QStringLiteral("ftp://") + server + QLatin1Char('/') + folder;
  mdr::net::FtpControl &ftp = ftpControl();
  log(QStringLiteral("Connecting to FTP server ") + q(server));
  try {
    mdr::net::SetFtpServer(ftp, server);
    ftp.setUserName(user);
    ftp.setPassword(password);
    ftp.connectToServer();
    if (!folder.isEmpty()) {
      ftp.changeCurrentFolder(folder);
    }
    FtpFolder source(key, ftp, display);
    WalkSourceFolder(key, source);
    log(QStringLiteral("Disconnecting from FTP server"));
    ftp.disconnectFromServer();
    return true;
  } catch (const processstop::Stopped &) {
    // Stopped between two items: the connection goes with the run.
    abortFTP(ftp);
    throw;
  } catch (const mdr::net::FtpError &e) {
    critical(QStringLiteral("Critical FTP Error: ") + e.description(), e.number());
  } catch (const rt::RuntimeError &e) {
    critical(QStringLiteral("Critical FTP Error: ") + e.description(), e.number());
  }
  abortFTP(ftp);
  return false;
}

} // namespace detail

} // namespace mod35ScheduledImports
