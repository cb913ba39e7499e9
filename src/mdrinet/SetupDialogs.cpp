#include "mdrinet/SetupDialogs.h"

#include "commsetup/frmSetupCommunication.h"
#include "exportsetup/frmSetupScheduledExports.h"
#include "importsetup/frmSetupScheduledImports.h"
#include "mdrinet/frmMain.h"
#include "reports/frmSetupScheduledReports.h"

namespace setupdialogs {

void registerSetupDialogs() {
  auto &dialogs = frmMain::setupDialogs();
  dialogs[frmMain::sdCommunicationOptions] = [](QWidget *parent) {
    frmSetupCommunication::ShowModal(parent);
  };
  dialogs[frmMain::sdScheduledExports] = [](QWidget *parent) {
    frmSetupScheduledExports dialog(parent);
    dialog.exec();
  };
  dialogs[frmMain::sdScheduledImports] = [](QWidget *parent) {
    frmSetupScheduledImports dialog(parent);
    dialog.exec();
  };
  dialogs[frmMain::sdScheduledReports] = [](QWidget *parent) {
    frmSetupScheduledReports d(parent);
    d.exec();
  };
}

} // namespace setupdialogs
