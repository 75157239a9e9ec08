/*
 * Records incoming invoices with their lines, payments, documents, suppliers and pay-out vouchers
 * in the *_bejovo tables, and keeps the running paid total of each invoice in
 * inv_main_extra_bejovo. Saving an invoice writes the header first, because the extra row, the
 * voucher and the lines hang on its id, and does it all in one transaction. A document goes
 * through three stages: a core_files row that gives it an id, the transfer of its bytes under that
 * id, and a link row that ties it to an invoice. In local mode the bytes go to the data folder,
 * otherwise to the server agent. Failures come back as false or a null image, and the reasons
 * found here are logged.
 */
#include "data/invoices/IncomingInvoice.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <vector>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/CachedInvoice.h"
#include "data/clients/ClientData.h"
#include "data/Invoice.h"
#include "data/LocalDocuments.h"
#include "data/clients/PartnerList.h"
#include "data/payments/CashReceipts.h"
#include "platform/JpegFile.h"

namespace ledvik {
namespace {

constexpr int kScanQuality = 65;

// Pay modes whose total is paid in cash and rounded to 0 or 5.
bool IsCashPayMode(int payMode) { return payMode == kPayModeCash || payMode == 4; }

// One line as it is stored: unit prices rounded to whole forints.
struct TIncomingLine {
  // The texts are stored as the row shows them; quantity keeps the bare number for the stock
  // update in SaveIncomingInvoice.
  QString code, name, quantityText, unitPriceText;
  // Both are for one unit. The invoice total is added up from grossAmount, never from grossUnit
  // times the quantity.
  qint64 net = 0, grossUnit = 0;
  qint64 grossAmount = 0;  // the whole line, rounded
  int rate = 0, catalogueId = 0, quantity = 0;
};

TIncomingLine LineOf(const TInvItem& item) {
  const double unitPrice = CatalogueItemPrice(item.FExtraPrice, item.FUnitPrice);
  TIncomingLine line;
  line.code = item.FCode;
  line.name = item.FComment.isEmpty() ? item.FName : item.FName + QStringLiteral(" (") + item.FComment + u')';
  line.net = RoundHalfAway(unitPrice);
  line.quantityText = QString::number(item.FDays) + u' ' + item.FUnit;
  line.unitPriceText = QString::number(line.net) + QStringLiteral(" Ft/") + item.FUnit;
  line.grossUnit = RoundHalfAway(unitPrice * (item.FVatRate + 100) / 100);
  // Worked from the unrounded price, so that unit rounding does not multiply. With unitPrice 99.6,
  // rate 27 and 3 units, net is 100, grossUnit is 126 (126.492) and grossAmount is 379 (379.476),
  // where 3 times grossUnit would give 378.
  line.grossAmount = RoundHalfAway((item.FVatRate + 100) * unitPrice * item.FDays / 100);
  line.rate = item.FVatRate;
  line.catalogueId = item.FExtraItemId;
  line.quantity = item.FDays;
  return line;
}

// The client table that setting clients_table names, as it may enter a statement.
TSql SupplierTable(const TDataContext& context, TClientData& clients) {
  // A table name cannot enter a statement as a quoted value, so it goes through ClientTable, which
  // answers the TSql that LoadIncomingInvoices joins. An empty setting means the table clients.
  const QString table = context.Settings().GetSetting(QStringLiteral("clients_table")).AsString();
  return clients.ClientTable(table.isEmpty() ? QStringLiteral("clients") : table);
}

// The text ends in a space because callers append their WHERE directly. The order of the columns
// is what readers of both supplier lists rely on.
TSql SupplierColumns() { return TSql("SELECT id, name, szamlaszam, iban, swift, addr FROM bejovo_torzsadatok "); }

// Answers false every time, so that a caller can log, note the error on the connection and leave
// in one return statement.
bool Refuse(const TDataContext& context, const QString& text) {
  context.Log(QStringLiteral("HIBA: ") + text);
  context.Connection().NoteError(text);
  return false;
}

// One exchange with the agent behind the tunnel. The file is named by its id
// alone, so no text of the operator's reaches the agent's command; a
// connection that cannot be made answers false here, it never raises.
// *failure says why an exchange failed.
bool AgentExchange(const TDataContext& context, QObject* owner, const std::function<bool(TAgentClient&)>& exchange,
                   QString* failure = nullptr) {
  const ProgramValues& program = context.Program();
  // The agent client lives for one exchange only, so its error code has to be read before this
  // function returns.
  TAgentClient agent(QStringLiteral("localhost"), program.tunnelAgentPort, program.localMode, owner);
  // An exchange that answers false and one that raises AgentSocketError both end below, where
  // *failure is filled. Any other exception passes through to the caller.
  try {
    if (exchange(agent)) return true;
  } catch (const AgentSocketError& e) {
    context.Log(QStringLiteral("HIBA: ") + QString::fromStdString(e.what()));
  }
  if (failure) *failure = AgentErrorText(agent.ErrorCode());
  return false;
}

// A document's bytes to where they are kept: the data folder in local mode,
// where no agent runs, else the server agent. *why tells the operator what
// failed and what to do.
bool SendDocument(const TDataContext& context, int fileId, const QString& path, const QByteArray& content,
                  const TTransferProgress& progress, QObject* owner, QString* why) {
  QString failure;
  if (context.Program().localMode) {
    if (!TLocalDocuments().Put(fileId, path, content, why)) return false;
    // The local write is given no progress callback, so the caller hears once, with done equal to
    // total, and its display still reaches the end.
    if (progress) progress(content.size(), content.size());
    return true;
  }
  // Only the id and the bytes go to the agent; path matters in local mode alone.
  if (AgentExchange(
          context, owner,
          [&](TAgentClient& agent) { return agent.PutFileFromMemory(QString::number(fileId), content, progress); },
          &failure))
    return true;
  *why = QStringLiteral("a dokumentum nem tölthető fel a szerverre: ") + failure +
         QStringLiteral(". Ellenőrizze a kapcsolatot a szerverrel, majd próbálja újra!");
  return false;
}

}  // namespace

// "pdf" gives ".pdf", and an empty suffix gives an empty extension and true. A suffix with a
// slash, a space, an accented letter or more than 8 characters gives false and leaves extension
// empty. The pattern is anchored, so a partly matching suffix does not pass.
bool DocumentExtension(const QString& suffix, QString& extension) {
  static const QRegularExpression safe(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,8}")));
  extension.clear();
  if (suffix.isEmpty()) return true;
  if (!safe.match(suffix).hasMatch()) return false;
  extension = u'.' + suffix;
  return true;
}

// The id comes from a real insert with only the creator and the time filled in, so the header row
// exists from this call on.
int TIncomingInvoice::NewIncomingInvoiceId() {
  return InsertGetId(Sql("INSERT INTO inv_main_header_bejovo (created_by, created_at) VALUES (%1, %2)",
                         {Settings().UserId(), SqlDateTime(FContext.Now())}),
                     TSql());
}

int TIncomingInvoice::NewIncomingInvoiceItemId() {
  return InsertGetId(TSql("INSERT INTO inv_header_items_bejovo (inv_id) VALUES (0)"), TSql());
}

// Reads the supplier and works out every line before the transaction opens, so that it spans only
// the writes. Both ids stay 0 unless the commit succeeds. A return before Commit() leaves nothing
// of the invoice behind, which is why each statement below may simply answer false.
bool TIncomingInvoice::SaveIncomingInvoice(const TCachedInvoice& invoice, int& invoiceId, int& voucherId) {
  invoiceId = voucherId = 0;
  const int supplierId = invoice.IntAt(short_col::kClientId);
  TRowList supplier;
  if (!FClients.LoadClients(&supplier, true, false, true, QString(), false, supplierId)) return false;
  // The header copies the supplier's name and address, so exactly one row must match; none or
  // several refuses the save.
  if (supplier.size() != 1)
    return Refuse(FContext, QStringLiteral("a bejövő számla szállítója nem található: ") + QString::number(supplierId));

  std::vector<TIncomingLine> lines;
  qint64 sum = 0;
  for (int i = 0; i < invoice.ItemCount(); ++i) {
    lines.push_back(LineOf(*invoice.GetItem(i)));
    sum += lines.back().grossAmount;
  }
  const int payMode = invoice.IncomingPayMode;
  // Rounded after the lines are added up: the lines keep their own amounts, while the header, the
  // paid amount and the voucher all carry the rounded total.
  if (IsCashPayMode(payMode)) sum = RoundCash5(sum);
  // Needs a cash pay mode and SzolgAutoPayIn at 0. Otherwise the invoice starts with nothing paid
  // and shows among the unpaid ones.
  const bool paidAtOnce = IsCashPayMode(payMode) && Settings().GetSetting(QStringLiteral("SzolgAutoPayIn")).AsInteger() == 0;

  TTransaction transaction(Connection());
  if (!transaction.Ok()) return false;
  const TMySQLRow* s = supplier.front().get();
  const int id = InsertGetId(
      Sql("INSERT INTO inv_main_header_bejovo (created_by, created_at, client_name, client_addr1, client_addr2, "
          "paymode, keltdatum, fizhatdatum, szolgdatum, szamlaszam, sum, befiz_azon) "
          "VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12)",
          {Settings().UserId(), SqlDateTime(FContext.Now()), SqlText(TextAt(s, partner_col::kName)),
           SqlText(TextAt(s, partner_col::kAddress)), SqlText(TextAt(s, partner_col::kCity)), payMode, SqlDate(invoice.DateAt(short_col::kIssueDate)),
           SqlDate(invoice.DateAt(short_col::kDueDate)), SqlDate(invoice.DateAt(short_col::kFulfilmentDate)),
           SqlText(invoice.IncomingNumber), sum, supplierId}),
      TSql());
  if (id <= 0) return false;
  // An invoice for 5000 paid at once starts with payed_in 5000, any other with 0. This row must
  // exist for later payments to count, as they update it and do not insert it.
  if (!Execute(Sql("INSERT INTO inv_main_extra_bejovo (inv_main_id, payed_in) VALUES (%1, %2)",
                   {id, paidAtOnce ? sum : 0})))
    return false;
  // Kept in a local variable because the voucher's id means nothing to the caller until the outer
  // transaction has been committed.
  int voucher = 0;
  // The voucher reads its client, number and pay mode back from the header row, so this call has
  // to follow the header's insert on the same connection.
  if (paidAtOnce && !CreateIncomingInvoiceCashReceipt(id, voucher, static_cast<int>(sum))) return false;
  for (const TIncomingLine& line : lines) {
    if (!Execute(Sql("INSERT INTO inv_header_items_bejovo (inv_id, szj, nev, mennyiseg, egysegar, netto, afakulcs, "
                     "brutto, tetel_id) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9)",
                     {id, SqlText(line.code), SqlText(line.name), SqlText(line.quantityText),
                      SqlText(line.unitPriceText), SqlAmount(double(line.net)), line.rate,
                      SqlAmount(double(line.grossUnit)), line.catalogueId})))
      return false;
    // Goods bought raise the stock: a line of 3 units adds 3 to darab. Lines without a catalogue
    // id, and catalogue rows whose tipus or flag is not 0, leave the stock alone.
    if (line.catalogueId > 0 &&
        !Execute(Sql("UPDATE inv_cache_extra_items SET darab = darab + %1 WHERE id = %2 AND tipus = 0 AND flag = 0",
                     {line.quantity, line.catalogueId})))
      return false;
  }
  if (!transaction.Commit()) return false;
  invoiceId = id;
  voucherId = voucher;
  return true;
}

bool TIncomingInvoice::LoadIncomingInvoices(TRowList* list, int dateField, const QDate& start, const QDate& end,
                                            bool all, int approval) {
  // 1 filters by the due date; any other value filters by the issue date.
  const TSql dateColumn = dateField == 1 ? TSql("h.fizhatdatum") : TSql("h.keltdatum");
  // Readers take the columns by position, so a new one belongs at the end. The joins are LEFT
  // joins: an invoice whose supplier, user or extra row is gone is still listed, with 'N/A' for
  // the user and 0 for the paid amount.
  TSql sql = Sql("SELECT h.inv_id, h.client_name, h.client_addr1, h.client_addr2, h.paymode, h.keltdatum, "
                 "h.szolgdatum, h.fizhatdatum, h.sum, h.szamlaszam, IFNULL(x.payed_in, 0), h.befiz_azon, "
                 "(SELECT COUNT(*) FROM inv_files_bejovo f WHERE f.inv_id = h.inv_id AND f.status = 0), "
                 "(SELECT MAX(p.payed_date) FROM inv_main_befizetes_bejovo p WHERE p.inv_id = h.inv_id), "
                 "c.bank_account_number, c.tax_nr, h.engedelyezve, IFNULL(um.fullname, 'N/A'), "
                 "IFNULL(uc.fullname, 'N/A'), h.created_at FROM inv_main_header_bejovo h "
                 "LEFT JOIN inv_main_extra_bejovo x ON x.inv_main_id = h.inv_id "
                 "LEFT JOIN %1 c ON c.id = h.befiz_azon LEFT JOIN users um ON um.user_id = h.updated_by "
                 "LEFT JOIN users uc ON uc.user_id = h.created_by WHERE %2 BETWEEN %3 AND %4",
                 {SupplierTable(FContext, FClients), dateColumn, SqlDate(start), SqlDate(end)});
  // Without all, a sum of 1000 is listed while 400 is paid and drops out once 1000 is paid.
  if (!all) sql += " AND h.sum > IFNULL(x.payed_in, 0)";
  // 1 keeps the approved invoices, 2 the rest, any other value keeps both. A NULL mark counts as
  // not approved.
  if (approval == 1) sql += " AND IFNULL(h.engedelyezve, 0) <> 0";
  if (approval == 2) sql += " AND IFNULL(h.engedelyezve, 0) = 0";
  return QueryList(list, sql + " ORDER BY h.szamlaszam, h.inv_id");
}

bool TIncomingInvoice::LoadIncomingInvoiceItems(TCachedInvoice& invoice, int invoiceId) {
  // Cleared before the query, so after a failure the invoice has no lines rather than those of
  // another one.
  invoice.ClearItems();
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT mennyiseg, szj, nev, netto, afakulcs FROM inv_header_items_bejovo "
                            "WHERE inv_id = %1 ORDER BY inv_item_id",
                            {invoiceId})))
    return false;
  enum : int { kQuantity = 0, kCode, kName, kNet, kVatRate, kCount };
  for (const auto& row : rows) {
    // The quantity is stored as text such as "3 db", as LineOf writes it. The part before the
    // first space gives 3, and a text that is no number gives 0.
    auto item = std::make_unique<TInvItem>(0, StrToIntDef(TextBeforeFirstSpace(TextAt(row.get(), kQuantity)), 0));
    item->FCode = TextAt(row.get(), kCode);
    item->FName = TextAt(row.get(), kName);
    // Both prices that LineOf hands to CatalogueItemPrice get the stored net, which was rounded to
    // whole forints when it was saved.
    item->FUnitPrice = item->FExtraPrice = FloatAt(row.get(), kNet);
    item->FVatRate = IntAt(row.get(), kVatRate);
    invoice.AddItem(std::move(item));
  }
  return true;
}

