#include "environment/clsForms.h"
#include "environment/clsKeyboard.h"
#include "environment/mod35GeneralUi.h"
#include "mdrtest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class tst_clsForms : public QObject {
  Q_OBJECT

  struct Form {
    QWidget w;
    QLineEdit *first;
    QPlainTextEdit *memo;
    QLineEdit *second;
    QPushButton *button;
    Form() {
      w.setObjectName(QStringLiteral("frmTest"));
      auto *l = new QVBoxLayout(&w);
      first = new QLineEdit(&w);
      first->setObjectName(QStringLiteral("txtFirst"));
      memo = new QPlainTextEdit(&w);
      memo->setObjectName(QStringLiteral("txtMemo"));
      second = new QLineEdit(&w);
      second->setObjectName(QStringLiteral("txtSecond"));
      button = new QPushButton(QStringLiteral("OK"), &w);
      l->addWidget(first);
      l->addWidget(memo);
      l->addWidget(second);
      l->addWidget(button);
      w.show();
      w.activateWindow();
    }
  };

private slots:
  void nestedFormSuspension() {
    QWidget a, b;
    auto &f = clsForms::instance();
    f.SuspendVisibleFormUpdates(&a);
    f.SuspendVisibleFormUpdates(&a);
    f.ResumeVisibleFormUpdates();
    QVERIFY(!a.updatesEnabled());
    f.ResumeVisibleFormUpdates();
    QVERIFY(a.updatesEnabled());
    f.SuspendVisibleFormUpdates(&a);
    f.SuspendVisibleFormUpdates(&b);
    QVERIFY(a.updatesEnabled());
    QVERIFY(!b.updatesEnabled());
    f.ResumeVisibleFormUpdates();
    QVERIFY(b.updatesEnabled());
    QCOMPARE(f.suspendedFormCount(), 0);
  }

  void twips() {
    QCOMPARE(clsForms::TwipsToInches(2880), 2.0f);
    QCOMPARE(clsForms::TwipsToCM(1440), 2.54f);
    QCOMPARE(clsForms::TwipsToMM(1440), 25.4f);
  }

  void noActiveFormOrControl() {
    QCOMPARE(clsForms::instance().ActiveFormName(), QString());
    QCOMPARE(clsControls::instance().ActiveControlName(), QString());
  }

  void enterMovesOnOnlyInSingleLineFields() {
    Form f;
    QVERIFY(QTest::qWaitForWindowActive(&f.w));
    f.first->setFocus();
    QCOMPARE(clsForms::instance().ActiveFormName(), QStringLiteral("frmTest"));
    QCOMPARE(clsControls::instance().ActiveControlName(), QStringLiteral("txtFirst"));
    QCOMPARE(mod35General::EnterKeyAsTab(65), 65);
    QCOMPARE(mod35General::EnterKeyAsTab(13), 0);
    QCoreApplication::processEvents(); // the Tab arrives after the handler
    QVERIFY(f.memo->hasFocus());
    QCOMPARE(mod35General::EnterKeyAsTab(13), 13); // Enter keeps its meaning in a memo
    f.second->setFocus();
    int key = 13;
    clsControls::instance().ReplaceEnterKeyWithTabKey(key);
    QCOMPARE(key, 0);
    QCoreApplication::processEvents();
    QVERIFY(f.button->hasFocus());
    QCOMPARE(mod35General::EnterKeyAsTab(13), 13); // Enter presses a button
    key = 9;
    clsControls::instance().ReplaceEnterKeyWithTabKey(key);
    QCOMPARE(key, 9);
  }

  void enterFilterOnADialog() {
    Form f;
    QVERIFY(QTest::qWaitForWindowActive(&f.w));
    mod35General::EnterKeyAsTabFilter filter;
    f.first->installEventFilter(&filter);
    f.first->setFocus();
    QTest::keyClick(f.first, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(f.memo->hasFocus());
  }

  void sentKeysAreTyped() {
    Form f;
    QVERIFY(QTest::qWaitForWindowActive(&f.w));
    f.first->setFocus();
    clsKeyboard::instance().SendKeys(QStringLiteral("ab+c{TAB}x{BS}y"), true);
    QCOMPARE(f.first->text(), QStringLiteral("abC"));
    QCOMPARE(f.memo->toPlainText(), QStringLiteral("y"));
  }

  void alphanumericFilter_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keepCase");
    QTest::addColumn<int>("result");
    QTest::newRow("lower upper-cased") << int('a') << false << int('A');
    QTest::newRow("lower kept") << int('a') << true << int('a');
    QTest::newRow("digit") << int('7') << false << int('7');
    QTest::newRow("backspace") << 8 << false << 8;
    QTest::newRow("space swallowed") << int(' ') << false << 0;
    QTest::newRow("dash swallowed") << int('-') << true << 0;
  }
  void alphanumericFilter() {
    QFETCH(int, key);
    QFETCH(bool, keepCase);
    QFETCH(int, result);
    QCOMPARE(mod35General::FilterAlphanumericKey(key, keepCase), result);
  }

  void textLimitAndControlArrays() {
    QComboBox combo;
    combo.setEditable(true);
    mod35General::LimitTextLength(&combo, 40);
    QCOMPARE(combo.lineEdit()->maxLength(), 40);
    QLineEdit edit;
    QCOMPARE(clsControls::instance().GetControlArrayIndex(&edit), -1);
    QVERIFY(!clsControls::instance().IsInControlArray(&edit));
    edit.setProperty("Index", 2);
    QCOMPARE(clsControls::instance().GetControlArrayIndex(&edit), 2);
    QObject tagged;
    clsControls::instance().SetTagObject(&edit, &tagged);
    QCOMPARE(clsControls::instance().TagObject(&edit), &tagged);
  }
};

MDR_TEST(tst_clsForms)
#include "tst_clsForms.moc"
