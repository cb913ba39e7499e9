/*
 * Turns errors into a decision for the caller: run the work again or give up. GuardEventHandler
 * runs a piece of work and passes what it throws to HandleError, whose true result means "repeat".
 * HandleError first retries passing faults quietly, then shows a box made for the error number or,
 * failing that, a general report that can be sent to support. Without a user at the screen it
 * writes to the event log instead of asking. The retry count is shared by all callers in the
 * process, so errors from different sources add to one series if they have the same number.
 */
#include "environment/mod35Error.h"

#include "core/Clock.h"
#include "core/Variant.h"
#include "environment/DesktopHooks.h"
#include "environment/clsForms.h"
#include "environment/clsMDRAbout.h"
#include "environment/clsMDRHelp.h"
#include "environment/modMsgBox.h"
#include "platform/eventlog/EventLog.h"

#include <QApplication>
#include <QGuiApplication>
#include <optional>

namespace mod35Error {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Describes the current series of passing errors: its number, the time of its latest error in
// seconds since midnight, and how many repeats followed the first.
struct RetryMemory {
  int lastErrorNumber = 0;
  float lastErrorTime = 0.0f;
  int retryCount = 0;
};

RetryMemory &memory() {
  static RetryMemory m;
  return m;
}

// Seconds since midnight, as the classic timer gives them.
float timerSeconds() {
  // The value falls back to zero at midnight, so a later moment can have the smaller number;
  // HandleError allows for that.
  return float(rt::clock().now().time().msecsSinceStartOfDay()) / 1000.0f;
}

// Errors worth a quiet retry. The numbers that HandleError's switch also knows reach it only when
// the quiet retries are used up; 6 has no case there and ends in the general report.
bool isTransient(int n) {
  switch (n) {
  case -2147217997:
  case -2147217871:
  case 6:
  case 3043:
  case 3112:
  case 3218:
  case 3260:
    return true;
  default:
    return false;
  }
}

void logEvent(const QString &text) {
  eventlog::write(eventlog::Warning, 110, text);
}

// The sentences from here on serve twice, as event-log text and, for most errors, as the opening
// of the box.
const QString kLockedFirst = QStringLiteral(
    "Somebody else is trying to update the same records that you are trying to update.");
const QString kTimeoutFirst = QStringLiteral("The SQL server did NOT process the requested task "
                                             "within the time limit configured on the server.");
const QString kNotFoundFirst = QStringLiteral("The specified SQL server and database could not be "
                                              "found or you do not have permissions to access it.");
const QString kMixedModeFirst =
    QStringLiteral("The specified SQL server is not set for mixed mode authentication.");
const QString kPictureFirst = QStringLiteral(
    "The picture file is either corrupted, or was created with a CMYK or Lab color mode.");
const QString kPrinterFirst =
    QStringLiteral("There is a problem communicating with the selected printer.");
const QString kOutlook = QStringLiteral("The message was NOT sent via Outlook because the 'No' "
                                        "button was selected at the security prompt.");

QString diskOrNetworkExplanation() {
  return QStringLiteral(
             "Disk or network problems could be caused by a number of possible problems:") +
         CRLF + QStringLiteral("1. Your wireless network has a weak or intermittent signal.") +
         CRLF +
         QStringLiteral("2. Your wireless network device is configured to disconnect after a "
                        "period of inactivity. Disable that setting.") +
         CRLF +
         QStringLiteral("3. Your network card is configured to hibernate after a period of "
                        "inactivity. Disable that setting.") +
         CRLF +
         QStringLiteral("4. Your local area network is working intermittently. Check the physical "
                        "connections.") +
         CRLF + QStringLiteral("5. Your hard disk has bad spots on it.");
}

QString repairExplanation() {
  return QStringLiteral("To resolve this issue try each of the following steps in order:") + CRLF +
         QStringLiteral("1. Choose to uninstall Mendora from Add/Remove Programs in the Windows "
                        "Control Panel, and choose the Repair option when prompted.") +
         CRLF +
         QStringLiteral("2. Uninstall Mendora and reinstall it again. The latest version is "
                        "available for download from ") +
         clsMDRWebSites::DownloadsPageAddress();
}

// One explanation with its own box: the event-log text, the box text and style.
struct Explanation {
  // Logged in place of boxText when nobody is there to answer, so it leaves out the advice about
  // which button to press.
  QString eventText;
  QString boxText;
  int style = 0;
};

} // namespace

