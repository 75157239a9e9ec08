#pragma once
// The banded report engine: turns a ReportTemplate and the caller's values into
// prepared pages of placed items (PreparedReport) that the sinks draw (PDF,
// printers, preview, recording). The caller drives the bands (a manual build
// shows "MasterData1" as often as it likes); values come from a resolver at
// the moment a band is shown. "[PAGE#]" is the engine's own; templates that
// mention TOTALPAGES are built twice so the resolver can answer the total of
// the first pass (Report::totalPages). Nothing here needs a window system.
#include "platform/report/ReportTemplate.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>

class QPaintDevice;

namespace ledvik::report {

// One thing drawn on a page, in page units (absolute, margins included).
struct PlacedItem {
  enum class Kind { Text, Line, Rectangle, Picture, Symbol };
  Kind kind = Kind::Text;
  QString object;   // name of the template object it came from
  QString band;     // name of the band it was shown in
  QRectF rect;
  QString text;     // resolved text (memos) or the encoded content (barcode, QR)
  FontSpec font;
  Qt::Alignment alignment;
  bool wordWrap = true;
  double penWidth = 0;
  QColor color;
  QColor fill;
  bool keepAspect = false;
  QImage image;
  Symbol symbol;
};

struct PreparedPage {
  QList<PlacedItem> items;
  // The first item of the named object on this page, or nullptr.
  const PlacedItem* find(const QString& objectName) const;
  QList<const PlacedItem*> findAll(const QString& objectName) const;
};

struct PreparedReport {
  QString templateName;
  PageSetup page;
  QList<PreparedPage> pages;
  int pageCount() const { return int(pages.size()); }
};

class Report;

// What a build and the hooks work on during one pass: the pass's own copy of
// the template (objects may be moved, resized, hidden; band heights changed)
// and the band flow.
class ReportRun {
 public:
  // Shows a band: resolves its variables with the detail index, stretches its
  // memos and places it, starting a new page (with page footer and header)
  // when it does not fit. Unknown or hidden bands show nothing. Page headers
  // and footers are placed by the engine on the pages their scope names
  // (every page by default); showing them does nothing.
  void showBand(const QString& name, int detailIndex = -1);
  void showBand(BandType type, int detailIndex = -1);
  void newPage();

  int pageNumber() const { return pageNo_; }   // current page, 1-based; 0 before the first
  int totalPages() const;                       // of the previous pass; 0 in the first
  int pass() const { return pass_; }            // 1 or 2
  ReportTemplate& layout() { return layout_; }
  ReportObject* object(const QString& name) { return layout_.object(name); }
  Band* band(const QString& name) { return layout_.band(name); }

 private:
  friend class Report;
  ReportRun(Report& report, int pass);
  void place(Band& band, int detailIndex);
  void startPage();
  void finishPage();
  QList<Band*> pageBands(BandType type);  // of this page, in template order
  double contentBottom() const;
  // The band's height with its memos stretched; shifts: how far each object
  // moves down (empty when none moves), growths: how much each memo grew.
  double bandHeight(Band& band, QList<QString>& texts, int detailIndex, QList<double>* shifts = nullptr,
                    QList<double>* growths = nullptr);
  QString resolve(const QString& text, int detailIndex) const;

  Report& report_;
  ReportTemplate layout_;
  PreparedReport out_;
  int pass_;
  int pageNo_ = 0;
  double y_ = 0;
  bool pageHasBody_ = false;
  bool inPageBand_ = false;
};

class Report {
 public:
  using ValueResolver = std::function<QString(const QString& name, int detailIndex)>;
  using Build = std::function<void(ReportRun&)>;
  using BeginDocument = std::function<void(ReportRun&)>;
  using BeginBand = std::function<void(Band&, ReportRun&)>;

  explicit Report(ReportTemplate layout);

  const ReportTemplate& layout() const { return layout_; }
  // Unknown variables read as an empty text when no resolver is set.
  void setValueResolver(ValueResolver r) { resolver_ = std::move(r); }
  // Without a manual build every band but the page bands is shown once, in
  // template order.
  void setManualBuild(Build b) { build_ = std::move(b); }
  void setBeginDocument(BeginDocument h) { beginDocument_ = std::move(h); }
  void setBeginBand(BeginBand h) { beginBand_ = std::move(h); }
  // Forces (or stops) the second pass; by default it runs when a memo of the
  // template mentions TOTALPAGES.
  void setTwoPass(bool on) { twoPass_ = on ? 1 : 0; }

  // Builds the pages; false with a message when the build produced no page.
  bool prepare(QString* error = nullptr);
  const PreparedReport& prepared() const { return prepared_; }
  // The page count of the last finished pass (what TOTALPAGES prints).
  int totalPages() const { return totalPages_; }

 private:
  friend class ReportRun;
  bool needsTwoPasses() const;
  // A memo text split into literal parts and variable names, once per text.
  struct TextPart {
    QString text;
    bool variable = false;
  };
  const QList<TextPart>& parts(const QString& text);

  ReportTemplate layout_;
  ValueResolver resolver_;
  QHash<QString, QList<TextPart>> parsed_;
  Build build_;
  BeginDocument beginDocument_;
  BeginBand beginBand_;
  int twoPass_ = -1;
  int totalPages_ = 0;
  PreparedReport prepared_;
};

// The QFont for a font spec on a device whose painter maps report units to
// device pixels (scale = device dpi / 96): sizes are compensated so a 9 pt
// font prints 9 pt. Hungarian and OCR-B fonts are registered on first use.
QFont deviceFont(const FontSpec& spec, const QPaintDevice* device);
// Where a placed text is drawn, in page units: its memo's inner rectangle
// where it fits, reaching past it (to the left of a right-aligned text) where
// it runs over; empty for a blank text.
QRectF drawnTextRect(const PlacedItem& item);
// The bytes of what decides how a text comes out of the layout, for a cache
// of laid-out texts: the numbers of where it is laid out (a rectangle, a
// width, a transformation), the layout flags, the font and the text.
QByteArray textLayoutKey(std::initializer_list<double> numbers, int flags, const FontSpec& font, const QString& text);

}  // namespace ledvik::report
