/*
 * Asks for the booking date, document number and comment of a payout. Each showing resets the
 * fields through FormShow, and OK goes through Button2Click, which may keep the dialog open. The
 * values stay in the controls after closing.
 */
#include "accounts/TulfizKifizForm.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "accounts/AccountDialogs.h"
#include "core/MessageBoxes.h"
#include "ui/DialogButtons.h"

namespace ledvik {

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
  edBizonylatszam = DialogEdit(this, "edBizonylatszam");
  meComment = CommentMemo(this);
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
  // Spontaneous events come from the window system, for instance when a minimised window is
  // restored; resetting then would wipe what the user has typed.
  if (event->spontaneous()) return;
  // With the owner's centre at (500, 400) and a dialog of 300 by 200, the corner goes to (351,
  // 301).
  if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
  FormShow();
}

// Runs after the dialog is shown, so values put into these fields beforehand are lost.
void TTulfizKifizForm::FormShow() {
  dtpKonyveles->setDate(QDate::currentDate());
  edBizonylatszam->clear();
  meComment->clear();
}

void TTulfizKifizForm::Button2Click() {
  // The number is optional, but leaving it empty has to be confirmed; answering no returns to the
  // dialog with the entries kept.
  if (edBizonylatszam->text().isEmpty() && !AskYesNo(QStringLiteral("Biztosan nem ad meg bizonylatszámot?"))) return;
  accept();
}

}  // namespace ledvik
