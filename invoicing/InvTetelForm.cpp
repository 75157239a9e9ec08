/*
 * Runs the dialog that puts extra lines on an invoice and keeps the catalogue they come from.
 * Choosing a catalogue row copies it into the edit fields; saving writes it to the database and
 * reloads the list, while adding it builds a new invoice line from the loaded row. Lines of the
 * invoice are edited in place in the object given to SetInvoice, but special lines are worked on
 * as copies in FSpecials, which the caller collects with SpecialItems. SetInvoice comes before the
 * window is shown, because showing it reads the catalogue and starts the timer behind
 * ApplyControlRules. FLoading is up while the code fills widgets, so that their change signals are
 * not taken for the operator's typing.
 */
#include "invoicing/InvTetelForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLogs.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "data/CachedInvoice.h"
#include "data/MySQLHandler.h"
#include "data/clients/RestrictionData.h"
#include "data/invoices/LedgerCodes.h"
#include "invoicing/WidgetNames.h"
#include "ui/FormPlacement.h"
#include "ui/UserValues.h"
#include "ui/VclCompat.h"

namespace ledvik {

namespace {

// Counted in QString characters, for the catalogue item's comment and the special line's text; the
// comment of a line already on the invoice has the larger limit below.
constexpr int kCommentLimit = 200;
constexpr int kOnTheFlyCommentLimit = 1000;
// In hex this is 0x0088DD, and in BGR order that reads blue 0, green 136, red 221. Read as RGB it
// would come out blue, hence the conversion through VclColor.
constexpr quint32 kBelowPurchaseColour = 35037;  // orange, BGR

// Memos have no length limit of their own.
void LimitMemo(QPlainTextEdit* memo, int limit) {
  // Qt runs slots in the order they were connected. The constructor calls LimitMemo before it
  // connects its own textChanged slots, so those already read the shortened text. With the memo as
  // context object the connection ends together with it.
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, limit] {
    const QString text = memo->toPlainText();
    if (text.size() <= limit) return;
    // Without the block, setPlainText would emit textChanged again from inside this slot. It also
    // puts the cursor at the start, so the cursor is moved to the end, where the operator was most
    // likely typing.
    QSignalBlocker block(memo);
    memo->setPlainText(text.left(limit));
    memo->moveCursor(QTextCursor::End);
  });
}

// A disabled editor shows the button face, an enabled one the window colour.
void SetEditEnabled(QWidget* edit, bool enabled) {
  // ApplyControlRules comes here ten times a second. Returning early when nothing changes saves
  // needless repainting and leaves a colour set elsewhere on the editor alone.
  if (edit->isEnabled() == enabled) return;
  edit->setEnabled(enabled);
  SetBackground(edit, QColor());
}

// For widgets whose background needs no reset, such as labels and buttons; like SetEditEnabled it
// acts only on a change.
void SetEnabled(QWidget* widget, bool enabled) {
  if (widget->isEnabled() != enabled) widget->setEnabled(enabled);
}

QLabel* Caption(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Blanks around the number are accepted: " 27 " gives 27. Empty text, "12,5" or a number beyond
// the int range gives false and leaves 0 in value, so a caller that wants to keep an old value
// must test the result first.
bool ParseWhole(const QString& text, int& value) {
  bool ok = false;
  value = text.trimmed().toInt(&ok);
  return ok;
}

// The special list's text of a line: its kind and amount.
QString SpecialText(const TInvItem& item) {
  return TInvTetelForm::SpecialKindName(item.FPackageId) + QStringLiteral(" [") + FloatToAmountText(item.FUnitPrice) +
         QStringLiteral(" Ft]");
}

}  // namespace

