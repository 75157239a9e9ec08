#pragma once
// "Kimaradt számlák pótlása": for every contract of the internet service, a
// grid of the last twelve calendar months, green where an issued, live
// invoice's period starts in that month. A double click on an empty month
// builds that month's invoice of the contract into the invoice cache (a
// build that fails stores nothing and says so) and offers to open it in the
// automatic-invoicing window. Read-only otherwise; the grid is not reloaded
// after a supplement (the invoice counts once it is final).
#include <QDate>

#include <functional>
#include <vector>

#include "data/SingleInvoice.h"
#include "ui/NormalForm.h"

class QLineEdit;
class QTableWidget;

namespace ledvik {

class TMySQLHandler;

class TfrmInvoiceSupplements : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TfrmInvoiceSupplements(TMySQLHandler& handler, QWidget* parent = nullptr);

  bool LoadList();
  // The cell of a contract row and a month column (1 to 12, 12 = this month).
  void CellDoubleClicked(int row, int column);
  // Months before this one that a column stands for (11 down to 0).
  static int MonthDistance(int column) { return 12 - column; }
  const std::vector<TSupplementRow>& Rows() const { return FRows; }

  std::function<QDate()> FToday;
  std::function<int(QDialog& dialog)> FDialogRunner;
  std::function<void(int cacheId)> FViewCachedInvoice;
  int LastSupplementId() const { return FLastId; }

  QLineEdit* edSearch;
  QTableWidget* vsList;

 protected:
  void FormShow() override;

 private:
  QDate Today() const { return FToday ? FToday() : QDate::currentDate(); }
  void ApplySearch();

  TSingleInvoices FData;
  std::vector<TSupplementRow> FRows;
  int FLastId = 0;
};

}  // namespace ledvik
