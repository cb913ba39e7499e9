#pragma once
// Helpers on the program's windows ("forms") and their controls. A form is a
// top-level widget, a control a widget on it; their names are the widgets'
// object names.

#include <QPointer>
#include <QRect>
#include <QString>

class QMdiArea;
class QObject;
class QWidget;

class clsForms {
public:
  static clsForms &instance(); // gForms

  QWidget *ActiveForm();
  QString ActiveFormName();
  // There is no desktop window to own dialogs here; dialogs shown with this
  // owner are top-level.
  QWidget *DesktopHandle() const { return nullptr; }
  bool IsMDIFormLoaded();
  QWidget *MDIForm();

  void SetFormAlwaysOnTop(QWidget *form);
  void CancelFormAlwaysOnTop(QWidget *form);
  void SetFormTransparency(QWidget *form, int opacity); // 0 to 255

  // Nested: the same form twice needs two resumes; another form resumes the
  // first at once.
  void SuspendVisibleFormUpdates(QWidget *form);
  void ResumeVisibleFormUpdates();
  void SuspendVisibleObjectUpdates(QWidget *control);
  void ResumeVisibleObjectUpdates(QWidget *control);

  static float TwipsToInches(int twips) { return float(twips) / 1440.0f; }
  static float TwipsToCM(int twips) { return TwipsToInches(twips) * 2.54f; }
  static float TwipsToMM(int twips) { return TwipsToInches(twips) * 25.4f; }

  // Window rectangle in screen pixels, and in twips (15 per pixel at 96 dpi
  // unless the screen says otherwise).
  static QRect WindowRectPixels(QWidget *w);
  static QRect WindowRectTwips(QWidget *w);

  // For tests: the form whose drawing is held and the count.
  QWidget *suspendedForm() const { return formLocked_; }
  int suspendedFormCount() const { return formCount_; }

private:
  QPointer<QWidget> formLocked_;
  int formCount_ = 0;
  QPointer<QWidget> objectLocked_;
  int objectCount_ = 0;
  QPointer<QWidget> mdiForm_;
};

class clsControls {
public:
  static clsControls &instance(); // gControls

  QString ActiveControlName();
  // The tag refers to the object without owning it.
  void SetTagObject(QWidget *control, QObject *object);
  QObject *TagObject(QWidget *control);
  void CenterControlVerticallyInContainer(QWidget *control);
  // Enter (13) sends "{TAB}" and becomes 0; other keys pass.
  void ReplaceEnterKeyWithTabKey(int &keyCode);
  void UndoLastTextEdit(QWidget *control);
  bool CanUndoLastTextEdit(QWidget *control);
  // Windows build control arrays by giving their members the dynamic property
  // "Index"; a control without it is in no array.
  bool IsInControlArray(QWidget *control);
  int GetControlArrayIndex(QWidget *control);
};
