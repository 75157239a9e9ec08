/*
 * Lets the user edit one contract's discount lines in a tab and writes them back. LoadDiscounts
 * reads the rows into FDiscounts and lbDiscounts, which run in parallel: the list's row number is
 * the index into the vector, so both have to grow and shrink together. Selecting a row copies the
 * line into the editor, and an edit goes straight back into the line through DiscountEdited, with
 * FDiscountLoading keeping the two directions apart. A timer sets the enabled states and fee
 * labels. SaveDiscountsOnly shows the order of a save: check, write, clear the mark, reload.
 */
#include "customers/ContractDiscounts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLocale.h"
#include "core/ProgramLogs.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "customers/ContractPage.h"
#include "customers/FormWidgets.h"
#include "customers/PartnersForm.h"
#include "data/BillingRules.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/NetworkData.h"
#include "data/billing/ItemBuilders.h"
#include "data/clients/Discounts.h"

namespace ledvik {

namespace {

using customers::Named;

// The position in this list is the value kept in TDiscountItem::FUnit: 0 is forint, 1 percent, 2
// days. Reordering the entries would change the unit of lines already loaded.
const QStringList kAllUnits{QStringLiteral("Forint"), QStringLiteral("Százalék"), QStringLiteral("Nap")};
// Indexed by the row of cbDiscountLength: "Folyamatos" is T, "Egyszeri" t, "Fixdíjas" F and
// "Időszakos" i. KindIndex is the inverse and has to change along with it.
const char* const kKinds[] = {"T", "t", "F", "i"};

// The match is case-sensitive, since T and t are different kinds. An empty or unknown letter falls
// to 0 and is shown as "Folyamatos".
int KindIndex(const QString& kind) {
  if (kind == u"t") return 1;
  if (kind == u"F") return 2;
  if (kind == u"i") return 3;
  return 0;
}

QDateTime DiscountDate(const QString& text) {
  const QDateTime d = DecodeMySQLDateTime(text);
  return d.isValid() ? d : DateTimeZero();
}

QLabel* FeeLabel(QWidget* parent, const char* name) {
  auto* label = Named(new QLabel(parent), name);
  QFont font = label->font();
  font.setPointSize(font.pointSize() + 4);
  font.setBold(true);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: green;"));
  return label;
}

}  // namespace

TContractDiscounts::TContractDiscounts(TPartnersForm& form, TContractPage& page, TMySQLHandler& handler)
    : FForm(form), FPage(page), FHandler(handler) {
  setObjectName(QStringLiteral("TabSheet1"));
  auto* layout = new QHBoxLayout(this);
  lbDiscounts = Named(new QListWidget(this), "lbDiscounts");
  lbDiscounts->setFont(QFont(QStringLiteral("Courier New")));
  miNewDiscount = customers::ListAction(lbDiscounts, QStringLiteral("Új kedvezmény"), "miNewDiscount", Qt::Key_Insert);
  miDeleteDiscount =
      customers::ListAction(lbDiscounts, QStringLiteral("Kevezmény törlése"), "miDeleteDiscount", Qt::Key_Delete);
  layout->addWidget(lbDiscounts, 1);

  auto* right = new QVBoxLayout;
  layout->addLayout(right, 1);
  auto* editor = new QGridLayout;
  right->addWidget(new QLabel(QStringLiteral("Kedvezmény adatai:"), this));
  right->addLayout(editor);
  const auto label = [this](const QString& text) { return new QLabel(text, this); };
  lDiscountValue = label(QStringLiteral("Érték (nettó):"));
  edDiscountValue = Named(new QLineEdit(QStringLiteral("0,0"), this), "edDiscountValue");
  lDiscountKind = label(QStringLiteral("Mértékegység:"));
  cbDiscountKind = Named(new QComboBox(this), "cbDiscountKind");
  cbDiscountKind->addItems(kAllUnits);
  lDiscountLength = label(QStringLiteral("Típus:"));
  cbDiscountLength = Named(new QComboBox(this), "cbDiscountLength");
  cbDiscountLength->addItems({QStringLiteral("Folyamatos"), QStringLiteral("Egyszeri"), QStringLiteral("Fixdíjas"),
                              QStringLiteral("Időszakos")});
  lDiscountStart = label(QStringLiteral("Első esedékesség:"));
  dtpDiscountStart = Named(new QDateEdit(QDate::currentDate(), this), "dtpDiscountStart");
  dtpDiscountStart->setCalendarPopup(true);
  dtpDiscountStart->setDisplayFormat(ShortDateForm());
  lDiscountEnd = label(QStringLiteral("Utolsó esedékesség:"));
  dtpDiscountEnd = Named(new QDateEdit(QDate::currentDate(), this), "dtpDiscountEnd");
  dtpDiscountEnd->setCalendarPopup(true);
  dtpDiscountEnd->setDisplayFormat(ShortDateForm());
  lDiscountComment = label(QStringLiteral("Megjegyzés:"));
  meDiscountComment = Named(new QPlainTextEdit(this), "meDiscountComment");
  meDiscountComment->setMaximumHeight(60);
  lDiscountWarning = label(QStringLiteral("FIGYELEM! A mező tartalma megjelenik a számlán!"));
  lDiscountWarning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  lDiscountUser = label(QStringLiteral("Rögzítette:"));
  lbDiscountUser = Named(label(QStringLiteral("-")), "lbDiscountUser");
  lbDiscountUserDate = Named(label(QString()), "lbDiscountUserDate");
  int r = 0;
  for (auto [l, w] : {std::pair<QLabel*, QWidget*>{lDiscountValue, edDiscountValue}, {lDiscountKind, cbDiscountKind},
                      {lDiscountLength, cbDiscountLength}, {lDiscountStart, dtpDiscountStart},
                      {lDiscountEnd, dtpDiscountEnd}, {lDiscountComment, meDiscountComment}}) {
    editor->addWidget(l, r, 0);
    editor->addWidget(w, r++, 1);
  }
  editor->addWidget(lDiscountWarning, r++, 1);
  auto* user = new QHBoxLayout;
  user->addWidget(lbDiscountUser);
  user->addWidget(lbDiscountUserDate);
  user->addStretch();
  editor->addWidget(lDiscountUser, r, 0);
  editor->addLayout(user, r++, 1);
  auto* fees = new QHBoxLayout;
  fees->addWidget(label(QStringLiteral("Havidíj(nettó):")));
  lKedvezmenyertek = FeeLabel(this, "lKedvezmenyertek");
  fees->addWidget(lKedvezmenyertek);
  lFixIP = Named(label(QStringLiteral("+ fix IP-cím:")), "lFixIP");
  lFixIPErtek = FeeLabel(this, "lFixIPErtek");
  fees->addWidget(lFixIP);
  fees->addWidget(lFixIPErtek);
  fees->addStretch();
  right->addLayout(fees);
  right->addStretch();
  customers::SaveCancelRow(right, this, btnSaveCtr3, "btnSaveCtr3", btnCancelCtr3, "btnCancelCtr3");
  FPage.pgCtr->addTab(this, QStringLiteral("Kedvezmények"));

  // The signals are connected after the widgets got their first contents, so filling the combo
  // boxes above does not count as an edit.
  connect(lbDiscounts, &QListWidget::currentRowChanged, this, [this] { lbDiscountsClick(); });
  connect(miNewDiscount, &QAction::triggered, this, &TContractDiscounts::miNewDiscountClick);
  connect(miDeleteDiscount, &QAction::triggered, this, &TContractDiscounts::miDeleteDiscountClick);
  connect(edDiscountValue, &QLineEdit::textChanged, this, [this] { DiscountEdited(edDiscountValue); });
  connect(cbDiscountKind, &QComboBox::currentIndexChanged, this, [this] { DiscountEdited(cbDiscountKind); });
  connect(cbDiscountLength, &QComboBox::currentIndexChanged, this, [this] { DiscountEdited(cbDiscountLength); });
  connect(dtpDiscountStart, &QDateEdit::dateChanged, this, [this] { DiscountEdited(dtpDiscountStart); });
  connect(dtpDiscountEnd, &QDateEdit::dateChanged, this, [this] { DiscountEdited(dtpDiscountEnd); });
  connect(meDiscountComment, &QPlainTextEdit::textChanged, this, [this] { DiscountEdited(meDiscountComment); });
  connect(btnSaveCtr3, &QPushButton::clicked, &FPage, &TContractPage::btnSaveCtr1Click);
  connect(btnCancelCtr3, &QPushButton::clicked, &FPage, &TContractPage::btnCancelCtr1Click);
  // The users behind "Rögzítette:" are read while the tab is shown.
  connect(FPage.pgCtr, &QTabWidget::currentChanged, this, [this] {
    // The users are read only when this tab is the one shown; a failed read leaves the list empty,
    // and lbDiscountsClick then shows "<ismeretlen>". The refill at the end puts the name in for
    // the row already selected.
    FDiscountUsers.clear();
    if (FPage.pgCtr->currentWidget() == this && !FHandler.NetworkData().LoadUsers(&FDiscountUsers, false, false))
      FDiscountUsers.clear();
    lbDiscountsClick();
  });
  tDiscountControls = Named(new QTimer(this), "tDiscountControls");
  tDiscountControls->setInterval(250);
  connect(tDiscountControls, &QTimer::timeout, this, &TContractDiscounts::tDiscountControlsTimer);
  tDiscountControls->start();
}

// Replaces the tab's contents with the stored lines of one contract; an id of 0 or less just
// empties and resets the tab. Unsaved edits are lost and the changed mark is cleared, so a caller
// that wants to keep them has to save first.
void TContractDiscounts::LoadDiscounts(int locationId) {
  {
    // Without the blocker, clear() could fire currentRowChanged and run lbDiscountsClick while
    // FDiscounts still holds the previous contract's lines.
    const QSignalBlocker block(lbDiscounts);
    lbDiscounts->clear();
  }
  FDiscounts.clear();
  FixedIpFee = 0;
  if (locationId > 0) {
    TRowList rows;
    if (FHandler.NetworkData().LoadLocationDiscounts(&rows, locationId))
      for (const auto& row : rows) {
        const TMySQLRow* r = row.get();
        namespace dc = location_discount_col;
        TDiscountItem line;
        line.FKind = TextAt(r, dc::kFlag);
        line.FStartDate = DiscountDate(TextAt(r, dc::kStartDate));
        line.FRecordDate = DiscountDate(TextAt(r, dc::kRecordDate));
        line.FUserId = IntAt(r, dc::kUserId);
        line.FComment = TextAt(r, dc::kComment);
        line.FValue = MoneyAt(r, dc::kValue);
        line.FUnit = DiscountTypeCode(TextAt(r, dc::kType));
        line.FEndDate = DiscountDate(TextAt(r, dc::kEndDate));
        line.FDiscountId = IntAt(r, dc::kId);
        FDiscounts.push_back(line);
        lbDiscounts->addItem(line.GetDisplayText());
      }
    TSystemSettings& s = FHandler.Settings();
    // The fee stays 0 unless the static IP setting is filled in and this contract has a paid
    // static IP; the cap check adds it to the package fee.
    if (!s.GetSetting(QStringLiteral("SzolgStaticIPKind")).AsString().isEmpty() &&
        FHandler.ItemBuilders().LocationHasPaidStaticIP(locationId))
      FixedIpFee = AmountTextToFloat(s.GetSetting(QStringLiteral("SzolgStaticIPValue")).AsString());
  }
  // The editor as a new page has it.
  FDiscountLoading = true;
  // FDiscountLoading is on here: these setters emit the same signals as the user's typing and
  // could otherwise set the changed mark or overwrite a line.
  edDiscountValue->setText(QStringLiteral("0,0"));
  cbDiscountKind->setCurrentIndex(0);
  dtpDiscountStart->setDate(QDate::currentDate());
  dtpDiscountEnd->setDate(QDate::currentDate());
  cbDiscountLength->setCurrentIndex(0);
  lbDiscountUser->setText(QStringLiteral("-"));
  lbDiscountUserDate->setText(DateTimeToDisplay(QDateTime::currentDateTime()));
  meDiscountComment->clear();
  FDiscountLoading = false;
  FPage.FDiscountsChanged = false;
}

// Runs from the list's signal and directly from the methods that move the selection; a second run
// gives the same result. With no row selected the old text stays in the fields and the timer
// disables them.
void TContractDiscounts::lbDiscountsClick() {
  const int index = lbDiscounts->currentRow();
  if (index < 0 || index >= int(FDiscounts.size())) return;
  const TDiscountItem& line = FDiscounts[size_t(index)];
  FDiscountLoading = true;
  const bool changed = FPage.FDiscountsChanged;
  edDiscountValue->setText(FloatToAmountText(line.FValue));
  cbDiscountLength->setCurrentIndex(KindIndex(line.FKind));
  // The unit list has to match the kind before the index is set. A fixed-fee line offers forint
  // alone; for other kinds the three units are put back if the short list is still there.
  if (cbDiscountLength->currentIndex() == 2) {
    const QSignalBlocker block(cbDiscountKind);
    cbDiscountKind->clear();
    cbDiscountKind->addItem(kAllUnits[0]);
  } else if (cbDiscountKind->count() != 3) {
    const QSignalBlocker block(cbDiscountKind);
    cbDiscountKind->clear();
    cbDiscountKind->addItems(kAllUnits);
  }
  // The clamp keeps the index inside the short list: FUnit 1 with a single entry gives min(1, 0) =
  // 0, while with three entries it selects "Százalék".
  cbDiscountKind->setCurrentIndex(qMin(line.FUnit, cbDiscountKind->count() - 1));
  dtpDiscountStart->setDate(line.FStartDate.date());
  // Only a periodic line (i) shows its own end date; the others repeat the start date. FEndDate
  // stays untouched, as DiscountEdited ignores the signal during loading.
  dtpDiscountEnd->setDate(line.FKind == u"i" ? line.FEndDate.date() : line.FStartDate.date());
  QString user = QStringLiteral("<ismeretlen>");
  for (const auto& u : FDiscountUsers)
    if (IntAt(u.get(), user_col::kId) == line.FUserId) user = TextAt(u.get(), user_col::kUsername);
  lbDiscountUser->setText(user);
  lbDiscountUserDate->setText(DateTimeToDisplay(line.FRecordDate));
  meDiscountComment->setPlainText(line.FComment);
  FPage.FDiscountsChanged = changed;
  FDiscountLoading = false;
}

// Writes one edited field back into the selected line; sender tells which one. The changed mark is
// set even if no line is selected, and the list text is rebuilt each time from what the line now
// holds.
void TContractDiscounts::DiscountEdited(QObject* sender) {
  if (FDiscountLoading) return;
  FPage.FDiscountsChanged = true;
  const int index = lbDiscounts->currentRow();
  if (index >= 0 && index < int(FDiscounts.size())) {
    TDiscountItem& line = FDiscounts[size_t(index)];
    if (sender == edDiscountValue) {
      const bool valid = IsValidAmountText(edDiscountValue->text());
      // Text that is not a valid amount leaves the last valid value in the line; the red caption
      // shows that field and line differ.
      if (valid) line.FValue = AmountTextToFloat(edDiscountValue->text());
      lDiscountValue->setStyleSheet(valid ? QString() : QStringLiteral("color: red;"));
    } else if (sender == cbDiscountKind) {
      line.FUnit = qMax(0, cbDiscountKind->currentIndex());
    } else if (sender == dtpDiscountStart) {
      // The picker edits the date alone, so the line's time of day is carried over; an end date is
      // set to midnight.
      line.FStartDate = QDateTime(dtpDiscountStart->date(), line.FStartDate.time());
    } else if (sender == dtpDiscountEnd) {
      line.FEndDate = QDateTime(dtpDiscountEnd->date(), QTime(0, 0));
    } else if (sender == meDiscountComment) {
      line.FComment = meDiscountComment->toPlainText();
    } else if (sender == cbDiscountLength) {
      line.FKind = QString::fromLatin1(kKinds[qBound(0, cbDiscountLength->currentIndex(), 3)]);
    }
    lbDiscounts->item(index)->setText(line.GetDisplayText());
  }
  // A fixed-fee line is in forints only.
  const QStringList units = cbDiscountLength->currentIndex() == 2 ? QStringList{kAllUnits[0]} : kAllUnits;
  // Changing the kind can change the set of units. Example: a percent line (FUnit 1) is switched
  // to "Fixdíjas"; three entries against one, so the box is refilled with forint at index 0. The
  // blocker holds back the refill's signals, and the explicit call below stores 0 in FUnit. In
  // that nested call the counts agree, which ends the recursion.
  if (cbDiscountKind->count() != units.size()) {
    {
      const QSignalBlocker block(cbDiscountKind);
      cbDiscountKind->clear();
      cbDiscountKind->addItems(units);
      cbDiscountKind->setCurrentIndex(0);
    }
    DiscountEdited(cbDiscountKind);
  }
}

void TContractDiscounts::miNewDiscountClick() {
  if (FPage.FCurrentLocationId < 0 && !FPage.FNewContract) {
    ShowErrorMessage(QStringLiteral("Válasszon ki szerződést!"));
    return;
  }
  // The vector grows before the list does, because setCurrentRow fires lbDiscountsClick, which
  // looks the new row up in FDiscounts. Growing may move the storage, so no reference to a line
  // may be held across this call.
  FDiscounts.emplace_back(FHandler.DataContext().Now());
  lbDiscounts->addItem(FDiscounts.back().GetDisplayText());
  lbDiscounts->setCurrentRow(lbDiscounts->count() - 1);
  lbDiscountsClick();
  if (!FPage.FNewContract) FPage.FDiscountsChanged = true;
}

// A line with an id above 0 is deleted in the database first, and if that fails nothing changes
// here. Other lines are just dropped from memory.
void TContractDiscounts::miDeleteDiscountClick() {
  const int index = lbDiscounts->currentRow();
  if (index < 0 || index >= int(FDiscounts.size())) return;
  if (!AskYesNo(QStringLiteral("Biztosan törölni szeretné a kedvezményt?"))) return;
  const int id = FDiscounts[size_t(index)].FDiscountId;
  if (id > 0 && !FHandler.NetworkData().DeleteLocationDiscount(id)) {
    ShowErrorMessage(QStringLiteral("Sikertelen volt a kedvezmény törlése!"));
    return;
  }
  AddAppLog(QStringLiteral("discount deleted"), 2);
  FDiscounts.erase(FDiscounts.begin() + index);
  {
    // Blocked, takeItem cannot trigger lbDiscountsClick in the middle of the change; it also hands
    // the item to the caller, hence the delete. Removing index 2 of three lines selects min(2, 1)
    // = 1, and removing the last remaining line gives -1, no selection.
    const QSignalBlocker block(lbDiscounts);
    delete lbDiscounts->takeItem(index);
    lbDiscounts->setCurrentRow(qMin(index, lbDiscounts->count() - 1));
  }
  lbDiscountsClick();
  if (!FPage.FNewContract) FPage.FDiscountsChanged = true;
}

void TContractDiscounts::tDiscountControlsTimer() {
  const bool on = lbDiscounts->count() > 0 && lbDiscounts->currentRow() >= 0;
  for (QWidget* w : std::initializer_list<QWidget*>{lDiscountValue, lDiscountKind, lDiscountStart, lDiscountLength,
                                                    lDiscountComment, lDiscountUser, lDiscountWarning, lbDiscountUser,
                                                    lbDiscountUserDate, edDiscountValue, cbDiscountKind,
                                                    cbDiscountLength, meDiscountComment})
    if (w->isEnabled() != on) w->setEnabled(on);
  // The start date is closed for fixed-fee lines (index 2), and the end date is open only for
  // periodic ones (index 3).
  const bool start = on && cbDiscountLength->currentIndex() != 2;
  if (dtpDiscountStart->isEnabled() != start) dtpDiscountStart->setEnabled(start);
  const bool end = on && cbDiscountLength->currentIndex() == 3;
  if (dtpDiscountEnd->isEnabled() != end) dtpDiscountEnd->setEnabled(end);
  lKedvezmenyertek->setText(FloatToAmountText(FPage.PackageMonthlyFee()) + QStringLiteral(" Ft"));
  lFixIP->setVisible(FixedIpFee > 0);
  lFixIPErtek->setVisible(FixedIpFee > 0);
  lFixIPErtek->setText(FloatToAmountText(FixedIpFee) + QStringLiteral(" Ft"));
  const bool save = FPage.FDiscountsChanged && FForm.FEditable;
  if (btnSaveCtr3->isEnabled() != save) btnSaveCtr3->setEnabled(save);
  const bool cancel = (FPage.FDiscountsChanged || FPage.FContractChanged) && FForm.FEditable;
  if (btnCancelCtr3->isEnabled() != cancel) btnCancelCtr3->setEnabled(cancel);
}

// Checks the lines in memory against the package's monthly fee plus the static IP fee, for example
// 5000 + 1000 = 6000. A negative result.line names no line, and the selection then stays where it
// is.
bool TContractDiscounts::CheckDiscountLines() {
  const TDiscountCheckResult result = CheckDiscounts(FDiscounts, FPage.PackageMonthlyFee() + FixedIpFee);
  if (result.ok) return true;
  if (result.line >= 0) {
    lbDiscounts->setCurrentRow(result.line);
    lbDiscountsClick();
  }
  ShowErrorMessage(result.message);
  QWidget* focus = result.focus == TDiscountCheckResult::EndDate ? static_cast<QWidget*>(dtpDiscountEnd)
                   : result.focus == TDiscountCheckResult::Value ? static_cast<QWidget*>(edDiscountValue)
                                                                 : nullptr;
  if (focus && focus->isEnabled() && focus->isVisible()) focus->setFocus();
  return false;
}

// Hands over the whole vector, not just the changed lines. The changed mark is left alone, so the
// caller has to clear it after a true result.
bool TContractDiscounts::SaveDiscounts(int locationId) {
  TDiscountStore& store = FHandler.DiscountStore();
  if (!store.SaveDiscounts(locationId, FDiscounts)) {
    ShowErrorMessage(QStringLiteral("Sikertelen volt a kedvezmények mentése!") + QStringLiteral("\r\n") +
                     store.LastError());
    return false;
  }
  AddAppLog(QStringLiteral("location discounts saved"), 2);
  return true;
}

// Saves the discounts of a stored contract without the contract itself. A failed check or write
// returns early, with the edits and the changed mark kept for another try.
void TContractDiscounts::SaveDiscountsOnly() {
  if (FPage.FCurrentLocationId <= 0 || !CheckDiscountLines()) return;
  if (!SaveDiscounts(FPage.FCurrentLocationId)) return;
  AddAppLog(QStringLiteral("location discount saved"), 2);
  FPage.FDiscountsChanged = false;
  // Reading back replaces the lines in memory with the stored rows, ids included;
  // miDeleteDiscountClick needs the id to delete a line that was new until now.
  LoadDiscounts(FPage.FCurrentLocationId);
}

}  // namespace ledvik
