/*
 * Runs the list window for issued invoices and open receivables: the filter controls choose one of
 * two queries, the query fills FRows, and cell texts, colours and sort keys are worked out from
 * those rows on demand. The two views lay out their rows differently, so row readers go through
 * ColumnsOf with FLoadedMode, the mode the rows were loaded under, not the radio button's present
 * state. Changes of a filter pass through ReloadNow, while FLoadEnabled holds loading back as long
 * as code is presetting controls. Row commands are handed to FActions, which BuildMenu creates
 * once the menu entries exist.
 */
#include "accounts/KintlevosegekForm.h"
#include "accounts/KintlevosegekActions.h"
#include "accounts/KintlevosegekColumns.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDrag>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "accounts/AgeingPanel.h"
#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/Vocabulary.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/accounts/Receivables.h"
#include "ui/CellLines.h"
#include "invoicing/InvoicingWindows.h"
#include "ui/MainForm.h"
#include "ui/VclCompat.h"

namespace ledvik {

using namespace kintlevoseg;

namespace {

// The window that KintlevosegekForm() hands out. The constructor sets it; an accepted close or the
// destructor clears it, so callers must expect null.
TKintlevosegekForm* g_receivables = nullptr;

const QString kEntry = QStringLiteral("miKintlevosegek");
const QString kBreak = QStringLiteral("\r\n");
const QString kFt = QStringLiteral(" Ft");
// The id behind the "Összes" entry, also used when the combo has no usable selection. It is passed
// to the loaders in the place of a real group id.
const int kAllGroups = 9999;

// The cells read their rows without unpacking them (a month's list holds
// tens of thousands).
QString Money(const TMySQLRow* row, int column) {
  // A column without a value shows as zero, not as an empty cell. The suffix matters beyond
  // display: CellOrderKey recognises an amount by it.
  const auto f = ValueAt(row, column);
  return (f ? f->AsMoneyText() : FormatMoney(0)) + kFt;
}

QString DateText(const TMySQLRow* row, int column) {
  const auto f = ValueAt(row, column);
  // An absent or blank date gives an empty cell instead of a formatted zero date.
  return f && !f->AsString().isEmpty() ? f->AsDateText() : QString();
}

// The receivables' rows carry no item columns: a missing name is an empty cell.
QString NamedField(const TMySQLRow* row, const char* name) {
  const int index = row->FieldIndex(QString::fromLatin1(name));
  return index >= 0 ? row->Text(index) : QString();
}

const QColor kCorrectionText(102, 102, 255);

QCheckBox* Check(QWidget* parent, const char* name, const QString& text, const QString& hint = {}) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  if (!hint.isEmpty()) box->setToolTip(hint);
  return box;
}

QRadioButton* Radio(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QRadioButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QAction* Action(QMenu* menu, const char* name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// A copy menu with its three outputs, tagged 1 print, 2 PDF, 3 mail.
QMenu* OutputMenu(QMenu* parent, const char* name, const QString& text) {
  QMenu* menu = parent->addMenu(text);
  menu->setObjectName(QString::fromLatin1(name));
  int tag = 0;
  for (const QString& output : {QStringLiteral("Nyomtatás..."), QStringLiteral("PDF export..."),
                                QStringLiteral("Email küldés...")}) {
    QAction* action = menu->addAction(output);
    // The name is built first because it raises the tag: miMasolat gets miMasolat1 to miMasolat3
    // with data 1 to 3. With the two lines swapped the data would run from 0 to 2 and no longer
    // match the output codes of RunBatch.
    action->setObjectName(QString::fromLatin1(name) + QString::number(++tag));
    action->setData(tag);
  }
  return menu;
}

// Shows a work window and makes it the active one, in its frame if it has one.
void BringForward(QWidget* window) {
  // Null is accepted, so a window source may return nothing; a disabled window is left where it
  // is.
  if (!window || !window->isEnabled()) return;
  window->show();
  // Inside an MDI area the parent is the frame, and the area switches its active child through
  // that frame; activateWindow below acts on the top-level window alone.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
    if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
    frame->raise();
  }
  window->raise();
  window->activateWindow();
  window->setFocus();
}

}  // namespace

// --- rules ---------------------------------------------------------------------------

int AgeingCategory(double openAmount, const QDate& due, const QDate& today) {
  // The result is 0 when nothing is open, 1 when not yet due, and 2 to 7 with growing delay. An
  // invoice due on 1 March is 30 days late on 31 March (category 2) and 31 days late on 1 April
  // (category 3). The range must stay 0 to 7, because UpdateAgeingTotals uses the result as an
  // index into eight sums without checking it.
  if (openAmount <= 0) return 0;
  const qint64 days = today.toJulianDay() - due.toJulianDay();
  if (days <= 0) return 1;
  if (days <= 30) return 2;
  if (days <= 60) return 3;
  if (days <= 90) return 4;
  if (days <= 180) return 5;
  if (days <= 360) return 6;
  return 7;
}

QColor AgeingColour(int category) {
  // Entry 0 is a filler so that a category indexes its colour directly. A category outside 1 to 7
  // gives an invalid QColor, which callers can test with isValid.
  static const QColor colours[] = {QColor(),           QColor(158, 232, 30), QColor(232, 229, 39),
                                   QColor(214, 211, 39), QColor(176, 174, 35), QColor(240, 151, 175),
                                   QColor(242, 92, 132), QColor(255, 0, 68)};
  return category >= 1 && category <= 7 ? colours[category] : QColor();
}

QString InvoiceNumberText(int kind, const QDate& issued, int serial, const QString& storedText) {
  // A stored number wins and is returned as it stands; the trimming only decides whether it is
  // blank. Otherwise the number is built from the issue year and the serial, with P in front for
  // kind 1, K for kind 2 and nothing for other kinds.
  if (!Trim(storedText).isEmpty()) return storedText;
  const QString prefix = kind == 1 ? QStringLiteral("P") : kind == 2 ? QStringLiteral("K") : QString();
  return prefix + YearSerialText(issued.year(), serial);
}

// Adds up the amounts in brackets, one payment to a line or between commas. From "2024.01.05 (5000
// Ft)" and "2024.02.01 (1250.50 Ft)" it takes 5000 and 1250, giving 6250. The amount runs from the
// bracket to the next blank, so the text must hold ungrouped amounts followed by a blank; a part
// without a bracket or with an unreadable amount adds nothing.
int SumPaymentsText(const QString& text) {
  int sum = 0;
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral(",")).replace(u'\n', u',');
  for (const QString& part : lines.split(u',')) {
    const int open = part.indexOf(u'(');
    if (open < 0) continue;
    QString amount = Trim(part.mid(open + 1));
    const int blank = amount.indexOf(u' ');
    if (blank >= 0) amount.truncate(blank);
    int value = 0;
    double decimal = 0;
    if (TryStrToInt(amount, value))
      sum += value;
    else if (TryStrToFloat(amount, decimal, u'.'))
      sum += int(decimal);  // an amount stored with decimals counts by its whole forints, not as 0
  }
  return sum;
}

