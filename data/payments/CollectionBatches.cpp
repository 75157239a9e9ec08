/*
 * Stores batches of invoices to be collected by direct debit, loads them back as objects and
 * matches the bank's answer files to their items. A new batch gets its number, header row and item
 * rows in one transaction. Every loader selects the same column list and builds its objects in
 * FillCollectionBatch, so the list and the kCb indexes must agree. An answer file is parsed, its
 * batch loaded by number, and each answer turned into one row for the settlement; item statuses
 * are stored by separate calls. Bad lines go to the bank import's FLastBadLines, shared with the
 * statement imports.
 */
#include "data/payments/CollectionBatches.h"


#include <map>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/Vocabulary.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

namespace {

// Name of the settings row that serves as the lock. The row has to exist: without it no batch
// number is drawn.
const QString kBatchNumberLock = QStringLiteral("csop_besz_sorszam_lock");

// The order is that of the kCb indexes by which FillCollectionBatch reads a row. The assertion
// below compares the count only: two swapped entries would still compile and put values into the
// wrong fields. A new column needs its index at the same place.
constexpr const char* kCollectionColumns[] = {
    "grp_id",        "duplum",       "grpdatum",     "grpsorszam",     "inv_id",
    "itemsorszam",   "status",       "IFNULL(last_code, '')", "inv_nr", "keltdatum",
    "fizhatdatum",   "IFNULL(pu_rendezendo, 0)", "IFNULL(name, '')", "IFNULL(city_zip, '')",
    "IFNULL(city_name, '')", "IFNULL(address, '')", "IFNULL(bank_account_number, '')", "client_id",
    "IFNULL(tartozas, 0)", "IFNULL(csop_besz_kod, '')", "IFNULL(csop_besz_nev, '')", "IFNULL(pid, '')",
    "IFNULL(stornozott, 0)"};
static_assert(std::size(kCollectionColumns) == kCbColumnCount);

// The invoice's number text: the issue year, "/" and six digits.
QString InvoiceNumberText(const QDate& issueDate, int number) {
  // The year is the invoice's own: number 57 issued on 2024-12-30 reads 2024/000057 even when it
  // is collected in 2025.
  return YearSerialText(issueDate.year(), number);
}

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

// The entries go into the statement as raw SQL, since many are expressions and not plain names.
// Nothing typed by a user or read from a row may be added to the array.
TSql CollectionColumnsSQL() {
  QStringList names;
  for (const char* c : kCollectionColumns) names << QString::fromLatin1(c);
  return TSql::Trusted(names.join(QStringLiteral(", ")));
}

// The first rule that applies wins: the client id when the setting asks for it, then the contract
// code unchanged, then the pid as a number. For client 57 without a contract code, pid " 123 "
// gives "123", while "A12" or an empty pid counts as 0 and gives "57".
QString CollectionPartnerCode(bool byClientId, int clientId, const QString& pid, const QString& contractCode) {
  if (byClientId) return QString::number(clientId);
  if (!contractCode.isEmpty()) return contractCode;
  const int pidNumber = StrToIntDef(Trim(pid), 0);
  return QString::number(pidNumber != 0 ? pidNumber : clientId);
}

// ------------------------------------------------------------- batches

int TCollectionBatches::DrawCollectionBatchNumber() {
  // Copies of the older program take LOCK TABLE inv_csop_befiz_grp WRITE for
  // this; the reads below hold the table's metadata lock until the commit,
  // which keeps those out, and the settings row keeps our own copies apart.
  const bool locking = Connection().Locking();
  TRowList rows;
  // The transaction state is asked for in the same statement as the lock, because a row lock taken
  // outside a transaction would end with the statement and keep nobody out until the insert.
  if (!QueryList(&rows, Sql("SELECT param_value, @@in_transaction FROM settings WHERE param_name = %1%2",
                            {SqlText(kBatchNumberLock), locking ? TSql(" FOR UPDATE") : TSql()})))
    return -1;
  enum : int { kLockValue = 0, kInTransaction, kCount };
  if (rows.size() != 1 || IntAt(rows.front().get(), kInTransaction) != 1) {
    Connection().NoteError(QStringLiteral("ERROR: batch number not drawn: no lock row, or no transaction"));
    return -1;
  }
  rows.clear();
  // A locking read: the newest committed number, whatever this transaction
  // read before. FOR UPDATE takes the table's write metadata lock at once: a
  // read lock would have to grow for the insert, behind a LOCK TABLE waiting
  // for it (a deadlock).
  if (!QueryList(&rows, Sql("SELECT IFNULL(sorszam, 0) FROM inv_csop_befiz_grp ORDER BY sorszam DESC LIMIT 1%1",
                            {locking ? TSql(" FOR UPDATE") : TSql()})))
    return -1;
  // An empty table gives 1 and a last number of 41 gives 42; a negative last number also leads to
  // 1. The number is reserved only while the caller's transaction is open, so the batch row must
  // be inserted in that same transaction.
  const int last = rows.empty() ? 0 : IntAt(rows.front().get(), kOnlyColumn);
  return std::max(1, last + 1);
}

// Answers the new row's id, not the batch number, and -1 on any failure. The transaction opens
// before the draw because DrawCollectionBatchNumber refuses to work outside one.
int TCollectionBatches::CreateCollectionBatch(const QList<int>& invoiceIds) {
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return -1;
  const int number = DrawCollectionBatchNumber();
  if (number < 1) return -1;
  const int id = InsertGetId(Sql("INSERT INTO inv_csop_befiz_grp (datum, sorszam, duplum) VALUES (%1, %2, 0)",
                                 {SqlDate(Today()), number}),
                             TSql());
  if (id < 1) return -1;
  // An empty list would leave VALUES without a tuple, which is not valid SQL; the batch is then
  // stored without items.
  if (!invoiceIds.isEmpty()) {
    TSql insert("INSERT INTO inv_csop_befiz_items (inv_id, grp_id, status, befizdatum, sorszam) VALUES ");
    // Item numbers follow the order of invoiceIds and start at 1, and the status updates find an
    // item by them. Invoices 812 and 640 in batch id 9 become (812, 9, 0, NULL, 1), (640, 9, 0,
    // NULL, 2).
    for (int i = 0; i < invoiceIds.size(); ++i)
      insert += Sql(i == 0 ? "(%1, %2, 0, NULL, %3)" : ", (%1, %2, 0, NULL, %3)", {invoiceIds[i], id, i + 1});
    if (!Execute(insert)) return -1;
  }
  return transaction.Commit() ? id : -1;
}

TCollectionFileOptions TCollectionBatches::CollectionFileOptions() const {
  TSystemSettings& s = Settings();
  TCollectionFileOptions o;
  o.companyCode = s.GetSetting(QStringLiteral("csop_besz_vallalati_kod")).AsString();
  // An empty company code falls back to the value of SzolgAdoszam.
  if (o.companyCode.isEmpty()) o.companyCode = s.GetSetting(QStringLiteral("SzolgAdoszam")).AsString();
  o.siteId = s.GetSetting(QStringLiteral("SzolgTelephelyID")).AsString();
  o.providerAccount = s.GetSetting(QStringLiteral("SzolgBankSzamla")).AsString();
  o.otpAccount = s.GetSetting(QStringLiteral("balfaszotp")).AsBoolean();
  o.sberbank = s.GetSetting(QStringLiteral("balfaszsberbank")).AsBoolean();
  o.dueDays = s.GetSetting(QStringLiteral("csopbeszdays")).AsInteger();
  if (const TSettingElement* name = s.GetCompanyValue(QStringLiteral("CompanyName"))) o.companyName = name->AsString();
  o.today = Today();
  return o;
}

// Expects the rows of a single batch: the head fields are taken from the first row, the items from
// all of them. The file options are read from the settings at each load, so a batch already in
// memory keeps the older ones.
void TCollectionBatches::FillCollectionBatch(TCsoportosBefizGRP& batch, const TRowList& rows) {
  batch.FFileOptions = CollectionFileOptions();
  if (rows.empty()) return;
  const TMySQLRow* first = rows.front().get();
  batch.FId = IntAt(first, kCbGrpId);
  batch.FDuplicate = IntAt(first, kCbDuplum);
  batch.FDate = DateAt(first, kCbGrpDatum);
  batch.FNumber = IntAt(first, kCbGrpSorszam);
  const bool byClientId = Settings().GetSetting(QStringLiteral("csop_besz_client_id")).AsBoolean();
  for (const auto& row : rows) {
    const TMySQLRow* r = row.get();
    auto item = std::make_unique<TCsoportosBefizItem>();
    item->FNumber = IntAt(r, kCbItemSorszam);
    item->FInvoiceId = IntAt(r, kCbInvId);
    item->FAmount = IntAt(r, kCbPuRendezendo);
    item->FStatus = IntAt(r, kCbStatus);
    item->FIssueDate = DateAt(r, kCbKeltDatum);
    item->FInvoiceNumber = IntAt(r, kCbInvNr);
    item->FDueDate = DateAt(r, kCbFizhatDatum);
    // Built from the item's issue date and invoice number, which therefore have to be set above
    // this line.
    item->FRemittance = InvoiceNumberText(item->FIssueDate, item->FInvoiceNumber) + QStringLiteral(" sz. számla díja");
    item->FName = TextAt(r, kCbName);
    item->FAccount = TextAt(r, kCbBankAccount);
    item->FAccountHolder = item->FName;
    item->FAddress = TextAt(r, kCbCityZip) + u' ' + TextAt(r, kCbCityName) + QStringLiteral(", ") + TextAt(r, kCbAddress);
    item->FLastCode = TextAt(r, kCbLastCode);
    item->FClientId = IntAt(r, kCbClientId);
    item->FOpenDebt = IntAt(r, kCbTartozas);
    item->FPartnerCode =
        CollectionPartnerCode(byClientId, item->FClientId, TextAt(r, kCbPid), TextAt(r, kCbCsopBeszKod));
    item->FCollectionName = TextAt(r, kCbCsopBeszNev);
    item->FStornoed = IntAt(r, kCbStornozott) != 0;
    // release() gives up ownership here, so from this call on the batch has to answer for the
    // item.
    batch.AddItem(item.release());
  }
  batch.SortItems();
}

// Null means that the query failed. A condition matching no row gives a batch without items
// instead, and callers must tell the two apart.
std::unique_ptr<TCsoportosBefizGRP> TCollectionBatches::LoadCollectionBatchWhere(const TSql& where) {
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT %1 FROM csop_besz_details WHERE %2 ORDER BY itemsorszam",
                            {CollectionColumnsSQL(), where})))
    return nullptr;
  auto batch = std::make_unique<TCsoportosBefizGRP>();
  FillCollectionBatch(*batch, rows);
  return batch;
}

