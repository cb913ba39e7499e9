// The settings-file layout, byte for byte against golden files, and the
// document operations that produce it.
#include "environment/clsXML.h"
#include "environment/clsXMLDocument.h"
#include "mdrtest.h"

#include "core/RegionalProvider.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads a golden file as raw bytes, with no text mode, so line ends count in the comparison.
// qFatal ends the whole run when the fixture can't be opened; returning empty bytes instead could
// let a comparison with an unwritten file pass.
QByteArray fixture(const QString &name) {
  QFile f(QStringLiteral(MDR_FIXTURES "/settings/") + name);
  if (!f.open(QIODevice::ReadOnly)) {
    qFatal("missing fixture %s", qPrintable(name));
  }
  return f.readAll();
}

// An unopenable file and an empty one both give an empty array, so a test that needs to tell them
// apart must also ask QFile::exists.
QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One write the way the settings store does it: a fresh document per call.
bool writeValue(const QString &file, const QString &path, const QString &value) {
  // CreateXMLFile loads the file when it already exists, so a new document here adds to the
  // earlier settings. If it fails, as on a malformed file, && skips the write and the result is
  // false.
  clsXMLDocument doc;
  doc.setFilename(file);
  return doc.CreateXMLFile(QStringLiteral("Root")) && doc.WriteTextElementValueToPath(path, value);
}

// Reads through a new document, so the value must come from the file and not from memory left by a
// write. A file that doesn't open gives a null string with found false.
QString readValue(const QString &file, const QString &path, bool *found) {
  clsXMLDocument doc;
  doc.setFilename(file);
  *found = false;
  if (!doc.OpenXMLFile()) {
    return QString();
  }
  // Must come before the next line, because the found flag describes the latest read.
  QString v = doc.ReadTextElementValueFromPath(path);
  *found = doc.WasLastReadElementValueFound();
  return v;
}

} // namespace

class tst_SettingsFile : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Path of the current row's file. It is only a name until a test creates or copies something
  // there.
  QString file_;
  // Qt Test runs all rows on one object, so the counter keeps growing and no two rows share a file
  // in dir_.
  int n_ = 0;

