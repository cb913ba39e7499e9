/*
 * Checks how geographic options become SQL for each database format, where the resulting country,
 * province and city lists are read from, and how phrases are translated. Options choose group
 * digits, the digits go into a WHERE clause, and the statement runs against the shop's own tables
 * or the installation's static data, which also answers for what a server shop lacks. The tests
 * share the global format, connection, server name, language code and static data object, so the
 * set-up slots put most of these back between tests. The install directory has to be set before
 * the static data is first used.
 */
#include "ShopFixture.h"
#include "environment/clsMDRFileFolders.h"
#include "shopenv/ShopGeoTables.h"
#include "shopenv/clsMDRGeoData.h"
#include "shopenv/clsMDRStaticData.h"
#include "shopenv/mod35Language.h"

#include <QFile>
#include <QObject>
#include <QTest>

// The row counts used throughout come from one list: 13 Canadian, 59 United States and 32 Mexican
// provinces make 104, and the default groups 0 and 2 leave out Mexico, which gives 72.
class tst_clsMDRGeoData : public QObject {
  Q_OBJECT

  QMap<QString, rt::Variant> options_;

  // A row of the test's own in its installation's static data.
  static void addInstalledRow(const QString &sql) {
    // The row is written to the installed file, not to the working copy of a live object. The
    // reset drops that object first, so the next gMDRStaticData() call starts afresh and finds the
    // row.
    gMDRStaticData();
    resetMDRStaticData();
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") +
               gMDRFileFolders().InstalledData() + QStringLiteral("StaticData.mdrmdb"),
           1);
    c.Execute(sql);
    c.Close();
  }

  // Answers option reads from options_ and hands back the caller's own default for a name not in
  // the map, so a test sets just the options it changes. The reader holds this object's address,
  // which is why cleanupTestCase takes it out again.
  void useOptions() {
    clsMDRGeoData::setOptionReader([this](bool, const QString &name, const rt::Variant &dflt) {
      return options_.contains(name) ? options_.value(name) : dflt;
    });
  }