std::unique_ptr<TCsoportosBefizGRP> TCollectionBatches::LoadCollectionBatch(int batchId) {
  return LoadCollectionBatchWhere(Sql("grp_id = %1", {batchId}));
}

std::unique_ptr<TCsoportosBefizGRP> TCollectionBatches::LoadCollectionBatchByNumber(int batchNumber,
                                                                                    const QDate& answerDate) {
  // The number is enough to find the batch: DrawCollectionBatchNumber goes on from the highest
  // number in the table and does not restart with a new year.
  Q_UNUSED(answerDate);
  return LoadCollectionBatchWhere(Sql("grpsorszam = %1", {batchNumber}));
}

bool TCollectionBatches::LoadAllCollectionBatches(TCollectionBatchList& list) {
  list.clear();
  TRowList ids, rows;
  // Two statements for any number of batches: the list window loads them all.
  if (!QueryList(&ids, TSql("SELECT grp_id FROM inv_csop_befiz_grp ORDER BY grp_id")) ||
      !QueryList(&rows, Sql("SELECT %1 FROM csop_besz_details ORDER BY grp_id, itemsorszam", {CollectionColumnsSQL()})))
    return false;
  std::map<int, TRowList> byBatch;
  for (auto& r : rows) {
    // Read before the move, which leaves r empty.
    const int id = IntAt(r.get(), kCbGrpId);
    byBatch[id].push_back(std::move(r));
  }
  for (const auto& idRow : ids) {
    auto batch = std::make_unique<TCsoportosBefizGRP>();
    // For an id without detail rows the map's operator[] supplies an empty list, so the batch
    // still gets its place in the result, which follows grp_id.
    FillCollectionBatch(*batch, byBatch[IntAt(idRow.get(), kOnlyColumn)]);
    list.push_back(std::move(batch));
  }
  return true;
}

