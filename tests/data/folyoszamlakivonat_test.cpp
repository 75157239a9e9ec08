/*
 * Checks the partner statement and the partner row in memory, with no database behind them. The
 * tests push invoices into FInvoices and payments into each invoice's FPayments, then ask the
 * statement for line texts, open amounts, lookups and its date range. Its methods take positions
 * in these vectors, so the order of the pushes fixes the indices that are expected later. A
 * payment index of -1 stands for the invoice's own line.
 */
#include <gtest/gtest.h>

#include "data/Folyoszamla.h"
#include "data/PartnerDataObject.h"

using namespace ledvik;

namespace {

TFolyoszamlaKivonat_Szamla Invoice(int serial, QDate issued, int amount) {
  TFolyoszamlaKivonat_Szamla line;
  line.FSerial = serial;
  line.FIssueDate = issued;
  // An invoice issued on 5 March 2024 falls due on 13 March, the date LineTexts expects after
  // "fiz. hat".
  line.FDueDate = issued.addDays(8);
  line.FAmount = amount;
  return line;
}

TFolyoSzamlaKivonat_Befiz Payment(int id, QDate date, int amount, const QString& comment = {}) {
  TFolyoSzamlaKivonat_Befiz p;
  p.FPaymentId = id;
  p.FDate = date;
  p.FAmount = amount;
  p.FComment = comment;
  return p;
}

}  // namespace

