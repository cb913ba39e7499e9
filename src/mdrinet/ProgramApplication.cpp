#include "mdrinet/ProgramApplication.h"

#include "environment/mod35Error.h"

ProgramApplication::ProgramApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool ProgramApplication::notify(QObject *receiver, QEvent *event) {
  bool handled = false;
  mod35Error::GuardEventHandler(receiver
                                    ? QString::fromLatin1(receiver->metaObject()->className()) +
                                          QLatin1Char('.') + receiver->objectName()
                                    : QStringLiteral("MDRINet"),
                                [&] { handled = QApplication::notify(receiver, event); });
  return handled;
}
