/*
 * Keeps the list of collected import sources as a JSON array with one object an entry, and reads
 * it back. Save leaves out the optional values that hold their defaults and Load puts the same
 * defaults in for missing keys, so the two must change together: a new key needs its counterpart
 * and the same default on the other side. Nothing is held between calls; a change to one entry
 * means saving the whole list again. A file that cannot be opened, written or committed raises
 * error 75, and content that is not a JSON array raises error 62.
 */
#include "imports/ImportDataSources.h"

#include "core/Variant.h"
#include "platform/files/DurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace importsources {

namespace {
// These texts stand in stored lists, so they must keep matching kindOf: an entry saved under a
// text that kindOf does not know comes back as a File. The switch has no default case, which lets
// a compiler warn when a new kind is added without a text here; File itself shares the return
// after the switch.
QString kindText(SourceKind k) {
  switch (k) {
  case SourceKind::Body:
    return QStringLiteral("body");
  case SourceKind::Sql:
    return QStringLiteral("sql");
  case SourceKind::File:
    break;
  }
  return QStringLiteral("file");
}

// Any text but the two tested ones gives File, a missing or misspelt kind included. That is also
// the default kind of a new entry, so a list with an unknown kind still loads and raises nothing.
SourceKind kindOf(const QString &t) {
  if (t == QLatin1String("body")) {
    return SourceKind::Body;
  }
  if (t == QLatin1String("sql")) {
    return SourceKind::Sql;
  }
  return SourceKind::File;
}
} // namespace

QList<DataSourceEntry> Load(const QString &file) {
  QList<DataSourceEntry> entries;
  QFile f(file);
  // A missing file is the normal state before the first Save and means an empty list. Only a file
  // that exists and cannot be opened is an error, so the two cases have to be told apart before
  // the open.
  if (!f.exists()) {
    return entries;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + file);
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
  // An empty or cut-off file ends here too, since neither parses as JSON. Raising instead of
  // returning an empty list matters: a caller that took a damaged list for an empty one could save
  // over it and lose track of the collected sources.
  if (error.error != QJsonParseError::NoError || !doc.isArray()) {
    throw rt::RuntimeError(
        62, QStringLiteral("The list of collected import sources cannot be read: ") + file);
  }
  for (const QJsonValue &v : doc.array()) {
    // An element that is not an object turns into an empty object, so it is not skipped: it
    // becomes an entry with the default values and import key 0.
    const QJsonObject o = v.toObject();
    DataSourceEntry e;
    e.importKey = o.value(QStringLiteral("key")).toInt();
    e.kind = kindOf(o.value(QStringLiteral("kind")).toString());
    e.path = o.value(QStringLiteral("path")).toString();
    e.attempts = o.value(QStringLiteral("attempts")).toInt();
    e.progress = o.value(QStringLiteral("progress")).toInt();
    e.origin = o.value(QStringLiteral("origin")).toString();
    // A missing size reads as -1, the default of the entry, because 0 is a real size (an empty
    // source file). JSON numbers are doubles, so size and time pass through double on both ways;
    // whole numbers are exact up to 2 to the power 53, far above any usual file size or time in
    // milliseconds.
    e.originSize = qint64(o.value(QStringLiteral("originSize")).toDouble(-1));
    e.originModified = qint64(o.value(QStringLiteral("originModified")).toDouble());
    e.removingOrigin = o.value(QStringLiteral("removingOrigin")).toBool();
    e.intermediate = o.value(QStringLiteral("intermediate")).toString();
    e.kept = o.value(QStringLiteral("kept")).toBool();
    entries << e;
  }
  return entries;
}

void Save(const QString &file, const QList<DataSourceEntry> &entries) {
  QJsonArray list;
  for (const DataSourceEntry &e : entries) {
    QJsonObject o;
    o.insert(QStringLiteral("key"), e.importKey);
    o.insert(QStringLiteral("kind"), kindText(e.kind));
    if (!e.path.isEmpty()) {
      o.insert(QStringLiteral("path"), e.path);
    }
    o.insert(QStringLiteral("attempts"), e.attempts);
    if (e.progress != 0) {
      o.insert(QStringLiteral("progress"), e.progress);
    }
    // Size, time and the removing mark describe the origin and are stored only with it. An entry
    // whose origin has been cleared therefore loads back with -1, 0 and false, whatever it held
    // when it was saved.
    if (!e.origin.isEmpty()) {
      o.insert(QStringLiteral("origin"), e.origin);
      o.insert(QStringLiteral("originSize"), double(e.originSize));
      o.insert(QStringLiteral("originModified"), double(e.originModified));
      if (e.removingOrigin) {
        o.insert(QStringLiteral("removingOrigin"), true);
      }
    }
    if (!e.intermediate.isEmpty()) {
      o.insert(QStringLiteral("intermediate"), e.intermediate);
    }
    if (e.kept) {
      o.insert(QStringLiteral("kept"), true);
    }
    list.append(o);
  }
  // QSaveFile writes to a temporary file and puts it in the place of the old one only on commit,
  // so a stop in the middle of writing leaves the former list readable.
  QSaveFile f(file);
  // The order counts: the tests stop at the first failure, so nothing is committed after a failed
  // open or write. The temporary file is then discarded when f is destroyed, and the stored list
  // stays as it was.
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(QJsonDocument(list).toJson(QJsonDocument::Indented)) < 0 ||
      !durable::commitWhole(f)) {
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + file +
                                   QStringLiteral(" (") + f.errorString() + QStringLiteral(")"));
  }
  // The saved file flushes its data; its new name is on disk once the
  // folder is.
  durable::syncFolder(QFileInfo(file).absolutePath());
}

} // namespace importsources
