/*
 * Exercises the database update steps against a real server: the layout they leave, their markers
 * in settings, the yearly counter reset, the login version check and the report views. One suite
 * shares a database brought fully up to date, another shares one holding the base tables and runs
 * single steps, and two tests build a database of their own. A test acts through its own audited
 * connection and mostly reads results back through the TestDatabase. Because a database outlives
 * each test, rows added by one test can reach the next, so most tests use high ids and delete them
 * at the end.
 */
#include "core/DBUpdates.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <tuple>

#include "core/LogWriter.h"
#include "core/MessageBoxes.h"
#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;
using ledvik::test::MessageBoxRecorder;
using ledvik::test::TestDatabase;
using ledvik::test::TestServer;

namespace {

// Every table the program's schema holds, with the columns the program uses.
const std::pair<const char*, const char*> kTables[] = {
    {"inv_cache", "id client_id location_id inv_keltez inv_fizhat inv_szolg inv_paymode inv_postname inv_addr1 "
                  "inv_addr2 inv_szolg_start inv_szolg_finish inv_flagged korrekcios korrekciozott_inv_id hide_egyenleg "
                  "proforma_id user_id creation_date eszamla storno_comment additional_comment company_id"},
    {"inv_cache_items", "id inv_cache_id package_id item_days item_type item_handicap item_handicap_kind item_extra_price "
                        "item_extra_afa item_extra_mertekegyseg item_start item_end correction_package_id "
                        "discount_package_id extra_item_code kesedelmi_dij_id service_once_id ctrnr loginname comment "
                        "special_text menny_str egys_str item_rule item_code"},
    {"inv_cache_comments", "id inv_cache_id comment flag"},
    {"inv_prepared_temp", "inv_cache_id user_id"},
    {"inv_cache_web", "inv_id szamlaszam company_id original_stornozott_inv_id"},
    {"inv_cache_items_web", "inv_item_id inv_id item_rule item_code"},
    {"inv_main_header",
     "inv_id inv_type inv_nr inv_year_nr szamlaszam szamlaszam_rovid company_id keltdatum szolgdatum fizhatdatum "
     "szolg_start szolg_finish client_name client_addr1 client_addr2 client_postname client_postaddr1 client_postaddr2 "
     "adoszam serv_name serv_addr1 serv_addr2 serv_phone serv_bank serv_bankszamla serv_taxnr paymode sum sumtext "
     "kerekites balance befiz_azon location_id pu_rendezendo jovairas lejart hide_egyenleg hide_szolgido "
     "hide_location_info specialtext comment extra_comment additional_comment storno storno_code storno_datum "
     "stornozott korrekcios korrekciozott original_stornozott_inv_id nyugta_szla_kod nyugta_bejovo befiz_id "
     "nyugta_befiz_id einvoice einvoice_sync einvoice_payed_sync eprint_count fedlap_flag omit omit_date regram_export "
     "konyvelesbe_feladva bizonylat_feladva qrcode qrcode_src user_id creation_time"},
    {"inv_header_items", "inv_item_id inv_id szj nev mennyiseg egysegar kedvezmeny netto afakulcs afaosszeg brutto ctrnr "
                         "loginname item_start item_end tetel_id location_id package_id special_text user_id menny_ertek "
                         "menny_mertek item_rule item_code"},
    {"inv_main_extra", "inv_main_id payed_in print_count print_max print_copy_count fedlap user_id commission_id "
                       "last_payed_date"},
    {"inv_main_header_flags", "inv_id flag"},
    {"inv_autoprint", "id inv_id user_id"},
    {"inv_main_header_backup_ledvik1", "inv_id inv_nr szamlaszam"},
    {"inv_cache_extra_items", "id name price afakulcs kod mertekegyseg flag comment tipus darab nettobesz fokonyvi_kod "
                              "fokonyvi_kod_id naposithato company_id"},
    {"inv_fokonyvi_kodok", "id fokonyvi_kod description"},
    {"inv_services", "id inv_id tetel_id cnt"},
    {"inv_services_once", "id location_id inv_cache_id inv_id tetel_id cnt idopont"},
    {"inv_kesedelmi_dijak", "id client_id keso_inv_nr keso_keltdatum befiz_id osszeg inv_nr keltdatum flag"},
    {"inv_clients", "id location_id defrayer_id postinv paymode eupartner extra_comment hide_location_info "
                    "last_cache_date last_inv_date"},
    {"inv_locations", "inv_locations_id original_client_id post_addr name addr1 addr2 zipcode mergeinv paymode payterm "
                      "pay_rate_month szolg_ido voip_details_level fedlap extra_comment isp_bank_account_id einvoice_code"},
    {"inv_location_discounts", "discount_id location_id discount_value discount_type discount_comment discount_date "
                               "discount_date_start discount_date_end user_id discount_flag"},
    {"inv_location_start_dates", "id location_id start_date"},
    {"locations_opts", "id location_id vip einvoice einvoice_ip einvoice_date vip_ip_address cisco_smtp_acl drop_afa "
                       "additional_inv_comment csop_besz_kod csop_besz_nev csop_besz_comment no_paymode_disc "
                       "no_invmode_disc no_invterm_disc location_close_date location_close_comment first_inv isp_name_id"},
    {"client_info", "id client_id client_brought"},
    {"client_info_backup", "id client_id client_brought"},
    {"inv_companies", "id serv_prefix serv_inv_id_counter serv_inv_id_start serv_name serv_addr1 serv_addr2 serv_phone "
                      "serv_bank serv_bankszamla serv_taxnr"},
    {"isp_bank_accounts", "id bank_name bank_account"},
    {"locations_outdate_helper", "id location_id status debit code fizhatdatum lastemail time_ext"},
    {"cip_login_hashes", "id location_id start_time hash"},
    {"tp_print", "tp_print_id print_count create_time user_id multichq_id paymode skip_invoices"},
    {"tp_print_invs", "tp_print_invs_id tp_print_id inv_id"},
    {"multichq", "multichq_id print_count sum payed_time create_time user_id kind type qrcode qrcode_src"},
    {"multichq_invs", "multichq_invs_id inv_id multichq_id"},
    {"inv_tc51_numbers", "id user_id sorszam inv_id idopont"},
    {"nyomda_logs", "id idopont msg user_id"},
    {"inv_nyomda_users", "id user_id print_user_id flags"},
    {"regram_exports", "id user_id start finish export_date"},
    {"inv_main_header_bejovo", "inv_id befiz_azon szamlaszam engedelyezve updated_by created_by created_at"},
    {"inv_header_items_bejovo", "inv_item_id inv_id tetel_id netto afaosszeg brutto"},
    {"inv_main_extra_bejovo", "inv_main_id payed_in"},
    {"inv_main_befizetes_bejovo", "id inv_id payed_in"},
    {"inv_files_bejovo", "id file_id comment inv_id status"},
    {"bejovo_torzsadatok", "id name szamlaszam iban swift addr deleted"},
    {"inv_main_befizetes", "id inv_id datum inv_id_primary_key client_id location_id payed_in payed_date beerkezett "
                           "konyvelve kp paymode unique_id bizonylatszam szamlaszam comment user_id fkkod tulfiz_id "
                           "korrekcios_inv_id original_trans_befiz_id regram_export konyvelesbe_feladva"},
    {"inv_main_befizetes_backup_r26", "id inv_id payed_in"},
    {"cib_ignore", "id unique_id"},
    {"inv_main_tulfizetes", "id client_id inv_nr keltdatum befiz_id tulfiz_value tulfiz_dec datum idopont"},
    {"tulfiz_jovairas", "id tulfiz_id value status last_mod_user last_date bizonylatszam naploba_feladva bankszamla "
                        "client_name konyvelesi_idopont kind fkkod comment"},
    {"tulfiz_jovairas2", "id2 id tulfiz_id value status last_mod_user last_date bizonylatszam naploba_feladva bankszamla "
                         "client_name konyvelesi_idopont kind fkkod comment"},
    {"inv_payer_locks", "client_id"},
    {"inv_main_trans", "trans_id client_id szla_id befiz_id trans_sum trans_date trans_status trans_id_out trans_user_id "
                       "trans_konyvelesbe comment"},
    {"inv_csop_befiz_grp", "grp_id datum sorszam duplum"},
    {"inv_csop_befiz_items", "item_id inv_id grp_id status befizdatum sorszam last_code"},
    {"inv_penztarak", "id name fkkod code"},
    {"settings", "id param_name param_value"},
    {"inv_user_settings", "id user_id section param value"},
    {"inv_rights", "id user_id inv_right"},
    {"view_params", "view_name connection_id param_int1"},
    {"ledvik_export_claims", "id kind month file_name sha256 holder_lock workstation user_name claimed_at file_written"},
    {"ledvik_export_claim_records", "kind record_id claim_id"},
    {"ledvik_logs", "id kind user_id idopont data"},
    {"client_logs", "id client_id location_id inv_nr keltdatum operation kind idopont user"},
    {"client_groups", "client_group_id client_group_name client_group_status"},
    {"news", "news_id application version data header"},
    {"news_reads", "id news_id user_id status"},
    {"bugs", "bug_id bug_username bug_date bug_status bug_msg"},
    {"inv_restore_points", "id datum num uname comment work_flag version created"},
    {"core_files", "file_id file_sname file_path"},
    {"core_commit", "commit_name"},
    {"users_eula_agreement", "id agree_date user_id"},
    {"email_outbox", "id email_to email_from subject text status type"},
    {"email_outbox_attachment", "outbox_id filename type data"},
    {"clients", "id name mname maiden_name client_type tax_nr ic_no birthplace birthdate address city_id phone "
                "com_phone com_email com_contact comment client_status client_flag bank_account_number bank_account_ext "
                "client_brougth pid client_group_id last_mod_user"},
    {"locations", "location_id client_id ctr_nr address location_nick location_date ctr_duration status last_date "
                  "last_mod_user package_id billing_omit comment comment_on_invoice username password connection_type "
                  "access_type ip_address mgmt_ip_address ip_pool_id dmac_address ldevice_id nas_id pppnas_id ant_id "
                  "wireless_forward"},
    {"locations2", "client_id location_no package_id status last_date ip_address"},
    {"city_db", "city_id city_zip city_name user_id"},
    {"package_type", "package_id package_name package_code status price install_price suspend_price afa duration "
                     "discount discount_rate invtermprice3 invtermprice6 invtermprice12 fokonyvi_kod_id rx_limit tx_limit "
                     "rx_limit_cir tx_limit_cir bursting burst_max burst_tres burst_time limiting limit_tr limit_do "
                     "limit_package tlimiting tlimit tlimit_do tlimit_package zlimiting zlimit zlimit_do zlimit_package "
                     "pkg_filterid pkg_mailboxes"},
    {"devices", "device_id dmac_address radio_id status admin_id"},
    {"dev_radio", "radio_id name cloning wisp kombi"},
    {"dev_ant", "ant_id name band usable power status"},
    {"ippool", "ipp_id ipp_name ipp_begin ipp_end ipp_type ipp_next ipp_pay"},
    {"nas", "id nasname description status comment date type parent_nas d_network secret community ruser passw"},
    {"email", "email_id location_id email_address email_pass comment dir active"},
    {"aliases", "alias rcpt"},
    {"domain", "domain_name"},
    {"users", "user_id username password encrypt_password fullname email group_id rights comment status ros "
              "encoded_pass login_reject_counter login_password_validation last_logged_in last_activity penztar"},
    {"groups", "group_id group_rights"},
    {"user_pref", "user_id param_name param_value"},
    {"logs", "host facility priority level tag datetime program msg seq location_id session_id user_id client_id "
             "package_id"},
    {"voip_locations", "location_id client_id ctr_nr"},
    {"voip_default_prices", "voip_price_id name netto"},
    {"voip_location_prices", "voip_location_id voip_price_id netto"},
    {"voip_location_service_prices", "service_price"},
    {"tv_locations", "client_id"},
};

// Every view with the columns its readers name.
const std::pair<const char*, const char*> kViews[] = {
    {"inv_locationflow_view", "location_id client_id package_id status datum ip_address"},
    {"location_tartozas", "location_id tartozas fizhat"},
    {"csop_besz_details", "grp_id duplum grpdatum grpsorszam inv_id itemsorszam status befizdatum inv_nr keltdatum "
                          "fizhatdatum pu_rendezendo name city_zip city_name address bank_account_number last_code "
                          "client_id tartozas csop_besz_kod csop_besz_nev pid stornozott"},
    {"location_tartozas_advanced", "location_id ev inv_nr tartozas fizhat client_id"},
    {"location_tartozas_advanced_ver2", "location_id ev inv_nr tartozas fizhat client_id"},
    {"location_tartozas_lejart", "szamlak tartozas status fizhat username ctr_nr name cityname address client_id"},
    {"location_tartozas_lejart_client",
     "szamlak tartozas status fizhat username ctr_nr name cityname address client_id"},
    {"location_tartozas_lejart_client_filtered",
     "szamlak tartozas status fizhat username ctr_nr name cityname address client_id"},
    {"location_tartozas_lejart_client_short", "client_id tartozas fizhat"},
    {"inv_folyoszamla_egyenleg_ver1", "client_id egyenleg"},
    {"inv_view_client_isp", "client_id isp_name_id"},
    {"inv_view_location_isp", "location_id isp_name_id"},
};


// The default path leaves everything to the shared helper. With noRoutine the login uses the
// server's noRoutineUser instead, so the client library, the database name and the direct port
// have to be set here before Connect.
bool Connect(TMySQLConnection& conn, const TestDatabase& db, bool noRoutine = false) {
  if (!noRoutine) return test::ConnectTestDatabase(conn, db);
  if (!ClientLibraryLoaded()) LoadClientLibrary();
  const auto& f = TestServer();
  conn.SetDatabaseName(db.name());
  conn.SetDirectPort(f.port);
  return conn.Connect(f.host, f.noRoutineUser, f.noRoutinePassword, f.port, false);
}

// One database at the program's version for the suite; tests that change it
// put back what they changed.
class ProgramSchemaTest : public ::testing::Test {
 protected:
  // Runs once for the suite, as building the full schema is the expensive part. Without a server
  // db_ stays null, so SetUp has to stop at its server check before anything dereferences it.
  static void SetUpTestSuite() {
    if (!TestServer().available) return;
    db_ = new TestDatabase("dbupd");
    test::CreateProgramSchema(*db_);
  }
  // Deleting a null pointer does nothing, so this also holds when no server was there. The pointer
  // is cleared because the suite can be set up again in the same process, for example when tests
  // are repeated.
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  // googletest makes a new fixture object for each test, so conn is fresh every time while the
  // database behind db_ is not. Auditing is switched on because several tests count the statements
  // that arrive in ledvik_logs.
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    ASSERT_TRUE(Connect(conn, *db_));
    conn.SetAuditEnabled(true);
  }
  // Valid only after SetUp has passed its server check, since db_ is null otherwise.
  const TestDatabase& db() const { return *db_; }
  // Reads through the TestDatabase and not through conn, so conn.LastError() and anything bound to
  // conn's connection id stay out of it. A query that depends on CONNECTION_ID() has to go through
  // conn instead.
  QString Q(const QString& sql) const { return db_->Scalar(sql); }
  // Layout, routines, indexes and the rows the updates write, as one digest.
  QString Snapshot() const {
    // Every list has an ORDER BY, because GROUP_CONCAT promises no order and equal schemas could
    // otherwise give different digests. The IFNULL on column_default matters too: one NULL
    // argument makes the whole entry NULL, and GROUP_CONCAT would silently drop that column.
    // Counting ledvik_logs makes the digest change when a run only logs a statement and alters
    // nothing else.
    return Q("SELECT MD5(CONCAT_WS('|',"
             " (SELECT GROUP_CONCAT(table_name, column_name, column_type, IFNULL(column_default, '-'), is_nullable"
             "   ORDER BY table_name, ordinal_position) FROM information_schema.columns WHERE table_schema = DATABASE()),"
             " (SELECT GROUP_CONCAT(table_name, index_name, column_name ORDER BY table_name, index_name, seq_in_index)"
             "   FROM information_schema.statistics WHERE table_schema = DATABASE()),"
             " (SELECT GROUP_CONCAT(routine_name, MD5(routine_definition) ORDER BY routine_name)"
             "   FROM information_schema.routines WHERE routine_schema = DATABASE()),"
             " (SELECT GROUP_CONCAT(table_name, MD5(view_definition) ORDER BY table_name)"
             "   FROM information_schema.views WHERE table_schema = DATABASE()),"
             " (SELECT GROUP_CONCAT(trigger_name, MD5(action_statement) ORDER BY trigger_name)"
             "   FROM information_schema.triggers WHERE trigger_schema = DATABASE()),"
             " (SELECT GROUP_CONCAT(param_name, '=', param_value ORDER BY param_name) FROM settings),"
             " (SELECT GROUP_CONCAT(id, name, price, flag ORDER BY id) FROM inv_cache_extra_items),"
             " (SELECT COUNT(*) FROM ledvik_logs)))");
  }
  // Each call gives a new object on the test's connection, so nothing is carried from one run to
  // the next except what is stored in the database.
  TDBUpdates Updates(TDBUpdateOptions options = {}) { return TDBUpdates(conn, std::move(options)); }

