/*
 * Turns the version numbers stamped in by the build into display texts and a single integer. Each
 * getter works out its value on the first call and keeps it, as the parts are set only in the
 * constructors. The description embeds the version number, and gMDRProgramVersion hands out one
 * shared object.
 */
#include "environment/clsMDRProgramVersion.h"

#include "core/Variant.h"
#include "core/clsVersionNumbers.h"

#ifndef MDR_VERSION_MAJOR
#error "the build stamps the version numbers"
#endif
#ifndef MDR_VERSION_BETA
#define MDR_VERSION_BETA ""
#endif

clsMDRProgramVersion::clsMDRProgramVersion()
    : clsMDRProgramVersion(MDR_VERSION_MAJOR, MDR_VERSION_MINOR, MDR_VERSION_REVISION,
                           QStringLiteral(MDR_VERSION_BETA)) {}

clsMDRProgramVersion::clsMDRProgramVersion(int major, int minor, int revision, const QString &beta)
    : major_(major), minor_(minor), revision_(revision), beta_(beta) {}

QString clsMDRProgramVersion::EXEVersionNumber() {
  if (!numberDone_) {
    numberDone_ = true;
    // Pads the revision to three digits, so 2 becomes 002, while a longer one such as 1234 stays
    // whole.
    number_ = QString::number(major_) + QLatin1Char('.') + QString::number(minor_) +
              QLatin1Char('.') + QStringLiteral("%1").arg(revision_, 3, 10, QLatin1Char('0'));
    if (!beta_.isEmpty()) {
      number_ += QStringLiteral(" Beta ") + beta_;
    }
  }
  return number_;
}

QString clsMDRProgramVersion::EXEVersionDescription() {
  if (!descriptionDone_) {
    descriptionDone_ = true;
    // The month name in the language of the user's regional settings.
    const QString month = minor_ >= 1 && minor_ <= 12 ? rt::MonthName(minor_) : QString();
    // The minor number doubles as the month: 20 and 10 give 2020 and the tenth month. Outside 1 to
    // 12 the month name is left out.
    description_ = QStringLiteral("20") + QString::number(major_) + QLatin1Char(' ') + month +
                   QStringLiteral(" Release (") + EXEVersionNumber() + QLatin1Char(')');
  }
  return description_;
}

std::int64_t clsMDRProgramVersion::EXEVersionInteger() {
  if (!integerDone_) {
    integerDone_ = true;
    integer_ = gVersionNumbers().ConvertVersionPartsToIntegerVersion(major_, minor_, revision_);
  }
  return integer_;
}

QString clsEXEProperties::field(const QString &) const {
  return QString();
}

clsMDRProgramVersion &gMDRProgramVersion() {
  static clsMDRProgramVersion v;
  return v;
}
