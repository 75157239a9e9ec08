// VoIP call itemisations: the month's table named from two numbers, costs by
// the minute and per directory enquiry, contract prices over default prices,
// calls per item or grouped with counts, the report's variables, and failed
// reads that never pass for a month without calls.
#include "data/invoices/VoipItemisation.h"

#include <gtest/gtest.h>

#include "core/Constants.h"
#include "core/db/SqlBuilder.h"
#include "data/MySQLHandler.h"
#include "tests/support/InvoiceFixtures.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RowColumns.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

// The code is the two-digit year times 100 plus the month: 2403 is March 2024, and 503 is padded
// to 0503. Months 0 and 13, negative codes and years above 99, such as 10001, give an empty name,
// which stands for no table.
TEST(VoipCallTable, NameIsMadeOfTheMonthsNumbersOnly) {
  const struct {
    int code;
    const char* name;
  } cases[] = {{2403, "voip_cdr_2403"}, {503, "voip_cdr_0503"}, {9912, "voip_cdr_9912"}, {2413, ""},
               {2400, ""},              {-2403, ""},             {10001, ""},            {0, ""}};
  for (const auto& c : cases) EXPECT_EQ(VoipCallTableName(c.code), c.name) << c.code;
}

// Ordinary tariffs cost price times seconds / 60, with no rounding up to whole minutes: 35.5 * 61
// / 60 is 36.0917. Their count plays no part, as 20 * 270 / 60 = 90 with a count of 3 shows.
// Tudakozo ignores the seconds and costs price times count, where a count of 0 is charged as one:
// 150 * 3 = 450, but 150 for a single call.
TEST(VoipItem, CostsByTheMinuteOrPerEnquiry) {
  const struct {
    const char* tariff;
    double price;
    int seconds;
    int count;
    double cost;
  } cases[] = {
      {"Belföldi", 20, 90, 0, 30},      {"Belföldi", 20, 0, 0, 0},       {"Mobil", 35.5, 61, 0, 36.0916666},
      {"Tudakozo", 150, 300, 0, 150},   {"Tudakozo", 150, 5, 0, 150},    {"Tudakozo", 150, 400, 3, 450},
      {"Belföldi", 20, 270, 3, 90},
  };
  for (const auto& c : cases) {
    TVOIPTetel item;
    item.FPriceName = QString::fromUtf8(c.tariff);
    item.FPrice = c.price;
    item.FSeconds = c.seconds;
    item.FCount = c.count;
    // The tolerance is needed because the expected 36.0916666 is itself a shortened decimal.
    EXPECT_NEAR(item.GetCost(), c.cost, 1e-6) << c.tariff << " " << c.seconds;
  }
}

