/*
 * Builds and runs the page where cached invoices are looked through, filtered, marked, edited and
 * exported before finalisation. LoadPreviewList fills FModel, FProxy narrows the rows by search
 * text, item filter and package, and TPreviewDelegate paints what is left. FMarked, FComments and
 * FCommentedShown hold plain pointers to rows owned by FModel, so code that replaces or drops rows
 * must bring them up to date. Menu entries hand the focused, marked or visible invoices to
 * TPreviewEdits and then reload one invoice or the whole list. btnNext2Click checks the marked
 * invoices, saves their ids and opens the print page.
 */
#include "invoicing/AutoInvPreviewPage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/Dates.h"
#include "core/InstallConfig.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/ReportTemplateStore.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "data/CachedInvoice.h"
#include "data/DbInvoiceLookups.h"
#include "data/InvoicePrintValues.h"
#include "data/MySQLHandler.h"
#include "data/NetworkData.h"
#include "data/Tetelek.h"
#include "data/admin/MailQueue.h"
#include "data/billing/BillableLocations.h"
#include "data/billing/BillingRun.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/InvoiceCache.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/AutoInvPreview.h"
#include "invoicing/AutoInvPrint.h"
#include "invoicing/AutoInvRun.h"
#include "invoicing/NemVeglegesitettSzamlaListaForm.h"
#include "invoicing/NemjoKeltSzamlaLista.h"
#include "invoicing/PreviewEdits.h"
#include "invoicing/WidgetNames.h"
#include "platform/report/MasterDetail.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "platform_ui/report/ReportPreview.h"
#include "ui/DialogButtons.h"
#include "ui/FileDialogs.h"
#include "ui/FormPlacement.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/KeyEvents.h"
#include "ui/ListHeader.h"
#include "ui/MainForm.h"
#include "ui/PrintProfileForm.h"
#include "ui/ReportPictures.h"
#include "ui/ReportPrinting.h"
#include "ui/SendEmailDialog.h"
#include "ui/UserValues.h"

namespace ledvik {

namespace {
// Fits exactly four text lines as paint lays them out: a top margin of 2 plus 4 * 13 pixels gives
// 54. Changing the line height or the number of lines in paint means changing this too.
constexpr int kRowHeight = 54;

const QColor kSkyBlue(166, 202, 240);
// These three colours serve both the delegate's text and the legend labels under the lists, so a
// change here keeps the two in step.
const QColor kCorrective(102, 102, 255);
const QColor kMultiMonth(27, 112, 224);
const QColor kOverdue(136, 0, 136);

// The rows of the preview list: the mark box, the colours, four lines a cell.
class TPreviewDelegate : public QStyledItemDelegate {
 public:
  explicit TPreviewDelegate(TAutoInvPreviewPage* page) : QStyledItemDelegate(page), FPage(page) {}

  // The width stays the style's own, while the height is fixed. The view uses uniform row heights,
  // so one row's height is applied to the whole list.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }

  // Paints the whole cell itself and does not call the base class, so selection, focus and colours
  // appear only where this code draws them. The painter's state is saved first and restored on
  // both ways out, because pen and font would otherwise leak into the next cell.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TCachedInvoice* v = FPage->InvoiceOf(index);
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, selected ? kSkyBlue : option.palette.color(QPalette::Base));
    const bool flagged = v && IsFlagged(*v);
    // The mark column ends in its own return: it shows a drawn box, and its cell text ("X" or "Y")
    // is never painted.
    if (index.column() == kColMark) {
      const QRect box(r.center().x() - 10, r.center().y() - 10, 20, 20);
      if (v && FPage->IsMarked(v)) {
        const bool focused = option.state & QStyle::State_HasFocus;
        // A flagged invoice keeps its yellow inside the marked box even when the cell has the
        // focus; the highlight is used for unflagged ones only.
        if (flagged)
          p->fillRect(box, Qt::yellow);
        else if (focused)
          p->fillRect(box, option.palette.color(QPalette::Highlight));
        p->setPen(QPen(Qt::red, 2));
        // The box is 20 pixels wide, so its last pixel is at offset 19. Each stroke of the cross
        // runs from offset 4 to offset 15 and leaves the same gap on both sides.
        p->drawLine(box.topLeft() + QPoint(4, 4), box.bottomRight() - QPoint(4, 4));
        p->drawLine(box.topRight() + QPoint(-4, 4), box.bottomLeft() + QPoint(4, -4));
      }
      p->setPen(QPen(Qt::black, 1));
      p->drawRect(box);
      p->restore();
      return;
    }
    // Selection wins over the flag here: a selected flagged row stays blue in its text cells.
    if (flagged && !selected) p->fillRect(r, Qt::yellow);
    QColor colour = Qt::black;
    QFont font = option.font;
    if (v) {
      // Later rules win.
      if (IsCashInvoice(*v)) colour = Qt::darkGreen;
      // This is the one rule that also changes the font. A multi-month invoice of an overdue
      // client therefore ends up in the overdue colour but is still bold.
      if (IsMultiMonth(*v)) {
        colour = kMultiMonth;
        font.setBold(true);
      }
      if (IsCorrective(*v)) colour = kCorrective;
      // The overdue clients come from the page's filter context, filled once per load, so painting
      // a cell runs no query for them.
      if (FPage->FilterContext().overdueClients.contains(v->IntAt(cached_col::kClientId))) colour = kOverdue;
    }
    p->setFont(font);
    p->setPen(colour);
    const QStringList lines = CutCellText(FPage->CellText(index)).split(QStringLiteral("\r\n"));
    const QFontMetrics metrics(font);
    int y = r.top() + 2;
    // Each line gets its own 13 pixel strip and is shortened with an ellipsis to the strip's
    // width. The metrics are built from the final font, since bold text is wider and would be cut
    // in the wrong place otherwise.
    for (const QString& line : lines) {
      const QRect lineRect(r.left() + 8, y, r.width() - 10, 13);
      p->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(line, Qt::ElideRight, lineRect.width()));
      y += 13;
    }
    p->restore();
  }

 private:
  TAutoInvPreviewPage* FPage;
};

const QString kFailed = QStringLiteral("Hiba történt a művelet közben!");

// Contract number (or the invoice's independence) and the payer's or the client's name.
QString InvoiceLine(const TCachedInvoice& v) {
  const QString contract = v.TextAt(cached_col::kContractNumber);
  // A payer id above zero means somebody other than the client pays, and then the payer's name
  // identifies the invoice. LoadComments uses the same rule for the name column.
  const QString name =
      v.IntAt(cached_col::kPayer) > 0 ? v.TextAt(cached_col::kPayerName) : v.TextAt(cached_col::kClientName);
  return (contract.isEmpty() ? QStringLiteral("szerződéstől független számla") : contract) + QStringLiteral(", ") + name;
}

QString ClientLine(const TCachedInvoice& v) {
  return v.TextAt(cached_col::kClientName) + QStringLiteral(" (") + v.TextAt(cached_col::kClientCity) + u')';
}
}  // namespace

