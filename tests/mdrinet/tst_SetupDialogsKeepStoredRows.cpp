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
#include "website/frmSetupRepairStatusWebSite.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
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
};

MDR_TEST(tst_SetupDialogsKeepStoredRows)
#include "tst_SetupDialogsKeepStoredRows.moc"
