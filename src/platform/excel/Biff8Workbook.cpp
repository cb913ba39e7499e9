#include "platform/excel/Biff8Workbook.h"

#include "core/GcryptInit.h"
#include "platform/excel/CompoundFile.h"
#include "platform/excel/Rc4CryptoApi.h"

#include <QHash>
#include <QLocale>
#include <QTemporaryFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <gcrypt.h>
#include <mutex>

namespace mdr::excel {

namespace {

// Record types.
enum : quint16 {
  rtEof = 0x000A,
  rtCalcCount = 0x000C,
  rtCalcMode = 0x000D,
  rtPrecision = 0x000E,
  rtRefMode = 0x000F,
  rtDelta = 0x0010,
  rtIteration = 0x0011,
  rtProtect = 0x0012,
  rtPassword = 0x0013,
  rtWindowProtect = 0x0019,
  rtDateMode = 0x0022,
  rtPrintHeaders = 0x002A,
  rtPrintGridlines = 0x002B,
  rtFilePass = 0x002F,
  rtFont = 0x0031,
  rtContinue = 0x003C,
  rtWindow1 = 0x003D,
  rtBackup = 0x0040,
  rtCodePage = 0x0042,
  rtDefColWidth = 0x0055,
  rtWriteAccess = 0x005C,
  rtColInfo = 0x007D,
  rtGuts = 0x0080,
  rtWsBool = 0x0081,
  rtGridSet = 0x0082,
  rtBoundSheet = 0x0085,
  rtHideObj = 0x008D,
  rtFnGroupCount = 0x009C,
  rtMms = 0x00C1,
  rtDbCell = 0x00D7,
  rtBookBool = 0x00DA,
  rtXf = 0x00E0,
  rtInterfaceHdr = 0x00E1,
  rtInterfaceEnd = 0x00E2,
  rtSst = 0x00FC,
  rtLabelSst = 0x00FD,
  rtExtSst = 0x00FF,
  rtTabId = 0x013D,
  rtUsesElfs = 0x0160,
  rtDsf = 0x0161,
  rtUsrExcl = 0x0194,
  rtFileLock = 0x0195,
  rtRrdInfo = 0x0196,
  rtRefreshAll = 0x01B7,
  rtProt4Rev = 0x01AF,
  rtProt4RevPass = 0x01BC,
  rtDimensions = 0x0200,
  rtBlank = 0x0201,
  rtNumber = 0x0203,
  rtBoolErr = 0x0205,
  rtRow = 0x0208,
  rtIndex = 0x020B,
  rtDefaultRowHeight = 0x0225,
  rtWindow2 = 0x023E,
  rtStyle = 0x0293,
  rtBof = 0x0809,
  rtRrdHead = 0x0138,
  rtFormat = 0x041E,
  rtPalette = 0x0092,
  rtMergedCells = 0x00E5,
};

constexpr int kMaxRecord = 8224; // the longest record data
constexpr int kRowsPerBlock = 32;
constexpr quint16 kDefaultXf = 15;
constexpr quint16 kFirstCellXf = 16; // the Style values follow in order
constexpr int kStyles = 8;            // the Style values before the added formats
constexpr int kMaxXfs = 4050;         // what a reader takes

enum CellKind : quint8 { ckNumber, ckText, ckBoolean, ckBlank, ckError };

// Little-endian record data.
struct Bytes {
  QByteArray b;
  Bytes &u8(quint8 v) {
    b.append(char(v));
    return *this;
  }
  Bytes &u16(quint16 v) {
    char le[2];
    qToLittleEndian(v, le);
    b.append(le, 2);
    return *this;
  }
  Bytes &u32(quint32 v) {
    char le[4];
    qToLittleEndian(v, le);
    b.append(le, 4);
    return *this;
  }
  Bytes &f64(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char le[8];
    qToLittleEndian(bits, le);
    b.append(le, 8);
    return *this;
  }
  Bytes &raw(const QByteArray &d) {
    b.append(d);
    return *this;
  }
  // A short text with its one-byte length, Latin-1 characters one byte
  // each, others two.
  Bytes &shortText(const QString &t) {
    return unicodeText(t.left(255), false);
  }
  // A text with its one- or two-byte length.
  Bytes &unicodeText(const QString &t, bool longLength) {
    bool high = false;
    for (const QChar c : t) {
      high = high || c.unicode() > 0xFF;
    }
    if (longLength) {
      u16(quint16(t.size()));
    } else {
      u8(quint8(t.size()));
    }
    u8(high ? 1 : 0);
    for (const QChar c : t) {
      if (high) {
        u16(c.unicode());
      } else {
        u8(quint8(c.unicode()));
      }
    }
    return *this;
  }
};

QByteArray record(quint16 type, const QByteArray &data) {
  Bytes r;
  r.u16(type).u16(quint16(data.size())).raw(data);
  return r.b;
}

// A number with its thousands separated by commas, whatever the regional
// settings: the messages are English.
QString grouped(int n) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

bool needsHighBytes(const QString &t) {
  for (const QChar c : t) {
    if (c.unicode() > 0xFF) {
      return true;
    }
  }
  return false;
}

} // namespace

// A file of records written once and read once, encrypted with AES in
// counter mode under a random key that lives only in this object: what it
// holds of the workbook is of no use to anyone who finds it.
class Biff8Workbook::Spool {
public:
  Spool() { gcryptinit::ensureReady(); }
  ~Spool() {
    if (cipher_) {
      gcry_cipher_close(cipher_);
    }
  }
  bool open(const QString &folder) {
    file_.setFileTemplate(folder + QStringLiteral("/xls-spool-XXXXXX.tmp"));
    if (!file_.open()) {
      return false;
    }
    unsigned char key[32];
    gcry_randomize(key, sizeof key, GCRY_STRONG_RANDOM);
    gcry_cipher_open(&cipher_, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CTR, 0);
    gcry_cipher_setkey(cipher_, key, sizeof key);
    std::memset(key, 0, sizeof key);
    restart();
    buffer_.reserve(kBuffer);
    return true;
  }
  // The system's words where a write failed with them: a write the disk
  // took only in part leaves the file with no reason of its own.
  QString errorString() const {
    return error_ != 0 ? QString::fromLocal8Bit(std::strerror(error_)) : file_.errorString();
  }
  // The errno of the write that failed (0: none given).
  int systemError() const { return error_; }
  QString fileName() const { return file_.fileName(); }
  qint64 size() const { return size_; }
  bool record(quint16 type, const char *data, qsizetype n) {
    char header[4];
    qToLittleEndian(type, header);
    qToLittleEndian(quint16(n), header + 2);
    return append(header, 4) && append(data, n);
  }
  bool record(quint16 type, const QByteArray &data) {
    return record(type, data.constData(), data.size());
  }
  // From the start again, for reading.
  bool rewind() {
    if (!flush()) {
      return false;
    }
    errno = 0;
    if (!file_.flush() || !file_.seek(0)) {
      noteFailure(errno);
      return false;
    }
    restart();
    return true;
  }
  // The next record, header included; false at the end or on an error.
  bool next(QByteArray &out) {
    char header[4];
    if (!take(header, 4)) {
      return false;
    }
    const quint16 n = qFromLittleEndian<quint16>(header + 2);
    out.resize(4 + n);
    std::memcpy(out.data(), header, 4);
    return take(out.data() + 4, n);
  }
  bool failed() const { return failed_; }

private:
  static constexpr qsizetype kBuffer = 1 << 16;
  void restart() {
    const unsigned char zero[16] = {};
    gcry_cipher_setctr(cipher_, zero, sizeof zero);
    buffer_.clear();
    readAt_ = 0;
  }
  bool append(const char *data, qsizetype n) {
    buffer_.append(data, n);
    size_ += n;
    return buffer_.size() < kBuffer || flush();
  }
  bool flush() {
    if (buffer_.isEmpty()) {
      return true;
    }
    gcry_cipher_encrypt(cipher_, buffer_.data(), size_t(buffer_.size()), nullptr, 0);
    errno = 0;
    const bool ok = file_.write(buffer_) == buffer_.size();
    if (!ok) {
      noteFailure(errno);
    }
    buffer_.clear();
    return ok;
  }
  void noteFailure(int error) {
    if (!failed_) {
      error_ = error;
    }
    failed_ = true;
  }
  bool take(char *out, qsizetype n) {
    while (n > 0) {
      if (readAt_ == buffer_.size()) {
        buffer_ = file_.read(kBuffer);
        readAt_ = 0;
        if (buffer_.isEmpty()) {
          return false;
        }
        gcry_cipher_decrypt(cipher_, buffer_.data(), size_t(buffer_.size()), nullptr, 0);
      }
      const qsizetype k = qMin(n, buffer_.size() - readAt_);
      std::memcpy(out, buffer_.constData() + readAt_, size_t(k));
      readAt_ += k;
      out += k;
      n -= k;
    }
    return true;
  }