namespace {

class VoipTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or fatal failure inside the base SetUp leaves only that function, so without this
    // check the code below would go on without a usable database.
    if (IsSkipped() || HasFatalFailure()) return;
    // The rows below use fixed ids, so what an earlier test left in these tables has to go first.
    for (const char* t : {"clients", "city_db", "inv_locations", "voip_locations", "voip_default_prices",
                          "voip_location_prices"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // The month's call table is made anew for each test. Only March 2024 gets one, which lets the
    // tests use 2402 as a month without a table.
    db->Exec("DROP TABLE IF EXISTS voip_cdr_2403");
    db->Exec("CREATE TABLE voip_cdr_2403 (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, call_from VARCHAR(32), "
             "call_to VARCHAR(32), start DATETIME, `end` DATETIME, voip_price_id INT, voip_location_id INT)");
    db->Exec("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (1, '2000', 'Szentendre')");
    // Texts with ő and ű go through the program's Latin-2 session.
    ASSERT_TRUE(conn.Execute(Sql("INSERT INTO clients (id, name, address, city_id) VALUES (1017, %1, %2, 1), "
                                 "(1018, %3, %4, 1)",
                                 {SqlText("Őrsi Ügyes Árpád"), SqlText("Szőlő utca 7. fsz. 2."), SqlText("Kőházi Éva"),
                                  SqlText("Fő tér 1.")})));
    // These two rows steer the tests: 1017 has a postal address of its own and details level 1,
    // one item per call; 1018 has neither a postal address nor that level, so its calls are
    // grouped.
    ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_locations (original_client_id, post_addr, name, addr1, addr2, "
                                 "zipcode, voip_details_level) VALUES (1017, 1, %1, 'Budakalász', 'Klisovác;utca 19.', "
                                 "'2011', 1), (1018, 0, '', '', '', '', 2)",
                                 {SqlText("Őrsi Ügyes Árpádné")})));
    // Calls and contract prices refer to the first column, id, not to location_id. The third
    // contract has client 0, so its call belongs to nobody and must not show up in the client
    // list.
    db->Exec("INSERT INTO voip_locations (id, location_id, client_id, ctr_nr) VALUES "
             "(1, 117, 1017, 'SZ-2024/0118'), (2, 120, 1018, 'SZ-2024/0120'), (3, 121, 0, 'SZ-2024/0121')");
    db->Exec("INSERT INTO voip_default_prices (voip_price_id, name, netto) VALUES "
             "(1, 'Belföldi', 20), (2, 'Mobil', 36), (3, 'Tudakozo', 150)");
    // Contract 2 pays 30 for Mobil instead of the default 36. Its Belföldi calls have no row here
    // and fall back to 20.
    db->Exec("INSERT INTO voip_location_prices (voip_location_id, voip_price_id, netto) VALUES (2, 2, 30)");
    // The first contract's calls are inserted out of time order, the one of 4 March before that of
    // 2 March, so that the tests can see the sorting. They last 90, 300 and 120 seconds. The
    // second contract has two Mobil calls of 60 and 180 seconds and one Belföldi call of 30.
    db->Exec("INSERT INTO voip_cdr_2403 (call_from, call_to, start, `end`, voip_price_id, voip_location_id) VALUES "
             "('+3626555017', '+3612345678', '2024-03-04 10:00:00', '2024-03-04 10:01:30', 1, 1), "
             "('+3626555017', '198', '2024-03-02 09:00:00', '2024-03-02 09:05:00', 3, 1), "
             "('+3626555017', '+36301112222', '2024-03-05 18:00:00', '2024-03-05 18:02:00', 2, 1), "
             "('+3626555020', '+36301112222', '2024-03-06 08:00:00', '2024-03-06 08:01:00', 2, 2), "
             "('+3626555020', '+36309998888', '2024-03-07 08:00:00', '2024-03-07 08:03:00', 2, 2), "
             "('+3626555020', '+3612345678', '2024-03-08 08:00:00', '2024-03-08 08:00:30', 1, 2), "
             "('+3626555099', '+3612345678', '2024-03-08 08:00:00', '2024-03-08 08:00:30', 1, 3)");
    settings = test::FixtureSettings(false);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
  }

  // Declared before the handler, which is given a bare pointer to it: members are destroyed in
  // reverse order, so the settings outlive the handler.
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

}  // namespace

TEST_F(VoipTest, ClientsWithCallsInTheMonth) {
  QList<int> clients;
  ASSERT_TRUE(handler->VoipItemisation().LoadVoipClients(clients, 2403));
  // Each client appears once however many calls it made, and the call of contract 3 adds no client
  // 0.
  EXPECT_EQ(clients, QList<int>({1017, 1018}));
  // No table for the month, or no month: a failure, not "nobody called".
  EXPECT_FALSE(handler->VoipItemisation().LoadVoipClients(clients, 2402));
  EXPECT_FALSE(handler->VoipItemisation().LoadVoipClients(clients, 2413));
  // The list held two ids after the first load, so being empty here shows that a failed load
  // clears it.
  EXPECT_TRUE(clients.isEmpty());
}

TEST_F(VoipTest, OneItemPerCallByContractCallerAndStart) {
  auto v = handler->VoipItemisation().BuildVoipItemisation(2403, 1017);
  ASSERT_TRUE(v) << conn.LastError().toStdString();
  EXPECT_TRUE(v->FItemised);
  EXPECT_EQ(v->FClientName, "Őrsi Ügyes Árpád");
  // The first address line is the postcode and town found through the client's city_id; the street
  // goes to the second line.
  EXPECT_EQ(v->FClientAddress1, "2000 Szentendre");
  EXPECT_EQ(v->FClientAddress2, "Szőlő utca 7. fsz. 2.");
  // The postal fields come from inv_locations, because post_addr is 1 for this client.
  EXPECT_EQ(v->FPostName, "Őrsi Ügyes Árpádné");
  EXPECT_EQ(v->FPostZip, "2011");
  EXPECT_EQ(v->FPeriodText, "2024 Március");
  ASSERT_EQ(v->Count(), 3);
  const TVOIPTetel* enquiry = v->GetItem(0);  // the earliest call
  EXPECT_EQ(enquiry->FCallTo, "198");
  EXPECT_EQ(enquiry->FSeconds, 300);
  // Flat price per enquiry: by the minute, 300 seconds at 150 would have cost 750.
  EXPECT_DOUBLE_EQ(enquiry->GetCost(), 150);
  const TVOIPTetel* local = v->GetItem(1);
  EXPECT_EQ(local->FSeconds, 90);
  EXPECT_DOUBLE_EQ(local->FPrice, 20);
  EXPECT_DOUBLE_EQ(local->GetCost(), 30);
  // A count of 0 marks an item that stands for a single call and not for a group.
  EXPECT_EQ(local->FCount, 0);
  EXPECT_EQ(local->FContractNumber, "SZ-2024/0118");
  EXPECT_EQ(local->FStart, QDateTime(QDate(2024, 3, 4), QTime(10, 0)));
  EXPECT_DOUBLE_EQ(v->GetItem(2)->GetCost(), 72);  // 120 s at the default 36 Ft
  // 150 + 30 + 72 = 252.
  EXPECT_EQ(v->TotalCostText(), "252.00");
  // 300 + 90 + 120 = 510 seconds, which is 8 minutes 30.
  EXPECT_EQ(v->TotalDurationText(), "00:08:30");
  // An index past the last item gives a null pointer, so callers can probe for the end.
  EXPECT_EQ(v->GetItem(3), nullptr);
}

