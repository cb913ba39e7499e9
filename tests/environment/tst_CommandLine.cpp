/*
 * Checks how a command line is split into commands, parameters and quoted texts, and what the
 * product's own class reads from the same line. The table-driven test feeds raw lines to the
 * parser, while a later one first builds the line from an argument list and then parses it, so
 * both directions must agree on the quoting.
 */
#include "environment/clsCommandLine.h"
#include "mdrtest.h"

#include <QtTest>

class tst_CommandLine : public QObject {
  Q_OBJECT
private slots:
  void parsing_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QStringList>("quoted");
    // A command loses its sign and is turned to upper case, while the parameters keep the text as
    // typed.
    QTest::newRow("mixed") << "/log \"C:\\Data\\Shop.mdb\" -View extra"
                           << QStringList{"LOG", "VIEW"}
                           << QStringList{"/log", "C:\\Data\\Shop.mdb", "-View", "extra"}
                           << QStringList{"C:\\Data\\Shop.mdb"};
    // A quote that is never closed runs to the end of the line.
    QTest::newRow("unclosed quote") << "/x \"My Documents\\file with spaces" << QStringList{"X"}
                                    << QStringList{"/x", "My Documents\\file with spaces"}
                                    << QStringList{"My Documents\\file with spaces"};
    QTest::newRow("quotes split a word")
        << "a\"b\"c" << QStringList{} << QStringList{"a", "b", "c"} << QStringList{"b"};
    // A sign with nothing behind it stays a parameter but makes no command.
    QTest::newRow("bare switch signs")
        << "/ - -" << QStringList{} << QStringList{"/", "-", "-"} << QStringList{};
    // Quoted blanks shrink to an empty text but still hold their place in both lists.
    QTest::newRow("blank quoted") << "/a \"   \" b" << QStringList{"A"}
                                  << QStringList{"/a", "", "b"} << QStringList{""};
    QTest::newRow("empty") << "" << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("spaces") << "   " << QStringList{} << QStringList{} << QStringList{};
  }
  void parsing() {
    QFETCH(QString, line);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, parameters);
    QFETCH(QStringList, quoted);
    clsCommandLine c(line);
    QCOMPARE(c.Commands(), commands);
    QCOMPARE(c.Parameters(), parameters);
    QCOMPARE(c.ParametersBetweenQuotes(), quoted);
  }

  void commandLookupTrimsAndIgnoresCase() {
    clsCommandLine c("/Install");
    QVERIFY(c.DoesCommandExist(" install "));
    QVERIFY(!c.DoesCommandExist("uninstall"));
  }

  void argumentListKeepsPathsOutOfTheCommands() {
    // A Linux path begins with "/", so it must come back as the quoted
    // file name, never as a command.
    const QString line = clsCommandLine::fromArguments(
        {"/log", "/home/shop/My Shop.kvq", "-View", "extra", "/srv/a.kvq"});
    clsCommandLine c(line);
    QCOMPARE(c.Commands(), (QStringList{"LOG", "VIEW"}));
    // The second path has no blank in it and is quoted all the same, because of its leading slash.
    QCOMPARE(c.ParametersBetweenQuotes(), (QStringList{"/home/shop/My Shop.kvq", "/srv/a.kvq"}));
    clsMDRCommandLine mdr(line);
    // Of the two quoted paths, the first is taken as the file name.
    QCOMPARE(mdr.CommandLineFilename(), QString("/home/shop/My Shop.kvq"));
    QVERIFY(mdr.WasLogCommandPassed());
    QCOMPARE(mdr.DatabaseFilenameToOpen(), QString());
  }

  void productViewOfAnEmptyLine() {
    clsMDRCommandLine mdr("");
    QVERIFY(!mdr.WasLogCommandPassed());
    QCOMPARE(mdr.CommandLineFilename(), QString());
  }
};

MDR_TEST(tst_CommandLine)
#include "tst_CommandLine.moc"
