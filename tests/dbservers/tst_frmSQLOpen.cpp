// The dialog itself, offscreen: a log-in to the MariaDB peer and Open, and
// Cancel handing nothing over.
#include "MariaDbPeer.h"
#include "database/Ado.h"
#include "dbservers/MySQLText.h"
#include "dbservers/SQLGlobals.h"
#include "dbservers/frmSQLOpen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

// Drives the real frmSQLOpen dialog through its widgets and checks layout, log-in, Open, Cancel
// and keyboard handling. Each test builds its own SQLOpenMemoryEnvironment for the saved settings,
// loads the dialog as SQL Server or MySQL before showing it, then finds the controls by object
// name, so renaming a control breaks these tests. An accepted dialog hands its choice over through
// the gSQL... globals, which outlive a test and are therefore set or cleared first where they
// matter. The tests that log in share peer_, filled once at the start, and skip when no peer is
// configured.
class tst_frmSQLOpen : public QObject {
  Q_OBJECT

  mariadbpeer::Peer peer_;

  // Set after both CREATE statements have run, so an exception on the way leaves it false and the
  // next test that needs the databases tries again.
  bool peerDatabasesMade_ = false;
  // The peer's two shop databases, made once.
  void makePeerDatabases() {
    // Both peer tests call this, so either can run alone or in any order, and the second call
    // costs nothing.
    if (!peerDatabasesMade_) {
      ado::Connection c;
      c.Open(mysqltext::sqlAuthenticationText(peer_.driver, peer_.database, peer_.server(), peer_.user,
                                              peer_.password),
             3);
      // IF NOT EXISTS lets the suite run again on a peer that kept its databases. The MDR_ prefix
      // matters: the dialog lists MDR_Main as "Main".
      c.Execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `MDR_Main`"));
      c.Execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `MDR_Branch`"));
      peerDatabasesMade_ = true;
    }
  }

private slots:
  // Qt Test runs this once before the other slots, so peer_ is settled by the time they decide
  // whether to skip.
  void initTestCase() { peer_ = mariadbpeer::peer(); }

