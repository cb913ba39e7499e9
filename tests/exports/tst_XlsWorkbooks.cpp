// The Excel writer's .xls workbooks through whole export runs, read back by
// independent readers (python3-xlrd, python3-msoffcrypto-tool): every field
// class, captions, groups with header and footer rows, spacing and child
// rows cell for cell the same as the .xlsx workbook of the same export
// (read from its XML parts), the "General" option, the password to open,
// and the format's limits refused with a critical line and no file.
#include "../app/AppFixture.h"
#include "ExportFixture.h"
#include "core/RegionalProvider.h"
#include "environment/clsEncryptionLegacy.h"
#include "exports/mod35ScheduledExports.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace mod35ScheduledExports;
using namespace exporttest;

namespace {

// The workbook as the reader script prints it; exitCode 3 when the
// password was refused.
QJsonObject readBack(const QString &kind, const QString &path, const QString &password = QString(),
                     int *exitCode = nullptr) {
  QProcess p;
  QStringList args{QStringLiteral(MDR_SOURCE_DIR "/tests/common/read_workbook.py"), kind, path};
  if (!password.isNull()) {
    args << password;
  }
  p.start(QStringLiteral("/usr/bin/python3"), args);
  p.waitForFinished(120000);
  if (exitCode) {
    *exitCode = p.exitCode();
  }
  const QByteArray err = p.readAllStandardError();
  if (!err.isEmpty()) {
    qWarning().noquote() << err;
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A cell in short: type, value, format, and "bold" when it is.
QString shortCell(const QJsonObject &c) {
  const QJsonValue v = c.value("v");
  const QString value = v.isDouble() ? QString::number(v.toDouble(), 'g', 15)
                        : v.isBool() ? QString::fromLatin1(v.toBool() ? "true" : "false")
                                     : v.toString();
  return c.value("t").toString() + QLatin1Char(':') + value + QLatin1Char(':') +
         c.value("format").toString() + (c.value("bold").toBool() ? ":bold" : "");
}

QMap<QString, QString> shortCells(const QJsonObject &book) {
  QMap<QString, QString> out;
  const QJsonObject cells = book.value("cells").toObject();
  for (auto it = cells.begin(); it != cells.end(); ++it) {
    out[it.key()] = shortCell(it.value().toObject());
  }
  return out;
}

QStringList filesIn(const QString &folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class tst_XlsWorkbooks : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  QString out_;

  void openShop() {
    QVERIFY(shop_.open(QStringLiteral("access")));
    gCurrentProcessID = 7;
    gCurrentProcessLogLevel = 2;
    exec(QStringLiteral("INSERT INTO ScheduledExports (ExpKey,ExpName,ExpDesc) VALUES (%1,"
                        "'Rows','Every field class')")
             .arg(kKey));
    // Every field class: texts (one with leading zeros, one the record
    // number, one empty, one Null), whole and decimal numbers, Booleans,
    // dates alone, with a time and a time alone, a memo with a line break
    // and a long text, currency.
    exec(QStringLiteral("CREATE TABLE XT (K LONG, G TEXT(20), P TEXT(20), Q TEXT(10), T TEXT(50), "
                        "N LONG, D DOUBLE, B YESNO, DT DATETIME, M MEMO, C CURRENCY)"));
    const QString longText = QString(300, u'w');
    const QStringList rows{
        "1,'g1','Smith','2','00123',42,12.5,-1,45356,'line 1'+CHR(13)+CHR(10)+'line 2',19.99",
        "2,'g1','Smith','1','{RECORDCOUNT}',-7,NULL,0,45356.6041666667,NULL,0",
        "3,'g2','Brown','x','',NULL,0.1,-1,0.4375,'" + longText + "',1",
        "4,'g2','Jones',NULL,NULL,100000,-3.25,0,NULL,'Grüße ✓',2.5"};
    for (const QString &r : rows) {
      exec(QStringLiteral("INSERT INTO XT (K,G,P,Q,T,N,D,B,DT,M,C) VALUES (") + r +
           QStringLiteral(")"));
    }
    option(QStringLiteral("DestinationType"), QStringLiteral("0"));
    option(QStringLiteral("ExportFileName"), QStringLiteral("Out"));
  }

  // One run of the export into a new folder: the delivered file's path, or
  // empty when the run failed.
  QString run(int fileType, const QString &extension) {
    out_ =
        QDir(mdrtest::scratchDir())
            .filePath(QStringLiteral("out_") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    option(QStringLiteral("DestinationDiskFolder"), out_);
    option(QStringLiteral("ExportFileType"), QString::number(fileType));
    option(QStringLiteral("ExportFileExtension"), extension);
    if (!ProcessScheduledExport(kKey, -1, 0, QString())) {
      return QString();
    }
    return out_ + QStringLiteral("/Out.") + extension;
  }

  QString logHas(const QString &line) {
    const QStringList log = logLines();
    return log.contains(line) ? QString() : log.join(QLatin1Char('\n'));
  }

private slots:
  void initTestCase() {
    regional_ = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US"));
  }

  void cleanup() {
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    shop_.close();
  }

  // The same export as .xls and as .xlsx: the same cells, types, formats,
  // bold rows and widths; a few cells pinned so that both cannot be wrong
  // the same way.
  void sameCellsAsXlsx_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("misc");
    QTest::addColumn<QStringList>("pinned"); // reference=short cell
    const QString all =
        QStringLiteral("SELECT K,T AS Code_____Text,N,D,B,DT,M,C FROM XT ORDER BY K");
    QTest::newRow("every field class") << all << QString() << QString()
                                       << QStringList{"A1=s:K:General:bold",
                                                      "B1=s:Code_Text:General:bold",
                                                      "A2=n:1:General",
                                                      "B2=s:00123:@",
                                                      "B3=n:2:General",
                                                      "C2=n:42:General",
                                                      "D2=n:12.5:General",
                                                      "E2=b:true:General",
                                                      "E3=b:false:General",
                                                      "F2=d:45356:m/d/yy",
                                                      "F3=d:45356.6041666667:m/d/yy h:mm",
                                                      "F4=s:10:30:00 AM:General",
                                                      "G2=s:line 1\r\nline 2:@",
                                                      "G5=s:Grüße ✓:@",
                                                      "H2=n:19.99:General"};
    QTest::newRow("general, spacing")
        << all << QStringLiteral(":EXPORT\r\nTOPSPACING=2\r\nROWSPACING=1")
        << QStringLiteral("XLSFormatGeneral=True")
        << QStringList{"A3=s:K:General:bold", "B4=s:00123:General", "A6=n:2:General",
                       "F4=n:45356:General"};
    QTest::newRow("groups, children, repeat quantity")
        << QStringLiteral("SELECT G,P,Q,T,N FROM XT ORDER BY K")
        << QStringLiteral(":EXPORT\r\nGROUPSPACING=2\r\nCHILDREPEATQUANTITY=1\r\nNOHEADER=false")
        << QStringLiteral(
               "GroupColumns=1\r\nFirstChildColumn=3\r\nLastChildColumn=5\r\n"
               "HeaderQuery=SELECT G & ' header' AS H,COUNT(*) AS Q FROM XT GROUP BY G "
               "ORDER BY G\r\n"
               "FooterQuery=SELECT 'total' AS F,SUM(N) AS S FROM XT GROUP BY G ORDER BY G")
        << QStringList{"A1=s:P:General:bold", "B1=s:T:General:bold", "A4=s:g1 header:@:bold",
                       "B4=n:2:General:bold", "A5=s:Smith:@", "B5=s:00123:@",
                       // The second of two rows leaves the parent column empty.
                       "B6=s:00123:@", "B7=n:2:General", "A8=s:total:@", "B8=n:35:General",
                       "A11=s:g2 header:@:bold"};
  }
  void sameCellsAsXlsx() {
    QFETCH(QString, query);
    QFETCH(QString, parameters);
    QFETCH(QString, misc);
    QFETCH(QStringList, pinned);
    openShop();
    memo(QStringLiteral("ScriptDataExportQuery"), query);
    memo(QStringLiteral("ScriptQueryParameters"), parameters);
    memo(QStringLiteral("ScriptMisc"), misc);
    const QString xlsx = run(5, QStringLiteral("xlsx"));
    QVERIFY2(!xlsx.isEmpty(), qPrintable(logLines().join('\n')));
    const QString xls = run(3, QStringLiteral("xls"));
    QVERIFY2(!xls.isEmpty(), qPrintable(logLines().join('\n')));
    QVERIFY2(tempFiles().isEmpty(), qPrintable(tempFiles().join(' ')));
    const QJsonObject a = readBack(QStringLiteral("xls"), xls);
    const QJsonObject b = readBack(QStringLiteral("xlsx"), xlsx);
    QCOMPARE(a.value("sheets").toInt(), 1);
    const QMap<QString, QString> cells = shortCells(a);
    QVERIFY(!cells.isEmpty());
    const QMap<QString, QString> reference = shortCells(b);
    QStringList differ;
    for (const QString &k : QSet<QString>(cells.keyBegin(), cells.keyEnd()) +
                                QSet<QString>(reference.keyBegin(), reference.keyEnd())) {
      if (cells.value(k) != reference.value(k)) {
        differ << k + QStringLiteral(": xls ") + cells.value(k).left(60) +
                      QStringLiteral(" / xlsx ") + reference.value(k).left(60);
      }
    }
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join('\n')));
    QCOMPARE(a.value("widths").toObject(), b.value("widths").toObject());
    QVERIFY(!a.value("widths").toObject().isEmpty());
    for (const QString &p : pinned) {
      const qsizetype eq = p.indexOf(QLatin1Char('='));
      QCOMPARE(cells.value(p.left(eq), QStringLiteral("<none>")), p.mid(eq + 1));
    }
  }

  // The password to open: the right one opens the delivered workbook, a
  // wrong one does not, and neither the file nor the log shows it or the
  // content in the clear.
  // The password goes through its stored (scrambled) form, as the setup
  // leaves it.
  void passwordToOpen_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("wrong");
    QTest::newRow("ascii") << QStringLiteral("Kx9-Dorfer") << QStringLiteral("Kx9-dorfer");
    QTest::newRow("latin-1") << QString::fromUtf8("Müller-2026") << QStringLiteral("Muller-2026");
  }
  void passwordToOpen() {
    QFETCH(QString, password);
    QFETCH(QString, wrong);
    openShop();
    memo(QStringLiteral("ScriptDataExportQuery"), QStringLiteral("SELECT P,N FROM XT ORDER BY K"));
    option(QStringLiteral("ExportFilePassword"), gEncryptionLegacy().EncryptPassword(password));
    const QString xls = run(3, QStringLiteral("xls"));
    QVERIFY2(!xls.isEmpty(), qPrintable(logLines().join('\n')));
    QCOMPARE(filesIn(out_), QStringList{"Out.xls"});
    QVERIFY(tempFiles().isEmpty());
    QVERIFY(!readAll(xls).contains("Smith"));
    QVERIFY(!logLines().join('\n').contains(password));
    const QMap<QString, QString> cells = shortCells(readBack(QStringLiteral("xls"), xls, password));
    QCOMPARE(cells.value("A1"), QStringLiteral("s:P:General:bold"));
    QCOMPARE(cells.value("A2"), QStringLiteral("s:Smith:@"));
    QCOMPARE(cells.value("B5"), QStringLiteral("n:100000:General"));
    int code = 0;
    readBack(QStringLiteral("xls"), xls, wrong, &code);
    QCOMPARE(code, 3);
  }

