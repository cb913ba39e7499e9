/*
 * Checks the text functions behind gStrings(), with a few from mod35Unicode and gRichText(),
 * mainly through Qt Test tables. A slot ending in _data declares columns and rows, and the slot of
 * the same name without the suffix then runs once per row and fetches the columns by name.
 * Functions that take one text and return one text share the textMembers table, where a name
 * column is turned into a callable by member(). Functions with other signatures have slots of
 * their own. Where a result depends on regional symbols, the slot first installs a
 * ScopedRegionalProvider, so the machine's own settings do not decide the outcome.
 */
#include "core/RegionalProvider.h"
#include "core/clsRichText.h"
#include "core/clsStrings.h"
#include "core/mod35Unicode.h"
#include "mdrtest.h"

#include <QtTest>
#include <QRegularExpression>
#include <functional>

namespace {
// Bound during static initialization, before a slot runs, so gStrings() has to be callable that
// early.
const clsStrings &S = gStrings();

using TextMember = std::function<QString(const QString &)>;

// Turns the name column of textMembers_data into a call. A name without an entry gives an empty
// std::function, which the caller must test for before calling it. A new function needs an entry
// here whose key is spelled exactly as in its rows.
TextMember member(const QString &name) {
  // Static, so the hash is built on the first call and reused by later rows. The last two entries
  // do not go through S: they reach mod35Unicode and gRichText().
  static const QHash<QString, TextMember> members = {
      {"ConvertMultiLineTextToSingleLine", [](const QString &t) { return S.ConvertMultiLineTextToSingleLine(t); }},
      {"ConvertNullTerminatedString", [](const QString &t) { return S.ConvertNullTerminatedString(t); }},
      {"FixTextLikePattern", [](const QString &t) { return S.FixTextLikePattern(t); }},
      {"GetFirstLineOfText", [](const QString &t) { return S.GetFirstLineOfText(t); }},
      {"HexToUnicode", [](const QString &t) { return S.HexToUnicode(t); }},
      {"ReplaceDoubleCRLF", [](const QString &t) { return S.ReplaceDoubleCRLF(t); }},
      {"ReplaceQuotesWithApostrophes", [](const QString &t) { return S.ReplaceQuotesWithApostrophes(t); }},
      {"SentenceCase", [](const QString &t) { return S.SentenceCase(t); }},
      {"StripAllCRLF", [](const QString &t) { return S.StripAllCRLF(t); }},
      {"StripAllExceptAlphanumericAndHyphenChars",
       [](const QString &t) { return S.StripAllExceptAlphanumericAndHyphenChars(t); }},
      {"StripAllExceptAlphanumericChars", [](const QString &t) { return S.StripAllExceptAlphanumericChars(t); }},
      {"StripAllExceptDecimalNumbers", [](const QString &t) { return S.StripAllExceptDecimalNumbers(t); }},
      {"StripAllExceptDigits", [](const QString &t) { return S.StripAllExceptDigits(t); }},
      {"StripApostrophes", [](const QString &t) { return S.StripApostrophes(t); }},
      {"StripCharacterAccents", [](const QString &t) { return S.StripCharacterAccents(t); }},
      {"StripHyphens", [](const QString &t) { return S.StripHyphens(t); }},
      {"StripSpaces", [](const QString &t) { return S.StripSpaces(t); }},
      {"StripVerticalBars", [](const QString &t) { return S.StripVerticalBars(t); }},
      {"TitleCase", [](const QString &t) { return S.TitleCase(t); }},
      {"TrimCRLF", [](const QString &t) { return S.TrimCRLF(t); }},
      {"UnicodeToHex", [](const QString &t) { return S.UnicodeToHex(t); }},
      {"TextToUnicodeHex", [](const QString &t) { return mod35Unicode::TextToUnicodeHex(t); }},
      {"StripTextTags", [](const QString &t) { return gRichText().StripTextTags(t); }},
  };
  return members.value(name);
}

// Wraps each string in a Variant, keeping order and count, because the array functions take lists
// of Variants.
QList<rt::Variant> texts(const QStringList &list) {
  QList<rt::Variant> out;
  for (const QString &s : list) {
    out << rt::Variant(s);
  }
  return out;
}

// Counterpart of texts(). The result holds text only, so a test that cares about an element's type
// has to look at the Variant itself, as sortKeepsEqualElementsInOrder does.
QStringList textsOf(const QList<rt::Variant> &list) {
  QStringList out;
  for (const rt::Variant &v : list) {
    out << v.stringValue();
  }
  return out;
}
} // namespace

