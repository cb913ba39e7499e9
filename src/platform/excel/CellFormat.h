#pragma once
// How a cell looks, as far as the binary workbook forms (.xls, .xlsb) carry
// it: number format, font, fill, borders and alignment. The codes are those
// the Open XML, BIFF8 and binary workbooks share (border line styles, fill
// patterns, alignments, underlines).

#include <QString>
#include <QtGlobal>
#include <optional>

namespace mdr::excel {

struct CellColor {
  bool automatic = true;
  quint32 rgb = 0; // 0xRRGGBB when not automatic
  bool operator==(const CellColor &o) const {
    return automatic == o.automatic && (automatic || rgb == o.rgb);
  }
};

struct CellBorder {
  quint8 style = 0; // 0 none, 1 thin, 2 medium, 3 dashed, 4 dotted, 5 thick, 6 double, 7 hair...
  CellColor color;
};

struct CellFormat {
  // A built-in number format by its number, or one of the workbook's own
  // (its number and its code).
  int numberFormatId = 0;
  QString numberFormat;

  QString fontName = QStringLiteral("Calibri");
  double fontSize = 11; // points
  bool bold = false, italic = false, strike = false;
  quint8 underline = 0; // 0 none, 1 single, 2 double, 0x21/0x22 accounting
  CellColor fontColor;

  quint8 pattern = 0; // 0 none, 1 solid, 2 medium grey... 17 gray125
  CellColor patternColor, backgroundColor;

  CellBorder left, right, top, bottom;

  quint8 horizontal = 0; // 0 general, 1 left, 2 centre, 3 right, 4 fill, 5 justify, 6 across, 7 distributed
  quint8 vertical = 2;   // 0 top, 1 centre, 2 bottom, 3 justify, 4 distributed
  bool wrap = false;
  quint8 indent = 0;
  quint8 rotation = 0; // 0-90 up, 91-180 down, 255 stacked
};

// The last codes the workbook forms know: border line styles 0 (none) to
// 13 (slanted dash-dot), fill patterns 0 (none) to 18 (6.25% grey).
constexpr quint8 kLastBorderStyle = 13;
constexpr quint8 kLastPattern = 18;
constexpr double kMinFontSize = 1, kMaxFontSize = 409;
constexpr qsizetype kMaxFontNameLength = 31, kMaxNumberFormatLength = 255;

// The format with every value inside what the workbook writers take: a
// template from outside may hold any bytes, and a code outside its range
// (a fill pattern of 19, a border style of 15, a font of no size) reads as
// its default, a text loses its control characters and is cut to its
// length. The readers of templates hand on only bounded formats.
CellFormat Bounded(const CellFormat &format);

// The same for the rest of a template's worksheet: a row height in points
// (0 to 409) and a column width in characters (0 to 255), held at the
// bounds, or none for what is no number; a sheet name as a workbook takes
// it (cut to 31 characters; none of []:*?/\, no apostrophe first or
// last), or empty for the writer's own name.
std::optional<double> BoundedRowHeight(double points);
std::optional<double> BoundedColumnWidth(double characters);
QString BoundedSheetName(const QString &name);
constexpr qsizetype kMaxSheetNameLength = 31;

// The 56 colours of a workbook's default palette (indexes 8 to 63), as
// 0xRRGGBB.
const quint32 *DefaultPalette();

} // namespace mdr::excel
