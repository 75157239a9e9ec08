/*
 * Shows a window of notices on three tabs: clients whose restriction can be lifted because their
 * debt is settled, overdue contracts that can be restricted or given more time, and a news text.
 * Showing a tab loads its data afresh. Both lists run on one mechanism: rows live in a model, a
 * sorting proxy feeds the view, and ticks are kept beside them as a set of row pointers. A button
 * collects the ticked rows, asks for confirmation, passes the change to the restriction data,
 * reports and logs the outcome, then reloads. Reloading destroys the rows, so the ticks go with
 * them.
 */
#include "accounts/NotificationsForm.h"

#include <QAction>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

#include "accounts/AccountsWindows.h"
#include "accounts/FolyoSzamlakForm.h"
#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/ProgramLogs.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/Vocabulary.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/clients/RestrictionData.h"
#include "ui/CellLines.h"
#include "ui/MainForm.h"
#include "ui/RowList.h"
#include "ui/VclCompat.h"

namespace ledvik {

namespace {

// The one window that NotificationsForm() hands out. It is set on construction and cleared on
// close or destruction, each time only if it still points at the window concerned, so an old
// window going away cannot wipe out a newer one.
TNotificationsForm* g_notifications = nullptr;

// Cell texts are joined with this break and the delegate counts the same break to find the row
// height, so the two uses must stay equal.
const QString kBreak = QStringLiteral("\r\n");
constexpr int kOperationLog = 2;

// Settled list: the columns of LoadRestrictedLocationsWithoutDebt.
enum SettledField : int {
  // The values are positions in the loaded row, so their order must follow the column order of the
  // load. Inserting a name in the middle shifts every later field.
  sContract = 0, sAddress, sPayer, sClientName, sClientCity, sClientAddress, sPayerName, sPayerCity, sPayerAddress,
  sClientId, sPayerId, sStatus
};
// Limiting list: the columns of LoadOverdueLocations.
enum LimitingField : int {
  // This order differs from the settled list's: the contract number is field 1 here and field 0
  // there, so the two enums cannot be swapped when reading a row.
  lDebt = 0, lContract, lUserName, lDue, lLocationId, lName, lCity, lAddress, lInvoices, lClientId
};

// The news is read, never browsed: no link is followed and no picture or
// style sheet is fetched, from the network or from a file.
class TClosedBrowser : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Cells of several lines, 13 pixels apart and 8 from the fill's left edge;
// the first column's fill starts right of its check box.
class TNoticeCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Paints the whole cell itself without calling the base paint, which is why the check box has to
  // be drawn here too. The painter's state is saved and restored because the pen is changed and
  // the painter is shared with the other cells.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    painter->save();
    QRect fill = option.rect;
    // Leaves 20 pixels for the check box, so the selection colour and the text both begin to its
    // right.
    if (index.column() == 0) fill.setLeft(fill.left() + 20);
    painter->fillRect(fill, option.state & QStyle::State_Selected ? VclColor(clSkyBlue) : QColor(Qt::white));
    if (index.column() == 0 && (opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
      QStyleOptionViewItem check = opt;
      // The style is asked where the indicator belongs, so that the drawn box lies where the base
      // delegate, which still handles the clicks, expects it.
      check.rect = opt.widget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
      check.state = check.state & ~QStyle::State_HasFocus;
      // The primitive reads its mark from the On and Off state flags, not from checkState, so the
      // tick has to be translated.
      check.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
      opt.widget->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, opt.widget);
    }
    painter->setPen(Qt::black);
    DrawCellLines(painter, fill, index.data(Qt::DisplayRole).toString());
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A text has one line more than it has breaks, and at least three are reserved: three lines
    // give 3 * 13 + 6 = 45 pixels, four give 58. The output of SplitIntoThreeLines ends in a
    // break, so a full three-line invoice list counts as four.
    const int lines = int(index.data(Qt::DisplayRole).toString().count(kBreak)) + 1;
    return {QStyledItemDelegate::sizeHint(option, index).width(), qMax(3, lines) * 13 + 6};
  }
};

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QFrame* Block(QWidget* parent, const char* name, const QColor& colour) {
  auto* block = new QFrame(parent);
  block->setObjectName(QString::fromLatin1(name));
  // Without this a child frame does not paint its own background and the palette colour set below
  // would not show.
  block->setAutoFillBackground(true);
  QPalette p = block->palette();
  p.setColor(QPalette::Window, colour);
  block->setPalette(p);
  return block;
}

