#pragma once
// Draws prepared pages: onto any QPainter (preview, QPrinter), into a PDF
// (PdfDocument, which also takes the pages of many reports into one file)
// and into an image. Page lists are 0-based page indexes; an
// empty list means every page. Failures answer false with a message.
#include "platform/report/ReportEngine.h"

#include <QImage>
#include <QList>

class QIODevice;
class QPainter;

namespace ledvik::report {

// What draws the texts of a page: the painter, unless the device's writer
// knows a shorter way to the same marks (the PDF writes a text it laid out
// before at the same place again as it came out then).
class PageTexts {
 public:
  virtual ~PageTexts() = default;
  // The item's text in the painter's font and pen, laid out in inner with
  // the painter's drawText flags.
  virtual void drawText(QPainter& painter, const PlacedItem& item, const QRectF& inner, int flags) = 0;
};

// Draws one page; the painter's device must be positioned at the page's
// top-left corner. Scales units to the device's resolution itself. texts,
// when given, draws the texts instead of the painter.
void paintPage(QPainter& painter, const PreparedReport& report, int pageIndex, PageTexts* texts = nullptr);

bool writePdf(const PreparedReport& report, QIODevice* out, const QList<int>& pages = {}, QString* error = nullptr);
bool writePdfFile(const PreparedReport& report, const QString& path, const QList<int>& pages = {},
                  QString* error = nullptr);
QByteArray pdfBytes(const PreparedReport& report, const QList<int>& pages = {}, QString* error = nullptr);

// The page on white at the given resolution.
QImage renderPage(const PreparedReport& report, int pageIndex, double dpi);

}  // namespace ledvik::report
