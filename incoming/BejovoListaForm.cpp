/*
 * Shows the incoming invoices as a list, with filters, totals and ageing sums, and starts from it
 * their approval, payment, deletion and CSV or bank transfer export. LoadList asks the handler for
 * the rows of the chosen period and puts them into FRows; the view's model sorts and hides them,
 * and CellText turns a row into the texts that searching, sorting and, largely, the CSV file work
 * on. Changing a date or the approval choice only arms the filter button, whose click loads, sorts
 * and then recomputes the ageing. Row actions work on the focused row and load the list again
 * afterwards, so a row pointer taken before a load must not be used after it. The first show sets
 * the default dates and the edit hook before the base class handles the event.
 */
#include "incoming/BejovoListaForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTreeView>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "accounts/AgeingPanel.h"
#include "accounts/KintlevosegekForm.h"
#include "core/Codec.h"
#include "core/Constants.h"
#include "core/Files.h"
#include "core/MessageBoxes.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/Vocabulary.h"
#include "core/db/RowAccess.h"
#include "data/invoices/IncomingInvoice.h"
#include "data/Invoice.h"
#include "data/MySQLHandler.h"
#include "data/payments/IncomingPayments.h"
#include "incoming/ChooseBejovoSzamla.h"
#include "incoming/FrmBefizBejovo.h"
#include "ui/CellLines.h"
#include "ui/FileDialogs.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/MainForm.h"
#include "ui/UserValues.h"
#include "ui/VclCompat.h"

