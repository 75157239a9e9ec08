// The finalisation control's checks on the real server: the tax-number check
// a company must pass before it is invoiced, and the selection of the cached
// invoices a run finalises: the issue-date rule, the fall-back to every cached
// invoice of the user, client-name order, and reads that fail.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/Basics.h"
#include "core/LogWriter.h"
#include "core/SystemSettings.h"
#include "data/billing/BillingRun.h"
#include "data/MySQLHandler.h"
#include "data/invoices/Finalisation.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

constexpr int kUser = 5;
constexpr int kOtherUser = 6;
// The run's today: the rule is about days, so any fixed day shows it.
const QDate kToday(2031, 5, 15);

QString Day(int offset) { return kToday.addDays(offset).toString(Qt::ISODate); }

class FinalisationTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"clients", "inv_cache", "inv_prepared_temp", "inv_main_header"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("INSERT INTO clients (id, name, client_type, tax_nr, client_status) VALUES "
             "(1, 'Toth Gabor', 'person', '', 'active'), "
             "(2, 'Balogh Anna Kft.', 'company', '12345678-2-42', 'active'), "
             "(3, 'Kiss Peter Kft.', 'company', '', 'active'), (4, 'Nagy Bt.', 'company', '   ', 'active')");
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->Load();
    settings->SetSessionValue("UserID", QString::number(kUser), true);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    run.FClock = [] { return DateTimeToDayNumber(QDateTime(kToday, QTime(10, 30))); };
    scope = std::make_unique<TBillingRunScope>(*handler, &run);
  }
  void TearDown() override {
    scope.reset();
    handler.reset();
  }
  // The cached invoices of the selection cases: id, user, client, issue date.
  void CachedInvoices() {
    db->Exec("INSERT INTO inv_cache (id, user_id, client_id, inv_keltez) VALUES "
             "(11, 5, 1, '" + Day(0) + "'), (12, 5, 2, '" + Day(0) + "'), (13, 5, 3, '" + Day(-1) + "'), "
             "(14, 5, 3, '" + Day(1) + "'), (15, 6, 4, '" + Day(0) + "')");
  }

  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
  TBillingRun run;
  std::unique_ptr<TBillingRunScope> scope;
};

TEST_F(FinalisationTest, ACompanyWithoutTaxNumberIsRefused) {
  QTemporaryDir folder;
  LogWriterOptions options;
  options.folder = folder.path();
  const QString logFile = StartLogWriter(options)->LogFileName();
  struct Case {
    int client;
    int answer;
    const char* logged;
  };
  const Case cases[] = {
      {1, 1, "Lakossagi ugyfel, nincs szukseg adoszam ellenorzesre (1,Toth Gabor)"},
      {2, 1, "Ki van toltve az adoszam, mehet a veglegesites, (ceges ugyfel) (2,Balogh Anna Kft.)12345678-2-42"},
      {3, 0, "Nincs kitoltve az adoszam, nem engedunk veglegesiteni, (ceges ugyfel) (3,Kiss Peter Kft.)"},
      {4, 0, "Nincs kitoltve az adoszam, nem engedunk veglegesiteni, (ceges ugyfel) (4,Nagy Bt.)"},
      {99, 0, "Ugyfel nem talalhato: 99"},
  };
  for (const Case& c : cases) EXPECT_EQ(handler->Finalisation().CheckTaxNumber(c.client), c.answer) << c.client;
  // A client that cannot be read is not let through.
  db->Exec("RENAME TABLE clients TO clients_away");
  EXPECT_EQ(handler->Finalisation().CheckTaxNumber(2), 0);
  db->Exec("RENAME TABLE clients_away TO clients");
  StopLogWriter();
  QFile file(logFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << logFile.toStdString();
  const QString written = QString::fromUtf8(file.readAll());
  for (const Case& c : cases) EXPECT_TRUE(written.contains(QLatin1String(c.logged))) << c.logged;
}

TEST_F(FinalisationTest, SelectionKeepsTheIssueDateRuleInClientNameOrder) {
  struct Issued {
    int type;
    int day;  // offset from today
  };
  struct Case {
    const char* name;
    QList<QPair<int, int>> prepared;  // cached invoice, user
    QList<Issued> issued;
    int user;  // whose selection; 0 all
    QList<int> ids;
  };
  const Case cases[] = {
      {"a selection, yesterday's skipped, in name order", {{11, 5}, {12, 5}, {13, 5}}, {{0, -1}}, kUser, {12, 11}},
      {"another user's selection is not ours", {{15, 6}, {11, 5}}, {}, kUser, {11}},
      {"an issued invoice dated tomorrow blocks all", {{11, 5}, {12, 5}}, {{0, -3}, {0, 1}}, kUser, {}},
      {"an invoice dated tomorrow blocks the fall-back too", {}, {{0, 1}}, kUser, {}},
      {"a receipt dated tomorrow does not block", {{11, 5}}, {{1, 1}, {2, 1}}, kUser, {11}},
      {"an invoice issued today does not block", {{12, 5}}, {{0, 0}}, kUser, {12}},
      {"no selection: every cached invoice of the user", {}, {{0, -1}}, kUser, {12, 14, 11}},
      {"a selection where none passes: every cached invoice of the user", {{13, 5}}, {}, kUser, {12, 14, 11}},
      {"a selection of the other user", {{15, 6}}, {}, kOtherUser, {15}},
      {"all users", {}, {}, 0, {12, 14, 15, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db->Exec("DELETE FROM inv_cache; DELETE FROM inv_prepared_temp; DELETE FROM inv_main_header");
    CachedInvoices();
    for (const auto& [cacheId, user] : c.prepared)
      db->Exec("INSERT INTO inv_prepared_temp (inv_cache_id, user_id) VALUES (" + QString::number(cacheId) + ", " +
               QString::number(user) + ")");
    for (const Issued& i : c.issued)
      db->Exec("INSERT INTO inv_main_header (inv_nr, inv_type, keltdatum) VALUES (1, " + QString::number(i.type) +
               ", '" + Day(i.day) + "')");
    QList<int> ids = {999};  // cleared first
    EXPECT_TRUE(handler->Finalisation().LoadPreparedInvoices(ids, c.user));
    EXPECT_EQ(ids, c.ids);
  }
  EXPECT_FALSE(run.Failed());
}

// An unread selection is not "none chosen" (that would finalise every cached
// invoice of the user, the companies the tax-number check kept out among
// them), and an unread latest issue date is not "nothing issued yet".
TEST_F(FinalisationTest, ASelectionThatCannotBeReadFinalisesNothing) {
  struct Case {
    const char* name;
    const char* table;  // the table that cannot be read
  };
  const Case cases[] = {{"the selection", "inv_prepared_temp"}, {"the latest issue date", "inv_main_header"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db->Exec("DELETE FROM inv_cache; DELETE FROM inv_prepared_temp; DELETE FROM inv_main_header");
    CachedInvoices();
    db->Exec("INSERT INTO inv_prepared_temp (inv_cache_id, user_id) VALUES (11, 5)");
    db->Exec(QStringLiteral("RENAME TABLE ") + QLatin1String(c.table) + QStringLiteral(" TO away"));
    QList<int> ids = {999};
    EXPECT_FALSE(handler->Finalisation().LoadPreparedInvoices(ids, kUser));
    EXPECT_TRUE(ids.isEmpty()) << ids.size();
    db->Exec(QStringLiteral("RENAME TABLE away TO ") + QLatin1String(c.table));
  }
}

}  // namespace