// Moves only the running total; the payment's own row comes from AddIncomingInvoicePayment. A
// caller that records a payment needs both calls, because DeleteIncomingInvoicePayment takes both
// back. The server does the addition, so amounts added by two workstations both count.
bool TIncomingInvoice::IncreaseIncomingInvoicePaid(int invoiceId, int amount) {
  return Execute(
      Sql("UPDATE inv_main_extra_bejovo SET payed_in = payed_in + %1 WHERE inv_main_id = %2", {amount, invoiceId}));
}

bool TIncomingInvoice::LoadIncomingInvoicePayments(TRowList* list, int invoiceId) {
  return QueryList(list, Sql("SELECT id, payed_in, payed_date, comment FROM inv_main_befizetes_bejovo "
                             "WHERE inv_id = %1 ORDER BY payed_date, id",
                             {invoiceId}));
}

// Writes the dated payment row and leaves payed_in as it was, so the invoice's unpaid state does
// not change through this call.
bool TIncomingInvoice::AddIncomingInvoicePayment(int invoiceId, int amount, const QDate& date, const QString& comment) {
  return Execute(Sql("INSERT INTO inv_main_befizetes_bejovo (inv_id, payed_in, payed_date, comment) "
                     "VALUES (%1, %2, %3, %4)",
                     {invoiceId, amount, SqlDate(date), SqlText(comment)}));
}