namespace ledvik {

namespace {

namespace ic = incoming_col;

// The window that was constructed last. Closing and destruction clear it only when it still points
// to the window concerned, so an older window going away does not wipe out a newer one.
TBejovoListaForm* g_incomingList = nullptr;

const QString kBreak = QStringLiteral("\r\n");
const QString kFt = QStringLiteral(" Ft");
const QString kOperation = QStringLiteral("operation");

// Gives an empty text for a missing date as well as for an invalid one, so the cell stays blank; 5
// March 2024 gives "2024.03.05".
QString Day(const TMySQLRow* row, int column) {
  const QDate date = DateAt(row, column);
  return date.isValid() && !TextAt(row, column).isEmpty() ? date.toString(QStringLiteral("yyyy.MM.dd")) : QString();
}

// Rounds to whole forints, 1250.5 to 1251. Gross and paid are each rounded before OpenDebt
// subtracts them, so the debt shown is exactly the difference of the two shown amounts.
qint64 Forints(const TMySQLRow* row, int column) { return qRound64(MoneyAt(row, column)); }

QRadioButton* Radio(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QRadioButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QDateEdit* DatePicker(QWidget* parent, const char* name) {
  auto* edit = new QDateEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
  return edit;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// Adds the action to the owner as well as to the menu: with Qt::WidgetShortcut the key works while
// a widget holding the action has the focus, and the closed menu never has it.
QAction* Entry(QWidget* owner, QMenu* menu, const char* name, const QString& text, const QKeySequence& key) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(key);
  action->setShortcutContext(Qt::WidgetShortcut);
  owner->addAction(action);
  return action;
}

}  // namespace

// Quotes as CSV needs it, after SpreadsheetText has had its turn, so that the check sees the final
// text. A value with a semicolon, a quote or a line break is wrapped and its inner quotes doubled:
// a;"b" becomes "a;""b""". Other values go out unwrapped.
QString IncomingCsvValue(const QString& cell) {
  const QString value = SpreadsheetText(cell);
  if (!value.contains(u';') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
    return value;
  QString quoted = value;
  quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

TBejovoListaForm* BejovoListaForm() { return g_incomingList; }

// --- construction ---------------------------------------------------------------------

TBejovoListaForm::TBejovoListaForm(TMySQLHandler& handler, bool editable, QWidget* parent)
    : TAncientListForm(QStringLiteral("BejovoListaForm"), parent), FHandler(handler) {
  g_incomingList = this;
  FEditable = editable;
  // The one clock of the window: the default dates, the ageing, the red of overdue rows and the
  // date of the transfer files all come from it.
  FNow = [] { return QDateTime::currentDateTime(); };
  // The dialogs are run through function members, and the callers know them by their result alone:
  // true means accepted, an empty path or folder means cancelled.
  FExecPayment = [](TfrmBefizBejovo& dialog) { return dialog.exec() == QDialog::Accepted; };
  FExecChooser = [](TChooseBejovoSzamla& dialog) { return dialog.exec() == QDialog::Accepted; };
  FAskCsvFile = [this](const QString& start) {
    return ChooseSaveFileName(this, QStringLiteral("CSV Export"), start, QStringLiteral("CSV (*.csv)"));
  };
  FAskFolder = [this](const QString& start) { return ChooseExistingDirectory(this, QStringLiteral("Select a folder"), start); };
  setWindowTitle(QStringLiteral("Bejövő számlák listája"));
  setMinimumSize(800, 350);
  resize(1200, 600);

  // The order must stay that of the column constants used in CellText, cId first and cCreatedAt
  // last, as the captions are found by position. Column 0 holds the id and has no caption; the
  // search and the CSV file start at column 1.
  SetColumnTable({
      {QString(), -1, {}, TSortKind::Number, 0},
      {QStringLiteral("Számla száma"), -1, {}, TSortKind::Text, 110},
      {QStringLiteral("Partner"), -1, {}, TSortKind::Text, 200},
      {QStringLiteral("Keltezés"), -1, {}, TSortKind::Text, 80},
      {QStringLiteral("Teljesítés"), -1, {}, TSortKind::Text, 80},
      {QStringLiteral("Fizetési határidő"), -1, {}, TSortKind::Text, 110},
      {QStringLiteral("Fizetési mód"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("Összeg"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("Tartozás"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("Mellékletek száma"), -1, {}, TSortKind::Text, 110},
      {QStringLiteral("Korosítás"), -1, {}, TSortKind::Text, 120},
      {QStringLiteral("Utolsó befizetés"), -1, {}, TSortKind::Text, 100},
      {QStringLiteral("Bankszámlaszám"), -1, {}, TSortKind::Text, 190},
      {QStringLiteral("Adószám"), -1, {}, TSortKind::Text, 100},
      {QStringLiteral("Engedélyezve"), -1, {}, TSortKind::Text, 140},
      {QStringLiteral("Rögzítette"), -1, {}, TSortKind::Text, 120},
      {QStringLiteral("Rögzítés ideje"), -1, {}, TSortKind::Text, 130},
  });
  // The colours are worked out from the row at painting time and not stored, so switching the
  // ageing view needs just a repaint. An index without a row gets the plain palette colours.
  vsList->setItemDelegate(new TLinesCellDelegate(vsList, 54, [this](const QModelIndex& index, const QStyleOptionViewItem& option) {
    const TMySQLRow* row = RowOfNode(index);
    if (!row) return TCellLook{option.palette.color(QPalette::Base), option.palette.color(QPalette::Text)};
    return TCellLook{RowBackground(row, option.state & QStyle::State_Selected), RowTextColour(row)};
  }));
  BuildFilterBar();
  BuildAgeingPanel();
  BuildMenu();
}

TBejovoListaForm::~TBejovoListaForm() {
  // A window deleted without being closed passes here alone, and BejovoListaForm() would go on
  // returning the deleted window without this.
  if (g_incomingList == this) g_incomingList = nullptr;
}

void TBejovoListaForm::BuildFilterBar() {
  // A widget can hold one layout, so the one set by the base class must go before the grid is
  // installed. Deleting a layout leaves the widgets in it alive; chkShowDeleted is placed again
  // below.
  delete pnShowDeleted->layout();
  auto* grid = new QGridLayout(pnShowDeleted);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(2);
  QWidget* p = pnShowDeleted;

  auto* dates = new QHBoxLayout;
  frKelt = Radio(p, "frKelt", QStringLiteral("Keltezési időszak:"));
  frKelt->setChecked(true);
  dtpStart = DatePicker(p, "dtpStart");
  dtpEnd = DatePicker(p, "dtpEnd");
  frFizHat = Radio(p, "frFizHat", QStringLiteral("Fizetési határidő:"));
  dtpFizHatStart = DatePicker(p, "dtpFizHatStart");
  dtpFizHatEnd = DatePicker(p, "dtpFizHatEnd");
  // Matches frKelt being the checked button at the start. One date range is enabled at a time;
  // frKeltClick and frFizHatClick swap them.
  dtpFizHatStart->setEnabled(false);
  dtpFizHatEnd->setEnabled(false);
  dates->addWidget(frKelt);
  dates->addWidget(dtpStart);
  dates->addWidget(new QLabel(QStringLiteral("-"), p));
  dates->addWidget(dtpEnd);
  dates->addSpacing(16);
  dates->addWidget(frFizHat);
  dates->addWidget(dtpFizHatStart);
  dates->addWidget(new QLabel(QStringLiteral("-"), p));
  dates->addWidget(dtpFizHatEnd);
  dates->addSpacing(16);
  dates->addWidget(new QLabel(QStringLiteral("Engedély szerint: "), p));
  cbEngedely = new QComboBox(p);
  cbEngedely->setObjectName(QStringLiteral("cbEngedely"));
  cbEngedely->addItems({QStringLiteral("Mind"), QStringLiteral("Csak engedélyezettek"),
                        QStringLiteral("Csak engedélyezetlenek")});
  dates->addWidget(cbEngedely);
  btnFilter = Button(p, "btnFilter", QStringLiteral("SZŰR"));
  SpeedButton1 = Button(p, "SpeedButton1", QStringLiteral("SZŰR"));
  // Disabled until FilterChanged reports a difference between the controls and the list that was
  // loaded with them.
  btnFilter->setEnabled(false);
  SpeedButton1->setEnabled(false);
  SpeedButton1->hide();  // the toolbar twin of the filter button; one is enough here
  dates->addWidget(btnFilter);
  dates->addWidget(SpeedButton1);
  dates->addStretch(1);
  grid->addLayout(dates, 0, 0);

  auto* rest = new QHBoxLayout;
  chkShowDeleted->setText(QStringLiteral("Kiegyenlítettek mutatása"));
  chkShowDeleted->setParent(p);
  chkKorositas = new QCheckBox(QStringLiteral("Korosítás"), p);
  chkKorositas->setObjectName(QStringLiteral("chkKorositas"));
  rest->addWidget(chkShowDeleted);
  rest->addWidget(chkKorositas);
  rest->addSpacing(16);
  auto* totals = new QLabel(QStringLiteral("Összegzés:"), p);
  QFont bold = totals->font();
  bold.setBold(true);
  totals->setFont(bold);
  Label10 = new QLabel(p);
  Label10->setObjectName(QStringLiteral("Label10"));
  Label11 = new QLabel(p);
  Label11->setObjectName(QStringLiteral("Label11"));
  for (QLabel* l : {Label10, Label11}) l->setFont(bold);
  rest->addWidget(totals);
  rest->addWidget(Label10);
  rest->addWidget(Label11);
  rest->addStretch(1);
  btnCSV = Button(p, "btnCSV", QStringLiteral("CSV Export"));
  btnSber = Button(p, "btnSber", QStringLiteral("SBER Export"));
  rest->addWidget(btnCSV);
  rest->addWidget(btnSber);
  grid->addLayout(rest, 1, 0);

  // The base class listens to clicked, which comes from the user alone; toggled also comes from
  // setChecked in code. The old connection has to go, since chkShowDeletedChanged calls the base
  // handler itself and it would run twice. Code that ticks the box without wanting a refresh must
  // block its signals, as LocateInvoice does.
  disconnect(chkShowDeleted, &QCheckBox::clicked, this, &TAncientListForm::chkShowDeletedClick);
  connect(chkShowDeleted, &QCheckBox::toggled, this, &TBejovoListaForm::chkShowDeletedChanged);
  connect(chkKorositas, &QCheckBox::clicked, this, &TBejovoListaForm::chkKorositasClick);
  connect(frKelt, &QRadioButton::clicked, this, &TBejovoListaForm::frKeltClick);
  connect(frFizHat, &QRadioButton::clicked, this, &TBejovoListaForm::frFizHatClick);
  // These controls do not load anything themselves, so several can be set before one click on the
  // button runs the query.
  for (QDateEdit* d : {dtpStart, dtpEnd, dtpFizHatStart, dtpFizHatEnd})
    connect(d, &QDateEdit::dateChanged, this, &TBejovoListaForm::FilterChanged);
  connect(cbEngedely, &QComboBox::currentIndexChanged, this, &TBejovoListaForm::FilterChanged);
  connect(btnFilter, &QPushButton::clicked, this, &TBejovoListaForm::btnFilterClick);
  connect(SpeedButton1, &QPushButton::clicked, this, &TBejovoListaForm::btnFilterClick);
  connect(btnCSV, &QPushButton::clicked, this, &TBejovoListaForm::btnCSVClick);
  connect(btnSber, &QPushButton::clicked, this, &TBejovoListaForm::btnSberClick);
}

void TBejovoListaForm::BuildAgeingPanel() {
  const TAgeingPanel ageing = AddAgeingPanel(vsList, QStringLiteral("0 Ft"));
  pnlKorositas = ageing.panel;
  for (int k = 0; k < 7; ++k) lKorositas[k] = ageing.sums[k];
  lKorositasOsszes = ageing.total;
}

void TBejovoListaForm::BuildMenu() {
  miEditItem->setVisible(false);
  // Without this one trigger would run both the base class's handler and the invoice window's.
  disconnect(miNewItem, &QAction::triggered, this, &TAncientListForm::miNewItemClick);
  connect(miNewItem, &QAction::triggered, this, &TBejovoListaForm::miNewInvoiceClick);
  miKiegyenlit = Entry(vsList, pmList, "miKiegyenlit", QStringLiteral("Számla kiegyenlítés..."),
                       QKeySequence(Qt::CTRL | Qt::Key_Return));
  miInvEnable = Entry(vsList, pmList, "miInvEnable", QStringLiteral("Engedélyezés"), QKeySequence());
  pmList->addSeparator();
  miUjSzamla = Entry(vsList, pmList, "miUjSzamla", QStringLiteral("Új bejövő számla ez alapján..."),
                     QKeySequence(Qt::CTRL | Qt::Key_Insert));
  connect(miKiegyenlit, &QAction::triggered, this, &TBejovoListaForm::miKiegyenlitClick);
  connect(miInvEnable, &QAction::triggered, this, &TBejovoListaForm::miInvEnableClick);
  connect(miUjSzamla, &QAction::triggered, this, &TBejovoListaForm::miUjSzamlaClick);
  connect(pmList, &QMenu::aboutToShow, this, &TBejovoListaForm::pmListPopup);
}

// --- window life -----------------------------------------------------------------------

void TBejovoListaForm::showEvent(QShowEvent* event) {
  // A spontaneous show event comes from the window system, for instance when a minimised window is
  // restored, and must not reset the user's dates. The property remembers that the first real show
  // is over.
  const bool first = !event->spontaneous() && !property("ledvikShown").toBool();
  if (first) {
    setProperty("ledvikShown", true);
    FormShowHandler();
  }
  TAncientListForm::showEvent(event);
  // Comes after the base class's handler, so the filter bar is visible whatever state that handler
  // left it in.
  if (first) pnShowDeleted->setVisible(true);
}

void TBejovoListaForm::FormShowHandler() {
  const QDate today = FNow().date();
  // Setting the defaults would otherwise fire FilterChanged and enable the filter button although
  // the user has changed nothing. The blockers last to the end of the function.
  const QSignalBlocker a(dtpStart), b(dtpEnd), c(dtpFizHatStart), d(dtpFizHatEnd), e(cbEngedely);
  dtpStart->setDate(QDate(today.year(), 1, 1));
  // The day number is the length of the month, so the range ends on its last day: opened on 10
  // February 2024 it runs from 2024.01.01 to 2024.02.29.
  dtpEnd->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
  // The due date range reaches back to the date the handler reports as oldest unpaid, so old debts
  // are not cut off by the start of the year.
  dtpFizHatStart->setDate(FHandler.IncomingInvoice().GetOldestUnpaidIncomingInvoiceDate());
  dtpFizHatEnd->setDate(today);
  cbEngedely->setCurrentIndex(0);
  // With the hook on, editing a row leads to OpenInvoiceWindow.
  FUseEditHook = true;
  FOnEditRow = [this](TMySQLRow* row) { OpenInvoiceWindow(row); };
  QHeaderView* header = vsList->header();
  // Section -1 means no sorting and 0 is the id column; in both cases the invoice number takes
  // over. A sort column that is already set is kept.
  if (header->sortIndicatorSection() <= 0) header->setSortIndicator(cNumber, Qt::AscendingOrder);
}

void TBejovoListaForm::closeEvent(QCloseEvent* event) {
  TAncientListForm::closeEvent(event);
  // A refused close leaves the window open and in use, so the pointer is cleared only after an
  // accepted one.
  if (event->isAccepted() && g_incomingList == this) g_incomingList = nullptr;
}

// --- filters and loading ------------------------------------------------------------------

void TBejovoListaForm::FilterChanged() {
  btnFilter->setEnabled(true);
  SpeedButton1->setEnabled(true);
}

void TBejovoListaForm::frKeltClick() {
  dtpStart->setEnabled(true);
  dtpEnd->setEnabled(true);
  dtpFizHatStart->setEnabled(false);
  dtpFizHatEnd->setEnabled(false);
  FilterChanged();
}

void TBejovoListaForm::frFizHatClick() {
  dtpStart->setEnabled(false);
  dtpEnd->setEnabled(false);
  dtpFizHatStart->setEnabled(true);
  dtpFizHatEnd->setEnabled(true);
  FilterChanged();
}

void TBejovoListaForm::btnFilterClick() {
  // Disabled before the load: from here on the list answers to the controls, until one of them is
  // changed again. The ageing comes last because it is summed from the rows just loaded.
  btnFilter->setEnabled(false);
  SpeedButton1->setEnabled(false);
  LoadList();
  Sort();
  RecomputeAgeing();
}

void TBejovoListaForm::LoadList() {
  ShowLoadingPanel(QStringLiteral("Adatok betöltése"));
  // The old rows are dropped and the model told at once, so the view does not go on using rows
  // that are gone while the query runs.
  FRows.clear();
  RowsChanged();
  // Chooses both the query's date field (1 for the due date, 0 for the issue date) and the pair of
  // editors the range is read from; the disabled pair is ignored. The approval choice is passed as
  // its index: 0 all, 1 approved, 2 not approved.
  const bool byDue = frFizHat->isChecked();
  const bool loaded = FHandler.IncomingInvoice().LoadIncomingInvoices(
      &FRows, byDue ? 1 : 0, byDue ? dtpFizHatStart->date() : dtpStart->date(),
      byDue ? dtpFizHatEnd->date() : dtpEnd->date(), chkShowDeleted->isChecked(), cbEngedely->currentIndex());
  // A failed load may have left some rows behind; clearing them shows an empty list instead of a
  // partial one with wrong totals.
  if (!loaded) {
    Log(QStringLiteral("Loading the incoming invoices failed: ") + FHandler.LastError());
    FRows.clear();
  }
  RowsChanged();
  HideLoadingPanel();
  // Carries out what LocateInvoice left behind. The sort comes first, since a later one could move
  // the row out of the place scrolled to. The first row with the number wins, and rows hidden by
  // the filter are not looked at.
  if (!FLocateNumber.isEmpty()) {
    Sort();
    for (int i = 0; i < vsList->model()->rowCount(); ++i) {
      const QModelIndex node = vsList->model()->index(i, 0);
      const TMySQLRow* row = RowOfNode(node);
      if (row && TextAt(row, ic::kNumber) == FLocateNumber) {
        vsList->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        vsList->scrollTo(node);
        vsList->setFocus();
        break;
      }
    }
    // Cleared whether or not the number was found, so the next ordinary load does not move the
    // selection again.
    FLocateNumber.clear();
  }
  // Tells LocateInvoice that the first load is over and that it has to start the next one itself.
  FLoaded = true;
  UpdateTotals();
}

void TBejovoListaForm::Reload() {
  LoadList();
  // While the search panel is open its text is applied to the new rows too, as loading replaces
  // them all.
  if (!pSearch->isHidden()) ApplyFilter();
  Sort();
}

void TBejovoListaForm::RefreshAfterInvoiceWindow() { Reload(); }

void TBejovoListaForm::chkShowDeletedChanged() {
  // The base handler goes first, so the ageing sums and the visible rows are worked out from the
  // state it leaves.
  TAncientListForm::chkShowDeletedClick();
  chkKorositasClick();
}

// The ageing view changes three things at once: which rows are visible, the order (CompareRows
// goes by category) and the colours. Hence the refilter inside RecomputeAgeing, the sort and the
// repaint.
void TBejovoListaForm::chkKorositasClick() {
  RecomputeAgeing();
  pnlKorositas->setVisible(chkKorositas->isChecked());
  Sort();
  vsList->viewport()->update();
}

void TBejovoListaForm::RecomputeAgeing() {
  // Indexed by category directly, so slot 0 stays zero. The sums cover all loaded rows, also those
  // hidden by a search: two rows of category 2 with 10000 and 5000 open give sums[2] = 15000.
  qint64 sums[8] = {};
  for (const auto& row : FRows) {
    const int category = RowAgeingCategory(row.get());
    if (category > 0) sums[category] += OpenDebt(row.get());
  }
  ShowAgeingSums({pnlKorositas, {lKorositas[0], lKorositas[1], lKorositas[2], lKorositas[3], lKorositas[4],
                                 lKorositas[5], lKorositas[6]}, lKorositasOsszes}, sums);
  Refilter();
}

void TBejovoListaForm::Refilter() {
  // The rows stay where they are: the focused one keeps its place.
  if (auto* proxy = qobject_cast<TRowTableProxy*>(vsList->model())) proxy->Refilter();
}

bool TBejovoListaForm::IsRowVisible(const QModelIndex& node) {
  // The index must come from the source model, not from the proxy that does the filtering. An
  // index without a row counts as visible.
  const auto* model = qobject_cast<const TRowTableModel*>(node.model());
  const TMySQLRow* row = model ? model->RowOf(node) : nullptr;
  if (!row) return true;
  // Settled rows are listed only while asked for, and never in the ageing view.
  return RowAgeingCategory(row) > 0 || (chkShowDeleted->isChecked() && !chkKorositas->isChecked());
}

// Adds up the visible rows only, so the totals follow the search and the settled filter. A row of
// 127000 gross with 27000 paid adds 127000 to the first figure and 100000 to the second.
void TBejovoListaForm::UpdateTotals() {
  qint64 gross = 0, debt = 0;
  for (const TMySQLRow* row : VisibleRows()) {
    gross += Forints(row, ic::kSum);
    debt += OpenDebt(row);
  }
  const QString total = QStringLiteral("   Össz. bruttó: ") + QString::number(gross) + QStringLiteral(" Ft   ");
  const QString open = QStringLiteral("   Össz. tartozás: ") + QString::number(debt) + QStringLiteral(" Ft   ");
  if (Label10->text() != total) Label10->setText(total);
  if (Label11->text() != open) Label11->setText(open);
}

// Walks the view's own model, so the result has the order and the selection the user sees.
// buildUNG relies on that order for numbering its files.
QList<TMySQLRow*> TBejovoListaForm::VisibleRows() const {
  QList<TMySQLRow*> rows;
  const QAbstractItemModel* model = vsList->model();
  for (int i = 0; i < model->rowCount(); ++i)
    if (TMySQLRow* row = RowOfNode(model->index(i, 0))) rows << row;
  return rows;
}

// Counts over all loaded rows, hidden ones included. The files themselves are built from
// VisibleRows.
int TBejovoListaForm::hasEngedelyezett() const {
  int approved = 0;
  for (const auto& row : FRows)
    if (IntAt(row.get(), ic::kApproved) == 1) ++approved;
  return approved;
}

// --- rows -----------------------------------------------------------------------------------

qint64 TBejovoListaForm::OpenDebt(const TMySQLRow* row) { return Forints(row, ic::kSum) - Forints(row, ic::kPaidIn); }

// Worked out anew on each call from the open debt, the due date and today, so a row can change
// category at midnight without a load. IsRowVisible takes a category above 0 as an open item.
int TBejovoListaForm::RowAgeingCategory(const TMySQLRow* row) const {
  return AgeingCategory(double(OpenDebt(row)), DateAt(row, ic::kDueDate), FNow().date());
}

bool TBejovoListaForm::AgeingShown() const { return chkKorositas->isChecked(); }

// The search and the sorting compare these same texts, so a change of format here changes what a
// search finds and how a column is ordered.
QString TBejovoListaForm::CellText(const TMySQLRow* row, int column) const {
  switch (column) {
    case cId: return TextAt(row, ic::kId);
    case cNumber: return TextAt(row, ic::kNumber);
    case cPartner:
      return TextAt(row, ic::kClientName) + kBreak + TextAt(row, ic::kClientAddr1) + kBreak + TextAt(row, ic::kClientAddr2);
    case cIssued: return Day(row, ic::kIssueDate);
    case cFulfilled: return Day(row, ic::kPerformanceDate);
    case cDue: return Day(row, ic::kDueDate);
    case cPayMode: return IncomingPayModeName(IntAt(row, ic::kPayMode));
    case cSum: return QString::number(Forints(row, ic::kSum)) + kFt;
    case cDebt: return QString::number(OpenDebt(row)) + kFt;
    case cDocuments: return TextAt(row, ic::kDocuments);
    case cAgeing: return AgeingCategoryName(RowAgeingCategory(row));
    case cLastPayment: return Day(row, ic::kLastPaymentDate);
    case cAccount: return TextAt(row, ic::kSupplierAccount);
    case cTaxNumber: return TextAt(row, ic::kSupplierTaxNumber);
    // The approved state takes two lines, with the name from kModifiedBy in brackets on the
    // second.
    case cApproved:
      return IntAt(row, ic::kApproved) == 1
                 ? QStringLiteral("Engedélyezve") + kBreak + u'(' + TextAt(row, ic::kModifiedBy) + u')'
                 : QStringLiteral("Engedélyezésre vár");
    case cCreatedBy: return TextAt(row, ic::kCreatedBy);
    case cCreatedAt: return TextAt(row, ic::kCreatedAt);
    default: return QString();
  }
}

// Differs from CellText in the two columns that have line breaks: the parts are joined on one
// line, so the record need not be split over several lines in the file.
QString TBejovoListaForm::GetCsvCellText(const TMySQLRow* row, int column) const {
  switch (column) {
    case cPartner:
      return TextAt(row, ic::kClientName) + u' ' + TextAt(row, ic::kClientAddr1) + u' ' + TextAt(row, ic::kClientAddr2);
    case cApproved:
      return IntAt(row, ic::kApproved) == 1 ? QStringLiteral("Engedélyezve(") + TextAt(row, ic::kModifiedBy) + u')'
                                            : CellText(row, column);
    default: return CellText(row, column);
  }
}

QString TBejovoListaForm::GetCellText(TMySQLRow* row, int column) { return CellText(row, column); }

QColor TBejovoListaForm::RowBackground(const TMySQLRow* row, bool selected) const {
  // In the ageing view the category decides the background of selected rows as well.
  if (AgeingShown()) return AgeingRowBackground(RowAgeingCategory(row), selected, palette().color(QPalette::Base));
  return selected ? VclColor(clSkyBlue) : palette().color(QPalette::Base);
}

QColor TBejovoListaForm::RowTextColour(const TMySQLRow* row) const {
  if (AgeingShown()) return palette().color(QPalette::Text);
  const qint64 debt = OpenDebt(row);
  // The due day itself counts as past from its first moment.
  if (debt > 0 && QDateTime(DateAt(row, ic::kDueDate), QTime(0, 0)) < FNow()) return QColor(Qt::red);
  // The debt is in whole forints, so below 1 means nothing open; an overpaid invoice with a
  // negative debt is green too.
  if (debt < 1) return QColor(0, 128, 0);
  return palette().color(QPalette::Text);
}

int TBejovoListaForm::CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) {
  // In the ageing view the clicked column is ignored and the rows are ordered by category alone;
  // only the direction still comes from the header.
  if (AgeingShown()) return RowAgeingCategory(row1) - RowAgeingCategory(row2);
  const QString a = CellText(row1, column), b = CellText(row2, column);
  // The " Ft" ending would make toInt fail and the amounts would be ordered as text, "9000 Ft"
  // after "10000 Ft".
  if (column == cSum || column == cDebt) return CompareCellTexts(a, b);
  int x = 0, y = 0;
  bool xOk = false, yOk = false;
  x = a.toInt(&xOk);
  y = b.toInt(&yOk);
  // Two whole numbers are compared as numbers, so 9 comes before 10. When either text is empty,
  // has other characters or is too large for an int, both are compared as text by the rules of the
  // locale.
  if (xOk && yOk) return x < y ? -1 : (x > y ? 1 : 0);
  return QString::localeAwareCompare(a, b);
}

bool TBejovoListaForm::MatchesSearch(TMySQLRow* row, const QString& upperSearch) {
  // The search text must arrive in upper case, as only the cell's side is converted here. An empty
  // one matches each row.
  if (upperSearch.isEmpty()) return true;
  for (int column = 1; column < cColumnCount; ++column)
    if (CellText(row, column).toUpper().contains(upperSearch)) return true;
  return false;
}

// --- the list-window contract ---------------------------------------------------------------

void TBejovoListaForm::NewItem() {
  // New invoices are recorded in a window of their own, so the base class's new-row state is
  // cancelled at once.
  FIsNew = false;
  btnCancelClick();
  vsList->setFocus();
}

bool TBejovoListaForm::DeleteItem(TMySQLRow* row) {
  // A missing row ends like a "no" to the question, without the question being asked. True is
  // returned only after the invoice has been deleted.
  if (!row || !AskYesNo(QStringLiteral("Biztos benne, hogy törli a bejövő számlát?"))) {
    vsList->setFocus();
    return false;
  }
  if (!FHandler.IncomingInvoice().DeleteIncomingInvoice(IntAt(row, ic::kId))) {
    ShowErrorMessage(QStringLiteral("Hiba történt a számla törlése közben!"));
    return false;
  }
  // The row pointer is no longer valid after this, which is why the id was read from it before.
  Reload();
  ShowInfoMessage(QStringLiteral("A számla törlésre került."));
  return true;
}

void TBejovoListaForm::LocateInvoice(const QString& number) {
  // An active search could hide the wanted row. The date and approval filters stay as they are, so
  // the invoice must fall within them to be found.
  if (!pSearch->isHidden()) ClearSearch();
  FLocateNumber = number;
  {
    // The load below (or a new window's first load) is the one that finds it.
    const QSignalBlocker quiet(chkShowDeleted);
    // A settled invoice is loaded only with this box ticked.
    chkShowDeleted->setChecked(true);
  }
  if (!FLoaded) return;
  Reload();
  RecomputeAgeing();
}

// --- row actions ------------------------------------------------------------------------------

void TBejovoListaForm::pmListPopup() {
  // The caption names what a click will do, so it is set from the focused row each time the menu
  // opens.
  const TMySQLRow* row = FocusedRow();
  miInvEnable->setText(row && IntAt(row, ic::kApproved) == 1 ? QStringLiteral("Engedély visszavonása")
                                                             : QStringLiteral("Engedélyezés"));
}

void TBejovoListaForm::miInvEnableClick() {
  const TMySQLRow* row = FocusedRow();
  if (!row) return;
  const int id = IntAt(row, ic::kId);
  // Turns the state round: an approved row (1) gets 0, anything else gets 1.
  if (FHandler.IncomingInvoice().ApproveIncomingInvoice(id, IntAt(row, ic::kApproved) == 1 ? 0 : 1)) {
    ShowInfoMessage(QStringLiteral("A sikeres módosítás!"));
    // The session may have no such value; the log entry is then written with an empty user.
    const TSettingElement* user = FHandler.Settings().GetSessionValue(QStringLiteral("UserID"));
    FHandler.WriteAppLog(QStringLiteral("Bejövő számla engedélyezve, ID: ") + QString::number(id) +
                             QStringLiteral(", user: ") + (user ? user->AsString() : QString()),
                         kOperation);
  } else {
    ShowInfoMessage(QStringLiteral("A számla engedélyezése sikertelen!"));
  }
  Reload();
}

void TBejovoListaForm::miKiegyenlitClick() {
  const TMySQLRow* row = FocusedRow();
  if (!row) return;
  // The id and the paid sum are copied out here; after the dialog has run, only the id is used and
  // the row is not touched again.
  const int id = IntAt(row, ic::kId);
  const qint64 paid = Forints(row, ic::kPaidIn);
  TfrmBefizBejovo dialog(FHandler.IncomingInvoice(), &FHandler.Settings(),
                         MainForm() ? static_cast<QWidget*>(MainForm()) : this);
  // A copy of the dialog's model: the settings below reach the dialog only through LoadModel, so
  // they must all be made before it.
  TPaymentDialogModel model = dialog.Model();
  model.SetTitle(QStringLiteral("Számla kiegyenlítés"), kWindowTextColour, kWindowFaceColour);
  model.FOkCaption = QStringLiteral("Ki-/befizetés!");
  model.ShowPayMode(true);
  model.FClientName = TextAt(row, ic::kClientName);
  model.FClientAddr1 = TextAt(row, ic::kClientAddr1);
  model.FClientAddr2 = TextAt(row, ic::kClientAddr2);
  model.FInvoiceNumberText = TextAt(row, ic::kNumber);
  model.FSumText = QString::number(Forints(row, ic::kSum)) + kFt;
  model.FPaidText = QString::number(paid) + kFt;
  // Offers the whole open debt. With 127000 gross and 27000 paid the field starts at 100000, and
  // the limit set below for the other direction is -27000, so no more can be taken back than has
  // been paid.
  model.FAmountText = QString::number(OpenDebt(row));
  model.SetMaxPayIn(kNoPayInLimit);
  model.SetMaxPayOut(int(-paid));
  model.FAutoCashVoucher = true;
  dialog.LoadModel(model);
  dialog.SetInvoice(id);
  if (FExecPayment(dialog)) {
    // A fresh copy, passed to SaveModel before the amount, date and comment are read from it.
    TPaymentDialogModel entries = dialog.Model();
    dialog.SaveModel(entries);
    TIncomingPayment payment;
    payment.invoiceId = id;
    payment.amount = entries.Amount();
    payment.date = entries.FDate;
    payment.comment = entries.FComment;
    // A cash voucher is asked for only if all three hold: the tag is above 0, the payment mode is
    // cash and no document number was entered. A number typed in means the voucher already exists
    // on paper or elsewhere, so none is made.
    payment.cashVoucher = entries.FDocumentNumberTag > 0 && entries.FPayModeIndex == kListCash &&
                          entries.FDocumentNumber.isEmpty();
    int voucher = 0;
    if (!TIncomingPayments(FHandler.DataContext(), FHandler.IncomingInvoice()).Pay(payment, voucher)) {
      // Nothing of it was kept: the operator must not take it as paid.
      ShowErrorLines({QStringLiteral("A kifizetés rögzítése nem sikerült, semmi sem változott!"),
                      FHandler.LastError()});
    } else {
      // The number stays 0 when no voucher was made, and nothing is printed then.
      if (voucher > 0) PrintVoucher(voucher);
      ShowInfoMessage(QStringLiteral("A befizetést a rendszer rögzítette!"));
    }
  }
  // Runs after a cancelled or failed payment too, so the list shows what the database holds in
  // each case.
  LoadList();
}

bool TBejovoListaForm::PrintVoucher(int voucherId) {
  return PrintCashDocument(FHandler, voucherId, QStringLiteral("NYUGTA_KI"));
}

// --- the invoice window ------------------------------------------------------------------------

namespace {
std::function<void()> ReloadWhenClosed(TBejovoListaForm* list) {
  // The invoice window may be closed after the list is gone. QPointer turns null when the list is
  // destroyed, and the callback then does nothing.
  QPointer<TBejovoListaForm> guard(list);
  return [guard] {
    if (guard) guard->RefreshAfterInvoiceWindow();
  };
}
}  // namespace

void TBejovoListaForm::OpenInvoiceWindow(TMySQLRow* row) {
  // The callbacks in FInvoiceWindow may be unset, and calling an empty function would throw. The
  // row is passed by reference, so it must not be null.
  if (row && FInvoiceWindow.show) FInvoiceWindow.show(*row, ReloadWhenClosed(this));
}

void TBejovoListaForm::miNewInvoiceClick() {
  // A null row starts a blank invoice; miUjSzamlaClick passes the focused row to the same callback
  // as the basis of the new one.
  if (FInvoiceWindow.record) FInvoiceWindow.record(nullptr, ReloadWhenClosed(this));
}

void TBejovoListaForm::miUjSzamlaClick() {
  const TMySQLRow* row = FocusedRow();
  if (row && FInvoiceWindow.record) FInvoiceWindow.record(row, ReloadWhenClosed(this));
}

// --- the CSV file ----------------------------------------------------------------------------------

QString TBejovoListaForm::CsvText() const {
  const QAbstractItemModel* model = vsList->model();
  QStringList captions;
  for (int column = 1; column < cColumnCount; ++column)
    captions << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  QString text = captions.join(u';') + kBreak;
  // Every loaded row, hidden ones too, in the list's order.
  std::vector<TMySQLRow*> rows;
  // Sorts a list of pointers, so the order of FRows itself does not change.
  for (const auto& row : FRows) rows.push_back(row.get());
  const QHeaderView* header = vsList->header();
  const int column = header->sortIndicatorSection();
  const bool descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
  // CompareRows is not a const method although it only reads the rows and the ageing box, hence
  // the cast.
  auto* self = const_cast<TBejovoListaForm*>(this);
  // With the id column or no sort column the rows stay in the order they were loaded.
  if (column > 0)
    std::stable_sort(rows.begin(), rows.end(), [&](TMySQLRow* a, TMySQLRow* b) {
      const int order = self->CompareRows(a, b, column);
      // Descending turns the comparison round instead of reversing the result, so rows that
      // compare equal keep their loaded order in both directions.
      return descending ? order > 0 : order < 0;
    });
  for (const TMySQLRow* row : rows) {
    // A semicolon follows each value, the last one too, whereas the captions have semicolons only
    // between them.
    for (int c = 1; c < cColumnCount; ++c) text += IncomingCsvValue(GetCsvCellText(row, c)) + u';';
    text += kBreak;
  }
  return text;
}

void TBejovoListaForm::btnCSVClick() {
  QString start = ReadUserValue(objectName() + QStringLiteral("_ExportBejovoFolder"));
  if (start.isEmpty()) start = DocumentsFolder();
  QString path = FAskCsvFile(start);
  if (path.isEmpty()) return;
  // Added only when missing, in whatever case: "list" becomes "list.csv", "LIST.CSV" stays.
  if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) path += QStringLiteral(".csv");
  // The text is converted to Windows-1250 here, as one piece, so CsvText can work in Unicode
  // throughout.
  if (!SaveTextFile(path, ToCp1250(CsvText()))) {
    ShowErrorMessage(QStringLiteral("A fájl nem írható: ") + path);
    return;
  }
  ShowInfoMessage(QStringLiteral("Az exportálás befejeződött."));
}

// --- the transfer files ---------------------------------------------------------------------------

void TBejovoListaForm::btnSberClick() {
  // The checks run from the cheapest to the ones that need the user: an approved row, a default
  // account in the settings, the choice of account, its format, the folder. Stopping at any of
  // them leaves no file written.
  if (hasEngedelyezett() == 0) {
    ShowWarningMessage(QStringLiteral("Nincs engedélyezett számla a listában!"));
    return;
  }
  if (FHandler.Settings().GetSetting(QStringLiteral("default_bejovo_adatok")).AsString().isEmpty()) {
    ShowWarningMessage(QStringLiteral("Nincs kiválasztva számlaszám, a bejövő számlák kiegyenlítéséhez! Pótolja! "
                                      "(Beállítások/Bejövő számlák fül)"));
    return;
  }
  TChooseBejovoSzamla chooser(FHandler.IncomingInvoice(), this);
  if (!FExecChooser(chooser)) return;
  // Filled by position, and all five fields are texts: two swapped values would still compile and
  // put the wrong account into the files.
  const TTransferOwnAccount own{chooser.GetName(), chooser.GetBankAccount(), chooser.GetIBAN(), chooser.GetSWIFT(),
                                chooser.GetAddress()};
  // Refused before the folder is asked for: no file is written with it.
  const QString refusal = OwnAccountRefusal(own);
  if (!refusal.isEmpty()) {
    ShowErrorMessage(refusal);
    return;
  }
  const QString folder = FAskFolder(DocumentsFolder());
  if (folder.isEmpty()) return;
  buildUNG(own, folder);
}

void TBejovoListaForm::buildUNG(const TTransferOwnAccount& own, const QString& folder) {
  // BuildTransferFiles requires an account that has passed this check, so it is made here as well,
  // whoever the caller is.
  const QString refusal = OwnAccountRefusal(own);
  if (!refusal.isEmpty()) {
    ShowErrorMessage(refusal);
    return;
  }
  QList<TTransferRow> rows;
  // Unapproved rows are passed on too, with approved false, so that each gets its warning. Of
  // three rows with the second unapproved, the first becomes 00000001.UNG and the third
  // 00000002.UNG. The fields go by position, gross before paid.
  for (const TMySQLRow* row : VisibleRows())
    rows << TTransferRow{TextAt(row, ic::kClientName), TextAt(row, ic::kClientAddr1), TextAt(row, ic::kSupplierAccount),
                         TextAt(row, ic::kNumber),     Forints(row, ic::kSum),        Forints(row, ic::kPaidIn),
                         IntAt(row, ic::kApproved) == 1};
  TSystemSettings& settings = FHandler.Settings();
  // A missing company value gives an empty name rather than a null access.
  const TSettingElement* company = settings.GetCompanyValue(QStringLiteral("CompanyName"));
  const TTransferRun run = BuildTransferFiles(own, rows, company ? company->AsString() : QString(),
                                              settings.GetSetting(QStringLiteral("SzolgCim1")).AsString(), FNow().date());
  for (const QString& warning : run.warnings) ShowWarningMessage(warning);
  // One file that cannot be written does not stop the others. The failed names are collected and
  // shown together, and the files already written stay in the folder.
  QStringList failed;
  for (const TTransferFile& file : run.files)
    if (!SaveTextFile(QDir(folder).filePath(file.fileName), file.content)) failed << file.fileName;
  if (!failed.isEmpty()) {
    ShowErrorMessage(QStringLiteral("A következő fájlok nem írhatók a választott mappába: ") + failed.join(QStringLiteral(", ")));
    return;
  }
  ShowInfoMessage(QStringLiteral("Az exportálás befejeződött."));
}

}  // namespace ledvik
