#include "platform/report/PdfDocument.h"

#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/report/PdfFonts.h"
#include "platform/report/ReportPainter.h"

namespace ledvik::report {

namespace {

// Page contents are small and written once: fast compression pays.
constexpr int kContentLevel = 3;

QByteArray Deflate(const QByteArray& data, int level) { return qCompress(data, level).mid(4); }

// A number as the content streams write it, and a blank: at most three
// decimals, no trailing zeros (a page writes thousands of them).
void Num(QByteArray& out, double v) {
  long long m = std::llround(v * 1000.0);
  char buffer[32];
  char* end = buffer + sizeof buffer;
  char* p = end;
  *--p = ' ';
  const bool negative = m < 0;
  unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(m) : static_cast<unsigned long long>(m);
  unsigned fraction = unsigned(u % 1000);
  u /= 1000;
  if (fraction != 0) {
    int digits = 3;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    for (int i = 0; i < digits; ++i, fraction /= 10) *--p = char('0' + fraction % 10);
    *--p = '.';
  }
  do {
    *--p = char('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative && (p[0] != '0' || p[1] != ' ')) *--p = '-';
  out.append(p, end - p);
}

void Hex4(QByteArray& out, quint32 v) {
  static const char digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
}

QByteArray PdfText(const QString& text) {
  // A UTF-16 text string with its byte-order mark, in hexadecimal.
  QByteArray out = "<FEFF";
  for (QChar c : text) Hex4(out, c.unicode());
  out += '>';
  return out;
}

// Sets the fill (or stroke) colour unless it is the one set already.
void Colour(QByteArray& out, const QColor& c, bool stroke, QRgb& current) {
  const QRgb rgb = c.rgb();
  if (rgb == current) return;
  current = rgb;
  Num(out, c.redF());
  Num(out, c.greenF());
  Num(out, c.blueF());
  out += stroke ? "RG\n" : "rg\n";
}

}  // namespace

// How many laid-out texts a file keeps to write again (a few hundred bytes each).
constexpr qsizetype kRememberedTexts = 4096;

// A text as the painter laid it out and the page engine wrote it: its text
// objects without the colour, which is set before them, and the font
// resources they use.
struct DrawnText {
  QByteArray stream;
  std::vector<int> fonts;
  bool used = false;  // drawn again since the last sweep
};

// One font program as this file uses it.
struct FontUse {
  std::shared_ptr<PdfFontProgram> program;
  int resource = 0;  // /F<resource>
  int id = 0;        // the Type0 font's object, written by finish
  // By glyph number: the character each glyph stands for, as first drawn (0:
  // not drawn). Looked up for every glyph of every text, so a flat table.
  std::vector<char16_t> unicode;
  std::vector<bool> drawn;

  void Drawn(quint32 glyph, QChar c) {
    if (glyph >= drawn.size()) {
      drawn.resize(std::max<size_t>(glyph + 1, size_t(program->GlyphCount())));
      unicode.resize(drawn.size());
    }
    if (drawn[glyph]) return;
    drawn[glyph] = true;
    unicode[glyph] = c.unicode();
  }
};

struct PdfFileWriter {
  QIODevice* out = nullptr;
  QString title;
  qint64 written = 0;
  bool failed = false;
  bool finished = false;
  QString error;
  std::vector<qint64> offsets{0};  // by object number; 0 is the free list's head
  int pagesId = 0;
  QList<int> pageIds;
  // By resource number, the order of first use: the file's bytes do not
  // depend on where the programs lie in memory.
  std::deque<FontUse> fonts;
  std::map<const PdfFontProgram*, FontUse*> fontOf;
  QHash<QString, std::pair<QRawFont, std::shared_ptr<PdfFontProgram>>> raws;  // by QFont::key()
  QHash<qint64, int> images;  // by QImage::cacheKey()
  // Texts drawn so far by the painter's layout, by what decides how they come
  // out (TextKey): a label that stands at the same place on every invoice is
  // laid out once a file. Kept to a bounded count (RememberText).
  QHash<QByteArray, DrawnText> texts;

  int Reserve() {
    offsets.push_back(0);
    return int(offsets.size()) - 1;
  }
  void Write(const QByteArray& bytes) {
    if (failed) return;
    if (out->write(bytes) != bytes.size()) {
      failed = true;
      error = QStringLiteral("cannot write the PDF: ") + out->errorString();
    }
    written += bytes.size();
  }
  void Begin(int id) {
    offsets[size_t(id)] = written;
    Write(QByteArray::number(id) + " 0 obj\n");
  }
  void Object(int id, const QByteArray& body) {
    Begin(id);
    Write(body);
    Write("\nendobj\n");
  }
  void Stream(int id, const QByteArray& dictionary, const QByteArray& data) {
    Begin(id);
    Write("<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n");
    Write(data);
    Write("\nendstream\nendobj\n");
  }
  FontUse* Font(const QFont& font, QRawFont& raw);
  int Image(const QImage& image);
  void WriteFont(FontUse& use);
  void RememberText(const QByteArray& key, DrawnText text);
};

void PdfFileWriter::RememberText(const QByteArray& key, DrawnText text) {
  if (texts.size() >= kRememberedTexts) {
    // What was not drawn again since the last sweep goes (one invoice's own
    // values); the labels of every page stay.
    for (auto it = texts.begin(); it != texts.end();) {
      if (it->used) {
        it->used = false;
        ++it;
      } else {
        it = texts.erase(it);
      }
    }
    if (texts.size() >= kRememberedTexts / 2) texts.clear();
  }
  texts.insert(key, std::move(text));
}

FontUse* PdfFileWriter::Font(const QFont& font, QRawFont& raw) {
  const QString key = font.key();
  auto it = raws.find(key);
  if (it == raws.end()) {
    QRawFont r = QRawFont::fromFont(font);
    it = raws.insert(key, {r, r.isValid() ? PdfFontProgram::For(r) : nullptr});
  }
  raw = it->first;
  const std::shared_ptr<PdfFontProgram>& program = it->second;
  if (!program) return nullptr;
  FontUse*& use = fontOf[program.get()];
  if (!use) {
    use = &fonts.emplace_back();
    use->program = program;
    use->resource = int(fonts.size()) - 1;
    use->id = Reserve();
  }
  return use;
}

int PdfFileWriter::Image(const QImage& source) {
  const auto known = images.constFind(source.cacheKey());
  if (known != images.constEnd()) return *known;
  const bool alpha = source.hasAlphaChannel();
  const bool gray = source.allGray();
  QImage image = source.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  QByteArray pixels;
  const int w = image.width(), h = image.height(), row = gray ? w : w * 3;
  pixels.reserve(qsizetype(row) * h);
  for (int y = 0; y < h; ++y) pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), row);
  int mask = 0;
  if (alpha) {
    const QImage a = source.convertToFormat(QImage::Format_Alpha8);
    QByteArray levels;
    for (int y = 0; y < h; ++y) levels.append(reinterpret_cast<const char*>(a.constScanLine(y)), w);
    mask = Reserve();
    Stream(mask,
           "/Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h) +
               " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
           Deflate(levels, kContentLevel));
  }
  const int id = Reserve();
  Stream(id,
         "/Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h) +
             (gray ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB") + " /BitsPerComponent 8" +
             (mask ? " /SMask " + QByteArray::number(mask) + " 0 R" : QByteArray()) + " /Filter /FlateDecode",
         Deflate(pixels, kContentLevel));
  images.insert(source.cacheKey(), id);
  return id;
}

void PdfFileWriter::WriteFont(FontUse& use) {
  PdfFontProgram& p = *use.program;
  std::vector<quint32> used;
  for (size_t g = 0; g < use.drawn.size(); ++g)
    if (use.drawn[g]) used.push_back(quint32(g));
  std::vector<quint32> held;
  const QByteArray file = p.CompressedFile(used, held);
  // A tag of the held glyphs names the subset.
  quint32 hash = 2166136261u;
  for (quint32 g : held) hash = (hash ^ g) * 16777619u;
  QByteArray tag;
  for (int i = 0; i < 6; ++i, hash /= 26) tag += char('A' + hash % 26);
  const QByteArray name = tag + '+' + p.PostScriptName().toLatin1();

  const int descendant = Reserve(), descriptor = Reserve(), fontFile = Reserve(), toUnicode = Reserve();
  QByteArray widths = "[";
  for (size_t i = 0; i < held.size();) {
    size_t j = i;
    widths += QByteArray::number(held[i]) + " [";
    while (j < held.size() && held[j] == held[i] + (j - i)) widths += QByteArray::number(p.Width(held[j++])) + ' ';
    widths += "] ";
    i = j;
  }
  widths += ']';
  Object(use.id, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                     QByteArray::number(descendant) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>");
  Object(descendant, "<< /Type /Font /Subtype " + QByteArray(p.IsCff() ? "/CIDFontType0" : "/CIDFontType2") +
                         " /BaseFont /" + name +
                         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                         QByteArray::number(descriptor) + " 0 R /W " + widths +
                         (p.IsCff() ? QByteArray() : QByteArray(" /CIDToGIDMap /Identity")) + " >>");
  const QList<int> box = p.BoundingBox();
  const int flags = (p.FixedPitch() ? 1 : 0) | 4 | (p.Italic() ? 64 : 0);  // symbolic: glyphs by number
  Object(descriptor, "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + QByteArray::number(flags) +
                         " /FontBBox [" + QByteArray::number(box[0]) + ' ' + QByteArray::number(box[1]) + ' ' +
                         QByteArray::number(box[2]) + ' ' + QByteArray::number(box[3]) + "] /ItalicAngle " +
                         (p.Italic() ? "-12" : "0") + " /Ascent " + QByteArray::number(p.Ascent()) + " /Descent " +
                         QByteArray::number(p.Descent()) + " /CapHeight " + QByteArray::number(p.CapHeight()) +
                         " /StemV 80 " + (p.IsCff() ? "/FontFile3 " : "/FontFile2 ") + QByteArray::number(fontFile) +
                         " 0 R >>");
  Stream(fontFile, p.IsCff() ? "/Subtype /OpenType /Filter /FlateDecode" : "/Filter /FlateDecode", file);

  QByteArray cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> "
      "<FFFF>\nendcodespacerange\n";
  for (size_t i = 0; i < used.size(); i += 100) {
    const size_t n = std::min<size_t>(100, used.size() - i);
    cmap += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
    for (size_t j = i; j < i + n; ++j) {
      cmap += '<';
      Hex4(cmap, used[j]);
      cmap += "> <";
      Hex4(cmap, use.unicode[used[j]]);
      cmap += ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  Stream(toUnicode, "/Filter /FlateDecode", Deflate(cmap, kContentLevel));
}

namespace {

// Turns what a QPainter draws on one page into the page's content stream, in
// the page's units (y down; the stream's first line maps them to points).
class PageEngine : public QPaintEngine {
 public:
  explicit PageEngine(PdfFileWriter& writer) : QPaintEngine(AllFeatures), w_(writer) { c_.reserve(64 * 1024); }
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return User; }
  void updateState(const QPaintEngineState& s) override {
    const DirtyFlags f = s.state();
    if (f & DirtyPen) pen_ = s.pen();
    if (f & DirtyBrush) brush_ = s.brush();
    if (f & DirtyTransform) m_ = s.transform();
    if (f & DirtyFont) font_ = s.font();
  }
  void drawRects(const QRectF* rects, int count) override {
    ++others_;
    for (int i = 0; i < count; ++i) {
      const QPolygonF quad = m_.map(QPolygonF(rects[i]));
      if (m_.isAffine() && !m_.isRotating()) {
        const QRectF r = quad.boundingRect();
        Num(c_, r.x());
        Num(c_, r.y());
        Num(c_, r.width());
        Num(c_, r.height());
        c_ += "re\n";
      } else {
        Polygon(quad, true);
      }
      Paint(true, Qt::WindingFill);
    }
  }
  void drawLines(const QLineF* lines, int count) override {
    ++others_;
    if (pen_.style() == Qt::NoPen) return;
    for (int i = 0; i < count; ++i) {
      Point(m_.map(lines[i].p1()));
      c_ += "m ";
      Point(m_.map(lines[i].p2()));
      c_ += "l\n";
    }
    Stroke();
    c_ += "S\n";
  }
  void drawPath(const QPainterPath& path) override {
    ++others_;
    if (path.isEmpty()) return;
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element e = path.elementAt(i);
      switch (e.type) {
        case QPainterPath::MoveToElement:
          Point(m_.map(QPointF(e)));
          c_ += "m\n";
          break;
        case QPainterPath::LineToElement:
          Point(m_.map(QPointF(e)));
          c_ += "l\n";
          break;
        case QPainterPath::CurveToElement: {
          Point(m_.map(QPointF(e)));
          Point(m_.map(QPointF(path.elementAt(i + 1))));
          Point(m_.map(QPointF(path.elementAt(i + 2))));
          c_ += "c\n";
          i += 2;
          break;
        }
        case QPainterPath::CurveToDataElement: break;
      }
    }
    Paint(true, path.fillRule());
  }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    ++others_;
    Polygon(m_.map(QPolygonF(QList<QPointF>(points, points + count))), mode != PolylineMode);
    if (mode == PolylineMode) {
      if (pen_.style() == Qt::NoPen) {
        c_ += "n\n";
        return;
      }
      Stroke();
      c_ += "S\n";
      return;
    }
    Paint(true, mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
  }
  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
  }
  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override {
    ++others_;
    if (image.isNull()) return;
    const QImage part = sr.toRect() == image.rect() ? image : image.copy(sr.toRect());
    const int id = w_.Image(part);
    const QRectF t = m_.mapRect(r);
    c_ += "q ";
    Num(c_, t.width());
    c_ += "0 0 ";
    Num(c_, -t.height());
    Num(c_, t.x());
    Num(c_, t.y() + t.height());
    c_ += "cm /Im" + QByteArray::number(id) + " Do Q\n";
    images_.insert(id);
  }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QString text = item.text();
    if (text.isEmpty() || pen_.style() == Qt::NoPen) return;
    // Runs of one font follow each other: the last one is kept at hand.
    if (!lastUse_ || !(item.font() == lastFont_)) {
      lastFont_ = item.font();
      lastUse_ = w_.Font(lastFont_, lastRaw_);
    }
    QRawFont& raw = lastRaw_;
    FontUse* use = lastUse_;
    const QList<quint32> glyphs = use ? raw.glyphIndexesForString(text) : QList<quint32>();
    bool drawable = use && glyphs.size() == text.size();
    for (qsizetype i = 0; drawable && i < glyphs.size(); ++i)
      if (glyphs[i] == 0 && !text[i].isSpace()) drawable = false;
    if (!drawable) {
      // A character the font lacks (Qt drew it from a fallback font): as outlines.
      QPainterPath path;
      path.addText(p, item.font(), text);
      const QBrush brush = brush_;
      const QPen pen = pen_;
      brush_ = pen.brush();
      pen_ = Qt::NoPen;
      drawPath(path);
      brush_ = brush;
      pen_ = pen;
      return;
    }
    for (qsizetype i = 0; i < glyphs.size(); ++i) use->Drawn(glyphs[i], text[i]);
    fonts_.insert(use->resource);
    // The glyphs go where Qt laid them out: its advances at the size its font
    // engine took (a whole pixel size), each glyph's difference from the
    // width the PDF gives it written after it.
    const double scale = std::sqrt(std::abs(m_.determinant()));
    const double px = raw.pixelSize() * scale;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    double laid = 0;
    int spaces = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      laid += i < advances.size() ? advances[i].x() * scale : 0;
      if (text[i] == u' ') ++spaces;
    }
    // Where the line is wider than its glyphs (a justified line), the
    // difference goes to its spaces, as Qt spread it.
    const double extra = item.width() * scale - laid;
    const double perSpace = spaces > 0 && std::abs(extra) > 0.01 ? extra / spaces : 0;
    Colour(c_, pen_.color(), false, fill_);
    const qsizetype from = c_.size();
    c_ += "BT /F" + QByteArray::number(use->resource) + ' ';
    Num(c_, px);
    c_ += "Tf 1 0 0 -1 ";
    Point(m_.map(p));
    c_ += "Tm [<";
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      Hex4(c_, glyphs[i]);
      if (i + 1 == glyphs.size() || px <= 0) continue;
      double advance = i < advances.size() ? advances[i].x() * scale : 0;
      if (text[i] == u' ') advance += perSpace;
      const double kern = use->program->Width(glyphs[i]) - advance * 1000.0 / px;
      if (std::abs(kern) < 0.05) continue;
      c_ += "> ";
      Num(c_, kern);
      c_ += '<';
    }
    c_ += ">] TJ ET\n";
    if (recording_) {
      record_.stream.append(c_.constData() + from, c_.size() - from);
      record_.fonts.push_back(use->resource);
    }
  }

