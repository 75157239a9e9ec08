#pragma once
// Group direct-debit batches in the database: a batch made of invoices with
// its number drawn so that two copies never make the same one, batches loaded
// through the view csop_besz_details, items marked paid or failed, the bank's
// DETSTA answer read into payment rows of the group settlement, and the
// booking of the rows the bank collected.
// A number is drawn and its batch stored in one transaction, under the row
// lock of the settings row csop_besz_sorszam_lock (the schema keeps numbers
// unique besides). A booking is the payment and the item's paid mark in one
// transaction, with the item's status read under its row lock first, so an
// item is booked once however often its answer is read. Failures answer
// false, -1 or null with the reason in LastError(); nothing raises.
// The answer's rows are resolved, and its file read, by the bank import,
// which keeps the last read's bad lines and failure for the window.
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "data/payments/BankImport.h"
#include "data/DataContext.h"
#include "data/import/CollectionFiles.h"

namespace ledvik {

using TCollectionBatchList = std::vector<std::unique_ptr<TCsoportosBefizGRP>>;

// The columns of csop_besz_details a batch is filled from, in statement order.
enum TCollectionColumn {
  kCbGrpId, kCbDuplum, kCbGrpDatum, kCbGrpSorszam, kCbInvId, kCbItemSorszam, kCbStatus, kCbLastCode,
  kCbInvNr, kCbKeltDatum, kCbFizhatDatum, kCbPuRendezendo, kCbName, kCbCityZip, kCbCityName, kCbAddress,
  kCbBankAccount, kCbClientId, kCbTartozas, kCbCsopBeszKod, kCbCsopBeszNev, kCbPid, kCbStornozott,
  kCbColumnCount
};
// The select list of those columns; a row of it is what FillCollectionBatch reads.
TSql CollectionColumnsSQL();

// The payer's code at the bank: the client id with csop_besz_client_id,
// else the pid when it is a number other than 0, else the client id; the
// contract's own code instead of the last two when it has one.
QString CollectionPartnerCode(bool byClientId, int clientId, const QString& pid, const QString& contractCode);

class TCollectionBatches : public TDataUnit {
 public:
  TCollectionBatches(TDataContext& context, TBankImport& bankImport) : TDataUnit(context), FBankImport(bankImport) {}

  // The new batch's id (items numbered from 1 in list order); -1 when it
  // could not be stored (nothing of it is).
  int CreateCollectionBatch(const QList<int>& invoiceIds);
  // An empty batch when none; null when the read failed.
  std::unique_ptr<TCsoportosBefizGRP> LoadCollectionBatch(int batchId);
  // Numbers never repeat, so the number alone names the batch.
  std::unique_ptr<TCsoportosBefizGRP> LoadCollectionBatchByNumber(int batchNumber, const QDate& answerDate);
  // Rows of CollectionColumnsSQL(); the file settings and the day from this handler.
  void FillCollectionBatch(TCsoportosBefizGRP& batch, const TRowList& rows);
  // Every batch by id; false (an empty list) when the read failed.
  bool LoadAllCollectionBatches(TCollectionBatchList& list);
  bool MarkCollectionBatchDuplicate(int batchId);
  bool SetCollectionItemPaid(int batchId, int itemNumber, const QDate& paymentDate);
  // A paid item is never set failed: it would be collected again.
  bool SetCollectionItemFailed(int batchId, int itemNumber, const QString& answerFileId);

  // The result list gets one row per answer record, in file order; answer
  // records whose amount could not be read are in the bank import's
  // FLastBadLines, left out. false when the file could not be opened (its
  // FLastImportFailure) or the
  // file's batch could not be read.
  bool ImportDetstaFile(const QString& fileName, TCSVRecordList& result, QString& answerFileId, int& batchNumber,
                        int& identifiedCount, int& recordCount, int& identifiedAmount, int& totalAmount);
  bool ImportDetstaBytes(const QByteArray& bytes, TCSVRecordList& result, QString& answerFileId, int& batchNumber,
                         int& identifiedCount, int& recordCount, int& identifiedAmount, int& totalAmount);

  TCollectionFileOptions CollectionFileOptions() const;
  // The day a batch is dated and a paid item booked on: FToday's, else the
  // context's.
  QDate Today() const { return FToday ? FToday() : FContext.Today(); }
  std::function<QDate()> FToday;

 private:
  // The next batch number, drawn inside the caller's transaction; -1 on failure.
  int DrawCollectionBatchNumber();
  std::unique_ptr<TCsoportosBefizGRP> LoadCollectionBatchWhere(const TSql& where);
  void MatchCollectionAnswer(TCsoportosBefizGRP& batch, const TDetstaAnswer& answer, const QString& answerFileId,
                             TCSVRecordList& result, int& identifiedCount, int& identifiedAmount, int& totalAmount);

  TBankImport& FBankImport;
};

}  // namespace ledvik
