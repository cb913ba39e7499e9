/*
 * Runs the report engine from template to output and checks what it prints. A test writes or opens
 * a template, connects it to a small database, changes the report through its sections, objects
 * and formulas, and then exports a PDF or takes rendered pages. Results are read back as text,
 * words with positions or images, or flattened with drawn() so that two layouts of one report can
 * be compared line by line. The recording source sits between the engine and the database and
 * shows which statements ran. The test slots share one temporary folder and one shop database,
 * which initTestCase has to create before the others run.
 */
#include "ReportTestSupport.h"
#include "core/RegionalProvider.h"
#include "mdrtest.h"
#include "platform/reportengine/Document.h"
#include "platform/reportengine/PrintBackend.h"
#include "platform/reportengine/QrCode.h"
#include "platform/reportengine/Report.h"
#include "platform/reportengine/ReportContext.h"
#include "platform/reportengine/RowSource.h"
#include "platform/service/StopSignal.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>

using namespace reportengine;
using namespace reporttest;

namespace {

// A template around one details section; the tables are Items(ItemNo, Flag, Body).
QString itemsTemplate(const QString &details, const QString &extra = QString(),
                      const QString &formulas = QString()) {
  // The three texts go in with one arg call, which fills %1, %2 and %3 in a single pass, so a
  // percent sign and digit inside the details cannot be taken for a later place. The page footer's
  // formula is also searched for word for word by pageCountAndPictureFromData, which replaces it;
  // a change here has to be made there too.
  return QStringLiteral(R"(<?xml version="1.0"?>
<report>
  <page paperSize="1" orientation="1"/>
  <tables><table name="Items"/></tables>
  <formulas>%3</formulas>
  <sort><by>{Items.ItemNo}</by></sort>
  <sections>
    %2
    <section kind="details" name="Details" height="300">%1</section>
    <section kind="pageFooter" name="PageFooter" height="300">
      <field name="PageNo" width="3000">'Page ' + ToText(PageNumber, 0)</field>
    </section>
  </sections>
</report>)")
      .arg(details, extra, formulas);
}

// Callers pass INSERT statements only, since the table is created ahead of them in the same
// script. The columns have to fit itemsTemplate, which sorts on ItemNo.
QString itemsDatabase(const QString &folder, const QString &rows) {
  return makeDatabase(
      folder, QStringLiteral("items.kvq"),
      QStringLiteral("CREATE TABLE Items(ItemNo INTEGER, Flag INTEGER, Body TEXT);\n") + rows);
}

// The engine's own QtSql source, with what the report asked of it written down.
class RecordingSource : public RowSource {
public:
  // Takes over the wrapped source but keeps just a reference to the log, so the factory that owns
  // the list has to outlive the sources it opens.
  RecordingSource(std::unique_ptr<RowSource> inner, QStringList &log)
      : inner_(std::move(inner)), log_(log) {}
  // A whole-table read leaves a line beginning with "table ", which is how a test can tell it from
  // a statement run through query().
  TableRows readTable(const QString &table) override {
    log_ << QStringLiteral("table ") + table;
    return inner_->readTable(table);
  }
  bool runsQueries() const override { return inner_->runsQueries(); }
  QString quoteName(const QString &name) const override { return inner_->quoteName(name); }
  TableShape describeTable(const QString &table) override { return inner_->describeTable(table); }
  // The statement is logged before it runs and its row count after it, so a query that throws
  // leaves its SQL without a "rows" line. Rows are counted on their way to the engine and passed
  // on unchanged.
  void query(const QString &sql, const std::function<void(const QVariantList &)> &row) override {
    log_ << sql;
    int rows = 0;
    inner_->query(sql, [&](const QVariantList &values) {
      ++rows;
      row(values);
    });
    log_ << QStringLiteral("rows %1").arg(rows);
  }
  void beginConsistentRead() override { inner_->beginConsistentRead(); }
  void endConsistentRead() override { inner_->endConsistentRead(); }

private:
  std::unique_ptr<RowSource> inner_;
  QStringList &log_;
};

// The log is shared by the sources this factory opens and grows from one render to the next. A
// test that counts statements for a second render has to clear it first.
class RecordingFactory : public RowSourceFactory {
public:
  QStringList log;
  std::unique_ptr<RowSource> open(const ConnectionPropertyPairs &properties) override {
    return std::make_unique<RecordingSource>(real_->open(properties), log);
  }

private:
  std::shared_ptr<RowSourceFactory> real_ = makeQtSqlRowSourceFactory();
};

// Every drawing step of the pages, one line each.
QStringList drawn(const QList<RenderedPage> &pages) {
  // Turns pages into plain lines so that comparing two lists names the first step that differs.
  // The "page" line makes the place of a page break part of the comparison. The text is the last
  // argument and stands last on the line: a percent sign and digit in it cannot swallow a later
  // argument, and a test can look for a text at the line's end.
  QStringList out;
  for (const RenderedPage &page : pages) {
    out << QStringLiteral("page");
    for (const DrawOp &op : page.ops) {
      out << QStringLiteral("%1 %2,%3 %4x%5 %6 %7 %8 %9")
                 .arg(int(op.type))
                 .arg(op.rect.x())
                 .arg(op.rect.y())
                 .arg(op.rect.width())
                 .arg(op.rect.height())
                 .arg(op.font.toString())
                 .arg(op.flags)
                 .arg(op.image.cacheKey())
                 .arg(op.text);
    }
  }
  return out;
}

} // namespace

// Qt Test runs the private slots on one object in the order they are declared, and a slot ending
// in _data supplies the rows for the slot of the same name. Files written to the folder therefore
// outlast the test that wrote them. The en-US provider fixes how numbers and dates print, which
// the expected texts such as 549,755,813,888 depend on.
class tst_ReportRender : public QObject {
  Q_OBJECT

  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  // Removed with its contents when the test object goes. Members are destroyed in reverse order,
  // so app_ is gone before the folder is.
  QTemporaryDir dir_;
  QString shop_;
  Application app_;

  // Gives every caller a report object of its own, so formulas, selections and object properties
  // changed in one test do not carry over to the next. The database behind it is the shared one.
  std::unique_ptr<Report> openFixture() {
    auto report = app_.OpenReport(fixture(QStringLiteral("RepairOrdersByCustomer.rpt")), 1);
    connectEmbedded(*report, shop_);
    return report;
  }

  // Returns the path so that the call can be nested in pdfText or pdfImages. A ReportError from
  // the export passes through to the test.
  QString exportPdf(Report &report, const QString &name) {
    const QString pdf = dir_.filePath(name);
    report.ExportToPdf(pdf);
    return pdf;
  }