// The total is lowered first, because that statement reads the amount from the payment row which
// the second one deletes. With 1500 paid, deleting a payment of 500 leaves 1000. Both statements
// ask for the payment and its invoice, so a pair that does not belong together changes nothing.
bool TIncomingInvoice::DeleteIncomingInvoicePayment(int invoiceId, int paymentId) {
  TTransaction transaction(Connection());
  return transaction.Ok() &&
         Execute(Sql("UPDATE inv_main_extra_bejovo x JOIN inv_main_befizetes_bejovo p ON p.inv_id = x.inv_main_id "
                     "SET x.payed_in = x.payed_in - p.payed_in WHERE p.id = %1 AND p.inv_id = %2",
                     {paymentId, invoiceId})) &&
         Execute(Sql("DELETE FROM inv_main_befizetes_bejovo WHERE id = %1 AND inv_id = %2", {paymentId, invoiceId})) &&
         transaction.Commit();
}

// The same number from another supplier is a different invoice, hence the pair. When the query
// fails the answer is true, so that a caller does not record an invoice a second time merely
// because the check could not be made.
bool TIncomingInvoice::IncomingInvoiceExists(const QString& number, int supplierId) {
  int count = -1;
  if (QueryInt(count, Sql("SELECT COUNT(*) FROM inv_main_header_bejovo WHERE szamlaszam = %1 AND befiz_azon = %2",
                          {SqlText(number), supplierId})))
    return count > 0;
  Log(QStringLiteral("HIBA: nem ellenőrizhető, hogy a bejövő számla rögzítve van-e már"));
  return true;
}

