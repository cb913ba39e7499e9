#pragma once
// The typed input boxes of the setup dialogs: whole numbers and amounts kept
// inside their range, times of day on the 24-hour clock, dates that may be
// empty, and a drop-down list of database records that gives back the
// chosen record's key.
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVariant>

namespace setupkit {

// A whole number shown without grouping ("##0"), within its range; with a
// number of digits set, shown zero-padded to that many ("0021" for four).
class NumberEdit : public QSpinBox {
  Q_OBJECT
public:
  explicit NumberEdit(QWidget *parent = nullptr, int minimum = 0, int maximum = 999);
  // 0: the number as it is.
  void setDigits(int digits);
  int digits() const { return digits_; }

  // The text of the hint a refused key shows ("Enter a number from 1 to 999.").
  QString rangeHint() const;

protected:
  QString textFromValue(int value) const override;
  // A key or a paste that would leave the range is refused, and the box
  // says so beside itself, so that a number typed too long is not taken
  // silently for its first digits.
  QValidator::State validate(QString &input, int &pos) const override;

private:
  int digits_ = 0;
};

// An amount with the regional currency's decimals, within its range.
class CurrencyEdit : public QDoubleSpinBox {
  Q_OBJECT
public:
  explicit CurrencyEdit(QWidget *parent = nullptr, double minimum = 0,
                        double maximum = 999999999.99);
  QString rangeHint() const;

protected:
  // As the whole-number box: a refused key is shown as refused.
  QValidator::State validate(QString &input, int &pos) const override;
};

// Shows beside the box, for a while, why the key just typed was refused,
// with a beep.
void showRefusedKey(QWidget *box, const QString &hint);

// A time of day shown and typed as "hh:nn"; its value in minutes.
class TimeOfDayEdit : public QTimeEdit {
  Q_OBJECT
public:
  explicit TimeOfDayEdit(QWidget *parent = nullptr);
  int minutes() const;
  void setMinutes(int minutes);

protected:
  // A click into the text selects the hours or minutes it lands on, so
  // that typed digits replace them (a caret in a full section takes none).
  bool eventFilter(QObject *watched, QEvent *event) override;
};

// A date that may be empty: empty shows no text and reads as a null date;
// typing a date or choosing one fills it, Delete or Backspace over the whole
// text empties it.
class NullableDateEdit : public QDateEdit {
  Q_OBJECT
public:
  explicit NullableDateEdit(QWidget *parent = nullptr);
  QDate nullableDate() const; // null when empty
  void setNullableDate(const QDate &date);
  bool isEmpty() const;

protected:
  void keyPressEvent(QKeyEvent *event) override;
};

// The rows of a query as entries: the first column is the key kept as the
// entry's data, the second the text shown.
class RecordCombo : public QComboBox {
  Q_OBJECT
public:
  explicit RecordCombo(QWidget *parent = nullptr);
  // Reads the rows on the shop's read connection; false (and no entries)
  // when the query fails, with the database's error in *error.
  bool fill(const QString &sql, QString *error = nullptr);
  QVariant currentKey() const;
  // Chooses the entry of the key; false when no entry has it.
  bool setCurrentKey(const QVariant &key);
};

} // namespace setupkit
