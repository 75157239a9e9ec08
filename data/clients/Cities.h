#pragma once
// New cities of city_db, made whole in one statement: a city row exists only
// with the zip and name it was made with, owned by the user who made it. The
// other city reads and writes are the data handler's (LoadCities, UpdateCity,
// DeleteCity, CanDeleteCity, CityExists).
#include <QString>

#include "data/clients/ClientsContext.h"

namespace ledvik {

class TCities {
 public:
  explicit TCities(TClientsContext context) : FContext(std::move(context)) {}

  // The new city's id; -1 when it was refused (nothing written).
  int NewCity(const QString& zip, const QString& name);

 private:
  TClientsContext FContext;
};

}  // namespace ledvik
