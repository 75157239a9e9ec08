/*
 * Reads payment files into rows matched to invoices, books such rows as payments, and builds test
 * files for trying both. The import functions fill a TCSVRecordList and let the bank import
 * resolve its references. RecordGroupPayIn takes such a list, drops what IsBookableRow refuses and
 * passes the rest one by one to RecordOneRow, which takes the lock, opens the transaction and
 * calls BookRowPayments. That order must stay: the duplicate check relies on both. Throughout, an
 * FInvoiceId above 0 is an invoice and one below 0 is a multi-invoice cheque's id negated.
 */
#include "data/payments/GroupSettlement.h"

#include <optional>

#include <QFile>

#include <algorithm>

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/Log.h"
#include "core/db/RowAccess.h"
#include "core/db/DbGuards.h"
#include "core/db/SqlBuilder.h"
#include "data/payments/CollectionBatches.h"
#include "data/payments/Overpayments.h"
#include "data/payments/Payments.h"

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


// IsBookableRow compares these with GetRowColor() by exact value, so a shade changed there has to
// be changed here too, or rows meant to be passed over would be booked.
const TRgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kPurple{136, 0, 136}, kSilver{192, 192, 192};

// Pads but never cuts: a value wider than the field is kept whole and pushes the later columns of
// a fixed-width record to the right.
QString Padded(qint64 value, int width) { return QString::number(value).rightJustified(width, u'0'); }

QString SixDigits(int number) { return Padded(number, 6); }

bool IsPlainRow(const TCSVRecord& row) { return !row.FIsBankRecord && !row.FIsCollectionRecord; }

// A multi-invoice cheque is named by its printed code: FInvoiceId -12 gives 9000000 + 12 =
// 9000012. Other rows go by their reference; the unique id steps in when the reference is the
// unknown one and there is an id to show.
QString RowName(const TCSVRecord& row) {
  if (row.FInvoiceId < 0) return QString::number(9000000 - row.FInvoiceId);
  if (row.FReference != kUnknownReference || row.FUniqueId.isEmpty()) return row.FReference;
  return row.FUniqueId;
}

}  // namespace

// ------------------------------------------------------------- the files

QByteArray TestChequeFile(const std::vector<TUnpaidCheque>& unpaid, const QDateTime& now) {
  QByteArray out;
  for (size_t i = 0; i < unpaid.size(); ++i) {
    const TUnpaidCheque& u = unpaid[i];
    // A multi-invoice cheque is paid with its own code, not as an invoice.
    const QString code = u.multiCheque ? QString::number(9000000 + u.year) : Padded(u.year, 4) + SixDigits(u.number);
    // Each record's transaction id its own (the moment and the line), as the post's are.
    const QString id = Padded(now.toSecsSinceEpoch(), 10) + Padded(qint64(i), 6);
    // Fixed columns, 127 characters before the line end. The code is followed by one 0 and fills
    // 24 places from the right: invoice 345 of 2012 becomes 20120003450 behind 13 zeros, cheque 12
    // becomes 90000120 behind 16.
    const QString line = QString(36, u'0') + (code + u'0').rightJustified(24, u'0') + Padded(u.amount, 10) +
                         QString(25, u'0') + id + QString(8, u'0') + now.date().toString(QStringLiteral("yyyyMMdd")) +
                         QStringLiteral("\r\n");
    out += line.toLatin1();
    // ImportPekFile skips the first line of a longer file, so without this copy the first cheque
    // would be lost. It also keeps a single cheque from being read as a one-line file, whose
    // payment gets no id.
    if (i == 0) out += line.toLatin1();
  }
  return out;
}

QByteArray TestCibFile(const std::vector<TOpenTransferInvoice>& open, const QDate& today,
                       const std::function<bool(int)>& namesInvoice) {
  const QString indent(12, u' ');
  QString text;
  for (size_t k = 0; k < open.size(); ++k) {
    const TOpenTransferInvoice& inv = open[k];
    text += today.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("\r\n");
    text += indent + (QStringLiteral("BEFIZAZON") + QString::number(k)).leftJustified(40, u' ') +
            QString::number(inv.total) + QStringLiteral(",00\r\n");
    text += indent + QStringLiteral("jóváírás\r\n");
    text += indent + inv.bankAccount + QStringLiteral("U/\r\n");
    text += indent + inv.clientName + QStringLiteral("       L\r\n");
    // The callback gets the record's index in the list, not an invoice number. Records it declines
    // carry filler text, which gives the reader payments without a reference to match.
    text += indent + (namesInvoice(int(k)) ? QStringLiteral("Számlaszám: ") + inv.ReferenceText() : QStringLiteral("blabla")) +
            QStringLiteral("\r\n");
    text += indent + QStringLiteral("blabla\r\n") + indent + QStringLiteral("blabla\r\n");
  }
  return ToCp1250(text);
}

