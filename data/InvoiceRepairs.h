#pragma once
// The invoice repair tools' data: storno invoices whose link to the invoice
// they cancel is damaged and the client's cancelled invoices they may belong
// to, the link written back, the group storno's list of live ordinary
// invoices among typed ids, the change of one VAT rate in the default
// setting and the item catalogue, and a cached invoice made a correction of
// an issued one. Built from the data context, reading the invoices through
// the issued-invoice statements; a read that fails answers false and leaves
// its list empty, a write answers false with nothing written (the connection
// keeps the error).
#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "data/DataContext.h"
#include "data/invoices/IssuedInvoices.h"

namespace ledvik {

class TSql;

// One live ordinary invoice of the group storno's list: its id and number text.
struct TStornoCandidate {
  int id = 0;
  QString numberText;  // year "/" six-digit serial
};

class TInvoiceRepairs : public TDataUnit {
 public:
  TInvoiceRepairs(TDataContext& context, TIssuedInvoices& invoices) : TDataUnit(context), FInvoices(invoices) {}

  // Kind-0 storno invoices whose storno code is 0 or whose storno date is
  // unset, with their items, by id.
  bool LoadStornoInvoicesWithoutCode(TInvoiceList& list);
  // The payer's kind-0 cancelled (not storno) invoices issued on or before
  // date, with their items, by id.
  bool LoadStornoedInvoicesOfClient(TInvoiceList& list, int payerId, const QDate& date);
  // Links a kind-0 storno invoice to the invoice it cancels: its storno date
  // becomes that invoice's issue date and, while its storno code is 0, the
  // code that invoice's serial. false when no such storno invoice was changed.
  bool SetStornoDate(int stornoId, const QDate& date, int cancelledSerial = 0);
  // The ordinary live invoices (neither storno, cancelled, corrected nor a
  // correction) among ids, by number text; none for no ids.
  bool LoadStornoCandidates(const QList<int>& ids, std::vector<TStornoCandidate>& list);
  // The number text of an issued invoice; empty when it cannot be read.
  QString InvoiceNumberText(int invoiceId);
  // Setting SzolgAFA (when it holds oldRate) and the catalogue items of
  // oldRate take newRate, in one transaction; cached and issued invoices
  // keep theirs. The loaded setting follows a committed change.
  bool ChangeVatRate(int oldRate, int newRate);
  // The cached invoice becomes a correction of the issued one and takes its
  // issuing company when that has one.
  bool MarkCachedInvoiceAsCorrection(int cacheId, int issuedId);

 private:
  // The invoices whose ids the statement answers, in that order.
  bool LoadWithItems(TInvoiceList& list, const TSql& idQuery);

  TIssuedInvoices& FInvoices;
};

}  // namespace ledvik
