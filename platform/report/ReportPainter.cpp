/*
 * Draws prepared pages through a QPainter and wraps that for PDF and image output. paintPage
 * scales the painter from report units to device pixels and hands the items to drawItem in list
 * order, so later items cover earlier ones; one FontState per page avoids repeated font changes.
 * renderPage paints onto an image, while writePdfFile and pdfBytes both go through writePdf, which
 * passes the pages to PdfDocument.
 */
#include "platform/report/ReportPainter.h"

#include "platform/report/PdfDocument.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace ledvik::report {

namespace {

// Has to equal the padding the engine measures with, or texts would wrap at another width than the
// one their memo's height was found for.
constexpr double kMemoPadding = 1.0;

// The fonts of one page's painting: one QFont per template font, and a font is
// set only when it changes (every setFont is a state change in the PDF).
class FontState {
 public:
  explicit FontState(QPainter& p) : p_(p) {}
  void use(const FontSpec& spec) {
    // has_ covers the first call: a first font equal to the default current_ must still be set.
    // The check relies on nothing else setting the painter's font during the page.
    if (has_ && same(spec, current_)) return;
    // A bold 9 pt font gives the family followed by "|9|100", the three digits being bold, italic
    // and underline.
    const QString key = spec.family + u'|' + QString::number(spec.pointSize) + u'|' + QChar(u'0' + spec.bold) +
                        QChar(u'0' + spec.italic) + QChar(u'0' + spec.underline);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) it = fonts_.insert(key, deviceFont(spec, p_.device()));
    p_.setFont(*it);
    current_ = spec;
    has_ = true;
  }

 private:
  static bool same(const FontSpec& a, const FontSpec& b) {
    return a.pointSize == b.pointSize && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.family == b.family;
  }
  QPainter& p_;
  QHash<QString, QFont> fonts_;
  FontSpec current_;
  bool has_ = false;
};

void drawItem(QPainter& p, FontState& fonts, const PlacedItem& it, PageTexts* texts) {
  switch (it.kind) {
    case PlacedItem::Kind::Text: {
      if (it.fill.isValid()) p.fillRect(it.rect, it.fill);
      if (it.penWidth > 0) {
        p.setPen(QPen(it.color, it.penWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRect(it.rect);
      }
      // Comes after the fill and the frame, so a blank memo still shows its box.
      if (it.text.trimmed().isEmpty()) break;  // nothing to draw
      fonts.use(it.font);
      p.setPen(it.color);
      const QRectF inner = it.rect.adjusted(kMemoPadding, kMemoPadding, -kMemoPadding, -kMemoPadding);
      // Not clipped to the memo: a text that runs over shows, as it does on screen.
      const int flags = int(it.alignment) | int(Qt::TextDontClip) | (it.wordWrap ? int(Qt::TextWordWrap) : 0);
      if (texts) texts->drawText(p, it, inner, flags);
      else p.drawText(inner, flags, it.text);
      break;
    }
    case PlacedItem::Kind::Line:
      // Qt draws a pen of width 0 one device pixel wide at any scale; the minimum of 0.1 keeps the
      // width in page units.
      p.setPen(QPen(it.color, std::max(0.1, it.penWidth)));
      p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
      break;
    case PlacedItem::Kind::Rectangle:
      // Width 0 means no outline here, and has to be turned into NoPen because Qt would draw a
      // hairline for it.
      p.setPen(it.penWidth > 0 ? QPen(it.color, it.penWidth) : QPen(Qt::NoPen));
      p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
      p.drawRect(it.rect);
      break;
    case PlacedItem::Kind::Picture: {
      QRectF target = it.rect;
      if (it.keepAspect) {
        // A picture of 200 by 100 in a rectangle of 60 by 60 becomes 60 by 30, placed at the top
        // left.
        QSizeF s = QSizeF(it.image.size()).scaled(it.rect.size(), Qt::KeepAspectRatio);
        target = QRectF(it.rect.topLeft(), s);
      }
      p.drawImage(target, it.image);
      break;
    }
    case PlacedItem::Kind::Symbol: {
      p.save();
      p.fillRect(it.rect, Qt::white);
      p.translate(it.rect.topLeft());
      // Stretches the symbol's own extent over the rectangle, each axis by itself: an extent 50
      // wide in a rectangle 100 wide draws every module at double width. The extent must not be
      // zero.
      p.scale(it.rect.width() / it.symbol.extent.width(), it.rect.height() / it.symbol.extent.height());
      // One path for all the dark modules: one fill in the PDF, not one per bar.
      QPainterPath dark;
      for (const QRectF& r : it.symbol.dark) dark.addRect(r);
      p.fillPath(dark, Qt::black);
      p.restore();
      break;
    }
  }
}

}  // namespace

void paintPage(QPainter& painter, const PreparedReport& report, int pageIndex, PageTexts* texts) {
  if (pageIndex < 0 || pageIndex >= report.pageCount()) return;
  painter.save();
  // At 600 dpi a unit is 600 / 96 = 6.25 pixels. The axes are scaled apart for devices whose
  // resolutions differ.
  const double s = painter.device()->logicalDpiX() / kUnitsPerInch;
  painter.scale(s, painter.device()->logicalDpiY() / kUnitsPerInch);
  FontState fonts(painter);
  for (const PlacedItem& it : report.pages[pageIndex].items) drawItem(painter, fonts, it, texts);
  painter.restore();
}

bool writePdf(const PreparedReport& report, QIODevice* out, const QList<int>& pages, QString* error) {
  PdfDocument pdf(out, report.templateName);
  return pdf.addPages(report, pages, error) && pdf.finish(error);
}

bool writePdfFile(const PreparedReport& report, const QString& path, const QList<int>& pages, QString* error) {
  QFile f(path);
  // The old content is gone from here on, and a later failure does not remove the file.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
    return false;
  }
  if (!writePdf(report, &f, pages, error)) return false;
  // QFile buffers what is written, so an error such as a full disk may show up only at this flush.
  if (!f.flush() || f.error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
    return false;
  }
  return true;
}

QByteArray pdfBytes(const PreparedReport& report, const QList<int>& pages, QString* error) {
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  // An empty result is the sign of failure; the reason is in error.
  if (!writePdf(report, &buf, pages, error)) return {};
  buf.close();
  return data;
}

QImage renderPage(const PreparedReport& report, int pageIndex, double dpi) {
  const QSize px = (report.page.size * (dpi / kUnitsPerInch)).toSize();
  QImage img(px, QImage::Format_RGB32);
  // Must come before painting: paintPage and deviceFont take their scale from the image's
  // resolution, not from dpi.
  img.setDotsPerMeterX(qRound(dpi / 0.0254));
  img.setDotsPerMeterY(qRound(dpi / 0.0254));
  // A new QImage holds undefined pixels, and the items cover only parts of the page.
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintPage(p, report, pageIndex);
  p.end();
  return img;
}

}  // namespace ledvik::report
