#include "DemoShop.h"
#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "commsetup/CommunicationValues.h"
#include "commsetup/frmSetupCommunication.h"
#include "database/ShopGlobals.h"
#include "environment/DesktopHooks.h"
#include "environment/clsEncryption.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRRegistry.h"
#include "environment/clsMDRRegistrySettings.h"
#include "exportsetup/frmSetupScheduledExports.h"
#include "importsetup/frmSetupScheduledImports.h"
#include "messagequeues/frmSetupOutgoingMessageQueue.h"
#include "purchasing/frmSetupScheduledPurchaseOrders.h"
#include "reports/frmSetupScheduledReports.h"
#include "setupkit/ProcessDialogFrame.h"
#include "website/frmSetupRepairStatusWebSite.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// Every dialog of the Setup menu, opened on the demo shop on each process it
// sets up and saved without a change (Save needs one: a change is made and
// undone), leaves every row it may write as it was, byte for byte: the
// options and memos, the process rows, the queue rows (their next run time
// is worked out anew by a save, so it is compared as the schedule gives it),
// and the values of the settings file.
class tst_SetupDialogsKeepStoredRows : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;
  QStringList boxes_;
  std::unique_ptr<desktop::ScopedHooks> hooks_;
  int answer_ = 0; // the answer to a question, where a test sets it

  struct Table {
    const char *name;
    int keyColumns;
  };
  static QList<Table> tables() {
    return {{"GlobalOptions", 1},    {"GlobalMemos", 1},      {"ExportOptions", 2},
            {"ExportMemos", 2},      {"ImportOptions", 2},    {"ImportMemos", 2},
            {"ReportOptions", 2},    {"ReportMemos", 2},      {"ScheduledExports", 1},
            {"ScheduledImports", 1}, {"ScheduledReports", 1}, {"VavarazoRozezuvQueue", 1}};
  }

  // A stored value as its exact text (line breaks shown, so that a CR LF
  // that became LF is seen in the message).
  static QString cell(const QVariant &v) {
    if (v.isNull()) {
      return QStringLiteral("<null>");
    }
    if (v.typeId() == QMetaType::QByteArray) {
      return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex());
    }
    QString t = v.toString();
    t.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return t;
  }

  // Every row of the tables by its key: "table key" -> the row's values.
  static QMap<QString, QString> rows() {
    QMap<QString, QString> out;
    for (const Table &t : tables()) {
      QSqlQuery q(gShopConnection.database());
      if (!q.exec(QStringLiteral("SELECT * FROM ") + QLatin1String(t.name))) {
        out.insert(QLatin1String(t.name), QStringLiteral("cannot be read"));
        continue;
      }
      while (q.next()) {
        const QSqlRecord r = q.record();
        QStringList key, values;
        for (int i = 0; i < r.count(); ++i) {
          if (r.fieldName(i) == QLatin1String("IUQNextTime")) {
            continue; // compared as the schedule gives it, below
          }
          (i < t.keyColumns ? key : values) << r.fieldName(i) + QLatin1Char('=') + cell(r.value(i));
        }
        out.insert(QLatin1String(t.name) + QLatin1Char(' ') + key.join(QLatin1Char(',')),
                   values.join(QLatin1String(" | ")));
      }
    }
    return out;
  }

  // The next run of every queue row as its schedule gives it at one fixed
  // moment after a fixed last run: a setting that a save adds where there
  // was none must not change what the run does.
  static QMap<QString, QString> nextRuns() {
    QMap<QString, QString> out;
    const double now = 46100.5, last = 46100.25;
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT IUQID,IUQType,IUQProcessKey FROM VavarazoRozezuvQueue"));
    for (; !rs.Eof(); rs.MoveNext()) {
      const auto next =
          mod35Scheduler::GetNextRunTime(rt::CLng(rs.value(1)), rt::CLng(rs.value(2)), last, now);
      out.insert(rt::TextOf(rs.value(0)),
                 next ? QString::number(*next, 'f', 6) : QStringLiteral("none"));
    }
    return out;
  }

  static QByteArray settingsFile() {
    QFile f(gMDRRegistry().SharedXMLFilename());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  struct Snapshot {
    QMap<QString, QString> rows, nextRuns;
    QByteArray settings;
    int logLines = 0, locks = 0;
  };
  static Snapshot take() {
    Snapshot s;
    s.rows = rows();
    s.nextRuns = nextRuns();
    s.settings = settingsFile();
    s.logLines = rt::CLng(
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog"))
            .value(0));
    s.locks = rt::CLng(
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM RecordLocks")).value(0));
    return s;
  }

  static QStringList differences(const Snapshot &before, const Snapshot &after) {
    QStringList d, addedSettings;
    for (auto it = before.rows.cbegin(); it != before.rows.cend(); ++it) {
      if (!after.rows.contains(it.key())) {
        d << QStringLiteral("removed: ") + it.key() + QStringLiteral(": ") + it.value();
      } else if (after.rows.value(it.key()) != it.value()) {
        d << QStringLiteral("changed: ") + it.key() + QStringLiteral(":\n    before ") +
                 it.value() + QStringLiteral("\n    after  ") + after.rows.value(it.key());
      }
    }
    for (auto it = after.rows.cbegin(); it != after.rows.cend(); ++it) {
      // A setting added with the value the run reads without it changes
      // nothing; whether it does shows in the next runs below.
      if (before.rows.contains(it.key())) {
        continue;
      }
      const QString line = QStringLiteral("added: ") + it.key() + QStringLiteral(": ") + it.value();
      if (it.key().contains(QLatin1String("Options ")) ||
          it.key().contains(QLatin1String("Memos "))) {
        addedSettings << line;
      } else {
        d << line;
      }
    }
    for (auto it = before.nextRuns.cbegin(); it != before.nextRuns.cend(); ++it) {
      if (after.nextRuns.value(it.key()) != it.value()) {
        d << QStringLiteral("schedule of queue row ") + it.key() + QStringLiteral(": ") +
                 it.value() + QStringLiteral(" -> ") + after.nextRuns.value(it.key());
      }
    }
    // Every value the settings file held stays as it was; a save may add
    // the values it did not hold yet (the communication setup's check below
    // compares those with what the program read without them).
    const QList<QByteArray> afterLines = after.settings.split('\n');
    for (const QByteArray &line : before.settings.split('\n')) {
      if (line.contains("</") && !afterLines.contains(line)) {
        d << QStringLiteral("settings file value changed: ") + QString::fromUtf8(line.trimmed());
      }
    }
    if (after.logLines != before.logLines) {
      d << QStringLiteral("log lines: %1 -> %2").arg(before.logLines).arg(after.logLines);
    }
    if (after.locks != before.locks) {
      d << QStringLiteral("record locks: %1 -> %2").arg(before.locks).arg(after.locks);
    }
    if (!d.isEmpty()) {
      d += addedSettings; // what the save added, to tell what moved a schedule
    }
    return d;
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

  // The captions shown now that show a literal '&', or whose mnemonic
  // reaches no control. A label shows its text as it stands unless it has
  // a buddy, which makes its '&' a mnemonic; a group box's mnemonic moves
  // the focus into the box.
  static QStringList captionFaults(QWidget *dialog) {
    QStringList faults;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
      if (!w->isVisible()) {
        continue;
      }
      if (auto *l = qobject_cast<QLabel *>(w)) {
        const QString t = l->text();
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(t));
        if (rich || !t.contains(QLatin1Char('&'))) {
          continue;
        }
        if (!l->buddy()) {
          faults << named(l, t) + QStringLiteral(" shows a literal & (no buddy)");
        } else if (drawn(t).contains(QLatin1Char('&'))) {
          faults << named(l, t) + QStringLiteral(" shows a literal &");
        } else if (hasMnemonic(t) && !reachable(l->buddy())) {
          faults << named(l, t) + QStringLiteral(" reaches no control (buddy ") +
                        named(l->buddy(), QString()) + QLatin1Char(')');
        }
      } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        if (drawn(b->text()).contains(QLatin1Char('&'))) {
          faults << named(b, b->text()) + QStringLiteral(" shows a literal &");
        }
      } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
        const QString t = g->title();
        if (drawn(t).contains(QLatin1Char('&'))) {
          faults << named(g, t) + QStringLiteral(" shows a literal &");
        } else if (hasMnemonic(t) && !g->isCheckable()) {
          const QList<QWidget *> inside = g->findChildren<QWidget *>();
          if (std::none_of(inside.cbegin(), inside.cend(), reachable)) {
            faults << named(g, t) + QStringLiteral(" reaches no control");
          }
        }
      } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < bar->count(); ++i) {
          if (bar->isTabVisible(i) && drawn(bar->tabText(i)).contains(QLatin1Char('&'))) {
            faults << named(bar, bar->tabText(i)) + QStringLiteral(" shows a literal &");
          }
        }
      }
    }
    return faults;
  }

  // The tab bars shown now that do not show every tab whole: a tab outside
  // the bar, the bar's scroll arrows, or a bar that the window cuts.
  static QStringList tabBarFaults(QWidget *dialog) {
    QStringList faults;
    for (QTabBar *bar : dialog->findChildren<QTabBar *>()) {
      if (!bar->isVisible()) {
        continue;
      }
      const QRect inWindow(bar->mapTo(dialog, QPoint(0, 0)), bar->size());
      if (!dialog->rect().contains(inWindow)) {
        faults << named(bar, QString()) +
                      QStringLiteral(" cut by the window (%1 wide)").arg(dialog->width());
      }
      for (QToolButton *arrow : bar->findChildren<QToolButton *>()) {
        if (arrow->isVisible()) {
          faults << named(bar, QString()) + QStringLiteral(" shows scroll arrows");
          break;
        }
      }
      for (int i = 0; i < bar->count(); ++i) {
        const QRect r = bar->tabRect(i);
        if (bar->isTabVisible(i) && !bar->rect().contains(r)) {
          faults << named(bar, bar->tabText(i)) + QStringLiteral(" at %1..%2 outside 0..%3")
                                                      .arg(r.left())
                                                      .arg(r.right())
                                                      .arg(bar->width() - 1);
        }
      }
    }
    return faults;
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
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
  }

  // The text a label shows: its '&' marks a mnemonic only when it has a
  // buddy, otherwise it shows as it stands.
  static QString shownText(const QLabel *label) {
    return label->buddy() ? drawn(label->text()) : label->text();
  }

  // The title of the first of the demo's processes of the type opened with
  // Edit, after its description became the given one (the edit is then
  // cancelled).
  template <typename T>
  QString titleAfterDescription(void (frmMain::*item)(), int type, const char *description,
                                const char *title, const std::function<void(T *, int)> &select,
                                const QString &text) {
    QString shown;
    const bool driven = demoshop::drive<T>(*window_, item, [&](T *d) {
      select(d, processKeys(type).value(0));
      d->cmdEdit_Click();
      QVERIFY(d->isEditing());
      auto *box = d->template findChild<QLineEdit *>(QLatin1String(description));
      auto *label = d->template findChild<QLabel *>(QLatin1String(title));
      QVERIFY(box && label);
      box->setText(text);
      shown = shownText(label);
      answer_ = modMsgBox::IDYES;
      d->cmdCancel_Click();
      d->close();
    });
    [&] { QVERIFY(driven); }();
    return shown;
  }

  // Escape pressed where the focus is in the dialog.
  static void escape(QWidget *dialog) {
    QWidget *f = QApplication::focusWidget();
    QTest::keyClick(f && f->window() == dialog ? f : dialog, Qt::Key_Escape);
    QCoreApplication::processEvents();
  }

  // Opens the first of the demo's processes of the type with Edit, changes
  // its description when asked to, and presses Escape; then Escape again on
  // the list. *asked: the questions Escape on the edit page asked (answered
  // by answer_).
  template <typename T>
  void escapeFromEdit(void (frmMain::*item)(), int type, const char *description,
                      const std::function<void(T *, int)> &select, bool change,
                      const QStringList &shown, QStringList *asked, bool *editingAfter,
                      bool *closedFromList) {
    const int key = processKeys(type).value(0);
    const bool driven = demoshop::drive<T>(*window_, item, [&](T *d) {
      select(d, key);
      d->cmdEdit_Click();
      QVERIFY(d->isEditing());
      auto *box = d->template findChild<QLineEdit *>(QLatin1String(description));
      QVERIFY(box);
      box->setFocus();
      if (change) {
        QTest::keyClicks(box, QStringLiteral(" x"));
      }
      const qsizetype before = shown.size();
      escape(d);
      QVERIFY2(d->isVisible(), "Escape on the edit page closed the window");
      *asked = shown.mid(before);
      *editingAfter = d->isEditing();
      if (d->isEditing()) {
        answer_ = modMsgBox::IDYES;
        d->cmdCancel_Click();
        QVERIFY(!d->isEditing());
      }
      escape(d);
      *closedFromList = !d->isVisible();
      if (d->isVisible()) {
        d->close();
      }
    });
    QVERIFY(driven);
  }

  // A change made and undone: the dialog counts as changed, nothing differs.
  static void changeAndUndo(QSpinBox *box) {
    QVERIFY(box);
    const int v = box->value();
    box->setValue(v == box->maximum() ? v - 1 : v + 1);
    box->setValue(v);
  }
  static void changeAndUndo(QLineEdit *box) {
    QVERIFY(box);
    const QString t = box->text();
    box->setText(t + QStringLiteral("x"));
    box->setText(t);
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

  // Save of a single-instance process dialog after a change undone on its
  // error page.
  template <typename T> void saveFrame(void (frmMain::*item)()) {
    bool saved = false;
    const bool driven = demoshop::drive<T>(*window_, item, [&](T *dialog) {
      changeAndUndo(dialog->template findChild<QSpinBox *>(QStringLiteral("numErrorRetryMinutes")));
      QVERIFY(dialog->cmdSave()->isEnabled());
      dialog->cmdSave()->click();
      saved = !dialog->isVisible();
      if (!saved) {
        dialog->cancel();
      }
    });
    QVERIFY(driven);
    QVERIFY2(saved, qPrintable(boxes_.join(QLatin1Char('\n'))));
  }

  void messageQueues() {
    saveFrame<frmSetupOutgoingMessageQueue>(&frmMain::mnuSetupMessageQueuing_Click);
  }
  void purchaseOrders() {
    saveFrame<frmSetupScheduledPurchaseOrders>(&frmMain::mnuSetupScheduledPurchaseOrders_Click);
  }
  void webSite() {
    saveFrame<frmSetupRepairStatusWebSite>(&frmMain::mnuSetupWebSiteRepairStatus_Click);
  }

  void exports() {
    const QList<int> keys = processKeys(8);
    QVERIFY(!keys.isEmpty());
    const bool driven = demoshop::drive<frmSetupScheduledExports>(
        *window_, &frmMain::mnuSetupScheduledExports_Click, [&](frmSetupScheduledExports *dialog) {
          for (int key : keys) {
            dialog->selectExport(key);
            dialog->cmdEdit_Click();
            QVERIFY2(dialog->isEditing(), qPrintable(QString::number(key)));
            changeAndUndo(dialog->findChild<QLineEdit *>(QStringLiteral("txtExportDesc")));
            dialog->cmdSave_Click();
            QVERIFY2(!dialog->isEditing(), qPrintable(boxes_.join(QLatin1Char('\n'))));
          }
          dialog->close();
        });
    QVERIFY(driven);
  }

  void imports() {
    const QList<int> keys = processKeys(7);
    QVERIFY(!keys.isEmpty());
    const bool driven = demoshop::drive<frmSetupScheduledImports>(
        *window_, &frmMain::mnuSetupScheduledImports_Click, [&](frmSetupScheduledImports *dialog) {
          for (int key : keys) {
            dialog->selectImport(key);
            dialog->cmdEdit_Click();
            QVERIFY2(dialog->isEditing(), qPrintable(QString::number(key)));
            changeAndUndo(dialog->findChild<QLineEdit *>(QStringLiteral("txtImportDesc")));
            dialog->cmdSave_Click();
            QVERIFY2(!dialog->isEditing(), qPrintable(boxes_.join(QLatin1Char('\n'))));
          }
          dialog->close();
        });
    QVERIFY(driven);
  }

  // Each of the demo's scheduled reports opened with Edit and saved (after a
  // change undone), then the list closed.
  void reports() {
    const QList<int> keys = processKeys(6);
    QVERIFY(!keys.isEmpty());
    const bool driven = demoshop::drive<frmSetupScheduledReports>(
        *window_, &frmMain::mnuSetupScheduledReports_Click, [&](frmSetupScheduledReports *dialog) {
          for (int key : keys) {
            QVERIFY2(dialog->selectReport(key), qPrintable(QString::number(key)));
            dialog->cmdEdit_Click();
            QVERIFY2(dialog->isEditing(), qPrintable(boxes_.join(QLatin1Char('\n'))));
            changeAndUndo(dialog->findChild<QLineEdit *>(QStringLiteral("txtReportDesc")));
            QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->isEnabled());
            dialog->cmdSave_Click();
            QVERIFY2(!dialog->isEditing(), qPrintable(boxes_.join(QLatin1Char('\n'))));
          }
          dialog->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
        });
    QVERIFY(driven);
  }

  // The values one per line, so that a difference names its value.
  static QStringList described(const commsetup::CommunicationValues &v) {
    QStringList out;
    auto channel = [&out](const char *name, const commsetup::ChannelValues &c) {
      out << QStringLiteral("%1 servers=%2 reply=%3 ssl=%4 auth=%5 user=%6 password=%7 port=%8 "
                            "mapi=%9")
                 .arg(QLatin1String(name), c.smtpServers, c.replyEmail)
                 .arg(c.sslType)
                 .arg(c.authentication)
                 .arg(c.userName, c.password.isEmpty() ? QString() : QStringLiteral("(set)"))
                 .arg(c.port)
                 .arg(c.mapiProfile);
    };
    out << QStringLiteral("methods %1 %2/%3 %4/%5")
               .arg(v.emailMethod)
               .arg(v.faxMethod)
               .arg(v.faxEmailMethod)
               .arg(v.smsMethod)
               .arg(v.smsEmailMethod);
    channel("email", v.email);
    channel("fax", v.fax);
    channel("sms", v.sms);
    out << QStringLiteral("mapi reply=") + v.emailMapiReplyEmail
        << QStringLiteral("sms account=%1/%2/%3/%4/%5")
               .arg(v.smsUserName, v.smsPassword.isEmpty() ? QString() : QStringLiteral("(set)"),
                    v.smsNetworkID, v.smsSenderID)
               .arg(v.smsAuto1Prefix)
        << QStringLiteral("printer=") + v.printer
        << QStringLiteral("proxy=%1/%2/%3").arg(v.proxyType).arg(v.proxyAddress).arg(v.proxyPort);
    return out;
  }

  void communication() {
    commsetup::CommunicationValues before = commsetup::ValuesFromGlobals();
    QString location;
    bool saved = false;
    const bool driven = demoshop::drive<frmSetupCommunication>(
        *window_, &frmMain::mnuSetupCommunicationOptions_Click, [&](frmSetupCommunication *dialog) {
          location = dialog->LocationEmail();
          dialog->chkSMSAuto1Prefix->toggle();
          dialog->chkSMSAuto1Prefix->toggle();
          QVERIFY(dialog->cmdSave->isEnabled());
          saved = dialog->cmdSave_Click();
          if (!saved) {
            dialog->reject();
          }
        });
    QVERIFY(driven);
    QVERIFY2(saved, qPrintable(boxes_.join(QLatin1Char('\n'))));
    // The settings file as the next start reads it gives the values the
    // program sent with before (a channel "Same as E-mail settings" holding
    // the e-mail values, as a save stores it; an empty reply address shown
    // and stored as the location's, as the window fills it).
    for (QString *reply : {&before.email.replyEmail, &before.fax.replyEmail, &before.sms.replyEmail,
                           &before.emailMapiReplyEmail}) {
      if (reply->isEmpty()) {
        *reply = location;
      }
    }
    commsetup::ApplyToGlobals(commsetup::CommunicationValues());
    clsMDRRegistry store;
    clsMDRRegistrySettings fresh(store, gEncryption(), gEncryptionLegacy());
    LoadCommunicationSettings(fresh);
    QCOMPARE(described(commsetup::ValuesFromGlobals()), described(commsetup::ValuesToSave(before)));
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

  // The rows a save added, as text without the new process's own keys (the
  // first key column, the queue row's number and process key), so that two
  // saves of the same choice read the same; then the rows are removed again.
  static QStringList takeAddedRows(const Snapshot &before) {
    QStringList added;
    const QMap<QString, QString> now = rows();
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
      if (before.rows.contains(it.key())) {
        continue;
      }
      const QString table = it.key().section(QLatin1Char(' '), 0, 0);
      const QStringList keys = it.key().section(QLatin1Char(' '), 1).split(QLatin1Char(','));
      QStringList values = it.value().split(QStringLiteral(" | "));
      values.erase(std::remove_if(values.begin(), values.end(),
                                  [](const QString &v) {
                                    return v.startsWith(QLatin1String("IUQProcessKey=")) ||
                                           v.startsWith(QLatin1String("IUQID="));
                                  }),
                   values.end());
      added << table + QLatin1Char(' ') + keys.mid(1).join(QLatin1Char(',')) +
                   QStringLiteral(": ") + values.join(QStringLiteral(" | "));
      QStringList where;
      QVariantList bound;
      for (const QString &k : keys) {
        where << k.section(QLatin1Char('='), 0, 0) + QStringLiteral("=?");
        bound << k.section(QLatin1Char('='), 1);
      }
      QSqlQuery q(gShopConnection.database());
      q.prepare(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") +
                where.join(QStringLiteral(" AND ")));
      for (const QVariant &v : bound) {
        q.addBindValue(v);
      }
      q.exec();
    }
    added.sort();
    return added;
  }

  // A new process of the kind at the row of the dialog's kind list, chosen
  // by mouse, or by keyboard after another kind was clicked; saved. The
  // rows the save added (see takeAddedRows), the messages shown instead.
  template <typename T>
  QStringList newProcessOfKind(void (frmMain::*item)(), const char *list, int row, bool keyboard,
                               const std::function<void(T *)> &fill) {
    const Snapshot before = take();
    QStringList out;
    const bool driven = demoshop::drive<T>(*window_, item, [&](T *d) {
      d->cmdNew_Click();
      QVERIFY(d->isEditing());
      auto *kinds = d->template findChild<QListWidget *>(QLatin1String(list));
      QVERIFY(kinds && kinds->isVisible() && row < kinds->count());
      if (!keyboard) {
        chooseByMouse(kinds, row);
      } else {
        chooseByMouse(kinds, qMax(0, row - 2));
        QCOMPARE(kinds->currentRow(), qMax(0, row - 2));
        kinds->setFocus();
        while (kinds->currentRow() < row) {
          const int from = kinds->currentRow();
          QTest::keyClick(kinds, Qt::Key_Down);
          QVERIFY(kinds->currentRow() > from);
        }
      }
      QCOMPARE(kinds->currentRow(), row);
      fill(d);
      boxes_.clear();
      d->template findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
      if (d->isEditing()) {
        out << QStringLiteral("not saved: ") + boxes_.join(QStringLiteral(" / "));
        d->cmdCancel_Click();
      }
      d->close();
    });
    [&] { QVERIFY(driven); }();
    return out.isEmpty() ? takeAddedRows(before) : out;
  }

  // Each Setup dialog, by the name a row gives it.
  static void dialogRows() {
    QTest::addColumn<QString>("dialog");
    for (const char *d : {"message queues", "purchase orders", "web site", "exports", "imports",
                          "reports", "communication"}) {
      QTest::newRow(d) << QString::fromLatin1(d);
    }
  }

