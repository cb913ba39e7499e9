#include "messaging/MessageQueueRows.h"

#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"

namespace mdrqueue {

namespace {

QString textLiteral(const QString &value) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(value) + QLatin1Char('\'');
}

} // namespace

int RepairFormTypeOfLetter(QChar letter) {
  static const int types[] = {0, 1, 2, 3, 4, 6, 7, 8};
  const int i = letter.unicode() - 'A';
  return i >= 0 && i < 8 ? types[i] : -1;
}

// Each row is one INSERT of its own, committed at once; the values pass the
// dialect's quoting. (Bound text parameters reach MariaDB's ODBC driver with a
// trailing NUL character, so a list that fills its column would be refused
// and every other value stored one character too long.)
QueueRowWriter::QueueRowWriter(Channel channel) : channel_(channel) {}

QueueRowWriter::~QueueRowWriter() = default;

void QueueRowWriter::close() {}

void QueueRowWriter::insert(const QString &table, qint32 roNo, const QString &language,
                            const QStringList &columns, const QStringList &texts) {
  QStringList values = {QString::number(roNo), textLiteral(language), QString::number(mqsQueued),
                        QString::number(gSessionID)};
  for (const QString &t : texts) {
    values << textLiteral(t);
  }
  gShopConnection.Execute(QStringLiteral("INSERT INTO ") + table +
                          QStringLiteral(" (QueRONo,QueLanguage,QueStatus,SessionID,") +
                          columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                          values.join(QLatin1Char(',')) + QLatin1Char(')'));
}

void QueueRowWriter::add(qint32 roNo, const EmailRow &row) {
  insert(QStringLiteral("EmailQueue"), roNo, row.language,
         {QStringLiteral("QueEmailSubject"), QStringLiteral("QueEmailBody"),
          QStringLiteral("QueEmailTo"), QStringLiteral("QueEmailCC"), QStringLiteral("QueEmailBCC"),
          QStringLiteral("QueEmailForms")},
         {row.subject, row.body, row.to, row.cc, row.bcc, row.forms});
}

void QueueRowWriter::add(qint32 roNo, const SMSRow &row) {
  insert(QStringLiteral("SMSQueue"), roNo, row.language,
         {QStringLiteral("QueSMSBody"), QStringLiteral("QueSMSPhone")}, {row.body, row.phones});
}

void QueueRowWriter::add(qint32 roNo, const FaxRow &row) {
  insert(
      QStringLiteral("FaxQueue"), roNo, row.language,
      {QStringLiteral("QueFaxBody"), QStringLiteral("QueFaxPhone"), QStringLiteral("QueFaxForms")},
      {row.body, row.phones, row.forms});
}

} // namespace mdrqueue