class tst_clsStrings : public QObject {
  Q_OBJECT
private slots:
  // Qt runs this once, before the first test. It fixes the locale that a default-constructed
  // QLocale takes; the regional provider is separate and is set in the slots that need it.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void textMembers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Builds the row tag as "name: tag", so a tag has to be unique only among the rows of one
    // function.
    auto row = [](const char *name, const char *tag, const QString &text, const QString &expected) {
      QTest::addRow("%s: %s", name, tag) << QString(name) << text << expected;
    };
    row("ConvertMultiLineTextToSingleLine", "empty lines", "\r\na\r\n\r\nb\r\n", "a b");
    // The NUL is appended as a QChar because a literal with an embedded NUL would already be cut
    // there when converted from const char*.
    row("ConvertNullTerminatedString", "cut", QString("abc") + QChar(0) + "zz", "abc");
    row("ConvertNullTerminatedString", "none", "abc", "abc");
    row("ConvertNullTerminatedString", "leading NUL", QString(QChar(0)) + "x", "");
    // The characters *, ?, # and [ are special to Like and become literal inside brackets, so
    // "[new]" turns into "[[]new]". A closing bracket on its own and the percent sign need no
    // escaping.
    row("FixTextLikePattern", "specials", "50% *off* [new]?", "50% [*]off[*] [[]new][?]");
    row("FixTextLikePattern", "hash and closing bracket", "#1]", "[#]1]");
    row("GetFirstLineOfText", "CR", "a\r\nb", "a");
    // A lone LF does not end the first line, so the whole text comes back.
    row("GetFirstLineOfText", "LF only", "a\nb", "a\nb");
    row("HexToUnicode", "pairs", "4142", "AB");
    // Two digits are read per character: 00 gives NUL and 41 gives A. UnicodeToHex writes four
    // digits per character, so its output does not survive a trip back through HexToUnicode.
    row("HexToUnicode", "not the inverse", "0041", QString(QChar(0)) + "A");
    // A leftover single digit counts as a value of its own: 41 gives A and 4 gives code 4.
    row("HexToUnicode", "odd last digit", "414", "A\x04");
    row("ReplaceDoubleCRLF", "all empty lines", "\r\na\r\n\r\n\r\nb\r\n", "a\r\nb");
    row("ReplaceQuotesWithApostrophes", "quotes", "say \"hi\"", "say 'hi'");
    row("SentenceCase", "plain", "hELLO wORLD", "Hello world");
    row("SentenceCase", "bracketed", "[nOTE]", "[Note]");
    row("SentenceCase", "empty", "", "");
    row("StripAllCRLF", "lone breaks too", "a\r\nb\rc\nd", "abcd");
    row("StripAllExceptAlphanumericAndHyphenChars", "mixed", "Ab-1 é_x", "Ab-1x");
    row("StripAllExceptAlphanumericChars", "mixed", "Ab-1 é_x", "Ab1x");
    // The sign, the grouping comma, the space and the currency sign go; the period stays because
    // it is the decimal symbol of en-US.
    row("StripAllExceptDecimalNumbers", "decimal point", "-1,234.50 $", "1234.50");
    row("StripAllExceptDigits", "phone", "(555) 123-4567 ext. 8", "55512345678");
    row("StripApostrophes", "apostrophes", "O'Neil's", "ONeils");
    row("StripCharacterAccents", "table and others", "Ærø Ångström Ñoño", "Æro Angstrom Nono");
    // Characters without a table entry pass through unchanged instead of being dropped.
    row("StripCharacterAccents", "not in the table", "ÿß ł ő", "ÿß ł ő");
    // Both strings are read position by position, 60 characters each, so an added letter needs its
    // replacement at the same index.
    row("StripCharacterAccents", "every entry",
        "àèìòùÀÈÌÒÙäëïöüÄËÏÖÜâêîôûÂÊÎÔÛáéíóúÁÉÍÓÚðÐýÝãñõÃÑÕšŠžŽçÇåÅøØ",
        "aeiouAEIOUaeiouAEIOUaeiouAEIOUaeiouAEIOUdDyYanoANOsSzZcCaAoO");
    row("StripHyphens", "hyphens", "a-b--c", "abc");
    // The tab and the no-break space (0xA0) survive, since just code 32 is removed.
    row("StripSpaces", "only code 32", QString("a b\tc") + QChar(0xA0) + "d", QString("ab\tc") + QChar(0xA0) + "d");
    row("StripVerticalBars", "bars", "a|b||c", "abc");
    row("TitleCase", "apostrophe", "JOHN o'NEIL", "John O'Neil");
    row("TitleCase", "hyphen", "o'neil-smith", "O'Neil-Smith");
    // A letter that follows anything but an unaccented letter is capitalized, so the r after the
    // digit 3 goes to upper case.
    row("TitleCase", "digit", "3rd", "3Rd");
    // The í does not count as a letter inside the word, so the a behind it is treated as a new
    // start.
    row("TitleCase", "accented letter starts a word", "maría josé", "MaríA José");
    row("TrimCRLF", "whole pairs", "\r\n\r\na\r\nb\r\n", "a\r\nb");
    // Trimming works on CR+LF pairs, so an LF at the start or a CR at the end without its partner
    // stays.
    row("TrimCRLF", "lone CR and LF stay", "\na\r", "\na\r");
    row("UnicodeToHex", "four digits", "A€", "004120AC");
    row("UnicodeToHex", "highest code", QString(QChar(0xFFFF)), "FFFF");
    row("TextToUnicodeHex", "four digits", "A€", "004120AC");
    // Tags are matched in lower case here, whereas DoTextTagsExist ignores case, as the checks
    // table shows.
    row("StripTextTags", "lower case only", "<b>Bold</b> <B>x</B>", "Bold <B>x</B>");
    row("StripTextTags", "all five", "<i>a</i><u>b</u><red>c</red><blue>d</blue>", "abcd");
  }
  void textMembers() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    // Needed for the StripAllExceptDecimalNumbers row, whose result follows the region's decimal
    // symbol.
    rt::ScopedRegionalProvider region("en-US");
    const TextMember f = member(name);
    // Calling an empty std::function would throw, so a name missing from member() fails here with
    // that name in the message.
    QVERIFY2(bool(f), qPrintable(name));
    QTEST(f(text), "expected");
  }

  // Each "other" is a text that the unescaped text would match as a pattern: in "50% *off*" the
  // stars would accept the X on either side, and the # in "#12" would accept the 9.
  void escapedPatternMatchesOnlyItself_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("other");
    QTest::newRow("star") << "50% *off*" << "50% XoffX";
    QTest::newRow("question mark") << "why?" << "whyy";
    QTest::newRow("hash") << "#12" << "912";
    QTest::newRow("brackets") << "[new] a]" << "n a]";
  }
  void escapedPatternMatchesOnlyItself() {
    QFETCH(QString, text);
    QFETCH(QString, other);
    const QString pattern = S.FixTextLikePattern(text);
    QVERIFY(rt::Like(text, pattern));
    QVERIFY(!rt::Like(other, pattern));
    // The escaped text must also work inside a "contains" pattern, with live wildcards around it.
    QVERIFY(rt::Like("x" + text + "y", "*" + pattern + "*"));
  }

  // In de-DE the roles are swapped: the period groups digits and is dropped, the comma is the
  // decimal symbol and is kept.
  void decimalSymbolsFollowTheRegion() {
    rt::ScopedRegionalProvider region("de-DE");
    QCOMPARE(S.StripAllExceptDecimalNumbers("-1.234,50 €"), QString("1234,50"));
  }

  // Null counts as empty text. AppendMultiLineText then returns the line alone, without a leading
  // line break.
  void anyValueArguments() {
    QCOMPARE(S.TrimCRLF(rt::Variant::null()), QString());
    QCOMPARE(S.AppendMultiLineText(rt::Variant::null(), "B"), QString("B"));
  }

  // The line is added after a CR+LF unless it is empty or already present as a whole line. "AB"
  // contains B but has no line equal to "B", so B is appended.
  void appendMultiLineText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty text") << "" << "B" << "B";
    QTest::newRow("empty line") << "A" << "" << "A";
    QTest::newRow("whole line there") << "A\r\nB" << "B" << "A\r\nB";
    QTest::newRow("only part of a line") << "AB" << "B" << "AB\r\nB";
    QTest::newRow("case-sensitive") << "A" << "a" << "A\r\na";
  }
  void appendMultiLineText() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QTEST(S.AppendMultiLineText(text, line), "expected");
  }

  void commaDelimitedToTabDelimited_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quoted delimiter") << "a,\"b,c\",d" << "a\tb,c\td";
    // Doubled quotes inside a quoted field are dropped, not reduced to one literal quote.
    QTest::newRow("doubled quote vanishes") << "\"say \"\"hi\"\"\",x" << "say hi\tx";
  }
  void commaDelimitedToTabDelimited() {
    QFETCH(QString, text);
    QTEST(S.CommaDelimitedToTabDelimited(text, ","), "expected");
  }

  void checks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("digits: empty") << "IsOnlyDigits" << "" << false;
    QTest::newRow("digits: 0123") << "IsOnlyDigits" << "0123" << true;
    QTest::newRow("digits: space") << "IsOnlyDigits" << "12 3" << false;
    QTest::newRow("digits: sign") << "IsOnlyDigits" << "-1" << false;
    // The test goes by character code: 233 is not Unicode in this sense, while 0x100 in the long
    // row below is. The euro sign counts too, although Windows-1252 has a place for it.
    QTest::newRow("unicode: 233") << "IsTextUnicode" << QString("é") << false;
    QTest::newRow("unicode: euro") << "IsTextUnicode" << QString("€") << true;
    // 0xAC00 is above 0x7FFF, so it would turn negative in a signed 16-bit value and fail a plain
    // "greater than" comparison.
    QTest::newRow("unicode: U+AC00") << "IsTextUnicode" << QString(QChar(0xAC00)) << true;
    QTest::newRow("unicode: empty") << "IsTextUnicode" << "" << false;
    // The one wide character comes after 40000 narrow ones, so the scan must reach the end, past
    // what a signed 16-bit index can count.
    QTest::newRow("unicode: long text") << "IsTextUnicode" << QString(40000, 'a') + QChar(0x100) << true;
    QTest::newRow("ip: valid") << "IsValidIPAddressFormat" << "192.168.0.1" << true;
    QTest::newRow("ip: leading space") << "IsValidIPAddressFormat" << " 192.168.0.1" << true;
    QTest::newRow("ip: three parts") << "IsValidIPAddressFormat" << "192.168.0" << false;
    QTest::newRow("ip: empty part") << "IsValidIPAddressFormat" << "192.168..1" << false;
    QTest::newRow("ip: 256") << "IsValidIPAddressFormat" << "256.1.1.1" << false;
    QTest::newRow("ip: letters") << "IsValidIPAddressFormat" << "a.b.c.d" << false;
    QTest::newRow("ip: negative") << "IsValidIPAddressFormat" << "-1.1.1.1" << false;
    // A tag counts when both its opening and closing forms occur, in either order and in any case;
    // halves of two different tags do not make a pair.
    QTest::newRow("tags: opening only") << "DoTextTagsExist" << "<b>x" << false;
    QTest::newRow("tags: any order and case") << "DoTextTagsExist" << "</i> ... <I>" << true;
    QTest::newRow("tags: mixed pairs") << "DoTextTagsExist" << "<b> </i>" << false;
  }
  void checks() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    rt::ScopedRegionalProvider region("en-US");
    bool result = false;
    if (name == "IsOnlyDigits") {
      result = S.IsOnlyDigits(text);
    } else if (name == "IsTextUnicode") {
      result = S.IsTextUnicode(text);
      // Both modules offer this check and must agree on each row.
      QCOMPARE(mod35Unicode::IsUnicodeText(text), result);
    } else if (name == "IsValidIPAddressFormat") {
      result = S.IsValidIPAddressFormat(text);
    } else {
      // Names not tested above end up here, so a new function in the table needs its own branch
      // before this one.
      result = gRichText().DoTextTagsExist(text);
    }
    QTEST(result, "expected");
  }

  // PadLeft keeps the right end when it cuts ("abcdef" to 3 gives "def") and PadRight the left end
  // ("abc"). With the keep flag a longer text comes back whole.
  void padding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::newRow("shorter") << "abc" << 5 << false << "  abc" << "abc  ";
    QTest::newRow("longer, cut") << "abcdef" << 3 << false << "def" << "abc";
    QTest::newRow("longer, kept") << "abcdef" << 3 << true << "abcdef" << "abcdef";
    QTest::newRow("shorter, keep flag") << "ab" << 4 << true << "  ab" << "ab  ";
    QTest::newRow("zero") << "ab" << 0 << false << "" << "";
  }
  void padding() {
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(bool, keep);
    QTEST(S.PadLeft(text, length, keep), "left");
    QTEST(S.PadRight(text, length, keep), "right");
  }

  void errorsReachTheCaller() {
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, S.PadLeft("a", -1));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, S.HexToUnicode("4G"));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, S.MultiAsc(QString("\u00C0BCD")));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError,
                             S.SortArrayListAlphabetically({rt::Variant("a"), rt::Variant::null()}, 1));
  }

  // The value is everything after the first equals sign, so "Name=x=y" gives "x=y". Names are
  // compared without case but with their spaces, and a missing name gives empty text.
  void parseField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("case ignored, rest kept") << "A=1\tName=x=y" << "name" << "x=y";
    QTest::newRow("missing") << "A=1\tB=2" << "C" << "";
    QTest::newRow("names not trimmed") << "Name =x" << "Name" << "";
    QTest::newRow("first match") << "A=1\tA=2" << "a" << "1";
  }
  void parseField() {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(S.ParseFieldValueFromTabDelimitedText(text, name), expected);
    // Works on a copy because replace() changes the string in place and the tabs in text are
    // needed again for the split below.
    QString lines = text;
    QCOMPARE(S.ParseFieldValueFromMultiLineText(lines.replace('\t', "\r\n"), name), expected);
    QList<rt::Variant> values;
    for (const QString &item : text.split('\t')) {
      values << rt::Variant(item);
    }
    QCOMPARE(S.ParseFieldValueFromArray(values, name), expected);
  }

  // Mode 1 sorts by character code and mode 2 ignores case; the row with mode 0 expects the input
  // order back.
  void sorting_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");
    const QStringList mixed{"b", "B", "a", "A"};
    QTest::newRow("codes") << mixed << 1 << QStringList{"A", "B", "a", "b"};
    // The input has b before B, yet B is expected first: letters that differ just in case are
    // ordered with the capital in front, not left in input order.
    QTest::newRow("ignoring case") << mixed << 2 << QStringList{"A", "a", "B", "b"};
    QTest::newRow("other mode") << mixed << 0 << mixed;
    QTest::newRow("one element") << QStringList{"x"} << 1 << QStringList{"x"};
    // By code é (233) comes after z (122), not beside e (101).
    QTest::newRow("accents by code") << QStringList{"é", "z", "e"} << 1 << QStringList{"e", "z", "é"};
  }
  void sorting() {
    QFETCH(QStringList, items);
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    const QList<rt::Variant> original = texts(items);
    QCOMPARE(textsOf(S.SortArrayListAlphabetically(original, mode)), expected);
    QCOMPARE(textsOf(original), items); // the caller's array is left alone
    // The list version splits and joins on the tab, so items in this table must not contain one.
    QCOMPARE(S.SortTextListAlphabetically(items.join('\t'), mode, "\t"), expected.join('\t'));
  }

  void sortKeepsEqualElementsInOrder() {
    // Numbers and texts with equal text forms: the first stays first.
    const QList<rt::Variant> values{rt::Variant("1"), rt::Variant(1), rt::Variant("0")};
    const QList<rt::Variant> sorted = S.SortArrayListAlphabetically(values, 1);
    QCOMPARE(sorted.at(0).stringValue(), QString("0"));
    // The two elements that read "1" can be told apart by type alone, so the text must still
    // precede the number.
    QVERIFY(sorted.at(1).isString());
    QCOMPARE(sorted.at(2).type(), rt::VarType::Long);
    QCOMPARE(S.SortTextListAlphabetically("", 1, "\t"), QString());
  }

  void ansiPacking() {
    QCOMPARE(S.MultiChr(S.MultiAsc("ABCD")), QString("ABCD"));
    // Codes are packed with the first character in the highest byte: 0x41 * 256 + 0x42 = 0x4142.
    QCOMPARE(S.MultiAsc("AB"), 0x4142);
    QCOMPARE(S.MultiAsc("€"), 0x80); // Windows-1252
    QCOMPARE(S.MultiChr(0x80), QString("€"));
    // Zero and negative values give empty text instead of an error.
    QCOMPARE(S.MultiChr(0), QString());
    QCOMPARE(S.MultiChr(-5), QString());
  }

  // Expects 32 upper-case hex digits without braces or hyphens, and a new value on each of the two
  // calls.
  void guid() {
    const QString a = S.GetGUID();
    QVERIFY2(QRegularExpression("^[0-9A-F]{32}$").match(a).hasMatch(), qPrintable(a));
    QVERIFY(a != S.GetGUID());
  }
};

// The .moc include has to follow the class, because Q_OBJECT is used in a .cpp file and moc's
// output needs the full class definition.
MDR_TEST(tst_clsStrings)
#include "tst_clsStrings.moc"
