/*
 * Forwards each question to the folder or computer object on every call, so no path or name is
 * stored here.
 */
#include "environment/SettingsFolders.h"

#include "environment/clsComputer.h"
#include "environment/clsMDRFileFolders.h"

namespace mdrsettings {

QString sharedSystemFolder() {
  return gMDRFileFolders().SharedSystem();
}

QString userSystemFolder() {
  return gMDRFileFolders().UserSystem();
}

QString currentUserName() {
  return gComputer().WindowsUserName();
}

} // namespace mdrsettings
