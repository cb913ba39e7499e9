// The binary Open XML workbook (.xlsb): the worksheet's records are
// streamed to a scratch file row by row (one row is held while it is
// written, for its column span), then the sheet part is put together
// behind its dimension and column widths and packed with the workbook, the
// styles and the package's relationships. Texts are stored in their cells,
// not in a shared string table, so memory stays flat in the rows. A
// template's cells are carried with their formats; its formats are added to
// the writer's own as cells first use them.
#include "exports/ExcelPackage.h"
#include "exports/ExcelSheet.h"
#include "exports/ExportWriterFrame.h"

#include "core/Variant.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <cstring>

namespace mod35ScheduledExports {

using writerframe::FileNotWritten;

namespace {

// Record types of the binary workbook.
enum Record : int {
  RowHdr = 0,
  CellBlank = 1,
  CellError = 3,
  CellBool = 4,
  CellReal = 5,
  CellSt = 6,
  Font = 43,
  Fmt = 44,
  Fill = 45,
  Border = 46,
  XF = 47,
  StyleRec = 48,
  ColInfo = 60,
  BeginSheet = 129,
  EndSheet = 130,
  BeginBook = 131,
  EndBook = 132,
  BeginBundleShs = 143,
  EndBundleShs = 144,
  BeginSheetData = 145,
  EndSheetData = 146,
  WsDim = 148,
  BundleSh = 156,
  MergeCell = 176,
  BeginMergeCells = 177,
  EndMergeCells = 178,
  BeginStyleSheet = 278,
  EndStyleSheet = 279,
  BeginFmts = 615,
  EndFmts = 616,
  BeginColInfos = 390,
  EndColInfos = 391,
  BeginFills = 603,
  EndFills = 604,
  BeginFonts = 611,
  EndFonts = 612,
  BeginBorders = 613,
  EndBorders = 614,
  BeginCellXFs = 617,
  EndCellXFs = 618,
  BeginStyles = 619,
  EndStyles = 620,
  BeginCellStyleXFs = 626,
  EndCellStyleXFs = 627,
};

// Little-endian record writing into a byte buffer.
class Records {
public:
  QByteArray bytes;

  template <typename T> void put(T v) { bytes.append(reinterpret_cast<const char *>(&v), sizeof v); }

