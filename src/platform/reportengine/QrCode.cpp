#include "platform/reportengine/QrCode.h"

#include <qrencode.h>

namespace reportengine {

QImage qrCodeImage(const QString &text, int moduleSize) {
  const QByteArray data = text.toUtf8();
  QRcode *code = QRcode_encodeData(
      int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0, QR_ECLEVEL_M);
  if (!code) {
    return QImage();
  }
  constexpr int quiet = 4;
  const int width = code->width;
  const int side = (width + 2 * quiet) * moduleSize;
  QImage image(side, side, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      if (code->data[y * width + x] & 1) {
        for (int dy = 0; dy < moduleSize; ++dy) {
          uchar *line = image.scanLine((y + quiet) * moduleSize + dy);
          for (int dx = 0; dx < moduleSize; ++dx) {
            line[(x + quiet) * moduleSize + dx] = 0;
          }
        }
      }
    }
  }
  QRcode_free(code);
  // One bit a pixel: the PDF writer keeps such pictures lossless, where it
  // would compress a grey one as a JPEG and blur the modules.
  return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

} // namespace reportengine
