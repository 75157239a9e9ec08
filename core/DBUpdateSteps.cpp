// The numbered schema steps of TDBUpdates, in the order databases have seen
// them. A step's statements never change once released: a database that ran a
// step is never offered it again, so a change goes into a new step.
//
// Column additions use ADD COLUMN IF NOT EXISTS: on a column that is there
// already they leave it as it is, which is what the probe before each guarded
// addition and the failing second addition of older copies amount to.
#include <QStringList>
#include <utility>

#include "core/DBUpdates.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/SqlResources.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {
namespace {

// The money columns that steps 6 and 27 widen, table by table.
const std::pair<const char*, const char*> kMoneyColumns[] = {
    {"package_type", "price"},
    {"package_type", "install_price"},
    {"inv_cache_extra_items", "price"},
    {"inv_cache_extra_items", "nettobesz"},
    {"inv_cache_items", "item_extra_price"},
    {"inv_header_items", "netto"},
    {"inv_header_items", "afaosszeg"},
    {"inv_header_items", "brutto"},
    {"inv_header_items_bejovo", "netto"},
    {"inv_header_items_bejovo", "afaosszeg"},
    {"inv_header_items_bejovo", "brutto"},
    {"inv_kesedelmi_dijak", "osszeg"},
    {"inv_location_discounts", "discount_value"},
    {"voip_location_service_prices", "service_price"},
};

// Builds the CREATE FUNCTION text in the form step 23 needs (false) or step 26 needs (true). The
// CASE takes the first match, so kp = 1 gives 'készpénz' whatever paymode says; (0, 0) gives
// 'átutalás' and an unlisted mode such as 4 gives NULL. The two forms read mode 6 differently:
// 'összevezetés' in the first, 'kompenzáció' in the second, where 'összevezetés' moves to 7. The
// second form has no IF NOT EXISTS, so the caller must drop the old function first.
TSql DecodePaymodeFunction(bool secondForm) {
  return Sql("CREATE FUNCTION %1 DECODE_PAYMODE(kp INT, paymode INT) RETURNS VARCHAR(255) DETERMINISTIC "
             "RETURN CASE WHEN kp = 1 THEN 'készpénz' WHEN paymode = 0 THEN 'átutalás' WHEN paymode = 1 THEN 'csekk' "
             "WHEN paymode = 2 THEN 'készpénz' WHEN paymode = 3 THEN 'csop. besz' %2 ELSE NULL END",
             {TSql::Trusted(secondForm ? "" : "IF NOT EXISTS"),
              TSql::Trusted(secondForm ? "WHEN paymode = 6 THEN 'kompenzáció' WHEN paymode = 7 THEN 'összevezetés'"
                              : "WHEN paymode = 6 THEN 'összevezetés'")});
}

// The VAT rate of a cached item: the internet rate (package afa 5) follows the
// earlier of the item's start year and the invoice's issue year.
constexpr const char* kGetPackageAfa =
    "CREATE FUNCTION getPackageAFA(p_cache_item_id INT) RETURNS int(11) DETERMINISTIC "
    "BEGIN "
    "DECLARE v_package INT DEFAULT NULL; "
    "DECLARE v_year INT DEFAULT NULL; "
    "DECLARE v_afa INT DEFAULT NULL; "
    "DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN END; "
    "SELECT IF(ici.discount_package_id > 0, ici.discount_package_id, "
    "IF(ici.correction_package_id > 0, ici.correction_package_id, ici.package_id)), "
    "LEAST(YEAR(ici.item_start), COALESCE(YEAR(ic.inv_keltez), YEAR(ici.item_start))) "
    "INTO v_package, v_year FROM inv_cache_items ici LEFT JOIN inv_cache ic ON ic.id = ici.inv_cache_id "
    "WHERE ici.id = p_cache_item_id LIMIT 1; "
    "SELECT afa INTO v_afa FROM package_type WHERE package_id = v_package LIMIT 1; "
    "IF v_afa = 5 THEN "
    "IF v_year < 2017 THEN RETURN 27; ELSEIF v_year = 2017 THEN RETURN 18; ELSE RETURN 5; END IF; "
    "END IF; "
    "RETURN v_afa; "
    "END";

// Every earlier state of an overpayment credit: the history table has id2
// followed by the same columns in the same order.
constexpr const char* kTulfizTrigger =
    "CREATE TRIGGER tulfiz_jovairas_BUPD BEFORE UPDATE ON tulfiz_jovairas FOR EACH ROW "
    "INSERT INTO tulfiz_jovairas2 SELECT NULL, t.* FROM tulfiz_jovairas t WHERE t.id = OLD.id";

}  // namespace

// Joins all definitions into one ALTER TABLE, so "a INT" and "b INT" become ADD COLUMN IF NOT
// EXISTS a INT, ADD COLUMN IF NOT EXISTS b INT. IF NOT EXISTS in this place is MariaDB syntax. It
// goes by the column's name alone, so changing the type of a column that is there needs a MODIFY.
// Table and definitions enter the statement as they stand: pass only texts written in the program.
void TDBUpdates::AddColumns(const char* table, std::initializer_list<const char*> definitions) {
  QStringList adds;
  for (const char* d : definitions) adds << QStringLiteral("ADD COLUMN IF NOT EXISTS ") + QLatin1String(d);
  Exec(Sql("ALTER TABLE %1 %2", {TSql::Trusted(table), TSql::Trusted(adds.join(QStringLiteral(", ")))}));
}

// TMySQLConnection::EnsureIndex for several columns of one table: one look at
// the table's indexes and one ALTER for all missing ones (a schema run asks
// for some 150 indexes, and each ALTER costs a table-definition write).
void TDBUpdates::Indexes(const char* table, std::initializer_list<const char*> columns) {
  const QString name = QLatin1String(table);
  // SHOW INDEX answers with one row per column of each index, so a two-column index shows up as
  // two rows.
  auto rows = FConnection.Select(Sql("SHOW INDEX FROM %1", {TSql::Trusted(name)}));
  if (!rows) return;  // no such table: there is nothing to index
  // Field 4, counted from 0, is Column_name in the server's answer. Every row counts whatever its
  // place in the index, so a column that stands second in a composite key is also taken as indexed
  // and gets no index of its own.
  QStringList indexed;
  for (int i = 0; i < rows->RowCount(); ++i)
    if (TMySQLField* f = rows->GetRow(i)->GetField(4)) indexed << f->AsString();
  QStringList adds;
  for (const char* c : columns) {
    const QString column = QLatin1String(c);
    Log(QStringLiteral("Searching for index exists on field: %1.%2").arg(name, column));
    // Column names are case-insensitive on the server, so the comparison is too.
    if (indexed.contains(column, Qt::CaseInsensitive)) continue;
    // Noting the column at once keeps a name given twice in one call from being added twice.
    indexed << column;
    // The index gets no name here, so the server names it after its column, with a suffix such as
    // _2 if that name is taken. Step 74 relies on this when it looks for the index called inv_id.
    adds << QStringLiteral("ADD INDEX (") + column + u')';
  }
  // With nothing missing no ALTER is sent, so a repeated call costs one read. One unknown column
  // makes the whole ALTER fail, which is why the steps add their columns before they ask for the
  // indexes on them.
  if (!adds.isEmpty()) Exec(Sql("ALTER TABLE %1 %2", {TSql::Trusted(name), TSql::Trusted(adds.join(QStringLiteral(", ")))}));
}

// Turns a column into a text column unless it is one already. The type is looked up first so that
// a MODIFY runs only where it is needed; the names are compared as quoted values in the lookup and
// used as bare identifiers in the ALTER. A FLOAT egysegar, for example, leads to ALTER TABLE
// inv_header_items MODIFY egysegar TEXT.
void TDBUpdates::TextColumn(const char* table, const char* column, const char* definition) {
  auto rows = FConnection.Select(Sql("SELECT LOWER(DATA_TYPE) FROM information_schema.COLUMNS WHERE "
                                     "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %1 AND COLUMN_NAME = %2",
                                     {SqlText(QLatin1String(table)), SqlText(QLatin1String(column))}));
  if (!rows || rows->RowCount() == 0) return;  // no such table or column: nothing to change
  const QString type = rows->GetRow(0)->GetField(0)->AsString();
  // A column that is let through here keeps its own default and nullability, even where they
  // differ from the definition given. The names are in lower case because the query lowers the
  // type.
  if (type == u"text" || type == u"mediumtext" || type == u"longtext") return;
  Exec(Sql("ALTER TABLE %1 MODIFY %2 %3", {TSql::Trusted(table), TSql::Trusted(column), TSql::Trusted(definition)}));
}

// INSERT IGNORE skips a row that clashes with a unique key. Where param_name is under such a key,
// a value that is already set survives and only a missing setting is written. Values are stored as
// text, numbers included.
void TDBUpdates::DefaultSetting(const QString& name, const QString& value) {
  Exec(Sql("INSERT IGNORE INTO settings (param_name, param_value) VALUES (%1, %2)", {SqlText(name), SqlText(value)}));
}

// Fills the long and the short number text of invoices with company_id 0, each only where it is
// still empty. Invoice 123 of type 1 issued in 2016 gets P2016/000123 and P2016/123; type 2 starts
// with K, and any other type has no letter, as in 2016/000123. Steps 49 and 52 call it; company_id
// and both text columns come from step 39.
void TDBUpdates::FillInvoiceNumberTexts(const QString& onlyTypes) {
  const TSql prefix("IF(inv_type = 1, 'P', IF(inv_type = 2, 'K', ''))");
  // onlyTypes goes into the IN list as SQL text: "1, 2" gives inv_type IN (1, 2). An empty text
  // has to take the other branch, since IN () is not valid SQL.
  const TSql where = onlyTypes.isEmpty() ? TSql("company_id = 0")
                                         : Sql("company_id = 0 AND inv_type IN (%1)", {TSql::Trusted(onlyTypes)});
  // Two statements rather than one, because each text has its own test for empty: an invoice that
  // has only the long text keeps it and still gets the short one.
  Exec(Sql("UPDATE inv_main_header SET szamlaszam = CONCAT(%1, YEAR(keltdatum), '/', LPAD(inv_nr, 6, '0')) "
           "WHERE %2 AND szamlaszam = ''",
           {prefix, where}));
  Exec(Sql("UPDATE inv_main_header SET szamlaszam_rovid = CONCAT(%1, YEAR(keltdatum), '/', inv_nr) "
           "WHERE %2 AND szamlaszam_rovid = ''",
           {prefix, where}));
}

