/*
 * Writes a batch of direct-debit items as a fixed-width file for the bank and reads the bank's
 * answer back. BuildCollectionOrder filters the items and makes the lines, which
 * ExportCollectionFile joins and saves. ReadDetstaFile parses an answer with the helpers of the
 * statement readers, and FindAnsweredItem finds the item an answer belongs to, by the item number
 * written in the order or, with the sberbank flag, by partner. TestDetstaLines makes an answer in
 * the columns ReadDetstaFile reads. Each field has to keep its exact width, or the columns after
 * it shift.
 */
#include "data/import/CollectionFiles.h"

#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>

#include "core/Basics.h"
#include "core/CheckDigits.h"
#include "core/Codec.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/TextUtils.h"

namespace ledvik {

namespace {

// A text field of width bytes: FixedWidth (which makes a name's line break a
// blank rather than a record of its own), held to the width again on the
// encoded bytes.
QByteArray TextField(const QString& text, int width) {
  QByteArray bytes = ToCp1250(FixedWidth(text, width));
  if (bytes.size() > width) bytes.truncate(width);
  return bytes.leftJustified(width, ' ');
}

QByteArray NumberField(qint64 value, int width) { return IntToStrPadLeft(value, width, u'0').toLatin1(); }

QByteArray DateField(const QDate& date) {
  // Eight zeros hold the column's width when there is no date.
  return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, '0');
}

bool Passes(const TCsoportosBefizItem& item, int statusFilter) {
  return (statusFilter == 0 || item.FStatus == statusFilter) && item.FOpenDebt > 0 && !item.FStornoed;
}

QString ErrorBoxText(const QString& error) { return QStringLiteral("Hiba történt az export során: \n") + error; }

}  // namespace

void TCsoportosBefizGRP::AddItem(TCsoportosBefizItem* item) {
  if (!item) return;
  // The group takes over the pointer, so holding the same item twice would delete it twice; a
  // repeated or null item is ignored.
  for (const auto& held : FItems)
    if (held.get() == item) return;
  FItems.emplace_back(item);
}

void TCsoportosBefizGRP::SortItems() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const auto& a, const auto& b) { return a->FNumber < b->FNumber; });
}

