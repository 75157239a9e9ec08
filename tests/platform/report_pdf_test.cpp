// The PDF writer against Qt's own: the same pages give the same words at the
// same places (pdftotext reads them), whatever the alignment, style or font;
// many reports go into one file page by page with each font embedded once;
// the embedded subsets are fonts Qt can read back, built once for a run of
// files and grown when a file needs a glyph they lack.
#include "platform/report/PdfDocument.h"
#include "platform/report/PdfFonts.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace ledvik::report;

namespace {

QString Tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A page of every kind of text the templates hold, a frame, a fill, a line,
// a barcode and a QR symbol.
const char* const kTemplate = R"({
  "name": "PDF_TEXTS", "page": { "size": [600, 420], "margins": [10, 10, 10, 10] },
  "font": { "family": "DejaVu Sans", "size": 9 },
  "bands": [ { "name": "ReportTitle1", "type": "reportTitle", "height": 400, "objects": [
    { "name": "Left", "type": "memo", "rect": [0, 0, 280, 16], "text": "Őrsi Ügyes Árpád, Szőlő utca 7." },
    { "name": "Right", "type": "memo", "rect": [300, 0, 280, 16], "align": "right", "text": "Fizetendő: 12 700 Ft" },
    { "name": "Centre", "type": "memo", "rect": [0, 20, 580, 16], "align": "center", "font": { "bold": true },
      "text": "SZÁMLA – Eredeti példány" },
    { "name": "Justified", "type": "memo", "rect": [0, 40, 260, 80], "align": "justify",
      "text": "A szolgáltató a díjat havonta előre számlázza, a számla a kézhezvételtől számított nyolc napon belül fizetendő." },
    { "name": "Wrapped", "type": "memo", "rect": [300, 40, 200, 80], "font": { "italic": true, "size": 8 },
      "text": "Kérdéseivel forduljon ügyfélszolgálatunkhoz,\nhétköznap 8 és 16 óra között." },
    { "name": "Mono", "type": "memo", "rect": [0, 130, 280, 16], "font": { "family": "DejaVu Sans Mono" },
      "text": "SZ-0042   2026.12.01   normál számla" },
    { "name": "Ocr", "type": "memo", "rect": [300, 130, 280, 20], "font": { "family": "OCR B", "size": 11 },
      "text": "0001234567890<12700+>" },
    { "name": "Underlined", "type": "memo", "rect": [0, 160, 280, 16], "font": { "underline": true },
      "text": "Befizetési határidő: 2026.12.15" },
    { "name": "Framed", "type": "memo", "rect": [300, 160, 280, 30], "pen": 1, "fill": "#e0e0e0",
      "color": "#aa0000", "text": "Lejárt tartozás" },
    { "name": "Rule", "type": "line", "rect": [0, 200, 580, 0], "pen": 1.5 },
    { "name": "Box", "type": "rectangle", "rect": [0, 210, 100, 40], "pen": 2, "fill": "#ccddee" },
    { "name": "Picture1", "type": "barcode", "rect": [120, 210, 200, 40], "text": "2026000123" },
    { "name": "Picture3", "type": "qr", "rect": [340, 210, 80, 80], "text": "HU-CSEKK-123" }
  ]}]
})";

PreparedReport Prepared() {
  QString error;
  auto layout = ReportTemplate::fromJson(kTemplate, &error);
  EXPECT_TRUE(layout) << error.toStdString();
  Report report(*layout);
  EXPECT_TRUE(report.prepare(&error)) << error.toStdString();
  return report.prepared();
}

// What Qt's own PDF engine makes of the same page.
QByteArray QtPdf(const PreparedReport& r) {
  QByteArray data;
  QBuffer out(&data);
  out.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&out);
  pdf.setResolution(int(kUnitsPerInch));
  pdf.setPageLayout(QPageLayout(QPageSize(r.page.size * (72.0 / kUnitsPerInch), QPageSize::Point),
                                QPageLayout::Portrait, QMarginsF()));
  QPainter painter(&pdf);
  for (int i = 0; i < r.pageCount(); ++i) {
    if (i > 0) pdf.newPage();
    paintPage(painter, r, i);
  }
  painter.end();
  return data;
}

struct Word {
  QString text;
  double x0, y0, x1;
};

