#pragma once
// The notice with "Do Not Show This Message Again": one or two buttons; ticking
// the box leaves only the default answer's button usable, so a notice can only
// be silenced together with its default answer. The window cannot be closed
// other than by a button.

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class frmMsgBoxSkip : public QDialog {
  Q_OBJECT
public:
  frmMsgBoxSkip(const QString &prompt, int defaultAnswer, const QString &caption1,
                const QString &caption2, QWidget *parent = nullptr);

  int answer() const { return answer_; }
  bool skipTicked() const { return skipTicked_; }

  QPlainTextEdit *txtMessage;
  QCheckBox *chkSkip;
  QPushButton *cmdButton1;
  QPushButton *cmdButton2;

public slots:
  void reject() override; // Escape: refused until a button was pressed

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void chkSkip_Click();
  void buttonPressed(int answer);

  int defaultAnswer_;
  int answer_ = 2;
  bool skipTicked_ = false;
  bool mayClose_ = false;
};
