// The program-wide message box with each kind of text the program shows in
// it, on the smallest screen the program is used on (the offscreen screen
// is 800 x 600): every line can be read whole inside the box.
#include "environment/DesktopHooks.h"
#include "environment/clsMDRAbout.h"
#include "environment/modMsgBox.h"
#include "mdrinet/frmMain.h"
#include "mdrtest.h"
#include "website/WebSiteSetupModel.h"

#include <QLabel>
#include <QScreen>
#include <QtTest>

namespace {
// The long and the short form of an address or folder test both ends: a line that makes the box
// grow wide and one that fits easily.
const QString kAddress = QStringLiteral(
    "http://repair-status.branch-office.shop-network.example/status/customers/mdrsearch.htm");
const QString kShortAddress = QStringLiteral("http://shop.example/status/mdrsearch.htm");
const QString kFolder =
    QStringLiteral("/srv/mendora/shops/branch-office-north/exports/nightly-parts/2026-12/");
const QString kShortFolder = QStringLiteral("/srv/mendora/exports/");

// Replaces the version text with a fixed one, so the size of the About text does not depend on the
// build under test. Both the data function and the test call it, each under its own ScopedHooks.
void useTheReleaseVersion() {
  desktop::hooks().versionDescription = [] {
    return QStringLiteral("2026 December Release (26.12.101)");
  };
}
} // namespace

// Builds each box through the program's own factory, shows it without a modal loop and then
// measures the laid-out label against its text, the box and the screen.
class tst_MessageBoxes : public QObject {
  Q_OBJECT
private slots:
  void everyLineReadsWhole_data() {
    desktop::ScopedHooks scoped;
    useTheReleaseVersion();
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wholeLine"); // a line that stands unbroken in the box
    // An empty second column means that no single line has to stay unbroken, and the test then
    // leaves out its last width check.
    QTest::newRow("plain long text")
        << clsMDRProgramVersionNotices::BetaDisclaimerText() << QString();
    for (const QString &folder : {kFolder, kShortFolder}) {
      QTest::addRow("the folder %s on a line of its own", qPrintable(folder))
          << QStringLiteral("The export folder\r\n") + folder +
                 QStringLiteral("\r\ncould not be written. Check that the folder is there and "
                                "that the program's user may write into it, then run the export "
                                "again.")
          << folder;
    }
    // mid(1) drops the leading slash of the repeated folders, so the three copies join into one
    // continuous path. It is too wide for any box on this screen and has to wrap, hence no whole
    // line is asked for.
    QTest::newRow("a path wider than the screen")
        << QStringLiteral("Could not locate\r\n") + kFolder + kFolder.mid(1) + kFolder.mid(1) +
               QStringLiteral("shop.mdr\r\nThe recent list keeps the entry.")
        << QString();
    QTest::newRow("about") << frmMain::AboutText() << QString();
    for (const QString &address : {kAddress, kShortAddress}) {
      QTest::addRow("plain-HTTP warning for %s", qPrintable(address))
          << websitesetup::PlainHttpLookupWarning(address) << address;
    }
    QTest::newRow("short") << QStringLiteral("Continue?") << QString();
  }
  void everyLineReadsWhole() {
    QFETCH(QString, text);
    QFETCH(QString, wholeLine);
    desktop::ScopedHooks scoped;
    useTheReleaseVersion();
    const std::unique_ptr<QMessageBox> box =
        modMsgBox::newMessageBox(text, modMsgBox::vbExclamation, modMsgBox::MessageBoxTitle());
    // show() returns at once, unlike exec(), so the test can go on and measure. Sizes are read
    // after the window is exposed and pending events are handled, because the layout may still
    // change until then.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCoreApplication::processEvents();
    // This is the object name QMessageBox itself gives to its text label. A null result would mean
    // that the text is shown in some other way and the measurements below would not apply.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    // The label may sit inside other widgets, so its corner is mapped to the box's coordinates
    // before the two rectangles are compared.
    const QRect inBox(label->mapTo(box.get(), QPoint(0, 0)), label->size());
    QVERIFY2(box->rect().contains(inBox),
             qPrintable(QStringLiteral("label %1,%2 %3x%4 in a box %5x%6")
                            .arg(inBox.x())
                            .arg(inBox.y())
                            .arg(inBox.width())
                            .arg(inBox.height())
                            .arg(box->width())
                            .arg(box->height())));
    // The text wrapped to the label's width: as wide as the label at most,
    // and the label as tall as the wrapped text.
    const QRect room = label->contentsRect();
    // Carriage returns are removed before measuring, so that a "\r\n" counts as one plain line
    // break.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Wraps the text at the label's width with practically unlimited height. A piece that cannot
    // be broken and is wider than the label makes the needed width exceed the room; too many lines
    // make the needed height exceed it.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                           Qt::TextWordWrap, lines);
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(QStringLiteral("the text needs %1x%2, the label has %3x%4")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(room.width())
                            .arg(room.height())));
    // The check above is also met when the address or folder is wrapped over two lines. This one
    // asks that it fits on a single line.
    if (!wholeLine.isEmpty()) {
      QVERIFY2(label->fontMetrics().horizontalAdvance(wholeLine) <= room.width(),
               qPrintable(QStringLiteral("%1 wide, the line needs %2")
                              .arg(room.width())
                              .arg(label->fontMetrics().horizontalAdvance(wholeLine))));
    }
    // The frame geometry includes the title bar and borders, so the box must fit the screen
    // together with its decoration.
    const QRect screen = box->screen()->availableGeometry();
    QVERIFY(box->frameGeometry().width() <= screen.width());
    QVERIFY(box->frameGeometry().height() <= screen.height());
  }
};

MDR_TEST(tst_MessageBoxes)
#include "tst_MessageBoxes.moc"