  // Whatever connection type the dialog starts with, every row it can show
  // fits: no label or check box is cut, and a server address with its port
  // shows whole in the server box.
  void everyRowFits_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("savedType");
    for (int mode : {2, 3}) {
      for (int type : {0, 1, 2}) {
        // Type 0 is not in the MySQL list, which leaves five rows: types 0, 1 and 2 for mode 2,
        // and types 1 and 2 for mode 3.
        if (mode == 3 && type == 0) {
          continue;
        }
        QTest::addRow("%s, saved type %d", mode == 2 ? "SQL Server" : "MySQL", type) << mode << type;
      }
    }
  }
  void everyRowFits() {
    QFETCH(int, mode);
    QFETCH(int, savedType);
    SQLOpenMemoryEnvironment env;
    // Both settings get the same type, so the right one is in place whichever mode is loaded
    // below.
    env.msSqlType = savedType;
    env.mySqlType = savedType;
    frmSQLOpen dialog(env);
    mode == 2 ? dialog.Form_LoadMSSQL() : dialog.Form_LoadMySQL();
    dialog.show();
    // Widths mean something once the window is shown and its layouts have run.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *type = dialog.findChild<QComboBox *>(QStringLiteral("cmbConnType"));
    auto *server = dialog.findChild<QComboBox *>(QStringLiteral("cmbServerName"));
    auto *dsn = dialog.findChild<QComboBox *>(QStringLiteral("cmbDSN"));
    QVERIFY(type && server && dsn);
    // Taken before any type is switched: showing and hiding rows must not resize the window.
    const QSize size = dialog.size();
    const QString address = QStringLiteral("mariadb.shop-office.example:3306");
    for (int i = 0; i < type->count(); ++i) {
      type->setCurrentIndex(i);
      // Switching the type shows and hides rows, and the new layout is done by posted events.
      // Without this the widths below could still be those of the previous type.
      QCoreApplication::processEvents();
      // Both boxes are filled whatever the type; the check further down measures whichever is
      // visible.
      server->setEditText(address);
      dsn->setEditText(address);
      QCoreApplication::processEvents();
      const QString row = type->currentText();
      QCOMPARE(dialog.size(), size);
      for (QWidget *w : dialog.findChildren<QWidget *>()) {
        // Hidden widgets are passed over because a layout does not keep their sizes up to date.
        // Edit boxes are left out too: their size hint does not depend on the text, so the address
        // is measured separately below.
        if (!w->isVisible() || !(qobject_cast<QLabel *>(w) || qobject_cast<QCheckBox *>(w) ||
                                 qobject_cast<QPushButton *>(w))) {
          continue;
        }
        QVERIFY2(w->width() >= w->sizeHint().width(),
                 qPrintable(row + QStringLiteral(": ") + w->objectName() + QStringLiteral(" cut")));
      }
      for (QComboBox *box : {server, dsn}) {
        if (box->isVisible()) {
          // The inner edit is measured, not the combo box, whose width also includes the drop-down
          // arrow.
          QLineEdit *edit = box->lineEdit();
          QVERIFY2(edit->fontMetrics().horizontalAdvance(address) < edit->contentsRect().width(),
                   qPrintable(row + QStringLiteral(": the address is cut in ") + box->objectName()));
        }
      }
    }
  }

  void logInAndOpen() {
    if (!peer_.valid()) {
      QSKIP("MariaDB test peer not running (MDR_PEER_MYSQL_* unset)");
    }
    makePeerDatabases();
    SQLOpenMemoryEnvironment env;
    // Type 1 is SQL Authentication, which shows the server, user and password boxes this test
    // types into.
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
    // Nothing is typed yet, so Login is off, and the database page stays disabled until a log-in
    // succeeds.
    QVERIFY(!login->isEnabled());
    QVERIFY(!tabs->isTabEnabled(1));

    // The keys go to the combo box's inner edit, as a user's would, so the dialog's own change
    // handling decides when Login becomes enabled.
    QTest::keyClicks(server->lineEdit(), peer_.server());
    QTest::keyClicks(user, peer_.user);
    QTest::keyClicks(password, peer_.password);
    QVERIFY(login->isEnabled());
    QVERIFY(remember->isEnabled());
    remember->setChecked(true);
    // The click returns after the whole log-in has finished, so the results can be checked on the
    // next line without waiting.
    QTest::mouseClick(login, Qt::LeftButton);
    QVERIFY(tabs->isTabEnabled(1));
    QCOMPARE(tabs->currentIndex(), 1);
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
      names << list->item(i)->text();
    }
    // The peer may hold further shop databases, so the test checks relative order and not the
    // exact list. The names appear sorted and without their MDR_ prefix.
    QVERIFY2(names.contains(QStringLiteral("Main")) && names.indexOf(QStringLiteral("Branch")) <
                                                           names.indexOf(QStringLiteral("Main")),
             qPrintable(names.join(QLatin1Char(','))));
    // The pair is stored under the server text as typed, port included.
    QCOMPARE(env.remembered.value(peer_.server()).first, peer_.user);
    QVERIFY(!open->isEnabled());
    // The row is looked up by name because other databases on the peer could shift it.
    list->setCurrentRow(names.indexOf(QStringLiteral("Main")));
    QVERIFY(open->isEnabled());
    // Cleared so that a name left by an earlier test cannot pass for the one Open hands over.
    gSQLServerName.clear();
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(gSQLConnectionType, 1);
    QCOMPARE(gSQLServerName, peer_.server());
    // The list showed "Main"; the full database name is handed over.
    QCOMPARE(gSQLDatabaseName, QStringLiteral("MDR_Main"));
    QCOMPARE(gSQLUserName, peer_.user);
    QCOMPARE(gSQLPassword, peer_.password);
    QCOMPARE(env.mySqlType, 1);
  }

  // Cancel while Login waits for a server that never answers ends the wait
  // at once; the window stays with everything typed, Login can be tried
  // again, and a second Cancel closes it.
  void cancelEndsTheWaitForASilentServer() {
    // A running peer is not needed here, just an installed driver, since the server is the local
    // socket below.
    if (peer_.driver.isEmpty()) {
      QSKIP("No MySQL ODBC driver named (MDR_PEER_MYSQL_ODBC_DRIVER unset)");
    }
    QTcpServer silent; // the kernel completes the handshake; nothing is ever sent
    // Port 0 lets the system pick a free port, which is read back for the address.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    // Qt then leaves the incoming connection in the listen queue, so no code on this side ever
    // handles it.
    silent.pauseAccepting();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    SQLOpenMemoryEnvironment env;
    env.mySqlType = 1;
    frmSQLOpen dialog(env);
    dialog.Form_LoadMySQL();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *server = dialog.findChild<QComboBox *>(QStringLiteral("cmbServerName"));
    auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("txtUserID"));
    auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("txtPassword"));
    auto *login = dialog.findChild<QPushButton *>(QStringLiteral("cmdLogin"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabDetails"));
    QVERIFY(server && user && password && login && cancel && tabs);
    QTest::keyClicks(server->lineEdit(), address);
    QTest::keyClicks(user, QStringLiteral("someone"));
    QTest::keyClicks(password, QStringLiteral("secret"));
    QVERIFY(login->isEnabled());

    // A message box shown meanwhile is noted and closed.
    QStringList boxes;
    // This timer and the Cancel shot below can fire while the Login click is still on the stack,
    // because the dialog keeps processing events during its wait.
    QTimer watch;
    watch.setInterval(50);
    connect(&watch, &QTimer::timeout, [&] {
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        boxes << box->text();
        // Closing the box ends its nested event loop; left open, it would hold the Login click and
        // hang the test.
        box->done(QMessageBox::Ok);
      }
    });
    watch.start();
    QElapsedTimer elapsed;
    // Stays -1 if the Cancel shot never ran, which is how a Login that returned at once is told
    // apart from one that waited.
    qint64 cancelledAt = -1;
    bool shownDuringWait = false;
    // The timer needs a running event loop, and between here and the end of the Login click the
    // wait is what supplies one. The references captured are to locals that outlive that click.
    QTimer::singleShot(500, &dialog, [&] {
      cancelledAt = elapsed.elapsed();
      shownDuringWait = dialog.isVisible();
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    elapsed.start();
    QTest::mouseClick(login, Qt::LeftButton);
    // Read as soon as the Login click returns, so it marks the end of the wait.
    const qint64 ended = elapsed.elapsed();
    watch.stop();
    QVERIFY2(cancelledAt >= 0, "Login did not wait");
    QVERIFY(shownDuringWait);
    // Measured from Cancel and not from the start: cancelled at 500 ms and ended at 540 ms gives
    // 40 and passes, while an end at 2600 ms gives 2100 and fails.
    QVERIFY2(
        ended - cancelledAt < 2000,
        qPrintable(
            QStringLiteral("the wait went on for %1 ms after Cancel").arg(ended - cancelledAt)));
    // Giving up the wait is the user's own choice, so it must not be reported as an error.
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('\n'))));
    QVERIFY(dialog.isVisible());
    QCOMPARE(server->currentText(), address);
    QCOMPARE(user->text(), QStringLiteral("someone"));
    QCOMPARE(password->text(), QStringLiteral("secret"));
    QVERIFY(login->isEnabled());
    QVERIFY(!tabs->isTabEnabled(1));
    QCOMPARE(tabs->currentIndex(), 0);
    // With no wait running, the same button now closes the dialog.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }

  // Alt with a letter whose control is disabled (Login, while no user is
  // typed) types nothing into the server box.
  void altLetterOfADisabledButtonTypesNothing() {
    SQLOpenMemoryEnvironment env;
    env.mySqlType = 1;
    frmSQLOpen dialog(env);
    dialog.Form_LoadMySQL();
    dialog.show();
    dialog.activateWindow();
    // Key handling with Alt depends on the window being active, so exposure alone is not enough
    // here.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *server = dialog.findChild<QComboBox *>(QStringLiteral("cmbServerName"));
    auto *login = dialog.findChild<QPushButton *>(QStringLiteral("cmdLogin"));
    QVERIFY(server && login);
    server->setFocus();
    // An address without a user keeps Login disabled, which is the state under test.
    QTest::keyClicks(server->lineEdit(), QStringLiteral("127.0.0.1:55585"));
    QVERIFY(!login->isEnabled());
    // A disabled button does not take its shortcut, so the key press falls through to the edit
    // box. A stray letter would show in the comparison after both keys.
    QTest::keyClick(server->lineEdit(), Qt::Key_L, Qt::AltModifier);
    QTest::keyClick(server->lineEdit(), Qt::Key_Q, Qt::AltModifier);
    QCOMPARE(server->currentText(), QStringLiteral("127.0.0.1:55585"));
  }

  // Before a log-in the database page is shown disabled: no key reaches it.
  void disabledDatabasePageIsReachedByNoKey() {
    SQLOpenMemoryEnvironment env;
    env.mySqlType = 1;
    frmSQLOpen dialog(env);
    dialog.Form_LoadMySQL();
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabDetails"));
    auto *server = dialog.findChild<QComboBox *>(QStringLiteral("cmbServerName"));
    QVERIFY(tabs && server);
    QVERIFY(!tabs->isTabEnabled(1));
    server->setFocus();
    QTest::keyClicks(server->lineEdit(), QStringLiteral("db.example"));
    // Three ways to the second page are tried in turn: an Alt letter, Ctrl+Tab and the arrow key
    // on the tab bar. The index is checked after each, so a failure names the key at fault.
    QTest::keyClick(server->lineEdit(), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(tabs->currentIndex(), 0);
    QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 0);
    QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
    QCOMPARE(tabs->currentIndex(), 0);
    // The Alt letter must not have been typed into the box either.
    QCOMPARE(server->currentText(), QStringLiteral("db.example"));
  }

  // The window opens with the focus on the connection type: Down and Up
  // move through the types at once. With no type chosen before, the list
  // starts on its first item (not on MySQL's default, the last).
  void arrowKeysChooseTheConnectionType_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("saved");
    QTest::newRow("SQL Server") << 2 << true;
    QTest::newRow("MySQL") << 3 << true;
    QTest::newRow("SQL Server, none chosen yet") << 2 << false;
    QTest::newRow("MySQL, none chosen yet") << 3 << false;
  }
  void arrowKeysChooseTheConnectionType() {
    QFETCH(int, mode);
    QFETCH(bool, saved);
    SQLOpenMemoryEnvironment env;
    // False stands for a user who has never chosen a type; the type numbers are then left at the
    // environment's own defaults.
    env.typesSaved = saved;
    if (saved) {
      // Picks the type that sits first in the loaded list: 0 for SQL Server, 1 for MySQL, whose
      // list has no type 0.
      env.msSqlType = mode == 2 ? 0 : 1;
      env.mySqlType = mode == 2 ? 0 : 1;
    }
    frmSQLOpen dialog(env);
    mode == 2 ? dialog.Form_LoadMSSQL() : dialog.Form_LoadMySQL();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *type = dialog.findChild<QComboBox *>(QStringLiteral("cmbConnType"));
    QVERIFY(type && type->count() >= 2);
    QCOMPARE(type->currentIndex(), 0);
    // Sent to whatever has the focus, not to the combo box directly, so the test also fails if the
    // dialog opens with the focus elsewhere.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(type->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(type->currentIndex(), 0);
  }

  void cancelHandsNothingOver() {
    if (!peer_.valid()) {
      QSKIP("MariaDB test peer not running (MDR_PEER_MYSQL_* unset)");
    }
    makePeerDatabases();
    SQLOpenMemoryEnvironment env;
    env.mySqlType = 1;
    env.remembered.insert(peer_.server(), qMakePair(peer_.user, peer_.password));
    // Recognisable earlier values, so any write by the cancelled dialog shows up at the end.
    gSQLServerName = QStringLiteral("earlier");
    gSQLDatabaseName = QStringLiteral("MDR_Earlier");
    frmSQLOpen dialog(env);
    dialog.Form_LoadMySQL();
    dialog.show();
    auto *server = dialog.findChild<QComboBox *>(QStringLiteral("cmbServerName"));
    auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("txtUserID"));
    // Set in one step, which makes the dialog look up the remembered pair for the whole address.
    server->setEditText(peer_.server());
    QCOMPARE(user->text(), QString(30, QLatin1Char('*'))); // the remembered pair
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdLogin")), Qt::LeftButton);
    // Shows that the log-in worked with the real user and password behind the asterisks, so Cancel
    // is tested with a choice ready to be handed over.
    QVERIFY(dialog.findChild<QTabWidget *>(QStringLiteral("tabDetails"))->isTabEnabled(1));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(gSQLServerName, QStringLiteral("earlier"));
    QCOMPARE(gSQLDatabaseName, QStringLiteral("MDR_Earlier"));
  }
};

// The .moc include that follows is needed because a Q_OBJECT class is declared in a .cpp file.
MDR_TEST(tst_frmSQLOpen)
#include "tst_frmSQLOpen.moc"