// A column that shows one field of the row as it stands.
TListColumn Field(const QString& caption, int field, int width) {
  // The field number is captured by value because the column keeps the function long after this
  // call has returned.
  return {caption, -1, [field](const TMySQLRow& r) { return TextAt(&r, field); }, TSortKind::Text, width};
}

// Name, city and address on three lines.
QString Lines(const TMySQLRow& r, int name, int city, int address) {
  return TextAt(&r, name) + kBreak + TextAt(&r, city) + kBreak + TextAt(&r, address);
}

// A non-zero payer field means someone else pays, and then the payer's id counts instead of the
// client's. The first column of SettledColumns makes the same test; change both together, or a
// double click opens a client other than the one shown.
int SettledClient(const TMySQLRow* r) { return IntAt(r, sPayer) != 0 ? IntAt(r, sPayerId) : IntAt(r, sClientId); }

// The first column chooses between two blocks of name, city and address by the payer field, so
// each row shows the party that pays.
TColumnTable SettledColumns() {
  return {{QStringLiteral("Ügyfél neve, címe"), -1,
           [](const TMySQLRow& r) {
             return IntAt(&r, sPayer) != 0 ? Lines(r, sPayerName, sPayerCity, sPayerAddress)
                                           : Lines(r, sClientName, sClientCity, sClientAddress);
           },
           TSortKind::Text, 220},
          Field(QStringLiteral("Szerződés száma"), sContract, 220),
          Field(QStringLiteral("Telepítés címe"), sAddress, 130),
          {QStringLiteral("Státusz"), -1, [](const TMySQLRow& r) { return LocationStatusName(TextAt(&r, sStatus)); },
           TSortKind::Text, 130}};
}

// The debt gets " Ft" appended for display and is therefore marked as an amount for sorting; as
// plain text, 900 would come after 1000.
TColumnTable LimitingColumns() {
  return {Field(QStringLiteral("Szerződés száma"), lContract, 220),
          {QStringLiteral("Ügyfél adatai"), -1, [](const TMySQLRow& r) { return Lines(r, lName, lCity, lAddress); },
           TSortKind::Text, 220},
          Field(QStringLiteral("Felhasználónév"), lUserName, 130),
          {QStringLiteral("Tartozás"), -1, [](const TMySQLRow& r) { return TextAt(&r, lDebt) + QStringLiteral(" Ft"); },
           TSortKind::Amount, 130},
          {QStringLiteral("Fizetési határidő"), -1, [](const TMySQLRow& r) { return DateToDisplay(DateAt(&r, lDue)); },
           TSortKind::Text, 130},
          {QStringLiteral("Érintett számlák"), -1,
           [](const TMySQLRow& r) { return SplitIntoThreeLines(TextAt(&r, lInvoices)); }, TSortKind::Text, 130}};
}

// A partial success takes the failure branch as well: log and message then both name the contracts
// that failed, and the failure text is expected to introduce that list. The log entry is written
// before the message is shown.
void ReportAction(bool allDone, const QString& logText, const QStringList& failed, const QString& success,
                  const QString& failure) {
  if (allDone) {
    AddAppLog(logText, kOperationLog);
    ShowInfoMessage(success);
    return;
  }
  AddAppLog(logText + QStringLiteral(", failed: ") + failed.join(QStringLiteral(", ")), kOperationLog);
  ShowErrorMessage(failure + kBreak + failed.join(QStringLiteral(", ")));
}

}  // namespace

TNotificationsForm* NotificationsForm() { return g_notifications; }

// Spreads a comma-separated list over at most three lines. Each line takes n / 3 + 1 items, which
// is more than a third, so a fourth line cannot arise: 7 items give 3, 3 and 1, while 3 items give
// 2 and 1. Every line ends in a break, the last one too; an empty list gives an empty text.
QString SplitIntoThreeLines(const QString& commaText) {
  const QStringList items = SplitCommaText(commaText);
  if (items.isEmpty()) return QString();
  const int perLine = int(items.size()) / 3 + 1;
  QString lines;
  for (int at = 0; at < items.size(); at += perLine) lines += JoinCommaText(items.mid(at, perLine)) + kBreak;
  return lines;
}

