#pragma once
// The lists of the custom options panel: a drop-down bound to the rows of a
// recordset, with a text part, several columns and rows of inactive
// accounts marked, which says when it is about to drop down (the account
// list reads its rows then).
#include "database/Ado.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QList>
#include <QStringList>

namespace customoptions {

// The rows of a recordset, copied when bound. A row whose "AcctInactive"
// column reads true is drawn on a light red background when inactiveRows
// is set.
class CustomOptionRowsModel : public QAbstractTableModel {
public:
  using QAbstractTableModel::QAbstractTableModel;
  void bind(const ado::Recordset &records, bool colourInactive);
  void clear();
  int column(const QString &name) const; // -1 when there is none
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  QStringList columns_;
  QList<QList<QString>> rows_;
  QList<bool> inactive_;
};

// A drop-down list of recordset rows with a text part: the text shows the
// list field of the chosen row, or any text the panel gives it. The drop-
// down shows the columns as a table.
class CustomOptionRowsCombo : public QComboBox {
  Q_OBJECT
public:
  explicit CustomOptionRowsCombo(QWidget *parent = nullptr);
  CustomOptionRowsModel *rows() const { return model_; }
  // Binds the rows and sizes the drop-down for `rowCount` rows: at most 10
  // shown, with a vertical scroll bar when there are more.
  void bind(const ado::Recordset &records, int rowCount, bool colourInactive);
  // Shows no rows and no text.
  void detach();
  // The column the text part shows, by name (the first when there is none).
  void setListField(const QString &name);
  QString listField() const { return listField_; }
  int dropDownRows() const { return maxVisibleItems(); }
  bool dropDownScrolls() const { return scrolls_; }
  // Columns left out of the drop-down (the account list's number and flag).
  void hideColumns(int count);
  void setText(const QString &text);
  QString text() const { return currentText(); }
  void showPopup() override;

signals:
  void aboutToDropDown();

private:
  CustomOptionRowsModel *model_;
  QString listField_;
  int hiddenColumns_ = 0;
  bool scrolls_ = false;
};

} // namespace customoptions
