#include "SetupDialogWalk.h"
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
class tst_SetupDialogsKeepStoredRows : public SetupDialogWalk {
  Q_OBJECT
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

private slots:
  void initTestCase() { openDemoShop(); }
  void cleanupTestCase() { closeDemoShop(); }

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
    QStringList names;
    const QList<int> shown = shownOnSomePage(edit, choosers, choosable, &names);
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
      bool saved = false, saveOffered = false;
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
        saveOffered = saveEnabled(d);
        boxes_.clear();
        saved = edit.save(d);
        refusedWith = boxes_;
      });
      if (row < 0) {
        continue; // nothing else to choose here now
      }
      tried << name;
      if (!saveOffered) {
        // The choice did not mark the window changed: it would be lost.
        faults << name + QStringLiteral(": ") + before + QStringLiteral(" -> ") + after +
                      QStringLiteral(" by keyboard leaves Save disabled");
        continue;
      }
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
  // page move between the pages; the list keeps its value.
  void pageKeysFromEveryListLeaveItsValue_data() { dialogRows(); }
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
