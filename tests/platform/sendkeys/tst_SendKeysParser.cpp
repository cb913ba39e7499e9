/*
 * Checks which key events sendkeys::parse produces for strings in the SendKeys notation. The
 * expected lists are put together by small helpers that copy the order in which the parser emits
 * presses and modifiers. Each row of the data function holds a key string, the Caps Lock state and
 * such a list, and one test body parses the string and compares the whole sequence, so a wrong
 * order fails as surely as a wrong key.
 */
#include "mdrtest.h"
#include "platform/sendkeys/SendKeysParser.h"

#include <QtTest>

using namespace sendkeys;
using Events = QList<KeyEvent>;
// Makes the event list known to QVariant, which carries the cells of the data table to QFETCH.
Q_DECLARE_METATYPE(Events)

namespace {
// press() takes its scan codes from this layout, so no row has to spell one out.
const auto &L = usLayout();
KeyEvent down(int vk, int flags = 0) {
  return KeyEvent{vk, 0, flags};
}
// A modifier's release carries scan code 0, unlike the release of an ordinary key, so press()
// can't stand in for it.
KeyEvent upMod(int vk) {
  return KeyEvent{vk, 0, KeyUp};
}
// A key press as the parser adds it: down, then up with the scan code.
Events press(int vk, bool extended = false) {
  return {down(vk, extended ? ExtendedKey : 0), KeyEvent{vk, L.scanCode(vk), KeyUp}};
}
Events shifted(int vk) {
  return Events{down(VK_SHIFT)} + press(vk) + Events{upMod(VK_SHIFT)};
}
// Repeats complete down and up pairs, as the parser does for a count; a key is not held down with
// several down events.
Events times(const Events &e, int n) {
  Events out;
  for (int i = 0; i < n; ++i) {
    out += e;
  }
  return out;
}
} // namespace

class tst_SendKeysParser : public QObject {
  Q_OBJECT
private slots:
  void parse_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("caps");
    QTest::addColumn<Events>("expected");
    QTest::newRow("tab") << "{TAB}" << false << press(VK_TAB);
    QTest::newRow("tab any case") << "{tab}" << false << press(VK_TAB);
    QTest::newRow("tab 3") << "{TAB 3}" << false << times(press(VK_TAB), 3);
    // A count below one still presses the key once; the rows with -2 and -inf hold the same rule.
    QTest::newRow("tab 0") << "{TAB 0}" << false << press(VK_TAB);
    QTest::newRow("tab -2") << "{TAB -2}" << false << press(VK_TAB);
    QTest::newRow("tab 2.5 halves to even") << "{TAB 2.5}" << false << times(press(VK_TAB), 2);
    QTest::newRow("del 3 extended") << "{DEL 3}" << false << times(press(VK_DELETE, true), 3);
    // Bare, a plus is the Shift prefix. In braces it is typed, which on this layout takes Shift
    // and key 0xBB.
    QTest::newRow("braced plus") << "{+}" << false << shifted(0xBB);
    QTest::newRow("closing brace") << "{}}" << false << shifted(0xDD);
    QTest::newRow("unknown name is its first character") << "{xyz}" << false << press(0x58);
    QTest::newRow("shift group") << "+(ab)" << false
                                 << Events{down(VK_SHIFT)} + press(0x41) + press(0x42) +
                                        Events{upMod(VK_SHIFT)};
    // Inside parentheses the caret loses its Ctrl meaning: it is typed as Shift+6, and the a
    // follows without a modifier.
    QTest::newRow("group holds plain characters") << "(^a)" << false << shifted(0x36) + press(0x41);
    QTest::newRow("empty group sends the closing parenthesis") << "()" << false << shifted(0x30);
    QTest::newRow("shift applies to one element")
        << "+ab" << false
        << Events{down(VK_SHIFT)} + press(0x41) + Events{upMod(VK_SHIFT)} + press(0x42);
    QTest::newRow("tilde is enter")
        << "a~b" << false << press(0x41) + press(VK_RETURN) + press(0x42);
    QTest::newRow("trailing prefix")
        << "abc+" << false
        << press(0x41) + press(0x42) + press(0x43) + Events{down(VK_SHIFT), upMod(VK_SHIFT)};
    QTest::newRow("capital letter needs shift") << "A" << false << shifted(0x41);
    // Caps Lock swaps the need for Shift on letters only: a now needs it, A does not, and 1 stays
    // as it was.
    QTest::newRow("caps lock reverses shift for a") << "a" << true << shifted(0x41);
    QTest::newRow("caps lock reverses shift for A") << "A" << true << press(0x41);
    QTest::newRow("caps lock leaves digits") << "1" << true << press(0x31);
    // A character without a key has virtual key 0; its code sits in the second field, and both
    // events carry the Unicode flag.
    QTest::newRow("not on the layout: unicode")
        << QString(QChar(0x4E2D)) << false
        << Events{KeyEvent{0, 0x4E2D, Unicode}, KeyEvent{0, 0x4E2D, Unicode | KeyUp}};
    QTest::newRow("ctrl prefix") << "^c" << false
                                 << Events{down(VK_CONTROL)} + press(0x43) +
                                        Events{upMod(VK_CONTROL)};
    QTest::newRow("missing closing brace drops the brace")
        << "{ab" << false << press(0x41) + press(0x42);
    QTest::newRow("f12") << "{F12}" << false << press(VK_F1 + 11);
    QTest::newRow("huge count is cut")
        << "{TAB 99999999}" << false << times(press(VK_TAB), kMaxRepeat);
    // 1e10 is above 2147483647, the largest 32-bit int, and must end at the cap like any other
    // large count.
    QTest::newRow("count beyond int") << "{TAB 1e10}" << false << times(press(VK_TAB), kMaxRepeat);
    QTest::newRow("space 1e10") << "{ 1e10}" << false << times(press(VK_SPACE), kMaxRepeat);
    QTest::newRow("space nan") << "{ nan}" << false << press(VK_SPACE);
    QTest::newRow("tab inf") << "{TAB inf}" << false << times(press(VK_TAB), kMaxRepeat);
    QTest::newRow("tab -inf") << "{TAB -inf}" << false << press(VK_TAB);
    // Holds only while kMaxRepeat is at least 1000.
    QTest::newRow("count at the bound") << "{TAB 1000}" << false << times(press(VK_TAB), 1000);
  }

  void parse() {
    QFETCH(QString, keys);
    QFETCH(bool, caps);
    QFETCH(Events, expected);
    QCOMPARE(sendkeys::parse(keys, caps), expected);
  }

  void manyBracedKeysAllArrive() {
    QString text;
    // 300 groups of 10 presses with 2 events each make 6000; the cap applies to a single count,
    // not to the sum.
    for (int i = 0; i < 300; ++i) {
      text += QStringLiteral("{TAB 10}");
    }
    QCOMPARE(sendkeys::parse(text).size(), 6000);
  }
};

MDR_TEST(tst_SendKeysParser)
#include "tst_SendKeysParser.moc"
