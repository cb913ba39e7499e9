#pragma once
// Points every root of the product's folder layout into a fresh temporary
// folder, so that nothing touches the user's home or the machine.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace envtest {

struct Roots {
  QTemporaryDir dir;
  QString root() const { return dir.path() + QLatin1Char('/'); }
  QString data() const { return root() + QStringLiteral("data/"); }
  QString config() const { return root() + QStringLiteral("config/"); }
  QString cache() const { return root() + QStringLiteral("cache/"); }
  QString documents() const { return root() + QStringLiteral("Documents/"); }
  QString shared() const { return root() + QStringLiteral("shared/"); }
  QString install() const { return root() + QStringLiteral("install/"); }

  Roots() {
    qputenv("HOME", (root() + QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", data().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache().toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", documents().toLocal8Bit());
    qputenv("XDG_DESKTOP_DIR", (root() + QStringLiteral("Desktop")).toLocal8Bit());
    qputenv("MDR_SHARED_DIR", shared().toLocal8Bit());
    qputenv("MDR_INSTALL_DIR", install().toLocal8Bit());
    QDir().mkpath(install());
  }
};

} // namespace envtest
