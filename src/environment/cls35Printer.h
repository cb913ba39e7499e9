/*
 * Getters are not const because the first call may query the provider and fill a cache. Margins
 * are kept in pixels and converted on each call, left and right with the horizontal resolution,
 * top and bottom with the vertical one, since the two can differ. Paper sizes and sources are held
 * as shared objects, and the single-item getters return plain pointers into those lists.
 */
#pragma once
// One installed printer: driver and port, the driver's default settings, its
// paper sizes and sources and the margins it cannot print on. Each is asked of
// the printing system once and kept.

#include "environment/cls35PrinterPaperSize.h"
#include "platform/printers/PrinterProvider.h"

#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class cls35Printer {
public:
  // Set this before the first getter that loads something: the provider is asked by this name, and
  // changing it later does not clear what has been cached for the old one. Driver and port are
  // merely stored.
  void setDeviceName(const QString &v) { device_ = v; }
  QString DeviceName() const { return device_; }
  void setDriverName(const QString &v) { driver_ = v; }
  QString DriverName() const { return driver_; }
  void setPortName(const QString &v) { port_ = v; }
  QString PortName() const { return port_; }

  bool AreAnyPaperSizesDefined();
  bool AreAnyPaperSourcesDefined();
  int DefaultPaperOrientation();
  // Null when the printer lists no sizes, so check before use; DefaultPaperSizeID() still gives a
  // number then.
  cls35PrinterPaperSize *DefaultPaperSize();
  int DefaultPaperSizeID();
  cls35PrinterPaperSource *DefaultPaperSource();
  int DefaultPaperSourceID();
  int DefaultPrintCopies();
  int HorizontalPixelsPerInch();
  int VerticalPixelsPerInch();
  bool IsColorSelected();
  bool IsColorSupported();
  bool IsDuplexSelected();
  bool IsDuplexSupported();
  QString PaperSizeDescription(int paperId);
  QString PaperSourceName(int binId);
  // A reference to the cached list, not a copy: it must not outlive this printer. Copying a shared
  // pointer out of it keeps that one size alive.
  const QList<std::shared_ptr<cls35PrinterPaperSize>> &PaperSizes();
  const QList<std::shared_ptr<cls35PrinterPaperSource>> &PaperSources();

  int LeftUnprintableMarginPixels();
  int TopUnprintableMarginPixels();
  int RightUnprintableMarginPixels();
  int BottomUnprintableMarginPixels();
  float LeftUnprintableMarginInches() {
    return inches(LeftUnprintableMarginPixels(), HorizontalPixelsPerInch());
  }
  float TopUnprintableMarginInches() {
    return inches(TopUnprintableMarginPixels(), VerticalPixelsPerInch());
  }
  float RightUnprintableMarginInches() {
    return inches(RightUnprintableMarginPixels(), HorizontalPixelsPerInch());
  }
  float BottomUnprintableMarginInches() {
    return inches(BottomUnprintableMarginPixels(), VerticalPixelsPerInch());
  }
  float LeftUnprintableMarginCM() {
    return cm(LeftUnprintableMarginPixels(), HorizontalPixelsPerInch());
  }
  float TopUnprintableMarginCM() {
    return cm(TopUnprintableMarginPixels(), VerticalPixelsPerInch());
  }
  float RightUnprintableMarginCM() {
    return cm(RightUnprintableMarginPixels(), HorizontalPixelsPerInch());
  }
  float BottomUnprintableMarginCM() {
    return cm(BottomUnprintableMarginPixels(), VerticalPixelsPerInch());
  }
  // With 150 pixels at 600 per inch this gives 360, where the inch form gives 0.25 and the
  // centimetre form 0.635.
  int LeftUnprintableMarginTwips() {
    return twips(LeftUnprintableMarginPixels(), HorizontalPixelsPerInch());
  }
  int TopUnprintableMarginTwips() {
    return twips(TopUnprintableMarginPixels(), VerticalPixelsPerInch());
  }
  int RightUnprintableMarginTwips() {
    return twips(RightUnprintableMarginPixels(), HorizontalPixelsPerInch());
  }
  int BottomUnprintableMarginTwips() {
    return twips(BottomUnprintableMarginPixels(), VerticalPixelsPerInch());
  }

  // Without a resolution (the settings could not be read) every converted
  // margin is 0.
  static float inches(int pixels, int resolution);
  static float cm(int pixels, int resolution);
  static int twips(int pixels, int resolution);

private:
  void LoadDefaultSettings();
  void LoadPaperSizes();
  void LoadPaperSources();
  void LoadMargins();

  QString device_, driver_, port_;
  // Stays as constructed when the provider reports a failed read; settingsRead_ is set all the
  // same, so it means "asked", not "succeeded".
  printers::DefaultSettings settings_;
  bool settingsRead_ = false;
  std::optional<printers::MarginsPixels> margins_;
  // Separate flags, because an empty list is a valid answer and must not cause another query.
  bool sizesRead_ = false, sourcesRead_ = false;
  QList<std::shared_ptr<cls35PrinterPaperSize>> sizes_;
  QList<std::shared_ptr<cls35PrinterPaperSource>> sources_;
  // Empty until first asked for; an optional is used because no ID is set aside to mean "not yet
  // chosen".
  std::optional<int> defaultSizeId_, defaultSourceId_;
};
