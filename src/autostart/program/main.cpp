// MDRINetAutoStart: run at log-on, it starts MDRINet minimised when the
// user's auto-start flag is on, then ends. It takes no arguments.
#include "autostart/modMDRStartAutoStartUtility.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("MDRINetAutoStart"));
  modMDRStartAutoStartUtility::Main();
  return 0;
}
