// The FTP delivery of a scheduled report: the report's own server, folder
// and log-in, the file-exists action against the remote listing, and one
// send under a passing name. Every path out closes the connection. The
// passing names are written down in the report's memos before each send
// ("FTPPassingFiles"): a failed send's file is removed at once (in a new
// session when the failure ended the old one), and what a killed run left
// is deleted by name at the next, as the server's listing hides it.
#include "app/ProcessHost.h"
#include "app/ShopHealth.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "environment/clsEncryptionLegacy.h"
#include "platform/transfer/FtpControl.h"
#include "platform/transfer/FtpPassingFiles.h"
#include "platform/transfer/FtpTransfers.h"
#include "reports/mod35ScheduledReports.h"

#include <QFileInfo>
#include <QThread>

namespace mod35ScheduledReports {

namespace {

mdr::net::FtpControl *gFtp = nullptr;

mdr::net::FtpControl &ftpControl() {
  if (gFtp) {
    return *gFtp;
  }
  static mdr::net::FtpControl own;
  return own;
}

void log(const QString &text, int level = 2, int type = mod35Scheduler::LogInformation,
         int number = 0) {
  mod35Scheduler::WriteProcessLog(text, level, -1, type, number);
}

QString q(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

QString text(int key, const char *name) {
  return rt::TextOf(
      mod35Scheduler::ReadReportOption(key, QLatin1String(name), rt::Variant(QString())));
}

// A control that does not come to rest is given up after a while, so that
// an unattended run cannot hang here.
void abortSequence(mdr::net::FtpControl &ftp) {
  log(QStringLiteral("Aborting FTP processes"));
  if (mdr::net::AbortFtpWork(ftp, 30000, [] { processHost().processEvents(); }) !=
      mdr::net::FtpControl::NotConnected) {
    log(QStringLiteral("Disconnecting from FTP server"));
    try {
      ftp.disconnectFromServer();
    } catch (const mdr::net::FtpError &) {
    }
  }
}

} // namespace

void SetFTPControl(mdr::net::FtpControl *ftp) {
  gFtp = ftp;
}

void FTPSendFile(const QString &localPath, const QString &remoteName, bool replaceExisting,
                 const QString &folder, mdr::net::FtpPassingFiles *record) {
  mdr::net::FtpControl &ftp = ftpControl();
  int retries = 0;
  for (;;) {
    try {
      if (ftp.currentState() == mdr::net::FtpControl::NotConnected) {
        ftp.connectToServer();
        if (!folder.isEmpty()) {
          ftp.changeCurrentFolder(folder);
        }
      }
      ftp.sendFileViaPassingName(localPath, remoteName, replaceExisting, record);
      return;
    } catch (const mdr::net::FtpError &e) {
      if (!mdr::net::FtpControl::isTransientError(e.number()) || ++retries > 5) {
        break;
      }
      QThread::msleep(500);
    }
  }
  if (ftp.currentState() == mdr::net::FtpControl::NotConnected) {
    ftp.connectToServer();
    if (!folder.isEmpty()) {
      ftp.changeCurrentFolder(folder);
    }
  }
  ftp.sendFileViaPassingName(localPath, remoteName, replaceExisting, record);
}

ReportFtpDestination ReadReportFtpDestination(int reportKey) {
  ReportFtpDestination d;
  d.server = text(reportKey, "DestinationFTPServer");
  d.user = text(reportKey, "DestinationFTPUserID");
  d.password = gEncryptionLegacy().DecryptPassword(text(reportKey, "DestinationFTPPassword"));
  d.folder = text(reportKey, "DestinationFTPFolder");
  d.folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!d.folder.isEmpty() && !d.folder.endsWith(QLatin1Char('/'))) {
    d.folder += QLatin1Char('/');
  }
  d.passingRecord = mod35Scheduler::ReadReportMemo(
      reportKey, mdr::net::FtpPassingFiles::recordName(), QString());
  return d;
}

bool UploadReportFileFTP(int reportKey) {
  ReportFtpDestination d;
  try {
    d = ReadReportFtpDestination(reportKey);
  } catch (const rt::RuntimeError &e) {
    log(QStringLiteral("Critical FTP Error: ") + e.description(), 0,
        mod35Scheduler::LogCriticalError, e.number());
    return false;
  }
  return UploadReportFileFTP(reportKey, d);
}

bool UploadReportFileFTP(int reportKey, const ReportFtpDestination &d, QString *failure) {
  mdr::net::FtpControl &ftp = ftpControl();
  const QString record = mdr::net::FtpPassingFiles::recordName();
  const auto store = [reportKey, record](const QString &text) {
    mod35Scheduler::WriteReportMemo(reportKey, record, text);
  };
  mdr::net::FtpPassingFiles passing([&] { return d.passingRecord; }, store);
  // After the run's first delivery the upload goes also while the shop
  // fails: the record is written once it answers again.
  const mdrapp::ShopHealth::Keeping keeping = mdrapp::ShopHealth::instance().keepingAfterDelivery(
      QStringLiteral("report %1 ").arg(reportKey) + record, store);
  passing.setDeferral({keeping.keep, keeping.drop});
  auto failed = [failure](const QString &line) {
    if (failure) {
      *failure = line;
    }
  };
  try {
    const QString &server = d.server;
    const QString &folder = d.folder;
    const QString display = QStringLiteral("ftp://") + server + QLatin1Char('/') + folder;
    const QString remoteName = gReportFileName + gReportFileExtension;

    log(QStringLiteral("Connecting to FTP server ") + q(server));
    mdr::net::SetFtpServer(ftp, server);
    ftp.setUserName(d.user);
    ftp.setPassword(d.password);
    ftp.connectToServer();
    if (!folder.isEmpty()) {
      ftp.changeCurrentFolder(folder);
    }
    if (const int removed = passing.removeLeftovers(ftp); removed > 0) {
      log(mdr::net::FtpPassingFiles::removedText(removed));
    }
    for (const QString &left : passing.leftOnServer()) {
      log(mdr::net::FtpPassingFiles::leftText(left), 1);
    }
    log(QStringLiteral("Reading file list from ") + q(display));
    bool exists = false;
    for (const mdr::net::FtpEntry &entry : ftp.listFolderContents(QString(), 0)) {
      if (entry.name == remoteName) {
        if (entry.kind != 0) {
          const QString line = QStringLiteral("Critical Error: The report filename ") +
                               q(remoteName) + QStringLiteral(" is already in use as a ") +
                               (entry.kind == 1   ? QStringLiteral("folder")
                                : entry.kind == 2 ? QStringLiteral("link")
                                                  : QString());
          log(line, 0);
          failed(line);
          abortSequence(ftp);
          return false;
        }
        exists = true;
      }
      processHost().processEvents();
    }
    if (exists && gReportFileExistsAction == feaAbort) {
      const QString line = QStringLiteral("Aborting Report: The report file ") + q(remoteName) +
                           QStringLiteral(" already exists in ") + q(display);
      log(line, 1);
      failed(line);
      abortSequence(ftp);
      return false;
    }
    if (exists && gReportFileExistsAction == feaOverwrite) {
      log(QStringLiteral("The Report file ") + q(remoteName) +
          QStringLiteral(" already exists in ") + q(display));
      log(QStringLiteral("Deleting file ") + q(remoteName) + QStringLiteral(" from ") + q(display));
    }
    log(QStringLiteral("Copying file ") + q(QFileInfo(gReportFilePath).fileName()) +
        QStringLiteral(" to ") + q(display));
    // The old file goes only once the new one is there in whole.
    FTPSendFile(gReportFilePath, remoteName, exists, folder, &passing);
    log(QStringLiteral("Disconnecting from FTP server"));
    ftp.disconnectFromServer();
    return true;
  } catch (const mdr::net::FtpError &e) {
    log(QStringLiteral("Critical FTP Error: ") + e.description(), 0,
        mod35Scheduler::LogCriticalError, e.number());
    failed(QStringLiteral("Critical FTP Error: ") + e.description());
  } catch (const rt::RuntimeError &e) {
    log(QStringLiteral("Critical FTP Error: ") + e.description(), 0,
        mod35Scheduler::LogCriticalError, e.number());
    failed(QStringLiteral("Critical FTP Error: ") + e.description());
  }
  abortSequence(ftp);
  return false;
}

} // namespace mod35ScheduledReports
