/*
 * Reads report templates from JSON and looks up their bands and objects by name. fromJson and
 * fromFile both go through parse and differ in the folder that relative picture paths start from.
 * parse fills the template step by step with a Reader, which keeps the first problem and where it
 * was found; the band loop stops at a problem, and a template is returned only if there was none.
 */
#include "platform/report/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ledvik::report {

namespace {

struct Named {
  const char* name;
  int value;
};

// parse casts these numbers to BandType, so they must follow the values of that enum; the two
// tables below take theirs from the enumerators.
constexpr Named kBandTypes[] = {
    {"reportTitle", 0},  {"reportSummary", 1}, {"pageHeader", 2},   {"pageFooter", 3},
    {"masterHeader", 4}, {"masterData", 5},    {"masterFooter", 6}, {"detailHeader", 7},
    {"detailData", 8},   {"detailFooter", 9},
};

constexpr Named kPageScopes[] = {
    {"all", int(PageScope::All)}, {"first", int(PageScope::First)}, {"notFirst", int(PageScope::NotFirst)},
};

constexpr Named kObjectKinds[] = {
    {"memo", int(ObjectKind::Memo)},       {"line", int(ObjectKind::Line)},
    {"rectangle", int(ObjectKind::Rectangle)}, {"picture", int(ObjectKind::Picture)},
    {"barcode", int(ObjectKind::Barcode)}, {"qr", int(ObjectKind::QrCode)},
};

// Compares exactly, case included: "memo" is found, "Memo" is not. An empty or missing name gives
// nullopt too.
template <size_t N>
std::optional<int> lookup(const Named (&table)[N], const QString& name) {
  for (const auto& n : table)
    if (name == QLatin1String(n.name)) return n.value;
  return std::nullopt;
}

// Collects the first problem with the place it was found at.
class Reader {
 public:
  QString error;

  // Answers false every time, so that callers can report and leave in one statement. Later
  // problems do not replace the first.
  bool fail(const QString& where, const QString& what) {
    if (error.isEmpty()) error = where + QStringLiteral(": ") + what;
    return false;
  }

  bool numbers(const QJsonValue& v, int count, const QString& where, double* out) {
    // For [1, 2, "x", 4] the first two numbers are already in out when the third fails, so out is
    // usable only after true.
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != count) return fail(where, QStringLiteral("expected %1 numbers").arg(count));
    for (int i = 0; i < count; ++i) {
      if (!a[i].isDouble()) return fail(where, QStringLiteral("expected %1 numbers").arg(count));
      out[i] = a[i].toDouble();
    }
    return true;
  }

  bool colour(const QJsonValue& v, const QString& where, QColor* out) {
    // A missing colour leaves *out as it was. A JSON null is not undefined and is reported as a
    // bad colour.
    if (v.isUndefined()) return true;
    const QColor c(v.toString());
    if (!v.isString() || !c.isValid()) return fail(where, QStringLiteral("bad colour"));
    *out = c;
    return true;
  }

  // Only fields that are present with the right type replace what f holds: {"bold": true} keeps
  // family and size, and a size given as a string is passed over without an error.
  void font(const QJsonValue& v, FontSpec* f) {
    const QJsonObject o = v.toObject();
    f->family = o.value("family").toString(f->family);
    f->pointSize = o.value("size").toDouble(f->pointSize);
    f->bold = o.value("bold").toBool(f->bold);
    f->italic = o.value("italic").toBool(f->italic);
    f->underline = o.value("underline").toBool(f->underline);
  }

