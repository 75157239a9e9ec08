/*
 * Runs the catalogue, contract item, VoIP line and package price calls of Tetelek against a real
 * test database and checks both the return values and what ends up in the tables and in logs. The
 * TetelekTest fixture shares one database between tests, so its SetUp resets the rows they touch
 * and then builds settings, data context and the object under test, in that order. Tests usually
 * create catalogue rows with plain SQL, call a method, and compare rows or log lines read back as
 * text. Several tests add a temporary trigger that refuses one statement, to show that a failed
 * save leaves the earlier state behind. Two plain tests need no database: one for the text of the
 * item change log and one for the display text of a discount.
 */
#include "data/Tetelek.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/HostileRoundTrip.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;
using ledvik::test::TestDatabase;

namespace {

// One database at the program's version (special items included); each test
// starts without contract items, logs or ordinary catalogue rows.
class TetelekTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  // Resets the shared tables with plain SQL, then builds the objects under test. The order
  // matters: the settings are loaded after the SzolgAFA row is written, and the context takes the
  // connection and the settings that Tetelek works through.
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // tested here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Flags 0, 1 and 4 are the rows tests create or mark deleted; the other flags belong to the
    // special items and stay. Turning flag 97 back into 7 undoes VoipLinesSkipAMissingSpecialItem,
    // which hides that special item for its own run.
    for (const char* sql : {"DELETE FROM inv_services", "DELETE FROM inv_services_once", "DELETE FROM logs",
                            "DELETE FROM package_type", "DELETE FROM inv_cache_extra_items WHERE flag IN (0, 1, 4)",
                            "UPDATE inv_cache_extra_items SET flag = 7 WHERE flag = 97",
                            "REPLACE INTO settings (param_name, param_value) VALUES ('SzolgAFA', '27')"})
      db->Exec(QString::fromUtf8(sql));
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->Load();
    context = std::make_unique<TDataContext>(&conn, settings.get());
    items = std::make_unique<Tetelek>(*context);
  }

  // Inserts a catalogue row by SQL rather than through Tetelek, so it adds no log line that a
  // later Logs() comparison would have to allow for. The new row has the highest id, which is what
  // gets returned.
  int Item(const QString& name, int flag = 0, int tipus = 1, int company = 0, const QString& price = "100") {
    db->Exec(Sql("INSERT INTO inv_cache_extra_items (name, price, afakulcs, flag, tipus, company_id) "
                 "VALUES (%1, %2, 27, %3, %4, %5)",
                 {SqlText(name), TSql::Trusted(price), flag, tipus, company})
                 .text());
    return db->Scalar("SELECT MAX(id) FROM inv_cache_extra_items").toInt();
  }
  // Returns the log as "program location_id package_id msg" lines in the order they were written.
  // For contract items the two numbers are the contract and the item, for example "chng_inv_item
  // 10 <item id> ...". A failed query gives an empty list.
  QStringList Logs() {
    QStringList out;
    auto rows = conn.Select(TSql("SELECT program, location_id, package_id, msg FROM logs ORDER BY id"));
    for (int i = 0; rows && i < rows->RowCount(); ++i) {
      const TMySQLRow* r = rows->GetRow(i);
      // The four values go into one arg() call, which fills the places in a single pass. With
      // chained calls, a message holding "%1" would itself be filled in, and tests with such item
      // names would compare the wrong text.
      out << QStringLiteral("%1 %2 %3 %4")
                 .arg(r->GetField(0)->AsString(), r->GetField(1)->AsString(), r->GetField(2)->AsString(),
                      r->GetField(3)->AsString());
    }
    return out;
  }
  // Collects one column over the whole set. A null set gives an empty list, so a failed listing
  // shows up as a mismatch wherever names are expected instead of crashing the test.
  QStringList Column(const std::unique_ptr<TMySQLDataSet>& set, int column) const {
    QStringList out;
    for (int i = 0; set && i < set->RowCount(); ++i) out << set->GetRow(i)->GetField(column)->AsString();
    return out;
  }

  // Members are destroyed in reverse order, so items goes before the context it was built on, and
  // the context before its settings. Keep this order.
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TDataContext> context;
  std::unique_ptr<Tetelek> items;
};

}  // namespace

