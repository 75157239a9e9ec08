#pragma once
// Current accounts. Balances are never stored: Folyoszamlak computes a
// client's balance, overdue debt, the balances of many clients at once, the
// client list of the current-accounts window and a printable statement, all on
// demand from the opening amount, the live invoices the client pays, their
// payments and the client's overpayments. Nothing raises: without an open
// connection every method answers 0, false or an empty result. A failed read
// counts as 0 in the single-client figures (or leaves its part of a statement
// out); the many-client balances fail as a whole instead.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "core/Dates.h"
#include "core/db/MySQLConnection.h"

namespace ledvik {

// What a window or a print shows for a figure that could not be read.
inline const QString kUnreadFigure = QStringLiteral("nem olvasható");

class TSystemSettings;

// The setting values the account computations read.
struct FolyoszamlaSettings {
  bool isp_client_filter = false;  // only the provider's clients count
  bool egyenleg_fizhat = false;    // statement lines show the due date
  bool HideBefizDatum = false;     // payment lines hide the payment date
  bool SzolgAutoPayIn = false;     // cash invoices are paid in at finalisation
};
FolyoszamlaSettings FolyoszamlaSettingsFrom(TSystemSettings& settings);

// One client's balance row.
struct TFolyoSzamlaEgyenleg {
  explicit TFolyoSzamlaEgyenleg(int clientId) : FClientId(clientId) {}
  int FClientId = 0;
  int FBalance = 0;       // forints; positive = credit
  int FOverdueSum = 0;    // open amounts past due
  bool FOverdue = false;  // one live invoice past due by at least the notice limit
  QDate FFirstDueDate;    // earliest due date of the past-due invoices; null = none
  int FOpening = 0;
  bool FPartlyPaid = false;  // an invoice partly paid, or a correction partly paid back
};
using TBalanceList = std::vector<std::unique_ptr<TFolyoSzamlaEgyenleg>>;

// One payment line under an invoice line of a statement.
struct TFolyoSzamlaKivonat_Befiz {
  int FPaymentId = 0;
  int FAmount = 0;       // negative for money paid back
  QDate FDate;
  int FOverpayment = 0;  // created by the payment; minus the amount for a deduction
  QString FComment;
  int FPayMode = 0;
};

// One invoice line of a statement.
struct TFolyoszamlaKivonat_Szamla {
  int FInvoiceId = 0;
  int FAmount = 0;
  int FSerial = 0;
  QDate FDueDate;
  QDate FIssueDate;
  int FPayMode = 0;
  std::vector<TFolyoSzamlaKivonat_Befiz> FPayments;
  bool FCorrected = false, FStornoed = false, FStorno = false, FCorrection = false;
  QString FOriginalNumberText;
  QString FNumberText;
};

class TFolyoszamlaKivonat;

// What a client's balance is made of: the opening amount, what the live
// invoices the client pays leave open, and the unused overpayments, which
// count only when not negative in sum.
struct TBalanceParts {
  int opening = 0;
  int open = 0;
  int overpaid = 0;
  int Balance() const { return opening - open + (overpaid >= 0 ? overpaid : 0); }
};

// What a run of finalisations reads of a payer before its invoices: the
// balance parts, the overdue debt and whether any invoice is still open
// (one a payment or a credit may settle).
struct TPayerFacts {
  TBalanceParts balance;
  int overdueDebt = 0;
  bool openInvoice = false;
};

class Folyoszamlak {
 public:
  static int GetBalance(TMySQLConnection& conn, int clientId);  // 0 also when unread
  // The same balance, false when it could not be read.
  static bool ReadBalance(TMySQLConnection& conn, int clientId, int& balance);
  // The facts of each of the clients in one pass over their invoices; an id
  // that is no client gets no entry. false, with none, when unread.
  static bool ReadPayerFacts(TMySQLConnection& conn, const QList<int>& clientIds, QHash<int, TPayerFacts>& facts);
  static int GetOverdueDebt(TMySQLConnection& conn, int clientId);  // 0 also when unread
  // The same debt, false when it could not be read.
  static bool ReadOverdueDebt(TMySQLConnection& conn, int clientId, int& debt);
  // The overdue debt of every client that has one (of the clients listed,
  // when clients is given), in one read; a client not in debts owes nothing
  // overdue. The debts hold for secondsValid (until the server's next
  // midnight, when more invoices fall due). false when unread.
  static bool LoadOverdueDebts(TMySQLConnection& conn, QHash<int, int>& debts, int& secondsValid,
                               const QList<int>* clients = nullptr);
  // The overdue debt of a client whose invoices the overdue view counts at
  // viewDebt (0 below its limit) and whose opening amount is opening.
  static int OverdueDebt(int viewDebt, int opening);
  // The same debt of a client whose invoices the overdue view counts leave
  // overdueOpen open, the view's notice limit being limit.
  static int OverdueDebt(int overdueOpen, int limit, int opening);
  // Whether a live invoice h counts in its payer's balance (a correction a
  // payment names is settled through that payment instead).
  static TSql CountsInBalance();
  // clients: rows whose column 0 is a client id; null = every client. false
  // (and out empty) when any part could not be read: never a list with some
  // clients' invoices or overpayments left out.
  static bool LoadBalances(TMySQLConnection& conn, TBalanceList& out,
                           const FolyoszamlaSettings& settings, const TRowList* clients = nullptr);
  static TFolyoSzamlaEgyenleg* FindBalance(const TBalanceList& list, int clientId);
  static bool LoadClients(TMySQLConnection& conn, TRowList& out, int clientId, int secondClientId,
                          const QString& searchText, bool noSearch, bool includeDeleted,
                          const FolyoszamlaSettings& settings);
  // period: 0 all, 1 six months, 2 twelve, 3 twenty-four.
  static bool LoadStatement(TMySQLConnection& conn, int clientId, TFolyoszamlaKivonat& statement,
                            int period, bool openOnly, const FolyoszamlaSettings& settings);
};

// Column indices of the client rows LoadClients gives.
namespace folyo_client_col {
enum : int {
  kId = 0, kName = 1, kAddress = 2, kZip = 3, kCity = 4, kPhone = 5, kContact = 6,
  kContactPhone = 7, kContactEmail = 8, kComment = 9, kTaxOrIdNumber = 10, kOpening = 11,
  kStatus = 12, kPostAddr = 13, kPostZip = 14, kPostName = 15, kPostAddr1 = 16, kPostAddr2 = 17,
  kPid = 18, kBankAccount = 19, kContracts = 20,
};
}

// A printable account statement of one client.
class TFolyoszamlaKivonat {
 public:
  explicit TFolyoszamlaKivonat(TMySQLConnection* conn = nullptr) : FConnection(conn) {}
  void Clear();

