#pragma once
// Stored signatures from the shop's signature pad. The pad's control and its
// signature-text format belong to the pad's maker and have no counterpart on
// this system, so the pad control is never installed here: every operation
// behaves as it does on a workstation without the control (nothing is drawn,
// the quick operations hand their input back, and the two checks can say so).

#include <QImage>
#include <QString>

class cls35TopazSignaturePad {
public:
  static cls35TopazSignaturePad &instance(); // g35TopazSignaturePad

  void setEncryptedSignatureData(const QString &v) { encrypted_ = v; }
  QString EncryptedSignatureData() const { return encrypted_; }
  void setEncryptionKey(const QString &v) { key_ = v; }
  QString EncryptionKey() const { return key_; }
  void setJPGFilename(const QString &v) { jpgFile_ = v; }
  QString JPGFilename() const { return jpgFile_; }
  void setJPGHeightInches(float v) { jpgHeight_ = v; }
  float JPGHeightInches() const { return jpgHeight_; }
  void setJPGWidthInches(float v) { jpgWidth_ = v; }
  float JPGWidthInches() const { return jpgWidth_; }
  void setUnencryptedSignatureData(const QString &v) { unencrypted_ = v; }
  QString UnencryptedSignatureData() const { return unencrypted_; }

  QString SignatureTimeStamp();
  void DecryptSignatureData();
  void EncryptSignatureData();
  QImage GetSignaturePicture(); // null image: none
  bool IsSignaturePadPluggedIn(bool showMessage);
  bool IsSigPlusControlInstalled(bool showMessage);
  QString QuickDecrypt(const QString &text, const QString &key);
  QString QuickEncrypt(const QString &text, const QString &key);
  QString QuickReEncrypt(const QString &text, const QString &oldKey, const QString &newKey);
  bool SaveSignatureToJPG();

  // The key handed to a pad: the caller's key padded with "0" or cut to 16.
  static QString PadKey(const QString &key) {
    return (key + QString(16, QLatin1Char('0'))).left(16);
  }

private:
  bool PrepareSigPlusControl();

  QString encrypted_, unencrypted_, key_, jpgFile_;
  float jpgWidth_ = 2.5f, jpgHeight_ = 0.5f;
};
