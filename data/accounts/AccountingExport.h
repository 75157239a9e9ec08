#pragma once
// What the monthly accounting export reads and marks: the invoices of a
// month by service date, the VAT sums per issuing company and rate, the
// payments of a month as TRegramBefiz rows with their cash receipts, the
// active clients' external ids, and the export marks. Each read answers
// false when its statement failed (the connection keeps the error); the
// receipt look-up of the payment export leaves the answer alone and only
// the receipt numbers empty. A marking is one transaction over ids read from
// the database: when any part fails, no row is marked.
// The export's claims (ledvik_export_claims) say, for every workstation,
// which records go into which file while the file is written: a claim is
// taken in one transaction, only over records no other claim holds and (but
// those the operator chose to export again) still unexported; the writing
// copy's session holds the claim's server lock, so a claim whose lock is free
// belongs to a copy that stopped; finishing a claim turns it into the marks.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "data/DataContext.h"
#include "data/RowClasses.h"

namespace ledvik {

// The columns of an exported invoice row (LoadInvoicesForExport), 30 in all.
namespace export_invoice_col {
enum : int {
  InvoiceId = 0, OpenAmount, ClientName, ClientAddr1, ClientAddr2, PostName, PostAddr1, PostAddr2, DueDate,
  Serial, PayerId, Storno, PayMode, Net, IssueDate, ServiceDate, Total, InvoiceType, ReceiptInvoiceCode,
  LastPaymentDate, ContractNumber, Stornoed, StornoCode, StornoDate, Vat, ClientType, Correction, IncomingReceipt,
  Comment, Exported, ColumnCount
};
}  // namespace export_invoice_col

// A pay-in receipt as the payment export matches it: serial, issue year, sum,
// issue date, nyugta_szla_kod (the number text of the invoice it was issued for).
namespace receipt_col {
enum : int { Serial = 0, Year, Sum, IssueDate, InvoiceCode, ColumnCount };
}  // namespace receipt_col

// The columns of the active clients' ids (LoadActiveClientPids).
namespace client_pid_col {
enum : int { ClientId = 0, Pid, ColumnCount };
}  // namespace client_pid_col

// The columns of the VAT summary (LoadVatSummary).
namespace vat_summary_col {
enum : int { Company = 0, Rate, Net, Vat, Gross, ColumnCount };
}  // namespace vat_summary_col

using TRegramBefizList = std::vector<std::unique_ptr<TRegramBefiz>>;

enum class TExportKind { Invoices, Payments };

// An open claim as another copy sees it.
struct TExportClaim {
  int id = 0;
  QDate month;
  QString fileName;  // as the claiming workstation named it
  QString digest;    // SHA-256 of the file's bytes, hex
  QString workstation, userName;
  QDateTime claimedAt;
  int records = 0;
  bool written = false;  // the file stood at its name
  bool live = false;     // the claiming copy's session still holds it
};

// Claim: Taken when another claim holds a record or one that was to be
// exported for the first time was exported since it was read. Finishing or
// releasing: Taken when the claim is gone (another copy finished or released
// it) or its copy, another session, still holds it.
enum class TClaimResult { Done, Taken, Failed };

// Gives a cash payment row the number of its pay-in receipt, "P" year "/"
// serial: the first receipt of the same sum and day issued for the paid
// invoice's number text. Without one the number stays empty.
void SetCashReceiptNumber(TRegramBefiz& payment, const TRowList& receipts);

class TAccountingExport : public TDataUnit {
 public:
  explicit TAccountingExport(TDataContext& context) : TDataUnit(context) {}

  // id and pid of the active clients with a pid.
  bool LoadActiveClientPids(TRowList* list);
  // Kind-0 invoices, correction invoices left out, served from start to end.
  bool LoadInvoicesForExport(TRowList* list, const QDate& start, const QDate& end);
  // Per company and VAT rate: company label, rate, net, VAT and gross sums.
  bool LoadVatSummary(TRowList* list, const QDate& start, const QDate& end);
  // The payments paid, or (fresh money only) arrived, from start to end;
  // cash rows only with setting regram_export_kp.
  bool LoadPaymentsForLedgerExport(TRegramBefizList& list, const QDate& start, const QDate& end);
  // regram_export = 1 on every row whose id is in the rows' column 0.
  bool MarkPaymentsExported(const TRegramBefizList& rows);
  bool MarkInvoicesExported(const TRowList& rows);
  // The same by the ids of the payments or the invoices.
  bool MarkPaymentIdsExported(const QList<int>& ids);
  bool MarkInvoiceIdsExported(const QList<int>& ids);

  // The open claims of the kind, oldest first, and the records of one.
  bool LoadClaims(TExportKind kind, QList<TExportClaim>& claims);
  bool LoadClaimRecords(int claimId, QList<int>& ids);
  // Claims the records (ids; again: those of them the operator chose to
  // export again) for the file of the kind and month, whose digest it
  // records; this session must hold the server lock lockName, which the
  // claim keeps as its holder's. claimId: the new claim's.
  TClaimResult Claim(TExportKind kind, const QDate& month, const QList<int>& ids, const QList<int>& again,
                     const QString& fileName, const QString& digest, const QString& lockName, int& claimId);
  // The claim's file stands at its name.
  bool SetClaimWritten(int claimId);
  // This session's claim or a stopped copy's: its records marked exported
  // and the claim gone, together; or (release) the claim gone, its records
  // left as they are.
  TClaimResult FinishClaim(int claimId);
  TClaimResult ReleaseClaim(int claimId);

  // Ids per marking (and claiming) statement; a test lowers it to see a
  // marking of several.
  int FMarkChunk = 1000;

  // What the export file reads beside the rows, and writes its marks in.
  using TDataUnit::Connection;
  using TDataUnit::Settings;
  // The run's day (the export's date).
  QDate Today() const { return FContext.Today(); }

 private:
  // update ends in "IN ": the ids follow it in chunks, all in one transaction.
  bool MarkExported(const TSql& update, const QList<int>& ids);
  // Locks the claim's row; Done when it stands and is this session's or a
  // stopped copy's. kind: the claim's.
  TClaimResult TakeClaimRow(int claimId, TExportKind& kind);
  TClaimResult EndClaim(int claimId, bool mark);
};

}  // namespace ledvik
