#include "platform/service/SystemdServiceManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

namespace service {

namespace {
CommandResult runWithQProcess(const QString &program, const QStringList &arguments) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(arguments);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start();
  CommandResult r;
  if (!p.waitForStarted(5000)) {
    return r;
  }
  p.waitForFinished(30000);
  r.output = p.readAll();
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

// systemd expands % specifiers and $ variables in ExecStart; a path holding
// either must not change meaning.
QString escapeSpecifiers(QString s) {
  s.replace(QLatin1Char('%'), QStringLiteral("%%"));
  s.replace(QLatin1Char('$'), QStringLiteral("$$"));
  return s;
}
} // namespace

SystemdServiceManager::SystemdServiceManager(QString unitFolder, Runner runner)
    : unitFolder_(unitFolder.isEmpty() ? QStringLiteral("/etc/systemd/system")
                                       : std::move(unitFolder)),
      runner_(runner ? std::move(runner) : Runner(runWithQProcess)) {}

QString SystemdServiceManager::unitName(const QString &name) {
  return name + QStringLiteral(".service");
}

QString SystemdServiceManager::unitFilePath(const QString &name) const {
  return QDir(unitFolder_).filePath(unitName(name));
}

QString SystemdServiceManager::quoteExecArgument(const QString &word) {
  QString s = escapeSpecifiers(word);
  bool plain = !s.isEmpty();
  for (QChar c : s) {
    if (c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\') ||
        c == QLatin1Char(';')) {
      plain = false;
      break;
    }
  }
  if (plain) {
    return s;
  }
  s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + s + QLatin1Char('"');
}

QString SystemdServiceManager::unitText(const ServiceDefinition &d) {
  QStringList exec{quoteExecArgument(d.executable)};
  for (const QString &a : d.arguments) {
    exec << quoteExecArgument(a);
  }
  QString description = d.displayName.isEmpty() ? d.name : d.displayName;
  description.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QString t;
  t += QStringLiteral("[Unit]\n");
  t += QStringLiteral("Description=") + escapeSpecifiers(description) + QLatin1Char('\n');
  t += QStringLiteral("After=network-online.target\nWants=network-online.target\n\n");
  t += QStringLiteral("[Service]\nType=simple\n");
  t += QStringLiteral("ExecStart=") + exec.join(QLatin1Char(' ')) + QLatin1Char('\n');
  // The program learns from this that the service manager started it; it has
  // no display as a service, so Qt gets the offscreen platform.
  t += QStringLiteral("Environment=%1=1\n").arg(QLatin1String(kRunningAsServiceVariable));
  t += QStringLiteral("Environment=QT_QPA_PLATFORM=offscreen\n");
  t += QStringLiteral("KillSignal=SIGTERM\nTimeoutStopSec=30\n\n");
  t += QStringLiteral("[Install]\nWantedBy=multi-user.target\n");
  return t;
}

int SystemdServiceManager::mapState(const QString &loadState, const QString &activeState) {
  if (loadState == QLatin1String("not-found") || loadState.isEmpty()) {
    return NotInstalled;
  }
  if (loadState != QLatin1String("loaded") && loadState != QLatin1String("masked")) {
    return Unreadable; // bad-setting, error: the unit is there but unusable
  }
  if (activeState == QLatin1String("active") || activeState == QLatin1String("reloading")) {
    return Running;
  }
  if (activeState == QLatin1String("activating")) {
    return StartPending;
  }
  if (activeState == QLatin1String("deactivating")) {
    return StopPending;
  }
  if (activeState == QLatin1String("inactive") || activeState == QLatin1String("failed")) {
    return Stopped;
  }
  return Unreadable;
}

CommandResult SystemdServiceManager::systemctl(const QStringList &arguments) {
  return runner_(QStringLiteral("systemctl"), arguments);
}

int SystemdServiceManager::state(const QString &name) {
  CommandResult r =
      systemctl({QStringLiteral("show"), QStringLiteral("--property=LoadState,ActiveState"),
                 QStringLiteral("--"), unitName(name)});
  if (r.exitCode != 0) {
    return NotInstalled; // the manager cannot be reached
  }
  QString load, active;
  for (const QString &line : QString::fromUtf8(r.output).split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("LoadState="))) {
      load = line.mid(10).trimmed();
    } else if (line.startsWith(QLatin1String("ActiveState="))) {
      active = line.mid(12).trimmed();
    }
  }
  return mapState(load, active);
}

bool SystemdServiceManager::install(const ServiceDefinition &definition) {
  QSaveFile f(unitFilePath(definition.name));
  if (!f.open(QIODevice::WriteOnly)) {
    return false;
  }
  f.write(unitText(definition).toUtf8());
  if (!f.commit()) {
    return false;
  }
  systemctl({QStringLiteral("daemon-reload")});
  if (definition.startMode == Automatic) {
    systemctl({QStringLiteral("enable"), QStringLiteral("--"), unitName(definition.name)});
  }
  return true;
}

bool SystemdServiceManager::uninstall(const QString &name) {
  systemctl({QStringLiteral("disable"), QStringLiteral("--"), unitName(name)});
  QFile::remove(unitFilePath(name));
  systemctl({QStringLiteral("daemon-reload")});
  return !QFile::exists(unitFilePath(name));
}

bool SystemdServiceManager::requestStart(const QString &name) {
  return systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), QStringLiteral("--"),
                    unitName(name)})
             .exitCode == 0;
}

bool SystemdServiceManager::requestStop(const QString &name) {
  return systemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), QStringLiteral("--"),
                    unitName(name)})
             .exitCode == 0;
}

} // namespace service
