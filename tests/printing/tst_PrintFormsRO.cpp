// Printing and preparing the repair forms of a fixture shop: the exported
// form read back with pdftotext, the print file, the printed jobs with their
// companion forms, the status lists and the mended faults.
#include "PrintFixture.h"
#include "core/RegionalProvider.h"
#include "platform/reportengine/Document.h"
#include "printing/mod35PrintForms.h"

#include <QTest>

using namespace printtest;

// Each test opens a new shop and may then change its tables and the program's globals. Such
// changes must come after open(), which sets many of those globals itself. With destination 0 the
// form stays in CurrentReport for export or rendering; with 1 it goes to the recording backend in
// shop_.printed.
class tst_PrintFormsRO : public QObject {
  Q_OBJECT

  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  // One object serves all tests in turn. open() gives it a new folder and a new backend, so the
  // list of jobs starts empty each time.
  Shop shop_;

  // The same checks for both database formats. The test macros return from this helper only, so a
  // caller must not go on to do anything after it.
  void checkRepairOrder(int format) {
    // This has to come before open(), which would otherwise try to create a database on a peer
    // that is not there.
    if (format == dfMySQL && !apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    shop_.open(format);
    int destination = 0;
    QVERIFY(mod35PrintForms::PrintFormsRO(rftRepairOrder, kOrder, destination, QString()));
    // The variable is compared after the call, so a run that turned preparing into printing would
    // show here.
    QCOMPARE(destination, 0);
    QVERIFY(shop_.printed->jobs().isEmpty());

    // The print file holds the rows of this order and nothing else.
    QCOMPARE(shop_.printFileCount(QStringLiteral("RepairOrders")), 1);
    // The shop also holds kBareOrder, so rows copied without regard to the order would raise these
    // counts.
    QCOMPARE(shop_.printFileCount(QStringLiteral("RODetails")), 3);
    QCOMPARE(shop_.printFileCount(QStringLiteral("Customers")), 1);
    QCOMPARE(shop_.printFileCount(QStringLiteral("Company")), 1);
    QCOMPARE(shop_.printFileCount(QStringLiteral("WarrantyCards")), 1);
    QCOMPARE(shop_.printFileCount(QStringLiteral("TaxPrint")), 1);
    ado::Recordset tax = gPrintFileConnection.OpenReadOnly(
        QStringLiteral("SELECT TaxName1,TaxRegNo1,TaxName2 FROM TaxPrint"));
    QCOMPARE(rt::TextOf(tax.value(0)), QStringLiteral("Harmonized Sales Tax"));
    QCOMPARE(rt::TextOf(tax.value(1)), QStringLiteral("89123 4567 RT0001"));
    // An apostrophe reaches the print file whatever the shop's dialect.
    QCOMPARE(rt::TextOf(tax.value(2)), QStringLiteral("O'Neill levy"));

    const QString pdf = shop_.exportPdf(QStringLiteral("order.pdf"));
    const QString text = pdfText(pdf);
    for (const char *expected : {"Northside Repair Centre",
                                 "1200 Harbour Street",
                                 "Repair Order",
                                 "10000123",
                                 "Margaret Lindqvist",
                                 "Pioneer",
                                 "VSX-930",
                                 "PX4471902",
                                 "No sound from the left channel",
                                 "OPA-2134",
                                 "Speaker relay 12 V",
                                 "Bench labour",
                                 "184.50",
                                 "41.93",
                                 "321.43",
                                 "221.43",
                                 "Harmonized Sales Tax",
                                 "Paid by Visa:",
                                 "4471 (Card Swiped) XX Trn#55 Appr#77",
                                 "Power cord, Remote control",
                                 "Labour",
                                 "Customer signature",
                                 "Page 1 of 1"}) {
      QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }
    QVERIFY(!text.contains(QStringLiteral("SHOULD-NOT")));
    // The payment line's amount reads as Total, Paid and Balance due do.
    QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("\\$|\\d \\."))), qPrintable(text));
    // The verbose steps name what this program does.
    const QStringList steps = shop_.log();
    QVERIFY2(steps.contains(QStringLiteral(
                 "Make the rows just copied to the print file visible to the report engine")),
             qPrintable(steps.join(QLatin1Char('\n'))));
    QVERIFY(steps.filter(QStringLiteral("Crystal")).isEmpty());

    // This is only the start of the file name: pdftoppm adds the page number and .png, hence the
    // wildcard in the check below.
    const QString png = QDir(shop_.folder).filePath(QStringLiteral("page"));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                  QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                  QStringLiteral("1"), pdf, png});
    // The exit code means something only once the process has ended. This also fails when pdftoppm
    // could not be started.
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitCode(), 0);
    QVERIFY(!QDir(shop_.folder).entryList({QStringLiteral("page*.png")}).isEmpty());

    QVERIFY(shop_.log().contains(QStringLiteral("PrintForm Success")));
  }

