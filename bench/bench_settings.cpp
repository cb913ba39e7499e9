// The settings store against plain pugixml on the same file of a few dozen
// settings: a read of one setting (the store keeps the parsed file; plain
// pugixml loads it for every read) and a write of one setting (the store
// takes the file's lock and replaces the file durably; plain pugixml loads,
// changes and saves it in place without either).
#include "BenchCommon.h"

#include "environment/clsMDRRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <pugixml.hpp>

namespace {

pugi::xml_node childPath(pugi::xml_node node, const QStringList &parts, bool create) {
  for (const QString &part : parts) {
    const QByteArray name = part.toUtf8();
    pugi::xml_node next = node.child(name.constData());
    if (!next) {
      if (!create) {
        return pugi::xml_node();
      }
      next = node.append_child(name.constData());
    }
    node = next;
  }
  return node;
}

} // namespace

int benchSettings(const QString &folder) {
  const QString shared = QDir(folder).filePath(QStringLiteral("SharedRegistry.mdrregx"));
  const QString user = QDir(folder).filePath(QStringLiteral("UserRegistry.mdrregx"));
  QFile::remove(shared);
  QFile::remove(user);
  clsMDRRegistry store(shared, user, false);
  QStringList keys;
  for (const char *section : {"Email", "Fax", "SMS", "Printer", "Proxy", "Startup"}) {
    for (int i = 0; i < 8; ++i) {
      keys << QStringLiteral("RadavodAriradi\\%1\\Setting%2").arg(QLatin1String(section)).arg(i);
    }
  }
  for (const QString &k : keys) {
    store.SaveSharedXMLValue(k, rt::Variant(QStringLiteral("value of ") + k));
  }
  const QByteArray file = QFile::encodeName(shared);
  QList<QStringList> paths;
  for (const QString &k : keys) {
    paths << (QStringLiteral("Root\\") + k).split(QLatin1Char('\\'));
  }
  int sink = 0;
  // Settled: the file was last written a while ago.
  {
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 2100;
    while (QDateTime::currentMSecsSinceEpoch() < until) {
    }
  }
  bench::result(
      QStringLiteral("settings: read one setting (x1000)"),
      bench::interleaved(
          11,
          [&] {
            for (int i = 0; i < 1000; ++i) {
              sink += store.GetSharedXMLTextValue(keys[i % keys.size()], QString()).size();
            }
          },
          [&] {
            for (int i = 0; i < 1000; ++i) {
              pugi::xml_document doc;
              doc.load_file(file.constData(), pugi::parse_default | pugi::parse_ws_pcdata);
              sink += int(qstrlen(childPath(doc, paths[i % paths.size()], false).text().get()));
            }
          }),
      QStringLiteral("ms"));
  int round = 0;
  bench::result(
      QStringLiteral("settings: write one setting (x20)"),
      bench::interleaved(
          7,
          [&] {
            for (int i = 0; i < 20; ++i) {
              store.SaveSharedXMLValue(keys[i], rt::Variant(QStringLiteral("a%1").arg(round)));
            }
            ++round;
          },
          [&] {
            for (int i = 0; i < 20; ++i) {
              pugi::xml_document doc;
              doc.load_file(file.constData(), pugi::parse_default | pugi::parse_ws_pcdata);
              childPath(doc, paths[i], true)
                  .text()
                  .set(QStringLiteral("b%1").arg(round).toUtf8().constData());
              doc.save_file(file.constData(), "", pugi::format_raw);
            }
            ++round;
          }),
      QStringLiteral("ms"));
  std::fprintf(stderr, "(checksum %d)\n", sink);
  return 0;
}