private slots:
  void initTestCase() {
    // Has to come before the first use of the static data, which addInstalledRow makes below, so
    // that the row goes into a scratch installation.
    qputenv("MDR_INSTALL_DIR", (mdrtest::scratchDir() + QStringLiteral("/install")).toLocal8Bit());
    QDir().mkpath(mdrtest::scratchDir() + QStringLiteral("/install"));
    // A phrase whose translations are empty.
    addInstalledRow(QStringLiteral(
        "INSERT INTO [Translation] (Phrase,PhraseF,PhraseS) VALUES ('Arrived','',NULL)"));
  }
  // Each test and data row starts with no options, no reader, a new geo object and a closed shop
  // with format 0. The static data stays loaded, so query counts are compared with a count taken
  // at the start of a test, not with zero.
  void init() {
    options_.clear();
    clsMDRGeoData::setOptionReader(nullptr);
    resetMDRGeoData();
    shoptest::closeShop();
  }
  void cleanupTestCase() {
    clsMDRGeoData::setOptionReader(nullptr);
    resetMDRGeoData();
    resetMDRStaticData();
    shoptest::closeShop();
  }

  // The default selection read through the shop's own options on Access.
  void defaultsOnAccess() {
    shoptest::openShop(QStringLiteral("access"), {});
    clsMDRGeoData g;
    // Each digit is one group: '02' means groups 0 and 2, and INSTR('02',GeoGroup)<>0 keeps the
    // rows whose group is found in that text.
    QCOMPARE(g.SelectedCityGeoGroups(), QStringLiteral("02"));
    QCOMPARE(g.SelectedProvinceGeoGroups(), QStringLiteral("02"));
    QCOMPARE(g.CitiesSQL(), QStringLiteral("SELECT PostalCode,Country AS CountryX,City AS CityX,ProvCode AS ProvCodeX "
                                           "FROM Cities WHERE INSTR('02',GeoGroup)<>0"));
    // Canada's and the United States' cities and provinces, every country.
    ado::Recordset cities = g.CitiesRecordset();
    QCOMPARE(cities.RecordCount(), 130);
    ado::Recordset provinces = g.ProvincesRecordset();
    // 72 is Canada's 13 and the United States' 59; the 32 Mexican rows belong to a group that is
    // not selected.
    QCOMPARE(provinces.RecordCount(), 72);
    QCOMPARE(rt::TextOf(provinces.value(3)), QStringLiteral("Alabama"));
    // The list is ordered by name, so two steps lead from Alabama past Alaska to Alberta.
    provinces.MoveNext();
    provinces.MoveNext();
    QCOMPARE(rt::TextOf(provinces.value(3)), QStringLiteral("Alberta"));
    QCOMPARE(g.CountriesRecordset().RecordCount(), 249);
  }

  // Each row holds the exact text expected for one format and capitals setting. With no city
  // option set, Access selects groups 0 and 2 while the server formats select none, which gives
  // GeoGroup=''.
  void sqlPerDialect_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("cap");
    QTest::addColumn<QString>("provinces");
    QTest::addColumn<QString>("countries");
    QTest::addColumn<QString>("cities");
    QTest::newRow("access") << 1 << false
                            << "SELECT Country AS CountryX,ProvCode AS ProvinceX,ProvCodeDisplay,ProvName FROM Provinces "
                               "WHERE INSTR('02',GeoGroup)<>0 ORDER BY ProvName"
                            << "SELECT Country AS CountryX FROM Countries"
                            << "SELECT PostalCode,Country AS CountryX,City AS CityX,ProvCode AS ProvCodeX FROM Cities "
                               "WHERE INSTR('02',GeoGroup)<>0";
    // CHARINDEX takes the sought text first, the reverse of INSTR. The lock hint carries a blank
    // on both sides, hence the two blanks before it after Provinces and the one left at the end of
    // the country statement.
    QTest::newRow("sqlserver") << 2 << false
                               << "SELECT Country AS CountryX,ProvCode AS ProvinceX,ProvCodeDisplay,ProvName FROM "
                                  "Provinces  (NOLOCK) WHERE CHARINDEX(GeoGroup,'02')<>0 ORDER BY ProvName"
                               << "SELECT Country AS CountryX FROM Countries (NOLOCK) "
                               << "SELECT PostalCode,Country AS CountryX,City AS CityX,ProvCode AS ProvCodeX FROM Cities "
                                  "WHERE GeoGroup=''";
    QTest::newRow("mysql") << 3 << false
                           << "SELECT Country AS CountryX,ProvCode AS ProvinceX,ProvCodeDisplay,ProvName FROM Provinces "
                              "WHERE INSTR('02',GeoGroup)<>0 ORDER BY ProvName"
                           << "SELECT Country AS CountryX FROM Countries"
                           << "SELECT PostalCode,Country AS CountryX,City AS CityX,ProvCode AS ProvCodeX FROM Cities "
                              "WHERE GeoGroup=''";
    // Country and province statements switch to UPPER here, but the city statement keeps UCASE and
    // has no lock hint in any format. The city list does not depend on a shop table:
    // countryOfProvinceOnMySql reads it from a shop that has none.
    QTest::newRow("sqlserver capitals")
        << 2 << true
        << "SELECT UPPER(Country) AS CountryX,UPPER(ProvCode) AS ProvinceX,ProvCodeDisplay,UPPER(ProvName) FROM "
           "Provinces  (NOLOCK) WHERE CHARINDEX(GeoGroup,'02')<>0 ORDER BY ProvName"
        << "SELECT UPPER(Country) AS CountryX FROM Countries (NOLOCK) "
        << "SELECT PostalCode,UCASE(Country) AS CountryX,UCASE(City) AS CityX,UCASE(ProvCode) AS ProvCodeX FROM Cities "
           "WHERE GeoGroup=''";
    QTest::newRow("access capitals")
        << 1 << true
        << "SELECT UCASE(Country) AS CountryX,UCASE(ProvCode) AS ProvinceX,ProvCodeDisplay,UCASE(ProvName) FROM "
           "Provinces WHERE INSTR('02',GeoGroup)<>0 ORDER BY ProvName"
        << "SELECT UCASE(Country) AS CountryX FROM Countries"
        << "SELECT PostalCode,UCASE(Country) AS CountryX,UCASE(City) AS CityX,UCASE(ProvCode) AS ProvCodeX FROM Cities "
           "WHERE INSTR('02',GeoGroup)<>0";
  }
  void sqlPerDialect() {
    QFETCH(int, format);
    QFETCH(bool, cap);
    QFETCH(QString, provinces);
    QFETCH(QString, countries);
    QFETCH(QString, cities);
    useOptions();
    // Only the format is set and no shop is opened, since building the statements needs no
    // connection once the options come from the map.
    shoptest::setGlobals(format);
    options_[QStringLiteral("CapitalizeGeoLists")] = rt::Variant(cap ? QStringLiteral("1") : QStringLiteral("0"));
    clsMDRGeoData g;
    QCOMPARE(g.ProvincesSQL(), provinces);
    QCOMPARE(g.CountriesSQL(), countries);
    QCOMPARE(g.CitiesSQL(), cities);
    // True for Access alone, because its default city groups are '02' and those of the server
    // formats are empty.
    QCOMPARE(g.AreAnyCityGeoGroupsSelected(), format == 1);
  }

  // One selected group is compared with = and none with the empty text; INSTR or CHARINDEX comes
  // in when there are several. Province groups start as '02', so switching off 0 leaves '2'; city
  // groups start empty on MySQL, so switching on 5 gives '5'.
  void singleAndNoGroup() {
    useOptions();
    shoptest::setGlobals(3);
    options_[QStringLiteral("ProvincesQuery0")] = rt::Variant(QStringLiteral("0"));
    options_[QStringLiteral("CitiesQuery5")] = rt::Variant(QStringLiteral("1"));
    clsMDRGeoData g;
    QVERIFY(g.ProvincesSQL().endsWith(QLatin1String("WHERE GeoGroup='2' ORDER BY ProvName")));
    QVERIFY(g.CitiesSQL().endsWith(QLatin1String("WHERE GeoGroup='5'")));
    // The same object is asked again after the change, so the selection must be worked out from
    // the options on each call and not kept from the first.
    options_[QStringLiteral("ProvincesQuery2")] = rt::Variant(QStringLiteral("0"));
    QCOMPARE(g.AreAnyProvinceGeoGroupsSelected(), false);
    QVERIFY(g.ProvincesSQL().endsWith(QLatin1String("WHERE GeoGroup='' ORDER BY ProvName")));
  }

  // The statement text is the key to the cache: a repeat costs no query, and each caller gets a
  // recordset with a position of its own.
  void cachedClones() {
    shoptest::setGlobals(1);
    clsMDRStaticData &s = gMDRStaticData();
    const QString sql = QStringLiteral("SELECT City FROM Cities ORDER BY City");
    const int before = s.queryCount();
    ado::Recordset a = s.CitiesRecordset(sql);
    ado::Recordset b = s.CitiesRecordset(sql);
    QCOMPARE(s.queryCount(), before + 1);
    // Moving or closing one clone must leave the other on its row, or two lists filled from the
    // same statement would disturb each other.
    a.MoveNext();
    QCOMPARE(rt::TextOf(b.value(0)), QStringLiteral("Acapulco"));
    QCOMPARE(rt::TextOf(a.value(0)), QStringLiteral("Aguascalientes"));
    a.Close();
    QCOMPARE(rt::TextOf(b.value(0)), QStringLiteral("Acapulco"));
    // The added DESC makes a different text and so a second query. With no group filter, all 171
    // cities come back.
    QCOMPARE(s.CitiesRecordset(sql + QStringLiteral(" DESC")).RecordCount(), 171);
    QCOMPARE(s.queryCount(), before + 2);
    s.ColorsRecordset();
    s.ColorsRecordset();
    s.CustomCaptionsRecordset();
    s.CustomCaptionsRecordset();
    // Colours and captions add one query each however often they are asked for: 2 + 1 + 1 = 4.
    QCOMPARE(s.queryCount(), before + 4);
    QVERIFY(QFile::exists(s.WorkingPath()));
    // The path is copied first because the reset does away with the object as well as its working
    // file.
    const QString working = s.WorkingPath();
    resetMDRStaticData();
    QVERIFY(!QFile::exists(working));
  }

  void countryOfProvince() {
    shoptest::openShop(QStringLiteral("access"), {});
    clsMDRGeoData g;
    // An empty code gives an empty country and is not even counted as a look-up.
    QCOMPARE(g.GetCountryOfProvince(QString()), QString());
    QCOMPARE(g.lookupCount(), 0);
    QCOMPARE(g.GetCountryOfProvince(QStringLiteral("ON")), QStringLiteral("Canada"));
    QCOMPARE(g.GetCountryOfProvince(QStringLiteral("ON")), QStringLiteral("Canada"));
    // The second request for ON was answered from what the first one found, so the count stays at
    // 1.
    QCOMPARE(g.lookupCount(), 1);
    // The apostrophe must be escaped on its way into the SQL, or the statement would break instead
    // of finding nothing. ON is asked for again afterwards to show that a miss does not spoil
    // later answers.
    QCOMPARE(g.GetCountryOfProvince(QStringLiteral("O'X")), QString());
    QCOMPARE(g.GetCountryOfProvince(QStringLiteral("ON")), QStringLiteral("Canada"));
  }

  // On MySQL the provinces come from the shop database; capitals apply to
  // the country found.
  void countryOfProvinceOnMySql() {
    // The two option tables are created as well because no reader is set here, so the options are
    // read from the shop itself.
    SHOP_OPEN(QStringLiteral("mysql"), QStringList({QStringLiteral("GlobalOptions"), QStringLiteral("UserOptions"),
                                                    QStringLiteral("Provinces"), QStringLiteral("Countries")}));
    gShopConnection.Execute(QStringLiteral("INSERT INTO Provinces (Country,ProvCode,ProvCodeDisplay,ProvName,GeoGroup) "
                                           "VALUES ('Canada','ON','ON','Ontario','0'),('Canada','Q''C','QC','Quebec','2')"));
    // Stored before the geo object is made, so that its first read of the option already finds
    // capitals switched on.
    gShopConnection.Execute(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES ('CapitalizeGeoLists','1')"));
    clsMDRGeoData g;
    QCOMPARE(g.GetCountryOfProvince(QStringLiteral("Q'C")), QStringLiteral("CANADA"));
    QCOMPARE(g.GetCountryOfProvince(QStringLiteral("XX")), QString());
    ado::Recordset p = g.ProvincesRecordset();
    // The two rows are in groups 0 and 2, both within the default '02', so both are listed.
    QCOMPARE(p.RecordCount(), 2);
    QCOMPARE(rt::TextOf(p.value(0)), QStringLiteral("CANADA"));
    // No city group is selected by default on MySQL, so the list is empty; the shop has no Cities
    // table, yet the call does not fail.
    QCOMPARE(g.CitiesRecordset().RecordCount(), 0);
  }

  // A server shop whose Provinces and Countries tables nothing filled: the
  // static data answers, as on an embedded shop, and the notice comes once.
  void emptyServerTablesFallBackToStaticData() {
    SHOP_OPEN(QStringLiteral("mysql"),
              QStringList({QStringLiteral("GlobalOptions"), QStringLiteral("UserOptions"),
                           QStringLiteral("Provinces"), QStringLiteral("Countries")}));
    gSQLServerName = QStringLiteral("geo-empty");
    QStringList notices;
    const auto notice = [&notices](const QString &text) { notices << text; };
    clsMDRGeoData g;
    QCOMPARE(g.GetCountryOfProvince(QStringLiteral("ON"), notice), QStringLiteral("Canada"));
    // Asked once without a connection and once with the shop's own; both have to reach the static
    // data.
    QCOMPARE(g.ListedCountryOfProvince(QStringLiteral("BC"), nullptr, notice),
             std::optional<QString>(QStringLiteral("Canada")));
    QCOMPARE(g.ListedCountryOfProvince(QStringLiteral("QC"), &gShopConnection, notice),
             std::optional<QString>(QStringLiteral("Canada")));
    // ListedCountryOfProvince tells an unknown code by returning no value, while
    // GetCountryOfProvince returns an empty text for it.
    QVERIFY(!g.ListedCountryOfProvince(QStringLiteral("XX"), nullptr, notice).has_value());
    QCOMPARE(g.GetCountryOfProvince(QStringLiteral("XX"), notice), QString());
    // Five look-ups have run by now, two of them for an unknown code, and together they give a
    // single notice.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains(QLatin1String("Provinces table is empty")),
             qPrintable(notices.first()));
    // The full lists fall back as well, still filtered by the default groups: 72 provinces, not
    // 104.
    QCOMPARE(g.ProvincesRecordset().RecordCount(), 72);
    QCOMPARE(g.CountriesRecordset().RecordCount(), 249);

    // A table that holds other provinces: its own rows answer first; a
    // province it lacks comes from the static data, named once.
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Provinces (Country,ProvCode,ProvCodeDisplay,ProvName,GeoGroup) "
                       "VALUES ('Kanada','QC','QC','Quebec','0')"));
    // The second half runs under another server name and with a new object, apart from what the
    // first half looked up and reported.
    gSQLServerName = QStringLiteral("geo-partial");
    notices.clear();
    clsMDRGeoData h;
    // The spelling Kanada exists only in the shop's row, so it shows which source answered.
    QCOMPARE(h.GetCountryOfProvince(QStringLiteral("QC"), notice), QStringLiteral("Kanada"));
    QCOMPARE(h.ListedCountryOfProvince(QStringLiteral("QC"), nullptr, notice),
             std::optional<QString>(QStringLiteral("Kanada")));
    QCOMPARE(h.GetCountryOfProvince(QStringLiteral("ON"), notice), QStringLiteral("Canada"));
    QCOMPARE(h.ListedCountryOfProvince(QStringLiteral("ON"), nullptr, notice),
             std::optional<QString>(QStringLiteral("Canada")));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains(QLatin1String("has no province ON")),
             qPrintable(notices.first()));
    // The fallback for a missing province works for single look-ups only: a table holding one row
    // is listed as it stands and is not topped up from the static data.
    QCOMPARE(h.ProvincesRecordset().RecordCount(), 1);
    gSQLServerName.clear();
  }

  // The installation's provinces: every province and territory of Canada,
  // every state of the United States and its district, the territories and
  // armed forces' codes of its addresses, and every state of Mexico, each
  // found by its code (as an import gives it) with its country.
  void countryOfEveryProvince_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("country");
    // The codes of one country are kept in a single blank-separated text and split into one data
    // row each, named by the code, so a failure points to the province: 13 + 51 + 8 + 32 = 104
    // rows.
    const struct {
      const char *country;
      const char *codes;
    } lists[] = {
        {"Canada", "AB BC MB NB NL NS NT NU ON PE QC SK YT"},
        {"United States",
         "AL AK AZ AR CA CO CT DE DC FL GA HI ID IL IN IA KS KY LA ME MD MA MI MN MS MO MT "
         "NE NV NH NJ NM NY NC ND OH OK OR PA RI SC SD TN TX UT VT VA WA WV WI WY"},
        {"United States", "AS GU MP PR VI AA AE AP"},
        {"Mexico",
         "AGU BCN BCS CAM CHP CHH CMX COA COL DUR GUA GRO HID JAL MEX MIC MOR NAY NLE OAX PUE QUE "
         "ROO SLP SIN SON TAB TAM TLA VER YUC ZAC"},
    };
    for (const auto &l : lists) {
      for (const QString &code : QString::fromLatin1(l.codes).split(QLatin1Char(' '))) {
        QTest::newRow(qPrintable(code)) << code << QString::fromLatin1(l.country);
      }
    }
  }
  void countryOfEveryProvince() {
    QFETCH(QString, code);
    QFETCH(QString, country);
    // Asks the static data directly and with no shop open, so neither shop tables nor group
    // options play a part.
    shoptest::setGlobals(1);
    QCOMPARE(gMDRStaticData().GetCountryOfProvince(code), country);
  }

  // The lists hold together: 13 Canadian, 32 Mexican rows and the United
  // States' 59; every country of a province and of a city is in the country
  // list, every city's province in the province list with the city's group,
  // and every name fits its column.
  void listsHoldTogether() {
    shoptest::setGlobals(1);
    clsMDRStaticData &s = gMDRStaticData();
    QMap<QString, int> perCountry;
    // Maps a province code to its group. It is filled from the province rows and has to be
    // complete before the cities are checked against it.
    QMap<QString, QString> groupOf;
    ado::Recordset p = s.ProvincesRecordset(
        QStringLiteral("SELECT Country,ProvCode,ProvName,GeoGroup FROM Provinces"));
    QStringList countries;
    for (ado::Recordset c = s.CountriesRecordset(QStringLiteral("SELECT Country FROM Countries"));
         !c.Eof(); c.MoveNext()) {
      const QString name = rt::TextOf(c.value(0));
      // A name has to fit 43 characters, hold more than blanks and have none at either end, since
      // the lists are matched by exact text.
      QVERIFY2(name.size() <= 43 && !name.trimmed().isEmpty() && name == name.trimmed(),
               qPrintable(name));
      countries << name;
    }
    QCOMPARE(countries.size(), 249);
    // A set drops repeats, so the same size as the list means that no country appears twice.
    QCOMPARE(QSet<QString>(countries.begin(), countries.end()).size(), 249);
    for (; !p.Eof(); p.MoveNext()) {
      const QString country = rt::TextOf(p.value(0));
      QVERIFY2(countries.contains(country), qPrintable(country));
      QVERIFY(rt::TextOf(p.value(2)).size() <= 50);
      ++perCountry[country];
      groupOf.insert(rt::TextOf(p.value(1)), rt::TextOf(p.value(3)));
    }
    // Comparing the whole map also catches a fourth country, not just a wrong count for one of the
    // three.
    QCOMPARE(perCountry, (QMap<QString, int>{{QStringLiteral("Canada"), 13},
                                             {QStringLiteral("Mexico"), 32},
                                             {QStringLiteral("United States"), 59}}));
    ado::Recordset c = s.CitiesRecordset(
        QStringLiteral("SELECT PostalCode,Country,City,ProvCode,GeoGroup FROM Cities"));
    QVERIFY(c.RecordCount() >= 150);
    for (; !c.Eof(); c.MoveNext()) {
      const QString city = rt::TextOf(c.value(2));
      const QString province = rt::TextOf(c.value(3));
      QVERIFY2(groupOf.contains(province), qPrintable(city));
      // A city in another group than its province could be selected without it, leaving a city
      // whose province is not on offer.
      QCOMPARE(rt::TextOf(c.value(4)), groupOf.value(province));
      QCOMPARE(s.GetCountryOfProvince(province), rt::TextOf(c.value(1)));
      QVERIFY2(!rt::TextOf(c.value(0)).isEmpty() && city.size() <= 32, qPrintable(city));
    }
  }

  // A new shop on a server gets the installation's countries and provinces
  // in its own tables, which its look-ups then read; a table that holds
  // rows keeps them as they are.
  void serverShopTablesFilledFromStaticData() {
    SHOP_OPEN(QStringLiteral("mysql"),
              QStringList({QStringLiteral("GlobalOptions"), QStringLiteral("UserOptions"),
                           QStringLiteral("Provinces"), QStringLiteral("Countries")}));
    gSQLServerName = QStringLiteral("geo-filled");
    // Returns the rows written to both tables together, 249 countries and 104 provinces, so 353.
    QCOMPARE(shopgeo::FillEmptyGeoTables(gShopConnection), 249 + 104);
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM Countries")), 249);
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM Provinces")), 104);
    // This name has both an accented letter and an apostrophe, so it is found only if encoding and
    // quoting survive the copy.
    QCOMPARE(shoptest::count(
                 QStringLiteral("SELECT COUNT(*) FROM Countries WHERE Country='Côte d''Ivoire'")),
             1);
    QStringList notices;
    const auto notice = [&notices](const QString &text) { notices << text; };
    clsMDRGeoData g;
    QCOMPARE(g.GetCountryOfProvince(QStringLiteral("YT"), notice), QStringLiteral("Canada"));
    QCOMPARE(g.GetCountryOfProvince(QStringLiteral("NLE"), notice), QStringLiteral("Mexico"));
    QCOMPARE(g.ListedCountryOfProvince(QStringLiteral("WY"), &gShopConnection, notice),
             std::optional<QString>(QStringLiteral("United States")));
    // With the tables filled, the shop's own rows answer, so no notice about falling back may
    // appear.
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join(QLatin1Char('\n'))));
    ado::Recordset p = g.ProvincesRecordset();
    // All 104 provinces are in the table, but the list still follows the default groups and leaves
    // out Mexico's 32.
    QCOMPARE(p.RecordCount(), 72);
    p.Close();
    QCOMPARE(g.CountriesRecordset().RecordCount(), 249);

    // A second run writes nothing, so filling may be repeated on a shop that already has its rows.
    QCOMPARE(shopgeo::FillEmptyGeoTables(gShopConnection), 0);
    gShopConnection.Execute(QStringLiteral("DELETE FROM Countries"));
    gShopConnection.Execute(QStringLiteral("INSERT INTO Countries (Country) VALUES ('Kanada')"));
    // One row is enough to count as filled: the shop's single country stays and the other 248 are
    // not added.
    QCOMPARE(shopgeo::FillEmptyGeoTables(gShopConnection), 0);
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM Countries")), 1);
    gShopConnection.Execute(QStringLiteral("DELETE FROM Provinces"));
    // Each table is judged by itself, so the emptied Provinces is filled again while Countries
    // keeps its one row.
    QCOMPARE(shopgeo::FillEmptyGeoTables(gShopConnection), 104);
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM Countries")), 1);
    gSQLServerName.clear();
  }

  // The plain form is the translation, or the phrase itself when there is none. The HTML form puts
  // both together, parted by a slash in style 0, a slash and line break in style 1, and a slash
  // and <br> in style 2; without a translation it is the phrase alone.
  void translate_data() {
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("html");
    QTest::newRow("french") << "Storage Bin" << "F" << 0 << "Casier" << "Storage Bin/Casier";
    QTest::newRow("style 1") << "Storage Bin" << "F" << 1 << "Casier" << "Storage Bin/\r\nCasier";
    QTest::newRow("style 2") << "Storage Bin" << "S" << 2 << "Casillero" << "Storage Bin/<br>Casillero";
    QTest::newRow("apostrophe") << "Customer's Vehicle"
                                << "F" << 0 << "Véhicule du client"
                                << "Customer's Vehicle/Véhicule du client";
    // Uses the row added in initTestCase, whose French text is empty: an empty translation counts
    // as none, so no slash is left hanging.
    QTest::newRow("empty translation") << "Arrived" << "F" << 2 << "Arrived" << "Arrived";
    QTest::newRow("missing") << "Unknown' phrase" << "F" << 2 << "Unknown' phrase" << "Unknown' phrase";
    QTest::newRow("english") << "Storage Bin" << "" << 2 << "Storage Bin" << "Storage Bin";
    QTest::newRow("empty") << "" << "F" << 2 << "" << "";
    // At 300 characters this goes through the shortened key, and a miss must still give back the
    // whole phrase, not the key.
    QTest::newRow("long missing") << QString(300, QLatin1Char('z')) << "F" << 0 << QString(300, QLatin1Char('z'))
                                  << QString(300, QLatin1Char('z'));
  }
  void translate() {
    QFETCH(QString, phrase);
    QFETCH(QString, letter);
    QFETCH(int, style);
    QFETCH(QString, plain);
    QFETCH(QString, html);
    // Translations do not come from the shop, so each format must give the same answers with no
    // shop open.
    for (int format : {1, 2, 3}) {
      shoptest::setGlobals(format);
      gLanguageCode = letter;
      QCOMPARE(mod35Language::TranslatePhrase(phrase), plain);
      QCOMPARE(mod35Language::TranslateHTMLPhrase(phrase, style), html);
      // The global language is cleared first, so the letter passed to the next call is the only
      // thing that can choose the translation.
      gLanguageCode.clear();
      QCOMPARE(mod35Language::TranslatePhrase(phrase, letter), plain);
    }
  }

  // English makes no query; a long phrase is looked up under its short key.
  void longPhraseKey() {
    gLanguageCode.clear();
    const int before = gMDRStaticData().queryCount();
    mod35Language::TranslatePhrase(QStringLiteral("Storage Bin"));
    QCOMPARE(gMDRStaticData().queryCount(), before);

    // Of the 300 characters, the key keeps the first 250 behind a five-character mark, 255 in all.
    // The b's never reach it, so long phrases with the same first 250 characters share one key.
    const QString phrase = QString(260, QLatin1Char('a')) + QString(40, QLatin1Char('b'));
    QCOMPARE(mod35Language::TranslationKey(phrase), QStringLiteral(">255-") + QString(250, QLatin1Char('a')));
    QCOMPARE(mod35Language::TranslationKey(phrase).size(), 255);
    // A row under the short key in the installed file.
    addInstalledRow(QStringLiteral("INSERT INTO [Translation] (Phrase,PhraseF) VALUES ('") +
                    mod35Language::TranslationKey(phrase) + QStringLiteral("','longue')"));
    QCOMPARE(mod35Language::TranslatePhrase(phrase, QStringLiteral("F")), QStringLiteral("longue"));
    // The key serves only for the look-up; the text shown before the slash is the full phrase of
    // 300 characters.
    QCOMPARE(mod35Language::TranslateHTMLPhrase(phrase, 0, QStringLiteral("F")), phrase + QStringLiteral("/longue"));
  }
};

MDR_TEST(tst_clsMDRGeoData)
#include "tst_clsMDRGeoData.moc"