QDate TIncomingInvoice::GetOldestUnpaidIncomingInvoiceDate() {
  const QDate today = FContext.Today();
  TRowList rows;
  // MIN over no rows still gives one row, holding NULL, so the empty text has to be tested as well
  // as the empty list. With nothing unpaid, or when the query fails, the first day of the current
  // month is answered.
  if (!QueryList(&rows, TSql("SELECT MIN(h.keltdatum) FROM inv_main_header_bejovo h "
                             "LEFT JOIN inv_main_extra_bejovo x ON x.inv_main_id = h.inv_id "
                             "WHERE IFNULL(x.payed_in, 0) < h.sum")) ||
      rows.empty() || TextAt(rows.front().get(), kOnlyColumn).isEmpty())
    return QDate(today.year(), today.month(), 1);
  return DateAt(rows.front().get(), kOnlyColumn);
}

// Mark 0 withdraws the approval, as the filters of LoadIncomingInvoices read it. The user stored
// in updated_by is the one that list shows through its um join.
bool TIncomingInvoice::ApproveIncomingInvoice(int invoiceId, int mark) {
  return Execute(Sql("UPDATE inv_main_header_bejovo SET engedelyezve = %1, updated_by = %2 WHERE inv_id = %3",
                     {mark, Settings().UserId(), invoiceId}));
}

