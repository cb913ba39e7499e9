#pragma once
// A check of a save that failed: the page of the dialog, the control to
// colour and focus, the message.
#include <QString>

namespace exportsetup {

struct SaveFailure {
  int page = 1;
  QString control;
  QString message;
};

} // namespace exportsetup
