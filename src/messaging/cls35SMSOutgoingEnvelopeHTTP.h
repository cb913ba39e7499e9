#pragma once
// Sends one SMS text message through the HTTP interface of the SMS gateway:
// the gateway account, the request and the outcome of the last send.
//
// Every value of the request is URL-encoded (an "&" or "=" in a password
// cannot end or add a parameter), and the request, which holds the
// password, is never written to a log or into a result text.
#include "messaging/cls35SMSMessage.h"
#include "platform/transfer/HttpClient.h"

#include <QString>
#include <memory>

// The gateway's send-message address and its public web site; configuration.
extern QString gSMSGatewaySendAddress;
extern QString gSMSGatewayWebSite;

class cls35SMSOutgoingEnvelopeHTTP {
public:
  cls35SMSOutgoingEnvelopeHTTP();

  QString ClickatellAPIID() const { return apiId_; }
  void setClickatellAPIID(const QString &v) { apiId_ = v.trimmed(); }
  QString ClickatellUserName() const { return user_; }
  void setClickatellUserName(const QString &v) { user_ = v.trimmed(); }
  QString ClickatellPassword() const { return password_; }
  void setClickatellPassword(const QString &v) { password_ = v.trimmed(); }
  cls35SMSMessage &SMSMessage();
  void setSMSMessage(std::shared_ptr<cls35SMSMessage> message) { message_ = std::move(message); }
  qint32 SMSMethod() const { return method_; }
  void setSMSMethod(qint32 method);
  QString SMSMethodName() const { return methodName_; }
  QString SMSMethodWebSite() const { return webSite_; }
  bool VerboseLog() const { return false; }
  qint32 ResultCode() const { return resultCode_; }
  QString ResultDescription() const { return resultDescription_; }
  QString Response() const { return response_; }

  QString FormatSMSMethodMessageBody(const QString &text);
  // "?" and the parameters up to the text; without the recipients.
  QString FormatClickatellMessageBody();
  // One request to all valid recipients; true when the gateway took it.
  bool SendSMSMessage();

  // The wait for the gateway, so a gateway that does not answer holds a
  // run for a bounded time only (four attempts of at most this each).
  void setTimeoutsMs(int connectMs, int readMs);

  static constexpr int kAttempts = 4;

private:
  QString withoutSecret(const QString &text) const;

  QString apiId_, user_, password_;
  std::shared_ptr<cls35SMSMessage> message_;
  qint32 method_ = 0;
  QString methodName_, webSite_, requestAddress_;
  qint32 resultCode_ = 0;
  QString resultDescription_, response_;
  mdr::net::HttpClient http_;
};
