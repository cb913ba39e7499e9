#pragma once
// Centimetres, millimetres and inches.

class clsMeasures {
public:
  float CMPerInch() const { return 2.54f; }
  float MMPerInch() const { return 25.4f; }
  // The conversions use the double constants, not the single ones above.
  double CMToInches(double centimetres) const { return centimetres / 2.54; }
  double InchesToCM(double inches) const { return inches * 2.54; }
  double InchesToMM(double inches) const { return inches * 25.4; }
  double MMToInches(double millimetres) const { return millimetres / 25.4; }
};

clsMeasures &gMeasures();
