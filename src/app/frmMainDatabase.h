#pragma once
// Opening and closing the shop database for the main window: the three
// connections, the database globals, the version check, the session, the
// program user's location and the shop facts, and the repair of the process
// queue. The window owns one object and calls OpenRecentDatabase and
// CloseDatabase; everything visible goes through IMainWindowView.

#include "MainWindowView.h"
#include "ShopServices.h"
#include "database/Ado.h"
#include "database/ShopGlobals.h"

#include <QString>
#include <functional>

namespace mdrapp {

class frmMainDatabase {
public:
  frmMainDatabase(IMainWindowView &view, IShopServices &services);

  void OpenRecentDatabase(const QString &path, int format);
  void OpenDatabase2(const QString &path, int format);
  void CloseDatabase();
  void ShowDatabaseName();
  // The built-in program user: its UserID from the security database
  // (gCurrentUserID), full rights (gSecurityBypass), the names and the zero
  // locations. A missing "Administrator" row raises ado::Error.
  void LogInAsAdministrator();

  // The Jet database password of the shop files (gJetDatabasePassword unless
  // a caller sets another).
  void setAccessPassword(const QString &password) { accessPassword_ = password; }
  QString accessPassword() const { return accessPassword_; }
  // LogAutoDeletePeriod loaded at opening.
  int AutoDeletePeriod() const { return autoDeletePeriod_; }
  void setAutoDeletePeriod(int p) { autoDeletePeriod_ = p; }

  // Why the last open failed ("Error <number>: <description>"); empty after
  // a successful one.
  QString LastOpenFailure() const { return lastFailure_; }

  // The steps of the queue repair, public for the window's own callers.
  void RepairProcessQueue();

  // The connection text the opener uses for a format (empty: none can be
  // built, such as MySQL without a driver); *error tells why.
  QString connectionText(const QString &path, int format, QString *error) const;

  // A MySQL data source (connection type 2) is opened with OPTION=67; a
  // server whose version (the provider's DBMS version text) is below 5 is
  // opened again with this text. Empty: keep the connection.
  static QString dataSourceReopenText(const QString &serverVersion);

private:
  // shopFileStep: a failure that shows the file to be no shop database is
  // told plainly instead of going to the error routine.
  bool runStep(const QString &label, int format, const std::function<void()> &step,
               bool shopFileStep = false);
  static bool isNotAShopFile(int number);
  void failOpen();
  static void clearDatabaseGlobals();
  void readShopFacts();
  void readPrintFileFieldLists();
  void openConnection(ado::Connection &c, const QString &text, int format, bool primary);

  IMainWindowView &view_;
  IShopServices &services_;
  QString accessPassword_ = gJetDatabasePassword;
  int autoDeletePeriod_ = 4;
  QString step_;
  QString lastFailure_;
  // The Access file's lock file was there before this open.
  bool hadLockFile_ = false;
};

} // namespace mdrapp
