#pragma once
// "LedVIK átvezetések": the in-program transfers of payments between accounts
// (inv_main_trans), waiting ones only unless the operator asks for all. A
// waiting transfer is dragged from here onto an invoice of the current-accounts
// window, which books it; used transfers and booking rows (negative amounts)
// never start a drag. One instance at a time; a failed read leaves the list
// empty. The window reads and writes nothing else.
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/MySQLConnection.h"
#include "data/payments/TransferList.h"
#include "ui/NormalForm.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QCheckBox;
class QMimeData;
class QPushButton;
class QTimer;
class QTreeView;

namespace ledvik {

class TMySQLHandler;

// The drag payload of a waiting transfer, carried in the drag's MIME data.
struct TAtvezetesDragObject {
  int FTransferId = 0;
  int FAmount = 0;
  int FPaymentId = 0;  // the source payment
  int FClientId = 0;
  int FInvoiceId = 0;  // the source invoice
  QMimeData* ToMimeData() const;
  static std::optional<TAtvezetesDragObject> FromMimeData(const QMimeData* data);
};

class TAtvezetesekForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TAtvezetesekForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TAtvezetesekForm() override;

  void LoadList();
  void Reload() { LoadList(); }
  void chkFilterClick() { LoadList(); }
  void btnCloseClick();
  void vstListHeaderClick(int column);
  // The payload of the focused row, with the raise timer started; none (and
  // no drag) for a used or booking row or while no accounts window is open.
  std::unique_ptr<TAtvezetesDragObject> vstListStartDrag();
  void tFolyoszamlakShowTimer();

  int RowCount() const { return int(FModel.Rows().size()); }
  // The cell text of a shown row (tests and the list).
  QString CellText(int viewRow, int column) const;
  // Focuses the shown row.
  void FocusRow(int viewRow);

  // The current-accounts window, null while none is open; the program points
  // it at that window's one instance.
  std::function<QWidget*()> FAccountsWindow;

  QCheckBox* chkFilter;
  QPushButton* btnClose;
  QTreeView* vstList;
  QObject* FListViewport = nullptr;  // vstList's, watched by eventFilter
  QTimer* tFolyoszamlakShow;

 protected:
  void FormShow() override;
  void FormClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Compare(TMySQLRow* a, TMySQLRow* b, int column) const;

  TMySQLHandler& FHandler;
  TRowTableModel FModel;
  TRowTableProxy FProxy{&FModel};
  int FSortColumn = 0;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
  bool FDragArmed = false;
  QPoint FDragStart;
};

// The one open transfers window, null when none is.
TAtvezetesekForm* AtvezetesekForm();

}  // namespace ledvik
