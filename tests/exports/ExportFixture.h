/*
 * Lets an export test set up a run through the globals, options and memos of the program, and
 * afterwards look at its log and its files. The SQL and log helpers go through gShopConnection, so
 * a shop has to be open before they are called. Options and memos are saved under key 3 unless a
 * test passes another.
 */
#pragma once
// What the export tests share: statements and look-ups on the open shop,
// the process log, the export's options and memos, files.
#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "environment/clsMDRFileFolders.h"
#include "mdrtest.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace exporttest {

// The SMTP peer as the program's e-mail method, without encryption or log-in.
inline void useSmtpPeer() {
  gEmailMethod = 2;
  gEmailSMTPServers = QStringLiteral("127.0.0.1");
  gEmailSMTPPort = mdrtest::peerEnv("MDR_PEER_SMTP_PORT").toInt();
  gEmailSSLType = 0;
  gEmailESMTPAuthentication = false;
  gEmailSMTPReplyEmail = QStringLiteral("shop@example.com");
}

inline const int kKey = 3;

inline void exec(const QString &sql) {
  gShopConnection.Execute(sql);
}

inline QString text(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  // Only the first column of the first row is read; the marker tells a missing row from an empty
  // text.
  return rs.Eof() ? QStringLiteral("<none>") : rt::TextOf(rs.value(0));
}

inline QStringList logLines() {
  QStringList lines;
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT LogMessage FROM VavarazoRozezuvLog ORDER BY LogKey"));
  for (; !rs.Eof(); rs.MoveNext()) {
    lines << rt::TextOf(rs.value(0));
  }
  return lines;
}

inline QString logDetails(const QString &message) {
  return text(QStringLiteral("SELECT LogDetails FROM VavarazoRozezuvLog WHERE LogMessage='") +
              mod35General::QuoteSQLText(message) + QStringLiteral("'"));
}

inline void option(const QString &name, const QString &value, int key = kKey) {
  mod35Scheduler::SaveExportOption(key, name, rt::Variant(value));
}

inline void memo(const QString &name, const QString &value, int key = kKey) {
  mod35Scheduler::SaveExportMemo(key, name, value);
}

inline QStringList fileLines(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    return {QStringLiteral("<no file>")};
  }
  // One character per byte, so the bytes of a UTF-8 letter appear separately.
  QString all = QString::fromLatin1(f.readAll());
  // The last line end is dropped: "a", line end, "b", line end gives two lines, not three.
  if (all.endsWith(QLatin1String("\r\n"))) {
    all.chop(2);
  }
  return all.split(QStringLiteral("\r\n"));
}

inline QStringList tempFiles() {
  return QDir(gMDRFileFolders().TempExport()).entryList(QDir::Files);
}

inline QByteArray readAll(const QString &path) {
  QFile f(path);
  // A missing file and an empty one both give an empty array.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

} // namespace exporttest
