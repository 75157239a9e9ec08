// The direct-debit files without a database: the order's records, filters and
// count-only answer, texts that cannot break a record, the sample answer
// against its golden file, and the DETSTA reader on a golden answer and on
// mutations of it.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "core/Codec.h"
#include "data/import/CollectionFiles.h"
#include "tests/support/BankFixtures.h"
#include "tests/support/MessageBoxRecorder.h"

namespace ledvik {
namespace {

QByteArray Golden(const char* name) { return test::BankGolden(name); }

// The tests fill this by position, so the order of the fields matters: number, amount, status,
// open debt, account. Status 0 is waiting, 1 paid and 2 failed.
struct ItemSpec {
  int number, amount, status, openDebt;
  QString account;
  bool stornoed = false;
};

// Builds batch 7 of 10 May 2024 in memory with the options that would otherwise come from the
// settings. Client ids follow the item numbers, so item 1 is client 1001, and this is the partner
// code the sample answer carries.
TCsoportosBefizGRP Batch(const std::vector<ItemSpec>& items) {
  TCsoportosBefizGRP b;
  b.FNumber = 7;
  b.FDate = QDate(2024, 5, 10);
  b.FFileOptions.today = QDate(2024, 5, 10);
  b.FFileOptions.dueDays = 5;
  b.FFileOptions.providerAccount = QStringLiteral("11773016-12345678-00000000");
  for (const ItemSpec& s : items) {
    auto* i = new TCsoportosBefizItem;
    i->FNumber = s.number;
    i->FAmount = s.amount;
    i->FStatus = s.status;
    i->FOpenDebt = s.openDebt;
    i->FAccount = s.account;
    i->FStornoed = s.stornoed;
    i->FClientId = 1000 + s.number;
    i->FName = i->FAccountHolder = QStringLiteral("Kovács Ödön");
    b.AddItem(i);
  }
  return b;
}

// An account the order accepts. The tests set it against 16 zeros, which have the right length but
// count as missing.
const QString kGood = QStringLiteral("11773016-01234567");

TEST(CollectionFiles, FilterAndCountOnly) {
  // 1 waiting, 2 paid, 3 failed, 4 failed without debt, 5 failed stornoed, 6 failed without account.
  TCsoportosBefizGRP b = Batch({{1, 100, 0, 100, kGood},
                                {2, 200, 1, 0, kGood},
                                {3, 300, 2, 300, kGood},
                                {4, 400, 2, 0, kGood},
                                {5, 500, 2, 500, kGood, true},
                                {6, 600, 2, 600, QStringLiteral("0000000000000000")}});
  struct Case {
    int filter;
    int passed, written;
    QList<QByteArray> numbers;
    QByteArray trailer;
  };
  // Filter 0 passes the waiting item 1 and the failed items 3 and 6, which still have debt and are
  // not stornoed. Item 6 has no account, so 2 of the 3 are written and the trailer holds the count
  // 000002 and the sum 100 + 300 = 400. Filter 2 drops item 1 as well. Filter 1 passes nothing,
  // although item 2 has status 1.
  const Case cases[] = {
      {0, 3, 2, {"000001", "000003"}, "030000020000000000000400"},
      {2, 2, 1, {"000003"}, "030000010000000000000300"},
      {1, 0, 0, {}, "030000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    const TCollectionOrder o = b.BuildCollectionOrder(c.filter);
    EXPECT_EQ(o.passed, c.passed);
    EXPECT_EQ(o.written, c.written);
    // The header and the trailer are there even when no item is written, hence the 2 added.
    ASSERT_EQ(o.lines.size(), c.numbers.size() + 2);
    for (int i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(o.lines[i + 1].mid(2, 6), c.numbers[i]);
    EXPECT_EQ(o.lines.back(), c.trailer);
    // The count-only answer goes by the items that passed the filter and not by those written, so
    // a lone item without an account would still give true.
    EXPECT_EQ(b.ExportCollectionFile(QString(), c.filter, true), c.passed > 0);
  }
  EXPECT_EQ(b.Count(), 6);
  // The total takes in every item whatever its status: 100 + 200 + 300 + 400 + 500 + 600.
  EXPECT_EQ(b.TotalAmount(), 2100);
  EXPECT_FALSE(b.IsFullyPaid());
  // An index past the end or below zero gives a null pointer.
  EXPECT_EQ(b.GetItem(6), nullptr);
  EXPECT_EQ(b.GetItem(-1), nullptr);
  TCsoportosBefizItem* first = b.GetItem(0);
  b.AddItem(first);  // the same object is not added twice
  EXPECT_EQ(b.Count(), 6);
  // Either sign is enough for an item to count as settled: the first has status 1 but still shows
  // a debt, the second is waiting but has no debt left.
  TCsoportosBefizGRP paid = Batch({{1, 100, 1, 100, kGood}, {2, 200, 0, 0, kGood}});
  EXPECT_TRUE(paid.IsFullyPaid());
}

TEST(CollectionFiles, WarningAndFailedSave) {
  test::MessageBoxRecorder boxes;
  TCsoportosBefizGRP b = Batch({{1, 100, 0, 100, kGood}, {2, 200, 0, 200, QStringLiteral("0000000000000000")},
                                {3, 300, 0, 300, kGood}});
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("order.dat"));
  ASSERT_TRUE(b.ExportCollectionFile(path, 0, false));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].kind, BoxKind::Warning);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Figyelem!\r\nA csoportos beszedési megbízások feladása során 1 db megbízás ki lett hagyva, hiányzó vagy "
            "helytelen bankszámlaszám miatt.\r\n(összesen 3 feladás került volna exportálásra, ehelyett csak 2 rekord "
            "került mentésre)\r\n");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray written = f.readAll();
  // Header, two items and trailer, each closed by its own line break.
  EXPECT_EQ(written.count("\r\n"), 4);
  // The line break in front of the trailer shows that it begins a record of its own; the count is
  // 2 and the sum 100 + 300.
  EXPECT_TRUE(written.endsWith("\r\n030000020000000000000400\r\n"));
  f.close();
  // A folder that is not there: an error box, false, and no file.
  boxes.Clear();
  EXPECT_FALSE(b.ExportCollectionFile(dir.filePath(QStringLiteral("nincs/order.dat")), 0, false));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].kind, BoxKind::Error);
  EXPECT_TRUE(boxes.Boxes()[0].text.startsWith("Hiba történt az export során: \n"));
  // The writer of the sample answer fails on a missing folder in the same way, by returning false.
  EXPECT_FALSE(b.WriteTestDetsta(dir.filePath(QStringLiteral("nincs/answer.txt"))));
}

