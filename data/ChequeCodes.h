#pragma once
// The codes of TC51 postal cheques: the cheque serial (settings counter
// tc51_counter, every serial recorded in inv_tc51_numbers), the payment line
// of fourteen fields that describes one invoice or a combined cheque paying
// two invoices of a household, its encrypted QR content from the postal
// library (platform/postal/RsaQrLibrary.h), the combined cheque records
// (multichq, multichq_invs), and the library's properties and key files in
// the data folder. A serial, its record and the stored QR content are kept
// together or not at all (one transaction), so a failed store gives its
// serial back. Methods answer false, -1 or 0 on failure with the reason in
// the connection's LastError() or the log; nothing here raises.
#include <QDate>
#include <QString>
#include <QStringList>

#include "data/DataContext.h"

namespace ledvik {

class TInvoice;
class TSystemSettings;

// A reference followed by its Luhn digit, "0"-padded (or cut) to the 24
// characters of a cheque's payment reference; ChequePaymentReference takes
// the digits of a text (an invoice number) as the reference.
QString CheckedReference(const QString& reference);
QString ChequePaymentReference(const QString& text);
// The serial as seven digits followed by its weighted check digit.
QString ChequeSerialText(int serial);

// The payment line: every field in double quotes (inner quotes doubled),
// joined by ";".
QString ChequeCsvLine(const QStringList& fields);
// The fields of one invoice's cheque, and of a combined cheque with the
// combined id, the caller's print-group reference and amount.
struct TChequeLineValues {
  QString bankAccount;  // setting SzolgBankszamla
  QString printery;     // setting tc51_nyomda
  int serial = 0;
};
QStringList InvoiceChequeFields(const TInvoice& invoice, const TChequeLineValues& values);
QStringList CombinedChequeFields(const TInvoice& first, int combinedId, int groupReference, int amount,
                                 const QDate& today, const TChequeLineValues& values);

// The files the postal library reads, per program instance in the data folder.
QString Tc51PropertiesPath();
QString Tc51KeyPath();
QString Tc51LogPath();

class TChequeCodes : public TDataUnit {
 public:
  explicit TChequeCodes(TDataContext& context) : TDataUnit(context) {}

  // For a loaded cheque invoice (pay mode 1) while tc51_enabled is on: draws
  // a serial, makes the QR content and stores it with its line in the
  // invoice's row, and keeps both in the invoice (FTC51Counter, FQrCode).
  // Any other invoice gets nothing and answers true; false when a step failed.
  bool MakeInvoiceQrCode(TInvoice& invoice);
  // The next cheque serial, recorded with the id; -1 when it cannot be drawn
  // or recorded (then none is used up).
  int NextTC51Counter(int recordedId);
  // A combined cheque over two invoices: its id, with the QR content in the
  // multichq row and in the first invoice; 0 when tc51_enabled is off, an
  // invoice is missing or a step failed.
  int MakeCombinedChequeQr(TInvoice* first, TInvoice* second, int groupReference, int amount);
  // The combined cheque records only (the reference is not used); 0 when an
  // invoice is missing or a step failed.
  int MakeCombinedCheque(const TInvoice* first, const TInvoice* second, int groupReference, int amount);

  // The properties file and the key file (from setting tc51_rsakey, owner
  // only), each written only when missing; false when one cannot be had.
  bool WriteTc51Files();

 private:
  bool PrepareTc51Library();
  TChequeLineValues LineValues(int serial);
  QString EncryptChequeLine(const QString& line);
  int InsertCombinedCheque(int amount);
  bool InsertCombinedInvoices(int combinedId, const TInvoice& first, const TInvoice& second);
};

}  // namespace ledvik