bool TCollectionBatches::MarkCollectionBatchDuplicate(int batchId) {
  return Execute(Sql("UPDATE inv_csop_befiz_grp SET duplum = 1 WHERE grp_id = %1", {batchId}));
}

// Has no condition on the old status, so an item marked failed (2) by an earlier answer can still
// become paid (1).
bool TCollectionBatches::SetCollectionItemPaid(int batchId, int itemNumber, const QDate& paymentDate) {
  return Execute(Sql("UPDATE inv_csop_befiz_items SET status = 1, befizdatum = %3 WHERE grp_id = %1 AND sorszam = %2",
                     {batchId, itemNumber, SqlDate(paymentDate)}));
}

// The status condition keeps a paid item paid when a failure arrives later. last_code receives the
// id of the answer file here, not the bank's return code.
bool TCollectionBatches::SetCollectionItemFailed(int batchId, int itemNumber, const QString& answerFileId) {
  return Execute(Sql("UPDATE inv_csop_befiz_items SET status = 2, last_code = %3 "
                     "WHERE grp_id = %1 AND sorszam = %2 AND status <> 1",
                     {batchId, itemNumber, SqlText(answerFileId)}));
}

// ------------------------------------------------------------- answers

bool TCollectionBatches::ImportDetstaFile(const QString& fileName, TCSVRecordList& result, QString& answerFileId,
                                          int& batchNumber, int& identifiedCount, int& recordCount,
                                          int& identifiedAmount, int& totalAmount) {
  QByteArray bytes;
  if (!FBankImport.ReadImportFile(fileName, bytes)) {
    // ImportDetstaBytes, which resets these results itself, is not reached on this path; without
    // the clearing here the caller would go on showing the previous file's rows and totals.
    answerFileId.clear();
    result.clear();
    FBankImport.FLastBadLines.clear();
    batchNumber = identifiedCount = recordCount = identifiedAmount = totalAmount = 0;
    return false;
  }
  return ImportDetstaBytes(bytes, result, answerFileId, batchNumber, identifiedCount, recordCount, identifiedAmount,
                           totalAmount);
}

