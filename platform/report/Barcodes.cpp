/*
 * Encodes texts as Code 128 or QR and turns the result into dark rectangles plus an overall
 * extent. The two encoders share that form, so the image functions below draw either kind without
 * knowing which it is. Each encoder remembers its last good symbol per thread, which needs no
 * lock.
 */
#include "platform/report/Barcodes.h"

#include <QPainter>
#include <memory>
#include <qrencode.h>
#include <zint.h>

namespace ledvik::report {

namespace {

// The last symbol a thread encoded: a report built in two passes puts the
// same invoice's codes into each pass's copy of its template, and encoding
// a QR code is the dearest part of a page.
struct LastSymbol {
  QString text;
  // The code-set choice or the quiet zone, depending on the encoder that owns the entry; together
  // with the text it must cover whatever changes the geometry.
  int variant = -1;
  Symbol symbol;
};

}  // namespace

Symbol code128Symbol(const QString& text, QString* error, Code128Sets sets) {
  thread_local LastSymbol last;
  if (!text.isEmpty() && last.variant == int(sets) && last.text == text) return last.symbol;
  if (text.isEmpty()) {
    if (error) *error = QStringLiteral("empty barcode text");
    return {};
  }
  // The deleter frees the zint symbol on the error returns too, so its message has to be copied
  // out before returning.
  std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> sym(ZBarcode_Create(), &ZBarcode_Delete);
  sym->symbology = sets == Code128Sets::SingleSet ? BARCODE_CODE128B : BARCODE_CODE128;
  sym->show_hrt = 0;
  sym->whitespace_width = 0;
  sym->height = 50;
  sym->input_mode = UNICODE_MODE;
  const QByteArray data = text.toUtf8();
  const int rc = ZBarcode_Encode_and_Buffer_Vector(
      sym.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
  // Result codes below ZINT_ERROR are warnings, and the symbol is still used.
  if (rc >= ZINT_ERROR || !sym->vector) {
    if (error) *error = QString::fromUtf8(sym->errtxt);
    return {};
  }
  Symbol s;
  s.extent = QSizeF(sym->vector->width, sym->vector->height);
  for (auto* r = sym->vector->rectangles; r; r = r->next)
    if (r->colour == -1 || r->colour == 7) s.dark.append(QRectF(r->x, r->y, r->width, r->height));
  // Stored only on success, so a text that failed is encoded again and reports its error again.
  last = {text, int(sets), s};
  return s;
}

Symbol qrSymbol(const QString& text, int quietZone, QString* error) {
  thread_local LastSymbol last;
  if (!text.isEmpty() && last.variant == quietZone && last.text == text) return last.symbol;
  if (text.isEmpty()) {
    if (error) *error = QStringLiteral("empty QR text");
    return {};
  }
  const QByteArray data = text.toUtf8();
  // Version 0 lets libqrencode pick the smallest symbol that holds the text at this correction
  // level.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
      QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!qr) {
    if (error) *error = QStringLiteral("QR encoding failed: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    return {};
  }
  Symbol s;
  const int w = qr->width;
  // The width counts modules without the margin: 21 modules with a quiet zone of 2 give an extent
  // of 25.
  s.extent = QSizeF(w + 2 * quietZone, w + 2 * quietZone);
  // One rectangle per horizontal run of dark modules keeps the PDF small.
  for (int y = 0; y < w; ++y) {
    int x = 0;
    while (x < w) {
      // Only the lowest bit of a module's byte says whether it is dark.
      if (!(qr->data[y * w + x] & 1)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < w && (qr->data[y * w + end] & 1)) ++end;
      // Modules 0 to 6 of the top row, with a quiet zone of 2, become one rectangle at (2, 2), 7
      // wide.
      s.dark.append(QRectF(x + quietZone, y + quietZone, end - x, 1));
      x = end;
    }
  }
  last = {text, quietZone, s};
  return s;
}

QImage symbolImage(const Symbol& symbol, QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  // Returning here also keeps a null symbol's extent out of the divisions below.
  if (symbol.isNull() || size.isEmpty()) return img;
  QPainter p(&img);
  // Rectangles stay in module units: an extent of 25 on 100 pixels draws each module 4 pixels
  // wide.
  p.scale(size.width() / symbol.extent.width(), size.height() / symbol.extent.height());
  for (const QRectF& r : symbol.dark) p.fillRect(r, Qt::black);
  return img;
}

QImage symbolModuleImage(const Symbol& symbol) {
  return symbolImage(symbol, symbol.extent.toSize());
}

}  // namespace ledvik::report
