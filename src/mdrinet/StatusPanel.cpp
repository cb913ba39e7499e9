#include "mdrinet/StatusPanel.h"

#include <QPainter>
#include <QStyle>

void StatusPanel::setStatusText(const QString &text) {
  setText(text);
  setToolTip(text);
}

QString StatusPanel::shownText() const {
  const QFontMetrics metrics = fontMetrics();
  const int width = contentsRect().width();
  const QString whole = text();
  if (metrics.horizontalAdvance(whole) <= width) {
    return whole;
  }
  // What comes before the first ": " says what the text is about (the
  // fault, since when): it stays whole while the rest fits around an
  // ellipsis.
  const qsizetype colon = whole.indexOf(QLatin1String(": "));
  if (colon > 0) {
    const QString head = whole.left(colon + 2);
    const int left = width - metrics.horizontalAdvance(head);
    const QString rest = metrics.elidedText(whole.mid(colon + 2), Qt::ElideMiddle, left);
    if (left > 0 && rest.size() > 8) {
      return head + rest;
    }
  }
  return metrics.elidedText(whole, Qt::ElideMiddle, width);
}

QSize StatusPanel::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * 4, QLabel::minimumSizeHint().height()};
}

void StatusPanel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                        shownText(), foregroundRole());
}