bool TCollectionBatches::ImportDetstaBytes(const QByteArray& bytes, TCSVRecordList& result, QString& answerFileId,
                                           int& batchNumber, int& identifiedCount, int& recordCount,
                                           int& identifiedAmount, int& totalAmount) {
  answerFileId.clear();
  result.clear();
  batchNumber = identifiedCount = recordCount = identifiedAmount = totalAmount = 0;
  const TDetstaRead read = ReadDetstaFile(bytes);
  FBankImport.FLastBadLines = read.badLines;
  // A file without lines counts as read: the answer is true with no rows. Its bad lines have
  // already been handed over above.
  if (!read.hasLines) return true;
  recordCount = read.recordCount;
  answerFileId = read.answerFileId;
  batchNumber = read.batchNumber;
  // A batch that cannot be read must not turn its answers into unknown rows.
  const std::unique_ptr<TCsoportosBefizGRP> batch = LoadCollectionBatchByNumber(read.batchNumber, read.batchDate);
  // On this path the record count, file id and batch number are already filled while result is
  // still empty, so the caller has to go by the return value.
  if (!batch) return false;
  for (const TDetstaAnswer& answer : read.answers)
    MatchCollectionAnswer(*batch, answer, answerFileId, result, identifiedCount, identifiedAmount, totalAmount);
  return true;
}

