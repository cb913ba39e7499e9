// A text longer than its Text(n) column is refused by every write statement,
// as Jet refuses it, on the Access stand-in and on MariaDB alike.
#include "DbFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

using namespace ado;

// Sends statements through Connection::Execute to a table whose column N holds five characters and
// checks which are refused with ErrFieldTooSmall. A test first calls openWithTable, which sets c_
// and table_ for the chosen backend and inserts one row. It then uses run to get an error number
// and rows to see what is really stored. The cleanup slot drops the table on the server and resets
// the connection after each test.
class tst_TextSizes : public QObject {
  Q_OBJECT

  Connection c_;
  QString table_;

  void openWithTable(const QString &backend) {
    c_ = Connection();
    if (backend == QLatin1String("mysql")) {
      c_.Open(dbtest::mysqlText(), 3);
      // The server's database is shared, so twelve random hex digits keep this table apart from
      // those of other runs. The Access file is new each time, and a fixed name will do.
      table_ = QStringLiteral("TS_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
      c_.Execute(QStringLiteral("CREATE TABLE ") + table_ +
                 QStringLiteral(" (K INT PRIMARY KEY, N VARCHAR(5), M VARCHAR(50)) "
                                "CHARACTER SET utf8mb4"));
    } else {
      c_.Open(dbtest::accessText(dbtest::newAccessFile()), 1);
      table_ = QStringLiteral("TS");
      c_.Execute(QStringLiteral("CREATE TABLE ") + table_ +
                 QStringLiteral(" (K LONG CONSTRAINT PrimaryKey PRIMARY KEY, N TEXT(5), "
                                "M TEXT(50))"));
    }
    // The lengths are chosen for the cases: N is exactly full, so one more letter is too long, and
    // M has ten characters, too many to be copied into N.
    c_.Execute(QStringLiteral("INSERT INTO ") + table_ +
               QStringLiteral(" (K,N,M) VALUES (1,'abcde','0123456789')"));
  }

  // The rows as "K:N:M" lines, in key order.
  QStringList rows() {
    QStringList out;
    for (Recordset rs = c_.OpenReadOnly(QStringLiteral("SELECT K,N,M FROM ") + table_ +
                                        QStringLiteral(" ORDER BY K"));
         !rs.Eof(); rs.MoveNext()) {
      out << rt::CStr(rs.value(0)) + QLatin1Char(':') + rt::TextOf(rs.value(1)) + QLatin1Char(':') +
                 rt::TextOf(rs.value(2));
    }
    return out;
  }

  int run(const QString &statement) {
    try {
      // The replacement works on a copy, because statement is const. A statement that names its
      // table as {T} fits both backends.
      c_.Execute(QString(statement).replace(QStringLiteral("{T}"), table_));
      return 0;
    } catch (const Error &e) {
      return e.number();
    }
  }


private slots:
  void cleanup() {
    // Runs after skipped tests too, when nothing was opened. Only format 3, the server, keeps the
    // table beyond the test; the Access table stays in its own file.
    if (c_.IsOpen() && c_.Format() == 3 && !table_.isEmpty()) {
      c_.Execute(QStringLiteral("DROP TABLE IF EXISTS ") + table_);
    }
    c_ = Connection();
  }

  void statement_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    struct Case {
      const char *name;
      const char *access;
      const char *mysql;
      bool refused;
    };
    // Each case has one text per backend, as joining and CHR differ. The accented word is five
    // characters but ten bytes in UTF-8, so a check that counted bytes would refuse it. The joined
    // literal is 2 + 1 + 3 = 6 characters, a length known only once the expression is worked out.
    const Case cases[] = {
        {"insert too long", "INSERT INTO {T} (K,N) VALUES (2,'abcdef')",
         "INSERT INTO {T} (K,N) VALUES (2,'abcdef')", true},
        {"insert that fits", "INSERT INTO {T} (K,N) VALUES (2,'abcde')",
         "INSERT INTO {T} (K,N) VALUES (2,'abcde')", false},
        {"accented letters count once", "INSERT INTO {T} (K,N) VALUES (2,'ÄÖÜßé')",
         "INSERT INTO {T} (K,N) VALUES (2,'ÄÖÜßé')", false},
        {"update too long", "UPDATE {T} SET N='abcdef' WHERE K=1",
         "UPDATE {T} SET N='abcdef' WHERE K=1", true},
        {"update by an expression", "UPDATE {T} SET N=N & 'x'", "UPDATE {T} SET N=CONCAT(N,'x')",
         true},
        {"insert from a select", "INSERT INTO {T} (K,N) SELECT K+1,M FROM {T}",
         "INSERT INTO {T} (K,N) SELECT K+1,M FROM {T}", true},
        {"joined literal", "INSERT INTO {T} (K,N) VALUES (2,'ab'+CHR(39)+'cde')",
         "INSERT INTO {T} (K,N) VALUES (2,CONCAT('ab',CHAR(39),'cde'))", true},
        {"other column", "UPDATE {T} SET M='short' WHERE K=1", "UPDATE {T} SET M='short' WHERE K=1",
         false},
    };
    // The case outside this loop is for Access alone: three emoji are six UTF-16 units and exceed
    // five, but a utf8mb4 column counts them as three characters.
    for (const char *backend : {"access", "mysql"}) {
      for (const Case &c : cases) {
        QTest::newRow(qPrintable(QLatin1String(backend) + QLatin1Char(' ') + QLatin1String(c.name)))
            << QString::fromLatin1(backend)
            << QString::fromUtf8(QLatin1String(backend) == QLatin1String("mysql") ? c.mysql
                                                                                  : c.access)
            << c.refused;
      }
    }
    // Jet counts UTF-16 units: a character outside the basic plane takes two.
    QTest::newRow("access astral characters")
        << QStringLiteral("access") << QStringLiteral("INSERT INTO {T} (K,N) VALUES (2,'😀😀😀')")
        << true;
  }
  void statement() {
    QFETCH(QString, backend);
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    // QSKIP ends only the function it is in: here, the test.
    if (backend == QLatin1String("mysql") && !dbtest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    openWithTable(backend);
    const QStringList before = rows();
    const int number = run(statement);
    if (refused) {
      QCOMPARE(number, int(ErrFieldTooSmall));
      QCOMPARE(rows(), before); // nothing of the statement stays
    } else {
      QCOMPARE(number, 0);
      // An accepted statement must also change something; one that matched no row would return 0
      // as well.
      QVERIFY(rows() != before);
    }
  }

  void refusalInsideTransaction_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("access") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }
  // Only the refused statement is undone; the transaction goes on.
  void refusalInsideTransaction() {
    QFETCH(QString, backend);
    // QSKIP ends only the function it is in: here, the test.
    if (backend == QLatin1String("mysql") && !dbtest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    openWithTable(backend);
    c_.BeginTrans();
    QCOMPARE(run(QStringLiteral("INSERT INTO {T} (K,N) VALUES (2,'fits')")), 0);
    QCOMPARE(run(QStringLiteral("INSERT INTO {T} (K,N) VALUES (3,'too long')")),
             int(ErrFieldTooSmall));
    // This works on the row inserted earlier in the same transaction, so it shows that the refusal
    // of key 3 did not roll back key 2.
    QCOMPARE(run(QStringLiteral("UPDATE {T} SET M='after' WHERE K=2")), 0);
    c_.CommitTrans();
    QCOMPARE(rows(),
             (QStringList{QStringLiteral("1:abcde:0123456789"), QStringLiteral("2:fits:after")}));
  }

  // A value stored before the check came in stays usable: an update that
  // leaves it as it is goes through.
  void olderOverLongValueKept() {
    openWithTable(QStringLiteral("access"));
    // Writes through the Qt database handle instead of Execute, which is how a value of 13
    // characters gets into a column of five. The table is named TS outright, since {T} is replaced
    // only in run.
    QSqlQuery q(c_.database());
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO TS (K,N,M) VALUES (9,'much too long','x')")),
             qPrintable(q.lastError().text()));
    QCOMPARE(run(QStringLiteral("UPDATE {T} SET M='y' WHERE K=9")), 0);
    // Here N is assigned, but keeps its value. The check must look at whether the value changes,
    // not just at which columns are named; a new value that is too long is still refused below.
    QCOMPARE(run(QStringLiteral("UPDATE {T} SET N=N WHERE K=9")), 0);
    QCOMPARE(run(QStringLiteral("UPDATE {T} SET N='still too long' WHERE K=9")),
             int(ErrFieldTooSmall));
    QCOMPARE(rows().last(), QStringLiteral("9:much too long:y"));
  }
};

MDR_TEST(tst_TextSizes)
#include "tst_TextSizes.moc"
