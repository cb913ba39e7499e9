#include "DemoShop.h"
#include "app/AppGlobals.h"
#include "commsetup/frmSetupCommunication.h"
#include "database/ShopGlobals.h"
#include "environment/DesktopHooks.h"
#include "exportsetup/frmSetupScheduledExports.h"
#include "importsetup/frmSetupScheduledImports.h"
#include "messagequeues/frmSetupOutgoingMessageQueue.h"
#include "purchasing/frmSetupScheduledPurchaseOrders.h"
#include "reports/frmSetupScheduledReports.h"
#include "website/frmSetupRepairStatusWebSite.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTimeEdit>
#include <QtTest>

// Every dialog of the Setup menu, opened on the demo shop at the size it
// opens with, refuses a save with its check message (and the dialogs of one
// process a save the database refuses, with its message): while the message
// is up, and after it, the dialog's Save, Help and Cancel row is shown whole
// inside the dialog, and the dialog stays open.
class tst_SetupDialogCheckMessages : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;
  std::unique_ptr<desktop::ScopedHooks> hooks_;
  QStringList boxes_;
  QPointer<QWidget> dialog_; // the dialog under test, looked at by the boxes
  QStringList rowStates_;    // the button row as each box found it

  // The row that holds the shown Save button: whether it and its Save,
  // Help and Cancel buttons are visible and inside the dialog.
  static QString rowState(QWidget *dialog) {
    QPushButton *save = nullptr;
    for (QPushButton *b : dialog->findChildren<QPushButton *>(QStringLiteral("cmdSave"))) {
      if (b->isVisibleTo(dialog)) {
        save = b;
      }
    }
    if (!save) {
      return QStringLiteral("no Save button shown");
    }
    QWidget *row = save->parentWidget();
    QStringList faults;
    const QRect inside = dialog->rect();
    for (const char *name : {"cmdSave", "cmdHelp", "cmdCancel"}) {
      auto *b = row->findChild<QPushButton *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
      if (!b || !b->isVisible()) {
        faults << QLatin1String(name) + QStringLiteral(" hidden");
        continue;
      }
      const QRect r(b->mapTo(dialog, QPoint(0, 0)), b->size());
      if (!inside.contains(r)) {
        faults << QStringLiteral("%1 at %2,%3 %4x%5 outside %6x%7")
                      .arg(QLatin1String(name))
                      .arg(r.x())
                      .arg(r.y())
                      .arg(r.width())
                      .arg(r.height())
                      .arg(inside.width())
                      .arg(inside.height());
      }
    }
    return faults.isEmpty() ? QStringLiteral("row shown") : faults.join(QStringLiteral("; "));
  }

  // The stored options of the single-instance processes, row by row.
  static QStringList storedOptions() {
    QStringList out;
    for (const char *table : {"GlobalOptions", "GlobalMemos"}) {
      QSqlQuery q(gShopConnection.database());
      q.exec(QStringLiteral("SELECT * FROM ") + QLatin1String(table));
      while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) {
          row << q.value(i).toString();
        }
        out << row.join(QLatin1Char('|'));
      }
    }
    out.sort();
    return out;
  }

  static void dropTrigger() {
    QSqlQuery(gShopConnection.database()).exec(QStringLiteral("DROP TRIGGER IF EXISTS refuseSave"));
  }

  template <typename T> static T *child(QWidget *d, const char *name) {
    T *w = d->findChild<T *>(QLatin1String(name));
    if (!w) {
      qWarning("no %s", name);
    }
    return w;
  }

  // The weekly trigger without a day (the schedule page's first check).
  static void weeklyWithoutDays(QWidget *d) {
    child<QRadioButton>(d, "optDayAndTime_1")->click();
    auto *days = child<QListWidget>(d, "lstWeeklyDays");
    for (int i = 0; i < days->count(); ++i) {
      days->item(i)->setCheckState(Qt::Unchecked);
    }
  }

  // The process key of the first queue row of a type.
  static int firstKey(int type) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT IUQProcessKey FROM VavarazoRozezuvQueue WHERE IUQType=") +
        QString::number(type) + QStringLiteral(" ORDER BY IUQID"));
    return rs.Eof() ? 0 : rt::CLng(rs.value(0));
  }

  // Opens the dialog from the Setup menu; refuse makes its save fail and
  // presses Save, leave closes the dialog without saving.
  template <typename T>
  bool inDialog(void (frmMain::*item)(), const std::function<void(T *)> &refuse,
                const std::function<void(T *)> &leave, QString *after, bool *stayedOpen) {
    return demoshop::drive<T>(*window_, item, [&](T *d) {
      dialog_ = d;
      refuse(d);
      *stayedOpen = d->isVisible();
      *after = rowState(d);
      dropTrigger(); // Cancel puts the rows back
      leave(d);
      dialog_ = nullptr;
    });
  }

