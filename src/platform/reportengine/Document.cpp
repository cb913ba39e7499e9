/*
 * Draws laid-out pages on a QPainter and collects their text. paintPage() picks a page the
 * document still holds and passes it to the static paint(), which needs no document and so can
 * also draw a page kept elsewhere.
 */
#include "platform/reportengine/Document.h"

#include <QPainter>
#include <QPen>

namespace reportengine {

// The index counts only the pages in the list, not those in pagesHandedOver; outside it nothing is
// drawn.
void RenderedDocument::paintPage(QPainter &painter, int index) const {
  if (index < 0 || index >= pages.size()) {
    return;
  }
  paint(painter, pages[index]);
}

void RenderedDocument::paint(QPainter &painter, const RenderedPage &page) {
  // Pen, font, brush and render hints change below, so the caller's settings are saved and
  // restored.
  painter.save();
  for (const DrawOp &op : page.ops) {
    switch (op.type) {
    case DrawOp::Type::Text:
      painter.setFont(op.font);
      painter.setPen(Qt::black);
      painter.drawText(op.rect, op.flags, op.text);
      break;
    case DrawOp::Type::Image:
      painter.setRenderHint(QPainter::SmoothPixmapTransform, !op.pixelated);
      // QR codes must keep their modules sharp; photos may be compressed.
      painter.setRenderHint(QPainter::LosslessImageRendering, op.pixelated);
      painter.drawImage(op.rect, op.image);
      break;
    case DrawOp::Type::Line:
      // 15 twips are 0.75 point.
      painter.setPen(QPen(Qt::black, 15));
      painter.drawLine(op.rect.topLeft(), op.rect.bottomRight());
      break;
    case DrawOp::Type::Box:
      painter.setPen(QPen(Qt::black, 15));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(op.rect);
      break;
    }
  }
  painter.restore();
}

QStringList RenderedDocument::pageText(int index) const {
  QStringList out;
  if (index < 0 || index >= pages.size()) {
    return out;
  }
  for (const DrawOp &op : pages[index].ops) {
    if (op.type == DrawOp::Type::Text) {
      out << op.text;
    }
  }
  return out;
}

} // namespace reportengine
