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

// Sets counters back to their start, one statement each: a settings counter
// to 0, TCounter::Company every issuing company's to its serv_inv_id_start.
// Stops at the first statement that fails and answers false; a caller that
// needs all or none runs it inside its transaction.
bool ResetLockedCounters(TMySQLConnection& connection, std::initializer_list<TCounter> counters);
// The counters a new invoicing year starts again: the own invoices, pay-ins,
// pay-outs and every issuing company's invoices.
bool ResetYearCounters(TMySQLConnection& connection);

}  // namespace ledvik
