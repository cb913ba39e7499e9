// The warranty cards import on both back ends: the five-value key, the
// customer copied onto a new card, which source of the warranty period
// wins, and the end dates.
#include "ImporterFixture.h"
#include "database/mod35General.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importertest;

namespace {

// Lists the chosen columns of all cards, one card to a line, in the order of their keys. That
// order lets a test tell two otherwise equal cards apart. Null is shown as a dash and blank text
// as nothing, so a column never written differs from one written empty; dates get a fixed form
// that does not depend on the locale.
QString cardRows(const QString &columns) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT ") + columns +
                                                   QStringLiteral(" FROM WarrantyCards ORDER BY "
                                                                  "WarrKey"));
  QStringList out;
  for (; !rs.Eof(); rs.MoveNext()) {
    QStringList f;
    for (int i = 0; i < rs.FieldCount(); ++i) {
      const rt::Variant v = rs.value(i);
      f << (v.isNull()     ? QStringLiteral("-")
            : v.isDate()   ? rt::ToQDateTime(rt::CDbl(v)).toString(QStringLiteral("yyyy-MM-dd"))
            : v.isNumber() ? QString::number(rt::CDbl(v))
                           : rt::TextOf(v));
    }
    out << f.join(QLatin1Char('|'));
  }
  return out.join(QLatin1Char('\n'));
}

bool has(const QStringList &log, const QString &line) {
  if (!log.contains(line)) {
    qWarning("missing: %s\nin: %s", qPrintable(line), qPrintable(log.join(QLatin1Char('\n'))));
    return false;
  }
  return true;
}

} // namespace

// Covers two questions on a shop filled by open(): periods() imports one card at a time to see
// which warranty period is chosen, and cards() imports several to see which card is matched and
// what is copied onto it. open() stores a different period in the setting, the models and the
// plan, so the resulting code tells where it came from. The location country is changed for the
// test and restored in cleanup().
class tst_WarrantyCardsImporter : public QObject {
  Q_OBJECT
  Shop shop_;
  QString country_;
  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    country_ = gLocationCountry;
    gLocationCountry = QStringLiteral("Canada");
    // The last resort, used when file, plan and model give no period.
    exec(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                        "('WarrDefaultWarrantyNew','2')"));
    exec(QStringLiteral("INSERT INTO MakesModels (Make,Model,ModelDesc,Category,ModelWarranty) "
                        "VALUES ('Acme','AB12','Blender','Kitchen',3)"));
    // A row with a blank model and its own period, 5. No case may end with that code, neither for
    // a blank model nor for the unlisted XY.
    exec(QStringLiteral("INSERT INTO MakesModels (Make,Model,ModelDesc,Category,ModelWarranty) "
                        "VALUES ('Acme','','Any Acme','General',5)"));
    // A period of 99 stands for no choice here and in the plan Plain, and hands the decision to
    // the next source.
    exec(QStringLiteral("INSERT INTO MakesModels (Make,Model,ModelDesc,Category,ModelWarranty) "
                        "VALUES ('Acme','DF','Default','General',99)"));
    exec(QStringLiteral("INSERT INTO WarrantyPlans (PlanName,PlanWarranty) VALUES ('Gold',9)"));
    exec(QStringLiteral("INSERT INTO WarrantyPlans (PlanName,PlanWarranty) VALUES ('Plain',99)"));
    // The country differs from the location's, so a new card shows whether it took the customer's
    // or the default. The notes flag goes through SQLBooleanNumber() to suit either back end.
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustCity,CustCountry,"
                        "CustCopyPublicNotes,CustPrintNotes) VALUES (40,'Ann Lee','Ottawa','USA',"
                        "%1,'Customer note')")
             .arg(mod35General::SQLBooleanNumber(true)));
    clearLog();
    return true;
  }

