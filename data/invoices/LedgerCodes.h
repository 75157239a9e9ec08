#pragma once
// The ledger codes (inv_fokonyvi_kodok) a catalogue item or a service package
// can be booked under, and the monthly VoIP call-record tables (voip_cdr_YYMM)
// an itemisation can be printed from: the lists the customer and invoicing
// windows offer.
#include <QList>
#include <QString>
#include <QStringList>

#include "data/DataContext.h"

namespace ledvik {

struct TLedgerCode {
  int id = 0;
  QString code;
  QString description;
};

class TLedgerCodes : public TDataUnit {
 public:
  explicit TLedgerCodes(TDataContext& context) : TDataUnit(context) {}

  // Ordered by code; false when the read failed (the list is empty then).
  bool ListLedgerCodes(QList<TLedgerCode>& codes);
  // The names of the call-record tables in the server's order; false when the read failed.
  bool ListCallRecordTables(QStringList& tables);
};

}  // namespace ledvik
