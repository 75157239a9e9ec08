#pragma once
// The bank's HUF transfer order files (".UNG") that pay approved supplier
// invoices: one file per invoice, a 355-character header record followed
// without a break by one item record, the accented letters replaced and the
// text written in Windows-1250. A file pays the invoice's open total (gross
// less paid). Rows that cannot be paid (not approved, no or a malformed
// account, nothing open, an amount too large for the layout) are skipped with
// a warning each and take no file number; so is a negative paid amount,
// and what is ordered never exceeds the gross. Pure text: nothing here reads the
// database or writes a file.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace ledvik {

// The debit account chosen in the account dialog (bejovo_torzsadatok);
// IBAN and SWIFT are not written.
struct TTransferOwnAccount {
  QString name, account, iban, swift, address;
};

// One row of the incoming-invoice list as the files need it.
struct TTransferRow {
  QString partnerName, partnerAddress1, partnerAccount, invoiceNumber;
  qint64 gross = 0, paid = 0;
  bool approved = false;
};

struct TTransferFile {
  QString fileName;  // "00000001.UNG"
  QByteArray content;
};

struct TTransferRun {
  QList<TTransferFile> files;
  QStringList warnings;  // in row order, one box each
};

// The own account's 8- or 16-digit tail, taken by position: a text shorter
// than 18 characters gives its 8 characters from the 10th (two groups of
// eight), one of 26 those and the 8 from the 19th (three groups), whatever
// separates the groups; any other shape, or a tail that is not digits, none.
QString OwnAccountTail(const QString& account);
// Empty when the choice can be written; else the message refusing it (an
// empty choice, or an account that gives no tail).
QString OwnAccountRefusal(const TTransferOwnAccount& own);
// Every "-" and blank removed, 16 or 24 digits: part 1 is four blanks and
// the first eight digits, part 2 the rest (16 digits, eight zeros added to a
// 16-digit account). false for any other account.
bool PartnerAccountParts(const QString& account, QString& part1, QString& part2);
// The accented letters of Hungarian as their plain letters.
QString WithoutAccents(QString text);
// Control characters as blanks (a name's line break or NUL would break the
// record), then cut to the first n characters or filled on the left to n.
QString FitLeftFilled(const QString& text, int n, QChar fill = u' ');

// The files of one run, numbered from 1 in row order. own must have passed
// OwnAccountRefusal.
TTransferRun BuildTransferFiles(const TTransferOwnAccount& own, const QList<TTransferRow>& rows,
                                const QString& companyName, const QString& companyAddress1, const QDate& today);

}  // namespace ledvik
