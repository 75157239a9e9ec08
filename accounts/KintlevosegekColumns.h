#pragma once
// Where the receivables window finds each field in the rows of its two views,
// and the order of its list's columns: shared by the list and its actions.
#include "data/accounts/Receivables.h"

namespace ledvik::kintlevoseg {

// Where each field sits in the rows of the two views.
struct TViewColumns {
  int id, open, name, addr1, addr2, due, serial, payer, storno, payMode, net, issued, service, total, kind, related,
      lastPayment, contract, stornoed, vat, clientType, correction, incoming, comment, pid, einvoice, cash, payments,
      printCount, omit, omitDate, documents, corrected, numberText, issuedBy, vat27, net27, vat18, net18, vat0, net0,
      vat5, net5;
};

inline constexpr int kNone = -1;

inline const TViewColumns& ColumnsOf(bool issued) {
  namespace r = receivable_col;
  namespace f = filtered_col;
  static const TViewColumns receivables{
      r::InvoiceId, r::OpenAmount, r::ClientName, r::ClientAddr1, r::ClientAddr2, r::DueDate, r::Serial, r::PayerId,
      kNone, r::PayMode, r::Net, r::IssueDate, r::ServiceDate, r::Total, kNone, r::ReceiptInvoiceCode, kNone,
      r::ContractNumber, r::Stornoed, r::Vat, r::ClientType, r::Correction, r::IncomingReceipt, r::Comment,
      r::ClientPid, r::EInvoice, r::CashPayments, r::PaymentLines, r::PrintCount, kNone, kNone, r::DocumentNumbers,
      r::Corrected, r::NumberText, r::IssuedBy, r::Vat27, r::Net27, r::Vat18, r::Net18, r::Vat0, r::Net0, r::Vat5,
      r::Net5};
  static const TViewColumns issuedView{
      f::InvoiceId, f::OpenAmount, f::ClientName, f::ClientAddr1, f::ClientAddr2, f::DueDate, f::Serial, f::PayerId,
      f::Storno, f::PayMode, f::Net, f::IssueDate, f::ServiceDate, f::Total, f::InvoiceType, f::ReceiptInvoiceCode,
      f::LastPaymentDate, f::ContractNumber, f::Stornoed, f::Vat, f::ClientType, f::Correction, f::IncomingReceipt,
      f::Comment, f::ClientPid, f::EInvoice, f::CashPayments, f::PaymentLines, f::PrintCount, f::Omit, f::OmitDate,
      f::DocumentNumbers, f::Corrected, f::NumberText, f::IssuedBy, f::Vat27, f::Net27, f::Vat18, f::Net18, f::Vat0,
      f::Net0, f::Vat5, f::Net5};
  return issued ? issuedView : receivables;
}

// The list's columns in order.
enum ListColumn : int {
  cId = 0, cDue, cNumber, cPayer, cOpen, cIssued, cPayMode, cTotal, cService, cSettled, cClient, cVat, cAgeing,
  cClientType, cRelated, cItems, cSzj, cComment, cPid, cSettleMode, cInvMode, cPayments, cPaymentSum, cDocuments,
  cPrinted, cOmitted, cIssuedBy, cNet27, cVat27, cNet18, cVat18, cNet0, cVat0, cNet5, cVat5, cColumnCount
};

}  // namespace ledvik::kintlevoseg