  // Writes a record's header; the caller must then append exactly size bytes, as a reader finds
  // the next record by that count alone. A type from 128 on is split into its low 7 bits, with the
  // top bit set, and the rest: BeginSheet, 129, becomes 0x81 0x01.
  void begin(int type, quint32 size) {
    if (type < 0x80) {
      u8(quint8(type));
    } else {
      u8(quint8(0x80 | (type & 0x7F)));
      u8(quint8(type >> 7));
    }
    // The size goes out in groups of 7 bits, lowest first, the top bit saying that another group
    // follows: 300 becomes 0xAC 0x02. The loop runs at least once, so a size of 0 still yields its
    // one byte.
    do {
      quint8 b = size & 0x7F;
      size >>= 7;
      if (size) {
        b |= 0x80;
      }
      u8(b);
    } while (size);
  }
  void empty(int type) { begin(type, 0); }
  void u8(quint8 v) { bytes.append(char(v)); }
  void u16(quint16 v) { put(qToLittleEndian(v)); }
  void u32(quint32 v) { put(qToLittleEndian(v)); }
  void f64(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    put(qToLittleEndian(bits));
  }
  void zeros(int n) { bytes.append(n, '\0'); }
  static quint32 wideSize(const QString &s) { return 4 + 2 * quint32(s.size()); }
  void wide(const QString &s) {
    u32(quint32(s.size()));
    const qsizetype at = bytes.size();
    bytes.resize(at + 2 * s.size());
    qToLittleEndian<quint16>(s.utf16(), s.size(), bytes.data() + at);
  }
  // Each form of a colour fills 8 bytes, which the fixed sizes of the font, fill and border
  // records count on. rgb is taken as 0xRRGGBB, so 0x336699 goes out as 0x33, 0x66, 0x99, then
  // 0xFF for opaque.
  void color(const mdr::excel::CellColor &c) {
    if (c.automatic) {
      color();
      return;
    }
    u8(0x05); // valid, RGB
    u8(0);
    u16(0);
    u8(quint8(c.rgb >> 16));
    u8(quint8(c.rgb >> 8));
    u8(quint8(c.rgb));
    u8(0xFF);
  }
  // A colour: automatic, or one of the indexed system colours.
  void color(int index = -1) {
    if (index < 0) {
      u8(0x01);
      zeros(7);
    } else {
      u8(0x03);
      u8(quint8(index));
      zeros(2);
      u8(0);
      u8(0);
      u8(0);
      u8(0xFF);
    }
  }
};

QByteArray utf8(const char *text) {
  return QByteArray(text);
}

// Cells gather in cells_ until their row ends; endRow puts the row's header and cells into out_,
// flushBody moves out_ to body_, and writeSheetPart copies body_ into sheet_ between head and
// tail. The stages exist because a row's header needs the row's columns and the head needs the
// extent of the whole sheet. Cells have to arrive row by row, with ascending columns.
class XlsbSheet : public ExcelSheet {
public:
  XlsbSheet(const QString &path, const QString &tempFolder)
      : path_(path), body_(tempFolder + QStringLiteral("/xlsb-body-XXXXXX")),
        sheet_(tempFolder + QStringLiteral("/xlsb-sheet-XXXXXX")) {
    // Opened at once, so a work folder that takes no files fails before a row is written; sheet_
    // is opened only when the rows are complete.
    if (!body_.open()) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + body_.fileTemplate() +
                                     QStringLiteral(": ") + body_.errorString());
    }
  }

  void close() override {
    // The order counts: any cell finishTemplate still puts joins the held row, endRow completes
    // that row in out_, and flushBody brings out_ to the file before writeSheetPart reads it back.
    finishTemplate();
    endRow();
    flushBody();
    // write may only have filled Qt's buffer, so a full disk can first show in this flush. errno
    // is cleared so that an older error is not reported as its cause.
    errno = 0;
    if (!body_.flush() || body_.error() != QFile::NoError) {
      bodyFailed(errno);
    }
    writeSheetPart();
    // A workbook already at this path is removed only now, when the sheet part is complete, so a
    // failure in the scratch files leaves it in place.
    QFile::remove(path_);
    ExcelPackage package(path_, ExcelPackage::Create);
    package.put(QStringLiteral("[Content_Types].xml"), contentTypes());
    package.put(QStringLiteral("_rels/.rels"), packageRelationships());
    package.put(QStringLiteral("xl/workbook.bin"),
                workbookPart(templateCells() && !templateCells()->sheetName.isEmpty()
                                 ? templateCells()->sheetName
                                 : QStringLiteral("Sheet1")));
    package.put(QStringLiteral("xl/_rels/workbook.bin.rels"), workbookRelationships());
    package.put(QStringLiteral("xl/styles.bin"), stylesPart());
    // The records repeat a great deal: the fastest deflate level packs them
    // still smaller than the .xlsx's XML, in a third of the time.
    package.putFile(QStringLiteral("xl/worksheets/sheet1.bin"), sheet_.fileName(), 1);
    package.close();
  }

protected:
  void startFrom(std::shared_ptr<const TemplateCells> cells) override {
    ExcelSheet::startFrom(cells);
    // -1 marks a format no cell has used yet. Until this has run the list is empty and xfOf
    // answers Plain for any template format.
    formatXf_.assign(cells->formats.size(), -1);
  }

