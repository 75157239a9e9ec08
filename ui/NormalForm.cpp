/*
 * Gives its descendants a one-time show handler, a close handler and deletion on close. Qt's
 * events drive both virtual handlers, which read and write the placement under a key made from the
 * window itself.
 */
#include "ui/NormalForm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>

#include "core/Log.h"
#include "ui/FormPlacement.h"
#include "ui/UserValues.h"

namespace ledvik {

TAncientNormalForm::TAncientNormalForm(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  // Closing deletes the object, so it must be created with new and not used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(518, 360);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Panel99 = new QFrame(this);
  Panel99->setObjectName(QStringLiteral("Panel99"));
  Panel99->hide();
  layout->addWidget(Panel99);
}

void TAncientNormalForm::Log(const QString& text) const {
  ledvik::Log(QStringLiteral("<") + objectName() + QStringLiteral(">: ") + text);
}

void TAncientNormalForm::FormShow() {
  if (FBoundsRestored) return;
  try {
    ApplyBoundsText(this, ReadUserValue(FormDescriptorKey(this)));
  } catch (const std::exception& e) {
    Log(QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what()));
  }
  // Set after a failed read too: the error is logged, the window keeps its size and no second
  // attempt follows.
  FBoundsRestored = true;
}

void TAncientNormalForm::FormClose() {
  Log(QStringLiteral("Form closing"));
  WriteUserValue(FormDescriptorKey(this), BoundsText(this));
}

void TAncientNormalForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring a minimised frame is not a showing of the window, nor is the
  // frame's own hiding and showing of its form when its state changes.
  if (event->spontaneous() || FShown) return;
  FShown = true;
  FormShow();
}

void TAncientNormalForm::closeEvent(QCloseEvent* event) {
  // The placement is stored first, while the window is still in its frame.
  FormClose();
  event->accept();
  DeleteHostFrame(this);
}

}  // namespace ledvik