// Builds the three panels from top to bottom and connects the signals only after the widgets they
// touch exist. No catalogue is read here; showEvent does that. The closing ApplyControlRules call
// brings the controls into the state for "nothing chosen".
TInvTetelForm::TInvTetelForm(TMySQLHandler& handler, QWidget* parent)
    : QDialog(parent), FHandler(handler), FTetelek(handler.ItemCatalogue()) {
  setObjectName(QStringLiteral("InvTetelForm"));
  setWindowTitle(QStringLiteral("Extra tételek a számlán"));
  auto* layout = new QVBoxLayout(this);

  // Catalogue.
  Panel1 = Named(new QGroupBox(QStringLiteral("Felvehető tételek listája"), this), "Panel1");
  auto* top = new QHBoxLayout(Panel1);
  // Shown through the sorting proxy, so a row number of this list is not a row number of
  // FCatalogue. Go from one to the other by the item's id, with NumberOf and CatalogueRow.
  lbItems = MakeList(Panel1, "lbItems", FCatalogueList, true);
  lbItems->setContextMenuPolicy(Qt::CustomContextMenu);
  lbItems->setDragEnabled(true);
  lbItems->setMinimumWidth(260);
  pmItems = Named(new QMenu(this), "pmItems");
  pmNewTetel = Named(pmItems->addAction(QStringLiteral("Új tétel hozzáadása")), "pmNewTetel");
  pmNewTetel->setShortcut(Qt::Key_Insert);
  pmDelTetel = Named(pmItems->addAction(QStringLiteral("Tétel törlése")), "pmDelTetel");
  pmDelTetel->setShortcut(Qt::Key_Delete);
  // With the widget context, and the actions added to lbItems below, Insert and Delete act only
  // while the list has the focus. A wider context would let Delete pressed in a text field start
  // the deletion of a catalogue item.
  pmNewTetel->setShortcutContext(Qt::WidgetShortcut);
  pmDelTetel->setShortcutContext(Qt::WidgetShortcut);
  lbItems->addAction(pmNewTetel);
  lbItems->addAction(pmDelTetel);
  top->addWidget(lbItems, 1);
  auto* fields = new QGridLayout;
  lName = Caption(QStringLiteral("Megnevezés:"), Panel1, "lName");
  edName = Named(new QLineEdit(Panel1), "edName");
  lPrice = Caption(QStringLiteral("Egységár:"), Panel1, "lPrice");
  edPrice = Named(new QLineEdit(Panel1), "edPrice");
  lAFA = Caption(QStringLiteral("ÁFA kulcs:"), Panel1, "lAFA");
  edAFA = Named(new QLineEdit(Panel1), "edAFA");
  lKod = Caption(QStringLiteral("SZJ/VTSZ:"), Panel1, "lKod");
  edKod = Named(new QLineEdit(Panel1), "edKod");
  lMertekegyseg = Caption(QStringLiteral("Mértékegység:"), Panel1, "lMertekegyseg");
  edMertekegyseg = Named(new QLineEdit(Panel1), "edMertekegyseg");
  lComment = Caption(QStringLiteral("Megjegyzés:"), Panel1, "lComment");
  meTetelComment = Named(new QPlainTextEdit(Panel1), "meTetelComment");
  meTetelComment->setFixedHeight(54);
  LimitMemo(meTetelComment, kCommentLimit);
  lNote = Caption(QStringLiteral("A mező tartalma megjelenik a számlán!"), Panel1, "lNote");
  lTipus = Caption(QStringLiteral("Szolgáltatás:"), Panel1, "lTipus");
  chkTipus = Named(new QCheckBox(Panel1), "chkTipus");
  lDarab = Caption(QStringLiteral("Darabszám:"), Panel1, "lDarab");
  edDarab = Named(new QLineEdit(Panel1), "edDarab");
  lFokonyviKod = Caption(QStringLiteral("Főkönyvi kód:"), Panel1, "lFokonyviKod");
  cbFokonyviKod = Named(new QComboBox(Panel1), "cbFokonyviKod");
  // A label goes to row and its field to row++, so the two share a grid line and the counter then
  // moves on. A new pair has to keep that order.
  int row = 0;
  // The box is made without a parent; addLayout below takes it over.
  auto withUnit = [&](QWidget* edit, const QString& unit) {
    auto* box = new QHBoxLayout;
    box->addWidget(edit, 1);
    box->addWidget(new QLabel(unit, Panel1));
    return box;
  };
  fields->addWidget(lName, row, 0);
  fields->addWidget(edName, row++, 1);
  fields->addWidget(lPrice, row, 0);
  fields->addLayout(withUnit(edPrice, QStringLiteral("Ft")), row++, 1);
  fields->addWidget(lAFA, row, 0);
  fields->addLayout(withUnit(edAFA, QStringLiteral("%")), row++, 1);
  fields->addWidget(lKod, row, 0);
  fields->addWidget(edKod, row++, 1);
  fields->addWidget(lMertekegyseg, row, 0);
  fields->addWidget(edMertekegyseg, row++, 1);
  fields->addWidget(lComment, row, 0, Qt::AlignTop);
  fields->addWidget(meTetelComment, row++, 1);
  fields->addWidget(lNote, row++, 1);
  fields->addWidget(lTipus, row, 0);
  fields->addWidget(chkTipus, row++, 1);
  fields->addWidget(lDarab, row, 0);
  fields->addWidget(edDarab, row++, 1);
  fields->addWidget(lFokonyviKod, row, 0);
  fields->addWidget(cbFokonyviKod, row++, 1);
  btnSave = Named(new QPushButton(QStringLiteral("Rögzít"), Panel1), "btnSave");
  btnCancel = Named(new QPushButton(QStringLiteral("Mégsem"), Panel1), "btnCancel");
  btnAddToList = Named(new QPushButton(QStringLiteral("Hozzáadás a számlához! >>>"), Panel1), "btnAddToList");
  auto* saveRow = new QHBoxLayout;
  saveRow->addWidget(btnSave);
  saveRow->addWidget(btnCancel);
  saveRow->addStretch(1);
  saveRow->addWidget(btnAddToList);
  fields->addLayout(saveRow, row++, 0, 1, 2);
  top->addLayout(fields, 1);
  layout->addWidget(Panel1, 1);

  // Lines of the invoice.
  GroupBox2 = Named(new QGroupBox(QStringLiteral("Számlán szereplő tételek listája"), this), "GroupBox2");
  auto* middle = new QHBoxLayout(GroupBox2);
  // Not sorted: the list reads the model directly and keeps the order of the lines in the invoice.
  lbInvItems = MakeList(GroupBox2, "lbInvItems", FInvoiceList, false);
  lbInvItems->setAcceptDrops(true);
  lbInvItems->setMinimumWidth(470);
  // InvoiceEntryText lines up its columns with blanks, which works only in a fixed-width font.
  lbInvItems->setFont(QFont(QStringLiteral("Monospace")));
  lbInvItems->installEventFilter(this);
  // A scrolling view gets its key presses itself but its drag and drop events on the viewport, so
  // the filter is installed on both.
  FInvItemsViewport = lbInvItems->viewport();
  FInvItemsViewport->installEventFilter(this);
  lbInvItems->viewport()->setAcceptDrops(true);
  middle->addWidget(lbInvItems, 3);
  auto* fly = new QGridLayout;
  edPriceOnTheFly = Named(new QLineEdit(GroupBox2), "edPriceOnTheFly");
  edAFAOnTheFly = Named(new QLineEdit(GroupBox2), "edAFAOnTheFly");
  edMEOnTheFly = Named(new QLineEdit(GroupBox2), "edMEOnTheFly");
  edCountOnTheFly = Named(new QSpinBox(GroupBox2), "edCountOnTheFly");
  edCountOnTheFly->setRange(0, 999999);
  meCommentOnTheFly = Named(new QPlainTextEdit(GroupBox2), "meCommentOnTheFly");
  meCommentOnTheFly->setFixedHeight(54);
  LimitMemo(meCommentOnTheFly, kOnTheFlyCommentLimit);
  edMennyStr = Named(new QLineEdit(GroupBox2), "edMennyStr");
  edMennyStr->setToolTip(
      QStringLiteral("A számlán az \"Mennyiség\" mezőt kicseréli erre a szövegre, ha kitöltjük."));
  edEgysStr = Named(new QLineEdit(GroupBox2), "edEgysStr");
  edEgysStr->setToolTip(
      QStringLiteral("A számlán az \"Egységár\" mezőt kicseréli erre a szövegre, ha kitöltjük."));
  lSum = Named(new QLabel(QStringLiteral("(össz. nettó: - )"), GroupBox2), "lSum");
  lSumBrutto = Named(new QLabel(QStringLiteral("(össz. bruttó: - )"), GroupBox2), "lSumBrutto");
  row = 0;
  fly->addWidget(new QLabel(QStringLiteral("Egységár:"), GroupBox2), row, 0);
  fly->addWidget(edPriceOnTheFly, row++, 1);
  fly->addWidget(new QLabel(QStringLiteral("ÁFA:"), GroupBox2), row, 0);
  fly->addWidget(edAFAOnTheFly, row++, 1);
  fly->addWidget(new QLabel(QStringLiteral("Mértékegység:"), GroupBox2), row, 0);
  fly->addWidget(edMEOnTheFly, row++, 1);
  fly->addWidget(new QLabel(QStringLiteral("Mennyiség:"), GroupBox2), row, 0);
  fly->addWidget(edCountOnTheFly, row++, 1);
  auto* countNote = new QLabel(QStringLiteral("(Ha 0-t ad meg, akkor a tétel lekerül a számláról)"), GroupBox2);
  countNote->setWordWrap(true);
  fly->addWidget(countNote, row++, 0, 1, 2);
  fly->addWidget(new QLabel(QStringLiteral("Megjegyzés:"), GroupBox2), row, 0, Qt::AlignTop);
  fly->addWidget(meCommentOnTheFly, row++, 1);
  fly->addWidget(new QLabel(QStringLiteral("Mennyiség szöveg:"), GroupBox2), row, 0);
  fly->addWidget(edMennyStr, row++, 1);
  fly->addWidget(new QLabel(QStringLiteral("Egységár szöveg:"), GroupBox2), row, 0);
  fly->addWidget(edEgysStr, row++, 1);
  fly->addWidget(lSum, row++, 0, 1, 2);
  fly->addWidget(lSumBrutto, row++, 0, 1, 2);
  middle->addLayout(fly, 2);
  layout->addWidget(GroupBox2, 1);

  // Special lines.
  Panel3 = Named(new QGroupBox(QStringLiteral("Speciális tételek"), this), "Panel3");
  auto* bottom = new QHBoxLayout(Panel3);
  lbSpecial = MakeList(Panel3, "lbSpecial", FSpecialList, true);
  lbSpecial->setMinimumWidth(470);
  bottom->addWidget(lbSpecial, 3);
  auto* special = new QGridLayout;
  edSpecialErtek = Named(new QLineEdit(Panel3), "edSpecialErtek");
  meComment = Named(new QPlainTextEdit(Panel3), "meComment");
  meComment->setFixedHeight(54);
  LimitMemo(meComment, kCommentLimit);
  btnAddSpecial = Named(new QToolButton(Panel3), "btnAddSpecial");
  btnAddSpecial->setText(QStringLiteral("Új tétel felvétele..."));
  btnAddSpecial->setPopupMode(QToolButton::InstantPopup);
  btnAddSpecial->setMinimumWidth(160);
  auto* specialMenu = new QMenu(btnAddSpecial);
  struct TSpecialEntry {
    QAction** action;
    const char* name;
    const char* caption;
    int kind;
  };
  for (const TSpecialEntry& e : {TSpecialEntry{&miStaticIP, "miStaticIP", "Statikus IP cím...", kPackageStaticIp},
                                 {&miSuspend, "miSuspend", "Szüneteltetés...", kPackageSuspended},
                                 {&miCorrection, "miCorrection", "Korrekció...", kPackageCorrection},
                                 {&miBekotes, "miBekotes", "Bekötési díj...", kPackageInstallFee},
                                 {&miDiscount, "miDiscount", "Kedvezmény...", kPackageDiscount},
                                 {&miKesedelmiDij, "miKesedelmiDij", "Késedelmi díj...", kPackageLateInterest}}) {
    *e.action = Named(specialMenu->addAction(QString::fromUtf8(e.caption)), e.name);
    // The table is a temporary that is gone after the loop, so the lambda must capture a copy of
    // the kind and not the entry.
    const int kind = e.kind;
    connect(*e.action, &QAction::triggered, this, [this, kind] { AddSpecial(kind); });
  }
  btnAddSpecial->setMenu(specialMenu);
  special->addWidget(new QLabel(QStringLiteral("Érték:"), Panel3), 0, 0);
  special->addWidget(edSpecialErtek, 0, 1);
  special->addWidget(new QLabel(QStringLiteral("Megnevezés:"), Panel3), 1, 0, Qt::AlignTop);
  special->addWidget(meComment, 1, 1);
  special->addWidget(btnAddSpecial, 2, 1, Qt::AlignRight);
  bottom->addLayout(special, 2);
  layout->addWidget(Panel3, 1);

  btnClose = Named(new QPushButton(QStringLiteral("Rendben"), this), "btnClose");
  btnCancelAll = Named(new QPushButton(QStringLiteral("Mégsem"), this), "btnCancelAll");
  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch(1);
  closeRow->addWidget(btnClose);
  closeRow->addWidget(btnCancelAll);
  layout->addLayout(closeRow);

  tControlHandler = Named(new QTimer(this), "tControlHandler");
  // Typing in a catalogue field only sets FChanged; the save and cancel buttons and the price
  // colour follow at the next tick, within about a tenth of a second. showEvent starts the timer
  // and Close stops it.
  tControlHandler->setInterval(100);
  connect(tControlHandler, &QTimer::timeout, this, &TInvTetelForm::ApplyControlRules);

  connect(lbItems, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmItems->popup(lbItems->viewport()->mapToGlobal(at)); });
  connect(pmNewTetel, &QAction::triggered, this, &TInvTetelForm::NewTetelClick);
  connect(pmDelTetel, &QAction::triggered, this, &TInvTetelForm::DelTetelClick);
  // The connection hangs on the selection model that MakeList's setModel created. Giving the view
  // another model later would replace that object and silently lose this slot.
  connect(lbItems->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    FillCatalogueFields();
    ApplyControlRules();
  });
  // A double click is a shortcut for btnAddToList. The visibility test keeps it without effect in
  // the catalogue-only layout, where the invoice panel is hidden.
  connect(lbItems, &QListView::doubleClicked, this, [this] {
    if (btnAddToList->isEnabled() && GroupBox2->isVisible()) btnAddToListClick();
  });
  // textChanged also fires when the code itself sets the text, so whoever fills these fields must
  // raise FLoading first, or the item would count as changed without the operator touching it.
  for (QLineEdit* e : {edName, edPrice, edAFA, edKod, edMertekegyseg, edDarab})
    connect(e, &QLineEdit::textChanged, this, &TInvTetelForm::CatalogueFieldChanged);
  connect(meTetelComment, &QPlainTextEdit::textChanged, this, &TInvTetelForm::CatalogueFieldChanged);
  connect(chkTipus, &QCheckBox::toggled, this, &TInvTetelForm::CatalogueFieldChanged);
  connect(cbFokonyviKod, &QComboBox::currentIndexChanged, this, &TInvTetelForm::CatalogueFieldChanged);
  edPrice->installEventFilter(this);
  connect(btnSave, &QPushButton::clicked, this, &TInvTetelForm::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &TInvTetelForm::btnCancelClick);
  connect(btnAddToList, &QPushButton::clicked, this, &TInvTetelForm::btnAddToListClick);
  connect(lbInvItems->selectionModel(), &QItemSelectionModel::currentChanged, this, &TInvTetelForm::ApplyControlRules);
  // textEdited fires only for the operator's typing. The memo and the spin box have no such
  // signal, so their slots below test FLoading instead.
  for (QLineEdit* e : {edPriceOnTheFly, edAFAOnTheFly, edMEOnTheFly, edMennyStr, edEgysStr})
    connect(e, &QLineEdit::textEdited, this, &TInvTetelForm::InvoiceItemEdited);
  connect(meCommentOnTheFly, &QPlainTextEdit::textChanged, this, [this] {
    if (!FLoading) InvoiceItemEdited();
  });
  connect(edCountOnTheFly, &QSpinBox::valueChanged, this, [this](int count) {
    if (!FLoading) InvoiceCountChanged(count);
  });
  connect(lbSpecial->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    ShowSpecial();
    ApplyControlRules();
  });
  connect(edSpecialErtek, &QLineEdit::textEdited, this, &TInvTetelForm::SpecialEdited);
  connect(meComment, &QPlainTextEdit::textChanged, this, [this] {
    if (!FLoading) SpecialEdited();
  });
  connect(btnClose, &QPushButton::clicked, this, &TInvTetelForm::btnCloseClick);
  connect(btnCancelAll, &QPushButton::clicked, this, &TInvTetelForm::btnCancelAllClick);

  resize(960, 760);
  ApplyControlRules();
}

