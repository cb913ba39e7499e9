#include "environment/WindowPageKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QInputDevice>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace windowkeys {

int PageKeys::press(bool forward, bool tabControlFocused, int current, const QList<bool> &usable) {
  if (mark_) {
    mark_ = false;
    return -1;
  }
  mark_ = tabControlFocused;
  const int n = int(usable.size());
  if (n == 0) {
    return -1;
  }
  int i = current;
  for (int step = 0; step < n; ++step) {
    i = forward ? (i + 1) % n : (i - 1 + n) % n;
    if (usable.at(i)) {
      return i;
    }
  }
  return -1;
}

QWidget *windowKeyTarget(const QWidget *window, QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress || !window->isActiveWindow()) {
    return nullptr;
  }
  auto *w = qobject_cast<QWidget *>(watched);
  return w && w->window() == window ? w : nullptr;
}

bool pageKeyPress(PageKeys &keys, QTabWidget *tabs, const QWidget *focus, const QKeyEvent *key,
                  bool settle) {
  if ((key->key() != Qt::Key_PageUp && key->key() != Qt::Key_PageDown) ||
      (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) {
    return false;
  }
  QList<bool> usable;
  for (int i = 0; i < tabs->count(); ++i) {
    usable << (tabs->isTabVisible(i) && tabs->isTabEnabled(i));
  }
  const bool onTabs = focus == tabs || focus == tabs->tabBar();
  const int to = keys.press(key->key() == Qt::Key_PageUp, onTabs, tabs->currentIndex(), usable);
  if (to >= 0) {
    tabs->setCurrentIndex(to);
    if (settle) {
      QCoreApplication::processEvents();
    }
  }
  return true;
}

namespace {

bool offered(const QTabBar *bar, int i) {
  return bar->isTabVisible(i) && bar->isTabEnabled(i);
}

// The offered tab a step (+1 or -1) on from the current one, round the end
// when wrap is set; -1 when there is none but the current one.
int nextOffered(const QTabBar *bar, int step, bool wrap) {
  const int n = bar->count();
  const int from = bar->currentIndex();
  int i = from;
  for (int tried = 0; tried < n; ++tried) {
    i += step;
    if (i < 0 || i >= n) {
      if (!wrap) {
        return -1;
      }
      i = (i + n) % n;
    }
    if (i == from) {
      return -1;
    }
    if (offered(bar, i)) {
      return i;
    }
  }
  return -1;
}

// Alt, with or without Shift: the keys of the captions' mnemonics.
bool mnemonicModifiers(Qt::KeyboardModifiers m) {
  return (m & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::AltModifier;
}

// Just before the window's shortcuts of the key are looked for: every tab
// of the window that is not offered and answers to the key loses its
// mnemonic again (showing and hiding a hidden tab, disabling a disabled tab
// again, each leaves the tab as it was with its mnemonic off).
void retireMnemonics(QWidget *window, int key) {
  for (QTabBar *bar : window->findChildren<QTabBar *>()) {
    for (int i = 0; i < bar->count(); ++i) {
      if (offered(bar, i) || i == bar->currentIndex()) {
        continue;
      }
      const QKeySequence mnemonic = QKeySequence::mnemonic(bar->tabText(i));
      if (mnemonic.isEmpty() || mnemonic[0].key() != key) {
        continue;
      }
      if (bar->isTabVisible(i)) {
        bar->setTabEnabled(i, false);
      } else {
        bar->setTabVisible(i, true);
        bar->setTabVisible(i, false);
      }
    }
  }
}

// How many page controls hold the widget (on one of their pages).
int pageDepth(const QWidget *w, const QWidget *window) {
  int depth = 0;
  for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
    if (qobject_cast<const QTabWidget *>(p)) {
      ++depth;
    }
  }
  return depth;
}

int mnemonicKey(const QString &caption) {
  const QKeySequence k = QKeySequence::mnemonic(caption);
  return k.isEmpty() ? 0 : int(k[0].key());
}

// What Qt does for the holder's mnemonic when the key is its alone.
void activate(const MnemonicHolder &h) {
  QWidget *w = h.widget;
  if (auto *bar = qobject_cast<QTabBar *>(w)) {
    bar->setCurrentIndex(h.tab);
    return;
  }
  if (auto *label = qobject_cast<QLabel *>(w)) {
    QWidget *buddy = label->buddy();
    if (buddy && buddy->focusPolicy() != Qt::NoFocus) {
      buddy->setFocus(Qt::ShortcutFocusReason);
    }
    if (auto *button = qobject_cast<QAbstractButton *>(buddy)) {
      button->animateClick();
    }
  } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
    if (button->focusPolicy() != Qt::NoFocus) {
      button->setFocus(Qt::ShortcutFocusReason);
    }
    button->animateClick();
  } else if (auto *frame = qobject_cast<QGroupBox *>(w)) {
    if (frame->isCheckable()) {
      frame->setChecked(!frame->isChecked());
      frame->setFocus(Qt::ShortcutFocusReason);
    } else {
      // Into the frame: its first control in the focus chain.
      for (QWidget *f = frame->nextInFocusChain(); f && f != frame; f = f->nextInFocusChain()) {
        if (frame->isAncestorOf(f) && f->isVisible() && f->isEnabled() &&
            (f->focusPolicy() & Qt::TabFocus)) {
          f->setFocus(Qt::ShortcutFocusReason);
          break;
        }
      }
    }
  }
  w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

class KeyGuard : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
      const auto *key = static_cast<const QKeyEvent *>(event);
      if (mnemonicModifiers(key->modifiers())) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (QWidget *window = w ? w->window() : QApplication::activeWindow()) {
          retireMnemonics(window, key->key());
          // Several captions take the key: the first of them gets it, and
          // the key press that follows is dropped (an Alt+letter).
          const QList<MnemonicHolder> holders = mnemonicHolders(window, key->key());
          if (holders.size() > 1 && holders.at(0).rank < holders.at(1).rank) {
            activate(holders.at(0));
            event->accept();
            return true;
          }
        }
      }
      return false;
    }
    case QEvent::KeyPress:
      return keyPress(watched, static_cast<QKeyEvent *>(event));
    case QEvent::Wheel:
      if (auto *bar = qobject_cast<QTabBar *>(watched)) {
        return wheel(bar, static_cast<const QWheelEvent *>(event));
      }
      return false;
    default:
      return false;
    }
  }

