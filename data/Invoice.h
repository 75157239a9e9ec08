#pragma once
// The issued invoice (or cash-desk document) as stored, its lines and the VAT
// summary both invoice kinds print. An issued invoice is read-only: its
// amounts are never recomputed here. The number texts below are the only ones
// of the program; everything that shows or stores an invoice number uses them.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "core/Numbers.h"
#include "data/InvoiceSettings.h"

namespace ledvik {

struct TPrintContext;

// Document kinds (inv_main_header.inv_type).
enum : int { kInvoiceNormal = 0, kInvoicePayIn = 1, kInvoicePayOut = 2 };
// Pay modes the totals depend on.
enum : int { kPayModeTransfer = 0, kPayModeCheque = 1, kPayModeCash = 2 };

// The payable total of an invoice: the unrounded gross sum rounded to whole
// forints (halves to the even neighbour), then to 0 or 5 for cash, and for
// cheque unless SzolgCsekkNoRound.
qint64 RoundInvoiceTotal(double grossSum, int payMode, bool csekkNoRound);

// One line of a VAT summary.
struct TAFARecord {
  int FRate = 0;
  double FNet = 0;
  double FVat = 0;
  double FGross = 0;
};

// Lines grouped by rate, rates ascending, as the "AFARESZLET" text.
class TAFASummary {
 public:
  void Add(int rate, double net, double vat, double gross);
  const std::vector<TAFARecord>& Records() const { return FRecords; }
  // Each line ends with CR LF; numbers carry the program's decimal ",".
  QString Text() const;

 private:
  std::vector<TAFARecord> FRecords;  // kept sorted by rate
};

// One stored line of an issued invoice.
class TInvoiceItem {
 public:
  bool IsPartialPeriod() const;

  int FItemId = 0;
  int FInvoiceId = 0;
  QString FCode;
  QString FName;
  QString FQuantityText;
  QString FUnitPriceText;
  QString FDiscountText;
  QString FQuantityValue;
  QString FQuantityUnit;
  double FNet = 0;
  int FVatRate = 0;
  double FVat = 0;
  double FGross = 0;
  QString FContractNumber;
  QString FLoginName;
  QDate FStartDate, FEndDate;
  int FPackageId = 0;
  int FCatalogueItemId = 0;
  QString FSpecialText;
  int FQuantity = 0;
  QString FItemRule;
  int FItemCode = 0;
};

// Answers a company's invoice-number prefix (inv_companies.serv_prefix);
// empty when the company or its prefix cannot be read.
using CompanyPrefixLookup = std::function<QString(int companyId)>;

// Line order of invoices: contract number ascending (locale-aware,
// case-sensitive), real packages first with the higher id first, then
// package id ascending; the remaining keys differ per invoice kind.
int CompareContractAndPackage(const QString& contractA, int packageA, const QString& contractB,
                              int packageB);

// YearSerialText and ParseYearSerial, the number text of a normal invoice,
// live in core/Numbers.h, where every layer reaches them.

class TInvoice {
 public:
  void AddItem(std::unique_ptr<TInvoiceItem> item);
  TInvoiceItem* GetItem(int index) const;
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  void SortItems();

  QString GetNumberText() const;
  QString GetFullNumber(bool unpadded, const CompanyPrefixLookup& prefixOf = {}) const;

  QString GetPostalName() const;
  QString GetPostalAddress1() const;
  QString GetPostalAddress2() const;

  TAFASummary GetVatSummary() const;
  QString GetVatSummaryText() const;
  // A template variable of the issued invoice (data/InvoicePrintValues.h).
  QString GetPrintValue(const QString& name, int line, const TPrintContext& ctx) const;
  double GetNetTotal() const;
  double GetStandardRateBase(const InvoiceSettings& settings) const;
  double GetStandardRateVat(const InvoiceSettings& settings) const;
  double GetZeroRateAmount(const InvoiceSettings& settings) const;
  double GetExemptAmount() const { return 0; }
  double GetLowerRateBase() const { return 0; }
  double GetLowerRateVat() const { return 0; }

  std::vector<std::unique_ptr<TInvoiceItem>> FItems;
  int FInvoiceId = 0;
  QString FTaxNumber;
  QString FClientName, FClientAddress1, FClientAddress2;
  QString FPostalName, FPostalAddress1, FPostalAddress2;
  int FPayMode = 0;
  QDate FIssueDate, FFulfilmentDate, FDueDate;
  int FSerial = 0;
  QString FProviderName, FProviderAddress1, FProviderAddress2, FProviderPhone, FProviderBank,
      FProviderAccount, FProviderTaxNumber;
  int FTotal = 0;
  QString FTotalText;
  int FPayerId = 0;
  int FPrintCount = 0, FPrintMax = 0, FCopyCount = 0;
  int FPaidIn = 0;
  int FCoverSheet = 0, FCoverSheetFlag = 0;
  QString FDirectDebitCode;
  QDate FPeriodStart, FPeriodEnd;
  int FHidePeriod = 0, FHideBalance = 0;
  int FEInvoice = 0;
  int FEInvoiceSync = 0;
  int FHideLocationInfo = 0;
  QString FExtraComment;
  int FStorno = 0;
  int FBalance = 0, FOverdue = 0;
  int FLocationId = 0;
  int FStornoCode = 0;
  int FKind = kInvoiceNormal;
  QString FReceiptInvoiceCode;
  int FOmit = 0;
  int FToSettle = 0;
  QDate FStornoDate;
  int FCredited = 0;
  QString FSpecialText;
  bool FCorrection = false;
  int FCorrected = 0;
  double FRounding = 0;
  QString FLocationStatus;
  QString FAdditionalComment, FComment;
  int FClientPid = 0;
  QString FCreator;
  QDateTime FCreationTime;
  int FTC51Counter = 0;
  QString FQrCode;
  int FYear = 0;
  QString FNumberText;
  QString FShortNumberText;
  int FCompanyId = 0;
  int FStornoed = 0;
  QString FStornoedNumberText;
  QString FPayerReference;
  int FOriginalStornoedId = 0;
};

}  // namespace ledvik
