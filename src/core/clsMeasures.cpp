/*
 * Provides the one shared unit converter, created on first use.
 */
#include "core/clsMeasures.h"

clsMeasures &gMeasures() {
  static clsMeasures instance;
  return instance;
}
