#pragma once
// A banded report template as loaded from our JSON template files
// (resources/reports/, format in resources/reports/README.md). Plain values:
// the engine copies a template for each run, so hooks may change the copy
// freely. Loading answers nullopt with a message on any malformed input.
//
// Positions and sizes are in report units: 1 unit = 1/96 inch (about
// 0.265 mm); an A4 page is 794 x 1123 units. The cheque print offsets of the
// settings are in the same unit.
#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <optional>

namespace ledvik::report {

inline constexpr double kUnitsPerInch = 96.0;
inline constexpr double kUnitsPerMm = kUnitsPerInch / 25.4;

// Band kinds; the numbers are the band-type codes callers use.
enum class BandType {
  ReportTitle = 0,
  ReportSummary = 1,
  PageHeader = 2,
  PageFooter = 3,
  MasterHeader = 4,
  MasterData = 5,
  MasterFooter = 6,
  DetailHeader = 7,
  DetailData = 8,
  DetailFooter = 9,
};

enum class ObjectKind { Memo, Line, Rectangle, Picture, Barcode, QrCode };

struct FontSpec {
  QString family = QStringLiteral("DejaVu Sans");
  double pointSize = 9.0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// Dark modules of a barcode or QR symbol in module coordinates; extent is the
// whole symbol (quiet zone included). Drawn stretched onto the object's box.
struct Symbol {
  QSizeF extent;
  QList<QRectF> dark;
  bool isNull() const { return dark.isEmpty(); }
};

struct ReportObject {
  QString name;
  ObjectKind kind = ObjectKind::Memo;
  QRectF geometry;         // units, relative to the band's top-left corner
  QString text;            // memo text with [name] variables; barcode/QR content
  FontSpec font;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
  bool wordWrap = true;
  bool stretch = false;    // memo: grows downward to hold its text
  bool shift = false;      // moves down with the stretched memos above it
  bool visible = true;
  double penWidth = 0;     // frame of memos and rectangles, line width of lines
  QColor color = Qt::black;
  QColor fill;             // invalid: no fill
  bool keepAspect = false; // picture
  QImage image;            // picture content (set by the caller or loaded)
  Symbol symbol;           // picture content given as modules (barcode put into a picture)

  void moveBy(double dx, double dy) { geometry.translate(dx, dy); }
  void setWidth(double w) { geometry.setWidth(w); }
  void setHeight(double h) { geometry.setHeight(h); }
  // A picture from an encoded stream (BMP, PNG, JPEG); false when unreadable.
  bool setImageData(const QByteArray& data);
};

// The pages a page header or footer is placed on: every page, the first
// only (the postal cheque at the foot of an invoice's first sheet), or every
// page but the first (column titles of continued lists).
enum class PageScope { All, First, NotFirst };

struct Band {
  QString name;
  BandType type = BandType::MasterData;
  double height = 0;       // units
  bool visible = true;
  PageScope pages = PageScope::All;  // page headers and footers only
  QList<ReportObject> objects;

  bool isPageBand() const { return type == BandType::PageHeader || type == BandType::PageFooter; }
  bool onPage(int pageNumber) const {
    return pages == PageScope::All || (pages == PageScope::First) == (pageNumber == 1);
  }

  ReportObject* object(const QString& objectName);
};

struct PageSetup {
  QSizeF size{794, 1123};  // units
  QMarginsF margins{38, 38, 38, 38};
  bool landscape = false;  // size is given as printed; this only tells the printer
};

struct ReportTemplate {
  QString name;
  PageSetup page;
  QList<Band> bands;

  Band* band(const QString& bandName);
  Band* firstBand(BandType type);
  ReportObject* object(const QString& objectName);

  static std::optional<ReportTemplate> fromJson(const QByteArray& json, QString* error);
  // Pictures named by "file" are read relative to the template's folder.
  static std::optional<ReportTemplate> fromFile(const QString& path, QString* error);
};

}  // namespace ledvik::report
