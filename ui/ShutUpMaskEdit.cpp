#include "ui/ShutUpMaskEdit.h"

#include "ui/VclCompat.h"

namespace ledvik {

TShutUpMaskEdit::TShutUpMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void TShutUpMaskEdit::SetEditMask(const QString& vclMask) { setInputMask(VclMaskToQt(vclMask)); }

void TShutUpMaskEdit::ValidateError() { emit OnValidationError(this); }

void TShutUpMaskEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Only text the operator changed is judged, as the old control did.
  if (!inputMask().isEmpty() && isModified() && !hasAcceptableInput()) ValidateError();
}

}  // namespace ledvik
