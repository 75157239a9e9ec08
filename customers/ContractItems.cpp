/*
 * Manages the extra services and one-off items of the selected contract on two tabs. FCatalogue
 * and FOneOffCatalogue stay in memory, and each list line carries an item id that RowOfItem
 * resolves to a name and price, so a catalogue has to be loaded before the contract's lists.
 * Changes to the contract's items are written through ItemCatalogue at once, and the lists are
 * then read again instead of being patched. Two timers set what is enabled. FItemEdited marks
 * unsaved catalogue edits, and FItemLoading hides the program's own field changes from that mark.
 */
#include "customers/ContractItems.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLogs.h"
#include "core/db/RowAccess.h"
#include "customers/AddItemOnceForm.h"
#include "customers/ContractPage.h"
#include "customers/FormWidgets.h"
#include "customers/PartnersForm.h"
#include "data/MySQLHandler.h"
#include "data/Tetelek.h"
#include "data/clients/RestrictionData.h"
#include "data/invoices/LedgerCodes.h"

namespace ledvik {

namespace {

using customers::Named;
namespace ic = item_col;

// Linear search by item id; a null set or an unknown id gives nullptr, and callers have to expect
// that. The row belongs to the data set, so the pointer is dead once the catalogue is replaced.
const TMySQLRow* RowOfItem(const std::unique_ptr<TMySQLDataSet>& set, int itemId) {
  if (set)
    for (const auto& row : set->Rows())
      if (IntAt(row.get(), ic::kListId) == itemId) return row.get();
  return nullptr;
}

QString MoneyText(const TMySQLRow* row, int column) {
  const TMySQLField* f = FieldAt(row, column);
  return f ? f->AsMoneyText() : QString();
}

// The id travels with the line in UserRole because the lists sort themselves by text: a row number
// says nothing about the order of the data. Constructing the item with a list inserts it and gives
// the list ownership.
void AddLine(QListWidget* list, const QString& text, int itemId) {
  auto* line = new QListWidgetItem(text, list);
  line->setData(Qt::UserRole, itemId);
}

}  // namespace

TContractItems::TContractItems(TPartnersForm& form, TContractPage& page, TMySQLHandler& handler, QTabWidget* tabs)
    : FForm(form), FPage(page), FHandler(handler) {
  // "Többletszolgáltatások": the catalogue on the left, the contract's services on the right.
  TabSheet2 = Named(new QWidget, "TabSheet2");
  auto* layout = new QHBoxLayout(TabSheet2);
  auto* left = new QVBoxLayout;
  layout->addLayout(left, 1);
  left->addWidget(new QLabel(QStringLiteral("Felvehető szolgáltatások listája"), TabSheet2));
  lbItems = Named(new QListWidget(TabSheet2), "lbItems");
  lbItems->setSortingEnabled(true);
  // Mouse and drag events of an item view arrive at its viewport, key events at the view itself;
  // that is why lbInvItems further down gets the filter on both.
  lbItems->viewport()->installEventFilter(this);
  pmNewTetel = customers::ListAction(lbItems, QStringLiteral("Új tétel hozzáadása"), "pmNewTetel", Qt::Key_Insert);
  pmDelTetel = customers::ListAction(lbItems, QStringLiteral("Tétel törlése"), "pmDelTetel", Qt::Key_Delete);
  left->addWidget(lbItems, 1);
  auto* editor = new QGridLayout;
  left->addLayout(editor);
  const auto label = [this](const QString& text) { return new QLabel(text, TabSheet2); };
  lName = label(QStringLiteral("Megnevezés:"));
  edName = Named(new QLineEdit(TabSheet2), "edName");
  lPrice = label(QStringLiteral("Egységár:"));
  edPrice = Named(new QLineEdit(QStringLiteral("0,0"), TabSheet2), "edPrice");
  lAFA = label(QStringLiteral("ÁFA kulcs:"));
  edAFA = Named(new QSpinBox(TabSheet2), "edAFA");
  // Negative values fit the box but do not survive an edit: lbItemsClick can show a stored -5, the
  // next change that reaches the edited handler turns it into 0, and btnSaveClick refuses anything
  // below 0.
  edAFA->setRange(-100, 100);
  lKod = label(QStringLiteral("SZJ/VTSZ:"));
  edKod = Named(new QLineEdit(TabSheet2), "edKod");
  lMertekegyseg = label(QStringLiteral("Mértékegys.:"));
  edMertekegyseg = Named(new QLineEdit(TabSheet2), "edMertekegyseg");
  cbFokonyviKod = Named(new QComboBox(TabSheet2), "cbFokonyviKod");
  meTetelComment = Named(new QPlainTextEdit(TabSheet2), "meTetelComment");
  meTetelComment->setMaximumHeight(50);
  int r = 0;
  for (auto [l, w] : {std::pair<QLabel*, QWidget*>{lName, edName}, {lPrice, edPrice}, {lAFA, edAFA}, {lKod, edKod},
                      {lMertekegyseg, edMertekegyseg}, {label(QStringLiteral("Főkönyvi kód:")), cbFokonyviKod},
                      {label(QStringLiteral("Megjegyzés:")), meTetelComment}}) {
    editor->addWidget(l, r, 0);
    editor->addWidget(w, r++, 1);
  }
  auto* note = label(QStringLiteral("A mező tartalma megjelenik a számlán!"));
  note->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  editor->addWidget(note, r++, 1);
  auto* editButtons = new QHBoxLayout;
  btnSave = Named(new QPushButton(QStringLiteral("Rögzít"), TabSheet2), "btnSave");
  btnItemCancel = Named(new QPushButton(QStringLiteral("Mégsem"), TabSheet2), "btnItemCancel");
  btnAddToList = Named(new QPushButton(QStringLiteral("Hozzáadás a számlához! >>>"), TabSheet2), "btnAddToList");
  editButtons->addWidget(btnSave);
  editButtons->addWidget(btnItemCancel);
  editButtons->addStretch();
  editButtons->addWidget(btnAddToList);
  left->addLayout(editButtons);
  auto* rightPanel = new QVBoxLayout;
  layout->addLayout(rightPanel, 1);
  rightPanel->addWidget(new QLabel(QStringLiteral("Többletszolgáltatások listája"), TabSheet2));
  lbInvItems = Named(new QListWidget(TabSheet2), "lbInvItems");
  lbInvItems->setSortingEnabled(true);
  lbInvItems->viewport()->setAcceptDrops(true);
  lbInvItems->viewport()->installEventFilter(this);
  lbInvItems->installEventFilter(this);
  rightPanel->addWidget(lbInvItems, 1);
  btnInc = Named(new QPushButton(QStringLiteral("+1 egységnyi a tételből"), TabSheet2), "btnInc");
  btnDec = Named(new QPushButton(QStringLiteral("-1 egységnyi a tételből"), TabSheet2), "btnDec");
  btnRemove = Named(new QPushButton(QStringLiteral("Kivesz a számlából! "), TabSheet2), "btnRemove");
  for (QPushButton* b : {btnInc, btnDec, btnRemove}) rightPanel->addWidget(b);
  tabs->addTab(TabSheet2, QStringLiteral("Többletszolgáltatások"));

  // "Egyszeri tételek".
  TabSheet4 = Named(new QWidget, "TabSheet4");
  auto* once = new QHBoxLayout(TabSheet4);
  auto* onceLeft = new QVBoxLayout;
  once->addLayout(onceLeft, 1);
  onceLeft->addWidget(new QLabel(QStringLiteral("Egyszeri tételek listája"), TabSheet4));
  lbItemsOnce = Named(new QListWidget(TabSheet4), "lbItemsOnce");
  lbItemsOnce->setSortingEnabled(true);
  onceLeft->addWidget(lbItemsOnce, 1);
  auto* details = new QGridLayout;
  once->addLayout(details, 1);
  r = 0;
  // Each entry carries the address of a member pointer, so the loop can create the value label and
  // store it where tEgyszeriTetelekTimer finds it.
  for (auto [text, field, name] : {std::tuple<const char*, QLabel**, const char*>{"Megnevezés:", &lEgyszeriName, "lEgyszeriName"},
                                   {"SZJ/VTSZ:", &lEgyszeriKod, "lEgyszeriKod"},
                                   {"Egységár (nettó):", &lEgyszeriPrice, "lEgyszeriPrice"},
                                   {"ÁFA:", &lEgyszeriAFA, "lEgyszeriAFA"},
                                   {"Megjegyzés:", &lEgyszeriComment, "lEgyszeriComment"}}) {
    details->addWidget(new QLabel(QString::fromUtf8(text), TabSheet4), r, 0);
    *field = Named(new QLabel(QStringLiteral("-"), TabSheet4), name);
    details->addWidget(*field, r++, 1);
  }
  btnDeleteItemOnce = Named(new QPushButton(QStringLiteral("Kivesz a számlából! "), TabSheet4), "btnDeleteItemOnce");
  btnAddItemOnce = Named(new QPushButton(QStringLiteral("Új egyszeri tétel felvétele"), TabSheet4), "btnAddItemOnce");
  details->addWidget(btnDeleteItemOnce, r++, 1);
  details->addWidget(btnAddItemOnce, r++, 1);
  details->setRowStretch(r, 1);
  tabs->addTab(TabSheet4, QStringLiteral("Egyszeri tételek"));

  const auto edited = [this] {
    if (FItemLoading) return;
    FItemEdited = true;
    // setValue emits valueChanged and enters this handler once more; the value is 0 by then, so it
    // ends there.
    if (edAFA->value() < 0) edAFA->setValue(0);
  };
  for (QLineEdit* e : {edName, edKod, edMertekegyseg, edPrice}) connect(e, &QLineEdit::textChanged, this, edited);
  connect(edAFA, &QSpinBox::valueChanged, this, edited);
  connect(cbFokonyviKod, &QComboBox::currentIndexChanged, this, edited);
  connect(lbItems, &QListWidget::currentRowChanged, this, [this] { lbItemsClick(); });
  // A double click goes around the button, so the button's enabled state is asked to keep a
  // read-only form from changing the contract.
  connect(lbItems, &QListWidget::itemDoubleClicked, this, [this] {
    if (btnAddToList->isEnabled()) AddExtraServiceToContract(SelectedItemId(lbItems));
  });
  connect(pmNewTetel, &QAction::triggered, this, &TContractItems::pmNewTetelClick);
  connect(pmDelTetel, &QAction::triggered, this, &TContractItems::pmDelTetelClick);
  connect(btnSave, &QPushButton::clicked, this, &TContractItems::btnSaveClick);
  connect(btnItemCancel, &QPushButton::clicked, this, [this] {
    FItemEdited = false;
    lbItemsClick();
  });
  connect(btnAddToList, &QPushButton::clicked, this, [this] {
    if (const int id = SelectedItemId(lbItems); id > 0) AddExtraServiceToContract(id);
  });
  connect(btnInc, &QPushButton::clicked, this, &TContractItems::btnIncClick);
  connect(btnDec, &QPushButton::clicked, this, &TContractItems::btnDecClick);
  connect(btnRemove, &QPushButton::clicked, this, &TContractItems::btnRemoveClick);
  connect(btnDeleteItemOnce, &QPushButton::clicked, this, &TContractItems::btnDeleteItemOnceClick);
  connect(btnAddItemOnce, &QPushButton::clicked, this, &TContractItems::btnAddItemOnceClick);
  tItemsControlHandler = Named(new QTimer(this), "tItemsControlHandler");
  tItemsControlHandler->setInterval(100);
  connect(tItemsControlHandler, &QTimer::timeout, this, &TContractItems::tItemsControlHandlerTimer);
  tItemsControlHandler->start();
  tEgyszeriTetelek = Named(new QTimer(this), "tEgyszeriTetelek");
  tEgyszeriTetelek->setInterval(100);
  connect(tEgyszeriTetelek, &QTimer::timeout, this, &TContractItems::tEgyszeriTetelekTimer);
  tEgyszeriTetelek->start();
}

std::optional<TMyDragObject> TContractItems::lbItemsStartDrag() const {
  const int id = SelectedItemId(lbItems);
  if (id <= 0) return std::nullopt;
  return TMyDragObject{id};
}

// Serves three sources: drags starting in lbItems, drops on lbInvItems and the Delete key there.
// Returning true swallows the event, false lets the list handle it as usual.
bool TContractItems::eventFilter(QObject* watched, QEvent* event) {
  // The filter is installed on lbItems before lbInvItems is created, so an event can come in while
  // the second pointer is not set yet.
  if (!lbItems || !lbInvItems) return false;
  if (watched == lbItems->viewport()) {
    // The catalogue starts drags and takes no drop.
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only a left press on a line arms the drag. The press itself goes on to the list, which
      // makes that line current, and lbItemsStartDrag later reads the current line.
      FItemDragTracking = mouse->button() == Qt::LeftButton && lbItems->itemAt(mouse->position().toPoint());
      FItemDragStart = mouse->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && FItemDragTracking) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      // More than 5 pixels along one axis starts the drag: from (10, 10), a move to (16, 10) does,
      // one to (15, 15) does not. Tracking ends before exec(), which returns only after the drop
      // or cancel, so further moves cannot start a second drag.
      if (qAbs(at.x() - FItemDragStart.x()) > 5 || qAbs(at.y() - FItemDragStart.y()) > 5) {
        FItemDragTracking = false;
        if (const auto payload = lbItemsStartDrag()) {
          auto* drag = new QDrag(lbItems);
          drag->setMimeData(payload->ToMimeData());
          drag->exec(Qt::CopyAction);
        }
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      FItemDragTracking = false;
    }
    return false;
  }
  if (watched == lbInvItems->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases. The event is
        // reported as handled, or the list's own drop logic would decide on it.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (FForm.FEditable && TMyDragObject::FromMimeData(drag->mimeData())) {
          drag->setDropAction(Qt::CopyAction);
          drag->accept();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The form may have changed since the last drag move, so the drop tests FEditable and the
        // data again rather than rely on the earlier accept.
        const auto payload = FForm.FEditable ? TMyDragObject::FromMimeData(drop->mimeData()) : std::nullopt;
        if (!payload) {
          drop->ignore();
          return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        AddExtraServiceToContract(payload->FItemId);
        return true;
      }
      default:
        return false;
    }
  }
  if (watched == lbInvItems && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && btnRemove->isEnabled()) {
    btnRemoveClick();
    return true;
  }
  return false;
}

