// The service-package module on a database at the program's version: the
// package statement's conditions, the stored forms of the first-month
// discount and the zone and burst texts, the use checks, and a save of every
// column with hostile names, each announced only when it was written.
#include "data/clients/ServicePackages.h"

#include "core/db/SqlBuilder.h"
#include "tests/data/PartnerFixture.h"
#include "tests/support/HostileRoundTrip.h"

namespace ledvik {
namespace {

// Works on the module directly, without a window. Rows are prepared with plain SQL, so what the
// module returns is compared with data that it did not write itself.
class ServicePackagesTest : public test::PartnerTest {
 protected:
  void SetUp() override {
    PartnerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DELETE FROM package_type");
    // Points into the handler, so it is good only as long as the handler lives.
    packages = &handler->ServicePackages();
  }
  int Package(const QString& columns, const QString& values) {
    db->Exec("INSERT INTO package_type (" + columns + ") VALUES (" + values + ")");
    return db->Scalar("SELECT MAX(package_id) FROM package_type").toInt();
  }
  SzolgaltatasCsomagok* packages = nullptr;
};

TEST(ServicePackageTexts, ConditionsOfThePackageStatement) {
  // The two flags drop one condition each. With both set the text is still not empty: a location
  // is either 0 or not 0, so the last condition lets every row with a location value through and
  // the WHERE stays valid.
  const struct {
    bool allStatuses, allLocations;
    const char* condition;
  } cases[] = {
      {false, false, "status = 'active' AND (plocation_id=0 OR plocation_id=15)"},
      {false, true, "status = 'active'"},
      {true, false, "(plocation_id=0 OR plocation_id=15)"},
      {true, true, "(plocation_id=0 OR plocation_id<>0)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SzolgaltatasCsomagok::Condition(c.allStatuses, c.allLocations, 15).text(), c.condition);
  // plocation_id leads the order, so general packages (location 0) come before those made for one
  // contract.
  EXPECT_TRUE(SzolgaltatasCsomagok::BuildSelect(false, false, 15)
                  .text()
                  .endsWith("FROM package_type WHERE status = 'active' AND (plocation_id=0 OR plocation_id=15) "
                            "ORDER BY plocation_id, package_name, tx_limit"));
}

TEST(ServicePackageTexts, ZoneAndBurstTexts) {
  TZoneRule zone;
  zone.from = QTime(8, 0);
  zone.to = QTime(18, 0);
  // Day 0 is monday, so index 5 gives saturday and index 6 sunday.
  zone.days[0] = zone.days[5] = true;
  EXPECT_EQ(ZoneText(zone), "08:00:00-18:00:00@monday,saturday");
  EXPECT_EQ(ParseZoneText(ZoneText(zone)), zone);
  // A rule with nothing set still has both times and the @, with no days after it.
  EXPECT_EQ(ZoneText(TZoneRule()), "00:00:00-00:00:00@");

  // Without an @ the day names are still found, but the times are not taken from the text and stay
  // at midnight.
  const TZoneRule noAt = ParseZoneText("monday,sunday 08:00:00-10:00:00");
  EXPECT_TRUE(noAt.days[0] && noAt.days[6] && !noAt.days[1]);
  EXPECT_EQ(noAt.from, QTime(0, 0));
  EXPECT_EQ(noAt.to, QTime(0, 0));
  const TZoneRule night = ParseZoneText("22:00:00-06:00:00@sunday");
  EXPECT_TRUE(night.days[6]);
  // A range over midnight is read as it stands; the two times are not swapped.
  EXPECT_GT(night.from, night.to);

  EXPECT_EQ(BurstPairText("", ""), "");
  // One filled half is enough to write the slash, which keeps the upload side apart from the empty
  // download side.
  EXPECT_EQ(BurstPairText("512k", ""), "512k/");
  QString up, down;
  SplitBurstPair("512k/2M", up, down);
  EXPECT_EQ(up + "|" + down, "512k|2M");
  // down still holds "2M" from the call before, so this also shows that a missing second half
  // clears it.
  SplitBurstPair("512k", up, down);
  EXPECT_EQ(up + "|" + down, "512k|");
}

TEST_F(ServicePackagesTest, StatusAndLocationFiltersAndTheStoredForms) {
  const int general = Package("package_name, duration, discount", "'Alap', 0, -1");
  const int own = Package("package_name, plocation_id, duration, discount", "'Egyedi 15', 15, 12, 3");
  Package("package_name, plocation_id", "'Egyedi 16', 16");
  Package("package_name, status", "'Régi', 'deleted'");
  // Joins the names in the order they were loaded, so each comparison checks the filter and the
  // sorting together.
  const auto names = [&](bool allStatuses, int location, bool allLocations) {
    TRowList rows;
    EXPECT_TRUE(packages->LoadList(&rows, allStatuses, location, allLocations));
    QStringList out;
    for (const auto& r : rows) out << TextAt(r.get(), pkg_col::kName);
    return out.join(",");
  };
  // Location 15 gets the general packages and its own, but not the one that belongs to 16.
  EXPECT_EQ(names(false, 15, false), "Alap,Egyedi 15");
  EXPECT_EQ(names(false, 0, true), "Alap,Egyedi 15,Egyedi 16");
  EXPECT_EQ(names(true, 0, false), "Alap,Régi");
  // 'Régi' comes before 'Egyedi 15' although R sorts after E, because its location is 0.
  EXPECT_EQ(names(true, 0, true), "Alap,Régi,Egyedi 15,Egyedi 16");

  const auto set = packages->Query(false, false, 15);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->Rows().size(), 2u);
  const TMySQLRow* first = set->Rows()[0].get();
  // The pkg_col constants are positions in the select list, so a column added to only one of them
  // shows up here.
  EXPECT_EQ(first->FieldCount(), pkg_col::kCount);
  EXPECT_EQ(IntAt(first, pkg_col::kId), general);
  EXPECT_EQ(IntAt(first, pkg_col::kDuration), 1);  // 0 reads "Határozatlan"
  // The stored -1 is turned into the constant while reading; an ordinary number of months such as
  // 3 passes unchanged.
  EXPECT_EQ(IntAt(first, pkg_col::kDiscount), kFirstFractionalMonth);
  EXPECT_EQ(IntAt(set->Rows()[1].get(), pkg_col::kDiscount), 3);
  EXPECT_EQ(IntAt(set->Rows()[1].get(), pkg_col::kId), own);
}

TEST_F(ServicePackagesTest, InsertSaveAndSoftDeleteAreAnnouncedWhenWritten) {
  // Insert creates the row and gives its id; the values are written only by the Save that follows.
  const int id = packages->Insert();
  ASSERT_GT(id, 0);
  TPackageValues v;
  v.name = "Net 100";
  v.price = 4990.5;
  v.discount = kFirstFractionalMonth;
  v.duration = 12;
  v.zlimiting = true;
  // Action 1 is written as 'pkgchange', while the limitDo left at its default is written as
  // 'disable'.
  v.zlimitDo = 1;
  v.zlimit = "08:00:00-18:00:00@monday,saturday";
  v.term12 = 90;
  ASSERT_TRUE(packages->Save(v, id));
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT(package_name, '|', price, '|', discount, '|', duration, '|', "
                                      "zlimit_do, '|', limit_do, '|', status, '|', invtermprice12) FROM "
                                      "package_type WHERE package_id = %1").arg(id)),
            "Net 100|4990.50|-1|12|pkgchange|disable|active|90");
  TRowList rows;
  ASSERT_TRUE(packages->LoadList(&rows, false, 0, false));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(IntAt(rows[0].get(), pkg_col::kDiscount), kFirstFractionalMonth);
  ASSERT_TRUE(packages->Delete(id));
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT status FROM package_type WHERE package_id = %1").arg(id)), "deleted");
  const QString notice = QStringLiteral("package_type %1").arg(id);
  // One notice each for Insert, Save and Delete, all naming the same row.
  EXPECT_EQ(agent.Notices(), (QStringList{notice, notice, notice}));

