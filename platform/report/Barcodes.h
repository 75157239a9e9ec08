#pragma once
// Barcode and QR symbols for report objects: Code 128 through zint, QR through
// libqrencode, both as module geometry (Symbol) so that PDF and printers get
// sharp vector bars. An empty text or an encoder error gives a null Symbol
// and the encoder's message in *error.
#include "platform/report/ReportTemplate.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace ledvik::report {

// Code 128 without check digit text or human-readable line, no quiet zone;
// Auto packs digit runs into code set C, SingleSet keeps one set for every
// character (set B: the invoice-number barcodes read like the older set A
// ones, which zint does not offer, and carry the same characters for them).
enum class Code128Sets { Auto, SingleSet };
Symbol code128Symbol(const QString& text, QString* error = nullptr, Code128Sets sets = Code128Sets::Auto);

// QR of the text with a quiet zone of the given number of modules around it.
Symbol qrSymbol(const QString& text, int quietZone = 2, QString* error = nullptr);

// The symbol drawn black on white, stretched over an image of the given size.
QImage symbolImage(const Symbol& symbol, QSize size);

// One pixel per module (quiet zone included), dark modules black.
QImage symbolModuleImage(const Symbol& symbol);

}  // namespace ledvik::report
