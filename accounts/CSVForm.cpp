/*
 * Loads bank and postal payment files into one list, shows how each payment was matched, and
 * records the listed payments as a group. Each tab is one source: its loader checks the path, has
 * a data class read the file into records, and shows them through FModel. FRows owns the records
 * while the model's rows hold just indexes into it, so the model has to be cleared or refilled
 * whenever FRows changes. btnPayInClick hands FRows to the settlement, reports the outcome and
 * empties the list.
 */
#include "accounts/CSVForm.h"
#include "accounts/CSVFormActions.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "accounts/KintlevosegekForm.h"
#include "core/Basics.h"
#include "core/Codec.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "data/MySQLHandler.h"
#include "data/clients/RestrictionData.h"
#include "data/payments/BankImport.h"
#include "data/payments/CollectionBatches.h"
#include "data/payments/GroupSettlement.h"
#include "ui/FileDialogs.h"
#include "ui/FormObserver.h"
#include "ui/FormPlacement.h"
#include "ui/ListHeader.h"
#include "ui/MainForm.h"
#include "ui/UserValues.h"
#include "ui/RowList.h"

namespace ledvik {

namespace {

const QString kName = QStringLiteral("CSVForm");
const QString kNoFile = QStringLiteral("Nincs megadva állomány!");
const QString kUnreadableFile = QStringLiteral("A fájl nem olvasható: ");
// The application log's kind of the recording's lines.
const QString kOperation = QStringLiteral("operation");
// Does not own the window. The constructor sets it, and closing or destroying the window clears
// it.
TCSVForm* g_csvForm = nullptr;

// The order fixes the column numbers that CellText and Compare switch on, so a new caption in the
// middle means renumbering both.
const QStringList& Captions() {
  static const QStringList captions{QStringLiteral("Számlaszám"),        QStringLiteral("Befizető adatai (CSV)"),
                                    QStringLiteral("Befizető adatai (adatbázis)"), QStringLiteral("Összeg"),
                                    QStringLiteral("Befizetett"),        QStringLiteral("Befizetésre kerül"),
                                    QStringLiteral("Megjegyzés")};
  return captions;
}

QString Forint(int value) { return FormatThousands(value) + QStringLiteral(" Ft"); }

// Bank records show their remark alone. Other records show the balance text and, on a new line,
// the remark; if one of the two is empty the other stands without a line break. TCSVCellDelegate
// splits the text at that break when it paints.
QString RemarkText(const TCSVRecord& row) {
  if (row.FIsBankRecord) return row.FRemark;
  const QString balance = row.GetBalanceText().trimmed();
  if (!balance.isEmpty() && !row.FRemark.isEmpty()) return balance + u'\n' + row.FRemark;
  return balance.isEmpty() ? row.FRemark : balance;
}

QColor Colour(const TRgb& c) { return QColor(c.r, c.g, c.b); }

}  // namespace

TCSVForm* CSVForm() { return g_csvForm; }

// ------------------------------------------------------------- the list model

TCSVListModel::TCSVListModel(TCSVRecordList& rows) : FRows(rows) {
  // The readers and hooks set up here capture this and reach the records through the FRows
  // reference. The model object therefore has to stay where it was built, and the record list has
  // to outlive it.
  TColumnTable columns;
  for (int c = 0; c < int(Captions().size()); ++c)
    columns.push_back({Captions()[c], -1,
                       [this, c](const TMySQLRow& r) {
                         const TCSVRecord* record = RecordOf(&r);
                         return record ? CellText(*record, c) : QString();
                       },
                       TSortKind::Text, 80});
  FTable.SetColumns(std::move(columns));
  TRowTableModel::THooks hooks;
  // Rows whose record cannot be found count as equal, so sorting never reads a missing record.
  hooks.compare = [this](TMySQLRow* a, TMySQLRow* b, int column) {
    const TCSVRecord* x = RecordOf(a);
    const TCSVRecord* y = RecordOf(b);
    return x && y ? Compare(*x, *y, column) : 0;
  };
  // Answers the foreground role alone, with the colour the record works out for itself; for other
  // roles it returns an invalid value. TCSVCellDelegate takes its text colour from here.
  hooks.cellData = [this](TMySQLRow* row, int, int role) -> QVariant {
    const TCSVRecord* record = role == Qt::ForegroundRole ? RecordOf(row) : nullptr;
    return record ? QVariant(Colour(record->GetRowColor())) : QVariant();
  };
  FTable.SetHooks(hooks);
}

// The cast holds because ShowRows puts nothing but TObjectRow into the table. The range check
// turns an index beyond FRows into null, so a table row that has outlived its record shows nothing
// instead of reading past the end.
TCSVRecord* TCSVListModel::RecordOf(const TMySQLRow* row) const {
  const int i = row ? static_cast<const TObjectRow*>(row)->Index() : -1;
  return i >= 0 && i < int(FRows.size()) ? FRows[size_t(i)].get() : nullptr;
}

QString TCSVListModel::CellText(const TCSVRecord& row, int column) {
  switch (column) {
    // A record with a negative invoice id has no single reference to show, so the cell lists the
    // cheque's invoices instead.
    case 0: return row.FInvoiceId < 0 ? row.FChequeInvoices : row.FReference;
    case 1: return row.FPayerText;
    case 2: return row.FClientText;
    case 3: return Forint(row.FInvoiceTotal);
    case 4: return Forint(row.FPaidIn);
    case 5: return Forint(row.FAmount);
    case 6: return RemarkText(row);
    default: return {};
  }
}

// Amounts are compared as numbers, not by the text shown: 900 comes before 1000, while as text "1"
// would come before "9". The helper compares instead of subtracting, so amounts far apart cannot
// overflow.
int TCSVListModel::Compare(const TCSVRecord& a, const TCSVRecord& b, int column) {
  auto numbers = [](int x, int y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (column) {
    case 0: return QString::localeAwareCompare(a.FReference, b.FReference);
    case 1: return QString::localeAwareCompare(a.FPayerText, b.FPayerText);
    case 2: return QString::localeAwareCompare(a.FClientText, b.FClientText);
    case 3: return numbers(a.FInvoiceTotal, b.FInvoiceTotal);
    case 4: return numbers(a.FPaidIn, b.FPaidIn);
    case 5: return numbers(a.FAmount, b.FAmount);
    case 6: return QString::localeAwareCompare(a.GetBalanceText(), b.GetBalanceText());
    default: return 0;
  }
}

// Rebuilds the table with one index row for each record, from 0 to FRows.size() - 1, and then
// sorts the proxy. It has to run after records were added, removed or moved in FRows, since the
// old indexes would point to other records.
void TCSVListModel::ShowRows(int column, bool ascending) {
  FTable.Rows().clear();
  for (size_t i = 0; i < FRows.size(); ++i) FTable.Rows().push_back(std::make_unique<TObjectRow>(int(i)));
  FTable.Reset();
  FProxy.sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Drops the index rows only. The records stay in FRows, which the form clears right afterwards.
void TCSVListModel::Clear() {
  FTable.Rows().clear();
  FTable.Reset();
}

// Announces each row as changed without rebuilding the table. This fits changes inside the
// records; for added or removed records ShowRows is needed.
void TCSVListModel::Repaint() {
  for (int i = 0; i < int(FTable.Rows().size()); ++i) FTable.RowChanged(i);
}

// The shown position goes through the proxy, so it stays right under any sorting.
TCSVRecord* TCSVListModel::RowAt(int viewRow) const { return RecordOf(FProxy.RowOf(FProxy.index(viewRow, 0))); }

// Searches the shown rows one by one, because the sorting decides where a record stands; -1 means
// that the record is not in the list.
int TCSVListModel::ViewRowOf(const TCSVRecord* row) const {
  for (int v = 0; v < FProxy.rowCount(); ++v)
    if (RowAt(v) == row) return v;
  return -1;
}

// Paints the whole cell itself, so that a remark can take several lines. Lines stand 13 pixels
// apart: the third one (k = 2) begins 26 pixels below the top of the cell. Text is neither wrapped
// nor shortened here.
void TCSVCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  painter->fillRect(option.rect, selected ? QColor(166, 202, 240) : option.palette.base().color());
  // The record's colour is kept on a selected row too, so the meaning given in the legend stays
  // visible on the selection background.
  painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
  painter->setFont(option.font);
  const QStringList lines = index.data(Qt::DisplayRole).toString().split(u'\n');
  const int ascent = option.fontMetrics.ascent();
  for (int k = 0; k < lines.size(); ++k)
    painter->drawText(option.rect.left() + 8, option.rect.top() + 13 * k + ascent, lines[k]);
  painter->restore();
}

QSize TCSVCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Every row gets the same height of 70 pixels, which holds five lines at 13 pixels each (65);
  // only the width comes from the base class.
  return {QStyledItemDelegate::sizeHint(option, index).width(), 70};
}

// ------------------------------------------------------------- the frame

TCSVForm::TCSVForm(TMySQLHandler& handler, QWidget* parent) : TAncientNormalForm(kName, parent), FHandler(handler) {
  g_csvForm = this;
  // Has to exist before BuildTabs and BuildMenus, which connect buttons and menu entries to it. It
  // receives the form while the controls are not yet created, so its constructor must not use
  // them.
  FActions = std::make_unique<TCSVFormActions>(*this, FHandler);
  setWindowTitle(QStringLiteral("Csoportos számlakiegyenlítés"));
  setMinimumSize(670, 350);
  resize(1000, 600);
  auto* layout = static_cast<QVBoxLayout*>(this->layout());

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1);
  BuildTabs();
  // The fields take what they need; the list gets the rest of the height.
  PageControl1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  // Every tab's caption whole: the window opens as wide as the tab row (at
  // FormShow), and a narrower window scrolls the tabs instead of cutting the
  // last one.
  PageControl1->setElideMode(Qt::ElideNone);
  PageControl1->setUsesScrollButtons(true);

