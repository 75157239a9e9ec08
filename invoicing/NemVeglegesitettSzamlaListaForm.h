#pragma once
// The cached invoices a finalisation leaves out because they were not
// selected, shown before it starts: "Igen" goes on, "Nem" stops.
#include <QDialog>
#include <QStringList>

#include "invoicing/InvoicingDialogs.h"

class QListWidget;
class QPushButton;

namespace ledvik {

class TNemVeglegesitettSzamlaListaForm : public QDialog {
  Q_OBJECT
 public:
  explicit TNemVeglegesitettSzamlaListaForm(QWidget* parent = nullptr);
  QListWidget* lbList;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};
// The cached invoices not selected for finalisation: true without a dialog
// when there are none, else true exactly when the operator answered "Igen".
bool ConfirmNotSelectedInvoices(const QStringList& lines, QWidget* parent = nullptr,
                                const TDialogRunner& run = {});

}  // namespace ledvik
