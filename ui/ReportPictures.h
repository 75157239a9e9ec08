#pragma once
// What the printing windows do to a report's objects before it is built:
// move, size and show objects by name (a name the template lacks is passed
// over), move the cheque fields by the print positions, and put the invoice
// number's Code 128 barcode and the TC51 cheque's QR code into picture
// objects. They work on the template a report run builds from (the begin-
// document hook's ReportRun::layout(), or a copy before the Report is made),
// so every print starts again from the stored template. Settings come from
// the program's store (SharedSettings()); without one every switch reads off.
#include <QByteArray>
#include <QImage>
#include <QString>

#include "platform/report/ReportTemplate.h"

namespace ledvik {

class TSystemSettings;

struct TShift {
  int x = 0;
  int y = 0;
};

void ShiftReportObject(report::ReportTemplate& report, const QString& name, double dx, double dy);
void SetReportObjectWidth(report::ReportTemplate& report, const QString& name, double width);
void SetReportObjectVisible(report::ReportTemplate& report, const QString& name, bool visible);

// The positions of an invoice's cheque part, in report units.
struct TInvoiceLayoutShifts {
  TShift cheque;        // the cheque's texts (SzolgCsekkShiftX, SzolgCsekkShift)
  TShift clientId;      // the payer identifier (SzolgCsekkShiftMB, SzolgCsekkShiftMBY)
  TShift payer;         // the payer's name and address (SzolgCsekkShiftMegbizoNevX/Y)
  TShift chequePostal;  // the postal address on a cheque invoice
  TShift postal;        // the postal address on any other invoice
};
// The operator's stored positions, or the printing house's ("...Nyomda").
TInvoiceLayoutShifts StoredInvoiceShifts(TSystemSettings& settings, bool printingHouse);

// Pay mode 1 moves the cheque's fields (the names the cheque templates give
// them); postalCoding (the newer cheque layout, SzolgCsekkUj) narrows the
// amount in words to 200 units. Any other pay mode moves only the postal
// address.
void ShiftInvoiceLayout(report::ReportTemplate& report, const TInvoiceLayoutShifts& shifts, int payMode,
                        bool postalCoding);

// The TC51 cheque's codes.
struct TChequeLayoutShifts {
  TShift qr;       // SzolgCsekkTC51QRCodeX/Y
  TShift receipt;  // the receipt stub's payee (SzolgCsekkTC51FVX/Y)
  TShift ocr;      // the code lines (SzolgCsekkTC51OCRX/Y)
  TShift ocr2;     // the stub's code line (SzolgCsekkTC51OCR2X/Y)
  TShift fmCode;   // SzolgCsekkTC51FMCodeX/Y
};
TChequeLayoutShifts StoredChequeShifts(TSystemSettings& settings);
void ShiftChequeLayout(report::ReportTemplate& report, const TChequeLayoutShifts& shifts);

// The text as a black-on-white Code 128 bitmap of that size.
QImage MakeCode128Image(const QString& text, int width, int height);
// force, or setting HideBarcodes is 0.
bool BarcodesShown(bool force);
// The barcode goes into the picture as its bars (sharp at any resolution),
// stretched over the object; nothing when barcodes are hidden or the object
// is no picture.
void PutBarcode(report::ReportObject* picture, const QString& text, bool force);
void PutBarcodeByName(report::ReportTemplate& report, const QString& text, const QString& objectName, bool force);
// With tc51_enabled: the QR code of the text (quiet zone of two modules)
// into the picture "Picture3".
void PutChequeQrCode(report::ReportTemplate& report, const QString& text);
// Draws nothing: "Picture3" is the cheque's QR code, not the logo's place.
void PutPictureFromStream(report::ReportTemplate& report, const QByteArray& picture);

}  // namespace ledvik
