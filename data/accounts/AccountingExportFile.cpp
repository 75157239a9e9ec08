/*
 * Turns one month of invoices or payments into export lines, encodes them and saves them together
 * with the database marks. Load settles the claims of stopped exports and fills the record list of
 * the chosen kind; Render walks that list through a renderer chosen by format; ExportFileBytes
 * encodes the lines and SaveAndMark writes them. SaveAndMark takes the record ids from the list as
 * it stands, not from the bytes, so the list must not change between Render and the save. The
 * renderers hold state for one run (client ids, receipt groups, the receipt counter), and Render
 * makes a new one each time.
 */
#include "data/accounts/AccountingExportFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSet>
#include <QSaveFile>
#include <QUuid>

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Constants.h"
#include "core/Log.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "data/ExportLines.h"
#include "data/Invoice.h"
#include "data/invoices/IssuedInvoices.h"

namespace ledvik {

// The values fill the struct by position, and all nine are strings: a changed field order there
// would put settings into the wrong columns without a compile error.
TRegramSettings TRegramSettings::From(TSystemSettings& s) {
  // These texts go into the SEQ lines as they are, without padding, so their stored length decides
  // where the columns after them start.
  auto v = [&s](const char* key) { return s.GetSetting(QString::fromLatin1(key)).AsString(); };
  return {v("regram_fok"),        v("regram_naplo"),       v("regram_eafafok"),
          v("regram_eafaanal"),   v("regram_efok"),        v("regram_eanal"),
          v("regram_naplo_befiz"), v("regram_fok_befiz"),  v("regram_fok_befiz_kp")};
}

QString SeqNumber(qint64 value, int width) { return IntToStrPadLeft(value, width, u'0'); }
// Fills but does not cut: 1250000 at width 15 gets eight blanks in front, while a number longer
// than the width stays whole and pushes the later columns on.
QString SeqAmount(qint64 filler, int width) { return QString::number(filler).rightJustified(width, u' '); }
QString SeqDate(const QDate& date) { return date.toString(QStringLiteral("yyMMdd")); }
// 2024 and 12 give "202400012", nine characters, which is the width of the shorter number field in
// the invoice lines.
QString SeqInvoiceNumber(int year, int serial) { return QString::number(year) + IntToStrPadLeft(serial, 5, u'0'); }

// The SEQ name holds the month as one hexadecimal digit, so October to December are A to C: the
// invoices of March 2024 give I243.SEQ, the payments of December 2024 B24C.SEQ. The other formats
// spell the month out, as in ledvik_szla_2024_03.csv.
QString ExportFileName(TExportKind kind, TExportFormat format, const QDate& monthStart) {
  const bool invoices = kind == TExportKind::Invoices;
  if (format == TExportFormat::Regram)
    return QString(invoices ? u'I' : u'B') + QString::number(monthStart.year() - 2000) +
           QString::number(monthStart.month(), 16).toUpper() + QStringLiteral(".SEQ");
  return (invoices ? QStringLiteral("ledvik_szla_") : QStringLiteral("ledvik_bef_")) +
         monthStart.toString(QStringLiteral("yyyy_MM")) +
         (format == TExportFormat::CSV ? QStringLiteral(".csv") : QStringLiteral(".xml"));
}

namespace {
// A line in ISO-8859-2, what the code page lacks as "&#N;".
QByteArray Latin2WithReferences(const QString& line) {
  // A line that fits the code page is converted in one go; the walk by character is left for the
  // others.
  if (CanEncode(CodePage::Latin2, line)) return ToLatin2(line);
  QByteArray out;
  // Goes by code point, not by QChar: a character beyond U+FFFF is two QChars and would otherwise
  // become two invalid references.
  for (const char32_t c : line.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    // The euro sign (U+20AC) becomes "&#8364;". XML allows such references in text but not in
    // element names, so the tags themselves must stay within Latin-2.
    out += CanEncode(CodePage::Latin2, one) ? ToLatin2(one) : "&#" + QByteArray::number(uint(c)) + ';';
  }
  return out;
}
}  // namespace

QByteArray ExportFileBytes(TExportFormat format, const QStringList& lines) {
  QByteArray out;
  for (const QString& line : lines) {
    // XML has to match the encoding declared in Header. The line end follows the last line too,
    // and an empty list gives no bytes.
    out += format == TExportFormat::XML ? Latin2WithReferences(line) : ToCp1250(line);
    out += "\r\n";
  }
  return out;
}

// --- Renderers --------------------------------------------------------------

bool TExportRenderer::LoadClientPids(TAccountingExport& data) {
  // The map is replaced only after a successful read; on failure the renderer keeps what it had.
  TRowList rows;
  if (!data.LoadActiveClientPids(&rows)) return false;
  SetClientPids(rows);
  return true;
}

// Replaces the whole map. With several rows for one client the first wins, so the order of the
// rows decides.
void TExportRenderer::SetClientPids(const TRowList& rows) {
  FClientPids.clear();
  for (const auto& r : rows) {
    const int id = IntAt(r.get(), client_pid_col::ClientId);
    // A pid that is not a number converts to 0 and so prints as "00000000", just like a client
    // without one.
    if (!FClientPids.contains(id)) FClientPids.insert(id, TextAt(r.get(), client_pid_col::Pid).toLongLong());
  }
}

// Sums the payments by receipt number over the whole list, since the receipt line comes before its
// payments but carries their total. Payments of 1000 and 2500 under one number give one group with
// 3500. The index stores positions, not pointers, because the vector moves its elements as it
// grows.
void TExportRenderer::BuildReceipts(const TRegramBefizList& rows) {
  FReceipts.clear();
  FReceiptIndex.clear();
  for (const auto& row : rows) {
    const QString number = row->PostalReceiptNumber();
    auto found = FReceiptIndex.constFind(number);
    // Only the first row of a number sets the group's date; later rows add to the amount alone.
    if (found == FReceiptIndex.constEnd()) {
      // Without an arrival date the group is dated by its first payment.
      const QDateTime arrival = row->ArrivalDate();
      FReceipts.emplace_back(number, (arrival.isValid() ? arrival : row->PaymentTime()).date());
      found = FReceiptIndex.insert(number, static_cast<int>(FReceipts.size()) - 1);
    }
    FReceipts[*found].Amount += row->Amount();
  }
}

// The pointer leads into FReceipts and holds until the next BuildReceipts. A number not grouped
// there gives null, which callers must handle.
const TBizonylat* TExportRenderer::FindReceipt(const QString& receiptNumber) const {
  const auto found = FReceiptIndex.constFind(receiptNumber);
  return found == FReceiptIndex.constEnd() ? nullptr : &FReceipts[*found];
}

QString TExportRenderer::ClientPidText(int clientId) const {
  return SeqNumber(FClientPids.value(clientId, 0), 8);
}

// Regram leaves the switch and is built after it, so each path returns a renderer.
std::unique_ptr<TExportRenderer> TExportRenderer::Create(TExportFormat format, TContext context) {
  switch (format) {
    case TExportFormat::CSV: return std::make_unique<TExportRenderer_CSV>(std::move(context));
    case TExportFormat::XML: return std::make_unique<TExportRenderer_XML>(std::move(context));
    case TExportFormat::Regram: break;
  }
  return std::make_unique<TExportRenderer_Regram>(std::move(context));
}

// Reports no blanked records, so that list stays empty after a CSV run.
void TExportRenderer_CSV::WriteInvoice(int, const TInvoice& invoice, QStringList& lines) {
  lines << InvoiceCsvLine(invoice, FContext.invoice);
}
void TExportRenderer_CSV::WritePayment(int, const TRegramBefiz& payment, QStringList& lines) {
  lines << payment.CsvLine();
}
void TExportRenderer_XML::WriteInvoice(int, const TInvoice& invoice, QStringList& lines) {
  bool blanked = false;
  lines << InvoiceTaggedExport(invoice, FContext.invoice, &blanked);
  // Noted once per invoice, however many characters were blanked in it.
  if (blanked) FBlankedRecords << QStringLiteral("számla ") + YearSerialText(invoice.FIssueDate.year(), invoice.FSerial);
}
void TExportRenderer_XML::WritePayment(int, const TRegramBefiz& payment, QStringList& lines) {
  bool blanked = false;
  // The payment's row id goes into the note beside its invoice number, because the invoice alone
  // need not identify one payment.
  lines << payment.XmlLines(&blanked);
  if (blanked)
    FBlankedRecords << QStringLiteral("befizetés ") + QString::number(payment.RowId()) + QStringLiteral(" (") +
                           YearSerialText(payment.InvoiceYear(), payment.InvoiceNumber()) + QStringLiteral(" számla)");
}

namespace {
// Only mode 2 gives K; each other value, unknown ones included, gives U.
QString PayModeLetter(int payMode) { return payMode == 2 ? QStringLiteral("K") : QStringLiteral("U"); }
qint64 Filler(double forints) { return RoundHalfAway(forints) * 100; }

// The caller appends the receipt number and fits the result to 30 characters, so a longer text
// here leaves less room for the number.
QString ReceiptDescription(int invoicePayMode) {
  switch (invoicePayMode) {
    case 0: return QStringLiteral("Banki atutalas ");
    case 1: return QStringLiteral("Csekk befizetes ");
    case 2: return QStringLiteral("Penztari befiz ");
    case 3: return QStringLiteral("Csop. beszedes");
    default: return QStringLiteral("Szamla kiegy. ");
  }
}
}  // namespace

// Writes two lines per invoice under one record number: a T line with the gross total on the fok
// account and the client's pid, then a K line with the net total on efok and eanal. Index 0 gives
// record 000001 in both.
void TExportRenderer_Regram::WriteInvoice(int index, const TInvoice& inv, QStringList& lines) {
  const TRegramSettings& s = FContext.regram;
  const InvoiceSettings& is = FContext.invoice;
  const QString record = SeqNumber(index + 1, 6);
  const QString number = SeqInvoiceNumber(inv.FIssueDate.year(), inv.FSerial);
  const QString number12 = FixedWidth(number, 12);
  const QString dates = SeqDate(inv.FIssueDate) + SeqDate(inv.FFulfilmentDate);
  // Shared by both lines, so that due date, number, pay mode and client name cannot differ between
  // them.
  const QString middle = SeqDate(inv.FDueDate) + FixedWidth(number, 9) + PayModeLetter(inv.FPayMode) +
                         FixedWidth(inv.FClientName, 30) + FixedWidth(inv.FClientName, 30);
  // Widened before the multiplication: above 21,474,836 forints the amount in fillér no longer
  // fits 32 bits.
  const QString gross = SeqAmount(qint64(inv.FTotal) * 100);
  // The gross stands twice, right after the T and again as the last column, with the amounts by
  // VAT rate in between. The order of the terms is the column order.
  lines << record + u'A' + u'S' + number12 + number12 + s.naplo + dates + s.fok + ClientPidText(inv.FPayerId) +
               middle + u'T' + gross + s.eafafok + s.eafaanal + SeqAmount(Filler(inv.GetExemptAmount())) +
               SeqAmount(Filler(inv.GetZeroRateAmount(is))) + SeqAmount(Filler(inv.GetLowerRateBase())) +
               SeqAmount(Filler(inv.GetLowerRateVat())) + SeqAmount(Filler(inv.GetStandardRateBase(is))) +
               SeqAmount(Filler(inv.GetStandardRateVat(is))) + gross;
  // The net total is multiplied first and rounded after.
  lines << record + u'A' + u'E' + number12 + number12 + s.naplo + dates + s.efok + s.eanal + middle + u'K' +
               SeqAmount(RoundHalfAway(inv.GetNetTotal() * 100));
}

// Opens a group whenever the receipt number differs from the previous payment's, so payments of
// one receipt must follow each other in the list. The receipt line and its payments share a record
// number: receipts A, A, B give a receipt line and two payments under 000002, then a receipt line
// and one payment under 000003.
void TExportRenderer_Regram::WritePayment(int, const TRegramBefiz& payment, QStringList& lines) {
  if (payment.PostalReceiptNumber() != FLastReceipt) {
    ++FReceiptCounter;
    FLastReceipt = payment.PostalReceiptNumber();
    WriteReceiptLine(FReceiptCounter + 1, payment, lines);
  }
  WritePaymentLine(FReceiptCounter + 1, payment, lines);
}

// The T side of a group, with the sum of all its payments. The account and the description come
// from the payment that opened the group, and zeros stand where a payment line has the client's
// pid.
void TExportRenderer_Regram::WriteReceiptLine(int recordNumber, const TRegramBefiz& payment, QStringList& lines) {
  const TRegramSettings& s = FContext.regram;
  const QString receipt = payment.PostalReceiptNumber();
  // Needs BuildReceipts over the same payments beforehand; without a group the amount is 0 and the
  // dates are empty texts.
  const TBizonylat* group = FindReceipt(receipt);
  const QString date = SeqDate(group ? group->Date : QDate());
  lines << SeqNumber(recordNumber, 6) + u'A' + u'S' + FixedWidth(receipt, 12) + FixedWidth(receipt, 12) +
               s.naploBefiz + date + date + (payment.IsCash() ? s.fokBefizKp : s.fokBefiz) +
               QStringLiteral("00000000") + date + QStringLiteral("000000000") + u'0' + FixedWidth(receipt, 30) +
               FixedWidth(ReceiptDescription(payment.InvoicePayMode()) + receipt, 30) + u'T' +
               SeqAmount((group ? group->Amount : 0) * 100);
}

// The K side, one per payment, with that payment's own date and amount rather than the group's.
void TExportRenderer_Regram::WritePaymentLine(int recordNumber, const TRegramBefiz& payment, QStringList& lines) {
  const TRegramSettings& s = FContext.regram;
  // A cash payment with its own cash receipt number leaves the postal receipt column blank.
  const bool ownReceipt = payment.IsCash() && !payment.FCashReceiptNumber.isEmpty();
  const QString date = SeqDate(payment.PaymentTime().date());
  // "Szla kiegy." takes 11 of the 30 characters, leaving 19 for the name, the comma and the
  // payment id; the id comes last, so a long name costs it its place first.
  QString description = QStringLiteral("Szla kiegy.") + payment.ClientName();
  if (!payment.PaymentId().isEmpty()) description += u',' + payment.PaymentId();
  lines << SeqNumber(recordNumber, 6) + u'A' + u'S' +
               FixedWidth(ownReceipt ? QString() : payment.PostalReceiptNumber(), 12) +
               FixedWidth(SeqInvoiceNumber(payment.InvoiceYear(), payment.InvoiceNumber()), 12) + s.naploBefiz +
               date + date + s.fok + ClientPidText(payment.ClientId()) + date + QStringLiteral("000000000") + u'0' +
               FixedWidth(payment.ClientName(), 30) + FixedWidth(description, 30) + u'K' +
               SeqAmount(qint64(payment.Amount()) * 100);
}

// --- The run ----------------------------------------------------------------

void TAccountingExportFile::Clear() {
  // Drops only the records. The finished files and the sorted claims stay, so after a failed Load
  // the caller can still name the exports it finished.
  FInvoices.clear();
  FPayments.clear();
}

bool TAccountingExportFile::Load(TExportKind kind, const QDate& monthStart) {
  // Empties everything from the previous run before the first read, so a failure further on cannot
  // leave old records or claims on show.
  Clear();
  FFinishedFiles.clear();
  FOpenClaims.clear();
  FHeldClaims.clear();
  FStoppedClaims.clear();
  FKind = kind;
  // Stopped exports first: their records count as they really stand.
  if (!FinishStoppedClaims()) return false;
  // Any day of the month will do: 2024-02-15 gives 2024-02-01 to 2024-02-29. The last day is found
  // from the next month's first, which covers leap years.
  const QDate first(monthStart.year(), monthStart.month(), 1);
  const QDate last = first.addMonths(1).addDays(-1);
  FMonthStart = first;
  // The claims are sorted only after the records are read, because they are compared with the
  // loaded ids.
  const bool ok = (kind == TExportKind::Invoices ? FData.LoadInvoicesForExport(&FInvoices, first, last)
                                                 : FData.LoadPaymentsForLedgerExport(FPayments, first, last)) &&
                  SortOpenClaims();
  if (!ok) Clear();
  return ok;
}

// Reads the list as it stands now, so after DropFlagged the exported-only result is empty. The ids
// keep the list's order.
QList<int> TAccountingExportFile::RecordIds(bool exportedOnly) const {
  QList<int> ids;
  if (FKind == TExportKind::Invoices) {
    for (const auto& r : FInvoices)
      if (!exportedOnly || IntAt(r.get(), export_invoice_col::Exported) == 1)
        ids << IntAt(r.get(), export_invoice_col::InvoiceId);
  } else {
    for (const auto& r : FPayments)
      if (!exportedOnly || r->IsExported()) ids << r->RowId();
  }
  return ids;
}

namespace {
// Gives lower-case hex. SaveAndMark stores this same form in the claim, and StandsAsWritten
// compares with it as text.
QByteArray Sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// The claim's file stands here, at its name, as it was written.
bool StandsAsWritten(const TExportClaim& claim) {
  // A missing, unreadable or changed file gives false. The claim holds an absolute path, so the
  // answer depends on what this workstation sees there.
  QFile file(claim.fileName);
  return QFileInfo(claim.fileName).isFile() && file.open(QIODevice::ReadOnly) &&
         Sha256(file.readAll()) == claim.digest.toLatin1();
}
}  // namespace

bool TAccountingExportFile::FinishStoppedClaims() {
  QList<TExportClaim> claims;
  if (!FData.LoadClaims(FKind, claims)) return false;
  for (const TExportClaim& claim : claims) {
    // A live claim is left alone even when its file stands. For a stopped one the written note is
    // enough, and the file is read and hashed only when that note is missing.
    if (claim.live || !(claim.written || StandsAsWritten(claim))) {
      FOpenClaims << claim;
      continue;
    }
    // Taken: another copy finished it meanwhile (or its copy was not stopped after all).
    switch (FData.FinishClaim(claim.id)) {
      case TClaimResult::Done:
        FFinishedFiles << QDir::toNativeSeparators(claim.fileName);
        Log(QStringLiteral("A stopped export is finished, its records marked: ") + claim.fileName);
        break;
      case TClaimResult::Taken: break;
      // Claims finished before the failure stay finished and are still listed in FFinishedFiles.
      case TClaimResult::Failed: return false;
    }
  }
  return true;
}

// Splits the open claims by whether their copy still works, dropping those that touch no loaded
// record, such as a claim for another month.
bool TAccountingExportFile::SortOpenClaims() {
  if (FOpenClaims.isEmpty()) return true;
  // Includes the records already exported, since DropFlagged can only run after the load.
  const QList<int> loaded = RecordIds(false);
  const QSet<int> records(loaded.begin(), loaded.end());
  for (const TExportClaim& claim : std::as_const(FOpenClaims)) {
    QList<int> ids;
    if (!FData.LoadClaimRecords(claim.id, ids)) return false;
    // One shared record is enough: with 5 and 6 loaded, a claim over 4 and 5 is kept and one over
    // 7 alone is skipped. A claim without records is skipped too.
    if (std::none_of(ids.begin(), ids.end(), [&records](int id) { return records.contains(id); })) continue;
    (claim.live ? FHeldClaims : FStoppedClaims) << claim;
  }
  return true;
}

// Lists everything in the folder, hidden entries included; QDir::System also brings in broken
// links on Unix. A folder that does not exist gives an empty list.
QStringList TAccountingExportFile::LeftoverJournals() {
  const QDir folder(DataFolder() + QStringLiteral("/exports"));
  QStringList paths;
  for (const QString& name :
       folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
    paths << folder.filePath(name);
  return paths;
}

bool TAccountingExportFile::DiscardLeftover(const QString& path) {
  const QFileInfo info(path);
  // A link to a folder is removed as a link; removeRecursively is kept for real folders, so the
  // contents behind a link are not deleted. A false result can still mean that part of a folder is
  // gone.
  const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
  if (removed) Log(QStringLiteral("An earlier version's export journal is discarded: ") + path);
  return removed;
}

TClaimResult TAccountingExportFile::ReleaseClaim(const TExportClaim& claim) {
  const TClaimResult result = FData.ReleaseClaim(claim.id);
  // Only Done takes the claim off the list; after Taken or Failed it stays there until the next
  // Load.
  if (result == TClaimResult::Done) {
    Log(QStringLiteral("A stopped export is let go, its records stay unmarked: ") + claim.fileName);
    FStoppedClaims.removeIf([&claim](const TExportClaim& c) { return c.id == claim.id; });
  }
  return result;
}

int TAccountingExportFile::Count() const {
  return static_cast<int>(FKind == TExportKind::Invoices ? FInvoices.size() : FPayments.size());
}

// Uses the same test as RecordIds and DropFlagged. They have to agree, or the number shown would
// differ from the records left out.
int TAccountingExportFile::FlaggedCount() const {
  int n = 0;
  if (FKind == TExportKind::Invoices) {
    for (const auto& r : FInvoices) n += IntAt(r.get(), export_invoice_col::Exported) == 1;
  } else {
    for (const auto& r : FPayments) n += r->IsExported();
  }
  return n;
}

// Belongs before Render: dropping records afterwards would leave them in the file but out of the
// claim, and so unmarked.
void TAccountingExportFile::DropFlagged() {
  std::erase_if(FInvoices, [](const auto& r) { return IntAt(r.get(), export_invoice_col::Exported) == 1; });
  std::erase_if(FPayments, [](const auto& r) { return r->IsExported(); });
}

// The XML header opens two elements, data and the list, which Footer closes; a change to one needs
// the same change in the other.
QStringList TAccountingExportFile::Header(TExportFormat format) const {
  const bool invoices = FKind == TExportKind::Invoices;
  switch (format) {
    case TExportFormat::CSV: return {invoices ? InvoiceCsvHeader() : TRegramBefiz::CsvHeader()};
    case TExportFormat::XML:
      return {QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>"), QStringLiteral("<data>"),
              invoices ? QStringLiteral("<számlák>") : QStringLiteral("<befizetések>")};
    case TExportFormat::Regram: break;
  }
  return {QStringLiteral("$V0801")};
}

QStringList TAccountingExportFile::Footer(TExportFormat format, int count) const {
  if (format != TExportFormat::XML) return {};
  // Without the injected values, the day comes from the data layer and the version from the
  // program.
  const QDate today = FToday ? FToday() : FData.Today();
  const QString version = FVersionText.isEmpty() ? VersionText() : FVersionText;
  // Written as a whole number, so a setting of 27 gives "27%".
  const int rate = FData.Settings().GetSetting(QStringLiteral("SzolgAFA")).AsInteger();
  return {FKind == TExportKind::Invoices ? QStringLiteral("</számlák>") : QStringLiteral("</befizetések>"),
          QStringLiteral("<meta>"),
          QStringLiteral("<rekord_darabszám>") + QString::number(count) + QStringLiteral("</rekord_darabszám>"),
          QStringLiteral("<export_ideje>") + ExportDate(today) + QStringLiteral("</export_ideje>"),
          QStringLiteral("<export_verzió>") + XmlEscaped(version) + QStringLiteral("</export_verzió>"),
          QStringLiteral("<nagyobb_áfakulcs>") + QString::number(rate) + QStringLiteral("%</nagyobb_áfakulcs>"),
          QStringLiteral("<kisebb_áfakulcs>nincs</kisebb_áfakulcs>"),
          QStringLiteral("</meta>"),
          QStringLiteral("</data>")};
}

// Loads the invoices of one stretch of the list, one slot per list row in the same order. Any
// invoice that cannot be loaded fails the whole chunk, so no file goes out with a gap.
bool TAccountingExportFile::LoadInvoiceChunk(int from, std::vector<std::unique_ptr<TInvoice>>& invoices,
                                             QString* error) {
  invoices.clear();
  // With 1200 invoices and chunks of 500 the last stretch is 1000 to 1200. The lower bound of 1
  // matches the step in Render; with a step of 0 that loop would never end.
  const int to = std::min<int>(from + std::max(1, FInvoiceChunk), static_cast<int>(FInvoices.size()));
  QList<int> ids;
  for (int i = from; i < to; ++i) ids << IntAt(FInvoices[i].get(), export_invoice_col::InvoiceId);
  if (!FIssued.LoadInvoicesByIds(ids, invoices)) {
    if (error) *error = QStringLiteral("A számlák betöltése nem sikerült, az exportálás megszakadt.");
    return false;
  }
  for (int i = from; i < to; ++i) {
    // An empty slot is an invoice that was not found. Its number for the message comes from the
    // list row, as there is no invoice object to ask.
    if (invoices[i - from]) continue;
    const TMySQLRow* row = FInvoices[i].get();
    if (error)
      *error = QStringLiteral("A(z) ") +
               YearSerialText(DateAt(row, export_invoice_col::IssueDate).year(),
                              IntAt(row, export_invoice_col::Serial)) +
               QStringLiteral(" számla nem tölthető be, az exportálás megszakadt.");
    return false;
  }
  return true;
}

bool TAccountingExportFile::Render(TExportFormat format, QStringList& lines, QString* error) {
  lines.clear();
  FBlankedRecords.clear();
  // Settings are read once here, so all the lines of a file follow the same ones.
  TExportRenderer::TContext context{InvoiceSettingsFrom(FData.Settings()), TRegramSettings::From(FData.Settings())};
  std::unique_ptr<TExportRenderer> renderer = TExportRenderer::Create(format, std::move(context));
  // Read for each format, so a failure here stops a CSV or XML export too.
  if (!renderer->LoadClientPids(FData)) {
    if (error) *error = QStringLiteral("Az ügyfélazonosítók nem tölthetők be, az exportálás megszakadt.");
    return false;
  }
  // Must run before the first payment is written, because a receipt line needs the total of
  // payments still to come.
  if (format == TExportFormat::Regram && FKind == TExportKind::Payments) renderer->BuildReceipts(FPayments);
  lines << Header(format);
  if (FKind == TExportKind::Invoices) {
    std::vector<std::unique_ptr<TInvoice>> chunk;
    const int count = static_cast<int>(FInvoices.size());
    for (int from = 0; from < count; from += std::max(1, FInvoiceChunk)) {
      if (!LoadInvoiceChunk(from, chunk, error)) {
        // The header and earlier chunks are already in the list; emptying it keeps the caller from
        // saving half an export.
        lines.clear();
        return false;
      }
      // The index counts over the whole list, not the chunk: the first invoice of the second chunk
      // of 500 has index 500 and SEQ record number 000501.
      for (size_t k = 0; k < chunk.size(); ++k) renderer->WriteInvoice(from + int(k), *chunk[k], lines);
    }
  } else {
    for (size_t i = 0; i < FPayments.size(); ++i) renderer->WritePayment(int(i), *FPayments[i], lines);
  }
  lines << Footer(format, Count());
  // Copied out because the renderer ends with this method.
  FBlankedRecords = renderer->BlankedRecords();
  return true;
}

// Runs in a fixed order: temporary file, lock, claim, file at its name, note, marks. Each failure
// undoes the steps before it as far as it can, and the message says what is left.
TAccountingExportFile::TSaved TAccountingExportFile::SaveAndMark(const QString& fileName, const QByteArray& bytes,
                                                                QString* error) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return TSaved::Failed;
  };
  const QString saveFailed = QStringLiteral("A fájl mentése nem sikerült: ") + QDir::toNativeSeparators(fileName);
  const QString markFailed = QStringLiteral("A rekordok megjelölése nem sikerült, a fájl nem készült el.");
  // QSaveFile writes to a temporary file and puts it at the name only on commit, so until then an
  // existing file of that name is untouched and any early return discards the new content.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return fail(saveFailed);
  // Held while the file is written: the claim is this session's as long as it lives.
  const QString lockName = QStringLiteral("ledvik_export_") + QUuid::createUuid().toString(QUuid::Id128);
  // Lives to the end of the method and so covers every step from claim to marks. The name is new
  // for each save, so a timeout of 0 is enough: no other save waits for it.
  TNamedLock hold(FData.Connection(), lockName, 0);
  int claim = 0;
  const TClaimResult claimed =
      hold.Held() ? FData.Claim(FKind, FMonthStart, RecordIds(false), RecordIds(true),
                                QFileInfo(fileName).absoluteFilePath(), QString::fromLatin1(Sha256(bytes)), lockName, claim)
                  : TClaimResult::Failed;
  if (claimed != TClaimResult::Done) {
    file.cancelWriting();
    // Not an error: the error text stays unset, and the caller is to load again.
    if (claimed == TClaimResult::Taken) return TSaved::Taken;
    return fail(QStringLiteral("Az exportálandó rekordok lefoglalása nem sikerült, a fájl nem készült el.\r\n") +
                FData.Connection().LastError());
  }
  // A copy stopped here leaves a claim without a file, which the next load offers to the operator
  // rather than finishing.
  Step("claim");
  if (!file.commit()) {
    // If the claim cannot be released either, it stays in the database, and a later Load meets it
    // as a stopped export without a file.
    if (FData.ReleaseClaim(claim) != TClaimResult::Done)
      Log(QStringLiteral("The claim of an unsaved export stays for the next load: ") + fileName);
    return fail(saveFailed);
  }
  Step("file");
  // Not noted: a load on this workstation still finds the file as it was written.
  if (!FData.SetClaimWritten(claim)) Log(QStringLiteral("An export's claim not noted as written: ") + fileName);
  // From here the claim alone is proof enough, and a load on any workstation can finish it without
  // seeing the file.
  Step("written");
  if (FData.FinishClaim(claim) == TClaimResult::Done) return TSaved::Saved;
  // The claim goes first: a file left without it is named, never one marked without its file.
  if (FData.ReleaseClaim(claim) != TClaimResult::Done)
    return fail(QStringLiteral("A rekordok megjelölése nem sikerült; a fájl elkészült, rekordjait a következő "
                               "exportálás jelöli meg: ") +
                QDir::toNativeSeparators(fileName));
  // Reached only once the claim is released, so the records are free for another export and this
  // file must not be used beside it.
  if (!QFile::remove(fileName))
    return fail(QStringLiteral("A rekordok megjelölése nem sikerült, ezért a fájl érvénytelen, törölje: ") +
                QDir::toNativeSeparators(fileName));
  // Both the claim and the file are gone by now, so the message can say that no file was made.
  return fail(markFailed);
}

}  // namespace ledvik
