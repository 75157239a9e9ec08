#pragma once
// The cash desks (inv_penztarak) that cash-voucher payments are booked to:
// the list the start-up choice shows and the desk a user or a code names.
// A failed read answers false (the connection logs it); a read that finds
// no desk answers false too, with the desk left empty. A unit of the data
// handler (h.CashDesks()).
#include <QList>
#include <QString>

#include "data/DataContext.h"

namespace ledvik {

struct TCashDesk {
  int id = 0;
  QString name;
  QString ledgerCode;  // fkkod
};

class TCashDesks : public TDataUnit {
 public:
  explicit TCashDesks(TDataContext& context) : TDataUnit(context) {}

  // Every desk (id and name) ordered by name.
  bool List(QList<TCashDesk>& desks);
  // The desk of an id: its ledger code and name.
  bool ById(int id, TCashDesk& desk);
  // The code of the desk the user is bound to.
  bool CodeOfUser(int userId, QString& code);
  // The desk of a code: its name and ledger code.
  bool ByCode(const QString& code, TCashDesk& desk);
};

}  // namespace ledvik
