#pragma once
// A check of a save that failed: the page of the dialog, the control to
// colour and focus, the message.
#include "setupkit/ProcessList.h"

namespace exportsetup {

using setupkit::SaveFailure;

} // namespace exportsetup
