#pragma once
// Alt+PgUp / Alt+PgDn between the pages of a window's tab control, seen by
// the window before any of its controls: a drop-down list or a number box
// with the focus would otherwise take Page Up and Page Down as its own keys
// and change its value instead of the page. A window installs one event
// filter on the application and hands the key presses meant for it here.
#include <QList>
#include <QString>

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

// A control or page tab whose caption's Alt+letter is the given key, in the
// order the key goes to them when more than one takes it: the controls (a
// label for its buddy, a button, a frame) shown, on a page or not, then the
// tabs of the innermost page control shown, out to the window's page
// control. rank: that order (lower first); holders of the same rank share
// the key as Qt shares it (each press moves the focus on, no button is
// clicked), which a window's captions must not ask for. tab: the tab's
// index for a tab bar, else -1. Only controls shown and enabled and tabs
// offered (shown, enabled), unless alsoDisabled.
struct MnemonicHolder {
  QWidget *widget = nullptr;
  int tab = -1;
  int rank = 0;
  QString caption;
};
QList<MnemonicHolder> mnemonicHolders(QWidget *window, int key, bool alsoDisabled = false);

// The keyboard rules of every window of the program, kept by one event
// filter on the application (installing it again changes nothing):
// - An Alt+letter that a control and page tabs take goes to the first of
//   them in the order of mnemonicHolders: the control before the page tabs,
//   an inner page's tab before an outer one's. (Qt would only move the focus
//   round them: a page tab would win over a box of the page in turn, and
//   Save, sharing its letter with a page tab, would not be clicked.)
// - A page whose tab is hidden or disabled is not offered and no key reaches
//   it: not its Alt+letter, not Ctrl+Tab or Ctrl+Shift+Tab, not the arrow
//   keys on the tab bar, nor the bar's mouse wheel. (The tab bar of Qt 6.4
//   gives a hidden tab its mnemonic back whenever the tab's caption or
//   enabled state is set again, gives a disabled tab its mnemonic back when
//   it is shown, and lets Ctrl+Tab, the arrows and the wheel land on a hidden
//   tab.)
// - An Alt+letter that no caption of the window takes is dropped: it is
//   never typed into the box that has the focus, nor taken by a list as the
//   first letter of an item.
void installKeyGuard();

} // namespace windowkeys
