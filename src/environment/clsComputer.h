#pragma once
// Facts about the computer and the account the program runs under.
// On Linux: the host name, the effective user from the user database, the
// host's DNS domain (the computer name when it has none, as for a local
// account), root as the administrator. Linux has no User Account Control and
// no per-program exceptions from no-execute protection, so those answers are false.

#include <QString>

class clsComputer {
public:
  QString ComputerName();
  bool IsDEPDisabledForThisProgram();
  bool IsInIDE() { return false; }
  bool IsUserAccountControlEnabled() { return false; }
  bool IsWindowsUserAdministrator();
  QString WindowsUserDomain();
  QString WindowsUserName();
  bool IsDEPDisabledForExecutable(const QString &executableName);

private:
  void loadNames();
  bool namesLoaded_ = false;
  QString computerName_;
  QString userDomain_;
  QString userName_;
  bool adminComputed_ = false;
  bool admin_ = false;
};

clsComputer &gComputer();
