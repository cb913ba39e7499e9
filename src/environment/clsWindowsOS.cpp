/*
 * Describes the running system, reading its details on first use and keeping them for the object's
 * life. The getters go through loadDetails, so they can be called in any order; the bitness has
 * its own cache because it can be asked for alone.
 */
#include "environment/clsWindowsOS.h"

#include "platform/sysinfo/SysInfo.h"

clsWindowsOS::clsWindowsOS(const QString &osReleaseFile) : osReleaseFile_(osReleaseFile) {}

bool clsWindowsOS::Is64Bit() {
  if (!is64Computed_) {
    is64Computed_ = true;
    is64_ = sysinfo::is64BitSystem();
  }
  return is64_;
}

void clsWindowsOS::loadDetails() {
  if (detailsComputed_) {
    return;
  }
  detailsComputed_ = true;
  version_ = LinuxVersionCode;
  short_ = QStringLiteral("Linux");
  server_ = false;
  // The distribution's own name stands where Windows puts its service pack,
  // the kernel version where Windows puts its version number.
  const auto os = sysinfo::osRelease(osReleaseFile_);
  // Falls back to NAME and VERSION; trimming removes the blank left when either is missing.
  QString name = os.value(QStringLiteral("PRETTY_NAME"));
  if (name.isEmpty()) {
    name =
        (os.value(QStringLiteral("NAME")) + QLatin1Char(' ') + os.value(QStringLiteral("VERSION")))
            .trimmed();
  }
  // Gives, for example, "Linux Name 1.0 (64-bit) (6.1.0)"; without any name the first trim leaves
  // just "Linux" before the brackets.
  long_ = (short_ + QLatin1Char(' ') + name).trimmed() + QStringLiteral(" (") +
          (Is64Bit() ? QStringLiteral("64") : QStringLiteral("32")) + QStringLiteral("-bit) (") +
          sysinfo::kernelVersion() + QLatin1Char(')');
}

bool clsWindowsOS::IsServer() {
  loadDetails();
  return server_;
}

QString clsWindowsOS::LongDescription() {
  loadDetails();
  return long_;
}

QString clsWindowsOS::ShortDescription() {
  loadDetails();
  return short_;
}

int clsWindowsOS::Version() {
  loadDetails();
  return version_;
}

clsWindowsOS &gWindowsOS() {
  static clsWindowsOS w;
  return w;
}
