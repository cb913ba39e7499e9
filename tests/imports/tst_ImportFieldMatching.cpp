// Matching a kind's fields to the header of an intermediate file, and the
// column numbers chosen in the setup.
#include "imports/ImportFieldMatching.h"
#include "mdrtest.h"

#include <QMap>
#include <QTest>

using namespace importmatching;

namespace {
using Choices = QMap<QString, QString>;

// "Caption|alias|alias;Caption|alias" as a catalogue.
ImportFieldCatalogue catalogueOf(const QString &text) {
  ImportFieldCatalogue c;
  for (const QString &field : text.split(QLatin1Char(';'))) {
    // The first bar ends the caption and later bars stay in the alias text: "Order Number*|Order
    // Number|Order No" gives caption "Order Number*" and aliases "Order Number|Order No". With no
    // bar, indexOf returns -1 and the whole text serves as both.
    const qsizetype bar = field.indexOf(QLatin1Char('|'));
    c.captions << field.left(bar);
    c.aliases << field.mid(bar + 1);
    // The three lists run in parallel, so each field adds one entry to each, even an empty help
    // text.
    c.helpTexts << QString();
  }
  return c;
}

// Fields count from 1, and a 0 in the result marks a field that got no column.
QList<int> columnsOf(const ImportFieldMap &map) {
  QList<int> out;
  for (int f = 1; f <= map.count(); ++f) {
    out << map.column(f);
  }
  return out;
}
} // namespace

class tst_ImportFieldMatching : public QObject {
  Q_OBJECT
private slots:
  void names_data() {
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<Choices>("choices");
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("later alias fits")
        << "Order Number*|Order Number|Order No;Customer Name|Customer Name"
        << QStringList{"ORDER NO", "CUSTOMER NAME"} << Choices{} << QList<int>{1, 2};
    QTest::newRow("underscores and no spaces")
        << "Part No|Part No;Part Name|Part Name" << QStringList{"partname", "PART_NO"} << Choices{}
        << QList<int>{2, 1};
    // The header cell equals none of the aliases; it only contains "Adv" and "Code".
    QTest::newRow("contained alias")
        << "Advertising Method|Advertising Method|Adv|Meth|Code" << QStringList{"ADVERTISING CODE"}
        << Choices{} << QList<int>{1};
    QTest::newRow("first field in the catalogue wins")
        << "Name|Name;Full Name|Name" << QStringList{"NAME"} << Choices{} << QList<int>{1, 0};
    // City comes first and its alias fits column 1, but Town's stored name "city" claims that
    // column, so City ends with 0.
    QTest::newRow("stored name first, others pass over its column")
        << "City|City;Town|Town" << QStringList{"CITY", "TOWN"}
        << Choices{{"FieldMatchNameTown", "city"}} << QList<int>{0, 1};
    QTest::newRow("stored names may share a column")
        << "A|A;B|B" << QStringList{"X", "Y"}
        << Choices{{"FieldMatchNameA", "x"}, {"FieldMatchNameB", "X"}} << QList<int>{1, 1};
    // No alias fits "ID" or the empty cell, yet Notes gets column 2 instead of 0.
    QTest::newRow("empty cell taken by a field without a stored name")
        << "Notes|Notes" << QStringList{"ID", ""} << Choices{} << QList<int>{2};
    // The caption "Customer No*" is looked up as "FieldMatchNameCustomerNo". Its alias fits
    // neither "A" nor "B", so column 2 can only come from the stored name.
    QTest::newRow("match key drops spaces and stars")
        << "Customer No*|Customer No" << QStringList{"A", "B"}
        << Choices{{"FieldMatchNameCustomerNo", "b"}} << QList<int>{2};
    QTest::newRow("nothing fits") << "Phone|Phone" << QStringList{"FAX"} << Choices{}
                                  << QList<int>{0};
  }
  void names() {
    QFETCH(QString, catalogue);
    QFETCH(QStringList, header);
    QFETCH(Choices, choices);
    QFETCH(QList<int>, columns);
    // QMap::value returns an empty string for a missing key, which stands for a field with no
    // stored name.
    const ImportFieldMap map = MatchFieldNames(catalogueOf(catalogue), header,
                                               [&](const QString &n) { return choices.value(n); });
    QCOMPARE(columnsOf(map), columns);
  }

  void ordinals_data() {
    QTest::addColumn<Choices>("choices");
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("chosen columns")
        << Choices{{"FieldMatchNameA", "Field 3"}, {"FieldMatchNameB", "Field 1"}}
        << QList<int>{3, 1, 0};
    // Unlike stored names, chosen ordinals can't share a column: A takes 2 first, so C gets 0.
    QTest::newRow("first claim keeps a column")
        << Choices{{"FieldMatchNameA", "Field 2"}, {"FieldMatchNameC", "Field 2"}}
        << QList<int>{2, 0, 0};
    // The "Field" prefix is case-sensitive here, and numbers below 1 leave the field without a
    // column.
    QTest::newRow("letter case and zero") << Choices{{"FieldMatchNameA", "field 3"},
                                                     {"FieldMatchNameB", "Field 0"},
                                                     {"FieldMatchNameC", "Field -2"}}
                                          << QList<int>{0, 0, 0};
    QTest::newRow("names are no ordinals")
        << Choices{{"FieldMatchNameA", "CITY"}} << QList<int>{0, 0, 0};
  }
  void ordinals() {
    QFETCH(Choices, choices);
    QFETCH(QList<int>, columns);
    // The catalogue is fixed at three fields, so each row expects three columns; the star in "B*"
    // is dropped from its key.
    const ImportFieldMap map =
        MatchFieldOrdinals(catalogueOf(QStringLiteral("A|A;B*|B;C|C")),
                           [&](const QString &n) { return choices.value(n); });
    QCOMPARE(columnsOf(map), columns);
  }
};

MDR_TEST(tst_ImportFieldMatching)
#include "tst_ImportFieldMatching.moc"
