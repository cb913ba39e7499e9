/*
 * Turns parsed key events into Qt key events for the program's own windows. SendKeys parses the
 * string straight away, then hands the list to deliver either at once or from the event loop.
 * deliver keeps track of Shift, Ctrl and Alt while it walks the list, works out the Qt key and the
 * typed text for the other keys, and passes them to sendTo, which picks the receiving widget
 * afresh for each event.
 */
#include "environment/clsKeyboard.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

using namespace sendkeys;

// Virtual key and Shift to the character it types on the layout.
QChar typedCharacter(int vk, bool shift) {
  // Built once, on the first call, by asking the layout for the key of each printable ASCII
  // character and storing the answer the other way round. Shift is folded into the lookup number
  // as 0x1000, clear of the low byte that holds the key.
  static const QHash<int, QChar> table = [] {
    QHash<int, QChar> t;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
      int scan = usLayout().vkKeyScan(c);
      // The high byte holds the modifiers, with Shift as its lowest bit. A character that needs
      // Ctrl or Alt is left out. A scan of 0x141 passes, since 1 & ~1 is 0, and is stored under
      // 0x1041.
      if (scan != -1 && ((scan >> 8) & ~1) == 0) {
        t.insert((scan & 0xFF) | ((scan & 0x100) ? 0x1000 : 0), QChar(c));
      }
    }
    return t;
  }();
  // A key that types nothing gives a null QChar, which both callers test for.
  return table.value(vk | (shift ? 0x1000 : 0));
}

int qtKeyFor(int vk, bool shift) {
  switch (vk) {
  case VK_TAB:
    return shift ? Qt::Key_Backtab : Qt::Key_Tab;
  case VK_RETURN:
    return Qt::Key_Return;
  case VK_BACK:
    return Qt::Key_Backspace;
  case VK_ESCAPE:
    return Qt::Key_Escape;
  case VK_SPACE:
    return Qt::Key_Space;
  case VK_LEFT:
    return Qt::Key_Left;
  case VK_RIGHT:
    return Qt::Key_Right;
  case VK_UP:
    return Qt::Key_Up;
  case VK_DOWN:
    return Qt::Key_Down;
  case VK_HOME:
    return Qt::Key_Home;
  case VK_END:
    return Qt::Key_End;
  case VK_PRIOR:
    return Qt::Key_PageUp;
  case VK_NEXT:
    return Qt::Key_PageDown;
  case VK_INSERT:
    return Qt::Key_Insert;
  case VK_DELETE:
    return Qt::Key_Delete;
  case VK_HELP:
    return Qt::Key_Help;
  case VK_PAUSE:
    return Qt::Key_Pause;
  case VK_PRINT:
  case VK_SNAPSHOT:
    return Qt::Key_Print;
  case VK_CAPITAL:
    return Qt::Key_CapsLock;
  case VK_NUMLOCK:
    return Qt::Key_NumLock;
  case VK_SCROLL:
    return Qt::Key_ScrollLock;
  case VK_SELECT:
    return Qt::Key_Select;
  default:
    break;
  }
  // Sixteen function keys map by offset: VK_F1 + 4 becomes Qt::Key_F1 + 4, which is F5.
  if (vk >= VK_F1 && vk < VK_F1 + 16) {
    return Qt::Key_F1 + (vk - VK_F1);
  }
  if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) {
    return vk; // Qt's keys for digits and letters use the same numbers
  }
  QChar c = typedCharacter(vk, shift);
  return c.isNull() ? Qt::Key_unknown : int(c.toUpper().unicode());
}

void sendTo(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString &text) {
  // Looked up per event because an earlier one, such as a Tab, may have moved the focus.
  QWidget *target = QApplication::focusWidget();
  if (!target) {
    target = QApplication::activeWindow();
  }
  if (!target) {
    return;
  }
  // sendEvent handles the event before it returns and does not take ownership, so a local object
  // will do.
  QKeyEvent e(type, key, mods, text);
  QApplication::sendEvent(target, &e);
}

} // namespace

clsKeyboard &clsKeyboard::instance() {
  static clsKeyboard k;
  return k;
}

void clsKeyboard::deliver(const QList<KeyEvent> &events) {
  // Modifiers start released on each call, so a Shift held at the end of one list does not carry
  // into the next.
  bool shift = false, ctrl = false, alt = false;
  for (const KeyEvent &ev : events) {
    const bool up = ev.flags & KeyUp;
    if (ev.flags & Unicode) {
      const QString text(QChar(char16_t(ev.scan)));
      sendTo(up ? QEvent::KeyRelease : QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
      continue;
    }
    if (ev.vk == VK_SHIFT || ev.vk == VK_CONTROL || ev.vk == VK_MENU) {
      (ev.vk == VK_SHIFT ? shift : ev.vk == VK_CONTROL ? ctrl : alt) = !up;
      continue;
    }
    Qt::KeyboardModifiers mods;
    if (shift) {
      mods |= Qt::ShiftModifier;
    }
    if (ctrl) {
      mods |= Qt::ControlModifier;
    }
    if (alt) {
      mods |= Qt::AltModifier;
    }
    QString text;
    // With Ctrl or Alt down the text stays empty, so that a shortcut does not also type its
    // letter.
    if (!ctrl && !alt) {
      if (ev.vk == VK_RETURN) {
        text = QStringLiteral("\r");
      } else if (ev.vk == VK_TAB) {
        text = QStringLiteral("\t");
      } else {
        QChar c = typedCharacter(ev.vk, shift);
        if (!c.isNull()) {
          text = c;
        }
      }
    }
    sendTo(up ? QEvent::KeyRelease : QEvent::KeyPress, qtKeyFor(ev.vk, shift), mods, text);
  }
}

void clsKeyboard::SendKeys(const QString &keys, bool wait) {
  const QList<KeyEvent> events = sendkeys::parse(keys, IsCapsLockSet());
  if (wait) {
    deliver(events);
  } else {
    // The caller is usually inside its own key handler; the keys arrive once
    // it has returned, as typed keys would.
    QTimer::singleShot(0, qApp, [events] { deliver(events); });
  }
}
