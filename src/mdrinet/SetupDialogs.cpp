#include "mdrinet/SetupDialogs.h"

#include "mdrinet/frmMain.h"

namespace setupdialogs {

void registerSetupDialogs() {
  auto &dialogs = frmMain::setupDialogs();
  (void)dialogs;
}

} // namespace setupdialogs
