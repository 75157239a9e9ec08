#include "accounts/AccountReports.h"

#include <QAction>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "accounts/AccountsWindows.h"
#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Files.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/db/RowAccess.h"
#include "data/BalanceCrossCheck.h"
#include "data/MySQLHandler.h"
#include "ui/MainForm.h"

namespace ledvik {

namespace {

TPayedInAdminForm* g_payedIn = nullptr;
TAFAKigyujtesForm* g_vat = nullptr;
TDebugEgyenlegForm* g_crossCheck = nullptr;

const QColor kPayOutRowColour(102, 102, 255);

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// The account window at an invoice, through the main window.
void LocateThroughMain(int serial, int kind, const QDate& issueDate) {
  if (TMainForm* main = MainForm()) LocateInvoiceInAccounts(*main, serial, kind, issueDate);
}

QString Reference(int year, int serial) { return QString::number(year) + u'/' + IntToStrPadLeft(serial, 6, u'0'); }

QDateTime PaymentTime(const QString& text) {
  QDateTime t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!t.isValid()) t = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
  return t;
}

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

}  // namespace

void CloseOnEscape(QWidget* window) {
  auto* escape = new QAction(window);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  window->addAction(escape);
  QObject::connect(escape, &QAction::triggered, window, &QWidget::close);
}

// --- cash-desk payments --------------------------------------------------------------------

QString TPayedInAdmin::DisplayName() const { return userId == 0 ? QStringLiteral("ismeretlen") : name; }

QStringList PayedInExportLines(const std::vector<TPayedInAdmin>& admins) {
  const QString empty = QStringLiteral("\"\"");
  const QString blank = QStringList{empty, empty, empty, empty}.join(u';');
  QStringList lines;
  for (const TPayedInAdmin& a : admins) {
    QString name = a.DisplayName();
    name.replace(u'"', QStringLiteral("\"\""));
    lines << QStringList{a.userId == 0 ? QStringLiteral("ismeretlen") : Quoted(name), empty, empty, empty}.join(u';');
    for (const TBefizetettSzla& p : a.payments)
      lines << QStringList{empty, Quoted(p.text), Quoted(QString::number(p.amount) + QStringLiteral(" Ft")),
                           Quoted(DateTimeToDisplay(p.time))}
                   .join(u';');
    lines << QStringList{Quoted(QStringLiteral("Összesen:")), empty,
                         Quoted(QString::number(a.total) + QStringLiteral(" Ft")), empty}
                 .join(u';');
    lines << blank << blank;
  }
  return lines;
}

TPayedInAdminForm* PayedInAdminForm() { return g_payedIn; }

TPayedInAdminForm::TPayedInAdminForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("PayedInAdminForm"), parent), FHandler(handler) {
  g_payedIn = this;
  setWindowTitle(QStringLiteral("Pénztári befizetések kimutatása"));
  resize(640, 480);
  FLocateInvoice = LocateThroughMain;
  FChooseFile = [this] {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Pénztári befizetések összetésének exportja"), QString(),
                                        QStringLiteral("CSV fájlok (*.csv);;Minden fájl (*.*)"));
  };
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* top = new QHBoxLayout;
  top->setContentsMargins(6, 6, 6, 0);
  top->addWidget(new QLabel(QStringLiteral("Időszak:"), this));
  dtpFrom = new QDateEdit(this);
  dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
  dtpTo = new QDateEdit(this);
  dtpTo->setObjectName(QStringLiteral("dtpTo"));
  for (QDateEdit* d : {dtpFrom, dtpTo}) {
    d->setCalendarPopup(true);
    top->addWidget(d);
  }
  btnRefresh = Button(this, "btnRefresh", QStringLiteral("Frissít"));
  btnExport = Button(this, "btnExport", QStringLiteral("Export"));
  top->addWidget(btnRefresh);
  top->addWidget(btnExport);
  top->addStretch(1);
  layout->addLayout(top);
  vstList = new QTreeWidget(this);
  vstList->setObjectName(QStringLiteral("vstList"));
  vstList->setHeaderLabels({QStringLiteral("Adminisztrátor neve"), QStringLiteral("Összes bevétel")});
  vstList->header()->setSectionsClickable(true);
  vstList->header()->setSortIndicatorShown(true);
  vstList->setColumnWidth(0, 500);
  layout->addWidget(vstList, 1);
  CloseOnEscape(this);
  connect(btnRefresh, &QPushButton::clicked, this, &TPayedInAdminForm::btnRefreshClick);
  connect(btnExport, &QPushButton::clicked, this, &TPayedInAdminForm::btnExportClick);
  connect(vstList->header(), &QHeaderView::sectionClicked, this, &TPayedInAdminForm::vstListHeaderClick);
  connect(vstList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { vstListDblClick(item); });
}

