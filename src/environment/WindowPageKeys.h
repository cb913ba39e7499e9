#pragma once
// Alt+PgUp / Alt+PgDn between the pages of a window's tab control, seen by
// the window before any of its controls: a drop-down list or a number box
// with the focus would otherwise take Page Up and Page Down as its own keys
// and change its value instead of the page. A window installs one event
// filter on the application and hands the key presses meant for it here.
#include <QList>

class QEvent;
class QKeyEvent;
class QObject;
class QTabWidget;
class QWidget;

namespace windowkeys {

// One mark between presses (a press that comes while the mark is set only
// clears it, set when the tab control itself had the focus), then a step
// forward (PgUp) or back (PgDn) with wrap-around to the next tab that is
// enabled and visible.
class PageKeys {
public:
  // The tab to select, or -1 for none.
  int press(bool forward, bool tabControlFocused, int current, const QList<bool> &usable);
  void reset() { mark_ = false; }

private:
  bool mark_ = false;
};

// A key press meant for the window while it is active: the widget it goes
// to (the window itself or one of its controls); null for any other event.
QWidget *windowKeyTarget(const QWidget *window, QObject *watched, QEvent *event);

// Alt+PgUp / Alt+PgDn between the tabs that are visible and enabled: true
// when the key was one of them (the key is then used up), the page moved to
// made current. settle: let the page switch draw before going on.
bool pageKeyPress(PageKeys &keys, QTabWidget *tabs, const QWidget *focus, const QKeyEvent *key,
                  bool settle = false);

} // namespace windowkeys
