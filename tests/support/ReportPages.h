#pragma once
// Prepared reports for the printing tests: n pages, each holding only its
// page number, so a printed or exported file's text tells which pages came.
#include "platform/report/ReportEngine.h"

namespace ledvik::test {

inline report::PreparedReport NumberedPages(int n) {
  report::PreparedReport r;
  r.templateName = "NYOMTATAS_TESZT";
  for (int i = 0; i < n; ++i) {
    report::PreparedPage p;
    report::PlacedItem it;
    it.object = "MemoPage";
    it.text = QString::number(i + 1);
    it.rect = QRectF(40, 40, 100, 20);
    it.color = Qt::black;
    p.items.append(it);
    r.pages.append(p);
  }
  return r;
}

}  // namespace ledvik::test
