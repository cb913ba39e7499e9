#pragma once
// A walk through the dialogs of the Setup menu on the demo shop, for the
// tests that look at every dialog: the demo shop opened with every channel
// set up, each dialog opened from the menu and looked at on every page of
// each of its states, its lists chosen by keyboard and by mouse, and one
// opening of its edit state at a time.
#include "DemoShop.h"
#include "app/AppGlobals.h"
#include "commsetup/frmSetupCommunication.h"
#include "database/ShopGlobals.h"
#include "environment/DesktopHooks.h"
#include "environment/cls35Printers.h"
#include "exportsetup/frmSetupScheduledExports.h"
#include "importsetup/frmSetupScheduledImports.h"
#include "messagequeues/frmSetupOutgoingMessageQueue.h"
#include "platform/printers/FakePrinterProvider.h"
#include "purchasing/frmSetupScheduledPurchaseOrders.h"
#include "reports/frmSetupScheduledReports.h"
#include "setupkit/ProcessDialogFrame.h"
#include "website/frmSetupRepairStatusWebSite.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <memory>

class SetupDialogWalk : public QObject {
protected:
  std::unique_ptr<frmMain> window_;
  QStringList boxes_;
  std::unique_ptr<desktop::ScopedHooks> hooks_;

  // The demo shop open in the main window, with the printers of
  // usePrinters and every channel set up, so that each queue is saved
  // enabled as it is (a queue without its channel is disabled by the run
  // and the dialog); the boxes shown are collected. closeDemoShop ends it.
  void openDemoShop() {
    usePrinters();
    demoshop::collectBoxes(&boxes_);
    hooks_ = std::make_unique<desktop::ScopedHooks>();
    desktop::hooks().skipMessageBox = [this](const QString &id) {
      boxes_ << QStringLiteral("notice ") + id;
      return true;
    };
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
    gEmailMethod = 2;
    gEmailSMTPServers = QStringLiteral("127.0.0.1");
    gEmailSMTPReplyEmail = QStringLiteral("desk@demo-shop.example");
    gEmailMAPIReplyEmail = gEmailSMTPReplyEmail; // as a start reads it without its own
    gSMSMethod = 2;
    gFaxMethod = 5;
  }
  // Two printers besides the system's default, for the printer lists.
  static void usePrinters() {
    auto fake = std::make_shared<printers::FakePrinterProvider>();
    for (const char *name : {"Office Laser", "Workshop Label Printer"}) {
      printers::FakePrinterProvider::Printer p;
      p.listing.name = QLatin1String(name);
      fake->add(p);
    }
    fake->defaultName = QStringLiteral("Office Laser");
    printers::setPrinterProvider(fake);
    cls35Printers::instance().reset();
  }
  // Whether the dialog's Save button is shown and can be clicked.
  static bool saveEnabled(QWidget *dialog) {
    auto *save = dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"));
    return save && save->isVisible() && save->isEnabled();
  }
  void closeDemoShop() {
    demoshop::close(window_);
    hooks_.reset();
    printers::setPrinterProvider(nullptr);
    cls35Printers::instance().reset();
  }

