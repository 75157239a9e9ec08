#pragma once
// The main window's search by invoice number: an issued invoice by its
// type and its number as typed ("2024/123", "P2024/000123") or its stored
// number text, else an incoming invoice by its number. A failed read
// answers false; a read that finds nothing answers true with nothing found.
// A unit of the data handler (h.InvoiceSearch()).
#include <QString>

#include "data/DataContext.h"

namespace ledvik {

struct TInvoiceSearchHit {
  QString number;  // inv_nr
  QString date;    // keltdatum as stored
};

class TInvoiceSearch : public TDataUnit {
 public:
  explicit TInvoiceSearch(TDataContext& context) : TDataUnit(context) {}

  // joined: the typed number with the year and the serial joined ("2024123");
  // typed: the text as typed. hit stays empty when none is found.
  bool FindIssuedInvoice(int type, const QString& joined, const QString& typed, TInvoiceSearchHit& hit);
  bool FindIncomingInvoice(const QString& number, bool& found);
};

}  // namespace ledvik
