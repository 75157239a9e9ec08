/*
 * Gives test suites a known database and short ways to send an invoice through the cache and look
 * at the result. SetUp prepares the rows first, then the settings, and last the handler that uses
 * both. Prepared and Line build an invoice and its lines in memory, and Save writes it through the
 * handler. The result can be read back through the module with Loaded, or straight from the tables
 * with Stored and Count. LineTextFields describes a line's text columns for the hostile-text
 * check.
 */
#pragma once
// One database at the program's version for the invoice cache's suites: each
// test starts from empty cache, billing, late-fee and one-off tables, client
// 10 "Kovács Éva" with contract 20 "SZ-20" and its billing row, operators 7
// and 8, packages 50 and 51, catalogue items 900 (plain) and 901 (a pay-mode
// fee), and a handler logged in as operator 7; helpers to store, load and
// read back.
#include <gtest/gtest.h>

#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/CachedInvoice.h"
#include "data/MySQLHandler.h"
#include "data/invoices/InvoiceCache.h"
#include "tests/support/HostileRoundTrip.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

namespace ledvik::test {

// Both ids must match the rows SetUp inserts into users. kUserA is also the session's UserID and
// the operator whose invoices Loaded asks for.
constexpr int kUserA = 7;
constexpr int kUserB = 8;

class CacheTest : public SharedDatabaseTest<CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"inv_cache", "inv_cache_items", "inv_cache_comments", "inv_clients", "clients",
                          "locations", "locations_opts", "inv_kesedelmi_dijak", "inv_services_once", "users",
                          "inv_main_header", "inv_header_items"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // Only the fixed ids are removed here, so other packages and catalogue items stay; without
    // this the inserts below would collide with rows from the test before.
    db->Exec("DELETE FROM package_type WHERE package_id IN (50, 51)");
    db->Exec("DELETE FROM inv_cache_extra_items WHERE id IN (900, 901)");
    db->Exec("INSERT INTO clients (id, name, address, client_type) VALUES (10, 'Kovács Éva', 'Fő u. 1', 'person')");
    db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, username) VALUES (20, 10, 'SZ-20', 'kovacse')");
    db->Exec("INSERT INTO inv_clients (location_id, last_cache_date) VALUES (20, '2020-01-01')");
    db->Exec("INSERT INTO users (user_id, username, fullname) VALUES (7, 'anna', 'Nagy Anna'), (8, 'bela', 'Kis Béla')");
    db->Exec("INSERT INTO package_type (package_id, package_name, package_code, price, afa, suspend_price) "
             "VALUES (50, 'Net 100', '61.10', 5000, 27, 0), (51, 'Net 50', '61.20', 3000, 27, 0)");
    db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, comment) "
             "VALUES (900, 'Router bérlet', 700, 27, '77.11', 'db', 0, 'havi'), "
             "(901, 'Csekkes díj', 300, 27, '66.00', 'db', 11, '')");
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->Load();
    // Changed after Load, so that values read from the database do not replace them.
    settings->GetSetting("SzolgAFA").SetValue("27");
    settings->GetSetting("SzolgStaticIPValue").SetValue("1500");
    settings->GetSetting("isp_name_id").SetValue("0");
    settings->SetSessionValue("UserID", QString::number(kUserA), true);
    // Built last, from the raw settings pointer, when the session user is already set.
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
  }

  // An invoice without lines, dated 5 March 2024, due eight days later and covering the whole of
  // March. The ids are not checked here, so a test can pass some that have no row.
  static std::unique_ptr<TCachedInvoice> Prepared(int location, int client) {
    auto inv = TCachedInvoice::CreateBlank(QDate(2024, 3, 5));
    inv->SetTextAt(short_col::kLocationId, QString::number(location));
    inv->SetTextAt(short_col::kClientId, QString::number(client));
    inv->SetTextAt(short_col::kDueDate, "2024-03-13");
    inv->SetTextAt(short_col::kPeriodStart, "2024-03-01");
    inv->SetTextAt(short_col::kPeriodEnd, "2024-03-31");
    return inv;
  }
  // Dates left out stay null QDates, so a line without a period of its own needs no further
  // arguments.
  static std::unique_ptr<TInvItem> Line(int package, int days, const QString& comment = {}, double extra = 0,
                                        const QDate& start = {}, const QDate& end = {}) {
    auto it = std::make_unique<TInvItem>(package, days);
    it->FComment = comment;
    it->FExtraPrice = extra;
    it->FStartDate = start;
    it->FEndDate = end;
    return it;
  }
  int Save(const TCachedInvoice& inv) {
    // Starts from a value that no stored row should have, so a save that leaves the id alone does
    // not look like a real one.
    int id = -5;
    EXPECT_TRUE(handler->InvoiceCache().SaveCachedInvoice(inv, id));
    return id;
  }
  // toInt turns a result that is not a number into 0, so an expected 0 is weaker proof than any
  // other count.
  int Count(const QString& sql) const { return db->Scalar(sql).toInt(); }
  // A stored text as the program reads it (the fixture's connection is Latin-1).
  QString Stored(const TSql& query) {
    auto set = conn.Select(query);
    return set && set->RowCount() > 0 ? set->GetRow(0)->GetField(0)->AsString() : QStringLiteral("<none>");
  }

  // The invoice as the preview loads it.
  std::unique_ptr<TCachedInvoice> Loaded(int id) {
    // Loads the whole list for kUserA and moves the wanted invoice out to the caller; the others
    // are freed on return.
    std::vector<std::unique_ptr<TCachedInvoice>> list;
    EXPECT_TRUE(handler->InvoiceCache().LoadCachedInvoices(list, kUserA));
    for (auto& inv : list)
      if (inv->IntAt(cached_col::kCacheId) == id) return std::move(inv);
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller has to check for
    // null before using the result.
    ADD_FAILURE() << "cached invoice " << id << " not loaded";
    return nullptr;
  }
  // The texts of a cached line as hostile-text fields: each set into values
  // and read back from the newest stored line; the special text only where
  // the save writes it.
  std::vector<HostileField> LineTextFields(TInvItem& values, bool specialText) {
    const auto scalar = [this](const QString& sql) { return db->Scalar(sql); };
    // The returned functions keep a reference to values, so the caller's line must live as long as
    // the fields do. Column and member pointer are copied, because they are gone when this call
    // ends.
    const auto field = [&, scalar](const char* column, QString TInvItem::*text) {
      return ColumnField(column, scalar, QStringLiteral("inv_cache_items"), QString::fromLatin1(column),
                         [&values, text](const QString& t) { values.*text = t; },
                         [this, column] {
                           // A column name cannot be sent as a text value, so it goes in as an
                           // identifier checked against the listed names. The highest id is the
                           // line saved last, so a test has to save before it reads.
                           return Stored(Sql("SELECT %1 FROM inv_cache_items ORDER BY id DESC LIMIT 1",
                                             {SqlIdent(QString::fromLatin1(column),
                                                       {"comment", "special_text", "item_extra_mertekegyseg",
                                                        "menny_str", "egys_str", "ctrnr", "loginname"})}));
                         });
    };
    std::vector<HostileField> fields = {field("comment", &TInvItem::FComment)};
    if (specialText) fields.push_back(field("special_text", &TInvItem::FSpecialText));
    fields.push_back(field("item_extra_mertekegyseg", &TInvItem::FUnit));
    fields.push_back(field("menny_str", &TInvItem::FQuantityText));
    fields.push_back(field("egys_str", &TInvItem::FUnitPriceText));
    fields.push_back(field("ctrnr", &TInvItem::FContractNumber));
    fields.push_back(field("loginname", &TInvItem::FLoginText));
    // Applies to loginname, the field just added; a field pushed in between would get the mark
    // instead.
    fields.back().secret = true;
    return fields;
  }

  // Declared before the handler, so it is destroyed after it: the handler was given a raw pointer
  // to these settings.
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

}  // namespace ledvik::test
