#include "LogDb.h"
#include "environment/modMsgBox.h"
#include "logviewer/LogRowsModel.h"
#include "logviewer/frmLogViewer.h"
#include "mdrtest.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using logviewer::frmLogViewer;
using logviewer::LogRowsModel;

class tst_frmLogViewer : public QObject {
  Q_OBJECT

  // A viewer over the shop, activated as when it is first shown.
  static std::unique_ptr<frmLogViewer> openViewer(const ado::Connection &c) {
    logviewer::LogViewerContext ctx;
    ctx.shop = c;
    ctx.read = c;
    auto w = std::make_unique<frmLogViewer>(ctx);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->activateLog();
    return w;
  }

private slots:
  void browseFilterSortAndDelete() {
    ado::Connection c = lvtest::newAccessShop();
    c.Execute("DELETE FROM VavarazoRozezuvQueue");
    c.Execute("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQDesc,IUQLogStatus) VALUES (3,'Import "
              "Orders',1)");
    c.Execute("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQDesc,IUQLogStatus) VALUES (12,'Export "
              "Parts',1)");
    lvtest::addLogRows(c, 0, 1, 0, "Program started");
    lvtest::addLogRows(c, 3, 3, 1, "Order O'Neil skipped");
    lvtest::addLogRows(c, 12, 2, 3, "Export failed");
    // A stored order that is no sort order is read as ascending.
    c.Execute("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
              "('VavarazoRozezuvLogOrderBy','LogKey;X')");

    int redraws = 0;
    logviewer::LogViewerContext ctx;
    ctx.shop = c;
    ctx.read = c;
    ctx.drawProcessQueue = [&] { ++redraws; };
    auto *w = new frmLogViewer(ctx);
    QPointer<frmLogViewer> guard(w);
    QCOMPARE(w->processList()->count(), 4);
    QCOMPARE(w->processList()->itemText(2), QStringLiteral("Export Parts (012)"));
    QCOMPARE(w->processList()->itemText(3), QStringLiteral("Import Orders (003)"));
    w->show();
    w->activateLog();

    QCOMPARE(w->sortOrder(), QStringLiteral("LogKey"));
    QCOMPARE(w->totalLabel()->text(), QStringLiteral("6 Log Entries"));
    QCOMPARE(w->model()->rowCount(), 6);
    QVERIFY(w->deleteButton()->isEnabled());
    // The newest entry is selected and its details shown.
    QCOMPARE(w->grid()->currentIndex().row(), 5);
    QCOMPARE(w->detailsBox()->toPlainText(), QStringLiteral("details 1"));
    QVERIFY(redraws >= 1);
    QCOMPARE(lvtest::countOf(c, "SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQLogStatus<>0"),
             0);
    const QModelIndex type = w->model()->index(5, LogRowsModel::ColType);
    QCOMPARE(type.data().toString(), QStringLiteral("Critical Error"));
    QCOMPARE(type.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 128, 128));

    // Filter with an apostrophe.
    w->filterField()->setText("  O'Neil ");
    QCOMPARE(w->totalLabel()->text(), QStringLiteral("3 Log Entries"));
    QCOMPARE(w->model()->rowCount(), 3);

    // Sort: a click on Date/Time reverses the order and stores it.
    w->filterField()->clear();
    const qint32 firstKey = w->model()->rows().first().logKey;
    w->headClick(LogRowsModel::ColDateTime);
    QCOMPARE(w->sortOrder(), QStringLiteral("LogKey DESC"));
    QVERIFY(w->model()->rows().first().logKey > firstKey);
    QCOMPARE(lvtest::countOf(
                 c,
                 "SELECT COUNT(*) FROM GlobalOptions WHERE OptProperty='VavarazoRozezuvLogOrderBy' "
                 "AND OptValue='LogKey DESC'"),
             1);
    w->headClick(LogRowsModel::ColMessage);
    QCOMPARE(w->sortOrder(), QStringLiteral("LogKey DESC"));

