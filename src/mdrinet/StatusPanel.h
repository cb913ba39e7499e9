#pragma once
// A panel of the main window's status bar. A text longer than the panel
// keeps what comes before its first ": " and its end, and leaves out the
// middle of the rest: a database fault's kind and time come first and its
// next try last, the cause between them. The whole text is the panel's
// tooltip.

#include <QLabel>

class StatusPanel : public QLabel {
public:
  using QLabel::QLabel;
  void setStatusText(const QString &text);
  // What the panel shows of its text at its present width.
  QString shownText() const;
  // The panel gives way on a narrow window instead of widening it.
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
};
