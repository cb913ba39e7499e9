/*
 * Keeps a line-by-line text record of upload names and cleans up from it. known() loads the text
 * at first use; update() splits it into lines, lets a callback edit them and stores the result
 * only when it differs from the last stored text. m_wanted and m_stored part when a store fails,
 * so the next update tries the whole record again. add() passes a store failure on, while remove()
 * swallows it.
 */
#include "platform/transfer/FtpPassingFiles.h"

#include <QStringList>

namespace mdr::net {

namespace {
const QChar kTab = QLatin1Char('\t');
const QChar kLine = QLatin1Char('\n');

QStringList entriesOf(const QString &text) {
  return text.split(kLine, Qt::SkipEmptyParts);
}

void strikeOff(QStringList &entries, const QStringList &struck) {
  for (const QString &s : struck) {
    entries.removeAll(s);
  }
}
} // namespace

// The closing tab makes this a safe prefix to match on: "host:21", tab, "bob", tab does not match
// an entry of user "bobby".
QString FtpPassingFiles::destinationOf(const FtpControl &ftp) {
  return ftp.serverAddress().toLower() + QLatin1Char(':') + QString::number(ftp.serverPort()) +
         kTab + ftp.userName() + kTab;
}

const QString &FtpPassingFiles::known() {
  if (!m_loaded) {
    m_stored = m_load();
    m_wanted = m_stored;
    m_loaded = true;
  }
  return m_wanted;
}

void FtpPassingFiles::update(const std::function<void(QStringList &)> &change) {
  QStringList entries = entriesOf(known());
  change(entries);
  m_wanted = entries.isEmpty() ? QString() : entries.join(kLine) + kLine;
  if (m_wanted != m_stored) {
    try {
      m_store(m_wanted);
      // Set only after m_store returns, so after a throw the texts still differ and a later update
      // stores again.
      m_stored = m_wanted;
    } catch (const std::exception &) {
      if (!m_deferral.keep || !m_deferral.keep(m_wanted)) {
        throw;
      }
      m_kept = true;
      return;
    }
  }
  // Also reached without a store, when an entry whose store was deferred is struck off again and
  // the texts agree; the kept text is then out of date.
  if (m_kept) {
    m_kept = false;
    if (m_deferral.drop) {
      m_deferral.drop();
    }
  }
}

QString FtpPassingFiles::add(const FtpControl &ftp, const QString &remoteName) {
  const QString entry = destinationOf(ftp) + ftp.absolutePath(remoteName);
  update([&](QStringList &entries) {
    if (!entries.contains(entry)) {
      entries.append(entry);
    }
  });
  return entry;
}

void FtpPassingFiles::remove(const QStringList &struck) {
  try {
    update([&](QStringList &entries) { strikeOff(entries, struck); });
  } catch (const std::exception &) {
  }
}

int FtpPassingFiles::removeLeftovers(FtpControl &ftp) {
  const QString ours = destinationOf(ftp);
  m_left.clear();
  QStringList struck;
  int deleted = 0;
  for (const QString &entry : entriesOf(known())) {
    if (!entry.startsWith(ours)) {
      continue;
    }
    const QString path = entry.mid(ours.size());
    try {
      ftp.deleteFile(path);
      struck << entry;
      ++deleted;
    } catch (const FtpError &e) {
      if (!FtpControl::isRefusedCommand(e.number())) {
        // Without a session the remaining deletes are not tried; their entries stay recorded.
        if (ftp.currentState() == FtpControl::NotConnected) {
          break;
        }
        continue;
      }
      try {
        if (ftp.fileIsThere(path)) {
          // The server will not let it go: it stays written down, and said.
          m_left << path;
        } else {
          // No longer there. Nothing is gained by asking again.
          struck << entry;
        }
      } catch (const FtpError &) {
        if (ftp.currentState() == FtpControl::NotConnected) {
          break;
        }
      }
    }
  }
  if (!struck.isEmpty()) {
    update([&](QStringList &entries) { strikeOff(entries, struck); });
  }
  return deleted;
}

} // namespace mdr::net
