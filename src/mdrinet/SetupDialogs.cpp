#include "mdrinet/SetupDialogs.h"

#include "exportsetup/frmSetupScheduledExports.h"
#include "mdrinet/frmMain.h"
#include "reports/frmSetupScheduledReports.h"

namespace setupdialogs {

void registerSetupDialogs() {
  auto &dialogs = frmMain::setupDialogs();
  dialogs[frmMain::sdScheduledExports] = [](QWidget *parent) {
    frmSetupScheduledExports dialog(parent);
    dialog.exec();
  };
  dialogs[frmMain::sdScheduledReports] = [](QWidget *parent) {
    frmSetupScheduledReports d(parent);
    d.exec();
  };
}

} // namespace setupdialogs
