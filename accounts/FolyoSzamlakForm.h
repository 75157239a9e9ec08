#pragma once
// "Folyószámlák", the current-accounts window: a read-only list window of
// the paying clients with their balance and overdue debt (list page), and one
// client's account (the data page): the invoice tree with its stornos,
// corrections and cash documents, the selected invoice's details and
// payments, overpayments, contracts, output logs and the opening amount.
// Balances are never stored; every figure is read again on each load. When
// the clients or their balances cannot be read the list stays empty and an
// error box says so; a failed read of a colouring or filtering side list
// leaves that list empty (logged). One instance at a time (FolyoSzamlakForm()).
// Other windows open an account only through the entry points below, which
// never open the account of a client other than the one asked for. The
// account page is a class of its own (TFolyoSzamlakPage, AccountPage); the
// window keeps the list, its side lists and the entry points.
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "accounts/FolyoSzamlakPage.h"
#include "data/Folyoszamla.h"
#include "ui/ListForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ledvik {

class TAccountInvoiceActions;
class TAccountOutputs;
class TPartnerDataObject;
class TAccountPayments;
class TMySQLHandler;

// The quick pay-in field's text as year and serial: "2023/123" and
// "2023000123" give (2023, 123); a text under 5 characters without "/" gives
// (0, 0); a part that is not a number counts as 0.
void ParsePayInNumber(const QString& text, int& year, int& serial);
// A scanned invoice code (at least 10 characters): the year from the first 4,
// the serial from the next up to 10; false for a shorter code.
bool ParseBarcode(const QString& text, int& year, int& serial);
// The note of a client's status row: one line per state text (each once,
// in state order), then the billing-omit and e-invoice lines.
QString ClientNoteText(const QString& states, const QString& omitFlags, const QString& einvoiceFlags);

class TFolyoSzamlakForm : public TAncientListForm {
  Q_OBJECT
 public:
  explicit TFolyoSzamlakForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TFolyoSzamlakForm() override;

  // The list's columns in order.
  enum ListColumn : int {
    cId = 0, cName, cContact, cTaxNumber, cContactPerson, cBalance, cOverdue, cNote, cPid, cNodrel, cBank, cContracts,
  };

  // --- entry points for other windows
  void LocateInvoice(int serial, int kind, const QDate& issueDate);
  void OpenLocatedInvoice();
  void OpenClient(int clientId);
  void OpenByBarcode(const QString& text);
  // What callers do after LocateInvoice: open at once with "TELJES LISTA",
  // else load the list (which opens the invoice at its end).
  void ShowLocatedInvoice();

  // --- list page
  void LoadList() override;
  void ApplyFilter() override;
  void FormShowHandler();
  void FormCloseHandler();
  void edPayInKeyDown();  // Enter
  void edLejartNapChange();
  void tReloadTimer();
  void chkLoadAllClick();
  void FormShortCutCtrlAltD();
  void miNodRELClick();
  void btnNodRELClick();
  void ControlHandlerTick();
  // The note text of a client (computed once per load, then reused).
  QString NoteOf(int clientId);
  // The list's font colour for a client.
  QColor RowColour(const TMySQLRow* row) const;
  QString CellText(const TMySQLRow* row, int column);
  // The upper-case texts a typed search is looked for in: the texts of the
  // columns from cName to cContracts, each followed by a line break, the
  // row's own columns first, then balance, overdue debt and note (made during
  // the load and at the first search, then kept with the row).
  QString SearchTextOf(TMySQLRow* row);
  bool IsSupportUser() const;

  // --- outputs (accounts/AccountOutputs.h): action 0 view, 1 print, 2 PDF, 3 mail
  void OutputInvoice(int action, bool copy);
  bool OutputStatement(bool outstanding, bool toPdf, bool chequeLayout, bool print, bool byMail);
  std::unique_ptr<TAccountOutputs> FOutputs;

  // --- state (names as the design gives them)
  TBalanceList FBalances;
  QSet<int> FOpenBalanceClients;
  std::unordered_map<int, std::unique_ptr<TMySQLRow>> FStatusFlags;  // by client; dropped once the note is made
  QSet<int> FPayerIds;
  QHash<int, int> FClientPaymodes;
  QHash<int, QString> FNotes;
  int FLocatedClientId = 0;
  int FLocatedInvoiceNumber = 0;
  int FLocatedInvoiceKind = 0;
  QDate FLocatedInvoiceDate;

  // --- list page widgets
  QCheckBox* chkShowDeletedUsers;
  QCheckBox* chkShowPartialOrOverPay;
  QCheckBox* chkLeastOneInv;
  QCheckBox* chkLejart;
  QSpinBox* edLejartNap;
  QComboBox* cbFizMod;
  QLineEdit* edPayIn;
  QCheckBox* chkLoadAll;
  QLabel* pStartFilter;
  QTimer* tReload;
  QAction* miNodREL;
  QAction* miKintlevosegKivonatok;
  QAction* miEgyenlegExport;

  // --- account page
  TFolyoSzamlakPage* AccountPage;
  // The bookings of the page (pay-in, roll-back, overpayments, repairs).
  TAccountPayments* FPaymentActions = nullptr;
  // Transfers, storno, credit note and copy of the selected invoice.
  TAccountInvoiceActions* FInvoiceActions = nullptr;

 protected:
  void NewItem() override;
  void EditItem(TMySQLRow* row) override;
  bool DeleteItem(TMySQLRow* row) override;
  bool SaveNewItem() override { return false; }
  bool SaveItem() override { return false; }
  void UpdateDataPage() override {}
  bool MatchesSearch(TMySQLRow* row, const QString& upperSearch) override;
  int CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) override;
  QString GetCellText(TMySQLRow* row, int column) override;
  void ObserverCallBack(TFormUpdateMessage* message) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildListPage();
  // false when the balances could not be read (the other lists may then be stale).
  bool LoadSideLists(bool forLoadedOnly);
  void DropFilteredRows();
  static void MakeOwnSearchText(TPartnerDataObject& row, QString& buffer);
  void MakeSearchTexts(TPartnerDataObject& row);
  // Opens the focused row's account when it is the client asked for;
  // false (nothing opened) otherwise.
  bool OpenFocusedIf(int clientId);
  int DefaultPayMode() const;

  TMySQLHandler& FHandler;
  bool FPageShown = false;
  QString FSearchBuffer;  // reused by MakeSearchTexts
};

// The open current-accounts window, null when none is.
TFolyoSzamlakForm* FolyoSzamlakForm();
// Whether the payment roll-back entry is offered (Ctrl+Alt+D toggles it).
bool& PayInRollBackEnabled();

}  // namespace ledvik
