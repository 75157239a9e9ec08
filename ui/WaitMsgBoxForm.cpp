/*
 * Counts seconds down in a button caption and closes the box when they are used up. Start resets
 * the shared timeout flag and the counters, shows the box and starts a one-second timer; each tick
 * updates the caption until the limit is reached. Countdown and button both leave through
 * btnCloseClick, and closeEvent gives up the box's place as the current one.
 */
#include "ui/WaitMsgBoxForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace ledvik {

namespace {
QPointer<TWaitMsgBoxForm> current;
bool timedOut = false;
}  // namespace

TWaitMsgBoxForm* TWaitMsgBoxForm::ShowWaitMsgBox(const QString& message, int seconds, bool bold,
                                                 const QString& buttonText) {
  auto* box = new TWaitMsgBoxForm();
  // Only boxes made here become current; one constructed directly and started does not.
  current = box;
  box->Start(message, seconds, buttonText, bold);
  return box;
}

TWaitMsgBoxForm* TWaitMsgBoxForm::Current() { return current.data(); }

bool TWaitMsgBoxForm::TimedOut() { return timedOut; }

TWaitMsgBoxForm::TWaitMsgBoxForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("WaitMsgBoxForm"));
  // Nobody has to delete the box, but a pointer to it must not be kept past its closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Üzenet"));
  setFixedSize(349, 150);
  lbMessage = new QLabel(this);
  lbMessage->setObjectName(QStringLiteral("lbMessage"));
  lbMessage->setAlignment(Qt::AlignCenter);
  lbMessage->setWordWrap(true);
  btnClose = new QPushButton(QStringLiteral("Bezár"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbMessage, 1);
  layout->addWidget(btnClose, 0, Qt::AlignHCenter);
  CloseTimer = new QTimer(this);
  CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
  CloseTimer->setInterval(1000);
  connect(CloseTimer, &QTimer::timeout, this, &TWaitMsgBoxForm::CloseTimerTimer);
  connect(btnClose, &QPushButton::clicked, this, &TWaitMsgBoxForm::btnCloseClick);
}

TWaitMsgBoxForm::~TWaitMsgBoxForm() = default;

void TWaitMsgBoxForm::Start(const QString& message, int seconds, const QString& buttonText, bool bold) {
  // The flag is shared by all boxes, so starting one discards the result of the box before it.
  timedOut = false;
  FElapsed = 0;
  FSeconds = seconds;
  lbMessage->setText(message);
  QFont font = lbMessage->font();
  font.setBold(bold);
  lbMessage->setFont(font);
  FButtonText = buttonText;
  UpdateButtonCaption(seconds);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  show();
  CloseTimer->start();
}

void TWaitMsgBoxForm::UpdateButtonCaption(int n) {
  btnClose->setText(FButtonText + QStringLiteral(" (") + QString::number(n) + u')');
}

// With 3 seconds the caption starts at (3), the ticks show (2), (1) and (0), and the third tick
// closes the box.
void TWaitMsgBoxForm::CloseTimerTimer() {
  ++FElapsed;
  UpdateButtonCaption(FSeconds - FElapsed);
  // ">=": a box asked for 0 seconds still closes on its first tick.
  if (FElapsed >= FSeconds) {
    // Set before closing, so whoever finds the box gone can already read why.
    timedOut = true;
    btnCloseClick();
  }
}

void TWaitMsgBoxForm::btnCloseClick() {
  CloseTimer->stop();
  close();
}

// The title bar's close button arrives here without btnCloseClick, so the timer is stopped here as
// well. Clearing the current pointer now matters because the deletion itself comes later.
void TWaitMsgBoxForm::closeEvent(QCloseEvent* event) {
  CloseTimer->stop();
  // An older box that closes after a newer one opened leaves the newer one current.
  if (current == this) current = nullptr;
  QWidget::closeEvent(event);
}

}  // namespace ledvik
