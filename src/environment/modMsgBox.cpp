/*
 * Turns a classic style word into a Qt message box and the clicked button back into a classic
 * number. MsgBox goes through MessageBoxUnicode, which answers at once when headless; otherwise it
 * closes the splash window and asks the installed presenter or, without one, showRealBox. That
 * function builds the box with newMessageBox, runs it modally and maps the result. The style
 * functions are pure decoding; the state kept here between calls is the presenter.
 */
#include "environment/modMsgBox.h"

#include "environment/DesktopHooks.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

namespace modMsgBox {

namespace {

// The box as QMessageBox lays it out (the text unwrapped when it is narrow
// enough, else wrapped to a width the box chooses), then widened where a
// line without a space (which is what a message puts an address or a path
// on) would be broken: that line stays whole as far as the screen allows.
// Every other line still wraps at the label's width.
class ProgramMessageBox : public QMessageBox {
public:
  ProgramMessageBox(const QString &prompt, int style, const QString &title)
      : QMessageBox(iconForStyle(style), title, prompt, QMessageBox::NoButton,
                    QApplication::activeWindow()) {
    // Plain text keeps a "<" in a prompt from being read as markup.
    setTextFormat(Qt::PlainText);
    for (const QString &line : prompt.split(QLatin1Char('\n'))) {
      const QString t = line.trimmed();
      // Only the space character counts: in "Saved to:\nC:/data/out.xlsx" the second line is
      // collected and the first may wrap.
      if (!t.isEmpty() && !t.contains(QLatin1Char(' '))) {
        unbroken_ << t;
      }
    }
  }

protected:
  bool event(QEvent *e) override {
    // The base class goes first, because the widening below starts from the size it has just set.
    const bool done = QMessageBox::event(e);
    // The events after which QMessageBox has sized the box again.
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
      keepTheUnbrokenLineWhole();
      break;
    default:
      break;
    }
    return done;
  }

private:
  void keepTheUnbrokenLineWhole() {
    auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (unbroken_.isEmpty() || !isVisible() || !label || !label->wordWrap() || !layout()) {
      return; // an unwrapped label shows every line whole
    }
    // Applies the pending layout now, so that the label's width measured below belongs to the
    // box's present size.
    layout()->setGeometry(rect());
    int widest = 0;
    for (const QString &line : unbroken_) {
      widest = qMax(widest, label->fontMetrics().horizontalAdvance(line) + 1);
    }
    // The label grows with the box, so the missing pixels are simply added to the box: a line of
    // 701 in a label of 400 asks for 301 more.
    const int missing = widest - label->contentsRect().width();
    if (missing <= 0) {
      return;
    }
    // The widest box QMessageBox itself would make on this screen, less
    // the window's frame.
    const QRect screen =
        this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 800, 600);
    // A screen 1024 wide allows 1024, one of 1366 allows 886, and one of 1920 stops at 1000.
    const int hardLimit =
        screen.width() <= 1024 ? screen.width() : qMin(screen.width() - 480, 1000);
    const int limit = qMin(hardLimit, screen.width() - (frameGeometry().width() - width()));
    const int w = qMin(width() + missing, limit);
    if (w <= width()) {
      return;
    }
    // A wider label may need fewer lines, so the height is worked out anew for the new width.
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w)
                                                : layout()->totalMinimumSize().height();
    setFixedSize(w, h);
    // The resize can leave a layout request queued; QMessageBox would answer it by sizing the box
    // its own way again and undo the widening.
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
  }

  QStringList unbroken_;
};

} // namespace

std::unique_ptr<QMessageBox> newMessageBox(const QString &prompt, int style, const QString &title) {
  auto box = std::make_unique<ProgramMessageBox>(prompt, style, title);
  const QList<int> answers = buttonsForStyle(style);
  for (int a : answers) {
    box->addButton(standardButtonFor(a));
  }
  box->setDefaultButton(standardButtonFor(defaultButtonForStyle(style)));
  // An escape answer of 0 sets no escape button here.
  if (const int escape = escapeButtonForStyle(style)) {
    box->setEscapeButton(standardButtonFor(escape));
  }
  return box;
}

