/*
 * Builds the compose dialog and guards its way to OK; nothing here sends a mail. The send button
 * leads to a handler that splits the address field, checks the pieces and the subject, and either
 * warns and leaves the dialog open or accepts it. The parsed addresses are not kept, so a caller
 * finds only the raw field text after OK.
 */
#include "ui/NewEmailForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/Regex.h"

namespace ledvik {

// Pieces that are blank after trimming are dropped, so an empty result tells btnOkClick that no
// address was typed.
QStringList EmailAddressList(const QString& field) {
  QStringList out;
  for (const QString& item : SplitCommaText(field))
    if (!item.trimmed().isEmpty()) out << item.trimmed();
  return out;
}

// The pattern is anchored at both ends, so a whole comma list fails and must be split first. The
// last dot needs two to four letters after it: .HU and .INFO pass, .MUSEUM with six does not.
bool IsValidEmailAddress(const QString& address) {
  return RegexMatch(address, QStringLiteral("^[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}$"));
}

TNewEmailForm::TNewEmailForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NewEmailForm"));
  setWindowTitle(QStringLiteral("Dokumentum küldése e-mail-ben"));
  resize(520, 480);
  auto* layout = new QVBoxLayout(this);
  auto group = [this, layout](const char* caption) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), this);
    auto* inner = new QVBoxLayout(g);
    layout->addWidget(g);
    return inner;
  };
  QVBoxLayout* address = group("   E-mail cím   ");
  edAddress = new QLineEdit(this);
  edAddress->setObjectName(QStringLiteral("edAddress"));
  chkSaveEmailToClient = new QCheckBox(QStringLiteral("Email cím rögzítése a partnerhez"), this);
  chkSaveEmailToClient->setObjectName(QStringLiteral("chkSaveEmailToClient"));
  address->addWidget(edAddress);
  address->addWidget(chkSaveEmailToClient);
  QVBoxLayout* subject = group("   Tárgy   ");
  edSubject = new QLineEdit(this);
  edSubject->setObjectName(QStringLiteral("edSubject"));
  subject->addWidget(edSubject);
  QVBoxLayout* body = group("   Üzenet   ");
  meBody = new QPlainTextEdit(this);
  meBody->setObjectName(QStringLiteral("meBody"));
  meBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  body->addWidget(meBody);
  QVBoxLayout* files = group("   Mellékletek   ");
  lbFiles = new QListWidget(this);
  lbFiles->setObjectName(QStringLiteral("lbFiles"));
  files->addWidget(lbFiles);
  auto* row = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("Küldés!"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Mégsem"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  row->addStretch(1);
  row->addWidget(btnOk);
  row->addWidget(btnCancel);
  layout->addLayout(row);
  // Push buttons in a dialog are auto-default, so Enter in a one-line field could press this one;
  // switched off, Enter there does not start the sending.
  btnOk->setAutoDefault(false);
  connect(btnOk, &QPushButton::clicked, this, &TNewEmailForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TNewEmailForm::btnCancelClick);
}

// The focus moves after the message, so the operator lands in the field to correct; a disabled
// field cannot take it and is skipped.
void TNewEmailForm::Warn(const QString& text, QWidget* field) {
  ShowWarningMessage(text);
  if (field->isEnabled()) field->setFocus();
}

// The question comes before the checks, and a "no" leaves everything as it was. The first failed
// check ends the handler with its warning, and only the first bad address is named. An empty body
// passes.
void TNewEmailForm::btnOkClick() {
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy elküldi az üzenetet a megadott beállításokkal?"))) return;
  const QStringList addresses = EmailAddressList(edAddress->text());
  if (addresses.isEmpty()) return Warn(QStringLiteral("Adjon meg e-mail címet!"), edAddress);
  if (edSubject->text().isEmpty()) return Warn(QStringLiteral("Adjon meg tárgyat a levélnek!"), edSubject);
  for (const QString& a : addresses)
    if (!IsValidEmailAddress(a))
      return Warn(QStringLiteral("Érvénytelen a megadott e-mail cím: ") + a +
                      QStringLiteral("\r\nHa több e-mail címet szeretne megadni, azokat egymástól vesszővel (,) válassza el."),
                  edAddress);
  accept();
}

void TNewEmailForm::btnCancelClick() { reject(); }  // Esc rejects too

// Puts the cursor into the first of address and subject that is still empty, or into the body when
// a caller has filled both.
void TNewEmailForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (edAddress->text().isEmpty())
    edAddress->setFocus();
  else if (edSubject->text().isEmpty())
    edSubject->setFocus();
  else
    meBody->setFocus();
}

}  // namespace ledvik
