/*
 * Drives the window in which an operator puts together one invoice, or in incoming mode records or
 * views a supplier's invoice. Choosing a partner fills FClient, starts a blank FWorkingInvoice and
 * loads the contracts; lines then come from the catalogue or the item window. Changed lines redraw
 * the totals, and changed dates or modes recalculate the dates. btnPrintClick checks the input,
 * issues it through FData or records it through RecordIncoming, and clears the window. FIncoming
 * selects the mode and FReadOnly locks the lines. Showing the window resets the fields, so they
 * must be filled after show().
 */
#include "invoicing/InvForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Constants.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/UserSettings.h"
#include "core/db/RowAccess.h"
#include "data/CachedInvoice.h"
#include "data/DocumentFiles.h"
#include "data/Invoice.h"
#include "data/MySQLHandler.h"
#include "data/PartnerDataObject.h"
#include "data/Tetelek.h"
#include "data/clients/PartnerList.h"
#include "data/invoices/IncomingInvoice.h"
#include "data/invoices/IssuedInvoices.h"
#include "invoicing/InvTetelForm.h"
#include "ui/CommentForm.h"
#include "invoicing/PicViewForm.h"
#include "invoicing/EgyediSzamlaOKForm.h"
#include "invoicing/TetelEditForm.h"
#include "invoicing/WidgetNames.h"
#include "platform_ui/report/ReportPreview.h"
#include "customers/CustomersWindows.h"
#include "customers/PartnersForm.h"
#include "ui/DialogButtons.h"
#include "ui/DragObjects.h"
#include "ui/FileDialogs.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/MainForm.h"
#include "ui/ReportPrinting.h"
#include "ui/SendEmailDialog.h"

namespace ledvik {

namespace {

// A QDateEdit cannot be empty, so this day stands for "no date" in the pickers.
const QDate kZeroDate(1899, 12, 30);
const QString kNoPartner = QStringLiteral("nincs ügyfél kiválasztva");
// In incoming mode the panel says how the supplier is picked.
const QString kNoSupplier = QStringLiteral("nincs beszállító kiválasztva");
const QString kPickSupplier = QStringLiteral("Kattintson ide, és a megnyíló listában válassza ki a beszállítót "
                                             "dupla kattintással (vagy vegyen fel újat: \"Új beszállító\")!");
const QString kDropPartner = QStringLiteral("Kattintson, és húzza a partnert erre a fehér területre!");
const QString kTetelMime = QStringLiteral("application/x-ledvik-tetel");
// Data kept on list entries beside their text: the database id, and whether a contract's billing
// is omitted.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kOmittedRole = Qt::UserRole + 2;

// Two lines per contract: the first in bold, the second 13 px lower, an
// entry whose billing is omitted in silver.
class TContractDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Paints the whole entry without the base class, since the two lines differ in font. value(0)
  // and value(1) give an empty string for a missing line, so a text of one line just leaves the
  // lower half blank. Silver is chosen after the selection colour and so replaces that too.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
    const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    painter->save();
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    if (index.data(kOmittedRole).toBool()) text = QColor(192, 192, 192);
    painter->setPen(text);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    const QRect r = option.rect.adjusted(3, 1, -2, 0);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignTop, lines.value(0));
    painter->setFont(option.font);
    painter->drawText(r.adjusted(0, 13, 0, 0), Qt::AlignLeft | Qt::AlignTop, lines.value(1));
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The second line starts 13 px down, so the entry needs room for both: a hint of 24 is raised
    // to 30, while a hint of 36 from a larger font is kept.
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(std::max(s.height(), 30));
    return s;
  }
};

QDateEdit* DatePicker(QWidget* parent, const char* name) {
  auto* d = Named(new QDateEdit(parent), name);
  d->setCalendarPopup(true);
  d->setMinimumDate(kZeroDate);
  d->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
  return d;
}

// Turns the blank day back into an invalid QDate, so the rules that receive it can tell a missing
// date from a real one. SetPickerDate does the reverse.
QDate PickerDate(const QDateEdit* picker) {
  const QDate d = picker->date();
  return d == kZeroDate ? QDate() : d;
}

void SetPickerDate(QDateEdit* picker, const QDate& date) { picker->setDate(date.isValid() ? date : kZeroDate); }

}  // namespace

TInvForm::TInvForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("InvForm"), parent), FHandler(handler), FData(handler) {
  setWindowTitle(QStringLiteral("Egyedi számla kiállítás"));
  // Kept as a function object so that another source can replace it; EnablerTimer calls it. The
  // query reads the keys' present state, so no key event has to reach this window.
  FKeyState = [] { return QGuiApplication::queryKeyboardModifiers(); };
  BuildLayout();
  resize(1000, 640);
}

TInvForm::~TInvForm() = default;