  // Static because the suite's setup and teardown are static and run outside any fixture object.
  // It owns the database from SetUpTestSuite to TearDownTestSuite.
  static TestDatabase* db_;
  TMySQLConnection conn;
};
TestDatabase* ProgramSchemaTest::db_ = nullptr;

}  // namespace

// Compares the finished schema with the tables above and with literal expectations. The column
// check works one way: a listed column must exist, while an extra column in the database passes. A
// missing table gives an empty list, so each of its columns is reported by name. The checks on
// functions, column order and index columns are exact and fail on additions as well.
TEST_F(ProgramSchemaTest, HoldsEveryTableColumnViewRoutineAndTrigger) {
  // Column names as rows: no concatenation limit can hide one.
  auto columnsOf = [&](const char* table) {
    QStringList names;
    TRowList rows;
    // EXPECT is used because ASSERT returns from the enclosing function without a value, which a
    // lambda returning a list can't do. After a failed query the list is empty and the caller
    // reports every column as missing.
    EXPECT_TRUE(conn.SelectRows(&rows, TSql::Trusted(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                                    "WHERE table_schema = DATABASE() AND table_name = '%1'")
                                                         .arg(QLatin1String(table)))));
    for (const auto& r : rows) names << r->GetField(0)->AsString();
    return names;
  };
  for (const auto& [table, columns] : kTables) {
    const QStringList have = columnsOf(table);
    // The column names are one string separated by single spaces. A double space would produce an
    // empty name, which no table has, and the check would fail.
    for (const QString& c : QString::fromLatin1(columns).split(u' '))
      EXPECT_TRUE(have.contains(c)) << table << "." << c.toStdString();
  }
  for (const auto& [view, columns] : kViews) {
    // information_schema.columns lists the columns of views and of base tables alike, so the
    // column check below can't tell them apart. This count proves that the name belongs to a view.
    EXPECT_EQ(Q(QStringLiteral("SELECT COUNT(*) FROM information_schema.views WHERE table_schema = DATABASE() "
                               "AND table_name = '%1'")
                    .arg(QLatin1String(view))),
              "1")
        << view;
    const QStringList have = columnsOf(view);
    for (const QString& c : QString::fromLatin1(columns).split(u' '))
      EXPECT_TRUE(have.contains(c)) << view << "." << c.toStdString();
  }
  // An exact list: a step that adds or drops a stored function has to change this expectation too.
  // Procedures are not looked at.
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(routine_name ORDER BY routine_name) FROM information_schema.routines "
              "WHERE routine_schema = DATABASE() AND routine_type = 'FUNCTION'"),
            "DECODE_PAYMODE,getPackageAFA");
  EXPECT_EQ(Q("SELECT CONCAT(action_timing, ' ', event_manipulation, ' ', event_object_table) FROM "
              "information_schema.triggers WHERE trigger_schema = DATABASE() AND trigger_name = 'tulfiz_jovairas_BUPD'"),
            "BEFORE UPDATE tulfiz_jovairas");
  // Tables that steps made and dropped again.
  EXPECT_EQ(Q("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND table_name IN "
              "('inv_payin_pack', 'inv_payin_pack_invs', 'inv_header_items_cache', 'inv_main_header_cache')"),
            "0");
  // Types the steps leave behind, including the two FLOAT(9,2) that the
  // FLOAT(12,2) additions of a later step do not replace.
  struct Type { const char* table; const char* column; const char* type; };
  // column_type is the full type with length, precision, sign and enum values, so widening a
  // column or adding an enum value shows up here. If the column is missing the query returns no
  // row and the comparison fails as well.
  for (const Type& t : {Type{"inv_header_items", "netto", "float(12,2)"}, Type{"package_type", "price", "float(12,2)"},
                        Type{"package_type", "suspend_price", "float(9,2)"},
                        Type{"inv_main_header", "kerekites", "float(9,2)"},
                        Type{"inv_main_befizetes", "unique_id", "varchar(32)"},
                        Type{"inv_locations", "zipcode", "varchar(10)"},
                        Type{"inv_main_header", "serv_phone", "varchar(200)"},
                        Type{"ledvik_logs", "kind", "enum('sql','system','operation')"},
                        Type{"tulfiz_jovairas2", "kind", "enum('atutalas','bizonylat','atvezetes')"},
                        Type{"inv_restore_points", "work_flag", "enum('noop','backup','restore')"},
                        Type{"inv_main_header_bejovo", "engedelyezve", "int(2) unsigned"}}) {
    EXPECT_EQ(Q(QStringLiteral("SELECT column_type FROM information_schema.columns WHERE table_schema = DATABASE() "
                               "AND table_name = '%1' AND column_name = '%2'")
                    .arg(QLatin1String(t.table), QLatin1String(t.column))),
              QLatin1String(t.type))
        << t.table << "." << t.column;
  }
  // Pins the character set of a single text column, which the type check above can't see because
  // column_type doesn't contain it.
  EXPECT_EQ(Q("SELECT CONCAT(character_set_name, '/', collation_name) FROM information_schema.columns WHERE "
              "table_schema = DATABASE() AND table_name = 'inv_clients' AND column_name = 'extra_comment'"),
            "latin1/latin1_swedish_ci");
  // Lists all columns that stand after szamlaszam in their physical order. A column inserted
  // between them, or the same columns in another order, fails even though the name check above
  // would pass.
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM information_schema.columns "
              "WHERE table_schema = DATABASE() AND table_name = 'inv_main_header_bejovo' AND ordinal_position > "
              "(SELECT ordinal_position FROM information_schema.columns WHERE table_schema = DATABASE() "
              "AND table_name = 'inv_main_header_bejovo' AND column_name = 'szamlaszam')"),
            "engedelyezve,created_by,created_at,updated_by");
  struct Index { const char* table; const char* name; const char* unique; };
  // The statistics table has one row for each column of an index, so MIN folds a multi-column
  // index into one answer. non_unique is 0 for a unique index and 1 for an ordinary one; with no
  // such index MIN gives NULL, which matches neither.
  for (const Index& i : {Index{"inv_locations", "idx_inv_locations_unique_client_id", "0"},
                         Index{"logs", "idx_logs_client_id", "1"}, Index{"logs", "idx_logs_user_id", "1"},
                         Index{"logs", "idx_logs_package_id", "1"},
                         Index{"users_eula_agreement", "users_eula_agreement_user_id", "1"},
                         Index{"inv_cache_extra_items", "idx_inv_cache_extra_items_company_id", "1"},
                         Index{"inv_csop_befiz_grp", "sorszam_unique", "0"}})
    EXPECT_EQ(Q(QStringLiteral("SELECT MIN(non_unique) FROM information_schema.statistics WHERE table_schema = "
                               "DATABASE() AND table_name = '%1' AND index_name = '%2'")
                    .arg(QLatin1String(i.table), QLatin1String(i.name))),
              QLatin1String(i.unique))
        << i.name;
  // The columns the month's generation reads by, each the head of an index.
  for (const auto& [table, column] : {std::pair{"inv_kesedelmi_dijak", "client_id"}, std::pair{"inv_services", "inv_id"},
                                      std::pair{"inv_services_once", "location_id"},
                                      std::pair{"inv_cache_comments", "inv_cache_id"},
                                      std::pair{"locations_opts", "location_id"}})
    EXPECT_EQ(Q(QStringLiteral("SELECT COUNT(*) > 0 FROM information_schema.statistics WHERE table_schema = DATABASE() "
                               "AND table_name = '%1' AND column_name = '%2' AND seq_in_index = 1")
                    .arg(QLatin1String(table), QLatin1String(column))),
              "1")
        << table;
  // The indexes that hold every column the receivables list and its total read of their tables.
  for (const auto& [table, index, columns] :
       {std::tuple{"inv_header_items", "inv_id", "inv_id,afakulcs,netto,afaosszeg"},
        std::tuple{"inv_main_extra", "idx_inv_main_extra_paid", "inv_main_id,payed_in,print_count,print_max"},
        std::tuple{"inv_main_header", "idx_inv_main_header_open_issued", "inv_type,storno,stornozott,omit,keltdatum,sum"},
        std::tuple{"inv_main_header", "idx_inv_main_header_open_served",
                   "inv_type,storno,stornozott,omit,szolgdatum,sum"}})
    EXPECT_EQ(Q(QStringLiteral("SELECT GROUP_CONCAT(column_name ORDER BY seq_in_index) FROM information_schema.statistics "
                               "WHERE table_schema = DATABASE() AND table_name = '%1' AND index_name = '%2'")
                    .arg(QLatin1String(table), QLatin1String(index))),
              QLatin1String(columns))
        << index;
  // Every marker, the defaults and the first-start rows.
  EXPECT_EQ(Q("SELECT COUNT(*) FROM settings WHERE param_name LIKE 'ledvik\\_sql\\_%'"), "77");
  // The marker count above takes each underscore literally because of the backslash; a bare
  // underscore in LIKE matches any character. The year here comes from the real clock, since the
  // suite's schema is built without a fixed date, unlike the rollover test further down.
  EXPECT_EQ(Q("SELECT param_value FROM settings WHERE param_name = 'inv_year'"), QString::number(QDate::currentDate().year()));
  // The comparison is made in C++, so the trailing space of the stored text counts.
  EXPECT_EQ(Q("SELECT param_value FROM settings WHERE param_name = 'SzolgSumText'"),
            "E számlán kívül fennálló tartozás: ");
  EXPECT_TRUE(Q("SELECT param_value FROM settings WHERE param_name = 'tavszamla_text'").contains("[tavszamla_token]"));
  EXPECT_EQ(Q("SELECT COUNT(*) FROM core_files WHERE file_sname = 'version'"), "1");
}

