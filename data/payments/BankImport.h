#pragma once
// Bank statements into payment rows: the duplicate check against payments
// already recorded and records the operator ignores, the matching of each
// new credit record to an open transfer invoice (data/import holds the
// readers and the one matcher), the row's reference resolution (an invoice,
// or a multi-invoice cheque 9000000 + id), and the booking of the matched
// rows through RecordPayment, one transaction per payment (by the group
// settlement). The last file's bad lines and why it read nothing are kept
// here, for the window and for the direct-debit answers read alike.
#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "data/DataContext.h"
#include "data/import/BankStatements.h"

namespace ledvik {

struct TRgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const TRgb&) const = default;
};

// One row of the group settlement.
class TCSVRecord {
 public:
  TCSVRecord(const QString& reference, const QString& payerText, int amount);
  int FInvoiceId = 0;  // minus the cheque id for a multi-invoice cheque
  int FInvoiceTotal = 0;
  QString FPayerText;
  QString FReference;
  QString FClientText;
  int FInvoiceNumber = 0;
  int FInvoiceYear = 0;
  int FPaidIn = 0;
  int FAmount = 0;
  QDate FDate;  // null: the payment gets today's date
  bool FKnownPayer = false;
  bool FIsBankRecord = false;
  bool FIsCollectionRecord = false;
  QString FAnswerCode;
  QString FAccount;
  QString FUniqueId;
  QString FDetails;
  QString FRemark;
  int FBatchId = 0;
  int FItemNumber = 0;
  bool FCodeMatched = false;
  bool FAlreadyPaid = false;
  QString FAnswerFileId;
  QString FChequeInvoices;

  TRgb GetRowColor() const;
  int GetOpenDebt() const { return FInvoiceTotal - FPaidIn - FAmount; }
  void SetInvoiceData(const QString& clientText, int invoiceId, int invoiceNumber, int invoiceYear);
  void ClearMatch();
  QString GetBalanceText() const;
};
using TCSVRecordList = std::vector<std::unique_ptr<TCSVRecord>>;

// Name and the two address lines joined by line breaks.
QString ClientAddressText(const QString& name, const QString& address1, const QString& address2);

class TBankImport : public TDataUnit {
 public:
  explicit TBankImport(TDataContext& context) : TDataUnit(context) {}
  virtual ~TBankImport() = default;
  TBankImport(const TBankImport&) = delete;
  TBankImport& operator=(const TBankImport&) = delete;

  // The result list holds one row per new credit record, last record first.
  // Lines whose amount could not be read are in FLastBadLines, left out.
  // false (an empty list) when the file could not be opened (FLastImportFailure
  // says so: it is not a file without payments), or when the known ids or the
  // open invoices could not be read: a booked record must never come back as new.
  bool ImportCibStatement(const QString& fileName, TCSVRecordList& result, int& identifiedCount, int& recordCount,
                          int& identifiedAmount, int& totalAmount);
  // A ".DAT" file (any letter case) is read as DAT, any other as STM.
  bool ImportElectraStatement(const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                              int& recordCount, int& identifiedAmount, int& totalAmount);
  bool ImportErsteHisStatement(const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                               int& recordCount, int& identifiedAmount, int& totalAmount);
  bool ImportStatementBytes(TStatementKind kind, const QByteArray& bytes, TCSVRecordList& result,
                            int& identifiedCount, int& recordCount, int& identifiedAmount, int& totalAmount);

  bool LoadOpenTransferInvoices(std::vector<TOpenTransferInvoice>& list);
  // The units that read rows of their own (the direct-debit answers) take
  // the bank import as a neighbour for this, so a test can hand in a stand-in.
  virtual void ResolvePaymentReference(TCSVRecord& row);
  // Stores a new reference and resolves it again.
  void AssignInvoiceNumber(TCSVRecord& row, const QString& reference);
  bool IgnoreBankRecord(const QString& uniqueId);
  // Appends the account to the client's comma list in one statement, so two
  // operators adding at once both keep theirs. false only when it failed.
  bool AddClientBankAccount(int clientId, const QString& account);
  // The first active client (by name) holding the account; at most one name.
  // ok (when given) is false when the clients could not be read: an empty
  // answer then does not mean the account is free.
  QStringList FindClientsByBankAccount(const QString& account, bool* ok = nullptr);

  QList<TBadStatementLine> FLastBadLines;
  // Why the last import of a file read nothing; empty when it was read.
  QString FLastImportFailure;

  // The whole file; false with FLastImportFailure set when it cannot be opened.
  bool ReadImportFile(const QString& fileName, QByteArray& bytes);

 private:
  bool ImportStatementFile(TStatementKind kind, const QString& fileName, TCSVRecordList& result,
                           int& identifiedCount, int& recordCount, int& identifiedAmount, int& totalAmount);
  // Upper-case known ids: payments' whole, ignored ones' first 20 characters.
  bool LoadKnownIds(QSet<QString>& paid, QSet<QString>& ignored);
};

}  // namespace ledvik