// Makes the widgets first and connects most of their signals at the end, so that filling the lists
// here does not run handlers that need widgets not yet made. The document panel is built too, but
// stays hidden until SetIncomingMode shows it.
void TInvForm::BuildLayout() {
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  layout()->addWidget(splitter);
  auto* left = new QWidget(splitter);
  auto* leftLayout = new QVBoxLayout(left);

  // The partner.
  auto* gbClient = Named(new QGroupBox(QStringLiteral("  Ügyfél  "), left), "gbClient");
  auto* clientGrid = new QGridLayout(gbClient);
  pnlClientSelect = Named(new QFrame(gbClient), "pnlClientSelect");
  pnlClientSelect->setFrameShape(QFrame::StyledPanel);
  pnlClientSelect->setAutoFillBackground(true);
  QPalette white = pnlClientSelect->palette();
  white.setColor(QPalette::Window, Qt::white);
  pnlClientSelect->setPalette(white);
  pnlClientSelect->setToolTip(kDropPartner);
  pnlClientSelect->setAcceptDrops(true);
  pnlClientSelect->setCursor(Qt::PointingHandCursor);
  auto* panelLayout = new QVBoxLayout(pnlClientSelect);
  lClientLine1 = Named(new QLabel(kNoPartner, pnlClientSelect), "lClientLine1");
  QFont bold = lClientLine1->font();
  bold.setBold(true);
  lClientLine1->setFont(bold);
  lClientLine2 = Named(new QLabel(kNoPartner, pnlClientSelect), "lClientLine2");
  panelLayout->addWidget(lClientLine1);
  panelLayout->addWidget(lClientLine2);
  for (QWidget* w : {static_cast<QWidget*>(pnlClientSelect), static_cast<QWidget*>(lClientLine1),
                     static_cast<QWidget*>(lClientLine2)})
    w->installEventFilter(this);
  clientGrid->addWidget(pnlClientSelect, 0, 0, 1, 3);
  clientGrid->addWidget(new QLabel(QStringLiteral("Szerződés:"), gbClient), 1, 0);
  cbContract = Named(new QComboBox(gbClient), "cbContract");
  cbContract->setItemDelegate(new TContractDelegate(cbContract));
  cbContract->setMinimumHeight(34);
  clientGrid->addWidget(cbContract, 1, 1, 1, 2);
  chkNoContract = Named(new QCheckBox(QStringLiteral("Szerződéstől független, egyedi számla"), gbClient), "chkNoContract");
  clientGrid->addWidget(chkNoContract, 2, 1, 1, 2);
  chkKorrekcio = Named(new QCheckBox(QStringLiteral("Korrekciós számla ehhez:"), gbClient), "chkKorrekcio");
  cbKorrekciosSzamla = Named(new QComboBox(gbClient), "cbKorrekciosSzamla");
  btnKorrekciosSzamlaView = NamedButton(gbClient, "btnKorrekciosSzamlaView", QStringLiteral("Számlakép"));
  clientGrid->addWidget(chkKorrekcio, 3, 0);
  clientGrid->addWidget(cbKorrekciosSzamla, 3, 1);
  clientGrid->addWidget(btnKorrekciosSzamlaView, 3, 2);
  chkHideEgyenleg = Named(new QCheckBox(QStringLiteral("Folyószámla egyenleg elrejtése"), gbClient), "chkHideEgyenleg");
  clientGrid->addWidget(chkHideEgyenleg, 4, 1, 1, 2);
  clientGrid->setColumnStretch(1, 1);
  leftLayout->addWidget(gbClient);

  // Dates and modes.
  auto* gbInfo = Named(new QGroupBox(QStringLiteral("  Számlázási információk  "), left), "gbInfo");
  auto* info = new QGridLayout(gbInfo);
  dtpKeltDatum = DatePicker(gbInfo, "dtpKeltDatum");
  dtpTeljesites = DatePicker(gbInfo, "dtpTeljesites");
  dtpFizHat = DatePicker(gbInfo, "dtpFizHat");
  info->addWidget(new QLabel(QStringLiteral("Kiállítás:"), gbInfo), 0, 0);
  info->addWidget(dtpKeltDatum, 0, 1);
  info->addWidget(new QLabel(QStringLiteral("Teljesítés:"), gbInfo), 0, 2);
  info->addWidget(dtpTeljesites, 0, 3);
  info->addWidget(new QLabel(QStringLiteral("Fiz. határidő:"), gbInfo), 0, 4);
  info->addWidget(dtpFizHat, 0, 5);
  cbFizMod = Named(new QComboBox(gbInfo), "cbFizMod");
  cbFizMod->addItems({QStringLiteral("Átutalás"), QStringLiteral("Csekk"), QStringLiteral("Készpénz"),
                      QStringLiteral("Csop. beszedés")});
  info->addWidget(new QLabel(QStringLiteral("Fizetés módja:"), gbInfo), 1, 0);
  info->addWidget(cbFizMod, 1, 1);
  lPeriod = Named(new QLabel(QStringLiteral("Szolg. időszak:"), gbInfo), "lPeriod");
  dtpStart = DatePicker(gbInfo, "dtpStart");
  lArrow = Named(new QLabel(QStringLiteral("--->"), gbInfo), "lArrow");
  dtpFinish = DatePicker(gbInfo, "dtpFinish");
  btnMultiMonth = NamedButton(gbInfo, "btnMultiMonth", QStringLiteral("..."));
  btnMultiMonth->setFlat(true);
  btnMultiMonth->setMaximumWidth(30);
  info->addWidget(lPeriod, 2, 0);
  info->addWidget(dtpStart, 2, 1);
  info->addWidget(lArrow, 2, 2, Qt::AlignCenter);
  info->addWidget(dtpFinish, 2, 3);
  info->addWidget(btnMultiMonth, 2, 4, Qt::AlignLeft);
  cbInvMode = Named(new QComboBox(gbInfo), "cbInvMode");
  cbInvMode->addItems({QStringLiteral("Normál számla"), QStringLiteral("Távszámla"), QStringLiteral("E-számla")});
  lInvMode = Named(new QLabel(QStringLiteral("Számlázás módja:"), gbInfo), "lInvMode");
  info->addWidget(lInvMode, 3, 0);
  info->addWidget(cbInvMode, 3, 1);
  lSzamlaSzam = Named(new QLabel(QStringLiteral("Számla száma:"), gbInfo), "lSzamlaSzam");
  lSzamlaSzam->setAutoFillBackground(true);
  edSzamlaSzam = Named(new QLineEdit(gbInfo), "edSzamlaSzam");
  info->addWidget(lSzamlaSzam, 4, 0);
  info->addWidget(edSzamlaSzam, 4, 1, 1, 2);
  lSzamlaSzam->hide();
  edSzamlaSzam->hide();
  chkFreeDates = Named(new QCheckBox(QStringLiteral("Szabad dátumok"), gbInfo), "chkFreeDates");
  info->addWidget(chkFreeDates, 3, 3);
  leftLayout->addWidget(gbInfo);

  // The invoice's lines.
  auto* gbItems = Named(new QGroupBox(QStringLiteral("  Extra tételek a számlán  "), left), "gbItems");
  auto* items = new QVBoxLayout(gbItems);
  vstInvTetelek = Named(new QTreeWidget(gbItems), "vstInvTetelek");
  vstInvTetelek->setRootIsDecorated(false);
  vstInvTetelek->setHeaderLabels({QStringLiteral("Db"), QStringLiteral("Név"), QStringLiteral("Egységár (nettó)"),
                                  QStringLiteral("Összes ár (nettó)"), QStringLiteral("ÁFA"), QStringLiteral("Megjegyzés")});
  for (const auto& [column, width] : {std::pair{0, 30}, {1, 200}, {2, 100}, {3, 100}, {4, 45}, {5, 175}})
    vstInvTetelek->setColumnWidth(column, width);
  vstInvTetelek->setAcceptDrops(true);
  vstInvTetelek->viewport()->setAcceptDrops(true);
  // Mouse and drop events arrive at the viewport, key and focus events at the tree itself, so
  // eventFilter has to watch both.
  vstInvTetelek->viewport()->installEventFilter(this);
  vstInvTetelek->installEventFilter(this);
  items->addWidget(vstInvTetelek, 1);
  lSum = Named(new QLabel(QStringLiteral("   Össz. nettó: -"), gbItems), "lSum");
  lSumBrutto = Named(new QLabel(QStringLiteral("   Össz. bruttó: -"), gbItems), "lSumBrutto");
  items->addWidget(lSum);
  items->addWidget(lSumBrutto);
  leftLayout->addWidget(gbItems, 1);

  auto* bottom = new QHBoxLayout;
  btnTetelek = NamedButton(left, "btnTetelek", QStringLiteral("Tételek felvétele..."));
  btnClear = NamedButton(left, "btnClear", QStringLiteral("Mezők alaphelyzetbe hozása"));
  btnPrint = NamedButton(left, "btnPrint", QStringLiteral("Számla kiállítása (előnézetbe)"));
  bottom->addWidget(btnTetelek);
  bottom->addWidget(btnClear);
  bottom->addStretch();
  bottom->addWidget(btnPrint);
  bottom->addSpacing(10);
  leftLayout->addLayout(bottom);

  // The catalogue.
  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->addWidget(new QLabel(QStringLiteral("Felvehető szolgáltatások/termékek listája"), right));
  vstTetelek = Named(new QTreeWidget(right), "vstTetelek");
  vstTetelek->setRootIsDecorated(false);
  vstTetelek->setHeaderLabels({QStringLiteral("Név"), QStringLiteral("Egységár")});
  // The name takes what the price leaves of the panel: the price shows whole
  // ("24 990,00 Ft/db") however narrow the panel opens.
  vstTetelek->header()->setStretchLastSection(false);
  vstTetelek->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  vstTetelek->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  vstTetelek->viewport()->installEventFilter(this);
  vstTetelek->installEventFilter(this);
  rightLayout->addWidget(vstTetelek, 1);
  auto* legend = new QHBoxLayout;
  legend->addWidget(new QLabel(QStringLiteral("<span style='color:black'>&#9632;</span> Termék"), right));
  legend->addWidget(new QLabel(QStringLiteral("<span style='color:green'>&#9632;</span> Szolgáltatás"), right));
  legend->addStretch();
  rightLayout->addLayout(legend);
  BuildDocumentPanel(right);
  rightLayout->addWidget(pnlPic, 1);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({700, 330});
  splitter->setObjectName(QStringLiteral("Splitter1"));

  pmMultiMonth = Named(new QMenu(this), "pmMultiMonth");
  // Entries for 2 to 12 months, the last one worded as a year; each passes its own month count to
  // SetMultiMonth.
  for (int m = 2; m <= 12; ++m) {
    QAction* a = pmMultiMonth->addAction(m == 12 ? QStringLiteral("1 éves számla") : QStringLiteral("%1 hónapos számla").arg(m));
    connect(a, &QAction::triggered, this, [this, m] { SetMultiMonth(m); });
  }

  tControlHandler = Named(new QTimer(this), "tControlHandler");
  tControlHandler->setInterval(100);
  tEnabler = Named(new QTimer(this), "tEnabler");
  tEnabler->setInterval(10);
  connect(tControlHandler, &QTimer::timeout, this, [this] { ControlHandlerTimer(); });
  connect(tEnabler, &QTimer::timeout, this, [this] { EnablerTimer(); });
  tControlHandler->start();
  tEnabler->start();

  // The due and performance dates stay locked until free dates are chosen, and the issue date
  // until EnablerTimer opens it.
  for (QDateEdit* d : {dtpTeljesites, dtpFizHat, dtpKeltDatum}) SetPicker(d, false);

  connect(cbContract, &QComboBox::currentIndexChanged, this, [this] { cbContractChange(); });
  // clicked is not sent for setChecked(), so code that changes this box has to call
  // chkNoContractClick itself. chkFreeDates uses toggled, which follows a change made by code as
  // well.
  connect(chkNoContract, &QCheckBox::clicked, this, [this] { chkNoContractClick(); });
  connect(chkFreeDates, &QCheckBox::toggled, this, [this] { chkFreeDatesClick(); });
  connect(chkKorrekcio, &QCheckBox::toggled, this, [this] {
    UpdateTotals();
    RecalcDates();
  });
  connect(cbKorrekciosSzamla, &QComboBox::currentIndexChanged, this, [this] {
    UpdateTotals();
    RecalcDates();
  });
  for (QDateEdit* d : {dtpStart, dtpFinish})
    connect(d, &QDateEdit::dateChanged, this, [this] {
      UpdateTotals();
      RecalcDates();
    });
  for (QDateEdit* d : {dtpKeltDatum, dtpTeljesites})
    connect(d, &QDateEdit::dateChanged, this, [this] { RecalcDates(); });
  connect(cbFizMod, &QComboBox::currentIndexChanged, this, [this] { RecalcDates(); });
  connect(cbInvMode, &QComboBox::currentIndexChanged, this, [this] { RecalcDates(); });
  connect(btnMultiMonth, &QPushButton::clicked, this, [this] { pmMultiMonth->popup(QCursor::pos()); });
  connect(btnKorrekciosSzamlaView, &QPushButton::clicked, this, [this] { btnKorrekciosSzamlaViewClick(); });
  connect(edSzamlaSzam, &QLineEdit::textChanged, this, [this] { edSzamlaSzamChange(); });
  connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnTetelek, &QPushButton::clicked, this, [this] { btnTetelekClick(); });
  connect(vstTetelek, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { AddCatalogueItem(item->data(0, kIdRole).toInt()); });
  connect(vstInvTetelek, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { EditItem(vstInvTetelek->indexOfTopLevelItem(item)); });
}

// ------------------------------------------------------------------ entry points

void TInvForm::SetIncomingFlag(int incoming) { FIncoming = incoming; }

void TInvForm::ShowForClient(int clientId) {
  show();
  raise();
  ChoosePartner(clientId, false);
}

// Starts a new invoice, dated today, from the partner, contract and catalogue items of an issued
// one. Each line is built anew from the present catalogue, so its price is today's and not the old
// invoice's; an id the catalogue lacks is skipped. It stops early when the template or the partner
// cannot be loaded.
void TInvForm::LoadFromInvoice(int invoiceId) {
  show();
  const auto issued = FData.ReadIssuedTemplate(invoiceId);
  if (!issued) {
    ShowErrorMessage(QStringLiteral("A számla adatai nem olvashatók!"));
    return;
  }
  if (!ChoosePartner(issued->clientId, false)) return;
  dtpKeltDatum->setDate(Today());
  if (issued->payMode >= 0 && issued->payMode < cbFizMod->count()) cbFizMod->setCurrentIndex(issued->payMode);
  if (issued->locationId == 0) {
    chkNoContract->setChecked(true);
    chkNoContractClick();
  } else {
    // Choosing the entry runs cbContractChange, which sets FEuPartner. The lines added below are
    // built with that value, so the contract has to be chosen before them.
    for (size_t i = 0; i < FContracts.size(); ++i)
      if (FContracts[i].LocationId == issued->locationId) cbContract->setCurrentIndex(int(i));
  }
  for (int id : issued->catalogueIds) AddCatalogueItem(id);
}

// ------------------------------------------------------------------ incoming mode