  QTemporaryFile file_;
  gcry_cipher_hd_t cipher_ = nullptr;
  QByteArray buffer_;
  qsizetype readAt_ = 0;
  qint64 size_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// The shared string table: the SST record, kept in memory until its counts
// are known, then its CONTINUE records in a spool, and every so many strings
// where each starts, for the EXTSST index. A text seen before is found again
// while the table of texts remembered stays small; past that a repeated text
// is stored again, which readers take as it is.
class Biff8Workbook::SharedStrings {
public:
  bool open(const QString &folder) {
    rec_ = QByteArray(8, '\0'); // the counts, filled in at the end
    return spool_.open(folder);
  }
  Spool &spool() { return spool_; }
  QString errorString() const { return spool_.errorString(); }

  bool add(const QString &t, quint32 &index) {
    ++total_;
    if (const auto it = seen_.constFind(t); it != seen_.constEnd()) {
      index = it.value();
      return true;
    }
    index = unique_;
    if (seenChars_ + t.size() <= kSeenChars) {
      seen_.insert(t, index);
      seenChars_ += t.size() + 16;
    }
    const bool high = needsHighBytes(t);
    const int charSize = high ? 2 : 1;
    const qsizetype n = t.size();
    if (kMaxRecord - rec_.size() < 3 + (n > 0 ? charSize : 0) && !closeRecord()) {
      return false;
    }
    if (unique_ % step_ == 0) {
      buckets_.push_back({recStart_ + 4 + rec_.size(), quint16(4 + rec_.size())});
      if (buckets_.size() == 256) {
        thin();
      }
    }
    ++unique_;
    Bytes h;
    h.u16(quint16(n)).u8(high ? 1 : 0);
    rec_.append(h.b);
    qsizetype at = 0;
    while (at < n) {
      qsizetype room = (kMaxRecord - rec_.size()) / charSize;
      if (room == 0) {
        if (!closeRecord()) {
          return false;
        }
        // A text that goes on in the next record says again how its
        // characters are stored.
        rec_.append(char(high ? 1 : 0));
        room = (kMaxRecord - rec_.size()) / charSize;
      }
      const qsizetype k = qMin(room, n - at);
      const QChar *c = t.constData() + at;
      if (high) {
        for (qsizetype i = 0; i < k; ++i) {
          const char16_t u = c[i].unicode();
          rec_.append(char(u & 0xFF));
          rec_.append(char(u >> 8));
        }
      } else {
        for (qsizetype i = 0; i < k; ++i) {
          rec_.append(char(c[i].unicode()));
        }
      }
      at += k;
    }
    return true;
  }

