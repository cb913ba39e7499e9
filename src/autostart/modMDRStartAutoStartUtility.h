#pragma once
// The auto-start program's one procedure: when the user's auto-start flag is
// on, start the main program from this program's own folder, minimised and
// without taking the focus, and end. It shows nothing and reports nothing.
#include <QString>

namespace modMDRStartAutoStartUtility {

// The main program's file: "MDRINet" in the folder of this executable.
QString MainProgramFile();

// Reads the flag and starts the main program when it is on; true when a
// start was handed to the system (the program does not wait for it).
bool Main();

} // namespace modMDRStartAutoStartUtility
