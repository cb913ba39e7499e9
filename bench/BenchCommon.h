#pragma once
// What the benchmark programs share: interleaved timing of the program's way
// against a reference doing the same work, medians, and the result lines
// that scripts/bench gathers into its table.
//
// A result line:  RESULT <tab> name <tab> ours <tab> reference <tab> ratio <tab> unit
// (ours and reference as medians of the rounds, the ratio as the median of
// the rounds' own ratios, so a drift of the machine between rounds cancels).
//
// MDR_BENCH_SMOKE=1 (scripts/bench --smoke) runs every benchmark at its
// smallest size and one round: a check that each still runs and prints its
// figures, in seconds; those figures measure nothing.

#include "database/ShopSchema.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QList>
#include <QLocale>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>

namespace bench {

// A smoke run: the smallest sizes, one round.
inline bool smoke() {
  return qEnvironmentVariableIntValue("MDR_BENCH_SMOKE") == 1;
}

// The size of a measurement: the normal one, or the smallest in a smoke run.
inline int size(int normal, int smallest) {
  return smoke() ? smallest : normal;
}

inline QList<int> sizes(const QList<int> &normal, const QList<int> &smallest) {
  return smoke() ? smallest : normal;
}

// The rounds of a measurement: one in a smoke run.
inline int rounds(int normal) {
  return size(normal, 1);
}

inline double median(QList<double> v) {
  if (v.isEmpty()) {
    return 0;
  }
  std::sort(v.begin(), v.end());
  const qsizetype n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A count as the table writes it ("100,000").
inline QString number(int n) {
  return QLocale(QLocale::English).toString(n);
}

// Milliseconds one call of f takes.
inline double timeMs(const std::function<void()> &f) {
  QElapsedTimer t;
  t.start();
  f();
  return double(t.nsecsElapsed()) / 1e6;
}

struct Pair {
  double ours = 0;
  double reference = 0;
  double ratio = 0;
};

// Rounds of A then B (B then A every other round), after one warm-up of each.
// A smoke run has one round.
inline Pair interleaved(int rounds, const std::function<void()> &ours,
                        const std::function<void()> &reference) {
  ours();
  reference();
  QList<double> a, b, r;
  for (int i = 0; i < bench::rounds(rounds); ++i) {
    double ta = 0, tb = 0;
    if (i % 2 == 0) {
      ta = timeMs(ours);
      tb = timeMs(reference);
    } else {
      tb = timeMs(reference);
      ta = timeMs(ours);
    }
    a << ta;
    b << tb;
    r << (tb > 0 ? ta / tb : 0);
  }
  return {median(a), median(b), median(r)};
}

inline void result(const QString &name, double ours, double reference, double ratio,
                   const QString &unit) {
  std::printf("RESULT\t%s\t%.4g\t%.4g\t%.3f\t%s\n", qPrintable(name), ours, reference, ratio,
              qPrintable(unit));
  std::fflush(stdout);
}

inline void result(const QString &name, const Pair &p, const QString &unit) {
  result(name, p.ours, p.reference, p.ratio, unit);
}

// A line of /proc/self/status in MB: "VmHWM" (the resident peak) or
// "VmRSS" (resident now); 0 where it cannot be read.
inline double statusMb(const char *field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) {
    return 0;
  }
  const QByteArray key = QByteArray(field) + ':';
  for (const QByteArray &line : f.readAll().split('\n')) {
    if (line.startsWith(key)) {
      return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
  }
  return 0;
}
inline double peakMb() { return statusMb("VmHWM"); }
inline double residentMb() { return statusMb("VmRSS"); }

// Lowers the peak to what the process holds now, so that the next peak is
// that of the work after it alone; false where the kernel does not allow it.
// Free heap pages go back to the system first, so that what is held is
// the live memory and the run's own peak shows above it.
inline bool resetPeak() {
  malloc_trim(0);
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// One of the shipped schema files (shop.schema, printfile.schema); false,
// with the reason on stderr, when it cannot be read.
inline bool loadSchema(const QString &file, shopschema::Schema *schema) {
  QString error;
  if (!shopschema::load(QDir(shopschema::schemaFolder()).filePath(file), schema, &error)) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(error));
    return false;
  }
  return true;
}

} // namespace bench
