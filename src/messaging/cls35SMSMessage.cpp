/*
 * Keeps the recipients of one SMS message and hands them out as plain pointers that the message
 * continues to own. AddRecipients fills the list without duplicates, and BuildValidRecipients
 * filters it once, on the first request. In test mode the recipient lists and the body are
 * replaced by test values, while the stored ones stay untouched.
 */
#include "messaging/cls35SMSMessage.h"

#include "core/clsStrings.h"

QString gSMSTestPhoneNumber;

void cls35SMSRecipient::setMobilePhoneNumber(const QString &v) {
  number_ = v.trimmed();
  digits_ = gStrings().StripAllExceptDigits(number_);
}

void cls35SMSRecipient::Clear() {
  number_.clear();
  digits_.clear();
  email_.clear();
}

QString cls35SMSMessage::MessageBody() const {
  return test_ ? QStringLiteral("Test SMS") : body_;
}

// Replaces the test recipient on each call, so a pointer from an earlier test list is no longer
// valid.
QList<cls35SMSRecipient *> cls35SMSMessage::testList() {
  testRecipient_ = std::make_unique<cls35SMSRecipient>();
  testRecipient_->setMobilePhoneNumber(gSMSTestPhoneNumber);
  return {testRecipient_.get()};
}

QList<cls35SMSRecipient *> cls35SMSMessage::Recipients() {
  if (test_) {
    return testList();
  }
  QList<cls35SMSRecipient *> out;
  for (const auto &r : recipients_) {
    out << r.get();
  }
  return out;
}

QList<cls35SMSRecipient *> cls35SMSMessage::ValidRecipients() {
  if (test_) {
    return testList();
  }
  BuildValidRecipients();
  return valid_;
}

bool cls35SMSMessage::DoValidRecipientsExist() {
  BuildValidRecipients();
  return !valid_.isEmpty();
}

// From "555-0100, 5550100; n/a" one recipient results, with the number "555-0100".
void cls35SMSMessage::AddRecipients(const QString &numbers) {
  QString text = numbers;
  text.replace(QLatin1Char(','), QLatin1Char(';'));
  for (const QString &raw : text.split(QLatin1Char(';'))) {
    const QString piece = raw.trimmed();
    const QString digits = gStrings().StripAllExceptDigits(piece);
    if (digits.isEmpty()) {
      continue;
    }
    bool known = false;
    for (const auto &r : recipients_) {
      known = known || r->MobilePhoneNumberDigits() == digits;
    }
    if (known) {
      continue;
    }
    auto r = std::make_unique<cls35SMSRecipient>();
    r->setMobilePhoneNumber(piece);
    recipients_.push_back(std::move(r));
  }
}

void cls35SMSMessage::BuildValidRecipients() {
  if (validBuilt_) {
    return;
  }
  for (const auto &r : recipients_) {
    if (r->IsMobilePhoneNumberValid()) {
      valid_ << r.get();
    }
  }
  validBuilt_ = true;
}

// The test setting is kept.
void cls35SMSMessage::Clear() {
  sender_.clear();
  ClearRecipients();
  body_.clear();
}

void cls35SMSMessage::ClearRecipients() {
  // Emptied first because it points into the recipients destroyed next.
  valid_.clear();
  recipients_.clear();
  validBuilt_ = false;
}
