#pragma once
// The item catalogue (inv_cache_extra_items with its special items found by
// flag), the recurring extra services (inv_services) and one-off items
// (inv_services_once) of a contract, and the package prices (package_type).
// Every change to a contract's items goes to the operator log under
// "chng_inv_item"; a catalogue change and its log line are written in one
// transaction. A unit of the data handler (h.ItemCatalogue()), on its data
// context's connection and settings. Nothing raises: without an open
// connection every method does nothing and answers false, null, -1
// (NewExtraItem) or no price; a failed statement, or a text the database
// cannot hold, is logged by the connection and answered the same way, with
// the reason in LastError().
// A price that cannot be read is no price, never 0.
// Data sets and rows handed out belong to the caller.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "core/Basics.h"
#include "core/db/MySQLConnection.h"
#include "data/CachedInvoice.h"
#include "data/DataContext.h"

namespace ledvik {

class TSystemSettings;
struct TItemFields;

// Catalogue flags (inv_cache_extra_items.flag).
enum : int {
  kItemOrdinary = 0,
  kItemDeleted = 1,
  kItemReconnectionFee = 2,
  kItemOneOffRow = 4,  // the catalogue row of one contract's one-off item
  kItemVoipCallFee = 5,
  kItemVoipTax = 6,
  kItemVoipServiceFee = 7,
  kItemNormalNumberFee = 8,
  kItemReminderFee = 9,
  kItemPayModeDiscount = 10,
  kItemPayModeFee = 11,
  kItemInvoiceModeDiscount = 12,
  kItemInvoiceModeFee = 13,
  kItemMultiMonthDiscount = 14,
  kItemMultiMonthFee = 15,
};

// Columns of the rows each method hands out, each layout ending in its count
// (kCount names a real column here: the item's count).
namespace item_col {
// GetExtraItemByFlag.
enum : int { kFlagName = 0, kFlagCode = 1, kFlagPrice = 2, kFlagVat = 3, kFlagUnit = 4, kFlagId = 5,
             kFlagComment = 6, kFlagFlag = 7, kFlagColumnCount };
// ListExtraItems (all twelve) and ListFlag4Items (the first eight).
enum : int { kListId = 0, kListName = 1, kListPrice = 2, kListVat = 3, kListCode = 4, kListUnit = 5,
             kListFlag = 6, kListComment = 7, kListTipus = 8, kListDarab = 9, kListPurchasePrice = 10,
             kListLedgerCodeId = 11, kListColumnCount };
// ListContractExtraServices: item id, count.
enum : int { kServiceItemId = 0, kServiceCount = 1, kServiceColumnCount };
// ListContractExtraServicesWithItems.
enum : int { kWithName = 0, kWithCode = 1, kWithPrice = 2, kWithVat = 3, kWithUnit = 4, kWithItemId = 5,
             kWithCount = 6, kWithFlag = 7, kWithLocation = 8, kWithColumnCount };
// ListPendingOneOffItems: item id, count, date.
enum : int { kPendingItemId = 0, kPendingCount = 1, kPendingDate = 2, kPendingColumnCount };
// ListContractOneOffItems.
enum : int { kOnceName = 0, kOnceCode = 1, kOncePrice = 2, kOnceVat = 3, kOnceUnit = 4, kOnceItemId = 5,
             kOnceCount = 6, kOnceRowId = 7, kOnceDate = 8, kOnceLocation = 9, kOnceColumnCount };
}  // namespace item_col

// The four VoIP lines of the settings dialog, in the order service fee
// (flag 7), telephone tax (6), call fee (5), normal-number fee (8).
using TVoipItems = std::array<std::unique_ptr<TInvItem>, 4>;

class Tetelek : public TDataUnit {
 public:
  explicit Tetelek(TDataContext& context) : TDataUnit(context) {}

  // --- Catalogue -----------------------------------------------------------
  // A new item named "-" at the standard VAT rate (SzolgAFA); its id, -1.
  int NewExtraItem();
  // Logs what changed of name, code, price, VAT, unit and comment (not for an
  // item still named "-"), then writes those and tipus, darab, ledger code.
  bool UpdateExtraItem(int itemId, const QString& name, double price, int vat, const QString& code,
                       const QString& unit, const QString& comment, int tipus, int darab, int ledgerCodeId);
  // The same for the special item of a flag (name, price, VAT, code, unit,
  // comment); changes nothing when there is no such item.
  bool UpdateSpecialItem(int flag, const QString& name, double price, int vat, const QString& code,
                         const QString& unit, const QString& comment);
  // Marks the item deleted (never the reconnection fee), then takes it off
  // every contract's extra services.
  bool DeleteExtraItem(int itemId);
  bool SetExtraItemFlag4(int itemId);
  QString GetExtraItemName(int itemId);  // empty when there is none
  // The first item of the flag (item_col::kFlag...), null when none; ok
  // (when given) is false when it could not be read.
  std::unique_ptr<TMySQLRow> GetExtraItemByFlag(int flag, bool* ok = nullptr);
  // GetExtraItemByFlag's columns and the flag, of every item whose flag meets
  // the condition (e.g. "IN (2, 9)"), by id.
  std::unique_ptr<TMySQLDataSet> ListItemsOfFlags(const TSql& flags);
  // Items neither deleted nor one-off rows, by name; servicesOnly: tipus 1;
  // allCompanies: not only the main provider's (company_id 0).
  std::unique_ptr<TMySQLDataSet> ListExtraItems(bool servicesOnly, bool allCompanies);
  std::unique_ptr<TMySQLDataSet> ListFlag4Items();  // one-off rows, by id
  // Lines carry their flag in FItemId (0 for a missing special item), the
  // item's code, VAT and unit; the service and normal-number fees also the
  // price as FUnitPrice. Empty lines without a connection; ok (when given)
  // is false when one of the items could not be read.
  TVoipItems LoadVoipItems(bool* ok = nullptr);
  // Writes each line that carries one of the four VoIP flags through
  // UpdateSpecialItem under its fixed name (call fee and tax at price 0),
  // all of them or none; false when they could not be written.
  bool SaveVoipItems(TVoipItems items);

