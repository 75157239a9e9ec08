#pragma once
#include <optional>
// Reading issued invoices (inv_main_header with its inv_main_extra row and its
// inv_header_items lines) into TInvoice objects: the statements, read by
// index, for one invoice or for a list of ids. The handler's loaders and the
// print bookkeeping are TIssuedInvoices below; a client's invoice list
// whose headers or lines cannot be read is answered false and left empty.
#include <QList>
#include <QString>

#include "core/db/MySQLConnection.h"
#include "data/DataContext.h"
#include "data/Invoice.h"

#include <memory>
#include <vector>

namespace ledvik {

// The columns of the header statements (InvoiceHeaderSQL, PendingStornoHeaderSQL).
namespace issued_header_col {
enum : int {
  kInvoiceId = 0, kClientName, kClientAddress1, kClientAddress2, kPostalName, kPostalAddress1, kPostalAddress2,
  kPayMode, kIssueDate, kFulfilmentDate, kDueDate, kSerial, kProviderName, kProviderAddress1, kProviderAddress2,
  kProviderPhone, kProviderBank, kProviderAccount, kProviderTaxNumber, kTotal, kTotalText, kPayerId, kPrintCount,
  kPrintMax, kCopyCount, kPaidIn, kCoverSheet, kPeriodStart, kPeriodEnd, kBalance, kStorno, kStornoCode, kKind,
  kReceiptInvoiceCode, kToSettle, kStornoDate, kCredited, kHideBalance, kTaxNumber, kSpecialText, kCorrection,
  kOverdue, kHidePeriod, kLocationId, kLocationStatus, kComment, kClientPid, kEInvoice, kOmit, kHideLocationInfo,
  kExtraComment, kCoverSheetFlag, kDirectDebitCode, kCreator, kCorrected, kRounding, kCreationTime,
  kAdditionalComment, kQrCode, kNumberText, kCompanyId, kStornoedNumberText, kStornoed, kOriginalStornoedId, kCount
};
}
// The columns of the item statements (InvoiceItemsSQL, PendingStornoItemsSQL).
namespace issued_item_col {
enum : int {
  kItemId = 0, kInvoiceId, kCode, kName, kQuantityText, kUnitPriceText, kDiscountText, kNet, kVatRate, kVat, kGross,
  kContractNumber, kLoginName, kStartDate, kEndDate, kCatalogueItemId, kPackageId, kSpecialText, kQuantityValue,
  kQuantityUnit, kCount
};
}

// The header statement for one invoice, or for a list of them in descending
// id order; defaultPayMode stands in for a negative pay mode.
TSql InvoiceHeaderSQL(int defaultPayMode, int invoiceId);
TSql InvoiceHeaderSQL(int defaultPayMode, const QList<int>& invoiceIds);
// The same statements over the pending stornos of inv_cache_web (one id,
// or all for 0 or less) and their lines in inv_cache_items_web.
TSql PendingStornoHeaderSQL(int defaultPayMode, int webCacheId);
TSql PendingStornoItemsSQL(int webCacheId);
// payerByClientId: setting csop_besz_client_id (the payer reference is the
// payer id then).
void ReadInvoiceHeader(TInvoice& invoice, const TMySQLRow& row, bool payerByClientId);
// The item statement for one invoice, or for a list of them (in descending
// invoice order).
TSql InvoiceItemsSQL(int invoiceId);
TSql InvoiceItemsSQL(const QList<int>& invoiceIds);
void ReadInvoiceItem(TInvoice& invoice, const TMySQLRow& row);


using TInvoiceList = std::vector<std::unique_ptr<TInvoice>>;

class TIssuedInvoices : public TDataUnit {
 public:
  explicit TIssuedInvoices(TDataContext& context) : TDataUnit(context) {}

  // Issued invoices read by id in one statement pair (headers, then every
  // line of them), for the windows and exports that work through many at
  // once. byPosition[i]: the invoice of ids[i] with its lines sorted, null
  // when no such invoice was found. false (and byPosition empty) when a read
  // failed.
  bool LoadInvoicesByIds(const QList<int>& ids, TInvoiceList& byPosition);

  // Issued invoices and print bookkeeping. kind of
  // LoadClientInvoices: 0 all, 1 not fully paid, 2 last 6 months, 3 last 12.
  bool LoadInvoice(TInvoice& invoice, int invoiceId);
  bool LoadInvoiceItems(TInvoice& invoice);
  bool LoadClientInvoices(std::vector<std::unique_ptr<TInvoice>>& list, int payerId, int kind);
  bool IncrementInvoicePrintCount(TInvoice& invoice);
  bool CheckPrintCount(const TInvoice& invoice, int expected);
  // Whether the normal invoice of this id was corrected: false also when it
  // cannot be read (no caller books by it).
  bool IsInvoiceCorrected(int invoiceId);
  bool SetCoverSheetPrinted(const TInvoice& invoice);
  // The normal invoice of serial and year issued by companyId (0: the own
  // company; -1: any company, and then two companies' invoices of the same
  // serial and year are Ambiguous, never the first of them). id is -1 unless Found.
  enum class TInvoiceFind { Found, None, Ambiguous, Unread };
  TInvoiceFind FindInvoiceId(int serial, int year, int companyId, int& id);
  bool GetReceiptContractNumber(int documentId, QString& text);
  // Whole days from the performance date of the normal invoice of this id to
  // today, plus one (negative when it lies ahead); 0 when there is no such
  // invoice, nullopt when it cannot be read.
  std::optional<int> GetDaysSinceServiceDate(int invoiceId);
};

}  // namespace ledvik