namespace {
// A local static is built on first use, so setPresenter works at any point of start-up. An empty
// function means the real box.
Presenter &currentPresenter() {
  static Presenter p;
  return p;
}

int showRealBox(const QString &prompt, int style, const QString &title) {
  const std::unique_ptr<QMessageBox> shown = newMessageBox(prompt, style, title);
  QMessageBox &box = *shown;
  const int escape = escapeButtonForStyle(style);
  box.exec();
  QAbstractButton *clicked = box.clickedButton();
  if (clicked) {
    int a = answerForStandardButton(box.standardButton(clicked));
    if (a) {
      return a;
    }
  }
  // Reached when no button was clicked or the button has no classic number: the escape answer
  // wins, then the style's default.
  return escape ? escape : defaultButtonForStyle(style);
}
} // namespace

// The low four bits choose the set. Style 292 (4 + 32 + 256) gives Yes and No here, the question
// icon, and No as the default. The order matters, since defaultButtonForStyle indexes this list;
// unknown sets give OK alone, so the list is never empty.
QList<int> buttonsForStyle(int style) {
  switch (style & 0x0F) {
  case vbOKCancel:
    return {IDOK, IDCANCEL};
  case vbAbortRetryIgnore:
    return {IDABORT, IDRETRY, IDIGNORE};
  case vbYesNoCancel:
    return {IDYES, IDNO, IDCANCEL};
  case vbYesNo:
    return {IDYES, IDNO};
  case vbRetryCancel:
    return {IDRETRY, IDCANCEL};
  default:
    return {IDOK};
  }
}

int defaultButtonForStyle(int style) {
  const QList<int> b = buttonsForStyle(style);
  // Bits 8 and 9 hold a position from 0 to 3. Style 516 (Yes/No with the third button as default)
  // gives 2, past the two buttons, and so answers IDYES.
  int index = (style >> 8) & 0x03;
  // A default beyond the box's buttons falls back to the first, as the
  // classic box did.
  return index < b.size() ? b[index] : b.first();
}

// Cancel wins wherever it exists, and a lone OK answers for itself. Yes/No and Abort/Retry/Ignore
// give 0.
int escapeButtonForStyle(int style) {
  const QList<int> b = buttonsForStyle(style);
  if (b.contains(IDCANCEL)) {
    return IDCANCEL;
  }
  return b.size() == 1 ? b.first() : 0;
}

QMessageBox::Icon iconForStyle(int style) {
  switch (style & 0x70) {
  case vbCritical:
    return QMessageBox::Critical;
  case vbQuestion:
    return QMessageBox::Question;
  case vbExclamation:
    return QMessageBox::Warning;
  case vbInformation:
    return QMessageBox::Information;
  default:
    return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButton standardButtonFor(int answer) {
  switch (answer) {
  case IDOK:
    return QMessageBox::Ok;
  case IDCANCEL:
    return QMessageBox::Cancel;
  case IDABORT:
    return QMessageBox::Abort;
  case IDRETRY:
    return QMessageBox::Retry;
  case IDIGNORE:
    return QMessageBox::Ignore;
  case IDYES:
    return QMessageBox::Yes;
  case IDNO:
    return QMessageBox::No;
  default:
    return QMessageBox::NoButton;
  }
}

// The inverse of standardButtonFor. 0 can stand for "no classic number" because the answers start
// at 1.
int answerForStandardButton(QMessageBox::StandardButton button) {
  switch (button) {
  case QMessageBox::Ok:
    return IDOK;
  case QMessageBox::Cancel:
    return IDCANCEL;
  case QMessageBox::Abort:
    return IDABORT;
  case QMessageBox::Retry:
    return IDRETRY;
  case QMessageBox::Ignore:
    return IDIGNORE;
  case QMessageBox::Yes:
    return IDYES;
  case QMessageBox::No:
    return IDNO;
  default:
    return 0;
  }
}

void setPresenter(Presenter presenter) {
  currentPresenter() = std::move(presenter);
}

QString MessageBoxTitle() {
  return desktop::programTitle() + QStringLiteral(" - ") + QStringLiteral("Version ") +
         desktop::hooks().versionDescription();
}

int MessageBoxUnicode(const QString &prompt, int style) {
  if (desktop::isHeadless()) {
    // Callers get the same default the window would have preselected, so a style's default button
    // also decides what an unattended run does.
    int answer = defaultButtonForStyle(style);
    desktop::hooks().traceWrite(
        QStringLiteral("Message box not shown (answer %1): %2").arg(answer).arg(prompt));
    return answer;
  }
  desktop::closeSplashWindow();
  if (currentPresenter()) {
    return currentPresenter()(prompt, style, MessageBoxTitle());
  }
  return showRealBox(prompt, style, MessageBoxTitle());
}

int MsgBox(const QString &prompt, int buttons) {
  return MessageBoxUnicode(QString(prompt), buttons);
}

} // namespace modMsgBox
