/*
 * Runs the export setup's page logic without a window: plain option structs go into functions such
 * as CheckFileOptions, FileOptionWrites or RowFor, and the lists, findings and key writes that
 * come back are compared with fixed expectations. MemoryStore stands in for the stored options, so
 * a load, an edit and a save can be followed key by key. Qt Test runs a slot once for each row of
 * its _data partner and calls cleanup() after each run, which closes the shop database and puts
 * gProgramFolder back. Column discovery works on a real backend, and the FTP test on a peer
 * server.
 */
#include "../app/AppFixture.h"
#include "app/AppGlobals.h"
#include "core/RegionalProvider.h"
#include "database/ShopGlobals.h"
#include "environment/clsEncryptionLegacy.h"
#include "exports/ExportCatalogue.h"
#include "exportsetup/ExportDefinitions.h"
#include "exportsetup/ExportDestination.h"
#include "exportsetup/ExportFieldOptions.h"
#include "exportsetup/ExportFileOptions.h"
#include "mdrtest.h"
#include "platform/transfer/FtpControl.h"
#include "setupkit/ScheduleModel.h"

#include <QtTest>

using namespace exportsetup;

namespace {

// An option store in memory.
struct MemoryStore {
  // Memos are kept apart from the options so that a test can tell which way a key was written:
  // DestinationEmailBody has to turn up in memos, not in options.
  QMap<QString, QString> options, memos;
  // The four callbacks capture this, so the store must stay alive and in place for as long as the
  // returned access is used. Each call builds a new access onto the same two maps; a later load
  // therefore sees what an earlier apply() stored.
  setupkit::OptionAccess access() {
    setupkit::OptionAccess a;
    // A missing key hands back the caller's default with its own type, while a stored key comes
    // back as text. A loader has to cope with both: nextFileNumber is the number 17 whether it was
    // a default or the text "17".
    a.get = [this](const QString &k, const rt::Variant &d) {
      return options.contains(k) ? rt::Variant(options.value(k)) : d;
    };
    a.getMemo = [this](const QString &k, const rt::Variant &d) {
      return memos.contains(k) ? memos.value(k) : rt::TextOf(d);
    };
    // Booleans are stored as 1 or 0 and other values as their text, which is why skipEmpty = true
    // is later compared with "1".
    a.save = [this](const QString &k, const rt::Variant &v) {
      options[k] = v.isBoolean() ? (v.boolValue() ? "1" : "0") : rt::TextOf(v);
    };
    a.saveMemo = [this](const QString &k, const QString &t) { memos[k] = t; };
    return a;
  }
};

// Keys stay in write order and duplicates are kept, so comparing the joined list fails on a key
// that was added, dropped, doubled or moved.
QStringList keysOf(const QList<setupkit::OptionWrite> &writes) {
  QStringList k;
  for (const auto &w : writes) {
    k << w.key;
  }
  return k;
}

} // namespace

// The page logic of the export setup: the file type and destination lists,
// the file name's wildcards and number box, the checks and keys of the
// destination and file options, the catalogue and its variants, the field
// options' column discovery on each back end, and Test FTP on the peer.
class tst_ExportSetupPages : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  // One shop object serves all tests; cleanup() closes it after each run, also when a failed check
  // left the test function early.
  apptest::BackendShop shop_;
  QString savedProgramFolder_;

  bool open(const QString &backend) { return shop_.open(backend); }

