#pragma once
// The program's start: service or desktop, the desktop checks with the
// splash window, the folders, number formats, language and security
// database, then the main window's own start.
#include "app/AppGlobals.h"

#include <QString>

class frmMain;

// The number and currency formats of the computer's regional settings
// (with the money amounts and the currency display format of
// app/AppGlobals.h).
extern QString gCurrencySymbol;
// The local application-data folder of the program, ending with a separator.
extern QString gLocalDataFolder;

namespace modMDRStartVavarazoRozezuv {

// The whole start; the main window it made (none when the program ends at
// once: a refusal, or service mode without a database). *exitCode tells how
// the program ends in that case.
frmMain *Main(int *exitCode);
void InitializeNumberFormats();
// The program language (gLanguageCode) from the Language setting.
void InitializeLanguage();

} // namespace modMDRStartVavarazoRozezuv
