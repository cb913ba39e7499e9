#pragma once
// One outgoing SMS text message in memory: the text, the sender ID and the
// mobile numbers, with the list of the usable ones.
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class cls35SMSRecipient {
public:
  QString EmailAddress() const { return email_; }
  void setEmailAddress(const QString &v) { email_ = v.trimmed(); }
  bool IsMobilePhoneNumberValid() const { return !number_.isEmpty(); }
  QString MobilePhoneNumber() const { return number_; }
  // Keeps the trimmed text and its digits.
  void setMobilePhoneNumber(const QString &v);
  QString MobilePhoneNumberDigits() const { return digits_; }
  void Clear();

private:
  QString email_, number_, digits_;
};

// The number that test mode sends to; configuration.
extern QString gSMSTestPhoneNumber;

class cls35SMSMessage {
public:
  ~cls35SMSMessage() { ClearRecipients(); }
  bool DoValidRecipientsExist();
  QString MessageBody() const;
  void setMessageBody(const QString &v) { body_ = v; }
  QList<cls35SMSRecipient *> Recipients();
  QString SenderID() const { return sender_; }
  void setSenderID(const QString &v) { sender_ = v.trimmed(); }
  bool UseTestSettings() const { return test_; }
  void setUseTestSettings(bool v) { test_ = v; }
  QList<cls35SMSRecipient *> ValidRecipients();
  // Numbers separated by ";" or ","; pieces without digits and numbers
  // already present (by their digits) are skipped.
  void AddRecipients(const QString &numbers);
  void Clear();
  void ClearRecipients();

private:
  void BuildValidRecipients();
  QList<cls35SMSRecipient *> testList();

  QString body_, sender_;
  bool test_ = false;
  std::vector<std::unique_ptr<cls35SMSRecipient>> recipients_;
  QList<cls35SMSRecipient *> valid_;
  bool validBuilt_ = false;
  std::unique_ptr<cls35SMSRecipient> testRecipient_;
};