private slots:
  // Runs after a failed or skipped test too. When the MariaDB test is skipped before open(),
  // peerDatabase is empty and no database is dropped.
  void cleanup() { shop_.close(); }

  void embeddedRepairOrder() { checkRepairOrder(dfAccess); }
  void mariaDbRepairOrder() { checkRepairOrder(dfMySQL); }

  void companionFormsFollowInTheirOrder_data() {
    QTest::addColumn<int>("formType");
    QTest::addColumn<QStringList>("jobs");
    // The order is billed to a third party, so the customer's invoice brings the billing invoice
    // and then the packing slip with it.
    QTest::newRow("customer invoice of a third-party billed order")
        << int(rftRepairInvoiceCustomer)
        << QStringList{QStringLiteral("FormRepairInvoiceCustomer"),
                       QStringLiteral("FormRepairInvoiceBilling"),
                       QStringLiteral("FormRepairInvoicePackingSlip")};
    QTest::newRow("subcontract") << int(rftRepairSubcontract)
                                 << QStringList{QStringLiteral("FormRepairSubcontract"),
                                                QStringLiteral("FormRepairSubcontractPackingSlip")};
    // The opposite case: a form without companions must give exactly one job.
    QTest::newRow("estimate alone")
        << int(rftRepairEstimate) << QStringList{QStringLiteral("FormRepairEstimate")};
  }
  void companionFormsFollowInTheirOrder() {
    QFETCH(int, formType);
    QFETCH(QStringList, jobs);
    shop_.open(dfAccess);
    // Companion forms are added only when printing; preparing the same invoice with 0 yields none,
    // as preparingAddsNoCompanion checks.
    int destination = 1;
    QVERIFY(mod35PrintForms::PrintFormsRO(formType, kOrder, destination, QString()));
    QStringList printed;
    for (const auto &job : shop_.printed->jobs()) {
      printed << job.request.documentName;
      QCOMPARE(job.request.printerName, QStringLiteral("Counter Laser"));
      // Source 7 is the default tray installFakePrinter() gives the Counter Laser, so companions
      // must use the printer's default just as the first form does.
      QCOMPARE(job.request.paperSource, 7);
      QVERIFY(pdfText(job.pdfPath).contains(QStringLiteral("10000123")));
    }
    // Comparing whole lists catches a missing form, an extra one and a wrong order alike.
    QCOMPARE(printed, jobs);
  }

  void everyShippedFormRenders_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QString();
    QTest::newRow("French") << QStringLiteral("F");
    QTest::newRow("Spanish") << QStringLiteral("S");
  }
  void everyShippedFormRenders() {
    QFETCH(QString, language);
    shop_.open(dfAccess);
    // Type 5 is left out because it is not a known form; missingOrderAndUnknownTypeFail expects it
    // to be refused.
    for (int type : {0, 1, 2, 3, 4, 6, 7, 8}) {
      int destination = 0;
      QVERIFY(mod35PrintForms::PrintFormsRO(type, kOrder, destination, language));
      // The language letter is part of the folder name: "F" with the repair order gives
      // PrintF/FormRepairOrder.rpt, and an empty language gives Print/FormRepairOrder.rpt.
      QVERIFY(CurrentReport->filePath().endsWith(
          QStringLiteral("Print") + language + QStringLiteral("/Form") +
          mod35PrintForms::ReportName(type) + QStringLiteral(".rpt")));
      const auto document = CurrentReport->render();
      QVERIFY(document->pageText(0).join(QLatin1Char(' ')).contains(QStringLiteral("10000123")));
    }
  }

  void photosNamedAfterTheOrderComeFirst() {
    shop_.open(dfAccess);
    // The name goes into the SQL text between plain quotes, so it must not hold an apostrophe.
    auto attach = [](const QString &name) {
      gShopConnection.Execute(QStringLiteral("INSERT INTO Attachments (AttRecKey,AttTable,AttType,"
                                             "AttFilename) VALUES (%1,'R',1,'%2')")
                                  .arg(kOrder)
                                  .arg(name));
    };
    attach(QStringLiteral("other.JPG"));
    // The result has three places, and those without a photo are empty strings.
    QCOMPARE(mod35PrintForms::FindAttachedPhotos(kOrder),
             (QStringList{QStringLiteral("other.JPG"), QString(), QString()}));
    attach(QStringLiteral("/att/R10000123-front.JPG"));
    attach(QStringLiteral("/att/R10000123-back.JPG"));
    // Once photos carry the order number in their names, only they are returned: other.JPG is
    // dropped although the third place is free. The back comes before the front although it was
    // attached later.
    QCOMPARE(mod35PrintForms::FindAttachedPhotos(kOrder),
             (QStringList{QStringLiteral("/att/R10000123-back.JPG"),
                          QStringLiteral("/att/R10000123-front.JPG"), QString()}));
  }

  void statusCodeCarriesTheLink() {
    shop_.open(dfAccess);
    gShopConnection.Execute(QStringLiteral(
        "UPDATE Company SET CoRepairStatusURLSingle='https://status.example/r?o={{RepairOrderNo}}"
        "&ref={{Reference1}}'"));
    // The space and the slash are there to be encoded: "CLM 22/91" must become CLM%2022%2F91 in
    // the link, or the slash would go into the query as it is.
    gShopConnection.Execute(QStringLiteral("UPDATE RepairOrders SET ROReference1='CLM 22/91' "
                                           "WHERE RONo=%1")
                                .arg(kOrder));
    int destination = 0;
    QVERIFY(mod35PrintForms::PrintFormsRO(rftRepairOrder, kOrder, destination, QString()));
    // The single quotes belong to the expected text, because the formula holds the link as a
    // string literal.
    QCOMPARE(CurrentReport->formulaField(QStringLiteral("QRCodeRepairStatusData"))->Text(),
             QStringLiteral("'https://status.example/r?o=10000123&ref=CLM%2022%2F91'"));
    const auto document = CurrentReport->render();
    bool drawn = false;
    for (const auto &op : document->pages[0].ops) {
      // An image alone proves little, as the shop has a logo too, so the operation must also be
      // marked as pixelated.
      drawn = drawn || (op.type == reportengine::DrawOp::Type::Image && op.pixelated);
    }
    QVERIFY(drawn);
  }

  void preparingAddsNoCompanion() {
    shop_.open(dfAccess);
    int destination = 0;
    QVERIFY(
        mod35PrintForms::PrintFormsRO(rftRepairInvoiceCustomer, kOrder, destination, QString()));
    // CurrentReport must still be the form asked for, not the last of the companions that printing
    // would add.
    QVERIFY(CurrentReport->filePath().endsWith(QStringLiteral("FormRepairInvoiceCustomer.rpt")));
    QVERIFY(shop_.printed->jobs().isEmpty());
  }

  void copiesCarryTheirNumber() {
    shop_.open(dfAccess);
    gShopConnection.Execute(QStringLiteral(
        "INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES ('CopiesRepairOrder','2')"));
    int destination = 1;
    QVERIFY(mod35PrintForms::PrintFormsRO(rftRepairOrder, kOrder, destination, QString()));
    // Two copies are two jobs of their own rather than one job with a copy count, since the second
    // has to carry different text.
    QCOMPARE(shop_.printed->jobs().size(), 2);
    QVERIFY(pdfText(shop_.printed->jobs()[1].pdfPath).contains(QStringLiteral("Copy 2")));
  }

  void statusListPrintsInLetterOrderWithoutAsking() {
    shop_.open(dfAccess);
    // The counter is a static shared by the whole test program, and neither open() nor cleanup()
    // resets it.
    boxCount() = 0;
    // An update import runs as a process: it prints by the list, A before H.
    mod35PrintForms::PrintFormsForStatus(kOrder, rt::Variant(10), scaImportUpdate, true, QString());
    // open() sets gCurrentProcessID to 1, which marks the run as a process; nobody is there to
    // answer, so no box may appear.
    QCOMPARE(boxCount(), 0);
    QStringList printed;
    for (const auto &job : shop_.printed->jobs()) {
      printed << job.request.documentName;
    }
    QCOMPARE(printed, (QStringList{QStringLiteral("FormRepairOrder"),
                                   QStringLiteral("FormRepairInvoicePackingSlip")}));
  }

  void desktopAsksBeforeEachListedForm() {
    shop_.open(dfAccess);
    // Zero stands for the desktop program. It has to be set after open(), which sets 1.
    gCurrentProcessID = 0;
    boxCount() = 0;
    // Every question is answered No: nothing prints.
    mod35PrintForms::PrintFormsForStatus(kOrder, rt::Variant(10), scaImportUpdate, true, QString());
    // The same status and action print two forms in the test above, so there are two questions. A
    // "no" to the first must not end the list.
    QCOMPARE(boxCount(), 2);
    QVERIFY(shop_.printed->jobs().isEmpty());
  }

  void frenchFormFromItsOwnTemplate() {
    shop_.open(dfAccess);
    int destination = 0;
    QString language = QStringLiteral("F");
    QVERIFY(mod35PrintForms::PrintFormsRO(rftRepairOrder, kOrder, destination, language));
    QVERIFY(CurrentReport->filePath().endsWith(QStringLiteral("PrintF/FormRepairOrder.rpt")));
    const QString text = pdfText(shop_.exportPdf(QStringLiteral("fr.pdf")));
    // The accented letters are UTF-8 bytes in this source, so the words go through fromUtf8()
    // before they are compared.
    for (const char *expected : {"Bon de réparation", "Main-d'œuvre", "Visa", "Page 1 de 1"}) {
      QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }
    // The card's name is expected above, but the English wording around it must not reach the
    // French form.
    QVERIFY(!text.contains(QStringLiteral("Paid by Visa:")));
  }

  void orderWithoutVendorOrSerialStillPrints() {
    shop_.open(dfAccess);
    int destination = 0;
    QVERIFY(
        mod35PrintForms::PrintFormsRO(rftRepairSubcontract, kBareOrder, destination, QString()));
    // No serial number: no other customer's warranty card is copied.
    QCOMPARE(shop_.printFileCount(QStringLiteral("WarrantyCards")), 0);
    QCOMPARE(shop_.printFileCount(QStringLiteral("Vendors")), 0);
    // The rows that are missing must not take the rest of the form with them: the order's number
    // and its item still print.
    const QString text = pdfText(shop_.exportPdf(QStringLiteral("bare.pdf")));
    QVERIFY(text.contains(QStringLiteral("10000124")));
    QVERIFY(text.contains(QStringLiteral("TC-WE475")));
  }

  void missingOrderAndUnknownTypeFail() {
    shop_.open(dfAccess);
    int destination = 0;
    // The log message pads the number to eight digits, so 123 appears as 00000123.
    QVERIFY(!mod35PrintForms::PrintFormsRO(rftRepairOrder, 123, destination, QString()));
    QVERIFY(shop_.log().contains(QStringLiteral(
        "Unable to generate a repair form for Repair Order 00000123 because the record no longer "
        "exists.")));
    // A good form after the failed one shows that the failure left nothing behind that blocks
    // printing, and it puts a report in place for the next check.
    QVERIFY(mod35PrintForms::PrintFormsRO(rftRepairOrder, kOrder, destination, QString()));
    // The pointer serves only to compare identity. An unknown type must be refused before the
    // current report is replaced.
    const reportengine::Report *before = CurrentReport.get();
    QVERIFY(!mod35PrintForms::PrintFormsRO(5, kOrder, destination, QString()));
    QCOMPARE(CurrentReport.get(), before);
  }

  void failedFormIsLoggedAsWarning() {
    shop_.open(dfAccess);
    // A program folder of the test's own, so the damaged template does not touch the shipped ones.
    // The next open() points gProgramFolder back to them.
    const QString folder = QDir(shop_.folder).filePath(QStringLiteral("program"));
    QDir().mkpath(folder + QStringLiteral("/Print"));
    QFile bad(folder + QStringLiteral("/Print/FormRepairOrder.rpt"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a template");
    // Closing writes the buffered bytes out before the template is read.
    bad.close();
    // The trailing slash is kept because open() sets this global with one too.
    gProgramFolder = folder + QLatin1Char('/');
    gCurrentProcessLogLevel = 0; // the process logs its minimum only
    int destination = 0;
    QVERIFY(!mod35PrintForms::PrintFormsRO(rftRepairOrder, kOrder, destination, QString()));
    // Picks only the entries logged with error type 1; the test expects the failure to be logged
    // there exactly once.
    const QStringList warnings = shop_.log(1);
    QCOMPARE(warnings.size(), 1);
    // What failed, in words: no routine of the program.
    QVERIFY2(warnings.first().startsWith(QStringLiteral(
                 "Unable to print the repair form at the step \"Print Repair Order\": ")),
             qPrintable(warnings.first()));
    QVERIFY2(!warnings.first().contains(QLatin1String("modPrintForms")),
             qPrintable(warnings.first()));
  }

  // Whichever blocks of a form are empty (an order without lines or
  // payments, one with both), no block is printed over another: no two
  // words of the exported form share their place. Every form in each
  // language, one shop.
  void blocksDoNotOverlap() {
    shop_.open(dfAccess);
    const QList<QPair<const char *, int>> forms = {
        {"repair order", rftRepairOrder},
        {"estimate", rftRepairEstimate},
        {"assignment", rftRepairAssignment},
        {"subcontract", rftRepairSubcontract},
        {"subcontract packing slip", rftRepairSubcontractPackingSlip},
        {"customer invoice", rftRepairInvoiceCustomer},
        {"billing invoice", rftRepairInvoiceBilling},
        {"invoice packing slip", rftRepairInvoicePackingSlip}};
    // Overlaps are collected over all 48 exports (3 languages, 8 forms, 2 orders) and reported
    // together, so one run shows every place to mend.
    QStringList overlaps;
    for (const QString &language : {QString(), QStringLiteral("F"), QStringLiteral("S")}) {
      for (const auto &[name, formType] : forms) {
        for (const qint32 order : {kBareOrder, kOrder}) {
          int destination = 0;
          QVERIFY2(mod35PrintForms::PrintFormsRO(formType, order, destination, language), name);
          // Each export uses the same file name, so the words are read before the next round
          // replaces the file.
          const QList<PdfWord> words = pdfWords(shop_.exportPdf(QStringLiteral("form.pdf")));
          // If pdftotext yields nothing, the list is empty and would pass as free of overlaps;
          // this stops that.
          QVERIFY2(words.size() > 20, name);
          for (const QString &o : overlappingWords(words)) {
            overlaps << QStringLiteral("%1 %2 of %3: %4")
                            .arg(language, QLatin1String(name))
                            .arg(order)
                            .arg(o);
          }
          // The two words looked up below are English and belong to the repair order, so other
          // forms and languages end their round here.
          if (formType != rftRepairOrder || !language.isEmpty()) {
            continue;
          }
          // The balance due, then the terms below it.
          auto box = [&words](const QString &text) {
            for (const PdfWord &w : words) {
              if (w.text == text) {
                return w.box;
              }
            }
            return QRectF();
          };
          const QRectF balance = box(QStringLiteral("Balance"));
          const QRectF terms = box(QStringLiteral("authorize"));
          // Two null rectangles would pass the next check, as 0 <= 0, so both words must have been
          // found first.
          QVERIFY(!balance.isNull() && !terms.isNull());
          // Heights count from the top of the page downwards, so the upper block's bottom must not
          // exceed the lower one's top.
          QVERIFY2(balance.bottom() <= terms.top(),
                   qPrintable(QStringLiteral("order %1: balance %2..%3, terms from %4")
                                  .arg(order)
                                  .arg(balance.top())
                                  .arg(balance.bottom())
                                  .arg(terms.top())));
        }
      }
    }
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QStringLiteral("; "))));
  }

  void logoLaysOutTheSameOnEveryPageAndRender() {
    shop_.open(dfAccess);
    for (int i = 0; i < 60; ++i) {
      gShopConnection.Execute(
          QStringLiteral("INSERT INTO RODetails (SessionID,RONo,ROPartNo,ROItemDesc,ROQuantity,"
                         "ROSellPrice) VALUES (0,%1,'P%2','Filler line %2',1,1)")
              .arg(kOrder)
              .arg(i));
    }
    int destination = 0;
    QVERIFY(mod35PrintForms::PrintFormsRO(rftRepairOrder, kOrder, destination, QString()));
    // Without the logo section the name would have no reason to move, and the comparisons below
    // would prove nothing.
    QVERIFY(gFormPictures.oSectionLogo);
    // Finds the business name in the heading. Bold type is required so that another text starting
    // with the same word is not taken for it; a null rectangle means not found.
    auto namePosition = [](const reportengine::RenderedDocument &doc, int page) {
      for (const auto &op : doc.pages[page].ops) {
        if (op.type == reportengine::DrawOp::Type::Text &&
            op.text.startsWith(QLatin1String("Northside")) && op.font.bold()) {
          return op.rect;
        }
      }
      return QRectF();
    };
    const auto first = CurrentReport->render();
    // Also makes page index 1 below valid.
    QVERIFY(first->pageCount() >= 2);
    const QRectF designed(720, 720, 5400, 340);
    const QRectF page1 = namePosition(*first, 0);
    // A name that was not found has its left edge at 0, which is not beyond 720, so this fails in
    // that case too.
    QVERIFY(page1.left() > designed.left()); // moved right of the logo
    QCOMPARE(namePosition(*first, 1), page1);
    // Rendering the same report again must start from the designed place. If the shift were added
    // to the last position, the name would drift further right with each render.
    const auto second = CurrentReport->render();
    QCOMPARE(namePosition(*second, 0), page1);
    QCOMPARE(namePosition(*second, second->pageCount() - 1), page1);
    // The page total is known only after layout, so the text is compared with the count of this
    // same render.
    QVERIFY(second->pageText(0)
                .join(QLatin1Char(' '))
                .contains(QStringLiteral("Page 1 of %1").arg(second->pageCount())));
  }
};

MDR_TEST(tst_PrintFormsRO)
#include "tst_PrintFormsRO.moc"