QString RestrictionOperationText(int workMode, int todo, int suspendBilling) {
  if (workMode == 0) return QStringLiteral("-");
  QString text;
  switch (todo) {
    case 1: text = QStringLiteral("Fizetési felszólíás - türelmi idő"); break;
    case 2: text = QStringLiteral("Fizetési felszólítás - azonnal"); break;
    case 3: text = QStringLiteral("Kikapcsolás"); break;
    default: return QStringLiteral("-");
  }
  if (suspendBilling == 1) text += QStringLiteral(", számlázás felfüggesztése");
  return text;
}

TNotificationsForm::TNotificationsForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("NotificationsForm"), parent), FHandler(handler) {
  g_notifications = this;
  setWindowTitle(QStringLiteral("Értesítések"));
  resize(830, 602);
  // The main window is looked up when a row is opened, not now. If it or the accounts window is
  // missing, the double click does nothing.
  FOpenClient = [](int clientId) {
    TMainForm* main = MainForm();
    if (!main) return;
    if (TFolyoSzamlakForm* accounts = ShowAccountsWindow(*main)) accounts->OpenClient(clientId);
  };
  // The cast is unchecked: it relies on the base form having installed a vertical box layout.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);

  tsNoticed = new QWidget(PageControl1);
  tsNoticed->setObjectName(QStringLiteral("tsNoticed"));
  auto* noticed = new QVBoxLayout(tsNoticed);
  vstNoticed = MakeList(tsNoticed, "vstNoticed", FSettled, SettledColumns());
  noticed->addWidget(vstNoticed, 1);
  btnReActivate = Button(tsNoticed, "btnReActivate",
                         QStringLiteral("Kijelölt szerződések \"Bekapcsolt\" állapotba, számlázás felfüggesztés "
                                        "megszüntetése"));
  noticed->addWidget(btnReActivate, 0, Qt::AlignRight);
  PageControl1->addTab(tsNoticed, QStringLiteral("   Tartozásukat rendezők   "));

  tsLimiting = new QWidget(PageControl1);
  tsLimiting->setObjectName(QStringLiteral("tsLimiting"));
  auto* limiting = new QVBoxLayout(tsLimiting);
  // This label is more than a notice: LoadLimitingList reads whether it is hidden to decide
  // whether to load at all.
  Label2 = new QLabel(QStringLiteral("Manuális korlátozás inaktív."), tsLimiting);
  Label2->setObjectName(QStringLiteral("Label2"));
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  limiting->addWidget(Label2);
  vstLimiting = MakeList(tsLimiting, "vstLimiting", FLimiting, LimitingColumns());
  limiting->addWidget(vstLimiting, 1);
  // The bottom panel: the operation, then the lime block (patience) and,
  // 20 pixels to its right, the maroon block (restriction) 10 from the edge.
  auto* controls = new QWidget(tsLimiting);
  controls->setObjectName(QStringLiteral("pnlControls2"));
  auto* bottom = new QHBoxLayout(controls);
  bottom->setContentsMargins(0, 4, 10, 4);
  bottom->setSpacing(0);
  bottom->addWidget(new QLabel(QStringLiteral("Művelet: "), controls));
  lOperation = new QLabel(QStringLiteral("-"), controls);
  lOperation->setObjectName(QStringLiteral("lOperation"));
  lOperation->setFont(bold);
  bottom->addWidget(lOperation);
  bottom->addStretch(1);
  QFrame* lime = Block(controls, "pnlWaiting", QColor(0, 255, 0));
  auto* limeLayout = new QHBoxLayout(lime);
  limeLayout->setContentsMargins(10, 6, 10, 6);
  dtpWaiting = new QDateEdit(lime);
  dtpWaiting->setObjectName(QStringLiteral("dtpWaiting"));
  dtpWaiting->setCalendarPopup(true);
  dtpWaiting->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
  btnWaiting = Button(lime, "btnWaiting",
                      QStringLiteral("Kijelölt szerződések korlátozásának felfüggesztése a megadott időpontig"));
  limeLayout->addWidget(dtpWaiting);
  limeLayout->addSpacing(6);
  limeLayout->addWidget(btnWaiting);
  bottom->addWidget(lime);
  bottom->addSpacing(20);
  QFrame* maroon = Block(controls, "pnlLimiting", QColor(128, 0, 0));
  auto* maroonLayout = new QHBoxLayout(maroon);
  maroonLayout->setContentsMargins(10, 6, 10, 6);
  btnLimiting = Button(maroon, "btnLimiting", QStringLiteral("Kijelölt szerződések korlátozása"));
  maroonLayout->addWidget(btnLimiting, 0, Qt::AlignCenter);
  bottom->addWidget(maroon);
  limiting->addWidget(controls);
  PageControl1->addTab(tsLimiting, QStringLiteral("Korlátozandó ügyfelek"));

  tsNews = new QWidget(PageControl1);
  tsNews->setObjectName(QStringLiteral("tsNews"));
  auto* news = new QVBoxLayout(tsNews);
  WebBrowser1 = new TClosedBrowser(tsNews);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  // Clicks on links are ignored altogether: the browser neither navigates by itself nor hands
  // external addresses to the desktop.
  WebBrowser1->setOpenLinks(false);
  WebBrowser1->setOpenExternalLinks(false);
  news->addWidget(WebBrowser1, 1);
  PageControl1->addTab(tsNews, QStringLiteral("   Hírek   "));

  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  // Escape closes the window while the focus is in it or in any of its children, so it works from
  // inside the lists too.
  escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(escape);
  connect(escape, &QAction::triggered, this, &QWidget::close);
  connect(btnReActivate, &QPushButton::clicked, this, &TNotificationsForm::btnReActivateClick);
  connect(btnLimiting, &QPushButton::clicked, this, &TNotificationsForm::btnLimitingClick);
  connect(btnWaiting, &QPushButton::clicked, this, &TNotificationsForm::btnWaitingClick);
  // Connected after the tabs are added: adding the first tab already makes it current and emits
  // this signal, which would start a load in the middle of construction.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
    QWidget* page = PageControl1->currentWidget();
    if (page == tsNoticed) tsNoticedShow();
    else if (page == tsLimiting) tsLimitingShow();
    else if (page == tsNews) tsNewsShow();
  });
}