// LastError is read at the time of the call, so this has to come right after the failed write and
// before the lists are reloaded.
void TContractItems::ShowFailedItemWrite(const QString& what) {
  ShowErrorMessage(what + QStringLiteral("\r\n") + FHandler.LastError());
}

int TContractItems::SelectedItemId(const QListWidget* list) const {
  const QListWidgetItem* line = list->currentItem();
  return line && list->currentRow() >= 0 ? line->data(Qt::UserRole).toInt() : 0;
}

// Finds the line by id, because after a reload it may stand in another row. If the id is gone, the
// selection is cleared.
void TContractItems::SelectItem(QListWidget* list, int itemId) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->data(Qt::UserRole).toInt() == itemId) return list->setCurrentRow(i);
  list->setCurrentRow(-1);
}

// Replaces both catalogues and the ledger code box. Rows obtained earlier from RowOfItem are
// invalid afterwards, and the selection in lbItems is lost; a caller that needs it notes the id
// before and calls SelectItem after.
void TContractItems::LoadExtraItemCatalogue() {
  {
    const QSignalBlocker block(lbItems);
    lbItems->clear();
  }
  FCatalogue = FHandler.ItemCatalogue().ListExtraItems(true, false);
  if (FCatalogue)
    for (const auto& row : FCatalogue->Rows())
      AddLine(lbItems,
              TextAt(row.get(), ic::kListName) + QStringLiteral(" (") + MoneyText(row.get(), ic::kListPrice) +
                  QStringLiteral(" Ft)"),
              IntAt(row.get(), ic::kListId));
  {
    // The refill would otherwise fire currentIndexChanged and set FItemEdited, so that Save opened
    // without any edit.
    const QSignalBlocker block(cbFokonyviKod);
    cbFokonyviKod->clear();
    cbFokonyviKod->addItem(QStringLiteral("Nincs megadva"), 0);
    QList<TLedgerCode> codes;
    (void)FHandler.LedgerCodes().ListLedgerCodes(codes);  // unread: only "Nincs megadva"
    for (const TLedgerCode& code : codes) cbFokonyviKod->addItem(code.code + u' ' + code.description, code.id);
    cbFokonyviKod->setCurrentIndex(0);
  }
  FOneOffCatalogue = FHandler.ItemCatalogue().ListFlag4Items();
}