bool TIncomingInvoice::DeleteIncomingInvoice(int invoiceId) {
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return false;
  // One transaction covers all five tables, so no lines, payments or links outlive their header.
  // The extra table names its key inv_main_id, unlike the others. Rows of core_files, and the
  // files behind them, are not touched here.
  for (const char* statement : {"DELETE FROM inv_main_header_bejovo WHERE inv_id = %1",
                                "DELETE FROM inv_header_items_bejovo WHERE inv_id = %1",
                                "DELETE FROM inv_main_befizetes_bejovo WHERE inv_id = %1",
                                "DELETE FROM inv_files_bejovo WHERE inv_id = %1",
                                "DELETE FROM inv_main_extra_bejovo WHERE inv_main_id = %1"})
    if (!Execute(Sql(statement, {invoiceId}))) return false;
  return transaction.Commit();
}

// ---------------------------------------------------------------- suppliers

bool TIncomingInvoice::LoadSuppliers(TRowList* list) {
  // A NULL in deleted counts as not deleted, here and in the two other statements that test it.
  return QueryList(list, SupplierColumns() + "WHERE IFNULL(deleted, 0) = 0 ORDER BY id");
}

// Several live suppliers may share a name. The first row of the list is then the one
// DeleteSupplier would mark.
bool TIncomingInvoice::LoadSupplierByName(TRowList* list, const QString& name) {
  return QueryList(list, SupplierColumns() + Sql("WHERE IFNULL(deleted, 0) = 0 AND name = %1 ORDER BY id", {SqlText(name)}));
}

bool TIncomingInvoice::AddSupplier(const QString& name, const QString& account, const QString& iban,
                                   const QString& swift, const QString& address) {
  return Execute(Sql("INSERT INTO bejovo_torzsadatok (name, szamlaszam, iban, swift, addr) VALUES (%1, %2, %3, %4, %5)",
                     {SqlText(name), SqlText(account), SqlText(iban), SqlText(swift), SqlText(address)}));
}

// The row is only marked, so it stays in the table. Among live rows of the same name the lowest id
// goes, one for each call.
bool TIncomingInvoice::DeleteSupplier(const QString& name) {
  return Execute(Sql("UPDATE bejovo_torzsadatok SET deleted = 1 WHERE name = %1 AND IFNULL(deleted, 0) = 0 "
                     "ORDER BY id LIMIT 1",
                     {SqlText(name)}));
}

bool TIncomingInvoice::SetExtraItemPurchasePrice(int itemId, int price) {
  return Execute(Sql("UPDATE inv_cache_extra_items SET nettobesz = %1 WHERE id = %2", {price, itemId}));
}

