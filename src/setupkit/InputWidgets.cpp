/*
 * Input boxes built on Qt's spin boxes, date and time editors and combo box, which keep Qt's
 * editing and change how values are shown, refused or read back. The number and amount boxes let
 * Qt judge the typed text first and then show a hint if it was refused. The date box keeps one
 * reserved day as its empty state, and the record list turns query rows into entries that are
 * later found by key.
 */
#include "setupkit/InputWidgets.h"

#include "app/AppGlobals.h"
#include "core/Variant.h"
#include "database/ShopGlobals.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolTip>
#include <exception>

namespace setupkit {

namespace {
// The empty state of a date box: a day no shop document carries.
const QDate kEmptyDate(1752, 9, 14);
} // namespace

NumberEdit::NumberEdit(QWidget *parent, int minimum, int maximum) : QSpinBox(parent) {
  setRange(minimum, maximum);
  setGroupSeparatorShown(false);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAccelerated(true);
}

void NumberEdit::setDigits(int digits) {
  if (digits == digits_) {
    return;
  }
  // Set before the text is rebuilt, because textFromValue pads by this field.
  digits_ = digits;
  // The shown text follows at once; the value does not change.
  const QSignalBlocker block(lineEdit());
  lineEdit()->setText(textFromValue(value()));
  updateGeometry();
}

// With four digits 21 shows as "0021", while 12345 stays whole since padding never cuts. Negative
// values go to the base class, as zeros would otherwise land before the minus sign.
QString NumberEdit::textFromValue(int value) const {
  if (digits_ <= 0 || value < 0) {
    return QSpinBox::textFromValue(value);
  }
  return QString::number(value).rightJustified(digits_, QLatin1Char('0'));
}

QString NumberEdit::rangeHint() const {
  return QStringLiteral("Enter a number from %1 to %2.").arg(minimum()).arg(maximum());
}

QValidator::State NumberEdit::validate(QString &input, int &pos) const {
  const QValidator::State state = QSpinBox::validate(input, pos);
  // Only a box with the focus beeps, so checks made while the user is elsewhere stay silent.
  // Intermediate text, which may still become valid, gives no hint.
  if (state == QValidator::Invalid && hasFocus()) {
    showRefusedKey(const_cast<NumberEdit *>(this), rangeHint());
  }
  return state;
}

void showRefusedKey(QWidget *box, const QString &hint) {
  QApplication::beep();
  QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), hint, box, QRect(), 4000);
}

CurrencyEdit::CurrencyEdit(QWidget *parent, double minimum, double maximum)
    : QDoubleSpinBox(parent) {
  setDecimals(gCurrencyDecimals > 0 ? gCurrencyDecimals : 2);
  setRange(minimum, maximum);
  setGroupSeparatorShown(true);
}

QString CurrencyEdit::rangeHint() const {
  // The limits pass through textFromValue so that the hint shows them with the box's own decimals
  // and grouping.
  return QStringLiteral("Enter an amount from %1 to %2.")
      .arg(textFromValue(minimum()), textFromValue(maximum()));
}

QValidator::State CurrencyEdit::validate(QString &input, int &pos) const {
  const QValidator::State state = QDoubleSpinBox::validate(input, pos);
  if (state == QValidator::Invalid && hasFocus()) {
    showRefusedKey(const_cast<CurrencyEdit *>(this), rangeHint());
  }
  return state;
}

TimeOfDayEdit::TimeOfDayEdit(QWidget *parent) : QTimeEdit(parent) {
  setDisplayFormat(QStringLiteral("HH:mm"));
  setTime(QTime(0, 0));
  lineEdit()->installEventFilter(this);
}

bool TimeOfDayEdit::eventFilter(QObject *watched, QEvent *event) {
  // Acts on the release, seen through the filter the constructor installs on the inner line edit,
  // and still hands the event on to the base class.
  if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
      !lineEdit()->hasSelectedText()) {
    // The press has put the caret; a drag's selection stays.
    if (currentSection() != NoSection) {
      setSelectedSection(currentSection());
    }
  }
  return QTimeEdit::eventFilter(watched, event);
}

int TimeOfDayEdit::minutes() const {
  return time().hour() * 60 + time().minute();
}

void TimeOfDayEdit::setMinutes(int m) {
  // Hours wrap at a day: 1500 gives 25 % 24 and 0, so 01:00. A value of -1 makes an invalid QTime,
  // which Qt ignores, leaving the old time.
  setTime(QTime((m / 60) % 24, m % 60));
}

NullableDateEdit::NullableDateEdit(QWidget *parent) : QDateEdit(parent) {
  setCalendarPopup(true);
  setMinimumDate(kEmptyDate);
  // Qt shows this text only while the date equals the minimum, so the minimum must stay the
  // reserved day.
  setSpecialValueText(QStringLiteral(" "));
  setDate(kEmptyDate);
}

QDate NullableDateEdit::nullableDate() const {
  return isEmpty() ? QDate() : date();
}

void NullableDateEdit::setNullableDate(const QDate &d) {
  setDate(d.isValid() ? d : kEmptyDate);
}

bool NullableDateEdit::isEmpty() const {
  return date() == kEmptyDate;
}

void NullableDateEdit::keyPressEvent(QKeyEvent *event) {
  const bool wholeText = lineEdit()->selectedText() == lineEdit()->text();
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && wholeText) {
    setDate(kEmptyDate);
    event->accept();
    return;
  }
  if (isEmpty() && event->text().size() == 1 && event->text().at(0).isDigit()) {
    // Typing into an empty box starts from today, so that the digits land
    // in a date the box can show.
    setDate(QDate::currentDate());
    selectAll();
  }
  QDateEdit::keyPressEvent(event);
}

RecordCombo::RecordCombo(QWidget *parent) : QComboBox(parent) {}

bool RecordCombo::fill(const QString &sql, QString *error) {
  clear();
  try {
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(sql);
    while (!rs.Eof()) {
      const rt::Variant key = rs.value(0);
      const rt::Variant text = rs.value(1);
      QVariant data;
      if (key.isNumber()) {
        data = rt::CDbl(key);
        // Whole keys are stored as qint64 and fractional ones stay double: 12.0 becomes 12, 12.5
        // is kept. A null key leaves the entry's data invalid.
        if (rt::CDbl(key) == double(qint64(rt::CDbl(key)))) {
          data = qint64(rt::CDbl(key));
        }
      } else if (!key.isNull()) {
        data = rt::TextOf(key);
      }
      addItem(rt::TextOf(text), data);
      rs.MoveNext();
    }
    return true;
  } catch (const std::exception &e) {
    // Drops the rows added before the failure, so a partial list is never left.
    clear();
    if (error) {
      *error = QString::fromUtf8(e.what());
    }
    return false;
  }
}

QVariant RecordCombo::currentKey() const {
  return currentIndex() < 0 ? QVariant() : itemData(currentIndex());
}

// The first entry with an equal key wins; without a match the current choice stays.
bool RecordCombo::setCurrentKey(const QVariant &key) {
  for (int i = 0; i < count(); ++i) {
    if (itemData(i) == key) {
      setCurrentIndex(i);
      return true;
    }
  }
  return false;
}

} // namespace setupkit