// Tables are created in an early form and later columns are added by statements of their own.
// CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so only the separate additions
// bring an older database to the same columns as a new one. The order matters: a table comes
// before the additions to it, and a column before its index and before any table copied from its
// own.
void TDBUpdates::Update1() {
  AddColumns("inv_locations", {"payterm int default 0 not null"});
  AddColumns("inv_cache_items", {"correction_package_id int default 0 not null"});
  Exec("CREATE TABLE IF NOT EXISTS news (news_id INT NOT NULL PRIMARY KEY auto_increment, "
       "application ENUM('nodrel', 'ledvik'), version VARCHAR(10), data TEXT)");
  Exec("CREATE TABLE IF NOT EXISTS news_reads (id INT NOT NULL PRIMARY KEY auto_increment, news_id INT, user_id INT, "
       "status ENUM('new', 'read', 'closed'))");
  AddColumns("news", {"header TEXT"});
  Exec("CREATE TABLE IF NOT EXISTS inv_csop_befiz_grp (grp_id INT NOT NULL PRIMARY KEY auto_increment, datum DATE, "
       "sorszam INT, duplum INT)");
  Exec("CREATE TABLE IF NOT EXISTS inv_csop_befiz_items (item_id INT NOT NULL PRIMARY KEY auto_increment, inv_id INT, "
       "grp_id INT, status INT, befizdatum DATE, sorszam INT)");
  AddColumns("inv_csop_befiz_items", {"last_code VARCHAR(18) DEFAULT NULL"});
  Exec("CREATE TABLE IF NOT EXISTS cib_ignore (id INT NOT NULL PRIMARY KEY auto_increment, unique_id varchar(20))");
  Exec(TSql::Trusted(SqlResource(QStringLiteral("ledvik_logs.sql"))));
  Exec("CREATE TABLE IF NOT EXISTS inv_cache_extra_items (id int not null PRIMARY KEY AUTO_INCREMENT, "
       "name char(255) default '' not null, price FLOAT(9,2), afakulcs int default 0 not null, "
       "kod char(10) default '' not null, mertekegyseg char(20) default '' not null, flag int default 0 not null)");
  AddColumns("inv_cache_extra_items", {"comment TEXT"});
  Exec("CREATE TABLE IF NOT EXISTS locations_outdate_helper (id INT NOT NULL AUTO_INCREMENT, "
       "location_id INT NOT NULL DEFAULT 0, status ENUM('limited', 'notice2', 'deleted', 'waitforadmin') "
       "DEFAULT 'waitforadmin', debit INT NOT NULL DEFAULT 0, code VARCHAR(50) NOT NULL DEFAULT '', "
       "fizhatdatum DATE NOT NULL, lastemail DATE NOT NULL, PRIMARY KEY(id))");
  Exec("CREATE TABLE IF NOT EXISTS inv_kesedelmi_dijak (id int not null PRIMARY KEY AUTO_INCREMENT, "
       "client_id INT default 0 NOT NULL, inv_nr INT default 0 NOT NULL, keltdatum DATE NOT NULL, osszeg FLOAT(9,2), "
       "flag int default 0 not null)");
  AddColumns("inv_kesedelmi_dijak", {"keso_inv_nr INT default 0 NOT NULL", "keso_keltdatum DATE default NULL"});

  AddColumns("inv_cache_items", {"kesedelmi_dij_id INT default 0 NOT NULL", "service_once_id INT default 0 NOT NULL"});
  Exec("CREATE TABLE IF NOT EXISTS inv_cache_comments (id INT NOT NULL PRIMARY KEY AUTO_INCREMENT, "
       "inv_cache_id INT NOT NULL, comment TEXT, flag INT NOT NULL DEFAULT 0)");
  AddColumns("inv_cache_items", {"extra_item_code int default 0 not null"});
  AddColumns("ippool", {"ipp_pay INT(1) DEFAULT 0 NOT NULL"});
  AddColumns("inv_cache_items", {"ctrnr char(20) DEFAULT '' NOT NULL", "loginname char(40) DEFAULT '' NOT NULL",
                                 "comment TEXT DEFAULT '' NOT NULL"});
  AddColumns("inv_main_header", {"storno_code INT DEFAULT 0", "specialtext TEXT DEFAULT '' NOT NULL",
                                 "adoszam TEXT DEFAULT '' NOT NULL", "storno_datum DATE DEFAULT 0",
                                 "jovairas INT DEFAULT 0"});
  AddColumns("inv_cache", {"hide_egyenleg INT DEFAULT 0"});
  AddColumns("inv_main_header", {"hide_egyenleg INT DEFAULT 0"});

  Exec("CREATE TABLE IF NOT EXISTS inv_main_befizetes (id int not null PRIMARY KEY AUTO_INCREMENT, "
       "inv_id INT default 0, payed_in INT default 0, payed_date DATE)");
  AddColumns("inv_main_befizetes", {"kp INT DEFAULT 0", "unique_id VARCHAR(20)", "user_id INT DEFAULT NULL"});
  AddColumns("inv_main_header", {"stornozott int default 0 not null"});
  AddColumns("inv_main_befizetes",
             {"comment TEXT DEFAULT '' NOT NULL", "datum DATE DEFAULT '2010-01-01' NOT NULL"});

  // LIKE without a wildcard is a test for equality here. The INSERT has no guard of its own, so
  // the count is what keeps a repeated run from adding a second 'version' row.
  if (QueryRowCount("SELECT file_id FROM core_files WHERE file_sname LIKE 'version'") == 0)
    Exec("INSERT INTO core_files (file_sname, file_path) VALUES ('version', '/var/www/nodrel/version')");

  Exec("CREATE TABLE IF NOT EXISTS inv_services (id int not null PRIMARY KEY AUTO_INCREMENT, "
       "inv_id int default 0 not null, tetel_id int default 0 not null, cnt int default 0 not null)");
  Exec("CREATE TABLE IF NOT EXISTS inv_services_once (id int not null PRIMARY KEY AUTO_INCREMENT, "
       "location_id INT DEFAULT 0 NOT NULL, inv_cache_id int default 0 not null, inv_id int default 0 not null, "
       "tetel_id int default 0 not null, cnt int default 1 not null, idopont DATE)");
  Exec("CREATE TABLE IF NOT EXISTS inv_autoprint (id int not null PRIMARY KEY AUTO_INCREMENT, "
       "inv_id int default 0 not null)");
  AddColumns("inv_main_header",
             {"inv_type INT DEFAULT 0", "nyugta_szla_kod TEXT DEFAULT '' NOT NULL", "pu_rendezendo INT"});
  AddColumns("inv_locations", {"pay_rate_month int default 1 not null"});
  AddColumns("inv_location_discounts", {"discount_date_end DATE"});
  AddColumns("inv_locations", {"zipcode VARCHAR(10) NOT NULL"});

  Exec("CREATE TABLE IF NOT EXISTS inv_restore_points (id int not null PRIMARY KEY AUTO_INCREMENT, "
       "datum DATE NOT NULL, num INT DEFAULT 0 NOT NULL)");
  AddColumns("inv_restore_points", {"uname CHAR(40) DEFAULT '' NOT NULL", "comment TEXT DEFAULT '' NOT NULL",
                                    "datum_cr DATE"});
  Exec("CREATE TABLE IF NOT EXISTS inv_main_tulfizetes (id INT NOT NULL PRIMARY KEY AUTO_INCREMENT, client_id INT, "
       "inv_nr INT, keltdatum DATE, befiz_id INT, tulfiz_value INT, tulfiz_dec INT)");
  AddColumns("inv_main_tulfizetes", {"datum DATE"});
  AddColumns("inv_clients", {"postinv INT NOT NULL DEFAULT 0"});
  AddColumns("inv_cache_extra_items",
             {"tipus INT NOT NULL DEFAULT 1", "darab INT NOT NULL DEFAULT 0", "nettobesz FLOAT(9,2)"});

  // LIKE copies columns and indexes as they are at this moment, and no rows. The copies therefore
  // include what was added to inv_main_header above, but nothing added to the originals
  // afterwards: tetel_id below has to be added to inv_header_items and to its copy separately.
  Exec("CREATE TABLE IF NOT EXISTS inv_main_header_bejovo LIKE inv_main_header");
  Exec("CREATE TABLE IF NOT EXISTS inv_header_items_bejovo LIKE inv_header_items");
  Exec("CREATE TABLE IF NOT EXISTS inv_main_extra_bejovo LIKE inv_main_extra");
  // No step before 39 gives inv_main_header a column of this name, so the copy gets its own here,
  // far wider than the VARCHAR(20) that the original receives later.
  AddColumns("inv_main_header_bejovo", {"szamlaszam VARCHAR(1024)"});
  Exec("CREATE TABLE IF NOT EXISTS inv_main_befizetes_bejovo LIKE inv_main_befizetes");
  AddColumns("inv_header_items", {"tetel_id INT"});
  AddColumns("inv_header_items_bejovo", {"tetel_id INT"});
  AddColumns("inv_header_items", {"package_id INT", "location_id INT"});
  AddColumns("inv_cache_items", {"item_extra_afa INT"});
  Exec("CREATE TABLE IF NOT EXISTS inv_files_bejovo (id INT NOT NULL PRIMARY KEY auto_increment, file_id INT, "
       "comment VARCHAR(200), inv_id INT, status INT NOT NULL DEFAULT 0)");

  AddColumns("inv_cache", {"korrekcios INT DEFAULT 0"});
  AddColumns("inv_main_header", {"korrekcios INT DEFAULT 0"});
  AddColumns("inv_cache", {"proforma_id INT NOT NULL DEFAULT 0"});
  AddColumns("locations_outdate_helper", {"time_ext DATETIME"});
  AddColumns("inv_main_header", {"nyugta_bejovo INT NOT NULL DEFAULT 0"});

  Exec("ALTER TABLE inv_header_items MODIFY nev TEXT DEFAULT ''");
  // MODIFY replaces the whole definition, so the list has to name each value that stored rows may
  // hold, and NOT NULL and the default have to be stated again.
  Exec("ALTER TABLE ledvik_logs MODIFY kind ENUM('sql', 'system', 'operation') NOT NULL DEFAULT 'sql'");

  AddColumns("inv_main_header", {"comment TEXT DEFAULT ''", "lejart INT NOT NULL DEFAULT 0"});
  AddColumns("clients", {"pid INT NOT NULL DEFAULT 0"});
  // A zero date as default is refused by a session whose SQL mode joins strict mode with
  // NO_ZERO_DATE. Many columns of later steps rest on the same condition, and step 52 searches for
  // the zero value to find rows that are not filled yet.
  Exec("CREATE TABLE IF NOT EXISTS regram_exports (id INT NOT NULL PRIMARY KEY auto_increment, "
       "user_id INT NOT NULL DEFAULT 0, start DATE NOT NULL DEFAULT '0000-00-00', "
       "finish DATE NOT NULL DEFAULT '0000-00-00', export_date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00')");
  AddColumns("inv_locations", {"szolg_ido INT NOT NULL DEFAULT 1"});
  AddColumns("inv_main_header", {"hide_szolgido INT NOT NULL DEFAULT 0", "einvoice INT NOT NULL DEFAULT 0",
                                 "eprint_count INT NOT NULL DEFAULT 0"});

  // isp_name_id names the provider of a contract where several share the
  // database; the isp views read it.
  Exec("CREATE TABLE IF NOT EXISTS locations_opts (id INT NOT NULL PRIMARY KEY auto_increment, "
       "location_id INT NOT NULL DEFAULT 0, vip INT NOT NULL DEFAULT 0, isp_name_id INT NOT NULL DEFAULT 0)");
  AddColumns("locations_opts", {"einvoice INT NOT NULL DEFAULT 0", "einvoice_ip VARCHAR(15) NOT NULL DEFAULT ''",
                                "einvoice_date DATETIME", "vip_ip_address VARCHAR(15) DEFAULT ''",
                                "cisco_smtp_acl INT NOT NULL DEFAULT 0"});
  AddColumns("package_type",
             {"rx_limit_cir VARCHAR(32) NOT NULL DEFAULT '0'", "tx_limit_cir VARCHAR(32) NOT NULL DEFAULT '0'"});
  AddColumns("inv_main_header", {"regram_export INT NOT NULL DEFAULT 0"});
  AddColumns("inv_main_befizetes", {"regram_export INT NOT NULL DEFAULT 0"});
  AddColumns("inv_clients", {"paymode INT DEFAULT NULL"});

  // The indexes of the first step, gathered per table (the order of creation
  // does not matter to an index).
  Indexes("inv_main_extra", {"inv_main_id"});
  Indexes("inv_locations", {"original_client_id"});
  Indexes("city_db", {"user_id"});
  Indexes("devices", {"radio_id"});
  Indexes("inv_clients", {"location_id", "defrayer_id"});
  Indexes("clients", {"city_id"});
  Indexes("nas", {"parent_nas"});
  Indexes("locations", {"client_id", "ldevice_id", "package_id", "nas_id", "ant_id", "ctr_nr"});
  Indexes("inv_cache", {"client_id", "location_id", "korrekcios"});
  Indexes("inv_cache_items",
          {"extra_item_code", "package_id", "correction_package_id", "ctrnr", "item_start", "item_end"});
  Indexes("inv_main_tulfizetes", {"client_id", "inv_nr", "keltdatum", "befiz_id"});
  Indexes("news", {"version"});
  Indexes("inv_header_items", {"inv_id", "ctrnr", "item_start", "item_end", "location_id", "package_id"});
  Indexes("inv_main_header", {"inv_nr", "keltdatum", "inv_type", "korrekcios", "location_id"});
  Indexes("inv_main_befizetes", {"inv_id", "datum", "payed_date"});
  Indexes("inv_csop_befiz_grp", {"datum", "sorszam"});
  Indexes("inv_csop_befiz_items", {"inv_id", "grp_id", "status", "sorszam"});
  Indexes("inv_files_bejovo", {"file_id", "inv_id", "status"});

  // This exact text is the one data change the connection leaves unaudited.
  Exec("UPDATE package_type SET duration = -1 WHERE duration = 9999");

  // The restore-point columns of a server agent that offers both orders.
  if (QueryRowCount("SELECT commit_name FROM core_commit WHERE commit_name IN ('invbackup', 'invrestore')") != 2) return;
  AddColumns("inv_restore_points",
             {"work_flag ENUM('noop', 'backup', 'restore') DEFAULT 'noop'", "version INT NOT NULL DEFAULT 0"});
  // created takes the place of datum_cr. The DROP has no IF EXISTS and the ADD no IF NOT EXISTS,
  // so the missing column is the sign that the exchange is still to be made. The dates in datum_cr
  // are not carried over: rows already there get the time of this ALTER, and new rows the time of
  // their insertion.
  if (!HasColumn("inv_restore_points", "created")) {
    Exec("ALTER TABLE inv_restore_points DROP datum_cr");
    Exec("ALTER TABLE inv_restore_points ADD created TIMESTAMP DEFAULT NOW()");
  }
}

