#pragma once
// A batch output of the receivables window's selected invoices: which paper
// each invoice goes on (normal sheets, the one-page cheque form, or the cheque
// form followed by normal sheets for an invoice of many items), what the batch
// is to do (print, PDF files, mails, the monthly PDF folders), and what it
// did: how many of each kind went out, which were skipped because the
// operator cancelled their file or mail, and which failed and why. A batch
// never reads as done over a failure: its closing text says what failed.
// Also the receivables list's CSV lines and the barcode list's values. No
// widgets and no database here.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace ledvik {

class TInvoice;

// Where an invoice of a batch goes.
enum TPrintJobList : int { kJobNormal = 0, kJobCheque = 1, kJobLongCheque = 2 };

// A cheque-form invoice of this many items or more takes more than the one
// cheque sheet.
constexpr int kLongChequeItems = 9;

struct TInvoicePrintJob {
  // What the batch does (the menu entry's tag).
  enum TOutput : int { kPrint = 1, kPdf = 2, kMail = 3, kMonthlyPdf = 99 };

  QList<int> NormalIds, ChequeIds, LongChequeIds;
  int NormalCount = 0, ChequeCount = 0;
  int Output = kPrint;
  int GenuineIndex = 0;  // the genuine copy printed is GenuineIndex + 1
  bool IsCopy = false;
  int PayModeOverride = -1;  // -1 none, 0 transfer layout, 1 cheque layout, -2 cancelled

  // --- what it did
  int Done[3] = {0, 0, 0};  // by TPrintJobList
  int Skipped = 0;          // the operator cancelled the file or the mail, or a paper question
  bool Stopped = false;     // a printer failed: the rest is skipped
  QStringList Failures;     // "2024/000123: reason"

  bool Cancelled() const { return PayModeOverride == -2; }
  int DoneCount() const { return Done[kJobNormal] + Done[kJobCheque] + Done[kJobLongCheque]; }
  void Clear();
};

// The list of the batch an invoice (its pay mode already overridden) goes
// to: anything but a first genuine print of a cheque-form invoice goes on
// normal paper; a cheque-form one by its item count.
TPrintJobList PrintJobListOf(const TInvoice& invoice, int genuineIndex);

// The closing text of a batch: its first line (the output's own "done" line,
// or that it ended with failures), then what went out by kind, what was
// skipped and each failure.
QString PrintJobSummary(const TInvoicePrintJob& job);

// One line of the list's CSV export: each value in double quotes (inner
// ones doubled), line breaks inside a value turned into ",", ";" between
// them, and the extra field placed after the third-to-last value.
QString ReceivablesCsvLine(QStringList values, const QString& extra);

// The barcode list's "phone": both numbers joined by ",", either alone, or
// one blank when there is neither.
QString BarcodeListPhone(const QString& phone, const QString& companyPhone);
// Its "inv_start_end": "2024.03.01 - 2024.03.31"; "n/a" when either date is
// missing or of the year 2000 or before.
QString BarcodeListPeriod(const QDate& start, const QDate& end);

}  // namespace ledvik
