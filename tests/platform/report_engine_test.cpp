// The report engine over a small master/detail fixture and the sample invoice:
// pagination with page bands and totals, stretching, hooks that move objects,
// barcodes where placed, and the PDF's text.
#include "platform/report/Barcodes.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportValues.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qrencode.h>

using namespace ledvik::report;

namespace {

// A value-returning helper cannot use ASSERT, so a failed load is recorded by EXPECT and an empty
// template is returned; the test goes on and fails without dereferencing an empty optional.
ReportTemplate fixture() {
  QString error;
  auto t = ReportTemplate::fromFile(QStringLiteral(LEDVIK_FIXTURES_DIR "/platform/master_detail.json"), &error);
  EXPECT_TRUE(t.has_value()) << error.toStdString();
  return t ? *t : ReportTemplate{};
}

// One detail line. Groups are not stored anywhere: they come from neighbouring rows with the same
// master.
struct Row {
  QString master;
  QString item;
};

// Builds like the invoice windows do: a master band whenever the master
// changes, a detail band per row, then master footer and summary.
struct MasterDetail {
  // The lambdas set up in the constructor capture this, so an instance must stay where it was
  // built: a copy or a move would leave them reading the old object's rows and report.
  QList<Row> rows;
  Report report{fixture()};
  int cursor = 0;

