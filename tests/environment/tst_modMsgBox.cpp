/*
 * Checks the step from a numeric message box style to buttons, default, Escape answer and icon,
 * and then the boxes built on it. Tests of real boxes queue a zero timer before the blocking call;
 * it runs inside the box's event loop, reads what it needs and clicks a button. As the service no
 * window opens and the style's default is returned, so the default worked out by the first test is
 * also what the service answers.
 */
#include "environment/DesktopHooks.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace modMsgBox;
using Answers = QList<int>;

class tst_modMsgBox : public QObject {
  Q_OBJECT
private slots:
  // A style is a sum of parts: 308 is 4 for yes/no, 48 for the exclamation icon and 256 for the
  // second button as default, which makes No the default.
  void styleGivesButtons_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<Answers>("buttons");
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<int>("escapeAnswer");
    QTest::addColumn<int>("icon");
    QTest::newRow("16 stop OK") << 16 << Answers{IDOK} << int(IDOK) << int(IDOK)
                                << int(QMessageBox::Critical);
    QTest::newRow("48 exclamation OK")
        << 48 << Answers{IDOK} << int(IDOK) << int(IDOK) << int(QMessageBox::Warning);
    QTest::newRow("64 information OK")
        << 64 << Answers{IDOK} << int(IDOK) << int(IDOK) << int(QMessageBox::Information);
    QTest::newRow("0 no icon") << 0 << Answers{IDOK} << int(IDOK) << int(IDOK)
                               << int(QMessageBox::NoIcon);
    // A yes/no box has no Cancel, so Escape has no answer and the expected value is 0; a box with
    // OK alone takes Escape as OK.
    QTest::newRow("36 yes/no question")
        << 36 << Answers{IDYES, IDNO} << int(IDYES) << 0 << int(QMessageBox::Question);
    QTest::newRow("20 yes/no stop")
        << 20 << Answers{IDYES, IDNO} << int(IDYES) << 0 << int(QMessageBox::Critical);
    QTest::newRow("53 retry/cancel") << 53 << Answers{IDRETRY, IDCANCEL} << int(IDRETRY)
                                     << int(IDCANCEL) << int(QMessageBox::Warning);
    QTest::newRow("49 ok/cancel") << 49 << Answers{IDOK, IDCANCEL} << int(IDOK) << int(IDCANCEL)
                                  << int(QMessageBox::Warning);
    QTest::newRow("292 no as default")
        << 292 << Answers{IDYES, IDNO} << int(IDNO) << 0 << int(QMessageBox::Question);
    QTest::newRow("308 no as default")
        << 308 << Answers{IDYES, IDNO} << int(IDNO) << 0 << int(QMessageBox::Warning);
    QTest::newRow("2 abort/retry/ignore") << 2 << Answers{IDABORT, IDRETRY, IDIGNORE}
                                          << int(IDABORT) << 0 << int(QMessageBox::NoIcon);
    QTest::newRow("3+512 third default")
        << 3 + 512 << Answers{IDYES, IDNO, IDCANCEL} << int(IDCANCEL) << int(IDCANCEL)
        << int(QMessageBox::NoIcon);
    // The only button stays the default when the style asks for a second one that is not there.
    QTest::newRow("second default on one button")
        << 256 << Answers{IDOK} << int(IDOK) << int(IDOK) << int(QMessageBox::NoIcon);
  }
  void styleGivesButtons() {
    QFETCH(int, style);
    QFETCH(Answers, buttons);
    QFETCH(int, defaultAnswer);
    QFETCH(int, escapeAnswer);
    QFETCH(int, icon);
    // The order of the list counts too, because the style names its default by position.
    QCOMPARE(buttonsForStyle(style), buttons);
    QCOMPARE(defaultButtonForStyle(style), defaultAnswer);
    QCOMPARE(escapeButtonForStyle(style), escapeAnswer);
    QCOMPARE(int(iconForStyle(style)), icon);
  }

  void buttonsMapBackToTheirNumbers() {
    // Relies on the answers being consecutive numbers from OK to No, so that the loop meets each
    // of the seven.
    for (int a = IDOK; a <= IDNO; ++a) {
      QVERIFY(standardButtonFor(a) != QMessageBox::NoButton);
      QCOMPARE(answerForStandardButton(standardButtonFor(a)), a);
    }
    // A button outside that range maps to 0, which is none of the answers.
    QCOMPARE(answerForStandardButton(QMessageBox::Save), 0);
  }

  void headlessAnswersTheDefaultWithoutAWindow() {
    desktop::ScopedHooks scoped;
    QStringList trace;
    desktop::hooks().traceWrite = [&](const QString &l) { trace << l; };
    setPresenter([](const QString &, int, const QString &) -> int {
      // Ends the test run at once; the return below only satisfies the lambda's result type.
      qFatal("no box may be shown as the service");
      return 0;
    });
    gRunningAsService = true;
    // The answers are the defaults of the styles: No for 292, Retry for 53 and OK for 48.
    QCOMPARE(MsgBox(QStringLiteral("Database missing"), 292), int(IDNO));
    QCOMPARE(MsgBox(QStringLiteral("Locked"), 53), int(IDRETRY));
    QCOMPARE(MessageBoxUnicode(QStringLiteral("Run from the folder"), 48), int(IDOK));
    setPresenter(nullptr);
    // One trace line per call is all that is left of a box that was not shown.
    QCOMPARE(trace.size(), 3);
    QVERIFY(trace[0].contains(QStringLiteral("Database missing")));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
  }

  void realBoxAnswersTheButtonPressed_data() {
    QTest::addColumn<int>("press");
    QTest::newRow("yes") << int(IDYES);
    QTest::newRow("no") << int(IDNO);
  }
  void realBoxAnswersTheButtonPressed() {
    QFETCH(int, press);
    desktop::ScopedHooks scoped;
    desktop::hooks().versionDescription = [] {
      return QStringLiteral("2026 December Release (26.12.101)");
    };
    QString title;
    QTimer::singleShot(0, this, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      QVERIFY(box);
      title = box->windowTitle();
      QCOMPARE(box->icon(), QMessageBox::Question);
      box->button(standardButtonFor(press))->click();
    });
    QCOMPARE(MsgBox(QStringLiteral("Continue?"), 36), press);
    QCOMPARE(title, QStringLiteral("Mendora - Version 2026 December Release (26.12.101)"));
  }

  // The start's splash window stays on top of everything: every kind of box
  // closes it before it shows, or the box would open behind it.
  void everyBoxClosesTheSplashWindowFirst_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("message box") << 0;
    QTest::newRow("box with captions of its own") << 1;
    QTest::newRow("box that can be skipped") << 2;
  }
  void everyBoxClosesTheSplashWindowFirst() {
    QFETCH(int, kind);
    desktop::ScopedHooks scoped;
    int closed = 0;
    desktop::hooks().closeSplashWindow = [&] { ++closed; };
    // Stays -1 if no box ever appears, so the comparison at the end then fails too.
    int closedWhenShown = -1;
    QTimer::singleShot(0, this, [&] {
      QWidget *box = QApplication::activeModalWidget();
      QVERIFY(box);
      // Taken while the box is open; read after the call, the count could not tell whether the
      // splash window closed before or after the box showed.
      closedWhenShown = closed;
      // The three kinds need not share a window class, so the first visible button is pressed
      // whatever the window is. The loop stops there because the click can end the box.
      for (QPushButton *b : box->findChildren<QPushButton *>()) {
        if (b->isVisible()) {
          b->click();
          break;
        }
      }
    });
    const QString prompt = QStringLiteral("The shop database was moved.");
    if (kind == 0) {
      MsgBox(prompt, vbOKOnly);
    } else if (kind == 1) {
      mod35General::MsgBoxWithCustomButtons(prompt, QStringLiteral("&OK"), QString(), QString(),
                                            vbExclamation, QString());
    } else {
      mod35General::ShowSkippableMessage(prompt, QStringLiteral("ShopMoved"), 1,
                                         QStringLiteral("&OK"), QString());
    }
    QCOMPARE(closedWhenShown, 1);
  }

  void customCaptions_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::addColumn<int>("pressIndex");
    QTest::addColumn<int>("buttonCount");
    QTest::addColumn<int>("answer");
    // The answer follows the button's place and the number of buttons, not its caption: one gives
    // OK, two give Yes and No, and the third of three gives Cancel.
    QTest::newRow("more info") << "&More Info..."
                               << "" << 1 << 2 << int(IDNO);
    QTest::newRow("first of two") << "&More Info..."
                                  << "" << 0 << 2 << int(IDYES);
    QTest::newRow("third") << "&No"
                           << "&Cancel" << 2 << 3 << int(IDCANCEL);
    // An empty second caption drops the third as well, although one is given.
    QTest::newRow("empty second: one button") << ""
                                              << "&Cancel" << 0 << 1 << int(IDOK);
  }
  void customCaptions() {
    QFETCH(QString, second);
    QFETCH(QString, third);
    QFETCH(int, pressIndex);
    QFETCH(int, buttonCount);
    QFETCH(int, answer);
    QString title;
    QStringList captions;
    QTimer::singleShot(0, this, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      QVERIFY(box);
      title = box->windowTitle();
      QList<QAbstractButton *> buttons = box->buttons();
      for (QAbstractButton *b : buttons) {
        captions << b->text();
      }
      // The box lays its buttons out by role; find the one by caption order.
      const QStringList order{QStringLiteral("&OK"), second, third};
      for (QAbstractButton *b : buttons) {
        if (b->text() == order[pressIndex]) {
          b->click();
        }
      }
    });
    QCOMPARE(mod35General::MsgBoxWithCustomButtons(QStringLiteral("Create the view?"),
                                                   QStringLiteral("&OK"), second, third, 48,
                                                   QString()),
             answer);
    // An empty title argument falls back to the program's name.
    QCOMPARE(title, QStringLiteral("Mendora"));
    QCOMPARE(captions.size(), buttonCount);
    QVERIFY(captions.contains(QStringLiteral("&OK")));
  }
};

MDR_TEST(tst_modMsgBox)
#include "tst_modMsgBox.moc"