  void putText(int row, int col, const QString &value, Style style, int templateFormat) override {
    // An empty plain text leaves no cell at all unless a template format belongs there; an empty
    // text in another style is still written, as a text cell of length 0.
    if (value.isEmpty() && style == Plain) {
      if (templateFormat >= 0) {
        // Emptied: the template's cell keeps its format only.
        cell(row, col, CellBlank, 8, xfOf(templateFormat));
      }
      return;
    }
    cell(row, col, CellSt, 8 + Records::wideSize(value), xfOf(style, templateFormat));
    cells_.wide(value);
  }
  void putNumber(int row, int col, double value, Style style, int templateFormat) override {
    cell(row, col, CellReal, 16, xfOf(style, templateFormat));
    cells_.f64(value);
  }
  void putBoolean(int row, int col, bool value, int templateFormat) override {
    cell(row, col, CellBool, 9, xfOf(Plain, templateFormat));
    cells_.u8(value ? 1 : 0);
  }
  void putTemplateCell(const TemplateCell &c) override {
    const quint32 xf = xfOf(c.format);
    switch (c.kind) {
    case TemplateCell::Number:
      cell(c.row, c.col, CellReal, 16, xf);
      cells_.f64(c.number);
      break;
    case TemplateCell::Text:
      if (c.text.isEmpty()) {
        cell(c.row, c.col, CellBlank, 8, xf);
      } else {
        cell(c.row, c.col, CellSt, 8 + Records::wideSize(c.text), xf);
        cells_.wide(c.text);
      }
      break;
    case TemplateCell::Boolean:
      cell(c.row, c.col, CellBool, 9, xf);
      cells_.u8(c.number != 0 ? 1 : 0);
      break;
    case TemplateCell::Error:
      cell(c.row, c.col, CellError, 9, xf);
      cells_.u8(quint8(c.number));
      break;
    case TemplateCell::Blank:
      cell(c.row, c.col, CellBlank, 8, xf);
      break;
    }
  }

private:
  // Only a plain value takes the template's format; a style of the export's own replaces it. Such
  // a style is itself the index of its cell format, as stylesPart writes those first and in the
  // order of Style.
  quint32 xfOf(Style style, int templateFormat) {
    return style == Plain && templateFormat >= 0 ? xfOf(templateFormat) : quint32(style);
  }
  // The template's format as one of the workbook's, added when first used;
  // under General with the number format General.
  quint32 xfOf(int templateFormat) {
    if (templateFormat < 0 || size_t(templateFormat) >= formatXf_.size()) {
      return Plain;
    }
    int &xf = formatXf_[size_t(templateFormat)];
    if (xf < 0) {
      // The index is taken before the format is added, so it names the place the format gets
      // behind the writer's own: with six of those the first template format used becomes 6, the
      // next 7. stylesPart relies on formats_ keeping this order.
      xf = int(StyleCount + formats_.size());
      formats_.push_back(templateCellFormat(templateFormat));
    }
    return quint32(xf);
  }

  // Starts a cell and leaves its value to the caller, who must append it before another cell
  // begins. A new row number closes the held row first. rowLast_ and lastRow_ simply take the
  // latest cell, and a row that came back later would get a second header, so the ascending order
  // matters.
  void cell(int row, int col, int type, quint32 size, quint32 style) {
    if (row != row_) {
      endRow();
      row_ = row;
      rowFirst_ = col;
    }
    rowLast_ = col;
    if (firstRow_ < 0) {
      firstRow_ = row;
    }
    lastRow_ = row;
    firstCol_ = firstCol_ < 0 ? col : qMin(firstCol_, col);
    lastCol_ = qMax(lastCol_, col);
    cells_.begin(type, size);
    cells_.u32(quint32(col));
    cells_.u32(style); // the cell format, 24 bits, then no phonetic guide
  }

