/*
 * Shows the cash-desk payments of a date range as a tree grouped by user, and exports that tree as
 * CSV. LoadList fills FAdmins from two queries, then builds rows that hold only indices into
 * FAdmins, so cell texts, sorting, double clicks and the export all look their data up there.
 * FAdmins and the model's rows therefore have to be changed together. Sorting goes through the
 * proxy and leaves FAdmins as read; the export follows the shown order by walking the proxy in
 * ShownAdmins. The first showing sets the range to the current month and loads it.
 */
#include "accounts/PayedInAdminForm.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "accounts/AccountOutputs.h"
#include "accounts/AccountReports.h"
#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Files.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLocale.h"
#include "core/TextUtils.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/accounts/Receivables.h"
#include "ui/DialogButtons.h"
#include "ui/FileDialogs.h"
#include "ui/RowList.h"

namespace ledvik {

namespace {

TPayedInAdminForm* g_payedIn = nullptr;

// Text colour of payments with a negative amount, applied by the cellData hook.
const QColor kPayOutRowColour(102, 102, 255);

QString Reference(int year, int serial) { return YearSerialText(year, serial); }

// Only the first 19 characters count, so fractions of a second are dropped. A text with a date
// alone falls back to midnight: "2024-03-05" gives 2024-03-05 00:00:00. A text with neither gives
// an invalid time.
QDateTime PaymentTime(const QString& text) {
  QDateTime t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!t.isValid()) t = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
  return t;
}

// The cast is unchecked. It holds because LoadList puts nothing but TObjectRow into the model, as
// rows and as sub-rows.
const TObjectRow& Shown(const TMySQLRow& row) { return static_cast<const TObjectRow&>(row); }

}  // namespace

// The id decides, not the name: LoadList adds the brackets in every case, so the name is not empty
// even for user 0.
QString TPayedInAdmin::DisplayName() const { return userId == 0 ? QStringLiteral("ismeretlen") : name; }

// An administrator with two payments gives six lines: the name, the two payments, the total and
// two blank ones. Each line has four cells, and an empty list gives no lines.
QStringList PayedInExportLines(const std::vector<TPayedInAdmin>& admins) {
  // Each field quoted with its inner quotes doubled, so that no text can end
  // its cell, and a text a spreadsheet would run shown as text.
  const QString blank = BalanceExportLine({QString(), QString(), QString(), QString()});
  QStringList lines;
  for (const TPayedInAdmin& a : admins) {
    // Written out by hand because this first cell carries no quotes, unlike the cells made by
    // BalanceExportLine.
    lines << (a.userId == 0 ? QStringLiteral("ismeretlen;\"\";\"\";\"\"")
                            : BalanceExportLine({a.DisplayName(), QString(), QString(), QString()}));
    for (const TBefizetettSzla& p : a.payments)
      lines << BalanceExportLine(
          {QString(), p.text, QString::number(p.amount) + QStringLiteral(" Ft"), DateTimeToDisplay(p.time)});
    lines << BalanceExportLine(
        {QStringLiteral("Összesen:"), QString(), QString::number(a.total) + QStringLiteral(" Ft"), QString()});
    lines << blank << blank;
  }
  return lines;
}

TPayedInAdminForm* PayedInAdminForm() { return g_payedIn; }