TCsoportosBefizItem* TCsoportosBefizGRP::GetItem(int index) const {
  return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

int TCsoportosBefizGRP::TotalAmount() const {
  int sum = 0;
  for (const auto& item : FItems) sum += item->FAmount;
  return sum;
}

bool TCsoportosBefizGRP::IsFullyPaid() const {
  // An item with nothing open counts as settled whatever its status, and an empty group returns
  // true.
  return std::all_of(FItems.begin(), FItems.end(),
                     [](const auto& item) { return item->FOpenDebt <= 0 || item->FStatus == 1; });
}

QDate TCsoportosBefizGRP::CollectionDueDate() const { return FFileOptions.today.addDays(FFileOptions.dueDays); }

QDate TCsoportosBefizGRP::SubmissionDate() const {
  return FFileOptions.sberbank ? CollectionDueDate() : FFileOptions.today;
}

TCollectionOrder TCsoportosBefizGRP::BuildCollectionOrder(int statusFilter) const {
  const TCollectionFileOptions& o = FFileOptions;
  const QByteArray due = DateField(CollectionDueDate());
  QString account = o.providerAccount;
  account.remove(u'-');
  // With otpAccount set, "11111111-22222222-00000000" is written as its first 16 digits and
  // TextField fills the rest with blanks; any other third group is kept.
  if (o.otpAccount && account.size() > 16 && account.mid(16, 8) == QString(account.mid(16, 8).size(), u'0'))
    account.truncate(16);
  TCollectionOrder order;
  // The site id takes four columns whether it is set or not, so the dates and the account behind
  // it stay in place.
  order.lines << QByteArray("01BESZED") + NumberField(FDuplicate, 1) + "A" + TextField(o.companyCode, 8) +
                     (o.siteId.isEmpty() ? QByteArray(4, ' ') : "T" + TextField(o.siteId, 3)) +
                     DateField(SubmissionDate()) + NumberField(FNumber, 4) + TextField(account, 24) + due + "TIT" +
                     TextField(o.companyName, 35) + QByteArray(70, ' ');
  qint64 sum = 0;
  for (const auto& item : FItems) {
    if (!Passes(*item, statusFilter)) continue;
    // Counted before the account check, and written after it, so the export warning can name both
    // numbers. The number of a left-out item is not reused, because FindAnsweredItem looks items
    // up by FNumber.
    ++order.passed;
    if (!IsValidBankAccount(item->FAccount)) continue;
    ++order.written;
    sum += item->FAmount;
    QString payerAccount = item->FAccount;
    payerAccount.remove(u'-');
    const QString partner = item->FPartnerCode.isEmpty() ? QString::number(item->FClientId) : item->FPartnerCode;
    const QString collectionName = item->FCollectionName.isEmpty() ? item->FName : item->FCollectionName;
    order.lines << QByteArray("02") + NumberField(item->FNumber, 6) + due + NumberField(item->FAmount, 10) +
                       TextField(payerAccount, 24) + TextField(partner, 24) + TextField(item->FAccountHolder, 35) +
                       TextField(item->FAddress, 35) + TextField(collectionName, 35) +
                       TextField(item->FRemittance, 70);
  }
  // The trailer counts and sums only the written items, so its sum can be below TotalAmount, which
  // adds up every item.
  order.lines << QByteArray("03") + NumberField(order.written, 6) + NumberField(sum, 16);
  return order;
}

bool TCsoportosBefizGRP::ExportCollectionFile(const QString& fileName, int statusFilter, bool countOnly) {
  // With countOnly set nothing is written and fileName goes unused; the result tells whether an
  // item passes the filter, before any look at its account.
  if (countOnly)
    return std::any_of(FItems.begin(), FItems.end(),
                       [&](const auto& item) { return Passes(*item, statusFilter); });
  const TCollectionOrder order = BuildCollectionOrder(statusFilter);
  QString error;
  if (!SaveWholeFile(fileName, JoinCrLfLines(order.lines), error)) {
    ShowErrorMessage(ErrorBoxText(error));
    return false;
  }
  if (order.skipped() > 0)
    ShowWarningLines({QStringLiteral("Figyelem!"),
                      QStringLiteral("A csoportos beszedési megbízások feladása során ") +
                          QString::number(order.skipped()) +
                          QStringLiteral(" db megbízás ki lett hagyva, hiányzó vagy helytelen bankszámlaszám miatt."),
                      QStringLiteral("(összesen ") + QString::number(order.passed) +
                          QStringLiteral(" feladás került volna exportálásra, ehelyett csak ") +
                          QString::number(order.written) + QStringLiteral(" rekord került mentésre)")});
  return true;
}

QString TCsoportosBefizGRP::GetExportFileName() const {
  // Batch 12 of 5 March 2024 gives "ledvik_csop_besz_20240305_0012.dat", or ".csb" with sberbank
  // set.
  return QStringLiteral("ledvik_csop_besz_") + FDate.toString(QStringLiteral("yyyyMMdd")) + u'_' +
         IntToStrPadLeft(FNumber, 4, u'0') + (FFileOptions.sberbank ? QStringLiteral(".csb") : QStringLiteral(".dat"));
}

QList<QByteArray> TCsoportosBefizGRP::TestDetstaLines(int random4, int random6) const {
  QList<QByteArray> lines;
  // The literal fills columns 1 to 22, so the date lands at 23 and the batch number at 31. Today
  // and the two random numbers make up the 18 characters from column 35 that ReadDetstaFile takes
  // as answerFileId.
  lines << QByteArray("01DETSTA0A00000000T000") + DateField(FDate) + NumberField(FNumber, 4) +
               DateField(FFileOptions.today) + NumberField(random4, 4) + NumberField(random6, 6);
  qint64 sum = 0;
  for (const auto& item : FItems) {
    const QByteArray dayBefore = DateField(item->FDueDate.addDays(-1));
    // Each item is answered "00" with its full amount. The second dayBefore starts at column 37,
    // read back as the payment date, and 58 blanks bring the client id to column 103.
    lines << QByteArray("02") + NumberField(item->FNumber, 6) + NumberField(item->FAmount, 10) +
                 DateField(item->FIssueDate) + "00" + dayBefore + dayBefore + QByteArray(58, ' ') +
                 TextField(QString::number(item->FClientId), 24);
    sum += item->FAmount;
  }
  lines << QByteArray("03") + NumberField(Count(), 6) + NumberField(sum, 16) + NumberField(0, 6) +
               NumberField(0, 16) + NumberField(0, 6) + NumberField(0, 16);
  return lines;
}

bool TCsoportosBefizGRP::WriteTestDetsta(const QString& fileName) {
  auto* random = QRandomGenerator::global();
  QString error;
  if (SaveWholeFile(fileName, JoinCrLfLines(TestDetstaLines(random->bounded(10000), random->bounded(1000000))),
                    error))
    return true;
  ShowErrorMessage(ErrorBoxText(error));
  return false;
}

TDetstaRead ReadDetstaFile(const QByteArray& bytes) {
  TDetstaRead read;
  const QList<QByteArray> lines = StatementLines(bytes);
  if (lines.isEmpty()) return read;
  read.hasLines = true;
  // The first and last lines are taken as header and trailer; a single line gives 0, not a
  // negative count.
  read.recordCount = std::max(0, int(lines.size()) - 2);
  const QByteArray& header = lines.front();
  const QString date = LineField(header, 23, 8);
  // An impossible header date leaves batchDate null and the answers are still read, while the
  // statement readers give up the file.
  if (!ReadDateParts(date.mid(0, 4), date.mid(4, 2), date.mid(6, 2), read.batchDate)) read.batchDate = QDate();
  read.batchNumber = StrToIntDef(LineField(header, 31, 4), 0);
  read.answerFileId = LineField(header, 35, 18);
  for (int n = 1; n + 1 < int(lines.size()); ++n) {
    const QByteArray& line = lines[n];
    if (LineSlice(line, 1, 2) != "02") continue;
    TDetstaAnswer a;
    a.lineNumber = n + 1;
    a.itemNumber = StrToIntDef(LineField(line, 3, 6), 0);
    if (a.itemNumber <= 0) continue;
    if (!ReadWholeNumber(LineField(line, 9, 10), 1, a.amount) || a.amount < 0) {
      read.badLines.append({a.lineNumber, QStringLiteral("olvashatatlan összeg: ") + LineField(line, 9, 10)});
      continue;
    }
    a.code = LineField(line, 27, 2);
    // "Collected" with nothing collected is no answer to book.
    if (a.code == u"00" && a.amount == 0) {
      read.badLines.append({a.lineNumber, QStringLiteral("beszedett tétel 0 Ft összeggel")});
      continue;
    }
    const QString paid = LineField(line, 37, 8);
    if (!ReadDateParts(paid.mid(0, 4), paid.mid(4, 2), paid.mid(6, 2), a.paymentDate)) a.paymentDate = QDate();
    a.partnerCode = LineField(line, 103, 24);
    read.answers.push_back(std::move(a));
  }
  return read;
}

TCsoportosBefizItem* FindAnsweredItem(const TCsoportosBefizGRP& batch, const TDetstaAnswer& answer,
                                      const QString& answerFileId, bool sberbank, bool& partnerSeen,
                                      bool& partnerMatched) {
  partnerSeen = partnerMatched = false;
  bool numeric = false;
  // toInt gives 0 for text that is no number; without the flag such a code would match an item
  // whose FClientId is 0.
  const int partnerNumber = answer.partnerCode.toInt(&numeric);
  for (const auto& item : batch.FItems) {
    // An item with status 2 is open only if its FLastCode is empty or sorts before this file's id,
    // compared as text; an equal id does not match it again.
    const bool open = !item->FAnswered && (item->FStatus == 0 || item->FStatus == 1 ||
                                           (item->FStatus == 2 && (item->FLastCode.isEmpty() ||
                                                                   item->FLastCode < answerFileId)));
    if (!open) continue;
    const bool partner = (numeric && partnerNumber == item->FClientId) ||
                         (!item->FPartnerCode.isEmpty() && answer.partnerCode == item->FPartnerCode);
    partnerSeen = partnerSeen || partner;
    // With sberbank the partner alone decides; otherwise the item number does, and partnerMatched
    // only reports whether the partner agrees. partnerSeen is also set by an open item met earlier
    // with that partner but another number.
    if (sberbank ? partner : answer.itemNumber == item->FNumber) {
      partnerMatched = partner;
      return item.get();
    }
  }
  return nullptr;
}

QByteArray JoinCrLfLines(const QList<QByteArray>& lines) {
  QByteArray out;
  // The last line gets its line end too; StatementLines drops the empty piece after it, so the
  // trailer stays last.
  for (const QByteArray& line : lines) out += line + "\r\n";
  return out;
}

bool SaveWholeFile(const QString& fileName, const QByteArray& bytes, QString& error) {
  QSaveFile file(fileName);
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed write
  // leaves an existing file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace ledvik