  vsList = new QTreeView(this);
  vsList->setObjectName(QStringLiteral("vsList"));
  vsList->setModel(FModel.View());
  vsList->setItemDelegate(new TCSVCellDelegate(vsList));
  MakeRowList(vsList);
  vsList->setContextMenuPolicy(Qt::CustomContextMenu);
  vsList->header()->setSectionsClickable(true);
  vsList->header()->setSectionsMovable(true);
  vsList->header()->setSortIndicatorShown(true);
  vsList->setAcceptDrops(true);
  // Drag events of an item view arrive at its viewport, which is why the viewport accepts drops
  // and is the object given to WatchDrops.
  vsList->viewport()->setAcceptDrops(true);
  FActions->WatchDrops(vsList->viewport());
  layout->addWidget(vsList, 1);

  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* bottom = new QHBoxLayout(Panel2);
  lblCount = new QLabel(QStringLiteral("Darabszám: -"), Panel2);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  lCsopKod = new QLabel(QStringLiteral("Csoport: -"), Panel2);
  lCsopKod->setObjectName(QStringLiteral("lCsopKod"));
  btnPayIn = new QPushButton(QStringLiteral("Felismert befizetések rögzítése"), Panel2);
  btnPayIn->setObjectName(QStringLiteral("btnPayIn"));
  btnClose = new QPushButton(QStringLiteral("Bezár"), Panel2);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  bottom->addWidget(lblCount);
  bottom->addSpacing(30);
  bottom->addWidget(lCsopKod);
  bottom->addStretch(1);
  bottom->addWidget(btnPayIn);
  bottom->addWidget(btnClose);
  bottom->setContentsMargins(5, 3, 5, 3);
  layout->addWidget(Panel2);
  BuildMenus();

  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(escape);
  connect(escape, &QAction::triggered, this, &QWidget::close);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  connect(btnPayIn, &QPushButton::clicked, this, &TCSVForm::btnPayInClick);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TCSVForm::PageControl1Change);
  connect(vsList->header(), &QHeaderView::sectionClicked, this, &TCSVForm::vsListHeaderClick);
  connect(vsList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // FPopup is the menu of the source loaded last. It is null before the first load, after a
    // change of tab and for a CSV list, and then no menu opens.
    if (FPopup) FPopup->popup(vsList->viewport()->mapToGlobal(at));
  });

  // Comes after setModel, since the header has no sections to restore until the model supplies its
  // columns.
  RestoreListHeader(ReadUserValue(kName + QStringLiteral("_ListHeader")));
  FInitialDir = ReadUserValue(kName + QStringLiteral("_CSVLoadInitialDir"));
  {
    // Without the blocker, restoring the tab would run PageControl1Change in the middle of
    // construction; ResetRows below does the needed reset once.
    const QSignalBlocker quiet(PageControl1);
    // The stored number may be missing or out of range: unreadable text gives 0, and "9" with five
    // tabs gives 4.
    PageControl1->setCurrentIndex(std::clamp(StrToIntDef(ReadUserValue(kName + QStringLiteral("_ActivePageIndex")), 0),
                                             0, PageControl1->count() - 1));
  }
  ResetRows();
}

