#include "mdrinet/SetupDialogs.h"

#include "commsetup/frmSetupCommunication.h"
#include "exportsetup/frmSetupScheduledExports.h"
#include "importsetup/frmSetupScheduledImports.h"
#include "mdrinet/frmMain.h"
#include "messagequeues/frmSetupOutgoingMessageQueue.h"
#include "purchasing/frmSetupScheduledPurchaseOrders.h"
#include "reports/frmSetupScheduledReports.h"
#include "website/frmSetupRepairStatusWebSite.h"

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
  // The menu has taken the lock "IO"; the dialog releases it as it goes.
  dialogs[frmMain::sdMessageQueuing] = [](QWidget *parent) {
    frmSetupOutgoingMessageQueue d(parent);
    d.exec();
  };
  dialogs[frmMain::sdScheduledPurchaseOrders] = [](QWidget *parent) {
    frmSetupScheduledPurchaseOrders::ShowModal(parent);
  };
  // The Setup menu (or a type-9 row's Setup item) has taken the "IW" lock;
  // the dialog releases it when it closes.
  dialogs[frmMain::sdWebSiteRepairStatus] = [](QWidget *parent) {
    frmSetupRepairStatusWebSite d(parent);
    d.exec();
  };
}

} // namespace setupdialogs