  // Ends the table; sizeInStream() and the records are then final.
  bool finish() {
    if (!closeRecord()) {
      return false;
    }
    while (buckets_.size() > 128) {
      thin();
    }
    qToLittleEndian(total_, first_.data());
    qToLittleEndian(unique_, first_.data() + 4);
    return spool_.rewind();
  }
  qint64 sizeInStream() const {
    return 4 + first_.size() + spool_.size() + 4 + 2 + 8 * qint64(buckets_.size());
  }
  const QByteArray &firstRecord() const { return first_; }
  // The EXTSST record's data for a table that starts at that stream position.
  QByteArray extSst(quint32 at) const {
    Bytes d;
    d.u16(quint16(step_));
    for (const auto &[offset, inRecord] : buckets_) {
      d.u32(quint32(at + offset)).u16(inRecord).u16(0);
    }
    return d.b;
  }

private:
  static constexpr qsizetype kSeenChars = 1 << 20;
  bool closeRecord() {
    bool ok = true;
    if (!firstDone_) {
      first_ = rec_;
      firstDone_ = true;
    } else if (!rec_.isEmpty()) {
      ok = spool_.record(rtContinue, rec_);
    }
    recStart_ += 4 + rec_.size();
    rec_.clear();
    return ok;
  }
  // Every other bucket, each then twice as large.
  void thin() {
    for (size_t i = 0; 2 * i < buckets_.size(); ++i) {
      buckets_[i] = buckets_[2 * i];
    }
    buckets_.resize((buckets_.size() + 1) / 2);
    step_ *= 2;
  }