// Prepares every form of a cell text that CompareCellKeys may ask for, so a sort parses each cell
// once and not at each comparison. The number is set only when the whole text is an integer;
// "12,34 Ft" is no integer but an amount of 1234 cents. Without a collator the key has no
// collation part and the comparison falls back to the plain texts.
TCellOrderKey CellOrderKey(const QString& text, const QCollator* collator) {
  TCellOrderKey key;
  key.text = text;
  int number = 0;
  if (TryStrToInt(text, number)) key.number = number;
  // Only the flag depends on the suffix. The cents below are worked out for every text, because
  // CompareCellKeys decides by the first key's flag and then reads the cents of both.
  key.amount = text.contains(kFt);
  // In whole cents: a difference of 0.01 is no rounding error.
  key.cents = qRound64(ParseAmountText(text, u',') * 100);
  // The C locale's keys are UTF-8 bytes, which order a few characters
  // otherwise than the compare's UTF-16 units: there texts are compared as they are.
  if (collator && collator->locale().language() != QLocale::C) key.collation = collator->sortKey(text);
  return key;
}

// Integers compare by value, amounts by cents, anything else by the locale's collation. So "9"
// comes before "10" and "9 Ft" before "10 Ft" (900 against 1000 cents), where a text comparison
// would put both the other way round.
int CompareCellKeys(const TCellOrderKey& a, const TCellOrderKey& b) {
  const auto order = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (a.number && b.number) return order(*a.number, *b.number);
  if (a.amount) return order(a.cents, b.cents);
  if (!a.collation || !b.collation) return QString::localeAwareCompare(a.text, b.text);
  // As the locale's compare does: an empty text comes first without asking
  // the collation, to which a text of ignorable characters alone equals it.
  if (a.text.isEmpty() || b.text.isEmpty()) return order(!a.text.isEmpty(), !b.text.isEmpty());
  return a.collation->compare(*b.collation);
}

// The one-off form builds both keys without a collator and so ends in localeAwareCompare.
// SortOrder takes the collation-key path instead, and the two paths have to keep giving the same
// order.
int CompareCellTexts(const QString& a, const QString& b) { return CompareCellKeys(CellOrderKey(a), CellOrderKey(b)); }

// --- construction ----------------------------------------------------------------------

TKintlevosegekForm* KintlevosegekForm() { return g_receivables; }

// A function-local static, so the source can be set before a window exists and outlives each one.
// It stays an empty function until it is set, which tActivateCSVFormTimer tests before calling it.
std::function<QWidget*()>& TKintlevosegekForm::SettlementWindowSource() {
  static std::function<QWidget*()> source;
  return source;
}

