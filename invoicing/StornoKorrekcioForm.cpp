/*
 * Links storno invoices that lack a code to the invoice they cancel. Choosing a damaged storno in
 * the upper list loads the possible cancelled invoices of the same payer into the lower one, and a
 * choice in either list shows that invoice as an embedded preview. Assigning stores the link and
 * reloads everything. Both list widgets run parallel to an invoice list in memory, so a row number
 * is also the index of its invoice, and signals are blocked while the two are being replaced.
 */
#include "invoicing/StornoKorrekcioForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "data/MySQLHandler.h"
#include "invoicing/WidgetNames.h"
#include "platform_ui/report/ReportPreview.h"
#include "ui/IssuedDocumentReport.h"

namespace ledvik {

namespace {
QString NumberText(const TInvoice& invoice) { return YearSerialText(invoice.FIssueDate.year(), invoice.FSerial); }

// Keeps the order of invoices and adds one row for each; the click handlers rely on this when they
// index the invoice list by row.
void FillList(QListWidget* list, const TInvoiceList& invoices) {
  list->clear();
  for (const auto& inv : invoices) list->addItem(NumberText(*inv));
}
}  // namespace

TStornoKorrekcioForm::TStornoKorrekcioForm(TMySQLHandler& handler, QWidget* parent)
    : QDialog(parent), FHandler(handler), FRepairs(handler.DataContext(), handler.IssuedInvoices()) {
  setObjectName(QStringLiteral("StornoKorrekcioForm"));
  setWindowTitle(QStringLiteral("Storno korrekció"));
  btnAssign = Named(new QPushButton(QStringLiteral("ÖSSZERENDELÉS!"), this), "btnAssign");
  gbStorno = Named(new QGroupBox(QStringLiteral("   Sérült STORNO számlák   "), this), "gbStorno");
  lbStorno = Named(new QListWidget(gbStorno), "lbStorno");
  gbStornozott = Named(new QGroupBox(QStringLiteral("   Lehetséges STORNÓZOTT számlák   "), this), "gbStornozott");
  lbStornozott = Named(new QListWidget(gbStornozott), "lbStornozott");
  for (QGroupBox* g : {gbStorno, gbStornozott}) {
    auto* l = new QHBoxLayout(g);
    l->addWidget(g == gbStorno ? lbStorno : lbStornozott);
    (g == gbStorno ? lbStorno : lbStornozott)->setFixedWidth(160);
  }
  auto* left = new QVBoxLayout;
  left->addWidget(gbStorno);
  left->addWidget(gbStornozott);
  auto* right = new QVBoxLayout;
  right->addWidget(btnAssign);
  right->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(right);
  connect(lbStorno, &QListWidget::currentRowChanged, this, [this] { lbStornoClick(); });
  connect(lbStornozott, &QListWidget::currentRowChanged, this, [this] { lbStornozottClick(); });
  connect(btnAssign, &QPushButton::clicked, this, [this] { btnAssignClick(); });
  resize(1000, 760);
}

TStornoKorrekcioForm::~TStornoKorrekcioForm() = default;

// Loads the lists here, so the constructor does no database work for them.
void TStornoKorrekcioForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Refresh();
}

void TStornoKorrekcioForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Half the window for each group, less 15 pixels for the spacing: a height of 760 gives 365.
  // Below a height of 230 the floor of 100 holds.
  const int h = std::max(100, height() / 2 - 15);
  gbStorno->setFixedHeight(h);
  gbStornozott->setFixedHeight(h);
}

// Deleting a preview also takes it out of its group's layout. The pointers must be nulled, since
// ShowPreview deletes whatever they hold.
void TStornoKorrekcioForm::HidePreviews() {
  for (auto** view : {&viewStorno, &viewStornozott}) {
    delete *view;
    *view = nullptr;
  }
}

