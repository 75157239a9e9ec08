#pragma once
// What the partner, contract, city and package units are built from: the
// shared connection, the settings (user, isp_name_id, clients_table) and the
// way a change is announced to the server agent. A notice is sent only after
// the write it announces succeeded; the notifier answers whether it went out.
#include <QString>

#include <functional>

namespace ledvik {

class TMySQLHandler;
class TMySQLConnection;
class TSystemSettings;

struct TClientsContext {
  TMySQLConnection& connection;
  TSystemSettings& settings;
  std::function<bool(const QString& notice)> notify;

  // Whether Nodrel owns the master data (setting isp_name_id above 0).
  bool NodrelOwned() const;
  QString UserName() const;
};

// The context of the data handler's connection, settings and notices.
TClientsContext ClientsContextOf(TMySQLHandler& handler);

}  // namespace ledvik
