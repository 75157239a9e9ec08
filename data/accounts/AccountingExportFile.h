#pragma once
// The monthly accounting export file: one month of issued invoices or of
// payments rendered as the semicolon file, the XML file or the fixed-width
// SEQ file of the accounting program, and written together with the marks.
// Which records go into the file is claimed in the database first (see
// AccountingExport.h), so no other copy, on any workstation, writes them
// meanwhile; then the file is put at its name at once, the claim noted as
// written, and the claim turned into the marks. A save that fails before the
// file stands claims and marks nothing; a marking that fails lets the claim
// go and takes the file away again. A copy stopped in between (killed, its
// link cut) leaves its claim: the next load of that kind, on any
// workstation, finishes it when its file was written (or stands here as it
// was written) and otherwise names it for the operator, who lets it go or
// leaves it; a claim whose copy still works is named with who writes it. So
// a record is neither exported twice nor skipped. A read that fails (the
// records, the claims, an invoice, the clients' external ids) stops the
// export with a message naming what was not read.
// No widgets: the dialog in accounts/ asks the questions and picks the file.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "data/accounts/AccountingExport.h"
#include "data/InvoiceSettings.h"

namespace ledvik {

class TIssuedInvoices;

class TInvoice;
class TSystemSettings;

enum class TExportFormat { CSV, Regram, XML };

// One receipt group of a payment export: the payments of one receipt number,
// their sum in whole forints, the date of the group's first payment.
struct TBizonylat {
  TBizonylat(const QString& receiptNumber, const QDate& date) : ReceiptNumber(receiptNumber), Date(date) {}
  QString ReceiptNumber;
  qint64 Amount = 0;
  QDate Date;
};

// The account settings of the SEQ lines ("Exportok" page), as stored.
struct TRegramSettings {
  QString fok, naplo, eafafok, eafaanal, efok, eanal, naploBefiz, fokBefiz, fokBefizKp;
  static TRegramSettings From(TSystemSettings& settings);
};

// The SEQ field kinds: N(w) zero-filled, A(w) an amount in fillér filled
// with blanks (the sign before the digits), D as YYMMDD.
QString SeqNumber(qint64 value, int width);
QString SeqAmount(qint64 filler, int width = 15);
QString SeqDate(const QDate& date);
// The invoice number of the SEQ lines: year and serial padded to 5 digits.
QString SeqInvoiceNumber(int year, int serial);

// The suggested file name of a month's export (I151.SEQ, ledvik_bef_2024_03.csv, ...).
QString ExportFileName(TExportKind kind, TExportFormat format, const QDate& monthStart);
// The bytes of a file of these lines, each ended by CR LF: Windows-1250 for
// the semicolon and SEQ files; ISO-8859-2 for XML, where a character that
// code page cannot hold is written as a numeric character reference.
QByteArray ExportFileBytes(TExportFormat format, const QStringList& lines);

class TExportRenderer {
 public:
  struct TContext {
    InvoiceSettings invoice;
    TRegramSettings regram;
  };
  explicit TExportRenderer(TContext context) : FContext(std::move(context)) {}
  virtual ~TExportRenderer() = default;
  // index counts from 0 in the export list.
  virtual void WriteInvoice(int index, const TInvoice& invoice, QStringList& lines) = 0;
  virtual void WritePayment(int index, const TRegramBefiz& payment, QStringList& lines) = 0;

  // The active clients' external ids (column 0 client id, 1 pid).
  bool LoadClientPids(TAccountingExport& data);
  void SetClientPids(const TRowList& rows);
  void BuildReceipts(const TRegramBefizList& rows);
  const TBizonylat* FindReceipt(const QString& receiptNumber) const;
  // The client's pid zero-padded to 8 digits; "00000000" without one.
  QString ClientPidText(int clientId) const;
  // The records written so far that held a character the file cannot carry,
  // written as a blank instead ("számla 2024/000012", "befizetés 17 (...)").
  const QStringList& BlankedRecords() const { return FBlankedRecords; }

  static std::unique_ptr<TExportRenderer> Create(TExportFormat format, TContext context);

