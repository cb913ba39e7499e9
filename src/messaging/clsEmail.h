#pragma once
// The address rule of the e-mail message model: one "@", a local part and a
// dotted domain without empty pieces, and only the letters, digits and
// "@-._" characters. The same rule as mod35Comm's address check, which it
// hands on to. No state; one shared instance.
#include <QString>

class clsEmail {
public:
  bool IsEmailAddressValid(const QString &address) const;
  // The text without surrounding spaces and a leading "mailto:", keeping
  // only the characters an address may hold.
  QString StripAllExceptEmailAddressChars(const QString &text) const;
};

clsEmail &gEmail();