TCSVForm::~TCSVForm() {
  // Only the window's own entry is cleared, since a newer window may already stand in it.
  if (g_csvForm == this) g_csvForm = nullptr;
  // The view reads the model, a member that goes before the children.
  delete vsList;
}

// Builds one line for each entry: a coloured square and the caption in the same colour. The box
// has no parent yet; it gets one when BuildTabs adds it to a page's layout.
QGroupBox* TCSVForm::Legend(const QList<QPair<QRgb, QString>>& entries) {
  auto* box = new QGroupBox(QStringLiteral("   Jelmagyarázat"));
  auto* grid = new QGridLayout(box);
  int r = 0;
  for (const auto& [colour, caption] : entries) {
    auto* square = new QLabel(box);
    square->setFixedSize(14, 14);
    square->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(QColor(colour).name()));
    auto* text = new QLabel(caption, box);
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, QColor(colour));
    text->setPalette(p);
    // A row as high as its text, not as the square: the accents stay whole.
    text->setMinimumHeight(text->sizeHint().height() + 2);
    grid->addWidget(square, r, 0);
    grid->addWidget(text, r, 1);
    ++r;
  }
  // r is now the number of entries, so the empty row after the last one takes the spare height.
  // With three entries in rows 0 to 2, row 3 stretches and the entries stay together at the top.
  grid->setRowStretch(r, 1);
  return box;
}

namespace {
// Puts the widgets side by side and takes them over as children, so they are destroyed with the
// row. With a null parent the row itself is owned once it is added to a layout that sits on a
// widget.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
  auto* w = new QWidget(parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* x : widgets) {
    x->setParent(w);
    l->addWidget(x);
  }
  l->addStretch(1);
  return w;
}
// Returns the widget with its own type, so it can be created, named and stored in one expression.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}
QLineEdit* PathField(const char* name) {
  auto* e = Named(new QLineEdit, name);
  e->setMinimumWidth(420);
  return e;
}
// These colours serve the legend only. The rows take theirs from GetRowColor, so a changed colour
// has to be changed in both places to keep the legend true.
const QRgb kBlack = qRgb(0, 0, 0), kBlueC = qRgb(0, 0, 255), kRedC = qRgb(255, 0, 0), kOrange = qRgb(204, 119, 0),
           kCopper = qRgb(222, 117, 33), kPurpleC = qRgb(136, 0, 136), kSilverC = qRgb(192, 192, 192);
}  // namespace