  // A password that was set but does not read back (damaged, or stored
  // with a character its form cannot hold) stops the run with a critical
  // line: no file without it, in any Excel form, nor a zip without its own.
  void unreadablePasswordWritesNothing_data() {
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("line");
    const QString excel = QStringLiteral(
        "Critical Error: The password to open the Excel file cannot be read back from the "
        "export's settings");
    QTest::newRow("xls") << 3 << "xls"
                         << "ExportFilePassword" << excel;
    QTest::newRow("xlsb") << 4 << "xlsb"
                          << "ExportFilePassword" << excel;
    QTest::newRow("xlsx") << 5 << "xlsx"
                          << "ExportFilePassword" << excel;
    QTest::newRow("zip") << 0 << "csv"
                         << "ExportZipPassword"
                         << "Critical Error: The password of the zip file cannot be read back "
                            "from the export's settings";
  }
  void unreadablePasswordWritesNothing() {
    QFETCH(int, fileType);
    QFETCH(QString, extension);
    QFETCH(QString, key);
    QFETCH(QString, line);
    openShop();
    memo(QStringLiteral("ScriptDataExportQuery"), QStringLiteral("SELECT P,N FROM XT ORDER BY K"));
    option(QStringLiteral("ExportFileCompression"), fileType == 0 ? "1" : "0");
    const QString stored = gEncryptionLegacy().EncryptPassword(QStringLiteral("Kx9-Dorfer"));
    option(key, stored.left(5) + stored.mid(6));
    QVERIFY(run(fileType, extension).isEmpty());
    const QString missing = logHas(line);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(!QDir(out_).exists() || filesIn(out_).isEmpty());
    QVERIFY2(tempFiles().isEmpty(), qPrintable(tempFiles().join(' ')));
  }

