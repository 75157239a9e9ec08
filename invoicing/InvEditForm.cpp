/*
 * Builds the dialog for a cached invoice's header and keeps an editable copy of each line's
 * discount. The caller fills the controls, calls LoadDiscounts, and after OK reads the controls
 * and Discount(); nothing is written to the invoice here. FDiscounts holds the values, while the
 * property tree holds pointers into it plus each line's index as Tag, so both lists must keep the
 * same order and length. btnOkClick is the one place that can refuse the input.
 */
#include "invoicing/InvEditForm.h"
#include "invoicing/InvDiscountWizardForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

#include "core/MessageBoxes.h"
#include "core/SystemSettings.h"
#include "data/CachedInvoice.h"
#include "ui/DialogButtons.h"

namespace ledvik {

namespace {

// Positions in cbPayMode and cbInvMode as the constructor fills them; another order there would
// change which choices btnOkClick refuses.
constexpr int kPayTransfer = 0;
constexpr int kPayCash = 2;
constexpr int kEInvoice = 2;

QDateEdit* DatePicker(QWidget* parent, const char* name) {
  auto* picker = new QDateEdit(parent);
  picker->setObjectName(QString::fromLatin1(name));
  picker->setCalendarPopup(true);
  picker->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
  return picker;
}

// Gives the upper limit for a discount of the given unit; an unknown unit counts as forint here
// and in DiscountSuffix.
int DiscountMaximum(int unit) {
  switch (unit) {
    case kDiscountDays: return 31;
    case kDiscountPercent: return 100;
    default: return INT_MAX;
  }
}

QString DiscountSuffix(int unit) {
  switch (unit) {
    case kDiscountDays: return QStringLiteral(" nap");
    case kDiscountPercent: return QStringLiteral(" %");
    default: return QStringLiteral(" Ft");
  }
}

}  // namespace

TInvEditForm::TInvEditForm(TSystemSettings& settings, QWidget* parent) : QDialog(parent), FSettings(settings) {
  setObjectName(QStringLiteral("InvEditForm"));
  setWindowTitle(QStringLiteral("Számla módosítása"));
  auto* layout = new QVBoxLayout(this);

  auto* payBox = new QGroupBox(QStringLiteral("   Fizetési mód   "), this);
  auto* payLayout = new QVBoxLayout(payBox);
  cbPayMode = new QComboBox(payBox);
  cbPayMode->setObjectName(QStringLiteral("cbPayMode"));
  cbPayMode->addItems({QStringLiteral("Átutalás"), QStringLiteral("Csekk"), QStringLiteral("Készpénz"),
                       QStringLiteral("Csop. beszedés")});
  payLayout->addWidget(cbPayMode);
  layout->addWidget(payBox);

  auto* modeBox = new QGroupBox(QStringLiteral("   Számlázási mód   "), this);
  auto* modeLayout = new QVBoxLayout(modeBox);
  cbInvMode = new QComboBox(modeBox);
  cbInvMode->setObjectName(QStringLiteral("cbInvMode"));
  cbInvMode->addItems({QStringLiteral("Normál számla"), QStringLiteral("Távszámla"), QStringLiteral("E-számla")});
  modeLayout->addWidget(cbInvMode);
  layout->addWidget(modeBox);

  auto* dateBox = new QGroupBox(QStringLiteral("Dátumok"), this);
  auto* dates = new QFormLayout(dateBox);
  dtpSzamlaKelt = DatePicker(dateBox, "dtpSzamlaKelt");
  dtpTeljDatum = DatePicker(dateBox, "dtpTeljDatum");
  dtpFizHat = DatePicker(dateBox, "dtpFizHat");
  dates->addRow(QStringLiteral("Számla kelte:"), dtpSzamlaKelt);
  dates->addRow(QStringLiteral("Teljesítés dátuma:"), dtpTeljDatum);
  dates->addRow(QStringLiteral("Fizetési határidő:"), dtpFizHat);
  dates->addRow(new QLabel(QStringLiteral("Szolgáltatási időszak:"), dateBox));
  rbSzolgIdo = new QRadioButton(dateBox);
  rbSzolgIdo->setObjectName(QStringLiteral("rbSzolgIdo"));
  dtpStart = DatePicker(dateBox, "dtpStart");
  dtpEnd = DatePicker(dateBox, "dtpEnd");
  auto* period = new QHBoxLayout;
  period->addWidget(rbSzolgIdo);
  period->addWidget(dtpStart, 1);
  period->addWidget(new QLabel(QStringLiteral("-"), dateBox));
  period->addWidget(dtpEnd, 1);
  dates->addRow(period);
  rbNoSzolgIdo = new QRadioButton(QStringLiteral("Nincs feltüntetve"), dateBox);
  rbNoSzolgIdo->setObjectName(QStringLiteral("rbNoSzolgIdo"));
  dates->addRow(rbNoSzolgIdo);
  rbSzolgIdo->setChecked(true);
  layout->addWidget(dateBox);

  chkHideEgyenleg = new QCheckBox(QStringLiteral("Folyószámla egyenleg elrejtve"), this);
  chkHideEgyenleg->setObjectName(QStringLiteral("chkHideEgyenleg"));
  layout->addWidget(chkHideEgyenleg);

  gbKedvezmeny = new QGroupBox(QStringLiteral("Kedvezmény"), this);
  gbKedvezmeny->setObjectName(QStringLiteral("gbKedvezmeny"));
  auto* discountLayout = new QVBoxLayout(gbKedvezmeny);
  vstKedvezmeny = new TVirtualPropertyTree(gbKedvezmeny);
  vstKedvezmeny->setObjectName(QStringLiteral("vstKedvezmeny"));
  // Adds the unit to the value column while the text is drawn, so a value of 10 with unit 2 reads
  // "10 %". The stored number stays plain, and a row without a field, such as a category, gets
  // nothing.
  vstKedvezmeny->OnGetText = [this](const QModelIndex& row, int column, QString& text) {
    const TField* field = vstKedvezmeny->FieldOfNode(row);
    if (column == 1 && field) text += DiscountSuffix(FDiscounts[field->Tag].unit);
  };
  discountLayout->addWidget(vstKedvezmeny);
  layout->addWidget(gbKedvezmeny);
  gbKedvezmeny->hide();

  btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, btnOk, btnCancel);

