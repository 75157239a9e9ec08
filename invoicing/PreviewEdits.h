#pragma once
// The edits of cached invoices made from the preview list: the header (pay
// mode, invoice mode, dates, period, hidden balance, line discounts), the
// catalogue and special lines, the two comments, deletes, moves between
// administrators, one item on every shown invoice and the CSV export.
// Each edit of one invoice is one unit: a statement that fails rolls the
// whole edit back, answers false and leaves the connection's error for the
// caller's message. The caller reloads what changed (the dialogs may have
// changed the invoice object in memory, so it reloads after a cancel too).
// Dialogs are run through a runner, so tests can answer them.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include "data/InvoiceCache.h"
#include "invoicing/InvoicingDialogs.h"

class QWidget;

namespace ledvik {

class TCachedInvoice;
class TInvItem;
class TMySQLHandler;
class TInvEditForm;
struct TPreviewRowContext;

// What the header edit stores, as the edit dialog left it.
struct TCachedHeaderEdit {
  int payMode = 0;
  int invoiceMode = 0;  // 0 normal, 1 remote, 2 e-invoice
  TCachedInvoiceDates dates;
  bool showPeriod = true;  // false: "Nincs feltüntetve", both period dates the zero date
  QDate periodStart, periodEnd;
  bool hideBalance = false;
  // value and kind, one per line of the invoice in line order
  std::vector<std::pair<int, int>> discounts;
};

// The edit dialog filled from the invoice, and read back after OK.
void FillInvEditForm(TInvEditForm& form, const TCachedInvoice& invoice);
TCachedHeaderEdit ReadInvEditForm(const TInvEditForm& form);

bool StoreCachedHeaderEdit(TMySQLHandler& handler, const TCachedInvoice& invoice, const TCachedHeaderEdit& edit);
// The catalogue lines of the invoice and the special lines given replace the
// stored ones; the issuer follows the lines; EU partners' lines lose their VAT.
bool StoreCachedItemEdit(TMySQLHandler& handler, const TCachedInvoice& invoice,
                         const std::vector<TInvItem*>& specials);

enum class TCachedComment { Accounting, OnInvoice };
bool StoreCachedComment(TMySQLHandler& handler, int cacheId, TCachedComment kind, const QString& text);
// Each id one unit, handing back the late fees and one-off items its lines
// held; answers how many went.
int DeleteCachedInvoices(TMySQLHandler& handler, const QList<int>& cacheIds, const QString& logLine);
// All ids or none.
bool MoveCachedInvoices(TMySQLHandler& handler, const QList<int>& cacheIds, int userId, bool toOwnList);
// Copies of the lines on every invoice (in memory), the catalogue lines
// stored; one unit per invoice. Answers the invoices stored whole.
int AddItemsToCachedInvoices(TMySQLHandler& handler, const std::vector<TCachedInvoice*>& invoices,
                             const TCachedInvoice& lines);

// The CSV file of the shown rows: a caption line of columns 1 to 16 and one
// line per row, every field quoted, line breaks in a cell as ",".
QStringList PreviewCsvLines(const std::vector<const TCachedInvoice*>& rows, const TPreviewRowContext& context);
bool WritePreviewCsv(const QString& fileName, const QStringList& lines, QString* error);

// The operator's side of the edits: the questions, the dialogs and the
// messages. Each answers whether the list (or the invoice) is to be reloaded.
class TPreviewEdits {
 public:
  // chooseFile: the CSV save dialog's answer given the folder it starts in;
  // empty: the operator cancelled.
  using TFileChooser = std::function<QString(const QString& folder)>;

  TPreviewEdits(TMySQLHandler& handler, QWidget* parent, TDialogRunner run = {}, TFileChooser chooseFile = {});

  bool EditHeader(const TCachedInvoice& invoice);
  bool EditItems(TCachedInvoice& invoice);  // always true: a cancel reloads too
  bool EditComment(const TCachedInvoice& invoice, TCachedComment kind);
  bool DeleteMarked(const QList<int>& cacheIds);
  bool DeleteFocused(int cacheId);
  bool TakeOver(const QList<int>& cacheIds);
  bool GiveToAnotherAdmin(const QList<int>& cacheIds, int presetUserId);
  bool AddItemToShown(const std::vector<TCachedInvoice*>& shown);
  void ExportCsv(const std::vector<const TCachedInvoice*>& rows, const TPreviewRowContext& context);

 private:
  int Run(QDialog& dialog) const;
  void Failed(const QString& what) const;

  TMySQLHandler& FHandler;
  QWidget* FParent;
  TDialogRunner FRun;
  TFileChooser FChooseFile;
};

}  // namespace ledvik
