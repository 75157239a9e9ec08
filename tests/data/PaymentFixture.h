#pragma once
// One database at the program's version per suite for the payment tests: each
// test starts from empty invoice, payment and overpayment tables, both receipt
// counters at 0, a handler logged in as user 5 "kovacs" at cash desk "381",
// no payment dialog, and the timed boxes recorded. Amounts are read back on
// the real server; a payer's balance is Folyoszamlak::GetBalance.
#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>

#include <functional>
#include <memory>

#include "core/SystemSettings.h"
#include "core/WaitWindows.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/Folyoszamla.h"
#include "data/MySQLHandler.h"
#include "data/PaymentDialogModel.h"
#include "data/RowClasses.h"
#include "data/payments/Payments.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

namespace ledvik::test {

// The timed boxes a test's payments show, in order.
class WaitBoxRecorder : public WaitWindows {
 public:
  WaitBoxRecorder() { SetWaitWindows(this); }
  ~WaitBoxRecorder() override { SetWaitWindows(nullptr); }
  void ShowWaitMsgBox(const QString& message, int, bool, const QString&) override { texts << message; }
  bool WaitMsgBoxOpen() const override { return false; }
  bool WaitMsgBoxTimedOut() const override { return true; }
  bool ShowWait(const QString&) override { return true; }
  QStringList texts;
};

// The operator at the payment dialog: answer edits the model and says OK or Cancel.
class ScriptedPrompt : public TPaymentPrompt {
 public:
  explicit ScriptedPrompt(std::function<bool(TPaymentDialogModel&)> answer) : FAnswer(std::move(answer)) {
    FPrevious = SetPaymentPrompt(this);
  }
  ~ScriptedPrompt() override { SetPaymentPrompt(FPrevious); }
  bool Ask(TPaymentDialogModel& model) override {
    ++asked;
    seen = model;
    return FAnswer(model);
  }
  int asked = 0;
  TPaymentDialogModel seen;  // as the dialog got it

