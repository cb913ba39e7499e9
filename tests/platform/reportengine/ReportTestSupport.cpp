/*
 * Builds the data that report tests read and takes apart the PDFs that come out. A test makes a
 * SQLite file, points the report's tables at it with connectEmbedded, and after printing hands the
 * PDF to the readers here, which start poppler's command line tools through run and pick their
 * output apart. A failure while making the data or a template ends the process with qFatal, while
 * a failed tool leaves only a warning and an empty string.
 */
#include "ReportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace reporttest {

QString makeDatabase(const QString &folder, const QString &name, const QString &script) {
  const QString path = QDir(folder).filePath(name);
  // SQLite would open a leftover file as it is, and CREATE TABLE would then fail on the existing
  // tables.
  QFile::remove(path);
  const QString connection = QUuid::createUuid().toString();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open()) {
      qFatal("cannot create %s", qPrintable(path));
    }
    QSqlQuery q(db);
    // The SQLite driver runs one statement per exec, so the script is cut up first. A semicolon
    // inside a line does not split; one at a line end does, even within quotes.
    for (const QString &statement : script.split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
      if (statement.trimmed().isEmpty()) {
        continue;
      }
      if (!q.exec(statement)) {
        qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
      }
    }
    db.close();
  }
  // The block above has ended, so db and q are gone; Qt warns when a connection is removed while
  // still in use.
  QSqlDatabase::removeDatabase(connection);
  return path;
}

QString makeShopDatabase(const QString &folder) {
  // Orders go in as 103, 101, 102, so sorted output cannot come from insertion order. Order 101
  // has a Null status, customer 3 has no orders, and the first name has blanks around it and an
  // apostrophe.
  return makeDatabase(folder, QStringLiteral("shop.kvq"), QStringLiteral(R"(
CREATE TABLE RepairOrders(RONo INTEGER, ROCustKey INTEGER, RODescription TEXT, ROStatus TEXT);
CREATE TABLE Customers(CustKey INTEGER, CustName TEXT);
CREATE TABLE Company(CoAddress TEXT);
INSERT INTO Customers VALUES(1, '  O''Brien Ltd '), (2, 'Acme'), (3, 'Nobody');
INSERT INTO Company VALUES('1 Main Street');
INSERT INTO RepairOrders VALUES(103, 1, 'Second order of the first customer', 'Done');
INSERT INTO RepairOrders VALUES(101, 1, 'Replace the screen', NULL);
INSERT INTO RepairOrders VALUES(102, 2, 'Battery', 'Open');
)"));
}

void connectEmbedded(reportengine::Report &report, const QString &file) {
  for (const auto &table : report.Database().Tables()) {
    auto &props = table->ConnectionProperties();
    // Drops whatever the template brought along, leaving just the three properties added below.
    props.DeleteAll();
    props.Add(QStringLiteral("PROVIDER"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    props.Add(QStringLiteral("DATA SOURCE"), file);
    props.Add(QStringLiteral("JET DATABASE PASSWORD"), QStringLiteral("secret"));
  }
}

QString writeFile(const QString &folder, const QString &name, const QString &text) {
  const QString path = QDir(folder).filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qFatal("cannot write %s", qPrintable(path));
  }
  // f closes as it goes out of scope, so the text is flushed before the caller gets the path.
  f.write(text.toUtf8());
  return path;
}

QString fixture(const QString &name) {
  return QStringLiteral(MDR_FIXTURES "/reports/") + name;
}

static QString run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  // waitForFinished is also false when the program could not be started, so that case and a run
  // past 60 seconds end here too.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return QString();
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &pdf, int page) {
  QStringList args{QStringLiteral("-layout")};
  // Page 2 gives "-f 2 -l 2", the same first and last page; 0 reads the whole file.
  if (page > 0) {
    args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
         << QString::number(page);
  }
  args << pdf << QStringLiteral("-");
  return run(QStringLiteral("pdftotext"), args);
}

static QString pdfInfoLine(const QString &pdf, const QString &key) {
  for (const QString &line : run(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n'))) {
    // The colon keeps a key from matching a longer label that begins the same way.
    if (line.startsWith(key + QLatin1Char(':'))) {
      return line.mid(key.size() + 1).trimmed();
    }
  }
  return QString();
}

int pdfPageCount(const QString &pdf) {
  // Without a "Pages" line the empty string converts to 0.
  return pdfInfoLine(pdf, QStringLiteral("Pages")).toInt();
}

QString pdfPageSize(const QString &pdf) {
  return pdfInfoLine(pdf, QStringLiteral("Page size"));
}

QStringList pdfImages(const QString &pdf, const QString &folder) {
  QDir().mkpath(folder);
  run(QStringLiteral("pdfimages"),
      {QStringLiteral("-png"), pdf, QDir(folder).filePath(QStringLiteral("img"))});
  QStringList out;
  // The tool numbers its files img-000.png, img-001.png and on, so name order is extraction order.
  // Matching files from an earlier call are listed too, so each PDF needs its own folder.
  for (const QString &name :
       QDir(folder).entryList({QStringLiteral("img-*.png")}, QDir::Files, QDir::Name)) {
    out << QDir(folder).filePath(name);
  }
  return out;
}

QList<QPair<QString, double>> pdfWords(const QString &pdf) {
  const QString xml =
      run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  // Captures xMin and the word as written in the markup, so an ampersand stays "&amp;".
  static const QRegularExpression word(
      QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
  QList<QPair<QString, double>> out;
  auto it = word.globalMatch(xml);
  while (it.hasNext()) {
    const auto m = it.next();
    out.append({m.captured(2), m.captured(1).toDouble()});
  }
  return out;
}

} // namespace reporttest