  // Between these two, what the painter draws is also kept as a DrawnText,
  // unless anything but text objects was written (an underline, a character
  // drawn as outlines): then EndText answers false.
  void StartText() {
    recording_ = true;
    record_ = {};
    othersAtStart_ = others_;
  }
  bool EndText(DrawnText& text) {
    recording_ = false;
    if (others_ != othersAtStart_) return false;
    text = std::move(record_);
    return true;
  }
  // Writes a kept text again, in the pen's colour, as its drawing would.
  void Replay(const QColor& colour, const DrawnText& text) {
    if (text.stream.isEmpty()) return;
    Colour(c_, colour, false, fill_);
    c_ += text.stream;
    fonts_.insert(text.fonts.begin(), text.fonts.end());
  }

  QByteArray c_;
  std::set<int> fonts_;   // resources used on the page
  std::set<int> images_;  // image objects used on the page

 private:
  void Point(const QPointF& p) {
    Num(c_, p.x());
    Num(c_, p.y());
  }
  void Polygon(const QPolygonF& points, bool close) {
    for (int i = 0; i < points.size(); ++i) {
      Point(points[i]);
      c_ += i == 0 ? "m " : "l ";
    }
    if (close) c_ += "h";
    c_ += '\n';
  }
  void Stroke() {
    const double width = pen_.widthF() * std::sqrt(std::abs(m_.determinant()));
    if (width != lineWidth_) {
      lineWidth_ = width;
      Num(c_, width);  // 0: the thinnest line the device draws, as Qt's cosmetic pen
      c_ += "w\n";
    }
    Colour(c_, pen_.color(), true, stroke_);
  }
  // Fills with the brush and strokes with the pen the path just written.
  void Paint(bool fillable, Qt::FillRule rule) {
    const bool fill = fillable && brush_.style() != Qt::NoBrush;
    const bool stroke = pen_.style() != Qt::NoPen;
    if (fill) Colour(c_, brush_.color(), false, fill_);
    if (stroke) Stroke();
    const char* odd = rule == Qt::OddEvenFill ? "*" : "";
    if (fill && stroke) c_ += QByteArray("B") + odd + '\n';
    else if (fill) c_ += QByteArray("f") + odd + '\n';
    else if (stroke) c_ += "S\n";
    else c_ += "n\n";
  }

