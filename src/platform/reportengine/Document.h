#pragma once
// A laid-out report: pages of drawing steps in twips from the paper's top
// left corner, ready to be painted on a PDF writer or a printer.
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;

namespace reportengine {

struct DrawOp {
  enum class Type { Text, Image, Line, Box };
  Type type = Type::Text;
  QRectF rect; // twips
  QString text;
  QFont font;    // pixel size in twips
  int flags = 0; // Qt alignment flags of a text line
  QImage image;
  bool pixelated = false; // draw the image without smoothing (QR codes)
};

struct RenderedPage {
  QList<DrawOp> ops;
};

class RenderedDocument {
public:
  QSizeF pageSize; // twips
  bool landscape = false;
  QList<RenderedPage> pages;
  // The pages a layout handed to its PageSink instead of keeping them.
  int pagesHandedOver = 0;

  int pageCount() const { return pagesHandedOver + int(pages.size()); }
  // Paints one page; the painter's coordinates must be twips (scale it by
  // the device's dots per inch over 1440 first).
  void paintPage(QPainter &painter, int index) const;
  static void paint(QPainter &painter, const RenderedPage &page);
  // All text of a page, line by line, for tests and diagnostics.
  QStringList pageText(int index) const;
};

// Where a layout hands its finished pages when they are not kept: page()
// takes each page in order; restart() drops what was handed over so far
// (the layout begins again, knowing the page count).
struct PageSink {
  std::function<void(RenderedPage &&)> page;
  std::function<void()> restart;
};

// Writes the document as a PDF file; throws ReportError when it cannot.
void writePdf(const RenderedDocument &document, const QString &path,
              const QString &title = QString());

} // namespace reportengine
