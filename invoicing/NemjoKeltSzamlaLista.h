#pragma once
// The cached invoices a finalisation refuses for their issue date (not today,
// or before the last issued invoice's): shown, and the finalisation does not
// start. It closes only while its button can be pressed.
#include <QDialog>
#include <QStringList>

#include "invoicing/InvoicingDialogs.h"

class QCloseEvent;
class QListWidget;
class QPushButton;

namespace ledvik {

class TNemjoKeltSzamlaLista : public QDialog {
  Q_OBJECT
 public:
  explicit TNemjoKeltSzamlaLista(QWidget* parent = nullptr);
  QListWidget* lbList;
  QPushButton* btnOk;

  // Escape and the button: closes only while the button can be pressed.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
};
// The cached invoices with a wrong issue date: true without a dialog when
// there are none; otherwise they are shown and the answer is false.
bool CheckWrongIssueDates(const QStringList& lines, QWidget* parent = nullptr, const TDialogRunner& run = {});

}  // namespace ledvik