void TStornoKorrekcioForm::Refresh() {
  HidePreviews();
  // Clearing a list that has a current row emits currentRowChanged, which would run the click
  // handlers while the lists and the invoices behind them are out of step.
  const QSignalBlocker a(lbStorno), b(lbStornozott);
  lbStorno->clear();
  lbStornozott->clear();
  FStornozottList.clear();
  if (!FRepairs.LoadStornoInvoicesWithoutCode(FStornoList)) {
    FStornoList.clear();
    ShowErrorMessage(QStringLiteral("Sikertelen a STORNO szamlak betoltese!"));
    return;
  }
  FillList(lbStorno, FStornoList);
}

void TStornoKorrekcioForm::ShowPreview(QGroupBox* group, report::ReportPreviewWindow*& view, TInvoice& invoice,
                                       int buttons) {
  // The old preview goes before the new one is prepared, so when preparing fails the group stays
  // empty instead of showing another invoice.
  delete view;
  view = nullptr;
  auto report = IssuedDocumentReport(invoice, IssuedDocumentTemplateName(invoice, true), FHandler,
                                     {FProfileIndex, FShiftMode});
  if (!report || !report->prepare()) return;
  view = new report::ReportPreviewWindow(report->prepared(), NumberText(invoice), buttons, group);
  view->setObjectName(group == gbStorno ? QStringLiteral("viewStorno") : QStringLiteral("viewStornozott"));
  // Qt::Widget embeds the preview in the group instead of opening a window of its own; changing
  // the flags hides a widget, so show comes after it.
  view->setWindowFlags(Qt::Widget);
  view->setZoom(0.75);
  group->layout()->addWidget(view);
  view->show();
}

void TStornoKorrekcioForm::lbStornoClick() {
  const int row = lbStorno->currentRow();
  // The row is -1 when nothing is selected.
  if (row < 0 || row >= int(FStornoList.size())) return;
  TInvoice& storno = *FStornoList[row];
  {
    // Holds back lbStornozottClick until the widget and FStornozottList match again. The block
    // ends before the storno's own preview is built.
    const QSignalBlocker block(lbStornozott);
    lbStornozott->clear();
    // This preview belongs to a candidate of the storno chosen before, so it must not stay beside
    // the new candidates.
    delete viewStornozott;
    viewStornozott = nullptr;
    if (!FRepairs.LoadStornoedInvoicesOfClient(FStornozottList, storno.FPayerId, storno.FIssueDate)) {
      // The emptied list then goes through FillList as well, so a failed load shows no candidates,
      // while the storno's preview still appears.
      FStornozottList.clear();
      ShowErrorMessage(QStringLiteral("Sikertelen a lehetseges stornozott szamlak betoltese!"));
    }
    FillList(lbStornozott, FStornozottList);
  }
  ShowPreview(gbStorno, viewStorno, storno, report::ReportPreviewWindow::Zoom);
}

void TStornoKorrekcioForm::lbStornozottClick() {
  const int row = lbStornozott->currentRow();
  if (row < 0 || row >= int(FStornozottList.size())) return;
  ShowPreview(gbStornozott, viewStornozott, *FStornozottList[row], report::ReportPreviewWindow::Zoom);
}

void TStornoKorrekcioForm::btnAssignClick() {
  const int s = lbStorno->currentRow(), c = lbStornozott->currentRow();
  if (s < 0 || c < 0 || s >= int(FStornoList.size()) || c >= int(FStornozottList.size())) return;
  // A reference into FStornozottList, which Refresh clears: it must not be used after that call.
  const TInvoice& cancelled = *FStornozottList[c];
  if (!FRepairs.SetStornoDate(FStornoList[s]->FInvoiceId, cancelled.FIssueDate, cancelled.FSerial)) {
    ShowErrorMessage(QStringLiteral("Sikertelen a STORNO es STORNOZOTT szamla kapcsolatanak felepitese"));
    // Without a Refresh both selections stay, so the operator can try again at once.
    return;
  }
  Refresh();
  lbStorno->setFocus();
}

}  // namespace ledvik
