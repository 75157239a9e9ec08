/*
 * Builds the account page of one client, loads its data and keeps the invoice actions in step with
 * the selected invoice. tsDataShow reads everything for FForm.FSelectedId, fills FInvoices and
 * builds the tree, whose rows hold only indexes into that vector, so the tree has to be emptied
 * before the invoices are. A selection change just sets FDetailsDirty; InvoiceDrawTimer then
 * refreshes the details on its next tick, works out FActionState and passes it to the buttons.
 * Saved choices and changes to the opening amount or omit mark end in a new tsDataShow or a
 * re-sort.
 */
#include "accounts/FolyoSzamlakPage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "accounts/FolyoSzamlakForm.h"
#include "core/Basics.h"
#include "core/Dates.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLogs.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/Vocabulary.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/accounts/Folyoszamlak.h"
#include "data/accounts/AccountPage.h"
#include "data/accounts/Receivables.h"
#include "data/clients/ClientData.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/payments/Overpayments.h"
#include "ui/CommentForm.h"
#include "invoicing/InvoicingWindows.h"
#include "ui/DialogButtons.h"
#include "ui/KeyEvents.h"
#include "ui/MainForm.h"
#include "ui/RowList.h"
#include "ui/UserValues.h"
#include "ui/VclCompat.h"

