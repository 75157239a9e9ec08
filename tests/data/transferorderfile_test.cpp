// The bank's transfer order files of approved supplier invoices, byte for
// byte against golden files written from the bank's record layout: the open
// total in forints and in fillér, the own account's 16- and 8-digit tails,
// names cut and filled to 16, accents replaced, Windows-1250; the rows that
// are skipped with their warnings and take no file number; the own accounts
// refused before any file.
#include "data/payments/TransferOrderFile.h"

#include <gtest/gtest.h>

#include "tests/support/BankFixtures.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

// Files hands this fixed date to each build in place of the clock's, because the results are
// compared byte for byte with stored files.
const QDate kToday(2026, 12, 16);
// Three groups of eight digits: the 16 digits after the first group are this account's tail.
const TTransferOwnAccount kOwn{"Hálózat Kft.", "11773016-01234567-89012345", "HU42117730160123456789012345", "OTPVHUHB",
                               "Fő tér 1."};

// An order pays gross less paid, so the default paid of 0 leaves the whole gross open.
TTransferRow Row(const QString& name, const QString& account, qint64 gross, qint64 paid = 0, bool approved = true) {
  return {name, QStringLiteral("Fa utca 1."), account, QStringLiteral("SZ-2024/77"), gross, paid, approved};
}

TTransferRun Files(const TTransferOwnAccount& own, const QList<TTransferRow>& rows) {
  return BuildTransferFiles(own, rows, QStringLiteral("Hálózat Kft."), QStringLiteral("9700 Szombathely"), kToday);
}

}  // namespace

TEST(TransferOrderFile, GoldenFilesPayTheOpenTotal) {
  // 10000 gross less 2500 paid leaves 7500, the figure read out of the second file below. The
  // 20-letter name forces the cut to 16, and the account is parted by blanks where the first row
  // has a dash.
  TTransferRow second{"Abcdefghijklmnopqrst", "Kert u. 2.", "10403387 50001234 56789012", "B-12", 10000, 2500, true};
  const TTransferRun run = Files(kOwn, {Row("Kovács Ödön", "12345678-12345678", 125), second});
  // Fatal on a wrong count, because the lines below index both files.
  ASSERT_EQ(run.files.size(), 2);
  EXPECT_TRUE(run.warnings.isEmpty()) << run.warnings.join('|').toStdString();
  EXPECT_EQ(run.files[0].fileName, "00000001.UNG");
  EXPECT_EQ(run.files[1].fileName, "00000002.UNG");
  EXPECT_EQ(run.files[0].content, test::BankGolden("ung/three_groups_00000001.UNG"));
  EXPECT_EQ(run.files[1].content, test::BankGolden("ung/three_groups_00000002.UNG"));
  // The record layout's own figures, read out of the golden bytes.
  const QByteArray& first = run.files[0].content;
  // Fifteen digits, a comma and two decimals make the 18 bytes of the forint total.
  EXPECT_EQ(first.mid(14, 18), "000000000000125,00");
  // Places in the second record are written as 355 plus the offset inside it. The same total
  // stands here in fillér without a comma: 125 forints are 12500.
  EXPECT_EQ(first.mid(355 + 48, 18), "000000000000012500");
  // Short names are filled on the left: 5 blanks and the 11 characters of Kovacs Odon make 16.
  EXPECT_EQ(first.mid(355 + 178, 16), "     Kovacs Odon");
  EXPECT_EQ(run.files[1].content.mid(355 + 178, 16), "Abcdefghijklmnop");
  EXPECT_EQ(run.files[1].content.mid(14, 15), "000000000007500");

  // Two groups leave an 8-digit tail, which has a golden file of its own with 355 + 347 = 702
  // bytes.
  TTransferOwnAccount two = kOwn;
  two.account = QStringLiteral("11773016-01234567");
  const TTransferRun shorter = Files(two, {Row("Kovács Ödön", "12345678-12345678", 125)});
  ASSERT_EQ(shorter.files.size(), 1);
  EXPECT_EQ(shorter.files[0].content.size(), 355 + 347);
  EXPECT_EQ(shorter.files[0].content, test::BankGolden("ung/two_groups_00000001.UNG"));
}

