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
#include <utility>

namespace ledvik {

class TMySQLConnection;
class TSql;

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
// so that the rows written with them need no answer from the server, and
// without rows written for the draw alone. Prepare reads where the table's
// numbering stands; the transaction's first row of the table that takes no
// drawn id goes in through Insert, with the session told for that one
// statement to step its numbering by count: the row takes the next id and
// the server's numbering moves count ahead, past the ids after it, which
// Take then hands out. The ids are this transaction's alone: no other
// copy's insert can take one, committed or not, and the rows written with
// them keep the order they are taken in. Ids a transaction draws and does
// not use stay unused, as a rolled-back insert's would. Nothing is drawn
// (each row inserts alone) on a server that does not number one statement's
// rows in a row or that steps its numbering itself.
class TDrawnIds {
 public:
  explicit TDrawnIds(TIdTable table) : FTable(table) {}
  // Readies count ids for the tables' next inserts (one read for all);
  // false when nothing will be drawn (a failed read is the transaction's).
  static bool Prepare(TMySQLConnection& connection, std::initializer_list<std::pair<TDrawnIds*, int>> draws);
  // The id the next row takes: a drawn one, or 0 for a row that goes in
  // with the server's id through Insert.
  int Take() { return !FPending && FNext <= FLast ? FNext++ : 0; }
  // A row that took no id (its id NULL): the first after Prepare draws the
  // rest as it goes in. Answers its id, -1 when the statement failed.
  int Insert(TMySQLConnection& connection, const TSql& insert);
  int Left() const { return FPending ? FCount : FLast - FNext + 1; }

 private:
  TIdTable FTable;
  bool FPending = false;  // prepared, the drawing insert not made yet
  int FCount = 0;
  long long FNextId = 0;  // the table's next id as Prepare read it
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
