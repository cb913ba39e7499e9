/*
 * Compares the version row of the open shop database first with a fixed minimum and then with the
 * row of the installed template. Each version is folded into one number, so both checks are plain
 * integer comparisons. A database below either limit is refused through one helper that picks the
 * event log or a message box. An accepted one also saves a global setting, so the check does more
 * than answer.
 */
#include "app/mod35Version.h"

#include "app/AppGlobals.h"
#include "app/GlobalSettingStore.h"
#include "app/ProcessHost.h"
#include "environment/DesktopHooks.h"
#include "environment/modMsgBox.h"

#include <QFileInfo>

namespace mod35Version {

namespace {

struct Version {
  int major = 0, minor = 0, build = 0;
  // 2.7.0 becomes 2070000, the minimum tested below. The numbers sort like the versions only while
  // minor stays under 100 and build under 10000.
  qint64 number() const { return qint64(major) * 1000000 + qint64(minor) * 10000 + build; }
};

Version readVersion(ado::Connection &connection) {
  ado::Recordset rs =
      connection.OpenReadOnly(QStringLiteral("SELECT Major,Minor,Build FROM Version"));
  Version v;
  // An empty table raises instead of leaving 0.0.0, because a template read as 0 would let through
  // each database that meets the minimum.
  if (rs.Eof())
    throw ado::Error(ado::ErrNoCurrentRecord, QStringLiteral("The Version table has no row."));
  v.major = int(rt::CDbl(rs.value(0)));
  v.minor = int(rt::CDbl(rs.value(1)));
  v.build = int(rt::CDbl(rs.value(2)));
  return v;
}

// Takes two texts because the event log entry is one running sentence while the box text carries
// its own line breaks.
void refuse(const QString &eventText, const QString &boxText) {
  if (gRunningAsService)
    processHost().logEvent(2, 110, eventText);
  else
    modMsgBox::MsgBox(boxText, 48);
}

} // namespace

QString VersionText(int major, int minor, int build) {
  // 2, 7, 0 gives "2.7.000"; a build of 1234 is written in full.
  return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build, 3, 10, QLatin1Char('0'));
}

QString DatabaseVersionTemplatePath() {
  return gProgramFolder +
         QStringLiteral("Resources/Database Version Templates/MDRDatabaseTemplate_Current.mdrdbtv");
}

bool CheckDatabaseVersion() {
  const Version database = readVersion(gShopConnection);
  if (database.number() < 2070000) {
    refuse(QStringLiteral(
               "The Vavarazo Rozezuv will only work with Mendora databases updated to version "
               "2.7.000 or later."),
           QStringLiteral("The Vavarazo Rozezuv will only work with Mendora\n"
                          "databases updated to version 2.7.000 or later.\n\n"
                          "Please open the database in an appropriate version of\n"
                          "Mendora and it will be updated automatically."));
    return false;
  }
  // Without a template file this stays 0, so meeting the fixed minimum is then enough.
  qint64 templateNumber = 0;
  QString templateText;
  const QString path = DatabaseVersionTemplatePath();
  if (QFileInfo::exists(path)) {
    ado::Connection t;
    t.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path +
               QStringLiteral(";Jet OLEDB:Database Password=") + gJetDatabasePassword +
               QStringLiteral(";Jet OLEDB:Database Locking Mode=1;"),
           1);
    const Version v = readVersion(t);
    t.Close();
    templateNumber = v.number();
    templateText = VersionText(v.major, v.minor, v.build);
  }
  if (database.number() >= templateNumber) {
    globalstore::SaveGlobalSetting(QStringLiteral("VavarazoRozezuvStarted"), true);
    return true;
  }
  const QString sentence = QStringLiteral("The selected database must be upgraded to version ") +
                           templateText +
                           QStringLiteral(" before opening it with the Vavarazo Rozezuv.");
  refuse(sentence, sentence + QStringLiteral(
                                  "\nPlease open the database in an appropriate version of Mendora "
                                  "and it will be updated automatically."));
  return false;
}

} // namespace mod35Version
