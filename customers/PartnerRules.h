#pragma once
// The field rules of the partner and contract pages that do not depend on a
// widget: telephone and e-mail lists, contract durations, the contract
// states as Nodrel stores them.
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

namespace ledvik {

// Items of a telephone or e-mail list: split at ";", or at "," when the text
// holds one.
QStringList ContactItems(const QString& text);
// Every item digits and "+" (1 to 130 of them).
bool IsValidPhoneList(const QString& text);
bool IsValidEmail(const QString& address);
bool IsValidEmailList(const QString& text);

// "Határozatlan" for 1, n/12 + " év" for a multiple of 12, else n + " hónap".
QString ContractDurationText(int months);
// The comma list of setting ctr_durs_array as months (1 for a non-number).
QList<int> ContractDurations(const QStringList& values);

// The technical tab's state items and the words they store ("installed" for
// anything else).
const QStringList& ContractStateItems();
QString ContractStateWord(int index);

// The characters a user name or password keeps: letters, digits, "-", ".",
// "_", "@"; and whether a password is one Nodrel takes.
bool IsValidContractPassword(const QString& password);

// The addresses a contract may take, in address order: the candidates less
// every address in use (used: IP address and management address pairs; an
// empty or "0.0.0.0" management address takes nothing), the contract's own
// two kept.
QStringList FreeAddresses(const QStringList& candidates, const QList<QPair<QString, QString>>& used,
                          const QString& ownIp, const QString& ownMgmtIp);

}  // namespace ledvik
