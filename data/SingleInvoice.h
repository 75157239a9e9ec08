#pragma once
// The data of the single-invoice window and of the missed-invoice grid: the
// partner, its contracts and its correctable invoices, the catalogue lines a
// window puts on an invoice, and the issue of one invoice into the invoice
// cache. Built over the data handler, whose cache, billing and item builders
// it calls. A read that fails answers false (or none) and is never taken for
// "nothing there". The issue writes the cached invoice, its lines, its
// company, remarks and flags in one transaction: any failure, also of a
// builder's read, leaves nothing written and answers 0 with the reason.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "data/SingleInvoiceRules.h"

namespace ledvik {

class TCachedInvoice;
class TIncomingDocument;
class TInvItem;
class TMySQLDataSet;
class TMySQLHandler;
class TMySQLRow;

// The chosen partner.
struct TClientObj {
  int ClientId = 0;
  int PayMode = -1;  // the partner's default pay mode, -1: none
  int PayTerm = 0;   // days, 0: none
  QString Name, CityLine, Address;
  QString Line1, Line2;  // the partner panel's two lines
};

// One contract of the partner as the contract list carries it.
struct TPackageObj {
  int PackageId = 0;
  int LocationId = 0;
  int HasStaticIP = 0;
  int Suspended = 0;
  double Price = 0;
  int PostInvoice = 0;
  int PayMode = 0;
  int InvoiceMode = 0;
  int BillingOmitted = 0;
  int VatRate = 18;
  QString Text;  // "Szerz. sz.: ..., Csomag: ...\n address, date"
};

struct TCorrectableInvoice {
  int id = 0;
  QString text;
};

// What the window hands to the issue.
struct TSingleInvoiceRequest {
  int clientId = 0;
  bool contractFree = false;
  TPackageObj contract;  // contract-bound only
  QDate issue, due, performance, periodStart, periodEnd;
  int payMode = 0;
  int invoiceMode = 0;
  bool correction = false;
  int correctionBaseId = 0;
  QString stornoComment;
  bool hideBalance = false;
};

// One contract row of the missed-invoice grid.
struct TSupplementRow {
  int locationId = 0;
  int clientId = 0;
  QString contractNumber, clientName, city, address;
  TMonthSlots months{};
};

class TSingleInvoices {
 public:
  explicit TSingleInvoices(TMySQLHandler& handler);

  // The partner of state new or active; none unless exactly one row came.
  std::optional<TClientObj> LoadPartner(int clientId, bool supplier);
  // false when the tax-number check says the partner's invoice cannot be finalised.
  bool TaxNumberAccepted(int clientId);
  bool LoadContracts(int clientId, std::vector<TPackageObj>& contracts);
  // The eupartner of the contract's billing row; -1 when it has none.
  bool ReadEuPartner(int locationId, int& value);
  bool LoadCorrectableInvoices(int clientId, std::vector<TCorrectableInvoice>& list);
  // The issue year of an issued invoice, 0 when unknown.
  int IssueYear(int invoiceId);
  // The catalogue the window offers: main-company items, by name.
  std::unique_ptr<TMySQLDataSet> LoadCatalogue();
  // A catalogue row as an invoice line; euPartner above 0: no VAT. (Its
  // purchase price stays in the catalogue row: item_col::kListPurchasePrice.)
  static std::unique_ptr<TInvItem> LineFromCatalogue(const TMySQLRow& row, int euPartner);
  // The partner's telephone numbers as the item comment takes them.
  bool ReadPhoneNumbers(int clientId, QString& text);
  // An issued invoice to be issued again: partner, pay mode, contract, and
  // the catalogue ids of its extra lines (package 0).
  struct TIssuedTemplate {
    int clientId = 0, payMode = 0, locationId = 0;
    QList<int> catalogueIds;
  };
  std::optional<TIssuedTemplate> ReadIssuedTemplate(int invoiceId);

  // The invoice as the window's entries make it, with the lines of its
  // contract; null when a read failed (error says what).
  std::unique_ptr<TCachedInvoice> Prepare(const TSingleInvoiceRequest& request, QString& error);
  // Writes the prepared invoice with the working invoice's lines (may be
  // null); the new cache id, or 0 when nothing was written (error says why).
  int Issue(const TSingleInvoiceRequest& request, TCachedInvoice& prepared, const TCachedInvoice* working,
            QString& error);

  // A supplier's invoice recorded from the prepared invoice (the supplier,
  // the dates) with the working invoice's lines, in one transaction: each
  // line's purchase price, the invoice with its stock and, when cash, its
  // payment and pay-out voucher, and the links of the window's documents.
  // true with the new ids (voucherId 0 when none was made) and the
  // documents' invoice id set; false with the reason, nothing written and no
  // document touched.
  bool RecordIncoming(TCachedInvoice& prepared, const TCachedInvoice& working, int payMode, const QString& number,
                      const std::vector<TIncomingDocument*>& documents, int& invoiceId, int& voucherId,
                      QString& error);

  // The grid's contracts with the months their issued invoices cover.
  bool LoadSupplementRows(std::vector<TSupplementRow>& rows, const QDate& today);
  // The contract's invoice of the month, built and cached; 0 and error when not.
  int BuildSupplement(int locationId, const QDate& month, QString& error);

 private:
  bool WriteSteps(const TSingleInvoiceRequest& request, TCachedInvoice& prepared, const TCachedInvoice* working,
                  int& newId, QString& error);

  TMySQLHandler& FHandler;
};

}  // namespace ledvik