TEST_F(VoipTest, OtherLevelsGroupByTariffAndCallerWithCounts) {
  auto v = handler->VoipItemisation().BuildVoipItemisation(2403, 1018);
  ASSERT_TRUE(v) << conn.LastError().toStdString();
  EXPECT_FALSE(v->FItemised);
  EXPECT_EQ(v->FPostName, "Kőházi Éva");      // no separate postal address: the client's
  EXPECT_EQ(v->FPostAddress1, "Szentendre");
  EXPECT_EQ(v->FPostZip, "2000");
  // Three calls fall into two groups, because both Mobil calls share tariff and caller though they
  // went to different numbers.
  ASSERT_EQ(v->Count(), 2);
  // Looked up by tariff, so this test does not depend on the order of the groups.
  QMap<QString, const TVOIPTetel*> byTariff;
  for (int i = 0; i < v->Count(); ++i) byTariff[v->GetItem(i)->FPriceName] = v->GetItem(i);
  ASSERT_TRUE(byTariff.contains("Mobil"));
  EXPECT_EQ(byTariff["Mobil"]->FCount, 2);
  EXPECT_EQ(byTariff["Mobil"]->FSeconds, 240);
  EXPECT_DOUBLE_EQ(byTariff["Mobil"]->FPrice, 30);  // the contract's own price
  // The group is priced on its summed time: 60 + 180 seconds are 4 minutes at 30.
  EXPECT_DOUBLE_EQ(byTariff["Mobil"]->GetCost(), 120);
  EXPECT_EQ(byTariff["Belföldi"]->FCount, 1);
  // Half a minute at the default price of 20.
  EXPECT_DOUBLE_EQ(byTariff["Belföldi"]->GetCost(), 10);
}

// Each statement's real row has its enum's columns, each holding what its name says.
TEST_F(VoipTest, StatementsGiveTheColumnsTheirEnumsName) {
  using test::ExpectColumns;
  const QString table = VoipCallTableName(2403);
  const TRowList clients = test::RowsOf(conn, VoipClientsSql(table));
  ASSERT_EQ(clients.size(), 2u);
  ExpectColumns(clients.front().get(), voip_client_col::kCount, {{voip_client_col::kClientId, "1017"}});
  {
    namespace c = voip_header_col;
    const TRowList header = test::RowsOf(conn, VoipHeaderSql(1017));
    ASSERT_EQ(header.size(), 1u);
    // The row holds the raw column texts. The semicolon in the second postal line is still there;
    // it is the report's variable that shows a blank in its place.
    ExpectColumns(header.front().get(), c::kCount,
                  {{c::kClientName, "Őrsi Ügyes Árpád"}, {c::kClientAddress, "Szőlő utca 7. fsz. 2."},
                   {c::kCityName, "Szentendre"}, {c::kCityZip, "2000"}, {c::kPostAddress, "1"},
                   {c::kPostName, "Őrsi Ügyes Árpádné"}, {c::kPostAddr1, "Budakalász"},
                   {c::kPostAddr2, "Klisovác;utca 19."}, {c::kPostZip, "2011"}, {c::kDetailsLevel, "1"}});
  }
  namespace c = voip_item_col;
  // The last argument chooses the form of the statement: true gives a row per call, false a row
  // per group.
  const TRowList calls = test::RowsOf(conn, VoipItemsSql(table, 1017, true));
  ASSERT_EQ(calls.size(), 3u);
  ExpectColumns(calls.front().get(), c::kCount,
                {{c::kTo, "198"}, {c::kStart, "2024-03-02 09:00:00"}, {c::kEnd, "2024-03-02 09:05:00"},
                 {c::kPrice, "150"}, {c::kPriceName, "Tudakozo"}, {c::kSeconds, "300"},
                 {c::kContract, "SZ-2024/0118"}, {c::kCallCount, "0"}});
  EXPECT_EQ(TextAt(calls.front().get(), c::kFrom), "+3626555017");
  const TRowList grouped = test::RowsOf(conn, VoipItemsSql(table, 1018, false));
  ASSERT_EQ(grouped.size(), 2u);
  // A group's called number, start and end are those of its first call, while the seconds are the
  // sum over the group. Here end less start is 60 but the seconds are 240, so a group's duration
  // must be read from its own column.
  ExpectColumns(grouped.front().get(), c::kCount,
                {{c::kTo, "+36301112222"}, {c::kStart, "2024-03-06 08:00:00"}, {c::kEnd, "2024-03-06 08:01:00"},
                 {c::kPrice, "30"}, {c::kPriceName, "Mobil"}, {c::kSeconds, "240"},
                 {c::kContract, "SZ-2024/0120"}, {c::kCallCount, "2"}});
  EXPECT_EQ(TextAt(grouped.front().get(), c::kFrom), "+3626555020");
}

