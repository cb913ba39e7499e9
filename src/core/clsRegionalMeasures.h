#pragma once
// The regional measurement system.
#include "core/clsLocale.h"

class clsRegionalMeasures {
public:
  std::int32_t MeasurementSystem(); // 0 metric, 1 U.S. units

private:
  regional_detail::Slot<std::int32_t> measurementSystem_;
};

clsRegionalMeasures &gRegionalMeasures();
