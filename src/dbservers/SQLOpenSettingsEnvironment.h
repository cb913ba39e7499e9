#pragma once
// The open-SQL-database dialog over the program's settings: the two
// connection-type settings and the remembered user and password per server,
// which the settings object keeps encrypted. The recent captions come from
// the main window's recent list, handed in by the caller.

#include "dbservers/frmSQLOpenLogic.h"

class SQLOpenSettingsEnvironment : public SQLOpenEnvironment {
public:
  explicit SQLOpenSettingsEnvironment(QStringList recentCaptions = {}) : recent_(std::move(recentCaptions)) {}
  int connectionTypeSetting(int mode) override;
  void setConnectionTypeSetting(int mode, int type) override;
  bool connectionTypeSaved(int mode) override;
  QString rememberedUserName(const QString &name) override;
  QString rememberedPassword(const QString &name) override;
  void setRemembered(const QString &name, const QString &user, const QString &password) override;
  QStringList recentDatabaseCaptions() override { return recent_; }

private:
  QStringList recent_;
};
