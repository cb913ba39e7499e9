#pragma once
// The classic key-sending notation ("{TAB}", "+a", "^(ab)", "~", "{DEL 3}") read
// into the list of keyboard events it stands for. Pure logic: the events are
// delivered elsewhere (clsKeyboard turns them into key events of our windows).
//
// Events carry the classic virtual-key numbers and flags, so the lists read
// the same as those of the platform the notation comes from.

#include <QList>
#include <QString>
#include <functional>

namespace sendkeys {

enum EventFlag : int { ExtendedKey = 1, KeyUp = 2, Unicode = 4 };

enum VirtualKey : int {
  VK_BACK = 8,
  VK_TAB = 9,
  VK_RETURN = 13,
  VK_SHIFT = 16,
  VK_CONTROL = 17,
  VK_MENU = 18,
  VK_PAUSE = 19,
  VK_CAPITAL = 20,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_SELECT = 41,
  VK_PRINT = 42,
  VK_SNAPSHOT = 44,
  VK_INSERT = 45,
  VK_DELETE = 46,
  VK_HELP = 47,
  VK_F1 = 112,
  VK_NUMLOCK = 144,
  VK_SCROLL = 145,
};

struct KeyEvent {
  int vk = 0;    // virtual key; 0 for a Unicode event
  int scan = 0;  // scan code (key up of a layout key) or the character code (Unicode)
  int flags = 0; // EventFlag bits
  bool operator==(const KeyEvent &) const = default;
};

// What the parser needs of a keyboard layout.
class KeyboardLayout {
public:
  virtual ~KeyboardLayout() = default;
  // The key for a character: low byte the virtual key, high byte 1 Shift,
  // 2 Ctrl, 4 Alt; -1 when the layout has no key for it.
  virtual int vkKeyScan(char16_t ch) const = 0;
  // Virtual key to scan code; 0 when unknown.
  virtual int scanCode(int vk) const = 0;
};

// The United States layout.
const KeyboardLayout &usLayout();

// The virtual key of a braced key name (any case), 0 when unknown.
int keyNameToVirtualKey(const QString &name);
bool isExtendedKeyName(const QString &name);

// The largest repeat count of a braced key ("{TAB 1000}"); larger counts are
// cut to it.
constexpr int kMaxRepeat = 1000;

// Reads the whole text. capsLockOn reverses Shift for the letters so that they
// come out as written.
QList<KeyEvent> parse(const QString &keys, bool capsLockOn = false,
                      const KeyboardLayout &layout = usLayout());

} // namespace sendkeys
