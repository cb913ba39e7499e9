#pragma once
// Shared helpers of the report engine tests: fixture databases made with
// QSQLITE, templates written to a temp folder, and the PDF's text read back
// with poppler's tools.
#include "platform/reportengine/Report.h"

#include <QString>
#include <QStringList>

namespace reporttest {

// Runs one SQL script (statements separated by ";\n") on a new SQLite file.
QString makeDatabase(const QString &folder, const QString &name, const QString &script);
// The repair orders, customers and company of the sample template.
QString makeShopDatabase(const QString &folder);
// Connects every table of the report to the SQLite file the way form printing does.
void connectEmbedded(reportengine::Report &report, const QString &file);
QString writeFile(const QString &folder, const QString &name, const QString &text);
QString fixture(const QString &name);

// pdftotext -layout of the whole file, or of one page (1-based).
QString pdfText(const QString &pdf, int page = 0);
int pdfPageCount(const QString &pdf);
// pdfinfo's "Page size" line, e.g. "612 x 792 pts (letter)".
QString pdfPageSize(const QString &pdf);
// The images of the PDF extracted as PNG files into a folder.
QStringList pdfImages(const QString &pdf, const QString &folder);
// The words of pdftotext -bbox with their left edge in points.
QList<QPair<QString, double>> pdfWords(const QString &pdf);

} // namespace reporttest