// Builds the widgets and connects them but loads no invoices; the list stays empty until
// LoadPreviewList runs. The form and the handler are kept as references, so both must outlive the
// page. Several steps below depend on their order: menus before the entries placed around them,
// models before the selection signals taken from the views.
TAutoInvPreviewPage::TAutoInvPreviewPage(TAutoInvForm& form, TMySQLHandler& handler, TAutoInvStornoPane* storno)
    : FForm(form), FHandler(handler), FStornoPane(storno) {
  setObjectName(QStringLiteral("tsView"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Generálta:"), this));
  cbUser = Named(new QComboBox(this), "cbUser");
  cbUser->setMinimumWidth(220);
  top->addWidget(cbUser);
  btnReload = NamedButton(this, "btnReload", QStringLiteral("↻"));
  btnReload->setToolTip(QStringLiteral("Lista újratöltése"));
  top->addWidget(btnReload);
  chkEgyenlegek = Named(new QCheckBox(QStringLiteral("Egyenlegek betöltése"), this), "chkEgyenlegek");
  top->addWidget(chkEgyenlegek);
  top->addSpacing(12);
  top->addWidget(new QLabel(QStringLiteral("Szűrés tételekre:"), this));
  cbPackages = Named(new QComboBox(this), "cbPackages");
  cbPackages->setMinimumWidth(200);
  top->addWidget(cbPackages);
  top->addStretch();
  btnDeleteCache = NamedButton(this, "btnDeleteCache", QStringLiteral("Generált számlák törlése"));
  top->addWidget(btnDeleteCache);
  layout->addLayout(top);

  auto* lists = Named(new QTabWidget(this), "pcLists");
  auto* normal = new QWidget;
  auto* normalLayout = new QVBoxLayout(normal);
  normalLayout->setContentsMargins(0, 0, 0, 0);
  vstView = Named(new QTreeView(normal), "vstView");
  vstView->setRootIsDecorated(false);
  vstView->setUniformRowHeights(true);
  vstView->setSelectionMode(QAbstractItemView::SingleSelection);
  vstView->setSelectionBehavior(QAbstractItemView::SelectRows);
  vstView->setAllColumnsShowFocus(true);
  vstView->setItemDelegate(new TPreviewDelegate(this));
  TColumnTable columns;
  for (const QString& caption : PreviewColumnCaptions()) columns.push_back({caption, -1, {}, TSortKind::Text, 80});
  FModel.SetColumns(columns);
  TRowTableModel::THooks hooks;
  // Both the painted text and the search read PreviewCellText with FRowContext, so totals and
  // balances must be in that context before the rows are shown.
  hooks.cellText = [this](TMySQLRow* row, int column) {
    if (column == kColMark) return IsMarked(row) ? QStringLiteral("X") : QStringLiteral("Y");
    return PreviewCellText(static_cast<TCachedInvoice*>(row), column, FRowContext);
  };
  // Compares flag and text together through PreviewLessThan, asking in both directions to turn a
  // yes/no answer into -1, 1 or 0. In the mark column both texts are empty, so only the flags can
  // separate two rows there.
  hooks.compare = [this](TMySQLRow* a, TMySQLRow* b, int column) {
    // The direction is read from the header, not passed in. Whoever sorts must therefore set the
    // sort indicator before calling FProxy.sort, or the comparison works with the previous
    // direction.
    const bool ascending = vstView->header()->sortIndicatorOrder() == Qt::AscendingOrder;
    auto* x = static_cast<TCachedInvoice*>(a);
    auto* y = static_cast<TCachedInvoice*>(b);
    const QString tx = column == kColMark ? QString() : PreviewCellText(x, column, FRowContext);
    const QString ty = column == kColMark ? QString() : PreviewCellText(y, column, FRowContext);
    if (PreviewLessThan(IsFlagged(*x), tx, IsFlagged(*y), ty, ascending)) return -1;
    if (PreviewLessThan(IsFlagged(*y), ty, IsFlagged(*x), tx, ascending)) return 1;
    return 0;
  };
  FModel.SetHooks(hooks);
  TRowTableProxy::THooks proxyHooks;
  // The search text arrives in upper case from SearchText, so each cell is raised to upper case as
  // well. Column 0 is left out, and one matching column is enough.
  proxyHooks.matches = [this](TMySQLRow* row, const QString& upper) {
    for (int c = 1; c < kPreviewColumnCount; ++c)
      if (PreviewCellText(static_cast<TCachedInvoice*>(row), c, FRowContext).toUpper().contains(upper)) return true;
    return false;
  };
  // A row must pass the item filter and the package filter together; package key 0 means that no
  // package is chosen. The hook reads vstFilter, which is created further down in this
  // constructor. That works because the model has no rows before the first load.
  proxyHooks.visible = [this](const QModelIndex& node) {
    const auto* v = static_cast<const TCachedInvoice*>(FModel.RowOf(node));
    if (!v) return true;
    if (!MatchesItemFilter(CurrentFilter(), *v, FFilterContext)) return false;
    const qint64 key = cbPackages->currentData().toLongLong();
    return key == 0 || MatchesPackageFilter(*v, key);
  };
  FProxy.SetHooks(proxyHooks);
  vstView->setModel(&FProxy);
  vstView->header()->setSectionsMovable(true);
  vstView->header()->setFirstSectionMovable(false);
  // The mark column keeps a fixed width and its place at the front, while the user may move the
  // other columns.
  vstView->header()->setSectionResizeMode(kColMark, QHeaderView::Fixed);
  vstView->header()->resizeSection(kColMark, 60);
  // The view's own sorting is not switched on. The indicator is only displayed, and clicks are
  // turned into a sort by vstViewHeaderClick.
  vstView->header()->setSortIndicatorShown(true);
  vstView->header()->setSectionsClickable(true);
  vstView->installEventFilter(this);
  vstView->setContextMenuPolicy(Qt::CustomContextMenu);
  pmView = Named(new QMenu(this), "pmView");
  connect(Named(pmView->addAction(QStringLiteral("Mindet jelöli")), "pmPrintAll"), &QAction::triggered, this,
          &TAutoInvPreviewPage::pmPrintAllClick);
  connect(Named(pmView->addAction(QStringLiteral("Egyiket sem jelöli")), "pmPrintNo"), &QAction::triggered, this,
          &TAutoInvPreviewPage::pmPrintNoClick);
  connect(Named(pmView->addAction(QStringLiteral("Fordított jelölés")), "pmPrintInv"), &QAction::triggered, this,
          &TAutoInvPreviewPage::pmPrintInvClick);
  // Must follow the three mark entries, because it looks up "pmPrintAll" in the menu to place its
  // own entries before it.
  BuildEditActions();
  connect(vstView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmView->popup(vstView->viewport()->mapToGlobal(at)); });
  // A press in the mark column toggles the mark; presses in other columns just move the focus.
  connect(vstView, &QTreeView::pressed, this, [this](const QModelIndex& node) {
    if (node.column() == kColMark) ToggleMark(node);
  });
  connect(vstView->header(), &QHeaderView::sectionClicked, this, &TAutoInvPreviewPage::vstViewHeaderClick);
  normalLayout->addWidget(vstView, 1);
  pSearch = Named(new QWidget(normal), "pSearch");
  auto* searchLayout = new QHBoxLayout(pSearch);
  searchLayout->setContentsMargins(0, 0, 0, 0);
  searchLayout->addWidget(new QLabel(QStringLiteral("Keresés:"), pSearch));
  edSearch = Named(new QLineEdit(pSearch), "edSearch");
  edSearch->setReadOnly(true);
  edSearch->installEventFilter(this);
  searchLayout->addWidget(edSearch, 1);
  pSearch->hide();
  normalLayout->addWidget(pSearch);
  Label15 = Named(new QLabel(normal), "Label15");
  normalLayout->addWidget(Label15);
  lists->addTab(normal, QStringLiteral("Normál számlák"));
  TabSheet3 = normal;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  // The tab widget becomes the parent of the pane passed in, and so owns it from here on.
  lists->addTab(FStornoPane, QStringLiteral("Jóváírók, stornók"));
  // Connected after both tabs are added. Adding the first tab already emits currentChanged, and
  // the handlers use btnNext2, which does not exist yet at this point.
  connect(lists, &QTabWidget::currentChanged, this, [this, lists](int) {
    if (lists->currentWidget() == TabSheet3) TabSheet3Show();
    if (lists->currentWidget() == FStornoPane) TabSheet4Show();
  });
  layout->addWidget(lists, 3);

  auto* lower = Named(new QTabWidget(this), "pcLower");
  vstFilter = Named(new QTreeView, "vstFilter");
  BuildFilterList();
  lower->addTab(vstFilter, QStringLiteral("Szűrés tételekre"));
  auto* commentsPage = new QWidget;
  auto* commentsLayout = new QVBoxLayout(commentsPage);
  commentsLayout->setContentsMargins(0, 0, 0, 0);
  auto* commentsTop = new QHBoxLayout;
  commentsTop->addWidget(new QLabel(QStringLiteral("Megjegyzések:"), commentsPage));
  commentsTop->addStretch();
  btnOnlySelected = NamedButton(commentsPage, "btnOnlySelected", QStringLiteral("Kijelölt számla megjegyzései"));
  btnOnlySelected->setCheckable(true);
  commentsTop->addWidget(btnOnlySelected);
  commentsLayout->addLayout(commentsTop);
  vstComments = Named(new QTreeView(commentsPage), "vstComments");
  BuildCommentList();
  commentsLayout->addWidget(vstComments, 1);
  lower->addTab(commentsPage, QStringLiteral("Számla megjegyzések"));
  layout->addWidget(lower, 2);

  auto* legend = new QHBoxLayout;
  legend->addWidget(new QLabel(QStringLiteral("Jelmagyarázat:"), this));
  // Yellow is shown as a background because in the list it is one too; the other legend colours
  // are text colours.
  const auto mark = [&](const QString& text, const QColor& colour, bool background) {
    auto* l = new QLabel(text, this);
    l->setStyleSheet(background ? QStringLiteral("background-color: %1; padding: 1px 4px;").arg(colour.name())
                                : QStringLiteral("color: %1;").arg(colour.name()));
    legend->addWidget(l);
  };
  mark(QStringLiteral("Készpénzes számla"), Qt::darkGreen, false);
  mark(QStringLiteral("Korrekciós számla"), kCorrective, false);
  mark(QStringLiteral("Több havi számla"), kMultiMonth, false);
  mark(QStringLiteral("Lejárt tartozása van"), kOverdue, false);
  mark(QStringLiteral("Lejárt szerződéshez tartozó számla"), Qt::yellow, true);
  legend->addStretch();
  layout->addLayout(legend);

  auto* bottom = new QHBoxLayout;
  btnClose2 = NamedButton(this, "btnClose2", QStringLiteral("Bezárás"));
  btnVOIP = NamedButton(this, "btnVOIP", QStringLiteral("VOIP számla tételek generálása"));
  btnTV = NamedButton(this, "btnTV", QStringLiteral("TV számla tételek generálása"));
  btnNext2 = NamedButton(this, "btnNext2", QStringLiteral("Tovább a véglegesítéshez/nyomtatáshoz >>"));
  // The sibling system's item pages follow their settings at each load.
  btnVOIP->setEnabled(false);
  btnTV->setEnabled(false);
  bottom->addWidget(btnClose2);
  bottom->addStretch();
  bottom->addWidget(btnVOIP);
  bottom->addWidget(btnTV);
  bottom->addWidget(btnNext2);
  layout->addLayout(bottom);

  // Each start restarts the single-shot timer, so the filter runs half a second after the last
  // typed character and not once per key.
  tFilter = Named(new QTimer(this), "tFilter");
  tFilter->setInterval(500);
  tFilter->setSingleShot(true);
  connect(tFilter, &QTimer::timeout, this, &TAutoInvPreviewPage::tFilterTimer);

  connect(btnReload, &QPushButton::clicked, this, &TAutoInvPreviewPage::LoadPreviewList);
  // Balances are fetched as part of a load, so switching them on or off needs a full reload.
  connect(chkEgyenlegek, &QCheckBox::clicked, this, &TAutoInvPreviewPage::LoadPreviewList);
  // The activated signal comes only from the user's choice. LoadPreviewList refills this combo
  // itself, and a signal that also fires on changes made by code would start the load again from
  // within.
  connect(cbUser, QOverload<int>::of(&QComboBox::activated), this, [this] { LoadPreviewList(); });
  connect(cbPackages, QOverload<int>::of(&QComboBox::activated), this, [this] { ApplyListFilter(false); });
  // The selection model exists only after BuildFilterList has set the model on the view; setting
  // another model later would leave this connection on the old one. The FFiltersReloading flag
  // keeps RebuildFilters from filtering a half-loaded page.
  connect(vstFilter->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!FFiltersReloading) ApplyListFilter(false);
  });
  connect(btnOnlySelected, &QPushButton::clicked, this, &TAutoInvPreviewPage::btnOnlySelectedClick);
  // The index belongs to the comments proxy, so the row is looked up there. The contract number
  // then leads to the invoice in the upper list.
  connect(vstComments, &QTreeView::doubleClicked, this, [this](const QModelIndex& node) {
    if (const TMySQLRow* row = FCommentsProxy.RowOf(node))
      FocusContract(CommentOf(*row).contract);
  });
  connect(btnClose2, &QPushButton::clicked, &form, &TAutoInvForm::btnCloseClick);
  connect(btnVOIP, &QPushButton::clicked, this, &TAutoInvPreviewPage::btnVOIPClick);
  connect(btnTV, &QPushButton::clicked, this, &TAutoInvPreviewPage::btnTVClick);
  connect(btnNext2, &QPushButton::clicked, this, &TAutoInvPreviewPage::btnNext2Click);
  // Runs the main window's own menu action instead of deleting here. Nothing happens when there is
  // no main window, no such entry or the entry is disabled, so the button respects whatever rule
  // disables that entry.
  connect(btnDeleteCache, &QPushButton::clicked, this, [] {
    // The main window's entry decides whose cached invoices go.
    if (TMainForm* main = MainForm())
      if (QAction* entry = main->Entry(QStringLiteral("CACHEtrlse1")); entry && entry->isEnabled()) entry->trigger();
  });
}

