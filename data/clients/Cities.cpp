/*
 * Inserts a complete city row under the current user in one statement and returns its id.
 */
#include "data/clients/Cities.h"

#include "core/SystemSettings.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

int TCities::NewCity(const QString& zip, const QString& name) {
  const int id =
      Connection().InsertGetId(Sql("INSERT INTO city_db (city_zip, city_name, user_id) VALUES (%1, %2, %3)",
                                   {SqlText(zip), SqlText(name), Settings().UserId()}),
                               TSql());
  // A zero id means nothing was stored and becomes -1.
  return id > 0 ? id : -1;
}

}  // namespace ledvik
