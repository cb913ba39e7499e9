#pragma once
// The Field Options page of the export setup: one row per field of the data
// export query (include box, type, width, format lists), ten rows in view
// with a scroll bar, the line-break choice and Check All / Clear All. The
// rows and their rules are ExportFieldOptions'.
#include "exportsetup/ExportFieldOptions.h"

#include <QList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QScrollBar;

namespace exportsetup {

class ExportFieldOptionsPage : public QWidget {
  Q_OBJECT
public:
  explicit ExportFieldOptionsPage(QWidget *parent = nullptr);

  // Builds the rows from the query's fields. A query that cannot run (or
  // gives no fields) leaves no rows and shows why on the page; the line
  // break choice stays usable. False then, with the reason in *error.
  bool BuildFieldOptionsGrid(const QString &dataQuery, QString *error);
  bool fieldsFound() const { return fieldsFound_; }
  // The format lists as the file type words and offers them.
  void FillFieldFormatLists(int fileType);
  void load(const setupkit::OptionAccess &store);
  void setEOL(int position);
  QList<setupkit::OptionWrite> writes(int fileType) const;
  QList<FieldRow> rows() const;
  void EnableFieldCheckButtons();
  // The width boxes' leave step (before the page is left).
  void finishEditing();
  void setLoading(bool loading) { loading_ = loading; }
  QWidget *focusTarget() const;

  std::function<void()> formDirty;

private:
  struct RowWidgets {
    QCheckBox *include;
    QLabel *type;
    QDoubleSpinBox *width;
    QComboBox *format1, *format2;
  };
  void dirty();
  void showRows(const QList<FieldRow> &rows);
  void includeClicked(int i);
  void scrollTo(int position);
  void checkAll(bool checked);

  bool loading_ = false;
  bool fieldsFound_ = false;
  int fileType_ = 0;
  QList<FieldRow> rows_;
  QList<RowWidgets> widgets_;
  QWidget *picFieldOptions_ = nullptr, *picFieldPad_ = nullptr;
  QScrollBar *vsbFieldOptions_ = nullptr;
  QLabel *lblFieldError_ = nullptr;
  QComboBox *cmbFieldEOL_ = nullptr;
  QPushButton *cmdCheckAll_ = nullptr, *cmdClearAll_ = nullptr;
};

} // namespace exportsetup