// information_schema still lists a view whose tables or columns have gone, and only a SELECT makes
// the server resolve them. An empty result is fine; what counts is that the statement runs. LIMIT
// 1 keeps it small.
TEST_F(ProgramSchemaTest, EveryViewCanBeSelected) {
  for (const auto& [view, columns] : kViews) {
    TRowList rows;
    EXPECT_TRUE(conn.SelectRows(&rows, TSql::Trusted(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(QLatin1String(view)))))
        << view << ": " << conn.LastError().toStdString();
  }
}

// The suite's setup has already applied the steps, so this run should find each marker and skip.
// Since the digest includes the number of log rows, a step that rewrote the same values through an
// audited statement would be noticed too.
TEST_F(ProgramSchemaTest, SecondRunChangesNothing) {
  // Created before the run so that it is in place when a message box would open.
  MessageBoxRecorder boxes;
  const QString before = Snapshot();
  TDBUpdates updates = Updates();
  EXPECT_TRUE(updates.ApplyAll());
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(boxes.Boxes().empty());
  // Asked of the same object after ApplyAll, and it must give the text even though this run had no
  // step left to do.
  EXPECT_TRUE(updates.TavszamlaText().contains("Tisztelt Ügyfelünk!"));
}

// Shows that the marker alone decides whether a step runs, not the state of the schema. Steps 54
// and 62 lose both their result and their marker and are restored. Step 60 loses only its table,
// so the run leaves the table missing, and the end of the test puts it back by hand.
TEST_F(ProgramSchemaTest, ADeletedMarkerRerunsItsStepAndAPresentOneSkipsIt) {
  struct Case {
    int step;
    bool deleteMarker;
    const char* damage;
    const char* probe;
    const char* after;
  };
  // The probe is a query run after ApplyAll and the last field is its expected answer. For step 60
  // that answer is 0: the table stays dropped because the marker claims the step is done.
  const Case cases[] = {
      {54, true, "DELETE FROM settings WHERE param_name = 'company'",
       "SELECT param_value FROM settings WHERE param_name = 'company'", "1"},
      {62, true, "ALTER TABLE inv_main_header_bejovo DROP updated_by",
       "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE() "
       "AND table_name = 'inv_main_header_bejovo' AND column_name = 'updated_by'",
       "1"},
      {60, false, "DROP TABLE bejovo_torzsadatok",
       "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() "
       "AND table_name = 'bejovo_torzsadatok'",
       "0"},
  };
  // All the damage is done before one single run, so the three cases also show that repairing one
  // step doesn't touch the others.
  for (const Case& c : cases) {
    db().Exec(QLatin1String(c.damage));
    if (c.deleteMarker)
      db().Exec(QStringLiteral("DELETE FROM settings WHERE param_name = '%1'").arg(TDBUpdates::MarkerName(c.step)));
  }
  EXPECT_TRUE(Updates().ApplyAll());
  // In each case the marker must read 1 at the end, whether the step was run again and wrote it or
  // it had never been removed.
  for (const Case& c : cases) {
    EXPECT_EQ(Q(QLatin1String(c.probe)), QLatin1String(c.after)) << c.step;
    EXPECT_EQ(Q(QStringLiteral("SELECT param_value FROM settings WHERE param_name = '%1'")
                    .arg(TDBUpdates::MarkerName(c.step))),
              "1")
        << c.step;
  }
  Updates().RunStep(60);  // nothing: its marker is there
  // With the marker gone the next call really runs the step. The row count of 0 then proves that
  // the table exists, because the query would fail on a missing one, and later tests get their
  // table back.
  db().Exec("DELETE FROM settings WHERE param_name = 'ledvik_sql_60'");
  Updates().RunStep(60);
  EXPECT_EQ(Q("SELECT COUNT(*) FROM bejovo_torzsadatok"), "0");
}

