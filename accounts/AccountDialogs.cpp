#include "accounts/AccountDialogs.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "ui/MainForm.h"
#include "ui/DialogButtons.h"

namespace ledvik {

namespace {

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QPlainTextEdit* Memo(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QStringLiteral("meComment"));
  memo->setTabChangesFocus(true);
  return memo;
}

// An edit followed by "Ft".
QWidget* WithForint(QWidget* parent, QWidget* edit, QWidget* after = nullptr) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(edit);
  row->addWidget(new QLabel(QStringLiteral("Ft"), box));
  if (after) row->addWidget(after);
  row->addStretch(1);
  return box;
}

// Centred on the main window when there is one (dialogs of the accounts
// window are opened over it).
void CentreOnMainWindow(QDialog* dialog) {
  if (QWidget* main = MainForm()) dialog->move(main->geometry().center() - dialog->rect().center());
}

}  // namespace

// ------------------------------------------------------------ overpayment edit

TTulfizEditForm::TTulfizEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TulfizEditForm"));
  setWindowTitle(QStringLiteral("Túlfizetés szerkesztése"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edTulfizValue = Edit(this, "edTulfizValue");
  edTulfizDec = Edit(this, "edTulfizDec");
  edBefizID = Edit(this, "edBefizID");
  form->addRow(QStringLiteral("Összeg:"), edTulfizValue);
  form->addRow(QStringLiteral("Jóváírható:"), edTulfizDec);
  form->addRow(QStringLiteral("Befiz ID:"), edBefizID);
  layout->addLayout(form);
  Button1 = NamedButton(this, "Button1", QStringLiteral("OK"));
  Button2 = NamedButton(this, "Button2", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, Button1, Button2);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// ------------------------------------------------------------ overpayment payout

TTulfizKifizForm::TTulfizKifizForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TulfizKifizForm"));
  setWindowTitle(QStringLiteral("Túlfizetés kifizetése"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  dtpKonyveles = new QDateEdit(this);
  dtpKonyveles->setObjectName(QStringLiteral("dtpKonyveles"));
  dtpKonyveles->setCalendarPopup(true);
  dtpKonyveles->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
  edBizonylatszam = Edit(this, "edBizonylatszam");
  meComment = Memo(this);
  form->addRow(QStringLiteral("Könyvelés dátuma:"), dtpKonyveles);
  form->addRow(QStringLiteral("Bizonylatszám:"), edBizonylatszam);
  form->addRow(QStringLiteral("Megjegyzés:"), meComment);
  layout->addLayout(form);
  Button2 = NamedButton(this, "Button2", QStringLiteral("OK"));
  Button1 = NamedButton(this, "Button1", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, Button2, Button1);
  connect(Button2, &QPushButton::clicked, this, &TTulfizKifizForm::Button2Click);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

void TTulfizKifizForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
  FormShow();
}

void TTulfizKifizForm::FormShow() {
  dtpKonyveles->setDate(QDate::currentDate());
  edBizonylatszam->clear();
  meComment->clear();
}

void TTulfizKifizForm::Button2Click() {
  if (edBizonylatszam->text().isEmpty() && !AskYesNo(QStringLiteral("Biztosan nem ad meg bizonylatszámot?"))) return;
  accept();
}

// ------------------------------------------------------------ payment into an overpayment

TBefizTulfizbeForm::TBefizTulfizbeForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BefizTulfizbeForm"));
  setWindowTitle(QStringLiteral("Befizetés túlfizetésbe"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  lSzamla = new QLabel(this);
  lSzamla->setObjectName(QStringLiteral("lSzamla"));
  lBefizTeljes = new QLabel(this);
  lBefizTeljes->setObjectName(QStringLiteral("lBefizTeljes"));
  edTulfiz = Edit(this, "edTulfiz");
  edTulfiz->setText(QStringLiteral("0"));
  form->addRow(QStringLiteral("Számla:"), lSzamla);
  form->addRow(QStringLiteral("Teljes befizetés:"), lBefizTeljes);
  form->addRow(QStringLiteral("Túlfizetésbe:"), WithForint(this, edTulfiz));
  layout->addLayout(form);
  btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, btnOk, btnCancel);
  connect(btnOk, &QPushButton::clicked, this, &TBefizTulfizbeForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  CentreOnMainWindow(this);
}

void TBefizTulfizbeForm::btnOkClick() {
  int value = 0;
  if (TryStrToInt(edTulfiz->text(), value)) {
    accept();
    return;
  }
  ShowErrorMessage(QStringLiteral("Adjon meg helyes összeget!"));
  edTulfiz->setFocus();
}

// ------------------------------------------------------------ transfer of a payment

TAtvezetesFelvetelForm::TAtvezetesFelvetelForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AtvezetesFelvetelForm"));
  setWindowTitle(QStringLiteral("Befizetés átvezetése másik folyószámlára"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edSum = Edit(this, "edSum");
  lMax = new QLabel(QStringLiteral("(Maximum: 0 Ft)"), this);
  lMax->setObjectName(QStringLiteral("lMax"));
  meComment = Memo(this);
  form->addRow(QStringLiteral("Összeg:"), WithForint(this, edSum, lMax));
  form->addRow(QStringLiteral("Megjegyzés:"), meComment);
  layout->addLayout(form);
  btnOK = NamedButton(this, "btnOK", QStringLiteral("OK"));
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, btnOK, btnCancel);
  connect(btnOK, &QPushButton::clicked, this, &TAtvezetesFelvetelForm::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  CentreOnMainWindow(this);
}

void TAtvezetesFelvetelForm::Prepare() {
  meComment->clear();
  edSum->setText(QString::number(FMaximum));
  lMax->setText(QStringLiteral("( Maximum: ") + QString::number(FMaximum) + QStringLiteral(" Ft)"));
}

void TAtvezetesFelvetelForm::btnOKClick() {
  const int amount = StrToIntDef(edSum->text().trimmed(), 0);
  // More than is left of the payment would move money that is not there.
  if (amount > FMaximum) {
    ShowErrorMessage(QStringLiteral("Az átvezetett összeg nem lehet nagyobb a befizetésből átvezethető összegnél (") +
                     QString::number(FMaximum) + QStringLiteral(" Ft)!"));
    edSum->setFocus();
    return;
  }
  if (amount > 0) {
    accept();
    return;
  }
  ShowErrorMessage(QStringLiteral("Hibás összeget adott meg!"));
  edSum->setFocus();
}

// ------------------------------------------------------------ invoice against payment grid

TSZLABEFForm::TSZLABEFForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SZLABEFForm"));
  setWindowTitle(QStringLiteral("SZLABEFForm"));
  resize(520, 360);
  auto* layout = new QVBoxLayout(this);
  sgData = new QTableWidget(0, 3, this);
  sgData->setObjectName(QStringLiteral("sgData"));
  sgData->verticalHeader()->hide();
  sgData->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(sgData, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  btnClose = NamedButton(this, "btnClose", QStringLiteral("Bezárás"));
  row->addWidget(btnClose);
  layout->addLayout(row);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace ledvik
