/*
 * Keeps the price, VAT and gross fields in step through their change signals. GrossRule writes the
 * net text, whose change signal runs PriceRule, and that recolours the field and rewrites the
 * gross label. Nothing here writes the gross box back, so the signals cannot run in a circle.
 * LoadItem has to come before the dialog is shown, because the colouring and the Shift peek both
 * use the purchase price it stores.
 */
#include "invoicing/TetelEditForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "data/CachedInvoice.h"
#include "data/SingleInvoiceRules.h"
#include "ui/DialogButtons.h"

namespace ledvik {

namespace {
const QColor kBelowPurchase(221, 136, 0);
constexpr int kCommentLimit = 1000;

// Surrounding blanks are ignored; empty text or a number outside int, such as 2147483648, fails.
// The value is written only on success, so a caller's preset stays as its failure mark.
bool WholeNumber(const QString& text, int* value = nullptr) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (ok && value) *value = v;
  return ok;
}
}  // namespace

TTetelEditForm::TTetelEditForm(TPhoneSource phoneNumbers, QWidget* parent)
    : QDialog(parent), FPhoneNumbers(std::move(phoneNumbers)) {
  setObjectName(QStringLiteral("TetelEditForm"));
  setWindowTitle(QStringLiteral("Tétel adatainak szerkesztése a számlán"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  edDB = new QSpinBox(this);
  edDB->setObjectName(QStringLiteral("edDB"));
  edDB->setRange(0, INT_MAX);
  form->addRow(QStringLiteral("Mennyiség:"), edDB);

  auto* priceRow = new QHBoxLayout;
  edPrice = new QLineEdit(QStringLiteral("0,0"), this);
  edPrice->setObjectName(QStringLiteral("edPrice"));
  // Lets eventFilter see the field's mouse events before the field handles them.
  edPrice->installEventFilter(this);
  lBrutto = new QLabel(this);
  lBrutto->setObjectName(QStringLiteral("lBrutto"));
  priceRow->addWidget(edPrice);
  priceRow->addWidget(lBrutto);
  form->addRow(QStringLiteral("Nettó ár:"), priceRow);

  auto* vatRow = new QHBoxLayout;
  edAFA = new QSpinBox(this);
  edAFA->setObjectName(QStringLiteral("edAFA"));
  edAFA->setRange(0, 100);
  vatRow->addWidget(edAFA);
  vatRow->addWidget(new QLabel(QStringLiteral("%"), this));
  vatRow->addStretch();
  form->addRow(QStringLiteral("ÁFA kulcs:"), vatRow);

  auto* grossRow = new QHBoxLayout;
  edBrutto = new QSpinBox(this);
  edBrutto->setObjectName(QStringLiteral("edBrutto"));
  edBrutto->setRange(0, INT_MAX);
  grossRow->addWidget(edBrutto);
  grossRow->addWidget(new QLabel(QStringLiteral("(Nettó ár szerkesztése ÁFA és bruttó ár megadásával"), this));
  form->addRow(QStringLiteral("Bruttó ár:"), grossRow);

  auto* commentRow = new QHBoxLayout;
  btnClientPhoneNumbers = NamedButton(this, "btnClientPhoneNumbers", QStringLiteral("Ügyfél telefonszámai >>"));
  meComment = new QPlainTextEdit(this);
  meComment->setObjectName(QStringLiteral("meComment"));
  meComment->setMinimumHeight(80);
  commentRow->addWidget(btnClientPhoneNumbers, 0, Qt::AlignTop);
  commentRow->addWidget(meComment, 1);
  form->addRow(QStringLiteral("Megjegyzés:"), commentRow);

  btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, btnOk, btnCancel);

  // The rules are connected after the fields have their ranges and start texts, so none of them
  // runs during construction.
  connect(edPrice, &QLineEdit::textChanged, this, [this] { PriceRule(); });
  connect(edBrutto, &QSpinBox::valueChanged, this, [this] { GrossRule(); });
  connect(edAFA, &QSpinBox::valueChanged, this, [this] { VatRule(); });
  connect(meComment, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = meComment->toPlainText();
    // Setting the text fires this handler again, which ends after one round: 1200 characters are
    // cut to 1000, and 1000 is no longer above the limit.
    if (text.size() > kCommentLimit) meComment->setPlainText(text.left(kCommentLimit));
  });
  connect(btnClientPhoneNumbers, &QPushButton::clicked, this, [this] { btnClientPhoneNumbersClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TTetelEditForm::LoadItem(const TInvItem& item, int purchasePrice) {
  edDB->setValue(item.FDays);
  FPurchasePrice = purchasePrice;
  // Unblocked, this would run VatRule while the price and gross fields still hold what they had
  // before this item.
  edAFA->blockSignals(true);
  edAFA->setValue(item.FVatRate);
  edAFA->blockSignals(false);
  edPrice->setText(FloatToAmountText(item.FUnitPrice));
  meComment->setPlainText(item.FComment);
  // setText signals only a changed text. If the price text is the same as before, this call is
  // what refreshes the mark and the label for the new purchase price and VAT.
  PriceRule();
  FSavedPrice = item.FUnitPrice;
}

// A half-typed, invalid price leaves the last colour and label standing. The comparison is strict:
// with a purchase price of 1000, a net price of 1000 is not marked and 999 is.
void TTetelEditForm::PriceRule() {
  const QString text = edPrice->text();
  if (!IsValidAmountText(text)) return;
  const double x = AmountTextToFloat(text);
  FPriceMarked = FPurchasePrice > x;
  // Starts from the dialog's own palette each time, so a price that is no longer too low loses the
  // orange again.
  QPalette p = palette();
  if (FPriceMarked) p.setColor(QPalette::Base, kBelowPurchase);
  edPrice->setPalette(p);
  lBrutto->setText(GrossLabelText(x, edAFA->value()));
}

void TTetelEditForm::GrossRule() {
  if (edAFA->value() < 0) return;
  edPrice->setText(NetTextFromGross(edBrutto->value(), edAFA->value()));
}

// A gross above 0 is held fixed and the net is derived again at the new rate. With the gross at 0
// the net price stays and only the label follows the VAT.
void TTetelEditForm::VatRule() {
  PriceRule();
  if (edBrutto->value() > 0) GrossRule();
}

void TTetelEditForm::btnClientPhoneNumbersClick() {
  if (FClientId <= 0 || !FPhoneNumbers) return;
  const QString text = FPhoneNumbers(FClientId);
  // The numbers replace the whole comment, which the length limit then cuts if needed; when there
  // are none, the typed comment is kept.
  if (!text.isEmpty()) meComment->setPlainText(text);
}

// Checks quantity, price and VAT in that order. The first bad one warns, takes the focus and
// leaves the dialog open, so accept() is reached only with three readable values.
void TTetelEditForm::btnOkClick() {
  int vat = -1;
  if (!WholeNumber(edDB->text())) {
    ShowWarningMessage(QStringLiteral("A mennyiséget nem jól adta meg!"));
    edDB->setFocus();
  } else if (!IsValidAmountText(edPrice->text())) {
    ShowWarningMessage(QStringLiteral("Az árat nem jól adta meg!"));
    edPrice->setFocus();
  } else if (!WholeNumber(edAFA->text(), &vat) || vat < 0) {
    ShowWarningMessage(QStringLiteral("Az ÁFA értékét nem jól adta meg!"));
    edAFA->setFocus();
  } else {
    AddAppLog(QStringLiteral("tetel parameterei szerkesztve"), 2);
    accept();
  }
}

// A peek swaps the field's text for the purchase price and swaps it back on release. With 1200
// typed and a purchase price of 900, the press shows 900 and the release brings 1200 back. The
// release looks at FPeeking and not at Shift, so letting go of the key first still restores the
// price.
bool TTetelEditForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edPrice && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->modifiers() & Qt::ShiftModifier) {
      // Unreadable text is not saved; the release then puts back the last good price, at first the
      // one from LoadItem.
      if (IsValidAmountText(edPrice->text())) FSavedPrice = AmountTextToFloat(edPrice->text());
      FPeeking = true;
      edPrice->setText(QString::number(FPurchasePrice));
    }
  } else if (watched == edPrice && event->type() == QEvent::MouseButtonRelease && FPeeking) {
    // Only a peek is undone: a plain click keeps what the operator typed.
    FPeeking = false;
    // The change signal runs PriceRule again, which also brings back the colour and label of the
    // restored price.
    edPrice->setText(FloatToAmountText(FSavedPrice));
  }
  return QDialog::eventFilter(watched, event);
}

void TTetelEditForm::showEvent(QShowEvent* event) {
  TSystemSettings* settings = SharedSettings();
  // Without settings the button is hidden as well.
  btnClientPhoneNumbers->setVisible(settings &&
                                    settings->GetSetting(QStringLiteral("inv_item_client_phone_numbers")).AsInteger() == 1);
  QDialog::showEvent(event);
}

}  // namespace ledvik