// The flag identifies a special item, not its name or price. The first check pins the items made
// by the updates; the rest shows that a second call fills gaps only and leaves existing rows as
// the user edited them.
TEST_F(ProgramSchemaTest, SpecialExtraItemsAreMadeOnceAndKeptAsEdited) {
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(flag, ':', name, ':', mertekegyseg, ':', naposithato ORDER BY flag SEPARATOR '|') "
              "FROM inv_cache_extra_items"),
            "2:Visszakapcsolási díj:db:0|5:VOIP telefon díj:db:0|6:VOIP telefon adó:db:0|"
            "7:VOIP szolgáltatás díja:db:0|8:Normál szám használati díj:db:0|9:Fizetési felszólítás díja:db:0|"
            "10:Fizetési mód kedvezmény:hó:1|11:Fizetési mód díja:hó:1|12:Számlázási mód kedvezménye:hó:1|"
            "13:Számlázási mód díja:hó:1|14:Többhavi számlázás kedvezménye:hó:0|15:Többhavi számlázás díja:hó:0");
  // One item is edited and another deleted, and SzolgAFA is set, so the next call has one row to
  // leave alone, one to recreate and a rate to pick up.
  db().Exec("UPDATE inv_cache_extra_items SET name = 'Saját név', price = 990 WHERE flag = 2");
  db().Exec("DELETE FROM inv_cache_extra_items WHERE flag = 9");
  db().Exec("REPLACE INTO settings (param_name, param_value) VALUES ('SzolgAFA', '27')");
  Updates().EnsureSpecialExtraItems();
  EXPECT_EQ(Q("SELECT CONCAT(name, '/', price) FROM inv_cache_extra_items WHERE flag = 2"), "Saját név/990.00");
  // The recreated item takes its afakulcs from SzolgAFA, here 27, and starts with an empty kod and
  // price 0. COUNT is part of the answer so that a second row with the same flag would show as 2;
  // with one row the MAX calls just return its values.
  EXPECT_EQ(Q("SELECT CONCAT(COUNT(*), '/', MAX(name), '/', MAX(afakulcs), '/', MAX(kod), '/', MAX(price)) "
              "FROM inv_cache_extra_items WHERE flag = 9"),
            "1/Fizetési felszólítás díja/27//0.00");
  // Removed again so that items made in later tests don't pick up this rate.
  db().Exec("DELETE FROM settings WHERE param_name = 'SzolgAFA'");
}

