#pragma once
// The open-SQL-database dialog: log in to a SQL Server or MySQL server, pick
// one of its shop databases. exec() returns Accepted only after Open, which
// has then written gSQLConnectionType, gSQLServerName, gSQLDatabaseName,
// gSQLUserName and gSQLPassword; Cancel, Esc and the close box return
// Rejected and write nothing.

#include "dbservers/frmSQLOpenLogic.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

class frmSQLOpen : public QDialog {
  Q_OBJECT
public:
  explicit frmSQLOpen(SQLOpenEnvironment &environment, QWidget *parent = nullptr);

  void Form_LoadMSSQL();
  void Form_LoadMySQL();

  frmSQLOpenLogic &logic() { return logic_; }
  // What Open handed over (also written to the globals).
  SQLOpenSelection selection() const { return selection_; }

  // The central error routine and the help; the program installs its own.
  std::function<void()> showHelp;

public slots:
  // Cancel, Esc and the close box: while Login waits for the server, they
  // end the wait and the window stays; otherwise the window closes.
  void reject() override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  void build();
  void afterPrepare();
  void sync();
  void syncText(QComboBox *box, const QString &text);
  void syncItems(QComboBox *box, const QStringList &items);
  void onLogin();
  void onOpen();
  void onServerButton();

  frmSQLOpenLogic logic_;
  SQLOpenSelection selection_;
  bool syncing_ = false;
  bool waiting_ = false;         // Login waits for the server
  bool cancelRequested_ = false; // Cancel came during that wait

  QTabWidget *tabDetails_ = nullptr;
  QFrame *fraServer_ = nullptr, *fraServerButtons_ = nullptr, *fraDatabase_ = nullptr,
         *fraDatabaseButtons_ = nullptr;
  QLabel *lblConnType_ = nullptr, *lblServerName_ = nullptr, *lblDSN_ = nullptr, *lblUserID_ = nullptr,
         *lblPassword_ = nullptr, *lblDatabaseName_ = nullptr;
  QComboBox *cmbConnType_ = nullptr, *cmbServerName_ = nullptr, *cmbDSN_ = nullptr;
  QPushButton *cmdServerName_ = nullptr, *cmdLogin_ = nullptr, *cmdOpen_ = nullptr, *cmdCancel_ = nullptr,
              *cmdHelpServer_ = nullptr, *cmdHelpDatabase_ = nullptr;
  QLineEdit *txtUserID_ = nullptr, *txtPassword_ = nullptr;
  QCheckBox *chkRemember_ = nullptr;
  QListWidget *lstDatabaseName_ = nullptr;
};
