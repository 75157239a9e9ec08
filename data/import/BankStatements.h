#pragma once
// The readers of the bank statements (CIB text, Electra STM and Erste HIS
// fixed-width, Electra DAT) and the one matcher that pairs their credit
// records with open invoices. Pure code: bytes in, records out; the import
// that reads the database around them is TBankImport.
// Files are single-byte code pages: fixed-width lines are sliced on the raw
// bytes before decoding, and a record's MD5 id is taken over the raw line
// bytes without the line end, so it equals what other copies stored.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace ledvik {

// One credit record of a statement.
class TCIBTXTRecord {
 public:
  QString FUniqueId;
  QString FAccount;    // 8-8-8 digits joined by "-"; empty when the record has none
  QString FReference;  // "YYYY/NNNNNN" (a CIB record may carry ten digits); empty when none
  QString FDetails;    // remittance and payer text, lines joined by "\n"
  int FAmount = 0;     // forint; 0 for a record that is not a credit
  QDate FDate;         // null when unknown
};
class TELEKTRASTMRecord : public TCIBTXTRecord {};
class TERSTEHISRecord : public TCIBTXTRecord {};

// A line the reader could not read (its amount): reported, and its record left out.
struct TBadStatementLine {
  int lineNumber = 0;  // 1-based
  QString reason;
};

struct TStatementRead {
  std::vector<TCIBTXTRecord> records;  // in file order
  QList<TBadStatementLine> badLines;
  // An impossible date: everything read is discarded, the import yields no row.
  bool failed = false;
};

enum class TStatementKind { Cib, ElectraStm, ElectraDat, ErsteHis };

// A field of a fixed-width line: 1-based position and length on the raw
// bytes (a short line gives what is there), decoded from Windows-1250 and trimmed.
QByteArray LineSlice(const QByteArray& line, int position, int length);
QString LineField(const QByteArray& line, int position, int length);
// A whole number of digits only (an optional leading minus), divided by
// divisor; false for anything else and for a value beyond 32 bits, so
// "12 300,50" and "12,300" are never read as something smaller.
bool ReadWholeNumber(const QString& text, qint64 divisor, int& value);
// A statement's amount in forints: digits (blanks between them group them),
// an optional minus, and an optional decimal comma with exactly two digits
// at the end, which must be ",00". Anything else (a comma grouping
// thousands, fillér) is not an amount: false.
bool ReadStatementAmount(const QString& text, int& value);
// A date part that is not a number reads as year 1899, month 1 or day 1; an
// impossible combination is false.
bool ReadDateParts(const QString& year, const QString& month, const QString& day, QDate& date);

// The lines of a file, split at CR LF (a lone LF ends a line too), without the line ends.
QList<QByteArray> StatementLines(const QByteArray& bytes);

TStatementRead ReadCibStatement(const QByteArray& bytes);
TStatementRead ReadStmStatement(const QByteArray& bytes, bool ersteHis);
TStatementRead ReadDatStatement(const QByteArray& bytes);
TStatementRead ReadStatement(TStatementKind kind, const QByteArray& bytes);

// Non-credit records and records without a date leave.
void DropNonCreditRecords(std::vector<TCIBTXTRecord>& records);

// The upper-case hex MD5 of raw bytes.
QString RawMD5(const QByteArray& bytes);

inline const QString kZeroAccount = QStringLiteral("00000000-00000000-00000000");
inline const QString kUnknownReference = QStringLiteral("ismeretlen");

// An open transfer invoice as LoadOpenTransferInvoices lists it (newest first).
struct TOpenTransferInvoice {
  int number = 0;
  int year = 0;
  QString clientName;
  QString bankAccount;  // clients.bank_account_number
  int total = 0;
  int paid = 0;
  QDate issueDate;
  QString bankAccountExt;  // clients.bank_account_ext, a comma list
  QString ReferenceText() const;  // "YYYY/NNNNNN"
};

// Whether the account is one of the client's (number and ext list, short
// ones also padded with "0" to 26), letter case ignored.
bool AccountMatchesClient(const TOpenTransferInvoice& invoice, const QString& account);

struct TStatementMatch {
  QString reference;  // the invoice's "YYYY/NNNNNN", or "ismeretlen"
  QString remark;
  bool knownPayer = false;
  bool matched() const { return reference != kUnknownReference; }
};

// Matches one record against the open invoices (newest first; walked from
// the end, so the oldest wins) and takes a matched invoice out of the list.
TStatementMatch MatchStatementRecord(TStatementKind kind, const TCIBTXTRecord& record,
                                     std::vector<TOpenTransferInvoice>& open);

}  // namespace ledvik
