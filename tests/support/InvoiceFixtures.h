#pragma once
// Fixture documents for the printing tests and the report benchmark: an
// issued invoice of each kind the templates print (amounts, texts and totals
// that agree with each other), a cached invoice in the 64-column layout, cash
// receipts, and the provider's settings they print with. The payer's name and
// addresses carry Hungarian accents.
#include <QList>
#include <QString>
#include <memory>

#include "core/SystemSettings.h"
#include "data/CachedInvoice.h"
#include "data/Invoice.h"

namespace ledvik::test {

enum class InvoiceKind { Transfer, Cash, Cheque, Tc51Cheque, EInvoice, Storno, Correction, MultiPage };

const QList<InvoiceKind>& AllInvoiceKinds();
// "atutalas", "keszpenz", ... for file names.
QString KindName(InvoiceKind kind);

inline const QString kFixturePayer = QStringLiteral("Őrsi Ügyes Árpád");
inline const QString kFixtureProvider = QStringLiteral("Dunapart Net Demó Kft.");

// The provider's settings as the demo data has them, loaded into a store
// without a database; tc51 switches the postal cheque codes on.
std::unique_ptr<TSystemSettings> FixtureSettings(bool tc51 = true);

std::unique_ptr<TInvoice> FixtureInvoice(InvoiceKind kind);

// A cash-desk document: kind kInvoicePayIn or kInvoicePayOut.
std::unique_ptr<TInvoice> FixtureReceipt(int kind);

// A cached invoice of March 2024 for the same payer, in the cached layout,
// with a package line, a static IP line and a catalogue line.
std::unique_ptr<TCachedInvoice> FixtureCachedInvoice(int payMode);

// A cached-layout row of 64 columns with the given ones filled.
std::unique_ptr<TCachedInvoice> CachedRow(const QList<QPair<int, QString>>& values);

}  // namespace ledvik::test
