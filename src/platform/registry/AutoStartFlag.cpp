#include "platform/registry/AutoStartFlag.h"

#include "platform/registry/clsAppSettings.h"
#include "platform/registry/clsRegistry.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace mdrregistry {

namespace {

// The text of Root/RadavodAriradi/Startup/AutoStart; false when there is none.
bool fileFlag(const QString &file, QString *text) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    return false;
  }
  static const QStringList path = {QStringLiteral("Root"), QStringLiteral("RadavodAriradi"),
                                   QStringLiteral("Startup"), QStringLiteral("AutoStart")};
  QXmlStreamReader r(&f);
  int depth = 0;   // open elements
  int matched = 0; // how many of them follow the path
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      if (matched == depth && matched < path.size() && r.name() == path[matched]) {
        ++matched;
        if (matched == path.size()) {
          *text = r.readElementText(QXmlStreamReader::IncludeChildElements);
          return !r.hasError();
        }
      }
      ++depth;
    } else if (r.isEndElement()) {
      if (matched == depth) {
        --matched;
      }
      --depth;
    }
  }
  return false;
}

} // namespace

QString defaultUserSettingsFile() {
  return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
         QStringLiteral("/Mendora/System/UserRegistry.mdrregx");
}

bool isTrueText(const QString &text) {
  const QString t = text.trimmed().toUpper();
  if (t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("Y") ||
      t == QLatin1String("YES")) {
    return true;
  }
  bool ok = false;
  double n = t.toDouble(&ok);
  if (!ok) {
    n = QLocale::system().toDouble(t, &ok);
  }
  return ok && n != 0;
}

bool takeStartMinimizedRequest() {
  const bool asked = qEnvironmentVariable(kStartMinimizedVariable) == QLatin1String("1");
  qunsetenv(kStartMinimizedVariable);
  return asked;
}

bool readAutoStartFlag(const QString &userSettingsFile) {
  QString text;
  if (fileFlag(userSettingsFile, &text)) {
    return isTrueText(text);
  }
  text = gRegistry().GetValue(clsRegistry::HKEY_CURRENT_USER,
                              QStringLiteral("Software\\Mendora Software\\Mendora\\RadavodAriradi\\"
                                             "Startup"),
                              QStringLiteral("AutoStart"), QString());
  if (text.isEmpty()) {
    text = clsAppSettings::GetSetting(QStringLiteral("Mendora - Vavarazo Rozezuv"),
                                      QStringLiteral("~Machine"), QStringLiteral("AutoStart"),
                                      QString());
  }
  return isTrueText(text);
}

} // namespace mdrregistry
