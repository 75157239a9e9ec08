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

// Draws one page; the painter's device must be positioned at the page's
// top-left corner. Scales units to the device's resolution itself.
void paintPage(QPainter& painter, const PreparedReport& report, int pageIndex);

bool writePdf(const PreparedReport& report, QIODevice* out, const QList<int>& pages = {}, QString* error = nullptr);
bool writePdfFile(const PreparedReport& report, const QString& path, const QList<int>& pages = {},
                  QString* error = nullptr);
QByteArray pdfBytes(const PreparedReport& report, const QList<int>& pages = {}, QString* error = nullptr);

// The page on white at the given resolution.
QImage renderPage(const PreparedReport& report, int pageIndex, double dpi);

}  // namespace ledvik::report
