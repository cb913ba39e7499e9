// The Excel writer's workbooks read back by readers that share nothing with
// it: openpyxl for .xlsx and template-based workbooks, LibreOffice
// (headless) for .xlsb, xlrd for .xls, msoffcrypto-tool to take off a
// password to open.
// One fixture export with every field class, a group with header and
// footer rows and parent/child rows is compared cell by cell: value, type,
// the "@" texts, dates, bold rows and fitted widths.
#include "../app/AppFixture.h"
#include "core/RegionalProvider.h"
#include "environment/DesktopHooks.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/modMsgBox.h"
#include "exports/ExcelPackage.h"
#include "exports/ExportWriterFrame.h"
#include "exports/mod35ScheduledExports.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QXmlStreamReader>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace mod35ScheduledExports;

namespace {

const int kProcessId = 7;

QString python() {
  // The system's interpreter, where the Debian packages of the readers are.
  return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                               : QStringLiteral("python3");
}

QString reader() {
  return QStringLiteral(MDR_SOURCE_DIR "/tests/exports/workbook_reader.py");
}

QJsonObject runReader(const QStringList &args) {
  QProcess p;
  p.start(python(), QStringList{reader()} + args);
  p.waitForFinished(300000);
  const QByteArray out = p.readAllStandardOutput();
  if (p.exitCode() != 0) {
    qWarning("%s", p.readAllStandardError().constData());
  }
  return QJsonDocument::fromJson(out).object();
}

// The workbook form of an Excel file type, as the reader names it.
QString formName(int fileType) {
  return fileType == 3   ? QStringLiteral("xls")
         : fileType == 4 ? QStringLiteral("xlsb")
                         : QStringLiteral("xlsx");
}

// An expected cell: type (openpyxl's s, n, b, d), value, number format
// ("@", "General", or "date" for any date format) and bold.
struct Expect {
  QString type;
  QJsonValue value;
  QString format;
  bool bold = false;
};

QList<QStringList> logLines() {
  QList<QStringList> lines;
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT LogMessage, LogErrType, LogDetails FROM VavarazoRozezuvLog "
                     "ORDER BY LogKey"));
  for (; !rs.Eof(); rs.MoveNext()) {
    // A long line keeps its whole text in the details.
    const QString details = rt::TextOf(rs.value(2));
    lines << QStringList{details.isEmpty() ? rt::TextOf(rs.value(0)) : details,
                         rt::TextOf(rs.value(1))};
  }
  return lines;
}

} // namespace

