/*
 * Turns one month's call records into a client's printed itemisation. BuildVoipItemisation checks
 * the month code, reads the client's header row and then the calls, because the header decides
 * which of the two item statements is run. The filled object then serves the report:
 * BuildVoipPages chooses the bands item by item, and VoipReportValue answers a variable by its
 * name and row. Result columns are read by position, so a change to a select list must go together
 * with its column enum.
 */
#include "data/invoices/VoipItemisation.h"

#include "core/Constants.h"
#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/InvoicePrintValues.h"
#include "platform/report/ReportEngine.h"

namespace ledvik {

namespace {

QString DateTimeText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")); }
QString Cents(double value) { return QString::asprintf("%.2f", value); }

}  // namespace

// A grouped directory item costs its price once per call, and the max makes a single call, stored
// with count 0, cost one price instead of nothing. Other tariffs go by the second: 90 seconds at
// 12 per minute cost 18. Nothing is rounded here.
double TVOIPTetel::GetCost() const {
  if (FPriceName.contains(QLatin1String("Tudakoz"))) return FPrice * std::max(1, FCount);
  return FPrice * FSeconds / 60.0;
}

void TVOIPReszletezo::AddItem(const QString& callFrom, const QString& callTo, const QDateTime& start,
                              const QDateTime& end, double price, const QString& priceName, int seconds,
                              const QString& contractNumber, int count) {
  auto item = std::make_unique<TVOIPTetel>();
  item->FCallFrom = callFrom;
  item->FCallTo = callTo;
  item->FStart = start;
  item->FEnd = end;
  item->FPrice = price;
  item->FPriceName = priceName;
  item->FSeconds = seconds;
  item->FContractNumber = contractNumber;
  item->FCount = count;
  FItems.push_back(std::move(item));
}

// An index outside the list answers null. BuildVoipPages needs this for the row before the first,
// VoipReportValue for a row that has no item.
const TVOIPTetel* TVOIPReszletezo::GetItem(int index) const {
  return index >= 0 && index < Count() ? FItems[index].get() : nullptr;
}

// Adds the unrounded costs and rounds once at the end: two items of 0.004 each print as 0.00 but
// total 0.01.
QString TVOIPReszletezo::TotalCostText() const {
  double sum = 0;
  for (const auto& item : FItems) sum += item->GetCost();
  return Cents(sum);
}

QString TVOIPReszletezo::TotalDurationText() const {
  int seconds = 0;
  for (const auto& item : FItems) seconds += item->FSeconds;
  return SecondsToHMS(seconds);
}

// The code splits by 100, so 2403 is year 24, month 3. Padding to four digits keeps the early
// years in the same form: 512 gives voip_cdr_0512. Callers test for the empty name before they
// build a statement.
QString VoipCallTableName(int monthCode) {
  const int year = monthCode / 100, month = monthCode % 100;
  if (monthCode < 0 || year > 99 || month < 1 || month > 12) return {};
  return QStringLiteral("voip_cdr_") + IntToStrPadLeft(monthCode, 4, u'0');
}

QString VoipReportValue(const QString& name, const TVOIPReszletezo& v, int row, int totalPages,
                        TSystemSettings* settings) {
  // Without a settings object a setting prints as empty text.
  const auto setting = [settings](const char* key) {
    return settings ? settings->GetSetting(QString::fromLatin1(key)).AsString() : QString();
  };
  if (name == u"TOTALPAGES") return QString::number(totalPages);
  // Provider names are tried before the itemisation's own, so a name ProviderHeaderValue accepts
  // never reaches the tests below.
  if (QString provider; ProviderHeaderValue(name, settings, provider)) return provider;
  if (name == u"voipszoveg") return setting("VOIPDetailsText");
  if (name == u"progver") return VersionText();
  if (name == u"clientname") return v.FClientName;
  if (name == u"clientaddress1") return v.FClientAddress1;
  if (name == u"clientaddress2") return v.FClientAddress2;
  if (name == u"clientname_post") return v.FPostName;
  if (name == u"clientaddress1_post") return QString(v.FPostAddress1).replace(u';', u' ');
  if (name == u"clientaddress2_post") return QString(v.FPostAddress2).replace(u';', u' ');
  if (name == u"clientirsz_post") return v.FPostZip;
  if (name == u"db_id") return QString::number(v.FClientId);
  if (name == u"idoszak") return v.FPeriodText;
  if (name == u"SUM") return v.TotalCostText();
  if (name == u"TIMESUM") return v.TotalDurationText();
  // The names above need no row and print even when the client has no calls; those below give
  // "n/a" when the row is out of range.
  const TVOIPTetel* item = v.GetItem(row);
  if (!item) return QStringLiteral("n/a");
  if (name == u"ctrnr") return item->FContractNumber;
  if (name == u"phone_number" || name == u"caller") return item->FCallFrom;
  if (name == u"called") return item->FCallTo;
  if (name == u"start") return DateTimeText(item->FStart);
  if (name == u"end") return DateTimeText(item->FEnd);
  if (name == u"time") return SecondsToHMS(item->FSeconds);
  if (name == u"pricepermin") return Cents(item->FPrice);
  if (name == u"pricenetto") return Cents(item->GetCost());
  if (name == u"dijszabas") return item->FPriceName;
  if (name == u"db") return QString::number(item->FCount);
  return QStringLiteral("n/a");
}

void BuildVoipPages(report::ReportRun& run, const TVOIPReszletezo& v) {
  run.newPage();
  run.showBand(report::BandType::ReportTitle);
  // Each item is compared only with its neighbour, so the items must come sorted by contract and
  // then calling number, as VoipItemsSql orders them.
  for (int i = 0; i < v.Count(); ++i) {
    const TVOIPTetel* item = v.GetItem(i);
    const TVOIPTetel* previous = v.GetItem(i - 1);
    if (!previous || previous->FContractNumber != item->FContractNumber)
      run.showBand(report::BandType::MasterHeader, i);
    // A new contract brings a new detail header even when the calling number stays the same.
    // Contract and number pairs A/1, A/1, A/2, B/2 give master headers at rows 0 and 3, detail
    // headers at rows 0, 2 and 3.
    if (!previous || previous->FCallFrom != item->FCallFrom || previous->FContractNumber != item->FContractNumber)
      run.showBand(report::BandType::DetailHeader, i);
    run.showBand(QStringLiteral("DetailData1"), i);
  }
  run.showBand(report::BandType::ReportSummary);
}

TSql VoipClientsSql(const QString& table) {
  return Sql("SELECT DISTINCT vl.client_id FROM %1 cdr JOIN voip_locations vl ON vl.id = "
             "cdr.voip_location_id WHERE vl.client_id > 0 ORDER BY vl.client_id",
             {SqlIdent(table, {table})});
}

// The left joins keep a client that has no city or no inv_locations row. The IFNULL defaults then
// read as no separate postal address and as not itemised.
TSql VoipHeaderSql(int clientId) {
  return Sql("SELECT c.name, c.address, IFNULL(cd.city_name, ''), IFNULL(cd.city_zip, ''), "
             "IFNULL(il.post_addr, 0), IFNULL(il.name, ''), IFNULL(il.addr1, ''), "
             "IFNULL(il.addr2, ''), IFNULL(il.zipcode, ''), IFNULL(il.voip_details_level, 0) "
             "FROM clients c LEFT JOIN city_db cd ON cd.city_id = c.city_id "
             "LEFT JOIN inv_locations il ON il.original_client_id = c.id WHERE c.id = %1 LIMIT 1",
             {clientId});
}

TSql VoipItemsSql(const QString& table, int clientId, bool itemised) {
  // A contract's own price for the tariff wins over the default price.
  const TSql from = Sql("FROM %1 cdr JOIN voip_locations vl ON vl.id = cdr.voip_location_id "
                        "LEFT JOIN voip_default_prices dp ON dp.voip_price_id = cdr.voip_price_id "
                        "LEFT JOIN voip_location_prices lp ON lp.voip_location_id = cdr.voip_location_id "
                        "AND lp.voip_price_id = cdr.voip_price_id WHERE vl.client_id = %2 ",
                        {SqlIdent(table, {table}), clientId});
  // A tariff found in neither price table costs 0, so its calls are still listed.
  const TSql price("IFNULL(lp.netto, IFNULL(dp.netto, 0))");
  // ABS keeps the length positive when a record's end lies before its start.
  const TSql seconds("ABS(TIMESTAMPDIFF(SECOND, cdr.start, cdr.`end`))");
  // Both forms give the same columns in the same order, so one loop reads either. In the grouped
  // form three calls of 30 seconds become one item with 90 seconds and count 3, from which GetCost
  // works out the price.
  return itemised
             ? Sql("SELECT cdr.call_from, cdr.call_to, cdr.start, cdr.`end`, %1, IFNULL(dp.name, ''), %2, vl.ctr_nr, 0 ",
                   {price, seconds}) +
                   from + "ORDER BY vl.ctr_nr, cdr.call_from, cdr.start"
             : Sql("SELECT cdr.call_from, MIN(cdr.call_to), MIN(cdr.start), MIN(cdr.`end`), MIN(%1), IFNULL(dp.name, ''), "
                   "SUM(%2), MIN(vl.ctr_nr), COUNT(*) ",
                   {price, seconds}) +
                   from + "GROUP BY IFNULL(dp.name, ''), cdr.call_from ORDER BY MIN(vl.ctr_nr), cdr.call_from, MIN(cdr.start)";
}

bool TVoipItemisation::LoadVoipClients(QList<int>& clients, int monthCode) {
  clients.clear();
  const QString table = VoipCallTableName(monthCode);
  if (table.isEmpty()) return false;
  TRowList rows;
  if (!QueryList(&rows, VoipClientsSql(table))) return false;
  for (const auto& r : rows) clients << IntAt(r.get(), voip_client_col::kClientId);
  return true;
}

std::unique_ptr<TVOIPReszletezo> TVoipItemisation::BuildVoipItemisation(int monthCode, int clientId) {
  const QString table = VoipCallTableName(monthCode);
  if (table.isEmpty()) return nullptr;
  auto v = std::make_unique<TVOIPReszletezo>();
  v->FClientId = clientId;
  // MonthNames is indexed from 0, so March of code 2403 is element 2, and the year becomes 2024.
  v->FPeriodText = QString::number(2000 + monthCode / 100) + u' ' + MonthNames().value(monthCode % 100 - 1);
  TRowList header;
  if (!QueryList(&header, VoipHeaderSql(clientId))) return nullptr;
  if (!header.empty()) {
    namespace c = voip_header_col;
    const TMySQLRow* h = header.front().get();
    const QString city = TextAt(h, c::kCityName), zip = TextAt(h, c::kCityZip);
    v->FClientName = TextAt(h, c::kClientName);
    v->FClientAddress1 = zip + u' ' + city;
    v->FClientAddress2 = TextAt(h, c::kClientAddress);
    // The postal fields are taken from the separate address as a whole or not at all; without one
    // they repeat the client's own name, city, street and zip.
    const bool post = IntAt(h, c::kPostAddress) > 0;
    v->FPostName = post ? TextAt(h, c::kPostName) : v->FClientName;
    v->FPostAddress1 = post ? TextAt(h, c::kPostAddr1) : city;
    v->FPostAddress2 = post ? TextAt(h, c::kPostAddr2) : v->FClientAddress2;
    v->FPostZip = post ? TextAt(h, c::kPostZip) : zip;
    v->FItemised = IntAt(h, c::kDetailsLevel) == 1;
  }
  // This must follow the header, since FItemised chooses the statement. A client without a header
  // row keeps the default and gets grouped items.
  TRowList rows;
  if (!QueryList(&rows, VoipItemsSql(table, clientId, v->FItemised))) return nullptr;
  namespace c = voip_item_col;
  for (const auto& row : rows) {
    const TMySQLRow* r = row.get();
    v->AddItem(TextAt(r, c::kFrom), TextAt(r, c::kTo), DecodeMySQLDateTime(TextAt(r, c::kStart)),
               DecodeMySQLDateTime(TextAt(r, c::kEnd)), FloatAt(r, c::kPrice), TextAt(r, c::kPriceName),
               IntAt(r, c::kSeconds), TextAt(r, c::kContract), IntAt(r, c::kCallCount));
  }
  return v;
}

}  // namespace ledvik