void TInvForm::BuildDocumentPanel(QWidget* parent) {
  pnlPic = Named(new QFrame(parent), "pnlPic");
  auto* layout = new QVBoxLayout(pnlPic);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Csatolt képek"), pnlPic));
  lbPic = Named(new QListWidget(pnlPic), "lbPic");
  lbPic->setContextMenuPolicy(Qt::CustomContextMenu);
  lbPic->viewport()->installEventFilter(this);
  layout->addWidget(lbPic, 1);
  pbPic = Named(new QProgressBar(pnlPic), "pbPic");
  // A percentage scale, matching what Progress() writes into the bar.
  pbPic->setRange(0, 100);
  pbPic->setValue(0);
  pbPic->setTextVisible(false);
  pbPic->setMaximumHeight(12);
  layout->addWidget(pbPic);
  pnlPic->hide();

  pmOps = Named(new QMenu(this), "pmOps");
  // The shortcuts work while the list has the focus, so Insert and Delete
  // keep their meaning in the item lists.
  auto entry = [this](const char* name, const QString& text, const QKeySequence& key, std::function<void()> run) {
    QAction* a = pmOps->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context works from the widget that owns the action, so the action is
    // added to the list as well; being in the menu alone would not give the key to lbPic.
    lbPic->addAction(a);
    connect(a, &QAction::triggered, this, std::move(run));
    return a;
  };
  miScan = entry("miScan", QStringLiteral("Új kép szkennelése..."), QKeySequence(Qt::Key_Insert),
                 [this] { ShowPicture(true); });
  miAttach = entry("miAttach", QStringLiteral("Új dokumentum csatolása"), QKeySequence(Qt::CTRL | Qt::Key_Insert),
                   [this] { AttachDocument(); });
  miView = entry("miView", QStringLiteral("Megtekintés/szerkeszés..."), QKeySequence(Qt::Key_Return),
                 [this] { ShowPicture(false); });
  miDownload = entry("miDownload", QStringLiteral("Letöltés..."), QKeySequence(Qt::CTRL | Qt::Key_L),
                     [this] { DownloadDocument(); });
  miPrintDoc = entry("miPrintDoc", QStringLiteral("Nyomtatás"), QKeySequence(Qt::CTRL | Qt::Key_P),
                     [this] { PrintDocument(); });
  miMail = entry("miMail", QStringLiteral("Küldés e-mail-ben..."), QKeySequence(Qt::CTRL | Qt::Key_E),
                 [this] { MailDocument(); });
  miDelete = entry("miDelete", QStringLiteral("Törlés"), QKeySequence(Qt::Key_Delete), [this] { DeleteDocument(); });
  connect(lbPic, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmOps->popup(lbPic->viewport()->mapToGlobal(at)); });
  connect(lbPic, &QListWidget::itemDoubleClicked, this, [this] { lbPicDblClick(); });
}

void TInvForm::SetIncomingMode() {
  // The default dates and the catalogue are loaded just on the change into incoming mode. A
  // repeated call sets up the controls and the pay mode again but leaves the dates alone.
  const bool switching = FIncoming != 1;
  // Emptying and refilling the list changes its current index, and each change would run
  // RecalcDates. The block lasts until the method returns.
  const QSignalBlocker block(cbFizMod);
  cbFizMod->clear();
  cbFizMod->addItems({QStringLiteral("Átutalás"), QStringLiteral("Csekk"), QStringLiteral("Készpénz"),
                      QStringLiteral("Csop. beszedés"), QStringLiteral("Utánvét")});
  const int payMode = FHandler.Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  cbFizMod->setCurrentIndex(payMode >= 0 && payMode < cbFizMod->count() ? payMode : 0);
  // Set before the calls below, which depend on it: RecalcDates does nothing in this mode, and
  // LoadCatalogue leaves the services out.
  FIncoming = 1;
  setWindowTitle(QStringLiteral("Felrögzítés (bejövő számlák)"));
  btnPrint->setText(QStringLiteral("Felrögzítés"));
  for (QWidget* w : {static_cast<QWidget*>(lSzamlaSzam), static_cast<QWidget*>(edSzamlaSzam),
                     static_cast<QWidget*>(pnlPic)})
    w->show();
  for (QWidget* w : {static_cast<QWidget*>(chkKorrekcio), static_cast<QWidget*>(cbKorrekciosSzamla),
                     static_cast<QWidget*>(btnKorrekciosSzamlaView), static_cast<QWidget*>(lInvMode),
                     static_cast<QWidget*>(cbInvMode), static_cast<QWidget*>(chkFreeDates)})
    w->hide();
  ApplyIncomingLayout();
  edSzamlaSzamChange();
  if (switching) {
    ApplyIncomingDefaults();
    LoadCatalogue();
  }
}

void TInvForm::ApplyIncomingLayout() {
  // The box is checked and locked, as lines recorded here belong to no contract.
  // chkNoContractClick runs just when the box was still unchecked: a second run would save the
  // blank period over the real one in FSavedStart and FSavedFinish.
  if (!chkNoContract->isChecked()) {
    chkNoContract->setChecked(true);
    chkNoContractClick();
  }
  chkNoContract->setEnabled(false);
  chkFreeDates->setChecked(true);
  // setChecked() reports only a change, so this direct call opens the two date pickers when the
  // box was checked already.
  chkFreeDatesClick();
  UpdateTotals();
}

void TInvForm::edSzamlaSzamChange() {
  // Colours the label red while the number is not acceptable; typing is not hindered.
  // SetIncomingMode calls this once by itself, so the label is right before the first key is
  // pressed.
  QPalette p = lSzamlaSzam->palette();
  p.setColor(QPalette::Window, IsValidNumberText(edSzamlaSzam->text()) ? palette().color(QPalette::Button) : Qt::red);
  lSzamlaSzam->setPalette(p);
}

void TInvForm::ChooseIncomingRow(const TMySQLRow& row) {
  using namespace incoming_col;
  // ChoosePartner sets the partner's usual pay mode, so the invoice's own mode has to follow it. A
  // mode outside the list leaves the partner's in place.
  ChoosePartner(IntAt(&row, kSupplierId), true);
  const int payMode = IntAt(&row, kPayMode);
  if (payMode >= 0 && payMode < cbFizMod->count()) cbFizMod->setCurrentIndex(payMode);
}

void TInvForm::ShowIncomingInvoice(const TMySQLRow& row) {
  using namespace incoming_col;
  // Opens a recorded invoice for viewing. The order matters: the mode decides which controls exist
  // for the operator, showing resets them, choosing the supplier replaces the working invoice, and
  // only then can the dates, number, lines and documents be filled in.
  if (FIncoming != 1) SetIncomingMode();
  show();  // showing resets the fields: before they are filled
  ChooseIncomingRow(row);
  SetPickerDate(dtpKeltDatum, DateAt(&row, kIssueDate));
  SetPickerDate(dtpFizHat, DateAt(&row, kDueDate));
  SetPickerDate(dtpTeljesites, DateAt(&row, kPerformanceDate));
  edSzamlaSzam->setText(TextAt(&row, kNumber));
  const int id = IntAt(&row, kId);
  LoadIncomingItems(id);
  ListDocuments(id);
  // Set once the fields are filled. It blocks adding, editing and deleting lines and makes the
  // timers keep the buttons and the issue date disabled; without it ControlHandlerTimer would
  // switch btnPrint on again at its next run.
  FReadOnly = 1;
  FIncomingId = id;
  for (QWidget* w : {static_cast<QWidget*>(pnlClientSelect), static_cast<QWidget*>(cbContract),
                     static_cast<QWidget*>(cbFizMod), static_cast<QWidget*>(dtpKeltDatum),
                     static_cast<QWidget*>(dtpFizHat), static_cast<QWidget*>(dtpTeljesites),
                     static_cast<QWidget*>(edSzamlaSzam), static_cast<QWidget*>(btnPrint)})
    w->setEnabled(false);
  chkKorrekcio->hide();
}

void TInvForm::NewIncomingFromTemplate(const TMySQLRow& row) {
  using namespace incoming_col;
  // Takes over the supplier, pay mode and lines of an earlier invoice, but not its number or
  // documents. With a payment term of 8 days, an invoice made on 10 March falls due on 18 March.
  if (FIncoming != 1) SetIncomingMode();
  show();  // showing resets the fields: before they are filled
  ChooseIncomingRow(row);
  const QDate today = Today();
  dtpKeltDatum->setDate(today);
  dtpTeljesites->setDate(today);
  dtpFizHat->setDate(today.addDays(FHandler.Settings().GetSetting(QStringLiteral("SzolgFizHat")).AsInteger()));
  edSzamlaSzam->clear();
  LoadIncomingItems(IntAt(&row, kId));
}

void TInvForm::LoadIncomingItems(int invoiceId) {
  vstInvTetelek->clear();
  NewWorkingInvoice();
  // A failed read may have added some lines already; they are cleared so that a partly read
  // invoice is not taken for the whole one.
  if (!FHandler.IncomingInvoice().LoadIncomingInvoiceItems(*FWorkingInvoice, invoiceId)) {
    FWorkingInvoice->ClearItems();
    ShowErrorMessage(QStringLiteral("A bejövő számla tételei nem olvashatók!"));
  }
  UpdateTotals();
}

// ------------------------------------------------------------------ documents

const TIncomingDocument* TInvForm::Document(int index) const {
  // Gives null for an index outside the list. FDocuments and the rows of lbPic hold the same
  // entries in the same order, and the methods that add, list or delete documents have to change
  // both.
  return index >= 0 && index < DocumentCount() ? FDocuments[size_t(index)].get() : nullptr;
}

int TInvForm::ChosenDocument() const {
  const int row = lbPic->currentRow();
  return row >= 0 && row < DocumentCount() ? row : -1;
}

void TInvForm::AddDocument(std::unique_ptr<TIncomingDocument> document) {
  lbPic->addItem(document->FCaption);
  FDocuments.push_back(std::move(document));
}