// ---------------------------------------------------------------- pay-out vouchers

bool TIncomingInvoice::CreateIncomingInvoiceCashReceipt(int invoiceId, int& voucherId, int amount) {
  voucherId = 0;
  // Vouchers are switched off at 1. The answer is still true, with voucherId 0, so that
  // SaveIncomingInvoice carries on without one; callers must not take true to mean that a voucher
  // exists.
  if (Settings().GetSetting(QStringLiteral("SzolgNoPB")).AsInteger() == 1) return true;
  // Drawn in the transaction that writes the voucher: a voucher that is not
  // written gives its serial back.
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return false;
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT client_name, szamlaszam, befiz_azon, paymode FROM inv_main_header_bejovo "
                            "WHERE inv_id = %1",
                            {invoiceId})))
    return false;
  if (rows.empty())
    return Refuse(FContext, QStringLiteral("a kifizetési bizonylat bejövő számlája nem található: ") +
                             QString::number(invoiceId));
  // A negative serial means that none could be drawn.
  const int serial = FCashReceipts.NextCashOutReceiptNumber();
  if (serial < 0) return false;
  const TMySQLRow* invoice = rows.front().get();
  enum : int { kClientName = 0, kNumberText, kPayer, kPayMode, kCount };
  const QDate today = FContext.Today();
  auto setting = [this](const char* key) { return SqlText(Settings().GetSetting(QString::fromLatin1(key)).AsString()); };
  const TSettingElement* company = Settings().GetCompanyValue(QStringLiteral("CompanyName"));
  const QString number = YearSerialText(today.year(), serial);
  // %2 fills all three dates with today. The incoming invoice's number goes into nyugta_szla_kod,
  // and the voucher gets its own number in two forms, both beginning with K: serial 17 of 2024 has
  // the short form "K2024/17". The literal 1 is nyugta_bejovo.
  const int id = InsertGetId(
      Sql("INSERT INTO inv_main_header (client_name, keltdatum, szolgdatum, fizhatdatum, inv_nr, serv_name, "
          "serv_addr1, serv_addr2, serv_taxnr, sum, sumtext, inv_type, nyugta_szla_kod, nyugta_bejovo, befiz_azon, "
          "paymode, user_id, creation_time, szamlaszam, szamlaszam_rovid) "
          "VALUES (%1, %2, %2, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, 1, %12, %13, %14, NOW(), %15, %16)",
          {SqlText(TextAt(invoice, kClientName)), SqlDate(today), serial, SqlText(company ? company->AsString() : QString()),
           setting("SzolgCim1"), setting("SzolgCim2"), setting("SzolgAdoszam"), amount, SqlText(SzamToText(amount)),
           kInvoicePayOut, SqlText(TextAt(invoice, kNumberText)), IntAt(invoice, kPayer), IntAt(invoice, kPayMode),
           Settings().UserId(),
           SqlText(u'K' + number),
           SqlText(u'K' + QString::number(today.year()) + u'/' + QString::number(serial))}),
      TSql());
  if (id <= 0) return false;
  // The paid amount equals the voucher's sum, so it is settled from the start.
  if (!Execute(Sql("INSERT INTO inv_main_extra (inv_main_id, print_count, print_max, print_copy_count, payed_in, "
                   "user_id) VALUES (%1, 0, %2, 0, %3, %4)",
                   {id, Settings().GetSetting(QStringLiteral("SzolgCount")).AsInteger(), amount, Settings().UserId()})))
    return false;
  if (!transaction.Commit()) return false;
  voucherId = id;
  return true;
}

// ---------------------------------------------------------------- documents

bool TIncomingInvoice::LoadIncomingInvoiceFiles(TRowList* list, int invoiceId) {
  // Status 0 leaves out the links that DeleteIncomingInvoiceFile has marked.
  return QueryList(list, Sql("SELECT f.id, f.file_id, f.comment, h.szamlaszam FROM inv_files_bejovo f "
                             "LEFT JOIN inv_main_header_bejovo h ON h.inv_id = f.inv_id "
                             "WHERE f.inv_id = %1 AND f.status = 0 ORDER BY f.id",
                             {invoiceId}));
}

// False means that the query failed. An id without a row answers true with an empty path, so
// callers that need the file must look at the path too.
bool TIncomingInvoice::GetStoredFilePath(int fileId, QString& path) {
  path.clear();
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT file_path FROM core_files WHERE file_id = %1", {fileId}))) return false;
  if (!rows.empty()) path = TextAt(rows.front().get(), kOnlyColumn);
  return true;
}

