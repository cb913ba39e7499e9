#include "mdrinet/SetupDialogs.h"

#include "exportsetup/frmSetupScheduledExports.h"
#include "mdrinet/frmMain.h"

namespace setupdialogs {

void registerSetupDialogs() {
  auto &dialogs = frmMain::setupDialogs();
  dialogs[frmMain::sdScheduledExports] = [](QWidget *parent) {
    frmSetupScheduledExports dialog(parent);
    dialog.exec();
  };
}

} // namespace setupdialogs
