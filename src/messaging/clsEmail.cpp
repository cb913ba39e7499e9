/*
 * Hands both address functions on to mod35Comm unchanged and creates the shared object at the
 * first gEmail() call.
 */
#include "messaging/clsEmail.h"

#include "messaging/mod35Comm.h"

bool clsEmail::IsEmailAddressValid(const QString &address) const {
  return mod35Comm::IsValidEmailAddress(address);
}

QString clsEmail::StripAllExceptEmailAddressChars(const QString &text) const {
  return mod35Comm::StripAllExceptEmailChars(text);
}

clsEmail &gEmail() {
  static clsEmail instance;
  return instance;
}
