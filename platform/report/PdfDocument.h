#pragma once
// A PDF written page by page: each page is drawn (by the same painting as the
// preview and the printers, paintPage) into its content stream and written
// out before the next, so a file of 10,000 pages keeps one page in memory,
// and a caller may prepare its reports one at a time and add each in turn.
// Texts are kept as text (each glyph with its character, for search and
// pdftotext); each font is embedded once per file as a subset, built and
// compressed once for a run of files (PdfFonts.h). Images and symbols are
// drawn as the painter hands them over; clipping is not kept (the reports
// draw unclipped). Failures answer false with a message.
#include <QIODevice>
#include <QList>
#include <QString>

#include <memory>

#include "platform/report/ReportEngine.h"

namespace ledvik::report {

struct PdfFileWriter;

class PdfDocument {
 public:
  // out stays the caller's and open while the document is written.
  PdfDocument(QIODevice* out, const QString& title);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // The report's pages (0-based; empty: every page), each on a new page of
  // the report's size.
  bool addPages(const PreparedReport& report, const QList<int>& pages = {}, QString* error = nullptr);
  // The fonts, the page tree and the trailer; nothing may be added after.
  bool finish(QString* error = nullptr);
  int pageCount() const;

 private:
  std::unique_ptr<PdfFileWriter> w_;
};

}  // namespace ledvik::report
