#pragma once
// The records of a report in the order of its groups and sort fields when
// the database cannot give that order: sorted in memory up to a bound, and
// beyond it in sorted runs in temporary files that are merged as the records
// are read out. Internal to the engine.
#include "platform/reportengine/Formula.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace reportengine {

// A temporary file that is gone when closed or when the program ends
// (O_TMPFILE, else a file unlinked at once), written once from its start
// and read any number of times, also by several readers at once. What fits
// into its write buffer never goes to disk.
class SpillFile {
public:
  SpillFile();
  ~SpillFile();
  SpillFile(const SpillFile &) = delete;
  SpillFile &operator=(const SpillFile &) = delete;

  // Appends one record of bytes (its length goes first).
  void append(const QByteArray &record);
  // Writes what is buffered; no append after it.
  void close();
  qint64 records() const { return records_; }

  // Reads the records from the start, one by one.
  class Reader {
  public:
    explicit Reader(const SpillFile &file);
    // False at the end.
    bool next(QByteArray *record);

  private:
    const SpillFile &file_;
    qint64 offset_ = 0; // in the file, or in the buffer of a file kept in memory
    QByteArray buffer_;
    qsizetype at_ = 0;
    bool fill(qsizetype needed);
  };

private:
  int fd_ = -1;
  QByteArray pending_; // what is not written yet; all of it when kept in memory
  qint64 size_ = 0;
  qint64 records_ = 0;
  void flush();
  void open();
  [[noreturn]] void fail(const QString &what) const;
};

// The compact form of values for the spill files.
namespace recordcodec {
void putValue(QByteArray &out, const Value &v);
Value takeValue(const char *&p, const char *end);
void putVariant(QByteArray &out, const QVariant &v);
QVariant takeVariant(const char *&p, const char *end);
void putNumber(QByteArray &out, double d);
double takeNumber(const char *&p, const char *end);
void putCount(QByteArray &out, qint64 n);
qint64 takeCount(const char *&p, const char *end);
} // namespace recordcodec

class RecordSorter {
public:
  // Keys compare as compareValues does, descending where asked; records of
  // equal keys keep the order in which they were added.
  RecordSorter(std::vector<bool> descending, qint64 memoryLimit);
  ~RecordSorter();

  void add(const std::vector<Value> &keys, const QVariantList &values);
  // After the last add: sorts what is in memory (and merges the runs on disk
  // down to a number that can be read at once).
  void finish();

  using Each = std::function<void(const std::vector<Value> &keys, const QVariantList &values)>;
  // Hands over every record in order; may run again, and inside itself.
  void forEach(const Each &each) const;

  qint64 count() const { return count_; }
  // The sorted runs written to temporary files (0: all sorted in memory).
  int runs() const { return runsWritten_; }
  // The most records that were in memory at once.
  qint64 mostHeld() const { return mostHeld_; }

private:
  struct Entry {
    std::vector<Value> keys;
    qsizetype offset;
    qsizetype length;
  };
  std::vector<bool> descending_;
  qint64 limit_;
  QByteArray buffer_; // the encoded values of the records in memory
  std::vector<Entry> entries_;
  qint64 bytes_ = 0;
  qint64 count_ = 0;
  qint64 mostHeld_ = 0;
  int runsWritten_ = 0;
  std::vector<std::unique_ptr<SpillFile>> runs_;

  bool less(const std::vector<Value> &a, const std::vector<Value> &b) const;
  void sortEntries();
  void spill();
  void merge(const std::vector<const SpillFile *> &runs,
             const std::function<void(const std::vector<Value> &, const QByteArray &,
                                      const char *valuesAt)> &each) const;
};

} // namespace reportengine
