/*
 * Shows contracts against months and builds a missing invoice from a double click. LoadList fills
 * FRows and draws the table from it in the same order; the search then only hides rows, so a table
 * row remains a valid index into FRows. MonthDistance links a column to both its calendar month
 * and its entry in the months array. Today, the dialog's answer and the opening of the new invoice
 * can each be supplied from outside.
 */
#include "invoicing/InvoiceSupplementsForm.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "data/MySQLHandler.h"
#include "invoicing/EgyediSzamlaOKForm.h"
#include "invoicing/WidgetNames.h"

namespace ledvik {

namespace {
// Column 0 holds the contract, columns 1 to 12 the months. MonthDistance in the header counts from
// its own 12, so the two have to change together.
constexpr int kMonthColumns = 12;
const QColor kCovered(0, 160, 0);
}  // namespace

TfrmInvoiceSupplements::TfrmInvoiceSupplements(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("frmInvoiceSupplements"), parent), FData(handler) {
  setWindowTitle(QStringLiteral("Kimaradt számlák pótlása"));
  edSearch = Named(new QLineEdit(this), "edSearch");
  edSearch->setPlaceholderText(QStringLiteral("Keresés..."));
  vsList = Named(new QTableWidget(this), "vsList");
  vsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vsList->setSelectionMode(QAbstractItemView::SingleSelection);
  vsList->setShowGrid(true);
  vsList->verticalHeader()->hide();
  vsList->verticalHeader()->setDefaultSectionSize(54);
  layout()->addWidget(edSearch);
  layout()->addWidget(vsList);
  connect(edSearch, &QLineEdit::textChanged, this, [this] { ApplySearch(); });
  connect(vsList, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) { CellDoubleClicked(row, column); });
  resize(1020, 560);
}

void TfrmInvoiceSupplements::FormShow() {
  TAncientNormalForm::FormShow();
  LoadList();
}

bool TfrmInvoiceSupplements::LoadList() {
  // Taken once, so that the headings and the loaded rows refer to the same twelve months.
  const QDate today = Today();
  QStringList headers{QStringLiteral("Szerződés")};
  // With today in March 2024, column 12 has distance 0 and reads 24.03, and column 1 has distance
  // 11 and reads 23.04.
  for (int c = 1; c <= kMonthColumns; ++c) headers << today.addMonths(-MonthDistance(c)).toString(QStringLiteral("yy.MM"));
  // clear() removes the headings along with the cells, so both are set again on each load.
  vsList->clear();
  vsList->setColumnCount(kMonthColumns + 1);
  vsList->setHorizontalHeaderLabels(headers);
  vsList->setColumnWidth(0, 200);
  for (int c = 1; c <= kMonthColumns; ++c) vsList->setColumnWidth(c, 56);
  const bool ok = FData.LoadSupplementRows(FRows, today);
  if (!ok) {
    // After a failed load the grid is shown empty, not with the rows of an earlier one.
    FRows.clear();
    ShowErrorMessage(QStringLiteral("A szerződések vagy a kiállított számlák nem olvashatók!"));
  }
  vsList->setRowCount(int(FRows.size()));
  for (int r = 0; r < int(FRows.size()); ++r) {
    const TSupplementRow& row = FRows[size_t(r)];
    vsList->setItem(r, 0, new QTableWidgetItem(row.contractNumber + QStringLiteral(", ") + row.clientName + u'\n' +
                                               row.city + u'\n' + row.address));
    for (int c = 1; c <= kMonthColumns; ++c) {
      auto* cell = new QTableWidgetItem;
      if (row.months[size_t(MonthDistance(c))] != 0) cell->setBackground(kCovered);
      vsList->setItem(r, c, cell);
    }
  }
  // New rows know nothing of a text already in the search box, so the filter is applied again.
  ApplySearch();
  return ok;
}

void TfrmInvoiceSupplements::ApplySearch() {
  // Both sides are compared in upper case, so case does not matter. The text may match anywhere in
  // the first cell: contract number, client name, city or address. An empty box shows all rows.
  const QString text = edSearch->text().toUpper();
  for (int r = 0; r < vsList->rowCount(); ++r)
    vsList->setRowHidden(r, !text.isEmpty() && !vsList->item(r, 0)->text().toUpper().contains(text));
}

void TfrmInvoiceSupplements::CellDoubleClicked(int row, int column) {
  // Column 0 is refused because it stands for no month. Sorting the table would break the use of
  // row as an index into FRows.
  if (row < 0 || row >= int(FRows.size()) || column < 1 || column > kMonthColumns) return;
  const TSupplementRow& contract = FRows[size_t(row)];
  const int distance = MonthDistance(column);
  if (contract.months[size_t(distance)] != 0) return;
  if (!AskYesNo(QStringLiteral("Biztosan pótolni szeretné a számlát?"))) return;
  QString error;
  // The date is today moved back by whole months. addMonths shortens the day where needed, so 31
  // March less one month becomes the last day of February.
  const int id = FData.BuildSupplement(contract.locationId, Today().addMonths(-distance), error);
  if (id <= 0) {
    ShowErrorMessage(QStringLiteral("A számla pótlása nem sikerült, semmi sem került az előnézeti listába.\r\n") + error);
    return;
  }
  // Stored before the dialog opens, so LastSupplementId() gives the new id whatever the user
  // answers.
  FLastId = id;
  TEgyediSzamlaOKForm done(this);
  const int answer = FDialogRunner ? FDialogRunner(done) : done.exec();
  // Accepted leaves it at that. Any other result opens the new invoice, provided that a callback
  // was set.
  if (answer != QDialog::Accepted && FViewCachedInvoice) FViewCachedInvoice(id);
}

}  // namespace ledvik
