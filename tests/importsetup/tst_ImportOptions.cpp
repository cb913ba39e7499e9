/*
 * Follows the settings of one import through their whole cycle: choosing a source page and file
 * type, opening a sample, checking the entries, and writing and loading the options. An
 * ImportOptions object holds all this state, and a change to one setting can switch others on or
 * off, so the tests look at the side effects of each call as well as its result. Where matching
 * matters, setKind comes first because it supplies the fields that samples, writes and loads refer
 * to. No real option store is used: writes are gathered in a map, and loads read from one.
 */
#include "SampleFiles.h"
#include "app/OptionStore.h"
#include "environment/clsEncryptionLegacy.h"
#include "importsetup/ImportOptions.h"
#include "mdrtest.h"
#include "setupkit/ScheduleModel.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace importsetup;

// The data-source, file and matching pages of one import: their rules,
// Open Sample, and the load, check and write steps over a store in memory.
class tst_ImportOptions : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  struct MemoryStore {
    QMap<QString, QString> values;
    // The four functions read a value, read a text, write a value and write a text, in that order.
    // A key not in the map gives the caller's default. They capture this, so the store must
    // outlive the access object.
    setupkit::OptionAccess access() {
      return {[this](const QString &k, const rt::Variant &d) {
                return values.contains(k) ? rt::Variant(values.value(k)) : d;
              },
              [this](const QString &k, const rt::Variant &d) {
                return values.contains(k) ? values.value(k) : rt::TextOf(d);
              },
              [this](const QString &k, const rt::Variant &v) { values[k] = rt::TextOf(v); },
              [this](const QString &k, const QString &t) { values[k] = t; }};
    }
  };

  static ImportFieldCatalogue customers() {
    ImportFieldCatalogue c;
    c.captions = {"Customer Number", "Customer Name*", "City"};
    c.aliases = {"Customer Number|Customer No|Cust No", "Customer Name|Cust Name|Name", "City"};
    c.helpTexts = {"a", "b", "c"};
    return c;
  }
  // Turning the writes into a map lets a test ask whether a key was written at all, which differs
  // from being written empty. Each call starts from an empty map, so nothing lingers from an
  // earlier set of writes.
  static QMap<QString, QString> written(const ImportOptions &o) {
    QMap<QString, QString> m;
    for (const setupkit::OptionWrite &w : o.writes()) {
      m[w.key] = optionstore::storedText(w.value);
    }
    return m;
  }

