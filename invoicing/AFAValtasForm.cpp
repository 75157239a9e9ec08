/*
 * Changes one VAT rate to another after checking both entries and asking the operator.
 * ParseVatRate turns each text into a whole number, btnAFAValtasClick stops at the first entry
 * that fails, and FRepairs does the change in the database. Success is logged and closes the
 * window; a failure leaves it open with the entries kept, ready for another try.
 */
#include "invoicing/AFAValtasForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "data/MySQLHandler.h"
#include "invoicing/WidgetNames.h"

namespace ledvik {

// Blanks around the number are allowed: " 27 " gives 27, while "27%", "5.5", an empty text and
// "100" are refused. rate is written on failure too (100 for "100", 0 for text that is no number),
// so only the return value tells whether it may be used.
bool ParseVatRate(const QString& text, int& rate) {
  bool ok = false;
  rate = text.trimmed().toInt(&ok, 10);
  return ok && rate >= 0 && rate <= 99;
}

TAFAValtasForm::TAFAValtasForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("AFAValtasForm"), parent),
      FHandler(handler),
      FRepairs(handler.DataContext(), handler.IssuedInvoices()) {
  setWindowTitle(QStringLiteral("ÁFA váltás"));
  auto* body = new QWidget(this);
  // The base class must have set a layout by now; the form's own content goes into a body widget
  // below whatever the base put there.
  this->layout()->addWidget(body);
  auto* layout = new QVBoxLayout(body);
  for (const char* text :
       {"Ezzel a funkcióval a programban szereplő adott ÁFA kulcsot megváltoztathatja, így a későbbiekben a program "
        "a megváltozott ÁFA kulccsal tud számlázni.",
        "Az ÁFA kulcsok megváltoztatásához adja meg a módosítandó és az új ÁFA kulcsot az alábbi mezőkben, majd "
        "nyomja meg az ÁFA VÁLTÁS gombot.",
        "FIGYELEM! A művelet nem visszavonható! Ugyanakkor az ÁFA kulcsot bármikor megváltoztathatja a kívánt "
        "értékre, akár a korábbira is. A már legenerált/kibocsátott számlákra NEM vonatkozik a váltás!"}) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  edAFAOld = Named(new QLineEdit(this), "edAFAOld");
  edAFANew = Named(new QLineEdit(this), "edAFANew");
  for (QLineEdit* e : {edAFAOld, edAFANew}) e->setFixedWidth(50);
  auto* rates = new QHBoxLayout;
  rates->addWidget(new QLabel(QStringLiteral("Módosítandó ÁFA kulcs:"), this));
  rates->addWidget(edAFAOld);
  rates->addWidget(new QLabel(QStringLiteral("%"), this));
  rates->addWidget(new QLabel(QStringLiteral("---->"), this));
  rates->addWidget(new QLabel(QStringLiteral("Új ÁFA kulcs:"), this));
  rates->addWidget(edAFANew);
  rates->addWidget(new QLabel(QStringLiteral("%"), this));
  rates->addStretch();
  layout->addLayout(rates);
  btnAFAValtas = Named(new QPushButton(QStringLiteral("ÁFA VÁLTÁS"), this), "btnAFAValtas");
  btnCancel = Named(new QPushButton(QStringLiteral("Mégsem (bezárás)"), this), "btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnAFAValtas);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnAFAValtas, &QPushButton::clicked, this, [this] { btnAFAValtasClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
  resize(520, 260);
}

// Escape closes the window like the cancel button; other keys go on to the base class.
void TAFAValtasForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  TAncientNormalForm::keyPressEvent(event);
}

void TAFAValtasForm::btnAFAValtasClick() {
  int newRate = 0, oldRate = 0;
  if (!ParseVatRate(edAFANew->text(), newRate)) {
    ShowErrorMessage(QStringLiteral("Helytelen értéket adott meg az új ÁFA kulcsnak!"));
    edAFANew->setFocus();
    return;
  }
  if (!ParseVatRate(edAFAOld->text(), oldRate)) {
    ShowErrorMessage(QStringLiteral("Helytelen értéket adott meg a módosítandó ÁFA kulcsnak!"));
    edAFAOld->setFocus();
    return;
  }
  // The numbers are compared, not the texts, so "5" and "05" count as the same rate and end here
  // before the question is asked.
  if (oldRate == newRate) {
    ShowWarningMessage(QStringLiteral("A megadott ÁFA kulcsok egyeznek, nincs mit módosítani!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy módosítani szeretné az ÁFA kulcsokat? (") +
                QString::number(oldRate) + QStringLiteral("%-ról ") + QString::number(newRate) +
                QStringLiteral("%-ra)")))
    return;
  // Off while the change runs, so that it cannot be started twice; both ways out below turn it on
  // again. On success that comes before close(), which by itself only hides a window, so one shown
  // again has a working button.
  btnAFAValtas->setEnabled(false);
  if (FRepairs.ChangeVatRate(oldRate, newRate)) {
    ShowInfoMessage(QStringLiteral("A kulcsok átírása megtörtént!"));
    FHandler.WriteAppLog(QStringLiteral("afa kulcs valtas tortent"), QStringLiteral("operation"));
    btnAFAValtas->setEnabled(true);
    close();
    return;
  }
  ShowErrorMessage(QStringLiteral("A kulcsok átírása közben hiba lépett fel!"));
  btnAFAValtas->setEnabled(true);
}

}  // namespace ledvik
