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

QString FtpPassingFiles::destinationOf(const FtpControl &ftp) {
  return ftp.serverAddress().toLower() + QLatin1Char(':') + QString::number(ftp.serverPort()) +
         kTab + ftp.userName() + kTab;
}

void FtpPassingFiles::update(const std::function<void(QStringList &)> &change) {
  const QString before = m_load();
  QStringList entries = entriesOf(before);
  change(entries);
  const QString after = entries.isEmpty() ? QString() : entries.join(kLine) + kLine;
  if (after != before) {
    m_store(after);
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
  QStringList struck;
  int deleted = 0;
  for (const QString &entry : entriesOf(m_load())) {
    if (!entry.startsWith(ours)) {
      continue;
    }
    try {
      ftp.deleteFile(entry.mid(ours.size()));
      struck << entry;
      ++deleted;
    } catch (const FtpError &e) {
      if (FtpControl::isRefusedCommand(e.number())) {
        // Refused: no longer there. Nothing is gained by asking again.
        struck << entry;
      } else if (ftp.currentState() == FtpControl::NotConnected) {
        break;
      }
    }
  }
  if (!struck.isEmpty()) {
    update([&](QStringList &entries) { strikeOff(entries, struck); });
  }
  return deleted;
}

} // namespace mdr::net
