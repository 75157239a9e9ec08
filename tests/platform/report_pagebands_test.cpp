// Page headers and footers by their page scope (the cheque at the foot of an
// invoice's first sheet, column titles on continued pages) and the shared
// master/detail build.
#include "platform/report/MasterDetail.h"
#include "platform/report/ReportEngine.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace ledvik::report;

namespace {

// 400 x 300 units, margins 10: a footer of 20 on every page and a "cheque" of
// 50 on the first page only; a header on every page and one on the later pages.
const QByteArray kTemplate = R"({
  "name": "PAGE_BANDS",
  "page": { "size": [400, 300], "margins": [10, 10, 10, 10] },
  "bands": [
    { "name": "Header", "type": "pageHeader", "height": 20, "objects": [
      { "name": "MemoHeader", "type": "memo", "rect": [0, 0, 380, 18], "text": "fej" } ]},
    { "name": "Continued", "type": "pageHeader", "height": 16, "pages": "notFirst", "objects": [
      { "name": "MemoColumns", "type": "memo", "rect": [0, 0, 380, 14], "text": "oszlopok" } ]},
    { "name": "MasterData1", "type": "masterData", "height": 14, "objects": [
      { "name": "MemoGroup", "type": "memo", "rect": [0, 0, 380, 14], "text": "[group]" } ]},
    { "name": "DetailData1", "type": "detailData", "height": 16, "objects": [
      { "name": "MemoRow", "type": "memo", "rect": [0, 0, 380, 16], "text": "[row]" } ]},
    { "name": "Footer", "type": "pageFooter", "height": 20, "objects": [
      { "name": "MemoFooter", "type": "memo", "rect": [0, 0, 380, 18], "text": "[PAGE#]" } ]},
    { "name": "Cheque", "type": "pageFooter", "height": 50, "pages": "first", "objects": [
      { "name": "MemoCheque", "type": "memo", "rect": [0, 0, 380, 48], "text": "csekk" } ]}
  ]
})";

ReportTemplate layout() {
  QString error;
  auto t = ReportTemplate::fromJson(kTemplate, &error);
  EXPECT_TRUE(t) << error.toStdString();
  return t ? *t : ReportTemplate{};
}

// The prepared report of `rows` rows, groups of five.
PreparedReport build(int rows) {
  Report report(layout());
  report.setValueResolver([](const QString& name, int i) {
    return name == "group" ? QStringLiteral("csoport %1").arg(i / 5) : QStringLiteral("sor %1").arg(i);
  });
  report.setManualBuild([rows](ReportRun& run) {
    BuildMasterDetailPages(run, rows, [](int row) { return row % 5 == 0; });
  });
  QString error;
  EXPECT_TRUE(report.prepare(&error)) << error.toStdString();
  return report.prepared();
}

double lowestBody(const PreparedPage& page) {
  double bottom = 0;
  for (const auto& it : page.items)
    if (it.band == "MasterData1" || it.band == "DetailData1") bottom = std::max(bottom, it.rect.bottom());
  return bottom;
}

}  // namespace

TEST(PageBands, FirstPageFooterStandsBelowTheCommonOneAndKeepsTheBodyAbove) {
  const PreparedReport r = build(30);
  ASSERT_GE(r.pageCount(), 3);
  const PreparedPage& first = r.pages[0];
  ASSERT_NE(first.find("MemoCheque"), nullptr);
  ASSERT_NE(first.find("MemoFooter"), nullptr);
  EXPECT_DOUBLE_EQ(first.find("MemoCheque")->rect.top(), 300 - 10 - 50);
  EXPECT_DOUBLE_EQ(first.find("MemoFooter")->rect.top(), 300 - 10 - 50 - 20);
  EXPECT_LE(lowestBody(first), 300 - 10 - 70 + 1e-6);
  EXPECT_EQ(first.find("MemoColumns"), nullptr);
  for (int p = 1; p < r.pageCount(); ++p) {
    SCOPED_TRACE(p + 1);
    const PreparedPage& page = r.pages[p];
    EXPECT_EQ(page.find("MemoCheque"), nullptr);
    ASSERT_NE(page.find("MemoFooter"), nullptr);
    EXPECT_DOUBLE_EQ(page.find("MemoFooter")->rect.top(), 300 - 10 - 20);
    EXPECT_EQ(page.find("MemoFooter")->text, QString::number(p + 1));
    // The continued page's column titles come right under the common header.
    ASSERT_NE(page.find("MemoColumns"), nullptr);
    EXPECT_DOUBLE_EQ(page.find("MemoColumns")->rect.top(), 10 + 20);
    if (p + 1 < r.pageCount()) {
      EXPECT_GT(lowestBody(page), 300 - 10 - 70);  // full pages use the cheque's room
    }
  }
}

