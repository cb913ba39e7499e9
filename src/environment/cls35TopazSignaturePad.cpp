/*
 * Answers for a signature pad whose control is absent on this system. The installed check is the
 * base of the others: PrepareSigPlusControl asks it, and IsSignaturePadPluggedIn asks
 * PrepareSigPlusControl, so both give false. The operations leave the fields set through the
 * header as they are and give back an empty value, false or their own input.
 */
#include "environment/cls35TopazSignaturePad.h"

#include "environment/modMsgBox.h"

cls35TopazSignaturePad &cls35TopazSignaturePad::instance() {
  static cls35TopazSignaturePad p;
  return p;
}

bool cls35TopazSignaturePad::IsSigPlusControlInstalled(bool showMessage) {
  if (showMessage) {
    modMsgBox::MsgBox(
        QStringLiteral("Unable to find an installed Topaz® signature pad.") +
            QStringLiteral("\r\n") +
            QStringLiteral(
                "Please make sure it is properly installed and plugged in and try again."),
        modMsgBox::vbOKOnly);
  }
  return false;
}

bool cls35TopazSignaturePad::PrepareSigPlusControl() {
  // Asks without a message, so that IsSignaturePadPluggedIn shows its own text alone instead of
  // two boxes in a row.
  return IsSigPlusControlInstalled(false);
}

bool cls35TopazSignaturePad::IsSignaturePadPluggedIn(bool showMessage) {
  if (PrepareSigPlusControl()) {
    return true; // unreachable while no control exists
  }
  if (showMessage) {
    modMsgBox::MsgBox(QStringLiteral("Unable to find a connected Topaz® signature pad.") +
                          QStringLiteral("\r\n") +
                          QStringLiteral("Please make sure it is plugged in and try again."),
                      modMsgBox::vbOKOnly);
  }
  return false;
}

// Without the control nothing can be read or written: the data stay as they are.
void cls35TopazSignaturePad::DecryptSignatureData() {}
void cls35TopazSignaturePad::EncryptSignatureData() {}
QString cls35TopazSignaturePad::SignatureTimeStamp() {
  return QString();
}
QImage cls35TopazSignaturePad::GetSignaturePicture() {
  return QImage();
}
bool cls35TopazSignaturePad::SaveSignatureToJPG() {
  return false;
}

// The key plays no part: a caller that stores the result keeps exactly the text it passed in.
QString cls35TopazSignaturePad::QuickDecrypt(const QString &text, const QString &) {
  return text;
}
QString cls35TopazSignaturePad::QuickEncrypt(const QString &text, const QString &) {
  return text;
}
QString cls35TopazSignaturePad::QuickReEncrypt(const QString &text, const QString &,
                                               const QString &) {
  return text;
}