  Spool spool_;
  QByteArray rec_, first_;
  bool firstDone_ = false;
  qint64 recStart_ = 0; // of the record being filled, from the SST record's header
  quint32 total_ = 0, unique_ = 0, step_ = 8;
  std::vector<std::pair<qint64, quint16>> buckets_;
  QHash<QString, quint32> seen_;
  qsizetype seenChars_ = 0;
};

namespace {

// The workbook stream: records, encrypted as Excel does when there is a
// password, written on to the compound file.
class StreamOut {
public:
  StreamOut(CompoundFileWriter &file, Rc4CryptoApi *rc4) : file_(file), rc4_(rc4) {}
  qint64 position() const { return position_; }
  bool record(QByteArray r) {
    if (rc4_) {
      const quint16 type = qFromLittleEndian<quint16>(r.constData());
      // The records a reader needs before it has the key stay in the
      // clear, and so does the sheet's position in its BOUNDSHEET record.
      const bool clear = type == rtBof || type == rtFilePass || type == rtInterfaceHdr ||
                         type == rtUsrExcl || type == rtFileLock || type == rtRrdInfo ||
                         type == rtRrdHead;
      const qsizetype clearData = clear ? r.size() - 4 : type == rtBoundSheet ? 4 : 0;
      char *d = r.data();
      rc4_->process(d, 4 + clearData, false);
      rc4_->process(d + 4 + clearData, r.size() - 4 - clearData, true);
    }
    return put(r);
  }
  // Zeros after the last record, as empty records of type 0: a stream of
  // less than 4096 bytes would go to the compound file's small-block area,
  // which some readers cannot rewrite.
  bool pad() {
    if (position_ >= 4096) {
      return true;
    }
    const int n = int(4096 - position_ + 3) / 4 * 4;
    return put(QByteArray(n, '\0'));
  }
  bool flush() {
    const bool ok = buffer_.isEmpty() || file_.write(buffer_);
    buffer_.clear();
    return ok;
  }

private:
  bool put(const QByteArray &bytes) {
    buffer_.append(bytes);
    position_ += bytes.size();
    return buffer_.size() < (1 << 16) || flush();
  }
  CompoundFileWriter &file_;
  Rc4CryptoApi *rc4_;
  QByteArray buffer_;
  qint64 position_ = 0;
};

QByteArray bof(quint16 type) {
  Bytes d;
  d.u16(0x0600).u16(type).u16(0x0DBB).u16(0x07CC).u32(0x00000041).u32(0x00000006);
  return record(rtBof, d.b);
}

QByteArray u16Record(quint16 type, quint16 v) {
  return record(type, Bytes().u16(v).b);
}

QByteArray font(bool bold, quint16 twips = 200, const QString &name = QStringLiteral("Arial"),
                bool italic = false, bool strike = false, quint8 underline = 0,
                quint16 color = 0x7FFF) {
  Bytes d;
  // Bold in the weight, and in the option bit that older readers go by.
  const quint16 options = (bold ? 0x01 : 0) | (italic ? 0x02 : 0) | (strike ? 0x08 : 0);
  d.u16(twips).u16(options).u16(color).u16(bold ? 700 : 400).u16(0).u8(underline).u8(2).u8(0).u8(0);
  d.shortText(name);
  return record(rtFont, d.b);
}

// The palette a workbook's own formats use: the default colours, with the
// colours the formats need and the palette lacks put in the places least
// likely to be wanted (from the end).
class Palette {
public:
  Palette() {
    const quint32 *p = DefaultPalette();
    colors_.assign(p, p + 56);
  }
  // The colour's index; automatic gives the index given.
  quint16 index(const CellColor &c, quint16 automatic) {
    if (c.automatic) {
      return automatic;
    }
    for (int i = 0; i < 56; ++i) {
      if (colors_[size_t(i)] == c.rgb) {
        taken_[size_t(i)] = true;
        return quint16(8 + i);
      }
    }
    for (int i = 55; i >= 0; --i) {
      if (!taken_[size_t(i)]) {
        colors_[size_t(i)] = c.rgb;
        taken_[size_t(i)] = true;
        changed_ = true;
        return quint16(8 + i);
      }
    }
    // Every place taken: the nearest colour.
    int best = 0;
    qint64 distance = -1;
    for (int i = 0; i < 56; ++i) {
      const quint32 a = colors_[size_t(i)];
      auto sq = [](int x) { return qint64(x) * x; };
      const qint64 d = sq(int(a >> 16) - int(c.rgb >> 16)) +
                       sq(int((a >> 8) & 0xFF) - int((c.rgb >> 8) & 0xFF)) +
                       sq(int(a & 0xFF) - int(c.rgb & 0xFF));
      if (distance < 0 || d < distance) {
        distance = d;
        best = i;
      }
    }
    return quint16(8 + best);
  }
  bool changed() const { return changed_; }
  QByteArray record() const {
    Bytes d;
    d.u16(56);
    for (const quint32 c : colors_) {
      d.u8(quint8(c >> 16)).u8(quint8(c >> 8)).u8(quint8(c)).u8(0);
    }
    return mdr::excel::record(rtPalette, d.b);
  }

private:
  std::vector<quint32> colors_;
  std::array<bool, 56> taken_{};
  bool changed_ = false;
};

// The XF record of a workbook's own cell format.
QByteArray xf(quint16 fontIndex, const CellFormat &f, Palette &palette) {
  Bytes d;
  d.u16(fontIndex).u16(quint16(f.numberFormatId));
  d.u16(0x0001); // locked, the parent is the Normal style
  d.u8(quint8((f.horizontal & 0x07) | (f.wrap ? 0x08 : 0) | ((f.vertical & 0x07) << 4)));
  d.u8(f.rotation);
  d.u8(quint8(qMin<int>(f.indent, 15)));
  d.u8(0xFC); // number format, font, alignment, borders, fill and protection its own
  auto border = [&palette](const CellBorder &b) {
    return quint32(b.style ? palette.index(b.color, 64) : 0) & 0x7F;
  };
  d.u32(quint32(f.left.style & 0x0F) | quint32(f.right.style & 0x0F) << 4 |
        quint32(f.top.style & 0x0F) << 8 | quint32(f.bottom.style & 0x0F) << 12 |
        border(f.left) << 16 | border(f.right) << 23);
  d.u32(border(f.top) | border(f.bottom) << 7 | quint32(f.pattern & 0x3F) << 26);
  const quint16 fore = f.pattern ? palette.index(f.patternColor, 64) : 64;
  const quint16 back = f.pattern ? palette.index(f.backgroundColor, 65) : 65;
  d.u16(quint16((fore & 0x7F) | (back & 0x7F) << 7));
  return record(rtXf, d.b);
}

// An XF record: a style (parent of the cells) or a cell format.
QByteArray xf(quint16 fontIndex, quint16 format, bool style, quint8 used) {
  Bytes d;
  d.u16(fontIndex).u16(format);
  d.u16(style ? 0xFFF5 : 0x0001); // locked; a style has no parent
  d.u8(0x20).u8(0).u8(0).u8(used);
  d.u32(0).u32(0).u16(0x20C0); // no borders, automatic colours
  return record(rtXf, d.b);
}

} // namespace

const quint32 *DefaultPalette() {
  static const quint32 colors[56] = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
      0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
      0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
      0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
      0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
      0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
      0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
  return colors;
}

Biff8Workbook::Biff8Workbook() = default;

Biff8Workbook::~Biff8Workbook() = default;

bool Biff8Workbook::fail(const QString &message) {
  if (error_.isEmpty()) {
    error_ = message;
  }
  return false;
}

bool Biff8Workbook::open(const QString &path, const QString &spoolFolder, const QString &password) {
  path_ = path;
  sheet_ = std::make_unique<Spool>();
  strings_ = std::make_unique<SharedStrings>();
  if (!sheet_->open(spoolFolder) || !strings_->open(spoolFolder)) {
    return fail(QStringLiteral("The spool file of the workbook cannot be made in \"%1\": %2")
                    .arg(spoolFolder, sheet_->errorString()));
  }
  if (!password.isEmpty()) {
    rc4_ = std::make_unique<Rc4CryptoApi>(password);
  }
  return true;
}

bool Biff8Workbook::place(int row, int col, const Cell &cell) {
  if (!sheet_) {
    return fail(QStringLiteral("The workbook is not open"));
  }
  if (row >= kMaxRows) {
    return fail(QStringLiteral("The export has more rows than a .xls worksheet can hold (%1)")
                    .arg(grouped(kMaxRows)));
  }
  if (col >= kMaxColumns) {
    return fail(QStringLiteral("The export has more columns than a .xls worksheet can hold (%1)")
                    .arg(kMaxColumns));
  }
  if (row < blockStart_ || col < 0) {
    return fail(QStringLiteral("Row %1 of the workbook is written after a later one").arg(row + 1));
  }
  if (row >= blockStart_ + kRowsPerBlock) {
    if (!flushBlock()) {
      return false;
    }
    blockStart_ = row - row % kRowsPerBlock;
  }
  std::vector<Cell> &cells = rows_[size_t(row - blockStart_)];
  Cell c = cell;
  c.col = quint16(col);
  if (cells.empty() || cells.back().col < col) {
    cells.push_back(c);
  } else {
    auto it = std::lower_bound(cells.begin(), cells.end(), col,
                               [](const Cell &a, int k) { return a.col < k; });
    if (it != cells.end() && it->col == col) {
      *it = c; // written again: the last value holds
    } else {
      cells.insert(it, c);
    }
  }
  firstRow_ = firstRow_ < 0 ? row : qMin(firstRow_, row);
  lastRow_ = qMax(lastRow_, row);
  firstCol_ = firstCol_ < 0 ? col : qMin(firstCol_, col);
  lastCol_ = qMax(lastCol_, col);
  return true;
}

bool Biff8Workbook::number(int row, int col, double value, Style style) {
  Cell c{};
  c.style = style;
  if (std::isfinite(value)) {
    c.kind = ckNumber;
    c.number = value;
  } else {
    c.kind = ckError;
    c.sst = 0x24; // #NUM!
  }
  return place(row, col, c);
}

bool Biff8Workbook::text(int row, int col, const QString &value, Style style) {
  if (value.size() > kMaxTextLength) {
    return fail(QStringLiteral("A text of %1 characters in row %2, column %3 is longer than a "
                               ".xls cell can hold (%4)")
                    .arg(grouped(int(value.size())))
                    .arg(row + 1)
                    .arg(col + 1)
                    .arg(grouped(kMaxTextLength)));
  }
  if (value.isEmpty()) {
    return style == General || blank(row, col, style);
  }
  // The cell's limits first: a refused cell adds no text to the table.
  Cell c{};
  c.kind = ckText;
  c.style = style;
  if (!place(row, col, c)) {
    return false;
  }
  quint32 index = 0;
  if (!strings_->add(value, index)) {
    return spoolFailed(strings_->spool());
  }
  c.sst = index;
  c.col = quint16(col);
  std::vector<Cell> &cells = rows_[size_t(row - blockStart_)];
  auto it = std::lower_bound(cells.begin(), cells.end(), col,
                             [](const Cell &a, int k) { return a.col < k; });
  *it = c;
  return true;
}

bool Biff8Workbook::boolean(int row, int col, bool value, Style style) {
  Cell c{};
  c.kind = ckBoolean;
  c.style = style;
  c.boolean = value;
  return place(row, col, c);
}

bool Biff8Workbook::error(int row, int col, quint8 code, Style style) {
  Cell c{};
  c.kind = ckError;
  c.style = style;
  c.sst = code;
  return place(row, col, c);
}

bool Biff8Workbook::blank(int row, int col, Style style) {
  Cell c{};
  c.kind = ckBlank;
  c.style = style;
  return place(row, col, c);
}

Biff8Workbook::Style Biff8Workbook::addFormat(const CellFormat &format) {
  if (kFirstCellXf + kStyles + int(formats_.size()) >= kMaxXfs) {
    return General;
  }
  formats_.push_back(format);
  return Style(kStyles + formats_.size() - 1);
}

void Biff8Workbook::setRowHeight(int row, int twips) {
  if (row >= 0 && row < kMaxRows && twips > 0) {
    heights_[row] = quint16(qMin(twips, 8192));
  }
}

void Biff8Workbook::mergeCells(int firstRow, int firstCol, int lastRow, int lastCol) {
  if (firstRow < 0 || firstCol < 0 || lastRow >= kMaxRows || lastCol >= kMaxColumns ||
      firstRow > lastRow || firstCol > lastCol) {
    return;
  }
  merged_.push_back({quint16(firstRow), quint16(lastRow), quint16(firstCol), quint16(lastCol)});
}

void Biff8Workbook::setSheetName(const QString &name) {
  if (!name.isEmpty()) {
    sheetName_ = name.left(31);
  }
}

void Biff8Workbook::setColumnWidth(int col, int width, bool hidden) {
  if (col < 0 || col >= kMaxColumns) {
    return;
  }
  if (size_t(col) >= widths_.size()) {
    widths_.resize(size_t(col) + 1, 0);
    hiddenColumns_.resize(size_t(col) + 1, false);
  }
  widths_[size_t(col)] = quint16(qBound(0, width, 0xFFFF));
  hiddenColumns_[size_t(col)] = hidden;
}

// The rows of the block, each with a ROW record, then their cells, then the
// DBCELL record that tells where each row's cells begin.
bool Biff8Workbook::flushBlock() {
  std::vector<quint16> starts;
  int rowsWritten = 0;
  const qint64 blockAt = sheet_->size();
  for (int r = 0; r < kRowsPerBlock; ++r) {
    const std::vector<Cell> &cells = rows_[size_t(r)];
    if (cells.empty()) {
      continue;
    }
    Bytes d;
    d.u16(quint16(blockStart_ + r)).u16(cells.front().col).u16(quint16(cells.back().col + 1));
    const auto height = heights_.find(blockStart_ + r);
    if (height == heights_.end()) {
      d.u16(0x00FF).u16(0).u16(0).u32(0x000F0100);
    } else {
      d.u16(height->second).u16(0).u16(0).u32(0x000F0140); // a height of its own
    }
    sheet_->record(rtRow, d.b);
    ++rowsWritten;
  }
  if (rowsWritten == 0) {
    return true;
  }
  qint64 rowStart = 0;
  qint64 previous = sheet_->size(); // where the second ROW record would be: the first cell
  previous -= 20 * (rowsWritten - 1);
  char cell[16];
  for (int r = 0; r < kRowsPerBlock; ++r) {
    std::vector<Cell> &cells = rows_[size_t(r)];
    if (cells.empty()) {
      continue;
    }
    rowStart = sheet_->size();
    starts.push_back(quint16(rowStart - previous));
    previous = rowStart;
    const quint16 row = quint16(blockStart_ + r);
    for (const Cell &c : cells) {
      qToLittleEndian(row, cell);
      qToLittleEndian(c.col, cell + 2);
      qToLittleEndian(quint16(kFirstCellXf + c.style), cell + 4);
      switch (c.kind) {
      case ckNumber: {
        quint64 bits;
        std::memcpy(&bits, &c.number, 8);
        qToLittleEndian(bits, cell + 6);
        sheet_->record(rtNumber, cell, 14);
        break;
      }
      case ckText:
        qToLittleEndian(c.sst, cell + 6);
        sheet_->record(rtLabelSst, cell, 10);
        break;
      case ckBoolean:
        cell[6] = c.boolean ? 1 : 0;
        cell[7] = 0;
        sheet_->record(rtBoolErr, cell, 8);
        break;
      case ckError:
        cell[6] = char(c.sst);
        cell[7] = 1;
        sheet_->record(rtBoolErr, cell, 8);
        break;
      default:
        sheet_->record(rtBlank, cell, 6);
        break;
      }
    }
    cells.clear();
  }
  Bytes d;
  d.u32(quint32(sheet_->size() - blockAt));
  for (const quint16 s : starts) {
    d.u16(s);
  }
  dbcells_.push_back(quint32(sheet_->size()));
  sheet_->record(rtDbCell, d.b);
  if (sheet_->failed()) {
    return spoolFailed(*sheet_);
  }
  return true;
}

bool Biff8Workbook::spoolFailed(const Spool &spool) {
  if (error_.isEmpty()) {
    systemError_ = spool.systemError();
    failedFile_ = spool.fileName();
    failedSize_ = spool.size();
  }
  return fail(QStringLiteral("The spool file of the workbook cannot be written: ") +
              spool.errorString());
}

bool Biff8Workbook::close() {
  if (!sheet_) {
    return fail(QStringLiteral("The workbook is not open"));
  }
  if (!error_.isEmpty()) {
    return false;
  }
  if (!flushBlock()) {
    return false;
  }
  if (!strings_->finish()) {
    return spoolFailed(strings_->spool());
  }
  if (!sheet_->rewind()) {
    return spoolFailed(*sheet_);
  }

  // The workbook globals up to the shared strings.
  std::vector<QByteArray> globals;
  globals.push_back(bof(0x0005));
  if (rc4_) {
    globals.push_back(record(rtFilePass, rc4_->filePassData()));
  }
  globals.push_back(u16Record(rtInterfaceHdr, 1200));
  globals.push_back(u16Record(rtMms, 0));
  globals.push_back(record(rtInterfaceEnd, QByteArray()));
  {
    Bytes w;
    w.u16(0).u8(0); // no user name
    w.b.append(QByteArray(112 - 3, ' '));
    globals.push_back(record(rtWriteAccess, w.b));
  }
  globals.push_back(u16Record(rtCodePage, 1200));
  globals.push_back(u16Record(rtDsf, 0));
  globals.push_back(u16Record(rtTabId, 1));
  globals.push_back(u16Record(rtFnGroupCount, 14));
  globals.push_back(u16Record(rtWindowProtect, 0));
  globals.push_back(u16Record(rtProtect, 0));
  globals.push_back(u16Record(rtPassword, 0));
  globals.push_back(u16Record(rtProt4Rev, 0));
  globals.push_back(u16Record(rtProt4RevPass, 0));
  globals.push_back(u16Record(rtBackup, 0));
  globals.push_back(u16Record(rtHideObj, 0));
  {
    Bytes w;
    w.u16(0x0168).u16(0x001E).u16(0x3A5C).u16(0x2328).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258);
    globals.push_back(record(rtWindow1, w.b));
  }
  globals.push_back(u16Record(rtDateMode, 0));
  globals.push_back(u16Record(rtPrecision, 1));
  globals.push_back(u16Record(rtRefreshAll, 0));
  globals.push_back(u16Record(rtBookBool, 0));
  // Fonts 0 to 3 plain (there is no font 4), font 5 bold.
  for (int i = 0; i < 4; ++i) {
    globals.push_back(font(false));
  }
  globals.push_back(font(true));
  // The fonts, number formats and palette colours of the workbook's own
  // formats; equal fonts are written once.
  Palette palette;
  std::vector<QByteArray> fonts;
  std::vector<quint16> fontOf;
  std::vector<QByteArray> ownXfs;
  QHash<int, QString> numberFormats;
  for (const CellFormat &f : formats_) {
    const QByteArray r =
        font(f.bold, quint16(qBound(20, int(f.fontSize * 20 + 0.5), 8191)), f.fontName, f.italic,
             f.strike, f.underline, palette.index(f.fontColor, 0x7FFF));
    auto it = std::find(fonts.begin(), fonts.end(), r);
    if (it == fonts.end()) {
      fonts.push_back(r);
      it = fonts.end() - 1;
    }
    // Font 4 does not exist: the fonts after the first four count from 5.
    ownXfs.push_back(xf(quint16(6 + (it - fonts.begin())), f, palette));
    // The built-in formats (below 164) are the reader's own.
    if (!f.numberFormat.isEmpty() && f.numberFormatId >= 164) {
      numberFormats.insert(f.numberFormatId, f.numberFormat);
    }
  }
  globals.insert(globals.end(), fonts.begin(), fonts.end());
  QList<int> ids = numberFormats.keys();
  std::sort(ids.begin(), ids.end());
  for (const int id : ids) {
    globals.push_back(
        record(rtFormat, Bytes().u16(quint16(id)).unicodeText(numberFormats.value(id), true).b));
  }
  // The fifteen style formats and the default cell format, then the cell
  // formats in the order of Style: General, "@" (49), short date (14) and
  // date with time (22), plain and bold.
  globals.push_back(xf(0, 0, true, 0));
  for (int i = 1; i < 15; ++i) {
    globals.push_back(xf(0, 0, true, 0xF4));
  }
  globals.push_back(xf(0, 0, false, 0));
  const struct {
    quint16 font, format;
  } cellFormats[] = {{0, 0}, {5, 0}, {0, 49}, {5, 49}, {0, 14}, {0, 22}, {5, 14}, {5, 22}};
  for (const auto &f : cellFormats) {
    globals.push_back(
        xf(f.font, f.format, false, quint8((f.font ? 0x08 : 0) | (f.format ? 0x04 : 0))));
  }
  globals.insert(globals.end(), ownXfs.begin(), ownXfs.end());
  globals.push_back(record(rtStyle, Bytes().u16(0x8000).u8(0).u8(0xFF).b)); // Normal
  if (palette.changed()) {
    globals.push_back(palette.record());
  }
  globals.push_back(u16Record(rtUsesElfs, 0));
  const size_t boundSheet = globals.size();
  globals.push_back(
      record(rtBoundSheet, Bytes().u32(0).u8(0).u8(0).shortText(sheetName_).b));

