/*
 * Builds a fixed-size modal notice with a read-only text, a check box and one or two buttons, and
 * records which button ended it. The buttons lead to buttonPressed, which stores the answer and
 * the tick and then raises mayClose_; until then both reject and closeEvent refuse. Callers read
 * answer() and skipTicked() after the dialog has ended.
 */
#include "environment/frmMsgBoxSkip.h"

#include "environment/DesktopHooks.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// The window was laid out in twips; 15 twips make one pixel at 96 dots per inch.
int px(int twips) {
  // Whole-number division; the measures used below divide evenly, 5055 giving 337 for one.
  return twips / 15;
}
} // namespace

frmMsgBoxSkip::frmMsgBoxSkip(const QString &prompt, int defaultAnswer, const QString &caption1,
                             const QString &caption2, QWidget *parent)
    : QDialog(parent), defaultAnswer_(defaultAnswer) {
  setObjectName(QStringLiteral("frmMsgBoxSkip"));
  setWindowTitle(desktop::programTitle());
  setModal(true);
  setWindowFlag(Qt::WindowCloseButtonHint, true);

  txtMessage = new QPlainTextEdit(this);
  txtMessage->setObjectName(QStringLiteral("txtMessage"));
  txtMessage->setReadOnly(true);
  txtMessage->setGeometry(px(240), px(240), px(5055), px(1965));
  txtMessage->setPlainText(prompt);

  chkSkip = new QCheckBox(QStringLiteral("Do Not Show This Message Again"), this);
  chkSkip->setObjectName(QStringLiteral("chkSkip"));
  chkSkip->setGeometry(px(240), px(2520), px(2955) + 40, px(195) + 6);

  cmdButton1 = new QPushButton(caption1, this);
  cmdButton1->setObjectName(QStringLiteral("cmdButton1"));
  cmdButton1->setGeometry(px(1500), px(3000), px(1155), px(315));
  cmdButton2 = new QPushButton(caption2, this);
  cmdButton2->setObjectName(QStringLiteral("cmdButton2"));
  cmdButton2->setGeometry(px(2760), px(3000), px(1155), px(315));

  // The inside ends 240 twips right of the text and below the buttons.
  const int width = txtMessage->x() + txtMessage->width() + px(240);
  const int height = cmdButton1->y() + cmdButton1->height() + px(240);
  setFixedSize(width, height);
  if (caption2.isEmpty()) {
    // A single button is centred: (369 - 77) / 2 puts it at 146.
    cmdButton1->move((width - cmdButton1->width()) / 2, cmdButton1->y());
  }
  cmdButton2->setVisible(!caption2.isEmpty());

  connect(chkSkip, &QCheckBox::clicked, this, &frmMsgBoxSkip::chkSkip_Click);
  connect(cmdButton1, &QPushButton::clicked, this, [this] { buttonPressed(1); });
  connect(cmdButton2, &QPushButton::clicked, this, [this] { buttonPressed(2); });
  cmdButton1->setDefault(defaultAnswer_ != 2);
  cmdButton2->setDefault(defaultAnswer_ == 2);
  (defaultAnswer_ == 2 && !caption2.isEmpty() ? cmdButton2 : cmdButton1)->setFocus();
}

void frmMsgBoxSkip::chkSkip_Click() {
  if (chkSkip->isChecked()) {
    if (defaultAnswer_ == 2) {
      // Enabled before it takes the focus, as a disabled widget cannot hold it; the other button
      // is disabled last.
      cmdButton2->setEnabled(true);
      cmdButton2->setFocus();
      cmdButton1->setEnabled(false);
    } else {
      cmdButton1->setEnabled(true);
      cmdButton1->setFocus();
      cmdButton2->setEnabled(false);
    }
  } else {
    cmdButton1->setEnabled(true);
    cmdButton2->setEnabled(true);
    cmdButton1->setFocus();
  }
}

void frmMsgBoxSkip::buttonPressed(int answer) {
  answer_ = answer;
  skipTicked_ = chkSkip->isChecked();
  // Must be raised before accept, so that a close event on the way out is let through.
  mayClose_ = true;
  accept();
}

void frmMsgBoxSkip::reject() {
  if (mayClose_) {
    QDialog::reject();
  }
}

void frmMsgBoxSkip::closeEvent(QCloseEvent *event) {
  if (mayClose_) {
    event->accept();
  } else {
    event->ignore();
  }
}
