#include "mdrinet/StatusPanel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace {

// The text broken at word boundaries (a word wider than the panel anywhere)
// into lines no wider than width: where each line starts and its text.
struct Line {
  qsizetype start = 0;
  QString text;
};
QList<Line> wrapped(const QString &text, const QFont &font, int width) {
  QList<Line> lines;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    QString part = text.mid(line.textStart(), line.textLength());
    while (part.endsWith(QLatin1Char(' '))) {
      part.chop(1);
    }
    lines.append({line.textStart(), part});
  }
  layout.endLayout();
  return lines;
}

} // namespace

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
  if (width < metrics.averageCharWidth() * 8) {
    return metrics.elidedText(whole, Qt::ElideMiddle, width);
  }
  const QList<Line> lines = wrapped(whole, font(), width);
  QStringList shown;
  for (const Line &line : lines) {
    if (shown.size() == kMostLines - 1 && lines.size() > kMostLines) {
      // The last line that fits: the rest with its middle left out.
      shown << metrics.elidedText(whole.mid(line.start), Qt::ElideMiddle, width);
      break;
    }
    shown << line.text;
  }
  return shown.join(QLatin1Char('\n'));
}

int StatusPanel::extraLines() const {
  return int(shownText().count(QLatin1Char('\n')));
}

QSize StatusPanel::minimumSizeHint() const {
  int least = fontMetrics().averageCharWidth() * 4;
  if (leastSharePercent_ > 0 && parentWidget()) {
    least = qMax(least, qMin(QLabel::sizeHint().width(),
                             parentWidget()->width() * leastSharePercent_ / 100));
  }
  return {least, QLabel::minimumSizeHint().height() + extraLines() * fontMetrics().lineSpacing()};
}

QSize StatusPanel::sizeHint() const {
  const QSize one = QLabel::sizeHint();
  return {one.width(), one.height() + extraLines() * fontMetrics().lineSpacing()};
}

bool StatusPanel::event(QEvent *event) {
  // The least share follows the width of the bar the panel is in.
  if (event->type() == QEvent::ParentAboutToChange && parentWidget()) {
    parentWidget()->removeEventFilter(this);
  } else if (event->type() == QEvent::ParentChange && parentWidget()) {
    parentWidget()->installEventFilter(this);
  }
  return QLabel::event(event);
}

bool StatusPanel::eventFilter(QObject *watched, QEvent *event) {
  if (leastSharePercent_ > 0 && watched == parentWidget() && event->type() == QEvent::Resize) {
    updateGeometry();
  }
  return QLabel::eventFilter(watched, event);
}

void StatusPanel::resizeEvent(QResizeEvent *event) {
  QLabel::resizeEvent(event);
  // A new width may need another number of lines: the status bar takes the
  // panel's new height.
  const int lines = 1 + extraLines();
  if (lines != shownLines_) {
    shownLines_ = lines;
    updateGeometry();
  }
}

void StatusPanel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                        shownText(), foregroundRole());
}
