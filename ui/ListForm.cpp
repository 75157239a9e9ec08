/*
 * Drives a window of two pages: a sortable, searchable tree of rows and an edit page whose
 * controls are watched for changes. The model asks the window's own methods for cell texts, order
 * and sub-rows, and a proxy over it applies the search. The first showing restores the saved
 * header and bounds, then a timer starts the load. Keys typed in the list gather in the search
 * line until another timer filters by it. Leaving or saving an edit goes through
 * CheckPendingChanges, which judges by FLastAction, so callers set that first; a steady tick turns
 * the change flag into button states.
 */
#include "ui/ListForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/Basics.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "ui/FormPlacement.h"
#include "ui/UserValues.h"
#include "ui/VclCompat.h"
#include "ui/RowList.h"

namespace ledvik {

namespace {

const QString kObserverCallBack = QStringLiteral("ObserverCallBack");
const QString kLineBreaks = QStringLiteral("\r\n\r\n");

// Horizontal grid lines under every row, as the old list drew them.
class TGridLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The cell is painted first, so its background cannot cover the line; save and restore keep
    // the pen from leaking into the next cell.
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
};

// The character a key adds to the type-ahead search, or none.
QString SearchKeyText(const QKeyEvent* event) {
  const QString text = event->text();
  // Arrow and function keys carry no text, and Backspace or Escape carry an unprintable character,
  // so none of them adds to the search.
  if (text.size() != 1 || !text[0].isPrint()) return {};
  return text;
}

}  // namespace

// --- construction -------------------------------------------------------------

std::function<QString()>& TAncientListForm::UserRightsSource() {
  // One source shared by all list windows, returned by reference so that it can be assigned. Until
  // then it is empty, and calling it would throw, so FormCreate tests it first.
  static std::function<QString()> source;
  return source;
}

