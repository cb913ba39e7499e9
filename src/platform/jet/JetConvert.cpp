/*
 * Each conversion hands its text or number to the rt runtime. A refused value or a caught
 * rt::RuntimeError becomes false, or plain QString formatting in numberText, and the caller turns
 * false into its own error.
 */
#include "platform/jet/JetConvert.h"

#include "core/Variant.h"

#include <cmath>

namespace jet {

// The runtime raises its errors as exceptions; none may cross SQLite's C
// callbacks, so every conversion here answers false instead.

QString numberText(double d) {
  // Below 1e15 a whole double fits qint64 exactly, so 5.0 gives "5" and -0.0 gives "0". Fractions,
  // larger values and non-finite ones go to CStr.
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
    return QString::number(qint64(d));
  }
  try {
    return rt::CStr(rt::Variant(d));
  } catch (const rt::RuntimeError &) {
    return QString::number(d, 'g', 15);
  }
}

bool readNumber(const QString &text, double *out) {
  try {
    const rt::Variant v(text);
    if (!rt::IsNumeric(v)) {
      return false;
    }
    *out = rt::CDbl(v);
    return true;
  } catch (const rt::RuntimeError &) {
    return false;
  }
}

double leadingNumber(const QString &text) {
  return rt::Val(text);
}

bool readBoolean(const QString &text, bool isText, bool *out) {
  try {
    if (isText) {
      *out = rt::CBool(rt::Variant(text));
    } else {
      // The text is a number's own form here, so "0.5" is true.
      double d = 0;
      if (!readNumber(text, &d)) {
        return false;
      }
      *out = d != 0;
    }
    return true;
  } catch (const rt::RuntimeError &) {
    return false;
  }
}

bool readDate(const QString &text, double *days) {
  try {
    const rt::Variant v(text);
    if (!rt::IsDate(v)) {
      return false;
    }
    *days = rt::CDate(v);
    return true;
  } catch (const rt::RuntimeError &) {
    return false;
  }
}

} // namespace jet
