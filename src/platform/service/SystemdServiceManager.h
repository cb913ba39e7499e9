#pragma once
// The service manager over systemd: a system unit file named after the service
// and systemctl, always started with an argument list.

#include "platform/service/ServiceManager.h"

#include <QByteArray>
#include <functional>

namespace service {

struct CommandResult {
  int exitCode = -1; // -1: the command could not be started
  QByteArray output;
};

class SystemdServiceManager : public ServiceManager {
public:
  using Runner = std::function<CommandResult(const QString &program, const QStringList &arguments)>;

  // unitFolder: where unit files go ("/etc/systemd/system" when empty).
  // runner: runs systemctl (a QProcess runner when empty).
  explicit SystemdServiceManager(QString unitFolder = QString(), Runner runner = Runner());

  int state(const QString &name) override;
  bool install(const ServiceDefinition &definition) override;
  bool uninstall(const QString &name) override;
  bool requestStart(const QString &name) override;
  bool requestStop(const QString &name) override;

  QString unitFilePath(const QString &name) const;
  static QString unitName(const QString &name);
  static QString unitText(const ServiceDefinition &definition);
  // kServiceAccount when that user and that group exist, else empty.
  static QString installationAccount();
  // systemd's active and load states in the classic numbers.
  static int mapState(const QString &loadState, const QString &activeState);
  // One word of an ExecStart line, quoted as systemd reads it.
  static QString quoteExecArgument(const QString &word);

private:
  CommandResult systemctl(const QStringList &arguments);
  QString unitFolder_;
  Runner runner_;
};

} // namespace service
