#pragma once
// Check digits of the payment references and bank accounts. A character
// that is not a digit counts as 0 everywhere; nothing here fails.
#include <QString>

namespace ledvik {

// A one-digit number is itself, else the sum of its decimal digits.
int DigitSum(int n);
// The Luhn digit to append to `digits` (0-9).
int LuhnCheckDigit(const QString& digits);
// Digits weighted 3, 1, 3, ... from the left, summed, modulo 10.
int Mod10Weighted31(const QString& digits);
// The recursive modulo-10 code (0-99), printed by callers as two digits.
int RecursiveMod10Code(const QString& digits);
// 16 or at least 24 characters once "-" and blanks are removed, not all zeros.
bool IsValidBankAccount(const QString& text);

}  // namespace ledvik