TEST(Statement, LineTexts) {
  TFolyoszamlaKivonat st;
  st.FInvoices.push_back(Invoice(42, QDate(2024, 3, 5), 5000));
  // With no stored number the text is built from the year of issue and the serial padded to six
  // digits. A stored number is printed as it is, even without the "Számla: " prefix.
  auto stored = Invoice(43, QDate(2024, 3, 6), 5000);
  stored.FNumberText = "SZ2024/000043";
  st.FInvoices.push_back(stored);
  auto storno = Invoice(44, QDate(2024, 3, 7), -5000);
  storno.FStorno = true;
  storno.FOriginalNumberText = "2024/000042";
  st.FInvoices.push_back(storno);
  auto correction = Invoice(45, QDate(2024, 3, 8), -100);
  correction.FCorrection = true;
  correction.FOriginalNumberText = "2024/000043";
  st.FInvoices.push_back(correction);
  auto stornoed = Invoice(46, QDate(2024, 3, 9), 100);
  stornoed.FStornoed = true;
  st.FInvoices.push_back(stornoed);
  auto corrected = Invoice(47, QDate(2024, 3, 10), 100);
  corrected.FCorrected = true;
  st.FInvoices.push_back(corrected);
  st.FInvoices[0].FPayments.push_back(Payment(17, QDate(2024, 3, 20), 3000, "Átutalás"));
  // The sign picks the word: -200 prints as "Kifizetés", and the empty comment leaves no gap
  // before the number.
  st.FInvoices[0].FPayments.push_back(Payment(18, QDate(2024, 3, 21), -200));

  FolyoszamlaSettings plain;
  FolyoszamlaSettings due;
  // Together the two switches add the due date to a plain invoice's line and drop the date from a
  // payment's. The storno, correction, stornoed and corrected lines get no due date.
  due.egyenleg_fizhat = true;
  due.HideBefizDatum = true;
  struct Case {
    int invoice, payment;
    const FolyoszamlaSettings& settings;
    QString text;
  };
  const Case cases[] = {
      {0, -1, plain, "Számla: 2024/000042"},
      {0, -1, due, "Számla: 2024/000042 (fiz. hat: 2024.03.13)"},
      {1, -1, plain, "SZ2024/000043"},
      {2, -1, due, "Számla: 2024/000044 - Stornó (2024/000042)"},
      {3, -1, due, "Számla: 2024/000045 - Korrekció (2024/000043)"},
      {4, -1, due, "Számla: 2024/000046 - Stornózva"},
      {5, -1, due, "Számla: 2024/000047 - Korrekciózva"},
      {0, 0, plain, "    Befizetés (2024.03.20) Átutalás #000017"},
      {0, 1, plain, "    Kifizetés (2024.03.21) #000018"},
      {0, 0, due, "    Befizetés Átutalás #000017"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(st.GetLineText(c.invoice, c.payment, c.settings), c.text) << c.invoice << c.payment;
}

// A corrected invoice is open by what its payments (its correction among
// them) leave, as the balance counts it; a correction invoice itself is not.
TEST(Statement, ACorrectedInvoiceIsOpenByWhatItsPaymentsLeave) {
  TFolyoszamlaKivonat st;
  auto corrected = Invoice(4, QDate(2024, 1, 8), 5000);
  corrected.FCorrected = true;
  corrected.FPayments.push_back(Payment(3, QDate(2024, 1, 10), 2000));
  st.FInvoices.push_back(corrected);
  auto correction = Invoice(5, QDate(2024, 1, 10), 2000);
  correction.FCorrection = true;
  st.FInvoices.push_back(correction);
  // 5000 less the payment of 2000 leaves 3000. The correction has 2000 and no payment, so its 0
  // comes from the flag.
  EXPECT_EQ(st.GetOpenAmount(0), 3000);
  EXPECT_EQ(st.GetOpenAmount(1), 0);
}

TEST(Statement, OpenAmountsAndLookups) {
  TFolyoszamlaKivonat st;
  st.FInvoices.push_back(Invoice(1, QDate(2023, 12, 30), 5000));
  st.FInvoices.push_back(Invoice(1, QDate(2024, 1, 5), 3000));
  st.FInvoices.push_back(Invoice(2, QDate(2024, 1, 6), 0));
  auto storno = Invoice(3, QDate(2024, 1, 7), 3000);
  storno.FStorno = true;
  st.FInvoices.push_back(storno);
  st.FInvoices[0].FPayments.push_back(Payment(1, QDate(2024, 1, 2), 1500));
  st.FInvoices[1].FPayments.push_back(Payment(2, QDate(2024, 1, 9), 4000));

  EXPECT_EQ(st.GetOpenAmount(0), 3500);
  EXPECT_EQ(st.GetOpenAmount(1), 0);  // overpaid, never below 0
  EXPECT_EQ(st.GetOpenAmount(2), 0);
  EXPECT_EQ(st.GetOpenAmount(3), 0);
  // Index 9 is past the four invoices and gives 0.
  EXPECT_EQ(st.GetOpenAmount(9), 0);

  EXPECT_EQ(st.GetInvoiceAmount(1), 3000);
  EXPECT_EQ(st.GetPaymentAmount(1, 0), 4000);
  EXPECT_EQ(st.GetPaymentLine(1, 1), nullptr);

  // The same serial in two years: the year picks the line.
  EXPECT_EQ(st.FindInvoiceLine(1, 2024), &st.FInvoices[1]);
  // The date counts by its year alone: June 2023 finds the invoice of 30 December 2023.
  EXPECT_EQ(st.FindInvoiceLineByDate(1, QDate(2023, 6, 1)), &st.FInvoices[0]);
  EXPECT_EQ(st.FindInvoiceLine(1, 2022), nullptr);

  // Payments widen the range too: the last date is the payment of 9 January, after the last
  // invoice of the 7th.
  EXPECT_EQ(st.GetFirstDate(), QDate(2023, 12, 30));
  EXPECT_EQ(st.GetLastDate().date(), QDate(2024, 1, 9));
  st.Clear();
  const QDateTime now(QDate(2024, 5, 6), QTime(10, 11, 12));
  // An empty statement takes both dates from FNow, fixed here so that the result does not depend
  // on the clock.
  st.FNow = [now] { return now; };
  EXPECT_EQ(st.GetFirstDate(), QDate(2024, 5, 6));
  EXPECT_EQ(st.GetLastDate(), now);
  EXPECT_EQ(st.InvoiceCount(), 0);
  EXPECT_EQ(st.GetBalance(), 0);  // no connection: nothing to look up
}

TEST(PartnerRow, OwnsCopiesOfItsContracts) {
  TPartnerDataObject partner(QStringList{"12", "Kiss Anna"}, QStringList{"id", "name"});
  EXPECT_EQ(partner.LocationCount(), 0);
  EXPECT_TRUE(partner.SearchText.isEmpty());
  {
    // The row is gone when the block ends, so the reads below need the partner's own copy.
    TAncientDataObject row(QStringList{"7", "SZ-001"}, QStringList{"location_id", "ctr_nr"});
    partner.AddLocation(row);
  }
  ASSERT_EQ(partner.LocationCount(), 1);
  EXPECT_EQ(partner.GetLocation(0)->GetField(1)->AsString(), "SZ-001");
  // Field names come back in upper case, though "ctr_nr" was given.
  EXPECT_EQ(partner.GetLocation(0)->FieldName(1), "CTR_NR");
  EXPECT_EQ(partner.GetLocation(1), nullptr);
  EXPECT_EQ(partner.GetLocation(-1), nullptr);
  EXPECT_EQ(partner.GetField(1)->AsString(), "Kiss Anna");
}
