/*
 * Sorts records by their keys within a memory bound and hands them back in order. RecordSorter
 * encodes added records into one buffer through recordcodec and keeps their keys beside it; once
 * the estimated size reaches the limit, they are sorted and written to a SpillFile as a run.
 * finish() must follow the last add: it sorts what is held or, if runs exist, spills the rest and
 * merges runs until few enough remain to read together. forEach() then decodes from the buffer or
 * merges the runs as it goes. Ties keep their arrival order because the sorts are stable and
 * merges prefer the earlier run.
 */
#include "platform/reportengine/RecordSort.h"

#include "platform/files/ScratchFiles.h"
#include "platform/jet/JetText.h"
#include "platform/reportengine/ReportContext.h"
#include "platform/reportengine/ReportError.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <queue>
#include <unistd.h>

namespace reportengine {

// ---------------------------------------------------------------- spill files

namespace {

constexpr qsizetype kWriteBuffer = 1 << 20;
constexpr qsizetype kReadBuffer = 64 * 1024;
// Runs read at once by a merge; more are merged into fewer first.
constexpr size_t kMergeWidth = 64;

} // namespace

SpillFile::SpillFile() = default;

// Reached only from flush(), so a file whose records never fill the write buffer uses no
// descriptor.
void SpillFile::open() {
  fd_ = scratchfiles::openNameless(QFile::encodeName(QDir::tempPath()), "mdr-report-sort");
  if (fd_ < 0) {
    fail(QStringLiteral("cannot be made"));
  }
}

SpillFile::~SpillFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

// The message takes its reason from errno, so this has to be called before anything else can
// change errno.
void SpillFile::fail(const QString &what) const {
  throw ReportError(QStringLiteral("The sorted records of the report %1 in the temporary folder "
                                   "%2: %3.")
                        .arg(what, QDir::toNativeSeparators(QDir::tempPath()),
                             QString::fromLocal8Bit(std::strerror(errno))));
}

// The length goes in as four bytes in host order: a 10-byte record adds 14 bytes to the buffer.
// Readers depend on that prefix to find where each record ends.
void SpillFile::append(const QByteArray &record) {
  const quint32 length = quint32(record.size());
  pending_.append(reinterpret_cast<const char *>(&length), sizeof length);
  pending_.append(record);
  ++records_;
  if (pending_.size() >= kWriteBuffer) {
    flush();
  }
}

void SpillFile::close() {
  // Without a descriptor nothing was ever flushed, and pending_ is the whole file: it must stay,
  // since readers take the records from it.
  if (fd_ >= 0) {
    flush();
    pending_ = QByteArray();
  }
}

// Writes at the explicit offset size_, so the descriptor's own position plays no part. A short
// write moves done and size_ on by the same amount and the loop sends the remainder; an
// interrupted call is simply repeated.
void SpillFile::flush() {
  if (fd_ < 0) {
    open();
  }
  qsizetype done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::pwrite(fd_, pending_.constData() + done, size_t(pending_.size() - done),
                               off_t(size_));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      fail(QStringLiteral("cannot be written"));
    }
    done += n;
    size_ += n;
  }
  pending_.clear();
}

SpillFile::Reader::Reader(const SpillFile &file) : file_(file) {}

