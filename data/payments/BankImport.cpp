/*
 * Turns a bank statement into rows that are tied, where possible, to the invoice or cheque they
 * pay. Records whose id is already booked or ignored are only counted; the others are matched
 * against the past year's invoices, and ResolvePaymentReference then looks up the reference found
 * to fill in the customer and the amounts. The same lookup runs again when AssignInvoiceNumber
 * gives a row another reference. No payment is booked here: the only writes add an id to the
 * ignore list or an account number to a client.
 */
#include "data/payments/BankImport.h"

#include <QFile>
#include <QSet>

#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/Invoice.h"
#include "data/MoneyRules.h"

namespace ledvik {

// ------------------------------------------------------------- the row

TCSVRecord::TCSVRecord(const QString& reference, const QString& payerText, int amount)
    : FPayerText(payerText), FReference(reference), FClientText(kUnknownReference), FAmount(amount) {}

// Takes the customer text and the invoice's keys together, so a row never mixes two invoices. For
// a cheque ResolvePaymentReference passes a negative id with number and year 0.
void TCSVRecord::SetInvoiceData(const QString& clientText, int invoiceId, int invoiceNumber, int invoiceYear) {
  FClientText = clientText;
  FInvoiceId = invoiceId;
  FInvoiceNumber = invoiceNumber;
  FInvoiceYear = invoiceYear;
}

// Takes the match off but keeps the payment itself: amount, unique id and details stay, and the
// remark goes back to the bank's details. With the unknown reference a bank row turns red, unless
// its payer is known.
void TCSVRecord::ClearMatch() {
  FPayerText.clear();
  FClientText.clear();
  FReference = kUnknownReference;
  FInvoiceId = FInvoiceNumber = FInvoiceYear = FPaidIn = 0;
  FChequeInvoices.clear();
  FRemark = FDetails;
}

// The first test that holds decides, so the order is the ranking. On a bank row a known payer wins
// over an unknown reference, and the debt counts only after both. On a collection row an earlier
// payment wins over the answer code, and only rows answered "00" get as far as the match and the
// debt.
TRgb TCSVRecord::GetRowColor() const {
  const TRgb black{0, 0, 0}, red{255, 0, 0}, blue{0, 0, 255}, orange{204, 119, 0};
  const int debt = GetOpenDebt();
  if (FIsBankRecord) {
    if (FKnownPayer) return orange;
    if (FReference == kUnknownReference) return red;
    return debt != 0 ? blue : black;
  }
  if (FIsCollectionRecord) {
    if (FAlreadyPaid) return {192, 192, 192};
    if (FAnswerCode == QStringLiteral("NO")) return blue;
    if (FAnswerCode != QStringLiteral("00")) return red;
    if (FCodeMatched) return debt < 0 ? orange : black;
    return {136, 0, 136};
  }
  if (debt > 0) return blue;
  if (debt < 0) return {222, 117, 33};
  return black;
}

// Only a collection that was answered "00" and not paid before has a balance to tell. The sign of
// the debt chooses the sentence: -500 prints as an overpayment of 500 Ft, and 0 gives no text.
QString TCSVRecord::GetBalanceText() const {
  if (!FIsCollectionRecord || FAnswerCode != QStringLiteral("00") || FAlreadyPaid) return {};
  const int debt = GetOpenDebt();
  if (debt < 0) return QStringLiteral("Túlfizetes: ") + QString::number(-debt) + QStringLiteral(" Ft");
  if (debt > 0) return QStringLiteral("Fennmaradó tartozás: ") + QString::number(debt) + QStringLiteral(" Ft");
  return {};
}

QString ClientAddressText(const QString& name, const QString& address1, const QString& address2) {
  return name + '\n' + address1 + '\n' + address2;
}

// ------------------------------------------------------------- the import

bool TBankImport::ImportStatementFile(TStatementKind kind, const QString& fileName, TCSVRecordList& result,
                                      int& identifiedCount, int& recordCount, int& identifiedAmount,
                                      int& totalAmount) {
  // Everything is emptied before the file is opened, so a file that cannot be opened leaves no
  // rows, sums or bad lines of an earlier import behind.
  result.clear();
  identifiedCount = recordCount = identifiedAmount = totalAmount = 0;
  FLastBadLines.clear();
  QByteArray bytes;
  if (!ReadImportFile(fileName, bytes)) return false;
  return ImportStatementBytes(kind, bytes, result, identifiedCount, recordCount, identifiedAmount, totalAmount);
}

// On false the reason, with the file name and the system's error, is in FLastImportFailure; it is
// cleared first so that an old reason does not outlive a good read.
bool TBankImport::ReadImportFile(const QString& fileName, QByteArray& bytes) {
  FLastImportFailure.clear();
  QFile f(fileName);
  // A file that cannot be opened is not a file without payments.
  if (!f.open(QIODevice::ReadOnly)) {
    FLastImportFailure = QStringLiteral("Az állomány nem nyitható meg: ") + fileName + QStringLiteral(" (") +
                         f.errorString() + u')';
    return false;
  }
  bytes = f.readAll();
  return true;
}

bool TBankImport::ImportCibStatement(const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                                     int& recordCount, int& identifiedAmount, int& totalAmount) {
  return ImportStatementFile(TStatementKind::Cib, fileName, result, identifiedCount, recordCount, identifiedAmount,
                             totalAmount);
}

bool TBankImport::ImportElectraStatement(const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                                         int& recordCount, int& identifiedAmount, int& totalAmount) {
  // The extension alone tells the two Electra formats apart, in either letter case; a name that
  // does not end in .dat is read as the stm form.
  const bool dat = fileName.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive);
  return ImportStatementFile(dat ? TStatementKind::ElectraDat : TStatementKind::ElectraStm, fileName, result,
                             identifiedCount, recordCount, identifiedAmount, totalAmount);
}