QByteArray TestStmFile(const std::vector<TOpenTransferInvoice>& open) {
  QString text = QStringLiteral("11 - ez itt a fő címsor, nem sok értelme van\r\n");
  for (const TOpenTransferInvoice& inv : open) {
    // Written in hundredths: 12500 becomes 0000000001250000. The product is widened to 64 bits
    // first, since an int would overflow from about 21.5 million upwards.
    const QString amount = Padded(qint64(inv.total) * 100, 16);
    QString account = inv.bankAccount;
    account.remove(u'-');
    // Fields are found by position, so each width counts, the runs of spaces included.
    // leftJustified pads without cutting: an account over 24 characters or a remark over 140 would
    // shift what follows.
    text += QStringLiteral("12") + QString(21, u' ') + amount + QStringLiteral("HUF") + QString(280, u' ') +
            account.trimmed().leftJustified(24, u' ') + QString(10, u' ') +
            (QStringLiteral("KÖZLEMÉNY, ") + inv.ReferenceText()).leftJustified(140, u' ') + QString(320, u' ') +
            QStringLiteral("20120230") + QString(24, u' ') + QStringLiteral("HUF") + amount + QStringLiteral("20120223") +
            QString(24, u' ') + QStringLiteral("HUF") + amount + QStringLiteral("20120217\r\n");
  }
  text += QStringLiteral("13 - ez itt valami helykitöltő lábléc\r\n");
  text += QStringLiteral("14 - ez meg itten a legalsó helykitöltő lábléc, fájlméretnövelés ezerrel\r\n");
  // The code page has one byte for each character, so widths counted in characters above are also
  // the widths in bytes, accented letters included.
  return ToCp1250(text);
}

// ------------------------------------------------------------- rules

QStringList TGroupPayInResult::Lines() const {
  QStringList lines{QStringLiteral("Rögzített befizetések: ") + QString::number(bookedRows) + QStringLiteral(" tétel, ") +
                    QString::number(bookedAmount) + QStringLiteral(" Ft.")};
  if (!failures.empty()) {
    lines << QStringLiteral("Nem rögzített tételek:");
    for (const TGroupPayInFailure& f : failures) lines << f.row + QStringLiteral(": ") + f.reason;
  }
  lines << notes;
  return lines;
}

// The bank flag is tested before the collection flag, the same order as in BookRowPayments, so
// both treat a row as the same kind. Colour plays no part for plain rows: they are refused only
// for a negative open debt, and only when the option asks for it. A debt of exactly 0 is bookable.
bool IsBookableRow(const TCSVRecord& row, bool ignoreOverpaying) {
  const TRgb colour = row.GetRowColor();
  if (row.FIsBankRecord) return colour != kRed;
  if (row.FIsCollectionRecord)
    return !row.FAlreadyPaid && colour != kRed && colour != kBlue && colour != kPurple && colour != kSilver;
  return !(ignoreOverpaying && row.GetOpenDebt() < 0);
}

bool AllRowsOverpay(const TCSVRecordList& rows) {
  // The empty test is needed because all_of answers true for an empty list. One bank or collection
  // row is enough to make the answer false.
  return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const auto& r) {
    return IsPlainRow(*r) && r->GetOpenDebt() < 0;
  });
}

std::vector<int> SplitMultiCheque(int amount, const std::vector<TMultiChequeShare>& invoices, int& remainder) {
  // Example: 10000 over open amounts 6000, -500 and 3000 gives shares 6000, 0 and 3000 with
  // remainder 1000. Shares and remainder always add up to the amount, and there is one share per
  // invoice, zeros included, so the caller can use the same index for both lists.
  std::vector<int> shares;
  remainder = amount;
  for (const TMultiChequeShare& inv : invoices) {
    const int share = std::max(0, std::min(inv.open, remainder));
    remainder -= share;
    shares.push_back(share);
  }
  return shares;
}

// ------------------------------------------------------------- the database

