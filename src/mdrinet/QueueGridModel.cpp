/*
 * Feeds the process queue to a table view from a cached copy of one query. refresh() runs
 * QueueQuery() on gShopReadConnection, turns each record into a Row and swaps the finished list in
 * as one model reset. data(), rowOfProcess() and rowCount() read only that copy, so the cells stay
 * as they were until the next refresh() or clear(). The raw status and log status are kept in the
 * Row beside the captions, because the cell colours are chosen from the numbers.
 */
#include "mdrinet/QueueGridModel.h"

#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"

#include <QApplication>
#include <QPalette>
#include <QStringList>

namespace {

// Null and Empty are caught before CStr, so a blank field becomes an empty cell.
QString textOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? QString() : rt::CStr(v);
}
// A blank number reads as 0, which neither colour function maps to a colour.
int numberOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? 0 : rt::CLng(v);
}

const QColor kLightRed(255, 128, 128);
const QColor kLightYellow(255, 255, 128);
const QColor kLightGreen(128, 255, 128);

} // namespace

// refresh() reads the fields by position, so the order of this select list is a contract with it:
// the four undisplayed numbers come first, then the process ID and the captions. A non-empty
// gNoLockHint has to end in a space of its own, because WHERE is joined straight onto it.
QString QueueGridModel::QueueQuery() {
  using mod35General::SQLBrackets;
  using mod35General::SQLChoose;
  return QStringLiteral("SELECT IUQStatus,IUQLogLevel,IUQLogStatus,IUQProcessKey, IUQID AS ") +
         SQLBrackets(QStringLiteral("Process ID")) + QStringLiteral(",") +
         SQLChoose(QStringLiteral("IUQType"),
                   QStringLiteral(
                       "'Message Queue'|'Message Queue'|'Message Queue'|'Message "
                       "Queue'|'Unused'|'Scheduled PO'|"
                       "'Scheduled Report'|'Scheduled Import'|'Scheduled Export'|'Web Site'")) +
         QStringLiteral(" AS ") + SQLBrackets(QStringLiteral("Type")) +
         QStringLiteral(", IUQDesc AS Description, ") +
         SQLChoose(
             QStringLiteral("IUQStatus"),
             QStringLiteral(
                 "'Installing'|'Creating'|'Disabled'|'Configuring'|'Paused'|'Waiting'|'Running...'|"
                 "'Running...'|'Running...'|'Running'|'Run Once'|'Run Once'")) +
         QStringLiteral(" AS ") + SQLBrackets(QStringLiteral("Status")) +
         QStringLiteral(", IUQNextTime AS ") + SQLBrackets(QStringLiteral("Next Time")) +
         QStringLiteral(", IUQLastTime AS ") + SQLBrackets(QStringLiteral("Last Time")) +
         QStringLiteral(",IUQLastDuration AS Duration,") +
         SQLChoose(QStringLiteral("IUQLogLevel"),
                   QStringLiteral("'Minimal'|'Standard'|'Verbose'")) +
         QStringLiteral(" AS Logging ") + QStringLiteral("FROM VavarazoRozezuvQueue ") +
         gNoLockHint + QStringLiteral("WHERE (IUQType<>") + QString::number(0) +
         QStringLiteral(") ") + QStringLiteral("ORDER BY IUQStatus DESC,IUQNextTime,IUQType");
}

void QueueGridModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void QueueGridModel::refresh() {
  // The rows are gathered in a local list before the reset begins. If the query throws, rows_
  // still holds the previous queue and no reset is left half done. With no database open the list
  // stays empty, and the swap below clears the grid.
  QVector<Row> rows;
  if (gDatabaseFormat != dfNone) {
    // Errors reach the caller: the runner, a menu command or a dialog.
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(QueueQuery());
    for (; !rs.Eof(); rs.MoveNext()) {
      Row r;
      r.status = numberOf(rs.value(0));
      r.logLevel = numberOf(rs.value(1));
      r.logStatus = numberOf(rs.value(2));
      r.processKey = numberOf(rs.value(3));
      r.processID = numberOf(rs.value(4));
      r.type = textOf(rs.value(5));
      r.description = textOf(rs.value(6));
      r.statusText = textOf(rs.value(7));
      // The two times are kept as variants and become text only when data() is asked for them.
      r.nextTime = rs.value(8);
      r.lastTime = rs.value(9);
      r.duration = textOf(rs.value(10));
      r.logging = textOf(rs.value(11));
      rows.push_back(r);
    }
  }
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

// The row number holds only until the next refresh(), since the query sorts by status and next
// time and a process can move.
int QueueGridModel::rowOfProcess(int processID) const {
  for (int i = 0; i < rows_.size(); ++i) {
    if (rows_.at(i).processID == processID) {
      return i;
    }
  }
  return -1;
}

// The cases follow the raw IUQStatus number, not its caption. Status 6 gives light red, 7 light
// yellow and 9 light green, while 0, 1 and unknown numbers give an invalid colour, which data()
// passes on as no colour at all.
QColor QueueGridModel::StatusBackColor(int status) {
  switch (status) {
  case 2:
  case 6:
    return kLightRed;
  case 3:
  case 4:
  case 7:
  case 8:
  case 10:
    return kLightYellow;
  case 5:
  case 9:
  case 11:
    return kLightGreen;
  default:
    return QColor();
  }
}

QColor QueueGridModel::LogStatusBackColor(int logStatus) {
  return logStatus == 1 ? kLightRed : QColor();
}

int QueueGridModel::DescriptionWidthTwips(int gridWidthTwips) {
  // The description takes what is left after 9000 twips, but never less than 1000: a grid of 12000
  // gives 3000, one of 9500 gives 1000 rather than 500.
  return qMax(1000, gridWidthTwips - 9000);
}

// Description and Logging fall to the default and give 0; the description's width comes from
// DescriptionWidthTwips() instead.
int QueueGridModel::ColumnWidthTwips(int column) {
  switch (column) {
  case colProcessID:
    return 900;
  case colType:
    return 1400;
  case colStatus:
    return 900;
  case colNextTime:
  case colLastTime:
    return 1900;
  case colDuration:
    return 800;
  default:
    return 0;
  }
}

// The model is a flat table, so a valid parent, meaning a cell, has no children.
int QueueGridModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}
int QueueGridModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(colCount);
}

QVariant QueueGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) {
    return {};
  }
  const Row &r = rows_.at(index.row());
  // Both colour roles share one decision, so the text colour is set exactly where a back colour
  // is. Other cells return nothing and keep the view's own style.
  if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
    QColor back;
    if (index.column() == colDescription) {
      back = LogStatusBackColor(r.logStatus);
    } else if (index.column() == colStatus) {
      back = StatusBackColor(r.status);
    }
    if (!back.isValid()) {
      return {};
    }
    if (role == Qt::BackgroundRole) {
      return back;
    }
    return QApplication::palette().color(QPalette::WindowText);
  }
  if (role != Qt::DisplayRole) {
    return {};
  }
  // A blank time shows as an empty cell; other values go through CDate first, so the text is made
  // from a date whatever type the field arrived as.
  auto dateText = [](const rt::Variant &v) {
    return v.isNull() || v.isEmpty() ? QString() : rt::CStr(rt::Variant::fromDate(rt::CDate(v)));
  };
  switch (index.column()) {
  case colProcessID:
    // The ID is padded to three digits, so process 7 shows as 007.
    return rt::Format(rt::Variant(r.processID), QStringLiteral("000"));
  case colType:
    return r.type;
  case colDescription:
    return r.description;
  case colStatus:
    return r.statusText;
  case colNextTime:
    return dateText(r.nextTime);
  case colLastTime:
    return dateText(r.lastTime);
  case colDuration:
    return r.duration;
  case colLogging:
    return r.logging;
  default:
    return {};
  }
}

QVariant QueueGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return {};
  }
  static const QStringList heads = {QStringLiteral("Process ID"),  QStringLiteral("Type"),
                                    QStringLiteral("Description"), QStringLiteral("Status"),
                                    QStringLiteral("Next Time"),   QStringLiteral("Last Time"),
                                    QStringLiteral("Duration"),    QStringLiteral("Logging")};
  // The captions stand in the order of the Column enum, and a new column needs its entry at the
  // same place here.
  return section >= 0 && section < heads.size() ? QVariant(heads.at(section)) : QVariant();
}
