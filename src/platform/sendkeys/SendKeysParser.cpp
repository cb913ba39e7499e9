/*
 * Turns key notation into a flat event list. parse makes a Parser for a single call; its loop
 * takes one element per turn, and the element's first character decides whether it is a modifier,
 * a group, a braced key or a plain character. The branches share pos_, which moves past what they
 * used, modifiers_, which tells addKeyPress whether Shift is already held, and events_, which is
 * only appended to. A character for which the layout has no key becomes a Unicode event pair.
 */
#include "platform/sendkeys/SendKeysParser.h"

#include <QHash>
#include <cmath>

namespace sendkeys {

namespace {

struct KeyName {
  int vk;
  bool extended;
};

const QHash<QString, KeyName> &keyNames() {
  static const QHash<QString, KeyName> table = [] {
    QHash<QString, KeyName> t;
    auto add = [&t](int vk, const char *name, bool ext) {
      t.insert(QString::fromLatin1(name), KeyName{vk, ext});
    };
    add(VK_BACK, "BACKSPACE", false);
    add(VK_BACK, "BS", false);
    add(VK_BACK, "BKSP", false);
    // BREAK and PAUSE share a virtual key but differ in the extended flag, so the flag has to be
    // looked up by name and cannot be derived from vk.
    add(VK_PAUSE, "BREAK", true);
    add(VK_CAPITAL, "CAPSLOCK", false);
    add(VK_DELETE, "DELETE", true);
    add(VK_DELETE, "DEL", true);
    add(VK_DOWN, "DOWN", true);
    add(VK_END, "END", true);
    add(VK_RETURN, "ENTER", false);
    add(VK_ESCAPE, "ESC", false);
    add(VK_HELP, "HELP", false);
    add(VK_HOME, "HOME", true);
    add(VK_INSERT, "INS", true);
    add(VK_INSERT, "INSERT", true);
    add(VK_LEFT, "LEFT", true);
    add(VK_NUMLOCK, "NUMLOCK", true);
    add(VK_NEXT, "PGDN", true);
    add(VK_PRIOR, "PGUP", true);
    add(VK_PAUSE, "PAUSE", false);
    add(VK_PRINT, "PRINT", true);
    add(VK_SNAPSHOT, "PRTSC", true);
    add(VK_SNAPSHOT, "PRTSCN", true);
    add(VK_SNAPSHOT, "PRINTSCRN", true);
    add(VK_SNAPSHOT, "PRINTSCREEN", true);
    add(VK_RIGHT, "RIGHT", true);
    add(VK_SCROLL, "SCROLLLOCK", false);
    add(VK_SELECT, "SELECT", false);
    add(VK_TAB, "TAB", false);
    add(VK_UP, "UP", true);
    // F1 is 112, so F16 ends at 127. F17 is not a name, so "{F17}" falls back to its first
    // character and types F.
    for (int i = 1; i <= 16; ++i) {
      t.insert(QStringLiteral("F%1").arg(i), KeyName{VK_F1 + i - 1, false});
    }
    return t;
  }();
  return table;
}

class UsLayout : public KeyboardLayout {
public:
  int vkKeyScan(char16_t ch) const override {
    if (ch >= u'a' && ch <= u'z') {
      return 0x41 + (ch - u'a');
    }
    if (ch >= u'A' && ch <= u'Z') {
      // The high byte 1 asks for Shift: 'C' gives 0x100 | 0x43 = 0x143, while 'c' gives 0x43.
      return 0x100 | (0x41 + (ch - u'A'));
    }
    if (ch >= u'0' && ch <= u'9') {
      return 0x30 + (ch - u'0');
    }
    static const QHash<char16_t, int> other = {
        {u' ', 0x20},     {u'\t', 0x09}, {u'\r', 0x0D}, {u'\n', 0x20D}, {u'\b', 0x08},
        {u'\x1b', 0x1DB}, {u'-', 0xBD},  {u'=', 0xBB},  {u'[', 0xDB},   {u']', 0xDD},
        {u'\\', 0xDC},    {u';', 0xBA},  {u'\'', 0xDE}, {u',', 0xBC},   {u'.', 0xBE},
        {u'/', 0xBF},     {u'`', 0xC0},  {u'_', 0x1BD}, {u'+', 0x1BB},  {u'{', 0x1DB},
        {u'}', 0x1DD},    {u'|', 0x1DC}, {u':', 0x1BA}, {u'"', 0x1DE},  {u'<', 0x1BC},
        {u'>', 0x1BE},    {u'?', 0x1BF}, {u'~', 0x1C0}, {u'!', 0x131},  {u'@', 0x132},
        {u'#', 0x133},    {u'$', 0x134}, {u'%', 0x135}, {u'^', 0x136},  {u'&', 0x137},
        {u'*', 0x138},    {u'(', 0x139}, {u')', 0x130},
    };
    return other.value(ch, -1);
  }

