/*
 * Turns the raw bytes of a bank statement into payment records and looks for the open invoice each
 * one pays. ReadStatement picks the reader for the format, and the readers share the helpers for
 * lines, amounts, dates and references. An unreadable amount costs one record, while an impossible
 * date empties the result and marks it failed. Some readers leave placeholder records for lines
 * that are no credit, so DropNonCreditRecords belongs before the matching. MatchStatementRecord
 * removes the invoice it picks from the caller's list, so the order of the records matters.
 */
#include "data/import/BankStatements.h"

#include <QCryptographicHash>

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Regex.h"
#include "data/Invoice.h"

namespace ledvik {

QByteArray LineSlice(const QByteArray& line, int position, int length) {
  if (position - 1 >= line.size()) return {};
  return line.mid(position - 1, length);
}
QString LineField(const QByteArray& line, int position, int length) {
  return FromCp1250(LineSlice(line, position, length)).trimmed();
}

bool ReadWholeNumber(const QString& text, qint64 divisor, int& value) {
  const QString t = text.trimmed();
  // Eighteen characters fit a qint64, so toLongLong cannot overflow; longer text is refused.
  if (t.isEmpty() || t.size() > 18) return false;
  int start = t.startsWith('-') ? 1 : 0;
  if (start == t.size()) return false;
  for (int i = start; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  // The division drops the remainder: with divisor 100 the field "0000000001230050" gives 12300.
  const qint64 v = t.toLongLong() / divisor;
  if (v > 2147483647LL || v < -2147483647LL) return false;
  value = int(v);
  return true;
}

bool ReadStatementAmount(const QString& text, int& value) {
  QString t = text;
  t.remove(u' ');
  // Only a comma third from the end counts as a decimal comma: "12 300,00" becomes "12300,00" and
  // then 12300, while "12,300" keeps its comma and is refused below.
  if (t.size() > 3 && t[t.size() - 3] == u',') {
    if (t.right(2) != u"00") return false;
    t.chop(3);
  }
  // What is left is digits alone: ReadWholeNumber refuses a comma.
  return ReadWholeNumber(t, 1, value);
}

bool ReadDateParts(const QString& y, const QString& m, const QString& d, QDate& date) {
  // Blank parts give 1 January 1899, a valid date, so they do not fail the file;
  // DropNonCreditRecords removes such a record later. 30 February returns false.
  const int year = StrToIntDef(y, 1899), month = StrToIntDef(m, 1), day = StrToIntDef(d, 1);
  date = QDate(year, month, day);
  return date.isValid();
}

namespace {

const QString kInvoiceReference = QStringLiteral("[0-9]{4}[/]{1}[0-9]{6}");
const QString kTenDigits = QStringLiteral("[0-9]{10}");

// Ten digits are tried only when the slashed form is absent, and just the match found is tested
// for "20": "1999/000001" gives an empty reference even if "2024000123" follows it.
QString FirstReference(const QString& details) {
  QString found;
  if (RegexMatch(details, kInvoiceReference))
    found = RegexMatchedText();
  else if (RegexMatch(details, kTenDigits))
    found = RegexMatchedText();
  return found.startsWith(QStringLiteral("20")) ? found : QString();
}

// 24 characters as 8-8-8 joined by "-".
QString Groups(const QString& account24) {
  return account24.mid(0, 8) + '-' + account24.mid(8, 8) + '-' + account24.mid(16, 8);
}

QString DateLine(const QDate& date, const QString& account) {
  return QStringLiteral("Dátum: ") + DateToDisplay(date) + QStringLiteral(", ") + account;
}

// The Electra and Erste reference: ten digits get "/" after the fourth.
QString StatementReference(const QString& details) {
  // "2024000123" becomes "2024/000123", the form MatchStatementRecord can read back; a slashed
  // reference has eleven characters and passes unchanged.
  const QString r = FirstReference(details);
  return r.size() == 10 ? r.left(4) + '/' + r.mid(4) : r;
}

bool Blank(const QByteArray& line) { return line.trimmed().isEmpty(); }

}  // namespace

QList<QByteArray> StatementLines(const QByteArray& bytes) {
  QList<QByteArray> lines = bytes.split('\n');
  // The line end after the last line would otherwise add an empty line; an empty file gives an
  // empty list.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QByteArray& l : lines)
    if (l.endsWith('\r')) l.chop(1);
  return lines;
}

QString RawMD5(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

TStatementRead ReadCibStatement(const QByteArray& bytes) {
  TStatementRead out;
  const QList<QByteArray> lines = StatementLines(bytes);
  int i = 0;
  while (i < lines.size()) {
    const QByteArray& opening = lines[i];
    // A record opens at a line whose first byte is a digit. Blank is tested first because an empty
    // line has no byte 0.
    if (Blank(opening) || opening[0] < '0' || opening[0] > '9') {
      ++i;
      continue;
    }
    const int first = i;
    auto line = [&](int n) { return first + n < lines.size() ? FromCp1250(lines[first + n]) : QString(); };
    // A record takes seven lines. The index moves on before anything is parsed, so the continue
    // after a bad amount resumes behind this record; line() gives empty text past the end.
    i = qMin<qsizetype>(first + 7, lines.size());
    TCIBTXTRecord r;
    const QString dateText = line(0).trimmed();
    if (!ReadDateParts(dateText.mid(0, 4), dateText.mid(5, 2), dateText.mid(8, 2), r.FDate)) {
      out.records.clear();
      out.failed = true;
      return out;
    }
    const QString idLine = line(1).trimmed();
    // The first blank ends the id and the rest is the amount: "A1 12 300,00" gives "A1" and 12300.
    // Without a blank the amount is empty and the record is reported as bad.
    const int space = idLine.indexOf(' ');
    r.FUniqueId = space < 0 ? idLine : idLine.left(space);
    QString amountText = space < 0 ? QString() : idLine.mid(space + 1);
    if (!ReadStatementAmount(amountText, r.FAmount)) {
      out.badLines.append({int(qMin<qsizetype>(first + 2, lines.size())), QStringLiteral("olvashatatlan összeg: ") + idLine.mid(space + 1)});
      continue;
    }
    const QString accountLine = line(3);
    if (RegexMatch(accountLine, QStringLiteral("^[0-9]{8}-[0-9]{8}-"))) {
      // Blanks in the third group become zeros, so "11111111-22222222-" followed by eight blanks
      // ends in "00000000".
      r.FAccount = accountLine.left(26).replace(' ', '0');
      r.FDetails = r.FAccount;
    }
    for (int n = 4; n < 7; ++n) {
      const QString t = line(n).trimmed();
      if (!t.isEmpty()) r.FDetails += '\n' + t;
    }
    r.FReference = FirstReference(r.FDetails);
    // This reference replaces the one found above. The match is "BA-" and 24 digits; offset 16
    // skips the prefix and 13 digits, and "2024000123" from there becomes "2024/000123".
    if (RegexMatch(r.FDetails, QStringLiteral("BA-[0-9]{24}"))) {
      const QString part = RegexMatchedText().mid(16, 10);
      if (part.startsWith(QStringLiteral("20"))) r.FReference = part.left(4) + '/' + part.mid(4);
    }
    out.records.push_back(std::move(r));
  }
  return out;
}

TStatementRead ReadStmStatement(const QByteArray& bytes, bool ersteHis) {
  TStatementRead out;
  const QList<QByteArray> lines = StatementLines(bytes);
  for (int n = 0; n < lines.size(); ++n) {
    const QByteArray& raw = lines[n];
    TCIBTXTRecord r;
    if (LineSlice(raw, 1, 2) != "12") {
      out.records.push_back(std::move(r));  // amount 0: dropped later
      continue;
    }
    if (!ReadWholeNumber(LineField(raw, 24, 16), 100, r.FAmount)) {
      out.badLines.append({n + 1, QStringLiteral("olvashatatlan összeg: ") + LineField(raw, 24, 16)});
      continue;
    }
    const QByteArray dateBytes = LineSlice(raw, 868, 8);
    const QString dateText = QString::fromLatin1(dateBytes);
    if (!ReadDateParts(dateText.mid(0, 4), dateText.mid(4, 2), dateText.mid(6, 2), r.FDate)) {
      out.records.clear();
      out.failed = true;
      return out;
    }
    // Cut or padded to 24 characters, so Groups gets three full parts. The details keep the
    // blanks, while FAccount has zeros in their place; a blank field thus equals kZeroAccount.
    QString account = LineField(raw, 323, 34).leftJustified(24, ' ', true);
    account = Groups(account);
    QString first4, last4;
    for (int p : {183, 218, 253, 288}) first4 += LineField(raw, p, 35);
    for (int p : {357, 392, 427, 462}) last4 += LineField(raw, p, 35);
    r.FDetails = LineField(raw, 876, 24) + '\n' + first4 + '\n' + last4 + '\n' + DateLine(r.FDate, account);
    r.FAccount = account.replace(' ', '0');
    r.FReference = StatementReference(r.FDetails);
    if (ersteHis) {
      r.FUniqueId = RawMD5(raw);
    } else {
      QString id = LineField(raw, 9, 15);
      // The second id part is read only when the trimmed line is longer than 933 bytes. An id of
      // 33 or more characters is replaced by its 32-character MD5, and an empty one by the MD5 of
      // the line.
      if (raw.trimmed().size() > 933) id += LineField(raw, 934, 35);
      if (id.size() >= 33)
        r.FUniqueId = RawMD5(id.toLatin1());
      else
        r.FUniqueId = id.isEmpty() ? RawMD5(raw) : id;
    }
    out.records.push_back(std::move(r));
  }
  return out;
}

TStatementRead ReadDatStatement(const QByteArray& bytes) {
  TStatementRead out;
  const QList<QByteArray> lines = StatementLines(bytes);
  for (int n = 0; n < lines.size(); ++n) {
    const QByteArray& raw = lines[n];
    // The text is cut to 250 bytes before decoding, yet the MD5 fallback below covers the whole
    // raw line. Short lines are filled up to 14 fields, so f[13] exists.
    QString text = FromCp852(raw.left(250)).trimmed();
    text.remove(QChar(0));
    text.remove('"');
    QStringList f = text.split(';');
    for (QString& s : f) s = s.trimmed();
    while (f.size() < 14) f << QString();
    TCIBTXTRecord r;
    if (f[1] != QStringLiteral("J")) {
      out.records.push_back(std::move(r));
      continue;
    }
    if (!ReadStatementAmount(f[2], r.FAmount)) {
      out.badLines.append({n + 1, QStringLiteral("olvashatatlan összeg: ") + f[2]});
      continue;
    }
    if (!ReadDateParts(f[4].mid(0, 4), f[4].mid(4, 2), f[4].mid(6, 2), r.FDate)) {
      out.records.clear();
      out.failed = true;
      return out;
    }
    QString account = Groups(f[7].leftJustified(24, '0', true));
    r.FDetails = f[8] + '\n' + f[9] + f[10] + f[11] + '\n' + DateLine(r.FDate, account);
    r.FAccount = account.replace(' ', '0');
    r.FReference = StatementReference(r.FDetails);
    r.FUniqueId = f[13].isEmpty() ? RawMD5(raw) : f[13];
    out.records.push_back(std::move(r));
  }
  return out;
}

TStatementRead ReadStatement(TStatementKind kind, const QByteArray& bytes) {
  switch (kind) {
    case TStatementKind::Cib: return ReadCibStatement(bytes);
    case TStatementKind::ElectraStm: return ReadStmStatement(bytes, false);
    case TStatementKind::ErsteHis: return ReadStmStatement(bytes, true);
    case TStatementKind::ElectraDat: return ReadDatStatement(bytes);
  }
  return {};
}

void DropNonCreditRecords(std::vector<TCIBTXTRecord>& records) {
  // Day 0 of the old calendar: a date on or before it is no date.
  const QDate dayZero(1899, 12, 30);
  std::erase_if(records, [&](const TCIBTXTRecord& r) { return r.FAmount < 1 || !r.FDate.isValid() || r.FDate <= dayZero; });
}

QString TOpenTransferInvoice::ReferenceText() const {
  return YearSerialText(year, number);
}

bool AccountMatchesClient(const TOpenTransferInvoice& invoice, const QString& account) {
  QStringList list = invoice.bankAccountExt.split(',', Qt::SkipEmptyParts);
  if (!invoice.bankAccount.isEmpty() && invoice.bankAccount != QStringLiteral("        -        -        "))
    list << invoice.bankAccount;
  // The count is taken before the loop because padded copies are appended to the same list.
  // "11111111-22222222-" gains eight zeros and so equals the form the readers build.
  const int n = int(list.size());
  for (int i = 0; i < n; ++i) {
    const QString t = list[i].trimmed();
    if (t.size() < 26) list << t.leftJustified(26, '0');
  }
  for (const QString& a : list)
    if (a.compare(account, Qt::CaseInsensitive) == 0) return true;
  return false;
}

TStatementMatch MatchStatementRecord(TStatementKind kind, const TCIBTXTRecord& record,
                                     std::vector<TOpenTransferInvoice>& open) {
  TStatementMatch m;
  // The reference is copied before the erase, and the loops return at once because the erase
  // shifts their indexes. The invoice leaves the list even when the amount covers only part of it.
  auto take = [&](qsizetype i, const QString& reason) {
    m.reference = open[i].ReferenceText();
    m.remark = reason + '\n' + record.FDetails;
    open.erase(open.begin() + i);
    return m;
  };
  auto openOf = [](const TOpenTransferInvoice& inv) { return inv.total - inv.paid; };
  // The reference equals an invoice's "YYYY/NNNNNN" only when it reads back
  // to itself; then numbers compare instead of texts (one walk per record).
  int refYear = 0, refNumber = 0;
  if (!ParseYearSerial(record.FReference, refYear, refNumber) || YearSerialText(refYear, refNumber) != record.FReference)
    refYear = refNumber = 0;
  // A CIB record must fit into what is still open: with total 5000 and paid 2000, an amount of
  // 3500 does not match, while the other formats below compare no amounts. An unpaid invoice of
  // exactly this total goes before a larger one.
  if (kind == TStatementKind::Cib) {
    if (refYear != 0)
      for (qsizetype i = open.size() - 1; i >= 0; --i)
        if (open[i].number == refNumber && open[i].year == refYear && open[i].paid < open[i].total &&
            openOf(open[i]) >= record.FAmount)
          return take(i, QStringLiteral("Találat: Számlaszám alapján"));
    if (!record.FAccount.isEmpty()) {
      for (qsizetype i = open.size() - 1; i >= 0; --i)
        if (open[i].bankAccount.trimmed() == record.FAccount && open[i].total == record.FAmount && open[i].paid == 0)
          return take(i, QStringLiteral("Találat: Bankszámlaszám alapján egyező összegű számla"));
      for (qsizetype i = open.size() - 1; i >= 0; --i)
        if (open[i].bankAccount.trimmed() == record.FAccount && open[i].paid < open[i].total &&
            openOf(open[i]) >= record.FAmount)
          return take(i, QStringLiteral(
                             "Találat: Bankszámlaszám alapján első ki nem egyenlített, nagyobb kintlévőségű számla"));
    }
    m.reference = kUnknownReference;
    m.remark = record.FDetails;
    return m;
  }
  const bool dat = kind == TStatementKind::ElectraDat;
  const bool accountUsable = !record.FAccount.isEmpty() && (dat || record.FAccount != kZeroAccount);
  if (refYear != 0 && accountUsable)
    for (qsizetype i = open.size() - 1; i >= 0; --i)
      if (open[i].number == refNumber && open[i].year == refYear && open[i].paid < open[i].total)
        return take(i, QStringLiteral("Találat: Számlaszám alapján (") + record.FReference + ')');
  if (accountUsable)
    for (qsizetype i = open.size() - 1; i >= 0; --i)
      if (AccountMatchesClient(open[i], record.FAccount) && open[i].paid < open[i].total)
        return take(i, QStringLiteral("Találat: Bankszámlaszám alapján első ki nem egyenlített számla"));
  m.reference = kUnknownReference;
  m.remark = record.FDetails;
  // With a usable account this point is reached only when none of its listed invoices has anything
  // open, so knownPayer then marks a payer whose listed invoices are all paid.
  if (record.FAccount != kZeroAccount)
    for (const TOpenTransferInvoice& inv : open)
      if (AccountMatchesClient(inv, record.FAccount)) m.knownPayer = true;
  return m;
}

}  // namespace ledvik