bool TGroupSettlement::IsPaymentIdRecorded(const QString& uniqueId, bool& recorded) {
  // On a failed read the caller's flag is left as it was, so the return value has to be looked at
  // before it.
  int n = 0;
  if (!QueryInt(n, Sql("SELECT COUNT(*) FROM inv_main_befizetes WHERE unique_id = %1", {SqlText(uniqueId)})))
    return false;
  recorded = n > 0;
  return true;
}

bool TGroupSettlement::LoadMultiChequeShares(int chequeId, std::vector<TMultiChequeShare>& shares) {
  shares.clear();
  TRowList rows;
  // The order decides which invoice is paid first when the amount does not cover them all, since
  // SplitMultiCheque fills them in list order. A cheque without invoices gives an empty list and
  // true, which is not a failure.
  if (!QueryList(&rows, Sql("SELECT h.inv_nr, YEAR(h.keltdatum), IFNULL(h.pu_rendezendo, 0), h.inv_id FROM multichq_invs i "
                            "JOIN inv_main_header h ON h.inv_id = i.inv_id WHERE i.multichq_id = %1 "
                            "ORDER BY i.multichq_invs_id",
                            {chequeId})))
    return false;
  // Positions in the select list above; the two have to be changed together.
  enum : int { kSerial = 0, kYear, kToSettle, kInvoiceId, kCount };
  for (const auto& r : rows)
    shares.push_back({IntAt(r.get(), kSerial), IntAt(r.get(), kYear), IntAt(r.get(), kToSettle),
                      IntAt(r.get(), kInvoiceId)});
  return true;
}

bool TGroupSettlement::LoadUnpaidCheques(std::vector<TUnpaidCheque>& list) {
  list.clear();
  TRowList rows;
  if (!FOverpayments.LoadUnpaidForMultiCheque(&rows)) return false;
  // LoadUnpaidForMultiCheque's columns; a multi-invoice cheque gives its id as the year.
  enum : int { kYear = 0, kSerial, kAmount, kMultiCheque, kCount };
  for (const auto& r : rows)
    list.push_back({IntAt(r.get(), kYear), IntAt(r.get(), kSerial), IntAt(r.get(), kAmount),
                    IntAt(r.get(), kMultiCheque) == 1});
  return true;
}

TGroupPayInResult TGroupSettlement::RecordGroupPayIn(const TCSVRecordList& rows, const TGroupPayInOptions& options) {
  TGroupPayInResult result;
  for (const auto& row : rows) {
    if (!IsBookableRow(*row, false)) continue;
    // The two calls can differ only for an overpaying plain row. It would be booked but for the
    // option, so it is reported, while rows refused by the first call are passed over silently.
    if (!IsBookableRow(*row, options.ignoreOverpaying)) {
      result.failures.push_back({RowName(*row), QStringLiteral("túlfizetés, a beállítás szerint kihagyva")});
      continue;
    }
    if (row->FAmount <= 0) {
      // An amount the file did not give: booking 0 under the row's id would keep its real amount out for good.
      result.failures.push_back({RowName(*row), QStringLiteral("az összeg nem olvasható vagy nem pozitív")});
      continue;
    }
    QString reason;
    // BookRowPayments raises the counters with each payment, before the commit. If the third share
    // of a cheque fails, two are already counted though none is kept, so the values from before
    // the row are needed to go back to.
    const int bookedBefore = result.booked, amountBefore = result.bookedAmount;
    const qsizetype notesBefore = result.notes.size();
    if (RecordOneRow(*row, options, result, reason)) {
      ++result.bookedRows;
    } else {
      // Rolled back with its row.
      result.booked = bookedBefore;
      result.bookedAmount = amountBefore;
      result.notes.resize(notesBefore);
      result.failures.push_back({RowName(*row), reason});
      Log(QStringLiteral("group payin: not booked: ") + RowName(*row) + QStringLiteral(": ") + reason);
    }
  }
  return result;
}

