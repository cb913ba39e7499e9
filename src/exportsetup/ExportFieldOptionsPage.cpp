/*
 * Shows the field rows in a grid that scrolls by whole rows and collects the user's choices from
 * it. BuildFieldOptionsGrid finds the fields and fills the grid with defaults; load then puts
 * stored values over them, and writes turns the page into keys for saving. rows_ and widgets_ run
 * in parallel, index i being the same field in both. The controls hold the current choices, while
 * rows_ supplies the lists and limits. loading_ is set while code fills the controls, so those
 * changes do not reach formDirty.
 */
#include "exportsetup/ExportFieldOptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace exportsetup {

namespace {

// Ten rows are in view; sizes as the page is designed, in pixels.
constexpr int kRowHeight = 26;
constexpr int kVisibleRows = 10;
constexpr int kIncludeLeft = 4, kIncludeWidth = 270, kTypeLeft = 280, kTypeWidth = 130,
              kWidthLeft = 412, kWidthWidth = 70, kList1Width = 110;

// An ampersand in a check box's text marks a shortcut key; doubled, as in R&&D, it is shown as a
// character.
QString caption(const QString &name) {
  QString t = name;
  return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

int secondWidth(FieldRow::Second s) {
  switch (s) {
  case FieldRow::Padding:
    return 100;
  case FieldRow::Separator:
    return 50;
  default:
    return 130;
  }
}

} // namespace

ExportFieldOptionsPage::ExportFieldOptionsPage(QWidget *parent) : QWidget(parent) {
  auto *v = new QVBoxLayout(this);
  auto *headings = new QWidget(this);
  headings->setFixedHeight(20);
  const QList<QPair<const char *, QString>> heads = {
      {"lblExportFieldHeading", QStringLiteral("Export Fields to Include")},
      {"lblFieldTypeHeading", QStringLiteral("Field Type")},
      {"lblFieldFormatHeading", QStringLiteral("Field Format")}};
  const int lefts[] = {kIncludeLeft, kTypeLeft, kWidthLeft};
  for (int i = 0; i < 3; ++i) {
    auto *l = new QLabel(heads.at(i).second, headings);
    l->setObjectName(QLatin1String(heads.at(i).first));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->move(lefts[i], 0);
  }
  v->addWidget(headings);

  auto *view = new QHBoxLayout;
  // A window onto the rows: picFieldPad_ is its child and is clipped to 10 * 26 + 2 = 262 pixels.
  // The pad is in no layout, so scrollTo can move it freely.
  picFieldOptions_ = new QWidget(this);
  picFieldOptions_->setObjectName(QStringLiteral("picFieldOptions"));
  picFieldOptions_->setFixedHeight(kVisibleRows * kRowHeight + 2);
  picFieldOptions_->setMinimumWidth(kWidthLeft + kWidthWidth + 140);
  picFieldPad_ = new QWidget(picFieldOptions_);
  picFieldPad_->setObjectName(QStringLiteral("picFieldPad"));
  picFieldPad_->setFixedWidth(660);
  vsbFieldOptions_ = new QScrollBar(Qt::Vertical, this);
  vsbFieldOptions_->setObjectName(QStringLiteral("vsbFieldOptions"));
  vsbFieldOptions_->setFixedHeight(picFieldOptions_->height());
  vsbFieldOptions_->setPageStep(kVisibleRows);
  vsbFieldOptions_->setEnabled(false);
  vsbFieldOptions_->setTracking(false); // only a settled position moves the rows
  connect(vsbFieldOptions_, &QScrollBar::valueChanged, this, [this](int p) { scrollTo(p); });
  view->addWidget(picFieldOptions_, 1);
  view->addWidget(vsbFieldOptions_);
  v->addLayout(view);

  lblFieldError_ = new QLabel(this);
  lblFieldError_->setObjectName(QStringLiteral("lblFieldError"));
  lblFieldError_->setWordWrap(true);
  lblFieldError_->hide();
  v->addWidget(lblFieldError_);

  auto *fra = new QGroupBox(this);
  fra->setObjectName(QStringLiteral("fraFieldOptions"));
  auto *h = new QHBoxLayout(fra);
  auto *eol = new QLabel(QStringLiteral("End of Line Characters Within a Field:"), fra);
  eol->setObjectName(QStringLiteral("lblFieldEOL"));
  cmbFieldEOL_ = new QComboBox(fra);
  cmbFieldEOL_->setObjectName(QStringLiteral("cmbFieldEOL"));
  cmbFieldEOL_->setToolTip(
      QStringLiteral("Select the desired characters to represent end-of-line within a field"));
  cmbFieldEOL_->addItems(FieldEOLEntries());
  cmbFieldEOL_->setCurrentIndex(1);
  eol->setBuddy(cmbFieldEOL_);
  cmdCheckAll_ = new QPushButton(QStringLiteral("Chec&k All"), fra);
  cmdCheckAll_->setObjectName(QStringLiteral("cmdCheckAll"));
  cmdCheckAll_->setToolTip(QStringLiteral("Click here to select all fields"));
  // In a dialog, Enter can press an auto-default button, which here would change all fields at
  // once.
  cmdCheckAll_->setAutoDefault(false);
  cmdClearAll_ = new QPushButton(QStringLiteral("Clear &All"), fra);
  cmdClearAll_->setObjectName(QStringLiteral("cmdClearAll"));
  cmdClearAll_->setToolTip(QStringLiteral("Click here to deselect all fields"));
  cmdClearAll_->setAutoDefault(false);
  h->addWidget(eol);
  h->addWidget(cmbFieldEOL_);
  h->addStretch(1);
  h->addWidget(cmdCheckAll_);
  h->addWidget(cmdClearAll_);
  v->addWidget(fra);
  v->addStretch(1);
  // activated comes from the user's choice and not from setCurrentIndex, so setEOL marks nothing
  // as changed.
  connect(cmbFieldEOL_, &QComboBox::activated, this, [this] { dirty(); });
  connect(cmdCheckAll_, &QPushButton::clicked, this, [this] { checkAll(true); });
  connect(cmdClearAll_, &QPushButton::clicked, this, [this] { checkAll(false); });
  EnableFieldCheckButtons();
}

void ExportFieldOptionsPage::dirty() {
  if (!loading_ && formDirty) {
    formDirty();
  }
}

// error may be null; the reason is shown on the page either way. On success the rows hold defaults
// until load is called.
bool ExportFieldOptionsPage::BuildFieldOptionsGrid(const QString &dataQuery, QString *error) {
  QList<FieldColumn> columns;
  QString why;
  if (!DiscoverColumns(dataQuery, &columns, &why)) {
    // No rows of an earlier query stay behind to be taken for these fields.
    fieldsFound_ = false;
    showRows({});
    lblFieldError_->setText(
        QStringLiteral("The fields of the data export query could not be read:\n") + why);
    lblFieldError_->show();
    if (error) {
      *error = why;
    }
    EnableFieldCheckButtons();
    return false;
  }
  const RowDefaults defaults = CurrentRowDefaults();
  QList<FieldRow> rows;
  for (const FieldColumn &c : columns) {
    FieldRow r = RowFor(c, defaults);
    // Uses the file type last given to FillFieldFormatLists, so a rebuilt grid is worded for it
    // from the start.
    ApplyFileType(r, fileType_);
    rows << r;
  }
  lblFieldError_->hide();
  fieldsFound_ = true;
  showRows(rows);
  EnableFieldCheckButtons();
  return true;
}

void ExportFieldOptionsPage::showRows(const QList<FieldRow> &rows) {
  rows_ = rows;
  // Row controls are reused; only the difference is made or destroyed.
  while (widgets_.size() > rows.size()) {
    // Taken from the end, so the remaining rows keep the indexes their connections captured.
    const RowWidgets w = widgets_.takeLast();
    delete w.include;
    delete w.type;
    delete w.width;
    delete w.format1;
    delete w.format2;
  }
  while (widgets_.size() < rows.size()) {
    // Object names count from 1 and the lists from 0: the third row is chkExportField(3) with
    // index 2.
    const int i = int(widgets_.size()) + 1;
    RowWidgets w{new QCheckBox(picFieldPad_), new QLabel(picFieldPad_),
                 new QDoubleSpinBox(picFieldPad_), new QComboBox(picFieldPad_),
                 new QComboBox(picFieldPad_)};
    w.include->setObjectName(QStringLiteral("chkExportField(%1)").arg(i));
    w.type->setObjectName(QStringLiteral("lblFieldType(%1)").arg(i));
    w.width->setObjectName(QStringLiteral("numFieldFormat(%1)").arg(i));
    w.format1->setObjectName(QStringLiteral("cmbFieldFormat1(%1)").arg(i));
    w.format2->setObjectName(QStringLiteral("cmbFieldFormat2(%1)").arg(i));
    const int index = i - 1;
    connect(w.include, &QCheckBox::toggled, this, [this, index] { includeClicked(index); });
    connect(w.width, &QDoubleSpinBox::valueChanged, this, [this] { dirty(); });
    // The box accepts 5.9 when its maximum is 9.8, as it checks the plain number; on leaving,
    // WidthOnLeave cuts it to 5.8.
    connect(w.width, &QDoubleSpinBox::editingFinished, this, [this, index] {
      QDoubleSpinBox *b = widgets_.at(index).width;
      const double v = WidthOnLeave(b->value(), b->maximum());
      if (v != b->value()) {
        b->setValue(v);
      }
    });
    connect(w.format1, &QComboBox::activated, this, [this] { dirty(); });
    connect(w.format2, &QComboBox::activated, this, [this] { dirty(); });
    widgets_ << w;
  }
  // Put back at the end rather than cleared, as a larger load may already be under way.
  const bool wasLoading = loading_;
  loading_ = true;
  for (int i = 0; i < rows.size(); ++i) {
    const FieldRow &r = rows.at(i);
    const RowWidgets &w = widgets_.at(i);
    const int top = i * kRowHeight;
    w.include->setText(caption(r.name));
    w.include->setGeometry(kIncludeLeft, top, kIncludeWidth, kRowHeight - 2);
    {
      // toggled would run includeClicked while later rows are still unfilled; the inputs are
      // enabled further down instead.
      const QSignalBlocker block(w.include);
      w.include->setChecked(true);
    }
    w.type->setText(r.typeCaption);
    w.type->setGeometry(kTypeLeft, top + 4, kTypeWidth, kRowHeight - 6);
    w.width->setVisible(r.hasWidth);
    // Decimals come before range and value, because the spin box rounds both to them: with none,
    // 9.8 would turn into 10 and 9.2 into 9.
    w.width->setDecimals(r.widthDecimal ? 1 : 0);
    w.width->setSingleStep(r.widthDecimal ? 0.1 : 1);
    w.width->setRange(r.widthMin, r.widthMax);
    w.width->setValue(r.width);
    w.width->setToolTip(r.widthTip);
    w.width->setGeometry(kWidthLeft, top, kWidthWidth, kRowHeight - 2);
    w.format1->setVisible(!r.format1Items.isEmpty());
    w.format1->clear();
    w.format1->addItems(r.format1Items);
    w.format1->setCurrentIndex(int(r.format1Items.indexOf(r.format1)));
    w.format1->setToolTip(r.format1Tip);
    // Shares its place with the width box, as RowFor gives no row both a width and a first list.
    w.format1->setGeometry(kWidthLeft, top, kList1Width, kRowHeight - 2);
    w.format2->clear();
    w.format2->addItems(r.format2Items);
    w.format2->setCurrentIndex(int(r.format2Items.indexOf(r.format2)));
    w.format2->setToolTip(r.format2Tip);
    // The second list follows whichever input the row has: 412 + 70 + 4 = 486 after a width box,
    // 412 + 110 + 4 = 526 after a first list.
    const int left = r.hasWidth ? kWidthLeft + kWidthWidth : kWidthLeft + kList1Width;
    w.format2->setGeometry(left + 4, top, secondWidth(r.second), kRowHeight - 2);
    w.format2->setVisible(SecondListShown(r, fileType_));
    for (QWidget *c : {static_cast<QWidget *>(w.include), static_cast<QWidget *>(w.type)}) {
      c->show();
      c->raise();
    }
    for (QWidget *c : {static_cast<QWidget *>(w.width), static_cast<QWidget *>(w.format1),
                       static_cast<QWidget *>(w.format2)}) {
      c->setEnabled(true);
      c->raise();
    }
  }
  loading_ = wasLoading;
  const int n = int(rows.size());
  picFieldPad_->setFixedHeight(n * kRowHeight + 2);
  if (n <= kVisibleRows) {
    vsbFieldOptions_->setEnabled(false);
    vsbFieldOptions_->setRange(0, 0);
    picFieldPad_->move(0, 0);
  } else {
    // The position is the index of the top row, so 25 rows give a range of 0 to 15.
    vsbFieldOptions_->setRange(0, n - kVisibleRows);
    vsbFieldOptions_->setValue(0);
    vsbFieldOptions_->setEnabled(true);
    // setValue emits nothing if the bar was already at 0, so the pad is moved here directly.
    scrollTo(0);
  }
}

void ExportFieldOptionsPage::scrollTo(int position) {
  picFieldPad_->move(0, -position * kRowHeight);
}

// The inputs of an excluded field are disabled but keep their values, and FieldWrites still stores
// them.
void ExportFieldOptionsPage::includeClicked(int i) {
  dirty();
  const RowWidgets &w = widgets_.at(i);
  const bool on = w.include->isChecked();
  w.width->setEnabled(on);
  w.format1->setEnabled(on);
  w.format2->setEnabled(on);
  EnableFieldCheckButtons();
}

void ExportFieldOptionsPage::checkAll(bool checked) {
  // Each box that changes runs includeClicked; with updates off the page is not repainted row by
  // row.
  setUpdatesEnabled(false);
  for (const RowWidgets &w : widgets_) {
    w.include->setChecked(checked);
  }
  setUpdatesEnabled(true);
  // The clicked button is disabled by now, as nothing is left for it to change, so the focus moves
  // to the first box.
  if (!widgets_.isEmpty()) {
    widgets_.first().include->setFocus();
  }
}

// A mixed grid enables both buttons; with no rows both stay off.
void ExportFieldOptionsPage::EnableFieldCheckButtons() {
  bool anyCleared = false, anyChecked = false;
  for (const RowWidgets &w : widgets_) {
    (w.include->isChecked() ? anyChecked : anyCleared) = true;
  }
  cmdCheckAll_->setEnabled(fieldsFound_ && anyCleared);
  cmdClearAll_->setEnabled(fieldsFound_ && anyChecked);
}

// Keeps the padding choice by position, since the text of item 0 changes with the file type.
// Separator lists just appear or disappear and keep their selection.
void ExportFieldOptionsPage::FillFieldFormatLists(int fileType) {
  fileType_ = fileType;
  for (int i = 0; i < rows_.size(); ++i) {
    FieldRow &r = rows_[i];
    const RowWidgets &w = widgets_.at(i);
    if (r.second == FieldRow::Padding && w.format2->count() > 0) {
      const int chosen = w.format2->currentIndex();
      ApplyFileType(r, fileType);
      w.format2->setItemText(0, r.format2Items.first());
      w.format2->setCurrentIndex(chosen);
    }
    w.format2->setVisible(SecondListShown(r, fileType));
  }
}

// Hidden inputs are read as well; FieldWrites goes by hasWidth and the lists to pick what is
// stored.
QList<FieldRow> ExportFieldOptionsPage::rows() const {
  QList<FieldRow> out = rows_;
  for (int i = 0; i < out.size(); ++i) {
    const RowWidgets &w = widgets_.at(i);
    out[i].include = w.include->isChecked();
    out[i].width = w.width->value();
    out[i].format1 = w.format1->currentText();
    out[i].format2 = w.format2->currentText();
  }
  return out;
}

void ExportFieldOptionsPage::load(const setupkit::OptionAccess &store) {
  if (fieldsFound_) {
    // What the page shows now becomes the fallback for the stored values; right after
    // BuildFieldOptionsGrid that means the defaults.
    QList<FieldRow> r = rows();
    LoadFieldRows(r, store);
    const bool wasLoading = loading_;
    loading_ = true;
    for (int i = 0; i < r.size(); ++i) {
      const RowWidgets &w = widgets_.at(i);
      w.include->setChecked(r.at(i).include);
      // setChecked emits nothing when the state stays the same, so the inputs and buttons are
      // brought in line here.
      includeClicked(i);
      w.width->setValue(r.at(i).width);
      w.format1->setCurrentIndex(w.format1->findText(r.at(i).format1));
      w.format2->setCurrentIndex(w.format2->findText(r.at(i).format2));
    }
    loading_ = wasLoading;
  }
  // Done even without fields, as the line-break choice does not depend on the query.
  setEOL(LoadFieldEOL(store));
}

void ExportFieldOptionsPage::setEOL(int position) {
  cmbFieldEOL_->setCurrentIndex(position);
}

QList<setupkit::OptionWrite> ExportFieldOptionsPage::writes(int fileType) const {
  return FieldWrites(rows(), fieldsFound_, fileType, cmbFieldEOL_->currentIndex());
}

// editingFinished comes on Enter or loss of focus, so a box still being edited may hold a fraction
// not yet cut. Call this before writes so that the stored widths keep to the limit.
void ExportFieldOptionsPage::finishEditing() {
  for (const RowWidgets &w : widgets_) {
    const double v = WidthOnLeave(w.width->value(), w.width->maximum());
    if (v != w.width->value()) {
      w.width->setValue(v);
    }
  }
}

// With an empty grid the line-break list takes the focus, as it is there whether or not fields
// were found.
QWidget *ExportFieldOptionsPage::focusTarget() const {
  return widgets_.isEmpty() ? static_cast<QWidget *>(cmbFieldEOL_) : widgets_.first().include;
}

} // namespace exportsetup
