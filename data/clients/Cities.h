#pragma once
// New cities of city_db, made whole in one statement: a city row exists only
// with the zip and name it was made with, owned by the user who made it. The
// other city reads and writes are the data handler's (LoadCities, UpdateCity,
// DeleteCity, CanDeleteCity, CityExists). A unit of the data handler
// (h.Cities()).
#include <QString>

#include "data/DataContext.h"

namespace ledvik {

class TCities : public TDataUnit {
 public:
  explicit TCities(TDataContext& context) : TDataUnit(context) {}

  // The new city's id; -1 when it was refused (nothing written).
  int NewCity(const QString& zip, const QString& name);
};

}  // namespace ledvik
