#pragma once
// The preview page's second tab ("Jóváírók, stornók"): the storno and credit
// documents that wait in inv_cache_web, viewed, issued (and printed),
// deleted or given their sum again from their lines (the rules that need
// no widgets: AutoInvStorno.h).
#include <QWidget>

#include <memory>
#include <vector>

#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QAction;
class QMenu;
class QTreeView;

namespace ledvik {

class TAutoInvForm;
class TInvoice;
class TMySQLHandler;

class TAutoInvStornoPane : public QWidget {
  Q_OBJECT
 public:
  TAutoInvStornoPane(TAutoInvForm& form, TMySQLHandler& handler);
  ~TAutoInvStornoPane() override;

  void LoadStornoList();
  void vstStornoHeaderClick(int column);
  // The pending document a row of the pane stands for.
  const TInvoice& StornoOf(const TMySQLRow& row) const {
    return *FStornoInvoices[size_t(static_cast<const TObjectRow&>(row).Index())];
  }
  void miStornoViewClick();
  void miStornoFinalizeClick();
  void miStornoDeleteClick();
  void miRecalcStornoHeadClick();
  // The selected row's document; none without a selection.
  TInvoice* SelectedStorno() const;
  const std::vector<std::unique_ptr<TInvoice>>& StornoInvoices() const { return FStornoInvoices; }

  QTreeView* vstStorno;
  QMenu* pmStorno;
  QAction* miRecalcStornoHead;

 private:
  bool IsSupportUser() const;
  // Both pending tables' rows of the document, in one transaction.
  bool DeletePendingStorno(int webId);
  void PrintIssuedStorno(int invoiceId);

  TAutoInvForm& FForm;
  TMySQLHandler& FHandler;
  std::vector<std::unique_ptr<TInvoice>> FStornoInvoices;
  // One row per pending document, by its index in FStornoInvoices.
  TRowTableModel FStornoModel;
  TRowTableProxy FStornoProxy{&FStornoModel};
  int FStornoSortColumn = -1;
  bool FStornoAscending = true;
};

}  // namespace ledvik