// The order of the tabs matters: FormClose stores the index of the open one, and btnPayInClick
// compares that index with kSourcePek. A tab inserted before another shifts both meanings.
void TCSVForm::BuildTabs() {
  const QString normal = QStringLiteral("Normál befizetés"), partial = QStringLiteral("A befiz. nem fedezi a teljes tartozást");
  auto tab = [this](const char* name, const QString& caption, QWidget* left, QGroupBox* legend) {
    auto* page = Named(new QWidget, name);
    auto* l = new QHBoxLayout(page);
    l->addWidget(left, 1);
    l->addWidget(legend);
    PageControl1->addTab(page, caption);
  };
  auto column = [](std::initializer_list<QWidget*> rows) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    for (QWidget* r : rows) l->addWidget(r);
    l->addStretch(1);
    return w;
  };
  auto spin = [](const char* name, int value) {
    auto* s = Named(new QSpinBox, name);
    s->setRange(1, 99);
    s->setValue(value);
    return s;
  };

  // CSV
  edCSVFile = PathField("edCSVFile");
  btnBrowse = Named(new QToolButton, "btnBrowse");
  btnBrowse->setText(QStringLiteral("..."));
  btnOpen = Named(new QPushButton(QStringLiteral("Megnyitás")), "btnOpen");
  edBefizAzonPos = spin("edBefizAzonPos", 1);
  edBefizNevPos = spin("edBefizNevPos", 2);
  edBefizCimPos = spin("edBefizCimPos", 3);
  edBefizSumPos = spin("edBefizSumPos", 6);
  auto* positions = new QWidget;
  auto* pg = new QGridLayout(positions);
  pg->addWidget(new QLabel(QStringLiteral("Oszlop pozíciók:")), 0, 0, 1, 2);
  const QList<QPair<QString, QSpinBox*>> spins{{QStringLiteral("Befizető azonosító:"), edBefizAzonPos},
                                               {QStringLiteral("Befizető neve:"), edBefizNevPos},
                                               {QStringLiteral("Befizető ir.sz.:"), edBefizCimPos},
                                               {QStringLiteral("Befizetett összeg:"), edBefizSumPos}};
  for (int i = 0; i < spins.size(); ++i) {
    // Two pairs go into each grid row, below the heading in row 0. For i = 3 the row is 1 + 3 / 2
    // = 2, the label stands in column 2 and the field in column 3.
    pg->addWidget(new QLabel(spins[i].first), 1 + i / 2, (i % 2) * 2);
    pg->addWidget(spins[i].second, 1 + i / 2, (i % 2) * 2 + 1);
  }
  auto* note = new QLabel(QStringLiteral("A befizető címének VÁROS és UTCA mezőit a \"Befizető ir. sz.\" mező után "
                                         "következő első és második mezőben keresi a program!"));
  note->setWordWrap(true);
  tab("TabSheet1", QStringLiteral(".CSV állomány feldolgozása"),
      column({Row(nullptr, {edCSVFile, btnBrowse, btnOpen}), positions, note}),
      Legend({{kBlack, normal}, {kBlueC, partial}, {kRedC, QStringLiteral("Teljes túlfizetés fog keletkezni")}}));

  // PEK
  edOC31 = PathField("edOC31");
  btnBrowseOC31 = Named(new QPushButton(QStringLiteral("Kötegelt fájl megnyitása...")), "btnBrowseOC31");
  btnBrowseOC31->setToolTip(QStringLiteral("Több befizetést tartalmazó CHQ/UJF/TXT állomány kiválasztása"));
  SpeedButton2 = Named(new QPushButton(QStringLiteral("Mappa kiválasztása...")), "SpeedButton2");
  SpeedButton2->setToolTip(QStringLiteral("1-1 befizetést tartalmazó TXT fájlok mappájának kiválasztása"));
  dtpBeerkezett = Named(new QDateEdit, "dtpBeerkezett");
  dtpBeerkezett->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
  // DateZero stands for "not given": ChoosePekSource sets it and btnPayInClick refuses it when the
  // date is required. The minimum has to allow it, as the control keeps its date within its range.
  dtpBeerkezett->setMinimumDate(DateZero());
  dtpBeerkezett->setCalendarPopup(true);
  dtpBeerkezett->setDate(QDate::currentDate());
  edBizonylatszam = Named(new QLineEdit, "edBizonylatszam");
  edBizonylatszam->setMaxLength(20);
  chkIgnoreOverPay =
      Named(new QCheckBox(QStringLiteral("Túlfizetésként szereplő befizetések figyelmen kívül hagyása")), "chkIgnoreOverPay");
  chkIgnoreOverPay->setChecked(true);
  btnTestCHQ = Named(new QPushButton(QStringLiteral("Teszt CHQ fájl generálása")), "btnTestCHQ");
  tab("TabSheet2", QStringLiteral("Postai csekkes értesítők - PEK (.CHQ/.UJF/.TXT)"),
      column({Row(nullptr, {edOC31, btnBrowseOC31, SpeedButton2}),
              Row(nullptr, {new QLabel(QStringLiteral("Számlára beérkezés ideje:")), dtpBeerkezett,
                            new QLabel(QStringLiteral("Bizonylatszám:")), edBizonylatszam}),
              chkIgnoreOverPay, Row(nullptr, {btnTestCHQ})}),
      Legend({{kBlack, normal}, {kBlueC, partial}, {kCopper, QStringLiteral("Túlfizetés fog keletkezni")}}));

  // CIB
  edRTF = PathField("edRTF");
  btnBrowseRTF = Named(new QToolButton, "btnBrowseRTF");
  btnBrowseRTF->setText(QStringLiteral("..."));
  btnOpenRTF = Named(new QPushButton(QStringLiteral("Megnyitás/újranyitás")), "btnOpenRTF");
  btnOpenRTF->setToolTip(
      QStringLiteral("Lista frissítése, már befizetett rekordok eltüntetése, összerendelések mutatása"));
  btnTestCIB = Named(new QPushButton(QStringLiteral("Teszt RTF fájl generálása")), "btnTestCIB");
  tab("TabSheet3", QStringLiteral("Átutalásos befizetések (CIB,  .TXT/.RTF)"),
      column({Row(nullptr, {edRTF, btnBrowseRTF, btnOpenRTF}), Row(nullptr, {btnTestCIB})}),
      Legend({{kBlack, normal}, {kBlueC, partial}, {kRedC, QStringLiteral("A rendszer nem talált számlát")}}));

  // direct-debit answer
  edElektra = PathField("edElektra");
  btnBrowseElektra = Named(new QToolButton, "btnBrowseElektra");
  btnBrowseElektra->setText(QStringLiteral("..."));
  btnOpenElektra = Named(new QPushButton(QStringLiteral("Megnyitás/újranyitás")), "btnOpenElektra");
  btnTestElektra = Named(new QPushButton(QStringLiteral("Teszt DAT fájl generálása")), "btnTestElektra");
  btnExportDETSTA = Named(new QPushButton(QStringLiteral("Lista nyomtatás")), "btnExportDETSTA");
  tab("TabSheet4", QStringLiteral("Csoportos beszedés (Electra)"),
      column({Row(nullptr, {edElektra, btnBrowseElektra, btnOpenElektra}), Row(nullptr, {btnTestElektra, btnExportDETSTA})}),
      Legend({{kBlack, QStringLiteral("Sikeres beszedés")},
              {kBlueC, QStringLiteral("Nem érkezett válasz")},
              {kRedC, QStringLiteral("Sikertelen beszedés")},
              {kOrange, QStringLiteral("Túlfizetés")},
              {kPurpleC, QStringLiteral("Nem található ügyfél a rekordhoz")},
              {kSilverC, QStringLiteral("Korábban már feldolgozott")}}));

  // statements
  edElektraSTM = PathField("edElektraSTM");
  SpeedButton1 = Named(new QToolButton, "SpeedButton1");
  SpeedButton1->setText(QStringLiteral("..."));
  btnOpenElektraSTM = Named(new QPushButton(QStringLiteral("Megnyitás/újranyitás")), "btnOpenElektraSTM");
  edBizonylatSzam2 = Named(new QLineEdit, "edBizonylatSzam2");
  edBizonylatSzam2->setMaxLength(20);
  btnTestSTM = Named(new QPushButton(QStringLiteral("Teszt STM fájl generálása")), "btnTestSTM");
  tab("TabSheet5", QStringLiteral("Átutalásos befizetések (Electra, .STM, .DAT, .HIS)"),
      column({Row(nullptr, {edElektraSTM, SpeedButton1, btnOpenElektraSTM}),
              Row(nullptr, {new QLabel(QStringLiteral("Bizonylatszám:")), edBizonylatSzam2}), Row(nullptr, {btnTestSTM})}),
      Legend({{kBlack, QStringLiteral("Befizetéshez talált számlát")},
              {kBlueC, QStringLiteral("Befizetés értéke eltér a számla fennálló tartozásától")},
              {kRedC, QStringLiteral("Ügyfelet sem talált")},
              {kOrange, QStringLiteral("Ügyfelet talált, de számlát nem")}}));

  connect(btnOpen, &QPushButton::clicked, this, &TCSVForm::btnOpenClick);
  connect(btnOpenRTF, &QPushButton::clicked, this, &TCSVForm::btnOpenRTFClick);
  connect(btnOpenElektra, &QPushButton::clicked, this, &TCSVForm::btnOpenElektraClick);
  connect(btnOpenElektraSTM, &QPushButton::clicked, this, &TCSVForm::btnOpenElektraSTMClick);
  // The browse buttons pass along the loader that runs after a file was chosen, while the open
  // buttons run the same loader on the path already in the field. The postal tab has no open
  // button; both of its choosers load at once.
  connect(btnBrowse, &QToolButton::clicked, this, [this] {
    Browse(edCSVFile, QStringLiteral("CSV fájlok (*.csv);;Minden fájl (*)"), QStringLiteral("CSV állomány kiválasztása"),
           &TCSVForm::btnOpenClick);
  });
  connect(btnBrowseOC31, &QPushButton::clicked, this, [this] {
    Browse(edOC31,
           QStringLiteral("CHQ/UJF/TXT/PEK/DAT fájlok (*.chq *.ujf *.txt *.pek *.dat);;Minden fájl (*)"),
           QStringLiteral("CHQ/UJF/TXT/PEK/DAT állomány kiválasztása"), &TCSVForm::LoadPekFiles);
  });
  connect(SpeedButton2, &QPushButton::clicked, this, &TCSVForm::BrowsePekFolder);
  connect(btnBrowseRTF, &QToolButton::clicked, this, [this] {
    Browse(edRTF, QStringLiteral("TXT/RTF fájlok (*.txt *.rtf);;Minden fájl (*)"),
           QStringLiteral("CIB TXT/RTF export állomány kiválasztása"), &TCSVForm::btnOpenRTFClick);
  });
  connect(btnBrowseElektra, &QToolButton::clicked, this, [this] {
    Browse(edElektra, QStringLiteral("TXT/DAT/DET/142 fájlok (*.txt *.dat *.det *.142);;Minden fájl (*)"),
           QStringLiteral("Electra TXT/DAT/DET/142 export állomány kiválasztása"), &TCSVForm::btnOpenElektraClick);
  });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] {
    Browse(edElektraSTM, QStringLiteral("STM/DAT fájlok (*.stm *.dat *.his);;Minden fájl (*)"),
           QStringLiteral("Electra/ERSTE átutalás export állomány kiválasztása (STM, DAT, HIS)"),
           &TCSVForm::btnOpenElektraSTMClick);
  });
  // The receiver is the helper object and not the form, so these slots run on FActions.
  connect(btnTestCHQ, &QPushButton::clicked, FActions.get(), &TCSVFormActions::btnTestCHQClick);
  connect(btnTestCIB, &QPushButton::clicked, FActions.get(), &TCSVFormActions::btnTestCIBClick);
  connect(btnTestElektra, &QPushButton::clicked, FActions.get(), &TCSVFormActions::btnTestElektraClick);
  connect(btnTestSTM, &QPushButton::clicked, FActions.get(), &TCSVFormActions::btnTestSTMClick);
  connect(btnExportDETSTA, &QPushButton::clicked, FActions.get(), &TCSVFormActions::btnExportDETSTAClick);
}