// Adding the same item twice must raise the count of one row, and removing it must lower the count
// from 2 to 1 and then delete the row at the last step.
TEST_F(TetelekTest, ExtraServicesCountUpAndDownToGone) {
  const int modem = Item("Modem bérlet");
  ASSERT_TRUE(items->AddContractExtraService(10, modem));
  ASSERT_TRUE(items->AddContractExtraService(10, modem));
  // GROUP_CONCAT shows the number of rows as well as the count: two separate rows would read
  // "1,1". In inv_services the inv_id column is the contract, while in inv_services_once it is the
  // invoice.
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(cnt) FROM inv_services WHERE inv_id = 10"), "2");
  auto joined = items->ListContractExtraServicesWithItems(10);
  EXPECT_EQ(Column(joined, item_col::kWithName), QStringList{"Modem bérlet"});
  EXPECT_EQ(Column(joined, item_col::kWithCount), QStringList{"2"});
  // A contract without items gives an empty set, not a null one, so the result can be dereferenced
  // here.
  EXPECT_EQ(items->ListContractExtraServicesWithItems(0)->RowCount(), 0);

  EXPECT_TRUE(items->RemoveContractExtraService(10, modem));
  EXPECT_TRUE(items->RemoveContractExtraService(10, modem));
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM inv_services"), "0");
  EXPECT_FALSE(items->RemoveContractExtraService(10, modem));  // nothing left to lower

  const QString id = QString::number(modem);
  // Four lines for five calls, since the refused last removal logs nothing. The counts in the
  // texts are those after the change: 2 after the second addition, 1 after the first removal.
  EXPECT_EQ(Logs(), (QStringList{
                        "chng_inv_item 10 " + id + " Szerződéshez többletszolgáltatás felvételre került (Modem bérlet)",
                        "chng_inv_item 10 " + id +
                            " Szerződéshez többletszolgáltatás mennyisége növelve lett (Modem bérlet, 2 db)",
                        "chng_inv_item 10 " + id +
                            " Szerződéshez kapcsolt többletszolgáltatás mennyisége csökkentve lett (Modem bérlet, 1 db)",
                        "chng_inv_item 10 " + id + " Szerződésből többletszolgáltatás törölve lett (Modem bérlet)",
                    }));
}

// A pending one-off row is one not yet on an invoice, with inv_id 0. Additions of the same item
// are merged into it; a billed row must keep its count and survive a deletion.
TEST_F(TetelekTest, OneOffItemsSumWhilePendingAndLeaveBilledRowsAlone) {
  const int cable = Item("Kábel");
  ASSERT_TRUE(items->AddOneOffItem(10, cable, 2, QDate(2024, 3, 1)));
  ASSERT_TRUE(items->AddOneOffItem(10, cable, 3, QDate(2024, 3, 15)));
  auto pending = items->ListPendingOneOffItems(10);
  // The counts add up, 2 + 3 = 5, and the row takes the date of the later addition.
  EXPECT_EQ(Column(pending, item_col::kPendingCount), QStringList{"5"});
  EXPECT_EQ(Column(pending, item_col::kPendingDate), QStringList{"2024-03-15"});

  // Once an invoice has billed it, a new addition is a row of its own.
  db->Exec("UPDATE inv_services_once SET inv_id = 77");
  ASSERT_TRUE(items->AddOneOffItem(10, cable, 1, QDate(2024, 4, 2)));
  // The billed row keeps 5 with invoice 77, and the new addition stands beside it as 1 with
  // invoice 0.
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(CONCAT(cnt, '/', inv_id) ORDER BY id) FROM inv_services_once"),
            "5/77,1/0");
  auto listed = items->ListContractOneOffItems(10);
  EXPECT_EQ(Column(listed, item_col::kOnceName), QStringList{"Kábel"});
  EXPECT_EQ(Column(listed, item_col::kOnceCount), QStringList{"1"});

  // Deleting takes only the pending row.
  ASSERT_TRUE(items->DeleteOneOffItem(10, cable));
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(cnt) FROM inv_services_once"), "5");
  const QStringList logs = Logs();
  // Two additions, the one after billing and the deletion give four lines; the direct UPDATE gives
  // none. The size is asserted because the lines below index into the list.
  ASSERT_EQ(logs.size(), 4);
  EXPECT_TRUE(logs[0].endsWith("Szerződéshez egyszeri tétel felvételre került (Kábel, 2 db)")) << logs[0].toStdString();
  EXPECT_TRUE(logs[1].endsWith("Szerződéshez egyszeri tétel mennyisége növelve lett (Kábel, 5 db)")) << logs[1].toStdString();
  EXPECT_TRUE(logs[3].endsWith("Szerződésből egyszeri tétel törölve lett (Kábel)")) << logs[3].toStdString();
}

