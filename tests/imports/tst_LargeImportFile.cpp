// A 50 MB comma file converts in pieces: every record arrives, and the
// program's peak memory grows by far less than the file's size.
#include "imports/ImportConversion.h"
#include "imports/ImportIntermediateFile.h"
#include "mdrtest.h"

#include <QDir>
#include <QFile>
#include <QTest>

#if defined(__SANITIZE_ADDRESS__)
#define MDR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MDR_ASAN 1
#endif
#endif

namespace {
// The peak resident size of this process in kB (VmHWM).
qint64 peakKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  f.open(QIODevice::ReadOnly);
  for (const QByteArray &line : f.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) {
      return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
  }
  return -1;
}
} // namespace

class tst_LargeImportFile : public QObject {
  Q_OBJECT
private slots:
  void fiftyMegabytes() {
    const QString in = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("large.csv"));
    const QString out = in + QStringLiteral(".tab");
    const qint64 before = peakKb();
    qint64 written = 0, records = 0;
    {
      QFile f(in);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QByteArray block;
      while (written < 50LL * 1024 * 1024) {
        block += QByteArray::number(records) + ",\"Customer, number " +
                 QByteArray::number(records % 977) +
                 "\",\"Line one\r\nline \"\"two\"\"\",M\xC3\xBCller\r\n";
        ++records;
        if (block.size() > (1 << 20)) {
          written += f.write(block);
          block.clear();
        }
      }
      written += f.write(block);
    }
    importconversion::Callbacks cb;
    int dataErrors = 0;
    cb.dataError = [&](const QString &) { ++dataErrors; };
    const importconversion::Result r =
        importconversion::ConvertCommaFile(in, out, QStringLiteral("large.csv"), cb);
    QVERIFY(r.ok);
    QCOMPARE(r.records, records);
    QCOMPARE(dataErrors, 0);
    QCOMPARE(importfile::CountLines(out), records);
    importfile::Reader reader;
    QVERIFY(reader.open(out));
    const QStringList first = reader.nextRecord();
    QCOMPARE(first,
             (QStringList{"0", "Customer, number 0", "Line one{CRLF}line \"two\"", "Müller"}));
    // AddressSanitizer keeps freed blocks in its quarantine, so the peak
    // says nothing about what the conversion holds there.
#ifndef MDR_ASAN
    const qint64 grown = peakKb() - before;
    QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));
#else
    Q_UNUSED(before);
#endif
    QFile::remove(in);
    QFile::remove(out);
  }
};

MDR_TEST(tst_LargeImportFile)
#include "tst_LargeImportFile.moc"
