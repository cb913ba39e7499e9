#pragma once
// The program's command line split into commands (words starting with "/" or
// "-"), parameters and quoted parameters.
//
// Linux hands the program an argument list, not one text: the text is
// rebuilt from it, with an argument that holds a space, a quote or a path
// separator after its first character written between double quotes (so a
// file path comes back as a quoted parameter and never reads as a command).

#include <QString>
#include <QStringList>

class clsCommandLine {
public:
  clsCommandLine() = default;                          // reads the program's own arguments
  explicit clsCommandLine(const QString &commandLine); // a given text (tests, callers)

  QString CommandLine();
  QStringList Commands();
  QStringList Parameters();
  QStringList ParametersBetweenQuotes();
  bool DoesCommandExist(const QString &command);
  void ParseParameters();

  // The command-line text for an argument list (the program's name left off).
  static QString fromArguments(const QStringList &arguments);

private:
  bool read_ = false;
  bool parsed_ = false;
  QString commandLine_;
  QStringList commands_, parameters_, quoted_;
};

class clsMDRCommandLine {
public:
  clsMDRCommandLine();
  explicit clsMDRCommandLine(const QString &commandLine);

  QString CommandLineFilename() const { return filename_; }
  QString DatabaseFilenameToOpen() const { return QString(); }
  bool WasLogCommandPassed() const { return log_; }

private:
  void take(clsCommandLine &line);
  QString filename_;
  bool log_ = false;
};

clsCommandLine &gCommandLine();
clsMDRCommandLine &gMDRCommandLine();