TAutoInvPreviewPage::~TAutoInvPreviewPage() = default;

// Both lower lists have three columns. One takes the spare width, the comment text in one list and
// the filter name in the other, and the rest are fixed at 120 pixels. It runs at each load, so
// widths are set back then.
void TAutoInvPreviewPage::LayPanels() {
  for (QTreeView* list : {vstComments, vstFilter}) {
    QHeaderView* h = list->header();
    h->setStretchLastSection(false);
    const int stretched = list == vstComments ? 2 : 0;
    for (int c = 0; c < 3; ++c) {
      h->setSectionResizeMode(c, c == stretched ? QHeaderView::Stretch : QHeaderView::Fixed);
      if (c != stretched) h->resizeSection(c, 120);
    }
  }
}

// The cast holds because FModel receives nothing but TCachedInvoice rows, in LoadPreviewList and
// ReloadInvoice. Callers that pass the current index check for null, as nothing may be focused.
TCachedInvoice* TAutoInvPreviewPage::InvoiceOf(const QModelIndex& node) const {
  return static_cast<TCachedInvoice*>(FProxy.RowOf(node));
}

QString TAutoInvPreviewPage::CellText(const QModelIndex& node) const { return node.data(Qt::DisplayRole).toString(); }

// Gives 0 both for the "- Mindegyik -" entry and when nothing is chosen, and turns negative ids
// into 0 as well, so callers never see a negative user.
int TAutoInvPreviewPage::GetSelectedUser() const {
  return cbUser->currentIndex() < 0 ? 0 : qMax(0, cbUser->currentData().toInt());
}

// Refills the combo with the users in the order of their full names, after the "- Mindegyik -"
// entry with value 0. If the users can't be loaded, that entry is the only one.
void TAutoInvPreviewPage::FillUserChoice(QComboBox* choice) {
  const int previous = choice->currentIndex();
  choice->clear();
  choice->addItem(QStringLiteral("- Mindegyik -"), 0);
  TRowList users;
  if (FHandler.NetworkData().LoadUsers(&users, false, true)) {
    std::vector<const TMySQLRow*> sorted;
    // Sorts pointers into the loaded rows; the rows themselves stay owned by the list above, which
    // outlives this block.
    for (const auto& u : users) sorted.push_back(u.get());
    std::stable_sort(sorted.begin(), sorted.end(), [](const TMySQLRow* a, const TMySQLRow* b) {
      return QString::localeAwareCompare(TextAt(a, user_col::kFullname), TextAt(b, user_col::kFullname)) < 0;
    });
    for (const TMySQLRow* u : sorted)
      choice->addItem(TextAt(u, user_col::kFullname) + QStringLiteral(" (") + TextAt(u, user_col::kUsername) + u')',
                      IntAt(u, user_col::kId));
  }
  // An earlier choice comes back by its position. On the first fill the combo was empty and the
  // index was -1, so the code goes on to choose the logged-in user.
  if (previous >= 0 && previous < choice->count()) {
    choice->setCurrentIndex(previous);
    return;
  }
  const TSettingElement* me = FHandler.Settings().GetSessionValue(QStringLiteral("UserID"));
  // Falls back to the first entry when the session has no user id or that user is not among those
  // listed.
  const int own = me ? choice->findData(me->AsInteger()) : -1;
  choice->setCurrentIndex(own >= 0 ? own : 0);
}

// Empties everything that depends on the loaded invoices. The marks go first, as they point into
// the rows freed on the next line, and the comments follow for the same reason. LoadPreviewList
// also uses it as its first clearing step, so a reload drops all marks.
void TAutoInvPreviewPage::tsViewHide() {
  FMarked.clear();
  FModel.Rows().clear();
  FModel.Reset();
  FBalances.clear();
  FComments.clear();
  FCommentsModel.Rows().clear();
  FCommentsModel.Reset();
}