private slots:
  // Runs before each test row. The first row gets s1.mdrregx, the next s2.mdrregx, and so on, so a
  // row starts with no file and QFile::copy, which refuses to overwrite, has a free target.
  void init() { file_ = dir_.filePath(QStringLiteral("s%1.mdrregx").arg(++n_)); }

  void goldenFiles_data() {
    QTest::addColumn<QStringList>("writes"); // path=value pairs, in order
    QTest::addColumn<QString>("golden");
    // With no writes, what is compared is the bare file that CreateXMLFile makes.
    QTest::newRow("new file") << QStringList() << "empty.mdrregx";
    QTest::newRow("example") << QStringList{"RadavodAriradi\\Email\\EmailMethod=2",
                                            "RadavodAriradi\\Email\\SMTPPort=25"}
                             << "example.mdrregx";
    // The name added last tells two sort orders apart: in "ESMTPAuthentication" and "EmailMethod"
    // the second letters are S (0x53) and m (0x6D), so code order puts ESMTPAuthentication first,
    // while ignoring case would put it second.
    QTest::newRow("upper before lower")
        << QStringList{"RadavodAriradi\\Email\\EmailMethod=2", "RadavodAriradi\\Email\\SMTPPort=25",
                       "RadavodAriradi\\Email\\ESMTPAuthentication=1"}
        << "example-esmtp.mdrregx";
    // The order of the writes matters. "SMTPPort=25" is later replaced by 26 through a path with
    // spaces in it, since spaces are dropped from names. Name first holds "a&b" and then "Jones",
    // so its element must go from CDATA back to plain text. AAA and aaa differ in case alone, and
    // "Recent\\=blank" has an empty last step.
    QTest::newRow("edge cases") << QStringList{
        "RadavodAriradi\\Email\\SMTPPort=25",
        "RadavodAriradi\\Email\\AAA=a",
        "RadavodAriradi\\Email\\ZZZ=z",
        " Radavod Ariradi\\Email\\ SMTP Port=26",
        "RadavodAriradi\\Database\\Recent\\1=one",
        "RadavodAriradi\\Database\\Recent\\=blank",
        "RadavodAriradi\\Email\\Company=Smith & Sons",
        "RadavodAriradi\\Email\\Name=a&b",
        "RadavodAriradi\\Email\\Name=Jones",
        "RadavodAriradi\\Email\\Odd=x]]>y",
        "RadavodAriradi\\Email\\aaa=lower",
    } << "edges.mdrregx";
    QTest::newRow("user file") << QStringList{"User\\WindowsUserName=tester",
                                              "RadavodAriradi\\Messages\\SkipMsg12=1",
                                              "RadavodAriradi\\Startup\\AutoStart=0"}
                               << "user.mdrregx";
  }
  void goldenFiles() {
    QFETCH(QStringList, writes);
    QFETCH(QString, golden);
    clsXMLDocument doc;
    doc.setFilename(file_);
    QVERIFY(doc.CreateXMLFile("Root"));
    for (const QString &w : writes) {
      // Splits at the last equals sign, so a path may contain one but a value may not:
      // "RadavodAriradi\\Email\\SMTPPort=25" gives the path up to SMTPPort and the value "25".
      const int eq = int(w.lastIndexOf('='));
      // Each pair goes through its own load and save, so the golden file also proves that repeated
      // rewriting leaves the layout stable. The document above is not saved again.
      QVERIFY(writeValue(file_, w.left(eq), w.mid(eq + 1)));
    }
    QCOMPARE(fileBytes(file_), fixture(golden));
  }

  // Reads from the golden file rather than from a file written here, so a mistake shared by writer
  // and reader can't cancel itself out.
  void valuesReadBack_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::newRow("cdata") << "RadavodAriradi\\Email\\Company"
                           << "Smith & Sons";
    QTest::newRow("cdata back to text") << "RadavodAriradi\\Email\\Name"
                                        << "Jones";
    // A CDATA section can't contain its own end marker, so such a value is spread over two
    // sections and the reader has to join them.
    QTest::newRow("split cdata") << "RadavodAriradi\\Email\\Odd"
                                 << "x]]>y";
    // The spaces stand in other places than in the path that wrote the value, yet both lead to the
    // same element.
    QTest::newRow("spaces removed") << "Radavod Ariradi\\ Email\\SMTP Port"
                                    << "26";
    QTest::newRow("digit first") << "RadavodAriradi\\Database\\Recent\\1"
                                 << "one";
    // The empty step after the final backslash is a key of its own, not another way to name
    // Recent.
    QTest::newRow("trailing backslash") << "RadavodAriradi\\Database\\Recent\\"
                                        << "blank";
  }
  void valuesReadBack() {
    QFETCH(QString, path);
    QFETCH(QString, value);
    QFile::copy(QStringLiteral(MDR_FIXTURES "/settings/edges.mdrregx"), file_);
    bool found = false;
    QCOMPARE(readValue(file_, path, &found), value);
    QVERIFY(found);
  }

  void cdataEdgeValues_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("only the marker") << "]]>";
    // Each marker needs its own split, and the text between and after them must stay in order.
    QTest::newRow("two markers") << "a]]>b]]>c%";
    QTest::newRow("marker at the end") << "<x>]]>";
    // The marker begins at the second bracket, so one "]" stands before it and one ">" after it. A
    // split at the wrong place would lose or double a character.
    QTest::newRow("brackets") << "]]]>>";
    QTest::newRow("percent") << "50%";
    // XML readers normally turn \r\n into \n, which would change this value; the mix of \r\n, \n
    // and a tab has to come back as it was.
    QTest::newRow("line ends kept") << "a\r\nb\n\tc";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Müller & Söhne €");
  }
  void cdataEdgeValues() {
    QFETCH(QString, value);
    QVERIFY(writeValue(file_, "A\\B", value));
    bool found = false;
    QCOMPARE(readValue(file_, "A\\B", &found), value);
    QVERIFY(found);
  }

  void handEditedFileKeepsItsLayout() {
    QFile::copy(QStringLiteral(MDR_FIXTURES "/settings/hand-edited.mdrregx"), file_);
    // The copy takes over the fixture's permissions, which may be read-only in a source tree, and
    // the saves below need to write.
    QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
    // Loading and saving unchanged gives the same bytes.
    {
      clsXMLDocument doc;
      doc.setFilename(file_);
      QVERIFY(doc.OpenXMLFile());
      QVERIFY(doc.SaveXMLFile());
      QCOMPARE(fileBytes(file_), fixture("hand-edited.mdrregx"));
    }
    bool found = false;
    // Spaces around the text belong to the value and are not trimmed on reading.
    QCOMPARE(readValue(file_, "RadavodAriradi\\Email\\SMTPPort", &found), QString("  25  "));
    QVERIFY(writeValue(file_, "RadavodAriradi\\Email\\EmailMethod", "2"));
    // A path with one step puts the element directly under the root, here among elements laid out
    // by hand.
    QVERIFY(writeValue(file_, "Alpha", "x"));
    QCOMPARE(fileBytes(file_), fixture("hand-edited-after.mdrregx"));
  }

  void createAndOpen() {
    clsXMLDocument doc;
    doc.setFilename(file_);
    // Opening a missing file fails and, as the next check shows, doesn't create it; CreateXMLFile
    // is the call that does.
    QVERIFY(!doc.OpenXMLFile());
    QVERIFY(!QFile::exists(file_));
    QVERIFY(doc.CreateXMLFile("Root"));
    const QByteArray first = fileBytes(file_);
    QVERIFY(writeValue(file_, "A", "1"));
    const QByteArray written = fileBytes(file_);
    // doc still holds the tree from before A was written. Saving that tree here would drop A.
    QVERIFY(doc.CreateXMLFile("Root")); // existing file: loaded, not rewritten
    QCOMPARE(fileBytes(file_), written);
    // Shows that the write really changed the file; otherwise the comparison above would prove
    // nothing.
    QVERIFY(first != written);
  }

  void readingMissingAndEmpty() {
    QVERIFY(writeValue(file_, "A\\B", "x"));
    QVERIFY(writeValue(file_, "A\\E", ""));
    // Starts as true so that the false checked below must come from readValue.
    bool found = true;
    QCOMPARE(readValue(file_, "A\\X", &found), QString());
    QVERIFY(!found);
    // Qt treats a null and an empty string as equal, so the found flag alone separates an empty
    // setting from a missing one.
    QCOMPARE(readValue(file_, "A\\E", &found), QString());
    QVERIFY(found);
    // An empty value is written as a start and end tag, not as the short form <E/>.
    QVERIFY(fileBytes(file_).contains("<E></E>"));
  }

  void refusedWritesLeaveTheFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    // Parentheses and commas are not allowed in XML names. The colon is, but it separates
    // namespace prefixes and is refused here as well.
    QTest::newRow("parenthesis") << "RadavodAriradi\\Database\\SQL\\_(local)_UserName"
                                 << "x";
    QTest::newRow("comma") << "A\\srv,1433"
                           << "x";
    QTest::newRow("colon") << "A\\b:c"
                           << "x";
    // XML 1.0 can't hold U+0001 even as a character reference, so here the path is fine and the
    // value is what gets refused.
    QTest::newRow("control character in value") << "A\\B" << QString("a") + QChar(1);
  }
  void refusedWritesLeaveTheFile() {
    QFETCH(QString, path);
    QFETCH(QString, value);
    // Creates the file and the parent A, so that a refused write has something to damage: a
    // half-made element or a rewritten file would show in the bytes.
    QVERIFY(writeValue(file_, "A\\Z", "keep"));
    const QByteArray before = fileBytes(file_);
    QVERIFY(!writeValue(file_, path, value));
    QCOMPARE(fileBytes(file_), before);
    bool found = true;
    readValue(file_, path, &found);
    QVERIFY(!found);
  }

  // An empty or blank key names the root: refused, and every other setting
  // of the file stays.
  void blankKeysAreRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "";
    // Spaces are dropped from names, so this path ends up as empty as the one above.
    QTest::newRow("blank") << "   ";
  }
  void blankKeysAreRefused() {
    QFETCH(QString, path);
    QVERIFY(writeValue(file_, "A\\Z", "keep"));
    const QByteArray before = fileBytes(file_);
    QVERIFY(!writeValue(file_, path, "x"));
    QCOMPARE(fileBytes(file_), before);
    bool found = true;
    readValue(file_, path, &found);
    QVERIFY(!found);
    // The neighbouring value is read again, since replacing the root's text would have removed it.
    QCOMPARE(readValue(file_, "A\\Z", &found), QString("keep"));
  }

  // Files in other encodings read as the text they hold, and saving them
  // (as UTF-8, with the declaration saying so) never changes a value.
  void foreignEncodingsKeepTheirText_data() {
    QTest::addColumn<QByteArray>("content");
    const QString e = QString::fromUtf8("Caf\xc3\xa9");
    QTest::newRow("ISO-8859-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                              "<Root><A>Caf\xe9</A></Root>");
    QByteArray utf16("\xff\xfe", 2);
    const QString text =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Root><A>" + e + "</A></Root>";
    // Writes each UTF-16 unit low byte first, to match the FF FE mark: é is U+00E9 and becomes E9
    // 00.
    for (QChar c : text) {
      utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    }
    QTest::newRow("UTF-16 with byte-order mark") << utf16;
    QTest::newRow("UTF-8 declared")
        << ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Root><A>" + e.toUtf8() + "</A></Root>");
  }
  void foreignEncodingsKeepTheirText() {
    QFETCH(QByteArray, content);
    QFile f(file_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    const QString cafe = QString::fromUtf8("Caf\xc3\xa9");
    bool found = false;
    QCOMPARE(readValue(file_, "A", &found), cafe);
    // Several rounds, because a wrong decoding grows with each save: é is C3 A9 in UTF-8, and
    // taking those bytes for ISO-8859-1 would store C3 83 C2 A9. B gets a different number each
    // time, so every round has a change to save.
    for (int round = 0; round < 3; ++round) {
      QVERIFY(writeValue(file_, "B", QString::number(round)));
      QCOMPARE(readValue(file_, "A", &found), cafe);
    }
    const QByteArray saved = fileBytes(file_);
    // Whatever the file declared before, the saved declaration must match the bytes now written; a
    // kept ISO-8859-1 would make the next load misread them. The lower-case "utf-8" row ends up in
    // capitals too.
    QVERIFY2(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), saved.constData());
    QVERIFY(saved.contains(cafe.toUtf8()));
  }

  // Qt's UTF-8 decoding drops a mark at the start of its input, so a plain conversion of the value
  // would lose its first character. With the mark alone the value would turn empty, and with two
  // marks one would be left.
  void leadingByteOrderMarkIsKept_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QString(QChar(0xFEFF)) + "abc";
    QTest::newRow("only the mark") << QString(QChar(0xFEFF));
    // The ampersand sends the value through CDATA, so the mark is checked on that route as well.
    QTest::newRow("CDATA") << QString(QChar(0xFEFF)) + "a&b";
    QTest::newRow("two marks") << QString(QChar(0xFEFF)) + QChar(0xFEFF);
  }
  void leadingByteOrderMarkIsKept() {
    QFETCH(QString, value);
    QVERIFY(writeValue(file_, "A\\B", value));
    bool found = false;
    QCOMPARE(readValue(file_, "A\\B", &found), value);
    QVERIFY(found);
  }

  void malformedFileIsNotTouched() {
    QFile f(file_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The root element is never closed, so the text doesn't parse.
    f.write("<?xml version=\"1.0\"?>\r\n<Root><A>1</A>");
    f.close();
    clsXMLDocument doc;
    doc.setFilename(file_);
    QVERIFY(!doc.CreateXMLFile("Root"));
    // After the failed load, the document must also refuse to write; saving whatever it holds
    // would replace text the user might still repair by hand.
    QVERIFY(!doc.WriteTextElementValueToPath("A", "2"));
    QCOMPARE(fileBytes(file_), QByteArray("<?xml version=\"1.0\"?>\r\n<Root><A>1</A>"));
  }

  void readOnlyFileFailsToSave() {
    QVERIFY(writeValue(file_, "A", "1"));
    QFile::setPermissions(file_, QFile::ReadOwner | QFile::ReadGroup);
    clsXMLDocument doc;
    doc.setFilename(file_);
    QVERIFY(doc.OpenXMLFile());
    QVERIFY(!doc.WriteTextElementValueToPath("A", "2"));
    // The new value stays in the document as an unsaved change although the save failed, while the
    // read below, through a new document, still finds the old one on disk.
    QVERIFY(doc.HaveContentsChanged());
    bool found = false;
    QCOMPARE(readValue(file_, "A", &found), QString("1"));
  }

  void cleanElementName_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // The space is dropped, and an underscore goes in front because an XML name can't start with a
    // digit.
    QTest::newRow("digit") << "2nd Line"
                           << "_2ndLine";
    // A backslash separates path steps, so it becomes an underscore and the server name stays one
    // step.
    QTest::newRow("backslash") << "SRV\\SQLEXPRESS"
                               << "SRV_SQLEXPRESS";
    QTest::newRow("empty") << ""
                           << "_";
    // XML would allow É as a first letter, but the underscore is added here all the same. Changing
    // that would give existing settings a new name.
    QTest::newRow("accented") << QString::fromUtf8("Émail") << QString::fromUtf8("_Émail");
    QTest::newRow("underscore") << "_x"
                                << "_x";
    QTest::newRow("hyphen dot") << "a-b.c"
                                << "a-b.c";
    // The result is still not a valid XML name: cleaning leaves parentheses in, and a write to
    // such a path is refused. EncodeElementName is the one that gives a valid name for any of the
    // texts below.
    QTest::newRow("parenthesis") << "(local)"
                                 << "_(local)";
  }
  void cleanElementName() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(gXML().CleanElementName(in), out);
  }

  void encodedNamesRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("parentheses") << "_(local)_UserName";
    QTest::newRow("comma port") << "srv,1433_Password";
    // This text already looks like an escape for "(", which is U+0028. It must come back as these
    // seven characters and not as a parenthesis.
    QTest::newRow("literal escape") << "_x0028_";
    QTest::newRow("digit first") << "1srv";
    // The emoji takes two QChars, a surrogate pair, which must come back together and in order.
    QTest::newRow("astral") << QString::fromUtf8("a😀b");
    QTest::newRow("empty") << "";
    QTest::newRow("underscore") << "_";
    QTest::newRow("leading U+FEFF") << QString(QChar(0xFEFF)) + "srv";
    QTest::newRow("inner U+FEFF") << QString("s") + QChar(0xFEFF) + "rv";
    // Half a pair has no valid UTF-8 form, so a detour through UTF-8 would replace it.
    QTest::newRow("half a surrogate pair") << QString("a") + QChar(0xD800);
    QTest::newRow("looks like the empty text") << "_x_";
  }
  // Different texts never share an encoded name.
  void encodedNamesAreDistinct() {
    // Chosen as pairs that a careless encoding would merge: a text starting with U+FEFF beside the
    // literal "_xFEFF_srv" and beside plain "srv", or the empty text beside "_" and "_x_".
    const QStringList texts = {"",        "_",
                               "_x_",     QString(QChar(0xFEFF)) + "srv",
                               "srv",     QString(QChar(0xFEFF)),
                               "_x005F_", "_xFEFF_srv"};
    QSet<QString> names;
    for (const QString &t : texts) {
      names.insert(clsXML::EncodeElementName(t));
    }
    // The set drops repeats, so two texts with one name would leave fewer than eight entries.
    QCOMPARE(names.size(), texts.size());
  }
  void encodedNamesRoundTrip() {
    QFETCH(QString, text);
    const QString name = clsXML::EncodeElementName(text);
    QVERIFY2(clsXML::IsValidElementName(name), qPrintable(name));
    QCOMPARE(clsXML::DecodeElementName(name), text);
  }

  void reservedCharactersAndWrap() {
    QVERIFY(gXML().AreReservedXMLCharacters("50%"));
    QVERIFY(gXML().AreReservedXMLCharacters("a<b"));
    QVERIFY(!gXML().AreReservedXMLCharacters(""));
    QVERIFY(!gXML().AreReservedXMLCharacters("a;b"));
    QCOMPARE(gXML().WrapCDATA("a&b"), QString("<![CDATA[a&b]]>"));
    QCOMPARE(gXML().WrapCDATA("ab"), QString("ab"));
    // The marker is cut between "]]" and ">": the first section holds "a]]" and the second ">&",
    // so neither contains the whole marker.
    QCOMPARE(gXML().WrapCDATA("a]]>&"), QString("<![CDATA[a]]]]><![CDATA[>&]]>"));
    // Tabs inside the text go as well as the one at its end.
    QCOMPARE(gXML().CleanMultiLineTextElement("a\tb\t"), QString("ab"));
  }

  void typedElementReaders() {
    // Holds the regional settings at en-US while the test runs, so reading "7.9" doesn't depend on
    // the machine's decimal sign.
    rt::ScopedRegionalProvider en("en-US");
    clsXMLDocument doc;
    doc.setFilename(file_);
    QVERIFY(doc.CreateXMLFile("Root"));
    QVERIFY(doc.AssignXMLText("<Root a=\"7.9\"><N>7.9</N><W>seven</W><B>Yes</B>"
                              "<D>20240314</D></Root>"));
    // Taken after AssignXMLText because a node is only a handle into the document's tree, and
    // loading new text replaces that tree.
    const pugi::xml_node root = doc.RootNode();
    // The fraction is cut off, not rounded: 7.9 gives 7.
    QCOMPARE(gXML().GetIntegerElementValue(root, "N", 0), 7);
    QCOMPARE(gXML().GetIntegerElementValue(root, "W", 3), 3);
    // The default goes through the same cut, so 2.5 comes back as 2.
    QCOMPARE(gXML().GetIntegerElementValue(root, "Missing", 2.5), 2);
    QCOMPARE(gXML().GetIntegerAttributeValue(root, "a", 0), 7.0);
    QCOMPARE(gXML().GetDecimalElementValue(root, "N", 0), 7.9);
    QCOMPARE(gXML().GetBooleanElementValue(root, "B", false), true);
    QCOMPARE(gXML().GetDateElementValue(root, "D", 0), rt::DateSerial(2024, 3, 14));
    QCOMPARE(gXML().GetTextElementValue(root, "W", "d"), QString("seven"));
    QCOMPARE(gXML().GetTextAttributeValue(root, "zz", "d"), QString("d"));
    // Counts the children of the root, N, W, B and D. The attribute isn't an element, and a search
    // from the document itself would find Root alone.
    QCOMPARE(doc.SelectNodes("*").size(), size_t(4));
  }
};

MDR_TEST(tst_SettingsFile)
#include "tst_SettingsFile.moc"
