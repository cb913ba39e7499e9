#pragma once
// The two checks the SMS sending makes: whether a message needs Unicode and
// its characters as hexadecimal.

#include "core/Variant.h"

#include <QString>

namespace mod35Unicode {
// Every character as four upper-case hexadecimal digits, without separators.
QString TextToUnicodeHex(const rt::Variant &value);
// True when a character has a code above 255.
bool IsUnicodeText(const rt::Variant &value);
} // namespace mod35Unicode