    // Delete the entries of "Import Orders (003)" after a Yes.
    QString asked;
    modMsgBox::setPresenter([&](const QString &prompt, int style, const QString &) {
      asked = prompt;
      return style == 292 ? int(modMsgBox::IDYES) : int(modMsgBox::IDNO);
    });
    w->processList()->setCurrentIndex(3);
    emit w->processList()->activated(3);
    QCOMPARE(w->totalLabel()->text(), QStringLiteral("3 Log Entries"));
    w->deleteEntries();
    modMsgBox::setPresenter(nullptr);
    QCOMPARE(asked, QStringLiteral(
                        "Are you sure you want to delete log entries for the selected process?"));
    QCOMPARE(w->totalLabel()->text(), QStringLiteral("0 Log Entries"));
    QCOMPARE(w->model()->rowCount(), 0);
    QVERIFY(!w->deleteButton()->isEnabled());
    QVERIFY(w->detailsBox()->toPlainText().isEmpty());
    QCOMPARE(lvtest::countOf(c, "SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=3"), 0);
    QCOMPARE(lvtest::countOf(c, "SELECT COUNT(*) FROM VavarazoRozezuvLog"), 3);

    w->close();
    QTRY_VERIFY(guard.isNull());
  }

  // On a machine without a desktop folder the export starts in the home
  // folder instead of a folder that is not there.
  // Alt+PgUp / Alt+PgDn with the focus in a drop-down list change the tab;
  // the list keeps its value.
  void altPageKeysFromADropDownList() {
    ado::Connection c = lvtest::newAccessShop();
    auto w = openViewer(c);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QComboBox *process = w->processList();
    QVERIFY(process->count() > 1);
    process->setCurrentIndex(1);
    process->setFocus();
    QTest::keyClick(process, Qt::Key_PageDown, Qt::AltModifier);
    QCOMPARE(w->tabs()->currentIndex(), 2);
    QCOMPARE(process->currentIndex(), 1);

    w->tabs()->setCurrentIndex(1);
    QComboBox *type = w->fileTypeList();
    QVERIFY(type->count() > 2);
    type->setCurrentIndex(1);
    type->setFocus();
    for (Qt::Key k : {Qt::Key_PageUp, Qt::Key_PageDown}) {
      QTest::keyClick(type, k, Qt::AltModifier);
      QCOMPARE(type->currentIndex(), 1);
    }
    QCOMPARE(w->tabs()->currentIndex(), 1); // to the Send tab and back
    // Page Up and Page Down without Alt stay the list's own keys.
    QTest::keyClick(type, Qt::Key_PageDown);
    QVERIFY(type->currentIndex() != 1);
    QCOMPARE(w->tabs()->currentIndex(), 1);
  }

  void exportFolderWithoutADesktop() {
    const QByteArray before = qgetenv("XDG_DESKTOP_DIR");
    QTemporaryDir scratch;
    qputenv("XDG_DESKTOP_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("Desktop"))));
    ado::Connection c = lvtest::newAccessShop();
    auto viewer = openViewer(c);
    qputenv("XDG_DESKTOP_DIR", before);
    auto *folder = viewer->findChild<QLineEdit *>(QStringLiteral("txtDiskFolder"));
    QVERIFY(folder);
    QCOMPARE(folder->text(), QDir::homePath());
  }

  // The count beside the filter box takes one width whatever it says, and
  // the grid's columns keep the widths the window opened with: the lists,
  // the box and the columns keep their places while a filter is typed.
  void typingAFilterMovesNothing() {
    ado::Connection c = lvtest::newAccessShop();
    lvtest::addLogRows(c, 0, 12);
    lvtest::addLogRows(c, 0, 1, 0, QStringLiteral("Program started"));
    auto viewer = openViewer(c);
    frmLogViewer &w = *viewer;
    // The last column takes what the others leave, a scroll bar's width more
    // or less; the others keep the widths they were given at the opening.
    auto columnWidths = [&] {
      QList<int> widths;
      for (int c = 0; c < LogRowsModel::ColMessage; ++c) {
        widths.append(w.grid()->columnWidth(c));
      }
      return widths;
    };
    const QList<int> opened = columnWidths();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto places = [&] {
      QCoreApplication::processEvents();
      return QList<QRect>{w.logTypeList()->geometry(), w.filterField()->geometry(),
                          w.totalLabel()->geometry(), w.processList()->geometry()};
    };
    const QList<QRect> before = places();
    QCOMPARE(w.totalLabel()->text(), QStringLiteral("13 Log Entries"));
    for (const char *filter : {"P", "Program", "Programx", "Step"}) {
      w.filterField()->setText(QLatin1String(filter));
      QCOMPARE(places(), before);
      QCOMPARE(columnWidths(), opened);
    }
    QCOMPARE(w.totalLabel()->text(), QStringLiteral("12 Log Entries"));
    w.filterField()->setText(QStringLiteral("Program"));
    QCOMPARE(w.totalLabel()->text(), QStringLiteral("1 Log Entries"));
  }

  void answeringNoDeletesNothing() {
    ado::Connection c = lvtest::newAccessShop();
    lvtest::addLogRows(c, 0, 2);
    auto viewer = openViewer(c);
    frmLogViewer &w = *viewer;
    QString asked;
    modMsgBox::setPresenter([&](const QString &prompt, int, const QString &) {
      asked = prompt;
      return int(modMsgBox::IDNO);
    });
    w.deleteEntries();
    modMsgBox::setPresenter(nullptr);
    QCOMPARE(asked,
             QStringLiteral("Are you sure you want to delete all log entries for all processes?"));
    QCOMPARE(lvtest::countOf(c, "SELECT COUNT(*) FROM VavarazoRozezuvLog"), 2);
  }

  // The database is closed under the open viewer (File > Close Database):
  // Refresh reports the error through the central error routine and the
  // window stays; nothing escapes into the event loop.
  // On a small screen (the offscreen display's 800x600) the viewer takes
  // most of it instead of opening at its minimum; on any screen it fits.
  void opensAtAUsefulSizeThatFits() {
    ado::Connection c = lvtest::newAccessShop();
    auto viewer = openViewer(c);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(viewer->width() <= room.width() && viewer->height() <= room.height());
    QVERIFY2(viewer->width() >= qMin(room.width() * 8 / 10, 960) &&
                 viewer->height() >= qMin(room.height() * 8 / 10, 600),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(viewer->width())
                            .arg(viewer->height())
                            .arg(room.width())
                            .arg(room.height())));
    c.Close();
  }

  void refreshAfterTheConnectionClosed() {
    ado::Connection c = lvtest::newAccessShop();
    lvtest::addLogRows(c, 0, 2);
    auto viewer = openViewer(c);
    frmLogViewer &w = *viewer;
    QCOMPARE(w.model()->rowCount(), 2);
    c.Close();
    QStringList boxes;
    modMsgBox::setPresenter([&](const QString &prompt, int, const QString &) {
      boxes << prompt;
      return int(modMsgBox::IDNO);
    });
    QPushButton *refresh = nullptr;
    for (QPushButton *b : w.findChildren<QPushButton *>()) {
      if (b->text() == QLatin1String("&Refresh")) {
        refresh = b;
      }
    }
    QVERIFY(refresh);
    refresh->click();
    w.tabs()->setCurrentIndex(2); // the Send tab counts the log
    modMsgBox::setPresenter(nullptr);
    QVERIFY(!boxes.isEmpty());
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Unable to complete the command due to the "
                                                     "following error:")),
             qPrintable(boxes.first()));
    QCOMPARE(w.model()->rowCount(), 2); // what it showed stays
  }
};

MDR_TEST(tst_frmLogViewer)
#include "tst_frmLogViewer.moc"
