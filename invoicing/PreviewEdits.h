#pragma once
// The edits of cached invoices made from the preview list: the dialogs, the
// questions and the messages around what data/invoices/CachedInvoiceEdits
// stores, and the CSV export. The caller reloads what changed (the dialogs
// may have changed the invoice object in memory, so it reloads after a
// cancel too). Dialogs are run through a runner, so tests can answer them.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include "data/invoices/CachedInvoiceEdits.h"
#include "invoicing/InvoicingDialogs.h"

class QWidget;

namespace ledvik {

class TCachedInvoice;
class TInvItem;
class TMySQLHandler;
class TInvEditForm;
struct TPreviewRowContext;

// The edit dialog filled from the invoice, and read back after OK.
void FillInvEditForm(TInvEditForm& form, const TCachedInvoice& invoice);
TCachedHeaderEdit ReadInvEditForm(const TInvEditForm& form);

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
  TCachedInvoiceEdits& FEdits;
  QWidget* FParent;
  TDialogRunner FRun;
  TFileChooser FChooseFile;
};

}  // namespace ledvik
