#pragma once
// The shop's logo on the repair-status pages: what the setup dialog accepts
// when the logo is chosen and what the run copies to the site. Both ask the
// same question, so that a file the dialog would refuse is never published
// either: it must decode as a picture of a kind every browser shows, and
// stay within a size that suits the head of a page.
#include <QSize>
#include <QString>

namespace mod35ProcessWebSiteRepairStatus {

// At most 1 MB and 2000 pixels either way.
constexpr qint64 kMaxLogoBytes = 1024 * 1024;
constexpr int kMaxLogoSide = 2000;

struct LogoCheck {
  bool ok = false;
  QSize pixels;    // the picture's size when it is one
  QString problem; // why it is refused: one sentence, for a message or log line
};

// Reads the file's head for its kind and size, then decodes it whole, so
// that a damaged or disguised file is refused too.
LogoCheck CheckLogoFile(const QString &path);

} // namespace mod35ProcessWebSiteRepairStatus
