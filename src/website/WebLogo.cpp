/*
 * Judges one logo file by tests that run from cheap to costly. The first that fails puts its
 * sentence in the result and returns with ok still false. Only a file that passes them all gets ok
 * and its pixel size.
 */
#include "website/WebLogo.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <iterator>

namespace mod35ProcessWebSiteRepairStatus {

LogoCheck CheckLogoFile(const QString &path) {
  LogoCheck c;
  const QFileInfo info(path);
  const QString name = QLatin1Char('"') + info.fileName() + QLatin1Char('"');
  if (!info.isFile()) {
    c.problem = QStringLiteral("The file ") + name + QStringLiteral(" does not exist.");
    return c;
  }
  // The limit itself passes: 1048576 bytes are accepted, 1048577 refused.
  if (info.size() > kMaxLogoBytes) {
    c.problem = QStringLiteral("The file ") + name +
                QStringLiteral(" is too large for the web site: a logo may have at most 1 MB.");
    return c;
  }
  QImageReader reader(path);
  // The content decides, not the name: a renamed document is no picture.
  reader.setDecideFormatFromContent(true);
  // Empty for content no image plugin recognises, so it matches none of the kinds below.
  const QByteArray format = reader.format().toLower();
  static const QByteArray kinds[] = {"jpeg", "jpg", "png", "gif", "bmp"};
  const bool shown = std::find(std::begin(kinds), std::end(kinds), format) != std::end(kinds);
  const QSize size = reader.size();
  if (!shown || !size.isValid() || size.isEmpty()) {
    c.problem = QStringLiteral("The file ") + name +
                QStringLiteral(" is not a picture (JPEG, PNG, GIF or BMP) that a web browser "
                               "can show.");
    return c;
  }
  // Tested before decoding, so that a small file declaring 20000 x 20000 pixels never has them
  // allocated. One side suffices: 2001 x 10 is refused.
  if (size.width() > kMaxLogoSide || size.height() > kMaxLogoSide) {
    // The arg calls bind to the literal alone, so a "%1" in the file name stays as it is.
    c.problem = QStringLiteral("The picture ") + name +
                QStringLiteral(" is too large for the web site: it has %1 x %2 pixels, a logo "
                               "may have at most %3 x %3.")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(kMaxLogoSide);
    return c;
  }
  const QImage image = reader.read();
  if (image.isNull()) {
    c.problem = QStringLiteral("The file ") + name +
                QStringLiteral(" cannot be read as a picture: ") + reader.errorString() +
                QLatin1Char('.');
    return c;
  }
  c.ok = true;
  c.pixels = image.size();
  return c;
}

} // namespace mod35ProcessWebSiteRepairStatus