TInvTetelForm::~TInvTetelForm() {
  // The views read the models, which are members and go before the children.
  delete lbItems;
  delete lbInvItems;
  delete lbSpecial;
}

// Puts a list view on one of the three TTextList members. A row holds its text in field 0, a
// number in field 1 and, for catalogue rows, a bold mark in field 2. A sorted view sits on the
// proxy, so its indexes must be mapped before they are used on the model.
QListView* TInvTetelForm::MakeList(QWidget* parent, const char* name, TTextList& list, bool sorted) {
  list.model.SetColumns({{QString(), 0, {}, TSortKind::Text, 0}});
  TRowTableModel::THooks hooks;
  // A sorted list sorts as every list of the program does: by the text in
  // the Hungarian order ("Áthelyezés" among the A-s, "Cukor" before "Csavar").
  hooks.cellData = [](TMySQLRow* row, int, int role) -> QVariant {
    // The number behind a row, read back by NumberOf. Its meaning depends on the list: the item's
    // id in the catalogue, FLinkId among the invoice lines, the position in FSpecials among the
    // special lines.
    if (role == Qt::UserRole) return IntAt(row, 1);
    if (role != Qt::FontRole || IntAt(row, 2) == 0) return {};
    QFont bold;
    bold.setBold(true);
    return bold;
  };
  // Catalogue rows are dragged onto the invoice's lines.
  hooks.flags = [](TMySQLRow*, int) { return Qt::ItemIsDragEnabled; };
  list.model.SetHooks(hooks);
  auto* view = Named(new QListView(parent), name);
  // The cast is needed because the two branches have different types and the conditional operator
  // needs a common one.
  view->setModel(sorted ? static_cast<QAbstractItemModel*>(&list.proxy) : &list.model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return view;
}

int TInvTetelForm::NumberOf(const QListView* list, const QModelIndex& node) {
  return node.isValid() && node.model() == list->model() ? node.data(Qt::UserRole).toInt() : 0;
}

// The row is counted as the view shows it. With -1, as after deleting the last remaining item, the
// index is invalid and no row is chosen.
void TInvTetelForm::SetCurrentRow(QListView* list, int row) { list->setCurrentIndex(list->model()->index(row, 0)); }

// Changes the text of the chosen row in place instead of refilling the list, so the selection
// stays while the operator types. The current index of a sorted view belongs to the proxy and is
// mapped to the source first, since RowOf works on the model.
void TInvTetelForm::SetCurrentText(QListView* list, TTextList& rows, const QString& text) {
  const QModelIndex node = list->currentIndex();
  if (!node.isValid()) return;
  const QModelIndex source = list->model() == &rows.proxy ? rows.proxy.mapToSource(node) : node;
  TMySQLRow* row = rows.model.RowOf(source);
  if (!row) return;
  row->GetField(0)->SetValue(text);
  rows.model.RowChanged(source.row());
  // A sorted list keeps its order, as it did before the change.
  if (list->model() == &rows.proxy) rows.proxy.Refilter();
}

// A kind without a case gives an empty name, and its entry in the special list then shows only the
// amount. A new kind needs its case here as well as an entry in the constructor's menu table.
QString TInvTetelForm::SpecialKindName(int kind) {
  switch (kind) {
    case kPackageStaticIp: return QStringLiteral("Statikus IP-cím");
    case kPackageSuspended: return QStringLiteral("Szolgáltatás fenntartás");
    case kPackageDiscount: return QStringLiteral("Kedvezmény");
    case kPackageCorrection: return QStringLiteral("Díjcsomag korrekció");
    case kPackageFixedFee: return QStringLiteral("Fixdíjas");
    case kPackageInstallFee: return QStringLiteral("Bekötési díj");
    case kPackageLateInterest: return QStringLiteral("Késedelmi kamat");
    default: return QString();
  }
}

// FExtraPrice is shown when it is above zero, otherwise FUnitPrice. The count is padded to two
// places and the name to 40, so 3 pieces of "Router" give " 3x Router" and 34 blanks before the
// bracket. Longer values are not cut: a count of 120 or a name of 45 characters pushes the rest to
// the right.
QString TInvTetelForm::InvoiceEntryText(const TInvItem& item) {
  const double price = item.FExtraPrice > 0 ? item.FExtraPrice : item.FUnitPrice;
  return QString::number(item.FDays).rightJustified(2) + QStringLiteral("x ") + item.FName.leftJustified(40) +
         QStringLiteral(" [") + FormatMoney(price) + QStringLiteral(" Ft/") + item.FUnit +
         QStringLiteral("]");
}

// Only the pointer is kept and the lines are edited through it, so the invoice must live as long
// as the window uses it. Call this before showing the window: LoadCatalogue reads FAllCompanies
// when the window appears.
void TInvTetelForm::SetInvoice(TCachedInvoice* invoice, bool withSpecials) {
  FInvoice = invoice;
  FAllCompanies = false;
  GroupBox2->setVisible(true);
  // Without the special panel its stretch goes, so the close buttons sit
  // right under the invoice panel.
  Panel3->setVisible(withSpecials);
  FillInvoiceLists();
}

// For looking after the catalogue without an invoice. The height is only a starting value, because
// showEvent replaces the geometry when bounds were stored for this window.
void TInvTetelForm::ShowCatalogueOnly() {
  GroupBox2->setVisible(false);
  Panel3->setVisible(false);
  resize(width(), 380);
}

// Prepares the window at each opening: stored place, fresh catalogue, invoice lists, an optional
// new item, and last the timer, which should find the lists already filled.
void TInvTetelForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous event comes from the window system, for example on restoring a minimised window.
  // Going on would reload the catalogue and throw away what the operator has typed but not saved.
  if (event->spontaneous()) return;
  const QStringList bounds = SplitCommaText(ReadUserValue(FormDescriptorKey(this)));
  // The stored text is left, top, width and height. Anything other than four parts counts as
  // nothing stored and leaves the size from the constructor or ShowCatalogueOnly.
  if (bounds.size() == 4) {
    int left = StrToIntDef(bounds[0], 0), top = StrToIntDef(bounds[1], 0);
    const int w = StrToIntDef(bounds[2], 300), h = StrToIntDef(bounds[3], 300);
    if (const QScreen* screen = this->screen()) {
      const QRect s = screen->geometry();
      // Brings back a window stored beyond the screen's width or height, for example after a
      // change of resolution. On a screen 1920 wide, a stored left of 2500 becomes 1900, so 20
      // pixels remain to grab.
      if (left > s.width()) left = s.width() - 20;
      if (top > s.height()) top = s.height() - 20;
    }
    setGeometry(left, top, w, h);
  }
  LoadCatalogue();
  FillInvoiceLists();
  // The flag is lowered first, so that a later opening of the same window does not create another
  // item.
  if (StartWithNewItem) {
    StartWithNewItem = false;
    NewTetelClick();
  }
  btnAddToList->setVisible(FInvoice != nullptr);
  tControlHandler->start();
}