void DescribeException(const std::exception &e, int *errorNumber, QString *errorDescription) {
  // Only rt::RuntimeError carries a number of its own; other exceptions are reported as 5. Both
  // pointers are written without a test and must not be null.
  if (const auto *r = dynamic_cast<const rt::RuntimeError *>(&e)) {
    *errorNumber = r->number();
    *errorDescription = r->description();
  } else {
    *errorNumber = 5;
    *errorDescription = QString::fromUtf8(e.what());
  }
}

// The work starts again from its beginning on each retry, so it must bear being repeated after a
// partial run. The loop ends when the work succeeds or HandleError returns false.
void GuardEventHandler(const QString &source, const std::function<void()> &work,
                       const QString &message) {
  for (;;) {
    int number = 0;
    QString description;
    try {
      work();
      return;
    } catch (const std::exception &e) {
      DescribeException(e, &number, &description);
    } catch (...) {
      // Catches what is not derived from std::exception, so that it does not escape into the event
      // loop either.
      number = 5;
      description = QStringLiteral("Unknown error");
    }
    if (!HandleError(message, number, description, source)) {
      return;
    }
  }
}

// Forgets the series, so the next passing error starts again at zero.
void ResetRetryMemory() {
  memory() = RetryMemory{};
}
// Zero after the first error of a series; the trace shows this count plus one.
int RetryCount() {
  return memory().retryCount;
}

QString GeneralReportText(const QString &message, int errorNumber, const QString &description,
                          const QString &explanation) {
  // With the message "Cannot save" the text opens with "Cannot save due to the following error:"
  // and the error on the next line; without a message it opens with "Error: Error 5: " for number
  // 5.
  QString t = message.isEmpty() ? QStringLiteral("Error: ")
                                : message + QStringLiteral(" due to the following error:") + CRLF;
  t += QStringLiteral("Error ") + QString::number(errorNumber) + QStringLiteral(": ") +
       description + CRLF + CRLF;
  if (!explanation.isEmpty()) {
    t += explanation + CRLF + CRLF;
  }
  t += QStringLiteral("Is it okay to send an error report to Mendora Software support?");
  return t;
}

QString ErrorReportBody(const QString &message, int errorNumber, const QString &description,
                        const QString &source) {
  // Form and control are looked up when the body is built, and an empty name is reported as
  // "None".
  QString form = clsForms::instance().ActiveFormName();
  QString control = clsControls::instance().ActiveControlName();
  QString about = clsMDRAbout::instance().BasicInformationPlainText();
  about.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return QStringLiteral("ERROR") + CRLF + QStringLiteral("Error: Error ") +
         QString::number(errorNumber) + QStringLiteral(": ") + description + CRLF +
         QStringLiteral("Message: ") + message + CRLF + QStringLiteral("Module: ") + source + CRLF +
         QStringLiteral("Form: ") + (form.isEmpty() ? QStringLiteral("None") : form) + CRLF +
         QStringLiteral("Control: ") + (control.isEmpty() ? QStringLiteral("None") : control) +
         CRLF + CRLF + about + CRLF + CRLF + QStringLiteral("LOG") + CRLF +
         desktop::hooks().traceText();
}