  // The held row: its header with the span of its columns, then its cells.
  void endRow() {
    if (row_ < 0) {
      return;
    }
    // One span per block of 1,024 columns that holds cells.
    QList<QPair<int, int>> spans;
    // A row filled from column 1000 to 3000 gives the spans 1000-1023, 1024-2047 and 2048-3000,
    // and its header is 17 + 8 * 3 = 41 bytes long.
    for (int block = rowFirst_ / 1024; block <= rowLast_ / 1024; ++block) {
      spans << qMakePair(qMax(rowFirst_, block * 1024), qMin(rowLast_, block * 1024 + 1023));
    }
    Records &r = out_;
    r.begin(RowHdr, 17 + 8 * quint32(spans.size()));
    r.u32(quint32(row_));
    r.u32(0); // row format
    const TemplateCells *t = templateCells();
    const auto height = t ? t->rowHeights.find(row_) : std::map<int, double>::const_iterator();
    // t is tested before height is compared: without a template, height is an iterator of no map.
    // Points become twips, twenty to a point, so 12.75 points are stored as 255; the result is
    // held between 1 and 8192.
    if (t && height != t->rowHeights.end()) {
      r.u16(quint16(qBound(1L, std::lround(height->second * 20), 8192L)));
      r.u8(0);
      r.u8(0x20); // a height of its own
    } else {
      r.u16(300); // height in twips (15 points)
      r.u8(0);
      r.u8(0);
    }
    r.u8(0);
    r.u32(quint32(spans.size()));
    for (const auto &s : spans) {
      r.u32(quint32(s.first));
      r.u32(quint32(s.second));
    }
    r.bytes.append(cells_.bytes);
    cells_.bytes.clear();
    row_ = -1;
    // Rows collect to just over 64 KiB before they go to the file, which spares a write for each
    // row and still bounds the memory they take.
    if (r.bytes.size() > (1 << 16)) {
      flushBody();
    }
  }

  void flushBody() {
    if (!out_.bytes.isEmpty()) {
      errno = 0;
      if (body_.write(out_.bytes) != out_.bytes.size()) {
        bodyFailed(errno);
      }
      bodyBytes_ += out_.bytes.size();
      out_.bytes.clear();
    }
  }
  // The rows' scratch file (in the work folder) refused a write.
  [[noreturn]] void bodyFailed(int error) {
    // This call has to throw, since the function is marked as not returning; flushBody and close
    // count on not going on after it.
    FileNotWritten(QStringLiteral("The workbook"), path_, error, body_.errorString(),
                   bodyBytes_ + out_.bytes.size(), QFileInfo(body_.fileName()).absolutePath());
  }