// Written under the same key that showEvent reads, so the two must agree on the order of the four
// numbers.
void TInvTetelForm::StoreBounds() { WriteUserValue(FormDescriptorKey(this), BoundsText(this)); }

// QDialog::closeEvent calls reject() on a visible dialog, so the window's own close button ends in
// Close(false), just as the cancel button does.
void TInvTetelForm::closeEvent(QCloseEvent* event) {
  StoreBounds();
  QDialog::closeEvent(event);
}

// Reads the catalogue and the ledger codes anew. FCatalogue is replaced, so a row pointer from
// CatalogueRow must not be used across this call, and a caller that wants its item chosen again
// has to select it by id. Unsaved field edits stop counting as changes.
void TInvTetelForm::LoadCatalogue() {
  FLoading = true;
  TRowList& rows = FCatalogueList.model.Rows();
  rows.clear();
  // A failed reading leaves FCatalogue null; the loops over it test for that, and the list is then
  // simply empty.
  FCatalogue = FTetelek.ListExtraItems(false, FAllCompanies);
  for (int i = 0; FCatalogue && i < FCatalogue->RowCount(); ++i) {
    const TMySQLRow* r = FCatalogue->GetRow(i);
    rows.push_back(MakeTextRow({r->GetField(item_col::kListName)->AsString() + QStringLiteral(" (") +
                                    FormatMoney(r->GetField(item_col::kListPrice)->AsFloat()) + QStringLiteral(" Ft)"),
                                r->GetField(item_col::kListId)->AsString(),
                                r->GetField(item_col::kListFlag)->AsInteger() > kItemDeleted ? QStringLiteral("1")
                                                                                              : QStringLiteral("0")}));
  }
  FCatalogueList.model.Reset();
  FCatalogueList.proxy.sort(0, Qt::AscendingOrder);
  cbFokonyviKod->clear();
  // This entry has to stay at position 0 with the value 0: FillCatalogueFields falls back on the
  // position, and saving stores the value.
  cbFokonyviKod->addItem(QStringLiteral("Nincs megadva"), 0);
  QList<TLedgerCode> codes;
  (void)FHandler.LedgerCodes().ListLedgerCodes(codes);  // unread: only "Nincs megadva"
  for (const TLedgerCode& code : codes) cbFokonyviKod->addItem(code.code + u' ' + code.description, code.id);
  cbFokonyviKod->setCurrentIndex(0);
  FChanged = false;
  FLoading = false;
}