// A name, address or code from the database never starts a record of its own
// nor shifts the fields after it: every record keeps its width.
TEST(CollectionFiles, TextsCannotBreakARecord) {
  TCsoportosBefizGRP b = Batch({{1, 100, 0, 100, kGood}});
  // The part after the line break looks like an item record. Written unchanged, it would be read
  // as item 99.
  b.FFileOptions.companyName = QStringLiteral("Próba\r\n02000099 Kft.");
  TCsoportosBefizItem* i = b.GetItem(0);
  i->FName = i->FAccountHolder = QStringLiteral("Kiss\r\n0200009920240515");
  i->FAddress = QStringLiteral("Fő u. 1.\n03000000") + QString(60, u'x');
  i->FPartnerCode = QStringLiteral("kód\t\x01");
  // The smiley has no place in code page 1250 and takes two UTF-16 units, and the hundred letters
  // overrun the field. Both could change the record's width if it were reckoned before the text is
  // converted and cut.
  i->FRemittance = QStringLiteral("Ár: 5€ 🙂 ") + QString(100, u'ű');
  const TCollectionOrder o = b.BuildCollectionOrder(0);
  ASSERT_EQ(o.lines.size(), 3);
  // These are the fixed widths of the header and of an item record.
  EXPECT_EQ(o.lines[0].size(), 174);
  EXPECT_EQ(o.lines[1].size(), 249);
  for (const QByteArray& l : o.lines) {
    EXPECT_FALSE(l.contains('\r'));
    EXPECT_FALSE(l.contains('\n'));
    EXPECT_FALSE(l.contains('\t'));
  }
  // The line break became two spaces, one for each character, so the name keeps its length inside
  // its field of 35.
  EXPECT_EQ(FromCp1250(o.lines[1].mid(74, 35)).trimmed(), "Kiss  0200009920240515");
}

