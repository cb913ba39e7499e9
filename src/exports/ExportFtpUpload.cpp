// The FTP delivery of a scheduled export: the remote listing is checked for
// names in use, the exists action applied, and each file sent under a
// temporary name so that a reader on the server never takes a half-sent
// file for the export (an old file is replaced only by a complete new one).
// The temporary names are written down in the export's memos before each
// send ("FTPPassingFiles"), so that the next run deletes by name what a run
// that was killed or cut off left: the server's listing hides them.
#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/ShopHealth.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "environment/clsEncryptionLegacy.h"
#include "exports/mod35ScheduledExports.h"
#include "platform/transfer/FtpPassingFiles.h"
#include "platform/transfer/FtpTransfers.h"

#include <QFileInfo>

namespace mod35ScheduledExports {

namespace {

void log(const QString &message, int level, int type = mod35Scheduler::LogInformation,
         int number = 0) {
  mod35Scheduler::WriteProcessLog(message, level, -1, type, number, QString());
}

QString q(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

QString kindWord(int kind) {
  return kind == 1 ? QStringLiteral("folder") : kind == 2 ? QStringLiteral("link") : QString();
}

// A refusal the upload has logged itself.
struct Refused {};

// How long a stopped transfer may take to come to rest.
constexpr int kAbortWaitMs = 30000;

} // namespace

bool UploadExportFileFTP(int expKey, QString *failure) {
  using mdr::net::FtpControl;
  const ExportRunState &s = gExportRun();
  auto option = [expKey](const char *key) {
    return rt::TextOf(
        mod35Scheduler::GetExportOption(expKey, QLatin1String(key), rt::Variant(QString())));
  };
  const QString server = option("DestinationFTPServer");
  const QString user = option("DestinationFTPUserID");
  const QString password = gEncryptionLegacy().DecryptPassword(option("DestinationFTPPassword"));
  QString folder = option("DestinationFTPFolder");
  folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  const QString location = QStringLiteral("ftp://") + server + QLatin1Char('/') + folder;
  const QString exportRemote = s.gExportFileBaseName + s.gExportFileExtension;
  const QString triggerRemote = s.gExportTriggerFileName + s.gExportTriggerFileExtension;
  const bool hasTrigger = !s.gExportTempTriggerFile.isEmpty();

  const QString record = mdr::net::FtpPassingFiles::recordName();
  const auto store = [expKey, record](const QString &text) {
    mod35Scheduler::WriteExportMemo(expKey, record, text);
  };
  mdr::net::FtpPassingFiles passing(
      [&] { return mod35Scheduler::ReadExportMemo(expKey, record, QString()); }, store);
  // Once the data file is delivered the trigger file goes also while the
  // shop fails: the record is written once it answers again.
  const mdrapp::ShopHealth::Keeping keeping = mdrapp::ShopHealth::instance().keepingAfterDelivery(
      QStringLiteral("export %1 ").arg(expKey) + record, store);
  passing.setDeferral({keeping.keep, keeping.drop});
  FtpControl ftp;
  QObject::connect(&ftp, &FtpControl::fileTransferStatus,
                   [](const QString &, const QString &, qint64 size, qint64 done) {
                     if (!gProgressCaption.isEmpty()) {
                       mod35Scheduler::ShowProcessProgress(done, size, true);
                     }
                   });
  try {
    log(QStringLiteral("Connecting to FTP server ") + q(server), 2);
    mdr::net::SetFtpServer(ftp, server);
    ftp.setUserName(user);
    ftp.setPassword(password);
    ftp.connectToServer();
    if (!folder.isEmpty()) {
      ftp.changeCurrentFolder(folder);
    }
    if (const int removed = passing.removeLeftovers(ftp); removed > 0) {
      log(mdr::net::FtpPassingFiles::removedText(removed), 2);
    }
    for (const QString &left : passing.leftOnServer()) {
      log(mdr::net::FtpPassingFiles::leftText(left), 1);
    }
    log(QStringLiteral("Reading file list from ") + q(location), 2);
    bool triggerExists = false;
    bool exportExists = false;
    for (const mdr::net::FtpEntry &e : ftp.listFolderContents(QString(), 0)) {
      if (hasTrigger && e.name == triggerRemote) {
        if (e.kind != 0) {
          log(QStringLiteral("Critical Error: The export trigger name ") + q(triggerRemote) +
                  QStringLiteral(" is already in use as a ") + kindWord(e.kind),
              2);
          throw Refused{};
        }
        triggerExists = true;
      }
      if (e.name == exportRemote) {
        if (e.kind != 0) {
          log(QStringLiteral("Critical Error: The export filename ") + q(exportRemote) +
                  QStringLiteral(" is already in use as a ") + kindWord(e.kind),
              2);
          throw Refused{};
        }
        exportExists = true;
      }
      processHost().processEvents();
    }
    const int action = s.gExportFileExistsAction;
    if (action == feAbort) {
      if (triggerExists) {
        log(QStringLiteral("Aborting Export: The trigger file ") + q(triggerRemote) +
                QStringLiteral(" already exists in ") + q(location),
            1);
        throw Refused{};
      }
      if (exportExists) {
        log(QStringLiteral("Aborting Export: The export file ") + q(exportRemote) +
                QStringLiteral(" already exists in ") + q(location),
            1);
        throw Refused{};
      }
    }
    const bool overwrite = action == feOverwrite;
    // An old trigger file must not announce the new export before it is there.
    if (overwrite && triggerExists) {
      log(QStringLiteral("The trigger file ") + q(triggerRemote) +
              QStringLiteral(" already exists in ") + q(location),
          2);
      log(QStringLiteral("Deleting file ") + q(triggerRemote) + QStringLiteral(" from ") +
              q(location),
          2);
      ftp.deleteFile(triggerRemote);
    }
    if (overwrite && exportExists) {
      log(QStringLiteral("The export file ") + q(exportRemote) +
              QStringLiteral(" already exists in ") + q(location),
          2);
    }
    log(QStringLiteral("Copying file ") + q(QFileInfo(s.gExportTempFile).fileName()) +
            QStringLiteral(" to ") + q(location),
        2);
    // Without an exists action an old file stays, and the rename onto it fails.
    ftp.sendFileViaPassingName(s.gExportTempFile, exportRemote, overwrite && exportExists,
                               &passing);
    if (hasTrigger) {
      // The data file is there under its own name: a retry would send it
      // again, so the trigger file is the rest that goes too.
      mdrapp::ShopHealth::instance().noteDelivered();
      log(QStringLiteral("Copying trigger file ") +
              q(QFileInfo(s.gExportTempTriggerFile).fileName()) + QStringLiteral(" to ") +
              q(location),
          2);
      ftp.sendFileViaPassingName(s.gExportTempTriggerFile, triggerRemote, false, &passing);
    } else if (!s.gExportTriggerFileExtension.isEmpty()) {
      const QString triggered = s.gExportFileBaseName + s.gExportTriggerFileExtension;
      log(QStringLiteral("Renaming export file ") + q(exportRemote) +
              QStringLiteral(" to trigger file ") + q(triggered),
          2);
      ftp.renameFile(exportRemote, triggered);
    }
    log(QStringLiteral("Disconnecting from FTP server"), 2);
    ftp.disconnectFromServer();
    return true;
  } catch (const mdr::net::FtpError &e) {
    log(QStringLiteral("Critical FTP Error: ") + e.description(), 0,
        mod35Scheduler::LogCriticalError, e.number());
    if (failure) {
      *failure = QStringLiteral("Critical FTP Error: ") + e.description();
    }
  } catch (const rt::RuntimeError &e) {
    // The record of the passing names could not be kept: nothing is sent.
    log(QStringLiteral("Critical FTP Error: ") + e.description(), 0,
        mod35Scheduler::LogCriticalError, e.number());
    if (failure) {
      *failure = QStringLiteral("Critical FTP Error: ") + e.description();
    }
  } catch (const Refused &) {
  }
  log(QStringLiteral("Aborting FTP processes"), 2);
  const int state =
      mdr::net::AbortFtpWork(ftp, kAbortWaitMs, [] { processHost().processEvents(); });
  if (state != FtpControl::NotConnected) {
    log(QStringLiteral("Disconnecting from FTP server"), 2);
    try {
      ftp.disconnectFromServer();
    } catch (const mdr::net::FtpError &) {
    }
  }
  return false;
}

} // namespace mod35ScheduledExports