// Reloads the whole page: clear, choose the user, read the invoices, build the contexts, then
// sort, rebuild the filters and the comments, and apply the filter last. The order matters,
// because cell texts need the row context, and the filter counts and comments are made from the
// rows in FModel.
void TAutoInvPreviewPage::LoadPreviewList() {
  LayPanels();
  tsViewHide();
  FillUserChoice(cbUser);
  const int user = GetSelectedUser();
  TSystemSettings& settings = FHandler.Settings();

  std::vector<std::unique_ptr<TCachedInvoice>> invoices;
  // A failed load is logged and treated as an empty list, so the remaining steps still leave the
  // page in a consistent state.
  if (!FHandler.InvoiceCache().LoadCachedInvoices(invoices, user)) {
    FForm.Log(QStringLiteral("Cached invoices not loaded: ") + FHandler.LastError());
    invoices.clear();
  }
  // Starts from an empty context so that overdue clients of the previous load don't linger.
  FFilterContext = {};
  FFilterContext.settings = InvoiceSettingsFrom(settings);
  TRowList overdue;
  if (FHandler.InvoiceCache().LoadOverdueDebts(&overdue))
    for (const auto& r : overdue) FFilterContext.overdueClients.insert(IntAt(r.get(), overdue_debt_col::kClientId));
  FRowContext = {};
  const TSettingElement* company = settings.GetCompanyValue(QStringLiteral("CompanyName"));
  FRowContext.companyName = company ? company->AsString() : QString();
  // Without the tick, or when the balances can't be read, balancesLoaded stays at its default and
  // no balance enters the context.
  if (chkEgyenlegek->isChecked() &&
      Folyoszamlak::LoadBalances(FHandler.Connection(), FBalances, FolyoszamlaSettingsFrom(settings))) {
    FRowContext.balancesLoaded = true;
    for (const auto& b : FBalances) {
      // Balance and overdue sum are looked up by client, so several invoices of one client share
      // the same figures.
      FRowContext.balances.insert(b->FClientId, b->FBalance);
      FRowContext.overdue.insert(b->FClientId, b->FOverdueSum);
    }
  }
  // Totals once per load: they may look up package VAT rates.
  DbInvoiceLookups lookups(FHandler.DataContext());
  // The context points at the local lookups object, so it must not be kept beyond this method.
  const InvoiceContext context{FFilterContext.settings, &lookups};
  for (auto& v : invoices) {
    // The total is stored under the cache id before the invoice is moved into the model, as the
    // pointer is empty afterwards. ReloadInvoice refreshes the same entry when one invoice
    // changes.
    FRowContext.totals.insert(v->IntAt(cached_col::kCacheId), TotalText(*v, context));
    FModel.Rows().push_back(std::move(v));
  }
  FModel.Reset();
  FStornoPane->LoadStornoList();

  QHeaderView* header = vstView->header();
  // The indicator is set before the sort because the compare hook reads the direction from the
  // header.
  header->setSortIndicator(kColName, Qt::AscendingOrder);
  FProxy.sort(kColName, Qt::AscendingOrder);
  // Puts the item filter back to its first choice and the package filter to none, so a fresh load
  // starts with nothing hidden by them.
  RebuildFilters();

  // Comments of every invoice, by contract number.
  LoadComments();
  vstComments->sortByColumn(0, Qt::AscendingOrder);

  // The search is cleared before the filter is applied; otherwise the new list would open narrowed
  // by the old text.
  pSearch->hide();
  edSearch->clear();
  ApplyListFilter(true);
  FitUnsizedColumns(vstView);
  if (FProxy.rowCount() > 0) {
    const QModelIndex first = FProxy.index(0, kColContract);
    vstView->setCurrentIndex(first);
  }
  EnableSiblingPages();
}

// The list sits directly on its model, without a proxy or sorting, because CurrentFilter takes the
// row number as the filter's number.
void TAutoInvPreviewPage::BuildFilterList() {
  vstFilter->setRootIsDecorated(false);
  vstFilter->setUniformRowHeights(true);
  vstFilter->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vstFilter->setSelectionMode(QAbstractItemView::SingleSelection);
  vstFilter->setAllColumnsShowFocus(true);
  FFilterModel.SetColumns({{QStringLiteral("Tétel típusa"), 0, {}, TSortKind::Text, 120},
                           {QStringLiteral("Számla"), 1, {}, TSortKind::Text, 120},
                           {QStringLiteral("Összeg (nettó)"), 2, {}, TSortKind::Text, 120}});
  TRowTableModel::THooks hooks;
  // Forces black text for all roles' sake of one: the foreground role gets a brush, and an empty
  // value leaves the other roles to the model.
  hooks.cellData = [](TMySQLRow*, int, int role) {
    return role == Qt::ForegroundRole ? QVariant(QBrush(Qt::black)) : QVariant();
  };
  FFilterModel.SetHooks(hooks);
  vstFilter->setModel(&FFilterModel);
}

// Goes through all loaded invoices once per filter, whether the list shows them or not, so the
// counts don't change as the user filters. Rows are added in filter order, which CurrentFilter
// relies on.
void TAutoInvPreviewPage::LoadFilters() {
  FFilterModel.Rows().clear();
  for (int f = 0; f < kItemFilterCount; ++f) {
    int count = 0;
    double sum = 0;
    for (const auto& row : FModel.Rows()) {
      double amount = 0;
      if (MatchesItemFilter(f, *static_cast<const TCachedInvoice*>(row.get()), FFilterContext, &amount)) {
        ++count;
        sum += amount;
      }
    }
    // Three matches with amounts 1000, 500 and 0 give "3 db" and a sum of 1500. A count of zero
    // shows "-", and so does a sum of zero, even with matches, for example when 1000 and -1000
    // cancel out.
    FFilterModel.Rows().push_back(
        MakeTextRow({ItemFilterNames()[f], count == 0 ? QStringLiteral("-") : QString::number(count) + QStringLiteral(" db"),
                     sum == 0 ? QStringLiteral("-") : FloatToAmountText(sum) + QStringLiteral(" Ft")}));
  }
  FFilterModel.Reset();
}

// With no current row the answer is kFilterAll, so the visibility hook has a valid filter even
// before the list is filled.
int TAutoInvPreviewPage::CurrentFilter() const {
  const QModelIndex current = vstFilter->currentIndex();
  return current.isValid() ? current.row() : kFilterAll;
}

// Sets up the comment list with texts drawn from FComments through CommentOf. The rows carry no
// text of their own, so the two containers must be filled and cleared together.
void TAutoInvPreviewPage::BuildCommentList() {
  vstComments->setRootIsDecorated(false);
  vstComments->setUniformRowHeights(true);
  vstComments->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vstComments->setSelectionMode(QAbstractItemView::SingleSelection);
  vstComments->setAllColumnsShowFocus(true);
  FCommentsModel.SetColumns(
      {{QStringLiteral("Szerződés sz."), -1,
        [this](const TMySQLRow& r) {
          const QString& contract = CommentOf(r).contract;
          return contract.isEmpty() ? QStringLiteral("N/A") : contract;
        },
        TSortKind::Text, 120},
       {QStringLiteral("Ügyfél neve"), -1, [this](const TMySQLRow& r) { return CommentOf(r).name; }, TSortKind::Text, 120},
       {QStringLiteral("Megjegyzés"), -1, [this](const TMySQLRow& r) { return CommentOf(r).comment; }, TSortKind::Text,
        120}});
  TRowTableModel::THooks hooks;
  // As the texts compare, case and all.
  hooks.compare = [this](TMySQLRow* a, TMySQLRow* b, int column) {
    return FCommentsModel.ColumnText(a, column).compare(FCommentsModel.ColumnText(b, column));
  };
  hooks.cellData = [this](TMySQLRow* row, int, int role) {
    if (role != Qt::BackgroundRole) return QVariant();
    const QString& comment = CommentOf(*row).comment;
    // Errors are tested before warnings, so a comment containing both marks turns red. Case does
    // not matter.
    if (comment.contains(QStringLiteral("HIBA:"), Qt::CaseInsensitive)) return QVariant(QBrush(Qt::red));
    if (comment.contains(QStringLiteral("FIGYELEM:"), Qt::CaseInsensitive)) return QVariant(QBrush(Qt::yellow));
    return QVariant();
  };
  FCommentsModel.SetHooks(hooks);
  TRowTableProxy::THooks proxyHooks;
  // The comments of the invoices the list shows; with "Kijelölt számla
  // megjegyzései" only the focused invoice's contract's.
  proxyHooks.visible = [this](const QModelIndex& node) {
    const TMySQLRow* row = FCommentsModel.RowOf(node);
    if (!row) return true;
    const TPreviewComment& c = CommentOf(*row);
    // The invoice is matched by its row pointer, the focused contract by its text. Both values are
    // snapshots taken by RefreshComments.
    return FCommentedShown.contains(c.invoice) && (!btnOnlySelected->isChecked() || c.contract == FFocusedContract);
  };
  FCommentsProxy.SetHooks(proxyHooks);
  vstComments->setModel(&FCommentsProxy);
  vstComments->setSortingEnabled(true);
}

