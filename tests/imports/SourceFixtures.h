#pragma once
// Sources of the import tests made here: archives written with libzip, and
// a POP3 server of a few lines (in this process) that knows no UIDL or gives
// the ids it is told.
#include "LoopbackServer.h"
#include "mdrtest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QTest>
#include <memory>
#include <zip.h>

namespace importtest {

using Files = QList<QPair<QString, QByteArray>>;

// An archive with the entries given, written with libzip itself so that any
// stored name can be made (also "../x").
inline void makeZip(const QString &path, const Files &files, const QString &password = QString()) {
  int err = 0;
  zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  QVERIFY(za);
  QList<QByteArray> keep; // libzip reads the buffers when the archive is closed
  for (const auto &[name, data] : files) {
    keep << data;
    zip_source_t *src = zip_source_buffer(za, keep.last().constData(), keep.last().size(), 0);
    const zip_int64_t idx = zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    QVERIFY(idx >= 0);
    if (!password.isEmpty()) {
      QCOMPARE(zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256,
                                       password.toUtf8().constData()),
               0);
    }
  }
  QCOMPARE(zip_close(za), 0);
}

// A POP3 server of a few lines that knows no UIDL, as some servers do, or
// that gives the ids it is told, as a faulty server may (one id for two
// messages, none for some: an empty id is not listed, and ids beyond the
// messages are listed for numbers the mailbox does not have). As any POP3
// server, it deletes messages only when the session ends with QUIT; a
// session that breaks off deletes nothing.
class ScriptedPop3 {
public:
  explicit ScriptedPop3(QList<QByteArray> messages, QList<QByteArray> uids = {})
      : messages_(std::move(messages)), uids_(std::move(uids)) {}
  int port() const { return server_.port(); }
  QList<QByteArray> messages() const {
    QMutexLocker lock(&mutex_);
    return messages_;
  }

private:
  static void say(int c, const QByteArray &text) { LoopbackServer::say(c, text); }
  static QByteArray readLine(int c) { return LoopbackServer::readLine(c); }
  void session(int c) {
    say(c, "+OK ready\r\n");
    const QList<QByteArray> box = messages();
    QList<QByteArray> uids;
    {
      QMutexLocker lock(&mutex_);
      uids = uids_;
    }
    QSet<int> deleted;
    for (;;) {
      const QByteArray line = readLine(c);
      if (line.isEmpty()) {
        return; // broken off: nothing is deleted
      }
      const QByteArray cmd = line.split(' ').value(0).toUpper();
      const int n = line.split(' ').value(1).toInt();
      const bool valid = n >= 1 && n <= box.size() && !deleted.contains(n);
      if (cmd == "CAPA") {
        say(c, uids.isEmpty() ? QByteArray("+OK\r\nUSER\r\n.\r\n")
                              : QByteArray("+OK\r\nUSER\r\nUIDL\r\n.\r\n"));
      } else if (cmd == "UIDL" && !uids.isEmpty() && !line.contains(' ')) {
        QByteArray out = "+OK\r\n";
        for (int i = 1; i <= uids.size(); ++i) {
          if (!deleted.contains(i) && !uids[i - 1].isEmpty()) {
            out += QByteArray::number(i) + ' ' + uids[i - 1] + "\r\n";
          }
        }
        say(c, out + ".\r\n");
      } else if (cmd == "USER" || cmd == "PASS" || cmd == "NOOP") {
        say(c, "+OK\r\n");
      } else if (cmd == "STAT") {
        say(c, "+OK " + QByteArray::number(box.size() - deleted.size()) + " 0\r\n");
      } else if (cmd == "LIST" && line.contains(' ')) {
        say(c, valid ? "+OK " + QByteArray::number(n) + ' ' +
                           QByteArray::number(box[n - 1].size()) + "\r\n"
                     : QByteArray("-ERR no such message\r\n"));
      } else if (cmd == "LIST") {
        QByteArray out = "+OK\r\n";
        for (int i = 1; i <= box.size(); ++i) {
          if (!deleted.contains(i)) {
            out += QByteArray::number(i) + ' ' + QByteArray::number(box[i - 1].size()) + "\r\n";
          }
        }
        say(c, out + ".\r\n");
      } else if (cmd == "RETR" && valid) {
        say(c, "+OK\r\n" + box[n - 1] + ".\r\n");
      } else if (cmd == "TOP" && valid) {
        // The header block alone, whatever number of body lines is asked.
        const qsizetype end = box[n - 1].indexOf("\r\n\r\n");
        say(c, "+OK\r\n" + (end < 0 ? box[n - 1] : box[n - 1].left(end + 4)) + ".\r\n");
      } else if (cmd == "DELE" && valid) {
        deleted.insert(n);
        say(c, "+OK deleted\r\n");
      } else if (cmd == "RSET") {
        deleted.clear();
        say(c, "+OK\r\n");
      } else if (cmd == "QUIT") {
        QMutexLocker lock(&mutex_);
        QList<QByteArray> kept, keptIds;
        for (int i = 1; i <= box.size(); ++i) {
          if (!deleted.contains(i)) {
            kept << box[i - 1];
            keptIds << uids.value(i - 1);
          }
        }
        messages_ = kept;
        uids_ = uids.isEmpty() ? uids : keptIds + uids.mid(box.size());
        say(c, "+OK bye\r\n");
        return;
      } else {
        say(c, "-ERR not understood\r\n");
      }
    }
  }

