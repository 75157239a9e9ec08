#pragma once
// The one way a number is drawn from a counter that every running copy of the
// program shares: under a WRITE lock of the counter's table, read, add one
// (wrapping where the counter does), write back, unlock. Copies of the older
// program rely on the same table locks, so the statements are kept as they
// are. A counter row that is missing or holds no non-negative number, a lock,
// read or write that fails, or a transaction left open all answer -1, and
// then nothing is written.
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

}  // namespace ledvik
