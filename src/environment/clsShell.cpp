/*
 * Starts programs and opens documents through the desktop's registrations. A file extension leads
 * to a MIME type, then to the default desktop entry, whose Exec line becomes an argument list;
 * without such an entry the document goes to QDesktopServices. Opening a document reports its own
 * failures in a message box, while the methods that run a command report through their return
 * value or not at all. The PDF class at the end is a thin layer over the same lookups for the pdf
 * extension.
 */
#include "environment/clsShell.h"

#include "environment/modMsgBox.h"
#include "platform/service/StopSignal.h"
#include "platform/shell/MimeAssociations.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {
QUrl urlForDocument(const QString &document) {
  QUrl url(document);
  // A scheme of one letter is taken for a drive letter, so C:\a.pdf is treated as a file and not
  // as a URL.
  if (url.isValid() && url.scheme().size() > 1 && !url.isLocalFile()) {
    return url; // http:, https:, mailto: ...
  }
  return QUrl::fromLocalFile(QFileInfo(document).absoluteFilePath());
}

bool isLocalDocument(const QString &document) {
  QUrl url(document);
  // The exact opposite of the test in urlForDocument. The two have to change together, or a web
  // address would be checked for existence on disk.
  return !(url.isValid() && url.scheme().size() > 1 && !url.isLocalFile());
}
} // namespace

clsShell &clsShell::instance() {
  static clsShell s;
  return s;
}

// The outcome is not reported: a folder that cannot be opened gives neither a message nor a return
// value.
void clsShell::OpenFileExplorer(const QString &folder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
}

void clsShell::RunCommandLine(const QStringList &command, bool visible) {
  if (command.isEmpty()) {
    return;
  }
  QProcess p;
  p.setProgram(command.first());
  p.setArguments(command.mid(1));
  if (!visible) {
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
  }
  // The detached program does not depend on this local object, which is gone as soon as the method
  // returns. Whether the start worked is not passed on.
  p.startDetached();
}

QString clsShell::GetRegisteredCommandLineForFileExtension(const QString &extension,
                                                           const QString &verb) {
  // An empty verb counts as open, which ViewPDFDocument relies on.
  if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0) {
    return QString(); // desktop entries register opening only
  }
  return shell::defaultEntryForMimeType(shell::mimeTypeForExtension(extension)).exec;
}

QString clsShell::GetRegisteredProductDescriptionForFileExtension(const QString &extension) {
  shell::DesktopEntry e = shell::defaultEntryForMimeType(shell::mimeTypeForExtension(extension));
  if (!e.isValid()) {
    return QString();
  }
  // An entry without a name is shown by its id; with version 3.2 the result reads like Viewer
  // (Version 3.2).
  QString name = e.name.isEmpty() ? e.id : e.name;
  return e.version.isEmpty() ? name
                             : name + QStringLiteral(" (Version ") + e.version + QLatin1Char(')');
}

bool clsShell::IsRegisteredCommandLineForFileExtension(const QString &extension,
                                                       const QString &verb) {
  return !GetRegisteredCommandLineForFileExtension(extension, verb).isEmpty();
}

QString clsShell::ShellErrorText(int result) {
  switch (result) {
  case 2:
    return QStringLiteral("File not found");
  case 3:
    return QStringLiteral("Path not found");
  case 5:
    return QStringLiteral("Access denied");
  case 8:
    return QStringLiteral("Out of memory");
  case 11:
    return QStringLiteral("Invalid EXE file or error in EXE image");
  case 26:
    return QStringLiteral("A sharing violation occurred");
  case 27:
    return QStringLiteral("Incomplete or invalid file association");
  case 28:
    return QStringLiteral("DDE Time out");
  case 29:
    return QStringLiteral("DDE transaction failed");
  case 30:
    return QStringLiteral("DDE busy");
  case 31:
    return QStringLiteral("No association for file extension");
  case 32:
    return QStringLiteral("DLL not found");
  default:
    return QStringLiteral("Unknown error");
  }
}

// With an empty verb the text begins "Unable to open the following document"; the document stands
// on its own after a blank line.
QString clsShell::OpenFailureMessage(const QString &verb, const QString &errorText,
                                     const QString &document) {
  return QStringLiteral("Unable to ") + (verb.isEmpty() ? QStringLiteral("open") : verb.toLower()) +
         QStringLiteral(" the following document due to the error \"") + errorText +
         QStringLiteral("\".") + QStringLiteral("\r\n\r\n") + document;
}

