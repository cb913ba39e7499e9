/*
 * Turns an SMS message into one GET request and judges the gateway's answer. A new object has no
 * request address, so setSMSMethod(1) must come before SendSMSMessage. The send joins the numbers
 * of the valid recipients to the query from FormatClickatellMessageBody and leaves the outcome in
 * the result code, description and response.
 */
#include "messaging/cls35SMSOutgoingEnvelopeHTTP.h"

#include "core/mod35Unicode.h"

#include <QStringList>

QString gSMSGatewaySendAddress = QStringLiteral("https://api.clickatell.com/http/sendmsg");
QString gSMSGatewayWebSite = QStringLiteral("https://www.clickatell.com");

cls35SMSOutgoingEnvelopeHTTP::cls35SMSOutgoingEnvelopeHTTP() {
  http_.setFollowRedirects(true);
  setTimeoutsMs(15000, 30000);
}

void cls35SMSOutgoingEnvelopeHTTP::setTimeoutsMs(int connectMs, int readMs) {
  http_.setConnectTimeoutMs(connectMs);
  http_.setReadTimeoutMs(readMs);
}

cls35SMSMessage &cls35SMSOutgoingEnvelopeHTTP::SMSMessage() {
  // Created on first use. setSMSMessage replaces the object, so a reference taken here must not be
  // kept across that call.
  if (!message_) {
    message_ = std::make_shared<cls35SMSMessage>();
  }
  return *message_;
}

void cls35SMSOutgoingEnvelopeHTTP::setSMSMethod(qint32 method) {
  // A number out of range, such as 2 or -1, becomes 0, which leaves no address to send to. The
  // globals are copied here, so a later change to them counts only from the next call.
  method_ = (method < 0 || method > 1) ? 0 : method;
  if (method_ == 1) {
    methodName_ = QStringLiteral("Clickatell");
    webSite_ = gSMSGatewayWebSite;
    requestAddress_ = gSMSGatewaySendAddress;
  } else {
    methodName_.clear();
    webSite_.clear();
    requestAddress_.clear();
  }
}

QString cls35SMSOutgoingEnvelopeHTTP::FormatSMSMethodMessageBody(const QString &) {
  return method_ == 1 ? FormatClickatellMessageBody() : QString();
}

QString cls35SMSOutgoingEnvelopeHTTP::FormatClickatellMessageBody() {
  const QString text = SMSMessage().MessageBody();
  const qsizetype n = text.size();
  const bool unicode = mod35Unicode::IsUnicodeText(text);
  qsizetype parts;
  // A text in several parts has less room in each: 160 plain characters are 1 part, 161 give (161
  // + 152) / 153 = 2 and 307 give 3. In Unicode 70 are 1 part and 71 give (71 + 66) / 67 = 2.
  if (unicode) {
    parts = n <= 70 ? 1 : (n + 66) / 67;
  } else {
    parts = n <= 160 ? 1 : (n + 152) / 153;
  }
  parts = qMin<qsizetype>(parts, 35);
  const QString value = unicode
                            ? mod35Unicode::TextToUnicodeHex(text) + QStringLiteral("&unicode=1")
                            : mdr::net::HttpClient::urlEncode(text);
  QStringList params;
  params << QStringLiteral("user=") + mdr::net::HttpClient::urlEncode(user_)
         << QStringLiteral("password=") + mdr::net::HttpClient::urlEncode(password_)
         << QStringLiteral("api_id=") + mdr::net::HttpClient::urlEncode(apiId_);
  const QString sender = SMSMessage().SenderID();
  if (!sender.isEmpty()) {
    params << QStringLiteral("from=") + mdr::net::HttpClient::urlEncode(sender);
  }
  params << QStringLiteral("mo=1") << QStringLiteral("concat=") + QString::number(parts)
         << QStringLiteral("text=") + value;
  return QLatin1Char('?') + params.join(QLatin1Char('&'));
}

QString cls35SMSOutgoingEnvelopeHTTP::withoutSecret(const QString &text) const {
  QString out = text;
  // Replacing an empty string would insert the stars throughout the text. The encoded form goes
  // first: with the password "%", replacing the raw form first would turn "%25" into "***25".
  if (!password_.isEmpty()) {
    out.replace(mdr::net::HttpClient::urlEncode(password_), QStringLiteral("***"));
    out.replace(password_, QStringLiteral("***"));
  }
  return out;
}

bool cls35SMSOutgoingEnvelopeHTTP::SendSMSMessage() {
  const QList<cls35SMSRecipient *> valid = SMSMessage().ValidRecipients();
  if (valid.isEmpty()) {
    resultCode_ = 0;
    resultDescription_ = QStringLiteral("No recipients added");
    return false;
  }
  QStringList numbers;
  for (const cls35SMSRecipient *r : valid) {
    numbers << r->MobilePhoneNumberDigits();
  }
  response_.clear();
  resultCode_ = 0;
  resultDescription_.clear();
  if (requestAddress_.isEmpty()) {
    resultDescription_ = QStringLiteral("No SMS gateway method set");
    return false;
  }
  const QString address = requestAddress_ + FormatClickatellMessageBody() + QStringLiteral("&to=") +
                          numbers.join(QLatin1Char(','));
  // Only an empty answer is tried again; an answer that reports an error ends the loop at once.
  for (int attempt = 0; attempt < kAttempts && response_.isEmpty(); ++attempt) {
    response_ = QString::fromUtf8(http_.get(address)).trimmed();
  }
  resultCode_ = http_.lastStatus();
  // The client's text may quote the request; the password never leaves.
  resultDescription_ = withoutSecret(http_.lastStatusText());
  // Four empty answers are no acceptance: the gateway answers every message
  // it takes with its message ID.
  return resultCode_ == 200 && !response_.isEmpty() && !response_.contains(QStringLiteral("ERR"));
}