  void limits_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("misc");
    QTest::addColumn<QString>("line");
    QStringList columns;
    for (int i = 1; i <= 257; ++i) {
      columns << QStringLiteral("%1 AS C%1").arg(i);
    }
    QTest::newRow("257 columns")
        << QStringLiteral("SELECT ") + columns.join(',') + QStringLiteral(" FROM XT") << QString()
        << QString()
        << "Critical Error: The export has more columns than a .xls worksheet can hold (256)";
    QTest::newRow("40,000 characters")
        << QStringLiteral("SELECT K,M FROM XT ORDER BY K") << QString() << QString()
        << "Critical Error: A text of 40000 characters is longer than a worksheet cell holds "
           "(32767), in row 5";
    QTest::newRow("65,537 rows") << QStringLiteral("SELECT '70000' AS Q,K FROM XT WHERE K=1")
                                 << QStringLiteral(":EXPORT\r\nCHILDREPEATQUANTITY=1")
                                 << QStringLiteral("FirstChildColumn=1")
                                 << "Critical Error: The export has more rows than a .xls "
                                    "worksheet can hold (65,536)";
  }
  void limits() {
    QFETCH(QString, query);
    QFETCH(QString, parameters);
    QFETCH(QString, misc);
    QFETCH(QString, line);
    openShop();
    exec(QStringLiteral("UPDATE XT SET M='") + QString(40000, u'z') +
         QStringLiteral("' WHERE K=4"));
    memo(QStringLiteral("ScriptDataExportQuery"), query);
    memo(QStringLiteral("ScriptQueryParameters"), parameters);
    memo(QStringLiteral("ScriptMisc"), misc);
    QVERIFY(run(3, QStringLiteral("xls")).isEmpty());
    const QString missing = logHas(line);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(!QDir(out_).exists() || filesIn(out_).isEmpty());
    QVERIFY2(tempFiles().isEmpty(), qPrintable(tempFiles().join(' ')));
  }
};

MDR_TEST(tst_XlsWorkbooks)
#include "tst_XlsWorkbooks.moc"
