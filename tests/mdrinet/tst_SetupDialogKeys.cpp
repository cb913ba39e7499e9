// The keyboard in every dialog of the Setup menu on the demo shop, on
// every page of each of its states: each Alt+letter of a page has one
// target (no two captions of the same rank take it), a page the dialog does not offer (hidden, or shown
// disabled) is reached by no key, an Alt+letter that reaches no control
// types nothing, and a change by keyboard in any input of an edit marks the
// window changed (Save is offered).
#include "SetupDialogWalk.h"
#include "environment/WindowPageKeys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QWheelEvent>

class tst_SetupDialogKeys : public SetupDialogWalk {
  Q_OBJECT

  static QString keyName(const QKeySequence &k) { return k.toString(QKeySequence::PortableText); }

  // The mnemonics the user can press now in the dialog's window, each with
  // the captions that take it: a shown, enabled label with a buddy (its
  // '&' marks one only then), a shown, enabled button or group box, and
  // each tab of a shown tab bar that is offered (shown and enabled). With
  // alsoDisabled, those shown disabled too (they take the key as soon as
  // they are enabled, as Save after the first change).
  static QMap<QString, QStringList> liveMnemonics(QWidget *dialog, bool alsoDisabled = false) {
    QMap<QString, QStringList> out;
    auto add = [&](const QWidget *w, const QString &caption) {
      const QKeySequence k = QKeySequence::mnemonic(caption);
      if (!k.isEmpty()) {
        out[keyName(k)] << named(w, caption);
      }
    };
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
      if (!w->isVisible() || (!alsoDisabled && !w->isEnabled()) || w->window() != dialog) {
        continue;
      }
      if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->buddy()) {
          add(l, l->text());
        }
      } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        add(b, b->text());
      } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
        add(g, g->title());
      } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < bar->count(); ++i) {
          if (bar->isTabVisible(i) && (alsoDisabled || bar->isTabEnabled(i))) {
            add(bar, bar->tabText(i));
          }
        }
      }
    }
    return out;
  }

  static void activate(QWidget *dialog) {
    if (QApplication::activeWindow() != dialog) {
      dialog->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(dialog));
    }
  }
  static QWidget *focusIn(QWidget *dialog) {
    QWidget *f = QApplication::focusWidget();
    return f && f->window() == dialog ? f : dialog;
  }

  // An Alt+letter that two captions shown together take alike (enabled or
  // not yet): the key goes to the first in the order of
  // windowkeys::mnemonicHolders (a control of the page shown, then the
  // window's buttons, then the page tabs from the innermost out); two of
  // the same rank only pass the focus round (a button among them is not
  // clicked, a page among them not always shown).
  static void clashesNow(QWidget *dialog, QStringList *faults) {
    for (int k = Qt::Key_0; k <= Qt::Key_Z; ++k) {
      if (k > Qt::Key_9 && k < Qt::Key_A) {
        continue;
      }
      const QList<windowkeys::MnemonicHolder> h = windowkeys::mnemonicHolders(dialog, k, true);
      if (h.size() < 2 || h.at(0).rank != h.at(1).rank) {
        continue;
      }
      QStringList same;
      for (const windowkeys::MnemonicHolder &m : h) {
        if (m.rank == h.at(0).rank) {
          same << named(m.widget, m.caption);
        }
      }
      const QString f = keyName(QKeySequence(Qt::AltModifier | Qt::Key(k))) + QStringLiteral(": ") +
                        same.join(QStringLiteral(", "));
      if (!faults->contains(f)) {
        *faults << f;
      }
    }
  }
  // The option buttons of the window that can be chosen now.
  static QList<QRadioButton *> choosableOptions(QWidget *dialog) {
    QList<QRadioButton *> out;
    for (QRadioButton *r : dialog->findChildren<QRadioButton *>()) {
      if (r->window() == dialog && r->isVisible() && r->isEnabled() && !r->isChecked()) {
        out << r;
      }
    }
    return out;
  }
  // The option button checked beside the given one (same frame), if any.
  static QRadioButton *checkedBeside(QRadioButton *r) {
    for (QRadioButton *o : r->parentWidget()->findChildren<QRadioButton *>(
             QString(), Qt::FindDirectChildrenOnly)) {
      if (o->isChecked()) {
        return o;
      }
    }
    return nullptr;
  }
  // As shown, and with each other option chosen (two levels deep: an
  // option shows a frame with options of its own), chosen back afterwards.
  static void clashesOfOptions(QWidget *dialog, QStringList *faults, int depth) {
    for (QRadioButton *r : choosableOptions(dialog)) {
      if (!r->isVisible() || !r->isEnabled() || r->isChecked()) {
        continue;
      }
      QRadioButton *was = checkedBeside(r);
      r->click();
      QCoreApplication::processEvents();
      clashesNow(dialog, faults);
      if (depth > 1) {
        clashesOfOptions(dialog, faults, depth - 1);
      }
      if (was) {
        was->click();
        QCoreApplication::processEvents();
      }
    }
  }
  static QStringList clashFaults(QWidget *dialog) {
    QStringList faults;
    clashesNow(dialog, &faults);
    clashesOfOptions(dialog, &faults, 2);
    return faults;
  }

  static bool offered(const QTabBar *bar, int i) {
    return bar->isTabVisible(i) && bar->isTabEnabled(i);
  }

  // The pages not offered now that a key reaches: the page's own mnemonic
  // (where nothing offered takes that key), Ctrl+Tab and Ctrl+Shift+Tab
  // through the pages, the arrow keys and the mouse wheel on the tab bar.
  // Each tab widget shows the page it showed before afterwards.
  static QStringList unofferedPageFaults(QWidget *dialog) {
    QStringList faults;
    activate(dialog);
    const QMap<QString, QStringList> live = liveMnemonics(dialog);
    for (QTabWidget *tabs : dialog->findChildren<QTabWidget *>()) {
      if (!tabs->isVisible() || tabs->window() != dialog) {
        continue;
      }
      QTabBar *bar = tabs->tabBar();
      QList<int> notOffered;
      for (int i = 0; i < tabs->count(); ++i) {
        if (!offered(bar, i)) {
          notOffered << i;
        }
      }
      if (notOffered.isEmpty()) {
        continue;
      }
      const int before = tabs->currentIndex();
      auto look = [&](const QString &how) {
        QCoreApplication::processEvents();
        const int now = tabs->currentIndex();
        if (notOffered.contains(now)) {
          const QString f =
              named(bar, bar->tabText(now)) + QStringLiteral(" (not offered) by ") + how;
          if (!faults.contains(f)) {
            faults << f;
          }
        }
      };
      auto back = [&] {
        if (tabs->currentIndex() != before) {
          tabs->setCurrentIndex(before);
          QCoreApplication::processEvents();
        }
      };
      for (int i : notOffered) {
        const QKeySequence k = QKeySequence::mnemonic(bar->tabText(i));
        if (k.isEmpty() || live.contains(keyName(k))) {
          continue;
        }
        QTest::keyClick(focusIn(dialog), k[0].key(), k[0].keyboardModifiers());
        look(keyName(k));
        back();
      }
      for (const Qt::KeyboardModifiers m :
           {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        for (int n = 0; n < tabs->count(); ++n) {
          QTest::keyClick(tabs, Qt::Key_Tab, m);
          look(m & Qt::ShiftModifier ? QStringLiteral("Ctrl+Shift+Tab")
                                     : QStringLiteral("Ctrl+Tab"));
        }
        back();
      }
      for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
        for (int n = 0; n < tabs->count(); ++n) {
          QTest::keyClick(bar, key);
          look(key == Qt::Key_Right ? QStringLiteral("Right") : QStringLiteral("Left"));
        }
        back();
      }
      for (const int delta : {-120, 120}) {
        for (int n = 0; n < tabs->count(); ++n) {
          const QPointF at = bar->rect().center();
          QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
          QApplication::sendEvent(bar, &wheel);
          look(QStringLiteral("the mouse wheel"));
        }
        back();
      }
    }
    return faults;
  }

  // What an input shows: its text, value, choice or tick.
  static QString valueOf(QWidget *w) {
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
      return e->text();
    }
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
      return s->text();
    }
    if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
      return p->toPlainText();
    }
    if (auto *t = qobject_cast<QTextEdit *>(w)) {
      return t->toPlainText();
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
      return QString::number(c->currentIndex()) + QLatin1Char(' ') + c->currentText();
    }
    if (auto *l = qobject_cast<QListWidget *>(w)) {
      return QString::number(l->currentRow()) + QLatin1Char(' ') + chosen(l);
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
      return b->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    }
    if (auto *g = qobject_cast<QGroupBox *>(w)) {
      return g->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    }
    return QString();
  }

  // The inputs of a dialog, in the order it made them (the same in every
  // opening on the same process): text boxes (not those inside a spin box
  // or an editable drop-down list, which count as the box they belong to),
  // spin, date and time boxes, text areas, drop-down and item lists, check
  // boxes, option buttons and check-box frames.
  static QList<QWidget *> inputs(QWidget *dialog) {
    QList<QWidget *> out;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
      if (w->window() != dialog) {
        continue;
      }
      if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (!qobject_cast<QAbstractSpinBox *>(e->parentWidget()) &&
            !qobject_cast<QComboBox *>(e->parentWidget())) {
          out << e;
        }
      } else if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
                 qobject_cast<QTextEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                 qobject_cast<QListWidget *>(w) || qobject_cast<QCheckBox *>(w) ||
                 qobject_cast<QRadioButton *>(w)) {
        out << w;
      } else if (auto *g = qobject_cast<QGroupBox *>(w); g && g->isCheckable()) {
        out << g;
      }
    }
    return out;
  }
  // An input the user can change now.
  // Boxes that only feed a test of the settings (a test message's number)
  // and are stored nowhere.
  inline static const QStringList kNoSetting = {QStringLiteral("txtTestPhone")};
  static bool changeable(QWidget *w) {
    if (!w->isVisible() || !w->isEnabled()) {
      return false;
    }
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
      return !e->isReadOnly();
    }
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
      return !s->isReadOnly();
    }
    if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
      return !p->isReadOnly();
    }
    if (auto *t = qobject_cast<QTextEdit *>(w)) {
      return !t->isReadOnly();
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
      return c->isEditable() || choosable(c);
    }
    if (qobject_cast<QListWidget *>(w)) {
      return choosable(w);
    }
    if (auto *r = qobject_cast<QRadioButton *>(w)) {
      return !r->isChecked();
    }
    return true;
  }
  // Types into a text box: a digit first (most boxes take it), a letter
  // where the digit was refused, a Backspace where neither went in.
  static void typeInto(QWidget *w, QLineEdit *box) {
    const QString was = box->text();
    QTest::keyClick(w, Qt::Key_End);
    for (const Qt::Key k : {Qt::Key_7, Qt::Key_A, Qt::Key_Backspace}) {
      QTest::keyClick(w, k);
      if (box->text() != was) {
        return;
      }
    }
  }
  // Changes the input by keyboard, the way a user would.
  static void changeByKeyboard(QWidget *w) {
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
      typeInto(e, e);
    } else if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
      const QString was = s->text();
      QTest::keyClick(s, Qt::Key_Up);
      if (s->text() == was) {
        QTest::keyClick(s, Qt::Key_Down);
      }
    } else if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) {
      QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
      QTest::keyClick(w, Qt::Key_X);
    } else if (auto *c = qobject_cast<QComboBox *>(w); c && c->isEditable() && !choosable(c)) {
      typeInto(c, c->lineEdit());
    } else if (qobject_cast<QComboBox *>(w) || qobject_cast<QListWidget *>(w)) {
      chooseByKeyboard(w);
    } else {
      QTest::keyClick(w, Qt::Key_Space);
    }
    QCoreApplication::processEvents();
  }

  // Alt with a letter or digit that reaches no control, pressed in each
  // input shown: the input must not take it as typed text (nor as a search
  // in a list).
  static QStringList altLetterFaults(QWidget *dialog) {
    QStringList faults;
    activate(dialog);
    const QMap<QString, QStringList> live = liveMnemonics(dialog);
    QList<Qt::Key> keys;
    for (int k = Qt::Key_0; k <= Qt::Key_Z; ++k) {
      if ((k <= Qt::Key_9 || k >= Qt::Key_A) &&
          !live.contains(keyName(QKeySequence(Qt::AltModifier | Qt::Key(k))))) {
        keys << Qt::Key(k);
      }
    }
    for (QWidget *w : inputs(dialog)) {
      if (!changeable(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QGroupBox *>(w)) {
        continue;
      }
      w->setFocus(Qt::TabFocusReason);
      const QString was = valueOf(w);
      QStringList typed;
      for (const Qt::Key k : keys) {
        QTest::keyClick(w, k, Qt::AltModifier);
        if (valueOf(w) != was) {
          typed << QKeySequence(Qt::AltModifier | k).toString();
          if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(was);
          } else {
            break; // put back only where it is plain text
          }
        }
      }
      if (!typed.isEmpty()) {
        faults << named(w, was) + QStringLiteral(" took ") + typed.join(QStringLiteral(", "));
      }
    }
    return faults;
  }

