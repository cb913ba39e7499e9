/*
 * Decides whether auto-start is on by asking the user settings file, then the registry, then the
 * older store, and reads the text found by one rule, isTrueText. A flag element in the file
 * settles the matter even when its text is empty, while an empty registry text counts as missing
 * and leads on to the older store. The request to start minimised is separate and comes through
 * the environment.
 */
#include "platform/registry/AutoStartFlag.h"

#include "platform/registry/SettingsXml.h"
#include "platform/registry/clsAppSettings.h"
#include "platform/registry/clsRegistry.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

namespace mdrregistry {

namespace {

// The text of RadavodAriradi/Startup/AutoStart below the settings root, read
// as the settings store reads it; false when there is none.
bool fileFlag(const QString &file, QString *text) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    return false;
  }
  pugi::xml_document doc;
  if (!parseSettingsXml(f.readAll(), doc)) {
    return false;
  }
  pugi::xml_node node = settingsRoot(doc);
  for (const char *name : {"RadavodAriradi", "Startup", "AutoStart"}) {
    // A missing element gives a null node, which fails this test in the next round; the last step
    // is tested after the loop.
    if (node.type() != pugi::node_element) {
      return false;
    }
    node = node.child(name);
  }
  if (!node) {
    return false;
  }
  *text = settingsNodeText(node);
  return true;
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
  // The C format is tried first, so "0.5" is on under any user's settings; "0,5" needs a system
  // locale with a decimal comma. "-1" is on, "0.0" is off.
  bool ok = false;
  double n = t.toDouble(&ok);
  if (!ok) {
    n = QLocale::system().toDouble(t, &ok);
  }
  return ok && n != 0;
}

// The caller must keep the answer, because a second call finds the variable gone. Only the exact
// text "1" counts as a request.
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
