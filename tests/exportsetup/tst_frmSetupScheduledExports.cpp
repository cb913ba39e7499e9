#include "DemoShop.h"
#include "OtherProgram.h"
#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "environment/clsEncryptionLegacy.h"
#include "exportsetup/ExportDestinationPage.h"
#include "exportsetup/ExportFieldOptionsPage.h"
#include "exportsetup/ExportFileOptionsPage.h"
#include "exportsetup/frmSetupScheduledExports.h"
#include "setupkit/InputWidgets.h"
#include "setupkit/ScheduleEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

// The dialog opened from the Setup menu on the demo shop: the demo's
// "Nightly Parts Export" rescheduled, and renamed, and saved, and a new
// export made from the catalogue; the queue runner then writes their files
// as saved.
class tst_frmSetupScheduledExports : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;
  QStringList boxes_;
  bool answerYes_ = false; // questions answered Yes instead of their default

  static rt::Variant queue(const QString &column) {
    return gShopConnection
        .OpenReadOnly(
            QStringLiteral("SELECT ") + column +
            QStringLiteral(" FROM VavarazoRozezuvQueue WHERE IUQDesc='Nightly Parts Export'"))
        .value(0);
  }

  // The record locks of export setups ("IE") held now.
  static int exportLocks() {
    return gShopConnection
        .OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IE'"))
        .value(0)
        .intValue();
  }

  static int queueOf(const QString &desc, const QString &column) {
    return rt::CLng(gShopConnection
                        .OpenReadOnly(QStringLiteral("SELECT ") + column +
                                      QStringLiteral(" FROM VavarazoRozezuvQueue WHERE IUQDesc='") +
                                      desc + QLatin1Char('\''))
                        .value(0));
  }

  // Runs the export of a queue row through the queue runner, the other
  // processes of the demo held meanwhile.
  void runThroughTheRunner(int iuqid) {
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=12 WHERE IUQStatus=5"));
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5,") +
        QStringLiteral("IUQNextTime=") +
        mod35General::SQLDateTime(rt::Variant::fromDate(gShopConnection.ServerNow() - 5.0 / 1440)) +
        QStringLiteral(" WHERE IUQID=") + QString::number(iuqid));
    const QString before = rt::TextOf(apptestLast(iuqid));
    for (int tick = 0; tick < 8 && rt::TextOf(apptestLast(iuqid)) == before; ++tick) {
      window_->queueRunner().ResetLastRunMinute();
      window_->queueRunner().timProcess_Timer();
    }
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5 WHERE IUQStatus=12"));
  }
  static rt::Variant apptestLast(int iuqid) {
    return gShopConnection
        .OpenReadOnly(QStringLiteral("SELECT IUQLastTime FROM VavarazoRozezuvQueue WHERE IUQID=") +
                      QString::number(iuqid))
        .value(0);
  }
  QStringList logOf(int iuqid) {
    QStringList lines;
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogMessage FROM VavarazoRozezuvLog WHERE LogIUQID=") +
        QString::number(iuqid) + QStringLiteral(" ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      lines << rt::TextOf(rs.value(0));
    }
    return lines;
  }
  // Opens the dialog from the Setup menu and runs drive inside it.
  void inDialog(const std::function<void(frmSetupScheduledExports *)> &drive) {
    bool driven = demoshop::drive<frmSetupScheduledExports>(
        *window_, &frmMain::mnuSetupScheduledExports_Click, [&](frmSetupScheduledExports *dialog) {
          drive(dialog);
          dialog->close();
        });
    QVERIFY(driven);
  }