  int scanCode(int vk) const override {
    static const QHash<int, int> codes = [] {
      QHash<int, int> c;
      const char *rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
      const int starts[] = {0x10, 0x1E, 0x2C};
      for (int r = 0; r < 3; ++r) {
        for (int i = 0; rows[r][i]; ++i) {
          // The letter's character code doubles as its virtual key, and scan codes run on along a
          // row: S is second in its row, so 0x1E + 1 = 0x1F.
          c.insert(rows[r][i], starts[r] + i);
        }
      }
      for (int d = 1; d <= 9; ++d) {
        c.insert(0x30 + d, 0x01 + d);
      }
      c.insert(0x30, 0x0B);
      c.insert(VK_BACK, 0x0E);
      c.insert(VK_TAB, 0x0F);
      c.insert(VK_RETURN, 0x1C);
      c.insert(VK_SHIFT, 0x2A);
      c.insert(VK_CONTROL, 0x1D);
      c.insert(VK_MENU, 0x38);
      c.insert(VK_ESCAPE, 0x01);
      c.insert(VK_SPACE, 0x39);
      c.insert(VK_CAPITAL, 0x3A);
      for (int f = 0; f < 10; ++f) {
        c.insert(VK_F1 + f, 0x3B + f);
      }
      c.insert(VK_HOME, 0x47);
      c.insert(VK_UP, 0x48);
      c.insert(VK_PRIOR, 0x49);
      c.insert(VK_LEFT, 0x4B);
      c.insert(VK_RIGHT, 0x4D);
      c.insert(VK_END, 0x4F);
      c.insert(VK_DOWN, 0x50);
      c.insert(VK_NEXT, 0x51);
      c.insert(VK_INSERT, 0x52);
      c.insert(VK_DELETE, 0x53);
      return c;
    }();
    return codes.value(vk, 0);
  }
};

enum Modifier : int { ShiftBit = 1, CtrlBit = 2, AltBit = 4 };

class Parser {
public:
  Parser(const QString &text, bool caps, const KeyboardLayout &layout)
      : text_(text), caps_(caps), layout_(layout) {}

  QList<KeyEvent> run() {
    // Each turn moves pos_ on by at least one, even for an unclosed "(" or "{", so the loop ends.
    while (pos_ < text_.size()) {
      parseNextElement();
    }
    return events_;
  }

private:
  // pos_ counts the characters read so far; text_[pos_ - 1] is the current one.
  void parseNextElement() {
    ++pos_;
    // Reached when a modifier is the last character, as in "a+": the modifier is then pressed and
    // released with nothing between.
    if (pos_ > text_.size()) {
      return;
    }
    QChar c = text_[pos_ - 1];
    if (c == u'+' || c == u'^' || c == u'%') {
      addModifiedElement(c);
    } else if (c == u'(') {
      addGroup();
    } else if (c == u'{') {
      addBracedKey();
    } else {
      addCharacter(c);
    }
  }

  void addModifiedElement(QChar prefix) {
    int vk = prefix == u'+' ? VK_SHIFT : prefix == u'^' ? VK_CONTROL : VK_MENU;
    int bit = prefix == u'+' ? ShiftBit : prefix == u'^' ? CtrlBit : AltBit;
    // The recursion applies the modifier to exactly one element, which may itself be modified:
    // "^+a" gives Ctrl down, Shift down, a, Shift up, Ctrl up. The bit must be set while that
    // element is read, or "+A" would press Shift a second time.
    addKeyEvent(vk, true);
    modifiers_ |= bit;
    parseNextElement();
    addKeyEvent(vk, false);
    modifiers_ &= ~bit;
  }

  void addGroup() {
    int open = pos_ - 1; // index of "("
    // The first ")" closes the group, so groups do not nest. Inside, +, ^, % and { are plain
    // characters, but ~ is still Enter.
    int close = text_.indexOf(u')', open + 1);
    if (close < 0 || close == open + 1) {
      return; // reading goes on after the "("
    }
    for (int i = open + 1; i < close; ++i) {
      addCharacter(text_[i]);
    }
    pos_ = close + 1;
  }

