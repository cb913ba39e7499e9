#include "platform/service/SystemdServiceManager.h"

#include "platform/files/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <grp.h>
#include <pwd.h>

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
  // A shop database on this machine is served before the program opens it;
  // ordering after a server that is not installed does nothing.
  t += QStringLiteral("After=network-online.target mariadb.service mysql.service\n");
  t += QStringLiteral("Wants=network-online.target\n\n");
  t += QStringLiteral("[Service]\nType=simple\n");
  if (!d.account.isEmpty()) {
    t += QStringLiteral("User=") + escapeSpecifiers(d.account) + QLatin1Char('\n');
    t += QStringLiteral("Group=") + escapeSpecifiers(d.account) + QLatin1Char('\n');
  }
  // What the service writes in the shared state folder stays readable and
  // writable for the desktop copies of the group, and for nobody else.
  t += QStringLiteral("UMask=0007\n");
  t += QStringLiteral("ExecStart=") + exec.join(QLatin1Char(' ')) + QLatin1Char('\n');
  // The program learns from this that the service manager started it; it has
  // no display as a service, so Qt gets the offscreen platform.
  t += QStringLiteral("Environment=%1=1\n").arg(QLatin1String(kRunningAsServiceVariable));
  t += QStringLiteral("Environment=QT_QPA_PLATFORM=offscreen\n");
  t += QStringLiteral("Restart=on-failure\nRestartSec=30\n");
  // On SIGTERM the program ends after the process it is running, which for
  // a large import or export can take a while: the stop waits for it.
  t += QStringLiteral("KillSignal=SIGTERM\nTimeoutStopSec=30min\n\n");
  t += QStringLiteral("[Install]\nWantedBy=multi-user.target\n");
  return t;
}

QString SystemdServiceManager::installationAccount() {
  const QByteArray name(kServiceAccount);
  return ::getpwnam(name.constData()) && ::getgrnam(name.constData()) ? QString::fromLatin1(name)
                                                                      : QString();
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
  ServiceDefinition d = definition;
  if (d.account.isEmpty()) {
    d.account = installationAccount();
  }
  QSaveFile f(unitFilePath(d.name));
  if (!f.open(QIODevice::WriteOnly)) {
    return false;
  }
  f.write(unitText(d).toUtf8());
  if (!durable::commitWhole(f)) {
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
