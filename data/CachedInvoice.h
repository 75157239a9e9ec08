#pragma once
// A cached (not yet final) invoice: the header row as the statement that built
// it delivered it (read by index; a short layout of 7, 9 or 14 columns or the
// 64-column cached layout), its lines, its remarks and a balance cache filled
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

// Column indices of the cached (64-column) layout that the model reads.
namespace cached_col {
enum : int {
  kClientId = 0, kClientName = 1, kClientCity = 2, kClientAddress = 3, kPostalSwitch = 4, kPostalName = 5,
  kPostalLine1 = 6, kPostalLine2 = 7, kPayer = 8,
  kPayerName = 9, kPayerCity = 10, kPayerAddress = 11, kDefaultPayMode = 12, kPayMode = 13,
  kIssueDate = 17, kDueDate = 18, kFulfilmentDate = 19, kContractNumber = 20, kCacheId = 22,
  kPeriodStart = 23, kPeriodEnd = 24, kPostalZip = 27, kLocationId = 28, kHideBalance = 31, kClientType = 32,
  kClientTaxNumber = 33, kPayerTaxNumber = 37, kPayerType = 38, kCorrection = 39, kShowPeriod = 40,
  kEuPartner = 41, kHideLocationInfo = 42, kLocationComment = 43, kClientComment = 44, kCorrectedId = 50,
  kAdditionalComment = 54, kCompanyName = 55, kCompanyAddress1 = 56, kCompanyAddress2 = 57, kCompanyPhone = 58,
  kCompanyBank = 59, kCompanyAccount = 60, kCompanyTaxNumber = 61, kCorrectedNumber = 62, kCorrectedYear = 63,
  kUserId = 48, kInvoiceMode = 49, kStornoComment = 53,
};
}
// Column indices shared by every short layout.
namespace short_col {
enum : int {
  kLocationId = 0, kIssueDate = 1, kDueDate = 2, kFulfilmentDate = 3, kClientId = 4,
  kPeriodStart = 5, kPeriodEnd = 6,
};
}

class TCachedInvoice : public TMySQLRow {
 public:
  TCachedInvoice(const TFetchedRow& row, const TFieldNames& names);
  TCachedInvoice(const TFetchedRow& row, const QStringList& names);
  // CreateFromValues: the value texts as they stand, by column name.
  TCachedInvoice(const QStringList& values, const QStringList& names);
  // A blank invoice: location and client -1, every date today.
  static std::unique_ptr<TCachedInvoice> CreateBlank(const QDate& today);

  bool IsCachedLayout() const { return FieldCount() > 41; }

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

  int GetClientId() const { return IntAt(0); }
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

  QStringList FComments;
  std::vector<std::unique_ptr<TInvItem>> FItems;
  std::map<QString, QString> FBalanceCache{{QStringLiteral("egyenleg"), QStringLiteral("nincs")},
                                           {QStringLiteral("lejart"), QStringLiteral("nincs")}};
};

// The pay mode of a cached invoice; 0 for none.
int GetCachedInvoicePayMode(const TCachedInvoice* invoice);

}  // namespace ledvik
