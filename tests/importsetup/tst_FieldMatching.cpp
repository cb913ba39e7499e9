/*
 * Pins down how an import's sample columns are paired with the fields of its kind, from reading
 * the sample's header to the options that store the pairing. Most tests build a fresh
 * FieldMatchingModel from one small catalogue, set or match sources and read them back, so build
 * comes before any other call on a model. The table of kinds, the modes each offers, the detection
 * of file types and the file dialog's filter are checked as plain functions. Sample files go into
 * one temporary directory that lives as long as the test object.
 */
#include "SampleFiles.h"
#include "importsetup/FieldMatching.h"
#include "importsetup/ImportFileTypes.h"
#include "importsetup/ImportKindTable.h"
#include "mdrtest.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace importsetup;

// The kinds with their modes, the matching of a sample's columns to the
// fields, the rows' drop-downs and the sample file itself.
class tst_FieldMatching : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  // The lists run in step: position 0 of each describes field 1, and the model's row numbers start
  // at 1. A bar separates the aliases of one field. The fourth caption, with its slash, is not
  // among its own aliases.
  static ImportFieldCatalogue parts() {
    ImportFieldCatalogue c;
    c.captions = {"Part Number*", "Vendor Part Number", "Description", "Postal/Zip Code"};
    c.aliases = {"Part Number|Part No|PN", "Vendor Part Number|Vendor Part", "Description|Desc",
                 "Zip Code|Postal Code|Zip"};
    c.helpTexts = {"h1", "h2", "h3", "h4"};
    return c;
  }

