/*
 * Shows the transfers in a sortable list and lets a waiting one be dragged to the accounts window.
 * FormShow resets the sorting and calls LoadList, which fills FModel's rows and sorts them through
 * FProxy. The event filter turns a press and a move into vstListStartDrag, whose payload travels
 * as MIME bytes written by ToMimeData and read back by FromMimeData. A timer started with the drag
 * brings the accounts window forward while the mouse still holds the transfer.
 */
#include "accounts/AtvezetesekForm.h"

#include <QCheckBox>
#include <QDataStream>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "ui/RowList.h"

namespace ledvik {

namespace {

// ToMimeData writes under this type and FromMimeData refuses data without it, so both have to use
// the same constant.
const QString kTransferMime = QStringLiteral("application/x-ledvik-atvezetes");
TAtvezetesekForm* g_transfers = nullptr;

// An amount of 5000 with used-by 0 is waiting; 5000 with used-by 17, or an amount of -5000, is
// not.
bool Waiting(const TMySQLRow* row) {
  return IntAt(row, transfer_col::kAmount) > 0 && IntAt(row, transfer_col::kUsedBy) == 0;
}

// A missing cell or day 0 gives an empty text. The year-first, zero-padded format makes text order
// the same as time order, which Compare relies on for this column.
QString DateText(const TMySQLRow* row) {
  const auto f = ValueAt(row, transfer_col::kDate);  // a cell: the row stays packed
  const double day = f ? f->AsDateTime() : 0;
  return day > 0 ? DayNumberToDateTime(day).toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")) : QString();
}

// The list's columns: caption, what it shows.
TColumnTable TransferColumns() {
  using namespace transfer_col;
  // The field number is captured by value, so the returned reader stays valid after this function
  // has ended. A column's place in the table below is the number that Compare and
  // vstListHeaderClick switch on; moving a column means changing both.
  const auto text = [](int field) { return [field](const TMySQLRow& r) { return TextAt(&r, field); }; };
  return {
      {QStringLiteral("Ügyfél neve"), -1, text(kClientName), TSortKind::Text, 200},
      {QStringLiteral("Számla száma"), -1, text(kSourceNumber), TSortKind::Text, 110},
      {QStringLiteral("Összeg"), -1,
       [](const TMySQLRow& r) { return FormatThousands(IntAt(&r, kAmount)) + QStringLiteral(" Ft"); },
       TSortKind::Amount, 90},
      {QStringLiteral("Rögzítve"), -1, [](const TMySQLRow& r) { return DateText(&r); }, TSortKind::Text, 130},
      {QStringLiteral("Admin"), -1, text(kUser), TSortKind::Text, 150},
      {QStringLiteral("Forrás számla"), -1, text(kUsedByNumber), TSortKind::Text, 110},
      {QStringLiteral("Megjegyzés"), -1, text(kComment), TSortKind::Text, 250},
  };
}

}  // namespace

// Writes five 32-bit numbers, 20 bytes in all, in the order in which FromMimeData reads them. The
// caller owns the returned object until it hands it to a QDrag.
QMimeData* TAtvezetesDragObject::ToMimeData() const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << qint32(FTransferId) << qint32(FAmount) << qint32(FPaymentId) << qint32(FClientId) << qint32(FInvoiceId);
  auto* data = new QMimeData;
  data->setData(kTransferMime, bytes);
  return data;
}

std::optional<TAtvezetesDragObject> TAtvezetesDragObject::FromMimeData(const QMimeData* data) {
  if (!data || !data->hasFormat(kTransferMime)) return std::nullopt;
  QDataStream in(data->data(kTransferMime));
  qint32 v[5] = {};
  // Reading past the end sets the stream's status, so a payload shorter than five numbers is
  // refused by the check below instead of yielding zeros.
  for (qint32& x : v) in >> x;
  if (in.status() != QDataStream::Ok) return std::nullopt;
  return TAtvezetesDragObject{v[0], v[1], v[2], v[3], v[4]};
}

TAtvezetesekForm* AtvezetesekForm() { return g_transfers; }