  // Joins one horizontal and one vertical flag: "right" with "center" gives AlignRight |
  // AlignVCenter. Missing values read as left and top; unknown words fail and leave *out
  // untouched.
  bool alignment(const QJsonObject& o, const QString& where, Qt::Alignment* out) {
    const QString h = o.value("align").toString("left");
    const QString v = o.value("valign").toString("top");
    Qt::Alignment a;
    if (h == "left") a |= Qt::AlignLeft;
    else if (h == "center") a |= Qt::AlignHCenter;
    else if (h == "right") a |= Qt::AlignRight;
    else if (h == "justify") a |= Qt::AlignJustify;
    else return fail(where, QStringLiteral("bad align \"%1\"").arg(h));
    if (v == "top") a |= Qt::AlignTop;
    else if (v == "center") a |= Qt::AlignVCenter;
    else if (v == "bottom") a |= Qt::AlignBottom;
    else return fail(where, QStringLiteral("bad valign \"%1\"").arg(v));
    *out = a;
    return true;
  }

  bool object(const QJsonObject& o, const FontSpec& defaultFont, const QDir& base, const QString& where,
              ReportObject* obj) {
    obj->name = o.value("name").toString();
    // Builds the place for messages, such as "bands/Header/Logo/rect"; an object without a name
    // shows as "?".
    const QString here = where + "/" + (obj->name.isEmpty() ? QStringLiteral("?") : obj->name);
    if (obj->name.isEmpty()) return fail(here, QStringLiteral("object without name"));
    const auto kind = lookup(kObjectKinds, o.value("type").toString());
    if (!kind) return fail(here, QStringLiteral("unknown object type \"%1\"").arg(o.value("type").toString()));
    obj->kind = ObjectKind(*kind);
    double r[4];
    if (!numbers(o.value("rect"), 4, here + "/rect", r)) return false;
    // x, y, width and height, relative to the band's top and the left margin, which the engine
    // adds when it places the object.
    obj->geometry = QRectF(r[0], r[1], r[2], r[3]);
    obj->text = o.value("text").toString();
    // The default must be in place first, as font() overrides only the fields it finds.
    obj->font = defaultFont;
    font(o.value("font"), &obj->font);
    if (!alignment(o, here, &obj->alignment)) return false;
    obj->wordWrap = o.value("wrap").toBool(true);
    obj->stretch = o.value("stretch").toBool(false);
    obj->shift = o.value("shift").toBool(false);
    obj->visible = o.value("visible").toBool(true);
    // A line without a pen value gets width 1 so that it is visible; other objects get 0, which
    // means no frame.
    obj->penWidth = o.value("pen").toDouble(obj->kind == ObjectKind::Line ? 1.0 : 0.0);
    obj->keepAspect = o.value("keepAspect").toBool(false);
    if (!colour(o.value("color"), here + "/color", &obj->color)) return false;
    if (!colour(o.value("fill"), here + "/fill", &obj->fill)) return false;
    const QString file = o.value("file").toString();
    if (!file.isEmpty()) {
      // A relative name starts from base, an absolute one is used as it is. The file is read now,
      // so a missing or undecodable picture fails the load instead of the printing.
      QFile f(base.filePath(file));
      if (!f.open(QIODevice::ReadOnly) || !obj->setImageData(f.readAll()))
        return fail(here, QStringLiteral("cannot read picture \"%1\"").arg(file));
    }
    return true;
  }
};

}  // namespace

bool ReportObject::setImageData(const QByteArray& data) {
  QImage img = QImage::fromData(data);
  // Data that cannot be decoded leaves the present image and symbol in place.
  if (img.isNull()) return false;
  image = img;
  // Placing prefers a symbol to an image, so an old symbol would hide the new picture.
  symbol = {};
  return true;
}

// With equal names the first object wins. The pointer leads into the list and holds until objects
// are added or removed.
ReportObject* Band::object(const QString& objectName) {
  for (auto& o : objects)
    if (o.name == objectName) return &o;
  return nullptr;
}

Band* ReportTemplate::band(const QString& bandName) {
  for (auto& b : bands)
    if (b.name == bandName) return &b;
  return nullptr;
}

Band* ReportTemplate::firstBand(BandType type) {
  for (auto& b : bands)
    if (b.type == type) return &b;
  return nullptr;
}

