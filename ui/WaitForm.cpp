/*
 * Shows a progress text above a row of twelve dot images, one of which is lit in turn by a timer.
 * ShowWait sets the text and brings the popup up if it is hidden; the show event then resets the
 * dots and starts the timer, and closing or hiding stops it. The popup is not deleted on close, so
 * a later ShowWait can bring the same object back. The latest popup and the close handler are kept
 * outside the class, shared by the whole process.
 */
#include "ui/WaitForm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ledvik {

namespace {

// Turns null by itself when the popup is destroyed, so Current() does not hand out a dangling
// pointer.
QPointer<T_WaitForm> current;
std::function<void()> closeProgram;

QPixmap Dot(const QColor& color) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(QRectF(3, 3, 10, 10));
  return p;
}

}  // namespace

T_WaitForm* T_WaitForm::Current() { return current.data(); }

void T_WaitForm::SetCloseProgramHandler(std::function<void()> handler) { closeProgram = std::move(handler); }

T_WaitForm::T_WaitForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("_WaitForm"));
  setFixedSize(259, 91);
  // Index 0 is the dark dot and 1 the lit one; SetPicture takes these numbers.
  images[0] = Dot(QColor(0x40, 0x40, 0x40));
  images[1] = Dot(QColor(0x30, 0xC0, 0x30));

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setAutoFillBackground(true);
  Panel1->setBackgroundRole(QPalette::Window);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(Panel1);

  lbInfo = new QLabel(Panel1);
  lbInfo->setObjectName(QStringLiteral("lbInfo"));
  lbInfo->setAlignment(Qt::AlignCenter);
  SpeedButton1 = new QToolButton(Panel1);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("X"));
  SpeedButton1->setToolTip(QStringLiteral("Ablak bezárása"));
  SpeedButton1->setAutoRaise(true);
  QFont bold = SpeedButton1->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  SpeedButton1->setFont(bold);

  auto* top = new QHBoxLayout;
  top->addWidget(lbInfo, 1);
  top->addWidget(SpeedButton1, 0, Qt::AlignTop | Qt::AlignRight);
  auto* dots = new QHBoxLayout;
  dots->addStretch();
  for (int i = 1; i <= 12; ++i) {
    auto* image = new QLabel(Panel1);
    // The names Image1 to Image12 are how FindImage reaches the dots later; no array of them is
    // kept.
    image->setObjectName(QStringLiteral("Image%1").arg(i));
    image->setFixedSize(16, 16);
    image->setScaledContents(true);
    dots->addWidget(image);
  }
  dots->addStretch();
  auto* inner = new QVBoxLayout(Panel1);
  inner->addLayout(top);
  inner->addLayout(dots);

  StepTimer = new QTimer(this);
  StepTimer->setObjectName(QStringLiteral("StepTimer"));
  StepTimer->setInterval(100);
  connect(StepTimer, &QTimer::timeout, this, &T_WaitForm::StepTimerTimer);
  connect(SpeedButton1, &QToolButton::clicked, this, &T_WaitForm::SpeedButton1Click);

  for (int i = 1; i <= 12; ++i) SetPicture(i, 0);
  current = this;
}

T_WaitForm::~T_WaitForm() = default;

bool T_WaitForm::ShowWait(const QString& text) {
  lbInfo->setText(text);
  // Paints at once, without waiting for the event loop, so a new text appears even when the caller
  // goes straight on into a long step.
  lbInfo->repaint();
  // A popup already on screen only changes its text: its place and the running dot are left alone.
  if (isHidden()) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->geometry().center() - rect().center());
    show();
  }
  return true;
}

QLabel* T_WaitForm::FindImage(int number) const {
  const QString name = QStringLiteral("image%1").arg(number);
  for (QLabel* label : findChildren<QLabel*>())
    if (label->objectName().compare(name, Qt::CaseInsensitive) == 0) return label;
  return nullptr;
}

void T_WaitForm::SetPicture(int number, int picture) {
  if (QLabel* image = FindImage(number)) {
    image->setPixmap(images[picture]);
    // The number is kept beside the pixmap so that ImagePicture can tell which picture a label
    // shows.
    image->setProperty("picture", picture);
  }
}

int T_WaitForm::ImagePicture(int number) const {
  const QLabel* image = FindImage(number);
  return image ? image->property("picture").toInt() : -1;
}

void T_WaitForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each showing starts from the same state: all dots dark, position 1, running forward. Dot 1
  // itself is not lit yet; the first tick moves on and lights dot 2.
  FForward = true;
  for (int i = 1; i <= 12; ++i) SetPicture(i, 0);
  FStep = 1;
  StepTimer->start();
}

// Darkens the current dot, turns round at either end, then lights the neighbour. At 12 running
// forward the step becomes -1 and dot 11 is lit next; at 1 running backward it becomes 1 and dot 2
// follows. FStep therefore stays within 1 to 12, and an end dot is lit for one tick only.
void T_WaitForm::StepTimerTimer() {
  SetPicture(FStep, 0);
  int step = FForward ? 1 : -1;
  if (FForward && FStep > 11) {
    step = -1;
    FForward = false;
  } else if (!FForward && FStep < 2) {
    step = 1;
    FForward = true;
  }
  FStep += step;
  SetPicture(FStep, 1);
}

void T_WaitForm::SpeedButton1Click() {
  // Queued on the application object, so the popup has closed before the handler runs, and the
  // handler does not depend on the popup still existing.
  if (closeProgram) QTimer::singleShot(0, qApp, closeProgram);
  close();
}

void T_WaitForm::closeEvent(QCloseEvent* event) {
  StepTimer->stop();
  QWidget::closeEvent(event);
}

void T_WaitForm::hideEvent(QHideEvent* event) {
  StepTimer->stop();
  QWidget::hideEvent(event);
}

}  // namespace ledvik