TEST(CollectionFiles, AccountsDatesAndFileNames) {
  TCsoportosBefizGRP b = Batch({{1, 100, 0, 100, kGood}});
  struct Case {
    bool otp, sberbank;
    QString account;
    QByteArray headerAccount, submitted;
    QString fileName;
  };
  // The hyphens are taken out and the account is filled with blanks to 24 characters. With otp
  // set, a last group of eight zeros is blanked too, but 00000001 is kept. With sberbank set, the
  // submission date becomes the due date, 10 May + 5 days, and the file ends in csb.
  const Case cases[] = {
      {false, false, "11773016-12345678-00000000", "117730161234567800000000", "20240510", "ledvik_csop_besz_20240510_0007.dat"},
      {true, false, "11773016-12345678-00000000", "1177301612345678        ", "20240510", "ledvik_csop_besz_20240510_0007.dat"},
      {true, false, "11773016-12345678-00000001", "117730161234567800000001", "20240510", "ledvik_csop_besz_20240510_0007.dat"},
      {true, false, "11773016-12345678", "1177301612345678        ", "20240510", "ledvik_csop_besz_20240510_0007.dat"},
      {false, true, "11773016-12345678", "1177301612345678        ", "20240515", "ledvik_csop_besz_20240510_0007.csb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account.toStdString());
    // The options are changed on the same batch object, so each build has to read them anew.
    b.FFileOptions.otpAccount = c.otp;
    b.FFileOptions.sberbank = c.sberbank;
    b.FFileOptions.providerAccount = c.account;
    const QByteArray header = b.BuildCollectionOrder(0).lines[0];
    EXPECT_EQ(header.mid(34, 24), c.headerAccount);
    EXPECT_EQ(header.mid(22, 8), c.submitted);
    EXPECT_EQ(header.mid(58, 8), "20240515");
    EXPECT_EQ(header.mid(18, 4), "    ");  // no site id
    EXPECT_EQ(b.GetExportFileName(), c.fileName);
  }
}

// The sample answer of the batch the order golden file is made from.
TEST(CollectionFiles, SampleAnswerMatchesItsGoldenFile) {
  // All three items have a usable account here, unlike the second payer of the database test, so
  // each gets an answer.
  TCsoportosBefizGRP b = Batch({{1, 12300, 0, 12300, kGood}, {2, 4000, 0, 4000, kGood}, {3, 5000, 0, 5000, kGood}});
  const QDate issued[] = {{2024, 4, 30}, {2024, 5, 1}, {2024, 5, 2}};
  for (int i = 0; i < 3; ++i) {
    b.GetItem(i)->FIssueDate = issued[i];
    b.GetItem(i)->FDueDate = issued[i].addDays(20);
  }
  // The two numbers are fixed so that the bytes can be compared. They end up in the file id after
  // the date: 20240510, 1234 and 567890.
  EXPECT_EQ(JoinCrLfLines(b.TestDetstaLines(1234, 567890)), Golden("detsta_sample.txt"));
  // Read back, the sample answers every item "00" on the day before its due date.
  const TDetstaRead read = ReadDetstaFile(Golden("detsta_sample.txt"));
  EXPECT_EQ(read.answerFileId, "202405101234567890");
  ASSERT_EQ(read.answers.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read.answers[i].code, "00");
    // The due date is 20 days after issue, so an invoice of 30 April is answered as paid on 19
    // May.
    EXPECT_EQ(read.answers[i].paymentDate, issued[i].addDays(19));
    EXPECT_EQ(read.answers[i].partnerCode, QString::number(1001 + i));
  }
}