private slots:
  void initTestCase() {
    regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US");
    // Read once before the first test, because catalogue() points this global at folders of its
    // own.
    savedProgramFolder_ = gProgramFolder;
  }
  // A failed QCOMPARE or a QSKIP returns from the test at once, so restoring shared state belongs
  // here and not at the end of a test function.
  void cleanup() {
    shop_.close();
    gProgramFolder = savedProgramFolder_;
  }
  void cleanupTestCase() { regional_.reset(); }

  // The row in the list and the file type's code are different numbers: row 3 holds code 9 and row
  // 9 holds code 14. KeptRow() gets from the code to the row.
  void fileTypeList() {
    const QList<ListEntry> types = FileTypeEntries();
    QCOMPARE(types.size(), 12);
    QCOMPARE(types.first().text, QString("Comma-Separated Values (.csv)"));
    QCOMPARE(types.at(8).text, QString("Tab-Separated Values (.tab)"));
    QStringList codes;
    for (const ListEntry &e : types) {
      codes << QString::number(e.data);
    }
    // The whole order is pinned down here, as the rows expected below follow from it: code 13
    // stands at row 7 and code 14 at row 9.
    QCOMPARE(codes.join(','), QString("0,1,2,9,3,4,5,13,12,14,6,7"));
    // The tsv entry has its own code and extension, and is chosen again.
    QCOMPARE(types.at(9).text, QString("Tab-Separated Values (.tsv)"));
    QCOMPARE(DefaultExtension(ftTabTsv), QString("tsv"));
    QCOMPARE(KeptRow(types, ftTabTsv), 9);
    QCOMPARE(KeptRow(types, ftSemicolon), 7);
    QCOMPARE(KeptRow(types, ftExcelXlsb), 5);
    // An unknown code falls back to the first row. Only a list without rows gives -1, the index Qt
    // uses for no selection.
    QCOMPARE(KeptRow(types, 99), 0);
    QCOMPARE(KeptRow({}, 0), -1);
    QVERIFY(TakesFilePassword(ftExcelXlsx));
    QVERIFY(!TakesFilePassword(ftCommaCsv));
  }

  void destinationLists() {
    const FileExistsList folder = FileExistsActionsFor(dkFolder);
    QCOMPARE(folder.entries.size(), 2);
    QCOMPARE(folder.entries.at(0).text, QString("Abort Export"));
    // enabled is an optional and may be dereferenced only where it holds a value. The folder says
    // true and e-mail says false, while the web service says nothing at all, which is not the same
    // as false.
    QCOMPARE(*folder.enabled, true);
    const FileExistsList mail = FileExistsActionsFor(dkEmail);
    QCOMPARE(mail.entries.size(), 1);
    QCOMPARE(mail.entries.at(0).data, 0);
    QCOMPARE(*mail.enabled, false);
    QVERIFY(FileExistsActionsFor(dkWeb).entries.isEmpty());
    QVERIFY(!FileExistsActionsFor(dkWeb).enabled);
    // Back from e-mail to a folder: "Abort Export" is chosen.
    QCOMPARE(KeptRow(folder.entries, 0), 0);
    // Action 2 sits at row 1 of the folder list, so a stored action must be looked up and cannot
    // serve as the row index.
    QCOMPARE(KeptRow(folder.entries, 2), 1);

    // E-mail replaces a typed trigger text with the not-applicable mark. Going back to a folder
    // clears that mark, and a real text such as "done" is left alone. For SQL Server the result
    // holds no value, so only its presence is tested and it must not be dereferenced.
    QCOMPARE(TriggerBoxFor(dkEmail, "done")->text, kNotApplicable);
    QVERIFY(!TriggerBoxFor(dkEmail, "done")->enabled);
    QCOMPARE(TriggerBoxFor(dkFolder, kNotApplicable)->text, QString());
    QCOMPARE(TriggerBoxFor(dkFTP, "done")->text, QString("done"));
    QVERIFY(!TriggerBoxFor(dkSQL, "done"));
  }

  // The first column is the file type's code, not its row in the list. Of these eight types only
  // csv and xlsx go without the decimal separator, and only fixed width pads.
  void fieldFormatLists_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<QString>("padding");
    QTest::newRow("csv") << 0 << false << "No Padding";
    QTest::newRow("field-delimited") << 2 << true << "No Padding";
    QTest::newRow("xlsx") << 5 << false << "No Padding";
    QTest::newRow("tab txt") << 6 << true << "No Padding";
    QTest::newRow("xml") << 7 << true << "No Padding";
    QTest::newRow("fixed width") << 9 << true << "Pad Spaces";
    QTest::newRow("semicolon") << 13 << true << "No Padding";
    QTest::newRow("tsv") << 14 << true << "No Padding";
  }
  void fieldFormatLists() {
    QFETCH(int, fileType);
    QFETCH(bool, separator);
    QFETCH(QString, padding);
    QCOMPARE(ShowsDecimalSeparator(fileType), separator);
    // Both padding items are tried as the earlier choice and must end in the same item, so the
    // file type alone decides: type 9 turns "No Padding" into "Pad Spaces", and type 0 does the
    // reverse.
    QCOMPARE(PaddingItem(fileType, "Pad Spaces"), padding);
    QCOMPARE(PaddingItem(fileType, "No Padding"), padding);
  }

  void cleanFileName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Of several wildcards of one family only the widest survives, wherever it stands: {####}
    // drops the {##} after it, and {######} drops the one before it as well as the one behind.
    // Plain text between them stays, so the underscore in P{####}_ is kept.
    QTest::newRow("widest number") << "P{####}_{##}"
                                   << "P{####}_";
    QTest::newRow("six beats all") << "{##}{######}{###}"
                                   << "{######}";
    QTest::newRow("long date") << "{yymmdd}-{yyyymmdd}"
                               << "-{yyyymmdd}";
    QTest::newRow("seconds") << "{hhmm}{hhmmss}"
                             << "{hhmmss}";
    QTest::newRow("bad characters") << "a/b\\c:d*e?f\"g<h>i|j"
                                    << "abcdefghij";
    // Wildcards are matched by case. {YYYYMMDD} does not count as the longer date, so the {yymmdd}
    // beside it is not dropped.
    QTest::newRow("capitals stay") << "{YYYYMMDD}{yymmdd}"
                                   << "{YYYYMMDD}{yymmdd}";
    // Braces and # are allowed characters in a file name here, so they stay even where they form
    // none of the wider number wildcards.
    QTest::newRow("braces and signs") << "x{#}y#"
                                      << "x{#}y#";
  }
  void cleanFileName() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(CleanExportFileName(typed), kept);
  }

  void numberBox_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::newRow("six") << "F{######}" << true << 999999 << 123456;
    QTest::newRow("four") << "F{####}" << true << 9999 << 3456;
    QTest::newRow("two") << "F{##}" << true << 99 << 56;
    QTest::newRow("none") << "F{yymmdd}" << false << 999999 << 123456;
  }
  // The maximum is the largest number that the wildcard's digits can show, and a longer number
  // keeps its last digits: with {####} the maximum is 9999 and 123456 becomes 123456 mod 10000 =
  // 3456. Without a number wildcard the box is off, but keeps the six-digit maximum and its value.
  void numberBox() {
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QFETCH(int, maximum);
    QFETCH(int, value);
    const NumberBox b = NumberBoxFor(name, 123456);
    QCOMPARE(b.enabled, enabled);
    QCOMPARE(b.maximum, maximum);
    QCOMPARE(b.value, value);
  }

  void fileChecks_data() {
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("triggerName");
    QTest::addColumn<QString>("triggerExtension");
    QTest::addColumn<QString>("control"); // empty: passes
    QTest::newRow("no name") << 0 << "  "
                             << "csv"
                             << ""
                             << ""
                             << "txtFileNameExport";
    QTest::newRow("zip") << 1 << "F"
                         << "ZIP"
                         << ""
                         << ""
                         << "txtFileExtensionExport";
    QTest::newRow("trigger zip") << 0 << "F"
                                 << "csv"
                                 << ""
                                 << "Zip"
                                 << "txtFileExtensionTrigger";
    QTest::newRow("same extension") << 0 << "F"
                                    << "csv"
                                    << ""
                                    << "CSV"
                                    << "txtFileExtensionTrigger";
    // The placeholder counts as the export file's own name. With csv on both sides the trigger
    // would be the same file as the export, so it is refused.
    QTest::newRow("same as export file") << 0 << "F"
                                         << "csv"
                                         << "{SameAsExportFile}"
                                         << "csv"
                                         << "txtFileExtensionTrigger";
    // Names are compared trimmed and without regard to case: " DAILY " with csv clashes with
    // "daily" and CSV. A clash needs both parts to match, so the next row, with the same name but
    // "done" as extension, passes.
    QTest::newRow("trigger named like the export file") << 1 << " DAILY "
                                                        << "csv"
                                                        << "daily"
                                                        << "CSV"
                                                        << "txtFileExtensionTrigger";
    QTest::newRow("trigger named like the export file, other extension") << 0 << "DAILY"
                                                                         << "csv"
                                                                         << "DAILY"
                                                                         << "done"
                                                                         << "";
    QTest::newRow("other trigger name") << 0 << "F"
                                        << "csv"
                                        << "done"
                                        << "csv"
                                        << "";
    QTest::newRow("e-mail") << 2 << "F"
                            << "csv" << kNotApplicable << kNotApplicable << "";
    // Destination 3 is let through with a blank name and with zip as extension, though each of
    // these is refused in a row above for another destination.
    QTest::newRow("web service") << 3 << ""
                                 << "zip"
                                 << ""
                                 << ""
                                 << "";
  }
  void fileChecks() {
    QFETCH(int, destination);
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, triggerName);
    QFETCH(QString, triggerExtension);
    QFETCH(QString, control);
    FileOptions o;
    o.fileName = name;
    o.extension = extension;
    o.triggerName = triggerName;
    o.triggerExtension = triggerExtension;
    const auto f = CheckFileOptions(o, destination);
    QCOMPARE(f ? f->control : QString(), control);
    // No value means that the options passed, so the page may be read only when there is a
    // finding.
    if (f) {
      QCOMPARE(f->page, 4);
    }
  }

  // Only a new password the stored form cannot hold is refused; the
  // placeholder keeps the stored value whatever it holds.
  void filePasswordChecks_data() {
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("control"); // empty: passes
    const QString stars = setupkit::passwordPlaceholder();
    // The character set decides: ü, ß and é fit into Latin-1 and pass, Cyrillic and Chinese
    // characters do not.
    QTest::newRow("latin-1") << 0 << QString::fromUtf8(" Müller-2026 ") << QString::fromUtf8("ßé")
                             << "";
    QTest::newRow("not applicable") << 1 << kNotApplicable << kNotApplicable << "";
    QTest::newRow("kept") << 2 << stars << stars << "";
    QTest::newRow("cyrillic") << 0 << QString::fromUtf8("пароль") << kNotApplicable
                              << "txtFilePasswordExport";
    QTest::newRow("chinese zip") << 2 << stars << QString::fromUtf8("密码") << "txtZipPassword";
    QTest::newRow("not stored for the web") << 3 << QString::fromUtf8("密码") << ""
                                            << "";
  }
  void filePasswordChecks() {
    QFETCH(int, destination);
    QFETCH(QString, file);
    QFETCH(QString, zip);
    QFETCH(QString, control);
    FileOptions o;
    // An Excel type and compression 1 make both password boxes count. With csv or without
    // compression, the password rules would put the not-applicable mark into them.
    o.fileType = ftExcelXlsx;
    o.filePasswordText = file;
    o.compression = 1;
    o.zipPasswordText = zip;
    const auto f = CheckFilePasswords(o, destination);
    QCOMPARE(f ? f->control : QString(), control);
    if (f) {
      QCOMPARE(f->page, 4);
      QVERIFY(f->message.startsWith(QStringLiteral("Please enter a different ")));
      // The message must not show what was typed. contains() is true for an empty string, so a new
      // row that expects a refusal needs text in both password columns.
      QVERIFY(!f->message.contains(file) && !f->message.contains(zip));
    }
  }

  // The keys in their order, the passwords by their rule, and back.
  void fileOptionsStored() {
    MemoryStore m;
    FileOptions o;
    o.fileType = ftExcelXlsx;
    o.filePasswordText = kNotApplicable;
    // The rule goes by the file type: for a type with a password it clears the not-applicable mark
    // from the box, and for one without it puts the mark in, as the csv step further down shows.
    ApplyFilePasswordRule(o);
    QCOMPARE(o.filePasswordText, QString());
    o.filePasswordText = " secret ";
    o.fileName = " Parts_{####} ";
    o.nextFileNumber = 17;
    o.extension = "xlsx";
    o.existsAction = 2;
    o.triggerName = kNotApplicable;
    o.triggerExtension = "done";
    o.compression = 0;
    // With compression 0 the zip password box gets the not-applicable mark. The mark is page text
    // only: it is stored as an empty value, just like the one in the trigger name.
    ApplyZipPasswordRule(o);
    QCOMPARE(o.zipPasswordText, kNotApplicable);
    const auto writes = FileOptionWrites(o);
    QCOMPARE(keysOf(writes).join(','),
             QString("ExportFileType,ExportFileName,ExportNextFileNumber,ExportFileExtension,"
                     "ExportFilePassword,ExportFileExistsAction,ExportTriggerFileName,"
                     "ExportTriggerFileExtension,ExportFileCompression,ExportZipPassword"));
    setupkit::apply(m.access(), writes);
    QCOMPARE(m.options.value("ExportFileName"), QString("Parts_{####}"));
    // QMap::value() also gives an empty string for a missing key, so this line alone would not
    // prove that the key was written; the key list compared above does.
    QCOMPARE(m.options.value("ExportTriggerFileName"), QString());
    QCOMPARE(m.options.value("ExportZipPassword"), QString());
    // The stored form is encrypted, so it is decrypted before the comparison. The blanks around "
    // secret " are gone, which means that trimming comes before encryption.
    QCOMPARE(gEncryptionLegacy().DecryptPassword(m.options.value("ExportFilePassword")),
             QString("secret"));
    FileOptions back = LoadFileOptions(m.access());
    QCOMPARE(back.fileType, ftExcelXlsx);
    QCOMPARE(back.nextFileNumber, 17);
    QCOMPARE(back.existsAction, 2);
    // The box shows the placeholder, while the stored text travels in filePasswordTag. A save
    // sends that tag back as long as the placeholder is still in the box.
    QCOMPARE(back.filePasswordText, setupkit::passwordPlaceholder());
    QCOMPARE(back.zipPasswordText, kNotApplicable);
    // Saved untouched: the stored text stays byte for byte.
    setupkit::apply(m.access(), FileOptionWrites(back));
    QCOMPARE(m.options.value("ExportFilePassword"), back.filePasswordTag);
    // A type without a password drops the stored one.
    back.fileType = ftCommaCsv;
    // The rule has to run after the type changes and before the writes are built: it replaces the
    // placeholder, which would otherwise stand for the stored password.
    ApplyFilePasswordRule(back);
    QCOMPARE(back.filePasswordText, kNotApplicable);
    setupkit::apply(m.access(), FileOptionWrites(back));
    QCOMPARE(m.options.value("ExportFilePassword"), QString());
    // Defaults of an export without rows.
    MemoryStore empty;
    // With an empty store each callback returns the default it was given, so these values are
    // LoadFileOptions()'s own.
    const FileOptions d = LoadFileOptions(empty.access());
    QCOMPARE(d.fileType, 0);
    QCOMPARE(d.nextFileNumber, 1);
    QCOMPARE(d.existsAction, 1);
    QCOMPARE(d.compression, 0);
  }

  void destinationChecks_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("special");
    QTest::addColumn<QString>("control");
    // Text made of blanks counts as missing, for the folder as well as for the server and the
    // password. The placeholder passes as a password, since it stands for a stored one.
    QTest::newRow("folder blank") << 0 << "   "
                                  << ""
                                  << "" << 0 << "txtDiskFolder";
    QTest::newRow("folder") << 0 << "/srv/out"
                            << ""
                            << "" << 0 << "";
    QTest::newRow("no server") << 1 << ""
                               << " "
                               << "x" << 0 << "txtFTPServer";
    QTest::newRow("no password") << 1 << ""
                                 << "h"
                                 << " " << 0 << "txtFTPPassword";
    QTest::newRow("stored password") << 1 << ""
                                     << "h" << setupkit::passwordPlaceholder() << 0 << "";
    QTest::newRow("no address") << 2 << ""
                                << ""
                                << "" << 0 << "txtEmailTo";
    // A special recipient takes the place of a typed address: with 3 the check passes, with 0 the
    // otherwise equal row above is refused.
    QTest::newRow("special recipient") << 2 << ""
                                       << ""
                                       << "" << 3 << "";
  }
  void destinationChecks() {
    QFETCH(int, kind);
    QFETCH(QString, folder);
    QFETCH(QString, server);
    QFETCH(QString, password);
    QFETCH(int, special);
    QFETCH(QString, control);
    Destination d;
    d.kind = kind;
    d.diskFolder = folder;
    d.ftpServer = server;
    // The user is filled in for all rows, so a missing user cannot be what an FTP row is refused
    // for.
    d.ftpUserId = "user";
    d.ftpPasswordText = password;
    d.emailToSpecial = special;
    const auto f = CheckDestination(d);
    QCOMPARE(f ? f->control : QString(), control);
  }

  // Whatever the Enabled box, a save stores only a kind that the page
  // offers: the web service and SQL Server kinds (built, never shown) and
  // any other number are refused on the destination page.
  void destinationKindOffered_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("refused");
    for (int kind : {0, 1, 2}) {
      QTest::addRow("kind %d", kind) << kind << false;
    }
    // The enumerators are cast to int because a braced list in a range-based for needs one common
    // type, and 5 and -1 are plain numbers.
    for (int kind : {int(dkWeb), int(dkSQL), 5, -1}) {
      QTest::addRow("kind %d", kind) << kind << true;
    }
  }
  void destinationKindOffered() {
    QFETCH(int, kind);
    QFETCH(bool, refused);
    Destination d;
    d.kind = kind;
    const auto f = CheckDestinationKind(d);
    QCOMPARE(bool(f), refused);
    if (f) {
      QCOMPARE(f->page, 3);
      QCOMPARE(f->control, QStringLiteral("tabDestination"));
    }
  }

  // Only the chosen kind's keys are written; the others keep their rows.
  void destinationStored() {
    MemoryStore m;
    // These FTP rows are there before the load, so the test sees both what the load makes of them
    // and that a later e-mail save leaves them alone.
    m.options["DestinationFTPServer"] = "ftp.old.example";
    m.options["DestinationFTPPassword"] = "STORED";
    m.options["DestinationType"] = "1";
    Destination d = LoadDestination(m.access());
    QCOMPARE(d.kind, 1);
    QCOMPARE(d.ftpPasswordText, setupkit::passwordPlaceholder());
    d.kind = 2;
    d.emailTo = " office@shop.example ";
    d.emailBody = " Attached. ";
    d.skipEmpty = true;
    const auto writes = DestinationWrites(d);
    QCOMPARE(keysOf(writes).join(','),
             QString("DestinationType,SkipEmptyExport,DestinationEmailTo,DestinationEmailCC,"
                     "DestinationEmailBCC,DestinationEmailSubject,DestinationEmailBody"));
    setupkit::apply(m.access(), writes);
    QCOMPARE(m.options.value("SkipEmptyExport"), QString("1"));
    QCOMPARE(m.options.value("DestinationEmailTo"), QString("office@shop.example"));
    // The body goes through saveMemo and is therefore looked up in memos. It is trimmed like the
    // address.
    QCOMPARE(m.memos.value("DestinationEmailBody"), QString("Attached."));
    QCOMPARE(m.options.value("DestinationFTPServer"), QString("ftp.old.example"));
    // Back on FTP with the password box untouched, the placeholder makes the save write the loaded
    // tag again. "STORED" survives, neither encrypted a second time nor replaced by asterisks.
    d.kind = 1;
    setupkit::apply(m.access(), DestinationWrites(d));
    QCOMPARE(m.options.value("DestinationFTPPassword"), QString("STORED"));
    // A blank folder stays blank instead of turning into the current folder, while a relative one
    // becomes absolute. Doubled and trailing slashes are dropped: " /srv//out/ " gives "/srv/out".
    QCOMPARE(NormaliseFolder("  "), QString());
    QCOMPARE(NormaliseFolder(" /srv//out/ "), QString("/srv/out"));
    QVERIFY(QDir::isAbsolutePath(NormaliseFolder("exports")));
  }

  // Test FTP with the page's own boxes: the port after the server's name,
  // the stored password behind the asterisks, a folder typed with
  // backslashes.
  void testFtp() {
    const QString port = mdrtest::peerEnv("MDR_PEER_FTP_PORT");
    if (port.isEmpty()) {
      QSKIP("FTP test peer not running (start scripts/peers-start)");
    }
    // Made below the peer's own root, so that the server finds exports/daily when the test looks
    // for it.
    QDir(mdrtest::peerEnv("MDR_PEER_FTP_ROOT")).mkpath("exports/daily");
    QTemporaryDir local;
    Destination d;
    d.kind = 1;
    d.ftpServer = " 127.0.0.1:" + port + " ";
    d.ftpUserId = mdrtest::peerEnv("MDR_PEER_FTP_USER");
    // The tag holds the password in its encrypted form, as a load would leave it. With the
    // placeholder in the box, FtpTestInputOf() has to take the password from here.
    d.ftpPasswordTag =
        gEncryptionLegacy().EncryptPassword(mdrtest::peerEnv("MDR_PEER_FTP_PASSWORD"));
    d.ftpPasswordText = setupkit::passwordPlaceholder();
    d.ftpFolder = "exports\\daily";
    QVERIFY(d.ftpTestEnabled());
    const setupkit::FtpTestInput in = FtpTestInputOf(d, local.path());
    QCOMPARE(in.server, QString("127.0.0.1"));
    QCOMPARE(in.port, port.toInt());
    mdr::net::FtpControl ftp;
    setupkit::TestOutcome out = setupkit::RunFtpTest(ftp, in);
    QVERIFY2(out.passed, qPrintable(out.message));
    QCOMPARE(out.message, QString("The FTP connection PASSED testing."));
    d.ftpFolder = "no\\such";
    out = setupkit::RunFtpTest(ftp, FtpTestInputOf(d, local.path()));
    // The flag is false although the message opens with PASSED: the login worked and only the
    // folder was missing. Callers must go by the flag, not by the text. The typed no\such is
    // reported as 'no/such/', with forward slashes and one at the end.
    QVERIFY(!out.passed);
    QVERIFY2(out.message.startsWith("The FTP connection PASSED testing,\r\nbut the folder "
                                    "'no/such/' was NOT found"),
             qPrintable(out.message));
    // Text other than the placeholder takes precedence over the tag, so the correct password still
    // held there is not used and the login fails.
    d.ftpPasswordText = "wrong";
    QVERIFY(setupkit::RunFtpTest(ftp, FtpTestInputOf(d, local.path()))
                .message.startsWith("The FTP connection FAILED testing"));
    // The same control serves all three runs, so a run has to leave it disconnected, a failed
    // login included.
    QCOMPARE(ftp.currentState(), int(mdr::net::FtpControl::NotConnected));
    d.ftpUserId = " ";
    QVERIFY(!d.ftpTestEnabled());
  }

  // The catalogue: every definition by its shown text, captions with the
  // shop's words, the variants of the open database kind and the presets.
  void catalogue_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("pre");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("misc");
    // A definition may carry a text of its own for a database kind, and the plain text is used
    // where it has none: MySQL gets its own "MY PRE" but the plain SELECT 1. For the embedded
    // format the plain pre-export script keeps its outer blanks; the other two rows expect trimmed
    // text.
    QTest::newRow("embedded") << 1 << "  PLAIN PRE  "
                              << "SELECT 1"
                              << "GroupColumns=2\r\nHeaderQuery=SELECT 'H'\r\n"
                                 "RepeatParentColumns=True";
    // The misc lines are sorted by name and joined with CRLF, so FooterQuery comes ahead of
    // GroupColumns. The sample has a footer for SQL Server only, which is why the other rows show
    // none.
    QTest::newRow("SQL Server") << 2 << "PLAIN PRE"
                                << "SELECT 2"
                                << "FooterQuery=SELECT 'F'\r\nGroupColumns=2\r\n"
                                   "HeaderQuery=SELECT 'H'\r\nRepeatParentColumns=True";
    QTest::newRow("MySQL") << 3 << "MY PRE"
                           << "SELECT 1"
                           << "GroupColumns=2\r\nHeaderQuery=SELECT 'H'\r\n"
                              "RepeatParentColumns=True";
  }
  void catalogue() {
    QFETCH(int, format);
    QFETCH(QString, pre);
    QFETCH(QString, data);
    QFETCH(QString, misc);
    const QString folder = mdrtest::scratchDir() + "/catalogue/";
    QDir().mkpath(folder + "Export");
    const QString text = folder + "exports.txt";
    // The catalogue is built by the first row and reused by the next ones. A change to the text
    // below has no effect while an exports.kvq from an earlier run is still in the scratch folder.
    if (!QFileInfo::exists(folder + "Export/exports.kvq")) {
      QFile f(text);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // Definition 7 is written first and shares its caption with 5, so the order in the text
      // cannot pass for the sorted order. Definition 3 has no caption, which tests the fallback to
      // its name.
      f.write("[7]\nExpName=Zeta\nExpCaption=Alpha list\nExpFileType=14\nExpFileName=A_{##}\n"
              "ExpNoExtension=True\nExpFTPServer=ftp.example\nExpFTPPassword=PW\n"
              "ExpPreQueries=  PLAIN PRE  \nExpPreQueriesMySQL= MY PRE \n"
              "ExpData=SELECT 1\nExpDataMSSQL=SELECT 2\nExpHeader= SELECT 'H' \n"
              "ExpFooterMSSQL=SELECT 'F'\nExpGroups=2\nExpRepeatParent=True\n"
              "[3]\nExpName=Beta\n"
              "[5]\nExpName=Gamma\nExpCaption=Alpha list\n");
      f.close();
      exportcatalogue::CreateExportCatalogue(folder + "Export/exports.kvq", text);
    }
    // ListDefinitions() and LoadDefinition() take no path; they find the catalogue through this
    // global. The folder ends with a slash, as does the one set further down.
    gProgramFolder = folder;
    QList<CatalogueEntry> entries;
    QString error;
    QVERIFY2(ListDefinitions(&entries, &error), qPrintable(error));
    QStringList shown;
    for (const CatalogueEntry &e : entries) {
      shown << QStringLiteral("%1:%2").arg(e.text).arg(e.expID);
    }
    // Sorted by the shown text and, where that is equal, by id: 5 comes before 7 although 7 was
    // written first.
    QCOMPARE(shown.join(','), QString("Alpha list:5,Alpha list:7,Beta:3"));
    DefinitionLoad d;
    QVERIFY2(LoadDefinition(7, format, &d, &error), qPrintable(error));
    QCOMPARE(d.expName, QString("Zeta"));
    QCOMPARE(d.nameText, QString("Alpha list"));
    QCOMPARE(d.fileType, 14);
    QVERIFY(d.noExtension);
    QCOMPARE(d.ftpServer, QString("ftp.example"));
    QCOMPARE(d.ftpPassword, QString("PW"));
    QCOMPARE(d.scripts.preExport, pre);
    QCOMPARE(d.scripts.data, data);
    QCOMPARE(d.scripts.misc, misc);
    QVERIFY(!LoadDefinition(99, format, &d, &error));
    QVERIFY(error.contains("99"));
    // A catalogue that is not there is reported, not raised.
    gProgramFolder = mdrtest::scratchDir() + "/none/";
    QVERIFY(!ListDefinitions(&entries, &error));
    QVERIFY(error.contains("exports.kvq"));
  }

  void probeQuery() {
    // A placeholder for a value becomes two quotes, which inside the quotes around it make '''', a
    // valid SQL text of one quote. The line break turns into a space, and the blanks around
    // emptied placeholders stay. The condition (0=1) keeps rows from coming back while the columns
    // can still be described.
    const QString q = ProbeQuery("SELECT A, '{VALUE3}' AS V\r\nFROM T {WHEREEMPTY} {WHERE} "
                                 "{WHERE1} {ORDERBY}");
    QCOMPARE(q, QString("SELECT A, '''' AS V FROM T   WHERE (0=1) AND (0=1)  "));
    // Only the first WHERE gets the extra condition. The one behind UNION is unchanged, so the
    // second SELECT could still return rows.
    QCOMPARE(ProbeQuery("SELECT A FROM T WHERE B=1 UNION SELECT A FROM U where C=2"),
             QString("SELECT A FROM T WHERE (0=1) AND B=1 UNION SELECT A FROM U where C=2"));
  }

  void rowKinds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("format2");
    // Certain field names bring a width and zero padding of their own: custno gets 7 and RONo gets
    // 8. CUST_NO is not among them and takes the general 9 with "Pad Spaces". The name rule does
    // not reach type 2 either, where CUSTNO gets 6.
    QTest::newRow("custno") << "custno" << 3 << 4 << 2 << "Integer Number" << 7.0 << "Pad Zeros";
    QTest::newRow("RONo") << "RONo" << 3 << 4 << 2 << "Integer Number" << 8.0 << "Pad Zeros";
    QTest::newRow("CUST_NO") << "CUST_NO" << 3 << 4 << 2 << "Integer Number" << 9.0 << "Pad Spaces";
    QTest::newRow("small CUSTNO") << "CUSTNO" << 2 << 2 << 2 << "Integer Number" << 6.0
                                  << "Pad Spaces";
    // MarkupRate and LaborRate have fixed widths with three places, whatever default is passed: 2
    // is asked for here, yet 4.3 and 3.3 are expected.
    QTest::newRow("MarkupRate") << "MarkupRate" << 5 << 8 << 2 << "Decimal Number" << 4.3 << ".";
    QTest::newRow("LaborRate") << "LaborRate" << 131 << 19 << 2 << "Decimal Number" << 3.3 << ".";
    // The figure after the point in a width is the number of decimal places: a default of 2 gives
    // 9.2 and 3 gives 9.3. Currency ignores the default and stays at 9.2 even when 3 is passed.
    QTest::newRow("decimal, 2 places") << "Qty" << 5 << 8 << 2 << "Decimal Number" << 9.2 << ".";
    QTest::newRow("decimal, 3 places") << "Qty" << 5 << 8 << 3 << "Decimal Number" << 9.3 << ".";
    QTest::newRow("currency") << "Price" << 6 << 8 << 3 << "Currency Number" << 9.2 << ".";
    // 255 is the last size that counts as limited text, and the size itself becomes the width.
    // From 256 on the text is unlimited and the width is 0.
    QTest::newRow("text 255") << "T" << 202 << 255 << 2 << "Limited-Length Text" << 255.0 << "";
    QTest::newRow("text 256") << "T" << 202 << 256 << 2 << "Unlimited-Length Text" << 0.0 << "";
    QTest::newRow("memo") << "M" << 203 << 0 << 2 << "Unlimited-Length Text" << 0.0 << "";
    // A type that RowFor() does not know is shown by its bare number, and has neither a width nor
    // format lists.
    QTest::newRow("fixed text") << "C" << 129 << 10 << 2 << "129" << 0.0 << "";
    QTest::newRow("date") << "D" << 7 << 8 << 2 << "Date/Time" << 0.0 << "";
  }
  void rowKinds() {
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(int, places);
    QFETCH(QString, caption);
    QFETCH(double, width);
    QFETCH(QString, format2);
    RowDefaults defaults;
    defaults.decimalPlaces = places;
    const FieldRow r = RowFor({name, type, size}, defaults);
    QCOMPARE(r.typeCaption, caption);
    QCOMPARE(r.width, width);
    QCOMPARE(r.format2, format2);
    if (type == 7) {
      QCOMPARE(r.format1, QString("MM/DD/YYYY"));
      QCOMPARE(r.format2Items.size(), 33);
      QCOMPARE(r.format2Items.last(), QString("[ ]HH-MM-SS AM/PM"));
    }
    if (type == 129) {
      QVERIFY(!r.hasWidth && r.format1Items.isEmpty() && r.format2Items.isEmpty());
    }
  }

  // Widths typed, widths stored: within the box's range and places.
  void widths() {
    // The second argument is the upper limit, and its figure after the point limits the places:
    // under 16.4 the 7 in 9.7 is cut to 4, giving 9.4. Under 11 no places are allowed, so 5.5
    // becomes 5.0, while 3.3 fits under 9.8 and stays.
    QCOMPARE(WidthOnLeave(9.7, 16.4), 9.4);
    QCOMPARE(WidthOnLeave(5.5, 11), 5.0);
    QCOMPARE(WidthOnLeave(3.3, 9.8), 3.3);
    MemoryStore m;
    QList<FieldRow> rows = {RowFor({"Price", 6, 8}, {}), RowFor({"Qty", 3, 4}, {}),
                            RowFor({"A&B", 11, 2}, {}), RowFor({"Big", 6, 8}, {})};
    // Widths are stored in tenths: "150" loads as 15.0 and is saved as "150" again. Values outside
    // the range are moved to its ends: "5" would be 0.5 and becomes 1.0, "200" would be 20.0 and
    // becomes 16.4.
    m.options["FieldWidthPrice"] = "150";
    m.options["FieldWidthQty"] = "5";
    m.options["FieldWidthBig"] = "200";
    m.options["FieldExportA&B"] = "0";
    m.options["FieldFormat1A&B"] = "yes/no";
    LoadFieldRows(rows, m.access());
    QCOMPARE(rows[0].width, 15.0);
    QCOMPARE(rows[1].width, 1.0);
    QCOMPARE(rows[3].width, 16.4);
    QVERIFY(!rows[2].include);
    QCOMPARE(rows[2].format1, QString("YES/NO"));
    QCOMPARE(LoadFieldEOL(m.access()), 1);
    // Excel: the separator lists are not written.
    const auto writes = FieldWrites(rows, true, ftExcelXlsx, 0);
    // A row writes only the keys it has a use for. Qty keeps FieldFormat2 for its padding, Price
    // loses it because its list holds separators, and A&B has no width. The & stays in the key as
    // it is, and the line-break choice comes last.
    QCOMPARE(keysOf(writes).join(','),
             QString("FieldExportPrice,FieldTypePrice,FieldWidthPrice,FieldExportQty,FieldTypeQty,"
                     "FieldWidthQty,FieldFormat2Qty,FieldExportA&B,FieldTypeA&B,FieldFormat1A&B,"
                     "FieldExportBig,FieldTypeBig,FieldWidthBig,ExportFieldEOL"));
    setupkit::apply(m.access(), writes);
    QCOMPARE(m.options.value("FieldWidthPrice"), QString("150"));
    QCOMPARE(m.options.value("FieldExportA&B"), QString("0"));
    QCOMPARE(m.options.value("ExportFieldEOL"), QString("0"));
    // Fields not found: only the line-break choice.
    QCOMPARE(keysOf(FieldWrites(rows, false, 0, 2)), QStringList{"ExportFieldEOL"});
    // Changing the file type rebuilds the item list and also moves the chosen item: "Pad Spaces"
    // from the fixed width type may not remain selected once the type is tsv.
    ApplyFileType(rows[1], ftFixedWidth);
    QCOMPARE(rows[1].format2Items.first(), QString("Pad Spaces"));
    ApplyFileType(rows[1], ftTabTsv);
    QCOMPARE(rows[1].format2Items.first(), QString("No Padding"));
    QCOMPARE(rows[1].format2, QString("No Padding"));
  }

  // The column types come from the connection layer, also when the table
  // is empty and when every WHERE makes the result empty.
  void columnDiscovery_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << "access";
    QTest::newRow("MariaDB") << "mysql";
  }
  void columnDiscovery() {
    // The macro also supplies the local name backend, which the currency check below depends on.
    OPEN_BACKEND();
    gShopConnection.Execute("DELETE FROM Invoices");
    const QString query = "SELECT InvNo, InvCustName, InvDate, InvGrandTotal, InvPrintNotes FROM "
                          "Invoices {WHERE} {ORDERBY}";
    // The empty pass has to come first, as the row inserted in the second pass is not removed
    // again.
    for (bool empty : {true, false}) {
      if (!empty) {
        gShopConnection.Execute("INSERT INTO Invoices (InvNo,InvCustName) VALUES (1,'A')");
      }
      QList<FieldColumn> columns;
      QString error;
      QVERIFY2(DiscoverColumns(query, &columns, &error), qPrintable(error));
      QCOMPARE(columns.size(), 5);
      QStringList captions;
      for (const FieldColumn &c : columns) {
        captions << RowFor(c, {}).typeCaption;
      }
      // This is the size declared for the column, not the length of the data: the one name stored
      // is a single letter, and in the first pass there is none.
      QCOMPARE(columns.at(1).definedSize, 70);
      QCOMPARE(captions.at(0), QString("Integer Number"));
      QCOMPARE(captions.at(1), QString("Limited-Length Text"));
      QCOMPARE(captions.at(2), QString("Date/Time"));
      // DECIMAL(19,4) on the server, the embedded format's currency.
      QCOMPARE(captions.at(3),
               backend == "mysql" ? QString("Decimal Number") : QString("Currency Number"));
      QCOMPARE(captions.at(4), QString("Unlimited-Length Text"));
    }
    // A query that fails gives its error.
    QList<FieldColumn> columns;
    QString error;
    // Failure is reported by the return value together with a text, and the column list stays
    // empty, so a caller cannot take it for a result.
    QVERIFY(!DiscoverColumns("SELECT NoSuchColumn FROM Invoices", &columns, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(columns.isEmpty());
  }
};

// The test class with its Q_OBJECT is declared in a .cpp file, so the moc output has to be
// included at the end, after the class is complete.
MDR_TEST(tst_ExportSetupPages)
#include "tst_ExportSetupPages.moc"
