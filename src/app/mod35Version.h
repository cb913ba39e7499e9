#pragma once
// Refuses shop databases older than 2.7.000 or older than the database
// version template installed with the program.
#include <QString>

namespace mod35Version {
// True when the open shop database (gShopConnection) may be used. A refusal
// tells the user, or as the service the event log, and returns False.
// A database without a readable Version table raises ado::Error.
bool CheckDatabaseVersion();
// The template's path under gProgramFolder.
QString DatabaseVersionTemplatePath();
// Major.Minor.Build with Build written with at least three digits.
QString VersionText(int major, int minor, int build);
} // namespace mod35Version
