#pragma once
// One paper size of one printer, with the classic paper number as its ID.

#include <QString>

class cls35PrinterPaperSize {
public:
  void setID(int id) { id_ = id; }
  int ID() const { return id_; }
  void setName(const QString &name) { name_ = name; }
  QString Name() const { return name_; }
  void setWidthTenthMM(int v) { width_ = v; }
  void setHeightTenthMM(int v) { height_ = v; }
  void setHorizontalPixelsPerInch(int v) { dpiX_ = v; }
  void setVerticalPixelsPerInch(int v) { dpiY_ = v; }

  float WidthInches() const;
  float HeightInches() const;
  float WidthMM() const { return float(double(width_) / 10.0); }
  float HeightMM() const { return float(double(height_) / 10.0); }
  int WidthPixels() const;
  int HeightPixels() const;

  QString DimensionsDescription();
  QString DimensionsDescriptionInches();
  QString DimensionsDescriptionMM();
  QString PaperSizeDescription();

  // A number as a mixed fraction with a denominator of 2, 3, 4, 6, 8, 16, 32
  // or 64 up to the largest given: exactly, or when allowed within 1/4, 2/4
  // and 3/4 of 1/largest; otherwise the number rounded.
  static QString FormatAsFraction(float value, int largestDenominator, bool allowApproximation);
  // Halves away from zero after a 15-significant-digit step.
  static double Round(double value, int places);

private:
  int id_ = 0;
  QString name_;
  int width_ = 0, height_ = 0;
  int dpiX_ = 0, dpiY_ = 0;
  QString dimensions_, dimensionsInches_, dimensionsMM_;
};

class cls35PrinterPaperSource {
public:
  void setID(int id) { id_ = id; }
  int ID() const { return id_; }
  void setName(const QString &name) { name_ = name; }
  QString Name() const { return name_; }

private:
  int id_ = 0;
  QString name_;
};
