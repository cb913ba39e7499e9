/*
 * Turns a paper size stored in tenths of a millimetre into inches, pixels and display text.
 * PaperSizeDescription() joins the name to DimensionsDescription(), which picks inches or
 * millimetres and calls the matching formatter. Texts are cached on first use and the setters do
 * not clear them, so ID, name and measurements must be set before a description is asked for.
 */
#include "environment/cls35PrinterPaperSize.h"

#include "core/Variant.h"
#include "core/clsMath.h"
#include "core/clsRegionalMeasures.h"

#include <cmath>
#include <cstdlib>

namespace {
// The classic text form of a single-precision number (regional decimal symbol).
QString singleText(float v) {
  return rt::CStr(rt::Variant(v));
}

bool isWhole(float v) {
  return std::floor(v) == v;
}

bool inList(int id, std::initializer_list<std::pair<int, int>> ranges) {
  for (auto r : ranges) {
    if (id >= r.first && id <= r.second) {
      return true;
    }
  }
  return false;
}
} // namespace

double cls35PrinterPaperSize::Round(double value, int places) {
  return gMath().Round(value, places);
}

// Letter width, 2159 tenths of a millimetre, is 8.5 inches: the whole part is 8, and 0.5 times 2
// is a whole 1, so the text is "8 1/2". A value without a fraction returns at once.
QString cls35PrinterPaperSize::FormatAsFraction(float value, int largestDenominator,
                                                bool allowApproximation) {
  if (isWhole(value)) {
    return singleText(value);
  }
  const float whole = std::trunc(value);
  const float frac = std::fabs(value - whole);
  const int m = std::abs(largestDenominator);
  // The number of decimals in 1/m, taken from its text: 1/16 is "0.0625", six characters less "0."
  // leaves 4.
  const int places = int(singleText(1.0f / float(m)).size()) - 2;
  const QString wholePart = whole == 0.0f ? QString() : singleText(whole) + QLatin1Char(' ');
  const int dens[] = {2, 3, 4, 6, 8, 16, 32, 64};
  const int passes = allowApproximation ? 4 : 1;
  // Pass 0 wants an exact fraction; passes 1 to 3 widen the tolerance, for 16 to 1/64, 2/64 and
  // 3/64. Small denominators come first in each pass. A4 width is about 8.2677 inches: nothing
  // fits within 1/64, but 1/4 is within 2/64 of 0.2677, giving "8 1/4".
  for (int p = 0; p < passes; ++p) {
    const float t = (float(p) / 4.0f) / float(m);
    for (int den : dens) {
      if (den > m) {
        break;
      }
      if (p == 0) {
        const float num = float(Round(double(frac) * den, places));
        if (isWhole(num)) {
          return wholePart + singleText(num) + QLatin1Char('/') + QString::number(den);
        }
      } else {
        for (int num = 0; num < den; ++num) {
          const float q = float(num) / float(den);
          if (q - t <= frac && frac <= q + t) {
            return wholePart +
                   (num == 0 ? QString()
                             : QString::number(num) + QLatin1Char('/') + QString::number(den));
          }
        }
      }
    }
  }
  // Reached when no fraction fits: 8.99 with 16 stays 8.99, as 15/16 plus 3/64 is just 0.9844.
  return singleText(float(Round(double(value), places)));
}

float cls35PrinterPaperSize::WidthInches() const {
  return float(double(width_) / 25.4 / 10.0);
}
float cls35PrinterPaperSize::HeightInches() const {
  return float(double(height_) / 25.4 / 10.0);
}
int cls35PrinterPaperSize::WidthPixels() const {
  return int(std::nearbyint(double(dpiX_) * width_ / 25.4 / 10.0));
}
int cls35PrinterPaperSize::HeightPixels() const {
  return int(std::nearbyint(double(dpiY_) * height_ / 25.4 / 10.0));
}

QString cls35PrinterPaperSize::DimensionsDescriptionMM() {
  if (dimensionsMM_.isEmpty()) {
    dimensionsMM_ = rt::CStr(rt::Variant(Round(WidthMM(), 0))) + QStringLiteral(" x ") +
                    rt::CStr(rt::Variant(Round(HeightMM(), 0))) + QStringLiteral(" mm");
  }
  return dimensionsMM_;
}

QString cls35PrinterPaperSize::DimensionsDescriptionInches() {
  if (dimensionsInches_.isEmpty()) {
    dimensionsInches_ = FormatAsFraction(WidthInches(), 16, true) + QStringLiteral(" x ") +
                        FormatAsFraction(HeightInches(), 16, true) + QStringLiteral(" inches");
  }
  return dimensionsInches_;
}

// The first rule that applies decides, so order matters. Known IDs go before the name, and the
// name before the measurements. Half-inch steps on either side are tested ahead of whole
// millimetres: 2540 by 5080 is both 10 x 20 inches and 254 x 508 mm, and comes out in inches. The
// regional setting settles the rest.
QString cls35PrinterPaperSize::DimensionsDescription() {
  if (!dimensions_.isEmpty()) {
    return dimensions_;
  }
  bool inches;
  if (inList(id_, {{1, 1}, {3, 7}, {14, 14}, {16, 16}, {19, 23}, {37, 41}})) {
    inches = true;
  } else if (inList(id_, {{8, 9}, {11, 13}, {15, 15}, {24, 36}})) {
    inches = false;
  } else if (name_.toLower().endsWith(QLatin1String(" mm"))) {
    inches = false;
  } else if (isWhole(2.0f * WidthInches()) || isWhole(2.0f * HeightInches())) {
    inches = true;
  } else if (isWhole(WidthMM()) && isWhole(HeightMM())) {
    inches = false;
  } else {
    inches = gRegionalMeasures().MeasurementSystem() == 1;
  }
  dimensions_ = inches ? DimensionsDescriptionInches() : DimensionsDescriptionMM();
  return dimensions_;
}

// Trimming removes the leading blanks left when the name is empty.
QString cls35PrinterPaperSize::PaperSizeDescription() {
  return (name_ + QStringLiteral("   (") + DimensionsDescription() + QLatin1Char(')')).trimmed();
}
