/*
 * Shows message boxes with custom captions or a skip option, and adjusts how input fields and
 * grids behave. Both box functions return a default answer without opening a window when the
 * program runs headless, and write the prompt to the trace instead. For the Enter key, the event
 * filter asks EnterKeyAsTab, which checks the focused widget and sends a Tab in its place; a
 * result of 0 tells the filter to swallow the key.
 */
#include "environment/mod35GeneralUi.h"

#include "environment/DesktopHooks.h"
#include "environment/clsKeyboard.h"
#include "environment/clsMDRHelp.h"
#include "environment/frmMsgBoxSkip.h"
#include "environment/modMsgBox.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

namespace mod35General {

// A notice already marked as skipped returns before anything is traced or shown. Ticking the skip
// box stores only the notice's id, so later calls return their defaultAnswer and not the button
// the user pressed that time.
int ShowSkippableMessage(const QString &prompt, const QString &noticeId, int defaultAnswer,
                         const QString &caption1, const QString &caption2) {
  if (desktop::hooks().skipMessageBox(noticeId)) {
    return defaultAnswer;
  }
  if (desktop::isHeadless()) {
    desktop::hooks().traceWrite(
        QStringLiteral("Message box not shown (answer %1): %2").arg(defaultAnswer).arg(prompt));
    return defaultAnswer;
  }
  desktop::closeSplashWindow();
  frmMsgBoxSkip form(prompt, defaultAnswer, caption1, caption2, QApplication::activeWindow());
  form.exec();
  if (form.skipTicked()) {
    desktop::hooks().setSkipMessageBox(noticeId, true);
  }
  return form.answer();
}

// The captions decide the set in order: without a second caption, a third one is ignored and only
// OK remains.
int CustomButtonSet(const QString &caption2, const QString &caption3) {
  if (caption2.isEmpty()) {
    return modMsgBox::vbOKOnly;
  }
  return caption3.isEmpty() ? modMsgBox::vbYesNo : modMsgBox::vbYesNoCancel;
}

int MsgBoxWithCustomButtons(const QString &prompt, const QString &caption1, const QString &caption2,
                            const QString &caption3, int style, const QString &title) {
  const int set = CustomButtonSet(caption2, caption3);
  // The low four bits of a style name its button set. They are replaced by the set worked out from
  // the captions, while the icon and default button bits stay: 0x104 keeps 0x100.
  const int fullStyle = set + (style & ~0x0F);
  if (desktop::isHeadless()) {
    int answer = modMsgBox::defaultButtonForStyle(fullStyle);
    desktop::hooks().traceWrite(
        QStringLiteral("Message box not shown (answer %1): %2").arg(answer).arg(prompt));
    return answer;
  }
  desktop::closeSplashWindow();
  QMessageBox box(modMsgBox::iconForStyle(style), title.isEmpty() ? desktop::programTitle() : title,
                  prompt, QMessageBox::NoButton, QApplication::activeWindow());
  // Keeps a prompt that contains markup characters from being read as rich text.
  box.setTextFormat(Qt::PlainText);
  const QString first = caption1.isEmpty() ? QStringLiteral("OK") : caption1;
  QList<QPair<QPushButton *, int>> buttons;
  if (set == modMsgBox::vbOKOnly) {
    buttons << qMakePair(box.addButton(first, QMessageBox::AcceptRole), int(modMsgBox::IDOK));
  } else {
    buttons << qMakePair(box.addButton(first, QMessageBox::YesRole), int(modMsgBox::IDYES));
    buttons << qMakePair(box.addButton(caption2, QMessageBox::NoRole), int(modMsgBox::IDNO));
    if (set == modMsgBox::vbYesNoCancel) {
      buttons << qMakePair(box.addButton(caption3, QMessageBox::RejectRole),
                           int(modMsgBox::IDCANCEL));
    }
  }
  // Bits 8 and 9 hold the default button, counted from 0: 0x100 selects the second. An index past
  // the last button, such as 0x200 with two buttons, falls back to the first.
  int defaultIndex = (style >> 8) & 0x03;
  box.setDefaultButton(buttons.value(defaultIndex < buttons.size() ? defaultIndex : 0).first);
  box.exec();
  // The result of exec does not give an answer code for buttons added with their own captions, so
  // the clicked button is matched to the code stored beside it.
  for (const auto &b : buttons) {
    if (box.clickedButton() == b.first) {
      return b.second;
    }
  }
  return set == modMsgBox::vbYesNoCancel ? int(modMsgBox::IDCANCEL) : buttons.first().second;
}

void ShowHelp() {
  clsMDRHelp::instance().OpenHelpFile(0);
}

namespace {
// Push buttons and multi-line editors are not listed, so Enter keeps its own meaning there. Having
// no focused widget counts as false.
bool movesOnEnter(QWidget *w) {
  if (!w) {
    return false;
  }
  if (qobject_cast<QLineEdit *>(w)) {
    // The edit field of a combo box or spin box counts as its owner.
    return true;
  }
  return qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractItemView *>(w) ||
         qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w) ||
         qobject_cast<QTabWidget *>(w) || qobject_cast<QTabBar *>(w) ||
         qobject_cast<QAbstractSpinBox *>(w);
}
} // namespace

