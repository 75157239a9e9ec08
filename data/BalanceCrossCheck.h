#pragma once
// The balance cross-check: every paying client's balance computed again from
// raw sums of invoices, payments and overpayments, beside the balance the
// statements use (Folyoszamlak::LoadBalances), and the clients whose two
// figures disagree. Read-only. A read that fails makes the whole check fail
// (never a shorter list of differences); rows of the later sums are matched
// to their client through a look-up by client id. A unit of the data
// handler (h.BalanceCrossCheck()).
#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

#include "data/DataContext.h"

namespace ledvik {

// One paying client recomputed.
struct TEgyenleg {
  int ClientId = 0;
  // Invoices total minus the real payments plus the overpayment credits:
  // positive = the client owes.
  int Balance = 0;
  int InvoicesTotal = 0;
  int InvoicesPaid = 0;
  int PaymentsTotal = 0;  // real payments minus overpayment credits
  int OpenOverpayments = 0;
  int InvoiceId = 0;  // one invoice of the client
  QString ClientName;
};

// One client whose balances differ.
struct TBalanceDifference {
  QString name;
  int statement = 0;   // the statement balance, positive = credit
  int recomputed = 0;  // the opening amount - Balance, in the statement's sign
  int invoices = 0, invoicesPaid = 0, payments = 0, openOverpayments = 0;
  int invoiceId = 0;
};

class TBalanceCrossCheck : public TDataUnit {
 public:
  explicit TBalanceCrossCheck(TDataContext& context) : TDataUnit(context) {}

  // The steps' announcements as they start (the window shows them); the
  // caller's for one check only, as the unit outlives its windows.
  using TStepNote = std::function<void(const QString& text)>;

  // The recomputed balances in client-name order; false when a sum could not be read.
  bool Recompute(std::vector<TEgyenleg>& balances, const TStepNote& step = {});
  // The differing clients in client-name order; false (and none) when a read failed.
  bool Run(std::vector<TBalanceDifference>& differences, const TStepNote& step = {});
  // The number and issue date of an invoice a difference names; false when
  // it is gone or cannot be read.
  bool InvoiceNumberOf(int invoiceId, int& serial, QDate& issued);
  // What the last failed read said.
  const QString& LastError() const { return FError; }

 private:
  QString FError;
};

}  // namespace ledvik