TEST(CollectionFiles, DetstaGoldenAnswer) {
  const TDetstaRead read = ReadDetstaFile(Golden("detsta_answer.txt"));
  ASSERT_TRUE(read.hasLines);
  EXPECT_EQ(read.recordCount, 5);
  EXPECT_EQ(read.batchNumber, 7);
  EXPECT_EQ(read.batchDate, QDate(2024, 5, 10));
  EXPECT_EQ(read.answerFileId, "20240520ABCD000123");
  struct Want {
    int item, amount;
    QString code, partner;
    QDate paid;
  };
  // The answer for item 9 is read like the others. The reader does not know the batch, so an
  // unknown item is found out only when the answers are matched.
  const Want want[] = {{1, 12300, "00", "1001", {2024, 5, 15}},
                       {3, 5000, "50", "SZ-0003", {2024, 5, 16}},
                       {9, 777, "00", "999999", {2024, 5, 15}}};
  ASSERT_EQ(read.answers.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.answers[i].itemNumber, want[i].item);
    EXPECT_EQ(read.answers[i].amount, want[i].amount);
    EXPECT_EQ(read.answers[i].code, want[i].code);
    EXPECT_EQ(read.answers[i].partnerCode, want[i].partner);
    EXPECT_EQ(read.answers[i].paymentDate, want[i].paid);
  }
  // "12 300,5" is reported with its line number, never read as 12 or 0.
  ASSERT_EQ(read.badLines.size(), 1);
  EXPECT_EQ(read.badLines[0].lineNumber, 5);
  // Empty input gives a result without lines and not an error.
  EXPECT_FALSE(ReadDetstaFile(QByteArray()).hasLines);
  // Date parts that are no numbers: year 1899, month 1, day 1.
  QByteArray odd = Golden("detsta_answer.txt");
  // The search begins at offset 120 so as to skip dates near the start of the header. Only the
  // year and the day are spoilt, and the month 05 survives: each part falls back on its own.
  odd.replace(odd.indexOf("20240515", 120), 8, "xxxx05yy");
  EXPECT_EQ(ReadDetstaFile(odd).answers[0].paymentDate, QDate(1899, 5, 1));
}

// "Collected" (00) with an amount of 0 is a bad line, not an answer to book;
// a refusal of 0 stays an answer.
TEST(CollectionFiles, ACollectedAnswerOfNothingIsABadLine) {
  QByteArray bytes = Golden("detsta_answer.txt");
  // The item number is part of the text looked for, so only that item's amount is set to 0, and
  // the record keeps its length.
  bytes.replace("020000010000012300", "020000010000000000");
  bytes.replace("020000030000005000", "020000030000000000");
  const TDetstaRead read = ReadDetstaFile(bytes);
  ASSERT_EQ(read.badLines.size(), 2);
  EXPECT_EQ(read.badLines[0].lineNumber, 2);
  ASSERT_FALSE(read.answers.empty());
  EXPECT_NE(read.answers[0].itemNumber, 1);
  EXPECT_EQ(read.answers[0].itemNumber, 3);
  EXPECT_EQ(read.answers[0].amount, 0);
}

TEST(CollectionFiles, FuzzedAnswersNeverCrash) {
  // The fixed seed gives the same mutations on every run, so a failure can be repeated.
  QRandomGenerator rng(135);
  const QByteArray golden = Golden("detsta_answer.txt");
  int bad = 0;
  for (int n = 0; n < 3000; ++n) {
    // The first replacement is an amount too large for a 32-bit int. The second is longer than the
    // text it replaces and so shifts the fields after it.
    const QByteArray b = test::MutatedGolden(golden, rng, n, {{"0000012300", "9999999999"}, {"000001", "99999999999"}});
    const TDetstaRead read = ReadDetstaFile(b);
    bad += int(read.badLines.size());
    const qsizetype lines = StatementLines(b).size();
    // The first and the last line are not item records, so at most lines - 2 can become an answer
    // or a bad line, and none may be counted as both.
    EXPECT_LE(qsizetype(read.answers.size()) + read.badLines.size(), std::max<qsizetype>(0, lines - 2));
    for (const TBadStatementLine& l : read.badLines) EXPECT_TRUE(l.lineNumber >= 2 && l.lineNumber < lines);
    // An amount that overflowed could turn negative; it has to end up as a bad line and not as an
    // answer.
    for (const TDetstaAnswer& a : read.answers) EXPECT_GE(a.amount, 0);
  }
  // Makes sure the mutations did reach the checks of the reader. If none gave a bad line, the loop
  // would have tested nothing.
  EXPECT_GT(bad, 0);
}

}  // namespace
}  // namespace ledvik
