// MDRINet: the unattended worker beside the shop database. On the desktop it
// shows the process queue; started by the service manager it runs the queue
// without a window until it is stopped.
#include "environment/DesktopHooks.h"
#include "mdrinet/OpenShopCommand.h"
#include "mdrinet/ProgramApplication.h"
#include "mdrinet/ProgramServices.h"
#include "mdrinet/frmMain.h"
#include "mdrinet/modMDRStartVavarazoRozezuv.h"
#include "platform/service/ServiceManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

int main(int argc, char **argv) {
  // The machine-wide state folder (settings, logs, security database) is
  // shared by the service and every desktop user through its group: what
  // this copy writes stays group-writable and private to that group.
  ::umask(S_IRWXO);
  {
    // The set-up command needs no display and runs nothing else.
    const QStringList arguments = [&] {
      QStringList list;
      for (int i = 0; i < argc; ++i) {
        list << QString::fromLocal8Bit(argv[i]);
      }
      return list;
    }();
    if (openshop::requested(arguments)) {
      QCoreApplication app(argc, argv);
      QCoreApplication::setApplicationName(QStringLiteral("MDRINet"));
      return openshop::run(arguments);
    }
  }
  // The service has no display: it runs on the offscreen platform so that
  // the window machinery works without one.
  if (service::startedByServiceManager() && std::getenv("QT_QPA_PLATFORM") == nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  ProgramApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("MDRINet"));
  QApplication::setQuitOnLastWindowClosed(false);

  int exitCode = 0;
  std::unique_ptr<frmMain> window(modMDRStartVavarazoRozezuv::Main(&exitCode));
  if (!window || gProgramEndRequested) {
    return exitCode;
  }
  return QApplication::exec();
}