  PdfFileWriter& w_;
  int others_ = 0;  // drawing calls other than text objects
  int othersAtStart_ = 0;
  bool recording_ = false;
  DrawnText record_;
  // The graphics state the stream has set: PDF's initial black and 1-unit line.
  QRgb fill_ = qRgb(0, 0, 0), stroke_ = qRgb(0, 0, 0);
  double lineWidth_ = 1;
  QFont lastFont_;
  FontUse* lastUse_ = nullptr;
  QRawFont lastRaw_;
  QPen pen_;
  QBrush brush_;
  QTransform m_;
  QFont font_;
};

class PageDevice : public QPaintDevice {
 public:
  PageDevice(QSizeF size, PageEngine* engine) : size_(size), engine_(engine) {}
  QPaintEngine* paintEngine() const override { return engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return qRound(size_.width());
      case PdmHeight: return qRound(size_.height());
      case PdmWidthMM: return qRound(size_.width() / kUnitsPerMm);
      case PdmHeightMM: return qRound(size_.height() / kUnitsPerMm);
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return int(kUnitsPerInch);
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  QSizeF size_;
  PageEngine* engine_;
};

// What decides how a text comes out of the painter's layout onto the page:
// the text, its font, the rectangle and flags it is laid out in and the
// painter's transformation, as their bytes.
QByteArray TextKey(const QPainter& painter, const PlacedItem& item, const QRectF& inner, int flags) {
  const QTransform m = painter.combinedTransform();
  return textLayoutKey({inner.x(), inner.y(), inner.width(), inner.height(), m.m11(), m.m12(), m.m13(), m.m21(),
                        m.m22(), m.m23(), m.m31(), m.m32(), m.m33()},
                       flags, item.font, item.text);
}

// The texts of one page: one the file drew before with the same key is
// written again as it came out then; any other is laid out by the painter.
class FileTexts : public PageTexts {
 public:
  FileTexts(PdfFileWriter& writer, PageEngine& engine) : w_(writer), engine_(engine) {}
  void drawText(QPainter& painter, const PlacedItem& item, const QRectF& inner, int flags) override {
    if (painter.pen().style() == Qt::NoPen) return;
    const QByteArray key = TextKey(painter, item, inner, flags);
    const auto known = w_.texts.find(key);
    if (known != w_.texts.end()) {
      known->used = true;
      engine_.Replay(painter.pen().color(), *known);
      return;
    }
    engine_.StartText();
    painter.drawText(inner, flags, item.text);
    DrawnText drawn;
    if (engine_.EndText(drawn)) w_.RememberText(key, std::move(drawn));
  }

