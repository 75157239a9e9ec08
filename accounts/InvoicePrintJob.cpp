/*
 * Decides the paper of a batch's invoices, words the batch's closing text and formats values for
 * the CSV and barcode lists. The functions work only on their arguments and keep nothing between
 * calls.
 */
#include "accounts/InvoicePrintJob.h"

#include "accounts/AccountOutputs.h"
#include "data/Invoice.h"

namespace ledvik {

void TInvoicePrintJob::Clear() { *this = TInvoicePrintJob(); }

// With pay mode 1 and genuine index 0, an invoice of 8 items gets kJobCheque and one of 9 gets
// kJobLongCheque. The items must be loaded before the call, since the choice rests on ItemCount.
TPrintJobList PrintJobListOf(const TInvoice& invoice, int genuineIndex) {
  if (invoice.FPayMode != 1 || genuineIndex != 0) return kJobNormal;
  return invoice.ItemCount() < kLongChequeItems ? kJobCheque : kJobLongCheque;
}

QString PrintJobSummary(const TInvoicePrintJob& job) {
  const bool failed = !job.Failures.isEmpty();
  QString text;
  switch (job.Output) {
    case TInvoicePrintJob::kPrint:
      text = failed ? QStringLiteral("A számlák nyomtatása hibákkal ért véget!")
                    : QStringLiteral("A számlák nyomtatása befejeződött!");
      break;
    case TInvoicePrintJob::kMail:
      text = failed ? QStringLiteral("A számlák küldése hibákkal ért véget!")
                    : QStringLiteral("A számlák küldése befejeződött!");
      break;
    // Both PDF outputs, single files and monthly folders, share this wording.
    default:
      text = failed ? QStringLiteral("A számlák exportálása hibákkal ért véget!")
                    : QStringLiteral("A számlák exportálása befejeződött!");
  }
  const auto line = [&text](const QString& caption, int count) {
    text += QStringLiteral("\r\n") + caption + QString::number(count) + QStringLiteral(" db");
  };
  line(QStringLiteral("Csekkes (1 oldalas): "), job.Done[kJobCheque]);
  line(QStringLiteral("Csekkes (több oldalas): "), job.Done[kJobLongCheque]);
  line(QStringLiteral("Normál: "), job.Done[kJobNormal]);
  if (job.Skipped > 0) line(QStringLiteral("Kihagyva: "), job.Skipped);
  if (failed) {
    line(QStringLiteral("Hibás: "), int(job.Failures.size()));
    for (const QString& failure : job.Failures) text += QStringLiteral("\r\n  ") + failure;
  }
  return text;
}

QString ReceivablesCsvLine(QStringList values, const QString& extra) {
  // Inserted before the cleaning loop, so the extra field gets the same treatment. Four values a,
  // b, c, d become a, b, extra, c, d; with fewer than two values it goes first.
  values.insert(qMax(0, int(values.size()) - 2), extra);
  // The pair is replaced before the single line feed; the other way round a carriage return would
  // stay in front of the comma.
  for (QString& value : values) value.replace(QStringLiteral("\r\n"), QStringLiteral(",")).replace(u'\n', u',');
  return BalanceExportLine(values);
}

QString BarcodeListPhone(const QString& phone, const QString& companyPhone) {
  const QString a = phone.trimmed(), b = companyPhone.trimmed();
  if (!a.isEmpty() && !b.isEmpty()) return a + u',' + b;
  if (!a.isEmpty()) return a;
  if (!b.isEmpty()) return b;
  return QStringLiteral(" ");
}

QString BarcodeListPeriod(const QDate& start, const QDate& end) {
  if (!start.isValid() || !end.isValid() || start.year() <= 2000 || end.year() <= 2000) return QStringLiteral("n/a");
  const QString format = QStringLiteral("yyyy.MM.dd");
  return start.toString(format) + QStringLiteral(" - ") + end.toString(format);
}

}  // namespace ledvik