  explicit MasterDetail(QList<Row> r) : rows(std::move(r)) {
    // The document-wide names are answered before the index check, so they resolve whatever row
    // index comes with them. Row names with an index outside the list give "-" instead of reading
    // past the end.
    report.setValueResolver([this](const QString& name, int index) -> QString {
      // Asked of the report at every call, not captured once, because the total depends on the
      // layout that is still being made.
      if (name == "TOTALPAGES") return QString::number(report.totalPages());
      if (name == "title") return QStringLiteral("Ügyféllista");
      if (name == "count") return QString::number(rows.size());
      if (index < 0 || index >= rows.size()) return QStringLiteral("-");
      if (name == "master") return rows[index].master;
      if (name == "item") return rows[index].item;
      // The amount comes from the row's position: row 0 gives "0 Ft", row 3 gives "300 Ft".
      if (name == "amount") return QStringLiteral("%1 Ft").arg(index * 100);
      return QStringLiteral("-");
    });
    report.setManualBuild([this](ReportRun& run) {
      run.newPage();
      run.showBand(BandType::ReportTitle);
      for (int i = 0; i < rows.size(); ++i) {
        // The i == 0 test must come first, as it keeps rows[i - 1] from reading before the list.
        // Only neighbours are compared: masters A, A, B show the master band at rows 0 and 2, and
        // a master that returned later would start a new group.
        if (i == 0 || rows[i].master != rows[i - 1].master) run.showBand("MasterData1", i);
        run.showBand("DetailData1", i);
      }
      run.showBand(BandType::MasterFooter);
      run.showBand(BandType::ReportSummary);
      run.showBand(BandType::PageFooter);  // placed by the engine anyway
    });
  }
  // The result is handed out by reference, so the MasterDetail must outlive it; the tests keep
  // both in the same scope.
  const PreparedReport& prepare() {
    QString error;
    EXPECT_TRUE(report.prepare(&error)) << error.toStdString();
    return report.prepared();
  }
};

// Expands {"M", 2} to two rows of master "M" with the items "M tétel 1" and "M tétel 2". Item
// numbers start at 1, row indexes at 0.
QList<Row> rows(const QList<QPair<QString, int>>& masters) {
  QList<Row> r;
  for (const auto& [m, n] : masters)
    for (int i = 0; i < n; ++i) r.append({m, QStringLiteral("%1 tétel %2").arg(m).arg(i + 1)});
  return r;
}

// Collects page by page, so the list can be compared with the input rows to find any lost, doubled
// or swapped at a page break.
QStringList textsOf(const PreparedReport& r, const QString& object) {
  QStringList out;
  for (const auto& p : r.pages)
    for (const auto* it : p.findAll(object)) out.append(it->text);
  return out;
}

// Returns what the program wrote to standard output, read as UTF-8, even when the run failed;
// success shows only in exitCode, which is -1 after a crash or a kill. The limit is 30 seconds,
// and the second wait collects the killed process before its state is read.
QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
  }
  if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(ReportEngine, MasterDetailPaginatesWithPageBandsAndTotal) {
  struct Case {
    QList<QPair<QString, int>> masters;
    int minPages;
  };
  // 3, 42 and 60 rows: one page, several groups that run over page ends, and a single group longer
  // than a page. Page counts are lower bounds, so small layout changes do not break the test.
  const Case cases[] = {
      {{{"Kovács Ödön", 3}}, 1},
      {{{"Kovács Ödön", 10}, {"Szűts Árvíztűrő", 25}, {"Lőrincz Ágnes", 7}}, 3},
      {{{"Egyedül", 60}}, 4},
  };
  for (const auto& c : cases) {
    MasterDetail md(rows(c.masters));
    const PreparedReport& r = md.prepare();
    const int n = r.pageCount();
    SCOPED_TRACE(n);
    EXPECT_GE(n, c.minPages);
    // The lowest point a body band may reach: page height less the bottom margin and the footer's
    // 20 units. The footer's own items are left out of the check below, which allows 1e-6 for
    // floating-point rounding.
    const double bodyBottom = r.page.size.height() - r.page.margins.bottom() - 20;  // footer band
    for (int p = 0; p < n; ++p) {
      const PreparedPage& page = r.pages[p];
      // Exactly one header memo is asserted before find() is dereferenced; a header printed twice
      // would fail here as well.
      ASSERT_EQ(page.findAll("MemoHeader").size(), 1);
      EXPECT_DOUBLE_EQ(page.find("MemoHeader")->rect.top(), r.page.margins.top());
      EXPECT_EQ(page.find("MemoHeader")->text, QStringLiteral("Lista – Ügyféllista"));
      ASSERT_EQ(page.findAll("MemoPage").size(), 1);
      // The first page must already carry the final count, for example "1 / 3", though it is laid
      // out before the later pages.
      EXPECT_EQ(page.find("MemoPage")->text, QStringLiteral("%1 / %2").arg(p + 1).arg(n));
      EXPECT_NE(page.find("MemoItem"), nullptr) << "page without rows: " << p + 1;
      for (const auto& it : page.items) {
        if (it.band == "PageFooter1") continue;
        EXPECT_LE(it.rect.bottom(), bodyBottom + 1e-6) << it.object.toStdString();
      }
    }
    // The texts joined over all pages must equal the input in order, which catches a row dropped
    // or repeated where a page breaks.
    QStringList expected;
    for (const auto& row : md.rows) expected.append(row.item);
    EXPECT_EQ(textsOf(r, "MemoItem"), expected);
    // One master memo per group also means that a group continued on the next page does not repeat
    // its master band.
    EXPECT_EQ(textsOf(r, "MemoMaster").size(), c.masters.size());
    EXPECT_EQ(textsOf(r, "MemoTitle").size(), 1);
    EXPECT_NE(r.pages.last().find("MemoSummary"), nullptr);
    EXPECT_EQ(r.pages.last().find("MemoSummary")->text, QStringLiteral("Összesen: %1 tétel").arg(md.rows.size()));
  }
}

