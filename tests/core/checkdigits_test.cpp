/*
 * Known digit strings check the check-digit routines, the bank account test and the tables that
 * turn stored codes into Hungarian texts. The check-digit cases show how each routine weights
 * positions and what it does with letters and empty input. The vocabulary cases look mainly at
 * lookups that miss, since those have to return a fallback.
 */
#include "core/CheckDigits.h"
#include "core/Vocabulary.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace ledvik;

TEST(CheckDigits, Luhn) {
  // Doubling starts at the rightmost digit, and a doubled value above 9 is replaced by its digit
  // sum. For 123 that gives 6 + 2 + 2 = 10, so the check digit is 0. In 12a3 the letter still
  // takes up a place: 6 + 0 + 4 + 1 = 11, which leaves 9.
  struct Case {
    const char* digits;
    int check;
  } cases[] = {
      {"123", 0}, {"7992739871", 3}, {"0", 0}, {"", 0}, {"1", 8}, {"12a3", 9},  // a letter counts as 0
  };
  for (const Case& c : cases) EXPECT_EQ(LuhnCheckDigit(QString::fromLatin1(c.digits)), c.check) << c.digits;
}

TEST(CheckDigits, Mod10Weighted31AndRecursive) {
  EXPECT_EQ(Mod10Weighted31(QStringLiteral("0900055")), 9);  // 0+9+0+0+0+5+15 = 29
  // Weights run 3, 1, 3, 1 from the left, and the result is the remainder itself, not its
  // complement to ten. A letter adds nothing but uses up its weight, so the 1 in x1 is counted
  // once.
  EXPECT_EQ(Mod10Weighted31(QStringLiteral("1")), 3);
  EXPECT_EQ(Mod10Weighted31(QStringLiteral("x1")), 1);
  // Carry 0 -> T[1] = 9 -> T[(9+2)%10] = 9: code of carry 9.
  EXPECT_EQ(RecursiveMod10Code(QStringLiteral("12")), 18);
  // With no digits the carry stays 0. The expected codes fit 9 * ((10 - carry) % 10 + 1): carry 0
  // gives 9, carry 9 gives 18 and carry 7 gives 36.
  EXPECT_EQ(RecursiveMod10Code(QString()), 9);
  EXPECT_EQ(RecursiveMod10Code(QStringLiteral("0000")), 9);
  // 3 -> T[3] = 6; 6+7 -> T[3] = 6; 6+0 -> T[6] = 7: code 36.
  EXPECT_EQ(RecursiveMod10Code(QStringLiteral("370")), 36);
  EXPECT_EQ(DigitSum(7), 7);
  EXPECT_EQ(DigitSum(18), 9);
}

TEST(CheckDigits, BankAccountLengths) {
  // Dashes and blanks do not count towards the length. Numbers made up of zeros are refused even
  // when their length is right.
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"11773016-11111018", true},
      {"11773016 1111 1018", true},
      {"11773016-11111018-00000000", true},
      {"117730161111101800000000", true},
      {"1177301611111018000000001", true},  // 25 is accepted too
      {"11773016-111110181", false},        // 17
      {"11773016-11111018-0000000", false}, // 23
      {"1177301611111", false},
      {"0000000000000000", false},
      {"00000000-00000000-00000000", false},
      {"", false},
      {" - ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidBankAccount(QString::fromLatin1(c.text)), c.valid) << c.text;
}

TEST(Vocabulary, Tables) {
  EXPECT_EQ(PaymentModeName(2), QStringLiteral("Készpénz"));
  EXPECT_EQ(PaymentModeName(9), QStringLiteral("LedVIK átvezetés"));
  EXPECT_EQ(PaymentModeName(-1), QStringLiteral("Rendszer alapértelmezett"));
  // A mode without a name returns the caller's fallback text.
  EXPECT_EQ(PaymentModeName(13, QStringLiteral("?")), QStringLiteral("?"));
  // -1 stands for the system default and has to survive the trip through the item index.
  EXPECT_EQ(ItemIndexToPayMode(PayModeToItemIndex(-1)), -1);
  EXPECT_EQ(LocationStatusCode(QStringLiteral("resigned")), 9);
  EXPECT_EQ(LocationStatusCode(QStringLiteral("Resigned")), 0);  // exact
  EXPECT_EQ(LocationStatusName(QStringLiteral("notice2")), QStringLiteral("Fizetési felszólítás (türelmi idő)"));
  EXPECT_EQ(LocationStatusName(QStringLiteral("installed")), QStringLiteral("Bekapcsolva"));
  EXPECT_EQ(AgeingCategoryName(8), QStringLiteral("n/a"));
  EXPECT_EQ(DirectDebitReturnText(QStringLiteral("50")), QStringLiteral("fedezethiány"));
  EXPECT_EQ(DirectDebitReturnText(QStringLiteral("x")), QStringLiteral("ismeretlen hiba"));
  EXPECT_EQ(DirectDebitReturnText(QStringLiteral("4")), QStringLiteral("ismeretlen hiba"));
  // The flag picks between two texts for the same code -5.
  EXPECT_EQ(LoginFailureText(-5, true), QStringLiteral("Túl régi a jelszó."));
  EXPECT_EQ(LoginFailureText(-5, false), QStringLiteral("Hibás felhasznlónév vagy jelszó."));
  EXPECT_EQ(LoginFailureText(-4, false), QStringLiteral("Jogi nyilatkozat nem lett elfogadva a NodREL felületén."));
  EXPECT_EQ(LoginFailureText(-6, false), QStringLiteral("Nincs jogosultsága a számlázó használatához."));
  EXPECT_EQ(ClientKindName(QStringLiteral("company")), QStringLiteral("Üzleti"));
  EXPECT_EQ(AccessTypeCode(QStringLiteral("ethernet2")), 2);
  EXPECT_EQ(DiscountUnitName(1), QStringLiteral("precent"));
  // Besides positive ids, -3, -4 and -5 count as packages, so a plain test for id > 0 would miss
  // them.
  for (int id : {1, 99, -3, -4, -5}) EXPECT_TRUE(IsPackageId(id)) << id;
  for (int id : {0, -1, -2, -6, -7}) EXPECT_FALSE(IsPackageId(id)) << id;
}
