/*
 * Keeps the result of one browse query in memory and serves it to a Qt table view. load copies the
 * recordset into rows_ between the model reset calls; from then on data, rowOfKey and rowCount
 * read that list, not the database. The key, type number and details travel with a row without a
 * column of their own, and the type number picks the colour of the Type cell.
 */
#include "logviewer/LogRowsModel.h"

#include "logviewer/LogViewerLogic.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QPalette>

namespace logviewer {

namespace {

QString textOf(const rt::Variant &v) {
  return (v.isNull() || v.isEmpty()) ? QString() : rt::CStr(v);
}

// Null and empty become 0, which data shows as a blank in the Err No column and typeColor leaves
// uncoloured.
qint32 longOf(const rt::Variant &v) {
  return (v.isNull() || v.isEmpty()) ? 0 : rt::CLng(v);
}

} // namespace

LogRowsModel::LogRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

// A closed or empty recordset leaves the model empty. The list may change only between the two
// reset calls, because attached views drop their old indexes there.
void LogRowsModel::load(ado::Recordset rs) {
  beginResetModel();
  rows_.clear();
  if (rs.IsOpen() && rs.RecordCount() > 0) {
    rs.MoveFirst();
    while (!rs.Eof()) {
      LogRow r;
      // The names read here are the column names and aliases written by LogViewerLogic::browseSql,
      // so the two must change together.
      r.logKey = longOf(rs.value(QStringLiteral("LogKey")));
      r.errType = longOf(rs.value(QStringLiteral("LogErrType")));
      r.details = textOf(rs.value(QStringLiteral("LogDetails")));
      r.processId = longOf(rs.value(QStringLiteral("Process ID")));
      r.dateTime = rs.value(QStringLiteral("LogDateTime"));
      r.typeText = textOf(rs.value(QStringLiteral("Type")));
      r.errNo = longOf(rs.value(QStringLiteral("Err No")));
      r.message = textOf(rs.value(QStringLiteral("Message")));
      rows_.append(r);
      rs.MoveNext();
    }
  }
  endResetModel();
}

int LogRowsModel::rowOfKey(qint32 logKey) const {
  for (int i = 0; i < rows_.size(); ++i) {
    if (rows_[i].logKey == logKey) {
      return i;
    }
  }
  return -1;
}

int LogRowsModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int LogRowsModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant LogRowsModel::data(const QModelIndex &index, int role) const {
  // An index kept from before a shorter load gets no value instead of a read past the list.
  if (!index.isValid() || index.row() >= rows_.size()) {
    return {};
  }
  const LogRow &r = rows_[index.row()];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
    case ColProcess:
      return rt::Format(rt::Variant(r.processId), QStringLiteral("000"));
    case ColDateTime:
      return textOf(r.dateTime);
    case ColType:
      return r.typeText;
    case ColErrNo:
      return r.errNo == 0 ? QString() : QString::number(r.errNo);
    case ColMessage:
      return r.message;
    default:
      return {};
    }
  }
  if (role == Qt::FontRole && index.column() == ColDateTime) {
    QFont f;
    f.setBold(true);
    return f;
  }
  if (index.column() == ColType) {
    // The colour follows errType, not the text; type 0 has none, so both roles fall through to the
    // view's defaults.
    const auto colour = LogViewerLogic::typeColor(r.errType);
    if (colour && role == Qt::BackgroundRole) {
      return QBrush(*colour);
    }
    if (colour && role == Qt::ForegroundRole) {
      return QBrush(QApplication::palette().color(QPalette::WindowText));
    }
  }
  return {};
}

QVariant LogRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  switch (section) {
  case ColProcess:
    return QStringLiteral("Process ID");
  case ColDateTime:
    return QStringLiteral("Date/Time");
  case ColType:
    return QStringLiteral("Type");
  case ColErrNo:
    return QStringLiteral("Err No");
  case ColMessage:
    return QStringLiteral("Message");
  default:
    return {};
  }
}

} // namespace logviewer
