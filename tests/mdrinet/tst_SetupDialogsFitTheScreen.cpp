// Every dialog of the Setup menu on the demo shop fits the smallest screen
// the program runs on (800 x 600, less the window manager's frame), on every
// page of each of its states: the window, and the least size its layout
// allows, are no larger, and every control shown lies whole inside the
// window (none cut off by the window or by the frame that holds it).
#include "SetupDialogWalk.h"

#include <QAbstractScrollArea>

class tst_SetupDialogsFitTheScreen : public SetupDialogWalk {
  Q_OBJECT

  // 800 x 600 less a window frame and title bar.
  static constexpr QSize kRoom{780, 560};

  static QString sizeText(const QSize &s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
  }
  static bool fits(const QSize &s) {
    return s.width() <= kRoom.width() && s.height() <= kRoom.height();
  }

  // Whether the widget is the content of a scrolling view, which is meant
  // to lie partly out of sight.
  static bool scrolled(const QWidget *w) {
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
      if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget())) {
        if (area->viewport() == p) {
          return true;
        }
      }
    }
    return false;
  }

  static QStringList sizeFaults(QWidget *dialog) {
    QStringList faults;
    const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
    if (!fits(least)) {
      faults << QStringLiteral("needs at least ") + sizeText(least);
    }
    if (!fits(dialog->size())) {
      faults << QStringLiteral("shown at ") + sizeText(dialog->size());
    }
    // A control shown is seen whole: what its parents (the window last)
    // leave of it is all of it. A pad taller than its frame is scrolled
    // through it a row at a time: it and its rows are cut at the top and
    // the bottom on purpose, not at the sides.
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
      if (!w->isVisible() || w->window() != dialog || scrolled(w)) {
        continue;
      }
      const QRect whole(w->mapTo(dialog, QPoint(0, 0)), w->size());
      QRect seen = whole;
      const QWidget *inner = w;
      for (QWidget *p = w->parentWidget(); p; inner = p, p = p->parentWidget()) {
        QRect frame(p->mapTo(dialog, QPoint(0, 0)), p->size());
        if (inner->height() > p->height() && p != dialog) {
          frame.setTop(seen.top());
          frame.setBottom(seen.bottom());
        }
        seen &= frame;
        if (p == dialog) {
          break;
        }
      }
      if (seen != whole) {
        faults << named(w, QString()) + QStringLiteral(" at %1,%2 %3, seen %4,%5 %6")
                                            .arg(whole.x())
                                            .arg(whole.y())
                                            .arg(sizeText(whole.size()))
                                            .arg(seen.x())
                                            .arg(seen.y())
                                            .arg(sizeText(seen.size()));
      }
    }
    return faults;
  }

private slots:
  void initTestCase() { openDemoShop(); }
  void cleanupTestCase() { closeDemoShop(); }

  void fitsTheSmallestScreen_data() { dialogRows(); }
  void fitsTheSmallestScreen() {
    QFETCH(QString, dialog);
    noFaultsInEveryState(dialog, sizeFaults);
  }
};

MDR_TEST(tst_SetupDialogsFitTheScreen)
#include "tst_SetupDialogsFitTheScreen.moc"