private:
  static bool keyPress(QObject *watched, QKeyEvent *key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+Tab and Ctrl+Shift+Tab, as the tab widget takes them (from a
    // control of its pages that does not use them), over the offered tabs.
    if (auto *tabs = qobject_cast<QTabWidget *>(watched)) {
      if ((mods & Qt::ControlModifier) &&
          (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && tabs->count() > 1) {
        const bool back = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        const int to = nextOffered(tabs->tabBar(), back ? -1 : 1, true);
        if (to >= 0) {
          tabs->setCurrentIndex(to);
        }
        key->accept();
        return true;
      }
    }
    // The arrow keys on a tab bar that has the focus, over the offered tabs.
    if (auto *bar = qobject_cast<QTabBar *>(watched)) {
      if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
        const bool back = (key->key() == Qt::Key_Left) != bar->isRightToLeft();
        const int to = nextOffered(bar, back ? -1 : 1, false);
        if (to >= 0) {
          bar->setCurrentIndex(to);
        }
        key->accept();
        return true;
      }
    }
    // An Alt+letter that reaches a control found no caption to take it. An
    // open menu takes its items' letters with Alt too.
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !key->text().isEmpty() &&
        key->text().at(0).isPrint() && !qobject_cast<QMenu *>(watched) &&
        !qobject_cast<QMenuBar *>(watched)) {
      key->accept();
      return true;
    }
    return false;
  }

  // The wheel over a tab bar steps over the offered tabs; a device that
  // scrolls by pixels scrolls the bar, which changes no tab.
  static bool wheel(QTabBar *bar, const QWheelEvent *event) {
    if (!bar->style()->styleHint(QStyle::SH_TabBar_AllowWheelScrolling, nullptr, bar) ||
        (event->device() &&
         event->device()->capabilities().testFlag(QInputDevice::Capability::PixelScroll))) {
      return false;
    }
    const QPoint d = event->angleDelta();
    const int delta = qAbs(d.y()) > qAbs(d.x()) ? d.y() : d.x();
    if (delta != 0) {
      const int to = nextOffered(bar, delta > 0 ? -1 : 1, false);
      if (to >= 0) {
        bar->setCurrentIndex(to);
      }
    }
    return true;
  }
};

} // namespace

QList<MnemonicHolder> mnemonicHolders(QWidget *window, int key, bool alsoDisabled) {
  QList<MnemonicHolder> out;
  if (!window || key == 0) {
    return out;
  }
  auto shown = [&](const QWidget *w) {
    return w->isVisible() && (alsoDisabled || w->isEnabled()) && w->window() == window;
  };
  for (QWidget *w : window->findChildren<QWidget *>()) {
    if (!shown(w)) {
      continue;
    }
    if (auto *bar = qobject_cast<QTabBar *>(w)) {
      // The bar's page control is as deep as the bar's own place.
      const int depth = pageDepth(bar->parentWidget() ? bar->parentWidget() : bar, window);
      for (int i = 0; i < bar->count(); ++i) {
        if (bar->isTabVisible(i) && (alsoDisabled || bar->isTabEnabled(i)) &&
            mnemonicKey(bar->tabText(i)) == key) {
          out.push_back({bar, i, 2000 - depth, bar->tabText(i)});
        }
      }
      continue;
    }
    QString caption;
    if (auto *label = qobject_cast<QLabel *>(w)) {
      if (label->buddy()) {
        caption = label->text();
      }
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
      caption = button->text();
    } else if (auto *frame = qobject_cast<QGroupBox *>(w)) {
      caption = frame->title();
    }
    if (!caption.isEmpty() && mnemonicKey(caption) == key) {
      out.push_back({w, -1, 1000, caption});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const MnemonicHolder &a, const MnemonicHolder &b) { return a.rank < b.rank; });
  return out;
}

void installKeyGuard() {
  static QPointer<KeyGuard> guard;
  QCoreApplication *app = QCoreApplication::instance();
  if (!guard && app) {
    guard = new KeyGuard(app);
    app->installEventFilter(guard);
  }
}

} // namespace windowkeys
