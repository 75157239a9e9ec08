#pragma once
// The account page's actions on whole invoices and transfers: a payment
// moved off its invoice into the transfers list, a waiting transfer dropped
// from the transfers window onto an invoice (booked as a payment of pay mode
// 9), the storno and the credit note of the selected invoice with the print
// of the new document, and the copy of an invoice into the preview list.
// The data handler books; a drop is one transaction that either books the
// payment, writes the incoming transfer row and closes the waiting one, or
// leaves nothing (also when another operator used the transfer first, which
// the operator is told). The storno and credit actions keep the invoice tree
// disabled and "Stornó..." flagged as running while they run.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QModelIndex;

namespace ledvik {

class TFolyoSzamlakForm;
class TInvoice;
class TMySQLHandler;
struct TAtvezetesDragObject;

class TAccountInvoiceActions : public QObject {
  Q_OBJECT
 public:
  TAccountInvoiceActions(TFolyoSzamlakForm& form, TMySQLHandler& handler);
  ~TAccountInvoiceActions() override;

  // "LedVIK átvezetés..." on the focused payment.
  void miAtvezetesClick();
  // Whether a drag may end on the tree here.
  static bool AcceptsDrop(const TAtvezetesDragObject* payload, const QModelIndex& node);
  // The drop of a waiting transfer on node (selected first): true when it was booked.
  bool tvInvoicesDragDrop(const TAtvezetesDragObject* payload, const QModelIndex& node);
  void miStornoClick();
  void miJovairoClick();
  void miCloneClick();

  // Shows a dialog modally: true on OK (tests fill the dialog and answer).
  std::function<bool(QDialog& dialog)> FExecDialog;
  // Runs the storno's comment and credit-date dialogs (tests answer them).
  std::function<int(QDialog& dialog)> FStornoDialogRunner;
  // Whether the program runs in no-rules mode; the main window's flag.
  std::function<bool()> FNoRules;

 private:
  // The storno or the credit note of the selected invoice.
  void Cancel(bool credit);
  // Asks and issues; the new document's id, 0 when nothing was asked for or refused.
  int IssueStorno(const TInvoice& invoice, bool credit);
  // Loads the new storno or credit invoice and prints it after the print dialog.
  void PrintIssued(int invoiceId);
  // After a booking: the other windows and the transfers list reload, the page shows what is stored.
  void Booked();

  TFolyoSzamlakForm& FForm;
  TMySQLHandler& FHandler;
  std::unique_ptr<TInvoice> FIssued;  // the new document while it prints
};

}  // namespace ledvik
