#pragma once
// The field options of a scheduled export, free of windows: the fields of
// the data export query found by running it so that it returns no records
// (the column types come from the connection layer, also for an empty
// result), one row per field with the inputs its type takes and their
// defaults, the loading of the stored per-field keys and the keys a save
// writes.
#include "setupkit/OptionAccess.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace exportsetup {

// The query with every WHERE made false and the placeholders of the
// conditions, values and sort order taken out.
QString ProbeQuery(const QString &dataQuery);

struct FieldColumn {
  QString name;
  int type = 0; // ADO DataTypeEnum
  int definedSize = 0;
};
// The fields of the data export query on the shop's read connection. False
// with the database's words in *error when the query cannot run or gives no
// fields.
bool DiscoverColumns(const QString &dataQuery, QList<FieldColumn> *columns, QString *error);

// ExportFieldEOLCode, the positions of the line-break list.
QStringList FieldEOLEntries();

struct FieldRow {
  QString name;
  int adoType = 0;
  QString typeCaption;
  // The width box: a length, or digits before and after the point as x.y.
  bool hasWidth = false;
  double widthMin = 0, widthMax = 0, width = 0;
  bool widthDecimal = false; // shows one digit after the point
  QString widthTip;
  // The first list (yes/no or date layout); empty: hidden.
  QStringList format1Items;
  QString format1;
  QString format1Tip;
  // The second list (padding, decimal separator, time layout); empty: hidden.
  enum Second { NoSecond, Padding, Separator, TimeLayout } second = NoSecond;
  QStringList format2Items;
  QString format2;
  QString format2Tip;
  bool include = true;
};

struct RowDefaults {
  int decimalPlaces = 2; // the shop's DecimalPlaces
  QString decimalSeparator = QStringLiteral(".");
  bool monthFirst = true; // the regional date order
};
// The regional defaults and the shop's DecimalPlaces (2 when it cannot be
// read).
RowDefaults CurrentRowDefaults();
FieldRow RowFor(const FieldColumn &column, const RowDefaults &defaults);

// The width box left: a fraction beyond what the box allows after the
// point is cut to the largest value's fraction.
double WidthOnLeave(double value, double maximum);

// Whether a row's second list is shown for a file type.
bool SecondListShown(const FieldRow &row, int fileType);
// The padding list's items as the file type words them.
void ApplyFileType(FieldRow &row, int fileType);

// The stored keys into the rows; then the stored line-break choice.
void LoadFieldRows(QList<FieldRow> &rows, const setupkit::OptionAccess &store);
int LoadFieldEOL(const setupkit::OptionAccess &store);
// The per-field keys (when the fields were found) in the order of the rows,
// then ExportFieldEOL.
QList<setupkit::OptionWrite> FieldWrites(const QList<FieldRow> &rows, bool fieldsFound,
                                         int fileType, int eol);

} // namespace exportsetup
