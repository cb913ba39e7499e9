#pragma once
// What the open-SQL-database dialog does, without the window: which rows
// show, what is enabled, what is remembered, the log-in and what Open hands
// to the opener. The window (frmSQLOpen) mirrors this state.

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// What the dialog needs from the rest of the program.
class SQLOpenEnvironment {
public:
  virtual ~SQLOpenEnvironment() = default;
  // MicrosoftSQLConnectionType (mode 2, default 0) and MySQLConnectionType
  // (mode 3, default 2).
  virtual int connectionTypeSetting(int mode) = 0;
  virtual void setConnectionTypeSetting(int mode, int type) = 0;
  // Whether a connection type was ever chosen and saved for the mode (the
  // setting's default otherwise).
  virtual bool connectionTypeSaved(int mode) = 0;
  // SQLUserName(name), SQLPassword(name).
  virtual QString rememberedUserName(const QString &name) = 0;
  virtual QString rememberedPassword(const QString &name) = 0;
  virtual void setRemembered(const QString &name, const QString &user, const QString &password) = 0;
  // The captions of the main window's recent-database list.
  virtual QStringList recentDatabaseCaptions() = 0;
  // The data-source list of a mode ("|"-joined) and the SQL Server list.
  virtual QString dataSourceList(int mode);
  virtual QString serverList();
  virtual void openDataSourceAdministrator();
  // The shop databases (names with their prefix) seen by a log-in; raises
  // ado::Error. In SQL Server mode it also stores the server's version.
  virtual QStringList listShopDatabases(int mode, int type, const QString &server, const QString &dsn,
                                        const QString &user, const QString &password);
};

// An environment that keeps its settings in memory (tests, and a program
// without settings).
class SQLOpenMemoryEnvironment : public SQLOpenEnvironment {
public:
  int connectionTypeSetting(int mode) override;
  void setConnectionTypeSetting(int mode, int type) override;
  bool connectionTypeSaved(int) override { return typesSaved; }
  QString rememberedUserName(const QString &name) override;
  QString rememberedPassword(const QString &name) override;
  void setRemembered(const QString &name, const QString &user, const QString &password) override;
  QStringList recentDatabaseCaptions() override { return recent; }

  int msSqlType = 0;
  int mySqlType = 2;
  bool typesSaved = true;
  QHash<QString, QPair<QString, QString>> remembered;
  QStringList recent;
  int administratorStarts = 0;
  void openDataSourceAdministrator() override { ++administratorStarts; }
};

// What Open hands over.
struct SQLOpenSelection {
  int connectionType = 0;
  QString serverName;
  QString databaseName;
  QString userName;
  QString password;
};

class frmSQLOpenLogic {
public:
  explicit frmSQLOpenLogic(SQLOpenEnvironment &environment) : env_(environment) {}

  enum Tab { ServerTab = 0, DatabaseTab = 1 };
  struct ConnectionTypeItem {
    QString text;
    int type;
  };

  // --- Preparing.
  void Form_LoadMSSQL() { prepare(2); }
  void Form_LoadMySQL() { prepare(3); }
  int mode() const { return mode_; }
  QString caption() const;
  QString createEditItem() const { return QStringLiteral("<Create/Edit DSNs...>"); }

  // --- The first tab.
  const QList<ConnectionTypeItem> &connectionTypes() const { return types_; }
  int selectedTypeIndex() const { return typeIndex_; }
  int connectionType() const;
  void selectConnectionType(int index);
  bool serverRowVisible() const { return serverRow_; }
  bool credentialRowsVisible() const { return credentialRows_; }
  bool dsnRowVisible() const { return dsnRow_; }
  bool serverButtonEnabled() const { return mode_ == 2; }
  int serverMaxLength() const { return mode_ == 2 ? 50 : 32767; }
  static int credentialMaxLength() { return 30; }

  QString serverText() const { return server_; }
  void setServerText(const QString &text);
  QStringList serverItems() const { return serverItems_; }
  QString dsnText() const { return dsn_; }
  // True when the text was the create-and-edit item (the administrator was
  // started, the list emptied; the window moves the focus to the tabs).
  bool setDSNText(const QString &text);
  QStringList dsnItems() const { return dsnItems_; }
  void dsnDropDownOpened();

  QString userText() const { return user_; }
  QString passwordText() const { return password_; }
  void setUserText(const QString &text);
  void setPasswordText(const QString &text);
  // Leaving a box trims its text.
  void userBoxLeft() { setUserText(user_.trimmed()); }
  void passwordBoxLeft() { setPasswordText(password_.trimmed()); }
  QString effectiveUser() const;
  QString effectivePassword() const;
  bool rememberEnabled() const { return rememberEnabled_; }
  bool rememberChecked() const { return rememberChecked_; }
  void setRememberChecked(bool checked) { rememberChecked_ = checked && rememberEnabled_ ? checked : false; }
  bool loginEnabled() const { return loginEnabled_; }

  // The server button: empty text when something was found.
  QString fetchServerList();

  // --- Log-in. A message for the user when it fails or finds nothing.
  struct LoginOutcome {
    bool listed = false;
    bool cancelled = false; // the wait for the server was given up: nothing changed
    QString message;       // shown with the exclamation icon
    int errorNumber = 0;   // other errors go to the central error routine
    QString errorText;
  };
  LoginOutcome login();
  // The central error routine: true to try again.
  std::function<bool(const QString &context, int number, const QString &description, const QString &source)>
      handleError;

  // --- The second tab.
  QStringList databases() const { return databases_; }
  void selectDatabase(int index);
  int selectedDatabase() const { return databaseIndex_; }
  bool openEnabled() const { return databaseIndex_ >= 0; }
  bool databaseTabEnabled() const { return databaseTabEnabled_; }
  int currentTab() const { return tab_; }
  void showTab(int tab);
  // Alt+Page Up (forward) and Alt+Page Down; tabsHaveFocus: the tab control
  // had the focus at the key press.
  void pageKey(bool forward, bool tabsHaveFocus);

  // Writes the connection-type setting and gives what the opener needs.
  SQLOpenSelection open();

  static constexpr int kKeptLength = 30;

private:
  void prepare(int mode);
  void applyConnectionType();
  void applyLoginRule();
  void applyCredentialRule();
  void fillFromRemembered(const QString &name);
  void fillDSNList();

  SQLOpenEnvironment &env_;
  int mode_ = 2;
  QList<ConnectionTypeItem> types_;
  int typeIndex_ = -1;
  bool serverRow_ = true, credentialRows_ = false, dsnRow_ = false;
  QString server_, dsn_, user_, password_;
  QString keptUser_, keptPassword_;
  QStringList serverItems_, dsnItems_;
  bool rememberEnabled_ = false, rememberChecked_ = false;
  bool loginEnabled_ = false;
  QStringList databases_;
  int databaseIndex_ = -1;
  bool databaseTabEnabled_ = false;
  int tab_ = ServerTab;
  bool skipNextPageKey_ = false;
};
