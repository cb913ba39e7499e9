/*
 * Reads the measurement system code through a slot on one shared settings object.
 */
#include "core/clsRegionalMeasures.h"

std::int32_t clsRegionalMeasures::MeasurementSystem() {
  return measurementSystem_.get([] { return gLocale().GetWhole(rt::LocaleItem::IMEASURE); });
}

clsRegionalMeasures &gRegionalMeasures() {
  return regional_detail::shared<clsRegionalMeasures>();
}
