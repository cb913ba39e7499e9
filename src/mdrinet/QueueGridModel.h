#pragma once
// The rows behind the main window's queue grid dbgQueue: one query of the
// process queue with the captions of type, status and log level worked out
// by the database, ordered as the runner sees urgency, plus the four columns
// the grid does not show (status, log level, log status, process key) that
// colour the Description and Status cells.

#include "core/Variant.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QVector>

class QueueGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The columns shown, in their order.
  enum Column {
    colProcessID,
    colType,
    colDescription,
    colStatus,
    colNextTime,
    colLastTime,
    colDuration,
    colLogging,
    colCount
  };

  struct Row {
    int status = 0;
    int logLevel = 0;
    int logStatus = 0;
    int processKey = 0;
    int processID = 0;
    QString type;
    QString description;
    QString statusText;
    rt::Variant nextTime;
    rt::Variant lastTime;
    QString duration;
    QString logging;
  };

  using QAbstractTableModel::QAbstractTableModel;

  // The grid's query in the open database's dialect.
  static QString QueueQuery();
  // Refills from gShopReadConnection (empty while no database is open).
  void refresh();
  void clear();
  const QVector<Row> &rows() const { return rows_; }
  // The row of a process, -1 when it is not listed.
  int rowOfProcess(int processID) const;

  // The back colour of a Status cell for a status, of a Description cell for
  // a log status; invalid: the grid's own style.
  static QColor StatusBackColor(int status);
  static QColor LogStatusBackColor(int logStatus);
  // The width of the description column for a grid width, both in twips.
  static int DescriptionWidthTwips(int gridWidthTwips);
  // The other columns' widths in twips (0: the grid's default).
  static int ColumnWidthTwips(int column);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

private:
  QVector<Row> rows_;
};