bool TGroupSettlement::RecordOneRow(const TCSVRecord& row, const TGroupPayInOptions& options,
                                    TGroupPayInResult& result, QString& reason) {
  if (Connection().TransactionDepth() != 0) {
    // Inside a caller's transaction the duplicate check could read an old snapshot.
    reason = QStringLiteral("belső hiba: nyitott tranzakció");
    return false;
  }
  // Two copies recording the same row meet at this lock; it is taken before
  // the transaction starts, so the check below reads what the other copy
  // committed before letting go of it.
  std::optional<TNamedLock> lock;
  // A row without a unique id has nothing to lock on or to look up, so it goes on without either
  // check. A collection row still has its item's status to stop a second booking.
  if (!row.FUniqueId.isEmpty()) {
    // Upper case makes ids that differ only in case wait for the same lock.
    lock.emplace(Connection(), QStringLiteral("ledvik_befiz_") + row.FUniqueId.toUpper(), FPayInLockWaitSeconds);
    if (!lock->Held()) {
      reason = QStringLiteral("egy másik rögzítés dolgozik ezen a tételen, vagy hiba: ") + Connection().LastError();
      return false;
    }
  }
  bool kept = false;
  {
    // The unit lives in an inner block and the lock outside it, so the transaction has ended,
    // committed or rolled back, before the lock is released. Were the lock let go first, another
    // copy could check the id before this payment is visible.
    TPayments::TPaymentUnit unit(FPayments);
    kept = unit.Ok() && BookRowPayments(row, options, result, reason);
    if (kept && !unit.Commit()) {
      kept = false;
      reason = QStringLiteral("a rögzítés nem véglegesíthető: ") + Connection().LastError();
    }
    // An empty reason means a database call failed, as BookRowPayments fills it for its own
    // refusals. The error text is fetched while the unit is still open, so that closing it cannot
    // come between the failure and its message.
    if (!kept && reason.isEmpty()) reason = QStringLiteral("adatbázis hiba: ") + Connection().LastError();
  }
  return kept;
}

bool TGroupSettlement::BookRowPayments(const TCSVRecord& row, const TGroupPayInOptions& options,
                                       TGroupPayInResult& result, QString& reason) {
  // Checked once for the row and not inside book: all shares of a multi-invoice cheque are stored
  // under the same unique id, so a check per share would refuse the second one.
  if (!row.FUniqueId.isEmpty()) {
    bool recorded = false;
    if (!IsPaymentIdRecorded(row.FUniqueId, recorded)) return false;
    if (recorded) {
      reason = QStringLiteral("ez a befizetés korábban már rögzítésre került");
      return false;
    }
  }
  int paymentId = 0;
  // The invoice the row was matched to, by its id; by number only where the
  // row holds none (a number two companies share is then refused).
  auto book = [&](int invoiceId, int number, int year, int amount, const QDate& arrival, const QString& document,
                  int payMode) {
    const bool kept =
        invoiceId > 0
            ? FPayments.RecordPaymentOf(invoiceId, paymentId, amount, false, true, QString(), row.FUniqueId,
                                        row.FDate, arrival, document, 0, payMode, true)
            : FPayments.RecordPayment(number, year, paymentId, amount, false, true, QString(), row.FUniqueId,
                                      row.FDate, arrival, document, 0, payMode, true);
    if (!kept) return false;
    // The call can succeed without giving a payment id, which means no invoice was found; taken as
    // booked, the money would be counted but stored nowhere.
    if (paymentId <= 0) {
      reason = QStringLiteral("a számla nem található: ") + YearSerialText(year, number);
      return false;
    }
    ++result.booked;
    result.bookedAmount += amount;
    return true;
  };
  if (row.FIsBankRecord) {
    if (row.FInvoiceNumber == 0) {
      reason = QStringLiteral("nincs hozzárendelt számla");
      return false;
    }
    return book(row.FInvoiceId, row.FInvoiceNumber, row.FInvoiceYear, row.FAmount, QDate(),
                options.statementDocumentNumber, 0);
  }
  if (row.FIsCollectionRecord) {
    if (row.FBatchId < 1 || row.FInvoiceNumber == 0) {
      reason = QStringLiteral("nincs hozzárendelt beszedési tétel");
      return false;
    }
    int status = -1;
    // Read under the item's lock: another copy may have booked it meanwhile.
    if (!QueryInt(status, Sql("SELECT status FROM inv_csop_befiz_items WHERE grp_id = %1 AND sorszam = %2 FOR UPDATE",
                              {row.FBatchId, row.FItemNumber})))
      return false;
    // Only status 1 is refused; an item in any other state goes on to be booked. The row lock
    // lasts to the end of the transaction, so the status cannot change before the item is marked
    // below.
    if (status == 1) {
      reason = QStringLiteral("a beszedési tétel korábban már rögzítésre került");
      return false;
    }
    // The item is marked after its payment is written, and a failure of either returns false,
    // which makes RecordOneRow roll both back. An item is thus not left paid without a payment. A
    // row without a valid date marks the item with today's.
    return book(row.FInvoiceId, row.FInvoiceNumber, row.FInvoiceYear, row.FAmount, QDate(), QString(), 3) &&
           FCollectionBatches.SetCollectionItemPaid(row.FBatchId, row.FItemNumber,
                                                    row.FDate.isValid() ? row.FDate : FCollectionBatches.Today());
  }
  if (row.FInvoiceId < 0) {
    std::vector<TMultiChequeShare> invoices;
    if (!LoadMultiChequeShares(-row.FInvoiceId, invoices)) return false;
    int remainder = 0;
    // The split uses the open amounts as just read in this transaction, not those known when the
    // file was loaded.
    const std::vector<int> shares = SplitMultiCheque(row.FAmount, invoices, remainder);
    // Zero shares are skipped, so an already settled invoice gets no payment of 0. The first
    // failing share ends the row, and the earlier ones go with the rollback.
    for (size_t i = 0; i < invoices.size(); ++i)
      if (shares[i] > 0 && !book(invoices[i].invoiceId, invoices[i].number, invoices[i].year, shares[i],
                                 options.chequeArrivalDate, options.chequeDocumentNumber, 1))
        return false;
    if (remainder > 0)
      result.notes << RowName(row) + QStringLiteral(": a csekk számláin felül maradt ") + QString::number(remainder) +
                          QStringLiteral(" Ft nem került rögzítésre");
    return true;
  }
  if (row.FInvoiceNumber == 0) {
    reason = QStringLiteral("nincs hozzárendelt számla");
    return false;
  }
  return book(row.FInvoiceId, row.FInvoiceNumber, row.FInvoiceYear, row.FAmount, options.chequeArrivalDate,
              options.chequeDocumentNumber, 1);
}