  // The sheet part: its dimension and widths ahead of the streamed rows.
  void writeSheetPart() {
    if (!sheet_.open()) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + sheet_.fileTemplate() +
                                     QStringLiteral(": ") + sheet_.errorString());
    }
    Records head;
    head.empty(BeginSheet);
    head.begin(WsDim, 16);
    // A sheet without cells still has -1 in all four, which becomes the single cell at row 0,
    // column 0.
    head.u32(quint32(qMax(firstRow_, 0)));
    head.u32(quint32(qMax(lastRow_, 0)));
    head.u32(quint32(qMax(firstCol_, 0)));
    head.u32(quint32(qMax(lastCol_, 0)));
    // The template's widths, then those fitted to the written cells, a
    // range of columns as one record.
    const ColumnSpans<ColumnLook> columns = columnLooks();
    if (!columns.empty()) {
      head.empty(BeginColInfos);
    }
    columns.forEachRun([&](int first, int last, const ColumnLook &look) {
      head.begin(ColInfo, 18);
      head.u32(quint32(first));
      head.u32(quint32(last));
      head.u32(quint32(look.width * 256)); // in 1/256 of a character
      head.u32(0);
      // Set by the writer, not Excel's default; and hidden.
      head.u16(look.hidden ? 0x0003 : 0x0002);
    });
    if (!columns.empty()) {
      head.empty(EndColInfos);
    }
    head.empty(BeginSheetData);
    // Merged cells belong after the sheet data and before the sheet's end, so they wait in a
    // buffer of their own until the rows are copied.
    Records tail;
    tail.empty(EndSheetData);
    if (const TemplateCells *t = templateCells(); t && !t->merged.empty()) {
      tail.begin(BeginMergeCells, 4);
      tail.u32(quint32(t->merged.size()));
      for (const TemplateCells::Range &m : t->merged) {
        tail.begin(MergeCell, 16);
        tail.u32(quint32(m.firstRow));
        tail.u32(quint32(m.lastRow));
        tail.u32(quint32(m.firstCol));
        tail.u32(quint32(m.lastCol));
      }
      tail.empty(EndMergeCells);
    }
    tail.empty(EndSheet);
    errno = 0;
    bool ok = sheet_.write(head.bytes) == head.bytes.size();
    // body_ stands at its end after the last write and has to be rewound. It is copied 1 MiB at a
    // time; an empty chunk before the end means the read failed, and taking it for success would
    // repeat the loop without progress.
    body_.seek(0);
    while (ok && !body_.atEnd()) {
      const QByteArray chunk = body_.read(1 << 20);
      ok = !chunk.isEmpty() && sheet_.write(chunk) == chunk.size();
    }
    ok = ok && sheet_.write(tail.bytes) == tail.bytes.size() && sheet_.flush();
    // Kept before body_ is closed and removed, as those calls may change errno.
    const int error = errno;
    body_.close();
    body_.remove();
    if (!ok) {
      FileNotWritten(QStringLiteral("The workbook"), path_, error, sheet_.errorString(),
                     bodyBytes_ + head.bytes.size() + tail.bytes.size(),
                     QFileInfo(sheet_.fileName()).absolutePath());
    }
    // Closing keeps the file on disk under its name, for putFile to read in close; it is deleted
    // when the QTemporaryFile is destroyed.
    sheet_.close();
  }

  static QByteArray contentTypes() {
    // The extension bin stands for the workbook itself; the sheet and the styles share that
    // extension and need an override each. Another .bin part without one would be taken for a
    // workbook.
    return utf8(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"bin\" "
        "ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/>"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.bin\" "
        "ContentType=\"application/vnd.ms-excel.worksheet\"/>"
        "<Override PartName=\"/xl/styles.bin\" ContentType=\"application/vnd.ms-excel.styles\"/>"
        "</Types>");
  }

  static QByteArray packageRelationships() {
    return utf8("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.bin\"/>"
                "</Relationships>");
  }

  static QByteArray workbookRelationships() {
    // rId1 is the id workbookPart gives the sheet, so the two must agree. The targets are relative
    // to xl/, where the workbook lies.
    return utf8("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.bin\"/>"
                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/styles\" Target=\"styles.bin\"/>"
                "</Relationships>");
  }

  static QByteArray workbookPart(const QString &name) {
    Records r;
    r.empty(BeginBook);
    r.empty(BeginBundleShs);
    const QString id = QStringLiteral("rId1");
    // For the name Sheet1 the record holds 8 + 12 + 16 = 36 bytes: two numbers, then the id and
    // the name, each behind its length.
    r.begin(BundleSh, 8 + Records::wideSize(id) + Records::wideSize(name));
    r.u32(0); // visible
    r.u32(1); // sheet id
    r.wide(id);
    r.wide(name);
    r.empty(EndBundleShs);
    r.empty(EndBook);
    return r.bytes;
  }

  // Fonts: 0 regular, 1 bold. Cell formats in the order of Style: plain,
  // bold, text, bold text, date, date and time; then the template's formats
  // the cells use, with their fonts, fills, borders and number formats.
  QByteArray stylesPart() const {
    using mdr::excel::CellBorder;
    using mdr::excel::CellFormat;
    // A record's bytes found again among those before, or added.
    auto indexOf = [](std::vector<QByteArray> &list, const QByteArray &bytes) {
      // Compares whole records, so two formats that differ only in their fill share one font and
      // one border record. The position found is the index the cell formats refer to.
      auto it = std::find(list.begin(), list.end(), bytes);
      if (it == list.end()) {
        list.push_back(bytes);
        return quint16(list.size() - 1);
      }
      return quint16(it - list.begin());
    };
    auto font = [](quint16 twips, quint16 weight, bool italic, bool strike, quint8 underline,
                   const mdr::excel::CellColor &color, const QString &face) {
      Records f;
      f.begin(Font, 21 + Records::wideSize(face));
      f.u16(twips);
      f.u16(quint16((italic ? 0x02 : 0) | (strike ? 0x08 : 0)));
      f.u16(weight);
      f.u16(0);
      f.u8(underline);
      f.u8(2); // swiss family
      f.u8(0);
      f.u8(0);
      f.color(color);
      f.u8(0);
      f.wide(face);
      return f.bytes;
    };
    auto fill = [](quint32 pattern, const mdr::excel::CellColor *fore,
                   const mdr::excel::CellColor *back) {
      Records f;
      f.begin(Fill, 68);
      f.u32(pattern);
      fore ? f.color(*fore) : f.color(64);
      back ? f.color(*back) : f.color(65);
      f.zeros(4 + 40 + 4);
      return f.bytes;
    };
    auto border = [](const CellFormat *c) {
      Records b;
      b.begin(Border, 51);
      b.u8(0);
      const CellBorder none;
      // The order top, bottom, left, right, diagonal is the record's own; the diagonal stays
      // empty. Five sides of 10 bytes and the leading byte make 51.
      for (const CellBorder *side : {c ? &c->top : &none, c ? &c->bottom : &none,
                                     c ? &c->left : &none, c ? &c->right : &none, &none}) {
        b.u8(side->style);
        b.u8(0);
        b.color(side->color);
      }
      return b.bytes;
    };
    const QString face = QStringLiteral("Calibri");
    std::vector<QByteArray> fonts{font(220, 400, false, false, 0, {}, face),
                                  font(220, 700, false, false, 0, {}, face)};
    // Excel keeps the first two fills for itself, so a fill of the template must come third or
    // later.
    std::vector<QByteArray> fills{fill(0, nullptr, nullptr), fill(17, nullptr, nullptr)};
    std::vector<QByteArray> borders{border(nullptr)};
    std::map<int, QString> numberFormats;
    struct Xf {
      quint16 numberFormat, font, fill, border;
      quint8 rotation, indent;
      quint16 alignment, changed;
    };
    std::vector<Xf> xfs;
    // Number format and font for each Style: 49 is text, 14 a date, 22 a date with time, all built
    // into Excel. A row's position is the index xfOf returns for its style, so the rows must stay
    // in step with the enum.
    const quint16 basic[StyleCount][2] = {{0, 0}, {0, 1}, {49, 0}, {49, 1}, {14, 0}, {22, 0}};
    for (const auto &f : basic) {
      xfs.push_back({f[0], f[1], 0, 0, 0, 0, 0x1010,
                     quint16((f[0] ? 0x01 : 0) | (f[1] ? 0x02 : 0))});
    }
    for (const CellFormat &f : formats_) {
      Xf x{};
      x.numberFormat = quint16(f.numberFormatId);
      // The built-in formats (below 164) are the reader's own.
      if (!f.numberFormat.isEmpty() && f.numberFormatId >= 164) {
        numberFormats[f.numberFormatId] = f.numberFormat;
      }
      x.font = indexOf(fonts, font(quint16(qBound(20L, std::lround(f.fontSize * 20), 8191L)),
                                   f.bold ? 700 : 400, f.italic, f.strike, f.underline,
                                   f.fontColor, f.fontName));
      x.fill = f.pattern ? indexOf(fills, fill(f.pattern, &f.patternColor, &f.backgroundColor)) : 0;
      x.border = indexOf(borders, border(&f));
      x.rotation = f.rotation;
      x.indent = f.indent;
      // Bits 0-2 hold the horizontal alignment, 3-5 the vertical, 0x40 the wrapping and 0x1000 the
      // lock. Horizontal 2 and vertical 1 with wrapping give 2 + 8 + 0x40 + 0x1000 = 0x104A.
      x.alignment = quint16((f.horizontal & 0x07) | (f.vertical & 0x07) << 3 |
                            (f.wrap ? 0x40 : 0) | 0x1000);
      x.changed = 0x3F; // every attribute its own
      xfs.push_back(x);
    }
    Records r;
    // The sections follow the fixed order of the part: number formats, fonts, fills, borders,
    // style formats, cell formats, styles. The lists are complete here, as the loop above has
    // added each record the cell formats refer to.
    r.empty(BeginStyleSheet);
    if (!numberFormats.empty()) {
      r.begin(BeginFmts, 4);
      r.u32(quint32(numberFormats.size()));
      for (const auto &[id, code] : numberFormats) {
        r.begin(Fmt, 2 + Records::wideSize(code));
        r.u16(quint16(id));
        r.wide(code);
      }
      r.empty(EndFmts);
    }
    auto list = [&r](int beginType, int endType, const std::vector<QByteArray> &records) {
      r.begin(beginType, 4);
      r.u32(quint32(records.size()));
      for (const QByteArray &b : records) {
        r.bytes.append(b);
      }
      r.empty(endType);
    };
    list(BeginFonts, EndFonts, fonts);
    list(BeginFills, EndFills, fills);
    list(BeginBorders, EndBorders, borders);
    auto xf = [&r](quint16 parent, const Xf &x) {
      r.begin(XF, 16);
      r.u16(parent);
      r.u16(x.numberFormat);
      r.u16(x.font);
      r.u16(x.fill);
      r.u16(x.border);
      r.u8(x.rotation);
      r.u8(x.indent);
      r.u16(x.alignment); // 0x1010: bottom aligned, locked
      r.u16(x.changed);
    };
    r.begin(BeginCellStyleXFs, 4);
    r.u32(1);
    // The one parent format, on which the Normal style rests; 0xFFFF says that it has no parent
    // itself, while the cell formats below name it as 0.
    xf(0xFFFF, {0, 0, 0, 0, 0, 0, 0x1010, 0});
    r.empty(EndCellStyleXFs);
    r.begin(BeginCellXFs, 4);
    r.u32(quint32(xfs.size()));
    for (const Xf &x : xfs) {
      xf(0, x);
    }
    r.empty(EndCellXFs);
    const QString normal = QStringLiteral("Normal");
    r.begin(BeginStyles, 4);
    r.u32(1);
    r.begin(StyleRec, 8 + Records::wideSize(normal));
    r.u32(0);
    r.u16(0x0001); // built in
    r.u8(0);       // the Normal style
    r.u8(0xFF);
    r.wide(normal);
    r.empty(EndStyles);
    r.empty(EndStyleSheet);
    return r.bytes;
  }

  QString path_;
  // Both delete their files when the sheet is destroyed, also after a failed export.
  QTemporaryFile body_, sheet_;
  qint64 bodyBytes_ = 0; // written to body_
  Records out_, cells_;
  int row_ = -1, rowFirst_ = 0, rowLast_ = 0;
  int firstRow_ = -1, lastRow_ = -1, firstCol_ = -1, lastCol_ = -1;
  std::vector<int> formatXf_;                  // by the template's format
  std::vector<mdr::excel::CellFormat> formats_; // after the writer's own
};

} // namespace

std::unique_ptr<ExcelSheet> OpenXlsbSheet(const QString &path, const QString &tempFolder) {
  return std::make_unique<XlsbSheet>(path, tempFolder);
}

} // namespace mod35ScheduledExports
