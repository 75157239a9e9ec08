/*
 * Checks the text that leaves the program for invoices and payments, as semicolon-separated lines
 * and as tagged blocks, and how row classes read their columns. Small builders make the input:
 * rows come from column texts in query order, the invoice is filled field by field. The tests then
 * compare whole lines, and block entries by index, so the order of columns is part of what is
 * fixed here. No database is involved.
 */
#include "data/ExportLines.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/Invoice.h"
#include "data/InvoiceSettings.h"
#include "data/RowClasses.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

// A row of class T from the values a query gives; a null pointer stands for
// a NULL column.
template <class T>
std::unique_ptr<T> Row(const std::vector<const char*>& values) {
  // Two lists of equal length, one entry per column. A null pointer becomes a null QString, which
  // stays distinct from the empty text that "" gives.
  QStringList names, texts;
  for (const char* v : values) {
    texts << (v ? QString::fromUtf8(v) : QString());
    // The size is read before the append, so names run c0, c1 and so on, matching the column
    // numbers in the comments below.
    names << QStringLiteral("c%1").arg(names.size());
  }
  return std::make_unique<T>(texts, names);
}

// 0 id, 1 serial, 2 year, 3 paid on, 4 name, 5 amount, 6 client, 7 unique id,
// 8 cash, 9 exported, 10 arrival, 11 voucher, 12 payer, 13 total, 14, 15 modes.
std::unique_ptr<TRegramBefiz> Payment(const char* amount, const char* total, const char* arrival,
                                      const char* voucher = "", const char* cash = "0") {
  // Only the varying columns are parameters. The paid-on date is fixed at 2024-03-10, which is
  // what the export falls back to when there is no usable arrival.
  return Row<TRegramBefiz>({"5", "12", "2024", "2024-03-10", "Kiss Anna", amount, "7", "U-1", cash, "0", arrival,
                            voucher, "Kiss Anna", total, "1", "2"});
}

std::unique_ptr<TInvoiceItem> Line(double net, int rate) {
  auto item = std::make_unique<TInvoiceItem>();
  item->FNet = net;
  item->FVatRate = rate;
  // Multiplying first keeps this in floating point: 1269.99 at 27 gives 342.8973, with no integer
  // division of the rate.
  item->FVat = net * rate / 100;
  item->FGross = item->FNet + item->FVat;
  return item;
}

TInvoice SampleInvoice(const QString& clientName) {
  TInvoice inv;
  inv.FIssueDate = QDate(2024, 3, 5);
  inv.FFulfilmentDate = QDate(2024, 3, 4);
  inv.FDueDate = QDate(2024, 3, 20);
  inv.FPeriodStart = QDate(2024, 3, 1);
  inv.FPeriodEnd = QDate(2024, 3, 31);
  // With the year 2024 this exports as 2024/000012, the serial padded to six digits.
  inv.FSerial = 12;
  inv.FNumberText = "ABC2024/12";  // a stored number text is not exported
  inv.FProviderName = "Ledvik Kft";
  inv.FProviderAddress1 = "1111 Budapest";
  inv.FProviderAddress2 = "Fo u. 1.";
  inv.FProviderPhone = "+36-1";
  inv.FProviderBank = "Bank";
  inv.FProviderAccount = "11111111-22222222";
  inv.FProviderTaxNumber = "12345678-2-41";
  inv.FClientName = clientName;
  inv.FClientAddress1 = "2000 Szentendre";
  inv.FClientAddress2 = "Kert u. 3";
  inv.FPostalAddress1 = "Pf. 12";
  inv.FPayMode = 1;
  // Set by hand, not summed from the item, whose gross is 1612.8873.
  inv.FTotal = 1613;
  inv.FToSettle = 1500;
  inv.FEInvoice = 1;
  inv.AddItem(Line(1269.99, 27));
  return inv;
}

}  // namespace