// Follows a catalogue item from its creation through logged changes, filtered listings and
// deletion. The special items that SetUp leaves in place are used to show that deletion treats
// them differently.
TEST_F(TetelekTest, CatalogueListsDeletionAndTheChangeLog) {
  const int fresh = items->NewExtraItem();
  ASSERT_GT(fresh, 0);
  // A new item starts with the placeholder name "-" and the VAT rate 27 that SetUp stored in the
  // settings.
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT(name, '/', afakulcs) FROM inv_cache_extra_items WHERE id = %1")
                           .arg(fresh)),
            "-/27");
  // Naming a new item is no change worth logging; changing its code is.
  ASSERT_TRUE(items->UpdateExtraItem(fresh, "Router", 1500, 27, "A1", "db", "", 0, 3, 0));
  ASSERT_TRUE(items->UpdateExtraItem(fresh, "Router", 1500, 27, "B2", "db", "", 0, 4, 0));
  // The quantity also went from 3 to 4 in that update, yet only the code appears in the line.
  // Contract and item are 0 because a catalogue change belongs to no contract.
  EXPECT_EQ(Logs(), QStringList{"chng_inv_item 0 0 \"Tétel változás (Router): \",\"Kód \"\"A1\"\" => \"\"B2\"\"\""});
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT darab FROM inv_cache_extra_items WHERE id = %1").arg(fresh)), "4");

  // Antenna has tipus 0 and so drops out when only services are asked for; Cégé belongs to company
  // 3 and so appears only when all companies are. Router was saved with 0 for both and behaves
  // like Antenna.
  const int goods = Item("Antenna", 0, 0);
  const int other = Item("Cégé", 0, 1, 3);
  Item("Rejtett", kItemOneOffRow);
  struct Case {
    bool servicesOnly, allCompanies;
    QStringList names;
  } const cases[] = {
      {false, false, {"Antenna", "Router"}},
      {true, false, {}},
      {false, true, {"Antenna", "Cégé", "Router"}},
      {true, true, {"Cégé"}},
  };
  for (const Case& c : cases) {
    QStringList names = Column(items->ListExtraItems(c.servicesOnly, c.allCompanies), item_col::kListName);
    // Reduces the list to the three names under test, so other catalogue rows do not matter. The
    // order is kept, and it is by name: Router was created first but is expected last.
    names.removeIf([](const QString& n) { return n != u"Antenna" && n != u"Router" && n != u"Cégé"; });
    EXPECT_EQ(names, c.names) << c.servicesOnly << c.allCompanies;
  }
  EXPECT_EQ(Column(items->ListFlag4Items(), item_col::kListName), QStringList{"Rejtett"});

  // Deleting marks the item and takes it off contracts; the reconnection fee stays.
  items->AddContractExtraService(10, goods);
  ASSERT_TRUE(items->DeleteExtraItem(goods));
  // The row itself remains with flag 1, while the contract rows that refer to it are gone.
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT flag FROM inv_cache_extra_items WHERE id = %1").arg(goods)), "1");
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM inv_services"), "0");
  auto fee = items->GetExtraItemByFlag(kItemReconnectionFee);
  ASSERT_TRUE(fee);
  EXPECT_EQ(fee->GetField(item_col::kFlagName)->AsString(), "Visszakapcsolási díj");
  // Deleting the fee reports success although the row can still be found by its flag afterwards,
  // so a true result does not prove that the item was marked.
  ASSERT_TRUE(items->DeleteExtraItem(fee->GetField(item_col::kFlagId)->AsInteger()));
  EXPECT_TRUE(items->GetExtraItemByFlag(kItemReconnectionFee));
  EXPECT_EQ(items->GetExtraItemName(other), "Cégé");
  EXPECT_EQ(items->GetExtraItemName(999999), "");
}

