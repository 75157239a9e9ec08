/*
 * Builds a small dialog with two date pickers and three labels for the dates of the credited
 * invoice. It only lays out the widgets and fills in no dates: the labels start with a dash, and
 * whoever opens the dialog sets them and the pickers through the public members before showing it.
 */
#include "invoicing/JovairoDatumForm.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "invoicing/InvoicingDialogs.h"

namespace ledvik {

TJovairoDatumForm::TJovairoDatumForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("JovairoDatumForm"));
  setWindowTitle(QStringLiteral("Jóváíró számla dátumai"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // No date is set here, so a picker the caller leaves alone holds QDateEdit's own default,
  // 2000.01.01.
  const auto picker = [this](const char* name) {
    auto* d = new QDateEdit(this);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    d->setMinimumWidth(130);
    return d;
  };
  const auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  lKeltezes = label("lKeltezes", QStringLiteral("-"));
  dtpTeljesites = picker("dtpTeljesites");
  lTeljesites = label("lTeljesites", QStringLiteral("(eredeti számlán: -)"));
  dtpFizhat = picker("dtpFizhat");
  lFizhat = label("lFizhat", QStringLiteral("(eredeti számlán: -)"));
  grid->addWidget(new QLabel(QStringLiteral("Eredeti keltezés:"), this), 0, 0);
  grid->addWidget(lKeltezes, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Teljesítés:"), this), 1, 0);
  grid->addWidget(dtpTeljesites, 1, 1);
  grid->addWidget(lTeljesites, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Fiz. határidő:"), this), 2, 0);
  grid->addWidget(dtpFizhat, 2, 1);
  grid->addWidget(lFizhat, 2, 2);
  layout->addLayout(grid);
  btnOk = OkButtonRow(this, layout, QStringLiteral("OK"));
  // The one button accepts. Escape and the window frame still reject, as in any QDialog, and
  // neither path checks or changes the dates.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace ledvik
