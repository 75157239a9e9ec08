#pragma once
// The ledger codes (inv_fokonyvi_kodok) a catalogue item can be booked
// under, and the monthly VoIP call-record tables (voip_cdr_YYMM) an
// itemisation can be printed from: the lists the invoicing windows offer.
#include <QList>
#include <QString>
#include <QStringList>

namespace ledvik {

class TMySQLConnection;

struct TLedgerCode {
  int id = 0;
  QString code;
  QString description;
};

// Ordered by code; false when the read failed (the list is empty then).
bool ListLedgerCodes(TMySQLConnection& connection, QList<TLedgerCode>& codes);

// The names of the call-record tables in the server's order; false when the read failed.
bool ListCallRecordTables(TMySQLConnection& connection, QStringList& tables);

}  // namespace ledvik
