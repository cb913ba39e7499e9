#pragma once
// The operating system the program runs on. The codes 0 to 19 name the
// Windows versions; Linux has a code of its own above them, so that the
// start-up check of supported versions lets it pass and it never counts as
// older than Vista.

#include <QString>

class clsWindowsOS {
public:
  enum : int { LinuxVersionCode = 20 };

  // The os-release file to read; empty for the system's.
  explicit clsWindowsOS(const QString &osReleaseFile = QString());

  bool Is32Bit() { return !Is64Bit(); }
  bool Is64Bit();
  bool IsPreVista() { return Version() < 9; }
  bool IsServer();
  QString LongDescription();
  QString ShortDescription();
  int Version();

private:
  void loadDetails();
  QString osReleaseFile_;
  bool is64Computed_ = false;
  bool is64_ = false;
  bool detailsComputed_ = false;
  bool server_ = false;
  int version_ = 0;
  QString long_;
  QString short_;
};

clsWindowsOS &gWindowsOS();
