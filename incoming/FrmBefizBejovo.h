#pragma once
// The payment dialog of a supplier invoice: the payment dialog's fields with
// the invoice's earlier payments listed above them, each of which can be
// taken back (its amount leaves the paid total and the row goes, both or
// neither; a failure says so). Like the payment dialog it books nothing
// itself: the incoming-invoice list reads its entries after OK.
#include "accounts/FrmBefiz.h"

class QAction;
class QListWidget;
class QMenu;

namespace ledvik {

class TIncomingInvoice;

class TfrmBefizBejovo : public TfrmBefiz {
  Q_OBJECT
 public:
  TfrmBefizBejovo(TIncomingInvoice& invoices, TSystemSettings* settings, QWidget* parent = nullptr);

  void SetInvoice(int invoiceId);
  void LoadPayments();
  void miDelBefizClick();
  // "2024.05.02 3000 Ft (megjegyzés)".
  static QString PaymentLineText(const QDate& date, const QString& amount, const QString& comment);

  int FInvoiceId = 0;
  QListWidget* lbBefiz;
  QMenu* pmBefiz;
  QAction* miDelBefiz;

 private:
  TIncomingInvoice& FInvoices;
};

}  // namespace ledvik