  void addBracedKey() {
    int open = pos_ - 1; // index of "{"
    // The search skips the character after "{", so "{}}" types a closing brace. An unclosed "{" is
    // dropped and the text after it is read normally.
    int close = text_.indexOf(u'}', open + 2);
    if (close < 0) {
      return;
    }
    QString content = text_.mid(open + 1, close - open - 1);
    pos_ = close + 1;
    if (content.isEmpty()) {
      return;
    }
    QStringList words = content.split(u' ');
    QString name = words.value(0);
    int count = 1;
    if (words.size() > 1) {
      bool ok = false;
      double n = words[1].toDouble(&ok);
      if (ok) {
        double r = std::nearbyint(n); // halves to even
        // Below 1 (or no number at all: NaN) is 1; a count beyond what anyone
        // types is cut to kMaxRepeat, so "{TAB 99999999}" cannot fill memory.
        count = !(r >= 1) ? 1 : r > kMaxRepeat ? kMaxRepeat : int(r);
      }
    }
    int vk = keyNameToVirtualKey(name);
    bool shift = false, ctrlAlt = false, extended = false;
    if (vk != 0) {
      extended = isExtendedKeyName(name);
    } else {
      // An unknown name types just its first character, which is how "{+}" or "{~}" gives the sign
      // itself.
      int scan = layout_.vkKeyScan(content[0].unicode());
      // -1 must be caught before the bytes are split, as its low byte would pass for key 0xFF.
      if (scan == -1) {
        for (int i = 0; i < count; ++i) {
          addUnicodeCharacter(content[0].unicode());
        }
        return;
      }
      vk = scan & 0xFF;
      int high = (scan >> 8) & 0xFF;
      shift = high & 1;
      ctrlAlt = (high & 2) || (high & 4);
    }
    for (int i = 0; i < count; ++i) {
      addKeyPress(vk, shift, extended, ctrlAlt);
    }
  }

  void addCharacter(QChar c) {
    if (c == u'~') {
      addKeyPress(VK_RETURN, false, false, false);
      return;
    }
    int code = c.unicode();
    if (code <= 255) {
      int scan = layout_.vkKeyScan(char16_t(code));
      if (scan != -1) {
        int high = (scan >> 8) & 0xFF;
        bool shift = high & 1;
        bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
        // With Caps Lock on the keyboard already swaps case, so 'a' needs Shift and 'A' goes
        // without.
        if (caps_ && letter) {
          shift = !shift;
        }
        addKeyPress(scan & 0xFF, shift, false, (high & 2) || (high & 4));
        return;
      }
    }
    // A character outside the Basic Multilingual Plane arrives here as two surrogate halves, each
    // with its own event pair.
    addUnicodeCharacter(code);
  }

  void addKeyPress(int vk, bool shift, bool extended, bool ctrlAlt) {
    // Shift held by a "+" is not pressed again, nor released here, or the rest of a group such as
    // "+(AB)" would lose it.
    bool pressShift = shift && !(modifiers_ & ShiftBit);
    if (pressShift) {
      addKeyEvent(VK_SHIFT, true);
    }
    if (ctrlAlt) {
      addKeyEvent(VK_CONTROL, true);
      addKeyEvent(VK_MENU, true);
    }
    events_.append(KeyEvent{vk, 0, extended ? ExtendedKey : 0});
    events_.append(KeyEvent{vk, layout_.scanCode(vk), KeyUp});
    if (ctrlAlt) {
      addKeyEvent(VK_CONTROL, false);
      addKeyEvent(VK_MENU, false);
    }
    if (pressShift) {
      addKeyEvent(VK_SHIFT, false);
    }
  }

  void addKeyEvent(int vk, bool down) { events_.append(KeyEvent{vk, 0, down ? 0 : KeyUp}); }

  void addUnicodeCharacter(int code) {
    events_.append(KeyEvent{0, code, Unicode});
    events_.append(KeyEvent{0, code, Unicode | KeyUp});
  }

  // text_ and layout_ are references, so both must outlive the Parser; parse keeps it as a
  // temporary within its one statement.
  const QString &text_;
  bool caps_;
  const KeyboardLayout &layout_;
  int pos_ = 0;
  int modifiers_ = 0;
  QList<KeyEvent> events_;
};

} // namespace

const KeyboardLayout &usLayout() {
  static const UsLayout layout;
  return layout;
}

int keyNameToVirtualKey(const QString &name) {
  return keyNames().value(name.toUpper(), KeyName{0, false}).vk;
}

bool isExtendedKeyName(const QString &name) {
  return keyNames().value(name.toUpper(), KeyName{0, false}).extended;
}

QList<KeyEvent> parse(const QString &keys, bool capsLockOn, const KeyboardLayout &layout) {
  return Parser(keys, capsLockOn, layout).run();
}

} // namespace sendkeys