// Searches by id, because the view's order is not that of the result set. Null when nothing is
// chosen or no catalogue was read, which callers must test.
const TMySQLRow* TInvTetelForm::CatalogueRow(int itemId) const {
  for (int i = 0; FCatalogue && i < FCatalogue->RowCount(); ++i)
    if (FCatalogue->GetRow(i)->GetField(item_col::kListId)->AsInteger() == itemId) return FCatalogue->GetRow(i);
  return nullptr;
}

int TInvTetelForm::SelectedCatalogueId() const {
  return NumberOf(lbItems, lbItems->currentIndex());
}

// Copies the chosen row from FCatalogue into the fields, without asking the server. With no row
// chosen the fields keep what they show; ApplyControlRules disables them.
void TInvTetelForm::FillCatalogueFields() {
  const TMySQLRow* r = CatalogueRow(SelectedCatalogueId());
  if (!r) return;
  FLoading = true;
  edName->setText(r->GetField(item_col::kListName)->AsString());
  edKod->setText(r->GetField(item_col::kListCode)->AsString());
  edPrice->setText(r->GetField(item_col::kListPrice)->AsFloatText());
  edMertekegyseg->setText(r->GetField(item_col::kListUnit)->AsString());
  edAFA->setText(r->GetField(item_col::kListVat)->AsString());
  meTetelComment->setPlainText(r->GetField(item_col::kListComment)->AsString());
  const bool service = r->GetField(item_col::kListTipus)->AsInteger() == 1;
  chkTipus->setChecked(service);
  // findData gives -1 for a code that is not in the box, for instance when the codes could not be
  // read; the item then shows "Nincs megadva".
  const int ledger = cbFokonyviKod->findData(r->GetField(item_col::kListLedgerCodeId)->AsInteger());
  cbFokonyviKod->setCurrentIndex(ledger < 0 ? 0 : ledger);
  // A service has no stock, so 0 is shown whatever the row holds, and ApplyControlRules keeps the
  // field disabled for it.
  edDarab->setText(service ? QStringLiteral("0") : r->GetField(item_col::kListDarab)->AsString());
  // Special catalogue items keep the names the program's rules look for.
  edName->setReadOnly(r->GetField(item_col::kListFlag)->AsInteger() != kItemOrdinary);
  FChanged = false;
  FLoading = false;
}

void TInvTetelForm::CatalogueFieldChanged() {
  if (FLoading) return;
  FChanged = true;
  int vat = 0;
  // Typing "-5" turns into "0" at once. setText runs this slot a second time, but 0 is not
  // negative, so it ends there. A lone "-" is not a number yet and is left alone until the save
  // checks it.
  if (ParseWhole(edAFA->text(), vat) && vat < 0) edAFA->setText(QStringLiteral("0"));
}

// Brings the controls into line with the selection, the rights and the entries. It runs at each
// timer tick as well as on selection changes, so it must stay cheap, read nothing from the server
// and not overwrite a field the operator is typing in.
void TInvTetelForm::ApplyControlRules() {
  const TMySQLRow* r = CatalogueRow(SelectedCatalogueId());
  // FillCatalogueFields makes the name read-only for a special catalogue item, and that state is
  // read here as the mark of such an item. It locks the other fields and the deletion too; only
  // the ledger code can still be changed.
  const bool editable = r && !edName->isReadOnly();
  const bool service = chkTipus->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{edName, edPrice, edAFA, edKod, edMertekegyseg, meTetelComment})
    SetEditEnabled(w, editable);
  for (QWidget* w :
       std::initializer_list<QWidget*>{lName, lPrice, lAFA, lKod, lMertekegyseg, lComment, lNote, lTipus, chkTipus})
    SetEnabled(w, editable);
  SetEnabled(cbFokonyviKod, r != nullptr);
  SetEnabled(lFokonyviKod, r != nullptr);
  // The stock count needs invoicing right level 2 and an ordinary item that is not a service.
  const bool darab = editable && InvoicingRightLevel() == 2 && !service;
  SetEditEnabled(edDarab, darab);
  SetEnabled(lDarab, darab);
  pmDelTetel->setEnabled(editable);
  SetEnabled(btnAddToList, r != nullptr);
  SetEnabled(btnSave, FChanged);
  SetEnabled(btnCancel, FChanged);

  TInvItem* item = SelectedInvoiceItem();
  for (QWidget* w : std::initializer_list<QWidget*>{edPriceOnTheFly, edAFAOnTheFly, edMEOnTheFly, edMennyStr,
                                                    edEgysStr, edCountOnTheFly, meCommentOnTheFly})
    SetEditEnabled(w, item != nullptr);
  const bool specialChosen = SelectedSpecialItem() != nullptr;
  SetEditEnabled(edSpecialErtek, specialChosen);
  SetEditEnabled(meComment, specialChosen);
  // The fields are filled once per chosen line. Without FShownItem each tick would write the
  // stored values back over a half-typed one. FillInvoiceLists sets it to null on a full refill,
  // so the fields are then loaded again.
  if (item && item != FShownItem) {
    FShownItem = item;
    FLoading = true;
    // The blockers stop the signals themselves and FLoading stops the slots that test it.
    // Otherwise setting the count would run InvoiceCountChanged, which refills the list in the
    // middle of this method.
    const QSignalBlocker b1(edPriceOnTheFly), b2(edMEOnTheFly), b3(edCountOnTheFly), b4(meCommentOnTheFly),
        b5(edMennyStr), b6(edEgysStr), b7(edAFAOnTheFly);
    meCommentOnTheFly->setPlainText(item->FComment);
    edPriceOnTheFly->setText(FloatToAmountText(item->FExtraPrice != 0 ? item->FExtraPrice : item->FUnitPrice));
    edMEOnTheFly->setText(item->FUnit);
    edCountOnTheFly->setValue(item->FDays);
    edMennyStr->setText(item->FQuantityText);
    edEgysStr->setText(item->FUnitPriceText);
    edAFAOnTheFly->setText(QString::number(item->FVatRate));
    FLoading = false;
  }
  // A price below the purchase price is allowed, but shown.
  QColor priceColour;
  // With a purchase price of 1000, typing 900 colours the field and 1000 does not. A service is
  // not compared. The invalid default colour takes the mark away again.
  if (editable && r && !service) {
    int price = 0;
    if (!ParseWhole(edPrice->text(), price)) price = 0;
    if (price < r->GetField(item_col::kListPurchasePrice)->AsInteger()) priceColour = VclColor(kBelowPurchaseColour);
  }
  SetBackground(edPrice, priceColour);
}