// Makes the core_files row if the document has none, sends the bytes, then links them to the
// invoice. The row is committed before the transfer begins, so this method's own transaction does
// not stay open during a long upload. That is also why a later failure has to delete the row
// explicitly.
bool TIncomingInvoice::StoreDocument(TIncomingDocument& document, const QByteArray& content, const QString& extension,
                                     const TTransferProgress& progress, QObject* owner) {
  // A document that already has an id keeps its row and gets new content; extension is used only
  // for a new row.
  const bool newRow = document.FFileId <= 0;
  QString path;
  if (newRow) {
    TTransaction transaction(Connection());
    // The path contains the id, which exists only after the insert, so the row starts with empty
    // texts and is updated at once.
    const int id = transaction.Ok() ? InsertGetId(TSql("INSERT INTO core_files (file_sname, file_path) VALUES ('', '')"), TSql()) : -1;
    path = ServerDocumentPath(FContext.Today(), id, extension);
    if (id <= 0 ||
        !Execute(Sql("UPDATE core_files SET file_sname = %1, file_path = %2 WHERE file_id = %3",
                     {SqlText(QString::number(id)), SqlText(path), id})) ||
        !transaction.Commit())
      return false;
    document.FFileId = id;
  } else if (FContext.Program().localMode && !GetStoredFilePath(document.FFileId, path)) {
    // Only the data folder needs the stored path of an existing document, since the agent finds a
    // file by its id.
    return false;
  }
  // A row made for this upload is no document without its file and its
  // link: when either fails, the row and whatever the data folder holds of
  // it go again.
  const auto forgetNewRow = [&] {
    // An existing document's row was there before this upload and stays, whatever failed.
    if (!newRow) return;
    QString left;
    if (FContext.Program().localMode && !TLocalDocuments().Remove(document.FFileId, path, &left))
      Log(QStringLiteral("HIBA: ") + left);
    // Back at 0, the document gets a fresh row on the next try. If the DELETE fails the id is
    // kept, and the next try sends its bytes to that same row.
    if (Execute(Sql("DELETE FROM core_files WHERE file_id = %1", {document.FFileId})))
      document.FFileId = 0;
    else
      Log(QStringLiteral("HIBA: a(z) %1. core_files sor a fájlja nélkül maradt").arg(document.FFileId));
  };
  QString why;
  if (!SendDocument(FContext, document.FFileId, path, content, progress, owner, &why)) {
    forgetNewRow();
    return Refuse(FContext, why);
  }
  // Copies linking documents at once can deadlock on the links' file id
  // index; the server then rolls back one of them, which links again once
  // (not inside a caller's transaction, which the server rolled back whole).
  const bool mayRetry = Connection().TransactionDepth() == 0;
  // Two attempts at most: attempt 0 may be repeated after a deadlock, while attempt 1, or any
  // other error, ends the loop.
  for (int attempt = 0;; ++attempt) {
    if (LinkDocument(document, newRow)) return true;
    if (!mayRetry || attempt > 0 || Connection().LastErrorCode() != kLockDeadlockCode) break;
    Log(QStringLiteral("A dokumentum kapcsolása holtpont miatt megismételve: ") + QString::number(document.FFileId));
  }
  // Read before forgetNewRow(), whose own statements could replace the connection's last error.
  const QString reason = Connection().LastErrorCode() == kLockDeadlockCode
                             ? QStringLiteral("egy másik munkahely ugyanekkor kapcsolt dokumentumot. Próbálja újra!")
                             : Connection().LastError();
  forgetNewRow();
  return Refuse(FContext, QStringLiteral("a dokumentum nem kapcsolható a bejövő számlához: ") + reason);
}

// Replaces every link of the file with one to document.FInvoiceId, in one transaction, so that a
// failed insert does not lose the old link. The document changes only after the commit, which lets
// StoreDocument call this again with the same values.
bool TIncomingInvoice::LinkDocument(TIncomingDocument& document, bool newRow) {
  TTransaction transaction(Connection());
  // A file row made just now has no links to replace (and its DELETE would
  // only lock the gap another copy's link goes into).
  if (!transaction.Ok() ||
      (!newRow && !Execute(Sql("DELETE FROM inv_files_bejovo WHERE file_id = %1", {document.FFileId}))))
    return false;
  const int link = InsertGetId(Sql("INSERT INTO inv_files_bejovo (file_id, comment, inv_id) VALUES (%1, %2, %3)",
                                   {document.FFileId, SqlText(document.FCaption), document.FInvoiceId}),
                               TSql());
  if (link <= 0 || !transaction.Commit()) return false;
  document.FLinkId = link;
  return true;
}