// Names come from FCatalogue, not from the service rows, so LoadExtraItemCatalogue has to run
// first. An item missing there still gets a line, with empty text but its id, and can therefore be
// selected and removed.
void TContractItems::LoadContractExtraServices() {
  const QSignalBlocker block(lbInvItems);
  lbInvItems->clear();
  if (FPage.FCurrentLocationId <= 0) return;
  const auto services = FHandler.ItemCatalogue().ListContractExtraServices(FPage.FCurrentLocationId);
  if (!services) return;
  for (const auto& row : services->Rows()) {
    const int id = IntAt(row.get(), ic::kServiceItemId);
    const TMySQLRow* item = RowOfItem(FCatalogue, id);
    // arg() works on the suffix before the name is put in front, so a percent sign in a name is
    // left alone; a count of 2 gives "name [2x]".
    AddLine(lbInvItems,
            item ? TextAt(item, ic::kListName) + QStringLiteral(" [%1x]").arg(IntAt(row.get(), ic::kServiceCount))
                 : QString(),
            id);
  }
}

void TContractItems::LoadPendingOneOffItems() {
  const QSignalBlocker block(lbItemsOnce);
  lbItemsOnce->clear();
  // The one-off catalogue may be null after an earlier failed read; this tries again before the
  // names are needed.
  if (!FOneOffCatalogue) FOneOffCatalogue = FHandler.ItemCatalogue().ListFlag4Items();
  if (FPage.FCurrentLocationId <= 0) return;
  const auto pending = FHandler.ItemCatalogue().ListPendingOneOffItems(FPage.FCurrentLocationId);
  if (!pending) return;
  for (const auto& row : pending->Rows()) {
    const int id = IntAt(row.get(), ic::kPendingItemId);
    const TMySQLRow* item = RowOfItem(FOneOffCatalogue, id);
    // All three texts go into a single arg() call, so a "%3" inside a name is not taken for a
    // placeholder. The result reads like "2x name [price]".
    AddLine(lbItemsOnce,
            item ? QStringLiteral("%1x %2 [%3]")
                       .arg(QString::number(IntAt(row.get(), ic::kPendingCount)), TextAt(item, ic::kListName),
                            MoneyText(item, ic::kListPrice))
                 : QString(),
            id);
  }
}