// Returns the key code the caller should go on with: 0 when a Tab was sent instead, otherwise the
// code it was given.
int EnterKeyAsTab(int keyCode) {
  if (keyCode != 13) {
    return keyCode;
  }
  if (movesOnEnter(QApplication::focusWidget())) {
    clsKeyboard::instance().SendKeys(QStringLiteral("{TAB}"), false);
    return 0;
  }
  return 13;
}

// Tries the control itself, then a combo box's edit field, then the first line edit found among
// its children. A control with none is left alone. Text already longer than the limit is cut by
// the edit field.
void LimitTextLength(QWidget *control, int maximumLength) {
  if (!control) {
    return;
  }
  QLineEdit *edit = qobject_cast<QLineEdit *>(control);
  if (!edit) {
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
      edit = combo->lineEdit();
    }
  }
  if (!edit) {
    edit = control->findChild<QLineEdit *>();
  }
  if (edit) {
    edit->setMaxLength(maximumLength);
  }
}

// Returns 0 for a key to be refused. Backspace (8) passes so that the user can still correct the
// entry. The letter b (98) comes back as 66, or as 98 with keepCase, and a hyphen gives 0.
int FilterAlphanumericKey(int keyCode, bool keepCase) {
  int upper = keyCode;
  if (keyCode >= 'a' && keyCode <= 'z') {
    upper = keyCode - 32;
  }
  if (upper == 8 || (upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'Z')) {
    return keepCase ? keyCode : upper;
  }
  return 0;
}

bool EnterKeyAsTabFilter::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *ke = static_cast<QKeyEvent *>(event);
    // Enter with a modifier key goes on to the widget, as does the keypad's Enter on some
    // platforms, where it carries the keypad modifier.
    if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
        ke->modifiers() == Qt::NoModifier) {
      if (EnterKeyAsTab(13) == 0) {
        // Stops the event here; otherwise the widget or a dialog's default button would act on
        // Enter as well as the Tab.
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

// Takes the widest of the designed width, the heading and the cells, so a column never ends up
// below its design: 80, 95 and 60 give 95. Call it after the grid is filled, since the cell hint
// comes from the present data; a negative hint, as without a model, loses to the designed width.
void FitGridColumn(QTableView *grid, int column, int designedPixels) {
  const int heading = grid->horizontalHeader()->sectionSizeHint(column);
  // The view's own hint is protected in the table view; the base class offers it.
  const int cells = static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(column);
  grid->setColumnWidth(column, qMax(designedPixels, qMax(heading, cells)));
}

} // namespace mod35General
