// The preview page's second tab: the storno and credit documents that wait
// in inv_cache_web, viewed, issued (and printed), deleted or given their sum
// again from their lines. Issuing is the data handler's one transaction,
// which takes the pending rows with it; a document that could not be issued
// keeps its rows and the operator is told. The rows go without an issue only
// when the operator deletes them or the document cancels no invoice.
#include "invoicing/AutoInvStornoPane.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/InstallConfig.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/SystemSettings.h"
#include "data/MySQLHandler.h"
#include "data/invoices/Finalize.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/invoices/Storno.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/AutoInvPrintPage.h"
#include "invoicing/AutoInvStorno.h"
#include "invoicing/StornoDialogs.h"
#include "invoicing/WidgetNames.h"
#include "platform/report/ReportEngine.h"
#include "ui/ReportPrinting.h"

namespace ledvik {

namespace {

const QString kChoose = QStringLiteral("Jelöljön ki egy stornó / korrekciós számlát!");

// The tail of a question whose opening words, up to the article, the caller supplies; an empty
// related number appears in it as "-".
QString AboutText(const TInvoice& pending) {
  return pending.FClientName + QStringLiteral(" nevű ügyfél ") + StornoCellText(pending, kStornoRelated) +
         QStringLiteral(" számú számlájának stornóját / korrekcióját?");
}

}  // namespace

// Sets up the columns, the tree and its menu but loads nothing: the list stays empty until
// LoadStornoList runs.
TAutoInvStornoPane::TAutoInvStornoPane(TAutoInvForm& form, TMySQLHandler& handler) : FForm(form), FHandler(handler) {
  setObjectName(QStringLiteral("TabSheet4"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The related number and the period get the room to show whole.
  const QString captions[kStornoColumnCount] = {QStringLiteral("Ügyfél neve"), QStringLiteral("Kapcsolódó számla"),
                                                QStringLiteral("Összeg"),      QStringLiteral("Típus"),
                                                QStringLiteral("Időszak"),     QStringLiteral("Megjegyzés")};
  const int widths[kStornoColumnCount] = {200, 120, 100, 100, 170, 200};
  TColumnTable columns;
  for (int c = 0; c < kStornoColumnCount; ++c)
    columns.push_back({captions[c], -1,
                       [this, c](const TMySQLRow& r) { return StornoCellText(StornoOf(r), c); }, TSortKind::Text,
                       widths[c]});
  FStornoModel.SetColumns(std::move(columns));
  TRowTableModel::THooks hooks;
  // Compares the documents instead of their cell texts, because the sum must order by value: as
  // text, 1000 would come before 900.
  hooks.compare = [this](TMySQLRow* a, TMySQLRow* b, int column) {
    return CompareStornoRows(StornoOf(*a), StornoOf(*b), column);
  };
  hooks.cellData = [](TMySQLRow*, int, int role) {
    return role == Qt::ForegroundRole ? QVariant(QBrush(Qt::black)) : QVariant();
  };
  FStornoModel.SetHooks(hooks);
  vstStorno = Named(new QTreeView(this), "vstStorno");
  vstStorno->setModel(&FStornoProxy);
  vstStorno->setRootIsDecorated(false);
  vstStorno->setUniformRowHeights(true);
  vstStorno->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vstStorno->setSelectionMode(QAbstractItemView::SingleSelection);
  vstStorno->setAllColumnsShowFocus(true);
  // The header has sections only once the view has a model with columns, so the widths are applied
  // after setModel; earlier calls would find no section to resize.
  for (int c = 0; c < kStornoColumnCount; ++c) vstStorno->header()->resizeSection(c, widths[c]);
  // The view's own sorting is not switched on; the click goes to vstStornoHeaderClick, which keeps
  // the direction and sorts the proxy itself.
  vstStorno->header()->setSectionsClickable(true);
  vstStorno->header()->setSortIndicatorShown(true);
  vstStorno->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(vstStorno);

  pmStorno = Named(new QMenu(&form), "pmStorno");
  connect(Named(pmStorno->addAction(QStringLiteral("Megtekintés...")), "miStornoView"), &QAction::triggered, this,
          &TAutoInvStornoPane::miStornoViewClick);
  connect(Named(pmStorno->addAction(QStringLiteral("Véglegesítés...")), "miStornoFinalize"), &QAction::triggered, this,
          &TAutoInvStornoPane::miStornoFinalizeClick);
  connect(Named(pmStorno->addAction(QStringLiteral("Törlés")), "miStornoDelete"), &QAction::triggered, this,
          &TAutoInvStornoPane::miStornoDeleteClick);
  miRecalcStornoHead = Named(pmStorno->addAction(QStringLiteral("Fejadatok újraszámítása")), "miRecalcStornoHead");
  connect(miRecalcStornoHead, &QAction::triggered, this, &TAutoInvStornoPane::miRecalcStornoHeadClick);
  connect(vstStorno, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Decided at each opening, so the entry follows the user name in the settings at that moment.
    miRecalcStornoHead->setVisible(IsSupportUser());
    pmStorno->popup(vstStorno->viewport()->mapToGlobal(at));
  });
  connect(vstStorno, &QTreeView::doubleClicked, this, [this] { miStornoViewClick(); });
  connect(vstStorno->header(), &QHeaderView::sectionClicked, this, &TAutoInvStornoPane::vstStornoHeaderClick);
}

TAutoInvStornoPane::~TAutoInvStornoPane() = default;

bool TAutoInvStornoPane::IsSupportUser() const { return IsMakerSupportUser(FHandler.Settings().UserName()); }

// Rebuilds the rows and the documents together, since a row holds only its document's index in
// FStornoInvoices. The model is emptied before the documents go, so that the view never has a row
// whose index points at nothing. A failed load is logged and leaves an empty list, without
// whatever part had been read.
void TAutoInvStornoPane::LoadStornoList() {
  FStornoModel.Rows().clear();
  FStornoModel.Reset();
  FStornoInvoices.clear();
  if (!FHandler.Storno().LoadPendingStornoInvoices(FStornoInvoices, 0)) {
    FForm.Log(QStringLiteral("Pending storno documents not loaded: ") + FHandler.LastError());
    FStornoInvoices.clear();
  }
  for (size_t i = 0; i < FStornoInvoices.size(); ++i) FStornoModel.Rows().push_back(std::make_unique<TObjectRow>(int(i)));
  FStornoModel.Reset();
  // With no column remembered, the call below starts ascending. Without this reset, a reload while
  // the client column was already the sorted one would count as a second click and turn the order
  // around.
  FStornoSortColumn = -1;
  vstStornoHeaderClick(kStornoClient);
}

// Clicking the sorted column again reverses it, another column starts ascending: client, client,
// sum gives ascending, descending, ascending.
void TAutoInvStornoPane::vstStornoHeaderClick(int column) {
  FStornoAscending = column == FStornoSortColumn ? !FStornoAscending : true;
  FStornoSortColumn = column;
  const Qt::SortOrder order = FStornoAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
  vstStorno->header()->setSortIndicator(column, order);
  FStornoProxy.sort(column, order);
}

// The current index can remain on a row that is no longer selected, so both are checked before the
// row counts. The index belongs to the sorted view and is resolved through the proxy, not used as
// a position in FStornoInvoices. The pointer returned is owned by that vector and is valid only
// until the next LoadStornoList; null means no selection.
TInvoice* TAutoInvStornoPane::SelectedStorno() const {
  const QModelIndex node = vstStorno->currentIndex();
  const TMySQLRow* row = node.isValid() && vstStorno->selectionModel()->isSelected(node) ? FStornoProxy.RowOf(node) : nullptr;
  return row ? FStornoInvoices[size_t(static_cast<const TObjectRow*>(row)->Index())].get() : nullptr;
}

// A failure goes to the log without a message box; the callers reload the list afterwards,
// whatever the result.
bool TAutoInvStornoPane::DeletePendingStorno(int webId) {
  const bool deleted = FHandler.Storno().DeletePendingStorno(webId);
  if (!deleted) FForm.Log(QStringLiteral("Pending storno document not deleted: ") + FHandler.LastError());
  return deleted;
}

void TAutoInvStornoPane::miStornoViewClick() {
  TInvoice* pending = SelectedStorno();
  if (!pending) {
    ShowWarningMessage(QStringLiteral("Válasszon ki egy véglegesítésre váró stornó / korrekciós számlát!"));
    return;
  }
  // The document is passed in explicitly, so the print page's FCurrentInvoice is not needed for a
  // view.
  auto report = FForm.tsPrint->InvoiceReport(QString(), pending);
  if (report && LoadAndPrepareReport(*report))
    FForm.tsPrint->ShowPrepared(report->prepared(), QStringLiteral("Stornó / jóváíró számla"));
}

// The right, the selection and the operator's answer are settled before anything is changed. Past
// the confirmation, each outcome ends in the reload at the bottom, which must stay last because
// pending points into the list.
void TAutoInvStornoPane::miStornoFinalizeClick() {
  if (!FHandler.Settings().HasInvoicingRight(QStringLiteral("finalize_storno"))) {
    ShowWarningMessage(QStringLiteral("Nincs jogosultsága a stornó / jóváíró számla véglegesítéséhez!"));
    return;
  }
  TInvoice* pending = SelectedStorno();
  if (!pending) {
    ShowWarningMessage(kChoose);
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztosan véglegesíteni szeretné a(z) ") + AboutText(*pending))) return;
  if (pending->FStornoCode <= 0) {
    // It cancels no invoice: nothing can ever be issued from it.
    ShowWarningMessage(QStringLiteral("Nem végrehajtható a művelet."));
    DeletePendingStorno(pending->FInvoiceId);
  } else {
    // The comment and a credit's dates are asked for on the way.
    TStornoDialogs dialogs(&FForm, FForm.FDialogRunner);
    // A positive result is the id of the issued document. A refusal carries its reason in
    // LastError, which is shown as it stands; any other result gets the fixed text saying that the
    // pending document was kept.
    const int id = FHandler.Storno().FinalizeStornoFromCache(*pending);
    if (id > 0) {
      ShowInfoMessage(QStringLiteral("A stornó / korrekciós számla ki lett állítva."));
      PrintIssuedStorno(id);
    } else if (id == kStornoRefused) {
      // Issued by another copy meanwhile, or its invoice cancelled since.
      ShowErrorMessage(FHandler.LastError());
    } else {
      ShowErrorMessage(QStringLiteral("A stornó / korrekciós számla nem lett kiállítva, a függő bizonylat megmaradt!"));
    }
  }
  FForm.LoadPreviewList();
}

// Works on the issued document, read again by its id, not on the pending one. It is already issued
// by now, so a load failure, a cancelled dialog or a print error ends only the printing.
void TAutoInvStornoPane::PrintIssuedStorno(int invoiceId) {
  auto inv = std::make_unique<TInvoice>();
  if (!FHandler.IssuedInvoices().LoadInvoice(*inv, invoiceId) || !FHandler.IssuedInvoices().LoadInvoiceItems(*inv)) {
    FForm.Log(QStringLiteral("The issued storno document does not load: ") + FHandler.LastError());
    return;
  }
  // An e-invoice reaches the client without paper.
  if (inv->FEInvoice != 0 || !ExecutePrintDialog()) return;
  // InvoiceReport without arguments works from FCurrentInvoice, so the document has to be moved
  // there first.
  FForm.tsPrint->FCurrentInvoice = std::move(inv);
  auto report = FForm.tsPrint->InvoiceReport();
  // A report that could not be made takes the error code, so it is logged and handled like a
  // failed print.
  const int code =
      report ? PrintReportWithRetry(*report, FForm.tsPrint->NormalPrinter(), false, QString()) : print::status::Error;
  if (IsPrintError(code)) {
    FForm.tsPrint->LogPrintError(code);
    return;
  }
  // Counted only after a print without error, as a first copy; when the count cannot be recorded,
  // the success message is not shown.
  if (!FForm.tsPrint->RecordPrint(*FForm.tsPrint->FCurrentInvoice, 0)) return;
  FForm.tsPrint->FCurrentInvoice.reset();
  ShowInfoMessage(QStringLiteral("A stornó / korrekciós számla ki lett nyomtatva."));
}

void TAutoInvStornoPane::miStornoDeleteClick() {
  TInvoice* pending = SelectedStorno();
  if (!pending) {
    ShowWarningMessage(kChoose);
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztosan törli a(z) ") + AboutText(*pending))) return;
  // The id is taken from pending before the reload, which may replace the documents it points
  // into.
  DeletePendingStorno(pending->FInvoiceId);
  FForm.LoadPreviewList();
}

void TAutoInvStornoPane::miRecalcStornoHeadClick() {
  // The menu entry shows only to the support user; the action asks again.
  if (!IsSupportUser()) return;
  TInvoice* selected = SelectedStorno();
  if (!selected) {
    ShowWarningMessage(QStringLiteral("Jelöljön ki egy számlát!"));
    return;
  }
  std::vector<std::unique_ptr<TInvoice>> fresh;
  // Only the id comes from the list; the lines are read again so that the new sum rests on what is
  // stored now. An empty answer counts as a failure too, for example when the document was issued
  // or deleted after the list was loaded.
  if (!FHandler.Storno().LoadPendingStornoInvoices(fresh, selected->FInvoiceId) || fresh.empty()) {
    ShowErrorMessage(QStringLiteral("Hiba történt a művelet közben: sikertelen volt a számla betöltése!"));
    return;
  }
  const TInvoice& pending = *fresh.front();
  const TStornoHead head =
      RecalcStornoHead(pending, FHandler.Settings().GetSetting(QStringLiteral("SzolgCsekkNoRound")).AsInteger() != 0);
  // A failed store is only logged; the reload that follows shows the stored header in either case.
  if (!FHandler.Storno().StorePendingStornoHead(pending.FInvoiceId, head.sum, head.sumText, head.rounding))
    FForm.Log(QStringLiteral("Pending storno header not recalculated: ") + FHandler.LastError());
  FForm.LoadPreviewList();
}

}  // namespace ledvik