// Rebuilds the comments from the rows in FModel. It has to run after rows are loaded, replaced or
// removed, since each entry keeps the address of its invoice for the visibility check.
void TAutoInvPreviewPage::LoadComments() {
  FCommentsModel.Rows().clear();
  FComments.clear();
  for (const auto& row : FModel.Rows()) {
    const auto* v = static_cast<const TCachedInvoice*>(row.get());
    const QString contract = v->TextAt(cached_col::kContractNumber);
    const QString name = v->IntAt(cached_col::kPayer) > 0 ? v->TextAt(cached_col::kPayerName)
                                                          : v->TextAt(cached_col::kClientName);
    for (int i = 0; i < v->CommentCount(); ++i) {
      // The new row stores the position its comment is about to take in FComments, so it must be
      // created before the comment is appended. With three comments present, an invoice with two
      // more gets rows 3 and 4. Reordering FComments would attach texts to the wrong rows.
      FCommentsModel.Rows().push_back(std::make_unique<TObjectRow>(int(FComments.size())));
      FComments.push_back({contract, name, v->GetComment(i), row.get()});
    }
  }
  FCommentsModel.Reset();
  FCommentsProxy.Refilter();
}

// Refills both filters from the loaded rows and resets their choice. It does not refilter the
// list; LoadPreviewList does that with ApplyListFilter once the comments are ready.
void TAutoInvPreviewPage::RebuildFilters() {
  // Selecting the first filter below changes the current row, which would otherwise call
  // ApplyListFilter in the middle of the load.
  FFiltersReloading = true;
  LoadFilters();
  vstFilter->setCurrentIndex(FFilterModel.index(kFilterAll, 0));
  FFiltersReloading = false;

  const bool packagesBlocked = cbPackages->blockSignals(true);
  cbPackages->clear();
  // One entry per distinct key, named by its first item's text, sorted by text.
  QMap<qint64, QString> keys;
  for (const auto& row : FModel.Rows()) {
    const auto* v = static_cast<const TCachedInvoice*>(row.get());
    for (int i = 0; i < v->ItemCount(); ++i) {
      const qint64 key = PackageFilterKey(*v->GetItem(i));
      // Key 0 marks an item that no package filter can select, so it gets no entry. If two items
      // share a key and are named "A" and "B", the entry is "A", as the first one met stays.
      if (key != 0 && !keys.contains(key)) keys.insert(key, FirstLine(v->GetItem(i)->FName));
    }
  }
  QList<QPair<QString, qint64>> entries;
  for (auto it = keys.cbegin(); it != keys.cend(); ++it) entries.append({it.value(), it.key()});
  // The sort is stable, so entries with equal texts remain in key order, the order in which the
  // map yields them.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
  cbPackages->addItem(QStringLiteral("Nincs szűrés"), qint64(0));
  for (const auto& e : entries) cbPackages->addItem(e.first, e.second);
  cbPackages->setCurrentIndex(0);
  // Restores the earlier blocking state instead of simply switching signals on, in case a caller
  // had blocked them already.
  cbPackages->blockSignals(packagesBlocked);
}

// A hidden search panel counts as no search, even if text is left in the box. isHidden reflects an
// explicit hide, so the answer doesn't depend on whether the page itself is on screen.
QString TAutoInvPreviewPage::SearchText() const { return pSearch->isHidden() ? QString() : edSearch->text().toUpper(); }

// Applies the search and both filters, keeps the focus on the same invoice where possible, and
// updates the comments and the count. With focusList the keyboard focus moves to the list too;
// background changes pass false so that the focus stays where the user is working.
void TAutoInvPreviewPage::ApplyListFilter(bool focusList) {
  auto item = FHandler.ItemCatalogue().GetExtraItemByFlag(kItemReconnectionFee);
  FReconnectionItemId = item ? IntAt(item.get(), item_col::kFlagId) : 0;
  // Set before the proxy filters, since its visibility hook reads this context. An item missing
  // from the catalogue gives 0.
  FFilterContext.reconnectionItemId = FReconnectionItemId;
  const QModelIndex focused = vstView->currentIndex();
  // The row pointer is remembered instead of the index, because filtering changes the row numbers
  // in the proxy while the invoice stays at the same address.
  const TMySQLRow* focusedRow = focused.isValid() ? FProxy.RowOf(focused) : nullptr;
  FProxy.SetSearch(SearchText());
  // The focused row, or the first visible one when it became hidden.
  QModelIndex current;
  // If the invoice was in row 7 and the filter hides four rows above it, it is found again in row
  // 3. The loop is skipped when nothing was focused, and the first visible row is taken below.
  for (int i = 0; focusedRow && i < FProxy.rowCount(); ++i)
    if (FProxy.RowOf(FProxy.index(i, 0)) == focusedRow) current = FProxy.index(i, kColContract);
  if (!current.isValid() && FProxy.rowCount() > 0) current = FProxy.index(0, kColContract);
  if (current.isValid()) vstView->setCurrentIndex(current);
  if (focusList) vstView->setFocus();
  RefreshComments();
  Label15->setText(QStringLiteral("Számlák száma a listában (szűréssel): ") + QString::number(FProxy.VisibleCount()));
}

// Takes a snapshot of the visible invoices and of the focused contract, then lets the comments
// proxy judge its rows again. The set must be rebuilt after the main list has been filtered, or
// comments of hidden invoices would remain.
void TAutoInvPreviewPage::RefreshComments() {
  FCommentedShown.clear();
  for (int i = 0; i < FProxy.rowCount(); ++i) FCommentedShown.insert(FProxy.RowOf(FProxy.index(i, 0)));
  const TCachedInvoice* focused = InvoiceOf(vstView->currentIndex());
  FFocusedContract = focused ? focused->TextAt(cached_col::kContractNumber) : QString();
  FCommentsProxy.Refilter();
}

void TAutoInvPreviewPage::btnOnlySelectedClick() { RefreshComments(); }

void TAutoInvPreviewPage::TabSheet3Show() { btnNext2->setEnabled(true); }

// The next step works on the marks of the normal invoices, so its button is off while the
// corrective and cancelling invoices are shown.
void TAutoInvPreviewPage::TabSheet4Show() { btnNext2->setEnabled(false); }

// Changing the current row of the filter list is enough: the currentChanged connection then
// applies the filter. An invalid number is ignored.
void TAutoInvPreviewPage::FocusFilter(int filter) {
  const QModelIndex node = FFilterModel.index(filter, 0);
  if (!node.isValid()) return;
  vstFilter->setCurrentIndex(node);
  vstFilter->scrollTo(node);
}

// Searches the visible rows only and stops at the first invoice with that number. An invoice
// hidden by a filter is not brought back, and the focus then stays as it was.
void TAutoInvPreviewPage::FocusContract(const QString& contractNumber) {
  for (int i = 0; i < FProxy.rowCount(); ++i) {
    const QModelIndex node = FProxy.index(i, kColContract);
    const TCachedInvoice* v = InvoiceOf(node);
    if (v && v->TextAt(cached_col::kContractNumber) == contractNumber) {
      vstView->setCurrentIndex(node);
      vstView->scrollTo(node);
      return;
    }
  }
}

void TAutoInvPreviewPage::vstViewHeaderClick(int column) {
  QHeaderView* header = vstView->header();
  const Qt::SortOrder order = header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder
                                  ? Qt::DescendingOrder
                                  : Qt::AscendingOrder;
  header->setSortIndicator(column, order);
  FProxy.sort(column, order);
}

// Marks are not part of the model, so no data change is signalled and the viewport has to be
// repainted by hand.
void TAutoInvPreviewPage::ToggleMark(const QModelIndex& node) {
  const TMySQLRow* row = FProxy.RowOf(node);
  if (!row) return;
  // Removing reports whether the row was marked. If it was, the toggle is finished; if not, it is
  // marked now.
  if (!FMarked.remove(row)) FMarked.insert(row);
  vstView->viewport()->update();
}

void TAutoInvPreviewPage::pmPrintAllClick() {
  // Hidden rows too: the finalisation takes every marked invoice.
  for (const auto& row : FModel.Rows()) FMarked.insert(row.get());
  vstView->viewport()->update();
}

void TAutoInvPreviewPage::pmPrintNoClick() {
  FMarked.clear();
  vstView->viewport()->update();
}

// Works on the loaded rows including hidden ones, like the other two mark entries: with 10
// invoices and 3 marked, 7 are marked afterwards, whatever the filter shows.
void TAutoInvPreviewPage::pmPrintInvClick() {
  for (const auto& row : FModel.Rows())
    if (!FMarked.remove(row.get())) FMarked.insert(row.get());
  vstView->viewport()->update();
}

