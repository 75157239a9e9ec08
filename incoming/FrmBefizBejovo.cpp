/*
 * Adds to the payment dialog a list of what was already paid on one supplier invoice, with a way
 * to take a payment back. SetInvoice has to be called first: it stores the invoice id and fills
 * the list. Each line keeps its payment's id as item data, and miDelBefizClick hands that id with
 * the invoice's to FInvoices, then loads the list again. The constructor only rearranges and
 * relabels what the base dialog has built.
 */
#include "incoming/FrmBefizBejovo.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/db/RowAccess.h"
#include "data/invoices/IncomingInvoice.h"

namespace ledvik {

TfrmBefizBejovo::TfrmBefizBejovo(TIncomingInvoice& invoices, TSystemSettings* settings, QWidget* parent)
    : TfrmBefiz(settings, parent), FInvoices(invoices) {
  setObjectName(QStringLiteral("frmBefizBejovo"));
  auto* header = new QLabel(QStringLiteral("Kifizetések"), this);
  header->setObjectName(QStringLiteral("lKifizetesek"));
  QFont bold = header->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  header->setFont(bold);
  lbBefiz = new QListWidget(this);
  lbBefiz->setObjectName(QStringLiteral("lbBefiz"));
  lbBefiz->setContextMenuPolicy(Qt::CustomContextMenu);
  pmBefiz = new QMenu(lbBefiz);
  pmBefiz->setObjectName(QStringLiteral("pmBefiz"));
  miDelBefiz = pmBefiz->addAction(QStringLiteral("Befizetés visszavonása..."));
  miDelBefiz->setObjectName(QStringLiteral("miDelBefiz"));
  miDelBefiz->setShortcut(QKeySequence(Qt::Key_Delete));
  // Delete takes a payment back only while the list has the focus; in the amount or comment field
  // the key goes on editing text. For this the action must belong to the list itself as well as to
  // the menu.
  miDelBefiz->setShortcutContext(Qt::WidgetShortcut);
  lbBefiz->addAction(miDelBefiz);
  connect(lbBefiz, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmBefiz->popup(lbBefiz->viewport()->mapToGlobal(at)); });
  connect(miDelBefiz, &QAction::triggered, this, &TfrmBefizBejovo::miDelBefizClick);
  // The payments go above the title band, which moves below them.
  auto* column = static_cast<QVBoxLayout*>(layout());
  // The cast is unchecked: the base dialog must already have a QVBoxLayout as its layout.
  // Inserting at 0 and 1 moves everything it holds down by two places.
  column->insertWidget(0, header);
  column->insertWidget(1, lbBefiz);

  // The present model is taken, changed in its title and captions and loaded back whole, so its
  // other values stay as the base set them.
  TPaymentDialogModel model = Model();
  model.SetTitle(QStringLiteral("Bejövő számla kifizetése"), kWindowTextColour, kWindowFaceColour);
  model.FCaption = QStringLiteral("Számla befizetés");
  model.FOkCaption = QStringLiteral("Kifizetés!");
  LoadModel(model);
  lBefizMaxCaption->setText(QStringLiteral(" kIfizethető:"));
  lKifizMaxCaption->setText(QStringLiteral(" Befizethető:"));
  Label71->show();
  meComment->setFixedHeight(101);
  resize(470, 433);
}

void TfrmBefizBejovo::SetInvoice(int invoiceId) {
  FInvoiceId = invoiceId;
  LoadPayments();
}

QString TfrmBefizBejovo::PaymentLineText(const QDate& date, const QString& amount, const QString& comment) {
  return date.toString(QStringLiteral("yyyy.MM.dd")) + u' ' + amount + QStringLiteral(" Ft (") + comment + u')';
}

void TfrmBefizBejovo::LoadPayments() {
  lbBefiz->clear();
  TRowList rows;
  if (!FInvoices.LoadIncomingInvoicePayments(&rows, FInvoiceId)) {
    // Never an empty list for a failed read: the operator would take it as no payments.
    lbBefiz->addItem(QStringLiteral("A kifizetések nem tölthetők be!"));
    // The disabled list also marks the message line as no payment: it carries no id, and
    // miDelBefizClick refuses to act while the list is disabled.
    lbBefiz->setEnabled(false);
    return;
  }
  lbBefiz->setEnabled(true);
  for (const auto& row : rows) {
    // The amount is shown rounded to a whole number, 2999.6 as 3000; the stored one is not
    // touched. Giving the list as parent adds the item to it and makes the list its owner.
    auto* item = new QListWidgetItem(
        PaymentLineText(DateAt(row.get(), incoming_payment_col::kDate),
                        QString::number(qRound64(MoneyAt(row.get(), incoming_payment_col::kAmount))),
                        TextAt(row.get(), incoming_payment_col::kComment)),
        lbBefiz);
    item->setData(Qt::UserRole, IntAt(row.get(), incoming_payment_col::kId));
  }
}

void TfrmBefizBejovo::miDelBefizClick() {
  QListWidgetItem* item = lbBefiz->currentItem();
  if (!item || !lbBefiz->isEnabled() || lbBefiz->count() == 0) return;
  if (!AskYesNo(QStringLiteral("Biztosan visszavonja a kifizetést?"))) return;
  if (!FInvoices.DeleteIncomingInvoicePayment(FInvoiceId, item->data(Qt::UserRole).toInt()))
    ShowErrorMessage(QStringLiteral("A kifizetés visszavonása nem sikerült!"));
  // Loaded again after a failure too, so the list shows what the database holds and not what the
  // click was meant to do.
  LoadPayments();
}

}  // namespace ledvik
