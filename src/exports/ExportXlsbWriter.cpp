// The binary Open XML workbook (.xlsb): the worksheet's records are
// streamed to a scratch file row by row (one row is held while it is
// written, for its column span), then the sheet part is put together
// behind its dimension and column widths and packed with the workbook, the
// styles and the package's relationships. Texts are stored in their cells,
// not in a shared string table, so memory stays flat in the rows.
#include "exports/ExcelPackage.h"
#include "exports/ExcelSheet.h"

#include "core/Variant.h"

#include <QFile>
#include <QtEndian>
#include <QTemporaryFile>
#include <cstring>

namespace mod35ScheduledExports {

namespace {

// Record types of the binary workbook.
enum Record : int {
  RowHdr = 0,
  CellBool = 4,
  CellReal = 5,
  CellSt = 6,
  Font = 43,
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
  BeginStyleSheet = 278,
  EndStyleSheet = 279,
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

  void begin(int type, quint32 size) {
    if (type < 0x80) {
      u8(quint8(type));
    } else {
      u8(quint8(0x80 | (type & 0x7F)));
      u8(quint8(type >> 7));
    }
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

class XlsbSheet : public ExcelSheet {
public:
  XlsbSheet(const QString &path, const QString &tempFolder)
      : path_(path), body_(tempFolder + QStringLiteral("/xlsb-body-XXXXXX")),
        sheet_(tempFolder + QStringLiteral("/xlsb-sheet-XXXXXX")) {
    if (!body_.open()) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + body_.fileTemplate() +
                                     QStringLiteral(": ") + body_.errorString());
    }
  }

  void close() override {
    endRow();
    flushBody();
    if (!body_.flush() || body_.error() != QFile::NoError) {
      throw rt::RuntimeError(57, QStringLiteral("Device I/O error writing ") + body_.fileName());
    }
    writeSheetPart();
    QFile::remove(path_);
    ExcelPackage package(path_, ExcelPackage::Create);
    package.put(QStringLiteral("[Content_Types].xml"), contentTypes());
    package.put(QStringLiteral("_rels/.rels"), packageRelationships());
    package.put(QStringLiteral("xl/workbook.bin"), workbookPart());
    package.put(QStringLiteral("xl/_rels/workbook.bin.rels"), workbookRelationships());
    package.put(QStringLiteral("xl/styles.bin"), stylesPart());
    // The records repeat a great deal: the fastest deflate level packs them
    // still smaller than the .xlsx's XML, in a third of the time.
    package.putFile(QStringLiteral("xl/worksheets/sheet1.bin"), sheet_.fileName(), 1);
    package.close();
  }

protected:
  void putText(int row, int col, const QString &value, Style style) override {
    if (value.isEmpty() && style == Plain) {
      return;
    }
    cell(row, col, CellSt, 8 + Records::wideSize(value), style);
    cells_.wide(value);
  }
  void putNumber(int row, int col, double value, Style style) override {
    cell(row, col, CellReal, 16, style);
    cells_.f64(value);
  }
  void putBoolean(int row, int col, bool value) override {
    cell(row, col, CellBool, 9, Plain);
    cells_.u8(value ? 1 : 0);
  }

private:
  void cell(int row, int col, int type, quint32 size, Style style) {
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
    cells_.u32(quint32(style)); // the cell format, 24 bits, then no phonetic guide
  }

  // The held row: its header with the span of its columns, then its cells.
  void endRow() {
    if (row_ < 0) {
      return;
    }
    // One span per block of 1,024 columns that holds cells.
    QList<QPair<int, int>> spans;
    for (int block = rowFirst_ / 1024; block <= rowLast_ / 1024; ++block) {
      spans << qMakePair(qMax(rowFirst_, block * 1024), qMin(rowLast_, block * 1024 + 1023));
    }
    Records &r = out_;
    r.begin(RowHdr, 17 + 8 * quint32(spans.size()));
    r.u32(quint32(row_));
    r.u32(0);   // row format
    r.u16(300); // height in twips (15 points)
    r.u8(0);
    r.u8(0);
    r.u8(0);
    r.u32(quint32(spans.size()));
    for (const auto &s : spans) {
      r.u32(quint32(s.first));
      r.u32(quint32(s.second));
    }
    r.bytes.append(cells_.bytes);
    cells_.bytes.clear();
    row_ = -1;
    if (r.bytes.size() > (1 << 16)) {
      flushBody();
    }
  }

