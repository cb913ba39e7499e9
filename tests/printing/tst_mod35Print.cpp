// The report runtime's side of form printing: connection properties per
// format, the template look-up, selection, paper, and the picture sizing and
// moves on hand-built sections.
#include "mdrtest.h"
#include "platform/reportengine/ReportError.h"
#include "printing/mod35Print.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace mod35Print;
using reportengine::ReportObject;
using reportengine::Section;

namespace {

using Props = QList<QPair<QString, QString>>;

// Builds a report object and hands its ownership to the section. The returned pointer is a plain
// view of it, valid only as long as the section keeps the object.
ReportObject *add(Section &s, int kind, const QString &name, int left, int top, int width,
                  int height = 240) {
  auto o = std::make_unique<ReportObject>(reportengine::ObjectKind(kind), name);
  o->SetLeft(left);
  o->SetTop(top);
  o->SetWidth(width);
  o->SetHeight(height);
  // The raw pointer has to be taken before the move, since the unique_ptr is null afterwards.
  ReportObject *raw = o.get();
  s.addObject(std::move(o));
  return raw;
}

} // namespace

class tst_mod35Print : public QObject {
  Q_OBJECT
private slots:
  // The expected sets are lists of pairs, not maps, so the order of the properties is part of what
  // is compared.
  void connectionProperties_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("formReport");
    QTest::addColumn<Props>("expected");
    // With format 1 the formReport flag chooses the data source: the print file when it is set,
    // the shop database when it is not. Provider and password stay the same.
    QTest::newRow("form report") << 1 << 0 << true
                                 << Props{{"PROVIDER", "Microsoft.Jet.OLEDB.4.0"},
                                          {"DATA SOURCE", "/d/Print00000000057.kvq"},
                                          {"JET DATABASE PASSWORD", "pw"}};
    QTest::newRow("access report") << 1 << 0 << false
                                   << Props{{"PROVIDER", "Microsoft.Jet.OLEDB.4.0"},
                                            {"DATA SOURCE", "/d/shop.mdr"},
                                            {"JET DATABASE PASSWORD", "pw"}};
    // Method 0 relies on the Windows login, so the user and password are left out even though the
    // settings hold both.
    QTest::newRow("sql windows") << 2 << 0 << false
                                 << Props{{"PROVIDER", "SQLOLEDB"},
                                          {"DATA SOURCE", "srv"},
                                          {"INTEGRATED SECURITY", "TRUE"},
                                          {"INITIAL CATALOG", "MDR_Shop"}};
    QTest::newRow("sql login") << 2 << 1 << false
                               << Props{{"PROVIDER", "SQLOLEDB"},
                                        {"DATA SOURCE", "srv"},
                                        {"USER ID", "sa"},
                                        {"PASSWORD", "secret"},
                                        {"INITIAL CATALOG", "MDR_Shop"}};
    // For method 2 the server setting is used as the DSN name, and the ODBC provider takes the
    // place of the SQL Server one. No credentials are passed on.
    QTest::newRow("sql dsn") << 2 << 2 << false
                             << Props{{"PROVIDER", "MSDASQL"},
                                      {"DSN", "srv"},
                                      {"DATABASE", "MDR_Shop"}};
    // The driver form packs everything into a single Connection URL property with semicolons
    // between its parts, instead of a property for each value.
    QTest::newRow("mysql driver") << 3 << 1 << false
                                  << Props{{"Connection URL",
                                            "PROVIDER=MSDASQL;DRIVER=MySQL ODBC 8.0 Driver;"
                                            "DATABASE=MDR_Shop;SERVER=srv;USER ID=sa;"
                                            "PASSWORD=secret;OPTION=2"}};
    // Unlike the SQL Server DSN set, this one drops the database name, although the settings
    // contain it.
    QTest::newRow("mysql dsn, no database")
        << 3 << 2 << false << Props{{"PROVIDER", "MSDASQL"}, {"DSN", "srv"}};
    // An unknown method yields an empty set, not an exception, so a caller has to be ready for a
    // list without entries.
    QTest::newRow("sql method 3") << 2 << 3 << false << Props{};
  }
  void connectionProperties() {
    QFETCH(int, format);
    QFETCH(int, method);
    QFETCH(bool, formReport);
    QFETCH(Props, expected);
    // The settings below are filled in alike for all rows. An expected set that lacks a value
    // therefore shows that the function left it out, not that it was never given.
    ConnectionSettings s;
    s.format = format;
    s.method = method;
    s.formReport = formReport;
    s.printFilePath = QStringLiteral("/d/Print00000000057.kvq");
    s.shopDatabasePath = QStringLiteral("/d/shop.mdr");
    s.jetPassword = QStringLiteral("pw");
    s.server = QStringLiteral("srv");
    s.database = QStringLiteral("MDR_Shop");
    s.user = QStringLiteral("sa");
    s.password = QStringLiteral("secret");
    s.mySqlDriver = QStringLiteral("MySQL ODBC 8.0 Driver");
    QCOMPARE(ConnectionPropertySet(s), expected);
  }

  // Format 3 with method 1 builds its text around the driver name, which is not set here. The
  // result must be a ReportError and not a connection text with a gap in it.
  void mySqlWithoutConnectorFails() {
    ConnectionSettings s;
    s.format = 3;
    s.method = 1;
    s.formReport = false;
    QVERIFY_THROWS_EXCEPTION(reportengine::ReportError, ConnectionPropertySet(s));
  }

  void templateLookup_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("multilingual");
    // The list stands in the order of the search. Each mid(n) below drops the first n candidates,
    // so a row shows which file is taken once the better ones are gone.
    const QStringList all = {"Custom/FormRepairOrder.rpt", "Custom/FormRepairOrderCustom.rpt",
                             "PrintF/FormRepairOrder.rpt", "Print/FormRepairOrder.rpt"};
    QTest::newRow("custom wins") << all << "F"
                                 << "Custom/FormRepairOrder.rpt" << true;
    QTest::newRow("second custom") << all.mid(1) << ""
                                   << "Custom/FormRepairOrderCustom.rpt" << false;
    // The language letter is appended to the folder name, so F looks in PrintF. The flag reports
    // that the template serves that language.
    QTest::newRow("language template") << all.mid(2) << "F"
                                       << "PrintF/FormRepairOrder.rpt" << true;
    // There is no PrintS among the files, so the search falls back to Print and the flag turns
    // false. The caller can tell from it that the form is not in the wanted language.
    QTest::newRow("standard for a language without its own")
        << all.mid(2) << "S"
        << "Print/FormRepairOrder.rpt" << false;
    // The last candidate is returned without needing to exist, so a path from this function is no
    // proof of a file.
    QTest::newRow("standard, not even present") << QStringList{} << ""
                                                << "Print/FormRepairOrder.rpt" << false;
  }
  void templateLookup() {
    QFETCH(QStringList, files);
    QFETCH(QString, language);
    QFETCH(QString, chosen);
    QFETCH(bool, multilingual);
    // The row's name becomes a folder of its own; otherwise files created for one row would be
    // found by the next.
    const QString root = QDir(mdrtest::scratchDir()).filePath(QTest::currentDataTag());
    // The files are created without content, because the look-up goes by their presence. mkpath
    // makes the folder first, since opening a file does not.
    for (const QString &f : files) {
      QDir().mkpath(QFileInfo(root + QLatin1Char('/') + f).absolutePath());
      QFile file(root + QLatin1Char('/') + f);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Starts as the opposite of the expected value, so the test fails if the function leaves the
    // flag untouched.
    bool multi = !multilingual;
    QCOMPARE(FormTemplatePath(root, QStringLiteral("RepairOrder"), language, &multi),
             QDir(root).filePath(chosen));
    QCOMPARE(multi, multilingual);
  }

  void selection_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("combined");
    QTest::newRow("empty") << ""
                           << "({RepairOrders.RONo}=5)";
    QTest::newRow("spaces") << "   "
                            << "({RepairOrders.RONo}=5)";
    // Line breaks count as blank, just like spaces. Treating them as a formula would put an empty
    // pair of parentheses before the AND.
    QTest::newRow("a line break only") << "\r\n"
                                       << "({RepairOrders.RONo}=5)";
    // Both halves get their own parentheses. An OR inside the report's own formula would otherwise
    // bind more loosely than the AND and let unwanted records through.
    QTest::newRow("kept") << "{A.B} > 1"
                          << "({A.B} > 1) AND ({RepairOrders.RONo}=5)";
  }
  void selection() {
    QFETCH(QString, current);
    QFETCH(QString, combined);
    QCOMPARE(CombinedSelectionFormula(current, QStringLiteral("{RepairOrders.RONo}=5")), combined);
  }

  void userPaper_data() {
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("pixels");
    // Inches times dots per inch: 11 x 600 = 6600 and 8.5 x 600 = 5100. The pair holds the length
    // first, then the width.
    QTest::newRow("letter at 600") << 11.0 << 8.5 << 600 << 6600 << 5100;
    // At 1 dpi the products are exact halves. 2.5 goes to 2 and 3.5 to 4, the nearest even number;
    // rounding halves up would give 3 for the first.
    QTest::newRow("halves to even") << 2.5 << 3.5 << 1 << 2 << 4;
  }
  void userPaper() {
    QFETCH(double, height);
    QFETCH(double, width);
    QFETCH(int, dpi);
    QFETCH(int, length);
    QFETCH(int, pixels);
    QCOMPARE(UserPaperPixels(height, width, dpi, dpi), qMakePair(length, pixels));
  }

  void logoLayout_data() {
    QTest::addColumn<QSizeF>("natural");
    QTest::addColumn<int>("logoSize");
    QTest::addColumn<QSize>("logo");
    QTest::addColumn<QPoint>("nameAt");
    QTest::addColumn<int>("nameWidth");
    QTest::addColumn<bool>("wideHidden");
    // A 2 by 1 inch logo at one inch: 2880 wide, a space of 3024 is still narrow.
    QTest::newRow("narrow") << QSizeF(2880, 1440) << 4 << QSize(2880, 1440) << QPoint(3024, 0)
                            << 4000 - 1512 << false;
    // 600 by 100 pixels at two inches: the width stops at 7200, the height follows.
    QTest::newRow("wide") << QSizeF(9000, 1500) << 8 << QSize(7200, 1200) << QPoint(0, 912) << 4000
                          << true;
  }
  // Sizes are in units of 1440 to the inch. In the narrow case the name moves right to 3024, which
  // is 2880 plus 144, and loses half of that shift: 4000 - 1512 = 2488. In the wide case it moves
  // down and keeps its width.
  void logoLayout() {
    QFETCH(QSizeF, natural);
    QFETCH(int, logoSize);
    QFETCH(QSize, logo);
    QFETCH(QPoint, nameAt);
    QFETCH(int, nameWidth);
    QFETCH(bool, wideHidden);
    Section s(reportengine::SectionKind::PageHeader, QStringLiteral("Header"));
    ReportObject *picture = add(s, reportengine::KindPicture, QStringLiteral("LOGO"), 0, 0, 100);
    ReportObject *name = add(s, reportengine::KindField, QStringLiteral("Name"), 0, 0, 4000);
    ReportObject *wide = add(s, reportengine::KindText, QStringLiteral("Banner"), 0, 600, 6000);
    ReportObject *right = add(s, reportengine::KindText, QStringLiteral("Title"), 7000, 0, 3000);
    // The 10 by 10 image does not set the shape; the natural size does. For the wide row, 7200 x
    // 1500 / 9000 gives the height of 1200.
    LayoutLogo(s, QImage(10, 10, QImage::Format_RGB32), natural, logoSize);
    QCOMPARE(QSize(picture->Width(), picture->Height()), logo);
    QCOMPARE(QPoint(name->Left(), name->Top()), nameAt);
    QCOMPARE(name->Width(), nameWidth);
    QCOMPARE(wide->Suppress(), wideHidden);
    // The title on the right must stay where it is in both rows, whatever the logo pushes aside.
    QCOMPARE(QPoint(right->Left(), right->Top()), QPoint(7000, 0));
  }

  // Size 3 gives a height of 2160 here, while size 4 gives 1440 in logoLayout, so the two size
  // numbers do not share a scale.
  void photoLayout() {
    Section s(reportengine::SectionKind::Details, QStringLiteral("Photos"));
    ReportObject *photo = add(s, reportengine::KindPicture, QStringLiteral("Photo"), 100, 0, 4180);
    ReportObject *caption = add(s, reportengine::KindText, QStringLiteral("Caption"), 4500, 0, 500);
    ReportObject *second =
        add(s, reportengine::KindPicture, QStringLiteral("PHOTO2"), 6000, 0, 900);
    // One and a half inches high, twice as wide: the photo grew by 140.
    LayoutPhotos(s, QStringLiteral("1"), QImage(2, 1, QImage::Format_RGB32), QSizeF(2, 1), 3);
    // The width follows from the natural proportions, 2 x 2160 = 4320, against 4180 before. That
    // difference of 140 is the shift in the checks below.
    QCOMPARE(QSize(photo->Width(), photo->Height()), QSize(4320, 2160));
    // The caption moves right by 140 and gives up 140 of its width, so its right edge stays at
    // 5000.
    QCOMPARE(caption->Left(), 4640);
    QCOMPARE(caption->Width(), 360);
    // The second picture is pushed along by the same 140 but keeps its width, because a narrower
    // frame would distort it.
    QCOMPARE(second->Left(), 6140);
    QCOMPARE(second->Width(), 900);
  }
};

MDR_TEST(tst_mod35Print)
#include "tst_mod35Print.moc"
