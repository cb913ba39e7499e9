// The older binary Excel template (.xlt): BIFF8 records in the "Workbook"
// stream of a compound file. Its active worksheet's cells (formula cells as
// their last value), cell formats with their fonts, number formats and
// palette colours, column widths, row heights and merged cells are read
// into the same picture of a template the Open XML templates give, for
// every workbook form to start from. What is not BIFF8 (an Excel 5
// template, say) or is encrypted cannot be read here.
#include "exports/ExcelTemplate.h"

#include "platform/excel/CompoundFile.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace mod35ScheduledExports {

namespace {

using mdr::excel::CellColor;
using mdr::excel::CellFormat;

enum : quint16 {
  rtFormula = 0x0006,
  rtEof = 0x000A,
  rtDateMode = 0x0022,
  rtFilePass = 0x002F,
  rtFont = 0x0031,
  rtContinue = 0x003C,
  rtWindow1 = 0x003D,
  rtColInfo = 0x007D,
  rtBoundSheet = 0x0085,
  rtPalette = 0x0092,
  rtMulRk = 0x00BD,
  rtMulBlank = 0x00BE,
  rtXf = 0x00E0,
  rtMergedCells = 0x00E5,
  rtSst = 0x00FC,
  rtLabelSst = 0x00FD,
  rtBlank = 0x0201,
  rtNumber = 0x0203,
  rtLabel = 0x0204,
  rtBoolErr = 0x0205,
  rtString = 0x0207,
  rtRow = 0x0208,
  rtRk = 0x027E,
  rtFormat = 0x041E,
  rtBof = 0x0809,
};

constexpr qint64 kMaxStream = 64 << 20; // a template, not a data file

struct Record {
  quint16 type = 0;
  QByteArray data;
  // The data of the CONTINUE records that follow it.
  std::vector<QByteArray> more;
};

// Past the end of the data these readers answer 0 instead of reading on, so the missing fields of
// a record cut short count as zero.
quint8 u8(const QByteArray &d, qsizetype at) {
  return at < d.size() ? quint8(d[at]) : 0;
}
quint16 u16(const QByteArray &d, qsizetype at) {
  return at + 2 <= d.size() ? qFromLittleEndian<quint16>(d.constData() + at) : 0;
}
quint32 u32(const QByteArray &d, qsizetype at) {
  return at + 4 <= d.size() ? qFromLittleEndian<quint32>(d.constData() + at) : 0;
}
double f64(const QByteArray &d, qsizetype at) {
  if (at + 8 > d.size()) {
    return 0;
  }
  const quint64 bits = qFromLittleEndian<quint64>(d.constData() + at);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// A number packed into 32 bits: bit 0x02 makes the upper 30 bits a signed integer, otherwise they
// are the top of a double whose other bits are 0; bit 0x01 divides by 100. 0xC0E7 is 12345 with
// both bits set, so 123.45; 0x3FF00000 has neither and is 1.0.
double rk(quint32 v) {
  double d;
  if (v & 0x02) {
    d = double(qint32(v) >> 2);
  } else {
    const quint64 bits = quint64(v & 0xFFFFFFFC) << 32;
    std::memcpy(&d, &bits, 8);
  }
  return (v & 0x01) ? d / 100 : d;
}

// Reads the texts of a record and its CONTINUE records: a text's characters
// may go on in the next one, which then begins with their width again.
class TextReader {
public:
  // Keeps pointers into r, which therefore has to outlive the reader and stay unchanged.
  explicit TextReader(const Record &r) {
    parts_.push_back(&r.data);
    for (const QByteArray &m : r.more) {
      parts_.push_back(&m);
    }
  }
  void skip(qint64 n) {
    while (n > 0 && ok()) {
      const qint64 k = qMin<qint64>(n, part().size() - at_);
      at_ += k;
      n -= k;
      next();
    }
  }
  quint8 byte() {
    // Moves on before reading, so a number may be split between two records; past the end each
    // byte is 0.
    next();
    if (!ok()) {
      return 0;
    }
    return quint8(part()[at_++]);
  }
  quint16 word() {
    const quint16 lo = byte();
    return quint16(lo | byte() << 8);
  }
  quint32 dword() {
    const quint32 lo = word();
    return lo | quint32(word()) << 16;
  }
  // A text with its length given: cch characters, then its runs and
  // phonetic data when it has them.
  QString text(int cch, bool lengthOnly = false) {
    // The first byte holds the flags: 0x01 two-byte characters, 0x08 formatting runs, 0x04
    // phonetic data. lengthOnly, set for the texts outside the shared table, ignores the last two.
    // The sizes of runs and phonetic data stand before the characters but the data itself after
    // them, so the sizes are read here and the data is skipped at the end.
    quint8 flags = byte();
    quint16 runs = 0;
    quint32 extra = 0;
    if (!lengthOnly) {
      if (flags & 0x08) {
        runs = word();
      }
      if (flags & 0x04) {
        extra = dword();
      }
    }
    QString t;
    t.reserve(cch);
    while (int(t.size()) < cch && ok()) {
      if (at_ >= part().size()) {
        // The characters go on in the next CONTINUE record that holds
        // anything: an empty one does not even hold their width.
        do {
          ++index_;
        } while (ok() && part().isEmpty());
        at_ = 0;
        if (!ok()) {
          break;
        }
        // Only the width may change between parts: a text can go on in single bytes after two-byte
        // characters, so this bit is replaced and the other flags stay.
        flags = quint8((flags & ~0x01) | (quint8(part()[at_++]) & 0x01));
        continue;
      }
      if (flags & 0x01) {
        if (at_ + 2 > part().size()) {
          at_ = part().size();
          continue;
        }
        t += QChar(qFromLittleEndian<quint16>(part().constData() + at_));
        at_ += 2;
      } else {
        t += QChar(char16_t(quint8(part()[at_++])));
      }
    }
    // A run takes 4 bytes. Without this skip the next text of the shared table would be read from
    // the middle of this one's data.
    skip(qint64(runs) * 4 + extra);
    return t;
  }
  bool ok() const { return index_ < parts_.size(); }

private:
  const QByteArray &part() const { return *parts_[index_]; }
  void next() {
    while (ok() && at_ >= part().size()) {
      ++index_;
      at_ = 0;
    }
  }
  std::vector<const QByteArray *> parts_;
  size_t index_ = 0;
  qsizetype at_ = 0;
};

class XltReader {
public:
  explicit XltReader(const QByteArray &stream) : s_(stream) {}

  bool read(TemplateCells &out, QString &why) {
    // The workbook's own records come first because the sheet depends on them: they give its
    // offset, and its cells refer to their texts and formats by number.
    if (!globals(why)) {
      return false;
    }
    // The active sheet when it is a worksheet, else the first worksheet.
    const Sheet *sheet = nullptr;
    if (active_ < sheets_.size() && sheets_[active_].worksheet) {
      sheet = &sheets_[active_];
    }
    for (size_t i = 0; !sheet && i < sheets_.size(); ++i) {
      if (sheets_[i].worksheet) {
        sheet = &sheets_[i];
      }
    }
    if (!sheet) {
      why = QStringLiteral("no worksheet");
      return false;
    }
    out.sheetName = mdr::excel::BoundedSheetName(sheet->name);
    // One entry for each XF record and in the same order, so that the XF number in a cell record
    // serves as the index into out.formats.
    for (const Xf &x : xfs_) {
      out.formats.push_back(mdr::excel::Bounded(format(x)));
    }
    return cells(sheet->at, out, why);
  }

private:
  struct Sheet {
    quint32 at;
    bool worksheet;
    QString name;
  };
  struct Xf {
    QByteArray data;
  };

  // The record at pos_, with its CONTINUE records; false at the end.
  bool next(Record &r) {
    if (pos_ + 4 > s_.size()) {
      return false;
    }
    r.type = u16(s_, pos_);
    const quint16 n = u16(s_, pos_ + 2);
    // mid gives what is left when the length points past the end; pos_ then lies beyond the stream
    // and the next call returns false.
    r.data = s_.mid(pos_ + 4, n);
    pos_ += 4 + n;
    r.more.clear();
    while (pos_ + 4 <= s_.size() && u16(s_, pos_) == rtContinue) {
      const quint16 m = u16(s_, pos_ + 2);
      r.more.push_back(s_.mid(pos_ + 4, m));
      pos_ += 4 + m;
    }
    return true;
  }

  bool globals(QString &why) {
    Record r;
    if (!next(r) || r.type != rtBof || u16(r.data, 0) != 0x0600 || u16(r.data, 2) != 0x0005) {
      why = QStringLiteral("not an Excel 97-2003 workbook");
      return false;
    }
    int font = 0;
    while (next(r) && r.type != rtEof) {
      switch (r.type) {
      case rtFilePass:
        why = QStringLiteral("it is protected by a password");
        return false;
      case rtDateMode:
        // Its day numbers would mean other days among the export's.
        if (u16(r.data, 0) == 1) {
          why = QStringLiteral("it counts its dates from 1904");
          return false;
        }
        break;
      case rtFont:
        // The fifth FONT record is therefore stored as 5, and the font numbers in the cell formats
        // can be looked up unchanged.
        fonts_[font == 4 ? ++font : font] = r.data; // there is no font 4
        ++font;
        break;
      case rtFormat: {
        TextReader t(r);
        t.skip(2);
        const int cch = t.word();
        formats_[u16(r.data, 0)] = t.text(cch, true);
        break;
      }
      case rtXf:
        xfs_.push_back({r.data});
        break;
      case rtPalette: {
        // A colour takes 4 bytes: red, green, blue and one unused. Those a short record leaves out
        // keep their default.
        const int n = qMin<int>(u16(r.data, 0), 56);
        for (int i = 0; i < n; ++i) {
          const qsizetype at = 2 + 4 * i;
          if (at + 3 <= r.data.size()) {
            palette_[size_t(i)] = quint32(quint8(r.data[at])) << 16 |
                                  quint32(quint8(r.data[at + 1])) << 8 | quint8(r.data[at + 2]);
          }
        }
        break;
      }
      case rtWindow1:
        active_ = u16(r.data, 10);
        break;
      case rtBoundSheet: {
        TextReader t(r);
        t.skip(6);
        const int cch = t.byte();
        // Byte 5 is the kind of sheet, 0 for a worksheet. The other kinds stay in the list because
        // active_ counts them too.
        sheets_.push_back({u32(r.data, 0), u8(r.data, 5) == 0, t.text(cch, true)});
        break;
      }
      case rtSst: {
        TextReader t(r);
        t.skip(4);
        const quint32 unique = t.dword();
        // The count comes from the file, so the loop also ends when the data does.
        for (quint32 i = 0; i < unique && t.ok(); ++i) {
          const int cch = t.word();
          strings_.push_back(t.text(cch));
        }
        break;
      }
      default:
        break;
      }
    }
    return true;
  }

  CellColor color(quint16 icv) const {
    CellColor c;
    // Indexes 0 to 7 are fixed colours and 8 to 63 the workbook's palette, so 10 is palette_[2].
    // Higher ones name system colours and leave c as it was made.
    if (icv < 8) {
      c.automatic = false;
      c.rgb = mdr::excel::DefaultPalette()[icv];
    } else if (icv < 64) {
      c.automatic = false;
      c.rgb = palette_[icv - 8];
    }
    return c;
  }

  CellFormat format(const Xf &x) const {
    const QByteArray &d = x.data;
    CellFormat f;
    const auto font = fonts_.find(u16(d, 0));
    if (font != fonts_.end()) {
      const QByteArray &fd = font->second;
      f.fontSize = u16(fd, 0) / 20.0;
      const quint16 options = u16(fd, 2);
      f.italic = options & 0x02;
      f.strike = options & 0x08;
      f.fontColor = color(u16(fd, 4));
      f.bold = u16(fd, 6) >= 700;
      f.underline = quint8(u8(fd, 10));
      Record name;
      // The name begins with its flags byte at 15, its length standing at 14; it is wrapped in a
      // record of its own so that TextReader can read it.
      name.data = fd.mid(15);
      TextReader t(name);
      const QString n = t.text(quint8(u8(fd, 14)), true);
      if (!n.isEmpty()) {
        f.fontName = n;
      }
    }
    const quint16 id = u16(d, 2);
    f.numberFormatId = id;
    if (const auto it = formats_.find(id); it != formats_.end()) {
      f.numberFormat = it->second;
    }
    const quint8 align = quint8(u8(d, 6));
    f.horizontal = align & 0x07;
    f.wrap = align & 0x08;
    f.vertical = (align >> 4) & 0x07;
    f.rotation = quint8(u8(d, 7));
    f.indent = quint8(u8(d, 8)) & 0x0F;
    // The four line styles take 4 bits each at the bottom of b1, the colours 7 bits each above
    // them and in b2. With b1 = 0x00401021 left is style 1, right 2, top 0, bottom 1, and the left
    // colour is 0x40 = 64. side masks its arguments, so the shifts may leave higher bits.
    const quint32 b1 = u32(d, 10), b2 = u32(d, 14);
    auto side = [this](quint32 style, quint32 icv) {
      mdr::excel::CellBorder b;
      b.style = quint8(style & 0x0F);
      b.color = color(quint16(icv & 0x7F));
      return b;
    };
    f.left = side(b1, b1 >> 16);
    f.right = side(b1 >> 4, b1 >> 23);
    f.top = side(b1 >> 8, b2);
    f.bottom = side(b1 >> 12, b2 >> 7);
    f.pattern = quint8((b2 >> 26) & 0x3F);
    const quint16 fill = u16(d, 18);
    f.patternColor = color(fill & 0x7F);
    f.backgroundColor = color((fill >> 7) & 0x7F);
    return f;
  }

  void add(TemplateCells &out, int row, int col, TemplateCell::Kind kind, double number,
           const QString &text, int xf) {
    // An XF number outside the list falls back to the first format. A blank cell is there for its
    // format alone, so one with the first format says nothing and is left out.
    const int format = xf >= 0 && size_t(xf) < xfs_.size() ? xf : 0;
    if (col >= Biff8Columns || (kind == TemplateCell::Blank && format == 0)) {
      return;
    }
    // A BIFF8 text may be longer than a cell holds.
    out.cells.push_back({row, col, kind, number, text.left(ExcelSheet::kMaxTextLength), format});
  }

  bool cells(quint32 at, TemplateCells &out, QString &why) {
    if (at >= quint32(s_.size())) {
      why = QStringLiteral("the worksheet lies outside the workbook");
      return false;
    }
    pos_ = at;
    Record r;
    if (!next(r) || r.type != rtBof) {
      why = QStringLiteral("the worksheet cannot be found");
      return false;
    }
    // A formula's text result follows in a STRING record.
    int pendingRow = -1, pendingCol = -1, pendingXf = 0;
    while (next(r) && r.type != rtEof) {
      const QByteArray &d = r.data;
      // These fields fit the cell records. In a column record the same bytes are the first and
      // last column, so row is a column there.
      const int row = u16(d, 0), col = u16(d, 2), xf = u16(d, 4);
      switch (r.type) {
      case rtNumber:
        add(out, row, col, TemplateCell::Number, f64(d, 6), QString(), xf);
        break;
      case rtRk:
        add(out, row, col, TemplateCell::Number, rk(u32(d, 6)), QString(), xf);
        break;
      case rtMulRk: {
        // Row and first column take 4 bytes, the last column 2 at the end, and each cell 6 between
        // them: 24 bytes hold (24 - 6) / 6 = 3 cells. A record under 6 bytes gives none.
        const int n = int(d.size() - 6) / 6;
        for (int i = 0; i < n; ++i) {
          add(out, row, col + i, TemplateCell::Number, rk(u32(d, 4 + 6 * i + 2)), QString(),
              u16(d, 4 + 6 * i));
        }
        break;
      }
      case rtLabelSst: {
        const quint32 i = u32(d, 6);
        add(out, row, col, TemplateCell::Text, 0, i < strings_.size() ? strings_[i] : QString(),
            xf);
        break;
      }
      case rtLabel: {
        TextReader t(r);
        t.skip(6);
        const int cch = t.word();
        add(out, row, col, TemplateCell::Text, 0, t.text(cch, true), xf);
        break;
      }
      case rtBoolErr:
        add(out, row, col, u8(d, 7) ? TemplateCell::Error : TemplateCell::Boolean,
            quint8(u8(d, 6)), QString(), xf);
        break;
      case rtBlank:
        add(out, row, col, TemplateCell::Blank, 0, QString(), xf);
        break;
      case rtMulBlank: {
        const int n = int(d.size() - 6) / 2;
        for (int i = 0; i < n; ++i) {
          add(out, row, col + i, TemplateCell::Blank, 0, QString(), u16(d, 4 + 2 * i));
        }
        break;
      }
      case rtFormula:
        // The result takes the 8 bytes from 6 on. 0xFFFF in the last two marks something other
        // than a number, and byte 6 tells which: 0 a text, 1 a boolean, 2 an error, else an empty
        // result. Byte 8 then holds the boolean or the error code.
        if (u16(d, 12) != 0xFFFF) {
          add(out, row, col, TemplateCell::Number, f64(d, 6), QString(), xf);
        } else if (u8(d, 6) == 0) {
          pendingRow = row;
          pendingCol = col;
          pendingXf = xf;
        } else if (u8(d, 6) == 1) {
          add(out, row, col, TemplateCell::Boolean, quint8(u8(d, 8)) ? 1 : 0, QString(), xf);
        } else if (u8(d, 6) == 2) {
          add(out, row, col, TemplateCell::Error, quint8(u8(d, 8)), QString(), xf);
        } else {
          add(out, row, col, TemplateCell::Blank, 0, QString(), xf);
        }
        break;
      case rtString:
        // The text waits for its record instead of being read at once, as other records may lie
        // between the two. A STRING record with no formula waiting is ignored.
        if (pendingRow >= 0) {
          TextReader t(r);
          const int cch = t.word();
          add(out, pendingRow, pendingCol, TemplateCell::Text, 0, t.text(cch, true), pendingXf);
          pendingRow = -1;
        }
        break;
      case rtRow:
        // Only a height set for the row itself is carried. It is in twips, so 300 gives 15 points.
        if (u32(d, 12) & 0x40) {
          out.rowHeights[row] = *mdr::excel::BoundedRowHeight((u16(d, 6) & 0x7FFF) / 20.0);
        }
        break;
      case rtColInfo: {
        const int last = qMin<int>(u16(d, 2), Biff8Columns - 1);
        if (row <= last) {
          // The options' lowest bit: hidden.
          const bool hidden = (u16(d, 8) & 0x0001) != 0;
          out.columns.push_back(
              {row, last, *mdr::excel::BoundedColumnWidth(u16(d, 4) / 256.0), hidden});
        }
        break;
      }
      case rtMergedCells: {
        const int n = qMin<int>(u16(d, 0), int(d.size() - 2) / 8);
        for (int i = 0; i < n; ++i) {
          const qsizetype a = 2 + 8 * i;
          // The record stores first row, last row, first column, last column, while Range takes
          // both first values before the last ones; hence offset 4 is read before 2.
          const TemplateCells::Range m{u16(d, a), u16(d, a + 4), u16(d, a + 2), u16(d, a + 6)};
          if (m.firstRow <= m.lastRow && m.firstCol <= m.lastCol && m.lastCol < Biff8Columns) {
            out.merged.push_back(m);
          }
        }
        break;
      }
      default:
        break;
      }
    }
    // Writers that build a sheet row by row need the cells in this order, which the file does not
    // have to keep. The sort is stable, so two records for one cell stay in the order they were
    // read.
    std::stable_sort(out.cells.begin(), out.cells.end(),
                     [](const TemplateCell &a, const TemplateCell &b) {
                       return a.row != b.row ? a.row < b.row : a.col < b.col;
                     });
    return true;
  }

  static constexpr int Biff8Columns = 256;
  const QByteArray &s_;
  qsizetype pos_ = 0;
  std::map<int, QByteArray> fonts_;
  std::map<int, QString> formats_;
  std::vector<Xf> xfs_;
  // Starts with Excel's default colours, as a workbook that changes none need not have a PALETTE
  // record.
  std::array<quint32, 56> palette_ = [] {
    std::array<quint32, 56> p{};
    std::copy(mdr::excel::DefaultPalette(), mdr::excel::DefaultPalette() + 56, p.begin());
    return p;
  }();
  size_t active_ = 0;
  std::vector<Sheet> sheets_;
  std::vector<QString> strings_;
};

} // namespace

std::shared_ptr<const TemplateCells> ReadXltCells(const QString &templatePath, QString &why) {
  QByteArray stream;
  if (!mdr::excel::ReadCompoundStream(templatePath, QStringLiteral("Workbook"), kMaxStream, stream,
                                      why)) {
    return nullptr;
  }
  auto out = std::make_shared<TemplateCells>();
  XltReader reader(stream);
  // A failure drops what was read so far and leaves its cause in why. stream has to outlive the
  // reader, which keeps a reference to it.
  if (!reader.read(*out, why)) {
    return nullptr;
  }
  return out;
}

} // namespace mod35ScheduledExports