TAncientListForm::TAncientListForm(const QString& name, QWidget* parent) : QWidget(parent), FRows(FModel.Rows()) {
  setObjectName(name);
  // The window's list operations stay virtual; the model and the proxy ask them.
  FModel.SetHooks({[this](TMySQLRow* row, int column) { return GetCellText(row, column); },
                   [this](TMySQLRow* a, TMySQLRow* b, int column) { return CompareRows(a, b, column); },
                   [this](TMySQLRow* row) { return SubRowCount(row); },
                   [this](TMySQLRow* row, int index) { return SubRow(row, index); },
                   {},
                   {},
                   {}});
  FModel.SetSortOrderHook([this](int column) { return SortOrder(column); });
  FProxy.SetHooks({[this](TMySQLRow* row, const QString& search) { return MatchesSearch(row, search); },
                   [this](const QModelIndex& node) { return IsRowVisible(node); }});
  Log(QStringLiteral("FormCreate (") + QString::fromLatin1(metaObject()->className()) + QStringLiteral(")"));
  // Qt deletes the window after an accepted close, so a pointer to it must not be used once
  // close() has succeeded and control is back in the event loop.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(620, 414);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);
  sbMain = new QStatusBar(this);
  sbMain->setObjectName(QStringLiteral("sbMain"));
  sbMain->setSizeGripEnabled(false);
  layout->addWidget(sbMain);

  // List page: the deleted-items switch, the list, the search line.
  tsList = new QWidget(PageControl1);
  tsList->setObjectName(QStringLiteral("tsList"));
  auto* listLayout = new QVBoxLayout(tsList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  pnShowDeleted = new QWidget(tsList);
  pnShowDeleted->setObjectName(QStringLiteral("pnShowDeleted"));
  auto* deletedLayout = new QHBoxLayout(pnShowDeleted);
  deletedLayout->setContentsMargins(4, 2, 4, 2);
  chkShowDeleted = new QCheckBox(QStringLiteral("Törölt elemek mutatása"), pnShowDeleted);
  chkShowDeleted->setObjectName(QStringLiteral("chkShowDeleted"));
  deletedLayout->addWidget(chkShowDeleted);
  deletedLayout->addStretch(1);
  listLayout->addWidget(pnShowDeleted);

  vsList = new QTreeView(tsList);
  vsList->setObjectName(QStringLiteral("vsList"));
  vsList->setModel(&FProxy);
  vsList->setItemDelegate(new TGridLineDelegate(vsList));
  MakeRowList(vsList);
  vsList->setContextMenuPolicy(Qt::CustomContextMenu);
  vsList->setSortingEnabled(true);
  QPalette listPalette = vsList->palette();
  // Both groups get the colour so that the selected row looks the same after the list loses the
  // focus; the text keeps its normal colour.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    listPalette.setColor(group, QPalette::Highlight, VclColor(clSkyBlue));
    listPalette.setColor(group, QPalette::HighlightedText, listPalette.color(QPalette::Text));
  }
  vsList->setPalette(listPalette);
  QHeaderView* header = vsList->header();
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(10);
  FHeader = std::make_unique<TListHeader>(header);
  listLayout->addWidget(vsList, 1);

  pSearch = new QWidget(tsList);
  pSearch->setObjectName(QStringLiteral("pSearch"));
  auto* searchLayout = new QHBoxLayout(pSearch);
  searchLayout->setContentsMargins(0, 0, 0, 0);
  edSearch = new QLineEdit(pSearch);
  edSearch->setObjectName(QStringLiteral("edSearch"));
  // The line only displays the search. Its text comes from vsListKeyDown, so it neither takes the
  // focus nor accepts typing itself.
  edSearch->setReadOnly(true);
  edSearch->setFocusPolicy(Qt::NoFocus);
  QPalette searchPalette = edSearch->palette();
  searchPalette.setColor(QPalette::Base, VclColor(clMoneyGreen));
  searchPalette.setColor(QPalette::Text, Qt::black);
  edSearch->setPalette(searchPalette);
  searchLayout->addWidget(edSearch);
  pSearch->hide();
  listLayout->addWidget(pSearch);
  PageControl1->addWidget(tsList);

  // Edit page: the descendant's controls over Panel2, the buttons below.
  tsData = new QWidget(PageControl1);
  tsData->setObjectName(QStringLiteral("tsData"));
  auto* dataLayout = new QVBoxLayout(tsData);
  dataLayout->setContentsMargins(0, 0, 0, 0);
  Panel2 = new QWidget(tsData);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  dataLayout->addWidget(Panel2, 1);
  Panel1 = new QWidget(tsData);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->addStretch(1);
  btnCancel = new QPushButton(QStringLiteral("Mégsem"), Panel1);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnOK = new QPushButton(QStringLiteral("Rögzít"), Panel1);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnOK);
  dataLayout->addWidget(Panel1);
  PageControl1->addWidget(tsData);

  pmList = new QMenu(this);
  pmList->setObjectName(QStringLiteral("pmList"));
  miNewItem = pmList->addAction(QStringLiteral("Új felvétele..."));
  miNewItem->setObjectName(QStringLiteral("miNewItem"));
  miNewItem->setShortcut(QKeySequence(Qt::Key_Insert));
  miEditItem = pmList->addAction(QStringLiteral("Megtekint/Szerkeszt..."));
  miEditItem->setObjectName(QStringLiteral("miEditItem"));
  miEditItem->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  miDeleteItem = pmList->addAction(QStringLiteral("Töröl"));
  miDeleteItem->setObjectName(QStringLiteral("miDeleteItem"));
  miDeleteItem->setShortcut(QKeySequence(Qt::Key_Delete));
  // The menu's keys work while the list has the focus.
  for (QAction* action : {miNewItem, miEditItem, miDeleteItem}) {
    action->setShortcutContext(Qt::WidgetShortcut);
    vsList->addAction(action);
  }

  pLoading = new QLabel(QStringLiteral("Adatok betöltése..."), this);
  pLoading->setObjectName(QStringLiteral("pLoading"));
  pLoading->setAlignment(Qt::AlignCenter);
  pLoading->setAutoFillBackground(true);
  pLoading->setStyleSheet(QStringLiteral("background: white; font-weight: bold; font-size: 16px;"));
  pLoading->resize(260, 60);
  pLoading->hide();

  ControlHandlerTimer = new QTimer(this);
  ControlHandlerTimer->setObjectName(QStringLiteral("ControlHandlerTimer"));
  ControlHandlerTimer->setInterval(100);
  tLoadStart = new QTimer(this);
  tLoadStart->setObjectName(QStringLiteral("tLoadStart"));
  // Repeats every 200 ms until tLoadStartTimer stops it, so a load put off because the data page
  // is open is tried again by itself.
  tLoadStart->setInterval(200);
  tSearch = new QTimer(this);
  tSearch->setObjectName(QStringLiteral("tSearch"));
  tSearch->setInterval(1000);

  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(escape);

  connect(escape, &QAction::triggered, this, &TAncientListForm::FormShortCut);
  connect(btnOK, &QPushButton::clicked, this, &TAncientListForm::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TAncientListForm::btnCancelClick);
  connect(ControlHandlerTimer, &QTimer::timeout, this, &TAncientListForm::ControlHandlerTimerTimer);
  // The first load waits while the data page is open: it would take the rows
  // and the page's choice lists from under the edit, or from under its save
  // while that waits for the server agent (whose wait runs this timer).
  connect(tLoadStart, &QTimer::timeout, this, [this] {
    if (PageControl1->currentWidget() != tsData) tLoadStartTimer();
  });
  connect(tSearch, &QTimer::timeout, this, &TAncientListForm::tSearchTimer);
  connect(chkShowDeleted, &QCheckBox::clicked, this, &TAncientListForm::chkShowDeletedClick);
  connect(miNewItem, &QAction::triggered, this, &TAncientListForm::miNewItemClick);
  connect(miEditItem, &QAction::triggered, this, &TAncientListForm::miEditItemClick);
  connect(miDeleteItem, &QAction::triggered, this, &TAncientListForm::miDeleteItemClick);
  connect(vsList, &QTreeView::doubleClicked, this, &TAncientListForm::miEditItemClick);
  connect(vsList, &QTreeView::customContextMenuRequested, this,
          [this](const QPoint& at) { pmList->popup(vsList->viewport()->mapToGlobal(at)); });
  // Connected after setModel, since that call gives the view a new selection model. An invalid
  // current index leaves FSelectedId alone, so the last row's id survives a reload and
  // FocusCurrentRow can look for it.
  connect(vsList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    TMySQLRow* row = RowOfNode(current);
    if (!row) return;
    if (FIndexField >= 0 && FIndexField < row->FieldCount()) FSelectedId = row->Int(FIndexField);
    // 0 for a top row, 1 for a sub-row.
    FFocusedLevel = current.parent().isValid() ? 1 : 0;
  });
  vsList->installEventFilter(this);
  edSearch->installEventFilter(this);

  // Called from a constructor, so C++ runs this class's FormCreate here, whatever a descendant
  // defines.
  FormCreate();
  // The ticks arrive through the event loop, after the constructors of the descendants have
  // finished, so UpdateDataPage does not meet a half-built window.
  ControlHandlerTimer->start();
}

