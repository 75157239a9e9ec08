#pragma once
// The group direct debit's files: a batch with its items, the order file the
// provider sends the bank (header "01BESZED", items "02", trailer "03"), the
// bank's DETSTA answer read into answer records, and a sample answer for
// testing. Pure code over bytes and the batch; the data handler loads and
// stores batches (TCollectionBatches). Files are Windows-1250 with CR LF;
// fields are fixed widths on the bytes, and a text from the database never
// brings a line end or another control character into a line. Files are
// written whole or not at all (a failed save leaves what was there).
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "data/import/BankStatements.h"

namespace ledvik {

// One collection item of a batch.
class TCsoportosBefizItem {
 public:
  int FNumber = 0;  // within the batch, from 1
  int FInvoiceId = 0;
  int FAmount = 0;  // what is to be collected
  int FStatus = 0;  // 0 waiting, 1 paid, 2 failed (submitted again)
  QString FRemittance;
  QString FName;
  QString FAccount;
  QString FAccountHolder;
  QString FAddress;
  QDate FIssueDate;
  int FInvoiceNumber = 0;
  QDate FDueDate;
  QString FLastCode;  // the answer file that reported the last failure
  int FClientId = 0;
  int FOpenDebt = 0;
  QString FPartnerCode;
  QString FCollectionName;
  bool FAnswered = false;  // an answer of the file being read matched it
  bool FStornoed = false;
};

// The settings and the day an order file is written with.
struct TCollectionFileOptions {
  QString companyCode;      // csop_besz_vallalati_kod, else SzolgAdoszam
  QString siteId;           // SzolgTelephelyID
  QString providerAccount;  // SzolgBankSzamla
  bool otpAccount = false;  // balfaszotp
  bool sberbank = false;    // balfaszsberbank
  int dueDays = 0;          // csopbeszdays
  QString companyName;
  QDate today;
};

// What an order would hold: the lines written, and the items that passed the
// filter (open, not stornoed) against those written (a valid account).
struct TCollectionOrder {
  QList<QByteArray> lines;
  int passed = 0;
  int written = 0;
  int skipped() const { return passed - written; }
};

class TCsoportosBefizGRP {
 public:
  std::vector<std::unique_ptr<TCsoportosBefizItem>> FItems;  // by item number
  int FNumber = 0;     // sorszam, running over all batches
  int FDuplicate = 0;  // 1 once an order file was written
  int FId = 0;
  QDate FDate;
  TCollectionFileOptions FFileOptions;

  // Takes the item over unless the list holds that very object already.
  void AddItem(TCsoportosBefizItem* item);
  void SortItems();
  // Null when the index is outside the list.
  TCsoportosBefizItem* GetItem(int index) const;
  int Count() const { return int(FItems.size()); }
  int TotalAmount() const;
  // Every item with an open debt above 0 is paid.
  bool IsFullyPaid() const;

  // statusFilter 0: every item, else only items of that status. countOnly:
  // whether there is anything to export, nothing written. Items without a
  // valid account are left out with a warning box. false when the file could
  // not be saved (an error box said why).
  bool ExportCollectionFile(const QString& fileName, int statusFilter, bool countOnly);
  TCollectionOrder BuildCollectionOrder(int statusFilter) const;
  QString GetExportFileName() const;

  // A sample answer in which the bank collected every item; false when it
  // could not be saved.
  bool WriteTestDetsta(const QString& fileName);
  // The sample's lines with the two random parts of its answer file id given.
  QList<QByteArray> TestDetstaLines(int random4, int random6) const;

  // The collection's due date and the order's submission date.
  QDate CollectionDueDate() const;
  QDate SubmissionDate() const;
};

// One answer record of a DETSTA file.
struct TDetstaAnswer {
  int lineNumber = 0;  // 1-based
  int itemNumber = 0;
  int amount = 0;
  QString code;  // "00" paid, "NO" not paid, else a return code
  QDate paymentDate;  // a part that is no number reads as 1899, month 1, day 1
  QString partnerCode;  // trimmed
};

struct TDetstaRead {
  bool hasLines = false;
  int recordCount = 0;  // lines between header and trailer
  QDate batchDate;
  int batchNumber = 0;
  QString answerFileId;
  std::vector<TDetstaAnswer> answers;
  // Answer records whose amount could not be read: left out, never taken as 0.
  QList<TBadStatementLine> badLines;
};

TDetstaRead ReadDetstaFile(const QByteArray& bytes);

// The item an answer record names: the first in item order that no record of
// this file matched yet and that is waiting or paid, or failed with no last
// code or one that sorts before this file's id (a failure is overridden only
// by a later answer file); named by its item number, or with sberbank by the
// partner code (the client id as a number, or the item's partner code).
// Null when none; partnerSeen: an open item with that partner code was seen.
// partnerMatched: the partner code names the item found.
TCsoportosBefizItem* FindAnsweredItem(const TCsoportosBefizGRP& batch, const TDetstaAnswer& answer,
                                      const QString& answerFileId, bool sberbank, bool& partnerSeen,
                                      bool& partnerMatched);

// Lines each ended by CR LF.
QByteArray JoinCrLfLines(const QList<QByteArray>& lines);
// Writes the bytes whole or not at all; false with the reason in error.
bool SaveWholeFile(const QString& fileName, const QByteArray& bytes, QString& error);

}  // namespace ledvik
