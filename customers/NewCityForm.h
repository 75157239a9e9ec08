#pragma once
// "Új település felvétele", the dialog the partners window's "+" opens: OK
// closes only for a name and zip not yet recorded; AskNewCity then makes the
// city.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QShowEvent;

namespace ledvik {

class TMySQLHandler;

class TNewCityForm : public QDialog {
  Q_OBJECT
 public:
  explicit TNewCityForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  QLineEdit* edCity;
  QLineEdit* edZIP;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  void btnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TMySQLHandler& FHandler;
};

// Opens the dialog and makes the city; its id, or -1 when the operator
// cancelled or the city could not be made (the error then said so).
int AskNewCity(TMySQLHandler& handler, QWidget* parent);

}  // namespace ledvik