TAncientListForm::~TAncientListForm() {
  Log(QStringLiteral("FormDestroy..."));
  // Without this the observer would keep a callback that captures a destroyed window.
  TFormObserver::Obtain()->UnregisterCallBack(this, kObserverCallBack);
  // The view reads the models, which are members and go before the children.
  delete vsList;
}

void TAncientListForm::FormCreate() {
  FEditable = false;
  InitializeList(0);
  // Without a source the rights are empty and the deleted-items switch stays hidden; a 'Q' or 'q'
  // among them shows it.
  const QString rights = UserRightsSource() ? UserRightsSource()() : QString();
  pnShowDeleted->setVisible(rights.toUpper().contains(u'Q'));
  TFormObserver::Obtain()->RegisterCallBack(this, kObserverCallBack,
                                            [this](TFormUpdateMessage* message) { ObserverCallBack(message); });
}

void TAncientListForm::Log(const QString& text) const {
  ledvik::Log(QStringLiteral("<") + objectName() + QStringLiteral(">: ") + text);
}

int TAncientListForm::AddColumn(const QString& caption, int width) {
  // ColumnCount() is read before the column is added, so it equals the new column's own number:
  // the third column gets 2.
  const int column = FModel.AddColumn({caption, ColumnCount(), {}, TSortKind::ByField, width});
  vsList->header()->resizeSection(column, width);
  // Column 0 is kept hidden, and the column menu built in FormShow has no item to bring it back.
  if (column == 0) FHeader->SetColumnVisible(0, false);
  return column;
}

void TAncientListForm::SetColumnTable(TColumnTable columns) {
  FModel.SetColumns(std::move(columns));
  ApplyColumnWidths(vsList, FModel);
  if (ColumnCount() > 0) FHeader->SetColumnVisible(0, false);
}

int TAncientListForm::ColumnCount() const { return FModel.ColumnCount(); }

TMySQLRow* TAncientListForm::RowOfNode(const QModelIndex& node) const {
  if (!node.isValid()) return nullptr;
  // Indexes of the proxy and of the model both come in here. Each must be resolved by the model
  // that made it, as a proxy index means nothing to the source model.
  if (node.model() == &FProxy) return FProxy.RowOf(node);
  return FModel.RowOf(node);
}

TMySQLRow* TAncientListForm::FocusedRow() const { return RowOfNode(vsList->currentIndex()); }

void TAncientListForm::RowsChanged() { FModel.Reset(); }

int TAncientListForm::VisibleRowCount() const { return FProxy.VisibleCount(); }

