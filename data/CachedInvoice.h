#pragma once
// A cached (not yet final) invoice: the header row as the statement that built
// it delivered it, read by the column enum of the layout it names (a short
// layout or the full cached one), its lines, its remarks and a balance cache filled
// on first use. Nothing here raises: an index out of range gives no line, a
// lookup that fails leaves the value as it was. Line amounts follow the one
// amount rule of finalisation (data/LineAmount.h).
#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

#include "core/db/MySQLConnection.h"
#include "data/InvoiceLookups.h"
#include "data/LineAmount.h"

namespace ledvik {

class TCachedInvoice;
struct TPrintContext;

// One line of a cached invoice.
class TInvItem {
 public:
  TInvItem(int packageId, int days) : FPackageId(packageId), FDays(days) {}

  std::unique_ptr<TInvItem> Clone() const;

  // The line as the amount rule reads it, billed over the invoice's period
  // when the line's own start is not set.
  LineAmountInput AmountInput(const QDate& periodStart, const QDate& periodEnd) const;
  double GetNetAmount(const InvoiceSettings& settings, const QDate& periodStart,
                      const QDate& periodEnd) const;
  // The VAT rate of the line on the invoice (cached layout).
  int GetVatRate(const InvoiceContext& ctx, const TCachedInvoice& invoice) const;
  double GetVatAmount(const InvoiceContext& ctx, const TCachedInvoice& invoice) const;
  double GetGrossAmount(const InvoiceContext& ctx, const TCachedInvoice& invoice) const;

  bool IsPartialPeriod() const { return ledvik::IsPartialPeriod(FStartDate, FEndDate); }
  bool IsMonthUnit() const { return FUnit == u"hó"; }

  int FDiscountValue = 0;
  int FItemType = kItemPeriod;
  double FUnitPrice = 0;
  int FPackageId = 0;
  int FDays = 0;
  int FItemId = 0;
  QString FCode;
  QString FName;
  int FDiscountKind = kDiscountForint;
  double FExtraPrice = 0;
  int FCorrectionPackageId = 0;
  bool FFollowsInvoiceVat = false;  // a pay-mode or invoice-mode line (catalogue flags 10 to 13)
  bool FPayModeFee = false, FPayModeDiscount = false, FInvoiceModeFee = false,
       FInvoiceModeDiscount = false;
  QString FContractNumber;
  QString FLoginText;
  QString FSpecialText;
  QDate FStartDate;
  QDate FEndDate;
  int FExtraItemId = 0;
  int FVatRate = 0;
  QString FUnit;
  QString FComment;
  int FLateFeeId = 0;
  int FOnceItemId = 0;
  QString FQuantityText;
  QString FUnitPriceText;
  double FSuspendPrice = 0;
  int FTermPrice3 = 0, FTermPrice6 = 0, FTermPrice12 = 0;
  int FDayProratable = 0;
  bool FNegative = false;
  int FPackageVat = 0;
  int FDiscountPackageId = 0;
  // Set by the item window: a line taken off the invoice (the caller drops
  // it), and the id that ties the window's list entry to the line.
  bool FRemoved = false;
  int FLinkId = 0;
};

// The layouts a cached invoice's header row comes in. The statement or the
// builder that made the row names its layout, and the invoice carries it:
// no reader guesses a layout from the column count.
enum class TInvoiceLayout {
  Short,     // short_col: a blank invoice, or one the program made (a single invoice)
  Header,    // header_col: one stored invoice's header (TInvoiceCache::LoadCachedInvoiceHeader)
  Prepared,  // prepared_col: a contract's invoice as the billing run prepares it
  Cached,    // cached_col: the stored invoices' full header (CachedInvoiceHeaderSQL)
};

// The columns of the cached layout, in CachedInvoiceHeaderSQL's order.
namespace cached_col {
enum : int {
  kClientId = 0, kClientName, kClientCity, kClientAddress, kPostalSwitch, kPostalName, kPostalLine1, kPostalLine2,
  kPayer, kPayerName, kPayerCity, kPayerAddress, kDefaultPayMode, kPayMode, kInvoicePostName, kInvoiceAddr1,
  kInvoiceAddr2, kIssueDate, kDueDate, kFulfilmentDate, kContractNumber, kZeros, kCacheId, kPeriodStart, kPeriodEnd,
  kLoginName, kFlagged, kPostalZip, kLocationId, kClientKind, kContractDuration, kHideBalance, kClientType,
  kClientTaxNumber, kCommentOnInvoice, kContractComment, kInstallAddress, kPayerTaxNumber, kPayerType, kCorrection,
  kShowPeriod, kEuPartner, kHideLocationInfo, kLocationComment, kClientComment, kUserFullName, kUserName,
  kCreationDate, kUserId, kInvoiceMode, kCorrectedId, kCorrectedSerial, kCorrectedDate, kStornoComment,
  kAdditionalComment, kCompanyName, kCompanyAddress1, kCompanyAddress2, kCompanyPhone, kCompanyBank,
  kCompanyAccount, kCompanyTaxNumber, kCorrectedNumber, kCorrectedYear, kCount
};
}
// The columns every short layout starts with; a blank invoice has just these.
namespace short_col {
enum : int {
  kLocationId = 0, kIssueDate, kDueDate, kFulfilmentDate, kClientId, kPeriodStart, kPeriodEnd, kCount
};
}
// One stored invoice's header: the short columns, its contract and its id.
namespace header_col {
enum : int { kContractNumber = short_col::kCount, kCacheId, kCount };
}
// A prepared invoice: the short columns, then the contract row's own.
namespace prepared_col {
enum : int {
  kContract = short_col::kCount, kPackage, kLogin, kStatus, kComment, kEinvoice, kAddress, kCount
};
}

// The column count of a layout.
int LayoutColumnCount(TInvoiceLayout layout);

class TCachedInvoice : public TMySQLRow {
 public:
  TCachedInvoice(TInvoiceLayout layout, const TFetchedRow& row, const TFieldNames& names);
  // CreateFromValues: the value texts as they stand, by column name.
  TCachedInvoice(TInvoiceLayout layout, const QStringList& values, const QStringList& names);
  // The row class of a statement that gives the layout.
  static TRowClass RowClassOf(TInvoiceLayout layout);
  // A blank invoice: location and client -1, every date today.
  static std::unique_ptr<TCachedInvoice> CreateBlank(const QDate& today);