// Checks both functions against tables of input and answer, in the form they have after the last
// step. An earlier form of DECODE_PAYMODE, with other meanings for 6 and 7, has its own test
// further down.
TEST_F(ProgramSchemaTest, StoredFunctionsAnswerTheirValueTables) {
  struct Pay { int kp; int paymode; const char* word; };
  // A first argument of 1 wins over the pay mode, so (1, 0) and (1, 9) both give cash. With 0 the
  // mode decides, and modes without a word, here 4 and 8, give NULL, which IFNULL turns into text
  // that can be compared.
  for (const Pay& p : {Pay{1, 0, "készpénz"}, Pay{1, 9, "készpénz"}, Pay{0, 0, "átutalás"}, Pay{0, 1, "csekk"},
                       Pay{0, 2, "készpénz"}, Pay{0, 3, "csop. besz"}, Pay{0, 6, "kompenzáció"},
                       Pay{0, 7, "összevezetés"}, Pay{0, 4, "NULL"}, Pay{0, 8, "NULL"}})
    EXPECT_EQ(Q(QStringLiteral("SELECT IFNULL(DECODE_PAYMODE(%1, %2), 'NULL')").arg(p.kp).arg(p.paymode)),
              QString::fromUtf8(p.word))
        << p.kp << "/" << p.paymode;

  // Three packages with rates 5, 27 and 0. Only the 5 is expected to change with the year, so the
  // other two show that a rate is otherwise passed on as stored.
  db().Exec("INSERT INTO package_type (package_id, package_name, afa) VALUES (901, 'net', 5), (902, 'tv', 27), "
            "(903, 'free', 0)");
  // One invoice is dated 2018 and the other 2017, so that either the item's start or the invoice's
  // date can be the earlier of the two.
  db().Exec("INSERT INTO inv_cache (id, inv_keltez) VALUES (901, '2018-01-05'), (902, '2017-03-01')");
  struct Item { int id; int cache; int package; int discount; int correction; const char* start; const char* rate; };
  // For a package at 5 the earlier year gives 27 for 2016, 18 for 2017 and 5 for 2018. Item 1
  // starts in 2016 on a 2018 invoice and gets 27; item 4 starts in 2019 on a 2017 invoice and gets
  // 18. Item 8 has a package at 0, but its discount package is at 5 and it starts in 2016, so the
  // answer is 27: the year rule applies to the package finally chosen.
  const Item items[] = {
      {1, 901, 901, 0, 0, "2016-12-01", "27"},  // the earlier year decides: the item's
      {2, 901, 901, 0, 0, "2017-06-01", "18"},
      {3, 901, 901, 0, 0, "2018-01-01", "5"},
      {4, 902, 901, 0, 0, "2019-01-01", "18"},  // ... or the invoice's
      {5, 901, 902, 0, 0, "2016-01-01", "27"},  // other rates as they are
      {6, 901, 902, 903, 901, "2018-01-01", "0"},  // discount package first
      {7, 901, 902, 0, 903, "2018-01-01", "0"},    // then the correction package
      {8, 901, 903, 901, 0, "2016-05-01", "27"},
  };
  // A discount or correction id of 0 stands for none. The item ids are moved up by 900 so that the
  // cleanup can delete everything above 900.
  for (const Item& i : items)
    db().Exec(QStringLiteral("INSERT INTO inv_cache_items (id, inv_cache_id, package_id, discount_package_id, "
                             "correction_package_id, item_start) VALUES (%1, %2, %3, %4, %5, '%6')")
                  .arg(i.id + 900)
                  .arg(i.cache)
                  .arg(i.package)
                  .arg(i.discount)
                  .arg(i.correction)
                  .arg(QLatin1String(i.start)));
  for (const Item& i : items)
    EXPECT_EQ(Q(QStringLiteral("SELECT getPackageAFA(%1)").arg(i.id + 900)), QLatin1String(i.rate)) << i.id;
  // An unknown item gives NULL and not 0, because 0 is a real rate, as items 6 and 7 show.
  EXPECT_EQ(Q("SELECT IFNULL(getPackageAFA(123456), 'NULL')"), "NULL");
  db().Exec("DELETE FROM inv_cache_items WHERE id > 900; DELETE FROM inv_cache WHERE id > 900; "
            "DELETE FROM package_type WHERE package_id > 900");
}

// The BEFORE UPDATE trigger on tulfiz_jovairas copies the old row to tulfiz_jovairas2, so each
// update adds the state it replaces. Two updates leave marked:1000 and inprogress:1000. The last
// state, done with 900, is not in the history, because neither the insert nor the delete adds a
// row.
TEST_F(ProgramSchemaTest, CreditHistoryKeepsEveryEarlierState) {
  db().Exec("INSERT INTO tulfiz_jovairas (id, tulfiz_id, value, status) VALUES (77, 5, 1000, 'marked')");
  db().Exec("UPDATE tulfiz_jovairas SET status = 'inprogress' WHERE id = 77");
  db().Exec("UPDATE tulfiz_jovairas SET status = 'done', value = 900 WHERE id = 77");
  db().Exec("DELETE FROM tulfiz_jovairas WHERE id = 77");
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(status, ':', value ORDER BY id2) FROM tulfiz_jovairas2 WHERE id = 77"),
            "marked:1000,inprogress:1000");
}

// The expected numbers weigh the three parts by 10000, 100 and 1: 8.46.0 is 8*10000 + 46*100 + 0 =
// 84600. Missing parts count as 0, a part that isn't a number also counts as 0, a leading product
// name is ignored and so is a fourth part. An empty text gives 0, which is below every real
// version.
TEST(VersionGate, ReadsDottedVersionsAsNumbers) {
  struct Case { const char* version; qint64 number; };
  for (const Case& c : {Case{"8.46.0", 84600}, Case{"8.46", 84600}, Case{"8.5", 80500}, Case{"1.0.0", 10000},
                        Case{"LedVIK 8.46.0", 84600}, Case{"8.x.1", 80001}, Case{"", 0}, Case{"9", 90000},
                        Case{"8.46.0.12", 84600}})
    EXPECT_EQ(VersionToNumber(QLatin1String(c.version)), c.number) << c.version;
  // The order is -1, 0 or 1. The pair 8.5 and 8.46.0 is the reason for comparing numbers: 5 is
  // less than 46, while a text comparison would put 8.5 last.
  struct Order { const char* a; const char* b; int order; };
  for (const Order& o : {Order{"8.46.0", "8.46", 0}, Order{"8.5", "8.46.0", -1}, Order{"8.46.0", "9.0", -1},
                         Order{"9.0", "8.46.0", 1}, Order{"LedVIK 8.46.0", "8.46.0", 0}, Order{"8.46.1", "8.46.0", 1}})
    EXPECT_EQ(CompareVersions(QLatin1String(o.a), QLatin1String(o.b)), o.order) << o.a << " vs " << o.b;
}

// Follows one stored version through a series of logins. Each call depends on what the one before
// it left in settings, so the order matters: no row, then 8.46.0, then the same again, then an
// older program, then 8.47.0.
TEST_F(ProgramSchemaTest, VersionGateRecordsNewerAndRefusesOlderPrograms) {
  db().Exec("DELETE FROM settings WHERE param_name = 'ledvik_version'");
  // Without a stored row the database counts as 1.0.0, so any current program is newer and may
  // record itself.
  EXPECT_EQ(GetDatabaseVersion(conn), "1.0.0");
  EXPECT_TRUE(TestLoginVersion(conn, "8.46.0"));
  EXPECT_EQ(Q("SELECT param_value FROM settings WHERE param_name = 'ledvik_version'"), "8.46.0");
  // The number of log rows is taken after the first version was written, so a write during the
  // next, equal login would show as a difference.
  const QString logs = Q("SELECT COUNT(*) FROM ledvik_logs");
  EXPECT_TRUE(TestLoginVersion(conn, "8.46"));  // equal: passes without writing
  EXPECT_EQ(Q("SELECT COUNT(*) FROM ledvik_logs"), logs);
  EXPECT_FALSE(TestLoginVersion(conn, "8.5.0"));
  EXPECT_TRUE(TestLoginVersion(conn, "8.47.0"));
  // GROUP_CONCAT has no LIMIT to hide behind: if the newer version had been inserted next to the
  // old one, the answer would hold both.
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(param_value) FROM settings WHERE param_name = 'ledvik_version'"), "8.47.0");
  // The program's own version is refused because the database now says 8.47.0. This holds only
  // while GetProgramVersion() is below that number, so the number used in this test has to stay
  // ahead of the program.
  EXPECT_FALSE(TestLoginVersion(conn, GetProgramVersion()));
  db().Exec("DELETE FROM settings WHERE param_name = 'ledvik_version'");
}

