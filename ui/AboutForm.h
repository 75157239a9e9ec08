#pragma once
// The about box: the program's title and version, the statement of the
// invoicing decree, and the maker's name, address and support contacts from
// the installation configuration. Modal; Enter, Esc or "Bezár" close it.
#include <QDialog>

class QLabel;
class QPushButton;

namespace ledvik {

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  // The maker lines as shown (name, address, telephone, e-mail; empty ones left out).
  static QStringList MakerLines();

  QLabel* lbTitle;
  QLabel* lbVersion;
  QLabel* lbStatement;
  QLabel* lbMaker;
  QPushButton* btnClose;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace ledvik
