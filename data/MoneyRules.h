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
