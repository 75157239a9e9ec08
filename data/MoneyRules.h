#pragma once
// Rules the money side states in many statements, written once: which
// invoice a serial and year name, which invoice a payment row belongs to,
// and the comment that marks a payment made from an overpayment.
#include "core/db/SqlBuilder.h"

namespace ledvik {

// The normal invoice numbered serial in year, as a condition on the header
// alias (nullptr or "" for the bare table). Each company counts its own
// serials, so two invoices can answer it: a caller that wants one orders by
// inv_id, or refuses the number when two answer.
TSql InvoiceOfNumber(const char* alias, const TSqlValue& serial, const TSqlValue& year);

// The id of the invoice the payment row "b" (inv_main_befizetes b) belongs
// to: its own link, else the first normal invoice issued with its number in
// the year of its datum; 0 when none.
TSql PaymentInvoiceId();
// The same invoice joined as "h".
TSql PaymentInvoiceJoin();
// The payment row "b" belongs to the normal invoice "h": PaymentInvoiceId()
// = h.inv_id, narrowed first by the number and year, which the payments'
// index answers (every booking gives a payment the number of the invoice it
// links; the link alone would read every payment once per invoice). For
// reading the payments of many invoices at once.
TSql PaymentOfH();

// The comment of a payment made from an overpayment, in the three forms it is
// matched by: the text this program writes; a LIKE pattern of the whole
// comment with "_" for each accented letter (older copies stored the comment
// in another code page); and that pattern anywhere in the comment.
struct TCommentMarker {
  const char* text;
  const char* like;
  const char* likeAnywhere;
};
inline constexpr TCommentMarker kOverpaymentDeduction{"Túlfizetésből levonás", "T_lfizet_sb_l levon_s",
                                                      "%T_lfizet_sb_l levon_s%"};

}  // namespace ledvik