TPayedInAdminForm::~TPayedInAdminForm() {
  if (g_payedIn == this) g_payedIn = nullptr;
}

void TPayedInAdminForm::FormShow() {
  const bool first = !FBoundsRestored;
  TAncientNormalForm::FormShow();
  if (!first) return;
  const QDate today = QDate::currentDate();
  dtpFrom->setDate(QDate(today.year(), today.month(), 1));
  dtpTo->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
  FSortColumn = 0;
  FAscending = true;
  LoadList();
}

void TPayedInAdminForm::LoadList() {
  FAdmins.clear();
  vstList->clear();
  TRowList users, details;
  if (!FHandler.LoadCashPaymentsByUser(&users, dtpFrom->date(), dtpTo->date()) ||
      !FHandler.LoadCashPaymentDetails(&details, dtpFrom->date(), dtpTo->date())) {
    ShowErrorMessage(QStringLiteral("A pénztári befizetések nem olvashatók be!"));
    return;
  }
  for (const auto& u : users) {
    TPayedInAdmin a;
    a.userId = IntAt(u.get(), 0);
    a.name = TextAt(u.get(), 1) + QStringLiteral(" (") + TextAt(u.get(), 3) + u')';
    a.total = int(MoneyAt(u.get(), 2));
    for (const auto& d : details) {
      const TMySQLRow* r = d.get();
      if (IntAt(r, 0) != a.userId) continue;
      TBefizetettSzla p;
      p.serial = IntAt(r, 2);
      p.issueDate = DateAt(r, 3);
      p.text = Reference(p.issueDate.year(), p.serial);
      const QString document = TextAt(r, 6);
      if (!document.isEmpty()) p.text += QStringLiteral(" (bizonylat: ") + document + u')';
      p.time = PaymentTime(TextAt(r, 1));
      p.amount = int(MoneyAt(r, 4));
      p.clientId = IntAt(r, 5);
      a.payments.push_back(std::move(p));
    }
    FAdmins.push_back(std::move(a));
  }
  SortAndShow();
}