void TAncientListForm::Sort() {
  const QHeaderView* header = vsList->header();
  // With no sort indicator the section is -1, which would switch sorting off, so column 0 is used
  // instead.
  FProxy.sort(header->sortIndicatorSection() < 0 ? 0 : header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void TAncientListForm::LoadSorted() {
  // Column -1 takes the sorting off, so rows are not reordered while they load; Sort then orders
  // them once by the header's column.
  FProxy.sort(-1);
  LoadList();
  Sort();
}

// --- window life ---------------------------------------------------------------

void TAncientListForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring a minimised frame is not a showing; the layout is read once.
  if (event->spontaneous() || FShown) return;
  // Set before FormShow, which must run once: a second run would append the separator and the
  // column items to the menu again.
  FShown = true;
  FormShow();
}

void TAncientListForm::FormShow() {
  Log(QStringLiteral("FormShow, processing data from INI..."));
  // A broken header does not keep the placement from being restored.
  try {
    FHeader->ApplyText(ReadUserValue(ListHeaderKey(objectName())));
  } catch (const std::exception& e) {
    Log(QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what()));
  }
  try {
    ApplyBoundsText(this, ReadUserValue(FormDescriptorKey(this)));
  } catch (const std::exception& e) {
    Log(QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what()));
  }
  pmList->addSeparator();
  // Column 0 gets no item. Each item carries its column number as data, which ToggleColumnVisible
  // and SyncColumnMenu read back. This follows the restoring of the header so that the ticks match
  // the columns really shown.
  for (int i = 1; i < ColumnCount(); ++i) {
    const QString caption = FModel.Columns()[size_t(i)].caption;
    Log(QStringLiteral("Adding popup menu item (") + caption + QStringLiteral(")"));
    QAction* item = pmList->addAction(caption);
    item->setCheckable(true);
    item->setData(i);
    item->setChecked(FHeader->IsColumnVisible(i));
    connect(item, &QAction::triggered, this, [this, item] { ToggleColumnVisible(item); });
  }
  tLoadStart->start();
}

void TAncientListForm::tLoadStartTimer() {
  // Stopped first, so a load that lets the event loop run is not entered again by the same timer.
  tLoadStart->stop();
  ShowLoadingPanel(QStringLiteral("Adatok betöltése"));
  LoadList();
  Sort();
  FitUnsizedColumns(vsList);
  if (FProxy.rowCount() > 0) {
    // A row that is already current keeps its place; otherwise the first one is taken. An empty
    // list is left without focus.
    if (!vsList->currentIndex().isValid()) FocusFirstRow();
    FocusNode(vsList->currentIndex());
  }
  vsList->setFocus();
  HideLoadingPanel();
}

bool TAncientListForm::FormCloseQuery() {
  // The list page holds no edits, so it closes without a question.
  if (PageControl1->currentWidget() == tsList) return true;
  // A close request from the edit page is judged like Esc, whatever was done before.
  FLastAction = 0;
  return CheckPendingChanges();
}

void TAncientListForm::closeEvent(QCloseEvent* event) {
  // A refused close leaves early, so the settings are written only when the window really goes.
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  DeleteHostFrame(this);
}

void TAncientListForm::FormClose() {
  // A pending search must not filter the list once the window is closing.
  tSearch->stop();
  Log(QStringLiteral("Closing form, saving settings... [") + objectName() + QStringLiteral("]"));
  WriteUserValue(ListHeaderKey(objectName()), FHeader->Text());
  WriteUserValue(FormDescriptorKey(this), BoundsText(this));
}

void TAncientListForm::ObserverCallBack(TFormUpdateMessage*) {}

// --- list operations -------------------------------------------------------------

void TAncientListForm::InitializeList(int indexField) {
  // The number of the row field that holds the id by which FocusCurrentRow finds a row again. A
  // negative number turns that off, as both places that read it test for >= 0.
  FIndexField = indexField;
  FRows.clear();
  FModel.Reset();
  ShowPage(tsList);
  Log(QStringLiteral("InitializeList, Index Field num = ") + QString::number(indexField));
}

int TAncientListForm::SubRowCount(TMySQLRow*) { return 0; }

TMySQLRow* TAncientListForm::SubRow(TMySQLRow*, int) { return nullptr; }

void TAncientListForm::ToggleColumnVisible(QAction* sender) {
  const int column = sender->data().toInt();
  // The new state is taken from the header, not from the tick Qt has just flipped, and
  // SyncColumnMenu then sets the ticks to match the header.
  FHeader->SetColumnVisible(column, !FHeader->IsColumnVisible(column));
  SyncColumnMenu();
}