void TDBUpdates::Update2() {
  // Step 1 made the column VARCHAR(20); widening it leaves the stored ids as they are.
  Exec("ALTER TABLE inv_main_befizetes MODIFY unique_id VARCHAR(32) DEFAULT NULL");
  DefaultSetting("SzolgCount", "2");
  DefaultSetting("SzolgSzerzText", "");
  DefaultSetting("SzolgSumTextTulfiz", QStringLiteral("Túlfizetés mértéke: "));
  DefaultSetting("SzolgSumText", QStringLiteral("E számlán kívül fennálló tartozás: "));
  DefaultSetting("SzolgSumTextLejart", QStringLiteral("Lejárt tartozás: "));
  DefaultSetting("KesedelmiKamatDatum", "2012-01-01");
  DefaultSetting("SzolgKamatSzorzo", "10");
  Exec("CREATE TABLE IF NOT EXISTS client_logs (id INT NOT NULL PRIMARY KEY auto_increment, "
       "client_id INT NOT NULL DEFAULT 0, location_id INT NOT NULL DEFAULT 0, inv_nr INT NOT NULL DEFAULT 0, "
       "keltdatum DATETIME, operation VARCHAR(20), kind VARCHAR(20), idopont DATETIME)");
  // kind and operation become ENUMs by MODIFY instead of in the CREATE above, so a table that
  // already existed with plain text columns is converted as well. A stored text outside the list
  // would turn into the empty value, or stop the statement in strict mode.
  Exec("ALTER TABLE client_logs MODIFY kind ENUM('invoice', 'invoice_second', 'invoice_copy', 'einvoice', 'balance', "
       "'debit', 'payin') DEFAULT 'invoice'");
  Exec("ALTER TABLE client_logs MODIFY operation ENUM('created', 'email', 'print', 'pdf') DEFAULT 'created'");
  AddColumns("client_logs", {"user VARCHAR(128) NOT NULL DEFAULT ''"});
  Indexes("client_logs", {"client_id", "location_id", "kind"});
}

void TDBUpdates::Update3() {
  AddColumns("inv_main_befizetes", {"beerkezett DATE DEFAULT NULL", "bizonylatszam VARCHAR(20) DEFAULT NULL"});
  DefaultSetting("need_chq_extra_info", "0");
  Indexes("inv_main_befizetes", {"beerkezett", "bizonylatszam"});
  DefaultSetting("payin_filter_old_invoices", "0");
}

void TDBUpdates::Update4() {
  AddColumns("clients", {"bank_account_ext TEXT NOT NULL DEFAULT ''"});
  AddColumns("inv_kesedelmi_dijak", {"befiz_id INT NOT NULL DEFAULT 0"});
}

void TDBUpdates::Update5() {
  DefaultSetting("voip_tax_person", "2");
  DefaultSetting("voip_tax_company", "2");
  DefaultSetting("voip_tax_person_max", "700");
  DefaultSetting("voip_tax_company_max", "2500");
  DefaultSetting("SzolgVoipTax", "0");
  AddColumns("inv_locations", {"voip_details_level INT NOT NULL DEFAULT 0"});
  DefaultSetting("VOIPDetailsText", "");
  DefaultSetting("print_out_of_paper_ok", "0");
}

