// A scheduled import of customers from a local folder through the import
// kinds' table, as the program runs it: the comma file is converted, its
// header matched to the catalogue and the customers importer does the rest.
#include "../imports/ImportFixture.h"
#include "referenceimports/ReferenceImporters.h"

using namespace importtest;

namespace {
// The bytes of a literal, NUL characters included.
template <std::size_t N> QByteArray raw(const char (&text)[N]) {
  // N counts the literal's closing NUL, hence N - 1. The length has to be passed because a
  // QByteArray made from a plain char pointer ends at the first NUL: "Ann\0Smith" would give 3
  // bytes, not 9.
  return QByteArray(text, qsizetype(N - 1));
}

// The imported customers as stored: number, name and city.
QStringList importedCustomers() {
  // The files here number their customers from 1001, so the condition leaves out any lower number
  // the shop may hold.
  ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral(
      "SELECT CustNo,CustName,CustCity FROM Customers WHERE CustNo>1000 ORDER BY CustNo"));
  QStringList got;
  for (; !rs.Eof(); rs.MoveNext()) {
    got << rt::TextOf(rs.value(0)) + QLatin1Char('|') + rt::TextOf(rs.value(1)) + QLatin1Char('|') +
               rt::TextOf(rs.value(2));
  }
  return got;
}
} // namespace

// Before each row the shop is opened and the shared importer table filled. A file is then put in a
// folder, and the scheduled run has to find it, decode it and choose the importer by its process
// number, 8. The stored customers and the log show the outcome.
class tst_ReferenceImportRun : public QObject {
  Q_OBJECT
  Shop shop_;

private slots:
  void init() {
    QVERIFY(shop_.open());
    resetRun();
    // This table outlives a single test, so it is emptied before filling and again in cleanup, and
    // no test sees what another registered.
    importkinds::importers().clear();
    referenceimports::RegisterImporters(importkinds::importers());
  }
  void cleanup() {
    importkinds::importers().clear();
    shop_.close();
  }

  void customersFromAFolder() {
    const QString folder = newFolder();
    // The options are stored for process 1, the number run below. "customers*" with "csv" has to
    // match the file written next, and process number 8 picks the customers importer.
    for (const auto &[name, value] : {std::pair{"DataSourceDiskFolder", folder},
                                      {"ImportProcessID", QStringLiteral("8")},
                                      {"ImportFileName", QStringLiteral("customers*")},
                                      {"ImportFileExtension", QStringLiteral("csv")},
                                      {"ImportFileFirstRow", QStringLiteral("1")}}) {
      option(1, QString::fromLatin1(name), value);
    }
    // The folder's path must end in a separator, as the file name is simply appended. The quoted
    // comma in "Smith, Ann" must not split the cell, and the header says "Name" where the other
    // files here say "Customer Name".
    writeFile(folder + QStringLiteral("customers.csv"),
              "Customer No,Name,City\r\n1001,\"Smith, Ann\",Springfield\r\n1002,Bob "
              "Lee,Shelbyville\r\n");
    QVERIFY(mod35ScheduledImports::ProcessScheduledImport(1));
    const QStringList got = importedCustomers();
    QCOMPARE(got, (QStringList{"1001|Smith, Ann|Springfield", "1002|Bob Lee|Shelbyville"}));
    const QStringList log = logLines();
    QVERIFY(log.contains(QStringLiteral(
        "Completed importing Customers: 2 Records Added, 0 Records Updated, 0 Records Skipped")));
    QCOMPARE(logCount(3), 0);
    // A finished import takes the file out of the folder.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("customers.csv")));
  }

