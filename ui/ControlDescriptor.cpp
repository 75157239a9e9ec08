/*
 * Ties a control to its label so that an edit recolours the label and is passed on to the window.
 * A change signal leads to ControlChanged, which asks the validator through UpdateLabelColor, then
 * runs the chained handler and last FOnFormChange. The FOriginal fields are not filled here;
 * whoever owns the descriptor sets them for its validator to use.
 */
#include "ui/ControlDescriptor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include "ui/VclCompat.h"

namespace ledvik {

namespace {

// Connects the change signal that suits the kind and the control's class.
void Hook(QWidget* control, int kind, QObject* context, const std::function<void()>& onChange) {
  using K = TControlDescriptor;
  // The kind only decides whether to hook at all; which signal is used follows from the control's
  // class below. A null control matches none of the casts and stays unhooked.
  switch (kind) {
    case K::ckEdit: case K::ckCombo: case K::ckUnused: case K::ckMaskEdit: case K::ckMemo:
    case K::ckSpinEdit: case K::ckIpEdit: case K::ckDateTime: case K::ckCheckBox:
      break;
    default:
      return;  // tracked, never notified
  }
  if (auto* e = qobject_cast<QLineEdit*>(control)) {
    QObject::connect(e, &QLineEdit::textChanged, context, onChange);
  } else if (auto* c = qobject_cast<QComboBox*>(control)) {
    QObject::connect(c, &QComboBox::currentTextChanged, context, onChange);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(control)) {
    QObject::connect(m, &QPlainTextEdit::textChanged, context, onChange);
  } else if (auto* t = qobject_cast<QTextEdit*>(control)) {
    QObject::connect(t, &QTextEdit::textChanged, context, onChange);
  } else if (auto* d = qobject_cast<QDateTimeEdit*>(control)) {
    QObject::connect(d, &QDateTimeEdit::dateTimeChanged, context, onChange);
  } else if (auto* s = qobject_cast<QSpinBox*>(control)) {
    QObject::connect(s, &QSpinBox::valueChanged, context, onChange);
  } else if (auto* ds = qobject_cast<QDoubleSpinBox*>(control)) {
    QObject::connect(ds, &QDoubleSpinBox::valueChanged, context, onChange);
  } else if (auto* b = qobject_cast<QAbstractButton*>(control)) {
    // The old check box fired its click event on every change of state, also
    // when the program set it.
    QObject::connect(b, &QAbstractButton::toggled, context, onChange);
  }
}

}  // namespace

TControlDescriptor::TControlDescriptor(QLabel* label, QWidget* control, int kind, Validator validator,
                                       Handler chained)
    : FLabel(label), FControl(control), FKind(kind), FValidator(std::move(validator)),
      FChainedHandler(std::move(chained)) {
  if (FLabel) SetTextColor(FLabel, FLabel->style()->standardPalette().color(QPalette::WindowText));
  // The connection hangs on this context object because the lambda holds a pointer to the
  // descriptor, which is not a QObject itself. Deleting FHook in the destructor disconnects it, so
  // a control that lives longer cannot call a destroyed descriptor.
  FHook = new QObject();
  Hook(FControl, FKind, FHook, [this] { ControlChanged(FControl); });
}

TControlDescriptor::~TControlDescriptor() { delete FHook; }

// Without a validator, or with a disabled control, nothing is judged and the state is dsUnchanged.
// An unknown state leaves the label's colour alone and is still returned.
int TControlDescriptor::UpdateLabelColor() {
  int state = dsUnchanged;
  // The control's own switch, not its parents': a disabled page still judges.
  if (FValidator && FControl && !FControl->testAttribute(Qt::WA_Disabled)) state = FValidator(this);
  if (FLabel) {
    // The style's palette is used, not the label's own, whose text colour may come from an earlier
    // call.
    const QPalette standard = FLabel->style()->standardPalette();
    switch (state) {
      case dsUnchanged: SetTextColor(FLabel, standard.color(QPalette::WindowText)); break;
      case dsChanged: SetTextColor(FLabel, VclColor(clBlue)); break;
      case dsInvalid: SetTextColor(FLabel, VclColor(clRed)); break;
      case dsNotApplicable:
        SetTextColor(FLabel, standard.color(QPalette::Button));
        break;
      default: break;
    }
  }
  // Applies without a label too. Nothing here enables the control again, and while it is disabled
  // the validator is not asked.
  if (state == dsNotApplicable && FControl) FControl->setEnabled(false);
  return state;
}

// With FTracking off, controls can be filled by the program without any recolouring or
// notification. FOnFormChange is read at each change, so it may be assigned after construction.
void TControlDescriptor::ControlChanged(QObject* sender) {
  if (!FTracking) return;
  UpdateLabelColor();
  if (FChainedHandler) FChainedHandler(sender);
  if (FOnFormChange) FOnFormChange();
}

}  // namespace ledvik
