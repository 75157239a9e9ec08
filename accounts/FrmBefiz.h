#pragma once
// The payment dialog ("Számla befizetés") over the payment's model: it shows
// what RecordPayment prepared, lets the operator enter the amount, date, pay
// mode, document number and comment, checks them on OK (the model's checks,
// each refusal shown and the field focused) and writes the entries back. It
// writes nothing to the database. TBefizPrompt is how the data handler shows
// it: installed by RegisterAccountsWindows, owned by the main window.
#include <QDialog>
#include <QStringList>

#include <functional>

#include "data/PaymentDialogModel.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace ledvik {

class TSystemSettings;

class TfrmBefiz : public QDialog {
  Q_OBJECT
 public:
  // settings: leirt_permissions, transaction_id_required and the user's id.
  explicit TfrmBefiz(TSystemSettings* settings, QWidget* parent = nullptr);

  // The prepared model into the widgets, and the entries back into a model.
  void LoadModel(const TPaymentDialogModel& model);
  void SaveModel(TPaymentDialogModel& model) const;
  const TPaymentDialogModel& Model() const { return FModel; }

  void SetTitle(const QString& text, quint32 fontColour, quint32 backColour);
  void ShowPayMode(bool visible);
  void SetMaxPayIn(int limit);
  void SetMaxPayOut(int limit);
  void ShowFieldError(const QString& text, QWidget* control);

  void FormShow();
  void btnOKClick();
  void cbPayModeChange();
  void tEnablerTimer();
  void lBefizMaxClick();
  void lKifizMaxClick();

  // Whether Ctrl is held now; a test may stand in for the keyboard.
  std::function<bool()> FCtrlHeld;

  QLabel* lCaption;
  QLabel* lClientName;
  QLabel* lClientAddr1;
  QLabel* lClientAddr2;
  QLabel* lSzamlaszam;
  QLabel* lSum;
  QLabel* lPayedIn;
  QLabel* lBefizMaxCaption;
  QLabel* lBefizMax;
  QLabel* lKifizMaxCaption;
  QLabel* lKifizMax;
  QLineEdit* edPayIn;
  QDateEdit* dtpDate;
  QLabel* lPayMode;
  QComboBox* cbPayMode;
  QLabel* lParam;
  QLineEdit* edParam;
  QPlainTextEdit* meComment;
  QLabel* Label71;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QTimer* tEnabler;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The widgets from FModel, and the entries of the widgets into FModel.
  void ShowModel();
  void TakeEntries();
  void ShowColours();
  void FillPayModes();

  TSystemSettings* FSettings;
  TPaymentDialogModel FModel;
};

// Shows the payment dialog for the data handler, modally over the main window.
class TBefizPrompt : public TPaymentPrompt {
 public:
  bool Ask(TPaymentDialogModel& model) override;
};

}  // namespace ledvik
