#include "mdrinet/SetupDialogs.h"

#include "mdrinet/frmMain.h"
#include "reports/frmSetupScheduledReports.h"

namespace setupdialogs {

void registerSetupDialogs() {
  auto &dialogs = frmMain::setupDialogs();
  (void)dialogs;
  dialogs[frmMain::sdScheduledReports] = [](QWidget *parent) {
    frmSetupScheduledReports d(parent);
    d.exec();
  };
}

} // namespace setupdialogs
