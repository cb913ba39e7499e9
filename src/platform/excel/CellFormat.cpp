#include "platform/excel/CellFormat.h"

#include <QRegularExpression>
#include <cmath>

namespace mdr::excel {

namespace {

// A text of a template as a style may hold it: no control characters
// (XML cannot carry them in an attribute), at most max characters.
QString styleText(const QString &text, qsizetype max) {
  QString out;
  out.reserve(qMin(text.size(), max));
  for (const QChar c : text) {
    if (out.size() >= max) {
      break;
    }
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F && !c.isNonCharacter()) {
      out += c;
    }
  }
  // A surrogate left alone at the end by the cut.
  if (!out.isEmpty() && out.back().isHighSurrogate()) {
    out.chop(1);
  }
  return out;
}

void boundColor(CellColor &c) {
  c.rgb &= 0xFFFFFF;
}

void boundBorder(CellBorder &b) {
  if (b.style > kLastBorderStyle) {
    b = CellBorder();
  }
  boundColor(b.color);
}

} // namespace

CellFormat Bounded(const CellFormat &format) {
  CellFormat f = format;
  // A built-in number format is one of 0 to 163; a workbook's own has its
  // code. Anything else is General.
  f.numberFormat = styleText(f.numberFormat, kMaxNumberFormatLength);
  if (f.numberFormatId < 0 || (f.numberFormatId >= 164 && f.numberFormat.isEmpty()) ||
      f.numberFormatId > 0xFFFF) {
    f.numberFormatId = 0;
    f.numberFormat.clear();
  }
  f.fontName = styleText(f.fontName, kMaxFontNameLength).trimmed();
  if (f.fontName.isEmpty()) {
    f.fontName = CellFormat().fontName;
  }
  if (std::isnan(f.fontSize) || f.fontSize < kMinFontSize || f.fontSize > kMaxFontSize) {
    f.fontSize = CellFormat().fontSize;
  }
  if (f.underline != 1 && f.underline != 2 && f.underline != 0x21 && f.underline != 0x22) {
    f.underline = 0;
  }
  boundColor(f.fontColor);
  if (f.pattern > kLastPattern) {
    f.pattern = 0;
  }
  boundColor(f.patternColor);
  boundColor(f.backgroundColor);
  boundBorder(f.left);
  boundBorder(f.right);
  boundBorder(f.top);
  boundBorder(f.bottom);
  if (f.horizontal > 7) {
    f.horizontal = 0;
  }
  if (f.vertical > 4) {
    f.vertical = CellFormat().vertical;
  }
  if (f.indent > 15) {
    f.indent = 15;
  }
  if (f.rotation > 180 && f.rotation != 255) {
    f.rotation = 0;
  }
  return f;
}

std::optional<double> BoundedRowHeight(double points) {
  if (std::isnan(points)) {
    return std::nullopt;
  }
  return qBound(0.0, points, 409.0);
}

std::optional<double> BoundedColumnWidth(double characters) {
  if (std::isnan(characters)) {
    return std::nullopt;
  }
  return qBound(0.0, characters, 255.0);
}

QString BoundedSheetName(const QString &name) {
  const QString n = styleText(name, kMaxSheetNameLength);
  if (n.isEmpty() || n.startsWith(QLatin1Char('\'')) || n.endsWith(QLatin1Char('\'')) ||
      n.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")))) {
    return QString();
  }
  return n;
}

} // namespace mdr::excel