TAtvezetesekForm::TAtvezetesekForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("AtvezetesekForm"), parent), FHandler(handler) {
  g_transfers = this;
  setWindowTitle(QStringLiteral("LedVIK átvezetések"));
  resize(900, 420);
  // Relies on the base class having installed a QVBoxLayout; the cast itself checks nothing.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("pnlTop"));
  auto* row = new QHBoxLayout(top);
  auto* hint = new QLabel(QStringLiteral("Befizetés átvezetéséhez húzza azt a Folyószámlák ablakon a számlára!"), top);
  QFont bold = hint->font();
  bold.setBold(true);
  hint->setFont(bold);
  chkFilter = new QCheckBox(QStringLiteral("Mutassa a már átvezetett befizetéseket is"), top);
  chkFilter->setObjectName(QStringLiteral("chkFilter"));
  btnClose = new QPushButton(QStringLiteral("Bezárás"), top);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  row->addWidget(hint);
  row->addStretch(1);
  row->addWidget(chkFilter);
  row->addWidget(btnClose);
  layout->addWidget(top);

  FModel.SetColumns(TransferColumns());
  // The hooks are given by position and only the second, the comparison, is filled, so this line
  // depends on the order of the members in the hooks type.
  FModel.SetHooks({{}, [this](TMySQLRow* a, TMySQLRow* b, int column) { return Compare(a, b, column); }, {}, {}, {}, {}, {}});
  vstList = new QTreeView(this);
  vstList->setObjectName(QStringLiteral("vstList"));
  vstList->setModel(&FProxy);
  MakeRowList(vstList);
  vstList->header()->setSectionsClickable(true);
  vstList->header()->setSortIndicatorShown(true);
  ApplyColumnWidths(vstList, FModel);
  FListViewport = vstList->viewport();
  FListViewport->installEventFilter(this);
  layout->addWidget(vstList, 1);

  tFolyoszamlakShow = new QTimer(this);
  tFolyoszamlakShow->setObjectName(QStringLiteral("tFolyoszamlakShow"));
  tFolyoszamlakShow->setInterval(200);

  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(escape);
  connect(escape, &QAction::triggered, this, &QWidget::close);
  connect(btnClose, &QPushButton::clicked, this, &TAtvezetesekForm::btnCloseClick);
  connect(chkFilter, &QCheckBox::clicked, this, &TAtvezetesekForm::chkFilterClick);
  connect(vstList->header(), &QHeaderView::sectionClicked, this, &TAtvezetesekForm::vstListHeaderClick);
  connect(tFolyoszamlakShow, &QTimer::timeout, this, &TAtvezetesekForm::tFolyoszamlakShowTimer);
}

TAtvezetesekForm::~TAtvezetesekForm() {
  // A newer window may have put itself into the pointer meanwhile, so only the window's own entry
  // is cleared.
  if (g_transfers == this) g_transfers = nullptr;
  // The view reads the models, which are members and go before the children.
  delete vstList;
}

void TAtvezetesekForm::FormShow() {
  TAncientNormalForm::FormShow();
  FSortColumn = 0;
  FSortOrder = Qt::AscendingOrder;
  LoadList();
}

void TAtvezetesekForm::FormClose() {
  TAncientNormalForm::FormClose();
  // Cleared at closing already, so AtvezetesekForm() does not hand out a closed window that still
  // waits for its destruction.
  if (g_transfers == this) g_transfers = nullptr;
}

void TAtvezetesekForm::btnCloseClick() { close(); }

void TAtvezetesekForm::LoadList() {
  // The rows are changed directly in the model's store, so Reset has to follow before the view
  // uses them again.
  FModel.Rows().clear();
  if (!FHandler.TransferList().ListTransfers(!chkFilter->isChecked(), FModel.Rows())) {
    Log(QStringLiteral("Loading the transfers failed: ") + FHandler.LastError());
    // A read that broke off may have left some rows behind; a partial list is not shown.
    FModel.Rows().clear();
  }
  FModel.Reset();
  // Sorting again after the reset keeps the operator's column and direction over a reload.
  FProxy.sort(FSortColumn, FSortOrder);
  vstList->header()->setSortIndicator(FSortColumn, FSortOrder);
}