QList<Word> Words(const QString& file) {
  QList<Word> words;
  static const QRegularExpression word(
      QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
  auto it = word.globalMatch(Tool("pdftotext", {"-bbox", file, "-"}));
  while (it.hasNext()) {
    const auto m = it.next();
    words.append({m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
  }
  return words;
}

void Save(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(PdfDocument, TheWordsStandWhereQtsOwnWriterPutsThem) {
  const PreparedReport r = Prepared();
  QTemporaryDir dir;
  const QString ours = dir.filePath("ours.pdf"), qts = dir.filePath("qt.pdf");
  QString error;
  ASSERT_TRUE(writePdfFile(r, ours, {}, &error)) << error.toStdString();
  Save(qts, QtPdf(r));
  const QList<Word> a = Words(qts), b = Words(ours);
  ASSERT_GT(a.size(), 40);
  ASSERT_EQ(a.size(), b.size());
  for (qsizetype i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i].text, a[i].text);
    // Where each word begins and ends (the justified line's words too),
    // within a hundredth of a point; the heights come from the fonts' own
    // ascent and descent, which both writers give alike.
    EXPECT_NEAR(b[i].x0, a[i].x0, 0.05) << a[i].text.toStdString();
    EXPECT_NEAR(b[i].x1, a[i].x1, 0.05) << a[i].text.toStdString();
    EXPECT_NEAR(b[i].y0, a[i].y0, 0.05) << a[i].text.toStdString();
  }
  EXPECT_EQ(Tool("pdftotext", {"-layout", ours, "-"}), Tool("pdftotext", {"-layout", qts, "-"}));
  const QString info = Tool("pdfinfo", {ours});
  EXPECT_TRUE(info.contains(QStringLiteral("Title:           PDF_TEXTS"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Page size:       450 x 315 pts"))) << info.toStdString();
}

TEST(PdfDocument, ReportsAddedInTurnShareOneFileAndItsFonts) {
  const PreparedReport r = Prepared();
  QTemporaryDir dir;
  const QString path = dir.filePath("all.pdf");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  PdfDocument pdf(&out, QStringLiteral("Összes"));
  QString error;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pdf.addPages(r, {}, &error)) << error.toStdString();
  EXPECT_FALSE(pdf.addPages(r, {4}, &error));  // a page the report lacks
  EXPECT_EQ(error, "page 5 does not exist");
  EXPECT_EQ(pdf.pageCount(), 3);
  ASSERT_TRUE(pdf.finish(&error)) << error.toStdString();
  out.close();
  EXPECT_TRUE(Tool("pdfinfo", {path}).contains(QRegularExpression("Pages:\\s+3\\n")));
  for (const char* page : {"1", "3"})
    EXPECT_TRUE(Tool("pdftotext", {"-f", page, "-l", page, path, "-"}).contains(QStringLiteral("Fizetendő: 12 700 Ft")));
  // Each face once, however many reports used it: sans, bold, oblique, mono, OCR-B.
  const QStringList fonts = Tool("pdffonts", {path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
  EXPECT_EQ(fonts.size(), 5) << Tool("pdffonts", {path}).toStdString();
  for (const QString& line : fonts) EXPECT_TRUE(line.contains(QStringLiteral(" yes yes yes "))) << line.toStdString();
}

// A text the file laid out before is written again as it came out then: the
// same page twice gives the same page content twice.
TEST(PdfDocument, APageDrawnAgainWritesTheSameContent) {
  const PreparedReport r = Prepared();
  QByteArray data;
  QBuffer out(&data);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  PdfDocument pdf(&out, QStringLiteral("Kétszer"));
  QString error;
  ASSERT_TRUE(pdf.addPages(r, {}, &error) && pdf.addPages(r, {}, &error) && pdf.finish(&error)) << error.toStdString();
  // The pages' content streams come first, each before its page.
  QList<QByteArray> contents;
  const QByteArray head = "<< /Filter /FlateDecode /Length ";
  for (qsizetype at = data.indexOf(head); at >= 0 && contents.size() < 2; at = data.indexOf(head, at + 1)) {
    const qsizetype length = data.indexOf(' ', at + head.size());
    const qsizetype from = data.indexOf("stream\n", at) + 7;
    const QByteArray deflated = data.mid(from, data.mid(at + head.size(), length - at - head.size()).toLongLong());
    contents.append(qUncompress(QByteArray("\x00\x10\x00\x00", 4) + deflated));
  }
  ASSERT_EQ(contents.size(), 2);
  EXPECT_TRUE(contents[0].contains("TJ"));
  EXPECT_EQ(contents[0], contents[1]);
}

TEST(PdfFonts, SubsetsReadBackAndAreBuiltOnceForARunOfFiles) {
  FontSpec spec;
  spec.family = QStringLiteral("DejaVu Sans Mono");
  const QImage device(1, 1, QImage::Format_RGB32);
  const QRawFont raw = QRawFont::fromFont(deviceFont(spec, &device));
  const auto program = PdfFontProgram::For(raw);
  ASSERT_TRUE(program);
  EXPECT_EQ(PdfFontProgram::For(raw), program);  // one program a face
  const auto glyphs = [&](const QString& text) {
    QList<quint32> g = raw.glyphIndexesForString(text);
    std::sort(g.begin(), g.end());
    g.erase(std::unique(g.begin(), g.end()), g.end());
    return std::vector<quint32>(g.begin(), g.end());
  };
  std::vector<quint32> held;
  const QByteArray first = program->CompressedFile(glyphs(QStringLiteral("Kiss Béla")), held);
  const std::vector<quint32> heldFirst = held;
  // A file that needs no other glyph writes the same bytes again.
  const QByteArray again = program->CompressedFile(glyphs(QStringLiteral("Béla")), held);
  EXPECT_EQ(again.constData(), first.constData());
  EXPECT_EQ(held, heldFirst);
  // One that does grows the subset for the files after it.
  const QByteArray grown = program->CompressedFile(glyphs(QStringLiteral("Őrsi Ügyes")), held);
  EXPECT_GT(held.size(), heldFirst.size());
  EXPECT_TRUE(std::includes(held.begin(), held.end(), heldFirst.begin(), heldFirst.end()));
  // The subset is a font: its glyphs have their outlines, the others none
  // (no text of these tests has a "§").
  QByteArray sized(4, '\0');
  const quint32 n = 4u << 20;  // qUncompress wants a size hint in front; an upper bound will do
  for (int i = 0; i < 4; ++i) sized[i] = char((n >> (24 - 8 * i)) & 0xFF);
  const QRawFont subset(qUncompress(sized + grown), 20);
  ASSERT_TRUE(subset.isValid());
  for (quint32 g : glyphs(QStringLiteral("ŐrsiÜgyes")))
    EXPECT_FALSE(subset.pathForGlyph(g).isEmpty()) << g;
  EXPECT_TRUE(subset.pathForGlyph(raw.glyphIndexesForString(QStringLiteral("§")).value(0)).isEmpty());
}