// Builds the menus without showing any of them. The loaders pick one through FPopup: the CIB and
// the Electra statement loaders share pmCIB, the direct-debit answers use pmElektra and the postal
// files pmOC31.
void TCSVForm::BuildMenus() {
  TCSVFormActions* actions = FActions.get();
  pmCIB = new QMenu(this);
  pmCIB->setObjectName(QStringLiteral("pmCIB"));
  QAction* a = pmCIB->addAction(QStringLiteral("Számla kiválasztása kézzel..."), actions,
                                &TCSVFormActions::miSelectInvoiceClick);
  a->setObjectName(QStringLiteral("miSelectInvoice"));
  a = pmCIB->addAction(QStringLiteral("A megtalált számla nem megfelelő..."), actions,
                       &TCSVFormActions::miInvalidInvoiceClick);
  a->setObjectName(QStringLiteral("miInvalidInvoice"));
  a = pmCIB->addAction(QStringLiteral("Bankszámlaszám beállítása ügyfélnek..."), actions,
                       &TCSVFormActions::miSetBankAccountClick);
  a->setObjectName(QStringLiteral("miSetBankAccount"));
  pmCIB->addSeparator();
  a = pmCIB->addAction(QStringLiteral("Befizetés figyelmen kívül hagyása..."), actions,
                       &TCSVFormActions::miIgnoreClick);
  a->setObjectName(QStringLiteral("miIgnore"));

  pmElektra = new QMenu(this);
  pmElektra->setObjectName(QStringLiteral("pmElektra"));
  a = pmElektra->addAction(QStringLiteral("Piros (sikertelen) megbízások feladása újból..."), actions,
                           &TCSVFormActions::miElektraUjrafeladasClick);
  a->setObjectName(QStringLiteral("miElektraUjrafeladas"));

  pmOC31 = new QMenu(this);
  pmOC31->setObjectName(QStringLiteral("pmOC31"));
  a = pmOC31->addAction(QStringLiteral("Lista export..."), actions, &TCSVFormActions::pmOC31ExportClick);
  a->setObjectName(QStringLiteral("pmOC31Export"));
}

void TCSVForm::FormShow() {
  TAncientNormalForm::FormShow();
  // Without a placement of the operator's the window opens as wide as its tab
  // row, as far as the work area allows.
  if (ReadUserValue(FormDescriptorKey(this)).isEmpty()) {
    QWidget* placed = PlacementWidget(this);
    // The placed widget may be wider than this form, and that difference is added. With a tab row
    // of 1100, a form of 1000 and a placed widget of 1016 the need is 1100 + 24 + 16 = 1140, so
    // the widget grows from 1016 to 1140.
    const int need = PageControl1->tabBar()->sizeHint().width() + 24 + (placed->width() - width());
    if (placed->width() < need) {
      placed->resize(need, placed->height());
      ClampToWorkArea(placed);
    }
  }
  // Decided here and not in the constructor, because FDebugMode is assigned only after the form
  // has been built.
  for (QPushButton* b : {btnTestCHQ, btnTestCIB, btnTestElektra, btnTestSTM}) b->setVisible(FDebugMode);
}

void TCSVForm::FormClose() {
  TAncientNormalForm::FormClose();
  // The tab, the header and the folder are stored under the keys from which the constructor reads
  // them, so the next window starts with the same ones.
  WriteUserValue(kName + QStringLiteral("_ActivePageIndex"), QString::number(PageControl1->currentIndex()));
  WriteUserValue(kName + QStringLiteral("_ListHeader"), ListHeaderText());
  WriteUserValue(kName + QStringLiteral("_CSVLoadInitialDir"), FInitialDir);
  // From here on CSVForm() returns null, even if the object itself lives a little longer.
  if (g_csvForm == this) g_csvForm = nullptr;
  // The index rows go before the records they point to. Payments loaded but not recorded are
  // dropped with them.
  FModel.Clear();
  FRows.clear();
}

QString TCSVForm::ListHeaderText() const { return TListHeader(vsList->header()).Text(); }

// Text that the header refuses with an exception is logged and the window still opens with the
// header as it is. The form's sort column and direction are then read back from the header, so
// both agree.
void TCSVForm::RestoreListHeader(const QString& text) {
  try {
    TListHeader(vsList->header()).ApplyText(text);
  } catch (const std::exception& e) {
    Log(QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what()));
  }
  // A header without a sort column gives a negative section, which becomes 0. A section past the
  // last column also falls back to 0, so sorting always starts on a column that exists.
  FSortColumn = std::max(0, vsList->header()->sortIndicatorSection());
  if (FSortColumn >= FModel.View()->columnCount()) FSortColumn = 0;
  FSortAscending = vsList->header()->sortIndicatorOrder() == Qt::AscendingOrder;
}

QString TCSVForm::CellText(int viewRow, int column) const {
  const TCSVRecord* row = FModel.RowAt(viewRow);
  return row ? TCSVListModel::CellText(*row, column) : QString();
}

