#pragma once
// A panel of the main window's status bar. A text longer than the panel is
// broken into lines (the status bar grows to hold them), so that a database
// fault's kind, time, cause and next try all show on a narrow window; only a
// text that needs more than kMostLines lines leaves out the middle of the
// rest on its last line, which keeps the text's end (the next try). The
// whole text is the panel's tooltip. On a status bar short of room each
// panel keeps of what its text needs its least share of the bar's width, so
// that a panel with a long text (the step or fault) leaves the others room
// and is not squeezed to nothing by them either.

#include <QLabel>

class StatusPanel : public QLabel {
public:
  using QLabel::QLabel;
  static constexpr int kMostLines = 4;

  void setStatusText(const QString &text);
  // The share of the status bar's width (percent) that the panel keeps of
  // what its text needs before it gives way to the others; none at first.
  void setLeastShareOfBar(int percent) { leastSharePercent_ = percent; }
  // What the panel shows of its text at its present width, its lines
  // parted by '\n'.
  QString shownText() const;
  // The panel gives way on a narrow window instead of widening it, and is
  // as tall as the lines of its text at its present width.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  int extraLines() const;
  int shownLines_ = 1;
  int leastSharePercent_ = 0;
};
