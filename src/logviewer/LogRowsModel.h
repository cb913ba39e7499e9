#pragma once
// The browse grid's rows: the five shown columns of the log viewer over the
// rows of one browse query, plus the hidden key, type and details.

#include "database/Ado.h"

#include <QAbstractTableModel>
#include <QList>

namespace logviewer {

struct LogRow {
  qint32 logKey = 0;
  int errType = 0;
  QString details;
  qint32 processId = 0;
  rt::Variant dateTime;
  QString typeText;
  qint32 errNo = 0;
  QString message;
};

class LogRowsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { ColProcess = 0, ColDateTime, ColType, ColErrNo, ColMessage, ColumnCount };

  explicit LogRowsModel(QObject *parent = nullptr);

  // Replaces the rows by those of a browse recordset (from its first row).
  void load(ado::Recordset recordset);
  const QList<LogRow> &rows() const { return rows_; }
  // The row of a log key, or -1.
  int rowOfKey(qint32 logKey) const;

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  QList<LogRow> rows_;
};

} // namespace logviewer
