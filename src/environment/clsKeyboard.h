#pragma once
// Key sending to the program's own windows. The classic notation is read by
// the key-sending parser into keyboard events, which become key events of the
// focused widget: "{TAB}" moves the focus as the Tab key does.

#include "platform/sendkeys/SendKeysParser.h"

#include <QString>

class clsKeyboard {
public:
  static clsKeyboard &instance(); // gKeyboard

  // Caps Lock cannot be read portably on this desktop; the program treats it
  // as off, so letters are sent as written.
  bool IsCapsLockSet() const { return false; }

  // wait: deliver before returning; otherwise the events are delivered from
  // the event loop right after the caller's handler returns.
  void SendKeys(const QString &keys, bool wait);

  // Delivers parsed events to the widget that has the focus at each event.
  static void deliver(const QList<sendkeys::KeyEvent> &events);
};

class clsSendKeysVista {
public:
  void SendKeysPreVista(const QString &keys, bool wait) {
    clsKeyboard::instance().SendKeys(keys, wait);
  }
  void SendKeysVista(const QString &keys) { clsKeyboard::instance().SendKeys(keys, true); }
};