bool TBankImport::ImportErsteHisStatement(const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                                          int& recordCount, int& identifiedAmount, int& totalAmount) {
  return ImportStatementFile(TStatementKind::ErsteHis, fileName, result, identifiedCount, recordCount,
                             identifiedAmount, totalAmount);
}

// Adds the booked and the ignored ids to the two sets in upper case, as the import compares them.
// Ignored ids are cut to 20 characters, the length IgnoreBankRecord stores, while booked ids are
// kept whole.
bool TBankImport::LoadKnownIds(QSet<QString>& paid, QSet<QString>& ignored) {
  TRowList rows;
  if (!QueryList(&rows, TSql("SELECT unique_id FROM inv_main_befizetes WHERE unique_id IS NOT NULL"))) return false;
  for (const auto& r : rows) paid.insert(TextAt(r.get(), kOnlyColumn).toUpper());
  rows.clear();
  if (!QueryList(&rows, TSql("SELECT unique_id FROM cib_ignore WHERE unique_id IS NOT NULL"))) return false;
  for (const auto& r : rows) ignored.insert(TextAt(r.get(), kOnlyColumn).left(20).toUpper());
  return true;
}

bool TBankImport::ImportStatementBytes(TStatementKind kind, const QByteArray& bytes, TCSVRecordList& result,
                                       int& identifiedCount, int& recordCount, int& identifiedAmount,
                                       int& totalAmount) {
  result.clear();
  identifiedCount = recordCount = identifiedAmount = totalAmount = 0;
  TStatementRead read = ReadStatement(kind, bytes);
  FLastBadLines = read.badLines;
  if (read.failed) return true;
  DropNonCreditRecords(read.records);
  // Counted before the known ids are sorted out: with five records left, two of them known,
  // recordCount is 5 while the result gets 3 rows.
  recordCount = int(read.records.size());
  // A failed read of the known ids must not let a booked record come back.
  QSet<QString> paid, ignored;
  if (!LoadKnownIds(paid, ignored)) {
    recordCount = 0;
    return false;
  }
  std::vector<TCIBTXTRecord> fresh;
  for (TCIBTXTRecord& r : read.records) {
    const QString id = r.FUniqueId.toUpper();
    // Each id is tested the way its set was filled: whole for booked ones, the first 20 characters
    // for ignored ones. A known record adds to the total here; the others add theirs in the loop
    // below, so each amount is counted once.
    if (paid.contains(id) || ignored.contains(id.left(20)))
      totalAmount += r.FAmount;
    else
      fresh.push_back(std::move(r));
  }
  std::vector<TOpenTransferInvoice> open;
  if (!LoadOpenTransferInvoices(open)) return false;
  // Walks backwards, so the rows come out in the reverse of the statement's order.
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
    const TStatementMatch m = MatchStatementRecord(kind, *it, open);
    auto row = std::make_unique<TCSVRecord>(m.reference, QString(), it->FAmount);
    // The constructor has set only reference and amount; this fills in the customer and invoice.
    // It may write the row's remark too, so its place before the next line matters.
    ResolvePaymentReference(*row);
    row->FRemark = m.remark;
    row->FIsBankRecord = true;
    row->FUniqueId = it->FUniqueId;
    row->FDetails = it->FDetails;
    row->FAccount = it->FAccount;
    // A Cib row gets neither the date nor the known payer mark from here.
    if (kind != TStatementKind::Cib) {
      row->FDate = it->FDate;
      row->FKnownPayer = m.knownPayer;
    }
    totalAmount += it->FAmount;
    // Identified means that the matcher found the record's invoice; the lookup above has no say in
    // these two figures.
    if (m.matched()) {
      identifiedAmount += it->FAmount;
      ++identifiedCount;
    }
    result.push_back(std::move(row));
  }
  return true;
}

