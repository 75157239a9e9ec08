#pragma once
// The one lock of a payer that every booking of that payer's money takes
// first (a payment, the crediting and distribution of an overpayment, a
// payout, a transfer and its booking, a roll-back, a batch of finalisations):
// a row of inv_payer_locks per payer, locked until the caller's transaction
// ends, so two copies booking one payer run one after the other and each
// reads what the other committed. The server proves it: the lock ends with
// the transaction, also when the copy holding it dies.
// Rows are locked in ascending payer order in one statement, missing ones
// made on the way, so two callers never wait for each other in a circle.
// Take it before the transaction's first plain read, and for every payer
// the transaction will book in one call: a later call for a lower payer can
// wait on a copy that waits for this one (the server then ends one of them).
// A payer the transaction holds already costs no statement: a payment booked
// inside a batch that locked its payers sends nothing more.
// A lock-wait timeout or deadlock answers false with the connection's error
// (LastError()), never "nothing there"; the caller's unit has then failed.
#include <QList>
#include <QSet>

#include "data/DataContext.h"

namespace ledvik {

class TPayerLocks : public TDataUnit {
 public:
  explicit TPayerLocks(TDataContext& context) : TDataUnit(context) {}

  // Locks the payers (client ids; ids not above 0 and repeats are left out)
  // inside the caller's open transaction. false outside a transaction (a
  // lock that ended with its own statement would prove nothing) or when the
  // server refused the lock. An empty list locks nothing and answers true;
  // under TLockPolicy::LeaveOut nothing is sent.
  [[nodiscard]] bool LockPayers(const QList<int>& payerIds);
  [[nodiscard]] bool LockPayer(int payerId) { return LockPayers({payerId}); }

  // Whether a failure's text (LastError()) is the server's answer to a
  // lock-wait timeout or a deadlock: nothing of the unit was kept, and the
  // same booking may be tried again.
  static bool IsLockRefusal(const QString& error);

 private:
  // The payers the transaction of this serial holds.
  qint64 FSerial = -1;
  QSet<int> FHeld;
};

}  // namespace ledvik
