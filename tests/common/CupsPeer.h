#pragma once
// The test peers' private CUPS scheduler (scripts/peers-start): a test
// points the printing system at it, prints, and reads back what its PDF
// queue wrote: each job's document as <job-id>.pdf and the job's title,
// copies and options as <job-id>.info.
#include "mdrtest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

namespace cupspeer {

// Points libcups, and the CUPS tools the program runs, at the peer. Call it
// before anything in the process asks CUPS (libcups keeps the server it
// found first). False when the peer is not running.
inline bool use() {
  const QString server = mdrtest::peerEnv("MDR_PEER_CUPS_SERVER");
  if (server.isEmpty()) {
    return false;
  }
  qputenv("CUPS_SERVER", server.toLocal8Bit());
  // A destination named in the environment would replace the server's default.
  qunsetenv("PRINTER");
  qunsetenv("LPDEST");
  return true;
}

// No print server at all, whatever the machine has: a socket that is not there.
inline void useNone() {
  qputenv("CUPS_SERVER", (mdrtest::scratchDir() + QStringLiteral("/no-cups.sock")).toLocal8Bit());
}

inline QString printer() {
  return mdrtest::peerEnv("MDR_PEER_CUPS_PRINTER");
}
inline QString stoppedPrinter() {
  return mdrtest::peerEnv("MDR_PEER_CUPS_STOPPED_PRINTER");
}
inline QString outFolder() {
  return mdrtest::peerEnv("MDR_PEER_CUPS_PRINTER_OUT");
}

struct Job {
  int id = 0;
  QString title;
  int copies = 0;
  QString options; // the job's options as CUPS hands them to the device: name=value ...
  QString pdf;

  // The value of one option of the job; empty when the job has none.
  QString option(const QString &name) const {
    const QRegularExpression re(QStringLiteral("(?:^| )") + QRegularExpression::escape(name) +
                                QStringLiteral("=(\\S*)"));
    const QRegularExpressionMatch m = re.match(options);
    return m.hasMatch() ? m.captured(1) : QString();
  }
};

// Every job the PDF queue has finished, oldest first.
inline QList<Job> jobs() {
  QList<Job> out;
  const QDir dir(outFolder());
  QList<int> ids;
  for (const QString &name : dir.entryList({QStringLiteral("*.info")}, QDir::Files)) {
    ids << name.section(QLatin1Char('.'), 0, 0).toInt();
  }
  std::sort(ids.begin(), ids.end());
  for (int id : ids) {
    QFile f(dir.filePath(QString::number(id) + QStringLiteral(".info")));
    if (!f.open(QIODevice::ReadOnly)) {
      continue;
    }
    Job job;
    job.id = id;
    job.pdf = dir.filePath(QString::number(id) + QStringLiteral(".pdf"));
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
      const QString key = line.section(QLatin1Char('='), 0, 0);
      const QString value = line.section(QLatin1Char('='), 1);
      if (key == QLatin1String("title")) {
        job.title = value;
      } else if (key == QLatin1String("copies")) {
        job.copies = value.toInt();
      } else if (key == QLatin1String("options")) {
        job.options = value;
      }
    }
    out << job;
  }
  return out;
}

// The highest job number the PDF queue has finished so far (0 for none).
inline int lastJob() {
  const QList<Job> all = jobs();
  return all.isEmpty() ? 0 : all.last().id;
}

// Waits until the PDF queue has finished `count` jobs of that title after
// job `after` (other tests print beside this one) and gives them, oldest
// first; fewer when they do not come within a minute.
inline QList<Job> waitForJobs(const QString &title, int after, int count) {
  QDeadlineTimer deadline(60000);
  QList<Job> mine;
  do {
    mine.clear();
    for (const Job &job : jobs()) {
      if (job.id > after && job.title == title) {
        mine << job;
      }
    }
    if (mine.size() >= count) {
      break;
    }
    QThread::msleep(100);
  } while (!deadline.hasExpired());
  return mine;
}

// The page count of a PDF file as pdfinfo reads it; -1 when it cannot.
inline int pdfPages(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {pdf});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    return -1;
  }
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
          .match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The page size line of pdfinfo ("612 x 792 pts (letter)").
inline QString pdfPageSize(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {pdf});
  p.waitForFinished(60000);
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Page size:\\s+(.*)$"),
                                                       QRegularExpression::MultilineOption)
                                        .match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// All text of a PDF file as pdftotext reads it, layout kept.
inline QString pdfText(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace cupspeer
