#pragma once
// The current-accounts window's account page (its data page): one client's
// invoice tree with its stornos, corrections and cash documents and their
// colours, the selected invoice's details and payments, the overpayments,
// contracts, output logs and the opening amount, the enabling tick of the
// actions, and the page's small actions. Every figure is read again each
// time the page is shown; the bookings are TAccountPayments' and
// TAccountInvoiceActions', the outputs TAccountOutputs'.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/db/MySQLConnection.h"
#include "data/Invoice.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeView;

namespace ledvik {

class TFolyoSzamlakForm;
class TMySQLHandler;

// What the enabling tick decided for the selected invoice; an entry whose
// action is not in this window yet stays disabled on screen whatever it says.
struct TInvoiceActionState {
  bool storno = false, credit = false, payIn = false, kpPayIn = false, coverSheet = false, print = false,
       comment = false, voip = false, tv = false, omit = false;
};

class TFolyoSzamlakPage : public QWidget {
  Q_OBJECT
 public:
  TFolyoSzamlakPage(TFolyoSzamlakForm& form, TMySQLHandler& handler);
  ~TFolyoSzamlakPage() override;

  void tsDataShow();
  void tsDataHide();
  void RefreshInvoiceDetails();
  void InvoiceDrawTimer();
  TInvoice* SelectedInvoice() const;
  // The invoice a node of the invoice tree stands for; null for none.
  TInvoice* InvoiceOf(const QModelIndex& node) const;
  int SelectedPaymentId() const;
  bool IsStornoedOrCorrected(int serial, const QDate& date) const;
  bool IsStornoed(int serial, const QDate& date) const;
  void SelectInvoice(int serial, int kind, const QDate& issueDate);
  void LoadClientLogList();
  void BuildVoipMenu();
  void cbFilterChange();
  void cbOrderChange();
  void cbFolyoszamlaIdoszakChange();
  void btnSaveBroughtClick();
  void btnEditCommentClick();
  void btnSaveOmitClick(bool omit);
  void vsContractsPortal(int contractRow);
  void vsTulfizHeaderClick(int column);
  void vsContractsHeaderClick(int column);
  void vstBefizetesChange();
  void btnVOIPClick();
  void btnTVClick();
  void BroughtColourTick();
  // The font colour of an invoice node (first matching rule).
  QColor InvoiceColour(const TInvoice& invoice) const;
  QString InvoiceNodeText(const TInvoice& invoice) const;

  // The portal link of a contract at a moment, with its random part: the
  // hash is MD5 of "YYYY-MM-DD hh:mm:ss-<location>-<random>", upper-case hex.
  static QString PortalHash(const QDateTime& moment, int locationId, const QString& random);

  // --- state (names as the design gives them)
  std::vector<std::unique_ptr<TInvoice>> FInvoices;
  bool FDetailsDirty = false;
  TInvoice* FCurrentInvoice = nullptr;
  int FOpening = 0;
  bool FHasCreditable = false;
  TInvoiceActionState FActionState;
  TRowList FPayments;    // of the selected invoice
  TRowList FOverpayments;
  TRowList FContracts;
  // Opens a web address (tests stand in).
  std::function<void(const QString& url)> FOpenUrl;
  // Asked for the invoice comment text: false when cancelled (tests stand in).
  std::function<bool(QString& text)> FAskComment;
  // The moment the portal link is made at (tests stand in).
  std::function<QDateTime()> FNow;

  // --- widgets
  QLabel* lTulfizAlarm;
  QPushButton* btnEgyediSzlaKiallitas;
  QComboBox* cbFilter;
  QTreeView* tvInvoices;
  QComboBox* cbOrder;
  QToolButton* btnReload;
  QToolButton* btnBack;
  QTabWidget* pcInvoice;
  QLabel* lblClientName;
  QLabel* lblClientAddr1;
  QLabel* lblClientAddr2;
  QLabel* lblSzamlaKelt;
  QLabel* lblSum;
  QLabel* lblSumRemark;
  QLabel* lblPayedIn;
  QLabel* lblFizHat;
  QLabel* lblPayed;
  QLabel* lblFizMod;
  QLabel* lCtrNr;
  QLabel* lblInvMode;
  QLabel* lblAdmin;
  QWidget* pnlHack;
  QLineEdit* edInvExtraPayedIn;
  QLineEdit* edClientID;
  QLineEdit* edPURendezendo;
  QLineEdit* edINVID;
  QLineEdit* edPrintCount;
  QLineEdit* edPayMode;
  QTreeView* vstBefizetes;
  QPushButton* btnEditComment;
  QPushButton* btnKPSzamla;
  QPushButton* btnSaveOmit;
  QPushButton* btnSaveOmitBack;
  QPushButton* btnVOIP;
  QPushButton* btnTV;
  QPushButton* btnKorrekcioJavitas;
  QListView* lbTriplePlay;
  QTabWidget* pcClient;
  QLabel* lEgyenleg;
  QLabel* lLejart;
  QSpinBox* edBrought;
  QPushButton* btnSaveBrought;
  QTreeView* vsContracts = nullptr;
  QObject* FContractsViewport = nullptr;  // vsContracts's, watched by eventFilter
  QComboBox* cbFolyoszamlaIdoszak;
  QPushButton* btnFSzamla;
  QPushButton* btnKintlevosegKivonat;
  QPushButton* Button1;
  QPushButton* btnVOIPDetails;
  QMenu* pmVOIPDetails;
  QTreeView* vsTulfiz;
  QListView* lbClientLogs;
  QPlainTextEdit* meBefizInfo;
  QPushButton* btnSzamla;
  QAction* miStorno;
  QAction* miJovairo;
  QAction* miKlonozas;
  QPushButton* btnPayIn;
  QPushButton* btnKPPayIn;
  QPushButton* btnBefizAtvezetes;
  QPushButton* btnNodREL;
  QPushButton* btnPrintCopy;
  QAction* miFedlap;
  QAction* miTavszamlaErtesites;
  QAction* miPayInRollBack;
  QTimer* InvoiceDraw;

 protected:
  // A click on a contract's portal column opens its portal page.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ClearInvoiceDetails();
  void BuildInvoiceTree();
  void AddChild(TObjectRow& top, int invoice, const QString& text);
  void ClearInvoiceTree();
  void SortInvoiceTree();
  void FillPayments(const TInvoice& invoice);
  void FillOverpayments();
  void FillContracts();
  // The three side lists over their models, sorted where a header click sorts.
  void BuildSideLists();
  void ApplyActionState();

  TFolyoSzamlakForm& FForm;
  TMySQLHandler& FHandler;
  // The invoice tree: a top row is a normal invoice (its index in FInvoices),
  // its sub-rows the stornos, corrections and cash documents under it; a
  // row's one field is its text.
  TRowTableModel FInvoiceModel;
  TRowTableProxy FInvoiceProxy{&FInvoiceModel};
  // The payments, overpayments and contracts lists: each row holds the cell
  // texts the page makes, then the row's id and what it sorts and paints by.
  TRowTableModel FPaymentModel;
  TRowTableModel FOverpaymentModel;
  TRowTableProxy FOverpaymentProxy{&FOverpaymentModel};
  TRowTableModel FContractModel;
  TRowTableProxy FContractProxy{&FContractModel};
  // The triple-play pairs of the invoice and the client's log lines, a text a row.
  TRowTableModel FTripleModel;
  TRowTableModel FLogModel;
};

}  // namespace ledvik