  mutable QMutex mutex_;
  QList<QByteArray> messages_;
  QList<QByteArray> uids_;
  LoopbackServer server_{[this](int c) { session(c); }};
};

// One customer a message, as an attachment.
inline QByteArray customerMessage(int n) {
  const QByteArray name = "orders" + QByteArray::number(n) + ".csv";
  return "From: a@b.c\r\nTo: shop@example.com\r\nSubject: orders " + QByteArray::number(n) +
         "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
         "--b0\r\nContent-Type: text/plain\r\n\r\nhere\r\n--b0\r\n"
         "Content-Type: text/csv; name=\"" +
         name + "\"\r\nContent-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n" +
         QByteArray::number(n) + ",customer " + QByteArray::number(n) + "\r\n--b0--\r\n";
}

// Empties a maildir of the POP3 peer and delivers the messages into it, as
// a mail server does (written in tmp, then moved to new); false when one
// could not be delivered.
inline bool fillMaildir(const QString &maildir, const QList<QByteArray> &messages) {
  for (const char *sub : {"new", "cur", "tmp"}) {
    QDir d(maildir + QLatin1Char('/') + QLatin1String(sub));
    for (const QString &f : d.entryList(QDir::Files)) {
      d.remove(f);
    }
  }
  for (qsizetype n = 0; n < messages.size(); ++n) {
    const QString name = QStringLiteral("%1.M%2.test")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(n, 3, 10, QChar(u'0'));
    QFile f(maildir + QStringLiteral("/tmp/") + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(messages[n]) != messages[n].size()) {
      return false;
    }
    f.close();
    if (!QFile::rename(f.fileName(), maildir + QStringLiteral("/new/") + name)) {
      return false;
    }
  }
  return true;
}

// The messages a maildir of the POP3 peer holds (read or not).
inline int mailLeft(const QString &maildir) {
  return int(QDir(maildir + QStringLiteral("/new")).entryList(QDir::Files).size() +
             QDir(maildir + QStringLiteral("/cur")).entryList(QDir::Files).size());
}

// A POP3 mailbox of the messages for an import: the POP3 peer's second
// mailbox, whose server gives UIDL, filled with them; or, without UIDL, a
// scripted server of them in this process. Not ready when the peer is not
// running or its mailbox could not be filled.
struct Pop3Source {
  QString port, user, password;
  std::unique_ptr<ScriptedPop3> scripted;
  bool ready = false;

  Pop3Source(bool uidl, const QList<QByteArray> &messages) {
    if (!uidl) {
      scripted = std::make_unique<ScriptedPop3>(messages);
      port = QString::number(scripted->port());
      user = password = QStringLiteral("shop");
      ready = true;
      return;
    }
    if (maildir().isEmpty() || !fillMaildir(maildir(), messages)) {
      return;
    }
    port = mdrtest::peerEnv("MDR_PEER_POP3_PORT");
    user = mdrtest::peerEnv("MDR_PEER_POP3_USER2");
    password = mdrtest::peerEnv("MDR_PEER_POP3_PASSWORD2");
    ready = true;
  }
  static QString maildir() { return mdrtest::peerEnv("MDR_PEER_POP3_MAILDIR2"); }
  // The messages the mailbox still holds.
  int left() const { return scripted ? int(scripted->messages().size()) : mailLeft(maildir()); }
};

// The records the import helper wrote to `out` ("source|record" lines),
// without their sources' labels, sorted.
inline QStringList recordsIn(const QString &out) {
  QFile f(out);
  if (!f.open(QIODevice::ReadOnly)) {
    return {};
  }
  QStringList records = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (QString &r : records) {
    r = r.section(QStringLiteral(": "), -1); // the label's count changes between runs
    r = r.section(QStringLiteral(" - "), -1);
  }
  records.sort();
  return records;
}

} // namespace importtest