private slots:
  void kinds() {
    const QList<ImportKind> &kinds = ImportKindList();
    QCOMPARE(kinds.size(), 27);
    QSet<int> codes;
    QStringList captions;
    for (const ImportKind &k : kinds) {
      codes.insert(k.code);
      captions << k.caption;
    }
    // As many different codes as kinds means no code is used twice. Code 26 is left out, so a code
    // can't be taken for a position in the list.
    QCOMPARE(codes.size(), 27);
    QVERIFY(!codes.contains(26));
    QStringList sorted = captions;
    sorted.sort();
    // The sort is case-sensitive, so a new kind has to be inserted where its caption falls in that
    // order.
    QCOMPARE(captions, sorted);
    QCOMPARE(captions.first(), QString("Advertising Methods"));
  }

  // With -1 stored, the first mode offered is selected. A stored mode counts only if the kind
  // offers it: customers offer 0 and 3, so a stored 3 stays while a stored 2 falls back to 0. A
  // kind with a single mode has its list disabled.
  void modes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("modes");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("flags");
    QTest::newRow("customers") << 8 << -1 << "0,3" << 0 << true << true;
    QTest::newRow("customers, stored 3") << 8 << 3 << "0,3" << 3 << true << true;
    QTest::newRow("customers, stored mode not offered") << 8 << 2 << "0,3" << 0 << true << true;
    QTest::newRow("invoice payments") << 3 << -1 << "1" << 1 << false << true;
    QTest::newRow("new repair orders") << 0 << -1 << "1,2" << 1 << true << true;
    QTest::newRow("inventory") << 10 << -1 << "0,1,3" << 0 << true << true;
    QTest::newRow("repair order details") << 25 << -1 << "0" << 0 << false << true;
    QTest::newRow("advertising") << 4 << -1 << "0,3" << 0 << true << false;
  }
  void modes() {
    QFETCH(int, kind);
    QFETCH(int, stored);
    QFETCH(QString, modes);
    QFETCH(int, selected);
    QFETCH(bool, enabled);
    QFETCH(bool, flags);
    const ModeChoice c = ModeChoiceFor(kind, stored);
    QStringList m;
    for (int x : c.modes) {
      m << QString::number(x);
    }
    QCOMPARE(m.join(','), modes);
    QCOMPARE(c.selected, selected);
    QCOMPARE(c.listEnabled, enabled);
    QCOMPARE(ImportKindOf(kind).recordChangedFlags, flags);
  }

  // The expected list has one entry per field in catalogue order, empty where no column fits.
  // Entries keep the sample's own spelling, so "desc" is matched by the alias "Desc" but stays
  // "desc".
  void matchSample_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("sources");
    QTest::newRow("first aliases, underscores for spaces")
        << "PART_NUMBER\tDescription" << QStringList{"PART_NUMBER", "", "Description", ""};
    QTest::newRow("other aliases")
        << "desc\tPart No\tZip" << QStringList{"Part No", "", "desc", "Zip"};
    QTest::newRow("a name that holds an alias")
        << "Supplier Part Number\tItem Desc"
        << QStringList{"Supplier Part Number", "", "Item Desc", ""};
    // "PN Desc" holds an alias of field 1 and one of field 3. Field 1 takes it, and field 3 stays
    // empty because a column serves one field only.
    QTest::newRow("a column goes to the lower field")
        << "PN Desc" << QStringList{"PN Desc", "", "", ""};
    // This name also contains "Part Number", an alias of field 1. Going field by field with both
    // tests at once would give it to the wrong row, so exact matches must be settled first.
    QTest::newRow("an exact match comes before a containing one")
        << "Vendor Part Number" << QStringList{"", "Vendor Part Number", "", ""};
    QTest::newRow("each field its own column")
        << "Vendor Part Number\tPart Number"
        << QStringList{"Part Number", "Vendor Part Number", "", ""};
  }
  void matchSample() {
    QFETCH(QString, header);
    QFETCH(QStringList, sources);
    FieldMatchingModel m;
    m.build(parts());
    // No expected list contains "typed", so matching also has to clear an earlier choice of a
    // field that finds no column.
    m.setSource(4, "typed");
    m.matchSample(header);
    QCOMPARE(m.sources(), sources);
  }

  void candidates() {
    FieldMatchingModel m;
    m.build(parts());
    m.setSource(2, "code");
    // Sample names in column order, less the one another row took (in any
    // letter case); a row's own choice first.
    QCOMPARE(m.candidates(1, "Code\tName\t \tCity", true), QStringList({"Name", "City"}));
    m.setSource(1, "City");
    QCOMPARE(m.candidates(1, "Code\tName\tCity", true), QStringList({"City", "Name"}));
    // No header row: numbered columns.
    QStringList twelve;
    // Twelve columns need two digits, hence "Field 01"; the four names further down need one and
    // get no leading zero.
    for (int i = 0; i < 12; ++i) {
      twelve << "c";
    }
    const QStringList numbered = m.candidates(3, twelve.join('\t'), false);
    QCOMPARE(numbered.size(), 12);
    QCOMPARE(numbered.first(), QString("Field 01"));
    QCOMPARE(numbered.last(), QString("Field 12"));
    // An empty sample gives numbered names even with the header flag set, here four, as many as
    // the catalogue has fields.
    QCOMPARE(m.candidates(3, QString(), true),
             QStringList({"Field 1", "Field 2", "Field 3", "Field 4"}));
  }

  void optionKeys() {
    FieldMatchingModel m;
    m.build(parts());
    // The key is the caption without its spaces and star; the slash stays. Changing a caption
    // therefore changes the option key under which its match is stored.
    QCOMPARE(m.row(1).key, QString("PartNumber"));
    QCOMPARE(m.row(4).key, QString("Postal/ZipCode"));
    m.setSource(1, " Part ");
    const auto w = m.writes(false);
    QCOMPARE(w.size(), 4);
    QCOMPARE(w.at(0).key, QString("FieldMatchNamePartNumber"));
    QCOMPARE(rt::TextOf(w.at(0).value), QString(" Part "));
    // A field without a source is still written, as empty text, and a source is written with its
    // outer spaces. Passing true doubles the four writes to eight.
    QCOMPARE(rt::TextOf(w.at(1).value), QString());
    QCOMPARE(m.writes(true).size(), 8);
  }

  // A .txt name fits both type 1 and type 6, so the separator in the content decides. With one
  // name there is no separator: a current type 6 is kept, while a current type 0 gives 1. Several
  // rows reuse a.txt, which works because opening it for writing truncates the earlier content.
  void sampleFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("type"); // -1: none detected
    QTest::addColumn<QString>("fields");
    QTest::newRow("csv") << "Parts.CSV" << QByteArray("\"Part, No\",Desc\r\n1,2\r\n") << 6 << 0
                         << "Part, No\tDesc";
    QTest::newRow("txt with tabs") << "a.txt" << QByteArray("A\tB\n") << 0 << 6 << "A\tB";
    QTest::newRow("txt with commas") << "a.txt" << QByteArray("A,B\n") << 6 << 1 << "A\tB";
    QTest::newRow("txt, one name, tab type kept") << "a.txt" << QByteArray("A\n") << 6 << 6 << "A";
    QTest::newRow("txt, one name, csv type") << "a.txt" << QByteArray("A\n") << 0 << 1 << "A";
    QTest::newRow("tsv") << "b.tsv" << QByteArray(" X\tY \r\n") << 0 << 13 << "X\tY";
    QTest::newRow("xlsx is not offered: read as the current type")
        << "c.xlsx" << QByteArray("P,Q\n") << 0 << -1 << "P\tQ";
    QTest::newRow("empty") << "e.csv" << QByteArray() << 0 << 0 << "";
  }
  void sampleFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, current);
    QFETCH(int, type);
    QFETCH(QString, fields);
    QString error;
    // The helper's QFile closes when it goes out of scope, so the bytes are on file before the
    // reader opens the path.
    const auto s = ReadSampleFile(importtest::writeSample(dir_, name, bytes), current,
                                  OfferedFileTypes(), &error);
    QVERIFY(s);
    QCOMPARE(s->fileType.value_or(-1), type);
    QCOMPARE(s->fieldList, fields);
    QCOMPARE(s->baseName + '.' + s->extension, name);
  }

  void unreadableSample() {
    QString error;
    QVERIFY(!ReadSampleFile(dir_.filePath("missing.csv"), 0, OfferedFileTypes(), &error));
    QVERIFY(!error.isEmpty());
  }

  void filter() {
    const SampleFilter f = SampleFileFilter(OfferedFileTypes(), 13);
    QCOMPARE(f.filter, QString("Comma-Delimited Text Files (*.csv;*.txt)|*.csv;*.txt|"
                               "Tab-Delimited Text Files (*.tab;*.tsv;*.txt)|*.tab;*.tsv;*.txt|"
                               "All Files (*.*)|*.*"));
    // The index counts filter entries from 1: type 13 belongs to the second group, type 1 to the
    // first.
    QCOMPARE(f.index, 2);
    QCOMPARE(f.defaultExtension, QString(".tsv"));
    QCOMPARE(SampleFileFilter(OfferedFileTypes(), 1).index, 1);
  }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it.
MDR_TEST(tst_FieldMatching)
#include "tst_FieldMatching.moc"