void TDBUpdates::Update6() {
  // One ALTER per column, so a table listed twice is altered twice. FLOAT(9,2) goes up to
  // 9999999.99; step 27 runs through the same list again with FLOAT(12,2). The new definition
  // states neither NOT NULL nor a default, so each of these columns ends up nullable.
  for (const auto& [table, column] : kMoneyColumns)
    Exec(Sql("ALTER TABLE %1 MODIFY %2 FLOAT(9,2)", {TSql::Trusted(table), TSql::Trusted(column)}));
  Exec("CREATE TABLE IF NOT EXISTS inv_user_settings (id INT NOT NULL PRIMARY KEY auto_increment, "
       "user_id INT NOT NULL DEFAULT 0, section VARCHAR(200) NOT NULL DEFAULT '', param VARCHAR(200) NOT NULL DEFAULT '', "
       "value TEXT NOT NULL DEFAULT '')");
  Indexes("inv_user_settings", {"user_id", "section", "param"});
  DefaultSetting("MultipleFizFelsz", "0");
  AddColumns("inv_main_header",
             {"omit INT NOT NULL DEFAULT 0", "omit_date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
  AddColumns("inv_main_befizetes",
             {"konyvelve DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'", "tulfiz_id INT NOT NULL DEFAULT 0"});
  // Step 1 asks for this index as well; where it is there already, Indexes finds it and sends
  // nothing.
  Indexes("inv_header_items", {"package_id"});
  CreateIspViews();
  AddColumns("locations_opts", {"drop_afa INT NOT NULL DEFAULT 0", "additional_inv_comment TEXT NOT NULL DEFAULT ''"});
  Exec("CREATE TABLE IF NOT EXISTS inv_location_start_dates (id INT PRIMARY KEY auto_increment, "
       "location_id INT NOT NULL DEFAULT 0, start_date DATE NOT NULL DEFAULT '0000-00-00')");
  Indexes("inv_location_start_dates", {"location_id", "start_date"});
  Exec("ALTER TABLE inv_locations MODIFY zipcode VARCHAR(10) NOT NULL");
  DefaultSetting("isp_name_id", "0");
}

void TDBUpdates::Update7() {
  Indexes("clients", {"client_status"});
  Indexes("locations", {"status"});
  // omit exists only since step 6, so this step depends on the steps being run in the order of
  // their numbers.
  Indexes("inv_main_header", {"omit", "befiz_azon"});
  DefaultSetting("isp_client_filter", "0");
}

void TDBUpdates::Update8() {
  AddColumns("inv_clients", {"eupartner INT NOT NULL DEFAULT 0"});
  AddColumns("inv_locations", {"fedlap INT NOT NULL DEFAULT 0", "isp_bank_account_id INT NOT NULL DEFAULT 0"});
  Exec("CREATE TABLE IF NOT EXISTS isp_bank_accounts (id INT NOT NULL PRIMARY KEY auto_increment, "
       "bank_name VARCHAR(255) NOT NULL DEFAULT '', bank_account VARCHAR(26) NOT NULL DEFAULT '')");
  // Rows with flag 3 are merged into flag 1 for good: afterwards nothing in flag tells them from
  // the rows that had 1 before.
  Exec("UPDATE inv_cache_extra_items SET flag=1 WHERE flag=3");
}

void TDBUpdates::Update9() {
  AddColumns("inv_clients", {"hide_location_info INT NOT NULL DEFAULT 0", "extra_comment TEXT"});
  AddColumns("inv_locations", {"extra_comment TEXT NOT NULL DEFAULT ''"});
  AddColumns("inv_main_header",
             {"hide_location_info INT NOT NULL DEFAULT 0", "extra_comment TEXT NOT NULL DEFAULT ''"});
  // The column is first added as a nullable TEXT and then given its final form here, so a column
  // that was there before this step ends with the same character set, NOT NULL and default as a
  // new one.
  Exec("ALTER TABLE inv_clients MODIFY extra_comment TEXT CHARACTER SET latin1 COLLATE latin1_swedish_ci "
       "NOT NULL DEFAULT ''");
  AddColumns("inv_main_header", {"fedlap_flag INT NOT NULL DEFAULT 0"});
  AddColumns("inv_main_befizetes", {"paymode INT NOT NULL DEFAULT 0"});
}

void TDBUpdates::Update10() {
  // One billing row per client: the newest of duplicates stays.
  Exec("DELETE a FROM inv_locations a JOIN inv_locations b ON b.original_client_id = a.original_client_id "
       "AND b.inv_locations_id > a.inv_locations_id");
  // Has to follow the DELETE: with two rows left for one original_client_id the unique index could
  // not be built. Once it is there, the server refuses a second billing row for the same client.
  Exec("CREATE UNIQUE INDEX IF NOT EXISTS idx_inv_locations_unique_client_id ON inv_locations (original_client_id)");
  Exec("CREATE TABLE IF NOT EXISTS cip_login_hashes (id INT NOT NULL PRIMARY KEY auto_increment, "
       "location_id INT NOT NULL DEFAULT 0, start_time DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00', "
       "hash VARCHAR(32) NOT NULL DEFAULT '')");
  Indexes("cip_login_hashes", {"hash"});
  AddColumns("inv_locations", {"einvoice_code VARCHAR(128) NOT NULL DEFAULT ''"});
  AddColumns("inv_main_header",
             {"einvoice_sync INT NOT NULL DEFAULT 0", "einvoice_payed_sync INT NOT NULL DEFAULT 0"});
  Indexes("inv_main_header", {"einvoice_sync", "einvoice_payed_sync"});
  AddColumns("inv_header_items", {"special_text TEXT NOT NULL DEFAULT ''"});
  AddColumns("inv_cache_items", {"special_text TEXT NOT NULL DEFAULT ''"});
  AddColumns("inv_cache_extra_items", {"fokonyvi_kod VARCHAR(10) NOT NULL DEFAULT ''"});
  Indexes("inv_cache_extra_items", {"fokonyvi_kod"});
  AddColumns("inv_main_header", {"konyvelesbe_feladva DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
  Indexes("inv_main_header", {"konyvelesbe_feladva", "storno", "stornozott", "inv_type"});
}

void TDBUpdates::Update11() {
  AddColumns("inv_main_befizetes", {"konyvelesbe_feladva DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
  Indexes("inv_main_befizetes", {"konyvelesbe_feladva"});
  Exec("ALTER TABLE inv_main_header MODIFY serv_phone VARCHAR(200) NOT NULL DEFAULT ''");
}

void TDBUpdates::Update12() {
  // The opening balances move from Nodrel's clients (spelled client_brougth there).
  Exec("CREATE TABLE IF NOT EXISTS client_info_backup (id INT NOT NULL PRIMARY KEY auto_increment, "
       "client_id INT NOT NULL DEFAULT 0, client_brought INT NOT NULL DEFAULT 0)");
  // Saves each client's value once. Clients already in the backup are left out, so a repeated run
  // keeps the first saved value even if clients has changed since. NOT IN works here because
  // client_id is NOT NULL; a single NULL in that list would make it match no client.
  Exec("INSERT INTO client_info_backup (client_id, client_brought) SELECT id, client_brougth FROM clients "
       "WHERE id NOT IN (SELECT client_id FROM client_info_backup)");
  Exec("CREATE TABLE IF NOT EXISTS client_info (id INT NOT NULL PRIMARY KEY auto_increment, "
       "client_id INT NOT NULL DEFAULT 0, client_brought INT NOT NULL DEFAULT 0)");
  Indexes("client_info", {"client_id"});
  Exec("INSERT INTO client_info (client_id, client_brought) SELECT id, client_brougth FROM clients "
       "WHERE id NOT IN (SELECT client_id FROM client_info)");
  // Unlike the backup, client_info is brought up to date for rows that were there before this
  // step. A client saved with 300 whose client_brougth is now 500 keeps 300 in the backup and gets
  // 500 here. Rows inserted just above already hold the present value.
  Exec("UPDATE client_info ci LEFT JOIN clients c ON c.id = ci.client_id SET ci.client_brought = c.client_brougth");
}

void TDBUpdates::Update13() {
  // The default 0 matches no group, since the auto_increment ids of client_groups start at 1.
  AddColumns("clients", {"client_group_id INT NOT NULL DEFAULT 0"});
  Indexes("clients", {"client_group_id"});
  Exec("CREATE TABLE IF NOT EXISTS client_groups (client_group_id INT NOT NULL PRIMARY KEY auto_increment, "
       "client_group_name VARCHAR(255) NOT NULL DEFAULT '', "
       "client_group_status ENUM('active', 'inactive', 'deleted') NOT NULL DEFAULT 'active')");
  Indexes("client_groups", {"client_group_status"});
  Indexes("locations2", {"client_id", "package_id"});
}

void TDBUpdates::Update14() {
  // The code is kept in locations_opts from here on. IF EXISTS is needed because none of the steps
  // creates this column in client_info; values found in it are not copied.
  Exec("ALTER TABLE client_info DROP COLUMN IF EXISTS csop_besz_kod");
  AddColumns("locations_opts",
             {"csop_besz_kod VARCHAR(24) NOT NULL DEFAULT ''", "csop_besz_nev VARCHAR(35) NOT NULL DEFAULT ''",
              "no_paymode_disc INT NOT NULL DEFAULT 0", "no_invmode_disc INT NOT NULL DEFAULT 0",
              "no_invterm_disc INT NOT NULL DEFAULT 0",
              "location_close_date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'",
              "location_close_comment TEXT NOT NULL DEFAULT ''",
              "first_inv DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
  Indexes("locations_opts", {"location_close_date"});
}

void TDBUpdates::Update15() {
  Exec("CREATE TABLE IF NOT EXISTS inv_penztarak (id INT NOT NULL PRIMARY KEY auto_increment, "
       "name TEXT NOT NULL DEFAULT '', fkkod VARCHAR(20) NOT NULL DEFAULT '')");
  AddColumns("inv_main_befizetes", {"fkkod VARCHAR(20) NOT NULL DEFAULT ''"});
  Indexes("inv_main_befizetes", {"fkkod"});
}

void TDBUpdates::Update16() { AddColumns("locations_opts", {"csop_besz_comment TEXT NOT NULL DEFAULT ''"}); }

void TDBUpdates::Update17() {
  Exec("CREATE TABLE IF NOT EXISTS inv_fokonyvi_kodok (id INT NOT NULL PRIMARY KEY auto_increment, "
       "fokonyvi_kod TEXT NOT NULL DEFAULT '', description TEXT NOT NULL DEFAULT '')");
  AddColumns("package_type", {"fokonyvi_kod_id INT NOT NULL DEFAULT 0"});
  AddColumns("inv_cache_extra_items", {"fokonyvi_kod_id INT NOT NULL DEFAULT 0"});
}

void TDBUpdates::Update18() {
  AddColumns("package_type", {"suspend_price FLOAT(9,2) NOT NULL DEFAULT 0.0", "invtermprice3 INT NOT NULL DEFAULT 0",
                              "invtermprice6 INT NOT NULL DEFAULT 0", "invtermprice12 INT NOT NULL DEFAULT 0"});
  AddColumns("inv_cache_extra_items", {"naposithato INT NOT NULL DEFAULT 0"});
  // Only the items present now are set. The rest, and items added later without a value of their
  // own, have the default 0, even with a flag from 10 to 13.
  Exec("UPDATE inv_cache_extra_items SET naposithato = 1 WHERE flag IN (10, 11, 12, 13)");
  AddColumns("inv_cache", {"user_id INT NOT NULL DEFAULT 0",
                           "creation_date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
}

void TDBUpdates::Update19() {
  // The same index as in step 10, recognised by its name, so this does nothing where that step
  // made it. There is no removal of duplicates here: on a table without the index, two rows for
  // one original_client_id would make the statement fail.
  Exec("CREATE UNIQUE INDEX IF NOT EXISTS idx_inv_locations_unique_client_id ON inv_locations (original_client_id)");
}

void TDBUpdates::Update20() {
  // Step 24 copies this value into inv_main_header.user_id, the column that step 22 adds. A 0
  // counts there as no user.
  AddColumns("inv_main_extra", {"user_id INT NOT NULL DEFAULT 0"});
  AddColumns("inv_autoprint", {"user_id INT NOT NULL DEFAULT 0"});
  Indexes("inv_main_extra", {"user_id"});
  Indexes("inv_autoprint", {"user_id"});
}

void TDBUpdates::Update21() {
  // The list repeats the seven values of step 2 and adds two at the end. Leaving one of the old
  // values out would lose it from the rows that hold it.
  Exec("ALTER TABLE client_logs MODIFY kind ENUM('invoice', 'invoice_second', 'invoice_copy', 'einvoice', 'balance', "
       "'debit', 'payin', 'eszamla', 'eszamla_payin') DEFAULT 'invoice'");
  AddColumns("inv_cache", {"eszamla INT NOT NULL DEFAULT 0"});
  Indexes("inv_cache", {"eszamla"});
  Indexes("inv_cache_items", {"kesedelmi_dij_id"});
}

void TDBUpdates::Update22() {
  AddColumns("inv_main_header", {"user_id INT NOT NULL DEFAULT 0"});
  AddColumns("inv_prepared_temp", {"user_id INT NOT NULL DEFAULT 0"});
  Indexes("inv_main_header", {"user_id"});
  Indexes("inv_prepared_temp", {"user_id"});
}

void TDBUpdates::Update23() {
  // This statement does not show whether the function can be used, since IF NOT EXISTS also passes
  // over one made earlier. The call that follows decides.
  Exec(DecodePaymodeFunction(false));
  auto answer = FConnection.Select("SELECT DECODE_PAYMODE(0,0)");
  // The single comparison proves that the function exists, can be run and returns its accented
  // text unchanged. A failed query, an empty answer and any other text all lead to the error
  // message below, and szamlaszam is added only after the right answer.
  if (answer && answer->RowCount() > 0 && answer->GetRow(0)->GetField(0)->AsString() == QStringLiteral("átutalás")) {
    AddColumns("inv_main_befizetes", {"szamlaszam VARCHAR(100) NOT NULL DEFAULT ''"});
    return;
  }
  // The server refused stored functions: the program cannot run on it.
  ShowErrorLines({QStringLiteral("A LedVIK elindulásához beavatkozásra van szükség, kérjük hívja az ügyfélszolgálatot!") +
                      QStringLiteral(" (") + FOptions.supportPhone + u')',
                  QStringLiteral("(HIBA: M_PROC_UPGRADE)")});
  // The step ends as failed: exit code 1, and inv_main_befizetes stays without the column that the
  // branch above adds.
  FExitCode = 1;
  FStopped = true;
}

void TDBUpdates::Update24() {
  // All three columns start at 0, which the first UPDATE below takes as not filled yet. A payment
  // for which no invoice of type 0 has its number in the year of datum is not joined and keeps
  // what it has.
  AddColumns("inv_main_befizetes", {"client_id INT NOT NULL DEFAULT 0", "location_id INT NOT NULL DEFAULT 0",
                                    "inv_id_primary_key INT NOT NULL DEFAULT 0"});
  Indexes("inv_main_befizetes", {"client_id", "location_id", "inv_id_primary_key"});
  // kerekites is computed below as the invoice's sum less the gross of its lines: a sum of 1005
  // over lines of 1003.40 gives 1.60. korrekciozott becomes 1 on an invoice that a corrective one
  // refers to.
  AddColumns("inv_main_header",
             {"kerekites FLOAT(9,2) NOT NULL DEFAULT 0.0", "korrekciozott INT NOT NULL DEFAULT 0"});
  // Payments name their invoice by number and year; give them its id, payer and contract.
  Exec("UPDATE inv_main_befizetes b JOIN inv_main_header h ON h.inv_nr = b.inv_id AND h.inv_type = 0 "
       "AND YEAR(h.keltdatum) = YEAR(b.datum) SET b.client_id = h.befiz_azon, b.inv_id_primary_key = h.inv_id, "
       "b.location_id = h.location_id WHERE b.client_id = 0 OR b.inv_id_primary_key = 0 OR b.location_id = 0");
  // Only an invoice without a user takes one, and only from an extra row that names one, so a user
  // already in the header is never overwritten.
  Exec("UPDATE inv_main_header h JOIN inv_main_extra e ON e.inv_main_id = h.inv_id SET h.user_id = e.user_id "
       "WHERE h.user_id = 0 AND e.user_id > 0");
  // Only invoices with lines have a rounding to compute.
  Exec("UPDATE inv_main_header h JOIN (SELECT inv_id, SUM(brutto) AS gross FROM inv_header_items GROUP BY inv_id) s "
       "ON s.inv_id = h.inv_id SET h.kerekites = h.sum - s.gross");
  // k is the corrective invoice and h the one it corrects. Number and issue date are compared
  // together because the same number can occur in more than one year: storno_code 123 with
  // storno_datum 2015-03-02 marks the invoice 123 issued on that day and no other 123.
  Exec("UPDATE inv_main_header h JOIN inv_main_header k ON k.korrekcios = 1 AND k.inv_type = 0 "
       "AND k.storno_datum = h.keltdatum AND k.storno_code = h.inv_nr SET h.korrekciozott = 1 WHERE h.inv_type = 0");
}

void TDBUpdates::Update25() {
  Exec("CREATE TABLE IF NOT EXISTS nyomda_logs (id INT NOT NULL PRIMARY KEY auto_increment, "
       "idopont DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00', msg VARCHAR(1024) NOT NULL DEFAULT '', "
       "user_id INT NOT NULL DEFAULT 0)");
  Indexes("nyomda_logs", {"user_id", "idopont"});
}

void TDBUpdates::Update26() {
  // The function from step 23 has to go first, since the form created next has no IF NOT EXISTS
  // and would fail on an existing name.
  Exec("DROP FUNCTION IF EXISTS DECODE_PAYMODE");
  Exec(DecodePaymodeFunction(true));
  AddColumns("inv_main_tulfizetes", {"idopont DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
  Exec("CREATE TABLE IF NOT EXISTS inv_main_befizetes_backup_r26 LIKE inv_main_befizetes");
  // The payments are copied before the two UPDATEs below change them. LIKE carried the primary key
  // over, so running this again clashes with the rows already saved instead of doubling them.
  Exec("INSERT INTO inv_main_befizetes_backup_r26 SELECT * FROM inv_main_befizetes");
  // These rows hold 1 in tulfiz_id without the comment of an overpayment. The value moves to
  // paymode, where DECODE_PAYMODE reads 1 as 'csekk', and tulfiz_id goes back to 0. The underscore
  // in T_lfizet matches any one character, so a comment that begins with the accented or the plain
  // spelling keeps its row out.
  Exec("UPDATE inv_main_befizetes SET tulfiz_id = 0, paymode = 1 WHERE tulfiz_id = 1 "
       "AND comment NOT LIKE 'T_lfizet%' AND comment LIKE '%OC31%'");
  // The same move for the value 3, which DECODE_PAYMODE reads as 'csop. besz'. Here there is no
  // second test on the comment, and the old comment is replaced.
  Exec(Sql("UPDATE inv_main_befizetes SET tulfiz_id = 0, paymode = 3, comment = %1 WHERE tulfiz_id = 3 "
           "AND comment NOT LIKE 'T_lfizet%'",
           {SqlText(QStringLiteral("Csoportos beszedés"))}));
}

void TDBUpdates::Update27() {
  // Step 24 set kerekites to the sum less the gross of the lines, so an invoice with sum 0 and
  // lines of 500 got -500. That is no rounding, and it is set back to 0.
  Exec("UPDATE inv_main_header SET kerekites = 0.0 WHERE sum = 0");
  Indexes("locations2", {"location_no"});
  AddColumns("inv_main_header",
             {"bizonylat_feladva DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'", "befiz_id INT NOT NULL DEFAULT 0"});
  Indexes("inv_main_header", {"bizonylat_feladva", "befiz_id"});
  // Both tables are built from this one text because the trigger copies with SELECT NULL, t.*,
  // which pairs columns by position and not by name. The history table has id2 and a plain id in
  // front: the NULL lets id2 number itself, t.id goes into id, and the remaining columns line up
  // one by one.
  const char* credit =
      "tulfiz_id INT NOT NULL DEFAULT 0, value INT NOT NULL DEFAULT 0, "
      "status ENUM('marked', 'inprogress', 'done', 'delete') NOT NULL DEFAULT 'marked', "
      "last_mod_user INT NOT NULL DEFAULT 0, last_date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'";
  Exec(Sql("CREATE TABLE IF NOT EXISTS tulfiz_jovairas (id INT NOT NULL PRIMARY KEY auto_increment, %1)", {TSql::Trusted(credit)}));
  Indexes("tulfiz_jovairas", {"tulfiz_id", "last_mod_user", "last_date", "status"});
  Exec(Sql("CREATE TABLE IF NOT EXISTS tulfiz_jovairas2 (id2 INT NOT NULL PRIMARY KEY auto_increment, "
           "id INT NOT NULL DEFAULT 0, %1)",
           {TSql::Trusted(credit)}));
  Indexes("tulfiz_jovairas2", {"tulfiz_id", "last_mod_user", "last_date", "status", "id"});
  // CREATE TRIGGER fails on an existing name, so the trigger is dropped first. Once it is in
  // place, each updated row of tulfiz_jovairas is copied before it changes; a different number of
  // columns in the two tables makes that INSERT fail, and the UPDATE with it.
  Exec("DROP TRIGGER IF EXISTS tulfiz_jovairas_BUPD");
  Exec(kTulfizTrigger);
  // Each further column goes to both tables and in the same order, to keep the pairing by
  // position.
  for (const char* table : {"tulfiz_jovairas", "tulfiz_jovairas2"})
    AddColumns(table, {"bizonylatszam VARCHAR(1024) NOT NULL DEFAULT ''"});
  AddColumns("inv_main_header", {"nyugta_befiz_id INT NOT NULL DEFAULT 0"});
  Indexes("inv_main_header", {"nyugta_befiz_id"});
  AddColumns("tulfiz_jovairas", {"naploba_feladva DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
  Indexes("tulfiz_jovairas", {"naploba_feladva"});
  AddColumns("tulfiz_jovairas2", {"naploba_feladva DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
  AddColumns("users", {"encoded_pass INT NOT NULL DEFAULT 0"});
  Indexes("users", {"encoded_pass"});
  // Both columns are set in one UPDATE, so a row is either encrypted and marked or neither. The
  // test on encoded_pass = 0 keeps a repeated run from encrypting a password twice. Outside local
  // mode the step leaves the passwords alone and the new column stays 0.
  if (FOptions.localMode) {
    // The key phrase is the installation's secret: only its masked twin is logged or audited.
    // Rows it could not encrypt keep encoded_pass 0 and are read as plain text.
    (void)FConnection.Execute(Sql("UPDATE users SET encoded_pass = 1, password = AES_ENCRYPT(password, SHA2(%1, 512)) "
                                  "WHERE encoded_pass = 0",
                                  {SqlSecret(FOptions.keyPhrase)}));
  }
  AddColumns("inv_header_items", {"user_id INT NOT NULL DEFAULT 0"});
  Indexes("inv_header_items", {"user_id"});
  AddColumns("inv_header_items",
             {"menny_ertek VARCHAR(50) NOT NULL DEFAULT ''", "menny_mertek VARCHAR(50) NOT NULL DEFAULT ''"});
  AddColumns("inv_main_header", {"creation_time DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
  // The same columns as in step 6, which can now hold up to 9999999999.99 instead of 9999999.99.
  for (const auto& [table, column] : kMoneyColumns)
    Exec(Sql("ALTER TABLE %1 MODIFY %2 FLOAT(12,2)", {TSql::Trusted(table), TSql::Trusted(column)}));
  AddColumns("package_type", {"suspend_price FLOAT(12,2)"});
  AddColumns("inv_main_header", {"kerekites FLOAT(12,2)"});
  AddColumns("inv_cache_items", {"menny_str VARCHAR(50) NOT NULL DEFAULT ''", "egys_str VARCHAR(50) NOT NULL DEFAULT ''"});
  Exec("ALTER TABLE logs MODIFY program VARCHAR(50) DEFAULT ''");
  AddColumns("logs", {"session_id TEXT NOT NULL DEFAULT ''", "user_id bigint(21) NOT NULL DEFAULT 0",
                      "client_id bigint(21) NOT NULL DEFAULT 0", "package_id bigint(21) NOT NULL DEFAULT 0"});
  // CREATE INDEX IF NOT EXISTS goes by the index name, while Indexes goes by the column. Renaming
  // one of these three would therefore create it a second time on a database that has it under the
  // old name.
  Exec("CREATE INDEX IF NOT EXISTS idx_logs_client_id ON logs (client_id)");
  Exec("CREATE INDEX IF NOT EXISTS idx_logs_user_id ON logs (user_id)");
  Exec("CREATE INDEX IF NOT EXISTS idx_logs_package_id ON logs (package_id)");
  Exec("CREATE TABLE IF NOT EXISTS users_eula_agreement (id INT NOT NULL PRIMARY KEY auto_increment, "
       "agree_date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00', user_id INT NOT NULL DEFAULT 0)");
  Exec("CREATE INDEX IF NOT EXISTS users_eula_agreement_user_id ON users_eula_agreement (user_id)");
  for (const char* table : {"tulfiz_jovairas", "tulfiz_jovairas2"})
    AddColumns(table, {"bankszamla TEXT NOT NULL DEFAULT ''", "client_name TEXT NOT NULL DEFAULT ''"});
  AddColumns("users", {"login_reject_counter INT NOT NULL DEFAULT 0",
                       "login_password_validation DATE NOT NULL DEFAULT '0000-00-00'",
                       "last_logged_in DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'",
                       "last_activity DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
}

void TDBUpdates::Update28() {
  // The current and the history table get the same two columns in the same order, as the trigger
  // of step 27 requires.
  for (const char* table : {"tulfiz_jovairas", "tulfiz_jovairas2"}) {
    AddColumns(table, {"konyvelesi_idopont DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'",
                       "kind ENUM('atutalas', 'bizonylat') NOT NULL DEFAULT 'atutalas'"});
    Indexes(table, {"konyvelesi_idopont", "kind"});
  }
}

void TDBUpdates::Update29() {
  AddColumns("inv_penztarak", {"code VARCHAR(32) NOT NULL DEFAULT ''"});
  AddColumns("users", {"penztar INT NOT NULL DEFAULT 0"});
}

// No default is given, so the rows already there get 0, while a later insert in strict mode has to
// name a value.
void TDBUpdates::Update30() { AddColumns("inv_cache", {"korrekciozott_inv_id INT NOT NULL"}); }

void TDBUpdates::Update31() {
  AddColumns("inv_cache", {"storno_comment TEXT NOT NULL DEFAULT ''"});
  AddColumns("inv_cache_items", {"item_extra_mertekegyseg TEXT NOT NULL DEFAULT ''"});
}

void TDBUpdates::Update32() {
  // Any rows of an earlier inv_main_trans are lost with the table. The CREATE that follows has no
  // IF NOT EXISTS and depends on this DROP.
  Exec("DROP TABLE IF EXISTS inv_main_trans");
  Exec("CREATE TABLE inv_main_trans (trans_id int(11) NOT NULL PRIMARY KEY auto_increment, "
       "client_id int(11) NOT NULL DEFAULT 0, szla_id int(11) NOT NULL DEFAULT 0, befiz_id int(11) NOT NULL DEFAULT 0, "
       "trans_sum int(11) NOT NULL DEFAULT 0, trans_date datetime NOT NULL DEFAULT '0000-00-00 00:00:00', "
       "trans_status ENUM('default') NOT NULL DEFAULT 'default', trans_id_out int(11) NOT NULL DEFAULT 0, "
       "trans_user_id int(11) NOT NULL DEFAULT 0, trans_konyvelesbe datetime NOT NULL DEFAULT '0000-00-00 00:00:00')");
  Indexes("inv_main_trans", {"szla_id", "befiz_id", "trans_id_out", "trans_user_id", "trans_status"});
  // The history table has to allow 'atvezetes' too, because the trigger copies kind unchanged.
  for (const char* table : {"tulfiz_jovairas", "tulfiz_jovairas2"})
    Exec(Sql("ALTER TABLE %1 MODIFY kind ENUM('atutalas', 'bizonylat', 'atvezetes') NOT NULL DEFAULT 'atutalas'",
             {TSql::Trusted(table)}));
  AddColumns("inv_cache", {"additional_comment TEXT NOT NULL DEFAULT ''"});
  AddColumns("inv_main_header", {"additional_comment TEXT NOT NULL DEFAULT ''"});
}

void TDBUpdates::Update33() {
  Exec("CREATE TABLE IF NOT EXISTS inv_tc51_numbers (id int(11) NOT NULL PRIMARY KEY auto_increment, "
       "user_id int(11) NOT NULL DEFAULT 0, sorszam int(11) NOT NULL DEFAULT 0, inv_id int(11) NOT NULL DEFAULT 0, "
       "idopont DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00')");
  Indexes("inv_tc51_numbers", {"user_id", "sorszam", "inv_id"});
}

void TDBUpdates::Update34() {
  AddColumns("inv_main_header", {"qrcode TEXT NOT NULL DEFAULT ''", "qrcode_src TEXT NOT NULL DEFAULT ''"});
}

void TDBUpdates::Update35() {
  AddColumns("inv_main_befizetes", {"korrekcios_inv_id INT NOT NULL DEFAULT 0"});
  Indexes("inv_main_befizetes", {"korrekcios_inv_id"});
}

// tulfiz_jovairas2 gets the same column in step 38. Until then the two tables differ in their
// number of columns and the trigger cannot copy a row, so no step in between may update
// tulfiz_jovairas.
void TDBUpdates::Update36() { AddColumns("tulfiz_jovairas", {"fkkod VARCHAR(20) NOT NULL DEFAULT ''"}); }

void TDBUpdates::Update37() {
  AddColumns("inv_main_befizetes", {"original_trans_befiz_id INT NOT NULL DEFAULT 0"});
  Indexes("inv_main_befizetes", {"original_trans_befiz_id"});
}

void TDBUpdates::Update38() {
  // Completes step 36: fkkod again stands at the same place in both tables, directly after kind.
  AddColumns("tulfiz_jovairas2", {"fkkod VARCHAR(20) NOT NULL DEFAULT ''"});
  AddColumns("inv_main_extra", {"commission_id INT NOT NULL DEFAULT 0",
                                "last_payed_date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00'"});
  Indexes("inv_main_extra", {"commission_id", "last_payed_date"});
}

void TDBUpdates::Update39() {
  // The invoices that exist now all get 0, and FillInvoiceNumberTexts works on just those with
  // company_id 0.
  AddColumns("inv_main_header", {"company_id INT NOT NULL DEFAULT 0"});
  AddColumns("inv_cache", {"company_id INT NOT NULL DEFAULT 0"});
  Indexes("inv_main_header", {"company_id"});
  Indexes("inv_cache", {"company_id"});
  Exec("CREATE TABLE IF NOT EXISTS inv_companies (id INT NOT NULL PRIMARY KEY auto_increment, "
       "serv_prefix VARCHAR(4) NOT NULL DEFAULT '', serv_inv_id_counter INT NOT NULL DEFAULT 0, "
       "serv_inv_id_start INT NOT NULL DEFAULT 0, serv_name TEXT NOT NULL DEFAULT '', "
       "serv_addr1 TEXT NOT NULL DEFAULT '', serv_addr2 TEXT NOT NULL DEFAULT '', serv_phone TEXT NOT NULL DEFAULT '', "
       "serv_bank TEXT NOT NULL DEFAULT '', serv_bankszamla TEXT NOT NULL DEFAULT '')");
  AddColumns("inv_main_header", {"inv_year_nr INT NOT NULL DEFAULT 0"});
  Indexes("inv_main_header", {"inv_year_nr"});
  // Right after the column is added all rows hold 0, so each invoice gets the year of its issue
  // date. The WHERE keeps a repeated run away from years that are set already.
  Exec("UPDATE inv_main_header SET inv_year_nr = YEAR(keltdatum) WHERE inv_year_nr = 0");
  // Both texts start empty, which is what FillInvoiceNumberTexts looks for when step 49 fills them
  // for the invoices that exist by then.
  AddColumns("inv_main_header",
             {"szamlaszam VARCHAR(20) NOT NULL DEFAULT ''", "szamlaszam_rovid VARCHAR(20) NOT NULL DEFAULT ''"});
  Indexes("inv_main_header", {"szamlaszam", "szamlaszam_rovid"});
  AddColumns("inv_companies", {"serv_taxnr VARCHAR(20) NOT NULL DEFAULT ''"});
  // Removes discounts of exactly 0; a row with a NULL discount_value stays, since NULL = 0 is not
  // true.
  Exec("DELETE FROM inv_location_discounts WHERE discount_value = 0");
}

void TDBUpdates::Update40() {
  // Rows already in the table read as 'default' after this.
  AddColumns("email_outbox", {"type ENUM('default', 'payin', 'einvoice', 'smokeping', 'ippool', 'ticketing', "
                              "'voip_trans_numbers') NOT NULL DEFAULT 'default'"});
}

void TDBUpdates::Update41() {
  // Step 43 drops this table and inv_payin_pack_invs again; of this step's tables only
  // inv_nyomda_users remains.
  Exec("CREATE TABLE IF NOT EXISTS inv_payin_pack (id INT NOT NULL PRIMARY KEY auto_increment, "
       "print_count INT NOT NULL DEFAULT 0, sum INT NOT NULL DEFAULT 0, payed_in INT NOT NULL DEFAULT 0, "
       "payed_date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00')");
  Exec("CREATE TABLE IF NOT EXISTS inv_payin_pack_invs (id INT NOT NULL PRIMARY KEY auto_increment, "
       "pack_id INT NOT NULL DEFAULT 0, inv_id INT NOT NULL DEFAULT 0)");
  Indexes("inv_payin_pack_invs", {"pack_id", "inv_id"});
  Exec("CREATE TABLE IF NOT EXISTS inv_nyomda_users (id INT NOT NULL PRIMARY KEY auto_increment, "
       "user_id INT NOT NULL DEFAULT 0, print_user_id INT NOT NULL DEFAULT 0, flags INT NOT NULL DEFAULT 0)");
  Indexes("inv_nyomda_users", {"user_id"});
}

void TDBUpdates::Update42() { DefaultSetting("force_https_cip", "0"); }

void TDBUpdates::Update43() {
  // The two pack tables of step 41 go, with whatever they hold. Nothing is copied from them into
  // the tables created below.
  Exec("DROP TABLE IF EXISTS inv_payin_pack");
  Exec("DROP TABLE IF EXISTS inv_payin_pack_invs");
  Exec("CREATE TABLE IF NOT EXISTS tp_print (tp_print_id INT NOT NULL PRIMARY KEY auto_increment, "
       "print_count INT NOT NULL DEFAULT 0, create_time DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00', "
       "user_id INT NOT NULL DEFAULT 0, multichq_id INT NOT NULL DEFAULT 0)");
  Indexes("tp_print", {"print_count", "user_id", "multichq_id"});
  AddColumns("tp_print", {"paymode INT NOT NULL DEFAULT 0"});
  Indexes("tp_print", {"paymode"});
  Exec("CREATE TABLE IF NOT EXISTS tp_print_invs (tp_print_invs_id INT NOT NULL PRIMARY KEY auto_increment, "
       "tp_print_id INT NOT NULL DEFAULT 0, inv_id INT NOT NULL DEFAULT 0)");
  Indexes("tp_print_invs", {"tp_print_id", "inv_id"});
  Exec("CREATE TABLE IF NOT EXISTS multichq (multichq_id INT NOT NULL PRIMARY KEY auto_increment, "
       "print_count INT NOT NULL DEFAULT 0, sum INT NOT NULL DEFAULT 0, "
       "payed_time DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00', "
       "create_time DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00', user_id INT NOT NULL DEFAULT 0, "
       "kind ENUM('auto', 'manual') NOT NULL DEFAULT 'manual', "
       "type ENUM('kintlevoseg', 'tripleplay') NOT NULL DEFAULT 'kintlevoseg')");
  Indexes("multichq", {"print_count", "payed_time", "user_id", "kind", "type"});
  // Nothing in this table says which multichq row an invoice belongs to; step 44 adds multichq_id
  // for that.
  Exec("CREATE TABLE IF NOT EXISTS multichq_invs (multichq_invs_id INT NOT NULL PRIMARY KEY auto_increment, "
       "inv_id INT NOT NULL DEFAULT 0)");
  Indexes("multichq_invs", {"inv_id"});
  AddColumns("multichq", {"qrcode TEXT NOT NULL DEFAULT ''", "qrcode_src TEXT NOT NULL DEFAULT ''"});
}

void TDBUpdates::Update44() {
  // Rows written before this step get 0, which is the id of no multichq row because auto_increment
  // starts at 1.
  AddColumns("multichq_invs", {"multichq_id INT NOT NULL DEFAULT 0"});
  Indexes("multichq_invs", {"multichq_id"});
}

void TDBUpdates::Update45() {
  AddColumns("inv_cache_extra_items", {"company_id INT NOT NULL DEFAULT 0"});
  Indexes("inv_cache_extra_items", {"company_id"});
}

void TDBUpdates::Update46() {
  // The issuing right "Y" for groups with the full invoicing right: the test on
  // "X" is case-sensitive (a read-only "x" group gains nothing); any "Y" or "y"
  // already there counts as having it.
  Exec("UPDATE groups SET group_rights = CONCAT(group_rights, 'Y') WHERE group_rights LIKE BINARY '%X%' "
       "AND UPPER(group_rights) NOT LIKE '%Y%'");
  // Step 45 asks for the same column; on a database that ran it this changes nothing.
  AddColumns("inv_cache_extra_items", {"company_id INT NOT NULL DEFAULT 0"});
  Exec("CREATE INDEX IF NOT EXISTS idx_inv_cache_extra_items_company_id ON inv_cache_extra_items (company_id)");
}

void TDBUpdates::Update47() { Indexes("inv_main_header", {"sum", "fizhatdatum"}); }

void TDBUpdates::Update48() {
  // The key allows one row for each pair of connection and view, so two connections can hold
  // different values of param_int1 for the same view at the same time. connection_id stands first
  // in the key, so the rows of one connection can be found through it.
  Exec("CREATE TABLE IF NOT EXISTS view_params (view_name VARCHAR(100) NOT NULL DEFAULT '', "
       "connection_id BIGINT NOT NULL DEFAULT 0, param_int1 INT NOT NULL DEFAULT 0, "
       "PRIMARY KEY (connection_id, view_name))");
  Indexes("inv_main_extra", {"payed_in"});
}

// The empty text means no limit on inv_type. This depends on step 39, which creates the columns
// that are read and filled.
void TDBUpdates::Update49() { FillInvoiceNumberTexts(QString()); }

void TDBUpdates::Update50() {
  // The new setting starts with the present value of fiz_mod_discount_once instead of a fixed one.
  // The value is copied only here: a later change to the old setting does not reach the new one
  // through this step.
  DefaultSetting("szla_mod_discount_once", QString::number(SettingInt(QStringLiteral("fiz_mod_discount_once"))));
}

void TDBUpdates::Update51() {
  // Both tables get the same two columns, and their existing rows read as 'undefined' with code 0.
  for (const char* table : {"inv_cache_items", "inv_header_items"}) {
    AddColumns(table, {"item_rule ENUM('inet_package', 'tv_package', 'voip_package', 'extra_item', 'special', "
                       "'undefined') NOT NULL DEFAULT 'undefined'",
                       "item_code INT NOT NULL DEFAULT 0"});
    Indexes(table, {"item_rule", "item_code"});
  }
}

void TDBUpdates::Update52() {
  // Limited to types 1 and 2, the ones whose texts carry a P or a K. Since only empty texts are
  // filled, it reaches invoices that came without them after step 49 and leaves the others alone.
  FillInvoiceNumberTexts(QStringLiteral("1, 2"));
  // A payment that still has the zero date in konyvelve gets nine o'clock on the day it was paid:
  // payed_date 2016-05-04 gives 2016-05-04 09:00:00.
  Exec("UPDATE inv_main_befizetes SET konyvelve = CONCAT(payed_date, ' 09:00:00') "
       "WHERE konyvelve = '0000-00-00 00:00:00'");
  DefaultSetting("print_vonalkodos_szamla_lista", "0");
  DefaultSetting("printer_no_wait_for_jobs", "0");
}

void TDBUpdates::Update53() { Indexes("inv_main_header", {"szolgdatum"}); }

void TDBUpdates::Update54() { DefaultSetting("company", "1"); }

void TDBUpdates::Update55() {
  // Step 56 adds the same column to tulfiz_jovairas2. As with fkkod in step 36, no UPDATE of
  // tulfiz_jovairas may come between the two steps.
  AddColumns("tulfiz_jovairas", {"comment TEXT"});
  AddColumns("inv_main_trans", {"comment TEXT"});
}

void TDBUpdates::Update56() {
  AddColumns("inv_cache_items", {"discount_package_id INT NOT NULL DEFAULT 0"});
  Indexes("inv_cache_items", {"discount_package_id"});
  AddColumns("inv_main_header", {"original_stornozott_inv_id INT NOT NULL DEFAULT 0"});
  AddColumns("tulfiz_jovairas2", {"comment TEXT"});
  // Both tables take their structure from inv_main_header and inv_header_items, not from inv_cache
  // and inv_cache_items. That is why step 66 has to treat inv_cache_items_web together with
  // inv_header_items.
  Exec("CREATE TABLE IF NOT EXISTS inv_cache_web LIKE inv_main_header");
  Exec("CREATE TABLE IF NOT EXISTS inv_cache_items_web LIKE inv_header_items");
  Exec("CREATE TABLE IF NOT EXISTS inv_rights (id INT NOT NULL PRIMARY KEY auto_increment, "
       "user_id INT NOT NULL DEFAULT 0, inv_right ENUM('finalize_storno') NOT NULL DEFAULT 'finalize_storno', "
       "INDEX(user_id), INDEX(inv_right))");
  // Every contract gets its billing row, with the system default pay mode.
  Exec("INSERT INTO inv_clients (location_id, paymode) SELECT location_id, -1 FROM locations "
       "WHERE location_id NOT IN (SELECT location_id FROM inv_clients)");
  Exec("DROP TABLE IF EXISTS inv_header_items_cache");
  Exec("DROP TABLE IF EXISTS inv_main_header_cache");
}

void TDBUpdates::Update57() {
  // A copy of all headers, taken before the UPDATE below rewrites numbers in them. CREATE TABLE
  // with SELECT copies columns and rows but no indexes.
  Exec("CREATE TABLE IF NOT EXISTS inv_main_header_backup_ledvik1 SELECT * FROM inv_main_header");
  // Replaces any text that differs from the expected one, while FillInvoiceNumberTexts fills only
  // empty ones. Invoice 45 of type 1 issued in 2017 ends as P2017/000045. szamlaszam_rovid is not
  // touched.
  Exec("UPDATE inv_main_header SET szamlaszam = CONCAT('P', YEAR(keltdatum), '/', LPAD(inv_nr, 6, '0')) "
       "WHERE inv_type = 1 AND keltdatum >= '2017-01-01' "
       "AND szamlaszam <> CONCAT('P', YEAR(keltdatum), '/', LPAD(inv_nr, 6, '0'))");
}

void TDBUpdates::Update58() {
  // Corrective invoices of type 0 with a print count of 0 are set to 1; higher counts stay as they
  // are.
  Exec("UPDATE inv_main_extra e JOIN inv_main_header h ON h.inv_id = e.inv_main_id SET e.print_count = 1 "
       "WHERE h.korrekcios = 1 AND h.inv_type = 0 AND e.print_count = 0");
}

void TDBUpdates::Update59() {
  // AFTER szamlaszam needs the column that step 1 gave this table.
  AddColumns("inv_main_header_bejovo", {"engedelyezve int(2) UNSIGNED NULL DEFAULT 0 AFTER szamlaszam"});
}

void TDBUpdates::Update60() {
  Exec("CREATE TABLE IF NOT EXISTS bejovo_torzsadatok (id INT NOT NULL PRIMARY KEY auto_increment, "
       "name VARCHAR(255), szamlaszam VARCHAR(255), iban VARCHAR(255), swift VARCHAR(255), addr VARCHAR(255), "
       "deleted INT(1) DEFAULT 0)");
}

void TDBUpdates::Update61() {
  AddColumns("tp_print", {"skip_invoices ENUM('yes', 'no') NOT NULL DEFAULT 'no'"});
}

void TDBUpdates::Update62() { AddColumns("inv_main_header_bejovo", {"updated_by INTEGER DEFAULT 0"}); }

void TDBUpdates::Update63() {
  // The CREATE below has no IF NOT EXISTS and would fail on a function of the same name, so an
  // older form has to go first.
  Exec("DROP FUNCTION IF EXISTS getPackageAFA");
  // A discount package counts first, then a correction package, then the item's own package. With
  // afa 5, an item starting in 2018 on an invoice issued in 2017 takes the year 2017 and gives 18;
  // two dates in 2016 give 27, two in 2018 give 5. Any other afa is returned unchanged, and an
  // item or package that is not found gives NULL. While the invoice has no issue date, the start
  // year alone decides.
  Exec(kGetPackageAfa);
}

// Builds on step 63: getPackageAFA works out 18 from a stored 5. A package stored with 18 would
// give 18 for every year, while with 5 it gives 27, 18 or 5 according to the date.
void TDBUpdates::Update64() { Exec("UPDATE package_type SET afa = 5 WHERE afa = 18"); }

void TDBUpdates::Update65() {
  // Both columns go into one ALTER, in which created_at can be placed after created_by because
  // that is added just before it. engedelyezve comes from step 59.
  AddColumns("inv_main_header_bejovo",
             {"created_by int(11) NULL AFTER engedelyezve", "created_at datetime NULL AFTER created_by"});
}

// An issued line's unit price and quantity are texts ("5 000,00 Ft/hó",
// "2 db", or the cached line's own texts of up to 50 characters): tables
// made with a number column for the price cut it to its leading number, or
// refused the line in a strict session. Their copies are mended alike. A
// cached invoice with no pay mode of its own stores -1, not transfer.
void TDBUpdates::Update66() {
  // The second and third table were created LIKE inv_header_items and so took over its column
  // types. TextColumn passes over a column that is text already and a table that is not there, so
  // only what needs the change is altered.
  for (const char* table : {"inv_header_items", "inv_header_items_bejovo", "inv_cache_items_web"}) {
    TextColumn(table, "egysegar", "TEXT");
    TextColumn(table, "mennyiseg", "TEXT NOT NULL DEFAULT '1'");
  }
  // Changes only what a later insert gets when it names no inv_paymode; rows already stored keep
  // their value.
  Exec("ALTER TABLE inv_cache ALTER COLUMN inv_paymode SET DEFAULT -1");
}

// The month's generation reads these per contract (late fees by client, extra
// services and one-off items by contract); unindexed, every read scanned the
// whole table and a run grew with the square of its contracts.
void TDBUpdates::Update67() {
  Indexes("inv_kesedelmi_dijak", {"client_id"});
  Indexes("inv_services", {"inv_id"});
  Indexes("inv_services_once", {"location_id"});
}

// Direct-debit batch numbers: the row whose lock keeps two copies from
// drawing the same number, and a unique index so that a clash (an older copy
// drawing without the lock) can never be stored. A database that holds a
// repeated number already keeps its plain index.
void TDBUpdates::Update68() {
  // The row has to exist before a copy can lock it, so it is made here. A row that is there
  // already is not written again where param_name is unique.
  DefaultSetting("csop_besz_sorszam_lock", "0");
  // One repeated number is enough to decide, hence LIMIT 1. GROUP BY puts NULLs into one group, so
  // two rows without a number count as a repeat too, although a unique index would accept them.
  const auto repeated =
      FConnection.Select(TSql("SELECT sorszam FROM inv_csop_befiz_grp GROUP BY sorszam HAVING COUNT(*) > 1 LIMIT 1"));
  // If the query itself failed, nothing is known about repeats and the index is not tried.
  if (!repeated) return;
  if (repeated->RowCount() > 0) {
    Log(QStringLiteral("inv_csop_befiz_grp.sorszam repeats: no unique index"));
    return;
  }
  // The plain index of step 1 stays beside this one; the separate name keeps the two from clashing
  // and lets IF NOT EXISTS recognise this index on a repeated run.
  Exec("ALTER TABLE inv_csop_befiz_grp ADD UNIQUE INDEX IF NOT EXISTS sorszam_unique (sorszam)");
}

// Finalising an invoice deletes its cached comments by invoice; unindexed,
// every delete scanned (and locked) the whole table, so a month's run grew
// with the square of its invoices and two copies finalising waited for each
// other.
void TDBUpdates::Update69() { Indexes("inv_cache_comments", {"inv_cache_id"}); }

// Issuing a cached invoice reads its contract's e-invoice option by contract;
// unindexed, every read scanned the options of every contract.
void TDBUpdates::Update70() { Indexes("locations_opts", {"location_id"}); }

// The current-accounts list reads every payer's invoices with their paid
// amounts, and every client's contract numbers, in one pass each. These
// indexes hold every column those passes read, so neither fetches the wide
// table rows; the invoices come in payer order, grouped without a temporary
// table. (Without them the server intersected the flag indexes, slower than a
// whole-table scan.)
void TDBUpdates::Update71() {
  // Within one inv_type and one omit value the entries are sorted by befiz_azon, so the invoices
  // of a payer lie side by side. Moving befiz_azon further back would break up that order; the
  // columns after it are carried so that the read can stay in the index.
  Exec("CREATE INDEX IF NOT EXISTS idx_inv_main_header_payer ON inv_main_header "
       "(inv_type, omit, befiz_azon, storno, stornozott, korrekcios, fizhatdatum, sum)");
  // Step 75 drops this index and builds it again under the same name with two more columns.
  Exec("CREATE INDEX IF NOT EXISTS idx_inv_main_extra_paid ON inv_main_extra (inv_main_id, payed_in)");
  Exec("CREATE INDEX IF NOT EXISTS idx_locations_client_contracts ON locations (client_id, location_id, status, ctr_nr)");
}

// A new supplier is made holding the user who made it, in the table setting
// clients_table names or, with that empty (a new installation), in Nodrel's
// client table, which had no such column: no supplier could be saved there.
void TDBUpdates::Update72() { AddColumns("clients", {"last_mod_user INT NOT NULL DEFAULT 0"}); }

// The receivables list and its total read a period's open invoices: the four
// flags 0 and the issue (or service) date in the period. These indexes answer
// exactly that; the flags' own indexes each hold nearly every invoice, and
// intersecting them read several times the rows the period holds.
void TDBUpdates::Update73() {
  // The four flags are compared for equality and stand before the date, so the open invoices of
  // one period form a single unbroken stretch of the index. With the date in front, the flags of
  // every invoice in the period would have to be checked one by one.
  Exec("CREATE INDEX IF NOT EXISTS idx_inv_main_header_open_issued ON inv_main_header "
       "(inv_type, storno, stornozott, omit, keltdatum)");
  // The same order with szolgdatum in place of keltdatum. A range on one of the dates gets no help
  // from an index sorted by the other, so each has its own.
  Exec("CREATE INDEX IF NOT EXISTS idx_inv_main_header_open_served ON inv_main_header "
       "(inv_type, storno, stornozott, omit, szolgdatum)");
}

// The invoice lists sum each listed invoice's lines by VAT rate. The lines'
// invoice index now also holds the rate, the net and the VAT, so those sums
// read the index alone instead of fetching every line row. The index keeps
// its name and leads with the invoice as before, so whatever searched or
// named it still finds it; it is widened only where it is that one column.
void TDBUpdates::Update74() {
  // The query gives one row only if the index named inv_id consists of that single column. An
  // index on inv_id and ctrnr would join to 'inv_id,ctrnr' and give none, as does a missing index.
  // After the change below the joined text is 'inv_id,afakulcs,netto,afaosszeg', so a repeated run
  // also stops here.
  if (QueryRowCount("SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                    "AND TABLE_NAME = 'inv_header_items' AND INDEX_NAME = 'inv_id' GROUP BY INDEX_NAME "
                    "HAVING GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) = 'inv_id'") == 0) {
    Log(QStringLiteral("inv_header_items.inv_id is not the invoice alone: left as it is"));
    return;
  }
  // Dropping and adding in one ALTER keeps the table from being left without an index on the
  // invoice between two statements, and lets the new index take the old name.
  Exec("ALTER TABLE inv_header_items DROP INDEX inv_id, ADD INDEX inv_id (inv_id, afakulcs, netto, afaosszeg)");
}

// The receivables list reads each open invoice's extra row for its paid
// amount and print counts, and the open total sums the open invoices'
// gross. The program's own indexes of those reads (steps 71 and 73) now hold
// those columns too, so neither fetches the table rows.
void TDBUpdates::Update75() {
  // print_count and print_max come after the columns of step 71, so searches by inv_main_id work
  // as before. The DROP has IF EXISTS, so the statement also works where the index is missing, and
  // running it again only rebuilds the same index.
  Exec("ALTER TABLE inv_main_extra DROP INDEX IF EXISTS idx_inv_main_extra_paid, "
       "ADD INDEX idx_inv_main_extra_paid (inv_main_id, payed_in, print_count, print_max)");
  // sum stands after the date because it is only read, never searched for; the flags and the date
  // still mark out one stretch of the index. Both indexes are exchanged in a single ALTER, so the
  // table is changed once.
  Exec("ALTER TABLE inv_main_header DROP INDEX IF EXISTS idx_inv_main_header_open_issued, "
       "ADD INDEX idx_inv_main_header_open_issued (inv_type, storno, stornozott, omit, keltdatum, sum), "
       "DROP INDEX IF EXISTS idx_inv_main_header_open_served, "
       "ADD INDEX idx_inv_main_header_open_served (inv_type, storno, stornozott, omit, szolgdatum, sum)");
}

// One row per payer whose lock every booking of that payer's money takes
// first (data/payments/PayerLocks): copies booking one payer then run one
// after the other. The program's own table, so that no booking waits on, or
// holds up, the network manager's writes to its clients.
void TDBUpdates::Update76() {
  // InnoDB is named because the scheme needs row locks: an engine that locks whole tables would
  // make bookings of different payers wait for each other. client_id is the primary key, so a
  // payer has at most one row to lock. The step creates the table empty; it adds no rows for
  // existing payers.
  Exec("CREATE TABLE IF NOT EXISTS inv_payer_locks (client_id INT NOT NULL PRIMARY KEY) ENGINE = InnoDB");
}

// Which records of the monthly accounting export go into which file, shared
// by every workstation: a claim names its file, the file's digest and who
// writes it, and holds its records (one claim per record at a time, which
// the key proves) until they are marked exported. holder_lock is the name of
// the server lock the writing copy's session holds while it works.
void TDBUpdates::Update77() {
  // sha256 takes 64 characters, the length of a 256-bit digest written in hex. Its empty default
  // and file_written 0 allow a claim to be stored before the file exists. month and file_name have
  // no default, so the insert has to supply them.
  Exec("CREATE TABLE IF NOT EXISTS ledvik_export_claims (id INT NOT NULL PRIMARY KEY auto_increment, "
       "kind ENUM('invoices', 'payments') NOT NULL, month DATE NOT NULL, "
       "file_name TEXT NOT NULL, sha256 CHAR(64) NOT NULL DEFAULT '', "
       "holder_lock VARCHAR(64) NOT NULL DEFAULT '', workstation VARCHAR(255) NOT NULL DEFAULT '', "
       "user_name VARCHAR(255) NOT NULL DEFAULT '', claimed_at DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00', "
       "file_written TINYINT NOT NULL DEFAULT 0, INDEX (kind)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
  // kind is part of the key because invoices and payments are numbered separately: invoice 5 and
  // payment 5 can both be claimed, while a second claim on invoice 5 fails as a duplicate. The
  // index on claim_id finds all records of one claim. The values of kind must stay the same as in
  // ledvik_export_claims.
  Exec("CREATE TABLE IF NOT EXISTS ledvik_export_claim_records (kind ENUM('invoices', 'payments') NOT NULL, "
       "record_id INT NOT NULL, claim_id INT NOT NULL, PRIMARY KEY (kind, record_id), INDEX (claim_id)) "
       "ENGINE=InnoDB");
}

}  // namespace ledvik