TKintlevosegekForm::TKintlevosegekForm(TMySQLHandler& handler, bool editable, QWidget* parent)
    : TAncientListForm(QStringLiteral("KintlevosegekForm"), parent), FHandler(handler) {
  // The latest window built takes over the global pointer, even if an older one still exists.
  g_receivables = this;
  FEditable = editable;
  // The default period, the ageing and the drag period all ask this function for today, so
  // replacing it moves them together.
  FToday = [] { return QDate::currentDate(); };
  setWindowTitle(QStringLiteral("Számlák/kintlévőségek"));
  setMinimumSize(1000, 400);
  resize(1200, 640);

  // The entries must stand in the order of ListColumn, since the position is the column number
  // that CellText switches on: the first is cId, the third cNumber. A new column needs its entry
  // here, its enum value at the same place and its case in CellText.
  SetColumnTable({
      {QStringLiteral("Azonosító"), -1, {}, TSortKind::Number, 70},
      {QStringLiteral("Fizetési határidő"), -1, {}, TSortKind::Text, 120},
      {QStringLiteral("Számla száma"), -1, {}, TSortKind::Text, 100},
      {QStringLiteral("Költségviselő"), -1, {}, TSortKind::Text, 200},
      {QStringLiteral("Kintlévőség"), -1, {}, TSortKind::Text, 100},
      {QStringLiteral("Számla kelte"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("Fizetési mód"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("Számla végösszege"), -1, {}, TSortKind::Text, 110},
      {QStringLiteral("Teljesítés dátuma"), -1, {}, TSortKind::Text, 100},
      {QStringLiteral("Kiegyenlítve"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("Ügyfél kód"), -1, {}, TSortKind::Text, 70},
      {QStringLiteral("ÁFA tartalom"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("Korosítás"), -1, {}, TSortKind::Text, 150},
      {QStringLiteral("Ügyfél típus"), -1, {}, TSortKind::Text, 80},
      {QStringLiteral("Kapcsolódó számlaszám"), -1, {}, TSortKind::Text, 110},
      {QStringLiteral("Tételek"), -1, {}, TSortKind::Text, 250},
      {QStringLiteral("SZJ/VTSZ"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("Megjegyzés"), -1, {}, TSortKind::Text, 150},
      {QStringLiteral("Partner ID"), -1, {}, TSortKind::Text, 70},
      {QStringLiteral("Teljesítés módja"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("Számla mód"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("Befizetések"), -1, {}, TSortKind::Text, 220},
      {QStringLiteral("Összes befizetés"), -1, {}, TSortKind::Text, 100},
      {QStringLiteral("Bizonylatszám / Számlaszám"), -1, {}, TSortKind::Text, 140},
      {QStringLiteral("Nyomtatva"), -1, {}, TSortKind::Text, 70},
      {QStringLiteral("Kivezetve"), -1, {}, TSortKind::Text, 80},
      {QStringLiteral("Kiállította"), -1, {}, TSortKind::Text, 150},
      {QStringLiteral("ÁFA alap 27%"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("ÁFA tartalom 27%"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("ÁFA alap 18%"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("ÁFA tartalom 18%"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("ÁFA alap 0%"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("ÁFA tartalom 0%"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("ÁFA alap 5%"), -1, {}, TSortKind::Text, 90},
      {QStringLiteral("ÁFA tartalom 5%"), -1, {}, TSortKind::Text, 90},
  });
  // Four text lines a row over the row's background.
  vsList->setItemDelegate(new TLinesCellDelegate(vsList, 54, [this](const QModelIndex& index, const QStyleOptionViewItem& option) {
    const TMySQLRow* row = RowOfNode(index);
    // An index with no row behind it is drawn in plain palette colours, because the look functions
    // below read the row without checking it.
    if (!row) return TCellLook{option.palette.color(QPalette::Base), option.palette.color(QPalette::Text)};
    return TCellLook{RowBackground(row, option.state & QStyle::State_Selected), RowTextColour(row), RowTextBold(row),
                     RowTextItalic(row)};
  }));
  // Mouse events of an item view arrive at its viewport, so eventFilter has to be installed there
  // to see the start of a drag.
  vsList->viewport()->installEventFilter(this);
  // The three builders need the list and the base's controls to be in place. BuildMenu comes last
  // and ends by creating the actions object.
  BuildFilterPanel();
  BuildAgeingPanel();
  BuildMenu();

  // The delay between starting a drag and bringing the settlement window forward. It is started in
  // vsListStartDrag, and as a timer needs an event loop to fire, it cannot interrupt that method
  // before the payload is returned.
  tActivateCSVForm = new QTimer(this);
  tActivateCSVForm->setObjectName(QStringLiteral("tActivateCSVForm"));
  tActivateCSVForm->setInterval(200);
  tActivateCSVForm->setSingleShot(true);
  connect(tActivateCSVForm, &QTimer::timeout, this, &TKintlevosegekForm::tActivateCSVFormTimer);
  // After the base's tick, whose status line this one replaces.
  connect(ControlHandlerTimer, &QTimer::timeout, this, &TKintlevosegekForm::ControlTick);
}

TKintlevosegekForm::~TKintlevosegekForm() {
  // A window destroyed after a newer one has registered itself must not clear the newer one's
  // pointer.
  if (g_receivables == this) g_receivables = nullptr;
}

void TKintlevosegekForm::BuildFilterPanel() {
  // The base's filter panel, laid out anew; its switch is "overdue only" here.
  delete pnShowDeleted->layout();
  // The old layout had to go first because a widget holds only one. Deleting a layout leaves the
  // widgets it managed alive, so chkShowDeleted can be placed again below.
  auto* grid = new QGridLayout(pnShowDeleted);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(2);
  QWidget* p = pnShowDeleted;

  auto* views = new QHBoxLayout;
  rbSzamlak = Radio(p, "rbSzamlak", QStringLiteral("Kibocsátott számlák"));
  rbKintlevosegek = Radio(p, "rbKintlevosegek", QStringLiteral("Kintlévőségek"));
  rbSzamlak->setChecked(true);
  views->addWidget(rbSzamlak);
  views->addWidget(rbKintlevosegek);
  dtpFrom = new QDateEdit(p);
  dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
  dtpTo = new QDateEdit(p);
  dtpTo->setObjectName(QStringLiteral("dtpTo"));
  for (QDateEdit* edit : {dtpFrom, dtpTo}) {
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
  }
  views->addSpacing(12);
  views->addWidget(dtpFrom);
  views->addWidget(new QLabel(QStringLiteral("-"), p));
  views->addWidget(dtpTo);
  // The date kind sits on its own sky-blue panel.
  auto* kinds = new QFrame(p);
  kinds->setObjectName(QStringLiteral("pnlDateKind"));
  kinds->setAutoFillBackground(true);
  QPalette kindPalette = kinds->palette();
  kindPalette.setColor(QPalette::Window, VclColor(clSkyBlue));
  kinds->setPalette(kindPalette);
  auto* kindLayout = new QHBoxLayout(kinds);
  kindLayout->setContentsMargins(4, 1, 4, 1);
  // These three have the frame as parent, not p. Radio buttons exclude each other among siblings,
  // so under p a click on rbTelj would uncheck the choice between the two views.
  rbKelt = Radio(kinds, "rbKelt", QStringLiteral("Keltezés"));
  rbTelj = Radio(kinds, "rbTelj", QStringLiteral("Teljesítés"));
  rbBef = Radio(kinds, "rbBef", QStringLiteral("Befizetés"));
  rbKelt->setChecked(true);
  for (QRadioButton* b : {rbKelt, rbTelj, rbBef}) kindLayout->addWidget(b);
  views->addWidget(kinds);
  btnFilter = new QPushButton(QStringLiteral("SZŰR"), p);
  btnFilter->setObjectName(QStringLiteral("btnFilter"));
  // Enabled by DateFilterChanged when the dates or the date kind differ from what was loaded, and
  // disabled again after each reload.
  btnFilter->setEnabled(false);
  btnReloadList = new QPushButton(QStringLiteral("↻"), p);
  btnReloadList->setObjectName(QStringLiteral("btnReloadList"));
  btnReloadList->setToolTip(QStringLiteral("Lista újratöltése"));
  views->addWidget(btnFilter);
  views->addWidget(btnReloadList);
  views->addStretch(1);
  grid->addLayout(views, 0, 0);

  auto* boxes = new QHBoxLayout;
  // The boxes stand for the pay mode codes 0 to 3 in this order; PayModeFilterText derives the
  // code from the position.
  chkPayMode1 = Check(p, "chkPayMode1", QStringLiteral("Átutalás"));
  chkPayMode2 = Check(p, "chkPayMode2", QStringLiteral("Csekk"));
  chkPayMode3 = Check(p, "chkPayMode3", QStringLiteral("Készpénz"));
  chkPayMode4 = Check(p, "chkPayMode4", QStringLiteral("Csop. besz."));
  for (QCheckBox* b : {chkPayMode1, chkPayMode2, chkPayMode3, chkPayMode4}) boxes->addWidget(b);
  boxes->addSpacing(12);
  chkNormal = Check(p, "chkNormal", QStringLiteral("No"), QStringLiteral("Normál számlák"));
  chkStorno = Check(p, "chkStorno", QStringLiteral("Sto"), QStringLiteral("Stornó és stornózott"));
  chkNyugta = Check(p, "chkNyugta", QStringLiteral("Ny"), QStringLiteral("Nyugták"));
  chkKorrekcios = Check(p, "chkKorrekcios", QStringLiteral("Korr"), QStringLiteral("Korrekciós/jóváíró számlák"));
  chkKivezetett = Check(p, "chkKivezetett", QStringLiteral("Kiv"), QStringLiteral("Szűrés CSAK a kivezetett számlákra"));
  for (QCheckBox* b : {chkNormal, chkStorno, chkNyugta, chkKorrekcios, chkKivezetett}) boxes->addWidget(b);
  boxes->addSpacing(12);
  chkShowDeleted->setText(QStringLiteral("Csak a fiz. hat. túllépők"));
  chkShowDeleted->setParent(p);
  chkKorositas = Check(p, "chkKorositas", QStringLiteral("Korosítás"));
  boxes->addWidget(chkShowDeleted);
  boxes->addWidget(chkKorositas);
  boxes->addStretch(1);
  grid->addLayout(boxes, 1, 0);

  auto* rest = new QHBoxLayout;
  rest->addWidget(new QLabel(QStringLiteral("Számlázási mód:"), p));
  cbInvMode = new QComboBox(p);
  cbInvMode->setObjectName(QStringLiteral("cbInvMode"));
  // The order is part of the filter: LoadList turns the position into the invoicing mode code, so
  // an entry cannot be moved or inserted without changing that mapping.
  cbInvMode->addItems({QStringLiteral("összes"), QStringLiteral("normál számla"), QStringLiteral("távszámla"),
                       QStringLiteral("e-számla")});
  rest->addWidget(cbInvMode);
  rest->addWidget(new QLabel(QStringLiteral("Ügyfél csoport:"), p));
  cbClientGroup = new QComboBox(p);
  cbClientGroup->setObjectName(QStringLiteral("cbClientGroup"));
  cbClientGroup->setMinimumWidth(140);
  rest->addWidget(cbClientGroup);
  chkLoadInvItems = Check(p, "chkLoadInvItems", QStringLiteral("SZJ számok és tételek mutatása"));
  rest->addWidget(chkLoadInvItems);
  btnExport = new QPushButton(QStringLiteral("Lista exportálása (CSV)"), p);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnPrintVonalKodosSzamlaLista = new QPushButton(QStringLiteral("Vonalkódos számla lista"), p);
  btnPrintVonalKodosSzamlaLista->setObjectName(QStringLiteral("btnPrintVonalKodosSzamlaLista"));
  rest->addWidget(btnExport);
  rest->addWidget(btnPrintVonalKodosSzamlaLista);
  rest->addStretch(1);
  auto* totalsCaption = new QLabel(QStringLiteral("Összegzés:"), p);
  QFont bold = totalsCaption->font();
  bold.setBold(true);
  totalsCaption->setFont(bold);
  Label10 = new QLabel(QStringLiteral("0 Ft"), p);
  Label10->setObjectName(QStringLiteral("Label10"));
  Label10->setFont(bold);
  Label11 = new QLabel(QStringLiteral("(br. 0 Ft)"), p);
  Label11->setObjectName(QStringLiteral("Label11"));
  Label1 = new QLabel(QStringLiteral("(Kerekítés: 0 Ft)"), p);
  Label1->setObjectName(QStringLiteral("Label1"));
  rest->addWidget(totalsCaption);
  rest->addSpacing(4);
  for (QLabel* label : {Label10, Label11, Label1}) rest->addWidget(label);
  grid->addLayout(rest, 2, 0);

  // The base's switch reloads through this window's reload.
  disconnect(chkShowDeleted, &QCheckBox::clicked, this, &TAncientListForm::chkShowDeletedClick);
  // The clicked signal is emitted for the user's click but not for setChecked, so FormShowHandler,
  // PrepareForDrag and ControlTick can set these controls without starting a load. rbKintlevosegek
  // is left out because its own handler sets the period before reloading.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           rbSzamlak, chkPayMode1, chkPayMode2, chkPayMode3, chkPayMode4, chkNormal, chkStorno, chkNyugta,
           chkKorrekcios, chkKivezetett, chkShowDeleted})
    connect(b, &QAbstractButton::clicked, this, &TKintlevosegekForm::ReloadNow);
  connect(rbKintlevosegek, &QRadioButton::clicked, this, &TKintlevosegekForm::rbKintlevosegekClick);
  // Unlike clicked, currentIndexChanged is also emitted when code changes the combo, so
  // FormShowHandler has to block the signals while it fills cbClientGroup.
  connect(cbInvMode, &QComboBox::currentIndexChanged, this, &TKintlevosegekForm::ReloadNow);
  connect(cbClientGroup, &QComboBox::currentIndexChanged, this, &TKintlevosegekForm::ReloadNow);
  // A date change does not load by itself: typing a date passes through several values, and each
  // would start a query. The reload waits for the button.
  connect(dtpFrom, &QDateEdit::dateChanged, this, &TKintlevosegekForm::DateFilterChanged);
  connect(dtpTo, &QDateEdit::dateChanged, this, &TKintlevosegekForm::DateFilterChanged);
  for (QRadioButton* b : {rbKelt, rbTelj, rbBef})
    connect(b, &QRadioButton::clicked, this, &TKintlevosegekForm::DateFilterChanged);
  connect(btnFilter, &QPushButton::clicked, this, &TKintlevosegekForm::ReloadNow);
  connect(btnReloadList, &QPushButton::clicked, this, &TKintlevosegekForm::ReloadNow);
  // The type-ahead search also looks into the item columns, so filling or emptying them can change
  // which rows pass; the search is therefore applied again after the reload.
  connect(chkLoadInvItems, &QCheckBox::clicked, this, [this] {
    ReloadNow();
    ApplyFilter();
  });
  connect(chkKorositas, &QCheckBox::clicked, this, &TKintlevosegekForm::chkKorositasClick);
}

void TKintlevosegekForm::BuildAgeingPanel() {
  const TAgeingPanel ageing = AddAgeingPanel(vsList, QStringLiteral("------"));
  pnlKorositas = ageing.panel;
  for (int k = 0; k < 7; ++k) lKorositas[k] = ageing.sums[k];
  lKorositasOsszes = ageing.total;
}

void TKintlevosegekForm::BuildMenu() {
  // Invoices are neither created nor deleted from this list. The entries are hidden and disabled
  // here, and the NewItem and DeleteItem overrides cover calls that come another way.
  miNewItem->setVisible(false);
  miNewItem->setEnabled(false);
  miDeleteItem->setVisible(false);
  miDeleteItem->setEnabled(false);
  miEditItem->setText(QStringLiteral("Megtekint..."));
  pmList->setDefaultAction(miEditItem);
  miMuveletek = Action(pmList, "miMuveletek", QStringLiteral("Műveletek..."));
  miMuveletek->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
  miMuveletek->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The shortcut works only through a widget the action belongs to. The popup menu is no such
  // place while it is closed, so the action is added to the window as well.
  addAction(miMuveletek);
  miPayIn = Action(pmList, "miPayIn", QStringLiteral("Befizetés..."));
  miPayInKP = Action(pmList, "miPayInKP", QStringLiteral("Befizetés pénztárbizonylattal..."));
  miMegjegyzes = Action(pmList, "miMegjegyzes", QStringLiteral("Megjegyzés..."));
  miCreateInvCopy = Action(pmList, "miCreateInvCopy", QStringLiteral("Hasonló számla kiállítása..."));
  miPrintFedlap = Action(pmList, "miPrintFedlap", QStringLiteral("Fedlap nyomtatása..."));
  miMasolat = OutputMenu(pmList, "miMasolat", QStringLiteral("Másolat"));
  miPrint1 = OutputMenu(pmList, "miPrint1", QStringLiteral("Valódi (1/n)"));
  miPrint2 = OutputMenu(pmList, "miPrint2", QStringLiteral("Valódi (2/n)"));
  miPrint3 = OutputMenu(pmList, "miPrint3", QStringLiteral("Valódi (3/n)"));
  // Hidden until showEvent reveals as many of them as the SzolgCount setting asks for.
  for (QMenu* menu : {miPrint1, miPrint2, miPrint3}) menu->menuAction()->setVisible(false);
  miSpecExport = Action(pmList, "miSpecExport", QStringLiteral("Kijelöltek exportálása PDF-be havi bontásban..."));
  miSpecExport->setVisible(false);
  pmCSVExport = new QMenu(this);
  pmCSVExport->setObjectName(QStringLiteral("pmCSVExport"));
  miExportAll = Action(pmCSVExport, "miExportAll", QStringLiteral("Lista exportálása..."));
  miExportTextFiltered = Action(pmCSVExport, "miExportTextFiltered", QStringLiteral("Előgépeléssel szűrt lista exportjra..."));
  // Has to come last: the constructor of the actions object connects to the entries made above.
  FActions = std::make_unique<TKintlevosegekActions>(*this, FHandler);
}

// --- window life ---------------------------------------------------------------------------

void TKintlevosegekForm::showEvent(QShowEvent* event) {
  // The presets run once in the life of the window. A spontaneous show event comes from the window
  // system, for example on restoring a minimised window, and must not reset the user's filters.
  const bool first = !event->spontaneous() && !property("ledvikShown").toBool();
  if (!first) {
    TAncientListForm::showEvent(event);
    return;
  }
  // Marked before the work starts, so that a further show event during it takes the short path
  // above.
  setProperty("ledvikShown", true);
  FormShowHandler();
  TAncientListForm::showEvent(event);
  // FormShowHandler switched loading off. It stays off through the base's show handling, so
  // nothing there loads with half-set filters; from here on ReloadNow and LoadList do their work.
  FLoadEnabled = true;
  vsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Bounded to the three menus of the array below: a setting of 5 shows three of them, a negative
  // one shows none.
  const int copies = qBound(0, FHandler.Settings().GetSetting(QStringLiteral("SzolgCount")).AsInteger(), 3);
  QMenu* const printMenus[] = {miPrint1, miPrint2, miPrint3};
  for (int i = 0; i < copies; ++i) printMenus[i]->menuAction()->setVisible(true);
  QHeaderView* header = vsList->header();
  // Section 0 (the id) or -1 (none) counts as no chosen order; the list then opens by invoice
  // number, descending.
  if (header->sortIndicatorSection() <= 0) header->setSortIndicator(cNumber, Qt::DescendingOrder);
  Sort();
  pnShowDeleted->setVisible(true);
}

void TKintlevosegekForm::FormShowHandler() {
  // Every control is set before the first load, so the load sees one consistent set of filters.
  // showEvent switches loading on again.
  FLoadEnabled = false;
  for (QCheckBox* b : {chkStorno, chkNyugta, chkKorrekcios, chkShowDeleted, chkKorositas}) b->setChecked(false);
  chkNormal->setChecked(true);
  rbSzamlak->setChecked(true);
  FUseEditHook = true;
  // Editing a row is redirected to the invoice preview, which is why BuildMenu names the edit
  // entry "Megtekint...".
  FOnEditRow = [this](TMySQLRow* row) { FActions->PreviewInvoice(row); };
  const QDate today = FToday();
  // The opening period is the whole current month: on 10 February 2024 it runs from the 1st to the
  // 29th.
  dtpFrom->setDate(QDate(today.year(), today.month(), 1));
  dtpTo->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
  miSpecExport->setVisible(true);
  btnPrintVonalKodosSzamlaLista->setVisible(
      FHandler.Settings().GetSetting(QStringLiteral("print_vonalkodos_szamla_lista")).AsBoolean());
  // Clearing and filling the combo changes its current index, and each change would otherwise call
  // ReloadNow.
  cbClientGroup->blockSignals(true);
  cbClientGroup->clear();
  // Added before the groups are read, so the combo still has a valid choice when the query fails.
  cbClientGroup->addItem(QStringLiteral("Összes"), kAllGroups);
  std::unique_ptr<TMySQLDataSet> groups;
  if (FHandler.LoadClientGroups(groups) && groups) {
    for (int i = 0; i < groups->RowCount(); ++i)
      cbClientGroup->addItem(TextAt(groups->GetRow(i), client_group_col::kName),
                             IntAt(groups->GetRow(i), client_group_col::kId));
  } else {
    Log(QStringLiteral("Loading the client groups failed: ") + FHandler.LastError());
  }
  cbClientGroup->setCurrentIndex(0);
  cbClientGroup->blockSignals(false);
  // The counterpart of StoreExportFolders in closeEvent.
  FActions->ReadExportFolders();
  ReadFilters();
  // The setDate calls above fired dateChanged and so enabled the button, although the user has
  // changed nothing yet.
  btnFilter->setEnabled(false);
}

void TKintlevosegekForm::closeEvent(QCloseEvent* event) {
  TAncientListForm::closeEvent(event);
  // The base may refuse the close. The window then stays in use, so its folders are not stored and
  // it remains registered.
  if (!event->isAccepted()) return;
  FActions->StoreExportFolders();
  // Cleared already here, because the object can outlive its closing and should no longer be found
  // by KintlevosegekForm() in the meantime.
  if (g_receivables == this) g_receivables = nullptr;
}

// --- filters ----------------------------------------------------------------------------------

int TKintlevosegekForm::DateKind() const {
  if (rbTelj->isChecked()) return kByServiceDate;
  if (rbBef->isChecked()) return kByPayment;
  return kByIssueDate;
}

QString TKintlevosegekForm::PayModeFilterText() const {
  QStringList codes;
  const QCheckBox* boxes[] = {chkPayMode1, chkPayMode2, chkPayMode3, chkPayMode4};
  // The position is the code: with the first and third box ticked the result is "0,2", and with
  // none ticked it is an empty text.
  for (int code = 0; code < 4; ++code)
    if (boxes[code]->isChecked()) codes << QString::number(code);
  return codes.join(u',');
}

int TKintlevosegekForm::ClientGroupId() const {
  const QVariant id = cbClientGroup->currentData();
  // An entry without data is treated like no selection, because toInt would turn it into 0 and
  // filter by a group of that id.
  return cbClientGroup->currentIndex() < 0 || !id.isValid() ? kAllGroups : id.toInt();
}

void TKintlevosegekForm::ReadFilters() {
  // FMode is what the next load will use. The rows on screen belong to FLoadedMode until that load
  // has run.
  FMode = rbKintlevosegek->isChecked() ? kReceivables : kIssued;
  FOverdueOnly = chkShowDeleted->isChecked();
  FShowNormal = chkNormal->isChecked();
  FShowReceipts = chkNyugta->isChecked();
  FShowStorno = chkStorno->isChecked();
  FShowCorrections = chkKorrekcios->isChecked();
  FOmittedOnly = chkKivezetett->isChecked();
  FDateFrom = dtpFrom->date();
  FDateTo = dtpTo->date();
  FDateKind = DateKind();
}

void TKintlevosegekForm::rbKintlevosegekClick() {
  // The period set below comes from invoice dates, so the date kind returns to the issue date.
  // setChecked emits no clicked signal, so this does not pass through DateFilterChanged.
  rbKelt->setChecked(true);
  const QDate oldest = FHandler.Receivables().GetOldestUnpaidInvoiceDate();
  const QDate newest = FHandler.Receivables().GetNewestUnpaidInvoiceDate();
  // Without any unpaid invoice the period stays as it was.
  if (oldest != DateZero()) dtpFrom->setDate(oldest);
  // Both setDate calls enable btnFilter again; the reload that follows disables it. When
  // PrepareForDrag has switched loading off, the button waits for that method's own reload.
  if (newest != DateZero()) dtpTo->setDate(newest);
  ReloadNow();
}

void TKintlevosegekForm::DateFilterChanged() { btnFilter->setEnabled(true); }

void TKintlevosegekForm::ReloadNow() {
  // Returns early before the first show is complete and while PrepareForDrag sets several controls
  // in a row.
  if (!FLoadEnabled) return;
  ReadFilters();
  LoadSorted();
  btnFilter->setEnabled(false);
  // The sums are brought up to date even while their panel is hidden.
  UpdateAgeingTotals();
}

void TKintlevosegekForm::chkKorositasClick() {
  UpdateAgeingTotals();
  // The base order by column returns when the box is off; AgeingShown reads the same box, so
  // CompareRows and the row colours follow it at once.
  pnlKorositas->setVisible(chkKorositas->isChecked());
  // The order depends on the switch: the proxy sorts again from scratch.
  RowsChanged();
  Sort();
  vsList->viewport()->update();
}

void TKintlevosegekForm::ControlTick() {
  // Runs on each tick of the base's timer and derives the enabled controls from the chosen view,
  // instead of tracking each change that might affect them. Each setter is called only on a real
  // difference, which spares repaints on the many ticks where nothing has changed.
  const QString status = QString::number(VisibleRowCount()) + QStringLiteral(" db számla/bizonylat látható a listában.");
  if (sbMain->currentMessage() != status) sbMain->showMessage(status);
  const bool receivables = rbKintlevosegek->isChecked();
  for (QCheckBox* b : {chkStorno, chkNyugta, chkNormal})
    if (b->isEnabled() != !receivables) b->setEnabled(!receivables);
  if (chkShowDeleted->isEnabled() != receivables) chkShowDeleted->setEnabled(receivables);
  if (receivables) {
    // Unticked without a reload: LoadReceivables takes no correction flag, so the rows would be
    // the same.
    if (chkKorrekcios->isChecked()) chkKorrekcios->setChecked(false);
    if (!chkKorositas->isEnabled()) chkKorositas->setEnabled(true);
  } else {
    if (chkKorositas->isChecked()) {
      chkKorositas->setChecked(false);
      // setChecked does not emit clicked, so the handler is called directly. Without it the panel
      // would stay visible and the list would not be sorted again after leaving the receivables
      // view.
      chkKorositasClick();
    }
    if (chkKorositas->isEnabled()) chkKorositas->setEnabled(false);
  }
}

// --- loading and totals ---------------------------------------------------------------------------

void TKintlevosegekForm::LoadList() {
  if (!FLoadEnabled) return;
  // Read here too, so that a load never depends on the caller having done it.
  ReadFilters();
  ++FLoads;
  ShowLoadingPanel(QStringLiteral("Adatok betöltése"));
  // The list is told straight away that its rows are gone, so a repaint during the query finds no
  // old row.
  FRows.clear();
  RowsChanged();
  const QString payModes = PayModeFilterText();
  const QString group = QString::number(ClientGroupId());
  // "Összes" at position 0 becomes -1, and the others become 0, 1 and 2, the same codes that
  // CellText names normál számla, távszámla and e-számla.
  const int einvoice = cbInvMode->currentIndex() - 1;
  bool loaded = false;
  if (FMode == kIssued)
    loaded = FHandler.Receivables().LoadReceivablesFiltered(&FRows, FShowStorno, FDateFrom, FDateTo, FShowReceipts,
                                                            payModes, FShowNormal, FShowCorrections, FDateKind,
                                                            FOmittedOnly, einvoice, group);
  else
    loaded = FHandler.Receivables().LoadReceivables(&FRows, FOverdueOnly, FDateFrom, FDateTo, payModes, FDateKind,
                                                    einvoice, group);
  // Set on a failed load as well, so that the totals and the columns follow the view that was
  // asked for.
  FLoadedMode = FMode;
  // True only when the load succeeded and no filter left out an open invoice. UpdateTotals may
  // then sum the rows in hand and save a second query.
  FRowsHoldOpenTotal = loaded && FMode == kReceivables &&
                       TReceivables::ListsEveryOpenInvoice(FOverdueOnly, payModes, einvoice, group);
  if (!loaded) {
    Log(QStringLiteral("Loading the list failed: ") + FHandler.LastError());
    // A load that broke off may have delivered some rows; part of a list would look like a
    // complete one, so it is dropped.
    FRows.clear();
  }
  if (!FRows.empty() && chkLoadInvItems->isChecked()) {
    // A failure here costs only the item columns: the invoices stay listed and NamedField gives
    // empty cells.
    if (!FHandler.Receivables().LoadItemSummary(FRows, FDateKind, FDateFrom, FDateTo))
      Log(QStringLiteral("Loading the item summaries failed: ") + FHandler.LastError());
  }
  // Announced a second time, after the item summaries, since these add fields to rows the list
  // would otherwise have seen without them.
  RowsChanged();
  UpdateTotals();
  HideLoadingPanel();
}

void TKintlevosegekForm::UpdateTotals() {
  // The mode of the rows decides, not the radio button, which may already stand on the other view.
  if (FLoadedMode == kReceivables) {
    // Only the gross is shown here: its VAT is not read. Unfiltered, the
    // rows are the invoices the total sums, as they were read a moment ago.
    int gross = 0;
    if (FRowsHoldOpenTotal) {
      gross = TReceivables::OpenGrossOfRows(FRows);
      Label10->setText(QStringLiteral("br. ") + FormatMoney(gross));
    } else if (FHandler.Receivables().SumOpenGross(gross, FDateFrom, FDateTo, FDateKind)) {
      Label10->setText(QStringLiteral("br. ") + FormatMoney(gross));
    } else {
      // A total that could not be read is never shown as 0.
      Log(QStringLiteral("Summing the receivables failed: ") + FHandler.LastError());
      Label10->setText(QStringLiteral("br. ? (az összegzés nem sikerült)"));
    }
    Label11->hide();
    Label1->hide();
    return;
  }
  // Past the return above the rows are those of the issued view, so its columns are used directly.
  const TViewColumns& c = ColumnsOf(true);
  double net = 0, vat = 0, gross = 0;
  for (const auto& row : FRows) {
    // Only kind 0 is summed; receipts and vouchers are listed but stay out of the invoice totals.
    if (IntAt(row.get(), c.kind) != 0) continue;
    net += MoneyAt(row.get(), c.net);
    vat += MoneyAt(row.get(), c.vat);
    gross += MoneyAt(row.get(), c.total);
  }
  Label10->setText(FormatMoney(net));
  Label11->setText(QStringLiteral("(br.: ") + FormatMoney(gross) + QStringLiteral(" Ft)"));
  // The rounding is what the gross holds beyond net and VAT: 1270 gross with 999.60 net and 269.89
  // VAT gives 0.51. RoundToCents removes the tiny remainder that binary fractions leave, which
  // could otherwise show up as a difference.
  Label1->setText(QStringLiteral("(Kerekítés: ") + FormatMoney(RoundToCents(gross - net - vat)) + QStringLiteral(" Ft)"));
  Label11->show();
  Label1->show();
}

void TKintlevosegekForm::UpdateAgeingTotals() {
  // Indexed by category, with slot 0 taking the rows that have nothing open.
  qint64 sums[8] = {};
  const TViewColumns& c = ColumnsOf(FLoadedMode == kIssued);
  // Taken once, so that all rows are judged by the same day even if midnight passes during the
  // loop.
  const QDate today = FToday();
  for (const auto& row : FRows) {
    const double open = MoneyAt(row.get(), c.open);
    // Each row is rounded to whole forints before it is added: two rows of 100.4 give 200, while
    // rounding their sum would give 201.
    sums[AgeingCategory(open, DateAt(row.get(), c.due), today)] += qRound64(open);
  }
  // The panel's parts are kept as separate members and put together again in the order
  // BuildAgeingPanel took them apart.
  ShowAgeingSums({pnlKorositas, {lKorositas[0], lKorositas[1], lKorositas[2], lKorositas[3], lKorositas[4],
                                 lKorositas[5], lKorositas[6]}, lKorositasOsszes}, sums);
}

// --- rows ------------------------------------------------------------------------------------------

bool TKintlevosegekForm::Issued(const TMySQLRow*) const { return FLoadedMode == kIssued; }

// Rows of the receivables view have no kind field (its position is kNone), so they count as kind
// 0, a plain invoice. Asking Issued first keeps the missing column from being read; IsStorno does
// the same.
int TKintlevosegekForm::Kind(const TMySQLRow* row) const {
  return Issued(row) ? IntAt(row, ColumnsOf(true).kind) : 0;
}

bool TKintlevosegekForm::IsStorno(const TMySQLRow* row) const {
  return Issued(row) && IntAt(row, ColumnsOf(true).storno) != 0;
}

bool TKintlevosegekForm::AgeingShown() const {
  // Both conditions are needed: the box can still be ticked for a moment after the issued view has
  // been loaded, until ControlTick clears it.
  return FLoadedMode == kReceivables && chkKorositas->isChecked();
}

int TKintlevosegekForm::RowAgeingCategory(const TMySQLRow* row) const {
  const TViewColumns& c = ColumnsOf(Issued(row));
  return AgeingCategory(MoneyAt(row, c.open), DateAt(row, c.due), FToday());
}

QString TKintlevosegekForm::CellText(const TMySQLRow* row, int column) const {
  // Display, sorting and the type-ahead search all use this text, so a changed wording or format
  // here also changes the order and what the search finds.
  const bool issued = Issued(row);
  const TViewColumns& c = ColumnsOf(issued);
  const int kind = Kind(row);
  const bool document = kind == 1 || kind == 2;  // a receipt or a voucher
  switch (column) {
    case cId: return TextAt(row, c.id);
    case cDue: {
      // The due date holds no time: it shows as a date.
      const auto f = ValueAt(row, c.due);
      return f ? f->AsDateText() : QString();
    }
    case cNumber: {
      QString text = InvoiceNumberText(kind, DateAt(row, c.issued), IntAt(row, c.serial), TextAt(row, c.numberText));
      if (issued) {
        // The mark goes on a second line and becomes part of the text that is sorted and searched.
        // A storno that is also a correction is marked as storno only.
        if (IsStorno(row))
          text += QStringLiteral("\r\n[Stornó]");
        else if (IntAt(row, c.correction) != 0)
          text += QStringLiteral("\r\n[Korrekciós]");
      }
      return text;
    }
    case cPayer: return TextAt(row, c.name) + kBreak + TextAt(row, c.addr1) + kBreak + TextAt(row, c.addr2);
    case cOpen: return Money(row, c.open);
    case cIssued: return DateText(row, c.issued);
    case cPayMode: return issued && document ? QStringLiteral("Nyugta") : PaymentModeName(IntAt(row, c.payMode));
    case cTotal: return Money(row, c.total);
    case cService: return DateText(row, c.service);
    case cSettled:
      // The receivables view must leave here: it has no last payment column, and the date below
      // would be read from position kNone. In the issued view a cancelled or corrected invoice
      // shows that state before any date, and a receipt counts as settled on the day it was
      // issued.
      if (!issued) return IntAt(row, c.corrected) != 0 ? QStringLiteral("Korrekciózott") : QString();
      if (IntAt(row, c.stornoed) != 0) return QStringLiteral("stornózott");
      if (IntAt(row, c.corrected) != 0) return QStringLiteral("korrekciózott");
      return kind == 1 ? DateText(row, c.issued) : DateText(row, c.lastPayment);
    case cClient: return TextAt(row, c.payer);
    case cVat: return document ? QString() : Money(row, c.vat);
    case cAgeing: return issued ? QStringLiteral("n/a") : AgeingCategoryName(RowAgeingCategory(row));
    case cClientType: return ClientKindName(TextAt(row, c.clientType));
    case cRelated: return TextAt(row, c.related);
    case cItems: return NamedField(row, "tetelek");
    case cSzj: return NamedField(row, "szj");
    case cComment: return TextAt(row, c.comment);
    // An id below 1 means that there is no partner, so the cell stays empty instead of showing 0.
    case cPid: return IntAt(row, c.pid) >= 1 ? TextAt(row, c.pid) : QString();
    case cSettleMode:
      // Only a receipt has a settlement mode here; it is told from the cash payments field, where
      // 0 means a transfer.
      if (!issued || kind != 1) return QString();
      return IntAt(row, c.cash) == 0 ? QStringLiteral("átutalás") : QStringLiteral("készpénz");
    case cInvMode:
      switch (IntAt(row, c.einvoice)) {
        case 1: return QStringLiteral("távszámla");
        case 2: return QStringLiteral("e-számla");
        default: return QStringLiteral("normál számla");
      }
    case cPayments:
      // A receipt or voucher is its own payment, so the text is made from its issue date and total
      // in the form of the payment lines, such as "2024.03.05 (5000 Ft)".
      if (document) return DateText(row, c.issued) + QStringLiteral(" (") + Money(row, c.total) + u')';
      return TextAt(row, c.payments);
    case cPaymentSum:
      if (document) return Money(row, c.total);
      return FormatMoney(SumPaymentsText(TextAt(row, c.payments))) + kFt;
    case cDocuments: return TextAt(row, c.documents);
    case cPrinted: return TextAt(row, c.printCount);
    case cOmitted:
      // The receivables view has neither of the omission columns, so it has to return before they
      // are read.
      if (!issued) return QStringLiteral("n/a");
      return IntAt(row, c.omit) != 0 ? DateText(row, c.omitDate) : QStringLiteral("nincs");
    case cIssuedBy: return TextAt(row, c.issuedBy);
    case cNet27: case cVat27: case cNet18: case cVat18: case cNet0: case cVat0: case cNet5: case cVat5: {
      if (document) return QString();
      // Must follow the order of the enum values from cNet27 to cVat5, because the distance from
      // cNet27 is the index: cVat18 lies 3 further on and picks c.vat18.
      const int fields[] = {c.net27, c.vat27, c.net18, c.vat18, c.net0, c.vat0, c.net5, c.vat5};
      return Money(row, fields[column - cNet27]);
    }
    default: return QString();
  }
}

QString TKintlevosegekForm::GetCellText(TMySQLRow* row, int column) { return CellText(row, column); }

QColor TKintlevosegekForm::RowBackground(const TMySQLRow* row, bool selected) const {
  // In the ageing view the selection is passed on, so that the category's colour takes part in how
  // a selected row looks.
  if (AgeingShown()) return AgeingRowBackground(RowAgeingCategory(row), selected, palette().color(QPalette::Base));
  return selected ? VclColor(clSkyBlue) : palette().color(QPalette::Base);
}

QColor TKintlevosegekForm::RowTextColour(const TMySQLRow* row) const {
  const TViewColumns& c = ColumnsOf(Issued(row));
  const bool correction = IntAt(row, c.correction) != 0;
  if (!Issued(row)) return correction ? kCorrectionText : palette().color(QPalette::Text);
  // Storno is tested before the kind and the correction, so a storno row is green whatever else
  // applies to it.
  if (IsStorno(row)) return QColor(0, 128, 0);
  switch (Kind(row)) {
    case 1: return QColor(0, 0, 255);
    case 2: return kCorrectionText;
    default: return correction ? kCorrectionText : palette().color(QPalette::Text);
  }
}

bool TKintlevosegekForm::RowTextBold(const TMySQLRow* row) const {
  // Bold is kept for plain invoices that are a storno or a correction; receipts and vouchers are
  // told apart by colour and slant alone.
  if (!Issued(row) || Kind(row) != 0) return false;
  return IsStorno(row) || IntAt(row, ColumnsOf(true).correction) != 0;
}

bool TKintlevosegekForm::RowTextItalic(const TMySQLRow* row) const {
  return Issued(row) && Kind(row) == 2 && IntAt(row, ColumnsOf(true).incoming) != 0;
}

int TKintlevosegekForm::CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) {
  // While the ageing is shown the column is ignored: a click on any header still orders by
  // category, and rows of one category compare as equal.
  if (AgeingShown()) {
    const int a = RowAgeingCategory(row1), b = RowAgeingCategory(row2);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  return CompareCellTexts(CellText(row1, column), CellText(row2, column));
}

// CompareRows' order with each row's cell (or ageing category) worked out
// once: the cells of the invoice number and the dates are built from several
// fields, and a month's list is sorted as it opens.
TRowOrder TKintlevosegekForm::SortOrder(int column) {
  if (AgeingShown())
    return OrderByKeys([this](TMySQLRow* row) { return RowAgeingCategory(row); },
                       [](int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); });
  // Shared, because the key function is returned and goes on using the collator after this method
  // has ended.
  auto collator = std::make_shared<const QCollator>();  // the locale's, as QString::localeAwareCompare's
  return OrderByKeys(
      [this, column, collator](TMySQLRow* row) { return CellOrderKey(CellText(row, column), collator.get()); },
      CompareCellKeys);
}

bool TKintlevosegekForm::MatchesSearch(TMySQLRow* row, const QString& upperSearch) {
  if (upperSearch.isEmpty()) return true;
  // Starts after the id, which is not searched, and goes through every other column whether or not
  // it is in view. The search text must arrive in upper case, since only the cell's text is
  // converted here.
  for (int column = 1; column < cColumnCount; ++column)
    if (CellText(row, column).toUpper().contains(upperSearch)) return true;
  return false;
}

// --- the list-window contract ------------------------------------------------------------------------

void TKintlevosegekForm::NewItem() {
  // Creating is turned into a cancel, so the window does not stay in its state for a new item.
  FIsNew = false;
  btnCancelClick();
  vsList->setFocus();
}

bool TKintlevosegekForm::DeleteItem(TMySQLRow*) {
  vsList->setFocus();
  return false;
}

void TKintlevosegekForm::ObserverCallBack(TFormUpdateMessage* message) {
  // A message with a non-zero status is dropped altogether; not even the base sees it.
  if (!message || message->Status != 0) return;
  // A change in the receivables matters only while that view is chosen, but a general reload
  // request applies to both. The reload comes before the base handles the message.
  if (message->Kind == TFormUpdateMessage::mkReLoadList ||
      (message->Kind == TFormUpdateMessage::mkReceivables && FMode == kReceivables))
    ReloadNow();
  TAncientListForm::ObserverCallBack(message);
}

// --- the group settlement ---------------------------------------------------------------------------

void TKintlevosegekForm::PrepareForDrag() {
  // A drag carries one invoice, the focused row, so several selected rows would be misleading.
  vsList->setSelectionMode(QAbstractItemView::SingleSelection);
  // The old value is restored and not simply set to true: on a window whose first show is not
  // complete, loading has to stay off.
  const bool wasEnabled = FLoadEnabled;
  FLoadEnabled = false;  // one load at the end, not one per control set
  rbKintlevosegek->setChecked(true);
  rbKintlevosegekClick();
  const QDate today = FToday();
  // Must follow rbKintlevosegekClick, which sets the start to the oldest unpaid invoice and would
  // overwrite this. The period now starts on the first of the previous month: on 15 January 2025
  // it starts on 1 December 2024. The end date stays as that handler left it.
  dtpFrom->setDate(QDate(today.year(), today.month(), 1).addMonths(-1));
  FLoadEnabled = wasEnabled;
  ReloadNow();
}

std::optional<TSzamlaDragObject> TKintlevosegekForm::vsListStartDrag() {
  const TMySQLRow* row = FocusedRow();
  // Only a plain invoice can be settled: receipts, vouchers, stornos and, below, cancelled
  // invoices give no payload. In these cases the timer is not started either, so the settlement
  // window stays where it is.
  if (!row || Kind(row) != 0 || IsStorno(row)) return std::nullopt;
  const TViewColumns& c = ColumnsOf(Issued(row));
  if (IntAt(row, c.stornoed) != 0) return std::nullopt;
  TSzamlaDragObject payload;
  payload.FInvoiceNumber = IntAt(row, c.serial);
  payload.FIssueDate = DateAt(row, c.issued);
  // The payload holds whole forints: an open amount of 1250.5 is carried as 1251.
  payload.FOpenAmount = int(qRound64(MoneyAt(row, c.open)));
  tActivateCSVForm->start();
  return payload;
}

void TKintlevosegekForm::tActivateCSVFormTimer() {
  tActivateCSVForm->stop();
  // The source is tested first because calling an empty std::function throws; BringForward deals
  // with a null window.
  if (SettlementWindowSource()) BringForward(SettlementWindowSource()());
}

void TKintlevosegekForm::StartDrag() {
  const std::optional<TSzamlaDragObject> payload = vsListStartDrag();
  if (!payload) return;
  // Not deleted here: Qt disposes of the drag object when the drag is over, and the drag owns its
  // mime data. exec returns only after the drop or a cancel.
  auto* drag = new QDrag(vsList);
  drag->setMimeData(payload->ToMimeData());
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

bool TKintlevosegekForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == vsList->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Pressing another button disarms, so only a move with the left button held down can start
        // a drag.
        FDragArmed = mouse->button() == Qt::LeftButton;
        FDragStart = mouse->position().toPoint();
        break;
      }
      case QEvent::MouseMove: {
        if (!FDragArmed) break;
        const QPoint moved = static_cast<QMouseEvent*>(event)->position().toPoint() - FDragStart;
        // Both tests mean six whole pixels or more: a move of 5 and 5 is still a click, a move of
        // 6 and 0 starts the drag.
        if (std::abs(moved.x()) > 5 || std::abs(moved.y()) >= 6) {
          // Disarmed before the drag starts, because exec runs its own event loop and the button's
          // release may never reach this filter; an armed flag would start a new drag at the next
          // move.
          FDragArmed = false;
          StartDrag();
          // The move is consumed, so the list does not also take it as a change of the selection.
          return true;
        }
        break;
      }
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        // The second press of a double click arrives as its own event type and not as a press, so
        // opening a row cannot turn into a drag.
        FDragArmed = false;
        break;
      default:
        break;
    }
  }
  return TAncientListForm::eventFilter(watched, event);
}

TKintlevosegekForm* ShowReceivablesForDrag(TMainForm& main) {
  // The result is null when the entry gives no window or one of another type, and callers have to
  // check it. Otherwise the window is returned with its receivables already loaded for dragging.
  auto* window = qobject_cast<TKintlevosegekForm*>(main.ShowWorkWindow(kEntry));
  if (window) window->PrepareForDrag();
  return window;
}

}  // namespace ledvik
