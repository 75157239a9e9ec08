#pragma once
// A client (partner) row, read by index as the statement that loaded it gives
// its columns, together with the contract rows attached to it. The row owns
// copies of the attached contract rows.
#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "core/db/MySQLConnection.h"

namespace ledvik {

// An upper-case search text kept as UTF-8: about half the memory of a QString
// for the mostly Latin texts of a list of 100,000 partners. A typed search is
// looked for in its bytes (a UTF-8 substring is a substring of characters).
class TSearchText {
 public:
  TSearchText& operator=(const QString& upper) {
    FUtf8 = upper.toUtf8();
    FUtf8.squeeze();  // the conversion leaves room for three bytes a character
    return *this;
  }
  // Upper-case UTF-8 taken as it stands.
  void SetUtf8(QByteArray upper) {
    FUtf8 = std::move(upper);
    FUtf8.squeeze();
  }
  bool contains(const QString& upper) const { return FUtf8.contains(upper.toUtf8()); }
  bool isEmpty() const { return FUtf8.isEmpty(); }
  QString ToString() const { return QString::fromUtf8(FUtf8); }

 private:
  QByteArray FUtf8;
};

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
  TSearchText SearchText;
  QString SearchFigures;

 private:
  std::vector<std::unique_ptr<TMySQLRow>> FLocations;
};

}  // namespace ledvik