// Lists the stored documents of an invoice by caption and ids; their content is fetched when one
// is opened. Each entry is made as a TPicObj whatever its file type, and ShowPicture later tells
// pictures from other files by the stored path. After a failed read both lists are empty.
bool TInvForm::ListDocuments(int invoiceId) {
  lbPic->clear();
  FDocuments.clear();
  TRowList rows;
  if (!FHandler.IncomingInvoice().LoadIncomingInvoiceFiles(&rows, invoiceId)) {
    ShowErrorMessage(QStringLiteral("A számla dokumentumai nem olvashatók!"));
    return false;
  }
  for (const auto& row : rows) {
    auto picture = std::make_unique<TPicObj>();
    picture->FLinkId = IntAt(row.get(), incoming_file_col::kLinkId);
    picture->FInvoiceId = invoiceId;
    picture->FFileId = IntAt(row.get(), incoming_file_col::kFileId);
    picture->FCaption = TextAt(row.get(), incoming_file_col::kComment);
    picture->FInvoiceNumber = TextAt(row.get(), incoming_file_col::kInvoiceNumber);
    AddDocument(std::move(picture));
  }
  return true;
}

TTransferProgress TInvForm::Progress() {
  // The callback may outlive the window during a transfer, so it holds a QPointer that turns null
  // with the bar. A total of 0 is passed over to avoid the division; 512 of 2048 bytes shows 25.
  // The total comes first here, the amount done second.
  QPointer<QProgressBar> bar = pbPic;
  return [bar](qint64 total, qint64 done) {
    if (bar && total > 0) bar->setValue(int(qRound(100.0 * double(done) / double(total))));
  };
}

void TInvForm::lbPicDblClick() { ShowPicture(lbPic->count() == 0); }

// Scans a new picture, or opens the chosen document. A stored picture is downloaded into the
// viewer, and OK there uploads it again under the edited caption; a document of another type
// leaves through the desktop's program or a save dialog. A scan has no existing entry, so one is
// made just after OK.
void TInvForm::ShowPicture(bool scan) {
  const int chosen = ChosenDocument();
  if (!scan && chosen < 0) return ShowWarningMessage(QStringLiteral("Válasszon ki előbb egy képet!"));
  TIncomingDocument* existing = scan ? nullptr : FDocuments[size_t(chosen)].get();
  if (existing) {
    QString path;
    if (!FHandler.IncomingInvoice().GetStoredFilePath(existing->FFileId, path)) {
      ShowErrorMessage(QStringLiteral("A dokumentum adatai nem olvashatók!"));
      return;
    }
    // The type is read from the stored path, as the list entry does not hold it. A suffix that
    // contains "jpg" or "jpeg" goes on to the viewer below.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!extension.contains(QStringLiteral("jpg")) && !extension.contains(QStringLiteral("jpeg"))) {
      // Any other document opens in the desktop's program for its type.
      QByteArray content;
      QString fileName;
      if (!FetchDocument(*existing, content, fileName)) return;
      if (!IsOpenableDocumentType(fileName)) {
        // Only documents go to the desktop; anything else the operator saves.
        DownloadDocument();
        return;
      }
      // An empty folder name means the data folder could not be made; it is tested before the
      // directory and the file are created, so nothing is written to a relative path.
      const QString folder = EnsureDataFolder();
      const QString target = QDir(folder).filePath(QStringLiteral("tmp"));
      if (folder.isEmpty() || !QDir().mkpath(target) ||
          !WriteDocumentFile(QDir(target).filePath(fileName), content)) {
        ShowErrorMessage(QStringLiteral("A dokumentum nem írható ki: ") + QDir(target).filePath(fileName));
        return;
      }
      const QString local = QDir(target).filePath(fileName);
      if (FOpenDocument) FOpenDocument(local);
      else QDesktopServices::openUrl(QUrl::fromLocalFile(local));
      return;
    }
  }
  TPicViewForm view(this);
  view.FScanMode = scan ? 1 : 0;
  if (scan) {
    // Proposes the next number: with two documents in the list the name is "dokumentum3".
    // AttachDocument does the same.
    view.edPic->setText(QStringLiteral("dokumentum") + QString::number(DocumentCount() + 1));
  } else {
    QImage picture;
    const bool read =
        FHandler.IncomingInvoice().DownloadStoredScanToPicture(existing->FFileId, this, Progress(), picture);
    pbPic->setValue(0);
    if (!read) {
      ShowErrorMessage(QStringLiteral("A kép nem tölthető le a szerverről!"));
      return;
    }
    view.SetPicture(picture);
    view.edPic->setText(existing->FCaption);
  }
  // FPicViewRunner, when set, answers in place of the modal dialog.
  const int answer = FPicViewRunner ? FPicViewRunner(view) : view.exec();
  if (answer == QDialog::Accepted) {
    std::unique_ptr<TPicObj> added;
    // Points at the list's own entry or at the new one, so the upload below treats both alike.
    TIncomingDocument* stored = existing;
    if (!stored) {
      added = std::make_unique<TPicObj>();
      added->FInvoiceId = NewDocumentInvoiceId();
      added->FInvoiceNumber = edSzamlaSzam->text();
      stored = added.get();
    }
    // The upload works on a copy, so the listed entry keeps its old caption and ids when it fails.
    // On success the copy is written back, with what the upload may have set in it.
    TPicObj upload;
    static_cast<TIncomingDocument&>(upload) = *stored;
    upload.FCaption = view.edPic->text();
    if (FHandler.IncomingInvoice().UploadIncomingInvoiceScan(upload, view.Bitmap(), Progress(), this)) {
      *stored = upload;
      if (added) AddDocument(std::move(added));
      else lbPic->item(chosen)->setText(stored->FCaption);
      ShowInfoMessage(QStringLiteral("A dokumentum mentve lett!"));
    } else {
      ShowErrorMessage(QStringLiteral("A dokumentum mentése nem sikerült!\r\n") + FHandler.LastError());
    }
  }
  // The transfer leaves the bar at its last value; it goes back to 0 on success, failure and
  // cancel alike.
  pbPic->setValue(0);
}

// Attaches a file from disk in incoming mode. One the viewer can load as a picture may be edited
// there and is stored as a scan; any other readable file is uploaded unchanged as a TFileObj. The
// list gets its entry after a successful upload, so it shows no document that was not stored.
void TInvForm::AttachDocument() {
  if (FIncoming != 1) return;
  const QString key = objectName() + QStringLiteral("_AppendDocFolder");
  const QString folder = ReadUserSettingStr(QStringLiteral("Application"), key, DocumentsFolder());
  const QString path =
      FChooseAttachment ? FChooseAttachment(folder)
                        : ChooseOpenFileName(this, QStringLiteral("Dokumentum csatolása"), folder + u'/',
                                             QStringLiteral("Minden fájl (*.*)"));
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  // Remembered before the file is loaded, so the next choice starts in this folder even if the
  // operator cancels or the upload fails.
  WriteUserSettingStr(QStringLiteral("Application"), key, QFileInfo(path).absolutePath());
  const QString name = QStringLiteral("dokumentum") + QString::number(DocumentCount() + 1);
  TPicViewForm view(this);
  view.edPic->setText(name);
  const TPicViewForm::TLoad loaded = view.LoadFile(path);
  if (loaded == TPicViewForm::TLoad::Unreadable) return;  // the view said why
  bool stored = false;
  if (loaded == TPicViewForm::TLoad::Loaded) {
    if ((FPicViewRunner ? FPicViewRunner(view) : view.exec()) != QDialog::Accepted) return;
    auto picture = std::make_unique<TPicObj>();
    picture->FCaption = view.edPic->text();
    picture->FInvoiceId = NewDocumentInvoiceId();
    picture->FInvoiceNumber = edSzamlaSzam->text();
    stored = FHandler.IncomingInvoice().UploadIncomingInvoiceScan(*picture, view.Bitmap(), Progress(), this);
    if (stored) AddDocument(std::move(picture));
  } else {
    auto file = std::make_unique<TFileObj>();
    file->FCaption = name;
    file->FInvoiceId = NewDocumentInvoiceId();
    file->FInvoiceNumber = edSzamlaSzam->text();
    stored = FHandler.IncomingInvoice().UploadIncomingInvoiceFile(*file, path, Progress(), this);
    if (stored) AddDocument(std::move(file));
  }
  pbPic->setValue(0);
  if (stored) ShowInfoMessage(QStringLiteral("A dokumentum mentve lett!"));
  else ShowErrorMessage(QStringLiteral("A dokumentum mentése nem sikerült!\r\n") + FHandler.LastError());
}

// Downloads a document and makes its local file name from the invoice number, the caption and the
// stored suffix: "A12", "dokumentum1" and "pdf" give "A12_dokumentum1.pdf" before unsuitable
// characters are dealt with. fileName is set only on success, and each failure has already been
// reported here, so callers just return.
bool TInvForm::FetchDocument(const TIncomingDocument& document, QByteArray& content, QString& fileName) {
  QString path;
  if (!FHandler.IncomingInvoice().GetStoredFilePath(document.FFileId, path)) {
    ShowErrorMessage(QStringLiteral("A dokumentum adatai nem olvashatók!"));
    return false;
  }
  const QString suffix = QFileInfo(path).suffix();
  const QString input = document.FInvoiceNumber + u'_' + document.FCaption + (suffix.isEmpty() ? QString() : u'.' + suffix);
  // Worked out before the download, so a name that cannot be used costs no transfer.
  const std::optional<QString> safe = MakeSafeFileName(input);
  if (!safe) {
    ShowErrorMessage(EmptySafeFileNameText(input));
    return false;
  }
  const bool fetched = FHandler.IncomingInvoice().DownloadStoredFile(document.FFileId, this, Progress(), content);
  pbPic->setValue(0);
  if (!fetched) {
    ShowErrorMessage(QStringLiteral("A dokumentum nem tölthető le a szerverről!"));
    return false;
  }
  fileName = *safe;
  return true;
}