TEST(TransferOrderFile, RowsThatCannotBePaidAreSkippedWithTheirWarnings) {
  // Both malformed accounts expect the same warning twice, so merging repeated warnings would
  // break these cases. An account of zeros alone counts as none. The gross of the last case has 16
  // digits, one more than the forint field holds before its comma.
  const struct {
    const char* name;
    TTransferRow row;
    QStringList warnings;
  } cases[] = {
      {"not approved", Row("Kiss Bt.", "12345678-12345678", 100, 0, false), {"Kiss Bt. ügyfél nem engedelyezett."}},
      {"no account", Row("Kiss Bt.", "", 100),
       {"Kiss Bt. ügyfél nem rendelkezik számlaszámmal, így nem kerül exportálásra."}},
      {"zero account", Row("Kiss Bt.", "0000000-00000000-00000000", 100),
       {"Kiss Bt. ügyfél nem rendelkezik számlaszámmal, így nem kerül exportálásra."}},
      {"20 digits", Row("Kiss Bt.", "12345678-12345678-1234", 100),
       {"Kiss Bt. ügyfél ERROR_BAD_ACCOUNT_NUMBER.", "Kiss Bt. ügyfél ERROR_BAD_ACCOUNT_NUMBER."}},
      {"letters", Row("Kiss Bt.", "12345678-1234567X", 100),
       {"Kiss Bt. ügyfél ERROR_BAD_ACCOUNT_NUMBER.", "Kiss Bt. ügyfél ERROR_BAD_ACCOUNT_NUMBER."}},
      {"settled", Row("Kiss Bt.", "12345678-12345678", 100, 100),
       {"Kiss Bt. ügyfél számláján nincs kifizetendő összeg, így nem kerül exportálásra."}},
      {"overpaid", Row("Kiss Bt.", "12345678-12345678", 100, 150),
       {"Kiss Bt. ügyfél számláján nincs kifizetendő összeg, így nem kerül exportálásra."}},
      // Ordered as gross less paid, -5000 on 10000 would pay 15000.
      {"a negative paid amount", Row("Kiss Bt.", "12345678-12345678", 10000, -5000),
       {"Kiss Bt. ügyfél számláján a kifizetett összeg negatív, így nem kerül exportálásra."}},
      {"too large", Row("Kiss Bt.", "12345678-12345678", 1000000000000000LL), {"Kiss Bt. ügyfél ERROR_TOO_HIGH_SUM."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Between two good rows: the skipped one takes no number.
    const TTransferRun run = Files(kOwn, {Row("Első", "12345678-12345678", 10), c.row, Row("Utolsó", "12345678-12345678", 20)});
    // The whole list is compared, so order and repeats count, and the two good rows must add no
    // warning.
    EXPECT_EQ(run.warnings, c.warnings);
    ASSERT_EQ(run.files.size(), 2);
    EXPECT_EQ(run.files[1].fileName, "00000002.UNG");
    // Shows that the second file pays the third row, not the skipped one: 10 blanks and Utolso
    // make 16.
    EXPECT_EQ(run.files[1].content.mid(355 + 178, 16), "          Utolso");
  }
}

TEST(TransferOrderFile, OwnAccountsAndPartnerAccountParts) {
  // A tail comes from two or three groups of eight digits parted by dashes or blanks. Unparted
  // digits, a short group or a letter give an empty tail, even where the digit count is right, as
  // in 1177301601234567.
  const struct {
    const char* account;
    const char* tail;
  } own[] = {{"11773016-01234567", "01234567"}, {"11773016-01234567-89012345", "0123456789012345"},
             {"1177301601234567", ""},         {"11773016-0123456", ""},
             {"11773016-01234567-8901234", ""}, {"11773016 01234567", "01234567"},
             {"11773016 01234567 89012345", "0123456789012345"}, {"11773016-0123456X", ""},
             {"117730160123456789012345", ""}, {"", ""}};
  for (const auto& c : own) {
    EXPECT_EQ(OwnAccountTail(c.account), c.tail) << c.account;
    TTransferOwnAccount a = kOwn;
    a.account = c.account;
    // The refusal is empty exactly when there is a tail, so the two functions must accept the same
    // accounts.
    EXPECT_EQ(OwnAccountRefusal(a).isEmpty(), QString(c.tail).size() > 0) << c.account;
  }
  EXPECT_EQ(OwnAccountRefusal({}), "Nincs kiválasztva terhelendő bankszámlaszám!");
  // Written with blanks, the own account gives the files it gives with dashes.
  TTransferOwnAccount blanks = kOwn;
  blanks.account = QStringLiteral("11773016 01234567 89012345");
  const TTransferRun spaced = Files(blanks, {Row("Kovács Ödön", "12345678-12345678", 125)});
  ASSERT_EQ(spaced.files.size(), 1);
  EXPECT_EQ(spaced.files[0].content, test::BankGolden("ung/three_groups_00000001.UNG"));

  QString p1, p2;
  EXPECT_TRUE(PartnerAccountParts("12345678-87654321", p1, p2));
  // The first group is filled with blanks on the left to 12 characters.
  EXPECT_EQ(p1, "    12345678");
  // The groups after the first are joined and filled with zeros on the right to 16 digits.
  EXPECT_EQ(p2, "8765432100000000");
  EXPECT_TRUE(PartnerAccountParts("12345678 87654321 11112222", p1, p2));
  EXPECT_EQ(p2, "8765432111112222");
  // With 19 digits the call fails and both outputs hold the error code instead of account digits,
  // so the return value decides whether they can be used.
  EXPECT_FALSE(PartnerAccountParts("1234567887654321111", p1, p2));
  EXPECT_EQ(p1, "ERROR_BAD_ACCOUNT_NUMBER");
  EXPECT_EQ(p2, "ERROR_BAD_ACCOUNT_NUMBER");

  // Fitting counts characters and keeps accents; replacing them is a separate step.
  EXPECT_EQ(FitLeftFilled("Kiss Béla", 16), "       Kiss Béla");
  EXPECT_EQ(FitLeftFilled("Abcdefghijklmnopqrst", 16), "Abcdefghijklmnop");
  // The phrase holds all nine accented Hungarian vowels, in both cases. Each becomes one plain
  // letter, so the length stays the same.
  EXPECT_EQ(WithoutAccents("ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP árvíztűrő tükörfúrógép"),
            "ARVIZTURO TUKORFUROGEP arvizturo tukorfurogep");
}
