#pragma once
// The small modal dialogs of invoicing: the lists of cached invoices that a
// finalisation leaves out or refuses, the invoice comment and the choice of
// another administrator. Callers create, fill, show and free them and read
// their controls after OK; Escape works as the cancelling button. The two
// list routines take how the dialog is run, so tests can answer it.
#include <QDialog>
#include <QStringList>

#include <functional>

#include "data/invoices/Storno.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ledvik {

class TMySQLHandler;

// Shows a dialog modally and answers its result; the default is exec().
using TDialogRunner = std::function<int(QDialog& dialog)>;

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

class TInvCommentForm : public QDialog {
  Q_OBJECT
 public:
  explicit TInvCommentForm(QWidget* parent = nullptr);
  QGroupBox* gbMain;
  QPlainTextEdit* meComment;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The credit note's performance and due dates, beside the credited
// invoice's; however it closes, the caller reads both pickers.
class TJovairoDatumForm : public QDialog {
  Q_OBJECT
 public:
  explicit TJovairoDatumForm(QWidget* parent = nullptr);
  QLabel* lKeltezes;
  QDateEdit* dtpTeljesites;
  QLabel* lTeljesites;
  QDateEdit* dtpFizhat;
  QLabel* lFizhat;
  QPushButton* btnOk;
};

// The storno and credit operations' two dialogs (TJovairoDatumForm and
// TInvCommentForm), run through run so that tests can answer them;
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

class TSelectNewAdminForm : public QDialog {
  Q_OBJECT
 public:
  // users: the data handler's user list; null or a failed read leaves it empty.
  explicit TSelectNewAdminForm(TMySQLHandler* users, QWidget* parent = nullptr);
  int FSelectedUserId = 0;  // set before showing; the chosen one after OK
  QLabel* lbUsers;
  QComboBox* cbUsers;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void FormShow();
  void btnOkClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TMySQLHandler* FUsers;
};

}  // namespace ledvik