bool TInvTetelForm::eventFilter(QObject* watched, QEvent* event) {
  // While the mouse button is held with Shift, the price field shows the purchase price. The event
  // is not consumed here, so the field still places its cursor.
  if (watched == edPrice && (event->type() == QEvent::MouseButtonPress ||
                             event->type() == QEvent::MouseButtonRelease)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (const TMySQLRow* r = CatalogueRow(SelectedCatalogueId())) {
      const bool press = event->type() == QEvent::MouseButtonPress;
      // The release acts with or without Shift, because the operator may let go of the key first
      // and the purchase price would then stay in the field. FLoading keeps this look at the price
      // from counting as a change.
      if (!press || (mouse->modifiers() & Qt::ShiftModifier)) {
        FLoading = true;
        edPrice->setText(press ? r->GetField(item_col::kListPurchasePrice)->AsString()
                               : r->GetField(item_col::kListPrice)->AsFloatText());
        FLoading = false;
      }
    }
  }
  if (watched == lbInvItems && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    DeleteSelectedInvoiceItem();
    return true;
  }
  // The viewport as installed: the destructor deletes the lists, whose
  // viewports still have events to send while they are half destroyed.
  if (watched == FInvItemsViewport) {
    // Both drag events derive from QDropEvent, so one cast serves for the two. Only a drag from
    // the catalogue list with an item chosen is accepted, and returning true keeps the view from
    // applying its own rules.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* drag = static_cast<QDropEvent*>(event);
      if (drag->source() == lbItems && SelectedCatalogueId() > 0) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      if (drop->source() == lbItems && SelectedCatalogueId() > 0) {
        // The dragged data is not read: the row being dragged is the current one, so the drop does
        // the same as the button.
        btnAddToListClick();
        drop->acceptProposedAction();
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Looks through the view's own rows, since a changed name or price can move the item in the sorted
// list. An id that is no longer listed changes nothing.
void TInvTetelForm::SelectCatalogueItem(int itemId) {
  for (int i = 0; i < lbItems->model()->rowCount(); ++i)
    if (NumberOf(lbItems, lbItems->model()->index(i, 0)) == itemId) {
      SetCurrentRow(lbItems, i);
      return;
    }
}

// The item is created in the database at once under the name "-", and the reloaded list is
// searched for that name to choose it. It keeps the name until btnSaveClick accepts a real one;
// Close deals with those never named.
void TInvTetelForm::NewTetelClick() {
  FTetelek.NewExtraItem();
  LoadCatalogue();
  for (int i = 0; i < lbItems->model()->rowCount(); ++i) {
    const TMySQLRow* r = CatalogueRow(NumberOf(lbItems, lbItems->model()->index(i, 0)));
    if (r && r->GetField(item_col::kListName)->AsString() == u"-") {
      SetCurrentRow(lbItems, i);
      break;
    }
  }
  // Called directly as well, so that the fields are filled even if the selection did not change
  // and sent no signal.
  FillCatalogueFields();
  ApplyControlRules();
  edName->setFocus();
}

void TInvTetelForm::DelTetelClick() {
  const QModelIndex entry = lbItems->currentIndex();
  // The shortcut and the menu share this action, and its enabled state carries the rule that
  // special catalogue items cannot be deleted.
  if (!entry.isValid() || !pmDelTetel->isEnabled()) return;
  // Kept as a number, because the index does not survive the reload. Afterwards the next item is
  // chosen, or the new last one: deleting row 4 of five leaves four, and min(4, 3) gives 3.
  const int row = entry.row();
  if (!AskYesNo(QStringLiteral("Biztosan törli a(z) ") + entry.data().toString() + QStringLiteral(" tételt?"))) return;
  FTetelek.DeleteExtraItem(NumberOf(lbItems, entry));
  LoadCatalogue();
  SetCurrentRow(lbItems, std::min(row, lbItems->model()->rowCount() - 1));
  lbItems->setFocus();
}

// Checks name, price, VAT and unit in that order. The first failure shows its message and returns
// with the entries and FChanged untouched, so the operator can correct them and save again.
void TInvTetelForm::btnSaveClick() {
  if (!FChanged) return;
  const int id = SelectedCatalogueId();
  if (id <= 0) return;
  const QString name = edName->text().trimmed();
  // "-" is the name of a freshly created item, so it counts as no name.
  if (name.isEmpty() || name == u"-") return ShowWarningMessage(QStringLiteral("Adjon meg nevet a tételnek!"));
  if (!IsValidAmountText(edPrice->text()))
    return ShowWarningMessage(QStringLiteral("Adjon meg érvényes árat a tételhez!"));
  int vat = 0;
  if (!ParseWhole(edAFA->text(), vat) || vat < 0)
    return ShowWarningMessage(QStringLiteral("Adjon meg érvényes ÁFA-t a tételhez!"));
  if (edMertekegyseg->text().trimmed().isEmpty())
    return ShowWarningMessage(QStringLiteral("Adjon meg mértékegységet a tételhez!"));
  int darab = 0;
  // Text that is not a whole number does not stop the save; the stock count is then stored as 0.
  if (!ParseWhole(edDarab->text(), darab)) darab = 0;
  if (!FTetelek.UpdateExtraItem(id, edName->text(), AmountTextToFloat(edPrice->text()), vat, edKod->text(),
                                edMertekegyseg->text(), meTetelComment->toPlainText(), chkTipus->isChecked() ? 1 : 0,
                                darab, cbFokonyviKod->currentData().toInt())) {
    // The connection already logged why; the operator sees the reason too.
    return ShowErrorMessage(FHandler.LastError());
  }
  AddAppLog(QStringLiteral("tetel changed"), 2);
  // The reload clears the choice and may reorder the list, so the item is found again by the id
  // noted at the start.
  LoadCatalogue();
  SelectCatalogueItem(id);
  FillInvoiceLists();
  lbItems->setFocus();
  FillCatalogueFields();
}

// Goes back to the values of the last loading, held in FCatalogue. FChanged is lowered here as
// well, because FillCatalogueFields returns early when no item is chosen.
void TInvTetelForm::btnCancelClick() {
  FChanged = false;
  FillCatalogueFields();
}

// Builds the line from the loaded catalogue row and not from the edit fields, so changes that were
// not saved do not reach the invoice. Both prices start equal. Without an invoice nothing happens.
void TInvTetelForm::btnAddToListClick() {
  const TMySQLRow* r = CatalogueRow(SelectedCatalogueId());
  if (!r || !FInvoice) return;
  auto item = std::make_unique<TInvItem>(0, 1);
  item->FItemType = kItemQuantity;
  item->FExtraItemId = r->GetField(item_col::kListId)->AsInteger();
  item->FUnitPrice = r->GetField(item_col::kListPrice)->AsFloat();
  item->FExtraPrice = item->FUnitPrice;
  item->FName = r->GetField(item_col::kListName)->AsString();
  item->FCode = r->GetField(item_col::kListCode)->AsString();
  item->FVatRate = r->GetField(item_col::kListVat)->AsInteger();
  item->FUnit = r->GetField(item_col::kListUnit)->AsString();
  item->FComment = r->GetField(item_col::kListComment)->AsString();
  // The link number identifies the line in this window; the catalogue id cannot, since one item
  // may be added twice. The upper bound is exclusive: item 57 with a draw of 1234567 gets 1234624.
  item->FLinkId = item->FExtraItemId + QRandomGenerator::global()->bounded(1000000, 2000000);
  FInvoice->AddItem(std::move(item));
  FillInvoiceLists();
}

// The item returned belongs to the invoice. Null when there is no invoice or no line has that
// number.
TInvItem* TInvTetelForm::ItemByLink(int linkId) const {
  for (int i = 0; FInvoice && i < FInvoice->ItemCount(); ++i)
    if (FInvoice->GetItem(i)->FLinkId == linkId) return FInvoice->GetItem(i);
  return nullptr;
}

TInvItem* TInvTetelForm::SelectedInvoiceItem() const {
  const QModelIndex entry = lbInvItems->currentIndex();
  return entry.isValid() ? ItemByLink(NumberOf(lbInvItems, entry)) : nullptr;
}

// The number behind a special row is a position in FSpecials, so 0 is valid. The index is tested
// first because NumberOf would give 0 for no selection too.
TInvItem* TInvTetelForm::SelectedSpecialItem() const {
  const QModelIndex entry = lbSpecial->currentIndex();
  if (!entry.isValid()) return nullptr;
  const int index = NumberOf(lbSpecial, entry);
  return index >= 0 && index < static_cast<int>(FSpecials.size()) ? FSpecials[index].get() : nullptr;
}

// Gives the lines in the order the sorted list shows them, not in the order they were added. The
// pointers still belong to FSpecials and become invalid at the next full FillInvoiceLists, so a
// caller that keeps a line has to copy it.
std::vector<TInvItem*> TInvTetelForm::SpecialItems() const {
  std::vector<TInvItem*> out;
  for (int i = 0; i < lbSpecial->model()->rowCount(); ++i) {
    const int index = NumberOf(lbSpecial, lbSpecial->model()->index(i, 0));
    out.push_back(FSpecials[index].get());
  }
  return out;
}

// Recomputes the totals and, unless totalsOnly is set, rebuilds both lists from the invoice. The
// short form serves typing in a line's fields, where a rebuild would lose the selection. Catalogue
// lines are listed and summed; a line with neither a catalogue id nor a negative package id is
// passed over.
void TInvTetelForm::FillInvoiceLists(bool totalsOnly) {
  FNetTotal = 0;
  FGrossTotal = 0;
  if (!totalsOnly) {
    FInvoiceList.model.Rows().clear();
    FSpecialList.model.Rows().clear();
    FSpecials.clear();
    // ApplyControlRules compares this pointer with the chosen line; clearing it makes the fields
    // load again after the rebuild.
    FShownItem = nullptr;
  }
  for (int i = 0; FInvoice && i < FInvoice->ItemCount(); ++i) {
    TInvItem* item = FInvoice->GetItem(i);
    if (item->FExtraItemId > 0) {
      if (item->FRemoved) continue;
      // The larger of the two prices counts: 3 pieces at 1000 with an extra price of 1200 make
      // 3600 net, and with 27 % VAT 4572 gross.
      const double amount = item->FDays * std::max(item->FUnitPrice, item->FExtraPrice);
      FNetTotal += amount;
      // Rounded line by line before adding up. One piece at 1001 with 27 % is 1271.27 and adds
      // 1271 to the gross total.
      FGrossTotal += RoundHalfAway(amount * (item->FVatRate + 100) / 100);
      if (totalsOnly) continue;
      // A line that came with the invoice may have no link number yet; without one its row could
      // not be traced back to it.
      if (item->FLinkId == 0)
        item->FLinkId = item->FExtraItemId + QRandomGenerator::global()->bounded(1000000, 2000000);
      FInvoiceList.model.Rows().push_back(MakeTextRow({InvoiceEntryText(*item), QString::number(item->FLinkId)}));
    } else if (item->FPackageId < 0) {
      // Special lines count in the totals by their own rule on the invoice;
      // the window lists their copies.
      if (totalsOnly) continue;
      // Editing the copy leaves the invoice's own line as it is. The row stores the copy's
      // position, which holds because FSpecials only grows at its end or is cleared as a whole.
      FSpecials.push_back(item->Clone());
      FSpecialList.model.Rows().push_back(MakeTextRow({SpecialText(*item), QString::number(FSpecials.size() - 1)}));
    }
  }
  if (!totalsOnly) {
    FInvoiceList.model.Reset();
    FSpecialList.model.Reset();
    FSpecialList.proxy.sort(0, Qt::AscendingOrder);
  }
  if (!totalsOnly) {
    // clear() emits textChanged, which would otherwise reach SpecialEdited.
    FLoading = true;
    edSpecialErtek->setText(QStringLiteral("0,0"));
    meComment->clear();
    FLoading = false;
  }
  lSum->setText(QStringLiteral("(össz. nettó: ") + FloatToAmountText(FNetTotal) + QStringLiteral(" Ft)"));
  lSumBrutto->setText(QStringLiteral("(össz. bruttó: ") + FloatToAmountText(FGrossTotal) + QStringLiteral(" Ft)"));
}

// Finds a line again after a rebuild, when old indexes no longer hold.
void TInvTetelForm::SelectInvoiceEntry(int linkId) {
  for (int i = 0; i < lbInvItems->model()->rowCount(); ++i)
    if (NumberOf(lbInvItems, lbInvItems->model()->index(i, 0)) == linkId) {
      SetCurrentRow(lbInvItems, i);
      return;
    }
}

// Writes the fields into the chosen line as they are typed. While the price is not a valid amount
// nothing is stored, not even the other fields; the next valid edit then takes them all.
void TInvTetelForm::InvoiceItemEdited() {
  TInvItem* item = SelectedInvoiceItem();
  if (FLoading || !item || !IsValidAmountText(edPriceOnTheFly->text())) return;
  const double price = AmountTextToFloat(edPriceOnTheFly->text());
  // Both prices get the same value because the totals take the larger one. If only one were set,
  // lowering 1200 to 900 would still count as 1200.
  item->FExtraPrice = price;
  item->FUnitPrice = price;
  item->FComment = meCommentOnTheFly->toPlainText();
  int vat = 0;
  // A VAT text that is not a whole number leaves the line's former rate.
  if (ParseWhole(edAFAOnTheFly->text(), vat)) item->FVatRate = vat;
  item->FUnit = edMEOnTheFly->text();
  item->FQuantityText = edMennyStr->text();
  item->FUnitPriceText = edEgysStr->text();
  SetCurrentText(lbInvItems, FInvoiceList, InvoiceEntryText(*item));
  FillInvoiceLists(true);
}

// The rebuild drops the selection, so the link number is noted first and the line chosen again by
// it. Loading the fields afterwards blocks the spin box's signal, so this does not run in a
// circle.
void TInvTetelForm::InvoiceCountChanged(int count) {
  TInvItem* item = SelectedInvoiceItem();
  if (!item) return;
  item->FDays = count;
  const int link = item->FLinkId;
  FillInvoiceLists();
  SelectInvoiceEntry(link);
  ApplyControlRules();
}

void TInvTetelForm::DeleteSelectedInvoiceItem() {
  TInvItem* item = SelectedInvoiceItem();
  if (!item) return;
  const int row = lbInvItems->currentIndex().row();
  if (!AskYesNo(QStringLiteral("Biztosan kitörli a tételt a számláról?"))) return;
  // The line is only marked and stays in the invoice object; FillInvoiceLists skips marked lines
  // in the list and in the totals.
  item->FRemoved = true;
  FillInvoiceLists();
  const int count = lbInvItems->model()->rowCount();
  if (count > 0) SetCurrentRow(lbInvItems, std::min(row, count - 1));
}

// Makes a special line of the given kind with its starting values and appends it to FSpecials. The
// invoice itself is not touched here; the line reaches the caller through SpecialItems.
void TInvTetelForm::AddSpecial(int kind) {
  auto item = std::make_unique<TInvItem>(kind, 1);
  item->FItemType = kItemQuantity;
  TSystemSettings& settings = FHandler.Settings();
  switch (kind) {
    case kPackageStaticIp:
      item->FUnitPrice = settings.GetSetting(QStringLiteral("SzolgStaticIPValue")).AsString().toDouble();
      break;
    case kPackageSuspended:
      item->FExtraPrice = settings.GetSetting(QStringLiteral("SzolgSuspendValue")).AsString().toDouble();
      break;
    case kPackageCorrection: item->FExtraPrice = 0; break;
    case kPackageInstallFee: item->FComment.clear(); break;
    case kPackageDiscount: item->FName = QStringLiteral("Kedvezmény "); break;
    case kPackageLateInterest: item->FName = QStringLiteral("Késedelmi kamat"); break;
    default: break;
  }
  const QDate today = QDate::currentDate();
  // The line takes over the invoice's service period. With no invoice, or one without that field,
  // the index is -1 and today's date is used.
  const int start = FInvoice ? FInvoice->FieldIndex(QStringLiteral("inv_szolg_start")) : -1;
  const int end = FInvoice ? FInvoice->FieldIndex(QStringLiteral("inv_szolg_finish")) : -1;
  item->FStartDate = start >= 0 ? FInvoice->DateAt(start) : today;
  item->FEndDate = end >= 0 ? FInvoice->DateAt(end) : today;
  FSpecials.push_back(std::move(item));
  // item is empty after the move, so the new line is read from the vector.
  const TInvItem& added = *FSpecials.back();
  FSpecialList.model.Rows().push_back(MakeTextRow({SpecialText(added), QString::number(FSpecials.size() - 1)}));
  FSpecialList.model.Reset();
  FSpecialList.proxy.sort(0, Qt::AscendingOrder);
}

void TInvTetelForm::ShowSpecial() {
  const TInvItem* item = SelectedSpecialItem();
  if (!item) return;
  // setPlainText emits textChanged; without the flag SpecialEdited would run while the fields are
  // still being filled.
  FLoading = true;
  edSpecialErtek->setText(FloatToAmountText(item->FUnitPrice));
  meComment->setPlainText(item->FComment);
  FLoading = false;
}

void TInvTetelForm::SpecialEdited() {
  TInvItem* item = SelectedSpecialItem();
  if (FLoading || !item) return;
  // Here an invalid amount holds back only the amount, and the text is stored all the same, unlike
  // in InvoiceItemEdited.
  if (IsValidAmountText(edSpecialErtek->text())) item->FUnitPrice = AmountTextToFloat(edSpecialErtek->text());
  item->FComment = meComment->toPlainText();
  // The new text can move the row in the sorted list. A currentChanged signal from that would run
  // ShowSpecial, which rewrites the very field being typed in.
  const QSignalBlocker block(lbSpecial->selectionModel());
  SetCurrentText(lbSpecial, FSpecialList, SpecialText(*item));
}

// The common end of the OK button, the cancel button and Escape. Cancelling undoes nothing here:
// edits of invoice lines are already in the invoice object, and the result code tells the caller
// which way was chosen. If hiding the unnamed items fails, it is logged and the window closes
// anyway.
void TInvTetelForm::Close(bool ok) {
  // Closing the dialog can lead back here through closeEvent and reject(); the flag keeps the
  // steps below from running twice. It is lowered at the end so that the same window can be opened
  // and closed again.
  if (FClosing) return;
  FClosing = true;
  // Items never named stay out of every list and invoice.
  if (!FHandler.RestrictionData().HidePlaceholderExtraItems()) AddAppLog(FHandler.LastError(), 1);
  StoreBounds();
  tControlHandler->stop();
  if (ok) {
    // The base class is named explicitly because this class's own reject() leads back to Close.
    QDialog::accept();
  } else {
    QDialog::reject();
  }
  FClosing = false;
}

void TInvTetelForm::btnCloseClick() { Close(true); }
void TInvTetelForm::btnCancelAllClick() { Close(false); }
// Escape works as the bottom "Mégsem".
void TInvTetelForm::reject() { Close(false); }

}  // namespace ledvik
