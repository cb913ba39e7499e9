/*
 * Reads facts about the host and the account from the os-release file, from Qt and from the user
 * database. The functions do not call one another and keep no state between calls, so they can be
 * called in any order. A fact that cannot be found comes back as an empty value, not as an error.
 */
#include "platform/sysinfo/SysInfo.h"

#include <QFile>
#include <QHostInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace sysinfo {

namespace {
// Strips one pair of matching quotes. Backslash escapes are resolved only inside double quotes, as
// a shell does: "a\$b" gives a$b, while 'a\$b' keeps its backslash.
QString unquote(QString v) {
  v = v.trimmed();
  if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
      v.back() == v.front()) {
    const QChar q = v.front();
    v = v.mid(1, v.size() - 2);
    if (q == QLatin1Char('"')) {
      QString out;
      for (int i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
          ++i;
        }
        out += v[i];
      }
      v = out;
    }
  }
  return v;
}
} // namespace

QMap<QString, QString> osRelease(const QString &file) {
  QMap<QString, QString> out;
  QFile f(file.isEmpty() ? QStringLiteral("/etc/os-release") : file);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    // A file the caller named gets no fallback, so its absence is not hidden behind the system's
    // own data.
    if (!file.isEmpty()) {
      return out;
    }
    f.setFileName(QStringLiteral("/usr/lib/os-release"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
      return out;
    }
  }
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (const QString &raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
      continue;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) {
      continue;
    }
    // The split is at the first equals sign, so A=b=c gives b=c. A repeated key keeps its last
    // value.
    out.insert(line.left(eq).trimmed(), unquote(line.mid(eq + 1)));
  }
  return out;
}

QString hostName() {
  QString h = QSysInfo::machineHostName();
  const int dot = h.indexOf(QLatin1Char('.'));
  return dot > 0 ? h.left(dot) : h;
}

QString domainName() {
  QString d = QHostInfo::localDomainName();
  if (d.isEmpty()) {
    const QString h = QSysInfo::machineHostName();
    const int dot = h.indexOf(QLatin1Char('.'));
    if (dot > 0) {
      d = h.mid(dot + 1);
    }
  }
  return d;
}

QString userName() {
  // The result points into storage the C library reuses, so the name is copied at once.
  const passwd *pw = getpwuid(geteuid());
  if (pw && pw->pw_name) {
    return QString::fromLocal8Bit(pw->pw_name);
  }
  return qEnvironmentVariable("USER");
}

bool isSuperUser() {
  return geteuid() == 0;
}

QString kernelVersion() {
  return QSysInfo::kernelVersion();
}

bool is64BitSystem() {
  return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

} // namespace sysinfo
