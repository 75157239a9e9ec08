#pragma once
// A masked line edit that stays quiet when its text does not fit the mask as
// the focus leaves it: no beep, no exception, the focus is not held; it only
// emits OnValidationError. The text is kept as typed.
#include <QLineEdit>

namespace ledvik {

class TShutUpMaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TShutUpMaskEdit(QWidget* parent = nullptr);
  // The mask as the old layouts write it (see VclMaskToQt).
  void SetEditMask(const QString& vclMask);
  void ValidateError();

 signals:
  void OnValidationError(QObject* sender);

 protected:
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace ledvik