// ------------------------------------------------------------ payment files

TPaymentFileRead TGroupSettlement::ImportPaymentCsv(const QString& fileName, const TCsvPositions& positions,
                                                    TCSVRecordList& result) {
  QByteArray bytes;
  if (!ReadWhole(fileName, bytes)) return TPaymentFileRead::Unreadable;
  QStringList lines;
  for (const QByteArray& l : StatementLines(bytes)) lines << FromCp1250(l);
  if (lines.size() < 2) return TPaymentFileRead::NoData;
  // Replaces the caller's list, unlike ImportPekFile, which appends to it. Both early returns come
  // before this, so the old rows survive them.
  result = ReadPaymentCsv(lines, positions);
  for (auto& row : result) FBankImport.ResolvePaymentReference(*row);
  return TPaymentFileRead::Read;
}

bool TGroupSettlement::ImportPekFile(const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                                     int& recordCount, int& identifiedAmount, int& totalAmount) {
  QByteArray bytes;
  if (!ReadWhole(fileName, bytes)) return false;
  // Blank lines at the end are dropped before lines are counted; otherwise one notice followed by
  // an empty line would count as two lines, and the notice would be skipped as a header.
  QList<QByteArray> lines = StatementLines(bytes);
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  const bool today = Settings().GetSetting(QStringLiteral("SzolgCHQToday")).AsInteger() == 1;
  auto add = [&](const TPekLine& pek, const QString& uniqueId) {
    auto row = std::make_unique<TCSVRecord>(pek.reference, QString(), pek.amount);
    row->FDate = today ? FContext.Today() : pek.date;
    row->FUniqueId = uniqueId;
    FBankImport.ResolvePaymentReference(*row);
    // An impossible date reads as date 0, as every unset date does; the row
    // has no text as read (rejecting its match leaves no remark).
    row->FRemark = QStringLiteral("Befizetve: ") + DotDate(row->FDate.isValid() ? row->FDate : DateZero());
    // A multi-invoice cheque has a negative id here, so it is listed but not counted among the
    // identified.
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
    // The empty id means that recording this row takes no lock and makes no duplicate check.
    add(pek, QString());
    return true;
  }
  for (int i = 1; i < lines.size(); ++i) {
    const TPekLine pek = ReadPekLine(lines[i]);
    // The prefixed form is what the row carries and what the payment is stored under, so the
    // lookup below must use it too.
    const QString id = QStringLiteral("P") + pek.transactionId;
    // Counted before the duplicate check, so the totals describe the file and not the list: with
    // three notices of which one is already booked, recordCount rises by 3 and the list by 2 rows.
    totalAmount += pek.amount;
    ++recordCount;
    bool recorded = false;
    if (!IsPaymentIdRecorded(id, recorded))
      ledvik::Log(QStringLiteral("PEK: earlier payments not readable: ") + Connection().LastError());
    if (recorded) continue;
    add(pek, id);
  }
  return true;
}

}  // namespace ledvik