// Loads last year's invoices of kind 0 that are neither storno nor stornoed, newest first. Paid
// ones are not filtered out: total and paid go along in each entry. A missing payment method
// counts as 0, and a missing extra row as nothing paid. Name and accounts come from the payer's
// client record, with the name on the invoice as fallback.
bool TBankImport::LoadOpenTransferInvoices(std::vector<TOpenTransferInvoice>& list) {
  list.clear();
  TRowList rows;
  if (!QueryList(&rows, TSql("SELECT h.inv_nr, YEAR(h.keltdatum), IFNULL(c.name, h.client_name), "
                             "IFNULL(c.bank_account_number, ''), h.sum, IFNULL(x.payed_in, 0), h.keltdatum, "
                             "IFNULL(c.bank_account_ext, '') FROM inv_main_header h "
                             "LEFT JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
                             "LEFT JOIN clients c ON c.id = h.befiz_azon "
                             "WHERE h.inv_type = 0 AND h.storno = 0 AND h.stornozott = 0 "
                             "AND IFNULL(h.paymode, 0) IN (0, 3) "
                             "AND h.keltdatum BETWEEN CURDATE() - INTERVAL 1 YEAR AND NOW() "
                             "ORDER BY h.keltdatum DESC, h.inv_id DESC")))
    return false;
  // The order must follow the select list above, since the columns are read by position.
  enum : int { kSerial = 0, kYear, kClientName, kBankAccount, kTotal, kPaid, kIssueDate, kBankAccountExt, kCount };
  for (const auto& r : rows) {
    TOpenTransferInvoice inv;
    inv.number = IntAt(r.get(), kSerial);
    inv.year = IntAt(r.get(), kYear);
    inv.clientName = TextAt(r.get(), kClientName);
    inv.bankAccount = TextAt(r.get(), kBankAccount);
    inv.total = IntAt(r.get(), kTotal);
    inv.paid = IntAt(r.get(), kPaid);
    inv.issueDate = DateAt(r.get(), kIssueDate);
    inv.bankAccountExt = TextAt(r.get(), kBankAccountExt);
    list.push_back(std::move(inv));
  }
  return true;
}

// Tries the reference as an invoice number first and as a cheque number second. LIMIT 2 is enough
// to tell a single invoice from an ambiguous number without reading more rows.
void TBankImport::ResolvePaymentReference(TCSVRecord& row) {
  int refYear = 0, refSerial = 0;
  ParseYearSerial(row.FReference, refYear, refSerial);
  TRowList rows;
  if (QueryList(&rows, Sql("SELECT h.inv_id, h.client_name, h.client_addr1, h.client_addr2, h.sum, "
                           "IFNULL(x.payed_in, 0) FROM inv_main_header h "
                           "LEFT JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
                           "WHERE %1 ORDER BY h.inv_id LIMIT 2",
                           {InvoiceOfNumber("h", refSerial, refYear)})) &&
      !rows.empty()) {
    // Two companies' invoices of the number: the row names neither (booked
    // by number it could pay the other customer's invoice).
    if (rows.size() > 1) {
      // Id 0 with empty customer text ties the row to no invoice, and total and paid are zeroed
      // with it so that no amounts of one remain.
      row.SetInvoiceData(QString(), 0, 0, 0);
      row.FInvoiceTotal = row.FPaidIn = 0;
      row.FRemark = QStringLiteral("A számlaszám több cég számlájához is tartozik: a befizetést a partner "
                                   "folyószámláján rögzítse!");
      return;
    }
    const TMySQLRow* r = rows.front().get();
    enum : int { kInvoiceId = 0, kName, kAddress1, kAddress2, kTotal, kPaid, kCount };
    row.SetInvoiceData(ClientAddressText(TextAt(r, kName), TextAt(r, kAddress1), TextAt(r, kAddress2)),
                       IntAt(r, kInvoiceId), refSerial, refYear);
    row.FInvoiceTotal = IntAt(r, kTotal);
    row.FPaidIn = IntAt(r, kPaid);
    return;
  }
  // The reference may carry a slash, so the first one is taken out before the number is read:
  // "9000/123" becomes 9000123, which is cheque 123. Without a slash the length is 0 and nothing
  // is removed.
  QString code = row.FReference;
  code.remove(code.indexOf('/'), code.contains('/') ? 1 : 0);
  bool ok = false;
  const int number = code.toInt(&ok);
  // Cheque numbers start above 9000000; text that is no number, or a smaller one, ends the search
  // here.
  if (!ok || number <= 9000000) return;
  const int chequeId = number - 9000000;
  rows.clear();
  // Gives one row per invoice on the cheque, each repeating the cheque's own sum.
  if (!QueryList(&rows, Sql("SELECT h.client_name, h.client_addr1, h.client_addr2, m.sum, h.szamlaszam, "
                            "IFNULL(h.pu_rendezendo, 0), IFNULL(x.payed_in, 0) FROM multichq m "
                            "JOIN multichq_invs i ON i.multichq_id = m.multichq_id "
                            "JOIN inv_main_header h ON h.inv_id = i.inv_id "
                            "LEFT JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
                            "WHERE m.multichq_id = %1 ORDER BY i.multichq_invs_id",
                            {chequeId})) ||
      rows.empty())
    return;
  enum : int { kName = 0, kAddress1, kAddress2, kChequeSum, kNumberText, kToSettle, kPaid, kCount };
  QStringList invoices;
  int paidIn = 0;
  for (const auto& r : rows) {
    invoices << TextAt(r.get(), kNumberText) + QStringLiteral(" (") + TextAt(r.get(), kToSettle) +
                    QStringLiteral(" Ft)");
    paidIn += IntAt(r.get(), kPaid);
  }
  const TMySQLRow* first = rows.front().get();
  // The cheque id is stored negated in the invoice id, which keeps it apart from real invoices:
  // cheque 123 becomes -123. The customer is that of the cheque's first invoice.
  row.SetInvoiceData(ClientAddressText(TextAt(first, kName), TextAt(first, kAddress1), TextAt(first, kAddress2)),
                     -chequeId, 0, 0);
  // The total is the cheque's sum, taken once, while the paid amount is added up over its
  // invoices. A cheque of 10000 whose two invoices have 2000 and 0 paid gives total 10000, paid
  // 2000.
  row.FInvoiceTotal = IntAt(first, kChequeSum);
  row.FPaidIn = paidIn;
  row.FChequeInvoices = invoices.join(QStringLiteral(",\n"));
}