void TAncientListForm::SyncColumnMenu() {
  const QList<QAction*> items = pmList->actions();
  for (int i = 0; i < ColumnCount(); ++i) {
    for (QAction* item : items) {
      // The checkable test is needed because the edit commands and the separator carry no data,
      // which reads as 0 and would pass for column 0.
      if (item->isCheckable() && item->data().toInt() == i) {
        item->setChecked(FHeader->IsColumnVisible(i));
        break;
      }
    }
  }
}

void TAncientListForm::FocusCurrentRow() {
  // Walks the proxy, so only rows that pass the filter can be found: each top row, then its direct
  // sub-rows. The first row with the remembered id wins, and when none has it the focus stays
  // where it is.
  for (int i = 0; i < FProxy.rowCount(); ++i) {
    const QModelIndex top = FProxy.index(i, 0);
    const QList<QModelIndex> nodes = [&] {
      QList<QModelIndex> list{top};
      for (int j = 0; j < FProxy.rowCount(top); ++j) list << FProxy.index(j, 0, top);
      return list;
    }();
    for (const QModelIndex& node : nodes) {
      // Read without unpacking: the search passes every row of the list.
      const TMySQLRow* row = RowOfNode(node);
      if (row && FIndexField >= 0 && FIndexField < row->FieldCount() && row->Int(FIndexField) == FSelectedId) {
        FocusNode(node);
        return;
      }
    }
  }
}

bool TAncientListForm::MatchesSearch(TMySQLRow* row, const QString& upperSearch) {
  return FProxy.MatchesColumns(row, upperSearch);
}

int TAncientListForm::CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) {
  return FModel.CompareByColumn(row1, row2, column);
}

TRowOrder TAncientListForm::SortOrder(int) { return {}; }

QString TAncientListForm::GetCellText(TMySQLRow* row, int column) { return FModel.ColumnText(row, column); }

bool TAncientListForm::IsRowVisible(const QModelIndex&) { return true; }

void TAncientListForm::ApplyFilter() {
  vsList->clearSelection();
  const QString line = edSearch->text().toUpper();
  // Fewer than three characters count as no search: "AB" shows every row, "ABC" filters.
  // isHidden() asks about the panel's own state, so the answer does not change when the whole page
  // is out of view.
  const QString search = !pSearch->isHidden() && line.size() >= 3 ? line : QString();
  ShowLoadingPanel(QStringLiteral("Adatok szűrése..."));
  FProxy.SetSearch(search);
  HideLoadingPanel();
  QModelIndex focused = vsList->currentIndex();
  if (!focused.isValid() && FProxy.rowCount() > 0) {
    // When the filter has removed the current row, the row at the top of the view is taken, and
    // failing that the first row.
    focused = vsList->indexAt(QPoint(1, 1));
    if (!focused.isValid()) focused = FProxy.index(0, 0);
  }
  if (focused.isValid()) FocusNode(focused);
  vsList->setFocus();
}

void TAncientListForm::ClearSearch() {
  edSearch->clear();
  pSearch->hide();
  // Filters at once instead of waiting for the search timer.
  ApplyFilter();
}

void TAncientListForm::FocusFirstRow() {
  if (FProxy.rowCount() > 0) FocusNode(FProxy.index(0, 0));
}

void TAncientListForm::FocusNode(const QModelIndex& node) {
  if (!node.isValid()) return;
  // A change of current row also fires the currentChanged handler, so moving the focus in code
  // updates FSelectedId just as a click does.
  vsList->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  vsList->scrollTo(node);
}

void TAncientListForm::ShowPage(QWidget* page) { PageControl1->setCurrentWidget(page); }

// --- type-ahead search --------------------------------------------------------------

bool TAncientListForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == vsList || watched == edSearch) {
    // A true answer swallows the key press, which keeps the tree's own keyboard search from acting
    // on it too. Releases are only noted and travel on.
    if (event->type() == QEvent::KeyPress) return vsListKeyDown(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyRelease) vsListKeyUp(static_cast<QKeyEvent*>(event));
  }
  return QWidget::eventFilter(watched, event);
}

