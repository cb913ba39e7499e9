/*
 * Builds and feeds the process list that the setup windows show. newBrowseGrid makes the table and
 * its four-column model, fillBrowseGrid refills them from BrowseLine values, showRowCommands turns
 * the selected row's status into button states, and connectBrowseRefresh calls the window's own
 * refresh on a timer. No state is kept here between calls: the grid, model, buttons and timer are
 * handed in by the caller. The column order is a shared convention, so moving a column means
 * changing newBrowseGrid, fitTimeColumns and fillBrowseGrid together.
 */
#include "setupkit/BrowseList.h"

#include "core/Variant.h"
#include "database/BusyFileWait.h"
#include "environment/modMsgBox.h"
#include "setupkit/ProcessDialogFrame.h"
#include "setupkit/ProcessList.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QProxyStyle>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <exception>

namespace setupkit {

namespace {

// Qt marks the keypad's Enter with KeypadModifier; left in, that key would never compare equal to
// NoModifier in isPlainEnter.
Qt::KeyboardModifiers modifiers(const QKeyEvent *key) {
  return key->modifiers() & ~Qt::KeypadModifier;
}

// The application's style with less room beside a tab's caption.
class NarrowTabStyle : public QProxyStyle {
public:
  // The base style is made anew from its name, because a QProxyStyle takes ownership of a style
  // object given to it and would take the application's own style along when it is deleted.
  explicit NarrowTabStyle(QObject *owner) : QProxyStyle(QApplication::style()->name()) {
    setParent(owner);
  }
  int pixelMetric(PixelMetric metric, const QStyleOption *option,
                  const QWidget *widget) const override {
    const int m = QProxyStyle::pixelMetric(metric, option, widget);
    // Multiplied before dividing, as 2 / 3 alone is 0 in integers: 24 pixels become 16.
    return metric == PM_TabBarTabHSpace ? m * 2 / 3 : m;
  }
};

} // namespace

void narrowTabs(QTabWidget *tabs) {
  // Owned by the page control, whose tab bar (made before it) goes first.
  tabs->tabBar()->setStyle(new NarrowTabStyle(tabs));
}

QLabel *newTitleLabel(const QString &caption, QWidget *parent) {
  auto *label = new QLabel(caption, parent);
  label->setObjectName(QStringLiteral("lblTitle"));
  QFont f = label->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  label->setFont(f);
  return label;
}

QPushButton *addBandButton(QWidget *parent, QLayout *layout, const char *name,
                           const QString &caption, const QString &tip) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(tip);
  // Buttons in a QDialog are auto-default, so Enter would press whichever has the focus; switched
  // off, the choice made by showRowCommands holds.
  b->setAutoDefault(false);
  layout->addWidget(b);
  return b;
}

QTableView *newBrowseGrid(QWidget *parent, QStandardItemModel **model) {
  auto *grid = new QTableView(parent);
  grid->setObjectName(QStringLiteral("dbgBrowse"));
  *model = new QStandardItemModel(0, 4, grid);
  (*model)->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Status"),
                                       QStringLiteral("Next Time"), QStringLiteral("Last Time")});
  // setModel does not take ownership; the model lives as long as the grid because the grid is its
  // parent, so the caller must not delete it.
  grid->setModel(*model);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  // Twips as the list is designed: 4000, 900, 1900; 15 twips a pixel.
  grid->setColumnWidth(0, 4000 / 15);
  // The integer divisions give 266, 60 and 126 pixels; fitTimeColumns may then widen the two time
  // columns.
  grid->setColumnWidth(1, 900 / 15);
  grid->setColumnWidth(2, 1900 / 15);
  fitTimeColumns(grid);
  return grid;
}

int timeColumnWidth(const QTableView *grid) {
  // The widest date and time in the regional general format: two-digit
  // month, day and hour, and the afternoon marker where the clock has one.
  const QString widest =
      rt::Format(rt::Variant::fromDate(rt::DateSerial(2026, 12, 28) + rt::TimeSerial(22, 58, 58)),
                 QStringLiteral("General Date"));
  const int margin =
      2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
  return grid->fontMetrics().horizontalAdvance(widest) + margin + 8;
}

void fitTimeColumns(QTableView *grid) {
  grid->setWordWrap(false);
  const int width = timeColumnWidth(grid);
  for (int c : {2, 3}) {
    // Only ever widens, so a column that is already wider keeps its width.
    if (grid->columnWidth(c) < width) {
      grid->setColumnWidth(c, width);
    }
  }
}

int fillBrowseGrid(QTableView *grid, QStandardItemModel *model, const QList<BrowseLine> &lines,
                   int keepKey, const QColor &statusText) {
  const QSignalBlocker block(grid->selectionModel());
  model->removeRows(0, model->rowCount());
  // The first row stands in when keepKey is gone: with keys 7, 9 and 12, keepKey 9 gives row 1 and
  // keepKey 5 gives row 0.
  int current = lines.isEmpty() ? -1 : 0;
  for (int i = 0; i < lines.size(); ++i) {
    const BrowseLine &r = lines.at(i);
    QList<QStandardItem *> items = {new QStandardItem(r.description),
                                    new QStandardItem(StatusCaption(r.status)),
                                    new QStandardItem(r.nextTime), new QStandardItem(r.lastTime)};
    if (const auto colour = StatusColour(r.status)) {
      items[1]->setBackground(*colour);
      items[1]->setForeground(statusText);
    }
    model->appendRow(items);
    if (r.key == keepKey) {
      current = i;
    }
  }
  if (current >= 0) {
    grid->setCurrentIndex(model->index(current, 0));
    grid->selectRow(current);
  }
  return current;
}

void showRowCommands(int status, QPushButton *edit, QPushButton *disable, QPushButton *remove,
                     QPushButton *close) {
  if (const auto c = CommandsFor(status)) {
    edit->setEnabled(c->edit);
    disable->setEnabled(c->disable);
    remove->setEnabled(c->remove);
    (c->editIsDefault ? edit : close)->setDefault(true);
  }
}

void showFailedControl(QWidget *control, const QString &message) {
  if (!control) {
    modMsgBox::MsgBox(message, modMsgBox::vbExclamation);
    return;
  }
  const QPalette before = control->palette();
  QPalette red = before;
  red.setColor(QPalette::Base, QColor(255, 0, 0));
  control->setPalette(red);
  modMsgBox::MsgBox(message, modMsgBox::vbExclamation);
  // The colour goes back only once the message box has closed, and the focus is set last because
  // the box holds it while open.
  control->setPalette(before);
  control->setFocus();
}

// The timer is captured by reference but refresh is copied, so a temporary function may be passed.
// Only the interval is set here; starting the timer is left to the caller.
void connectBrowseRefresh(QTimer &timer, QObject *context, const std::function<void()> &refresh) {
  timer.setInterval(2000);
  QObject::connect(&timer, &QTimer::timeout, context, [&timer, refresh] {
    // This tick is dropped rather than queued; the next one tries again two seconds later.
    if (ado::isWaitingForBusyFile()) {
      return; // a statement waits for the shop file underneath
    }
    try {
      refresh();
    } catch (const std::exception &e) {
      // Stopped before the message shows, since the timer could otherwise fire while the box is
      // open and stack up further messages.
      timer.stop();
      modMsgBox::MsgBox(QString::fromUtf8(e.what()), modMsgBox::vbExclamation);
    }
  });
}

bool isPlainEnter(const QKeyEvent *key) {
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         modifiers(key) == Qt::NoModifier;
}

} // namespace setupkit