 private:
  PdfFileWriter& w_;
  PageEngine& engine_;
};

}  // namespace

PdfDocument::PdfDocument(QIODevice* out, const QString& title) : w_(std::make_unique<PdfFileWriter>()) {
  w_->out = out;
  w_->title = title;
  w_->Write("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
  w_->pagesId = w_->Reserve();
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::pageCount() const { return int(w_->pageIds.size()); }

bool PdfDocument::addPages(const PreparedReport& report, const QList<int>& pages, QString* error) {
  QList<int> list = pages;
  if (list.isEmpty())
    for (int i = 0; i < report.pageCount(); ++i) list.append(i);
  for (int i : list)
    if (i < 0 || i >= report.pageCount()) {
      if (error) *error = QStringLiteral("page %1 does not exist").arg(i + 1);
      return false;
    }
  const QSizeF pt = report.page.size * (72.0 / kUnitsPerInch);
  for (int i : list) {
    PageEngine engine(*w_);
    PageDevice device(report.page.size, &engine);
    QByteArray& c = engine.c_;
    // Page units, y down, onto points, y up; Qt's pen: square caps, bevelled joins.
    Num(c, 72.0 / kUnitsPerInch);
    c += "0 0 ";
    Num(c, -72.0 / kUnitsPerInch);
    c += "0 ";
    Num(c, pt.height());
    c += "cm 2 J 2 j\n";
    QPainter painter;
    if (!painter.begin(&device)) {
      if (error) *error = QStringLiteral("cannot draw the page");
      return false;
    }
    FileTexts texts(*w_, engine);
    paintPage(painter, report, i, &texts);
    painter.end();
    const int content = w_->Reserve(), page = w_->Reserve();
    w_->Stream(content, "/Filter /FlateDecode", Deflate(c, kContentLevel));
    QByteArray resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
    if (!engine.fonts_.empty()) {
      resources += " /Font <<";
      for (int resource : engine.fonts_)
        resources += " /F" + QByteArray::number(resource) + ' ' + QByteArray::number(w_->fonts[size_t(resource)].id) +
                     " 0 R";
      resources += " >>";
    }
    if (!engine.images_.empty()) {
      resources += " /XObject <<";
      for (int id : engine.images_) resources += " /Im" + QByteArray::number(id) + ' ' + QByteArray::number(id) + " 0 R";
      resources += " >>";
    }
    resources += " >>";
    QByteArray box = "[0 0 ";
    Num(box, pt.width());
    Num(box, pt.height());
    box += ']';
    w_->Object(page, "<< /Type /Page /Parent " + QByteArray::number(w_->pagesId) + " 0 R /MediaBox " + box +
                         " /Resources " + resources + " /Contents " + QByteArray::number(content) + " 0 R >>");
    w_->pageIds.append(page);
    if (w_->failed) {
      if (error) *error = w_->error;
      return false;
    }
  }
  return true;
}

bool PdfDocument::finish(QString* error) {
  PdfFileWriter& w = *w_;
  if (w.finished) return !w.failed;
  w.finished = true;
  for (FontUse& use : w.fonts) w.WriteFont(use);
  QByteArray kids;
  for (int id : w.pageIds) kids += QByteArray::number(id) + " 0 R ";
  w.Object(w.pagesId, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(w.pageIds.size()) + " >>");
  const int catalog = w.Reserve(), info = w.Reserve();
  w.Object(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(w.pagesId) + " 0 R >>");
  w.Object(info, "<< /Title " + PdfText(w.title) + " /Creator " + PdfText(QStringLiteral("Ledvik")) + " /Producer " +
                     PdfText(QStringLiteral("Ledvik")) + " >>");
  const qint64 xref = w.written;
  QByteArray table = "xref\n0 " + QByteArray::number(qulonglong(w.offsets.size())) + "\n0000000000 65535 f \n";
  for (size_t id = 1; id < w.offsets.size(); ++id) {
    char line[24];
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(w.offsets[id]));
    table += line;
  }
  table += "trailer\n<< /Size " + QByteArray::number(qulonglong(w.offsets.size())) + " /Root " +
           QByteArray::number(catalog) + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
  w.Write(table);
  if (w.failed && error) *error = w.error;
  return !w.failed;
}

}  // namespace ledvik::report