class tst_ExcelWorkbooks : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  QString out_;
  QStringList boxes_;

  // The fixture export: group G (not written), parent column PartNo, child
  // columns Qty..Note; header and footer rows per group.
  ExportRunState &prepare(int fileType, const QString &extension) {
    ExportRunState &s = gExportRun();
    s.clear();
    s.gExportFileType = fileType;
    s.gExportRecordset = gShopConnection.OpenReadOnly(QStringLiteral(
        "SELECT G, PartNo, Qty, Price, InStock, Sold, Note FROM W ORDER BY K"));
    const int n = s.gExportRecordset.FieldCount();
    s.gExportFieldIncluded = QList<bool>(n + 1, true);
    s.gExportGroupColumns = 1;
    s.gExportGroupSpacing = 0; // behaves as 1
    s.gExportFirstChildColumn = 3;
    s.gExportLastChildColumn = 7;
    s.gExportHeaderQuery = QStringLiteral("SELECT HT, HN FROM GH ORDER BY K");
    s.gExportFooterQuery = QStringLiteral("SELECT FT FROM GF ORDER BY K");
    s.gExportTempFolder = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("excel")) + '/';
    QDir(s.gExportTempFolder).removeRecursively();
    QDir().mkpath(s.gExportTempFolder);
    out_ = s.gExportTempFolder + QUuid::createUuid().toString(QUuid::Id128).left(8) + extension;
    s.gExportTempFile = out_;
    return s;
  }

  static QMap<QString, Expect> fixtureCells(int top = 0) {
    auto at = [top](const char *column, int row) {
      return QLatin1String(column) + QString::number(row + top);
    };
    QMap<QString, Expect> e;
    const char *captions[] = {"PartNo", "Qty", "Price", "InStock", "Sold", "Note"};
    const char *columns[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; ++i) {
      e[at(columns[i], 1)] = {"s", QString::fromLatin1(captions[i]), "General", true};
    }
    // Row 2 empty (group spacing), row 3 the header of group A.
    e[at("A", 3)] = {"s", "Group A", "@", true};
    e[at("B", 3)] = {"n", 7, "General", true};
    e[at("A", 4)] = {"s", "00123", "@", false};
    e[at("B", 4)] = {"n", 1, "General", false};
    e[at("C", 4)] = {"n", 1.5, "General", false};
    e[at("D", 4)] = {"b", true, "General", false};
    e[at("E", 4)] = {"d", "2024-03-05T00:00:00", "date", false};
    e[at("F", 4)] = {"n", 1, "General", false}; // {RECORDCOUNT}: the record's number
    // Same parent: PartNo left empty.
    e[at("B", 5)] = {"n", 2, "General", false};
    e[at("C", 5)] = {"n", -2.25, "General", false};
    e[at("D", 5)] = {"b", false, "General", false};
    e[at("E", 5)] = {"d", "2024-03-05T14:30:00", "date", false};
    e[at("F", 5)] = {"s", "x{RECORDCOUNT}", "@", false};
    e[at("A", 6)] = {"s", "End A", "@", false};
    // Row 7 empty, row 8 the header of group B.
    e[at("A", 8)] = {"s", "Group B", "@", true};
    e[at("B", 8)] = {"n", 8, "General", true};
    e[at("A", 9)] = {"s", "Line1\nLine2", "@", false};
    e[at("B", 9)] = {"n", 3, "General", false};
    e[at("D", 9)] = {"b", true, "General", false};
    e[at("B", 10)] = {"n", 4, "General", false};
    e[at("D", 10)] = {"b", false, "General", false};
    // A time of day alone: its text.
    e[at("E", 10)] = {"s", "10:30:00 AM", "General", false};
    e[at("A", 11)] = {"s", "End B", "@", false};
    return e;
  }

  static QMap<QString, Expect> general(QMap<QString, Expect> e) {
    for (Expect &x : e) {
      if (x.format == QLatin1String("date")) {
        // Under General a date is its day number.
        x.type = QStringLiteral("n");
        x.value = x.value.toString().endsWith(QLatin1String("14:30:00")) ? 45356 + 14.5 / 24
                                                                         : 45356.0;
      }
      x.format = QStringLiteral("General");
    }
    return e;
  }

  // Cell by cell: every expected cell, and no other cell with a value;
  // without looks, the values alone (not their formats and boldness).
  static void compareCells(const QJsonObject &book, const QMap<QString, Expect> &expected,
                           const QStringList &ignore = {}, bool looks = true) {
    const QJsonObject cells = book.value(QLatin1String("cells")).toObject();
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      const QJsonArray got = cells.value(it.key()).toArray();
      QVERIFY2(!got.isEmpty(), qPrintable(it.key() + QStringLiteral(" missing")));
      if (it->type == QLatin1String("b") && got[0].toString() == QLatin1String("f")) {
        // LibreOffice keeps a truth value as its formula.
        QCOMPARE(got[1].toString(),
                 it->value.toBool() ? QStringLiteral("=TRUE()") : QStringLiteral("=FALSE()"));
        continue;
      }
      QCOMPARE(got[0].toString() + ' ' + it.key(), it->type + ' ' + it.key());
      if (it->value.isDouble()) {
        QVERIFY2(qAbs(got[1].toDouble() - it->value.toDouble()) < 1e-9,
                 qPrintable(it.key() + ": " + QString::number(got[1].toDouble())));
      } else {
        QCOMPARE(got[1].toVariant(), it->value.toVariant());
      }
      if (!looks) {
        continue;
      }
      const QString format = got[2].toString();
      if (it->format == QLatin1String("date")) {
        QVERIFY2(format != QLatin1String("General") && format != QLatin1String("@"),
                 qPrintable(it.key() + ": " + format));
      } else {
        QCOMPARE(format + ' ' + it.key(), it->format + ' ' + it.key());
      }
      QCOMPARE(got[3].toBool(), it->bold);
    }
    for (auto it = cells.begin(); it != cells.end(); ++it) {
      const QJsonArray got = it.value().toArray();
      if (!expected.contains(it.key()) && !ignore.contains(it.key()) && !got[1].isNull()) {
        QFAIL(qPrintable(QStringLiteral("unexpected cell ") + it.key() + ": " +
                         got[1].toVariant().toString()));
      }
    }
  }

  static void compareWidths(const QJsonObject &book, double tolerance) {
    const QJsonObject widths = book.value(QLatin1String("widths")).toObject();
    // Fitted to the longest value of each column, captions included.
    const QMap<QString, double> expected{{"A", 11 * 1.1 + 1}, {"B", 3 * 1.1 + 1},
                                         {"C", 5 * 1.1 + 1},  {"D", 7 * 1.1 + 1},
                                         {"E", 19 * 1.1 + 1}, {"F", 14 * 1.1 + 1}};
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      QVERIFY2(qAbs(widths.value(it.key()).toDouble() - it.value()) <= tolerance,
               qPrintable(it.key() + ": " + QString::number(widths.value(it.key()).toDouble())));
    }
  }

  bool writeWorkbook() {
    const ExportWriter *writer = FindExportWriter(gExportRun().gExportFileType);
    return writer && (*writer)();
  }