  // What Qt draws of a caption that takes a mnemonic: an '&' marks the
  // character after it and is not drawn, "&&" draws one '&'.
  static QString drawn(const QString &text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
      if (text.at(i) == QLatin1Char('&') && ++i == text.size()) {
        break;
      }
      out += text.at(i);
    }
    return out;
  }
  static bool hasMnemonic(const QString &text) { return !QKeySequence::mnemonic(text).isEmpty(); }

  // A widget as a message names it: its object name (or class) and those of
  // its named parents, inside out.
  static QString named(const QWidget *w, const QString &caption) {
    QStringList path;
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
      if (!p->objectName().isEmpty() || p == w) {
        path << (p->objectName().isEmpty() ? QLatin1String(p->metaObject()->className())
                                           : p->objectName());
      }
    }
    return path.join(QLatin1Char('<')) + QStringLiteral(" \"") + caption + QLatin1Char('"');
  }

  // A control a mnemonic can reach: shown, and taking the focus (itself or
  // through its focus proxy).
  static bool reachable(const QWidget *w) {
    while (w && w->focusProxy()) {
      w = w->focusProxy();
    }
    return w && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
  }

  // Shows each page of the tab widget that can be shown, and the pages of
  // the tab widgets on it, and looks at the dialog on each; the page shown
  // before is shown again at the end.
  static void everyPage(QTabWidget *tabs, const std::function<void()> &look) {
    const int before = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) {
        continue;
      }
      tabs->setCurrentIndex(i);
      QCoreApplication::processEvents();
      look();
      for (QTabWidget *inner : tabs->widget(i)->findChildren<QTabWidget *>()) {
        if (inner->isVisible() && innermostTabs(inner) == tabs) {
          everyPage(inner, look);
        }
      }
    }
    tabs->setCurrentIndex(before);
    QCoreApplication::processEvents();
  }
  // The tab widget that holds the widget on one of its pages, if any.
  static QTabWidget *innermostTabs(QWidget *w) {
    for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
      if (auto *t = qobject_cast<QTabWidget *>(p)) {
        return t;
      }
    }
    return nullptr;
  }
  static void everyPageOf(QWidget *dialog, const std::function<void()> &look) {
    QCoreApplication::processEvents();
    look();
    for (QTabWidget *tabs : dialog->findChildren<QTabWidget *>()) {
      if (tabs->isVisible() && !innermostTabs(tabs)) {
        everyPage(tabs, look);
      }
    }
  }

  // Every state of a dialog of many processes that shows pages of its own:
  // the list, each of the demo's processes opened with Edit (with its
  // scripts shown when the dialog has a Scripts button), and New.
  template <typename T>
  void everyStateOfList(T *dialog, int type, const std::function<void(T *, int)> &select,
                        const std::function<void()> &look) {
    everyPageOf(dialog, look);
    for (int key : processKeys(type)) {
      select(dialog, key);
      dialog->cmdEdit_Click();
      QVERIFY2(dialog->isEditing(), qPrintable(QString::number(key)));
      everyPageOf(dialog, look);
      if (auto *scripts =
              dialog->template findChild<QPushButton *>(QStringLiteral("cmdViewCustomScripts"))) {
        if (scripts->isVisible() && scripts->isEnabled()) {
          scripts->click();
          everyPageOf(dialog, look);
        }
      }
      dialog->cmdCancel_Click();
      QVERIFY2(!dialog->isEditing(), qPrintable(QString::number(key)));
    }
    dialog->cmdNew_Click();
    QVERIFY(dialog->isEditing());
    everyPageOf(dialog, look);
    dialog->cmdCancel_Click();
    QVERIFY(!dialog->isEditing());
    dialog->close();
  }

  // Opens the dialog from the Setup menu at the size it opens with and
  // looks at it on every page of each of its states.
  void inEveryState(const QString &dialog, const std::function<void()> &look, QWidget **shown) {
    auto frame = [&](auto *d) {
      *shown = d;
      everyPageOf(d, look);
      d->cmdCancel()->click();
    };
    bool driven = false;
    if (dialog == QLatin1String("message queues")) {
      driven = demoshop::drive<frmSetupOutgoingMessageQueue>(
          *window_, &frmMain::mnuSetupMessageQueuing_Click, frame);
    } else if (dialog == QLatin1String("purchase orders")) {
      driven = demoshop::drive<frmSetupScheduledPurchaseOrders>(
          *window_, &frmMain::mnuSetupScheduledPurchaseOrders_Click, frame);
    } else if (dialog == QLatin1String("web site")) {
      driven = demoshop::drive<frmSetupRepairStatusWebSite>(
          *window_, &frmMain::mnuSetupWebSiteRepairStatus_Click, frame);
    } else if (dialog == QLatin1String("exports")) {
      driven = demoshop::drive<frmSetupScheduledExports>(
          *window_, &frmMain::mnuSetupScheduledExports_Click, [&](frmSetupScheduledExports *d) {
            *shown = d;
            everyStateOfList<frmSetupScheduledExports>(
                d, 8, [](frmSetupScheduledExports *e, int key) { e->selectExport(key); }, look);
          });
    } else if (dialog == QLatin1String("imports")) {
      driven = demoshop::drive<frmSetupScheduledImports>(
          *window_, &frmMain::mnuSetupScheduledImports_Click, [&](frmSetupScheduledImports *d) {
            *shown = d;
            everyStateOfList<frmSetupScheduledImports>(
                d, 7, [](frmSetupScheduledImports *e, int key) { e->selectImport(key); }, look);
          });
    } else if (dialog == QLatin1String("reports")) {
      driven = demoshop::drive<frmSetupScheduledReports>(
          *window_, &frmMain::mnuSetupScheduledReports_Click, [&](frmSetupScheduledReports *d) {
            *shown = d;
            everyStateOfList<frmSetupScheduledReports>(
                d, 6, [](frmSetupScheduledReports *e, int key) { e->selectReport(key); }, look);
          });
    } else {
      driven = demoshop::drive<frmSetupCommunication>(
          *window_, &frmMain::mnuSetupCommunicationOptions_Click, [&](frmSetupCommunication *d) {
            *shown = d;
            everyPageOf(d, look);
            d->reject();
          });
    }
    QVERIFY(driven);
  }

  // Runs check on every page of every state of the dialog, which finds no
  // fault (the message names each fault found, once).
  void noFaultsInEveryState(const QString &dialog,
                            const std::function<QStringList(QWidget *)> &check) {
    QStringList faults;
    QWidget *shown = nullptr;
    // A question on leaving an edit (a page that tidied a box) is answered
    // Yes; the boxes are kept for the message.
    demoshop::collectBoxes(&boxes_, [](int style) {
      return (style & 7) == modMsgBox::vbYesNo ? int(modMsgBox::IDYES)
                                               : modMsgBox::defaultButtonForStyle(style);
    });
    inEveryState(
        dialog,
        [&] {
          for (const QString &f : check(shown)) {
            if (!faults.contains(f)) {
              faults << f;
            }
          }
        },
        &shown);
    demoshop::collectBoxes(&boxes_);
    if (!QTest::currentTestFailed()) {
      // Each on a line of its own: the message of a failed check is cut short.
      for (const QString &f : faults) {
        qInfo("%s", qPrintable(f));
      }
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
  }

  // The keys of the list's rows, from the queue rows of a process type.
  static QList<int> processKeys(int type) {
    QList<int> keys;
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT IUQProcessKey FROM VavarazoRozezuvQueue WHERE IUQType=") +
        QString::number(type) + QStringLiteral(" ORDER BY IUQID"));
    for (; !rs.Eof(); rs.MoveNext()) {
      keys << rt::CLng(rs.value(0));
    }
    return keys;
  }

  // --- Choosing by keyboard and by mouse.

  // The lists a dialog chooses with: the drop-down lists that take no typed
  // text and the item lists, in the order the dialog made them (the same in
  // every opening of the dialog on the same process).
  static QList<QWidget *> choosers(QWidget *dialog) {
    QList<QWidget *> out;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
      if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (!c->isEditable()) {
          out << c;
        }
      } else if (qobject_cast<QListWidget *>(w)) {
        out << w;
      }
    }
    return out;
  }
  // A chooser the user can choose another item in now.
  static bool choosable(const QWidget *w) {
    if (!w->isVisible() || !w->isEnabled()) {
      return false;
    }
    if (auto *c = qobject_cast<const QComboBox *>(w)) {
      return c->count() > 1;
    }
    return static_cast<const QListWidget *>(w)->count() > 1 ||
           (static_cast<const QListWidget *>(w)->count() == 1 &&
            (static_cast<const QListWidget *>(w)->item(0)->flags() & Qt::ItemIsUserCheckable));
  }
  // Makes current the pages (outermost first) that hold the widget.
  static void showPageOf(QWidget *w) {
    QList<QPair<QTabWidget *, int>> path;
    for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
      if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
        for (int i = 0; i < tabs->count(); ++i) {
          if (tabs->widget(i) == w || tabs->widget(i)->isAncestorOf(w)) {
            path.prepend({tabs, i});
          }
        }
      }
    }
    for (const auto &step : path) {
      step.first->setCurrentIndex(step.second);
      QCoreApplication::processEvents();
    }
  }
  static bool checkable(const QListWidget *l) {
    return l->count() > 0 && (l->item(0)->flags() & Qt::ItemIsUserCheckable);
  }
  // What the chooser shows chosen: the item's text, a check list's checks.
  static QString chosen(QWidget *w) {
    if (auto *c = qobject_cast<QComboBox *>(w)) {
      return c->currentText();
    }
    auto *l = static_cast<QListWidget *>(w);
    if (checkable(l)) {
      QString marks;
      for (int i = 0; i < l->count(); ++i) {
        marks += l->item(i)->checkState() == Qt::Checked ? QLatin1Char('x') : QLatin1Char('-');
      }
      return marks;
    }
    return l->currentItem() ? l->currentItem()->text() : QString();
  }
  // The next item by keyboard: Down (Up on the last item) in a list, Space
  // on the first item of a check list. The item chosen (a check list's
  // first item), -1 when the key chose nothing new.
  static int chooseByKeyboard(QWidget *w) {
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    if (auto *c = qobject_cast<QComboBox *>(w)) {
      const int from = c->currentIndex();
      QTest::keyClick(c, from + 1 < c->count() ? Qt::Key_Down : Qt::Key_Up);
      return c->currentIndex() == from ? -1 : c->currentIndex();
    }
    auto *l = static_cast<QListWidget *>(w);
    if (checkable(l)) {
      QTest::keyClick(l, Qt::Key_Home);
      const Qt::CheckState before = l->item(0)->checkState();
      QTest::keyClick(l, Qt::Key_Space);
      return l->item(0)->checkState() == before ? -1 : 0;
    }
    const int from = l->currentRow();
    QTest::keyClick(l, from + 1 < l->count() ? Qt::Key_Down : Qt::Key_Up);
    return l->currentRow() == from ? -1 : l->currentRow();
  }
  // The item chosen with the mouse: a drop-down list opened and its item
  // clicked, an item (a check list's check box) clicked.
  static void chooseByMouse(QWidget *w, int row) {
    if (auto *c = qobject_cast<QComboBox *>(w)) {
      QTest::mouseClick(c, Qt::LeftButton);
      QAbstractItemView *view = c->view();
      QTRY_VERIFY(view->isVisible());
      const QPoint at = view->visualRect(view->model()->index(row, c->modelColumn())).center();
      // A release right after the list opened is taken for the opening
      // click's own; moving the mouse over the items first makes it a choice.
      QTest::mouseMove(view->viewport(), at + QPoint(0, 12));
      QTest::mouseMove(view->viewport(), at);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
      QTRY_VERIFY(!view->isVisible());
      return;
    }
    auto *l = static_cast<QListWidget *>(w);
    QListWidgetItem *item = l->item(row);
    QRect r = l->visualItemRect(item);
    if (checkable(l)) {
      QStyleOptionViewItem opt;
      opt.initFrom(l->viewport());
      opt.rect = r;
      opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
      opt.text = item->text();
      r = l->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, l);
    }
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
  }

  // One opening of a dialog in its edit state (the first of the demo's
  // processes for a dialog of many), handed to body; what is still open
  // afterwards is cancelled (a question answered Yes) and closed. save
  // clicks Save and tells whether it went through.
  struct EditSession {
    std::function<bool(const std::function<void(QDialog *)> &)> open;
    std::function<bool(QDialog *)> save;
  };
  // The places, among listed(d), of the widgets that some page of the
  // edit shows and keep accepts; names gets the name of every listed one
  // (to find each again in an opening of its own).
  static QList<int> shownOnSomePage(const EditSession &edit,
                                    const std::function<QList<QWidget *>(QDialog *)> &listed,
                                    const std::function<bool(QWidget *)> &keep,
                                    QStringList *names) {
    QList<int> shown;
    const bool opened = edit.open([&](QDialog *d) {
      const QList<QWidget *> all = listed(d);
      for (QWidget *w : all) {
        *names << named(w, QString());
      }
      everyPageOf(d, [&] {
        for (int i = 0; i < all.size(); ++i) {
          if (!shown.contains(i) && keep(all.at(i))) {
            shown << i;
          }
        }
      });
    });
    return opened ? shown : QList<int>();
  }

  EditSession editSession(const QString &dialog) {
    auto clickSave = [](QDialog *d) {
      auto *save = d->findChild<QPushButton *>(QStringLiteral("cmdSave"));
      if (!save || !save->isVisible() || !save->isEnabled()) {
        return false;
      }
      save->click();
      QCoreApplication::processEvents();
      return true;
    };
    auto frame = [this](void (frmMain::*item)()) {
      return [this, item](const std::function<void(QDialog *)> &body) {
        return demoshop::drive<setupkit::ProcessDialogFrame>(*window_, item,
                                                             [&](setupkit::ProcessDialogFrame *d) {
                                                               body(d);
                                                               if (d->isVisible()) {
                                                                 d->cancel();
                                                               }
                                                             });
      };
    };
    auto list = [this](auto *tag, void (frmMain::*item)(), int type, auto select) {
      using T = std::remove_pointer_t<decltype(tag)>;
      return [this, item, type, select](const std::function<void(QDialog *)> &body) {
        return demoshop::drive<T>(*window_, item, [&](T *d) {
          select(d, processKeys(type).value(0));
          d->cmdEdit_Click();
          QVERIFY(d->isEditing());
          body(d);
          if (d->isEditing()) {
            d->cmdCancel_Click();
          }
          d->close();
        });
      };
    };
    if (dialog == QLatin1String("message queues")) {
      return {frame(&frmMain::mnuSetupMessageQueuing_Click),
              [clickSave](QDialog *d) { return clickSave(d) && !d->isVisible(); }};
    }
    if (dialog == QLatin1String("purchase orders")) {
      return {frame(&frmMain::mnuSetupScheduledPurchaseOrders_Click),
              [clickSave](QDialog *d) { return clickSave(d) && !d->isVisible(); }};
    }
    if (dialog == QLatin1String("web site")) {
      return {frame(&frmMain::mnuSetupWebSiteRepairStatus_Click),
              [clickSave](QDialog *d) { return clickSave(d) && !d->isVisible(); }};
    }
    if (dialog == QLatin1String("communication")) {
      return {[this](const std::function<void(QDialog *)> &body) {
                return demoshop::drive<frmSetupCommunication>(
                    *window_, &frmMain::mnuSetupCommunicationOptions_Click,
                    [&](frmSetupCommunication *d) {
                      body(d);
                      if (d->isVisible()) {
                        d->reject();
                      }
                    });
              },
              [clickSave](QDialog *d) { return clickSave(d) && !d->isVisible(); }};
    }
    auto listSave = [clickSave](auto *tag) {
      using T = std::remove_pointer_t<decltype(tag)>;
      return [clickSave](QDialog *d) { return clickSave(d) && !static_cast<T *>(d)->isEditing(); };
    };
    if (dialog == QLatin1String("exports")) {
      return {list(static_cast<frmSetupScheduledExports *>(nullptr),
                   &frmMain::mnuSetupScheduledExports_Click, 8,
                   [](frmSetupScheduledExports *d, int key) { d->selectExport(key); }),
              listSave(static_cast<frmSetupScheduledExports *>(nullptr))};
    }
    if (dialog == QLatin1String("imports")) {
      return {list(static_cast<frmSetupScheduledImports *>(nullptr),
                   &frmMain::mnuSetupScheduledImports_Click, 7,
                   [](frmSetupScheduledImports *d, int key) { d->selectImport(key); }),
              listSave(static_cast<frmSetupScheduledImports *>(nullptr))};
    }
    return {list(static_cast<frmSetupScheduledReports *>(nullptr),
                 &frmMain::mnuSetupScheduledReports_Click, 6,
                 [](frmSetupScheduledReports *d, int key) { d->selectReport(key); }),
            listSave(static_cast<frmSetupScheduledReports *>(nullptr))};
  }

  // Each Setup dialog, by the name a row gives it.
  static void dialogRows() {
    QTest::addColumn<QString>("dialog");
    for (const char *d : {"message queues", "purchase orders", "web site", "exports", "imports",
                          "reports", "communication"}) {
      QTest::newRow(d) << QString::fromLatin1(d);
    }
  }
};
