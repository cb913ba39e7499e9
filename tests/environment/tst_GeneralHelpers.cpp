/*
 * Checks the general helpers: sizes, column letters, e-mail addresses, HTML and web text, times,
 * paths, the text log, journal records and temporary files. Most are plain functions from input to
 * text, run from tables. Results that depend on the region are made under a scoped provider, so
 * the machine's own settings don't matter. The tests that touch the disk share one set of folder
 * roots, made before the first test and kept until the test object goes, so a file left by one
 * test is there for the next.
 */
#include "EnvRoots.h"
#include "core/RegionalProvider.h"
#include "core/Variant.h"
#include "environment/TempFiles.h"
#include "environment/clsFiles.h"
#include "environment/clsLog.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRProgramVersion.h"
#include "environment/mod35General.h"
#include "mdrtest.h"
#include "platform/syslog/SystemJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <syslog.h>

class tst_GeneralHelpers : public QObject {
  Q_OBJECT
  std::unique_ptr<envtest::Roots> roots;

private slots:
  // Made once for the whole class, not per test, and before any helper asks for a folder.
  void initTestCase() { roots = std::make_unique<envtest::Roots>(); }

  void formatByteSize_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << "en-US" << 0.0 << "0 B";
    QTest::newRow("1023") << "en-US" << 1023.0 << "1023 B";
    QTest::newRow("1024") << "en-US" << 1024.0 << "1 KB";
    QTest::newRow("1536") << "en-US" << 1536.0 << "1.5 KB";
    QTest::newRow("1536 de") << "de-DE" << 1536.0 << "1,5 KB";
    // The unit is chosen before rounding: 1048575 is below 1 MB, and 1023.999 KB then rounds to
    // 1024.
    QTest::newRow("rounds up to 1024 KB") << "en-US" << 1048575.0 << "1024 KB";
    QTest::newRow("1 MB") << "en-US" << 1048576.0 << "1 MB";
    // 1.25 lies exactly halfway and goes to the even digit, 1.2. ByteSuffix rounds halves the
    // other way.
    QTest::newRow("half to even") << "en-US" << 1024.0 * 1.25 << "1.2 KB";
    // PB is the last unit, so larger sizes only get a larger number.
    QTest::newRow("PB and above") << "en-US" << 1024.0 * 1024 * 1024 * 1024 * 1024 * 2048
                                  << "2048 PB";
  }
  void formatByteSize() {
    QFETCH(QString, region);
    QFETCH(double, bytes);
    QFETCH(QString, text);
    rt::ScopedRegionalProvider scoped(region);
    QCOMPARE(mod35General::FormatByteSize(bytes), text);
  }

  void byteSuffix_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << "en-US" << 1023.0 << 0 << "1023 B";
    QTest::newRow("KB") << "en-US" << 1536.0 << 1 << "1.5 KB";
    QTest::newRow("KB fr") << "fr-FR" << 1536.0 << 1 << "1,5 KB";
    // The sign is dropped, and the size of the number picks the unit.
    QTest::newRow("negative") << "en-US" << -2048.0 << 0 << "2 KB";
    QTest::newRow("TB is 10^12") << "en-US" << 1e12 << 0 << "1 TB";
    // Just under 10^12 is still GB and is divided by 1024 three times, which gives 931. One byte
    // more gives 1 TB.
    QTest::newRow("below TB") << "en-US" << 999999999999.0 << 0 << "931 GB";
    // 2560 / 1024 is 2.5 and goes up to 3, where rounding to even would give 2.
    QTest::newRow("half away from zero") << "en-US" << 2560.0 << 0 << "3 KB";
    // Counted in steps of 1000: 3e24 / 10^24 is 3, while dividing by 1024 eight times would give
    // about 2.5.
    QTest::newRow("YB") << "en-US" << 3e24 << 0 << "3 YB";
  }
  void byteSuffix() {
    QFETCH(QString, region);
    QFETCH(double, size);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    rt::ScopedRegionalProvider scoped(region);
    QCOMPARE(clsFiles().ByteSuffix(size, decimals), text);
  }

  // Counting in 26s without a zero digit: 52 is 1 * 26 + 26, so AZ, and 53 is 2 * 26 + 1, so BA.
  // The rows sit on both sides of these carries, where an ordinary base 26 would go wrong.
  void columnLetters_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("letters");
    QTest::newRow("1") << 1 << "A";
    QTest::newRow("26") << 26 << "Z";
    QTest::newRow("27") << 27 << "AA";
    QTest::newRow("52") << 52 << "AZ";
    QTest::newRow("53") << 53 << "BA";
    QTest::newRow("702") << 702 << "ZZ";
  }
  void columnLetters() {
    QFETCH(int, column);
    QFETCH(QString, letters);
    QCOMPARE(mod35General::GetSpreadsheetColumnLetters(column), letters);
  }

  void cleanEmailAddress_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("mailto any case") << "MailTo:ann@shop.example"
                                     << "ann@shop.example";
    QTest::newRow("two stay two") << "ann@a.example; bob@b.example"
                                  << "ann@a.example;bob@b.example";
    // An address needs a period after the at sign. One that fails is left out and the rest of the
    // list is kept.
    QTest::newRow("no period after at") << "ann@localhost;bob@b.example"
                                        << "bob@b.example";
    QTest::newRow("plus kept") << "ann+repairs@shop.example"
                               << "ann+repairs@shop.example";
    QTest::newRow("apostrophe kept") << "o'brien@shop.example"
                                     << "o'brien@shop.example";
    QTest::newRow("ampersand kept") << "sales&service@shop.example"
                                    << "sales&service@shop.example";
    QTest::newRow("display name") << "Ann Smith <ann@shop.example>"
                                  << "ann@shop.example";
    // Dropped rather than turned into somebody else's address.
    QTest::newRow("space inside") << "ann smith@shop.example"
                                  << "";
    QTest::newRow("double period") << "ann..smith@shop.example"
                                   << "";
    QTest::newRow("two at signs") << "ann@bob@shop.example"
                                  << "";
    QTest::newRow("at first") << "@shop.example"
                              << "";
    QTest::newRow("at last") << "ann@"
                             << "";
    // A final dot is removed and the address kept, unlike the faults above, which drop the
    // address.
    QTest::newRow("trailing dot of domain") << "ann@shop.example."
                                            << "ann@shop.example";
    // With nothing valid left the result is empty, without stray semicolons.
    QTest::newRow("nothing valid") << "; ;x"
                                   << "";
  }
  void cleanEmailAddress() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(mod35General::CleanEmailAddress(in), out);
  }

  void escapeHTML_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Carriage return and line feed together give one break. The break tag itself must not be
    // escaped, although the brackets of the text are.
    QTest::newRow("brackets and break") << "<b>\r\nx"
                                        << "&lt;b&gt;<BR>x";
    // The input is plain text, so an entity already in it is escaped again and shows as typed. The
    // ampersand has to be replaced first, or those of the new entities would be escaped too.
    QTest::newRow("ampersand first") << "A&B &lt;"
                                     << "A&amp;B &amp;lt;";
    QTest::newRow("quotes") << "it's \"ok\""
                            << "it&#39;s &quot;ok&quot;";
    QTest::newRow("bar removed") << "a|b"
                                 << "ab";
  }
  void escapeHTML() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(mod35General::EscapeHTML(in), out);
  }

  void texts() {
    // A comma inside quotes belongs to its field, and the quotes themselves go.
    QCOMPARE(mod35General::CSVLineToTabs("a,\"b,c\",d"), QString("a\tb,c\td"));
    QCOMPARE(mod35General::CSVLineToTabs("a,\"\",b"), QString("a\t\tb"));
    const QString list = "USERNAME=x\r\nuser=Ann=B\r\nother=1";
    // The key must match as a whole, in any case, so USERNAME is not taken for USER. The value
    // runs to the end of the line and keeps its own equals sign.
    QCOMPARE(mod35General::GetKeyListValue(list, "USER"), QString("Ann=B"));
    QCOMPARE(mod35General::GetKeyListValue("USERNAME=x", "user"), QString());
    // Just one final s is taken off, with no knowledge of English endings. A double s stays, and
    // the words on both sides of "and" are treated separately.
    QCOMPARE(mod35General::MakeSingular("Statuses"), QString("Statuse"));
    QCOMPARE(mod35General::MakeSingular("Glass"), QString("Glass"));
    QCOMPARE(mod35General::MakeSingular("Parts and Labors"), QString("Part and Labor"));
    QCOMPARE(mod35General::MakeSingular("Glass and Steel"), QString("Glass and Steel"));
    QCOMPARE(mod35General::StripInvalidFilenameChars("a:b*c", false), QString("abc"));
    QCOMPARE(mod35General::StripInvalidFilenameChars("a:b*c", true), QString("ab*c"));
    // Double quotes become single ones and the bar is removed, not replaced, so the spaces on both
    // sides of it stay.
    QCOMPARE(mod35General::CleanWebText("Mr \"X\" | y", false), QString("MR 'X'  Y"));
    QCOMPARE(mod35General::CleanWebText("It's a-1 b", true), QString("ITSA1B"));
    // Beyond ASCII each character takes its own upper case; as letters and
    // digits each letter is its plain letter, as it is typed without its
    // accent, and only A-Z and 0-9 stay.
    QCOMPARE(mod35General::CleanWebText(QStringLiteral("caf\u00e9 \u00df\u0101"), false),
             QStringLiteral("CAF\u00c9 \u00df\u0100"));
    QCOMPARE(mod35General::CleanWebText(QStringLiteral("caf\u00e9 \u00df\u0101"), true),
             QStringLiteral("CAFESSA"));
  }

  // An identifier as letters and digits is what a visitor types for it,
  // with its accents or without them.
  void cleanWebTextFoldsLettersAndDigits_data() {
    // Each spelling must end as the same A-Z and 0-9 text, or an identifier typed one way would
    // not be found when stored another way. Composed and decomposed accents therefore give one
    // result.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("acute") << QStringLiteral("r\u00e9f. 1000/3") << QStringLiteral("REF10003");
    QTest::newRow("capital acute") << QStringLiteral("\u00c9C-18") << QStringLiteral("EC18");
    QTest::newRow("decomposed accent") << QStringLiteral("re\u0301f") << QStringLiteral("REF");
    QTest::newRow("tilde, cedilla") << QStringLiteral("a\u00f1o-fa\u00e7ade")
                                    << QStringLiteral("ANOFACADE");
    // One character can become two, so the cleaned text may be longer than the input.
    QTest::newRow("ligatures") << QStringLiteral("\u00e6\u0153 \u00c6\u0152 \ufb01")
                               << QStringLiteral("AEOEAEOEFI");
    QTest::newRow("sharp s") << QStringLiteral("Stra\u00dfe \u1e9e") << QStringLiteral("STRASSESS");
    QTest::newRow("stroke") << QStringLiteral("\u00f8\u0142\u0111\u00fe")
                            << QStringLiteral("OLDTH");
    QTest::newRow("full-width") << QStringLiteral("\uff21\uff42\uff13") << QStringLiteral("AB3");
    // Digits of other scripts are turned into the ASCII digit of the same value.
    QTest::newRow("Arabic-Indic digits")
        << QStringLiteral("\u0663\u0660\u0660\u0660") << QStringLiteral("3000");
    QTest::newRow("Devanagari digits") << QStringLiteral("\u0967\u0968") << QStringLiteral("12");
    // Letters without a plain Latin letter are dropped, so a text made up of them alone would come
    // out empty.
    QTest::newRow("other scripts' letters") << QStringLiteral("\u03a9-\u0416 7")
                                            << QStringLiteral("7");
    QTest::newRow("ASCII") << QStringLiteral("ab-12/c") << QStringLiteral("AB12C");
  }
  void cleanWebTextFoldsLettersAndDigits() {
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QCOMPARE(mod35General::CleanWebText(text, true), cleaned);
    // Appended to a record's text as well.
    QString record = QStringLiteral("x-");
    // Only the added text is cleaned: the x- already in the record keeps its small letter and its
    // hyphen.
    mod35General::AppendCleanWebText(&record, text, true);
    QCOMPARE(record, QStringLiteral("x-") + cleaned);
  }

  void truncateToMinute_data() {
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    const double day = rt::DateSerial(2024, 3, 5);
    QTest::newRow("drops seconds")
        << day + rt::TimeSerial(10, 15, 59) << day + rt::TimeSerial(10, 15, 0);
    // 10:15:59.6 rounds to 10:16:00 before the seconds are cut. Cutting straight away would give
    // 10:15, a minute away from the time as shown to the second.
    QTest::newRow("rounds the second first")
        << day + (rt::TimeSerial(10, 15, 59) + 0.6 / 86400) << day + rt::TimeSerial(10, 16, 0);
  }
  void truncateToMinute() {
    QFETCH(double, in);
    QFETCH(double, out);
    // Compared as text to the second, since the two date numbers may differ in their last bits.
    QCOMPARE(rt::Format(rt::Variant::fromDate(mod35General::TruncateToMinute(in)),
                        "yyyy-mm-dd hh:nn:ss"),
             rt::Format(rt::Variant::fromDate(out), "yyyy-mm-dd hh:nn:ss"));
  }

  void specialFoldersAndPaths() {
    // The folder is given without a trailing slash, while the root has one, hence the chopped
    // character.
    QCOMPARE(mod35General::GetSpecialFolderPath(28), roots->data().chopped(1));
    // A number without a folder here gives empty text.
    QCOMPARE(mod35General::GetSpecialFolderPath(46), QString());
    QCOMPARE(mod35General::GetUNCPath("//fs01/share/x"), QString("//fs01/share/x"));
    // The path is tidied as text, so neither a nor b has to exist, and the trailing slash is kept.
    QCOMPARE(mod35General::GetUNCPath(roots->root() + "a/../b/"), roots->root() + "b/");
    // Both kinds of slash separate folders, and all missing levels are made.
    mod35General::CreateFolderPath(roots->root() + "x\\y/z");
    QVERIFY(QFileInfo(roots->root() + "x/y/z").isDir());
  }

  void textLogWritesTheVersionLineOnce() {
    rt::ScopedRegionalProvider scoped(QStringLiteral("en-US"));
    const double at = rt::DateSerial(2024, 3, 5) + rt::TimeSerial(14, 7, 9);
    mod35General::setServerNowReader([at] { return at; });
    // The log remembers that it has written its version line. Without the reset, an earlier write
    // in this process would suppress it here.
    mod35General::resetTextLogForTests();
    mod35General::WriteTextLog("Created purchase order 12");
    mod35General::WriteTextLog("Second");
    // The real time source is put back before the checks, since a failing check leaves the
    // function at once.
    mod35General::setServerNowReader(nullptr);
    QFile f(gMDRFileFolders().SharedLog() + programBaseName() + ".log");
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The whole file is compared, so it must not exist before this test. The version line comes
    // once, in front of the first entry, with the same time stamp.
    QCOMPARE(QString::fromLatin1(f.readAll()),
             "Mar-05-2024 14:07:09 Version " + gMDRProgramVersion().EXEVersionDescription() +
                 "\r\nMar-05-2024 14:07:09 Created purchase order 12\r\n"
                 "Mar-05-2024 14:07:09 Second\r\n");
  }

  void journalRecords() {
    // The line break becomes a single space, which keeps a record on one line behind its number.
    QCOMPARE(systemjournal::recordText(110, "a\r\nb"), QString("[110] a b"));
    QCOMPARE(systemjournal::priorityOf(systemjournal::Information), LOG_INFO);
    QCOMPARE(systemjournal::priorityOf(systemjournal::Warning), LOG_WARNING);
    QCOMPARE(systemjournal::priorityOf(systemjournal::Error), LOG_ERR);
  }

  void uniqueTemporaryFilesInThePerUserRoot() {
    // The file is created at once and not just named, so a second call with the same name has to
    // find another one.
    const QString a = mdrtemp::createUniqueFile("TopazSignature.jpg");
    const QString b = mdrtemp::createUniqueFile("TopazSignature.jpg");
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    QVERIFY(a != b);
    QVERIFY(a.startsWith(gMDRFileFolders().TempRoot()));
    QVERIFY(gMDRFileFolders().TempRoot().startsWith(roots->cache()));
    QVERIFY(a.endsWith(".jpg"));
    // The access bits for group and others must both be clear, as the files may hold a person's
    // data, such as a signature.
    QCOMPARE(QFileInfo(a).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
  }
};

MDR_TEST(tst_GeneralHelpers)
#include "tst_GeneralHelpers.moc"
