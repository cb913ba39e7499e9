// The end of an export run against real files and peers: the folder
// delivery with each exists action and the trigger-file modes, compression,
// the .xlsx workbook read back, and a POP3-triggered export delivered zipped
// to the FTP folder and by e-mail, with the trigger e-mail consumed only
// once its run has succeeded.
#include "../app/AppFixture.h"
#include "ExportFixture.h"
#include "app/ProcessStop.h"
#include "environment/clsEncryptionLegacy.h"
#include "exports/mod35ScheduledExports.h"
#include "platform/mail/MimeMessage.h"
#include "platform/service/StopSignal.h"
#include "platform/zip/ZipArchive.h"

#include <QScopeGuard>
#include <QTest>
#include <QXmlStreamReader>
#include <csignal>

using namespace mod35ScheduledExports;
using namespace exporttest;

namespace {

// The fixed order lets the tests expect Smith in the first data row and Brown in the second, down
// to the exact bytes of the file.
const QString kQuery = QStringLiteral("SELECT CustNo,CustName FROM Customers WHERE CustNo>0 "
                                      "ORDER BY CustNo");

// Files only, sorted by name. A folder that does not exist gives an empty list, so a run that
// delivered nothing can be checked even when it never made its folder.
QStringList filesIn(const QString &folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The entries of an archive unpacked into a new folder: name to contents.
QMap<QString, QByteArray> unzipped(const QString &zipPath, const QString &password) {
  // Ten hex digits of a new UUID name the folder, so the entries of two archives unpacked by one
  // test never mix.
  const QString folder =
      QDir(mdrtest::scratchDir()).filePath(QUuid::createUuid().toString(QUuid::Id128).left(10));
  QDir().mkpath(folder);
  mdr::zip::ZipArchive zip;
  zip.setZipFilename(zipPath);
  zip.setUnzipToFolder(folder);
  zip.setEncryptionPassword(password);
  QMap<QString, QByteArray> out;
  // Any result but 0 is answered with an empty map, which is what compressedDelivery() expects for
  // a wrong password.
  if (zip.unzip() != 0) {
    return out;
  }
  // Only files directly in the folder are read; an entry unpacked into a subfolder would not show
  // up in the map.
  for (const QString &f : filesIn(folder)) {
    out[f] = readAll(folder + QLatin1Char('/') + f);
  }
  return out;
}

// The cells of the first worksheet of a workbook: reference to its value,
// "s:" before a text, "n:" before a number, "b:" before a Boolean.
QMap<QString, QString> sheetCells(const QString &xlsx) {
  const QString folder =
      QDir(mdrtest::scratchDir()).filePath(QUuid::createUuid().toString(QUuid::Id128).left(10));
  QDir().mkpath(folder);
  mdr::zip::ZipArchive zip;
  zip.setZipFilename(xlsx);
  zip.setUnzipToFolder(folder);
  // The worksheet is read by its path inside the package, so the subfolders must survive the
  // unpacking.
  zip.setPreservePaths(true);
  QMap<QString, QString> cells;
  if (zip.unzip() != 0) {
    return cells;
  }
  QXmlStreamReader xml(readAll(folder + QStringLiteral("/xl/worksheets/sheet1.xml")));
  QString ref, type;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) {
      continue;
    }
    // The reference and type stand on the cell element, while its value follows in a nested
    // element, so both are kept until that one is reached.
    if (xml.name() == QLatin1String("c")) {
      ref = xml.attributes().value(QLatin1String("r")).toString();
      type = xml.attributes().value(QLatin1String("t")).toString();
    } else if (xml.name() == QLatin1String("t") || xml.name() == QLatin1String("v")) {
      // Whatever is neither a text nor a Boolean type counts as a number, including a cell with no
      // type attribute at all.
      const QString kind = type == QLatin1String("inlineStr") || type == QLatin1String("str")
                               ? QStringLiteral("s:")
                           : type == QLatin1String("b") ? QStringLiteral("b:")
                                                        : QStringLiteral("n:");
      // Reading the text also moves the reader to the end of the element, and the loop goes on
      // from there.
      cells[ref] = kind + xml.readElementText();
    }
  }
  return cells;
}

} // namespace