bool clsShell::OpenDocumentInVisibleShell(const QString &document, const QString &extension,
                                          const QString &verb) {
  if (!extension.isEmpty()) {
    const QString exec = GetRegisteredCommandLineForFileExtension(extension, verb);
    // An empty line, from a missing registration or a verb other than open, falls through to the
    // desktop's handler below.
    if (!exec.isEmpty()) {
      const QStringList command = shell::commandForDocument(exec, document);
      // Success means that the program started, not that it could show the document.
      if (command.isEmpty() || !QProcess::startDetached(command.first(), command.mid(1))) {
        // The registered program is not there or does not start.
        modMsgBox::MsgBox(OpenFailureMessage(verb, ShellErrorText(27), document),
                          modMsgBox::vbCritical);
        return false;
      }
      return true;
    }
  }
  int error = 0;
  // openUrl only answers yes or no, so local files are examined first to name the cause. For
  // /srv/a/b.pdf the code is 2 if /srv/a exists and 3 if it does not; 5 means the file is there
  // but unreadable.
  if (isLocalDocument(document)) {
    QFileInfo fi(document);
    if (!fi.exists()) {
      error = fi.absoluteDir().exists() ? 2 : 3;
    } else if (!fi.isReadable()) {
      error = 5;
    }
  }
  if (!error && !QDesktopServices::openUrl(urlForDocument(document))) {
    error = 31;
  }
  if (error) {
    modMsgBox::MsgBox(OpenFailureMessage(verb, ShellErrorText(error), document),
                      modMsgBox::vbCritical);
    return false;
  }
  return true;
}

// True says that the program ended, whatever its exit code. False covers an empty command, a
// failed start, the limit and a stop request alike.
bool clsShell::RunCommandLineAndWait(const QStringList &command, bool visible, int limitSeconds) {
  // Negative limits count as 0, so -5 waits without end for a visible program and 60 seconds for a
  // hidden one.
  int limit = qMax(limitSeconds, 0);
  if (!visible && limit == 0) {
    limit = 60; // a hidden program is never waited for without end
  }
  if (command.isEmpty()) {
    return false;
  }
  // On the heap because the object may have to outlive this call: destroying a QProcess kills a
  // program that is still running.
  auto *p = new QProcess(QCoreApplication::instance());
  p->setProgram(command.first());
  p->setArguments(command.mid(1));
  if (visible) {
    p->setProcessChannelMode(QProcess::ForwardedChannels);
  } else {
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
  }
  QElapsedTimer watch;
  // Started before the program, so the time spent starting it counts against the limit.
  watch.start();
  p->start();
  if (!p->waitForStarted(10000)) {
    delete p;
    return false;
  }
  for (;;) {
    QCoreApplication::processEvents();
    // The state is tested first because the end may already have been noticed while events ran,
    // and waitForFinished returns false for a process that has finished.
    if (p->state() == QProcess::NotRunning || p->waitForFinished(50)) {
      delete p;
      return true;
    }
    // The limit is widened before multiplying, since 3000000 seconds in milliseconds would
    // overflow an int. A stop request ends even a wait without limit.
    if ((limit > 0 && watch.elapsed() > qint64(limit) * 1000) || service::stopRequested()) {
      // Left running (also when the program is told to stop); the object goes
      // once the program ends.
      QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
      return false;
    }
  }
}

clsAdobeAcrobat &clsAdobeAcrobat::instance() {
  static clsAdobeAcrobat a;
  return a;
}

// Any default application registered for pdf counts; no particular product is looked for.
bool clsAdobeAcrobat::IsPDFViewerProgramInstalled() {
  return clsShell::instance().IsRegisteredCommandLineForFileExtension(QStringLiteral("pdf"),
                                                                      QStringLiteral("open"));
}

QString clsAdobeAcrobat::PDFViewerDescription() {
  return clsShell::instance().GetRegisteredProductDescriptionForFileExtension(
      QStringLiteral("pdf"));
}

void clsAdobeAcrobat::ViewPDFDocument(const QString &file) {
  if (IsPDFViewerProgramInstalled()) {
    // The result can be ignored because a failure has already been shown to the user there.
    clsShell::instance().OpenDocumentInVisibleShell(file, QStringLiteral("pdf"), QString());
  } else {
    modMsgBox::MsgBox(QStringLiteral("There is not a PDF viewer program installed."),
                      modMsgBox::vbCritical);
  }
}