// Works on the raw rows and returns a negative, zero or positive number; the sort direction is
// applied elsewhere. Columns without a case compare as equal.
int TAtvezetesekForm::Compare(TMySQLRow* a, TMySQLRow* b, int column) const {
  using namespace transfer_col;
  switch (column) {
    // Upper case comes before lower case here: "Z" (90) sorts before "a" (97).
    case 0: case 1: case 4: {
      // By character code, case kept.
      const QString x = FModel.ColumnText(a, column), y = FModel.ColumnText(b, column);
      return x < y ? -1 : (y < x ? 1 : 0);
    }
    // The sign of the difference gives the order: 3000 against 5000 gives -2000, so the first row
    // is the smaller.
    case 2: return IntAt(a, kAmount) - IntAt(b, kAmount);
    case 3: {
      const QString x = DateText(a), y = DateText(b);
      return x < y ? -1 : (y < x ? 1 : 0);
    }
    default: return 0;
  }
}

void TAtvezetesekForm::vstListHeaderClick(int column) {
  // The header moves its indicator by itself on a click, so it has to be put back by hand.
  if (column >= 5) {
    // These columns do not sort; the indicator stays where it was.
    vstList->header()->setSortIndicator(FSortColumn, FSortOrder);
    return;
  }
  if (column == FSortColumn)
    FSortOrder = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  else {
    FSortColumn = column;
    FSortOrder = Qt::AscendingOrder;
  }
  FProxy.sort(FSortColumn, FSortOrder);
  vstList->header()->setSortIndicator(FSortColumn, FSortOrder);
}

QString TAtvezetesekForm::CellText(int viewRow, int column) const {
  return FProxy.index(viewRow, column).data(Qt::DisplayRole).toString();
}

void TAtvezetesekForm::FocusRow(int viewRow) {
  const QModelIndex node = FProxy.index(viewRow, 0);
  // Moves the current index as well as the selection, since vstListStartDrag takes its row from
  // the current index.
  vstList->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::unique_ptr<TAtvezetesDragObject> TAtvezetesekForm::vstListStartDrag() {
  const TMySQLRow* row = FProxy.RowOf(vstList->currentIndex());
  // These refusals stand before the timer is started, so a refused drag does not bring the
  // accounts window forward.
  if (!row || !Waiting(row) || !FAccountsWindow || !FAccountsWindow()) return nullptr;
  using namespace transfer_col;
  auto payload = std::make_unique<TAtvezetesDragObject>(
      TAtvezetesDragObject{IntAt(row, kTransferId), IntAt(row, kAmount), IntAt(row, kPaymentId),
                           IntAt(row, kClientId), IntAt(row, kSourceInvoiceId)});
  // Started before the drag runs: QDrag::exec processes events, so the timeout arrives while the
  // operator is still dragging.
  tFolyoszamlakShow->start();
  return payload;
}

void TAtvezetesekForm::tFolyoszamlakShowTimer() {
  // The timer repeats by default; stopping it here makes one raise for each drag.
  tFolyoszamlakShow->stop();
  // Asked again, since the window may have closed in the 200 ms since the drag began.
  QWidget* accounts = FAccountsWindow ? FAccountsWindow() : nullptr;
  if (!accounts) return;
  QWidget* frame = accounts->parentWidget() ? accounts->parentWidget() : accounts;
  frame->raise();
  accounts->activateWindow();
  accounts->setFocus();
}

bool TAtvezetesekForm::eventFilter(QObject* watched, QEvent* event) {
  // The viewport as installed: the destructor deletes the list, whose
  // viewport still has events to send while the list is half destroyed.
  if (watched != FListViewport) return TAncientNormalForm::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A press on the empty area below the rows does not arm a drag.
      if (mouse->button() == Qt::LeftButton && vstList->indexAt(mouse->position().toPoint()).isValid()) {
        FDragArmed = true;
        FDragStart = mouse->position().toPoint();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint moved = mouse->position().toPoint() - FDragStart;
      // The move has to exceed 5 pixels in one direction: from (100, 100), a move to (105, 95)
      // does nothing yet, and (106, 100) starts the drag.
      if (FDragArmed && (qAbs(moved.x()) > 5 || qAbs(moved.y()) > 5)) {
        // Disarmed before the attempt, so one press leads to at most one, even when no payload is
        // given.
        FDragArmed = false;
        if (auto payload = vstListStartDrag()) {
          auto* drag = new QDrag(vstList);
          drag->setMimeData(payload->ToMimeData());
          // Returns only when the drag has ended. The drag owns the MIME data set above.
          drag->exec(Qt::MoveAction);
        }
        // The move is consumed, so the list does not handle it as a selection movement too.
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      FDragArmed = false;
      break;
    default:
      break;
  }
  return TAncientNormalForm::eventFilter(watched, event);
}

}  // namespace ledvik