  connect(btnOk, &QPushButton::clicked, this, &TInvEditForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // clicked reports the operator's click and not setChecked(), so a caller that sets these buttons
  // must call UpdateServicePeriodControls itself.
  connect(rbSzolgIdo, &QRadioButton::clicked, this, &TInvEditForm::UpdateServicePeriodControls);
  connect(rbNoSzolgIdo, &QRadioButton::clicked, this, &TInvEditForm::UpdateServicePeriodControls);
  connect(vstKedvezmeny, &QTreeView::doubleClicked, this, [this](const QModelIndex& row) {
    if (const TField* field = vstKedvezmeny->FieldOfNode(row)) EditDiscount(field->Tag);
  });
  setMaximumWidth(300);
  setMinimumHeight(300);
  resize(300, sizeHint().height());
  UpdateServicePeriodControls();
}

void TInvEditForm::UpdateServicePeriodControls() {
  dtpStart->setEnabled(rbSzolgIdo->isChecked());
  dtpEnd->setEnabled(rbSzolgIdo->isChecked());
}

void TInvEditForm::btnOkClick() {
  const int payMode = cbPayMode->currentIndex();
  // A correction may be paid by transfer (0) or cash (2); the cheque (1) and the group collection
  // (3) are refused, and the dialog stays open.
  if (FCorrection && payMode != kPayTransfer && payMode != kPayCash)
    return ShowWarningMessage(
        QStringLiteral("Korrekciós számlának csak Készpénz és Átutalás lehet a fizetési módja!"));
  if (cbInvMode->currentIndex() == kEInvoice && !FSettings.GetSetting(QStringLiteral("eszamla")).AsBoolean())
    return ShowWarningMessage(
        QStringLiteral("E-számla jelenleg nem beállítható! Kérem, válasszon másik fizetési módot!"));
  accept();
}

// Replaces both lists together. The old fields go first, as they point into the discounts cleared
// right after.
void TInvEditForm::LoadDiscounts(const TCachedInvoice& invoice) {
  vstKedvezmeny->Fields.clear();
  FDiscounts.clear();
  for (int i = 0; i < invoice.ItemCount(); ++i) {
    const TInvItem* item = invoice.GetItem(i);
    FDiscounts.push_back({item->FDiscountValue, item->FDiscountKind});
    TField field;
    field.Name = item->FName;
    field.Category = QStringLiteral("Kedvezmények");
    // The address stays good while more lines are added, because push_back on a deque does not
    // move its elements; a vector could move them and leave the earlier fields pointing at freed
    // memory.
    field.Data = &FDiscounts.back().value;
    field.Kind = TField::fkInteger;
    field.MinValue = 0;
    field.MaxValue = DiscountMaximum(item->FDiscountKind);
    field.Tag = i;
    vstKedvezmeny->Fields.append(field);
  }
  vstKedvezmeny->RebuildTree();
}

bool TInvEditForm::Discount(int index, int& value, int& unit) const {
  // A failed lookup leaves value and unit as the caller had them.
  if (index < 0 || index >= static_cast<int>(FDiscounts.size())) return false;
  value = FDiscounts[index].value;
  unit = FDiscounts[index].unit;
  return true;
}

// Works on the copy in FDiscounts: the wizard's answer is kept here until the caller asks for it
// through Discount(). Cancel changes nothing, and an index outside the list is ignored.
void TInvEditForm::EditDiscount(int index) {
  if (index < 0 || index >= vstKedvezmeny->Fields.size()) return;
  TField& field = vstKedvezmeny->Fields[index];
  TDiscount& discount = FDiscounts[index];
  TInvDiscountWizardForm wizard(this);
  wizard.gbDiscount->setTitle(QStringLiteral("Kedvezmény: ") + field.Name);
  wizard.edDiscountValue->setValue(discount.value);
  wizard.cbDiscountKind->setCurrentIndex(discount.unit);
  if (wizard.exec() != QDialog::Accepted) return;
  // The wizard lets negative numbers through, so -5 is stored as 0.
  discount.value = std::max(0, wizard.edDiscountValue->value());
  discount.unit = wizard.cbDiscountKind->currentIndex();
  // The limit follows the new unit: changing forint to days brings it down from INT_MAX to 31. The
  // tree is rebuilt so that it shows the new value and unit.
  field.MaxValue = DiscountMaximum(discount.unit);
  vstKedvezmeny->RebuildTree();
}

}  // namespace ledvik
