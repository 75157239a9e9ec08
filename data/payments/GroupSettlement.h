#pragma once
// The group settlement's own work on payment rows (the generic payment CSV
// and the postal cheque notices are read by data/import/PaymentFiles): the
// test files a debugging operator writes, and the recording of a loaded list.
// Recording books each row in one transaction of its own (a multi-invoice
// cheque's shares together), after checking under a named lock, inside that
// transaction, that no payment with the row's unique id exists: a row is
// booked at most once however often the list is recorded, by one copy or by
// two at the same moment. A failed read is a failed row, never "not there".
// Each row that is not booked is reported with its reason; nothing raises.
// It books through the payments unit, draws the unpaid cheques from the
// overpayments unit and marks collected items through the batches unit.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "data/payments/BankImport.h"
#include "data/DataContext.h"
#include "data/import/PaymentFiles.h"

namespace ledvik {

class TCollectionBatches;
class TOverpayments;
class TPayments;

// --- the files ------------------------------------------------------------

// A test notice file: one line per unpaid invoice (year, number, amount) or
// multi-invoice cheque (its code 9000000 + id), the first line twice (it is
// the header a batch file starts with).
struct TUnpaidCheque {
  int year = 0;  // the cheque id for a multi-invoice cheque
  int number = 0;
  int amount = 0;
  bool multiCheque = false;
};
QByteArray TestChequeFile(const std::vector<TUnpaidCheque>& unpaid, const QDateTime& now);
// Test statements over the open transfer invoices: a CIB text export (half
// of the records, chosen by pick, name the invoice) and an Electra STM file.
QByteArray TestCibFile(const std::vector<TOpenTransferInvoice>& open, const QDate& today,
                       const std::function<bool(int)>& namesInvoice);
QByteArray TestStmFile(const std::vector<TOpenTransferInvoice>& open);

// What reading a payment file came to: a file that cannot be opened or read
// is not one without payments.
enum class TPaymentFileRead { Read, NoData, Unreadable };

// --- the recording --------------------------------------------------------

struct TGroupPayInOptions {
  bool ignoreOverpaying = false;   // plain rows that overpay their invoice are left out
  QString statementDocumentNumber;  // statement and CIB rows
  QDate chequeArrivalDate;          // postal rows
  QString chequeDocumentNumber;
};

// A row that was not booked, in the list's words.
struct TGroupPayInFailure {
  QString row;     // reference, or the unique id
  QString reason;
};

struct TGroupPayInResult {
  int booked = 0;   // payments written
  int bookedRows = 0;
  int bookedAmount = 0;
  std::vector<TGroupPayInFailure> failures;  // rows not booked, with why
  QStringList notes;  // what was booked but not whole (a cheque's remainder)
  // The lines the window shows and logs after the run.
  QStringList Lines() const;
};

// Which loaded rows a recording books: by kind and colour.
bool IsBookableRow(const TCSVRecord& row, bool ignoreOverpaying);
// The list has rows and every one is a plain row that overpays.
bool AllRowsOverpay(const TCSVRecordList& rows);

// One invoice of a multi-invoice cheque with what it still asks for.
struct TMultiChequeShare {
  int number = 0, year = 0;
  int open = 0;  // pu_rendezendo
  int invoiceId = 0;
};
// What the amount pays on each invoice, in order: each its open amount at most.
std::vector<int> SplitMultiCheque(int amount, const std::vector<TMultiChequeShare>& invoices, int& remainder);

class TGroupSettlement : public TDataUnit {
 public:
  TGroupSettlement(TDataContext& context, TPayments& payments, TOverpayments& overpayments,
                   TCollectionBatches& collectionBatches, TBankImport& bankImport)
      : TDataUnit(context),
        FPayments(payments),
        FOverpayments(overpayments),
        FCollectionBatches(collectionBatches),
        FBankImport(bankImport) {}

  // The generic payment CSV and the postal cheque notice (PEK) files into
  // payment rows: read (data/import/PaymentFiles), each row's reference
  // resolved to an invoice or a multi-invoice cheque by the bank import,
  // and a notice already booked under its postal transaction id left out.
  // The rows of a CSV file (its first line a header); the rows are left
  // untouched unless it answers Read (NoData: no line after the header).
  TPaymentFileRead ImportPaymentCsv(const QString& fileName, const TCsvPositions& positions, TCSVRecordList& result);
  // The rows of one notice file appended to result, the counters raised by
  // its records (several files make one list). A file of one line is one
  // payment without an id; in a longer one the first line is the header.
  // False when the file cannot be read (nothing is added then). A notice whose
  // earlier booking cannot be read is listed (and logged): the recording
  // checks the id again inside its transaction, so it is never booked twice.
  bool ImportPekFile(const QString& fileName, TCSVRecordList& result, int& identifiedCount, int& recordCount,
                     int& identifiedAmount, int& totalAmount);

  // A payment with this unique id is recorded. false when it could not be read.
  bool IsPaymentIdRecorded(const QString& uniqueId, bool& recorded);
  // The invoices of a multi-invoice cheque as the database gives them.
  bool LoadMultiChequeShares(int chequeId, std::vector<TMultiChequeShare>& shares);
  bool LoadUnpaidCheques(std::vector<TUnpaidCheque>& list);

  // Books the rows in load order; rows that are not to be booked are passed
  // over without a report, rows that could not be booked are reported.
  TGroupPayInResult RecordGroupPayIn(const TCSVRecordList& rows, const TGroupPayInOptions& options);

  // How long a recording waits for another copy's row (seconds).
  int FPayInLockWaitSeconds = 20;

 private:
  // One row in its transaction; false with the reason when nothing of it is kept.
  bool RecordOneRow(const TCSVRecord& row, const TGroupPayInOptions& options, TGroupPayInResult& result,
                    QString& reason);
  bool BookRowPayments(const TCSVRecord& row, const TGroupPayInOptions& options, TGroupPayInResult& result,
                       QString& reason);

  TPayments& FPayments;
  TOverpayments& FOverpayments;
  TCollectionBatches& FCollectionBatches;
  TBankImport& FBankImport;
};

}  // namespace ledvik