private slots:
  void dataSourcePages() {
    ImportOptions o;
    // Trigger 2 is the mailbox check, which makes the mailbox page available; it is set before
    // that page is chosen.
    o.enableDataSourcePages(2);
    o.selectDataSourcePage(dsPop3Email);
    QVERIFY(o.fileOptionsInUse());
    QVERIFY(!o.triggerFieldsApplicable);
    // On the mailbox page the file options depend on the source: they are in use at first, and
    // source 1 turns them off and the field separator on.
    o.setPop3Source(1);
    QVERIFY(!o.fileOptionsInUse());
    QVERIFY(o.pop3FieldSeparatorEnabled());
    // Another trigger than the mailbox check: the folder page is chosen.
    o.enableDataSourcePages(1);
    QVERIFY(!o.pageEnabled[dsPop3Email]);
    QCOMPARE(o.dataSourcePage, int(dsLocalFolder));
    // Source 1 was chosen on the mailbox page and is not reset here, yet the file options are back
    // in use: that source counts only while its page is the current one.
    QVERIFY(o.fileOptionsInUse());
    QVERIFY(o.triggerFieldsApplicable);
  }

  void fileTypeRules() {
    ImportOptions o;
    QCOMPARE(o.fileExtension, QString("csv"));
    QVERIFY(!o.filePassword.applicable);
    QVERIFY(!o.zipPassword.applicable);
    // Choosing a type replaces an extension typed by hand: "dat" becomes "txt". Loading differs,
    // as a stored extension survives next to its stored type.
    o.fileExtension = "dat";
    o.selectFileType(1);
    QCOMPARE(o.fileExtension, QString("txt"));
    QVERIFY(o.firstRowEnabled);
    o.selectFileType(3);
    QVERIFY(o.filePassword.applicable);
    // Fixed width both clears the first-row setting and disables its box, so a header row can't
    // stay switched on out of sight. It also brings up the width column.
    o.selectFileType(kFixedWidthFileType);
    QVERIFY(!o.firstRowEnabled);
    QVERIFY(!o.firstRow);
    QVERIFY(o.widthColumnShown());
    // The zip password follows the compression setting, whereas the file password follows the file
    // type.
    o.setCompression(1);
    QVERIFY(o.zipPassword.applicable);
  }

  // Open Sample matches the columns; switching the file type, the
  // first-row box, the data-source page or the trigger keeps the matching;
  // only another kind starts afresh.
  void reLayoutKeepsMatching() {
    ImportOptions o;
    o.setKind(8, customers());
    QString error;
    // Each header name equals one of the aliases, so all three fields are matched. The sample's
    // base name and extension also become the import's file name and extension.
    QVERIFY(o.openSample(
        importtest::writeSample(dir_, "newcust.csv", "Customer No,\"Name\",City\r\n1,A,B\r\n"),
        &error));
    QCOMPARE(o.fileName, QString("newcust"));
    QCOMPARE(o.fileExtension, QString("csv"));
    QCOMPARE(o.sampleFieldList, QString("Customer No\tName\tCity"));
    const QStringList matched = {"Customer No", "Name", "City"};
    QCOMPARE(o.matching.sources(), matched);
    o.selectFileType(13);
    o.setFirstRow(false);
    o.setFirstRow(true);
    o.selectDataSourcePage(dsFtpFolder);
    o.enableDataSourcePages(0);
    o.selectDataSourcePage(dsLocalFolder);
    QCOMPARE(o.matching.sources(), matched);
    // The kind passed is the same 8 as before, and the sources are still cleared. Any call to
    // setKind drops the matching, so it must not be used merely to refresh a page.
    o.setKind(8, customers());
    QCOMPARE(o.matching.sources(), QStringList({"", "", ""}));
  }

  // A sample without a header row, or one that cannot be read.
  void sampleWithoutMatching() {
    ImportOptions o;
    o.setKind(8, customers());
    // These two values are markers: they show that, with the first-row setting off, opening a
    // sample touches neither the matching nor the file name. The file type and the sample's field
    // list are updated all the same.
    o.matching.setSource(3, "Town");
    o.fileName = "kept";
    o.setFirstRow(false);
    QString error;
    QVERIFY(o.openSample(importtest::writeSample(dir_, "x.txt", "A\tB\n"), &error));
    QCOMPARE(o.fileType, 6);
    QCOMPARE(o.fileName, QString("kept"));
    QCOMPARE(o.matching.sources(), QStringList({"", "", "Town"}));
    QCOMPARE(o.sampleFieldList, QString("A\tB"));

    // A failed open has to leave everything from the previous sample in place: type 6, extension
    // "txt", both names and the typed source. Only the error text is set.
    QVERIFY(!o.openSample(dir_.filePath("gone.csv"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(o.fileType, 6);
    QCOMPARE(o.fileExtension, QString("txt"));
    QCOMPARE(o.sampleFieldList, QString("A\tB"));
    QCOMPARE(o.matching.sources(), QStringList({"", "", "Town"}));
  }

  // Each row names the control that check should report, leaving the rest of the entry valid so
  // that no other rule answers first. Page 2 stands for the mailbox page, which the test swaps for
  // the folder page with a folder filled in.
  void checks_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("triggerName");
    QTest::addColumn<QString>("triggerExt");
    QTest::addColumn<QString>("control"); // "" passes
    QTest::newRow("folder missing") << 0 << "n"
                                    << "csv"
                                    << ""
                                    << ""
                                    << "txtDiskFolder";
    QTest::newRow("ftp server missing") << 1 << "n"
                                        << "csv"
                                        << ""
                                        << ""
                                        << "txtFTPServer";
    // A single space counts as no name, so the text is trimmed before it is tested.
    QTest::newRow("file name missing") << 2 << " "
                                       << "csv"
                                       << ""
                                       << ""
                                       << "txtFileNameImport";
    QTest::newRow("zip extension") << 2 << "n"
                                   << " ZIP "
                                   << ""
                                   << ""
                                   << "txtFileExtensionImport";
    // The trigger's extension is refused as zip whatever its letter case, like the import file's
    // own.
    QTest::newRow("zip trigger") << 2 << "n"
                                 << "csv"
                                 << "t"
                                 << "Zip"
                                 << "txtFileExtensionTrigger";
    // The placeholder gives the trigger the import file's own name, and "CSV" equals "csv" without
    // regard to case, so both would be the same file. The next row differs only in the name "go",
    // which makes it a separate file and passes.
    QTest::newRow("trigger same as file") << 2 << "n"
                                          << "CSV"
                                          << "{SameAsImportFile}"
                                          << "csv"
                                          << "txtFileExtensionTrigger";
    QTest::newRow("trigger with its own name") << 2 << "n"
                                               << "CSV"
                                               << "go"
                                               << "csv"
                                               << "";
    // Without an extension there is no trigger file to compare, so the empty trigger fields pass.
    QTest::newRow("no trigger extension") << 2 << "n"
                                          << "csv"
                                          << ""
                                          << ""
                                          << "";
  }
  void checks() {
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, triggerName);
    QFETCH(QString, triggerExt);
    QFETCH(QString, control);
    ImportOptions o;
    // Trigger 2 is set for every row because page 2 can only be chosen while the mailbox page is
    // enabled.
    o.enableDataSourcePages(2);
    o.selectDataSourcePage(page);
    o.fileName = name;
    o.fileExtension = ext;
    // The trigger fields of the attached-file page are not applicable; the
    // folder page's are tried here.
    if (page == 2) {
      o.selectDataSourcePage(dsLocalFolder);
      o.diskFolder = "/in";
    }
    o.triggerFileName = triggerName;
    o.triggerFileExtension = triggerExt;
    const auto f = o.check();
    // An empty optional means the check passed; it is turned into an empty string so that it can
    // be compared with the row's last column.
    QCOMPARE(f ? f->control : QString(), control);
    if (control == "txtFileExtensionImport") {
      // The check leaves the trimmed text in the field but keeps its letter case: " ZIP " becomes
      // "ZIP".
      QCOMPARE(o.fileExtension, QString("ZIP"));
    }
  }

  void ftpPasswordCheck() {
    ImportOptions o;
    o.selectDataSourcePage(dsFtpFolder);
    o.ftpServer = "ftp.example";
    o.ftpUserId = "u";
    o.ftpPassword.load("STORED");
    o.fileName = "n";
    // A password loaded from the store satisfies the check without being typed again. Replacing
    // its text with blanks makes it count as not given.
    QVERIFY(!o.check());
    o.ftpPassword.text = "  ";
    QCOMPARE(o.check()->control, QString("txtFTPPassword"));
  }

  // The writes follow the page: only the chosen source's keys, the file
  // keys only while they are in use; passwords by their rule.
  void writes() {
    ImportOptions o;
    o.setKind(8, customers());
    o.selectDataSourcePage(dsFtpFolder);
    // The outer spaces are there to show that server and file name are trimmed on writing. Sources
    // in the matching are not trimmed.
    o.ftpServer = " ftp.example ";
    o.ftpPassword.load("STORED");
    o.fileName = " cust ";
    o.setCompression(1);
    o.zipPassword.text = "secret";
    o.matching.setSource(1, "No");
    QMap<QString, QString> w = written(o);
    QCOMPARE(w.value("DataSourceType"), QString("1"));
    QCOMPARE(w.value("DataSourceFTPServer"), QString("ftp.example"));
    // The password's text was not edited after loading, so the stored form goes back as it was.
    // Encrypting it again would make it unreadable later.
    QCOMPARE(w.value("DataSourceFTPPassword"), QString("STORED"));
    QVERIFY(!w.contains("DataSourceDiskFolder"));
    QCOMPARE(w.value("ImportFileName"), QString("cust"));
    // The default file type takes no file password, yet the key is written with empty text, which
    // overwrites a password stored earlier.
    QCOMPARE(w.value("ImportFilePassword"), QString());
    // A newly typed password is stored encrypted. The test decrypts it instead of comparing it
    // with a fixed cipher text, and then makes sure the plain text was not written.
    QCOMPARE(gEncryptionLegacy().DecryptPassword(w.value("ImportZipPassword")), QString("secret"));
    QVERIFY(w.value("ImportZipPassword") != "secret");
    QCOMPARE(w.value("ImportMode"), QString("0"));
    QCOMPARE(w.value("UpdateRecordChanged"), QString("1"));
    QCOMPARE(w.value("FieldMatchNameCustomerNumber"), QString("No"));
    QCOMPARE(w.value("FieldMatchNameCustomerName"), QString());
    // Widths are written only for a file type that uses them, and the type here is not fixed
    // width.
    QVERIFY(!w.contains("FieldMatchWidthCity"));

    o.enableDataSourcePages(2);
    o.selectDataSourcePage(dsPop3Email);
    o.setPop3Source(1);
    w = written(o);
    QCOMPARE(w.value("DataSourcePOP3Source"), QString("1"));
    // Source 1 of the mailbox page takes no file, so the file keys drop out, as do those of the
    // FTP page left behind. The matching is still written, since the fields need their names in
    // either case.
    QVERIFY(!w.contains("ImportFileName"));
    QVERIFY(!w.contains("DataSourceFTPServer"));
    QVERIFY(w.contains("FieldMatchNameCity"));
  }

  // Edit of an import without rows shows the defaults; stored values come
  // back, a stored password as the placeholder.
  void load() {
    MemoryStore empty;
    ImportOptions o;
    o.setKind(8, customers());
    o.load(empty.access(), 1);
    QCOMPARE(o.dataSourcePage, 0);
    QCOMPARE(o.fileType, 0);
    // A new object starts with "csv", but loading replaces that with the store's answer, which is
    // empty here. Loading must therefore not be taken to keep the initial values.
    QCOMPARE(o.fileExtension, QString());
    QCOMPARE(o.pop3FieldSeparator, QString(":"));
    QCOMPARE(o.importMode, 0);
    QVERIFY(o.updateRecordChanged);
    QCOMPARE(o.matching.row(1).width, 1);

    MemoryStore s;
    s.values = {{"DataSourceType", "1"},
                {"DataSourceFTPPassword", "SCR"},
                {"ImportMode", "3"},
                {"UpdateRecordChanged", "0"},
                {"ImportFileType", "13"},
                {"ImportFileExtension", "dat"},
                {"ImportFileFirstRow", "0"},
                {"SampleImportFields", "No\tName"},
                {"FieldMatchNameCity", "Town"},
                {"ImportFileCompression", "1"},
                {"ImportZipPassword", "ZIPSCR"},
                {"DataSourcePOP3FieldSeparator", "="}};
    ImportOptions e;
    // The kind is set before loading because the matching is read by field keys such as
    // FieldMatchNameCity, and because setKind would clear sources loaded earlier.
    e.setKind(8, customers());
    e.load(s.access(), 1);
    QCOMPARE(e.dataSourcePage, 1);
    QCOMPARE(e.ftpPassword.text, setupkit::passwordPlaceholder());
    QCOMPARE(e.importMode, 3);
    QVERIFY(!e.updateRecordChanged);
    QCOMPARE(e.fileType, 13);
    QCOMPARE(e.fileExtension, QString("dat"));
    QVERIFY(!e.firstRow);
    QCOMPARE(e.sampleFieldList, QString("No\tName"));
    // The stored sample has a column "Name", an alias of field 2, but that field stays empty.
    // Loading restores the stored sources and does not match the sample again, so a match the user
    // removed does not return.
    QCOMPARE(e.matching.sources(), QStringList({"", "", "Town"}));
    QCOMPARE(e.zipPassword.text, setupkit::passwordPlaceholder());
    QCOMPARE(e.pop3FieldSeparator, QString("="));
    QMap<QString, QString> w = written(e);
    // The page shows only the placeholder, so writing must fall back on the stored text. If the
    // placeholder itself were written, opening and saving an import would destroy its passwords.
    QCOMPARE(w.value("DataSourceFTPPassword"), QString("SCR"));
    QCOMPARE(w.value("ImportZipPassword"), QString("ZIPSCR"));
  }
};

MDR_TEST(tst_ImportOptions)
#include "tst_ImportOptions.moc"
