/*
 * Holds the rules for an export's destination settings without any window. LoadDestination reads
 * the keys of all three kinds into a Destination, CheckDestinationKind and CheckDestination judge
 * it before a save, and DestinationWrites turns it into option writes for the chosen kind. The FTP
 * password travels as a pair: the box text, which may be only the placeholder, and the stored
 * encrypted value behind it. The test and the save both compare the text with the placeholder to
 * decide which of the two counts.
 */
#include "exportsetup/ExportDestination.h"

#include "core/Variant.h"
#include "core/clsMath.h"
#include "environment/clsEncryptionLegacy.h"
#include "setupkit/ScheduleModel.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace exportsetup {

namespace {

const QString kFolderRequired =
    QStringLiteral("It is a required field if the destination is an FTP folder.");

} // namespace

// Blanks count as missing, as they do in CheckDestination. The FTP folder has no say, since it may
// be empty.
bool Destination::ftpTestEnabled() const {
  return !ftpServer.trimmed().isEmpty() && !ftpUserId.trimmed().isEmpty() &&
         !ftpPasswordText.trimmed().isEmpty();
}

// An untouched placeholder means the stored password, which is decrypted here. Typed text is
// trimmed just as DestinationWrites trims it, so the test uses the password that a save would
// store.
QString Destination::ftpPasswordForTest() const {
  if (ftpPasswordText == setupkit::passwordPlaceholder()) {
    return gEncryptionLegacy().DecryptPassword(ftpPasswordTag);
  }
  return ftpPasswordText.trimmed();
}

// The position in this list is the value kept in emailToSpecial, so the order must not change. The
// thirteen entries are positions 0 to 12, the range LoadDestination accepts; a further entry needs
// that upper limit raised too.
QStringList EmailToSpecialEntries() {
  return {QStringLiteral("None"),
          QStringLiteral("Reply E-mail Address of Trigger E-mail"),
          QStringLiteral("Customer Account Referenced in Trigger E-mail Body"),
          QStringLiteral("Every Shipping Customer Account with Customer Filter Parameter"),
          QStringLiteral("Every Billing Customer Account with Customer Filter Parameter"),
          QStringLiteral("Vendor Account Referenced in Trigger E-mail Body"),
          QStringLiteral("Every Vendor Account with Vendor Filter Parameter"),
          QStringLiteral("Every Repair Vendor Account with Vendor Filter Parameter"),
          QStringLiteral("Every Purchase Vendor Account with Vendor Filter Parameter"),
          QStringLiteral("Every Technician"),
          QStringLiteral("Every Technician with Technician Filter Parameter"),
          QStringLiteral("Every Business Location"),
          QStringLiteral("Every Business Location with Location Filter Parameter")};
}

Destination LoadDestination(const setupkit::OptionAccess &store) {
  auto text = [&](const char *key) {
    return rt::TextOf(store.get(QLatin1String(key), rt::Variant(QString())));
  };
  // Rounds the stored number and falls back to def when it is not finite or lies outside lo to hi.
  // With the range 0 to 2, 1.6 becomes 2, while 2.5 rounds to 3 and gives def. The clamp comes
  // before the rounding so that a huge number still fits an int.
  auto whole = [&](const char *key, int def, int lo, int hi) {
    const double n = gMath().ToNumber(store.get(QLatin1String(key), rt::Variant(def)));
    const int v = std::isfinite(n) ? int(std::llround(std::clamp(n, -1e9, 1e9))) : def;
    return v < lo || v > hi ? def : v;
  };
  Destination d;
  d.kind = whole("DestinationType", 0, 0, 2);
  // A stored value that CBool cannot convert counts as not set instead of stopping the load.
  try {
    d.skipEmpty = rt::CBool(store.get(QStringLiteral("SkipEmptyExport"), rt::Variant(false)));
  } catch (...) {
    d.skipEmpty = false;
  }
  d.diskFolder = text("DestinationDiskFolder");
  d.ftpServer = text("DestinationFTPServer");
  d.ftpUserId = text("DestinationFTPUserID");
  d.ftpPasswordTag = text("DestinationFTPPassword");
  // The box shows the placeholder only when a password is stored; an empty box therefore means
  // there is none.
  d.ftpPasswordText = d.ftpPasswordTag.isEmpty() ? QString() : setupkit::passwordPlaceholder();
  d.ftpFolder = text("DestinationFTPFolder");
  d.emailToSpecial = whole("DestinationEmailToSpecial", 0, 0, 12);
  d.emailTo = text("DestinationEmailTo");
  d.emailCC = text("DestinationEmailCC");
  d.emailBCC = text("DestinationEmailBCC");
  d.emailSubject = text("DestinationEmailSubject");
  d.emailBody = store.getMemo(QStringLiteral("DestinationEmailBody"), rt::Variant(QString()));
  return d;
}