TEST(ExportText, FieldQuotingAndXmlEscaping) {
  struct Case {
    QString value, field, xml;
  } const cases[] = {
      {"abc", "abc", "abc"},
      {"", "", ""},
      {"Kiss Anna", "\"Kiss Anna\"", "Kiss Anna"},
      {"a;b", "\"a;b\"", "a;b"},
      {"a\"b", "\"a\"\"b\"", "a\"b"},
      {"a\tb", "\"a\tb\"", "a\tb"},
      {"Győr,Pécs", "Győr,Pécs", "Győr,Pécs"},
      {"A&B<C>", "A&B<C>", "A&amp;B&lt;C&gt;"},
  };
  // Quotes go around a field with a space, semicolon, tab or quote, and an inner quote is doubled.
  // A comma needs none, since the separator is the semicolon. The XML form leaves quotes alone and
  // escapes only the ampersand and angle brackets.
  for (const Case& c : cases) {
    EXPECT_EQ(DelimitedField(c.value), c.field) << c.value.toStdString();
    EXPECT_EQ(XmlEscaped(c.value), c.xml) << c.value.toStdString();
  }
  struct Amount {
    double value;
    qint64 whole;
  } const amounts[] = {{1269.99, 1269}, {1269.9999999, 1270}, {-1269.99, -1269}, {0.4, 0}};
  // Cuts toward zero, so -1269.99 gives -1269, but a value a hair under a whole number counts as
  // that number: 1269.9999999 gives 1270 where plain truncation would give 1269.
  for (const Amount& a : amounts) EXPECT_EQ(TruncatedAmount(a.value), a.whole) << a.value;
}

TEST(InvoiceExport, LineAndTaggedBlock) {
  const InvoiceSettings settings;  // standard rate 27
  const TInvoice inv = SampleInvoice("Kiss; Anna");
  // Header and values must keep the same count, or columns shift under the wrong titles. The
  // finished line cannot be counted by splitting, because the quoted client name holds a
  // semicolon.
  EXPECT_EQ(InvoiceCsvHeader().split(u';').size(), 31);
  EXPECT_EQ(InvoiceExportValues(inv, settings).size(), 31);
  // Net 1269.99 exports 1269 (dropped, not rounded); VAT 342.8973 as 342.
  EXPECT_EQ(InvoiceCsvLine(inv, settings),
            "2024/000012;\"Ledvik Kft\";\"1111 Budapest\";\"Fo u. 1.\";+36-1;Bank;11111111-22222222;12345678-2-41;"
            "\"Kiss; Anna\";\"2000 Szentendre\";\"Kert u. 3\";;\"Pf. 12\";;2024.03.05.;2024.03.04.;2024.03.20.;Csekk;"
            "2024.03.01.;2024.03.31.;1613;1500;igen;nem;0;0;0;0;1269;342;1269");

  const QStringList block = InvoiceTaggedExport(SampleInvoice("Kiss & Anna"), settings);
  // The 31 values plus an opening and a closing tag, so entry n holds value n - 1. An empty value
  // still gets its element, as entry 12 shows, which keeps these positions steady.
  ASSERT_EQ(block.size(), 33);
  EXPECT_EQ(block.first(), "<számla>");
  EXPECT_EQ(block[1], "<számlaszám>2024/000012</számlaszám>");
  EXPECT_EQ(block[9], "<ügyfél_név>Kiss &amp; Anna</ügyfél_név>");
  EXPECT_EQ(block[12], "<ügyfél_postázási_név></ügyfél_postázási_név>");
  EXPECT_EQ(block[31], "<nettó>1269</nettó>");
  EXPECT_EQ(block.last(), "</számla>");
}