// Fills the editor from the catalogue row in memory. Moving to another line drops edits that were
// not saved, since the mark is cleared here; without a matching row the fields stay as they are.
void TContractItems::lbItemsClick() {
  const TMySQLRow* item = RowOfItem(FCatalogue, SelectedItemId(lbItems));
  if (!item) return;
  FItemEdited = false;
  FItemLoading = true;
  edName->setText(TextAt(item, ic::kListName));
  edKod->setText(TextAt(item, ic::kListCode));
  edPrice->setText(FieldAt(item, ic::kListPrice)->AsFloatText());
  edMertekegyseg->setText(TextAt(item, ic::kListUnit));
  edAFA->setValue(IntAt(item, ic::kListVat));
  meTetelComment->setPlainText(TextAt(item, ic::kListComment));
  // findData returns -1 for an id that is not in the box; qMax turns that into entry 0, "Nincs
  // megadva".
  cbFokonyviKod->setCurrentIndex(qMax(0, cbFokonyviKod->findData(IntAt(item, ic::kListLedgerCodeId))));
  // A non-zero flag locks the name, and tItemsControlHandlerTimer takes the read-only name as the
  // sign to disable the whole editor.
  edName->setReadOnly(IntAt(item, ic::kListFlag) != 0);
  FItemLoading = false;
}

