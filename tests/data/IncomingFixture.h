#pragma once
// One database at the program's version per suite for the tests of supplier
// invoices: each test starts from empty incoming-invoice, voucher and
// supplier tables, the K counter at 0, supplier 30 "Szállító Kft." with a
// bank account, user 5 "Kovács Éva" logged in, and a handler over the test
// connection. Invoices are written straight into the tables; what the
// program booked is read back on the real server.
#include <gtest/gtest.h>

#include <memory>

#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/MySQLHandler.h"
#include "data/invoices/IncomingInvoice.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

namespace ledvik::test {

struct IncomingSpec {
  QString number = QStringLiteral("SZ-1");
  QString name = QStringLiteral("Szállító Kft.");
  int gross = 10000;
  int paid = 0;
  QString issued = QStringLiteral("2024-05-02");
  QString due = QStringLiteral("2024-05-10");
  int approved = 0;
  int payMode = 0;
  int supplier = 30;
};

class IncomingTest : public SharedDatabaseTest<CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* sql :
         {"DELETE FROM inv_main_header_bejovo", "DELETE FROM inv_header_items_bejovo",
          "DELETE FROM inv_main_extra_bejovo", "DELETE FROM inv_main_befizetes_bejovo", "DELETE FROM inv_files_bejovo",
          "DELETE FROM bejovo_torzsadatok", "DELETE FROM inv_main_header", "DELETE FROM inv_main_extra",
          "DELETE FROM clients", "DELETE FROM users", "DELETE FROM ledvik_logs",
          "DROP TRIGGER IF EXISTS incoming_fail",
          "INSERT INTO clients (id, name, address, bank_account_number, tax_nr) VALUES "
          "(30, 'Szállító Kft.', 'Fa utca 1.', '12345678-12345678', '12345678-2-18')",
          "INSERT INTO users (user_id, username, fullname) VALUES (5, 'kovacs', 'Kovács Éva')"})
      db->Exec(QString::fromUtf8(sql));
    for (const char* setting : {"invoice_kp_ki_id_gen", "SzolgAutoPayIn", "SzolgNoPB", "clients_table"})
      db->Exec(Sql("REPLACE INTO settings (param_name, param_value) VALUES (%1, %2)",
                   {SqlText(setting), SqlText(QByteArray(setting) == "clients_table" ? "" : "0")})
                   .text());
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->SetSessionValue("UserID", "5", true);
    settings->SetSessionValue("UserName", "kovacs", true);
    settings->Load();
    settings->GetSetting("SzolgCount").SetValue("2");
    settings->GetSetting("SzolgCim1").SetValue("9700 Szombathely");
    settings->SetCompanyValue("CompanyName", "Hálózat Kft.", true);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
  }
  void TearDown() override { handler.reset(); }

  void Setting(const char* key, const QString& value) { settings->GetSetting(key).SetValue(value); }
  QString Scalar(const QString& sql) const { return db->Scalar(sql); }
  // A text as the program's own session reads it back.
  QString Read(const QString& sql) {
    auto rows = conn.Select(TSql::Trusted(sql));
    return TextAt(FirstRow(rows), 0);
  }
  int Int(const QString& sql) const { return db->Scalar(sql).toInt(); }

  // An incoming invoice as the invoice window records it; answers its id.
  int Incoming(const IncomingSpec& s) {
    EXPECT_TRUE(conn.Execute(
        Sql("INSERT INTO inv_main_header_bejovo (szamlaszam, client_name, client_addr1, client_addr2, befiz_azon, "
            "paymode, sum, keltdatum, szolgdatum, fizhatdatum, engedelyezve, created_by, updated_by, created_at) "
            "VALUES (%1, %2, 'Fa utca 1.', '9700 Szombathely', %3, %4, %5, %6, %6, %7, %8, 5, 5, "
            "'2024-05-02 10:00:00')",
            {SqlText(s.number), SqlText(s.name), s.supplier, s.payMode, s.gross, SqlText(s.issued), SqlText(s.due),
             s.approved})));
    const int id = Int("SELECT MAX(inv_id) FROM inv_main_header_bejovo");
    db->Exec(Sql("INSERT INTO inv_main_extra_bejovo (inv_main_id, payed_in) VALUES (%1, %2)", {id, s.paid}).text());
    return id;
  }
  int Paid(int id) const { return Int(QStringLiteral("SELECT payed_in FROM inv_main_extra_bejovo WHERE inv_main_id = ") + QString::number(id)); }
  // What the supplier is still owed on the invoice.
  int Open(int id) const {
    return Int(QStringLiteral("SELECT h.sum - x.payed_in FROM inv_main_header_bejovo h JOIN inv_main_extra_bejovo x "
                              "ON x.inv_main_id = h.inv_id WHERE h.inv_id = ") + QString::number(id));
  }
  // The cash desk's pay-outs: the sum of the K vouchers.
  int CashPaidOut() const { return Int("SELECT IFNULL(SUM(sum), 0) FROM inv_main_header WHERE inv_type = 2"); }
  int PaymentRows() const { return Int("SELECT COUNT(*) FROM inv_main_befizetes_bejovo"); }
  // Everything a payment may write.
  QString State() const {
    return Scalar("SELECT CONCAT_WS('|', (SELECT IFNULL(SUM(payed_in), 0) FROM inv_main_extra_bejovo), "
                  "(SELECT COUNT(*) FROM inv_main_befizetes_bejovo), (SELECT COUNT(*) FROM inv_main_header), "
                  "(SELECT COUNT(*) FROM inv_main_extra), "
                  "(SELECT param_value FROM settings WHERE param_name = 'invoice_kp_ki_id_gen'))");
  }

  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

}  // namespace ledvik::test
