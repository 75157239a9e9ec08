/*
 * Shows VAT totals for a chosen period as rows of text in a grid. The constructor builds the date
 * edits, the start button and the five-column model. The first FormShow then puts the captions in
 * row 0 and sets the current month as the period. A click on the button checks the period, loads
 * the totals through the handler and replaces the rows below the captions. The click relies on row
 * 0 being there already, so FormShow has to come first.
 */
#include "accounts/AFAKigyujtesForm.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "accounts/AccountReports.h"
#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/ProgramLocale.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/accounts/AccountingExport.h"
#include "ui/DialogButtons.h"

namespace ledvik {

namespace {
// Not an owner: the constructor sets it and the destructor clears it.
TAFAKigyujtesForm* g_vat = nullptr;
}  // namespace

TAFAKigyujtesForm* AFAKigyujtesForm() { return g_vat; }

TAFAKigyujtesForm::TAFAKigyujtesForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("AFAKigyujtesForm"), parent), FHandler(handler) {
  g_vat = this;
  setWindowTitle(QStringLiteral("ÁFA kigyűjtés"));
  resize(560, 360);
  // The cast is unchecked and relies on the base class having installed a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* group = new QGroupBox(QStringLiteral("   Teljesítés ideje   "), this);
  auto* row = new QHBoxLayout(group);
  dtpFrom = new QDateTimeEdit(group);
  dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
  dtpTo = new QDateTimeEdit(group);
  dtpTo->setObjectName(QStringLiteral("dtpTo"));
  for (QDateTimeEdit* d : {dtpFrom, dtpTo}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(ShortDateForm());
    row->addWidget(d);
  }
  btnStart = NamedButton(group, "btnStart", QStringLiteral("Kigyűjt!"));
  row->addWidget(btnStart);
  row->addStretch(1);
  layout->addWidget(group);
  // Rows of five texts; the first holds the captions, as a grid's fixed row.
  TColumnTable columns;
  for (int c = 0; c < 5; ++c) columns.push_back({QString(), c, {}, TSortKind::Text, 100});
  FModel.SetColumns(columns);
  sgResults = new QTableView(this);
  sgResults->setObjectName(QStringLiteral("sgResults"));
  sgResults->setModel(&FModel);
  sgResults->horizontalHeader()->hide();
  sgResults->verticalHeader()->hide();
  sgResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(sgResults, 1);
  CloseOnEscape(this);
  connect(btnStart, &QPushButton::clicked, this, &TAFAKigyujtesForm::btnStartClick);
}

TAFAKigyujtesForm::~TAFAKigyujtesForm() {
  // Compared first, so that destroying an older window does not clear the pointer to a newer one.
  if (g_vat == this) g_vat = nullptr;
  // FModel is a member and dies before QWidget deletes its children, so the view goes first and
  // never outlives its model.
  delete sgResults;
}

void TAFAKigyujtesForm::FormShow() {
  // Read before the base call, so that a change made there does not affect the decision below.
  const bool first = !FBoundsRestored;
  TAncientNormalForm::FormShow();
  if (!first) return;
  const QStringList header{QStringLiteral("Cég"), QStringLiteral("Áfa kulcs"), QStringLiteral("Nettó"),
                           QStringLiteral("Áfa érték"), QStringLiteral("Bruttó")};
  FModel.Rows().clear();
  FModel.Rows().push_back(MakeTextRow(header));
  FModel.Reset();
  const QDate today = QDate::currentDate();
  dtpFrom->setDateTime(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
  // For February 2024 the period runs from the 1st, 00:00:00, to the 29th, 23:59:59.
  dtpTo->setDateTime(QDateTime(QDate(today.year(), today.month(), today.daysInMonth()), QTime(23, 59, 59)));
}

void TAFAKigyujtesForm::btnStartClick() {
  // Times count here while the load takes dates; with the default times, the same day in both
  // edits passes.
  if (dtpFrom->dateTime() > dtpTo->dateTime()) {
    ShowErrorMessage(QStringLiteral("Az időszak kezdete nem lehet későbbi a végénél!"));
    return;
  }
  TRowList rows;
  // The load fills a local list, so after a failure the grid keeps its earlier rows.
  if (!FHandler.AccountingExport().LoadVatSummary(&rows, dtpFrom->date(), dtpTo->date())) {
    ShowErrorMessage(QStringLiteral("Az ÁFA összesítés nem olvasható be!"));
    return;
  }
  FModel.Rows().resize(1);  // the captions stay
  for (const auto& row : rows) {
    const TMySQLRow* r = row.get();
    namespace vc = vat_summary_col;
    FModel.Rows().push_back(MakeTextRow({TextAt(r, vc::Company), QString::number(IntAt(r, vc::Rate)) + u'%',
                                     FieldAt(r, vc::Net)->AsMoneyText() + QStringLiteral(" Ft"),
                                     FieldAt(r, vc::Vat)->AsMoneyText() + QStringLiteral(" Ft"),
                                     FieldAt(r, vc::Gross)->AsMoneyText() + QStringLiteral(" Ft")}));
  }
  FModel.Reset();
  if (rows.empty()) ShowInfoMessage(QStringLiteral("Az adott időszakra nincs találat!"));
}

}  // namespace ledvik
