// Restriction and reactivation that fail half-way: a trigger refuses one of
// the statements that belong together, and nothing of the change is left
// (no archive copy, no log row, no change notice, the old state); the answer
// says so, and a reactivation names the contracts it could not change.
#include <gtest/gtest.h>

#include "data/clients/RestrictionData.h"
#include "tests/data/PartnerFixture.h"

namespace ledvik {
namespace {

class RestrictionFailureTest : public test::PartnerTest {
 protected:
  void SetUp() override {
    PartnerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    DropTriggers();
    settings->RegisterNewValue("notice_outdate_todo", "3", true);
    settings->RegisterNewValue("notice_outdate_inv", "1", true);
  }
  void TearDown() override {
    DropTriggers();
    PartnerTest::TearDown();
  }
  void DropTriggers() {
    for (const char* t : {"fail_location_update", "fail_log_insert"})
      db->Exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QString::fromLatin1(t)));
  }
  // Everything a change leaves: the states, the archive, the log, the notices.
  QString Trace() {
    return Scalar("SELECT GROUP_CONCAT(CONCAT(ctr_nr, status, billing_omit) ORDER BY location_id) FROM locations") +
           "|" + Scalar("SELECT COUNT(*) FROM locations2") + "|" + Scalar("SELECT COUNT(*) FROM logs") + "|" +
           QString::number(agent.Notices().size());
  }
};

TEST_F(RestrictionFailureTest, RestrictionIsAllOrNothing) {
  const int client = Client("Kiss Anna");
  const int location = Location(client, "2001");
  // The update is the last step: the log line and the archive copy before it go too.
  db->Exec("CREATE TRIGGER fail_location_update BEFORE UPDATE ON locations FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'");
  const QString before = Trace();
  EXPECT_FALSE(handler->RestrictionData().RestrictLocation(location));
  EXPECT_EQ(Trace(), before);
  DropTriggers();
  // A contract that is not there is not "restricted".
  EXPECT_FALSE(handler->RestrictionData().RestrictLocation(location + 100));
  EXPECT_EQ(Trace(), before);
  EXPECT_TRUE(handler->RestrictionData().RestrictLocation(location));
  EXPECT_EQ(Trace(), "2001disabled1|1|1|1");
}

TEST_F(RestrictionFailureTest, ReactivationNamesWhatFailedAndKeepsTheRest) {
  const int client = Client("Kiss Anna");
  Location(client, "2001", "disabled");
  Location(client, "2002", "notice");
  db->Exec("UPDATE locations SET billing_omit = 1");
  // The log line is the last step of a reactivation: its archive copy and
  // the new state go with it.
  db->Exec("CREATE TRIGGER fail_log_insert BEFORE INSERT ON logs FOR EACH ROW "
           "BEGIN IF NEW.msg LIKE '%user2002%' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
  QStringList failed;
  EXPECT_FALSE(handler->RestrictionData().ReactivateLocations({"2001", "2002", "9999"}, &failed));
  EXPECT_EQ(failed, QStringList{"2002"});
  EXPECT_EQ(Trace(), "2001installed0,2002notice1|1|1|1");
  DropTriggers();
  EXPECT_TRUE(handler->RestrictionData().ReactivateLocations({"2002"}, &failed));
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_EQ(Trace(), "2001installed0,2002installed0|2|2|2");
}

}  // namespace
}  // namespace ledvik
