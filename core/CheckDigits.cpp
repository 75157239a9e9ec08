/*
 * Computes check digits from texts whose characters are read through DigitAt, and tests a bank
 * account by its length and for zeros alone.
 */
#include "core/CheckDigits.h"

namespace ledvik {

namespace {
int DigitAt(const QString& s, int i) {
  const char16_t u = s[i].unicode();
  return u >= '0' && u <= '9' ? u - '0' : 0;
}
}  // namespace

int DigitSum(int n) {
  if (n >= 0 && n < 10) return n;
  int sum = 0;
  for (unsigned v = n < 0 ? 0u - unsigned(n) : unsigned(n); v != 0; v /= 10) sum += int(v % 10);
  return sum;
}

int LuhnCheckDigit(const QString& digits) {
  int sum = 0;
  bool doubled = true;  // the rightmost payload digit is doubled
  for (int i = digits.size() - 1; i >= 0; --i, doubled = !doubled)
    sum += doubled ? DigitSum(DigitAt(digits, i) * 2) : DigitAt(digits, i);
  // For "18" the 8 doubles to 16 and counts 7, the 1 makes it 8, so the digit is 2. The outer % 10
  // turns a 10 into 0.
  return (10 - sum % 10) % 10;
}

int Mod10Weighted31(const QString& digits) {
  int sum = 0;
  for (int i = 0; i < digits.size(); ++i) sum += DigitAt(digits, i) * (i % 2 == 0 ? 3 : 1);
  return sum % 10;
}

int RecursiveMod10Code(const QString& digits) {
  static const int kCarry[10] = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
  // The tens digit is (10 - carry) % 10 and the units digit brings the pair to 9: "5" leaves carry
  // 2, which gives 81.
  static const int kCode[10] = {9, 90, 81, 72, 63, 54, 45, 36, 27, 18};
  int carry = 0;
  for (int i = 0; i < digits.size(); ++i) carry = kCarry[(carry + DigitAt(digits, i)) % 10];
  return kCode[carry];
}

bool IsValidBankAccount(const QString& text) {
  QString s = text;
  s.remove(u'-');
  s.remove(u' ');
  if (s.isEmpty() || s == QString(24, u'0') || s == QString(16, u'0')) return false;
  return s.size() == 16 || s.size() >= 24;
}

}  // namespace ledvik