TEST_F(VoipTest, MissingClientTableOrMonth) {
  // An unknown client is not an error: the object comes back with an empty name and no items. A
  // null pointer is kept for reads that failed, as in the two calls further down.
  auto nobody = handler->VoipItemisation().BuildVoipItemisation(2403, 4242);
  ASSERT_TRUE(nobody);
  EXPECT_TRUE(nobody->FClientName.isEmpty());
  EXPECT_EQ(nobody->Count(), 0);
  EXPECT_EQ(handler->VoipItemisation().BuildVoipItemisation(2402, 1017), nullptr);  // no such table
  EXPECT_EQ(handler->VoipItemisation().BuildVoipItemisation(2400, 1017), nullptr);  // no such month
}

TEST_F(VoipTest, ReportVariables) {
  auto v = handler->VoipItemisation().BuildVoipItemisation(2403, 1017);
  ASSERT_TRUE(v);
  // Set on the same settings object that VoipReportValue is given below, which is where voipszoveg
  // takes its text from.
  settings->GetSetting("VOIPDetailsText").SetValue("A hívásrészletező a számla melléklete.");
  // Names are matched by case: SUM is the total while sum is unknown, and likewise called and
  // Called. Unknown names and rows past the last item give n/a. Row 1 is the second call in time
  // order, the local one of 90 seconds, and TOTALPAGES repeats the page count passed in the loop.
  const struct {
    const char* name;
    int row;
    const char* expected;
  } cases[] = {
      {"TOTALPAGES", 0, "3"}, {"companyname", 0, "Dunapart Net Demó Kft."}, {"companyaddress1", 0, "2000 Szentendre"},
      {"companyphone", 0, "+36 26 555 0100"}, {"companybank", 0, "OTP Bank Nyrt."},
      {"companybankszamla", 0, "11773016-01234565-00000000"}, {"adoszam", 0, "24681353-2-13"},
      {"clientname", 0, "Őrsi Ügyes Árpád"}, {"clientaddress1", 0, "2000 Szentendre"},
      {"clientname_post", 0, "Őrsi Ügyes Árpádné"}, {"clientaddress1_post", 0, "Budakalász"},
      {"clientaddress2_post", 0, "Klisovác utca 19."}, {"clientirsz_post", 0, "2011"}, {"db_id", 0, "1017"},
      {"idoszak", 0, "2024 Március"}, {"voipszoveg", 0, "A hívásrészletező a számla melléklete."},
      {"SUM", 0, "252.00"}, {"TIMESUM", 0, "00:08:30"}, {"ctrnr", 1, "SZ-2024/0118"},
      {"phone_number", 1, "+3626555017"}, {"caller", 1, "+3626555017"}, {"called", 1, "+3612345678"},
      {"start", 1, "2024.03.04 10:00:00"}, {"end", 1, "2024.03.04 10:01:30"}, {"time", 1, "00:01:30"},
      {"pricepermin", 1, "20.00"}, {"pricenetto", 1, "30.00"}, {"dijszabas", 1, "Belföldi"}, {"db", 1, "0"},
      {"called", 7, "n/a"}, {"Called", 1, "n/a"}, {"sum", 0, "n/a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VoipReportValue(c.name, *v, c.row, 3, settings.get()), QString::fromUtf8(c.expected)) << c.name;
  // Compared with VersionText() and not with a literal, so a new program version does not break
  // the test.
  EXPECT_EQ(VoipReportValue("progver", *v, 0, 1, settings.get()), VersionText());
}