bool TAncientListForm::vsListKeyDown(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (event->key() == Qt::Key_V && (mods & Qt::ControlModifier)) {
    const QString clip = QApplication::clipboard()->text();
    if (clip.isEmpty()) return false;
    // Holding Ctrl+V repeats the key press. Only the first one pastes; the repeats are swallowed
    // until vsListKeyUp sees V or Ctrl released.
    if (!FKeyHeld) {
      FKeyHeld = true;
      pSearch->show();
      edSearch->setText((edSearch->text() + clip).toUpper());
      tSearch->start();
    }
    return true;
  }
  // Other Ctrl and Alt combinations go on to the list and its shortcuts.
  if (mods & (Qt::ControlModifier | Qt::AltModifier)) return false;
  switch (event->key()) {
    case Qt::Key_Escape:
      edSearch->clear();
      pSearch->hide();
      break;
    case Qt::Key_Backspace: {
      pSearch->show();
      QString text = edSearch->text();
      // "AB" becomes "A" and the panel stays; removing the last character hides it. On an empty
      // line chop does nothing and the panel is hidden again.
      text.chop(1);
      edSearch->setText(text);
      if (text.isEmpty()) pSearch->hide();
      break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      miEditItemClick();
      return true;
    default: {
      const QString typed = SearchKeyText(event);
      // Keys without a character, such as the arrows, are left to the list for moving about.
      if (typed.isEmpty()) return false;
      pSearch->show();
      edSearch->setText(edSearch->text() + typed);
      break;
    }
  }
  edSearch->setText(edSearch->text().toUpper());
  // Starting a running timer begins its second anew, so the filter runs once, a second after the
  // last key. Escape and Backspace come here too, which is how the full list returns.
  tSearch->start();
  return true;
}

void TAncientListForm::vsListKeyUp(QKeyEvent* event) {
  // Auto-repeat may send releases as well; counting them would let a held Ctrl+V paste again and
  // again.
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_V || event->key() == Qt::Key_Control)) FKeyHeld = false;
}

void TAncientListForm::tSearchTimer() {
  // The timer repeats by nature; stopping it here gives one filtering per burst of typing.
  tSearch->stop();
  ApplyFilter();
}

void TAncientListForm::FormShortCut() {
  if (PageControl1->currentWidget() == tsData) {
    // Action 0 means leaving without having chosen OK or Cancel, so CheckPendingChanges asks about
    // invalid or changed fields.
    FLastAction = 0;
    if (CheckPendingChanges()) btnCancelClick();
  } else if (!pSearch->isHidden()) {
    // A made-up Escape press sends this through the same steps as the key in the list: clear,
    // hide, and filter after the delay. Only a further Escape, with the search hidden, closes the
    // window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    vsListKeyDown(&escape);
  } else {
    close();
  }
}

// --- edit flow ----------------------------------------------------------------------

void TAncientListForm::miNewItemClick() {
  Log(QStringLiteral("NewItemClick"));
  ShowPage(tsData);
  NewItem();
}

void TAncientListForm::miEditItemClick() {
  Log(QStringLiteral("EditItemClick"));
  const QModelIndex node = vsList->currentIndex();
  TMySQLRow* row = RowOfNode(node);
  if (!row) return;
  // The first hook runs ahead of the edit and does not replace it; FOnEditRow below takes the edit
  // over entirely, and the data page is then not opened.
  if (FUseBeforeEditHook && FOnBeforeEditRow) FOnBeforeEditRow(node, row);
  if (FUseEditHook && FOnEditRow) {
    FOnEditRow(row);
    return;
  }
  ShowPage(tsData);
  EditItem(row);
  // Comes after EditItem so that the label colours reflect what it left in the controls, not the
  // previous row.
  RefreshControlStates();
}

void TAncientListForm::miDeleteItemClick() {
  Log(QStringLiteral("DeleteItemClick"));
  TMySQLRow* row = FocusedRow();
  if (!row) return;
  // A refused or failed delete leaves the list and its focus untouched.
  if (!DeleteItem(row)) return;
  LoadList();
  Sort();
  vsList->setFocus();
  FocusFirstRow();
}

void TAncientListForm::btnOKClick() {
  Log(QStringLiteral("OKClick"));
  // Action 2 lets CheckPendingChanges stop the save on invalid fields, while changed ones pass
  // without a question.
  FLastAction = 2;
  if (!CheckPendingChanges()) return;
  if (FIsNew ? SaveNewItem() : SaveItem()) {
    // Also the sign of a successful save: when the save was started from CheckPendingChanges, that
    // method looks at the current page to learn how it went. A failed save must therefore leave
    // the data page open.
    ShowPage(tsList);
    LoadList();
    FocusCurrentRow();
    Sort();
    ApplyFilter();
    vsList->setFocus();
  }
  FocusCurrentRow();
}

void TAncientListForm::btnCancelClick() {
  Log(QStringLiteral("CancelClick"));
  // Action 1 drops the edits without a question. Nothing is loaded again, since nothing was saved;
  // the list is only sorted and filtered anew.
  FLastAction = 1;
  ShowPage(tsList);
  FocusCurrentRow();
  Sort();
  ApplyFilter();
  vsList->setFocus();
}

