/*
 * Answers questions about one printer by asking the printer provider for device_ on first need and
 * keeping the reply. Getters call the matching Load method before they touch a member, so callers
 * may use them in any order once the device name is set. Paper sizes also need the default
 * settings, whose resolution is copied into them. The default paper and source are checked against
 * the loaded lists before they are handed out.
 */
#include "environment/cls35Printer.h"

#include <cmath>

float cls35Printer::inches(int pixels, int resolution) {
  return resolution == 0 ? 0.0f : float(double(pixels) / resolution);
}

// 2.54 cm to the inch: 300 pixels at 600 per inch give 1.27.
float cls35Printer::cm(int pixels, int resolution) {
  return resolution == 0 ? 0.0f : float(double(pixels) * 2.54 / resolution);
}

// 1440 twips to the inch: 100 pixels at 600 per inch give 240. In the default rounding mode
// nearbyint takes halves to the even number, so 2.5 becomes 2.
int cls35Printer::twips(int pixels, int resolution) {
  return resolution == 0 ? 0 : int(std::nearbyint(double(pixels) * 1440.0 / resolution));
}

void cls35Printer::LoadDefaultSettings() {
  if (settingsRead_) {
    return;
  }
  printers::DefaultSettings s = printers::printerProvider().defaultSettings(device_);
  if (s.read) {
    settings_ = s;
  }
  // A printer that cannot be asked keeps zeros; asking again would not help.
  settingsRead_ = true;
}

void cls35Printer::LoadPaperSizes() {
  if (sizesRead_) {
    return;
  }
  sizesRead_ = true;
  // Must come before the loop, which copies the resolution from settings_ into each new size.
  LoadDefaultSettings();
  for (const printers::PaperSizeInfo &info : printers::printerProvider().paperSizes(device_)) {
    // The first entry with an ID wins. Later ones are dropped, since lookups go by ID and would
    // not reach them.
    bool seen = false;
    for (const auto &s : sizes_) {
      seen = seen || s->ID() == info.id;
    }
    if (seen) {
      continue;
    }
    auto size = std::make_shared<cls35PrinterPaperSize>();
    size->setID(info.id);
    // Keeps the text before the first null character, so padding after a name does not get into
    // captions; a name without one is kept whole.
    size->setName(info.name.section(QChar(0), 0, 0));
    size->setWidthTenthMM(info.widthTenthMM);
    size->setHeightTenthMM(info.heightTenthMM);
    size->setHorizontalPixelsPerInch(settings_.printQuality);
    size->setVerticalPixelsPerInch(settings_.yResolution);
    sizes_ << size;
  }
}

// Same pattern as LoadPaperSizes, but sources carry no resolution, so the default settings are not
// needed here.
void cls35Printer::LoadPaperSources() {
  if (sourcesRead_) {
    return;
  }
  sourcesRead_ = true;
  for (const printers::PaperSourceInfo &info : printers::printerProvider().paperSources(device_)) {
    bool seen = false;
    for (const auto &s : sources_) {
      seen = seen || s->ID() == info.id;
    }
    if (seen) {
      continue;
    }
    auto src = std::make_shared<cls35PrinterPaperSource>();
    src->setID(info.id);
    src->setName(info.name.section(QChar(0), 0, 0));
    sources_ << src;
  }
}

// margins_ doubles as the read flag: the provider is asked while it is empty. The margin getters
// dereference it and so must call this first.
void cls35Printer::LoadMargins() {
  if (!margins_) {
    margins_ = printers::printerProvider().margins(device_);
  }
}

bool cls35Printer::AreAnyPaperSizesDefined() {
  LoadPaperSizes();
  return !sizes_.isEmpty();
}

bool cls35Printer::AreAnyPaperSourcesDefined() {
  LoadPaperSources();
  return !sources_.isEmpty();
}

// Any value other than 2, including the 0 of settings that could not be read, comes out as 1.
int cls35Printer::DefaultPaperOrientation() {
  LoadDefaultSettings();
  return settings_.orientation == 2 ? 2 : 1;
}