bool TIncomingInvoice::UploadIncomingInvoiceFile(TFileObj& file, const QString& localFileName,
                                                 const TTransferProgress& progress, QObject* owner) {
  const QString name = QFileInfo(localFileName).fileName();
  // The suffix is what follows the last dot: "szamla.2024.pdf" gives "pdf". A name without a dot,
  // or ending in one, gives an empty suffix and is stored without an extension. This is checked
  // before the file is opened or any row is made.
  const int dot = name.lastIndexOf(u'.');
  QString extension;
  if (!DocumentExtension(dot < 0 ? QString() : name.mid(dot + 1), extension))
    return Refuse(FContext, QStringLiteral("a dokumentum kiterjesztése nem lehet része a tárolt fájl nevének "
                                        "(csak betű és számjegy, legfeljebb 8): ") +
                             name);
  QFile local(localFileName);
  if (!local.open(QIODevice::ReadOnly))
    return Refuse(FContext, QStringLiteral("a dokumentum nem olvasható: ") + localFileName);
  return StoreDocument(file, local.readAll(), extension, progress, owner);
}

bool TIncomingInvoice::UploadIncomingInvoiceScan(TPicObj& picture, const QImage& image,
                                                 const TTransferProgress& progress, QObject* owner) {
  // An image that cannot be encoded is refused here, before StoreDocument makes a row for it.
  const QByteArray jpeg = EncodeJpeg(image, kScanQuality);
  if (jpeg.isEmpty()) return Refuse(FContext, QStringLiteral("a kép nem menthető JPEG formában"));
  return StoreDocument(picture, jpeg, QStringLiteral(".jpg"), progress, owner);
}

bool TIncomingInvoice::DownloadStoredFile(int fileId, QObject* owner, const TTransferProgress& progress,
                                          QByteArray& content) {
  // The data folder is asked by id and path, so the path is read from core_files first; the agent
  // needs the id alone, the name SendDocument stored the file under.
  if (FContext.Program().localMode) {
    QString path, error;
    if (!GetStoredFilePath(fileId, path)) return false;
    if (!TLocalDocuments().Get(fileId, path, content, &error)) return Refuse(FContext, error);
    if (progress) progress(content.size(), content.size());
    return true;
  }
  const QString name = QString::number(fileId);
  return AgentExchange(FContext, owner,
                       [&](TAgentClient& agent) { return agent.GetFileToMemory(name, content, progress); });
}

bool TIncomingInvoice::DownloadStoredScanToPicture(int fileId, QObject* owner, const TTransferProgress& progress,
                                                   QImage& target) {
  const QImage image = DownloadStoredScanAsJpeg(fileId, owner, progress);
  if (image.isNull()) return false;
  // Assigned only once the scan has been fetched and decoded, so after a failure the caller keeps
  // the picture it had.
  target = image;
  return true;
}

// Answers the decoded picture, not JPEG bytes. A null image means either that the download failed
// or that the content is no JPEG; only the second is logged here.
QImage TIncomingInvoice::DownloadStoredScanAsJpeg(int fileId, QObject* owner, const TTransferProgress& progress) {
  QByteArray content;
  if (!DownloadStoredFile(fileId, owner, progress, content)) return QImage();
  const QImage image = DecodeJpeg(content);
  if (image.isNull()) Log(QStringLiteral("HIBA: a tárolt dokumentum nem JPEG kép: ") + QString::number(fileId));
  return image;
}

// Points existing links at another invoice, for instance once the invoice has its id. It inserts
// nothing, so the document must have been stored and linked before.
bool TIncomingInvoice::LinkFileToIncomingInvoice(const TIncomingDocument& document) {
  if (document.FFileId <= 0) return Refuse(FContext, QStringLiteral("a dokumentum még nincs tárolva"));
  return Execute(Sql("UPDATE inv_files_bejovo SET inv_id = %1 WHERE file_id = %2",
                     {document.FInvoiceId, document.FFileId}));
}

// Marks this one link, found by FLinkId and not by the file id. The link row, the core_files row
// and the stored file all remain.
bool TIncomingInvoice::DeleteIncomingInvoiceFile(const TIncomingDocument& document) {
  return Execute(Sql("UPDATE inv_files_bejovo SET status = 1 WHERE id = %1", {document.FLinkId}));
}

}  // namespace ledvik