void TInvForm::DownloadDocument() {
  const int chosen = ChosenDocument();
  if (chosen < 0) return;
  QByteArray content;
  QString fileName;
  if (!FetchDocument(*FDocuments[size_t(chosen)], content, fileName)) return;
  // The first download starts in the documents folder, later ones in the folder last chosen in
  // this window.
  const QString start = QDir(FDownloadFolder.isEmpty() ? DocumentsFolder() : FDownloadFolder).filePath(fileName);
  const QString target = FChooseDownloadTarget ? FChooseDownloadTarget(start)
                                               : ChooseSaveFileName(this, QStringLiteral("Letöltés"), start,
                                                                    QStringLiteral("Minden fájl (*.*)"));
  if (target.isEmpty()) return;
  FDownloadFolder = QFileInfo(target).absolutePath();
  if (!WriteDocumentFile(target, content)) {
    ShowErrorMessage(QStringLiteral("A dokumentum nem írható ki: ") + target);
    return;
  }
  ShowInfoMessage(QStringLiteral("Az letöltés befejeződött."));
}

void TInvForm::PrintDocument() { ShowInfoMessage(QStringLiteral("MÉG NEM MŰKÖDIK :(")); }

void TInvForm::MailDocument() {
  const int chosen = ChosenDocument();
  if (chosen < 0) return;
  const TIncomingDocument& document = *FDocuments[size_t(chosen)];
  QString path;
  if (!FHandler.IncomingInvoice().GetStoredFilePath(document.FFileId, path)) {
    ShowErrorMessage(QStringLiteral("A dokumentum adatai nem olvashatók!"));
    return;
  }
  // Checked before the download, because without a known type the message cannot be made and the
  // transfer would be wasted.
  const QString type = MimeTypeOf(path);
  if (type.isEmpty()) {
    ShowWarningMessage(QStringLiteral("Nem lehet megállapítani a feltöltött dokumentum típusát, ezért nem lehet "
                                      "továbbítani e-mailben!"));
    return;
  }
  QByteArray content;
  QString fileName;
  if (!FetchDocument(document, content, fileName)) return;
  const QString folder = EnsureDataFolder();
  const QString local = QDir(folder).filePath(fileName);
  if (folder.isEmpty() || !WriteDocumentFile(local, content)) {
    ShowErrorMessage(QStringLiteral("A dokumentum nem írható ki: ") + local);
    return;
  }
  // The mail gets the local copy's path, so the file stays on disk after this method; a set
  // FMailDocument takes the place of the dialog.
  if (FMailDocument) FMailDocument(local, type);
  else SendEmailDialog(QString(), QString(), QString(), 0, type, local, &FHandler);
}

void TInvForm::DeleteDocument() {
  const int chosen = ChosenDocument();
  if (chosen < 0) return ShowWarningMessage(QStringLiteral("Válasszon ki előbb egy képet!"));
  if (!AskYesNo(QStringLiteral("Biztosan törli a csatolt képet?"))) return;
  // The stored document is removed first; if that fails, the entry stays in the list.
  if (!FHandler.IncomingInvoice().DeleteIncomingInvoiceFile(*FDocuments[size_t(chosen)])) {
    ShowErrorMessage(QStringLiteral("A dokumentum nem törölhető!\r\n") + FHandler.LastError());
    return;
  }
  // Only this entry goes: the list keeps the window's own documents.
  delete lbPic->takeItem(chosen);
  // Keeps the two lists in step: after deleting 1 of 0, 1 and 2, the old 2 stands at 1 in both.
  // takeItem() gives the row's ownership away, hence the delete above.
  FDocuments.erase(FDocuments.begin() + chosen);
}

// Records a supplier's invoice together with its lines and the documents attached so far. On
// failure the message carries the reason and the window keeps its content, so the operator can
// correct it and try again.
void TInvForm::RecordIncoming() {
  QString error;
  std::unique_ptr<TCachedInvoice> prepared = FData.Prepare(Request(), error);
  // Plain pointers lent for the call; FDocuments stays the owner, so it must not change before
  // RecordIncoming returns.
  std::vector<TIncomingDocument*> documents;
  for (const auto& d : FDocuments) documents.push_back(d.get());
  int id = 0, voucher = 0;
  // Tested in this order because the call in the same condition dereferences both objects.
  if (!prepared || !FWorkingInvoice ||
      !FData.RecordIncoming(*prepared, *FWorkingInvoice, cbFizMod->currentIndex(), edSzamlaSzam->text(), documents,
                            id, voucher, error)) {
    ShowErrorMessage(QStringLiteral("A bejövő számla felrögzítése nem sikerült: semmi sem került rögzítésre, "
                                    "a dokumentumok nincsenek számlához kapcsolva.\r\n") +
                     error);
    return;
  }
  FLastRecordedId = id;
  AddAppLog(QStringLiteral("bejovo szamla felrogzitve (") + QString::number(id) + u')', 2);
  // The voucher number stays 0 when no cash voucher was made, and then nothing is printed.
  if (voucher > 0) PrintCashDocument(FHandler, voucher, QStringLiteral("NYUGTA_KI"));
  ShowInfoMessage(QStringLiteral("A bejövő számla felrögzítésre került!"));
  // btnClearClick leaves the documents alone, so they are dropped here; otherwise the next invoice
  // would be recorded with them.
  lbPic->clear();
  FDocuments.clear();
  btnClearClick();
}

// ------------------------------------------------------------------ partner

void TInvForm::pnlClientSelectClick() {
  // The partners window can outlive this one, so the callback holds a QPointer and does nothing
  // once this window is gone.
  auto picked = [self = QPointer<TInvForm>(this)](TMySQLRow* row) {
    if (self) self->PartnerPicked(row);
  };
  if (FOpenPartners) return FOpenPartners(picked);
  if (TMainForm* main = MainForm()) FPartners = OpenPartnersForPick(*main, FIncoming == 1, picked);
}

void TInvForm::PartnerPicked(TMySQLRow* row) {
  // The pick may hand over a row of another kind or none; the cast gives null for both, and the
  // present partner stays.
  if (!dynamic_cast<TPartnerDataObject*>(row)) return;
  ChoosePartner(IntAt(row, partner_col::kId), FIncoming == 1);
  // The partners window runs the pick from its own handler: it closes after.
  if (QPointer<QWidget> partners = FPartners) {
    // The timer is bound to the partners window and does not fire after that is destroyed. Inside
    // an MDI area the frame is closed too, or it would stay behind empty.
    QTimer::singleShot(0, partners, [partners] {
      if (!partners) return;
      if (auto* frame = qobject_cast<QMdiSubWindow*>(partners->parentWidget())) frame->close();
      partners->close();
    });
  }
}

// Gives false when the data holds no partner, so eventFilter can go on to its other cases. A
// dropped partner is chosen just like a picked one.
bool TInvForm::DropClient(const QMimeData* data) {
  const auto client = TClientDragObject::FromMimeData(data);
  if (!client) return false;
  if (FPartners) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(FPartners->parentWidget())) frame->close();
    FPartners->close();
  }
  ChoosePartner(client->FClientId, FIncoming == 1);
  return true;
}

// Makes the partner current and starts the invoice over: lines already collected are dropped with
// the old working invoice. When loading fails the earlier partner and lines stay. The tax number
// warning is shown in either case, after the rest.
bool TInvForm::ChoosePartner(int clientId, bool supplier) {
  std::optional<TClientObj> loaded = FData.LoadPartner(clientId, supplier);
  const bool taxAccepted = FData.TaxNumberAccepted(clientId);
  if (!loaded) {
    ShowErrorMessage(QStringLiteral("Hiba történt az előfizető adatainak betöltésekor!"));
  } else {
    // Has to come first, because the calls below read FClient: the contracts and correctable
    // invoices by its id, the dates by its payment term, the pay mode by its own setting.
    FClient = std::move(loaded);
    lClientLine1->setText(FClient->Line1);
    lClientLine2->setText(FClient->Line2);
    NewWorkingInvoice();
    LoadContracts();
    RecalcDates();
    ApplyContractModes();
    LoadCorrectableInvoices();
    if (cbContract->isEnabled()) cbContract->setFocus();
  }
  if (!taxAccepted)
    ShowWarningLines({QStringLiteral("A kiválasztott partner számlája nem lesz véglegesíthető, amíg ki nem tölti a az adószámát!"),
                      QString(), QString()});
  // Moving the value out of an optional does not empty it, so this is still true after a
  // successful load.
  return loaded.has_value();
}

// ------------------------------------------------------------------ contracts

void TInvForm::LoadContracts() {
  // Adding the first entry to an empty combo box selects it, which would run cbContractChange for
  // a contract nobody chose. The signals stay off until the selection has been taken back to none.
  cbContract->blockSignals(true);
  cbContract->clear();
  FContracts.clear();
  if (FClient) {
    if (!FData.LoadContracts(FClient->ClientId, FContracts))
      ShowErrorMessage(QStringLiteral("A partner szerződései nem olvashatók!"));
    // Sorted before the box is filled, because ChosenContract uses the box's index in FContracts.
    // Contracts with equal texts keep the order they were loaded in.
    std::stable_sort(FContracts.begin(), FContracts.end(),
                     [](const TPackageObj& a, const TPackageObj& b) { return a.Text < b.Text; });
    for (const TPackageObj& p : FContracts) {
      cbContract->addItem(p.Text);
      cbContract->setItemData(cbContract->count() - 1, p.BillingOmitted == 1, kOmittedRole);
    }
  }
  cbContract->setCurrentIndex(-1);
  cbContract->blockSignals(false);
  // cbContractChange did not run, so the value of the previous contract is cleared by hand.
  FEuPartner = 0;
}

const TPackageObj* TInvForm::ChosenContract() const {
  // Null when nothing is chosen. The pointer goes into FContracts and is good until the contracts
  // are loaded again.
  const int i = cbContract->currentIndex();
  return i >= 0 && i < int(FContracts.size()) ? &FContracts[size_t(i)] : nullptr;
}

bool TInvForm::IsContractFree() const { return chkNoContract->isChecked(); }

