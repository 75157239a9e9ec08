#include "invoicing/InvoicingDialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/NetworkData.h"
#include "ui/DialogButtons.h"

namespace ledvik {

namespace {
QLabel* Text(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

// The one default button "btnOk" at the bottom right.
QPushButton* SingleButtonRow(QDialog* dialog, QVBoxLayout* layout, const QString& caption) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  QPushButton* ok = NamedButton(dialog, "btnOk", caption);
  ok->setDefault(true);
  row->addWidget(ok);
  layout->addLayout(row);
  return ok;
}

// A list of invoices under a group caption, with the texts above it.
QListWidget* ListGroup(QDialog* dialog, QVBoxLayout* layout, const QString& caption) {
  auto* group = new QGroupBox(caption, dialog);
  group->setObjectName(QStringLiteral("gbList"));
  auto* inner = new QVBoxLayout(group);
  auto* list = new QListWidget(group);
  list->setObjectName(QStringLiteral("lbList"));
  inner->addWidget(list);
  layout->addWidget(group, 1);
  return list;
}

// The default button and the cancelling one, at the right.
void ButtonRow(QDialog* dialog, QVBoxLayout* layout, QPushButton*& ok, const QString& okCaption, QPushButton*& cancel,
               const QString& cancelCaption) {
  ok = NamedButton(dialog, "btnOk", okCaption);
  cancel = NamedButton(dialog, "btnCancel", cancelCaption);
  AddOkCancelRow(layout, ok, cancel);
}

int Run(QDialog& dialog, const TDialogRunner& run) { return run ? run(dialog) : dialog.exec(); }
}  // namespace

// ------------------------------------------------------------ not selected

TNemVeglegesitettSzamlaListaForm::TNemVeglegesitettSzamlaListaForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NemVeglegesitettSzamlaListaForm"));
  setWindowTitle(QStringLiteral("Számlák véglegesítése"));
  setMinimumSize(380, 250);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text(this, QStringLiteral("A listában látható számlák nem lettek kijelölve véglegesítésre.")));
  lbList = ListGroup(this, layout, QStringLiteral("   Az alábbi számlák NEM lesznek véglegesítve   "));
  layout->addWidget(Text(this, QStringLiteral("Folytatja így a számlák véglegesítését?")));
  ButtonRow(this, layout, btnOk, QStringLiteral("Igen"), btnCancel, QStringLiteral("Nem"));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool ConfirmNotSelectedInvoices(const QStringList& lines, QWidget* parent, const TDialogRunner& run) {
  if (lines.isEmpty()) return true;
  TNemVeglegesitettSzamlaListaForm dialog(parent);
  dialog.lbList->addItems(lines);
  return Run(dialog, run) == QDialog::Accepted;
}

// ------------------------------------------------------------ wrong issue dates

TNemjoKeltSzamlaLista::TNemjoKeltSzamlaLista(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NemjoKeltSzamlaLista"));
  setWindowTitle(QStringLiteral("Számlák véglegesítése"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  setMinimumSize(380, 250);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text(this, QStringLiteral("A listában szereplő számlák keltezése dátuma nem a mai napra vagy")));
  layout->addWidget(Text(this, QStringLiteral("a legutóbb kiállított számla keltezése előttre esik.")));
  lbList = ListGroup(this, layout, QStringLiteral("   Helytelen keltezésű számlák   "));
  layout->addWidget(Text(this, QStringLiteral("A számlák nem véglegesíthetők. ")));
  btnOk = SingleButtonRow(this, layout, QStringLiteral("Vissza az előnézeti listához"));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::reject);
}