private slots:
  void initTestCase() {
    regional_ = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US"));
    QVERIFY(shop_.open(QStringLiteral("access")));
    gCurrentProcessID = kProcessId;
    gCurrentProcessLogLevel = 2;
    gShopConnection.Execute(QStringLiteral(
        "CREATE TABLE W (K LONG, G TEXT(50), PartNo TEXT(100), Qty LONG, Price DOUBLE, "
        "InStock YESNO, Sold DATETIME, Note MEMO)"));
    gShopConnection.Execute(QStringLiteral(
        "INSERT INTO W VALUES (1,'A','00123',1,1.5,TRUE,#2024-03-05#,'{RECORDCOUNT}')"));
    gShopConnection.Execute(QStringLiteral(
        "INSERT INTO W VALUES (2,'A','00123',2,-2.25,FALSE,#2024-03-05 14:30:00#,"
        "'x{RECORDCOUNT}')"));
    gShopConnection.Execute(QStringLiteral("INSERT INTO W VALUES (3,'B','Line1' & CHR(10) & "
                                           "'Line2',3,NULL,TRUE,NULL,NULL)"));
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO W VALUES (4,'B','',4,NULL,FALSE,#10:30:00#,'')"));
    gShopConnection.Execute(QStringLiteral("CREATE TABLE GH (K LONG, HT TEXT(50), HN LONG)"));
    gShopConnection.Execute(QStringLiteral("INSERT INTO GH VALUES (1,'Group A',7)"));
    gShopConnection.Execute(QStringLiteral("INSERT INTO GH VALUES (2,'Group B',8)"));
    gShopConnection.Execute(QStringLiteral("CREATE TABLE GF (K LONG, FT TEXT(50))"));
    gShopConnection.Execute(QStringLiteral("INSERT INTO GF VALUES (1,'End A')"));
    gShopConnection.Execute(QStringLiteral("INSERT INTO GF VALUES (2,'End B')"));
    modMsgBox::setPresenter([this](const QString &prompt, int, const QString &) {
      boxes_ << prompt;
      return int(modMsgBox::IDOK);
    });
    // The templates of the template tests, in the installation's Custom folder.
    const QString custom = gMDRFileFolders().InstalledRoot() + QStringLiteral("Custom/");
    QDir().mkpath(custom);
    for (const char *name : {"Quote.xltx", "Quote.xltm"}) {
      QCOMPARE(runReader({QStringLiteral("template"), custom + QLatin1String(name)})
                   .value(QLatin1String("written"))
                   .toString(),
               custom + QLatin1String(name));
    }
    // A template that hides the columns right of its form, up to the
    // sheet's last, and the same with an element among its columns that is
    // no column.
    for (const auto &[name, mode] : {std::pair{"Hidden.xltx", "hidden"}, {"Stray.xltx", "stray"}}) {
      QCOMPARE(
          runReader({QStringLiteral("template"), custom + QLatin1String(name), QLatin1String(mode)})
              .value(QLatin1String("written"))
              .toString(),
          custom + QLatin1String(name));
    }
    QCOMPARE(runReader({QStringLiteral("xlt"), custom + QLatin1String("Hidden.xltx"),
                        custom + QLatin1String("Hidden.xlt")})
                 .value(QLatin1String("written"))
                 .toString(),
             custom + QLatin1String("Hidden.xlt"));
    // The same as an Excel 97-2003 template, and one whose records cannot
    // be read.
    QCOMPARE(runReader({QStringLiteral("xlt"), custom + QLatin1String("Quote.xltx"),
                        custom + QLatin1String("Quote.xlt")})
                 .value(QLatin1String("written"))
                 .toString(),
             custom + QLatin1String("Quote.xlt"));
    // Templates from outside with values no writer takes.
    for (const char *name : {"FillPattern19.xlt", "SstEmptyContinue.xlt"}) {
      QFile::remove(custom + QLatin1String(name));
      QVERIFY(QFile::copy(QStringLiteral(MDR_FIXTURES "/exports/") + QLatin1String(name),
                          custom + QLatin1String(name)));
    }
    for (const char *name : {"Old.xlt", "Quote.xls", "NoExtension", "Broken.xltx"}) {
      QFile f(custom + QLatin1String(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("not read");
    }
  }

  void cleanupTestCase() {
    modMsgBox::setPresenter(nullptr);
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    shop_.close();
  }

  void init() { gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog")); }

  // Each form, with and without a password to open and under General.
  void fixtureExport_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("formatGeneral");
    QTest::newRow("xlsx") << 5 << QString() << false;
    QTest::newRow("xlsx General") << 5 << QString() << true;
    QTest::newRow("xlsb") << 4 << QString() << false;
    QTest::newRow("xlsb General") << 4 << QString() << true;
    QTest::newRow("xlsx password") << 5 << QStringLiteral("Sécret 42") << false;
    QTest::newRow("xlsb password") << 4 << QStringLiteral("binary-42") << false;
    // The key comes from the password's UTF-16 form, as Excel takes it.
    QTest::newRow("xlsx cyrillic password") << 5 << QString::fromUtf8("пароль🔑") << false;
    QTest::newRow("xlsb chinese password") << 4 << QString::fromUtf8("密码 2026") << false;
  }
  void fixtureExport() {
    QFETCH(int, fileType);
    QFETCH(QString, password);
    QFETCH(bool, formatGeneral);
    const QString form = fileType == 4 ? QStringLiteral("xlsb") : QStringLiteral("xlsx");
    ExportRunState &s = prepare(fileType, '.' + form);
    s.gExportFilePassword = password;
    s.gExportXLSFormatGeneral = formatGeneral;
    QVERIFY(writeWorkbook());
    // Only the workbook is left: no scratch file beside it.
    QCOMPARE(QDir(s.gExportTempFolder).entryList(QDir::Files),
             QStringList{QFileInfo(out_).fileName()});
    QStringList args{QStringLiteral("read"), out_, form};
    if (!password.isEmpty()) {
      // Encrypted: not a zip package, and the password does not appear.
      const QByteArray bytes = [this] {
        QFile f(out_);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
      }();
      QVERIFY(bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
      QVERIFY(!bytes.contains(password.toUtf8()));
      QVERIFY(!bytes.contains(QByteArray(reinterpret_cast<const char *>(password.utf16()),
                                         password.size() * 2)));
      const QJsonObject wrong = runReader(args + QStringList{password + QLatin1Char('x')});
      QVERIFY2(wrong.contains(QLatin1String("error")), "a wrong password opened the workbook");
      args << password;
    }
    const QJsonObject book = runReader(args);
    QVERIFY2(!book.isEmpty() && !book.contains(QLatin1String("error")),
             qPrintable(book.value(QLatin1String("error")).toString()));
    compareCells(book, formatGeneral ? general(fixtureCells()) : fixtureCells());
    // libxlsxwriter and LibreOffice round widths to whole pixels.
    compareWidths(book, 0.8);
    QCOMPARE(logLines().first().first(),
             QStringLiteral("Exporting to temporary Microsoft Excel file \"") + out_ + '"');
  }

  // Templates: the template's cells and formats kept where nothing is
  // written, the written cells right, saved as a workbook without macros,
  // in each form.
  void templates_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("formatGeneral");
    QTest::newRow("xltx") << 5 << "Quote.xltx" << QString() << false;
    QTest::newRow("xltm") << 5 << "Quote.xltm" << QString() << false;
    QTest::newRow("xltx password") << 5 << "Quote.xltx" << "tpl" << false;
    QTest::newRow("xls") << 3 << "Quote.xltx" << QString() << false;
    QTest::newRow("xls xltm password") << 3 << "Quote.xltm" << "tpl" << false;
    QTest::newRow("xls General") << 3 << "Quote.xltx" << QString() << true;
    QTest::newRow("xlsb") << 4 << "Quote.xltx" << QString() << false;
    QTest::newRow("xlsb xltm password") << 4 << "Quote.xltm" << "tpl" << false;
    QTest::newRow("xls from xlt") << 3 << "Quote.xlt" << QString() << false;
    QTest::newRow("xlsx from xlt") << 5 << "Quote.xlt" << QString() << false;
    QTest::newRow("xlsb from xlt password") << 4 << "Quote.xlt" << "tpl" << false;
  }
  void templates() {
    QFETCH(int, fileType);
    QFETCH(QString, templateFile);
    QFETCH(QString, password);
    QFETCH(bool, formatGeneral);
    const QString form = formName(fileType);
    ExportRunState &s = prepare(fileType, '.' + form);
    s.gExportXLSTemplateFile = templateFile;
    s.gExportFilePassword = password;
    s.gExportXLSFormatGeneral = formatGeneral;
    s.gExportTopSpacing = 2; // captions on row 3, below the template's title
    boxes_.clear();
    QVERIFY(writeWorkbook());
    QCOMPARE(boxes_, QStringList());
    // Only the workbook is left: no scratch file beside it.
    QCOMPARE(QDir(s.gExportTempFolder).entryList(QDir::Files),
             QStringList{QFileInfo(out_).fileName()});
    QStringList args{QStringLiteral("read"), out_, form};
    if (!password.isEmpty()) {
      args << password;
    }
    const QJsonObject book = runReader(args);
    QVERIFY2(!book.isEmpty() && !book.contains(QLatin1String("error")),
             qPrintable(book.value(QLatin1String("error")).toString()));
    QMap<QString, Expect> e = fixtureCells(2);
    // The template's own cells.
    e[QStringLiteral("A1")] = {"s", "Quote", "General", true};
    e[QStringLiteral("B1")] = {"n", 0.25, "0.00%", false};
    e[QStringLiteral("A4")] = {"s", "on the spacing row", "General", false};
    e[QStringLiteral("H4")] = {"s", "kept", "General", false};
    e[QStringLiteral("A30")] = {"s", "Terms and conditions", "General", false};
    e[QStringLiteral("D1")] = {"s", "Merged title", "General", false};
    // Written over: B5 holds the group header's number, bold; a plain
    // number keeps the template cell's number format, as Excel keeps it.
    e[QStringLiteral("C6")] = {"n", 1.5, "0.000", false};
    compareCells(book, formatGeneral ? general(e) : e);
    QCOMPARE(book.value(QLatin1String("fill")).toObject().value(QLatin1String("A1")).toString(),
             QStringLiteral("FFFFFF00"));
    // Italic, a bottom border and centred, over three merged cells on a
    // row of 30 points.
    QCOMPARE(book.value(QLatin1String("looks")).toObject().value(QLatin1String("D1")).toArray(),
             (QJsonArray{true, "thin", "center"}));
    QCOMPARE(book.value(QLatin1String("merged")).toArray(), QJsonArray{"D1:F1"});
    QCOMPARE(book.value(QLatin1String("heights")).toObject().value(QLatin1String("1")).toDouble(),
             30.0);
    // The template's width where nothing is written, fitted widths where
    // cells are (the binary forms and their readers round to pixels).
    const QJsonObject widths = book.value(QLatin1String("widths")).toObject();
    // A .xlsx workbook on an Open XML template is that template's package.
    const bool ownPackage = fileType == 5 && !templateFile.endsWith(QLatin1String(".xlt"));
    const double tolerance = ownPackage ? 0.01 : 0.8;
    QVERIFY2(qAbs(widths.value(QLatin1String("H")).toDouble() - 30.0) < tolerance,
             qPrintable(QString::number(widths.value(QLatin1String("H")).toDouble())));
    QVERIFY2(qAbs(widths.value(QLatin1String("A")).toDouble() - (11 * 1.1 + 1)) < tolerance,
             qPrintable(QString::number(widths.value(QLatin1String("A")).toDouble())));
    // The other forms carry the template's worksheet only.
    QCOMPARE(book.value(QLatin1String("sheets")).toArray().toVariantList(),
             ownPackage ? (QVariantList{"Quote", "Notes"}) : QVariantList{"Quote"});
    const QStringList parts = book.value(QLatin1String("parts")).toVariant().toStringList();
    QVERIFY(!parts.contains(QStringLiteral("xl/vbaProject.bin")));
    QVERIFY(!book.value(QLatin1String("macroTypes")).toBool());
    QVERIFY(!book.value(QLatin1String("templateType")).toBool());
    for (const QStringList &line : logLines()) {
      QVERIFY2(!line.first().startsWith(QLatin1String("Warning")), qPrintable(line.first()));
    }
  }

  // A template whose columns from I to the sheet's last are hidden, in one
  // range: the workbook keeps them hidden, as one range beside the fitted
  // columns A to F and the template's width of H, in each form. An element
  // among the template's columns that is no column hides nothing.
  void hiddenColumnRangeStaysOneRange_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<int>("columnRecords"); // -1: not counted
    QTest::newRow("xlsx") << 5 << "Hidden.xltx"
                          << "I:XFD" << 8;
    QTest::newRow("xlsb") << 4 << "Hidden.xltx"
                          << "I:XFD" << 8;
    // The older formats end at column IV.
    QTest::newRow("xls") << 3 << "Hidden.xltx"
                         << "I:IV" << -1;
    // The .xlt made by LibreOffice gives column G a width of its own.
    QTest::newRow("xlsx from xlt") << 5 << "Hidden.xlt"
                                   << "I:IV" << 9;
    QTest::newRow("xlsx, not a column") << 5 << "Stray.xltx"
                                        << "I:XFD" << 8;
    QTest::newRow("xlsb, not a column") << 4 << "Stray.xltx"
                                        << "I:XFD" << 8;
  }
  void hiddenColumnRangeStaysOneRange() {
    QFETCH(int, fileType);
    QFETCH(QString, templateFile);
    QFETCH(QString, hidden);
    QFETCH(int, columnRecords);
    const QString form = formName(fileType);
    ExportRunState &s = prepare(fileType, '.' + form);
    s.gExportXLSTemplateFile = templateFile;
    s.gExportTopSpacing = 2;
    QVERIFY(writeWorkbook());
    const QJsonObject book = runReader({QStringLiteral("read"), out_, form});
    QVERIFY2(!book.isEmpty() && !book.contains(QLatin1String("error")),
             qPrintable(book.value(QLatin1String("error")).toString()));
    QCOMPARE(book.value(QLatin1String("hidden")).toArray(), QJsonArray{hidden});
    if (columnRecords >= 0) {
      QCOMPARE(book.value(QLatin1String("columnRecords")).toInt(), columnRecords);
    }
    const QJsonObject widths = book.value(QLatin1String("widths")).toObject();
    QVERIFY2(qAbs(widths.value(QLatin1String("A")).toDouble() - (11 * 1.1 + 1)) < 0.8,
             qPrintable(QString::number(widths.value(QLatin1String("A")).toDouble())));
    QVERIFY2(qAbs(widths.value(QLatin1String("H")).toDouble() - 30.0) < 0.8,
             qPrintable(QString::number(widths.value(QLatin1String("H")).toDouble())));
  }

  // A negative spacing counts as none, as in the text files: no row is
  // written over another, so every record, header and footer stays in its
  // own row, in each form, with and without a template.
  void negativeSpacingCountsAsNone_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("spacing");
    const std::pair<int, const char *> forms[] = {{3, "xls"}, {4, "xlsb"}, {5, "xlsx"}};
    for (const auto &[fileType, form] : forms) {
      for (const QString templateFile : {QString(), QStringLiteral("Quote.xltx")}) {
        for (const char *spacing : {"TOPSPACING", "ROWSPACING", "GROUPSPACING"}) {
          QTest::addRow("%s%s %s", form, templateFile.isEmpty() ? "" : " template", spacing)
              << fileType << templateFile << QString::fromLatin1(spacing);
        }
      }
    }
  }
  void negativeSpacingCountsAsNone() {
    QFETCH(int, fileType);
    QFETCH(QString, templateFile);
    QFETCH(QString, spacing);
    const QString form = formName(fileType);
    ExportRunState &s = prepare(fileType, '.' + form);
    s.gExportXLSTemplateFile = templateFile;
    // Below the template's title unless the top spacing is the negative one.
    const int top = templateFile.isEmpty() || spacing == QLatin1String("TOPSPACING") ? 0 : 2;
    s.gExportTopSpacing = spacing == QLatin1String("TOPSPACING") ? -2 : top;
    s.gExportRowSpacing = spacing == QLatin1String("ROWSPACING") ? -1 : 0;
    s.gExportGroupSpacing = spacing == QLatin1String("GROUPSPACING") ? -3 : 0;
    try {
      QVERIFY(writeWorkbook());
    } catch (const rt::RuntimeError &e) {
      QFAIL(qPrintable(e.description()));
    }
    const QJsonObject book = runReader({QStringLiteral("read"), out_, form});
    QVERIFY2(!book.isEmpty() && !book.contains(QLatin1String("error")),
             qPrintable(book.value(QLatin1String("error")).toString()));
    // The layout of spacing 0: what the template holds where the export
    // writes nothing, and every row of the export in its place.
    QMap<QString, Expect> e;
    QStringList ignore;
    if (!templateFile.isEmpty()) {
      e[QStringLiteral("A1")] = {"s", "Quote"};
      e[QStringLiteral("B1")] = {"n", 0.25};
      e[QStringLiteral("D1")] = {"s", "Merged title"};
      e[QStringLiteral("A4")] = {"s", "on the spacing row"};
      e[QStringLiteral("H4")] = {"s", "kept"};
      e[QStringLiteral("B5")] = {"n", 99};
      e[QStringLiteral("C6")] = {"n", 0};
      e[QStringLiteral("A30")] = {"s", "Terms and conditions"};
    }
    e.insert(fixtureCells(top));
    if (!templateFile.isEmpty() && top == 0) {
      // Under the template's merged title a caption shows or not, as the
      // reader has it.
      ignore << QStringLiteral("E1") << QStringLiteral("F1");
      e.remove(QStringLiteral("E1"));
      e.remove(QStringLiteral("F1"));
    }
    compareCells(book, e, ignore, false);
  }

  // A .xlt template is input from outside: a cell format's codes outside
  // their ranges (a fill pattern of 19, border styles 14 and 15, ...) and
  // a shared string table that ends in an empty CONTINUE record give a
  // workbook of what the template holds, in every form, with codes the
  // workbook knows; black stays black.
  void hostileXltTemplates_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("templateFile");
    for (const int fileType : {5, 3, 4}) {
      for (const char *name : {"FillPattern19.xlt", "SstEmptyContinue.xlt"}) {
        QTest::addRow("%s from %s", qPrintable(formName(fileType)), name)
            << fileType << QString::fromLatin1(name);
      }
    }
  }
  void hostileXltTemplates() {
    QFETCH(int, fileType);
    QFETCH(QString, templateFile);
    const QString form = formName(fileType);
    ExportRunState &s = prepare(fileType, '.' + form);
    s.gExportXLSTemplateFile = templateFile;
    s.gExportTopSpacing = 3; // the captions below the template's cells
    QVERIFY(writeWorkbook());
    const QJsonObject book = runReader({QStringLiteral("read"), out_, form});
    QVERIFY2(!book.isEmpty() && !book.contains(QLatin1String("error")),
             qPrintable(book.value(QLatin1String("error")).toString()));
    const QJsonObject cells = book.value(QLatin1String("cells")).toObject();
    QCOMPARE(cells.value(QLatin1String("A4")).toArray().at(1).toString(), QStringLiteral("PartNo"));
    if (templateFile.startsWith(QLatin1String("Fill"))) {
      QCOMPARE(cells.value(QLatin1String("A1")).toArray().at(1).toString(),
               QStringLiteral("Filled"));
      QCOMPARE(cells.value(QLatin1String("C1")).toArray().at(1).toDouble(), 5.0);
      QCOMPARE(cells.value(QLatin1String("D1")).toArray().at(1).toDouble(), 7.0);
    } else {
      QCOMPARE(cells.value(QLatin1String("A1")).toArray().at(1).toString(),
               QStringLiteral("Title"));
      QCOMPARE(cells.value(QLatin1String("A2")).toArray().at(1).toString(), QStringLiteral("Te"));
    }
    if (fileType != 5 || !templateFile.startsWith(QLatin1String("Fill"))) {
      return;
    }
    // The styles name only patterns and border styles of the workbook's.
    const QByteArray styles =
        ExcelPackage(out_, ExcelPackage::Read).read(QStringLiteral("xl/styles.xml"));
    static const QStringList patterns = {
        "none",           "solid",           "mediumGray",    "darkGray",  "lightGray",
        "darkHorizontal", "darkVertical",    "darkDown",      "darkUp",    "darkGrid",
        "darkTrellis",    "lightHorizontal", "lightVertical", "lightDown", "lightUp",
        "lightGrid",      "lightTrellis",    "gray125",       "gray0625"};
    static const QStringList borders = {
        "thin",        "medium",       "dashed",  "dotted",        "thick",      "double",
        "hair",        "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot",
        "slantDashDot"};
    QXmlStreamReader xml(styles);
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) {
        continue;
      }
      const QXmlStreamAttributes a = xml.attributes();
      if (xml.name() == QLatin1String("patternFill")) {
        QVERIFY2(patterns.contains(a.value(QLatin1String("patternType")).toString()),
                 styles.constData());
      } else if (a.hasAttribute(QLatin1String("style"))) {
        QVERIFY2(borders.contains(a.value(QLatin1String("style")).toString()), styles.constData());
      }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(book.value(QLatin1String("fill")).toObject().value(QLatin1String("D1")).toString(),
             QStringLiteral("FF000000"));
    QCOMPARE(
        book.value(QLatin1String("fontColors")).toObject().value(QLatin1String("D1")).toString(),
        QStringLiteral("FF000000"));
  }

  // A workbook gets the mode every delivered file gets under the
  // program's umask (the service's group reads it), on a template too, and
  // whatever the mode of the template.
  void workbookHasTheModeOfTheUmask_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("templateFile");
    QTest::newRow("xlsx") << 5 << QString();
    QTest::newRow("xlsx from xltx") << 5 << "Quote.xltx";
    QTest::newRow("xlsx from xlt") << 5 << "Quote.xlt";
    QTest::newRow("xlsb from xltx") << 4 << "Quote.xltx";
    QTest::newRow("xls from xltx") << 3 << "Quote.xltx";
  }
  void workbookHasTheModeOfTheUmask() {
    QFETCH(int, fileType);
    QFETCH(QString, templateFile);
    const QString custom = gMDRFileFolders().InstalledRoot() + QStringLiteral("Custom/");
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup;
    if (!templateFile.isEmpty()) {
      QVERIFY(QFile::setPermissions(custom + templateFile, readOnly));
    }
    const mode_t before = ::umask(S_IRWXO); // the program's own
    ExportRunState &s = prepare(fileType, '.' + formName(fileType));
    s.gExportXLSTemplateFile = templateFile;
    const bool written = writeWorkbook();
    ::umask(before);
    if (!templateFile.isEmpty()) {
      QFile::setPermissions(custom + templateFile,
                            readOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    }
    QVERIFY(written);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(out_).constData(), &st), 0);
    QCOMPARE(QString::number(st.st_mode & 0777, 8), QStringLiteral("660"));
  }

  // A template that cannot be used: the message as a warning line, no box
  // in a scheduled run, and the workbook written from an empty one.
  void templateFallbacks_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("message");
    const QString custom = gMDRFileFolders().InstalledRoot() + QStringLiteral("Custom/");
    const QString empty = QStringLiteral(" An empty spreadsheet will be used instead.");
    QTest::newRow("missing") << 5 << "Missing.xltx"
                             << "Unable to find the following Excel template file: " + custom +
                                    "Missing.xltx" + empty;
    QTest::newRow("xls") << 5 << "Quote.xls"
                         << "The specified file is not an Excel template file: " + custom +
                                "Quote.xls" + empty;
    QTest::newRow("no extension") << 5 << "NoExtension"
                                  << "The specified file is not an Excel template file: " +
                                         custom + "NoExtension" + empty;
    const QString version = QStringLiteral("The version of Microsoft Excel installed on this "
                                           "workstation does not support the ");
    QTest::newRow("xlt") << 5 << "Old.xlt" << version + "XLT file template format." + empty;
    QTest::newRow("xlt for xls") << 3 << "Old.xlt" << version + "XLT file template format." + empty;
    QTest::newRow("xlt for xlsb") << 4 << "Old.xlt" << version + "XLT file template format." + empty;
  }
  void templateFallbacks() {
    QFETCH(int, fileType);
    QFETCH(QString, templateFile);
    QFETCH(QString, message);
    desktop::ScopedHooks hooks;
    desktop::hooks().unattendedWork = [] { return true; };
    const QString form = formName(fileType);
    ExportRunState &s = prepare(fileType, '.' + form);
    s.gExportXLSTemplateFile = templateFile;
    boxes_.clear();
    QVERIFY(writeWorkbook());
    QCOMPARE(boxes_, QStringList());
    const QList<QStringList> lines = logLines();
    QVERIFY2(lines.contains(QStringList{"Warning: " + message, QStringLiteral("1")}),
             qPrintable(lines.last().join(QLatin1Char('|'))));
    const QJsonObject book = runReader({QStringLiteral("read"), out_, form});
    compareCells(book, fixtureCells());
    QCOMPARE(book.value(QLatin1String("sheets")).toArray().size(), 1);
  }

  // A user who started the export at the screen sees the message as a box;
  // a scheduled run never waits for one, whatever the hooks say.
  void messageBoxWhenAttended() {
    desktop::ScopedHooks hooks;
    desktop::hooks().unattendedWork = [] { return false; };
    gRunningAsService = false;
    ExportRunState &s = prepare(5, QStringLiteral(".xlsx"));
    s.gExportXLSTemplateFile = QStringLiteral("Quote.xls");
    boxes_.clear();
    QVERIFY(writeWorkbook());
    QCOMPARE(boxes_, QStringList());
    prepare(5, QStringLiteral(".xlsx")).gExportXLSTemplateFile = QStringLiteral("Quote.xls");
    gExportRun().ExpKey = -1; // the log viewer's export
    QVERIFY(writeWorkbook());
    if (desktop::isHeadless()) {
      QSKIP("no box can be shown here");
    }
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(boxes_[0].startsWith(QLatin1String("The specified file is not an Excel template "
                                                "file:\r\n")));
  }

  // A template that is no workbook package: an error that names it, and
  // no file left.
  void brokenTemplateIsAnError_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("extension");
    QTest::newRow("xlsx") << 5 << ".xlsx";
    QTest::newRow("xls") << 3 << ".xls";
    QTest::newRow("xlsb") << 4 << ".xlsb";
  }
  void brokenTemplateIsAnError() {
    QFETCH(int, fileType);
    QFETCH(QString, extension);
    ExportRunState &s = prepare(fileType, extension);
    s.gExportXLSTemplateFile = QStringLiteral("Broken.xltx");
    try {
      writeWorkbook();
      QFAIL("written");
    } catch (const rt::RuntimeError &e) {
      QVERIFY2(e.description().contains(QLatin1String("Broken.xltx")), qPrintable(e.description()));
    }
    QVERIFY(!QFileInfo::exists(out_));
  }

  // A file-size limit (RLIMIT_FSIZE) that the rows reach in whatever file
  // they meet it: the rows' scratch file of an .xlsx (whose workbook packs
  // far smaller than its rows), the spool files of an .xls, the workbook
  // itself. The export fails with the system's reason, and no file is left
  // under the export's name: a workbook cut short would be delivered as if
  // whole.
  void workbookCutShortIsNotWritten_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("extension");
    QTest::newRow("xlsx") << 5 << ".xlsx";
    QTest::newRow("xlsb") << 4 << ".xlsb";
    QTest::newRow("xls") << 3 << ".xls";
  }
  void workbookCutShortIsNotWritten() {
    QFETCH(int, fileType);
    QFETCH(QString, extension);
    try {
      gShopConnection.Execute(QStringLiteral("DROP TABLE Big"));
    } catch (const std::exception &) {
    }
    gShopConnection.Execute(QStringLiteral("CREATE TABLE Big (K LONG, T MEMO)"));
    gShopConnection.BeginTrans();
    for (int k = 0; k < 64; ++k) {
      gShopConnection.Execute(QStringLiteral("INSERT INTO Big VALUES (%1,'%2')")
                                  .arg(k)
                                  .arg(QString(2000, QLatin1Char('a' + k % 26))));
    }
    gShopConnection.CommitTrans();
    ExportRunState &s = prepare(fileType, extension);
    // 4,096 rows of 4,000 characters each, every text another.
    s.gExportRecordset = gShopConnection.OpenReadOnly(QStringLiteral(
        "SELECT a.K, b.K AS K2, a.T & b.T AS Note FROM Big a, Big b ORDER BY a.K, b.K"));
    s.gExportFieldIncluded = QList<bool>(4, true);
    s.gExportGroupColumns = 0;
    s.gExportFirstChildColumn = 0;
    s.gExportLastChildColumn = 0;
    s.gExportHeaderQuery.clear();
    s.gExportFooterQuery.clear();
    // Above the shop's file, which takes the log's lines meanwhile; far
    // below the rows' 16 MB.
    const qint64 shopSize = QFileInfo(gDatabasePath).size();
    QVERIFY2(shopSize > 0 && shopSize < 8 << 20, qPrintable(gDatabasePath));
    const rlim_t limit = rlim_t(shopSize + (2 << 20));
    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    // A write past the limit is refused (EFBIG) rather than ending the test.
    void (*const signalBefore)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = before;
    cut.rlim_cur = limit;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &cut) == 0);
    QString error;
    try {
      writeWorkbook();
    } catch (const rt::RuntimeError &e) {
      error = e.description();
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);
    QVERIFY2(error.contains(QLatin1String("could not be written: File too large")),
             qPrintable(error.isEmpty() ? QStringLiteral("written: ") +
                                              QString::number(QFileInfo(out_).size())
                                        : error));
    QVERIFY(!QFileInfo::exists(out_));
    // Nothing of the failed export is left beside it either.
    QCOMPARE(QDir(s.gExportTempFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
  }

  // Beyond the sheet: a clear error and no file left.
  void tooManyColumnsNamesTheLimit() {
    ExportRunState &s = prepare(4, QStringLiteral(".xlsb"));
    s.gExportTopSpacing = 1048576;
    try {
      writeWorkbook();
      QFAIL("written");
    } catch (const rt::RuntimeError &e) {
      QVERIFY2(e.description().contains(QLatin1String("1048576")), qPrintable(e.description()));
    }
    QVERIFY(!QFileInfo::exists(out_));
  }
};

MDR_TEST(tst_ExcelWorkbooks)
#include "tst_ExcelWorkbooks.moc"
