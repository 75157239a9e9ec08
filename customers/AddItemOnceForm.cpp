/*
 * Builds the entry dialog for a one-off item in code and lets it close with OK only when name,
 * price and count pass their checks. The constructor fills a two-column grid from top to bottom
 * and wires the buttons; Cancel rejects at once, OK goes through btnOkClick. Nothing is stored
 * here: the entered values stay in the public fields, from which the caller can read them after an
 * accepted close.
 */
#include "customers/AddItemOnceForm.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLocale.h"
#include "customers/FormWidgets.h"
#include "ui/DialogButtons.h"

namespace ledvik {

using customers::Named;

TAddItemOnceForm::TAddItemOnceForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddItemOnceForm"));
  setWindowTitle(QStringLiteral("Új egyszeri tétel felvétele"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  edName = Named(new QLineEdit(this), "edName");
  edKod = Named(new QLineEdit(this), "edKod");
  edPrice = Named(new QLineEdit(QStringLiteral("0,0"), this), "edPrice");
  edMertekegyseg = Named(new QLineEdit(this), "edMertekegyseg");
  edAFA = Named(new QSpinBox(this), "edAFA");
  edAFA->setRange(-100000, 100000);
  edPiece = Named(new QLineEdit(QStringLiteral("1"), this), "edPiece");
  meTetelComment = Named(new QPlainTextEdit(this), "meTetelComment");
  meTetelComment->setMaximumHeight(60);
  dtpIdopont = Named(new QDateEdit(this), "dtpIdopont");
  dtpIdopont->setCalendarPopup(true);
  dtpIdopont->setDisplayFormat(ShortDateForm());
  // The proposed date: the first day of the next month.
  const QDate today = QDate::currentDate();
  // Stepping back to day 1 before adding the month gives the first day of the next month, also
  // over the year's end: 31 December 2024 becomes 1 December 2024, then 1 January 2025.
  dtpIdopont->setDate(QDate(today.year(), today.month(), 1).addMonths(1));
  // Puts a field and its unit text side by side; the stretch of 1 gives the field all spare width.
  // The row has no parent until grid->addLayout takes it over.
  const auto unit = [this](QWidget* field, const QString& text) {
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(new QLabel(text, this));
    return row;
  };
  // The next free grid row, shared by the lambda below and the rows added by hand. Label and field
  // must use the same value, so r++ stands only in the last call of each row.
  int r = 0;
  const auto add = [&](const QString& label, QWidget* field) {
    grid->addWidget(new QLabel(label, this), r, 0);
    grid->addWidget(field, r++, 1);
  };
  add(QStringLiteral("Megnevezés:"), edName);
  add(QStringLiteral("SZJ/VTSZ:"), edKod);
  grid->addWidget(new QLabel(QStringLiteral("Egységár (nettó):"), this), r, 0);
  grid->addLayout(unit(edPrice, QStringLiteral("Ft")), r++, 1);
  add(QStringLiteral("Mértékegység:"), edMertekegyseg);
  grid->addWidget(new QLabel(QStringLiteral("ÁFA kulcs:"), this), r, 0);
  grid->addLayout(unit(edAFA, QStringLiteral("%")), r++, 1);
  grid->addWidget(new QLabel(QStringLiteral("Darabszám:"), this), r, 0);
  grid->addLayout(unit(edPiece, QStringLiteral("darab")), r++, 1);
  add(QStringLiteral("Megjegyzés:"), meTetelComment);
  // The notes go into column 1 alone, under the field they explain, and take a row of their own.
  auto* note = new QLabel(QStringLiteral("A mező tartalma megjelenik a számlán!"), this);
  note->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  grid->addWidget(note, r++, 1);
  add(QStringLiteral("Esedékesség:"), dtpIdopont);
  auto* dateNote = new QLabel(QStringLiteral("A számla szolgáltatási időszakába kell esnie a dátumnak."), this);
  dateNote->setStyleSheet(QStringLiteral("font-weight: bold;"));
  grid->addWidget(dateNote, r++, 1);
  btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, btnOk, btnCancel);
  connect(btnOk, &QPushButton::clicked, this, &TAddItemOnceForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Tests the fields one after the other and stops at the first that fails, so the user sees one
// message at a time. The dialog stays open then, with the text as typed.
void TAddItemOnceForm::btnOkClick() {
  // The message comes first and the focus after it, so the cursor ends up in the field to be
  // corrected.
  const auto refuse = [](const QString& text, QWidget* field) {
    ShowErrorMessage(text);
    field->setFocus();
  };
  if (edName->text().isEmpty()) return refuse(QStringLiteral("Adjon meg megnevezést a tételnek!"), edName);
  if (!IsValidAmountText(edPrice->text()))
    return refuse(QStringLiteral("Adjon meg érvényes árat a tételnek!"), edPrice);
  int count = 0;
  // The range test runs only when the text was read as a number: "abc" fails at the conversion,
  // "0" converts but is below 1, and "1" passes.
  if (!TryStrToInt(edPiece->text(), count) || count < 1)
    return refuse(QStringLiteral("Adjon meg darabszámot! Nem lehet kisebb az érték 1-nél!"), edPiece);
  accept();
}

}  // namespace ledvik
