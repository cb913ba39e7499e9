#include "environment/WindowPageKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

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

} // namespace windowkeys
