#pragma once
// Which program this is and which version it has. The numbers come from the
// build (the CMake project version: major.minor.revision); a beta number is
// set at build time with MDR_VERSION_BETA and is empty for a release.

#include <QString>
#include <cstdint>

class clsMDRProgramVersion {
public:
  clsMDRProgramVersion(); // this build
  clsMDRProgramVersion(int major, int minor, int revision, const QString &beta = QString());

  QString EXEVersionDescription(); // "2020 October Release (20.10.002)"
  std::int64_t EXEVersionInteger();
  QString EXEVersionNumber(); // "20.10.002"
  bool IsBetaVersion() const { return !beta_.isEmpty(); }

private:
  int major_, minor_, revision_;
  QString beta_;
  bool descriptionDone_ = false, integerDone_ = false, numberDone_ = false;
  QString description_, number_;
  std::int64_t integer_ = 0;
};

// The version-resource texts of an executable. Linux executables carry no
// version resource, so every field is empty, as for a Windows file without one.
class clsEXEProperties {
public:
  void setEXEFilename(const QString &file) { file_ = file; }
  QString CompanyName() const { return field(QStringLiteral("CompanyName")); }
  QString FileDescription() const { return field(QStringLiteral("FileDescription")); }
  QString FileVersion() const { return field(QStringLiteral("FileVersion")); }
  QString InternalName() const { return field(QStringLiteral("InternalName")); }
  QString LegalCopyright() const { return field(QStringLiteral("LegalCopyright")); }
  QString OriginalFileName() const { return field(QStringLiteral("OriginalFileName")); }
  QString ProductName() const { return field(QStringLiteral("ProductName")); }
  QString ProductVersion() const { return field(QStringLiteral("ProductVersion")); }

private:
  QString field(const QString &name) const;
  QString file_;
};

clsMDRProgramVersion &gMDRProgramVersion();
