/*
 * Turns a template into pages of placed items by letting bands flow down each page.
 * Report::prepare runs one or two passes, each on a fresh ReportRun holding its own copy of the
 * template, and keeps the pages of the last one. Within a pass, showBand calls the begin-band hook
 * and then place, which has bandHeight resolve and measure the texts, breaks the page when the
 * band does not fit, and appends its items at the running position y_. Page headers and footers go
 * through place too, with inPageBand_ set so that they cannot break the page themselves.
 */
#include "platform/report/ReportEngine.h"

#include "platform/report/Barcodes.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintDevice>
#include <QRegularExpression>

#include <numeric>

namespace ledvik::report {

namespace {

constexpr double kMemoPadding = 1.0;  // units between a memo's frame and its text
const QString kPageMarker = QStringLiteral("[PAGE#]");

// The static's initialiser runs on the first call only, so deviceFont can call this for every font
// it makes.
void registerFonts() {
  static const bool done = [] {
    // fontconfig usually knows them already; registering makes sure the
    // Hungarian-capable and OCR-B faces are there even without a font cache.
    const QStringList dirs = {QStringLiteral("/usr/share/fonts/truetype/dejavu"),
                              QStringLiteral("/usr/share/fonts/opentype/ocr-b")};
    for (const QString& d : dirs)
      for (const QFileInfo& f : QDir(d).entryInfoList({"*.ttf", "*.otf"}, QDir::Files))
        QFontDatabase::addApplicationFont(f.absoluteFilePath());
    return true;
  }();
  (void)done;
}

// A 96 dpi device: report units are its pixels, so measuring there gives units.
const QPaintDevice* unitDevice() {
  static const QImage img = [] {
    QImage i(1, 1, QImage::Format_RGB32);
    // QImage stores whole dots per metre: 96 / 0.0254 = 3779.5 is kept as 3780, which Qt reads
    // back as 96 dpi.
    i.setDotsPerMeterX(qRound(kUnitsPerInch / 0.0254));
    i.setDotsPerMeterY(qRound(kUnitsPerInch / 0.0254));
    return i;
  }();
  return &img;
}

int textFlags(Qt::Alignment a, bool wrap) { return int(a) | (wrap ? int(Qt::TextWordWrap) : 0); }

// Pairs go first: replacing single carriage returns before them would turn one "\r\n" into two
// line breaks.
QString normaliseBreaks(QString s) {
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// The height a stretched memo's text takes at a width: measuring lays the
// text out, and a run of invoices measures the same item names and labels
// over and over. Kept for the process, up to a bounded count.
double textHeight(const FontSpec& font, double width, int flags, const QString& text) {
  constexpr qsizetype kKept = 4096;
  static QMutex lock;
  static QHash<QByteArray, double> known;
  // The key is built before the lock is taken; the lookup and, on a miss, the measuring run under
  // it.
  const QByteArray key = textLayoutKey({width}, flags, font, text);
  QMutexLocker locked(&lock);
  const auto found = known.constFind(key);
  if (found != known.constEnd()) return *found;
  const QFontMetricsF fm(deviceFont(font, unitDevice()), unitDevice());
  // The rectangle is a million units tall so that only the width limits the text. Just the height
  // is used, so it does not matter where the vertical alignment puts the text in there.
  const double height = fm.boundingRect(QRectF(0, 0, width, 1e6), flags, text).height();
  // A full table is emptied as a whole instead of dropping single entries; a height that is lost
  // is simply measured again.
  if (known.size() >= kKept) known.clear();
  known.insert(key, height);
  return height;
}

}  // namespace

// Raw bytes in the machine's own order, good for lookups within the process. Numbers, point size,
// flags and switches have fixed sizes, so only the border between family and text needs a
// separator. The count of numbers is not part of the key: users of one cache should pass the same
// count.
QByteArray textLayoutKey(std::initializer_list<double> numbers, int flags, const FontSpec& font, const QString& text) {
  const char switches[] = {char(font.bold), char(font.italic), char(font.underline)};
  QByteArray key;
  // The exact final size, so the appends do not reallocate. One number, a family of 11 characters
  // and a text of 5 take 8 * 2 + 4 + 3 + 2 * 17 = 57 bytes, the separator included.
  key.reserve(qsizetype(sizeof(double) * (numbers.size() + 1) + sizeof flags + sizeof switches) +
              2 * (font.family.size() + text.size() + 1));
  key.append(reinterpret_cast<const char*>(numbers.begin()), qsizetype(sizeof(double) * numbers.size()));
  key.append(reinterpret_cast<const char*>(&font.pointSize), sizeof font.pointSize);
  key.append(reinterpret_cast<const char*>(&flags), sizeof flags);
  key.append(switches, sizeof switches);
  key.append(reinterpret_cast<const char*>(font.family.constData()), 2 * font.family.size());
  // The length must be given: read as a C string, this literal would end at its first zero and
  // append nothing.
  key.append("\0\0", 2);
  key.append(reinterpret_cast<const char*>(text.constData()), 2 * text.size());
  return key;
}

QFont deviceFont(const FontSpec& spec, const QPaintDevice* device) {
  registerFonts();
  QFont f(spec.family);
  const double dpi = device ? device->logicalDpiY() : kUnitsPerInch;
  // The painter is already scaled by dpi / 96 and Qt sizes a font by the device's dpi, so the
  // resolution would count twice. On a 1200 dpi device 9 pt becomes 9 * 96 / 1200 = 0.72 pt, which
  // is 12 pixels; the painter's scale of 12.5 makes them 150, and 150 / 1200 inch is 9 pt again.
  f.setPointSizeF(spec.pointSize * kUnitsPerInch / dpi);
  f.setBold(spec.bold);
  f.setItalic(spec.italic);
  f.setUnderline(spec.underline);
  // Hinting fits glyphs to one device's pixel grid. Without it, widths measured on the 96 dpi
  // device carry over to other resolutions, and lines break where they were measured to break.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  // No ligatures: "fi" must stay two letters in the PDF text layer.
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

// The pointer leads into items and holds only as long as that list is not changed; the same goes
// for the pointers of findAll.
const PlacedItem* PreparedPage::find(const QString& objectName) const {
  for (const auto& i : items)
    if (i.object == objectName) return &i;
  return nullptr;
}

QList<const PlacedItem*> PreparedPage::findAll(const QString& objectName) const {
  QList<const PlacedItem*> r;
  for (const auto& i : items)
    if (i.object == objectName) r.append(&i);
  return r;
}

// ---- ReportRun -------------------------------------------------------------

ReportRun::ReportRun(Report& report, int pass) : report_(report), layout_(report.layout_), pass_(pass) {
  out_.templateName = layout_.name;
  out_.page = layout_.page;
}

int ReportRun::totalPages() const { return pass_ > 1 ? report_.totalPages_ : 0; }

// "Page [PAGE#] of [N]" gives the literal "Page ", the variable PAGE#, the literal " of " and the
// variable N. The returned reference leads into parsed_, so it holds only until another text is
// inserted.
const QList<Report::TextPart>& Report::parts(const QString& text) {
  auto it = parsed_.constFind(text);
  if (it != parsed_.constEnd()) return *it;
  // A name holds no brackets and no line break, and has at least one character. So "[]" stays
  // literal, and "a[b[c]]" gives the variable c between the literals "a[b" and "]".
  static const QRegularExpression var(QStringLiteral("\\[([^\\[\\]\\r\\n]+)\\]"));
  QList<TextPart> parts;
  qsizetype last = 0;
  for (auto m = var.globalMatch(text); m.hasNext();) {
    const auto match = m.next();
    if (match.capturedStart() > last) parts.append({text.mid(last, match.capturedStart() - last), false});
    parts.append({match.captured(1), true});
    last = match.capturedEnd();
  }
  if (last < text.size()) parts.append({text.mid(last), false});
  return *parsed_.insert(text, parts);
}

QString ReportRun::resolve(const QString& text, int detailIndex) const {
  if (!text.contains(QLatin1Char('['))) return normaliseBreaks(text);
  QString out;
  for (const Report::TextPart& part : report_.parts(text)) {
    if (!part.variable) out += part.text;
    else if (part.text == QLatin1String("PAGE#")) out += kPageMarker;  // known only once the band is placed
    else if (report_.resolver_) out += report_.resolver_(part.text, detailIndex);
  }
  // Done after joining, so that breaks inside the resolver's values are normalised as well.
  return normaliseBreaks(out);
}

// Works in three steps: resolve and measure the memos, move shifting objects down, then find the
// lowest foot. In a band 45 high, a memo that grows by 30 pushes a shifting object below it (top
// 25, height 15) down by 30; that object now ends at 70, and so does the band. The result is at
// least band.height.
double ReportRun::bandHeight(Band& band, QList<QString>& texts, int detailIndex, QList<double>* shifts,
                             QList<double>* growths) {
  double h = band.height;
  const qsizetype n = band.objects.size();
  texts.clear();
  QList<double> grown(n, 0.0), dy(n, 0.0);
  bool shifting = false;
  for (qsizetype i = 0; i < n; ++i) {
    ReportObject& o = band.objects[i];
    const bool textual = o.kind == ObjectKind::Memo || o.kind == ObjectKind::Barcode || o.kind == ObjectKind::QrCode;
    // Objects without text, or hidden ones, add an empty string, so that index i here stays object
    // i for place.
    texts.append(o.visible && textual ? resolve(o.text, detailIndex) : QString());
    shifting = shifting || (o.visible && o.shift);
    if (!o.visible || o.kind != ObjectKind::Memo || !o.stretch) continue;
    QString sample = texts.last();
    // The page number is not known yet, so the marker is measured as three digits wide.
    sample.replace(kPageMarker, QStringLiteral("999"));
    // Keeps the layout width positive for a memo narrower than its own padding.
    const double w = std::max(1.0, o.geometry.width() - 2 * kMemoPadding);
    const double need = textHeight(o.font, w, textFlags(o.alignment, o.wordWrap), sample) + 2 * kMemoPadding;
    grown[i] = std::max(0.0, need - o.geometry.height());
  }
  if (shifting) {
    // In top order, a shifting object moves down as far as the lowest
    // stretched memo above it (overlapping it sideways) has grown past it.
    QList<qsizetype> order(n);
    // Sorted by top edge so that the dy of an object above is final when a lower one reads it.
    // That lets pushes add up down a chain: the third object moves by the second's shift plus the
    // second's growth.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
      return band.objects[a].geometry.top() < band.objects[b].geometry.top();
    });
    for (qsizetype j : order) {
      const ReportObject& o = band.objects[j];
      if (!o.visible || !o.shift) continue;
      for (qsizetype i = 0; i < n; ++i) {
        const ReportObject& above = band.objects[i];
        // Edges that overlap by up to half a unit still count as one above the other, which
        // absorbs imprecise positions in a template.
        if (i == j || !above.visible || !above.stretch || above.geometry.bottom() > o.geometry.top() + 0.5) continue;
        if (above.geometry.right() <= o.geometry.left() || above.geometry.left() >= o.geometry.right()) continue;
        // The largest push wins: two memos side by side growing by 10 and 30 move the object below
        // both by 30, not 40.
        dy[j] = std::max(dy[j], dy[i] + grown[i]);
      }
    }
  }
  for (qsizetype i = 0; i < n; ++i) {
    const ReportObject& o = band.objects[i];
    // Just stretching and shifting objects can make the band taller; a fixed object that reaches
    // past its foot does not.
    if (o.visible && (o.stretch || o.shift)) h = std::max(h, o.geometry.bottom() + dy[i] + grown[i]);
  }
  // An empty list tells place that no visible object shifts, and place then draws stretched memos
  // down to the band's foot.
  if (shifts) *shifts = shifting ? dy : QList<double>();
  if (growths) *growths = grown;
  return h;
}

void ReportRun::place(Band& band, int detailIndex) {
  QList<QString> texts;
  QList<double> shifts, growths;
  const double h = bandHeight(band, texts, detailIndex, &shifts, &growths);
  // Without the pageHasBody_ test, a band taller than the page would leave a page without body
  // bands behind it; on a fresh page it is placed whatever its height. The small tolerance keeps
  // rounding from pushing out a band that fits exactly.
  if (!inPageBand_ && pageHasBody_ && y_ + h > contentBottom() + 1e-6) {
    finishPage();
    startPage();
  }
  // Taken after the possible page break, because startPage appends to out_.pages and could
  // invalidate an earlier reference. The page number below is read here for the same reason: it
  // must be that of the page the band landed on.
  PreparedPage& page = out_.pages.last();
  const QString pageText = QString::number(pageNo_);
  const double left = layout_.page.margins.left();
  for (int i = 0; i < band.objects.size(); ++i) {
    const ReportObject& o = band.objects[i];
    if (!o.visible) continue;
    PlacedItem it;
    it.object = o.name;
    it.band = band.name;
    it.rect = o.geometry.translated(left, y_ + (shifts.isEmpty() ? 0.0 : shifts[i]));
    it.font = o.font;
    it.alignment = o.alignment;
    it.wordWrap = o.wordWrap;
    it.penWidth = o.penWidth;
    it.color = o.color;
    it.fill = o.fill;
    it.keepAspect = o.keepAspect;
    switch (o.kind) {
      case ObjectKind::Memo: {
        it.kind = PlacedItem::Kind::Text;
        it.text = texts[i];
        it.text.replace(kPageMarker, pageText);
        // A stretched memo reaches the band's foot, unless objects of the band
        // move with it: then it keeps to its text.
        if (o.stretch)
          it.rect.setHeight(shifts.isEmpty() ? std::max(o.geometry.height(), h - o.geometry.top())
                                             : o.geometry.height() + growths[i]);
        break;
      }
      case ObjectKind::Line: it.kind = PlacedItem::Kind::Line; break;
      case ObjectKind::Rectangle: it.kind = PlacedItem::Kind::Rectangle; break;
      case ObjectKind::Picture:
        it.kind = o.symbol.isNull() ? PlacedItem::Kind::Picture : PlacedItem::Kind::Symbol;
        it.image = o.image;
        it.symbol = o.symbol;
        // This continue belongs to the object loop, so a picture with no content leaves no item on
        // the page; a code whose symbol comes out null is skipped the same way below.
        if (o.image.isNull() && o.symbol.isNull()) continue;
        break;
      case ObjectKind::Barcode:
      case ObjectKind::QrCode:
        it.kind = PlacedItem::Kind::Symbol;
        it.text = texts[i];
        it.symbol = o.kind == ObjectKind::Barcode ? code128Symbol(it.text) : qrSymbol(it.text);
        if (it.symbol.isNull()) continue;
        break;
    }
    page.items.append(it);
  }
  y_ += h;
}

// Hidden bands are included, since the begin-band hook may still show them; callers test visible
// after the hook. The pointers lead into layout_.bands, so a hook must not add or remove bands.
QList<Band*> ReportRun::pageBands(BandType type) {
  QList<Band*> bands;
  for (auto& b : layout_.bands)
    if (b.type == type && b.onPage(pageNo_)) bands.append(&b);
  return bands;
}

double ReportRun::contentBottom() const {
  double bottom = layout_.page.size.height() - layout_.page.margins.bottom();
  for (const auto& b : layout_.bands)
    if (b.type == BandType::PageFooter && b.visible && b.onPage(pageNo_)) bottom -= b.height;
  return bottom;
}

void ReportRun::startPage() {
  // Counted first, because the choice of page bands and the printed page number depend on it.
  ++pageNo_;
  out_.pages.append(PreparedPage{});
  y_ = layout_.page.margins.top();
  pageHasBody_ = false;
  inPageBand_ = true;
  for (Band* header : pageBands(BandType::PageHeader)) {
    if (report_.beginBand_) report_.beginBand_(*header, *this);
    if (header->visible) place(*header, -1);
  }
  inPageBand_ = false;
}

// The page's footers stand one above the other, the last of the template
// ending at the bottom margin.
void ReportRun::finishPage() {
  const QList<Band*> footers = pageBands(BandType::PageFooter);
  if (footers.isEmpty()) return;
  inPageBand_ = true;
  // The hooks of all footers run before any measuring, as they may change the heights and
  // visibility that the sum below is made of.
  for (Band* footer : footers)
    if (report_.beginBand_) report_.beginBand_(*footer, *this);
  double height = 0;
  QList<QString> unused;
  // Measuring resolves the texts, and place resolves them again, so the resolver is asked twice
  // for a footer's variables.
  for (Band* footer : footers)
    if (footer->visible) height += bandHeight(*footer, unused, -1);
  // On a page 1123 high with a bottom margin of 40, footers of 20 and 30 start at 1123 - 40 - 50 =
  // 1033; the second begins at 1053 and ends at 1083, on the margin.
  y_ = layout_.page.size.height() - layout_.page.margins.bottom() - height;
  for (Band* footer : footers)
    if (footer->visible) place(*footer, -1);
  inPageBand_ = false;
}

void ReportRun::newPage() {
  if (pageNo_ > 0 && !pageHasBody_) return;  // already on a fresh page
  if (pageNo_ > 0) finishPage();
  startPage();
}

void ReportRun::showBand(const QString& name, int detailIndex) {
  Band* b = layout_.band(name);
  if (!b || b->isPageBand()) return;
  // The first page opens before the hook runs, so the hook sees page number 1, and it opens even
  // if the band turns out hidden.
  if (pageNo_ == 0) startPage();
  if (report_.beginBand_) report_.beginBand_(*b, *this);
  if (!b->visible) return;
  place(*b, detailIndex);
  // Set after place, which may start a new page and thereby reset the flag.
  pageHasBody_ = true;
}

void ReportRun::showBand(BandType type, int detailIndex) {
  if (Band* b = layout_.firstBand(type)) showBand(b->name, detailIndex);
}

// ---- Report ----------------------------------------------------------------

Report::Report(ReportTemplate layout) : layout_(std::move(layout)) {}

bool Report::needsTwoPasses() const {
  // -1 means undecided, so the template's texts are searched; texts that a hook sets during a pass
  // are not seen here.
  if (twoPass_ >= 0) return twoPass_ == 1;
  for (const auto& b : layout_.bands)
    for (const auto& o : b.objects)
      if (o.text.contains(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive)) return true;
  return false;
}

bool Report::prepare(QString* error) {
  totalPages_ = 0;
  const int passes = needsTwoPasses() ? 2 : 1;
  for (int pass = 1; pass <= passes; ++pass) {
    // Each pass starts from an unchanged copy of the template and calls the hooks and the build
    // again. The build should show the same bands both times, or the total of the first pass will
    // not fit the second.
    ReportRun run(*this, pass);
    if (beginDocument_) beginDocument_(run);
    if (build_) {
      build_(run);
    } else {
      // Walks the report's own template, so hooks that change the run's copy do not disturb the
      // loop.
      for (const auto& b : layout_.bands) run.showBand(b.name);
    }
    // Pages are otherwise finished when the next one starts, so the last one still lacks its
    // footers.
    if (run.pageNo_ > 0) run.finishPage();
    totalPages_ = run.out_.pageCount();
    prepared_ = std::move(run.out_);
  }
  if (prepared_.pages.isEmpty()) {
    if (error) *error = QStringLiteral("report %1 produced no page").arg(layout_.name);
    return false;
  }
  return true;
}

// Uses the padding, font and wrapping that the item is painted with, so the result matches the
// marks on the page.
QRectF drawnTextRect(const PlacedItem& item) {
  if (item.kind != PlacedItem::Kind::Text || item.text.trimmed().isEmpty()) return {};
  const QFontMetricsF fm(deviceFont(item.font, unitDevice()), unitDevice());
  const QRectF inner = item.rect.adjusted(kMemoPadding, kMemoPadding, -kMemoPadding, -kMemoPadding);
  return fm.boundingRect(inner, textFlags(item.alignment, item.wordWrap), item.text);
}

}  // namespace ledvik::report