// Checks name, price, VAT and unit in turn; the first one that fails gives a warning and leaves
// the text for correction. A failed write, in contrast, reloads like a successful one, and the
// editor then shows the stored values again.
void TContractItems::btnSaveClick() {
  if (!FItemEdited) return;
  const int id = SelectedItemId(lbItems);
  if (id <= 0) return;
  const QString name = edName->text();
  // "-" is the name pmNewTetelClick looks for to find a fresh item, so it is not accepted as a
  // real name.
  if (name.isEmpty() || name == u"-") return ShowWarningMessage(QStringLiteral("Adjon meg nevet a tételnek!"));
  if (!IsValidAmountText(edPrice->text()))
    return ShowWarningMessage(QStringLiteral("Adjon meg érvényes árat a tételhez!"));
  if (edAFA->value() < 0) return ShowWarningMessage(QStringLiteral("Adjon meg érvényes ÁFA-t a tételhez!"));
  if (edMertekegyseg->text().isEmpty())
    return ShowWarningMessage(QStringLiteral("Adjon meg mértékegységet a tételhez!"));
  if (FHandler.ItemCatalogue()
          .UpdateExtraItem(id, name, AmountTextToFloat(edPrice->text()), edAFA->value(), edKod->text(),
                           edMertekegyseg->text(), meTetelComment->toPlainText(), 1, 0,
                           cbFokonyviKod->currentData().toInt()))
    AddAppLog(QStringLiteral("location tetel saved"), 2);
  else
    ShowFailedItemWrite(QStringLiteral("Sikertelen volt a tétel mentése!"));
  LoadExtraItemCatalogue();
  // The reload emptied the selection, and a new name may have sorted the item into another row, so
  // it is found again by the id noted above. The contract lists follow because they show catalogue
  // names.
  SelectItem(lbItems, id);
  LoadContractExtraServices();
  LoadPendingOneOffItems();
  FItemEdited = false;
  lbItemsClick();
}

