// Renders the windows of the documentation from the real program, without a
// display: "mdrscreenshots FOLDER" starts MDRINet's start-up on the offscreen
// platform (in the folders the demo set up, see scripts/screenshots), and
// saves the main window, the log viewer, the setup dialogs and the splash
// window as PNG files.
#include "app/AppGlobals.h"
#include "commsetup/frmSetupCommunication.h"
#include "environment/modMsgBox.h"
#include "exportsetup/frmSetupScheduledExports.h"
#include "importsetup/frmSetupScheduledImports.h"
#include "mdrinet/clsSplashWindow.h"
#include "mdrinet/frmMain.h"
#include "mdrinet/modMDRStartVavarazoRozezuv.h"
#include "messagequeues/frmSetupOutgoingMessageQueue.h"
#include "purchasing/frmSetupScheduledPurchaseOrders.h"
#include "reports/frmSetupScheduledReports.h"
#include "website/frmSetupRepairStatusWebSite.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

bool save(QWidget *w, const QString &file) {
  w->repaint();
  QCoreApplication::processEvents();
  const bool ok = w->grab().save(file);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
  return ok;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("MDRINet"));
  QApplication::setQuitOnLastWindowClosed(false);
  if (app.arguments().size() != 2) {
    std::fprintf(stderr, "usage: mdrscreenshots OUTPUT-FOLDER\n");
    return 2;
  }
  const QDir out(app.arguments().at(1));
  QDir().mkpath(out.absolutePath());
  // No one answers a box here: each is printed and gets its default answer.
  modMsgBox::setPresenter([](const QString &prompt, int style, const QString &) {
    std::fprintf(stderr, "box: %s\n", qPrintable(prompt));
    return modMsgBox::defaultButtonForStyle(style);
  });

  int exitCode = 0;
  std::unique_ptr<frmMain> window(modMDRStartVavarazoRozezuv::Main(&exitCode));
  if (!window) {
    return exitCode ? exitCode : 1;
  }
  bool ok = true;
  // As wide as the columns need; as tall as the window opens for the queue.
  window->resize(1280, window->height());
  window->DrawProcessQueue();
  ok &= save(window.get(), out.filePath(QStringLiteral("main-window.png")));

  window->mnuLogView_Click();
  // Found first: saving lets events run, and windows closed meanwhile go.
  QPointer<QWidget> viewer;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("frmVavarazoRozezuvLog") && w->isVisible()) {
      viewer = w;
    }
  }
  if (viewer) {
    viewer->resize(1000, 560);
    QCoreApplication::processEvents();
    ok &= save(viewer, out.filePath(QStringLiteral("log-viewer.png")));
  }

  {
    frmSetupScheduledReports reports(window.get());
    reports.resize(760, 420);
    reports.show();
    QCoreApplication::processEvents();
    ok &= save(&reports, out.filePath(QStringLiteral("scheduled-reports-setup.png")));
    reports.hide();
  }
  // The demo's report opened with Edit: its trigger page and its
  // destination page (cancelled again: nothing is saved).
  {
    frmSetupScheduledReports reports(window.get());
    reports.resize(760, 460);
    reports.show();
    reports.selectReport(1);
    reports.cmdEdit_Click();
    auto *tabs = reports.findChild<QTabWidget *>(QStringLiteral("tabReports"));
    tabs->setCurrentIndex(reportsetup::pgTrigger);
    QCoreApplication::processEvents();
    ok &= save(&reports, out.filePath(QStringLiteral("scheduled-reports-edit.png")));
    tabs->setCurrentIndex(reportsetup::pgDestination);
    reports.findChild<QTabWidget *>(QStringLiteral("tabDestination"))
        ->setCurrentIndex(reportsetup::dpDisk);
    QCoreApplication::processEvents();
    ok &= save(&reports, out.filePath(QStringLiteral("scheduled-reports-destinations.png")));
    reports.cmdCancel_Click();
    reports.hide();
  }

  // The scheduled export setup with the demo's parts export open on its
  // field options page (cancelled again: nothing is saved).
  {
    frmSetupScheduledExports exports(window.get());
    exports.resize(900, 560);
    exports.show();
    exports.selectExport(1);
    exports.cmdEdit_Click();
    if (auto *tabs = exports.findChild<QTabWidget *>(QStringLiteral("tabExports"))) {
      tabs->setCurrentIndex(frmSetupScheduledExports::pgFields);
    }
    QCoreApplication::processEvents();
    ok &= save(&exports, out.filePath(QStringLiteral("scheduled-exports-setup.png")));
    exports.cmdCancel_Click();
    exports.hide();
  }

  // The scheduled import setup with a new customer import matched to a
  // sample comma file (nothing is saved: the window is only drawn).
  {
    QTemporaryDir samples;
    const QString sample = samples.filePath(QStringLiteral("customers.csv"));
    QFile file(sample);
    if (file.open(QIODevice::WriteOnly)) {
      file.write("Customer No,Name,Address,City,Zip,Phone,E-mail\r\n");
      file.close();
    }
    frmSetupScheduledImports::sampleChooser() = [&](QWidget *, const QString &, const QString &,
                                                    int, const QString &) { return sample; };
    frmSetupScheduledImports imports(window.get());
    imports.resize(760, 560);
    imports.show();
    imports.cmdNew_Click();
    imports.chooseKind(8);
    imports.cmdOpenSample_Click();
    imports.findChild<QTabWidget *>(QStringLiteral("tabImports"))
        ->setCurrentIndex(frmSetupScheduledImports::pgFields);
    QCoreApplication::processEvents();
    ok &= save(&imports, out.filePath(QStringLiteral("scheduled-imports-setup.png")));
    imports.hide();
    frmSetupScheduledImports::sampleChooser() = {};
  }

  // The purchase-order setup on its Options page; closing it without a
  // save puts the queue row back.
  {
    frmSetupScheduledPurchaseOrders purchaseOrders(window.get());
    purchaseOrders.tabs()->setCurrentIndex(2);
    purchaseOrders.show();
    purchaseOrders.adjustSize();
    QCoreApplication::processEvents();
    ok &= save(&purchaseOrders, out.filePath(QStringLiteral("purchase-order-setup.png")));
    purchaseOrders.hide();
  }

  // The communication setup as the Setup menu opens it, its e-mail page with
  // the SMTP gateway chosen (nothing is saved: the window is only drawn).
  {
    frmSetupCommunication setup(window.get());
    setup.Form_Load();
    setup.cmbEmailMethod->setCurrentIndex(2);
    setup.show();
    setup.adjustSize();
    QCoreApplication::processEvents();
    ok &= save(&setup, out.filePath(QStringLiteral("communication-setup.png")));
    setup.hide();
  }

  // The message queue setup on its e-mail page, the e-mail channel set up as
  // the communication setup above chose it (only for the drawing); the queue
  // rows it holds go back to their statuses when it goes unsaved.
  {
    const int emailMethod = gEmailMethod;
    gEmailMethod = 2;
    {
      frmSetupOutgoingMessageQueue queues(window.get());
      queues.show();
      queues.adjustSize();
      QCoreApplication::processEvents();
      ok &= save(&queues, out.filePath(QStringLiteral("message-queue-setup.png")));
      queues.hide();
    }
    gEmailMethod = emailMethod;
  }

  // The repair-status web site's setup on its Destination page: the demo
  // publishes into a folder, whose look-up addresses the tab shows. Nothing
  // is saved; the row gets its status back when the window goes.
  {
    frmSetupRepairStatusWebSite site(window.get());
    site.tabs()->setCurrentIndex(2);
    site.show();
    site.resize(720, 440);
    QCoreApplication::processEvents();
    ok &= save(&site, out.filePath(QStringLiteral("website-setup.png")));
    site.hide();
  }

  frmSplash splash;
  splash.lblProgress->setText(QStringLiteral("Loading..."));
  splash.adjustSize();
  splash.show();
  ok &= save(&splash, out.filePath(QStringLiteral("splash-window.png")));
  splash.hide();

  window->Form_Unload();
  return ok ? 0 : 1;
}
