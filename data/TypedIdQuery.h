#pragma once
// A statement the operator types to pick invoices (or groups) by id. Running
// it is the window's job, so it is sent as typed, but only in a form that
// cannot change anything: one statement (a trailing ";" dropped), starting
// with SELECT or WITH, without INTO OUTFILE or INTO DUMPFILE, inside a
// read-only transaction that is always rolled back. Of its rows only the
// first column is kept, and only values that read as whole numbers, so what
// is built from them afterwards holds integers alone. A refused or failed
// statement answers false with the reason; nothing is kept then. A unit of
// the data handler (h.TypedIdQuery()).
#include <QList>
#include <QString>

#include "data/DataContext.h"

namespace ledvik {

// Empty when the text may be run, else why not (for the operator).
QString TypedQueryRefusal(const QString& text);

class TTypedIdQuery : public TDataUnit {
 public:
  explicit TTypedIdQuery(TDataContext& context) : TDataUnit(context) {}

  // ids: the first column's whole-number values in row order, duplicates
  // dropped. Refused while a transaction of the connection is open (the
  // read-only one would end it).
  bool RunTypedIdQuery(const QString& text, QList<int>& ids, QString* error = nullptr);
};

}  // namespace ledvik