TPayedInAdminForm::TPayedInAdminForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("PayedInAdminForm"), parent), FHandler(handler) {
  // The form constructed last is the one PayedInAdminForm() returns.
  g_payedIn = this;
  setWindowTitle(QStringLiteral("Pénztári befizetések kimutatása"));
  resize(640, 480);
  // Both callbacks get their real versions here and may be replaced afterwards; the methods that
  // use them test for an empty one first.
  FLocateInvoice = LocateThroughMain;
  FChooseFile = [this] {
    return ChooseSaveFileName(this, QStringLiteral("Pénztári befizetések összetésének exportja"), QString(),
                              QStringLiteral("CSV fájlok (*.csv);;Minden fájl (*.*)"));
  };
  // Relies on the base class having already installed a QVBoxLayout; the cast does not check it.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* top = new QHBoxLayout;
  top->setContentsMargins(6, 6, 6, 0);
  top->addWidget(new QLabel(QStringLiteral("Időszak:"), this));
  dtpFrom = new QDateEdit(this);
  dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
  dtpTo = new QDateEdit(this);
  dtpTo->setObjectName(QStringLiteral("dtpTo"));
  for (QDateEdit* d : {dtpFrom, dtpTo}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(ShortDateForm());
    top->addWidget(d);
  }
  btnRefresh = NamedButton(this, "btnRefresh", QStringLiteral("Frissít"));
  btnExport = NamedButton(this, "btnExport", QStringLiteral("Export"));
  top->addWidget(btnRefresh);
  top->addWidget(btnExport);
  top->addStretch(1);
  layout->addLayout(top);
  // A top row is an administrator (its index), a sub-row one of its payments.
  const auto payment = [this](const TMySQLRow& r) -> const TBefizetettSzla& {
    // Valid for a payment's row only. An administrator's row has a negative sub-index, which as
    // size_t would lie far outside the vector, so callers test SubIndex() first.
    return FAdmins[size_t(Shown(r).Index())].payments[size_t(Shown(r).SubIndex())];
  };
  FModel.SetColumns({{QStringLiteral("Adminisztrátor neve"), -1,
                      [this, payment](const TMySQLRow& r) {
                        if (Shown(r).SubIndex() < 0) return FAdmins[size_t(Shown(r).Index())].DisplayName();
                        const TBefizetettSzla& p = payment(r);
                        return p.text + QStringLiteral(", ") + QString::number(p.amount) + QStringLiteral(" Ft, ") +
                               DateTimeToDisplay(p.time);
                      },
                      TSortKind::Text, 500},
                     {QStringLiteral("Összes bevétel"), -1,
                      [this](const TMySQLRow& r) {
                        if (Shown(r).SubIndex() >= 0) return QStringLiteral(" ");
                        return QString::number(FAdmins[size_t(Shown(r).Index())].total) + QStringLiteral(" Ft");
                      },
                      TSortKind::Amount, 100}});
  TRowTableModel::THooks hooks;
  hooks.compare = [this](TMySQLRow* x, TMySQLRow* y, int column) {
    // Payments keep the order read; names compare by character code, as typed.
    if (Shown(*x).SubIndex() >= 0) return 0;
    const TPayedInAdmin& a = FAdmins[size_t(Shown(*x).Index())];
    const TPayedInAdmin& b = FAdmins[size_t(Shown(*y).Index())];
    // Totals compare as numbers, not as the texts shown: 900 Ft comes before 1000 Ft, while as
    // text "1000 Ft" would come first.
    return column == 1 ? (a.total < b.total ? -1 : (a.total > b.total ? 1 : 0))
                       : QString::compare(a.DisplayName(), b.DisplayName(), Qt::CaseSensitive);
  };
  hooks.cellData = [payment](TMySQLRow* r, int, int role) -> QVariant {
    // The order of the tests matters: payment(*r) is reached only once the row is known to be a
    // payment. An empty variant leaves the cell its normal colour.
    if (role != Qt::ForegroundRole || Shown(*r).SubIndex() < 0 || payment(*r).amount >= 0) return {};
    return QBrush(kPayOutRowColour);
  };
  FModel.SetHooks(hooks);
  vstList = new QTreeView(this);
  vstList->setObjectName(QStringLiteral("vstList"));
  vstList->setModel(&FProxy);
  vstList->setUniformRowHeights(true);
  vstList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vstList->header()->setSectionsClickable(true);
  vstList->header()->setSortIndicatorShown(true);
  ApplyColumnWidths(vstList, FModel);
  layout->addWidget(vstList, 1);
  CloseOnEscape(this);
  connect(btnRefresh, &QPushButton::clicked, this, &TPayedInAdminForm::btnRefreshClick);
  connect(btnExport, &QPushButton::clicked, this, &TPayedInAdminForm::btnExportClick);
  connect(vstList->header(), &QHeaderView::sectionClicked, this, &TPayedInAdminForm::vstListHeaderClick);
  connect(vstList, &QTreeView::doubleClicked, this, &TPayedInAdminForm::vstListDblClick);
}

TPayedInAdminForm::~TPayedInAdminForm() {
  // If a newer form has taken the pointer over, it must stay, hence the comparison.
  if (g_payedIn == this) g_payedIn = nullptr;
  // The view reads the models, which are members and go before the children.
  delete vstList;
}

void TPayedInAdminForm::FormShow() {
  // Read before the base class runs, so that it tells the state before this showing. Later
  // showings keep the chosen dates, the order and the loaded list.
  const bool first = !FBoundsRestored;
  TAncientNormalForm::FormShow();
  if (!first) return;
  const QDate today = QDate::currentDate();
  dtpFrom->setDate(QDate(today.year(), today.month(), 1));
  // The range covers the whole month, including days still to come: on 10 February 2024 it runs
  // from the 1st to the 29th.
  dtpTo->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
  // The dates and the sort order must be set before LoadList, which reads the dates for its
  // queries and ends by sorting.
  FSortColumn = 0;
  FAscending = true;
  LoadList();
}

