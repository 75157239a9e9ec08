#pragma once
// One tracked control of a list window's edit page. It hooks the control's
// change signal (chosen by kind), asks the window's validator for a state and
// shows that state in the label's colour. It never owns its label or control.
#include <QString>
#include <functional>

class QLabel;
class QObject;
class QWidget;

namespace ledvik {

class TControlDescriptor {
 public:
  // Control kinds, which choose the signal that is hooked.
  enum Kind {
    ckNone = 0, ckEdit = 1, ckCombo = 2, ckUnused = 3, ckMaskEdit = 4, ckNotHooked = 5,
    ckDateTime = 6, ckMemo = 7, ckCheckBox = 8, ckSpinEdit = 9, ckIpEdit = 10
  };
  // States a validator answers.
  enum State { dsUnchanged = 0, dsChanged = 1, dsInvalid = 2, dsNotApplicable = 3 };

  using Validator = std::function<int(TControlDescriptor*)>;
  using Handler = std::function<void(QObject* sender)>;

  // chained: the window's own change handler of the control; it runs after the
  // label is recoloured and only while tracking is on.
  TControlDescriptor(QLabel* label, QWidget* control, int kind, Validator validator,
                     Handler chained = {});
  ~TControlDescriptor();
  TControlDescriptor(const TControlDescriptor&) = delete;
  TControlDescriptor& operator=(const TControlDescriptor&) = delete;

  int UpdateLabelColor();
  void ControlChanged(QObject* sender);
  bool IsForControl(const QWidget* control) const { return FControl == control; }

  QLabel* FLabel;
  QWidget* FControl;
  int FKind;
  Validator FValidator;
  std::function<void()> FOnFormChange;
  Handler FChainedHandler;
  QString FOriginalText;
  int FOriginalInteger = 0;
  double FOriginalFloat = 0;
  bool FOriginalChecked = false;
  bool FTracking = true;

 private:
  QObject* FHook = nullptr;  // context object of the signal connection
};

}  // namespace ledvik