// A blank entry stays empty, because QDir would otherwise turn it into the current directory. A
// relative path is resolved against that directory, and "C:/Exports/../Out/" becomes "C:/Out".
QString NormaliseFolder(const QString &folder) {
  const QString t = folder.trimmed();
  return t.isEmpty() ? t : QDir::cleanPath(QDir(t).absolutePath());
}

// Stops at the first failure, so the boxes after it are not yet trimmed. The SaveFailure names the
// control at fault. A blank FTP folder passes.
std::optional<SaveFailure> CheckDestination(Destination &d) {
  auto fail = [](const char *control, const QString &first, const QString &second) {
    return SaveFailure{3, QLatin1String(control), first + QStringLiteral("\r\n") + second};
  };
  switch (d.kind) {
  case 0:
    d.diskFolder = d.diskFolder.trimmed();
    if (d.diskFolder.isEmpty()) {
      return fail(
          "txtDiskFolder", QStringLiteral("Please enter a Destination Folder."),
          QStringLiteral("It is a required field if the destination is a local network folder."));
    }
    break;
  case 1:
    d.ftpServer = d.ftpServer.trimmed();
    if (d.ftpServer.isEmpty()) {
      return fail("txtFTPServer", QStringLiteral("Please enter an FTP Server."), kFolderRequired);
    }
    d.ftpUserId = d.ftpUserId.trimmed();
    if (d.ftpUserId.isEmpty()) {
      return fail("txtFTPUserID", QStringLiteral("Please enter an FTP User ID."), kFolderRequired);
    }
    d.ftpPasswordText = d.ftpPasswordText.trimmed();
    if (d.ftpPasswordText.isEmpty()) {
      return fail("txtFTPPassword", QStringLiteral("Please enter an FTP Password."),
                  kFolderRequired);
    }
    break;
  case 2:
    d.emailTo = d.emailTo.trimmed();
    // Position 0 is "None"; with any other special recipient the static address may stay empty.
    if (d.emailToSpecial == 0 && d.emailTo.isEmpty()) {
      return fail("txtEmailTo", QStringLiteral("Please enter an E-mail To Address."),
                  QStringLiteral("It is a required field if the destination is via e-mail."));
    }
    break;
  // An unknown kind passes here; CheckDestinationKind is the check that refuses it.
  default:
    break;
  }
  return std::nullopt;
}

bool DestinationKindOffered(int kind) {
  return kind >= 0 && kind <= 2;
}

std::optional<SaveFailure> CheckDestinationKind(const Destination &d) {
  if (DestinationKindOffered(d.kind)) {
    return std::nullopt;
  }
  return SaveFailure{3, QStringLiteral("tabDestination"),
                     QStringLiteral("Please choose a Local Network Folder, an FTP Folder or "
                                    "E-mail as the destination.")};
}

// The settings of the kinds not chosen are left out of the list, so this save does not overwrite
// them.
QList<setupkit::OptionWrite> DestinationWrites(const Destination &d) {
  QList<setupkit::OptionWrite> w = {
      {QStringLiteral("DestinationType"), rt::Variant(d.kind)},
      {QStringLiteral("SkipEmptyExport"), rt::Variant(d.skipEmpty)},
  };
  auto opt = [&w](const char *key, const QString &value) {
    w.append({QLatin1String(key), rt::Variant(value.trimmed())});
  };
  switch (d.kind) {
  case 0:
    opt("DestinationDiskFolder", d.diskFolder);
    break;
  case 1: {
    opt("DestinationFTPServer", d.ftpServer);
    opt("DestinationFTPUserID", d.ftpUserId);
    QString stored;
    // The placeholder writes the stored value back as it is; encrypting it would store the
    // asterisks in place of the password. Other text is encrypted after trimming, and a blank box
    // stores an empty value.
    if (d.ftpPasswordText == setupkit::passwordPlaceholder()) {
      stored = d.ftpPasswordTag;
    } else if (!d.ftpPasswordText.trimmed().isEmpty()) {
      stored = gEncryptionLegacy().EncryptPassword(d.ftpPasswordText.trimmed());
    }
    w.append({QStringLiteral("DestinationFTPPassword"), rt::Variant(stored)});
    opt("DestinationFTPFolder", d.ftpFolder);
    break;
  }
  case 2:
    opt("DestinationEmailTo", d.emailTo);
    opt("DestinationEmailCC", d.emailCC);
    opt("DestinationEmailBCC", d.emailBCC);
    opt("DestinationEmailSubject", d.emailSubject);
    // Written as a memo because LoadDestination reads this key with getMemo.
    w.append({QStringLiteral("DestinationEmailBody"), rt::Variant(d.emailBody.trimmed()), true});
    break;
  default:
    break;
  }
  return w;
}

setupkit::FtpTestInput FtpTestInputOf(const Destination &d, const QString &localFolder) {
  setupkit::FtpTestInput in;
  setupkit::takeFtpServer(in, d.ftpServer);
  in.userId = d.ftpUserId.trimmed();
  in.password = d.ftpPasswordForTest();
  in.folder = d.ftpFolder;
  in.localFolder = localFolder;
  return in;
}

} // namespace exportsetup
