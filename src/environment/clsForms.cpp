/*
 * Finds the active window, the MDI main window and the focused control, and changes how windows
 * are shown and redrawn. The MDI form is searched for once and remembered, and ActiveForm and
 * ActiveControlName fall back on it when Qt reports no active window or focus. Holding back
 * redraws is counted, so each suspend needs its resume. The remembered widgets are guarded
 * pointers that turn null when the widget is destroyed.
 */
#include "environment/clsForms.h"

#include "environment/clsKeyboard.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

namespace {
// What makes a form the MDI form is a main window with a QMdiArea as its central widget; a null
// form gives null.
QMdiArea *mdiAreaOf(QWidget *form) {
  if (auto *mw = qobject_cast<QMainWindow *>(form)) {
    return qobject_cast<QMdiArea *>(mw->centralWidget());
  }
  return nullptr;
}
} // namespace

clsForms &clsForms::instance() {
  static clsForms f;
  return f;
}

QWidget *clsForms::ActiveForm() {
  QWidget *w = QApplication::activeWindow();
  if (w) {
    return w;
  }
  // This call also fills mdiForm_, which the next line uses, so it must come first.
  if (IsMDIFormLoaded()) {
    if (QMdiSubWindow *sub = mdiAreaOf(mdiForm_)->activeSubWindow()) {
      return sub->widget();
    }
  }
  return nullptr;
}

QString clsForms::ActiveFormName() {
  QWidget *w = ActiveForm();
  return w ? w->objectName() : QString();
}

bool clsForms::IsMDIFormLoaded() {
  return MDIForm() != nullptr;
}

QWidget *clsForms::MDIForm() {
  // The pointer turns null once the form is destroyed, and the next call then searches again.
  if (mdiForm_) {
    return mdiForm_;
  }
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (mdiAreaOf(w)) {
      mdiForm_ = w;
      break;
    }
  }
  return mdiForm_;
}

void clsForms::SetFormAlwaysOnTop(QWidget *form) {
  if (form) {
    form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing a window flag hides the window in Qt, so it has to be shown again.
    form->show();
  }
}

void clsForms::CancelFormAlwaysOnTop(QWidget *form) {
  if (form) {
    form->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    form->show();
  }
}

void clsForms::SetFormTransparency(QWidget *form, int opacity) {
  if (form) {
    // Qt takes 0.0 to 1.0: 128 gives about 0.5, and 300 is held to 255 and gives 1.0.
    form->setWindowOpacity(qBound(0, opacity, 255) / 255.0);
  }
}

void clsForms::SuspendVisibleFormUpdates(QWidget *form) {
  if (!form) {
    return;
  }
  if (formLocked_ == form) {
    ++formCount_;
    return;
  }
  // One form is held at a time. After A, A, B, form A draws again, and a single resume frees B.
  if (formLocked_) {
    formLocked_->setUpdatesEnabled(true);
  }
  form->setUpdatesEnabled(false);
  formLocked_ = form;
  formCount_ = 1;
}

void clsForms::ResumeVisibleFormUpdates() {
  if (formCount_ > 1) {
    --formCount_;
    return;
  }
  formCount_ = 0;
  // Null when nothing was suspended or the form has been destroyed meanwhile; the count is cleared
  // either way.
  if (formLocked_) {
    formLocked_->setUpdatesEnabled(true);
  }
  formLocked_ = nullptr;
}

void clsForms::SuspendVisibleObjectUpdates(QWidget *control) {
  if (!control) {
    return;
  }
  if (objectLocked_ == control) {
    ++objectCount_;
    return;
  }
  // The earlier control stays frozen until it is resumed itself.
  control->setUpdatesEnabled(false);
  objectLocked_ = control;
  objectCount_ = 1;
}

// The control is passed in because an earlier one may still be frozen although objectLocked_ has
// moved on to another.
void clsForms::ResumeVisibleObjectUpdates(QWidget *control) {
  if (objectCount_ > 1) {
    --objectCount_;
    return;
  }
  objectCount_ = 0;
  objectLocked_ = nullptr;
  if (control) {
    control->setUpdatesEnabled(true);
    control->update();
  }
}

QRect clsForms::WindowRectPixels(QWidget *w) {
  return w ? w->frameGeometry() : QRect();
}

QRect clsForms::WindowRectTwips(QWidget *w) {
  QRect r = WindowRectPixels(w);
  double dpiX = 96, dpiY = 96;
  if (w && w->screen()) {
    dpiX = w->screen()->logicalDotsPerInchX();
    dpiY = w->screen()->logicalDotsPerInchY();
  }
  const double tx = 1440.0 / dpiX, ty = 1440.0 / dpiY;
  QRect t;
  t.setLeft(qRound(r.left() * tx));
  // QRect's right edge is the last pixel inside, so it is scaled as the edge one further on and
  // then set back by one. At 96 dpi, left 10 and right 109 (100 pixels) become 150 and 1649, which
  // is 1500 twips wide.
  t.setRight(qRound((r.right() + 1) * tx) - 1);
  t.setTop(qRound(r.top() * ty));
  t.setBottom(qRound((r.bottom() + 1) * ty) - 1);
  return t;
}

clsControls &clsControls::instance() {
  static clsControls c;
  return c;
}

QString clsControls::ActiveControlName() {
  QWidget *w = QApplication::focusWidget();
  if (!w && clsForms::instance().IsMDIFormLoaded()) {
    // The window remembers which child had the focus, even while the application itself has none.
    w = clsForms::instance().MDIForm()->focusWidget();
  }
  return w ? w->objectName() : QString();
}

void clsControls::SetTagObject(QWidget *control, QObject *object) {
  if (control) {
    // Stored as void*, so TagObject must read it back as void* too.
    control->setProperty("Tag", QVariant::fromValue(static_cast<void *>(object)));
  }
}

QObject *clsControls::TagObject(QWidget *control) {
  return control ? static_cast<QObject *>(control->property("Tag").value<void *>()) : nullptr;
}

void clsControls::CenterControlVerticallyInContainer(QWidget *control) {
  if (control && control->parentWidget()) {
    // A control 30 high in a parent of 200 goes to 85.
    control->move(control->x(), (control->parentWidget()->height() - control->height()) / 2);
  }
}

void clsControls::ReplaceEnterKeyWithTabKey(int &keyCode) {
  if (keyCode == 13) {
    clsKeyboard::instance().SendKeys(QStringLiteral("{TAB}"), false);
    keyCode = 0;
  }
}

void clsControls::UndoLastTextEdit(QWidget *control) {
  if (auto *e = qobject_cast<QLineEdit *>(control)) {
    e->undo();
  } else if (auto *t = qobject_cast<QTextEdit *>(control)) {
    t->undo();
  } else if (auto *p = qobject_cast<QPlainTextEdit *>(control)) {
    p->undo();
  }
}

// A line edit knows its own undo state; the other two keep it in their document.
bool clsControls::CanUndoLastTextEdit(QWidget *control) {
  if (auto *e = qobject_cast<QLineEdit *>(control)) {
    return e->isUndoAvailable();
  }
  if (auto *t = qobject_cast<QTextEdit *>(control)) {
    return t->document()->isUndoAvailable();
  }
  if (auto *p = qobject_cast<QPlainTextEdit *>(control)) {
    return p->document()->isUndoAvailable();
  }
  return false;
}

bool clsControls::IsInControlArray(QWidget *control) {
  // Tests for presence, not value, so index 0 counts as a member.
  return control && control->property("Index").isValid();
}

int clsControls::GetControlArrayIndex(QWidget *control) {
  return IsInControlArray(control) ? control->property("Index").toInt() : -1;
}
