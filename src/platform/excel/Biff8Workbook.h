#pragma once
// An Excel 97-2003 workbook (BIFF8 records in the "Workbook" stream of a
// compound file) of one worksheet, written cell by cell with memory that
// does not grow with the number of rows. Rows are written in order; the
// cells of a row in any order. While the sheet is being filled its records
// and its texts go to two spool files beside each other in the spool
// folder, kept encrypted with a key that only this object holds; close()
// then writes the workbook (encrypted with the password to open when one is
// given) and removes them. Until close() has written it whole nothing exists
// at the workbook's path.
//
// The format's limits (65,536 rows, 256 columns, 32,767 characters a cell)
// are checked on every cell: a cell beyond them is refused with a message
// and nothing is written.

#include "platform/excel/CellFormat.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace mdr::excel {

class Rc4CryptoApi;

class Biff8Workbook {
public:
  // The cell formats: the number format General, "@" (text), a short date,
  // a date with the time; each plain or bold. The formats added with
  // addFormat() follow them.
  enum Style : quint16 { General, Bold, Text, BoldText, Date, DateTime, BoldDate, BoldDateTime };

  static constexpr int kMaxRows = 65536;
  static constexpr int kMaxColumns = 256;
  static constexpr int kMaxTextLength = 32767;

  Biff8Workbook();
  ~Biff8Workbook();
  Biff8Workbook(const Biff8Workbook &) = delete;
  Biff8Workbook &operator=(const Biff8Workbook &) = delete;

  // The password, when not empty, is the workbook's password to open.
  bool open(const QString &path, const QString &spoolFolder, const QString &password = QString());

  // Rows and columns from 0. False, with errorString(), for a cell outside
  // the format's limits, a row before one already finished, or a spool that
  // cannot be written.
  bool number(int row, int col, double value, Style style = General);
  bool text(int row, int col, const QString &value, Style style = General);
  bool boolean(int row, int col, bool value, Style style = General);
  bool blank(int row, int col, Style style);
  // An error value by its code (0x07 #DIV/0!, 0x2A #N/A...).
  bool error(int row, int col, quint8 code, Style style = General);
  // A column's width in 1/256 of the width of the digit zero, padding
  // included; 0 leaves the default width. A hidden column is not shown.
  void setColumnWidth(int col, int width, bool hidden = false);

  // A cell format of the workbook's own (a template's, say): the Style to
  // write cells with, or General when the workbook holds no more formats.
  // Formats are added before close().
  Style addFormat(const CellFormat &format);
  // A row's height in twentieths of a point, for the rows that have cells.
  void setRowHeight(int row, int twips);
  // Cells shown as one, from the first to the last row and column.
  void mergeCells(int firstRow, int firstCol, int lastRow, int lastCol);
  void setSheetName(const QString &name);

  bool close();
  QString errorString() const { return error_; }
  // After a file that could not be written (a spool file in the spool
  // folder, or the workbook): the errno of the refused write (0 when none
  // was given), that file and the size it was to have by then.
  int systemError() const { return systemError_; }
  QString failedFile() const { return failedFile_; }
  qint64 failedSize() const { return failedSize_; }

private:
  struct Cell {
    quint16 col;
    quint8 kind;
    quint16 style;
    union {
      double number;
      quint32 sst;
      bool boolean;
    };
  };
  class Spool;
  class SharedStrings;

  bool place(int row, int col, const Cell &cell);
  bool flushBlock();
  bool fail(const QString &message);
  bool spoolFailed(const Spool &spool);

  QString path_, error_;
  int systemError_ = 0;
  QString failedFile_;
  qint64 failedSize_ = 0;
  std::unique_ptr<Spool> sheet_;
  std::unique_ptr<SharedStrings> strings_;
  std::unique_ptr<Rc4CryptoApi> rc4_;
  // The block of 32 rows being filled, and the blocks written.
  int blockStart_ = 0;
  std::array<std::vector<Cell>, 32> rows_;
  std::vector<quint32> dbcells_; // offsets in the sheet spool
  int firstRow_ = -1, lastRow_ = -1, firstCol_ = -1, lastCol_ = -1;
  std::vector<quint16> widths_;
  std::vector<bool> hiddenColumns_;
  std::vector<CellFormat> formats_;
  std::map<int, quint16> heights_;
  std::vector<std::array<quint16, 4>> merged_;
  QString sheetName_ = QStringLiteral("Sheet1");
};

} // namespace mdr::excel