  TInvoiceLayout Layout() const { return FLayout; }
  bool IsCachedLayout() const { return FLayout == TInvoiceLayout::Cached; }

  // Lines. AddItem fills an empty login text from the contract when the
  // setting asks for the password on the invoice.
  void AddItem(std::unique_ptr<TInvItem> item, const InvoiceContext* ctx = nullptr);
  void ClearItems() { FItems.clear(); }
  void DeleteItem(int index);
  TInvItem* GetItem(int index) const;
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  int IndexOfItem(const TInvItem* item) const;
  void SortItems();

  // Remarks, kept sorted and without duplicates (letter case ignored).
  void AddComment(const QString& text);
  QString GetComment(int index) const;
  int CommentCount() const { return static_cast<int>(FComments.size()); }

  int GetClientId() const { return IntAt(cached_col::kClientId); }
  int GetPayMode() const;
  QString GetPayModeName() const;
  bool IsCashOrCheque() const;
  QDate GetPeriodStart() const;
  QDate GetPeriodEnd() const;
  QDate GetFulfilmentDate() const;
  int GetEuPartner() const;

  double GetGrossTotal(const InvoiceContext& ctx) const;
  qint64 GetPayableTotal(const InvoiceContext& ctx, bool cashRound) const;
  int GetInvoiceVatRate(const InvoiceContext& ctx) const;
  QString GetVatSummaryText(const InvoiceContext& ctx) const;

  int FirstPackageId() const;
  double FirstPackagePrice() const;
  int FirstPackageDays() const;
  int FirstPackageMonths() const;
  double FirstPackageFractionalMonths() const;

  // Short layout only.
  void ShiftToPreviousMonth();
  void ApplyMinimumDueDate(const QDate& date);
  void ExtendPeriodEnd(const QDate& date);
  void ExtendPeriodStart(const QDate& date);

  QString GetBillingName() const;
  QString GetBillingAddress1() const;
  QString GetBillingAddress2() const;

  // Asked once per object; nullopt when the figure could not be read (an
  // invoice never shows that as 0).
  std::optional<int> GetCachedBalance(const InvoiceContext& ctx);
  std::optional<int> GetCachedOverdueDebt(const InvoiceContext& ctx);

  // A template variable of the preview (data/InvoicePrintValues.h).
  QString GetPrintValue(const QString& name, int line, const TPrintContext& ctx);

  bool FFlagged = false;
  bool FAlreadyInvoiced = false;
  // Only for an invoice recorded as an incoming invoice: the pay-mode index
  // (0 to 4) and the supplier's invoice number.
  int IncomingPayMode = 0;
  QString IncomingNumber;

  int IntAt(int column) const;
  QString TextAt(int column) const;
  QDate DateAt(int column) const;
  void SetTextAt(int column, const QString& value);

 private:
  const TInvItem* FirstPackageLine() const;
  int SummaryVatRate(const InvoiceContext& ctx, const TInvItem& item) const;
  std::optional<int> CachedLookup(const char* name, std::optional<int> (InvoiceLookups::*ask)(int),
                                  const InvoiceContext& ctx, bool atLeastZero);

  TInvoiceLayout FLayout;
  QStringList FComments;
  std::vector<std::unique_ptr<TInvItem>> FItems;
  std::map<QString, QString> FBalanceCache{{QStringLiteral("egyenleg"), QStringLiteral("nincs")},
                                           {QStringLiteral("lejart"), QStringLiteral("nincs")}};
};

// The pay mode of a cached invoice; 0 for none.
int GetCachedInvoicePayMode(const TCachedInvoice* invoice);

}  // namespace ledvik