TNotificationsForm::~TNotificationsForm() {
  // FormClose may have cleared the pointer already, or another window may have taken it over; in
  // both cases it is left alone.
  if (g_notifications == this) g_notifications = nullptr;
  // The views read the models, which are members and go before the children.
  delete PageControl1;
}

QTreeView* TNotificationsForm::MakeList(QWidget* page, const char* name, TTickList& rows, TColumnTable columns) {
  // The hooks below hold a reference to rows, so the list must be a member that outlives its view,
  // not a temporary. The tick marks are not part of the row data; they exist only in rows.ticked.
  rows.model.SetColumns(std::move(columns));
  // The first column carries a check mark the operator ticks.
  TRowTableModel::THooks hooks;
  hooks.cellData = [&rows](TMySQLRow* row, int column, int role) -> QVariant {
    if (column != 0 || role != Qt::CheckStateRole) return {};
    // A row is ticked when its pointer is in the set, so the mark stays with the row however the
    // proxy sorts it.
    return rows.ticked.contains(row) ? Qt::Checked : Qt::Unchecked;
  };
  hooks.flags = [](TMySQLRow*, int column) { return column == 0 ? Qt::ItemIsUserCheckable : Qt::NoItemFlags; };
  hooks.setCellData = [&rows](TMySQLRow* row, int column, const QVariant& value, int role) {
    if (column != 0 || role != Qt::CheckStateRole) return false;
    // Any value other than Checked removes the tick. Returning true tells the model that the edit
    // was taken.
    if (value.toInt() == Qt::Checked) rows.ticked.insert(row);
    else rows.ticked.remove(row);
    return true;
  };
  rows.model.SetHooks(hooks);
  auto* list = new QTreeView(page);
  list->setObjectName(QString::fromLatin1(name));
  // The view shows the proxy, so its indexes are sorted positions. They must go through the
  // proxy's RowOf and cannot be used as positions in the model's rows.
  list->setModel(&rows.proxy);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A view does not own its delegate; the list is made its parent so that it is freed with the
  // list.
  list->setItemDelegate(new TNoticeCellDelegate(list));
  // The view's own sorting stays off because HeaderClicked and Show call the proxy's sort. The
  // header still has to be made clickable and to show its indicator by hand.
  list->setSortingEnabled(false);
  list->header()->setSectionsClickable(true);
  list->header()->setSortIndicatorShown(true);
  // The indicator is also where the current order is stored: Show reads it, so the first load
  // comes up sorted by the first column, ascending.
  list->header()->setSortIndicator(0, Qt::AscendingOrder);
  ApplyColumnWidths(list, rows.model);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(list);
  QAction* all = menu->addAction(QStringLiteral("Mind kijelölése"));
  QAction* none = menu->addAction(QStringLiteral("Kijelölések megszüntetése"));
  connect(all, &QAction::triggered, this, [this, list] { SetAllChecked(list, true); });
  connect(none, &QAction::triggered, this, [this, list] { SetAllChecked(list, false); });
  connect(list, &QWidget::customContextMenuRequested, this,
          [list, menu](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
  connect(list->header(), &QHeaderView::sectionClicked, this,
          [this, list](int column) { HeaderClicked(list, column); });
  connect(list, &QTreeView::doubleClicked, this, [this, list] { OpenClientOf(list); });
  return list;
}

TNotificationsForm::TTickList& TNotificationsForm::ListOf(QTreeView* view) {
  // Any view other than vstNoticed is taken to be the limiting list, so a third list would need
  // its own case here.
  return view == vstNoticed ? FSettled : FLimiting;
}

void TNotificationsForm::Clear(QTreeView* view) {
  TTickList& list = ListOf(view);
  // The ticks are raw pointers to rows the model owns. They go together with the rows; a leftover
  // pointer could match a new row allocated at the same address and tick it unasked.
  list.ticked.clear();
  list.model.Rows().clear();
  list.model.Reset();
}

void TNotificationsForm::Show(QTreeView* view) {
  // Called after the rows have been filled directly. The reset makes the model's readers notice
  // them, and sorting by the header's indicator keeps the operator's chosen order across reloads.
  TTickList& list = ListOf(view);
  list.model.Reset();
  list.proxy.sort(view->header()->sortIndicatorSection(), view->header()->sortIndicatorOrder());
}

void TNotificationsForm::HeaderClicked(QTreeView* list, int column) {
  QHeaderView* header = list->header();
  const Qt::SortOrder order = header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder
                                  ? Qt::DescendingOrder
                                  : Qt::AscendingOrder;
  header->setSortIndicator(column, order);
  // Header and proxy get the same column and order; if they differed, the next Show would re-sort
  // the list by the header's values.
  ListOf(list).proxy.sort(column, order);
}

int TNotificationsForm::IntSetting(const char* key) const {
  return FHandler.Settings().GetSetting(QString::fromLatin1(key)).AsInteger();
}

// --- showing ------------------------------------------------------------------------------

void TNotificationsForm::FormShow() {
  TAncientNormalForm::FormShow();
  // With the signal blocked, switching back to the first tab does not load the list, and the call
  // below does it exactly once. That call is needed anyway, since no signal comes when the first
  // tab is already current.
  PageControl1->blockSignals(true);
  PageControl1->setCurrentWidget(tsNoticed);
  PageControl1->blockSignals(false);
  tsNoticedShow();
}

// Empties both lists and gives up the global pointer, so NotificationsForm() returns null from
// closing on, even while the object still exists.
void TNotificationsForm::FormClose() {
  TAncientNormalForm::FormClose();
  Clear(vstNoticed);
  Clear(vstLimiting);
  if (g_notifications == this) g_notifications = nullptr;
}

void TNotificationsForm::tsNoticedShow() {
  LoadSettledList();
  // Reactivation is offered only while the isp_name_id setting is 0; the list itself is loaded
  // either way.
  btnReActivate->setEnabled(IntSetting("isp_name_id") == 0);
}

void TNotificationsForm::LoadSettledList() {
  // Clearing comes before the settings check, so switching the notices off leaves an empty list
  // instead of the previous rows.
  Clear(vstNoticed);
  if (FHandler.Settings().GetSetting(QStringLiteral("disable_ledvik_notice")).AsBoolean()) return;
  if (!FHandler.RestrictionData().LoadRestrictedLocationsWithoutDebt(&FSettled.model.Rows())) {
    Log(QStringLiteral("Loading the settled restrictions failed: ") + FHandler.LastError());
    // A failed load may have added some rows already; they are dropped so that a partial list is
    // not taken for a complete one.
    FSettled.model.Rows().clear();
  }
  Show(vstNoticed);
}

void TNotificationsForm::tsLimitingShow() {
  const int workMode = IntSetting("notice_outdate_workmode");
  const int todo = IntSetting("notice_outdate_todo");
  // The notice shows unless both settings are non-zero. This has to precede LoadLimitingList,
  // which skips loading while the label is not hidden.
  Label2->setVisible(!(workMode != 0 && todo != 0));
  lOperation->setText(RestrictionOperationText(workMode, todo, IntSetting("notice_outdate_inv")));
  LoadLimitingList();
  const bool allowed = InvoicingRightLevel() == 2 && workMode == 1 && todo >= 1 && IntSetting("isp_name_id") == 0;
  for (QWidget* w : std::initializer_list<QWidget*>{btnLimiting, btnWaiting, dtpWaiting}) w->setEnabled(allowed);
  // Each visit to the tab proposes a week from today, replacing a date picked earlier; on 1 March
  // it offers 8 March. The reload after an action does not come through here and keeps the date.
  dtpWaiting->setDate(QDate::currentDate().addDays(7));
}

void TNotificationsForm::LoadLimitingList() {
  Clear(vstLimiting);
  // isHidden tells whether the label itself was hidden. isVisible would not do, as it is also
  // false whenever the tab or the window is not on screen.
  if (FHandler.Settings().GetSetting(QStringLiteral("disable_ledvik_notice")).AsBoolean() || !Label2->isHidden())
    return;
  if (!FHandler.RestrictionData().LoadOverdueLocations(&FLimiting.model.Rows())) {
    Log(QStringLiteral("Loading the overdue contracts failed: ") + FHandler.LastError());
    FLimiting.model.Rows().clear();
  }
  Show(vstLimiting);
}

void TNotificationsForm::tsNewsShow() {
  QString html;
  if (!FHandler.RestrictionData().LoadNewsText(html)) {
    Log(QStringLiteral("Loading the news failed: ") + FHandler.LastError());
    // After a failure the page is shown blank, so neither half-read text nor the earlier news
    // remains.
    html.clear();
  }
  ShowHtml(html);
}

void TNotificationsForm::ShowHtml(const QString& html) {
  WebBrowser1->setHtml(html);
  // With the focus in the browser the keyboard scrolls the news at once.
  WebBrowser1->setFocus();
}

// --- the lists --------------------------------------------------------------------------------

QList<int> TNotificationsForm::TickedRows(QTreeView* list) {
  // Returns positions in the model's rows, in load order whatever the sorting on screen. They hold
  // only until the list is loaded again.
  const TTickList& rows = ListOf(list);
  QList<int> ticked;
  for (int i = 0; i < int(rows.model.Rows().size()); ++i)
    if (rows.ticked.contains(rows.model.Rows()[size_t(i)].get())) ticked << i;
  return ticked;
}

void TNotificationsForm::SetAllChecked(QTreeView* list, bool checked) {
  TTickList& rows = ListOf(list);
  // Starting from an empty set makes unticking need nothing more, and ticking then adds each row
  // of the model.
  rows.ticked.clear();
  if (checked)
    for (const auto& row : rows.model.Rows()) rows.ticked.insert(row.get());
  // The set is changed behind the model's back, so no change signal reaches the view and it must
  // be told to repaint.
  list->viewport()->update();
}

int TNotificationsForm::SettledRowClient(int index) const {
  // The index is a position in the model's rows, not on screen, and it is not checked; the caller
  // must pass one that exists.
  return SettledClient(FSettled.model.Rows()[size_t(index)].get());
}

void TNotificationsForm::OpenClientOf(QTreeView* list) {
  // Without a current row there is nothing to open, and the call ends quietly. Otherwise the
  // settled list yields the paying party, the limiting list its own client field.
  const TMySQLRow* row = ListOf(list).proxy.RowOf(list->currentIndex());
  if (!row || !FOpenClient) return;
  FOpenClient(list == vstNoticed ? SettledClient(row) : IntAt(row, lClientId));
}

// --- actions ------------------------------------------------------------------------------------

void TNotificationsForm::btnReActivateClick() {
  QStringList numbers;
  for (int index : TickedRows(vstNoticed)) numbers << TextAt(FSettled.model.Rows()[size_t(index)].get(), sContract);
  // The emptiness test comes first, so nothing is asked when nothing is ticked.
  if (numbers.isEmpty() ||
      !AskYesNo(QStringLiteral("Biztos benne, hogy visszakapcsolja a kijelölt szerződéseket?")))
    return;
  QStringList failed;
  // One call takes all the contract numbers together and fills in the failed ones, unlike the
  // limiting tab, which changes its contracts one at a time by location id.
  const bool done = FHandler.RestrictionData().ReactivateLocations(numbers, &failed);
  ReportAction(done, QStringLiteral("locations reactivated"), failed,
               QStringLiteral("A kijelölt szerződések újra be lettek kapcsolva, a számlázó rendszerben aktiválva "
                              "lettek."),
               QStringLiteral("A következő szerződések visszakapcsolása nem sikerült (a többi újra be lett "
                              "kapcsolva):"));
  // Reloaded after a failure too, because some of the contracts may have been switched back on.
  LoadSettledList();
}

// Applies the change to each row and carries on after a failure, so one bad contract does not hold
// up the rest. It returns the contract numbers that failed; an empty result means complete
// success. The positions must come from the list as it is now loaded, so callers reload only
// afterwards.
QStringList TNotificationsForm::ChangeEach(const QList<int>& rows, const std::function<bool(int locationId)>& change) {
  QStringList failed;
  for (int index : rows) {
    const TMySQLRow* r = FLimiting.model.Rows()[size_t(index)].get();
    if (!change(IntAt(r, lLocationId))) failed << TextAt(r, lContract);
  }
  return failed;
}

void TNotificationsForm::btnLimitingClick() {
  const QList<int> rows = TickedRows(vstLimiting);
  if (rows.isEmpty() || !AskYesNo(QStringLiteral("Biztos benne, hogy korlátozza a kijelölt szerződéseket?"))) return;
  const QStringList failed =
      ChangeEach(rows, [this](int locationId) { return FHandler.RestrictionData().RestrictLocation(locationId); });
  ReportAction(failed.isEmpty(), QStringLiteral("locations limited"), failed,
               QStringLiteral("A kijelölt szerződések korlátozva lettek."),
               QStringLiteral("A következő szerződések korlátozása nem sikerült (a többi korlátozva lett):"));
  // Comes last because it destroys the rows that the collected positions refer to; the failed
  // numbers are copies and are already reported.
  LoadLimitingList();
}

void TNotificationsForm::btnWaitingClick() {
  const QList<int> rows = TickedRows(vstLimiting);
  if (rows.isEmpty()) return;
  // Read once before the question, so the date the operator confirms is the very one applied to
  // each contract.
  const QDate until = dtpWaiting->date();
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy a kijelölt szerződések esetében további türelmi időt szeretne "
                               "alkalmazni? (") +
                until.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("-ig)")))
    return;
  const QStringList failed = ChangeEach(rows, [this, &until](int locationId) {
    // The data layer takes the end of the grace period as a day number, not as a date.
    return FHandler.RestrictionData().ExtendGracePeriod(locationId, DateToDayNumber(until));
  });
  ReportAction(failed.isEmpty(), QStringLiteral("locations patience time added"), failed,
               QStringLiteral("A kijelölt szerződések további türelmi időt kaptak."),
               QStringLiteral("A következő szerződések nem kaptak további türelmi időt (a többi megkapta):"));
  LoadLimitingList();
}

}  // namespace ledvik