void TContractItems::pmNewTetelClick() {
  const bool added = FHandler.ItemCatalogue().NewExtraItem() > 0;
  if (!added) ShowFailedItemWrite(QStringLiteral("Sikertelen volt az új tétel felvétele!"));
  LoadExtraItemCatalogue();
  if (!added) return;
  // The new item is recognised by its name "-"; the first such line is selected, which fills the
  // editor through the list's signal.
  for (int i = 0; i < lbItems->count(); ++i)
    if (const TMySQLRow* item = RowOfItem(FCatalogue, lbItems->item(i)->data(Qt::UserRole).toInt());
        item && TextAt(item, ic::kListName) == u"-")
      return lbItems->setCurrentRow(i);
}

void TContractItems::pmDelTetelClick() {
  const int id = SelectedItemId(lbItems);
  if (id <= 0) return;
  // Use on contracts does not block the deletion; it changes the question, which then states the
  // count.
  const int used = FHandler.RestrictionData().CountServicesUsingItem(id);
  const QString question =
      used > 0 ? QStringLiteral("A többletszolgáltatás %1 db szerződésen szerepel! Ennek ellenére törölni szeretné?")
                     .arg(used)
               : QStringLiteral("Biztosan törli a(z) ") + lbItems->currentItem()->text() + QStringLiteral(" tételt?");
  if (!AskYesNo(question)) return;
  if (!FHandler.ItemCatalogue().DeleteExtraItem(id))
    ShowFailedItemWrite(QStringLiteral("Sikertelen volt a tétel törlése!"));
  LoadExtraItemCatalogue();
  LoadContractExtraServices();
}