void TPayedInAdminForm::SortAndShow() {
  std::stable_sort(FAdmins.begin(), FAdmins.end(), [this](const TPayedInAdmin& a, const TPayedInAdmin& b) {
    // Names compare by character code, as typed.
    const int c = FSortColumn == 1 ? (a.total < b.total ? -1 : (a.total > b.total ? 1 : 0))
                                   : QString::compare(a.DisplayName(), b.DisplayName(), Qt::CaseSensitive);
    return FAscending ? c < 0 : c > 0;
  });
  vstList->clear();
  vstList->header()->setSortIndicator(FSortColumn, FAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  const QColor text = palette().color(QPalette::WindowText);
  for (size_t i = 0; i < FAdmins.size(); ++i) {
    const TPayedInAdmin& a = FAdmins[i];
    auto* top = new QTreeWidgetItem(vstList, {a.DisplayName(), QString::number(a.total) + QStringLiteral(" Ft")});
    top->setData(0, Qt::UserRole, int(i));
    for (size_t j = 0; j < a.payments.size(); ++j) {
      const TBefizetettSzla& p = a.payments[j];
      auto* child = new QTreeWidgetItem(top, {p.text + QStringLiteral(", ") + QString::number(p.amount) +
                                                  QStringLiteral(" Ft, ") + DateTimeToDisplay(p.time),
                                              QStringLiteral(" ")});
      child->setData(0, Qt::UserRole, int(j));
      for (int c = 0; c < 2; ++c) child->setForeground(c, p.amount < 0 ? kPayOutRowColour : text);
    }
    for (int c = 0; c < 2; ++c) top->setForeground(c, text);
  }
}

void TPayedInAdminForm::vstListHeaderClick(int column) {
  FAscending = column == FSortColumn ? !FAscending : true;
  FSortColumn = column;
  SortAndShow();
}

void TPayedInAdminForm::vstListDblClick(QTreeWidgetItem* item) {
  if (!item || !item->parent() || !FLocateInvoice) return;
  const TPayedInAdmin& a = FAdmins[size_t(item->parent()->data(0, Qt::UserRole).toInt())];
  const TBefizetettSzla& p = a.payments[size_t(item->data(0, Qt::UserRole).toInt())];
  FLocateInvoice(p.serial, 0, p.issueDate);
}

void TPayedInAdminForm::btnExportClick() {
  const QString path = FChooseFile ? FChooseFile() : QString();
  if (path.isEmpty()) return;
  if (QFile::exists(path) && !AskYesNo(QStringLiteral("Már létezik ilyen fájl. Felül szeretné írni?"))) return;
  const QString text = PayedInExportLines(FAdmins).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  if (!SaveTextFile(path, ToCp1250(text))) {
    ShowErrorMessage(QStringLiteral("A fájl nem írható: ") + path);
    return;
  }
  ShowInfoMessage(QStringLiteral("Az export befejeződött."));
}

// --- VAT totals ------------------------------------------------------------------------------

TAFAKigyujtesForm* AFAKigyujtesForm() { return g_vat; }

TAFAKigyujtesForm::TAFAKigyujtesForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("AFAKigyujtesForm"), parent), FHandler(handler) {
  g_vat = this;
  setWindowTitle(QStringLiteral("ÁFA kigyűjtés"));
  resize(560, 360);
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* group = new QGroupBox(QStringLiteral("   Teljesítés ideje   "), this);
  auto* row = new QHBoxLayout(group);
  dtpFrom = new QDateTimeEdit(group);
  dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
  dtpTo = new QDateTimeEdit(group);
  dtpTo->setObjectName(QStringLiteral("dtpTo"));
  for (QDateTimeEdit* d : {dtpFrom, dtpTo}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    row->addWidget(d);
  }
  btnStart = Button(group, "btnStart", QStringLiteral("Kigyűjt!"));
  row->addWidget(btnStart);
  row->addStretch(1);
  layout->addWidget(group);
  sgResults = new QTableWidget(1, 5, this);
  sgResults->setObjectName(QStringLiteral("sgResults"));
  sgResults->horizontalHeader()->hide();
  sgResults->verticalHeader()->hide();
  sgResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(sgResults, 1);
  CloseOnEscape(this);
  connect(btnStart, &QPushButton::clicked, this, &TAFAKigyujtesForm::btnStartClick);
}

TAFAKigyujtesForm::~TAFAKigyujtesForm() {
  if (g_vat == this) g_vat = nullptr;
}