  // --- Contract items (location = contract id) -------------------------------
  // Count +1, or a new row with count 1.
  bool AddContractExtraService(int locationId, int itemId);
  // Count -1; the row goes at count 1 (or below).
  bool RemoveContractExtraService(int locationId, int itemId);
  bool DeleteContractExtraService(int locationId, int itemId);
  std::unique_ptr<TMySQLDataSet> ListContractExtraServices(int locationId);
  // Joined with the catalogue; nothing for a location id below 1.
  std::unique_ptr<TMySQLDataSet> ListContractExtraServicesWithItems(int locationId);
  // The same, then the location id, for the locations meeting the condition ("= 5", "IN (...)").
  std::unique_ptr<TMySQLDataSet> ListExtraServicesWithItemsWhere(const TSql& locations);
  // Adds to the contract's pending row of the item (count summed, date
  // replaced), or inserts one; rows already billed are never touched.
  bool AddOneOffItem(int locationId, int itemId, int count, const QDate& date);
  // A new one-off item of the contract: its catalogue row (flag 4, not a
  // service) and its pending row, both or neither; the new id, or -1.
  int AddNewOneOffItem(int locationId, const TItemFields& item, int count, const QDate& date);
  // Deletes the pending rows only.
  bool DeleteOneOffItem(int locationId, int itemId);
  // Pending: on no cached and no issued invoice yet.
  std::unique_ptr<TMySQLDataSet> ListPendingOneOffItems(int locationId);
  std::unique_ptr<TMySQLDataSet> ListContractOneOffItems(int locationId);
  // The same, then the location id, for the locations meeting the condition.
  std::unique_ptr<TMySQLDataSet> ListOneOffItemsWhere(const TSql& locations);

  // --- Packages --------------------------------------------------------------
  // 0 for a package that has no row; nullopt when it could not be read.
  std::optional<double> GetPackagePrice(int packageId);
  std::optional<double> GetPackageSuspendPrice(int packageId);
  // months 3, 6 or 12 (invtermprice3/6/12); 0 for any other.
  std::optional<int> GetPackageTermPrice(int packageId, int months);

 private:
  bool Connected() const;
  std::optional<double> PackageMoney(int packageId, const char* column);
  void LogItemChange(const QString& text, int locationId, int itemId);
  // The change log of a catalogue row (old: as stored, null when none) and
  // the update, in one transaction.
  bool LogAndUpdate(const TMySQLRow* old, const TItemFields& now, const TSql& update);
  // In one transaction: locks the first row (id, cnt) that select finds,
  // then runs what write answers for it (an empty statement gives up).
  struct TCountedRow {
    int rowId = -1;  // -1: none
    int count = -1;
  };
  bool WriteCountedRow(const TSql& select, TCountedRow& found,
                       const std::function<TSql(const TCountedRow&)>& write);
};

// The change-log text of a catalogue item, made from its old and new values;
// empty when the item was never named ("-") or nothing changed.
struct TItemFields {
  QString name, code, unit, comment;
  double price = 0;
  int vat = 0;
};
QString ItemChangeLogText(const TItemFields& old, const TItemFields& now);

// One discount line of a contract (an inv_location_discounts row) as the
// partners window edits it.
class TDiscountItem {
 public:
  // Start and record date the given moment (a new line: its data context's
  // now), kind "T", everything else 0 or empty; without one the dates are 0
  // until a line read back sets them.
  TDiscountItem() : TDiscountItem(DateTimeZero()) {}
  explicit TDiscountItem(const QDateTime& now);

  // "     10,00 %  [folyamatos] [2024. 03. 01.]": value, unit, kind label and
  // the start (and, for a period discount, the end) in the short date format.
  QString GetDisplayText() const;

  QString FKind;  // "T" continuous, "t" one-off, "F" fixed fee, "i" for a period
  QDateTime FEndDate = DateTimeZero();
  QDateTime FRecordDate;
  QDateTime FStartDate;
  int FUserId = 0;
  QString FComment;
  int FUnit = 0;  // 0 forint, 1 percent, 2 days (DiscountTypeCode of the stored text)
  double FValue = 0;
  int FDiscountId = 0;
};

}  // namespace ledvik