private slots:
  void initTestCase() { openDemoShop(); }
  void cleanupTestCase() { closeDemoShop(); }

  void everyMnemonicOfAPageHasOneTarget_data() { dialogRows(); }
  void everyMnemonicOfAPageHasOneTarget() {
    QFETCH(QString, dialog);
    noFaultsInEveryState(dialog, clashFaults);
  }

  void pagesNotOfferedAreReachedByNoKey_data() { dialogRows(); }
  void pagesNotOfferedAreReachedByNoKey() {
    QFETCH(QString, dialog);
    noFaultsInEveryState(dialog, unofferedPageFaults);
  }

  void altLetterWithoutTargetTypesNothing_data() { dialogRows(); }
  void altLetterWithoutTargetTypesNothing() {
    QFETCH(QString, dialog);
    noFaultsInEveryState(dialog, altLetterFaults);
  }

  // Each input shown on some page of the edit, changed by keyboard in an
  // opening of its own, offers Save (and so Cancel asks before the change
  // is dropped).
  void everyInputChangedByKeyboardOffersSave_data() { dialogRows(); }
  void everyInputChangedByKeyboardOffersSave() {
    QFETCH(QString, dialog);
    const EditSession edit = editSession(dialog);
    demoshop::collectBoxes(&boxes_, [](int style) {
      return (style & 7) == modMsgBox::vbYesNo ? int(modMsgBox::IDYES)
                                               : modMsgBox::defaultButtonForStyle(style);
    });
    QStringList names;
    const QList<int> shown = shownOnSomePage(edit, inputs, changeable, &names);
    QVERIFY(!shown.isEmpty());
    QStringList faults, tried;
    for (int i : shown) {
      const QString name = names.value(i);
      edit.open([&](QDialog *d) {
        QWidget *w = inputs(d).value(i);
        if (!w || named(w, QString()) != name) {
          faults << name + QStringLiteral(": not found again");
          return;
        }
        showPageOf(w);
        if (!changeable(w) || saveEnabled(d) || kNoSetting.contains(w->objectName())) {
          return; // not to be changed in this opening, or Save offered already
        }
        const QString before = valueOf(w);
        changeByKeyboard(w);
        const QString after = valueOf(w);
        if (after == before || !d->isVisible()) {
          return;
        }
        tried << name;
        if (!saveEnabled(d)) {
          faults << name + QStringLiteral(": \"") + before + QStringLiteral("\" -> \"") + after +
                        QStringLiteral("\" by keyboard leaves Save disabled");
        }
      });
    }
    demoshop::collectBoxes(&boxes_);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(!tried.isEmpty());
    qInfo("%s", qPrintable(QStringLiteral("%1 inputs changed").arg(tried.size())));
  }
};

MDR_TEST(tst_SetupDialogKeys)
#include "tst_SetupDialogKeys.moc"