// Handles typed search keys for both the list and the search box and tells eventFilter whether the
// key is used up. The box is read-only, so text gets into it through this method alone.
bool TAutoInvPreviewPage::vstViewKeyDown(int key, const QChar& typed, bool isSearchKey) {
  if (!isSearchKey) return false;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return vstView->currentIndex().isValid();
  if (key == Qt::Key_Escape) {
    edSearch->clear();
    pSearch->hide();
    ApplyListFilter(true);
    return true;
  }
  pSearch->show();
  QString text = edSearch->text();
  if (key == Qt::Key_Backspace)
    text.chop(1);
  else if (!typed.isNull())
    text += typed;
  // Upper case here matches the upper case comparison in the search hook.
  edSearch->setText(text.toUpper());
  // The search starts from the third character on: "AB" waits, "ABC" starts the timer.
  if (edSearch->text().size() > 2) tFilter->start();
  return true;
}

// Takes back one thing at a time: first the search, then the item filter, and the window closes
// only when neither is left. The package choice is not considered.
void TAutoInvPreviewPage::EscapePressed() {
  if (!pSearch->isHidden()) {
    pSearch->hide();
    edSearch->clear();
    ApplyListFilter(true);
  } else if (CurrentFilter() > 0) {
    FocusFilter(kFilterAll);
  } else {
    FForm.close();
  }
}

void TAutoInvPreviewPage::tFilterTimer() {
  tFilter->stop();
  // Moving the focus to the list does not interrupt typing, as the event filter watches the list
  // as well as the search box.
  ApplyListFilter(true);
}

// Returning false lets the widget handle the key itself. This is how Escape, Ctrl and Alt
// combinations and the moving keys keep their usual effect; other keys go to the search.
bool TAutoInvPreviewPage::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == vstView || watched == edSearch) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) return false;  // the window's Escape
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
        key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
      return false;
    return vstViewKeyDown(key->key(), KeyToChar(*key), IsSearchKey(*key));
  }
  return QWidget::eventFilter(watched, event);
}