namespace ledvik {

namespace {

// Prefix of the user-value keys: tsDataShow reads the saved choices under the same names that the
// combo box handlers write.
const QString kForm = QStringLiteral("FolyoSzamlakForm");
// Both InvoiceColour and the legend draw on these constants, so a changed shade stays the same in
// the tree and in its key.
const QColor kGrey(0x80, 0x80, 0x80), kBlue(0, 0, 0xFF), kViolet(0x66, 0x66, 0xFF), kRed(0xFF, 0, 0),
    kGreen(0, 0x80, 0), kOrange(0xCC, 0x88, 0x33);
// Indexed by month number minus one; BuildVoipMenu lets only 1 to 12 through before it looks here.
// The texts are UTF-8 bytes and need fromUtf8.
const char* const kMonths[] = {"Január", "Február", "Március", "Április", "Május",    "Június",
                               "Július", "Augusztus", "Szeptember", "Október", "November", "December"};

// A bold value label. It starts with the same dash that ClearInvoiceDetails puts back when no
// invoice is selected.
QLabel* Value(QWidget* parent, const char* name) {
  auto* l = new QLabel(QStringLiteral("-"), parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, bool enabled = true) {
  QPushButton* b = NamedButton(parent, name, caption);
  b->setEnabled(enabled);
  return b;
}

QLineEdit* RawField(QWidget* parent, const char* name, bool readOnly) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(readOnly);
  e->setMaximumWidth(90);
  return e;
}

// A side list over its model: the columns show the row's fields in order, a
// width of 0 leaves the view's own.
QTreeView* List(QWidget* parent, const char* name, TRowTableModel& model, QAbstractItemModel* shown,
                const QStringList& headers) {
  // Column i reads field i, so fields appended to a row after the last header stay invisible and
  // carry the keys and flags that the hooks use.
  TColumnTable columns;
  for (int i = 0; i < headers.size(); ++i) columns.push_back({headers[i], i, {}, TSortKind::Text, 0});
  model.SetColumns(std::move(columns));
  auto* t = new QTreeView(parent);
  t->setObjectName(QString::fromLatin1(name));
  // The view may be given the model itself or a sorting proxy over it. Indexes taken from the view
  // belong to whichever was passed.
  t->setModel(shown);
  MakeRowList(t);
  return t;
}

// The palette is set only when the colour differs, which spares the label a needless style update
// and repaint.
void SetColour(QLabel* label, const QColor& colour) {
  QPalette p = label->palette();
  if (p.color(QPalette::WindowText) == colour) return;
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
}

// An invalid date gives an empty text, so a missing date shows as a blank.
QString Day(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : QString(); }

QString Pad(int value, int width) { return IntToStrPadLeft(value, width, u'0'); }

// Compares first because ApplyActionState calls this for every timer tick; an unchanged widget is
// then left alone.
void SetEnabled(QWidget* w, bool on) {
  if (w->isEnabled() != on) w->setEnabled(on);
}
void SetEnabled(QAction* a, bool on) {
  if (a->isEnabled() != on) a->setEnabled(on);
}

// The three contract symbols of the tree and its legend: a filled green dot
// (active contract), a hollow grey one (terminated), a blue diamond (none).
QIcon ContractSymbol(int kind) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The callers choose by these numbers: 0 is the dot, 1 the ring, and any other value the
  // diamond.
  if (kind == 0) {
    p.setBrush(kGreen);
    p.setPen(kGreen);
    p.drawEllipse(1, 1, 10, 10);
  } else if (kind == 1) {
    p.setPen(QPen(kGrey, 2));
    p.drawEllipse(2, 2, 8, 8);
  } else {
    p.setBrush(kBlue);
    p.setPen(kBlue);
    p.drawPolygon(QPolygon({{6, 0}, {12, 6}, {6, 12}, {0, 6}}));
  }
  return QIcon(pixmap);
}

// The fields of the side lists' rows after their cell texts.
enum PaymentRowField : int { kPaymentRowId = 10, kPaymentRowCash };
// Ten is the number of visible overpayment columns. The hidden fields follow in the order in which
// FillOverpayments appends them, so a new column moves these values too.
enum OverpaymentRowField : int { kOverpaymentRowId = 10, kOverpaymentRowValue, kOverpaymentRowSettled };
// Four visible columns come first, then the hidden fields as FillContracts appends them. The index
// field leads back to the row in FContracts.
enum ContractRowField : int { kContractRowIndex = 4, kContractRowOmitted, kContractRowSymbol };

// The order of an overpayments or contracts row: by the number in keyField
// when the column has one (-1: none), else by the column's text in the
// locale's order.
int KeyedCompare(const TMySQLRow* a, const TMySQLRow* b, int column, int keyField) {
  // Compared as numbers because the cell texts would sort wrongly: as text 1000 comes before 900.
  // Two comparisons are used, not a subtraction, which could overflow for large amounts of
  // opposite sign.
  if (keyField >= 0) {
    const int x = IntAt(a, keyField), y = IntAt(b, keyField);
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  return QString::localeAwareCompare(TextAt(a, column), TextAt(b, column));
}

// The order a list was last sorted in is kept on the list itself: the
// header has moved its indicator by the time it reports the click.
const char* const kSortColumnProperty = "ledvikSortColumn";
const char* const kSortOrderProperty = "ledvikSortOrder";

// Sorting goes through here so that the stored column and direction, the row order and the
// header's arrow change together.
void SortList(QTreeView* list, int column, Qt::SortOrder order) {
  list->setProperty(kSortColumnProperty, column);
  list->setProperty(kSortOrderProperty, int(order));
  list->model()->sort(column, order);
  list->header()->setSortIndicator(column, order);
}

// A header click on one of the sorting columns: the sorted column flips its
// direction, another one sorts ascending; the other columns keep the order.
void HeaderClick(QTreeView* list, int column, std::initializer_list<int> sorting) {
  // A list that has never been sorted has no such properties; both then read as 0, which means the
  // first column, ascending.
  const int sorted = list->property(kSortColumnProperty).toInt();
  const auto order = Qt::SortOrder(list->property(kSortOrderProperty).toInt());
  // By now the header has moved its arrow to the clicked column, so for a column that does not
  // sort the arrow is put back to where the rows are really sorted.
  if (std::find(sorting.begin(), sorting.end(), column) == sorting.end()) {
    list->header()->setSortIndicator(sorted, order);
    return;
  }
  // Sorted by column 0 ascending, a click on 0 gives descending; a click on 1 then gives 1
  // ascending, and going back to 0 starts ascending again.
  SortList(list, column,
           column == sorted && order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// The list sorted by its first column ascending, as a fill leaves it.
void SortByFirstColumn(QTreeView* list) {
  // An order picked by the user does not outlive a refill of the list, because the fill methods
  // end with this call.
  list->header()->setSortIndicatorShown(true);
  SortList(list, 0, Qt::AscendingOrder);
}

}  // namespace

// --- layout -------------------------------------------------------------------------

TFolyoSzamlakPage::TFolyoSzamlakPage(TFolyoSzamlakForm& form, TMySQLHandler& handler)
    : FForm(form), FHandler(handler) {
  // The widgets are created first, then the hooks are set by BuildSideLists, and the signals are
  // connected last, so that setting up the controls cannot start a handler on a half-built page.
  setObjectName(QStringLiteral("AccountPage"));
  // The main window is looked up at the time of each call and not captured, so it may open or
  // close after this page is made. With no main window nothing is opened.
  FOpenUrl = [](const QString& url) {
    if (TMainForm* main = MainForm()) main->FOpenUrl(url);
  };
  FNow = [] { return QDateTime::currentDateTime(); };
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);

  auto* top = new QHBoxLayout;
  // Stays hidden until a load finds an overpayment with something left to credit; tsDataShow sets
  // it from FHasCreditable.
  lTulfizAlarm =
      new QLabel(QStringLiteral("Figyelem! Az előfizetőnek kifizetetlen/jóváíratlan túlfizetése van!"), this);
  lTulfizAlarm->setObjectName(QStringLiteral("lTulfizAlarm"));
  QFont alarm = lTulfizAlarm->font();
  alarm.setBold(true);
  lTulfizAlarm->setFont(alarm);
  SetColour(lTulfizAlarm, kRed);
  lTulfizAlarm->hide();
  btnEgyediSzlaKiallitas = Button(this, "btnEgyediSzlaKiallitas", QStringLiteral("Egyedi számla kiállítás"), false);
  top->addWidget(lTulfizAlarm);
  top->addStretch(1);
  top->addWidget(btnEgyediSzlaKiallitas);
  page->addLayout(top);

  auto* split = new QSplitter(Qt::Horizontal, this);
  page->addWidget(split, 1);

  // Left: the invoice tree with its choices and legend.
  auto* left = new QWidget(split);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(new QLabel(QStringLiteral("Ügyfél számlái:"), left));
  cbFilter = new QComboBox(left);
  cbFilter->setObjectName(QStringLiteral("cbFilter"));
  // The index of the entry is both saved as the user's choice and passed to LoadClientInvoices as
  // the filter, so the order of these texts must not change on its own. A fifth entry also needs
  // the upper bound in tsDataShow raised.
  cbFilter->addItems({QStringLiteral("Összes"), QStringLiteral("Tartozó"), QStringLiteral("6 hónap"),
                      QStringLiteral("12 hónap")});
  filterRow->addWidget(cbFilter, 1);
  leftLayout->addLayout(filterRow);
  FInvoiceModel.SetColumns({{QString(), 0, {}, TSortKind::Text, 0}});
  TRowTableModel::THooks invoiceHooks;
  // Compares two rows of the tree through the invoices they point to, not through their cell
  // texts, because one of the two orders goes by date.
  invoiceHooks.compare = [this](TMySQLRow* a, TMySQLRow* b, int) {
    const auto& x = static_cast<const TObjectRow&>(*a);
    const auto& y = static_cast<const TObjectRow&>(*b);
    // Rows under an invoice compare as equal, which leaves stornos, corrections and cash documents
    // in the order in which BuildInvoiceTree added them.
    if (x.SubIndex() >= 0) return 0;
    const TInvoice& p = *FInvoices[size_t(x.Index())];
    const TInvoice& q = *FInvoices[size_t(y.Index())];
    // The combo box is read at the time of comparing, so a changed choice needs only a new sort.
    // Index 1 is the issue date; invoices of the same day compare as equal.
    if (cbOrder->currentIndex() == 1) return p.FIssueDate < q.FIssueDate ? -1 : (q.FIssueDate < p.FIssueDate ? 1 : 0);
    return QString::localeAwareCompare(InvoiceNodeText(p), InvoiceNodeText(q));
  };
  invoiceHooks.cellData = [this](TMySQLRow* row, int, int role) -> QVariant {
    // Made at the first call and then shared by the rows. They cannot be made at program start,
    // since a QPixmap needs the running application object.
    static const QIcon symbols[] = {ContractSymbol(0), ContractSymbol(1), ContractSymbol(2)};
    const auto& node = static_cast<const TObjectRow&>(*row);
    // The index is used as it stands, so a row must not be left in the tree once FInvoices has
    // been emptied or loaded anew.
    const TInvoice& v = *FInvoices[size_t(node.Index())];
    switch (role) {
      case Qt::ForegroundRole: return QBrush(InvoiceColour(v));
      case Qt::FontRole: {
        QFont f = tvInvoices->font();
        // An invoice taken out of the account tracking (FOmit is 1) is struck out, as the last
        // coloured line of the legend shows. Its colour is still chosen in the usual way.
        f.setStrikeOut(v.FOmit == 1);
        return f;
      }
      // Read from the invoice at each request, so btnEditCommentClick only has to change FComment
      // for the new text to appear.
      case Qt::ToolTipRole: return v.FComment;
      case Qt::DecorationRole:
        // Only top rows have a symbol. No location gives the diamond, a location with an empty
        // status the ring, and a location with some status the dot.
        if (node.SubIndex() >= 0) return {};
        return symbols[v.FLocationId == 0 ? 2 : (v.FLocationStatus.isEmpty() ? 1 : 0)];
      default: return {};
    }
  };
  FInvoiceModel.SetHooks(invoiceHooks);
  tvInvoices = new QTreeView(left);
  tvInvoices->setObjectName(QStringLiteral("tvInvoices"));
  // The view works on the proxy, so its indexes have to be resolved through FInvoiceProxy, as
  // InvoiceOf does, and not through FInvoiceModel.
  tvInvoices->setModel(&FInvoiceProxy);
  tvInvoices->setHeaderHidden(true);
  tvInvoices->setSelectionBehavior(QAbstractItemView::SelectRows);
  tvInvoices->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvInvoices->setMouseTracking(true);
  tvInvoices->setMinimumWidth(190);
  leftLayout->addWidget(tvInvoices, 1);
  auto* orderRow = new QHBoxLayout;
  cbOrder = new QComboBox(left);
  cbOrder->setObjectName(QStringLiteral("cbOrder"));
  // The position is what the compare hook tests and what is saved for the user: 0 sorts by number,
  // 1 by issue date.
  cbOrder->addItems({QStringLiteral("Rendezés: Számlaszám"), QStringLiteral("Rendezés: Keltezés")});
  btnReload = new QToolButton(left);
  btnReload->setObjectName(QStringLiteral("btnReload"));
  btnReload->setText(QStringLiteral("↻"));
  btnReload->setToolTip(QStringLiteral("Folyószámla frissítése"));
  btnBack = new QToolButton(left);
  btnBack->setObjectName(QStringLiteral("btnBack"));
  btnBack->setText(QStringLiteral("←"));
  btnBack->setToolTip(QStringLiteral("Vissza a listához (Esc)"));
  orderRow->addWidget(cbOrder, 1);
  orderRow->addWidget(btnReload);
  orderRow->addWidget(btnBack);
  leftLayout->addLayout(orderRow);
  auto* legend = new QLabel(left);
  legend->setObjectName(QStringLiteral("lLegend"));
  // One legend entry as rich text, ending with a line break. The caption is escaped so that a
  // special character in it cannot be taken for formatting.
  const auto item = [](const QColor& c, const QString& text, bool strike = false) {
    return QStringLiteral("<span style=\"color:") + c.name() + (strike ? QStringLiteral(";text-decoration:line-through") : QString()) +
           QStringLiteral("\">") + text.toHtmlEscaped() + QStringLiteral("</span><br>");
  };
  legend->setText(QStringLiteral("<b>Jelmagyarázat:</b><br>") + item(palette().color(QPalette::WindowText), QStringLiteral("Normál")) +
                  item(kGreen, QStringLiteral("Kiegyenlítve")) + item(kOrange, QStringLiteral("Részben kiegyenlítve")) +
                  item(kRed, QStringLiteral("Lejárt tartozás")) + item(kGrey, QStringLiteral("Stornó/stornózott")) +
                  item(kBlue, QStringLiteral("Pénztárbizonylat")) + item(kViolet, QStringLiteral("Korrekciós")) +
                  item(palette().color(QPalette::WindowText), QStringLiteral("Nem számít"), true) +
                  QStringLiteral("● Aktív szerződéshez<br>○ Felmondott szerződéshez<br>◇ Szerződéstől független"));
  leftLayout->addWidget(legend);

  // Right: the invoice tabs over the client tabs.
  auto* right = new QSplitter(Qt::Vertical, split);
  pcInvoice = new QTabWidget(right);
  pcInvoice->setObjectName(QStringLiteral("pcInvoice"));
  pcInvoice->setTabPosition(QTabWidget::South);
  auto* tsSzamla = new QWidget(pcInvoice);
  tsSzamla->setObjectName(QStringLiteral("tsSzamla"));
  auto* szamla = new QVBoxLayout(tsSzamla);
  auto* details = new QGridLayout;
  details->setVerticalSpacing(2);
  lblClientName = Value(tsSzamla, "lblClientName");
  lblClientAddr1 = Value(tsSzamla, "lblClientAddr1");
  lblClientAddr2 = Value(tsSzamla, "lblClientAddr2");
  lblSzamlaKelt = Value(tsSzamla, "lblSzamlaKelt");
  lblSum = Value(tsSzamla, "lblSum");
  lblSumRemark = new QLabel(tsSzamla);
  lblSumRemark->setObjectName(QStringLiteral("lblSumRemark"));
  lblPayedIn = Value(tsSzamla, "lblPayedIn");
  lblFizHat = Value(tsSzamla, "lblFizHat");
  lblPayed = Value(tsSzamla, "lblPayed");
  lblFizMod = Value(tsSzamla, "lblFizMod");
  lCtrNr = Value(tsSzamla, "lCtrNr");
  lblInvMode = Value(tsSzamla, "lblInvMode");
  lblAdmin = Value(tsSzamla, "lblAdmin");
  // The next free grid row, shared by the helper below and by the second address line, which has
  // no caption and advances it directly. The order of the calls is therefore the order on the
  // screen.
  int r = 0;
  const auto add = [&](const QString& caption, QWidget* value, QWidget* extra = nullptr) {
    details->addWidget(new QLabel(caption, tsSzamla), r, 0);
    details->addWidget(value, r, 1);
    if (extra) details->addWidget(extra, r, 2);
    ++r;
  };
  add(QStringLiteral("Ügyfél neve:"), lblClientName);
  add(QStringLiteral("Ügyfél címe:"), lblClientAddr1);
  details->addWidget(lblClientAddr2, r++, 1);
  add(QStringLiteral("Számla kelte:"), lblSzamlaKelt);
  add(QStringLiteral("Számla értéke:"), lblSum, lblSumRemark);
  add(QStringLiteral("Eddig befizetve:"), lblPayedIn);
  add(QStringLiteral("Fizetési határidő:"), lblFizHat);
  add(QStringLiteral("Kiegyenlítve:"), lblPayed);
  add(QStringLiteral("Fizetési mód:"), lblFizMod);
  add(QStringLiteral("Szerződésszámok:"), lCtrNr);
  add(QStringLiteral("Számlázási mód:"), lblInvMode);
  add(QStringLiteral("Kiállította:"), lblAdmin);
  details->setColumnStretch(2, 1);
  szamla->addLayout(details);
  // Raw figures of the selected invoice. The panel is hidden, yet its fields are filled and
  // cleared together with the visible details.
  pnlHack = new QWidget(tsSzamla);
  pnlHack->setObjectName(QStringLiteral("pnlHack"));
  auto* hack = new QHBoxLayout(pnlHack);
  hack->setContentsMargins(0, 0, 0, 0);
  edInvExtraPayedIn = RawField(pnlHack, "edInvExtraPayedIn", false);
  edClientID = RawField(pnlHack, "edClientID", true);
  edPURendezendo = RawField(pnlHack, "edPURendezendo", false);
  edINVID = RawField(pnlHack, "edINVID", true);
  edPrintCount = RawField(pnlHack, "edPrintCount", false);
  edPayMode = RawField(pnlHack, "edPayMode", false);
  for (auto [caption, field] : std::initializer_list<std::pair<const char*, QLineEdit*>>{{"INV_MAIN_EXTRA.PAYED_IN:", edInvExtraPayedIn}, {"CLIENT ID:", edClientID},
                                {"PU_RENDEZENDO:", edPURendezendo}, {"INV_ID:", edINVID},
                                {"PRINT_COUNT:", edPrintCount}, {"PAYMODE:", edPayMode}}) {
    hack->addWidget(new QLabel(QString::fromLatin1(caption), pnlHack));
    hack->addWidget(field);
  }
  pnlHack->hide();
  szamla->addWidget(pnlHack);
  // This list gets its model directly and no proxy, so the payments stay in the order in which
  // they were loaded.
  vstBefizetes = List(tsSzamla, "vstBefizetes", FPaymentModel, &FPaymentModel,
                      {QStringLiteral("#"), QStringLiteral("Beérkezett"), QStringLiteral("Összeg"),
                       QStringLiteral("Megjegyzés"), QStringLiteral("Admin"), QStringLiteral("Banki azon."),
                       QStringLiteral("Könyvelve"), QStringLiteral("Bizonylatszám"), QStringLiteral("Fizetési mód"),
                       QStringLiteral("Pénztár")});
  szamla->addWidget(vstBefizetes, 1);
  pcInvoice->addTab(tsSzamla, QStringLiteral("Számla"));

  auto* tsEgyeb = new QWidget(pcInvoice);
  auto* egyeb = new QVBoxLayout(tsEgyeb);
  btnEditComment = Button(tsEgyeb, "btnEditComment", QStringLiteral("Megjegyzés szerkesztése"));
  btnKPSzamla = Button(tsEgyeb, "btnKPSzamla", QStringLiteral("KP számla pótlása"), false);
  btnKPSzamla->hide();
  // These two exclude each other: RefreshInvoiceDetails enables the first for an invoice that is
  // still tracked and the second for one that was taken out.
  btnSaveOmit = Button(tsEgyeb, "btnSaveOmit", QStringLiteral("Számla kivezetése"));
  btnSaveOmitBack = Button(tsEgyeb, "btnSaveOmitBack", QStringLiteral("Számla kivezetés visszavonása"), false);
  btnVOIP = Button(tsEgyeb, "btnVOIP", QStringLiteral("VOIP számlázás"));
  btnTV = Button(tsEgyeb, "btnTV", QStringLiteral("TV számlázás"));
  btnKorrekcioJavitas = Button(tsEgyeb, "btnKorrekcioJavitas", QStringLiteral("Korrekciózás javítása"), false);
  btnKorrekcioJavitas->hide();
  for (QWidget* w : {static_cast<QWidget*>(btnEditComment), static_cast<QWidget*>(btnKPSzamla),
                     static_cast<QWidget*>(btnSaveOmit), static_cast<QWidget*>(btnSaveOmitBack),
                     static_cast<QWidget*>(btnVOIP), static_cast<QWidget*>(btnTV),
                     static_cast<QWidget*>(btnKorrekcioJavitas)})
    egyeb->addWidget(w, 0, Qt::AlignLeft);
  egyeb->addStretch(1);
  pcInvoice->addTab(tsEgyeb, QStringLiteral("Egyéb"));
  auto* tsTriple = new QWidget(pcInvoice);
  auto* triple = new QVBoxLayout(tsTriple);
  FTripleModel.SetColumns({{QString(), 0, {}, TSortKind::Text, 0}});
  lbTriplePlay = new QListView(tsTriple);
  lbTriplePlay->setObjectName(QStringLiteral("lbTriplePlay"));
  lbTriplePlay->setModel(&FTripleModel);
  lbTriplePlay->setEditTriggers(QAbstractItemView::NoEditTriggers);
  triple->addWidget(lbTriplePlay);
  pcInvoice->addTab(tsTriple, QStringLiteral("Tripleplay"));

  pcClient = new QTabWidget(right);
  pcClient->setObjectName(QStringLiteral("pcClient"));
  auto* tsClient = new QWidget(pcClient);
  auto* client = new QGridLayout(tsClient);
  lEgyenleg = Value(tsClient, "lEgyenleg");
  lLejart = Value(tsClient, "lLejart");
  edBrought = new QSpinBox(tsClient);
  edBrought->setObjectName(QStringLiteral("edBrought"));
  // setValue clamps to this range, so it has to cover each opening amount that can be stored.
  // Negative amounts are allowed.
  edBrought->setRange(-99999999, 99999999);
  btnSaveBrought = Button(tsClient, "btnSaveBrought", QStringLiteral("Rögzít!"), false);
  client->addWidget(new QLabel(QStringLiteral("Folyószámla egyenleg:"), tsClient), 0, 0);
  client->addWidget(lEgyenleg, 0, 1);
  client->addWidget(new QLabel(QStringLiteral("Lejárt tartozások"), tsClient), 1, 0);
  client->addWidget(lLejart, 1, 1);
  // tsDataShow finds this label and the currency label after the field by their object names in
  // order to grey them with it; a new name has to be changed there as well.
  auto* broughtCaption = new QLabel(QStringLiteral("Nyitó egyenleg:"), tsClient);
  broughtCaption->setObjectName(QStringLiteral("lBrought"));
  auto* broughtFt = new QLabel(QStringLiteral("Ft"), tsClient);
  broughtFt->setObjectName(QStringLiteral("lBroughtFt"));
  auto* broughtRow = new QHBoxLayout;
  broughtRow->addWidget(edBrought);
  broughtRow->addWidget(broughtFt);
  broughtRow->addWidget(btnSaveBrought);
  broughtRow->addStretch(1);
  client->addWidget(broughtCaption, 2, 0);
  client->addLayout(broughtRow, 2, 1);
  // The fourth column is the portal entry: eventFilter recognises a press on column 3, so a column
  // inserted before it has to be followed there and in the hooks of BuildSideLists.
  vsContracts = List(tsClient, "vsContracts", FContractModel, &FContractProxy,
                     {QStringLiteral("Szerződésszám"), QStringLiteral("Státusz"), QStringLiteral("Számlázás"),
                      QStringLiteral("Ügyfélkapu")});
  client->addWidget(new QLabel(QStringLiteral("Szerződések"), tsClient), 3, 0, Qt::AlignTop);
  client->addWidget(vsContracts, 3, 1, 1, 2);
  cbFolyoszamlaIdoszak = new QComboBox(tsClient);
  cbFolyoszamlaIdoszak->setObjectName(QStringLiteral("cbFolyoszamlaIdoszak"));
  // Saved by position like the other choices; tsDataShow limits the stored number to these four
  // entries.
  cbFolyoszamlaIdoszak->addItems({QStringLiteral("Teljes"), QStringLiteral("6 hónapos"), QStringLiteral("1 éves"),
                                  QStringLiteral("2 éves")});
  auto* statements = new QVBoxLayout;
  auto* period = new QHBoxLayout;
  period->addWidget(new QLabel(QStringLiteral("Időszak:"), tsClient));
  period->addWidget(cbFolyoszamlaIdoszak);
  statements->addLayout(period);
  // Their menus and actions are the outputs' (AccountOutputs).
  btnFSzamla = Button(tsClient, "btnFSzamla", QStringLiteral("Folyószámla kivonat"));
  btnKintlevosegKivonat = Button(tsClient, "btnKintlevosegKivonat", QStringLiteral("Kintlévőség kivonat"));
  Button1 = Button(tsClient, "Button1", QStringLiteral("Email küldése"));
  btnVOIPDetails = Button(tsClient, "btnVOIPDetails", QStringLiteral("VOIP részletező..."), false);
  // Opened by the button's click, which warns when there is no month.
  pmVOIPDetails = new QMenu(btnVOIPDetails);
  pmVOIPDetails->setObjectName(QStringLiteral("pmVOIPDetails"));
  for (QPushButton* b : {btnFSzamla, btnKintlevosegKivonat, Button1, btnVOIPDetails}) statements->addWidget(b);
  statements->addStretch(1);
  client->addLayout(statements, 0, 2, 3, 1);
  client->setColumnStretch(1, 1);
  pcClient->addTab(tsClient, QStringLiteral("Előfizető adatai"));
  auto* tsTulfiz = new QWidget(pcClient);
  auto* tulfiz = new QVBoxLayout(tsTulfiz);
  vsTulfiz = List(tsTulfiz, "vsTulfiz", FOverpaymentModel, &FOverpaymentProxy,
                  {QStringLiteral("Számla"), QStringLiteral("Összeg"), QStringLiteral("Jóváírható"),
                   QStringLiteral("Kifizetés módja"), QStringLiteral("Kif. összeg"), QStringLiteral("Kif. bizonylat"),
                   QStringLiteral("Kif. napja"), QStringLiteral("Forrás befizetés"), QStringLiteral("Forrás számla"),
                   QStringLiteral("Megjegyzés")});
  vsTulfiz->setColumnWidth(0, 280);
  tulfiz->addWidget(vsTulfiz);
  pcClient->addTab(tsTulfiz, QStringLiteral("Előfizető túlfizetései"));
  auto* tsLogs = new QWidget(pcClient);
  auto* logs = new QVBoxLayout(tsLogs);
  FLogModel.SetColumns({{QString(), 0, {}, TSortKind::Text, 0}});
  lbClientLogs = new QListView(tsLogs);
  lbClientLogs->setObjectName(QStringLiteral("lbClientLogs"));
  lbClientLogs->setModel(&FLogModel);
  lbClientLogs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  logs->addWidget(lbClientLogs);
  pcClient->addTab(tsLogs, QStringLiteral("Naplók"));
  auto* tsInfo = new QWidget(pcClient);
  auto* info = new QVBoxLayout(tsInfo);
  meBefizInfo = new QPlainTextEdit(tsInfo);
  meBefizInfo->setObjectName(QStringLiteral("meBefizInfo"));
  meBefizInfo->setReadOnly(true);
  // A fixed-width font, because vstBefizetesChange lays out its lines with spaces and zero-padded
  // ids.
  meBefizInfo->setFont(QFont(QStringLiteral("Courier New"), 9));
  info->addWidget(meBefizInfo);
  pcClient->addTab(tsInfo, QStringLiteral("Befizetés infók"));
  split->setStretchFactor(1, 1);

  // Bottom: the invoice actions. Those of other windows' work stay disabled
  // until it is here (their state is still computed, FActionState).
  auto* bottom = new QHBoxLayout;
  btnSzamla = Button(this, "btnSzamla", QStringLiteral("Számla..."));
  auto* pmSzamla = new QMenu(btnSzamla);
  miStorno = pmSzamla->addAction(QStringLiteral("Stornó..."));
  miStorno->setObjectName(QStringLiteral("miStorno"));
  miJovairo = pmSzamla->addAction(QStringLiteral("Jóváíró..."));
  miJovairo->setObjectName(QStringLiteral("miJovairo"));
  miKlonozas = pmSzamla->addAction(QStringLiteral("Klónozás..."));
  miKlonozas->setObjectName(QStringLiteral("miKlonozas"));
  miKlonozas->setEnabled(false);
  btnSzamla->setMenu(pmSzamla);
  btnPayIn = Button(this, "btnPayIn", QStringLiteral("Be-/kifizetés..."), false);
  btnKPPayIn = Button(this, "btnKPPayIn", QStringLiteral("Be-/kifizetés pénztárbizonylattal..."), false);
  btnBefizAtvezetes = Button(this, "btnBefizAtvezetes", QStringLiteral("Befizetés átvezetésből"));
  btnNodREL = Button(this, "btnNodREL", QStringLiteral("NodREL adatlap"));
  btnPrintCopy = Button(this, "btnPrintCopy", QStringLiteral("Nyomtatás..."));
  // The copies and first prints go on top (AccountOutputs).
  auto* pmPrint = new QMenu(btnPrintCopy);
  pmPrint->setObjectName(QStringLiteral("pmMasolat"));
  miTavszamlaErtesites = pmPrint->addAction(QStringLiteral("Távszámla értesítés küldése..."));
  miTavszamlaErtesites->setObjectName(QStringLiteral("miTavszamlaErtesites"));
  miFedlap = pmPrint->addAction(QStringLiteral("Fedlap nyomtatása..."));
  miFedlap->setObjectName(QStringLiteral("miFedlap"));
  miPayInRollBack = new QAction(QStringLiteral("Be/kifizetés visszavonása..."), this);  // on the payments' menu
  miPayInRollBack->setObjectName(QStringLiteral("miPayInRollBack"));
  btnPrintCopy->setMenu(pmPrint);
  // Each starts disabled and is enabled from a different place: the storno, credit and cover sheet
  // entries by ApplyActionState, the notification by RefreshInvoiceDetails, and the roll-back by
  // tsDataShow.
  for (QAction* a : {miStorno, miJovairo, miFedlap, miTavszamlaErtesites, miPayInRollBack})
    a->setEnabled(false);
  for (QPushButton* b : {btnSzamla, btnPayIn, btnKPPayIn, btnBefizAtvezetes, btnNodREL, btnPrintCopy})
    bottom->addWidget(b);
  bottom->addStretch(1);
  page->addLayout(bottom);

  // Runs for as long as the page exists. The handler itself returns at once while the page is not
  // the one shown, so the timer need not be stopped and started.
  InvoiceDraw = new QTimer(this);
  InvoiceDraw->setObjectName(QStringLiteral("InvoiceDraw"));
  InvoiceDraw->setInterval(50);
  InvoiceDraw->start();

  tvInvoices->viewport()->installEventFilter(this);
  // Kept as a plain pointer for comparison in eventFilter, which may still be called while the
  // list is being destroyed and must not ask the list for its viewport then.
  FContractsViewport = vsContracts->viewport();
  FContractsViewport->installEventFilter(this);
  BuildSideLists();
  // A header reports sectionClicked only when its sections are clickable. The view's own sorting
  // would sort by whichever column is clicked, while HeaderClick allows just some of them.
  for (QTreeView* list : {vsTulfiz, vsContracts}) list->header()->setSectionsClickable(true);
  connect(vsTulfiz->header(), &QHeaderView::sectionClicked, this, &TFolyoSzamlakPage::vsTulfizHeaderClick);
  connect(vsContracts->header(), &QHeaderView::sectionClicked, this, &TFolyoSzamlakPage::vsContractsHeaderClick);
  connect(InvoiceDraw, &QTimer::timeout, this, &TFolyoSzamlakPage::InvoiceDrawTimer);
  // Only a mark is set here. Moving quickly through the tree then costs one refresh per tick at
  // most, not the database reads of every row passed. The connection has to follow setModel, which
  // gives the view a new selection model.
  connect(tvInvoices->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FDetailsDirty = true; });
  connect(vstBefizetes->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TFolyoSzamlakPage::vstBefizetesChange);
  // The activated signal comes only from the user's own choice. With currentIndexChanged the calls
  // to setCurrentIndex in tsDataShow would start the handler, which loads the page again.
  connect(cbFilter, &QComboBox::activated, this, &TFolyoSzamlakPage::cbFilterChange);
  connect(cbOrder, &QComboBox::activated, this, &TFolyoSzamlakPage::cbOrderChange);
  connect(cbFolyoszamlaIdoszak, &QComboBox::activated, this, &TFolyoSzamlakPage::cbFolyoszamlaIdoszakChange);
  // Reloading is the same full load as showing the page, including the choices saved for the user.
  connect(btnReload, &QToolButton::clicked, this, &TFolyoSzamlakPage::tsDataShow);
  connect(btnBack, &QToolButton::clicked, &FForm, &TAncientListForm::btnCancelClick);
  // An edit offers the amount for saving. tsDataShow blocks this signal while it puts in the
  // loaded amount.
  connect(edBrought, &QSpinBox::valueChanged, this, [this] { btnSaveBrought->setEnabled(true); });
  connect(btnSaveBrought, &QPushButton::clicked, this, &TFolyoSzamlakPage::btnSaveBroughtClick);
  // The client is read at the click, so the button follows whichever account is open at that time.
  connect(btnEgyediSzlaKiallitas, &QPushButton::clicked, this, [this] {
    if (TMainForm* main = MainForm()) ShowInvoiceWindowForClient(*main, FForm.FSelectedId);
  });
  connect(btnEditComment, &QPushButton::clicked, this, &TFolyoSzamlakPage::btnEditCommentClick);
  connect(btnSaveOmit, &QPushButton::clicked, this, [this] { btnSaveOmitClick(true); });
  connect(btnSaveOmitBack, &QPushButton::clicked, this, [this] { btnSaveOmitClick(false); });
  connect(btnVOIP, &QPushButton::clicked, this, &TFolyoSzamlakPage::btnVOIPClick);
  connect(btnTV, &QPushButton::clicked, this, &TFolyoSzamlakPage::btnTVClick);
  connect(btnNodREL, &QPushButton::clicked, &FForm, &TFolyoSzamlakForm::btnNodRELClick);
}

// Members are destroyed before the QWidget base deletes the child widgets, so a view left to the
// base would outlive its model. A view added over another member model has to be deleted here too.
TFolyoSzamlakPage::~TFolyoSzamlakPage() {
  // The side lists read models that are members and go before the children.
  delete tvInvoices;
  delete vstBefizetes;
  delete vsTulfiz;
  delete vsContracts;
  delete lbTriplePlay;
  delete lbClientLogs;
}

// --- filling the page ---------------------------------------------------------------------

void TFolyoSzamlakPage::ClearInvoiceDetails() {
  // Puts the page into its state without an invoice. RefreshInvoiceDetails starts from here, so a
  // field it fills only in some cases, such as lblInvMode or lblSumRemark, cannot keep the text of
  // the invoice before.
  for (QLabel* l : {lblClientName, lblClientAddr1, lblClientAddr2, lblSzamlaKelt, lblSum, lblPayedIn, lblFizHat,
                    lblPayed, lblFizMod, lCtrNr, lblInvMode, lblAdmin})
    l->setText(QStringLiteral("-"));
  lblSumRemark->clear();
  SetColour(lblFizHat, palette().color(QPalette::WindowText));
  SetColour(lblPayed, palette().color(QPalette::WindowText));
  for (QLineEdit* e : {edInvExtraPayedIn, edPURendezendo, edPrintCount}) e->setText(QStringLiteral("0"));
  edClientID->clear();
  edINVID->clear();
  edPayMode->clear();
  btnSaveOmit->setEnabled(true);
  btnSaveOmitBack->setEnabled(false);
  // Rows() is changed directly, so each change of a model's rows in this class is followed by
  // Reset().
  FPaymentModel.Rows().clear();
  FPaymentModel.Reset();
  FPayments.clear();
  FTripleModel.Rows().clear();
  FTripleModel.Reset();
  miTavszamlaErtesites->setEnabled(false);
}

// The full load of the page, used for showing it, for reloading, and after a change of the filter,
// the opening amount or the omit mark. Every pointer to an invoice obtained before the call is
// void afterwards.
void TFolyoSzamlakPage::tsDataShow() {
  const int client = FForm.FSelectedId;
  // The saved text may be missing, not a number or out of range. With entries 0 to 3, "abc" gives
  // 0 and "7" gives 3, so the box always has a valid entry.
  cbFilter->setCurrentIndex(qBound(0, StrToIntDef(ReadUserValue(kForm + QStringLiteral("_InvoiceFilter")), 0), 3));
  cbOrder->setCurrentIndex(qBound(0, StrToIntDef(ReadUserValue(kForm + QStringLiteral("_InvoiceOrder")), 0), 1));
  cbFolyoszamlaIdoszak->setCurrentIndex(
      qBound(0, StrToIntDef(ReadUserValue(kForm + QStringLiteral("_InvoiceIdoszak")), 0), 3));
  meBefizInfo->clear();
  ClearInvoiceDetails();
  // The rows of the tree and FCurrentInvoice refer to the invoices, so both are dropped before
  // FInvoices is emptied.
  ClearInvoiceTree();
  FCurrentInvoice = nullptr;
  FInvoices.clear();
  // A failed read is logged and whatever was loaded up to then is thrown away, so the tree shows
  // no partial account.
  if (!FHandler.IssuedInvoices().LoadClientInvoices(FInvoices, client, cbFilter->currentIndex())) {
    FForm.Log(QStringLiteral("Loading the invoices failed: ") + FHandler.LastError());
    FInvoices.clear();
  }
  FOpening = 0;
  if (!FHandler.Overpayments().GetClientBrought(FOpening, client)) FOpening = 0;
  // A figure that cannot be read is said to be so, never shown as 0 Ft.
  int balance = 0, overdue = 0;
  lEgyenleg->setText(FHandler.Folyoszamlak().ReadBalance(client, balance)
                         ? FormatThousands(balance) + QStringLiteral(" Ft")
                         : kUnreadFigure);
  lLejart->setText(FHandler.Folyoszamlak().ReadOverdueDebt(client, overdue)
                       ? FormatThousands(overdue) + QStringLiteral(" Ft")
                       : kUnreadFigure);
  BuildInvoiceTree();
  // Has to follow the build, which leaves the top rows in the order in which the invoices were
  // loaded and the tree collapsed.
  SortInvoiceTree();
  const bool voip = FHandler.Settings().GetSetting(QStringLiteral("SzolgVoipInvoice")).AsBoolean();
  btnVOIPDetails->setEnabled(voip);
  if (voip) BuildVoipMenu();
  // Needed before the alarm label is set below, because this call works out FHasCreditable.
  FillOverpayments();
  FillContracts();
  // When no row is current the first one is taken, which is the newest invoice in the chosen
  // order. It has to wait for the sort.
  if (!tvInvoices->currentIndex().isValid() && FInvoiceProxy.rowCount() > 0)
    tvInvoices->setCurrentIndex(FInvoiceProxy.index(0, 0));
  {
    // Without the block setValue would emit valueChanged and the loaded amount would count as an
    // edit. The save button gets its state from the right level further down.
    const QSignalBlocker block(edBrought);
    edBrought->setValue(FOpening);
  }
  // Two separate rights are in play: the letter q, in either case, opens the amount and its
  // captions, while invoicing level 2 enables saving, the payment roll-back and the single
  // invoice.
  const bool q = UserRights().contains(u'q', Qt::CaseInsensitive);
  edBrought->setEnabled(q);
  findChild<QLabel*>(QStringLiteral("lBrought"))->setEnabled(q);
  findChild<QLabel*>(QStringLiteral("lBroughtFt"))->setEnabled(q);
  const bool full = InvoicingRightLevel() == 2;
  btnSaveBrought->setEnabled(full);
  miPayInRollBack->setEnabled(full);
  btnEgyediSzlaKiallitas->setEnabled(full);
  if (tvInvoices->isVisible()) tvInvoices->setFocus();
  LoadClientLogList();
  lTulfizAlarm->setVisible(FHasCreditable);
  // Set here as well as by the selection, since the details were emptied above and must be filled
  // again even when no change of the current row is reported.
  FDetailsDirty = true;
}

// Leaving the page gives up the invoices, rows first as in tsDataShow, and loads the list again so
// that changes made to this account show in its figures.
void TFolyoSzamlakPage::tsDataHide() {
  ClearInvoiceTree();
  FCurrentInvoice = nullptr;
  FInvoices.clear();
  FForm.LoadList();
}

// The stored number text when there is one, else year and serial. It is the caption of the node
// and also the key for sorting by number.
QString TFolyoSzamlakPage::InvoiceNodeText(const TInvoice& v) const {
  return v.FNumberText.isEmpty() ? YearSerialText(v.FIssueDate.year(), v.FSerial) : v.FNumberText;
}

// Adds a row under a top row. The first number is the place of the invoice in FInvoices, the
// second its place among the children, taken before the push, so the third child gets 2.
void TFolyoSzamlakPage::AddChild(TObjectRow& top, int invoice, const QString& text) {
  auto child = std::make_unique<TObjectRow>(invoice, int(top.SubRows.size()));
  child->AddField(QString(), text);
  top.SubRows.push_back(std::move(child));
}

void TFolyoSzamlakPage::ClearInvoiceTree() {
  FInvoiceModel.Rows().clear();
  FInvoiceModel.Reset();
}

void TFolyoSzamlakPage::BuildInvoiceTree() {
  // Each top invoice walks the whole list for its own documents, so the work grows with the square
  // of the count. A storno, correction or cash document whose invoice is not among those loaded
  // gets no row.
  const int count = int(FInvoices.size());
  for (int ti = 0; ti < count; ++ti) {
    const TInvoice* t = FInvoices[size_t(ti)].get();
    // Only plain invoices become top rows: normal kind, not a storno, and without a reference to
    // another invoice.
    if (t->FStorno != 0 || t->FKind != kInvoiceNormal || t->FStornoCode != 0) continue;
    auto top = std::make_unique<TObjectRow>(ti);
    top->AddField(QString(), InvoiceNodeText(*t));
    // One walk in list order: T's stornos and corrections (each followed by
    // its own, all under T) and T's cash documents.
    QSet<const TInvoice*> added;  // a cycle in bad data ends here
    const auto cancellationText = [this](const TInvoice& x) {
      return InvoiceNodeText(x) + (x.FCorrection ? QStringLiteral("[korrekció]") : QStringLiteral(" [stornó]"));
    };
    // Follows a chain of cancellations without nesting it. Take invoice 10, storno 15 with
    // FStornoCode 10 and correction 20 with FStornoCode 15, all of one year: top row 10 gets the
    // children 15 and 20 side by side.
    std::function<void(const TInvoice*)> addCancellations = [&](const TInvoice* of) {
      for (int xi = 0; xi < count; ++xi) {
        const TInvoice* x = FInvoices[size_t(xi)].get();
        if (!(x->FStorno > 0 || x->FCorrection) || x == of || added.contains(x)) continue;
        added.insert(x);
        // A serial alone does not identify an invoice, so the year has to agree too. Only the year
        // of the two dates is compared, not the day.
        if (x->FStornoCode != of->FSerial || x->FStornoDate.year() != of->FIssueDate.year()) continue;
        AddChild(*top, xi, cancellationText(*x));
        // An entry with the serial and year of the invoice it refers to would lead back to the
        // same search, so it is added but not followed.
        if (x->FSerial != of->FSerial || x->FIssueDate.year() != of->FIssueDate.year()) addCancellations(x);
      }
    };
    for (int xi = 0; xi < count; ++xi) {
      const TInvoice* x = FInvoices[size_t(xi)].get();
      // The same match as in the recursive step, here against the top invoice itself.
      if ((x->FStorno > 0 || x->FCorrection) && x->FStornoCode == t->FSerial &&
          x->FStornoDate.year() == t->FIssueDate.year()) {
        AddChild(*top, xi, cancellationText(*x));
        if (x->FSerial != t->FSerial || x->FIssueDate.year() != t->FIssueDate.year()) addCancellations(x);
        // A cancellation is finished at this point and is not looked at again as a cash document.
        continue;
      }
      // The cash document kinds have values above kInvoiceNormal; this test depends on that order.
      if (x->FKind <= kInvoiceNormal) continue;
      const QString ref = x->FReceiptInvoiceCode;
      int refYear = 0, refSerial = 0;
      // The reference text of a cash document is first read as a year and serial and must then
      // agree with the invoice in both.
      const bool byNumber =
          ParseYearSerial(ref, refYear, refSerial) && refYear == t->FIssueDate.year() && refSerial == t->FSerial;
      // Otherwise the reference must equal the invoice's number text exactly. The check for an
      // empty number keeps a document without a reference from being attached to an invoice
      // without a number text.
      if (!byNumber && !(!t->FNumberText.isEmpty() && t->FNumberText == ref)) continue;
      QString text = x->FNumberText;
      // A document without its own number text is named P for a pay-in and K for the others,
      // followed by year and serial.
      if (text.isEmpty())
        text = (x->FKind == kInvoicePayIn ? QStringLiteral("P") : QStringLiteral("K")) +
               YearSerialText(x->FIssueDate.year(), x->FSerial) + (x->FKind == kInvoicePayIn ? QStringLiteral(" [nyugta]") : QStringLiteral(" [kiadási]"));
      AddChild(*top, xi, text);
    }
    FInvoiceModel.Rows().push_back(std::move(top));
  }
  FInvoiceModel.Reset();
}

void TFolyoSzamlakPage::SortInvoiceTree() {
  // Newest first, by number or by issue date; the rows under an invoice keep their order.
  FInvoiceProxy.sort(0, Qt::DescendingOrder);
  // Resetting the model collapses the tree, so it is opened again after each sort and not only
  // after the first build.
  tvInvoices->expandAll();
}

// True when a storno or a correction among the loaded invoices refers to this serial in the year
// of the given date.
bool TFolyoSzamlakPage::IsStornoedOrCorrected(int serial, const QDate& date) const {
  return std::any_of(FInvoices.cbegin(), FInvoices.cend(), [&](const auto& x) {
    return (x->FStorno > 0 || x->FCorrection) && x->FStornoCode == serial && x->FStornoDate.year() == date.year();
  });
}

// The narrower question: a correction does not count here. The payment and cover sheet rules and
// the overdue colour go by this one, while offering a new storno goes by IsStornoedOrCorrected.
bool TFolyoSzamlakPage::IsStornoed(int serial, const QDate& date) const {
  return std::any_of(FInvoices.cbegin(), FInvoices.cend(), [&](const auto& x) {
    return x->FStorno > 0 && x->FStornoCode == serial && x->FStornoDate.year() == date.year();
  });
}

// The first rule that fits decides. With a total of 1000 and 400 paid, an invoice due yesterday is
// red and one due today orange; fully paid it is green whatever the date. A correction of -5000
// with nothing paid is not below its total, so it passes red, green and orange and becomes violet.
QColor TFolyoSzamlakPage::InvoiceColour(const TInvoice& v) const {
  if (v.FStorno > 0 || (v.FKind == kInvoiceNormal && IsStornoedOrCorrected(v.FSerial, v.FIssueDate))) return kGrey;
  if (v.FKind == kInvoicePayIn) return kBlue;
  if (v.FKind == kInvoicePayOut) return kViolet;
  if (v.FDueDate.isValid() && v.FDueDate < QDate::currentDate() && v.FPaidIn < v.FTotal) return kRed;
  if (v.FPaidIn == v.FTotal) return kGreen;
  if (v.FPaidIn > 0) return kOrange;
  if (v.FCorrection) return kViolet;
  return palette().color(QPalette::Text);
}

TInvoice* TFolyoSzamlakPage::InvoiceOf(const QModelIndex& node) const {
  const auto* row = static_cast<const TObjectRow*>(FInvoiceProxy.RowOf(node));
  // An invalid index has no row and gives null, and so does a row whose number lies beyond the
  // loaded invoices. Top rows and child rows are resolved alike.
  return row && row->Index() < int(FInvoices.size()) ? FInvoices[size_t(row->Index())].get() : nullptr;
}

// Null when nothing is selected. The invoice belongs to FInvoices, so the pointer must not be kept
// across tsDataShow or tsDataHide.
TInvoice* TFolyoSzamlakPage::SelectedInvoice() const { return InvoiceOf(tvInvoices->currentIndex()); }

// Finds the invoice by serial, kind and year of issue, since the same serial can occur in another
// year or kind. When nothing matches the selection stays as it was.
void TFolyoSzamlakPage::SelectInvoice(int serial, int kind, const QDate& issueDate) {
  for (int i = 0; i < FInvoiceProxy.rowCount(); ++i) {
    const QModelIndex top = FInvoiceProxy.index(i, 0);
    // The step with -1 tests the top row itself, the following ones its children, so an invoice
    // listed only under another can be found as well.
    for (int j = -1; j < FInvoiceProxy.rowCount(top); ++j) {
      const QModelIndex node = j < 0 ? top : FInvoiceProxy.index(j, 0, top);
      const TInvoice* v = InvoiceOf(node);
      if (v && v->FSerial == serial && v->FKind == kind && v->FIssueDate.year() == issueDate.year()) {
        tvInvoices->setCurrentIndex(node);
        tvInvoices->setFocus();
        FDetailsDirty = true;
        return;
      }
    }
  }
}

// --- details of the selected invoice ---------------------------------------------------------

void TFolyoSzamlakPage::RefreshInvoiceDetails() {
  // Fills the details from the selected invoice and reads its payments and paired numbers from the
  // database, so it is meant to run once per selection and not on each tick.
  TInvoice* v = SelectedInvoice();
  FCurrentInvoice = v;
  ClearInvoiceDetails();
  if (!v) return;
  const QColor text = palette().color(QPalette::WindowText);
  lblClientName->setText(v->FClientName + QStringLiteral(" [ Ügyfél kód: ") + QString::number(v->FPayerId) +
                         QStringLiteral(",PID: ") + QString::number(v->FClientPid) + QStringLiteral(" ]"));
  edClientID->setText(QString::number(v->FPayerId));
  edINVID->setText(QString::number(v->FInvoiceId));
  edInvExtraPayedIn->setText(QString::number(v->FPaidIn));
  edPURendezendo->setText(QString::number(v->FToSettle));
  edPrintCount->setText(QString::number(v->FPrintCount));
  edPayMode->setText(QString::number(v->FPayMode));
  lblClientAddr1->setText(v->FClientAddress1);
  lblClientAddr2->setText(v->FClientAddress2);
  lblSzamlaKelt->setText(Day(v->FIssueDate));
  lblSum->setText(FormatThousands(v->FTotal) + QStringLiteral(" Ft"));
  lblPayedIn->setText(FormatThousands(v->FPaidIn) + QStringLiteral(" Ft"));
  // Cash documents are shown as paid in cash whatever their FPayMode holds.
  lblFizMod->setText(v->FKind != kInvoiceNormal ? QStringLiteral("Készpénz") : PaymentModeName(v->FPayMode));
  // The value picks its name by position, so it is checked against the three names first. For
  // another value the dash from the clearing stays.
  if (v->FEInvoice >= 0 && v->FEInvoice <= 2)
    lblInvMode->setText(QStringList{QStringLiteral("normál"), QStringLiteral("távszámla"), QStringLiteral("e-számla")}[v->FEInvoice]);
  // A zero creation time (the date type's zero day) is no time.
  const bool created = v->FCreationTime.isValid() && v->FCreationTime.date() > QDate(1900, 1, 1);
  lblAdmin->setText(v->FCreator + (created
                                       ? QStringLiteral(" (") + v->FCreationTime.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")) + u')'
                                       : QStringLiteral(" (Ismeretlen)")));
  // These two states depend on the omit mark alone and are set only here. ApplyActionState may
  // switch the first one off but does not switch it on.
  btnSaveOmit->setEnabled(v->FOmit != 1);
  btnSaveOmitBack->setEnabled(v->FOmit == 1);
  const bool stornoed = IsStornoed(v->FSerial, v->FIssueDate);
  if (v->FTotal < 0 && (v->FStorno == 1 || v->FCorrection)) {
    lblSumRemark->setText(v->FCorrection ? QStringLiteral(" (korrekciós számla!)") : QStringLiteral(" (stornó számla!)"));
    SetColour(lblSumRemark, v->FCorrection ? kViolet : kRed);
  } else if (stornoed && v->FKind == kInvoiceNormal) {
    lblSumRemark->setText(QStringLiteral(" (stornózott vagy korrekciózott)"));
    SetColour(lblSumRemark, kRed);
  } else {
    // The text is already empty from the clearing; only the colour of an earlier remark has to go.
    SetColour(lblSumRemark, text);
  }
  lblFizHat->setText(Day(v->FDueDate));
  // Red needs an unpaid invoice past its due day that is neither a storno, stornoed nor taken out
  // of the tracking. With 400 of 1000 paid and the day passed it is red, but if it is omitted it
  // falls through to the orange of a part payment.
  if (v->FDueDate.isValid() && v->FDueDate < QDate::currentDate() && v->FPaidIn < v->FTotal && !stornoed &&
      v->FStorno == 0 && v->FOmit != 1)
    SetColour(lblFizHat, kRed);
  else if (v->FPaidIn > 0 && v->FPaidIn < v->FTotal)
    SetColour(lblFizHat, kOrange);
  else
    SetColour(lblFizHat, text);
  QColor payedColour = text;
  // The order matters: an invoice whose payments equal its total counts as settled first, even
  // when it is a correction, omitted or stornoed. Only what passes all these tests is shown as a
  // debt.
  if (v->FPaidIn == v->FTotal)
    lblPayed->setText(QStringLiteral("IGEN"));
  else if (v->FCorrection)
    lblPayed->setText(QStringLiteral("Korrekciós"));
  else if (v->FOmit == 1)
    lblPayed->setText(QStringLiteral("n/a"));
  else if ((stornoed && v->FKind == kInvoiceNormal) || v->FStorno == 1)
    lblPayed->setText(QStringLiteral("Stornózott"));
  else {
    // With a total of 10000 and 4000 paid the text names 6000 as the debt, in orange. When nothing
    // or a negative sum was paid it is red.
    lblPayed->setText(QStringLiteral("NEM (Tartozás: ") + FormatThousands(v->FTotal - v->FPaidIn) + QStringLiteral(" Ft)"));
    payedColour = v->FPaidIn < 1 ? kRed : kOrange;
  }
  SetColour(lblPayed, payedColour);
  if (v->FLocationId != 0) {
    QStringList numbers;
    // Several items can belong to one contract, so each number is taken once and empty ones are
    // left out, then the list is sorted.
    for (const auto& item : v->FItems)
      if (!item->FContractNumber.isEmpty() && !numbers.contains(item->FContractNumber)) numbers << item->FContractNumber;
    numbers.sort();
    lCtrNr->setText(numbers.join(u','));
  } else {
    lCtrNr->setText(QStringLiteral("szerződéstől független"));
  }
  FillPayments(*v);
  miTavszamlaErtesites->setEnabled(v->FEInvoice == 1);
  TRowList pairs;
  // The model was emptied at the start of this method, so the pairs are simply added; when the
  // read fails the list stays empty.
  if (FHandler.AccountPage().LoadTriplePlayPairs(&pairs, v->FInvoiceId)) {
    for (const auto& p : pairs)
      FTripleModel.Rows().push_back(MakeTextRow({TextAt(p.get(), triple_pair_col::kNumber) + QStringLiteral(" és ") +
                                                 TextAt(p.get(), triple_pair_col::kPairedNumber)}));
    FTripleModel.Reset();
  }
}

// Sets how the three side lists sort, colour and identify their rows. The hooks work on the hidden
// fields behind the cell texts, so they have to keep step with the fill methods that write those
// fields.
void TFolyoSzamlakPage::BuildSideLists() {
  TRowTableModel::THooks payments;
  payments.cellData = [](TMySQLRow* row, int column, int role) -> QVariant {
    if (role == Qt::UserRole && column == 0) return IntAt(row, kPaymentRowId);
    if (role == Qt::ForegroundRole && IntAt(row, kPaymentRowCash) == 1) return QBrush(kGreen);
    return {};
  };
  FPaymentModel.SetHooks(payments);
  TRowTableModel::THooks overpayments;
  overpayments.compare = [](TMySQLRow* a, TMySQLRow* b, int column) {
    // Only the amount column has a numeric key; the others compare by their text.
    return KeyedCompare(a, b, column, column == 1 ? kOverpaymentRowValue : -1);
  };
  overpayments.cellData = [](TMySQLRow* row, int column, int role) -> QVariant {
    if (role == Qt::UserRole && column == 0) return IntAt(row, kOverpaymentRowId);
    if (role == Qt::UserRole && column == 1) return IntAt(row, kOverpaymentRowValue);
    // Green when nothing is left to credit, red while something is.
    if (role == Qt::ForegroundRole) return QBrush(IntAt(row, kOverpaymentRowSettled) == 1 ? kGreen : kRed);
    return {};
  };
  FOverpaymentModel.SetHooks(overpayments);
  TRowTableModel::THooks contracts;
  contracts.compare = [](TMySQLRow* a, TMySQLRow* b, int column) {
    // The billing column sorts by the omit flag, so ascending puts the billed contracts (0) before
    // the omitted ones (1).
    return KeyedCompare(a, b, column, column == 2 ? kContractRowOmitted : -1);
  };
  contracts.cellData = [](TMySQLRow* row, int column, int role) -> QVariant {
    static const QIcon symbols[] = {ContractSymbol(0), ContractSymbol(1), ContractSymbol(2)};
    // This is the row's position in FContracts and not a database id; eventFilter reads it to tell
    // vsContractsPortal which contract was pressed.
    if (role == Qt::UserRole && column == 0) return IntAt(row, kContractRowIndex);
    if (role == Qt::ForegroundRole && column == 3) return QBrush(kBlue);
    if (role != Qt::DecorationRole) return {};
    // The value comes from a text field of the row, so it is limited to the three symbols before
    // it is used as an index.
    if (column == 1) return symbols[qBound(0, IntAt(row, kContractRowSymbol), 2)];
    if (column == 2) return symbols[IntAt(row, kContractRowOmitted) == 1 ? 2 : 0];
    return {};
  };
  FContractModel.SetHooks(contracts);
}

// Keeps the rows as read in FPayments and puts a text row for each into the model, in the same
// order. The list shows the texts; the id and the cash mark go along hidden.
void TFolyoSzamlakPage::FillPayments(const TInvoice& v) {
  namespace pc = invoice_payment_col;
  FPayments.clear();
  if (!FHandler.AccountPage().LoadInvoicePayments(&FPayments, v.FInvoiceId)) FPayments.clear();
  FPaymentModel.Rows().clear();
  for (const auto& p : FPayments) {
    const TMySQLRow* r = p.get();
    // An arrival date in the year 2000 or before is taken as not given, and the payment date is
    // shown in its place.
    const QDate arrival = DateAt(r, pc::kArrival);
    QString comment = TextAt(r, pc::kComment);
    // A payment that came from another one gets that payment's id, padded to eight digits, after
    // its comment.
    if (IntAt(r, pc::kSourcePaymentId) > 0) comment += QStringLiteral(" #") + Pad(IntAt(r, pc::kSourcePaymentId), 8);
    // For a transfer the text naming the source invoice replaces the whole comment, including the
    // id just added.
    if (!TextAt(r, pc::kTransferSourceNumber).isEmpty())
      comment = QStringLiteral("Átvezetés a(z) ") + TextAt(r, pc::kTransferSourceNumber) + QStringLiteral(" számláról");
    const QString user = TextAt(r, pc::kUserName);
    const TMySQLField* booked = FieldAt(r, pc::kBooked);
    const bool cash = IntAt(r, pc::kCash) == 1;
    // The texts follow the order of the list's headers; after the ten visible ones come the id and
    // the cash mark, where PaymentRowField expects them.
    FPaymentModel.Rows().push_back(MakeTextRow(
        {Pad(IntAt(r, pc::kId), 8), Day(arrival.isValid() && arrival.year() > 2000 ? arrival : DateAt(r, pc::kPaymentDate)),
         FormatMoney(MoneyAt(r, pc::kAmount)) + QStringLiteral(" Ft"), comment,
         user.isEmpty() && TextAt(r, pc::kUserFullName).isEmpty()
             ? QString()
             : TextAt(r, pc::kUserFullName) + QStringLiteral(" (") + user + u')',
         TextAt(r, pc::kBankReference),
         DayNumberToDateTime(booked ? booked->AsDateTime() : 0).toString(QStringLiteral("yyyy.MM.dd. HH:mm:ss")),
         TextAt(r, pc::kDocumentNumber), cash ? QStringLiteral("készpénz") : PaymentModeName(IntAt(r, pc::kPayMode)),
         TextAt(r, pc::kCashDesk), QString::number(IntAt(r, pc::kId)), cash ? QStringLiteral("1") : QStringLiteral("0")}));
  }
  FPaymentModel.Reset();
  // Each column is made as wide as its caption or its longest cell. A column that is already wider
  // is left alone, so a width set by the user is not taken back.
  for (int c = 0; c < FPaymentModel.ColumnCount(); ++c) {
    int widest = ColumnTextWidth(FPaymentModel.Columns()[size_t(c)].caption, vstBefizetes);
    for (const auto& row : FPaymentModel.Rows()) widest = qMax(widest, ColumnTextWidth(TextAt(row.get(), c), vstBefizetes));
    if (vstBefizetes->columnWidth(c) < widest) vstBefizetes->setColumnWidth(c, widest);
  }
}

// Gives -1 when no payment is selected, so callers have to test for it before using the id.
int TFolyoSzamlakPage::SelectedPaymentId() const {
  const TMySQLRow* row = FPaymentModel.RowOf(vstBefizetes->currentIndex());
  return row ? IntAt(row, kPaymentRowId) : -1;
}

void TFolyoSzamlakPage::vstBefizetesChange() {
  // Emptied first, so that losing the selection leaves no text of the earlier payment behind.
  meBefizInfo->clear();
  const TMySQLRow* row = FPaymentModel.RowOf(vstBefizetes->currentIndex());
  if (!row) return;
  const int id = IntAt(row, kPaymentRowId);
  // Three levels are written, each indented further: the payment, the overpayments that came from
  // it as value / used, and the payments made out of each overpayment with their invoice. One with
  // a value of 3000 and 1000 used shows both figures, the difference being still open.
  QStringList lines{QStringLiteral("[B] ") + Pad(id, 8) + QStringLiteral("    ") + TextAt(row, 2), QString()};
  TRowList overpayments;
  if (FHandler.AccountPage().LoadPaymentOverpayments(&overpayments, id))
    for (const auto& t : overpayments) {
      namespace to = payment_overpayment_col;
      namespace tb = overpayment_payment_col;
      lines << QStringLiteral("  [T] ") + Pad(IntAt(t.get(), to::kId), 8) + QStringLiteral("    ") +
                   FormatThousands(IntAt(t.get(), to::kValue)) + QStringLiteral(" / ") +
                   FormatThousands(IntAt(t.get(), to::kUsed));
      TRowList paid;
      // One more read for each overpayment. When it fails the overpayment's own line remains and
      // only the lines under it are absent.
      if (FHandler.AccountPage().LoadOverpaymentPayments(&paid, IntAt(t.get(), to::kId)))
        for (const auto& b : paid)
          lines << QStringLiteral("    [B] ") + Pad(IntAt(b.get(), tb::kId), 8) + QStringLiteral("    ") +
                       FormatThousands(IntAt(b.get(), tb::kAmount)) + QStringLiteral(" (") +
                       TextAt(b.get(), tb::kInvoiceNumber) + u')';
    }
  meBefizInfo->setPlainText(lines.join(u'\n'));
}

// Loads the client's overpayments, works out what is left of each and sets FHasCreditable for the
// alarm. A failed read leaves the list empty and the alarm off.
void TFolyoSzamlakPage::FillOverpayments() {
  namespace oc = overpayment_col;
  FOverpaymentModel.Rows().clear();
  FOverpayments.clear();
  FHasCreditable = false;
  if (!FHandler.Overpayments().LoadOverpayments(&FOverpayments, FForm.FSelectedId)) FOverpayments.clear();
  // Stored payout kinds and their display names; a kind that is not listed shows as a space.
  static const QHash<QString, QString> kinds{{QStringLiteral("atutalas"), QStringLiteral("átutalás")},
                                             {QStringLiteral("bizonylat"), QStringLiteral("külső bizonylat")},
                                             {QStringLiteral("atvezetes"), QStringLiteral("LedVIK átvezetés")}};
  for (const auto& o : FOverpayments) {
    const TMySQLRow* r = o.get();
    const int source = IntAt(r, oc::kPaymentId);
    // What can still be credited: 5000 with 2000 used leaves 3000, which raises the alarm and
    // paints the row red. With all 5000 used the rest is 0 and the row counts as settled.
    const int creditable = IntAt(r, oc::kValue) - IntAt(r, oc::kUsed);
    if (creditable > 0) FHasCreditable = true;
    QString name;
    // The source id doubles as a code: 0 is an amount brought over from an earlier system, -2 a
    // payment on a stornoed invoice, and other values name the source invoice. Only a positive id
    // is shown as a payment number further down.
    if (source == 0)
      name = QStringLiteral("Előző rendszerből áthozott túlfizetés");
    else if (source == -2)
      name = QStringLiteral("Stornózott számlához befizetés (") + QString::number(DateAt(r, oc::kSourceDate).year()) + u'/' +
             Pad(IntAt(r, oc::kSourceNumber), 6) + u')';
    else
      name = QStringLiteral("Számla: ") + TextAt(r, oc::kSourceNumberText);
    const int payout = IntAt(r, oc::kPayoutValue);
    const QDate paidOut = DateAt(r, oc::kPayoutDate);
    // Ten visible texts in header order, then the id, the plain value for sorting and the settled
    // mark, as OverpaymentRowField counts them.
    FOverpaymentModel.Rows().push_back(MakeTextRow(
        {name, FormatThousands(IntAt(r, oc::kValue)) + QStringLiteral(" Ft"),
         FormatThousands(creditable) + QStringLiteral(" Ft"), kinds.value(TextAt(r, oc::kPayoutKind), QStringLiteral(" ")),
         payout != 0 ? FormatThousands(payout) + QStringLiteral(" Ft") : QStringLiteral(" "),
         TextAt(r, oc::kPayoutDocument),
         paidOut.isValid() && paidOut > QDate(2000, 1, 1) ? Day(paidOut) : QStringLiteral(" "),
         source > 0 ? QStringLiteral("#") + Pad(source, 8) : QString(), TextAt(r, oc::kSourceNumberText),
         TextAt(r, oc::kPayoutComment), QString::number(IntAt(r, oc::kId)), QString::number(IntAt(r, oc::kValue)),
         creditable <= 0 ? QStringLiteral("1") : QStringLiteral("0")}));
  }
  FOverpaymentModel.Reset();
  SortByFirstColumn(vsTulfiz);
}

void TFolyoSzamlakPage::vsTulfizHeaderClick(int column) { HeaderClick(vsTulfiz, column, {0, 1}); }

// The fourth column holds the same portal text in each row, so it is left out of the sorting ones.
void TFolyoSzamlakPage::vsContractsHeaderClick(int column) { HeaderClick(vsContracts, column, {0, 1, 2}); }

// Loads the client's contracts into FContracts and one text row for each into the model. A failed
// read leaves both empty.
void TFolyoSzamlakPage::FillContracts() {
  FContractModel.Rows().clear();
  FContracts.clear();
  if (!FHandler.ClientData().LoadClientLocations(&FContracts, FForm.FSelectedId)) FContracts.clear();
  for (size_t i = 0; i < FContracts.size(); ++i) {
    const TMySQLRow* c = FContracts[i].get();
    const QString status = TextAt(c, client_location_col::kStatus);
    const bool omitted = IntAt(c, client_location_col::kBillingOmit) == 1;
    // The exact statuses installed and suspend are told apart from those merely containing notice.
    // Here the diamond stands for any remaining status, unlike in the invoice tree, where it means
    // no location.
    const int statusSymbol = status == u"installed" ? 0
                             : status.contains(u"notice") || status == u"suspend" ? 1
                                                                                    : 2;
    // The position i travels with the row because the proxy sorts the list: after a sort the place
    // on the screen no longer says which entry of FContracts is meant.
    FContractModel.Rows().push_back(MakeTextRow({TextAt(c, client_location_col::kContractNumber),
                                                 LocationStatusName(status),
                                                 omitted ? QStringLiteral("nem") : QStringLiteral("igen"),
                                                 QStringLiteral("MEGNYITÁS"), QString::number(i),
                                                 omitted ? QStringLiteral("1") : QStringLiteral("0"),
                                                 QString::number(statusSymbol)}));
  }
  FContractModel.Reset();
  SortByFirstColumn(vsContracts);
}

// Without a main window the rules flag counts as off. When the logs cannot be loaded the list is
// empty.
void TFolyoSzamlakPage::LoadClientLogList() {
  FLogModel.Rows().clear();
  const bool noRules = MainForm() && MainForm()->FNoRules;
  const auto logs = FHandler.LoadClientLogs(FForm.FSelectedId, noRules);
  if (logs)
    for (int i = 0; i < logs->RowCount(); ++i) FLogModel.Rows().push_back(MakeTextRow({FormatClientLogLine(*logs->GetRow(i))}));
  FLogModel.Reset();
}

void TFolyoSzamlakPage::BuildVoipMenu() {
  pmVOIPDetails->clear();
  QStringList tables;
  if (!FHandler.AccountPage().LoadVoipTableNames(tables)) return;
  // Goes from the end of the list, so with names in ascending order the latest months come first.
  // The limit of six counts the entries made, so a table skipped below does not use one up.
  for (int i = tables.size() - 1; i >= 0 && pmVOIPDetails->actions().size() < 6; --i) {
    int year = 0, month = 0;
    ParseYYMM(tables[i].mid(QStringLiteral("voip_cdr_").size()), year, month);
    // Also protects the month names from an index outside the twelve.
    if (year <= 0 || month <= 0 || month > 12) continue;
    QAction* entry = pmVOIPDetails->addAction(QString::number(year) + u' ' + QString::fromUtf8(kMonths[month - 1]));
    // Nine is the length of the voip_cdr_ prefix cut off above: voip_cdr_2304 leaves 2304 as the
    // entry's number, and month 4 takes the fourth name.
    entry->setData(StrToIntDef(tables[i].mid(9), 0));
  }
}

// --- the enabling tick ----------------------------------------------------------------------

void TFolyoSzamlakPage::InvoiceDrawTimer() {
  // Nothing is done while the page is not in view. FDetailsDirty stays set meanwhile, so the
  // refresh happens on the first tick after it is shown.
  if (FForm.PageControl1->currentWidget() != FForm.tsData || !FForm.isVisible()) return;
  if (FDetailsDirty) {
    // Cleared before the refresh, so a change that arrives during it is kept for the next tick.
    FDetailsDirty = false;
    RefreshInvoiceDetails();
  }
  const TInvoice* v = SelectedInvoice();
  TInvoiceActionState& s = FActionState;
  if (!v) {
    s = TInvoiceActionState{};
    ApplyActionState();
    return;
  }
  // Worked out again on each tick and not only for a new selection, so a change in the rights or
  // in the data of miStorno is taken up without one.
  const bool full = InvoicingRightLevel() == 2;
  const bool stornoed = IsStornoed(v->FSerial, v->FIssueDate);
  // A correction is tested before the sign of its total, since it may be positive or negative. It
  // can be paid but not cancelled or credited.
  if (v->FCorrection) {
    s.storno = s.credit = false;
    s.payIn = full;
  } else if (v->FTotal >= 0) {
    // A new storno needs a normal invoice that nothing has cancelled or corrected yet, the full
    // right, and no mark in the data of the menu entry. A total of 0 belongs to this case.
    s.storno = !IsStornoedOrCorrected(v->FSerial, v->FIssueDate) && v->FKind == kInvoiceNormal && full &&
               miStorno->data().toInt() == 0;
    // A support user may credit even where a storno is refused, but only within this case of a
    // total of at least 0.
    s.credit = s.storno || FForm.IsSupportUser();
    // Being stornoed does not by itself stop a pay-in; it is refused when the invoice also carries
    // a storno mark of its own.
    s.payIn = full && v->FKind == kInvoiceNormal && !(stornoed && v->FStorno != 0);
  } else {
    // A storno or credit invoice: decided for this invoice, not left from the
    // one before. It is not cancelled or credited again; its pay-out is
    // booked like that of a correction.
    s.storno = s.credit = false;
    s.payIn = full && v->FKind == kInvoiceNormal;
  }
  s.kpPayIn = s.payIn;
  // A cover sheet is offered for normal invoices that are neither stornos nor stornoed; a
  // correction does not prevent it.
  s.coverSheet = !stornoed && v->FStorno == 0 && v->FKind == kInvoiceNormal;
  s.print = s.comment = s.omit = true;
  s.voip = FHandler.Settings().GetSetting(QStringLiteral("SzolgVoipInvoice")).AsBoolean();
  s.tv = FHandler.Settings().GetSetting(QStringLiteral("SzolgTVInvoice")).AsBoolean();
  ApplyActionState();
}

// Copies the computed state to the controls. FActionState is filled completely beforehand, so the
// controls never show a mixture of two invoices.
void TFolyoSzamlakPage::ApplyActionState() {
  const TInvoiceActionState& s = FActionState;
  SetEnabled(miStorno, s.storno);
  SetEnabled(miJovairo, s.credit);
  SetEnabled(miFedlap, s.coverSheet);
  SetEnabled(btnPrintCopy, s.print);
  SetEnabled(btnPayIn, s.payIn);
  SetEnabled(btnKPPayIn, s.kpPayIn);
  SetEnabled(btnEditComment, s.comment);
  SetEnabled(btnVOIP, s.voip);
  SetEnabled(btnTV, s.tv);
  // Only switches off. Switching on here would undo what RefreshInvoiceDetails decided from the
  // omit mark, within one tick.
  if (!s.omit) SetEnabled(btnSaveOmit, false);
}

void TFolyoSzamlakPage::BroughtColourTick() {
  const int v = edBrought->value();
  // The neutral colour is taken from the page, because the field's own palette still holds the
  // last tint. Negative is reddish, positive greenish, and 0 goes back to neutral.
  const QColor colour = v < 0 ? QColor(0xEE, 0x88, 0x88) : (v > 0 ? QColor(0x88, 0xEE, 0x88) : palette().color(QPalette::Base));
  QPalette p = edBrought->palette();
  if (p.color(QPalette::Base) == colour) return;
  p.setColor(QPalette::Base, colour);
  edBrought->setPalette(p);
}

// --- choices and small actions -----------------------------------------------------------------

void TFolyoSzamlakPage::cbFilterChange() {
  // Written before the reload, because tsDataShow sets the box from the saved value: the other way
  // round it would return to the old choice and load by that.
  WriteUserValue(kForm + QStringLiteral("_InvoiceFilter"), QString::number(cbFilter->currentIndex()));
  tsDataShow();
}

void TFolyoSzamlakPage::cbOrderChange() {
  // The invoices loaded stay the same, so sorting is enough; the compare hook reads the new choice
  // from the box.
  WriteUserValue(kForm + QStringLiteral("_InvoiceOrder"), QString::number(cbOrder->currentIndex()));
  SortInvoiceTree();
  tvInvoices->setFocus();
}

// Only saved. The invoices on the page are loaded by cbFilter, so no reload is needed.
void TFolyoSzamlakPage::cbFolyoszamlaIdoszakChange() {
  WriteUserValue(kForm + QStringLiteral("_InvoiceIdoszak"), QString::number(cbFolyoszamlaIdoszak->currentIndex()));
}

void TFolyoSzamlakPage::btnSaveBroughtClick() {
  int value = 0;
  // The text is read without the spin box's prefix and suffix and must be a whole number;
  // otherwise nothing is saved and the field gets the focus.
  if (!TryStrToInt(edBrought->cleanText().trimmed(), value)) {
    ShowErrorMessage(QStringLiteral("Nem érvényes a megadott nyitó egyenleg!"));
    edBrought->setFocus();
    return;
  }
  // A positive amount gets a longer question, since it will be used to settle invoices. Zero and
  // negative amounts get the plain one.
  const bool yes =
      value > 0 ? AskYesNoLines({QStringLiteral("Biztos benne, hogy rögzíti a pozitív nyitóegyenleget?"),
                                 QStringLiteral("A pozitív egyenleg a LedVIK-ben szereplő számlák *kiegyenlítésére* lesz "
                                                "felhasználva (ha vannak).")})
                : AskYesNo(QStringLiteral("Biztos benne, hogy felrögzíti a nyitóegyenleget?"));
  if (!yes) return;
  if (!FHandler.Overpayments().SetClientBrought(value, FForm.FSelectedId)) {
    ShowErrorMessage(QStringLiteral("Sikertelen volt a művelet."));
    FForm.Log(QStringLiteral("Saving the opening amount failed: ") + FHandler.LastError());
  } else {
    AddAppLog(QStringLiteral("brought saved"), 2);
  }
  btnSaveBrought->setEnabled(false);
  // Reloaded after a failure too, so the field shows the stored amount again and not the one that
  // could not be saved.
  tsDataShow();
}

void TFolyoSzamlakPage::btnEditCommentClick() {
  TInvoice* v = SelectedInvoice();
  if (!v) return;
  // The dialog works on a copy. Cancelling it or a failed save therefore leaves the invoice's
  // comment as it was.
  QString text = v->FComment;
  // FAskComment takes the place of the dialog when it is set. It receives the text to change and
  // returns false to give up.
  const auto ask = FAskComment ? FAskComment : [this](QString& t) {
    TCommentForm dialog(TCommentUse::Invoice, &FForm);
    dialog.meComment->setPlainText(t);
    if (dialog.exec() != QDialog::Accepted) return false;
    t = dialog.meComment->toPlainText();
    return true;
  };
  if (!ask(text)) return;
  if (!FHandler.Receivables().SetInvoiceComment(v->FInvoiceId, text)) {
    ShowErrorMessage(QStringLiteral("Sikertelen volt a művelet."));
    return;
  }
  v->FComment = text;  // the node's tooltip
}

// Takes the selected invoice out of the account tracking or puts it back. Both directions ask
// first and then offer the comment for editing.
void TFolyoSzamlakPage::btnSaveOmitClick(bool omit) {
  TInvoice* v = SelectedInvoice();
  if (!v) return;
  const QString number = YearSerialText(v->FIssueDate.year(), v->FSerial);
  const QString question = omit ? QStringLiteral("Biztos benne, hogy a ") + number +
                                      QStringLiteral(" számú számlát kiveszi a folyószámla követésből?")
                                : QStringLiteral("Biztos benne, hogy a ") + number +
                                      QStringLiteral(" számú számla kivezetését visszavonja?");
  if (!AskYesNo(question)) return;
  // Its outcome is not looked at: a cancelled comment does not stop the change of the mark. It
  // does not reload the page either, so v is still valid in the next step.
  btnEditCommentClick();
  if (!FHandler.AccountPage().SetInvoiceOmit(v->FInvoiceId, omit))
    ShowErrorMessage(QStringLiteral("Sikertelen volt a művelet."));
  // Builds the tree and both buttons anew from what is stored, whether or not the change
  // succeeded. v no longer exists after this.
  tsDataShow();
}

// The digest of time, location id and random text joined by hyphens, the time to the second. For
// location 42 the input is the time, then -42-, then the random part.
QString TFolyoSzamlakPage::PortalHash(const QDateTime& moment, int locationId, const QString& random) {
  return MD5Print(MD5String(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'-' + QString::number(locationId) +
                            u'-' + random));
}

void TFolyoSzamlakPage::vsContractsPortal(int contractRow) {
  // The number comes from the list's row data, so it is checked against the loaded contracts
  // before it is used.
  if (contractRow < 0 || contractRow >= int(FContracts.size())) return;
  const TMySQLRow* c = FContracts[size_t(contractRow)].get();
  if (!AskYesNo(QStringLiteral("Biztosan be akar lépni az ügyfélkapuba a(z) ") +
                TextAt(c, client_location_col::kContractNumber) +
                QStringLiteral(" szerződés adataival?")))
    return;
  // Taken once, so the time inside the hash and the time stored with it are the same.
  const QDateTime now = FNow();
  // The random part comes from the system's secure source (RandomPassword).
  const int location = IntAt(c, client_location_col::kLocationId);
  const QString hash = PortalHash(now, location, RandomPassword(10));
  // Stored before the page is opened, since the address carries only the hash. If it cannot be
  // stored the browser is not started.
  if (!FHandler.AccountPage().AddPortalLoginHash(location, now, hash)) {
    ShowErrorMessage(QStringLiteral("Sikertelen volt a művelet."));
    return;
  }
  FOpenUrl(PortalBaseUrl() + QStringLiteral("/index.php?enter2=1&loginhash=") + hash);
}

// The page is opened for the payer of the selected invoice; without a selection the click does
// nothing.
void TFolyoSzamlakPage::btnVOIPClick() {
  if (const TInvoice* v = SelectedInvoice()) FOpenUrl(VoipInvoiceUrl(v->FPayerId));
}

void TFolyoSzamlakPage::btnTVClick() {
  if (const TInvoice* v = SelectedInvoice()) FOpenUrl(TvInvoiceUrl(v->FPayerId));
}

// Watches mouse presses on the contracts list, where the fourth column acts as a link. The events
// of the other watched viewport are just passed on.
bool TFolyoSzamlakPage::eventFilter(QObject* watched, QEvent* event) {
  // The viewport as installed: the destructor deletes the list, whose
  // viewport still has events to send while the list is half destroyed.
  if (watched == FContractsViewport && event->type() == QEvent::MouseButtonPress) {
    // The filter sits on the viewport, so the position is already in the coordinates that indexAt
    // expects. A press beside the rows gives an invalid index.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex node = vsContracts->indexAt(at);
    if (node.isValid() && node.column() == 3)
      vsContractsPortal(node.siblingAtColumn(0).data(Qt::UserRole).toInt());
  }
  // The press is passed on even after the portal was opened, so it still selects the row.
  return QWidget::eventFilter(watched, event);
}

}  // namespace ledvik