void TInvForm::cbContractChange() {
  UpdateTotals();
  // The value belongs to one contract and must not carry over to the next. It is read just for
  // contracts with PostInvoice above 0; the others stay at 0.
  FEuPartner = 0;
  if (const TPackageObj* c = ChosenContract(); c && c->PostInvoice > 0) {
    // Starts at -1, so a failed read that sets nothing can be told from the 0 of contracts that
    // are not asked about.
    int value = -1;
    if (!FData.ReadEuPartner(c->LocationId, value))
      ShowErrorMessage(QStringLiteral("A szerződés számlázási adatai nem olvashatók!"));
    FEuPartner = value;
  }
  // The modes come before the dates because the pay mode is an input of the date rules, and the
  // totals come last because they use FEuPartner.
  ApplyContractModes();
  RecalcDates();
  UpdateTotals();
}

void TInvForm::ApplyContractModes() {
  // Picks the modes from the most specific source: the chosen contract, else the partner, else the
  // system setting when the partner's mode is negative. With neither contract nor partner both are
  // 0. A value outside a list leaves that list as it is.
  const TPackageObj* c = IsContractFree() ? nullptr : ChosenContract();
  int payMode = 0, invoiceMode = 0;
  if (c) {
    payMode = c->PayMode;
    invoiceMode = c->InvoiceMode;
  } else if (FClient) {
    payMode = FClient->PayMode >= 0 ? FClient->PayMode
                                    : FHandler.Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  }
  if (payMode >= 0 && payMode < cbFizMod->count()) cbFizMod->setCurrentIndex(payMode);
  if (invoiceMode >= 0 && invoiceMode < cbInvMode->count()) cbInvMode->setCurrentIndex(invoiceMode);
}

void TInvForm::SetPicker(QDateEdit* picker, bool enabled) {
  // EnablerTimer calls this many times a second, so a picker already in the wanted state is not
  // touched.
  if (picker->isEnabled() == enabled) return;
  picker->setEnabled(enabled);
}

// Switches between an invoice on a contract and one without. Without a contract the service period
// is blanked and the dates are free; unchecking brings the period back, so 1 to 31 March is there
// again after a check and an uncheck.
void TInvForm::chkNoContractClick() {
  const bool free = chkNoContract->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(cbContract), static_cast<QWidget*>(dtpStart),
                     static_cast<QWidget*>(dtpFinish), static_cast<QWidget*>(lPeriod),
                     static_cast<QWidget*>(lArrow), static_cast<QWidget*>(btnMultiMonth)})
    w->setEnabled(!free);
  if (free) {
    FSavedStart = dtpStart->date();
    FSavedFinish = dtpFinish->date();
    dtpStart->setDate(kZeroDate);
    dtpFinish->setDate(kZeroDate);
  } else if (FSavedStart.isValid()) {
    dtpStart->setDate(FSavedStart);
    dtpFinish->setDate(FSavedFinish);
  }
  // Runs before chkFreeDates changes. On checking, the dates are calculated once more for an
  // invoice without a contract and then left to the operator. On unchecking this call does
  // nothing, as free dates are still on; the toggled signal of the next line recalculates them.
  RecalcDates();
  chkFreeDates->setChecked(free);
  ApplyContractModes();
  UpdateTotals();
}

void TInvForm::RecalcDates() {
  // Dates are left alone for a supplier's invoice and while the operator sets them freely.
  // FApplyingDates stops the loop in which setting the performance date below reports a change and
  // calls this method again.
  if (FIncoming == 1 || chkFreeDates->isChecked() || FApplyingDates) return;
  FApplyingDates = true;
  TDateRuleInput in;
  // Collects the partner's term, the system term and the fields in one struct; SingleInvoiceDates
  // decides, and this method just copies the two results back. An invalid result shows as the
  // blank day.
  in.issue = dtpKeltDatum->date();
  in.periodStart = PickerDate(dtpStart);
  in.periodEnd = PickerDate(dtpFinish);
  in.correction = chkKorrekcio->isChecked();
  in.payMode = cbFizMod->currentIndex();
  in.contractFree = IsContractFree();
  in.partnerPayTerm = FClient ? FClient->PayTerm : 0;
  TSystemSettings& s = FHandler.Settings();
  in.systemPayTerm = s.GetSetting(QStringLiteral("SzolgFizHat")).AsInteger();
  in.calculate2016 = s.GetSetting(QStringLiteral("SzolgTeljKalkulacio2016")).AsBoolean();
  const TInvoiceDates d = SingleInvoiceDates(in);
  SetPickerDate(dtpFizHat, d.due);
  SetPickerDate(dtpTeljesites, d.performance);
  FApplyingDates = false;
}

void TInvForm::chkFreeDatesClick() {
  // The issue date is not opened here: EnablerTimer governs that one.
  SetPicker(dtpTeljesites, chkFreeDates->isChecked());
  SetPicker(dtpFizHat, chkFreeDates->isChecked());
  RecalcDates();
}

void TInvForm::SetMultiMonth(int months) {
  // The period ends the day before the same day months later: 3 months from 1 January end on 31
  // March.
  dtpFinish->setDate(dtpStart->date().addMonths(months).addDays(-1));
  // The two calls are needed when the end date was right already, since the picker then reports no
  // change.
  UpdateTotals();
  RecalcDates();
}

void TInvForm::UpdateTotals() {
  // The line list is redrawn here as well, so one call after a change to FWorkingInvoice brings
  // the whole window up to date.
  FillItemList();
  TTotalsInput in;
  in.hasWorkingInvoice = FWorkingInvoice != nullptr;
  if (FWorkingInvoice)
    for (int i = 0; i < FWorkingInvoice->ItemCount(); ++i) {
      const TInvItem* it = FWorkingInvoice->GetItem(i);
      in.lines.push_back({it->FDays, it->FUnitPrice, it->FVatRate});
    }
  in.euPartner = FEuPartner;
  in.correction = chkKorrekcio->isChecked();
  if (const TPackageObj* c = IsContractFree() ? nullptr : ChosenContract()) {
    int rate = c->VatRate;
    // A correction's package may take its VAT rate from the year of the invoice it corrects: a
    // base of 2016 uses the SzolgAFA setting, one of 2017 keeps the contract's rate. With no base
    // chosen the contract's rate stays.
    if (in.correction && cbKorrekciosSzamla->currentIndex() >= 0) {
      const int year = FData.IssueYear(cbKorrekciosSzamla->currentData(kIdRole).toInt());
      if (year >= 2000 && year <= 2016) rate = FHandler.Settings().GetSetting(QStringLiteral("SzolgAFA")).AsInteger();
    }
    in.package = TTotalsPackage{c->Price, rate, PickerDate(dtpStart), PickerDate(dtpFinish)};
  }
  // Rounding is asked for just on a supplier's invoice paid in cash or on delivery.
  in.cashRounding = FIncoming == 1 && (cbFizMod->currentIndex() == kPayCash || cbFizMod->currentIndex() == kPayCod);
  const TTotalsTexts t = TotalsTexts(in);
  lSum->setText(t.net);
  lSumBrutto->setText(t.gross);
}

void TInvForm::LoadCorrectableInvoices() {
  // Kept silent while filling, as in LoadContracts: a selection made by the first entry would
  // recalculate totals and dates for an invoice nobody chose.
  cbKorrekciosSzamla->blockSignals(true);
  cbKorrekciosSzamla->clear();
  FCorrectable.clear();
  if (FClient && !FData.LoadCorrectableInvoices(FClient->ClientId, FCorrectable))
    ShowErrorMessage(QStringLiteral("A partner számlái nem olvashatók!"));
  for (const TCorrectableInvoice& c : FCorrectable) {
    cbKorrekciosSzamla->addItem(c.text);
    // The id travels with the entry, so the readers take it from the current item and not from the
    // position in FCorrectable.
    cbKorrekciosSzamla->setItemData(cbKorrekciosSzamla->count() - 1, c.id, kIdRole);
  }
  cbKorrekciosSzamla->setCurrentIndex(-1);
  cbKorrekciosSzamla->blockSignals(false);
}

void TInvForm::btnKorrekciosSzamlaViewClick() {
  if (cbKorrekciosSzamla->currentIndex() < 0) {
    ShowWarningMessage(QStringLiteral("Válasszon ki egy számlát!"));
    return;
  }
  TInvoice invoice;
  const int id = cbKorrekciosSzamla->currentData(kIdRole).toInt();
  // The header and the lines are read in two steps, and both must succeed; the picture is not
  // shown from a header alone.
  if (!FHandler.IssuedInvoices().LoadInvoice(invoice, id) || !FHandler.IssuedInvoices().LoadInvoiceItems(invoice)) {
    ShowErrorMessage(QStringLiteral("A számla nem olvasható!"));
    return;
  }
  int profile = 0;
  bool shiftMode = false;
  // A cheque invoice, pay mode 1, has its template name worked out from the invoice; the other
  // modes share one template.
  const QString name = invoice.FPayMode == 1 ? IssuedDocumentTemplateName(invoice, false) : QStringLiteral("NORMALSZAMLA");
  auto report = IssuedDocumentReport(invoice, name, FHandler, TChequePositions{profile, shiftMode});
  if (!report || !LoadAndPrepareReport(*report)) return;
  if (FPreviewShower) return FPreviewShower(report->prepared());
  // Uses the pages held by report, which is declared earlier and therefore outlives this modal
  // window.
  report::ReportPreviewWindow preview(report->prepared(), QStringLiteral("Számlakép"), report::ReportPreviewWindow::Exit, this);
  preview.exec();
}

// ------------------------------------------------------------------ catalogue and items

void TInvForm::LoadCatalogue() {
  // Reads the catalogue again and rebuilds the right-hand list. After a failed read both are
  // empty, and AddCatalogueItem then refuses each id.
  FCatalogue = FData.LoadCatalogue();
  vstTetelek->clear();
  if (!FCatalogue) return;
  using namespace item_col;
  for (int i = 0; i < FCatalogue->RowCount(); ++i) {
    const TMySQLRow* r = FCatalogue->GetRow(i);
    // A supplier sells goods to the provider: its invoice buys the products
    // of the catalogue (kept in stock), never the provider's own services.
    if (FIncoming == 1 && IntAt(r, kListTipus) == 1) continue;
    auto* item = new QTreeWidgetItem(vstTetelek, {TextAt(r, kListName), FormatMoney(MoneyAt(r, kListPrice)) +
                                                                             QStringLiteral(" Ft/") + TextAt(r, kListUnit)});
    item->setData(0, kIdRole, IntAt(r, kListId));
    if (IntAt(r, kListTipus) == 1)
      for (int c = 0; c < 2; ++c) item->setForeground(c, QColor(0, 128, 0));
  }
}

