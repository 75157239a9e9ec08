#pragma once
// Contract options, grace dates, the debtor restriction and reactivation,
// and the system log they write to. It archives and announces a contract
// through the client data and formats the news through the admin data.
#include <QString>
#include <QStringList>

#include "data/DataContext.h"

namespace ledvik {

class TAdminData;
class TClientData;

// The status of notice_outdate_todo: 1 "notice2", 2 "notice", 3 "disabled";
// any other mode names none (empty).
QString RestrictionStatus(int mode);

class TRestrictionData : public TDataUnit {
 public:
  TRestrictionData(TDataContext& context, TClientData& clientData, TAdminData& adminData)
      : TDataUnit(context), FClientData(clientData), FAdminData(adminData) {}

  // Options, grace dates, restriction and reactivation; dates as day numbers.
  bool SetLocationOption(int locationId, const QString& column, const QString& logText, const QString& value);
  bool ExtendGracePeriod(int locationId, double date);
  bool LoadOverdueLocations(TRowList* list);
  // false, with nothing changed, for a mode that names no status, a contract
  // that cannot be read, or any failed step.
  bool RestrictLocation(int locationId);
  // Contract number, installation address, payer id (0: none), client name,
  // postcode and city, address, the payer's three, client id, payer id, status.
  bool LoadRestrictedLocationsWithoutDebt(TRowList* list);
  // Each contract number on its own: all its contracts are archived, set
  // installed, logged and announced, or (a failed one, named in failed, and
  // the answer is false) none; the other numbers still go, unknown ones are
  // passed over.
  bool ReactivateLocations(const QStringList& contractNumbers, QStringList* failed = nullptr);
  bool WriteSystemLog(const QString& text, int locationId, const QString& level);
  bool LoadNewsText(QString& html);
  int CountServicesUsingItem(int itemId);
  bool HidePlaceholderExtraItems();

 private:
  TClientData& FClientData;
  TAdminData& FAdminData;
};

}  // namespace ledvik