namespace {

// The base tables plus the few steps a test needs (run one by one; a step's
// marker makes a second call a no-op), one database for the suite.
class StepTest : public ::testing::Test {
 protected:
  // Only the base tables are built, without any update step, so each test starts the steps it
  // needs by itself and can see what a single step does.
  static void SetUpTestSuite() {
    if (!TestServer().available) return;
    db_ = new TestDatabase("dbstep");
    test::CreateBaseSchema(*db_);
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  // Copies the suite's pointer into db so that the tests read like those with a database of their
  // own. The fixture owns it only through db_, and db must not be deleted.
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    db = db_;
    ASSERT_TRUE(Connect(conn, *db));
    conn.SetAuditEnabled(true);
  }
  QString Q(const QString& sql) const { return db->Scalar(sql); }
  static TestDatabase* db_;
  TestDatabase* db = nullptr;
  TMySQLConnection conn;
};
TestDatabase* StepTest::db_ = nullptr;

}  // namespace

// Runs the year check for the ways a stored year can relate to the current one. Only an older year
// asks the question. Yes resets the counters and moves the year on, No changes nothing and tells
// the caller to stop, and a missing, equal or later year goes on without a box.
TEST_F(StepTest, InvoiceYearRollover) {
  TDBUpdates(conn).RunStep(39);  // the companies and their counters
  struct Case {
    const char* name;
    const char* stored;  // nullptr: no inv_year row
    bool answer;
    bool goesOn;
    const char* yearAfter;
    const char* countersAfter;
    int boxes;
  };
  // The counters are listed as invoice_id_gen, invoice_kp_id_gen, invoice_kp_ki_id_gen and the
  // company's counter. On Yes the first three go from 7, 3, 2 to 0, but the company's goes from 40
  // to its own serv_inv_id_start, 10. A first start records 2027 and keeps the counters. With a
  // stored 2028 the year isn't set back.
  const Case cases[] = {
      {"first start", nullptr, false, true, "2027", "7,3,2,40", 0},
      {"last year, Yes", "2026", true, true, "2027", "0,0,0,10", 2},
      {"last year, No", "2026", false, false, "2026", "7,3,2,40", 1},
      {"clock behind", "2028", true, true, "2028", "7,3,2,40", 0},
      {"this year", "2027", true, true, "2027", "7,3,2,40", 0},
  };
  for (const Case& c : cases) {
    // Every case starts from the same counters, as the case before may have reset them. Exactly
    // one company is inserted because the check below reads its counter in a scalar subquery,
    // which fails on more than one row.
    db->Exec("DELETE FROM settings WHERE param_name IN ('inv_year', 'invoice_id_gen', 'invoice_kp_id_gen', "
             "'invoice_kp_ki_id_gen'); DELETE FROM inv_companies; "
             "INSERT INTO settings (param_name, param_value) VALUES ('invoice_id_gen', '7'), "
             "('invoice_kp_id_gen', '3'), ('invoice_kp_ki_id_gen', '2'); "
             "INSERT INTO inv_companies (serv_inv_id_counter, serv_inv_id_start) VALUES (40, 10)");
    if (c.stored)
      db->Exec(QStringLiteral("INSERT INTO settings (param_name, param_value) VALUES ('inv_year', '%1')")
                   .arg(QLatin1String(c.stored)));
    // The recorder gives the case's answer to the question. In cases without a box the answer is
    // never used, so its value there means nothing.
    MessageBoxRecorder boxes({c.answer});
    TDBUpdateOptions options;
    // A fixed date in place of the real clock, so the cases stay last year, this year and next
    // year whenever the test runs.
    options.today = [] { return QDate(2027, 1, 2); };
    TDBUpdates updates(conn, options);
    EXPECT_EQ(updates.CheckInvoiceYear(), c.goesOn) << c.name;
    // Declining is an ordinary end and not an error, so the code stays 0 even when the check says
    // not to go on. The failing step in the test without routines sets 1 instead.
    EXPECT_EQ(updates.ExitCode(), 0) << c.name;
    EXPECT_EQ(Q("SELECT GROUP_CONCAT(param_value) FROM settings WHERE param_name = 'inv_year'"),
              QLatin1String(c.yearAfter))
        << c.name;
    // CONCAT_WS leaves out NULL values, so a setting that disappeared would give a shorter list
    // and not match.
    EXPECT_EQ(Q("SELECT CONCAT_WS(',', (SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'), "
                "(SELECT param_value FROM settings WHERE param_name = 'invoice_kp_id_gen'), "
                "(SELECT param_value FROM settings WHERE param_name = 'invoice_kp_ki_id_gen'), "
                "(SELECT serv_inv_id_counter FROM inv_companies))"),
              QLatin1String(c.countersAfter))
        << c.name;
    // ASSERT, because the checks below index into the recorded boxes and would read past the end
    // if one were missing.
    ASSERT_EQ(static_cast<int>(boxes.Boxes().size()), c.boxes) << c.name;
    if (c.boxes > 0) {
      EXPECT_EQ(boxes.Boxes()[0].kind, BoxKind::Question);
      EXPECT_EQ(boxes.Boxes()[0].text,
                "Új számlázási év indult (2027), kívánja a számlaszámokhoz tartozó számlálókat nullázni?\r\n\r\n"
                "Amennyiben IGEN, a számlázó a továbbiakban a(z) 2027/000001, illetve p2027/000001 számozással fogja "
                "kezdeni a számlák kiállítását.\r\nHa NEM kívánja nullázni a számlálókat, akkor a program kilép.\r\n");
    }
    if (c.boxes > 1) {
      // The second box appears only after the reset, so two boxes are the full Yes path and one
      // box is the No path.
      EXPECT_EQ(boxes.Boxes()[1].text, "A számlálók nullázva lettek, a következő számlaszámok ezek lesznek: "
                                       "2027/000001, illetve p2027/000001.");
    }
  }
}

// The reset has to happen once per year even if two workstations ask at the same time. The second
// call finds the year already moved to 2027, changes nothing and returns false. A second reset
// would hand out the new year's first numbers again.
TEST_F(StepTest, TwoOperatorsAnsweringYesResetOnce) {
  // Repeated here so that the test also works when it is run alone; after the rollover test the
  // marker makes it do nothing.
  TDBUpdates(conn).RunStep(39);
  db->Exec("REPLACE INTO settings (param_name, param_value) VALUES ('inv_year', '2026'); "
           "UPDATE settings SET param_value = '9' WHERE param_name = 'invoice_id_gen'");
  // A second connection stands for the other workstation, so the two calls share nothing but the
  // database.
  TMySQLConnection other;
  ASSERT_TRUE(Connect(other, *db));
  TDBUpdates first(conn);
  TDBUpdates second(other);
  // Both showed the question; the first Yes resets, invoices of the new year
  // are numbered, then the second Yes arrives.
  db->Exec("TRUNCATE ledvik_logs");
  EXPECT_TRUE(first.ResetInvoiceCounters(2027));
  // Expects the change of year to be logged exactly once. The doubled quotes inside the pattern
  // stand for single quotes in the logged statement. The log was emptied just before, so earlier
  // resets don't count.
  EXPECT_EQ(Q("SELECT COUNT(*) FROM ledvik_logs WHERE kind = 'sql' AND data LIKE 'UPDATE settings SET param_value = "
              "''2027'' WHERE param_name = ''inv_year''%'"),
            "1");
  // Stands for invoices issued between the two answers. If the second call reset the counter, this
  // 5 would become 0.
  db->Exec("UPDATE settings SET param_value = '5' WHERE param_name = 'invoice_id_gen'");
  EXPECT_FALSE(second.ResetInvoiceCounters(2027));
  EXPECT_EQ(Q("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"), "5");
  EXPECT_EQ(Q("SELECT param_value FROM settings WHERE param_name = 'inv_year'"), "2027");
}

// Steps 64 and 65 may run only when isp_name_id is 0. With another value they are skipped without
// a marker, so they stay pending and are done by the first run after the setting returns to 0.
// Writing the marker while waiting would lose them for good.
TEST_F(ProgramSchemaTest, PerProviderStepsWaitWhileTheDatabaseIsShared) {
  db().Exec("DELETE FROM settings WHERE param_name IN ('ledvik_sql_64', 'ledvik_sql_65');"
            "UPDATE settings SET param_value = '5' WHERE param_name = 'isp_name_id';"
            "INSERT INTO package_type (package_id, afa) VALUES (951, 18), (952, 27)");
  // Two runs, to show that waiting is a lasting state: the second must neither do the steps nor
  // mark them as done. ApplyAll still reports success, so waiting steps don't hold up a start.
  for (int run = 0; run < 2; ++run) EXPECT_TRUE(Updates().ApplyAll());
  EXPECT_EQ(Q("SELECT COUNT(*) FROM settings WHERE param_name IN ('ledvik_sql_64', 'ledvik_sql_65')"), "0");
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(afa ORDER BY package_id) FROM package_type WHERE package_id > 950"), "18,27");
  db().Exec("UPDATE settings SET param_value = '0' WHERE param_name = 'isp_name_id'");
  // Now both steps run and are marked. The package at 18 goes to 5, while the one at 27 keeps its
  // rate.
  EXPECT_TRUE(Updates().ApplyAll());
  EXPECT_EQ(Q("SELECT COUNT(*) FROM settings WHERE param_name IN ('ledvik_sql_64', 'ledvik_sql_65')"), "2");
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(afa ORDER BY package_id) FROM package_type WHERE package_id > 950"), "5,27");
  db().Exec("DELETE FROM package_type WHERE package_id > 950");
}

