#pragma once
// MD5 digest of a text as 32 lower-case hexadecimal digits. The digest runs on
// one byte per character (the low byte of the UTF-16 code), which is what the
// pages that check these digests were always given; it is not a UTF-8 digest.

#include <QString>

class cls35MD5 {
public:
  QString MD5(const QString &text) const;
};
