/*
 * Holds the process queue as display-ready rows for a table view and for the console listing in
 * PrintQueue(). refresh() empties the list and refills it through the session's read connection,
 * converting times and captions to text at once, so data() only hands out stored strings. It fills
 * nothing in service mode or without an open database. Cell colours are worked out on request from
 * the status numbers kept in each row.
 */
#include "mdrinet/QueueModel.h"
#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/mod35General.h"
#include <QApplication>
#include <QPalette>
#include "environment/DesktopHooks.h"

namespace mdrinet {

// The select list and refresh() must change together, since the fields are read by position 0 to
// 11. Higher status numbers sort first, then the earlier next time. The hint is followed directly
// by WHERE, so a non-empty one must end in a space.
QString QueueModel::QueueSQL() {
  return QStringLiteral("SELECT IUQStatus,IUQLogLevel,IUQLogStatus,IUQProcessKey, IUQID AS ") + SQLBrackets(QStringLiteral("Process ID")) +
         QStringLiteral(",") +
         SQLChoose(QStringLiteral("IUQType"), QStringLiteral("'Message Queue'|'Message Queue'|'Message Queue'|'Message Queue'|'Unused'|'Scheduled PO'|'Scheduled Report'|'Scheduled Import'|'Scheduled Export'|'Web Site'")) +
         QStringLiteral(" AS ") + SQLBrackets(QStringLiteral("Type")) + QStringLiteral(", IUQDesc AS Description, ") +
         SQLChoose(QStringLiteral("IUQStatus"), QStringLiteral("'Installing'|'Creating'|'Disabled'|'Configuring'|'Paused'|'Waiting'|'Running...'|'Running...'|'Running...'|'Running'|'Run Once'|'Run Once'")) +
         QStringLiteral(" AS ") + SQLBrackets(QStringLiteral("Status")) + QStringLiteral(", IUQNextTime AS ") +
         SQLBrackets(QStringLiteral("Next Time")) + QStringLiteral(", IUQLastTime AS ") + SQLBrackets(QStringLiteral("Last Time")) +
         QStringLiteral(",IUQLastDuration AS Duration,") + SQLChoose(QStringLiteral("IUQLogLevel"), QStringLiteral("'Minimal'|'Standard'|'Verbose'")) +
         QStringLiteral(" AS Logging FROM VavarazoRozezuvQueue ") + gNoLockHint +
         QStringLiteral("WHERE (IUQType<>0) ORDER BY IUQStatus DESC,IUQNextTime,IUQType");
}

// CStr is reached only for values that are not Null; a Null field gives an empty string.
static QString text(const rt::Variant &v) {
  return v.isNull() ? QString() : rt::CStr(v);
}

void QueueModel::refresh(ShopSession &s) {
  beginResetModel();
  rows_.clear();
  // All three conditions are needed for a fill: desktop mode, a known database format and an open
  // session. When one fails, the reset still completes and the model is left empty.
  if (!gRunningAsService && gDatabaseFormat != dfNone && s.isOpen()) {
    ado::Recordset rs = s.readConnection.OpenReadOnly(QueueSQL());
    while (!rs.Eof()) {
      QueueRow r;
      r.status = rt::CLng(rs.value(0));
      r.logLevel = rt::CLng(rs.value(1));
      r.logStatus = rt::CLng(rs.value(2));
      r.processKey = rt::CLng(rs.value(3));
      r.id = rt::CLng(rs.value(4));
      r.type = text(rs.value(5));
      r.description = text(rs.value(6));
      r.statusText = text(rs.value(7));
      r.nextTime = text(rs.value(8));
      r.lastTime = text(rs.value(9));
      r.duration = text(rs.value(10));
      r.logging = text(rs.value(11));
      rows_.append(r);
      rs.MoveNext();
    }
  }
  endResetModel();
}

// Gives the first match or -1. The sort order can change with each refresh, so look the row up
// again afterwards instead of keeping the number.
int QueueModel::rowOfProcess(int id) const {
  for (int i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == id) {
      return i;
    }
  }
  return -1;
}

// Works on the raw status number: 2 gives light red, 3 light yellow, 5 light green. Numbers
// without a case, such as 0 and 1, give an invalid colour, which data() turns into an empty
// answer.
QColor QueueModel::statusColour(int st) {
  switch (st) {
  case 2: case 6: return QColor(255, 128, 128);
  case 3: case 4: case 7: case 8: case 10: return QColor(255, 255, 128);
  case 5: case 9: case 11: return QColor(128, 255, 128);
  default: return QColor();
  }
}
// Only log status 1 marks the description, in light red.
QColor QueueModel::descriptionColour(int logStatus) {
  return logStatus == 1 ? QColor(255, 128, 128) : QColor();
}

QVariant QueueModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) {
    return {};
  }
  const QueueRow &r = rows_[index.row()];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
    // Pads with zeros to at least three digits in base 10: 7 becomes 007, while 1234 stays whole.
    case colId: return QStringLiteral("%1").arg(r.id, 3, 10, QLatin1Char('0'));
    case colType: return r.type;
    case colDescription: return r.description;
    case colStatus: return r.statusText;
    case colNext: return r.nextTime;
    case colLast: return r.lastTime;
    case colDuration: return r.duration;
    case colLogging: return r.logging;
    }
  }
  // Only the Description and Status columns can set a colour here. Where one is set, the
  // foreground role answers with the palette's window text colour, so text and background are
  // changed together.
  if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
    QColor c;
    if (index.column() == colDescription) c = descriptionColour(r.logStatus);
    if (index.column() == colStatus) c = statusColour(r.status);
    if (!c.isValid()) return {};
    if (role == Qt::BackgroundRole) return c;
    return QApplication::palette().color(QPalette::WindowText);
  }
  return {};
}

QVariant QueueModel::headerData(int section, Qt::Orientation o, int role) const {
  static const char *names[] = {"Process ID", "Type", "Description", "Status", "Next Time", "Last Time", "Duration", "Logging"};
  // The bound on section keeps the index inside names, which must hold one entry for each column
  // before colCount. Row headers and other roles go to the base class, which numbers the rows from
  // 1.
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < colCount) {
    return QString::fromLatin1(names[section]);
  }
  return QAbstractTableModel::headerData(section, o, role);
}
} // namespace mdrinet
