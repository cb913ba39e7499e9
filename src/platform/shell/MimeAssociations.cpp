/*
 * Finds the desktop program that opens a kind of file and builds its command line. An extension
 * becomes a MIME type, the type a desktop entry, and that entry's exec text a program with
 * arguments. Folder order is priority: the user's own folders come before the system ones, and the
 * first usable hit wins. No result is kept, so each entry lookup reads the list files again.
 */
#include "platform/shell/MimeAssociations.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QTextStream>

namespace shell {

namespace {

QString envOr(const char *name, const QString &fallback) {
  QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}

QStringList configDirs() {
  QStringList dirs{envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))};
  dirs << envOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"))
              .split(QLatin1Char(':'), Qt::SkipEmptyParts);
  return dirs;
}

QStringList dataDirs() {
  QStringList dirs{envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
  dirs << envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
              .split(QLatin1Char(':'), Qt::SkipEmptyParts);
  return dirs;
}

// Reads "key=value" lines of one group of an ini-like desktop file without
// QSettings, whose escaping rules differ from the desktop-entry ones.
QHash<QString, QString> readGroup(const QString &path, const QString &group) {
  QHash<QString, QString> values;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    return values;
  }
  QTextStream in(&f);
  bool inGroup = false;
  while (!in.atEnd()) {
    QString line = in.readLine().trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
      continue;
    }
    if (!inGroup || line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
      continue;
    }
    // Only the first "=" separates, so "Exec=app --a=b" keeps "app --a=b" as its value.
    int eq = line.indexOf(QLatin1Char('='));
    if (eq > 0) {
      QString key = line.left(eq).trimmed();
      // The first of two equal keys wins. "Name[de]" is a key of its own and does not replace
      // "Name".
      if (!values.contains(key)) {
        values.insert(key, line.mid(eq + 1).trimmed());
      }
    }
  }
  return values;
}

QString findDesktopFile(const QString &id) {
  for (const QString &d : dataDirs()) {
    QString p = d + QStringLiteral("/applications/") + id;
    if (QFile::exists(p)) {
      return p;
    }
  }
  return QString();
}

} // namespace

QString mimeTypeForExtension(const QString &extension) {
  QString ext = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
  if (ext.isEmpty()) {
    return QString();
  }
  QMimeDatabase db;
  // Matching is by name alone, so no file x.pdf has to exist. The default type only says that
  // nothing matched.
  QMimeType t = db.mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
  if (!t.isValid() || t.isDefault()) {
    return QString();
  }
  return t.name();
}

DesktopEntry defaultEntryForMimeType(const QString &mimeType) {
  DesktopEntry entry;
  if (mimeType.isEmpty()) {
    return entry;
  }
  QStringList lists;
  for (const QString &d : configDirs()) {
    lists << d + QStringLiteral("/mimeapps.list");
  }
  for (const QString &d : dataDirs()) {
    lists << d + QStringLiteral("/applications/mimeapps.list");
  }
  // Ids are gathered in order of preference: chosen defaults first, then the cache of what
  // programs say they can open. The last loop takes the first id with a desktop file and an Exec
  // line, so a default left by a removed program is passed over.
  QStringList candidates;
  for (const QString &l : lists) {
    for (const QString &id : readGroup(l, QStringLiteral("Default Applications"))
                                 .value(mimeType)
                                 .split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      candidates << id.trimmed();
    }
  }
  for (const QString &d : dataDirs()) {
    for (const QString &id :
         readGroup(d + QStringLiteral("/applications/mimeinfo.cache"), QStringLiteral("MIME Cache"))
             .value(mimeType)
             .split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      candidates << id.trimmed();
    }
  }
  for (const QString &id : candidates) {
    QString path = findDesktopFile(id);
    if (path.isEmpty()) {
      continue;
    }
    auto values = readGroup(path, QStringLiteral("Desktop Entry"));
    if (values.value(QStringLiteral("Exec")).isEmpty()) {
      continue;
    }
    entry.id = id;
    entry.path = path;
    entry.name = values.value(QStringLiteral("Name"));
    entry.exec = values.value(QStringLiteral("Exec"));
    entry.version = values.value(QStringLiteral("X-AppVersion"));
    return entry;
  }
  return entry;
}

QStringList splitExec(const QString &exec) {
  QStringList words;
  QString cur;
  // have records that a quote was opened, so "" still counts as an empty word. Quoted and bare
  // parts that touch join up: a"b c"d is the one word ab cd.
  bool inQuotes = false, have = false;
  for (int i = 0; i < exec.size(); ++i) {
    QChar c = exec[i];
    if (inQuotes) {
      if (c == u'\\' && i + 1 < exec.size()) {
        cur += exec[++i];
      } else if (c == u'"') {
        inQuotes = false;
      } else {
        cur += c;
      }
    } else if (c == u'"') {
      inQuotes = true;
      have = true;
    } else if (c.isSpace()) {
      if (have || !cur.isEmpty()) {
        words << cur;
        cur.clear();
        have = false;
      }
    } else {
      cur += c;
    }
  }
  // An unclosed quote takes the rest of the text into the last word.
  if (have || !cur.isEmpty()) {
    words << cur;
  }
  return words;
}

QStringList commandForDocument(const QString &exec, const QString &document) {
  QStringList out;
  bool placed = false;
  // Splitting comes before the document is put in, so spaces in its path cannot break it up: "view
  // --in=%f" with "/a b.txt" gives view and --in=/a b.txt.
  for (const QString &w : splitExec(exec)) {
    if (w == QLatin1String("%f") || w == QLatin1String("%F") || w == QLatin1String("%u") ||
        w == QLatin1String("%U") || w == QLatin1String("%1")) {
      out << document;
      placed = true;
      continue;
    }
    QString word;
    for (int i = 0; i < w.size(); ++i) {
      if (w[i] == u'%' && i + 1 < w.size()) {
        QChar code = w[++i];
        // Both characters are used up here, so "%%f" yields a literal "%f" and not the document.
        if (code == u'%') {
          word += u'%';
        } else if (code == u'f' || code == u'F' || code == u'u' || code == u'U' || code == u'1') {
          word += document;
          placed = true;
        }
        // any other field code (%i, %c, %k, ...) is dropped
      } else {
        word += w[i];
      }
    }
    // A word made only of a dropped code, such as "%i", leaves no empty argument behind.
    if (!word.isEmpty()) {
      out << word;
    }
  }
  // Without this an empty exec text would put the document where the program belongs.
  if (out.isEmpty()) {
    return out;
  }
  if (!placed) {
    out << document;
  }
  return out;
}

} // namespace shell
