#pragma once
// The small modal dialogs of invoicing: the lists of cached invoices that a
// finalisation leaves out or refuses, the invoice comment and the choice of
// another administrator. Callers create, fill, show and free them and read
// their controls after OK; Escape works as the cancelling button. The two
// list routines take how the dialog is run, so tests can answer it.
#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ledvik {

class TNetworkData;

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

class TSelectNewAdminForm : public QDialog {
  Q_OBJECT
 public:
  // users: the data handler's user list; null or a failed read leaves it empty.
  explicit TSelectNewAdminForm(TNetworkData* users, QWidget* parent = nullptr);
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
  TNetworkData* FUsers;
};

}  // namespace ledvik