const TMySQLRow* TInvForm::CatalogueRow(int catalogueId) const {
  // Searches the loaded rows one by one; null when the id is not there or no catalogue is loaded,
  // so callers must test the result.
  if (!FCatalogue) return nullptr;
  for (int i = 0; i < FCatalogue->RowCount(); ++i)
    if (IntAt(FCatalogue->GetRow(i), item_col::kListId) == catalogueId) return FCatalogue->GetRow(i);
  return nullptr;
}

void TInvForm::NewWorkingInvoice() {
  // Replaces the invoice with an empty one, so earlier lines are gone. The catalogue is read
  // first, and the totals then follow the empty list.
  FWorkingInvoice = TCachedInvoice::CreateBlank(Today());
  LoadCatalogue();
  UpdateTotals();
}

bool TInvForm::AddCatalogueItem(int catalogueId) {
  // Adding needs a working invoice, which exists once a partner has been chosen, and is refused
  // while a recorded invoice is viewed.
  if (!FWorkingInvoice || !FCatalogue || FReadOnly == 1) return false;
  const TMySQLRow* row = CatalogueRow(catalogueId);
  if (!row) return false;
  if (FIncoming == 1 && IntAt(row, item_col::kListTipus) == 1) return false;  // a service is not bought from a supplier
  FWorkingInvoice->AddItem(TSingleInvoices::LineFromCatalogue(*row, FEuPartner));
  UpdateTotals();
  return true;
}

void TInvForm::FillItemList() {
  vstInvTetelek->clear();
  if (!FWorkingInvoice) return;
  // Rows are made in line order, so a row's index is the line's index; EditItem and DeleteItem
  // rely on that. The second price is unit price times quantity: 3 pieces at 1000 show 3000.
  for (int i = 0; i < FWorkingInvoice->ItemCount(); ++i) {
    const TInvItem* it = FWorkingInvoice->GetItem(i);
    new QTreeWidgetItem(vstInvTetelek,
                        {QString::number(it->FDays), it->FName,
                         FormatMoney(it->FUnitPrice) + QStringLiteral(" Ft/") + it->FUnit,
                         FormatMoney(it->FUnitPrice * it->FDays) + QStringLiteral(" Ft"),
                         QString::number(it->FVatRate) + QStringLiteral("%"), it->FComment});
  }
}

int TInvForm::DialogResult(QDialog& dialog) { return FDialogRunner ? FDialogRunner(dialog) : dialog.exec(); }

void TInvForm::EditItem(int index) {
  if (!FWorkingInvoice || FReadOnly == 1) return;
  // The pointer belongs to FWorkingInvoice and is changed in place, but not before the dialog is
  // accepted, so cancel leaves the line as it was.
  TInvItem* item = FWorkingInvoice->GetItem(index);
  if (!item) return;
  TTetelEditForm form(
      [this](int clientId) {
        QString text;
        return FData.ReadPhoneNumbers(clientId, text) ? text : QString();
      },
      this);
  // A line without a catalogue row, such as one whose item is no longer listed, passes 0 as its
  // purchase price.
  const TMySQLRow* row = CatalogueRow(item->FExtraItemId);
  form.LoadItem(*item, row ? IntAt(row, item_col::kListPurchasePrice) : 0);
  form.FClientId = FClient ? FClient->ClientId : 0;
  if (DialogResult(form) != QDialog::Accepted) return;
  item->FDays = form.edDB->value();
  item->FUnitPrice = AmountTextToFloat(form.edPrice->text());
  // Both prices are kept equal, so an edited price replaces the catalogue's in each.
  item->FExtraPrice = item->FUnitPrice;
  item->FComment = form.meComment->toPlainText();
  item->FVatRate = form.edAFA->value();
  // A quantity of 0 takes the line off the invoice. This comes last, since item is not valid after
  // it.
  if (item->FDays == 0) FWorkingInvoice->DeleteItem(index);
  UpdateTotals();
}

void TInvForm::DeleteItem(int index) {
  // The line is looked up before the question, so a wrong index asks nothing.
  if (!FWorkingInvoice || !FWorkingInvoice->GetItem(index) || FReadOnly == 1) return;
  if (!AskYesNo(QStringLiteral("Biztosan eltávolítja a tételt a számláról?"))) return;
  FWorkingInvoice->DeleteItem(index);
  UpdateTotals();
}

void TInvForm::btnTetelekClick() {
  if (FReadOnly == 1) return;
  if (!FWorkingInvoice) NewWorkingInvoice();
  std::vector<std::unique_ptr<TInvItem>> kept;
  for (int i = 0; i < FWorkingInvoice->ItemCount(); ++i) kept.push_back(FWorkingInvoice->GetItem(i)->Clone());
  {
    TInvTetelForm form(FHandler, this);
    form.SetInvoice(FWorkingInvoice.get(), false);
    form.StartWithNewItem = FOpenedByInsertKey;
    // Used up at once, so the next opening by the button does not start with a new item.
    FOpenedByInsertKey = false;
    if (DialogResult(form) != QDialog::Accepted) {
      FWorkingInvoice->ClearItems();
      for (auto& item : kept) FWorkingInvoice->AddItem(std::move(item));
    } else {
      // The item window flags the lines taken off and leaves quantities of 0.
      for (int i = FWorkingInvoice->ItemCount() - 1; i >= 0; --i)
        if (FWorkingInvoice->GetItem(i)->FRemoved || FWorkingInvoice->GetItem(i)->FDays == 0)
          FWorkingInvoice->DeleteItem(i);
    }
  }
  LoadCatalogue();
  UpdateTotals();
}

void TInvForm::ControlHandlerTimer() {
  // Runs ten times a second and derives the enabled states from FWorkingInvoice, FReadOnly and the
  // correction box, so the methods that change those need not update the buttons. Each value is
  // compared before it is set, which spares needless repaints.
  const bool editable = FWorkingInvoice != nullptr && FReadOnly != 1;
  QPalette p = vstInvTetelek->palette();
  const QColor base = palette().color(editable ? QPalette::Base : QPalette::Button);
  if (p.color(QPalette::Base) != base) {
    p.setColor(QPalette::Base, base);
    vstInvTetelek->setPalette(p);
  }
  if (btnTetelek->isEnabled() != editable) btnTetelek->setEnabled(editable);
  if (btnPrint->isEnabled() != editable) btnPrint->setEnabled(editable);
  const bool correction = chkKorrekcio->isChecked() && chkKorrekcio->isEnabled();
  if (cbKorrekciosSzamla->isEnabled() != correction) cbKorrekciosSzamla->setEnabled(correction);
  if (btnKorrekciosSzamlaView->isEnabled() != correction) btnKorrekciosSzamlaView->setEnabled(correction);
}

void TInvForm::EnablerTimer() {
  // The issue date opens in incoming mode, or in normal mode while Ctrl is held down. A viewed
  // invoice keeps it locked, whatever the keys.
  if (FReadOnly == 1) return SetPicker(dtpKeltDatum, false);
  const bool enabled = FIncoming == 1 || (FKeyState && (FKeyState() & Qt::ControlModifier));
  SetPicker(dtpKeltDatum, enabled);
}

// ------------------------------------------------------------------ issue

QDate TInvForm::Today() const { return FToday ? FToday() : QDate::currentDate(); }

TSingleInvoiceRequest TInvForm::Request() const {
  // Copies the fields into a plain request, so preparing and issuing do not touch widgets. No
  // partner and no correction base are both given as 0.
  TSingleInvoiceRequest r;
  r.clientId = FClient ? FClient->ClientId : 0;
  r.contractFree = IsContractFree();
  if (const TPackageObj* c = ChosenContract(); c && !r.contractFree) r.contract = *c;
  r.issue = dtpKeltDatum->date();
  r.due = PickerDate(dtpFizHat);
  r.performance = PickerDate(dtpTeljesites);
  // An invoice without a contract carries no service period, even if the pickers hold dates.
  r.periodStart = r.contractFree ? QDate() : PickerDate(dtpStart);
  r.periodEnd = r.contractFree ? QDate() : PickerDate(dtpFinish);
  r.payMode = cbFizMod->currentIndex();
  r.invoiceMode = cbInvMode->currentIndex();
  r.correction = chkKorrekcio->isChecked();
  r.correctionBaseId = cbKorrekciosSzamla->currentIndex() >= 0 ? cbKorrekciosSzamla->currentData(kIdRole).toInt() : 0;
  r.hideBalance = chkHideEgyenleg->isChecked();
  return r;
}

