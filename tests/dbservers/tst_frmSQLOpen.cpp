// The dialog itself, offscreen: a log-in to the MariaDB peer and Open, and
// Cancel handing nothing over.
#include "MariaDbPeer.h"
#include "database/Ado.h"
#include "dbservers/MySQLText.h"
#include "dbservers/SQLGlobals.h"
#include "dbservers/frmSQLOpen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

class tst_frmSQLOpen : public QObject {
  Q_OBJECT

  mariadbpeer::Peer peer_;

private slots:
  void initTestCase() {
    peer_ = mariadbpeer::peer();
    if (!peer_.valid()) {
      QSKIP("MariaDB test peer not running (MDR_PEER_MYSQL_* unset)");
    }
    ado::Connection c;
    c.Open(mysqltext::sqlAuthenticationText(peer_.driver, peer_.database, peer_.server(), peer_.user, peer_.password), 3);
    c.Execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `MDR_Main`"));
    c.Execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `MDR_Branch`"));
  }

  void logInAndOpen() {
    SQLOpenMemoryEnvironment env;
    env.mySqlType = 1;
    frmSQLOpen dialog(env);
    dialog.Form_LoadMySQL();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Open Mendora SQL Database (MySQL)"));
    auto *type = dialog.findChild<QComboBox *>(QStringLiteral("cmbConnType"));
    auto *server = dialog.findChild<QComboBox *>(QStringLiteral("cmbServerName"));
    auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("txtUserID"));
    auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("txtPassword"));
    auto *remember = dialog.findChild<QCheckBox *>(QStringLiteral("chkRemember"));
    auto *login = dialog.findChild<QPushButton *>(QStringLiteral("cmdLogin"));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("lstDatabaseName"));
    auto *open = dialog.findChild<QPushButton *>(QStringLiteral("cmdOpen"));
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabDetails"));
    QVERIFY(type && server && user && password && remember && login && list && open && tabs);
    QCOMPARE(type->count(), 2);
    QCOMPARE(type->currentText(), QStringLiteral("SQL Authentication"));
    QVERIFY(!login->isEnabled());
    QVERIFY(!tabs->isTabEnabled(1));

    QTest::keyClicks(server->lineEdit(), peer_.server());
    QTest::keyClicks(user, peer_.user);
    QTest::keyClicks(password, peer_.password);
    QVERIFY(login->isEnabled());
    QVERIFY(remember->isEnabled());
    remember->setChecked(true);
    QTest::mouseClick(login, Qt::LeftButton);
    QVERIFY(tabs->isTabEnabled(1));
    QCOMPARE(tabs->currentIndex(), 1);
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
      names << list->item(i)->text();
    }
    QVERIFY2(names.contains(QStringLiteral("Main")) && names.indexOf(QStringLiteral("Branch")) <
                                                           names.indexOf(QStringLiteral("Main")),
             qPrintable(names.join(QLatin1Char(','))));
    QCOMPARE(env.remembered.value(peer_.server()).first, peer_.user);
    QVERIFY(!open->isEnabled());
    list->setCurrentRow(names.indexOf(QStringLiteral("Main")));
    QVERIFY(open->isEnabled());
    gSQLServerName.clear();
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(gSQLConnectionType, 1);
    QCOMPARE(gSQLServerName, peer_.server());
    QCOMPARE(gSQLDatabaseName, QStringLiteral("MDR_Main"));
    QCOMPARE(gSQLUserName, peer_.user);
    QCOMPARE(gSQLPassword, peer_.password);
    QCOMPARE(env.mySqlType, 1);
  }

  void cancelHandsNothingOver() {
    SQLOpenMemoryEnvironment env;
    env.mySqlType = 1;
    env.remembered.insert(peer_.server(), qMakePair(peer_.user, peer_.password));
    gSQLServerName = QStringLiteral("earlier");
    gSQLDatabaseName = QStringLiteral("MDR_Earlier");
    frmSQLOpen dialog(env);
    dialog.Form_LoadMySQL();
    dialog.show();
    auto *server = dialog.findChild<QComboBox *>(QStringLiteral("cmbServerName"));
    auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("txtUserID"));
    server->setEditText(peer_.server());
    QCOMPARE(user->text(), QString(30, QLatin1Char('*'))); // the remembered pair
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdLogin")), Qt::LeftButton);
    QVERIFY(dialog.findChild<QTabWidget *>(QStringLiteral("tabDetails"))->isTabEnabled(1));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(gSQLServerName, QStringLiteral("earlier"));
    QCOMPARE(gSQLDatabaseName, QStringLiteral("MDR_Earlier"));
  }
};

MDR_TEST(tst_frmSQLOpen)
#include "tst_frmSQLOpen.moc"
