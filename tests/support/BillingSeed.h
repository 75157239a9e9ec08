#pragma once
// The contracts of a month's generation, as the benchmark and the tests that
// hold the generation's sources to each other use them: a realistic mix
// (plain, suspended, discounted, extra services, one-off items, late fees,
// quarterly billing, payer groups, overdue debt, cash and transfer, recent
// starts) with two years of history per contract (state changes, issued
// invoices with their lines and payments), billed for March 2026 on
// 2026-03-10. Everything follows from the contract's number: two databases
// seeded alike hold the same rows with the same ids.
#include <QDate>
#include <QDateTime>

namespace ledvik::test {

class TestDatabase;

// The day the seeded run bills on and the month it bills.
QDateTime SeedNow();
QDate SeedMonth();

// Contracts 1..contracts, on a database at the program's version with no
// contracts yet.
void SeedBillingContracts(const TestDatabase& db, int contracts);

}  // namespace ledvik::test
