#pragma once
// The account page's bookings: pay-in and pay-out on the selected invoice
// (with or without a cash-desk document, whose receipt prints at once), the
// roll-back of a payment, the client's overpayments (paid out from the cash
// desk, by an outside document or by transfer, spread over open invoices) and
// the maker's support user's repair tools. The data handler books; this unit
// asks, confirms, reports, prints the cash documents, tells the other windows
// (a form update of kind 0) and refreshes the page from the database, so what
// shows is what is stored. A failed booking leaves nothing and makes no print;
// a print that fails leaves the booking (the document prints again from the
// tree).
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QMenu;
class QPushButton;

namespace ledvik {

class TFolyoSzamlakForm;
class TInvoice;
class TMySQLHandler;
class TMySQLRow;

class TAccountPayments : public QObject {
  Q_OBJECT
 public:
  TAccountPayments(TFolyoSzamlakForm& form, TMySQLHandler& handler);
  ~TAccountPayments() override;

  // The support user's entries shown (and enabled) or hidden.
  void ApplySupportUser(bool support);

  // --- the selected invoice
  void btnPayInClick();
  void btnKPPayInClick();
  // --- the focused payment
  void miBefizClick();
  void miForceRollBackPayInClick();
  void miTulfizbeClick();
  void miUjraszamitasClick();
  // --- the focused overpayment
  void miTulfizKifizetClick();
  void miTulfizKifizetAtutalasClick(bool transfer);
  void miSzetosztogatasClick();
  void miTulfizCloneClick();
  void miTulfizEditClick();
  void miTulfizDelClick();
  // --- the support user's panel
  void btnSaveInvExtraPayedInClick();
  void btnKorrekciozasJavitasClick();
  void btnSZLABEFClick();

  // Prints the cash-desk document on the normal printer, from the named
  // template or (empty) the one of its kind: false when it could not be
  // loaded or printed (the error box was shown).
  bool PrintCashDocument(int documentId, const QString& templateName);
  // The amount of the page's focused payment, 0 when none is focused.
  int FocusedPaymentAmount() const;

  QMenu* pmBefiz;
  QAction* miTulfizbe;
  QAction* miForceRollBackPayIn;
  QAction* miUjraszamitas;
  QMenu* pmTulfiz;
  QAction* miTulfizKifizet;
  QAction* miTulfizKifizetBizonylat;
  QAction* miTulfizKifizetAtutalas;
  QAction* miTulfizClone;
  QAction* miTulfizEdit;
  QAction* miTulfizDel;
  QAction* miSzetosztogatas;
  QPushButton* btnSaveInvExtraPayedIn;
  QPushButton* btnSZLABEF;

  // Shows a dialog modally: true on OK (tests fill the dialog and answer).
  std::function<bool(QDialog& dialog)> FExecDialog;

 private:
  // The focused overpayment row of the page, null when none.
  const TMySQLRow* FocusedOverpayment() const;
  // After a booking: the other windows reload, and the page shows what is stored.
  void Booked();
  // "A művelet sikeres!" or the failure box, then as after a booking.
  void Done(bool ok);
  // The focused overpayment, null (after its warning) when there is none.
  const TMySQLRow* PickedOverpayment() const;
  // The focused overpayment with a creditable remainder, null (after its
  // warning) when there is none.
  const TMySQLRow* OverpaymentToPayOut(int& remainder) const;
  void Broadcast();
  void PayIn(bool cash);

  TFolyoSzamlakForm& FForm;
  TMySQLHandler& FHandler;
};

}  // namespace ledvik
