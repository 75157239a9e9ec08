#pragma once
// The payment dialog without its widgets. RecordPayment prepares one model per
// payment (title, limits, labels, amount, date, comment, pay-mode list), the
// dialog of the accounts windows shows it and writes the operator's entries
// back, and RecordPayment reads the model again, in automatic mode too, where
// nothing is shown. The OK button's checks and the reading of the pay mode
// live here, so they hold whether or not a window runs. The operator is
// reached through the installed TPaymentPrompt: without one (batch runs,
// tests that install none) an interactive payment counts as cancelled.
#include <QDate>
#include <QString>
#include <QStringList>

namespace ledvik {

// The pay-in limit that means "no limit".
inline constexpr int kNoPayInLimit = 99999999;

// Colours as the layouts give them ($00BBGGRR); the system colours of the
// window face, the window and the window text carry the $FF000000 bit.
inline constexpr quint32 kBlackColour = 0x000000;
inline constexpr quint32 kPayOutColour = 11184895;  // light red: the cash-desk title and the pay-out limit
inline constexpr quint32 kPayInColour = 11206570;   // light green: the pay-in limit
inline constexpr quint32 kWindowFaceColour = 0xFF00000F;
inline constexpr quint32 kWindowColour = 0xFF000005;
inline constexpr quint32 kWindowTextColour = 0xFF000008;

// The pay-mode list: index 7 "Leírt" is appended at showing, for permitted users only.
enum : int { kListTransfer = 0, kListCheque = 1, kListDirectDebit = 2, kListCash = 3, kListCompensation = 4,
             kListMerge = 5, kListCard = 6, kListWriteOff = 7 };
QStringList PayModeListTexts();  // the seven entries of the layout
inline QString WriteOffText() { return QStringLiteral("Leírt"); }
// The pay mode recorded for a list index; any other index keeps given.
int PayModeOfListIndex(int index, int given);
// The caption of the document-number field for a list index.
QString DocumentNumberCaption(int index);
// Setting leirt_permissions: a comma list of user ids, compared as text.
bool WriteOffPermitted(const QString& permissions, const QString& userId);

// The field a failed check points the operator to.
enum class TBefizField { None, Amount, DocumentNumber };

// The answer of the OK button's checks: accepted, or refused with the message
// to show (empty when the operator already answered a question) and the field.
struct TBefizCheck {
  bool accepted = false;
  QString message;
  TBefizField field = TBefizField::None;
};

class TPaymentDialogModel {
 public:
  // The dialog's operations as a caller uses them.
  void SetTitle(const QString& text, quint32 fontColour, quint32 backColour);  // also ShowPayMode(false)
  void ShowPayMode(bool visible);
  void SetMaxPayIn(int limit);
  void SetMaxPayOut(int limit);

  // What showing does before the operator sees the dialog: the date becomes
  // today, the comment is cleared unless FKeepComment, and "Leírt" is offered
  // to a user listed in the permissions.
  void PrepareShow(const QDate& today, const QString& writeOffPermissions, const QString& userId);

  // The OK button's checks in their order; transactionIdRequired is setting
  // transaction_id_required. With FAutoCashVoucher a cash payment without a
  // document number asks the operator (AskYesNoLines) instead of refusing.
  TBefizCheck Check(bool transactionIdRequired) const;
  // Clicking a limit label: the limit into the amount field.
  void TakePayInLimit();
  void TakePayOutLimit();

  // The amount field as a whole number; 0 when it is none.
  int Amount() const;
  bool AmountIsNumber() const;
  QString DocumentNumberCaption() const { return ledvik::DocumentNumberCaption(FPayModeIndex); }
  bool DocumentNumberShown() const;

  // The window and its title band.
  QString FCaption = QStringLiteral("Számla befizetés");
  QString FTitle = QStringLiteral("Normál befizetés");
  quint32 FTitleColour = kWindowTextColour;
  quint32 FBackColour = kWindowFaceColour;
  QString FOkCaption = QStringLiteral("Befizetés!");
  // The invoice block.
  QString FClientName, FClientAddr1, FClientAddr2, FInvoiceNumberText;
  QString FSumText, FPaidText;
  // The limit band: the pay-in pair is hidden without a limit.
  int FMaxPayIn = 0;
  int FMaxPayOut = 0;
  bool FPayInLimitShown = true;
  QString FPayInLimitText = QStringLiteral("0 Ft");
  QString FPayOutLimitText = QStringLiteral("0 Ft");
  // The entries.
  QString FAmountText;
  QDate FDate;
  QString FComment;
  QStringList FPayModes = PayModeListTexts();
  int FPayModeIndex = kListTransfer;
  bool FPayModeShown = true;
  QString FDocumentNumber;
  int FDocumentNumberTag = 0;  // 1 while the pay-mode controls are shown
  // State set before showing.
  int FOpenDebt = 0;        // total minus paid: the bound of "Leírt" and card payments
  int FDefaultAmount = 0;   // the prepared amount
  bool FLockDate = false;   // a cash-desk payment: the date changes only while Ctrl is held
  bool FKeepComment = false;  // a correction invoice's prepared comment survives the showing
  bool FWriteOffAllowed = false;
  bool FAutoCashVoucher = false;
};

// Shows a model to the operator and writes the entries back; true on OK.
class TPaymentPrompt {
 public:
  virtual ~TPaymentPrompt() = default;
  virtual bool Ask(TPaymentDialogModel& model) = 0;
};

// Installs the prompt (not owned; nullptr for none) and answers the one before.
TPaymentPrompt* SetPaymentPrompt(TPaymentPrompt* prompt);
TPaymentPrompt* CurrentPaymentPrompt();

}  // namespace ledvik