  // Bytes a shop's files come with: a NUL inside a value, a UTF-8 file
  // with a byte that is not UTF-8, a real Windows-1252 file, byte-order
  // marks. The customers as stored, and the process log's warnings.
  void badBytes_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("warnings");
    const QByteArray header = "Customer No,Customer Name,City\r\n";
    const QString notUtf8 = QStringLiteral(
        "Warning: The UTF-8 file \"customers.csv\" holds bytes that are not valid UTF-8, the first "
        "on line %1; it is read as UTF-8, each invalid byte sequence as the replacement character "
        "U+FFFD");
    // A value ends at its first NUL. "Ry\0e\0x" holds two and still gives a single warning.
    QTest::newRow("NUL in a field")
        << header + raw("1001,Ann\0Smith,Rye\r\n1002,Bob,Ry\0e\0x\r\n")
        << QStringList{"1001|Ann|Rye", "1002|Bob|Ry"}
        << QStringList{"Warning: Record 1 of 2: Field Customer Name: Text holds a NUL character "
                       "(Text was cut at the NUL)",
                       "Warning: Record 2 of 2: Field City: Text holds a NUL character (Text was "
                       "cut at the NUL)"};
    QTest::newRow("one invalid byte in a UTF-8 file")
        << header + "1001,Caf\xC3\xA9,Rye\r\n1002,Bob,Sh\xE9lbyville\r\n"
        << QStringList{"1001|Caf\u00e9|Rye", "1002|Bob|Sh\ufffdlbyville"}
        << QStringList{notUtf8.arg(3)};
    // E2 82 starts a three-byte sequence that the line end cuts short. It sits right behind "City"
    // in the header, and the column must still be matched. A lone CR has to count as a line end,
    // or the number would be wrong.
    QTest::newRow("cut-off sequence on the first line, lone CR line ends")
        << QByteArray("Customer No,Customer Name,City\xE2\x82\r1001,Z\xC3\xAB,\xE2\x82\xAC\r")
        << QStringList{"1001|Z\u00eb|\u20ac"} << QStringList{notUtf8.arg(1)};
    // No byte above 7F here belongs to a valid UTF-8 sequence, so the file is read as
    // Windows-1252, where 80 is the euro sign and 93 and 94 are curly quotes. That is no reason
    // for a warning.
    QTest::newRow("Windows-1252 file")
        << header + "1001,Caf\xE9,M\xFCnchen\r\n1002,\x80 Shop,\x93Rye\x94\r\n"
        << QStringList{"1001|Caf\u00e9|M\u00fcnchen", "1002|\u20ac Shop|\u201cRye\u201d"}
        << QStringList{};
    // The mark must be removed before the header is matched, or the first column would not be
    // called "Customer No".
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + header + "1001,Caf\xC3\xA9,Rye\r\n"
                                    << QStringList{"1001|Caf\u00e9|Rye"} << QStringList{};
    QTest::newRow("UTF-8 with BOM and an invalid byte")
        << "\xEF\xBB\xBF" + header + "1001,Caf\xE9,Rye\r\n"
        << QStringList{"1001|Caf\ufffd|Rye"} << QStringList{notUtf8.arg(2)};
    // Writes the byte-order mark and then two bytes for each UTF-16 unit. U+0141 becomes 41 01 in
    // little-endian order and 01 41 in big-endian. The lengths are explicit because a single char
    // has no closing NUL and the high byte of ASCII text is itself zero.
    auto utf16 = [](const QString &text, bool little) {
      QByteArray out = little ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
      for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out += little ? QByteArray{&lo, 1} + QByteArray{&hi, 1}
                      : QByteArray{&hi, 1} + QByteArray{&lo, 1};
      }
      return out;
    };
    // Every ASCII character brings a zero byte here, and none of them may raise the NUL warning.
    QTest::newRow("UTF-16 little-endian with BOM")
        << utf16(QString::fromLatin1(header) + QStringLiteral("1001,\u0141\u00f3d\u017a,Rye\r\n"),
                 true)
        << QStringList{"1001|\u0141\u00f3d\u017a|Rye"} << QStringList{};
    QTest::newRow("UTF-16 big-endian with BOM")
        << utf16(QString::fromLatin1(header) + QStringLiteral("1001,\u03a9mega,Rye\r\n"), false)
        << QStringList{"1001|\u03a9mega|Rye"} << QStringList{};
  }
  void badBytes() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, warnings);
    QVERIFY(importFromFolder(8, QStringLiteral("customers"), content, 0));
    const QStringList got = importedCustomers();
    QCOMPARE(got, stored);
    QStringList warned;
    for (const QString &line : logLines()) {
      if (line.startsWith(QLatin1String("Warning: "))) {
        warned << line;
      }
    }
    // The whole list is compared, so an extra warning fails the test as much as a missing one, and
    // the order counts.
    QCOMPARE(warned, warnings);
    QCOMPARE(logCount(3), 0);
  }
};

MDR_TEST(tst_ReferenceImportRun)
#include "tst_ReferenceImportRun.moc"