  // Read once; an unread figure answers 0 and sets FiguresUnread(), so a
  // print shows that it could not be read instead of 0 Ft.
  int GetBalance();
  int GetOverdueDebt();
  bool FiguresUnread() const { return FUnread; }

  int InvoiceCount() const { return static_cast<int>(FInvoices.size()); }
  TFolyoszamlaKivonat_Szamla* GetInvoiceLine(int index);
  TFolyoSzamlaKivonat_Befiz* GetPaymentLine(int invoice, int payment);
  int GetInvoiceAmount(int invoice) const;
  int GetPaymentAmount(int invoice, int payment) const;
  int GetOpenAmount(int invoice) const;
  // The first line of that serial and year; with stornoedFirst a stornoed one
  // before the others (one payer can hold two companies' invoices of a number).
  TFolyoszamlaKivonat_Szamla* FindInvoiceLine(int serial, int year, bool stornoedFirst = false);
  TFolyoszamlaKivonat_Szamla* FindInvoiceLineOf(int invoiceId);
  TFolyoszamlaKivonat_Szamla* FindInvoiceLineByDate(int serial, const QDate& date);
  QString GetLineText(int invoice, int payment, const FolyoszamlaSettings& settings) const;
  QDate GetFirstDate() const;
  QDateTime GetLastDate() const;

  bool FBalanceKnown = false;
  double FBalance = 0;
  bool FOverdueKnown = false;
  double FOverdueDebt = 0;
  bool FUnread = false;
  int FClientId = 0;
  int FOpening = 0;
  std::vector<TFolyoszamlaKivonat_Szamla> FInvoices;
  QString FPostalName, FPostalLine1, FPostalLine2, FPostalCode;
  QString FClientName, FClientCity, FClientAddress;

  TMySQLConnection* FConnection = nullptr;
  // The caller's clock, which dates an empty statement.
  std::function<QDateTime()> FNow = MachineNow;
};

}  // namespace ledvik