// The button, the double click and the drop all end here. The service is written at once, not with
// the contract's save, and needs a stored contract. The lists are reloaded after a failure too, so
// they show what is stored.
void TContractItems::AddExtraServiceToContract(int itemId) {
  if (FPage.FCurrentLocationId <= 0) return ShowWarningMessage(QStringLiteral("Nincs szerződés kiválasztva!"));
  if (!FHandler.ItemCatalogue().AddContractExtraService(FPage.FCurrentLocationId, itemId))
    ShowFailedItemWrite(QStringLiteral("Sikertelen volt a többletszolgáltatás felvétele!"));
  LoadContractExtraServices();
  LoadPendingOneOffItems();
}

// Common path of the +1, -1 and remove buttons; change points to the Tetelek method to call with
// the contract and item ids. keepSelection lets the user press +1 repeatedly, since the reload
// drops the selection; if the item has gone from the list, SelectItem leaves nothing selected.
void TContractItems::ChangeContractService(TServiceChange change, bool keepSelection) {
  const int id = SelectedItemId(lbInvItems);
  if (id <= 0 || FPage.FCurrentLocationId < 1) return;
  if (!(FHandler.ItemCatalogue().*change)(FPage.FCurrentLocationId, id))
    ShowFailedItemWrite(QStringLiteral("Sikertelen volt a többletszolgáltatás módosítása!"));
  LoadContractExtraServices();
  LoadPendingOneOffItems();
  if (keepSelection) SelectItem(lbInvItems, id);
}

void TContractItems::btnIncClick() {
  if (FPage.FCurrentLocationId < 1) return ShowWarningMessage(QStringLiteral("Nincs szerződés kiválasztva!"));
  ChangeContractService(&Tetelek::AddContractExtraService, true);
}

void TContractItems::btnDecClick() { ChangeContractService(&Tetelek::RemoveContractExtraService, true); }

void TContractItems::btnRemoveClick() { ChangeContractService(&Tetelek::DeleteContractExtraService, false); }

void TContractItems::btnDeleteItemOnceClick() {
  const int id = SelectedItemId(lbItemsOnce);
  if (id <= 0 || FPage.FCurrentLocationId < 1) return;
  if (FHandler.ItemCatalogue().DeleteOneOffItem(FPage.FCurrentLocationId, id))
    AddAppLog(QStringLiteral("item_once deleted"), 2);
  else
    ShowFailedItemWrite(QStringLiteral("Sikertelen volt az egyszeri tétel törlése!"));
  LoadContractExtraServices();
  LoadPendingOneOffItems();
}