private slots:
  void initTestCase() {
    // Each box notes the button row of the dialog behind it; a question
    // (leaving without saving) is answered Yes.
    modMsgBox::setPresenter([this](const QString &prompt, int style, const QString &) {
      boxes_ << prompt;
      if (dialog_) {
        rowStates_ << rowState(dialog_);
      }
      return (style & 7) == modMsgBox::vbYesNo ? int(modMsgBox::IDYES)
                                               : modMsgBox::defaultButtonForStyle(style);
    });
    hooks_ = std::make_unique<desktop::ScopedHooks>();
    desktop::hooks().skipMessageBox = [](const QString &) { return true; };
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
    // The channels set up, so that their pages and checks are there.
    gEmailMethod = 2;
    gEmailSMTPServers = QStringLiteral("127.0.0.1");
    gSMSMethod = 2;
    gFaxMethod = 5;
  }
  void cleanup() { dropTrigger(); }
  void cleanupTestCase() {
    hooks_.reset();
    demoshop::close(window_);
  }

  // refusedType: 0 for a check that refuses the save; else the queue
  // type whose row the database refuses to update (a changed retry time
  // saved), so that the message is the one of a failed save.
  void checkMessageKeepsTheButtonRow_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("refusedType");
    QTest::addColumn<QString>("message");
    QTest::newRow("message queues: end time before start")
        << "message queues" << 0 << "The end time must be later than the start time.";
    QTest::newRow("message queues: the database refuses the save")
        << "message queues" << 1 << "The message queue settings were not saved";
    QTest::newRow("purchase orders: weekly without days")
        << "purchase orders" << 0
        << "Please select one or more days of the week.\r\nThis is a required field.";
    QTest::newRow("purchase orders: the database refuses the save")
        << "purchase orders" << 5 << "The purchase order settings were not saved";
    QTest::newRow("web site: folder of blanks")
        << "web site" << 0 << "Please enter a Destination Folder.";
    QTest::newRow("web site: the database refuses the save")
        << "web site" << 9 << "The web site settings were not saved";
    QTest::newRow("reports: no description")
        << "reports" << 0 << "Please enter an Report Description.\r\nIt is a required field.";
    QTest::newRow("exports: no description")
        << "exports" << 0 << "Please enter an Export Description.";
    QTest::newRow("imports: no description")
        << "imports" << 0 << "Please enter an Import Description.";
    QTest::newRow("communication: SMTP without server")
        << "communication" << 0 << "Please enter the SMTP mail server(s).";
  }
  void checkMessageKeepsTheButtonRow() {
    QFETCH(QString, dialog);
    QFETCH(int, refusedType);
    QFETCH(QString, message);
    boxes_.clear();
    rowStates_.clear();
    QString after;
    bool stayedOpen = false;
    bool driven = false;
    const QStringList optionsBefore = storedOptions();
    if (refusedType) {
      QSqlQuery q(gShopConnection.database());
      QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuseSave BEFORE UPDATE ON "
                                     "VavarazoRozezuvQueue WHEN NEW.IUQType=%1 AND "
                                     "NEW.IUQStatus<>3 BEGIN SELECT RAISE(ABORT,'disk I/O "
                                     "error'); END")
                          .arg(refusedType)),
               qPrintable(q.lastError().text()));
    }
    // The frame dialogs' save: refused by its check, or by the database
    // after a changed retry time.
    auto frameSave = [refusedType](setupkit::ProcessDialogFrame *d,
                                   const std::function<void()> &failCheck) {
      if (refusedType) {
        auto *minutes = child<QSpinBox>(d, "numErrorRetryMinutes");
        minutes->setValue(minutes->value() == 5 ? 6 : 5);
      } else {
        failCheck();
      }
      d->cmdSave()->click();
    };
    if (dialog == QLatin1String("message queues")) {
      driven = inDialog<frmSetupOutgoingMessageQueue>(
          &frmMain::mnuSetupMessageQueuing_Click,
          [&](frmSetupOutgoingMessageQueue *d) {
            frameSave(d, [d] {
              d->tabs()->setCurrentIndex(0);
              d->findChild<QTimeEdit *>(QStringLiteral("timEveryXMinutesEndTime_0"))
                  ->setTime(QTime(0, 0));
            });
          },
          [](frmSetupOutgoingMessageQueue *d) { d->cmdCancel()->click(); }, &after, &stayedOpen);
    } else if (dialog == QLatin1String("purchase orders")) {
      driven = inDialog<frmSetupScheduledPurchaseOrders>(
          &frmMain::mnuSetupScheduledPurchaseOrders_Click,
          [&](frmSetupScheduledPurchaseOrders *d) {
            auto *enabled = child<QCheckBox>(d, "chkScheduleEnabled");
            if (!enabled->isChecked()) {
              enabled->click();
            }
            frameSave(d, [d] {
              d->tabs()->setCurrentIndex(1);
              weeklyWithoutDays(d);
            });
          },
          [](frmSetupScheduledPurchaseOrders *d) { d->cmdCancel()->click(); }, &after, &stayedOpen);
    } else if (dialog == QLatin1String("web site")) {
      driven = inDialog<frmSetupRepairStatusWebSite>(
          &frmMain::mnuSetupWebSiteRepairStatus_Click,
          [&](frmSetupRepairStatusWebSite *d) {
            auto *enabled = child<QCheckBox>(d, "chkScheduleEnabled");
            if (!enabled->isChecked()) {
              enabled->click();
            }
            frameSave(d, [d] {
              d->tabs()->setCurrentIndex(2);
              child<QLineEdit>(d, "txtDiskFolder")->setText(QStringLiteral("   "));
            });
          },
          [](frmSetupRepairStatusWebSite *d) { d->cmdCancel()->click(); }, &after, &stayedOpen);
    } else if (dialog == QLatin1String("reports")) {
      driven = inDialog<frmSetupScheduledReports>(
          &frmMain::mnuSetupScheduledReports_Click,
          [](frmSetupScheduledReports *d) {
            d->selectReport(firstKey(6));
            d->cmdEdit_Click();
            child<QLineEdit>(d, "txtReportDesc")->clear();
            d->cmdSave_Click();
          },
          [](frmSetupScheduledReports *d) {
            d->cmdCancel_Click();
            d->close();
          },
          &after, &stayedOpen);
    } else if (dialog == QLatin1String("exports")) {
      driven = inDialog<frmSetupScheduledExports>(
          &frmMain::mnuSetupScheduledExports_Click,
          [](frmSetupScheduledExports *d) {
            d->selectExport(firstKey(8));
            d->cmdEdit_Click();
            child<QLineEdit>(d, "txtExportDesc")->clear();
            d->cmdSave_Click();
          },
          [](frmSetupScheduledExports *d) {
            d->cmdCancel_Click();
            d->close();
          },
          &after, &stayedOpen);
    } else if (dialog == QLatin1String("imports")) {
      driven = inDialog<frmSetupScheduledImports>(
          &frmMain::mnuSetupScheduledImports_Click,
          [](frmSetupScheduledImports *d) {
            d->selectImport(firstKey(7));
            d->cmdEdit_Click();
            child<QLineEdit>(d, "txtImportDesc")->clear();
            d->cmdSave_Click();
          },
          [](frmSetupScheduledImports *d) {
            d->cmdCancel_Click();
            d->close();
          },
          &after, &stayedOpen);
    } else {
      driven = inDialog<frmSetupCommunication>(
          &frmMain::mnuSetupCommunicationOptions_Click,
          [](frmSetupCommunication *d) {
            d->tabMethod->setCurrentIndex(0);
            d->txtSMTPServer[0]->setText(QStringLiteral("  "));
            d->cmdSave->click();
          },
          [](frmSetupCommunication *d) { d->reject(); }, &after, &stayedOpen);
    }
    QVERIFY(driven);
    QVERIFY2(!boxes_.isEmpty() && boxes_.first().startsWith(message),
             qPrintable(boxes_.join(QLatin1Char('\n'))));
    QVERIFY(stayedOpen);
    QCOMPARE(rowStates_.value(0), QStringLiteral("row shown"));
    QCOMPARE(after, QStringLiteral("row shown"));
    // Refused and cancelled: nothing of the save stays stored.
    QCOMPARE(storedOptions(), optionsBefore);
  }
};

MDR_TEST(tst_SetupDialogCheckMessages)
#include "tst_SetupDialogCheckMessages.moc"