private slots:
  void cleanup() {
    gLocationCountry = country_;
    shop_.close();
  }

  // Which source of the period wins and the end date that follows.
  void periods_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("period"); // "*" not supplied
    QTest::addColumn<QString>("purchased");
    QTest::addColumn<QString>("expected"); // code|end date
    // The file wins over the plan, the plan over the model, the model over the setting. Codes 2
    // and 3 end 60 and 90 days after the purchase. Code 9 ends after 365 days, which is 2025-01-14
    // because 2024 is a leap year, while code 11 ends on the same day two years later. Code 0 ends
    // on the purchase date, and code 99 or a missing purchase date leaves the end date null.
    const struct {
      const char *name, *model, *plan, *period, *purchased, *expected;
    } rows[] = {
        {"setting", "XY", "", "*", "2024-01-15", "2|2024-03-15"},
        {"model", "AB12", "", "*", "2024-01-15", "3|2024-04-14"},
        {"plan over model", "AB12", "Gold", "*", "2024-01-15", "9|2025-01-14"},
        {"file over plan", "AB12", "Gold", "2 Years", "2024-01-15", "11|2026-01-15"},
        {"plan of 99", "AB12", "Plain", "*", "2024-01-15", "3|2024-04-14"},
        {"model of 99", "DF", "", "*", "2024-01-15", "2|2024-03-15"},
        {"empty model", "", "", "*", "2024-01-15", "2|2024-03-15"},
        {"lifetime", "AB12", "", "Lifetime", "2024-01-15", "20|9999-12-31"},
        {"negative", "AB12", "", "-5", "2024-01-15", "99|-"},
        {"none", "AB12", "", "Default", "2024-01-15", "0|2024-01-15"},
        {"no purchase date", "AB12", "Gold", "*", "", "9|-"},
    };
    // Runs the eleven cases on both back ends, 22 rows in all, with the back end in the row name
    // to keep the names unique.
    for (const char *backend : {"access", "mysql"}) {
      for (const auto &r : rows) {
        QTest::newRow(
            qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(backend), QLatin1String(r.name))))
            << QString::fromLatin1(backend) << QString::fromLatin1(r.model)
            << QString::fromLatin1(r.plan) << QString::fromLatin1(r.period)
            << QString::fromLatin1(r.purchased) << QString::fromLatin1(r.expected);
      }
    }
  }
  void periods() {
    OPEN_BACKEND();
    QFETCH(QString, model);
    QFETCH(QString, plan);
    QFETCH(QString, period);
    QFETCH(QString, purchased);
    QFETCH(QString, expected);
    // Make, model, plan and purchase date, in the same order as the values joined below.
    QList<int> fields = {1, 2, 27, 24};
    QString line =
        QStringLiteral("Acme|") + model + QLatin1Char('|') + plan + QLatin1Char('|') + purchased;
    // The period field is added only when the case has one. Leaving it out lets plan, model or
    // setting decide, whereas a supplied Default already settles on code 0.
    if (period != QLatin1String("*")) {
      fields << 28;
      line += QLatin1Char('|') + period;
    }
    mod35Import::ImportWarrantyCards(call(22, fields, {line}));
    QCOMPARE(cardRows(QStringLiteral("WarrWarranty,WarrDateEnds")), expected);
  }

  void cards_data() { IMPORTER_BACKENDS(); }
  void cards() {
    OPEN_BACKEND();
    // This card and the next share make, model, serial number, customer name and blank plan, so
    // the key alone cannot separate them. The one stored first must come out unchanged.
    exec(QStringLiteral("INSERT INTO WarrantyCards (WarrMake,WarrModel,WarrSerialNo,WarrCustName,"
                        "WarrPlan,WarrCity) VALUES ('Acme','AB12','S1','Ann Lee','','Old one')"));
    exec(QStringLiteral("INSERT INTO WarrantyCards (WarrMake,WarrModel,WarrSerialNo,WarrCustName,"
                        "WarrPlan,WarrCity) VALUES ('Acme','AB12','S1','Ann Lee','','Newer')"));
    // make, model, serial, customer number, customer name, city, province
    mod35Import::ImportWarrantyCards(
        call(22, {1, 2, 5, 10, 11, 15, 16},
             {// the newer of the two matching cards is updated; no customer copy
              QStringLiteral("Acme|AB12|S1|40|Ann Lee|Kanata|on"),
              // a new card copies its customer, under the imported name
              QStringLiteral("Acme|AB12|S2|40|A. Lee|Nepean|Ontario"),
              // an unknown customer: account 0, nothing copied
              QStringLiteral("|XY|S3|77||Hull|qc")}));
    // The updated S1 card gets account 40 but neither country nor note from the customer; its
    // description still comes from the model. The new S2 card takes USA and the note from customer
    // 40, while name, city and province come from the file. S3 has no known customer and so falls
    // back to the location country.
    QCOMPARE(cardRows(QStringLiteral("WarrSerialNo,WarrCustNo,WarrCustName,WarrCity,WarrProvince,"
                                     "WarrCountry,WarrDesc,WarrPrintNotes")),
             QStringLiteral("S1|0|Ann Lee|Old one||||-\n"
                            "S1|40|Ann Lee|Kanata|ON||Blender|\n"
                            "S2|40|A. Lee|Nepean|Ontario|USA|Blender|Customer note\n"
                            "S3|0||Hull|QC|Canada||"));
    const QStringList log = logLines();
    // Customer 40 is Ann Lee and the record says A. Lee: this is a warning, and the card is added
    // all the same.
    QVERIFY(has(log, QStringLiteral("Warning: Record 2 of 3: Name on customer account does not "
                                    "match with imported customer name")));
    QVERIFY(has(log, QStringLiteral("Completed importing Warranty Cards: 2 Records Added, 1 "
                                    "Record Updated, 0 Records Skipped")));

    // Adding only skips a known card; updating only never adds one.
    clearLog();
    // Matches the S2 card added above, which was stored under the imported name A. Lee and not the
    // customer's.
    mod35Import::ImportWarrantyCards(
        call(22, {1, 2, 5, 11, 15}, {QStringLiteral("Acme|AB12|S2|A. Lee|Changed")}, 1));
    mod35Import::ImportWarrantyCards(
        call(22, {1, 2, 5, 11, 15}, {QStringLiteral("Acme|AB12|S9|A. Lee|Not added")}, 3));
    // Either city in the table would mean that a mode was ignored, so one count covers both runs.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM WarrantyCards WHERE WarrCity IN "
                                 "('Changed','Not added')")),
             QStringLiteral("0"));
  }
};

MDR_TEST(tst_WarrantyCardsImporter)
#include "tst_WarrantyCardsImporter.moc"
