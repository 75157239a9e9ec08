#pragma once
// "ÁFA kigyűjtés": the VAT totals of the issued invoices of a period per
// company and rate. One instance at a time (AFAKigyujtesForm()). It writes
// nothing to the database; a read that fails shows an error box and leaves
// no table.
#include "ui/NormalForm.h"
#include "ui/models/RowTableModel.h"

class QDateTimeEdit;
class QPushButton;
class QTableView;

namespace ledvik {

class TMySQLHandler;

class TAFAKigyujtesForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TAFAKigyujtesForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TAFAKigyujtesForm() override;

  void btnStartClick();

  QDateTimeEdit* dtpFrom;
  QDateTimeEdit* dtpTo;
  QPushButton* btnStart;
  QTableView* sgResults;  // row 0 holds the header cells

 protected:
  void FormShow() override;

 private:
  TMySQLHandler& FHandler;
  TRowTableModel FModel;
};

// The open instance, null when none is.
TAFAKigyujtesForm* AFAKigyujtesForm();

}  // namespace ledvik
