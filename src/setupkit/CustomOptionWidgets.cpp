/*
 * Copies the rows of a recordset into a table model as text and shows them in an editable combo
 * box, whose text may differ from the field of the chosen row. A bind replaces columns, rows and
 * inactive marks together, then settles the text column, the hidden columns and the drop-down's
 * size. The combo box silences its own signals while it rebinds, so listeners do not take a refill
 * for a choice.
 */
#include "setupkit/CustomOptionWidgets.h"

#include "core/clsMath.h"
#include "setupkit/CustomOptionLists.h"

#include <QColor>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableView>

namespace customoptions {

// --- Rows model.

void CustomOptionRowsModel::bind(const ado::Recordset &records, bool colourInactive) {
  beginResetModel();
  columns_.clear();
  rows_.clear();
  inactive_.clear();
  if (records.IsOpen()) {
    for (int c = 0; c < records.FieldCount(); ++c) {
      columns_ << records.Field(c).name;
    }
    const int inactive = colourInactive ? records.FieldIndex(QStringLiteral("AcctInactive")) : -1;
    // The walk moves a clone, which has a position of its own, so the caller's recordset stays on
    // its row.
    ado::Recordset copy = records.Clone();
    for (; !copy.Eof(); copy.MoveNext()) {
      QList<QString> row;
      for (int c = 0; c < columns_.size(); ++c) {
        row << rt::TextOf(copy.value(c));
      }
      // rows_ and inactive_ grow in step, because data() reads both with the same row number.
      rows_ << row;
      // A missing flag counts as an active account.
      inactive_ << (inactive >= 0 && gMath().ToBoolean(copy.value(inactive)));
    }
  }
  endResetModel();
}

void CustomOptionRowsModel::clear() {
  beginResetModel();
  columns_.clear();
  rows_.clear();
  inactive_.clear();
  endResetModel();
}

int CustomOptionRowsModel::column(const QString &name) const {
  for (int c = 0; c < columns_.size(); ++c) {
    if (columns_.at(c).compare(name, Qt::CaseInsensitive) == 0) {
      return c;
    }
  }
  return -1;
}

int CustomOptionRowsModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int CustomOptionRowsModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant CustomOptionRowsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size()) {
    return QVariant();
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    return rows_.at(index.row()).at(index.column());
  }
  if (role == Qt::BackgroundRole && inactive_.at(index.row())) {
    return QColor(255, 192, 192);
  }
  return QVariant();
}

QVariant CustomOptionRowsModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
  if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < columns_.size()) {
    return columns_.at(section);
  }
  return QVariant();
}

// --- Rows combo.

CustomOptionRowsCombo::CustomOptionRowsCombo(QWidget *parent)
    : QComboBox(parent), model_(new CustomOptionRowsModel(this)) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // Without this the box would complete typed text to a row's value.
  setCompleter(nullptr);
  auto *table = new QTableView(this);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setShowGrid(false);
  setView(table);
  setModel(model_);
}

void CustomOptionRowsCombo::bind(const ado::Recordset &records, int rowCount, bool colourInactive) {
  const QSignalBlocker block(this);
  model_->bind(records, colourInactive);
  // The name is looked up again in the new columns, so a list field set before the rows arrived
  // takes effect now.
  setListField(listField_);
  auto *table = static_cast<QTableView *>(view());
  for (int c = 0; c < model_->columnCount(); ++c) {
    table->setColumnHidden(c, c < hiddenColumns_);
  }
  setMaxVisibleItems(DropDownRows(rowCount));
  scrolls_ = DropDownScrolls(rowCount);
  table->setVerticalScrollBarPolicy(scrolls_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setCurrentIndex(-1);
  setEditText(QString());
}

void CustomOptionRowsCombo::detach() {
  const QSignalBlocker block(this);
  model_->clear();
  setCurrentIndex(-1);
  setEditText(QString());
}

void CustomOptionRowsCombo::setListField(const QString &name) {
  listField_ = name;
  const int c = model_->column(name);
  const QSignalBlocker block(this);
  const QString text = currentText();
  // An unknown name falls back to the first column that is not hidden: with 2 hidden of 4 columns
  // that is column 2, with a single column it is 0. The text is put back because a change of
  // column can rewrite it.
  setModelColumn(c < 0 ? std::min(hiddenColumns_, std::max(0, model_->columnCount() - 1)) : c);
  setEditText(text);
}

void CustomOptionRowsCombo::hideColumns(int count) {
  // Takes effect at the next bind().
  hiddenColumns_ = count;
}

void CustomOptionRowsCombo::setText(const QString &text) {
  // The match ignores case, but the text is shown exactly as given, whether or not a row was
  // found.
  const int row = text.isEmpty() ? -1 : findText(text, Qt::MatchFixedString);
  if (row >= 0) {
    setCurrentIndex(row);
  } else {
    setCurrentIndex(-1);
  }
  setEditText(text);
}

void CustomOptionRowsCombo::showPopup() {
  // Sent first, so that a directly connected slot can fill the rows before the drop-down opens.
  emit aboutToDropDown();
  QComboBox::showPopup();
}

} // namespace customoptions
