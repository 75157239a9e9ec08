#pragma once
// The start-up choice of the cash desk that cash-voucher payments are booked
// to. The list is read when the dialog is made (the caller looks at its item
// count); "Tovább" needs a chosen desk, then reads its ledger code and name
// into the settings store and closes with OK, also when that read fails.
#include <QDialog>
#include <QList>
#include <QPair>

class QLabel;
class QListWidget;
class QPushButton;

namespace ledvik {

class TCashDesks;
class TSystemSettings;

class TPenztarForm : public QDialog {
  Q_OBJECT
 public:
  // desks null: no desk can be read.
  TPenztarForm(TCashDesks* desks, TSystemSettings* settings, QWidget* parent = nullptr);

  // Shows the desks (id, name) in the given order, none selected.
  void FillList(const QList<QPair<int, QString>>& desks);
  void btnOKClick();
  void btnCancelClick();

  QLabel* Label1;
  QListWidget* lbPenztar;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The desks ordered by name; empty when the query fails.
  QList<QPair<int, QString>> ReadCashDesks();
  // fkkod and name of one desk; false without a row or on a failed query.
  bool ReadCashDesk(int id, QString& code, QString& name);

  TCashDesks* FDesks;
  TSystemSettings* FSettings;
};

}  // namespace ledvik