// Makes at least `needed` unread bytes available from at_, and returns false if the file ends
// before that. Bytes may shift and at_ may change, so callers must work out positions again after
// each call.
bool SpillFile::Reader::fill(qsizetype needed) {
  if (buffer_.size() - at_ >= needed) {
    return true;
  }
  if (file_.fd_ < 0) {
    // Kept in memory: read from the file's own buffer.
    if (offset_ == 0) {
      // QByteArray shares its data, so this copies no bytes. The offset set next marks the content
      // as taken.
      buffer_ = file_.pending_;
      offset_ = buffer_.size();
    }
    return buffer_.size() - at_ >= needed;
  }
  // Dropping the consumed bytes first keeps the buffer near the size of one read, however long the
  // file is.
  buffer_.remove(0, at_);
  at_ = 0;
  while (buffer_.size() < needed && offset_ < file_.size_) {
    // Reads 64 KiB even for a 4-byte length, and more only for a large record: with 100004 bytes
    // needed and 30000 buffered, it asks for 70004.
    const qsizetype want = qMax(kReadBuffer, needed - buffer_.size());
    const qsizetype old = buffer_.size();
    buffer_.resize(old + want);
    const ssize_t n = ::pread(file_.fd_, buffer_.data() + old, size_t(want), off_t(offset_));
    if (n < 0 && errno == EINTR) {
      // The buffer was grown before the read; without shrinking it back, bytes that were never
      // read would count as file content.
      buffer_.resize(old);
      continue;
    }
    if (n <= 0) {
      buffer_.resize(old);
      file_.fail(QStringLiteral("cannot be read"));
    }
    buffer_.resize(old + n);
    offset_ += n;
  }
  return buffer_.size() >= needed;
}

bool SpillFile::Reader::next(QByteArray *record) {
  quint32 length = 0;
  if (!fill(sizeof length)) {
    return false;
  }
  std::memcpy(&length, buffer_.constData() + at_, sizeof length);
  // at_ still stands on the length, so this asks for prefix and body together. For a length of 10
  // it needs 14 bytes.
  if (!fill(qsizetype(sizeof length) + length)) {
    throw ReportError(QStringLiteral("The sorted records of the report end early."));
  }
  *record = buffer_.mid(at_ + qsizetype(sizeof length), length);
  at_ += qsizetype(sizeof length) + length;
  return true;
}

// ---------------------------------------------------------------- codec

