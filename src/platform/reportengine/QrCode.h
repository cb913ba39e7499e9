#pragma once
#include <QImage>
#include <QString>

namespace reportengine {

// The QR code of a text (UTF-8, error correction level M) as a black and
// white picture with a quiet zone of four modules, each module moduleSize
// pixels wide; a null picture when the text is too long for a QR code.
QImage qrCodeImage(const QString &text, int moduleSize = 4);

} // namespace reportengine
