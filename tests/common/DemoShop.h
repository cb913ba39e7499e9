#pragma once
// The demo shop for window tests of the whole program: the demo tool sets
// up its embedded database and folders in a scratch folder (as the README's
// demo does), then the program's own start-up opens it offscreen and gives
// back the main window. Header only, for test folders that link mdr_mdrinet
// and build after the demo tool (MDR_DEMO_TOOL names it): add
//   add_dependencies(tests_<folder> mdrdemo)
//   target_compile_definitions(tests_<folder> PRIVATE MDR_DEMO_TOOL="$<TARGET_FILE:mdrdemo>")
#include "environment/DesktopHooks.h"
#include "environment/modMsgBox.h"
#include "mdrinet/SetupDialogs.h"
#include "mdrinet/frmMain.h"
#include "mdrinet/modMDRStartVavarazoRozezuv.h"
#include "mdrtest.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace demoshop {

// The demo folder of this test process (made once).
inline QString folder() {
  static const QString dir = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("demo"));
  return dir;
}

// The environment the program and the demo tool share: every folder of the
// program under the demo folder, as scripts/demo sets it.
inline void useDemoFolders() {
  const QString d = folder();
  QDir().mkpath(d + QStringLiteral("/install"));
  QDir().mkpath(d + QStringLiteral("/run"));
  QFile::setPermissions(d + QStringLiteral("/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_DATA_HOME", (d + QStringLiteral("/data")).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (d + QStringLiteral("/config")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (d + QStringLiteral("/cache")).toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", (d + QStringLiteral("/run")).toLocal8Bit());
  qputenv("MDR_SHARED_DIR", (d + QStringLiteral("/shared")).toLocal8Bit());
  qputenv("MDR_INSTALL_DIR", (d + QStringLiteral("/install")).toLocal8Bit());
}

// Sets up the demo (database, options, folders) with the demo tool; false
// with its output in *why when it failed. extra: more environment for the
// tool (MDR_DEMO_SMTP_PORT, ...).
inline bool setUp(QString *why = nullptr, const QProcessEnvironment &extra = {}) {
  useDemoFolders();
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(extra);
  tool.setProcessEnvironment(env);
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(QStringLiteral(MDR_DEMO_TOOL), {QStringLiteral("setup"), folder()});
  const bool ok = tool.waitForFinished(120000) && tool.exitStatus() == QProcess::NormalExit &&
                  tool.exitCode() == 0;
  if (!ok && why) {
    *why = QString::fromLocal8Bit(tool.readAll()) + tool.errorString();
  }
  return ok;
}

// The program started on the demo database, its setup dialogs registered and
// its queue's timer stopped; null when the start-up failed. Message boxes keep whatever presenter
// the test set. Ending it with stop() keeps the test process alive.
inline std::unique_ptr<frmMain> start() {
  useDemoFolders();
  int exitCode = 0;
  std::unique_ptr<frmMain> window(modMDRStartVavarazoRozezuv::Main(&exitCode));
  setupdialogs::registerSetupDialogs();
  // The tests run the queue's passes themselves, when they mean to: a pass
  // of the window's own timer, due once a slow machine has spent a minute in
  // one test, would write run times into the rows a test compares.
  if (window) {
    window->timProcess().stop();
  }
  return window;
}

inline void stop(std::unique_ptr<frmMain> &window) {
  if (window) {
    desktop::hooks().endProgram = [] {};
    window->Form_Unload();
    window.reset();
  }
}

// Sets up the demo and starts the program on it into *window, for a test's
// initTestCase:
//   QString why;
//   QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
// False with the reason in *why when either step failed.
inline bool open(std::unique_ptr<frmMain> *window, QString *why) {
  if (!setUp(why)) {
    return false;
  }
  *window = start();
  if (!*window) {
    *why = QStringLiteral("the program did not start on the demo database");
    return false;
  }
  return true;
}

// Message boxes while the test runs: each prompt is added to *boxes and
// answered by answer (given the box's style), or by the style's default
// button.
inline void collectBoxes(QStringList *boxes, std::function<int(int style)> answer = {}) {
  modMsgBox::setPresenter(
      [boxes, answer = std::move(answer)](const QString &prompt, int style, const QString &) {
        boxes->append(prompt);
        return answer ? answer(style) : modMsgBox::defaultButtonForStyle(style);
      });
}

// stop(), and message boxes shown the real way again.
inline void close(std::unique_ptr<frmMain> &window) {
  stop(window);
  modMsgBox::setPresenter({});
}

// Opens the setup dialog T from the Setup menu (item: its menu item) and
// runs steps on it from the event loop of its exec. True when the dialog
// showed and steps ran without a failed check.
template <typename T>
bool drive(frmMain &window, void (frmMain::*item)(), const std::function<void(T *)> &steps) {
  bool driven = false;
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
    if (!dialog) {
      return;
    }
    steps(dialog);
    driven = !QTest::currentTestFailed();
  });
  window.mnuSetup_Click();
  (window.*item)();
  return driven;
}

} // namespace demoshop
