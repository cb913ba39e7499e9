/*
 * Answers questions about the computer and the account, asking the system once and keeping the
 * result for the life of the object. The three name getters share one load, so they describe the
 * same moment.
 */
#include "environment/clsComputer.h"

#include "platform/sysinfo/SysInfo.h"

void clsComputer::loadNames() {
  if (namesLoaded_) {
    return;
  }
  namesLoaded_ = true;
  computerName_ = sysinfo::hostName();
  userName_ = sysinfo::userName();
  userDomain_ = sysinfo::domainName();
  if (userDomain_.isEmpty()) {
    userDomain_ = computerName_;
  }
}

QString clsComputer::ComputerName() {
  loadNames();
  return computerName_;
}

QString clsComputer::WindowsUserName() {
  loadNames();
  return userName_;
}

QString clsComputer::WindowsUserDomain() {
  loadNames();
  return userDomain_;
}

bool clsComputer::IsWindowsUserAdministrator() {
  if (!adminComputed_) {
    // A separate flag is needed because false is a valid answer and could not mark "not asked
    // yet".
    adminComputed_ = true;
    admin_ = sysinfo::isSuperUser();
  }
  return admin_;
}

bool clsComputer::IsDEPDisabledForExecutable(const QString &) {
  return false;
}

bool clsComputer::IsDEPDisabledForThisProgram() {
  return false;
}

clsComputer &gComputer() {
  static clsComputer c;
  return c;
}