  void flushBody() {
    if (!out_.bytes.isEmpty()) {
      if (body_.write(out_.bytes) != out_.bytes.size()) {
        throw rt::RuntimeError(57, QStringLiteral("Device I/O error writing ") + body_.fileName());
      }
      out_.bytes.clear();
    }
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
    head.u32(quint32(qMax(firstRow_, 0)));
    head.u32(quint32(qMax(lastRow_, 0)));
    head.u32(quint32(qMax(firstCol_, 0)));
    head.u32(quint32(qMax(lastCol_, 0)));
    bool widths = false;
    for (int c = 0; c < fittedColumns(); ++c) {
      const double width = fittedWidth(c);
      if (width <= 0) {
        continue;
      }
      if (!widths) {
        head.empty(BeginColInfos);
        widths = true;
      }
      head.begin(ColInfo, 18);
      head.u32(quint32(c));
      head.u32(quint32(c));
      head.u32(quint32(width * 256)); // in 1/256 of a character
      head.u32(0);
      head.u16(0x0002); // set by the writer, not Excel's default
    }
    if (widths) {
      head.empty(EndColInfos);
    }
    head.empty(BeginSheetData);
    Records tail;
    tail.empty(EndSheetData);
    tail.empty(EndSheet);
    bool ok = sheet_.write(head.bytes) == head.bytes.size();
    body_.seek(0);
    while (ok && !body_.atEnd()) {
      const QByteArray chunk = body_.read(1 << 20);
      ok = !chunk.isEmpty() && sheet_.write(chunk) == chunk.size();
    }
    ok = ok && sheet_.write(tail.bytes) == tail.bytes.size() && sheet_.flush();
    body_.close();
    body_.remove();
    if (!ok) {
      throw rt::RuntimeError(57, QStringLiteral("Device I/O error writing ") + sheet_.fileName());
    }
    sheet_.close();
  }

  static QByteArray contentTypes() {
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
    return utf8("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.bin\"/>"
                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/styles\" Target=\"styles.bin\"/>"
                "</Relationships>");
  }

  static QByteArray workbookPart() {
    Records r;
    r.empty(BeginBook);
    r.empty(BeginBundleShs);
    const QString id = QStringLiteral("rId1"), name = QStringLiteral("Sheet1");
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
  // bold, text, bold text, date, date and time.
  static QByteArray stylesPart() {
    Records r;
    r.empty(BeginStyleSheet);
    const QString face = QStringLiteral("Calibri");
    r.begin(BeginFonts, 4);
    r.u32(2);
    for (int weight : {400, 700}) {
      r.begin(Font, 21 + Records::wideSize(face));
      r.u16(220); // 11 points in twentieths
      r.u16(0);
      r.u16(quint16(weight));
      r.u16(0);
      r.u8(0); // no underline
      r.u8(2); // swiss family
      r.u8(0);
      r.u8(0);
      r.color();
      r.u8(0);
      r.wide(face);
    }
    r.empty(EndFonts);
    r.begin(BeginFills, 4);
    r.u32(2);
    for (quint32 pattern : {0u, 17u}) { // none, the 12.5 % grey every workbook carries
      r.begin(Fill, 68);
      r.u32(pattern);
      r.color(64);
      r.color(65);
      r.zeros(4 + 40 + 4);
    }
    r.empty(EndFills);
    r.begin(BeginBorders, 4);
    r.u32(1);
    r.begin(Border, 51);
    r.u8(0);
    for (int side = 0; side < 5; ++side) {
      r.u8(0);
      r.u8(0);
      r.color();
    }
    r.empty(EndBorders);
    auto xf = [&r](quint16 parent, quint16 format, quint16 font, quint16 changed) {
      r.begin(XF, 16);
      r.u16(parent);
      r.u16(format);
      r.u16(font);
      r.u16(0);      // fill
      r.u16(0);      // border
      r.u8(0);       // rotation
      r.u8(0);       // indent
      r.u16(0x1010); // bottom aligned, locked
      r.u16(changed);
    };
    r.begin(BeginCellStyleXFs, 4);
    r.u32(1);
    xf(0xFFFF, 0, 0, 0);
    r.empty(EndCellStyleXFs);
    struct Format {
      quint16 numberFormat, font;
    };
    const Format formats[StyleCount] = {{0, 0}, {0, 1}, {49, 0}, {49, 1}, {14, 0}, {22, 0}};
    r.begin(BeginCellXFs, 4);
    r.u32(StyleCount);
    for (const Format &f : formats) {
      xf(0, f.numberFormat, f.font, quint16((f.numberFormat ? 0x01 : 0) | (f.font ? 0x02 : 0)));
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
  QTemporaryFile body_, sheet_;
  Records out_, cells_;
  int row_ = -1, rowFirst_ = 0, rowLast_ = 0;
  int firstRow_ = -1, lastRow_ = -1, firstCol_ = -1, lastCol_ = -1;
};

} // namespace

std::unique_ptr<ExcelSheet> OpenXlsbSheet(const QString &path, const QString &tempFolder) {
  return std::make_unique<XlsbSheet>(path, tempFolder);
}

} // namespace mod35ScheduledExports
