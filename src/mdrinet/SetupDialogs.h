#pragma once
// The setup dialogs the program offers: each subsystem's dialog is entered
// into the main window's registry here, the one place that knows them all.
// A Setup menu item stays disabled until its dialog is entered.

namespace setupdialogs {

// Enters every built dialog into frmMain::setupDialogs(); the program calls
// it once before the main window is made, offscreen tests when they need
// the real dialogs.
void registerSetupDialogs();

} // namespace setupdialogs
