#include "mdrinet/modMDRStartVavarazoRozezuv.h"

#include "app/AppGlobals.h"
#include "app/mod35Service.h"
#include "core/Variant.h"
#include "core/clsTime.h"
#include "database/ShopGlobals.h"
#include "environment/DesktopHooks.h"
#include "environment/clsLog.h"
#include "environment/clsMDRAbout.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/clsNTService.h"
#include "environment/clsWindowsOS.h"
#include "environment/mod35Error.h"
#include "environment/mod35Folders.h"
#include "environment/mod35General.h"
#include "environment/modMsgBox.h"
#include "mdrinet/ProgramServices.h"
#include "mdrinet/clsSplashWindow.h"
#include "mdrinet/SetupDialogs.h"
#include "mdrinet/frmMain.h"
#include "platform/service/ServiceManager.h"
#include "platform/service/StopSignal.h"
#include "shopenv/mod35Security.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

QString gCurrencySymbol;
QString gLocalDataFolder;

namespace modMDRStartVavarazoRozezuv {

void InitializeNumberFormats() {
  const QString zero = rt::Format(rt::Variant(0), QStringLiteral("Currency"));
  const int first = zero.indexOf(QLatin1Char('0'));
  QString symbol;
  bool decimals = false;
  if (first == 0) {
    // The symbol follows the amount.
    const int last = zero.lastIndexOf(QLatin1Char('0'));
    symbol = zero.mid(last + 1).trimmed();
    decimals = last != 0;
  } else if (first > 0) {
    symbol = zero.left(first).trimmed();
    decimals = zero.size() > first + 1;
  } else {
    symbol = zero.trimmed();
  }
  // A "." in the symbol would act as the decimal point inside a number format.
  symbol.replace(QLatin1Char('.'), QLatin1Char(' '));
  gCurrencySymbol = symbol;
  gCurrencyDecimals = decimals ? 2 : 0;
  gAmountDecimalFormat = decimals ? QStringLiteral("0.00") : QStringLiteral("0");
  gMaximumAmount = decimals ? 9999999.99 : 999999999.0;
  const QString quoted = QLatin1Char('"') + symbol + QLatin1Char('"');
  gNegativeCurrencyFormat =
      decimals ? quoted + QStringLiteral("#,##0.00;(") + quoted + QStringLiteral("#,##0.00)")
               : quoted + QStringLiteral("#,##0;(") + quoted + QStringLiteral("#,##0)");
}

void InitializeLanguage() {
  gLanguageCode = gMDRRegistrySettings().Language();
}

namespace {

const QString kServiceName = QStringLiteral("MDRVavarazoRozezuv");
const QString kTitle = QStringLiteral("Mendora - Vavarazo Rozezuv");

void trace(const QString &step) {
  gMDRLogs().WriteTextDuringProgramStartup(step);
}

// Another copy of the program of this user holds the lock for as long as it
// runs; a copy that died leaves a stale lock that QLockFile takes over.
bool anotherCopyIsRunning() {
  static QLockFile *lock = nullptr;
  if (lock) {
    return false;
  }
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) {
    folder = QDir::tempPath();
  }
  auto *candidate = new QLockFile(QDir(folder).filePath(QStringLiteral("MDRINet.lock")));
  candidate->setStaleLockTime(0);
  if (!candidate->tryLock(0)) {
    delete candidate;
    return true;
  }
  lock = candidate;
  return false;
}

bool endsProgram() {
  return gProgramEndRequested;
}

// The steps of the start. Returns the window, or nullptr when the program
// ends at once.
frmMain *runSteps(QString &step, int *exitCode) {
  step = QStringLiteral("Determining if the Vavarazo Rozezuv service is installed");
  trace(step);
  gServiceInstalled = mod35Service::IsServiceInstalled(kServiceName);

  step = QStringLiteral("Starting Vavarazo Rozezuv as a service");
  // The unit's environment says that the service manager starts this copy
  // (systemd reports a simple service as active once it runs, so the state
  // cannot tell); it also lets a foreground run act as the service where no
  // service manager runs.
  if (gServiceInstalled || service::startedByServiceManager()) {
    trace(step);
    if (mod35Service::GetServiceState(kServiceName) == 2 || ntservice::DecideRunningAsService()) {
      gRunningAsService = true;
      gServiceInstalled = true;
    }
  }
  programservices::InstallProgramServices();

  if (gRunningAsService) {
    step = QStringLiteral("Delaying the Vavarazo Rozezuv startup by one minute to allow the host "
                          "server to finish starting");
    // A stop (SIGTERM, or SIGINT in a terminal) while the start still waits
    // ends the program at once; the window's stop takes over later.
    service::onStopRequest([] { desktop::hooks().endProgram(); });
    if (gMDRRegistrySettings().WillDelayVavarazoRozezuvServiceStartup()) {
      trace(step);
      // A minute in tenths of a second, so that a stop is seen at once.
      for (int i = 0; i < 600 && !endsProgram() && !service::stopRequested(); ++i) {
        gTime().SleepForMilliseconds(100);
        QCoreApplication::processEvents();
      }
      if (endsProgram() || service::stopRequested()) {
        trace(QStringLiteral("Stopped while delaying the start"));
        gProgramEndRequested = true;
        return nullptr;
      }
    }
  } else {
    step = QStringLiteral("Showing splash screen");
    gSplashWindow().OpenForm();

    step = QStringLiteral("Requesting user to accept beta version disclaimer");
    trace(step);
    clsMDRProgramVersionNotices::RequestUserToAcceptBetaVersionDisclaimer();
    if (endsProgram()) {
      return nullptr;
    }
    gSplashWindow().OpenForm();

    step = QStringLiteral("Verifying Windows operating system support");
    trace(step);
    gSplashWindow().setProgressCaption(step);
    const int version = gWindowsOS().Version();
    const QString description = gWindowsOS().LongDescription();
    if (version >= 1 && version <= 10) {
      gSplashWindow().CloseForm();
      modMsgBox::MsgBox(
          QStringLiteral("Your computer is running the following operating system: ") +
              description +
              QStringLiteral(
                  "\r\nThis operating system is no longer supported by Mendora. Please upgrade "
                  "to a newer operating system."),
          modMsgBox::vbCritical);
      return nullptr;
    }
    if (version == 0) {
      gSplashWindow().CloseForm();
      const int answer = modMsgBox::MsgBox(
          QStringLiteral("Your computer is running the following operating system: ") +
              description +
              QStringLiteral(
                  "\r\nThis operating system version is unknown to this Mendora program version. "
                  "If you continue to work on this operating system with this program version then "
                  "there "
                  "may be some incompatibilities and you do so at your own risk. Please download "
                  "and "
                  "install the latest service pack from the Mendora Software, Inc. web site.\r\nDo "
                  "you "
                  "still want to continue?"),
          308);
      if (answer != modMsgBox::IDYES) {
        return nullptr;
      }
      gSplashWindow().OpenForm();
    }

    step = QStringLiteral("Check if the Vavarazo Rozezuv is already running on this computer");
    trace(step);
    gSplashWindow().setProgressCaption(step);
    if (anotherCopyIsRunning()) {
      gSplashWindow().CloseForm();
      const int answer = modMsgBox::MsgBox(
          QStringLiteral("The Mendora - Vavarazo Rozezuv is already running on this "
                         "computer.\r\nDo you want to run another copy?"),
          292);
      if (answer != modMsgBox::IDYES) {
        // Bringing the other copy's window to the front is left to the
        // window manager; the program simply ends.
        return nullptr;
      }
    }
    gSplashWindow().OpenForm();
    gSplashWindow().setProgressCaption(QStringLiteral("Loading"));
  }

  step = QStringLiteral("Initialize paths");
  // The program's folder is the one that holds its files: the installation
  // folder (<prefix>/share/mendora of an installed program), which is the
  // program file's own folder when it runs from where it was built.
  QString program = mod35General::GetUNCPath(gMDRFileFolders().InstalledRoot());
  if (!program.endsWith(QLatin1Char('/'))) {
    program += QLatin1Char('/');
  }
  gProgramFolder = program;
  gLocalDataFolder = gMDRFileFolders().UserLocalDataRoot();
  mod35Folders::CreateDataFolders(gLocalDataFolder);
  gDataFolder = gLocalDataFolder;
  gInstalledRoot = gMDRFileFolders().InstalledRoot();

  InitializeNumberFormats();

  step = QStringLiteral("Initialize modules and determine regional settings");
  InitializeLanguage();
  gLabourWord = QStringLiteral("Labour");
  mod35Security::StartSecurity();

  step = QStringLiteral("Run the program");
  setupdialogs::registerSetupDialogs();
  auto *window = new frmMain();
  const QPointer<frmMain> guardedWindow(window);
  if (gRunningAsService) {
    // The service control's start event; SIGTERM (or SIGINT, SIGHUP) is the
    // service manager's stop.
    bool started = true;
    window->NTService_Start(&started);
    service::onStopRequest([guardedWindow] {
      if (guardedWindow) {
        guardedWindow->NTService_Stop();
      }
    });
  } else {
    // On the desktop SIGTERM, SIGINT and SIGHUP (the terminal it was started
    // from closed, the session's logout) end the program as File > Exit does:
    // the session row and its print file go with it.
    service::onStopRequest([guardedWindow] {
      if (guardedWindow) {
        guardedWindow->mnuFileExit_Click();
      }
    });
  }
  window->Form_Load2();
  gSplashWindow().CloseFormAfter3Seconds();
  if (endsProgram()) {
    *exitCode = 0;
    delete window;
    return nullptr;
  }
  return window;
}

} // namespace

frmMain *Main(int *exitCode) {
  *exitCode = 0;
  QString step;
  for (;;) {
    try {
      return runSteps(step, exitCode);
    } catch (const std::exception &e) {
      gSplashWindow().CloseForm();
      int number = 5;
      QString description = QString::fromUtf8(e.what());
      if (auto *r = dynamic_cast<const rt::RuntimeError *>(&e)) {
        number = r->number();
        description = r->description();
      }
      if (!mod35Error::HandleError(
              QStringLiteral("Problem starting Mendora - Vavarazo Rozezuv"), number, description,
              QStringLiteral("modMDRStartZevuzivIvazada.Main (") + step + QStringLiteral(")"))) {
        *exitCode = 1;
        return nullptr;
      }
    }
  }
}

} // namespace modMDRStartVavarazoRozezuv