// Returns true when the caller should repeat the work. The order matters: trace, quiet retry,
// choice of explanation, then box or log entry.
bool HandleError(const QString &message, int errorNumber, const QString &errorDescription,
                 const QString &source) {
  auto &h = desktop::hooks();
  bool result = false;
  // Written before any decision, so errors that are retried quietly or cancelled by the user leave
  // a trace too.
  h.traceWrite(QStringLiteral("Error ") + QString::number(errorNumber) + QStringLiteral(": ") +
               errorDescription);
  h.traceWrite(source + QStringLiteral(": ") + message);

  RetryMemory &m = memory();
  if (isTransient(errorNumber)) {
    const float t = timerSeconds();
    // A new series starts after more than 60 seconds of quiet, on another error number, or when
    // the clock has gone back, as it does at midnight. The 60 seconds run from the latest error,
    // not from the first.
    if (t - m.lastErrorTime > 60.0f || errorNumber != m.lastErrorNumber || m.lastErrorTime > t) {
      m.retryCount = 0;
      m.lastErrorNumber = errorNumber;
    } else {
      ++m.retryCount;
    }
    m.lastErrorTime = t;
    // The first error has count 0 and is traced as "Retry 1"; the tenth has count 9. The eleventh
    // reaches count 10 and goes on to the box, after ten pauses of 250 ms, or 2.5 seconds in all.
    if (m.retryCount < 10) {
      h.traceWrite(QStringLiteral("Retry ") + QString::number(m.retryCount + 1));
      h.sleepMs(250);
      return true;
    }
  }

  const int format = h.databaseFormat();
  QString explanation;
  // Once set, this box replaces the general report, and no error report is offered.
  std::optional<Explanation> own;
  bool retryOnAnswer = false;
  bool odbcOnOk = false;
  switch (errorNumber) {
  case -2147217997:
  case 3218:
  case 3260:
    own = Explanation{kLockedFirst,
                      kLockedFirst + CRLF +
                          QStringLiteral("Either wait a few seconds until they are done and press "
                                         "Retry, or press Cancel to cancel your process."),
                      53};
    retryOnAnswer = true;
    break;
  case -2147217871:
    own = Explanation{
        kTimeoutFirst,
        kTimeoutFirst + CRLF +
            QStringLiteral("Press Retry to retry, or press Cancel to cancel your process."),
        53};
    retryOnAnswer = true;
    break;
  case -2147467259:
    // With other database formats nothing is set here, so the error ends in the general report.
    if (format == 2 || format == 3) {
      own = Explanation{
          kNotFoundFirst,
          kNotFoundFirst + CRLF +
              QStringLiteral("Please ensure that the specified SQL server and database exist and "
                             "are available and that you have permissions to access it."),
          48};
    }
    break;
  case -2147217843:
    // The description is upper-cased first, so the word is found in whatever case it comes. It
    // decides between the steps for the server's authentication mode and the advice about user
    // name and password.
    if (errorDescription.toUpper().contains(QLatin1String("TRUSTED"))) {
      own = Explanation{
          kMixedModeFirst,
          kMixedModeFirst + CRLF + CRLF +
              QStringLiteral("Do the following steps to resolve the problem:") + CRLF +
              QStringLiteral("1. Open the SQL Server Enterprise Manager") + CRLF +
              QStringLiteral(
                  "2. Right-click on the server name and select Properties from the context menu") +
              CRLF + QStringLiteral("3. Select the Security tab") + CRLF +
              QStringLiteral("4. For Authentication select SQL Server and Windows"),
          48};
    } else {
      own = Explanation{
          kMixedModeFirst,
          QStringLiteral("The login failed on the specified SQL server.") + CRLF +
              QStringLiteral("Please ensure that the specified user name and password are correct "
                             "and that they are assigned sufficient security rights."),
          48};
    }
    break;
  case -2147189166:
    if (format == 3) {
      own = Explanation{
          QStringLiteral("MySQL database does not have database name configured."),
          QStringLiteral("For MySQL databases you must assign your database to the configured DSN "
                         "before printing.") +
              CRLF + CRLF +
              QStringLiteral("Click OK to configure the DSN now and then retry printing."),
          49};
      // Lets the OK button open the ODBC administrator below. The print job is not repeated, as
      // the result stays false.
      odbcOnOk = true;
    }
    break;
  case 481:
    own = Explanation{kPictureFirst,
                      kPictureFirst + CRLF +
                          QStringLiteral("Please ensure that the picture file is a valid 300 "
                                         "dots-per-inch file in RGB or Grayscale color mode."),
                      48};
    break;
  case 484:
    own = Explanation{
        kPrinterFirst,
        kPrinterFirst + CRLF + CRLF +
            QStringLiteral("Please check the following to resolve the problem:") + CRLF +
            QStringLiteral(
                "1. If the printer is a local printer then ensure that it is turned on") +
            CRLF +
            QStringLiteral(
                "2. If the printer is a network printer then ensure that it is still on-line") +
            CRLF +
            QStringLiteral("3. Ensure that there is paper available in the printer and that it is "
                           "not jammed") +
            CRLF +
            QStringLiteral("4. Ensure that the latest printer driver is installed and for the "
                           "correct operating system"),
        48};
    break;
  case 32026:
    own = Explanation{kOutlook, kOutlook, 48};
    break;
  // A cancelled action is no fault: no box and no log entry, only the trace lines already written.
  case 32755:
  case -2147217842: // a wait the user cancelled (the database layer's ErrCancelled)
    return false;   // the user cancelled
  // Both numbers count as passing, so this advice appears only after the quiet retries. It is
  // added to the general report, which has no Retry button.
  case 3043:
  case 3112:
    explanation = diskOrNetworkExplanation();
    break;
  case 50003:
    explanation = repairExplanation();
    break;
  default:
    break;
  }

  // unattendedWork is an optional hook, so it is tested before it is called; running as a service
  // is enough by itself.
  const bool unattended = gRunningAsService || (h.unattendedWork && h.unattendedWork());
  if (own) {
    if (unattended) {
      logEvent(own->eventText);
      // Unattended work gives up here even for errors that offer Retry, since a repeat without an
      // answer could go on without end.
      return false;
    }
    int answer = modMsgBox::MsgBox(own->boxText, own->style);
    if (retryOnAnswer && answer == modMsgBox::IDRETRY) {
      result = true;
      // Gives the work new quiet retries before the box returns. If it fails again within 60
      // seconds of the last error, the count goes on from 1 and leaves nine; later than that, a
      // new series gives ten.
      m.retryCount = 0;
    }
    if (odbcOnOk && answer == modMsgBox::IDOK) {
      h.openOdbcAdministrator();
    }
    return result;
  }

  // The general report: nothing in here may fail towards the caller.
  try {
    // Override cursors are stacked, so they are taken off until none is left; otherwise a busy
    // cursor would stay over the question box. The cast skips this in a program without a GUI
    // application object.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
      while (QGuiApplication::overrideCursor()) {
        QGuiApplication::restoreOverrideCursor();
      }
    }
    if (unattended) {
      logEvent(message + QLatin1Char('.'));
      return false;
    }
    int answer =
        modMsgBox::MsgBox(GeneralReportText(message, errorNumber, errorDescription, explanation),
                          modMsgBox::vbYesNo | modMsgBox::vbCritical);
    if (answer == modMsgBox::IDYES) {
      h.traceWrite(QStringLiteral("Sending bug report to Mendora Software support"));
      h.sendSupportMessage(QStringLiteral("error report"),
                           QStringLiteral("MDR error (") + QString::number(errorNumber) +
                               QLatin1Char(')'),
                           ErrorReportBody(message, errorNumber, errorDescription, source), false);
    }
    // The literal is 30 characters long, so this compares the start of source. An error from there
    // does not lead to the question about ending the program.
    if (source.left(30) != QLatin1String("modMDRStartZevuzivIvazada.Main")) {
      if (modMsgBox::MsgBox(QStringLiteral("Do you want to end the program?"), 292) ==
          modMsgBox::IDYES) {
        h.endProgram();
      }
    }
  } catch (...) {
  }
  // Still false at this point: only the Retry answer above sets it, and that branch has returned.
  // The general report therefore never repeats the work.
  return result;
}

} // namespace mod35Error
