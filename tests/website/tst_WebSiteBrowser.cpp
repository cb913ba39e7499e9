// The generated pages in headless Chromium, served from 127.0.0.1: the
// result pages by each identifier pair, the look-up form, and the multiple
// look-up of all of a customer's repairs.
#include "WebSiteFixture.h"

#include <QPainter>

// Publishes a fixture shop's web site, loads the pages in a real browser and searches the
// resulting document for text. Each test takes the same path: open the shop, adjust its database
// with SQL, run ProcessWebSiteRepairStatus, serve the folder through BrowserSite, then read the
// page back. The pages are static files, so a change to the data only counts if it is made before
// the publication. Most tests take their rows from a _data function as strings that must and must
// not appear; data-done in the page tells how a search ended. Where the browser cannot be started
// a test skips, but only after the publication has been checked.
class tst_WebSiteBrowser : public WebSiteTest {
  Q_OBJECT

public:
  tst_WebSiteBrowser() { allowLongRows(); }

private slots:
  void initTestCase() { startClock(); }
  void cleanupTestCase() { stopClock(); }
  // Qt Test runs this after each data row, also one that failed or was skipped, so every row can
  // open a shop of its own and its database changes do not reach the next row.
  void cleanup() { closeShop(); }

  // The result pages in a real browser: each identifier pair finds the
  // repair, a wrong pair and a single identifier find nothing.
  void looksUpInABrowser_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    const QString noMatch = QStringLiteral("NO MATCHING RECORD FOUND");
    // The address carries the identifiers without their signs, AB12C and SN001, while the page has
    // to show them as the shop stored them, AB-12/C and SN-001. The absent list makes sure that
    // the bare forms are not shown in their place.
    QTest::newRow("order number and reference")
        << QStringLiteral("mdr4search.htm?00001234??AB12C")
        << QStringList{QStringLiteral("data-done=\"match\""), QStringLiteral("00001234"),
                       QStringLiteral("SMITHX"), QStringLiteral("X1 REV B"),
                       QStringLiteral("$12.34"), QStringLiteral("TOTAL"),
                       // 12.34 + 0.99 - the discount 5.00 + tax 1.00
                       QStringLiteral("$9.33"), QStringLiteral("cmdApprove"),
                       QStringLiteral("02/01/2024"),
                       // The reference and the serial number as stored.
                       QStringLiteral("<b>AB-12/C</b>"), QStringLiteral("<b>SN-001</b>")}
        << QStringList{noMatch, QStringLiteral("<b>AB12C</b>"), QStringLiteral("<b>SN001</b>")};
    QTest::newRow("order number and serial number")
        << QStringLiteral("mdr4search.htm?00001234?SN001?")
        << QStringList{QStringLiteral("data-done=\"match\""), QStringLiteral("SN001"),
                       QStringLiteral("cmdRefuse")}
        << QStringList{noMatch};
    // This page is reached without the order number, so it must not give it away: both the number
    // and the total are in the absent list although the repair is found.
    QTest::newRow("reference and serial number: no amounts")
        << QStringLiteral("mdrsearch7.htm??SN001?AB12C")
        << QStringList{QStringLiteral("data-done=\"match\""), QStringLiteral("AB12C")}
        << QStringList{noMatch, QStringLiteral("00001234"), QStringLiteral("TOTAL")};
    QTest::newRow("wrong pair") << QStringLiteral("mdr4search.htm?00001234??WRONG")
                                << QStringList{QStringLiteral("data-done=\"nomatch\""), noMatch,
                                               QStringLiteral("PLEASE TRY AGAIN"),
                                               QStringLiteral("WRONG")}
                                << QStringList{QStringLiteral("SMITHX"),
                                               QStringLiteral("cmdApprove")};
    QTest::newRow("order number alone")
        << QStringLiteral("mdr4search.htm?00001234??")
        << QStringList{QStringLiteral("data-done=\"nomatch\""), noMatch}
        << QStringList{QStringLiteral("SMITHX")};
    // %3Cb%3EX decodes to a bold tag followed by X. Finding the tag unescaped in the document
    // would mean that text from the address had become markup.
    QTest::newRow("typed text is escaped") << QStringLiteral("mdr4search.htm?00001234??%3Cb%3EX")
                                           << QStringList{QStringLiteral("data-done=\"nomatch\"")}
                                           << QStringList{QStringLiteral("<b>X")};
    // The search ignores case and signs, but the message has to repeat the visitor's own text.
    // Here sn-0%2001 is shown as "sn-0 01", and the forms used for comparing, SN001 and WRONGB,
    // must not appear.
    QTest::newRow("what was typed is shown as typed")
        << QStringLiteral("mdr4search.htm?00001234?sn-0%2001?wr-ong%3Cb%3E")
        << QStringList{QStringLiteral("data-done=\"nomatch\""), QStringLiteral("wr-ong&lt;b&gt;"),
                       QStringLiteral("sn-0 01")}
        << QStringList{QStringLiteral("WRONGB"), QStringLiteral("SN001")};
  }
  void looksUpInABrowser() {
    QFETCH(QString, page);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    open(QStringLiteral("access"));
    // An estimate waiting for the customer's answer offers approve/refuse.
    exec(QStringLiteral("UPDATE Statuses SET StaEquivalent=4,StaPublishedCaption='Awaiting "
                        "<your> answer' WHERE StaNumber=1"));
    // A global, not part of the shop's database, so closing the shop would not reset it. It is set
    // only for the publication and cleared right after.
    gLocationEmail = QStringLiteral("desk@shop.example");
    // The picture of the result page for the README: with the shop's logo,
    // and the style sheet and corners the publication puts beside the pages.
    const QString screenshot = qEnvironmentVariable("MDR_WEBSITE_SCREENSHOT");
    // Just the first row of the table meets both conditions, so the picture is taken once. With
    // the variable unset the string is empty and no picture is made.
    const bool shoot = !screenshot.isEmpty() && page.contains(QLatin1String("AB12C")) &&
                       page.startsWith(QLatin1String("mdr4"));
    if (shoot) {
      const QString logo = mdrtest::scratchDir() + QStringLiteral("/Fixture Logo.png");
      QImage image(220, 64, QImage::Format_RGB32);
      image.fill(QColor(0x1f, 0x4e, 0x79));
      QPainter painter(&image);
      painter.setPen(Qt::white);
      painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 22, QFont::Bold));
      painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("F&S"));
      painter.end();
      QVERIFY(image.save(logo));
      // The option has to be in place before the publication below, and the image must already be
      // on disk by then.
      option(QStringLiteral("RepairStatusLogoPath"), logo);
    }
    const bool ran = ProcessWebSiteRepairStatus();
    // Cleared before the result is checked: QVERIFY leaves the function on failure, and the
    // address would then still be set for the following rows.
    gLocationEmail.clear();
    QVERIFY(ran);
    if (shoot) {
      copyStaticFiles();
    }
    BrowserSite site(workFolder());
    if (!site.ready()) {
      // QSKIP leaves the function and reports the row as skipped, so a machine without a browser
      // still tests that the site can be published.
      QSKIP("chromium or python3 not installed");
    }
    // Read in the harness, which waits for the result: the page's keys are
    // derived off the page's thread, where the browser's virtual clock
    // would not wait for them.
    const QString dom = site.visit(workFolder(), page, QStringList());
    for (const QString &s : shown) {
      // The text searched is the document as the browser writes it out, with signs such as < as
      // entities. A failure prints the whole document, since the missing string alone would not
      // show which page was reached.
      QVERIFY2(dom.contains(s), qPrintable(s + QStringLiteral(" missing from\n") + dom));
    }
    for (const QString &s : absent) {
      QVERIFY2(!dom.contains(s), qPrintable(s + QStringLiteral(" in\n") + dom));
    }
    // The same row as for the picture, but without regard to the environment variable. The caption
    // was stored with angle brackets, so it proves that text from the database is escaped as well
    // as text from the address.
    if (page.contains(QLatin1String("AB12C")) && page.startsWith(QLatin1String("mdr4"))) {
      QVERIFY(dom.contains(QStringLiteral("Awaiting &lt;your&gt; answer")));
    }
    if (shoot) {
      // A second load, this time directly, to write the picture. Reading the file back gives a
      // null image if it is missing or cannot be decoded, so the next check covers both cases.
      site.dom(page, screenshot);
      QVERIFY(!QImage(screenshot).isNull());
    }
  }

  // The look-up form in the browser: what the visitor types leads to the
  // result page of the right data script; too few identifiers are refused.
  void looksUpThroughTheForm_data() {
    // Each step is JavaScript run against the page being visited, with doc as its document and w
    // as its window. Assigning a value does not fire the field's events, so a step that depends on
    // one has to call the handler itself.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");
    // The form brings the input into the form used in the address: 1234 is padded to eight digits,
    // 00001234, and ab12c becomes AB12C.
    QTest::newRow("order number and reference, typed in lower case")
        << QStringList{QStringLiteral(
               "doc.frmSearch.txtRONo.value = '1234';"
               " doc.frmSearch.txtRefNo.value = 'ab12c'; w.validateEntry();")}
        << QStringList{QStringLiteral("mdr4search.htm?00001234??AB12C"),
                       QStringLiteral("data-done=\"match\""), QStringLiteral("SMITHX")};
    // Without an order number the form leads to another result page than the one above, so the
    // choice of page depends on which two fields are filled.
    QTest::newRow("reference and serial number")
        << QStringList{QStringLiteral(
               "doc.frmSearch.txtSerNo.value = 'sn001';"
               " doc.frmSearch.txtRefNo.value = 'AB12C'; w.validateEntry();")}
        << QStringList{QStringLiteral("mdrsearch7.htm??SN001?AB12C"),
                       QStringLiteral("data-done=\"match\"")};
    QTest::newRow("reference typed with the signs between Z and a")
        << QStringList{QStringLiteral(
               "doc.frmSearch.txtRONo.value = '1234';"
               " doc.frmSearch.txtRefNo.value = 'ab_1[2]c^'; doc.frmSearch.txtRefNo.onblur();"
               " w.validateEntry();")}
        << QStringList{QStringLiteral("mdr4search.htm?00001234??AB12C"),
                       QStringLiteral("data-done=\"match\""), QStringLiteral("SMITHX")};
    // The visitor stays on the form: its own address is expected, not that of a result page,
    // together with the message.
    QTest::newRow("one identifier only")
        << QStringList{QStringLiteral("doc.frmSearch.txtRONo.value = '1234'; w.validateEntry();")}
        << QStringList{QStringLiteral("mdrsearch.htm"), QStringLiteral("ANY TWO")};
  }
  void looksUpThroughTheForm() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    open(QStringLiteral("access"));
    QVERIFY(ProcessWebSiteRepairStatus());
    BrowserSite site(workFolder());
    if (!site.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    // An expected string can be an address because the returned document also holds the address of
    // the page reached, in the paragraph with the id "where".
    const QString dom = site.visit(workFolder(), QStringLiteral("mdrsearch.htm"), steps);
    for (const QString &s : shown) {
      QVERIFY2(dom.contains(s), qPrintable(s + QStringLiteral(" missing from\n") + dom));
    }
  }

  // All of a customer's repairs by customer number and password: the
  // orders (also those billed to the customer), paging, the way on to one
  // repair, and the three messages.
  void looksUpAllRepairsOfACustomer_data() {
    // The customer number and password are typed into the form as the first step. The steps in
    // "then" run after it, on the page to which the form led.
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("then");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    const QString rows = QStringLiteral("data-done=\"rows\"");
    // 0101 must find customer 101. Both repairs fit on one page, so no link to a next page is
    // expected. The absent strings also hold the spelling of the class name, rowAlt in one word,
    // and dates with two-digit months: 02/10/2024, not 2/10/2024.
    QTest::newRow("customer with two repairs, number with leading zeros")
        << QStringLiteral("0101") << QStringLiteral("sesame1") << QStringList()
        << QStringList{rows, QStringLiteral("ALICE SMITH"), QStringLiteral("0001234"),
                       QStringLiteral("0001238"), QStringLiteral("AB-12/C"),
                       QStringLiteral("Our Reference"),
                       QStringLiteral("Awaiting &lt;your&gt; answer"),
                       QStringLiteral("<tr class=\"row\">"),
                       QStringLiteral("<tr class=\"rowAlt\">"),
                       // Its dates in the form of the result page's.
                       QStringLiteral(
                           ">02/10/2024</td><td data-label=\"Completed\">02/20/2024</td>")}
        << QStringList{QStringLiteral("Next &gt;"), QStringLiteral("0001237"),
                       QStringLiteral("row Alt"), QStringLiteral(">2/10/2024</td>")};
    QTest::newRow("billed to the customer")
        << QStringLiteral("102") << QStringLiteral("opensesame") << QStringList()
        << QStringList{rows, QStringLiteral("0001235"), QStringLiteral("Q-55")}
        << QStringList{QStringLiteral("0001234")};
    // The password tried is the right one, sesame1, without its last character, so a comparison of
    // the beginning only would fail here. The answer must not reveal the customer's name.
    QTest::newRow("wrong password")
        << QStringLiteral("101") << QStringLiteral("sesame") << QStringList()
        << QStringList{QStringLiteral("data-done=\"nomatch\""),
                       QStringLiteral("There are no results for the provided Customer Number")}
        << QStringList{QStringLiteral("ALICE SMITH"), QStringLiteral("0001234")};
    // The space and the # would have a meaning of their own in an address, and the password must
    // still open the account. The outcome is "none" and the name is shown: the account was found
    // and is merely without repairs, unlike "nomatch" for a wrong password.
    QTest::newRow("password with other characters, no open repairs")
        << QStringLiteral("107") << QStringLiteral("no-repairs #1") << QStringList()
        << QStringList{QStringLiteral("data-done=\"none\""), QStringLiteral("GAIL NOORDERS"),
                       QStringLiteral("There are no open Repair Orders")}
        << QStringList{QStringLiteral("Requested")};
    // The first step asks for one repair a page, so 0001234 fills the first page and the click on
    // its first paging link leads to 0001238. There only the way back is left. No step types the
    // password again, so it has to outlast the change of page.
    QTest::newRow("one repair a page, then the next page")
        << QStringLiteral("101") << QStringLiteral("sesame1")
        << QStringList{QStringLiteral("w.location.href = 'mdrmulti.htm?101??0?1';"),
                       QStringLiteral("doc.querySelector('.pagingRow a').click();")}
        << QStringList{rows, QStringLiteral("0001238"), QStringLiteral("&lt; Previous")}
        << QStringList{QStringLiteral("0001234"), QStringLiteral("Next &gt;")};
    // The customer has repairs, but none so far down the list. This ends as "nomore", so that it
    // is not mistaken for an account without repairs or a wrong password.
    QTest::newRow("beyond the last repair")
        << QStringLiteral("101") << QStringLiteral("sesame1")
        << QStringList{QStringLiteral("w.location.href = 'mdrmulti.htm?101??9?2';")}
        << QStringList{QStringLiteral("data-done=\"nomore\""),
                       QStringLiteral("There are no more records for this customer")}
        << QStringList{QStringLiteral("0001234")};
    // The link passes on the order number and serial number and leaves the reference empty. Two
    // identifiers are enough for the result page to find the repair by itself.
    QTest::newRow("more info opens the repair")
        << QStringLiteral("101") << QStringLiteral("sesame1")
        << QStringList{QStringLiteral("doc.querySelector('.moreInfo a').click();")}
        << QStringList{QStringLiteral("mdr4search.htm?00001234?SN001?"),
                       QStringLiteral("data-done=\"match\""), QStringLiteral("SMITHX")}
        << QStringList();
    // An empty password is refused on the form: the address is still that of the look-up page, and
    // no account is opened.
    QTest::newRow("no password typed")
        << QStringLiteral("101") << QString() << QStringList()
        << QStringList{QStringLiteral("mdrmultisearch.htm"),
                       QStringLiteral("You must enter both your customer number and password.")}
        << QStringList{QStringLiteral("ALICE SMITH")};
  }
  void looksUpAllRepairsOfACustomer() {
    QFETCH(QString, customer);
    QFETCH(QString, password);
    QFETCH(QStringList, then);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    open(QStringLiteral("access"));
    // The customer of the row without open repairs. It has to exist before the publication,
    // because the accounts the pages can open are written then.
    addCustomer(107, QStringLiteral("Gail Noorders"),
                gEncryptionLegacy().EncryptPassword(QStringLiteral("no-repairs #1")), false);
    exec(QStringLiteral("UPDATE Statuses SET StaPublishedCaption='Awaiting <your> answer' "
                        "WHERE StaNumber=1"));
    QVERIFY(ProcessWebSiteRepairStatus());
    BrowserSite site(workFolder());
    if (!site.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    // Both values are put between single quotes in a script, so a row must not use an apostrophe
    // or a backslash in them. Passing both to one arg call replaces the two places in a single
    // pass, so a percent sign in the first value cannot disturb the second.
    const QString dom =
        site.visit(workFolder(), QStringLiteral("mdrmultisearch.htm"),
                   QStringList{QStringLiteral("doc.frmSearch.txtCustNo.value = '%1';"
                                              " doc.frmSearch.txtPassword.value = '%2';"
                                              " w.validateMulti();")
                                   .arg(customer, password)} +
                       then);
    for (const QString &s : shown) {
      QVERIFY2(dom.contains(s), qPrintable(s + QStringLiteral(" missing from\n") + dom));
    }
    for (const QString &s : absent) {
      QVERIFY2(!dom.contains(s), qPrintable(s + QStringLiteral(" in\n") + dom));
    }
    // The password never travels in an address.
    static const QRegularExpression where(QStringLiteral("<p id=\"where\">([^<]*)</p>"));
    const QString address = where.match(dom).captured(1);
    // Shows that the pattern found an address at all. With nothing captured, the next check would
    // pass without having looked at anything.
    QVERIFY2(address.contains(QLatin1String("127.0.0.1")), qPrintable(dom));
    // Every string contains the empty string, so the row without a password has to be let through
    // before the search.
    QVERIFY(password.isEmpty() || !address.contains(password));
  }

  // All of a customer's repairs with their whole order numbers (padded to
  // seven digits where shorter), each order's status on a row of its own,
  // the first order's too: an empty cell under the two numbers, then the
  // caption across the other six columns, under the make, model and dates;
  // and "more info" opening that order; a shop without an address shows no
  // lone separator, and the footer names the program's version.
  void showsWholeOrderNumbersAndTheirStatuses() {
    open(QStringLiteral("access"));
    // 10001234 has eight digits and its last seven are 0001234, the padded form of the old number.
    // A number cut to seven digits would therefore show up as exactly that text, which is looked
    // for further down.
    exec(QStringLiteral("UPDATE RepairOrders SET RONo=10001234 WHERE RONo=1234"));
    // The two orders have different statuses. Giving each its own caption shows whether a status
    // row belongs to the order above it.
    exec(QStringLiteral("UPDATE Statuses SET StaPublishedCaption='Received' WHERE StaNumber=1"));
    exec(QStringLiteral("UPDATE Statuses SET StaPublishedCaption='Repaired' WHERE StaNumber=2"));
    // NULL and the empty string are mixed on purpose: both count as no address, and neither may
    // leave a separator behind.
    exec(QStringLiteral("UPDATE Company SET CoAddress1=NULL,CoAddress2='',CoCity=NULL,"
                        "CoProvince='',CoPostalCode=NULL,CoCountry=NULL"));
    QVERIFY(ProcessWebSiteRepairStatus());
    BrowserSite site(workFolder());
    if (!site.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    const QStringList search{QStringLiteral("doc.frmSearch.txtCustNo.value = '101';"
                                            " doc.frmSearch.txtPassword.value = 'sesame1';"
                                            " w.validateMulti();")};
    // The rows as the browser laid them out: after each order row (eight
    // cells) its status row, each cell as span:text, and whether the
    // caption starts where the order's make does.
    const QString readRows = QStringLiteral(
        "var lines = [], order = null, rs = doc.querySelectorAll('#multiTable tr');"
        " for (var k = 0; k < rs.length; k++) {"
        "  var r = rs[k];"
        "  if (r.className != 'row' && r.className != 'rowAlt') continue;"
        "  if (r.cells.length == 8) { order = r; continue; }"
        "  var line = (order ? order.cells[0].textContent : '(none)') + ' ' + r.className;"
        "  for (var j = 0; j < r.cells.length; j++)"
        "   line += ' ' + r.cells[j].colSpan + ':' + r.cells[j].textContent;"
        "  if (order && r.cells.length > 1) line += ' under make: ' +"
        "   (Math.round(r.cells[1].getBoundingClientRect().left) =="
        "    Math.round(order.cells[2].getBoundingClientRect().left));"
        "  lines.push(line); order = null; }"
        " var p = document.createElement('pre'); p.id = 'statusRows';"
        " p.textContent = lines.join('\\n'); document.body.appendChild(p);");
    // The search runs first and the reading step on the page it leads to. That step writes its
    // findings into a new element of the page, so they come back as part of the document.
    const QString dom = site.visit(workFolder(), QStringLiteral("mdrmultisearch.htm"),
                                   search + QStringList{readRows});
    static const QRegularExpression statusRows(
        QStringLiteral("<pre id=\"statusRows\">([^<]*)</pre>"));
    // Each line holds the order number, the row's class, then span and text of each cell, and
    // whether the left edges agree in whole pixels. "2:" is the empty cell under the two numbers
    // and "6:Received" the caption; 2 and 6 make up the eight columns. The script forgets the
    // order after its status row, so a status row without an order of its own would read "(none)".
    QCOMPARE(statusRows.match(dom).captured(1).split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("10001234 row 2: 6:Received under make: true"),
                          QStringLiteral("0001238 rowAlt 2: 6:Repaired under make: true")}));
    // An order and its status row share one class, so the shading changes by order, not by table
    // row. The dot has to match line breaks too, and the inverted greediness makes each .* stop at
    // the first place where the rest can match.
    static const QRegularExpression rows(
        QStringLiteral("<tr class=\"row\"><td>10001234</td>.*</tr><tr class=\"row\">.*</tr>"
                       "<tr class=\"rowAlt\"><td>0001238</td>.*</tr><tr class=\"rowAlt\">.*</tr>"
                       "<tr class=\"pagingRow\">"),
        QRegularExpression::DotMatchesEverythingOption |
            QRegularExpression::InvertedGreedinessOption);
    QVERIFY2(rows.match(dom).hasMatch(), qPrintable(dom));
    QVERIFY2(!dom.contains(QLatin1String("<td>0001234</td>")), qPrintable(dom));
    QVERIFY2(dom.contains(QLatin1String("<td class=\"address\"></td>")), qPrintable(dom));
    // The revision is padded with zeros to three digits, so a revision of 7 would read 007.
    QVERIFY2(dom.contains(QStringLiteral("Version %1.%2.%3&nbsp;")
                              .arg(MDR_VERSION_MAJOR)
                              .arg(MDR_VERSION_MINOR)
                              .arg(MDR_VERSION_REVISION, 3, 10, QLatin1Char('0'))),
             qPrintable(dom));

    // Starts again from the form with the same search, then follows the first link. The whole
    // eight-digit number must survive in the address and still find the repair.
    const QString opened = site.visit(
        workFolder(), QStringLiteral("mdrmultisearch.htm"),
        search + QStringList{QStringLiteral("doc.querySelector('.moreInfo a').click();")});
    QVERIFY2(opened.contains(QLatin1String("mdr4search.htm?10001234?SN001?")), qPrintable(opened));
    QVERIFY2(opened.contains(QLatin1String("data-done=\"match\"")), qPrintable(opened));
    QVERIFY2(opened.contains(QLatin1String("10001234")), qPrintable(opened));
  }

  // A site on plain HTTP under a name that is not this machine's: the
  // browser gives the pages no Web Crypto, and they open the data with the
  // script library published beside them. Where they still cannot search
  // (the library, the data script or the page script missing) they say so,
  // not "no such repair", and the console has the cause.
  void looksUpOnAPlainHttpSite_data() {
    // "removed" names a published file to delete before the visit; empty deletes none. A string in
    // "shown" that starts with "console:" is looked for in the browser's console, not in the page.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    const QString noMatch = QStringLiteral("NO MATCHING RECORD FOUND");
    // The beginning shared by the messages for a search that could not be made. In the absent list
    // it rules out all of them at once.
    const QString couldNot = QStringLiteral("This page could not search");
    const QString cannotOpen =
        QStringLiteral("This page could not search: this browser could not open the repair data.");
    QTest::newRow("order number and reference")
        << QStringLiteral("mdr4search.htm?00001234??AB12C") << QStringList() << QString()
        << QStringList{QStringLiteral("data-done=\"match\""), QStringLiteral("SMITHX"),
                       QStringLiteral("$9.33"), QStringLiteral("cmdApprove")}
        << QStringList{noMatch, couldNot};
    QTest::newRow("reference and serial number")
        << QStringLiteral("mdrsearch7.htm??SN001?AB12C") << QStringList() << QString()
        << QStringList{QStringLiteral("data-done=\"match\""), QStringLiteral("AB12C")}
        << QStringList{noMatch, couldNot};
    QTest::newRow("wrong pair") << QStringLiteral("mdr4search.htm?00001234??WRONG") << QStringList()
                                << QString()
                                << QStringList{QStringLiteral("data-done=\"nomatch\""), noMatch}
                                << QStringList{QStringLiteral("SMITHX"), couldNot};
    QTest::newRow("all repairs of a customer")
        << QStringLiteral("mdrmultisearch.htm")
        << QStringList{QStringLiteral("doc.frmSearch.txtCustNo.value = '101';"
                                      " doc.frmSearch.txtPassword.value = 'sesame1';"
                                      " w.validateMulti();")}
        << QString()
        << QStringList{QStringLiteral("data-done=\"rows\""), QStringLiteral("ALICE SMITH"),
                       QStringLiteral("0001238")}
        << QStringList{couldNot};
    // The outcome must be "error", not "nomatch": the repair exists, and a visitor told otherwise
    // would take the identifiers for wrong. The console names the file behind the failure.
    QTest::newRow("script library missing")
        << QStringLiteral("mdr4search.htm?00001234??AB12C") << QStringList()
        << QStringLiteral("mdrcrypto.js")
        << QStringList{QStringLiteral("data-done=\"error\""), cannotOpen,
                       QStringLiteral("console:This page could not search"),
                       QStringLiteral("console:mdrcrypto.js could not be loaded")}
        << QStringList{noMatch, QStringLiteral("SMITHX")};
    // The same distinction for an account: without the library the page cannot tell whether the
    // password is right, so it must not say that there are no results.
    QTest::newRow("script library missing, all repairs of a customer")
        << QStringLiteral("mdrmultisearch.htm")
        << QStringList{QStringLiteral("doc.frmSearch.txtCustNo.value = '101';"
                                      " doc.frmSearch.txtPassword.value = 'sesame1';"
                                      " w.validateMulti();")}
        << QStringLiteral("mdrcrypto.js")
        << QStringList{QStringLiteral("data-done=\"error\""), cannotOpen}
        << QStringList{QStringLiteral("ALICE SMITH"), QStringLiteral("There are no results")};
    QTest::newRow("data script missing")
        << QStringLiteral("mdr4search.htm?00001234??AB12C") << QStringList()
        << QStringLiteral("mdrd4.js")
        << QStringList{QStringLiteral("data-done=\"error\""),
                       QStringLiteral("This page could not search: the repair data did not load."),
                       QStringLiteral("console:the data script of this page did not load")}
        << QStringList{noMatch, QStringLiteral("SMITHX")};
    // With this file gone nothing sets data-done, so it is not expected. The notice is part of the
    // page itself and stays because no script takes it away.
    QTest::newRow("page script missing")
        << QStringLiteral("mdr4search.htm?00001234??AB12C") << QStringList()
        << QStringLiteral("mdrf.js")
        << QStringList{QStringLiteral("This page could not search: its script did not run.")}
        << QStringList{noMatch, QStringLiteral("SMITHX")};
  }
  void looksUpOnAPlainHttpSite() {
    QFETCH(QString, page);
    QFETCH(QStringList, steps);
    QFETCH(QString, removed);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    open(QStringLiteral("access"));
    // Makes the order wait for an answer, which the first row needs for its approve button.
    exec(QStringLiteral("UPDATE Statuses SET StaEquivalent=4 WHERE StaNumber=1"));
    gLocationEmail = QStringLiteral("desk@shop.example");
    // Published to a folder as a shop's web host gets it: with the static
    // files and the script library.
    WebSiteRun probe;
    // The folder has to be set as the target before the publication. The path returned ends with a
    // separator, as file names are appended to it directly.
    const QString site = target(QStringLiteral("folder"), probe);
    const bool ran = ProcessWebSiteRepairStatus();
    gLocationEmail.clear();
    QVERIFY(ran);
    // Checked before anything is deleted, so that the rows with a missing file start from a
    // complete site.
    QVERIFY(QFileInfo::exists(site + QStringLiteral("mdrcrypto.js")));
    QVERIFY(readBytes(site + QStringLiteral("mdrcrypto-licence.txt")).contains("@noble/hashes"));
    if (!removed.isEmpty()) {
      // Removing a file that does not exist returns false, so a misspelt or renamed file fails the
      // row here and does not pass as a deletion.
      QVERIFY(QFile::remove(site + removed));
    }
    // The second argument serves the folder over plain HTTP under another name than this
    // machine's, where the browser offers no Web Crypto.
    BrowserSite browser(site, true);
    if (!browser.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    // (That the page has no Web Crypto there shows where the library is
    // missing, and in the test below.)
    const QString dom = browser.visit(site, page, steps);
    const QString console = browser.console();
    // The document and the console are in memory by now. The folder goes before the checks,
    // because a failing one leaves the function.
    QDir(site).removeRecursively();
    QVERIFY2(dom.contains(QLatin1String("shop.test")), qPrintable(dom));
    for (const QString &s : shown) {
      if (s.startsWith(QLatin1String("console:"))) {
        // Skips the eight characters of "console:", leaving the text to look for.
        QVERIFY2(console.contains(s.mid(8)), qPrintable(s + QStringLiteral(" not in\n") + console));
      } else {
        QVERIFY2(dom.contains(s), qPrintable(s + QStringLiteral(" missing from\n") + dom));
      }
    }
    for (const QString &s : absent) {
      QVERIFY2(!dom.contains(s), qPrintable(s + QStringLiteral(" in\n") + dom));
    }
  }

  // A look-up or result page whose script cannot run (scripts turned off, or
  // the page script missing) says so; where it runs, the notice is gone.
  void saysSoWhereItsScriptCannotRun_data() {
    // The plain literals in the rows are stored as QString by Qt Test, so they fit the columns
    // declared here. "notice" is also checked when false: the text must then be absent.
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("scriptsOff");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("notice");
    QTest::newRow("look-up page, scripts off") << "mdrsearch.htm" << true << "" << true;
    QTest::newRow("result page, scripts off")
        << "mdr4search.htm?00001234??AB12C" << true << "" << true;
    QTest::newRow("multiple look-up, scripts off") << "mdrmultisearch.htm" << true << "" << true;
    QTest::newRow("its result page, scripts off") << "mdrmulti.htm?101" << true << "" << true;
    QTest::newRow("multiple look-up, its script missing")
        << "mdrmultisearch.htm" << false << "mdrfm.js" << true;
    // The counterpart of the rows above: with its script running, a page must have removed the
    // notice, or every visitor would see it.
    QTest::newRow("look-up page, scripts on") << "mdrsearch.htm" << false << "" << false;
    QTest::newRow("multiple look-up, scripts on") << "mdrmultisearch.htm" << false << "" << false;
  }
  void saysSoWhereItsScriptCannotRun() {
    QFETCH(QString, page);
    QFETCH(bool, scriptsOff);
    QFETCH(QString, removed);
    QFETCH(bool, notice);
    open(QStringLiteral("access"));
    QVERIFY(ProcessWebSiteRepairStatus());
    if (!removed.isEmpty()) {
      QVERIFY(QFile::remove(workFolder() + removed));
    }
    BrowserSite site(workFolder());
    if (!site.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    // Has to be set before the page is loaded. The page is then read directly, since the steps of
    // a visit are themselves scripts.
    site.setScriptsOff(scriptsOff);
    const QString dom = site.dom(page);
    // The shop's name shows that the page really was served. Without this check, the rows that
    // expect no notice would also pass on an empty document.
    QVERIFY2(dom.contains(QLatin1String("Fixture &amp; Sons Repairs")), qPrintable(dom));
    QVERIFY2(dom.contains(QLatin1String("This page could not search: its script did not run.")) ==
                 notice,
             qPrintable(dom));
  }

  // The same published entries opened by both ways in the browser: with its
  // Web Crypto (127.0.0.1, a secure context) and with the script library
  // (plain HTTP, no Web Crypto): every entry that a fixture identifier opens
  // gives the same bytes both ways.
  void scriptLibraryOpensWhatWebCryptoOpens() {
    open(QStringLiteral("access"));
    WebSiteRun probe;
    const QString site = target(QStringLiteral("folder"), probe);
    QVERIFY(ProcessWebSiteRepairStatus());
    QStringList ids, files;
    for (const Candidate &c : candidates()) {
      // Each candidate becomes a pair in JavaScript, its text and its iteration count. The page
      // tries a candidate only on data scripts with the same count.
      ids << QStringLiteral("['%1', %2]").arg(c.text).arg(c.iterations);
    }
    // The page scripts and the library match the same name pattern but hold no entries, so they
    // are left out and only data scripts remain.
    for (const QString &f : QDir(site).entryList({QStringLiteral("mdr*.js")})) {
      if (f != QLatin1String("mdrf.js") && f != QLatin1String("mdrfm.js") &&
          f != QLatin1String("mdrcrypto.js")) {
        files << QLatin1Char('\'') + f + QLatin1Char('\'');
      }
    }
    // Guards against a pattern that finds next to nothing, which would leave little to compare.
    QVERIFY(files.size() > 10);
    // Each data script read as the browser reads it, into the globals the
    // page script opens entries from; each identifier derived once.
    writeBytes(site + QStringLiteral("opencheck.htm"),
               QStringLiteral(
                   "<html><head><script src=\"mdrf.js\"></script></head><body>"
                   "<pre id=\"opened\"></pre><script>"
                   "var ids = [%1], files = [%2], done = false;"
                   "async function run() {"
                   " var out = ['subtle:' + !!(window.crypto && crypto.subtle)], keys = {};"
                   " for (var f of files) {"
                   "  var b = await (await fetch(f)).arrayBuffer();"
                   "  var g = new Function(new TextDecoder('utf-16le').decode(b) +"
                   "   '; return [r, n, d, w];')();"
                   "  r = g[0]; n = g[1]; d = g[2]; w = g[3];"
                   "  var c = await primitives();"
                   "  for (var id of ids) {"
                   "   if (id[1] != w.c) continue;"
                   "   var k = keys[id[0] + w.c] || (keys[id[0] + w.c] = await master(id[0]));"
                   "   var tg = hx((await c.hmac(k, 'mdr-tag')).slice(0, 16));"
                   "   for (var i = 0; i < r.length; i++) {"
                   "    if (r[i] != tg) continue;"
                   "    var s = atob(d[i]), a = new Uint8Array(s.length);"
                   "    for (var j = 0; j < s.length; j++) a[j] = s.charCodeAt(j);"
                   "    var q = await c.open(await c.hmac(k, 'mdr-key'), bh(n[i]), a);"
                   "    out.push(f + ' ' + id[0] + ' ' + hx(q));"
                   "   }"
                   "  }"
                   " }"
                   " return out;"
                   "}"
                   "run().catch(function (e) { return ['failed: ' + e]; }).then(function (o) {"
                   " document.getElementById('opened').textContent = o.join('\\n'); done = true;"
                   " });"
                   // A request stays open until the work is done, so that the
                   // browser's virtual clock does not end the page first.
                   "function wait() { if (!done) fetch('mdrwait?' + Math.random()).then(wait, "
                   "wait); } wait();"
                   "</script></body></html>")
                   .arg(ids.join(QLatin1Char(',')), files.join(QLatin1Char(',')))
                   .toUtf8());
    // The page's first line tells whether Web Crypto is there; each further line has the file, the
    // identifier and the opened bytes in hex. An entry belongs to an identifier if the first 16
    // bytes of its key's HMAC over "mdr-tag" equal the entry's tag; the HMAC over "mdr-key" then
    // opens it. An error gives a single line beginning with "failed:", which the count below turns
    // into a failure with its text.
    static const QRegularExpression opened(QStringLiteral("<pre id=\"opened\">([^<]*)</pre>"));
    QStringList both[2];
    for (int plain = 0; plain < 2; ++plain) {
      BrowserSite browser(site, plain == 1);
      if (!browser.ready()) {
        QDir(site).removeRecursively();
        QSKIP("chromium or python3 not installed");
      }
      const QString dom = browser.dom(QStringLiteral("opencheck.htm"), QString(), 60000);
      // An account's identifier contains an ampersand, as in C=101&P=sesame1, which the document
      // writes as an entity. It is turned back so that the lines can be compared and searched as
      // they were made.
      both[plain] = opened.match(dom)
                        .captured(1)
                        .replace(QLatin1String("&amp;"), QLatin1String("&"))
                        .split(QLatin1Char('\n'));
      // Every published entry of the fixture: three orders by their three
      // pairs, one by its only pair, two accounts.
      QVERIFY2(both[plain].size() == 1 + 3 * 3 + 1 + 2, qPrintable(both[plain].join('\n')));
      // Takes the line about Web Crypto off the list, as it has to differ between the runs. Of the
      // 13 lines, 12 remain, one for each entry.
      QCOMPARE(both[plain].takeFirst(),
               plain ? QStringLiteral("subtle:false") : QStringLiteral("subtle:true"));
    }
    QDir(site).removeRecursively();
    // Files and identifiers are gone through in the same order in both runs, so the lists can be
    // compared line by line.
    QCOMPARE(both[1], both[0]);
    // The accounts too, at their own iterations.
    QVERIFY(!both[0]
                 .filter(QRegularExpression(QStringLiteral("^mdrm\\.js C=101&P=sesame1 ")))
                 .isEmpty());
  }
};

// The class is declared in a source file and uses Q_OBJECT, so the code moc generates for it has
// to be included here, after the complete declaration.
MDR_TEST(tst_WebSiteBrowser)
#include "tst_WebSiteBrowser.moc"