// Step 46 adds Y to a group's rights. Of these five groups only ABX gets it and becomes ABXY. Case
// matters, so ABx gains nothing, AB lacks the X, and XY isn't given a second Y.
TEST_F(ProgramSchemaTest, IssuingRightGoesToFullInvoicingGroupsOnly) {
  db().Exec("INSERT INTO groups (group_id, group_rights) VALUES (1, 'ABX'), (2, 'ABx'), (3, 'XY'), (4, 'Xy'), (5, 'AB');"
            "DELETE FROM settings WHERE param_name = 'ledvik_sql_46'");
  // The marker was deleted just above; the suite's setup has already run this step and the call
  // would otherwise do nothing.
  Updates().RunStep(46);
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(group_rights ORDER BY group_id) FROM groups"), "ABXY,ABx,XY,Xy,AB");
  db().Exec("DELETE FROM groups");
}

// In local mode step 27 replaces plain passwords with encrypted ones. The test proves both sides:
// the password can be read back with the key phrase, and the logged statement doesn't contain the
// phrase.
TEST_F(ProgramSchemaTest, LocalModePasswordEncryptionKeepsTheKeyPhraseOutOfTheAudit) {
  db().Exec("INSERT INTO users (user_id, username, password) VALUES (901, 'anna', 'jelszo1');"
            "DELETE FROM settings WHERE param_name = 'ledvik_sql_27'");
  TDBUpdateOptions options;
  options.localMode = true;
  options.keyPhrase = "titkos-kulcs-42";
  Updates(options).RunStep(27);
  // The key is the SHA-512 hash of the phrase, not the phrase itself. With a wrong key AES_DECRYPT
  // normally gives NULL, which makes the whole CONCAT NULL and fails the check. The leading 1 is
  // encoded_pass, which marks the row as encrypted.
  EXPECT_EQ(Q("SELECT CONCAT(encoded_pass, ':', AES_DECRYPT(password, SHA2('titkos-kulcs-42', 512))) FROM users "
              "WHERE user_id = 901"),
            "1:jelszo1");
  // This count has to come first in meaning: it shows that the encrypting statement did reach the
  // log. Without it the zero below would also be met by a log that recorded nothing.
  EXPECT_EQ(Q("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE '%AES_ENCRYPT%'"), "1");
  EXPECT_EQ(Q("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE '%titkos-kulcs%'"), "0");
  db().Exec("DELETE FROM users WHERE user_id = 901");
}

// Step 23 alone creates a form in which 6 means összevezetés and 7 has no word. In the finished
// schema 6 is kompenzáció and 7 is összevezetés, as the value table above expects, so a later step
// must replace the function.
TEST_F(StepTest, FirstFormOfThePayModeFunction) {
  TDBUpdates(conn).RunStep(23);
  EXPECT_EQ(Q("SELECT CONCAT_WS(',', DECODE_PAYMODE(0, 6), IFNULL(DECODE_PAYMODE(0, 7), 'NULL'), DECODE_PAYMODE(1, 3))"),
            "összevezetés,NULL,készpénz");
}

// Connects as a user for whom step 23 fails. The first run shows one error box, returns false and
// sets exit code 1, yet it stores the marker, so the next start gets past the step. The database
// is the test's own, since the unusual login and the hand-written markers would spoil a shared
// one.
TEST(DBUpdatesWithoutRoutines, StepTwentyThreeEndsTheProgramOnceThenPasses) {
  LEDVIK_REQUIRE_TEST_SERVER();
  TestDatabase db("dbnoroutine");
  test::CreateBaseSchema(db);
  // Only step 23 is of interest here; the others count as done.
  QStringList markers;
  // Marks all steps but 23 as done. The loop runs to kStepCount, so steps added later are covered
  // without a change here.
  for (int step = 1; step <= TDBUpdates::kStepCount; ++step)
    if (step != 23) markers << QStringLiteral("('%1', '1')").arg(TDBUpdates::MarkerName(step));
  db.Exec("INSERT INTO settings (param_name, param_value) VALUES " + markers.join(u','));
  TMySQLConnection conn;
  ASSERT_TRUE(Connect(conn, db, true));
  MessageBoxRecorder boxes;
  TDBUpdateOptions options;
  options.supportPhone = "+36 1 555 0100";
  TDBUpdates updates(conn, options);
  EXPECT_FALSE(updates.ApplyAll());
  EXPECT_EQ(updates.ExitCode(), 1);
  // Checked with ASSERT because the first box is read right after it.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].kind, BoxKind::Error);
  // The phone number in brackets comes from the options set above, so the text shows that the
  // option reaches the user.
  EXPECT_EQ(boxes.Boxes()[0].text,
            "A LedVIK elindulásához beavatkozásra van szükség, kérjük hívja az ügyfélszolgálatot! (+36 1 555 0100)\r\n"
            "(HIBA: M_PROC_UPGRADE)\r\n");
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM settings WHERE param_name = 'ledvik_sql_23'"), "1");
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM settings WHERE param_name = 'inv_year'"), "0");  // the run stopped

  boxes.Clear();
  // A new object with default options stands for the next program start. Every step is marked now,
  // so the run gets as far as the year check, which writes the inv_year row that the first run
  // never reached.
  TDBUpdates next(conn);
  EXPECT_TRUE(next.ApplyAll());
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM settings WHERE param_name = 'inv_year'"), "1");
}

