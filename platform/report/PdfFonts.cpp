/*
 * Turns the tables of a QRawFont into the compressed font file a PDF embeds. For reads a font once
 * and hands the same program to later callers; Read must succeed first, as the other methods work
 * on the tables, advances and glyph offsets it stores. CompressedFile then takes one of two paths:
 * a CFF font is packed whole, while a TrueType font goes through AddComponents and Subset, and
 * both end in Sfnt and Deflated. After reading, only the held glyphs and the compressed bytes
 * change, under FLock.
 */
#include "platform/report/PdfFonts.h"

#include <QMutexLocker>

#include <algorithm>
#include <map>

namespace ledvik::report {

namespace {

// Big-endian, as sfnt tables are: bytes 01 02 give 258. A read past the end gives 0, so a short
// table yields zeros.
quint16 U16(const QByteArray& t, int at) {
  return at + 2 <= t.size() ? quint16((quint8(t[at]) << 8) | quint8(t[at + 1])) : 0;
}
qint16 S16(const QByteArray& t, int at) { return qint16(U16(t, at)); }
quint32 U32(const QByteArray& t, int at) { return (quint32(U16(t, at)) << 16) | U16(t, at + 2); }

// Does no bounds check, unlike U16: the caller makes sure that both bytes lie within t.
void Put16(QByteArray& t, int at, quint16 v) {
  t[at] = char(v >> 8);
  t[at + 1] = char(v & 0xFF);
}
void Append16(QByteArray& out, quint16 v) {
  out += char(v >> 8);
  out += char(v & 0xFF);
}
void Append32(QByteArray& out, quint32 v) {
  Append16(out, quint16(v >> 16));
  Append16(out, quint16(v & 0xFFFF));
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow. A short last word is filled
// with zeros, matching the padding Sfnt writes: 5 bytes count as two words.
quint32 CheckSum(const QByteArray& table) {
  quint32 sum = 0;
  for (int i = 0; i < table.size(); i += 4) {
    quint32 word = 0;
    for (int j = 0; j < 4; ++j) word = (word << 8) | (i + j < table.size() ? quint8(table[i + j]) : 0);
    sum += word;
  }
  return sum;
}

// An sfnt file of the tables (tag -> table), in tag order.
QByteArray Sfnt(quint32 version, const std::map<QByteArray, QByteArray>& tables) {
  // The header's search fields come from the largest power of two not above n: 9 tables give power
  // 8 and log2 3, so 128, 3 and 16 are written.
  const int n = int(tables.size());
  int power = 1, log2 = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log2;
  }
  QByteArray out;
  Append32(out, version);
  Append16(out, quint16(n));
  Append16(out, quint16(power * 16));
  Append16(out, quint16(log2));
  Append16(out, quint16(n * 16 - power * 16));
  // Data starts after the 12-byte header and 16 bytes for each table. The directory holds the
  // unpadded length, but offsets advance by the padded one (10 bytes move it by 12), so both loops
  // must walk the map in the same order.
  quint32 offset = quint32(12 + 16 * n);
  for (const auto& [tag, table] : tables) {
    out += tag;
    Append32(out, CheckSum(table));
    Append32(out, offset);
    Append32(out, quint32(table.size()));
    offset += quint32((table.size() + 3) & ~3);
  }
  for (const auto& [tag, table] : tables) {
    out += table;
    while (out.size() % 4) out += '\0';
  }
  return out;
}

QByteArray Deflated(const QByteArray& data) {
  // qCompress puts the length in front of the zlib stream the PDF wants.
  return qCompress(data, 6).mid(4);
}

// Size is left out: a program is kept in font units, so one font drawn at several sizes shares it.
struct FontKey {
  QString family, style;
  int weight;
  int styleValue;
  bool operator<(const FontKey& o) const {
    return std::tie(family, style, weight, styleValue) < std::tie(o.family, o.style, o.weight, o.styleValue);
  }
};

}  // namespace

std::shared_ptr<PdfFontProgram> PdfFontProgram::For(const QRawFont& raw) {
  static QMutex lock;
  static std::map<FontKey, std::shared_ptr<PdfFontProgram>> programs;
  const FontKey key{raw.familyName(), raw.styleName(), raw.weight(), int(raw.style())};
  QMutexLocker locked(&lock);
  auto it = programs.find(key);
  if (it == programs.end()) {
    std::shared_ptr<PdfFontProgram> p(new PdfFontProgram);
    // A failed read is stored as null too, so an unusable font is not read again on each call.
    if (!p->Read(raw)) p.reset();
    it = programs.emplace(key, p).first;
  }
  return it->second;
}

bool PdfFontProgram::Read(const QRawFont& raw) {
  for (const char* tag : {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cvt ", "fpgm", "prep", "CFF ", "OS/2", "cmap",
                          "name", "post"}) {
    const QByteArray table = raw.fontTable(tag);
    if (!table.isEmpty()) FTables.insert(tag, table);
  }
  const QByteArray head = FTables.value("head"), hhea = FTables.value("hhea"), maxp = FTables.value("maxp");
  // These sizes cover the fixed fields read below from the three tables, the last being at 50, 34
  // and 4.
  if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6) return false;
  FCff = FTables.contains("CFF ");
  if (!FCff && (!FTables.contains("glyf") || !FTables.contains("loca"))) return false;
  // The lower bound also keeps the divisions by it from dividing by zero.
  FUnitsPerEm = std::max<int>(16, U16(head, 18));
  FGlyphCount = U16(maxp, 4);
  FLongLoca = S16(head, 50) == 1;
  const auto em = [this](int units) { return units * 1000 / FUnitsPerEm; };
  FBox = {em(S16(head, 36)), em(S16(head, 38)), em(S16(head, 40)), em(S16(head, 42))};
  FAscent = em(S16(hhea, 4));
  FDescent = em(S16(hhea, 6));
  FItalic = U16(head, 44) & 2;
  const QByteArray os2 = FTables.value("OS/2");
  // The cap height is in OS/2 only from version 2; older or short tables fall back to the ascent.
  FCapHeight = os2.size() >= 90 && U16(os2, 0) >= 2 ? em(S16(os2, 88)) : FAscent;
  const QByteArray post = FTables.value("post");
  FFixedPitch = post.size() >= 16 && U32(post, 12) != 0;
  const int metrics = U16(hhea, 34);
  const QByteArray hmtx = FTables.value("hmtx");
  FAdvances.resize(size_t(FGlyphCount));
  quint16 last = 0;
  for (int g = 0; g < FGlyphCount; ++g) {
    // Only the first metrics glyphs have an advance of their own; the later ones repeat the last,
    // as in a fixed-pitch font with a single full row.
    if (g < metrics) last = U16(hmtx, g * 4);
    FAdvances[size_t(g)] = last;
  }
  if (!FCff) {
    const QByteArray loca = FTables.value("loca");
    FLoca.resize(size_t(FGlyphCount) + 1);
    // One entry more than there are glyphs, so that glyph g ends where g + 1 starts. The short
    // form stores half offsets: 150 means byte 300.
    for (int g = 0; g <= FGlyphCount; ++g)
      FLoca[size_t(g)] = FLongLoca ? U32(loca, g * 4) : quint32(U16(loca, g * 2)) * 2;
  }
  QString name = raw.familyName() + u'-' + raw.styleName();
  name.remove(u' ');
  // Characters that would end or escape a PDF name, and those outside printable ASCII, become
  // underscores.
  for (QChar& c : name)
    if (c.unicode() < 33 || c.unicode() > 126 || QStringLiteral("()<>[]{}/%#").contains(c)) c = u'_';
  FName = name;
  return true;
}