// Keeps the driver's default if the list has it, else takes the first size: a default of 9 with
// sizes 1 and 5 gives 1. With an empty list the driver's number is returned unchecked. The choice
// is made once and kept.
int cls35Printer::DefaultPaperSizeID() {
  if (!defaultSizeId_) {
    LoadDefaultSettings();
    LoadPaperSizes();
    int id = settings_.paperSize;
    if (!sizes_.isEmpty()) {
      bool found = false;
      for (const auto &s : sizes_) {
        found = found || s->ID() == id;
      }
      if (!found) {
        id = sizes_.first()->ID();
      }
    }
    defaultSizeId_ = id;
  }
  return *defaultSizeId_;
}

// Null when no sizes are listed. The list owns the object, so the caller must not delete it.
cls35PrinterPaperSize *cls35Printer::DefaultPaperSize() {
  const int id = DefaultPaperSizeID();
  for (const auto &s : sizes_) {
    if (s->ID() == id) {
      return s.get();
    }
  }
  return nullptr;
}

int cls35Printer::DefaultPaperSourceID() {
  if (!defaultSourceId_) {
    LoadDefaultSettings();
    LoadPaperSources();
    int id = settings_.defaultSource;
    if (!sources_.isEmpty()) {
      bool found = false;
      for (const auto &s : sources_) {
        found = found || s->ID() == id;
      }
      if (!found) {
        id = sources_.first()->ID();
      }
    }
    defaultSourceId_ = id;
  }
  return *defaultSourceId_;
}

cls35PrinterPaperSource *cls35Printer::DefaultPaperSource() {
  const int id = DefaultPaperSourceID();
  for (const auto &s : sources_) {
    if (s->ID() == id) {
      return s.get();
    }
  }
  return nullptr;
}

int cls35Printer::DefaultPrintCopies() {
  LoadDefaultSettings();
  return settings_.copies;
}

int cls35Printer::HorizontalPixelsPerInch() {
  LoadDefaultSettings();
  return settings_.printQuality;
}

int cls35Printer::VerticalPixelsPerInch() {
  LoadDefaultSettings();
  return settings_.yResolution;
}

bool cls35Printer::IsColorSupported() {
  LoadDefaultSettings();
  return settings_.fields & 0x800;
}

// IsColorSupported() must stay on the left: it also loads the settings that the right side reads.
bool cls35Printer::IsColorSelected() {
  return IsColorSupported() && settings_.color == 2;
}

bool cls35Printer::IsDuplexSupported() {
  LoadDefaultSettings();
  return settings_.fields & 0x1000;
}

// With the support bit set, any duplex value but 1 counts as selected, 0 included.
bool cls35Printer::IsDuplexSelected() {
  return IsDuplexSupported() && settings_.duplex != 1;
}

// "Default" means the printer lists no sizes at all, "Unknown" that it lists some but not this ID.
QString cls35Printer::PaperSizeDescription(int paperId) {
  LoadPaperSizes();
  if (sizes_.isEmpty()) {
    return QStringLiteral("Default");
  }
  for (const auto &s : sizes_) {
    if (s->ID() == paperId) {
      return s->PaperSizeDescription();
    }
  }
  return QStringLiteral("Unknown");
}

QString cls35Printer::PaperSourceName(int binId) {
  LoadPaperSources();
  if (sources_.isEmpty()) {
    return QStringLiteral("Default");
  }
  for (const auto &s : sources_) {
    if (s->ID() == binId) {
      return s->Name();
    }
  }
  return QStringLiteral("Unknown");
}

const QList<std::shared_ptr<cls35PrinterPaperSize>> &cls35Printer::PaperSizes() {
  LoadPaperSizes();
  return sizes_;
}

const QList<std::shared_ptr<cls35PrinterPaperSource>> &cls35Printer::PaperSources() {
  LoadPaperSources();
  return sources_;
}

int cls35Printer::LeftUnprintableMarginPixels() {
  LoadMargins();
  return margins_->left;
}

int cls35Printer::TopUnprintableMarginPixels() {
  LoadMargins();
  return margins_->top;
}

int cls35Printer::RightUnprintableMarginPixels() {
  LoadMargins();
  return margins_->right;
}

int cls35Printer::BottomUnprintableMarginPixels() {
  LoadMargins();
  return margins_->bottom;
}
