/*
 * Turns a payment file into the list of payment rows a settlement starts from: the file is read
 * whole, split into lines, parsed, and each row's reference is resolved through BankImport().
 * Nothing is booked here. The cheque notice import also skips notices whose id is already recorded
 * and adds to counters the caller starts.
 */
#include "data/payments/PaymentFileImport.h"

#include <QFile>

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Log.h"
#include "core/SystemSettings.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/payments/BankImport.h"
#include "data/payments/GroupSettlement.h"

namespace ledvik {

namespace {

// A read that fails half-way is a failure too, not a shorter file.
bool ReadWhole(const QString& path, QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  bytes = f.readAll();
  return f.error() == QFileDevice::NoError;
}

QString DotDate(const QDate& date) { return date.isValid() ? date.toString(QStringLiteral("yyyy.MM.dd")) : QString(); }

}  // namespace

TPaymentFileRead ImportPaymentCsv(TMySQLHandler& handler, const QString& fileName, const TCsvPositions& positions,
                                  TCSVRecordList& result) {
  QByteArray bytes;
  if (!ReadWhole(fileName, bytes)) return TPaymentFileRead::Unreadable;
  QStringList lines;
  for (const QByteArray& l : StatementLines(bytes)) lines << FromCp1250(l);
  // One line is at most the header, so there is nothing to import; returning here leaves result as
  // it was.
  if (lines.size() < 2) return TPaymentFileRead::NoData;
  result = ReadPaymentCsv(lines, positions);
  for (auto& row : result) handler.BankImport().ResolvePaymentReference(*row);
  return TPaymentFileRead::Read;
}

bool ImportPekFile(TMySQLHandler& handler, const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                   int& recordCount, int& identifiedAmount, int& totalAmount) {
  QByteArray bytes;
  if (!ReadWhole(fileName, bytes)) return false;
  // Blank lines at the end are dropped first, or a single payment followed by an empty line would
  // be taken for a header. A file of blank lines alone gives no rows and still answers true.
  QList<QByteArray> lines = StatementLines(bytes);
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  // With the setting at 1 the rows get today's date instead of the one in the file.
  const bool today = handler.Settings().GetSetting(QStringLiteral("SzolgCHQToday")).AsInteger() == 1;
  auto add = [&](const TPekLine& pek, const QString& uniqueId) {
    auto row = std::make_unique<TCSVRecord>(pek.reference, QString(), pek.amount);
    row->FDate = today ? handler.DataContext().Today() : pek.date;
    row->FUniqueId = uniqueId;
    handler.BankImport().ResolvePaymentReference(*row);
    // An impossible date reads as date 0, as every unset date does; the row
    // has no text as read (rejecting its match leaves no remark).
    row->FRemark = QStringLiteral("Befizetve: ") + DotDate(row->FDate.isValid() ? row->FDate : DateZero());
    if (row->FInvoiceId > 0) {
      ++identifiedCount;
      identifiedAmount += pek.amount;
    }
    result.push_back(std::move(row));
  };
  if (lines.size() == 1) {
    const TPekLine pek = ReadPekLine(lines.front());
    ++recordCount;
    totalAmount += pek.amount;
    add(pek, QString());
    return true;
  }
  for (int i = 1; i < lines.size(); ++i) {
    const TPekLine pek = ReadPekLine(lines[i]);
    const QString id = QStringLiteral("P") + pek.transactionId;
    // Totals are raised before the recorded check, so they describe the file: three notices of
    // 1000 with one already booked add 3000 and 3, but two rows.
    totalAmount += pek.amount;
    ++recordCount;
    bool recorded = false;
    if (!handler.GroupSettlement().IsPaymentIdRecorded(id, recorded))
      Log(QStringLiteral("PEK: earlier payments not readable: ") + handler.Connection().LastError());
    if (recorded) continue;
    add(pek, id);
  }
  return true;
}

}  // namespace ledvik
