/*
 * Brings the program up in service or desktop mode and leaves one repeating timer running. Start()
 * settles the mode first, since the window, the automatic open and the choice of timer all depend
 * on it. Failures that must end a service come back in StartResult with exit code 1, before the
 * stop handler and timer exist. PrintQueue() is the runner tick used when the session brings none.
 */
#include "mdrinet/Startup.h"
#include "mdrinet/QueueModel.h"
#include "mdrinet/frmMain.h"
#include "database/DatabaseGlobals.h"
#include "environment/DesktopHooks.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/clsNTService.h"
#include "platform/service/StopSignal.h"
#include "core/Clock.h"
#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

namespace mdrinet {

void PrintQueue(ShopSession &s) {
  if (!s.isOpen()) return;
  QueueModel m;
  const bool svc = gRunningAsService;
  gRunningAsService = false; // the model refuses to fill in service mode
  m.refresh(s);
  gRunningAsService = svc;
  QTextStream out(stdout);
  for (int r = 0; r < m.rowCount(); ++r) {
    const QueueRow &q = m.row(r);
    // The last three texts go in through one arg() call, which replaces them in a single pass, so
    // a description containing %4 is printed as it is.
    out << QStringLiteral("%1 queue %2 %3 %4 next %5\n").arg(rt::clock().now().toString(Qt::ISODate))
               .arg(q.id, 3, 10, QLatin1Char('0')).arg(q.description, q.statusText, q.nextTime);
  }
  out.flush();
}

StartResult Start(ShopSession &s) {
  StartResult res;
  ntservice::DecideRunningAsService();
  clsNTService &svc = clsNTService::instance();
  svc.setInternalServiceName(ntservice::ServiceName());
  svc.setServiceDisplayName(ntservice::ServiceDisplayName());
  // Checked in desktop mode only, so when this is true res.window has been created, and the
  // display timer below can use it without a null test.
  const bool installed = !gRunningAsService && svc.IsServiceInstalled();
  if (!s.runnerTick) s.runnerTick = [&s] { PrintQueue(s); };
  gDatabaseSwitching = true;
  res.steps << QStringLiteral("switching");
  if (!gRunningAsService) {
    res.window = new frmMain(s);
    res.window->show();
    res.steps << QStringLiteral("window");
    // Lets the new window paint before the database open, which runs on this same thread.
    qApp->processEvents();
  }
  clsMDRRegistrySettings settings;
  const QString first = settings.RecentFile(0);
  res.steps << QStringLiteral("recent");
  if (gRunningAsService && first.isEmpty()) {
    svc.LogEvent(2, 110, QStringLiteral("There is no database file configured."));
    res.ended = true;
    res.exitCode = 1;
    return res;
  }
  // A service opens the file whatever the auto-open setting says. If the file is missing the open
  // is skipped, which ends a service below but leaves a desktop copy running as Stopped.
  if (!first.isEmpty() && QFileInfo::exists(first) && (gRunningAsService || settings.WillAutoOpenDatabase())) {
    s.openAccess(first);
    res.steps << QStringLiteral("open");
  }
  gDatabaseSwitching = false;
  if (gRunningAsService && !s.isOpen()) {
    svc.LogEvent(2, 110, QStringLiteral("The database was not successfully opened."));
    res.ended = true;
    res.exitCode = 1;
    return res;
  }
  if (res.window) {
    res.window->DrawProcessQueue();
    res.window->setStatusText(s.isOpen() ? QStringLiteral("Idle...") : QStringLiteral("Stopped"));
  }
  // The stop path ends the shop session before the connections close.
  service::onStopRequest([&s] {
    s.close();
    QCoreApplication::exit(0);
  });
  auto *timer = new QTimer(qApp);
  if (installed) {
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, res.window, [w = res.window] { w->DrawProcessQueue(); });
    res.steps << QStringLiteral("timServiceStatus");
  } else {
    timer->setInterval(3000);
    // The session is captured by reference, so it must outlive the timer. The tick is looked up
    // each time, so one assigned later takes effect, and the redraw follows it to show its
    // results.
    QObject::connect(timer, &QTimer::timeout, qApp, [&s, w = res.window] {
      if (s.runnerTick) s.runnerTick();
      if (w) w->DrawProcessQueue();
    });
    res.steps << QStringLiteral("timProcess");
  }
  timer->start();
  return res;
}
} // namespace mdrinet
