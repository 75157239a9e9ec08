/*
 * Shows the news and holds the close button back while something is new. ShowNews stores the
 * callback and sets the lock, the one-second timer counts it down, and the button's state and
 * caption follow from the remaining time. The button and Esc share btnCloseClick, so both respect
 * the lock and pass on the check box.
 */
#include "ui/NewsForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace ledvik {

TNewsForm::TNewsForm(QWidget* parent) : TAncientNormalForm(QStringLiteral("NewsForm"), parent) {
  // CustomizeWindowHint with only the title hint leaves out the title bar's close button, which
  // would bypass the lock.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("Hírújság"));
  setFixedSize(600, 420);
  // The cast relies on the base constructor having installed a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->setContentsMargins(6, 6, 6, 6);
  WebBrowser1 = new QTextBrowser(this);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  WebBrowser1->setOpenLinks(false);  // the news is read, not browsed
  layout->addWidget(WebBrowser1, 1);
  auto* row = new QHBoxLayout;
  chkOff = new QCheckBox(QStringLiteral("A későbbiekben ne mutassa ezeket a híreket"), this);
  chkOff->setObjectName(QStringLiteral("chkOff"));
  btnClose = new QPushButton(QStringLiteral("Bezár"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  row->addWidget(chkOff, 1);
  row->addWidget(btnClose);
  layout->addLayout(row);
  tCloseEnabler = new QTimer(this);
  tCloseEnabler->setObjectName(QStringLiteral("tCloseEnabler"));
  tCloseEnabler->setInterval(1000);
  connect(tCloseEnabler, &QTimer::timeout, this, &TNewsForm::tCloseEnablerTimer);
  connect(btnClose, &QPushButton::clicked, this, &TNewsForm::btnCloseClick);
}

void TNewsForm::ShowNews(const QString& html, bool somethingNew, CloseCallback onClose) {
  FOnClose = std::move(onClose);
  WebBrowser1->setHtml(html);
  FLockMs = somethingNew ? 5000 : 0;
  UpdateCloseButton();
  if (FLockMs > 0) tCloseEnabler->start();
  if (parentWidget()) {
    const QRect owner = parentWidget()->frameGeometry();
    // Half the window's size is taken from the owner's centre: with the centre at (960, 540), the
    // 600 x 420 window starts at (660, 330).
    move(owner.center() - QPoint(width() / 2, height() / 2));
  }
  show();
}

void TNewsForm::UpdateCloseButton() {
  btnClose->setEnabled(FLockMs <= 0);
  btnClose->setText(FLockMs <= 0 ? QStringLiteral("Bezár")
                                 : QStringLiteral("Bezár (") + QString::number(FLockMs / 1000) + QStringLiteral(")"));
}

// A lock of 5000 shows 5 and reaches 0 on the fifth tick, which enables the button and stops the
// timer.
void TNewsForm::tCloseEnablerTimer() {
  FLockMs = qMax(0, FLockMs - 1000);
  UpdateCloseButton();
  if (FLockMs == 0) tCloseEnabler->stop();
}

void TNewsForm::btnCloseClick() {
  if (!btnClose->isEnabled()) return;
  if (FOnClose) FOnClose(chkOff->isChecked());
  // Cleared after the call so that the answer is reported once; the box had to be read before
  // close(), which leads to the window's deletion.
  FOnClose = nullptr;
  close();
}

void TNewsForm::FormShow() {
  TAncientNormalForm::FormShow();
  WebBrowser1->setFocus();
}

void TNewsForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    btnCloseClick();
    return;
  }
  TAncientNormalForm::keyPressEvent(event);
}

}  // namespace ledvik