private slots:
  void initTestCase() {
    demoshop::collectBoxes(&boxes_);
    hooks_ = std::make_unique<desktop::ScopedHooks>();
    desktop::hooks().skipMessageBox = [this](const QString &id) {
      boxes_ << QStringLiteral("notice ") + id;
      return true;
    };
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
    // Every channel set up, so that each queue is saved enabled as it is
    // (a queue without its channel is disabled by the run and the dialog).
    gEmailMethod = 2;
    gEmailSMTPServers = QStringLiteral("127.0.0.1");
    gEmailSMTPReplyEmail = QStringLiteral("desk@demo-shop.example");
    gEmailMAPIReplyEmail = gEmailSMTPReplyEmail; // as a start reads it without its own
    gSMSMethod = 2;
    gFaxMethod = 5;
  }
  void cleanupTestCase() {
    demoshop::close(window_);
    hooks_.reset();
  }

  void savedUnchanged_data() { dialogRows(); }
  void savedUnchanged() {
    QFETCH(QString, dialog);
    boxes_.clear();
    const Snapshot before = take();
    QVERIFY(before.rows.size() > 20);
    const QMap<QString, void (tst_SetupDialogsKeepStoredRows::*)()> drivers = {
        {QStringLiteral("message queues"), &tst_SetupDialogsKeepStoredRows::messageQueues},
        {QStringLiteral("purchase orders"), &tst_SetupDialogsKeepStoredRows::purchaseOrders},
        {QStringLiteral("web site"), &tst_SetupDialogsKeepStoredRows::webSite},
        {QStringLiteral("exports"), &tst_SetupDialogsKeepStoredRows::exports},
        {QStringLiteral("imports"), &tst_SetupDialogsKeepStoredRows::imports},
        {QStringLiteral("reports"), &tst_SetupDialogsKeepStoredRows::reports},
        {QStringLiteral("communication"), &tst_SetupDialogsKeepStoredRows::communication}};
    (this->*drivers.value(dialog))();
    if (QTest::currentTestFailed()) {
      return;
    }
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join(QLatin1Char('\n'))));
    const QStringList d = differences(before, take());
    QVERIFY2(d.isEmpty(), qPrintable(d.join(QLatin1Char('\n'))));
  }

  // On every page of every Setup dialog, each caption shows no literal
  // '&' and its mnemonic reaches a control.
  void captionsShowTheirMnemonics_data() { dialogRows(); }
  void captionsShowTheirMnemonics() {
    QFETCH(QString, dialog);
    noFaultsInEveryState(dialog, captionFaults);
  }

  // At the size each dialog opens with, every tab bar it shows holds each
  // of its tabs whole, without scroll arrows (the window grows for a tab
  // shown later, as the export's Custom Scripts page).
  void tabBarsShowEveryTabWhole_data() { dialogRows(); }
  void tabBarsShowEveryTabWhole() {
    QFETCH(QString, dialog);
    noFaultsInEveryState(dialog, tabBarFaults);
  }

  // Escape on an edit page does what the page's Cancel button does: an
  // unchanged edit goes back to the list, a changed one asks first (No
  // stays on the edit); only on the list does Escape close the window.
  void escapeCancelsTheEditBeforeClosing_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("answer");
    for (const char *d : {"imports", "exports", "reports"}) {
      const QString n = QLatin1String(d);
      QTest::newRow(qPrintable(n + QStringLiteral(": unchanged")))
          << n << false << int(modMsgBox::IDNO);
      QTest::newRow(qPrintable(n + QStringLiteral(": changed, discarded")))
          << n << true << int(modMsgBox::IDYES);
      QTest::newRow(qPrintable(n + QStringLiteral(": changed, kept")))
          << n << true << int(modMsgBox::IDNO);
    }
  }
  void escapeCancelsTheEditBeforeClosing() {
    QFETCH(QString, dialog);
    QFETCH(bool, change);
    QFETCH(int, answer);
    answer_ = answer;
    QStringList asked, shown;
    modMsgBox::setPresenter([&](const QString &prompt, int style, const QString &) {
      shown << prompt;
      return (style & 7) == modMsgBox::vbYesNo ? answer_ : modMsgBox::defaultButtonForStyle(style);
    });
    const Snapshot before = take();
    bool editingAfter = false, closedFromList = false;
    if (dialog == QLatin1String("imports")) {
      escapeFromEdit<frmSetupScheduledImports>(
          &frmMain::mnuSetupScheduledImports_Click, 7, "txtImportDesc",
          [](frmSetupScheduledImports *d, int key) { d->selectImport(key); }, change, shown, &asked,
          &editingAfter, &closedFromList);
    } else if (dialog == QLatin1String("exports")) {
      escapeFromEdit<frmSetupScheduledExports>(
          &frmMain::mnuSetupScheduledExports_Click, 8, "txtExportDesc",
          [](frmSetupScheduledExports *d, int key) { d->selectExport(key); }, change, shown, &asked,
          &editingAfter, &closedFromList);
    } else {
      escapeFromEdit<frmSetupScheduledReports>(
          &frmMain::mnuSetupScheduledReports_Click, 6, "txtReportDesc",
          [](frmSetupScheduledReports *d, int key) { d->selectReport(key); }, change, shown, &asked,
          &editingAfter, &closedFromList);
    }
    demoshop::collectBoxes(&boxes_);
    if (QTest::currentTestFailed()) {
      return;
    }
    QCOMPARE(asked, change ? QStringList{QStringLiteral("Do you want to discard all changes?")}
                           : QStringList());
    QCOMPARE(editingAfter, change && answer != modMsgBox::IDYES);
    QVERIFY(closedFromList);
    const QStringList d = differences(before, take());
    QVERIFY2(d.isEmpty(), qPrintable(d.join(QLatin1Char('\n'))));
  }

  // The window's title shows an edited description as it is typed, an
  // ampersand as itself.
  void titleShowsTheDescription_data() {
    QTest::addColumn<QString>("dialog");
    for (const char *d : {"imports", "exports", "reports"}) {
      QTest::newRow(d) << QString::fromLatin1(d);
    }
  }
  void titleShowsTheDescription() {
    QFETCH(QString, dialog);
    modMsgBox::setPresenter([this](const QString &prompt, int style, const QString &) {
      boxes_ << prompt;
      return (style & 7) == modMsgBox::vbYesNo ? answer_ : modMsgBox::defaultButtonForStyle(style);
    });
    const QString text = QStringLiteral("Parts & Labour");
    QString shown;
    if (dialog == QLatin1String("imports")) {
      shown = titleAfterDescription<frmSetupScheduledImports>(
          &frmMain::mnuSetupScheduledImports_Click, 7, "txtImportDesc", "lblImportTitle",
          [](frmSetupScheduledImports *d, int key) { d->selectImport(key); }, text);
    } else if (dialog == QLatin1String("exports")) {
      shown = titleAfterDescription<frmSetupScheduledExports>(
          &frmMain::mnuSetupScheduledExports_Click, 8, "txtExportDesc", "lblExportTitle",
          [](frmSetupScheduledExports *d, int key) { d->selectExport(key); }, text);
    } else {
      shown = titleAfterDescription<frmSetupScheduledReports>(
          &frmMain::mnuSetupScheduledReports_Click, 6, "txtReportDesc", "lblReportTitle",
          [](frmSetupScheduledReports *d, int key) { d->selectReport(key); }, text);
    }
    demoshop::collectBoxes(&boxes_);
    QCOMPARE(shown, text);
  }

  // Every list that chooses something on the pages of each Setup dialog's
  // edit state, chosen by keyboard and saved, then chosen back by mouse and
  // saved: each opening after a save shows what was chosen. A choice that
  // Save refuses is refused alike whichever way it was made.
  void everyListChosenByKeyboardAndByMouseIsSaved_data() { dialogRows(); }
  void everyListChosenByKeyboardAndByMouseIsSaved() {
    QFETCH(QString, dialog);
    const EditSession edit = editSession(dialog);
    demoshop::collectBoxes(&boxes_, [](int style) {
      return (style & 7) == modMsgBox::vbYesNo ? int(modMsgBox::IDYES)
                                               : modMsgBox::defaultButtonForStyle(style);
    });
    // The lists shown on some page, by their place among the dialog's lists.
    QList<int> shown;
    QStringList names;
    QVERIFY(edit.open([&](QDialog *d) {
      const QList<QWidget *> all = choosers(d);
      for (QWidget *w : all) {
        names << named(w, QString());
      }
      everyPageOf(d, [&] {
        for (int i = 0; i < all.size(); ++i) {
          if (!shown.contains(i) && choosable(all.at(i))) {
            shown << i;
          }
        }
      });
    }));
    QVERIFY(!shown.isEmpty());
    QStringList faults, tried;
    for (int i : shown) {
      const QString name = names.value(i);
      auto at = [&](QDialog *d) -> QWidget * {
        QWidget *w = choosers(d).value(i);
        if (!w || named(w, QString()) != name) {
          faults << name + QStringLiteral(": not found again");
          return nullptr;
        }
        showPageOf(w);
        return choosable(w) ? w : nullptr;
      };
      QString before, after;
      int row = -1;
      bool saved = false;
      QStringList refusedWith;
      boxes_.clear();
      edit.open([&](QDialog *d) {
        QWidget *w = at(d);
        if (!w) {
          return;
        }
        before = chosen(w);
        row = chooseByKeyboard(w);
        after = chosen(w);
        if (row < 0) {
          return;
        }
        boxes_.clear();
        saved = edit.save(d);
        refusedWith = boxes_;
      });
      if (row < 0) {
        continue; // nothing else to choose here now
      }
      tried << name;
      if (!saved) {
        // Refused by keyboard: the same choice by mouse is refused alike.
        bool mouseSaved = true;
        boxes_.clear();
        QStringList mouseBoxes;
        edit.open([&](QDialog *d) {
          if (QWidget *w = at(d)) {
            chooseByMouse(w, row);
            if (chosen(w) != after) {
              faults << name + QStringLiteral(": the mouse chose ") + chosen(w) +
                            QStringLiteral(", not ") + after;
              return;
            }
            boxes_.clear();
            mouseSaved = edit.save(d);
            mouseBoxes = boxes_;
          }
        });
        if (mouseSaved || mouseBoxes != refusedWith) {
          faults << name + QStringLiteral(": ") + before + QStringLiteral(" -> ") + after +
                        QStringLiteral(" by keyboard not saved (") + refusedWith.join(" / ") +
                        QStringLiteral("), by mouse ") +
                        (mouseSaved ? QStringLiteral("saved")
                                    : QStringLiteral("not saved (") + mouseBoxes.join(" / ") +
                                          QLatin1Char(')'));
        }
        continue;
      }
      // Saved: the next opening shows it; the mouse chooses the first item
      // back, which the opening after shows.
      bool back = false;
      edit.open([&](QDialog *d) {
        QWidget *w = at(d);
        if (!w) {
          return;
        }
        if (chosen(w) != after) {
          faults << name + QStringLiteral(": chosen by keyboard ") + after +
                        QStringLiteral(", shown after the save ") + chosen(w);
        }
        int original = 0;
        if (auto *c = qobject_cast<QComboBox *>(w)) {
          original = c->findText(before);
        } else if (!checkable(static_cast<QListWidget *>(w))) {
          const auto items = static_cast<QListWidget *>(w)->findItems(before, Qt::MatchExactly);
          original = items.isEmpty() ? -1 : static_cast<QListWidget *>(w)->row(items.first());
        }
        if (original < 0) {
          faults << name + QStringLiteral(": ") + before + QStringLiteral(" no longer offered");
          return;
        }
        chooseByMouse(w, original);
        if (chosen(w) != before) {
          faults << name + QStringLiteral(": the mouse chose ") + chosen(w) +
                        QStringLiteral(", not ") + before;
          return;
        }
        boxes_.clear();
        back = edit.save(d);
        if (!back) {
          faults << name + QStringLiteral(": chosen back by mouse, not saved (") +
                        boxes_.join(" / ") + QLatin1Char(')');
        }
      });
      if (back) {
        edit.open([&](QDialog *d) {
          if (QWidget *w = at(d); w && chosen(w) != before) {
            faults << name + QStringLiteral(": chosen back by mouse ") + before +
                          QStringLiteral(", shown after the save ") + chosen(w);
          }
        });
      }
    }
    demoshop::collectBoxes(&boxes_);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(!tried.isEmpty());
    qInfo("%s", qPrintable(QStringLiteral("chosen: ") + tried.join(QStringLiteral(", "))));
  }

  // The kind of a new scheduled import, export or report chosen with the
  // arrow keys after another kind was clicked is the kind saved, as when
  // it is clicked.
  void newKindChosenByKeyboardOrMouseIsSaved_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("row");
    QTest::newRow("imports") << QStringLiteral("imports") << 4; // Customers after Conditions
    QTest::newRow("exports") << QStringLiteral("exports") << 2;
    QTest::newRow("reports") << QStringLiteral("reports") << 2;
  }
  void newKindChosenByKeyboardOrMouseIsSaved() {
    QFETCH(QString, dialog);
    QFETCH(int, row);
    demoshop::collectBoxes(&boxes_, [](int style) {
      return (style & 7) == modMsgBox::vbYesNo ? int(modMsgBox::IDYES)
                                               : modMsgBox::defaultButtonForStyle(style);
    });
    QString kind;
    QStringList byMouse, byKeyboard;
    for (bool keyboard : {false, true}) {
      QStringList &added = keyboard ? byKeyboard : byMouse;
      if (dialog == QLatin1String("imports")) {
        const QString drop = demoshop::folder() + QStringLiteral("/import-kinds");
        QDir().mkpath(drop);
        added = newProcessOfKind<frmSetupScheduledImports>(
            &frmMain::mnuSetupScheduledImports_Click, "lstImportList", row, keyboard,
            [&](frmSetupScheduledImports *d) {
              kind =
                  d->findChild<QListWidget *>(QStringLiteral("lstImportList"))->item(row)->text();
              d->findChild<QLineEdit *>(QStringLiteral("txtDiskFolder"))->setText(drop);
              d->findChild<QLineEdit *>(QStringLiteral("txtFileNameImport"))
                  ->setText(QStringLiteral("kinds"));
            });
      } else if (dialog == QLatin1String("exports")) {
        added = newProcessOfKind<frmSetupScheduledExports>(
            &frmMain::mnuSetupScheduledExports_Click, "lstExportList", row, keyboard,
            [&](frmSetupScheduledExports *d) {
              kind =
                  d->findChild<QListWidget *>(QStringLiteral("lstExportList"))->item(row)->text();
              const QString to = demoshop::folder() + QStringLiteral("/export-kinds");
              QDir().mkpath(to);
              auto *folder = d->findChild<QLineEdit *>(QStringLiteral("txtDiskFolder"));
              QVERIFY(folder);
              folder->setText(to);
            });
      } else {
        added = newProcessOfKind<frmSetupScheduledReports>(
            &frmMain::mnuSetupScheduledReports_Click, "lstReportList", row, keyboard,
            [&](frmSetupScheduledReports *d) {
              kind =
                  d->findChild<QListWidget *>(QStringLiteral("lstReportList"))->item(row)->text();
            });
      }
      if (QTest::currentTestFailed()) {
        break;
      }
    }
    demoshop::collectBoxes(&boxes_);
    if (QTest::currentTestFailed()) {
      return;
    }
    QVERIFY2(!byMouse.isEmpty() && !byMouse.first().startsWith(QLatin1String("not saved")),
             qPrintable(byMouse.join(QLatin1Char('\n'))));
    QVERIFY2(byMouse.join(QLatin1Char('\n')).contains(kind), qPrintable(kind));
    QCOMPARE(byKeyboard, byMouse);
  }

  // Alt+PgUp and Alt+PgDn with the focus in any drop-down list of an edit
  // page move between the pages; the list keeps its value. (The
  // communication options have no page keys.)
  void pageKeysFromEveryListLeaveItsValue_data() {
    QTest::addColumn<QString>("dialog");
    for (const char *d :
         {"message queues", "purchase orders", "web site", "exports", "imports", "reports"}) {
      QTest::newRow(d) << QString::fromLatin1(d);
    }
  }
  void pageKeysFromEveryListLeaveItsValue() {
    QFETCH(QString, dialog);
    const EditSession edit = editSession(dialog);
    demoshop::collectBoxes(&boxes_, [](int style) {
      return (style & 7) == modMsgBox::vbYesNo ? int(modMsgBox::IDYES)
                                               : modMsgBox::defaultButtonForStyle(style);
    });
    QStringList faults;
    int tried = 0;
    QVERIFY(edit.open([&](QDialog *d) {
      d->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(d));
      const QList<QWidget *> all = choosers(d);
      for (QWidget *w : all) {
        auto *c = qobject_cast<QComboBox *>(w);
        showPageOf(w);
        if (!c || !choosable(c)) {
          continue;
        }
        QTabWidget *tabs = innermostTabs(c);
        while (tabs && innermostTabs(tabs)) {
          tabs = innermostTabs(tabs);
        }
        QVERIFY(tabs);
        const int page = tabs->currentIndex();
        const QString value = c->currentText();
        c->setFocus();
        QTest::keyClick(c, Qt::Key_PageDown, Qt::AltModifier);
        const bool moved = tabs->currentIndex() != page;
        if (c->currentText() != value || (!moved && tabs->count() > 1)) {
          faults << named(c, value) + QStringLiteral(": Alt+PgDn left %1, page %2 -> %3")
                                          .arg(c->currentText())
                                          .arg(page)
                                          .arg(tabs->currentIndex());
        }
        ++tried;
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
      }
    }));
    demoshop::collectBoxes(&boxes_);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(tried > 0);
  }
};

MDR_TEST(tst_SetupDialogsKeepStoredRows)
#include "tst_SetupDialogsKeepStoredRows.moc"
