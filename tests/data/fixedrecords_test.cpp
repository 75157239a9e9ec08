// The fixed-width files, fed every hostile text in every text field: the
// bank's transfer order, the direct-debit order and the accounting program's
// SEQ export. Each record keeps the length an ordinary text gives it, holds
// no control byte (a line break or NUL would end or split it), and the
// fields after the names stand where the layout puts them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Codec.h"
#include "core/TextUtils.h"
#include "data/Invoice.h"
#include "data/RowClasses.h"
#include "data/accounts/AccountingExportFile.h"
#include "data/import/CollectionFiles.h"
#include "data/payments/TransferOrderFile.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/QtPrinters.h"

namespace ledvik {
namespace {

// The cast is needed where plain char is signed: a Latin-2 letter such as 0xE1 would turn negative
// there and count as below 0x20. 0x7f lies above that range and needs its own check.
bool HoldsControlByte(const QByteArray& bytes) {
  for (const char b : bytes)
    if (static_cast<unsigned char>(b) < 0x20 || b == 0x7f) return true;
  return false;
}

// Works on characters before encoding and goes by Unicode category, so it also catches U+0080 to
// U+009F, which the byte check lets through.
bool HoldsControl(const QString& text) {
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control) return true;
  return false;
}

// Each control character turns into exactly one blank, so the length is kept: CR and LF give two
// blanks, and NUL, 0x85, ESC, DEL and tab give five.
TEST(FixedRecords, ControlCharactersBecomeBlanks) {
  EXPECT_EQ(ControlsAsBlanks(QStringLiteral("a\r\nb") + QChar(0) + QChar(0x85) + QStringLiteral("\x1b\x7f\tc")),
            QStringLiteral("a  b     c"));
  EXPECT_EQ(ControlsAsBlanks(QStringLiteral("Kovács Ödön")), QStringLiteral("Kovács Ödön"));
  EXPECT_EQ(FixedWidth(QStringLiteral("a\r\nb"), 6), QStringLiteral("a  b  "));
  // A control character at the edge leaves no blank behind: the name starts in the first column
  // and only the right side is filled, four letters and two blanks.
  EXPECT_EQ(FixedWidth(QStringLiteral("\x01Kiss\x01"), 6), QStringLiteral("Kiss  "));
  // The same four characters as above, but the two filling blanks go in front, so the text ends at
  // the right edge of the field.
  EXPECT_EQ(FitLeftFilled(QStringLiteral("a\r\nb"), 6), QStringLiteral("  a  b"));
}

TEST(FixedRecords, TheBankTransferFileKeepsItsTwoRecords) {
  const QDate today(2026, 12, 16);
  for (const test::HostileText& h : test::AllHostileTexts()) {
    SCOPED_TRACE(h.name);
    const TTransferOwnAccount own{h.text, "11773016-01234567-89012345", "", "", h.text};
    const TTransferRow row{h.text, h.text, "12345678-12345678", h.text, 125, 0, true};
    // One row makes one file of two records, 355 bytes each, with no line break between them. All
    // offsets below count from the start of the file.
    const TTransferRun run = BuildTransferFiles(own, {row}, h.text, h.text, today);
    ASSERT_EQ(run.files.size(), 1);
    const QByteArray& file = run.files[0].content;
    // A text that grew or shrank by one byte would move everything after it, so the size is
    // asserted before fields are cut out by position.
    ASSERT_EQ(file.size(), 355 + 355);
    EXPECT_FALSE(HoldsControlByte(file)) << file.toStdString();
    EXPECT_EQ(file.mid(105, 21), ":07:00000001.UNG:08:1");
    // Offset 210 of the second record holds the day passed in as today, written without
    // separators.
    EXPECT_EQ(file.mid(355 + 210, 8), "20261216");
    EXPECT_EQ(file.right(2), "HU");
  }
}

TEST(FixedRecords, TheDirectDebitOrderKeepsItsRecordLengths) {
  for (const test::HostileText& h : test::AllHostileTexts()) {
    SCOPED_TRACE(h.name);
    TCsoportosBefizGRP batch;
    batch.FNumber = 7;
    batch.FFileOptions.today = QDate(2024, 5, 10);
    batch.FFileOptions.providerAccount = QStringLiteral("11773016-12345678-00000000");
    batch.FFileOptions.companyCode = h.text;
    batch.FFileOptions.companyName = h.text;
    auto* item = new TCsoportosBefizItem;
    item->FNumber = 1;
    item->FAmount = 100;
    item->FOpenDebt = 100;
    item->FAccount = QStringLiteral("11773016-01234567");
    // One text fills five fields at once, so a wrong length in any of them shows up in the item's
    // line.
    item->FPartnerCode = item->FAccountHolder = item->FAddress = item->FCollectionName = item->FRemittance = h.text;
    batch.AddItem(item);
    const TCollectionOrder order = batch.BuildCollectionOrder(0);
    ASSERT_EQ(order.lines.size(), 3);
    EXPECT_EQ(order.lines[0].size(), 174);
    EXPECT_EQ(order.lines[1].size(), 249);
    // Covers the third line too, whose length is not checked here.
    for (const QByteArray& line : order.lines) EXPECT_FALSE(HoldsControlByte(line)) << line.toStdString();
    EXPECT_EQ(order.lines[1].left(8), "02000001");
  }
}

// A ledger payment row: 0 id, 1 serial, 2 year, 3 paid on, 4 name, 5 amount,
// 6 client, 7 unique id, 8 cash, 9 exported, 10 arrival, 11 voucher, 12 payer,
// 13 total, 14, 15 modes.
std::unique_ptr<TRegramBefiz> Payment(const QString& text) {
  const QStringList values{"5", "12", "2024", "2024-03-10", text, "9000", "7", text, "0", "0",
                           "2024-03-12 08:00:00", text, text, "9000", "1", "1"};
  // The column names c0 to c15 mean nothing, so the row can find its values only by position. The
  // order of the values above must therefore stay as listed.
  QStringList names;
  for (int i = 0; i < values.size(); ++i) names << QStringLiteral("c%1").arg(i);
  return std::make_unique<TRegramBefiz>(values, names);
}

// Renders one invoice and one payment that carry the same text into a single list. The two calls
// append to it, so their lines can be compared by index with those of another text.
QStringList SeqLines(const QString& text) {
  TExportRenderer_Regram renderer({InvoiceSettings(), {"311", "V1", "467", "27A", "911", "NA", "B1", "384", "381"}});
  TInvoice invoice;
  invoice.FIssueDate = invoice.FFulfilmentDate = invoice.FDueDate = QDate(2024, 3, 5);
  invoice.FSerial = 12;
  invoice.FTotal = 1270;
  invoice.FClientName = text;
  QStringList lines;
  renderer.WriteInvoice(0, invoice, lines);
  TRegramBefizList rows;
  rows.push_back(Payment(text));
  // The receipts are built from the whole list before the payment with index 0 is written.
  renderer.BuildReceipts(rows);
  renderer.WritePayment(0, *rows.front(), lines);
  return lines;
}

TEST(FixedRecords, TheSeqExportKeepsItsLineLengths) {
  // An ordinary name gives the reference, so the test holds no line lengths of its own: it demands
  // only that the other texts change neither the count nor the length of the lines.
  const QStringList plain = SeqLines(QStringLiteral("Kiss Anna"));
  ASSERT_EQ(plain.size(), 4);
  for (const test::HostileText& h : test::AllHostileTexts()) {
    SCOPED_TRACE(h.name);
    const QStringList lines = SeqLines(h.text);
    // The loop reads plain by the same index, so the counts must match before it runs.
    ASSERT_EQ(lines.size(), plain.size());
    for (int i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), plain[i].size()) << i;
      EXPECT_FALSE(HoldsControl(lines[i])) << lines[i].toStdString();
      // The last two bytes are the line's own ending, which would count as control bytes, so they
      // are cut off before the check.
      EXPECT_FALSE(HoldsControlByte(ExportFileBytes(TExportFormat::Regram, {lines[i]}).chopped(2))) << i;
      EXPECT_EQ(lines[i].right(15), plain[i].right(15)) << i;  // the amount closes every line
    }
  }
}

}  // namespace
}  // namespace ledvik