  // Writes the template to a file first, because reports are opened by path. A later call with the
  // same name uses the same path.
  std::unique_ptr<Report> openText(const QString &name, const QString &xml, const QString &db) {
    auto report = app_.OpenReport(writeFile(dir_.path(), name, xml));
    connectEmbedded(*report, db);
    return report;
  }

private slots:
  // A failure in this slot makes Qt Test skip the other tests, which is wanted here, as
  // openFixture needs both the folder and the shop database.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    shop_ = makeShopDatabase(dir_.path());
  }

  void fieldsFromLinkedTablesAndGroups() {
    auto report = openFixture();
    const QString text = pdfText(exportPdf(*report, QStringLiteral("groups.pdf")));
    // The customer comes from the linked table, trimmed; the group number counts the customers.
    const int first = int(text.indexOf(QLatin1String("Customer 1: O'Brien Ltd")));
    // Checking that first is at least 0 and second is greater also covers a missing second
    // customer, for which indexOf gives -1.
    const int second = int(text.indexOf(QLatin1String("Customer 2: Acme")));
    QVERIFY2(first >= 0 && second > first, qPrintable(text));
    // Orders sorted within their customer, the empty status through IsNull.
    const int o101 = int(text.indexOf(QLatin1String("101")));
    // A missing number gives -1 and breaks the chain of comparisons below, since first is known to
    // be 0 or more. The chain places 101 and 103 under the first customer and 102 under the
    // second, so it checks grouping and sorting at once.
    const int o103 = int(text.indexOf(QLatin1String("103")));
    const int o102 = int(text.indexOf(QLatin1String("102")));
    QVERIFY(first < o101 && o101 < o103 && o103 < second && second < o102);
    QVERIFY(text.contains(QLatin1String("no status")));
    // One footer for each of the two customers that have orders.
    QCOMPARE(text.count(QLatin1String("End of customer")), 2);
    // The unlinked company table goes with every record; the customer without orders is absent.
    QVERIFY(text.contains(QLatin1String("1 Main Street")));
    QVERIFY(!text.contains(QLatin1String("Nobody")));
    // The report header comes before the page header on the first page.
    QVERIFY(text.indexOf(QLatin1String("Repair orders by customer")) <
            text.indexOf(QLatin1String("Description")));
    QVERIFY(text.contains(QLatin1String("Page 1")));
  }

  // The links and the selection's number tests go into the one statement;
  // only the records it can select come back, already joined.
  void joinsAndSelectionAreLeftToTheDatabase() {
    auto report = openFixture();
    // Held by shared pointer on both sides, so the log can still be read after the export.
    auto recording = std::make_shared<RecordingFactory>();
    report->setRowSourceFactory(recording);
    // Three kinds of test in one formula: a number comparison, a null test and a text comparison.
    // The first two have to appear in the SQL and the third must not. The text test excludes
    // nobody here, so the row count below shows the effect of the database's part alone.
    report->SetRecordSelectionFormula(
        QStringLiteral("{RepairOrders.RONo} >= 102 and not IsNull({Customers.CustKey}) and "
                       "{Customers.CustName} <> 'x'"));
    const QString text = pdfText(exportPdf(*report, QStringLiteral("pushed.pdf")));
    QVERIFY(text.contains(QLatin1String("102")) && text.contains(QLatin1String("103")));
    QVERIFY(!text.contains(QLatin1String("101")));
    // No table was read whole, so the joining was not done in the engine.
    QCOMPARE(recording->log.filter(QStringLiteral("table ")).size(), 0);
    const QStringList statements = recording->log.filter(QStringLiteral("SELECT "));
    QCOMPARE(statements.size(), 1);
    QVERIFY(statements[0].contains(QLatin1String("LEFT JOIN")));
    QVERIFY(statements[0].contains(QLatin1String(">=102")));
    QVERIFY(statements[0].contains(QLatin1String("IS NOT NULL")));
    QVERIFY(!statements[0].contains(QLatin1String("'x'"))); // text tests stay with the engine
    // Orders 102 and 103 pass the number test and 101 does not. A count of 3 would mean that the
    // database handed over a row for the engine to drop.
    QVERIFY(recording->log.contains(QStringLiteral("rows 2")));
  }

  void selectionFormulaChoosesRows_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // Acme is customer 2 in the full report but customer 1 here: the group number counts the
    // groups that are printed, not the customers in the table.
    QTest::newRow("one order") << "{RepairOrders.RONo}=102"
                               << QStringList{"Customer 1: Acme", "Battery"}
                               << QStringList{"101", "103", "O'Brien"};
    // The doubled apostrophe stands for one inside the quoted text. The blanks belong to the value
    // compared, although the report prints the name trimmed.
    QTest::newRow("text with an apostrophe")
        << "{Customers.CustName} = '  O''Brien Ltd '" << QStringList{"101", "103"}
        << QStringList{"102", "Acme"};
    QTest::newRow("combined as form printing does")
        << "({RepairOrders.ROStatus} = 'Done') AND ({RepairOrders.RONo}=103)"
        << QStringList{"103", "Done"} << QStringList{"101", "102"};
    // With no records the title and the page footer still print, while the group sections do not.
    // The search is case sensitive, so the hidden word "Customer" is not found in the title's "by
    // customer".
    QTest::newRow("nothing selected")
        << "{RepairOrders.RONo} > 1000" << QStringList{"Repair orders by customer", "Page 1"}
        << QStringList{"Customer", "101"};
  }

  void selectionFormulaChoosesRows() {
    QFETCH(QString, selection);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    auto report = openFixture();
    report->SetRecordSelectionFormula(selection);
    const QString text = pdfText(exportPdf(*report, QStringLiteral("selection.pdf")));
    // The whole extracted text goes into the failure message, because the missing word alone would
    // not show what the report printed instead.
    for (const QString &s : shown) {
      QVERIFY2(text.contains(s), qPrintable(s + QLatin1String(" missing in\n") + text));
    }
    for (const QString &s : hidden) {
      QVERIFY2(!text.contains(s), qPrintable(s + QLatin1String(" shown in\n") + text));
    }
  }

  void formulaTextsSetByTheProgram() {
    auto report = openFixture();
    // The name is given with blanks and in lower case on purpose: the lookup has to find CoName
    // all the same. In the formula text the doubled apostrophe prints as one.
    report->formulaField(QStringLiteral(" coname "))
        ->SetText(QStringLiteral("'Joe''s Repairs'+CHR(13)+'Since 1990'"));
    const QString pdf = exportPdf(*report, QStringLiteral("formulas.pdf"));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QLatin1String("Joe's Repairs")), qPrintable(text));
    // The line break of the formula text begins a new line.
    QVERIFY(!text.contains(QLatin1String("Joe's Repairs Since")));
    // The check above would also pass if the second line were lost altogether. Finding both of its
    // words shows that it was printed.
    QStringList words;
    for (const auto &w : pdfWords(pdf)) {
      words << w.first;
    }
    QVERIFY(words.contains(QLatin1String("Since")) && words.contains(QLatin1String("1990")));
  }

  void picturesAndQrCode() {
    auto report = openFixture();
    const QString without = exportPdf(*report, QStringLiteral("nologo.pdf"));
    // The logo is suppressed by its formula: only the QR code is drawn.
    QCOMPARE(pdfImages(without, dir_.filePath(QStringLiteral("img0"))).size(), 1);

    // The formula is changed on a report that has already been exported once, so the second export
    // has to work it out anew.
    report->formulaField(QStringLiteral("PrintLogo"))->SetText(QStringLiteral("True"));
    const QStringList images = pdfImages(exportPdf(*report, QStringLiteral("logo.pdf")),
                                         dir_.filePath(QStringLiteral("img1")));
    QCOMPARE(images.size(), 2);
    const QImage logo(images[0]);
    // The picture keeps its own 40 by 20 pixels in the PDF, whatever size it is drawn at. The
    // colour test below asks for a clear red instead of an exact value.
    QCOMPARE(logo.size(), QSize(40, 20));
    QCOMPARE(logo.pixelColor(10, 10).red() > 150 && logo.pixelColor(10, 10).blue() < 80, true);

    // The QR code holds the text of its formula, module for module.
    const QImage qr = QImage(images[1]).convertToFormat(QImage::Format_Grayscale8);
    const QImage expected = qrCodeImage(QStringLiteral("https://shop.example/Repair Shop"))
                                .convertToFormat(QImage::Format_Grayscale8);
    // The sizes have to agree before the loop, which reads the same coordinates from both images.
    QCOMPARE(qr.size(), expected.size());
    // Looks at one pixel in each block of 4 by 4, at 2, 6, 10 and so on, away from the block's
    // edge. Only dark against light is compared, with 128 as the border, so small differences in
    // grey do not count.
    for (int y = 2; y < qr.height(); y += 4) {
      for (int x = 2; x < qr.width(); x += 4) {
        QCOMPARE(qGray(qr.pixel(x, y)) < 128, qGray(expected.pixel(x, y)) < 128);
      }
    }
  }

  void formattedPictureReplacesTheDesignedOne() {
    auto report = openFixture();
    report->formulaField(QStringLiteral("PrintLogo"))->SetText(QStringLiteral("True"));
    Section *header = report->section(QStringLiteral("ReportHeader"));
    QImage photo(30, 60, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    // The receiver runs while the header is being laid out, in time for its picture to be the one
    // drawn. It holds photo by reference, so the export has to happen while photo is in scope. A
    // failing QVERIFY in here leaves the receiver only, but the test is still marked as failed.
    connect(header, &Section::Format, this, [&](Section *s) {
      QVERIFY(s->object(QStringLiteral("LOGO"))
                  ->SetProperty(QStringLiteral("FormattedPicture"), photo));
    });
    const QStringList images = pdfImages(exportPdf(*report, QStringLiteral("photo.pdf")),
                                         dir_.filePath(QStringLiteral("img2")));
    // Still two images, the picture and the QR code: the photo takes the logo's place and is not
    // added to it. Its 30 by 60 pixels tell it from the designed 40 by 20.
    QCOMPARE(images.size(), 2);
    QCOMPARE(QImage(images[0]).size(), QSize(30, 60));
  }

  void suppressedObjectsAndSections() {
    const QString db =
        itemsDatabase(dir_.path(), QStringLiteral("INSERT INTO Items VALUES(1, 0, 'first'), "
                                                  "(2, 1, 'second'), (3, 0, 'third');\n"));
    // Covers the ways to hide something: a fixed attribute, a condition on the record, a condition
    // on a formula, and a property set by the program before the run. Each has a text of its own,
    // so a failure names the way that broke.
    const QString xml = itemsTemplate(QStringLiteral(R"(
      <field name="Body" width="3000">{Items.Body}</field>
      <text name="Never" left="3000" width="2000" suppress="true">NeverShown</text>
      <text name="Flagged" left="5000" width="2000" suppressIf="{Items.Flag} = 1">NotFlagged</text>
      <text name="Hidden" left="7000" width="2000">HiddenLater</text>)"),
                                      QStringLiteral(R"(
    <section kind="reportHeader" name="Off" height="300" suppress="true"><text name="T">OffSection</text></section>
    <section kind="reportHeader" name="If" height="300" suppressIf="{@ShowIf} = False"><text name="T">IfSection</text></section>)"),
                                      QStringLiteral("<formula name=\"ShowIf\">False</formula>"));
    auto report = openText(QStringLiteral("suppress.rpt"), xml, db);
    // Set once, outside a Format receiver, and expected to hold for all three records.
    QVERIFY(report->section(QStringLiteral("Details"))
                ->object(QStringLiteral("Hidden"))
                ->SetProperty(QStringLiteral("Suppress"), true));
    const QString text = pdfText(exportPdf(*report, QStringLiteral("suppress.pdf")));
    QVERIFY2(text.contains(QLatin1String("first")) && text.contains(QLatin1String("third")),
             qPrintable(text));
    // Items 1 and 3 have Flag 0 and show the text; item 2 has Flag 1 and does not.
    QCOMPARE(text.count(QLatin1String("NotFlagged")), 2);
    for (const char *hidden : {"NeverShown", "HiddenLater", "OffSection", "IfSection"}) {
      QVERIFY2(!text.contains(QLatin1String(hidden)), hidden);
    }
    // The same report is exported again with the formula turned to True. The section has to appear
    // now, so the condition is tested in each run and not fixed when the template is opened.
    report->formulaField(QStringLiteral("ShowIf"))->SetText(QStringLiteral("True"));
    QVERIFY(pdfText(exportPdf(*report, QStringLiteral("suppress2.pdf")))
                .contains(QLatin1String("IfSection")));
  }

  void formatCallbackMovesAndHidesObjects() {
    auto report = openFixture();
    // A section can be connected to before the run; its Format signal then comes once for each
    // detail line, as the list of groups below shows.
    Section *details = report->section(QStringLiteral("Details"));
    QList<int> groups;
    connect(details, &Section::Format, this, [&](Section *s) {
      // The group number is the formula's value while the section is formatted.
      const int group = report->formulaField(QStringLiteral("BatchGroup"))->Value().toInt();
      groups << group;
      ReportObject *status = s->object(QStringLiteral("Status"));
      // Set to true or false on every call, so a line's look does not depend on what the line
      // before it left behind. The same goes for Left and the text below.
      QVERIFY(status->SetProperty(QStringLiteral("Suppress"), group == 2));
      ReportObject *desc = s->object(QStringLiteral("Description"));
      QVERIFY(desc->SetProperty(QStringLiteral("Left"), group == 2 ? 4320 : 1600));
      // Replaces the field's order number with the group, which lets the counts of G1 and G2 show
      // that the change reached the printed page.
      s->object(QStringLiteral("RONo"))
          ->Invoke(QStringLiteral("SetText"), {QStringLiteral("G%1").arg(group)});
    });
    const QString pdf = exportPdf(*report, QStringLiteral("format.pdf"));
    // Two orders in the first group and one in the second. An additional call, for instance from a
    // measuring step, would show here as another entry.
    QCOMPARE(groups, (QList<int>{1, 1, 2}));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QLatin1String("Done")), qPrintable(text)); // group 1 keeps its status
    QVERIFY(!text.contains(QLatin1String("Open")));                   // group 2 hides it
    QCOMPARE(text.count(QLatin1String("G1")), 2);
    QCOMPARE(text.count(QLatin1String("G2")), 1);
    // Starts at -1 so that a word that is not found fails the distance checks below.
    double replaceLeft = -1;
    double batteryLeft = -1;
    for (const auto &w : pdfWords(pdf)) {
      if (w.first == QLatin1String("Replace")) {
        replaceLeft = w.second;
      } else if (w.first == QLatin1String("Battery")) {
        batteryLeft = w.second;
      }
    }
    // Margin 720 twips plus the object's left, in points (20 twips each).
    QVERIFY2(qAbs(replaceLeft - (720 + 1600) / 20.0) < 2, qPrintable(QString::number(replaceLeft)));
    // Works out to 116 points for the first group, (720 + 1600) / 20, and 252 points for the
    // second, (720 + 4320) / 20. Two points are allowed either way.
    QVERIFY2(qAbs(batteryLeft - (720 + 4320) / 20.0) < 2, qPrintable(QString::number(batteryLeft)));
  }

  void canGrowTextOverLinesAndPages() {
    QStringList lines;
    for (int i = 1; i <= 150; ++i) {
      lines << QStringLiteral("Line %1").arg(i, 3, 10, QLatin1Char('0'));
    }
    const QString body = lines.join(QLatin1Char('\n'));
    const QString db = itemsDatabase(
        dir_.path(),
        QStringLiteral("INSERT INTO Items VALUES(1, 0, '%1'), (2, 0, 'AFTER');\n").arg(body));
    // The same value goes into an object that may grow and one that may not. The fixed one is
    // prefixed with its name to tell the two apart in the text.
    const QString xml = itemsTemplate(QStringLiteral(R"(
      <field name="Grows" width="3000" canGrow="true">{Items.Body}</field>
      <field name="Fixed" left="5000" width="3000">'Fixed ' + {Items.Body}</field>)"));
    auto report = openText(QStringLiteral("grow.rpt"), xml, db);
    const QString pdf = exportPdf(*report, QStringLiteral("grow.pdf"));
    const int pages = pdfPageCount(pdf);
    // 150 lines of one record need several pages, so the record itself has to be broken; breaking
    // between records would not be enough.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    const QString all = pdfText(pdf);
    // Every line once: the object that cannot grow shows only its first line.
    QCOMPARE(all.count(lines[0]), 2);
    for (int i = 1; i < lines.size(); ++i) {
      QVERIFY2(all.count(lines[i]) == 1, qPrintable(lines[i]));
    }
    QVERIFY(pdfText(pdf, 1).contains(QLatin1String("Line 001")));
    // A page that holds nothing but the continued text still gets its page footer.
    QVERIFY(pdfText(pdf, 2).contains(QLatin1String("Page 2")));
    // The next record follows on the page where the long text ends, so the growth moved it down
    // without starting another page for it.
    const QString last = pdfText(pdf, pages);
    QVERIFY2(last.contains(QLatin1String("Line 150")) && last.contains(QLatin1String("AFTER")),
             qPrintable(last));
    QVERIFY(all.contains(QLatin1String("Fixed Line 001")));
  }

  void longWordsWrapWithinTheObject() {
    const QString db = itemsDatabase(
        dir_.path(),
        QStringLiteral("INSERT INTO Items VALUES(1, 0, 'alpha beta gamma delta epsilon zeta eta "
                       "theta iota kappa lambda');\n"));
    // 1440 twips are one inch, too narrow for the first five words on one line. The first and last
    // words have to be there, so the text was wrapped and not cut off.
    auto report =
        openText(QStringLiteral("wrap.rpt"),
                 itemsTemplate(QStringLiteral(
                     "<field name=\"Grows\" width=\"1440\" canGrow=\"true\">{Items.Body}</field>")),
                 db);
    const QString text = pdfText(exportPdf(*report, QStringLiteral("wrap.pdf")));
    QVERIFY(text.contains(QLatin1String("alpha")) && text.contains(QLatin1String("lambda")));
    QVERIFY2(!text.contains(QLatin1String("alpha beta gamma delta epsilon")), qPrintable(text));
  }

  void summariesByGroupAndReport() {
    QString rows;
    // Items 2, 4 and 6 get Flag 0 and items 1, 3 and 5 get Flag 1. Body is Null throughout, which
    // gives the report footer something to leave out of its count.
    for (int i = 1; i <= 6; ++i) {
      rows += QStringLiteral("INSERT INTO Items VALUES (%1, %2, NULL);\n").arg(i).arg(i % 2);
    }
    const QString db = itemsDatabase(dir_.path(), rows);
    // The same Sum and Count are used in a group footer and in the report footer, where they have
    // to mean the group's records and the whole report's. The group number in the text keeps the
    // two groups apart.
    const QString xml = QStringLiteral(R"(<?xml version="1.0"?>
<report>
  <tables><table name="Items"/></tables>
  <groups><group>{Items.Flag}</group></groups>
  <sort><by>{Items.ItemNo}</by></sort>
  <sections>
    <section kind="details" name="Details" height="240"/>
    <section kind="groupFooter" group="1" name="Totals" height="240">
      <field width="6000">'Group ' + ToText({Items.Flag}, 0) + ': ' + ToText(Sum({Items.ItemNo}), 0) + ' in ' + ToText(Count({Items.ItemNo}), 0)</field>
    </section>
    <section kind="reportFooter" name="Grand" height="240">
      <field width="6000">'All: ' + ToText(Sum({Items.ItemNo}), 0) + ' nulls left out: ' + ToText(Count({Items.Body}), 0)</field>
    </section>
  </sections>
</report>)");
    auto report = openText(QStringLiteral("sum.rpt"), xml, db);
    // Reads the text from the rendered pages, with no PDF in between.
    const QString text = report->render()->pageText(0).join(QLatin1Char('\n'));
    // Group 0 adds up to 2 + 4 + 6 = 12 and group 1 to 1 + 3 + 5 = 9, together 21.
    // Count({Items.Body}) is 0 because every Body is Null.
    QVERIFY2(text.contains(QStringLiteral("Group 0: 12 in 3")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Group 1: 9 in 3")));
    QVERIFY(text.contains(QStringLiteral("All: 21 nulls left out: 0")));
  }

  // A report laid out as its records are read gives the document of the
  // layout over all of them; the others take that layout in either case.
  void streamedLayoutMatchesTheWholeSet_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("extra");
    // Read as the records are laid out: once for the summaries, once a pass.
    QTest::addColumn<int>("statements");
    // The footer prints after the records and shows the last one printed, which need not be the
    // last one read. Qty is the item number modulo 4, so with Qty > 0 the database ends at item
    // 119; the text test drops that one, and the footer has to name item 118.
    const QString footer = QStringLiteral(R"(<section kind="reportFooter" name="Total" height="240">
      <field width="9000">'Last ' + ToText({Items.ItemNo}, 0) + ' of ' + ToText(RecordNumber, 0) + ': ' + ToText(Sum({Items.Amount}), 2) + ' in ' + ToText(Count({Items.Amount}), 0)</field>
    </section>)");
    // Qty > 0 goes to the database; the text test drops the last row it hands over.
    QTest::newRow("selection and total")
        << "{Items.Qty} > 0 and {Items.Descr} <> 'Item 119'" << footer << 2;
    // The total number of pages is not known while the first page is laid out. There is no summary
    // in this template, so its two statements stand for two passes over the records.
    QTest::newRow("page count")
        << "{Items.Qty} > 0"
        << R"(<section kind="pageFooter" name="Pages" height="240">
      <field width="4000">'Page ' + ToText(PageNumber, 0) + ' of ' + ToText(TotalPageCount, 0)</field>
    </section>)" << 2;
    // Qty is at most 3, so the database returns no row at all. The next case ends up just as
    // empty, but there the database hands over rows and the engine drops them.
    QTest::newRow("empty result") << "{Items.Qty} > 100" << footer << 2;
    QTest::newRow("every row dropped") << "{Items.Descr} = 'none'" << footer << 2;
    // The group footer and the report footer both sum Amount, so a streamed layout has to keep the
    // group's sum apart from the report's.
    QTest::newRow("group") << "{Items.Qty} > 0"
                           << R"(<section kind="groupFooter" group="1" name="G" height="240">
      <field width="4000">Sum({Items.Amount})</field>
    </section>)" + footer
                           << 2;
    QTest::newRow("sort") << "{Items.Qty} > 0" << footer << 2;
  }

  void streamedLayoutMatchesTheWholeSet() {
    QFETCH(QString, selection);
    QFETCH(QString, extra);
    QFETCH(int, statements);
    // 120 items with Qty from 0 to 3. Amount is Null for each tenth item, so Count({Items.Amount})
    // differs from the number of records.
    const QString db = makeDatabase(dir_.path(), QStringLiteral("stream.kvq"), QStringLiteral(R"(
CREATE TABLE Items(ItemNo INTEGER, Qty INTEGER, Descr TEXT, Amount REAL);
INSERT INTO Items WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)
  SELECT i, i % 4, 'Item ' || i, CASE WHEN i % 10 = 0 THEN NULL ELSE i * 1.25 END FROM n
)"));
    // The row's name decides whether the template is grouped or sorted. A row renamed without
    // changing the comparisons below would lose its groups or its sort and still pass.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // The selection is escaped before it goes in, as it contains signs that XML reserves: "Qty} >
    // 0" becomes "Qty} &gt; 0".
    const QString xml = QStringLiteral(R"(<?xml version="1.0"?>
<report>
  <tables><table name="Items"/></tables>
  <selection>%1</selection>
  %2
  <sections>
    <section kind="reportHeader" name="Title" height="300"><text width="3000">Items</text></section>
    <section kind="pageHeader" name="Head" height="240">
      <field width="4000">'From ' + ToText({Items.ItemNo}, 0)</field>
    </section>
    <section kind="details" name="Details" height="600">
      <field width="1400">{Items.ItemNo}</field>
      <field left="1500" width="3000">{Items.Descr}</field>
      <field left="4600" width="1800" decimals="2" align="right">{Items.Amount}</field>
    </section>
    %3
  </sections>
</report>)")
                            .arg(selection.toHtmlEscaped(),
                                 tag == QLatin1String("group")
                                     ? QStringLiteral("<groups><group>{Items.Qty}</group></groups>")
                                 : tag == QLatin1String("sort")
                                     ? QStringLiteral("<sort><by>{Items.Qty}</by></sort>")
                                     : QString(),
                                 extra);
    auto report = openText(QStringLiteral("stream.rpt"), xml, db);
    // Notes the section's name and the record number at each Format call. Comparing the two lists
    // shows that receivers see the same sections, at the same records and in the same order, in
    // both layouts.
    QStringList formatted;
    for (const auto &section : report->Sections()) {
      connect(section.get(), &Section::Format, this, [&](Section *s) {
        formatted << s->Name() + QString::number(report->activeContext()->recordNumber());
      });
    }
    auto recording = std::make_shared<RecordingFactory>();
    // The reference: the last argument turns streaming off, and without a sink the pages stay in
    // the returned document.
    const auto whole = renderReport(*report, *recording, nullptr, false);
    const QStringList wholeFormatted = formatted;
    QCOMPARE(recording->log.filter(QStringLiteral("SELECT ")).size(), 1);
    // Both lists are emptied so that what follows belongs to the streamed run alone.
    recording->log.clear();
    formatted.clear();
    QList<RenderedPage> sunk;
    // The first function takes a finished page; the second throws away those taken so far. A
    // layout that starts over thus does not leave its earlier pages in the list.
    const PageSink sink{[&](RenderedPage &&page) { sunk.append(std::move(page)); },
                        [&] { sunk.clear(); }};
    const auto streamed = renderReport(*report, *recording, &sink);
    QCOMPARE(recording->log.filter(QStringLiteral("SELECT ")).size(), statements);
    QCOMPARE(formatted, wholeFormatted);
    QCOMPARE(drawn(sunk), drawn(whole->pages));
    // The page count is right even though the pages themselves were handed to the sink.
    QCOMPARE(streamed->pageCount(), whole->pageCount());
    // The report's own render(), which does not go through the recording factory, has to draw the
    // same pages.
    QCOMPARE(drawn(report->render()->pages), drawn(whole->pages));
  }

  // A streamed report reads its records again for the footer's total; a
  // write that comes in between (here from the footer's own Format receiver,
  // as another workstation's could) is not counted in a total of rows that
  // were never listed: the reads are one consistent read, and the writer
  // waits for its end.
  void streamedTotalCountsTheListedRecords() {
    // The three amounts add up to 7. The receiver below tries to add a row of 1000, which would
    // show at once in the total.
    const QString db = makeDatabase(dir_.path(), QStringLiteral("consistent.kvq"), QStringLiteral(R"(
CREATE TABLE Items(ItemNo INTEGER, Amount REAL);
INSERT INTO Items VALUES (1, 1.5), (2, 2.5), (3, 3);
)"));
    auto report = openText(QStringLiteral("consistent.rpt"), QStringLiteral(R"(<?xml version="1.0"?>
<report>
  <tables><table name="Items"/></tables>
  <sections>
    <section kind="details" name="Details" height="240"><field width="1400">{Items.ItemNo}</field></section>
    <section kind="reportFooter" name="Total" height="240">
      <field width="4000">'Total ' + ToText(Sum({Items.Amount}), 2)</field>
    </section>
  </sections>
</report>)"),
                           db);
    QString wrote;
    {
      // A second connection to the same file, under a name of its own, stands in for another
      // program. Its busy timeout is 0 because the report is waiting for the receiver to return: a
      // write that waited for the report's lock could not succeed, only delay the failure.
      QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
      other.setDatabaseName(db);
      other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
      QVERIFY(other.open());
      for (const auto &section : report->Sections()) {
        if (section->Name() == QLatin1String("Total")) {
          // Connected to the report footer alone, so the write is tried after the details have
          // been streamed. The outcome is kept as text to give the check below a message.
          connect(section.get(), &Section::Format, this, [&](Section *) {
            QSqlQuery q(other);
            wrote = q.exec(QStringLiteral("INSERT INTO Items VALUES (4, 1000)"))
                        ? QStringLiteral("written")
                        : q.lastError().text();
          });
        }
      }
      auto recording = std::make_shared<RecordingFactory>();
      QList<RenderedPage> sunk;
      const PageSink sink{[&](RenderedPage &&page) { sunk.append(std::move(page)); },
                          [&] { sunk.clear(); }};
      renderReport(*report, *recording, &sink);
      QCOMPARE(recording->log.filter(QStringLiteral("SELECT ")).size(), 2); // streamed, then the total
      QVERIFY2(wrote != QLatin1String("written"), qPrintable(wrote));
      // drawn() puts an object's text last, so the joined line ends with the footer's total. With
      // the fourth row counted it would be above 1,000.
      QVERIFY(drawn(sunk).filter(QStringLiteral("Total ")).join(QString()).endsWith(
          QStringLiteral("Total 7.00")));
      // Once the report is done, the shop writes again.
      QSqlQuery after(other);
      // The same insert now succeeds, so the report's hold on the database ended with the render.
      QVERIFY(after.exec(QStringLiteral("INSERT INTO Items VALUES (4, 1000)")));
    }
    // Qt wants no connection object or query in use when a connection is removed. The inner block
    // above ends their life first.
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
  }

  void pageCountAndPictureFromData() {
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = dir_.filePath(QStringLiteral("pic.png"));
    QVERIFY(picture.save(file));
    QString rows;
    // Only the first item names a picture that exists. The 90 details of 300 twips come to 27,000
    // twips, or 18.75 inches, which is why more than one page is expected.
    for (int i = 1; i <= 90; ++i) {
      rows += QStringLiteral("INSERT INTO Items VALUES (%1, 0, '%2');\n")
                  .arg(i)
                  .arg(i == 1 ? file : QStringLiteral("/no/such.png"));
    }
    const QString db = itemsDatabase(dir_.path(), rows);
    // Takes the shared template and extends its page footer by replacing the formula text. If that
    // text changes in itemsTemplate, nothing is replaced and the check for "Page 1 of" fails.
    auto report = openText(QStringLiteral("pages.rpt"),
                           itemsTemplate(QStringLiteral("<picture width=\"600\" height=\"300\" "
                                                        "source=\"{Items.Body}\"/>"))
                               .replace(QStringLiteral("'Page ' + ToText(PageNumber, 0)"),
                                        QStringLiteral("'Page ' + ToText(PageNumber, 0) + ' of ' + "
                                                       "ToText(TotalPageCount, 0)")),
                           db);
    const auto document = report->render();
    QVERIFY(document->pageCount() >= 2);
    // One argument fills both places, so a document of three pages gives "Page 3 of 3".
    const QString last = QStringLiteral("Page %1 of %1").arg(document->pageCount());
    QVERIFY(
        document->pageText(0).contains(QStringLiteral("Page 1 of %1").arg(document->pageCount())));
    QVERIFY(document->pageText(document->pageCount() - 1).contains(last));
    int images = 0;
    for (const auto &page : document->pages) {
      for (const auto &op : page.ops) {
        images += op.type == DrawOp::Type::Image ? 1 : 0;
      }
    }
    QCOMPARE(images, 1); // the missing files show nothing
  }

  void datesFromDayNumbers() {
    // Day 46000, counted from 30 December 1899, is 9 December 2025, and the 0.75 added in the
    // field is three quarters of a day, 18:00. The format has no AM or PM mark, so the hour prints
    // on the 24-hour clock.
    const QString db =
        itemsDatabase(dir_.path(), QStringLiteral("INSERT INTO Items VALUES(46000, 0, 'x');\n"));
    auto report = openText(QStringLiteral("dates.rpt"),
                           itemsTemplate(QStringLiteral(
                               "<field name=\"When\" width=\"4000\" dateFormat=\"M/d/yyyy h:mm\">"
                               "{Items.ItemNo} + 0.75</field>")),
                           db);
    const QString text = pdfText(exportPdf(*report, QStringLiteral("dates.pdf")));
    QVERIFY2(text.contains(QLatin1String("12/9/2025 18:00")), qPrintable(text));
  }

  void openFailsClearly_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("old binary template")
        << QByteArray::fromHex("D0CF11E0A1B11AE100000000") << "old binary format";
    QTest::newRow("plain text") << QByteArray("just some text") << "not a report template";
    QTest::newRow("other XML") << QByteArray("<?xml version=\"1.0\"?><html/>")
                               << "not a report template";
    QTest::newRow("empty") << QByteArray() << "not a report template";
    QTest::newRow("unknown element")
        << QByteArray(
               "<report><sections><section kind=\"details\"><blink/></section></sections></report>")
        << "unknown report object <blink>";
    QTest::newRow("bad number")
        << QByteArray(
               "<report><sections><section kind=\"details\" height=\"tall\"/></sections></report>")
        << "not a whole number";
    // The tables element lists A alone, so the link's target B.y points to nothing.
    QTest::newRow("link to an unknown table")
        << QByteArray(
               "<report><tables><table name=\"A\"/></tables><links><link from=\"A.x\" "
               "to=\"B.y\"/></links><sections><section kind=\"details\"/></sections></report>")
        << "does not have";
    // Group sections are numbered from the groups a template declares, and this one declares none.
    QTest::newRow("group section without a group")
        << QByteArray(
               "<report><sections><section kind=\"groupHeader\" group=\"1\"/></sections></report>")
        << "group 1";
    QTest::newRow("broken XML") << QByteArray("<report><sections><section kind=\"details\">")
                                << "not valid";
    // Sizes the engine cannot draw: refused with the template's file and line.
    const auto withText = [](const QByteArray &attributes) {
      return "<report>\n<sections><section kind=\"details\">\n<text name=\"T\" " + attributes +
             ">x</text></section></sections></report>";
    };
    const auto withPage = [](const QByteArray &attributes) {
      return "<report>\n<page " + attributes +
             "/><sections><section kind=\"details\"/></sections></report>";
    };
    const QString fontSize = "bad.rpt is not valid (line 3): the font size of T";
    // The words nan and inf, like 1e300, are read as floating-point numbers, so a check that the
    // text is a number would let them pass. The limits on the size itself have to refuse them, as
    // they do 0 and negative sizes.
    QTest::newRow("font size NaN") << withText("size=\"nan\"") << fontSize;
    QTest::newRow("font size infinite") << withText("size=\"inf\"") << fontSize;
    QTest::newRow("font size huge") << withText("size=\"1e300\"") << fontSize;
    QTest::newRow("font size 0") << withText("size=\"0\"") << fontSize;
    QTest::newRow("font size negative") << withText("size=\"-4\"") << fontSize;
    const QString page = "bad.rpt is not valid (line 2): a page of";
    QTest::newRow("page width 0") << withPage("width=\"0\"") << page;
    QTest::newRow("page height negative") << withPage("height=\"-15840\"") << page;
    // This is the largest value an int holds, so it is refused for its size and not for failing to
    // be read.
    QTest::newRow("page huge") << withPage("width=\"2147483647\"") << page;
    const QString margins = "bad.rpt is not valid (line 2): the margins";
    QTest::newRow("negative margin") << withPage("marginLeft=\"-1\"") << margins;
    // The two margins add up to exactly the page width, 500 + 500 = 1000. Leaving a width of
    // nothing is already an error, not just going below it.
    QTest::newRow("margins wider than the page")
        << withPage("width=\"1000\" marginLeft=\"500\" marginRight=\"500\"") << margins;
    // Too large for an int, so the template is refused. A count that fits an int but is more than
    // can be shown is cut instead, see hugeDecimalsAreClamped.
    QTest::newRow("decimals beyond int")
        << withText("decimals=\"99999999999\"") << "(line 3): decimals=\"99999999999\"";
  }

  // A count of decimals beyond what a number shows is cut to the most it
  // shows (Qt's formatter would otherwise abort or take minutes).
  void hugeDecimalsAreClamped_data() {
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<int>("expected");
    QTest::newRow("int max") << "2147483647" << kMaxDecimals;
    QTest::newRow("a million") << "1000000" << kMaxDecimals;
    // Any default is stored as -1, so the property reads -1 and not the -5 of the template.
    QTest::newRow("negative is the default") << "-5" << -1;
    QTest::newRow("2 stays") << "2" << 2;
  }
  void hugeDecimalsAreClamped() {
    QFETCH(QString, decimals);
    QFETCH(int, expected);
    const QString db =
        itemsDatabase(dir_.path(), QStringLiteral("INSERT INTO Items VALUES (1, 0, 'a');"));
    // The number is put into the field's text before that text goes into the template, because
    // itemsTemplate has places of its own numbered from %1.
    auto report = openText(
        QStringLiteral("decimals.rpt"),
        itemsTemplate(QStringLiteral("<field name=\"N\" width=\"9000\" decimals=\"%1\">2/3</field>")
                          .arg(decimals)),
        db);
    ReportObject *n = report->section(QStringLiteral("Details"))->object(QStringLiteral("N"));
    // Read before the export, so the value was already cut when the template was opened.
    QCOMPARE(n->Property(QStringLiteral("decimals")).toInt(), expected);
    const QString text = pdfText(exportPdf(*report, QStringLiteral("decimals.pdf")));
    // 2/3 printed to 15 decimals ends in a rounded 7. The other two rows only have to export
    // without an error.
    if (expected == kMaxDecimals) {
      QVERIFY2(text.contains(QLatin1String("0.666666666666667")), qPrintable(text));
    }
  }

  void openFailsClearly() {
    QFETCH(QByteArray, content);
    QFETCH(QString, fragment);
    const QString path = dir_.filePath(QStringLiteral("bad.rpt"));
    // Written as raw bytes, since some of the contents are not text. The path is the same for each
    // row, and truncating keeps the end of a longer earlier content out of a shorter one.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    try {
      // Getting past this call is the failure. The checks are in the catch, and any other
      // exception type is left to Qt Test to report.
      app_.OpenReport(path, 1);
      QFAIL("opened");
    } catch (const ReportError &e) {
      QVERIFY2(e.description().contains(fragment), qPrintable(e.description()));
    }
  }

  void missingTemplateFails() {
    try {
      app_.OpenReport(dir_.filePath(QStringLiteral("Print/FormRepairOrder.rpt")), 1);
      QFAIL("opened");
    } catch (const ReportError &e) {
      QVERIFY2(e.description().contains(QLatin1String("does not exist")),
               qPrintable(e.description()));
    }
  }

  // Formulas referring to formulas, {@f0} to {@f1} and on: a chain of any
  // length ends in the formula error naming the formula the object shows,
  // not in the stack's end; one within the limit gives its value, and a
  // chain that comes back to its start is a formula referring to itself.
  // A grouped, sorted report laid out as its records come (ordered by the
  // database, or sorted by the engine in memory or in runs on disk) prints
  // what it printed when it held every record: the groups in their order,
  // the group totals in headers and footers, the page and report totals,
  // the running record and group numbers and "Page N of M".
  void groupedReportsPrintAsBefore_data() {
    // The template is a path, while the expected text is the bare name of a fixture. databaseSorts
    // says whether the statement is expected to carry the order itself; of the three templates,
    // just the last one does.
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("expected"); // the text the report printed before it streamed
    QTest::addColumn<bool>("databaseSorts");
    QTest::newRow("open repair orders by status")
        << QStringLiteral(MDR_SOURCE_DIR "/data/Print/ReportOpenRepairOrders.rpt")
        << "OpenRepairOrders.expected.txt" << false;
    QTest::newRow("customer name and stage") << fixture("OrdersByCustomerAndStage.rpt")
                                             << "OrdersByCustomerAndStage.expected.txt" << false;
    QTest::newRow("customer and status numbers") << fixture("OrdersByCustomerNumber.rpt")
                                                 << "OrdersByCustomerNumber.expected.txt" << true;
  }
  void groupedReportsPrintAsBefore() {
    QFETCH(QString, templateFile);
    QFETCH(QString, expected);
    QFETCH(bool, databaseSorts);
    QFile script(fixture(QStringLiteral("grouped-orders.sql")));
    QVERIFY(script.open(QIODevice::ReadOnly));
    const QString db = makeDatabase(dir_.path(), QStringLiteral("grouped.kvq"),
                                    QString::fromUtf8(script.readAll()));
    auto report = app_.OpenReport(templateFile);
    connectEmbedded(*report, db);
    QFile before(fixture(expected));
    QVERIFY(before.open(QIODevice::ReadOnly));
    // The words and lines as printed; the spaces between them are the text
    // extractor's guess from the glyph positions, which move with the fonts
    // the machine has.
    const auto words = [](const QString &t) {
      // Lines are kept and compared one by one; within a line, runs of blanks become one and those
      // at the ends go.
      QStringList lines = t.split(QLatin1Char('\n'));
      for (QString &line : lines) {
        line = line.simplified();
      }
      return lines;
    };
    const QString text = pdfText(exportPdf(*report, QStringLiteral("grouped.pdf")));
    QCOMPARE(words(text), words(QString::fromUtf8(before.readAll())));

    RecordingFactory factory;
    // The statistics show which way the report took. Without them a fall-back to holding all
    // records would print the same pages and go unnoticed.
    RenderStats stats;
    const auto streamed = renderReport(*report, factory, nullptr, true, &stats);
    QVERIFY(stats.streamed);
    QCOMPARE(stats.orderedByDatabase, databaseSorts);
    QCOMPARE(stats.statements.first().contains(QLatin1String(" ORDER BY ")), databaseSorts);
    // With the default memory the engine's sort fits, so nothing goes to disk. The run with a
    // limit of 1 further down forces the other way.
    QCOMPARE(stats.sortRuns, 0);
    const auto held = renderReport(*report, factory, nullptr, false);
    // More than ten pages, so that the comparisons below cover plenty of page breaks and repeated
    // headers.
    QVERIFY(held->pageCount() > 10);
    QCOMPARE(drawn(streamed->pages), drawn(held->pages));
    // One record a run: more runs than one merge reads, merged in steps.
    RenderStats spilled;
    const auto onDisk = renderReport(*report, factory, nullptr, true, &spilled, 1);
    // When the database does the ordering, the engine has nothing to sort and makes no runs, so
    // these figures apply to the other templates alone.
    if (!databaseSorts) {
      QVERIFY2(spilled.sortRuns > 64, qPrintable(QString::number(spilled.sortRuns)));
      QVERIFY(spilled.mostRecordsHeld <= 3);
    }
    QCOMPARE(drawn(onDisk->pages), drawn(held->pages));
  }

  // The records a selection leaves out are dropped as they are read: only
  // the selected ones are sorted, and those beyond the sort's memory wait in
  // runs on disk; a Null read as a number goes to the database's test.
  void recordsLeftOutAreNotHeld() {
    // Each tenth of the 2000 items is 'new', which makes 200. Qty is Null for each third item and
    // at most 4 otherwise.
    const QString db = makeDatabase(dir_.path(), QStringLiteral("left-out.kvq"), QStringLiteral(R"(
CREATE TABLE Items(ItemNo INTEGER, Kind TEXT, Grp TEXT, Qty INTEGER, Amount REAL);
INSERT INTO Items WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
  SELECT i, CASE WHEN i % 10 = 0 THEN 'new' ELSE 'old' END, 'Group ' || (i % 7),
    CASE WHEN i % 3 = 0 THEN NULL ELSE i % 5 END, i * 0.5 FROM n
)"));
    // The selection has two parts. The text comparison cuts 2000 records to 200 in the engine. The
    // test on Qty goes to the database and removes nothing, since a Null counts as 0 and the
    // largest Qty is 4; it is there to be translated.
    auto report = openText(QStringLiteral("left-out.rpt"), QStringLiteral(R"(<?xml version="1.0"?>
<report>
  <tables><table name="Items"/></tables>
  <selection>{Items.Kind} &lt;&gt; 'old' and IIf(IsNull({Items.Qty}), 0, {Items.Qty}) &lt; 9</selection>
  <groups><group>{Items.Grp}</group></groups>
  <sort><by order="descending">{Items.ItemNo}</by></sort>
  <sections>
    <section kind="details" name="Details" height="240"><field width="1400">{Items.ItemNo}</field></section>
    <section kind="groupFooter" group="1" name="Total" height="240">
      <field width="4000">{Items.Grp} + ' ' + ToText(Sum({Items.Amount}), 2)</field>
    </section>
    <section kind="reportFooter" name="All" height="240"><field width="4000">'All ' + ToText(Count({Items.ItemNo}), 0)</field></section>
  </sections>
</report>)"),
                           db);
    RecordingFactory factory;
    RenderStats stats;
    const auto streamed = renderReport(*report, factory, nullptr, true, &stats);
    QCOMPARE(stats.recordsSelected, 200);
    QCOMPARE(stats.mostRecordsHeld, 202); // the selected records and the two laid out
    QVERIFY(stats.statements.first().contains(QLatin1String("COALESCE(")));
    // All rows came from the database although 200 were kept, so the figures above show that the
    // rest were dropped on reading and not stored.
    QCOMPARE(stats.recordsRead, 2000); // the text test is the engine's
    RenderStats small;
    // The last argument limits the sort's memory. With 4096 the 200 records no longer fit, so they
    // go to disk in more than one run.
    const auto spilled = renderReport(*report, factory, nullptr, true, &small, 4096);
    QVERIFY(small.sortRuns > 1);
    QVERIFY2(small.mostRecordsHeld < 100, qPrintable(QString::number(small.mostRecordsHeld)));
    RenderStats heldStats;
    const auto held = renderReport(*report, factory, nullptr, false, &heldStats);
    // The layout that holds its records also drops the unselected ones as it reads: about 200 are
    // held, not 2000.
    QVERIFY(heldStats.mostRecordsHeld <= 201);
    QCOMPARE(drawn(streamed->pages), drawn(held->pages));
    QCOMPARE(drawn(spilled->pages), drawn(held->pages));
    QCOMPARE(drawn(held->pages).filter(QStringLiteral("All 200")).size(), 1);
  }

  // Sorted on disk, a text that begins with U+FEFF keeps it: the runs are
  // merged on the keys they were sorted on, so that the record of "a" comes
  // before the one of U+FEFF "a" and each is a group of its own, as in
  // memory.
  void textsBeginningWithAByteOrderMarkSortOnDiskAsInMemory() {
    // char(65279) is U+FEFF. The record with it is inserted first, so the expected order, "a"
    // before it, can come only from sorting.
    const QString db = makeDatabase(dir_.path(), QStringLiteral("bom.kvq"), QStringLiteral(R"(
CREATE TABLE Items(ItemNo INTEGER, Body TEXT);
INSERT INTO Items VALUES (1, char(65279) || 'a'), (2, 'a');
)"));
    auto report = openText(QStringLiteral("bom.rpt"), QStringLiteral(R"(<?xml version="1.0"?>
<report>
  <tables><table name="Items"/></tables>
  <groups><group>{Items.Body}</group></groups>
  <sections>
    <section kind="groupHeader" group="1" name="Head" height="240"><field width="4000">'[' + {Items.Body} + ']'</field></section>
    <section kind="details" name="Details" height="240"><field width="1400">{Items.ItemNo}</field></section>
  </sections>
</report>)"),
                           db);
    RecordingFactory factory;
    RenderStats stats;
    // A memory limit of 1 puts each of the two records in a run of its own, so their order is
    // decided by the merge.
    const auto onDisk = renderReport(*report, factory, nullptr, true, &stats, 1);
    QCOMPARE(stats.sortRuns, 2);
    // The mark has to survive the trip to disk: without it both records would have the same key,
    // and one header would stand over both.
    const QStringList expected{QStringLiteral("[a]"), QStringLiteral("2"),
                               QStringLiteral("[\uFEFFa]"), QStringLiteral("1")};
    QCOMPARE(onDisk->pageText(0), expected);
    QCOMPARE(renderReport(*report, factory, nullptr, false)->pageText(0), expected);
  }

  // A sort on each record's share of the report's total, with groups by
  // the share: the records come in the order of their shares, which print
  // as worked out from the report's total, and the groups' own totals stay
  // theirs (the record without an amount prints nothing in a group of its
  // own). Laid out as the records come, the totals from a first reading, the
  // records beyond the sort's memory in runs on disk, it prints what it
  // prints holding every record.
  void sortOnAShareOfTheReportTotal() {
    const QString db = makeDatabase(dir_.path(), QStringLiteral("share.kvq"), QStringLiteral(R"(
CREATE TABLE Items(ItemNo INTEGER, Amount REAL);
INSERT INTO Items VALUES (1, 10), (2, 40), (3, 20), (4, 30), (5, NULL);
)"));
    // The same Sum({Items.Amount}) is the report's total in the sort, the group key and the
    // details, but the group's total in the group footer. The engine needs the report's total
    // before it can place the first record.
    auto report = openText(QStringLiteral("share.rpt"), QStringLiteral(R"(<?xml version="1.0"?>
<report>
  <tables><table name="Items"/></tables>
  <formulas><formula name="Share">{Items.Amount} / Sum({Items.Amount})</formula></formulas>
  <groups><group>IIf(IsNull({Items.Amount}), 'none', IIf({@Share} &gt;= 0.3, 'big', 'small'))</group></groups>
  <sort><by order="descending">IIf(IsNull({Items.Amount}), 0, {Items.Amount} * Count({Items.ItemNo}) / Sum({Items.Amount}))</by></sort>
  <sections>
    <section kind="details" name="Details" height="240"><field width="4000">ToText({Items.ItemNo}, 0) + ' ' + ToText({@Share}, 2)</field></section>
    <section kind="groupFooter" group="1" name="Total" height="240"><field width="4000">'Group ' + ToText(Sum({Items.Amount}), 0)</field></section>
    <section kind="reportFooter" name="All" height="240"><field width="4000">'All ' + ToText(Sum({Items.Amount}), 0)</field></section>
  </sections>
</report>)"),
                           db);
    RecordingFactory factory;
    // The total is 100. Items 2 and 4 have shares of 0.40 and 0.30 and are 'big', the latter
    // exactly on the limit; items 3 and 1 are 'small'. Item 5 has no amount and forms the group
    // 'none', whose total is 0. The groups come in the order big, none, small, and within a group
    // the larger share comes first.
    const QStringList expected{QStringLiteral("2 0.40"),   QStringLiteral("4 0.30"),
                               QStringLiteral("Group 70"), QStringLiteral("Group 0"),
                               QStringLiteral("3 0.20"),   QStringLiteral("1 0.10"),
                               QStringLiteral("Group 30"), QStringLiteral("All 100")};
    QCOMPARE(renderReport(*report, factory, nullptr, false)->pageText(0), expected);
    RenderStats stats;
    QCOMPARE(renderReport(*report, factory, nullptr, true, &stats, 1)->pageText(0), expected);
    QVERIFY(stats.streamed);
    // One run for each record, the one without an amount included.
    QCOMPARE(stats.sortRuns, 5);
    QVERIFY(stats.mostRecordsHeld <= 3);
  }

  // Many records sorted and grouped by their shares of the report's total,
  // sorted in runs on disk: each share prints to its last digit as it does
  // holding every record (the total added up in the same order).
  void sharesOfManyRecordsSortOnDiskAsHeld() {
    // Most of these amounts have no exact binary form, so adding them in another order can change
    // the total's last digits, and with it each share.
    const QString db = makeDatabase(dir_.path(), QStringLiteral("shares.kvq"), QStringLiteral(R"(
CREATE TABLE Items(ItemNo INTEGER, Amount REAL);
INSERT INTO Items WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
  SELECT i, (i % 97) * 0.1 + i * 0.0007 FROM n
)"));
    // The amounts add up to about 17,529 and the largest is about 11.64, so the rounded group key
    // is 0 or 1 and the groups are long. The shares are multiplied by a million and printed with
    // 14 decimals to bring out a difference in their last digits.
    auto report = openText(QStringLiteral("shares.rpt"), QStringLiteral(R"(<?xml version="1.0"?>
<report>
  <tables><table name="Items"/></tables>
  <formulas><formula name="Share">{Items.Amount} / Sum({Items.Amount})</formula></formulas>
  <groups><group>Round({@Share} * 2000, 0)</group></groups>
  <sort><by order="descending">{@Share}</by></sort>
  <sections>
    <section kind="details" name="Details" height="240"><field width="6000">ToText({Items.ItemNo}, 0) + ' ' + ToText({@Share} * 1000000, 14)</field></section>
    <section kind="groupFooter" group="1" name="Total" height="240"><field width="6000">ToText(Sum({Items.Amount}), 14)</field></section>
  </sections>
</report>)"),
                           db);
    RecordingFactory factory;
    RenderStats stats;
    const auto spilled = renderReport(*report, factory, nullptr, true, &stats, 4096);
    QVERIFY(stats.streamed);
    QVERIFY(stats.sortRuns > 1);
    // Far fewer than the 3000 records are in memory at once, so the equal pages below really come
    // from a sort on disk.
    QVERIFY2(stats.mostRecordsHeld < 200, qPrintable(QString::number(stats.mostRecordsHeld)));
    const auto held = renderReport(*report, factory, nullptr, false);
    QVERIFY(held->pageCount() > 10);
    QCOMPARE(drawn(spilled->pages), drawn(held->pages));
  }

  // A formula that refers to another twice over, forty levels deep, is
  // worked out once a level for each record, group and page: a formula
  // worked out again at each reference would take 2^40 steps. Its value
  // follows the record and the page it is printed for.
  void sharedFormulasAreWorkedOutOnce() {
    // Builds two chains, one ending in the record number and one in the page number. Formula 1 is
    // twice formula 2, and so on through 39 doublings, so formula 1 is 2^39 times the number at
    // the end.
    QString formulas;
    for (const QChar chain : {QLatin1Char('r'), QLatin1Char('p')}) {
      for (int i = 1; i < 40; ++i) {
        formulas += QStringLiteral("<formula name=\"%1%2\">{@%1%3} + {@%1%3}</formula>\n")
                        .arg(chain)
                        .arg(i)
                        .arg(i + 1);
      }
    }
    formulas += QStringLiteral("<formula name=\"r40\">RecordNumber</formula>\n"
                               "<formula name=\"p40\">PageNumber</formula>\n");
    QString rows;
    for (int i = 1; i <= 60; ++i) {
      rows += QStringLiteral("INSERT INTO Items VALUES (%1, 0, 'x');\n").arg(i);
    }
    const QString db = itemsDatabase(dir_.path(), rows);
    auto report = openText(
        QStringLiteral("diamond.rpt"),
        itemsTemplate(QStringLiteral("<field name=\"R\" width=\"3000\">'r ' + ToText({@r1}, 0)</field>"),
                      QStringLiteral(R"(<section kind="pageHeader" name="Top" height="300">
      <field width="4000">'p ' + ToText({@p1}, 0)</field></section>)"),
                      formulas),
        db);
    // Outside a run the record number counts as 1, which gives 2^39 itself, 549,755,813,888.
    QCOMPARE(report->formulaField(QStringLiteral("r1"))->Value().toDouble(), std::ldexp(1.0, 39));
    const auto document = report->render();
    QVERIFY(document->pageCount() > 1);
    const QString first = document->pageText(0).join(QLatin1Char('\n'));
    const QString second = document->pageText(1).join(QLatin1Char('\n'));
    // Record 1 gives 2^39 and record 2 twice that. A value kept over from one record to the next
    // would print the first figure again.
    QVERIFY2(first.contains(QStringLiteral("r 549,755,813,888")), qPrintable(first));
    QVERIFY(first.contains(QStringLiteral("r 1,099,511,627,776"))); // record 2
    QVERIFY(first.contains(QStringLiteral("p 549,755,813,888")));
    // The page's chain has to be worked out anew too: page 2 prints twice the figure of page 1.
    QVERIFY2(second.contains(QStringLiteral("p 1,099,511,627,776")), qPrintable(second));
    const QString last = document->pageText(document->pageCount() - 1).join(QLatin1Char('\n'));
    QVERIFY(last.contains(QStringLiteral("r 32,985,348,833,280"))); // record 60
  }

  // Asked to end (the service's stop) in the middle of a long report, the
  // export ends at its next record or page, failing as stopped: the PDF of
  // that name is still the one from before, and nothing of the unfinished
  // one is left beside it.
  void stopEndsTheReportUnfinished() {
    // Has to come before the signal is raised. Without a handler, the default action of SIGTERM
    // would end the test program itself.
    service::onStopRequest([] {});
    // One transaction around the 300 inserts, as SQLite otherwise commits each of them separately.
    QString rows = QStringLiteral("BEGIN;\n");
    for (int i = 1; i <= 300; ++i) {
      rows += QStringLiteral("INSERT INTO Items VALUES (%1, 0, 'x');\n").arg(i);
    }
    rows += QStringLiteral("COMMIT;\n");
    const QString db = itemsDatabase(dir_.path(), rows);
    auto report = openText(QStringLiteral("stop.rpt"),
                           itemsTemplate(QStringLiteral("<field width=\"3000\">{Items.ItemNo}</field>")),
                           db);
    int formatted = 0;
    for (const auto &section : report->Sections()) {
      if (section->Name() == QLatin1String("Details")) {
        connect(section.get(), &Section::Format, this, [&](Section *) {
          // Compares for equality, so the signal is raised once. The counter goes on rising in the
          // export and render at the end of the test, which are not stopped again.
          if (++formatted == 50) {
            std::raise(SIGTERM);
          }
        });
      }
    }
    // The old file has a known content, so the test can tell an untouched file from a replaced
    // one.
    const QString pdf = writeFile(dir_.path(), QStringLiteral("stop.pdf"), QStringLiteral("before"));
    bool stopped = false;
    try {
      report->ExportToPdf(pdf);
    } catch (const ReportStopped &) {
      stopped = true;
    }
    service::onStopRequest([] {}); // the request is answered
    QVERIFY(stopped);
    // The line that raised the signal was the last to be formatted: the report did not go on to
    // record 51.
    QCOMPARE(formatted, 50);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("before"));
    QVERIFY(!QFileInfo::exists(pdf + QStringLiteral(".partial")));
    // The next report runs as before.
    report->ExportToPdf(pdf);
    // The file now has to be a whole PDF, with as many pages as a fresh render of the same report.
    QCOMPARE(pdfPageCount(pdf), report->render()->pageCount());
  }

  void formulaChains_data() {
    QTest::addColumn<int>("length");       // references from f0 to the last formula
    QTest::addColumn<bool>("loops");       // the last refers to f0 again
    QTest::addColumn<QString>("fragment"); // of the error, empty when it evaluates
    QTest::newRow("10000 levels") << 10000 << false
                                  << "The formula {@f0} nests deeper than 200 levels";
    QTest::newRow("150 levels") << 150 << false << QString();
    // The last of the 151 formulas refers back to f0. The chain is shorter than the limit of 200,
    // so the circle is found and named as such.
    QTest::newRow("150 levels back to the start")
        << 150 << true << "The formula {@f0} refers to itself";
    // Here the limit is reached before the chain comes back to f0, so the message speaks of depth
    // although the formulas do form a circle.
    QTest::newRow("10000 levels back to the start")
        << 10000 << true << "The formula {@f0} nests deeper than 200 levels";
  }
  void formulaChains() {
    QFETCH(int, length);
    QFETCH(bool, loops);
    QFETCH(QString, fragment);
    QString formulas;
    // Formula i refers to formula i + 1, and the last one, numbered length, holds the text or the
    // way back to f0. A length of 150 therefore makes 151 formulas.
    for (int i = 0; i < length; ++i) {
      formulas += QStringLiteral("<formula name=\"f%1\">{@f%2}</formula>\n").arg(i).arg(i + 1);
    }
    formulas += QStringLiteral("<formula name=\"f%1\">%2</formula>\n")
                    .arg(length)
                    .arg(loops ? QStringLiteral("{@f0}") : QStringLiteral("'end of chain'"));
    const QString db =
        itemsDatabase(dir_.path(), QStringLiteral("INSERT INTO Items VALUES (1, 0, 'x');\n"));
    auto report =
        openText(QStringLiteral("chain.rpt"),
                 itemsTemplate(QStringLiteral("<field name=\"Chain\" width=\"3000\">{@f0}</field>"),
                               QString(), formulas),
                 db);
    // Outside a run, and in the layout.
    try {
      // Asked for as F0 although the template says f0; the case of the name does not matter.
      const QVariant value = report->formulaField(QStringLiteral("F0"))->Value();
      // A value is right only where no error is expected, and the catch below checks the reverse.
      // Either way round, the wrong outcome fails the test.
      QVERIFY2(fragment.isEmpty(), qPrintable(value.toString()));
      QCOMPARE(value.toString(), QStringLiteral("end of chain"));
    } catch (const ReportError &e) {
      QVERIFY2(!fragment.isEmpty() && e.description().contains(fragment),
               qPrintable(e.description()));
    }
    try {
      const QString text = report->render()->pageText(0).join(QLatin1Char('\n'));
      QVERIFY2(fragment.isEmpty(), qPrintable(text));
      QVERIFY2(text.contains(QLatin1String("end of chain")), qPrintable(text));
    } catch (const ReportError &e) {
      QVERIFY2(!fragment.isEmpty() && e.description().contains(fragment),
               qPrintable(e.description()));
    }
  }

  void runFailuresAreClear_data() {
    // The key is matched by the chain of comparisons in runFailuresAreClear. A key without a
    // branch there leaves the report unchanged, and the test then fails because the export
    // succeeds.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("no connection") << "noconnection"
                                   << "not connected to a database";
    QTest::newRow("missing database file") << "missingfile"
                                           << "does not exist";
    QTest::newRow("unknown provider") << "provider"
                                      << "describe no database";
    QTest::newRow("malformed formula field") << "badformula"
                                             << "{@CoName} is not valid";
    QTest::newRow("formula refers to itself") << "selfref"
                                              << "refers to itself";
    QTest::newRow("malformed selection") << "badselection"
                                         << "record selection formula";
    QTest::newRow("unknown column") << "badcolumn"
                                    << "has no column RONumber";
  }

  void runFailuresAreClear() {
    QFETCH(QString, setup);
    QFETCH(QString, fragment);
    auto report = openFixture();
    // This path must stay free: opening a database that does not exist can make SQLite create an
    // empty one, and the last check of the test looks for that.
    const QString missing = dir_.filePath(QStringLiteral("gone.kvq"));
    // The connection is removed or changed on this one table in two of the cases. The other tables
    // keep theirs, and the export still has to fail.
    Table *orders = report->Database().table(QStringLiteral("RepairOrders"));
    if (setup == QLatin1String("noconnection")) {
      orders->ConnectionProperties().DeleteAll();
    } else if (setup == QLatin1String("missingfile")) {
      connectEmbedded(*report, missing);
    } else if (setup == QLatin1String("provider")) {
      orders->ConnectionProperties().DeleteAll();
      orders->ConnectionProperties().Add(QStringLiteral("PROVIDER"), QStringLiteral("Nothing"));
    } else if (setup == QLatin1String("badformula")) {
      // The apostrophe inside the text is not doubled, so the text ends after "Joe" and the rest
      // is no formula.
      report->formulaField(QStringLiteral("CoName"))->SetText(QStringLiteral("'Joe's'"));
    } else if (setup == QLatin1String("selfref")) {
      report->formulaField(QStringLiteral("CoName"))->SetText(QStringLiteral("{@CoName} + 'x'"));
    } else if (setup == QLatin1String("badselection")) {
      report->SetRecordSelectionFormula(QStringLiteral("{RepairOrders.RONo} = "));
    } else if (setup == QLatin1String("badcolumn")) {
      report->SetRecordSelectionFormula(QStringLiteral("{RepairOrders.RONumber} = 1"));
    }
    // The changes above stand outside the try, so setting a wrong formula or selection must not
    // throw. The error is due when the report runs.
    try {
      report->ExportToPdf(dir_.filePath(QStringLiteral("fail.pdf")));
      QFAIL("exported");
    } catch (const ReportError &e) {
      QVERIFY2(e.description().contains(fragment), qPrintable(e.description()));
    }
    QVERIFY(!QFileInfo::exists(missing)); // no empty database left behind
  }

  void unwritablePdfFails() {
    // The folders in the path do not exist, and the export has to report that instead of creating
    // them.
    auto report = openFixture();
    QVERIFY_THROWS_EXCEPTION(
        ReportError, report->ExportToPdf(dir_.filePath(QStringLiteral("no/such/folder/x.pdf"))));
  }

  void objectsAnswerByPropertyName() {
    auto report = openFixture();
    Section *header = report->section(QStringLiteral("ReportHeader"));
    ReportObject *title = header->object(QStringLiteral("Title"));
    // The property is asked for as Kind, kind and KIND here and below: names are matched without
    // regard to case.
    QCOMPARE(title->Property(QStringLiteral("Kind")).toInt(), 2);
    QCOMPARE(
        header->object(QStringLiteral("CoNameField"))->Property(QStringLiteral("kind")).toInt(), 1);
    QCOMPARE(header->object(QStringLiteral("LOGO"))->Property(QStringLiteral("KIND")).toInt(), 6);
    QCOMPARE(title->Property(QStringLiteral("Name")).toString(), QStringLiteral("Title"));
    QCOMPARE(title->Property(QStringLiteral("Top")).toInt(), 400);
    QCOMPARE(title->Property(QStringLiteral("Width")).toInt(), 6000);
    QCOMPARE(title->Property(QStringLiteral("Text")).toString(),
             QStringLiteral("Repair orders by customer"));
    // An unknown name is answered with an invalid value or false, not with an exception. A caller
    // has to check the result, or a misspelt name goes unnoticed.
    QVERIFY(!title->Property(QStringLiteral("NoSuchThing")).isValid());
    QVERIFY(!title->SetProperty(QStringLiteral("NoSuchThing"), 1));
    // A known property also refuses a value it cannot use, here a word for a width.
    QVERIFY(!title->SetProperty(QStringLiteral("Width"), QStringLiteral("wide")));
    QVERIFY(title->SetProperty(QStringLiteral("CssClass"), QStringLiteral("Global: Title")));
    // Changes the object itself, so both the Text property and the next export show the new text.
    QVERIFY(title->Invoke(QStringLiteral("SetText"), {QStringLiteral("Orders by client")}));
    QCOMPARE(title->Property(QStringLiteral("Text")).toString(),
             QStringLiteral("Orders by client"));
    QVERIFY(pdfText(exportPdf(*report, QStringLiteral("settext.pdf")))
                .contains(QLatin1String("Orders by client")));
  }

  void formulaFieldsByPosition() {
    auto report = openFixture();
    const auto &formulas = report->FormulaFields();
    // The position follows the order of the formulas in the report, and the first one has to be
    // CoName.
    QVERIFY(formulas.size() >= 3);
    QCOMPARE(formulas[0]->FormulaFieldName(), QStringLiteral("CoName"));
    QCOMPARE(formulas[0]->Value().toString(), QStringLiteral("Repair Shop"));
    // Outside a run the group number is 1 and fields have no record.
    QCOMPARE(report->formulaField(QStringLiteral("BATCHGROUP"))->Value().toInt(), 1);
    // An unknown name gives a null pointer, so code that uses the result directly, as the tests
    // above do, needs a name the template has.
    QVERIFY(report->formulaField(QStringLiteral("nothing")) == nullptr);
  }

  void odbcConnectionTexts_data() {
    QTest::addColumn<QStringList>("properties"); // name, value, name, value ...
    QTest::addColumn<QString>("expected");
    // The single connection text is taken apart and put together again: the provider goes, the
    // driver gets braces, and USER ID and PASSWORD become UID and PWD. OPTION is passed on as it
    // is.
    QTest::newRow("MySQL by driver")
        << QStringList{"Connection URL",
                       "PROVIDER=MSDASQL;DRIVER=MariaDB ODBC 3.1 Driver;DATABASE=shop;SERVER=db1;"
                       "USER ID=joe;PASSWORD=pw;OPTION=2"}
        << "DRIVER={MariaDB ODBC 3.1 Driver};DATABASE=shop;SERVER=db1;UID=joe;PWD=pw;OPTION=2";
    // A port written after the server's name becomes a PORT entry of its own: db1:3307 gives
    // SERVER=db1;PORT=3307.
    QTest::newRow("MySQL on another port")
        << QStringList{"Connection URL",
                       "PROVIDER=MSDASQL;DRIVER=MariaDB;DATABASE=shop;SERVER=db1:3307;"
                       "USER ID=joe;PASSWORD=pw;OPTION=2"}
        << "DRIVER={MariaDB};DATABASE=shop;SERVER=db1;PORT=3307;UID=joe;PWD=pw;OPTION=2";
    QTest::newRow("MySQL by DSN") << QStringList{"PROVIDER", "MSDASQL", "DSN", "Shop DSN"}
                                  << "DSN=Shop DSN";
    QTest::newRow("SQL Server by DSN")
        << QStringList{"PROVIDER", "MSDASQL", "DSN", "Shop", "DATABASE", "MDR"}
        << "DSN=Shop;DATABASE=MDR";
    // With integrated security the text asks for a trusted connection and carries no UID or PWD.
    QTest::newRow("SQL Server, Windows authentication")
        << QStringList{"PROVIDER",
                       "SQLOLEDB",
                       "DATA SOURCE",
                       "srv\\SQL",
                       "INTEGRATED SECURITY",
                       "TRUE",
                       "INITIAL CATALOG",
                       "MDR"}
        << "DRIVER={FreeTDS};SERVER=srv\\SQL;DATABASE=MDR;Trusted_Connection=Yes";
    // A semicolon would end the value, so the password is put in braces, and a closing brace
    // inside it is doubled: a;b}c becomes {a;b}}c}.
    QTest::newRow("SQL Server login with a semicolon in the password")
        << QStringList{"PROVIDER", "SQLOLEDB", "DATA SOURCE",     "srv", "USER ID", "sa",
                       "PASSWORD", "a;b}c",    "INITIAL CATALOG", "MDR"}
        << "DRIVER={FreeTDS};SERVER=srv;DATABASE=MDR;UID=sa;PWD={a;b}}c}";
    // An embedded database is not reached through ODBC, so the text is empty, as it is for no
    // properties at all.
    QTest::newRow("embedded") << QStringList{"PROVIDER", "Microsoft.Jet.OLEDB.4.0", "DATA SOURCE",
                                             "/x.kvq"}
                              << "";
    QTest::newRow("nothing") << QStringList{} << "";
  }

  void odbcConnectionTexts() {
    QFETCH(QStringList, properties);
    QFETCH(QString, expected);
    ConnectionPropertyPairs pairs;
    // Takes names and values two at a time; the condition keeps the second index inside the list.
    for (int i = 0; i + 1 < properties.size(); i += 2) {
      pairs.append({properties[i], properties[i + 1]});
    }
    // Compares the whole text, so the order of the entries counts as well as their content.
    QCOMPARE(odbcConnectionText(pairs), expected);
  }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp. It
// has to come after the class, whose full definition it uses.
MDR_TEST(tst_ReportRender)
#include "tst_ReportRender.moc"
