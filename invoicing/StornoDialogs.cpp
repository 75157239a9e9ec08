/*
 * Answers the storno prompts with dialogs: each call copies the struct's values into a form, runs
 * it and copies the result back. The object is the installed prompt from construction to
 * destruction.
 */
#include "invoicing/StornoDialogs.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "ui/CommentForm.h"
#include "invoicing/JovairoDatumForm.h"

namespace ledvik {

// SetStornoPrompt hands back the prompt it replaces, kept for the destructor; nested objects must
// therefore be destroyed in reverse order of creation.
TStornoDialogs::TStornoDialogs(QWidget* parent, TDialogRunner run)
    : FParent(parent), FRun(std::move(run)), FPrevious(SetStornoPrompt(this)) {}

TStornoDialogs::~TStornoDialogs() { SetStornoPrompt(FPrevious); }

int TStornoDialogs::Run(QDialog& dialog) const { return RunDialog(dialog, FRun); }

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
  TCommentForm form(TCommentUse::Invoice, FParent);
  form.gbMain->setTitle(comment.caption);
  form.meComment->setPlainText(comment.text);
  // A cancel leaves comment.text as it came in.
  if (Run(form) != QDialog::Accepted) return false;
  comment.text = form.meComment->toPlainText();
  return true;
}

}  // namespace ledvik
