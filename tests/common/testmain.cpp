// Runs one registered test class (the first argument) or, without arguments,
// every class of this executable. Further arguments go to Qt Test.
#include "mdrtest.h"

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <memory>

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
  int failures = 0;
  for (const QString &name : names) {
    std::unique_ptr<QObject> test(mdrtest::registry()[name]());
    failures += QTest::qExec(test.get(), args);
  }
  return failures == 0 ? 0 : 1;
}