void TAncientListForm::chkShowDeletedClick() {
  LoadList();
  Sort();
  FocusFirstRow();
  vsList->setFocus();
}

// True lets the caller go on. FLastAction decides: 2 (save) refuses while a field is invalid, 1
// (cancel) always agrees, and 0 (Escape or a close) asks the operator. A window that is not
// editable has nothing to lose and agrees at once.
bool TAncientListForm::CheckPendingChanges() {
  if (!FEditable) return true;
  QStringList invalid, changed;
  for (const auto& d : FDescriptors) {
    // The call also recolours the label, so every field's label is brought up to date whichever
    // answer follows.
    const int state = d->UpdateLabelColor();
    if (state != TControlDescriptor::dsInvalid && state != TControlDescriptor::dsChanged) continue;
    QString caption = d->FLabel ? d->FLabel->text() : QString();
    // "Név:" is listed as "Név"; an empty caption stays empty.
    caption.chop(1);  // the colon
    (state == TControlDescriptor::dsInvalid ? invalid : changed) << caption;
  }
  const QString invalidHead = QStringLiteral("A következő mező(k) tartalma nem megfelelő: ") + kLineBreaks;
  switch (FLastAction) {
    case 1:
      return true;
    case 2:
      if (invalid.isEmpty()) return true;
      ShowWarningMessage(invalidHead + JoinCommaText(invalid) + kLineBreaks +
                         QStringLiteral("Adjon meg megfelelő tartalmat vagy nyomja meg a Mégsem vagy Elvet gombot!"));
      return false;
    case 0:
      // Invalid fields outrank changed ones: saving is not offered, and a yes here means leaving
      // and losing the edits.
      if (!invalid.isEmpty())
        return AskYesNo(invalidHead + JoinCommaText(invalid) + kLineBreaks +
                        QStringLiteral("A módosítások NEM lesznek mentve! Ezt szeretné?"));
      if (!changed.isEmpty()) {
        // Yes enters this method a second time through btnOKClick, with FLastAction set to 2. The
        // outer call has already chosen its case, so that change does not disturb it.
        switch (AskYesNoCancel(QStringLiteral("A következő mező(k) tartalma megváltozott: ") + kLineBreaks +
                               JoinCommaText(changed) + kLineBreaks + QStringLiteral("Kívánja menteni a módosításokat?"))) {
          case BoxAnswer::Cancel:
            return false;
          case BoxAnswer::Yes:
            // Going on is right only when the save went through; a failed
            // save keeps the page and the operator's entries.
            btnOKClick();
            return PageControl1->currentWidget() == tsList;
          case BoxAnswer::No:
            btnCancelClick();
            return true;
        }
      }
      return true;
    default:
      return true;
  }
}

bool TAncientListForm::ValidateBeforeSave() {
  // Gives the same judgement as the OK button: invalid fields are listed and refused, changed ones
  // pass.
  FLastAction = 2;
  return CheckPendingChanges();
}

// --- edit page tracking -----------------------------------------------------------------

TControlDescriptor* TAncientListForm::AddControlDescriptor(QLabel* label, QWidget* control, int kind,
                                                           TControlDescriptor::Validator validator,
                                                           TControlDescriptor::Handler chained) {
  // The form owns the descriptors. Each is a heap object of its own, so the returned pointer stays
  // valid when the vector grows.
  FDescriptors.push_back(
      std::make_unique<TControlDescriptor>(label, control, kind, std::move(validator), std::move(chained)));
  return FDescriptors.back().get();
}

TControlDescriptor* TAncientListForm::FindDescriptorForControl(const QWidget* control) const {
  for (const auto& d : FDescriptors)
    if (d->IsForControl(control)) return d.get();
  return nullptr;
}

void TAncientListForm::SetOriginal(QWidget* control, const std::function<void(TControlDescriptor*)>& store) {
  TControlDescriptor* d = FindDescriptorForControl(control);
  // A control must be registered with AddControlDescriptor before it is given an original value.
  if (!d) throw std::logic_error("Ervenytelen vezerlo leiro!");
  store(d);
  // Attached after the original is stored, so the first recomputation it triggers already compares
  // with the right value.
  d->FOnFormChange = [this] { RecomputeDataChanged(); };
}

void TAncientListForm::SetOriginalText(QWidget* control, const QString& text) {
  SetOriginal(control, [&](TControlDescriptor* d) { d->FOriginalText = text; });
}

void TAncientListForm::SetOriginalInteger(QWidget* control, int value) {
  SetOriginal(control, [&](TControlDescriptor* d) { d->FOriginalInteger = value; });
}

