// The contract discounts' month-by-month cap and their save: all lines of a
// contract rewritten in one transaction, the old lines kept when an insert
// fails half-way.
#include "data/clients/Discounts.h"

#include "data/NetworkData.h"
#include "tests/data/PartnerFixture.h"

namespace ledvik {
namespace {

TDiscountItem Line(const char* kind, int unit, double value, QDate start, QDate end = {}) {
  TDiscountItem line(QDateTime(start, QTime(10, 0)));
  line.FKind = QString::fromLatin1(kind);
  line.FUnit = unit;
  line.FValue = value;
  if (end.isValid()) line.FEndDate = QDateTime(end, QTime(0, 0));
  return line;
}

TEST(CheckDiscounts, TheMonthByMonthCap) {
  const QDate jan(2025, 1, 1), feb(2025, 2, 1), mar(2025, 3, 1);
  const struct {
    const char* name;
    std::vector<TDiscountItem> lines;
    double base;
    bool ok;
    const char* message;  // what the refusal says (a part of it)
  } cases[] = {
      {"two 60 % on 5000", {Line("T", 1, 60, jan), Line("T", 1, 60, jan)}, 5000, false,
       "HIBA: A(z) 2025.1. hónapban a kedvezmények összes mértéke meghaladja a díjcsomagét (6000 Ft)!"},
      {"one 100 %", {Line("T", 1, 100, jan)}, 5000, true, ""},
      {"a one-off only in its own month", {Line("T", 0, 3000, jan), Line("t", 0, 2500, feb)}, 5000, false,
       "2025.2. hónapban"},
      {"a one-off in a later month than the cap", {Line("T", 0, 3000, jan), Line("t", 0, 2000, feb)}, 5000, true, ""},
      {"fixed-fee lines never count", {Line("F", 0, 90000, jan), Line("T", 0, 5000, jan)}, 5000, true, ""},
      {"a period ends before it starts", {Line("T", 0, 10, jan), Line("i", 0, 10, mar, feb)}, 5000, false,
       "Az utolsó esedékesség az első esedékesség előtt van!"},
      {"no value", {Line("T", 0, 0, jan)}, 5000, false, "Nem adott meg mértéket a kedvezményhez!"},
      {"a period counts inside it only", {Line("T", 0, 3000, jan), Line("i", 0, 2500, mar, mar)}, 5000, false,
       "2025.3. hónapban"},
      {"no package: the fixed-IP fee alone", {Line("T", 0, 600, jan)}, 500, false, "(600 Ft)"},
      {"no package: percent counts 0", {Line("T", 1, 50, jan)}, 0, true, ""},
      {"an empty list", {}, 0, true, ""},
  };
  for (const auto& c : cases) {
    const TDiscountCheckResult r = CheckDiscounts(c.lines, c.base);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.message.toStdString();
  }
  // The period at fault is the line named, with the end date to mend.
  const TDiscountCheckResult period = CheckDiscounts(cases[5].lines, 5000);
  EXPECT_EQ(period.line, 1);
  EXPECT_EQ(period.focus, TDiscountCheckResult::EndDate);
  EXPECT_EQ(CheckDiscounts(cases[0].lines, 5000).line, -1);  // a month over the cap names no line
}

TEST(CheckDiscounts, DaysAndTheWholeDateMonthLoop) {
  // 10 days on 3000 + 500 in a 30-day month: 3500 * 10 / 30 = 1166.67, counted 1167.
  EXPECT_EQ(DiscountInMonth(Line("T", 2, 10, QDate(2025, 4, 1)), QDate(2025, 4, 1), 3500), 1167);
  EXPECT_TRUE(CheckDiscounts({Line("T", 2, 10, QDate(2025, 4, 1)), Line("T", 0, 2333, QDate(2025, 4, 1))}, 3500).ok);
  EXPECT_FALSE(CheckDiscounts({Line("T", 2, 10, QDate(2025, 4, 1)), Line("T", 0, 2334, QDate(2025, 4, 1))}, 3500).ok);
  // From the 31st to the 15th of a later month: that last month is never reached.
  const std::vector<TDiscountItem> lines{Line("T", 0, 10, QDate(2025, 1, 31)),
                                         Line("t", 0, 9000, QDate(2025, 3, 15))};
  EXPECT_TRUE(CheckDiscounts(lines, 5000).ok);
  const std::vector<TDiscountItem> reached{Line("T", 0, 10, QDate(2025, 1, 15)),
                                           Line("t", 0, 9000, QDate(2025, 3, 15))};
  EXPECT_FALSE(CheckDiscounts(reached, 5000).ok);
}

class DiscountStoreTest : public test::PartnerTest {
 protected:
  void SetUp() override {
    PartnerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DROP TRIGGER IF EXISTS refuse_discount");
    location = Location(Client("Kiss Anna"), "2024001");
  }
  QString Lines() {
    return Scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(discount_flag, ':', discount_value, ':', discount_type) "
                                 "ORDER BY discount_id) FROM inv_location_discounts WHERE location_id = %1")
                      .arg(location));
  }
  int location = 0;
};

TEST_F(DiscountStoreTest, AllLinesAreRewrittenOrNoneWhenAnInsertFails) {
  TDiscountStore& store = handler->DiscountStore();
  const QDate today = QDate::currentDate();
  ASSERT_TRUE(store.SaveDiscounts(location, {Line("T", 1, 10, today), Line("t", 0, 500, today)}));
  EXPECT_EQ(Lines(), "T:10.00:precent,t:500.00:ft");
  ASSERT_TRUE(store.SaveDiscounts(location, {Line("F", 0, 700, today)}));
  EXPECT_EQ(Lines(), "F:700.00:ft");

  // The second insert refused: the line before it and the clearing roll back.
  db->Exec("CREATE TRIGGER refuse_discount BEFORE INSERT ON inv_location_discounts FOR EACH ROW "
           "BEGIN IF NEW.discount_value = 2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF; END");
  EXPECT_FALSE(store.SaveDiscounts(location, {Line("T", 0, 1, today), Line("T", 0, 2, today)}));
  EXPECT_FALSE(store.LastError().isEmpty());
  EXPECT_EQ(Lines(), "F:700.00:ft");
  db->Exec("DROP TRIGGER refuse_discount");
}

}  // namespace
}  // namespace ledvik
