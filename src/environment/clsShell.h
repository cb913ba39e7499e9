#pragma once
// Starting other programs and opening documents. Programs are always started
// with an argument list (the program, then one entry per argument); nothing
// here hands a command string to a shell. The program registered for a kind of
// document is the desktop's default application for its MIME type.

#include <QString>
#include <QStringList>

class clsShell {
public:
  static clsShell &instance(); // gShell

  void OpenFileExplorer(const QString &folder);
  // visible has no effect here beyond the child's output: a hidden program's
  // output is discarded, a visible one's goes to ours.
  void RunCommandLine(const QStringList &command, bool visible);
  // The registered command line (the desktop entry's Exec line, field codes
  // kept) for "open"; empty for other verbs or when nothing is registered.
  QString GetRegisteredCommandLineForFileExtension(const QString &extension, const QString &verb);
  // The registered program's name, with " (Version " + version + ")" when the
  // desktop entry states its version; empty when nothing is registered.
  QString GetRegisteredProductDescriptionForFileExtension(const QString &extension);
  bool IsRegisteredCommandLineForFileExtension(const QString &extension, const QString &verb);
  bool OpenDocumentInVisibleShell(const QString &document, const QString &extension,
                                  const QString &verb);
  // True when the program ended within the limit (seconds; 0 waits without
  // end for a visible program and 60 seconds for a hidden one). Between polls
  // it sleeps briefly and lets window events run. At the limit the program is
  // left running.
  bool RunCommandLineAndWait(const QStringList &command, bool visible, int limitSeconds);

  static QString ShellErrorText(int result);
  // The message shown when the desktop cannot open a document.
  static QString OpenFailureMessage(const QString &verb, const QString &errorText,
                                    const QString &document);
};

class clsAdobeAcrobat {
public:
  static clsAdobeAcrobat &instance(); // gAdobeAcrobat
  bool IsPDFViewerProgramInstalled();
  QString PDFViewerDescription();
  void ViewPDFDocument(const QString &file);
};