int PdfFontProgram::Width(quint32 glyph) const {
  return glyph < FAdvances.size() ? int(FAdvances[glyph]) * 1000 / FUnitsPerEm : 0;
}

// Adds the glyphs that composite glyphs are built from, without which accented letters could lose
// parts. Needs a TrueType font, as glyf is dereferenced unchecked.
void PdfFontProgram::AddComponents(std::vector<quint32>& glyphs) const {
  const QByteArray& glyf = *FTables.constFind("glyf");
  for (size_t i = 0; i < glyphs.size(); ++i) {  // grows while it runs: components of components
    const quint32 g = glyphs[i];
    if (g + 1 >= FLoca.size()) continue;
    int at = int(FLoca[g]);
    const int end = int(FLoca[g + 1]);
    if (end - at < 10 || S16(glyf, at) >= 0) continue;  // empty, or a simple glyph
    at += 10;
    for (quint16 flags = 0x20; (flags & 0x20) && at + 4 <= end;) {
      flags = U16(glyf, at);
      const quint16 component = U16(glyf, at + 2);
      if (std::find(glyphs.begin(), glyphs.end(), component) == glyphs.end()) glyphs.push_back(component);
      // Steps over one component record: flags and glyph number, then arguments as words or bytes,
      // then one, two or four scale values. Flags 0x0029 take 4 + 4 + 2 = 10 bytes, and bit 0x20
      // says another follows.
      at += 4 + ((flags & 0x0001) ? 4 : 2);
      if (flags & 0x0008) at += 2;
      else if (flags & 0x0040) at += 4;
      else if (flags & 0x0080) at += 8;
    }
  }
  // Appending broke the order, which std::includes and std::set_union in CompressedFile rely on.
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
}

