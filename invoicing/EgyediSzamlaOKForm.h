#pragma once
// The single invoice's done dialog: the invoice went into the cache; closing
// it any way but "OK" means "view it now". Escape does nothing.
#include <QDialog>

class QKeyEvent;
class QPushButton;

namespace ledvik {

class TEgyediSzamlaOKForm : public QDialog {
  Q_OBJECT
 public:
  explicit TEgyediSzamlaOKForm(QWidget* parent = nullptr);
  QPushButton* btnOk;
  QPushButton* btnView;

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // Escape does nothing
};

}  // namespace ledvik
