#pragma once
// A shop for the message queue tests: the form printing fixture's shop (a
// repair order, the form templates, fake printers), the e-mail channel set to
// the SMTP test peer, queue rows written as the product writes them and the
// peer's mailbox read back.
#include "../printing/PrintFixture.h"
#include "ShopFaultRun.h"
#include "app/ProcessHost.h"
#include "messagequeues/mod35MessageQueues.h"
#include "platform/mail/MimeMessage.h"
#include "shopenv/mod35Security.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <functional>

namespace queuetest {

// Lets a test act where the run lets window events through.
using HookHost = mdrtest::HookHost;

struct Row {
  int status = 1;
  qint32 roNo = 0;
  QString to, cc, bcc, subject, body, forms, attachments;
  qint32 sessionId = -2; // -2: this program's session
};

inline QString literal(const QString &v) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(v) + QLatin1Char('\'');
}

inline qint32 addRow(const Row &r) {
  gShopConnection.Execute(
      QStringLiteral("INSERT INTO EmailQueue (QueStatus,QueRONo,QueLanguage,SessionID,"
                     "QueEmailSubject,QueEmailTo,QueEmailCC,QueEmailBCC,QueEmailBody,QueEmailForms,"
                     "QueEmailAttachments) VALUES (") +
      QString::number(r.status) + QLatin1Char(',') + QString::number(r.roNo) +
      QStringLiteral(",'',") + QString::number(r.sessionId == -2 ? gSessionID : r.sessionId) +
      QLatin1Char(',') + literal(r.subject) + QLatin1Char(',') + literal(r.to) + QLatin1Char(',') +
      literal(r.cc) + QLatin1Char(',') + literal(r.bcc) + QLatin1Char(',') + literal(r.body) +
      QLatin1Char(',') + literal(r.forms) + QLatin1Char(',') + literal(r.attachments) +
      QLatin1Char(')'));
  ado::Recordset rs =
      gShopConnection.OpenReadOnly(QStringLiteral("SELECT MAX(QueKey) FROM EmailQueue"));
  return rt::CLng(rs.value(0));
}

// QueStatus and SessionID of a row; status -1 when the row is gone.
inline std::pair<int, int> rowState(qint32 key) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT QueStatus,SessionID FROM EmailQueue WHERE QueKey=") +
      QString::number(key));
  if (rs.Eof()) {
    return {-1, 0};
  }
  return {rt::CLng(rs.value(0)), rt::CLng(rs.value(1))};
}

inline QString notesOf(qint32 roNo) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT ROPrivateNotes FROM RepairOrders WHERE RONo=") +
      QString::number(roNo));
  return rs.Eof() ? QString() : rt::TextOf(rs.value(0));
}

// The messages in the peer's mailbox whose subject (or, for a fax, which has
// none, the text) holds the token.
inline QList<mdr::mail::ParsedMail> received(const QString &token) {
  QList<mdr::mail::ParsedMail> out;
  QDir d(mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR") + QStringLiteral("/new"));
  for (const QString &f : d.entryList(QDir::Files)) {
    QFile file(d.filePath(f));
    if (!file.open(QIODevice::ReadOnly)) {
      continue;
    }
    mdr::mail::ParsedMail p;
    if (mdr::mail::parseMail(file.readAll(), p) &&
        (p.subject.contains(token) || (p.subject.isEmpty() && p.bodyText.contains(token)))) {
      out << p;
    }
  }
  return out;
}

inline QString token() {
  return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Opens the shop and points the e-mail channel at the SMTP peer; false
// (with a reason) when the peer is not running.
inline bool openShop(printtest::Shop &shop, int format, QString *skip) {
  if (mdrtest::peerEnv("MDR_PEER_SMTP_PORT").isEmpty()) {
    *skip = QStringLiteral("SMTP test peer not running (MDR_PEER_SMTP_* not set)");
    return false;
  }
  if (format == dfMySQL && !apptest::haveMySql()) {
    *skip = QStringLiteral("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    return false;
  }
  shop.open(format);
  gShopReadConnection = gShopConnection;
  gEmailMethod = 2;
  gEmailSMTPServers = QStringLiteral("127.0.0.1");
  gEmailSMTPPort = mdrtest::peerEnv("MDR_PEER_SMTP_PORT").toInt();
  gEmailSSLType = 0;
  gEmailESMTPAuthentication = false;
  gEmailSMTPReplyEmail = QStringLiteral("queue@shop.example");
  gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
  gShopConnection.Execute(QStringLiteral("DELETE FROM EmailQueue"));
  return true;
}

#define QUEUE_OPEN(shop, format)                                                                   \
  do {                                                                                             \
    QString skip_;                                                                                 \
    if (!queuetest::openShop((shop), (format), &skip_))                                            \
      QSKIP(qPrintable(skip_));                                                                    \
  } while (0)

} // namespace queuetest
