/*
 * Delivers each event inside a loop that catches whatever escapes a handler, describes it by
 * number, text and source, and lets the central error routine choose between another delivery and
 * giving up.
 */
#include "mdrinet/ProgramApplication.h"

#include "environment/mod35Error.h"

ProgramApplication::ProgramApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool ProgramApplication::notify(QObject *receiver, QEvent *event) {
  for (;;) {
    int number = 0;
    QString description;
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
      mod35Error::DescribeException(e, &number, &description);
    } catch (...) {
      number = 5;
      description = QStringLiteral("Unknown error");
    }
    // The name is worked out only here: events are many, errors few.
    const QString source = receiver ? QString::fromLatin1(receiver->metaObject()->className()) +
                                          QLatin1Char('.') + receiver->objectName()
                                    : QStringLiteral("MDRINet");
    // True sends the same event to the same receiver again from the start; false reports it as not
    // handled.
    if (!mod35Error::HandleError(QStringLiteral("Unable to complete the command"), number,
                                 description, source)) {
      return false;
    }
  }
}
