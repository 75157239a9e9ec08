/*
 * Fits a report template to the stored settings: moves its objects, shows or hides some of them,
 * and fills pictures with barcodes or a QR code. The Stored functions read offsets into a struct
 * and the Shift functions apply it, so a caller can replace single offsets in between. Objects are
 * looked up by name and a name the template lacks is skipped. Shifts are relative, so applying a
 * layout twice to one template moves it twice.
 */
#include "ui/ReportPictures.h"

#include "core/SystemSettings.h"
#include "platform/report/Barcodes.h"

namespace ledvik {

namespace {

bool SettingOn(const char* key) {
  TSystemSettings* s = SharedSettings();
  // Without a settings store every switch reads as off.
  return s && s->GetSetting(QString::fromLatin1(key)).AsBoolean();
}

TShift Stored(TSystemSettings& s, const char* x, const char* y) {
  return {s.GetSetting(QString::fromLatin1(x)).AsInteger(), s.GetSetting(QString::fromLatin1(y)).AsInteger()};
}

void Shift(report::ReportTemplate& report, const QString& name, const TShift& by) {
  ShiftReportObject(report, name, by.x, by.y);
}

// "Memo49" .. "Memo57": names of a numbered run.
QStringList Run(const char* stem, int first, int last) {
  // Both ends count: 49 to 57 gives nine names. A first number above the last gives an empty list.
  QStringList names;
  for (int i = first; i <= last; ++i) names << QString::fromLatin1(stem) + QString::number(i);
  return names;
}

void ShowFmCodes(report::ReportTemplate& report) {
  const bool shown = SettingOn("SzolgCsekkShowFM");
  SetReportObjectVisible(report, QStringLiteral("MemoFM"), shown);
  SetReportObjectVisible(report, QStringLiteral("MemoFM2"), shown);
}

}  // namespace

void ShiftReportObject(report::ReportTemplate& report, const QString& name, double dx, double dy) {
  if (report::ReportObject* o = report.object(name)) o->moveBy(dx, dy);
}

void SetReportObjectWidth(report::ReportTemplate& report, const QString& name, double width) {
  if (report::ReportObject* o = report.object(name)) o->setWidth(width);
}

void SetReportObjectVisible(report::ReportTemplate& report, const QString& name, bool visible) {
  if (report::ReportObject* o = report.object(name)) o->visible = visible;
}

TInvoiceLayoutShifts StoredInvoiceShifts(TSystemSettings& s, bool printingHouse) {
  if (printingHouse)
    return {Stored(s, "SzolgCsekkShiftXNyomda", "SzolgCsekkShiftYNyomda"),
            Stored(s, "SzolgCsekkShiftMBNyomda", "SzolgCsekkShiftMBYNyomda"),
            Stored(s, "SzolgCsekkShiftMegbizoNevXNyomda", "SzolgCsekkShiftMegbizoNevYNyomda"),
            Stored(s, "SzolgPostShiftCsekkXNyomda", "SzolgPostShiftCsekkYNyomda"),
            Stored(s, "SzolgPostShiftXNyomda", "SzolgPostShiftYNyomda")};
  // Here one stored pair serves both postal shifts; the printing house set above keeps two.
  const TShift postal = Stored(s, "SzolgPostShiftX", "SzolgPostShiftY");
  return {Stored(s, "SzolgCsekkShiftX", "SzolgCsekkShift"), Stored(s, "SzolgCsekkShiftMB", "SzolgCsekkShiftMBY"),
          Stored(s, "SzolgCsekkShiftMegbizoNevX", "SzolgCsekkShiftMegbizoNevY"), postal, postal};
}

void ShiftInvoiceLayout(report::ReportTemplate& report, const TInvoiceLayoutShifts& shifts, int payMode,
                        bool postalCoding) {
  // In other pay modes Memo74 alone moves, by postal; in mode 1 it takes chequePostal instead.
  if (payMode != 1) {
    Shift(report, QStringLiteral("Memo74"), shifts.postal);
    return;
  }
  for (const QString& name : Run("Memo", 49, 57) + Run("Memo", 62, 70) + QStringList{"Memo85", "Memo86"})
    Shift(report, name, shifts.cheque);
  // Memo55 and the payer's memos are also in the runs above, so their own shift comes on top of
  // the cheque shift. With a cheque x of 5 and a clientId x of 2, Memo55 moves by 7.
  Shift(report, QStringLiteral("Memo55"), shifts.clientId);
  for (const char* name : {"Memo56", "Memo64", "Memo65", "Memo66"}) Shift(report, QString::fromLatin1(name), shifts.payer);
  if (postalCoding) SetReportObjectWidth(report, QStringLiteral("Memo52"), 200);
  ShowFmCodes(report);
  // MemoFM2 is in neither run, so it moves by clientId alone.
  Shift(report, QStringLiteral("MemoFM2"), shifts.clientId);
  Shift(report, QStringLiteral("Memo74"), shifts.chequePostal);
}

TChequeLayoutShifts StoredChequeShifts(TSystemSettings& s) {
  return {Stored(s, "SzolgCsekkTC51QRCodeX", "SzolgCsekkTC51QRCodeY"), Stored(s, "SzolgCsekkTC51FVX", "SzolgCsekkTC51FVY"),
          Stored(s, "SzolgCsekkTC51OCRX", "SzolgCsekkTC51OCRY"), Stored(s, "SzolgCsekkTC51OCR2X", "SzolgCsekkTC51OCR2Y"),
          Stored(s, "SzolgCsekkTC51FMCodeX", "SzolgCsekkTC51FMCodeY")};
}

void ShiftChequeLayout(report::ReportTemplate& report, const TChequeLayoutShifts& shifts) {
  Shift(report, QStringLiteral("Picture3"), shifts.qr);
  Shift(report, QStringLiteral("Memo57"), shifts.receipt);
  // The numbers split between 3 and 4, so no Csekk object gets both shifts.
  for (const QString& name : Run("Csekk", 4, 13)) Shift(report, name, shifts.ocr);
  for (const QString& name : Run("Csekk", 1, 3)) Shift(report, name, shifts.ocr2);
  Shift(report, QStringLiteral("MemoFM2"), shifts.fmCode);
  ShowFmCodes(report);
}

// Renders the symbol at a fixed pixel size; PutBarcode gives the report the symbol itself instead.
QImage MakeCode128Image(const QString& text, int width, int height) {
  return report::symbolImage(report::code128Symbol(text, nullptr, report::Code128Sets::SingleSet),
                             QSize(width, height));
}

bool BarcodesShown(bool force) {
  TSystemSettings* s = SharedSettings();
  // force outranks the setting, and without a store barcodes are shown. A stored value other than
  // 0 hides them.
  return force || !s || s->GetSetting(QStringLiteral("HideBarcodes")).AsInteger() == 0;
}

void PutBarcode(report::ReportObject* picture, const QString& text, bool force) {
  // When barcodes are hidden the picture is left as it was, not cleared.
  if (!picture || picture->kind != report::ObjectKind::Picture || !BarcodesShown(force)) return;
  picture->symbol = report::code128Symbol(text, nullptr, report::Code128Sets::SingleSet);
  // Drops an earlier image so that the picture carries the new symbol alone.
  picture->image = QImage();
  picture->keepAspect = false;
}

void PutBarcodeByName(report::ReportTemplate& report, const QString& text, const QString& objectName, bool force) {
  PutBarcode(report.object(objectName), text, force);
}

void PutChequeQrCode(report::ReportTemplate& report, const QString& text) {
  // Without a settings store this reads as off and no QR code is placed, whereas BarcodesShown
  // answers true in that case.
  if (!SettingOn("tc51_enabled")) return;
  report::ReportObject* picture = report.object(QStringLiteral("Picture3"));
  if (!picture || picture->kind != report::ObjectKind::Picture) return;
  picture->symbol = report::qrSymbol(text, 2);
  picture->image = QImage();
  picture->keepAspect = false;
}

void PutPictureFromStream(report::ReportTemplate&, const QByteArray&) {}

}  // namespace ledvik