// Loads four VoIP lines, one of whose special items is missing, and saves them twice: once with a
// refusal, where nothing may change, and once in full, where the missing line is passed over.
TEST_F(TetelekTest, VoipLinesSkipAMissingSpecialItem) {
  db->Exec("UPDATE inv_cache_extra_items SET flag = 97 WHERE flag = 7");
  Item("Sima");
  TVoipItems lines = items->LoadVoipItems();
  // The first line is the one whose special item has flag 7. With no such row it still exists but
  // has item id 0, so callers can index all four lines.
  const int expectedFlags[] = {0, 6, 5, 8};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i]->FItemId, expectedFlags[i]) << i;
  for (auto& line : lines) {
    line->FCode = "V";
    line->FUnitPrice = 12.5;
  }
  // Besides the VoIP rows this also shows flag 97, the hidden item, and flag 0, the ordinary item
  // Sima. A save that used the missing line's id 0 as a flag would overwrite Sima.
  const auto saved = [&] {
    return db->Scalar("SELECT GROUP_CONCAT(CONCAT(flag, ':', name, ':', kod, ':', price) ORDER BY flag) "
                      "FROM inv_cache_extra_items WHERE flag IN (5, 6, 8, 97, 0)");
  };
  const QString before = saved();
  // The normal-number fee, the last line written, is refused: none of the four is kept.
  db->Exec("CREATE TRIGGER voip_item_fail BEFORE UPDATE ON inv_cache_extra_items FOR EACH ROW "
           "BEGIN IF NEW.flag = 8 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'item refused'; END IF; END");
  // SaveVoipItems takes its lines by move, so the attempt that is to fail gets clones and the
  // originals remain for the second save.
  TVoipItems copy;
  for (size_t i = 0; i < lines.size(); ++i) copy[i] = lines[i]->Clone();
  EXPECT_FALSE(items->SaveVoipItems(std::move(copy)));
  db->Exec("DROP TRIGGER voip_item_fail");
  EXPECT_EQ(saved(), before);
  EXPECT_TRUE(items->SaveVoipItems(std::move(lines)));
  // Codes reach flags 5, 6 and 8, but the price 12.50 is stored only for flag 8; the other two
  // keep 0.00. Sima and the hidden item are unchanged.
  EXPECT_EQ(saved(), "0:Sima::100.00,5:VOIP telefon díja:V:0.00,6:VOIP telefon adó:V:0.00,"
                     "8:Normál szám használati díja:V:12.50,97:VOIP szolgáltatás díja::0.00");
}

TEST_F(TetelekTest, PackagePricesAndTheClosedConnection) {
  db->Exec("INSERT INTO package_type (package_id, package_name, price, suspend_price, invtermprice3, invtermprice6, "
           "invtermprice12) VALUES (5, 'Net', 4990.5, 990, -300, -600, -1200)");
  EXPECT_EQ(items->GetPackagePrice(5), 4990.5);
  EXPECT_EQ(items->GetPackageSuspendPrice(5), 990.0);
  struct Case {
    // Prices exist for terms of 3, 6 and 12 months. A term without a price, such as 4, and an
    // unknown package both give 0, which is a successful answer.
    int package, months, price;
  } const cases[] = {{5, 3, -300}, {5, 6, -600}, {5, 12, -1200}, {5, 4, 0}, {6, 3, 0}};
  for (const Case& c : cases) EXPECT_EQ(items->GetPackageTermPrice(c.package, c.months), c.price) << c.months;
  EXPECT_EQ(items->GetPackagePrice(6), 0.0);  // no such package

  // This connection is never opened, so each call below has to report failure in its own way: -1,
  // false, a null set or an empty optional.
  TMySQLConnection closed;
  TDataContext offlineContext(&closed, settings.get());
  Tetelek offline(offlineContext);
  EXPECT_EQ(offline.NewExtraItem(), -1);
  EXPECT_FALSE(offline.AddOneOffItem(10, 1, 1, QDate(2024, 1, 1)));
  EXPECT_FALSE(offline.ListExtraItems(false, false));
  // The read flag starts as true so that the call has to clear it. It lets a caller tell a query
  // that failed from an item that does not exist, since both return null.
  bool read = true;
  EXPECT_FALSE(offline.GetExtraItemByFlag(kItemReconnectionFee, &read));
  EXPECT_FALSE(read);
  // Prices that cannot be read are no prices, not 0.
  EXPECT_EQ(offline.GetPackagePrice(5), std::nullopt);
  EXPECT_EQ(offline.GetPackageSuspendPrice(5), std::nullopt);
  EXPECT_EQ(offline.GetPackageTermPrice(5, 3), std::nullopt);
  // Even without a connection the line objects are there, with item id 0, so indexing the result
  // is valid.
  EXPECT_EQ(offline.LoadVoipItems(&read)[0]->FItemId, 0);
  EXPECT_FALSE(read);
  EXPECT_FALSE(offline.UpdateSpecialItem(kItemReminderFee, "Felszólítás", 500, 27, "", "db", ""));
}

