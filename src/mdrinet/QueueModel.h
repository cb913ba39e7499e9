#pragma once
// The process queue rows behind the main window's grid, with the back colour
// of the Description and Status cells worked out from the hidden columns.
#include "mdrinet/ShopSession.h"
#include <QAbstractTableModel>
#include <QColor>

namespace mdrinet {

struct QueueRow {
  int status = 0, logLevel = 0, logStatus = 0, processKey = 0, id = 0;
  QString type, description, statusText, nextTime, lastTime, duration, logging;
};

class QueueModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { colId, colType, colDescription, colStatus, colNext, colLast, colDuration, colLogging, colCount };
  using QAbstractTableModel::QAbstractTableModel;
  // The query of the grid for the open database.
  static QString QueueSQL();
  // Refills from the database; nothing when none is open.
  void refresh(ShopSession &s);
  int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : rows_.size(); }
  int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : colCount; }
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  const QueueRow &row(int r) const { return rows_.at(r); }
  int rowOfProcess(int id) const;
  // Back colour of a Status cell by status / of a Description cell by log
  // status; invalid: the grid's own.
  static QColor statusColour(int status);
  static QColor descriptionColour(int logStatus);

private:
  QList<QueueRow> rows_;
};
} // namespace mdrinet