void TContractItems::btnAddItemOnceClick() {
  if (FPage.FCurrentLocationId < 0) return ShowErrorMessage(QStringLiteral("Válasszon ki szerződést!"));
  TAddItemOnceForm dialog(FForm.window());
  // If FRunItemOnceDialog is set, it is called in place of exec() and its result counts as the
  // confirmation.
  const bool confirmed = FRunItemOnceDialog ? FRunItemOnceDialog(dialog) : dialog.exec() == QDialog::Accepted;
  if (!confirmed) return;
  int count = 1;
  // Text that is not a whole number counts as one piece: "3" gives 3, "abc" gives 1. The second
  // assignment makes this independent of what TryStrToInt left in count.
  if (!TryStrToInt(dialog.edPiece->text(), count)) count = 1;
  TItemFields item;
  item.name = dialog.edName->text();
  item.code = dialog.edKod->text();
  item.unit = dialog.edMertekegyseg->text();
  item.comment = dialog.meTetelComment->toPlainText();
  item.price = AmountTextToFloat(dialog.edPrice->text());
  item.vat = dialog.edAFA->value();
  if (FHandler.ItemCatalogue()
          .AddNewOneOffItem(FPage.FCurrentLocationId, item, count, dialog.dtpIdopont->date()) > 0)
    AddAppLog(QStringLiteral("item_once added"), 2);
  else
    ShowFailedItemWrite(QStringLiteral("Sikertelen volt az egyszeri tétel felvétele!"));
  // The catalogue goes first: the item just created has to be in FOneOffCatalogue before
  // LoadPendingOneOffItems can give its line a name.
  LoadExtraItemCatalogue();
  LoadContractExtraServices();
  LoadPendingOneOffItems();
}

// Runs ten times a second and calls setEnabled only on a change. The editor needs a selected line
// with an unlocked name, Save and Cancel an unsaved edit, and the three service buttons a selected
// service; the buttons also need an editable form.
void TContractItems::tItemsControlHandlerTimer() {
  const bool editor = lbItems->count() > 0 && lbItems->currentRow() >= 0 && !edName->isReadOnly();
  for (QWidget* w : std::initializer_list<QWidget*>{lName, lKod, lPrice, lMertekegyseg, lAFA, edName, edKod,
                                                    cbFokonyviKod, edMertekegyseg, edPrice, edAFA, meTetelComment})
    if (w->isEnabled() != editor) w->setEnabled(editor);
  const bool save = FItemEdited && FForm.FEditable;
  for (QPushButton* b : {btnSave, btnItemCancel})
    if (b->isEnabled() != save) b->setEnabled(save);
  if (btnAddToList->isEnabled() != FForm.FEditable) btnAddToList->setEnabled(FForm.FEditable);
  const bool line = lbInvItems->count() > 0 && lbInvItems->currentRow() >= 0 && FForm.FEditable;
  for (QPushButton* b : {btnRemove, btnInc, btnDec})
    if (b->isEnabled() != line) b->setEnabled(line);
}

// Fills the detail labels by polling, since no signal of lbItemsOnce is connected. An item without
// a catalogue row shows dashes but can still be deleted, because the button depends on the id and
// FEditable alone.
void TContractItems::tEgyszeriTetelekTimer() {
  const int id = SelectedItemId(lbItemsOnce);
  const bool on = id > 0 && FForm.FEditable;
  if (btnDeleteItemOnce->isEnabled() != on) btnDeleteItemOnce->setEnabled(on);
  const TMySQLRow* item = id > 0 ? RowOfItem(FOneOffCatalogue, id) : nullptr;
  lEgyszeriName->setText(item ? TextAt(item, ic::kListName) : QStringLiteral("-"));
  lEgyszeriKod->setText(item ? TextAt(item, ic::kListCode) : QStringLiteral("-"));
  lEgyszeriPrice->setText(item ? MoneyText(item, ic::kListPrice) + QStringLiteral(" Ft/") + TextAt(item, ic::kListUnit)
                               : QStringLiteral("-"));
  lEgyszeriAFA->setText(item ? TextAt(item, ic::kListVat) + QStringLiteral("% ÁFA") : QStringLiteral("-"));
  lEgyszeriComment->setText(item ? TextAt(item, ic::kListComment) : QStringLiteral("-"));
}

}  // namespace ledvik
