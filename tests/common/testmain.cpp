// Runs one registered test class (the first argument) or, without arguments,
// every class of this executable. Further arguments go to Qt Test.
#include "mdrtest.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdio>
#include <memory>

int main(int argc, char **argv) {
  // Before any thread exists: the watcher is forked.
  mdrtest::watchOverChildren();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // No test may touch the real home or the machine-wide state folder: every
  // root, the home too, starts in a scratch folder (a test may point them
  // elsewhere again).
  // A copy of a test program started by a test keeps the roots it was given.
  if (qEnvironmentVariableIsEmpty("MDR_TEST_ROOTS")) {
    const QString roots = mdrtest::scratchDir() + "/roots";
    for (const char *root : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR", "MDR_SHARED_DIR", "HOME"}) {
      const QString dir = roots + "/" + QString::fromLatin1(root);
      QDir().mkpath(dir);
      qputenv(root, dir.toLocal8Bit());
    }
    // The ODBC driver manager takes the user's home from the account, not
    // from HOME: its user file (made at its first look when missing) is
    // named here, in the scratch home. The machine's driver list stays
    // where it is; a test that needs its own names ODBCSYSINI.
    qputenv("ODBCINI", (roots + "/HOME/.odbc.ini").toLocal8Bit());
    qputenv("MDR_TEST_ROOTS", roots.toLocal8Bit());
  }
  // The tests' scratch installation folders hold no schema and no content
  // files: the source tree's stand in for them (the program itself reads
  // only its installation folder). A copy started by a test inherits them.
  if (qEnvironmentVariableIsEmpty("MDR_SCHEMA_DIR")) {
    qputenv("MDR_SCHEMA_DIR", MDR_SOURCE_DIR "/schema");
  }
  if (qEnvironmentVariableIsEmpty("MDR_DATA_DIR")) {
    qputenv("MDR_DATA_DIR", MDR_SOURCE_DIR "/data");
  }
  // Source files of imports are written before a test runs the import: a
  // short settle time keeps the runs quick (a test may set another).
  if (qEnvironmentVariableIsEmpty("MDR_IMPORT_SETTLE_MS")) {
    qputenv("MDR_IMPORT_SETTLE_MS", "50");
  }
  QApplication app(argc, argv);
  QStringList args = app.arguments();
  QStringList names;
  if (args.size() > 1 && mdrtest::registry().count(args[1])) {
    names << args[1];
    args.removeAt(1);
  } else {
    for (const auto &entry : mdrtest::registry()) {
      names << entry.first;
    }
  }
  // "--without F" (again for more) runs every test function of the class
  // but F: a long function that CTest runs in parts of its own is left to
  // those, while a new function of the class still runs with the rest.
  QStringList without;
  for (int i = args.indexOf(QStringLiteral("--without")); i >= 0 && i + 1 < args.size();
       i = args.indexOf(QStringLiteral("--without"))) {
    without << args[i + 1];
    args.remove(i, 2);
  }
  int failures = 0;
  for (const QString &name : names) {
    std::unique_ptr<QObject> test(mdrtest::registry()[name]());
    QStringList run = args;
    if (!without.isEmpty()) {
      run << mdrtest::testFunctions(*test, without);
    }
    failures += QTest::qExec(test.get(), run);
  }
  return failures == 0 ? 0 : 1;
}