  qint64 at = 0;
  for (const QByteArray &r : globals) {
    at += r.size();
  }
  const qint64 sstAt = at;
  const qint64 sheetAt = sstAt + strings_->sizeInStream() + 4; // and the EOF record
  qToLittleEndian(quint32(sheetAt), globals[boundSheet].data() + 4);

  // The sheet up to its cells.
  std::vector<QByteArray> head;
  head.push_back(bof(0x0010));
  const size_t index = head.size();
  const int blocks = int(dbcells_.size());
  head.push_back(record(rtIndex, QByteArray(16 + 4 * blocks, '\0')));
  head.push_back(u16Record(rtCalcMode, 1));
  head.push_back(u16Record(rtCalcCount, 100));
  head.push_back(u16Record(rtRefMode, 1));
  head.push_back(u16Record(rtIteration, 0));
  head.push_back(record(rtDelta, Bytes().f64(0.001).b));
  head.push_back(u16Record(rtPrintHeaders, 0));
  head.push_back(u16Record(rtPrintGridlines, 0));
  head.push_back(u16Record(rtGridSet, 1));
  head.push_back(record(rtGuts, Bytes().u16(0).u16(0).u16(0).u16(0).b));
  head.push_back(record(rtDefaultRowHeight, Bytes().u16(0).u16(0x00FF).b));
  head.push_back(u16Record(rtWsBool, 0x04C1));
  const size_t defColWidth = head.size();
  head.push_back(u16Record(rtDefColWidth, 8));
  for (size_t c = 0; c < widths_.size(); ++c) {
    if (widths_[c] > 0 || hiddenColumns_[c]) {
      // Set by the program; and hidden.
      const quint16 options = hiddenColumns_[c] ? 0x0003 : 0x0002;
      head.push_back(record(rtColInfo, Bytes()
                                           .u16(quint16(c))
                                           .u16(quint16(c))
                                           .u16(widths_[c])
                                           .u16(kDefaultXf)
                                           .u16(options)
                                           .u16(0)
                                           .b));
    }
  }
  {
    Bytes d;
    const bool any = firstRow_ >= 0;
    d.u32(any ? quint32(firstRow_) : 0).u32(any ? quint32(lastRow_ + 1) : 0);
    d.u16(any ? quint16(firstCol_) : 0).u16(any ? quint16(lastCol_ + 1) : 0).u16(0);
    head.push_back(record(rtDimensions, d.b));
  }
  qint64 headSize = 0, defColWidthAt = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    if (i == defColWidth) {
      defColWidthAt = sheetAt + headSize;
    }
    headSize += head[i].size();
  }
  const qint64 cellsAt = sheetAt + headSize;
  {
    Bytes d;
    const bool any = firstRow_ >= 0;
    d.u32(0).u32(any ? quint32(firstRow_) : 0).u32(any ? quint32(lastRow_ + 1) : 0);
    d.u32(quint32(defColWidthAt));
    for (const quint32 p : dbcells_) {
      d.u32(quint32(cellsAt + p));
    }
    head[index] = record(rtIndex, d.b);
  }
  const qint64 total = cellsAt + sheet_->size() + 22 + 4;
  if (total > 0x7FFFFFFF) {
    return fail(QStringLiteral("The export is larger than a .xls workbook can be (2 GB)"));
  }

