#pragma once
// The program-wide message box. Every message to the user goes through here;
// callers pass the classic style word (button set, icon, default button) and
// compare the classic button numbers that come back.
//
// When no box can be shown (the program runs as the service, or there is no
// display) the text goes to the start-up trace log and the style's default
// button is answered at once.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

namespace modMsgBox {

// Classic button numbers.
enum Answer : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7
};

// Classic style bits.
enum Style : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton2 = 256,
  vbDefaultButton3 = 512,
};

int MsgBox(const QString &prompt, int buttons = vbOKOnly);
// The window that MsgBox shows (not shown yet): its text, buttons, icon and
// the width its lines need.
std::unique_ptr<QMessageBox> newMessageBox(const QString &prompt, int style, const QString &title);
int MessageBoxUnicode(const QString &prompt, int style);
QString MessageBoxTitle();

// The style word read: the buttons in their order, the default one, the one
// that Escape or the close box answers (0 when the box cannot be escaped).
QList<int> buttonsForStyle(int style);
int defaultButtonForStyle(int style);
int escapeButtonForStyle(int style);
QMessageBox::Icon iconForStyle(int style);
QMessageBox::StandardButton standardButtonFor(int answer);
int answerForStandardButton(QMessageBox::StandardButton button);

// Replaces the window that asks (tests use a fake box); nullptr restores the
// real box. The headless rule applies before it.
using Presenter = std::function<int(const QString &prompt, int style, const QString &title)>;
void setPresenter(Presenter presenter);

} // namespace modMsgBox
