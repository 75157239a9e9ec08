#pragma once
// A client (partner) row, read by index as the statement that loaded it gives
// its columns, together with the contract rows attached to it. The row owns
// copies of the attached contract rows.
#include <QString>

#include <memory>
#include <vector>

#include "core/db/MySQLConnection.h"

namespace ledvik {

class TPartnerDataObject : public TAncientDataObject {
 public:
  using TAncientDataObject::TAncientDataObject;

  // Attaches a copy of the contract row.
  void AddLocation(const TMySQLRow& location) { FLocations.push_back(location.Clone()); }
  // Takes over a contract row the caller no longer needs (no copy).
  void AdoptLocation(std::unique_ptr<TMySQLRow> location) { FLocations.push_back(std::move(location)); }
  TMySQLRow* GetLocation(int index) const {
    return index >= 0 && index < LocationCount() ? FLocations[index].get() : nullptr;
  }
  int LocationCount() const { return static_cast<int>(FLocations.size()); }

  // The upper-case texts a window's typed search is looked for in: the
  // row's own columns, and those made from figures read beside the row
  // (balances, notes), which may come later. Empty until made.
  QString SearchText;
  QString SearchFigures;

 private:
  std::vector<std::unique_ptr<TMySQLRow>> FLocations;
};

}  // namespace ledvik