void TAFAKigyujtesForm::FormShow() {
  const bool first = !FBoundsRestored;
  TAncientNormalForm::FormShow();
  if (!first) return;
  const QStringList header{QStringLiteral("Cég"), QStringLiteral("Áfa kulcs"), QStringLiteral("Nettó"),
                           QStringLiteral("Áfa érték"), QStringLiteral("Bruttó")};
  sgResults->setRowCount(1);
  for (int c = 0; c < header.size(); ++c) sgResults->setItem(0, c, new QTableWidgetItem(header[c]));
  const QDate today = QDate::currentDate();
  dtpFrom->setDateTime(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
  dtpTo->setDateTime(QDateTime(QDate(today.year(), today.month(), today.daysInMonth()), QTime(23, 59, 59)));
}

void TAFAKigyujtesForm::btnStartClick() {
  if (dtpFrom->dateTime() > dtpTo->dateTime()) {
    ShowErrorMessage(QStringLiteral("Az időszak kezdete nem lehet későbbi a végénél!"));
    return;
  }
  TRowList rows;
  if (!FHandler.LoadVatSummary(&rows, dtpFrom->date(), dtpTo->date())) {
    ShowErrorMessage(QStringLiteral("Az ÁFA összesítés nem olvasható be!"));
    return;
  }
  sgResults->setRowCount(1 + int(rows.size()));
  for (int i = 0; i < int(rows.size()); ++i) {
    const TMySQLRow* r = rows[size_t(i)].get();
    const QStringList cells{TextAt(r, 0), QString::number(IntAt(r, 1)) + u'%',
                            FieldAt(r, 2)->AsMoneyText() + QStringLiteral("Ft"),
                            FieldAt(r, 3)->AsMoneyText() + QStringLiteral("Ft"),
                            FieldAt(r, 4)->AsMoneyText() + QStringLiteral("Ft")};
    for (int c = 0; c < cells.size(); ++c) sgResults->setItem(i + 1, c, new QTableWidgetItem(cells[c]));
  }
  if (rows.empty()) ShowInfoMessage(QStringLiteral("Az adott időszakra nincs találat!"));
}

// --- balance cross-check ----------------------------------------------------------------------

TDebugEgyenlegForm* DebugEgyenlegForm() { return g_crossCheck; }

TDebugEgyenlegForm::TDebugEgyenlegForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("DebugEgyenlegForm"), parent), FHandler(handler) {
  g_crossCheck = this;
  setWindowTitle(QStringLiteral("Folyószámla egyenleg eltérések"));
  resize(760, 480);
  FLocateInvoice = LocateThroughMain;
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* top = new QHBoxLayout;
  top->setContentsMargins(6, 6, 6, 0);
  lInfo = new QLabel(this);
  lInfo->setObjectName(QStringLiteral("lInfo"));
  btnRefresh = Button(this, "btnRefresh", QStringLiteral("Frissítés..."));
  sbRepaint = new QToolButton(this);
  sbRepaint->setObjectName(QStringLiteral("sbRepaint"));
  sbRepaint->setText(QStringLiteral("R"));
  sbRepaint->setToolTip(QStringLiteral("Újrarajzolás"));
  top->addWidget(lInfo, 1);
  top->addWidget(btnRefresh);
  top->addWidget(sbRepaint);
  layout->addLayout(top);
  lvDiffs = new QTreeWidget(this);
  lvDiffs->setObjectName(QStringLiteral("lvDiffs"));
  lvDiffs->setRootIsDecorated(false);
  lvDiffs->setAllColumnsShowFocus(true);
  lvDiffs->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvDiffs->setHeaderLabels({QStringLiteral("Név"), QStringLiteral("LedVIK"), QStringLiteral("SZLA-BEF"),
                            QStringLiteral("SZLA"), QStringLiteral("PAYED_IN"), QStringLiteral("BEF"),
                            QStringLiteral("TÚLF")});
  lvDiffs->setColumnWidth(0, 220);
  for (int c = 1; c < 7; ++c) lvDiffs->setColumnWidth(c, 85);
  lvDiffs->setSortingEnabled(true);
  lvDiffs->sortByColumn(0, Qt::AscendingOrder);
  layout->addWidget(lvDiffs, 1);
  CloseOnEscape(this);
  connect(btnRefresh, &QPushButton::clicked, this, &TDebugEgyenlegForm::btnRefreshClick);
  connect(sbRepaint, &QToolButton::clicked, this, &TDebugEgyenlegForm::sbRepaintClick);
  connect(lvDiffs, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { lvDiffsDblClick(item); });
}

TDebugEgyenlegForm::~TDebugEgyenlegForm() {
  if (g_crossCheck == this) g_crossCheck = nullptr;
}

void TDebugEgyenlegForm::SetInfo(const QString& text) {
  lInfo->setText(text);
  repaint();
}

void TDebugEgyenlegForm::sbRepaintClick() { lvDiffs->viewport()->update(); }

void TDebugEgyenlegForm::btnRefreshClick() {
  lvDiffs->clear();
  TBalanceCrossCheck check(FHandler.Connection(), FHandler.Settings());
  check.FStep = [this](const QString& text) { SetInfo(text); };
  std::vector<TBalanceDifference> differences;
  if (!check.Run(differences)) {
    SetInfo(QStringLiteral("Hiba: az egyenlegek nem olvashatók be."));
    ShowErrorMessage(QStringLiteral("Az egyenlegek nem olvashatók be, az eltérések listája nem készült el!"));
    return;
  }
  lvDiffs->setSortingEnabled(false);
  for (const TBalanceDifference& d : differences) {
    auto* item = new QTreeWidgetItem(lvDiffs, {d.name, QString::number(d.statement), QString::number(d.recomputed),
                                               QString::number(d.invoices), QString::number(d.invoicesPaid),
                                               QString::number(d.payments), QString::number(d.openOverpayments)});
    item->setData(0, Qt::UserRole, d.invoiceId);
  }
  lvDiffs->setSortingEnabled(true);
  SetInfo(QString::number(differences.size()) + QStringLiteral(" db találat"));
}

void TDebugEgyenlegForm::lvDiffsDblClick(QTreeWidgetItem* item) {
  if (!item || !FLocateInvoice) return;
  TBalanceCrossCheck check(FHandler.Connection(), FHandler.Settings());
  int serial = 0;
  QDate issued;
  if (check.InvoiceNumberOf(item->data(0, Qt::UserRole).toInt(), serial, issued)) FLocateInvoice(serial, 0, issued);
}

}  // namespace ledvik
