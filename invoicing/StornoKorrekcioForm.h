#pragma once
// "Storno korrekció", a repair window of the maintenance menu: damaged storno
// invoices (without the code of the invoice they cancel) linked to the
// cancelled invoice they belong to, both shown as print previews. Its data
// is TInvoiceRepairs.
#include <QDialog>

#include "data/InvoiceRepairs.h"

class QGroupBox;
class QListWidget;
class QPushButton;
class QResizeEvent;
class QShowEvent;

namespace ledvik {

class TMySQLHandler;

namespace report {
class ReportPreviewWindow;
}

class TStornoKorrekcioForm : public QDialog {
  Q_OBJECT
 public:
  explicit TStornoKorrekcioForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TStornoKorrekcioForm() override;

  // Both lists loaded anew, the previews hidden.
  void Refresh();
  void lbStornoClick();
  void lbStornozottClick();
  void btnAssignClick();

  QPushButton* btnAssign;
  QGroupBox* gbStorno;
  QListWidget* lbStorno;
  QGroupBox* gbStornozott;
  QListWidget* lbStornozott;
  report::ReportPreviewWindow* viewStorno = nullptr;
  report::ReportPreviewWindow* viewStornozott = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The invoice's copy as a preview in the group's place (null when it
  // cannot be prepared).
  void ShowPreview(QGroupBox* group, report::ReportPreviewWindow*& view, TInvoice& invoice, int buttons);
  void HidePreviews();

  TMySQLHandler& FHandler;
  TInvoiceRepairs FRepairs;
  TInvoiceList FStornoList;
  TInvoiceList FStornozottList;
  int FProfileIndex = 0;
  bool FShiftMode = true;
};

}  // namespace ledvik
