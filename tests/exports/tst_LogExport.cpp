// The process log exported to a folder in each file type and sent, zipped,
// to support by e-mail; and the log viewer's Export and Send buttons running
// the two on the offscreen platform.
#include "../app/AppFixture.h"
#include "ExportFixture.h"
#include "database/mod35Session.h"
#include "environment/MakerAddresses.h"
#include "environment/modMsgBox.h"
#include "exports/mod35ScheduledExports.h"
#include "logviewer/frmLogViewer.h"
#include "platform/mail/MimeMessage.h"
#include "platform/zip/ZipArchive.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace mod35ScheduledExports;
using namespace exporttest;

namespace {

// There is no end anchor, so the extension after the name is left for each test to check.
const QRegularExpression kLogName(QStringLiteral("^\\d{14}_MDRVavarazoRozezuvLog"));

// The single quotes around %4 stand in the statement itself, so QuoteSQLText has only to make the
// text fit between them; the row "O'Neil skipped" puts that to use. The message is filled in last,
// so a percent sign with a digit in it would not be taken for a place marker. LogErrNo is always 0
// and LogDetails always NULL.
void addLogRow(int process, int type, const QString &message) {
  exec(QStringLiteral("INSERT INTO VavarazoRozezuvLog (LogIUQID,LogDateTime,LogErrType,LogErrNo,"
                      "LogMessage,LogDetails) VALUES (%1,%2,%3,0,'%4',NULL)")
           .arg(process)
           .arg(mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now())))
           .arg(type)
           .arg(mod35General::QuoteSQLText(message)));
}

// Gives bare names in name order, without subfolders or dot files. A folder that does not exist
// gives an empty list, so a size check also catches an export that made no folder.
QStringList filesIn(const QString &folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Maps each unpacked file's name to its bytes. A failed unzip gives an empty map, so callers
// compare the keys before they take first().
QMap<QString, QByteArray> unzipped(const QByteArray &zipBytes) {
  const QString folder =
      QDir(mdrtest::scratchDir()).filePath(QUuid::createUuid().toString(QUuid::Id128).left(10));
  // Makes the outer folder as well, which the archive is then written into. The archive stays
  // outside "x", so it is not listed among its own contents.
  QDir().mkpath(folder + QStringLiteral("/x"));
  writeFile(folder + QStringLiteral("/in.zip"), zipBytes);
  mdr::zip::ZipArchive zip;
  zip.setZipFilename(folder + QStringLiteral("/in.zip"));
  zip.setUnzipToFolder(folder + QStringLiteral("/x"));
  QMap<QString, QByteArray> out;
  if (zip.unzip() == 0) {
    for (const QString &f : filesIn(folder + QStringLiteral("/x"))) {
      out[f] = readAll(folder + QStringLiteral("/x/") + f);
    }
  }
  return out;
}

// The messages the SMTP peer received with the support log's subject.
QList<mdr::mail::ParsedMail> supportMail() {
  QList<mdr::mail::ParsedMail> all;
  const QString dir = mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR") + QStringLiteral("/new");
  // The mails come in the order of their file names. sendsToSupport skips as many as it counted
  // before sending, which relies on newer mail sorting last.
  for (const QString &f : filesIn(dir)) {
    mdr::mail::ParsedMail m;
    mdr::mail::parseMail(readAll(dir + QLatin1Char('/') + f), m);
    if (m.subject == QLatin1String("MDR Vavarazo Rozezuv Log File")) {
      all << m;
    }
  }
  return all;
}

} // namespace

