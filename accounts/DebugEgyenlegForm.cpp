/*
 * Runs the balance cross-check on demand and lists its differences, one row per difference.
 * btnRefreshClick asks the data handler for the differences, turns each into a row of texts in
 * FModel, and lvDiffs shows them through FProxy; lInfo carries the progress, the error or the
 * final count. The constructor's column order and btnRefreshClick's field order must agree, and
 * lvDiffsDblClick relies on the invoice id standing behind the last shown field.
 */
#include "accounts/DebugEgyenlegForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "accounts/AccountReports.h"
#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/db/RowAccess.h"
#include "data/BalanceCrossCheck.h"
#include "data/MySQLHandler.h"
#include "ui/DialogButtons.h"
#include "ui/RowList.h"

namespace ledvik {

namespace {
// Set by the constructor and cleared by the destructor, so the accessor below gives null while no
// window exists.
TDebugEgyenlegForm* g_crossCheck = nullptr;
}  // namespace

TDebugEgyenlegForm* DebugEgyenlegForm() { return g_crossCheck; }

TDebugEgyenlegForm::TDebugEgyenlegForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("DebugEgyenlegForm"), parent), FHandler(handler) {
  g_crossCheck = this;
  setWindowTitle(QStringLiteral("Folyószámla egyenleg eltérések"));
  resize(760, 480);
  // Set to the main window's locator by default; a double click does nothing while this function
  // is empty.
  FLocateInvoice = LocateThroughMain;
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* top = new QHBoxLayout;
  top->setContentsMargins(6, 6, 6, 0);
  lInfo = new QLabel(this);
  lInfo->setObjectName(QStringLiteral("lInfo"));
  btnRefresh = NamedButton(this, "btnRefresh", QStringLiteral("Frissítés..."));
  sbRepaint = new QToolButton(this);
  sbRepaint->setObjectName(QStringLiteral("sbRepaint"));
  sbRepaint->setText(QStringLiteral("R"));
  sbRepaint->setToolTip(QStringLiteral("Újrarajzolás"));
  top->addWidget(lInfo, 1);
  top->addWidget(btnRefresh);
  top->addWidget(sbRepaint);
  layout->addLayout(top);
  // Fields in the columns' order; the last, not shown, is the invoice's id.
  TColumnTable columns{{QStringLiteral("Név"), 0, {}, TSortKind::Text, 220}};
  // The name is field 0 and the six figures take fields 1 to 6, so the invoice id pushed after
  // them is field 7. A new figure moves the id, and the 7 in lvDiffsDblClick must move with it.
  int field = 1;
  // The captions are short; each says in its tooltip what it counts.
  const std::pair<const char*, const char*> figures[] = {
      {"LedVIK", "A folyószámla egyenlege, ahogy a kivonatok mutatják (nyitó egyenleggel; pozitív: túlfizetés)"},
      {"SZLA-BEF", "Újraszámolt egyenleg: nyitó egyenleg + befizetések - számlák"},
      {"SZLA", "Az ügyfél kiállított számláinak összege"},
      {"PAYED_IN", "A számlákon rögzített kiegyenlítések összege"},
      {"BEF", "Valós befizetések, a túlfizetésből jóváírtak nélkül"},
      {"TÚLF", "Szét nem osztott túlfizetés"}};
  // The first, empty hint belongs to the name column; without it each tooltip would sit one column
  // too far left.
  QStringList hints{QString()};
  for (const auto& [caption, hint] : figures) {
    columns.push_back({QString::fromUtf8(caption), field++, {}, TSortKind::Number, 85});
    hints << QString::fromUtf8(hint);
  }
  FModel.SetColumns(columns);
  FModel.SetColumnHints(hints);
  lvDiffs = new QTreeView(this);
  lvDiffs->setObjectName(QStringLiteral("lvDiffs"));
  lvDiffs->setModel(&FProxy);
  MakeRowList(lvDiffs);
  ApplyColumnWidths(lvDiffs, FModel);
  lvDiffs->setSortingEnabled(true);
  lvDiffs->sortByColumn(0, Qt::AscendingOrder);
  layout->addWidget(lvDiffs, 1);
  CloseOnEscape(this);
  connect(btnRefresh, &QPushButton::clicked, this, &TDebugEgyenlegForm::btnRefreshClick);
  connect(sbRepaint, &QToolButton::clicked, this, &TDebugEgyenlegForm::sbRepaintClick);
  connect(lvDiffs, &QTreeView::doubleClicked, this, &TDebugEgyenlegForm::lvDiffsDblClick);
}

TDebugEgyenlegForm::~TDebugEgyenlegForm() {
  if (g_crossCheck == this) g_crossCheck = nullptr;
  // The view is a child widget and would otherwise be destroyed by the base class, after the
  // members FProxy and FModel it displays are gone. Deleting it here keeps the model alive for as
  // long as the view.
  delete lvDiffs;
}

void TDebugEgyenlegForm::SetInfo(const QString& text) {
  lInfo->setText(text);
  // Painted at once, because the cross-check reports its progress from inside a running call, when
  // the event loop has no chance to paint the label.
  repaint();
}

void TDebugEgyenlegForm::sbRepaintClick() { lvDiffs->viewport()->update(); }

void TDebugEgyenlegForm::btnRefreshClick() {
  // The old rows go before the read starts, so after a failure the list is empty rather than
  // showing the previous result.
  FModel.Rows().clear();
  FModel.Reset();
  std::vector<TBalanceDifference> differences;
  if (!FHandler.BalanceCrossCheck().Run(differences, [this](const QString& text) { SetInfo(text); })) {
    SetInfo(QStringLiteral("Hiba: az egyenlegek nem olvashatók be."));
    ShowErrorMessage(QStringLiteral("Az egyenlegek nem olvashatók be, az eltérések listája nem készült el!"));
    return;
  }
  for (const TBalanceDifference& d : differences)
    FModel.Rows().push_back(MakeTextRow({d.name, QString::number(d.statement), QString::number(d.recomputed),
                                     QString::number(d.invoices), QString::number(d.invoicesPaid),
                                     QString::number(d.payments), QString::number(d.openOverpayments),
                                     QString::number(d.invoiceId)}));
  FModel.Reset();
  FProxy.Refilter();
  SetInfo(QString::number(differences.size()) + QStringLiteral(" db találat"));
}

void TDebugEgyenlegForm::lvDiffsDblClick(const QModelIndex& node) {
  const TMySQLRow* row = FProxy.RowOf(node);
  if (!row || !FLocateInvoice) return;
  int serial = 0;
  QDate issued;
  // Field 7 is the id that no column shows. When no invoice number can be found for it, the double
  // click ends without a message.
  if (FHandler.BalanceCrossCheck().InvoiceNumberOf(IntAt(row, 7), serial, issued)) FLocateInvoice(serial, 0, issued);
}

}  // namespace ledvik
