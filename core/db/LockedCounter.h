#pragma once
// The one way a number is drawn from a counter that every running copy of the
// program shares, and the one way counters are set back to their start.
// Outside a transaction a draw runs under a WRITE lock of the counter's table
// (read, add one, wrapping where the counter does, write back, unlock), as
// copies of the older program do. Inside a guarded transaction (TTransaction)
// it locks the counter's row instead (one UPDATE that answers the new value,
// or SELECT ... FOR UPDATE and a write for a value of another form): the row stays
// locked until the caller's commit, which keeps out other draws and, through
// the table's metadata lock, other copies' LOCK TABLES; a rollback gives the
// number back. A counter row that is missing or holds no non-negative number,
// a lock, read or write that fails, or a transaction opened by hand all
// answer -1 with the reason in LastError(), and then nothing is written.
#include <initializer_list>

namespace ledvik {

class TMySQLConnection;

enum class TCounter {
  Invoice,  // settings invoice_id_gen: invoices, storno and credit invoices of the own company
  PayIn,    // settings invoice_kp_id_gen: "P" pay-in receipts
  PayOut,   // settings invoice_kp_ki_id_gen: "K" pay-out vouchers
  Tc51,     // settings tc51_counter: postal cheque serials
  Company,  // inv_companies.serv_inv_id_counter of one issuing company
};

// The last serial before a counter with a wrap starts again at 1.
constexpr int kLastWrappingSerial = 999999;

// companyId: the inv_companies row for TCounter::Company, else unused.
int DrawLockedCounter(TMySQLConnection& connection, TCounter counter, int companyId = 0);

// Inside a guarded transaction: count numbers in a row drawn in one
// statement under the counter's row lock, as count draws one after another
// would give them. Answers the first, 0 when they are not to be had in one
// go (the wrap falls among them, a value of another form, a session that
// leaves out its locks: draw them one by one), -1 when the statement failed.
int DrawLockedCounterRun(TMySQLConnection& connection, TCounter counter, int companyId, int count);

// A counter's numbers drawn one at a time inside one guarded transaction
// (a batch of finalisations), as DrawLockedCounter would draw them there,
// but with one round trip for the whole run: the first Next locks the row
// and reads it, each Next hands out the following number (wrapping where the
// counter wraps) and writes it back with the transaction's next statement.
// The row stays locked until the commit; a rollback gives every number back.
// Only this object draws from the counter while it lives in the
// transaction. -1 with the reason in LastError() as for DrawLockedCounter.
class TCounterRun {
 public:
  explicit TCounterRun(TCounter counter, int companyId = 0) : FCounter(counter), FCompanyId(companyId) {}
  int Next(TMySQLConnection& connection);

 private:
  TCounter FCounter;
  int FCompanyId;
  int FLast = -1;  // the last number handed out; -1 before the row is read
};

// The tables whose AUTO_INCREMENT ids a batch may draw ahead.
enum class TIdTable { InvoiceHeaders, Payments };

// Ids of a table's AUTO_INCREMENT drawn ahead inside a guarded transaction,
// so that the rows written with them need no answer from the server. Draw
// takes count ids in one statement: it inserts count empty rows, which the
// server numbers in a row under its auto-increment lock (consecutive only
// with innodb_autoinc_lock_mode 0 or 1 and an increment of 1: with any other
// setting nothing is drawn), and deletes them again with the transaction's
// next statement. The ids are this transaction's alone: the counter has
// passed them, so no other copy's insert can take one, committed or not, and
// the rows later written with them keep the order they are taken in. Ids a
// transaction draws and does not use stay unused, as a rolled-back insert's
// would.
class TDrawnIds {
 public:
  explicit TDrawnIds(TIdTable table) : FTable(table) {}
  // false when nothing could be drawn (a failed statement is the
  // transaction's; a server numbering otherwise leaves it to single inserts).
  bool Draw(TMySQLConnection& connection, int count);
  // The next drawn id, 0 when none is left.
  int Take() { return FNext <= FLast ? FNext++ : 0; }
  int Left() const { return FLast - FNext + 1; }

 private:
  TIdTable FTable;
  int FNext = 1, FLast = 0;
};

// Sets counters back to their start, one statement each: a settings counter
// to 0, TCounter::Company every issuing company's to its serv_inv_id_start.
// Stops at the first statement that fails and answers false; a caller that
// needs all or none runs it inside its transaction.
bool ResetLockedCounters(TMySQLConnection& connection, std::initializer_list<TCounter> counters);
// The counters a new invoicing year starts again: the own invoices, pay-ins,
// pay-outs and every issuing company's invoices.
bool ResetYearCounters(TMySQLConnection& connection);

}  // namespace ledvik