QByteArray PdfFontProgram::Subset(const std::vector<quint32>& glyphs) const {
  const QByteArray& glyf = *FTables.constFind("glyf");
  std::vector<bool> keep(size_t(FGlyphCount), false);
  for (quint32 g : glyphs)
    if (g < keep.size()) keep[g] = true;
  if (!keep.empty()) keep[0] = true;  // .notdef
  QByteArray newGlyf, newLoca;
  for (int g = 0; g < FGlyphCount; ++g) {
    // Written before the test, so a dropped glyph starts where the next one does and is empty,
    // while the glyph numbers stay.
    Append32(newLoca, quint32(newGlyf.size()));
    if (!keep[size_t(g)]) continue;
    const int from = int(FLoca[size_t(g)]), to = int(FLoca[size_t(g) + 1]);
    if (to > from && to <= glyf.size()) newGlyf += glyf.mid(from, to - from);
    while (newGlyf.size() % 4) newGlyf += '\0';
  }
  Append32(newLoca, quint32(newGlyf.size()));
  // The widths of the glyphs left out are zero: their rows pack to nothing.
  QByteArray hmtx = FTables.value("hmtx");
  const int metrics = U16(FTables.value("hhea"), 34);
  for (int g = 0; g < FGlyphCount; ++g) {
    if (keep[size_t(g)]) continue;
    // The first metrics rows hold an advance and a side bearing, 4 bytes; the rest hold only a
    // bearing, 2 bytes.
    if (g < metrics) {
      if (g * 4 + 4 <= hmtx.size()) {
        Put16(hmtx, g * 4, 0);
        Put16(hmtx, g * 4 + 2, 0);
      }
    } else if (metrics * 4 + (g - metrics) * 2 + 2 <= hmtx.size()) {
      Put16(hmtx, metrics * 4 + (g - metrics) * 2, 0);
    }
  }
  QByteArray head = FTables.value("head");
  Put16(head, 8, 0);  // checkSumAdjustment: no reader checks it in an embedded font
  Put16(head, 10, 0);
  // Must match newLoca, which is written in 32-bit entries whatever the source font used.
  Put16(head, 50, 1);  // long offsets
  std::map<QByteArray, QByteArray> tables{{"head", head}, {"hhea", FTables.value("hhea")}, {"hmtx", hmtx},
                                          {"maxp", FTables.value("maxp")}, {"loca", newLoca}, {"glyf", newGlyf}};
  // Hinting instructions in the copied glyphs may call on these tables, so they go along
  // unchanged.
  for (const char* tag : {"cvt ", "fpgm", "prep"})
    if (FTables.contains(tag)) tables[tag] = FTables.value(tag);
  return Sfnt(0x00010000, tables);
}

QByteArray PdfFontProgram::WholeOpenType() const {
  std::map<QByteArray, QByteArray> tables;
  for (const char* tag : {"CFF ", "OS/2", "cmap", "head", "hhea", "hmtx", "maxp", "name", "post"})
    if (FTables.contains(tag)) tables[tag] = FTables.value(tag);
  return Sfnt(0x4F54544F, tables);  // "OTTO"
}

QByteArray PdfFontProgram::CompressedFile(const std::vector<quint32>& glyphs, std::vector<quint32>& glyphsHeld) {
  QMutexLocker locked(&FLock);
  if (FCff) {
    // Whole, whatever the glyphs: every glyph is held.
    if (FCompressed.isEmpty()) FCompressed = Deflated(WholeOpenType());
    glyphsHeld = glyphs;
    return FCompressed;
  }
  const bool held = std::includes(FHeld.begin(), FHeld.end(), glyphs.begin(), glyphs.end());
  // The second test matters for an empty first request, which counts as held though nothing is
  // built yet.
  if (!held || FCompressed.isEmpty()) {
    std::vector<quint32> all;
    // The set only grows: held {3, 5} and asked {5, 9} give {3, 5, 9} plus components, so a later
    // request for any of these reuses the bytes.
    std::set_union(FHeld.begin(), FHeld.end(), glyphs.begin(), glyphs.end(), std::back_inserter(all));
    AddComponents(all);
    FHeld = std::move(all);
    FCompressed = Deflated(Subset(FHeld));
  }
  glyphsHeld = FHeld;
  return FCompressed;
}

}  // namespace ledvik::report
