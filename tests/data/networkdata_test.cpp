// A composed unit built on its own, outside the handler: the contract page's
// network unit over a test connection, with the run's clock handed in and a
// stand-in operator log that keeps its lines instead of writing them.
#include "data/NetworkData.h"

#include <gtest/gtest.h>

#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/OperatorLog.h"
#include "data/Tetelek.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

namespace ledvik {
namespace {

class StandInOperatorLog : public TOperatorLog {
 public:
  using TOperatorLog::TOperatorLog;
  void Write(const QString& message, const QString& program, int locationId, int, int) override {
    lines << QStringLiteral("%1|%2|%3").arg(program, QString::number(locationId), message);
  }
  QStringList lines;
};

class NetworkDataUnitTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"inv_location_discounts", "logs"}) db->Exec(QStringLiteral("DELETE FROM %1").arg(t));
    settings.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    context = std::make_unique<TDataContext>(&conn, &settings, [] { return QDateTime(QDate(2025, 11, 3), QTime(9, 15)); });
    operatorLog = std::make_unique<StandInOperatorLog>(*context);
    unit = std::make_unique<TNetworkData>(*context, *operatorLog);
  }
  QString Scalar(const char* query) { return db->Scalar(QString::fromUtf8(query)); }

  TSystemSettings settings{&conn};
  std::unique_ptr<TDataContext> context;
  std::unique_ptr<StandInOperatorLog> operatorLog;
  std::unique_ptr<TNetworkData> unit;
};

TEST_F(NetworkDataUnitTest, ADiscountChangeGoesToTheOperatorLogItIsHanded) {
  TDiscountItem item;
  item.FValue = 1500;
  item.FComment = QStringLiteral("hűség");
  item.FKind = QStringLiteral("i");
  item.FStartDate = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
  item.FEndDate = QDateTime(QDate(2026, 6, 30), QTime());
  ASSERT_TRUE(unit->AddLocationDiscount(70, item)) << conn.LastError().toStdString();
  ASSERT_EQ(operatorLog->lines.size(), 1);
  EXPECT_EQ(operatorLog->lines[0], QStringLiteral("chng_discounts|70|Szerződéshez kedvezmény felvéve (1 500,00 Ft, ft, "
                                                  "\"hűség\", 2026-01-01, 2026-06-30, i)"));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM logs"), "0");  // the stand-in took the line
  // Recorded on the run's day, for the session's operator.
  EXPECT_EQ(Scalar("SELECT CONCAT(DATE(discount_date), '|', user_id) FROM inv_location_discounts"), "2025-11-03|5");

  // The deletion logs for the contract the stored row names.
  const int id = Scalar("SELECT discount_id FROM inv_location_discounts").toInt();
  ASSERT_TRUE(unit->DeleteLocationDiscount(id));
  ASSERT_EQ(operatorLog->lines.size(), 2);
  EXPECT_TRUE(operatorLog->lines[1].startsWith(QStringLiteral("chng_discounts|70|Szerződés kedvezménye törlölve lett (1 500,00 Ft, ")))
      << operatorLog->lines[1].toStdString();
  ASSERT_TRUE(unit->ClearLocationDiscounts(71));
  EXPECT_EQ(operatorLog->lines.value(2), QStringLiteral("chng_discounts|71|Szerződés kedvezményei törlésre kerültek"));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM logs"), "0");
}

// The handler's units work over the handler's own connection and store.
TEST_F(NetworkDataUnitTest, TheHandlerComposesItsUnitsOverItsOwnContext) {
  TMySQLHandler handler(&conn, &settings);
  EXPECT_EQ(&handler.DataContext().Connection(), &conn);
  EXPECT_EQ(&handler.DataContext().Settings(), &settings);
  ASSERT_TRUE(handler.NetworkData().ClearLocationDiscounts(72));
  EXPECT_EQ(Scalar("SELECT CONCAT(program, '|', location_id, '|', user_id) FROM logs"), "chng_discounts|72|5");
}

}  // namespace
}  // namespace ledvik