void TAutoInvPreviewPage::BuildEditActions() {
  // Around the three mark entries, in the menu's order.
  QAction* marks = nullptr;
  for (QAction* a : pmView->actions())
    if (a->objectName() == QLatin1String("pmPrintAll")) marks = a;
  // Accepts member functions as well as lambdas. With a null "before" the action goes to the end
  // of the menu, otherwise directly in front of that entry, so repeated calls keep their order.
  const auto add = [this](QAction* before, const QString& caption, const char* name, auto handler) {
    auto* action = Named(new QAction(caption, pmView), name);
    pmView->insertAction(before, action);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  add(marks, QStringLiteral("Fizetési mód/dátumok..."), "pmEdit", &TAutoInvPreviewPage::pmEditClick);
  add(marks, QStringLiteral("Tételek..."), "pmTetelek", &TAutoInvPreviewPage::pmTetelekClick);
  add(marks, QStringLiteral("Megjegyzés szerkesztése (könyveléshez)..."), "pmMegjegyzes",
      [this] { pmMegjegyzesClick(false); });
  add(marks, QStringLiteral("Megjegyzés szerkesztése (számlakép)..."), "pmMegjegyzesSzamlakep",
      [this] { pmMegjegyzesClick(true); });
  add(nullptr, QStringLiteral("Kijelöltek törlése"), "pmDeleteSelected", &TAutoInvPreviewPage::pmDeleteSelectedClick);
  QAction* focused =
      add(nullptr, QStringLiteral("Fókuszált elem törlése"), "miDeleteFocused", &TAutoInvPreviewPage::miDeleteFocusedClick);
  // The Delete key is limited to the widget the action belongs to. It is therefore also added to
  // the list below, where it works without the menu being open.
  focused->setShortcut(Qt::Key_Delete);
  focused->setShortcutContext(Qt::WidgetShortcut);
  vstView->addAction(focused);
  add(nullptr, QStringLiteral("Kijelöltek saját listába"), "miKijeloltekSajatListaba",
      &TAutoInvPreviewPage::miKijeloltekSajatListabaClick);
  add(nullptr, QStringLiteral("VOIP tételek felhelyezése..."), "miVOIP", &TAutoInvPreviewPage::miVOIPClick);
  add(nullptr, QStringLiteral("TV tételek felhelyezése..."), "miTV", &TAutoInvPreviewPage::miTVClick);
  add(nullptr, QStringLiteral("Lista exportálása CSV-be..."), "miExportCSV", &TAutoInvPreviewPage::miExportCSVClick);
  add(nullptr, QStringLiteral("Kijelölt számlák másik felhasználóhoz..."), "miMoveInvToAnotherUser",
      &TAutoInvPreviewPage::miMoveInvToAnotherUserClick);
  add(nullptr, QStringLiteral("Listában éppen látható számlákra egy tétel felhelyezése..."),
      "miAddItemForSelectedInvoices", &TAutoInvPreviewPage::miAddItemForSelectedInvoicesClick);
}

TCachedInvoice* TAutoInvPreviewPage::FocusedInvoice() const { return InvoiceOf(vstView->currentIndex()); }

// Collects ids in the model's order and includes marked invoices that a filter hides. Ids are
// handed out instead of pointers because they stay valid after the rows are reloaded.
QList<int> TAutoInvPreviewPage::MarkedCacheIds() const {
  QList<int> ids;
  for (const auto& row : FModel.Rows())
    if (FMarked.contains(row.get())) ids << static_cast<const TCachedInvoice*>(row.get())->IntAt(cached_col::kCacheId);
  return ids;
}

// Replaces one invoice after an edit without reloading the list, so that the other marks, the
// search and the filter survive. An invoice no longer in the cache loses its row and its total.
// The old object is destroyed here, so callers must not use their pointer to it afterwards.
void TAutoInvPreviewPage::ReloadInvoice(int cacheId) {
  TRowList& rows = FModel.Rows();
  const auto it = std::find_if(rows.begin(), rows.end(), [cacheId](const auto& row) {
    return static_cast<const TCachedInvoice*>(row.get())->IntAt(cached_col::kCacheId) == cacheId;
  });
  if (it == rows.end()) return;
  std::unique_ptr<TCachedInvoice> fresh = FHandler.InvoiceCache().FindCachedInvoice(cacheId);
  // The mark is keyed by the old address, so it is removed before that object is freed and given
  // to the new object below.
  const bool marked = FMarked.remove(it->get());
  if (fresh) {
    DbInvoiceLookups lookups(FHandler.DataContext());
    FRowContext.totals.insert(cacheId, TotalText(*fresh, InvoiceContext{FFilterContext.settings, &lookups}));
    if (marked) FMarked.insert(fresh.get());
    *it = std::move(fresh);
  } else {
    rows.erase(it);
    FRowContext.totals.remove(cacheId);
  }
  FModel.Reset();
  // The reset gives the rows anew, so the order the user had chosen is applied again from the
  // header.
  FProxy.sort(vstView->header()->sortIndicatorSection(), vstView->header()->sortIndicatorOrder());
  LoadComments();
  ApplyListFilter(false);
  // The new object has a new address, so the focus is found again by cache id. If the edit made
  // the invoice fail the filter, the row chosen by ApplyListFilter remains.
  FocusCachedInvoice(cacheId);
}

// Looks through the visible rows only and returns null when the invoice is filtered out or gone.
TCachedInvoice* TAutoInvPreviewPage::FocusCachedInvoice(int cacheId) {
  for (int i = 0; i < FProxy.rowCount(); ++i) {
    const QModelIndex node = FProxy.index(i, kColContract);
    if (TCachedInvoice* v = InvoiceOf(node); v && v->IntAt(cached_col::kCacheId) == cacheId) {
      vstView->setCurrentIndex(node);
      vstView->scrollTo(node);
      vstView->viewport()->update();
      return v;
    }
  }
  return nullptr;
}

// The invoice is read again only when the edit reports a change. Its id is passed by value, which
// matters because the reload destroys the invoice it was read from. The item and comment editors
// below work the same way.
void TAutoInvPreviewPage::pmEditClick() {
  if (const TCachedInvoice* v = FocusedInvoice(); v && TPreviewEdits(FHandler, this, FForm.FDialogRunner).EditHeader(*v))
    ReloadInvoice(v->IntAt(cached_col::kCacheId));
}

void TAutoInvPreviewPage::pmTetelekClick() {
  if (TCachedInvoice* v = FocusedInvoice(); v && TPreviewEdits(FHandler, this, FForm.FDialogRunner).EditItems(*v))
    ReloadInvoice(v->IntAt(cached_col::kCacheId));
}

void TAutoInvPreviewPage::pmMegjegyzesClick(bool onInvoice) {
  const TCachedInvoice* v = FocusedInvoice();
  if (v && TPreviewEdits(FHandler, this, FForm.FDialogRunner)
               .EditComment(*v, onInvoice ? TCachedComment::OnInvoice : TCachedComment::Accounting))
    ReloadInvoice(v->IntAt(cached_col::kCacheId));
}

// Deleting or moving invoices reloads the whole list, and with it all marks are cleared. The other
// entries that act on several invoices do the same.
void TAutoInvPreviewPage::pmDeleteSelectedClick() {
  if (TPreviewEdits(FHandler, this, FForm.FDialogRunner).DeleteMarked(MarkedCacheIds())) LoadPreviewList();
}

void TAutoInvPreviewPage::miDeleteFocusedClick() {
  const TCachedInvoice* v = FocusedInvoice();
  if (v && TPreviewEdits(FHandler, this, FForm.FDialogRunner).DeleteFocused(v->IntAt(cached_col::kCacheId)))
    LoadPreviewList();
}

void TAutoInvPreviewPage::miKijeloltekSajatListabaClick() {
  if (TPreviewEdits(FHandler, this, FForm.FDialogRunner).TakeOver(MarkedCacheIds())) LoadPreviewList();
}

void TAutoInvPreviewPage::miMoveInvToAnotherUserClick() {
  if (TPreviewEdits(FHandler, this, FForm.FDialogRunner).GiveToAnotherAdmin(MarkedCacheIds(), GetSelectedUser()))
    LoadPreviewList();
}

// Takes the rows the filter leaves visible and ignores the marks, in contrast to the entries that
// use MarkedCacheIds.
void TAutoInvPreviewPage::miAddItemForSelectedInvoicesClick() {
  std::vector<TCachedInvoice*> shown;
  for (int i = 0; i < FProxy.rowCount(); ++i) shown.push_back(InvoiceOf(FProxy.index(i, 0)));
  if (TPreviewEdits(FHandler, this, FForm.FDialogRunner).AddItemToShown(shown)) LoadPreviewList();
}

// The buttons and the menu entries follow the same two settings and are set together. It runs at
// the end of each load, so a changed setting takes effect with the next one.
void TAutoInvPreviewPage::EnableSiblingPages() {
  const bool voip = FHandler.Settings().GetSetting(QStringLiteral("SzolgVoipInvoice")).AsBoolean();
  const bool tv = FHandler.Settings().GetSetting(QStringLiteral("SzolgTVInvoice")).AsBoolean();
  btnVOIP->setEnabled(voip);
  btnTV->setEnabled(tv);
  for (QAction* a : pmView->actions()) {
    if (a->objectName() == QLatin1String("miVOIP")) a->setEnabled(voip);
    if (a->objectName() == QLatin1String("miTV")) a->setEnabled(tv);
  }
}

// The page's own handler comes first, then the main window's. If neither is set, the call does
// nothing.
void TAutoInvPreviewPage::OpenUrl(const QString& url) const {
  if (FOpenUrl)
    FOpenUrl(url);
  else if (TMainForm* main = MainForm(); main && main->FOpenUrl)
    main->FOpenUrl(url);
}

void TAutoInvPreviewPage::btnVOIPClick() { OpenUrl(VoipInvoiceUrl(0)); }

void TAutoInvPreviewPage::btnTVClick() { OpenUrl(TvInvoiceUrl(0)); }

void TAutoInvPreviewPage::miVOIPClick() {
  // Needs a focused invoice, whose client id goes into the address; the button version passes 0
  // instead of a client.
  if (const TCachedInvoice* v = FocusedInvoice(); v && btnVOIP->isEnabled()) OpenUrl(VoipInvoiceUrl(v->GetClientId()));
}

void TAutoInvPreviewPage::miTVClick() {
  if (const TCachedInvoice* v = FocusedInvoice(); v && btnTV->isEnabled()) OpenUrl(TvInvoiceUrl(v->GetClientId()));
}

void TAutoInvPreviewPage::miExportCSVClick() {
  std::vector<const TCachedInvoice*> shown;
  for (int i = 0; i < FProxy.rowCount(); ++i) shown.push_back(InvoiceOf(FProxy.index(i, 0)));
  // The export gets the same row context as the list, with the totals and balances of the last
  // load.
  TPreviewEdits(FHandler, this, FForm.FDialogRunner, FChooseCsvFile).ExportCsv(shown, FRowContext);
}

// ---------------------------------------------------------------- images and checks

void TAutoInvPreviewPage::BuildImageEntries() {
  // The preview list's images of cached invoices.
  pmView->addSeparator();
  connect(Named(pmView->addAction(QStringLiteral("Megtekint")), "pmShowCtr"), &QAction::triggered, this,
          &TAutoInvPreviewPage::pmShowCtrClick);
  connect(Named(pmView->addAction(QStringLiteral("Számla előnézeti kép export (PDF)...")), "miProFormaExport"),
          &QAction::triggered, this, &TAutoInvPreviewPage::miProFormaExportClick);
  connect(Named(pmView->addAction(QStringLiteral("Számla előnézeti kép küldése e-mail-ben...")), "miProformaEmail"),
          &QAction::triggered, this, &TAutoInvPreviewPage::miProformaEmailClick);
  QAction* exportAll = Named(pmView->addAction(QStringLiteral("Szűrtek exportálása PDF-be...")), "miExportAllPDF");
  connect(exportAll, &QAction::triggered, this, &TAutoInvPreviewPage::miExportAllPDFClick);
  // The entry for exporting all is shown to maker support users and to the one user named in the
  // setting; an empty setting stands for "auto".
  QString exportUser = Trim(FHandler.Settings().GetSetting(QStringLiteral("pdf_export_user")).AsString());
  if (exportUser.isEmpty()) exportUser = QStringLiteral("auto");
  const QString user = FHandler.Settings().UserName();
  exportAll->setVisible(IsMakerSupportUser(user) || user == exportUser);
  connect(vstView, &QTreeView::doubleClicked, this, [this](const QModelIndex& node) {
    // Double clicks in the mark column are left out, since presses there change the mark.
    if (node.column() != kColMark) pmShowCtrClick();
  });
}

// Without corrective invoices there is nothing to check. Otherwise both the right and a non-zero
// storno_cache setting are needed; if either is missing, the clients concerned are listed and the
// caller stops.
bool TAutoInvPreviewPage::CanFinalizeCorrections(const QStringList& clients) {
  if (clients.isEmpty()) return true;
  TSystemSettings& s = FHandler.Settings();
  if (s.HasInvoicingRight(QStringLiteral("finalize_storno")) && s.GetSetting(QStringLiteral("storno_cache")).AsInteger() != 0)
    return true;
  ShowWarningLines(QStringList{QStringLiteral("Nincs jogosultsága korrekciós számlák véglegesítéséhez!"), QString(),
                               QStringLiteral("Korrekciós számlákhoz tartozó ügyfelek: ")} +
                   clients);
  return false;
}

// Leads from marking to finalisation through a series of gates: issue date known, tax numbers,
// something selected, unmarked invoices confirmed, dates accepted, corrections allowed, selection
// saved. Each gate that fails ends the method before the print page opens.
void TAutoInvPreviewPage::btnNext2Click() {
  // Declared before the scope that takes its address, so it is destroyed after it.
  TBillingRun run;
  run.FClock = FForm.FClock;
  TBillingRunScope clock(FHandler, &run);
  const double latest = FHandler.BillableLocations().GetLatestInvoiceDate();
  if (clock.FailedSince()) {
    // Without the latest issue date no date can be judged.
    ShowErrorMessage(kFailed);
    return;
  }
  QList<int> selection;
  QStringList noTax, unmarked, wrongDate, corrective;
  // Hidden rows count: a filter does not take a mark away.
  for (const auto& row : FModel.Rows()) {
    const auto* v = static_cast<const TCachedInvoice*>(row.get());
    if (!IsMarked(v)) {
      unmarked << InvoiceLine(*v);
      continue;
    }
    // An invoice that fails the tax number check is left out of the selection but does not stop
    // the others: with three marked and one failing, two go on and the third is named in a
    // warning.
    if (FHandler.Finalisation().CheckTaxNumber(v->IntAt(cached_col::kClientId)) == 1)
      selection << v->IntAt(cached_col::kCacheId);
    else
      noTax << QStringLiteral(" Partner adószáma nincs kitöltve! , ") + ClientLine(*v);
    if (!FHandler.BillableLocations().IsTodayWithin(latest, IssueDay(*v))) wrongDate << InvoiceLine(*v);
    if (IsCorrective(*v)) corrective << ClientLine(*v);
  }
  if (!noTax.isEmpty())
    ShowWarningLines(QStringList{QStringLiteral("A kiválasztott számlák között ") + QString::number(noTax.size()) +
                                     QStringLiteral(" darab olyan számla is szerepel,ahol a számla céges ügyfélhez "
                                                    "kapcsolódik és nincs kitöltve az adószáma. Ez 2018.07.01-től "
                                                    "kötelező elem!"),
                                 QString(), QStringLiteral("Az érintett ügyfelek a következők: ")} +
                     noTax);
  if (selection.isEmpty()) {
    // If all marked invoices failed the tax check, the warning above has already explained the
    // empty selection, and a second message would mislead.
    if (noTax.isEmpty())
      ShowWarningMessage(QStringLiteral("Nem választott ki egyetlen számlát sem a véglegesítésre! Jelölje meg a "
                                        "listában azokat számlákat, amiket véglegesíteni kíván!"));
    return;
  }
  if (!ConfirmNotSelectedInvoices(unmarked, this, FForm.FDialogRunner)) return;
  if (!CheckWrongIssueDates(wrongDate, this, FForm.FDialogRunner)) return;
  if (!CanFinalizeCorrections(corrective)) return;
  // Saved after all questions are answered, so a cancelled step leaves the previously saved
  // selection as it was.
  if (!FHandler.Finalisation().SavePreparedList(selection)) {
    // An unsaved selection would let the run fall back to every cached invoice.
    ShowErrorMessage(kFailed);
    return;
  }
  // Set just before the page is shown, and reached only when all the checks above have passed.
  FForm.tsPrint->FFinalisationAllowed = true;
  FForm.ShowPrintPage();
}

// Prepares the report for one cached invoice but does not run it; null means the template is
// missing. The callbacks keep a plain pointer to the invoice, so it must live until the report has
// been prepared.
std::unique_ptr<report::Report> TAutoInvPreviewPage::PreviewReport(TCachedInvoice& invoice) {
  int payMode = invoice.GetPayMode();
  // A negative mode means the invoice has none of its own, and the SzolgFizMod setting decides.
  // Mode 1 takes the cheque template, the rest the normal one.
  if (payMode < 0) payMode = FHandler.Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  // Pay modes 6-12 have no template of their own: the normal invoice's.
  const QString name = payMode == 1 ? ReportTemplates().ChequeTemplateName() : QStringLiteral("NORMALSZAMLA");
  const report::ReportTemplate* layout = ReportTemplates().Template(name);
  if (!layout) return nullptr;
  auto r = std::make_unique<report::Report>(*layout);
  report::Report* rp = r.get();
  // The context holds only a plain pointer to the lookups. The resolver below also captures the
  // shared pointer, which keeps them alive after this method returns.
  auto lookups = std::make_shared<DbInvoiceLookups>(FHandler.DataContext());
  TPrintContext ctx;
  ctx.settings = &FHandler.Settings();
  ctx.invoice = InvoiceContext{InvoiceSettingsFrom(FHandler.Settings()), lookups.get()};
  TCachedInvoice* v = &invoice;
  r->setBeginDocument([payMode](report::ReportRun& run) {
    report::ReportTemplate& t = run.layout();
    PutBarcodeByName(t, QStringLiteral("000000"), QStringLiteral("Picture1"), false);
    ApplyCsekkPrintProfile(t, payMode, true, -1);
  });
  r->setBeginBand([](report::Band& band, report::ReportRun& run) {
    // An image of several pages keeps a low footer on each.
    if (band.type == report::BandType::PageFooter && run.totalPages() > 1) band.height = 10;
  });
  // The first pass counts the pages. The footer rule above and the page total in the resolver both
  // need that number.
  r->setTwoPass(true);
  // The plain report pointer is valid because the report itself holds this callback. The context
  // is copied at each call, so the page total is the current one and the shared copy stays
  // unchanged.
  r->setValueResolver([v, ctx, rp, lookups](const QString& var, int line) {
    TPrintContext c = ctx;
    c.totalPages = rp->totalPages();
    return v->GetPrintValue(var, line, c);
  });
  r->setManualBuild([v](report::ReportRun& run) { report::BuildMasterDetailPages(run, v->ItemCount()); });
  return r;
}

// Draws the invoice in FPreviewInvoice, which the caller must set before and clear after. Without
// toFile it goes to the print page's viewer. Otherwise the path depends on the case: the data
// folder for mail, the documents folder for a given stem, and the user's choice for a single
// export.
void TAutoInvPreviewPage::ShowPreviewImage(bool toFile, bool byMail, const QString& stem) {
  TCachedInvoice* v = FPreviewInvoice;
  if (!v) return;
  auto report = PreviewReport(*v);
  if (!report || !LoadAndPrepareReport(*report)) {
    FPreviewInvoice = nullptr;
    return;
  }
  if (!toFile) {
    FForm.tsPrint->ShowPrepared(report->prepared(), QStringLiteral("Normál számla"));
    return;
  }
  const QString contract = v->TextAt(cached_col::kContractNumber);
  const QString name = PreviewPdfName(contract, QDate::currentDate());
  QString path;
  if (byMail) {
    path = QDir(EnsureDataFolder()).filePath(name);
  } else if (!stem.isEmpty()) {
    path = QDir(DocumentsFolder()).filePath(stem + QStringLiteral(".pdf"));
  } else {
    const QString folder = FPdfFolder.isEmpty() ? DocumentsFolder() : FPdfFolder;
    // A chooser set from outside takes the place of the dialog. An empty path means the user
    // cancelled, and nothing is written.
    path = FPdfChooser ? FPdfChooser(QDir(folder).filePath(name))
                       : ChooseSaveFileName(this, QStringLiteral("Exportálás PDF-be"), QDir(folder).filePath(name),
                                                      QStringLiteral("PDF fájlok (*.pdf)"));
    if (path.isEmpty()) return;
    // The chosen folder is kept, so the next single export opens there instead of in the documents
    // folder.
    FPdfFolder = QFileInfo(path).absolutePath();
  }
  QString error;
  const bool written = report::writePdfFile(report->prepared(), path, {}, &error);
  if (!written)
    ShowErrorMessage(QStringLiteral("Az export során hiba lépett fel!\r\nHibaüzenet: ") + error);
  // The mail step runs only when the file was written. Failing to read the addresses doesn't stop
  // it; the dialog then opens with no recipient filled in.
  if (byMail && written) {
    QStringList addresses;
    if (!FHandler.MailQueue().LoadLocationEmails(v->IntAt(cached_col::kClientId), v->IntAt(cached_col::kLocationId),
                                                 addresses))
      addresses.clear();
    const TSettingElement* company = FHandler.Settings().GetCompanyValue(QStringLiteral("CompanyName"));
    SendEmailDialog(addresses.join(u','),
                    (company ? company->AsString() : QString()) + QStringLiteral(" - számla előnézeti kép (") + contract +
                        u')',
                    QString(), v->IntAt(cached_col::kClientId), QStringLiteral("application/pdf"), path, &FHandler);
    // The file was made just for this mail and is removed as soon as the dialog call returns.
    QFile::remove(path);
  }
  if (stem.isEmpty() && !byMail) ShowInfoMessage(QStringLiteral("Az export megtörtént!"));
}

void TAutoInvPreviewPage::pmShowCtrClick() {
  FPreviewInvoice = InvoiceOf(vstView->currentIndex());
  ShowPreviewImage(false, false, QString());
  FPreviewInvoice = nullptr;
}

void TAutoInvPreviewPage::miProFormaExportClick() {
  FPreviewInvoice = InvoiceOf(vstView->currentIndex());
  ShowPreviewImage(true, false, QString());
  FPreviewInvoice = nullptr;
}

void TAutoInvPreviewPage::miProformaEmailClick() {
  FPreviewInvoice = InvoiceOf(vstView->currentIndex());
  ShowPreviewImage(true, true, QString());
  FPreviewInvoice = nullptr;
}

// Exports the visible invoices in list order after one question, without asking for a path each
// time.
void TAutoInvPreviewPage::miExportAllPDFClick() {
  if (!AskYesNo(QStringLiteral("Biztosan kiexportálja az összes éppen látható előnézeti számlát PDF-be?"))) return;
  const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  for (int i = 0; i < FProxy.rowCount(); ++i) {
    // Set again in each round, because ShowPreviewImage clears it when a report can't be prepared;
    // one failure then doesn't affect the next invoice.
    FPreviewInvoice = InvoiceOf(FProxy.index(i, 0));
    // The number is the place in the list counted from 1, so the twelfth visible invoice, i = 11,
    // gets a name ending in "_12". It keeps the names of one run apart, while a second run on the
    // same day produces the same names again.
    ShowPreviewImage(true, false, QStringLiteral("elonezeti_kep_") + day + u'_' + QString::number(i + 1));
  }
  FPreviewInvoice = nullptr;
  ShowInfoMessage(QStringLiteral("Az exportálás végetért."));
}

}  // namespace ledvik
