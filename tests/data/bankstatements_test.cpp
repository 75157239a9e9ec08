// The statement readers against golden files written from the bank layouts,
// the one matcher's rules on an open-invoice list, and a fuzz run.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

#include "data/import/BankStatements.h"
#include "tests/support/BankFixtures.h"

namespace ledvik {
namespace {

QByteArray Golden(const char* name) { return test::BankGolden(name); }

// Every field is compared for equality except detailsPart, which is looked for as a substring, so
// a table row can pin one telling piece of a long details text.
struct Expected {
  QString id, account, reference;
  int amount;
  QDate date;
  QString detailsPart;  // a piece the details must hold (accents decoded)
};

// The failed mark and the size are checked before the loop, because one index walks both lists. A
// fatal failure returns from this helper alone; the calling test goes on.
void ExpectRecords(const TStatementRead& read, const std::vector<Expected>& want) {
  ASSERT_FALSE(read.failed);
  ASSERT_EQ(read.records.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const TCIBTXTRecord& r = read.records[i];
    EXPECT_EQ(r.FUniqueId, want[i].id);
    EXPECT_EQ(r.FAccount, want[i].account);
    EXPECT_EQ(r.FReference, want[i].reference);
    EXPECT_EQ(r.FAmount, want[i].amount);
    EXPECT_EQ(r.FDate, want[i].date);
    EXPECT_TRUE(r.FDetails.contains(want[i].detailsPart)) << r.FDetails.toStdString();
  }
}

// Three groups of eight digits, the last all zeros. The Electra matcher test relies on that last
// group when it compares this account with a shortened form.
const QString kAcc = QStringLiteral("11773016-01234567-00000000");

TEST(BankStatements, CibGoldenFile) {
  TStatementRead read = ReadCibStatement(Golden("cib.txt"));
  // TX0003 ("1,200") is reported and left out; TX0004 is a debit.
  ExpectRecords(read, {
                          {"TX0001", kAcc, "2024/000045", 12300, QDate(2024, 3, 10), "Kovács Ödön"},
                          {"TX0002", "", "2024/000046", 5000, QDate(2024, 3, 11), "Szőke Ágnes"},
                          {"TX0004", kAcc, "", -700, QDate(2024, 3, 12), "Díj"},
                      });
  ASSERT_EQ(read.badLines.size(), 1);
  // Line numbers count from 1 in the golden file itself, so adding or removing a line above this
  // one in cib.txt shifts the expected value.
  EXPECT_EQ(read.badLines[0].lineNumber, 18);
  EXPECT_TRUE(read.records[0].FDetails.startsWith(kAcc + "\nKovács Ödön\n"));
  // Works on the list in place, which is why read is not const here: of 12300, 5000 and -700 the
  // debit goes and two records stay.
  DropNonCreditRecords(read.records);
  EXPECT_EQ(read.records.size(), 2u);
}

TEST(BankStatements, StmGoldenFile) {
  // The same reader serves two layouts: false reads the STM file, true the HIS file in the next
  // test.
  const TStatementRead read = ReadStmStatement(Golden("electra.stm"), false);
  const QString zero = kZeroAccount;
  // Type 11 gives a record of amount 0; the long id is replaced by its MD5,
  // the short one stays; "12 300,50" (line 5) is reported and left out.
  ExpectRecords(read, {
                          {"", "", "", 0, QDate(), ""},
                          {"STM000000000001", kAcc, "2024/000045", 12300, QDate(2024, 3, 10),
                           "Kovács Ödön\nSzámla 2024/000045\n\nDátum: 2024.03.10, 11773016-01234567-        "},
                          {"0319F96507BEBD0CD9771CA6F804B242", zero, "", 5000, QDate(2024, 3, 11), "Átutalás"},
                          {"STM3", kAcc, "2024/000047", 700, QDate(2024, 3, 12), "március"},
                      });
  ASSERT_EQ(read.badLines.size(), 1);
  EXPECT_EQ(read.badLines[0].lineNumber, 5);
}

// The first record is covered by the count alone. The size is asserted first because the checks
// below index records 1 and 2.
TEST(BankStatements, HisGoldenFileIdsAreLineMD5s) {
  const TStatementRead read = ReadStmStatement(Golden("erste.his"), true);
  ASSERT_EQ(read.records.size(), 3u);
  // Expected ids are fixed hash texts in upper-case hex, so any edit to these lines of erste.his,
  // even in the details, needs new values here and below.
  EXPECT_EQ(read.records[1].FUniqueId, "7087839E1FC95BCF80F4B79F454F4259");
  EXPECT_EQ(read.records[2].FUniqueId, "50615F62526079EA14D2A13C85A0B9CD");
  EXPECT_EQ(read.records[1].FAmount, 12300);
  EXPECT_EQ(read.badLines.size(), 1);
}

TEST(BankStatements, DatGoldenFile) {
  const TStatementRead read = ReadDatStatement(Golden("electra.dat"));
  ExpectRecords(read, {
                          {"DAT0001", kAcc, "2024/000046", 12300, QDate(2024, 3, 10), "Kovács Ödön\nSzámla2024/000046\nDátum: 2024.03.10, " + kAcc},
                          {"", "", "", 0, QDate(), ""},
                          {"89B9D278703380183B2A56FBAD9B4889", kZeroAccount, "", 800, QDate(2024, 3, 11), "Szőke Ágnes"},
                      });
  ASSERT_EQ(read.badLines.size(), 1);
  EXPECT_EQ(read.badLines[0].lineNumber, 4);
}

// A bad amount costs one line, but a bad date costs the whole file: the records read before it are
// thrown away too. One date is spoiled in each of three layouts.
TEST(BankStatements, OneImpossibleDateEmptiesTheWholeRead) {
  QByteArray cib = Golden("cib.txt");
  // Month 13 cannot exist. If the golden file no longer held the replaced text, the replace would
  // change nothing, the read would succeed and the check on failed below would report it.
  cib.replace("2024.03.12", "2024.13.12");
  QByteArray stm = Golden("electra.stm");
  stm.replace("20240312", "20241312");
  QByteArray dat = Golden("electra.dat");
  // The 31st is a possible day number but February 2024 has 29 days, so this case needs a real
  // calendar check and not just a range check on day and month.
  dat.replace("20240311", "20240231");
  for (const auto& [kind, bytes] : std::vector<std::pair<TStatementKind, QByteArray>>{
           {TStatementKind::Cib, cib}, {TStatementKind::ElectraStm, stm}, {TStatementKind::ElectraDat, dat}}) {
    // Goes through the common entry point, so the choice of reader by kind is tested along with
    // the date rule.
    const TStatementRead read = ReadStatement(kind, bytes);
    EXPECT_TRUE(read.failed);
    EXPECT_TRUE(read.records.empty());
  }
}

// An amount is digits (blanks group them) with an optional ",00" at the end:
// a comma grouping thousands is never read as something smaller.
TEST(BankStatements, AmountTextsOfTheCibAndDatReaders) {
  // The value -1 can stand for "bad line" because no valid row of the table has that amount; a new
  // row expecting -1 as a real amount would be misread.
  struct Case {
    const char* text;
    int amount;  // -1: a bad line
  };
  // The grouping rule at work: "12,000" must be refused and not become 12, and "12 300,50" is
  // refused for its non-zero fraction. A leading minus is accepted, so "-700,00" gives -700.
  const Case cases[] = {{"12 300,00", 12300}, {"12300", 12300}, {"5 000", 5000}, {"800,00", 800},
                        {"12,000", -1},       {"5,000", -1},      {"1,005", -1},   {"12,000,00", -1},
                        {"12 300,50", -1},    {"1,5", -1},        {",00", -1},     {"", -1},
                        {"12.000", -1},       {"-700,00", -700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QByteArray cib = Golden("cib.txt");
    // The id is part of the searched text so that just the amount of TX0001 changes and the other
    // lines stay as the golden test knows them.
    cib.replace("TX0001 12 300,00", QByteArray("TX0001 ") + c.text);
    QByteArray dat = Golden("electra.dat");
    dat.replace("\"12300,00\"", QByteArray("\"") + c.text + '"');
    // Both readers must give the same verdict on the same text. The number beside each is the line
    // holding the edited amount: 4 in the CIB file, 1 in the DAT file.
    for (const auto& [read, badLine] : {std::pair{ReadCibStatement(cib), 4}, {ReadDatStatement(dat), 1}}) {
      // Looks for the edited line's number because both golden files already hold a bad line of
      // their own (18 and 4), so a non-empty list would prove nothing.
      const bool bad = std::any_of(read.badLines.cbegin(), read.badLines.cend(),
                                   [&](const auto& b) { return b.lineNumber == badLine; });
      EXPECT_EQ(bad, c.amount == -1);
      const bool booked = std::any_of(read.records.cbegin(), read.records.cend(), [&](const TCIBTXTRecord& r) {
        return r.FUniqueId == u"TX0001" || r.FUniqueId == u"DAT0001";
      });
      // Together with the check above this makes the two outcomes exclusive: the edited line is
      // either reported or booked, not both and not neither.
      EXPECT_EQ(booked, c.amount != -1);
      for (const TCIBTXTRecord& r : read.records) {
        if (r.FUniqueId == u"TX0001" || r.FUniqueId == u"DAT0001") {
          EXPECT_EQ(r.FAmount, c.amount);
        }
      }
    }
  }
}

// The year is fixed at 2024, so number 45 answers to the reference "2024/000045". What is still
// open on an invoice is total minus paid.
TOpenTransferInvoice Open(int number, int total, int paid, const QString& account, const QString& ext = {}) {
  TOpenTransferInvoice inv;
  inv.number = number;
  inv.year = 2024;
  inv.total = total;
  inv.paid = paid;
  inv.bankAccount = account;
  inv.bankAccountExt = ext;
  return inv;
}

// The details are the same fixed word for all records, so a remark that starts with it shows the
// matcher added no "Találat" line in front.
TCIBTXTRecord Record(const QString& account, const QString& reference, int amount) {
  TCIBTXTRecord r;
  r.FAccount = account;
  r.FReference = reference;
  r.FAmount = amount;
  r.FDetails = QStringLiteral("részletek");
  return r;
}

// A number match needs an amount that fits the invoice; otherwise the account decides, first by an
// equal total, then by a larger open amount.
TEST(BankMatcher, CibRules) {
  // Newest first, as the query lists them.
  const std::vector<TOpenTransferInvoice> open{Open(48, 5000, 0, kAcc), Open(47, 5000, 0, kAcc),
                                               Open(46, 9000, 1000, kAcc), Open(45, 12300, 0, "x")};
  struct Case {
    const char* name;
    TCIBTXTRecord record;
    QString reference;
    QString remarkStart;
  };
  // Invoice 45 has the account "x", so it can be found by number alone. 12301 exceeds its 12300
  // and every open amount of kAcc, hence no match. For 7000 no total is equal, the two 5000s are
  // too small, and invoice 46 has 9000 - 1000 = 8000 open.
  const std::vector<Case> cases{
      {"number, amount fits", Record("", "2024/000045", 12300), "2024/000045", "Találat: Számlaszám alapján\n"},
      {"number, amount too big falls to the account", Record(kAcc, "2024/000045", 12301), "ismeretlen", "részletek"},
      {"account, same total, oldest", Record(kAcc, "", 5000), "2024/000047", "Találat: Bankszámlaszám alapján egyező"},
      {"account, larger open", Record(kAcc, "", 7000), "2024/000046", "Találat: Bankszámlaszám alapján első ki nem egyenlített, nagyobb"},
      {"ten digits never equal", Record("", "2024000045", 12300), "ismeretlen", "részletek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, because a match removes the invoice from the list it is given.
    std::vector<TOpenTransferInvoice> list = open;
    const TStatementMatch m = MatchStatementRecord(TStatementKind::Cib, c.record, list);
    EXPECT_EQ(m.reference, c.reference);
    EXPECT_TRUE(m.remark.startsWith(c.remarkStart)) << m.remark.toStdString();
    EXPECT_EQ(list.size(), open.size() - (m.matched() ? 1 : 0));
  }
  // Two records of one account and amount take the two oldest invoices of that total.
  std::vector<TOpenTransferInvoice> list = open;
  // Both calls share one list: the first takes 2024/000047 out, which leaves 2024/000048 for the
  // second.
  EXPECT_EQ(MatchStatementRecord(TStatementKind::Cib, Record(kAcc, "", 5000), list).reference, "2024/000047");
  EXPECT_EQ(MatchStatementRecord(TStatementKind::Cib, Record(kAcc, "", 5000), list).reference, "2024/000048");
}

TEST(BankMatcher, ElectraRulesAndKnownPayer) {
  // The first two groups of kAcc with the dash but without the third group; padded with zeros it
  // equals kAcc.
  const QString shortAcc = QStringLiteral("11773016-01234567-");
  // Invoice 47 carries its account in the extra field alone, and 46 is fully paid, so it has
  // nothing left to match.
  const std::vector<TOpenTransferInvoice> open{Open(47, 5000, 0, "", shortAcc), Open(46, 9000, 9000, kAcc)};
  struct Case {
    TStatementKind kind;
    TCIBTXTRecord record;
    QString reference;
    bool knownPayer;
  };
  // The zero account blocks a number match for STM but not for DAT. With kAcc and no reference,
  // HIS finds invoice 47 through the padded account. No row expects knownPayer: a matched record
  // does not set it, nor does the zero account.
  const std::vector<Case> cases{
      {TStatementKind::ElectraStm, Record(kAcc, "2024/000047", 99999), "2024/000047", false},  // any amount
      {TStatementKind::ElectraStm, Record(kZeroAccount, "2024/000047", 10), "ismeretlen", false},
      {TStatementKind::ElectraDat, Record(kZeroAccount, "2024/000047", 10), "2024/000047", false},
      {TStatementKind::ErsteHis, Record(kAcc, "", 10), "2024/000047", false},  // short ext padded with 0
      {TStatementKind::ErsteHis, Record(kZeroAccount, "", 10), "ismeretlen", false},
  };
  for (const Case& c : cases) {
    std::vector<TOpenTransferInvoice> list = open;
    const TStatementMatch m = MatchStatementRecord(c.kind, c.record, list);
    EXPECT_EQ(m.reference, c.reference);
    EXPECT_EQ(m.knownPayer, c.knownPayer);
  }
  // Only a fully paid invoice of that account left: unmatched, but a known payer.
  std::vector<TOpenTransferInvoice> paidOnly{Open(46, 9000, 9000, kAcc)};
  const TStatementMatch m = MatchStatementRecord(TStatementKind::ElectraStm, Record(kAcc, "", 10), paidOnly);
  EXPECT_FALSE(m.matched());
  EXPECT_TRUE(m.knownPayer);
}

// Mutated golden files: no crash, no hang, and every read ends in rows, bad
// lines or the failed mark.
TEST(BankStatements, FuzzedFilesNeverCrash) {
  // The fixed seed gives the same sequence of random numbers on each run, so a failing round can
  // be repeated.
  QRandomGenerator rng(26);
  const std::vector<std::pair<TStatementKind, QByteArray>> files{
      {TStatementKind::Cib, Golden("cib.txt")},
      {TStatementKind::ElectraStm, Golden("electra.stm")},
      {TStatementKind::ErsteHis, Golden("erste.his")},
      {TStatementKind::ElectraDat, Golden("electra.dat")}};
  int bad = 0;
  for (const auto& [kind, golden] : files)
    for (int n = 0; n < 1500; ++n) {
      // The long replacement texts exceed what an int holds, the twenty nines even a 64-bit
      // integer, so number parsing must cope with overflow.
      const QByteArray b = test::MutatedGolden(
          golden, rng, n, {{"0000000001230000", "99999999999999999999"}, {"12300", "99999999999999"}});
      const TStatementRead read = ReadStatement(kind, b);
      bad += int(read.badLines.size());
      const qsizetype lines = StatementLines(b).size();
      // One line yields at most one record or one bad line, so the sum cannot pass the line count.
      // It may be smaller, since some lines give neither.
      EXPECT_LE(qsizetype(read.records.size()) + read.badLines.size(), lines);
      if (read.failed) {
        EXPECT_TRUE(read.records.empty());
      }
      for (const TBadStatementLine& l : read.badLines) EXPECT_TRUE(l.lineNumber >= 1 && l.lineNumber <= lines);
    }
  // Over the 4 x 1500 reads at least one bad line must turn up; otherwise the range check on line
  // numbers above would have tested nothing.
  EXPECT_GT(bad, 0);
}

}  // namespace
}  // namespace ledvik
