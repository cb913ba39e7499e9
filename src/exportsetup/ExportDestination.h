#pragma once
// Where a scheduled export delivers its file, as the Destination page edits
// it, free of windows: the folder, FTP and e-mail settings with their
// loading, the checks of a save, the keys it writes and the input of Test
// FTP.
#include "exportsetup/ExportSaveFailure.h"
#include "setupkit/ConnectionTests.h"
#include "setupkit/OptionAccess.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace exportsetup {

struct Destination {
  int kind = 0; // ExportDestinationCode: 0 folder, 1 FTP folder, 2 e-mail
  bool skipEmpty = false;
  QString diskFolder;
  QString ftpServer, ftpUserId, ftpFolder;
  // The password box's text and, behind 30 asterisks, the stored value.
  QString ftpPasswordText, ftpPasswordTag;
  int emailToSpecial = 0; // the position in the special list
  QString emailTo, emailCC, emailBCC, emailSubject, emailBody;

  // Test FTP can run: server, user ID and password are not blank.
  bool ftpTestEnabled() const;
  // The password for a test: the stored one behind the asterisks, else the
  // typed one.
  QString ftpPasswordForTest() const;
};

// The entries of the special recipient list, by position.
QStringList EmailToSpecialEntries();

// The stored keys of every kind, whichever is chosen.
Destination LoadDestination(const setupkit::OptionAccess &store);
// The folder box left: trimmed, and an absolute path when it is not empty.
QString NormaliseFolder(const QString &folder);
// The checks of a save, in their order (the boxes trimmed).
std::optional<SaveFailure> CheckDestination(Destination &d);
// Whatever the Enabled box: the kind is one the page offers (folder, FTP
// folder or e-mail), so that no save stores a destination the export run
// cannot deliver to.
std::optional<SaveFailure> CheckDestinationKind(const Destination &d);
// Whether the page offers the kind.
bool DestinationKindOffered(int kind);
// DestinationType, SkipEmptyExport and the keys of the chosen kind only.
QList<setupkit::OptionWrite> DestinationWrites(const Destination &d);

// Test FTP's input: the server box may carry a port ("host:port"), as the
// export run reads it.
setupkit::FtpTestInput FtpTestInputOf(const Destination &d, const QString &localFolder);

} // namespace exportsetup