// A value holding a placeholder or a piece of SQL stays that value. The item
// named "Router%4" with the code ", price = 0 WHERE 1=1 -- " once renamed and
// zeroed every catalogue row, and a comment "50%2 kedvezmeny" came out bent.
TEST_F(TetelekTest, ValuesNeverRewriteTheItemUpdates) {
  Item("Antenna", 0, 1, 0, "100");
  const int item = Item("Router");
  // Flag 9 is the reminder fee's row. UpdateSpecialItem finds its item by flag rather than by id,
  // so the id is needed here only to read the row back and to leave it out of the comparison.
  const int special = db->Scalar("SELECT id FROM inv_cache_extra_items WHERE flag = 9").toInt();
  ASSERT_GT(special, 0);
  const struct {
    const char* method;
    int id;
    std::function<bool(const QString& name, const QString& code, const QString& comment)> save;
  } cases[] = {
      {"catalogue item", item,
       [&](const QString& name, const QString& code, const QString& comment) {
         return items->UpdateExtraItem(item, name, 1500, 27, code, "db", comment, 1, 0, 0);
       }},
      {"special item", special,
       [&](const QString& name, const QString& code, const QString& comment) {
         return items->UpdateSpecialItem(kItemReminderFee, name, 1500, 27, code, "db", comment);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // Covers id, name and price of every catalogue row except the one being saved. An update whose
    // WHERE clause was bent by a value would change this text.
    const QString others = QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id, ':', name, ':', price) ORDER BY id) "
                                          "FROM inv_cache_extra_items WHERE id <> ") + QString::number(c.id);
    const QString before = db->Scalar(others);
    // The code is longer than its column: whether it is stored or refused,
    // no other row changes.
    c.save("Router%4", ", price = 0 WHERE 1=1 -- ", "");
    EXPECT_EQ(db->Scalar(others), before);
    // These values fit their columns and must be stored literally. If texts were filled in one
    // after another, the "%1%2" in the code would be replaced by whatever value came next.
    ASSERT_TRUE(c.save("Router%4", "%1%2", "50%2 kedvezmeny")) << conn.LastError().toStdString();
    EXPECT_EQ(TextAt(FirstRow(conn.Select(Sql("SELECT CONCAT(name, '|', kod, '|', comment, '|', price) "
                                              "FROM inv_cache_extra_items WHERE id = %1", {c.id}))), 0),
              "Router%4|%1%2|50%2 kedvezmeny|1500.00");
    EXPECT_EQ(db->Scalar(others), before);
  }
}

