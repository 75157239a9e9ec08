/*
 * Builds the text of one INSERT into inv_main_header by numbering the requested columns first and
 * then walking the name table once, so that the column list and the VALUES list grow in step.
 */
#include "data/invoices/HeaderInsert.h"

#include <array>

namespace ledvik {

namespace {

// In the order of header_insert_col.
constexpr std::array<const char*, header_insert_col::kCount> kColumns = {
    "inv_id", "inv_nr", "inv_year_nr", "szamlaszam", "szamlaszam_rovid", "keltdatum", "fizhatdatum", "szolgdatum",
    "szolg_start", "szolg_finish", "client_name", "client_addr1", "client_addr2", "client_postname",
    "client_postaddr1", "client_postaddr2", "adoszam", "paymode", "serv_name", "serv_addr1", "serv_addr2",
    "serv_phone", "serv_taxnr", "serv_bank", "serv_bankszamla", "sum", "sumtext", "balance", "lejart", "befiz_azon",
    "location_id", "company_id", "hide_egyenleg", "hide_szolgido", "hide_location_info", "fedlap_flag", "comment",
    "additional_comment", "extra_comment", "korrekcios", "storno_code", "storno_datum", "einvoice", "einvoice_sync",
    "kerekites", "jovairas", "pu_rendezendo", "user_id", "creation_time", "specialtext", "inv_type", "storno", "omit",
    "nyugta_szla_kod", "befiz_id"};

}  // namespace

// With {kInvNr, kInvId}, kInvNr gets 1 and kInvId gets 2. The text then lists "inv_id, inv_nr,
// inv_year_nr, ..." against "%2, %1, DEFAULT, ...": the numbers follow the caller's order, the
// positions follow the table's.
QString HeaderInsertPattern(std::initializer_list<header_insert_col::Column> set) {
  std::array<int, header_insert_col::kCount> placeholder{};  // 0: DEFAULT
  int next = 0;
  for (header_insert_col::Column c : set) {
    // Off the list or named twice: a value without a place, which Sql() refuses.
    if (c < 0 || c >= header_insert_col::kCount || placeholder[size_t(c)] != 0) return QStringLiteral("%0");
    // Numbering starts at 1 so that 0 can mean both "not set" here and "not yet named" in the
    // check above.
    placeholder[size_t(c)] = ++next;
  }
  QString columns, values;
  for (size_t i = 0; i < kColumns.size(); ++i) {
    const QLatin1StringView separator(i == 0 ? "" : ", ");
    columns += separator + QLatin1StringView(kColumns[i]);
    values += separator + (placeholder[i] > 0 ? u'%' + QString::number(placeholder[i]) : QStringLiteral("DEFAULT"));
  }
  return QStringLiteral("INSERT INTO inv_main_header (") + columns + QStringLiteral(") VALUES (") + values + u')';
}

}  // namespace ledvik
