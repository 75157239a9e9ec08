#pragma once
// The storno and credit operations' prompt over the invoicing dialogs.
#include "data/invoices/Storno.h"
#include "invoicing/InvoicingDialogs.h"

class QDialog;
class QWidget;

namespace ledvik {

// The storno and credit operations' two dialogs (TJovairoDatumForm and an
// invoice's TCommentForm), run through run so that tests can answer them;
// installed for the object's lifetime, the prompt before put back after.
class TStornoDialogs : public TStornoPrompt {
 public:
  explicit TStornoDialogs(QWidget* parent = nullptr, TDialogRunner run = {});
  ~TStornoDialogs() override;
  TStornoDialogs(const TStornoDialogs&) = delete;
  TStornoDialogs& operator=(const TStornoDialogs&) = delete;
  // Always true: the pickers count however the dialog was closed.
  bool AskDates(TStornoDates& dates) override;
  // true when the comment dialog ended with OK.
  bool AskComment(TStornoComment& comment) override;

 private:
  int Run(QDialog& dialog) const;
  QWidget* FParent;
  TDialogRunner FRun;
  TStornoPrompt* FPrevious;
};

}  // namespace ledvik