  CompoundFileWriter file;
  errno = 0;
  if (!file.open(path_) ||
      !file.setRootClassId(QByteArray::fromHex("2008020000000000c000000000000046")) ||
      !file.beginStream(QStringLiteral("Workbook"))) {
    return fail(file.errorString());
  }
  StreamOut out(file, rc4_.get());
  bool ok = true;
  for (const QByteArray &r : globals) {
    ok = ok && out.record(r);
  }
  ok = ok && out.record(record(rtSst, strings_->firstRecord()));
  QByteArray r;
  while (ok && strings_->spool().next(r)) {
    ok = out.record(r);
  }
  ok = ok && out.record(record(rtExtSst, strings_->extSst(quint32(sstAt))));
  ok = ok && out.record(record(rtEof, QByteArray()));
  if (ok && out.position() != sheetAt) {
    file.discard();
    return fail(QStringLiteral("The workbook globals came out at %1 bytes instead of %2")
                    .arg(out.position())
                    .arg(sheetAt));
  }
  for (const QByteArray &h : head) {
    ok = ok && out.record(h);
  }
  while (ok && sheet_->next(r)) {
    ok = out.record(r);
  }
  Bytes w2;
  w2.u16(0x06B6).u16(0).u16(0).u16(0x0040).u16(0).u16(0).u16(0).u32(0);
  ok = ok && out.record(record(rtWindow2, w2.b));
  for (size_t at = 0; at < merged_.size(); at += 1026) {
    const size_t n = qMin<size_t>(1026, merged_.size() - at);
    Bytes m;
    m.u16(quint16(n));
    for (size_t i = at; i < at + n; ++i) {
      m.u16(merged_[i][0]).u16(merged_[i][1]).u16(merged_[i][2]).u16(merged_[i][3]);
    }
    ok = ok && out.record(record(rtMergedCells, m.b));
  }
  ok = ok && out.record(record(rtEof, QByteArray()));
  ok = ok && out.pad() && out.flush();
  if (!ok || out.position() < total || !file.close()) {
    const QString why = file.errorString();
    if (error_.isEmpty()) {
      systemError_ = errno;
      failedFile_ = path_;
      failedSize_ = total;
    }
    file.discard();
    return fail(why.isEmpty() ? QStringLiteral("The workbook \"%1\" cannot be written").arg(path_)
                              : why);
  }
  sheet_.reset();
  strings_.reset();
  return true;
}

} // namespace mdr::excel