void TAncientListForm::SetOriginalFloat(QWidget* control, double value) {
  SetOriginal(control, [&](TControlDescriptor* d) { d->FOriginalFloat = value; });
}

void TAncientListForm::SetOriginalChecked(QWidget* control, bool value) {
  SetOriginal(control, [&](TControlDescriptor* d) { d->FOriginalChecked = value; });
}

void TAncientListForm::RefreshControlStates() {
  for (const auto& d : FDescriptors) d->UpdateLabelColor();
}

void TAncientListForm::EnableDescriptors(bool on) {
  for (const auto& d : FDescriptors) d->FTracking = on;
}

void TAncientListForm::RecomputeDataChanged() {
  // Any state but unchanged counts, invalid ones included, so btnOK is enabled for a bad field too
  // and its click explains what is wrong. The search stops at the first hit, so later labels are
  // not recoloured in this pass.
  FDataChanged = false;
  for (const auto& d : FDescriptors) {
    if (d->UpdateLabelColor() != TControlDescriptor::dsUnchanged) {
      FDataChanged = true;
      return;
    }
  }
}

void TAncientListForm::HighlightControl(QWidget* control) {
  // Only input controls are coloured; QAbstractSpinBox also covers date and time editors. Labels,
  // buttons and null pass through untouched.
  if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control) ||
      qobject_cast<QTextEdit*>(control) || qobject_cast<QComboBox*>(control) ||
      qobject_cast<QAbstractSpinBox*>(control))
    SetBackground(control, VclColor(clSkyBlue));
}

void TAncientListForm::UnhighlightControl(QWidget* control) {
  bool readOnly = false;
  if (auto* e = qobject_cast<QLineEdit*>(control)) readOnly = e->isReadOnly();
  else if (auto* m = qobject_cast<QPlainTextEdit*>(control)) readOnly = m->isReadOnly();
  else if (auto* t = qobject_cast<QTextEdit*>(control)) readOnly = t->isReadOnly();
  else if (!qobject_cast<QComboBox*>(control) && !qobject_cast<QAbstractSpinBox*>(control)) return;
  // A read-only text control goes back to the style's button colour. Combo and spin boxes are not
  // asked whether they are read-only and get the same colour as writable fields.
  SetBackground(control, readOnly ? control->style()->standardPalette().color(QPalette::Button) : QColor());
}

// --- the tick, boxes, loading panel ------------------------------------------------------

void TAncientListForm::ControlHandlerTimerTimer() {
  // Both buttons wait for a change on an editable window. Until then Escape still leads back from
  // the data page, as FormShortCut does not depend on them.
  const bool enabled = FDataChanged && FEditable;
  if (btnOK->isEnabled() != enabled) btnOK->setEnabled(enabled);
  if (btnCancel->isEnabled() != enabled) btnCancel->setEnabled(enabled);
  UpdateDataPage();
  const QString status = QStringLiteral("   Rekordok száma: %1").arg(VisibleRowCount());
  // Compared first, like the buttons above, so ten ticks a second do not repaint an unchanged bar.
  // The count comes from the proxy and so follows the filter.
  if (sbMain->currentMessage() != status) sbMain->showMessage(status);
}

void TAncientListForm::ShowFieldError(const QString& message, QWidget* control) {
  ShowPrefixedWarning(message);
  // Done after the warning, so the cursor lands in the faulty field once the box is closed. The
  // control may be null.
  if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) control->setFocus();
}

void TAncientListForm::BroadcastUpdate(quint8 kind, quint8 status) {
  // A broadcast can be started from within another one. Only the outermost call clears
  // FBroadcasting, so the flag stays set until the first notification has fully ended.
  const bool outer = !FBroadcasting;
  FBroadcasting = true;
  TFormObserver::Obtain()->Notify(TFormUpdateMessage(kind, status));
  if (outer) FBroadcasting = false;
}

void TAncientListForm::ShowLoadingPanel(const QString& text) {
  pLoading->setText(text);
  // Centres the panel: in a window of 620 by 414 the 260 by 60 panel goes to 180, 177. Worked out
  // at each showing, since the window can be resized.
  pLoading->move(width() / 2 - pLoading->width() / 2, height() / 2 - pLoading->height() / 2);
  pLoading->show();
  pLoading->raise();
  // Paints at once; the work that follows keeps the event loop busy, and a normal paint would come
  // only after it.
  pLoading->repaint();
}

void TAncientListForm::HideLoadingPanel() { pLoading->hide(); }

}  // namespace ledvik
