#pragma once
// The program's codes as the Hungarian words operators see: pay modes,
// contract states, ageing, direct-debit answers, login refusals and the small
// kind tables. Unknown codes get each table's default, never an error.
#include <QString>

namespace ledvik {

// Pay mode -1 (system default) to 12; another code gives `otherwise`.
QString PaymentModeName(int payMode, const QString& otherwise = QString());
// Positions of a list whose first entry is the system default (-1).
// The pay modes of a supplier's invoice: 0 "Átutalás", 1 "Csekk", 2 "Készpénz",
// 3 "Csop. beszedés", 4 "Utánvét" (2 and 4 are paid in cash); another code
// gives PaymentModeName's word.
QString IncomingPayModeName(int payMode);
inline int PayModeToItemIndex(int payMode) { return payMode + 1; }
inline int ItemIndexToPayMode(int itemIndex) { return itemIndex - 1; }

// Nodrel's contract states ("disabled" 1 ... "resigned" 9); any other is 0,
// "Bekapcsolva". Comparison is exact.
int LocationStatusCode(const QString& status);
QString LocationStatusName(const QString& status);

QString AgeingCategoryName(int category);
// The return code as the bank's answer file gives it, as text.
QString DirectDebitReturnText(const QString& code);
// detailed: the text for the login records; else what the operator is shown.
QString LoginFailureText(int code, bool detailed);

QString ClientKindName(const QString& kind);
int AccessTypeCode(const QString& accessType);
QString DiscountUnitName(int discountKind);
// Real packages and the package-bound lines (-3 discount, -4 correction,
// -5 fixed fee) against extra items and the other special lines.
bool IsPackageId(int packageId);

}  // namespace ledvik
