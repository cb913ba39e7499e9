/*
 * Reads the auto-start flag and, when it is on, launches the main program as a detached process
 * that gets its start-minimised request through an environment variable.
 */
#include "autostart/modMDRStartAutoStartUtility.h"

#include "platform/registry/AutoStartFlag.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace modMDRStartAutoStartUtility {

QString MainProgramFile() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("MDRINet"));
}

bool Main() {
  if (!mdrregistry::readAutoStartFlag()) {
    return false;
  }
  const QString program = MainProgramFile();
  if (!QFileInfo(program).isExecutable()) {
    return false; // a missing main program is not reported
  }
  QProcess p;
  p.setProgram(program);
  // The variable goes into a copy of the environment, so the child inherits everything else and
  // this process's own environment stays unchanged.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(mdrregistry::kStartMinimizedVariable), QStringLiteral("1"));
  p.setProcessEnvironment(env);
  // The child outlives this program, so it must not keep using the streams this program was given.
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  return p.startDetached();
}

} // namespace modMDRStartAutoStartUtility