TEST(PaymentExport, CappedLineFullBlockAndDates) {
  // As many titles as the expected lines below have fields.
  EXPECT_EQ(TRegramBefiz::CsvHeader().split(u';').size(), 11);
  // The line shows the amount without its sign and no higher than the invoice total: 12000 against
  // 9000 gives 9000, and -3000 gives 3000. A zero or NULL arrival yields the payment date at
  // midnight. Without a voucher, both its number and its date read n/a.
  struct Case {
    const char *amount, *total, *arrival, *voucher;
    QString line, blockAmount, blockTime;
  } const cases[] = {
      // Paid more than the invoice: the line caps, the block does not.
      {"12000", "9000", "2024-03-12 08:30:00", "V77",
       "2024/000012;\"2024.03.12. 08:30:00\";9000;nem;U-1;;V77;2024.03.12;\"Kiss Anna\";Csekk;Készpénz", "12000",
       "2024.03.12. 08:30:00"},
      // A pay-out: the absolute amount in the line, the signed one in the block.
      {"-3000", "9000", "0000-00-00", "", "2024/000012;\"2024.03.10. 00:00:00\";3000;nem;U-1;;n/a;n/a;\"Kiss Anna\";Csekk;Készpénz",
       "-3000", "2024.03.10. 00:00:00"},
      // Without an arrival date (NULL) the payment date stands.
      {"500", "9000", nullptr, "", "2024/000012;\"2024.03.10. 00:00:00\";500;nem;U-1;;n/a;n/a;\"Kiss Anna\";Csekk;Készpénz",
       "500", "2024.03.10. 00:00:00"},
  };
  for (const Case& c : cases) {
    auto p = Payment(c.amount, c.total, c.arrival, c.voucher);
    EXPECT_EQ(p->CsvLine(), c.line) << c.amount;
    const QStringList block = p->XmlLines();
    ASSERT_EQ(block.size(), 8);
    EXPECT_EQ(block[0], "<befizetés>");
    EXPECT_EQ(block[2], "<időpont>" + c.blockTime + "</időpont>");
    EXPECT_EQ(block[3], "<összeg>" + c.blockAmount + "</összeg>");
    EXPECT_EQ(block[7], "</befizetés>");
  }
  auto cash = Payment("9000", "9000", "", "", "1");
  // The receipt number is not among the row's columns, so it is set on the object afterwards. It
  // then fills field 5 of the line, which is empty in the cases above.
  cash->FCashReceiptNumber = "P2024/000003";
  EXPECT_TRUE(cash->IsCash());
  EXPECT_EQ(cash->CsvLine().split(u';')[5], "P2024/000003");
  EXPECT_EQ(cash->XmlLines()[6], "<pénztárbizonylat>P2024/000003</pénztárbizonylat>");
}

TEST(RowClasses, PayInNumberTextAndHistoryDates) {
  // 0 paid, 1 total, 2 payer, 3 name, 4, 5 address, 6 serial, 7 year, 8 correction,
  // 9 invoice id, 10 location, 11 stored number text.
  struct Case {
    const char *stored, *correction;
    QString text;
    bool isCorrection;
  } const cases[] = {{"", "0", "2023/000042", false}, {nullptr, "1", "2023/000042", true},
                     {"C2023/42", "2", "C2023/42", false}};
  // A stored number text wins; when it is empty or NULL, the number is built from year and serial,
  // 2023 and 42 giving 2023/000042. Only the value 1 marks a correction: 2 does not.
  for (const Case& c : cases) {
    auto r = Row<TInvoicePayIn>({"1500", "9000", "7", "Kiss", "a1", "a2", "42", "2023", c.correction, "99", "3", c.stored});
    EXPECT_EQ(r->InvoiceNumberText(), c.text);
    EXPECT_EQ(r->IsCorrection(), c.isCorrection);
    EXPECT_EQ(r->PaidIn(), 1500);
    EXPECT_EQ(r->InvoiceTotal(), 9000);
    EXPECT_EQ(r->InvoiceId(), 99);
    EXPECT_EQ(r->LocationId(), 3);
  }

  // The open entry has a NULL end, which must read as an invalid date and not as some default day.
  // The location date has no time part and still parses.
  auto current = Row<TLocationHistory>({nullptr, "active", "2024-02-01 10:00:00", "5", "2023-01-15", "10.0.0.1"});
  EXPECT_FALSE(current->EndDate().isValid());
  EXPECT_EQ(current->StartDate(), QDateTime(QDate(2024, 2, 1), QTime(10, 0)));
  EXPECT_EQ(current->PackageId(), 5);
  EXPECT_EQ(current->LocationDate().date(), QDate(2023, 1, 15));
  auto earlier = Row<TLocationHistory>({"2024-02-01 10:00:00", "suspended", "2024-01-01 00:00:00", "5", "", ""});
  EXPECT_EQ(earlier->EndDate().date(), QDate(2024, 2, 1));
}