// Each test calls open() first, which leaves a log of four known rows and a new folder name in
// out_. The expected row counts and texts all follow from those four rows.
class tst_LogExport : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;
  // Only a path: open() does not make the folder, so the export has to. It has no separator at its
  // end.
  QString out_;

  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    // The log window runs while no process does.
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    // Rows already in the log would upset the exact counts. Of the four added here, process -1
    // selects all, 3 selects two, 0 and 12 one each, and 99 none. The types 0 to 3 are exported as
    // General, Warning, Data Error and Critical Error.
    exec(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
    addLogRow(0, 0, QStringLiteral("Program started"));
    addLogRow(3, 1, QStringLiteral("O'Neil skipped"));
    addLogRow(3, 3, QStringLiteral("Import failed"));
    addLogRow(12, 2, QStringLiteral("Bad row"));
    out_ =
        QDir(mdrtest::scratchDir())
            .filePath(QStringLiteral("log_") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    return true;
  }

  static void backends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }

private slots:
  // Qt Test runs this after every test and data row, failed ones too. The presenter must go
  // because viewerExportsAndSends installs one that refers to a list on its own stack.
  void cleanup() {
    gEmailMethod = 0;
    modMsgBox::setPresenter(nullptr);
    shop_.close();
  }

  // The first entry of "lines" is the whole heading line; each later one is a piece of text that
  // the row at the same position must contain. An empty list marks the types that are not compared
  // line by line.
  void exportsInEachType_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("process");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("lines"); // text files: the file's lines
    QTest::newRow("csv, all") << 0 << -1 << ".csv"
                              << QStringList{"\"LogKey\",\"ProcessID\",\"LogDateTime\",\"LogType\","
                                             "\"ErrNo\",\"Message\",\"Details\"",
                                             "General", "Warning", "Critical Error", "Data Error"};
    QTest::newRow("ssv, one process")
        << 13 << 3 << ".ssv"
        << QStringList{"\"LogKey\";\"ProcessID\";\"LogDateTime\";\"LogType\";\"ErrNo\";"
                       "\"Message\";\"Details\"",
                       "Warning", "Critical Error"};
    QTest::newRow("tab, system") << 12 << 0 << ".tab"
                                 << QStringList{"LogKey\tProcessID\tLogDateTime\tLogType\tErrNo\t"
                                                "Message\tDetails",
                                                "General"};
    // No row belongs to process 99, yet a file is expected, holding the heading alone.
    QTest::newRow("txt, no rows") << 6 << 99 << ".txt"
                                  << QStringList{"LogKey\tProcessID\tLogDateTime\tLogType\tErrNo\t"
                                                 "Message\tDetails"};
    QTest::newRow("xml") << 7 << 12 << ".xml" << QStringList();
    QTest::newRow("xls") << 3 << 12 << ".xls" << QStringList();
    QTest::newRow("xlsx") << 5 << 12 << ".xlsx" << QStringList();
    QTest::newRow("xlsb") << 4 << 12 << ".xlsb" << QStringList();
    QTest::newRow("no extension") << 11 << -1 << "" << QStringList();
  }
  void exportsInEachType() {
    QFETCH(int, fileType);
    QFETCH(int, process);
    QFETCH(QString, extension);
    QFETCH(QStringList, lines);
    QVERIFY(open(QStringLiteral("access")));
    if (fileType == 11) {
      // Type 11 gets its writer from the test: it only creates an empty file under the run's
      // temporary name, enough to check how a file without an extension is named and delivered.
      RegisterExportWriter(11, [] {
        QFile f(gExportRun().gExportTempFile);
        return f.open(QIODevice::WriteOnly);
      });
    }
    // A folder without its separator; an older file of the same name is replaced.
    QVERIFY(ProcessScheduledExport(-1, process, fileType, out_));
    UnregisterExportWriter(11);
    const QStringList files = filesIn(out_);
    QCOMPARE(files.size(), 1);
    QVERIFY2(kLogName.match(files[0]).hasMatch(), qPrintable(files[0]));
    // The fixed part of the name is 36 characters: 14 digits, the underscore and 21 letters. What
    // follows is the extension with its dot, or nothing for type 11.
    QCOMPARE(files[0].mid(36), extension);
    const QString path = out_ + QLatin1Char('/') + files[0];
    if (!lines.isEmpty()) {
      const QStringList got = fileLines(path);
      QCOMPARE(got.size(), lines.size());
      QCOMPARE(got[0], lines[0]);
      // Only a part of each row is compared, since its key and time differ from run to run.
      for (int i = 1; i < lines.size(); ++i) {
        QVERIFY2(got[i].contains(lines[i]), qPrintable(got[i]));
      }
    } else if (fileType == 7) {
      // Written as UTF-16 after its byte order mark.
      const QByteArray bytes = readAll(path);
      // Skips the two bytes of the mark and halves the rest, as fromUtf16 counts 16-bit units: 202
      // bytes give 100 units.
      const QString xml = QString::fromUtf16(
          reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
      QVERIFY2(xml.contains(QLatin1String("<LogType>Data Error</LogType>")), qPrintable(xml));
      // That message belongs to process 3, so finding it would mean the export for process 12 was
      // not filtered.
      QVERIFY(!xml.contains(QLatin1String("Import failed")));
    } else if (fileType == 4) {
      // A binary workbook package: its sheet part is records, not XML.
      QVERIFY(readAll(path).startsWith("PK\x03\x04"));
      // A zip archive keeps its entry names uncompressed, so the part's name can be found in the
      // raw bytes.
      QVERIFY(readAll(path).contains("xl/worksheets/sheet1.bin"));
    }
    QVERIFY(tempFiles().isEmpty());
  }

  // The log query runs on the server formats too.
  void logQueryOnEachBackend_data() { backends(); }
  void logQueryOnEachBackend() {
    OPEN_BACKEND();
    // The folder has its separator here, while exportsInEachType passes it without one; both forms
    // must work.
    QVERIFY(ProcessScheduledExport(-1, 3, 0, out_ + QLatin1Char('/')));
    const QStringList got = fileLines(out_ + QLatin1Char('/') + filesIn(out_).value(0));
    QCOMPARE(got.size(), 3);
    QVERIFY2(got[1].contains(QLatin1String(",3,")) && got[1].contains(QLatin1String("\"Warning\"")),
             qPrintable(got[1]));
    QVERIFY2(got[2].contains(QLatin1String("\"Critical Error\",0,\"Import failed\"")),
             qPrintable(got[2]));
  }

  void sendsToSupport() {
    if (mdrtest::peerEnv("MDR_PEER_SMTP_PORT").isEmpty()) {
      QSKIP("SMTP test peer not running");
    }
    QVERIFY(open(QStringLiteral("access")));
    useSmtpPeer();
    // The mail folder may hold log mails from earlier runs, so only those beyond this count are
    // examined.
    const int before = supportMail().size();
    // Key -2 mails the log where -1 writes it to a folder. File type 0 gives .csv in a folder, but
    // the mailed file is expected as .ssv with semicolons.
    QVERIFY(ProcessScheduledExport(-2, -1, 0, QString()));
    const QList<mdr::mail::ParsedMail> sent = supportMail().mid(before);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].to.value(0).address, makeraddresses::SupportEmail());
    QCOMPARE(sent[0].attachments.size(), 1);
    const QString zipName = sent[0].attachments[0].filename;
    QVERIFY2(kLogName.match(zipName).hasMatch() && zipName.endsWith(QLatin1String(".zip")),
             qPrintable(zipName));
    const QMap<QString, QByteArray> files = unzipped(sent[0].attachments[0].data);
    QCOMPARE(files.keys(), QStringList{zipName.chopped(4) + QStringLiteral(".ssv")});
    // Splitting at the line feed leaves the carriage return on each row, hence the one ending the
    // expected heading. The six pieces are the heading, four rows and the empty piece after the
    // last line feed.
    const QList<QByteArray> rows = files.first().split('\n');
    QCOMPARE(rows.value(0),
             QByteArray("\"LogKey\";\"ProcessID\";\"LogDateTime\";\"LogType\";\"ErrNo\";"
                        "\"Message\";\"Details\"\r"));
    QCOMPARE(rows.size(), 6); // four rows and the final line end
    QVERIFY(tempFiles().isEmpty());
  }

  void viewerExportsAndSends() {
    if (mdrtest::peerEnv("MDR_PEER_SMTP_PORT").isEmpty()) {
      QSKIP("SMTP test peer not running");
    }
    QVERIFY(open(QStringLiteral("access")));
    useSmtpPeer();
    QStringList boxes;
    // Answers every box with OK at once, so no box waits for a user, and keeps its text for the
    // comparisons below.
    modMsgBox::setPresenter([&](const QString &prompt, int, const QString &) {
      boxes << prompt;
      return int(modMsgBox::IDOK);
    });
    logviewer::LogViewerContext ctx;
    ctx.shop = gShopConnection;
    ctx.read = gShopReadConnection;
    ctx.exportLog = [](int key, int process, int fileType, const QString &folder) {
      return ProcessScheduledExport(key, process, fileType, folder);
    };
    QStringList statuses;
    ctx.setStatusText = [&](const QString &t) { statuses << t; };
    // Declared after the lists that its callbacks write to, so it is destroyed before them.
    logviewer::frmLogViewer w(ctx);
    w.show();
    w.activateLog();
    w.tabs()->setCurrentIndex(1);
    QVERIFY(w.exportButton()->isVisible());
    QVERIFY(w.exportButton()->isEnabled());
    // The list position is not the file type code: .xlsx is item 4 here but type 5 for the export,
    // and 4 is .xlsb. The file name checked below shows that the viewer translates it.
    QCOMPARE(w.fileTypeList()->itemText(4), QStringLiteral("Microsoft Excel (.xlsx)"));
    w.fileTypeList()->setCurrentIndex(4);
    w.folderField()->setFocus();
    // The spaces must be gone from the field after the click, and the file must arrive in the
    // folder without them.
    w.folderField()->setText(QStringLiteral("  ") + out_ + QStringLiteral("  "));
    QTest::mouseClick(w.exportButton(), Qt::LeftButton);
    QCOMPARE(boxes, QStringList{"Completed exporting log file."});
    QCOMPARE(w.folderField()->text(), out_);
    QCOMPARE(statuses, (QStringList{"Starting Process...", "Idle..."}));
    const QStringList files = filesIn(out_);
    QCOMPARE(files.size(), 1);
    QVERIFY(files[0].endsWith(QLatin1String(".xlsx")));

    // While the queue runner holds its lock nothing is exported.
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IQ"), 0), qint32(rlrObtained));
    // The boxes are compared as a whole list, so it is emptied before each click.
    boxes.clear();
    QTest::mouseClick(w.exportButton(), Qt::LeftButton);
    QCOMPARE(boxes, QStringList{"Please try again when no other processes are running."});
    mod35Session::ReleaseRecordLock(QStringLiteral("IQ"), 0);

    w.tabs()->setCurrentIndex(2);
    QVERIFY(w.sendButton()->isVisible());
    QVERIFY(w.sendButton()->isEnabled());
    const int before = supportMail().size();
    boxes.clear();
    QTest::mouseClick(w.sendButton(), Qt::LeftButton);
    QCOMPARE(boxes, QStringList{"Completed sending export file to Mendora Technical Support."});
    QCOMPARE(supportMail().size(), before + 1);

    // With the mail method back at 0 the same button must report failure instead of completion.
    gEmailMethod = 0;
    boxes.clear();
    QTest::mouseClick(w.sendButton(), Qt::LeftButton);
    QCOMPARE(boxes, QStringList{"Unable to send the export file to Mendora Technical Support."});
  }
};

// The moc output has to be included after the class, because a Q_OBJECT class is declared in this
// source file and not in a header.
MDR_TEST(tst_LogExport)
#include "tst_LogExport.moc"