private slots:
  void initTestCase() {
    demoshop::collectBoxes(&boxes_, [this](int style) {
      return answerYes_ && (style & 0xF) == modMsgBox::vbYesNo
                 ? int(modMsgBox::IDYES)
                 : modMsgBox::defaultButtonForStyle(style);
    });
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
  }
  void cleanupTestCase() { demoshop::close(window_); }

  void reschedulesTheDemoExport() {
    // A last run that is not yet behind the clock (it may be, between two
    // workstations): the next run is that run plus the new interval.
    const double lastRun = gShopConnection.ServerNow() + 10.0 / 1440;
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLastTime=") +
                            mod35General::SQLDateTime(rt::Variant::fromDate(lastRun)) +
                            QStringLiteral(",IUQStatus=5 WHERE IUQDesc='Nightly Parts Export'"));
    const int expKey = rt::CLng(queue(QStringLiteral("IUQProcessKey")));
    bool driven = demoshop::drive<frmSetupScheduledExports>(
        *window_, &frmMain::mnuSetupScheduledExports_Click, [&](frmSetupScheduledExports *dialog) {
          dialog->selectExport(expKey);
          dialog->cmdEdit_Click();
          QVERIFY(dialog->isEditing());
          auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabExports"));
          QCOMPARE(tabs->currentIndex(), int(frmSetupScheduledExports::pgName));
          QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->isEnabled());
          QCOMPARE(rt::CLng(queue(QStringLiteral("IUQStatus"))), 3);
          tabs->setCurrentIndex(frmSetupScheduledExports::pgTrigger);
          auto *minutes = qobject_cast<setupkit::NumberEdit *>(
              dialog->scheduleEditor()->control(QStringLiteral("numEveryXMinutes")));
          minutes->setValue(7);
          QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->isEnabled());
          dialog->cmdSave_Click();
          QVERIFY(!dialog->isEditing());
          dialog->close();
        });
    QVERIFY(driven);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "TriggerEveryXMinutesInterval", 0)),
             QString("7"));
    QCOMPARE(rt::CLng(queue(QStringLiteral("IUQStatus"))), 5);
    const double next = rt::CDate(queue(QStringLiteral("IUQNextTime")));
    QCOMPARE(qRound64(next * 1440), qRound64(std::floor(lastRun * 1440 + 1e-6)) + 7);
    QCOMPARE(exportLocks(), 0);
  }

  // The file name pattern changed and saved: the next run writes the new
  // name, with the running number the page set.
  void renamesTheDemoExportFile() {
    boxes_.clear();
    const int expKey = rt::CLng(queue(QStringLiteral("IUQProcessKey")));
    const int iuqid = rt::CLng(queue(QStringLiteral("IUQID")));
    inDialog([&](frmSetupScheduledExports *dialog) {
      dialog->selectExport(expKey);
      dialog->cmdEdit_Click();
      QVERIFY(dialog->isEditing());
      auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabExports"));
      QVERIFY(tabs->isTabVisible(frmSetupScheduledExports::pgOptions));
      QVERIFY(!tabs->isTabVisible(frmSetupScheduledExports::pgScripts));
      tabs->setCurrentIndex(frmSetupScheduledExports::pgOptions);
      auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("txtFileNameExport"));
      QCOMPARE(name->text(), QString("Inventory_{yyyymmdd}_{hhmm}"));
      auto *number = dialog->findChild<QSpinBox *>(QStringLiteral("numNextFileNumber"));
      QVERIFY(!number->isEnabled());
      name->setText(QStringLiteral("Parts/{####}"));
      emit name->editingFinished(); // the box is left: the slash goes
      QCOMPARE(name->text(), QString("Parts{####}"));
      QVERIFY(number->isEnabled());
      QCOMPARE(number->maximum(), 9999);
      number->setValue(41);
      QCOMPARE(number->text(), QString("0041"));
      QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->isEnabled());
      // The scripts are the definition's, shown on demand.
      dialog->cmdViewCustomScripts_Click();
      QCOMPARE(tabs->currentIndex(), int(frmSetupScheduledExports::pgScripts));
      QVERIFY(dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtScriptDataExportQuery"))
                  ->toPlainText()
                  .contains("FROM Inventory"));
      dialog->cmdSave_Click();
      QVERIFY(!dialog->isEditing());
    });
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "ExportFileName", "")),
             QString("Parts{####}"));
    const QString folder = demoshop::folder() + QStringLiteral("/exports");
    QFile::remove(folder + QStringLiteral("/Parts0041.csv"));
    runThroughTheRunner(iuqid);
    QVERIFY2(QFile::exists(folder + QStringLiteral("/Parts0041.csv")),
             qPrintable(logOf(iuqid).join('\n')));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "ExportNextFileNumber", "")),
             QString("42"));
  }

  // New: a definition of the catalogue chosen, its destination folder and
  // field options set, saved; the runner writes the file with them.
  void createsAnExportFromTheCatalogue() {
    boxes_.clear();
    QTemporaryDir out;
    inDialog([&](frmSetupScheduledExports *dialog) {
      dialog->cmdNew_Click();
      QVERIFY(dialog->isEditing());
      auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabExports"));
      QCOMPARE(tabs->currentIndex(), int(frmSetupScheduledExports::pgName));
      QVERIFY(!tabs->isTabVisible(frmSetupScheduledExports::pgDestination));
      auto *save = dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"));
      QVERIFY(!save->isEnabled());
      QVERIFY(
          !dialog->findChild<QPushButton *>(QStringLiteral("cmdViewCustomScripts"))->isEnabled());
      auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstExportList"));
      QStringList shown;
      for (int i = 0; i < list->count(); ++i) {
        shown << list->item(i)->text();
      }
      QCOMPARE(shown, QStringList({"Customers", "Inventory", "Invoices", "Process Log",
                                   "Repair Orders with Lines"}));
      list->setCurrentRow(0);
      QVERIFY(save->isEnabled());
      QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("txtExportDesc"))->text(),
               QString("Customers"));
      QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("lblExportListDesc"))
                  ->text()
                  .startsWith("Every active customer"));
      for (int page : {frmSetupScheduledExports::pgTrigger, frmSetupScheduledExports::pgDestination,
                       frmSetupScheduledExports::pgOptions, frmSetupScheduledExports::pgFields,
                       frmSetupScheduledExports::pgError}) {
        QVERIFY(tabs->isTabVisible(page));
      }
      QVERIFY(!tabs->isTabVisible(frmSetupScheduledExports::pgScripts));
      dialog->findChild<QLineEdit *>(QStringLiteral("txtExportDesc"))
          ->setText(QStringLiteral("Customer list"));

      // Without a folder the enabled export is refused on the Destination page.
      dialog->cmdSave_Click();
      QCOMPARE(tabs->currentIndex(), int(frmSetupScheduledExports::pgDestination));
      QVERIFY(boxes_.last().startsWith("Please enter a Destination Folder."));
      dialog->findChild<QLineEdit *>(QStringLiteral("txtDiskFolder"))->setText(out.path());

      // Tab-separated under .tsv; the e-mail column left out.
      tabs->setCurrentIndex(frmSetupScheduledExports::pgOptions);
      dialog->fileOptionsPage()->chooseFileType(14, true);
      QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("txtFileExtensionExport"))->text(),
               QString("tsv"));
      tabs->setCurrentIndex(frmSetupScheduledExports::pgFields);
      QStringList fields;
      for (QCheckBox *c : dialog->fieldOptionsPage()->findChildren<QCheckBox *>()) {
        if (c->objectName().startsWith("chkExportField(")) {
          fields << c->text();
          if (c->text() == QLatin1String("CustEmail")) {
            c->setChecked(false);
          }
        }
      }
      QCOMPARE(fields.size(), 12);
      QVERIFY(fields.contains("CustNo"));
      boxes_.clear();
      dialog->cmdSave_Click();
      QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
      QVERIFY(!dialog->isEditing());
    });
    const int iuqid = queueOf(QStringLiteral("Customer list"), QStringLiteral("IUQID"));
    const int expKey = queueOf(QStringLiteral("Customer list"), QStringLiteral("IUQProcessKey"));
    QCOMPARE(queueOf(QStringLiteral("Customer list"), QStringLiteral("IUQStatus")), 4);
    QCOMPARE(queueOf(QStringLiteral("Customer list"), QStringLiteral("IUQType")), 8);
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "FieldExportCustEmail", "")),
             QString("0"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "ExportFileType", "")),
             QString("14"));
    QVERIFY(rt::TextOf(mod35Scheduler::GetExportMemo(expKey, "ScriptDataExportQuery", ""))
                .contains("FROM Customers"));
    runThroughTheRunner(iuqid);
    const QStringList files = QDir(out.path()).entryList({"Customers_*.tsv"}, QDir::Files);
    QVERIFY2(files.size() == 1, qPrintable(logOf(iuqid).join('\n')));
    QFile f(QDir(out.path()).filePath(files.first()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 2);
    const QStringList header = lines.first().split('\t');
    QCOMPARE(header.size(), 11);
    QCOMPARE(header.first(), QString("CustNo"));
    QVERIFY(!header.contains("CustEmail"));
    QCOMPARE(lines.at(1).split('\t').size(), 11);
  }

  // A data query that does not run: the reason is shown, no rows of an
  // earlier query stay, and the line-break choice can still be made.
  // The list of the kinds of export keeps its place and size whichever
  // kind is chosen, and however long the description shown beside it.
  void choosingAKindKeepsTheList() {
    QStringList moved;
    answerYes_ = true; // the new export is discarded at the end
    inDialog([&](frmSetupScheduledExports *dialog) {
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      dialog->cmdNew_Click();
      auto *kinds = dialog->findChild<QListWidget *>(QStringLiteral("lstExportList"));
      QVERIFY(kinds && kinds->count() >= 2);
      QCoreApplication::processEvents();
      const QRect before = kinds->geometry();
      for (int row : {0, kinds->count() - 1, 1, 0}) {
        kinds->setCurrentRow(row);
        QCoreApplication::processEvents();
        if (kinds->geometry() != before) {
          moved << QStringLiteral("%1: %2 high, %3 at first")
                       .arg(kinds->item(row)->text())
                       .arg(kinds->geometry().height())
                       .arg(before.height());
        }
      }
      QCOMPARE(kinds->count(), 5);
      dialog->cmdCancel_Click();
    });
    answerYes_ = false;
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QLatin1Char('\n'))));
  }

  void aFailingQueryKeepsThePage() {
    exportsetup::ExportFieldOptionsPage page;
    QString error;
    QVERIFY(page.BuildFieldOptionsGrid("SELECT CustNo, CustName FROM Customers {WHERE}", &error));
    QCOMPARE(page.rows().size(), 2);
    QVERIFY(!page.BuildFieldOptionsGrid("SELECT NoSuchColumn FROM Customers", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(page.rows().isEmpty());
    QVERIFY(!page.fieldsFound());
    auto *why = page.findChild<QLabel *>(QStringLiteral("lblFieldError"));
    QVERIFY(!why->isHidden());
    QVERIFY(why->text().contains(error));
    auto *eol = page.findChild<QComboBox *>(QStringLiteral("cmbFieldEOL"));
    QVERIFY(eol->isEnabled());
    eol->setCurrentIndex(3);
    QCOMPARE(page.writes(0).size(), 1);
    QCOMPARE(rt::TextOf(page.writes(0).first().value), QString("3"));
  }

  // An export whose definition has left the catalogue keeps the scripts it
  // stored (never those of the definition loaded before); New starts with
  // empty script boxes.
  void keepsItsScriptsWithoutADefinition() {
    boxes_.clear();
    const int expKey = rt::CLng(queue(QStringLiteral("IUQProcessKey")));
    const QString key = QString::number(expKey);
    const QString external = rt::TextOf(
        gShopConnection
            .OpenReadOnly(
                QStringLiteral("SELECT ExpExternalKey FROM ScheduledExports WHERE ExpKey=") + key)
            .value(0));
    gShopConnection.Execute(
        QStringLiteral("UPDATE ScheduledExports SET ExpExternalKey=999 WHERE ExpKey=") + key);
    mod35Scheduler::SaveExportMemo(expKey, QStringLiteral("ScriptDataExportQuery"),
                                   QStringLiteral("SELECT InvPartNo FROM Inventory {WHERE}"));
    inDialog([&](frmSetupScheduledExports *dialog) {
      // Another definition's scripts in the boxes first.
      dialog->cmdNew_Click();
      dialog->findChild<QListWidget *>(QStringLiteral("lstExportList"))->setCurrentRow(0);
      answerYes_ = true; // discard the new export
      dialog->cmdCancel_Click();
      answerYes_ = false;
      QVERIFY(!dialog->isEditing());
      boxes_.clear();
      dialog->selectExport(expKey);
      dialog->cmdEdit_Click();
      QVERIFY(dialog->isEditing());
      QCOMPARE(boxes_.size(), 1);
      QVERIFY(boxes_.first().contains("The export keeps the scripts it stored."));
      auto *data = dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtScriptDataExportQuery"));
      QCOMPARE(data->toPlainText(), QString("SELECT InvPartNo FROM Inventory {WHERE}"));
      QCOMPARE(dialog->fieldOptionsPage()->rows().size(), 1);
      dialog->cmdCancel_Click();
      dialog->cmdNew_Click();
      QVERIFY(data->toPlainText().isEmpty());
      dialog->cmdCancel_Click();
    });
    gShopConnection.Execute(QStringLiteral("UPDATE ScheduledExports SET ExpExternalKey=") +
                            external + QStringLiteral(" WHERE ExpKey=") + key);
    QCOMPARE(rt::CLng(queue(QStringLiteral("IUQStatus"))), 5);
  }

  // The scripts go back as they are stored, CR LF line breaks and all:
  // the Customers parameters begin with a comment line, and the custom
  // options page is built from its script (here an export whose
  // definition has left the catalogue, so that its stored scripts serve).
  void keepsTheScriptsAsStored() {
    boxes_.clear();
    const int expKey = queueOf(QStringLiteral("Customer Workbook"), QStringLiteral("IUQProcessKey"));
    QVERIFY(expKey > 0);
    const QString key = QString::number(expKey);
    const QString external = rt::TextOf(
        gShopConnection
            .OpenReadOnly(
                QStringLiteral("SELECT ExpExternalKey FROM ScheduledExports WHERE ExpKey=") + key)
            .value(0));
    gShopConnection.Execute(
        QStringLiteral("UPDATE ScheduledExports SET ExpExternalKey=999 WHERE ExpKey=") + key);
    mod35Scheduler::SaveExportMemo(expKey, QStringLiteral("ScriptCustomOptions"),
                                   QStringLiteral(":NUMBER1\r\nVALUE=30"));
    const QStringList keys = {"ScriptPreExportQueries", "ScriptDataExportQuery",
                              "ScriptPostExportQueries", "ScriptCustomOptions",
                              "ScriptQueryParameters", "ScriptMisc"};
    QStringList before;
    for (const QString &k : keys) {
      before << mod35Scheduler::GetExportMemo(expKey, k, QString());
    }
    QVERIFY(before.at(4).startsWith(QStringLiteral("'")));
    QVERIFY(before.at(4).contains(QStringLiteral("\r\n")));
    inDialog([&](frmSetupScheduledExports *dialog) {
      dialog->selectExport(expKey);
      dialog->cmdEdit_Click();
      QVERIFY(dialog->isEditing());
      QCOMPARE(boxes_.size(), 1); // the definition has gone: the stored scripts serve
      boxes_.clear();
      auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabExports"));
      QVERIFY(tabs->isTabEnabled(frmSetupScheduledExports::pgCustom));
      auto *desc = dialog->findChild<QLineEdit *>(QStringLiteral("txtExportDesc"));
      const QString d = desc->text();
      desc->setText(d + QStringLiteral(" "));
      desc->setText(d);
      dialog->cmdSave_Click();
      QVERIFY2(!dialog->isEditing(), qPrintable(boxes_.join('\n')));
    });
    gShopConnection.Execute(QStringLiteral("UPDATE ScheduledExports SET ExpExternalKey=") +
                            external + QStringLiteral(" WHERE ExpKey=") + key);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    for (int i = 0; i < keys.size(); ++i) {
      QCOMPARE(mod35Scheduler::GetExportMemo(expKey, keys.at(i), QString()), before.at(i));
    }
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "CustomOptionNumber1", "")),
             QStringLiteral("30"));
  }

  // Save while another program holds the shop file past the wait (no
  // Cancel): the save says that nothing was saved and why, nothing is
  // stored, and the export stays open for another Save.
  void aSaveThatOutlastsTheWaitSaysSo() {
    boxes_.clear();
    const int expKey = rt::CLng(queue(QStringLiteral("IUQProcessKey")));
    const QString before =
        rt::TextOf(mod35Scheduler::GetExportOption(expKey, "TriggerEveryXMinutesInterval", 0));
    const int writeWait = gShopConnection.CommandTimeout();
    const int readWait = gShopReadConnection.CommandTimeout();
    const auto restore = qScopeGuard([&] {
      gShopConnection.setCommandTimeout(writeWait);
      gShopReadConnection.setCommandTimeout(readWait);
      answerYes_ = false;
    });
    inDialog([&](frmSetupScheduledExports *dialog) {
      dialog->selectExport(expKey);
      dialog->cmdEdit_Click();
      QVERIFY(dialog->isEditing());
      dialog->findChild<QTabWidget *>(QStringLiteral("tabExports"))
          ->setCurrentIndex(frmSetupScheduledExports::pgTrigger);
      qobject_cast<setupkit::NumberEdit *>(
          dialog->scheduleEditor()->control(QStringLiteral("numEveryXMinutes")))
          ->setValue(before.toInt() + 4);
      // The statements wait a second for the file, not the minute they
      // are given.
      gShopConnection.setCommandTimeout(1);
      gShopReadConnection.setCommandTimeout(1);
      {
        mdrtest::OtherProgram other(gDatabasePath, 600000);
        QVERIFY(other.held());
        dialog->cmdSave_Click();
      }
      QVERIFY(dialog->isEditing());
      QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->isVisible());
      QCOMPARE(boxes_.size(), 1);
      QVERIFY2(boxes_.first().startsWith(
                   QStringLiteral("The scheduled export was not saved; nothing was changed.\r\n"
                                  "\r\nAnother program holds the database file '") +
                   gDatabasePath + QStringLiteral("' and did not let it go within 1 s")),
               qPrintable(boxes_.first()));
      answerYes_ = true; // the changes are discarded as the dialog closes
    });
    boxes_.clear();
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "TriggerEveryXMinutesInterval", 0)),
             before);
    QCOMPARE(exportLocks(), 0);
  }

  // A refused save leaves the boxes its checks looked at trimmed; a box
  // after the failing check stays as typed.
  void aRefusedSaveShowsTheCheckedBoxesTrimmed() {
    boxes_.clear();
    const int expKey = rt::CLng(queue(QStringLiteral("IUQProcessKey")));
    inDialog([&](frmSetupScheduledExports *dialog) {
      dialog->selectExport(expKey);
      dialog->cmdEdit_Click();
      QVERIFY(dialog->isEditing());
      auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("txtFileNameExport"));
      auto *extension = dialog->findChild<QLineEdit *>(QStringLiteral("txtFileExtensionExport"));
      auto *trigger = dialog->findChild<QLineEdit *>(QStringLiteral("txtFileExtensionTrigger"));
      name->setText(QStringLiteral("  Parts "));
      extension->setText(QStringLiteral(" ZIP  "));
      trigger->setText(QStringLiteral(" done "));
      dialog->cmdSave_Click();
      QVERIFY(dialog->isEditing());
      QCOMPARE(boxes_.size(), 1);
      QVERIFY(boxes_.first().startsWith(QStringLiteral("Please enter a different Export File")));
      QCOMPARE(name->text(), QStringLiteral("Parts"));
      QCOMPARE(extension->text(), QStringLiteral("ZIP"));
      QCOMPARE(trigger->text(), QStringLiteral(" done "));
      answerYes_ = true; // discard the changes
      dialog->cmdCancel_Click();
      answerYes_ = false;
      QVERIFY(!dialog->isEditing());
    });
    QCOMPARE(rt::CLng(queue(QStringLiteral("IUQStatus"))), 5);
  }

  // A password to open that the stored form cannot hold is refused with the
  // box shown, enabled or not; a Latin-1 one is stored and reads back whole.
  void aPasswordToOpenIsStoredOrRefused() {
    boxes_.clear();
    const int expKey = queueOf(QStringLiteral("Parts Workbook"), QStringLiteral("IUQProcessKey"));
    const QString before =
        rt::TextOf(mod35Scheduler::GetExportOption(expKey, "ExportFilePassword", ""));
    QVERIFY(!before.isEmpty());
    inDialog([&](frmSetupScheduledExports *dialog) {
      dialog->selectExport(expKey);
      dialog->cmdEdit_Click();
      QVERIFY(dialog->isEditing());
      auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("txtFilePasswordExport"));
      auto *enabled = dialog->findChild<QCheckBox *>(QStringLiteral("chkExportEnabled"));
      auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabExports"));
      QVERIFY(password && enabled && tabs);
      for (const bool on : {true, false}) {
        enabled->setChecked(on);
        for (const char *refused : {"пароль", "密码", "Grüße€"}) {
          boxes_.clear();
          tabs->setCurrentIndex(frmSetupScheduledExports::pgName);
          password->setText(QString::fromUtf8(refused));
          dialog->cmdSave_Click();
          QVERIFY(dialog->isEditing());
          QCOMPARE(boxes_.size(), 1);
          QVERIFY2(boxes_.first().startsWith(
                       QStringLiteral("Please enter a different Export File Password.")),
                   qPrintable(boxes_.first()));
          QCOMPARE(tabs->currentIndex(), int(frmSetupScheduledExports::pgOptions));
        }
      }
      QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "ExportFilePassword", "")),
               before);
      boxes_.clear();
      enabled->setChecked(true);
      password->setText(QString::fromUtf8("Müller-2026"));
      dialog->cmdSave_Click();
      QVERIFY2(!dialog->isEditing(), qPrintable(boxes_.join('\n')));
    });
    QCOMPARE(gEncryptionLegacy().DecryptPassword(
                 rt::TextOf(mod35Scheduler::GetExportOption(expKey, "ExportFilePassword", ""))),
             QString::fromUtf8("Müller-2026"));
    // The demo's own password again for the tests after this one.
    mod35Scheduler::SaveExportOption(expKey, "ExportFilePassword", rt::Variant(before));
  }

  // The Destination page offers a folder, an FTP folder and e-mail. No key
  // reaches its hidden web service and SQL Server tabs: not their
  // Alt+letters, not Ctrl+Tab round the tabs, not the arrows on the tab bar.
  // An Alt+letter that no caption takes types nothing into the folder box,
  // and Save keeps the folder destination with what was typed.
  void hiddenDestinationsAreReachedByNoKey() {
    boxes_.clear();
    const int expKey = rt::CLng(queue(QStringLiteral("IUQProcessKey")));
    const QString folderBefore =
        rt::TextOf(mod35Scheduler::GetExportOption(expKey, "DestinationDiskFolder", ""));
    const QString fileTypeBefore =
        rt::TextOf(mod35Scheduler::GetExportOption(expKey, "ExportFileType", ""));
    const QString nameBefore =
        rt::TextOf(mod35Scheduler::GetExportOption(expKey, "ExportFileName", ""));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "DestinationType", "0")),
             QString("0"));
    const QString typed = QDir(demoshop::folder()).filePath(QStringLiteral("exports-by-key"));
    QDir().mkpath(typed);
    QStringList visited;
    inDialog([&](frmSetupScheduledExports *dialog) {
      dialog->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(dialog));
      dialog->selectExport(expKey);
      dialog->cmdEdit_Click();
      QVERIFY(dialog->isEditing());
      // A failed check leaves no edit open behind it.
      struct Leave {
        tst_frmSetupScheduledExports *t;
        frmSetupScheduledExports *d;
        ~Leave() {
          if (d->isEditing()) {
            t->answerYes_ = true;
            d->cmdCancel_Click();
            t->answerYes_ = false;
          }
        }
      } leave{this, dialog};
      auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabExports"));
      auto *kinds = dialog->findChild<QTabWidget *>(QStringLiteral("tabDestination"));
      auto *folder = dialog->findChild<QLineEdit *>(QStringLiteral("txtDiskFolder"));
      QVERIFY(tabs && kinds && folder);
      tabs->setCurrentIndex(frmSetupScheduledExports::pgDestination);
      QCoreApplication::processEvents();
      QCOMPARE(kinds->currentIndex(), int(exportsetup::dkFolder));
      folder->setFocus();
      folder->setText(typed);
      auto key = [](Qt::Key k, Qt::KeyboardModifiers m) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        QCoreApplication::processEvents();
      };
      auto where = [&] {
        return QStringLiteral("%1/%2").arg(tabs->currentIndex()).arg(kinds->currentIndex());
      };
      // "S&QL Server", "&Web Service"; no caption of the page has an M.
      for (Qt::Key k : {Qt::Key_Q, Qt::Key_W, Qt::Key_M, Qt::Key_M}) {
        key(k, Qt::AltModifier);
        visited << where();
      }
      QCOMPARE(folder->text(), typed);
      for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Tab, Qt::ControlModifier);
        visited << where();
      }
      for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        visited << where();
      }
      // The arrows on the tab bar (a page shown may take the focus into
      // one of its boxes: the keys go to the bar each time).
      for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}) {
        kinds->tabBar()->setFocus();
        QTest::keyClick(kinds->tabBar(), k);
        QCoreApplication::processEvents();
        visited << where();
      }
      QCOMPARE(kinds->currentIndex(), int(exportsetup::dkFolder));
      dialog->cmdSave_Click();
      QVERIFY2(!dialog->isEditing(), qPrintable(boxes_.join('\n')));
    });
    QCOMPARE(visited, (QStringList{"3/0", "3/0", "3/0", "3/0",           // the Alt+letters
                                   "3/1", "3/2", "3/0", "3/1",           // Ctrl+Tab
                                   "3/0", "3/2", "3/1", "3/0",           // Ctrl+Shift+Tab
                                   "3/1", "3/2", "3/2", "3/1", "3/0"})); // the arrows
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "DestinationType", "")),
             QString("0"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "DestinationDiskFolder", "")),
             typed);
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "ExportFileType", "")),
             fileTypeBefore);
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(expKey, "ExportFileName", "")), nameBefore);
    mod35Scheduler::SaveExportOption(expKey, "DestinationDiskFolder", rt::Variant(folderBefore));
  }

  // The e-mail body goes back as stored when unchanged; a changed one keeps
  // the CR LF line breaks that the text box turns into LF.
  void emailBodyLineBreaks_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed"); // empty: left as shown
    QTest::addColumn<QString>("saved");
    QTest::newRow("unchanged, CR LF") << "Hello,\r\nsee attached." << "" << "Hello,\r\nsee attached.";
    QTest::newRow("unchanged, LF") << "Hello,\nsee attached." << "" << "Hello,\nsee attached.";
    QTest::newRow("changed") << "Hello" << "Hi,\nsee attached." << "Hi,\r\nsee attached.";
  }
  void emailBodyLineBreaks() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    exportsetup::ExportDestinationPage page;
    exportsetup::Destination d;
    d.kind = exportsetup::dkEmail;
    d.emailBody = stored;
    page.setDestination(d);
    if (!typed.isEmpty()) {
      page.findChild<QPlainTextEdit *>(QStringLiteral("txtEmailBody"))->setPlainText(typed);
    }
    QCOMPARE(page.destination().emailBody, saved);
  }

  // The destination drives the file options at once: e-mail has no
  // existing-file choice and no trigger file; back to a folder, "Abort
  // Export" and empty trigger boxes. The file type keeps its code.
  void destinationDrivesTheFileOptions() {
    exportsetup::ExportDestinationPage destination;
    exportsetup::ExportFileOptionsPage file;
    destination.destinationChanged = [&] { file.FillFileTypeList(destination.kind()); };
    file.setOptions(exportsetup::FileOptions{}, 0);
    file.chooseFileType(exportsetup::ftTabTsv, true);
    auto *exists = file.findChild<QComboBox *>(QStringLiteral("cmbFileExistsAction"));
    auto *trigger = file.findChild<QLineEdit *>(QStringLiteral("txtFileExtensionTrigger"));
    trigger->setText(QStringLiteral("done"));
    destination.setKind(exportsetup::dkEmail);
    QCOMPARE(exists->count(), 1);
    QCOMPARE(exists->currentText(), exportsetup::kNotApplicable);
    QVERIFY(!exists->isEnabled());
    QCOMPARE(trigger->text(), exportsetup::kNotApplicable);
    QVERIFY(!trigger->isEnabled());
    QCOMPARE(file.fileType(), int(exportsetup::ftTabTsv));
    destination.setKind(exportsetup::dkFolder);
    QCOMPARE(exists->currentText(), QString("Abort Export"));
    QVERIFY(exists->isEnabled());
    QCOMPARE(trigger->text(), QString());
    QVERIFY(trigger->isEnabled());
    const exportsetup::FileOptions o = file.options();
    QCOMPARE(o.fileType, int(exportsetup::ftTabTsv));
    QCOMPARE(o.extension, QString("tsv"));
    QCOMPARE(o.filePasswordText, exportsetup::kNotApplicable);
  }
};

MDR_TEST(tst_frmSetupScheduledExports)
#include "tst_frmSetupScheduledExports.moc"