// The reference must be set first, because the lookup reads it from the row.
void TBankImport::AssignInvoiceNumber(TCSVRecord& row, const QString& reference) {
  row.FReference = reference;
  ResolvePaymentReference(row);
}

// Stores the first 20 characters, the part the import compares. An id already on the list answers
// true without a second insert; false means that a statement failed.
bool TBankImport::IgnoreBankRecord(const QString& uniqueId) {
  int n = 0;
  const QString id = uniqueId.left(20);
  if (!QueryInt(n, Sql("SELECT COUNT(*) FROM cib_ignore WHERE unique_id = %1", {SqlText(id)}))) return false;
  return n > 0 || Execute(Sql("INSERT INTO cib_ignore (unique_id) VALUES (%1)", {SqlText(id)}));
}

// Appends to a comma separated list, which FindClientsByBankAccount splits again: "A" and then "B"
// give "A,B". The IF also covers NULL, which CONCAT would pass on, losing the new account.
bool TBankImport::AddClientBankAccount(int clientId, const QString& account) {
  return Execute(Sql("UPDATE clients SET bank_account_ext = IF(IFNULL(bank_account_ext, '') = '', %2, "
                     "CONCAT(bank_account_ext, ',', %2)) WHERE id = %1",
                     {clientId, SqlText(account)}));
}

// Answers one name at most, the first by name among active clients. An empty list can mean no
// match or a failed read, and only ok tells them apart.
QStringList TBankImport::FindClientsByBankAccount(const QString& account, bool* ok) {
  TRowList rows;
  const bool read = QueryList(&rows, TSql("SELECT name, IFNULL(bank_account_number, ''), IFNULL(bank_account_ext, '') "
                                          "FROM clients WHERE client_status = 'active' ORDER BY name"));
  if (ok) *ok = read;
  if (!read) return {};
  const QString wanted = account.trimmed();
  enum : int { kName = 0, kAccount, kAccountExt, kCount };
  for (const auto& r : rows) {
    QStringList accounts = TextAt(r.get(), kAccountExt).split(',');
    accounts << TextAt(r.get(), kAccount);
    // The main and the extra accounts count alike, and only outer spaces are ignored. The test for
    // an empty wanted account is needed because splitting an empty extra list still gives one
    // empty entry, which would match a blank account.
    for (const QString& a : accounts)
      if (a.trimmed() == wanted && !wanted.isEmpty()) return {TextAt(r.get(), kName)};
  }
  return {};
}

}  // namespace ledvik
