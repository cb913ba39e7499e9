#pragma once
// The recipients of a status-change notice: the recipient letters "A" to "N"
// of a status's settings turned into lists for one repair order and one
// channel: one list for the technicians, and one per language (English,
// French, Spanish) for the customer audience; on e-mail each split into To,
// CC and BCC. Lists are ";"-joined texts without spaces, empty for nobody.

#include "database/Ado.h"

#include <QString>

namespace mdrnotices {

// The channel words of the status's column names, in their fixed order.
enum NoticeChannel : int { chEmail = 0, chSMS = 1, chFax = 2 };
QString ChannelWord(int channel);

// Customer languages: CustLanguage "" English, "F" French, "S" Spanish.
enum NoticeLanguage : int { nlEnglish = 0, nlFrench = 1, nlSpanish = 2 };
constexpr int kLanguageCount = 3;
// The QueLanguage code of a language index.
QString LanguageCode(int language);
// The language index of a CustLanguage value; -1 for any other code.
int LanguageOfCode(const QString &code);

struct NoticeRecipientLists {
  QString techTo, techCC, techBCC;
  QString custTo[kLanguageCount], custCC[kLanguageCount], custBCC[kLanguageCount];
};

// order: the repair order's row with ROEstimatedBy, ROTechnician,
// ROSubcontractVendNo and ROReference1 to ROReference4; status: the whole
// status row; action: the action word. Raises the database's errors.
NoticeRecipientLists FindNoticeRecipients(qint32 roNo, const ado::Recordset &order,
                                          const ado::Recordset &status, int channel,
                                          const QString &action);

} // namespace mdrnotices