void TNemjoKeltSzamlaLista::closeEvent(QCloseEvent* event) {
  if (btnOk->isEnabled())
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void TNemjoKeltSzamlaLista::reject() {
  if (btnOk->isEnabled()) QDialog::reject();
}

bool CheckWrongIssueDates(const QStringList& lines, QWidget* parent, const TDialogRunner& run) {
  if (lines.isEmpty()) return true;
  TNemjoKeltSzamlaLista dialog(parent);
  dialog.lbList->addItems(lines);
  static_cast<void>(Run(dialog, run));  // it can only go back to the preview list
  return false;
}

// ------------------------------------------------------------ invoice comment

TInvCommentForm::TInvCommentForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("InvCommentForm"));
  setWindowTitle(QStringLiteral("Számla megjegyzés"));
  setMinimumSize(400, 170);
  auto* layout = new QVBoxLayout(this);
  gbMain = new QGroupBox(QStringLiteral("Megjegyzés"), this);
  gbMain->setObjectName(QStringLiteral("gbMain"));
  auto* inner = new QVBoxLayout(gbMain);
  meComment = new QPlainTextEdit(gbMain);
  meComment->setObjectName(QStringLiteral("meComment"));
  inner->addWidget(meComment);
  layout->addWidget(gbMain, 1);
  ButtonRow(this, layout, btnOk, QStringLiteral("OK"), btnCancel, QStringLiteral("Mégsem"));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TInvCommentForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred on the desktop, not on its caller.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  meComment->setFocus();
}

// ------------------------------------------------------------ credit note dates

TJovairoDatumForm::TJovairoDatumForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("JovairoDatumForm"));
  setWindowTitle(QStringLiteral("Jóváíró számla dátumai"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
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
  btnOk = SingleButtonRow(this, layout, QStringLiteral("OK"));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TStornoDialogs::TStornoDialogs(QWidget* parent, TDialogRunner run)
    : FParent(parent), FRun(std::move(run)), FPrevious(SetStornoPrompt(this)) {}

TStornoDialogs::~TStornoDialogs() { SetStornoPrompt(FPrevious); }

int TStornoDialogs::Run(QDialog& dialog) const { return FRun ? FRun(dialog) : dialog.exec(); }

bool TStornoDialogs::AskDates(TStornoDates& dates) {
  TJovairoDatumForm form(FParent);
  form.lKeltezes->setText(dates.issueLabel);
  form.lTeljesites->setText(dates.fulfilmentLabel);
  form.lFizhat->setText(dates.dueLabel);
  form.dtpTeljesites->setDate(dates.fulfilment);
  form.dtpFizhat->setDate(dates.due);
  (void)Run(form);
  dates.fulfilment = form.dtpTeljesites->date();
  dates.due = form.dtpFizhat->date();
  return true;
}

bool TStornoDialogs::AskComment(TStornoComment& comment) {
  TInvCommentForm form(FParent);
  form.gbMain->setTitle(comment.caption);
  form.meComment->setPlainText(comment.text);
  if (Run(form) != QDialog::Accepted) return false;
  comment.text = form.meComment->toPlainText();
  return true;
}

// ------------------------------------------------------------ another administrator

TSelectNewAdminForm::TSelectNewAdminForm(TMySQLHandler* users, QWidget* parent) : QDialog(parent), FUsers(users) {
  setObjectName(QStringLiteral("SelectNewAdminForm"));
  setWindowTitle(QStringLiteral("Másik adminisztrátor kiválasztása"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  lbUsers = new QLabel(QStringLiteral("Kiválasztott admin:"), this);
  cbUsers = new QComboBox(this);
  cbUsers->setObjectName(QStringLiteral("cbUsers"));
  cbUsers->setMinimumWidth(260);
  row->addWidget(lbUsers);
  row->addWidget(cbUsers, 1);
  layout->addLayout(row);
  ButtonRow(this, layout, btnOk, QStringLiteral("OK"), btnCancel, QStringLiteral("Mégsem"));
  connect(btnOk, &QPushButton::clicked, this, &TSelectNewAdminForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectNewAdminForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TSelectNewAdminForm::FormShow() {
  cbUsers->clear();
  TRowList users;
  // Active users by user name; a failed read leaves the list empty, and OK then asks for a choice.
  if (FUsers && FUsers->NetworkData().LoadUsers(&users, false, false))
    for (const auto& u : users)
      cbUsers->addItem(TextAt(u.get(), user_col::kFullname) + QStringLiteral(" (") +
                           TextAt(u.get(), user_col::kUsername) + u')',
                       IntAt(u.get(), user_col::kId));
  cbUsers->setCurrentIndex(cbUsers->findData(FSelectedUserId));
}

void TSelectNewAdminForm::btnOkClick() {
  if (cbUsers->currentIndex() < 0) {
    ShowWarningMessage(QStringLiteral("Válasszon ki egy adminisztrátort!"));
    return;
  }
  FSelectedUserId = cbUsers->currentData().toInt();
  accept();
}

}  // namespace ledvik