// Searches the bands in template order, so a name used in two bands finds the earlier one;
// Band::object reaches the other.
ReportObject* ReportTemplate::object(const QString& objectName) {
  for (auto& b : bands)
    if (auto* o = b.object(objectName)) return o;
  return nullptr;
}

static std::optional<ReportTemplate> parse(const QByteArray& json, const QDir& base, QString* error) {
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
  Reader rd;
  ReportTemplate t;
  if (doc.isNull() || !doc.isObject()) {
    rd.fail(QStringLiteral("template"), pe.errorString());
  } else {
    const QJsonObject root = doc.object();
    t.name = root.value("name").toString();
    const QJsonObject page = root.value("page").toObject();
    const QJsonValue size = page.value("size");
    // An array reads as an empty string here and falls through to the two-number form, given in
    // report units. An unknown name such as "A3" ends there too and is reported.
    if (size.isUndefined() || size.toString() == "A4") {
      t.page.size = QSizeF(210 * kUnitsPerMm, 297 * kUnitsPerMm);
    } else if (size.toString() == "A5") {
      t.page.size = QSizeF(148 * kUnitsPerMm, 210 * kUnitsPerMm);
    } else {
      double s[2] = {0, 0};
      if (rd.numbers(size, 2, "page/size", s)) t.page.size = QSizeF(s[0], s[1]);
    }
    t.page.landscape = page.value("orientation").toString() == "landscape";
    if (page.contains("margins")) {
      double m[4];
      // The order is left, top, right, bottom, as QMarginsF takes them.
      if (rd.numbers(page.value("margins"), 4, "page/margins", m)) t.page.margins = QMarginsF(m[0], m[1], m[2], m[3]);
    }
    FontSpec defaultFont;
    rd.font(root.value("font"), &defaultFont);
    for (const QJsonValue& bv : root.value("bands").toArray()) {
      const QJsonObject bo = bv.toObject();
      Band b;
      b.name = bo.value("name").toString();
      const QString where = "bands/" + b.name;
      const auto type = lookup(kBandTypes, bo.value("type").toString());
      if (b.name.isEmpty()) rd.fail(where, QStringLiteral("band without name"));
      else if (!type) rd.fail(where, QStringLiteral("unknown band type \"%1\"").arg(bo.value("type").toString()));
      // Also catches a problem left over from the page section, and must stand before *type, which
      // holds no value for an unknown type.
      if (!rd.error.isEmpty()) break;
      b.type = BandType(*type);
      b.height = bo.value("height").toDouble();
      b.visible = bo.value("visible").toBool(true);
      const auto pages = lookup(kPageScopes, bo.value("pages").toString("all"));
      if (!pages) {
        rd.fail(where, QStringLiteral("unknown pages \"%1\"").arg(bo.value("pages").toString()));
        break;
      }
      b.pages = PageScope(*pages);
      for (const QJsonValue& ov : bo.value("objects").toArray()) {
        ReportObject obj;
        // This break leaves only the object loop; the check after it ends the band loop.
        if (!rd.object(ov.toObject(), defaultFont, base, where, &obj)) break;
        b.objects.append(obj);
      }
      if (!rd.error.isEmpty()) break;
      t.bands.append(b);
    }
  }
  if (!rd.error.isEmpty()) {
    if (error) *error = rd.error;
    return std::nullopt;
  }
  return t;
}

std::optional<ReportTemplate> ReportTemplate::fromJson(const QByteArray& json, QString* error) {
  return parse(json, QDir::current(), error);
}

std::optional<ReportTemplate> ReportTemplate::fromFile(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot open template %1: %2").arg(path, f.errorString());
    return std::nullopt;
  }
  // Picture paths start from the template's own folder, so they do not depend on the current
  // directory.
  auto t = parse(f.readAll(), QFileInfo(path).absoluteDir(), error);
  // parse has filled error whenever it returns nothing, so the path can be put in front of its
  // message.
  if (!t && error) *error = path + ": " + *error;
  return t;
}

}  // namespace ledvik::report