void TCSVForm::FocusRow(int viewRow) {
  // Makes the shown row current and selects it over all its columns, replacing any former
  // selection.
  vsList->selectionModel()->setCurrentIndex(FModel.View()->index(viewRow, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TCSVForm::PageControl1Change(int) {
  // What was loaded belongs to the tab it came from: recording it from
  // another tab would book it with that tab's pay mode and fields.
  ResetRows();
  // The menu belonged to the rows just dropped; the next load sets its own.
  FPopup = nullptr;
}

void TCSVForm::vsListHeaderClick(int column) {
  // A second click on the same column turns the direction round, and another column starts
  // ascending: clicks on 3, 3 and 5 give 3 descending if 3 was new at the first click, then 5
  // ascending.
  if (column == FSortColumn)
    FSortAscending = !FSortAscending;
  else {
    FSortColumn = column;
    FSortAscending = true;
  }
  vsList->header()->setSortIndicator(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // With an empty list only the choice is remembered; ShowRows applies it at the next load.
  if (FModel.View()->rowCount() > 0) FModel.ShowRows(FSortColumn, FSortAscending);
}

// Clears the index rows before the records. The counters must go back to 0 before a load because
// the importers receive them by reference, and LoadPekFiles passes the same ones for each file of
// a folder.
void TCSVForm::ResetRows() {
  FModel.Clear();
  FRows.clear();
  FReadCount = FReadTotal = FMatchedCount = FMatchedTotal = 0;
  FGroupId = FBatchNumber = 0;
  UpdateLabels();
}

// Brings the list, the header's indicator and the totals into line with FRows; the loaders call it
// after filling the records.
void TCSVForm::ShowRows() {
  vsList->header()->setSortIndicator(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  FModel.ShowRows(FSortColumn, FSortAscending);
  UpdateLabels();
}

void TCSVForm::UpdateLabels() {
  // Matched figures stand before the ones read: 8 matched out of 10 payments shows "8 / 10", and
  // the sums follow in the same order.
  const QString count = QStringLiteral("Darabszám: ") + QString::number(FMatchedCount) + QStringLiteral(" / ") +
                        QString::number(FReadCount) + QStringLiteral("      Összeg: ") + FormatThousands(FMatchedTotal) +
                        QStringLiteral(" Ft / ") + FormatThousands(FReadTotal) + QStringLiteral(" Ft");
  if (lblCount->text() != count) lblCount->setText(count);
  const QString group = QStringLiteral("Csoport: ") + QString::number(FBatchNumber);
  if (lCsopKod->text() != group) lCsopKod->setText(group);
}

void TCSVForm::Browse(QLineEdit* field, const QString& filter, const QString& title, void (TCSVForm::*load)()) {
  // The starting folder is one for all tabs: a file chosen on one tab sets where the next chooser
  // opens. Cancelling leaves the field, the folder and the loaded list as they were.
  const QString path = ChooseOpenFileName(this, title, FInitialDir, filter);
  if (path.isEmpty()) return;
  FInitialDir = QFileInfo(path).absolutePath();
  // The postal field takes its own way, because its date and document number have to be reset
  // before loading. ChoosePekSource starts the load itself, so the function passed in load is not
  // called for this field.
  if (field == edOC31) return ChoosePekSource(path);
  field->setText(QDir::toNativeSeparators(path));
  (this->*load)();
}

void TCSVForm::ChoosePekSource(const QString& path) {
  edOC31->setText(QDir::toNativeSeparators(path));
  // A new source must not be recorded with the date and document number entered for the former
  // one. When the extra data is required the date becomes "not given", so the operator has to
  // enter it before btnPayInClick goes on; otherwise today is suggested.
  dtpBeerkezett->setDate(FHandler.Settings().GetSetting(QStringLiteral("need_chq_extra_info")).AsBoolean()
                             ? DateZero()
                             : QDate::currentDate());
  edBizonylatszam->clear();
  LoadPekFiles();
}

void TCSVForm::BrowsePekFolder() {
  const QString folder = ChooseExistingDirectory(this, QStringLiteral("TXT-ket tartalmazó mappa kiválasztása"));
  if (folder.isEmpty()) return;
  // The folder goes into the same field as a single file would; LoadPekFiles tells them apart by
  // looking at the disk.
  ChoosePekSource(folder);
}

// The loaders call this before they change anything, so a missing file leaves the former list on
// screen. A folder does not count as a file here, which is why LoadPekFiles tests for a folder
// first.
bool TCSVForm::FileGiven(QLineEdit* field) {
  const QString path = field->text().trimmed();
  if (!path.isEmpty() && QFileInfo(path).isFile()) return true;
  ShowErrorMessage(kNoFile);
  field->setFocus();
  return false;
}

// ------------------------------------------------------------- loading

void TCSVForm::btnOpenClick() {
  if (!FileGiven(edCSVFile)) return;
  // The list of this source has no menu, so the right click is switched off; the other loaders
  // switch it on again.
  vsList->setContextMenuPolicy(Qt::NoContextMenu);
  FPopup = nullptr;
  // Read into a list of its own: when the file has no data or cannot be read, the function returns
  // with the former rows still shown.
  TCSVRecordList rows;
  const QString path = edCSVFile->text().trimmed();
  const TCsvPositions positions{edBefizAzonPos->value(), edBefizNevPos->value(), edBefizCimPos->value(),
                                 edBefizSumPos->value()};
  switch (FHandler.GroupSettlement().ImportPaymentCsv(path, positions, rows)) {
    case TPaymentFileRead::Read: break;
    case TPaymentFileRead::NoData:
      ShowErrorMessage(QStringLiteral("A megadott fájlban nincsenek befizetésre vonatkozó adatok!"));
      return;
    case TPaymentFileRead::Unreadable:
      ShowErrorMessage(kUnreadableFile + path);
      return;
  }
  // Only a successful read gets this far. The old index rows are cleared before FRows is replaced,
  // and ShowRows then builds new ones for the moved records.
  ResetRows();
  FRows = std::move(rows);
  ShowRows();
}

QStringList TCSVForm::ListPekFolder(const QString& folder) const {
  // As the folders these come from match names: without regard to case.
  return QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Unsorted);
}

void TCSVForm::LoadPekFiles() {
  const QString path = edOC31->text().trimmed();
  QStringList files;
  if (!path.isEmpty() && QFileInfo(path).isDir()) {
    // The folder listing holds bare names, so the folder is put in front of each one.
    for (const QString& name : ListPekFolder(path)) files << QDir(path).filePath(name);
    if (files.isEmpty()) {
      ShowErrorMessage(QStringLiteral("Nem található TXT fájl a megadott mappában!"));
      return;
    }
  } else {
    if (!FileGiven(edOC31)) return;
    files << path;
  }
  vsList->setContextMenuPolicy(Qt::CustomContextMenu);
  FPopup = pmOC31;
  // Placed after the checks above: an empty folder or a missing file returns earlier and keeps the
  // former list and its menu.
  ResetRows();
  // All files fill the same FRows and counters. ReadPekFile reports a file it cannot read and the
  // loop goes on, so one bad file does not stop the rest of the folder.
  for (const QString& f : files) ReadPekFile(f);
  if (FRows.empty()) {
    UpdateLabels();
    ShowErrorMessage(QStringLiteral("A megadott fájl(ok)ban nincsenek befizetésre vonatkozó adatok!"));
    return;
  }
  ShowRows();
}

void TCSVForm::ReadPekFile(const QString& path) {
  if (!FHandler.GroupSettlement().ImportPekFile(path, FRows, FMatchedCount, FReadCount, FMatchedTotal, FReadTotal))
    ShowErrorMessage(kUnreadableFile + path);
}

// Warns about lines that could not be read while the readable payments stay in the list. Each one
// is named by its number and the reason, for example "12. sor: " followed by the reason.
void TCSVForm::ReportBadLines(const QList<TBadStatementLine>& lines) {
  if (lines.isEmpty()) return;
  QStringList text{QStringLiteral("Az állomány alábbi sorai nem olvashatók, ezek a befizetések nem kerültek a listába:"),
                   QString()};
  for (const TBadStatementLine& l : lines) text << QString::number(l.lineNumber) + QStringLiteral(". sor: ") + l.reason;
  ShowWarningLines(text);
}

// The common ending of the three statement loaders. A failed read empties the list and shows one
// error; a successful one reports the unreadable lines first and then, if no record came out,
// emptyText. It has to run right after the import, since it reads the outcome the data classes
// keep of their last one.
void TCSVForm::ReportStatementRead(bool ok, const QString& failure, const QString& emptyText) {
  if (!ok) {
    // Not "nothing in the file": what was read could not be checked against the database.
    FModel.Clear();
    FRows.clear();
    UpdateLabels();
    // The importer's own explanation comes first; without one, the loader's sentence is shown
    // together with the handler's last error.
    if (!FHandler.BankImport().FLastImportFailure.isEmpty())
      ShowErrorMessage(FHandler.BankImport().FLastImportFailure);
    else
      ShowErrorLines({failure, FHandler.LastError()});
    return;
  }
  // Both messages can follow one another: a file whose lines are all unreadable gives this warning
  // and then the message about the empty list.
  ReportBadLines(FHandler.BankImport().FLastBadLines);
  if (FRows.empty()) {
    UpdateLabels();
    ShowErrorMessage(emptyText);
  }
}

namespace {
const QString kNoValidStatement =
    QStringLiteral("A megadott fájlban nincsenek befizetésre vonatkozó, érvényes adatok (talán már a fájl fel lett "
                   "dolgozva korábban)!");
const QString kPaymentsUnread =
    QStringLiteral("Az állomány nem dolgozható fel, mert a korábbi befizetések nem olvashatók:");
}

void TCSVForm::btnOpenRTFClick() {
  // Without a file nothing below runs, so the former list and its menu stay.
  if (!FileGiven(edRTF)) return;
  vsList->setContextMenuPolicy(Qt::CustomContextMenu);
  FPopup = pmCIB;
  ResetRows();
  const bool ok = FHandler.BankImport().ImportCibStatement(edRTF->text().trimmed(), FRows, FMatchedCount, FReadCount,
                                              FMatchedTotal, FReadTotal);
  // The list is filled before any message box opens, so the operator sees the rows behind it. If
  // the read failed, ReportStatementRead empties the list again.
  ShowRows();
  ReportStatementRead(ok, kPaymentsUnread, kNoValidStatement);
}

void TCSVForm::btnOpenElektraClick() {
  if (!FileGiven(edElektra)) return;
  vsList->setContextMenuPolicy(Qt::CustomContextMenu);
  FPopup = pmElektra;
  ResetRows();
  QString answerFileId;
  const bool ok =
      FHandler.CollectionBatches().ImportDetstaFile(edElektra->text().trimmed(), FRows, answerFileId, FBatchNumber,
                                                    FMatchedCount, FReadCount, FMatchedTotal, FReadTotal);
  // The group id comes from the first record with a positive batch id; if there is none it keeps
  // the 0 set by ResetRows. The number on the label is a different one, FBatchNumber, filled by
  // the import.
  for (const auto& row : FRows)
    if (row->FBatchId > 0) {
      FGroupId = row->FBatchId;
      break;
    }
  ShowRows();
  ReportStatementRead(ok, QStringLiteral("Az állomány nem dolgozható fel, mert a beszedési köteg nem olvasható:"),
                      QStringLiteral("A megadott fájlban nincsenek érvényes adatok!"));
}

void TCSVForm::btnOpenElektraSTMClick() {
  if (!FileGiven(edElektraSTM)) return;
  vsList->setContextMenuPolicy(Qt::CustomContextMenu);
  FPopup = pmCIB;
  ResetRows();
  const QString path = edElektraSTM->text().trimmed();
  // Only the lower-case extension is the Erste history file.
  const bool ok = QFileInfo(path).suffix() == QStringLiteral("his")
                      ? FHandler.BankImport().ImportErsteHisStatement(path, FRows, FMatchedCount, FReadCount,
                                                                      FMatchedTotal, FReadTotal)
                      : FHandler.BankImport().ImportElectraStatement(path, FRows, FMatchedCount, FReadCount,
                                                                     FMatchedTotal, FReadTotal);
  ShowRows();
  // Checked only after a successful read, because the records of a failed one are about to be
  // dropped.
  if (ok) CheckUniqueIds();
  ReportStatementRead(ok, kPaymentsUnread, kNoValidStatement);
}

// Warns once, at the first empty or repeated code, and looks no further. With the codes A1, A2, A1
// the third record brings the message. The records stay in the list, so the operator decides
// whether to go on.
void TCSVForm::CheckUniqueIds() {
  QSet<QString> seen;
  for (const auto& row : FRows) {
    if (row->FUniqueId.isEmpty() || seen.contains(row->FUniqueId)) {
      ShowErrorMessage(QStringLiteral(
          "A befizetéseket egyedileg azonosító kódokat nem találja a LedVIK az állományban, vagy egy kód többszöri "
          "előfordulását észlelte.\r\nEmiatt előfordulhat, hogy ha újra megnyitja az .STM állományt, akkor már "
          "feldolgozott befizetéseket újra feldolgoz a rendszer."));
      return;
    }
    seen.insert(row->FUniqueId);
  }
}

// ------------------------------------------------------------- recording

void TCSVForm::btnPayInClick() {
  // Message boxes process events, so another click could arrive while the recording runs. The flag
  // and the disabled button hold until the list has been emptied, which keeps the same rows from
  // being handed over twice.
  if (FRecording) return;
  TSystemSettings& settings = FHandler.Settings();
  const bool pek = PageControl1->currentIndex() == kSourcePek;
  // The arrival date and the document number are required on the postal tab only, and only when
  // the setting asks for them. Each check leads the operator to the missing field and returns
  // before the question.
  if (pek && settings.GetSetting(QStringLiteral("need_chq_extra_info")).AsBoolean()) {
    // DateZero is what ChoosePekSource sets for "not given", so it counts as missing although it
    // is a valid date.
    if (!dtpBeerkezett->date().isValid() || dtpBeerkezett->date() <= DateZero()) {
      ShowErrorMessage(QStringLiteral("A befizetések feldolgozásához kötelező megadni a számlára beérkezés idejét!"));
      dtpBeerkezett->setFocus();
      return;
    }
    if (edBizonylatszam->text().trimmed().isEmpty()) {
      ShowErrorMessage(
          QStringLiteral("A befizetések feldolgozásához kötelező megadni a befizetésekre vonatkozó bizonylatszámot!"));
      edBizonylatszam->setFocus();
      return;
    }
  }
  QString question = QStringLiteral("Biztosan be szeretné fizetni a listában található tételeket?");
  // An extra warning in the same question; the operator may still answer yes and record the
  // payments.
  if (AllRowsOverpay(FRows))
    question += QStringLiteral("\r\n\n\rFIGYELEM! A betöltött listában minden befizetés túlfizetést fog eredményezni!");
  if (AskYesNo(question)) {
    FRecording = true;
    btnPayIn->setEnabled(false);
    FHandler.WriteAppLog(QStringLiteral("group payin started"), kOperation);
    TGroupPayInOptions options;
    // The box is on the postal tab; rows of another tab are not held to a box the operator cannot see.
    options.ignoreOverpaying = pek && chkIgnoreOverPay->isChecked();
    // The document number of the statement tab and that of the postal tab go in separate options,
    // and both are passed whichever tab is open.
    options.statementDocumentNumber = edBizonylatSzam2->text().trimmed();
    // Without a real date the option keeps its default value.
    if (dtpBeerkezett->date() > DateZero()) options.chequeArrivalDate = dtpBeerkezett->date();
    options.chequeDocumentNumber = edBizonylatszam->text().trimmed();
    const TGroupPayInResult result = FHandler.GroupSettlement().RecordGroupPayIn(FRows, options);
    // The open account pages and the receivables show what was booked.
    TFormObserver::Obtain()->Notify(TFormUpdateMessage(TFormUpdateMessage::mkReLoadList, TFormUpdateMessage::msNone));
    const QStringList lines = result.Lines();
    // The result lines go to the application log too, between the start and finish entries, so the
    // outcome can still be read after the message box is closed.
    for (const QString& line : lines) FHandler.WriteAppLog(QStringLiteral("group payin: ") + line, kOperation);
    // The plain success message needs both lists to be empty; a single note is enough for the
    // warning with all the lines.
    if (result.failures.empty() && result.notes.isEmpty())
      ShowInfoMessage(QStringLiteral("A tételek befizetésre kerültek!\r\n") + lines.join(QStringLiteral("\r\n")));
    else
      ShowWarningLines(QStringList{QStringLiteral("A rögzítés befejeződött, de nem minden tétel került befizetésre!"),
                                   QString()} +
                       lines);
    FHandler.WriteAppLog(QStringLiteral("group payin finished"), kOperation);
    // The list is emptied even if some payments failed, so that booked rows cannot be recorded
    // again from it. To retry the rest, the operator opens the file again.
    FModel.Clear();
    FRows.clear();
    UpdateLabels();
    btnPayIn->setEnabled(true);
    FRecording = false;
  }
  // Stands outside the question, so the offer is made after a "no" as well.
  OfferRestrictedClients();
}

void TCSVForm::OfferRestrictedClients() {
  // The setting switches the offer off before anything is read from the database.
  if (FHandler.Settings().GetSetting(QStringLiteral("disable_ledvik_notice")).AsBoolean()) return;
  TRowList restricted;
  // A failed read is only logged: the offer is an extra, and by now the recording has already been
  // reported.
  if (!FHandler.RestrictionData().LoadRestrictedLocationsWithoutDebt(&restricted)) {
    Log(QStringLiteral("restricted locations not readable: ") + FHandler.LastError());
    return;
  }
  if (restricted.empty()) return;
  // The question comes first in the condition, and the callback is tested before the call, because
  // calling an empty std::function throws.
  if (AskYesNoLines({QStringLiteral("Vannak olyan ügyfelek, akik korlátozva vannak, ugyanakkor már nem áll fenn "
                                    "tartozásuk."),
                     QString(), QStringLiteral("Kívánja megtekinteni ezen ügyfelek listáját? "),
                     QStringLiteral("(A listából a kiválasztott ügyfelek korlátozását megszüntetheti.)")}) &&
      FShowNotifications)
    FShowNotifications();
}

// ------------------------------------------------------------- registration

void RegisterCSVFormWindow() {
  // A drag started in the receivables list brings this window forward.
  TKintlevosegekForm::SettlementWindowSource() = []() -> QWidget* { return CSVForm(); };
  TMainForm::RegisterWindow(QStringLiteral("miCsoportosKiegyenlites"), [](TMainForm& main, bool) -> QWidget* {
    // Without a database handler no window can be built, as the form keeps a reference to it; null
    // tells the caller that there is none.
    if (!main.FHandler) return nullptr;
    auto* form = new TCSVForm(*main.FHandler);
    // The debug flag and the callbacks are set after construction, so the constructor cannot use
    // them; FormShow reads the flag later.
    form->FDebugMode = main.FDebugMode;
    // These callbacks hold the main window by reference, so it has to outlive the form.
    form->FShowReceivablesForDrag = [&main] { ShowReceivablesForDrag(main); };
    // The partners window, a drag source of clients, comes with its own entry.
    form->FShowPartnersForDrag = [&main] { main.ShowWorkWindow(QStringLiteral("miPartnerek")); };
    form->FShowNotifications = [&main] {
      // The entry may be absent, in which case the request does nothing. Triggering it opens the
      // notifications the same way as a choice from the menu.
      if (QAction* a = main.Entry(QStringLiteral("miErtesitesek"))) a->trigger();
    };
    return form;
  });
}

}  // namespace ledvik