// The tests share one pattern: openShop() lays down a plain CSV export, the test changes single
// options or memos, ProcessScheduledExport() runs it, and then the folder, the log and the
// leftover work files are checked. The state lies in the shop database and in program globals, so
// cleanup() has to undo both before the next data row.
class tst_ExportDelivery : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;
  // openShop() only composes this path and stores it as the destination. folderDelivery() makes
  // the folder itself because it needs old files in it; the other tests leave that to the export.
  QString out_;

  void openShop() {
    QVERIFY(shop_.open(QStringLiteral("access")));
    // These are globals of the program and not part of the shop, so closing the shop would not
    // reset them; cleanup() does.
    gCurrentProcessID = 7;
    gCurrentProcessLogLevel = 2;
    // A new name for each call keeps one data row from finding the files another has delivered.
    out_ =
        QDir(mdrtest::scratchDir())
            .filePath(QStringLiteral("out_") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    exec(QStringLiteral("INSERT INTO ScheduledExports (ExpKey,ExpName,ExpDesc) VALUES (%1,"
                        "'Customers','Customer list')")
             .arg(kKey));
    // These two customers are the whole expected content: two CSV lines, or rows 2 and 3 of a
    // worksheet.
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (1,'Smith')"));
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (2,'Brown')"));
    memo(QStringLiteral("ScriptDataExportQuery"), kQuery);
    // The base setup delivers Out.csv to the folder out_. Tests set their own options after this
    // call, since whatever is stored here would otherwise replace them.
    option(QStringLiteral("DestinationType"), QStringLiteral("0"));
    option(QStringLiteral("DestinationDiskFolder"), out_);
    option(QStringLiteral("ExportFileName"), QStringLiteral("Out"));
    option(QStringLiteral("ExportFileExtension"), QStringLiteral("csv"));
  }

  // Compares whole log lines, so the text must include any prefix such as "Critical Error: ". The
  // caller gets an empty string for a line that is there, and otherwise the log itself to show as
  // the failure message.
  QString verifyLogHas(const QString &line) {
    const QStringList log = logLines();
    return log.contains(line) ? QString() : log.join(QLatin1Char('\n'));
  }

private slots:
  // Qt Test runs this after every test function and every data row, failed ones too. That is why
  // the writer for type 11 is removed here: compressesEmptyFile() may leave early on a failed
  // check.
  void cleanup() {
    UnregisterExportWriter(11);
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    gEmailMethod = 0;
    shop_.close();
  }

  // The exists actions as the rows show them: 1 refuses the export, 2 replaces the old files, 0
  // does neither and fails when the file is to be put in place. The %1 in a log line stands for
  // the delivery folder, and an empty line means the log is not checked.
  void folderDelivery_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("before"); // files already in the folder
    QTest::addColumn<QString>("triggerName");
    QTest::addColumn<QString>("triggerExt");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("line");
    const QStringList none;
    QTest::newRow("new file") << 1 << none << ""
                              << "" << true << QStringList{"Out.csv"} << "";
    QTest::newRow("abort on export")
        << 1 << QStringList{"Out.csv"} << ""
        << "" << false << QStringList{"Out.csv"}
        << "Aborting Export: The export file \"Out.csv\" already exists in \"%1/\"";
    // Both files are in the way here, and the line looked for is the one about the trigger file.
    QTest::newRow("abort on trigger first")
        << 1 << QStringList{"Out.csv", "Ready.trg"} << "Ready"
        << "trg" << false << QStringList{"Out.csv", "Ready.trg"}
        << "Aborting Export: The trigger file \"Ready.trg\" already exists in \"%1/\"";
    QTest::newRow("overwrite both") << 2 << QStringList{"Out.csv", "Ready.trg"} << "Ready"
                                    << "trg" << true << QStringList{"Out.csv", "Ready.trg"}
                                    << "The export file \"Out.csv\" already exists in \"%1/\"";
    // Unlike action 1 this ends with a critical error rather than "Aborting Export", but the old
    // file survives in both cases.
    QTest::newRow("no action keeps the old file")
        << 0 << QStringList{"Out.csv"} << ""
        << "" << false << QStringList{"Out.csv"}
        << "Critical Error: File already exists: %1/Out.csv";
    // With an extension and no name there is no separate trigger file: the export itself is
    // renamed, so Out.csv must be gone and Out.ok holds the data.
    QTest::newRow("trigger extension only")
        << 1 << none << ""
        << "ok" << true << QStringList{"Out.ok"}
        << "Renaming export file \"Out.csv\" to trigger file \"Out.ok\"";
    // The placeholder takes over the whole name: the x before it is dropped, giving Out.done and
    // not xOut.done.
    QTest::newRow("trigger named as the export")
        << 1 << none << "x{SameAsExportFile}"
        << "done" << true << QStringList{"Out.csv", "Out.done"}
        << "Moving trigger file \"Out.done\" to \"%1/\"";
    // The name resolves to Out and the extension is csv, so the trigger would be Out.csv, the
    // export itself. The run is refused and the folder stays empty.
    QTest::newRow("trigger is the export file")
        << 1 << none << "{SameAsExportFile}"
        << "csv" << false << none
        << "Critical Error: The trigger file name \"Out.csv\" is the name of the export file "
           "itself";
  }
  void folderDelivery() {
    QFETCH(int, action);
    QFETCH(QStringList, before);
    QFETCH(QString, triggerName);
    QFETCH(QString, triggerExt);
    openShop();
    QDir().mkpath(out_);
    for (const QString &f : before) {
      // The old content cannot be mistaken for an export, which begins with the quoted CustNo
      // heading.
      writeFile(out_ + QLatin1Char('/') + f, "old");
    }
    option(QStringLiteral("ExportFileExistsAction"), QString::number(action));
    option(QStringLiteral("ExportTriggerFileName"), triggerName);
    option(QStringLiteral("ExportTriggerFileExtension"), triggerExt);
    const bool ok = ProcessScheduledExport(kKey, -1, 0, QString());
    QTEST(ok, "ok");
    QTEST(filesIn(out_), "after");
    QFETCH(QString, line);
    if (!line.isEmpty()) {
      const QString missing = verifyLogHas(line.arg(out_));
      QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }
    // A delivered export is the new file; a refused one leaves the old alone.
    const QString delivered =
        out_ + QStringLiteral("/") +
        (triggerName.isEmpty() && !triggerExt.isEmpty() ? "Out.ok" : "Out.csv");
    // The row whose trigger is the export file delivers nothing, so there is no content to look
    // at.
    if (QFileInfo::exists(delivered)) {
      // The comparison works both ways: a successful run must have written the heading, and a
      // refused one must have left a file without it.
      QCOMPARE(readAll(delivered).startsWith("\"CustNo\""), ok);
    }
    // The trigger file sorts after Out.csv in each of these rows (Out.done, Ready.trg), so the
    // last name is the trigger. Size 0 also proves that the three bytes of an old Ready.trg were
    // replaced.
    if (ok && !triggerName.isEmpty()) {
      QCOMPARE(QFileInfo(out_ + QLatin1Char('/') + filesIn(out_).last()).size(), 0);
    }
    QVERIFY2(tempFiles().isEmpty(), qPrintable(tempFiles().join(' ')));
  }

  // The program's stop while the file is written: the run leaves between
  // two records as a crash there would (nothing delivered, no post-export
  // query, the work file removed) and says that it stopped early, with no
  // critical line; the next run writes and delivers the export whole.
  void stopWhileWritingTheFile() {
    openShop();
    // The inserted country is a marker: counting it later tells whether the post-export queries
    // ran, and how often.
    memo(QStringLiteral("ScriptPostExportQueries"),
         QStringLiteral("EXECUTE=INSERT INTO Countries (Country) VALUES ('POST')"));
    // SIGTERM ends a process by default, so the stop handling is set up before the signal is
    // raised below.
    service::onStopRequest([] {});
    // A failed check returns from the test at once; the guard still resets the stop state then, so
    // that it does not reach the tests that follow.
    const auto reset = qScopeGuard([] {
      service::onStopRequest([] {});
      processstop::clearStoppedEarly();
    });
    ::raise(SIGTERM);
    // The flag is cleared after the signal, so finding it set further down can only come from the
    // export run.
    processstop::clearStoppedEarly();
    QVERIFY(!ProcessScheduledExport(kKey, -1, 0, QString()));
    QVERIFY(processstop::stoppedEarly());
    QVERIFY(filesIn(out_).isEmpty());
    QVERIFY2(tempFiles().isEmpty(), qPrintable(tempFiles().join(' ')));
    // Runs the query anew at each call, since the count is needed after the stopped run and again
    // after the complete one.
    auto posts = [] {
      return rt::CLng(
          gShopConnection
              .OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM Countries WHERE Country='POST'"))
              .value(0));
    };
    QCOMPARE(posts(), 0);
    const QString missing =
        verifyLogHas(QStringLiteral("The export stops here as the program ends; the next run "
                                    "writes it again"));
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    for (const QString &l : logLines()) {
      QVERIFY2(!l.contains(QLatin1String("Critical")), qPrintable(l));
    }
    // The stop state has to be reset before the second run, or that run would stop in the same
    // way.
    service::onStopRequest([] {});
    processstop::clearStoppedEarly();
    QVERIFY(ProcessScheduledExport(kKey, -1, 0, QString()));
    QVERIFY(!processstop::stoppedEarly());
    QCOMPARE(filesIn(out_), QStringList{"Out.csv"});
    QVERIFY(readAll(out_ + QStringLiteral("/Out.csv")).contains("Brown"));
    // Exactly one marker: the stopped run added none, and the complete run executed the query
    // once.
    QCOMPARE(posts(), 1);
  }

  void compressedDelivery() {
    openShop();
    option(QStringLiteral("ExportFileCompression"), QStringLiteral("1"));
    // The option holds the password in its encrypted form, while the archive is opened below with
    // the plain one.
    option(QStringLiteral("ExportZipPassword"), gEncryptionLegacy().EncryptPassword("s3cret"));
    QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
    // Only the archive is delivered; the Out.csv it was made from must not lie beside it.
    QCOMPARE(filesIn(out_), QStringList{"Out.zip"});
    const QMap<QString, QByteArray> entries = unzipped(out_ + "/Out.zip", "s3cret");
    QCOMPARE(entries.keys(), QStringList{"Out.csv"});
    // The bytes are compared exactly: headings and texts in quotes, numbers bare, and CRLF after
    // every line, the last included.
    QCOMPARE(entries.value("Out.csv"), QByteArray("\"CustNo\",\"CustName\"\r\n1,\"Smith\"\r\n"
                                                  "2,\"Brown\"\r\n"));
    QVERIFY(unzipped(out_ + "/Out.zip", "wrong").isEmpty());
    QVERIFY(!logLines()
                 .filter(QRegularExpression("^File compressed from .* of original size$"))
                 .isEmpty());
    QVERIFY(tempFiles().isEmpty());
  }

  // An empty export file is compressed without a ratio in its size line.
  void compressesEmptyFile() {
    openShop();
    option(QStringLiteral("ExportFileType"), QStringLiteral("11"));
    option(QStringLiteral("ExportFileCompression"), QStringLiteral("1"));
    // Takes the place of a writer for type 11: opening the work file for writing creates it, and
    // closing it unwritten leaves 0 bytes.
    RegisterExportWriter(11, [] {
      QFile f(gExportRun().gExportTempFile);
      return f.open(QIODevice::WriteOnly);
    });
    QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
    const QStringList size = logLines().filter(QStringLiteral("File compressed from 0 B to "));
    QCOMPARE(size.size(), 1);
    // A percentage of 0 bytes cannot be worked out, so the line must carry sizes only.
    QVERIFY(!size[0].contains('%'));
    QCOMPARE(unzipped(out_ + "/Out.zip", QString()).value("Out.csv"), QByteArray());
  }

  void excelWorkbook() {
    openShop();
    option(QStringLiteral("ExportFileType"), QStringLiteral("5"));
    option(QStringLiteral("ExportFileExtension"), QStringLiteral("xlsx"));
    // Each column tries one rule: a run of five underscores in a heading becomes a single one, a
    // text of digits keeps its leading zeros, and the record counter is filled in per row.
    memo(QStringLiteral("ScriptDataExportQuery"),
         QStringLiteral("SELECT CustNo,CustName AS Customer_____Name,'00123' AS Code,"
                        "'{RECORDCOUNT}' AS Pos FROM Customers WHERE CustNo>0 ORDER BY CustNo"));
    QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
    const QMap<QString, QString> cells = sheetCells(out_ + "/Out.xlsx");
    QCOMPARE(cells.value("A1"), QStringLiteral("s:CustNo"));
    QCOMPARE(cells.value("B1"), QStringLiteral("s:Customer_Name"));
    QCOMPARE(cells.value("A2"), QStringLiteral("n:1"));
    QCOMPARE(cells.value("B3"), QStringLiteral("s:Brown"));
    QCOMPARE(cells.value("C2"), QStringLiteral("s:00123"));
    // The counter is 2 on the second record, and it arrives as a number although the query writes
    // it as a quoted text.
    QCOMPARE(cells.value("D3"), QStringLiteral("n:2"));
    // Four columns by three rows, heading included, make 12 cells; a stray or missing one would
    // change the count.
    QCOMPARE(cells.size(), 12);
  }

  // Far more columns than two letters name.
  void excelWideWorkbook() {
    openShop();
    option(QStringLiteral("ExportFileType"), QStringLiteral("5"));
    option(QStringLiteral("ExportFileExtension"), QStringLiteral("xlsx"));
    QStringList columns;
    // One letter names 26 columns and two name 676 more, so column 702 is ZZ and 703 is AAA; 705
    // is therefore AAC. Both %1 marks take the number, as in "705 AS C705".
    for (int i = 1; i <= 705; ++i) {
      columns << QStringLiteral("%1 AS C%1").arg(i);
    }
    memo(QStringLiteral("ScriptDataExportQuery"), QStringLiteral("SELECT ") + columns.join(',') +
                                                      QStringLiteral(" FROM Customers WHERE "
                                                                     "CustNo=1"));
    QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
    const QMap<QString, QString> cells = sheetCells(out_ + "/Out.xlsx");
    QCOMPARE(cells.value("ZZ1"), QStringLiteral("s:C702"));
    QCOMPARE(cells.value("AAC1"), QStringLiteral("s:C705"));
    QCOMPARE(cells.value("AAC2"), QStringLiteral("n:705"));
  }

  // The other Excel forms of the setup are delivered: a .xlsb package, a
  // workbook from an empty one when the template is missing (after its
  // warning), a compound file holding the encrypted workbook; no scratch
  // file is left behind.
  void excelFormsDelivered_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("extension");
    // The bytes the delivered file must begin with. They tell the forms apart where the extension
    // cannot: the password row is also named .xlsx but does not begin with PK.
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("xls") << "ExportFileType"
                         << "3"
                         << "xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    QTest::newRow("xlsb") << "ExportFileType"
                          << "4"
                          << "xlsb" << QByteArray("PK\x03\x04");
    QTest::newRow("template") << "ScriptMisc"
                              << "XLSTemplateFile=NoSuchQuote.xltx"
                              << "xlsx" << QByteArray("PK\x03\x04");
    QTest::newRow("password") << "ExportFilePassword"
                              << "pw"
                              << "xlsx" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  }
  void excelFormsDelivered() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, extension);
    QFETCH(QByteArray, magic);
    openShop();
    // Set first, so that the rows naming ExportFileType put their own type over it and the other
    // rows keep 5.
    option(QStringLiteral("ExportFileType"), QStringLiteral("5"));
    option(QStringLiteral("ExportFileExtension"), extension);
    // The template setting is a line of the ScriptMisc memo and the password must be stored
    // encrypted; the remaining rows are plain options.
    if (name == QLatin1String("ScriptMisc")) {
      memo(name, value);
    } else if (name == QLatin1String("ExportFilePassword")) {
      option(name, gEncryptionLegacy().EncryptPassword(value));
    } else {
      option(name, value);
    }
    QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
    QCOMPARE(filesIn(out_), QStringList{"Out." + extension});
    QVERIFY(readAll(out_ + "/Out." + extension).startsWith(magic));
    QVERIFY(tempFiles().isEmpty());
    if (name == QLatin1String("ScriptMisc")) {
      QVERIFY(logLines().join('\n').contains(
          QLatin1String("Warning: Unable to find the following Excel template file:")));
    }
  }
};

// The class is declared in a source file, so the generated meta-object code has to be included
// below, after the class.
MDR_TEST(tst_ExportDelivery)
#include "tst_ExportDelivery.moc"