 protected:
  TContext FContext;
  QHash<int, qint64> FClientPids;
  std::vector<TBizonylat> FReceipts;
  QHash<QString, int> FReceiptIndex;
  int FReceiptCounter = 0;
  QStringList FBlankedRecords;
};

class TExportRenderer_CSV : public TExportRenderer {
 public:
  using TExportRenderer::TExportRenderer;
  void WriteInvoice(int index, const TInvoice& invoice, QStringList& lines) override;
  void WritePayment(int index, const TRegramBefiz& payment, QStringList& lines) override;
};

class TExportRenderer_XML : public TExportRenderer {
 public:
  using TExportRenderer::TExportRenderer;
  void WriteInvoice(int index, const TInvoice& invoice, QStringList& lines) override;
  void WritePayment(int index, const TRegramBefiz& payment, QStringList& lines) override;
};

class TExportRenderer_Regram : public TExportRenderer {
 public:
  using TExportRenderer::TExportRenderer;
  void WriteInvoice(int index, const TInvoice& invoice, QStringList& lines) override;
  void WritePayment(int index, const TRegramBefiz& payment, QStringList& lines) override;
  void WriteReceiptLine(int recordNumber, const TRegramBefiz& payment, QStringList& lines);
  void WritePaymentLine(int recordNumber, const TRegramBefiz& payment, QStringList& lines);

 private:
  // No receipt number equals it, so the first payment opens a group.
  QString FLastReceipt = QStringLiteral("+!%(+!=%+!(%=+!");
};

// The records of one export run and the file made of them.
class TAccountingExportFile {
 public:
  TAccountingExportFile(TAccountingExport& data, TIssuedInvoices& issued) : FData(data), FIssued(issued) {}

  // The month's records (from its first day to its last moment), after the
  // claims of the kind that stopped copies left with their file written are
  // finished; false when they, or the claims, could not be read or such a
  // claim not finished (the list is then empty).
  bool Load(TExportKind kind, const QDate& monthStart);
  // The files of stopped exports the last Load finished, marking their
  // records: the operator is told.
  const QStringList& FinishedFiles() const { return FFinishedFiles; }
  // The claims over the loaded records that the last Load left: those whose
  // copy still writes them, and those of a stopped copy whose file is not
  // known to stand (the operator lets them go, ReleaseClaim, or stops).
  const QList<TExportClaim>& HeldClaims() const { return FHeldClaims; }
  const QList<TExportClaim>& StoppedClaims() const { return FStoppedClaims; }
  TClaimResult ReleaseClaim(const TExportClaim& claim);
  // What stands in the data folder's "exports", where an earlier version
  // kept the journals of exports under way: read no more, each is named for
  // the operator, who discards it (DiscardLeftover) or stops.
  static QStringList LeftoverJournals();
  static bool DiscardLeftover(const QString& path);
  void Clear();
  int Count() const;
  int FlaggedCount() const;
  // Leaves out the records exported before.
  void DropFlagged();

  // Header, one block per record, footer. false with error set (naming the
  // invoice or read that failed) and lines emptied.
  bool Render(TExportFormat format, QStringList& lines, QString* error);
  // Writes the file and marks every record, as one unit (see the top).
  // Taken: another copy claimed or exported some of the records since they
  // were loaded, nothing is written; load again.
  enum class TSaved { Saved, Taken, Failed };
  TSaved SaveAndMark(const QString& fileName, const QByteArray& bytes, QString* error);
  // The records of the last Render whose text held a character the format
  // cannot carry (TExportRenderer::BlankedRecords): the operator is told.
  const QStringList& BlankedRecords() const { return FBlankedRecords; }

  TExportKind Kind() const { return FKind; }
  const TRowList& Invoices() const { return FInvoices; }
  const TRegramBefizList& Payments() const { return FPayments; }

  // Injectable: the day written as the export's date, the version text.
  std::function<QDate()> FToday;
  QString FVersionText;
  // Called after each step of a save ("claim": the records claimed; "file":
  // standing at its name; "written": the claim says so), where a test stops
  // the program.
  std::function<void(const char* step)> FAfterStep;
  // Invoices read per statement pair.
  int FInvoiceChunk = 500;

 private:
  QStringList Header(TExportFormat format) const;
  QStringList Footer(TExportFormat format, int count) const;
  bool MarkExported();
  bool LoadInvoiceChunk(int from, std::vector<std::unique_ptr<TInvoice>>& invoices, QString* error);
  QList<int> RecordIds(bool exportedOnly) const;
  // Finishes the stopped copies' claims whose file was written; the others
  // stay in FOpenClaims.
  bool FinishStoppedClaims();
  // Of the claims left, those over the loaded records.
  bool SortOpenClaims();
  void Step(const char* step) const {
    if (FAfterStep) FAfterStep(step);
  }

  TAccountingExport& FData;
  TIssuedInvoices& FIssued;
  TExportKind FKind = TExportKind::Invoices;
  TRowList FInvoices;
  TRegramBefizList FPayments;
  QStringList FBlankedRecords;
  QStringList FFinishedFiles;
  QList<TExportClaim> FOpenClaims, FHeldClaims, FStoppedClaims;
  QDate FMonthStart;
};

}  // namespace ledvik
