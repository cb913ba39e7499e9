/*
 * Records who changed what in the shop database. AddEditHistory writes a view or edit entry with
 * an optional detail row, but only when the matching global option is on. AddRepairOrderChange
 * builds a readable line through RepairOrderChangeText, appends it to the order's notes and adds a
 * row to ROChanges in the same transaction. Look-ups of statuses use the read connection when it
 * is open, while writes go through gShopConnection.
 */
#include "shopenv/mod35History.h"

#include "database/DatabaseGlobals.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35General.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35Security.h"

namespace mod35General {

namespace {

ado::Connection &readConnection() {
  return gShopReadConnection.IsOpen() ? gShopReadConnection : gShopConnection;
}

rt::Variant serverNow() {
  return rt::Variant::fromDate(GetServerNow());
}

// The cut comes before the trim, so the result can be shorter than length: "abcd efgh" cut to 5 is
// "abcd " and ends as "abcd".
QString shortened(const QString &text, int length) {
  return text.left(length).trimmed();
}

QString captionOfLetter(const QString &letter) {
  ado::Recordset rs = readConnection().OpenReadOnly(
      QStringLiteral("SELECT StaCustomCaption FROM Statuses ") + gNoLockHint +
      QStringLiteral("WHERE StaLetter='") + QuoteSQLText(letter, -1) + QStringLiteral("'"));
  // A status the shop no longer has reads with an empty caption: the change
  // itself is still worth its note.
  if (rs.Eof())
    return QString();
  return rt::TextOf(rs.value(0));
}

// A status number turned into its letter; the caption comes with it. An
// unknown number keeps its digits and gets an empty caption.
QString letterOfNumber(const QString &number, QString *caption) {
  // Blanks around the number are accepted. Text such as "x" raises an error here, before any
  // statement is run. A number that Statuses lacks comes back in plain form, so "007" reads "7".
  bool ok = false;
  const qint32 n = number.trimmed().toInt(&ok);
  if (!ok)
    throw ado::Error(ado::ErrMissingValue,
                     QStringLiteral("The status number is not a whole number"));
  ado::Recordset rs = readConnection().OpenReadOnly(
      QStringLiteral("SELECT StaLetter,StaCustomCaption FROM Statuses ") + gNoLockHint +
      QStringLiteral("WHERE StaNumber=") + QString::number(n));
  if (rs.Eof()) {
    caption->clear();
    return QString::number(n);
  }
  *caption = rt::TextOf(rs.value(1));
  return rt::TextOf(rs.value(0));
}

} // namespace

// Action "V" is governed by the view option and every other action by the edit option. A missing,
// empty or false option means that nothing is written.
void AddEditHistory(const QString &formType, qint32 formNumber, const QString &action,
                    const QString &detail) {
  const QString option = action == QLatin1String("V") ? QStringLiteral("UserViewHistoryLogging")
                                                      : QStringLiteral("UserEditHistoryLogging");
  const rt::Variant on = mod35Security::GetGlobalSetting(option, rt::Variant(false));
  if (on.isNull() || on.isEmpty() || !rt::CBool(on))
    return;
  // Key 0 is asked for only to get a recordset with the right columns to add to; the new row's key
  // is read back from the connection further down.
  ado::Recordset rs = gShopConnection.OpenKeyset(
      QStringLiteral("SELECT EdHKey,EdHFormType,EdHFormNo,EdHAction,EdHUser,EdHTime FROM "
                     "EditHistory WHERE EdHKey=0"));
  rs.AddNew();
  rs.setValue(QStringLiteral("EdHFormType"), rt::Variant(formType));
  rs.setValue(QStringLiteral("EdHFormNo"), rt::Variant(formNumber));
  rs.setValue(QStringLiteral("EdHAction"), rt::Variant(action));
  rs.setValue(QStringLiteral("EdHUser"), rt::Variant(gCurrentUserName));
  rs.setValue(QStringLiteral("EdHTime"), serverNow());
  rs.Update();
  rs.Close();
  // Read straight after the insert and before the detail row goes in on the same connection,
  // because this key ties the detail to its entry.
  const qint32 key = rt::CLng(GetNewIdentity(gShopConnection));
  if (detail.isEmpty())
    return;
  ado::Recordset d = gShopConnection.OpenKeyset(
      QStringLiteral("SELECT EdHKey,EdHDetail FROM EditHistoryDetails WHERE EdHKey=0"));
  d.AddNew();
  d.setValue(QStringLiteral("EdHKey"), rt::Variant(key));
  d.setValue(QStringLiteral("EdHDetail"), rt::Variant(shortened(detail, 30)));
  d.Update();
  d.Close();
}

// For "N" the two values are overwritten with the status letters, so the caller must pass
// variables it can afford to lose. With 1 standing for letter O, caption Open, and 2 for C,
// caption Closed, the text is "Changed Status from O-Open to C-Closed" and the variables end as O
// and C. Other types leave the values alone, and an unknown type gives an empty text.
QString RepairOrderChangeText(const QString &changeType, QString &oldValue, QString &newValue) {
  if (changeType == QLatin1String("S")) {
    const QString oldCaption = captionOfLetter(oldValue);
    const QString newCaption = captionOfLetter(newValue);
    return QStringLiteral("Changed Status from ") + oldValue + QStringLiteral("-") + oldCaption +
           QStringLiteral(" to ") + newValue + QStringLiteral("-") + newCaption;
  }
  if (changeType == QLatin1String("N")) {
    QString oldCaption, newCaption;
    oldValue = letterOfNumber(oldValue, &oldCaption);
    newValue = letterOfNumber(newValue, &newCaption);
    return QStringLiteral("Changed Status from ") + oldValue + QStringLiteral("-") + oldCaption +
           QStringLiteral(" to ") + newValue + QStringLiteral("-") + newCaption;
  }
  if (changeType == QLatin1String("B"))
    return QStringLiteral("Changed ") +
           rt::CStr(mod35CustomCaptions::GetCustomCaption(
               QStringLiteral("Storage Bin"),
               QStringLiteral("Field: Repair Orders: Storage Bin"))) +
           QStringLiteral(" from ") + oldValue + QStringLiteral(" to ") + newValue;
  if (changeType == QLatin1String("R"))
    return QStringLiteral("Changed Repair Technician from ") + oldValue + QStringLiteral(" to ") +
           newValue;
  if (changeType == QLatin1String("E"))
    return QStringLiteral("Changed Estimating Technician from ") + oldValue +
           QStringLiteral(" to ") + newValue;
  if (changeType == QLatin1String("D"))
    return QStringLiteral("Changed Detail Step Technician from ") + oldValue +
           QStringLiteral(" to ") + newValue;
  return QString();
}

void AddRepairOrderChange(qint32 repairOrderNumber, const QString &changeType,
                          const QString &oldValue, const QString &newValue) {
  // The values are compared as passed in, before numbers become letters or empty names get their
  // placeholder. An unchanged value leaves no trace at all.
  if (oldValue == newValue)
    return;
  // Working copies, because the placeholder and the status letters replace the caller's values in
  // both the note and the change row.
  QString from = oldValue;
  QString to = newValue;
  if (changeType == QLatin1String("R") || changeType == QLatin1String("E") ||
      changeType == QLatin1String("D")) {
    if (from.isEmpty())
      from = QStringLiteral("[Nothing]");
    if (to.isEmpty())
      to = QStringLiteral("[Nothing]");
  }
  // Every look-up happens before anything is written.
  const QString change = RepairOrderChangeText(changeType, from, to);
  const QString line = rt::TextOf(serverNow()) + QLatin1Char('\t') + gCurrentUserName +
                       QLatin1Char('\t') + change + QStringLiteral("\r\n");
  // By now the status numbers have been turned into letters, so an "N" change is stored exactly
  // like an "S" change.
  const QString type = changeType == QLatin1String("N") ? QStringLiteral("S") : changeType;

  // The note and the change row go together or not at all.
  const bool own = !gShopConnection.InTransaction();
  // Inside a caller's transaction nothing is begun, committed or rolled back here; the caller
  // decides, and learns of a failure from the exception thrown on.
  if (own)
    gShopConnection.BeginTrans();
  try {
    ado::Recordset ro = gShopConnection.OpenKeyset(
        QStringLiteral("SELECT RONo,ROChanges,ROExportRecordChanged,RODateRecordUpdated FROM "
                       "RepairOrders WHERE RONo=") +
        QString::number(repairOrderNumber));
    // When the repair order does not exist its note is skipped, but the change row below is still
    // added.
    if (!ro.Eof()) {
      ro.setValue(QStringLiteral("ROExportRecordChanged"), rt::Variant(true));
      ro.setValue(QStringLiteral("RODateRecordUpdated"), serverNow());
      // The new line goes after the existing notes, so the oldest change stays on top. Each line
      // ends with its own line break, which keeps the next one apart.
      ro.setValue(QStringLiteral("ROChanges"),
                  rt::Variant(rt::TextOf(ro.value(QStringLiteral("ROChanges"))) + line));
      ro.Update();
    }
    ro.Close();
    ado::Recordset chg = gShopConnection.OpenKeyset(QStringLiteral(
        "SELECT RONo,ChgDateTime,ChgUser,ChgType,ChgFrom,ChgTo FROM ROChanges WHERE ChgKey=0"));
    chg.AddNew();
    chg.setValue(QStringLiteral("RONo"), rt::Variant(repairOrderNumber));
    chg.setValue(QStringLiteral("ChgDateTime"), serverNow());
    chg.setValue(QStringLiteral("ChgUser"), rt::Variant(gCurrentUserName));
    chg.setValue(QStringLiteral("ChgType"), rt::Variant(type));
    chg.setValue(QStringLiteral("ChgFrom"), rt::Variant(shortened(from, 20)));
    chg.setValue(QStringLiteral("ChgTo"), rt::Variant(shortened(to, 20)));
    chg.Update();
    chg.Close();
    if (own)
      gShopConnection.CommitTrans();
  } catch (...) {
    if (own)
      gShopConnection.RollbackTrans();
    throw;
  }
}

} // namespace mod35General
