#pragma once
// What the partner, contract, city and package units are built from: the
// shared connection, the settings (user, isp_name_id, clients_table) and the
// way a change is announced to the server agent, and the clock of the
// handler's data context. A notice is sent only after
// the write it announces succeeded; the notifier answers whether it went out.
#include <QDateTime>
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
  std::function<QDateTime()> now;

  // Whether Nodrel owns the master data (setting isp_name_id above 0).
  bool NodrelOwned() const;
  QString UserName() const;
  QDateTime Now() const { return now(); }
};

// The context of the data handler's connection, settings and notices.
TClientsContext ClientsContextOf(TMySQLHandler& handler);

}  // namespace ledvik
