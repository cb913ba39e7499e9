#pragma once
// One recipient of an outgoing e-mail: its kind (RecipientTypeCode), address
// and name, the texts kept without surrounding spaces.
#include <QString>

// RecipientTypeCode: a smaller code is the stronger kind.
enum RecipientTypeCode : int { rtTo = 0, rtCC = 1, rtBCC = 2 };

class clsEmailRecipient {
public:
  QString EmailAddress() const { return address_; }
  void setEmailAddress(const QString &address) { address_ = address.trimmed(); }
  bool IsEmailAddressValid() const;
  QString RecipientName() const { return name_; }
  void setRecipientName(const QString &name) { name_ = name.trimmed(); }
  int RecipientType() const { return type_; }
  void setRecipientType(int type) { type_ = type; }
  void Clear();

private:
  int type_ = rtTo;
  QString address_;
  QString name_;
};