void TPayedInAdminForm::LoadList() {
  // Emptied before the queries, so that a failed read leaves an empty list instead of the previous
  // period's. The rows go together with FAdmins because their indices would otherwise point at
  // entries that are gone.
  FAdmins.clear();
  FModel.Rows().clear();
  FModel.Reset();
  TRowList users, details;
  // Both queries take the same dates, so totals and payments cover the same period. When the first
  // one fails, the second is not run.
  if (!FHandler.Receivables().LoadCashPaymentsByUser(&users, dtpFrom->date(), dtpTo->date()) ||
      !FHandler.Receivables().LoadCashPaymentDetails(&details, dtpFrom->date(), dtpTo->date())) {
    ShowErrorMessage(QStringLiteral("A pénztári befizetések nem olvashatók be!"));
    return;
  }
  for (const auto& u : users) {
    TPayedInAdmin a;
    a.userId = IntAt(u.get(), cash_user_col::UserId);
    a.name = TextAt(u.get(), cash_user_col::FullName) + QStringLiteral(" (") + TextAt(u.get(), cash_user_col::UserName) +
             u')';
    // The total comes from the first query as it stands; it is not added up from the payments
    // below.
    a.total = int(MoneyAt(u.get(), cash_user_col::Sum));
    // The details are scanned once for each user, which keeps a user's payments in the order the
    // query gave. A payment whose user id is missing from the first query is not listed.
    for (const auto& d : details) {
      const TMySQLRow* r = d.get();
      namespace cp = cash_payment_col;
      if (IntAt(r, cp::UserId) != a.userId) continue;
      TBefizetettSzla p;
      p.serial = IntAt(r, cp::Serial);
      p.issueDate = DateAt(r, cp::IssueDate);
      // The reference takes its year from the issue date, not from the payment's date, so
      // issueDate has to be set first.
      p.text = Reference(p.issueDate.year(), p.serial);
      const QString document = TextAt(r, cp::ReceiptNumber);
      if (!document.isEmpty()) p.text += QStringLiteral(" (bizonylat: ") + document + u')';
      p.time = PaymentTime(TextAt(r, cp::PaymentDate));
      p.amount = int(MoneyAt(r, cp::Amount));
      p.clientId = IntAt(r, cp::PayerId);
      a.payments.push_back(std::move(p));
    }
    FAdmins.push_back(std::move(a));
  }
  for (size_t i = 0; i < FAdmins.size(); ++i) {
    // A row stores its position in FAdmins, and a sub-row also its position in payments: the
    // second payment of the first administrator is (0, 1). The rows are built only when FAdmins is
    // complete and its positions are final.
    auto row = std::make_unique<TObjectRow>(int(i));
    for (size_t j = 0; j < FAdmins[i].payments.size(); ++j)
      row->SubRows.push_back(std::make_unique<TObjectRow>(int(i), int(j)));
    FModel.Rows().push_back(std::move(row));
  }
  FModel.Reset();
  // Applies the current sort column and direction again, so that a refresh keeps the order the
  // user chose.
  Sort();
}

void TPayedInAdminForm::Sort() {
  const Qt::SortOrder order = FAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
  FProxy.sort(FSortColumn, order);
  // The header's arrow is set separately because the sort is called on the proxy, not through the
  // view.
  vstList->header()->setSortIndicator(FSortColumn, order);
}

void TPayedInAdminForm::vstListHeaderClick(int column) {
  // Must come before FSortColumn is overwritten, since it compares with the old column. From
  // column 0 ascending, a click on 0 gives descending, and a click on 1 gives column 1 ascending.
  FAscending = column == FSortColumn ? !FAscending : true;
  FSortColumn = column;
  Sort();
}

// Walks the top-level rows only and returns copies, each with its payments still in the order
// read.
std::vector<TPayedInAdmin> TPayedInAdminForm::ShownAdmins() const {
  std::vector<TPayedInAdmin> shown;
  for (int i = 0; i < FProxy.rowCount(); ++i)
    if (const TMySQLRow* row = FProxy.RowOf(FProxy.index(i, 0))) shown.push_back(FAdmins[size_t(Shown(*row).Index())]);
  return shown;
}

void TPayedInAdminForm::vstListDblClick(const QModelIndex& node) {
  const TMySQLRow* row = FProxy.RowOf(node);
  // A double click on an administrator does nothing here, because only payments have an invoice to
  // open.
  if (!row || Shown(*row).SubIndex() < 0 || !FLocateInvoice) return;
  const TBefizetettSzla& p = FAdmins[size_t(Shown(*row).Index())].payments[size_t(Shown(*row).SubIndex())];
  FLocateInvoice(p.serial, 0, p.issueDate);
}

void TPayedInAdminForm::btnExportClick() {
  const QString path = FChooseFile ? FChooseFile() : QString();
  // Empty when the dialog was cancelled or no chooser is set; neither shows a message.
  if (path.isEmpty()) return;
  if (QFile::exists(path) && !AskYesNo(QStringLiteral("Már létezik ilyen fájl. Felül szeretné írni?"))) return;
  // join puts line ends only between the lines, so the last one gets its own. With no
  // administrators the file holds a single line end.
  const QString text = PayedInExportLines(ShownAdmins()).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  // The file is written in code page 1250, and the closing message appears only after the write
  // succeeded.
  if (!SaveTextFile(path, ToCp1250(text))) {
    ShowErrorMessage(QStringLiteral("A fájl nem írható: ") + path);
    return;
  }
  ShowInfoMessage(QStringLiteral("Az export befejeződött."));
}

}  // namespace ledvik
