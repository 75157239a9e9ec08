// The group settlement's own file formats: CSV fields and payer references,
// postal notice references, dates and lines.
#include <gtest/gtest.h>

#include "data/import/PaymentFiles.h"

namespace ledvik::test {
namespace {

TEST(PaymentFiles, CsvFieldsAndReferences) {
  const QStringList lines{"azon,nev,irsz,varos,utca,osszeg", "2023000123,\"Kiss, Anna\",1111,Budapest,\"Fő u. 1.\",12300",
                          "12,Rövid", "2023000124,Nagy Béla,1111,Budapest,Út 2.,12300"};
  const TCSVRecordList rows = ReadPaymentCsv(lines, {});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->FReference, "2023/000123");
  EXPECT_EQ(rows[0]->FPayerText, "Kiss, Anna\n1111Budapest\nFő u. 1.");
  EXPECT_EQ(rows[0]->FAmount, 12300);
  // A line short of a position: "ismeretlen" there and amount 0.
  EXPECT_EQ(rows[1]->FReference, "12");
  EXPECT_EQ(rows[1]->FPayerText, "Rövid\nismeretlenismeretlen\nismeretlen");
  EXPECT_EQ(rows[1]->FAmount, 0);
  // An unquoted name with a blank shifts the later fields by one.
  EXPECT_EQ(rows[2]->FAmount, 0);
  EXPECT_EQ(rows[2]->FPayerText, "Nagy\nBéla1111\nBudapest");
  EXPECT_TRUE(ReadPaymentCsv({"csak fejléc"}, {}).empty());

  struct Case { const char* id; const char* ref; } const refs[] = {
      {"2023000123", "2023/000123"}, {"2023", "2023"}, {"20231", "2023/1"}, {"", ""}};
  for (const Case& c : refs) EXPECT_EQ(CsvPayerReference(c.id), c.ref) << c.id;
  EXPECT_EQ(CsvField({"a", "b"}, 0), "ismeretlen");
  EXPECT_EQ(CsvField({"a", "b"}, 3), "ismeretlen");
  EXPECT_EQ(CsvField({"a", "b"}, 2), "b");
}

TEST(PaymentFiles, PekReferencesDatesAndLines) {
  struct Case { QString field; const char* ref; } const refs[] = {
      {"0000000000000" "2023000123" "7", "2023/000123"},
      {QString(16, '0') + "9000042" + "5", "9000/042"},
      {"9000042", "9000/042"},
      {QString(24, '0'), "0"},
      {"00", "0"},
  };
  for (const Case& c : refs) EXPECT_EQ(PekReference(c.field), c.ref) << c.field.toStdString();
  EXPECT_EQ(PekDate("20240229"), QDate(2024, 2, 29));
  EXPECT_FALSE(PekDate("20230229").isValid());
  EXPECT_FALSE(PekDate("240229").isValid());

  // Positions 37-60 the code, 61-70 the amount, 75-80 the short date, 96-111 the id, 120-127 the date.
  QByteArray line(127, '0');
  auto put = [&](int pos, const QByteArray& v) { line.replace(pos - 1, v.size(), v); };
  put(37, "000000000000020230001237");
  put(61, "0000012300");
  put(75, "240301");
  put(96, "ABCD000000000042");
  put(120, "20240305");
  TPekLine pek = ReadPekLine(line);
  EXPECT_EQ(pek.reference, "2023/000123");
  EXPECT_EQ(pek.amount, 12300);
  EXPECT_EQ(pek.date, QDate(2024, 3, 5));
  EXPECT_EQ(pek.transactionId, "ABCD000000000042");
  // Shorter than 120: the date of positions 75-80.
  pek = ReadPekLine(line.left(119));
  EXPECT_EQ(pek.date, QDate(2024, 3, 1));
  put(61, "00000x2300");
  EXPECT_EQ(ReadPekLine(line).amount, 0);
}

}  // namespace
}  // namespace ledvik::test
