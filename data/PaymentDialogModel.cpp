/*
 * Holds the rules behind a payment entry: pay-mode texts and codes, limits with their labels, and
 * the checks on the operator's amount. A caller sets title and limits, PrepareShow fits the model
 * to the day and the user, the entries land in the fields, and Check accepts them or names the
 * field to correct. The chosen list index drives the caption, the recorded pay mode and the extra
 * checks, so texts, index constants and code table must keep one order.
 */
#include "data/PaymentDialogModel.h"

#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"

#include <iterator>
#include <utility>

namespace ledvik {

namespace {
// Shared by the whole program and not owned: whoever installs a prompt must take it out again
// before destroying it.
TPaymentPrompt* g_prompt = nullptr;

const QString kOverOpenDebt = QStringLiteral("Nem egyenlíthet ki többet, mint a számlán levő tartozás!");

TBefizCheck Refused(const QString& message, TBefizField field) { return {false, message, field}; }
}  // namespace

QStringList PayModeListTexts() {
  return {QStringLiteral("Átutalás"),    QStringLiteral("Csekk"),        QStringLiteral("Csop. besz."),
          QStringLiteral("Készpénz"),    QStringLiteral("Kompenzáció"),  QStringLiteral("Összevezetés"),
          QStringLiteral("Bankkártyás fizetés")};
}

int PayModeOfListIndex(int index, int given) {
  // Position is the list index, value the recorded code; they part from index 2 on. Cash at index
  // 3 is recorded as 2, direct debit at index 2 as 3, and "Leírt" at index 7 as 11. An index of -1
  // yields the given mode.
  static constexpr int kModes[] = {0, 1, 3, 2, 6, 7, 12, 11};
  return index >= 0 && index < int(std::size(kModes)) ? kModes[index] : given;
}

QString DocumentNumberCaption(int index) {
  if (index == kListCompensation || index == kListMerge) return QStringLiteral("Számla száma:");
  if (index == kListCard) return QStringLiteral("Tranzakció azonosító:");
  return QStringLiteral("Bizonylatszám:");
}

bool WriteOffPermitted(const QString& permissions, const QString& userId) {
  // Without this an empty user id could match an empty entry of the list.
  if (userId.isEmpty()) return false;
  for (const QString& id : SplitCommaText(permissions))
    if (id == userId) return true;
  return false;
}

void TPaymentDialogModel::SetTitle(const QString& text, quint32 fontColour, quint32 backColour) {
  // Resets the pay-mode choice and the document number too, so a caller that wants the list shown
  // calls ShowPayMode(true) after SetTitle, not before.
  ShowPayMode(false);
  FCaption = text;
  FTitle = text;
  FTitleColour = fontColour;
  FBackColour = backColour;
}

void TPaymentDialogModel::ShowPayMode(bool visible) {
  FPayModeShown = visible;
  FPayModeIndex = kListTransfer;
  FDocumentNumber.clear();
  FDocumentNumberTag = visible ? 1 : 0;
}

void TPaymentDialogModel::SetMaxPayIn(int limit) {
  FMaxPayIn = limit;
  FPayInLimitShown = limit != kNoPayInLimit;
  // Without a limit the label keeps its former text, which does no harm while the pair is hidden.
  if (FPayInLimitShown) FPayInLimitText = FormatMoney(limit) + QStringLiteral(" Ft");
}

void TPaymentDialogModel::SetMaxPayOut(int limit) {
  FMaxPayOut = limit;
  FPayOutLimitText = FormatMoney(limit) + QStringLiteral(" Ft");
}

void TPaymentDialogModel::PrepareShow(const QDate& today, const QString& writeOffPermissions,
                                      const QString& userId) {
  FDate = today;
  if (!FKeepComment) FComment.clear();
  FWriteOffAllowed = WriteOffPermitted(writeOffPermissions, userId);
  // The size test keeps a model that is shown twice from getting "Leírt" twice: after the first
  // append the list has eight entries, not seven.
  if (FWriteOffAllowed && FPayModes.size() == kListWriteOff) FPayModes << WriteOffText();
}

void TPaymentDialogModel::TakePayInLimit() {
  FAmountText = QString::number(FPayInLimitShown ? FMaxPayIn : FDefaultAmount);
}

void TPaymentDialogModel::TakePayOutLimit() { FAmountText = QString::number(FMaxPayOut); }

bool TPaymentDialogModel::AmountIsNumber() const {
  int value = 0;
  return TryStrToInt(FAmountText, value);
}

int TPaymentDialogModel::Amount() const { return StrToIntDef(FAmountText, 0); }

bool TPaymentDialogModel::DocumentNumberShown() const {
  return FPayModeShown && !(FWriteOffAllowed && FPayModeIndex == kListWriteOff);
}

TBefizCheck TPaymentDialogModel::Check(bool transactionIdRequired) const {
  if (!AmountIsNumber())
    return Refused(QStringLiteral("Nem, vagy nem jól adta meg az összeget!"), TBefizField::Amount);
  const int amount = Amount();
  if (amount == 0)
    return Refused(QStringLiteral("Adja meg, mennyit szeretne be- vagy kifizetni!"), TBefizField::Amount);
  // The pay-out limit is zero or negative: with -5000, an amount of -5000 passes and -5001 is
  // refused. With a limit of 0 no pay-out passes.
  if (amount < 0 && amount < FMaxPayOut) return Refused(QStringLiteral("Nem fizethet ki ennyit!"), TBefizField::Amount);
  if (amount > 0 && amount > FMaxPayIn) return Refused(QStringLiteral("Nem fizethet be ennyit!"), TBefizField::Amount);
  // The pay-mode checks read the index whether or not the list is shown: a
  // hidden list stands on its first entry, to which none applies.
  if (FPayModeIndex == kListCash && FDocumentNumber.isEmpty()) {
    if (!FAutoCashVoucher)
      return Refused(QStringLiteral("Készpénzes befizetéskor kötelező megadni azt a bizonylatszámot, amihez a "
                                    "befizetés kapcsolódik a Bizonylatszám mezőben!"),
                     TBefizField::DocumentNumber);
    // Declining gives a refusal with no message and no field, since the operator has just answered
    // and needs no second box.
    if (!AskYesNoLines({QStringLiteral("Készpénzes fizetési mód esetén ha nem ad meg bizonylatszámot, a rendszer "
                                       "automatikusan készít egy kifizetési pénztárbizonylatot."),
                        QStringLiteral("Biztosan ezt szeretné?")}))
      return Refused(QString(), TBefizField::None);
  }
  if (FPayModeIndex == kListWriteOff) {
    if (amount < 0)
      return Refused(QStringLiteral("Leírt opciónál nem adhat meg negatív összeget!"), TBefizField::Amount);
    // The debt bound comes on top of the pay-in limit: with 3000 open, 3001 is refused even where
    // the limit would allow it.
    if (amount > FOpenDebt) return Refused(kOverOpenDebt, TBefizField::Amount);
  }
  if (FPayModeIndex == kListCard) {
    if (amount < 0)
      return Refused(QStringLiteral("Bankkártyás opciónál nem adhat meg negatív összeget!"), TBefizField::Amount);
    if (amount > FOpenDebt) return Refused(kOverOpenDebt, TBefizField::Amount);
    if (FDocumentNumber.isEmpty() && transactionIdRequired)
      return Refused(QStringLiteral("A tranzakcióazonosító kötelezően kitöltendő!"), TBefizField::DocumentNumber);
  }
  return {true, QString(), TBefizField::None};
}

// Handing back the previous prompt lets a caller install its own for a while and then restore the
// old one.
TPaymentPrompt* SetPaymentPrompt(TPaymentPrompt* prompt) { return std::exchange(g_prompt, prompt); }
TPaymentPrompt* CurrentPaymentPrompt() { return g_prompt; }

}  // namespace ledvik
