/*
 * Translates the numeric paper and bin codes of printer settings into Qt's values, and page sizes
 * back into codes. The two paper lookups walk one constant table from the top and stop at the
 * first fit, so the row order matters where a size stands under two codes. Bin codes go one way
 * only, through a switch. Input without a match gets a fallback value instead of an error, and no
 * state is kept between calls.
 */
#include "platform/reportengine/PaperCodes.h"

#include <utility>

namespace reportengine {

namespace {

struct PaperEntry {
  int code;
  QPageSize::PageSizeId id;
};

// The codes the shop's printers report, in the Windows numbering.
constexpr PaperEntry kPapers[] = {
    {1, QPageSize::Letter},
    {2, QPageSize::Letter},
    {3, QPageSize::Tabloid},
    {4, QPageSize::Ledger},
    {5, QPageSize::Legal},
    {6, QPageSize::Statement},
    {7, QPageSize::Executive},
    {8, QPageSize::A3},
    {9, QPageSize::A4},
    {10, QPageSize::A4Small},
    {11, QPageSize::A5},
    {12, QPageSize::JisB4},
    {13, QPageSize::JisB5},
    {14, QPageSize::Folio},
    {15, QPageSize::Quarto},
    {16, QPageSize::Imperial10x14},
    {17, QPageSize::Tabloid},
    {18, QPageSize::Note},
    {19, QPageSize::Envelope9},
    {20, QPageSize::Envelope10},
    {21, QPageSize::Envelope11},
    {22, QPageSize::Envelope12},
    {23, QPageSize::Envelope14},
    {27, QPageSize::EnvelopeDL},
    {28, QPageSize::EnvelopeC5},
    {29, QPageSize::EnvelopeC3},
    {30, QPageSize::EnvelopeC4},
    {31, QPageSize::EnvelopeC6},
    {34, QPageSize::EnvelopeB4},
    {35, QPageSize::EnvelopeB5},
    {36, QPageSize::EnvelopeB6},
    {37, QPageSize::EnvelopeMonarch},
    {38, QPageSize::EnvelopePersonal},
    {66, QPageSize::A2},
    {70, QPageSize::A6},
};

} // namespace

QPageSize pageSizeForPaperCode(int code) {
  for (const auto &p : kPapers) {
    if (p.code == code) {
      return QPageSize(p.id);
    }
  }
  return QPageSize(QPageSize::Letter);
}

// Not an exact inverse of the lookup above: Tabloid stands under 3 and 17 and comes back as 3, and
// Letter comes back as 1, also when it was read from code 2. Row 10 is passed over, so A4Small
// gives 256.
int paperCodeForPageSize(const QPageSize &size) {
  for (const auto &p : kPapers) {
    if (p.id == size.id() && p.code != 2 && p.code != 10) {
      return p.code;
    }
  }
  return 256;
}

QPrinter::PaperSource paperSourceForBinCode(int code) {
  switch (code) {
  case 1:
    return QPrinter::Upper;
  case 2:
    return QPrinter::Lower;
  case 3:
    return QPrinter::Middle;
  case 4:
    return QPrinter::Manual;
  case 5:
    return QPrinter::Envelope;
  case 6:
    return QPrinter::EnvelopeManual;
  case 7:
    return QPrinter::Auto;
  case 8:
    return QPrinter::Tractor;
  case 9:
    return QPrinter::SmallFormat;
  case 10:
    return QPrinter::LargeFormat;
  case 11:
    return QPrinter::LargeCapacity;
  case 14:
    return QPrinter::Cassette;
  case 15:
    return QPrinter::FormSource;
  // Codes 12 and 13 have no case and end here too.
  default:
    return QPrinter::CustomSource;
  }
}

} // namespace reportengine