// Adds exactly one row to result, whether or not an item is found. All answers of a file work on
// the same batch object, so the FAnswered mark set for one is there when the next is matched.
void TCollectionBatches::MatchCollectionAnswer(TCsoportosBefizGRP& batch, const TDetstaAnswer& answer,
                                               const QString& answerFileId, TCSVRecordList& result,
                                               int& identifiedCount, int& identifiedAmount, int& totalAmount) {
  const bool sberbank = Settings().GetSetting(QStringLiteral("csop_besz_import_sberbank")).AsBoolean();
  const QString dateText = answer.paymentDate.isValid() ? answer.paymentDate.toString(QStringLiteral("yyyy.MM.dd"))
                                                         : QString();
  // Counted before the search, so the total includes unmatched answers: 5000 matched and 3000
  // unmatched give a total of 8000 and an identified amount of 5000. A refused debit counts as
  // identified too, as long as its item is found.
  totalAmount += answer.amount;
  bool partnerSeen = false, partnerMatched = false;
  if (TCsoportosBefizItem* item =
          FindAnsweredItem(batch, answer, answerFileId, sberbank, partnerSeen, partnerMatched)) {
    identifiedAmount += answer.amount;
    ++identifiedCount;
    item->FAnswered = true;
    auto row = std::make_unique<TCSVRecord>(InvoiceNumberText(item->FIssueDate, item->FInvoiceNumber), QString(),
                                            answer.amount);
    row->FIsCollectionRecord = true;
    row->FAnswerCode = answer.code;
    row->FBatchId = batch.FId;
    row->FAnswerFileId = answerFileId;
    row->FItemNumber = item->FNumber;
    row->FCodeMatched = partnerMatched;
    // The status is the one stored when the batch was loaded, so reading the same file again flags
    // the items that SetCollectionItemPaid has marked since.
    row->FAlreadyPaid = item->FStatus == 1;
    // Needs the reference given to the constructor. The date and remark are assigned after the
    // call, so the answer's own values stand whatever the resolving put there.
    FBankImport.ResolvePaymentReference(*row);
    row->FDate = answer.paymentDate;
    row->FRemark = QStringLiteral("Befizetés ideje: ") + dateText;
    // With "00" or "NO" the remark is the date line alone; any other code puts its return text on
    // a line above it.
    if (answer.code != QStringLiteral("00") && answer.code != QStringLiteral("NO"))
      row->FRemark = DirectDebitReturnText(answer.code) + u'\n' + row->FRemark;
    result.push_back(std::move(row));
    return;
  }
  Log(QStringLiteral("DETSTA error: Record did not parsed (Reason: ") + BoolText(partnerSeen) +
      QStringLiteral(", iKod: ") + QString::number(answer.itemNumber) + QStringLiteral(", sberbank: ") +
      BoolText(sberbank) + QStringLiteral(", partner kod: ") + answer.partnerCode + u')');
  // No item was found, so the batch id and item number stay 0 and the reference is not resolved.
  // The row carries "XX" in place of the answer's own code, and the partner code goes into the
  // remark to help the operator trace the payer.
  auto row = std::make_unique<TCSVRecord>(kUnknownReference, QString(), answer.amount);
  row->FIsCollectionRecord = true;
  row->FAnswerCode = QStringLiteral("XX");
  row->FAnswerFileId = answerFileId;
  row->FDate = answer.paymentDate;
  const QString code = QStringLiteral("Beszedés kódja: ") + answer.partnerCode;
  // A missing date, or one not later than DateZero(), drops the date line from the remark; FDate
  // still receives the answer's date as it came.
  const bool dated = answer.paymentDate.isValid() && answer.paymentDate > DateZero();
  row->FRemark = DirectDebitReturnText(row->FAnswerCode) + u'\n' +
                 (dated ? QStringLiteral("Befizetés ideje: ") + dateText + u'\n' + code : code);
  result.push_back(std::move(row));
}

}  // namespace ledvik