  // A refused write is not announced.
  v.name = QStringLiteral("€ 日本");
  EXPECT_FALSE(packages->Save(v, id));
  EXPECT_EQ(agent.Notices().size(), 3);
}

TEST_F(ServicePackagesTest, UseChecksCountLiveRulesAndFailClosed) {
  const int target = Package("package_name", "'Cél'");
  const int client = Client("Kiss Anna");
  EXPECT_TRUE(packages->IsUnusedByLocations(target));
  EXPECT_TRUE(packages->IsUnusedAsLimitTarget(target));
  // Completes a value list with the action and the target: for "'Élő', 1" and target 5 it gives
  // "'Élő', 1, 'pkgchange', 5".
  const auto rule = [&](const QString& nameAndFlag) {
    return nameAndFlag + ", 'pkgchange', " + QString::number(target);
  };
  // The first three packages name the target but must not count: one is deleted, one has its rule
  // switched off and one has the action 'disable', which leads to no other package.
  Package("package_name, zlimiting, zlimit_do, zlimit_package, status", rule("'Törölt', 1") + ", 'deleted'");
  Package("package_name, zlimiting, zlimit_do, zlimit_package", rule("'Kikapcsolt', 0"));
  Package("package_name, tlimiting, tlimit_do, tlimit_package", QStringLiteral("'Tiltó', 1, 'disable', %1").arg(target));
  EXPECT_TRUE(packages->IsUnusedAsLimitTarget(target));
  // Differs from the switched-off rule only in the flag, so the changed answer comes from that
  // flag.
  Package("package_name, zlimiting, zlimit_do, zlimit_package", rule("'Élő', 1"));
  EXPECT_FALSE(packages->IsUnusedAsLimitTarget(target));

  db->Exec(QStringLiteral("INSERT INTO locations (client_id, package_id) VALUES (%1, %2)").arg(client).arg(target));
  EXPECT_FALSE(packages->IsUnusedByLocations(target));
  // A read that fails never says "unused".
  db->Exec("RENAME TABLE locations TO locations_away");
  // No contract uses target + 100, so a working read would answer true; the false can only come
  // from the failed read.
  EXPECT_FALSE(packages->IsUnusedByLocations(target + 100));
  // The table is put back under its name for whatever runs next on this database.
  db->Exec("RENAME TABLE locations_away TO locations");
}

TEST_F(ServicePackagesTest, HostileTextsThroughThePackageSave) {
  const int id = packages->Insert();
  ASSERT_GT(id, 0);
  TPackageValues v;
  const QString where = "package_id = " + QString::number(id);
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  const auto stored = [&](const char* column) {
    // column is copied because the returned function runs after the outer call has ended; where is
    // taken by reference and lives until the test ends.
    return [&, column] { return Scalar("SELECT " + QString::fromLatin1(column) + " FROM package_type WHERE " + where); };
  };
  // The callbacks share v and id: the first resets the values, the second saves them, the third
  // reads the row as one text and the fourth gives the connection's error. Each field listed after
  // them puts its text into v and reads back its own column.
  test::ExpectHostileRoundTrip(
      {[&] { v = TPackageValues(); v.name = "Alap"; },
       [&] { return packages->Save(v, id); },
       [&] { return Scalar("SELECT CONCAT_WS('|', package_name, package_code, rx_limit, zlimit) FROM package_type WHERE " + where); },
       [&] { return conn.LastError(); }},
      {test::ColumnField("name", scalar, "package_type", "package_name", [&](const QString& t) { v.name = t; },
                         stored("package_name")),
       test::ColumnField("code", scalar, "package_type", "package_code", [&](const QString& t) { v.code = t; },
                         stored("package_code")),
       test::ColumnField("upload", scalar, "package_type", "rx_limit", [&](const QString& t) { v.rxLimit = t; },
                         stored("rx_limit"))});

  // A name holding a backslash before a double quote, and an apostrophe.
  v = TPackageValues();
  // In the source the literal is escaped; the name itself is Csomag \" 'x', and it must come back
  // character for character.
  v.name = QStringLiteral("Csomag \\\" 'x'");
  ASSERT_TRUE(packages->Save(v, id));
  EXPECT_EQ(Scalar("SELECT package_name FROM package_type WHERE " + where), v.name);
}

}  // namespace
}  // namespace ledvik
