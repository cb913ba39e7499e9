#pragma once
// A text log file: one file a day ("<base>_yyyymmdd.mdrlog") in the dated
// shared log folder unless a folder is set, time-stamped lines appended in
// the ANSI code page with CR LF, and a three-line header before the first
// line that each log object writes. Writing never fails to the caller.

#include <QString>

class clsLog {
public:
  clsLog();

  bool DoesLogFileExist();
  void setFilename(const QString &name);
  QString Filename() const;
  void setFolder(const QString &folder) { folder_ = folder; }
  QString Folder() const;
  QString FolderAndFilename() const;
  QString LogText() const;
  void DeleteLogFile();
  void WriteDoubleHorizontalLine() { WriteText(doubleLine_); }
  void WriteSingleHorizontalLine() { WriteText(singleLine_); }
  void WriteText(const QString &text);

private:
  QString baseName_;
  QString folder_;
  QString doubleLine_ = QString(80, QLatin1Char('='));
  QString singleLine_ = QString(80, QLatin1Char('-'));
  bool headerWritten_ = false;
};

// The start-up trace; always on.
class clsMDRLogs {
public:
  void WriteTextDuringProgramStartup(const QString &text);

private:
  bool traceOn_ = true;
};

clsLog &gLog();
clsMDRLogs &gMDRLogs();

// The name of the running program file without its extension ("MDRINet"
// for the main program; the same when no application object exists yet).
QString programBaseName();