TEST(ReportEngine, MemosStretchWithTheirText) {
  const QString longText = QStringLiteral("Internet előfizetés hosszú megnevezéssel, amely egy sorba nem fér bele, "
                                          "ezért a mező lefelé nő, és a következő sor lejjebb kerül");
  struct Case {
    QString text;
    bool grows;
  };
  const Case cases[] = {
      {"Egy sor", false},
      {"Első sor\nMásodik sor\r\nHarmadik sor", true},
      {longText, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Both rows share the master "M", so the two detail bands follow each other directly and the
    // second one's top shows how far the first has grown.
    MasterDetail md({{"M", c.text}, {"M", "utána"}});
    const PreparedReport& r = md.prepare();
    const auto items = r.pages[0].findAll("MemoItem");
    ASSERT_EQ(items.size(), 2);
    const QRectF first = items[0]->rect;
    // Line ends are normalised: a CR LF in the value is placed as a single LF.
    EXPECT_EQ(items[0]->text, QString(c.text).replace("\r\n", "\n"));
    if (c.grows) {
      // The template's memo is 16 units high. More than 32 is asked for, so growth by a single
      // line of that height would not be enough.
      EXPECT_GT(first.height(), 2 * 16.0);
    } else {
      EXPECT_DOUBLE_EQ(first.height(), 16.0);
    }
    EXPECT_DOUBLE_EQ(items[1]->rect.top(), first.bottom());  // the band grew with its memo
    EXPECT_DOUBLE_EQ(r.pages[0].findAll("MemoAmount")[0]->rect.height(), 16.0);  // not stretching
  }
}

TEST(ReportEngine, HooksMoveResizeHideObjectsAndChangeBandHeight) {
  // Builds a fresh report for each offset, so no move adds to an earlier one, and returns the
  // prepared pages by value because the Report ends with the lambda.
  auto placed = [](double dx, double dy) {
    Report report(fixture());
    report.setValueResolver([](const QString& name, int) { return name == "barcode" ? "123" : "Csekk ÁÉŐ"; });
    report.setBeginDocument([=](ReportRun& run) {
      // The template hides this band; without this line showBand() would place nothing and the
      // lookups on the page would find no objects.
      run.band("ChequeBand")->visible = true;
      run.object("Memo49")->moveBy(dx, dy);
      run.object("Memo52")->setWidth(200);
      run.object("MemoFM")->visible = false;
      run.object("NoSuchObject");  // missing objects are simply not there
    });
    // There is no newPage() call, yet the checks read pages[0]: showing a band has to open the
    // first page by itself.
    report.setManualBuild([](ReportRun& run) { run.showBand("ChequeBand"); });
    EXPECT_TRUE(report.prepare());
    return report.prepared();
  };
  // The zero offset gives the reference position. Later runs must differ from it by exactly their
  // offset for Memo49 and not at all for Memo52.
  const PreparedReport base = placed(0, 0);
  const QRectF memo49 = base.pages[0].find("Memo49")->rect;
  EXPECT_DOUBLE_EQ(base.pages[0].find("Memo52")->rect.width(), 200.0);
  EXPECT_EQ(base.pages[0].find("MemoFM"), nullptr);
  const QPointF offsets[] = {{5, -3}, {-10, 20}, {0, 7}};
  for (const QPointF& d : offsets) {
    const PreparedReport r = placed(d.x(), d.y());
    EXPECT_EQ(r.pages[0].find("Memo49")->rect, memo49.translated(d));
    EXPECT_EQ(r.pages[0].find("Memo52")->rect, base.pages[0].find("Memo52")->rect);
  }

  // A begin-band hook that shortens the page footer once the total is known.
  MasterDetail md(rows({{"M", 40}}));
  // The memo is shortened together with its band, as changing the band's height leaves its
  // objects' sizes alone. The loop below expects the 10-unit footer on each page, the first
  // included, so the total must be known to the hook before the kept first page is finished.
  md.report.setBeginBand([](Band& band, ReportRun& run) {
    if (band.type == BandType::PageFooter && run.totalPages() > 1) {
      band.height = 10;
      band.objects[0].setHeight(10);
    }
  });
  const PreparedReport& r = md.prepare();
  ASSERT_GT(r.pageCount(), 1);
  for (const auto& p : r.pages)
    EXPECT_DOUBLE_EQ(p.find("MemoPage")->rect.top(), r.page.size.height() - r.page.margins.bottom() - 10);
}

// A receipt shows "MasterData1" once per copy; a begin-band hook changes the
// band and its objects for the showings that follow.
TEST(ReportEngine, BandsAreShownAtWillAndBeginBandHooksChangeThem) {
  Report report(fixture());
  // Shared by reference between the three lambdas: the build loop counts with it, and the resolver
  // and the hook read it to know which copy is being shown.
  int copy = 0;
  report.setValueResolver([&](const QString& name, int) {
    return name == "master" ? QStringLiteral("%1. példány").arg(copy) : QStringLiteral("x");
  });
  report.setBeginBand([&](Band& band, ReportRun&) {
    if (band.name != "MasterData1") return;
    // The change is made once, for copy 2, and stays: copy 3 is not resized here but is still 40
    // high.
    if (copy == 2) {
      band.height = 40;
      band.object("MemoMaster")->moveBy(0, 5);
    }
    if (copy == 3) band.object("MemoMaster")->visible = false;
  });
  report.setManualBuild([&](ReportRun& run) {
    run.newPage();
    for (copy = 1; copy <= 3; ++copy) run.showBand("MasterData1");
    run.showBand("ChequeBand");   // hidden in the template
    // An unknown name is ignored: it adds no page and takes no height, as the page count and the
    // summary's position below confirm.
    run.showBand("NoSuchBand");
    run.showBand(BandType::ReportSummary);
  });
  ASSERT_TRUE(report.prepare());
  ASSERT_EQ(report.prepared().pageCount(), 1);
  const PreparedPage& page = report.prepared().pages[0];
  const double top = 10 + 30;  // margin and page header
  const auto masters = page.findAll("MemoMaster");
  // Two memos for three showings, since the third copy hides its own.
  ASSERT_EQ(masters.size(), 2);
  EXPECT_EQ(masters[0]->text, QStringLiteral("1. példány"));
  EXPECT_DOUBLE_EQ(masters[0]->rect.top(), top);
  EXPECT_EQ(masters[1]->text, QStringLiteral("2. példány"));
  EXPECT_DOUBLE_EQ(masters[1]->rect.top(), top + 20 + 5);
  // The third copy keeps the grown height with its memo hidden.
  ASSERT_NE(page.find("MemoSummary"), nullptr);
  // The body starts at 40; the copies take 20, 40 and 40, so the summary stands at 140. A hidden
  // memo does not shrink its band.
  EXPECT_DOUBLE_EQ(page.find("MemoSummary")->rect.top(), top + 20 + 40 + 40);
  EXPECT_EQ(page.find("Memo49"), nullptr);
}

TEST(ReportEngine, BarcodeAndQrAppearWhereSymbolsArePlacedAndDecode) {
  const QString code = QStringLiteral("2026000123");
  const QString qrText = QStringLiteral("TC51|2026/000123|12700|HU");
  Report report(fixture());
  report.setValueResolver([&](const QString& name, int) {
    return name == "barcode" ? code : name == "qr" ? qrText : QStringLiteral("x");
  });
  report.setBeginDocument([](ReportRun& run) {
    run.band("ChequeBand")->visible = true;
    run.object("Picture3")->moveBy(12, 8);
  });
  report.setManualBuild([](ReportRun& run) { run.showBand("ChequeBand"); });
  ASSERT_TRUE(report.prepare());
  const PreparedReport& r = report.prepared();
  const PlacedItem* bar = r.pages[0].find("Picture1");
  const PlacedItem* qr = r.pages[0].find("Picture3");
  ASSERT_TRUE(bar && qr);
  const double top = 10 + 30;  // margin and page header
  // Left margin plus the object's place in the band: x is 190 and y is 40 + 10 = 50. The QR below
  // also carries the hook's move of 12 and 8, which puts it at 272, 103.
  EXPECT_EQ(bar->rect, QRectF(10 + 180, top + 10, 160, 40));
  EXPECT_EQ(qr->rect, QRectF(10 + 250 + 12, top + 55 + 8, 60, 60));

  const double dpi = 300;
  const QImage page = renderPage(r, 0, dpi);
  const QString zbar = QStandardPaths::findExecutable("zbarimg");
  QTemporaryDir dir;
  struct Case {
    const PlacedItem* item;
    QString text;
  };
  for (const Case& c : {Case{bar, code}, Case{qr, qrText}}) {
    SCOPED_TRACE(c.text.toStdString());
    // Report units are 1/96 inch. At 300 dpi one unit is 3.125 pixels, so the 160 x 40 barcode
    // covers about 500 x 125; toAlignedRect() rounds outwards so that no edge is cut off.
    const QRect px = QRectF(c.item->rect.topLeft() * dpi / 96, c.item->rect.size() * dpi / 96).toAlignedRect();
    // The symbol's own box is dark where the modules are, and only there.
    const QImage crop = page.copy(px);
    // Samples every second pixel in both directions, which is enough to tell a drawn symbol from
    // an empty box.
    int dark = 0;
    for (int y = 0; y < crop.height(); y += 2)
      for (int x = 0; x < crop.width(); x += 2) dark += qGray(crop.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);
    // zbarimg is optional. Without it the barcode is checked only for place and ink, while the QR
    // is still compared module by module below.
    if (zbar.isEmpty()) continue;
    // Four characters give "2026.png" and "TC51.png" and keep the "|" and "/" of the QR text out
    // of the file name.
    const QString file = dir.filePath(c.text.left(4) + ".png");
    // The 30 extra pixels on each side give the decoder the light margin it needs around a symbol.
    ASSERT_TRUE(page.copy(px.adjusted(-30, -30, 30, 30)).save(file));
    EXPECT_EQ(runTool(zbar, {"--raw", "-q", file}).trimmed(), c.text);
  }
  // Without a decoder the QR can still be compared with libqrencode's matrix.
  QRcode* ref = QRcode_encodeString(qrText.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  ASSERT_NE(ref, nullptr);
  const QImage modules = symbolModuleImage(qr->symbol);
  // The image has a border of two modules on each side, hence width + 4 here and the + 2 on both
  // coordinates below.
  ASSERT_EQ(modules.width(), ref->width + 4);
  // In libqrencode's matrix the lowest bit of a byte is set for a dark module; the other bits are
  // masked off before the comparison.
  int mismatches = 0;
  for (int y = 0; y < ref->width; ++y)
    for (int x = 0; x < ref->width; ++x)
      mismatches += ((ref->data[y * ref->width + x] & 1) != 0) != (qGray(modules.pixel(x + 2, y + 2)) < 128);
  QRcode_free(ref);
  EXPECT_EQ(mismatches, 0);
}

TEST(ReportEngine, SampleInvoicePdfHoldsResolvedHungarianText) {
  QString error;
  auto layout = ReportTemplate::fromFile(QStringLiteral(LEDVIK_SOURCE_DIR "/resources/reports/sample_invoice.json"), &error);
  ASSERT_TRUE(layout) << error.toStdString();
  auto values = ReportValues::fromFile(QStringLiteral(LEDVIK_SOURCE_DIR "/resources/reports/sample_invoice_values.json"), &error);
  ASSERT_TRUE(values) << error.toStdString();
  Report report(*layout);
  // The page total can come only from the layout; every other name is looked up in the values file
  // by name and row.
  report.setValueResolver([&](const QString& name, int row) {
    return name == "TOTALPAGES" ? QString::number(report.totalPages()) : values->value(name, row);
  });
  report.setManualBuild([&](ReportRun& run) { values->showBands(run); });
  ASSERT_TRUE(report.prepare(&error)) << error.toStdString();
  QTemporaryDir dir;
  const QString pdf = dir.filePath("szamla.pdf");
  ASSERT_TRUE(writePdfFile(report.prepared(), pdf, {}, &error)) << error.toStdString();
  int rc = -1;
  // The final "-" sends the text to standard output, where runTool() reads it; -layout keeps texts
  // that stand side by side on one line. Unlike zbarimg, this tool is required.
  const QString text = runTool("pdftotext", {"-layout", pdf, "-"}, &rc);
  ASSERT_EQ(rc, 0);
  for (const char* expected : {"Őrsi Ügyes Árpád", "Szőlő utca 7. fsz. 2.", "Számlaszám: 2026/000123",
                               "Internet előfizetés – Gyors 100", "Tizenkétezer-hétszáz forint",
                               "Fizetendő: 12 700 Ft", "1. oldal / 1", "Győri út"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  // Variables stand in square brackets in a template, so a bracket left in the text means a name
  // was not replaced. The sample's own texts must therefore hold none.
  EXPECT_FALSE(text.contains("[")) << "an unresolved variable";
}

TEST(ReportTemplate, MalformedTemplatesAreRefusedWithThePlace) {
  struct Case {
    const char* json;
    const char* where;
  };
  // The expected place is the path down to the faulty part: band, then object, then field. JSON
  // that cannot be parsed has no such path and is reported under "template".
  const Case cases[] = {
      {"{", "template"},
      {R"({"bands":[{"name":"B","type":"sideways"}]})", "bands/B"},
      {R"({"bands":[{"name":"B","type":"masterData","objects":[{"name":"M","type":"memo","rect":[0,0]}]}]})",
       "bands/B/M/rect"},
      {R"({"bands":[{"name":"B","type":"masterData","objects":[{"name":"M","type":"blob","rect":[0,0,1,1]}]}]})",
       "bands/B/M"},
      {R"({"bands":[{"name":"B","type":"masterData","objects":[{"name":"M","type":"memo","rect":[0,0,1,1],"align":"up"}]}]})",
       "bands/B/M"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so a message left from one case cannot satisfy the next.
    QString error;
    EXPECT_FALSE(ReportTemplate::fromJson(c.json, &error).has_value()) << c.json;
    EXPECT_TRUE(error.startsWith(c.where)) << error.toStdString();
  }
}

TEST(ReportEngine, FontsHoldHungarianLettersAndChequeOcrB) {
  struct Case {
    const char* family;
    QString letters;
  };
  const Case cases[] = {
      {"DejaVu Sans", QStringLiteral("őűŐŰáéíóöúüÁÉÍÓÖÚÜ")},
      {"OCR B", QStringLiteral("0123456789<>+")},
  };
  // A one-pixel image is enough: it only supplies the device whose resolution the font is made
  // for.
  const QImage device(1, 1, QImage::Format_RGB32);
  for (const auto& c : cases) {
    FontSpec spec;
    spec.family = c.family;
    const QFont f = deviceFont(spec, &device);
    // Qt silently substitutes a font that is not installed, so the family really in use is asked
    // from QFontInfo, not from the font itself.
    EXPECT_TRUE(QFontInfo(f).family().startsWith(c.family)) << QFontInfo(f).family().toStdString();
    const QFontMetrics fm(f);
    for (QChar ch : c.letters) EXPECT_TRUE(fm.inFont(ch)) << c.family << " lacks U+" << std::hex << int(ch.unicode());
  }
}

TEST(ReportEngine, PicturesComeFromStreamsOrAsSymbols) {
  QByteArray png;
  {
    // The inner block closes the buffer before the bytes in png are used.
    QImage logo(8, 4, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
  }
  Report report(fixture());
  // Starts as true, so the check after prepare() also fails if the hook never ran.
  bool badAccepted = true;
  report.setBeginDocument([&](ReportRun& run) {
    Band* b = run.band("ChequeBand");
    b->visible = true;
    // Copied from a memo to take over its rectangle; only the name, the kind and the content are
    // then replaced.
    ReportObject logo = *run.object("Memo49");
    logo.name = "Picture2";
    logo.kind = ObjectKind::Picture;
    badAccepted = logo.setImageData("not a picture");
    EXPECT_TRUE(logo.setImageData(png));
    b->objects.append(logo);
    ReportObject code = logo;
    // The copied image is cleared and a symbol set instead. The kind stays Picture, yet the object
    // must be placed as Kind::Symbol: the content decides.
    code.name = "PictureBarcode";
    code.image = {};
    code.symbol = code128Symbol("000000");
    b->objects.append(code);
  });
  report.setManualBuild([](ReportRun& run) { run.showBand("ChequeBand"); });
  ASSERT_TRUE(report.prepare());
  EXPECT_FALSE(badAccepted);
  const PreparedPage& page = report.prepared().pages[0];
  ASSERT_NE(page.find("Picture2"), nullptr);
  EXPECT_EQ(page.find("Picture2")->kind, PlacedItem::Kind::Picture);
  EXPECT_EQ(page.find("Picture2")->image.size(), QSize(8, 4));
  ASSERT_NE(page.find("PictureBarcode"), nullptr);
  EXPECT_EQ(page.find("PictureBarcode")->kind, PlacedItem::Kind::Symbol);
  // A bitmap of a barcode at a given size, as pictures of older layouts take it.
  const QImage bars = symbolImage(code128Symbol("000000"), QSize(200, 40));
  EXPECT_EQ(bars.size(), QSize(200, 40));
  // Empty text has nothing to encode and gives a null symbol.
  EXPECT_TRUE(code128Symbol("").isNull());
}