// Both item updates and the change log they write, for every hostile text in
// each text field; a refused update writes no log line either.
TEST_F(TetelekTest, HostileTextsThroughTheItemUpdatesAndTheirChangeLog) {
  const int item = Item("Router");
  const int special = db->Scalar("SELECT id FROM inv_cache_extra_items WHERE flag = 9").toInt();
  // Reads the row back as TItemFields. The SELECT lists its columns in the order of the
  // item_col::kFlag constants, so the two must change together. The set is held in a local because
  // r points into it.
  const auto stored = [&](int id) {
    const TMySQLRow* r = nullptr;
    auto set = conn.Select(Sql("SELECT name, kod, price, afakulcs, mertekegyseg, id, comment "
                               "FROM inv_cache_extra_items WHERE id = %1", {id}));
    r = FirstRow(set);
    TItemFields f;
    f.name = TextAt(r, item_col::kFlagName);
    f.code = TextAt(r, item_col::kFlagCode);
    f.unit = TextAt(r, item_col::kFlagUnit);
    f.comment = TextAt(r, item_col::kFlagComment);
    f.price = MoneyAt(r, item_col::kFlagPrice);
    f.vat = IntAt(r, item_col::kFlagVat);
    return f;
  };
  // Joins the number of log rows, the highest id and the last message. A further line changes the
  // result even when its text equals the previous one.
  const auto lastLog = [&] {
    return TextAt(FirstRow(conn.Select(TSql("SELECT CONCAT(COUNT(*), '|', IFNULL(MAX(id), 0)) FROM logs"))), 0) + u'|' +
           TextAt(FirstRow(conn.Select(TSql("SELECT msg FROM logs ORDER BY id DESC LIMIT 1"))), 0);
  };
  const struct {
    const char* method;
    int id;
    std::function<bool(const TItemFields&)> save;
  } cases[] = {
      {"catalogue item", item,
       [&](const TItemFields& v) {
         return items->UpdateExtraItem(item, v.name, v.price, v.vat, v.code, v.unit, v.comment, 1, 0, 0);
       }},
      {"special item", special,
       [&](const TItemFields& v) {
         return items->UpdateSpecialItem(kItemReminderFee, v.name, v.price, v.vat, v.code, v.unit, v.comment);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // The lambdas below share v: reset fills it with harmless values, a field's setter puts a
    // hostile text into it, and save writes it to the row.
    TItemFields v;
    test::HostileSave save;
    save.reset = [&] { v = {"Router", "A1", "db", "megjegyzés", 1500, 27}; };
    save.save = [&] {
      // The old values must be read before saving, as the expected log text is the difference
      // between them and v. An empty text means nothing worth logging changed, so no line is
      // looked for.
      const TItemFields old = stored(c.id);
      const bool ok = c.save(v);
      const QString text = ItemChangeLogText(old, v);
      if (ok && !text.isEmpty()) {
        // The leading bar is the separator lastLog() puts before the message, so text in front of
        // the expected line is noticed too.
        EXPECT_TRUE(lastLog().endsWith(u'|' + text)) << "the change log line";
      }
      return ok;
    };
    // Includes the log state along with the stored fields, so that an update which is refused but
    // still logged counts as a change.
    save.state = [&] {
      const TItemFields f = stored(c.id);
      return f.name + u'|' + f.code + u'|' + f.unit + u'|' + f.comment + u'|' + lastLog();
    };
    save.lastError = [&] { return conn.LastError(); };
    const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
    const QString table = "inv_cache_extra_items";
    test::ExpectHostileRoundTrip(
        save, {
                  test::ColumnField("name", scalar, table, "name", [&](const QString& t) { v.name = t; },
                                    [&] { return stored(c.id).name; }),
                  test::ColumnField("code", scalar, table, "kod", [&](const QString& t) { v.code = t; },
                                    [&] { return stored(c.id).code; }),
                  test::ColumnField("unit", scalar, table, "mertekegyseg", [&](const QString& t) { v.unit = t; },
                                    [&] { return stored(c.id).unit; }),
                  test::ColumnField("comment", scalar, table, "comment", [&](const QString& t) { v.comment = t; },
                                    [&] { return stored(c.id).comment; }),
              });
  }
}

// The log lines of contract items name the item as it is, whatever it holds.
TEST_F(TetelekTest, ContractItemLogsKeepTheItemName) {
  // The name holds "%1" and "%2", the marks a log text would use for its own values. It has to
  // appear unchanged in each line, next to the counts 2, 1, 2 and 5.
  const int item = Item("50%1 Router%2");
  ASSERT_TRUE(items->AddContractExtraService(10, item));
  ASSERT_TRUE(items->AddContractExtraService(10, item));
  ASSERT_TRUE(items->RemoveContractExtraService(10, item));
  ASSERT_TRUE(items->AddOneOffItem(10, item, 2, QDate(2024, 3, 1)));
  ASSERT_TRUE(items->AddOneOffItem(10, item, 3, QDate(2024, 3, 2)));
  const QString id = QString::number(item);
  const QString head = QStringLiteral("chng_inv_item 10 ") + id + u' ';
  EXPECT_EQ(Logs(), (QStringList{
                        head + "Szerződéshez többletszolgáltatás felvételre került (50%1 Router%2)",
                        head + "Szerződéshez többletszolgáltatás mennyisége növelve lett (50%1 Router%2, 2 db)",
                        head + "Szerződéshez kapcsolt többletszolgáltatás mennyisége csökkentve lett (50%1 Router%2, 1 db)",
                        head + "Szerződéshez egyszeri tétel felvételre került (50%1 Router%2, 2 db)",
                        head + "Szerződéshez egyszeri tétel mennyisége növelve lett (50%1 Router%2, 5 db)",
                    }));
}

// ItemChangeLogText gives a quoted, comma-separated line: a heading, then one part per changed
// field. The heading uses the old name, so renaming Router to Modem is still listed under Router.
// Quotes inside a part are doubled, as the last case shows.
TEST(ItemChangeLog, LinesOfChangedFieldsOnly) {
  const TItemFields old{"Router", "A1", "db", "régi", 1500, 27};
  struct Case {
    TItemFields now;
    QString text;
  } const cases[] = {
      {old, ""},
      {{"Router", "A1", "db", "régi", 1500.004, 27}, ""},  // same in whole fillér
      {{"Router", "A1", "db", "régi", 2500, 5},
       "\"Tétel változás (Router): \",\"Ár 1 500,00 Ft => 2 500,00 Ft\",\"ÁFA kulcs 27% => 5%\""},
      {{"Modem", "A1", "hó", "új \"x\"", 1500, 27},
       R"~("Tétel változás (Router): ","Név ""Router"" => ""Modem""","Mértékegység ""db"" => ""hó""")~"
       R"~(,"Megjegyzés ""régi"" => ""új ""x""""")~"},
  };
  for (const Case& c : cases) EXPECT_EQ(ItemChangeLogText(old, c.now), c.text);
  // With the old name "-", the placeholder of a new item, the text is empty although name, code,
  // unit and price all differ.
  EXPECT_EQ(ItemChangeLogText({"-", "", "", "", 0, 27}, {"Router", "A1", "db", "", 10, 27}), "");
}

// The amount is right-aligned to nine characters and the kind to ten, so the lines form columns.
// Kinds are case-sensitive: "T" is continuous and "t" is one-time. Only kind "i" shows the end
// date; unknown units and kinds get "?" and "ismeretlen".
TEST(DiscountItem, DisplayLines) {
  // The expected amounts have a decimal comma. The default locale applies to the whole process, so
  // it is set back to C at the end for the tests that follow.
  QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
  const QDateTime start(QDate(2024, 3, 1), QTime(10, 0));
  const QString day = "2024.03.01";
  const QString end = "2024.06.30";
  struct Case {
    const char* kind;
    int unit;
    double value;
    QString text;
  } const cases[] = {
      {"T", 1, 10, "    10,00 %  [folyamatos] [" + day + "]"},
      {"t", 0, 1234.5, "  1234,50 Ft [  egyszeri] [" + day + "]"},
      {"F", 2, 3, "     3,00 nap [  fixdíjas] [" + day + "]"},
      {"i", 7, 0, "     0,00 ?  [ időszakos] [" + day + " - " + end + "]"},
      {"x", 0, 5, "     5,00 Ft [ismeretlen] [" + day + "]"},
  };
  for (const Case& c : cases) {
    TDiscountItem d(start);
    d.FKind = c.kind;
    d.FUnit = c.unit;
    d.FValue = c.value;
    // An end date is set for every kind, which shows that the others leave it out on purpose of
    // their kind and not for lack of a value.
    d.FEndDate = QDateTime(QDate(2024, 6, 30), QTime());
    EXPECT_EQ(d.GetDisplayText(), c.text) << c.kind;
  }
  const TDiscountItem fresh(start);
  EXPECT_EQ(fresh.FKind, "T");
  EXPECT_EQ(fresh.FRecordDate, start);
  EXPECT_EQ(fresh.FUnit, 0);
  EXPECT_EQ(fresh.FDiscountId, 0);
  QLocale::setDefault(QLocale::c());
}

// A new one-off item is its catalogue row, its flag, its contract row and its
// log lines together: refused anywhere, nothing of it stays and the reason
// stays in LastError() for the operator's box, its own and no other.
TEST_F(TetelekTest, ARefusedOneOffItemLeavesNothingAndKeepsItsReason) {
  // The first two cases fail through the text itself, and the reason names the column in quotes.
  // The other two need a trigger: one refuses the contract row, the other the update that gives
  // the catalogue row flag 4.
  const struct {
    const char* name;
    TItemFields item;
    const char* trigger;  // a statement the server refuses, or none
    const char* reason;   // what LastError() names
  } cases[] = {
      {"a name Latin-2 cannot hold", {"€ kábel", "K1", "db", "", 500, 27}, nullptr, "\"name\""},
      {"a comment Latin-2 cannot hold", {"Kábel", "K1", "db", "日本", 500, 27}, nullptr, "\"comment\""},
      {"the contract row refused", {"Kábel", "K1", "db", "", 500, 27}, "BEFORE INSERT ON inv_services_once",
       "refused"},
      {"the flag refused", {"Kábel", "K1", "db", "", 500, 27},
       "BEFORE UPDATE ON inv_cache_extra_items FOR EACH ROW IF NEW.flag = 4 THEN SIGNAL SQLSTATE '45000' "
       "SET MESSAGE_TEXT = 'no flag'; END IF",
       "no flag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db->Exec("DROP TRIGGER IF EXISTS once_fail");
    if (c.trigger) {
      const QString t = QString::fromUtf8(c.trigger);
      // A trigger text that already contains SIGNAL is a complete body and is used as it is.
      // Otherwise it names only the time and table, and a body refusing every row is added.
      db->Exec(t.contains(u"SIGNAL") ? QStringLiteral("CREATE TRIGGER once_fail ") + t
                                     : QStringLiteral("CREATE TRIGGER once_fail ") + t +
                                           QStringLiteral(" FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                                                          "'refused'"));
    }
    // Row counts of the three tables the call writes to. A catalogue row left behind by a
    // half-finished call would raise the first number.
    const QString before = db->Scalar("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM inv_cache_extra_items), "
                                      "(SELECT COUNT(*) FROM inv_services_once), (SELECT COUNT(*) FROM logs))");
    EXPECT_EQ(items->AddNewOneOffItem(10, c.item, 2, QDate(2024, 3, 1)), -1);
    EXPECT_TRUE(conn.LastError().contains(QString::fromUtf8(c.reason))) << conn.LastError().toStdString();
    EXPECT_EQ(db->Scalar("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM inv_cache_extra_items), "
                         "(SELECT COUNT(*) FROM inv_services_once), (SELECT COUNT(*) FROM logs))"),
              before);
  }
  // SetUp clears rows but drops no trigger, so one left here would go on refusing statements in
  // later tests on the shared database.
  db->Exec("DROP TRIGGER IF EXISTS once_fail");

  // A catalogue item added as a one-off item, its pending row refused when it
  // is made and when it is counted up: the row as it was, its reason kept.
  const int cable = Item("Kábel");
  for (const char* at : {"BEFORE INSERT ON inv_services_once", "BEFORE UPDATE ON inv_services_once"}) {
    SCOPED_TRACE(at);
    db->Exec("DROP TRIGGER IF EXISTS once_fail");
    db->Exec("DELETE FROM inv_services_once");
    // The table is empty at this point, so an addition would insert. Only the UPDATE pass adds a
    // row first, with count 1, so that the call under test has to raise it.
    if (QByteArray(at).contains("UPDATE")) {
      ASSERT_TRUE(items->AddOneOffItem(10, cable, 1, QDate(2024, 3, 1)));
    }
    db->Exec(QStringLiteral("CREATE TRIGGER once_fail ") + QString::fromLatin1(at) +
             QStringLiteral(" FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"));
    // In the INSERT pass GROUP_CONCAT over no rows is NULL, which CONCAT_WS leaves out, so the
    // text is just the log count. In the UPDATE pass it starts with "1|", and a count raised to 3
    // would show.
    const QString before = db->Scalar("SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(cnt) FROM inv_services_once), "
                                      "(SELECT COUNT(*) FROM logs))");
    ASSERT_TRUE(conn.Execute(TSql("SELECT 1")));  // no earlier error to find
    EXPECT_FALSE(items->AddOneOffItem(10, cable, 2, QDate(2024, 3, 2)));
    EXPECT_TRUE(conn.LastError().contains("refused")) << conn.LastError().toStdString();
    EXPECT_EQ(db->Scalar("SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(cnt) FROM inv_services_once), "
                         "(SELECT COUNT(*) FROM logs))"),
              before);
  }
  db->Exec("DROP TRIGGER IF EXISTS once_fail");
}