TEST(PageBands, MasterDetailBuildStartsAGroupWhereTheTestSays) {
  const PreparedReport r = build(12);
  QStringList order;
  for (const auto& page : r.pages)
    for (const auto& it : page.items)
      if (it.band == "MasterData1" || it.band == "DetailData1") order << it.text;
  ASSERT_EQ(order.size(), 12 + 3);
  EXPECT_EQ(order[0], "csoport 0");
  EXPECT_EQ(order[1], "sor 0");
  EXPECT_EQ(order[6], "csoport 1");
  EXPECT_EQ(order[7], "sor 5");
  EXPECT_EQ(order[12], "csoport 2");
  EXPECT_EQ(order.last(), "sor 11");
}

TEST(PageBands, AnUnknownScopeIsRefusedWithThePlace) {
  QString error;
  EXPECT_FALSE(ReportTemplate::fromJson(R"({"bands":[{"name":"F","type":"pageFooter","pages":"odd"}]})", &error));
  EXPECT_TRUE(error.contains("bands/F")) << error.toStdString();
  EXPECT_TRUE(error.contains("odd")) << error.toStdString();
}

// Texts stacked in a band keep their order whatever their length: objects
// marked to shift move down with the stretched memos above them.
TEST(BandShift, ObjectsBelowAStretchedMemoMoveDownWithIt) {
  QString error;
  auto t = ReportTemplate::fromJson(R"({
    "page": { "size": [400, 600], "margins": [10, 10, 10, 10] },
    "bands": [{ "name": "Summary", "type": "reportSummary", "height": 60, "objects": [
      { "name": "MemoLong", "type": "memo", "rect": [0, 0, 150, 20], "stretch": true, "text": "[long]" },
      { "name": "MemoBelow", "type": "memo", "rect": [0, 24, 150, 20], "stretch": true, "shift": true, "text": "[long]" },
      { "name": "MemoLast", "type": "memo", "rect": [0, 48, 150, 20], "shift": true, "text": "vége" },
      { "name": "MemoBeside", "type": "memo", "rect": [200, 24, 150, 20], "shift": true, "text": "mellette" },
      { "name": "MemoStill", "type": "memo", "rect": [0, 48, 150, 20], "text": "helyben" } ]}]
  })", &error);
  ASSERT_TRUE(t) << error.toStdString();
  for (const bool longText : {false, true}) {
    SCOPED_TRACE(longText ? "long" : "short");
    Report report(*t);
    report.setValueResolver([longText](const QString&, int) {
      return longText ? QStringLiteral("egy kettő három négy öt hat hét nyolc kilenc tíz tizenegy tizenkettő") : QString("rövid");
    });
    ASSERT_TRUE(report.prepare(&error)) << error.toStdString();
    const PreparedPage& page = report.prepared().pages[0];
    const QRectF longRect = page.find("MemoLong")->rect, below = page.find("MemoBelow")->rect;
    const QRectF last = page.find("MemoLast")->rect;
    if (!longText) {
      EXPECT_DOUBLE_EQ(below.top(), 10 + 24);
      EXPECT_DOUBLE_EQ(last.top(), 10 + 48);
      continue;
    }
    EXPECT_GT(longRect.height(), 20);
    EXPECT_DOUBLE_EQ(below.top(), 10 + 24 + (longRect.height() - 20));
    EXPECT_DOUBLE_EQ(last.top(), below.bottom() + 4);                     // the same gap as in the template
    EXPECT_DOUBLE_EQ(page.find("MemoBeside")->rect.top(), 10 + 24);      // nothing above it grew
    EXPECT_DOUBLE_EQ(page.find("MemoStill")->rect.top(), 10 + 48);       // not marked to shift
  }
}