namespace recordcodec {

namespace {

// The byte written before each value. putValue and putVariant use different subsets, so bytes must
// be read by the counterpart of what wrote them: takeVariant rejects Whole and DateOnly, takeValue
// rejects Int64, UInt64 and Date.
enum Tag : char {
  Null = 0,
  False,
  True,
  Whole,   // a number from a whole-number column (as a double)
  Number,  // any other number
  Int64,   // the whole-number column's own value
  UInt64,
  Text,    // UTF-8
  Date,    // QDataStream form
  DateTime,
  DateOnly // a Value's date without time
};

template <typename T> void put(QByteArray &out, T v) {
  out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

template <typename T> T take(const char *&p, const char *end) {
  T v{};
  if (end - p < qsizetype(sizeof v)) {
    throw ReportError(QStringLiteral("The sorted records of the report are damaged."));
  }
  // Copied rather than cast, because p can stand at any byte and need not be aligned for T.
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

void putBytes(QByteArray &out, const QByteArray &bytes) {
  put<quint32>(out, quint32(bytes.size()));
  out.append(bytes);
}

QByteArray takeBytes(const char *&p, const char *end) {
  const quint32 n = take<quint32>(p, end);
  if (end - p < qsizetype(n)) {
    throw ReportError(QStringLiteral("The sorted records of the report are damaged."));
  }
  QByteArray bytes(p, qsizetype(n));
  p += n;
  return bytes;
}

void putText(QByteArray &out, const QString &s) {
  putBytes(out, s.toUtf8());
}

QString takeText(const char *&p, const char *end) {
  const quint32 n = take<quint32>(p, end);
  if (end - p < qsizetype(n)) {
    throw ReportError(QStringLiteral("The sorted records of the report are damaged."));
  }
  // A leading U+FEFF is the text's own first character, as the database
  // handed it over: the records are merged on the keys they were sorted on.
  QString s = jet::storedText(p, qsizetype(n));
  p += n;
  return s;
}

// Writer and reader both use QDataStream's default version, so the two forms agree; setting a
// version on one side requires the same on the other.
template <typename T> QByteArray streamed(const T &v) {
  QByteArray bytes;
  QDataStream s(&bytes, QIODevice::WriteOnly);
  s << v;
  return bytes;
}

template <typename T> T unstreamed(const QByteArray &bytes) {
  T v;
  QDataStream s(bytes);
  s >> v;
  return v;
}

} // namespace

// Each kind must write at least its tag. A kind without a case would write nothing, and the reader
// would take the following bytes for its tag.
void putValue(QByteArray &out, const Value &v) {
  switch (v.kind()) {
  case Value::Kind::Null:
    out.append(char(Null));
    return;
  case Value::Kind::Boolean:
    out.append(char(v.toBool() ? True : False));
    return;
  case Value::Kind::Number:
    out.append(char(v.isWhole() ? Whole : Number));
    // Whole and other numbers both travel as doubles, with the tag alone telling them apart: a
    // whole 7 becomes tag 3 and eight bytes.
    put<double>(out, v.toNumber());
    return;
  case Value::Kind::Text:
    out.append(char(Text));
    putText(out, v.toText());
    return;
  case Value::Kind::DateTime:
    out.append(char(v.isDateOnly() ? DateOnly : DateTime));
    putBytes(out, streamed(v.toDateTime()));
    return;
  }
}

Value takeValue(const char *&p, const char *end) {
  switch (take<char>(p, end)) {
  case Null:
    return Value();
  case False:
    return Value::boolean(false);
  case True:
    return Value::boolean(true);
  case Whole:
    return Value::number(take<double>(p, end), true);
  case Number:
    return Value::number(take<double>(p, end));
  case Text:
    return Value::text(takeText(p, end));
  case DateTime:
    return Value::dateTime(unstreamed<QDateTime>(takeBytes(p, end)));
  case DateOnly:
    return Value::dateTime(unstreamed<QDateTime>(takeBytes(p, end)), true);
  default:
    throw ReportError(QStringLiteral("The sorted records of the report are damaged."));
  }
}

// Each value keeps what the formulas see of it (Value::fromVariant): whole
// numbers stay whole, other kinds of the database's own become their text.
void putVariant(QByteArray &out, const QVariant &v) {
  // Tested before the type, because a null QVariant can still carry a type: a null integer would
  // otherwise be stored as 0.
  if (!v.isValid() || v.isNull()) {
    out.append(char(Null));
    return;
  }
  switch (v.typeId()) {
  case QMetaType::Bool:
    out.append(char(v.toBool() ? True : False));
    return;
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::Char:
    // Narrower integers are widened, so a Short or Int comes back from takeVariant as a 64-bit
    // integer.
    out.append(char(Int64));
    put<qint64>(out, v.toLongLong());
    return;
  case QMetaType::UInt:
  case QMetaType::ULongLong:
  case QMetaType::UShort:
  case QMetaType::UChar:
    out.append(char(UInt64));
    put<quint64>(out, v.toULongLong());
    return;
  case QMetaType::Double:
  case QMetaType::Float:
    out.append(char(Number));
    put<double>(out, v.toDouble());
    return;
  case QMetaType::QDate:
    out.append(char(Date));
    putBytes(out, streamed(v.toDate()));
    return;
  case QMetaType::QDateTime:
    out.append(char(DateTime));
    putBytes(out, streamed(v.toDateTime()));
    return;
  default:
    out.append(char(Text));
    putText(out, v.toString());
    return;
  }
}

QVariant takeVariant(const char *&p, const char *end) {
  switch (take<char>(p, end)) {
  case Null:
    return QVariant();
  case False:
    return false;
  case True:
    return true;
  case Int64:
    return take<qint64>(p, end);
  case UInt64:
    return take<quint64>(p, end);
  case Number:
    return take<double>(p, end);
  case Text:
    return takeText(p, end);
  case Date:
    return unstreamed<QDate>(takeBytes(p, end));
  case DateTime:
    return unstreamed<QDateTime>(takeBytes(p, end));
  default:
    throw ReportError(QStringLiteral("The sorted records of the report are damaged."));
  }
}

// Numbers and counts written directly carry no tag, so the reader must ask for them in exactly the
// order they were put.
void putNumber(QByteArray &out, double d) {
  put<double>(out, d);
}

double takeNumber(const char *&p, const char *end) {
  return take<double>(p, end);
}

void putCount(QByteArray &out, qint64 n) {
  put<qint64>(out, n);
}

qint64 takeCount(const char *&p, const char *end) {
  return take<qint64>(p, end);
}

} // namespace recordcodec

// ---------------------------------------------------------------- sorter

namespace {

// What a record costs in memory besides its encoded values.
qint64 keyBytes(const std::vector<Value> &keys) {
  // An estimate, not a measurement: a fixed share for the entry, the Value objects, and two bytes
  // for each UTF-16 unit of a key's text.
  qint64 n = qint64(sizeof(void *) * 4 + keys.size() * sizeof(Value));
  for (const Value &v : keys) {
    n += v.toText().size() * 2;
  }
  return n;
}

} // namespace

RecordSorter::RecordSorter(std::vector<bool> descending, qint64 memoryLimit)
    : descending_(std::move(descending)), limit_(qMax<qint64>(memoryLimit, 1)) {}

RecordSorter::~RecordSorter() = default;

// The first key that differs decides. With the second key descending, (A, 5) comes before (A, 3):
// the first keys tie, then 1 is negated to -1. Equal keys give false both ways, as the sort and
// the merge require. Both lists need a value for every entry of descending_.
bool RecordSorter::less(const std::vector<Value> &a, const std::vector<Value> &b) const {
  for (size_t k = 0; k < descending_.size(); ++k) {
    int c = compareValues(a[k], b[k]);
    if (descending_[k]) {
      c = -c;
    }
    if (c != 0) {
      return c < 0;
    }
  }
  return false;
}

void RecordSorter::add(const std::vector<Value> &keys, const QVariantList &values) {
  // True for the first record and again after each spill, which gives the buffer away.
  if (buffer_.capacity() == 0) {
    // Pages not written to take no memory; the buffer never moves.
    buffer_.reserve(qsizetype(qMin<qint64>(limit_, 256 * 1024 * 1024)) + 64 * 1024);
  }
  // The entry holds an offset into buffer_, and its length is known only after the values are
  // encoded.
  Entry e{keys, buffer_.size(), 0};
  recordcodec::putCount(buffer_, qint64(values.size()));
  for (const QVariant &v : values) {
    recordcodec::putVariant(buffer_, v);
  }
  e.length = buffer_.size() - e.offset;
  bytes_ += e.length + keyBytes(e.keys);
  entries_.push_back(std::move(e));
  ++count_;
  mostHeld_ = qMax(mostHeld_, qint64(entries_.size()));
  // Checked after the record is in, so the estimate can pass the limit by one record, and a single
  // oversized record becomes a run by itself.
  if (bytes_ >= limit_) {
    spill();
  }
}

void RecordSorter::sortEntries() {
  // Only the entries move; the encoded values stay where they are and are found through each
  // entry's offset.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [this](const Entry &a, const Entry &b) { return less(a.keys, b.keys); });
}

// The records in memory go to a run of their own, sorted; the runs keep the
// order of arrival among themselves.
void RecordSorter::spill() {
  if (entries_.empty()) {
    return;
  }
  sortEntries();
  auto run = std::make_unique<SpillFile>();
  QByteArray record;
  for (const Entry &e : entries_) {
    record.clear();
    recordcodec::putCount(record, qint64(e.keys.size()));
    for (const Value &k : e.keys) {
      recordcodec::putValue(record, k);
    }
    // The values are already encoded, with their count in front, so they are copied as they are
    // behind the keys.
    record.append(buffer_.constData() + e.offset, e.length);
    run->append(record);
  }
  run->close();
  runs_.push_back(std::move(run));
  ++runsWritten_;
  entries_.clear();
  entries_.shrink_to_fit();
  // Frees the memory and brings the capacity back to zero, which makes the next add reserve again.
  buffer_ = QByteArray();
  bytes_ = 0;
}

void RecordSorter::finish() {
  if (runs_.empty()) {
    sortEntries();
    return;
  }
  // The records still in memory become the last run, so that forEach() has only runs to read.
  spill();
  // Too many runs to read at once: neighbouring ones are merged first, so
  // that ties keep their order of arrival.
  while (runs_.size() > kMergeWidth) {
    std::vector<std::unique_ptr<SpillFile>> merged;
    // With 130 runs, one pass merges 0 to 63, 64 to 127 and 128 to 129, leaving three. A run alone
    // in its group is moved over without being rewritten.
    for (size_t first = 0; first < runs_.size(); first += kMergeWidth) {
      const size_t last = qMin(first + kMergeWidth, runs_.size());
      if (last - first == 1) {
        merged.push_back(std::move(runs_[first]));
        continue;
      }
      std::vector<const SpillFile *> group;
      for (size_t r = first; r < last; ++r) {
        group.push_back(runs_[r].get());
      }
      auto out = std::make_unique<SpillFile>();
      merge(group, [&](const std::vector<Value> &, const QByteArray &record, const char *) {
        // The whole record is passed on, keys included, so a merged run has the same form as a
        // spilled one.
        out->append(record);
      });
      out->close();
      merged.push_back(std::move(out));
    }
    // The runs that were merged are destroyed here, which closes their files; until then they
    // exist alongside the merged ones.
    runs_ = std::move(merged);
  }
}

// Merges runs that are each already sorted, holding one record of each in memory. What `each`
// receives, valuesAt included, points into that run's head and is valid only during the call.
void RecordSorter::merge(const std::vector<const SpillFile *> &runs,
                         const std::function<void(const std::vector<Value> &, const QByteArray &,
                                                  const char *valuesAt)> &each) const {
  struct Head {
    std::unique_ptr<SpillFile::Reader> reader;
    QByteArray record;
    std::vector<Value> keys;
    const char *values = nullptr;
  };
  std::vector<Head> heads(runs.size());
  auto advance = [&](size_t i) {
    Head &h = heads[i];
    if (!h.reader->next(&h.record)) {
      return false;
    }
    const char *p = h.record.constData();
    const char *end = p + h.record.size();
    const qint64 n = recordcodec::takeCount(p, end);
    h.keys.clear();
    for (qint64 k = 0; k < n; ++k) {
      h.keys.push_back(recordcodec::takeValue(p, end));
    }
    h.values = p;
    return true;
  };
  // The heap's top is the smallest head; of equal ones, the earliest run.
  auto after = [&](size_t a, size_t b) {
    if (less(heads[b].keys, heads[a].keys)) {
      return true;
    }
    if (less(heads[a].keys, heads[b].keys)) {
      return false;
    }
    // For equal keys the higher index counts as later: between runs 0 and 2, run 0 is handed out
    // first, and its records were added earlier.
    return a > b;
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(after)> heap(after);
  for (size_t i = 0; i < runs.size(); ++i) {
    heads[i].reader = std::make_unique<SpillFile::Reader>(*runs[i]);
    if (advance(i)) {
      heap.push(i);
    }
  }
  while (!heap.empty()) {
    const size_t i = heap.top();
    // The heap compares through the heads' current keys, so an index must leave it before
    // advance() replaces those keys.
    heap.pop();
    each(heads[i].keys, heads[i].record, heads[i].values);
    if (advance(i)) {
      heap.push(i);
    }
  }
}

// Needs finish() to have run. The value list is reused from record to record, so a receiver must
// copy what it wants to keep; being local, it is not disturbed by a nested call.
void RecordSorter::forEach(const Each &each) const {
  QVariantList values;
  auto decode = [&](const char *p, const char *end) {
    const qint64 n = recordcodec::takeCount(p, end);
    values.clear();
    values.reserve(n);
    for (qint64 i = 0; i < n; ++i) {
      values.append(recordcodec::takeVariant(p, end));
    }
  };
  if (runs_.empty()) {
    for (const Entry &e : entries_) {
      const char *p = buffer_.constData() + e.offset;
      decode(p, p + e.length);
      each(e.keys, values);
    }
    return;
  }
  std::vector<const SpillFile *> runs;
  for (const auto &r : runs_) {
    runs.push_back(r.get());
  }
  merge(runs, [&](const std::vector<Value> &keys, const QByteArray &record, const char *at) {
    // The merge has already read the keys, so decoding starts at the value count behind them.
    decode(at, record.constData() + record.size());
    each(keys, values);
  });
}

} // namespace reportengine
