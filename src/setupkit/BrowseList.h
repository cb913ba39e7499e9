#pragma once
// What the list windows of the scheduled process setups (exports, imports)
// share with each other and with the dialog frame: the bold title, the
// buttons of the button bands, the list of processes (dbgBrowse) with its
// status colours and the commands its selected row offers, the refresh
// every two seconds that stops when it fails, and the keys of the window
// (Alt+PgUp / Alt+PgDn between the pages, Enter as Tab).
#include <QColor>
#include <QList>
#include <QString>
#include <functional>

#include "environment/WindowPageKeys.h"

class QEvent;
class QKeyEvent;
class QLabel;
class QLayout;
class QObject;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTimer;
class QWidget;

namespace setupkit {

using windowkeys::pageKeyPress;
using windowkeys::PageKeys;

// The dialog's caption in bold and larger (lblTitle).
QLabel *newTitleLabel(const QString &caption, QWidget *parent);

// A button of a button band, added to its layout; never the default button
// of its own accord.
QPushButton *addBandButton(QWidget *parent, QLayout *layout, const char *name,
                           const QString &caption, const QString &tip);

// Sets the tabs of a page control that shows every tab whole (its tab bar
// does not scroll) closer together than the style does, two thirds of its
// room beside each caption: a window of many long tab captions then still
// fits a screen of 800 x 600.
void narrowTabs(QTabWidget *tabs);

// The list page: one row selected at a time, read-only, with the columns
// Description, Status, Next Time and Last Time in their designed widths.
QTableView *newBrowseGrid(QWidget *parent, QStandardItemModel **model);

// The Next Time and Last Time columns (2 and 3) never wrap: each is at
// least as wide as the widest date and time the list shows, with the
// cell's margins.
void fitTimeColumns(QTableView *grid);
// That width for the grid's font.
int timeColumnWidth(const QTableView *grid);

// One row of the list.
struct BrowseLine {
  int key = 0; // the process's own key
  QString description;
  int status = -1;
  QString nextTime, lastTime;
};
// The lines of a dialog's rows (each with description, status, nextTime
// and lastTime), the key by keyOf.
template <class Row, class KeyOf>
QList<BrowseLine> browseLines(const QList<Row> &rows, KeyOf keyOf) {
  QList<BrowseLine> lines;
  for (const Row &r : rows) {
    lines << BrowseLine{keyOf(r), r.description, r.status, r.nextTime, r.lastTime};
  }
  return lines;
}
// Refills the list without signalling a row change; the row whose key is
// keepKey is made current and selected, else the first. The current row,
// -1 for an empty list. statusText: the text colour of a coloured Status.
int fillBrowseGrid(QTableView *grid, QStandardItemModel *model, const QList<BrowseLine> &lines,
                   int keepKey, const QColor &statusText);

// The buttons as the selected row's status has them (nothing changes for
// a status the list does not know): Edit, Disable, Delete, and Edit or
// Close as the default button.
void showRowCommands(int status, QPushButton *edit, QPushButton *disable, QPushButton *remove,
                     QPushButton *close);

// A failed check of a save: the control coloured red while the message
// (style 48) shows, then its colour back and the focus in it; the message
// alone without a control.
void showFailedControl(QWidget *control, const QString &message);

// The list's refresh every two seconds. A failing refresh stops the timer
// until the user acts again, so that a lost connection does not raise an
// error every two seconds; the failure is shown.
void connectBrowseRefresh(QTimer &timer, QObject *context, const std::function<void()> &refresh);

// A key press meant for the dialog's window while it is active: the widget
// it goes to; null for any other event.
inline QWidget *dialogKeyTarget(const QWidget *dialog, QObject *watched, QEvent *event) {
  return windowkeys::windowKeyTarget(dialog, watched, event);
}
// Enter or Return without modifiers (the keypad's too).
bool isPlainEnter(const QKeyEvent *key);

} // namespace setupkit