// Checks the input, then issues the invoice or records the supplier's. The same button serves both
// modes, and nothing is written before the checks have passed.
void TInvForm::btnPrintClick() {
  TIssueCheckInput in;
  in.incoming = FIncoming == 1;
  in.today = Today();
  in.issue = dtpKeltDatum->date();
  in.due = PickerDate(dtpFizHat);
  in.periodStart = PickerDate(dtpStart);
  in.periodEnd = PickerDate(dtpFinish);
  in.clientId = FClient ? FClient->ClientId : 0;
  in.contractChosen = ChosenContract() != nullptr;
  in.contractFree = IsContractFree();
  in.payMode = cbFizMod->currentIndex();
  in.itemCount = FWorkingInvoice ? FWorkingInvoice->ItemCount() : 0;
  in.invoiceNumber = edSzamlaSzam->text();
  // Looked up only when both the number and the supplier are known, since the pair identifies an
  // earlier recording.
  if (in.incoming && in.clientId != 0 && !in.invoiceNumber.isEmpty())
    in.incomingExists = FHandler.IncomingInvoice().IncomingInvoiceExists(in.invoiceNumber, in.clientId);
  in.correction = chkKorrekcio->isChecked();
  in.correctionBaseChosen = cbKorrekciosSzamla->currentIndex() >= 0;
  // Handled in order and one at a time: a plain message stops the run, a question stops it when
  // answered with no. A later check is thus seen only after the earlier ones are settled.
  for (const TIssueCheck& check : IssueChecks(in)) {
    if (!check.question) return ShowWarningMessage(check.text);
    if (!AskYesNo(check.text)) return;
  }
  if (FIncoming == 1) return RecordIncoming();

  TSingleInvoiceRequest request = Request();
  if (request.correction) {
    // Asked before the writes begin, so that no dialog waits inside their transaction.
    TCommentForm comment(TCommentUse::Invoice, this);
    comment.meComment->clear();
    // Cancelling the comment does not cancel the invoice; it goes on without a comment from here.
    if (DialogResult(comment) == QDialog::Accepted) request.stornoComment = comment.meComment->toPlainText();
  }
  QString error;
  std::unique_ptr<TCachedInvoice> prepared = FData.Prepare(request, error);
  // Prepare reports failure with null and Issue with an id of 0 or less, both explaining it in
  // error. The window's fields are not cleared then.
  const int id = prepared ? FData.Issue(request, *prepared, FWorkingInvoice.get(), error) : 0;
  if (id <= 0) {
    ShowErrorMessage(QStringLiteral("A számla kiállítása nem sikerült, semmi sem került az előnézeti listába.\r\n") + error);
    return;
  }
  FLastIssuedId = id;
  if (FWorkingInvoice) FWorkingInvoice->ClearItems();
  AddAppLog(QStringLiteral("egyedi szamla kiallitva (") + QString::number(id) + u')', 2);
  // Leaves a trace when the dates may differ from the calculated ones: the performance date was
  // open for editing, or the issue date is not today.
  if (dtpTeljesites->isEnabled() || request.issue != Today())
    AddAppLog(QStringLiteral("egyedi szamla datumok felulbiralva (%1, %2, %3, %4)")
                  .arg(QString::number(id), request.issue.toString(QStringLiteral("yyyy-MM-dd")),
                       request.performance.toString(QStringLiteral("yyyy-MM-dd")),
                       request.due.toString(QStringLiteral("yyyy-MM-dd"))),
              2);
  TEgyediSzamlaOKForm done(this);
  // Accepted means the operator is done; another way of closing the dialog opens the new invoice,
  // if a viewer is set. The window is cleared in both cases.
  if (DialogResult(done) != QDialog::Accepted && FViewCachedInvoice) FViewCachedInvoice(id);
  btnClearClick();
}

void TInvForm::btnClearClick() {
  // Both objects go before Reset, whose calls read them: the old partner's payment term would
  // still count in RecalcDates, and ApplyIncomingDefaults would not show the hint to choose a
  // supplier. Without a working invoice the item and print buttons go off until a partner is
  // chosen.
  FWorkingInvoice.reset();
  FClient.reset();
  if (chkNoContract->isChecked()) {
    // Unchecking brings the saved period back and ends the free dates; Reset then writes the
    // current month over that period.
    chkNoContract->setChecked(false);
    chkNoContractClick();
  }
  Reset();
  FEuPartner = 0;
  edSzamlaSzam->clear();
  chkKorrekcio->setChecked(false);
  cbKorrekciosSzamla->clear();
  FCorrectable.clear();
  // The step above unchecked the contract box also in incoming mode, where it has to stay checked
  // and locked.
  if (FIncoming == 1) ApplyIncomingLayout();
  UpdateTotals();
}

// Sets the fields to their starting values but leaves FClient and FWorkingInvoice alone;
// btnClearClick drops those. FormShow calls this, so whatever is to stay visible is filled in
// after the window is shown.
void TInvForm::Reset() {
  const QDate today = Today();
  dtpKeltDatum->setDate(today);
  cbContract->blockSignals(true);
  cbContract->clear();
  FContracts.clear();
  cbContract->blockSignals(false);
  const int payMode = FHandler.Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  cbFizMod->setCurrentIndex(payMode >= 0 && payMode < cbFizMod->count() ? payMode : 0);
  cbInvMode->setCurrentIndex(0);
  // The period is the whole current month: on 10 February 2024 it runs from 1 to 29 February.
  dtpStart->setDate(QDate(today.year(), today.month(), 1));
  dtpFinish->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
  lClientLine1->setText(kNoPartner);
  lClientLine2->setText(kNoPartner);
  if (FIncoming == 1) ApplyIncomingDefaults();
  LoadCatalogue();
  RecalcDates();
  UpdateTotals();
}

void TInvForm::ApplyIncomingDefaults() {
  // A new supplier invoice is dated today and falls due after the usual
  // payment term, as one made from an earlier invoice does.
  const QDate today = Today();
  dtpKeltDatum->setDate(today);
  dtpTeljesites->setDate(today);
  dtpFizHat->setDate(today.addDays(FHandler.Settings().GetSetting(QStringLiteral("SzolgFizHat")).AsInteger()));
  // A partner already chosen keeps its two lines; the hint is for an empty panel.
  if (!FClient) {
    lClientLine1->setText(kNoSupplier);
    lClientLine2->setText(kPickSupplier);
  }
  pnlClientSelect->setToolTip(kPickSupplier);
}

void TInvForm::FormShow() {
  // The window opens at its own size: the saved bounds are only stored.
  FBoundsRestored = true;
  // The base class sees the flag set above, and the fields are reset after it has finished.
  TAncientNormalForm::FormShow();
  Reset();
}

void TInvForm::FormClose() {
  TAncientNormalForm::FormClose();
  // Called last, when this class and its base have done their own closing work.
  if (OnClosed) OnClosed();
}

// ------------------------------------------------------------------ events

bool TInvForm::eventFilter(QObject* watched, QEvent* event) {
  // Handles the mouse, drag, drop, key and focus events of the watched child widgets in one place.
  // Returning true ends an event here; the others go on to the base class. A press on either label
  // counts as one on the panel.
  const bool onPanel = watched == pnlClientSelect || watched == lClientLine1 || watched == lClientLine2;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (onPanel) {
        pnlClientSelectClick();
        return true;
      }
      if (watched == lbPic->viewport() && !lbPic->currentItem()) {
        // Any button chooses the entry under the mouse, so the menu acts on it.
        if (QListWidgetItem* item = lbPic->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
          lbPic->setCurrentItem(item);
      }
      if (watched == vstTetelek->viewport()) {
        // Notes where a drag might begin; the drag itself starts in MouseMove, so a plain click
        // still selects the entry.
        FDragPressed = true;
        FDragStart = static_cast<QMouseEvent*>(event)->position().toPoint();
      }
      break;
    case QEvent::MouseButtonRelease:
      if (watched == vstTetelek->viewport()) FDragPressed = false;
      break;
    case QEvent::MouseMove:
      if (watched == vstTetelek->viewport() && FDragPressed) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // More than 5 px in one direction makes it a drag: from (10, 10) a move to (15, 10) is
        // still a click, one to (16, 10) is not. The entry is taken from the press position, as
        // the mouse may be over another one by now.
        if (std::abs(at.x() - FDragStart.x()) > 5 || std::abs(at.y() - FDragStart.y()) > 5) {
          // Cleared before exec(), which runs its own event loop until the drop, so no second drag
          // starts from the same press.
          FDragPressed = false;
          if (QTreeWidgetItem* item = vstTetelek->itemAt(FDragStart)) {
            auto* mime = new QMimeData;
            mime->setData(kTetelMime, QByteArray::number(item->data(0, kIdRole).toInt()));
            auto* drag = new QDrag(vstTetelek);
            drag->setMimeData(mime);
            drag->exec(Qt::CopyAction);
          }
          return true;
        }
      }
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // The panel takes partners, and the line list takes catalogue items once there is a working
      // invoice. Other data is not accepted here.
      const bool accepted = (onPanel && TClientDragObject::FromMimeData(drag->mimeData())) ||
                            (watched == vstInvTetelek->viewport() && FWorkingInvoice &&
                             drag->mimeData()->hasFormat(kTetelMime));
      if (accepted) {
        drag->acceptProposedAction();
        return true;
      }
      break;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (onPanel && DropClient(drop->mimeData())) {
        drop->acceptProposedAction();
        return true;
      }
      if (watched == vstInvTetelek->viewport() && drop->mimeData()->hasFormat(kTetelMime)) {
        // The text holds the catalogue id. Anything that is not a number reads as 0 and is looked
        // up like another id, so an unknown one adds nothing.
        AddCatalogueItem(drop->mimeData()->data(kTetelMime).toInt());
        drop->acceptProposedAction();
        return true;
      }
      break;
    }
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (watched == vstTetelek) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
          if (QTreeWidgetItem* item = vstTetelek->currentItem()) AddCatalogueItem(item->data(0, kIdRole).toInt());
          return true;
        }
        if (key == Qt::Key_Insert) {
          // Makes btnTetelekClick open the item window with a new item already started.
          FOpenedByInsertKey = true;
          btnTetelekClick();
          return true;
        }
      } else if (watched == vstInvTetelek) {
        // Is -1 without a current line; the keys are then left to the tree.
        const int row = vstInvTetelek->indexOfTopLevelItem(vstInvTetelek->currentItem());
        if (key == Qt::Key_Delete && row >= 0) {
          DeleteItem(row);
          return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 0) {
          EditItem(row);
          return true;
        }
      }
      break;
    }
    case QEvent::FocusIn:
      // Gives the keyboard a starting point: without a current entry, Enter would have nothing to
      // add.
      if (watched == vstTetelek && !vstTetelek->currentItem() && vstTetelek->topLevelItemCount() > 0)
        vstTetelek->setCurrentItem(vstTetelek->topLevelItem(0));
      break;
    default:
      break;
  }
  return TAncientNormalForm::eventFilter(watched, event);
}

void TInvForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Inside an MDI area the frame is what has to close; closing this widget alone would leave an
    // empty frame.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
    return;
  }
  TAncientNormalForm::keyPressEvent(event);
}

}  // namespace ledvik
