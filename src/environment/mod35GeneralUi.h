#pragma once
// The window-side members of mod35General: the skippable notice, the box with
// the caller's own button captions, and the help and keyboard helpers of the
// dialogs.

#include <QObject>
#include <QString>

class QTableView;
class QWidget;

namespace mod35General {

// Answer 1 (first button) or 2 (second); the default at once, without a
// window, when the user silenced this notice before (or no box can be shown).
int ShowSkippableMessage(const QString &prompt, const QString &noticeId, int defaultAnswer,
                         const QString &caption1, const QString &caption2);

// Up to three buttons with the caller's captions: the first answers 1 (one
// button) or 6, the second 7, the third 2. style carries icon and default bits.
int MsgBoxWithCustomButtons(const QString &prompt, const QString &caption1, const QString &caption2,
                            const QString &caption3, int style, const QString &title);
// The button set the captions ask for (0 OK, 4 Yes/No, 3 Yes/No/Cancel).
int CustomButtonSet(const QString &caption2, const QString &caption3);

void ShowHelp();

// A grid column at its designed width, or wider when its heading or its
// cells need more: a heading is never cut off.
void FitGridColumn(QTableView *grid, int column, int designedPixels);

// Enter (13) in a single-line field, a list, a check or option button or a tab
// control moves the focus on like Tab and answers 0; other keys and other
// controls keep their key.
int EnterKeyAsTab(int keyCode);

// Limits the text length of a line edit or a combo box's edit field.
void LimitTextLength(QWidget *control, int maximumLength);

// Backspace, digits and letters pass (letters upper-cased unless keepCase);
// every other key answers 0.
int FilterAlphanumericKey(int keyCode, bool keepCase = false);

// An event filter for a dialog that applies EnterKeyAsTab to its key presses.
class EnterKeyAsTabFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace mod35General