// Loads a small set of invoices, payments and credits for clients 801 to 803 and checks each
// report view against sums that can be worked out by hand. The later parts change settings and
// helper rows step by step, so their order matters. The ids lie above 800 for the cleanup at the
// end.
TEST_F(ProgramSchemaTest, ReportViewsComputeDebtsAndOverdueGroups) {
  // Dates far from today, so the views' NOW() decides the same way every day.
  db().Exec(
      "INSERT INTO city_db (city_id, city_zip, city_name) VALUES (801, '1111', 'Budapest');"
      "INSERT INTO clients (id, name, city_id, address, client_status) VALUES (801, 'Anna', 801, 'Fo u. 1', 'active'),"
      " (802, 'Béla', 801, 'Kis u. 2', 'active'), (803, 'Cecil', 801, '', 'deleted');"
      "INSERT INTO locations (location_id, client_id, ctr_nr, username, status, package_id, last_date) VALUES"
      " (801, 801, 'C801', 'anna', 'installed', 5, '2020-01-01 10:00:00'), (802, 802, 'C802', 'bela', 'installed', 6,"
      " '2020-01-01 10:00:00');"
      "INSERT INTO locations2 (location_no, client_id, package_id, status, last_date) VALUES"
      " (801, 801, 4, 'suspend', '2019-06-01 00:00:00'), (801, 801, NULL, 'x', '2019-05-01 00:00:00');"
      "INSERT INTO inv_main_header (inv_id, inv_nr, keltdatum, fizhatdatum, sum, befiz_azon, location_id, storno,"
      " korrekcios) VALUES (801, 1, '2020-01-05', '2020-01-20', 1000, 801, 801, 0, 0),"
      " (802, 2, '2020-02-05', '2020-02-20', 500, 801, 801, 0, 0), (803, 3, '2020-02-05', '2020-02-20', 700, 801, 801,"
      " 1, 0), (804, 4, '2020-03-01', '2099-01-01', 300, 802, 802, 0, 0),"
      " (805, 5, '2020-01-01', '2020-01-01', 200, 802, 802, 0, 1);"
      "INSERT INTO inv_main_extra (inv_main_id, payed_in) VALUES (801, 400), (802, 0), (803, 0), (804, 0), (805, 0);"
      "INSERT INTO client_info (client_id, client_brought) VALUES (801, 50);"
      "INSERT INTO inv_main_tulfizetes (client_id, tulfiz_value, tulfiz_dec) VALUES (801, 100, 30);"
      "INSERT INTO locations_opts (location_id, isp_name_id) VALUES (801, 3), (802, 4)");
  // Limits the queries to the two locations of this test, as the views run over whole tables that
  // other tests also use.
  const QString mine = QStringLiteral(" WHERE location_id IN (801, 802)");
  // Location 801 owes 1000 - 400 = 600 on its first invoice and 500 on the second, 1100 together;
  // the third, 700, is left out because storno is 1. Location 802 owes 300 + 200 = 500, the
  // correcting invoice included. The date is the latest due date of the unpaid invoices.
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(location_id, ':', tartozas, ':', fizhat ORDER BY location_id) FROM "
              "location_tartozas" + mine),
            "801:1100:2020-02-20,802:500:2099-01-01");
  // One row per open invoice, so number 3, the cancelled one, is missing. The year follows the
  // issue date and not the due date: invoice 4 was issued in 2020, is due in 2099 and is listed
  // under 2020.
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(inv_nr, ':', tartozas, ':', ev, ':', client_id ORDER BY inv_nr) FROM "
              "location_tartozas_advanced" + mine),
            "1:600:2020:801,2:500:2020:801,4:300:2020:802,5:200:2020:802");
  // Location 801 has three stored states, one in locations and two in locations2, and the view is
  // expected to give two of them.
  EXPECT_EQ(Q("SELECT COUNT(*) FROM inv_locationflow_view WHERE location_id = 801"), "2");

  struct Overdue { const char* settings; const char* contracts; };
  // The single row expected for client 801: both invoice numbers as year and six digits, the debt
  // of 1100 and then the contract's data. The date here is the earliest due date, 2020-01-20,
  // whereas location_tartozas gives the latest.
  const QString overdueRow = "2020/000001,2020/000002|1100|installed|2020-01-20|anna|C801|Anna|1111 Budapest|Fo u. 1|801";
  // The first field is the VALUES part of an insert, or empty to leave both settings out and test
  // the defaults. The debt must exceed notice_outdate_limit: with 1100 the debt of 1100 isn't
  // listed, with 1099 it is. A wait of 400000 reaches so far back that even the 2020 invoices
  // aren't overdue.
  for (const Overdue& o : {Overdue{"", "row"}, Overdue{"('notice_outdate_wait', '-1')", "row"},
                           Overdue{"('notice_outdate_wait', '400000')", ""},
                           Overdue{"('notice_outdate_limit', '1100')", ""},
                           Overdue{"('notice_outdate_limit', '1099')", "row"}}) {
    // Each case starts without either setting, so a value from the case before can't decide the
    // next one.
    db().Exec("DELETE FROM settings WHERE param_name IN ('notice_outdate_wait', 'notice_outdate_limit')");
    if (*o.settings) db().Exec(QStringLiteral("INSERT INTO settings (param_name, param_value) VALUES %1").arg(o.settings));
    // Both sides are turned into std::string so that a failure prints readable text. When the view
    // has no row, GROUP_CONCAT gives NULL, which is compared with the empty string here.
    EXPECT_EQ(Q("SELECT GROUP_CONCAT(CONCAT_WS('|', szamlak, tartozas, status, fizhat, username, ctr_nr, name, "
                "cityname, address, client_id)) FROM location_tartozas_lejart WHERE client_id IN (801, 802)")
                  .toStdString(),
              (*o.contracts ? overdueRow : QString()).toStdString())
        << o.settings;
  }
  // An extension until 2099 is stored for location 801. The two settings go first, so that the
  // empty answer below comes from the extension and not from a limit.
  db().Exec("DELETE FROM settings WHERE param_name IN ('notice_outdate_wait', 'notice_outdate_limit');"
            "INSERT INTO locations_outdate_helper (location_id, fizhatdatum, lastemail, time_ext) VALUES"
            " (801, '2020-01-20', '2020-01-20', '2099-01-01')");
  EXPECT_EQ(Q("SELECT COUNT(*) FROM location_tartozas_lejart WHERE client_id = 801"), "0");
  // The per-payer views know no extension.
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(client_id, ':', tartozas) FROM location_tartozas_lejart_client "
              "WHERE client_id IN (801, 802)"),
            "801:1100");
  // The debt is still 1100 and the date is again the earliest one that is overdue.
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(client_id, ':', tartozas, ':', fizhat) FROM location_tartozas_lejart_client_short "
              "WHERE client_id IN (801, 802)"),
            "801:1100:2020-01-20");
  // The filtered view answers only the payer this connection named.
  auto filtered = [&] {
    // Goes through conn because the view looks up its parameter by connection id; read through Q
    // it would run on another connection. A failed query gives a text of its own, so it can't be
    // mistaken for the empty answer expected before a payer is named.
    auto rows = conn.Select("SELECT GROUP_CONCAT(client_id) FROM location_tartozas_lejart_client_filtered");
    return rows && rows->RowCount() > 0 ? rows->GetRow(0)->GetField(0)->AsString() : QStringLiteral("(error)");
  };
  EXPECT_EQ(filtered(), "");
  // The parameter row carries the id of this connection, so two programs can each ask for their
  // own payer without disturbing one another.
  ASSERT_TRUE(conn.Execute("REPLACE INTO view_params (view_name, connection_id, param_int1) VALUES "
                           "('location_tartozas_lejart_client_filtered', CONNECTION_ID(), 801)"));
  EXPECT_EQ(filtered(), "801");
  // A debt is negative. Client 801 owes 1100 and has a credit of 100 - 30 = 70 left from an
  // overpayment and 50 brought along in client_info: -1100 + 70 + 50 = -980. Client 802 has only
  // its debt of 500. Client 803, deleted and without invoices, has no row.
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(client_id, ':', egyenleg ORDER BY client_id) FROM inv_folyoszamla_egyenleg_ver1 "
              "WHERE client_id IN (801, 802, 803)"),
            "801:-980,802:-500");

  // isp_name_id is still 0 here, which means no filter, so both locations appear with their own
  // provider.
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(location_id, ':', isp_name_id ORDER BY location_id) FROM inv_view_location_isp" +
              mine),
            "801:3,802:4");
  // With the setting at 3 both views keep only what belongs to provider 3: location 801 and its
  // client.
  db().Exec("REPLACE INTO settings (param_name, param_value) VALUES ('isp_name_id', '3')");
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(location_id) FROM inv_view_location_isp" + mine), "801");
  EXPECT_EQ(Q("SELECT GROUP_CONCAT(client_id) FROM inv_view_client_isp WHERE client_id IN (801, 802)"), "801");

  // Setting isp_name_id back to 0 is as important as deleting the rows: with 3 left in place,
  // steps 64 and 65 would be held back and the provider views would stay filtered for the other
  // tests of the suite.
  db().Exec(
      "UPDATE settings SET param_value = '0' WHERE param_name = 'isp_name_id';"
      "DELETE FROM city_db WHERE city_id = 801; DELETE FROM clients WHERE id > 800; DELETE FROM locations WHERE "
      "location_id > 800; DELETE FROM locations2 WHERE location_no > 800; DELETE FROM inv_main_header WHERE inv_id > 800;"
      "DELETE FROM inv_main_extra WHERE inv_main_id > 800; DELETE FROM client_info WHERE client_id = 801;"
      "DELETE FROM inv_main_tulfizetes WHERE client_id = 801; DELETE FROM locations_opts WHERE location_id > 800;"
      "DELETE FROM locations_outdate_helper WHERE location_id = 801; DELETE FROM view_params");
}

namespace ledvik {
namespace {

// A first start on a fresh database: every step, view and routine is made
// in an order where each finds what it reads, so not one statement fails.
TEST(DBUpdatesOnAFreshDatabase, AFirstStartLogsNoError) {
  LEDVIK_REQUIRE_TEST_SERVER();
  TestDatabase db("dbfresh");
  test::CreateBaseSchema(db);
  TMySQLConnection conn;
  ASSERT_TRUE(Connect(conn, db));
  conn.SetAuditEnabled(true);
  QTemporaryDir folder;
  LogWriterOptions options;
  options.folder = folder.path();
  const QString file = StartLogWriter(options)->LogFileName();
  const bool applied = TDBUpdates(conn).ApplyAll();
  StopLogWriter();
  EXPECT_TRUE(applied);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList errors;
  for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")))
    if (line.contains(QLatin1String("ERROR"))) errors << line;
  EXPECT_TRUE(errors.isEmpty()) << errors.size() << " failed:\n" << errors.join(u'\n').toStdString();
}

}  // namespace
}  // namespace ledvik