 private:
  std::function<bool(TPaymentDialogModel&)> FAnswer;
  TPaymentPrompt* FPrevious = nullptr;
};

// An invoice row as RecordPayment reads it (serial 42 of 2024, payer 7), for
// the dialog's tests that need no database.
inline TInvoicePayIn InvoicePayInRow(int total, int paid, bool correction = false, const QString& numberText = {}) {
  const QStringList values{QString::number(paid), QString::number(total), "7", "Kiss Anna", "1111 Budapest",
                           "Fő u. 1.", "42", "2024", correction ? "1" : "0", "99", "3", numberText};
  QStringList names;
  for (int i = 0; i < values.size(); ++i) names << QStringLiteral("c%1").arg(i);
  return TInvoicePayIn(values, names);
}

// An issued invoice for a fixture.
struct InvoiceSpec {
  int payer = 1;
  int serial = 1;
  int total = 10000;
  int paid = 0;
  QString issued = QStringLiteral("2024-03-01");
  QString due = QStringLiteral("2024-03-15");
  int stornoed = 0;    // stornozott
  int correction = 0;  // korrekcios
  int corrected = 0;   // korrekciozott
  int omit = 0;
  int company = 0;
  int location = 0;
  QString numberText{};  // szamlaszam
};

class PaymentTest : public SharedDatabaseTest<CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ClearTables();
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->SetSessionValue(QStringLiteral("UserName"), QStringLiteral("kovacs"), true);
    settings->SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    settings->SetCompanyValue(QStringLiteral("CompanyName"), QStringLiteral("Próba Kft."), true);
    settings->FCashDeskCode = QStringLiteral("381");
    Setting("SendMailMode", "3");
    Setting("isp_name_id", "1");
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
  }
  // Empty account tables, no test trigger, both receipt counters at 0.
  void ClearTables() {
    for (const char* t : {"clients", "client_info", "inv_main_header", "inv_main_extra", "inv_main_befizetes",
                          "inv_main_tulfizetes", "tulfiz_jovairas", "inv_main_trans", "inv_kesedelmi_dijak",
                          "locations", "logs", "ledvik_logs", "view_params", "multichq", "multichq_invs",
                          "email_outbox", "email_outbox_attachment", "users", "groups", "email"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    for (const char* t : {"invoice_fee_fail", "payment_fail", "overpayment_fail", "payout_fail"})
      db->Exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QString::fromLatin1(t)));
    db->Exec("UPDATE settings SET param_value = '0' WHERE param_name IN ('invoice_kp_id_gen', 'invoice_kp_ki_id_gen')");
  }
  void TearDown() override {
    handler.reset();
  }

  // A setting of the store (the payment code reads the store).
  void Setting(const QString& key, const QString& value) { settings->RegisterNewValue(key, value, true); }

  void Client(int id, const QString& name = QStringLiteral("Kiss Anna")) {
    EXPECT_TRUE(conn.Execute(Sql("INSERT INTO clients (id, name, client_status, bank_account_number) VALUES (%1, %2, "
                                 "'active', '11773016-01234567')",
                                 {id, SqlText(name)})));
  }
  int Invoice(const InvoiceSpec& s) {
    EXPECT_TRUE(conn.Execute(
        Sql("INSERT INTO inv_main_header (inv_nr, keltdatum, fizhatdatum, sum, befiz_azon, client_name, "
            "client_addr1, client_addr2, stornozott, korrekcios, korrekciozott, omit, company_id, location_id, "
            "szamlaszam, inv_type, storno) VALUES (%1, %2, %3, %4, %5, 'Kiss Anna', '1111 Budapest', 'Fő u. 1.', "
            "%6, %7, %8, %9, %10, %11, %12, 0, 0)",
            {s.serial, SqlText(s.issued), SqlText(s.due), s.total, s.payer, s.stornoed, s.correction, s.corrected,
             s.omit, s.company, s.location, SqlText(s.numberText)})));
    const int id = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();
    db->Exec(Sql("INSERT INTO inv_main_extra (inv_main_id, payed_in) VALUES (%1, %2)", {id, s.paid}).text());
    // What is paid already comes from a payment, as the recomputation reads it.
    if (s.paid != 0)
      db->Exec(
          Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, inv_id_primary_key, client_id) "
              "VALUES (%1, %2, %3, '2024-03-05', %4, %5)",
              {s.serial, SqlText(s.issued.left(4) + "-01-01"), s.paid, id, s.payer})
              .text());
    return id;
  }
  // Client 2's invoice of the serial (2024), issued by company 3: another
  // company's counter giving the same number as the own company's.
  int OtherCompanysInvoice(int serial) {
    Client(2, QStringLiteral("Másik Cég"));
    InvoiceSpec other;
    other.payer = 2;
    other.serial = serial;
    other.company = 3;
    return Invoice(other);
  }
  int Paid(int invoiceId) {
    return db->Scalar(QStringLiteral("SELECT payed_in FROM inv_main_extra WHERE inv_main_id = %1").arg(invoiceId))
        .toInt();
  }
  // Read through the program's connection, which decodes Latin-2.
  QString Text(const QString& sql) { return TextAt(FirstRow(conn.Select(TSql::Trusted(sql))), 0); }
  int Balance(int client) { return Folyoszamlak::GetBalance(conn, client); }
  int Count(const QString& sql) { return db->Scalar(sql).toInt(); }
  // Unused overpayment of the client.
  int Unused(int client) {
    return db->Scalar(QStringLiteral("SELECT IFNULL(SUM(tulfiz_value - tulfiz_dec), 0) FROM inv_main_tulfizetes "
                                     "WHERE client_id = %1")
                          .arg(client))
        .toInt();
  }
  // An automatic payment; answers the new payment's id (0 when none).
  int Pay(int serial, int year, int amount, bool cash = false, int payMode = 0, const QDate& date = QDate(2024, 4, 2),
          bool* answered = nullptr) {
    int id = 0;
    const bool ok = handler->Payments().RecordPayment(serial, year, id, amount, cash, true, QString(), QString(), date,
                                                      QDate(), QString(), 0, payMode, true);
    if (answered) *answered = ok;
    if (!ok) ADD_FAILURE() << "not recorded: " << conn.LastError().toStdString();
    return id;
  }

  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
  WaitBoxRecorder waitBoxes;
};

}  // namespace ledvik::test
