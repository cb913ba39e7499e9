#include "mdrinet/SetupDialogs.h"

#include "commsetup/frmSetupCommunication.h"
#include "mdrinet/frmMain.h"

namespace setupdialogs {

void registerSetupDialogs() {
  auto &dialogs = frmMain::setupDialogs();
  dialogs[frmMain::sdCommunicationOptions] = [](QWidget *parent) {
    frmSetupCommunication::ShowModal(parent);
  };
}

} // namespace setupdialogs
